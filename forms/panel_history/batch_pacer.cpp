/*
 * Runs a batch routine from a single-shot timer of interval zero, so other events get their turn
 * between batches. The timer is armed only while the run is neither paused nor waiting, which is
 * why Ready and Resume each check the other's flag before starting it.
 */
#include "forms/panel_history/batch_pacer.h"

#include <QTimer>

namespace forms {

TBatchPacer::TBatchPacer(QObject* Owner, TBatchRoutine Batch)
    : QObject(Owner), FBatch(std::move(Batch)), FTimer(new QTimer(this)) {
  FTimer->setInterval(0);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TBatchPacer::RunBatch);
}

void TBatchPacer::Start() {
  FRunning = true;
  FPaused = false;
  FWaiting = false;
  FTimer->start();
}

void TBatchPacer::Stop() {
  FRunning = false;
  FPaused = false;
  FWaiting = false;
  FTimer->stop();
}

void TBatchPacer::Wait() {
  if (!FRunning) return;
  FWaiting = true;
  FTimer->stop();
}

void TBatchPacer::Ready() {
  if (!FRunning || !FWaiting) return;
  FWaiting = false;
  if (!FPaused) FTimer->start();
}

void TBatchPacer::Pause() {
  if (!FRunning) return;
  FPaused = true;
  FTimer->stop();
}

void TBatchPacer::Resume() {
  if (!FRunning || !FPaused) return;
  FPaused = false;
  if (!FWaiting) FTimer->start();
}

void TBatchPacer::RunBatch() {
  if (!FRunning || FPaused || FWaiting) return;
  const TBatch batch = FBatch();
  // The batch may have stopped or paused the run itself.
  if (!FRunning) return;
  if (OnBatch) OnBatch(batch.Done);
  if (!FRunning) return;
  if (!batch.More) {
    // Cleared before OnEnd, so the handler sees a finished run and may call Start again.
    FRunning = false;
    if (OnEnd) OnEnd();
    return;
  }
  if (!FPaused && !FWaiting) FTimer->start();
}

}  // namespace forms
