// Reporting again the events that waited for the automation software: one thread at a
// time, each waiting event handed to the driver once, marked reinserted; a call during a run
// makes one more run over what still waits; the stop ends the pause at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/guid.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/reinsertion_thread.h"

namespace reinsertion_thread_test {

using namespace receiver;
using namespace std::chrono_literals;

// The list of received events and a driver that, like the real one, reports a reinserted
// event's new status back into it.
class ReinsertionThread : public ::testing::Test {
 protected:
  void AddEvent(TEventStatus status) {
    auto event = std::make_unique<THVXReceiverEvent>();
    event->EventId = list_.Count() + 1;
    event->EventStatus = status;
    event->EventType = etInternalEvent;
    event->TroubleID = 16;
    std::lock_guard lock(ReceiverListsLock);
    list_.Add(std::move(event));
  }
  std::unique_ptr<TEventReinsertionThread> NewThread(uint32_t pauseMs) {
    return std::make_unique<TEventReinsertionThread>(
        [this] { return CopyUndeliveredEvents(list_); },
        [this](const TReportingEventWithStatus& record) {
          HoldFirstSend();
          const int now = ++inside_;
          maxInside_ = std::max(maxInside_.load(), now);
          {
            std::lock_guard lock(mutex_);
            sent_.push_back(record.ReportingEvent.EventID);
            marked_ = marked_ && record.InternalEvent.EventReinserted == 1;
          }
          platform::Guid guid;
          static_assert(sizeof guid == sizeof record.InternalEvent.EventGUID);
          std::memcpy(static_cast<void*>(&guid), &record.InternalEvent.EventGUID, sizeof guid);
          {
            std::lock_guard lock(ReceiverListsLock);
            if (THVXReceiverEvent* event = list_.GetItemByGUID(guid)) event->EventStatus = tesReported;
          }
          --inside_;
        },
        pauseMs);
  }
  // The run's first send holds its thread until the test lets it go: what the test does
  // meanwhile happens during the run.
  void HoldFirstSend() {
    {
      std::unique_lock lock(gateMutex_);
      if (sends_++ != 0) return;
      held_ = true;
      gateChanged_.notify_all();
      gateChanged_.wait(lock, [this] { return released_; });
    }
  }
  void WaitUntilHeld() {
    std::unique_lock lock(gateMutex_);
    ASSERT_TRUE(gateChanged_.wait_for(lock, 10s, [this] { return held_; }));
  }
  void Release() {
    std::lock_guard lock(gateMutex_);
    released_ = true;
    gateChanged_.notify_all();
  }
  void TearDown() override { Release(); }
  std::vector<int32_t> Sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  bool WaitIdle(TEventReinsertionThread& thread) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(5ms))
      if (!thread.Running()) return true;
    return false;
  }

  THVXReceiverEventList list_;
  std::mutex mutex_;
  std::vector<int32_t> sent_;
  bool marked_ = true;
  std::atomic<int> inside_{0}, maxInside_{0};
  std::mutex gateMutex_;
  std::condition_variable gateChanged_;
  int sends_ = 0;
  bool held_ = false, released_ = false;
};

TEST_F(ReinsertionThread, EachWaitingEventGoesOnceAlsoWhenAskedAgainDuringTheRun) {
  // Waiting for the link or for an acknowledgement goes again; reported, acknowledged,
  // refused or not reportable does not.
  for (TEventStatus status : {tesCMSDown, tesReported, tesWaitingForACK, tesReportedWaitingForACK, tesACKed,
                              tesACKTimedOut, tesNACKed, tesNotReportable, tesQueued, tesCMSDown})
    AddEvent(status);
  auto thread = NewThread(20);
  thread->ReinsertCMSDownEvents();
  // Automation restored again while the first run is sending: the events it has not yet
  // sent must not go twice.
  WaitUntilHeld();
  for (int i = 0; i < 3; ++i) thread->ReinsertCMSDownEvents();
  Release();
  ASSERT_TRUE(WaitIdle(*thread));
  EXPECT_EQ(Sent(), (std::vector<int32_t>{1, 3, 4, 6, 10}));
  EXPECT_EQ(maxInside_.load(), 1);
  EXPECT_TRUE(marked_);
  EXPECT_EQ(thread->Runs(), 1);

  // Nothing waits: no thread is started.
  thread->ReinsertCMSDownEvents();
  EXPECT_FALSE(thread->Running());
  EXPECT_EQ(thread->Runs(), 1);

  // An event that waits again (the link fell once more) goes out with the next call.
  {
    std::lock_guard lock(ReceiverListsLock);
    list_.Item(2)->EventStatus = tesCMSDown;
  }
  thread->ReinsertCMSDownEvents();
  ASSERT_TRUE(WaitIdle(*thread));
  EXPECT_EQ(Sent(), (std::vector<int32_t>{1, 3, 4, 6, 10, 3}));
  EXPECT_EQ(thread->Runs(), 2);
}

TEST_F(ReinsertionThread, ACallDuringTheRunSendsWhatStartedWaitingMeanwhile) {
  AddEvent(tesCMSDown);
  AddEvent(tesCMSDown);
  auto thread = NewThread(30);
  thread->ReinsertCMSDownEvents();
  WaitUntilHeld();
  AddEvent(tesCMSDown);  // stored while the automation software was away again
  thread->ReinsertCMSDownEvents();
  Release();
  ASSERT_TRUE(WaitIdle(*thread));
  EXPECT_EQ(Sent(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(thread->Runs(), 2);
}

// The real driver reports a reinserted event's new status later, through the main thread: a
// pass asked for before that must not take the event again.
TEST_F(ReinsertionThread, AnEventHandedOverIsNotTakenAgainBeforeTheDriverReportsItsStatus) {
  for (int i = 0; i < 3; ++i) AddEvent(tesCMSDown);
  TEventReinsertionThread thread(
      [this] { return CopyUndeliveredEvents(list_); },
      ReinsertIntoDriver([this] { return &list_; },
                         [this](const TReportingEventWithStatus& record) {
                           HoldFirstSend();
                           std::lock_guard lock(mutex_);
                           sent_.push_back(record.ReportingEvent.EventID);
                         }),
      20);
  thread.ReinsertCMSDownEvents();
  WaitUntilHeld();
  for (int i = 0; i < 3; ++i) thread.ReinsertCMSDownEvents();
  Release();
  ASSERT_TRUE(WaitIdle(thread));
  EXPECT_EQ(Sent(), (std::vector<int32_t>{1, 2, 3}));
  std::lock_guard lock(ReceiverListsLock);
  for (int i = 0; i < list_.Count(); ++i) EXPECT_EQ(list_.Item(i)->EventStatus, tesQueued) << i;
}

TEST_F(ReinsertionThread, TheStopEndsThePauseAndJoins) {
  for (int i = 0; i < 3; ++i) AddEvent(tesCMSDown);
  auto thread = NewThread(60000);
  thread->ReinsertCMSDownEvents();
  WaitUntilHeld();
  Release();
  for (auto end = std::chrono::steady_clock::now() + 10s; Sent().empty() && std::chrono::steady_clock::now() < end;)
    std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  thread->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(thread->Running());
  EXPECT_EQ(Sent(), (std::vector<int32_t>{1}));
  thread->ReinsertCMSDownEvents();  // after the stop: nothing
  EXPECT_FALSE(thread->Running());
}

}  // namespace reinsertion_thread_test
