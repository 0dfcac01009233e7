#include "platform/thread_messages.h"

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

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
  context->queueOpen.store(false, std::memory_order_relaxed);
  context->Clear();
}

class RecentQueues;

// What a post looks at every time, in one plain thread-local: in a shared library each
// thread-local costs a look-up wherever it is used, and a busy thread posts for nearly every
// message it handles.
struct PosterState {
  // The calling thread's context while it has one (ContextHolder).
  ThreadContext* own = nullptr;
  // The calling thread's recent queues; null once they are gone at the thread's end (a
  // post from a destructor that runs later looks the queue up in the registry).
  RecentQueues* recent = nullptr;
  bool recentGone = false;
  // How many HeldWakes live on the thread.
  int heldWakes = 0;
};
thread_local PosterState tPoster;

// The calling thread's PosterState, its address taken once by the caller (the compiler
// would otherwise look the thread-local up again at each use).
[[gnu::noinline]] PosterState& Poster() { return tPoster; }

// Owns the calling thread's context and closes its queue when the thread ends.
struct ContextHolder {
  std::shared_ptr<ThreadContext> context = std::make_shared<ThreadContext>(CurrentThreadId());
  ContextHolder() { tPoster.own = context.get(); }
  ~ContextHolder() {
    CloseQueue(context);
    tPoster.own = nullptr;
  }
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
  // Only this thread opens and closes its queue, so its own look needs no lock: this call
  // comes before every peek and wait of the thread.
  if (context->queueOpen.load(std::memory_order_relaxed)) return;
  {
    std::lock_guard lock(context->mutex);
    context->queueOpen.store(true, std::memory_order_relaxed);
  }
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.queues[context->id] = context;
}

void CloseMessageQueue() { CloseQueue(currentContext.context); }

bool HasMessageQueue(ThreadId thread) { return FindQueue(thread) != nullptr; }

namespace {

// The queues a thread posted to last. A thread id names one context for the life of the
// process (a queue closed and opened again keeps its context), and whether the queue is
// open is read under the context's own lock, so a context found once serves every later
// post to that thread without the registry's lock, which every poster would share.
class RecentQueues {
 public:
  std::shared_ptr<ThreadContext>* Find(ThreadId thread) {
    for (Entry& entry : entries_)
      if (entry.id == thread && entry.context) return &entry.context;
    std::shared_ptr<ThreadContext> context = FindQueue(thread);
    if (!context) return nullptr;
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    slot.id = thread;
    slot.context = std::move(context);
    return &slot.context;
  }

 private:
  static constexpr size_t kEntries = 4;
  struct Entry {
    ThreadId id = 0;
    std::shared_ptr<ThreadContext> context;
  };
  Entry entries_[kEntries];
  size_t next_ = 0;
};

struct RecentQueuesOwner {
  RecentQueues queues;
  RecentQueuesOwner() { tPoster.recent = &queues; }
  ~RecentQueuesOwner() {
    tPoster.recent = nullptr;
    tPoster.recentGone = true;
  }
};

RecentQueues* CallersRecentQueues(PosterState& poster) {
  if (poster.recent == nullptr && !poster.recentGone) {
    thread_local RecentQueuesOwner owner;
  }
  return poster.recent;
}

// The receivers whose wake-up the calling thread holds back (HeldWakes), while it does.
// The receivers are only looked at while a holder lives on the thread, that is before the
// thread's own objects are destroyed at its end.
thread_local std::vector<std::shared_ptr<ThreadContext>> tHeldReceivers;
thread_local std::vector<std::function<void()>> tHeldCalls;

void WakeHeldReceivers() {
  for (const std::shared_ptr<ThreadContext>& receiver : tHeldReceivers) receiver->wake.notify_one();
  tHeldReceivers.clear();
  if (tHeldCalls.empty()) return;
  // Taken out first: a wake-up that hands over more work is held for the next release.
  std::vector<std::function<void()>> calls;
  calls.swap(tHeldCalls);
  for (const std::function<void()>& call : calls) call();
}

}  // namespace

void WakeWhenReleased(std::function<void()> wake) {
  if (tPoster.heldWakes == 0) {
    wake();
    return;
  }
  tHeldCalls.push_back(std::move(wake));
}

HeldWakes::HeldWakes() { ++tPoster.heldWakes; }

HeldWakes::~HeldWakes() {
  if (--tPoster.heldWakes == 0) WakeHeldReceivers();
}

void HeldWakes::Release() { WakeHeldReceivers(); }

// Only while a holder lives: then the thread's own objects are still there (a wait during
// the thread's end finds nothing held).
void ReleaseHeldWakes() {
  if (tPoster.heldWakes > 0) WakeHeldReceivers();
}

bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const ThreadMessage posted{message, wParam, lParam};
  return PostThreadMessages(thread, &posted, 1);
}

bool PostThreadMessages(ThreadId thread, const ThreadMessage* messages, size_t count) {
  if (count == 0) return true;
  std::shared_ptr<ThreadContext> lookedUp;
  std::shared_ptr<ThreadContext>* found = nullptr;
  PosterState& poster = Poster();
  if (RecentQueues* recent = CallersRecentQueues(poster)) {
    found = recent->Find(thread);
  } else {
    lookedUp = FindQueue(thread);
    if (lookedUp) found = &lookedUp;
  }
  if (found == nullptr) return false;
  ThreadContext& context = **found;
  {
    std::lock_guard lock(context.mutex);
    // The queue may have closed since it was looked up.
    if (!context.queueOpen.load(std::memory_order_relaxed)) return false;
    for (size_t i = 0; i < count; ++i) context.Push(messages[i]);
  }
  if (poster.heldWakes > 0 && &context != poster.own) {
    // The calling thread looks at its own queue before it waits: only others are held.
    for (const std::shared_ptr<ThreadContext>& held : tHeldReceivers)
      if (held.get() == &context) return true;
    tHeldReceivers.push_back(*found);
    return true;
  }
  context.wake.notify_one();
  return true;
}

bool GetMessage(ThreadMessage& out) {
  EnsureMessageQueue();
  ThreadContext& context = CurrentThreadContext();
  std::unique_lock lock(context.mutex);
  if (context.queue.empty() && tPoster.heldWakes > 0) {
    // The thread may sleep: whoever it holds back is woken first, or it might wait for an
    // answer from a thread that never learns of its request.
    lock.unlock();
    ReleaseHeldWakes();
    lock.lock();
  }
  context.wake.wait(lock, [&] { return !context.queue.empty(); });
  out = context.Pop();
  return out.message != WM_QUIT;
}

bool PeekMessage(ThreadMessage& out, bool remove) {
  EnsureMessageQueue();
  ThreadContext& context = CurrentThreadContext();
  // An empty queue, the usual end of a run of messages, is seen without the lock.
  if (context.queued.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard lock(context.mutex);
  if (context.queue.empty()) return false;
  out = remove ? context.Pop() : context.queue.front();
  return true;
}

size_t TakeMessages(ThreadMessage* out, size_t max) {
  EnsureMessageQueue();
  ThreadContext& context = CurrentThreadContext();
  if (max == 0 || context.queued.load(std::memory_order_acquire) == 0) return 0;
  std::lock_guard lock(context.mutex);
  return context.PopRun(out, max);
}

uint32_t PendingMessageCount() {
  return CurrentThreadContext().queued.load(std::memory_order_acquire);
}

}  // namespace platform
