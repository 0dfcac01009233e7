// A site's link carrying programming transfers and live events to the simulated panel over
// TCP on 127.0.0.1: reading 1,000 and 10,000 records in batches of 64 record reads, writing
// them back with the panel's token, and 10,000 live event reports. It prints records per
// second, the link thread's CPU time per record or report, and two latencies (median and
// 99th percentile): from the panel's last answer of a batch to the job's end notice (0xA300)
// at the owner, and from a report leaving the panel to its new-events notice (0xA015).
//
// Ceilings measured in the same run: the same frames through the network library without
// the link (an owner thread that pushes the batches and pops the replies itself), and plain
// TCP request/answer exchanges of the same frame sizes. The link's target is half the
// library's rate.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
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
#include "comm/link/hnp_com_link.h"
#include "halvion_network/hn_manager.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/channel_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/message_units.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/service_messages.h"
#include "platform/thread_messages.h"
#include "tools/peers/panel_sim.h"

namespace {

using namespace netmsg;
namespace em = comm::engine_messages;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// A transfer is cut into batches of this many records with a shorter one at the end: 1,000 records
// make 15 full batches and one of 40.
constexpr int kBatch = 64;
constexpr uint16_t kRecordType = 3;
constexpr uint16_t kGroup = 0;
// WriteBatch sends this size as a single byte, so it must stay at or below 255.
constexpr size_t kGroupSize = 32;
constexpr double kLiveRate = 5000;  // reports per second
// At 5,000 reports per second this is about two seconds of reports for one road in one round.
constexpr size_t kLiveReports = 10000;

using bench::Micros;
using bench::Notice;
using bench::Of;
using bench::Percentiles;
using Owner = bench::NoticeOwner;

// Returns a copy of the stream's bytes, so the result outlives the local stream.
Bytes Serialized(TNXCustomMessage& m) {
  TNXMemoryStream stream;
  MessageToStream(&m, &stream);
  return stream.Bytes();
}

// Builds one read message per record, for records first to first + count - 1: ReadBatch(960, 40)
// asks for 960 to 999. The batch owns the messages.
std::unique_ptr<TNXBatchMessage> ReadBatch(uint32_t first, uint32_t count) {
  auto batch = std::make_unique<TNXBatchMessage>();
  for (uint32_t r = first; r < first + count; ++r) {
    auto read = std::make_unique<TNXPID0007_ReadMessage>();
    read->RecordType = kRecordType;
    // Record numbers are 16 bits wide and would wrap above 65,535; the largest one used here is
    // 9,999.
    read->RecordNoStart = static_cast<uint16_t>(r);
    read->SetData({static_cast<uint8_t>(kGroup), 0});
    read->RetryTimeout = 10000;
    batch->InMsgList.Add(std::move(read));
  }
  return batch;
}

std::unique_ptr<TNXBatchMessage> WriteBatch(uint32_t first, uint32_t count) {
  auto batch = std::make_unique<TNXBatchMessage>();
  for (uint32_t r = first; r < first + count; ++r) {
    auto write = std::make_unique<TNXPID0007_WriteMessage>();
    write->RecordType = kRecordType;
    write->RecordNoStart = static_cast<uint16_t>(r);
    // The body is the group number, a zero byte, the group's size and then the data. ReadBatch
    // sends the same first two bytes without the size and data.
    Bytes body{static_cast<uint8_t>(kGroup), 0, static_cast<uint8_t>(kGroupSize)};
    // The pattern differs from the one FillPanel stores in every byte: r + i + 1 and 7r + i are 6r
    // - 1 apart, which is odd and so never a multiple of 256. Record 0 goes from 0..31 to 1..32,
    // so a write really changes the record.
    for (size_t i = 0; i < kGroupSize; ++i) body.push_back(static_cast<uint8_t>(r + i + 1));
    write->SetData(body);
    write->RetryTimeout = 10000;
    batch->InMsgList.Add(std::move(write));
  }
  return batch;
}

// The batch must hold at least one message. Both Transfer methods look up the panel's answer time
// by this number, because a batch is answered in full once its last inner message is.
uint32_t LastInner(const TNXBatchMessage& b) { return b.InMsgList.Last()->MsgNumber; }

void FillPanel(peers::PanelSim& sim, uint32_t records) {
  for (uint32_t r = 0; r < records; ++r) {
    Bytes group(kGroupSize);
    for (size_t i = 0; i < kGroupSize; ++i) group[i] = static_cast<uint8_t>(r * 7 + i);
    sim.SetRecord(kRecordType, static_cast<uint16_t>(r), kGroup, group);
  }
}

// One round's result on one road. The library and plain TCP roads leave the CPU figure at -1, and
// Print then shows a dash.
struct Figures {
  double recordsPerSecond = 0;
  double cpuMicrosPerMessage = -1;  // -1: not measured
  Percentiles latency;
};

// An odd number makes the median a value that was really measured, the middle one of the sorted
// three.
constexpr int kRounds = 3;

// The median of each figure over the rounds, taken figure by figure.
Figures MedianOf(const std::vector<Figures>& rounds) {
  Figures m;
  // Without rounds the figures stay at their defaults; the median below would otherwise index an
  // empty vector.
  if (rounds.empty()) return m;
  // Sorts one field over the rounds and takes the middle: rates of 900, 1,200 and 1,000 give
  // 1,000. The latency printed beside it may come from another round.
  auto median = [&](auto field) {
    std::vector<double> v;
    for (const Figures& f : rounds) v.push_back(field(f));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  m.recordsPerSecond = median([](const Figures& f) { return f.recordsPerSecond; });
  // If no round measured the CPU time, the median of the -1 values is -1 again, so the "not
  // measured" mark reaches Print.
  m.cpuMicrosPerMessage = median([](const Figures& f) { return f.cpuMicrosPerMessage; });
  m.latency.median = median([](const Figures& f) { return f.latency.median; });
  m.latency.p99 = median([](const Figures& f) { return f.latency.p99; });
  return m;
}

void Print(const char* road, const char* what, const Figures& f) {
  char cpu[32] = "-";
  if (f.cpuMicrosPerMessage >= 0) std::snprintf(cpu, sizeof cpu, "%.1f", f.cpuMicrosPerMessage);
  std::printf("  %-9s %-28s %10.0f /s   cpu %6s us/msg   latency median %8.1f us  p99 %8.1f us\n", road, what,
              f.recordsPerSecond, cpu, f.latency.median, f.latency.p99);
}

// ---- Through the link.

class LinkRoad {
 public:
  explicit LinkRoad(peers::PanelSim& sim) : sim_(sim) {
    link_ = std::make_unique<comm::THNPComLink>(owner_.id());
    link_->SetName("Benchmark site");
    // Set before Start, so the link's thread finds it from its first idle check on. It runs on
    // that thread, which is why pthread_self names the thread to be measured.
    link_->OnIdleCheck = [this] {
      if (!haveClock_.load()) {
        // The clock id is written before the flag is raised. A reader that sees the atomic flag as
        // true therefore also sees the finished id.
        pthread_getcpuclockid(pthread_self(), &cpuClock_);
        haveClock_.store(true);
      }
    };
    link_->Start();
  }
  // The link goes first, by hand: haveClock_ and cpuClock_ are declared after link_ and would
  // otherwise be destroyed before it, while its idle check may still write to them.
  ~LinkRoad() { link_.reset(); }

  // Logs in in two halves: Connect hands over the login steps, and after the notice that
  // identification is done, ContinueConnectionLogin runs the rest. Monitoring is created after the
  // login, and the road counts as open once the CPU clock is known too.
  bool Open(uint16_t port) {
    comm::progress::THNPConnection sequence;
    for (auto& step : peers::TcpLoginSteps(port)) sequence.Batch.InMsgList.Add(std::move(step));
    TNXMemoryStream stream;
    sequence.SaveToStream(stream);
    if (link_->Connect(stream, 1) != 0) return false;
    // Makes a test for one login step's notice. The code is captured by value because the returned
    // lambda outlives this call's parameter.
    auto step = [](int32_t code) {
      return [code](const Notice& n) { return n.message == em::kLinkStep && n.lParam == code; };
    };
    if (!owner_.WaitCount(0, 1, step(em::step::kIdentifyDone))) return false;
    link_->ContinueConnectionLogin();
    if (!owner_.WaitCount(0, 1, step(em::step::kLoginDone))) return false;
    if (link_->CreateMonitoring("THNPMonitoringTest", 173, 2, 1, 0, 0, nullptr) != 0) return false;
    // The link thread's CPU clock is taken at its first idle check (within a second).
    for (int i = 0; i < 300 && !haveClock_.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // After 300 waits of 10 ms, about three seconds, without an idle check the road does not open,
    // since CpuMicros would have no thread clock to read.
    return haveClock_.load();
  }

  // CPU time the link's thread has used so far, read from the benchmark's own thread. Just
  // differences of two readings are used: 2 s and 500,000 ns read as 2,000,500.
  double CpuMicros() const {
    timespec ts{};
    clock_gettime(cpuClock_, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
  }

  // Reads (or writes, with the token, as one job) `records` records in batches of 64.
  Figures Transfer(uint32_t records, bool write) {
    // The batches are built before the clock starts, so building them is not timed. They stay
    // alive to the end because their message numbers are matched with the notices and used to
    // fetch the replies.
    std::vector<std::unique_ptr<TNXBatchMessage>> batches;
    for (uint32_t r = 0; r < records; r += kBatch)
      batches.push_back(write ? WriteBatch(r, std::min<uint32_t>(kBatch, records - r))
                              : ReadBatch(r, std::min<uint32_t>(kBatch, records - r)));
    // Notices already received lie before this mark and are left out of the wait and of the
    // latencies.
    const size_t mark = owner_.Size();
    const double cpu0 = CpuMicros();
    const auto start = Clock::now();
    const uint32_t writeJob = ++jobId_;
    for (size_t i = 0; i < batches.size(); ++i) {
      TNXMemoryStream stream;
      MessageToStream(batches[i].get(), &stream);
      // All write batches go under one job number, with the last-part flag set on the final batch.
      // Each read batch is a complete job with a number of its own.
      if (write) {
        link_->WriteData(stream, writeJob, true, 1, i + 1 == batches.size(), nullptr, false, false);
      } else {
        link_->WriteData(stream, ++jobId_, true, 15, true, nullptr, false, false);
      }
    }
    // Waits for as many job results as there are batches, whatever their order. A return of 0
    // means the wait gave up.
    const size_t end = owner_.WaitCount(mark, batches.size(), [](const Notice& n) { return n.message == em::kLinkJobResult; });
    const auto finish = Clock::now();
    const double cpu1 = CpuMicros();
    if (end == 0) std::printf("  (the link did not finish the transfer)\n");
    // Waited for after the finish time and the CPU reading were taken, so giving the token back
    // counts in neither.
    if (write) owner_.WaitCount(mark, 1, [](const Notice& n) { return n.message == em::kLinkTokenReleased; });
    Figures f;
    f.recordsPerSecond = records / std::chrono::duration<double>(finish - start).count();
    f.cpuMicrosPerMessage = (cpu1 - cpu0) / records;
    std::vector<double> latencies;
    // A result notice carries its batch's message number in lParam. The nested search makes at
    // most 157 by 157 comparisons for 10,000 records and runs after the timing.
    for (const Notice& n : owner_.Since(mark)) {
      if (n.message != em::kLinkJobResult) continue;
      for (const auto& b : batches) {
        if (static_cast<intptr_t>(b->MsgNumber) != n.lParam) continue;
        // A batch whose last answer has no recorded time adds no latency, rather than a wrong one.
        if (auto answered = sim_.AnswerTime(LastInner(*b))) latencies.push_back(Micros(n.at - *answered));
      }
    }
    f.latency = Of(latencies);
    // The owner takes the replies back; the link forgets them.
    for (const auto& b : batches) {
      TNXMemoryStream reply;
      uint32_t job = 0, dataType = 0;
      bool last = false;
      link_->ReadData(reply, nullptr, b->MsgNumber, job, last, dataType, true);
    }
    return f;
  }

  Figures Live(size_t reports) {
    TNXPID0003_RegisterLiveMessage registration;
    TNXMemoryStream stream;
    MessageToStream(&registration, &stream);
    link_->WriteData(stream, ++jobId_, false, 0, true, nullptr, false, false);
    // Sending zero reports serves as a probe: it is repeated until the panel accepts it, for 1,000
    // tries 2 ms apart at most, so that the timed reports don't start before the registration has
    // arrived.
    for (int i = 0; i < 1000 && !sim_.SendLiveReports(0); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const size_t mark = owner_.Size();
    const double cpu0 = CpuMicros();
    const auto start = Clock::now();
    sim_.SendLiveReports(reports, kLiveRate, 1);
    size_t announced = 0;
    // A notice may announce several reports, with their number in lParam, so the test adds them up
    // and turns true once the sum is reached: notices of 3, 5 and 2 complete 10 reports. The sum
    // relies on each notice being tested once.
    owner_.WaitCount(mark, 1, [&](const Notice& n) {
      if (n.message == em::kLinkNewLiveEvents) announced += static_cast<size_t>(n.lParam);
      return announced >= reports;
    });
    const auto finish = Clock::now();
    const double cpu1 = CpuMicros();
    Figures f;
    f.recordsPerSecond = reports / std::chrono::duration<double>(finish - start).count();
    f.cpuMicrosPerMessage = (cpu1 - cpu0) / reports;
    const auto sent = sim_.LiveReportTimes();
    std::vector<double> latencies;
    size_t k = 0;
    for (const Notice& n : owner_.Since(mark)) {
      if (n.message != em::kLinkNewLiveEvents) continue;
      k += static_cast<size_t>(n.lParam);
      // The latency is that of the newest report a notice covers. After notices of 3 and 5
      // reports, k is 3 and then 8, so sent[2] and sent[7] are used. If k is still 0, k - 1 wraps
      // to a huge value and the bounds check skips it.
      if (k - 1 < sent.size()) latencies.push_back(Micros(n.at - sent[k - 1]));
    }
    f.latency = Of(latencies);
    TNXMemoryStream events;
    uint32_t total = 0;
    // The events are fetched after the figures are taken, so the time and CPU per report don't
    // include this.
    link_->GetLiveEvents(events, 0, total);
    return f;
  }

 private:
  peers::PanelSim& sim_;
  Owner owner_;
  std::unique_ptr<comm::THNPComLink> link_;
  std::atomic<bool> haveClock_{false};
  clockid_t cpuClock_{};
  uint32_t jobId_ = 100;
};

// ---- The same frames through the library, without the link.

class LibraryRoad {
 public:
  explicit LibraryRoad(peers::PanelSim& sim) : sim_(sim) { hn_manager_create(owner_.id(), &manager_); }
  ~LibraryRoad() { hn_manager_delete(manager_); }

  // Pushes one message and waits for its completion; pops it.
  bool Exchange(TNXCustomMessage& m) {
    // The mark is taken before the push, so a completion that arrives before the wait begins is
    // still found.
    const size_t mark = owner_.Size();
    const Bytes bytes = Serialized(m);
    if (hn_manager_push(manager_, bytes.data(), static_cast<uint32_t>(bytes.size())) != HN_OK) return false;
    if (!owner_.WaitCount(mark, 1, [&](const Notice& n) {
          return n.message == em::kLibMsgCompleted && n.lParam == static_cast<intptr_t>(m.MsgNumber);
        }))
      return false;
    Pop(m.MsgNumber);
    return true;
  }
  // Takes the message out into the road's buffer (made once, as the link's stream is).
  size_t Pop(uint32_t number, bool event = false) {
    // The stream points into the shared buffer, so the next Pop overwrites what this one fetched.
    // Messages announced as arrived are taken with the event call, replies to pushed messages with
    // the pop call; a failed call gives 0.
    hn_stream s{buffer_.data(), static_cast<uint32_t>(buffer_.size()), 0};
    const int32_t r = event ? hn_manager_event(manager_, number, &s) : hn_manager_pop(manager_, number, &s);
    return r == HN_OK ? s.size : 0;
  }

  bool Open(uint16_t port) {
    for (auto& step : peers::TcpLoginSteps(port))
      if (!Exchange(*step)) return false;
    return true;
  }

  Figures Transfer(uint32_t records, bool write) {
    std::vector<std::unique_ptr<TNXBatchMessage>> batches;
    for (uint32_t r = 0; r < records; r += kBatch)
      batches.push_back(write ? WriteBatch(r, std::min<uint32_t>(kBatch, records - r))
                              : ReadBatch(r, std::min<uint32_t>(kBatch, records - r)));
    // The token is acquired before the start time and released after the finish time, so neither
    // exchange counts in the library's rate.
    if (write) {
      TNXPID000A_AcquireMessage acquire;
      Exchange(acquire);
    }
    const size_t mark = owner_.Size();
    const auto start = Clock::now();
    // All batches are pushed before the first wait, so the library can work on several at once, as
    // the link can with its queued jobs.
    for (const auto& b : batches) {
      const Bytes bytes = Serialized(*b);
      hn_manager_push(manager_, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    std::vector<double> latencies;
    size_t at = mark;
    for (const auto& b : batches) {
      // Each wait searches from the mark again, not from the last match, because a later batch may
      // complete before an earlier one.
      at = owner_.WaitCount(mark, 1, [&](const Notice& n) {
        return n.message == em::kLibMsgCompleted && n.lParam == static_cast<intptr_t>(b->MsgNumber);
      });
      // Fetching the replies is part of the timed work here, since the owner thread does it itself
      // on this road.
      Pop(b->MsgNumber);
    }
    (void)at;
    const auto finish = Clock::now();
    for (const Notice& n : owner_.Since(mark)) {
      if (n.message != em::kLibMsgCompleted) continue;
      for (const auto& b : batches) {
        if (static_cast<intptr_t>(b->MsgNumber) != n.lParam) continue;
        if (auto answered = sim_.AnswerTime(LastInner(*b))) latencies.push_back(Micros(n.at - *answered));
      }
    }
    if (write) {
      TNXPID000A_ReleaseMessage release;
      Exchange(release);
    }
    Figures f;
    f.recordsPerSecond = records / std::chrono::duration<double>(finish - start).count();
    f.latency = Of(latencies);
    return f;
  }

  Figures Live(size_t reports) {
    TNXPID0003_RegisterLiveMessage registration;
    // Exchange returns after the registration has completed, so this road needs no probe before
    // the reports start.
    Exchange(registration);
    const size_t mark = owner_.Size();
    const auto start = Clock::now();
    sim_.SendLiveReports(reports, kLiveRate, 1);
    std::vector<double> latencies;
    const auto sent = sim_.LiveReportTimes();
    size_t from = mark;
    for (size_t k = 0; k < reports; ++k) {
      // WaitCount returns the position just past the match. If the next arrival is notice 42, next
      // is 43, Since(42) begins with that notice, and the following search starts at 43.
      const size_t next = owner_.WaitCount(from, 1, [](const Notice& n) { return n.message == em::kLibMsgArrived; });
      if (next == 0) break;
      const Notice n = owner_.Since(next - 1).front();
      Pop(static_cast<uint32_t>(n.lParam), true);
      from = next;
    }
    const auto finish = Clock::now();
    // The send times are read again after the loop, when the reports that arrived have been sent.
    const auto times = sim_.LiveReportTimes();
    size_t k = 0;
    for (const Notice& n : owner_.Since(mark)) {
      // Here one notice stands for one report, so the k-th arrival is paired with the k-th send
      // time; the link's notices need a running sum instead.
      if (n.message != em::kLibMsgArrived) continue;
      if (k < times.size()) latencies.push_back(Micros(n.at - times[k]));
      ++k;
    }
    (void)sent;
    Figures f;
    f.recordsPerSecond = reports / std::chrono::duration<double>(finish - start).count();
    f.latency = Of(latencies);
    return f;
  }

 private:
  peers::PanelSim& sim_;
  Owner owner_;
  uint32_t manager_ = 0;
  Bytes buffer_ = Bytes(1 << 20);
};

// ---- Plain TCP request/answer of the same frame sizes.

bool ReadAll(int fd, uint8_t* p, size_t n) {
  // A TCP read may return less than was asked for: 200 bytes can come as 120 and then 80. The loop
  // goes on until n bytes are in, and a closed connection or an error ends it with false.
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

Figures PlainTcp(uint32_t records, size_t requestSize, size_t answerSize) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  // The port stays 0, so the system picks a free one; getsockname then writes it into the same
  // address, which the client connects to.
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  ::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
  ::listen(listener, 1);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
  // The socket is already listening, so the client may connect before this thread reaches accept.
  // The lambda uses the function's locals by reference, which is sound because the thread is
  // joined before they go.
  std::thread server([&] {
    const int fd = ::accept(listener, nullptr, nullptr);
    // Turns off the delay that TCP may put on small writes to gather them; it would otherwise show
    // up in the latency of these short frames.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Bytes request(requestSize), answer(answerSize, 0x5A);
    for (uint32_t i = 0; i < records; ++i) {
      if (!ReadAll(fd, request.data(), request.size())) break;
      if (::write(fd, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
    }
    ::close(fd);
  });
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Bytes request(requestSize, 0xA5), answer(answerSize);
  std::vector<double> latencies;
  const auto start = Clock::now();
  // One request is under way at a time, so the rate is roughly the inverse of the latency: 20 us
  // per exchange gives about 50,000 per second.
  for (uint32_t i = 0; i < records; ++i) {
    const auto t0 = Clock::now();
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) break;
    if (!ReadAll(fd, answer.data(), answer.size())) break;
    latencies.push_back(Micros(Clock::now() - t0));
  }
  const auto finish = Clock::now();
  ::close(fd);
  // The client's socket is closed before the join: if the client stopped early, the server's read
  // then returns 0 and its loop ends instead of waiting forever.
  server.join();
  ::close(listener);
  Figures f;
  f.recordsPerSecond = records / std::chrono::duration<double>(finish - start).count();
  f.latency = Of(latencies);
  return f;
}

size_t FrameSize(TNXCustomMessage& m) { return 4 + Serialized(m).size(); }

// One road's turn on a fresh simulated panel holding `records` records: `work` runs once the
// road has logged in.
template <class Road, class Work>
bool OnFreshPanel(uint32_t records, const char* road, Work work) {
  // Declared before the road, so it is destroyed after it; the roads keep a reference to the
  // panel.
  peers::PanelSim sim;
  sim.SetKeepFrames(false);
  FillPanel(sim, records);
  uint16_t port = 0;
  sim.ListenTcp(&port);
  Road opened(sim);
  if (!opened.Open(port)) {
    std::printf("  the %s could not log in\n", road);
    return false;
  }
  work(opened);
  return true;
}

}  // namespace

int main() {
  // The registrations and the bind address come before any message is built or any connection
  // opened.
  RegisterNetmsgUnits();
  comm::RegisterCommEventClasses();
  comm::progress::RegisterComProgressClasses();
  monitoring::RegisterTestDecoder();
  hn_set_bind_address("127.0.0.1");

  std::printf("comm_link_transfer_bench: batches of %d record reads/writes (%zu-byte groups) and %zu live reports "
              "at %.0f/s, TCP on 127.0.0.1\n",
              kBatch, kGroupSize, kLiveReports, kLiveRate);
  std::printf("  latency: transfers from the panel's last answer of a batch to the owner's notice (link 0xA300, "
              "library 0x8115);\n  live reports from the panel's write to the owner's notice (link 0xA015, library "
              "0x8122); plain TCP: one request/answer\n");

  // Frame sizes of one record read and write, asked and answered, for the plain TCP ceiling.
  auto read = ReadBatch(0, 1);
  auto write = WriteBatch(0, 1);
  // The sizes are those of one inner message, not of a whole batch, because PlainTcp makes one
  // exchange per record.
  const size_t readRequest = FrameSize(*read->InMsgList.GetItems(0));
  const size_t writeRequest = FrameSize(*write->InMsgList.GetItems(0));
  const size_t readAnswer = writeRequest;  // the answer carries the group as the write does
  const size_t writeAnswer = readRequest;

  // Each figure is the median of kRounds rounds; within a round the roads take turns, so a
  // slower stretch of the machine weighs on all of them alike.
  for (uint32_t records : {1000u, 10000u}) {
    std::printf("\n%u records (medians of %d rounds taking turns)\n", records, kRounds);
    std::vector<Figures> linkRead, linkWrite, libRead, libWrite, tcpRead, tcpWrite;
    for (int round = 0; round < kRounds; ++round) {
      // The read runs before the write on the same login and panel. If the link cannot log in, the
      // && skips the library's turn and the program stops below.
      const bool opened =
          OnFreshPanel<LinkRoad>(records, "link", [&](LinkRoad& link) {
            linkRead.push_back(link.Transfer(records, false));
            linkWrite.push_back(link.Transfer(records, true));
          }) &&
          OnFreshPanel<LibraryRoad>(records, "library road", [&](LibraryRoad& library) {
            libRead.push_back(library.Transfer(records, false));
            libWrite.push_back(library.Transfer(records, true));
          });
      if (!opened) return 0;
      tcpRead.push_back(PlainTcp(records, readRequest, readAnswer));
      tcpWrite.push_back(PlainTcp(records, writeRequest, writeAnswer));
    }
    const Figures lr = MedianOf(linkRead), lw = MedianOf(linkWrite), br = MedianOf(libRead),
                  bw = MedianOf(libWrite);
    Print("link", "read", lr);
    Print("library", "read", br);
    Print("plain TCP", "read-sized exchange", MedianOf(tcpRead));
    Print("link", "write with the token", lw);
    Print("library", "write with the token", bw);
    Print("plain TCP", "write-sized exchange", MedianOf(tcpWrite));
    // A link at 30,000 records per second beside a library at 50,000 gives 0.60 and meets the
    // target.
    std::printf("  link/library: read %.2f, write %.2f (target at least 0.50)\n",
                lr.recordsPerSecond / br.recordsPerSecond, lw.recordsPerSecond / bw.recordsPerSecond);
  }

  std::printf("\n%zu live event reports (medians of %d rounds taking turns)\n", kLiveReports, kRounds);
  std::vector<Figures> linkLive, libLive;
  for (int round = 0; round < kRounds; ++round) {
    // The panel holds no records here, as the live reports don't read any.
    const bool opened =
        OnFreshPanel<LinkRoad>(0, "link", [&](LinkRoad& link) { linkLive.push_back(link.Live(kLiveReports)); }) &&
        OnFreshPanel<LibraryRoad>(0, "library road",
                                  [&](LibraryRoad& library) { libLive.push_back(library.Live(kLiveReports)); });
    if (!opened) return 0;
  }
  const Figures ll = MedianOf(linkLive), bl = MedianOf(libLive);
  Print("link", "live reports", ll);
  Print("library", "live reports", bl);
  // The panel sets the pace for both roads, so the ratio stays near 1 while both keep up and drops
  // when the link falls behind.
  std::printf("  link/library: %.2f (the rate is the panel's, %.0f/s)\n", ll.recordsPerSecond / bl.recordsPerSecond,
              kLiveRate);
  return 0;
}
