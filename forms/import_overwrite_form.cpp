/*
 * Asks the user what to do with an account that exists already and returns the choice as a modal
 * result. The hook gives the data module a function that runs the dialog and packs the result and
 * the check box into one answer. Each button ends the dialog with its own import code, and any
 * other ending is turned into Cancel.
 */
#include "forms/import_overwrite_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/form_bases.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

// The dialog lives on the stack of ShowImportOverwriteDialog; the QPointer becomes null by itself
// when it is destroyed, so no reset is needed on return.
QPointer<TfrmImportOverwriteAccount> gImportOverwriteDialog;

}  // namespace

TfrmImportOverwriteAccount::TfrmImportOverwriteAccount(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmImportOverwriteAccount");
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(1231, "Account Already Exists"));
  lblDescription = new QLabel(this);
  lblDescription->setWordWrap(true);
  cbxApplyToAll = new QCheckBox(foundation::TranslateQ(2179, "Apply to all"), this);
  btnOverwrite = new QPushButton(foundation::TranslateQ(2180, "Overwrite"), this);
  btnKeep = new QPushButton(foundation::TranslateQ(2181, "Keep"), this);
  btnCancel = new QPushButton(foundation::TranslateQ(1733, "Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbxApplyToAll);
  buttons->addStretch();
  for (QPushButton* b : {btnOverwrite, btnKeep, btnCancel}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblDescription);
  layout->addLayout(buttons);
  // The code passed to done is what exec returns, so these values must stay the ones
  // ShowImportOverwriteDialog compares with.
  connect(btnOverwrite, &QPushButton::clicked, this, [this] { done(receiver::kImportOverwrite); });
  connect(btnKeep, &QPushButton::clicked, this, [this] { done(receiver::kImportKeep); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(receiver::kImportCancel); });
}

void TfrmImportOverwriteAccount::Init(const std::string& Description) {
  lblDescription->setText(QString::fromStdString(Description));
}

int ShowImportOverwriteDialog(QWidget* Owner, const std::string& Description, bool& ApplyToAll) {
  TfrmImportOverwriteAccount dialog(Owner);
  gImportOverwriteDialog = &dialog;
  dialog.Init(Description);
  int result = dialog.exec();
  // The close box (or Escape) ends it without a button: Cancel.
  if (result != receiver::kImportOverwrite && result != receiver::kImportKeep) result = receiver::kImportCancel;
  // exec hides the dialog without destroying it, so the check box can still be read. It is passed
  // on for Cancel as well.
  ApplyToAll = dialog.cbxApplyToAll->isChecked();
  return result;
}

TfrmImportOverwriteAccount* ImportOverwriteDialog() { return gImportOverwriteDialog.data(); }

void InstallImportOverwriteHook(receiver::TDMHalvionReceiver& DM, QWidget* Owner) {
  // The hook may outlive the window. The QPointer then gives null and the question is shown
  // without an owner, where a plain pointer would dangle.
  QPointer<QWidget> owner(Owner);
  DM.Events.AskImportOverwrite = [owner](receiver::TDMHalvionReceiver&, const std::string& Description) {
    receiver::TImportAnswer answer;
    answer.ModalResult = ShowImportOverwriteDialog(owner, Description, answer.ApplyToAll);
    return answer;
  };
}

}  // namespace forms
