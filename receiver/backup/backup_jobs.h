// Backup and restore jobs: what the data module prepares and the backup manager thread runs.
// A backup job carries a copy of the account or event list and the archive's name and
// password; a restore job carries the archive's name and password and gets the objects read
// back from the archive.
//
// The object file (the one entry of an archive, "Accounts" or "Events") is the objects of the
// job's list one after the other, each as its object stream, nothing between them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/streams.h"
#include "platform/thread_messages.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"

namespace receiver {

enum TBackupRestoreJobTag : uint8_t {
  brjtBackupEvents = 0,
  brjtRestoreEvents = 1,
  brjtBackupAccounts = 2,
  brjtRestoreAccounts = 3,
};

enum TBackupType : uint8_t {
  btUnknown = 0,
  btAutoEvent = 1,
  btAutoAccount = 2,
  btManualEvent = 3,
  btManualAccount = 4,
};

// ---- Completion messages (wParam: the job's result code as 32 bits, lParam: the job id) ------

constexpr uint32_t kMsgAccountsBackupEnded = platform::WM_USER + 125;   // 1149
constexpr uint32_t kMsgEventsBackupEnded = platform::WM_USER + 126;     // 1150
constexpr uint32_t kMsgEventsRestoreEnded = platform::WM_USER + 128;    // 1152
constexpr uint32_t kMsgAccountsRestoreEnded = platform::WM_USER + 129;  // 1153
// Posted to the backup thread: run the accounts backup job whose id is wParam (0 or below:
// the last job of the list).
constexpr uint32_t kMsgRunAccountsBackup = platform::WM_USER + 130;     // 1154

// ---- Result codes (the high bit marks a failure) --------------------------------------------

constexpr int32_t Code(uint32_t value) { return static_cast<int32_t>(value); }

constexpr int32_t kEventsBackupDone = Code(0x06100000);
constexpr int32_t kEventsBackupEmptyList = Code(0x86100101);
constexpr int32_t kEventsBackupNoFolder = Code(0x86100100);
constexpr int32_t kAccountsBackupStart = Code(0x86200000);
constexpr int32_t kAccountsBackupDone = Code(0x06200000);
constexpr int32_t kAccountsBackupEmptyList = Code(0x86200101);
constexpr int32_t kAccountsBackupNoFolder = Code(0x86200100);
constexpr int32_t kEventsRestoreDone = Code(0x06300000);
constexpr int32_t kEventsRestoreInvalid = Code(0x86300100);
constexpr int32_t kAccountsRestoreDone = Code(0x06400000);
constexpr int32_t kAccountsRestoreInvalid = Code(0x86400100);

// A zip library error (its ZIP_ER_* number) as the job's own code: 0x86n002xx, n = 1 events
// backup, 2 accounts backup, 3 events restore, 4 accounts restore; xx the error number.
int32_t BackupZipErrorCode(TBackupRestoreJobTag Tag, int ZipError);

// ---- Job -----------------------------------------------------------------------------------

// Waiting until the thread takes it, running, then ended (whatever the result); a job runs
// once.
enum class TJobRunState : uint8_t { Waiting, Running, Ended };

class TBackupRestoreJob {
 public:
  TBackupRestoreJob() = default;
  TBackupRestoreJob(const TBackupRestoreJob&) = delete;
  TBackupRestoreJob& operator=(const TBackupRestoreJob&) = delete;

  int32_t JobId = 0;  // 0 until the list gives it the next free id
  TBackupRestoreJobTag JobTag = brjtBackupEvents;
  TBackupType BackupType = btUnknown;
  std::string ZipFileName;
  std::string ZipFilePassword;  // a secret: never logged or shown; empty for no encryption

  // The copied objects of a backup, the objects read back by a restore: accounts for the
  // accounts jobs, events for the events jobs (the other list stays empty).
  THVXReceiverAccountList Accounts;
  THVXReceiverEventList Events;

  bool IsAccountsJob() const { return JobTag == brjtBackupAccounts || JobTag == brjtRestoreAccounts; }
  bool IsBackup() const { return JobTag == brjtBackupEvents || JobTag == brjtBackupAccounts; }
  // "Accounts" or "Events": the object file's name inside the archive.
  const char* ObjectFileName() const { return IsAccountsJob() ? "Accounts" : "Events"; }
  // The number of objects in the job's own list.
  int ObjectCount() const { return IsAccountsJob() ? Accounts.Count() : Events.Count(); }

  // Appends the object file (every object of the job's list, in order) to Stream. Cancelled,
  // when given, is looked at before each object; once it is true, ECancelled is raised.
  void SaveObjectFile(foundation::TStream& Stream, const std::atomic<bool>* Cancelled = nullptr) const;
  // Replaces the job's list by the objects of an object file: for an accounts job every
  // "THVXReceiverAccount" object, for an events job every "THVXReceiverEvent" object (then
  // decoded from its raw data), in file order; objects of other classes are skipped. A
  // damaged object raises the stream's read error, and the list is then left empty.
  void LoadObjectFile(std::string_view Bytes);
  void LoadObjectFile(foundation::TStream& File);

  TJobRunState RunState() const { return FRunState.load(); }
  // The job's result code once it ended (its start value before).
  int32_t ResultCode() const { return FResultCode.load(); }

  class ECancelled : public std::runtime_error {
   public:
    ECancelled() : std::runtime_error("Operation cancelled") {}
  };

 private:
  friend class TBackupMgrThread;
  friend class TBackupRestoreJobList;
  std::atomic<TJobRunState> FRunState{TJobRunState::Waiting};
  std::atomic<int32_t> FResultCode{0};
};

using TBackupRestoreJobPtr = std::shared_ptr<TBackupRestoreJob>;

// ---- Job list --------------------------------------------------------------------------------

// The jobs shared by the data module (adds and removes them) and the backup thread (runs them
// and removes automatic accounts backups). Every call takes the list's own lock,
// `JobListLock`, for no longer than the call. The list and the running thread each hold a
// reference: a job removed while it runs is freed when it ends.
class TBackupRestoreJobList {
 public:
  // The first job with that id; null when absent.
  TBackupRestoreJobPtr GetJob(int32_t JobId) const;
  // The last job's id + 1, and never an id the list has already given: a completion message
  // that comes after its job was removed must not name a newer job. 1 for a new list.
  int32_t GetNextJobId() const;
  // Appends the job; a job with id 0 or below first takes GetNextJobId. Returns its id.
  int32_t Add(TBackupRestoreJobPtr Job);
  // Removes the first job with that id (or that job); false when it is not listed.
  bool Remove(int32_t JobId);
  bool Remove(const TBackupRestoreJob* Job);
  int Count() const;
  // The jobs in list order (references: the list may change meanwhile).
  std::vector<TBackupRestoreJobPtr> Jobs() const;

 private:
  friend class TBackupMgrThread;
  // Marks the first waiting job in list order running and gives it; null when none waits.
  TBackupRestoreJobPtr TakeNextWaiting();
  // The same for the job of that id (id 0 or below: the last job), when it is waiting.
  TBackupRestoreJobPtr TakeWaiting(int32_t JobId);

  int32_t NextIdLocked() const;

  mutable std::mutex JobListLock;
  std::vector<TBackupRestoreJobPtr> FJobs;
  int32_t FHighestJobId = 0;
};

}  // namespace receiver
