// A thread with a message queue for tests: it records every thread message it receives, as
// the owner thread of a network-library manager (the driver's state-machine thread, a site
// link's thread) would receive them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/thread_messages.h"

namespace platform::test_support {

class OwnerThread {
 public:
  OwnerThread() {
    std::promise<platform::ThreadId> started;
    auto id = started.get_future();
    thread_ = std::thread([this, &started] {
      platform::EnsureMessageQueue();
      started.set_value(platform::CurrentThreadId());
      platform::ThreadMessage message;
      bool quit = false;
      while (!quit && platform::GetMessage(message)) {
        {
          std::lock_guard lock(mutex_);
          received_.push_back(message);
          // What came with it goes in too: a waiter is woken once for a burst, not once for
          // each of its messages.
          while (platform::PeekMessage(message, true)) {
            if ((quit = message.message == platform::WM_QUIT)) break;
            received_.push_back(message);
          }
        }
        arrived_.notify_all();
      }
    });
    id_ = id.get();
  }
  ~OwnerThread() {
    platform::PostThreadMessage(id_, platform::WM_QUIT, 0, 0);
    thread_.join();
  }

  platform::ThreadId id() const { return id_; }

  // Waits until `count` messages have arrived in all and returns them. The wait is a guard
  // against a hang only; it is far longer than any run needs.
  std::vector<platform::ThreadMessage> WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    const bool arrived = arrived_.wait_for(lock, std::chrono::seconds(60),
                                           [&] { return received_.size() >= count; });
    EXPECT_TRUE(arrived) << "only " << received_.size() << " of " << count << " messages";
    return received_;
  }

  // Waits for the first message at or after index `from` that `match` accepts; returns its
  // index, or -1 when none came (a hang guard, reported as a failure).
  long WaitForMatch(size_t from, const std::function<bool(const platform::ThreadMessage&)>& match) {
    std::unique_lock lock(mutex_);
    long found = -1;
    const bool arrived = arrived_.wait_for(lock, std::chrono::seconds(60), [&] {
      for (size_t i = from; i < received_.size(); ++i) {
        if (match(received_[i])) {
          found = static_cast<long>(i);
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(arrived) << "the awaited notification did not come";
    return found;
  }

  // The first message of that kind, waiting for it.
  platform::ThreadMessage WaitForMessage(uint32_t kind) {
    const long at = WaitForMatch(0, [&](const platform::ThreadMessage& m) { return m.message == kind; });
    return at < 0 ? platform::ThreadMessage{} : Received()[static_cast<size_t>(at)];
  }

  std::vector<platform::ThreadMessage> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  platform::ThreadId id_ = 0;
  std::mutex mutex_;  // guards received_
  std::condition_variable arrived_;
  std::vector<platform::ThreadMessage> received_;
  std::thread thread_;
};

}  // namespace platform::test_support
