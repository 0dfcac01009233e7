// The backup manager: one background thread that runs the backup and restore jobs of its job
// list, one at a time, and tells the owner thread of each job's end with a posted thread
// message (kMsgAccountsBackupEnded ... kMsgAccountsRestoreEnded; wParam the result code,
// lParam the job id).
//
// The owner (the data module) creates it, adds jobs to JobList() and then either sets
// JobRequest (every job not run yet is run, in list order) or posts kMsgRunAccountsBackup
// with a job id to ThreadID(); it stops it with Stop() or by destroying it. The thread does
// not free itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/thread_messages.h"
#include "platform/waitable.h"
#include "receiver/backup/backup_archive.h"
#include "receiver/backup/backup_jobs.h"

namespace receiver {

class TBackupMgrThread {
 public:
  // Starts the thread; returns once it takes posted messages. OwnerThread receives the
  // completion messages (0: none are posted, and kMsgRunAccountsBackup is ignored).
  explicit TBackupMgrThread(platform::ThreadId OwnerThread);
  // Stop().
  ~TBackupMgrThread();
  TBackupMgrThread(const TBackupMgrThread&) = delete;
  TBackupMgrThread& operator=(const TBackupMgrThread&) = delete;

  // Sets CloseEvent, cancels a running archive and joins the thread. Jobs not run yet stay
  // listed and are not run. Later calls do nothing.
  void Stop();

  // The thread's id, for kMsgRunAccountsBackup.
  platform::ThreadId ThreadID() const { return FThreadId; }
  TBackupRestoreJobList& JobList() { return FJobList; }

  // The owner sets it after adding jobs: the thread runs every job that waits, in list order.
  platform::Event JobRequest{true, false};
  // Set by Stop; the thread sets ClosedEvent when its loop has ended.
  platform::Event CloseEvent{true, false};
  platform::Event ClosedEvent{true, false};

  // What a restore reads at most of an archive's object file (default 1 GiB); set before
  // requesting jobs.
  void SetObjectFileLimit(uint64_t Bytes) { FObjectFileLimit.store(Bytes); }

 private:
  void Execute();
  // Runs a job taken from the list and marks it ended; nothing leaves it.
  void RunJob(const TBackupRestoreJobPtr& Job);
  // ZipErr of the job, or nothing when the job ends without a completion message.
  bool RunBackup(TBackupRestoreJob& Job, int32_t& ZipErr);
  bool RunRestore(TBackupRestoreJob& Job, int32_t& ZipErr);
  void Post(uint32_t Message, int32_t ZipErr, int32_t JobId) const;

  const platform::ThreadId FOwnerThread;
  platform::ThreadId FThreadId = 0;
  TBackupRestoreJobList FJobList;
  std::atomic<bool> FTerminated{false};
  std::atomic<uint64_t> FObjectFileLimit{kDefaultObjectFileLimit};
  platform::Event FReady{true, false};
  std::thread FThread;
};

}  // namespace receiver
