/*
 * Runs queued backup and restore jobs one at a time on a background thread and turns every
 * outcome, exceptions included, into a result code. The loop sleeps until it is closed, the
 * request event is set or a thread message arrives; both ways of asking for work end in RunJob.
 * That calls RunBackup or RunRestore, publishes the code and the ended state on the job, and last
 * posts the completion message to the owner. FTerminated is shared with the archive and object
 * file routines, so Stop can interrupt a job midway as well as the loop between jobs.
 */
#include "receiver/backup/backup_manager.h"

#include <zip.h>

#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "foundation/errors.h"

namespace receiver {

namespace {

namespace fs = std::filesystem;

int32_t DoneCode(TBackupRestoreJobTag Tag) {
  switch (Tag) {
    case brjtBackupEvents: return kEventsBackupDone;
    case brjtBackupAccounts: return kAccountsBackupDone;
    case brjtRestoreEvents: return kEventsRestoreDone;
    case brjtRestoreAccounts: return kAccountsRestoreDone;
  }
  return kEventsBackupDone;
}

uint32_t CompletionMessage(TBackupRestoreJobTag Tag) {
  switch (Tag) {
    case brjtBackupEvents: return kMsgEventsBackupEnded;
    case brjtBackupAccounts: return kMsgAccountsBackupEnded;
    case brjtRestoreEvents: return kMsgEventsRestoreEnded;
    case brjtRestoreAccounts: return kMsgAccountsRestoreEnded;
  }
  return kMsgEventsBackupEnded;
}

// The failure code of an exception that ended a job: a restore whose object file does not
// read is an invalid archive; everything else is the job's code of the matching zip error.
int32_t ExceptionCode(TBackupRestoreJobTag Tag, std::exception_ptr Error) {
  // Only a restore maps a stream error to its invalid code; for a backup the catch falls through
  // to ZIP_ER_INTERNAL below. A cancelled accounts backup gives 0x86200220, as ZIP_ER_CANCELLED is
  // 32 (0x20).
  const bool restore = Tag == brjtRestoreEvents || Tag == brjtRestoreAccounts;
  try {
    std::rethrow_exception(Error);
  } catch (const TBackupRestoreJob::ECancelled&) {
    return BackupZipErrorCode(Tag, ZIP_ER_CANCELLED);
  } catch (const std::bad_alloc&) {
    return BackupZipErrorCode(Tag, ZIP_ER_MEMORY);
  } catch (const foundation::EStreamError&) {
    if (restore) return Tag == brjtRestoreEvents ? kEventsRestoreInvalid : kAccountsRestoreInvalid;
  } catch (...) {
  }
  return BackupZipErrorCode(Tag, ZIP_ER_INTERNAL);
}

}  // namespace

TBackupMgrThread::TBackupMgrThread(platform::ThreadId OwnerThread) : FOwnerThread(OwnerThread) {
  FThread = std::thread([this] {
    // The id and the message queue must exist before FReady is set: the constructor returns on it,
    // and the owner may then read ThreadID() and post at once.
    FThreadId = platform::CurrentThreadId();
    platform::EnsureMessageQueue();
    FReady.Set();
    try {
      Execute();
    } catch (...) {
      // Nothing leaves the thread's top; the owner still joins it.
    }
    ClosedEvent.Set();
  });
  FReady.Wait();
}

// Joining here keeps the job list and the events alive until the thread has finished with them.
TBackupMgrThread::~TBackupMgrThread() { Stop(); }

void TBackupMgrThread::Stop() {
  if (!FThread.joinable()) return;
  // The flag goes before the event, so a loop woken by CloseEvent, or one between two jobs,
  // already sees it. The event is what wakes an idle thread.
  FTerminated.store(true);  // read by the running archive's cancel callback
  CloseEvent.Set();
  FThread.join();
}

void TBackupMgrThread::Execute() {
  // The order gives the wait results their meaning: 0 is CloseEvent, 1 is JobRequest and 2
  // (kQueue) a posted message.
  platform::Waitable* handles[] = {&CloseEvent, &JobRequest};
  constexpr uint32_t kQueue = std::size(handles);
  for (;;) {
    const uint32_t woken = platform::MsgWaitForMultipleObjects(
        std::span<platform::Waitable* const>(handles), platform::kInfinite, true);
    if (woken == 0) {
      JobRequest.Reset();
      break;
    }
    if (woken == platform::kWaitTimeout) continue;
    if (woken == 1) {
      // Reset first: a request made while these jobs run wakes the loop once more.
      JobRequest.Reset();
      while (!FTerminated.load()) {
        TBackupRestoreJobPtr job = FJobList.TakeNextWaiting();
        if (!job) break;
        RunJob(job);
      }
    } else if (woken == kQueue) {
      platform::ThreadMessage message;
      // When terminated, the loop goes back to the wait, where CloseEvent, which stays set, ends
      // it.
      if (!platform::PeekMessage(message, true) || FTerminated.load()) continue;
      if (FOwnerThread != 0 && message.message == kMsgRunAccountsBackup) {
        // Null when the job has already been taken, so a job named by a message and also covered
        // by JobRequest runs once.
        TBackupRestoreJobPtr job = FJobList.TakeWaiting(static_cast<int32_t>(message.wParam));
        if (job) RunJob(job);
      }
    } else {
      break;  // nothing can be waited for any more; the owner joins the thread
    }
  }
}

void TBackupMgrThread::Post(uint32_t Message, int32_t ZipErr, int32_t JobId) const {
  // Failure codes are negative as int32_t; the cast to uint32_t keeps a wider wParam free of sign
  // extension, so 0x86100101 arrives as just that.
  if (FOwnerThread == 0) return;
  platform::PostThreadMessage(FOwnerThread, Message, static_cast<uint32_t>(ZipErr), JobId);
}

void TBackupMgrThread::RunJob(const TBackupRestoreJobPtr& Job) {
  TBackupRestoreJob& job = *Job;
  int32_t zipErr = DoneCode(job.JobTag);
  bool report = true;
  try {
    report = job.IsBackup() ? RunBackup(job, zipErr) : RunRestore(job, zipErr);
  } catch (...) {
    // A failing job ends alone: it reports its failure and the next job still runs.
    zipErr = ExceptionCode(job.JobTag, std::current_exception());
    if (!job.IsBackup()) {
      job.Accounts.Clear();
      job.Events.Clear();
    }
  }
  // The code is stored before the state: whoever sees Ended also reads the final code.
  job.FResultCode.store(zipErr);
  job.FRunState.store(TJobRunState::Ended);
  if (!report) return;
  const int32_t jobId = job.JobId;
  // An automatic accounts backup has no one else to clear it away.
  if (job.JobTag == brjtBackupAccounts && job.BackupType == btAutoAccount) FJobList.Remove(&job);
  // Posted last, so the owner finds the code final and an automatic accounts job already off the
  // list.
  Post(CompletionMessage(job.JobTag), zipErr, jobId);
}

bool TBackupMgrThread::RunBackup(TBackupRestoreJob& Job, int32_t& ZipErr) {
  const bool accounts = Job.IsAccountsJob();
  Job.FResultCode.store(ZipErr = accounts ? kAccountsBackupStart : kEventsBackupDone);
  // The list is checked before the name, so a job lacking both reports the empty list.
  if (Job.ObjectCount() == 0) {
    ZipErr = accounts ? kAccountsBackupEmptyList : kEventsBackupEmptyList;
    return false;
  }
  const int32_t noFolder = accounts ? kAccountsBackupNoFolder : kEventsBackupNoFolder;
  if (Job.ZipFileName.empty()) {
    ZipErr = noFolder;
    return false;
  }
  ZipErr = accounts ? kAccountsBackupDone : kEventsBackupDone;

  const std::string archive = BackupArchiveName(Job.ZipFileName);
  const fs::path folder = fs::path(archive).parent_path();
  if (!folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
    // The outcome of creating the folder is judged by whether it is there now, which also accepts
    // one that existed before. Unlike an empty name, this failure is reported with a message.
    if (!fs::is_directory(folder, error)) {
      ZipErr = noFolder;
      return true;
    }
  }
  foundation::TMemoryStream objectFile;
  // Cancelling here raises ECancelled, which RunJob turns into a code; cancelling in the archive
  // writer below comes back as an error number instead.
  Job.SaveObjectFile(objectFile, &FTerminated);
  const int error = WriteBackupArchive(archive, Job.ObjectFileName(), objectFile.View(), Job.ZipFilePassword,
                                       &FTerminated);
  if (error != ZIP_ER_OK) ZipErr = BackupZipErrorCode(Job.JobTag, error);
  return true;
}

bool TBackupMgrThread::RunRestore(TBackupRestoreJob& Job, int32_t& ZipErr) {
  const bool accounts = Job.IsAccountsJob();
  const int32_t invalid = accounts ? kAccountsRestoreInvalid : kEventsRestoreInvalid;
  Job.FResultCode.store(ZipErr = accounts ? kAccountsRestoreDone : kEventsRestoreDone);
  if (Job.ZipFileName.empty()) {
    ZipErr = invalid;
    return false;
  }
  Job.Accounts.Clear();
  Job.Events.Clear();

  zip_t* archive = nullptr;
  int error = OpenBackupArchive(Job.ZipFileName, archive);
  if (error != ZIP_ER_OK) {
    ZipErr = BackupZipErrorCode(Job.JobTag, error);
    return true;
  }
  // The entry is loaded while it inflates if possible; otherwise its bytes are left in objectFile
  // and loaded after the archive is closed.
  std::string objectFile;
  bool loaded = false;
  TReadEntryResult read = TReadEntryResult::ZipError;
  try {
    read = ReadBackupEntryWhileLoading(
        archive, Job.ObjectFileName(), Job.ZipFilePassword, FObjectFileLimit.load(), &FTerminated,
        [&](foundation::TStream& file) { Job.LoadObjectFile(file); }, loaded, objectFile, error);
  } catch (...) {
    CloseBackupArchive(archive);
    throw;
  }
  CloseBackupArchive(archive);
  // Objects from an attempt that did not complete must not remain beside a failure code or mix
  // with the second load.
  if (!loaded) {
    Job.Accounts.Clear();
    Job.Events.Clear();
  }
  switch (read) {
    case TReadEntryResult::NotUsable: ZipErr = invalid; return true;
    case TReadEntryResult::ZipError: ZipErr = BackupZipErrorCode(Job.JobTag, error); return true;
    case TReadEntryResult::Read: break;
  }
  if (loaded) return true;
  // A read error raised here leaves through RunJob, which empties the lists and reports the
  // invalid code.
  Job.LoadObjectFile(objectFile);
  return true;
}

}  // namespace receiver
