// The per-thread window-hook manager of the tool windows: callbacks told when the
// application is activated or deactivated, a top-level window shows, hides, moves or changes
// its state, an object is destroyed, or the mouse moves over a window. GUI thread only.
//
// The three hooks are Qt sources: the window-procedure hook (kinds 0 and 1) is the
// application's applicationStateChanged signal and an application event filter on the
// show, hide, move and window-state events of top-level widgets; the destroy hook (kind 2)
// is QObject::destroyed of every top-level widget that was shown; the get-message hook
// (kind 3) is the same filter on the mouse moves that reach a window.
#pragma once

#include <QtGlobal>

class QObject;

namespace controls {

enum THookKind { hkActivateApp = 0, hkWindowPosChanged = 1, hkDestroyWindow = 2, hkMouseMove = 3 };
// A set of THookKind, one bit per kind (1 << kind).
using THookKinds = unsigned;
inline constexpr THookKinds HookKind(THookKind Kind) { return 1u << Kind; }

// Flags of a kind-1 call (the long parameter).
enum THookPosFlag : qintptr {
  hpfShowWindow = 0x40,
  hpfHideWindow = 0x80,
  hpfFrameChanged = 0x20,  // moved or its window state (minimised, maximised) changed
};

// The callback: kind; the window (the QWindow or top-level QWidget concerned, the destroyed
// object for kind 2, null for kind 0); word and long parameter:
//  kind 0: 1 when the application became active, else 0; the new Qt::ApplicationState.
//  kind 1: 0; the THookPosFlag bits.
//  kind 2: 0; 0.
//  kind 3: the buttons held; the window-local position packed as (y << 16) | (x & 0xFFFF).
using THookProc = void (*)(int Kind, QObject* Window, quintptr WParam, qintptr LParam);

// A second install of the same callback counts one more use (its kinds stay those of the
// first install). Unless Deferred, every hook its kinds need gets one more use and is set
// when it was not.
void InstallHookProc(THookProc Proc, THookKinds Kinds, bool Deferred = false);
// One use less; at 0 the entry goes and the hooks of its kinds lose one use each (a hook at
// 0 is removed).
void RemoveHookProc(THookProc Proc);

// The three hooks and their use counts (0: not set).
enum THookType { htCallWndProc = 0, htCbt = 1, htGetMessage = 2 };
int HookUseCount(THookType Type);
// How many uses the callback has (0: not installed).
int HookProcUseCount(THookProc Proc);

// The application's activation as the kind-0 source last reported it.
bool ApplicationActive();

}  // namespace controls
