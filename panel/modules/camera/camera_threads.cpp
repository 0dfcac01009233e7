/*
 * Runs a module's operations on worker threads that can be told to end and are joined on the
 * module main thread. AddThread lists a worker and starts it; its last act is to post
 * OnThreadTerminate, which unlists and joins it. The static calls find their worker through a
 * thread-local record, so an operation needs no reference to its list. Termination is a flag that
 * work has to look at: nothing is interrupted by force.
 */
#include "panel/modules/camera/camera_threads.h"

#include "panel/modules/module_main_thread.h"

#include <chrono>
#include <vector>

namespace panel {

namespace {

// The worker the calling thread runs, if any.
struct TCurrentWorker {
  std::atomic<bool>* Terminated = nullptr;
  IModuleMainThread* MainThread = nullptr;
};
thread_local TCurrentWorker tCurrentWorker;

const char* AddressText(ECameraAddressError::TKind Kind) {
  switch (Kind) {
    case ECameraAddressError::TKind::NoHost: return "The IP address is invalid";
    case ECameraAddressError::TKind::NoPort: return "The Web port is invalid";
    case ECameraAddressError::TKind::Unparsable: break;
  }
  return "The IP address or Web port is invalid";
}

}  // namespace

ECameraAddressError::ECameraAddressError(TKind AKind) : std::runtime_error(AddressText(AKind)), Kind(AKind) {}

TThreadListEx::~TThreadListEx() { WaitForAsync(); }

bool TThreadListEx::AddThread(std::function<void()> Work) {
  IModuleMainThread* mainThread = ModuleMainThread();
  if (!mainThread || !Work) return false;
  auto worker = std::make_shared<TWorker>();
  worker->MainThread = mainThread;
  // Held until Thread is assigned: a very short operation could otherwise have its end handler
  // find the worker before there is a thread to join.
  std::lock_guard lock(FLock);
  FThreads.push_back(worker);
  // A plain pointer is enough, as the list's entry keeps the worker alive until the end handler
  // removes it.
  TWorker* raw = worker.get();
  worker->Thread = std::thread([this, raw, work = std::move(Work)] {
    tCurrentWorker = {&raw->Terminated, raw->MainThread};
    try {
      work();
    } catch (...) {
      // An operation reports its own failures; whatever escapes ends the worker.
    }
    tCurrentWorker = {};
    // The list outlives its workers: it waits for this handler before it goes away.
    raw->MainThread->Post([this, raw] { OnThreadTerminate(raw); });
  });
  return true;
}

void TThreadListEx::OnThreadTerminate(const TWorker* Worker) {
  std::shared_ptr<TWorker> ended;
  {
    std::lock_guard lock(FLock);
    for (auto it = FThreads.begin(); it != FThreads.end(); ++it) {
      if (it->get() == Worker) {
        ended = *it;
        FThreads.erase(it);
        break;
      }
    }
  }
  // Joined after the lock is released, so other callers don't wait for the thread to finish; ended
  // keeps the worker alive meanwhile.
  if (ended && ended->Thread.joinable()) ended->Thread.join();
}

void TThreadListEx::TerminateAllThread() {
  std::lock_guard lock(FLock);
  for (const auto& worker : FThreads) worker->Terminated = true;
}

void TThreadListEx::WaitForAsync() {
  TerminateAllThread();
  IModuleMainThread* mainThread = ModuleMainThread();
  while (Count() > 0) {
    // The end handlers arrive as main-thread tasks, so the main thread must run them here; if it
    // merely slept, the list would never empty.
    if (mainThread && mainThread->IsMainThread()) {
      mainThread->RunUntil([this] { return Count() == 0; }, 1000);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

int TThreadListEx::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FThreads.size());
}

bool TThreadListEx::CurrentTerminated() {
  return tCurrentWorker.Terminated != nullptr && tCurrentWorker.Terminated->load();
}

bool TThreadListEx::CallMain(const std::function<void()>& Task) {
  if (tCurrentWorker.Terminated == nullptr) {
    Task();
    return true;
  }
  std::atomic<bool>* terminated = tCurrentWorker.Terminated;
  if (terminated->load()) return false;
  bool ran = false;
  tCurrentWorker.MainThread->Invoke([&] {
    // Looked at again because termination may be asked while the task waits its turn. The captures
    // by reference hold because Invoke returns after the task.
    if (terminated->load()) return;
    ran = true;
    Task();
  });
  return ran;
}

bool TThreadListEx::SleepUnlessTerminated(uint32_t Ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  // Sleeping in 10 ms slices lets a long pause, say 5000 ms, end soon after termination is asked.
  // With Ms at 0 the flag is still looked at once.
  while (std::chrono::steady_clock::now() < end) {
    if (CurrentTerminated()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !CurrentTerminated();
}

}  // namespace panel
