/*
 * A popup with a header picture and close button above either a text field or a date row and a
 * time row. The type given to the constructor decides which editors exist, and the other methods
 * tell by testing FEdit or FType. Realign places the parts after each resize, except while
 * SetCaptionHeight holds FAligning. Edits, keys and mouse actions leave through the On...
 * callbacks, which FDestroying silences once destruction begins.
 */
#include "controls/vt/vt_search_popup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimeEdit>

#include "controls/vt/vt_common.h"
#include "controls/vt/vt_drawing.h"
#include "controls/vt/vt_image_panel.h"
#include "controls/vt/vt_skins.h"
#include "controls/vt/vt_speed_button.h"
#include "foundation/format_settings.h"

namespace controls {

namespace {

QFrame* NewPickerPanel(QWidget* Parent) {
  auto* panel = new QFrame(Parent);
  panel->setFrameShape(QFrame::Box);
  panel->setFrameShadow(QFrame::Plain);
  panel->setLineWidth(1);
  panel->resize(Parent->width(), 20);
  return panel;
}

}  // namespace

TvtPopupWindow::TvtPopupWindow(QWidget* Owner, TvtPopupType Type) : TvtToolWindow(Owner), FType(Type) {
  ++FUpdatingBounds;
  resize(40, 40);
  --FUpdatingBounds;
  SizeChanged(40, 40);
  SetShowCaption(false);
  SetResizable(false);
  SetNoFrame(true);
  SetCaption(QString());

  FHeaderImage = new TvtImagePanel(this);
  FHeaderImage->setGeometry(0, 0, 40, 20);
  FHeaderImage->SetColor(palette().button().color());
  FHeaderImage->SetCaption(QString());
  FHeaderImage->SetAutoSize(false);

  FButtonPanel = new TvtImagePanel(FHeaderImage);
  FButtonPanel->resize(20, 16);
  FButtonPanel->SetCaption(QString());
  FButtonPanel->SetAlign(TAlign::alRight);
  FButtonPanel->SetTransparent(true);

  FCloseButton = new TvtSpeedButton(FButtonPanel);
  FCloseButton->setGeometry(0, 0, 16, 16);
  FCloseButton->setCursor(Qt::PointingHandCursor);
  FCloseButton->SetFlat(true);
  FCloseButton->SetGlyph(LoadBitmapResource(QStringLiteral("VT_CLOSE_NORMAL")));
  // The click is only reported; hiding the popup is left to the handler.
  FCloseButton->OnClick = [this](QObject*) {
    if (!FDestroying && OnButtonClick) OnButtonClick(this);
  };

  if (Type == TvtPopupType::vtpText) {
    FEdit = new QLineEdit(this);
    FEdit->resize(width(), 20);
    FEdit->installEventFilter(this);
    // Without tracking, moves would arrive only while a button is held, and OnEditMouseMove would
    // miss plain hovering.
    FEdit->setMouseTracking(true);
    connect(FEdit, &QLineEdit::textChanged, this, [this] { EditChanged(); });
  } else {
    FHeaderImage->resize(FHeaderImage->width(), 40);
    FTimePanel = NewPickerPanel(this);
    FTimeCheck = new QCheckBox(FTimePanel);
    FTimeCheck->setGeometry(2, 2, 15, 15);
    FTimeCheck->setChecked(false);
    FTimePicker = new QTimeEdit(FTimePanel);
    FTimePicker->resize(FTimePicker->width(), 20);
    FTimePicker->setDisplayFormat(Is24HourClock() ? QStringLiteral("HH:mm") : QStringLiteral("hh:mm AP"));
    // The toggled connections are made further down and fire only on a change, so the first
    // enabled state is set by hand to match the unchecked box.
    FTimePicker->setEnabled(false);

    FDatePanel = NewPickerPanel(this);
    FDateCheck = new QCheckBox(FDatePanel);
    FDateCheck->setGeometry(2, 2, 15, 15);
    FDateCheck->setChecked(true);
    FDatePicker = new QDateEdit(QDate::currentDate(), FDatePanel);
    FDatePicker->resize(FDatePicker->width(), 20);
    FDatePicker->setDisplayFormat(QtDateFormat());
    FDatePicker->setEnabled(true);

    for (QWidget* picker : {static_cast<QWidget*>(FTimePicker), static_cast<QWidget*>(FDatePicker)})
      picker->installEventFilter(this);
    connect(FTimeCheck, &QCheckBox::toggled, FTimePicker, &QWidget::setEnabled);
    connect(FDateCheck, &QCheckBox::toggled, FDatePicker, &QWidget::setEnabled);
    connect(FTimePicker, &QTimeEdit::timeChanged, this, [this] { EditChanged(); });
    connect(FDatePicker, &QDateEdit::dateChanged, this, [this] { EditChanged(); });
  }
  setVisible(false);
  FHeaderPicture = QImage();
  Realign();
}

TvtPopupWindow::~TvtPopupWindow() {
  FDestroying = true;
  // The parts go first, while the popup still knows it is being destroyed.
  delete FHeaderImage;
  // Only one type's editors exist, and deleting the null pointers of the other does nothing. Check
  // boxes and pickers go with their row panels.
  delete FEdit;
  delete FDatePanel;
  delete FTimePanel;
}

void TvtPopupWindow::EditChanged() {
  if (!FDestroying && OnEditChange) OnEditChange(this);
}

void TvtPopupWindow::Show(QPoint Origin, int NewWidth, int NewHeight) {
  SetBounds(Origin.x(), Origin.y(), NewWidth, NewHeight);
  const bool wasVisible = Visible() && isVisible();
  setVisible(true);
  // A popup that was already showing is only moved and resized; it does not take the focus again.
  if (wasVisible || !isVisible()) return;
  // The search field takes the keyboard at once (no click is made: one would land wherever
  // the pointer happens to be).
  activateWindow();
  raise();
  QWidget* target = FEdit ? static_cast<QWidget*>(FEdit) : static_cast<QWidget*>(FDatePicker);
  if (target) target->setFocus(Qt::PopupFocusReason);
}

void TvtPopupWindow::Hide() { setVisible(false); }

void TvtPopupWindow::SetHeaderBitmap(const QImage& Bitmap) {
  if (FDestroying || !FHeaderImage) return;
  // A deep copy, so later changes to the caller's pixels do not reach the header.
  FHeaderPicture = Bitmap.copy();
  FHeaderImage->SetPicture(FHeaderPicture);
}

QString TvtPopupWindow::GetText() const {
  if (FDestroying || !FEdit) return {};
  return FEdit->text();
}

// Adds the encoded date and the time as a fraction of a day: 18:00 is 64800000 / 86400000 = 0.75.
// An unchecked part counts as 0, so with both boxes clear the result is 0, the same as for a text
// popup.
platform::DateTime TvtPopupWindow::GetDateTime() const {
  if (FDestroying || !FDatePicker || !FTimePicker) return 0;
  platform::DateTime date = 0;
  if (FDateCheck->isChecked()) {
    const QDate d = FDatePicker->date();
    date = platform::EncodeDateTime(d.year(), d.month(), d.day());
  }
  platform::DateTime time = 0;
  if (FTimeCheck->isChecked()) time = FTimePicker->time().msecsSinceStartOfDay() / 86400000.0;
  return date + time;
}

int TvtPopupWindow::CaptionHeightValue() const {
  if (FDestroying || !FHeaderImage) return 0;
  return FHeaderImage->height();
}

// Sizes the header and then the popup around it. For a text popup, Value = 30 gives a close button
// of 26 by 26 at y = (30 - 26) / 2 + 2 = 4 and a popup height of 60, half of it for the edit.
// Asking for the present height changes nothing.
void TvtPopupWindow::SetCaptionHeight(int Value) {
  if (FDestroying || !FHeaderImage) return;
  if (FHeaderImage->height() == Value && Value >= 0) return;
  // SetBounds below can trigger resizeEvent; the flag keeps Realign from laying out parts that are
  // only half updated. The call at the end then sets the final positions.
  FAligning = true;
  FHeaderImage->setGeometry(0, 0, width() - 2, Value);
  FCloseButton->resize(Value - 4, Value - 4);
  FButtonPanel->resize(FCloseButton->width() + 4, Value);
  FCloseButton->move(0, (FButtonPanel->height() - FCloseButton->height()) / 2 + 2);
  if (FType == TvtPopupType::vtpText) {
    SetBounds(x(), y(), width(), 2 * Value);
    FEdit->setGeometry(1, Value, width() - 3, height() - Value - 2);
  } else {
    FDatePanel->setGeometry(1, FDatePanel->y(), width() - 3, FDatePicker->height() + 3);
    FTimePanel->setGeometry(1, FTimePanel->y(), width() - 3, FTimePicker->height() + 3);
    // Must follow the two row resizes, because their new heights enter the sum: pickers 20 high
    // make rows of 23, so Value = 40 gives 86.
    SetBounds(x(), y(), width(), Value + FDatePanel->height() + FTimePanel->height());
    for (auto [check, picker] : {std::pair<QCheckBox*, QWidget*>{FDateCheck, FDatePicker}, {FTimeCheck, FTimePicker}})
      check->move(2, (picker->height() - 15) / 2);
  }
  FAligning = false;
  Realign();
}

// Header along the top (its buttons at its right end); below it the edit fills the rest, or
// the time row lies along the bottom and the date row fills between.
void TvtPopupWindow::Realign() {
  if (FAligning || FDestroying || !FHeaderImage) return;
  const int w = width();
  const int h = height();
  const int header = FHeaderImage->height();
  FHeaderImage->setGeometry(0, 0, w, header);
  FButtonPanel->setGeometry(w - FButtonPanel->width(), 0, FButtonPanel->width(), header);
  if (FEdit) {
    FEdit->setGeometry(0, header, w, std::max(h - header, 0));
  } else {
    const int time = FTimePanel->height();
    FTimePanel->setGeometry(0, h - time, w, time);
    // In a popup 86 high with a header of 40 and a time row of 23, the time row starts at 63 and
    // the date row gets 86 - 40 - 23 = 23. A popup too low for all three gives it 0 rather than a
    // negative height.
    FDatePanel->setGeometry(0, header, w, std::max(h - header - time, 0));
    SizePickers();
  }
}

// Puts each picker directly right of its check box and keeps its height. In a row 200 wide with a
// box of 15 at x = 2, the picker starts at 17 and is 182 wide, which leaves the last column to the
// frame line.
void TvtPopupWindow::SizePickers() {
  for (auto [panel, check, picker] : {std::tuple<QFrame*, QCheckBox*, QWidget*>{FDatePanel, FDateCheck, FDatePicker},
                                      {FTimePanel, FTimeCheck, FTimePicker}}) {
    picker->setGeometry(check->x() + check->width(), 0, std::max(panel->width() - check->width() - 3, 0),
                        picker->height());
  }
}

void TvtPopupWindow::resizeEvent(QResizeEvent* Event) {
  TvtToolWindow::resizeEvent(Event);
  Realign();
}

// Key releases end here and are not passed to the base class.
void TvtPopupWindow::keyReleaseEvent(QKeyEvent* Event) { Event->accept(); }

// Draws nothing, so the popup shows no floating frame.
void TvtPopupWindow::PaintFloatingFrame(QPainter&) {}

bool TvtPopupWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (FDestroying) return false;
  // The editors of the other type are null and so never equal Watched.
  const bool edit = Watched == FEdit;
  const bool picker = Watched == FDatePicker || Watched == FTimePicker;
  if (!edit && !picker) return TvtToolWindow::eventFilter(Watched, Event);
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(Event);
      const TKeyEvent& handler = Event->type() == QEvent::KeyPress ? OnEditKeyDown : OnEditKeyUp;
      if (!handler) break;
      int code = key->key();
      handler(this, code, key->modifiers());
      // A handler that sets the code to 0 consumes the key, and the editor does not receive it.
      // Mouse handlers have no such means: their events go on to the edit.
      if (code == 0) return true;
      break;
    }
    case QEvent::MouseMove:
      if (edit && OnEditMouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint p = mouse->position().toPoint();
        OnEditMouseMove(this, mouse->modifiers(), p.x(), p.y());
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      const TMouseEvent& handler = Event->type() == QEvent::MouseButtonPress ? OnEditMouseDown : OnEditMouseUp;
      // Mouse actions are reported for the text field only; the pickers report just their keys.
      if (edit && handler) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        const QPoint p = mouse->position().toPoint();
        handler(this, mouse->button(), mouse->modifiers(), p.x(), p.y());
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace controls
