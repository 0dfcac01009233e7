// Shared parts of the driver's tests: a recorder in place of the library's push (so that a
// test plays the library's side of a channel), waiting for the host's messages, the host
// program's thread of the end-to-end tests and the configuration steps they repeat.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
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
  // Pushes of messages of this class fail from now on, as when the library does not take
  // a message (they are not recorded); an empty name lets every push through again.
  void FailClass(std::string name) {
    std::lock_guard lock(mutex_);
    failClass_ = std::move(name);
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
    if (!self->failClass_.empty() && pushed.msg->ClassName() == self->failClass_) return -1;
    self->pushed_.push_back(std::move(pushed));
    return 0;
  }

  std::mutex mutex_;
  std::vector<PushedMessage> pushed_;
  std::string failClass_;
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

// The host program's thread: a message queue of its own that records every message the
// driver posts to it, after React has answered it as the receiver program would (through
// the exports). WaitFor takes the recorded messages in order.
//
// The thread starts in the constructor; nothing reaches it before Id() is handed to the
// driver. A subclass that overrides React must call Stop() in its own destructor, so that
// the thread is gone before the subclass's members are.
class HostThread {
 public:
  using Reaction = std::function<void(const platform::ThreadMessage&)>;

  explicit HostThread(std::chrono::milliseconds limit = std::chrono::seconds(20),
                      Reaction react = nullptr)
      : limit_(limit), react_(std::move(react)) {
    thread_ = std::thread([this] { Run(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return id_ != 0; });
  }
  virtual ~HostThread() { Stop(); }
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  platform::ThreadId Id() const { return id_; }

  // Waits for the next message of that number after those already taken whose lParam
  // `accept` takes (earlier ones of that number are skipped); the limit at most.
  std::optional<platform::ThreadMessage> WaitFor(
      uint32_t number, const std::function<bool(intptr_t)>& accept = nullptr) {
    std::unique_lock lock(mutex_);
    std::optional<platform::ThreadMessage> found;
    changed_.wait_for(lock, limit_, [&] {
      for (size_t i = next_; i < received_.size(); ++i)
        if (received_[i].message == number && (!accept || accept(received_[i].lParam))) {
          found = received_[i];
          next_ = i + 1;
          return true;
        }
      return false;
    });
    return found;
  }

  // Waits until `done` holds, looked at under the host's lock after each message.
  bool WaitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit_, done);
  }
  // Waits until every message received so far (taken or not) satisfies `done`.
  bool WaitUntilReceived(
      const std::function<bool(const std::vector<platform::ThreadMessage>&)>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit_, [&] { return done(received_); });
  }
  // Every message received so far, taken or not.
  std::vector<platform::ThreadMessage> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 protected:
  // Called on the host thread for every message before it is recorded, without the lock.
  virtual void React(const platform::ThreadMessage& msg) {
    if (react_) react_(msg);
  }

  // Ends the thread (once).
  void Stop() {
    if (!thread_.joinable()) return;
    platform::PostThreadMessage(id_, platform::WM_QUIT, 0, 0);
    thread_.join();
  }

  // Guards the recorded messages; subclasses keep what React notes under it too, so
  // that WaitUntil sees it.
  std::mutex mutex_;

 private:
  void Run() {
    platform::EnsureMessageQueue();
    {
      std::lock_guard lock(mutex_);
      id_ = platform::CurrentThreadId();
    }
    changed_.notify_all();
    platform::ThreadMessage msg;
    while (platform::GetMessage(msg)) {
      React(msg);
      {
        std::lock_guard lock(mutex_);
        received_.push_back(msg);
      }
      changed_.notify_all();
    }
  }

  const std::chrono::milliseconds limit_;
  const Reaction react_;
  std::condition_variable changed_;
  std::vector<platform::ThreadMessage> received_;
  size_t next_ = 0;  // the first message not taken by WaitFor
  platform::ThreadId id_ = 0;
  std::thread thread_;
};

// A free TCP port of this machine (bound and released: the listener takes it next).
inline uint16_t FreeTcpPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// An enabled WAN (ID 1) on 127.0.0.1, on a port of the library's choice.
inline TWAN_Parameters LoopbackWAN() {
  TWAN_Parameters wan{};
  wan.WANID = 1;
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(wan.WANAddress, loopback, 4);
  wan.WANPort = 0;
  wan.WANEnabled = 1;
  return wan;
}

// One security profile (ID 1, polling 30 s, supervision 90 s), so that registrations are
// accepted with status 0.
inline void AddDefaultProfile(TNRX840& receiver) {
  std::lock_guard guard(receiver.CS);
  auto* profile = new TNXIPRProfile;
  profile->fProfileID = 1;
  profile->fPollingTime = 30;
  profile->fSupervisionTime = 90;
  receiver.fProfiles.Add(profile);
}

}  // namespace hvnet_test
