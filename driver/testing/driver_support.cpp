/*
 * Stands in for the network library and the host program around a driver object. Messages the
 * driver pushes pass through a static callback into the current recorder, which rebuilds them from
 * their bytes for the test to take. Messages for the host are read from the calling thread's own
 * queue, or gathered by a separate thread that reacts, records and then wakes the waits. The
 * remaining helpers make temporary files, loopback sockets and a configured receiver, whose host
 * thread must exist before the receiver is made.
 */
#include "driver/testing/driver_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "netmsg/memory_stream.h"

namespace hvnet_test {

// Only one recorder can be in use at a time, as the callback finds it through a single static
// pointer. The pointer is set before the callback is installed and cleared after it is removed, so
// an installed callback has a recorder to find.
PushRecorder::PushRecorder() {
  Instance() = this;
  TNRX840::SetManagerPushFunction(&Record);
}

PushRecorder::~PushRecorder() {
  TNRX840::SetManagerPushFunction(nullptr);
  Instance() = nullptr;
}

std::vector<PushedMessage> PushRecorder::Take() {
  std::lock_guard lock(mutex_);
  // Move construction leaves the member vector empty, so the next Take holds only later messages.
  return std::move(pushed_);
}

void PushRecorder::FailClass(std::string name) {
  std::lock_guard lock(mutex_);
  failClass_ = std::move(name);
}

// Goes through Take, so the messages themselves are used up and only their names remain.
std::vector<std::string> PushRecorder::TakeNames() {
  std::vector<std::string> names;
  for (auto& p : Take()) names.push_back(p.msg->ClassName());
  return names;
}

PushRecorder*& PushRecorder::Instance() {
  static PushRecorder* instance = nullptr;
  return instance;
}

// Returns 0 for a recorded message and -1 for one that cannot be rebuilt, has no recorder or
// belongs to the failing class. The bytes are copied first, so the recorded message does not
// depend on the caller's buffer.
int32_t PushRecorder::Record(uint32_t manager, const uint8_t* data, uint32_t size) {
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

std::unique_ptr<TNRX840> NewDriverHostedHere() {
  auto driver = std::make_unique<TNRX840>();
  driver->fClientThreadID = platform::CurrentThreadId();
  return driver;
}

std::vector<platform::ThreadMessage> TakeHostMessages() {
  std::vector<platform::ThreadMessage> out;
  platform::ThreadMessage msg;
  while (platform::PeekMessage(msg, true)) out.push_back(msg);
  return out;
}

// Looks at the condition at least once, even with a limit of zero, and once more after the limit
// has passed, so a change during the last sleep still counts.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool WaitForHostMessage(platform::ThreadMessage& out, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The time left is worked out anew in each round, so a wake that yields no message does not
    // extend the limit. Less than a millisecond truncates to 0 and ends in a last look at the
    // queue.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return platform::PeekMessage(out, true);
    const uint32_t woken = platform::MsgWaitForMultipleObjects(
        {}, static_cast<uint32_t>(left.count()), true);
    if (woken == 0 && platform::PeekMessage(out, true)) return true;
    if (woken == platform::kWaitTimeout) return platform::PeekMessage(out, true);
  }
}

// Waits until the thread has published its id, so Id() can be read without the lock once the
// constructor is done.
HostThread::HostThread(std::chrono::milliseconds limit, Reaction react)
    : limit_(limit), react_(std::move(react)) {
  thread_ = std::thread([this] { Run(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return id_ != 0; });
}

std::optional<platform::ThreadMessage> HostThread::WaitFor(
    uint32_t number, const std::function<bool(intptr_t)>& accept) {
  std::unique_lock lock(mutex_);
  std::optional<platform::ThreadMessage> found;
  changed_.wait_for(lock, limit_, [&] {
    for (size_t i = next_; i < received_.size(); ++i)
      if (received_[i].message == number && (!accept || accept(received_[i].lParam))) {
        found = received_[i];
        // Moves past the match and everything before it, whatever its number: after taking the
        // third message, a later call cannot find the first two. A timeout leaves the position as
        // it was.
        next_ = i + 1;
        return true;
      }
    return false;
  });
  return found;
}

bool HostThread::WaitUntil(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit_, done);
}

bool HostThread::WaitUntilReceived(
    const std::function<bool(const std::vector<platform::ThreadMessage>&)>& done) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit_, [&] { return done(received_); });
}

std::vector<platform::ThreadMessage> HostThread::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

void HostThread::Stop() {
  // Makes a second call harmless, as when a subclass's destructor has already stopped the thread
  // before the base destructor runs.
  if (!thread_.joinable()) return;
  platform::PostThreadMessage(id_, platform::WM_QUIT, 0, 0);
  thread_.join();
}

void HostThread::Run() {
  // The queue must exist before the id is published, since the driver may post as soon as it knows
  // the id.
  platform::EnsureMessageQueue();
  {
    std::lock_guard lock(mutex_);
    id_ = platform::CurrentThreadId();
  }
  changed_.notify_all();
  platform::ThreadMessage msg;
  while (platform::GetMessage(msg)) {
    // Runs before the message is recorded, so whoever sees it in a wait can rely on the reaction
    // being finished.
    React(msg);
    // A message left unrecorded wakes no wait; conditions are looked at again with the next
    // recorded one or at the limit.
    if (!Records(msg)) continue;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(msg);
    }
    changed_.notify_all();
  }
}

TempFolder::TempFolder() {
  // A writable array, because mkdtemp puts the chosen name in place of the X's.
  char path[] = "/tmp/hvnet_test_XXXXXX";
  if (::mkdtemp(path) != nullptr) path_ = path;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Relies on folder_ being declared before path_, so that it is built first. The keys subfolder is
// only named here, not created.
AccountKeyFile::AccountKeyFile() : path_(folder_.Path() + "/keys/account.key") {
  ::setenv("HVNET_ACCOUNT_KEY_FILE", path_.c_str(), 1);
}

AccountKeyFile::~AccountKeyFile() { ::unsetenv("HVNET_ACCOUNT_KEY_FILE"); }

int BindLoopback(int type, sockaddr_in& address) {
  const int fd = ::socket(AF_INET, type, 0);
  address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // The bind asked for port 0, so the port chosen by the system is known only by asking the
  // socket.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return fd;
}

uint16_t FreeTcpPort() {
  sockaddr_in address{};
  const int fd = BindLoopback(SOCK_STREAM, address);
  ::close(fd);
  return ntohs(address.sin_port);
}

uint16_t FreeTcpPort(const char* Address) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, Address, &address.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

namespace {
// The inodes of this process's open sockets: the system's tables list every process's.
std::set<unsigned long> OwnSocketInodes() {
  std::set<unsigned long> inodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
    // For "socket:[12345]" the text after the 8-character prefix is "12345]", and stoul stops at
    // the bracket.
    if (!linkError && target.rfind("socket:[", 0) == 0)
      inodes.insert(std::stoul(target.substr(8)));
  }
  return inodes;
}
}  // namespace

// The local address of this process's socket listening on `port` (TCP) or bound to it
// (UDP), as the system lists it; empty when there is none. Another process's socket on the
// same port (a test beside this one) does not count.
std::optional<std::string> ListeningAddress(const char* protocol, uint16_t port) {
  const std::set<unsigned long> own = OwnSocketInodes();
  std::ifstream table(std::string("/proc/net/") + protocol);
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    const size_t colon = local.find(':');
    if (colon == std::string::npos) continue;
    // The port is in hexadecimal: a local field of "0100007F:1F90" means port 8080.
    if (std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
    if (std::string(protocol) == "tcp" && state != "0A") continue;  // listening
    if (!own.contains(inode)) continue;
    in_addr address{};
    // The table prints the address as the raw 32-bit value in the machine's byte order, so it goes
    // back without htonl: on a little-endian machine "0100007F" becomes 127.0.0.1.
    address.s_addr = static_cast<in_addr_t>(std::stoul(local.substr(0, colon), nullptr, 16));
    char text[INET_ADDRSTRLEN];
    return std::string(::inet_ntop(AF_INET, &address, text, sizeof text));
  }
  return std::nullopt;
}

TWAN_Parameters LoopbackWAN() {
  TWAN_Parameters wan{};
  wan.WANID = 1;
  const uint8_t loopback[4] = {127, 0, 0, 1};
  std::memcpy(wan.WANAddress, loopback, 4);
  wan.WANPort = 0;
  wan.WANEnabled = 1;
  return wan;
}

void AddDefaultProfile(TNRX840& receiver) {
  std::lock_guard guard(receiver.CS);
  auto* profile = new TNXIPRProfile;
  profile->fProfileID = 1;
  profile->fPollingTime = 30;
  profile->fSupervisionTime = 90;
  receiver.fProfiles.Add(profile);
}

TNRX840* InitReceiver(const HostThread& host, std::u16string_view password) {
  InitHVNETEx(host.Id(), false, 0);
  TNRX840* receiver = ReceiverSingleton();
  if (receiver != nullptr)
    receiver->ConfigureHVNETPassword(password.data(), static_cast<int32_t>(password.size()));
  return receiver;
}

uint16_t StartLoopbackWAN(TNRX840& receiver, HostThread& host) {
  const TWAN_Parameters wan = LoopbackWAN();
  receiver.ConfigureWAN(&wan);
  // The order matters: a wait for the listening message first would pass over the configured one.
  if (!host.WaitFor(WM_WANConfigured)) return 0;
  const auto listening = host.WaitFor(WM_WANListening);
  return listening ? static_cast<uint16_t>(listening->wParam) : 0;
}

}  // namespace hvnet_test
