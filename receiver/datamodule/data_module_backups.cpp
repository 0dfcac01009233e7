// The data module's backups: the jobs it prepares for the backup manager (accounts and events,
// by hand, on the automatic events timer and after registrations), the archive names, the
// completion messages, and the merge of restored accounts into the account list.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "foundation/app_message.h"
#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "platform/folders.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

// Returned by BackupAccounts when neither kind of backup is asked for.
constexpr HRESULT kBackupsFailed = static_cast<HRESULT>(0x80004005u);  // E_FAIL
constexpr int32_t kEventAccountsBackupMade = 4101;
constexpr int32_t kEventRestoredAccountMerged = 4102;
constexpr int32_t kEventEventsBackupMade = 4103;
constexpr int32_t kEventEventsRestored = 4104;
// Code for hours in the interval unit setting; the next one stands for days. Another value
// switches the automatic backup off.
constexpr uint8_t kIntervalHours = 2;
constexpr uint8_t kIntervalDays = 3;
constexpr uint64_t kHourMs = 3'600'000;
// Thirty days make 2,592,000,000 ms, more than a signed 32-bit number holds; hence the 64-bit
// type.
constexpr uint64_t kDayMs = 86'400'000;

void LogBackups(const std::string& line) { foundation::DebugOutput("Backups: " + line); }

// An empty folder stays empty, so it does not turn into the root folder. "a/b" becomes "a/b/", and
// "a/b/" is left as it is.
std::string FolderWithDelimiter(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string ResultCodeText(int32_t ResultCode) {
  // Eight digits and the closing zero fit easily. The cast prints a negative code by its bits, so
  // -2147467259 reads 80004005.
  char code[16];
  std::snprintf(code, sizeof code, "%08X", static_cast<uint32_t>(ResultCode));
  return code;
}

// The restored accounts' classes against the account list.
enum class TMergeClass { SameAccount = 1, Added = 2, AddedNumberTaken = 3, MACTaken = 4 };

// An archived event: its GUID and id (a listed event is matched by both).
std::string ArchivedEventKey(const THVXReceiverEvent& Event) {
  // Raw bytes, zeros among them, so the length is given explicitly; built from a plain C string
  // the key would end at the first zero. It serves for comparison in memory, not for display.
  std::string key(reinterpret_cast<const char*>(&Event.EventGUID), sizeof Event.EventGUID);
  key.append(reinterpret_cast<const char*>(&Event.EventId), sizeof Event.EventId);
  return key;
}

}  // namespace

// Takes ownership. While no manager is set, the preparing and restoring methods below return
// without doing anything.
void TDMHalvionReceiver::SetBackupMgrThread(std::unique_ptr<TBackupMgrThread> Thread) {
  FBackupMgrThread = std::move(Thread);
}

// Returned without a closing delimiter; BuildBackupFileName adds one where it compares or appends.
std::string TDMHalvionReceiver::InstallationBackupFolder(bool Accounts) {
  const foundation::TNewStructure& env = foundation::ApplicationEnvironment;
  return FolderWithDelimiter(FolderWithDelimiter(env.FolderDocuments) + "Halvion Security Systems") + "Backup/HRVS-7/" +
         (Accounts ? "Accounts" : "Events");
}

// Folder, prefix and fixed word are chosen by backup type, then joined with the current time. A
// type outside the four gives an empty name. The folder may be created on the way, so a call can
// change the disk.
std::string TDMHalvionReceiver::BuildBackupFileName(TBackupType BackupType) const {
  const THVXReceiverSettings& s = *FHVXReceiverSettings;
  const std::string* folder = nullptr;
  const std::string* prefix = nullptr;
  const char* word = nullptr;
  switch (BackupType) {
    case btAutoEvent: folder = &s.EventBackupDir, prefix = &s.EventBackupPrefix, word = "HRVS7_Backup_Events_"; break;
    case btAutoAccount:
      folder = &s.AccountBackupDir, prefix = &s.AccountBackupPrefix, word = "HRVS7_Backup_Accounts_";
      break;
    case btManualEvent:
      folder = &s.ManualEventBackupDir, prefix = &s.ManualEventBackupPrefix, word = "HRVS7_Backup_Events_";
      break;
    case btManualAccount:
      folder = &s.ManualAccountBackupDir, prefix = &s.ManualAccountBackupPrefix, word = "HRVS7_Backup_Accounts_";
      break;
    default: return {};
  }
  const platform::DateTimeParts now = platform::DecodeDateTime(platform::Now());
  // Six numbers of at most 11 characters and five underscores come to 71, so 96 is enough. The
  // numbers are not padded: five past nine and seven seconds ends in 9_5_7, so names do not sort
  // by time.
  char suffix[96];
  std::snprintf(suffix, sizeof suffix, "%d_%d_%d_%d_%d_%d", now.day, now.month, now.year, now.hour, now.minute,
                now.second);
  // The archives hold the accounts with their keys: an unset (or relative) folder is the
  // installation's own, never the working folder of whoever started the program. The
  // installation's own folder is made (owner only) when missing; a folder of the operator's
  // choice must exist.
  const std::string own = InstallationBackupFolder(BackupType == btAutoAccount || BackupType == btManualAccount);
  std::string where = *folder;
  // Both sides get a delimiter first, so the own folder is recognised whether or not the setting
  // ends in a slash.
  const bool inOwn = where.empty() || where.front() != '/' || FolderWithDelimiter(where) == FolderWithDelimiter(own);
  // A relative setting such as "daily" becomes a folder "daily" inside the installation's own.
  if (where.empty() || where.front() != '/') where = where.empty() ? own : FolderWithDelimiter(own) + where;
  // The parent comes first, so that it gets its own permissions. The mode is set on folders
  // created here; one that already existed keeps the permissions it has.
  if (inOwn)
    for (const std::string& made : {own, where})
      if (!platform::FolderExists(made) && platform::ForceFolders(made)) ::chmod(made.c_str(), 0700);
  return FolderWithDelimiter(where) + *prefix + word + suffix;
}

// ---- Preparing jobs --------------------------------------------------------------------------

void TDMHalvionReceiver::SetUpEventBackupTime() {
  // Stopped before anything else, so a changed or switched-off interval does not leave the old
  // timer running.
  FMainThread.SetTimer(TModuleTimer::AutomaticEventsBackup, 0, false);
  const THVXReceiverSettings& s = *FHVXReceiverSettings;
  const uint64_t unitMs = s.EventBackupIntervalTimeUnit == kIntervalHours  ? kHourMs
                          : s.EventBackupIntervalTimeUnit == kIntervalDays ? kDayMs
                                                                           : 0;
  if (unitMs == 0 || s.EventBackupInterval <= 0) return;
  // The handler is in place before the timer is armed below, so its first tick finds it.
  FMainThread.SetTimerHandler(TModuleTimer::AutomaticEventsBackup, [this] { PrepareEventsForBackup(btAutoEvent); });
  // In 64 bits: a 32-bit count of milliseconds ends near 25 days.
  FMainThread.SetTimer(TModuleTimer::AutomaticEventsBackup, static_cast<uint64_t>(s.EventBackupInterval) * unitMs,
                       true);
}

// 0 means that something was asked for, not that an archive exists; the outcome comes later
// through HandleBackupMessage.
HRESULT TDMHalvionReceiver::BackupAccounts(bool BackupAccounts, bool BackupEvents) {
  if (BackupAccounts) PrepareAccountsForBackup(btManualAccount);
  if (BackupEvents) PrepareEventsForBackup(btManualEvent);
  return BackupAccounts || BackupEvents ? 0 : kBackupsFailed;
}

// Uses the manager without a test, so callers check for it first. File name and password are fixed
// here: settings changed while the job waits do not affect it.
TBackupRestoreJobPtr TDMHalvionReceiver::NewBackupJob(TBackupRestoreJobTag Tag, TBackupType BackupType) {
  auto job = std::make_shared<TBackupRestoreJob>();
  job->JobId = FBackupMgrThread->JobList().GetNextJobId();
  job->JobTag = Tag;
  job->BackupType = BackupType;
  job->ZipFileName = BuildBackupFileName(BackupType);
  job->ZipFilePassword = FHVXReceiverSettings->BackupFilePassword();
  return job;
}

void TDMHalvionReceiver::PrepareEventsForBackup(TBackupType BackupType) {
  if (!FBackupMgrThread) return;
  TBackupRestoreJobPtr job = NewBackupJob(brjtBackupEvents, BackupType);
  try {
    // The job gets its own copy, so the manager can write the archive while new events keep
    // arriving in the list. The lock covers just the copying.
    std::lock_guard lock(ReceiverListsLock);
    job->Events.CopyFrom(FHVXReceiverEventList.get());
  } catch (const std::exception& e) {
    LogBackups(std::string("the events could not be copied: ") + e.what());
  }
  FBackupMgrThread->JobList().Add(job);
  // Signalled after the job is listed, so the woken thread finds it there.
  FBackupMgrThread->JobRequest.Set();
}

void TDMHalvionReceiver::PrepareAccountsForBackup(TBackupType BackupType) {
  if (!FBackupMgrThread) return;
  TBackupRestoreJobPtr job = NewBackupJob(brjtBackupAccounts, BackupType);
  try {
    std::lock_guard lock(ReceiverListsLock);
    job->Accounts.CopyFrom(FHVXReceiverAccountList.get());
  } catch (const std::exception& e) {
    LogBackups(std::string("the accounts could not be copied: ") + e.what());
  }
  const int32_t id = FBackupMgrThread->JobList().Add(job);
  // An accounts backup is started by a message with the job's id, unlike the other jobs, which are
  // announced through JobRequest. The id travels instead of a pointer, so the job is looked up
  // again in the list.
  platform::PostThreadMessage(FBackupMgrThread->ThreadID(), kMsgRunAccountsBackup, static_cast<uintptr_t>(id), 0);
}

// Counterpart of the events restore: that job stays listed after completion and needs this call to
// go.
void TDMHalvionReceiver::DeleteRestoredEventJob(int32_t JobId) {
  if (FBackupMgrThread) FBackupMgrThread->JobList().Remove(JobId);
}

void TDMHalvionReceiver::InitEventsRestore(const std::string& FileName, const std::optional<std::string>& Password) {
  if (!FBackupMgrThread) return;
  auto job = std::make_shared<TBackupRestoreJob>();
  job->JobTag = brjtRestoreEvents;
  job->ZipFileName = FileName;
  // Without a given password the one in the settings applies; a given one is used as it stands.
  job->ZipFilePassword = Password.value_or(FHVXReceiverSettings->BackupFilePassword());
  FBackupMgrThread->JobList().Add(job);
  FBackupMgrThread->JobRequest.Set();
}

void TDMHalvionReceiver::InitAccountsRestore(const std::string& FileName, const std::optional<std::string>& Password) {
  if (!FBackupMgrThread) return;
  auto job = std::make_shared<TBackupRestoreJob>();
  // The tag is what sets this job apart from an events restore, and the completion handler checks
  // it before it merges.
  job->JobTag = brjtRestoreAccounts;
  job->ZipFileName = FileName;
  job->ZipFilePassword = Password.value_or(FHVXReceiverSettings->BackupFilePassword());
  FBackupMgrThread->JobList().Add(job);
  FBackupMgrThread->JobRequest.Set();
}

// ---- Completion messages ---------------------------------------------------------------------

void TDMHalvionReceiver::BackupEnded(bool Accounts, int32_t ResultCode) {
  // Positive codes count as success too, as usual for an HRESULT.
  if (ResultCode >= 0) {
    InsertInternalEvent(Accounts ? kEventAccountsBackupMade : kEventEventsBackupMade, CurrentOperatorID());
    return;
  }
  LogBackups(std::string("the ") + (Accounts ? "accounts" : "events") + " backup failed (" +
             ResultCodeText(ResultCode) + "): no archive was written");
  if (Events.OnBackupFailed) Events.OnBackupFailed(*this, Accounts, ResultCode);
}

// Takes the manager's completion messages, with the result in wParam and the job id in lParam. It
// also takes the message that the accounts are loaded, which starts an automatic accounts backup
// and uses neither value.
void TDMHalvionReceiver::HandleBackupMessage(const TDMMessage& Msg) {
  if (Msg.message == WM_AccountsLoaded) {
    // PrepareAccountsForBackup takes this lock again on the same thread, so ReceiverListsLock must
    // be one that its holder may enter twice.
    std::lock_guard lock(ReceiverListsLock);
    PrepareAccountsForBackup(btAutoAccount);
    return;
  }
  // Cut to 32 bits and read as signed, so that 80004005 comes out negative on a 64-bit platform as
  // well; the tests for failure depend on it.
  const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(Msg.wParam));
  const int32_t id = static_cast<int32_t>(Msg.lParam);
  TBackupRestoreJobList* jobs = FBackupMgrThread ? &FBackupMgrThread->JobList() : nullptr;
  // The listed job of that id, when it is of the kind the message tells of.
  const auto listed = [&](TBackupRestoreJobTag Tag) -> TBackupRestoreJobPtr {
    // No manager, an unknown id and a job of another kind all give null, so a stale message cannot
    // act on the wrong job.
    TBackupRestoreJobPtr job = jobs ? jobs->GetJob(id) : nullptr;
    return job && job->JobTag == Tag ? job : nullptr;
  };
  switch (Msg.message) {
    case kMsgAccountsBackupEnded:
      // The result is reported below even when the job is no longer listed.
      if (listed(brjtBackupAccounts)) jobs->Remove(id);
      BackupEnded(true, code);
      break;
    case kMsgEventsBackupEnded:
      if (TBackupRestoreJobPtr job = listed(brjtBackupEvents)) {
        // Needs the job's copy of the events to know which ones were archived, so it runs before
        // the job is removed.
        EventsBackupEnded(job, code);
        jobs->Remove(id);
      }
      BackupEnded(false, code);
      break;
    case kMsgEventsRestoreEnded:
      if (code < 0) {
        ShowRestoreFailure(code);
      } else if (TBackupRestoreJobPtr job = listed(brjtRestoreEvents)) {
        // The job stays listed: the events window removes it when it is done with it.
        if (Events.OnEventsRestored) Events.OnEventsRestored(*this, job.get());
        InsertInternalEvent(kEventEventsRestored, CurrentOperatorID());
      }
      break;
    case kMsgAccountsRestoreEnded:
      if (code < 0) {
        ShowRestoreFailure(code);
      } else if (TBackupRestoreJobPtr job = listed(brjtRestoreAccounts)) {
        MergeRestoredAccounts(*job);
        jobs->Remove(id);
      }
      break;
    default: break;
  }
}

void TDMHalvionReceiver::ShowRestoreFailure(int32_t ResultCode) {
  // The texts are made ready now and captured by value, because the box opens after this method
  // has returned.
  const std::string text = foundation::FromAnsi(BackupErrorText(ResultCode));
  const std::string caption = foundation::TranslateConst(foundation::kTextProgramCaption, "HRVS-7");
  const std::string ok = foundation::TranslateConst(foundation::kTextOk, "Ok");
  // The box waits for the operator: it opens once this hand-over has returned, so that
  // received events are stored and passed on while it is open.
  AfterHandOver(
      [text, caption, ok] {
        foundation::AppMessageBox(text, caption, foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK},
                                  {ok});
      },
      [text] { LogBackups("a restore failed: " + text); });
}

void TDMHalvionReceiver::EventsBackupEnded(const TBackupRestoreJobPtr& Job, int32_t ResultCode) {
  const THVXReceiverSettings& s = *FHVXReceiverSettings;
  // The timed and the manual backup each have their own setting for deleting, and the job's type
  // picks which one counts.
  const bool deleteOld = (Job->BackupType == btAutoEvent && s.EventBackupDeleteOldEvents) ||
                         (Job->BackupType == btManualEvent && s.ManualEventBackupDeleteOldEvents);
  // Only a complete archive lets events go, and only those it holds.
  if (!deleteOld) return;
  if (ResultCode < 0) {
    LogBackups("the events backup failed (" + ResultCodeText(ResultCode) + "): no event is deleted");
    return;
  }
  // An error stops here, so the caller still removes the job and reports the backup, which itself
  // succeeded.
  try {
    DeleteArchivedEvents(*Job);
  } catch (const std::exception& e) {
    LogBackups(std::string("the archived events stay: ") + e.what());
  }
}

void TDMHalvionReceiver::DeleteArchivedEvents(const TBackupRestoreJob& Job) {
  if (!FReceiverDatabase || !FReceiverDatabase->IsOpen()) throw std::runtime_error("the receiver database is not open");
  // The archived events are put in a set, so each listed event needs one lookup instead of a walk
  // over the archive.
  std::unordered_set<std::string> archived;
  for (int i = 0; i < Job.Events.Count(); ++i) archived.insert(ArchivedEventKey(*Job.Events.Item(i)));
  std::lock_guard lock(ReceiverListsLock);
  TSQLiteConnection& db = FReceiverDatabase->Connection();
  {
    // The list is changed after the commit below. An error on the way leaves this method at once,
    // with every event still listed.
    TSQLiteTransaction transaction(db);
    TSQLiteStatement remove = db.Prepare("DELETE FROM events WHERE event_id = ?1");
    for (int i = 0; i < Job.Events.Count(); ++i) {
      const int32_t eventId = Job.Events.Item(i)->EventId;
      if (eventId <= 0) continue;  // never written
      // The statement is prepared once and reused; SQLite wants it reset before a new value is
      // bound.
      remove.Reset();
      remove.Bind(1, static_cast<int64_t>(eventId));
      remove.Run();
    }
    transaction.Commit();
  }
  // Raised while the events still exist, ahead of the loop that deletes them.
  if (Events.OnClearVSTEvents) Events.OnClearVSTEvents(*this);
  THVXReceiverEventList& list = *FHVXReceiverEventList;
  // From the end, because a deletion moves later entries down: with entry 2 of 5 gone, 3 and 4
  // shift, but they have been looked at already. Events that came in after the copy was made are
  // not in the set and stay.
  for (int i = list.Count() - 1; i >= 0; --i)
    if (archived.count(ArchivedEventKey(*list.Item(i)))) list.Delete(i);
}

// ---- Merging restored accounts ---------------------------------------------------------------

void TDMHalvionReceiver::MergeRestoredAccounts(TBackupRestoreJob& Job) {
  // The two lists outlive the hand-over: the conflicts are shown after it.
  struct TConflicts {
    THVXReceiverAccountList SameNumber, MACInUse;
  };
  // Shared with the function that runs after the hand-over, so the lists live until the windows
  // have been told.
  const auto conflicts = std::make_shared<TConflicts>();
  THVXReceiverAccountList& duplicateAccountNoList = conflicts->SameNumber;
  THVXReceiverAccountList& duplicateMACAddressList = conflicts->MACInUse;
  std::vector<THVXReceiverAccount*> added;
  int classified = 0;
  {
    std::lock_guard lock(ReceiverListsLock);
    THVXReceiverAccountList& list = *FHVXReceiverAccountList;
    // The driver is asked besides the list, since it may hold an id that no listed account has.
    const auto idTaken = [&](int32_t id) {
      TRegisteredAccountInfo known{};
      return list.GetAccount(id) != nullptr ||
             (FDriver.GetRegisteredAccountFromID && FDriver.GetRegisteredAccountFromID(&known, id) == 0);
    };
    const auto freeId = [&] {
      // Starts above the highest listed id and steps over those the driver knows: with 12 as the
      // highest and 13 known to the driver, the result is 14.
      int32_t highest = 0;
      for (int i = 0; i < list.Count(); ++i) highest = std::max(highest, list.GetItem(i)->AccountID());
      int32_t id = highest + 1;
      while (idTaken(id)) ++id;
      return id;
    };
    // Marks where the merge begins. New accounts go on at the end, so a failed commit is undone by
    // cutting the list back to this length.
    const int listed = list.Count();
    // Without an open database the accounts are still merged into the list, but no rows are
    // written.
    bool writing = FReceiverDatabase && FReceiverDatabase->IsOpen();
    std::optional<TSQLiteTransaction> transaction;
    if (writing) transaction.emplace(FReceiverDatabase->Connection());
    // Row ids are held here until the commit; before that they would name rows that may not come
    // to exist.
    std::vector<std::pair<THVXReceiverAccount*, int64_t>> rows;
    for (int i = 0; i < Job.Accounts.Count(); ++i) {
      const THVXReceiverAccount& restored = *Job.Accounts.GetItem(i);
      // One try for each account, so that a broken one is logged and left out while the rest go
      // on.
      try {
        auto copy = std::make_unique<THVXReceiverAccount>();
        copy->Assign(restored);
        // Six bytes are read straight from the stored address below, so a shorter one has to be
        // turned away first.
        if (copy->AccountMACAddress().Size() < 6) {
          LogBackups("a restored account without a readable MAC address is left out (account id " +
                     std::to_string(copy->AccountID()) + ")");
          continue;
        }
        TMACAddress mac;
        ByteArrayToMACAddress(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(copy->AccountMACAddress().View().data()), 6),
            mac);
        TMergeClass cls = TMergeClass::Added;
        // Accounts added earlier in this loop are already listed, so a second archive entry with
        // the same address and type is caught here too.
        if (const THVXReceiverAccount* same = list.GetAccount(mac, copy->AccountRegistrationType())) {
          // The same address with the same number is the account already present. The same address
          // under another number, say 1234 against 5678, is a conflict.
          cls = same->AccountNoText() == copy->AccountNoText() ? TMergeClass::SameAccount : TMergeClass::MACTaken;
        } else {
          // Two accounts with one id would share a row and the driver's record.
          if (idTaken(copy->AccountID())) copy->SetAccountID(freeId());
          // Compares by the first four characters of the number. A hit does not keep the account
          // out; it is added and also shown to the operator.
          if (list.GetAccountByNumber(copy->AccountNoText().substr(0, 4))) cls = TMergeClass::AddedNumberTaken;
        }
        // Counted before the cases part, so accounts already present and those in conflict get a
        // merge event as well.
        ++classified;
        switch (cls) {
          case TMergeClass::SameAccount: break;
          case TMergeClass::MACTaken: {
            // The conflict list owns its entries, so it gets a copy. The account itself is not
            // added to the receiver's list.
            auto duplicate = std::make_unique<THVXReceiverAccount>();
            duplicate->Assign(*copy);
            duplicateMACAddressList.Add(std::move(duplicate));
            break;
          }
          case TMergeClass::Added:
          case TMergeClass::AddedNumberTaken: {
            copy->ItemID = 0;  // a row of its own, never another account's
            if (cls == TMergeClass::AddedNumberTaken) {
              // Copied before the account moves into the list below, where copy becomes empty.
              auto duplicate = std::make_unique<THVXReceiverAccount>();
              duplicate->Assign(*copy);
              duplicateAccountNoList.Add(std::move(duplicate));
            }
            if (writing) {
              ResetAutoIncrementWhenEmpty(FReceiverDatabase->Connection(), ReceiverTable("accounts"));
              // An account that was in the recycle bin when archived returns there with its
              // deletion date; others are written with 0.
              const platform::DateTime deleted = copy->AccountStatus == tasDeleted ? copy->AccountDeletionDate : 0.0;
              // The pointer noted here stays good after the move into the list, as the object
              // itself does not move.
              rows.emplace_back(copy.get(), WriteAccountRow(FReceiverDatabase->Connection(), *copy, 0, deleted));
            }
            added.push_back(copy.get());
            list.Add(std::move(copy));
            break;
          }
        }
      } catch (const std::exception& e) {
        LogBackups(std::string("a restored account is left out: ") + e.what());
      }
    }
    try {
      if (transaction) transaction->Commit();
      // The rows are certain now, so the accounts take their row ids and count as unchanged.
      for (const auto& [account, itemId] : rows) {
        account->ItemID = static_cast<int32_t>(itemId);
        account->SetChanged(false);
      }
    } catch (const std::exception& e) {
      // Nothing of the merge was stored: the list goes back to what it was.
      LogBackups(std::string("the restored accounts could not be stored: ") + e.what());
      while (list.Count() > listed) list.Delete(list.Count() - 1);
      // The cut above removed these accounts, so the loop below must not reach their pointers.
      added.clear();
    }
    // Stored: the driver and the windows learn of the added accounts.
    for (THVXReceiverAccount* account : added) {
      FHVXReceiverProfileList->UpdateProfileAccountsCount(account->AccountProfile, 0);
      if (Events.OnAccountRegistration) Events.OnAccountRegistration(*this, account);
      // Accounts in the recycle bin are not held in the driver, so these wait until they are
      // restored.
      if (account->AccountStatus != tasDeleted)
        RegisterAccountInDriver(*account, FDriver.InsertAccount, FDriver.InsertSMSAccount);
    }
  }
  // One event for each classified account, inserted after the list lock has been released.
  for (int i = 0; i < classified; ++i) InsertInternalEvent(kEventRestoredAccountMerged, CurrentOperatorID());
  // The windows show the conflicts and wait for the operator: raised once this hand-over has
  // returned, so that received events are stored and passed on meanwhile.
  AfterHandOver([this, conflicts] {
    if (Events.OnAccountsRestored) Events.OnAccountsRestored(*this, conflicts->SameNumber, conflicts->MACInUse);
  });
}

// ---- Slots -----------------------------------------------------------------------------------

void ConnectBackupManager(TDMHalvionReceiver& DM) {
  // StopBackupManager is called without a module, so it captures this pointer; the module must
  // outlive its slot. The other slots get the module passed in.
  TDMHalvionReceiver* dm = &DM;
  DM.Slots.StartBackupManager = [](TDMHalvionReceiver& Module) {
    // The manager is given the host thread's id when it is made.
    Module.SetBackupMgrThread(std::make_unique<TBackupMgrThread>(Module.HostThreadID()));
  };
  DM.Slots.SetUpEventBackupTime = [](TDMHalvionReceiver& Module) { Module.SetUpEventBackupTime(); };
  DM.Slots.BackupMessage = [](TDMHalvionReceiver& Module, const TDMMessage& Msg) { Module.HandleBackupMessage(Msg); };
  DM.Slots.PrepareAutoAccountsBackup = [](TDMHalvionReceiver& Module) { Module.PrepareAccountsForBackup(btAutoAccount); };
  DM.Slots.StopBackupManager = [dm] {
    // Without a manager there is nothing to stop. The thread object stays with the module;
    // stopping does not remove it.
    if (TBackupMgrThread* thread = dm->BackupMgrThread()) thread->Stop();
  };
}

}  // namespace receiver
