#include "foundation/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/application_environment.h"
#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "platform/folders.h"

namespace foundation {

uint32_t NotifyMessageId = 0;
std::unique_ptr<TSingleInstance> SingleInstance;

namespace {

// Time a connected peer gets to deliver its request or read the answer.
constexpr int kPeerTimeoutMs = 5000;
constexpr int kNotifyTries = 3;
// Pause between two notify attempts: a first copy that has just taken the lock may still
// be opening its socket.
constexpr auto kNotifyRetryPause = std::chrono::milliseconds(250);
constexpr uint8_t kAnswerPosted = 1;
constexpr uint8_t kAnswerNoWindow = 0;

// Guards gMessages: names registered from any thread.
std::mutex gMessagesLock;
std::map<std::string, uint32_t> gMessages;

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(static_cast<unsigned char>(a[k])) != lower(static_cast<unsigned char>(b[k]))) return false;
  }
  return true;
}

// An open descriptor closed at the end of a scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The socket's address. Folder paths can exceed the 108 bytes of a socket address; then
// the folder is reached through its open descriptor under /proc/self/fd.
bool SocketAddress(const std::string& folder, int folderFd, const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::string path = folder + name;
  if (path.size() >= sizeof address.sun_path) path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Waits until the descriptor is ready for the events, at most the peer time-out.
bool WaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, kPeerTimeoutMs);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & events);
  }
}

bool ReadExactly(int fd, void* buffer, size_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    if (!WaitReady(fd, POLLIN)) return false;
    ssize_t n = ::recv(fd, p, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteExactly(int fd, const void* buffer, size_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    if (!WaitReady(fd, POLLOUT)) return false;
    ssize_t n = ::send(fd, p, count, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Request: message name and window class (each a length byte and bytes), then the two
// parameters as 32-bit little-endian values. Answer: one byte, 1 posted, 0 no such window.
std::string EncodeRequest(const std::string& message, const std::string& className, uint32_t wParam,
                          uint32_t lParam) {
  std::string out;
  for (const std::string* text : {&message, &className}) {
    out += static_cast<char>(text->size());
    out += *text;
  }
  for (uint32_t v : {wParam, lParam})
    for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
  return out;
}

bool ReadShortText(int fd, std::string& text) {
  uint8_t length = 0;
  if (!ReadExactly(fd, &length, 1)) return false;
  text.assign(length, '\0');
  return length == 0 || ReadExactly(fd, text.data(), length);
}

bool ReadWord(int fd, uint32_t& value) {
  uint8_t bytes[4];
  if (!ReadExactly(fd, bytes, 4)) return false;
  value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

// The per-user socket folder, made 0700 and checked to be ours; its open descriptor.
int OpenPrivateFolder(const std::string& folder) {
  if (!platform::ForceFolders(folder)) return -1;
  Fd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return -1;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return -1;
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return -1;
  return fd.release();
}

}  // namespace

uint32_t RegisterWindowMessage(const std::string& Name) {
  std::lock_guard lock(gMessagesLock);
  auto it = gMessages.find(Name);
  if (it != gMessages.end()) return it->second;
  uint32_t id = 0xC000 + static_cast<uint32_t>(gMessages.size());
  gMessages.emplace(Name, id);
  return id;
}

void RegisterNotifyMessage() { NotifyMessageId = RegisterWindowMessage(kNotifyMessageName); }

bool THVXEnumhelper::Matches(const std::string& WindowClassName) {
  if (!SameTextIgnoringCase(WindowClassName.substr(0, 256), FClassName)) return false;
  FFoundWindow = WindowClassName;
  return true;
}

// ---- TSingleInstance ----------------------------------------------------------------------------

TSingleInstance::TSingleInstance(std::string RunFolder, std::string Name)
    : FRunFolder(WithDelimiter(std::move(RunFolder))), FName(std::move(Name)) {}

TSingleInstance::~TSingleInstance() { Release(); }

std::string TSingleInstance::LockFileName() const { return FRunFolder + FName + ".lock"; }
std::string TSingleInstance::SocketFolder() const {
  return FRunFolder + "user-" + std::to_string(::geteuid()) + "/";
}
std::string TSingleInstance::SocketFileName() const { return SocketFolder() + FName + ".sock"; }

bool TSingleInstance::Claim() {
  if (Claimed()) return true;
  platform::ForceFolders(FRunFolder);
  int lockFd = ::open(LockFileName().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  // A lock file made by another user of the installation can still be locked read-only.
  if (lockFd < 0) lockFd = ::open(LockFileName().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  Fd lock(lockFd);
  if (lock.get() < 0)
    throw Exception("Cannot open file \"" + LockFileName() + "\". " + std::strerror(errno));
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw Exception("Cannot lock file \"" + LockFileName() + "\". " + std::strerror(errno));
  }
  FLockFd = lock.release();
  if (!StartListening())
    std::fprintf(stderr, "Single running copy: notification socket unavailable in %s\n", SocketFolder().c_str());
  return true;
}

bool TSingleInstance::StartListening() {
  Fd folder(OpenPrivateFolder(SocketFolder()));
  if (folder.get() < 0) return false;
  sockaddr_un address{};
  std::string socketName = FName + ".sock";
  if (!SocketAddress(SocketFolder(), folder.get(), socketName, address)) return false;
  // Holding the lock, any socket left there belongs to a copy that has ended.
  ::unlinkat(folder.get(), socketName.c_str(), 0);
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return false;
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  if (::chmod(address.sun_path, 0600) != 0 || ::listen(listener.get(), 8) != 0) {
    ::unlink(address.sun_path);
    return false;
  }
  Fd stop(::eventfd(0, EFD_CLOEXEC));
  if (stop.get() < 0) {
    ::unlink(address.sun_path);
    return false;
  }
  FListenFd = listener.release();
  FStopFd = stop.release();
  FListener = std::thread([this] { ListenerLoop(); });
  return true;
}

void TSingleInstance::Release() {
  if (FListener.joinable()) {
    uint64_t one = 1;
    while (::write(FStopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    FListener.join();
  }
  if (FListenFd >= 0) {
    ::unlink(SocketFileName().c_str());
    ::close(FListenFd);
    FListenFd = -1;
  }
  if (FStopFd >= 0) {
    ::close(FStopFd);
    FStopFd = -1;
  }
  if (FLockFd >= 0) {
    ::close(FLockFd);  // lets go of the lock
    FLockFd = -1;
  }
}

void TSingleInstance::RegisterWindow(const std::string& ClassName, TNotifyWindowHandler Handler) {
  std::lock_guard lock(FWindowsLock);
  if (Handler)
    FWindows[ClassName] = std::move(Handler);
  else
    FWindows.erase(ClassName);
}

void TSingleInstance::ListenerLoop() {
  for (;;) {
    pollfd fds[2] = {{FListenFd, POLLIN, 0}, {FStopFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int connection = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    try {
      Serve(connection);
    } catch (...) {
      // A window's handler failed; the listener carries on for the next request.
    }
    ::close(connection);
  }
}

void TSingleInstance::Serve(int connection) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) return;
  std::string message, className;
  uint32_t wParam = 0, lParam = 0;
  if (!ReadShortText(connection, message) || !ReadShortText(connection, className) || !ReadWord(connection, wParam) ||
      !ReadWord(connection, lParam))
    return;
  TNotifyWindowHandler handler;
  if (message == kNotifyMessageName) {
    std::lock_guard lock(FWindowsLock);
    THVXEnumhelper search(className);
    for (const auto& [name, function] : FWindows)
      if (search.Matches(name)) {
        handler = function;
        break;
      }
  }
  uint8_t answer = handler ? kAnswerPosted : kAnswerNoWindow;
  if (handler) handler(RegisterWindowMessage(message), wParam, lParam);
  WriteExactly(connection, &answer, 1);
}

// ---- Second copy --------------------------------------------------------------------------------

TNotifyResult NotifyFirstInstance(const std::string& RunFolder, const std::string& Name,
                                  const std::string& ClassName) {
  std::string folder = WithDelimiter(RunFolder) + "user-" + std::to_string(::geteuid()) + "/";
  std::string request = EncodeRequest(kNotifyMessageName, ClassName, 1, 0);
  for (int attempt = 0; attempt < kNotifyTries; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kNotifyRetryPause);
    Fd folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) continue;
    struct stat st {};
    // Only a folder of our own, closed to others, is trusted to hold the running copy's
    // socket (a first copy that has just made the folder closes it an instant later).
    if (::fstat(folderFd.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) continue;
    sockaddr_un address{};
    if (!SocketAddress(folder, folderFd.get(), Name + ".sock", address)) return TNotifyResult::Failed;
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) continue;
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) continue;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
      return TNotifyResult::Failed;
    uint8_t answer = 0;
    if (!WriteExactly(socket.get(), request.data(), request.size()) || !ReadExactly(socket.get(), &answer, 1))
      continue;
    return answer == kAnswerPosted ? TNotifyResult::Posted : TNotifyResult::NoWindow;
  }
  return TNotifyResult::Failed;
}

void ClaimSingleInstanceOrHalt() {
  // Claimed already by this process (the start-up makes the claim; a second call must not
  // find the process's own lock and end it).
  if (SingleInstance && SingleInstance->Claimed()) return;
  RegisterNotifyMessage();
  std::string runFolder = (ApplicationEnvironment.FolderDocuments.empty() ? InstallationFolder()
                                                                          : ApplicationEnvironment.FolderDocuments) +
                          "Run/";
  auto instance = std::make_unique<TSingleInstance>(runFolder, ApplicationEnvironment.GUID);
  if (!instance->Claim()) {
    NotifyFirstInstance(runFolder, ApplicationEnvironment.GUID, kEventsWindowClass);
    // Without windows nothing else would tell the user why this copy did not start; as a
    // start that failed, it ends with status 1.
    const std::string installation =
        ApplicationEnvironment.FolderDocuments.empty() ? InstallationFolder() : ApplicationEnvironment.FolderDocuments;
    std::fprintf(stderr, "Another copy of the program is running for the installation in %s: this copy ends.\n",
                 installation.c_str());
    std::fflush(stderr);
    std::exit(1);
  }
  SingleInstance = std::move(instance);
}

void ReleaseSingleInstance() {
  SingleInstance.reset();
  UserConfigFileName.clear();
}

}  // namespace foundation
