// Windows as the engine sees them. The core has no windows: a window that wants the
// engine's posts (a progress window, the site manager's hidden window) registers a poster
// and hands out the id it gets back as its "window handle". A post by id calls that
// poster; an id that is not registered, or no longer, fails as a post to a closed window
// does. Posts never block: a poster only queues (a Qt queued call, a thread message), and a
// send with a time-out is made a post, so no engine thread ever waits on a window.
//
// The main thread is a target too: the program registers how a task reaches it, and the
// engine hands it what must run there (a message box) without waiting for it.
#pragma once

#include <cstdint>
#include <functional>

namespace comm {

using TWindowHandle = uint64_t;  // 0: no window

// Queues the message for its window; false when the window is gone. Called under the
// registry's lock, so it must not register or unregister targets itself.
using TWindowPoster = std::function<bool(uint32_t Msg, uintptr_t WParam, intptr_t LParam)>;

// A new, never reused, non-zero id for the poster.
TWindowHandle RegisterWindowTarget(TWindowPoster Poster);
// Once this returns, the poster is not called again. An unknown id is ignored.
void UnregisterWindowTarget(TWindowHandle Window);

// False for the handle 0, an unknown id, or a poster that answers false.
bool PostWindowMessage(TWindowHandle Window, uint32_t Msg, uintptr_t WParam, intptr_t LParam);
// A send waiting at most TimeoutMs for the window becomes a post: the caller never waits.
bool SendWindowMessageTimeout(TWindowHandle Window, uint32_t Msg, uintptr_t WParam, intptr_t LParam,
                              uint32_t TimeoutMs);

// How a task reaches the main thread (an empty function removes it). The poster queues the
// task and returns at once.
void SetMainThreadPoster(std::function<void(std::function<void()>)> Poster);
// False, without running the task, when no main thread registered.
bool PostToMainThread(std::function<void()> Task);

}  // namespace comm
