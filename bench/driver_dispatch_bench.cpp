// How many library notifications the driver's state-machine thread handles per second, and
// how long a panel's datagram waits between the WAN socket and the reporting handler: the
// plain dispatch loop beside the paced one (one notification per 10 ms), with a bare UDP
// socket reading the same stream as the ceiling.
//
// Each datagram carries its send time; the reporting handler's observer takes it back out.
// A datagram on the WAN gives two notifications (received bytes, then the frame).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/sm_thread.h"
#include "driver/testing/driver_support.h"
#include "netmsg/reporting_messages.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 500;           // below the library's 1024 held messages
constexpr double kBurstSeconds = 0.05;  // 10000 datagrams/s: within the sockets' buffers
constexpr int kFastRate = 5000;       // datagrams per second, for one second
constexpr int kSteadyRate = 300;      // datagrams per second
constexpr int kSteadySeconds = 2;
constexpr size_t kDatagramSize = 40;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

std::vector<uint8_t> Datagram() {
  std::vector<uint8_t> bytes(kDatagramSize, 0x5A);
  const int64_t now = NowNs();
  std::memcpy(bytes.data() + 16, &now, sizeof now);
  return bytes;
}

// Sends `count` datagrams to the port, spread evenly over `seconds` (0: as fast as it can).
void SendStream(uint16_t port, int count, double seconds) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    if (seconds > 0)
      std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds * i / count));
    const auto bytes = Datagram();
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
  }
  ::close(fd);
}

struct Figures {
  int handled = 0;
  int notifications = 0;
  double seconds = 0;     // first send to last frame handled
  double meanMs = 0, p50Ms = 0, p99Ms = 0, maxMs = 0;
};

void Summarise(std::vector<double>& delays, Figures& f) {
  if (delays.empty()) return;
  std::sort(delays.begin(), delays.end());
  double sum = 0;
  for (double d : delays) sum += d;
  f.meanMs = sum / delays.size();
  f.p50Ms = delays[delays.size() / 2];
  f.p99Ms = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
  f.maxMs = delays.back();
}

// The driver with one WAN; `count` datagrams at the given pace. With holdLock the driver
// lock is held while they are sent, so that they wait in the library and the figures
// measure the thread draining a full queue (from the release on).
Figures RunDriver(bool paced, int count, double seconds, bool holdLock = false) {
  TSMThread::SetPacedDispatch(paced);
  Figures figures;
  std::mutex mutex;
  std::vector<double> delays;
  std::atomic<int> handled{0};
  std::atomic<int64_t> lastNs{0};
  {
    TNRX840 driver;
    driver.fClientThreadID = platform::CurrentThreadId();
    driver.fReportingFrameObserver = [&](const netmsg::TNXCustomMessage& msg, int32_t) {
      const auto& frame = static_cast<const netmsg::TNXPID0011_Message&>(msg);
      int64_t sent = 0;
      if (frame.Data.Size() >= 24) std::memcpy(&sent, frame.Data.Memory() + 16, sizeof sent);
      const int64_t now = NowNs();
      {
        std::lock_guard lock(mutex);
        delays.push_back((now - sent) / 1e6);
      }
      lastNs = now;
      ++handled;
    };
    TWAN_Parameters wan{};
    wan.WANID = 1;
    wan.WANAddress[0] = 127;
    wan.WANAddress[3] = 1;
    wan.WANPort = 0;
    wan.WANEnabled = 1;
    driver.ConfigureWAN(&wan);
    driver.StartWAN();
    uint16_t port = 0;
    const auto setupEnd = Clock::now() + std::chrono::seconds(20);
    while (port == 0 && Clock::now() < setupEnd) {
      platform::MsgWaitForMultipleObjects({}, 1000, true);
      platform::ThreadMessage msg;
      while (platform::PeekMessage(msg, true))
        if (msg.message == WM_WANListening && msg.lParam == 0)
          port = static_cast<uint16_t>(msg.wParam);
    }
    if (port == 0) {
      std::printf("  the WAN did not start listening\n");
      return figures;
    }
    int64_t startNs = NowNs();
    std::thread sender([&] { SendStream(port, count, seconds); });
    int handledBefore = 0;
    if (holdLock) {
      std::unique_lock hold(driver.CS);
      sender.join();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all in the library
      handledBefore = handled.load();
      startNs = NowNs();
    }
    // Everything handled, or nothing more for 3 s.
    int seen = -1;
    auto quietSince = Clock::now();
    while (handled.load() < count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (handled.load() != seen) {
        seen = handled.load();
        quietSince = Clock::now();
      } else if (Clock::now() - quietSince > std::chrono::seconds(3)) {
        break;
      }
    }
    if (sender.joinable()) sender.join();
    figures.handled = handled.load() - handledBefore;
    figures.seconds = (lastNs.load() - startNs) / 1e9;
    // The received-bytes notices the thread forwarded to this (host) thread.
    platform::ThreadMessage msg;
    int forwarded = 0;
    while (platform::PeekMessage(msg, true))
      if (msg.message == WM_ChannelReceive) ++forwarded;
    figures.notifications = figures.handled + forwarded;
    driver.fReportingFrameObserver = nullptr;
  }
  TSMThread::SetPacedDispatch(false);
  Summarise(delays, figures);
  return figures;
}

// The ceiling: a bare UDP socket reading the same stream.
Figures RunBareSocket(int count, double seconds) {
  Figures figures;
  sockaddr_in address{};
  const int fd = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  timeval timeout{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  const int64_t startNs = NowNs();
  std::thread sender([&] { SendStream(ntohs(address.sin_port), count, seconds); });
  std::vector<double> delays;
  int64_t lastNs = startNs;
  uint8_t buffer[2048];
  while (static_cast<int>(delays.size()) < count) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 24) break;
    int64_t sent = 0;
    std::memcpy(&sent, buffer + 16, sizeof sent);
    lastNs = NowNs();
    delays.push_back((lastNs - sent) / 1e6);
  }
  sender.join();
  ::close(fd);
  figures.handled = static_cast<int>(delays.size());
  figures.notifications = figures.handled;
  figures.seconds = (lastNs - startNs) / 1e9;
  Summarise(delays, figures);
  return figures;
}

void Print(const char* name, const Figures& f, int offered) {
  const double rate = f.seconds > 0 ? f.handled / f.seconds : 0;
  const double notificationRate = f.seconds > 0 ? f.notifications / f.seconds : 0;
  std::printf("  %-22s %5d/%-5d frames  %9.0f frames/s  %9.0f notifications/s  "
              "queue delay ms: mean %8.2f  p50 %8.2f  p99 %8.2f  max %8.2f\n",
              name, f.handled, offered, rate, notificationRate, f.meanMs, f.p50Ms, f.p99Ms,
              f.maxMs);
}

}  // namespace

int main() {
  hvnet::SetMemoryLogParameters({{0, 0}});  // no log lines: the dispatch alone
  std::printf("driver dispatch: %zu-byte datagrams on the WAN port, 127.0.0.1\n", kDatagramSize);

  std::printf("a full queue drained (datagrams held back by the driver lock, then released):\n");
  Print("driver, plain loop", RunDriver(false, 800, kBurstSeconds, true), 800 - 1);
  Print("driver, paced 10 ms", RunDriver(true, 200, kBurstSeconds, true), 200 - 1);

  std::printf("burst of %d datagrams in %.0f ms:\n", kBurst, kBurstSeconds * 1000);
  Print("bare UDP socket", RunBareSocket(kBurst, kBurstSeconds), kBurst);
  Print("driver, plain loop", RunDriver(false, kBurst, kBurstSeconds), kBurst);
  Print("driver, paced 10 ms", RunDriver(true, kBurst, kBurstSeconds), kBurst);

  const int steady = kSteadyRate * kSteadySeconds;
  std::printf("steady stream of %d datagrams/s for %d s:\n", kSteadyRate, kSteadySeconds);
  Print("bare UDP socket", RunBareSocket(steady, kSteadySeconds), steady);
  Print("driver, plain loop", RunDriver(false, steady, kSteadySeconds), steady);
  Print("driver, paced 10 ms", RunDriver(true, steady, kSteadySeconds), steady);

  // The paced loop is left out here: it would hold the library's queue full for a minute.
  std::printf("steady stream of %d datagrams/s for 1 s:\n", kFastRate);
  Print("bare UDP socket", RunBareSocket(kFastRate, 1), kFastRate);
  Print("driver, plain loop", RunDriver(false, kFastRate, 1), kFastRate);
  return 0;
}
