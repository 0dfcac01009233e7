// The library's C surface, driven as the driver and a simulated peer drive it.
#include "halvion_network/hn_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "halvion_network/frame_fields.h"
#include "halvion_network/tests/test_support.h"
#include "netmsg/custom_message.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_time.h"
#include "netmsg/reporting_messages.h"
#include "platform/guid.h"
#include "platform/thread_messages.h"

namespace hn_manager_test {

using hn_test::Bytes;
using hn_test::OwnerThread;
using hn_test::TakeInto;

void ExpectMessage(const platform::ThreadMessage& m, uint32_t message, uint32_t manager,
                   intptr_t lParam) {
  EXPECT_EQ(m.message, message);
  EXPECT_EQ(m.wParam, manager);
  EXPECT_EQ(m.lParam, lParam);
}

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// A message carrying `data`: a real message stream, as every push must be.
Bytes StreamOf(const Bytes& data, uint32_t* number = nullptr) {
  netmsg::TNXPID0011_RawMessage message;
  message.SetData(data);
  if (number != nullptr) *number = message.MsgNumber;
  return hn_test::Encode(message);
}

uint32_t CreateManager(platform::ThreadId owner) {
  uint32_t id = 0;
  EXPECT_EQ(hn_manager_create(owner, &id), HN_OK);
  return id;
}

TEST(HnManager, NotificationsGoToTheOwnerWithTheManagerId) {
  platform::EnsureMessageQueue();  // the calling thread could receive, but must not
  OwnerThread owner;
  const uint32_t first = CreateManager(owner.id());
  const uint32_t second = CreateManager(owner.id());
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  // Held pushes stay with the manager for the test to play the far side.
  ASSERT_EQ(hn_test_hold_pushed(first, 1), HN_OK);
  ASSERT_EQ(hn_test_hold_pushed(second, 1), HN_OK);

  uint32_t na = 0, nb = 0, nc = 0;
  const Bytes a = StreamOf(Pattern(10, 1), &na), b = StreamOf(Pattern(300, 2), &nb),
              c = StreamOf(Pattern(1, 3), &nc);
  ASSERT_EQ(hn_manager_push(first, a.data(), static_cast<uint32_t>(a.size())), HN_OK);
  ASSERT_EQ(hn_manager_push(second, c.data(), static_cast<uint32_t>(c.size())), HN_OK);
  ASSERT_EQ(hn_manager_push(first, b.data(), static_cast<uint32_t>(b.size())), HN_OK);
  ASSERT_EQ(hn_test_post(second, WM_HN_MANAGER_TICK, 0), HN_OK);
  ASSERT_EQ(hn_test_post(second, WM_HN_MANAGER_TX, 1234), HN_OK);
  ASSERT_EQ(hn_test_post(second, WM_HN_MANAGER_RX, -1), HN_OK);  // passed on unchanged
  ASSERT_EQ(hn_test_post(first, WM_HN_MANAGER_STATE, 1), HN_OK);

  const auto got = owner.WaitFor(7);
  ASSERT_EQ(got.size(), 7u);
  ExpectMessage(got[0], WM_HN_MANAGER_MSG_STARTED, first, na);  // the message's own number
  ExpectMessage(got[1], WM_HN_MANAGER_MSG_STARTED, second, nc);
  ExpectMessage(got[2], WM_HN_MANAGER_MSG_STARTED, first, nb);
  ExpectMessage(got[3], WM_HN_MANAGER_TICK, second, 0);
  ExpectMessage(got[4], WM_HN_MANAGER_TX, second, 1234);
  ExpectMessage(got[5], WM_HN_MANAGER_RX, second, -1);
  ExpectMessage(got[6], WM_HN_MANAGER_STATE, first, 1);
  EXPECT_EQ(platform::PendingMessageCount(), 0u);

  // The peer side takes what was pushed, oldest first, byte for byte.
  Bytes taken;
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(first, s); }), HN_OK);
  EXPECT_EQ(taken, a);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(first, s); }), HN_OK);
  EXPECT_EQ(taken, b);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(first, s); }),
            E_HN_QUEUE_EMPTY);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(second, s); }), HN_OK);
  EXPECT_EQ(taken, c);

  EXPECT_EQ(hn_manager_delete(first), HN_OK);
  EXPECT_EQ(hn_manager_delete(second), HN_OK);
}

TEST(HnManager, CompletedAndUnsolicitedMessagesAreTakenOnceByNumber) {
  OwnerThread owner;
  const uint32_t id = CreateManager(owner.id());
  const Bytes answer = Pattern(100, 9), event = Pattern(40, 5);

  ASSERT_EQ(hn_test_complete(id, 77, answer.data(), static_cast<uint32_t>(answer.size())), HN_OK);
  ASSERT_EQ(hn_test_inject_event(id, 78, event.data(), static_cast<uint32_t>(event.size())),
            HN_OK);
  const auto got = owner.WaitFor(2);
  ExpectMessage(got[0], WM_HN_MANAGER_MSG_COMPLETED, id, 77);
  ExpectMessage(got[1], WM_HN_MANAGER_EVENT, id, 78);

  // The driver's road for both notifications: the event call first, then pop.
  Bytes buffer(answer.size() - 1);
  hn_stream small{buffer.data(), static_cast<uint32_t>(buffer.size()), 0};
  EXPECT_EQ(hn_manager_event(id, 77, &small), E_HN_MESSAGE_NOT_FOUND);
  EXPECT_EQ(hn_manager_pop(id, 77, &small), E_HN_BUFFER_OVERFLOW);
  EXPECT_EQ(small.size, answer.size());
  hn_stream sizeOnly{nullptr, 0, 0};
  EXPECT_EQ(hn_manager_pop(id, 77, &sizeOnly), E_HN_BUFFER_OVERFLOW);
  EXPECT_EQ(sizeOnly.size, answer.size());
  buffer.assign(answer.size() + 50, 0xEE);
  hn_stream big{buffer.data(), static_cast<uint32_t>(buffer.size()), 0};
  ASSERT_EQ(hn_manager_pop(id, 77, &big), HN_OK);
  ASSERT_EQ(big.size, answer.size());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + big.size), answer);
  EXPECT_EQ(buffer[answer.size()], 0xEE);  // nothing written past the message
  EXPECT_EQ(hn_manager_pop(id, 77, &big), E_HN_MESSAGE_NOT_FOUND);

  Bytes taken;
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 78, s); }),
            E_HN_MESSAGE_NOT_FOUND);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_event(id, 78, s); }), HN_OK);
  EXPECT_EQ(taken, event);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_event(id, 78, s); }),
            E_HN_MESSAGE_NOT_FOUND);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_event(id, 12345, s); }),
            E_HN_MESSAGE_NOT_FOUND);

  // Two messages under one number: both are kept, oldest first.
  const Bytes again = Pattern(3, 0);
  ASSERT_EQ(hn_test_complete(id, 5, answer.data(), static_cast<uint32_t>(answer.size())), HN_OK);
  ASSERT_EQ(hn_test_complete(id, 5, again.data(), static_cast<uint32_t>(again.size())), HN_OK);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 5, s); }), HN_OK);
  EXPECT_EQ(taken, answer);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 5, s); }), HN_OK);
  EXPECT_EQ(taken, again);
  // The same when the first was already looked at by a take of another number and the
  // second completed after that take.
  ASSERT_EQ(hn_test_complete(id, 5, answer.data(), static_cast<uint32_t>(answer.size())), HN_OK);
  ASSERT_EQ(hn_test_complete(id, 6, event.data(), static_cast<uint32_t>(event.size())), HN_OK);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 6, s); }), HN_OK);
  EXPECT_EQ(taken, event);
  ASSERT_EQ(hn_test_complete(id, 5, again.data(), static_cast<uint32_t>(again.size())), HN_OK);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 5, s); }), HN_OK);
  EXPECT_EQ(taken, answer);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 5, s); }), HN_OK);
  EXPECT_EQ(taken, again);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 5, s); }),
            E_HN_MESSAGE_NOT_FOUND);

  // A message of one manager is not found through another.
  const uint32_t other = CreateManager(owner.id());
  ASSERT_EQ(hn_test_inject_event(id, 9, event.data(), static_cast<uint32_t>(event.size())), HN_OK);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_event(other, 9, s); }),
            E_HN_MESSAGE_NOT_FOUND);
  EXPECT_EQ(hn_manager_delete(other), HN_OK);
  EXPECT_EQ(hn_manager_delete(id), HN_OK);  // frees the event still held
}

// The channel's side hands over completions, arrivals and notices while the owner's side
// pushes and takes them: each notification comes in the order its messages were stored, each
// message is taken once, and a delete in the middle of it leaves no message stored without
// its notification nor a notification posted after the delete returned.
TEST(HnManager, HandOversRacingPushesTakesAndDeleteKeepOrderAndCount) {
  OwnerThread owner;
  constexpr uint32_t kMarker = platform::WM_USER + 77;
  constexpr uint32_t kRounds = 3000;
  constexpr uint32_t kHeldAtMost = 512;
  // Completions, arrivals, notices; the owner's own pushes (announced) apart.
  const auto kindOf = [](const platform::ThreadMessage& m) {
    switch (m.message) {
      case WM_HN_MANAGER_MSG_COMPLETED: return 0;
      case WM_HN_MANAGER_EVENT: return 1;
      case WM_HN_MANAGER_TX: return 2;
      default: return 3;
    }
  };
  const auto bytesOf = [](uint32_t i) { return Pattern(8 + i % 32, static_cast<uint8_t>(i)); };
  for (const bool deleteMidway : {false, true}) {
    SCOPED_TRACE(deleteMidway ? "deleted midway" : "to the end");
    const uint32_t id = CreateManager(owner.id());
    const size_t before = owner.WaitFor(0).size();
    ASSERT_EQ(hn_test_hold_pushed(id, 1), HN_OK);
    // What the storing thread was told was kept, by kind (each kept one is announced).
    std::atomic<uint32_t> stored[3] = {0, 0, 0};
    std::atomic<uint32_t> eventsTaken{0};
    std::atomic<bool> takerDone{false};
    std::thread channel([&] {
      for (uint32_t i = 1; i <= kRounds; ++i) {
        const Bytes bytes = bytesOf(i);
        const auto size = static_cast<uint32_t>(bytes.size());
        if (hn_test_complete(id, i, bytes.data(), size) == HN_OK) ++stored[0];
        // Within the bound of held arrivals (not what this is about): the taker catches up.
        while (stored[1] - eventsTaken >= kHeldAtMost && !takerDone) std::this_thread::yield();
        if (hn_test_inject_event(id, i, bytes.data(), size) == HN_OK) ++stored[1];
        if (hn_test_post(id, WM_HN_MANAGER_TX, static_cast<intptr_t>(i)) == HN_OK) ++stored[2];
      }
    });
    // The owner's side: a push before each take, and every notification's message taken.
    const Bytes push = StreamOf(Pattern(16, 3));
    uint32_t taken[2] = {0, 0}, next[4] = {1, 1, 1, 0}, pushed = 0;
    size_t seen = before;
    bool deleted = false, failed = false;
    // Every store succeeds unless the manager is deleted (the completions' bound is above
    // kRounds, the arrivals' is kept to).
    while (!deleted && !failed && seen < before + 3 * kRounds + pushed) {
      const auto got = owner.WaitFor(seen + 1);
      while (!deleted && !failed && seen < got.size()) {
        const platform::ThreadMessage& m = got[seen++];
        const int kind = kindOf(m);
        EXPECT_EQ(m.wParam, id);
        if (kind == 3) continue;
        EXPECT_EQ(static_cast<uint32_t>(m.lParam), next[kind]) << "kind " << kind;
        ++next[kind];
        if (kind == 2) continue;
        EXPECT_EQ(hn_manager_push(id, push.data(), static_cast<uint32_t>(push.size())), HN_OK);
        ++pushed;
        const auto take = [&](hn_stream* s) {
          return kind == 0 ? hn_manager_pop(id, static_cast<uint32_t>(m.lParam), s)
                           : hn_manager_event(id, static_cast<uint32_t>(m.lParam), s);
        };
        Bytes out;
        EXPECT_EQ(TakeInto(out, take), HN_OK);
        EXPECT_EQ(out, bytesOf(static_cast<uint32_t>(m.lParam)));
        EXPECT_EQ(TakeInto(out, take), E_HN_MESSAGE_NOT_FOUND);
        EXPECT_EQ(TakeInto(out, [&](hn_stream* s) { return hn_test_take_pushed(id, s); }), HN_OK);
        failed = ::testing::Test::HasFailure();
        if (kind == 1) ++eventsTaken;
        if (++taken[kind] == kRounds / 3 && kind == 0 && deleteMidway) {
          EXPECT_EQ(hn_manager_delete(id), HN_OK);
          deleted = true;
          // Posted once the delete returned: nothing of the manager may come after it.
          EXPECT_TRUE(platform::PostThreadMessage(owner.id(), kMarker, 0, 0));
        }
      }
    }
    takerDone = true;
    channel.join();
    if (!deleted) {
      EXPECT_EQ(taken[0], kRounds);
      EXPECT_EQ(taken[1], kRounds);
      EXPECT_EQ(hn_manager_delete(id), HN_OK);
      EXPECT_TRUE(platform::PostThreadMessage(owner.id(), kMarker, 0, 0));
    }
    ASSERT_FALSE(failed);
    // Every kept message was announced, in its order, and the marker comes after them all.
    const size_t announced = stored[0] + stored[1] + stored[2] + pushed;
    const auto all = owner.WaitFor(before + announced + 1);
    ASSERT_EQ(all.size(), before + announced + 1);
    EXPECT_EQ(all.back().message, kMarker);
    for (size_t i = seen; i + 1 < all.size(); ++i) {
      const int kind = kindOf(all[i]);
      if (kind == 3) continue;
      EXPECT_EQ(static_cast<uint32_t>(all[i].lParam), next[kind]++) << "kind " << kind;
    }
    if (deleteMidway) {
      EXPECT_LT(stored[0].load(), kRounds);
    }
  }
}

TEST(HnManager, DeletedUnknownAndInvalidCallsFail) {
  OwnerThread owner;
  const uint32_t id = CreateManager(owner.id());
  ASSERT_EQ(hn_test_hold_pushed(id, 1), HN_OK);
  const Bytes pushed = StreamOf(Pattern(8, 4));
  const auto streamSize = static_cast<uint32_t>(pushed.size());
  const Bytes bytes = Pattern(8, 4);
  ASSERT_EQ(hn_manager_push(id, pushed.data(), streamSize), HN_OK);
  ASSERT_EQ(hn_test_complete(id, 1, bytes.data(), 8), HN_OK);
  ASSERT_EQ(hn_test_inject_event(id, 2, bytes.data(), 8), HN_OK);
  ASSERT_EQ(hn_manager_delete(id), HN_OK);

  Bytes buffer(64);
  hn_stream stream{buffer.data(), 64, 0};
  const char text[] = "x";
  struct Case {
    const char* call;
    int32_t status;
    int32_t expected;
  };
  const uint32_t never = 0xFFFFFFF0u;
  uint32_t out = 0;
  const Case cases[] = {
      {"delete deleted", hn_manager_delete(id), E_HN_INVALID_SESSION},
      {"push deleted", hn_manager_push(id, pushed.data(), streamSize), E_HN_INVALID_SESSION},
      {"pop deleted", hn_manager_pop(id, 1, &stream), E_HN_INVALID_SESSION},
      {"event deleted", hn_manager_event(id, 2, &stream), E_HN_INVALID_SESSION},
      {"debug deleted", hn_manager_debug(id, 0x05020001, text, 1), E_HN_INVALID_SESSION},
      {"take deleted", hn_test_take_pushed(id, &stream), E_HN_INVALID_SESSION},
      {"complete deleted", hn_test_complete(id, 1, bytes.data(), 8), E_HN_INVALID_SESSION},
      {"inject deleted", hn_test_inject_event(id, 1, bytes.data(), 8), E_HN_INVALID_SESSION},
      {"post deleted", hn_test_post(id, WM_HN_MANAGER_TICK, 0), E_HN_INVALID_SESSION},
      {"push never created", hn_manager_push(never, pushed.data(), streamSize),
       E_HN_INVALID_SESSION},
      {"hold deleted", hn_test_hold_pushed(id, 1), E_HN_INVALID_SESSION},
      {"pop id 0", hn_manager_pop(0, 1, &stream), E_HN_INVALID_SESSION},
      {"create owner 0", hn_manager_create(0, &out), E_HN_INVALIDARG},
      {"create no out", hn_manager_create(owner.id(), nullptr), E_HN_INVALIDARG},
      {"debug null text", hn_manager_debug(0, 1, nullptr, 0), E_HN_INVALIDARG},
      {"debug negative length", hn_manager_debug(0, 1, text, -1), E_HN_INVALIDARG},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status, c.expected) << c.call;
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(owner.WaitFor(3).size(), 3u);  // only the notifications before the delete

  const uint32_t live = CreateManager(owner.id());
  hn_stream noBuffer{nullptr, 10, 0};
  const Case onLive[] = {
      {"push null", hn_manager_push(live, nullptr, 8), E_HN_INVALIDARG},
      {"push empty", hn_manager_push(live, bytes.data(), 0), E_HN_INVALIDARG},
      // Bytes that are no message stream, and a stream cut short, are refused unread.
      {"push no stream", hn_manager_push(live, bytes.data(), 8), E_HN_UNPACK_FAIL},
      {"push cut stream", hn_manager_push(live, pushed.data(), streamSize - 3), E_HN_UNPACK_FAIL},
      {"pop null stream", hn_manager_pop(live, 1, nullptr), E_HN_INVALIDARG},
      {"event no buffer", hn_manager_event(live, 1, &noBuffer), E_HN_INVALIDARG},
      {"complete null", hn_test_complete(live, 1, nullptr, 8), E_HN_INVALIDARG},
  };
  for (const Case& c : onLive) EXPECT_EQ(c.status, c.expected) << c.call;
  EXPECT_EQ(hn_manager_delete(live), HN_OK);
  EXPECT_EQ(owner.Received().size(), 3u);  // the refused calls posted nothing
}

// Frames and bytes are pushed as the driver writes them (read on the channel's thread)
// or in other forms the reader takes (read at the push): either way each is announced and
// completed once under its own number, in the order pushed, and comes back as the message
// pushed. Streams of theirs that do not read are refused at the push, with nothing posted.
TEST(HnManager, PushedFramesAndBytesCompleteOnceUnderTheirNumbers) {
  OwnerThread owner;
  hn_test::TestManager manager(owner);
  auto frame = [](uint32_t number, const Bytes& data) {
    netmsg::TNXPID0011_Message message;
    message.MsgNumber = number;
    message.SetData(data);
    message.SenderMAC.Assign({1, 2, 3, 4, 5, 6});
    message.SenderIPAddress.Assign({127, 0, 0, 1});
    return hn_test::Encode(message);
  };
  auto raw = [](uint32_t number, const Bytes& data) {
    netmsg::TNXPID0011_RawMessage message;
    message.MsgNumber = number;
    message.SetData(data);
    return hn_test::Encode(message);
  };
  // The same frame with a record in another form than the writer's (True as a name).
  Bytes otherForm = frame(0x7FFFFFFE, Pattern(5, 9));
  const Bytes retrying = {16, 'R', 'e', 't', 'r', 'y', 'I', 'n', 'c', 'r', 'e', 'm', 'e', 'n', 't', 'a', 'l', 0x09};
  const auto at = std::search(otherForm.begin(), otherForm.end(), retrying.begin(), retrying.end());
  ASSERT_NE(at, otherForm.end());
  const Bytes asName = {0x07, 4, 'T', 'r', 'u', 'e'};
  otherForm.insert(otherForm.erase(at + 17), asName.begin(), asName.end());
  struct Pushed {
    Bytes stream;
    uint32_t number;
    const netmsg::TClassInfo* cls;
    Bytes data;
  };
  const Pushed pushed[] = {
      {frame(0x89ABCDEF, Pattern(20, 1)), 0x89ABCDEF, &netmsg::TNXPID0011_Message::StaticClassInfo(), Pattern(20, 1)},
      {raw(17, Pattern(3, 2)), 17, &netmsg::TNXPID0011_RawMessage::StaticClassInfo(), Pattern(3, 2)},
      {otherForm, 0x7FFFFFFE, &netmsg::TNXPID0011_Message::StaticClassInfo(), Pattern(5, 9)},
      {frame(18, Pattern(4000, 3)), 18, &netmsg::TNXPID0011_Message::StaticClassInfo(), Pattern(4000, 3)},
      {raw(19, {}), 19, &netmsg::TNXPID0011_RawMessage::StaticClassInfo(), {}},
  };
  // Refused: a GUID that is none, data beyond the stream, a cut address.
  Bytes badGuid = frame(30, Pattern(5, 1));
  const std::string guid = "GUIDStr";
  const auto guidAt = std::search(badGuid.begin(), badGuid.end(), guid.begin(), guid.end());
  ASSERT_NE(guidAt, badGuid.end());
  *(guidAt + 9) = 'x';  // the opening brace
  Bytes longData = raw(31, Pattern(5, 1));
  longData.resize(longData.size() - 1);
  Bytes cutAddress = frame(32, Pattern(5, 1));
  cutAddress.resize(cutAddress.size() - 1);
  for (const Bytes* refused : {&badGuid, &longData, &cutAddress})
    EXPECT_EQ(hn_manager_push(manager.id(), refused->data(), static_cast<uint32_t>(refused->size())),
              E_HN_UNPACK_FAIL);
  for (const Pushed& p : pushed)
    ASSERT_EQ(hn_manager_push(manager.id(), p.stream.data(), static_cast<uint32_t>(p.stream.size())), HN_OK);
  ASSERT_TRUE(manager.WaitNotification(WM_HN_MANAGER_MSG_COMPLETED, std::rbegin(pushed)->number));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for anything posted twice
  const std::vector<platform::ThreadMessage> posted = owner.Received();
  std::vector<intptr_t> started, completed;
  for (const platform::ThreadMessage& m : posted) {
    if (m.message == WM_HN_MANAGER_MSG_STARTED) started.push_back(m.lParam);
    if (m.message == WM_HN_MANAGER_MSG_COMPLETED) completed.push_back(m.lParam);
  }
  std::vector<intptr_t> numbers;
  for (const Pushed& p : pushed) numbers.push_back(static_cast<intptr_t>(p.number));
  EXPECT_EQ(started, numbers);
  EXPECT_EQ(completed, numbers);
  for (const Pushed& p : pushed) {
    Bytes answer;
    ASSERT_EQ(TakeInto(answer, [&](hn_stream* s) { return hn_manager_pop(manager.id(), p.number, s); }), HN_OK);
    auto message = hn_test::Decode(answer);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(&message->ClassInfo(), p.cls) << p.number;
    EXPECT_EQ(message->MsgNumber, p.number);
    EXPECT_EQ(static_cast<netmsg::TNXStreamMessage&>(*message).Data.Bytes(), p.data) << p.number;
  }
}

// Frames and bytes given by their fields (hn_manager_push_frame) are the messages their
// streams are: held, the stream a test takes is the stream of the message the fields came
// from, byte for byte; sent on, pushed between the same messages' streams, each is announced
// and completed once under its own number, in the order pushed, and its answer is the answer
// of its stream.
// The fields NewFrame gives are those of a message of the kind's class made at that moment:
// its class's defaults, and the next number, the start time and a GUID of its own, drawn
// afresh on each call.
TEST(HnManager, NewFramesAreTheFieldsOfAMessageMadeNow) {
  struct Case {
    uint32_t kind;
    std::function<std::unique_ptr<netmsg::TNXCustomMessage>()> make;
  };
  const Case cases[] = {
      {HN_FRAME_PANEL, [] { return std::make_unique<netmsg::TNXPID0011_Message>(); }},
      {HN_FRAME_RAW, [] { return std::make_unique<netmsg::TNXPID0011_RawMessage>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    halvion_network::NewFrame(c.kind);  // the thread's first call makes its defaults' messages
    const netmsg::TNXMessageTimeScope at(46000.125 + c.kind);
    const uint32_t before = netmsg::NextMessageNumber();
    netmsg::detail::SetMessageNumberCounter(before);
    const std::unique_ptr<netmsg::TNXCustomMessage> made = c.make();
    netmsg::detail::SetMessageNumberCounter(before);
    hn_frame frame = halvion_network::NewFrame(c.kind);
    EXPECT_EQ(frame.kind, c.kind);
    EXPECT_EQ(frame.msg_number, made->MsgNumber);
    EXPECT_EQ(frame.start_time, made->StartTime);
    EXPECT_EQ(frame.data, nullptr);
    EXPECT_EQ(frame.sender_ip_address, nullptr);
    const std::string guid(frame.guid, frame.guid_size);
    EXPECT_TRUE(platform::StringToGuid(guid).has_value()) << guid;
    EXPECT_NE(guid, made->GetGUIDStr());
    // The next one draws its own number and GUID.
    const hn_frame next = halvion_network::NewFrame(c.kind);
    EXPECT_EQ(next.msg_number, made->MsgNumber + 1);
    EXPECT_NE(std::string(next.guid, next.guid_size), guid);
    // With the made message's GUID, the fields make that very message.
    frame.guid = made->GetGUIDStr().data();
    frame.guid_size = static_cast<uint32_t>(made->GetGUIDStr().size());
    const auto built = halvion_network::BuildFrameMessage(frame);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(hn_test::Encode(*built), hn_test::Encode(*made));
  }
}

TEST(HnManager, FramesPushedByTheirFieldsAreTheMessagesOfTheirStreams) {
  auto everyField = [](netmsg::TNXCustomMessage& m, uint32_t seed) {
    m.Tag = -static_cast<int32_t>(seed);
    m.MsgNumber = 0x40000000u + seed;
    m.SetGUID(platform::CreateGuid());
    m.Priority = static_cast<uint8_t>(seed + 1);
    m.ResultCode = static_cast<int32_t>(0x80000000u + seed);
    m.SetStartTime(46000.25 + seed);
    m.CompletedTime = 46000.5 + seed;
    m.RetryTimeout = seed + 2;
    m.RetryIncremental = false;
    m.RetryCountMax = seed + 3;
    m.RetryCount = seed + 4;
    m.FlowOptions = {netmsg::TNXMessageFlowOption::moEncryptedPID,
                     netmsg::TNXMessageFlowOption::moPostWMProgress};
    m.WaitPushTimeout = seed + 5;
    m.WaitPushAttempts = seed + 6;
    m.ProcessOptions = -7 - static_cast<int32_t>(seed);
    m.DelayBetweenReadAndWrite = 8;
    m.AddModuleDelayBeforeWrite = 9;
    m.SequenceNumber = 0xFFFFFFFFu - seed;
    m.TaskNumber = seed + 10;
    m.WaitTimeOnBusyBeforeSendingNextPacket = seed + 11;
    m.IPPacketDestination = 200;
    m.RetryCustom = true;
  };
  struct Case {
    const char* what;
    std::function<std::unique_ptr<netmsg::TNXStreamMessage>()> make;
  };
  const Case cases[] = {
      {"reply frame as the driver makes it", [] {
         auto m = std::make_unique<netmsg::TNXPID0011_Message>();
         m->Data.Assign(hn_test::ReportingFrame(64));
         m->SenderIPAddress.Assign({127, 0, 0, 1});
         m->SenderPort = 40001;
         return m;
       }},
      {"frame with every field", [&] {
         auto m = std::make_unique<netmsg::TNXPID0011_Message>();
         everyField(*m, 5);
         m->Data.Assign(Pattern(4000, 3));
         m->SenderMAC.Assign({1, 2, 3, 4, 5, 6});
         m->SenderIPAddress.Assign({10, 1, 2, 3});
         m->SenderPort = 65535;
         m->SenderVersion = 7;
         return m;
       }},
      {"frame without data, times or flow options", [] {
         auto m = std::make_unique<netmsg::TNXPID0011_Message>();
         m->SetStartTime(0);  // a stream leaves it out: the message draws its own
         m->FlowOptions = netmsg::TNXMessageFlowOptions::FromBits(0xFE00);  // no known option
         return m;
       }},
      {"automation bytes as the driver makes them", [] {
         auto m = std::make_unique<netmsg::TNXPID0011_RawMessage>();
         m->RetryCountMax = 1;
         m->FlowOptions = {};
         m->Tag = 4099;
         m->SetData({0x0A, '5', '0', '1', '2', 0x14});
         return m;
       }},
      {"bytes with every field", [&] {
         auto m = std::make_unique<netmsg::TNXPID0011_RawMessage>();
         everyField(*m, 9);
         m->SetData(Pattern(300, 4));
         return m;
       }},
      {"no bytes", [] { return std::make_unique<netmsg::TNXPID0011_RawMessage>(); }},
  };
  auto frameOf = [](netmsg::TNXCustomMessage& m) {
    hn_frame frame{};
    EXPECT_TRUE(halvion_network::FrameOfMessage(m, frame));
    return frame;
  };
  // A message's stream as read and written again, with what the reading draws itself (a
  // start time the stream left out) and an answer's completion time (the library's clock's)
  // set aside.
  auto normalized = [](const Bytes& stream, bool startDrawn, bool answer) {
    auto message = hn_test::Decode(stream);
    if (!message) return Bytes();
    if (startDrawn) {
      EXPECT_GT(message->StartTime, 0);
      message->SetStartTime(1);
    }
    if (answer) message->CompletedTime = 0;
    return hn_test::Encode(*message);
  };
  auto answerOf = [&](uint32_t manager, uint32_t number, bool startDrawn) {
    Bytes answer;
    EXPECT_EQ(TakeInto(answer, [&](hn_stream* s) { return hn_manager_pop(manager, number, s); }), HN_OK);
    return normalized(answer, startDrawn, true);
  };

  OwnerThread owner;
  hn_test::TestManager held(owner);
  ASSERT_EQ(hn_test_hold_pushed(held.id(), 1), HN_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto message = c.make();
    const hn_frame frame = frameOf(*message);
    ASSERT_EQ(hn_manager_push_frame(held.id(), &frame), HN_OK);
    Bytes taken;
    ASSERT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(held.id(), s); }), HN_OK);
    const Bytes stream = hn_test::Encode(*message);
    if (message->StartTime != 0)
      EXPECT_EQ(taken, stream);
    else
      EXPECT_EQ(normalized(taken, true, false), normalized(stream, true, false));
    EXPECT_TRUE(held.WaitNotification(WM_HN_MANAGER_MSG_STARTED, message->MsgNumber));
  }

  // Sent on: a manager with no channel set up answers them as it answers their streams.
  hn_test::TestManager byStream(owner);
  hn_test::TestManager byFields(owner);
  std::vector<intptr_t> numbers;
  std::vector<std::unique_ptr<netmsg::TNXStreamMessage>> messages;
  for (const Case& c : cases) {
    auto message = c.make();
    // The same message through both managers, and each manager's pushes in both forms.
    const Bytes stream = hn_test::Encode(*message);
    const hn_frame frame = frameOf(*message);
    ASSERT_EQ(hn_manager_push(byStream.id(), stream.data(), static_cast<uint32_t>(stream.size())), HN_OK);
    ASSERT_EQ(hn_manager_push_frame(byFields.id(), &frame), HN_OK);
    numbers.push_back(static_cast<intptr_t>(message->MsgNumber));
    messages.push_back(std::move(message));
    auto between = std::make_unique<netmsg::TNXPID0011_RawMessage>();
    between->SetData({0x42});
    const Bytes betweenStream = hn_test::Encode(*between);
    ASSERT_EQ(hn_manager_push(byFields.id(), betweenStream.data(), static_cast<uint32_t>(betweenStream.size())), HN_OK);
    numbers.push_back(static_cast<intptr_t>(between->MsgNumber));
  }
  ASSERT_TRUE(byFields.WaitNotification(WM_HN_MANAGER_MSG_COMPLETED, numbers.back()));
  ASSERT_TRUE(byStream.WaitNotification(WM_HN_MANAGER_MSG_COMPLETED, messages.back()->MsgNumber));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for anything posted twice
  std::vector<intptr_t> started, completed;
  for (const platform::ThreadMessage& m : owner.Received()) {
    if (m.wParam != byFields.id()) continue;
    if (m.message == WM_HN_MANAGER_MSG_STARTED) started.push_back(m.lParam);
    if (m.message == WM_HN_MANAGER_MSG_COMPLETED) completed.push_back(m.lParam);
  }
  EXPECT_EQ(started, numbers);
  EXPECT_EQ(completed, numbers);
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const uint32_t number = messages[i]->MsgNumber;
    const bool startDrawn = messages[i]->StartTime == 0;
    const Bytes fromStream = answerOf(byStream.id(), number, startDrawn);
    ASSERT_FALSE(fromStream.empty());
    EXPECT_EQ(answerOf(byFields.id(), number, startDrawn), fromStream);
  }
}

// A frame the library cannot take is refused at the push, with nothing posted or kept.
TEST(HnManager, FramesThatCannotBePushedAreRefused) {
  netmsg::TNXPID0011_Message message;
  message.Data.Assign(Pattern(20, 1));
  message.SenderMAC.Assign({1, 2, 3, 4, 5, 6});
  message.SenderIPAddress.Assign({127, 0, 0, 1});
  hn_frame good{};
  ASSERT_TRUE(halvion_network::FrameOfMessage(message, good));
  const std::string lowerGuid = [&] {
    std::string text = message.GetGUIDStr();
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  }();
  struct Case {
    const char* what;
    std::function<void(hn_frame&)> change;
  };
  const Case cases[] = {
      {"size of another layout", [](hn_frame& f) { f.size = sizeof(hn_frame) - 8; }},
      {"no size", [](hn_frame& f) { f.size = 0; }},
      {"unknown kind", [](hn_frame& f) { f.kind = 3; }},
      {"no kind", [](hn_frame& f) { f.kind = 0; }},
      {"unknown option", [](hn_frame& f) { f.options = 4; }},
      {"data missing", [](hn_frame& f) { f.data = nullptr; }},
      {"MAC missing", [](hn_frame& f) { f.sender_mac = nullptr; }},
      {"address missing", [](hn_frame& f) { f.sender_ip_address = nullptr; }},
      {"GUID missing", [](hn_frame& f) { f.guid = nullptr; }},
      {"no GUID", [](hn_frame& f) { f.guid_size = 0; }},
      {"GUID cut", [](hn_frame& f) { f.guid_size -= 1; }},
      {"GUID without its braces", [](hn_frame& f) {
         f.guid += 1;
         f.guid_size -= 2;
       }},
      {"retry_incremental 2", [](hn_frame& f) { f.retry_incremental = 2; }},
      {"retry_custom 255", [](hn_frame& f) { f.retry_custom = 255; }},
      {"bytes with a MAC", [](hn_frame& f) {
         f.kind = HN_FRAME_RAW;
         f.sender_ip_address = nullptr;
         f.sender_ip_address_size = 0;
       }},
      {"bytes with an address", [](hn_frame& f) {
         f.kind = HN_FRAME_RAW;
         f.sender_mac = nullptr;
         f.sender_mac_size = 0;
       }},
      {"1 GiB together", [](hn_frame& f) { f.sender_mac_size = (1u << 30) - f.data_size - f.guid_size - f.sender_ip_address_size; }},
  };
  OwnerThread owner;
  const uint32_t id = CreateManager(owner.id());
  ASSERT_EQ(hn_test_hold_pushed(id, 1), HN_OK);
  EXPECT_EQ(hn_manager_push_frame(id, nullptr), E_HN_INVALIDARG);
  EXPECT_EQ(hn_manager_push_frame(0xFFFFFFF0u, &good), E_HN_INVALID_SESSION);
  for (const Case& c : cases) {
    hn_frame frame = good;
    c.change(frame);
    EXPECT_EQ(hn_manager_push_frame(id, &frame), E_HN_INVALIDARG) << c.what;
  }
  // A GUID in another letter case is one (its text travels as given), and bytes without MAC
  // and address are bytes: both taken.
  hn_frame lower = good;
  lower.guid = lowerGuid.data();
  ASSERT_EQ(hn_manager_push_frame(id, &lower), HN_OK);
  hn_frame raw = good;
  raw.kind = HN_FRAME_RAW;
  raw.sender_mac = raw.sender_ip_address = nullptr;
  raw.sender_mac_size = raw.sender_ip_address_size = 0;
  raw.msg_number = good.msg_number + 1;
  ASSERT_EQ(hn_manager_push_frame(id, &raw), HN_OK);
  // A frame whose pusher wants no answer may come without a GUID: its message draws one.
  hn_frame unanswered = good;
  unanswered.guid = nullptr;
  unanswered.guid_size = 0;
  unanswered.options = HN_PUSH_UNANNOUNCED | HN_PUSH_UNANSWERED;
  unanswered.msg_number = good.msg_number + 2;
  ASSERT_EQ(hn_manager_push_frame(id, &unanswered), HN_OK);
  const auto got = owner.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  ExpectMessage(got[0], WM_HN_MANAGER_MSG_STARTED, id, good.msg_number);
  ExpectMessage(got[1], WM_HN_MANAGER_MSG_STARTED, id, good.msg_number + 1);
  Bytes taken;
  ASSERT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(id, s); }), HN_OK);
  auto kept = hn_test::Decode(taken);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetGUIDStr(), lowerGuid);
  ASSERT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(id, s); }), HN_OK);
  ASSERT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(id, s); }), HN_OK);
  kept = hn_test::Decode(taken);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->MsgNumber, good.msg_number + 2);
  EXPECT_TRUE(platform::StringToGuid(kept->GetGUIDStr()).has_value());
  EXPECT_NE(kept->GetGUIDStr(), message.GetGUIDStr());
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(id, s); }), E_HN_QUEUE_EMPTY);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(owner.Received().size(), 2u);
  EXPECT_EQ(hn_manager_delete(id), HN_OK);
}

// A handler that throws costs only its own message: the messages after it in the same
// drain and those pushed later are each handled once, in the order pushed.
TEST(HnManager, AFailingHandlerCostsOnlyItsOwnMessage) {
  constexpr uint32_t kFailing = 0x5EED0001;
  struct Case {
    const char* name;
    std::vector<uint32_t> drained;  // pushed while the wake-ups are held: one drain
    std::vector<uint32_t> later;    // pushed one by one after it
  };
  const Case cases[] = {
      {"first of its drain", {kFailing, 11, 12, 13}, {14, 15}},
      {"amid its drain", {21, kFailing, 22, 23}, {24, 25}},
      {"last of its drain", {31, 32, kFailing}, {33, 34}},
      {"alone", {kFailing}, {41, 42}},
  };
  auto raw = [](uint32_t number) {
    netmsg::TNXPID0011_RawMessage message;
    message.MsgNumber = number;
    message.SetData(Pattern(3, static_cast<uint8_t>(number)));
    return hn_test::Encode(message);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnerThread owner;
    hn_test::TestManager manager(owner);
    auto push = [&](uint32_t number) {
      const Bytes stream = raw(number);
      ASSERT_EQ(hn_manager_push(manager.id(), stream.data(), static_cast<uint32_t>(stream.size())), HN_OK);
    };
    ASSERT_EQ(hn_test_fail_handling(kFailing), HN_OK);
    {
      platform::HeldWakes held;
      for (uint32_t number : c.drained) push(number);
    }
    for (uint32_t number : c.later) push(number);
    std::vector<intptr_t> expected;
    for (const auto* numbers : {&c.drained, &c.later})
      for (uint32_t number : *numbers)
        if (number != kFailing) expected.push_back(static_cast<intptr_t>(number));
    auto completed = [&] {
      std::vector<intptr_t> numbers;
      for (const platform::ThreadMessage& m : owner.Received())
        if (m.message == WM_HN_MANAGER_MSG_COMPLETED && m.wParam == manager.id()) numbers.push_back(m.lParam);
      return numbers;
    };
    // A bounded wait: a channel that stops handling its messages gives fewer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (completed().size() < expected.size() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // for anything handled twice
    EXPECT_EQ(completed(), expected);
  }
}

TEST(HnManager, NothingIsKeptWhenTheOwnerHasNoQueue) {
  platform::ThreadId gone = 0;
  std::thread([&] {
    platform::EnsureMessageQueue();
    gone = platform::CurrentThreadId();
  }).join();  // its queue closes as it ends
  const uint32_t id = CreateManager(gone);
  const Bytes stream = StreamOf(Pattern(8, 4));
  const Bytes bytes = Pattern(8, 4);
  EXPECT_EQ(hn_manager_push(id, stream.data(), static_cast<uint32_t>(stream.size())), E_HN_FAIL);
  EXPECT_EQ(hn_test_complete(id, 3, bytes.data(), 8), E_HN_FAIL);
  Bytes taken;
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_test_take_pushed(id, s); }),
            E_HN_QUEUE_EMPTY);
  EXPECT_EQ(TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(id, 3, s); }),
            E_HN_MESSAGE_NOT_FOUND);
  EXPECT_EQ(hn_manager_delete(id), HN_OK);
}

class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/hn_debug_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "debug.log").string();
  }
  void TearDown() override {
    hn_test_set_debug_log(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::vector<std::string> Lines() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(DebugLogTest, WritesExactlyTheGivenBytesOneLinePerCall) {
  OwnerThread owner;
  const uint32_t id = CreateManager(owner.id());
  // Before the log points at the file nothing reaches it, and the call still succeeds.
  ASSERT_EQ(hn_manager_debug(0, 0x05020001, "before", 6), HN_OK);

  ASSERT_EQ(hn_test_set_debug_log(path_.c_str()), HN_OK);
  EXPECT_EQ(hn_manager_debug(0, 0x05020001, "Start: BEGIN", 12), HN_OK);
  EXPECT_EQ(hn_manager_debug(id, 0x05020002, "Send - 80004005 and more", 15), HN_OK);
  // A text that is not terminated: exactly its length is read (the sanitizer build
  // reports any byte read past it).
  const std::string raw = "\xE9t\xE9\tend";
  auto unterminated = std::make_unique<char[]>(raw.size());
  std::memcpy(unterminated.get(), raw.data(), raw.size());
  EXPECT_EQ(hn_manager_debug(id, 0x05020003, unterminated.get(),
                             static_cast<int32_t>(raw.size())),
            HN_OK);
  EXPECT_EQ(hn_manager_debug(0, 0xFFFFFFFF, "a\nb\0c\r", 6), HN_OK);  // stays one line
  EXPECT_EQ(hn_manager_debug(0, 0, "", 0), HN_OK);

  ASSERT_EQ(hn_test_set_debug_log(nullptr), HN_OK);
  EXPECT_EQ(hn_manager_debug(0, 0x05020001, "after", 5), HN_OK);

  char idHex[9];
  std::snprintf(idHex, sizeof idHex, "%08X", id);
  const std::string expected[] = {
      "00000000 05020001 Start: BEGIN",
      std::string(idHex) + " 05020002 Send - 80004005",
      std::string(idHex) + " 05020003 " + raw,
      "00000000 FFFFFFFF a\\x0Ab\\x00c\\x0D",
      "00000000 00000000 ",
  };
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), std::size(expected));
  const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )");
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_search(lines[i], match, stamp)) << lines[i];
    EXPECT_EQ(lines[i].substr(match.length()), expected[i]);
  }

  // A file that cannot be opened fails and leaves the log as it was (off).
  EXPECT_EQ(hn_test_set_debug_log((dir_ / "missing" / "x.log").c_str()), E_HN_FAIL);
  EXPECT_EQ(hn_manager_delete(id), HN_OK);
}

// The log holds what peers sent and the channels' addresses: whatever the process's umask,
// the file, the one set aside at its size and one left from before are the owner's alone.
TEST_F(DebugLogTest, TheLogFilesAreTheOwnersAlone) {
  const mode_t umaskBefore = ::umask(0);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> prepare;
    bool rotate;
  };
  const Case cases[] = {
      {"a new file", [](const std::string&) {}, false},
      {"a file kept from before, readable by all",
       [](const std::string& path) {
         std::ofstream(path) << "old line\n";
         ::chmod(path.c_str(), 0644);
       },
       false},
      {"the file begun anew at its size", [](const std::string&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path_);
    std::filesystem::remove(path_ + ".1");
    c.prepare(path_);
    ASSERT_EQ(hn_test_set_debug_log_max_size(c.rotate ? 1024 : uint64_t{100} << 20), HN_OK);
    ASSERT_EQ(hn_test_set_debug_log(path_.c_str()), HN_OK);
    const std::string text(300, 'x');
    for (int i = 0; i < (c.rotate ? 8 : 1); ++i)
      ASSERT_EQ(hn_manager_debug(0, 1, text.c_str(), static_cast<int32_t>(text.size())), HN_OK);
    ASSERT_EQ(hn_test_set_debug_log(nullptr), HN_OK);
    std::vector<std::string> files = {path_};
    if (c.rotate) files.push_back(path_ + ".1");
    for (const std::string& file : files) {
      struct stat info {};
      ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
      EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
  }
  hn_test_set_debug_log_max_size(uint64_t{100} << 20);
  ::umask(umaskBefore);
}

TEST(HnManager, ConcurrentCallsFromSeveralThreads) {
  OwnerThread owner;
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  // Managers that every thread pushes to while one thread deletes them under its feet;
  // their channels complete what is pushed on threads of their own meanwhile.
  std::vector<uint32_t> shared(16);
  for (uint32_t& id : shared) id = CreateManager(owner.id());

  std::atomic<uint64_t> posted{0};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const Bytes bytes = StreamOf(Pattern(16 + t, static_cast<uint8_t>(t)));
      netmsg::TNXDebugODSMessage debug;
      const Bytes debugStream = hn_test::Encode(debug);
      for (int round = 0; round < kRounds; ++round) {
        uint32_t own = 0;
        if (hn_manager_create(owner.id(), &own) != HN_OK) ++unexpected;
        if (hn_test_hold_pushed(own, 1) != HN_OK ||
            hn_manager_push(own, bytes.data(), static_cast<uint32_t>(bytes.size())) != HN_OK ||
            hn_test_complete(own, round, bytes.data(), static_cast<uint32_t>(bytes.size())) !=
                HN_OK) {
          ++unexpected;
        }
        posted += 2;
        Bytes taken;
        if (TakeInto(taken, [&](hn_stream* s) { return hn_manager_pop(own, round, s); }) !=
                HN_OK ||
            taken != bytes) {
          ++unexpected;
        }
        const uint32_t target = shared[(t + round) % shared.size()];
        const int32_t status = hn_manager_push(target, debugStream.data(),
                                               static_cast<uint32_t>(debugStream.size()));
        if (status == HN_OK) {
          ++posted;
        } else if (status != E_HN_INVALID_SESSION) {
          ++unexpected;
        }
        hn_manager_debug(target, 0x05020001, "line", 4);
        if (t == 0 && round % 20 == 0) hn_manager_delete(shared[round / 20]);
        if (hn_manager_delete(own) != HN_OK) ++unexpected;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(unexpected.load(), 0);
  // Every counted notification came; completions of the shared managers come on top.
  EXPECT_GE(owner.WaitFor(posted.load()).size(), posted.load());
  for (uint32_t id : shared) hn_manager_delete(id);
}

}  // namespace hn_manager_test
