// A site's link owned by a test thread as the communication manager will own it: the test's
// owner thread records what the link posts, the clock is the test's, and the network
// library's own test calls play or poke the far side.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/link/hnp_com_link.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/custom_message.h"
#include "netmsg/message_lists.h"
#include "platform/testing/owner_thread.h"
#include "tools/peers/panel_sim.h"

namespace comm::link_test_support {

namespace em = engine_messages;
using platform::test_support::OwnerThread;

inline std::vector<uint8_t> BytesOf(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream stream;
  EXPECT_EQ(netmsg::MessageToStream(&message, &stream), 0);
  return stream.Bytes();
}

class LinkHarness {
 public:
  // hold: pushed messages wait for the test instead of reaching a channel.
  explicit LinkHarness(bool hold = false) : link_(std::make_unique<THNPComLink>(owner_.id())) {
    link_->SetName("Test site");
    link_->SetClock([this] { return now_.load(); });
    link_->OnIdleCheck = [this] {
      {
        std::lock_guard guard(mutex_);
        ++idleChecks_;
      }
      idle_.notify_all();
    };
    link_->Start();
    EXPECT_NE(link_->ManagerID(), 0u);
    if (hold) {
      EXPECT_EQ(hn_test_hold_pushed(link_->ManagerID(), 1), HN_OK);
    }
  }
  // A disconnection still waiting on a held message would keep a close waiting.
  ~LinkHarness() {
    link_->ResetConnectionStatus();
    link_.reset();
  }

  THNPComLink& link() { return *link_; }
  OwnerThread& owner() { return owner_; }
  uint32_t manager() const { return link_->ManagerID(); }

  void Advance(std::chrono::milliseconds by) {
    now_ += static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(by).count());
  }

  // Loads the steps as a connection sequence and starts it.
  HRESULT Connect(std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> steps, int32_t tag = 0) {
    progress::THNPConnection sequence;
    sequence.Batch.Tag = tag;
    for (auto& step : steps) sequence.Batch.InMsgList.Add(std::move(step));
    netmsg::TNXMemoryStream stream;
    sequence.SaveToStream(stream);
    return link_->Connect(stream, 1);
  }
  HRESULT Disconnect(std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> steps) {
    netmsg::TNXBatchMessage batch;
    for (auto& step : steps) batch.InMsgList.Add(std::move(step));
    netmsg::TNXMemoryStream stream;
    EXPECT_EQ(netmsg::MessageToStream(&batch, &stream), 0);
    return link_->Disconnect(stream, 2);
  }

  // The step codes posted so far, in order.
  std::vector<int32_t> Steps() {
    std::vector<int32_t> codes;
    for (const auto& m : owner_.Received()) {
      if (m.message == em::kLinkStep && m.wParam == link_->ThreadID()) codes.push_back(static_cast<int32_t>(m.lParam));
    }
    return codes;
  }
  // The codes from `from` on.
  std::vector<int32_t> StepsFrom(size_t from) {
    std::vector<int32_t> all = Steps();
    return from < all.size() ? std::vector<int32_t>(all.begin() + static_cast<long>(from), all.end())
                             : std::vector<int32_t>{};
  }
  // Waits until the step code has been posted `times` times in all.
  bool WaitForStep(int32_t code, size_t times = 1) {
    size_t seen = 0;
    return owner_.WaitForMatch(0, [&](const platform::ThreadMessage& m) {
             if (m.message == em::kLinkStep && m.lParam == code) ++seen;
             return seen >= times;
           }) >= 0;
  }
  // Once this returns, the link has handled everything posted to it before, and the events
  // those set: the library's transmit notice goes through the same queue, and the link
  // looks at its events before the next message.
  void Barrier() {
    const intptr_t mark = 100000 + ++barriers_;
    ASSERT_EQ(hn_test_post(manager(), em::kLibBytesSent, mark), HN_OK);
    ASSERT_GE(owner_.WaitForMatch(0, [&](const platform::ThreadMessage& m) {
                return m.message == em::kLinkBytesSent && m.lParam == mark;
              }),
              0);
  }
  // Waits until the link has run its check for a silent library `count` more times.
  void WaitForIdleChecks(int count) {
    std::unique_lock lock(mutex_);
    const int target = idleChecks_ + count;
    ASSERT_TRUE(idle_.wait_for(lock, std::chrono::seconds(60), [&] { return idleChecks_ >= target; }));
  }
  // Completes a held message with `reply` (its number is the message's own).
  void Complete(netmsg::TNXCustomMessage& reply) {
    const std::vector<uint8_t> bytes = BytesOf(reply);
    ASSERT_EQ(hn_test_complete(manager(), reply.MsgNumber, bytes.data(), static_cast<uint32_t>(bytes.size())), HN_OK);
  }
  // The oldest held pushed message, or null when none waits.
  std::unique_ptr<netmsg::TNXCustomMessage> TakePushed() {
    std::vector<uint8_t> buffer(1 << 16);
    hn_stream stream{buffer.data(), static_cast<uint32_t>(buffer.size()), 0};
    if (hn_test_take_pushed(manager(), &stream) != HN_OK) return nullptr;
    netmsg::TNXMemoryStream ms;
    ms.WriteBuffer(buffer.data(), stream.size);
    ms.SetPosition(0);
    std::unique_ptr<netmsg::TNXCustomMessage> message;
    EXPECT_EQ(netmsg::StreamToMessage(message, &ms), 0);
    return message;
  }
  void Inject(netmsg::TNXCustomMessage& arrival) {
    const std::vector<uint8_t> bytes = BytesOf(arrival);
    ASSERT_EQ(hn_test_inject_event(manager(), arrival.MsgNumber, bytes.data(), static_cast<uint32_t>(bytes.size())),
              HN_OK);
  }

 private:
  OwnerThread owner_;
  std::atomic<uint64_t> now_{1'000'000'000'000};
  std::unique_ptr<THNPComLink> link_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int idleChecks_ = 0;
  int barriers_ = 0;
};

// Connects the link over TCP to the simulated panel (no IP module in front of it) and logs
// in: the steps a site's connection sequence takes on a LAN.
void ConnectOverTcpAndLogIn(LinkHarness& h, peers::PanelSim& sim);

template <class T>
std::unique_ptr<netmsg::TNXCustomMessage> Make() {
  return std::make_unique<T>();
}

}  // namespace comm::link_test_support
