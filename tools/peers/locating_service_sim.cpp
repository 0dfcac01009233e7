#include "tools/peers/locating_service_sim.h"
#include "tools/peers/peer_errors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace peers {

namespace {

constexpr size_t kServiceMaxLine = 256;
constexpr int kLineWaitMs = 5000;

}  // namespace

struct LocatingServiceSim::Impl {
  int listener = -1;
  int wake[2] = {-1, -1};
  uint16_t port = 0;
  std::thread thread;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::map<std::string, std::string> sites;  // site id -> "a.b.c.d port"
  std::string scripted;
  bool silent = false;
  std::vector<std::string> lines;
  std::vector<int> silenced;  // connections kept open without an answer

  void Run() {
    for (;;) {
      pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if (fds[0].revents & POLLIN) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) Serve(fd);
      }
    }
  }

  void Serve(int fd) {
    std::string line;
    for (;;) {
      pollfd in{fd, POLLIN, 0};
      if (::poll(&in, 1, kLineWaitMs) != 1) break;
      char c = 0;
      if (::read(fd, &c, 1) != 1) break;
      if (c == '\n') break;
      if (c != '\r' && line.size() < kServiceMaxLine) line.push_back(c);
    }
    std::string answer;
    bool quiet = false;
    {
      std::lock_guard lock(mutex);
      lines.push_back(line);
      quiet = silent;
      if (!scripted.empty()) {
        answer = scripted;
      } else if (line.rfind("QUERY ", 0) == 0) {
        const auto at = sites.find(line.substr(6));
        answer = at == sites.end() ? "NOSITE" : "OK " + at->second;
      } else if (line.rfind("REGISTER ", 0) == 0) {
        answer = "OK";
      } else {
        answer = "ERROR";
      }
      if (quiet) silenced.push_back(fd);
    }
    changed.notify_all();
    if (quiet) return;
    answer += "\r\n";
    (void)!::write(fd, answer.data(), answer.size());
    ::close(fd);
  }
};

LocatingServiceSim::LocatingServiceSim() : impl_(std::make_unique<Impl>()) {}

LocatingServiceSim::~LocatingServiceSim() {
  Impl& m = *impl_;
  if (m.thread.joinable()) {
    const char quit = 'Q';
    (void)!::write(m.wake[1], &quit, 1);
    m.thread.join();
  }
  for (int fd : m.silenced) ::close(fd);
  for (int* fd : {&m.listener, &m.wake[0], &m.wake[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool LocatingServiceSim::Start(std::string* error) {
  Impl& m = *impl_;
  m.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
  socklen_t length = sizeof at;
  if (m.listener < 0 || ::bind(m.listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      ::listen(m.listener, 8) != 0 || ::getsockname(m.listener, reinterpret_cast<sockaddr*>(&at), &length) != 0 ||
      ::pipe(m.wake) != 0) {
    SetError(error, std::string("locating service: ") + std::strerror(errno));
    return false;
  }
  m.port = ntohs(at.sin_port);
  m.thread = std::thread([&m] { m.Run(); });
  return true;
}

uint16_t LocatingServiceSim::Port() const { return impl_->port; }

std::string LocatingServiceSim::Address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

void LocatingServiceSim::AddSite(const std::string& siteId, const std::string& address, uint16_t port) {
  std::lock_guard lock(impl_->mutex);
  impl_->sites[siteId] = address + " " + std::to_string(port);
}

void LocatingServiceSim::ScriptAnswer(const std::string& line) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripted = line;
}

void LocatingServiceSim::SetSilent(bool silent) {
  std::lock_guard lock(impl_->mutex);
  impl_->silent = silent;
}

std::vector<std::string> LocatingServiceSim::Lines() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lines;
}

bool LocatingServiceSim::WaitForLines(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, timeout, [&] { return impl_->lines.size() >= count; });
}

}  // namespace peers
