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
    ++pushed;
    queued.store(static_cast<uint32_t>(queue.size()), std::memory_order_release);
  }
  ThreadMessage Pop() {
    ThreadMessage first = queue.front();
    queue.pop_front();
    CountTaken(1);
    return first;
  }
  // Up to `max` of the first messages into `out`, in their order; how many.
  size_t PopRun(ThreadMessage* out, size_t max) {
    const size_t count = std::min(max, queue.size());
    std::copy_n(queue.begin(), count, out);
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    CountTaken(count);
    return count;
  }
  void Clear() {
    const size_t dropped = queue.size();
    queue.clear();
    CountTaken(dropped);
  }
  // Whether the message that made `pushed` reach `mark` has been taken (or dropped): a
  // wake-up for it would find it gone. Read without the lock: a stale count only costs a
  // wake-up that was not needed.
  bool TakenUpTo(uint64_t mark) const { return taken.load(std::memory_order_acquire) >= mark; }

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
  // Messages ever pushed, and ever taken out (or dropped), in the queue's order: a poster
  // that holds its wake-up back (HeldWakes) notes the count its last post reached, and
  // when the receiver has taken that far meanwhile (woken by another poster, or awake
  // anyway) the held wake-up is not given: it would only find an empty queue. `pushed`
  // is guarded by `mutex`; `taken` is written under it, read by posters without it.
  uint64_t pushed = 0;
  std::atomic<uint64_t> taken{0};

 private:
  void CountTaken(size_t count) {
    taken.store(taken.load(std::memory_order_relaxed) + count, std::memory_order_release);
    queued.store(static_cast<uint32_t>(queue.size()), std::memory_order_release);
  }
};

// The calling thread's context; it lives until the thread ends.
ThreadContext& CurrentThreadContext();

}  // namespace platform
