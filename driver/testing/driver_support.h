// What the driver's tests and benchmarks share: a recorder in place of the library's push
// (so that a test plays the library's side of a channel), waiting for the host's messages,
// the host program's thread of the end-to-end runs and the configuration steps they repeat.
// No test framework: the benchmarks use it too.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "netmsg/custom_message.h"
#include "platform/thread_messages.h"

namespace hvnet_test {

struct PushedMessage {
  int32_t manager = 0;
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
};

// Every message the driver sends, rebuilt from its stream, in sending order.
class PushRecorder {
 public:
  PushRecorder();
  ~PushRecorder();
  PushRecorder(const PushRecorder&) = delete;
  PushRecorder& operator=(const PushRecorder&) = delete;

  std::vector<PushedMessage> Take();
  // Pushes of messages of this class fail from now on, as when the library does not take
  // a message (they are not recorded); an empty name lets every push through again.
  void FailClass(std::string name);
  // Class names of the messages sent since the last Take.
  std::vector<std::string> TakeNames();

 private:
  static PushRecorder*& Instance();
  static int32_t Record(uint32_t manager, const uint8_t* data, uint32_t size);

  std::mutex mutex_;
  std::vector<PushedMessage> pushed_;
  std::string failClass_;
};

// A driver object whose host thread is the calling thread.
std::unique_ptr<TNRX840> NewDriverHostedHere();

// Messages posted to the calling thread so far.
std::vector<platform::ThreadMessage> TakeHostMessages();

// Waits (at most `limit`) until `done` holds; the result of the last look.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// Waits for the next message posted to the calling thread, `limit` at most.
bool WaitForHostMessage(platform::ThreadMessage& out,
                        std::chrono::milliseconds limit = std::chrono::seconds(20));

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
                      Reaction react = nullptr);
  virtual ~HostThread() { Stop(); }
  HostThread(const HostThread&) = delete;
  HostThread& operator=(const HostThread&) = delete;

  platform::ThreadId Id() const { return id_; }

  // Waits for the next message of that number after those already taken whose lParam
  // `accept` takes (earlier ones of that number are skipped); the limit at most.
  std::optional<platform::ThreadMessage> WaitFor(
      uint32_t number, const std::function<bool(intptr_t)>& accept = nullptr);

  // Waits until `done` holds, looked at under the host's lock after each message.
  bool WaitUntil(const std::function<bool()>& done);
  // Waits until every message received so far (taken or not) satisfies `done`.
  bool WaitUntilReceived(
      const std::function<bool(const std::vector<platform::ThreadMessage>&)>& done);
  // Every message received so far, taken or not.
  std::vector<platform::ThreadMessage> Received();

 protected:
  // Called on the host thread for every message before it is recorded, without the lock.
  virtual void React(const platform::ThreadMessage& msg) {
    if (react_) react_(msg);
  }
  // Whether the message is recorded for the waits after React; a host that takes a
  // notice for every event in React records only what it waits for, or the record of a
  // long run grows by copying (a copy of megabytes that holds the host thread up for tens
  // of milliseconds).
  virtual bool Records(const platform::ThreadMessage& /*msg*/) const { return true; }

  // Ends the thread (once).
  void Stop();

  // Guards the recorded messages; subclasses keep what React notes under it too, so
  // that WaitUntil sees it.
  std::mutex mutex_;

 private:
  void Run();

  const std::chrono::milliseconds limit_;
  const Reaction react_;
  std::condition_variable changed_;
  std::vector<platform::ThreadMessage> received_;
  size_t next_ = 0;  // the first message not taken by WaitFor
  platform::ThreadId id_ = 0;
  std::thread thread_;
};

// A unique temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // "" when it could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Points the account-key setting at a file in a temporary folder for the object's life.
class AccountKeyFile {
 public:
  AccountKeyFile();
  ~AccountKeyFile();
  const std::string& Path() const { return path_; }

 private:
  TempFolder folder_;
  std::string path_;
};

// A socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to 127.0.0.1 on a port of the
// system's choice; `address` is where it is bound. -1 when no socket could be made.
int BindLoopback(int type, sockaddr_in& address);

// A free TCP port of this machine (bound and released: the listener takes it next).
uint16_t FreeTcpPort();
// A TCP port free on `Address` (a port free on 127.0.0.1 may still be some connection's
// own port on 127.0.0.2).
uint16_t FreeTcpPort(const char* Address);

// The local address of this process's socket listening on `port` ("tcp") or bound to it
// ("udp"), as the system lists it (what `ss -ltn` shows); none when there is none.
std::optional<std::string> ListeningAddress(const char* protocol, uint16_t port);

// An enabled WAN (ID 1) on 127.0.0.1, on a port of the library's choice.
TWAN_Parameters LoopbackWAN();

// One security profile (ID 1, polling 30 s, supervision 90 s), so that registrations are
// accepted with status 0.
void AddDefaultProfile(TNRX840& receiver);

// The driver singleton made with `host` as its host thread (account file off, event ids
// from 1) and the receiver password set; nullptr when there is none afterwards.
TNRX840* InitReceiver(const HostThread& host, std::u16string_view password);

// Configures the loopback WAN and waits until it listens; its port, 0 when it does not.
// The host thread starts the WAN when it is configured.
uint16_t StartLoopbackWAN(TNRX840& receiver, HostThread& host);

}  // namespace hvnet_test
