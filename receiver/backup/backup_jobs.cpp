#include "receiver/backup/backup_jobs.h"

#include <algorithm>


namespace receiver {

int32_t BackupZipErrorCode(TBackupRestoreJobTag Tag, int ZipError) {
  uint32_t job = 1;
  switch (Tag) {
    case brjtBackupEvents: job = 1; break;
    case brjtBackupAccounts: job = 2; break;
    case brjtRestoreEvents: job = 3; break;
    case brjtRestoreAccounts: job = 4; break;
  }
  return Code(0x86000200u | (job << 20) | (static_cast<uint32_t>(ZipError) & 0xFFu));
}

// ---- Object file -----------------------------------------------------------------------------

void TBackupRestoreJob::SaveObjectFile(foundation::TStream& Stream,
                                       const std::atomic<bool>* Cancelled) const {
  if (IsAccountsJob()) {
    for (int i = 0; i < Accounts.Count(); ++i) {
      if (Cancelled != nullptr && Cancelled->load()) throw ECancelled();
      Accounts.GetItem(i)->SaveToStream(Stream);
    }
  } else {
    for (int i = 0; i < Events.Count(); ++i) {
      if (Cancelled != nullptr && Cancelled->load()) throw ECancelled();
      Events.Item(i)->SaveToStream(Stream);
    }
  }
}

void TBackupRestoreJob::LoadObjectFile(std::string_view Bytes) {
  foundation::TMemoryStream file(Bytes);
  LoadObjectFile(file);
}

void TBackupRestoreJob::LoadObjectFile(foundation::TStream& File) {
  Accounts.Clear();
  Events.Clear();
  RegisterReceiverRecordClasses();
  const char* wanted = IsAccountsJob() ? "THVXReceiverAccount" : "THVXReceiverEvent";
  // Each object is read once; an object that does not read whole is handed over as its bytes
  // and refused by the class's own loader, as a stream of its own would be.
  const auto add = [&](std::unique_ptr<netmsg::TPersistent> object) {
    if (IsAccountsJob()) {
      if (dynamic_cast<THVXReceiverAccount*>(object.get()) == nullptr)
        throw netmsg::EReadError(netmsg::kInvalidStreamFormat);
      Accounts.Add(std::unique_ptr<THVXReceiverAccount>(static_cast<THVXReceiverAccount*>(object.release())));
    } else {
      if (dynamic_cast<THVXReceiverEvent*>(object.get()) == nullptr)
        throw netmsg::EReadError(netmsg::kInvalidStreamFormat);
      auto event = std::unique_ptr<THVXReceiverEvent>(static_cast<THVXReceiverEvent*>(object.release()));
      event->ParseEvent();
      Events.Add(std::move(event));
    }
  };
  try {
    ReadContainerObjects(&File, [&](TContainerObject& item) {
      if (item.Object != nullptr) {
        if (item.Object->ClassInfo().Name() != wanted) return;
        add(std::move(item.Object));
        return;
      }
      std::string name;
      ReadStreamClassName(item.Bytes.get(), name);
      if (name != wanted) return;
      std::unique_ptr<netmsg::TPersistent> object;
      if (IsAccountsJob()) {
        auto account = std::make_unique<THVXReceiverAccount>();
        account->LoadFromStream(*item.Bytes);
        object = std::move(account);
      } else {
        auto event = std::make_unique<THVXReceiverEvent>();
        event->LoadFromStream(*item.Bytes);
        object = std::move(event);
      }
      add(std::move(object));
    });
  } catch (...) {
    Accounts.Clear();
    Events.Clear();
    throw;
  }
}

// ---- Job list --------------------------------------------------------------------------------

TBackupRestoreJobPtr TBackupRestoreJobList::GetJob(int32_t JobId) const {
  std::lock_guard<std::mutex> lock(JobListLock);
  for (const auto& job : FJobs)
    if (job->JobId == JobId) return job;
  return nullptr;
}

int32_t TBackupRestoreJobList::GetNextJobId() const {
  std::lock_guard<std::mutex> lock(JobListLock);
  return NextIdLocked();
}

int32_t TBackupRestoreJobList::NextIdLocked() const {
  return std::max(FJobs.empty() ? 0 : FJobs.back()->JobId, FHighestJobId) + 1;
}

int32_t TBackupRestoreJobList::Add(TBackupRestoreJobPtr Job) {
  if (!Job) return 0;
  std::lock_guard<std::mutex> lock(JobListLock);
  if (Job->JobId <= 0) Job->JobId = NextIdLocked();
  FHighestJobId = std::max(FHighestJobId, Job->JobId);
  FJobs.push_back(Job);
  return Job->JobId;
}

bool TBackupRestoreJobList::Remove(int32_t JobId) {
  std::lock_guard<std::mutex> lock(JobListLock);
  const auto it = std::find_if(FJobs.begin(), FJobs.end(), [&](const auto& job) { return job->JobId == JobId; });
  if (it == FJobs.end()) return false;
  FJobs.erase(it);
  return true;
}

bool TBackupRestoreJobList::Remove(const TBackupRestoreJob* Job) {
  std::lock_guard<std::mutex> lock(JobListLock);
  const auto it = std::find_if(FJobs.begin(), FJobs.end(), [&](const auto& job) { return job.get() == Job; });
  if (it == FJobs.end()) return false;
  FJobs.erase(it);
  return true;
}

int TBackupRestoreJobList::Count() const {
  std::lock_guard<std::mutex> lock(JobListLock);
  return static_cast<int>(FJobs.size());
}

std::vector<TBackupRestoreJobPtr> TBackupRestoreJobList::Jobs() const {
  std::lock_guard<std::mutex> lock(JobListLock);
  return FJobs;
}

TBackupRestoreJobPtr TBackupRestoreJobList::TakeNextWaiting() {
  std::lock_guard<std::mutex> lock(JobListLock);
  for (const auto& job : FJobs)
    if (job->FRunState.load() == TJobRunState::Waiting) {
      job->FRunState = TJobRunState::Running;
      return job;
    }
  return nullptr;
}

TBackupRestoreJobPtr TBackupRestoreJobList::TakeWaiting(int32_t JobId) {
  std::lock_guard<std::mutex> lock(JobListLock);
  TBackupRestoreJobPtr found;
  if (JobId <= 0) {
    if (!FJobs.empty()) found = FJobs.back();
  } else {
    for (const auto& job : FJobs)
      if (job->JobId == JobId) {
        found = job;
        break;
      }
  }
  if (!found || found->FRunState.load() != TJobRunState::Waiting) return nullptr;
  found->FRunState = TJobRunState::Running;
  return found;
}

}  // namespace receiver
