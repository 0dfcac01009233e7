/*
 * Builds a small stay-on-top dialog with a bar from 0 to 100 and a Cancel button, leaving the
 * bar's progress to the code that shows it.
 */
#include "forms/ev_progress_bar_form.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "foundation/language_manager.h"

namespace forms {

TfrmEvProgressBar::TfrmEvProgressBar(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmEvProgressBar");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle("Delete Panel Events");
  ProgressBarEv = new QProgressBar(this);
  ProgressBarEv->setRange(0, 100);
  ProgressBarEv->setValue(0);
  btnCancel = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ProgressBarEv);
  layout->addLayout(buttons);
  ApplyLanguageFontToForm(this);
  // Replaces the English title set above with the translated one.
  setWindowTitle(QString::fromStdString(foundation::TranslateConst(985, "Deleting Events...")));
  btnCancel->setText(QString::fromStdString(foundation::TranslateConst(1733, "Cancel")));
  // Rejecting hides the dialog without destroying it; nothing in this class touches the deletion
  // itself.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace forms
