// The alarm road under load: N simulated panel IP modules (1, 100, 10,000 accounts)
// register and report Contact ID events over UDP to the driver's WAN listener, while the
// simulated automation software receives the Ademco 685 messages over TCP and ACKs each.
// Reports are kept in flight up to a window (an event leaves the window when the
// automation software has it), so the figure is the sustained rate of the whole road.
//
// Printed: events per second, and the latency from frame sent to the panel's ACK, to the
// host's fetch of the event (message 1129), and to the automation software's message
// (median and 99th percentile); beside them the ceiling: the loopback UDP request/answer
// rate of two plain sockets, measured in the same run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_fleet.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr uint8_t kTrailer = 0x14;
constexpr auto kLoadTime = 5s;         // sending time of each scenario
constexpr size_t kMaxEvents = 40'000;  // or fewer, whichever comes first

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Percentiles {
  double median = 0, p99 = 0;
  size_t count = 0;
};

Percentiles Of(std::vector<double> values) {
  Percentiles p;
  p.count = values.size();
  if (values.empty()) return p;
  std::sort(values.begin(), values.end());
  p.median = values[values.size() / 2];
  p.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
  return p;
}

using hvnet_test::FreeTcpPort;

// ---------------------------------------------------------------------------------------
// The ceiling: request/answer over loopback UDP between two plain sockets, `window`
// requests in flight.

double LoopbackRequestAnswerRate(size_t window, std::chrono::milliseconds duration) {
  sockaddr_in address{};
  const int server = hvnet_test::BindLoopback(SOCK_DGRAM, address);
  const int client = ::socket(AF_INET, SOCK_DGRAM, 0);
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
  std::vector<uint8_t> request(60, 0x5A);
  size_t answered = 0;
  const auto start = Clock::now();
  for (size_t i = 0; i < window; ++i)
    ::sendto(client, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
  std::vector<uint8_t> buffer(2048);
  while (Clock::now() - start < duration) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) break;
    if (::recv(client, buffer.data(), buffer.size(), 0) <= 0) continue;
    ++answered;
    ::sendto(client, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&address),
             sizeof address);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  answerer.join();
  ::close(server);
  ::close(client);
  return answered / seconds;
}

// ---------------------------------------------------------------------------------------
// One scenario

struct Timing {
  Clock::time_point sent{}, panelAck{}, host{}, automation{};
};

// The host program: starts the channels, fetches every new event, takes every status
// change; the fetch time of each panel event by (panel, sequence).
class Host : public hvnet_test::HostThread {
 public:
  Host() : hvnet_test::HostThread(20s) {}
  ~Host() override { Stop(); }
  // The port (wParam) of the next message of that number; 0 if none came in time.
  uint16_t WaitFor(uint32_t number) {
    const auto msg = hvnet_test::HostThread::WaitFor(number);
    return msg ? static_cast<uint16_t>(msg->wParam) : 0;
  }
  std::function<void(size_t panel, uint16_t sequence, Clock::time_point at)> onEvent;

 protected:
  void React(const platform::ThreadMessage& msg) override {
    TNRX840* r = ReceiverSingleton();
    if (r == nullptr) return;
    switch (msg.message) {
      case WM_WANConfigured:
        if (msg.lParam == 1) r->StartWAN();
        break;
      case WM_OutputDeviceConfigured:
        if (msg.lParam != 2) r->StartOutput();
        break;
      case WM_NewEvent: {
        TReportingEventWithStatus record{};
        record.ReportingEvent.EventID = static_cast<int32_t>(msg.wParam);
        if (r->GetEventWithStatus(&record) == 0 && !record.InternalEvent.ReceiverInternalEvent &&
            onEvent) {
          const uint8_t* mac = record.ReportingEvent.MACAddress;
          const size_t panel = (static_cast<size_t>(mac[2]) << 24) |
                               (static_cast<size_t>(mac[3]) << 16) |
                               (static_cast<size_t>(mac[4]) << 8) | mac[5];
          onEvent(panel, record.ReportingEvent.EventSequence, Clock::now());
        }
        break;
      }
      case WM_EventStatusChanged: {
        TGUID guid{};
        uint8_t status = 0;
        double at = 0;
        r->UpdateEventStatus(static_cast<int32_t>(msg.wParam), &guid, &status, &at);
        break;
      }
      default:
        break;
    }
  }
};

// The raw Contact ID event of a panel's report: account = panel mod 10000, zone =
// sequence mod 1000, so the automation message names the report.
std::vector<uint8_t> RawEvent(size_t panel, uint16_t sequence) {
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

void RunScenario(size_t panels) {
  const size_t window = std::min<size_t>(panels, 64);
  // Shared by the fleet's, the host's and the automation software's threads.
  std::mutex mutex;
  std::condition_variable freed;
  std::map<std::pair<size_t, uint16_t>, Timing> timings;
  std::map<std::pair<size_t, unsigned>, std::pair<size_t, uint16_t>> byMessage;
  size_t inFlight = 0, completed = 0;
  Host host;
  host.onEvent = [&](size_t panel, uint16_t sequence, Clock::time_point at) {
    std::lock_guard lock(mutex);
    auto it = timings.find({panel, sequence});
    if (it != timings.end()) it->second.host = at;
  };
  TNRX840* receiver = hvnet_test::InitReceiver(host, u"bench-pass");
  TSecurityProfileEx profile{};
  profile.ProfileID = 1;
  profile.PollingInterval = 60;
  profile.SupervisionTimeOut = 0;  // the load is not about supervision
  receiver->ConfigureSecurityProfileEx(&profile);
  for (int32_t id : {3, 4}) {
    TReceiverEventStruct event{id, {'3', '5', '4'}, 0};
    receiver->ConfigureReceiverEvent(&event);
  }

  const uint16_t wanPort = hvnet_test::StartLoopbackWAN(*receiver, host);
  const uint8_t loopback[4] = {127, 0, 0, 1};

  TOutputDevice_Parameters output{};
  output.Enabled = 1;
  output.OutputType = totIP;
  output.IPParams.IPPort = FreeTcpPort();
  std::memcpy(output.IPParams.IPAddress, loopback, 4);
  output.AutomationParams.ProtocolID = tdpADEMCO685;
  output.AutomationParams.ReceiverNo = 1;
  output.AutomationParams.LineNo = 1;
  output.AutomationParams.OutputHeaderID = 0x0A;
  output.AutomationParams.OutputTrailerID = kTrailer;
  output.AutomationParams.OutputAckNack = 1;
  output.AutomationParams.WaitForACK = 5;
  std::memcpy(output.AutomationParams.MonitoringAccountNo, "9876", 4);
  receiver->ConfigureOutputDevice(&output);
  host.WaitFor(WM_OutputListening);


  peers::AutomationSimOptions automationOptions;
  automationOptions.trailer = kTrailer;
  automationOptions.on_message = [&](const std::vector<uint8_t>& m) {
    const auto at = Clock::now();
    if (m.size() != 26) return;
    const size_t account = std::stoul(std::string(m.begin() + 4, m.begin() + 8));
    const unsigned zone = static_cast<unsigned>(std::stoul(std::string(m.begin() + 21, m.begin() + 24)));
    std::lock_guard lock(mutex);
    const auto key = byMessage.find({account, zone});
    if (key == byMessage.end()) return;
    timings[key->second].automation = at;
    byMessage.erase(key);
    --inFlight;
    ++completed;
    freed.notify_all();
  };
  peers::AutomationSim automation(automationOptions);
  std::string error;
  if (!automation.ConnectTcp("127.0.0.1", output.IPParams.IPPort, &error)) {
    std::printf("automation link failed: %s\n", error.c_str());
    FreeHVNET();
    return;
  }
  host.WaitFor(WM_OutputConnected);

  peers::IpModuleFleet fleet({panels, "bench-pass"});
  fleet.Open("127.0.0.1", wanPort, &error);
  const auto registrationStart = Clock::now();
  const size_t registered = fleet.RegisterAll(60s, 64);
  const double registrationSeconds = std::chrono::duration<double>(Clock::now() - registrationStart).count();

  fleet.SetReportReplyHandler([&](size_t panel, uint16_t sequence, uint8_t) {
    const auto at = Clock::now();
    std::lock_guard lock(mutex);
    auto it = timings.find({panel, sequence});
    if (it != timings.end()) it->second.panelAck = at;
  });
  std::vector<uint16_t> sequences(panels, 0);
  size_t next = 0, sent = 0;
  const auto start = Clock::now();
  {
    std::unique_lock lock(mutex);
    while (Clock::now() - start < kLoadTime && sent < kMaxEvents) {
      if (!freed.wait_for(lock, 5s, [&] { return inFlight < window; })) break;  // stalled
      const size_t panel = next++ % panels;
      const uint16_t sequence = sequences[panel]++;
      const auto key = std::make_pair(panel, sequence);
      timings[key].sent = Clock::now();
      byMessage[{panel % 10000, static_cast<unsigned>(sequence % 1000)}] = key;
      ++inFlight;
      ++sent;
      lock.unlock();
      fleet.SendEventReport(panel, sequence, RawEvent(panel, sequence));
      lock.lock();
    }
    freed.wait_for(lock, 10s, [&] { return inFlight == 0; });
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> toAck, toHost, toAutomation;
  {
    std::lock_guard lock(mutex);
    for (const auto& [key, t] : timings) {
      if (t.panelAck != Clock::time_point{}) toAck.push_back(Ms(t.panelAck - t.sent));
      if (t.host != Clock::time_point{}) toHost.push_back(Ms(t.host - t.sent));
      if (t.automation != Clock::time_point{}) toAutomation.push_back(Ms(t.automation - t.sent));
    }
  }
  const Percentiles a = Of(toAck), h = Of(toHost), m = Of(toAutomation);
  std::printf("%6zu accounts (%zu registered in %.2f s), window %zu: %zu of %zu events through in "
              "%.2f s = %.0f events/s\n",
              panels, registered, registrationSeconds, window, completed, sent, seconds,
              completed / seconds);
  std::printf("        latency ms (median / p99): panel ACK %.3f / %.3f   host 1129 %.3f / %.3f   "
              "automation %.3f / %.3f\n",
              a.median, a.p99, h.median, h.p99, m.median, m.p99);
  if (fleet.BadReplies() != 0) std::printf("        bad replies: %llu\n",
                                           static_cast<unsigned long long>(fleet.BadReplies()));
  FreeHVNET();
}

}  // namespace

int main() {
  std::printf("alarm road: panels -> UDP -> driver -> host and automation software (TCP, ACK mode)\n");
  std::printf("ceiling, loopback UDP request/answer of two plain sockets: %.0f/s (1 in flight), "
              "%.0f/s (64 in flight)\n",
              LoopbackRequestAnswerRate(1, 1500ms), LoopbackRequestAnswerRate(64, 1500ms));
  for (size_t panels : {size_t{1}, size_t{100}, size_t{10'000}}) RunScenario(panels);
  return 0;
}
