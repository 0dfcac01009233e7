// Inner per-thread state shared by the message queues and the waits: one lock and one
// condition variable per thread wake that thread for a posted message as well as for a
// waitable object it waits on. Not for use outside this folder.
#pragma once

#include <condition_variable>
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

  const ThreadId id;
  std::mutex mutex;  // guards everything below
  std::condition_variable wake;
  bool notified = false;
  bool queueOpen = false;
  std::deque<ThreadMessage> queue;
};

// The calling thread's context; it lives until the thread ends.
ThreadContext& CurrentThreadContext();

}  // namespace platform
