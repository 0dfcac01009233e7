/*
 * Holds the backup settings' logic apart from any widget: plain values and the stored settings go
 * in, and change masks, texts or decisions come out. The two change functions only compare, while
 * ApplyBackupPage writes, so a caller that wants the mask has to ask for it before applying. List
 * positions and stored numbers are converted in both directions here, and the comparing and the
 * writing side must use the same offsets. The folder helpers are the part that touches the disk.
 */
#include "forms/backup/backup_rules.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "foundation/language_fonts.h"
#include "receiver/records/receiver_settings.h"

namespace forms {

namespace {

constexpr const char* kAccountsWord = "HRVS7_Backup_Accounts_";
constexpr const char* kEventsWord = "HRVS7_Backup_Events_";
constexpr const char* kDatePattern = "dd_MM_yyyy_HH_mm_ss";

// The single source of the list length: BackupIntervalEntries fills from it and KeptIntervalIndex
// checks against it, so the two cannot disagree. An unknown unit gives 0, hence an empty list and
// no position to keep.
int IntervalCount(uint8_t Unit) {
  return Unit == kBackupUnitHours ? 99 : Unit == kBackupUnitDays ? 49 : 0;
}

}  // namespace

TPasswordDecision DecidePassword(const std::string& Typed, const std::string& Confirm) {
  if (Typed.empty() && Confirm.empty()) return TPasswordDecision::Keep;
  return Typed == Confirm ? TPasswordDecision::Take : TPasswordDecision::Mismatch;
}

// A position of -1 means nothing is selected and never counts as a change. Position 0 of the
// interval list is "01", hence + 1, and position 0 of the unit list is kBackupUnitHours, hence +
// 2: positions 11 and 0 stand for 12 and 2, that is 12 hours.
uint16_t BackupPageChanges(const TBackupPageValues& Page, const receiver::THVXReceiverSettings& s) {
  uint16_t mask = 0;
  // Anything typed into the password edits counts unless it is the stored password twice.
  if (!(Page.Password.empty() && Page.ConfirmPassword.empty())) {
    // One filled edit is enough to set the bit, even where DecidePassword would answer Mismatch,
    // so the mask alone does not say that a password can be taken.
    const std::string stored = s.BackupFilePassword();
    if (!(Page.Password == stored && Page.ConfirmPassword == stored)) mask |= bcPassword;
  }
  if (Page.AccountPrefix != s.AccountBackupPrefix) mask |= bcAccountPrefix;
  if (Page.AccountDir != s.AccountBackupDir) mask |= bcAccountDir;
  if (Page.IntervalIndex >= 0 && Page.IntervalIndex + 1 != s.EventBackupInterval) mask |= bcEventInterval;
  if (Page.UnitIndex >= 0 && Page.UnitIndex + 2 != s.EventBackupIntervalTimeUnit) mask |= bcEventIntervalUnit;
  if (Page.EventPrefix != s.EventBackupPrefix) mask |= bcEventPrefix;
  if (Page.EventDir != s.EventBackupDir) mask |= bcEventDir;
  if (Page.DeleteOldEvents != s.EventBackupDeleteOldEvents) mask |= bcEventDeleteOld;
  return mask;
}

bool ApplyBackupPage(const TBackupPageValues& Page, receiver::THVXReceiverSettings& s) {
  bool stored = true;
  if (DecidePassword(Page.Password, Page.ConfirmPassword) == TPasswordDecision::Take)
    stored = s.SetBackupFilePassword(Page.Password);
  s.AccountBackupPrefix = Page.AccountPrefix;
  s.AccountBackupDir = Page.AccountDir;
  if (Page.IntervalIndex >= 0) s.EventBackupInterval = Page.IntervalIndex + 1;
  if (Page.UnitIndex >= 0) s.EventBackupIntervalTimeUnit = static_cast<uint8_t>(Page.UnitIndex + 2);
  s.EventBackupPrefix = Page.EventPrefix;
  s.EventBackupDir = Page.EventDir;
  s.EventBackupDeleteOldEvents = Page.DeleteOldEvents;
  return stored;
}

uint16_t ManualBackupChanges(const TManualBackupValues& d, const receiver::THVXReceiverSettings& s) {
  uint16_t mask = 0;
  if (d.AccountDir != s.ManualAccountBackupDir) mask |= bcManualAccountDir;
  if (d.AccountPrefix != s.ManualAccountBackupPrefix) mask |= bcManualAccountPrefix;
  if (d.EventDir != s.ManualEventBackupDir) mask |= bcManualEventDir;
  if (d.EventPrefix != s.ManualEventBackupPrefix) mask |= bcManualEventPrefix;
  if (d.DeleteOldEvents != s.ManualEventBackupDeleteOldEvents) mask |= bcManualEventDeleteOld;
  return mask;
}

std::vector<std::string> BackupIntervalEntries(uint8_t Unit) {
  std::vector<std::string> entries;
  for (int i = 1; i <= IntervalCount(Unit); ++i) entries.push_back((i < 10 ? "0" : "") + std::to_string(i));
  return entries;
}

// Position 48 ("49") survives a change from hours to days, while position 60 ("61") is past the 49
// entries and becomes -1.
int KeptIntervalIndex(int Index, uint8_t NewUnit) {
  return Index >= 0 && Index < IntervalCount(NewUnit) ? Index : -1;
}

std::string BackupFileNamePreview(const std::string& Prefix, TBackupKind Kind) {
  return Prefix + (Kind == TBackupKind::Accounts ? kAccountsWord : kEventsWord) + kDatePattern;
}

std::string DefaultBackupFolder(TBackupKind Kind) {
  return foundation::InstallationDataFolder() + "/Backup/HRVS-7/" +
         (Kind == TBackupKind::Accounts ? "Accounts" : "Events");
}

bool FolderExists(const std::string& Folder) {
  // With the error code argument a path that cannot be examined counts as no folder instead of
  // throwing.
  std::error_code ec;
  return !Folder.empty() && std::filesystem::is_directory(Folder, ec);
}

bool MakePrivateFolder(const std::string& Folder) {
  if (Folder.empty()) return false;
  std::filesystem::path made;
  // mkdir makes one level at a time, so the path grows part by part: "/a/b" tries "/", "/a" and
  // "/a/b". Parts that exist already keep the mode they have.
  for (const auto& part : std::filesystem::path(Folder)) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file of that name, so the result is checked once more.
  return FolderExists(Folder);
}

TManualBackupPlan PlanManualBackup(bool Accounts, bool AccountFolderExists, bool Events, bool EventFolderExists) {
  TManualBackupPlan plan;
  // The early return leaves both queue flags false: with both kinds wanted and only the event
  // folder missing, the accounts are not queued either.
  if (Accounts && !AccountFolderExists) {
    plan.FailureTextID = 347;
    return plan;
  }
  if (Events && !EventFolderExists) {
    plan.FailureTextID = 348;
    return plan;
  }
  plan.QueueAccounts = Accounts;
  plan.QueueEvents = Events;
  return plan;
}

}  // namespace forms
