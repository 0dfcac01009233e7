/*
 * Lets the user set a duration in hours, minutes and seconds, and ends with mrOk for Unlock or
 * mrCancel for Cancel. The dialog does not act on the duration itself; UnlockTime hands it out as
 * a SYSTEMTIME.
 */
#include "forms/panel_dialogs/door_lock_timer_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/edits/spin_edit.h"
#include "forms/form_bases.h"
#include "foundation/app_message.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

TfrmDoorLockTimer::TfrmDoorLockTimer(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmDoorLockTimer");
  ApplyLanguageFontToForm(this);
  lblDuration = new QLabel(this);
  QFont bold = lblDuration->font();
  bold.setBold(true);
  lblDuration->setFont(bold);
  DateTimePicker_Duration = new controls::TRzTimeSpinEdit(this);
  // Keeps the duration below one day, because UnlockTime passes it on in time-of-day fields, whose
  // hour ends at 23.
  DateTimePicker_Duration->SetMaxValue(controls::TimeValueOf({23, 59, 59}));
  DateTimePicker_Duration->SetMinValue(0);
  DateTimePicker_Duration->SetShowSeconds(true);
  DateTimePicker_Duration->SetTimeDisplay(controls::TRzTimeDisplay::td24Hour);
  DateTimePicker_Duration->SetValue(controls::TimeValueOf({0, 5, 0}));
  lblMin = new QLabel(this);
  btnUnlock = new QPushButton(this);
  btnCancel = new QPushButton(this);

  auto* duration = new QHBoxLayout;
  duration->addWidget(lblDuration);
  duration->addWidget(DateTimePicker_Duration);
  duration->addWidget(lblMin);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnUnlock);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(duration);
  layout->addLayout(buttons);

  connect(btnUnlock, &QPushButton::clicked, this, [this] { done(foundation::mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });
  FillCaption();
}

// Sets texts only and uses the labels and buttons without a check, so the constructor calls it
// after creating them.
void TfrmDoorLockTimer::FillCaption() {
  setWindowTitle(foundation::TranslateQ(1549, "Unlock door (timer)"));
  lblDuration->setText(foundation::TranslateQ(1550, "Preset time:"));
  lblMin->setText(foundation::TranslateQ(1551, "hh:mm:ss"));
  btnCancel->setText(foundation::TranslateQ(1733, "Cancel"));
  btnUnlock->setText("Unlock");  // has no text of its own in the language files
}

// Escape and the window's close button arrive here, so they give the same result as Cancel instead
// of QDialog's own Rejected, which is 0.
void TfrmDoorLockTimer::reject() { done(foundation::mrCancel); }

// Clearing the structure first leaves the date fields at 0, so the result is a duration and not a
// calendar date. The initial 00:05:00 gives wHour 0, wMinute 5 and wSecond 0.
void TfrmDoorLockTimer::UnlockTime(SYSTEMTIME& Result) const {
  const controls::TTimeFields time = DateTimePicker_Duration->Time();
  Result = SYSTEMTIME{};
  Result.wHour = static_cast<uint16_t>(time.Hour);
  Result.wMinute = static_cast<uint16_t>(time.Minute);
  Result.wSecond = static_cast<uint16_t>(time.Second);
  Result.wMilliseconds = 0;
}

}  // namespace forms
