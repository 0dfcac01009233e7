#include "netmsg/bridge/hnp_api_connector.h"

#include "halvion_network/hn_manager.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>

namespace netmsg {

namespace {

// Room offered for a message before the library says how much it needs.
constexpr uint32_t kInitialCapacity = 4096;
// Offers of a larger buffer for one message; the library keeps the message between them,
// so the second offer normally suffices.
constexpr int kMaxOffers = 4;

// The unit's global lock guards only the creation of the one THNPCOM; it is never held
// together with THNPCOM's own lock.
constinit std::mutex unitLock;
std::atomic<bool> unitAlive{false};
THNPCOM* instance = nullptr;  // guarded by unitLock

using FetchFn = int32_t (*)(uint32_t, uint32_t, hn_stream*);

// Fetches a message into `msg`, growing the buffer as the library asks.
HRESULT Fetch(FetchFn fetch, uint32_t managerID, uint32_t msgNumber, TNXMemoryStream* msg) {
  if (!msg) return fetch(managerID, msgNumber, nullptr);
  uint32_t capacity = std::max<uint32_t>(kInitialCapacity, static_cast<uint32_t>(
      std::min<int64_t>(msg->Capacity(), std::numeric_limits<uint32_t>::max())));
  HRESULT result = E_HN_BUFFER_OVERFLOW;
  for (int offer = 0; offer < kMaxOffers; ++offer) {
    try {
      msg->SetSize(capacity);
    } catch (const std::exception&) {
      break;  // no room for what the library holds: the buffer stays too small
    }
    hn_stream stream{msg->Memory(), capacity, 0};
    result = fetch(managerID, msgNumber, &stream);
    if (result == E_HN_BUFFER_OVERFLOW && stream.size > capacity) {
      capacity = stream.size;
      continue;
    }
    if (result == HN_OK) {
      msg->SetSize(std::min(stream.size, capacity));
      msg->SetPosition(0);
      return result;
    }
    break;
  }
  msg->SetSize(0);
  msg->SetPosition(0);
  return result;
}

}  // namespace

THNPCOM::THNPCOM() = default;

THNPCOM::~THNPCOM() {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  UnloadHNPLibrary();
}

bool THNPCOM::LoadHNPLibrary(const std::string&) { return true; }

bool THNPCOM::UnloadHNPLibrary() { return true; }

HRESULT THNPCOM::Manager_Create(uint32_t ownerThreadID, uint32_t& managerID) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  return hn_manager_create(ownerThreadID, &managerID);
}

HRESULT THNPCOM::Manager_Delete(uint32_t managerID) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  return hn_manager_delete(managerID);
}

HRESULT THNPCOM::Manager_Push(uint32_t managerID, const TNXMemoryStream* msg) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  const uint8_t* data = msg ? msg->Memory() : nullptr;
  const auto size = msg ? static_cast<uint32_t>(std::min<int64_t>(
                              msg->Size(), std::numeric_limits<uint32_t>::max()))
                        : 0u;
  return hn_manager_push(managerID, data, size);
}

HRESULT THNPCOM::Manager_Pop(int32_t managerID, int32_t msgNumber, TNXMemoryStream* msg) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  return Fetch(&hn_manager_pop, static_cast<uint32_t>(managerID), static_cast<uint32_t>(msgNumber),
               msg);
}

HRESULT THNPCOM::Manager_Event(int32_t managerID, int32_t msgNumber, TNXMemoryStream* msg) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  return Fetch(&hn_manager_event, static_cast<uint32_t>(managerID),
               static_cast<uint32_t>(msgNumber), msg);
}

HRESULT THNPCOM::Manager_Debug(uint32_t managerID, uint32_t level, const std::string& text) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  const auto length = static_cast<int32_t>(
      std::min<size_t>(text.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max())));
  return hn_manager_debug(managerID, level, text.data(), length);
}

HRESULT THNPCOM::Manager_Query(uint32_t, const platform::Guid&) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  return S_OK;
}

HRESULT THNPCOM::Manager_Cancel(uint32_t, const platform::Guid&) {
  std::lock_guard<platform::CriticalSection> guard(FLock);
  return S_OK;
}

THNPCOM* GetHNPCOM() {
  if (!unitAlive.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> guard(unitLock);
  if (!unitAlive.load(std::memory_order_relaxed)) return nullptr;
  if (!instance) instance = new THNPCOM;  // freed by the unit's finalization
  return instance;
}

void detail::InitializeHNPCOMUnit() {
  std::lock_guard<std::mutex> guard(unitLock);
  unitAlive.store(true, std::memory_order_release);
}

void detail::FinalizeHNPCOMUnit() {
  THNPCOM* last = nullptr;
  {
    std::lock_guard<std::mutex> guard(unitLock);
    unitAlive.store(false, std::memory_order_release);
    last = instance;
    instance = nullptr;
  }
  delete last;  // waits for a call still running
}

namespace {
// The unit's life: from static initialization to the program's exit.
struct UnitLifetime {
  UnitLifetime() { detail::InitializeHNPCOMUnit(); }
  ~UnitLifetime() { detail::FinalizeHNPCOMUnit(); }
} unitLifetime;
}  // namespace

}  // namespace netmsg
