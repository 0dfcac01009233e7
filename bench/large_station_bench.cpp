// The receiver at the size of a central station: one driver with 100 to 1,000,000 accounts.
//
// For each size, a fleet of simulated panel IP modules behind a few UDP sockets registers
// every account through real frames over 127.0.0.1 (transaction id, registration
// information, registration complete), then reports Contact ID events with a fixed number
// in flight while the automation software takes everything at once (no ACK/NAK). Each
// figure is measured in rounds that take turns with its ceiling (medians printed with the
// lowest and highest round), and each line says its target and whether it is met:
//   - registration rate, in parts, beside the UDP-bound rate of the same exchanges (three
//     request/answers per account between plain sockets, the fleet's number of sockets and
//     accounts in flight), and the state-machine CPU per registration exchange;
//   - bytes per account: resident set and heap in use, grown by the registrations;
//   - events per second over the whole table, beside plain UDP with the fleet's sockets and
//     the same window, and over the first 100 accounts of the same table; the panel's ACK
//     latency (median, 99th percentile); the state-machine CPU per report frame, and the
//     same thread's user and system time, page faults and switches off its core per frame
//     as the kernel counts them (the thread is named "state machine" for a profiler);
//   - one supervision pass (nobody lost, and every account lost at once), with the longest
//     wait of a thread that takes the driver lock every 0.2 ms while the pass runs and the
//     frames answered meanwhile;
//   - saving and loading the account file of that many accounts, and the panel's ACK latency
//     while the account file is written (in rounds with the same events without it).
// Beside them, with one account, the two roads with their ceilings:
//   panel side: frames answered per second and ACK latency against plain UDP sockets with
//               the same number of sockets (one panel sends from one) and in flight;
//   automation side: messages per second in ACK mode against a plain TCP request/answer of
//               one byte over loopback.
//
// Usage: large_station_bench [--sizes 100,10000,100000,1000000] [--seconds 1] [--rounds 3]
//        [--window 64] [--register-window 256] [--sockets 4] [--no-roads] [--no-sizes]
//        [--fill] [--mass-loss|--no-mass-loss] [--no-file] [--reports-before N]
//        [--road panel|automation]
// --seconds is the length of one round. Everybody lost at once runs at every size unless
// --no-mass-loss leaves it out. --road panel|automation runs that road alone,
// without its ceiling (for a profiler). --fill puts the accounts in through the host's
// InsertAccount instead of registering them (no events then): memory, supervision and the
// account file at sizes where registering would take too long. --reports-before N has every
// account report N times, the accounts in turn, before the event rounds (the rounds pick
// panels at random, so that at a million accounts most of their frames are otherwise an
// account's first).
#include <dirent.h>
#include <malloc.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "alarm_road_support.h"
#include "driver/driver_keys.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/nrx840.h"
#include "driver/sm_thread.h"
#include "driver/supervision.h"
#include "driver/testing/driver_support.h"
#include "platform/thread_messages.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_fleet.h"

namespace {

// The CPU time of the driver's state-machine thread: its wait (the one the driver lets a
// test put in) notes the thread's CPU clock the first time it runs.
std::atomic<clockid_t> gStateMachineClock{0};
std::atomic<bool> gStateMachineClockKnown{false};
std::atomic<int> gStateMachineThread{0};  // its kernel thread id

uint32_t NotingWait(std::span<platform::Waitable* const> handles, uint32_t timeoutMs, bool wakeOnQueue) {
  thread_local bool noted = false;
  if (!noted) {
    clockid_t clock;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
      gStateMachineClock.store(clock);
      gStateMachineClockKnown.store(true);
    }
    gStateMachineThread.store(static_cast<int>(::gettid()));
    pthread_setname_np(pthread_self(), "state machine");  // found by name in a profile
    noted = true;
  }
  return platform::MsgWaitForMultipleObjects(handles, timeoutMs, wakeOnQueue);
}

// Seconds of CPU the state-machine thread of the newest driver has used; -1 when unknown.
double StateMachineCpuSeconds() {
  if (!gStateMachineClockKnown.load()) return -1;
  timespec ts{};
  if (clock_gettime(gStateMachineClock.load(), &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// What the kernel counts for the state-machine thread: its user and system time (clock
// ticks), the page faults it took and the times it gave up or lost its core.
struct ThreadCounts {
  double userSeconds = 0, systemSeconds = 0;
  uint64_t minorFaults = 0, majorFaults = 0, voluntarySwitches = 0, forcedSwitches = 0;
  bool known = false;
};

ThreadCounts StateMachineCounts() {
  ThreadCounts c;
  const int tid = gStateMachineThread.load();
  if (tid == 0) return c;
  const std::string task = "/proc/self/task/" + std::to_string(tid);
  std::ifstream stat(task + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return c;
  const size_t close = line.rfind(')');  // the name may hold spaces
  if (close == std::string::npos) return c;
  std::istringstream fields(line.substr(close + 2));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  if (f.size() < 13) return c;
  // From the state on: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime.
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  c.minorFaults = std::stoull(f[7]);
  c.majorFaults = std::stoull(f[9]);
  c.userSeconds = static_cast<double>(std::stoull(f[11])) / tick;
  c.systemSeconds = static_cast<double>(std::stoull(f[12])) / tick;
  std::ifstream status(task + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) c.voluntarySwitches = std::stoull(line.substr(24));
    if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) c.forcedSwitches = std::stoull(line.substr(27));
  }
  c.known = true;
  return c;
}

// Microseconds of state-machine CPU per unit of work between two readings.
double MicrosecondsPer(double cpuBefore, double cpuAfter, size_t units) {
  if (cpuBefore < 0 || cpuAfter < 0 || units == 0) return -1;
  return (cpuAfter - cpuBefore) * 1e6 / static_cast<double>(units);
}

using bench::Clock;
using bench::Ms;
using bench::Of;
using bench::Percentiles;
using bench::RoundTrips;
using bench::Seconds;
using namespace std::chrono_literals;

constexpr char16_t kPassword[] = u"bench-pass";
constexpr uint32_t kSupervisionSeconds = 3600;  // nobody is lost unless the clock is shifted

struct Options {
  std::vector<size_t> sizes{100, 10'000, 100'000, 1'000'000};
  double seconds = 1;  // one round
  size_t rounds = 3;   // of each figure and of its ceiling, taking turns
  size_t window = 64;
  size_t registerWindow = 256;
  size_t sockets = 4;
  bool roads = true;
  bool bySize = true;
  bool fill = false;
  bool massLoss = true;  // a supervision pass with every account lost at once
  bool file = true;
  size_t reportsBefore = 0;  // reports from every account, in turn, before the event rounds
  std::string road;  // "panel" or "automation": only that road, without its ceiling (profiling)
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time of every thread of this process so far, in nanoseconds, by kernel thread id.
std::map<int, uint64_t> ThreadCpuNanoseconds() {
  std::map<int, uint64_t> times;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return times;
  while (const dirent* entry = ::readdir(dir)) {
    const int tid = std::atoi(entry->d_name);
    if (tid <= 0) continue;
    std::ifstream schedstat(std::string("/proc/self/task/") + entry->d_name + "/schedstat");
    uint64_t ns = 0;
    if (schedstat >> ns) times[tid] = ns;
  }
  ::closedir(dir);
  return times;
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// ---------------------------------------------------------------------------------------
// The host program: starts the channels when they are configured, fetches each account
// that registered and each event, takes each status change. Records nothing per message
// (so that its memory does not grow with the station), only counts.

constexpr uint32_t kDrainMarker = platform::WM_USER + 900;  // not a driver message

class BenchHost {
 public:
  BenchHost() {
    std::promise<platform::ThreadId> started;
    auto id = started.get_future();
    thread_ = std::thread([this, &started] {
      platform::EnsureMessageQueue();
      kernelId_ = static_cast<int>(::gettid());
      started.set_value(platform::CurrentThreadId());
      Run();
    });
    id_ = id.get();
  }
  ~BenchHost() { Stop(); }

  platform::ThreadId Id() const { return id_; }
  int KernelId() const { return kernelId_; }

  void Stop() {
    if (!thread_.joinable()) return;
    platform::PostThreadMessage(id_, platform::WM_QUIT, 0, 0);
    thread_.join();
  }

  // The next channel message of that number, 20 s at most.
  std::optional<platform::ThreadMessage> WaitFor(uint32_t number) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, 20s, [&] { return !channel_[number].empty(); })) return std::nullopt;
    const platform::ThreadMessage msg = channel_[number].front();
    channel_[number].pop_front();
    return msg;
  }

  // Waits until the host has handled every message posted to it before this call.
  void Drain() {
    const uint64_t ticket = ++drainPosted_;
    platform::PostThreadMessage(id_, kDrainMarker, static_cast<uintptr_t>(ticket), 0);
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 600s, [&] { return drainSeen_ >= ticket; });
  }

  std::atomic<uint64_t> registrations{0};
  std::atomic<uint64_t> events{0};
  std::atomic<uint64_t> messages{0};

 private:
  void Run() {
    platform::ThreadMessage msg;
    while (platform::GetMessage(msg)) {
      ++messages;
      React(msg);
    }
  }

  void Record(const platform::ThreadMessage& msg) {
    std::lock_guard lock(mutex_);
    channel_[msg.message].push_back(msg);
    changed_.notify_all();
  }

  void React(const platform::ThreadMessage& msg) {
    TNRX840* r = ReceiverSingleton();
    switch (msg.message) {
      case kDrainMarker: {
        std::lock_guard lock(mutex_);
        drainSeen_ = std::max<uint64_t>(drainSeen_, msg.wParam);
        changed_.notify_all();
        return;
      }
      case WM_WANConfigured:
      case WM_OutputDeviceConfigured:
        bench::StartConfiguredChannel(r, msg);
        Record(msg);
        return;
      case WM_WANListening:
      case WM_OutputListening:
      case WM_OutputConnected:
        Record(msg);
        return;
      case WM_AccountRegistration: {
        ++registrations;
        TRegisteredAccountInfo info{};
        if (r) r->GetRegisteredAccountFromID(&info, static_cast<int32_t>(msg.wParam));
        return;
      }
      case WM_NewEvent: {
        ++events;
        TReportingEventWithStatus record{};
        record.ReportingEvent.EventID = static_cast<int32_t>(msg.wParam);
        if (r) r->GetEventWithStatus(&record);
        return;
      }
      case WM_EventStatusChanged: {
        TGUID guid{};
        uint8_t status = 0;
        double at = 0;
        if (r) r->UpdateEventStatus(static_cast<int32_t>(msg.wParam), &guid, &status, &at);
        return;
      }
      default:
        return;
    }
  }

  platform::ThreadId id_ = 0;
  int kernelId_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint32_t, std::deque<platform::ThreadMessage>> channel_;
  std::atomic<uint64_t> drainPosted_{0};
  uint64_t drainSeen_ = 0;
};

// ---------------------------------------------------------------------------------------
// One receiver with a WAN on 127.0.0.1 and the simulated automation software on TCP.

class Station {
 public:
  Station(bool ackMode, bool receiverEvents) {
    InitHVNETEx(host_.Id(), false, 0);
    r_ = ReceiverSingleton();
    if (r_ == nullptr) return;
    r_->ConfigureHVNETPassword(kPassword, static_cast<int32_t>(std::char_traits<char16_t>::length(kPassword)));
    // Supervision passes run when the benchmark says so.
    if (r_->fMonitoringThread) r_->fMonitoringThread->SetPassDueTime(-36'000'000'000LL);
    bench::ConfigureStation(*r_, kSupervisionSeconds);
    if (receiverEvents) {
      // Account lost (17) and account number lost (6) go to the automation software.
      for (int32_t id : {17, 6}) {
        TReceiverEventStruct event{id, {'3', '5', '0'}, 1};
        r_->ConfigureReceiverEvent(&event);
      }
    }

    const TWAN_Parameters wan = hvnet_test::LoopbackWAN();
    r_->ConfigureWAN(&wan);
    if (!host_.WaitFor(WM_WANConfigured)) return;
    const auto listening = host_.WaitFor(WM_WANListening);
    if (!listening) return;
    wanPort_ = static_cast<uint16_t>(listening->wParam);

    TOutputDevice_Parameters output = bench::AutomationOutput(ackMode);
    r_->ConfigureOutputDevice(&output);
    if (!host_.WaitFor(WM_OutputListening)) return;

    peers::AutomationSimOptions options;
    options.trailer = bench::kTrailer;
    options.default_answer = ackMode ? peers::AutomationAnswer::Ack() : peers::AutomationAnswer::Silent();
    options.on_message = [this](const std::vector<uint8_t>&) { ++automationMessages; };
    automation_ = std::make_unique<peers::AutomationSim>(options);
    if (!automation_->ConnectTcp("127.0.0.1", output.IPParams.IPPort)) return;
    if (!host_.WaitFor(WM_OutputConnected)) return;
    ready_ = true;
  }

  ~Station() {
    FreeHVNET();
    automation_.reset();
    host_.Stop();
  }

  bool Ready() const { return ready_; }
  TNRX840& Receiver() { return *r_; }
  BenchHost& Host() { return host_; }
  uint16_t WanPort() const { return wanPort_; }

  std::atomic<uint64_t> automationMessages{0};

 private:
  BenchHost host_;
  TNRX840* r_ = nullptr;
  uint16_t wanPort_ = 0;
  std::unique_ptr<peers::AutomationSim> automation_;
  bool ready_ = false;
};

// ---------------------------------------------------------------------------------------
// Event reports with a fixed number in flight; panels picked at random.

struct ReportFigures {
  size_t sent = 0, answered = 0;
  double seconds = 0;
  Percentiles ackMs;
  double PerSecond() const { return seconds > 0 ? static_cast<double>(answered) / seconds : 0; }
};

class Reporter {
 public:
  Reporter(peers::IpModuleFleet& fleet, size_t panels)
      : fleet_(fleet), panels_(panels), sequences_(panels, 0) {
    fleet_.SetReportReplyHandler([this](size_t panel, uint16_t sequence, uint8_t) {
      const auto at = Clock::now();
      std::lock_guard lock(mutex_);
      const auto it = inFlight_.find(Key(panel, sequence));
      if (it == inFlight_.end()) return;
      if (recording_) latencies_.push_back(Ms(at - it->second));
      inFlight_.erase(it);
      ++answered_;
      freed_.notify_all();
    });
  }
  ~Reporter() { fleet_.SetReportReplyHandler(nullptr); }

  // Reports sent so far by every Run.
  uint64_t TotalSent() const { return totalSent_.load(); }

  // Sends for `seconds` (or until `stop`), `window` reports in flight, from panels picked
  // among the first `among` (0: all); `gate` may hold a send back (the automation road
  // keeps the driver's queue short with it). With `inTurn`, sends that many reports instead,
  // whatever the time, from every panel in turn from the first.
  ReportFigures Run(size_t window, double seconds, const std::atomic<bool>* stop = nullptr,
                    const std::function<bool()>& gate = nullptr, size_t among = 0, size_t inTurn = 0) {
    ReportFigures f;
    std::unique_lock lock(mutex_);
    latencies_.clear();
    answered_ = 0;
    recording_ = true;
    const auto start = Clock::now();
    while ((inTurn > 0 ? f.sent < inTurn : Seconds(Clock::now() - start) < seconds) && !(stop && stop->load())) {
      if (!freed_.wait_for(lock, 5s, [&] { return inFlight_.size() < window; })) break;  // stalled
      if (gate && !gate()) {
        lock.unlock();
        std::this_thread::sleep_for(20us);
        lock.lock();
        continue;
      }
      const size_t panel = inTurn > 0 ? f.sent % panels_ : Pick(among == 0 ? panels_ : std::min(among, panels_));
      const uint16_t sequence = sequences_[panel]++;
      inFlight_[Key(panel, sequence)] = Clock::now();
      ++f.sent;
      ++totalSent_;
      lock.unlock();
      fleet_.SendEventReport(panel, sequence, bench::RawEvent(panel, sequence));
      lock.lock();
    }
    freed_.wait_for(lock, 5s, [&] { return inFlight_.empty(); });
    f.seconds = Seconds(Clock::now() - start);
    f.answered = answered_;
    recording_ = false;
    f.ackMs = Of(latencies_);
    inFlight_.clear();  // lost ones are not waited for again
    return f;
  }

 private:
  static uint64_t Key(size_t panel, uint16_t sequence) { return (uint64_t{panel} << 16) | sequence; }
  size_t Pick(size_t among) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<size_t>(state_ % among);
  }

  peers::IpModuleFleet& fleet_;
  const size_t panels_;
  std::vector<uint16_t> sequences_;
  uint64_t state_ = 0x9E3779B97F4A7C15ULL;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::unordered_map<uint64_t, Clock::time_point> inFlight_;
  std::vector<double> latencies_;
  size_t answered_ = 0;
  bool recording_ = false;
  std::atomic<uint64_t> totalSent_{0};
};

// ---------------------------------------------------------------------------------------
// A supervision pass, watched by a thread that takes the driver lock every 0.2 ms.

// A thread that takes the driver lock every 0.2 ms until stopped: the longest it waited and
// how often it tried.
class LockProbe {
 public:
  explicit LockProbe(TNRX840& r)
      : thread_([this, &r] {
          while (!stop_) {
            const auto asked = Clock::now();
            r.CS.lock();
            const double waited = Ms(Clock::now() - asked);
            r.CS.unlock();
            longestMs_ = std::max(longestMs_, waited);
            ++tries_;
            std::this_thread::sleep_for(200us);
          }
        }) {}
  ~LockProbe() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // After Stop.
  double LongestMs() const { return longestMs_; }
  size_t Tries() const { return tries_; }

 private:
  std::atomic<bool> stop_{false};
  double longestMs_ = 0;
  size_t tries_ = 0;
  std::thread thread_;
};

struct PassFigures {
  double passMs = 0;
  double longestWaitMs = 0;
  size_t probes = 0;
  size_t framesAnswered = 0;
  TSupervisionPassFigures inside;  // the pass's own count of slices and longest hold
};

PassFigures MeasurePass(Station& station, Reporter* reporter, size_t window) {
  TNRX840& r = station.Receiver();
  std::atomic<bool> stop{false};
  LockProbe probe(r);
  ReportFigures frames;
  std::thread reports;
  if (reporter != nullptr)
    reports = std::thread([&] { frames = reporter->Run(window, 3600, &stop); });
  std::this_thread::sleep_for(20ms);  // both under way
  const auto start = Clock::now();
  PassFigures f;
  f.inside = RunSupervisionPass(r);  // what the monitoring thread runs
  f.passMs = Ms(Clock::now() - start);
  stop = true;
  probe.Stop();
  if (reports.joinable()) reports.join();
  f.longestWaitMs = probe.LongestMs();
  f.probes = probe.Tries();
  f.framesAnswered = frames.answered;
  return f;
}

// ---------------------------------------------------------------------------------------
// One station size

void FillByInsert(TNRX840& r, size_t n) {
  // Accounts as the host hands them over at start-up (InsertAccount), with the same MAC
  // addresses and numbers the fleet would register. Their keys come enciphered with the
  // installation's account key, which must exist first.
  std::string key;
  hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kEncipher, key);
  for (size_t i = 0; i < n; ++i) {
    TRegisteredAccountEx record{};
    record.RegisteredAccount.AccountID = static_cast<int32_t>(i + 1);
    const uint8_t mac[6] = {0x02, 0xFE, static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
                            static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    std::memcpy(record.RegisteredAccount.MACAddress, mac, 6);
    const uint8_t number[4] = {static_cast<uint8_t>(i >> 24), static_cast<uint8_t>(i >> 16),
                               static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    std::memcpy(record.RegisteredAccount.AccountNo, number, 4);
    record.RegisteredAccount.ProfileID = 1;
    r.InsertAccount(&record, tartIP);
  }
}

// What one account takes, part by part: the object (with its index entry), the heap blocks
// of its streams, its share of the index tables and of the list's slots.
void PrintAccountBytes(TNRX840& r, size_t count) {
  std::lock_guard guard(r.CS);
  const TNXIPRAccount* a = r.fAccounts.GetItem(0);
  auto block = [](const void* p) { return p != nullptr ? malloc_usable_size(const_cast<void*>(p)) + 8 : 0; };
  const size_t object = block(a);
  size_t streams = 0;
  // The key, last address and MAC address are held in the object unless longer than usual.
  for (const auto* v : {&a->fAccountNo, &a->fModuleInfo, &a->fPanelInfo, &a->fPanelSerialNo, &a->fModuleSerialNo})
    streams += block(v->data());
  if (a->fAccountKey.on_heap()) streams += block(a->fAccountKey.data());
  if (a->fLastIPAddress.on_heap()) streams += block(a->fLastIPAddress.data());
  if (a->fMACAddress.on_heap()) streams += block(a->fMACAddress.data());
  streams += block(a->fLastPhoneNumber.capacity() > 15 ? a->fLastPhoneNumber.data() : nullptr);
  const double tables = static_cast<double>(r.fAccounts.IndexTableBytes()) / static_cast<double>(count);
  const double slots = static_cast<double>(r.fAccounts.GetCapacity()) * sizeof(void*) / static_cast<double>(count);
  std::printf("     of which: object %zu B (index entry %zu B inside), streams %zu B, index tables %.0f B, "
              "list slots %.0f B: %.0f B\n",
              object, sizeof(TAccountIndexEntry), streams, tables, slots,
              static_cast<double>(object + streams) + tables + slots);
}

// Registration in `rounds` parts, each after a round of the UDP-bound rate of the same
// exchanges: three request/answers per account over the fleet's sockets with the same
// number of accounts in flight.
struct RegistrationFigures {
  size_t registered = 0;
  double seconds = 0;
  double cpuMicrosecondsPerExchange = -1;
  std::vector<double> rates, ceilings;  // accounts per second, round by round
  // Processor time per registration in microseconds, over all parts, by thread: the
  // state-machine thread, the host's, the fleet's receive threads, the fleet's registering
  // thread (this one: it starts the panels and wakes at their replies), every other thread
  // (the network library's) and the busiest of those; and the whole process.
  double stateMachineUs = 0, hostUs = 0, fleetUs = 0, starterUs = 0, otherUs = 0, busiestOtherUs = 0,
         processUs = 0;
};

RegistrationFigures RegisterInRounds(Station& station, peers::IpModuleFleet& fleet, size_t n,
                                     size_t sockets, const Options& o) {
  RegistrationFigures f;
  const size_t parts = std::max<size_t>(1, std::min(o.rounds, n));
  double cpu = 0;
  bool cpuKnown = true;
  std::map<int, uint64_t> threadNs;  // each thread's time in the parts
  for (size_t part = 0; part < parts; ++part) {
    const size_t first = n * part / parts, count = n * (part + 1) / parts - first;
    station.Host().Drain();  // the host's backlog does not weigh on the ceiling
    const size_t inFlight = std::min(o.registerWindow, count);
    f.ceilings.push_back(bench::UdpCeiling(inFlight, o.seconds, sockets).perSecond / 3);
    const std::map<int, uint64_t> threadsBefore = ThreadCpuNanoseconds();
    const double cpuBefore = StateMachineCpuSeconds();
    const auto start = Clock::now();
    const size_t registered = fleet.RegisterRange(
        first, count, std::chrono::milliseconds(static_cast<int64_t>(60'000 + count / 5)), o.registerWindow);
    const double seconds = Seconds(Clock::now() - start);
    const double cpuAfter = StateMachineCpuSeconds();
    for (const auto& [tid, ns] : ThreadCpuNanoseconds()) {
      const auto before = threadsBefore.find(tid);
      threadNs[tid] += ns - (before == threadsBefore.end() ? 0 : std::min(ns, before->second));
    }
    if (cpuBefore < 0 || cpuAfter < 0) cpuKnown = false;
    cpu += cpuAfter - cpuBefore;
    f.registered += registered;
    f.seconds += seconds;
    f.rates.push_back(static_cast<double>(registered) / seconds);
  }
  // A registration is three request/answer exchanges.
  if (cpuKnown && f.registered > 0) f.cpuMicrosecondsPerExchange = cpu * 1e6 / static_cast<double>(f.registered * 3);
  if (f.registered > 0) {
    const std::vector<int> fleetThreads = fleet.ThreadIds();
    const double per = 1e-3 / static_cast<double>(f.registered);
    for (const auto& [tid, ns] : threadNs) {
      const double us = static_cast<double>(ns) * per;
      f.processUs += us;
      if (tid == gStateMachineThread.load()) {
        f.stateMachineUs += us;
      } else if (tid == station.Host().KernelId()) {
        f.hostUs += us;
      } else if (std::find(fleetThreads.begin(), fleetThreads.end(), tid) != fleetThreads.end()) {
        f.fleetUs += us;
      } else if (tid == static_cast<int>(::gettid())) {
        f.starterUs += us;
      } else {
        f.otherUs += us;
        f.busiestOtherUs = std::max(f.busiestOtherUs, us);
      }
    }
  }
  return f;
}

// Events with the automation software taking everything at once, in alternating rounds:
// the UDP ceiling with the fleet's sockets and the same window, the events of panels picked
// over the whole table, and (above 100 accounts) those of the first 100 panels of the same
// table, the two sizes taking turns on which goes first.
void EventsInRounds(Station& station, Reporter& reporter, size_t n, size_t sockets, const Options& o) {
  constexpr size_t kFew = 100;
  std::vector<double> udp, all, allMedian, allP99, cpu, few, fewP99;
  std::vector<double> userUs, systemUs, faults, switches;
  size_t answered = 0, sent = 0;
  const uint64_t automationBefore = station.automationMessages.load();
  auto run = [&](size_t among, std::vector<double>& rate, std::vector<double>& p99, bool whole) {
    station.Host().Drain();
    const double cpuBefore = StateMachineCpuSeconds();
    const ThreadCounts countsBefore = StateMachineCounts();
    const ReportFigures f = reporter.Run(o.window, o.seconds, nullptr, nullptr, among);
    const double cpuAfter = StateMachineCpuSeconds();
    const ThreadCounts countsAfter = StateMachineCounts();
    rate.push_back(f.PerSecond());
    p99.push_back(f.ackMs.p99);
    answered += f.answered;
    sent += f.sent;
    if (!whole) return;
    allMedian.push_back(f.ackMs.median);
    cpu.push_back(MicrosecondsPer(cpuBefore, cpuAfter, f.answered));
    if (countsBefore.known && countsAfter.known && f.answered > 0) {
      const double per = 1.0 / static_cast<double>(f.answered);
      userUs.push_back((countsAfter.userSeconds - countsBefore.userSeconds) * 1e6 * per);
      systemUs.push_back((countsAfter.systemSeconds - countsBefore.systemSeconds) * 1e6 * per);
      faults.push_back(static_cast<double>(countsAfter.minorFaults + countsAfter.majorFaults -
                                           countsBefore.minorFaults - countsBefore.majorFaults) * per);
      switches.push_back(static_cast<double>(countsAfter.voluntarySwitches + countsAfter.forcedSwitches -
                                             countsBefore.voluntarySwitches - countsBefore.forcedSwitches) * per);
    }
  };
  for (size_t round = 0; round < o.rounds; ++round) {
    station.Host().Drain();
    udp.push_back(bench::UdpCeiling(o.window, o.seconds, sockets).perSecond);
    if (n > kFew && round % 2 == 1) run(kFew, few, fewP99, false);
    run(0, all, allP99, true);
    if (n > kFew && round % 2 == 0) run(kFew, few, fewP99, false);
  }
  station.Host().Drain();
  // The automation software takes the events after the host: the count is read once it has
  // them all (or after 10 s, when one would be missing), not while the last are on their way.
  const auto automationGot = [&] { return station.automationMessages.load() - automationBefore; };
  const auto waitFrom = Clock::now();
  while (automationGot() < answered && Clock::now() - waitFrom < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const bench::Spread rate = bench::SpreadOf(all), ceiling = bench::SpreadOf(udp);
  const bench::Spread p99 = bench::SpreadOf(allP99), frameCpu = bench::SpreadOf(cpu);
  std::printf("   events over all %zu accounts: %s events/s (window %zu; in all rounds %zu of %zu answered, "
              "automation got %llu) against UDP %s/s (%zu sockets, same window): %.0f%%\n",
              n, bench::Text(rate, "%.0f").c_str(), o.window, answered, sent,
              static_cast<unsigned long long>(automationGot()), bench::Text(ceiling, "%.0f").c_str(), sockets,
              ceiling.median > 0 ? 100 * rate.median / ceiling.median : 0);
  std::printf("   panel ACK ms median %.3f, p99 %s; target p99 <= 5 ms: %s\n",
              bench::SpreadOf(allMedian).median, bench::Text(p99, "%.3f").c_str(), bench::Met(p99.median <= 5));
  std::printf("   state-machine CPU per report frame: %s us; target <= 10 us: %s\n",
              bench::Text(frameCpu, "%.1f").c_str(), bench::Met(frameCpu.median >= 0 && frameCpu.median <= 10));
  if (!userUs.empty())
    std::printf("   the same thread per report frame: user %s us, system %s us (clock ticks); page faults %s; "
                "switches off its core %s\n",
                bench::Text(bench::SpreadOf(userUs), "%.1f").c_str(), bench::Text(bench::SpreadOf(systemUs), "%.1f").c_str(),
                bench::Text(bench::SpreadOf(faults), "%.3f").c_str(), bench::Text(bench::SpreadOf(switches), "%.3f").c_str());
  if (!few.empty()) {
    const bench::Spread fewRate = bench::SpreadOf(few);
    const double share = fewRate.median > 0 ? rate.median / fewRate.median : 0;
    std::printf("   events over %zu of the same accounts: %s events/s (ACK p99 %s ms); the %zu-account "
                "rate is %.0f%% of it; target >= 90%%: %s\n",
                kFew, bench::Text(fewRate, "%.0f").c_str(), bench::Text(bench::SpreadOf(fewP99), "%.3f").c_str(),
                n, 100 * share, bench::Met(share >= 0.9));
  }
}

// Every account reports `o.reportsBefore` times, the accounts in turn, before the event
// rounds: a frame then finds its account with reports taken before (the queue of its taken
// reports in a block of its own), as at a station whose panels have reported for a while,
// instead of mostly an account's first report. The rounds start once the automation
// software has every event of these reports.
void ReportEveryAccount(Station& station, Reporter& reporter, size_t n, const Options& o) {
  station.Host().Drain();
  const uint64_t automationBefore = station.automationMessages.load();
  const auto start = Clock::now();
  const ReportFigures f = reporter.Run(o.window, 0, nullptr, nullptr, 0, n * o.reportsBefore);
  const auto automationGot = [&] { return station.automationMessages.load() - automationBefore; };
  uint64_t seen = automationGot();
  for (auto lastProgress = Clock::now(); seen < f.answered && Clock::now() - lastProgress < 5s;) {
    std::this_thread::sleep_for(2ms);
    if (const uint64_t now = automationGot(); now != seen) seen = now, lastProgress = Clock::now();
  }
  station.Host().Drain();
  std::printf("   reports before the rounds: %zu from each account in turn, %zu of %zu answered, automation "
              "got %llu, in %.1f s\n",
              o.reportsBefore, f.answered, f.sent, static_cast<unsigned long long>(seen),
              Seconds(Clock::now() - start));
}

// The account file written while the panels report over the whole table (what the driver's
// own save thread runs after a burst of registrations), in rounds that take turns with the
// same events without a save: the save's length, the longest wait of a thread that takes the
// driver lock every 0.2 ms while the save runs, and the panel's ACK latency in both. A round
// with a save lasts at least one round's length and until the save has ended.
void SaveWhileReporting(Station& station, Reporter& reporter, const Options& o, const std::string& folder) {
  TNRX840& r = station.Receiver();
  const std::string path = folder + "/HVNET.acc";
  hvnet::SetAccountFilePath(path);
  r.fUseACCStorage = true;
  std::vector<double> plainP99, plainRate, savingP99, savingRate, saveMs, waitMs;
  size_t failed = 0;
  for (size_t round = 0; round < o.rounds; ++round) {
    station.Host().Drain();
    const ReportFigures plain = reporter.Run(o.window, o.seconds);
    plainP99.push_back(plain.ackMs.p99);
    plainRate.push_back(plain.PerSecond());
    station.Host().Drain();
    std::atomic<bool> stop{false};
    LockProbe probe(r);
    ReportFigures f;
    const auto roundStart = Clock::now();
    std::thread reports([&] { f = reporter.Run(o.window, 3600, &stop); });
    std::this_thread::sleep_for(50ms);  // the reports under way
    const auto start = Clock::now();
    if (r.SaveAccountsToFile(path) != 0) ++failed;
    saveMs.push_back(Ms(Clock::now() - start));
    probe.Stop();
    waitMs.push_back(probe.LongestMs());
    while (Seconds(Clock::now() - roundStart) < o.seconds) std::this_thread::sleep_for(1ms);
    stop = true;
    reports.join();
    savingP99.push_back(f.ackMs.p99);
    savingRate.push_back(f.PerSecond());
  }
  r.fUseACCStorage = false;
  std::remove(path.c_str());
  const bench::Spread p99 = bench::SpreadOf(savingP99);
  std::printf("   account file saved while reporting (%zu rounds, %zu failed): save %s ms, longest wait for "
              "the driver lock meanwhile %s ms; panel ACK p99 %s ms (%s events/s) against %s ms (%s "
              "events/s) without the save; target p99 <= 5 ms: %s\n",
              o.rounds, failed, bench::Text(bench::SpreadOf(saveMs), "%.1f").c_str(),
              bench::Text(bench::SpreadOf(waitMs), "%.2f").c_str(), bench::Text(p99, "%.3f").c_str(),
              bench::Text(bench::SpreadOf(savingRate), "%.0f").c_str(),
              bench::Text(bench::SpreadOf(plainP99), "%.3f").c_str(),
              bench::Text(bench::SpreadOf(plainRate), "%.0f").c_str(), bench::Met(p99.median <= 5));
}

void RunSize(size_t n, const Options& o, const std::string& folder) {
  std::printf("\n== %zu accounts\n", n);
  const bool massLoss = o.massLoss;
  Station station(false, massLoss);
  if (!station.Ready()) {
    std::printf("   the station did not come up\n");
    return;
  }
  TNRX840& r = station.Receiver();
  peers::IpModuleFleetOptions fleetOptions;
  fleetOptions.panels = n;
  fleetOptions.password = "bench-pass";
  fleetOptions.sockets = o.sockets;
  const size_t sockets = std::max<size_t>(1, std::min(o.sockets, n));  // the sockets the panels use
  peers::IpModuleFleet fleet(fleetOptions);
  std::string error;
  if (!o.fill && !fleet.Open("127.0.0.1", station.WanPort(), &error)) {
    std::printf("   fleet: %s\n", error.c_str());
    return;
  }
  std::unique_ptr<Reporter> reporter;
  if (!o.fill) reporter = std::make_unique<Reporter>(fleet, n);
  station.Host().Drain();
  malloc_trim(0);
  const size_t rss0 = ResidentBytes(), heap0 = HeapBytes();

  // Registration (or insertion)
  size_t registered = 0;
  if (o.fill) {
    const auto start = Clock::now();
    FillByInsert(r, n);
    registered = static_cast<size_t>(r.GetRegisteredAccountCount());
    const double seconds = Seconds(Clock::now() - start);
    station.Host().Drain();
    std::printf("   InsertAccount: %zu of %zu in %.2f s = %.0f accounts/s\n", registered, n, seconds,
                static_cast<double>(registered) / seconds);
  } else {
    const RegistrationFigures f = RegisterInRounds(station, fleet, n, sockets, o);
    registered = f.registered;
    const auto end = Clock::now();
    station.Host().Drain();
    const bench::Spread rate = bench::SpreadOf(f.rates), ceiling = bench::SpreadOf(f.ceilings);
    const double share = ceiling.median > 0 ? rate.median / ceiling.median : 0;
    std::printf("   registration: %zu of %zu in %.2f s = %.0f accounts/s (host done %.2f s after); in %zu "
                "parts %s accounts/s against the UDP-bound rate %s accounts/s (3 request/answers each, "
                "%zu sockets, %zu in flight): %.0f%%; target >= 50,000/s or >= 80%% of the UDP-bound rate: %s\n",
                registered, n, f.seconds, static_cast<double>(registered) / f.seconds,
                Seconds(Clock::now() - end), f.rates.size(), bench::Text(rate, "%.0f").c_str(),
                bench::Text(ceiling, "%.0f").c_str(), sockets, o.registerWindow, 100 * share,
                bench::Met(rate.median >= 50'000 || share >= 0.8));
    std::printf("   state-machine CPU per registration exchange: %.1f us; target <= 10 us: %s\n",
                f.cpuMicrosecondsPerExchange,
                bench::Met(f.cpuMicrosecondsPerExchange >= 0 && f.cpuMicrosecondsPerExchange <= 10));
    std::printf("   CPU per registration: %.0f us in all = state machine %.0f, the other driver and library "
                "threads %.0f (the busiest %.0f), host %.0f; fleet %.0f (receive threads) + %.0f (its "
                "registering thread)\n",
                f.processUs, f.stateMachineUs, f.otherUs, f.busiestOtherUs, f.hostUs, f.fleetUs, f.starterUs);
  }
  if (registered == 0) return;
  malloc_trim(0);  // what the ceilings' threads took and gave back is not the accounts'
  const size_t rss1 = ResidentBytes(), heap1 = HeapBytes();
  const double resident = static_cast<double>(rss1 - std::min(rss1, rss0)) / static_cast<double>(registered);
  // Below 10,000 accounts the resident set moves by more than the accounts take.
  std::printf("   memory per account: resident %.0f B, heap %.0f B; target resident < 1 KB: %s\n", resident,
              static_cast<double>(heap1 - std::min(heap1, heap0)) / static_cast<double>(registered),
              registered < 10'000 ? "too few accounts to tell" : bench::Met(resident < 1024));
  PrintAccountBytes(r, registered);

  if (reporter && o.reportsBefore > 0) ReportEveryAccount(station, *reporter, n, o);
  if (reporter) EventsInRounds(station, *reporter, n, sockets, o);
  if (reporter && o.file) SaveWhileReporting(station, *reporter, o, folder);

  // Supervision: a pass that finds nobody lost
  {
    const PassFigures p = MeasurePass(station, reporter.get(), o.window);
    std::printf("   supervision pass, nobody lost: %.1f ms in %d slices, longest hold %.2f ms; longest "
                "wait for the driver lock %.2f ms (%zu tries); %zu frames answered meanwhile\n",
                p.passMs, p.inside.Slices, p.inside.LongestHoldMicroseconds / 1000.0, p.longestWaitMs,
                p.probes, p.framesAnswered);
  }

  // The account file
  if (o.file) {
    const std::string path = folder + "/bench.acc";
    LockProbe probe(r);  // while the save runs
    std::this_thread::sleep_for(5ms);
    auto t0 = Clock::now();
    const int32_t saved = r.SaveToFile(path, true);
    const double saveSeconds = Seconds(Clock::now() - t0);
    probe.Stop();
    station.Host().Drain();
    const uint64_t registrationsBefore = station.Host().registrations.load();
    t0 = Clock::now();
    const double cpu0 = ThreadCpuSeconds();
    const int32_t loaded = r.LoadFromFile(path, true);
    const double loadCpu = ThreadCpuSeconds() - cpu0;
    const double loadSeconds = Seconds(Clock::now() - t0);
    station.Host().Drain();
    std::printf("   account file: save %.2f s (%s; longest wait for the driver lock meanwhile %.2f ms), load "
                "%.2f s, %.2f s CPU (%s), %d accounts after, host fetched %llu\n",
                saveSeconds, saved == 0 ? "ok" : "failed", probe.LongestMs(), loadSeconds, loadCpu,
                loaded == 0 ? "ok" : "failed", r.GetRegisteredAccountCount(),
                static_cast<unsigned long long>(station.Host().registrations.load() - registrationsBefore));
    std::remove(path.c_str());
  }

  // Supervision: every account lost at once (17 and 6 for each, to the automation software);
  // the events it raises flow out afterwards at the road's rate (waited for two minutes at
  // most, or until they stop coming for five seconds).
  if (massLoss) {
    r.fSupervisionClockShift += static_cast<int64_t>(kSupervisionSeconds + 60) * 1000;
    const uint64_t eventsBefore = station.Host().events.load();
    const uint64_t automationBefore = station.automationMessages.load();
    const PassFigures p = MeasurePass(station, nullptr, o.window);
    const uint64_t expected = 2 * static_cast<uint64_t>(std::max(p.inside.Lost, 0));
    const auto t0 = Clock::now();
    // The losses the pass left pending flow out through the state-machine thread.
    while (r.PendingLossCount() > 0 && Clock::now() - t0 < 120s) std::this_thread::sleep_for(1ms);
    auto fetched = [&] { return station.Host().events.load() - eventsBefore; };
    uint64_t seen = fetched();
    auto lastProgress = Clock::now();
    while (seen < expected && Clock::now() - t0 < 120s && Clock::now() - lastProgress < 5s) {
      std::this_thread::sleep_for(10ms);
      const uint64_t now = fetched();
      if (now != seen) lastProgress = Clock::now();
      seen = now;
    }
    station.Host().Drain();
    // The automation software's messages still on their way (until none came for 3 s).
    auto automation = [&] { return station.automationMessages.load() - automationBefore; };
    for (uint64_t last = 0, idle = 0; idle < 3000 && automation() < fetched(); ++idle) {
      if (const uint64_t now = automation(); now != last) last = now, idle = 0;
      std::this_thread::sleep_for(1ms);
    }
    const double after = Seconds(Clock::now() - t0);
    const double holdMs = p.inside.LongestHoldMicroseconds / 1000.0;
    std::printf("   supervision pass, everybody lost: %.1f ms in %d slices, %d lost, longest hold %.2f ms; "
                "longest wait for the driver lock %.2f ms; target pass < 1 s with holds <= 10 ms: %s\n"
                "      host fetched %llu of %llu receiver events, automation got %llu (%.1f s after the pass)\n",
                p.passMs, p.inside.Slices, p.inside.Lost, holdMs, p.longestWaitMs,
                bench::Met(p.passMs < 1000 && holdMs <= 10), static_cast<unsigned long long>(fetched()),
                static_cast<unsigned long long>(expected), static_cast<unsigned long long>(automation()), after);
  }
}

// ---------------------------------------------------------------------------------------
// The two roads with one account, each in alternating rounds with its ceiling

void RunRoads(const Options& o) {
  std::printf("\n== one account: the two roads and their ceilings (%zu rounds of %.1f s each, medians "
              "with the lowest and highest round)\n",
              o.rounds, o.seconds);
  const bool ceilings = o.road.empty();
  for (size_t window : {size_t{1}, o.window}) {
    if (o.road == "automation" || (o.road == "panel" && window != o.window)) continue;
    Station station(false, false);
    if (!station.Ready()) return;
    peers::IpModuleFleetOptions fleetOptions;
    fleetOptions.panels = 1;
    fleetOptions.password = "bench-pass";
    peers::IpModuleFleet fleet(fleetOptions);  // one panel: one socket, as the ceiling's
    fleet.Open("127.0.0.1", station.WanPort());
    fleet.RegisterAll(10s, 1);
    Reporter reporter(fleet, 1);
    std::vector<double> rate, ackMedian, ackP99, cpu, udp, udpMedian, udpP99;
    for (size_t round = 0; round < o.rounds; ++round) {
      if (ceilings) {
        const RoundTrips u = bench::UdpCeiling(window, o.seconds, 1);
        udp.push_back(u.perSecond);
        udpMedian.push_back(u.latencyMs.median);
        udpP99.push_back(u.latencyMs.p99);
      }
      const double cpuBefore = StateMachineCpuSeconds();
      const ReportFigures f = reporter.Run(window, o.seconds);
      const double cpuAfter = StateMachineCpuSeconds();
      rate.push_back(f.PerSecond());
      ackMedian.push_back(f.ackMs.median);
      ackP99.push_back(f.ackMs.p99);
      cpu.push_back(MicrosecondsPer(cpuBefore, cpuAfter, f.answered));
    }
    const bench::Spread figure = bench::SpreadOf(rate), ceiling = bench::SpreadOf(udp);
    const bench::Spread frameCpu = bench::SpreadOf(cpu);
    const double share = ceiling.median > 0 ? figure.median / ceiling.median : 0;
    std::printf("   panel side, window %3zu: %s frames answered/s (ACK ms median %.3f p99 %.3f)", window,
                bench::Text(figure, "%.0f").c_str(), bench::SpreadOf(ackMedian).median,
                bench::SpreadOf(ackP99).median);
    if (ceilings) {
      std::printf(" against UDP %s/s (1 socket, same window; ms %.3f / %.3f): %.0f%%",
                  bench::Text(ceiling, "%.0f").c_str(), bench::SpreadOf(udpMedian).median,
                  bench::SpreadOf(udpP99).median, 100 * share);
      if (window == 64) std::printf("; target >= 50%%: %s", bench::Met(share >= 0.5));
    }
    std::printf("\n      state-machine CPU per frame %s us; target <= 10 us: %s\n",
                bench::Text(frameCpu, "%.1f").c_str(), bench::Met(frameCpu.median >= 0 && frameCpu.median <= 10));
  }
  if (o.road != "panel") {
    Station station(true, false);
    if (!station.Ready()) return;
    peers::IpModuleFleetOptions fleetOptions;
    fleetOptions.panels = 1;
    fleetOptions.password = "bench-pass";
    peers::IpModuleFleet fleet(fleetOptions);
    fleet.Open("127.0.0.1", station.WanPort());
    fleet.RegisterAll(10s, 1);
    Reporter reporter(fleet, 1);
    std::vector<double> rate, tcp, tcpMedian, tcpP99;
    for (size_t round = 0; round < o.rounds; ++round) {
      if (ceilings) {
        const RoundTrips t = bench::TcpCeiling(o.seconds);
        tcp.push_back(t.perSecond);
        tcpMedian.push_back(t.latencyMs.median);
        tcpP99.push_back(t.latencyMs.p99);
      }
      const uint64_t before = station.automationMessages.load();
      const uint64_t sentBefore = reporter.TotalSent();
      const auto start = Clock::now();
      // The panel keeps the driver's output queue fed, never more than 64 ahead.
      reporter.Run(o.window, o.seconds, nullptr, [&] {
        return reporter.TotalSent() - sentBefore < station.automationMessages.load() - before + 64;
      });
      const double seconds = Seconds(Clock::now() - start);
      rate.push_back(static_cast<double>(station.automationMessages.load() - before) / seconds);
      // What the panel sent ahead reaches the automation software before the next round.
      const auto drained = Clock::now();
      while (station.automationMessages.load() - before < reporter.TotalSent() - sentBefore &&
             Clock::now() - drained < 2s)
        std::this_thread::sleep_for(1ms);
    }
    const bench::Spread figure = bench::SpreadOf(rate), ceiling = bench::SpreadOf(tcp);
    const double share = ceiling.median > 0 ? figure.median / ceiling.median : 0;
    std::printf("   automation side, ACK mode: %s messages/s", bench::Text(figure, "%.0f").c_str());
    if (ceilings)
      std::printf(" against TCP 1-byte request/answer %s/s (ms %.3f / %.3f): %.0f%%; target >= 50%%: %s",
                  bench::Text(ceiling, "%.0f").c_str(), bench::SpreadOf(tcpMedian).median,
                  bench::SpreadOf(tcpP99).median, 100 * share, bench::Met(share >= 0.5));
    std::printf("\n");
  }
}

std::vector<size_t> ParseSizes(const char* text) {
  std::vector<size_t> sizes;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(p, &end, 10);
    if (end == p) break;
    sizes.push_back(static_cast<size_t>(v));
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--sizes") o.sizes = ParseSizes(next());
    else if (a == "--seconds") o.seconds = std::atof(next());
    else if (a == "--rounds") o.rounds = std::max<size_t>(1, std::strtoull(next(), nullptr, 10));
    else if (a == "--window") o.window = std::max<size_t>(1, std::strtoull(next(), nullptr, 10));
    else if (a == "--register-window") o.registerWindow = std::max<size_t>(1, std::strtoull(next(), nullptr, 10));
    else if (a == "--sockets") o.sockets = std::max<size_t>(1, std::strtoull(next(), nullptr, 10));
    else if (a == "--no-roads") o.roads = false;
    else if (a == "--no-sizes") o.bySize = false;
    else if (a == "--fill") o.fill = true;
    else if (a == "--no-mass-loss") o.massLoss = false;
    else if (a == "--mass-loss") o.massLoss = true;
    else if (a == "--no-file") o.file = false;
    else if (a == "--reports-before") o.reportsBefore = std::strtoull(next(), nullptr, 10);
    else if (a == "--road") o.road = next(), o.bySize = false;
    else {
      std::printf("usage: %s [--sizes 100,10000,100000,1000000] [--seconds 1] [--rounds 3] [--window 64] "
                  "[--register-window 256] [--sockets 4] [--no-roads] [--no-sizes] [--fill] "
                  "[--mass-loss|--no-mass-loss] [--no-file] [--reports-before N] [--road panel|automation]\n", argv[0]);
      return 2;
    }
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  TSMThread::SetWaitFunction(&NotingWait);
  // The account file needs the installation's account key: one in a temporary folder.
  hvnet_test::AccountKeyFile key;
  hvnet_test::TempFolder folder;
  std::printf("large station: panels -> UDP -> driver -> host and automation software (TCP)\n");
  std::printf("account object %zu B (key, addresses and newest echoes inside; its other streams on the heap besides)\n",
              sizeof(TNXIPRAccount));
  if (o.roads) RunRoads(o);
  if (o.bySize)
    for (size_t n : o.sizes) RunSize(n, o, folder.Path());
  return 0;
}
