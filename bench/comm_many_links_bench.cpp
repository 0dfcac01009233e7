// Many sites through the communication manager: 1, 10 and 100 sites, each linked to its own
// simulated panel over TCP on 127.0.0.1 and logged in, each panel sending 10 live reports a
// second. It prints the latency from a report leaving its panel to the manager's relayed
// new-events notice (0xA015) at the site manager's thread (median and 99th percentile), the
// process CPU time per link per second while the links are idle, and the resident memory per
// link (its panel simulator included).
//
// Measured in the same run: a platform post between two threads, and a bare request/answer
// through the network library (an owner thread that pushes an identify request to a logged-in
// panel and waits for its completion notice). Target: the relayed notice's median within
// twice the sum of those two medians.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "notice_owner.h"
#include "comm/events/event_list.h"
#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/manager/com_prog.h"
#include "comm/manager/communication_manager.h"
#include "comm/sites/sites.h"
#include "comm/window_target/window_target.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/bridge/hnp_api_connector.h"
#include "netmsg/message_units.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0003_messages.h"
#include "panel/panel_base.h"
#include "panel/panel_factory.h"
#include "platform/thread_messages.h"
#include "tools/peers/panel_sim.h"

namespace {

namespace em = comm::engine_messages;
using Clock = std::chrono::steady_clock;

// The WQ1550 panel and its decoder as the bench's stand-ins: the simulated panel's decoder
// under the family decoder's name.
class TWQ1550Panel : public panel::THalvion_Panel {
  NX_CLASS(TWQ1550Panel, panel::THalvion_Panel)
};
class THNPMonitoringWQ1550Class : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringWQ1550Class, monitoring::THNPMonitoringTest)
};
NX_DEFINE_CLASS(TWQ1550Panel)
NX_DEFINE_CLASS(THNPMonitoringWQ1550Class)

using bench::Micros;
using bench::Notice;
using bench::Of;
using bench::Percentiles;
using Owner = bench::NoticeOwner;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

netmsg::TNXMemoryStream StreamOf(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream stream;
  netmsg::MessageToStream(&message, &stream);
  stream.SetPosition(0);
  return stream;
}

// ---- The ceilings.

Percentiles PlatformPost() {
  Owner owner;
  std::vector<double> samples;
  for (int i = 0; i < 2000; ++i) {
    const auto sent = Clock::now();
    platform::PostThreadMessage(owner.id(), 0x7000, 0, i);
    owner.Wait([&](const Notice& n) { return n.lParam == i; });
    samples.push_back(Micros(owner.All().back().at - sent));
  }
  return Of(samples);
}

Percentiles LibraryRequestAnswer() {
  Owner owner;
  peers::PanelSim sim;
  uint16_t port = 0;
  if (!sim.ListenTcp(&port)) return {};
  netmsg::THNPCOM* com = netmsg::GetHNPCOM();
  uint32_t manager = 0;
  if (!com || com->Manager_Create(owner.id(), manager) < 0) return {};
  const auto exchange = [&](netmsg::TNXCustomMessage& request) {
    netmsg::TNXMemoryStream stream = StreamOf(request);
    const uint32_t number = request.MsgNumber;
    const auto sent = Clock::now();
    com->Manager_Push(manager, &stream);
    Clock::time_point at{};
    owner.Wait([&](const Notice& n) {
      if (n.message == em::kLibMsgCompleted && static_cast<uint32_t>(n.lParam) == number) at = n.at;
      return at != Clock::time_point{};
    });
    netmsg::TNXMemoryStream answer;
    com->Manager_Pop(static_cast<int32_t>(manager), static_cast<int32_t>(number), &answer);
    return Micros(at - sent);
  };
  for (auto& step : peers::TcpLoginSteps(port)) exchange(*step);
  std::vector<double> samples;
  for (int i = 0; i < 500; ++i) {
    netmsg::TNXPID0000_IdentifyMessage identify;
    samples.push_back(exchange(identify));
  }
  com->Manager_Delete(manager);
  return Of(samples);
}

// ---- The sites.

struct Site {
  comm::TAccount account;
  comm::TPanelInfo& info = *account.PanelInfo();
  std::unique_ptr<comm::TSite> site;
  peers::PanelSim sim;
  uintptr_t Id() const { return reinterpret_cast<uintptr_t>(site.get()); }
};

struct Figures {
  Percentiles latency;
  double idleCpuMsPerLinkSecond = 0;
  double residentKiBPerLink = 0;
  size_t reports = 0;
};

Figures Run(int count, double seconds) {
  Owner owner;
  // The site manager's window: its step codes arrive with the owner's other notices.
  const comm::TWindowHandle window = comm::RegisterWindowTarget([&](uint32_t Msg, uintptr_t W, intptr_t L) {
    owner.Keep({Msg, W, L, Clock::now()});
    return true;
  });
  Figures f;
  const double residentBefore = ResidentBytes();
  {
    comm::TCommunicationManager manager;
    manager.SetOwnerHandle(window);
    manager.SetOwnerThreadID(owner.id());
    manager.Start();
    std::vector<std::unique_ptr<Site>> sites;
    for (int i = 0; i < count; ++i) {
      auto s = std::make_unique<Site>();
      s->info.ProductID = 45397;
      s->info.Name = "Site " + std::to_string(i);
      panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanelOfClass("TWQ1550Panel");
      made->SetProductID(45397);
      s->info.LinkedObject = made.release();
      s->site = std::make_unique<comm::TSite>();
      s->site->SetAccount(&s->account);
      uint16_t port = 0;
      if (!s->sim.ListenTcp(&port) || manager.CreateComLink(s->site.get()) != 0) {
        std::printf("site %d could not be linked\n", i);
        return f;
      }
      s->site->SetComLinkCreated(true);
      comm::progress::THNPConnection sequence;
      for (auto& step : peers::TcpLoginSteps(port)) sequence.Batch.InMsgList.Add(std::move(step));
      netmsg::TNXMemoryStream stream;
      sequence.SaveToStream(stream);
      manager.Connect(s->site.get(), stream, 1);
      sites.push_back(std::move(s));
    }
    const auto stepOf = [&](Site& s, int32_t code) {
      return owner.Wait([&](const Notice& n) {
        return n.message == em::kLinkStep && n.wParam == s.Id() && n.lParam == code;
      });
    };
    for (auto& s : sites) {
      if (!stepOf(*s, em::step::kIdentifyDone) || manager.ContinueConnectionLogin(s->site.get()) != 0) return f;
    }
    for (auto& s : sites) {
      if (!stepOf(*s, em::step::kLoginDone)) return f;
      netmsg::TNXPID0003_RegisterLiveMessage registration;
      netmsg::TNXMemoryStream stream = StreamOf(registration);
      manager.WriteData(s->site.get(), stream, 12, false, 0, true, nullptr, false, false);
      s->sim.WaitForFrames("TNXPID0003_RegisterLiveMessage", 1, std::chrono::seconds(120));
    }
    f.residentKiBPerLink = (ResidentBytes() - residentBefore) / 1024.0 / count;

    // Idle: every link logged in, nothing to carry.
    const double cpuBefore = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    f.idleCpuMsPerLinkSecond = (ProcessCpuSeconds() - cpuBefore) * 1000.0 / 3.0 / count;

    // Load: 10 reports a second from every panel.
    owner.Clear();
    const size_t perSite = static_cast<size_t>(seconds * 10);
    for (auto& s : sites) s->sim.SendLiveReports(perSite, 10);
    std::vector<double> samples;
    for (auto& s : sites) {
      owner.WaitTotal(em::kLinkNewLiveEvents, s->Id(), static_cast<intptr_t>(perSite));
      const std::vector<Clock::time_point> sent = s->sim.LiveReportTimes();
      size_t report = 0;
      for (const Notice& n : owner.All()) {
        if (n.message != em::kLinkNewLiveEvents || n.wParam != s->Id()) continue;
        for (intptr_t k = 0; k < n.lParam && report < sent.size(); ++k, ++report) {
          samples.push_back(Micros(n.at - sent[report]));
        }
      }
      uint32_t left = 0;
      netmsg::TNXMemoryStream events;
      manager.GetLiveEvents(s->site.get(), events, 0, left);
    }
    f.reports = samples.size();
    f.latency = Of(samples);
    for (auto& s : sites) manager.DestroyComLink(s->site.get());
    manager.Close();
  }
  comm::UnregisterWindowTarget(window);
  return f;
}

}  // namespace

int main() {
  netmsg::RegisterNetmsgUnits();
  comm::RegisterCommEventClasses();
  comm::progress::RegisterComProgressClasses();
  monitoring::RegisterMonitoringClasses();
  monitoring::RegisterTestDecoder();
  comm::RegisterComProgClasses();
  comm::RegisterSiteClasses();
  netmsg::RegisterClass(TWQ1550Panel::StaticClassInfo());
  netmsg::RegisterClass(THNPMonitoringWQ1550Class::StaticClassInfo());
  hn_set_bind_address("127.0.0.1");

  // Three rounds in which the references and the site counts take turns; medians of the
  // rounds' figures (the memory per link: the largest, since later rounds reuse what the
  // first one took from the system).
  constexpr int kRounds = 3;
  const int counts[] = {1, 10, 100};
  std::vector<double> posts, libraries;
  std::vector<std::vector<Figures>> runs(std::size(counts));
  for (int round = 0; round < kRounds; ++round) {
    const Percentiles post = PlatformPost();
    const Percentiles library = LibraryRequestAnswer();
    posts.push_back(post.median);
    libraries.push_back(library.median);
    std::printf("round %d: platform post median %.1f us (p99 %.1f), library request/answer median %.1f us (p99 %.1f)\n",
                round + 1, post.median, post.p99, library.median, library.p99);
    for (size_t c = 0; c < std::size(counts); ++c) runs[c].push_back(Run(counts[c], 5.0));
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double post = median(posts), library = median(libraries);
  std::printf("platform post between threads: median %.1f us; library request/answer (identify, TCP): median %.1f us "
              "(medians of %d rounds)\n",
              post, library, kRounds);
  const double target = 2 * (post + library);
  for (size_t c = 0; c < std::size(counts); ++c) {
    std::vector<double> latency, p99, cpu, resident;
    size_t reports = 0;
    for (const Figures& f : runs[c]) {
      latency.push_back(f.latency.median);
      p99.push_back(f.latency.p99);
      cpu.push_back(f.idleCpuMsPerLinkSecond);
      resident.push_back(f.residentKiBPerLink);
      reports += f.reports;
    }
    const double m = median(latency);
    std::printf(
        "%3d sites: report to relayed 0xA015 median %.1f us, p99 %.1f us (%zu reports in %d rounds); idle CPU %.3f ms "
        "per link per second; resident %.0f KiB per link with its panel simulator; target median <= %.1f us: %s\n",
        counts[c], m, median(p99), reports, kRounds, median(cpu), *std::max_element(resident.begin(), resident.end()), target,
        reports > 0 && m <= target ? "met" : "not met");
  }
  return 0;
}
