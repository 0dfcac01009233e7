// The backup window's rules that need no widgets: the change mask of the automatic and the
// manual settings, the interval list of a time unit, the archive-name previews, the default
// folders (made private, mode 0700: archives hold account keys), the password edits'
// decision and the manual dialog's checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace receiver {
class THVXReceiverSettings;
}

namespace forms {

// Bits of the change mask, one per setting whose edited value differs from the stored one.
enum TBackupChange : uint16_t {
  bcPassword = 0x0001,
  bcAccountPrefix = 0x0002,
  bcAccountDir = 0x0004,
  bcEventInterval = 0x0008,
  bcEventIntervalUnit = 0x0010,
  bcEventPrefix = 0x0020,
  bcEventDir = 0x0040,
  bcEventDeleteOld = 0x0080,
  bcManualAccountDir = 0x0200,
  bcManualAccountPrefix = 0x0400,
  bcManualEventDir = 0x0800,
  bcManualEventPrefix = 0x1000,
  bcManualEventDeleteOld = 0x2000,
};

// What the Backup page shows. IntervalIndex and UnitIndex are list positions (-1: none).
// The password edits start empty: the stored password is never shown.
struct TBackupPageValues {
  std::string Password, ConfirmPassword;
  std::string AccountPrefix, AccountDir;
  int IntervalIndex = -1;
  int UnitIndex = -1;
  std::string EventPrefix, EventDir;
  bool DeleteOldEvents = false;
};
uint16_t BackupPageChanges(const TBackupPageValues& Page, const receiver::THVXReceiverSettings& Settings);
// Takes the page's values into the eight automatic settings (a position of -1 keeps the
// stored value; the password only when DecidePassword takes it). Call it only when
// DecidePassword did not answer Mismatch. False when a new password could not be stored
// (the installation key cannot be used); the other values are taken all the same.
bool ApplyBackupPage(const TBackupPageValues& Page, receiver::THVXReceiverSettings& Settings);

// What the manual dialog shows.
struct TManualBackupValues {
  std::string AccountDir, AccountPrefix, EventDir, EventPrefix;
  bool DeleteOldEvents = false;
};
uint16_t ManualBackupChanges(const TManualBackupValues& Dialog, const receiver::THVXReceiverSettings& Settings);

// The time-unit numbers of the event backup interval (2 hours, 3 days).
inline constexpr uint8_t kBackupUnitHours = 2;
inline constexpr uint8_t kBackupUnitDays = 3;
// "01" to "99" for hours, "01" to "49" for days, nothing for another unit.
std::vector<std::string> BackupIntervalEntries(uint8_t Unit);
// The interval position kept when the list is refilled: the same position when it still
// exists, else -1.
int KeptIntervalIndex(int Index, uint8_t NewUnit);

enum class TBackupKind { Accounts, Events };
// The preview of an archive name: the prefix, the kind's word and "dd_MM_yyyy_HH_mm_ss".
std::string BackupFileNamePreview(const std::string& Prefix, TBackupKind Kind);
// "<installation data folder>/Backup/HRVS-7/Accounts" (or ".../Events").
std::string DefaultBackupFolder(TBackupKind Kind);
// Makes the missing parts of Folder with mode 0700; true when it is a folder afterwards.
bool MakePrivateFolder(const std::string& Folder);
bool FolderExists(const std::string& Folder);

// The password edits when the settings are saved: both empty keep the stored password; a
// typed one is taken only when the confirm edit repeats it.
enum class TPasswordDecision { Keep, Take, Mismatch };
TPasswordDecision DecidePassword(const std::string& Typed, const std::string& Confirm);

// The manual dialog's OK: the account folder is checked first (when its box is checked),
// then the event folder (when its box is checked); a failed check names its message and
// nothing is queued. Otherwise each checked kind is queued.
struct TManualBackupPlan {
  int32_t FailureTextID = 0;  // 347 or 348; 0: the checks passed
  bool QueueAccounts = false;
  bool QueueEvents = false;
};
TManualBackupPlan PlanManualBackup(bool Accounts, bool AccountFolderExists, bool Events, bool EventFolderExists);

}  // namespace forms
