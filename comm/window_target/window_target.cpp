/*
 * Keeps a process-wide table from window ids to poster functions, plus one function that carries
 * tasks to the main thread. Posting looks the id up and calls its poster while holding the table's
 * mutex, and the answer of the poster becomes the result. Registering and unregistering take the
 * same mutex, so an unregister waits for a poster that is still running.
 */
#include "comm/window_target/window_target.h"

#include <map>
#include <mutex>

namespace comm {

namespace {

struct Registry {
  std::mutex lock;  // guards everything below; held while a poster runs
  std::map<TWindowHandle, TWindowPoster> targets;
  TWindowHandle next = 1;
  std::function<void(std::function<void()>)> mainThread;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every thread that posts at exit
  return *registry;
}

}  // namespace

TWindowHandle RegisterWindowTarget(TWindowPoster Poster) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  const TWindowHandle id = r.next++;
  r.targets.emplace(id, std::move(Poster));
  return id;
}

void UnregisterWindowTarget(TWindowHandle Window) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.targets.erase(Window);
}

bool PostWindowMessage(TWindowHandle Window, uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  if (Window == 0) return false;
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  const auto it = r.targets.find(Window);
  // An empty poster can be registered too; calling it would throw std::bad_function_call, so it
  // counts as a closed window.
  if (it == r.targets.end() || !it->second) return false;
  return it->second(Msg, WParam, LParam);
}

bool SendWindowMessageTimeout(TWindowHandle Window, uint32_t Msg, uintptr_t WParam, intptr_t LParam,
                              uint32_t /*TimeoutMs*/) {
  return PostWindowMessage(Window, Msg, WParam, LParam);
}

void SetMainThreadPoster(std::function<void(std::function<void()>)> Poster) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.mainThread = std::move(Poster);
}

bool PostToMainThread(std::function<void()> Task) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!r.mainThread) return false;
  // Runs under the lock, which is not recursive: a poster that ran the task at once would deadlock
  // if the task posted again.
  r.mainThread(std::move(Task));
  return true;
}

}  // namespace comm
