// In-cell editors of the tree grid: a cell may hold several editors, numbered by RefIndex.
// An idle cell is painted by the tree; the focused cell, once edited, gets one live control
// per editor, a child of the tree's viewport, driven by a link. The tree owns its links and
// the set-ups of an edit start. A released link hands its control to deleteLater, so an
// event already posted to the control is delivered before the deletion, never after, and no
// control stays behind after its edit.
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "controls/tree/tree_editor_setup.h"
#include "controls/tree/virtual_tree.h"
#include "controls/tree/vt_editor_types.h"
#include "controls/vt/vt_check_box.h"

class QKeyEvent;
class QPainter;

namespace controls {

class TCustomVirtualStringTree;
class TExEditors;
struct THintInfo;

// An error of the tree (with the help context of the message).
class EVirtualTreeError : public std::runtime_error {
 public:
  EVirtualTreeError(const char* What, int HelpContext) : std::runtime_error(What), FHelpContext(HelpContext) {}
  int HelpContext() const { return FHelpContext; }

 private:
  int FHelpContext;
};

enum class TScrollManner : uint8_t {
  smMouseLeftClick, smMouseRightClick, smMouseWheel, smKeyLeft, smKeyRight, smKeyUp, smKeyDown, smKeyReturn, smKeyTab
};

// The key as the editors see it: Shift+Tab is Tab with Shift.
int EditorKeyOf(const QKeyEvent* Event);
// The keys a text editor hands to the tree: Tab, Enter, Escape, the page keys, Up and Down
// always; Space, End and Home with Shift or Ctrl; Left with the caret at the start and no
// selection; Right with the whole text selected or the caret at the end.
bool EditKeyPasses(const QKeyEvent* Event, const QLineEdit* Edit);

// The link between the tree and one live editor control.
class TEditLink {
 public:
  TEditLink(TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown);
  virtual ~TEditLink();
  TEditLink(const TEditLink&) = delete;
  TEditLink& operator=(const TEditLink&) = delete;

  virtual TvtEditorType GetTypeRef() const = 0;
  virtual bool PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column);
  virtual bool BeginEdit();
  virtual bool EndEdit();
  virtual bool CancelEdit();
  // The text the control holds for the cell at the end of the edit.
  virtual QString ValueText() const = 0;
  virtual void GetText(QString& NewText);
  virtual void SetFrameColor(const QColor& Value);
  virtual void SetFrameVisible(bool Value);
  virtual void ReleaseEditResources();
  QRect GetEditorRect(const QRect& CellRect) const;
  void SetBounds(const QRect& R);
  QRect GetBounds() const;
  void SetSizing(int Margin, int TopOffset, int Height, int Width);
  // Focuses the control (when visible and enabled), then tells the tree.
  void SetFocus();
  bool GetFocusState() const;
  bool GetEditing();
  bool StopEditing();
  // Against the text the control showed once it took the cell text: an editor the user did
  // not change writes nothing back, whatever it made of the cell text.
  bool TextChanged(const QString& Text) const { return Text != FShownText; }
  // GetText, and when this took the cell text, notes what the control shows for it.
  void TakeText(QString& Text);
  void ApplyNewText(const QString& NewText);
  bool MouseIsOnExEditor() const;

  QWidget* EditControl() const { return FEditControl; }
  int RefIndex() const { return FRefIndex; }
  TVirtualNode* Node() const { return FNode; }
  int Column() const { return FColumn; }
  bool Stopping() const { return FStopping; }
  bool FirstEnter() const { return FFirstEnter; }
  bool KeyingDown() const { return FKeyingDown; }
  void SetKeyingDown(bool Value) { FKeyingDown = Value; }
  bool TextCaptured() const { return FTextCaptured; }
  void SetTextCaptured(bool Value) { FTextCaptured = Value; }
  QString IniText() const { return FIniText; }
  TExEditors* Editors() const;

 protected:
  void SetEditControl(QWidget* Control) { FEditControl = Control; }
  void ReleaseControl();

  TAlignment FAlignment = TAlignment::taLeftJustify;
  int FColumn = NoColumn;
  bool FEditing = false;
  QWidget* FEditControl = nullptr;
  TVirtualNode* FNode = nullptr;
  bool FStopping = false;
  TBaseVirtualTree* FTree = nullptr;
  int FMargin = 0, FTopOffset = 0, FHeight = 0, FWidth = 0;
  bool FFrameVisible = true;
  QColor FFrameColor;
  int FRefIndex;
  bool FTextCaptured = false;
  QString FIniText;
  QString FShownText;
  bool FCanRepaint = false;
  bool FFirstEnter = true;
  QTimer FTmr;
  bool FKeyingDown;
  TBaseVirtualTree* FParent;
};

// The relays every editor control shares: keys, characters, focus and mouse.
class TEditorControlRelay {
 public:
  explicit TEditorControlRelay(TEditLink* Link) : FLink(Link) {}
  TEditLink* Link() const { return FLink; }
  void DropLink() { FLink = nullptr; }

 protected:
  TEditLink* FLink;
};

// The default text editor (also used for vt_Default).
class TVTRzEdit : public QLineEdit, public TEditorControlRelay {
  Q_OBJECT
 public:
  explicit TVTRzEdit(TEditLink* Link);

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  bool KeyPasses(const QKeyEvent* Event) const;
};

class TVTRzEditLink : public TEditLink {
 public:
  TVTRzEditLink(TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown);
  TvtEditorType GetTypeRef() const override { return TvtEditorType::Rz_Edit; }
  bool PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) override;
  QString ValueText() const override;
  void GetText(QString& NewText) override;
  TVTRzEdit* Edit() const { return FEdit; }

 private:
  TVTRzEdit* FEdit;
};

// The check-box editor: every key goes to the tree unless a handler swallows it.
class TVCCheckBox : public TvtCheckBox, public TEditorControlRelay {
  Q_OBJECT
 public:
  explicit TVCCheckBox(TEditLink* Link);

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
};

class TVCCheckBoxLink : public TEditLink {
 public:
  TVCCheckBoxLink(TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown);
  TvtEditorType GetTypeRef() const override { return TvtEditorType::vc_CheckBox; }
  bool PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) override;
  QString ValueText() const override;
  void GetText(QString& NewText) override;
  TVCCheckBox* CheckBox() const { return FCheckBox; }

 private:
  TVCCheckBox* FCheckBox;
};

// The events of the in-cell editors; the cell is always (Node, Column).
using TVTGetExEditorCountEvent = std::function<void(QObject*, TVirtualNode*, int, unsigned& EditorCount)>;
using TVTGetExEditorEvent = std::function<void(QObject*, TVirtualNode*, int, TvtEditorType& EditorType, int RefIndex,
                                               TvtEditorPaintSetup* PaintSetup, bool& Allowed)>;
using TVTGetExEditorSetupEvent = std::function<void(QObject*, TVirtualNode*, int, TvtEditorPaintSetup* PaintSetup)>;
using TVTExEditorSizingEvent =
    std::function<void(QObject*, TVirtualNode*, int, TvtEditorType EditorType, int ColWidth, int NodeHeight,
                       int RefIndex, int& edMargin, int& edTopOffset, int& edHeight, int& edWidth)>;
using TVTBeforeCreateExEditorEvent =
    std::function<void(QObject*, TVirtualNode*, int, TvtEditorSetup* EditorSetup, unsigned& EditorCount)>;
using TVTCreateExEditorEvent = std::function<void(QObject*, TVirtualNode*, int, TvtEditorSetup* EditorSetup,
                                                  TvtEditorType& EditorType, int RefIndex)>;
using TExEditorPrepareNotifyEvent =
    std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex, bool KeyboardInUse)>;
using TExEditorNotifyEvent = std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex)>;
using TExEditorFocusChangedNotifyEvent = std::function<void(QObject*, TVirtualNode*, int, bool NodeChanged,
                                                            bool ColumnChanged, QWidget* Editor, int RefIndex)>;
using TExEditorGetTextNotifyEvent =
    std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex, QString& TargetText)>;
using TExEditorNewTextNotifyEvent =
    std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex, const QString& NewText)>;
using TExEditorBtnClickNotifyEvent =
    std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex, bool& Allowed)>;
using TExEditorKeyEvent = std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex, int& Key,
                                             Qt::KeyboardModifiers Shift, bool& CancelKey)>;
using TExEditorKeyPressEvent =
    std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex, QChar& Key, bool& CancelKey)>;
using TExEditorMouseMoveNotifyEvent =
    std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex, Qt::KeyboardModifiers, int X, int Y)>;
using TExEditorMouseButtonNotifyEvent = std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex,
                                                           Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)>;
using TExEditorPaintTextNotifyEvent = std::function<void(QObject*, TVirtualNode*, int, QWidget* Editor, int RefIndex,
                                                         QFont& TargetFont, bool& Allowed)>;
using TVTBeforePaintExEditorEvent =
    std::function<void(QObject*, TVirtualNode*, int, TvtEditorPaintSetup* PaintSetup, unsigned& EditorCount)>;
using TVTPaintExEditorEvent =
    std::function<void(QObject*, TVirtualNode*, int, QPainter& TargetCanvas, TvtEditorPaintSetup* PaintSetup,
                       TvtEditorType& EditorType, int RefIndex, QString& Text, bool& Allowed)>;
using TVTFocusChangeExEvent =
    std::function<void(QObject*, TVirtualNode*, int, bool NodeChanged, bool ColumnChanged)>;
using TExEditorGetHintNotifyEvent = std::function<void(QObject*, TVirtualNode*, int, int RefIndex,
                                                       TVSTTextType TextType, QString& TargetText, bool& Allowed)>;
using TDeleteNodesNotifyEvent =
    std::function<void(TBaseVirtualTree* Sender, const std::vector<TVirtualNode*>& Nodes, int Key, bool& AllowDelete,
                       bool& UseDialog, QString& DlgTitle, QString& DlgInformation)>;
using TDeletingNodeNotifyEvent =
    std::function<void(TBaseVirtualTree* Sender, TVirtualNode* Node, bool& Reindex, bool& AllowDelete)>;

// The tree's side of the in-cell editors: the link list, the edit start and end, the relays
// and the key navigation between editors, cells and rows.
class TExEditors {
 public:
  explicit TExEditors(TBaseVirtualTree* Tree);
  ~TExEditors();
  TExEditors(const TExEditors&) = delete;
  TExEditors& operator=(const TExEditors&) = delete;

  // --- cell queries ---
  int GetEditorCount(TVirtualNode* Node, int Column);
  std::vector<TvtEditorType> GetEditorType(TVirtualNode* Node, int Column);
  // Per RefIndex: the set-up's IntValue after OnGetExEditor, then after OnGetExEditorSetup.
  std::vector<int> GetEditorValue(TVirtualNode* Node, int Column);
  // Per RefIndex: the text OnExEditorGetText makes of the cell text (handed on from one to
  // the next), with the live control as Editor where one exists.
  std::vector<QString> GetEditorText(TVirtualNode* Node, int Column);
  // The live editors take their text again; true (the list always has an entry).
  bool UpdateExEditors();
  QWidget* GetInternalObject(int RefIndex) const;
  TEditLink* Link(int RefIndex) const;
  int LinkListLength() const { return static_cast<int>(FEditLinkList.size()); }
  int LiveLinkCount() const;
  TvtEditorPaintSetup* PaintSetup() { return &FPaintSetup; }
  int CurrentRefIndex() const { return FCurrentRefIndex; }
  TScrollManner ScrollManner() const { return FScrollManner; }
  bool Editing() const;
  // The editor rectangle inside a cell rectangle (viewport coordinates).
  QRect GetRectToPaintEditors(TVirtualNode* Node, int Column, bool ToEdit, QRect CellRect) const;

  // Paints the editors of an idle cell (check box, radio button and button images); true
  // when the cell's text is theirs to show (or the live controls show it).
  bool PaintCell(QPainter& Canvas, TVirtualNode* Node, int Column, const QRect& CellRect, const QColor& CellColour);

  // --- edit ---
  bool EditNode(TVirtualNode* Node, int Column);
  bool EndEditNode();
  bool CancelEditNode();
  void PlaceControls();
  // The tree is going away: the links let go without events.
  void Destroying();
  // The tree is going away in the middle of an edit: with toAutoAcceptEditChange the editors
  // the user changed write their text into the cell.
  void AcceptEditsOnDestroy();
  // Node (and its subtree) is about to go: an edit in it is cancelled.
  void NodeGoing(const TVirtualNode* Node);

  // --- keys ---
  // The tree's own key-down handling; false when the key is left to the platform.
  bool TreeKeyDown(int Key, Qt::KeyboardModifiers Shift);
  bool DeleteSelectedNodes(int Key, bool UseMessageBox, const QString& MsgInfo, const QString& MsgTitle);
  bool DeleteNode(TVirtualNode* Node, bool Reindex);
  TVirtualNode* GetFirstVisibleActivated() const;
  TVirtualNode* GetLastVisibleActivated() const;
  TVirtualNode* GetNextVisibleActivated(const TVirtualNode* Node) const;
  TVirtualNode* GetPreviousVisibleActivated(const TVirtualNode* Node) const;

  // --- relays from the controls ---
  // Key down in a control; true when the control is to drop the key.
  bool RelayKeyDown(TEditLink* Link, QKeyEvent* Event, bool Passes);
  // A typed character; false when it is cancelled (Key may be changed).
  bool RelayKeyPress(TEditLink* Link, QChar& Key);
  // Key up (check box): true when the tree's key-up is to run.
  void RelayKeyUp(TEditLink* Link, QKeyEvent* Event);
  void RelayEnter(TEditLink* Link);
  void RelayLeave(TEditLink* Link);
  void RelayChanged(TEditLink* Link);
  void RelayClick(TEditLink* Link);
  void RelayMouseMove(TEditLink* Link, QMouseEvent* Event);
  void RelayMouseButton(TEditLink* Link, QMouseEvent* Event);
  void RelayFocusChanged(TEditLink* Link);
  void RouteKey(int Key, Qt::KeyboardModifiers Shift, int RefIndex);
  // OnExEditorKeyDown with CancelKey starting as given; the CancelKey it answered.
  bool AskKeyDown(TEditLink* Link, int& Key, Qt::KeyboardModifiers Shift, bool CancelKey);
  // OnExEditorBtnClick with Allowed starting as given; the Allowed it answered.
  bool RelayBtnClick(TEditLink* Link, bool Allowed);

  // --- the editor under the mouse ---
  // The editor of the cell under the mouse that the mouse is on (-1: none).
  int GetRefIndexMouseIsOn() const { return FRefIndex_ExEditorMouseIsOn; }
  // How often a move onto another editor of a cell re-opened the hint.
  int HintActivations() const { return FHintActivations; }
  // The hint of a cell with editors: HintExEditor when it holds more than blanks (the tree's
  // own hint otherwise), then OnExEditorGetHint for the editor under the pointer. Info's
  // CursorPos is in Control's coordinates; false when the hint is refused.
  bool CellHint(QWidget* Control, THintInfo& Info);
  // The hint of the tree's editor cells (its short part before "|" shows).
  QString HintExEditor;

  // --- events ---
  TVTGetExEditorCountEvent OnGetExEditorCount;
  TVTGetExEditorEvent OnGetExEditor;
  TVTGetExEditorSetupEvent OnGetExEditorSetup;
  TVTExEditorSizingEvent OnGetExEditorSizing;
  TVTExEditorSizingEvent OnSizingExEditor;
  TVTBeforeCreateExEditorEvent OnBeforeCreateExEditor;
  TVTCreateExEditorEvent OnCreateExEditor;
  TExEditorPrepareNotifyEvent OnExEditorPrepare;
  TExEditorNotifyEvent OnExEditorEnter;
  TExEditorNotifyEvent OnExEditorLeave;
  TExEditorFocusChangedNotifyEvent OnExEditorFocusChanged;
  TExEditorGetTextNotifyEvent OnExEditorGetText;
  TExEditorNewTextNotifyEvent OnExEditorNewText;
  TExEditorNotifyEvent OnExEditorChanged;
  TExEditorNotifyEvent OnExEditorUpdating;
  TExEditorNotifyEvent OnExEditorClick;
  TExEditorBtnClickNotifyEvent OnExEditorBtnClick;
  TExEditorKeyEvent OnExEditorKeyDown;
  TExEditorKeyEvent OnExEditorKeyUp;
  TExEditorKeyPressEvent OnExEditorKeyPress;
  TExEditorMouseMoveNotifyEvent OnExEditorMouseMove;
  TExEditorMouseButtonNotifyEvent OnExEditorMouseDown;
  TExEditorMouseButtonNotifyEvent OnExEditorMouseUp;
  TExEditorPaintTextNotifyEvent OnExEditorPaintText;
  TExEditorNotifyEvent OnExEditorPainting;
  TVTBeforePaintExEditorEvent OnBeforePaintExEditor;
  TVTPaintExEditorEvent OnPaintExEditor;
  TVTExEditorSizingEvent OnPaintSizingExEditor;
  // After the tree's OnFocusChanged, once per change of the focused cell.
  TVTFocusChangeExEvent OnFocusChangedEx;
  TExEditorGetHintNotifyEvent OnExEditorGetHint;
  TDeleteNodesNotifyEvent OnDeleteSelectedNodes;
  TDeletingNodeNotifyEvent OnDeletingNode;
  std::function<void(QObject*, int Column)> OnEditCancelled;

  // The last mouse position over the tree's viewport.
  QPoint MouseCoord() const { return FMouseCoord; }
  void SetMouseCoord(QPoint P) { FMouseCoord = P; }

 private:
  friend class TEditLink;
  bool UseInternalObjects() const;
  std::unique_ptr<TEditLink> CreateLink(TvtEditorType Kind, int RefIndex);
  unsigned CountEditors(TVirtualNode* Node, int Column);
  void FocusOne();
  void ClearList();
  void Release(std::unique_ptr<TEditLink>& Entry);
  void FocusCell(TVirtualNode* Node, int Column);
  void TakeKeyboardFocusFromControls();
  void MoveToNextColumn(bool ByEnter);
  void MoveRow(bool Down);
  void MoveHorizontally(bool Left, Qt::KeyboardModifiers Shift);
  TCustomVirtualStringTree* StringTree() const;

  TBaseVirtualTree* FTree;
  std::vector<std::unique_ptr<TEditLink>> FEditLinkList;
  std::vector<std::unique_ptr<TEditLink>> FReleased;  // freed from the event loop
  bool FReleasePosted = false;
  std::unique_ptr<TvtEditorSetup> FEditSetup;
  std::unique_ptr<TvtEditorSetup> FWorkSetup;
  TvtEditorPaintSetup FPaintSetup;
  int FCurrentRefIndex = 0;
  TScrollManner FScrollManner = TScrollManner::smKeyRight;
  QPoint FMouseCoord;
  bool FDestroying = false;
  friend class TExEditorsWatcher;
  void MouseMoved(QPoint P);
  void MousePressed(QPoint P);
  void FocusRectangles(QPainter& Canvas, TVirtualNode* Node, int Column, const QRect& CellRect, const QRect& EditorRect,
                       bool EditorPainted);
  void PaintLive(QPainter& Canvas, TVirtualNode* Node, int Column, const QRect& CellRect, const QColor& CellColour);
  std::unique_ptr<QObject> FWatcher;  // the viewport's mouse, the focus changes
  struct TSizingRecord {
    int Left = 0, Right = 0;
    bool HasMouseOn = false;
  };
  std::vector<TSizingRecord> FExEditorSizingArray;
  TVirtualNode* FSizingNode = nullptr;
  int FSizingColumn = NoColumn;
  int FRefIndex_ExEditorMouseIsOn = -1;
  int FRefIndex_ExEditorMouseWasOn = -1;
  bool FHint_FirstTimeInThisCell = true;
  int FHintActivations = 0;
  TVirtualNode* FLastFocusNode = nullptr;
  int FLastFocusColumn = NoColumn;
  bool FEditorsNodeChanged = false;
  bool FEditorsColumnChanged = false;
};

}  // namespace controls
