// The backup window's rules: the change mask as a table, the interval list when the unit
// changes, the archive-name previews, the password decision, the manual dialog's check
// order and the private default folders.
#include "forms/backup/backup_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "receiver/records/receiver_settings.h"

namespace backup_rules_test {

using namespace forms;

// The settings' key file lies in a folder of this process.
std::string SettingsFileName() {
  // The process ID in the folder name keeps test processes that run at the same time apart. Within
  // one process each call returns the same path, and create_directories accepts a folder that is
  // already there.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("backup_rules_test." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / receiver::kSettingsFileName).string();
}

// Fills the stored side of the comparisons; UnchangedPage and the manual dialog's starting values
// mirror it, so a value changed here must change there too. The file name is set first, so that it
// is in place when the password is stored. The function returns void because ASSERT_TRUE needs
// that; a failed assertion leaves only this function, and the calling test goes on.
void FillStoredSettings(receiver::THVXReceiverSettings& s) {
  s.IniFileName = SettingsFileName();
  ASSERT_TRUE(s.SetBackupFilePassword("stored"));
  s.AccountBackupPrefix = "A_";
  s.AccountBackupDir = "/b/accounts";
  s.EventBackupInterval = 12;
  s.EventBackupIntervalTimeUnit = kBackupUnitHours;
  s.EventBackupPrefix = "E_";
  s.EventBackupDir = "/b/events";
  s.EventBackupDeleteOldEvents = false;
  s.ManualAccountBackupDir = "/m/accounts";
  s.ManualAccountBackupPrefix = "MA_";
  s.ManualEventBackupDir = "/m/events";
  s.ManualEventBackupPrefix = "ME_";
  s.ManualEventBackupDeleteOldEvents = false;
}

// The page as it looks when nothing was edited. The lists count from 0, so index 11 stands for the
// stored 12 and unit index 0 for hours. Both password fields stay empty, which means keeping the
// stored password, and DeleteOldEvents relies on its default to match the stored false.
TBackupPageValues UnchangedPage() {
  TBackupPageValues v;
  v.AccountPrefix = "A_";
  v.AccountDir = "/b/accounts";
  v.IntervalIndex = 11;
  v.UnitIndex = 0;
  v.EventPrefix = "E_";
  v.EventDir = "/b/events";
  return v;
}

TEST(BackupRules, ChangeMaskOfThePage) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; an edit can touch
    // only the page it is handed.
    void (*edit)(TBackupPageValues&);
    uint16_t mask;
  };
  // The password bit depends on the typed text differing from the stored password, not on the
  // confirmation: "new" alone sets it, "stored" typed twice does not. An interval index of -1
  // means no selection and counts as no change. The last row turns 12 hours into 3 days, so both
  // bits must appear together.
  const Case cases[] = {
      {"nothing", [](TBackupPageValues&) {}, 0},
      {"a new password", [](TBackupPageValues& v) { v.Password = v.ConfirmPassword = "new"; }, bcPassword},
      {"a password typed without its confirmation", [](TBackupPageValues& v) { v.Password = "new"; }, bcPassword},
      {"the stored password typed twice", [](TBackupPageValues& v) { v.Password = v.ConfirmPassword = "stored"; }, 0},
      {"account prefix", [](TBackupPageValues& v) { v.AccountPrefix = "X_"; }, bcAccountPrefix},
      {"account folder", [](TBackupPageValues& v) { v.AccountDir = "/x"; }, bcAccountDir},
      {"interval", [](TBackupPageValues& v) { v.IntervalIndex = 0; }, bcEventInterval},
      {"no interval selected", [](TBackupPageValues& v) { v.IntervalIndex = -1; }, 0},
      {"unit", [](TBackupPageValues& v) { v.UnitIndex = 1; }, bcEventIntervalUnit},
      {"event prefix", [](TBackupPageValues& v) { v.EventPrefix = ""; }, bcEventPrefix},
      {"event folder", [](TBackupPageValues& v) { v.EventDir = "/y"; }, bcEventDir},
      {"delete old events", [](TBackupPageValues& v) { v.DeleteOldEvents = true; }, bcEventDeleteOld},
      {"interval and unit", [](TBackupPageValues& v) { v.IntervalIndex = 2, v.UnitIndex = 1; },
       bcEventInterval | bcEventIntervalUnit},
  };
  receiver::THVXReceiverSettings s;
  FillStoredSettings(s);
  for (const Case& c : cases) {
    // Each row starts from a fresh page; otherwise the edits would pile up and later masks would
    // hold bits of earlier rows.
    TBackupPageValues v = UnchangedPage();
    c.edit(v);
    EXPECT_EQ(BackupPageChanges(v, s), c.mask) << c.what;
  }
}

TEST(BackupRules, ChangeMaskOfTheManualDialog) {
  struct Case {
    const char* what;
    void (*edit)(TManualBackupValues&);
    uint16_t mask;
  };
  const Case cases[] = {
      {"nothing", [](TManualBackupValues&) {}, 0},
      {"account folder", [](TManualBackupValues& v) { v.AccountDir = "/x"; }, bcManualAccountDir},
      {"account prefix", [](TManualBackupValues& v) { v.AccountPrefix = "x"; }, bcManualAccountPrefix},
      {"event folder", [](TManualBackupValues& v) { v.EventDir = "/x"; }, bcManualEventDir},
      {"event prefix", [](TManualBackupValues& v) { v.EventPrefix = "x"; }, bcManualEventPrefix},
      {"delete old events", [](TManualBackupValues& v) { v.DeleteOldEvents = true; }, bcManualEventDeleteOld},
  };
  receiver::THVXReceiverSettings s;
  FillStoredSettings(s);
  for (const Case& c : cases) {
    // Positional values, in the order account folder, account prefix, event folder, event prefix,
    // delete old events; they equal the stored manual settings, so the first row yields 0.
    TManualBackupValues v{"/m/accounts", "MA_", "/m/events", "ME_", false};
    c.edit(v);
    EXPECT_EQ(ManualBackupChanges(v, s), c.mask) << c.what;
  }
}

TEST(BackupRules, PasswordIsTakenOnlyWhenConfirmedAndEmptyKeepsTheStoredOne) {
  EXPECT_EQ(DecidePassword("", ""), TPasswordDecision::Keep);
  EXPECT_EQ(DecidePassword("new", "new"), TPasswordDecision::Take);
  EXPECT_EQ(DecidePassword("new", ""), TPasswordDecision::Mismatch);
  EXPECT_EQ(DecidePassword("new", "nex"), TPasswordDecision::Mismatch);
  // Keeping the stored password takes two empty fields; a confirmation alone is a mismatch.
  EXPECT_EQ(DecidePassword("", "new"), TPasswordDecision::Mismatch);

  receiver::THVXReceiverSettings s;
  FillStoredSettings(s);
  TBackupPageValues v = UnchangedPage();
  // Applying a page with empty password fields succeeds and must not overwrite the stored password
  // with an empty one.
  EXPECT_TRUE(ApplyBackupPage(v, s));
  EXPECT_EQ(s.BackupFilePassword(), "stored");
  v.Password = v.ConfirmPassword = "fresh";
  // Index 4 is the fifth entry and is stored as 5; unit index 1 is stored as the days unit.
  v.IntervalIndex = 4;
  v.UnitIndex = 1;
  EXPECT_TRUE(ApplyBackupPage(v, s));
  EXPECT_EQ(s.BackupFilePassword(), "fresh");
  EXPECT_EQ(s.EventBackupInterval, 5);
  EXPECT_EQ(s.EventBackupIntervalTimeUnit, kBackupUnitDays);
}

TEST(BackupRules, IntervalListOfAUnitAndTheSelectionKeptWhenItChanges) {
  const auto hours = BackupIntervalEntries(kBackupUnitHours);
  ASSERT_EQ(hours.size(), 99u);
  EXPECT_EQ(hours.front(), "01");
  EXPECT_EQ(hours.back(), "99");
  const auto days = BackupIntervalEntries(kBackupUnitDays);
  ASSERT_EQ(days.size(), 49u);
  EXPECT_EQ(days.back(), "49");
  // This 1 is a unit code, not a position in the unit list, where 1 means days. A code that is
  // neither hours nor days gives an empty list.
  EXPECT_TRUE(BackupIntervalEntries(1).empty());
  struct Case {
    int index;
    uint8_t unit;
    int kept;
  };
  // An index survives if the new unit's list still has that entry. Days end at index 48 (entry
  // "49"), so 48 is kept and 59 is dropped; an unknown unit has no entries, so even 3 becomes -1.
  const Case cases[] = {
      {59, kBackupUnitDays, -1},  // 60 hours to days: none selected
      {48, kBackupUnitDays, 48},  {11, kBackupUnitDays, 11}, {48, kBackupUnitHours, 48},
      {-1, kBackupUnitHours, -1}, {3, 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(KeptIntervalIndex(c.index, c.unit), c.kept) << c.index << " " << int(c.unit);
}

TEST(BackupRules, ArchiveNamePreviews) {
  // The prefix goes in front exactly as given, with no separator added, and the date and time stay
  // as pattern letters.
  EXPECT_EQ(BackupFileNamePreview("", TBackupKind::Accounts), "HRVS7_Backup_Accounts_dd_MM_yyyy_HH_mm_ss");
  EXPECT_EQ(BackupFileNamePreview("Site1_", TBackupKind::Events), "Site1_HRVS7_Backup_Events_dd_MM_yyyy_HH_mm_ss");
}

TEST(BackupRules, ManualChecksRunInOrderAndQueueOnlyTheCheckedKinds) {
  struct Case {
    bool accounts, accountFolder, events, eventFolder;
    int32_t failure;
    bool queueAccounts, queueEvents;
  };
  // A folder flag counts only when its kind is checked: in the fourth row the account folder is
  // false too, yet the failure is 348. One failure queues nothing, not even the accounts whose
  // folder passed in the third row. Nothing checked is no failure.
  const Case cases[] = {
      {true, true, true, true, 0, true, true},
      {true, false, true, false, 347, false, false},  // the account folder first
      {true, true, true, false, 348, false, false},
      {false, false, true, false, 348, false, false},
      {false, false, true, true, 0, false, true},
      {true, true, false, false, 0, true, false},
      {false, false, false, false, 0, false, false},
  };
  for (const Case& c : cases) {
    const TManualBackupPlan p = PlanManualBackup(c.accounts, c.accountFolder, c.events, c.eventFolder);
    EXPECT_EQ(p.FailureTextID, c.failure);
    EXPECT_EQ(p.QueueAccounts, c.queueAccounts);
    EXPECT_EQ(p.QueueEvents, c.queueEvents);
  }
}

TEST(BackupRules, DefaultFoldersLieInTheDataFolderAndAreMadePrivate) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("hrvs_backup_rules_" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Set before the first DefaultBackupFolder call, since the expected folders lie under this root.
  setenv("HRVS_DATA_DIR", root.c_str(), 1);
  const std::string folder = DefaultBackupFolder(TBackupKind::Accounts);
  EXPECT_EQ(folder, (root / "Backup/HRVS-7/Accounts").string());
  EXPECT_EQ(DefaultBackupFolder(TBackupKind::Events), (root / "Backup/HRVS-7/Events").string());
  // The root was removed above, so this call has to create the whole chain of parent folders as
  // well.
  ASSERT_TRUE(MakePrivateFolder(folder));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask strips the file type bits from st_mode; what remains must give access to the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(MakePrivateFolder(folder));  // there already
  EXPECT_FALSE(MakePrivateFolder(""));
  unsetenv("HRVS_DATA_DIR");
  fs::remove_all(root);
}

}  // namespace backup_rules_test
