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

#include "alarm_road_support.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/testing/driver_support.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_fleet.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Of;
using bench::Percentiles;
using namespace std::chrono_literals;

constexpr auto kLoadTime = 5s;         // sending time of each scenario
constexpr size_t kMaxEvents = 40'000;  // or fewer, whichever comes first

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
    bench::StartConfiguredChannel(r, msg);
    switch (msg.message) {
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
  bench::ConfigureStation(*receiver, 0);  // the load is not about supervision

  const uint16_t wanPort = hvnet_test::StartLoopbackWAN(*receiver, host);
  TOutputDevice_Parameters output = bench::AutomationOutput(true);
  receiver->ConfigureOutputDevice(&output);
  host.WaitFor(WM_OutputListening);

  peers::AutomationSimOptions automationOptions;
  automationOptions.trailer = bench::kTrailer;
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
      fleet.SendEventReport(panel, sequence, bench::RawEvent(panel, sequence));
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
              bench::UdpCeiling(1, 1.5).perSecond, bench::UdpCeiling(64, 1.5).perSecond);
  for (size_t panels : {size_t{1}, size_t{100}, size_t{10'000}}) RunScenario(panels);
  return 0;
}
