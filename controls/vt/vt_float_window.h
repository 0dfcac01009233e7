// Tool windows: small windows that float above their form or sit docked in a TvtDock.
// Floating, a tool window is a frameless Qt::Tool top-level whose transient parent is its
// form's window; its frame, caption and close button are painted in its own area, and its
// move, size and close loops are state machines on a mouse and keyboard grab. GUI thread only.
#pragma once

#include <QPointer>
#include <QRect>
#include <memory>
#include <vector>

#include "controls/vt/vt_control.h"

namespace controls {

class TvtDock;
class TvtCustomToolWindow;

enum class TvtDockPosition { vdpTop = 0, vdpBottom, vdpLeft, vdpRight };
enum class TvtDockType { vdtNotDocked = 0, vdtTopBottom, vdtLeftRight };
enum class TvtDragHandle { vdhSingle = 0, vdhDouble, vdhNone };
enum class TvtToolWindowDockMode { vdmCanFloat = 0, vdmCannotFloat, vdmCannotFloatOrChangeDocks };
enum class TvtToolWindowFloatingMode { vfmOnTopOfParentForm = 0, vfmOnTopOfAllForms };
enum class TvtToolWindowSizeHandle {
  vwshLeft = 0, vwshRight, vwshTop, vwshTopLeft, vwshTopRight, vwshBottom, vwshBottomLeft, vwshBottomRight
};
enum class TvtBorderStyle { bsNone = 0, bsSingle };
// A set of TvtDockPosition, one bit per position.
using TvtDockableTo = unsigned;
inline constexpr TvtDockableTo DockableBit(TvtDockPosition Position) { return 1u << static_cast<int>(Position); }
inline constexpr TvtDockableTo kDockableToAll = 0xF;

// The hit codes of a tool window's zones.
enum TvtHitCode {
  vhtNowhere = 0, vhtClient = 1, vhtLeft = 10, vhtRight = 11, vhtTop = 12, vhtTopLeft = 13, vhtTopRight = 14,
  vhtBottom = 15, vhtBottomLeft = 16, vhtBottomRight = 17, vhtBorder = 18, vhtClose = 20
};

struct TvtToolWindowParams {
  bool CallAlignControls = true;
  bool ResizeEightCorner = true;  // corner zones along the borders while floating
  bool ResizeClipCursor = true;   // keep the sizing rectangle inside the work area
};

// Position data of a saved layout, read and written through the caller's procedures.
using TvtPositionReadIntProc =
    std::function<int(const QString& ToolbarName, const QString& Value, int Default, void* ExtraData)>;
using TvtPositionReadStringProc = std::function<QString(const QString& ToolbarName, const QString& Value,
                                                        const QString& Default, void* ExtraData)>;
using TvtPositionWriteIntProc =
    std::function<void(const QString& ToolbarName, const QString& Value, int Data, void* ExtraData)>;
using TvtPositionWriteStringProc = std::function<void(const QString& ToolbarName, const QString& Value,
                                                      const QString& Data, void* ExtraData)>;
using TvtCloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;
using TvtDockChangingExEvent = std::function<void(QObject* Sender, TvtDock* DockingTo)>;

// The form a floating tool window belongs to, kept as a bookkeeping object (the tool window
// itself is the form's Qt::Tool child). Named "vtFloatingWindowParent_<address>".
class TvtFloatingWindowParent : public QObject {
  Q_OBJECT
 public:
  explicit TvtFloatingWindowParent(QWidget* Form);
  QWidget* ParentForm() const { return FParentForm; }
  void SetParentForm(QWidget* Form) { FParentForm = Form; }
  bool ShouldShow = false;

 private:
  QPointer<QWidget> FParentForm;
};

// The outline of a move or size loop: a frameless top-level over everything whose mask is
// the frame, filled with a half-tone brush.
class TvtDragOutline : public QWidget {
  Q_OBJECT
 public:
  TvtDragOutline();
  // An empty rectangle hides the outline.
  void SetFrame(const QRect& ScreenRect, int Thickness);
  QRect Frame() const { return FFrame; }
  int Thickness() const { return FThickness; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QRect FFrame;
  int FThickness = 0;
};

// Cuts Text to Width: "..." is appended and the character before it dropped until the text
// fits or is 4 characters long.
QString CutCaptionText(const QString& Text, int Width, const QFontMetrics& Metrics);

// The work area (available geometry) of the screen nearest to a point.
QRect WorkAreaAt(QPoint Global);

class TvtCustomToolWindow : public TCustomControl {
  Q_OBJECT
  friend class TvtDock;

 public:
  explicit TvtCustomToolWindow(QWidget* Owner = nullptr);
  ~TvtCustomToolWindow() override;

  // Places the window: a form (a top-level widget) makes it float over that form, a dock
  // docks it, null takes it off both. Anything else throws foundation::Exception.
  void SetParent(QWidget* Value);
  // The dock or the form it is placed on (null when neither).
  QWidget* ParentControl() const;
  // The form the window belongs to (docked: the dock's window).
  QWidget* ParentForm() const;
  TvtFloatingWindowParent* FloatParent() const { return FFloatParent.get(); }
  bool Floating() const;
  bool Docked() const { return FDocked; }
  TvtDock* DockedTo() const;
  // Null floats the window on its form.
  void SetDockedTo(TvtDock* Value);

  void SetBounds(int Left, int Top, int Width, int Height);
  void BeginUpdate();
  void EndUpdate();
  void AddDockForm(QWidget* Form);
  void RemoveDockForm(QWidget* Form);
  void ArrangeControls();

  // The loops. X and Y are client coordinates.
  void BeginMoving(int X, int Y);
  void BeginSizing(TvtToolWindowSizeHandle Handle);
  enum class TLoop { None, Moving, Sizing, Closing };
  TLoop Loop() const { return FLoop; }
  // The outline window while moving or sizing (null otherwise).
  TvtDragOutline* Outline() const { return FOutline.get(); }
  // Where a move would drop now: the dock under the cursor (null: floating) and the rectangle.
  TvtDock* MoveTarget() const;

  // Non-client metrics (in this port the frame is painted inside the widget: the client
  // area is contentsRect()).
  QPoint GetFloatingBorderSize() const;
  int CaptionHeight() const;
  void GetFloatingNCArea(QPoint& TopLeft, QPoint& BottomRight) const;
  void AddFloatingNCAreaToSize(QPoint& Size) const;
  // Dock: the dock whose AllowDrag counts (default: the current one).
  void GetDockedNCArea(QPoint& TopLeft, QPoint& BottomRight, bool LeftRight, const TvtDock* Dock = nullptr) const;
  void AddDockedNCAreaToSize(QPoint& Size, bool LeftRight, const TvtDock* Dock = nullptr) const;
  // The close button square while docked (empty when not shown).
  QRect DockedCloseRect() const;
  QRect CaptionRect() const;
  QRect CloseButtonRect() const;
  // The zone under a point in widget coordinates.
  int HitTest(QPoint Pos) const;
  bool InactiveCaption() const { return FInactiveCaption; }
  bool CloseButtonDown() const { return FCloseButtonDown; }

  // The wished visibility (what the user set); the window shows when ShouldBeVisible().
  bool Visible() const { return FVisible; }
  void setVisible(bool Value) override;
  bool ShouldBeVisible() const;
  void UpdateVisibility();
  // Moves a floating window into its screen's work area; with OnlyIfFullyOff only when no
  // part of it is inside.
  void MoveOnScreen(bool OnlyIfFullyOff);
  // OnCloseQuery may veto; else the window hides and OnClose is raised.
  void Close();

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  bool ActivateParent() const { return FActivateParent; }
  void SetActivateParent(bool Value) { FActivateParent = Value; }
  bool HideWhenInactive() const { return FHideWhenInactive; }
  void SetHideWhenInactive(bool Value);
  bool CloseButton() const { return FCloseButton; }
  void SetCloseButton(bool Value);
  bool CloseButtonWhenDocked() const { return FCloseButtonWhenDocked; }
  void SetCloseButtonWhenDocked(bool Value);
  bool FullSize() const { return FFullSize; }
  void SetFullSize(bool Value);
  bool Resizable() const { return FResizable; }
  void SetResizable(bool Value);
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  bool UseLastDock() const { return FUseLastDock; }
  void SetUseLastDock(bool Value);
  TvtBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TvtBorderStyle Value);
  TvtToolWindowDockMode DockMode() const { return FDockMode; }
  void SetDockMode(TvtToolWindowDockMode Value) { FDockMode = Value; }
  TvtDragHandle DragHandle() const { return FDragHandle; }
  void SetDragHandle(TvtDragHandle Value);
  TvtDockableTo DockableTo() const { return FDockableTo; }
  void SetDockableTo(TvtDockableTo Value) { FDockableTo = Value; }
  TvtToolWindowFloatingMode FloatingMode() const { return FFloatingMode; }
  void SetFloatingMode(TvtToolWindowFloatingMode Value);
  bool NoFrame() const { return FNoFrame; }
  void SetNoFrame(bool Value) { FNoFrame = Value; }
  int DockPos() const { return FDockPos; }
  void SetDockPos(int Value);
  int DockRow() const { return FDockRow; }
  void SetDockRow(int Value);
  TvtDock* DefaultDock() const;
  void SetDefaultDock(TvtDock* Value);
  TvtDock* LastDock() const;
  void SetLastDock(TvtDock* Value);
  QPoint FloatingPosition() const { return FFloatingTopLeft; }
  void SetFloatingPosition(QPoint Value) { FFloatingTopLeft = Value; }
  TvtDockType LastDockType() const { return FLastDockType; }
  bool LastDockTypeSet() const { return FLastDockTypeSet; }
  const TvtToolWindowParams& Params() const { return FParams; }

  TvtCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnClose;
  TNotifyEvent OnDockChanged;
  TNotifyEvent OnDockChanging;
  TvtDockChangingExEvent OnDockChangingEx;
  TvtDockChangingExEvent OnDockChangingHidden;
  TNotifyEvent OnMove;
  TNotifyEvent OnRecreated;
  TNotifyEvent OnRecreating;
  TNotifyEvent OnResize;
  TNotifyEvent OnVisibleChanged;

  // Empty here; a tool window stores its own part of a saved layout.
  virtual void ReadPositionData(const TvtPositionReadIntProc& ReadInt, const TvtPositionReadStringProc& ReadString,
                                void* ExtraData);
  virtual void DoneReadingPositionData(const TvtPositionReadIntProc& ReadInt,
                                       const TvtPositionReadStringProc& ReadString, void* ExtraData);
  virtual void WritePositionData(const TvtPositionWriteIntProc& WriteInt, const TvtPositionWriteStringProc& WriteString,
                                 void* ExtraData);

  // The bar size (client size across the rows) for a dock type.
  virtual int BarSize(TvtDockType DockType) const = 0;
  virtual void MinimumSize(int& Width, int& Height) const = 0;
  virtual QSize BaseSize(TvtDockType DockType, TvtDock* Dock) const = 0;

 protected:
  virtual void SizeChanged(int NewWidth, int NewHeight) = 0;
  // Whether a press on a visible child may start a move (false: children stop dragging).
  virtual bool ChildControlTransparent(QWidget* Child) const;
  virtual void DockChangingHidden(TvtDock* DockingTo);
  virtual void Moved();
  virtual void GetParams(TvtToolWindowParams& Params);
  virtual void SizingStarted() {}
  virtual void SizingEnded(bool Accepted) { (void)Accepted; }
  virtual void SizingTracked(QRect& NewRect) { (void)NewRect; }
  // Paints the floating frame and caption (nothing with NoFrame and no caption).
  virtual void PaintFloatingFrame(QPainter& Canvas);
  virtual void PaintDockedFrame(QPainter& Canvas);

  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void changeEvent(QEvent* Event) override;

  int FUpdatingBounds = 0;
  bool FDestroying = false;

 private:
  struct TDropTarget {
    QPointer<TvtDock> Dock;
    QSize Size;
  };
  static void HookProc(int Kind, QObject* Window, quintptr WParam, qintptr LParam);
  void RecalcNonClient();
  void RefreshDockedState();
  void RefreshFloatingList();
  void ShowingChanged();
  TvtDockType CurrentDockType() const;
  void CollectDocks(QWidget* Control, std::vector<TDropTarget>& Targets) const;
  void MoveTo(QPoint Global);
  QRect DragRect(QPoint Cursor, QSize Size) const;
  void EndLoop(bool Accepted);
  void SizeTo(QPoint Global);
  void DropOn(TvtDock* Dock, const QRect& ScreenRect);
  void RequestUpdateParts();

  int FDockPos = -1;
  int FDockRow = 0;
  bool FDocked = false;
  QPointer<TvtDock> FDockedTo;
  QPointer<TvtDock> FDefaultDock;
  QPointer<TvtDock> FLastDock;
  bool FActivateParent = true;
  bool FHideWhenInactive = true;
  bool FCloseButton = true;
  bool FCloseButtonWhenDocked = false;
  bool FFullSize = false;
  bool FResizable = true;
  bool FShowCaption = true;
  bool FUseLastDock = true;
  TvtBorderStyle FBorderStyle = TvtBorderStyle::bsSingle;
  TvtToolWindowDockMode FDockMode = TvtToolWindowDockMode::vdmCanFloat;
  TvtDragHandle FDragHandle = TvtDragHandle::vdhSingle;
  TvtDockableTo FDockableTo = kDockableToAll;
  TvtToolWindowFloatingMode FFloatingMode = TvtToolWindowFloatingMode::vfmOnTopOfParentForm;
  TvtDockType FLastDockType = TvtDockType::vdtNotDocked;
  bool FLastDockTypeSet = false;
  TvtToolWindowParams FParams;
  bool FNoFrame = false;
  int FDisableArrangeControls = 0;
  int FDisableOnMove = 0;
  int FHidden = 0;
  bool FArrangeNeeded = false;
  bool FInactiveCaption = false;
  QPoint FFloatingTopLeft;
  std::vector<QPointer<QWidget>> FDockForms;
  std::unique_ptr<TvtFloatingWindowParent> FFloatParent;
  bool FCloseButtonDown = false;
  bool FVisible = true;
  QString FCaption;

  // Loop state.
  TLoop FLoop = TLoop::None;
  std::unique_ptr<TvtDragOutline> FOutline;
  QPoint FGrab;        // grab point in widget coordinates
  QPoint FScaleBase;   // (width - 1, height - 1) at the start
  bool FCtrlSuppress = false;
  bool FFloatRefused = false;
  QSize FFloatSize;
  std::vector<TDropTarget> FTargets;
  QPointer<TvtDock> FMoveTarget;
  QRect FMoveRect;     // the dragged rectangle on screen (empty: nowhere)
  QPoint FLastGlobal;
  TvtToolWindowSizeHandle FSizeHandle = TvtToolWindowSizeHandle::vwshRight;
  QRect FSizeStart;
  QPoint FSizeStartCursor;
  QSize FSizeMinimum;
  QPoint FPressGlobal;
  bool FPressGlobalValid = false;
};

class TvtToolWindow : public TvtCustomToolWindow {
  Q_OBJECT
 public:
  explicit TvtToolWindow(QWidget* Owner = nullptr);

  int MinClientWidth = 32;
  int MinClientHeight = 32;
  int ClientAreaWidth() const;
  void SetClientAreaWidth(int Value);
  int ClientAreaHeight() const;
  void SetClientAreaHeight(int Value);
  QSize BarSizes() const { return QSize(FBarWidth, FBarHeight); }

  // A resizable window reads "ClientHeight" and "ClientWidth" (defaults: its bar size) and
  // writes "ClientWidth" then "ClientHeight", under its object name.
  void ReadPositionData(const TvtPositionReadIntProc& ReadInt, const TvtPositionReadStringProc& ReadString,
                        void* ExtraData) override;
  void WritePositionData(const TvtPositionWriteIntProc& WriteInt, const TvtPositionWriteStringProc& WriteString,
                         void* ExtraData) override;

  int BarSize(TvtDockType DockType) const override;
  void MinimumSize(int& Width, int& Height) const override;
  QSize BaseSize(TvtDockType DockType, TvtDock* Dock) const override;

 protected:
  void SizeChanged(int NewWidth, int NewHeight) override;

 private:
  int FBarWidth = 32;
  int FBarHeight = 32;
};

// Every floating tool window of the thread (in the order they started floating).
const std::vector<TvtCustomToolWindow*>& FloatingToolWindows();

}  // namespace controls
