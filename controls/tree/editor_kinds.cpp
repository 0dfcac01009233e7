/*
 * Builds the live control that stands over a tree cell during an edit, chosen by editor kind, and
 * ties it to the tree and its window. CreateKindLink picks the link class; a TKindLink then makes
 * its control through MakeControl and puts a TKindEventFilter on it, so keys, focus and mouse
 * events come to ControlEvent before the control sees them. PrepareEdit applies the paint set-up
 * and the window's own preparation, GetText fills the control, and ValueText reads it back. What
 * the user does goes out through the relays of Editors(), most of them asked for only while
 * Relaying() holds. Handlers of the window may end the edit in the middle of a call, which is why
 * FStopping, Relaying() and guarded pointers are tested again after them.
 */
#include "controls/tree/editor_kinds.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include "controls/edits/spin_edit.h"
#include "controls/tree/string_tree.h"
#include "controls/vt/vt_button.h"
#include "controls/vt/vt_common.h"
#include "controls/vt/vt_drawing.h"
#include "foundation/format_settings.h"
#include "platform/clock.h"

namespace controls {

using E = TvtEditorType;
using S = TVirtualTreeState;

namespace {

// The width of the system's vertical scroll bar (the drop-down and spin button width).
int ScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// The zero date-time of the program's dates (30 December 1899).
QDateTime ZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// Carries the value over field by field, down to the millisecond; FromQt is the way back, used by
// ValueText.
QDateTime ToQt(platform::DateTime Value) {
  const platform::DateTimeParts p = platform::DecodeDateTime(Value);
  return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.millisecond));
}

// The result starts at 0, so a value the encoder does not write comes back as the zero date-time.
platform::DateTime FromQt(const QDateTime& Value) {
  platform::DateTime out = 0;
  const QDate d = Value.date();
  const QTime t = Value.time();
  platform::TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), out);
  return out;
}

std::string Std(const QString& Text) { return Text.toStdString(); }
// A small "..." picture for the trailing button of the button edits.
QIcon EllipsisIcon() {
  // A new QPixmap has undefined contents, so it is cleared to transparent before the dots are
  // drawn. With the one pixel pen a 1 by 1 drawRect covers 2 by 2 pixels: the dots take columns
  // 3-4, 7-8 and 11-12 of rows 11-12.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  for (int x : {3, 7, 11}) p.drawRect(x, 11, 1, 1);
  return QIcon(pixmap);
}

// Watches a control and the line edit inside it for its link.
class TKindEventFilter : public QObject {
 public:
  // The filter is a child of the control and goes with it. The link may go first, so its
  // destructor calls DropLink, and from then on events pass through untouched.
  TKindEventFilter(TKindLink* Link, QObject* Parent) : QObject(Parent), FLink(Link) {}
  void DropLink() { FLink = nullptr; }
  // Puts the filter on the line edits inside Control; Control itself is not among its children, so
  // the link's constructor installs the filter there separately. The property marks the line edits
  // already done, so a later call from BeginEdit picks up just those added since.
  void Watch(QWidget* Control) {
    for (QWidget* w : Control->findChildren<QWidget*>()) {
      if (!qobject_cast<QLineEdit*>(w) || w->property("hrvsWatched").toBool()) continue;
      w->installEventFilter(this);
      w->setMouseTracking(true);
      w->setProperty("hrvsWatched", true);
    }
  }

 protected:
  // Returning true keeps the event from the watched widget; ControlEvent then has delivered it
  // itself or means to swallow it.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    return FLink ? FLink->ControlEvent(Watched, Event) : false;
  }

 private:
  TKindLink* FLink;
};

// The combo without its line edit. The dropped line edit is deleted later and still reads
// the combo's focus as its own; it must not take the combo's focus with it when it goes.
void MakeListOnly(QComboBox* Combo) {
  // The pointer is taken first because lineEdit() is null once the combo is no longer editable. A
  // combo without a line edit is list-only already and is left alone.
  QLineEdit* dropped = Combo->lineEdit();
  if (!dropped) return;
  Combo->setEditable(false);
  dropped->setFocusProxy(nullptr);
  Combo->setFocusProxy(nullptr);
}

// Opens the list once the click that started the edit is over (its release would close it).
void OpenListAfterClick(TVCComboBox* Combo, int Tries) {
  // With a mouse button still down this looks again every 10 ms, Tries times at most: the 50 that
  // DropDownAfterText passes make about half a second, after which the list opens even with the
  // button held. The combo is the timer's context object, so the call is dropped if the combo is
  // destroyed meanwhile.
  QTimer::singleShot(QGuiApplication::mouseButtons() == Qt::NoButton ? 0 : 10, Combo, [Combo, Tries] {
    if (!Combo->isVisible() || Combo->DroppedDown()) return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton && Tries > 0) return OpenListAfterClick(Combo, Tries - 1);
    Combo->showPopup();
  });
}

// Widgets whose protected key options the tree's editors set.
class TVCRadioButton : public TvtRadioButton {
 public:
  TVCRadioButton() {
    WantSpecialKeys = true;
    WantReturnInSpcKeys = true;
    SetHideFocusTextRect(true);
  }
};

// Makes the bare control of a kind, without a parent. The constructor of TKindLink uses the result
// at once, so a kind that CreateKindLink sends there needs a case here.
QWidget* MakeControl(TvtEditorType Kind) {
  switch (Kind) {
    case E::vt_UnicodeEdit:
    case E::Rz_MaskEdit:
    case E::Rz_NumericEdit:
    case E::Rz_ButtonEdit:
    case E::Tms_EditButton: {
      auto* edit = new QLineEdit;
      edit->setFrame(false);
      if (Kind == E::Rz_NumericEdit) {
        // The C locale takes the point as decimal separator whatever the user's locale is. The
        // edit owns the validator.
        auto* validator = new QDoubleValidator(edit);
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
      }
      // These two kinds get exactly one action here, which the constructor of TKindLink relies on
      // when it connects the front one.
      if (Kind == E::Rz_ButtonEdit || Kind == E::Tms_EditButton)
        edit->addAction(EllipsisIcon(), QLineEdit::TrailingPosition)->setObjectName(QStringLiteral("button"));
      return edit;
    }
    case E::Rz_SpinEdit: {
      auto* spin = new TKvRzSpinEdit;
      spin->SetAllowKeyEdit(true);
      spin->SetAllowArrowKeyEdit(false);
      return spin;
    }
    case E::Rz_TimeSpinEdit: {
      auto* spin = new TKvRzTimeSpinEdit;
      spin->SetAllowKeyEdit(true);
      spin->SetAllowArrowKeyEdit(false);
      spin->SetShowSeconds(false);
      return spin;
    }
    case E::Rz_DateTimeEdit:
    case E::Rz_DateTimePicker: {
      auto* edit = new QDateTimeEdit;
      edit->setCalendarPopup(true);
      // The minimum lies before 30 December 1899, so the zero date that GetText shows for
      // unreadable text stays within the range.
      edit->setMinimumDate(QDate(1752, 9, 14));
      // The sections of this format later decide in GetText whether the text is read as a date or
      // as a time.
      edit->setDisplayFormat(QtDateFormat());
      edit->setFrame(false);
      return edit;
    }
    case E::Rz_ComboBox:
    case E::vc_ComboBox:
    case E::vc_ComboList:
    case E::Tms_TreeComboBox: {
      auto* combo = new TVCComboBox;
      combo->setFrame(false);
      if (Kind == E::vc_ComboList) combo->FAutoSizeDropDownList = true;
      if (Kind == E::Tms_TreeComboBox) {
        auto* view = new QTreeView;
        view->header()->hide();
        view->setRootIsDecorated(false);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The combo takes ownership of the view.
        combo->setView(view);
      }
      return combo;
    }
    case E::Tms_CheckListEdit: return new TVTCheckListEdit;
    case E::vc_RadioButton: return new TVCRadioButton;
    case E::vc_Button: return new TvtButton;
    case E::Rz_Button:
    case E::Rz_BitButton:
    case E::png_BitButton: {
      auto* button = new QPushButton;
      button->setFlat(Kind == E::Rz_Button);
      // In a dialog an auto-default button answers Enter with a click; here Enter has to stay with
      // the editor's key handling.
      button->setAutoDefault(false);
      return button;
    }
    case E::Rz_MenuButton: {
      auto* button = new TVTRzMenuButton;
      button->setMenu(new QMenu(button));  // the drop-down menu, owned by the button
      auto* popup = new QMenu(button);      // the pop-up menu, owned likewise
      // Both menus are QMenu children of the button; the name tells the pop-up menu from the
      // drop-down one.
      popup->setObjectName(QStringLiteral("popup"));
      // Under this policy a right click just emits the signal. Its position is in the button's
      // coordinates, hence the mapping to the screen before the menu opens.
      button->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(button, &QWidget::customContextMenuRequested, popup,
                       [button, popup](const QPoint& at) { popup->popup(button->mapToGlobal(at)); });
      return button;
    }
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------- TVTRzMenuButton

TVTRzMenuButton::TVTRzMenuButton(QWidget* Owner) : QToolButton(Owner) {
  setPopupMode(QToolButton::MenuButtonPopup);
}

// Takes over the paint set-up for a new edit. Down is cleared in the button's own set-up after the
// assignment, and setDown(false) does the same for the Qt button, so an edit starts with the
// button up.
void TVTRzMenuButton::Prepare(const TvtMenuButtonPaintSetup& Setup) {
  FSetup.Assign(&Setup);
  FSetup.Down = false;
  FGroupIndex = 2;
  setText(Setup.Caption);
  setDown(false);
  setEnabled(Setup.Enabled);
  setFont(Setup.Font);
  // The arrow is the menu part of the button; without it the menu opens on a held press.
  setPopupMode(Setup.ShowArrow ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
  // Glyph left or right of the caption, or above or below it.
  setToolButtonStyle(Setup.Layout >= 2 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
  setAutoRaise(Setup.HotTrack);
  // Changes one colour in a copy of the current palette, which keeps the other colours as they
  // are.
  QPalette p = palette();
  p.setColor(QPalette::Button, Setup.DefaultColor);
  setPalette(p);
}

// ---------------------------------------------------------------- TVCComboBox

TVCComboBox::TVCComboBox(QWidget* Owner) : QComboBox(Owner) {}

// The flag is set and OnDropDown called before the list appears, so the handler can still set the
// list's width.
void TVCComboBox::showPopup() {
  FDroppedDown = true;
  if (OnDropDown) OnDropDown();
  QComboBox::showPopup();
}

// Qt may call this with no list open; the flag makes sure that one opening gives one OnCloseUp. It
// is cleared before the handler runs, so a handler that closes the list again does not call
// itself.
void TVCComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (!FDroppedDown) return;
  FDroppedDown = false;
  if (OnCloseUp) OnCloseUp();
}

// ---------------------------------------------------------------- TVTCheckListEdit

TVTCheckListEdit::TVTCheckListEdit(QWidget* Owner) : QLineEdit(Owner), FList(new QListWidget) {
  // As a popup window the list closes on a click outside it. It has no parent, so the destructor
  // has to delete it.
  FList->setWindowFlags(Qt::Popup);
  QObject::connect(FList, &QListWidget::itemChanged, this, [this] { TakeChecks(); });
  addAction(EllipsisIcon(), QLineEdit::TrailingPosition);
  connect(actions().front(), &QAction::triggered, this, [this] { DroppedDown() ? CloseUp() : DropDown(); });
}

TVTCheckListEdit::~TVTCheckListEdit() { delete FList; }

// The item belongs to the list from its construction, so the two setters already raise itemChanged
// and TakeChecks rewrites the text from the checks. Items therefore go in before the text is set.
void TVTCheckListEdit::AddItem(const QString& Text, bool Checked) {
  auto* item = new QListWidgetItem(Text, FList);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

bool TVTCheckListEdit::DroppedDown() const { return FList->isVisible(); }

void TVTCheckListEdit::DropDown() {
  // Names are compared exactly, with no trimming: "a,b" ticks the items a and b, while "a, b"
  // yields the name " b", which does not match b. Empty names between commas are skipped.
  const QStringList names = text().split(QLatin1Char(','), Qt::SkipEmptyParts);
  // Without the blocker each setCheckState would call TakeChecks, which would rewrite the text
  // from half-set checks and report changes the user never made.
  const QSignalBlocker quiet(FList);
  for (int i = 0; i < FList->count(); ++i)
    FList->item(i)->setCheckState(names.contains(FList->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
  FList->setMinimumWidth(width());
  // The list is a window of its own, so its place below the edit is given in screen coordinates.
  FList->move(mapToGlobal(QPoint(0, height())));
  FList->show();
}

void TVTCheckListEdit::CloseUp() { FList->hide(); }

// Rebuilds the text from the ticked items in list order, whatever order the text had: with items
// a, b and c, ticking c and then a gives "a,c". A name in the text that has no item in the list is
// lost at the first tick.
void TVTCheckListEdit::TakeChecks() {
  QStringList names;
  for (int i = 0; i < FList->count(); ++i)
    if (FList->item(i)->checkState() == Qt::Checked) names << FList->item(i)->text();
  setText(names.join(QLatin1Char(',')));
  if (OnChange) OnChange();
}

// ---------------------------------------------------------------- TKindLink

TKindLink::TKindLink(TvtEditorType Kind, TBaseVirtualTree* Parent, int ReferenceIndex, bool FromKDown,
                     const QImage* Glyph)
    : TEditLink(Parent, ReferenceIndex, FromKDown), FKind(Kind) {
  // A deep copy, so the link does not depend on how long the caller keeps its image.
  if ((Kind == E::Rz_BitButton || Kind == E::png_BitButton) && Glyph) FGlyph = Glyph->copy();
  QWidget* control = MakeControl(Kind);
  control->hide();
  // Without tracking, Qt reports moves only while a button is held, and RelayMouseMove would miss
  // the rest.
  control->setMouseTracking(true);
  // The control fills its own background, so the cell painted beneath it does not show through.
  control->setAutoFillBackground(true);
  auto* filter = new TKindEventFilter(this, control);
  control->installEventFilter(filter);
  filter->Watch(control);
  FFilter = filter;
  SetEditControl(control);

  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // GetText blocks the control's signals while it fills it, so what arrives here is not the
    // initial text.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { Changed(); });
    if (Kind == E::Rz_ButtonEdit || Kind == E::Tms_EditButton)
      QObject::connect(edit->actions().front(), &QAction::triggered, edit, [this] {
        // The button acts for the window after the first 100 ms (a first click already asked).
        if (Relaying() && !FFirstEnter && FKind == E::Rz_ButtonEdit) Editors()->RelayBtnClick(this, true);
      });
  }
  if (auto* edit = qobject_cast<QDateTimeEdit*>(control))
    QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [this] { Changed(); });
  if (auto* combo = Combo()) {
    // TVCComboBox calls this just before the list is shown, in time for the width to take effect.
    // For a list-only combo, opening the list counts as the click on the editor.
    combo->OnDropDown = [this] {
      if (Combo()->FAutoSizeDropDownList && FKind != E::vc_ComboList && FKind != E::Tms_TreeComboBox) SizeDropDownList();
      if (Relaying() && !Combo()->isEditable()) Editors()->RelayClick(this);
    };
    combo->OnCloseUp = [this] { CloseUp(); };
    // The other combo kinds report a change when their list closes, through CloseUp.
    if (Kind == E::vc_ComboBox)
      QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this] { Changed(); });
  }
  if (auto* list = qobject_cast<TVTCheckListEdit*>(control)) list->OnChange = [this] { Changed(); };
  if (auto* radio = dynamic_cast<TvtRadioButton*>(control)) {
    radio->OnChange = [this](QObject*) { Changed(); };
    radio->OnClick = [this](QObject*) {
      if (Relaying()) Editors()->RelayClick(this);
    };
  }
  if (auto* button = dynamic_cast<TvtButton*>(control)) {
    button->OnClick = [this](QObject*) {
      if (Relaying()) Editors()->RelayClick(this);
    };
  }
  // Takes in the push buttons and the menu button. A click made by code, as in FirstEnterClick or
  // for Space in KeyDown, comes this way too.
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { ControlClicked(); });
}

// The control and its filter may outlive the link, so the filter must forget it. If the control
// went first, the filter went with it and the pointer is null.
TKindLink::~TKindLink() {
  if (auto* filter = static_cast<TKindEventFilter*>(FFilter.data())) filter->DropLink();
}

// The control itself when it is a line edit, otherwise the first one inside it, as in an editable
// combo. Null for buttons and list-only combos, so callers have to test it.
QLineEdit* TKindLink::LineEdit() const {
  if (!FEditControl) return nullptr;
  if (auto* edit = qobject_cast<QLineEdit*>(FEditControl)) return edit;
  return FEditControl->findChild<QLineEdit*>();
}

TVCComboBox* TKindLink::Combo() const { return qobject_cast<TVCComboBox*>(FEditControl); }

// Sorts the kinds by how they treat keys; KeyPasses, KeyDown and ControlEvent decide by this
// group. A kind not named here, such as the spin edits and Rz_DateTimeEdit, behaves as a plain
// edit.
TKindLink::TPattern TKindLink::Pattern() const {
  switch (FKind) {
    case E::Rz_DateTimePicker: return TPattern::Picker;
    case E::Rz_ComboBox:
    case E::vc_ComboBox:
    case E::vc_ComboList:
    case E::Tms_TreeComboBox: return TPattern::Combo;
    case E::Tms_CheckListEdit: return TPattern::CheckList;
    case E::vc_RadioButton:
    case E::vc_Button: return TPattern::SkinButton;
    case E::Rz_Button:
    case E::Rz_BitButton:
    case E::png_BitButton:
    case E::Rz_MenuButton: return TPattern::RaizeButton;
    default: return TPattern::Edit;
  }
}

// Sets the control up from the paint set-up first and calls the window's OnExEditorPrepare after
// that, so the window's choices win. Without Editors() there is no set-up and the steps that need
// one are skipped.
bool TKindLink::PrepareEdit(TBaseVirtualTree* Tree, TVirtualNode* Node, int Column) {
  TEditLink::PrepareEdit(Tree, Node, Column);
  TExEditors* editors = Editors();
  const TvtEditorPaintSetup* setup = editors ? editors->PaintSetup() : nullptr;
  if (QLineEdit* edit = qobject_cast<QLineEdit*>(FEditControl)) {
    edit->setAlignment(HorizontalOf(FAlignment));
    edit->setTextMargins(Tree->TextMargin_ExEditor(), 0, 0, 0);
  }
  if (auto* spin = qobject_cast<TKvRzTimeSpinEdit*>(FEditControl); spin && setup) {
    // Either the system's clock or the set-up's own display decides. With Time_FollowSystemFormat
    // on and a 24-hour system clock, twelve is false and the spin shows 24 hours, whatever
    // TimeDisplay() says.
    const bool twelve = setup->Time_FollowSystemFormat ? !Is24HourClock()
                                                       : setup->TimeDisplay() != TvstTimeDisplay::vtd24Hours;
    spin->SetTimeDisplay(twelve ? TRzTimeDisplay::td12Hour : TRzTimeDisplay::td24Hour);
    spin->SetValue(0);
    spin->SetShowSeconds(setup->ShowSeconds());
  }
  if (auto* combo = Combo(); combo && FKind == E::vc_ComboBox && setup) {
    // Just the vtDropDown style has a line edit to type in. A list-only combo has to hold the
    // focus itself, so a focus proxy left from the line edit is removed.
    combo->setEditable(setup->VCComboBoxStyle == TVTComboBoxStyle::vtDropDown);
    if (!combo->isEditable()) combo->setFocusProxy(nullptr);
  }
  if (auto* button = qobject_cast<QPushButton*>(FEditControl)) {
    if (FKind == E::Rz_BitButton && !FGlyph.isNull()) button->setIcon(QIcon(QPixmap::fromImage(FGlyph)));
    if (FKind == E::png_BitButton && setup && setup->Glyph && !setup->Glyph->isNull())
      button->setIcon(QIcon(QPixmap::fromImage(*setup->Glyph)));
  }
  if (auto* button = qobject_cast<TVTRzMenuButton*>(FEditControl); button && setup) button->Prepare(setup->MenuButton);
  if (auto* radio = dynamic_cast<TvtCheckBox*>(FEditControl); radio && setup) {
    radio->SetFrameColor(FFrameColor);
    radio->SetFrameVisible(FFrameVisible);
    radio->SetHorzAlignment(setup->HorzAlignment);
  }
  if (auto* button = dynamic_cast<TvtButton*>(FEditControl)) {
    button->SetFrameColor(FFrameColor);
    button->SetFrameVisible(FFrameVisible);
    button->setEnabled(true);
  }
  if (editors && editors->OnExEditorPrepare)
    editors->OnExEditorPrepare(Tree, Tree->FocusedNode(), Tree->FocusedColumn(), FEditControl, FRefIndex,
                               Tree->TreeStates().Contains(S::tsKeyboardInUse));
  // The Raize combo box is a drop-down list whatever the window chose.
  if (FKind == E::Rz_ComboBox && Combo()) MakeListOnly(Combo());
  return true;
}

bool TKindLink::BeginEdit() {
  // A line edit the window's preparation added (an editable combo) is watched as well.
  if (FFilter && FEditControl) static_cast<TKindEventFilter*>(FFilter.data())->Watch(FEditControl);
  return TEditLink::BeginEdit();
}

// Open lists are windows of their own and would stay on screen, so they are closed here. The casts
// accept a null FEditControl, in case the base call has let go of it.
void TKindLink::ReleaseEditResources() {
  TEditLink::ReleaseEditResources();
  FGlyph = QImage();
  if (auto* list = qobject_cast<TVTCheckListEdit*>(FEditControl)) list->CloseUp();
  if (auto* combo = Combo(); combo && combo->DroppedDown()) {
    // Dropped before the list closes: CloseUp would otherwise report a change for an edit that is
    // ending.
    combo->OnCloseUp = nullptr;
    combo->hidePopup();
  }
}

void TKindLink::SetFrameColor(const QColor& Value) {
  TEditLink::SetFrameColor(Value);
  if (auto* button = dynamic_cast<TvtButton*>(FEditControl)) button->SetFrameColor(Value);
  if (auto* box = dynamic_cast<TvtCheckBox*>(FEditControl)) box->SetFrameColor(Value);
}

void TKindLink::SetFrameVisible(bool Value) {
  if (FKind == E::vc_ComboBox) return;  // the list combo keeps its frame
  TEditLink::SetFrameVisible(Value);
  if (auto* button = dynamic_cast<TvtButton*>(FEditControl)) button->SetFrameVisible(Value);
  if (auto* box = dynamic_cast<TvtCheckBox*>(FEditControl)) box->SetFrameVisible(Value);
}

// --- text ---

void TKindLink::GetText(QString& NewText) {
  // Fetches the text through the base class and puts it into the control, in the way its kind
  // needs. Buttons take their caption at each call; edits, spins and dates take the text once, so
  // that a later call does not overwrite what the user typed. FTextCaptured tells whether that has
  // happened.
  QWidget* control = FEditControl;
  if (!control) return TEditLink::GetText(NewText);
  TExEditors* editors = Editors();
  switch (FKind) {
    case E::Rz_ComboBox:
    case E::vc_ComboBox:
    case E::Tms_TreeComboBox:
    case E::vc_ComboList: {
      TVCComboBox* combo = Combo();
      // The list kind takes the text each time. The other combos take it the first time, and again
      // only when their list has closed (FMustRefreshText) and left nothing but blanks, so a
      // choice or typed text is kept.
      const bool take = FKind == E::vc_ComboList || !FTextCaptured ||
                        (FMustRefreshText && combo->currentText().trimmed().isEmpty());
      if (take) FTextCaptured = false;
      TEditLink::GetText(NewText);
      if (!take) return;
      // Filling the combo is not a change by the user and must not reach Changed through
      // currentTextChanged.
      const QSignalBlocker quiet(combo);
      if (combo->isEditable()) {
        combo->setEditText(NewText);
        if (combo->lineEdit()) combo->lineEdit()->selectAll();
      }
      FMustRefreshText = false;
      // Looks for the whole text with matching case. If it is not found, at is -1: a list-only
      // combo then shows no item, while an editable one keeps its index and still gets the text
      // below.
      const int at = combo->findText(NewText, Qt::MatchFixedString | Qt::MatchCaseSensitive);
      if (at >= 0 || !combo->isEditable()) combo->setCurrentIndex(at);
      if (combo->isEditable()) combo->setEditText(NewText);
      if (FKind != E::vc_ComboList) DropDownAfterText();
      return;
    }
    case E::Rz_MenuButton: {
      if (editors && editors->OnGetExEditor) {
        // Two locals for the handler to work on; what it puts in them is not used afterwards. Of
        // the set-up just the caption is taken, read again after the call.
        TvtEditorType kind = FKind;
        bool allowed = true;
        editors->OnGetExEditor(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), kind, FRefIndex,
                               editors->PaintSetup(), allowed);
        static_cast<QToolButton*>(control)->setText(editors->PaintSetup()->MenuButton.Caption);
      }
      NewText = static_cast<QToolButton*>(control)->text();
      TEditLink::GetText(NewText);
      return;
    }
    case E::vc_RadioButton:
      TEditLink::GetText(NewText);
      static_cast<TvtCheckBox*>(control)->SetTextCaption(NewText);
      return;
    case E::vc_Button:
      TEditLink::GetText(NewText);
      static_cast<TvtButton*>(control)->SetCaption(NewText);
      return;
    case E::Rz_Button:
    case E::Rz_BitButton:
    case E::png_BitButton:
      TEditLink::GetText(NewText);
      static_cast<QPushButton*>(control)->setText(NewText);
      return;
    default: break;
  }
  // The rest take their text once.
  const bool captured = FTextCaptured;
  // The base is called even when the control already has its text, because the caller still
  // expects NewText to be filled.
  TEditLink::GetText(NewText);
  if (captured) return;
  const QSignalBlocker quiet(control);
  switch (FKind) {
    case E::Rz_NumericEdit: {
      // Only integers are read; anything else shows 0.
      const auto value = foundation::TryStrToInt(Std(NewText.trimmed()));
      static_cast<QLineEdit*>(control)->setText(Q(foundation::FloatToStr(value.value_or(0))));
      break;
    }
    case E::Rz_SpinEdit: {
      auto* spin = static_cast<TKvRzSpinEdit*>(control);
      // An empty cell text leaves the spin at the number it already shows.
      const QString text = NewText.isEmpty() ? spin->text() : NewText;
      const auto value = foundation::TryStrToFloat(Std(text.trimmed()));
      // A value that differs from its whole part needs decimals, set before the value goes in: 2.5
      // against 2 switches to two decimals, while 3 leaves the spin as it is.
      if (value && *value != static_cast<long long>(*value)) spin->SetIntegersOnly(false), spin->SetDecimals(2);
      spin->SetValue(value.value_or(0));
      break;
    }
    case E::Rz_TimeSpinEdit: {
      auto* spin = static_cast<TKvRzTimeSpinEdit*>(control);
      // Text that is no time is shown as it stands instead of being replaced by a zero time.
      if (const auto time = foundation::TryStrToTime(Std(NewText.trimmed())))
        spin->SetValue(*time);
      else
        spin->setText(NewText);
      break;
    }
    case E::Rz_DateTimeEdit:
    case E::Rz_DateTimePicker: {
      auto* edit = static_cast<QDateTimeEdit*>(control);
      // One date section in the format is enough for date mode, even beside time sections.
      // ValueText uses the same flag, so the value is written back in the form it was read in.
      FDateMode = edit->displayedSections() & QDateTimeEdit::DateSections_Mask;
      const std::string text = Std(NewText.trimmed());
      const auto value = FDateMode ? foundation::TryStrToDate(text) : foundation::TryStrToTime(text);
      // Empty or unreadable text shows the zero date-time.
      edit->setDateTime(value ? ToQt(*value) : ZeroDate());
      break;
    }
    case E::Tms_CheckListEdit:
      static_cast<QLineEdit*>(control)->setText(NewText);
      // The edit shows the bare names while the caller gets them in brackets: "a,b" in the edit,
      // "[a,b]" in NewText. DropDown splits the edit's text, so brackets there would spoil the
      // first and last name.
      NewText = QLatin1Char('[') + NewText + QLatin1Char(']');
      break;
    default:
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // These edits start from FIniText, not from NewText; selecting it lets the first typed
        // character replace it.
        edit->setText(FIniText);
        edit->selectAll();
      }
      break;
  }
}

// Reads the control's present value as text. Numbers, times and dates go through their value, so
// the result has the program's format and not the characters typed; a numeric edit with unreadable
// text gives 0. Without a control the result is empty.
QString TKindLink::ValueText() const {
  QWidget* control = FEditControl;
  if (!control) return {};
  switch (FKind) {
    case E::Rz_NumericEdit: {
      const auto value = foundation::TryStrToFloat(Std(static_cast<QLineEdit*>(control)->text().trimmed()));
      return Q(foundation::FloatToStr(value.value_or(0)));
    }
    case E::Rz_TimeSpinEdit:
      return Q(foundation::TimeToStr(static_cast<double>(static_cast<TKvRzTimeSpinEdit*>(control)->Value())));
    case E::Rz_DateTimeEdit:
    case E::Rz_DateTimePicker: {
      const platform::DateTime value = FromQt(static_cast<QDateTimeEdit*>(control)->dateTime());
      return Q(FDateMode ? foundation::DateToStr(value) : foundation::TimeToStr(value));
    }
    case E::vc_RadioButton: return static_cast<TvtCheckBox*>(control)->TextCaption();
    case E::vc_Button: return static_cast<TvtButton*>(control)->Caption();
    default: break;
  }
  // The kinds left over are read by widget class. A list-only combo without a current item gives
  // an empty text.
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  return {};
}

// --- look ---

bool TKindLink::PaintText(QFont Font, QColor FontColour) {
  // Gives the control the cell's font and text colour, after the window's handler had its say, and
  // returns whether the text may show.
  TExEditors* editors = Editors();
  if (!editors || !FEditControl) return false;
  bool allowed = true;
  if (editors->OnExEditorPaintText)
    editors->OnExEditorPaintText(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), FEditControl, FRefIndex, Font,
                                 allowed);
  if (FKind == E::vc_ComboList) return true;
  QPalette p = FEditControl->palette();
  const QColor background = p.color(QPalette::Base);
  if (!allowed) {
    if (TVCComboBox* combo = Combo()) {
      // Taking the selection away hides a combo's text; with signals blocked this is not reported
      // as a change.
      const QSignalBlocker quiet(combo);
      combo->setCurrentIndex(-1);
      return false;
    }
    // Other controls keep their text, which is made invisible by giving it the background's
    // colour.
    FontColour = background;
  } else if (FontColour == background) {
    // Text in the list's own colour would vanish: black on white, else white.
    FontColour = background == QColor(Qt::white) ? QColor(Qt::black) : QColor(Qt::white);
  }
  if (Combo() && Combo()->DroppedDown()) return allowed;
  // Font and palette are set only when they differ, since setting them sends change events and
  // repaints the control.
  if (FEditControl->font() != Font) FEditControl->setFont(Font);
  if (p.color(QPalette::Text) != FontColour || p.color(QPalette::ButtonText) != FontColour) {
    p.setColor(QPalette::Text, FontColour);
    p.setColor(QPalette::ButtonText, FontColour);
    FEditControl->setPalette(p);
  }
  return allowed;
}

void TKindLink::Paint(const QColor& BrushColour) {
  TExEditors* editors = Editors();
  if (editors && editors->OnExEditorPainting)
    editors->OnExEditorPainting(FTree, FTree->FocusedNode(), FTree->FocusedColumn(), FEditControl, FRefIndex);
  if (FKind == E::vc_ComboList || !FEditControl) return;
  // Base colours the entry fields and Window the filled background, so both have to match before
  // the palette can be left alone.
  QPalette p = FEditControl->palette();
  if (p.color(QPalette::Base) == BrushColour && p.color(QPalette::Window) == BrushColour) return;
  p.setColor(QPalette::Base, BrushColour);
  p.setColor(QPalette::Window, BrushColour);
  FEditControl->setPalette(p);
}

// --- mouse ---

bool TKindLink::MouseIsOnComboBoxButton(int ButtonWidth) const {
  // Tests a strip of ButtonWidth at the right edge, in the coordinates of the control's geometry,
  // borders excluded. With left 100, width 80 and ButtonWidth 22, right is 180 and x from 159 to
  // 179 counts. QRect::right() would give 179, hence the sum.
  if (!FEditControl || !Editors()) return false;
  const QPoint p = Editors()->MouseCoord();
  const QRect g = FEditControl->geometry();
  const int right = g.left() + g.width();
  return p.x() > right - ButtonWidth && p.x() < right && p.y() > g.top() && p.y() < g.top() + g.height();
}

// --- relays ---

void TKindLink::Changed() {
  // The place where the change signals of the different controls meet. While Relaying() is false
  // nothing goes out.
  if (Relaying()) Editors()->RelayChanged(this);
}

void TKindLink::CloseUp() {
  // Lets GetText fill the combo again if the closed list left its text blank.
  FMustRefreshText = true;
  Changed();
}

void TKindLink::DropDownAfterText() {
  // Opens the list by itself at most once per permission: FirstEnterClick sets FAllowAutoDropDown,
  // and clearing it here keeps a later GetText from opening the list again.
  TVCComboBox* combo = Combo();
  if (!combo || !FFirstEnter || combo->DroppedDown() || !combo->FAllowAutoDropDown) return;
  combo->FAllowAutoDropDown = false;
  OpenListAfterClick(combo, 50);
}

// The list is as wide as its widest item plus the scroll bar and its thumb.
void TKindLink::SizeDropDownList() {
  TVCComboBox* combo = Combo();
  if (!combo) return;
  int width = 0;
  if (combo->width() > 0) {
    QFont font(combo->font().family());
    // The pixel size is the line height of the combo's font; setPixelSize refuses values below 1,
    // hence the lower limit.
    font.setPixelSize(std::max(1, QFontMetrics(combo->font()).height()));
    font.setBold(combo->font().bold());
    const QFontMetrics metrics(font);
    for (int i = 0; i < combo->count(); ++i) width = std::max(width, metrics.horizontalAdvance(combo->itemText(i)));
    // With a widest item of 120 pixels and a scroll bar of 17 the list gets at least 154; an empty
    // list gets 34.
    width += 2 * ScrollBarWidth();
  }
  combo->view()->setMinimumWidth(width);
}

void TKindLink::StepSpin(bool Up) {
  // Moves the spin by one of its own increments; for other controls nothing happens.
  if (auto* spin = qobject_cast<TKvRzCustomSpinEdit*>(FEditControl)) Up ? spin->SpinUp(spin->Increment()) : spin->SpinDown(spin->Increment());
}

// Runs when the focus first comes into the control. The permission to open the list is withdrawn
// before the window hears of it, so focus alone opens nothing; FirstEnterClick may then give it
// again. An edit reached by key, or with the mouse elsewhere, gets no click.
void TKindLink::Entered() {
  TExEditors* editors = Editors();
  if (TVCComboBox* combo = Combo()) combo->FAllowAutoDropDown = false;
  editors->RelayEnter(this);
  if (FFirstEnter && !FKeyingDown && MouseIsOnExEditor()) FirstEnterClick();
}

// The click that started the edit acts on the editor under the mouse.
void TKindLink::FirstEnterClick() {
  TExEditors* editors = Editors();
  QWidget* control = FEditControl;
  switch (FKind) {
    case E::vt_UnicodeEdit:
    case E::Rz_MaskEdit:
    case E::Rz_NumericEdit:
    case E::Tms_CheckListEdit: editors->RelayClick(this); break;
    case E::vc_RadioButton: static_cast<TVCRadioButton*>(control)->Click(); break;
    case E::Rz_MenuButton: static_cast<QToolButton*>(control)->click(); break;
    case E::vc_Button:
      // The button is clicked only if the window agrees; the same holds for the push buttons
      // below.
      if (editors->RelayBtnClick(this, true)) static_cast<TvtButton*>(control)->Click();
      break;
    case E::Rz_Button:
    case E::Rz_BitButton:
    case E::png_BitButton:
      if (editors->RelayBtnClick(this, FKind != E::Rz_Button)) static_cast<QPushButton*>(control)->click();
      break;
    case E::Rz_SpinEdit:
    case E::Rz_TimeSpinEdit:
    case E::Rz_DateTimeEdit:
    case E::Rz_DateTimePicker:
    case E::Rz_ButtonEdit:
    case E::Tms_EditButton: {
      // The window is asked only when the mouse is on the button part, as the tests run from left
      // to right.
      if (!MouseIsOnComboBoxButton(22) || !editors->RelayBtnClick(this, true)) break;
      if (FKind == E::Rz_SpinEdit || FKind == E::Rz_TimeSpinEdit) {
        // The upper half steps up, the rest down. For a control with top 40 and height 20 the
        // centre is 49, so y 48 steps up and y 49 down.
        StepSpin(editors->MouseCoord().y() < control->geometry().center().y());
      } else if (auto* edit = qobject_cast<QDateTimeEdit*>(control)) {
        if (!edit->isReadOnly()) {
          QKeyEvent open(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
          static_cast<QObject*>(edit)->event(&open);
        }
      }
      break;
    }
    case E::Rz_ComboBox:
    case E::vc_ComboBox:
    case E::vc_ComboList:
    case E::Tms_TreeComboBox: {
      if (!MouseIsOnComboBoxButton(22)) break;
      const bool allowed = editors->RelayBtnClick(this, true);
      if (FKind == E::vc_ComboList) {
        if (allowed) Combo()->showPopup();
        break;
      }
      // The window's answer becomes the permission that DropDownAfterText uses up. That waits for
      // the mouse button to be released, while the list kind above opens at once.
      Combo()->FAllowAutoDropDown = allowed;
      DropDownAfterText();
      break;
    }
    default: break;
  }
}

// A button click: after the first 100 ms the window decides whether the click counts.
void TKindLink::ControlClicked() {
  if (!Relaying()) return;
  TExEditors* editors = Editors();
  // During the first moments FirstEnterClick has already asked the window, so it is not asked a
  // second time for the same click. The menu button passes its click on whatever the answer.
  const bool allowed = FFirstEnter || editors->RelayBtnClick(this, true);
  if (allowed || FKind == E::Rz_MenuButton) editors->RelayClick(this);
  if (FKind == E::Rz_Button || FKind == E::Rz_MenuButton) FTextCaptured = false;
}

// True means the key belongs to the tree, false that it stays with the control. Nothing is changed
// here; KeyDown acts on the answer.
bool TKindLink::KeyPasses(const QKeyEvent* Event) const {
  const int key = EditorKeyOf(Event);
  const Qt::KeyboardModifiers m = Event->modifiers();
  const QLineEdit* edit = LineEdit();
  // Left and Right leave an editable combo only from the ends of its text. In "abc" Left passes
  // with the caret at 0 and no selection, Right with the caret at 3 or the whole text selected. In
  // an empty text both pass.
  const bool atStart = edit && edit->cursorPosition() == 0 && !edit->hasSelectedText();
  const bool atEnd = edit && ((edit->hasSelectedText() && edit->selectedText() == edit->text()) ||
                              edit->cursorPosition() == edit->text().size());
  switch (Pattern()) {
    case TPattern::Edit: return EditKeyPasses(Event, edit);
    case TPattern::Picker:
      switch (key) {
        case Qt::Key_Tab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: case Qt::Key_PageUp:
        case Qt::Key_PageDown: case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down: return true;
        case Qt::Key_Space: case Qt::Key_End: case Qt::Key_Home: return IsShiftOrCtrl(m);
        default: return false;
      }
    case TPattern::CheckList:
      // While the list is open the keys belong to it, so none may move the tree.
      if (static_cast<const TVTCheckListEdit*>(FEditControl)->DroppedDown()) return false;
      switch (key) {
        case Qt::Key_Tab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: case Qt::Key_Space:
        case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down: return true;
        case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home: return IsShiftOrCtrl(m);
        default: return false;
      }
    case TPattern::Combo: {
      const TVCComboBox* combo = Combo();
      const bool tree = FKind == E::Tms_TreeComboBox;
      // A tree combo keeps its keys while it has no current item, the other combos while their
      // list is open.
      if (tree ? combo->currentIndex() < 0 : combo->DroppedDown()) return false;
      // The list-only style takes the place of the caret rules (read-only for the VC combos).
      const bool listOnly = !tree && !combo->isEditable();
      switch (key) {
        case Qt::Key_Tab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape: case Qt::Key_Space:
        case Qt::Key_Up: case Qt::Key_Down: return true;
        case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
          return IsShiftOrCtrl(m) || (!tree && combo->isEditable());
        case Qt::Key_Left: return listOnly || atStart;
        case Qt::Key_Right: return listOnly || atEnd;
        default: return false;
      }
    }
    case TPattern::SkinButton:
    case TPattern::RaizeButton: return true;
  }
  return false;
}

// Each path returns true, so the control gets a key only where it is handed over explicitly. The
// window is asked through AskKeyDown before the tree or the control acts on the key, except for a
// Space that opens a list.
bool TKindLink::KeyDown(QObject* Watched, QKeyEvent* Event) {
  TExEditors* editors = Editors();
  FKeyingDown = true;
  FCancelKey = false;
  int key = EditorKeyOf(Event);
  const Qt::KeyboardModifiers shift = Event->modifiers();
  // Hands a key the tree does not take to the control (and from its line edit to it).
  const auto toControl = [&] {
    // event() is public in QObject though protected in the widgets, and calling it directly
    // bypasses the event filters, so the key does not come back to ControlEvent. A key the inner
    // line edit ignores is marked accepted again and offered to the outer control; the last accept
    // keeps Qt from passing it on to the parent.
    static_cast<QObject*>(Watched)->event(Event);
    if (!Event->isAccepted() && Watched != FEditControl && FEditControl) {
      Event->accept();
      static_cast<QObject*>(FEditControl)->event(Event);
    }
    Event->accept();
    return true;
  };
  switch (Pattern()) {
    case TPattern::SkinButton:
      if (FKind == E::vc_RadioButton) Changed();
      FCancelKey = editors->AskKeyDown(this, key, shift, false);
      // The window's handler may have ended the edit, so FStopping is tested before the key goes
      // on.
      if (!FCancelKey && !FStopping) editors->RouteKey(key, shift, FRefIndex);
      return true;
    case TPattern::RaizeButton:
      FCancelKey = editors->AskKeyDown(this, key, shift, true);
      if (FCancelKey)
        editors->RouteKey(key, shift, FRefIndex);
      else if (key != Qt::Key_Space)
        toControl();
      // Space is not handed to the button but clicks it here, on the press. ControlEvent swallows
      // the release, so there is no second click.
      if (key == Qt::Key_Space && !FStopping) static_cast<QAbstractButton*>(FEditControl)->click();
      return true;
    default: break;
  }
  // Space opens a list-only combo; an editable one needs it as a character, and an open list
  // handles it itself.
  if (TVCComboBox* combo = Combo(); combo && key == Qt::Key_Space && !combo->isEditable() && !combo->DroppedDown()) {
    combo->showPopup();
    return true;
  }
  if (auto* list = qobject_cast<TVTCheckListEdit*>(FEditControl); list && key == Qt::Key_Space && !list->DroppedDown()) {
    // Space opens the list, as Down does.
    list->DropDown();
    return true;
  }
  // Decided before the window's handler runs, which could change the text or the caret the rule
  // looks at.
  const bool passes = KeyPasses(Event);
  FCancelKey = editors->AskKeyDown(this, key, shift, false);
  if (FCancelKey) return true;
  if (passes) {
    if (Pattern() == TPattern::CheckList)
      editors->TreeKeyDown(key, shift);
    else
      editors->RouteKey(key, shift, FRefIndex);
    return true;
  }
  // Without a current item KeyPasses lets nothing through, so Up and Down go on to the combo
  // itself and can select one; other keys stop here.
  if (FKind == E::Tms_TreeComboBox && key != Qt::Key_Up && key != Qt::Key_Down) return true;
  // Typed characters of the wide-text edit pass the window first; Tab and Escape never type.
  const QString text = Event->text();
  if (FKind == E::vt_UnicodeEdit && !text.isEmpty() && text.at(0).isPrint()) {
    QChar ch = text.at(0);
    // A character the window refuses is dropped.
    if (!editors->RelayKeyPress(this, ch)) return true;
    // The window may replace the character: if it turns a into A, the edit gets a new event whose
    // text is "A" and never sees the first one.
    if (ch != text.at(0)) {
      QKeyEvent changed(Event->type(), Event->key(), Event->modifiers(), QString(ch));
      static_cast<QObject*>(Watched)->event(&changed);
      return true;
    }
  }
  return toControl();
}

// Comes before the control's own handling; true means the event is done with. Where the control
// has to act before the window is told, the event is delivered here by hand and the relay follows.
bool TKindLink::ControlEvent(QObject* Watched, QEvent* Event) {
  if (!FEditControl || !FTree || !Editors()) return false;
  TExEditors* editors = Editors();
  auto* widget = qobject_cast<QWidget*>(Watched);
  switch (Event->type()) {
    case QEvent::ShortcutOverride: {
      // Tab, Enter and the arrows reach the key handling, never a shortcut of the window.
      auto* key = static_cast<QKeyEvent*>(Event);
      // Qt delivers an accepted override as an ordinary key press instead of trying shortcuts.
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape) Event->accept();
      return false;
    }
    case QEvent::KeyPress:
      // Keys that still arrive while the edit ends are swallowed.
      if (FStopping) return true;
      return KeyDown(Watched, static_cast<QKeyEvent*>(Event));
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(Event);
      if (Pattern() == TPattern::RaizeButton) return true;  // the press did what Space does
      if (FKind == E::vc_RadioButton) {
        static_cast<QObject*>(Watched)->event(Event);
        editors->RelayKeyUp(this, key);
        return true;
      }
      return false;
    }
    case QEvent::FocusIn:
      // Focus coming back from a closed popup is no new entry, nor is a move between the control
      // and its inner line edit, which FInside recognises. The flag is set before the event is
      // delivered, so focus changes caused by it do not count either.
      if (static_cast<QFocusEvent*>(Event)->reason() == Qt::PopupFocusReason || FInside) return false;
      FInside = true;
      static_cast<QObject*>(Watched)->event(Event);
      if (!FStopping) Entered();
      return true;
    case QEvent::FocusOut: {
      if (static_cast<QFocusEvent*>(Event)->reason() == Qt::PopupFocusReason) return false;
      QWidget* focus = QApplication::focusWidget();
      // Focus that stays within the control is no leaving. No focus widget at all, as when the
      // application loses the focus, does count as leaving.
      if (!FInside || (focus && (focus == FEditControl || FEditControl->isAncestorOf(focus)))) return false;
      FInside = false;
      static_cast<QObject*>(Watched)->event(Event);
      editors->RelayLeave(this);
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(Event);
      // Presses and releases of the other buttons go straight to the control; moves are relayed
      // whatever is held.
      if (Event->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton) return false;
      // Delivering the event may delete the widget or end the edit. Everything the relay needs is
      // therefore taken from the event first, and the guard is tested afterwards.
      const QPointer<QWidget> guard(widget);
      const QPoint inside = widget && widget != FEditControl
                                ? widget->mapTo(FEditControl, mouse->position().toPoint())
                                : mouse->position().toPoint();
      const QEvent::Type type = Event->type();
      const Qt::MouseButton button = mouse->button();
      const Qt::MouseButtons buttons = mouse->buttons();
      const Qt::KeyboardModifiers modifiers = mouse->modifiers();
      const QPointF global = mouse->globalPosition();
      static_cast<QObject*>(Watched)->event(Event);
      if (!guard || !Relaying()) return true;
      // The window gets positions relative to the whole control, even when the mouse was over its
      // inner line edit.
      QMouseEvent relayed(type, QPointF(inside), global, button, buttons, modifiers);
      if (type == QEvent::MouseMove) {
        editors->RelayMouseMove(this, &relayed);
      } else {
        editors->RelayMouseButton(this, &relayed);
        // For these kinds a release is the click; buttons and combos report theirs through their
        // own handlers. Relaying() is asked again because the relay just before may have ended the
        // edit.
        if (type == QEvent::MouseButtonRelease && Relaying() &&
            (Pattern() == TPattern::Edit || Pattern() == TPattern::CheckList) && FKind != E::Rz_SpinEdit)
          editors->RelayClick(this);
      }
      return true;
    }
    default: return false;
  }
}

// ---------------------------------------------------------------- factory

std::unique_ptr<TEditLink> CreateKindLink(TvtEditorType Kind, TBaseVirtualTree* Tree, int RefIndex, bool FromKDown,
                                          const QImage* Glyph) {
  // Null tells the caller that the kind has no live editor. Kinds not named here go to TKindLink.
  switch (Kind) {
    case E::vt_Default:
    case E::Rz_Edit: return std::make_unique<TVTRzEditLink>(Tree, RefIndex, FromKDown);
    case E::vc_CheckBox: return std::make_unique<TVCCheckBoxLink>(Tree, RefIndex, FromKDown);
    case E::vt_None:
    case E::vt_DefaultEdit:
    case E::vc_HotButton:
    case E::vc_PercentBar: return nullptr;
    default: return std::make_unique<TKindLink>(Kind, Tree, RefIndex, FromKDown, Glyph);
  }
}

// Built once, at the first call, and shared from then on. Left out are the kinds for which
// CreateKindLink gives null, and vt_Default, which gets the same link as Rz_Edit.
const std::vector<TvtEditorType>& LiveEditorKinds() {
  static const std::vector<TvtEditorType> kinds = [] {
    std::vector<TvtEditorType> out;
    // Counts on the kinds being numbered from 0 without gaps and on vt_UnicodeEdit being the last;
    // a kind added after it would not be listed.
    for (int k = 0; k <= static_cast<int>(E::vt_UnicodeEdit); ++k) {
      const auto kind = static_cast<TvtEditorType>(k);
      if (kind != E::vt_None && kind != E::vt_Default && kind != E::vt_DefaultEdit && kind != E::vc_HotButton &&
          kind != E::vc_PercentBar)
        out.push_back(kind);
    }
    return out;
  }();
  return kinds;
}

}  // namespace controls
