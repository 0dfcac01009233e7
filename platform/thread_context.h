// Inner per-thread state shared by the message queues and the waits: one lock and one
// condition variable per thread wake that thread for a posted message as well as for a
// waitable object it waits on. Not for use outside this folder.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/thread_messages.h"

namespace platform {

struct ThreadContext {
  explicit ThreadContext(ThreadId owner) : id(owner) {}

  // Called by a waitable object (under its own lock) when it changes while this thread
  // waits on it.
  void Notify() {
    {
      std::lock_guard lock(mutex);
      notified = true;
    }
    wake.notify_one();
  }

  // The queue is changed only through these, under `mutex`, so that `queued` always
  // follows it.
  void Push(const ThreadMessage& message) {
    queue.push_back(message);
    queued.store(static_cast<uint32_t>(queue.size()), std::memory_order_release);
  }
  ThreadMessage Pop() {
    ThreadMessage first = queue.front();
    queue.pop_front();
    queued.store(static_cast<uint32_t>(queue.size()), std::memory_order_release);
    return first;
  }
  // Up to `max` of the first messages into `out`, in their order; how many.
  size_t PopRun(ThreadMessage* out, size_t max) {
    const size_t count = std::min(max, queue.size());
    std::copy_n(queue.begin(), count, out);
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    queued.store(static_cast<uint32_t>(queue.size()), std::memory_order_release);
    return count;
  }
  void Clear() {
    queue.clear();
    queued.store(0, std::memory_order_release);
  }

  const ThreadId id;
  std::mutex mutex;  // guards everything below but the atomics' writes
  std::condition_variable wake;
  bool notified = false;
  // Written only by the owning thread (its queue opened and closed), under `mutex`; the
  // owner reads it without the lock, a poster under it.
  std::atomic<bool> queueOpen{false};
  std::deque<ThreadMessage> queue;
  // The queue's length, written under `mutex` with every change of the queue. The owner,
  // the only thread that takes messages, reads it without the lock to learn that nothing
  // waits: a post that has returned is seen (its release pairs with the acquire of the
  // read), and a post still under way is one that came after the look, as it would be if
  // the look took the lock first. Anything that may sleep still looks under the lock.
  std::atomic<uint32_t> queued{0};
};

// The calling thread's context; it lives until the thread ends.
ThreadContext& CurrentThreadContext();

}  // namespace platform
