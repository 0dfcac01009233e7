// What the benchmarks of the site links share: an owner thread that keeps every thread
// message it receives with its arrival time, and medians and 99th percentiles.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread_messages.h"

namespace bench {

using NoticeClock = std::chrono::steady_clock;

struct Notice {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  NoticeClock::time_point at;
};

// A thread with a message queue that keeps every message it receives with its arrival time.
// Every wait has a guard of 120 s against a hang.
class NoticeOwner {
 public:
  NoticeOwner() {
    std::promise<platform::ThreadId> started;
    auto id = started.get_future();
    thread_ = std::thread([this, &started] {
      platform::EnsureMessageQueue();
      started.set_value(platform::CurrentThreadId());
      platform::ThreadMessage m;
      while (platform::GetMessage(m)) Keep({m.message, m.wParam, m.lParam, NoticeClock::now()});
    });
    id_ = id.get();
  }
  ~NoticeOwner() {
    platform::PostThreadMessage(id_, platform::WM_QUIT, 0, 0);
    thread_.join();
  }
  NoticeOwner(const NoticeOwner&) = delete;
  NoticeOwner& operator=(const NoticeOwner&) = delete;

  platform::ThreadId id() const { return id_; }
  void Keep(const Notice& n) {
    {
      std::lock_guard lock(mutex_);
      notices_.push_back(n);
    }
    cv_.notify_all();
  }
  // Until `match` has accepted `count` notices from index `from` on: the index after the
  // last one accepted, or 0 on the guard.
  size_t WaitCount(size_t from, size_t count, const std::function<bool(const Notice&)>& match) {
    std::unique_lock lock(mutex_);
    size_t seen = 0, at = from;
    const bool ok = cv_.wait_for(lock, kGuard, [&] {
      for (; at < notices_.size() && seen < count; ++at)
        if (match(notices_[at])) ++seen;
      return seen >= count;
    });
    return ok ? at : 0;
  }
  // Until `match` accepts a notice; false on the guard.
  bool Wait(const std::function<bool(const Notice&)>& match) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kGuard, [&] { return std::any_of(notices_.begin(), notices_.end(), match); });
  }
  // Until the lParams of the notices of that kind and wParam add up to `total`; false on the
  // guard.
  bool WaitTotal(uint32_t message, uintptr_t wParam, intptr_t total) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kGuard, [&] {
      intptr_t sum = 0;
      for (const Notice& n : notices_)
        if (n.message == message && n.wParam == wParam) sum += n.lParam;
      return sum >= total;
    });
  }
  std::vector<Notice> Since(size_t from) {
    std::lock_guard lock(mutex_);
    return std::vector<Notice>(notices_.begin() + static_cast<long>(std::min(from, notices_.size())), notices_.end());
  }
  std::vector<Notice> All() { return Since(0); }
  size_t Size() {
    std::lock_guard lock(mutex_);
    return notices_.size();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    notices_.clear();
  }

 private:
  static constexpr std::chrono::seconds kGuard{120};
  std::thread thread_;
  platform::ThreadId id_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Notice> notices_;
};

inline double Micros(NoticeClock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Percentiles {
  double median = 0, p99 = 0;
};
inline Percentiles Of(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * 0.99))]};
}

}  // namespace bench
