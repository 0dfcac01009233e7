// TfrmBackupRestore: the administrator's backup window. A selector switches between the
// Backup page (automatic backup settings, the manual backup), the Restore page (account and
// event archives, each with an optional password of its own) and the Recycle Bin page (the
// accounts in the bin, restored or deleted for good under a progress window).
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "forms/backup/action_progress_form.h"
#include "forms/backup/backup_rules.h"
#include "forms/form_bases.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QStackedWidget;

namespace controls {
class TVirtualStringTree;
struct TVirtualNode;
}  // namespace controls

namespace receiver {
class TDMHalvionReceiver;
class THVXReceiverAccount;
}  // namespace receiver

namespace forms {

class TfrmManualBackup;

// The selector's pages.
enum TBackupPage : int { bpBackup = 0, bpRestore = 1, bpRecycleBin = 2 };
// Columns of the recycle-bin tree (their index; the shown order differs).
enum TRecycleBinColumn : int {
  rbSelect = 0, rbStatus, rbAccountNo, rbPanelType, rbModuleType, rbRegistered, rbDeleted, rbLabel,
  rbPanelSerial, rbModuleSerial, rbColumnCount
};

class TfrmBackupRestore : public TFrmGuiState {
  Q_OBJECT
 public:
  TfrmBackupRestore(QWidget* Owner, receiver::TDMHalvionReceiver& DM);
  ~TfrmBackupRestore() override;

  using TFrmGuiState::Init;
  void Init(int PageIndex);
  void ShowPage(int PageIndex);
  int ActivePage() const;

  // The change mask of the Backup page and of the manual backups made since Init.
  uint16_t ChangeMask() const;
  TBackupPageValues PageValues() const;
  // Save: the folder and password checks, the settings when changed; true when it closed.
  bool SaveClick();
  // The manual backup dialog, initialised again and shown modally.
  void ManualBackupClick();
  // Restore: the archives named, each with its typed password when one is typed.
  void RestoreClick();
  // The recycle bin's Restore and Delete (the marked rows).
  void RecycleBinRestoreClick();
  void RecycleBinDeleteClick();
  // Marks of the selected rows (the popup's Mark and Unmark).
  void MarkSelected(bool Mark);
  void SelectAllRows();
  // The bin's rows, in tree order, and a row's mark.
  std::vector<receiver::THVXReceiverAccount*> BinAccounts() const;
  bool Marked(const receiver::THVXReceiverAccount* Account) const;
  void SetMarked(receiver::THVXReceiverAccount* Account, bool Mark);
  // The progress window of the operation running now (none otherwise).
  TfrmActionProgress* ActionProgress() const { return FProgress; }

  TfrmManualBackup* FfrmManualBackup = nullptr;

  // Frame
  QListWidget* VstSelector = nullptr;
  QStackedWidget* Pages = nullptr;
  QPushButton* btnCancel = nullptr;
  // Backup page
  QLabel* lblBackupLegend = nullptr;
  QLineEdit* edtCurrentPassword = nullptr;
  QLineEdit* edtConfirmPassword = nullptr;
  QLabel* rzLlblConfirmPassword = nullptr;
  QLabel* rzLblPasswordResult = nullptr;
  QLineEdit* edtAccountFileNamePrefix = nullptr;
  QLineEdit* edtAccountBackupFileName = nullptr;
  QLineEdit* edtAccountBackupFolder = nullptr;
  QPushButton* btnSelectAccountBackupFolder = nullptr;
  QComboBox* cbxEventBackupInterval = nullptr;
  QComboBox* cbxEventBackupTimeUnit = nullptr;
  QLineEdit* edtEventFileNamePrefix = nullptr;
  QLineEdit* edtEventBackupFileName = nullptr;
  QLineEdit* edtEventBackupFolder = nullptr;
  QPushButton* btnSelectEventBackupFolder = nullptr;
  QCheckBox* chkbDeleteEventAfterBackup = nullptr;
  QPushButton* btnManualBackup = nullptr;
  QPushButton* btnSaveBackupSettings = nullptr;
  // Restore page
  QLabel* lblRestoreLegend = nullptr;
  QLineEdit* edtAccountRestoreFilename = nullptr;
  QPushButton* btnSelectAccountBackupFile = nullptr;
  QLineEdit* edtAccountRestorePassword = nullptr;
  QLineEdit* edtEventRestoreFileName = nullptr;
  QPushButton* btnSelectEventBackupFile = nullptr;
  QLineEdit* edtEventRestorePassword = nullptr;
  QPushButton* btRestoreFromBackup = nullptr;
  // Recycle Bin page
  QLabel* lblNoofAccounts = nullptr;
  controls::TVirtualStringTree* vstRecyclebin = nullptr;
  QPushButton* btnRestore = nullptr;
  QPushButton* btnDelete = nullptr;
  QMenu* popupmenu_Accounts = nullptr;
  QAction* mnuDeleteAccounts = nullptr;
  QAction* Unmarkselectedaccounts1 = nullptr;
  QAction* mnuSelectAllAccounts = nullptr;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  QWidget* BuildBackupPage();
  QWidget* BuildRestorePage();
  QWidget* BuildRecycleBinPage();
  void SetupRecycleBin();
  void FillCaptions() override;
  void LoadBackupPage();
  void FillIntervals(uint8_t Unit, int Keep);
  void PasswordLeft();
  void ConfirmLeft();
  // The password edits before a save: false (with text 343) when they disagree.
  bool CheckPasswords();
  bool SaveSettings();
  void FillRecycleBin();
  void UpdateAccountCount();
  void ChooseArchive(QLineEdit* Edit, bool Accounts);
  // Runs Action on each marked row in tree order, one per turn of the event loop, under a
  // progress window; the handled row leaves the tree. Stops early on Cancel.
  void RunOnMarked(const QString& Caption, const std::function<void(receiver::THVXReceiverAccount*)>& Action);
  receiver::THVXReceiverAccount* AccountOf(const controls::TVirtualNode* Node) const;

  receiver::TDMHalvionReceiver& FDM;
  bool FPasswordChanged = false;
  bool FValidateChanges = true;
  bool FLoading = false;
  uint16_t FManualChanges = 0;
  int FSelectedMainNode = 0;
  QPointer<TfrmActionProgress> FProgress;
  QLabel* FLabels[32] = {};
};

// The main window's backup command: the window on PageIndex, modally, for an administrator;
// others get text 129. The window is ActiveBackupRestoreForm() while it exists.
int ExecuteBackupRestore(QWidget* Owner, receiver::TDMHalvionReceiver& DM, int PageIndex);
TfrmBackupRestore* ActiveBackupRestoreForm();

}  // namespace forms
