// TBatchPacer: work done in batches on the GUI thread, one batch per turn of the event loop,
// so that the window stays responsive between batches. The owner (a window) frees it with
// itself; a freed or stopped pacer runs nothing more, and a paused one waits without
// costing anything until it is resumed. A run may also wait for its input (a page being read
// elsewhere): it runs no batch until told the input is ready, whether paused or not meanwhile.
#pragma once

#include <QObject>

#include <functional>

class QTimer;

namespace forms {

class TBatchPacer : public QObject {
  Q_OBJECT
 public:
  // One batch: the number of items it did; More false ends the run.
  struct TBatch {
    int Done = 0;
    bool More = false;
  };
  using TBatchRoutine = std::function<TBatch()>;

  TBatchPacer(QObject* Owner, TBatchRoutine Batch);

  // Starts a run (a running one goes on); the first batch comes on the next turn.
  void Start();
  // Ends the run at once; no more batch and no end handler.
  void Stop();
  void Pause();
  void Resume();
  // The next batch waits until Ready (a batch may call Wait for the batch after it).
  void Wait();
  void Ready();
  bool Running() const { return FRunning; }
  bool Paused() const { return FPaused; }
  bool Waiting() const { return FWaiting; }

  // Called after each batch with what it did, and once when a run ends by itself.
  std::function<void(int Done)> OnBatch;
  std::function<void()> OnEnd;

 private:
  void RunBatch();

  TBatchRoutine FBatch;
  QTimer* FTimer;
  bool FRunning = false;
  bool FPaused = false;
  bool FWaiting = false;
};

}  // namespace forms
