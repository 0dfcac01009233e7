/*
 * Builds, copies and frees the video client and runs its worker threads. Downloads form a chain in
 * which a new worker first joins the one before it, while streaming fetches run side by side in a
 * list. Main-thread callbacks pass a gate, whose mutex and alive flag let the destructor shut them
 * out before it joins the workers. A worker that would have to join itself goes to a process-wide
 * reaper instead. Thread handles are moved out under a lock and joined after its release, so a
 * worker that needs the lock can still finish.
 */
#include "common/video_client/oq50p_client.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/helpers.h"
#include "platform/clock.h"
#include "common/video_client/client_settings.h"
#include "common/video_client/oq50p_workers.h"

namespace receiver {

THVXOQ50P::THVXOQ50P()
    : FItemFileList(std::make_unique<THVXOQ50P_ItemFileList>()),
      fItemDateTime(platform::Now()),
      workers_(std::make_unique<Workers>()) {}

// The delegated constructor has completed the object by then, so the destructor still runs if
// loading throws.
THVXOQ50P::THVXOQ50P(foundation::TStream& jsonStream) : THVXOQ50P() { LoadFromStream(jsonStream); }

THVXOQ50P::THVXOQ50P(const std::string& jsonString) : THVXOQ50P() { LoadFromString(jsonString); }

namespace {

// The workers whose client was freed on them: a thread of the reaper joins each once it
// ends, and itself ends when none is left.
class TWorkerReaper {
 public:
  static TWorkerReaper& Instance() {
    static TWorkerReaper reaper;
    return reaper;
  }
  ~TWorkerReaper() { WaitUntilJoined(); }
  void Adopt(std::thread worker) {
    std::thread ended;
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(worker));
      if (!running_) {
        // With running_ false, Run has left its loop, but thread_ may still hold its handle. That
        // is moved out first, because assigning to a joinable std::thread ends the program. The
        // new Run blocks on mutex_ until this block is left, and so finds the worker just queued.
        ended = std::move(thread_);
        running_ = true;
        thread_ = std::thread([this] { Run(); });
      }
    }
    if (ended.joinable()) ended.join();
  }
  // Must not be called on a worker that was handed over: the reaper would wait for that worker and
  // the worker for the reaper.
  void WaitUntilJoined() {
    std::thread ended;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !running_; });
      ended = std::move(thread_);
    }
    if (ended.joinable()) ended.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    // The lock is dropped just for the join, so Adopt can queue more meanwhile. The empty test and
    // running_ = false share one hold of it, so a worker queued at the last moment is not missed.
    while (!waiting_.empty()) {
      std::thread worker = std::move(waiting_.front());
      waiting_.erase(waiting_.begin());
      lock.unlock();
      worker.join();
      lock.lock();
    }
    running_ = false;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> waiting_;
  bool running_ = false;
  std::thread thread_;
};

// Joins a worker; when the caller is that worker itself (a callback that frees the client
// or starts the next download), the reaper joins it once it has returned.
void JoinOrHandOver(std::thread& thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id())
    TWorkerReaper::Instance().Adopt(std::move(thread));
  else
    thread.join();
}

}  // namespace

void JoinReleasedOQ50PWorkers() { TWorkerReaper::Instance().WaitUntilJoined(); }

THVXOQ50P::~THVXOQ50P() {
  // First no callback may reach the main thread any more, then the transfers stop.
  {
    // Callbacks run with this mutex held, so taking it waits for one in progress; later ones see
    // alive false and are skipped.
    std::lock_guard lock(workers_->gate->mutex);
    workers_->gate->alive = false;
  }
  // Wakes workers waiting in RunInMainThread. When the main thread is the one freeing the object,
  // it cannot run their tasks, and the joins below would wait forever.
  workers_->gate->changed.notify_all();
  workers_->freeing.store(true);
  std::thread download;
  {
    std::lock_guard lock(workers_->download_mutex);
    if (workers_->download_run) workers_->download_run->stop.store(true);
    download = std::move(workers_->download);
  }
  JoinOrHandOver(download);
  std::vector<Workers::Streaming> streaming;
  {
    std::lock_guard lock(workers_->streaming_mutex);
    streaming.swap(workers_->streaming);
  }
  for (auto& worker : streaming) JoinOrHandOver(worker.thread);
}

void THVXOQ50P::Assign(const THVXOQ50P* Source) {
  if (Source == nullptr || Source == this) return;
  // The fields are written directly, not through the setters, so ClearCredentialsState does not
  // run and the login state comes over with its session keys.
  FItemFileList->Assign(Source->FItemFileList.get());
  FIPAddress = Source->FIPAddress;
  fDeveloperKey = Source->fDeveloperKey;
  fServerPassword = Source->fServerPassword;
  fUserName = Source->fUserName;
  fUserID = Source->fUserID;
  fUserCode = Source->fUserCode;
  fLogged = Source->fLogged;
  fDwndAPI = Source->fDwndAPI;
  fVODApi = Source->fVODApi;
  fUseHttps = Source->fUseHttps;
  fWebPort = Source->fWebPort;
  fUseLAN = Source->fUseLAN;
  fDownloadSessionKey = Source->fDownloadSessionKey;
  fLivestreamSessionKey = Source->fLivestreamSessionKey;
  fItemId = Source->fItemId;
  fAccountNo = Source->fAccountNo;
  fItemName = Source->fItemName;
  fItemDateTime = Source->fItemDateTime;
  fPartitionNo = Source->fPartitionNo;
  fZoneNo = Source->fZoneNo;
  fRootDir = Source->fRootDir;
  fEncrypted = Source->fEncrypted;
  fEncryptionKey = Source->fEncryptionKey;
  fDoStreamCrypt = Source->fDoStreamCrypt;
  fHVNETVersion = Source->fHVNETVersion;
}

// A login belongs to the credentials it was made with, so setting the key, password or user code
// drops it, even when the value is the same as before. The live-stream key stays.
void THVXOQ50P::ClearCredentialsState() {
  fLogged = false;
  fDownloadSessionKey.clear();
}

void THVXOQ50P::SetDeveloperKey(const std::string& value) {
  fDeveloperKey = value;
  ClearCredentialsState();
}

void THVXOQ50P::SetServerPassword(const std::string& value) {
  fServerPassword = value;
  ClearCredentialsState();
}

void THVXOQ50P::SetUserCode(const std::string& value) {
  fUserCode = value;
  ClearCredentialsState();
}

int32_t THVXOQ50P::LastErrorCode() const {
  std::lock_guard lock(workers_->error_mutex);
  return workers_->last_error_code;
}

// Returns a copy made under the lock; a reference would be read after its release, while
// SetLastError may be writing.
std::string THVXOQ50P::LastErrorMsg() const {
  std::lock_guard lock(workers_->error_mutex);
  return workers_->last_error_msg;
}

void THVXOQ50P::SetLastError(int32_t code, const std::string& message) {
  std::lock_guard lock(workers_->error_mutex);
  workers_->last_error_code = code;
  workers_->last_error_msg = message;
}

void THVXOQ50P::StartDownloadWorker(std::function<void(OQ50PDownloadRun& run)> body) {
  auto run = std::make_shared<OQ50PDownloadRun>();
  std::lock_guard lock(workers_->download_mutex);
  if (workers_->download_run) workers_->download_run->stop.store(true);  // it ends on its own
  // Moving the handle out leaves workers_->download empty, ready for the assignment below. With
  // starts A, B and C in quick succession, B joins A and C joins B, so joining C alone ends them
  // all. The body must catch its own exceptions, as one that leaves a thread ends the program.
  std::thread previous = std::move(workers_->download);
  workers_->download = std::thread([previous = std::move(previous), body = std::move(body), run]() mutable {
    // The stopped download ends first (its transfer notices the flag at its next progress
    // event), so that two runs never write the same files.
    if (previous.joinable()) previous.join();
    body(*run);
  });
  // Set under the same lock as the thread, so StopDownload cannot pair the new worker with the old
  // run's flag.
  workers_->download_run = run;
}

void THVXOQ50P::StartStreamingWorker(std::function<void()> body) {
  std::vector<Workers::Streaming> finished;
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard lock(workers_->streaming_mutex);
    auto& list = workers_->streaming;
    for (auto it = list.begin(); it != list.end();) {
      // done is set after the body has returned, so joining such a worker takes hardly any time.
      // Without this sweep the list would grow with each fetch until the object is freed.
      if (it->done->load()) {
        finished.push_back(std::move(*it));
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    list.push_back({std::thread([body = std::move(body), done] {
                      body();
                      done->store(true);
                    }),
                    done});
  }
  for (auto& worker : finished) JoinOrHandOver(worker.thread);
}

void THVXOQ50P::RunInMainThread(std::function<void()> task) {
  const TOQ50PMainThreadExecutor executor = OQ50PMainThreadExecutor();
  std::shared_ptr<OQ50PCallbackGate> gate = workers_->gate;
  if (!executor) {
    std::lock_guard lock(gate->mutex);
    if (gate->alive) {
      try {
        task();
      } catch (...) {
        foundation::DebugOutput("THVXOQ50P: a main-thread callback raised an exception");
      }
    }
    return;
  }
  // Shared, not a local: when the object is freed, the wait below ends early and the executor may
  // run the lambda after this call has returned.
  auto ran = std::make_shared<bool>(false);  // guarded by gate->mutex
  executor([gate, ran, task = std::move(task)] {
    {
      std::lock_guard lock(gate->mutex);
      if (gate->alive) {
        // An exception must not get past this point, or *ran would stay false and the waiting
        // worker would not wake.
        try {
          task();
        } catch (...) {
          foundation::DebugOutput("THVXOQ50P: a main-thread callback raised an exception");
        }
      }
      *ran = true;
    }
    gate->changed.notify_all();
  });
  // Locked after the executor call, so an executor that runs the task at once does not block on
  // the gate; *ran is then already true and the wait ends immediately.
  std::unique_lock lock(gate->mutex);
  gate->changed.wait(lock, [&] { return *ran || !gate->alive; });
}

}  // namespace receiver
