// The bridge driven against the real network library: a manager with an owner thread,
// messages pushed through it and fetched back (small and larger than the first buffer
// offered), the calls the library never sees, and the process-wide instance.
#include "netmsg/bridge/hnp_api_connector.h"

#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/custom_message.h"
#include "platform/testing/owner_thread.h"
#include "platform/thread_messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace netmsg {
namespace hnp_api_connector_test {

using Bytes = std::vector<uint8_t>;

using OwnerThread = platform::test_support::OwnerThread;

Bytes StreamOf(TNXCustomMessage& msg) {
  TNXMemoryStream s;
  EXPECT_EQ(MessageToStream(&msg, &s), S_OK);
  return s.Bytes();
}

Bytes TakePushed(uint32_t manager) {
  Bytes buffer(1 << 16);
  hn_stream s{buffer.data(), static_cast<uint32_t>(buffer.size()), 0};
  EXPECT_EQ(hn_test_take_pushed(manager, &s), HN_OK);
  buffer.resize(s.size);
  return buffer;
}

TEST(THNPCOM, MessagesCrossTheBridge) {
  THNPCOM* com = GetHNPCOM();
  ASSERT_NE(com, nullptr);
  OwnerThread owner;
  uint32_t id = 0;
  ASSERT_EQ(com->Manager_Create(owner.id(), id), HN_OK);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(hn_test_hold_pushed(id, 1), HN_OK);  // the test plays the far side

  // Push: the library reads exactly the message's bytes.
  TNXChannel_RawCommandMessage raw;
  raw.Data.Assign({1, 2, 3});
  const Bytes pushed = StreamOf(raw);
  TNXMemoryStream out;
  out.Assign(pushed);
  ASSERT_EQ(com->Manager_Push(id, &out), HN_OK);
  EXPECT_EQ(owner.WaitForMessage(WM_HN_MANAGER_MSG_STARTED).wParam, id);
  EXPECT_EQ(TakePushed(id), pushed);

  // A completed message larger than the first buffer offered: grown and offered again.
  TNXChannel_RawCommandMessage big;
  big.Data.Assign(Bytes(20000, 0x5A));
  const Bytes answer = StreamOf(big);
  ASSERT_GT(answer.size(), 4096u);
  ASSERT_EQ(hn_test_complete(id, 5, answer.data(), static_cast<uint32_t>(answer.size())), HN_OK);
  const platform::ThreadMessage done = owner.WaitForMessage(WM_HN_MANAGER_MSG_COMPLETED);
  EXPECT_EQ(done.wParam, id);
  EXPECT_EQ(done.lParam, 5);
  TNXMemoryStream in;
  ASSERT_EQ(com->Manager_Pop(static_cast<int32_t>(id), 5, &in), HN_OK);
  EXPECT_EQ(in.Bytes(), answer);
  EXPECT_EQ(in.Position(), 0);
  std::unique_ptr<TNXCustomMessage> rebuilt;
  ASSERT_EQ(StreamToMessage(rebuilt, &in), S_OK);
  EXPECT_EQ(static_cast<TNXChannel_RawCommandMessage&>(*rebuilt).Data.Size(), 20000);
  // Taken once: the second pop fails and leaves the stream empty.
  EXPECT_EQ(com->Manager_Pop(static_cast<int32_t>(id), 5, &in), E_HN_MESSAGE_NOT_FOUND);
  EXPECT_EQ(in.Size(), 0);

  // An unsolicited message, small enough for the first offer.
  ASSERT_EQ(hn_test_inject_event(id, 9, pushed.data(), static_cast<uint32_t>(pushed.size())), HN_OK);
  EXPECT_EQ(owner.WaitForMessage(WM_HN_MANAGER_EVENT).lParam, 9);
  ASSERT_EQ(com->Manager_Event(static_cast<int32_t>(id), 9, &in), HN_OK);
  EXPECT_EQ(in.Bytes(), pushed);
  EXPECT_EQ(com->Manager_Event(static_cast<int32_t>(id), 9, &in), E_HN_MESSAGE_NOT_FOUND);

  EXPECT_EQ(com->Manager_Debug(id, 0x05020001, "bridge line"), HN_OK);
  // Statuses come back unchanged.
  EXPECT_EQ(com->Manager_Push(id, nullptr), E_HN_INVALIDARG);
  ASSERT_EQ(com->Manager_Delete(id), HN_OK);
  EXPECT_EQ(com->Manager_Push(id, &out), E_HN_INVALID_SESSION);
  EXPECT_EQ(com->Manager_Pop(static_cast<int32_t>(id), 1, &in), E_HN_INVALID_SESSION);
}

TEST(THNPCOM, CallsTheLibraryNeverSees) {
  THNPCOM* com = GetHNPCOM();
  ASSERT_NE(com, nullptr);
  const platform::Guid guid = platform::CreateGuid();
  for (uint32_t id : {0u, 1u, 0xFFFFFFFFu}) {
    EXPECT_EQ(com->Manager_Query(id, guid), S_OK);
    EXPECT_EQ(com->Manager_Cancel(id, guid), S_OK);
  }
  EXPECT_TRUE(com->LoadHNPLibrary(""));
  EXPECT_TRUE(com->LoadHNPLibrary("/nonexistent/libHalvionNetwork.so"));
  EXPECT_TRUE(com->UnloadHNPLibrary());
}

TEST(THNPCOM, ThreadsShareOneManager) {
  THNPCOM* com = GetHNPCOM();
  ASSERT_NE(com, nullptr);
  OwnerThread owner;
  uint32_t id = 0;
  ASSERT_EQ(com->Manager_Create(owner.id(), id), HN_OK);
  ASSERT_EQ(hn_test_hold_pushed(id, 1), HN_OK);
  TNXChannel_RawCommandMessage raw;
  TNXMemoryStream out;
  out.Assign(StreamOf(raw));
  constexpr int kThreads = 8;
  constexpr int kPushes = 25;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPushes; ++i)
        if (GetHNPCOM()->Manager_Push(id, &out) != HN_OK) ++failures;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  int taken = 0;
  Bytes buffer(1 << 12);
  for (;;) {
    hn_stream s{buffer.data(), static_cast<uint32_t>(buffer.size()), 0};
    if (hn_test_take_pushed(id, &s) != HN_OK) break;
    ++taken;
  }
  EXPECT_EQ(taken, kThreads * kPushes);
  EXPECT_EQ(com->Manager_Delete(id), HN_OK);
}

// Runs last in this file: it ends the unit and starts it afresh.
TEST(THNPCOM, OneInstanceAndFinalization) {
  detail::FinalizeHNPCOMUnit();
  EXPECT_EQ(GetHNPCOM(), nullptr);  // nothing is created after finalization
  EXPECT_EQ(GetHNPCOM(), nullptr);

  detail::InitializeHNPCOMUnit();
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<THNPCOM*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[t] = GetHNPCOM();
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (THNPCOM* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(GetHNPCOM(), seen[0]);
}

}  // namespace hnp_api_connector_test
}  // namespace netmsg
