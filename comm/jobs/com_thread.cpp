/*
 * Starts, ends and joins the engine's threads and runs the loop in which they wait for work. Start
 * opens a thread whose body makes its message queue, calls Starting, releases the starter and
 * passes through Run into the subclass's Execute. An Execute built on TComWaitLoop stays in that
 * loop until a close is accepted, the thread is terminated or a wait fails. Closer and thread meet
 * through CloseEvent, ClosedEvent and the terminated flag, and the join in Close must come before
 * members the thread still uses are destroyed.
 */
#include "comm/jobs/com_thread.h"

#include "foundation/helpers.h"
#include "netmsg/bridge/hnp_api_connector.h"

#include <exception>
#include <mutex>

namespace comm {

TComThread::TComThread(uint32_t aOwnerThreadID) : FOwnerThreadID(aOwnerThreadID) {}

TComThread::~TComThread() { Close(); }

std::string TComThread::GetName() const {
  std::lock_guard guard(const_cast<platform::CriticalSection&>(CS));
  return name_;
}

void TComThread::SetName(const std::string& Value) {
  std::lock_guard guard(CS);
  name_ = Value;
}

void TComThread::Log(const std::string& Text) const { foundation::DebugOutput(GetName() + ": " + Text); }

void TComThread::Start() {
  // A thread that has ended stays joinable until Close joins it, so a second Start does nothing
  // then either.
  if (thread_.joinable()) return;
  // Lives on the starter's stack and is captured by reference: Start must wait for it before
  // returning, and the thread leaves it alone after Set.
  platform::Event started(true, false);
  thread_ = std::thread([this, &started] {
    threadId_.store(platform::CurrentThreadId());
    platform::EnsureMessageQueue();
    // An exception must not skip started.Set(), or the starter would wait forever. After a failed
    // Starting the thread still goes on to Run.
    try {
      Starting();
    } catch (const std::exception& e) {
      Log(std::string("the thread's start raised: ") + e.what());
    } catch (...) {
      Log("the thread's start raised an unknown error");
    }
    started.Set();
    Run();
  });
  started.Wait();
}

void TComThread::Run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    Log(std::string("the thread ends on an error: ") + e.what());
  } catch (...) {
    Log("the thread ends on an unknown error");
  }
  platform::CloseMessageQueue();
  // Covers an Execute that threw or used no wait loop; after the loop the event is set already,
  // and setting it twice changes nothing.
  ClosedEvent.Set();
}

void TComThread::Close() {
  CloseEvent.Set();
  // A thread cannot join itself, so a Close from within only leaves the event set.
  if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
  thread_.join();
}

bool TThreadLibraryManager::Create() {
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  uint32_t id = 0;
  if (!com || com->Manager_Create(platform::CurrentThreadId(), id) < 0) return false;
  id_.store(id);
  made_.store(true);
  return true;
}

bool TThreadLibraryManager::Delete() {
  // The exchange lets one caller through, and a refused delete is not tried again.
  if (!made_.exchange(false)) return true;
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  return com && com->Manager_Delete(id_.load()) >= 0;
}

bool PostWithRetries(const std::function<bool()>& Post, std::chrono::milliseconds Pause, bool YieldWhenPosted) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (Post()) {
      if (YieldWhenPosted) std::this_thread::yield();
      return true;
    }
    // Three failures with a Pause of 10 ms cost 20 ms, as no sleep follows the last try.
    if (attempt < 2) std::this_thread::sleep_for(Pause);
  }
  return false;
}

// ---------------------------------------------------------------------------------------

void TComWaitLoop::Guarded(const char* what, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    thread_.Log(std::string(what) + " raised: " + e.what());
  } catch (...) {
    thread_.Log(std::string(what) + " raised an unknown error");
  }
}

void TComWaitLoop::TakeOneMessage() {
  platform::ThreadMessage msg;
  if (!platform::PeekMessage(msg, true)) {
    if (OnNoMessage) Guarded("the idle check", OnNoMessage);
    return;
  }
  if (thread_.Terminated() || !Dispatch) return;
  Guarded("a message", [&] { Dispatch(msg); });
}

void TComWaitLoop::Run() {
  platform::EnsureMessageQueue();
  std::vector<platform::Waitable*> waitables;
  // The wait's result is an index into this list. With two handles, 0 is the close event, 1 and 2
  // are Handles[0] and Handles[1], 3 is the timer and 4 the queue, so Handles must not change
  // while the loop runs.
  waitables.push_back(&thread_.CloseEvent);
  for (const Handle& h : Handles) {
    if (h.Timer) {
      waitables.push_back(h.Timer);
    } else {
      waitables.push_back(h.Event);
    }
  }
  waitables.push_back(&timer_);
  const uint32_t timerIndex = static_cast<uint32_t>(waitables.size() - 1);
  const uint32_t queueIndex = static_cast<uint32_t>(waitables.size());
  timer_.Set(kTimerDue);
  // The threads a run of passes posts to (the owner, the manager) and the network library's
  // threads it hands messages to are woken once for the run, when the loop is about to
  // sleep, or every kHeldPasses passes of a long run, instead of once for every post.
  platform::HeldWakes held;
  int heldPasses = 0;
  while (!thread_.Terminated()) {
    // A pass whose work was already waiting continues the wake that found the first of it;
    // only a pass after a wait that had to block is a wake of its own, and yields after it.
    uint32_t woken = Wait(waitables, 0, true);
    const bool wake = woken == platform::kWaitTimeout;
    if (wake) {
      held.Release();  // the platform's wait would, before it sleeps; this wait may be another
      heldPasses = 0;
      woken = Wait(waitables, platform::kInfinite, true);
    } else if (++heldPasses >= kHeldPasses) {
      held.Release();
      heldPasses = 0;
    }
    if (woken == 0) {
      // If OnClose declines, the loop goes on; a close event left set would win every later wait
      // and starve the rest.
      thread_.CloseEvent.Reset();
      timer_.Cancel();
      // Stays true when OnClose throws, so a failing close still ends the loop.
      bool ends = true;
      if (OnClose) Guarded("the close", [&] { ends = OnClose(); });
      if (ends) {
        held.Release();
        thread_.ClosedEvent.Set();
        return;
      }
      timer_.Set(kTimerDue);
      continue;
    }
    if (woken > 0 && woken < timerIndex) {
      const Handle& h = Handles[woken - 1];
      if (h.Event && ResetEventBeforeHandler) h.Event->Reset();
      if (h.Handler) Guarded("an event", h.Handler);
      if (h.Event && !ResetEventBeforeHandler) h.Event->Reset();
    } else if (woken == timerIndex) {
      // Armed again only after the work, so work of 300 ms puts the ticks 1.3 s apart.
      timer_.Cancel();
      bool skip = false;
      if (SkipTimerWork) Guarded("the timer", [&] { skip = SkipTimerWork(); });
      if (!skip) {
        if (OnTimer) Guarded("the timer", OnTimer);
        TakeOneMessage();
      }
      timer_.Set(kTimerDue);
    } else if (woken == queueIndex) {
      // Messages less than a second apart keep pushing the timer back in this mode.
      if (RearmTimerOnMessage) timer_.Cancel();
      TakeOneMessage();
      if (RearmTimerOnMessage) timer_.Set(kTimerDue);
    } else {
      thread_.Log("wait failed (" + std::to_string(woken) + "), the thread ends");
      break;
    }
    if (wake) std::this_thread::yield();
  }
  timer_.Cancel();
  held.Release();
  thread_.ClosedEvent.Set();
}

}  // namespace comm
