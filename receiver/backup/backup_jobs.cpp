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

// Lists restored events and reads the descriptions they kept unread, on threads of their own,
// while the loading thread goes on through the object file: listing (the list's indexes) and
// the descriptions (JSON texts of some kilobytes) would otherwise be most of a restore's
// time. One thread lists, in the order the events were read; the others read descriptions.
// Finish waits for all of it; a failure is given for the earliest event it struck, as
// reading in order would have met it first.
class TRestoredEventListing {
 public:
  explicit TRestoredEventListing(THVXReceiverEventList& List) : FList(List) {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const unsigned readers = std::clamp(cores - 1, 1u, 4u);
    FThreads.emplace_back([this] { ListEvents(); });
    for (unsigned i = 0; i < readers; ++i) FThreads.emplace_back([this] { ReadDescriptions(); });
  }
  ~TRestoredEventListing() { Stop(); }
  TRestoredEventListing(const TRestoredEventListing&) = delete;
  TRestoredEventListing& operator=(const TRestoredEventListing&) = delete;

  // The event is listed in the order of Add; the list is not to be touched until Finish.
  void Add(std::unique_ptr<THVXReceiverEvent> Event, int64_t Order) {
    FBatch.push_back({std::move(Event), Order});
    if (FBatch.size() >= kBatch) Hand();
  }
  // After every event is listed and every description read: the earliest failure, with the
  // order of its event.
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
  struct TUnread {
    THVXReceiverEvent* Event;
    int64_t Order;
  };

  void Hand() {
    if (FBatch.empty()) return;
    {
      std::lock_guard<std::mutex> lock(FLock);
      FToList.push_back(std::move(FBatch));
    }
    FBatch.clear();
    FWake.notify_all();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FStopping = true;
    }
    FWake.notify_all();
    for (std::thread& t : FThreads)
      if (t.joinable()) t.join();
  }
  void Failed(int64_t Order) {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FFailure || Order < FFailedAt) {
      FFailure = std::current_exception();
      FFailedAt = Order;
    }
  }
  void ListEvents() {
    for (;;) {
      std::vector<TItem> batch;
      {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [&] { return FStopping || !FToList.empty(); });
        if (FToList.empty()) break;  // stopping, and nothing is left
        batch = std::move(FToList.front());
        FToList.pop_front();
      }
      std::vector<TUnread> unread;
      for (TItem& item : batch) {
        THVXReceiverEvent* event = item.Event.get();
        try {
          FList.Add(std::move(item.Event));
        } catch (...) {
          Failed(item.Order);
          continue;
        }
        if (event->HasUnreadDescription()) unread.push_back({event, item.Order});
      }
      if (unread.empty()) continue;
      {
        std::lock_guard<std::mutex> lock(FLock);
        FToRead.push_back(std::move(unread));
      }
      FWake.notify_all();
    }
    std::lock_guard<std::mutex> lock(FLock);
    FListed = true;
    FWake.notify_all();
  }
  void ReadDescriptions() {
    for (;;) {
      std::vector<TUnread> batch;
      {
        std::unique_lock<std::mutex> lock(FLock);
        FWake.wait(lock, [&] { return FListed || !FToRead.empty(); });
        if (FToRead.empty()) return;  // everything is listed, and nothing is left
        batch = std::move(FToRead.front());
        FToRead.pop_front();
      }
      for (const TUnread& item : batch) {
        try {
          item.Event->ReadKeptDescription();
        } catch (...) {
          Failed(item.Order);
        }
      }
    }
  }

  THVXReceiverEventList& FList;
  std::vector<TItem> FBatch;  // the loading thread's, not yet handed over
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<std::vector<TItem>> FToList;
  std::deque<std::vector<TUnread>> FToRead;
  bool FStopping = false;
  bool FListed = false;
  std::exception_ptr FFailure;
  int64_t FFailedAt = 0;
  std::vector<std::thread> FThreads;
};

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
  std::optional<THVXReceiverEvent::TKeepDescriptionsUnread> keep;
  std::optional<TRestoredEventListing> listing;
  if (!IsAccountsJob()) {
    keep.emplace();
    listing.emplace(Events);
  }
  int64_t order = 0;  // of the object being read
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
      listing->Add(std::move(event), order);
    }
  };
  try {
    ReadContainerObjects(&File, [&](TContainerObject& item) {
      ++order;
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
    // A description that failed before the object the walk failed on came first.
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
