// The process-wide table of managers by id.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "halvion_network/manager.h"

namespace halvion_network {

class ManagerRegistry {
 public:
  // The one registry of the process; never destroyed, so that threads still calling
  // during static destruction find it.
  static ManagerRegistry& Instance();

  // A new manager reporting to `owner`. Ids start at 1 and are never reused; when they
  // run out the call fails with E_HN_FAIL.
  int32_t Create(platform::ThreadId owner, uint32_t& id);
  // The manager of that id, or null when there is none (never created, or deleted).
  std::shared_ptr<Manager> Find(uint32_t id);
  // Removes the manager and frees what it holds; E_HN_INVALID_SESSION when there is none.
  int32_t Delete(uint32_t id);
  // Closes every manager (their channels stop); run once as the process ends, so that no
  // channel thread outlives the statics it uses.
  void CloseAll();

 private:
  ManagerRegistry() = default;

  std::mutex mutex_;  // guards lastId_ and managers_
  uint32_t lastId_ = 0;
  std::unordered_map<uint32_t, std::shared_ptr<Manager>> managers_;
};

// The manager of an id for the length of one call of the surface, or none (never created,
// deleted, or closing). An owner thread calls for the same few managers frame after frame
// (take the arrival, push the reply, push the automation's bytes, take their completion):
// the managers a thread found last are kept by that thread and found again without the
// registry's lock, which every thread would share, or a count of references taken and
// given back. Ids are never reused, so a kept manager is the id's as long as it is not
// closing; one that is is left for the registry, which no longer has it.
class FoundManager {
 public:
  explicit FoundManager(uint32_t id);
  ~FoundManager();
  FoundManager(const FoundManager&) = delete;
  FoundManager& operator=(const FoundManager&) = delete;

  explicit operator bool() const { return manager_ != nullptr; }
  Manager* operator->() const { return manager_; }

 private:
  Manager* manager_ = nullptr;
  std::shared_ptr<Manager> held_;  // when not kept by the thread
  bool counted_ = false;           // counted among the thread's calls under way
};

}  // namespace halvion_network
