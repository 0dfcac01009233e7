// The backup window offscreen over the data module and its backup manager: the password
// edits (never prefilled, taken only when confirmed), the save and close question, the
// interval list, the manual backup's checks and archives, restores with a typed password,
// the recycle bin's marks, restore, delete and Cancel, and the conflicts window.
#include "forms/backup/backup_restore_form.h"

#include <fstream>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "controls/tree/string_tree.h"
#include "forms/backup/action_progress_form.h"
#include "forms/backup/backup_rules.h"
#include "forms/backup/manual_backup_form.h"
#include "forms/backup/restore_conflicts_form.h"
#include "forms/backup/tests/backup_fixture.h"
#include "receiver/backup/backup_jobs.h"
#include "receiver/records/receiver_settings.h"

namespace backup_restore_form_test {

using backup_fixture::BackupWindow;
using backup_fixture::FilesIn;
using backup_fixture::MakeAccount;
using forms::TfrmBackupRestore;
namespace fs = std::filesystem;

// Each test performs an operator's action on the backup window and then compares what the widgets
// show, what the settings hold in memory and what the settings file holds on disk. The fixture
// plays the operator: boxes_ collects the message texts, answers_ is used up from the front with
// mrOk once it is empty, and picked_ is what the file dialog returns. Backups and restores run as
// queued jobs, so a test that needs their result pumps the event loops with WaitFor before it
// looks.
std::string KeyFileText(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The settings file as it is on disk now.
std::unique_ptr<receiver::THVXReceiverSettings> ReadSettingsFile() {
  // A new object is filled from the file, so a value that was changed in memory but not written
  // does not show up here.
  auto s = std::make_unique<receiver::THVXReceiverSettings>();
  s->IniFileName = receiver::ReceiverSettingsFileName();
  EXPECT_EQ(s->ReadFromIniFile(""), 0);
  return s;
}

TEST_F(BackupWindow, PasswordEditsStartEmptyAndSaveTakesOnlyAConfirmedPassword) {
  struct Case {
    const char* what;
    const char* typed;
    const char* confirm;
    bool closes;
    const char* stored;
  };
  // Two empty edits mean no change, and equal texts mean a new password; anything else is refused.
  // The pair "fresh" and "frEsh" shows that the comparison minds upper and lower case.
  const Case cases[] = {
      {"nothing typed keeps the stored password", "", "", true, "stored secret"},
      {"an unconfirmed password is refused", "fresh", "", false, "stored secret"},
      {"a mistyped confirmation is refused", "fresh", "frEsh", false, "stored secret"},
      {"a confirmed password is stored", "fresh", "fresh", true, "fresh"},
  };
  for (const Case& c : cases) {
    // Memory and file are both set back for each case, so no case depends on what an earlier one
    // stored.
    ASSERT_TRUE(Settings().SetBackupFilePassword("stored secret"));
    ASSERT_EQ(Settings().WriteToInifile(""), 0);
    boxes_.clear();
    TfrmBackupRestore window(nullptr, *dm_);
    window.Init(forms::bpBackup);
    // The stored secret never reaches a widget.
    EXPECT_TRUE(window.edtCurrentPassword->text().isEmpty()) << c.what;
    EXPECT_TRUE(window.edtConfirmPassword->text().isEmpty()) << c.what;
    // This window is not shown, so isVisible would be false for any edit. isVisibleTo tells
    // whether the edit would appear together with the window.
    EXPECT_FALSE(window.edtConfirmPassword->isVisibleTo(&window));
    window.edtCurrentPassword->setText(c.typed);
    window.edtConfirmPassword->setText(c.confirm);
    EXPECT_EQ(window.SaveClick(), c.closes) << c.what;
    // A refused password must leave both the settings in memory and the file as they were.
    EXPECT_EQ(Settings().BackupFilePassword(), c.stored) << c.what;
    EXPECT_EQ(ReadSettingsFile()->BackupFilePassword(), c.stored) << c.what;
    if (!c.closes) {
      EXPECT_EQ(boxes_, std::vector<std::string>{"Password mismatch"}) << c.what;
      EXPECT_EQ(window.rzLblPasswordResult->text().toStdString(), "Password mismatch");
    }
  }

  // A key file that cannot be used: a confirmed password is not saved as if it were taken,
  // and the stored one stays as it was, in memory and in the file.
  ASSERT_TRUE(Settings().SetBackupFilePassword("stored secret"));
  ASSERT_EQ(Settings().WriteToInifile(""), 0);
  const auto stored = Settings().StoredBackupFilePassword();
  // The key's bytes are kept so that they can be put back unchanged below.
  const std::string key = Settings().KeyFileName(), goodKey = KeyFileText(key);
  {
    // The temporary stream closes with this statement, so the unusable key is on disk before the
    // window tries to save.
    std::ofstream(key, std::ios::trunc) << "not a key";
    boxes_.clear();
    TfrmBackupRestore window(nullptr, *dm_);
    window.Init(forms::bpBackup);
    window.edtCurrentPassword->setText("fresh");
    window.edtConfirmPassword->setText("fresh");
    EXPECT_FALSE(window.SaveClick());
    // The two edits agree, so the refusal is not a mismatch: the box tells of the failed write,
    // and the window does not close.
    EXPECT_EQ(boxes_, std::vector<std::string>{"The settings file could not be written."});
    EXPECT_EQ(Settings().StoredBackupFilePassword(), stored);
  }
  std::ofstream(key, std::ios::trunc) << goodKey;
  // With the good key back, the file must still give the old password. This would fail if the
  // refused save had rewritten the file.
  EXPECT_EQ(ReadSettingsFile()->BackupFilePassword(), "stored secret");
}

TEST_F(BackupWindow, LeavingAMistypedConfirmationEmptiesBothEditsAndNeverShowsTheStoredPassword) {
  TfrmBackupRestore window(nullptr, *dm_);
  window.Init(forms::bpBackup);
  window.show();
  // Key presses go through the edit's input handling and emit textEdited, which setText does not.
  // The confirmation edit, hidden after Init, must appear once something is typed.
  QTest::keyClicks(window.edtCurrentPassword, "abc");
  EXPECT_TRUE(window.edtConfirmPassword->isVisible());
  // setText does not emit editingFinished and the focus does not move here, so the test emits the
  // signal itself to stand for leaving the edit.
  emit window.edtCurrentPassword->editingFinished();
  window.edtConfirmPassword->setText("abd");
  emit window.edtConfirmPassword->editingFinished();
  // "abd" does not confirm "abc". Both edits are emptied, so the operator has to type the password
  // again and not just its confirmation.
  EXPECT_TRUE(window.edtCurrentPassword->text().isEmpty());
  EXPECT_TRUE(window.edtConfirmPassword->text().isEmpty());
  EXPECT_EQ(window.rzLblPasswordResult->text().toStdString(), "Password mismatch");
  window.edtCurrentPassword->setText("abc");
  emit window.edtCurrentPassword->editingFinished();
  window.edtConfirmPassword->setText("abc");
  emit window.edtConfirmPassword->editingFinished();
  EXPECT_EQ(window.rzLblPasswordResult->text().toStdString(), "Password OK");
}

TEST_F(BackupWindow, SaveChecksTheFoldersThenWritesThePrivateSettingsFile) {
  TfrmBackupRestore window(nullptr, *dm_);
  window.Init(forms::bpBackup);
  // One folder is wrong at a time: first an empty text, then a path that does not exist. Each
  // refused save adds its own message, so the order in boxes_ follows the two attempts.
  window.edtAccountBackupFolder->clear();
  EXPECT_FALSE(window.SaveClick());
  window.edtAccountBackupFolder->setText(QString::fromStdString((root_ / "auto accounts").string()));
  window.edtEventBackupFolder->setText(QString::fromStdString((root_ / "missing").string()));
  EXPECT_FALSE(window.SaveClick());
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Please select a valid account backup directory",
                                              "Please select a valid event backup directory"}));
  window.edtEventBackupFolder->setText(QString::fromStdString((root_ / "auto events").string()));
  window.edtEventFileNamePrefix->setText("Night_");
  // The unit has to be chosen before the interval, because changing it refills the interval list
  // and can drop the selection.
  window.cbxEventBackupTimeUnit->setCurrentIndex(1);  // days
  // The entries count from 1, so index 6 is 7. The file then holds interval 7 and, for unit index
  // 1, the value 3.
  window.cbxEventBackupInterval->setCurrentIndex(6);
  // Both folder edits are back at their stored paths, so they add no bit; the prefix, the interval
  // 60 and unit 2 from the fixture have changed.
  EXPECT_EQ(window.ChangeMask(), forms::bcEventPrefix | forms::bcEventInterval | forms::bcEventIntervalUnit);
  EXPECT_TRUE(window.SaveClick());
  const auto file = ReadSettingsFile();
  EXPECT_EQ(file->EventBackupPrefix, "Night_");
  EXPECT_EQ(file->EventBackupInterval, 7);
  EXPECT_EQ(file->EventBackupIntervalTimeUnit, 3);
  struct stat st {};
  ASSERT_EQ(::stat(receiver::ReceiverSettingsFileName().c_str(), &st), 0);
  // The mask 0777 drops the file type bits. What is left must be read and write for the owner and
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BackupWindow, ChangingTheUnitRefillsTheIntervalList) {
  TfrmBackupRestore window(nullptr, *dm_);
  window.Init(forms::bpBackup);
  // The fixture stores interval 60 with unit 2, which is unit index 0 with its 99 entries, so the
  // list opens at "60".
  ASSERT_EQ(window.cbxEventBackupInterval->count(), 99);
  EXPECT_EQ(window.cbxEventBackupInterval->currentText(), "60");
  window.cbxEventBackupTimeUnit->setCurrentIndex(1);
  EXPECT_EQ(window.cbxEventBackupInterval->count(), 49);
  // 60 does not fit into 49 entries, so nothing is selected after the change.
  EXPECT_EQ(window.cbxEventBackupInterval->currentIndex(), -1);
  // Index 11 is "12", a value that both lists have, so it stays selected when the unit goes back.
  window.cbxEventBackupInterval->setCurrentIndex(11);
  window.cbxEventBackupTimeUnit->setCurrentIndex(0);
  EXPECT_EQ(window.cbxEventBackupInterval->count(), 99);
  EXPECT_EQ(window.cbxEventBackupInterval->currentText(), "12");
  EXPECT_EQ(window.edtAccountBackupFileName->text(), "A_HRVS7_Backup_Accounts_dd_MM_yyyy_HH_mm_ss");
  window.edtAccountFileNamePrefix->setText("Site_");
  // The file name shown is rebuilt when the prefix edit is left. The date and time stay as a
  // pattern, since they are not known before a backup runs.
  emit window.edtAccountFileNamePrefix->editingFinished();
  EXPECT_EQ(window.edtAccountBackupFileName->text(), "Site_HRVS7_Backup_Accounts_dd_MM_yyyy_HH_mm_ss");
}

TEST_F(BackupWindow, CloseAsksOnlyAboutChangesAndCancelNever) {
  {
    TfrmBackupRestore window(nullptr, *dm_);
    window.Init(forms::bpBackup);
    window.show();
    window.close();
    EXPECT_TRUE(boxes_.empty());
  }
  {
    TfrmBackupRestore window(nullptr, *dm_);
    window.Init(forms::bpBackup);
    window.show();
    window.edtEventFileNamePrefix->setText("X_");
    // The prefix has been changed, yet Cancel asks nothing, and the file keeps "E_".
    window.btnCancel->click();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ReadSettingsFile()->EventBackupPrefix, "E_");
  }
  {
    // Cancel keeps the window; No closes without saving.
    TfrmBackupRestore window(nullptr, *dm_);
    window.Init(forms::bpBackup);
    window.show();
    window.edtEventFileNamePrefix->setText("X_");
    // The answers are used in order: the first close gets Cancel and the window stays, the second
    // gets No and it closes.
    answers_ = {foundation::mrCancel, foundation::mrNo};
    window.close();
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Save changes?", "Save changes?"}));
    // The typed prefix must not reach the settings in memory either when the changes are dropped.
    EXPECT_EQ(Settings().EventBackupPrefix, "E_");
  }
}

TEST_F(BackupWindow, ManualBackupChecksTheAccountFolderFirstAndMakesTheCheckedArchives) {
  TfrmBackupRestore window(nullptr, *dm_);
  window.Init(forms::bpBackup);
  forms::TfrmManualBackup& manual = *window.FfrmManualBackup;
  const auto run = [&](bool Accounts, const fs::path& AccountDir, bool Events, const fs::path& EventDir) {
    // ManualBackupClick opens the manual window and blocks, so the operator's steps are queued
    // first and run inside its event loop. The lambda holds the parameters of run by reference,
    // which is valid only while run has not returned.
    QTimer::singleShot(0, [&] {
      manual.chkbAccounts->setChecked(Accounts);
      manual.chkbEvents->setChecked(Events);
      manual.edtAccountBackupFolder->setText(QString::fromStdString(AccountDir.string()));
      manual.edtEventBackupFolder->setText(QString::fromStdString(EventDir.string()));
      manual.edtAccountFileNamePrefix->setText("Hand_");
      manual.LaunchClick();
      // A refused launch leaves the window open. It has to be closed here, or ManualBackupClick
      // would not return.
      if (manual.isVisible()) manual.reject();
    });
    window.ManualBackupClick();
  };
  Add(MakeAccount(3, 3, 0x13, receiver::tasActive));
  // Both folders missing: only the account folder is named; nothing is queued.
  run(true, root_ / "none a", true, root_ / "none e");
  EXPECT_EQ(boxes_, std::vector<std::string>{"Account backup folder does not exist. Please select a valid folder."});
  boxes_.clear();
  // With accounts unchecked, their missing folder is not looked at, and the event folder is the
  // one named.
  run(false, root_ / "none a", true, root_ / "none e");
  EXPECT_EQ(boxes_, std::vector<std::string>{"Event backup folder does not exist. Please select a valid folder."});
  // A refused launch must not take over the folders that were typed into the manual window.
  EXPECT_EQ(window.ChangeMask(), 0);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().Count(), 0);
  // Accounts only: one archive, the event settings untouched.
  run(true, root_ / "manual accounts", false, root_ / "none e");
  // The launch just queues the job, so the archive appears some time later.
  ASSERT_TRUE(backup_fixture::WaitFor(main_, [&] { return FilesIn(root_ / "manual accounts").size() == 1; }));
  const fs::path archive = FilesIn(root_ / "manual accounts").front();
  // rfind with position 0 tests the beginning of the name alone; the date and time after it differ
  // from run to run.
  EXPECT_EQ(archive.filename().string().rfind("Hand_HRVS7_Backup_Accounts_", 0), 0u) << archive;
  EXPECT_TRUE(backup_fixture::ArchiveOpens(archive.string(), "Accounts", "stored secret"));
  EXPECT_FALSE(backup_fixture::ArchiveOpens(archive.string(), "Accounts", "wrong"));
  // The event folder edit held "none e", but events were unchecked, so it must not reach the
  // settings.
  EXPECT_TRUE(Settings().ManualEventBackupDir.empty());
  // The manual settings changed: closing asks, and Yes writes them.
  EXPECT_EQ(window.ChangeMask(), forms::bcManualAccountDir | forms::bcManualAccountPrefix);
  window.show();
  answers_ = {foundation::mrYes};
  boxes_.clear();
  window.close();
  EXPECT_EQ(boxes_, std::vector<std::string>{"Save changes?"});
  EXPECT_EQ(ReadSettingsFile()->ManualAccountBackupDir, (root_ / "manual accounts").string());
}

// A backup that wrote no archive is shown to the operator who has the window open.
TEST_F(BackupWindow, AFailedBackupIsShownWhileTheWindowIsOpen) {
  // A regular file takes the place of the parent folder, so nothing can be created below it.
  // Unlike missing write permission, this also stops a test run as root.
  std::ofstream(root_ / "a file") << "x";
  Settings().AccountBackupDir = (root_ / "a file" / "accounts").string();
  Add(MakeAccount(3, 3, 0x13, receiver::tasActive));
  {
    // The inner scope ends the window before the last check. A handler left in dm_->Events would
    // later call into a destroyed window.
    TfrmBackupRestore window(nullptr, *dm_);
    window.Init(forms::bpBackup);
    dm_->PrepareAccountsForBackup(receiver::btAutoAccount);
    ASSERT_TRUE(backup_fixture::WaitFor(main_, [&] { return !boxes_.empty(); }));
    ASSERT_EQ(boxes_.size(), 1u);
    // Just the beginning is compared; the rest of the text is left open.
    EXPECT_EQ(boxes_[0].rfind("Unknown error", 0), 0u) << boxes_[0];
  }
  EXPECT_FALSE(dm_->Events.OnBackupFailed) << "let go with the window";
}

TEST_F(BackupWindow, RestoreUsesATypedPasswordAndQueuesNothingWithoutArchives) {
  {
    TfrmBackupRestore window(nullptr, *dm_);
    window.Init(forms::bpRestore);
    // Both file names are empty, so the click must not queue a job.
    window.RestoreClick();
    EXPECT_EQ(dm_->BackupMgrThread()->JobList().Count(), 0);
  }
  // An archive made under an earlier password; the live account then gets another module.
  receiver::THVXReceiverAccount* live = Add(MakeAccount(3, 3, 0x13, receiver::tasActive));
  Settings().ManualAccountBackupDir = (root_ / "manual accounts").string();
  ASSERT_TRUE(Settings().SetBackupFilePassword("old password"));
  dm_->PrepareAccountsForBackup(receiver::btManualAccount);
  // The archive must be finished under the old password before the next line changes it.
  ASSERT_TRUE(backup_fixture::WaitFor(main_, [&] { return FilesIn(root_ / "manual accounts").size() == 1; }));
  ASSERT_TRUE(Settings().SetBackupFilePassword("new password"));
  const std::string archive = FilesIn(root_ / "manual accounts").front().string();
  const char otherMac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x33};
  foundation::TMemoryStream macStream(std::string(otherMac, 6));
  // The archived account has a MAC address ending in 03, and the live one now ends in 33. With 03
  // free again, the restore can add the archived account instead of leaving it out as a MAC
  // address in use.
  live->SetAccountMACAddress(&macStream);
  std::vector<std::string> restored;
  dm_->Events.OnAccountsRestored = [&](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccountList&,
                                       receiver::THVXReceiverAccountList&) { restored.push_back("accounts"); };
  TfrmBackupRestore window(nullptr, *dm_);
  window.Init(forms::bpRestore);
  picked_ = QString::fromStdString(archive);
  window.btnSelectAccountBackupFile->click();
  window.btnSelectEventBackupFile->click();
  EXPECT_EQ(filters_, (std::vector<std::string>{"HRVS-7 zip files (*.*)", "HRVS-7 zip files (*.zip)"}));
  // Both picks returned the accounts archive. The event name is emptied so that it is not also
  // restored as an events archive.
  window.edtEventRestoreFileName->clear();
  // The stored password is "new password" by now, so the restore can succeed only with the one
  // typed here.
  window.edtAccountRestorePassword->setText("old password");
  window.RestoreClick();
  // A typed password must not stay in the edit after the restore has been started.
  EXPECT_TRUE(window.edtAccountRestorePassword->text().isEmpty());
  ASSERT_TRUE(backup_fixture::WaitFor(main_, [&] { return !restored.empty(); }));
  // The live account and the restored one stand side by side. Both have the number bytes 13 34 56
  // 78, hence "1334" for the second entry.
  ASSERT_EQ(dm_->HVXReceiverAccountList()->Count(), 2);
  EXPECT_EQ(dm_->HVXReceiverAccountList()->GetItem(1)->AccountNoText().substr(0, 4), "1334");
}

TEST_F(BackupWindow, RecycleBinMarksSurviveSelectionChangesAndAreClearedAtReopening) {
  for (int i = 1; i <= 3; ++i) Add(MakeAccount(i, uint8_t(i), uint8_t(0x10 + i), receiver::tasDeleted));
  // An active account must not count in the bin: the label and the list stay at 3.
  Add(MakeAccount(9, 9, 0x19, receiver::tasActive));
  TfrmBackupRestore window(nullptr, *dm_);
  window.Init(forms::bpRecycleBin);
  EXPECT_EQ(window.ActivePage(), forms::bpRecycleBin);
  EXPECT_EQ(window.lblNoofAccounts->text(), "(3 Accounts)");
  auto* tree = window.vstRecyclebin;
  // Mark needs a selection.
  window.mnuDeleteAccounts->trigger();
  EXPECT_EQ(boxes_, std::vector<std::string>{"Please select at least one account."});
  EXPECT_EQ(window.BinAccounts().size(), 3u);
  controls::TVirtualNode* first = tree->GetFirst();
  controls::TVirtualNode* third = tree->GetNext(tree->GetNext(first));
  // The first and third rows are selected and marked, then the selection moves to the second. The
  // marks must stay where they were set and not follow the selection.
  tree->SetSelected(first, true);
  tree->SetSelected(third, true);
  window.mnuDeleteAccounts->trigger();
  tree->ClearSelection();
  tree->SetSelected(tree->GetNext(first), true);
  // Reads the marks in the order of BinAccounts, so each position stands for one row.
  const auto marks = [&] {
    std::vector<bool> m;
    for (auto* a : window.BinAccounts()) m.push_back(window.Marked(a));
    return m;
  };
  EXPECT_EQ(marks(), (std::vector<bool>{true, false, true}));
  // Unmarking works on the selected row. That is the second, which has no mark, so the marks of
  // the other two remain.
  window.Unmarkselectedaccounts1->trigger();
  EXPECT_EQ(marks(), (std::vector<bool>{true, false, true}));
  window.mnuSelectAllAccounts->trigger();
  EXPECT_EQ(tree->SelectedCount(), 3);
  // A second Init on the same window stands for opening it again, and it must begin without marks.
  window.Init(forms::bpRecycleBin);
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
}

TEST_F(BackupWindow, RecycleBinRestoreAndDeleteHandleTheMarkedRowsAndCancelStopsAfterTheCurrentOne) {
  std::vector<receiver::THVXReceiverAccount*> bin;
  // Add hands the account to the data module's list and returns a plain pointer, which is valid
  // until the account is purged.
  for (int i = 1; i <= 5; ++i) bin.push_back(Add(MakeAccount(i, uint8_t(i), uint8_t(0x10 + i), receiver::tasDeleted)));
  TfrmBackupRestore window(nullptr, *dm_);
  window.Init(forms::bpRecycleBin);
  window.RecycleBinRestoreClick();
  EXPECT_EQ(boxes_, std::vector<std::string>{"Please select the account(s) you want to restore."});
  boxes_.clear();
  // Restore 1, 2 and 3; Cancel pressed while the first is handled.
  for (int i = 0; i < 3; ++i) window.SetMarked(bin[i], true);
  // This event comes while an account is being restored, which lets the test press Cancel in the
  // middle of the run. The CancelRequested check keeps it to one click.
  dm_->Events.OnAccountRegistration = [&](receiver::TDMHalvionReceiver&, receiver::THVXReceiverAccount*) {
    if (auto* progress = window.ActionProgress(); progress && !progress->CancelRequested())
      progress->btnCancel->click();
  };
  window.RecycleBinRestoreClick();
  dm_->Events.OnAccountRegistration = nullptr;
  // The account in hand when Cancel was pressed is still finished; the next one is not begun. The
  // bin goes from 5 to 4.
  EXPECT_NE(bin[0]->AccountStatus, receiver::tasDeleted);
  EXPECT_EQ(bin[1]->AccountStatus, receiver::tasDeleted);
  EXPECT_EQ(window.BinAccounts().size(), 4u);
  EXPECT_EQ(window.lblNoofAccounts->text(), "(4 Accounts)");
  // Delete 4 and 5: an automatic account backup first, then the rows go.
  window.SetMarked(bin[1], false);
  // Accounts 2 and 3 were marked for the cancelled restore. Their marks are taken off so that the
  // question below counts just 4 and 5.
  window.SetMarked(bin[2], false);
  window.SetMarked(bin[3], true);
  window.SetMarked(bin[4], true);
  // No must leave the bin at 4 with the marks in place, since the second click asks about the same
  // 2 accounts.
  answers_ = {foundation::mrNo};
  window.RecycleBinDeleteClick();
  EXPECT_EQ(window.BinAccounts().size(), 4u);
  answers_ = {foundation::mrYes};
  window.RecycleBinDeleteClick();
  const std::string question = "Are you sure you want to permanently delete 2 accounts from recycle bin?";
  EXPECT_EQ(boxes_, (std::vector<std::string>{question, question}));
  EXPECT_EQ(window.BinAccounts().size(), 2u);
  EXPECT_EQ(window.lblNoofAccounts->text(), "(2 Accounts)");
  // Accounts 2 and 3 are still in the bin and account 1 is active again: 5 less the 2 purged gives
  // 3.
  EXPECT_EQ(dm_->HVXReceiverAccountList()->Count(), 3);
  ASSERT_TRUE(backup_fixture::WaitFor(main_, [&] { return FilesIn(root_ / "auto accounts").size() == 1; }));
  // The archive holds the accounts as they were before the purge.
  EXPECT_TRUE(backup_fixture::ArchiveOpens(FilesIn(root_ / "auto accounts").front().string(), "Accounts",
                                           "stored secret"));
}

TEST_F(BackupWindow, ConflictsWindowShowsBothPanelsAndKeepsItsOwnCopies) {
  receiver::THVXReceiverAccountList sameNumber, macInUse;
  sameNumber.Add(MakeAccount(1, 1, 0x12, receiver::tasActive));
  sameNumber.Add(MakeAccount(2, 2, 0x34, receiver::tasActive));
  forms::TfrmAccountRestoreConflicts window(nullptr);
  window.Init(&sameNumber, &macInUse);
  // The source is emptied after Init. Rows and list must still hold 2 accounts, which shows that
  // the window works on its copies.
  sameNumber.Clear();
  EXPECT_TRUE(window.pnlDuplicateAccountNo->isVisibleTo(&window));
  // A list that was given but is empty still shows its panel, with no rows.
  EXPECT_TRUE(window.pnlDuplicateMACAddress->isVisibleTo(&window));
  ASSERT_EQ(window.VSTDuplicateAccountNo->topLevelItemCount(), 2);
  EXPECT_EQ(window.VSTDuplicateMACAddress->topLevelItemCount(), 0);
  EXPECT_EQ(window.DuplicateAccountNoList().Count(), 2);
  // The account's number bytes are 12 34 56 78, and the cell shows the first four digits.
  EXPECT_EQ(window.VSTDuplicateAccountNo->topLevelItem(0)->text(0), "1234");
  // Column 4 holds the MAC address; its last byte, 02, shows that the second row belongs to the
  // second account.
  EXPECT_EQ(window.VSTDuplicateAccountNo->topLevelItem(1)->text(4), "00:1B:2C:3D:4E:02");
}

}  // namespace backup_restore_form_test
