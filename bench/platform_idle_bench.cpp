// What a thread blocked in MsgWaitForMultipleObjects costs while nothing happens, and how
// long a posted message takes to reach a waiting thread, beside the same figures for a
// bare mutex and condition variable.
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread_messages.h"
#include "platform/waitable.h"

using namespace platform;

namespace {

constexpr int kIdleThreads = 50;
constexpr uint32_t kIdleMs = 2000;
constexpr int kRoundTrips = 20000;

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

struct IdleFigures {
  double cpuMs;
  long switches;
};

// Process CPU time and context switches while the main thread waits kIdleMs.
IdleFigures MeasureIdle() {
  Event never(true, false);
  const double cpu = ProcessCpuMs();
  const long switches = ContextSwitches();
  never.Wait(kIdleMs);
  return {ProcessCpuMs() - cpu, ContextSwitches() - switches};
}

IdleFigures MeasureIdleWithWaiters(int count) {
  Event neverSet(false, false);
  WaitableTimer idleTimer;  // never armed
  EnsureMessageQueue();
  const ThreadId main = CurrentThreadId();
  std::vector<ThreadId> ids(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back([&, i] {
      EnsureMessageQueue();
      ids[i] = CurrentThreadId();
      PostThreadMessage(main, WM_USER, 0, 0);  // started
      Waitable* handles[] = {&neverSet, &idleTimer};
      MsgWaitForMultipleObjects(handles, kInfinite, true);
    });
  ThreadMessage started;
  for (int i = 0; i < count; ++i) GetMessage(started);
  Event settle(true, false);
  settle.Wait(100);  // let the last threads reach their wait
  const IdleFigures figures = MeasureIdle();
  for (ThreadId id : ids) PostThreadMessage(id, WM_QUIT, 0, 0);
  for (auto& t : threads) t.join();
  return figures;
}

struct Latency {
  double meanUs, medianUs, p99Us;
};

Latency Summarise(std::vector<uint64_t>& oneWayNs) {
  std::sort(oneWayNs.begin(), oneWayNs.end());
  double sum = 0;
  for (uint64_t ns : oneWayNs) sum += static_cast<double>(ns);
  return {sum / oneWayNs.size() / 1e3, oneWayNs[oneWayNs.size() / 2] / 1e3,
          oneWayNs[oneWayNs.size() * 99 / 100] / 1e3};
}

// Round trips between two threads through posted messages; the echoing thread waits in
// MsgWaitForMultipleObjects (with one event) or in GetMessage. Half a round trip is
// reported as the one-way latency.
Latency MeasurePostLatency(bool echoInMsgWait) {
  EnsureMessageQueue();
  const ThreadId main = CurrentThreadId();
  Event ready(true, false), unused(false, false);
  ThreadId echoId = 0;
  std::thread echo([&] {
    EnsureMessageQueue();
    echoId = CurrentThreadId();
    ready.Set();
    Waitable* handles[] = {&unused};
    ThreadMessage message;
    for (;;) {
      if (echoInMsgWait) {
        MsgWaitForMultipleObjects(handles, kInfinite, true);
        if (!PeekMessage(message)) continue;
      } else {
        GetMessage(message);
      }
      if (message.message == WM_QUIT) return;
      PostThreadMessage(main, WM_USER, message.wParam, 0);
    }
  });
  ready.Wait();
  std::vector<uint64_t> oneWay;
  oneWay.reserve(kRoundTrips);
  ThreadMessage reply;
  for (int i = 0; i < kRoundTrips; ++i) {
    const uint64_t start = MonotonicNanoseconds();
    PostThreadMessage(echoId, WM_USER, static_cast<uintptr_t>(i), 0);
    GetMessage(reply);
    oneWay.push_back((MonotonicNanoseconds() - start) / 2);
  }
  PostThreadMessage(echoId, WM_QUIT, 0, 0);
  echo.join();
  return Summarise(oneWay);
}

// The ceiling: the same round trips over a bare mutex and condition variable.
Latency MeasureConditionVariableLatency() {
  std::mutex mutex;
  std::condition_variable changed;
  int turn = 0;  // odd: the echo thread's turn
  std::thread echo([&] {
    std::unique_lock lock(mutex);
    for (int i = 0; i < kRoundTrips; ++i) {
      changed.wait(lock, [&] { return turn % 2 == 1; });
      ++turn;
      changed.notify_all();
    }
  });
  std::vector<uint64_t> oneWay;
  oneWay.reserve(kRoundTrips);
  for (int i = 0; i < kRoundTrips; ++i) {
    const uint64_t start = MonotonicNanoseconds();
    std::unique_lock lock(mutex);
    ++turn;
    changed.notify_all();
    changed.wait(lock, [&] { return turn % 2 == 0; });
    oneWay.push_back((MonotonicNanoseconds() - start) / 2);
  }
  echo.join();
  return Summarise(oneWay);
}

void PrintLatency(const char* what, const Latency& l) {
  std::printf("%-55s mean %7.2f us  median %7.2f us  p99 %7.2f us\n", what, l.meanUs,
              l.medianUs, l.p99Us);
}

}  // namespace

int main() {
  std::printf("Idle cost over %u ms (process CPU time, context switches)\n", kIdleMs);
  const IdleFigures baseline = MeasureIdle();
  std::printf("  no waiting threads (baseline)                      %8.3f ms CPU  %6ld switches\n",
              baseline.cpuMs, baseline.switches);
  const IdleFigures idle = MeasureIdleWithWaiters(kIdleThreads);
  std::printf("  %d threads in MsgWaitForMultipleObjects(INFINITE)  %8.3f ms CPU  %6ld switches\n",
              kIdleThreads, idle.cpuMs, idle.switches);

  std::printf("\nPost -> receive latency across threads, %d round trips each\n", kRoundTrips);
  PrintLatency("  PostThreadMessage, echo in GetMessage", MeasurePostLatency(false));
  PrintLatency("  PostThreadMessage, echo in MsgWaitForMultipleObjects",
               MeasurePostLatency(true));
  PrintLatency("  bare mutex + condition variable (ceiling)", MeasureConditionVariableLatency());
  return 0;
}
