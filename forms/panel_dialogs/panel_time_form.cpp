/*
 * Builds a modal dialog that yields one date-time value, taken either from the PC clock or from
 * two editors. The constructor creates the widgets, FillMode writes the captions and the current
 * time for the mode, and the radio button handlers switch the editors on and off. Closing goes
 * through done, which lets FormClose compute FTimeToUpdate from the widgets before the dialog
 * ends. The value must be read before the event loop runs again, because the deferred deletion
 * then frees the dialog.
 */
#include "forms/panel_dialogs/panel_time_form.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "controls/edits/spin_edit.h"
#include "forms/form_bases.h"
#include "foundation/app_message.h"
#include "foundation/format_settings.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

// The whole days of a date edit's day as a date-time value.
platform::DateTime DayOf(const QDate& Date) { return platform::EncodeDateTime(Date.year(), Date.month(), Date.day()); }

// The time of day is dropped, so a value anywhere within a day gives that day.
QDate DateOfDay(platform::DateTime Value) {
  const platform::DateTimeParts parts = platform::DecodeDateTime(Value);
  return QDate(parts.year, parts.month, parts.day);
}

}  // namespace

TfrmControlPanelTime::TfrmControlPanelTime(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmControlPanelTime");
  ApplyLanguageFontToForm(this);
  FTimeToUpdate = platform::Now();

  lblSelectTime = new QLabel(this);
  lblSelectTime->setWordWrap(true);
  rdoSelectTime = new QGroupBox(this);
  rdoPCDateTime = new QRadioButton(rdoSelectTime);
  rdoManualDateTime = new QRadioButton(rdoSelectTime);
  // Neither choice is checked at first; checking one unchecks the other.
  rdoPCDateTime->setAutoExclusive(false);
  rdoManualDateTime->setAutoExclusive(false);
  lblPCDateTime = new QLabel(rdoSelectTime);
  QFont bold = lblPCDateTime->font();
  bold.setBold(true);
  lblPCDateTime->setFont(bold);
  RzDateTimeEdit1 = new QDateEdit(rdoSelectTime);
  RzDateTimeEdit1->setDisplayFormat("dd/MM/yyyy");
  // Disabled editors still hold the time FillMode gives them, and FormClose reads them when
  // neither choice is checked.
  RzDateTimeEdit1->setEnabled(false);
  RzTimeSpinEdit1 = new controls::TRzTimeSpinEdit(rdoSelectTime);
  RzTimeSpinEdit1->SetMaxValue(controls::TimeValueOf({23, 59, 59}));
  RzTimeSpinEdit1->SetMinValue(0);
  RzTimeSpinEdit1->SetShowSeconds(true);
  // The program's own time format (24 hours unless its long time format shows AM/PM).
  RzTimeSpinEdit1->SetTimeFormat(true, foundation::FormatSettings());
  RzTimeSpinEdit1->setEnabled(false);

  auto* choices = new QVBoxLayout(rdoSelectTime);
  choices->addWidget(rdoPCDateTime);
  choices->addWidget(lblPCDateTime);
  choices->addWidget(rdoManualDateTime);
  auto* editors = new QHBoxLayout;
  editors->addWidget(RzDateTimeEdit1);
  editors->addWidget(RzTimeSpinEdit1);
  choices->addLayout(editors);

  btnOK = new QPushButton(this);
  btnCancel = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSelectTime);
  layout->addWidget(rdoSelectTime);
  layout->addLayout(buttons);

  // With auto-exclusion off, a second click on a checked radio button would uncheck it, so the
  // handler checks it again and clears the other one itself.
  connect(rdoPCDateTime, &QRadioButton::clicked, this, [this] {
    rdoPCDateTime->setChecked(true);
    rdoManualDateTime->setChecked(false);
    RzDateTimeEdit1->setEnabled(false);
    RzTimeSpinEdit1->setEnabled(false);
  });
  connect(rdoManualDateTime, &QRadioButton::clicked, this, [this] {
    rdoManualDateTime->setChecked(true);
    rdoPCDateTime->setChecked(false);
    RzDateTimeEdit1->setEnabled(true);
    RzTimeSpinEdit1->setEnabled(true);
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { done(foundation::mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(foundation::mrCancel); });

  // FDisplayDate starts as true, so the date variant is shown unless SetDisplayDate(false)
  // follows.
  FillMode();
}

void TfrmControlPanelTime::SetDisplayDate(bool Value) {
  // FillMode overwrites the editors with the current time, so an unchanged value returns early and
  // keeps what was entered.
  if (Value == FDisplayDate) return;
  FDisplayDate = Value;
  FillMode();
}

void TfrmControlPanelTime::FillMode() {
  if (FDisplayDate) {
    setWindowTitle(foundation::TranslateQ(1420, "Control Panel Date + Time"));
    rdoSelectTime->setTitle(windowTitle());
    lblSelectTime->setText(foundation::TranslateQ(1421, "Select the date + time that will be programmed into the control panel."));
    rdoPCDateTime->setText(foundation::TranslateQ(1422, "Use local PC date + time"));
    rdoManualDateTime->setText(foundation::TranslateQ(1423, "Enter date + time manually"));
  } else {
    setWindowTitle(foundation::TranslateQ(1424, "Control Panel Time"));
    rdoSelectTime->setTitle(windowTitle());
    lblSelectTime->setText(foundation::TranslateQ(1425, "Select the time that will be programmed into the control panel."));
    rdoPCDateTime->setText(foundation::TranslateQ(1426, "Use local PC time"));
    rdoManualDateTime->setText(foundation::TranslateQ(1427, "Enter time manually"));
  }
  btnCancel->setText(foundation::TranslateQ(1733, "Cancel"));
  btnOK->setText(foundation::TranslateQ(33, "OK"));
  // One clock reading feeds the label and both editors, so they cannot disagree across a second or
  // midnight.
  const platform::DateTime now = platform::Now();
  lblPCDateTime->setText(QString::fromStdString(foundation::FormatDateTime("c", now)));
  // The whole part counts days and the fraction is the time of day: 45000.75 leaves 0.75, which is
  // 18:00.
  RzTimeSpinEdit1->SetValue(now - std::trunc(now));
  RzDateTimeEdit1->setDate(DateOfDay(now));
  RzDateTimeEdit1->setVisible(FDisplayDate);
}

void TfrmControlPanelTime::FormClose() {
  const double editorTime = static_cast<double>(RzTimeSpinEdit1->Value());
  if (FDisplayDate) {
    // With neither choice checked the editors count, so an untouched dialog returns the time of
    // the last FillMode, while the PC choice reads the clock at closing.
    FTimeToUpdate = rdoPCDateTime->isChecked() ? platform::Now() : DayOf(RzDateTimeEdit1->date()) + editorTime;
  } else if (rdoPCDateTime->isChecked()) {
    const platform::DateTime now = platform::Now();
    FTimeToUpdate = now - std::trunc(now);
  } else {
    FTimeToUpdate = editorTime;
  }
}

// The inherited reject would finish with 0, so Escape is sent through done with mrCancel instead.
void TfrmControlPanelTime::reject() { done(foundation::mrCancel); }

void TfrmControlPanelTime::done(int Result) {
  // Taken before the base class finishes the dialog, so the value is ready for whatever reacts to
  // its end, after a cancel too.
  FormClose();
  QDialog::done(Result);
  // Freed by the event loop after the modal run has returned to its caller.
  deleteLater();
}

}  // namespace forms
