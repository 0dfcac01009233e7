/*
 * Feeds installed callbacks from Qt events through one filter object on the application.
 * Installing and removing a callback edit the entry list and the use counts of the three hooks,
 * after which RefreshSource makes or deletes the filter to match the counts. An event passes from
 * the filter to Dispatch, which picks the callbacks by their kind bits. List, counts and filter
 * are plain globals without a lock.
 */
#include "controls/vt/vt_hook_manager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <vector>

namespace controls {

namespace {

struct THookEntry {
  THookProc Proc;
  int UseCount;
  THookKinds Kinds;
};

// The Qt side of the hooks: one filter object on the application, alive while any hook is set.
class THookSource : public QObject {
 public:
  THookSource() : QObject(qApp) {
    FActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    qApp->installEventFilter(this);
  }
  // When the application deletes this object as its child, qApp is already null and there is
  // nothing left to unregister from.
  ~THookSource() override {
    if (qApp) qApp->removeEventFilter(this);
  }

  void SetStateHook(bool On);
  bool Active() const { return FActive; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void TrackDestroy(QWidget* Window);

  QMetaObject::Connection FStateConnection;
  QSet<QObject*> FTracked;
  bool FActive = true;
};

std::vector<THookEntry>* gEntries = nullptr;
int gHookUses[3] = {0, 0, 0};
QPointer<THookSource> gSource;

// Calls every callback that listens to Kind, in list order; an error in one is logged and
// the others still run. A callback may install or remove callbacks: the list is copied.
void Dispatch(THookKind Kind, QObject* Window, quintptr WParam, qintptr LParam) {
  if (!gEntries) return;
  // A callback removed during this round is still called from the copy, and one added waits for
  // the next event.
  const std::vector<THookEntry> entries = *gEntries;
  for (const auto& entry : entries) {
    if (!(entry.Kinds & HookKind(Kind))) continue;
    try {
      entry.Proc(Kind, Window, WParam, LParam);
    } catch (const std::exception& error) {
      qWarning("window hook callback failed: %s", error.what());
    } catch (...) {
      qWarning("window hook callback failed");
    }
  }
}

bool HookSet(THookType Type) { return gHookUses[Type] > 0; }

void THookSource::SetStateHook(bool On) {
  if (On && !FStateConnection) {
    FActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    FStateConnection = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
      // Set before the dispatch, so ApplicationActive already gives the new state inside a
      // callback. Touch no member after Dispatch: a callback that removes the last hook use
      // deletes this object.
      FActive = State == Qt::ApplicationActive;
      Dispatch(hkActivateApp, nullptr, FActive ? 1 : 0, State);
    });
  } else if (!On && FStateConnection) {
    disconnect(FStateConnection);
    FStateConnection = {};
  }
}

void THookSource::TrackDestroy(QWidget* Window) {
  // A window can be shown many times; without this test each Show would add a connection and its
  // end would be reported repeatedly.
  if (FTracked.contains(Window)) return;
  FTracked.insert(Window);
  connect(Window, &QObject::destroyed, this, [this](QObject* Object) {
    // The address is forgotten because a later window may be allocated at it. The derived parts of
    // the object are already destroyed, so a callback must not use it as its former class.
    FTracked.remove(Object);
    if (HookSet(htCbt)) Dispatch(hkDestroyWindow, Object, 0, 0);
  });
}

bool THookSource::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::WindowStateChange: {
      if (!Watched->isWidgetType()) break;
      auto* widget = static_cast<QWidget*>(Watched);
      if (!widget->isWindow()) break;
      if (Event->type() == QEvent::Show) TrackDestroy(widget);
      if (!HookSet(htCallWndProc)) break;
      const qintptr flags = Event->type() == QEvent::Show   ? hpfShowWindow
                            : Event->type() == QEvent::Hide ? hpfHideWindow
                                                            : hpfFrameChanged;
      Dispatch(hkWindowPosChanged, widget, 0, flags);
      break;
    }
    case QEvent::MouseMove: {
      if (!HookSet(htGetMessage) || !Watched->isWindowType()) break;
      const auto* mouse = static_cast<QMouseEvent*>(Event);
      const QPoint pos = mouse->position().toPoint();
      // Position (10, 5) gives 5 * 65536 + 10 = 327690. The mask keeps a negative x, such as -1
      // stored as 0xFFFF, from overwriting the y bits.
      Dispatch(hkMouseMove, Watched, static_cast<quintptr>(mouse->buttons()),
               (static_cast<qintptr>(pos.y()) << 16) | (pos.x() & 0xFFFF));
      break;
    }
    default:
      break;
  }
  return false;
}

// Kinds 0 and 1 use the window-procedure hook, 2 the destroy hook, 3 the get-message hook.
std::vector<THookType> HooksOf(THookKinds Kinds) {
  std::vector<THookType> hooks;
  // Both kinds share one hook, so a mask holding both (3) lists it once and costs one use.
  if (Kinds & (HookKind(hkActivateApp) | HookKind(hkWindowPosChanged))) hooks.push_back(htCallWndProc);
  if (Kinds & HookKind(hkDestroyWindow)) hooks.push_back(htCbt);
  if (Kinds & HookKind(hkMouseMove)) hooks.push_back(htGetMessage);
  return hooks;
}

// Brings the source in line with the counts. Without an application object the counts stand but no
// source is made until a later refresh. The QPointer turns null after the delete, which skips the
// last step.
void RefreshSource() {
  const bool any = HookSet(htCallWndProc) || HookSet(htCbt) || HookSet(htGetMessage);
  if (any && !gSource && qApp) gSource = new THookSource;
  if (!any && gSource) {
    delete gSource.data();
  }
  if (gSource) gSource->SetStateHook(HookSet(htCallWndProc));
}

}  // namespace

void InstallHookProc(THookProc Proc, THookKinds Kinds, bool Deferred) {
  if (!gEntries) gEntries = new std::vector<THookEntry>;
  auto it = std::find_if(gEntries->begin(), gEntries->end(), [Proc](const THookEntry& e) { return e.Proc == Proc; });
  if (it != gEntries->end()) {
    ++it->UseCount;
    // Removal counts by the stored kinds, so a repeated install must too: a callback installed for
    // kind 0 and then for kind 3 raises the window-procedure hook to 2 and leaves the get-message
    // hook alone.
    Kinds = it->Kinds;
  } else {
    gEntries->push_back({Proc, 1, Kinds});
  }
  // A deferred entry sets no hook itself, yet Dispatch calls it once another install has set the
  // hook of its kinds.
  if (Deferred) return;
  for (const THookType hook : HooksOf(Kinds)) ++gHookUses[hook];
  RefreshSource();
}

void RemoveHookProc(THookProc Proc) {
  if (!gEntries) return;
  auto it = std::find_if(gEntries->begin(), gEntries->end(), [Proc](const THookEntry& e) { return e.Proc == Proc; });
  if (it == gEntries->end()) return;
  const THookKinds kinds = it->Kinds;
  if (--it->UseCount == 0) gEntries->erase(it);
  for (const THookType hook : HooksOf(kinds))
    if (gHookUses[hook] > 0) --gHookUses[hook];
  RefreshSource();
  if (gEntries->empty()) {
    delete gEntries;
    gEntries = nullptr;
  }
}

int HookUseCount(THookType Type) { return gHookUses[Type]; }

int HookProcUseCount(THookProc Proc) {
  if (!gEntries) return 0;
  for (const auto& entry : *gEntries)
    if (entry.Proc == Proc) return entry.UseCount;
  return 0;
}

bool ApplicationActive() {
  return gSource ? gSource->Active() : QGuiApplication::applicationState() == Qt::ApplicationActive;
}

}  // namespace controls
