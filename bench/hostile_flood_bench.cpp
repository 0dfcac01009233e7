// Legitimate registrations under a UDP flood: while hostile senders on 127.0.0.10 to
// 127.0.0.17 (and, in the last row, on 100 addresses from 127.0.0.10) flood the driver's WAN
// port with garbage datagrams at a set rate, simulated panel IP modules on 127.0.0.1
// register one after another (three request/answer exchanges each, one try, 1 s per
// answer). Printed per rate: the share of exchanges answered and of registrations
// completed, with the network library as it is (what cannot be a reporting frame dropped
// before it reaches the driver, held messages shared between sender addresses, 4 MiB
// socket receive buffer) and with all three turned off (every datagram handed on, no
// sharing, the system's default buffer), measured in the same run.
//
// Hostile traffic goes to 127.0.0.1 only, at most kFloodSeconds long.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "halvion_network/hn_manager.h"
#include "platform/thread_messages.h"
#include "tools/peers/ip_module_sim.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRegistrations = 20;
constexpr auto kAnswerWait = 1000ms;
constexpr auto kFloodSeconds = 40s;  // a bound: the flood stops when the panels are done
constexpr size_t kGarbageSize = 40;
constexpr int kHostileAddresses = 8;  // 127.0.0.10 ...
constexpr int kManyHostileAddresses = 100;

// Sends garbage to 127.0.0.1:port at `rate` datagrams per second from `addresses` source
// addresses in turn, until told to stop or kFloodSeconds pass.
class Flood {
 public:
  Flood(uint16_t port, int rate, int addresses) {
    for (int i = 0; i < addresses; ++i) {
      const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = htonl(0x7F00000A + static_cast<uint32_t>(i));
      ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
      fds_.push_back(fd);
    }
    thread_ = std::thread([this, port, rate] { Run(port, rate); });
  }
  ~Flood() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_) ::close(fd);
  }
  uint64_t Sent() const { return sent_; }

 private:
  void Run(uint16_t port, int rate) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> garbage(kGarbageSize);
    const auto start = Clock::now();
    uint64_t due = 0;
    while (!stop_ && Clock::now() - start < kFloodSeconds) {
      // Every millisecond, what the rate asks for by then.
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      due = static_cast<uint64_t>(seconds * rate);
      while (sent_ < due) {
        for (size_t i = 0; i < garbage.size(); ++i)
          garbage[i] = static_cast<uint8_t>(sent_ * 31 + i * 7);
        ::sendto(fds_[sent_ % fds_.size()], garbage.data(), garbage.size(), 0,
                 reinterpret_cast<sockaddr*>(&to), sizeof to);
        ++sent_;
      }
      std::this_thread::sleep_for(1ms);
    }
  }

  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

class Host : public hvnet_test::HostThread {
 public:
  Host() : hvnet_test::HostThread(20s) {}
  ~Host() override { Stop(); }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    TNRX840* r = ReceiverSingleton();
    if (r != nullptr && msg.message == WM_WANConfigured && msg.lParam == 1) r->StartWAN();
  }
};

struct Outcome {
  int exchanges = 0, answered = 0, registered = 0;
  double floodRate = 0;
};

Outcome RunScenario(int rate, bool hardened, int addresses) {
  hn_test_set_frame_check(hardened ? 1 : 0);
  hn_test_set_arrival_sharing(hardened ? 1 : 0);
  hn_set_receive_buffer(hardened ? 4 << 20 : 0);
  Outcome outcome;
  Host host;
  InitHVNETEx(host.Id(), false, 0);
  TNRX840* receiver = ReceiverSingleton();
  receiver->ConfigureHVNETPassword(u"bench-pass", 10);
  TSecurityProfileEx profile{};
  profile.ProfileID = 1;
  profile.PollingInterval = 60;
  receiver->ConfigureSecurityProfileEx(&profile);
  TWAN_Parameters wan = hvnet_test::LoopbackWAN();
  receiver->ConfigureWAN(&wan);
  const auto listening = host.WaitFor(WM_WANListening);
  const uint16_t port = listening ? static_cast<uint16_t>(listening->wParam) : 0;
  if (port == 0) {
    std::printf("the WAN did not listen\n");
    FreeHVNET();
    return outcome;
  }
  {
    Flood flood(port, rate, addresses);
    std::this_thread::sleep_for(300ms);  // the flood under way
    const auto start = Clock::now();
    const uint64_t sentBefore = flood.Sent();
    for (int i = 0; i < kRegistrations; ++i) {
      peers::IpModuleSimOptions options;
      options.password = "bench-pass";
      options.mac = {
          0x02, 0xBE, 0x00, static_cast<uint8_t>(addresses), static_cast<uint8_t>(rate >> 10),
          static_cast<uint8_t>(i)};
      options.accountNo = {0x00, 0x00, static_cast<uint8_t>(hardened ? 1 : 2),
                           static_cast<uint8_t>(i + 1)};
      peers::IpModuleSim panel(options);
      if (!panel.Open("127.0.0.1", port)) continue;
      ++outcome.exchanges;
      if (!panel.RequestTransactionId(kAnswerWait)) continue;
      ++outcome.answered;
      ++outcome.exchanges;
      if (!panel.SendRegistrationInfo(kAnswerWait)) continue;
      ++outcome.answered;
      ++outcome.exchanges;
      auto complete = panel.CompleteRegistration(kAnswerWait);
      if (!complete) continue;
      ++outcome.answered;
      if (panel.RegistrationStatus() == 0) ++outcome.registered;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.floodRate = static_cast<double>(flood.Sent() - sentBefore) / seconds;
  }
  FreeHVNET();
  return outcome;
}

std::string ReadSetting(const char* path) {
  std::ifstream in(path);
  std::string value;
  in >> value;
  return value.empty() ? "?" : value;
}

}  // namespace

int main() {
  std::printf(
      "hostile UDP flood on the WAN port (%zu-byte garbage from %d or %d addresses) while %d "
      "panels register (3 exchanges each, one try, %lld ms per answer)\n",
      kGarbageSize, kHostileAddresses, kManyHostileAddresses, kRegistrations,
      static_cast<long long>(kAnswerWait.count()));
  std::printf("system: net.core.rmem_default %s, net.core.rmem_max %s, running as %s\n",
              ReadSetting("/proc/sys/net/core/rmem_default").c_str(),
              ReadSetting("/proc/sys/net/core/rmem_max").c_str(),
              ::geteuid() == 0 ? "root (the buffer may pass rmem_max)" : "a user");
  std::printf("%18s  %-44s  %-44s\n", "hostile/s from",
              "before: all handed on, no sharing, system's buffer",
              "after: frames only, sharing, 4 MiB buffer");
  auto cell = [](const Outcome& o) {
    char text[96];
    std::snprintf(text, sizeof text, "%3d/%-3d answered (%5.1f%%), %2d/%d registered", o.answered,
                  o.exchanges, o.exchanges ? 100.0 * o.answered / o.exchanges : 0.0, o.registered,
                  kRegistrations);
    return std::string(text);
  };
  struct Row {
    int rate;
    int addresses;
  };
  const Row rows[] = {{5'000, kHostileAddresses},
                      {20'000, kHostileAddresses},
                      {50'000, kHostileAddresses},
                      {100'000, kHostileAddresses},
                      {50'000, kManyHostileAddresses}};
  for (const Row& row : rows) {
    const Outcome before = RunScenario(row.rate, false, row.addresses);
    const Outcome after = RunScenario(row.rate, true, row.addresses);
    char label[32];
    std::snprintf(label, sizeof label, "%d from %d", row.rate, row.addresses);
    std::printf("%18s  %-44s  %-44s   (flood sent %.0f/s, %.0f/s)\n", label, cell(before).c_str(),
                cell(after).c_str(), before.floodRate, after.floodRate);
    std::fflush(stdout);
  }
  hn_test_set_frame_check(1);
  hn_test_set_arrival_sharing(1);
  hn_set_receive_buffer(4 << 20);
  return 0;
}
