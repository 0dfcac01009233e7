#include "receiver/datamodule/send_email_manager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <optional>
#include <thread>

#include "common/video_client/client_settings.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/email_text.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/smtp_connection.h"
#include "receiver/records/receiver_settings.h"

namespace receiver {

namespace {

constexpr int32_t kTextAutomatedEmail = 1236;
constexpr int32_t kTextSentByMistake = 1237;
// A run that gets no work within this time ends.
constexpr std::chrono::milliseconds kRunIdleEnd{500};
constexpr std::chrono::milliseconds kPauseAfterMessage{10};

void LogEmail(const std::string& line) { foundation::DebugOutput("E-mail: " + line); }

// What a run shares with the main thread.
struct TRunShared {
  std::mutex Lock;  // guards NewEmail, CloseRequested, Taken and Connection
  std::condition_variable Wake;
  bool NewEmail = false;
  bool CloseRequested = false;
  std::optional<TEmailMessage> Taken;  // the message taken up last
  TSMTPConnection* Connection = nullptr;
  std::atomic<bool> Cancelled{false};
  // Main thread only.
  bool Reported = false;  // the outcome (success, failure or cancel) was told
  bool Detached = false;  // the manager is being freed: nothing reaches it any more
  TEmailNotify OnSuccessfull, OnFail, OnCancel;

  // Any thread: the exchange in progress stops and the thread's waits end.
  void Stop() {
    Cancelled = true;
    std::lock_guard lock(Lock);
    if (Connection != nullptr) Connection->Cancel();
    Wake.notify_all();
  }
  std::optional<TEmailMessage> TakenMessage() {
    std::lock_guard lock(Lock);
    return Taken;
  }
};

}  // namespace

// One sending run: its own copies of the settings and the messages, its own thread.
class TSendEmailManager::TSendEmailThread {
 public:
  explicit TSendEmailThread(TSendEmailManager& Manager) : FManager(Manager), Shared(std::make_shared<TRunShared>()) {}
  ~TSendEmailThread() {
    Shared->Stop();
    if (FThread.joinable()) FThread.join();
  }

  void Start() { FThread = std::thread([this] { Execute(); }); }
  void SignalNewEmail() {
    std::lock_guard lock(Shared->Lock);
    Shared->NewEmail = true;
    Shared->Wake.notify_all();
  }

  // The window's Cancel (main thread): the run stops; the window closes and OnCancel gets
  // the message taken up, if any; the run's success or failure is no longer told.
  static void Cancel(TSendEmailManager* Manager, const std::shared_ptr<TRunShared>& Shared) {
    if (Shared->Detached || Shared->Reported) return;
    Shared->Reported = true;
    Shared->Stop();
    Manager->CloseWindow();
    const TEmailNotify onCancel = std::move(Shared->OnCancel);
    Shared->OnSuccessfull = nullptr;
    Shared->OnFail = nullptr;
    const std::optional<TEmailMessage> msg = Shared->TakenMessage();
    if (onCancel && msg) onCancel(&*msg);
  }

  TSendEmailManager& FManager;
  std::shared_ptr<TRunShared> Shared;
  THVXReceiverSettings HVXReceiverSettings;
  std::vector<TEmailMessage> EmailList;
  TOQ50PTlsSettings Tls;
  std::string Footer;  // the fixed lines after every body

 private:
  void Execute() {
    try {
      const auto idleEnd = std::chrono::steady_clock::now() + kRunIdleEnd;
      std::unique_lock lock(Shared->Lock);
      while (!Shared->Cancelled) {
        const bool woken = Shared->Wake.wait_until(
            lock, idleEnd, [&] { return Shared->Cancelled || Shared->CloseRequested || Shared->NewEmail; });
        if (!woken || Shared->Cancelled || Shared->CloseRequested) break;
        Shared->NewEmail = false;
        lock.unlock();
        SendAll();
        lock.lock();
      }
    } catch (...) {
      // Nothing leaves the thread; SendAll has told its outcome.
    }
    // The thread's end: the window closes and the manager joins the thread.
    std::shared_ptr<TRunShared> shared = Shared;
    TSendEmailManager* manager = &FManager;
    TSendEmailThread* run = this;
    try {
      manager->FMainThread.Post([shared, manager, run] {
        if (!shared->Detached) manager->RunEnded(run);
      });
    } catch (...) {
    }
  }

  void SendAll() {
    if (Shared->Cancelled || EmailList.empty()) return;
    bool sent = false;
    // Any failure, whatever raised it, ends in OnFail: the caller is always told.
    try {
      sent = SendMessages();
    } catch (const std::exception& e) {
      LogEmail(std::string("sending failed: ") + e.what());
    } catch (...) {
      LogEmail("sending failed");
    }
    if (!Shared->Cancelled) TellOutcome(sent);
    std::lock_guard lock(Shared->Lock);
    Shared->CloseRequested = true;
  }

  bool SendMessages() {
    const THVXReceiverSettings& s = HVXReceiverSettings;
    TSMTPConnectionSettings settings;
    settings.Host = std::string(foundation::TrimBlanks(s.SMTPJHost));
    settings.Port = s.SMTPPort;
    settings.UserName = s.SMTPUserName;
    settings.UseSSL = s.SMTPUseSSL;
    settings.VerifyCertificates = Tls.VerifyCertificates;
    settings.CAFile = Tls.CAFile;
    // The password is deciphered for this run only; the connection wipes its copy.
    std::string password = s.SMTPPassword();
    settings.Password = password;
    TSMTPConnection connection(settings);
    std::fill(password.begin(), password.end(), '\0');
    std::fill(settings.Password.begin(), settings.Password.end(), '\0');
    {
      std::lock_guard lock(Shared->Lock);
      Shared->Connection = &connection;
    }
    if (Shared->Cancelled) connection.Cancel();
    struct TUnregister {
      TRunShared& Shared;
      ~TUnregister() {
        std::lock_guard lock(Shared.Lock);
        Shared.Connection = nullptr;
      }
    } unregister{*Shared};

    const std::string fromAddress(foundation::TrimBlanks(s.SMTPEmailAddress));
    const std::string fromName = "HRVS-7 [" + s.SiteName + "]";
    while (!EmailList.empty() && !Shared->Cancelled) {
      const TEmailMessage msg = EmailList.front();
      {
        std::lock_guard lock(Shared->Lock);
        Shared->Taken = msg;
      }
      const std::string recipient(foundation::TrimBlanks(msg.Recipient));
      if (!IsSafeEmailAddress(fromAddress)) {
        LogEmail("the sender address (SMTP e-mail address) is not valid; nothing sent");
        return false;
      }
      if (!IsSafeEmailAddress(recipient)) {
        LogEmail("a recipient address is not valid; nothing sent to it");
        return false;
      }
      const std::string text =
          ComposeEmailText({fromName, fromAddress, recipient, msg.Subject, msg.Body + "\r\r" + Footer});
      const std::string failure = connection.Send(fromAddress, recipient, text);
      if (!failure.empty()) {
        if (!Shared->Cancelled) LogEmail("sending failed: " + failure);
        return false;
      }
      EmailList.erase(EmailList.begin());
      std::unique_lock lock(Shared->Lock);
      Shared->Wake.wait_for(lock, kPauseAfterMessage, [&] { return Shared->Cancelled.load(); });
    }
    return !Shared->Cancelled;
  }

  // OnComplete (the window closes), then OnSuccessfull or OnFail, in the main thread;
  // nothing once the run was cancelled or the manager is gone.
  void TellOutcome(bool sent) {
    std::shared_ptr<TRunShared> shared = Shared;
    TSendEmailManager* manager = &FManager;
    const std::optional<TEmailMessage> msg = Shared->TakenMessage();
    manager->FMainThread.Post([shared, manager, sent, msg] {
      if (shared->Detached || shared->Cancelled || shared->Reported) return;
      shared->Reported = true;
      manager->CloseWindow();
      const TEmailNotify handler = sent ? shared->OnSuccessfull : shared->OnFail;
      if (handler) handler(msg ? &*msg : nullptr);
    });
  }

  std::thread FThread;
};

TSendEmailManager::TSendEmailManager(TMainThread& MainThread, const THVXReceiverSettings* Settings,
                                     TSendEmailWindow Window)
    : FMainThread(MainThread), FHVXReceiverSettings(Settings), FWindow(std::move(Window)) {}

TSendEmailManager::~TSendEmailManager() {
  for (const auto& run : FRuns) {
    run->Shared->Detached = true;
    run->Shared->Stop();
  }
  FRuns.clear();  // joins each run
  CloseWindow();
}

void TSendEmailManager::AddEmail(const std::string& Subject, const std::string& Body, const std::string& Recipient) {
  if (FHVXReceiverSettings != nullptr && !FHVXReceiverSettings->SMTPEnabled) return;
  auto msg = std::make_unique<TEmailMessage>();
  msg->Subject = Subject;
  msg->Body = Body;
  msg->Recipient = Recipient;
  std::lock_guard lock(CS);
  FEmailList.push_back(std::move(msg));
}

void TSendEmailManager::SendEmail(TEmailNotify OnSuccessfull, TEmailNotify OnFail, TEmailNotify OnCancel) {
  if (FHVXReceiverSettings != nullptr && !FHVXReceiverSettings->SMTPEnabled) return;
  auto run = std::make_unique<TSendEmailThread>(*this);
  if (FHVXReceiverSettings != nullptr) run->HVXReceiverSettings.Assign(*FHVXReceiverSettings);
  {
    std::lock_guard lock(CS);
    for (const auto& msg : FEmailList) run->EmailList.push_back(*msg);
    FEmailList.clear();
  }
  run->Tls = OQ50PTlsSettings();
  run->Footer = foundation::TranslateConst(kTextAutomatedEmail, "This is an Automated Email sent by an HRVS7 Software.") +
                "\r" +
                foundation::TranslateConst(kTextSentByMistake,
                                           "If you received this email by mistake, please reply, letting us know, so "
                                           "we can remove your email from our Database.");
  const bool showWindow = OnSuccessfull || OnFail;
  run->Shared->OnSuccessfull = std::move(OnSuccessfull);
  run->Shared->OnFail = std::move(OnFail);
  run->Shared->OnCancel = std::move(OnCancel);
  if (showWindow && FWindow.Show) {
    std::shared_ptr<TRunShared> shared = run->Shared;
    FWindow.Show([this, shared] { TSendEmailThread::Cancel(this, shared); });
    FWindowShowing = true;
  }
  try {
    run->Start();
  } catch (const std::exception& e) {
    // No thread: the caller is told at once, as for any failure.
    LogEmail(std::string("the sending run cannot start: ") + e.what());
    std::shared_ptr<TRunShared> shared = run->Shared;
    CloseWindow();
    if (shared->OnFail) shared->OnFail(nullptr);
    return;
  }
  run->SignalNewEmail();
  FRuns.push_back(std::move(run));
}

size_t TSendEmailManager::QueuedCount() const {
  std::lock_guard lock(CS);
  return FEmailList.size();
}

size_t TSendEmailManager::RunCount() const { return FRuns.size(); }

void TSendEmailManager::RunEnded(TSendEmailThread* Run) {
  CloseWindow();
  for (auto it = FRuns.begin(); it != FRuns.end(); ++it) {
    if (it->get() == Run) {
      std::unique_ptr<TSendEmailThread> ended = std::move(*it);
      FRuns.erase(it);
      ended.reset();  // joins the thread, which has just posted this
      return;
    }
  }
}

void TSendEmailManager::CloseWindow() {
  if (!FWindowShowing) return;
  FWindowShowing = false;
  if (FWindow.Close) FWindow.Close();
}

}  // namespace receiver
