/*
 * Provides the line edit and the check box that edit a cell in place, and the links that drive
 * them. A link goes through PrepareEdit and BeginEdit to EndEdit or CancelEdit, and StopEditing
 * lets only the first of those two act. The controls pass their key, focus and mouse events
 * through FLink to the tree's TExEditors, which calls on the window's handlers. A handler may end
 * the edit, so the controls test FLink again after a relay before they use it. GetText captures
 * the starting text, ValueText reads the present one and ApplyNewText hands it on.
 */
#include "controls/tree/tree_editors.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include "controls/tree/string_tree.h"
#include "controls/vt/vt_common.h"

namespace controls {

using S = TVirtualTreeState;

namespace {

// ShortcutOverride is included because Qt offers a key as a possible shortcut first; accepting
// that event makes it arrive as an ordinary key press.
bool IsTab(const QEvent* Event) {
  if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride) return false;
  const int key = static_cast<const QKeyEvent*>(Event)->key();
  return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

}  // namespace

int EditorKeyOf(const QKeyEvent* Event) {
  // Shift+Tab arrives as Backtab. Folding it into Tab spares the callers a second case, and the
  // Shift is still in the modifiers.
  return Event->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : Event->key();
}

// Tells whether a key may leave the edit for the tree. Keys that do nothing in a single line
// always may; the others only when the text has no use for them.
bool EditKeyPasses(const QKeyEvent* Event, const QLineEdit* Edit) {
  switch (EditorKeyOf(Event)) {
    case Qt::Key_Tab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Up: case Qt::Key_Down:
      return true;
    case Qt::Key_Space: case Qt::Key_End: case Qt::Key_Home:
      // Plain Space, Home and End belong to the text; with Shift or Ctrl they may go to the tree.
      return IsShiftOrCtrl(Event->modifiers());
    case Qt::Key_Left:
      // Left passes only when the caret cannot move further and there is no selection to collapse.
      return !Edit || (Edit->cursorPosition() == 0 && !Edit->hasSelectedText());
    case Qt::Key_Right:
      // For "abc" Right passes with the caret at 3. It also passes when the whole text is
      // selected, which is how a freshly filled edit starts, so Right can leave the cell at once.
      return !Edit || (Edit->hasSelectedText() && Edit->selectedText() == Edit->text()) ||
             Edit->cursorPosition() == Edit->text().size();
    default:
      return false;
  }
}

// ---------------------------------------------------------------- TEditLink

TEditLink::TEditLink(TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown)
    : FTree(Parent), FRefIndex(ReferenceIndex), FKeyingDown(FromKDown), FParent(Parent) {
  FFrameColor = SysColor(TSysColor::clBtnFace);
  // FFirstEnter holds for the first 100 ms. The line edit uses it on gaining the focus to tell the
  // click that opened the edit from a later return of the focus.
  FTmr.setSingleShot(true);
  FTmr.setInterval(100);
  QObject::connect(&FTmr, &QTimer::timeout, [this] { FFirstEnter = false; });
  FTmr.start();
}

TEditLink::~TEditLink() { ReleaseControl(); }

// Null without a tree or without its editor framework, so callers test the result before using it.
TExEditors* TEditLink::Editors() const { return FTree ? FTree->ExEditors() : nullptr; }

// The control leaves with the link: hidden at once, deleted from the event loop, and deaf
// to anything still queued for it.
void TEditLink::ReleaseControl() {
  if (!FEditControl) return;
  // The link is dropped before the control is hidden, because hiding a focused control sends it a
  // focus-out whose handler would otherwise reach a link that is going away.
  if (auto* relay = dynamic_cast<TEditorControlRelay*>(FEditControl)) relay->DropLink();
  FEditControl->hide();
  // The control may be in the middle of one of its own events, so it cannot be deleted on the
  // spot.
  FEditControl->deleteLater();
  FEditControl = nullptr;
}

bool TEditLink::PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) {
  FTree = Tree;
  FNode = Node;
  FColumn = Column;
  // The control has to be a child of the viewport for its geometry to count in the same
  // coordinates as the cells. setParent also hides a widget, so it is called only when the parent
  // differs.
  if (FEditControl && FEditControl->parentWidget() != Tree->viewport()) FEditControl->setParent(Tree->viewport());
  if (TExEditors* editors = Editors()) {
    SetFrameColor(editors->PaintSetup()->FrameColor);
    SetFrameVisible(editors->PaintSetup()->FrameVisible);
  }
  const TVirtualTreeColumn* c = Tree->Header()->Column(Column);
  FAlignment = c ? c->Alignment() : TAlignment::taLeftJustify;
  if (FEditControl) {
    FEditControl->setLayoutDirection(Tree->layoutDirection());
    FEditControl->setFont(Tree->font());
  }
  return true;
}

bool TEditLink::BeginEdit() {
  // Lets the first GetText of this edit capture its starting text anew.
  FTextCaptured = false;
  // A link that has been stopped does not show its control again.
  if (FStopping) return false;
  if (FEditControl) {
    if (!FEditControl->isEnabled()) FEditControl->setEnabled(true);
    if (!FEditControl->isVisible()) FEditControl->show();
  }
  return true;
}

// Returns true only to the first caller. FStopping is set before the control is hidden, because
// hiding can send a focus-out whose handlers may try to end the edit again; such a nested call
// gets false and does nothing.
bool TEditLink::StopEditing() {
  if (FStopping) return false;
  FStopping = true;
  if (FEditControl) FEditControl->hide();
  FEditing = false;
  return true;
}

bool TEditLink::EndEdit() {
  const bool stopped = StopEditing();
  if (stopped && FEditControl) {
    // Reading the value after StopEditing works because the control is only hidden, not deleted.
    const QString text = ValueText();
    if (TextChanged(text)) ApplyNewText(text);
    ReleaseEditResources();
  }
  return stopped;
}

bool TEditLink::CancelEdit() {
  const bool stopped = StopEditing();
  if (stopped) ReleaseEditResources();
  return stopped;
}

void TEditLink::ReleaseEditResources() { FTmr.stop(); }

// The handler is asked on every call, but only the first text after BeginEdit is kept as the
// starting text.
void TEditLink::GetText(QString& NewText) {
  TExEditors* editors = Editors();
  if (editors && editors->OnExEditorGetText)
    editors->OnExEditorGetText(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), FEditControl, FRefIndex, NewText);
  if (FTextCaptured) return;
  FIniText = NewText;
  FTextCaptured = true;
}

void TEditLink::TakeText(QString& Text) {
  const bool captured = FTextCaptured;
  GetText(Text);
  // The shown text is read back from the control instead of copied from Text, since a control may
  // alter what it is given; a line edit with a maximum length cuts it. This is done only by the
  // call that made the capture.
  if (!captured && FTextCaptured) FShownText = ValueText();
}

void TEditLink::SetFrameColor(const QColor& Value) {
  if (Value == FFrameColor) return;
  FFrameColor = Value;
  FCanRepaint = true;
}

void TEditLink::SetFrameVisible(bool Value) {
  if (Value == FFrameVisible) return;
  FFrameVisible = Value;
  FCanRepaint = true;
}

// QRect's right and bottom edges are inclusive, hence the minus 1. With R from 10 to 109, a margin
// of 2 and a width of 50, the editor runs from 12 to 61; with a width of 0 it reaches to 109.
QRect TEditLink::GetEditorRect(const QRect& R) const {
  QRect e;
  e.setLeft(R.left() + FMargin);
  e.setTop(R.top() + FTopOffset);
  e.setRight(FWidth <= 0 ? R.right() : e.left() + FWidth - 1);
  e.setBottom(FHeight <= 0 ? R.bottom() : e.top() + FHeight - 1);
  return e;
}

void TEditLink::SetBounds(const QRect& R) {
  if (FStopping || !FEditControl) return;
  FEditControl->setGeometry(GetEditorRect(R));
}

QRect TEditLink::GetBounds() const { return FEditControl ? FEditControl->geometry() : QRect(); }

void TEditLink::SetSizing(int Margin, int TopOffset, int Height, int Width) {
  FMargin = Margin;
  FTopOffset = TopOffset;
  FHeight = Height;
  FWidth = Width;
}

void TEditLink::SetFocus() {
  if (FEditControl && FEditControl->isVisible() && FEditControl->isEnabled())
    FEditControl->setFocus(Qt::OtherFocusReason);
  // Told even when the control was hidden or disabled and did not take the focus.
  if (TExEditors* editors = Editors()) editors->RelayFocusChanged(this);
}

bool TEditLink::GetFocusState() const { return FEditControl && FEditControl->hasFocus(); }

bool TEditLink::GetEditing() {
  // The answer is worked out afresh from the control on every call and FEditing is overwritten
  // with it.
  FEditing = FEditControl && FEditControl->isVisible() && FEditControl->isEnabled();
  return FEditing;
}

// The check box hands its state on every time; the other kinds set the cell text when it
// differs and then tell the window.
void TEditLink::ApplyNewText(const QString& NewText) {
  TExEditors* editors = Editors();
  if (!editors || !FTree) return;
  // Node and column are read before DoNewText, whose handler may move the focus.
  TVirtualNode* node = FTree->FocusedNode();
  const int column = FTree->FocusedColumn();
  if (GetTypeRef() != TvtEditorType::vc_CheckBox) {
    auto* tree = dynamic_cast<TCustomVirtualStringTree*>(FTree);
    // A text equal to the cell's present one ends here, so OnExEditorNewText is not called for it
    // either.
    if (!tree || !FNode || tree->Text(FNode, FColumn) == NewText) return;
    tree->DoNewText(FNode, FColumn, NewText);
  }
  if (editors->OnExEditorNewText) editors->OnExEditorNewText(FTree, node, column, FEditControl, FRefIndex, NewText);
}

bool TEditLink::MouseIsOnExEditor() const {
  if (!FEditControl || !Editors()) return false;
  const QPoint p = Editors()->MouseCoord();
  const QRect g = FEditControl->geometry();
  // The comparisons are strict, so the left and top edge pixels do not count: with left 10 and
  // width 50, x must be 11 to 59.
  return p.x() > g.left() && p.x() < g.left() + g.width() && p.y() > g.top() && p.y() < g.top() + g.height();
}

// ---------------------------------------------------------------- Rz_Edit

TVTRzEdit::TVTRzEdit(TEditLink* Link) : TEditorControlRelay(Link) {
  hide();
  setFrame(false);
  // Without tracking, Qt sends move events only while a button is held, and RelayMouseMove would
  // miss plain hovering.
  setMouseTracking(true);
}

// Tab reaches the key handling instead of the focus chain.
bool TVTRzEdit::event(QEvent* Event) {
  if (IsTab(Event)) {
    // Only the real key press is handled. The ShortcutOverride before it is just accepted,
    // otherwise one Tab would be processed twice.
    if (Event->type() == QEvent::KeyPress) keyPressEvent(static_cast<QKeyEvent*>(Event));
    Event->accept();
    return true;
  }
  return QLineEdit::event(Event);
}

bool TVTRzEdit::KeyPasses(const QKeyEvent* Event) const { return EditKeyPasses(Event, this); }

void TVTRzEdit::keyPressEvent(QKeyEvent* Event) {
  TEditLink* link = FLink;
  if (!link || !link->Editors()) return QLineEdit::keyPressEvent(Event);
  link->SetKeyingDown(true);
  // A true result means the key has been dealt with, and the line edit must not see it.
  if (link->Editors()->RelayKeyDown(link, Event, KeyPasses(Event))) return;
  // A character: Tab and Escape never reach the text; the window may change or drop it.
  QString text = Event->text();
  if (!text.isEmpty() && text.at(0).isPrint()) {
    QChar key = text.at(0);
    if (!link->Editors()->RelayKeyPress(link, key)) return;
    if (key != text.at(0)) {
      // The window replaced the character, so the line edit gets a copy of the event with the new
      // one; when "a" was turned into "A", it inserts "A".
      QKeyEvent changed(Event->type(), Event->key(), Event->modifiers(), QString(key));
      return QLineEdit::keyPressEvent(&changed);
    }
  }
  QLineEdit::keyPressEvent(Event);
}

void TVTRzEdit::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  if (!FLink || !FLink->Editors()) return;
  // The handlers run by this call may end the edit, which is why FLink is tested again below.
  FLink->Editors()->RelayEnter(FLink);
  // The click that started the edit is a click on the edit.
  if (FLink && FLink->FirstEnter() && !FLink->KeyingDown() && FLink->MouseIsOnExEditor())
    FLink->Editors()->RelayClick(FLink);
}

void TVTRzEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  if (FLink && FLink->Editors()) FLink->Editors()->RelayLeave(FLink);
}

void TVTRzEdit::mouseMoveEvent(QMouseEvent* Event) {
  QLineEdit::mouseMoveEvent(Event);
  if (FLink && FLink->Editors()) FLink->Editors()->RelayMouseMove(FLink, Event);
}

void TVTRzEdit::mousePressEvent(QMouseEvent* Event) {
  // The line edit acts first, so the caret is already in its new place when the window hears of
  // the press.
  QLineEdit::mousePressEvent(Event);
  if (Event->button() == Qt::LeftButton && FLink && FLink->Editors()) FLink->Editors()->RelayMouseButton(FLink, Event);
}

void TVTRzEdit::mouseReleaseEvent(QMouseEvent* Event) {
  QLineEdit::mouseReleaseEvent(Event);
  if (Event->button() == Qt::LeftButton && FLink && FLink->Editors()) {
    FLink->Editors()->RelayMouseButton(FLink, Event);
    // FLink is tested again because the button handler just called may have dropped the link.
    if (FLink) FLink->Editors()->RelayClick(FLink);
  }
}

TVTRzEditLink::TVTRzEditLink(TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown)
    : TEditLink(Parent, ReferenceIndex, FromKDown), FEdit(new TVTRzEdit(this)) {
  // The base class places, hides and releases the control through this registration; FEdit is only
  // a typed pointer to the same object.
  SetEditControl(FEdit);
}

bool TVTRzEditLink::PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) {
  // Must come first, as it sets FAlignment for the lines below.
  TEditLink::PrepareEdit(Tree, Node, Column);
  FEdit->setAlignment(FAlignment == TAlignment::taRightJustify ? Qt::AlignRight
                      : FAlignment == TAlignment::taCenter     ? Qt::AlignHCenter
                                                               : Qt::AlignLeft);
  FEdit->setTextMargins(Tree->TextMargin_ExEditor(), 0, 0, 0);
  QObject::connect(FEdit, &QLineEdit::textChanged, FEdit, [this] {
    if (FTree && Editors() && !FStopping) Editors()->RelayChanged(this);
  });
  // Called last, so the window's handler can override the alignment, margins and frame set up to
  // here.
  if (TExEditors* editors = Editors(); editors && editors->OnExEditorPrepare)
    editors->OnExEditorPrepare(Tree, Tree->FocusedNode(), Tree->FocusedColumn(), FEdit, FRefIndex,
                               Tree->TreeStates().Contains(S::tsKeyboardInUse));
  return true;
}

void TVTRzEditLink::GetText(QString& NewText) {
  const bool captured = FTextCaptured;
  TEditLink::GetText(NewText);
  // Only the call that captured the text fills the edit; a later one would overwrite what the user
  // has typed.
  if (captured) return;
  // Without the blocker, filling the edit would emit textChanged and be reported as a change by
  // the user.
  const QSignalBlocker quiet(FEdit);
  FEdit->setText(FIniText);
  FEdit->selectAll();
}

QString TVTRzEditLink::ValueText() const { return FEdit ? FEdit->text() : QString(); }

// ---------------------------------------------------------------- vc_CheckBox

TVCCheckBox::TVCCheckBox(TEditLink* Link) : TEditorControlRelay(Link) {
  hide();
  setMouseTracking(true);
}

bool TVCCheckBox::event(QEvent* Event) {
  if (IsTab(Event)) {
    if (Event->type() == QEvent::KeyPress) keyPressEvent(static_cast<QKeyEvent*>(Event));
    Event->accept();
    return true;
  }
  return TvtCheckBox::event(Event);
}

// Every key goes to the tree unless the window swallows it; the check box itself acts on
// its key-up (Space toggles it there).
void TVCCheckBox::keyPressEvent(QKeyEvent* Event) {
  TEditLink* link = FLink;
  if (!link || !link->Editors()) return TvtCheckBox::keyPressEvent(Event);
  link->SetKeyingDown(true);
  link->Editors()->RelayKeyDown(link, Event, true);
}

void TVCCheckBox::keyReleaseEvent(QKeyEvent* Event) {
  // The check box toggles first, so the window's key-up handler already finds the new state.
  TvtCheckBox::keyReleaseEvent(Event);
  if (FLink && FLink->Editors()) FLink->Editors()->RelayKeyUp(FLink, Event);
}

void TVCCheckBox::focusInEvent(QFocusEvent* Event) {
  TvtCheckBox::focusInEvent(Event);
  if (FLink && FLink->Editors()) FLink->Editors()->RelayEnter(FLink);
}

// Leaving the check box hands its state to the window.
void TVCCheckBox::focusOutEvent(QFocusEvent* Event) {
  TvtCheckBox::focusOutEvent(Event);
  if (!FLink || !FLink->Editors()) return;
  TEditLink* link = FLink;
  link->Editors()->RelayLeave(link);
  // The leave handler may have ended the edit, hence the new test. The caption is passed as the
  // text, and the window's handler also receives the control itself, from which it can read the
  // state.
  if (FLink) link->ApplyNewText(TextCaption());
}

void TVCCheckBox::mouseMoveEvent(QMouseEvent* Event) {
  TvtCheckBox::mouseMoveEvent(Event);
  if (FLink && FLink->Editors()) FLink->Editors()->RelayMouseMove(FLink, Event);
}

void TVCCheckBox::mousePressEvent(QMouseEvent* Event) {
  TvtCheckBox::mousePressEvent(Event);
  if (Event->button() == Qt::LeftButton && FLink && FLink->Editors()) FLink->Editors()->RelayMouseButton(FLink, Event);
}

void TVCCheckBox::mouseReleaseEvent(QMouseEvent* Event) {
  TvtCheckBox::mouseReleaseEvent(Event);
  if (Event->button() == Qt::LeftButton && FLink && FLink->Editors()) FLink->Editors()->RelayMouseButton(FLink, Event);
}

TVCCheckBoxLink::TVCCheckBoxLink(TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown)
    : TEditLink(Parent, ReferenceIndex, FromKDown), FCheckBox(new TVCCheckBox(this)) {
  SetEditControl(FCheckBox);
  FCheckBox->OnChange = [this](QObject*) {
    // Changes made while the edit is being stopped are not reported.
    if (!Editors() || FStopping) return;
    Editors()->RelayChanged(this);
    if (FTree) FTree->viewport()->update();
  };
  FCheckBox->OnClick = [this](QObject*) {
    if (Editors() && !FStopping) Editors()->RelayClick(this);
  };
}

bool TVCCheckBoxLink::PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) {
  TEditLink::PrepareEdit(Tree, Node, Column);
  TExEditors* editors = Editors();
  if (editors) {
    // The starting state is set before OnExEditorPrepare, so the handler can still replace it.
    FCheckBox->SetUpdateChecked(editors->PaintSetup()->Checked());
  }
  if (editors && editors->OnExEditorPrepare)
    editors->OnExEditorPrepare(Tree, Tree->FocusedNode(), Tree->FocusedColumn(), FCheckBox, FRefIndex,
                               Tree->TreeStates().Contains(S::tsKeyboardInUse));
  return true;
}

void TVCCheckBoxLink::GetText(QString& NewText) {
  TEditLink::GetText(NewText);
  // Unlike the line edit this sets the caption on every call; the user cannot type into a caption,
  // so nothing is lost.
  FCheckBox->SetTextCaption(NewText);
}

QString TVCCheckBoxLink::ValueText() const { return FCheckBox ? FCheckBox->TextCaption() : QString(); }

}  // namespace controls
