#include "receiver/backup/backup_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <optional>
#include <exception>
#include <thread>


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

namespace {

// Lists restored events on a thread of its own, in the order they were read, while the
// loading thread goes on through the object file (the list's indexes are a good part of a
// restore's time). Finish waits until every event handed over is listed; a failure is given
// for the earliest event it struck.
class TRestoredEventListing {
 public:
  explicit TRestoredEventListing(THVXReceiverEventList& List) : FList(List), FThread([this] { ListEvents(); }) {}
  ~TRestoredEventListing() { Stop(); }
  TRestoredEventListing(const TRestoredEventListing&) = delete;
  TRestoredEventListing& operator=(const TRestoredEventListing&) = delete;

  // The list is not to be touched until Finish.
  void Add(std::unique_ptr<THVXReceiverEvent> Event, int64_t Order) {
    FBatch.push_back({std::move(Event), Order});
    if (FBatch.size() >= kBatch) Hand();
  }
  // After every event is listed: the earliest failure, with the order of its event.
  std::pair<std::exception_ptr, int64_t> Finish() {
    Hand();
    Stop();
    return {FFailure, FFailedAt};
  }

 private:
  static constexpr size_t kBatch = 64;
  struct TItem {
    std::unique_ptr<THVXReceiverEvent> Event;
    int64_t Order;
  };

  void Hand() {
    if (FBatch.empty()) return;
    {
      std::lock_guard<std::mutex> lock(FLock);
      FToList.push_back(std::move(FBatch));
    }
    FBatch.clear();
    FWake.notify_one();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FStopping = true;
    }
    FWake.notify_one();
    if (FThread.joinable()) FThread.join();
  }
  void ListEvents() {
    for (;;) {
      std::vector<TItem> batch;
      {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [&] { return FStopping || !FToList.empty(); });
        if (FToList.empty()) return;  // stopping, and nothing is left
        batch = std::move(FToList.front());
        FToList.pop_front();
      }
      for (TItem& item : batch) {
        if (FFailure) break;  // nothing after a failure is listed
        try {
          FList.Add(std::move(item.Event));
        } catch (...) {
          FFailure = std::current_exception();
          FFailedAt = item.Order;
        }
      }
    }
  }

  THVXReceiverEventList& FList;
  std::vector<TItem> FBatch;  // the loading thread's, not yet handed over
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::vector<TItem>> FToList;
  bool FStopping = false;
  std::exception_ptr FFailure;  // the listing thread's until Stop has joined it
  int64_t FFailedAt = 0;
  std::thread FThread;
};

// Threads that read the object file's objects beside the loading thread: a few, and never
// more than the machine has cores to spare.
unsigned ObjectReaderCount() {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 4u);
}

}  // namespace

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
  std::optional<TRestoredEventListing> listing;
  if (!IsAccountsJob()) listing.emplace(Events);
  int64_t order = 0;  // of the object being taken
  // Each object is read once; an object that does not read whole is handed over as its bytes
  // and refused by the class's own loader, as a stream of its own would be.
  const auto add = [&](std::unique_ptr<netmsg::TPersistent> object, bool Prepared) {
    if (IsAccountsJob()) {
      if (dynamic_cast<THVXReceiverAccount*>(object.get()) == nullptr)
        throw netmsg::EReadError(netmsg::kInvalidStreamFormat);
      Accounts.Add(std::unique_ptr<THVXReceiverAccount>(static_cast<THVXReceiverAccount*>(object.release())));
    } else {
      if (dynamic_cast<THVXReceiverEvent*>(object.get()) == nullptr)
        throw netmsg::EReadError(netmsg::kInvalidStreamFormat);
      auto event = std::unique_ptr<THVXReceiverEvent>(static_cast<THVXReceiverEvent*>(object.release()));
      if (!Prepared) event->ParseEvent();
      listing->Add(std::move(event), order);
    }
  };
  // The reading threads decode each event's report as they read it.
  const auto prepare = [](netmsg::TPersistent& object) {
    if (auto* event = dynamic_cast<THVXReceiverEvent*>(&object)) event->ParseEvent();
  };
  try {
    ReadContainerObjectsInParallel(&File, ObjectReaderCount(), prepare, [&](TContainerObject& item) {
      ++order;
      if (item.Object != nullptr) {
        if (item.Object->ClassInfo().Name() != wanted) return;
        add(std::move(item.Object), true);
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
      add(std::move(object), false);
    });
  } catch (...) {
    // A listing failure before the object the walk failed on came first.
    std::exception_ptr failure = std::current_exception();
    if (listing) {
      auto [early, at] = listing->Finish();
      if (early && at < order) failure = early;
    }
    Accounts.Clear();
    Events.Clear();
    std::rethrow_exception(failure);
  }
  if (listing) {
    if (std::exception_ptr failure = listing->Finish().first) {
      Events.Clear();
      std::rethrow_exception(failure);
    }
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
