// The hn_test_* calls of hn_manager.h: the far side of a manager without a channel, and a
// look at a channel, for tests and simulated peers.
#include "halvion_network/channel_engine.h"
#include "halvion_network/debug_log.h"
#include "halvion_network/hn_manager.h"
#include "halvion_network/manager.h"
#include "halvion_network/manager_registry.h"
#include "halvion_network/surface_guard.h"

using halvion_network::ChannelEngine;
using halvion_network::DebugLog;
using halvion_network::GuardedCall;
using halvion_network::IsUsableStream;
using halvion_network::Manager;
using halvion_network::ManagerRegistry;

extern "C" {

int32_t hn_test_hold_pushed(uint32_t manager_id, int32_t hold) {
  return GuardedCall([&] {
    auto manager = ManagerRegistry::Instance().Find(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    return manager->SetHoldPushed(hold != 0);
  });
}

int32_t hn_test_local_port(uint32_t manager_id, uint16_t* port) {
  return GuardedCall([&] {
    auto manager = ManagerRegistry::Instance().Find(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    if (port == nullptr) return E_HN_INVALIDARG;
    return manager->LocalPort(*port);
  });
}

int32_t hn_test_take_pushed(uint32_t manager_id, hn_stream* stream) {
  return GuardedCall([&] {
    auto manager = ManagerRegistry::Instance().Find(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    if (!IsUsableStream(stream)) return E_HN_INVALIDARG;
    return manager->TakePushed(*stream);
  });
}

int32_t hn_test_complete(uint32_t manager_id, uint32_t msg_number, const uint8_t* data,
                         uint32_t size) {
  return GuardedCall([&] {
    auto manager = ManagerRegistry::Instance().Find(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    if (data == nullptr || size == 0) return E_HN_INVALIDARG;
    return manager->StoreCompleted(msg_number, data, size);
  });
}

int32_t hn_test_inject_event(uint32_t manager_id, uint32_t msg_number, const uint8_t* data,
                             uint32_t size) {
  return GuardedCall([&] {
    auto manager = ManagerRegistry::Instance().Find(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    if (data == nullptr || size == 0) return E_HN_INVALIDARG;
    return manager->StoreEvent(msg_number, data, size);
  });
}

int32_t hn_test_post(uint32_t manager_id, uint32_t message, intptr_t lparam) {
  return GuardedCall([&] {
    auto manager = ManagerRegistry::Instance().Find(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    return manager->Notify(message, lparam);
  });
}

int32_t hn_test_set_debug_log(const char* target) {
  return GuardedCall([&] { return DebugLog::Instance().SetTarget(target) ? HN_OK : E_HN_FAIL; });
}

int32_t hn_test_set_debug_log_max_size(uint64_t bytes) {
  return GuardedCall(
      [&] { return DebugLog::Instance().SetMaxSize(bytes) ? HN_OK : E_HN_INVALIDARG; });
}

int32_t hn_test_set_arrival_sharing(int32_t on) {
  return GuardedCall([&] {
    Manager::SetArrivalSharing(on != 0);
    return HN_OK;
  });
}

int32_t hn_test_set_frame_check(int32_t on) {
  return GuardedCall([&] {
    ChannelEngine::SetFrameCheck(on != 0);
    return HN_OK;
  });
}

// Not in hn_manager.h: only the library's own tests (tests/test_support.h) make a handler
// fail, to see that the channel goes on with the messages after it. The handling of the
// next pushed message numbered msg_number (not 0) throws on its channel's thread, once.
HN_EXPORT int32_t hn_test_fail_handling(uint32_t msg_number);
int32_t hn_test_fail_handling(uint32_t msg_number) {
  return GuardedCall([&] {
    if (msg_number == 0) return E_HN_INVALIDARG;
    ChannelEngine::FailHandlingOnce(msg_number);
    return HN_OK;
  });
}

// Not in hn_manager.h either: datagrams go out at most per_call a call (0: no bound), and
// every full_every-th call (0: none) finds the socket's buffer full, so that tests see the
// sends that wait for room.
HN_EXPORT int32_t hn_test_limit_datagram_sends(uint32_t per_call, uint32_t full_every);
int32_t hn_test_limit_datagram_sends(uint32_t per_call, uint32_t full_every) {
  return GuardedCall([&] {
    ChannelEngine::LimitDatagramSends(per_call, full_every);
    return HN_OK;
  });
}

}  // extern "C"
