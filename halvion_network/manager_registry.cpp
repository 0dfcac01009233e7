#include "halvion_network/manager_registry.h"

#include <vector>

#include "netmsg/persistent_stream.h"

namespace halvion_network {

namespace {

// Stops every channel when the process ends. It is made after the message classes are
// registered, so it is destroyed before them.
struct ChannelsAtExit {
  ~ChannelsAtExit() { ManagerRegistry::Instance().CloseAll(); }
};

void EnsureChannelsStopAtExit() {
  static const bool classesReady = [] {
    (void)netmsg::RegisteredClasses();
    return true;
  }();
  static ChannelsAtExit atExit;
  (void)classesReady;
}

}  // namespace

ManagerRegistry& ManagerRegistry::Instance() {
  static ManagerRegistry& registry = *new ManagerRegistry;
  return registry;
}

int32_t ManagerRegistry::Create(platform::ThreadId owner, uint32_t& id) {
  EnsureChannelsStopAtExit();
  std::lock_guard lock(mutex_);
  if (lastId_ == UINT32_MAX) return E_HN_FAIL;
  const uint32_t newId = lastId_ + 1;
  managers_.emplace(newId, std::make_shared<Manager>(newId, owner));
  lastId_ = newId;
  id = newId;
  return HN_OK;
}

std::shared_ptr<Manager> ManagerRegistry::Find(uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = managers_.find(id);
  return it == managers_.end() ? nullptr : it->second;
}

int32_t ManagerRegistry::Delete(uint32_t id) {
  std::shared_ptr<Manager> manager;
  {
    std::lock_guard lock(mutex_);
    auto it = managers_.find(id);
    if (it == managers_.end()) return E_HN_INVALID_SESSION;
    manager = std::move(it->second);
    managers_.erase(it);
  }
  // A call that found the manager before it left the table fails from here on; the
  // object itself goes with the last such call.
  manager->Close();
  return HN_OK;
}

}  // namespace halvion_network

namespace halvion_network {

namespace {

// The managers the calling thread found last. A manager kept here is kept alive by it, so a
// call that uses it needs nothing else; none is dropped while a call of the thread is under
// way (a call made from inside another finds its manager but keeps nothing new), so the
// manager of the outer call stays. Gone at the thread's end: a call from a destructor
// that runs later asks the registry.
class RecentManagers {
 public:
  Manager* Find(uint32_t id) {
    for (Entry& entry : entries_) {
      if (entry.id != id || !entry.manager) continue;
      if (!entry.manager->Closing()) return entry.manager.get();
      if (calls_ == 0) entry.manager.reset();  // deleted: the registry says so
      return nullptr;
    }
    return nullptr;
  }
  void Keep(const std::shared_ptr<Manager>& manager) {
    if (calls_ > 0) return;
    // A free place first (one left by a deleted manager), else the oldest.
    Entry* slot = nullptr;
    for (Entry& entry : entries_)
      if (!entry.manager) {
        slot = &entry;
        break;
      }
    if (slot == nullptr) {
      slot = &entries_[next_];
      next_ = (next_ + 1) % kEntries;
    }
    slot->id = manager->id();
    slot->manager = manager;
  }
  void Enter() { ++calls_; }
  void Leave() { --calls_; }

 private:
  static constexpr size_t kEntries = 4;
  struct Entry {
    uint32_t id = 0;
    std::shared_ptr<Manager> manager;
  };
  Entry entries_[kEntries];
  size_t next_ = 0;
  int calls_ = 0;
};

thread_local RecentManagers* tRecentManagers = nullptr;
thread_local bool tRecentManagersGone = false;

struct RecentManagersOwner {
  RecentManagers managers;
  RecentManagersOwner() { tRecentManagers = &managers; }
  ~RecentManagersOwner() {
    tRecentManagers = nullptr;
    tRecentManagersGone = true;
  }
};

RecentManagers* CallersRecentManagers() {
  if (tRecentManagers == nullptr && !tRecentManagersGone) {
    thread_local RecentManagersOwner owner;
  }
  return tRecentManagers;
}

}  // namespace

FoundManager::FoundManager(uint32_t id) {
  RecentManagers* recent = CallersRecentManagers();
  if (recent != nullptr) {
    manager_ = recent->Find(id);
    if (manager_ == nullptr) {
      held_ = ManagerRegistry::Instance().Find(id);
      if (held_) recent->Keep(held_);
      manager_ = held_.get();
    }
    recent->Enter();
    counted_ = true;
    return;
  }
  held_ = ManagerRegistry::Instance().Find(id);
  manager_ = held_.get();
}

FoundManager::~FoundManager() {
  // The thread's recent managers outlive every call of the thread that counted itself there.
  if (counted_) tRecentManagers->Leave();
}

void ManagerRegistry::CloseAll() {
  std::vector<std::shared_ptr<Manager>> all;
  {
    std::lock_guard lock(mutex_);
    for (auto& entry : managers_) all.push_back(std::move(entry.second));
    managers_.clear();
  }
  for (auto& manager : all) manager->Close();
}

}  // namespace halvion_network
