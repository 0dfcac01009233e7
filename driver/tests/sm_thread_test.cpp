// The state-machine thread and its dispatch, with notifications posted by the network
// library (its test calls play the far side of the channel).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/sm_thread.h"
#include "driver/testing/driver_fixture.h"
#include "driver/testing/driver_support.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/reporting_messages.h"

namespace sm_thread_test {

using namespace netmsg;
using hvnet_test::PushedMessage;
using hvnet_test::WaitForHostMessage;
using hvnet_test::WaitUntil;

// Drives the state-machine thread from outside and watches what comes out of it. The tests post
// notifications, inject events or complete requests for one manager; the thread handles them and
// the effects show as host messages, log lines, observer calls, pushed messages or changed driver
// fields. All of this happens on another thread, so the tests poll with a time limit instead of
// checking at once. The last test builds its own driver, because its wait function has to be in
// place before the thread starts.
std::vector<uint8_t> StreamOf(TNXCustomMessage& msg) {
  TNXMemoryStream stream;
  EXPECT_EQ(MessageToStream(&msg, &stream), 0);
  return stream.Bytes();
}

class StateMachineThread : public hvnet_test::InProcessDriver {
 protected:
  void SetUp() override {
    InProcessDriver::SetUp();
    // A WAN gives the test a manager whose notifications reach the state-machine thread.
    TWAN_Parameters wan{};
    wan.WANID = 1;
    wan.WANPort = 5001;
    wan.WANEnabled = 1;
    manager_ = static_cast<uint32_t>(ConfiguredManager([&] { driver_->ConfigureWAN(&wan); }));
    ASSERT_NE(manager_, 0u);
  }

  // Taking lines empties the log, so they are gathered in lines_ and the whole collection is
  // searched on each call. The text must equal a full line. A call with an empty text serves just
  // to collect.
  bool LogHas(const std::string& text) {
    for (const auto& line : log_.Take()) lines_.push_back(line.text);
    for (const auto& line : lines_)
      if (line == text) return true;
    return false;
  }

  std::vector<std::string> lines_;
  // The manager of the configured WAN, not 0 once SetUp has passed; the tests send their
  // notifications in its name.
  uint32_t manager_ = 0;
};

TEST_F(StateMachineThread, ActivityIsForwardedInOrder) {
  constexpr int kCount = 300;
  // Even numbers go out as transmit and odd ones as receive, so a swapped kind shows as well as a
  // lost or reordered message. All 300 are posted before the first is read.
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(hn_test_post(manager_, i % 2 ? WM_HN_MANAGER_RX : WM_HN_MANAGER_TX, i), HN_OK);
  for (int i = 0; i < kCount; ++i) {
    platform::ThreadMessage msg;
    ASSERT_TRUE(WaitForHostMessage(msg)) << i;
    EXPECT_EQ(msg.message, i % 2 ? WM_ChannelReceive : WM_ChannelTransmit);
    EXPECT_EQ(msg.wParam, manager_);
    EXPECT_EQ(msg.lParam, i);
  }
}

TEST_F(StateMachineThread, OtherNotificationsAreIgnoredAfterTheirLines) {
  driver_->fClientThreadID = HVNET_NO_ACTIVITY_THREAD;
  // Discards the lines of the set-up, so that lines_[0] below belongs to the first notification
  // posted here.
  log_.Take();
  ASSERT_EQ(hn_test_post(manager_, WM_HN_MANAGER_MSG_FAILED, 3), HN_OK);
  ASSERT_EQ(hn_test_post(manager_, WM_HN_MANAGER_TX, 5), HN_OK);
  ASSERT_TRUE(WaitUntil([&] { return LogHas("HandleMessages - Begin Msg = 00008140"); }));
  // The Begin line is written before the handling. Only the second End shows that the transmit
  // notification is finished and that a forwarded message would already be pending.
  ASSERT_TRUE(WaitUntil([&] {
    LogHas("");
    return std::count(lines_.begin(), lines_.end(), "HandleMessages - End") == 2;
  }));
  EXPECT_EQ(lines_[0], "HandleMessages - Begin Msg = 00008114");
  EXPECT_EQ(lines_[1], "HandleMessages - End");
  EXPECT_EQ(platform::PendingMessageCount(), 0u);  // not forwarded to 0xFFFFFFFF
}

TEST_F(StateMachineThread, FramesReachTheReportingHandler) {
  // Filled on the state-machine thread without a lock. The observer raises the atomic counter
  // after adding a frame, so the test may read the vector once it has seen the count.
  std::vector<std::vector<uint8_t>> frames;
  std::atomic<int> seen{0};
  driver_->fReportingFrameObserver = [&](const TNXCustomMessage& msg, int32_t manager) {
    const auto& frame = dynamic_cast<const TNXPID0011_Message&>(msg);
    EXPECT_EQ(manager, static_cast<int32_t>(manager_));
    EXPECT_EQ(frame.SenderMAC.Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(frame.SenderPort, 40000);
    frames.push_back(frame.Data.Bytes());
    ++seen;
  };
  TNXPID0011_Message frame;
  frame.Data.Assign({0xAA, 0x01, 0x02});
  frame.SenderMAC.Assign({1, 2, 3, 4, 5, 6});
  frame.SenderIPAddress.Assign({127, 0, 0, 1});
  frame.SenderPort = 40000;
  const auto bytes = StreamOf(frame);
  // A stream that rebuilds no message is dropped; the thread goes on with the next.
  const std::vector<uint8_t> garbage = {'T', 'P', 'F', '0', 0x06, 0x03, 'x', 'y'};
  ASSERT_EQ(hn_test_inject_event(manager_, 7, garbage.data(), garbage.size()), HN_OK);
  ASSERT_EQ(hn_test_inject_event(manager_, 8, bytes.data(), bytes.size()), HN_OK);
  // A notification naming nothing held is dropped too.
  ASSERT_EQ(hn_test_post(manager_, WM_HN_MANAGER_EVENT, 99), HN_OK);
  ASSERT_EQ(hn_test_inject_event(manager_, 9, bytes.data(), bytes.size()), HN_OK);
  ASSERT_TRUE(WaitUntil([&] { return seen.load() == 2; }));
  EXPECT_EQ(driver_->fReportingFramesReceived.load(), 2u);
  EXPECT_EQ(frames[0], (std::vector<uint8_t>{0xAA, 0x01, 0x02}));
  // The observer refers to locals of this test and is removed before they go out of scope.
  driver_->fReportingFrameObserver = nullptr;
}

// A handler that throws is logged and the messages that waited behind it are still handled,
// in their order, also those taken out with it in one run.
TEST_F(StateMachineThread, AThrowingHandlerLosesNoMessageBehindIt) {
  std::vector<uint8_t> firstBytes;
  std::vector<uint8_t> seenBytes;
  std::atomic<int> seen{0};
  platform::Event behindQueued{true, false};
  driver_->fReportingFrameObserver = [&](const TNXCustomMessage& msg, int32_t) {
    const uint8_t tag = dynamic_cast<const TNXPID0011_Message&>(msg).Data.Bytes().at(0);
    // Recorded before the throw below, so the failing frame counts too and all five tags are
    // expected.
    seenBytes.push_back(tag);
    ++seen;
    // The thread stays on the first frame until the others wait behind it: they are then
    // taken in one run, and the second one's handler throws.
    if (tag == 0) {
      // The wait is bounded, so a test that fails to queue the others does not block the thread
      // for good.
      EXPECT_TRUE(behindQueued.Wait(10000));
    }
    if (tag == 1) throw std::runtime_error("observer failed");
  };
  const auto inject = [&](uint32_t number, uint8_t tag) {
    TNXPID0011_Message frame;
    frame.Data.Assign({tag});
    frame.SenderMAC.Assign({1, 2, 3, 4, 5, 6});
    frame.SenderIPAddress.Assign({127, 0, 0, 1});
    const auto bytes = StreamOf(frame);
    ASSERT_EQ(hn_test_inject_event(manager_, number, bytes.data(), bytes.size()), HN_OK);
  };
  inject(20, 0);
  // The thread must already be inside the handler of frame 0 before more are queued; otherwise
  // frame 1 could be taken together with it and the run under test would differ.
  ASSERT_TRUE(WaitUntil([&] { return seen.load() == 1; }));
  for (uint8_t tag = 1; tag <= 4; ++tag) inject(20 + tag, tag);
  behindQueued.Set();
  ASSERT_TRUE(WaitUntil([&] { return seen.load() == 5; }));
  EXPECT_EQ(seenBytes, (std::vector<uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(WaitUntil([&] { return LogHas("HandleMessages - observer failed"); }));
  driver_->fReportingFrameObserver = nullptr;
}

TEST_F(StateMachineThread, AnswersAreTakenByTheirNumberAndContinueTheChain) {
  TNXConfigPanelMessage answer;
  // A failed result does not stop the chain: the next configuration message is still pushed.
  answer.ResultCode = E_HN_FAIL;
  const auto bytes = StreamOf(answer);
  ASSERT_EQ(hn_test_complete(manager_, 12, bytes.data(), bytes.size()), HN_OK);
  std::vector<PushedMessage> pushed;
  ASSERT_TRUE(WaitUntil([&] {
    // Taking empties the recorder, so the messages are kept across the polls.
    for (auto& p : recorder_.Take()) pushed.push_back(std::move(p));
    return !pushed.empty();
  }));
  EXPECT_EQ(pushed[0].msg->ClassName(), "TNXConfigSelectStackMessage");
  EXPECT_EQ(pushed[0].manager, static_cast<int32_t>(manager_));
}

TEST_F(StateMachineThread, AckEventEndsTheWaitForTheAcknowledgement) {
  // Holds the lock just for one look. The state-machine thread can then clear the flag between two
  // polls.
  const auto waiting = [&] {
    std::lock_guard guard(driver_->CS);
    return driver_->fWaitingForACK;
  };
  {
    std::lock_guard guard(driver_->CS);
    driver_->fWaitingForACK = true;
  }
  driver_->fSMThread->SignalAck();
  EXPECT_TRUE(WaitUntil([&] { return !waiting(); }));
  {
    std::lock_guard guard(driver_->CS);
    driver_->fWaitingForACK = true;
  }
  // A negative time is relative and counts in units of 100 ns, so 10,000 of them make 1 ms. The
  // flag was set again above because the signal had cleared it; this time the timer has to end the
  // wait.
  driver_->fSMThread->ArmAckTimer(-10'000);  // 1 ms
  EXPECT_TRUE(WaitUntil([&] { return !waiting(); }));
}

TEST_F(StateMachineThread, DestructionStopsBothThreads) {
  TSMThread* thread = driver_->fSMThread.get();
  driver_->fSMThread->Stop();
  // Checked without polling, because Stop has to return only after the thread has ended. The
  // driver still owns the object, so the plain pointer stays valid.
  EXPECT_TRUE(thread->Finished());
  // Notifications to a stopped thread cannot be delivered.
  EXPECT_EQ(hn_test_post(manager_, WM_HN_MANAGER_TX, 1), E_HN_FAIL);
  driver_->fMonitoringThread->Stop();
  EXPECT_TRUE(driver_->fMonitoringThread->ClosedEvent.IsSet());
  driver_.reset();  // Stop again: nothing left to join
}

// Fails at once whatever it is given, so the thread meets the error on its first wait.
uint32_t FailingWait(std::span<platform::Waitable* const>, uint32_t, bool) {
  return platform::kWaitFailed;
}

TEST(StateMachineThreadFailure, AFailedWaitEndsTheThreadAndShutdownGoesOn) {
  // The function is shared by the whole class, so it is set before the driver starts its thread
  // and reset after that driver is gone, which keeps it out of other tests.
  TSMThread::SetWaitFunction(&FailingWait);
  {
    // Declared before the driver and therefore destroyed after it, so the capture outlives the
    // driver's shutdown.
    hvnet_test::LogCapture log;
    hvnet::SetMemoryLogParameters({{1, 0}});
    TNRX840 driver;
    EXPECT_TRUE(WaitUntil([&] { return driver.fSMThread->Finished(); }));
    bool logged = false;
    for (const auto& line : log.Take()) logged |= line.text == "TSMThread - wait failed";
    EXPECT_TRUE(logged);
    hvnet::ResetLibrarySettings();
  }  // the destructor joins the ended thread at once
  TSMThread::SetWaitFunction(nullptr);
}

}  // namespace sm_thread_test
