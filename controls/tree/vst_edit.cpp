/*
 * Lets a virtual tree edit its cells in place with ordinary Qt widgets borrowed from a form.
 * TVSTEditor keeps one control per editor kind together with the parent it had when set; its Link
 * methods make a TVSTEditorLink for a cell, hand it out through EditLink and preset the control.
 * PrepareEdit moves the control into the tree's viewport and must succeed before BeginEdit shows
 * it and filters its events; EndEdit writes changed text back, CancelEdit drops it. FLink names
 * the one current link, and that link's destructor returns the control to its parent.
 */
#include "controls/tree/vst_edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>
#include <exception>

#include "controls/edits/spin_edit.h"
#include "controls/tree/string_tree.h"
#include "controls/tree/switch_manager.h"
#include "foundation/widgets/halvion_dialogs.h"

Q_LOGGING_CATEGORY(lcVstEdit, "hrvs.controls.vstedit")

namespace controls {

using K = TVSTEditorType;

namespace {

// The enumerator's value is the index into FSlots, so a new kind needs a slot at that position.
size_t Slot(TVSTEditorType Kind) { return static_cast<size_t>(Kind); }

// Walks forward from the first visible node, so the cost grows with the rows above Node. With
// visible rows A, B, C it answers B for C and null for A; a null Node, or one that is not visible,
// runs to the end and gives the last visible row.
TVirtualNode* PreviousVisible(const TBaseVirtualTree* Tree, const TVirtualNode* Node) {
  TVirtualNode* previous = nullptr;
  for (TVirtualNode* n = Tree->GetFirstVisible(); n && n != Node; n = Tree->GetNextVisible(n)) previous = n;
  return previous;
}

// True for Ctrl and Alt as well as Shift: KeyDown treats any of the three as a modified key.
bool HasShift(Qt::KeyboardModifiers Shift) {
  return Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

}  // namespace

// --- the editor ---

TVSTEditor::TVSTEditor(QObject* Owner) : QObject(Owner) {}

TVSTEditor::~TVSTEditor() = default;

// The switch kind needs its manager as well as its control: without a manager the answer is null
// even if the slot still holds a widget.
QWidget* TVSTEditor::ControlOf(TVSTEditorType Kind) const {
  if (Kind == K::etHASwitchManager && !FSwitchManager) return nullptr;
  return FSlots[Slot(Kind)].Control;
}

QWidget* TVSTEditor::RememberedParent(TVSTEditorType Kind) const { return FSlots[Slot(Kind)].Parent; }

// The parent is recorded only when the control changes. Setting the same control again returns
// early, because during an edit its parent is the tree's viewport, and recording that would lose
// the form parent SetLink restores.
void TVSTEditor::SetControl(TVSTEditorType Kind, QWidget* Value) {
  TSlot& slot = FSlots[Slot(Kind)];
  if (slot.Control == Value) return;
  slot.Control = Value;
  slot.Parent = Value ? Value->parentWidget() : nullptr;
}

// The cast is unchecked. It holds because each typed setter below stores its own widget class in
// the slot that its getter reads.
template <class T>
static T* As(QWidget* W) {
  return static_cast<T*>(W);
}

QLineEdit* TVSTEditor::Editor() const { return As<QLineEdit>(ControlOf(K::etEditor)); }
void TVSTEditor::SetEditor(QLineEdit* Value) { SetControl(K::etEditor, Value); }
QComboBox* TVSTEditor::ComboEditor() const { return As<QComboBox>(ControlOf(K::etComboEditor)); }
void TVSTEditor::SetComboEditor(QComboBox* Value) { SetControl(K::etComboEditor, Value); }
TKvRzSpinEdit* TVSTEditor::SpinEditor() const { return As<TKvRzSpinEdit>(ControlOf(K::etSpinEditor)); }
void TVSTEditor::SetSpinEditor(TKvRzSpinEdit* Value) { SetControl(K::etSpinEditor, Value); }
TKvRzTimeSpinEdit* TVSTEditor::TimeEditor() const { return As<TKvRzTimeSpinEdit>(ControlOf(K::etTimeEditor)); }
void TVSTEditor::SetTimeEditor(TKvRzTimeSpinEdit* Value) { SetControl(K::etTimeEditor, Value); }
QLineEdit* TVSTEditor::MaskEditor() const { return As<QLineEdit>(ControlOf(K::etMaskEditor)); }
void TVSTEditor::SetMaskEditor(QLineEdit* Value) { SetControl(K::etMaskEditor, Value); }
QCheckBox* TVSTEditor::CheckBoxEditor() const { return As<QCheckBox>(ControlOf(K::etCheckBoxEditor)); }
void TVSTEditor::SetCheckBoxEditor(QCheckBox* Value) { SetControl(K::etCheckBoxEditor, Value); }
QPushButton* TVSTEditor::ButtonEditor() const { return As<QPushButton>(ControlOf(K::etButtonEditor)); }
void TVSTEditor::SetButtonEditor(QPushButton* Value) { SetControl(K::etButtonEditor, Value); }
QToolButton* TVSTEditor::MenuButtonEditor() const { return As<QToolButton>(ControlOf(K::etMenuButtonEditor)); }
void TVSTEditor::SetMenuButtonEditor(QToolButton* Value) { SetControl(K::etMenuButtonEditor, Value); }
QCalendarWidget* TVSTEditor::MonthCalendar() const { return As<QCalendarWidget>(ControlOf(K::etMonthCalendar)); }
void TVSTEditor::SetMonthCalendar(QCalendarWidget* Value) { SetControl(K::etMonthCalendar, Value); }
QLineEdit* TVSTEditor::UnicodeEditor() const { return As<QLineEdit>(ControlOf(K::etUnicodeEditor)); }
void TVSTEditor::SetUnicodeEditor(QLineEdit* Value) { SetControl(K::etUnicodeEditor, Value); }

// The slot takes the manager's switch object as it is at this moment; passing null empties the
// slot too.
void TVSTEditor::SetHASwitchManager(TvtHASwitchManager* Value) {
  if (FSwitchManager == Value) return;
  FSwitchManager = Value;
  SetControl(K::etHASwitchManager, Value ? Value->SwitchObject() : nullptr);
}

void TVSTEditor::Loaded() {
  for (TSlot& slot : FSlots) {
    if (slot.Control) slot.Control->hide();
  }
}

// A link announces itself when made and its release when freed; the release gives the
// link kind's control back to its form parent.
void TVSTEditor::SetLink(TVSTEditorLink* Value) {
  // Exactly one of FLink and Value may be set. Two links, or a release with none registered, only
  // show a message and leave FLink as it was.
  if (FLink && Value) {
    foundation::AppMessageDlg(nullptr, "TVSTEditor: Failure in SetLink (must be nil)!", "",
                              foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
  } else if (!FLink && !Value) {
    foundation::AppMessageDlg(nullptr, "TVSTEditor: Failure in SetLink (must not be nil)!", "",
                              foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
  } else if (FLink && !Value) {
    const TSlot& slot = FSlots[Slot(FLink->EditType())];
    // Only a control that was moved is hidden and reparented; one still on its own parent keeps
    // its visibility.
    if (slot.Control && slot.Control->parentWidget() != slot.Parent.data()) {
      slot.Control->hide();
      slot.Control->setParent(slot.Parent);
    }
    FLink = nullptr;
  } else {
    FLink = Value;
  }
}

// Common start of the Link methods. FLink must be cleared before the link is constructed, because
// the constructor calls SetLink(this), which refuses a second link. The returned pointer is only
// borrowed; EditLink owns the link.
TVSTEditorLink* TVSTEditor::NewLink(std::shared_ptr<IVTEditLink>& EditLink, TVSTEditorType Kind, int Margin,
                                    int Height, int TopOffset, int Width) {
  FLink = nullptr;  // forgotten, not freed: its holder still releases it
  auto link = std::make_shared<TVSTEditorLink>(this, Kind);
  link->Margin = Margin;
  link->TopOffset = TopOffset;
  link->Width = Width;
  link->Height = Height;
  // This assignment may destroy a link that EditLink held before. FLink already names the new
  // link, so the old destructor skips SetLink(nullptr) and the new registration survives.
  EditLink = link;
  return link.get();
}

// The link is made even when no control is set for its kind; the preset is then skipped and
// PrepareEdit answers false. The other Link methods follow the same pattern.
void TVSTEditor::LinkEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin, int Height,
                            int TopOffset, int Width) {
  NewLink(EditLink, K::etEditor, Margin, Height, TopOffset, Width);
  if (QLineEdit* edit = Editor()) edit->setText(Text);
}

void TVSTEditor::LinkUnicodeEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin,
                                   int Height, int TopOffset, int Width) {
  NewLink(EditLink, K::etUnicodeEditor, Margin, Height, TopOffset, Width);
  if (QLineEdit* edit = UnicodeEditor()) edit->setText(Text);
}

void TVSTEditor::LinkMaskEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin, int Height,
                                int TopOffset, int Width) {
  NewLink(EditLink, K::etMaskEditor, Margin, Height, TopOffset, Width);
  if (QLineEdit* edit = MaskEditor()) edit->setText(Text);
}

void TVSTEditor::LinkComboEditor(std::shared_ptr<IVTEditLink>& EditLink, const QString& Text, int Margin, int Height,
                                 int TopOffset, int Width) {
  NewLink(EditLink, K::etComboEditor, Margin, Height, TopOffset, Width);
  QComboBox* combo = ComboEditor();
  if (!combo) return;
  // An editable combo accepts any text. A fixed list needs an exact match, and when findText
  // returns -1 the combo is left with no current item.
  if (combo->isEditable())
    combo->setEditText(Text);
  else
    combo->setCurrentIndex(combo->findText(Text, Qt::MatchExactly));
}

void TVSTEditor::LinkSpinEditor(std::shared_ptr<IVTEditLink>& EditLink, double Value, int Margin, int Height,
                                int TopOffset, int Width) {
  NewLink(EditLink, K::etSpinEditor, Margin, Height, TopOffset, Width);
  if (TKvRzSpinEdit* spin = SpinEditor()) spin->SetValue(Value);
}

void TVSTEditor::LinkTimeEditor(std::shared_ptr<IVTEditLink>& EditLink, platform::DateTime Time, int Margin,
                                int Height, int TopOffset, int Width) {
  NewLink(EditLink, K::etTimeEditor, Margin, Height, TopOffset, Width);
  if (TKvRzTimeSpinEdit* time = TimeEditor()) time->SetValue(Time);
}

void TVSTEditor::LinkCheckBoxEditor(std::shared_ptr<IVTEditLink>& EditLink, Qt::CheckState Value, int Margin,
                                    int Height, int TopOffset, int Width) {
  NewLink(EditLink, K::etCheckBoxEditor, Margin, Height, TopOffset, Width);
  if (QCheckBox* box = CheckBoxEditor()) box->setCheckState(Value);
}

void TVSTEditor::LinkMonthCalendarEditor(std::shared_ptr<IVTEditLink>& EditLink, QDate Value, int Margin, int Height,
                                         int TopOffset, int Width) {
  NewLink(EditLink, K::etMonthCalendar, Margin, Height, TopOffset, Width);
  if (QCalendarWidget* calendar = MonthCalendar()) calendar->setSelectedDate(Value);
}

void TVSTEditor::LinkButtonEditor(std::shared_ptr<IVTEditLink>& EditLink, bool Down, const QString& Caption,
                                  int Margin, int Height, int TopOffset, int Width) {
  NewLink(EditLink, K::etButtonEditor, Margin, Height, TopOffset, Width);
  if (QPushButton* button = ButtonEditor()) {
    button->setDown(Down);
    button->setText(Caption);
  }
}

void TVSTEditor::LinkMenuButtonEditor(std::shared_ptr<IVTEditLink>& EditLink, bool Down, const QString& Caption,
                                      int ImageIndex, int Margin, int Height, int TopOffset, int Width) {
  NewLink(EditLink, K::etMenuButtonEditor, Margin, Height, TopOffset, Width);
  if (QToolButton* button = MenuButtonEditor()) {
    button->setDown(Down);
    button->setText(Caption);
    button->setProperty("ImageIndex", ImageIndex);
  }
}

void TVSTEditor::LinkHASwitchManagerEditor(std::shared_ptr<IVTEditLink>& EditLink, int SwitchIndex, int Margin,
                                           int Height, int TopOffset, int Width) {
  NewLink(EditLink, K::etHASwitchManager, Margin, Height, TopOffset, Width);
  // ControlOf also covers a switch object that is no longer there, so the index is applied only
  // when both manager and widget exist.
  if (FSwitchManager && ControlOf(K::etHASwitchManager)) FSwitchManager->UpdateSwitchObject(SwitchIndex);
}

// --- the link ---

TVSTEditorLink::TVSTEditorLink(TVSTEditor* Editor, TVSTEditorType EditType)
    : EditorLink(Editor), FEditType(EditType) {
  if (Editor) Editor->SetLink(this);
}

// The filter and connections go first, so no event reaches a half-destroyed link. Only the link
// still registered in FLink gives the control back; a replaced one must not, since its successor
// may be using the same control.
TVSTEditorLink::~TVSTEditorLink() {
  ReleaseFilter();
  for (const QMetaObject::Connection& c : FConnections) QObject::disconnect(c);
  if (EditorLink && EditorLink->FLink == this) EditorLink->SetLink(nullptr);
  EditorLink = nullptr;
  FEdit = nullptr;
  FParentForm = nullptr;
}

// The queued empty lambda holds a shared pointer to this link until the event loop runs it.
// Handlers that may end the edit call this first, so the link outlives them even if the tree drops
// its own pointer meanwhile. The link must already be owned by a shared_ptr, as NewLink arranges;
// otherwise shared_from_this throws.
void TVSTEditorLink::KeepAliveUntilIdle() {
  std::shared_ptr<TVSTEditorLink> self = shared_from_this();
  QMetaObject::invokeMethod(qApp, [self] {}, Qt::QueuedConnection);
}

// Can be called repeatedly: the flag makes a second call do nothing.
void TVSTEditorLink::ReleaseFilter() {
  if (FEdit && FFiltering) FEdit->removeEventFilter(this);
  FFiltering = false;
}

// Binds the link to a cell and takes the control over. A link that has begun stopping cannot be
// prepared again, because FStopping is not reset here.
bool TVSTEditorLink::PrepareEdit(TBaseVirtualTree* ATree, TVirtualNode* ANode, int AColumn) {
  if (!ATree || !ANode || !EditorLink || FStopping) return false;
  // A failure half-way leaves a link that must not edit: it answers false (the tree then
  // releases it and the control goes back to its form).
  try {
    Tree = ATree;
    Node = ANode;
    Column = AColumn;
    // Cleared first, so that when no control is found SetBounds, BeginEdit and EndEdit have
    // nothing to act on.
    FEdit = nullptr;
    FParentForm = ATree->window();
    // A repeated PrepareEdit would otherwise connect the same control twice.
    for (const QMetaObject::Connection& c : FConnections) QObject::disconnect(c);
    FConnections.clear();
    QWidget* control = EditorLink->ControlOf(FEditType);
    if (!control) return false;
    FEdit = control;
    control->hide();
    control->setParent(ATree->viewport());
    // A non-null control of this kind implies a manager, since ControlOf answers null without one.
    // BeginEdit uses the stored button to replay the click.
    if (FEditType == K::etHASwitchManager) FSwitchButton = EditorLink->HASwitchManager()->MouseButton();
    const auto modified = [this] { FHasModified = true; };
    switch (FEditType) {
      case K::etEditor:
      case K::etMaskEditor:
      case K::etUnicodeEditor:
      case K::etSpinEditor:
      case K::etTimeEditor:
        // textEdited fires for typing but not for setText, so the preset text does not count as a
        // change. Spin and time controls are used through QLineEdit here and in EndEdit.
        FConnections.push_back(connect(static_cast<QLineEdit*>(control), &QLineEdit::textEdited, this, modified));
        break;
      case K::etComboEditor: {
        auto* combo = static_cast<QComboBox*>(control);
        // currentTextChanged also fires for changes made in code. Connecting here, after
        // LinkComboEditor has preset the combo, keeps that preset from counting as an edit.
        FConnections.push_back(connect(combo, &QComboBox::currentTextChanged, this, modified));
        break;
      }
      case K::etCheckBoxEditor:
      case K::etMonthCalendar:
      case K::etButtonEditor:
      case K::etMenuButtonEditor:
      case K::etHASwitchManager:
        break;
      default:
        return false;
    }
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcVstEdit) << "PrepareEdit failed:" << e.what();
  } catch (...) {
    qCWarning(lcVstEdit) << "PrepareEdit failed";
  }
  return false;
}

// Places the control inside the cell rectangle. For a string tree, margins and offsets move one
// edge and keep the opposite one, then an explicit Width or Height replaces the remaining size.
// With left 100, right 199 and Margin 4 the left becomes 104 and the width 96; Width 50 then puts
// the right edge at 153, as QRect edges are inclusive. Any other tree gets R unchanged.
void TVSTEditorLink::SetBounds(const QRect& R) {
  if (!FEdit) return;
  auto* stringTree = qobject_cast<TCustomVirtualStringTree*>(Tree.data());
  if (!stringTree) {
    FEdit->setGeometry(R);
    return;
  }
  QRect r = R;
  const bool horzLines = Tree->TreeOptions()->PaintOptions().Contains(TVTPaintOption::toShowHorzGridLines);
  TvtHASwitchManager* manager = EditorLink ? EditorLink->HASwitchManager() : nullptr;
  const bool fixedSwitch = FEditType == K::etHASwitchManager && manager && manager->FixedColumn() >= 0;
  // A switch with a fixed column ignores the column of R: it starts at the fixed column's left
  // edge and takes its top from the whole row. For column 0, not right-justified, with left 0,
  // Indent 18 and Margin 4, it starts at 22.
  if (fixedSwitch) {
    const int fixed = manager->FixedColumn();
    QRect cell = Tree->GetDisplayRect(Node, fixed);
    const TVirtualTreeColumn* c = Tree->Header()->Column(fixed);
    if (c && c->Alignment() == TAlignment::taRightJustify)
      cell.setRight(cell.right() - Tree->Margin());
    else
      cell.setLeft(cell.left() + (fixed == 0 ? Tree->Indent() : 0) + Tree->Margin());
    if (horzLines) cell.setBottom(cell.bottom() - 1);
    const QRect row = Tree->GetDisplayRect(Node, NoColumn);
    r = QRect(QPoint(cell.left(), row.top()), row.bottomRight());
  }
  if (Margin > 0) r.setLeft(r.left() + Margin);
  if (FEditType == K::etCheckBoxEditor) r.setLeft(r.left() + 1);
  if (TopOffset > 0) r.setTop(r.top() + TopOffset);
  // The switch keeps its own width, unless Width is positive and overrides it below.
  if (fixedSwitch) r.setWidth(FEdit->width());
  if (horzLines && FEditType == K::etCheckBoxEditor) r.setRight(r.right() - 1);
  if (Width > 0) r.setWidth(Width);
  if (Height > 0) r.setHeight(Height);
  // These corrections follow the explicit height so that they apply to it too: with grid lines,
  // Height 18 gives a check box 17 and a time editor 19.
  if (horzLines && FEditType == K::etCheckBoxEditor) r.setBottom(r.bottom() - 1);
  if (horzLines && FEditType == K::etTimeEditor) r.setBottom(r.bottom() + 1);
  FEdit->setGeometry(r);
}

QRect TVSTEditorLink::GetBounds() const { return FEdit ? FEdit->geometry() : QRect(); }

// Needs a successful PrepareEdit. The filter is installed before focus is set, so a focus loss
// that follows at once is already seen.
bool TVSTEditorLink::BeginEdit() {
  if (FStopping || !FEdit) return false;
  FEdit->show();
  // With the left button down, the opening click counts as a click on the box. A tristate box goes
  // from unchecked to partial to checked and back to unchecked; a plain one skips partial.
  if (FEditType == K::etCheckBoxEditor && Tree && Tree->TreeStates().Contains(TVirtualTreeState::tsLeftButtonDown)) {
    auto* box = static_cast<QCheckBox*>(FEdit.data());
    switch (box->checkState()) {
      case Qt::Checked: box->setCheckState(Qt::Unchecked); break;
      case Qt::PartiallyChecked: box->setCheckState(Qt::Checked); break;
      case Qt::Unchecked: box->setCheckState(box->isTristate() ? Qt::PartiallyChecked : Qt::Checked); break;
    }
  }
  FEdit->installEventFilter(this);
  FFiltering = true;
  if (FEdit->focusPolicy() != Qt::NoFocus && FEdit->isEnabled()) FEdit->setFocus(Qt::OtherFocusReason);
  if (FEditType == K::etHASwitchManager) {
    // The click that opened the editor acts on the switch.
    const QPoint at = FEdit->mapFromGlobal(QCursor::pos());
    // Any stored button other than the right one is replayed as a left press.
    const bool right = FSwitchButton == Qt::RightButton;
    const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), FEdit->mapToGlobal(QPointF(at)), button, button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(FEdit, &press);
  }
  return true;
}

// Ends the edit once; a second call answers false. FStopping is set and the filter removed before
// anything else, because writing the text or hiding the focused control can raise further events,
// such as FocusOut, that would end the edit again.
bool TVSTEditorLink::EndEdit() {
  if (!FEdit || FStopping) return false;
  FStopping = true;
  ReleaseFilter();
  auto* stringTree = qobject_cast<TCustomVirtualStringTree*>(Tree.data());
  if (stringTree && Node) {
    // Only the text kinds and the combo set this flag in PrepareEdit, so an untouched cell gets no
    // DoNewText call and the remaining kinds are just hidden.
    if (FHasModified) {
      QString text;
      switch (FEditType) {
        case K::etEditor:
        case K::etUnicodeEditor:
        case K::etMaskEditor:
        case K::etSpinEditor:
        case K::etTimeEditor: text = static_cast<QLineEdit*>(FEdit.data())->text(); break;
        case K::etComboEditor: text = static_cast<QComboBox*>(FEdit.data())->currentText(); break;
        default: break;
      }
      stringTree->DoNewText(Node, Column, text);
      FHasModified = false;
    }
  }
  FEdit->hide();
  return true;
}

// Unlike EndEdit this succeeds without a control and never calls DoNewText. Setting FStopping
// makes a later EndEdit answer false.
bool TVSTEditorLink::CancelEdit() {
  if (FStopping) return false;
  FStopping = true;
  ReleaseFilter();
  if (FEdit) FEdit->hide();
  FParentForm = nullptr;
  return true;
}

bool TVSTEditorLink::EditLike() const {
  return FEditType == K::etEditor || FEditType == K::etMaskEditor || FEditType == K::etUnicodeEditor;
}

bool TVSTEditorLink::ListDropped() const {
  if (FEditType != K::etComboEditor || !FEdit) return false;
  const auto* combo = static_cast<const QComboBox*>(FEdit.data());
  return combo->view() && combo->view()->isVisible();
}

// The next (previous) visible column of the row, in display order, that the row lists as
// editable.
int TVSTEditorLink::NextEditableColumn(TVirtualNode* Row, int From) const {
  const TVirtualTreeColumn* from = Tree->Header()->Column(From);
  if (!Row || !from) return InvalidColumn;
  for (int c : Tree->Header()->ColumnsInPositionOrder(true)) {
    if (Tree->Header()->Column(c)->Position() > from->Position() && Row->EditableColumns.Contains(c)) return c;
  }
  return InvalidColumn;
}

int TVSTEditorLink::PreviousEditableColumn(TVirtualNode* Row, int From) const {
  const TVirtualTreeColumn* from = Tree->Header()->Column(From);
  if (!Row || !from) return InvalidColumn;
  const std::vector<int> order = Tree->Header()->ColumnsInPositionOrder(true);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (Tree->Header()->Column(*it)->Position() < from->Position() && Row->EditableColumns.Contains(*it)) return *it;
  }
  return InvalidColumn;
}

// Leaves just the focused row selected. Nothing changes if the focus stayed on Before and at most
// one row is selected.
void TVSTEditorLink::ReduceSelection(TVirtualNode* Before) {
  TVirtualNode* focused = Tree->FocusedNode();
  if (!focused) return;
  if (focused != Before || Tree->SelectedCount() > 1) {
    Tree->ClearSelection();
    Tree->SetSelected(focused, true);
  }
}

// The edit ends before the focus moves, so the text is written for the old row. The tree takes the
// keyboard only if a row and column are focused afterwards.
void TVSTEditorLink::MoveToRow(TVirtualNode* Row) {
  TVirtualNode* before = Tree->FocusedNode();
  Tree->EndEditNode();
  Tree->SetFocusedNode(Row);
  if (Tree->FocusedNode() && Tree->FocusedColumn() >= 0) {
    Tree->setFocus();
    ReduceSelection(before);
  }
}

// Handles a key for the whole grid: true means it was consumed, false lets the control have it.
// The guard refuses nested calls, which sending keys to the tree could cause, and clears the flag
// on every return. The tree is kept in a local for use after the edit ends.
bool TVSTEditorLink::KeyDown(int Key, Qt::KeyboardModifiers Modifiers) {
  if (FProcessingKeyDown || !Tree || FStopping) return false;
  FProcessingKeyDown = true;
  struct Guard {
    bool& Flag;
    ~Guard() { Flag = false; }
  } guard{FProcessingKeyDown};
  // An open combo list uses the keys itself.
  if (ListDropped()) return false;
  const bool shift = HasShift(Modifiers);
  TBaseVirtualTree* tree = Tree;
  TVirtualNode* row = tree->FocusedNode();
  const int column = tree->FocusedColumn();
  const std::vector<int> visible = tree->Header()->ColumnsInPositionOrder(true);
  const bool firstColumn = !visible.empty() && column == visible.front();
  const bool lastColumn = !visible.empty() && column == visible.back();
  const bool firstRow = row && row == tree->GetFirstVisible();
  const bool lastRow = row && row == tree->GetLastVisible();
  // These kinds have no text cursor to move, so Left and Right leave the cell at once.
  const bool walker = FEditType == K::etComboEditor || FEditType == K::etCheckBoxEditor ||
                      FEditType == K::etButtonEditor || FEditType == K::etHASwitchManager;
  auto* edit = EditLike() ? static_cast<QLineEdit*>(FEdit.data()) : nullptr;

  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // On the very last cell, or with a modifier, Enter is left to the control.
      if ((lastRow && lastColumn) || shift) return false;
      const bool enterMoves = EditLike() || walker || FEditType == K::etSpinEditor || FEditType == K::etTimeEditor;
      if (enterMoves && row) {
        TVirtualNode* before = row;
        // Enter goes to the next editable column of the row, else to the first editable cell of a
        // later row. With columns 0, 1, 2 and a row listing 0 and 2, Enter in 0 opens the way to
        // 2, and Enter in 2 moves down.
        const int next = NextEditableColumn(row, column);
        if (next != InvalidColumn) {
          tree->EndEditNode();
          tree->SetFocusedColumn(next);
        } else if (!lastRow) {
          if (!EditorLink || EditorLink->FocusNextNodeOnEnter) {
            TVirtualNode* target = nullptr;
            int targetColumn = InvalidColumn;
            // Rows without an editable visible column are skipped; the loop condition stops the
            // search once a target is set. If none is found, the focus is cleared below.
            for (TVirtualNode* n = tree->GetNextVisible(row); n && !target; n = tree->GetNextVisible(n)) {
              for (int c : visible) {
                if (n->EditableColumns.Contains(c)) {
                  target = n;
                  targetColumn = c;
                  break;
                }
              }
            }
            tree->EndEditNode();
            if (target) {
              tree->SetFocusedNode(target);
              tree->SetFocusedColumn(targetColumn);
            } else {
              tree->SetFocusedNode(nullptr);
            }
          } else {
            tree->EndEditNode();
          }
        }
        // In the last row with no further editable column the edit is still open here. Moving the
        // keyboard to the tree then ends it through the control's FocusOut.
        if (tree->FocusedNode() && tree->FocusedColumn() >= 0) {
          tree->setFocus();
          ReduceSelection(before);
        }
      }
      return true;
    }
    case Qt::Key_Escape:
      tree->CancelEditNode();
      tree->setFocus();
      return true;
    case Qt::Key_Space:
      if (FEditType == K::etComboEditor) {
        static_cast<QComboBox*>(FEdit.data())->showPopup();
        return true;
      }
      return false;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      const bool left = Key == Qt::Key_Left;
      if ((left ? firstRow && firstColumn : lastRow && lastColumn) || shift) return false;
      // Line edits give up the arrow only at the end of their text: in "abc", Left leaves with the
      // cursor at 0 and nothing selected, Right with it at 3 or all selected. Empty text is at
      // both ends. Spin, time and calendar controls keep their arrows.
      bool atEdge = walker;
      if (edit) {
        atEdge = left ? edit->cursorPosition() == 0 && !edit->hasSelectedText()
                      : edit->cursorPosition() == edit->text().size() || edit->selectedText() == edit->text();
      }
      if (!atEdge) return false;
      const int next = left ? PreviousEditableColumn(row, column) : NextEditableColumn(row, column);
      if (next != InvalidColumn) {
        tree->EndEditNode();
        tree->SetFocusedColumn(next);
      } else if (left ? !firstRow : !lastRow) {
        MoveToRow(left ? PreviousVisible(tree, row) : tree->GetNextVisible(row));
      }
      return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const bool up = Key == Qt::Key_Up;
      if (shift) return false;
      // Consumed without effect, so the control does not act on the key at the first or last row.
      if (up ? firstRow : lastRow) return true;
      MoveToRow(up ? PreviousVisible(tree, row) : tree->GetNextVisible(row));
      return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
      if (!shift) {
        if ((Key == Qt::Key_PageUp && firstRow) || (Key == Qt::Key_PageDown && lastRow)) return true;
        // Plain Home and End stay with the control; with a modifier they go to the tree like the
        // page keys.
        if (Key == Qt::Key_Home || Key == Qt::Key_End) return false;
      }
      TVirtualNode* before = row;
      QKeyEvent press(QEvent::KeyPress, Key, Modifiers);
      QCoreApplication::sendEvent(tree, &press);
      TVirtualNode* after = tree->FocusedNode();
      if ((Modifiers & Qt::ShiftModifier) &&
          tree->TreeOptions()->SelectionOptions().Contains(TVTSelectionOption::toMultiSelect) && before && after) {
        // Selects every visible row between the old and new focus. Going from B to D, B opens the
        // range, C lies inside and D closes it; the reverse direction works alike, as whichever
        // comes first opens it. When both are the same row the range never opens, so only that row
        // is selected.
        bool inRange = false;
        for (TVirtualNode* n = tree->GetFirstVisible(); n; n = tree->GetNextVisible(n)) {
          const bool edge = n == before || n == after;
          if (edge || inRange) tree->SetSelected(n, true);
          if (edge && before != after) inRange = !inRange;
        }
        tree->SetSelected(after, true);
        tree->viewport()->update();
      }
      // The edit may continue after these keys, so the control is moved over the newly focused
      // cell.
      if (Modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        if (tree->FocusedNode() && tree->FocusedColumn() >= 0 && FEdit)
          SetBounds(tree->GetDisplayRect(tree->FocusedNode(), tree->FocusedColumn()));
      }
      return true;
    }
    default:
      return false;
  }
}

// The control's events while it edits: the keys above, Tab, the wheel and the focus loss.
bool TVSTEditorLink::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FEdit.data() || FStopping) return QObject::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::FocusOut: {
      // An editable combo loses focus to its own list; that must not end the edit.
      if (FEditType == K::etComboEditor && static_cast<QComboBox*>(FEdit.data())->isEditable() && ListDropped())
        return false;
      KeepAliveUntilIdle();
      if (Tree) {
        // Caught here because Qt does not support exceptions leaving an event handler.
        try {
          Tree->EndEditNode();
        } catch (const std::exception& e) {
          qCWarning(lcVstEdit) << "ending the edit failed:" << e.what();
        }
      }
      return false;
    }
    case QEvent::ShortcutOverride: {
      // The control wants Tab and the navigation keys before the window's shortcuts.
      auto* key = static_cast<QKeyEvent*>(Event);
      // An accepted override is delivered as a normal KeyPress, which brings the key to the case
      // below. Only these four keys are claimed.
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return ||
          key->key() == Qt::Key_Enter)
        key->accept();
      return false;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(Event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        KeepAliveUntilIdle();
        // Hiding the focused control can end the edit, hence the keep-alive before it. The key is
        // posted, not sent, so the tree handles it after this handler returns; Qt then deletes the
        // event, which is why it is heap-allocated.
        FEdit->hide();
        if (Tree) QCoreApplication::postEvent(Tree, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
        return true;
      }
      KeepAliveUntilIdle();
      return KeyDown(key->key(), key->modifiers());
    }
    case QEvent::Wheel: {
      // Depends on the enumerator order: etEditor and every kind from etMaskEditor on pass the
      // wheel to the tree, the rest keep it. Reordering the enum changes this.
      const bool passes = FEditType == K::etEditor || static_cast<int>(FEditType) >= static_cast<int>(K::etMaskEditor);
      if (!passes || !Tree) return false;
      auto* wheel = static_cast<QWheelEvent*>(Event);
      // The copy carries viewport coordinates, since the original position is relative to the
      // control.
      const QPointF at = Tree->viewport()->mapFromGlobal(wheel->globalPosition());
      QWheelEvent copy(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                       wheel->modifiers(), wheel->phase(), wheel->inverted());
      QCoreApplication::sendEvent(Tree->viewport(), &copy);
      // The editor follows its cell.
      QPointer<TBaseVirtualTree> tree = Tree;
      std::weak_ptr<TVSTEditorLink> weak = weak_from_this();
      // Queued so that the cell's rectangle is read after the scroll has been handled. The weak
      // pointer does not prolong the link's life: if the link or tree is gone, or the edit is
      // stopping, nothing moves.
      QMetaObject::invokeMethod(
          Tree,
          [tree, weak] {
            auto link = weak.lock();
            if (!tree || !link || link->FStopping || !link->Node) return;
            link->SetBounds(tree->GetDisplayRect(link->Node, link->Column));
          },
          Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(Watched, Event);
  }
}

}  // namespace controls
