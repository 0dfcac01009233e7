// What the benchmarks of the alarm road share: timing and percentiles, the spread of
// alternating rounds, the two ceilings (request/answer over loopback UDP and over loopback
// TCP between plain sockets), the
// Contact ID event a simulated panel reports, the automation output they configure and
// the host's reaction that starts a configured channel.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "platform/thread_messages.h"

namespace bench {

using Clock = std::chrono::steady_clock;

// The byte that ends each message to the automation software.
constexpr uint8_t kTrailer = 0x14;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Percentiles {
  double median = 0, p99 = 0;
  size_t count = 0;
};

inline Percentiles Of(std::vector<double> values) {
  Percentiles p;
  p.count = values.size();
  if (values.empty()) return p;
  std::sort(values.begin(), values.end());
  p.median = values[values.size() / 2];
  p.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
  return p;
}

// The figures of several rounds: median, lowest and highest.
struct Spread {
  double median = 0, low = 0, high = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.median = values[values.size() / 2];
  s.low = values.front();
  s.high = values.back();
  return s;
}

// "median (low-high)" with the given number format, e.g. "%.0f" or "%.2f".
inline std::string Text(const Spread& s, const char* format) {
  char median[32], low[32], high[32];
  std::snprintf(median, sizeof median, format, s.median);
  std::snprintf(low, sizeof low, format, s.low);
  std::snprintf(high, sizeof high, format, s.high);
  return std::string(median) + " (" + low + "-" + high + ")";
}

// How a figure stands against its target.
inline const char* Met(bool met) { return met ? "met" : "NOT met"; }

struct RoundTrips {
  double perSecond = 0;
  Percentiles latencyMs;
};

// Request/answer over loopback UDP: `sockets` plain client sockets, each with its own
// thread, `window` requests of 80 bytes in flight spread over them, against one plain
// answering socket (the receiver has one WAN socket too); each request carries its sending
// time, echoed back.
inline RoundTrips UdpCeiling(size_t window, double seconds, size_t sockets = 1) {
  sockaddr_in address{};
  const int server = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  std::atomic<bool> stop{false};
  std::thread answerer([&] {
    std::vector<uint8_t> buffer(2048);
    while (!stop) {
      pollfd p{server, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t n = ::recvfrom(server, buffer.data(), buffer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n > 0)
        ::sendto(server, buffer.data(), static_cast<size_t>(n), 0,
                 reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  });
  sockets = std::max<size_t>(1, std::min(sockets, window));
  std::vector<std::vector<double>> latencies(sockets);
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (size_t s = 0; s < sockets; ++s) {
    const size_t share = window / sockets + (s < window % sockets ? 1 : 0);
    clients.emplace_back([&, s, share] {
      const int client = ::socket(AF_INET, SOCK_DGRAM, 0);
      auto send = [&] {
        std::vector<uint8_t> request(80, 0x5A);
        const int64_t now = Clock::now().time_since_epoch().count();
        std::memcpy(request.data(), &now, sizeof now);
        ::sendto(client, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof address);
      };
      for (size_t i = 0; i < share; ++i) send();
      std::vector<uint8_t> buffer(2048);
      while (Seconds(Clock::now() - start) < seconds) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) break;
        if (::recv(client, buffer.data(), buffer.size(), 0) < 8) continue;
        int64_t sent = 0;
        std::memcpy(&sent, buffer.data(), sizeof sent);
        latencies[s].push_back(Ms(Clock::now().time_since_epoch() - Clock::duration(sent)));
        send();
      }
      ::close(client);
    });
  }
  for (std::thread& client : clients) client.join();
  const double elapsed = Seconds(Clock::now() - start);
  stop = true;
  answerer.join();
  ::close(server);
  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  RoundTrips r;
  r.perSecond = static_cast<double>(all.size()) / elapsed;
  r.latencyMs = Of(std::move(all));
  return r;
}

// One byte there and back over a loopback TCP connection, one at a time.
inline RoundTrips TcpCeiling(double seconds) {
  sockaddr_in address{};
  const int listener = hvnet_test::BindLoopback(SOCK_STREAM, address);
  ::listen(listener, 1);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const int server = ::accept(listener, nullptr, nullptr);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::thread answerer([server] {
    char byte = 0;
    while (::recv(server, &byte, 1, 0) == 1)
      if (::send(server, &byte, 1, 0) != 1) break;
  });
  std::vector<double> latencies;
  const auto start = Clock::now();
  char byte = 6;
  while (Seconds(Clock::now() - start) < seconds) {
    const auto sent = Clock::now();
    if (::send(client, &byte, 1, 0) != 1 || ::recv(client, &byte, 1, 0) != 1) break;
    latencies.push_back(Ms(Clock::now() - sent));
  }
  const double elapsed = Seconds(Clock::now() - start);
  ::shutdown(client, SHUT_RDWR);
  ::close(client);
  answerer.join();
  ::close(server);
  ::close(listener);
  RoundTrips r;
  r.perSecond = static_cast<double>(latencies.size()) / elapsed;
  r.latencyMs = Of(std::move(latencies));
  return r;
}

// The raw Contact ID event of a panel's report: account = panel mod 10000, zone =
// sequence mod 1000, so that the automation message names the report.
inline std::vector<uint8_t> RawEvent(size_t panel, uint16_t sequence) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04zu181130%02d%03u", panel % 10000, 1,
                static_cast<unsigned>(sequence % 1000));
  std::vector<uint8_t> nibbles;
  int sum = 0;
  for (int i = 0; i < 15; ++i) {
    const int d = digits[i] - '0';
    sum += d == 0 ? 10 : d;
    nibbles.push_back(static_cast<uint8_t>(d == 0 ? 0xA : d));
  }
  nibbles.push_back(static_cast<uint8_t>((15 - sum % 15) % 15));
  std::vector<uint8_t> raw;
  for (int i = 0; i < 16; i += 2) raw.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
  return raw;
}

// Security profile 1 (supervised after `supervisionSeconds`, none for 0) and the receiver
// events 3 and 4 every benchmarked station has.
inline void ConfigureStation(TNRX840& r, uint32_t supervisionSeconds) {
  TSecurityProfileEx profile{};
  profile.ProfileID = 1;
  profile.PollingInterval = 60;
  profile.SupervisionTimeOut = supervisionSeconds;
  r.ConfigureSecurityProfileEx(&profile);
  for (int32_t id : {3, 4}) {
    TReceiverEventStruct event{id, {'3', '5', '4'}, 0};
    r.ConfigureReceiverEvent(&event);
  }
}

// The automation software on a free loopback TCP port: Ademco 685, receiver 1, line 1,
// ACK/NAK mode or not.
inline TOutputDevice_Parameters AutomationOutput(bool ackMode) {
  TOutputDevice_Parameters output{};
  const uint8_t loopback[4] = {127, 0, 0, 1};
  output.Enabled = 1;
  output.OutputType = totIP;
  output.IPParams.IPPort = hvnet_test::FreeTcpPort();
  std::memcpy(output.IPParams.IPAddress, loopback, 4);
  output.AutomationParams.ProtocolID = tdpADEMCO685;
  output.AutomationParams.ReceiverNo = 1;
  output.AutomationParams.LineNo = 1;
  output.AutomationParams.OutputHeaderID = 0x0A;
  output.AutomationParams.OutputTrailerID = kTrailer;
  output.AutomationParams.OutputAckNack = ackMode ? 1 : 0;
  output.AutomationParams.WaitForACK = 5;
  std::memcpy(output.AutomationParams.MonitoringAccountNo, "9876", 4);
  return output;
}

// The host's part in bringing the channels up: a WAN that is configured is started, and
// so is an output device whose configuration did not fail.
inline void StartConfiguredChannel(TNRX840* r, const platform::ThreadMessage& msg) {
  if (r == nullptr) return;
  if (msg.message == WM_WANConfigured && msg.lParam == 1) r->StartWAN();
  if (msg.message == WM_OutputDeviceConfigured && msg.lParam != 2) r->StartOutput();
}

}  // namespace bench
