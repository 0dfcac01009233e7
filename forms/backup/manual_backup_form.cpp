/*
 * Lets the user start a one-off backup: Init fills the edits from the stored manual settings, and
 * LaunchClick checks them, writes them back and queues the backups. The constructor only builds
 * and connects the widgets, so Init has to run before the dialog is shown, and again for each
 * further showing. The receiver's settings object is the shared state: the edits are compared with
 * it first and copied into it afterwards, and the difference is left in WhatChanged for the owner.
 * Cancelling writes nothing to the settings.
 */
#include "forms/backup/manual_backup_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/backup/backup_hooks.h"
#include "forms/form_bases.h"
#include "foundation/language_manager.h"
#include "receiver/datamodule/data_module.h"
#include "foundation/widgets/translate_text.h"

namespace forms {

namespace {

std::string EditText(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// The object name is set along with the edit so that it can be found by name. A read-only edit
// gets the hint colour as its background to show that it cannot be typed into; the two
// archive-name previews use this.
QLineEdit* ManualEdit(QWidget* Owner, const char* Name, bool ReadOnly = false) {
  auto* edit = new QLineEdit(Owner);
  edit->setObjectName(Name);
  edit->setReadOnly(ReadOnly);
  if (ReadOnly) {
    QPalette info = edit->palette();
    info.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xE1));  // the hint colour
    edit->setPalette(info);
  }
  return edit;
}

}  // namespace

// The hint is set only here, so code that changes one of these edits should go through this
// function, or the hint keeps the old text.
void SetBackupEditText(QLineEdit* Edit, const std::string& Text) {
  Edit->setText(QString::fromStdString(Text));
  Edit->setToolTip(Edit->text());
}

void SelectBackupFolder(QWidget* Owner, QLineEdit* Folder, TBackupKind Kind, const QString& Title) {
  if (Folder->text().isEmpty()) {
    const std::string folder = DefaultBackupFolder(Kind);
    // The default folder is made before the browser opens, so that there is something to open. A
    // failure is not reported at this point; LaunchClick checks the folder again before it queues
    // anything.
    MakePrivateFolder(folder);
    SetBackupEditText(Folder, folder);
  }
  // The hook's answer replaces the text in every case, so what a cancelled browser leaves in the
  // edit is decided by the hook.
  SetBackupEditText(Folder, BackupHooks().PickFolder(Owner, Title, Folder->text()).toStdString());
}

// All widgets get the dialog as parent, directly or through the layout, and Qt deletes them with
// it. No texts are set here; they come from FillCaptions.
TfrmManualBackup::TfrmManualBackup(QWidget* Owner, receiver::TDMHalvionReceiver& DM) : QDialog(Owner), FDM(DM) {
  setObjectName("frmManualBackup");
  lblLegend = new QLabel(this);
  lblLegend->setObjectName("lblLegend");
  lblLegend->setWordWrap(true);
  chkbAccounts = new QCheckBox(this);
  chkbAccounts->setObjectName("chkbAccounts");
  chkbEvents = new QCheckBox(this);
  chkbEvents->setObjectName("chkbEvents");
  edtAccountFileNamePrefix = ManualEdit(this, "edtAccountFileNamePrefix");
  edtAccountBackupFileName = ManualEdit(this, "edtAccountBackupFileName", true);
  edtAccountBackupFolder = ManualEdit(this, "edtAccountBackupFolder");
  btnSelectAccountBackupFolder = new QPushButton(this);
  btnSelectAccountBackupFolder->setObjectName("btnSelectAccountBackupFolder");
  edtEventFileNamePrefix = ManualEdit(this, "edtEventFileNamePrefix");
  edtEventBackupFileName = ManualEdit(this, "edtEventBackupFileName", true);
  edtEventBackupFolder = ManualEdit(this, "edtEventBackupFolder");
  btnSelectEventBackupFolder = new QPushButton(this);
  btnSelectEventBackupFolder->setObjectName("btnSelectEventBackupFolder");
  chkbDeleteEventAfterBackup = new QCheckBox(this);
  chkbDeleteEventAfterBackup->setObjectName("chkbDeleteEventAfterBackup");
  btnLaunch = new QPushButton(this);
  btnLaunch->setObjectName("btnLaunch");
  btnCancelBackup = new QPushButton(this);
  btnCancelBackup->setObjectName("btnCancelBackup");
  // The reference to the pointer is needed to store each new label in the array; the labels must
  // exist before kindRows places them.
  for (QLabel*& label : FCaptionLabels) label = new QLabel(this);

  auto* grid = new QGridLayout;
  int row = 0;
  // Lays out one kind in five rows and uses six consecutive labels. The row counter is captured by
  // reference, so the second call goes on where the first stopped: accounts take rows 0 to 4,
  // events 5 to 9, and the delete box lands in row 10.
  const auto kindRows = [&](QCheckBox* Box, QLabel* const* Labels, QLineEdit* Prefix, QLineEdit* Name,
                            QLineEdit* Folder, QPushButton* Button) {
    grid->addWidget(Box, row, 0);
    grid->addWidget(Labels[0], row, 1, 1, 3);  // auto-backup
    ++row;
    grid->addWidget(Labels[1], row++, 1, 1, 3);
    grid->addWidget(Labels[2], row, 0);
    grid->addWidget(Prefix, row, 1);
    grid->addWidget(Labels[3], row++, 2);
    grid->addWidget(Labels[4], row, 0);
    grid->addWidget(Name, row++, 1, 1, 2);
    grid->addWidget(Labels[5], row, 0);
    grid->addWidget(Folder, row, 1, 1, 2);
    grid->addWidget(Button, row++, 3);
  };
  kindRows(chkbAccounts, &FCaptionLabels[0], edtAccountFileNamePrefix, edtAccountBackupFileName,
           edtAccountBackupFolder, btnSelectAccountBackupFolder);
  kindRows(chkbEvents, &FCaptionLabels[6], edtEventFileNamePrefix, edtEventBackupFileName, edtEventBackupFolder,
           btnSelectEventBackupFolder);
  grid->addWidget(chkbDeleteEventAfterBackup, row++, 1, 1, 3);
  // The last two labels belong to neither block of six and are in no layout, so they are hidden
  // rather than left lying in the dialog's corner.
  FCaptionLabels[12]->hide();
  FCaptionLabels[13]->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnLaunch);
  buttons->addWidget(btnCancelBackup);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblLegend);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  // Runs when an edit is left or Enter is pressed, not on each keystroke. The connections below
  // copy this lambda, because they outlive the constructor.
  const auto preview = [](QLineEdit* Prefix, QLineEdit* Name, TBackupKind Kind) {
    SetBackupEditText(Name, BackupFileNamePreview(EditText(Prefix), Kind));
  };
  connect(edtAccountFileNamePrefix, &QLineEdit::editingFinished, this,
          [this, preview] { preview(edtAccountFileNamePrefix, edtAccountBackupFileName, TBackupKind::Accounts); });
  connect(edtEventFileNamePrefix, &QLineEdit::editingFinished, this,
          [this, preview] { preview(edtEventFileNamePrefix, edtEventBackupFileName, TBackupKind::Events); });
  connect(btnSelectAccountBackupFolder, &QPushButton::clicked, this, [this] {
    SelectBackupFolder(this, edtAccountBackupFolder, TBackupKind::Accounts, foundation::TranslateQ(349, "Accounts archive"));
  });
  connect(btnSelectEventBackupFolder, &QPushButton::clicked, this, [this] {
    SelectBackupFolder(this, edtEventBackupFolder, TBackupKind::Events, foundation::TranslateQ(350, "Events archive"));
  });
  // Goes to LaunchClick and not straight to accept, so that a failed check can keep the dialog
  // open.
  connect(btnLaunch, &QPushButton::clicked, this, [this] { LaunchClick(); });
  connect(btnCancelBackup, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmManualBackup::FillCaptions() {
  ApplyLanguageFontToForm(this);
  setWindowTitle(foundation::TranslateQ(100, "Manual Backup"));
  lblLegend->setText(
      foundation::TranslateQ(222, "This will use the same password and path as the last saved Auto-backup settings.") + "\n" +
      foundation::TranslateQ(223, "You can modify the settings which will apply to this backup only"));
  chkbAccounts->setText(foundation::TranslateQ(66, "Accounts"));
  chkbEvents->setText(foundation::TranslateQ(200, "Events"));
  for (int kind = 0; kind < 2; ++kind) {
    // Accounts use labels 0 to 5 and events 6 to 11. The order inside a block must match the order
    // in which kindRows places them.
    QLabel* const* l = &FCaptionLabels[kind * 6];
    l[0]->setText(foundation::TranslateQ(90, "Auto-Backup"));
    l[1]->setText(foundation::TranslateQ(91, "Every time an account is modified, added or deleted and/or when the HRVS-7 "
                                 "settings are changed"));
    l[2]->setText(foundation::TranslateQ(92, "Filename prefix"));
    l[3]->setText(foundation::TranslateQ(93, "(optional)"));
    l[4]->setText(foundation::TranslateQ(94, "Backup filename"));
    l[5]->setText(foundation::TranslateQ(95, "Destination path"));
  }
  btnSelectAccountBackupFolder->setText(foundation::TranslateQ(96, "..."));
  btnSelectEventBackupFolder->setText(foundation::TranslateQ(96, "..."));
  chkbDeleteEventAfterBackup->setText(foundation::TranslateQ(99, "Delete events after backup"));
  btnLaunch->setText(foundation::TranslateQ(33, "&Ok"));
  btnCancelBackup->setText(foundation::TranslateQ(1733, "&Cancel"));
}

// The flags are reset because the same dialog can be shown several times, and the result of an
// earlier launch must not be read as the result of this one.
void TfrmManualBackup::Init(const TManualBackupValues* OwnerValues) {
  FillCaptions();
  FWhatChanged = 0;
  FChanged = false;
  FCanClose = false;
  chkbAccounts->setChecked(true);
  chkbEvents->setChecked(true);
  const receiver::THVXReceiverSettings& s = *FDM.HVXReceiverSettings();
  // The stored value wins whenever it is not empty. An empty stored prefix with "Shop_" in
  // OwnerValues gives "Shop_"; without OwnerValues the edit stays empty. A value filled in this
  // way differs from the stored one, so it counts as a change even if the user types nothing.
  const auto pick = [](const std::string& Own, const std::string* Fallback) {
    return Own.empty() && Fallback ? *Fallback : Own;
  };
  SetBackupEditText(edtAccountFileNamePrefix,
                    pick(s.ManualAccountBackupPrefix, OwnerValues ? &OwnerValues->AccountPrefix : nullptr));
  SetBackupEditText(edtAccountBackupFolder,
                    pick(s.ManualAccountBackupDir, OwnerValues ? &OwnerValues->AccountDir : nullptr));
  // Setting a text from code does not emit editingFinished, so the preview has to be written here,
  // after the prefix it is built from.
  SetBackupEditText(edtAccountBackupFileName,
                    BackupFileNamePreview(EditText(edtAccountFileNamePrefix), TBackupKind::Accounts));
  SetBackupEditText(edtEventFileNamePrefix,
                    pick(s.ManualEventBackupPrefix, OwnerValues ? &OwnerValues->EventPrefix : nullptr));
  SetBackupEditText(edtEventBackupFolder, pick(s.ManualEventBackupDir, OwnerValues ? &OwnerValues->EventDir : nullptr));
  SetBackupEditText(edtEventBackupFileName,
                    BackupFileNamePreview(EditText(edtEventFileNamePrefix), TBackupKind::Events));
  chkbDeleteEventAfterBackup->setChecked(s.EventBackupDeleteOldEvents);
}

TManualBackupValues TfrmManualBackup::Values() const {
  TManualBackupValues v;
  v.AccountDir = EditText(edtAccountBackupFolder);
  v.AccountPrefix = EditText(edtAccountFileNamePrefix);
  v.EventDir = EditText(edtEventBackupFolder);
  v.EventPrefix = EditText(edtEventFileNamePrefix);
  v.DeleteOldEvents = chkbDeleteEventAfterBackup->isChecked();
  return v;
}

// Compares with the settings as they are at the moment of the call, so it only finds differences
// before LaunchClick has copied the edits over.
bool TfrmManualBackup::ManualBackupSettingsChanged() {
  FWhatChanged = ManualBackupChanges(Values(), *FDM.HVXReceiverSettings());
  FChanged = FWhatChanged != 0;
  return FChanged;
}

// FCanClose is assumed true and taken back by a failed check, which returns before any setting is
// written.
void TfrmManualBackup::LaunchClick() {
  FCanClose = true;
  // This has to come before the assignments below; afterwards the edits and the settings would be
  // equal for a queued kind and its bits would be lost.
  ManualBackupSettingsChanged();
  const TManualBackupValues v = Values();
  const TManualBackupPlan plan = PlanManualBackup(chkbAccounts->isChecked(), FolderExists(v.AccountDir),
                                                  chkbEvents->isChecked(), FolderExists(v.EventDir));
  if (plan.FailureTextID == 347) {
    FCanClose = false;
    BackupInformation(this, 347, "Account backup folder does not exist. Please select a valid folder.");
    return;
  }
  if (plan.FailureTextID == 348) {
    FCanClose = false;
    BackupInformation(this, 348, "Event backup folder does not exist. Please select a valid folder.");
    return;
  }
  receiver::THVXReceiverSettings& s = *FDM.HVXReceiverSettings();
  // The folder and prefix are stored first, since the call that prepares the backup is given
  // nothing but the kind. An unchecked kind keeps its stored settings.
  if (plan.QueueAccounts) {
    s.ManualAccountBackupDir = v.AccountDir;
    s.ManualAccountBackupPrefix = v.AccountPrefix;
    FDM.PrepareAccountsForBackup(receiver::btManualAccount);
  }
  if (plan.QueueEvents) {
    s.ManualEventBackupDir = v.EventDir;
    s.ManualEventBackupPrefix = v.EventPrefix;
    s.ManualEventBackupDeleteOldEvents = v.DeleteOldEvents;
    FDM.PrepareEventsForBackup(receiver::btManualEvent);
  }
  // Only what was taken into the settings waits for the settings file.
  uint16_t taken = 0;
  // Suppose both folders were edited but only Events is checked: the mask is 0x0A00, taken is
  // 0x3800, and 0x0800 remains. With neither box checked the checks pass as well, nothing is
  // queued, the mask becomes 0 and the dialog closes.
  if (plan.QueueAccounts) taken |= bcManualAccountDir | bcManualAccountPrefix;
  if (plan.QueueEvents) taken |= bcManualEventDir | bcManualEventPrefix | bcManualEventDeleteOld;
  FWhatChanged &= taken;
  FChanged = FWhatChanged != 0;
  accept();
}

}  // namespace forms
