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
