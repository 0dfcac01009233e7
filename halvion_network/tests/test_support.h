// What the library's tests share: an owner thread that records its notifications, and a
// manager driven as the driver drives it (push a message, take its answer by number).
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "halvion_network/frame_fields.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/custom_message.h"
#include "netmsg/memory_stream.h"
#include "platform/testing/owner_thread.h"
#include "platform/thread_messages.h"

// Defined in hn_test_hooks.cpp and kept out of hn_manager.h, for the library's own tests:
// the handling of the next pushed message numbered msg_number (not 0) throws on its
// channel's thread, once, as a failing handler would.
extern "C" int32_t hn_test_fail_handling(uint32_t msg_number);
// Also defined there: datagrams go out at most per_call a call (0: no bound), and every
// full_every-th call (0: none) finds the socket's buffer full.
extern "C" int32_t hn_test_limit_datagram_sends(uint32_t per_call, uint32_t full_every);

namespace hn_test {

using Bytes = std::vector<uint8_t>;

using OwnerThread = platform::test_support::OwnerThread;

inline Bytes Encode(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream stream;
  EXPECT_EQ(netmsg::MessageToStream(&message, &stream), 0);
  return stream.Bytes();
}

// The frame of a stream link: the stream's length (4 bytes, low byte first), then the stream.
inline Bytes Frame(netmsg::TNXCustomMessage& message) {
  const Bytes stream = Encode(message);
  const auto n = static_cast<uint32_t>(stream.size());
  Bytes frame(4 + stream.size());
  for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  std::copy(stream.begin(), stream.end(), frame.begin() + 4);
  return frame;
}

// A reporting frame of `size` bytes (at least 14) as the layout gives it: A5, version 2,
// command 1, 0, the payload's length (LE), bytes 6 to 11 the MAC address, the payload's
// CRC-16 (reflected 0xA001 from 0xFFFF, LE), then a payload of `fill`, `fill` + 1, ...
// (what the payload holds is the driver's business, not the channel's).
inline Bytes ReportingFrame(size_t size, uint8_t fill = 1) {
  Bytes frame(size < 14 ? 14 : size);
  const size_t length = frame.size() - 14;
  frame[0] = 0xA5;
  frame[1] = 2;
  frame[2] = 1;
  frame[4] = static_cast<uint8_t>(length);
  frame[5] = static_cast<uint8_t>(length >> 8);
  for (size_t i = 6; i < 12; ++i) frame[i] = static_cast<uint8_t>(0x10 + i);
  uint16_t crc = 0xFFFF;
  for (size_t i = 14; i < frame.size(); ++i) {
    frame[i] = static_cast<uint8_t>(fill + i - 14);
    crc ^= frame[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  frame[12] = static_cast<uint8_t>(crc);
  frame[13] = static_cast<uint8_t>(crc >> 8);
  return frame;
}

// Waits until `fd` is readable; a guard against a hang only.
inline bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 60000) == 1;
}

// Reads exactly `count` bytes (several reads when they come split up); fewer when the
// line closes or stays silent.
inline Bytes ReadExactly(int fd, size_t count) {
  Bytes bytes;
  while (bytes.size() < count && Readable(fd)) {
    uint8_t buffer[4096];
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

inline std::unique_ptr<netmsg::TNXCustomMessage> Decode(const Bytes& bytes) {
  netmsg::TNXMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  std::unique_ptr<netmsg::TNXCustomMessage> message;
  EXPECT_EQ(netmsg::StreamToMessage(message, &stream), 0);
  return message;
}

// Takes a message with a buffer that is asked for its size first.
template <typename Take>
int32_t TakeInto(Bytes& out, Take take) {
  hn_stream probe{nullptr, 0, 0};
  int32_t status = take(&probe);
  if (status != E_HN_BUFFER_OVERFLOW) {
    out.clear();
    return status;
  }
  out.assign(probe.size, 0);
  hn_stream stream{out.data(), static_cast<uint32_t>(out.size()), 0};
  status = take(&stream);
  out.resize(status == HN_OK ? stream.size : 0);
  return status;
}

// A manager of its own, driven as the driver drives one.
class TestManager {
 public:
  explicit TestManager(OwnerThread& owner) : owner_(owner) {
    EXPECT_EQ(hn_manager_create(owner.id(), &id_), HN_OK);
  }
  ~TestManager() {
    if (id_ != 0) hn_manager_delete(id_);
  }
  TestManager(const TestManager&) = delete;
  TestManager& operator=(const TestManager&) = delete;

  uint32_t id() const { return id_; }
  OwnerThread& owner() { return owner_; }
  void Delete() {
    EXPECT_EQ(hn_manager_delete(id_), HN_OK);
    id_ = 0;
  }

  int32_t Push(netmsg::TNXCustomMessage& message) {
    const Bytes bytes = Encode(message);
    return hn_manager_push(id_, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  // Pushes a frame or bytes by their fields (hn_manager_push_frame), as the driver does.
  int32_t PushFields(netmsg::TNXCustomMessage& message) {
    hn_frame frame{};
    if (!halvion_network::FrameOfMessage(message, frame)) return E_HN_INVALIDARG;
    return hn_manager_push_frame(id_, &frame);
  }

  // Pushes the message (by its fields when `byFields`) and returns its answer, of the
  // message's own class.
  template <typename T>
  std::unique_ptr<T> Call(T& message, bool byFields = false) {
    const int32_t status = byFields ? PushFields(message) : Push(message);
    EXPECT_EQ(status, HN_OK) << message.ClassName();
    if (status != HN_OK) return nullptr;
    return Answer<T>(message.MsgNumber);
  }

  // The completed message of that number (waited for).
  template <typename T>
  std::unique_ptr<T> Answer(uint32_t number) {
    const long at = owner_.WaitForMatch(0, [&](const platform::ThreadMessage& m) {
      return m.message == WM_HN_MANAGER_MSG_COMPLETED && m.wParam == id_ &&
             m.lParam == static_cast<intptr_t>(number);
    });
    if (at < 0) return nullptr;
    Bytes bytes;
    EXPECT_EQ(TakeInto(bytes, [&](hn_stream* s) { return hn_manager_pop(id_, number, s); }), HN_OK);
    auto message = Decode(bytes);
    auto* typed = dynamic_cast<T*>(message.get());
    EXPECT_NE(typed, nullptr) << "answer of another class";
    if (typed == nullptr) return nullptr;
    message.release();
    return std::unique_ptr<T>(typed);
  }

  // The next unsolicited message of this manager, taken as the driver takes it.
  std::unique_ptr<netmsg::TNXCustomMessage> NextArrival() {
    const long at = owner_.WaitForMatch(arrivalCursor_, [&](const platform::ThreadMessage& m) {
      return m.message == WM_HN_MANAGER_EVENT && m.wParam == id_;
    });
    if (at < 0) return nullptr;
    arrivalCursor_ = static_cast<size_t>(at) + 1;
    const auto number = static_cast<uint32_t>(owner_.Received()[static_cast<size_t>(at)].lParam);
    EXPECT_GE(number, 0x40000001u);
    Bytes bytes;
    EXPECT_EQ(TakeInto(bytes, [&](hn_stream* s) { return hn_manager_event(id_, number, s); }), HN_OK);
    return Decode(bytes);
  }

  template <typename T>
  std::unique_ptr<T> NextArrivalAs() {
    auto message = NextArrival();
    auto* typed = dynamic_cast<T*>(message.get());
    EXPECT_NE(typed, nullptr) << "arrival of class "
                              << (message ? message->ClassName() : std::string("none"));
    if (typed == nullptr) return nullptr;
    message.release();
    return std::unique_ptr<T>(typed);
  }

  // Waits for a notification of this manager with that lParam (any lParam when
  // `anyLParam`), looking from the start.
  bool WaitNotification(uint32_t message, intptr_t lParam, bool anyLParam = false) {
    return owner_.WaitForMatch(0, [&](const platform::ThreadMessage& m) {
             return m.message == message && m.wParam == id_ && (anyLParam || m.lParam == lParam);
           }) >= 0;
  }

 private:
  OwnerThread& owner_;
  uint32_t id_ = 0;
  size_t arrivalCursor_ = 0;
};

}  // namespace hn_test
