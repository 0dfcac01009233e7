// The alarm road under load: N simulated panel IP modules (1, 100, 10,000 accounts)
// register and report Contact ID events over UDP to the driver's WAN listener, while the
// simulated automation software receives the Ademco 685 messages over TCP and ACKs each.
//
// Two figures, each in rounds that take turns with its ceiling (medians printed with the
// lowest and highest round), each line with its target:
//   - the panel side: reports kept in flight up to a window that frees at the panel's ACK
//     (the automation software's backlog is let through between rounds): panel ACKs per
//     second and their latency, beside the loopback UDP request/answer rate of plain
//     sockets, as many as the fleet uses, with the same number in flight;
//   - the whole road: an event leaves the window when the automation software has it, so
//     the figure is the sustained rate of the automation side, which waits for each ACK:
//     events per second and the latency from frame sent to the panel's ACK, to the host's
//     fetch of the event (message 1129) and to the automation software's message (median
//     and 99th percentile), beside a plain TCP request/answer of one byte over loopback.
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

constexpr auto kRoundTime = 1s;       // sending time of each round
constexpr size_t kMaxEvents = 40'000;  // or fewer, whichever comes first
constexpr size_t kRounds = 3;          // of each figure and of its ceiling
constexpr size_t kSockets = 4;         // the fleet's, at most one per panel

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
  // The notices of every event are taken in React; only the channel notices are waited for.
  bool Records(const platform::ThreadMessage& msg) const override {
    return msg.message != WM_NewEvent && msg.message != WM_EventStatusChanged &&
           msg.message != WM_ChannelTransmit && msg.message != WM_ChannelReceive;
  }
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
  const size_t sockets = std::min(panels, kSockets);
  // Shared by the fleet's, the host's and the automation software's threads.
  std::mutex mutex;
  std::condition_variable freed;
  bool wholeRoad = false;  // the window frees at the automation software, else at the panel's ACK
  std::map<std::pair<size_t, uint16_t>, Timing> timings;
  std::map<std::pair<size_t, unsigned>, std::pair<size_t, uint16_t>> byMessage;
  size_t inFlight = 0, completed = 0, acked = 0, automationMessages = 0;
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
    ++automationMessages;
    freed.notify_all();
    if (!wholeRoad) return;
    const auto key = byMessage.find({account, zone});
    if (key == byMessage.end()) return;
    timings[key->second].automation = at;
    byMessage.erase(key);
    --inFlight;
    ++completed;
  };
  peers::AutomationSim automation(automationOptions);
  std::string error;
  if (!automation.ConnectTcp("127.0.0.1", output.IPParams.IPPort, &error)) {
    std::printf("automation link failed: %s\n", error.c_str());
    FreeHVNET();
    return;
  }
  host.WaitFor(WM_OutputConnected);

  peers::IpModuleFleetOptions fleetOptions;
  fleetOptions.panels = panels;
  fleetOptions.password = "bench-pass";
  fleetOptions.sockets = sockets;
  peers::IpModuleFleet fleet(fleetOptions);
  fleet.Open("127.0.0.1", wanPort, &error);
  const auto registrationStart = Clock::now();
  const size_t registered = fleet.RegisterAll(60s, 64);
  const double registrationSeconds = bench::Seconds(Clock::now() - registrationStart);

  fleet.SetReportReplyHandler([&](size_t panel, uint16_t sequence, uint8_t subCommand) {
    const auto at = Clock::now();
    std::lock_guard lock(mutex);
    auto it = timings.find({panel, sequence});
    if (it == timings.end() || it->second.panelAck != Clock::time_point{}) return;
    it->second.panelAck = at;
    if (subCommand == 1) ++acked;
    if (wholeRoad) return;
    --inFlight;
    ++completed;
    freed.notify_all();
  });

  std::vector<uint16_t> sequences(panels, 0);
  size_t next = 0;
  struct RoundFigures {
    double perSecond = 0;
    size_t sent = 0, completed = 0;
    Percentiles ack, host, automation;
  };
  // One round of reports: the window frees at the panel's ACK or, for the whole road, at
  // the automation software.
  auto runRound = [&](bool whole) {
    RoundFigures f;
    std::unique_lock lock(mutex);
    wholeRoad = whole;
    timings.clear();
    byMessage.clear();
    inFlight = completed = acked = 0;
    const size_t automationBefore = automationMessages;
    const auto start = Clock::now();
    while (Clock::now() - start < kRoundTime && f.sent < kMaxEvents) {
      if (!freed.wait_for(lock, 5s, [&] { return inFlight < window; })) break;  // stalled
      const size_t panel = next++ % panels;
      const uint16_t sequence = sequences[panel]++;
      const auto key = std::make_pair(panel, sequence);
      timings[key].sent = Clock::now();
      if (whole) byMessage[{panel % 10000, static_cast<unsigned>(sequence % 1000)}] = key;
      ++inFlight;
      ++f.sent;
      lock.unlock();
      fleet.SendEventReport(panel, sequence, bench::RawEvent(panel, sequence));
      lock.lock();
    }
    freed.wait_for(lock, 10s, [&] { return inFlight == 0; });
    const double seconds = bench::Seconds(Clock::now() - start);
    f.completed = completed;
    f.perSecond = static_cast<double>(completed) / seconds;
    // What the panels were told was taken reaches the automation software before the next
    // round (not timed).
    freed.wait_for(lock, 60s, [&] { return automationMessages - automationBefore >= acked; });
    std::vector<double> toAck, toHost, toAutomation;
    for (const auto& [key, t] : timings) {
      if (t.panelAck != Clock::time_point{}) toAck.push_back(Ms(t.panelAck - t.sent));
      if (t.host != Clock::time_point{}) toHost.push_back(Ms(t.host - t.sent));
      if (t.automation != Clock::time_point{}) toAutomation.push_back(Ms(t.automation - t.sent));
    }
    f.ack = Of(toAck);
    f.host = Of(toHost);
    f.automation = Of(toAutomation);
    return f;
  };

  std::vector<double> udp, panelSide, panelMedian, panelP99, tcp, road, ackMedian, ackP99, hostMedian,
      hostP99, automationMedian, automationP99;
  size_t sent = 0, through = 0;
  for (size_t r = 0; r < kRounds; ++r) {
    udp.push_back(bench::UdpCeiling(window, bench::Seconds(kRoundTime), sockets).perSecond);
    const RoundFigures p = runRound(false);
    panelSide.push_back(p.perSecond);
    panelMedian.push_back(p.ack.median);
    panelP99.push_back(p.ack.p99);
    tcp.push_back(bench::TcpCeiling(bench::Seconds(kRoundTime)).perSecond);
    const RoundFigures w = runRound(true);
    road.push_back(w.perSecond);
    ackMedian.push_back(w.ack.median);
    ackP99.push_back(w.ack.p99);
    hostMedian.push_back(w.host.median);
    hostP99.push_back(w.host.p99);
    automationMedian.push_back(w.automation.median);
    automationP99.push_back(w.automation.p99);
    sent += p.sent + w.sent;
    through += p.completed + w.completed;
  }
  auto median = [](const std::vector<double>& v) { return bench::SpreadOf(v).median; };
  const bench::Spread panelRate = bench::SpreadOf(panelSide), udpRate = bench::SpreadOf(udp);
  const bench::Spread roadRate = bench::SpreadOf(road), tcpRate = bench::SpreadOf(tcp);
  const double panelShare = udpRate.median > 0 ? panelRate.median / udpRate.median : 0;
  const double roadShare = tcpRate.median > 0 ? roadRate.median / tcpRate.median : 0;
  std::printf("%6zu accounts (%zu registered in %.2f s), %zu of %zu events through in all rounds\n", panels,
              registered, registrationSeconds, through, sent);
  std::printf("        panel side, window %zu: %s panel ACKs/s (ms median %.3f, p99 %s) against UDP %s/s "
              "(%zu sockets, same window): %.0f%%",
              window, bench::Text(panelRate, "%.0f").c_str(), median(panelMedian),
              bench::Text(bench::SpreadOf(panelP99), "%.3f").c_str(), bench::Text(udpRate, "%.0f").c_str(),
              sockets, 100 * panelShare);
  if (window == 64)
    std::printf("; target >= 50%%: %s; target p99 <= 5 ms: %s", bench::Met(panelShare >= 0.5),
                bench::Met(median(panelP99) <= 5));
  std::printf("\n        whole road, window %zu (each message waits for its ACK): %s events/s against TCP "
              "1-byte request/answer %s/s: %.0f%%; target >= 50%%: %s\n",
              window, bench::Text(roadRate, "%.0f").c_str(), bench::Text(tcpRate, "%.0f").c_str(),
              100 * roadShare, bench::Met(roadShare >= 0.5));
  std::printf("        latency ms (median / p99): panel ACK %.3f / %.3f   host 1129 %.3f / %.3f   "
              "automation %.3f / %.3f\n",
              median(ackMedian), median(ackP99), median(hostMedian), median(hostP99),
              median(automationMedian), median(automationP99));
  if (fleet.BadReplies() != 0) std::printf("        bad replies: %llu\n",
                                           static_cast<unsigned long long>(fleet.BadReplies()));
  FreeHVNET();
}

}  // namespace

// The numbers of accounts of the scenarios may be given (default 1, 100 and 10,000).
int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("alarm road: panels -> UDP -> driver -> host and automation software (TCP, ACK mode); "
              "%zu rounds of %.1f s of each figure and ceiling, medians with the lowest and highest round\n",
              kRounds, bench::Seconds(kRoundTime));
  std::vector<size_t> scenarios;
  for (int i = 1; i < argc; ++i) scenarios.push_back(std::stoul(argv[i]));
  if (scenarios.empty()) scenarios = {1, 100, 10'000};
  for (size_t panels : scenarios) RunScenario(panels);
  return 0;
}
