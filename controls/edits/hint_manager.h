// The program's hint manager: one per process, made when the QApplication starts and
// deleted with it. It watches every mouse move that reaches a window (so disabled controls
// count), finds the control under the pointer whose "ShowHint" property is set (walking up
// the parents), and after a pause shows the short part of its tool-tip text (before "|")
// in the program's own hint window. Qt's own tool-tips are switched off.
#pragma once

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <memory>


namespace controls {

class THalvionHintWindow;

// What the manager is about to show; the control may change it while answering THintShowEvent.
struct THintInfo {
  QPointer<QWidget> HintControl;
  QPoint HintPos;       // top-left of the hint, in screen coordinates
  int HintMaxWidth = 0;
  QColor HintColor;
  QRect CursorRect;     // the control's bounds on the screen
  QPoint CursorPos;     // the pointer in the control's coordinates
  QString HintStr;
  int ReshowTimeout = 0;
  int HideTimeout = 0;
};

// Sent to a control before its hint pause starts; it may change Pause (milliseconds).
class THintPauseEvent : public QEvent {
 public:
  THintPauseEvent(bool AHintActive, int APause) : QEvent(EventType()), HintActive(AHintActive), Pause(APause) {}
  static QEvent::Type EventType();
  const bool HintActive;
  int Pause;
};

// Sent to a control before its hint shows; it may change Info, or refuse the hint.
class THintShowEvent : public QEvent {
 public:
  explicit THintShowEvent(THintInfo& AInfo) : QEvent(EventType()), Info(AInfo) {}
  static QEvent::Type EventType();
  THintInfo& Info;
  bool Refused = false;
};

class THalvionHintManager : public QObject {
  Q_OBJECT
 public:
  THalvionHintManager();
  ~THalvionHintManager() override;

  // Switches Qt's own tool-tips off and starts watching the mouse.
  void Start();

  // The manager's hint window (made on first use, without owner).
  THalvionHintWindow* HintWindow();

  QWidget* HintControl() const { return FHintControl; }
  bool HintActive() const { return FHintActive; }
  QRect HintCursorRect() const { return FHintCursorRect; }
  bool TimerRunning() const { return FTimer.isActive(); }
  bool TimerHides() const { return FTimerMode == kHideMode; }

  // Hides a shown hint and forgets the pending one.
  void CancelHint();
  // Starts over at the pointer (screen coordinates): the control under it gets its hint anew.
  void ActivateHint(QPoint CursorPos);

  QPointer<QWidget> FFormOwner;
  int FHintShortPause = 0;  // before the next hint while one is shown
  int FHintPause = 500;     // before the first hint
  int FHintHidePause = 2500;
  bool FShowHint = true;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  static constexpr int kShowMode = 0;
  static constexpr int kHideMode = 1;

  void MouseMoveStep(QWidget* Control, QPoint Global);
  void StartTimer(int Mode, int Interval);
  void StopTimer();
  void TimerFired();
  void ShowHintAt(QPoint Point);

  QPointer<QWidget> FHintControl;
  QRect FHintCursorRect;
  bool FHintActive = false;
  std::unique_ptr<THalvionHintWindow> FHintWindow;
  QTimer FTimer;
  int FTimerMode = kShowMode;
  bool FWatching = false;
};

// The process's hint manager, or null before the QApplication exists and after it ends.
THalvionHintManager* HintManager();

// Makes and starts the manager when there is none (run when the QApplication starts).
void StartHintManager();

// The control whose hint shows for the widget under the pointer: the first of it and its
// parents, up to its window, with the "ShowHint" property set.
QWidget* FindHintControl(QWidget* Widget);
// The short part of a hint text: what comes before "|".
QString GetShortHint(const QString& Hint);

}  // namespace controls
