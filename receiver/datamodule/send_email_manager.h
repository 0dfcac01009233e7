// Notification e-mails: the queue (TSendEmailManager) and the sending runs. Callers queue
// messages and then start a run, which works on its own copies of the settings and the
// messages in a thread of its own, sends every message over one SMTP connection and tells
// the outcome in the main thread: on the first failure the run stops and the messages not
// yet sent are dropped.
//
// Each run's thread belongs to the manager: freeing the manager cancels its runs (the
// exchange in progress stops at once) and joins them. A cancelled run calls nothing more.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace receiver {

class TMainThread;
class THVXReceiverSettings;

struct TEmailMessage {
  std::string Subject;
  std::string Body;
  std::string Recipient;
  void Assign(const TEmailMessage& Source) { *this = Source; }
};

// Called in the main thread with the message the run took up last (null: none yet, e.g.
// when the connection failed).
using TEmailNotify = std::function<void(const TEmailMessage* Msg)>;

// The "Send Email" progress window of the window build: Show (its Cancel button calls
// OnCancel in the main thread) and Close (when it is showing). Empty without windows:
// nothing is shown and runs go on alike.
struct TSendEmailWindow {
  std::function<void(std::function<void()> OnCancel)> Show;
  std::function<void()> Close;
};

class TSendEmailManager {
 public:
  // Settings: the data module's settings object (not owned; may be null), copied into each
  // run. MainThread: where the outcome of a run is told.
  TSendEmailManager(TMainThread& MainThread, const THVXReceiverSettings* Settings, TSendEmailWindow Window = {});
  ~TSendEmailManager();
  TSendEmailManager(const TSendEmailManager&) = delete;
  TSendEmailManager& operator=(const TSendEmailManager&) = delete;

  // Queues a message; nothing when a settings object is set and SMTPEnabled is off.
  void AddEmail(const std::string& Subject, const std::string& Body, const std::string& Recipient);
  // Starts a run with copies of the queued messages and empties the queue (main thread).
  // Nothing when a settings object is set and SMTPEnabled is off. The window is shown when
  // a success or a failure handler is given. Afterwards exactly one of OnSuccessfull,
  // OnFail (each after the window was closed) or, on cancel, OnCancel is called.
  void SendEmail(TEmailNotify OnSuccessfull, TEmailNotify OnFail, TEmailNotify OnCancel);

  size_t QueuedCount() const;
  // Runs whose thread has not ended yet (main thread).
  size_t RunCount() const;

 private:
  class TSendEmailThread;
  void RunEnded(TSendEmailThread* Run);
  void CloseWindow();

  TMainThread& FMainThread;
  const THVXReceiverSettings* FHVXReceiverSettings;
  TSendEmailWindow FWindow;
  bool FWindowShowing = false;
  mutable std::mutex CS;  // guards FEmailList
  std::vector<std::unique_ptr<TEmailMessage>> FEmailList;
  std::vector<std::unique_ptr<TSendEmailThread>> FRuns;  // main thread only
};

}  // namespace receiver
