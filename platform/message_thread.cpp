/*
 * Starts a thread and holds the caller on a local event until the new thread has prepared its
 * message queue and stored its id; Body runs after that.
 */
#include "platform/message_thread.h"

#include "platform/waitable.h"

#include <exception>

namespace platform {

bool StartMessageThread(std::thread& Thread, ThreadId& Id, std::function<void()> Body, std::string& Error) {
  Event started(true, false);
  try {
    Thread = std::thread([&Id, &started, body = std::move(Body)] {
      EnsureMessageQueue();
      Id = CurrentThreadId();
      started.Set();
      body();
    });
  } catch (const std::exception& e) {
    Error = e.what();
    return false;
  }
  started.Wait();
  return true;
}

}  // namespace platform
