// Shared parts of the driver's inner tests: a recorder in place of the library's push (so
// that a test plays the library's side of a channel), and waiting for the host's messages.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/nrx840.h"
#include "netmsg/custom_message.h"
#include "netmsg/memory_stream.h"
#include "platform/thread_messages.h"

namespace hvnet_test {

struct PushedMessage {
  int32_t manager = 0;
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
};

// Every message the driver sends, rebuilt from its stream, in sending order.
class PushRecorder {
 public:
  PushRecorder() {
    Instance() = this;
    TNRX840::SetManagerPushFunction(&Record);
  }
  ~PushRecorder() {
    TNRX840::SetManagerPushFunction(nullptr);
    Instance() = nullptr;
  }
  PushRecorder(const PushRecorder&) = delete;
  PushRecorder& operator=(const PushRecorder&) = delete;

  std::vector<PushedMessage> Take() {
    std::lock_guard lock(mutex_);
    return std::move(pushed_);
  }
  // Class names of the messages sent since the last Take.
  std::vector<std::string> TakeNames() {
    std::vector<std::string> names;
    for (auto& p : Take()) names.push_back(p.msg->ClassName());
    return names;
  }

 private:
  static PushRecorder*& Instance() {
    static PushRecorder* instance = nullptr;
    return instance;
  }
  static int32_t Record(uint32_t manager, const uint8_t* data, uint32_t size) {
    netmsg::TNXMemoryStream stream;
    stream.Assign(std::vector<uint8_t>(data, data + size));
    PushedMessage pushed;
    pushed.manager = static_cast<int32_t>(manager);
    if (netmsg::StreamToMessage(pushed.msg, &stream) < 0 || !pushed.msg) return -1;
    PushRecorder* self = Instance();
    if (self == nullptr) return -1;
    std::lock_guard lock(self->mutex_);
    self->pushed_.push_back(std::move(pushed));
    return 0;
  }

  std::mutex mutex_;
  std::vector<PushedMessage> pushed_;
};

// Messages posted to the calling thread so far.
inline std::vector<platform::ThreadMessage> TakeHostMessages() {
  std::vector<platform::ThreadMessage> out;
  platform::ThreadMessage msg;
  while (platform::PeekMessage(msg, true)) out.push_back(msg);
  return out;
}

// Waits (at most `limit`) until `done` holds; the result of the last look.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Waits for the next message posted to the calling thread, `limit` at most.
inline bool WaitForHostMessage(platform::ThreadMessage& out,
                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return platform::PeekMessage(out, true);
    const uint32_t woken = platform::MsgWaitForMultipleObjects(
        {}, static_cast<uint32_t>(left.count()), true);
    if (woken == 0 && platform::PeekMessage(out, true)) return true;
    if (woken == platform::kWaitTimeout) return platform::PeekMessage(out, true);
  }
}

}  // namespace hvnet_test
