// Posted thread messages: every thread that wants to receive messages owns a queue,
// found by its thread id in one process-wide registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

using ThreadId = uint32_t;

constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_USER = 0x0400;

struct ThreadMessage {
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// A non-zero id, unique for the life of the process, stable for the calling thread.
ThreadId CurrentThreadId();

// Creates the calling thread's queue (nothing when it already has one). A thread's queue
// is closed when the thread ends; posting to it fails from then on.
void EnsureMessageQueue();
// Closes the calling thread's queue now; messages still in it are dropped.
void CloseMessageQueue();
// True when the thread has an open queue.
bool HasMessageQueue(ThreadId thread);

// Appends a message to the queue of `thread`. Fails (false) when that thread has no
// open queue. Never blocks on the receiver.
bool PostThreadMessage(ThreadId thread, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Appends `count` messages, in their order, under one hold of the queue's lock and with one
// wake-up of the receiver: a burst for one thread costs one post. Fails (false, none
// appended) as PostThreadMessage does; true for no messages.
bool PostThreadMessages(ThreadId thread, const ThreadMessage* messages, size_t count);

// While the calling thread holds wake-ups, its posts are queued at once and in order, but
// the threads posted to are woken only by Release (or the holder's end): once each, however
// many messages they got meanwhile. A thread that posts a burst (one or more messages for
// each notification it handles) so wakes each receiver once per burst instead of once per
// message. The receivers are woken before the holder sleeps in any wait of this layer
// (ReleaseHeldWakes), so a holder that posts a request and then waits for its answer is
// never left waiting on a receiver it did not wake.
class HeldWakes {
 public:
  HeldWakes();
  ~HeldWakes();
  HeldWakes(const HeldWakes&) = delete;
  HeldWakes& operator=(const HeldWakes&) = delete;
  // Wakes every thread posted to since the last release and runs the wake-ups handed to
  // WakeWhenReleased meanwhile; posts go on being held.
  void Release();
};

// Wakes at once every thread whose wake-up the calling thread holds and runs the held
// WakeWhenReleased wake-ups (as HeldWakes::Release); nothing when it holds none. Every wait
// of this layer that can block (GetMessage, the waits of waitable.h, MainLoop's sleep and
// Invoke) calls it before the thread sleeps; a thread that holds wake-ups and blocks in a
// wait of another kind (a condition variable of its own, a join) calls it first.
void ReleaseHeldWakes();

// A wake-up of a thread that is not woken through its message queue (an I/O loop that is
// handed work): run now, or, while the calling thread holds wake-ups, when they are
// released, so that such a hand-over too is woken once for a burst. It must not throw.
void WakeWhenReleased(std::function<void()> wake);

// Waits for the next message of the calling thread's queue (creating the queue if needed).
// Returns false when the message taken is WM_QUIT.
bool GetMessage(ThreadMessage& out);

// Takes (remove = true) or looks at the first message without waiting; false when empty.
// Like GetMessage, it creates the calling thread's queue if needed.
bool PeekMessage(ThreadMessage& out, bool remove = true);

// Takes up to `max` of the first messages into `out`, in their order, under one look at the
// queue (a thread that handles a run of messages so takes the queue's lock once for the run,
// not once for each); the count taken, 0 when the queue is empty. Creates the calling
// thread's queue if needed, like PeekMessage.
size_t TakeMessages(ThreadMessage* out, size_t max);

// Number of messages waiting in the calling thread's queue (0 without a queue).
uint32_t PendingMessageCount();

}  // namespace platform
