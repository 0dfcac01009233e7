/*
 * Shows how far a running operation has come and records the operator's wish to stop it. The owner
 * calls Start once with the total, then Step after each item, and polls CancelRequested between
 * items. Nothing here interrupts the work itself.
 */
#include "forms/backup/action_progress_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "foundation/language_manager.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

TfrmActionProgress::TfrmActionProgress(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmActionProgress");
  // The window deletes itself when closed, so it must be created with new and not touched after
  // close().
  setAttribute(Qt::WA_DeleteOnClose);
  // The flags leave out the close button, which makes Cancel the title-free way to stop.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowStaysOnTopHint);
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(68, "Progress"));
  lblTaskDescription = new QLabel(foundation::TranslateQ(69, "Please wait until operation is complete"), this);
  lblTaskDescription->setObjectName("lblTaskDescription");
  rzgbProgress = new QGroupBox(foundation::TranslateQ(70, "Category"), this);
  rzgbProgress->setObjectName("rzgbProgress");
  rzTaskprogress = new QProgressBar(rzgbProgress);
  rzTaskprogress->setObjectName("rzTaskprogress");
  lblStatus = new QLabel(foundation::TranslateQ(71, "0 of 0"), rzgbProgress);
  lblStatus->setObjectName("lblStatus");
  btnCancel = new QPushButton(foundation::TranslateQ(1733, "&Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  auto* group = new QVBoxLayout(rzgbProgress);
  group->addWidget(rzTaskprogress);
  group->addWidget(lblStatus);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblTaskDescription);
  layout->addWidget(rzgbProgress);
  layout->addLayout(buttons);
  setMinimumWidth(360);
  // Cancel just sets the flag and greys itself out; the window stays until the running operation
  // sees the flag and closes it. Start does not clear the flag, so a new operation needs a new
  // window.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    FCancelRequested = true;
    btnCancel->setEnabled(false);
  });
}

void TfrmActionProgress::Start(const QString& Caption, int Total) {
  setWindowTitle(Caption);
  FTotal = Total;
  lblStatus->setText(foundation::TranslateQ(73, "0 of %d").replace("%d", QString::number(Total)));
  // A range of 0 to 0 would turn the bar into Qt's endless busy display, so an empty operation
  // gets a maximum of 1.
  rzTaskprogress->setRange(0, Total > 0 ? Total : 1);
  rzTaskprogress->setValue(0);
}

void TfrmActionProgress::Step(int Done) {
  // Filled in order: the first "%d" the count, the second the total.
  QString text = foundation::TranslateQ(74, "%d of %d");
  // With 3 done of 12, the text goes from "%d of %d" to "3 of %d" and then to "3 of 12". A
  // translation lacking a placeholder is shown without that number.
  const int first = text.indexOf("%d");
  if (first >= 0) text.replace(first, 2, QString::number(Done));
  const int second = text.indexOf("%d");
  if (second >= 0) text.replace(second, 2, QString::number(FTotal));
  lblStatus->setText(text);
  rzTaskprogress->setValue(Done);
}

}  // namespace forms
