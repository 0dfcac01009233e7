#include "platform/thread_messages.h"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "platform/thread_context.h"

namespace platform {
namespace {

// Every open queue by the id of its thread. Never destroyed, so that threads still running
// during static destruction can post and end safely.
struct Registry {
  std::mutex mutex;  // guards queues
  std::unordered_map<ThreadId, std::shared_ptr<ThreadContext>> queues;
};

Registry& TheRegistry() {
  static Registry& registry = *new Registry;
  return registry;
}

std::shared_ptr<ThreadContext> FindQueue(ThreadId thread) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.queues.find(thread);
  return it == registry.queues.end() ? nullptr : it->second;
}

void CloseQueue(const std::shared_ptr<ThreadContext>& context) {
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.queues.erase(context->id);
  }
  std::lock_guard lock(context->mutex);
  context->queueOpen = false;
  context->queue.clear();
}

// Owns the calling thread's context and closes its queue when the thread ends.
struct ContextHolder {
  std::shared_ptr<ThreadContext> context = std::make_shared<ThreadContext>(CurrentThreadId());
  ~ContextHolder() { CloseQueue(context); }
};

thread_local ContextHolder currentContext;

}  // namespace

ThreadContext& CurrentThreadContext() { return *currentContext.context; }

ThreadId CurrentThreadId() {
  static std::atomic<ThreadId> lastId{0};
  thread_local ThreadId id = ++lastId;
  return id;
}

void EnsureMessageQueue() {
  const std::shared_ptr<ThreadContext>& context = currentContext.context;
  {
    std::lock_guard lock(context->mutex);
    if (context->queueOpen) return;
    context->queueOpen = true;
  }
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.queues[context->id] = context;
}

void CloseMessageQueue() { CloseQueue(currentContext.context); }

bool HasMessageQueue(ThreadId thread) { return FindQueue(thread) != nullptr; }

bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::shared_ptr<ThreadContext> context = FindQueue(thread);
  if (!context) return false;
  {
    std::lock_guard lock(context->mutex);
    // The queue may have closed since it was looked up.
    if (!context->queueOpen) return false;
    context->queue.push_back({message, wParam, lParam});
  }
  context->wake.notify_one();
  return true;
}

bool GetMessage(ThreadMessage& out) {
  EnsureMessageQueue();
  ThreadContext& context = CurrentThreadContext();
  std::unique_lock lock(context.mutex);
  context.wake.wait(lock, [&] { return !context.queue.empty(); });
  out = context.queue.front();
  context.queue.pop_front();
  return out.message != WM_QUIT;
}

bool PeekMessage(ThreadMessage& out, bool remove) {
  EnsureMessageQueue();
  ThreadContext& context = CurrentThreadContext();
  std::lock_guard lock(context.mutex);
  if (context.queue.empty()) return false;
  out = context.queue.front();
  if (remove) context.queue.pop_front();
  return true;
}

uint32_t PendingMessageCount() {
  ThreadContext& context = CurrentThreadContext();
  std::lock_guard lock(context.mutex);
  return static_cast<uint32_t>(context.queue.size());
}

}  // namespace platform
