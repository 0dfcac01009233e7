#include "driver/sm_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>

#include "driver/driver_log.h"
#include "driver/nrx840.h"

namespace {

std::atomic<bool> gPacedDispatch{false};
std::atomic<TSMThread::WaitFunction> gWaitFunction{nullptr};

// The first output test goes out 30 s after the start. HVNET_FIRST_OUTPUT_TEST_SECONDS (1 to
// 30) makes it sooner, so that a test of the whole program does not wait half a minute for
// the first link test; anything else keeps the 30 s.
int64_t FirstOutputTestDueTime() {
  const char* text = std::getenv("HVNET_FIRST_OUTPUT_TEST_SECONDS");
  if (text == nullptr || *text == '\0') return kOutputTestFirstDueTime;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (*end != '\0' || seconds < 1 || seconds > 30) return kOutputTestFirstDueTime;
  return -static_cast<int64_t>(seconds) * 10'000'000;
}

}  // namespace

void TSMThread::SetPacedDispatch(bool on) { gPacedDispatch.store(on); }

void TSMThread::SetWaitFunction(WaitFunction wait) { gWaitFunction.store(wait); }

TSMThread::TSMThread(TNRX840* owner) : fOwner(owner) {
  OutputTestDueTime.store(FirstOutputTestDueTime());
  thread_ = std::thread([this] {
    try {
      Execute();
    } catch (...) {
      // Nothing leaves the thread's top; the owner still joins it.
    }
    ready_.Set();
    ClosedEvent.Set();
  });
  ready_.Wait();
}

TSMThread::~TSMThread() { Stop(); }

void TSMThread::Stop() {
  if (!thread_.joinable()) return;
  CloseEvent.Set();
  thread_.join();
}

void TSMThread::ArmAckTimer(int64_t due100ns) {
  AckDueTime.store(due100ns);
  AckTimer.Set(due100ns);
}

template <class F>
void TSMThread::Guard(const char* step, F&& work) {
  // An exception from a handler is logged and the loop goes on with the next wake-up.
  try {
    work();
  } catch (const std::exception& e) {
    try {
      DriverLog(kLogLevelError, std::string(step) + " - " + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

void TSMThread::Execute() {
  threadId_ = platform::CurrentThreadId();
  platform::ThreadMessage peeked;
  platform::PeekMessage(peeked, false);  // creates the queue
  ready_.Set();

  WaitEvent.Set(FDueTime);
  OutputTestMessageEvent.Set(OutputTestDueTime.load());

  platform::Waitable* handles[] = {&CloseEvent, &WaitEvent, &OutputTestMessageEvent, &AckTimer,
                                   &AckEvent};
  constexpr uint32_t kQueue = std::size(handles);
  // The host and the other threads this one posts to are woken once for a run of
  // notifications, not for every message posted while handling them: wake-ups are held
  // while notifications wait, and given before the thread may sleep and at least every
  // kHeldNotifications notifications, so that none waits long.
  constexpr uint32_t kHeldNotifications = 32;
  platform::HeldWakes heldWakes;
  uint32_t handledSinceRelease = 0;
  for (;;) {
    if (handledSinceRelease >= kHeldNotifications || platform::PendingMessageCount() == 0) {
      heldWakes.Release();
      handledSinceRelease = 0;
    }
    WaitFunction wait = gWaitFunction.load();
    if (wait == nullptr) wait = &platform::MsgWaitForMultipleObjects;
    const uint32_t woken = wait(std::span<platform::Waitable* const>(handles), platform::kInfinite, true);
    if (woken == 0) {
      WaitEvent.Cancel();
      OutputTestMessageEvent.Cancel();
      AckEvent.Reset();
      CloseEvent.Reset();
      break;
    }
    if (woken == platform::kWaitTimeout) continue;
    if (woken == platform::kWaitFailed || woken > kQueue) {
      // Nothing can be waited for any more: leave the loop; the owner joins the thread.
      DriverLog(kLogLevelError, "TSMThread - wait failed");
      WaitEvent.Cancel();
      OutputTestMessageEvent.Cancel();
      break;
    }
    if (woken == 1 || woken == kQueue) {
      uint32_t handled = 1;
      const uint32_t moreMessages =
          gPacedDispatch.load() ? 0 : kHeldNotifications - std::min(handledSinceRelease + 1, kHeldNotifications);
      Guard("HandleMessages", [&] { handled = HandlePostedMessage(moreMessages); });
      handledSinceRelease += std::max<uint32_t>(handled, 1);
    } else if (woken == 2) {
      Guard("HandleOutputTestTimer", [&] { HandleOutputTestTimer(); });
    } else {
      AckTimer.Cancel();
      AckEvent.Reset();
      Guard("HandleAckTimer", [&] { HandleAckTimer(); });
    }
    if (gPacedDispatch.load()) {
      heldWakes.Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  heldWakes.Release();
  ClosedEvent.Set();
}

uint32_t TSMThread::HandlePostedMessage(uint32_t moreMessages) {
  WaitEvent.Cancel();
  // Whatever the handler does, the poll timer is armed again below.
  struct Rearm {
    TSMThread* self;
    ~Rearm() {
      if (platform::PendingMessageCount() > 0) {
        // The wait returns at once while the queue holds messages; the paced loop polls
        // every 10 ms instead.
        if (gPacedDispatch.load()) {
          self->FDueTime = kPollDueTimePaced;
          self->WaitEvent.Set(self->FDueTime);
        }
      } else {
        self->FDueTime = kPollDueTimeIdle;
        self->WaitEvent.Set(self->FDueTime);
      }
    }
  } rearm{this};
  // The messages waiting, up to the bound, are taken out under one hold of the queue's lock
  // and handled in their order, then those posted meanwhile, still within the bound, without
  // a wait between two of them: such a wait only looks at the timers and the ACK event,
  // whose handling is the same a moment later. A stop asked for meanwhile still ends the run
  // at once (what is left of it would have been dropped with the queue at the thread's end
  // all the same). A handler that throws is logged and the run goes on with the next
  // message, so that none taken out is lost.
  platform::ThreadMessage run[kMaxRun];
  const size_t bound = std::min<size_t>(size_t{moreMessages} + 1, kMaxRun);
  uint32_t handled = 0;
  while (handled < bound) {
    const size_t taken = platform::TakeMessages(run, bound - handled);
    if (taken == 0) break;
    for (size_t i = 0; i < taken; ++i) {
      if (handled > 0 && CloseEvent.IsSet()) return handled;
      FMsg = run[i];
      ++handled;
      Guard("HandleMessages", [&] { fOwner->HandleMessages(FMsg); });
    }
  }
  return handled;
}

void TSMThread::HandleOutputTestTimer() {
  OutputTestMessageEvent.Cancel();
  struct Rearm {
    TSMThread* self;
    ~Rearm() { self->OutputTestMessageEvent.Set(self->OutputTestDueTime.load()); }
  } rearm{this};
  fOwner->HandleOutputTestTimer();
}

void TSMThread::HandleAckTimer() { fOwner->HandleAckTimer(); }
