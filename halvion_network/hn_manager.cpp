// The C surface of the library (hn_manager.h).
#include "halvion_network/hn_manager.h"

#include <string>

#include "halvion_network/debug_log.h"
#include "halvion_network/manager_registry.h"
#include "halvion_network/message_codec.h"
#include "halvion_network/settings.h"
#include "halvion_network/surface_guard.h"

using halvion_network::DebugLog;
using halvion_network::FoundManager;
using halvion_network::GuardedCall;
using halvion_network::IsUsableFrame;
using halvion_network::IsUsableStream;
using halvion_network::ChannelSettings;
using halvion_network::ManagerRegistry;

namespace {
// Constructing a std::string from a null pointer is undefined, so null becomes the empty string
// here; the setters below therefore see NULL and "" as the same value.
std::string TextOrEmpty(const char* text) { return text == nullptr ? std::string() : std::string(text); }
}  // namespace

extern "C" {

int32_t hn_manager_create(uint32_t owner_thread_id, uint32_t* manager_id) {
  return GuardedCall([&] {
    // Must come before the next line, which dereferences manager_id to hand the registry a
    // reference. The lambda states no return type, so its returns have to agree: the error codes
    // are int32_t, and Create has to return that too.
    if (owner_thread_id == 0 || manager_id == nullptr) return E_HN_INVALIDARG;
    return ManagerRegistry::Instance().Create(owner_thread_id, *manager_id);
  });
}

int32_t hn_manager_delete(uint32_t manager_id) {
  return GuardedCall([&] { return ManagerRegistry::Instance().Delete(manager_id); });
}

int32_t hn_manager_push(uint32_t manager_id, const uint8_t* data, uint32_t size) {
  return GuardedCall([&] {
    // A named local, so that it lives until Push has returned.
    const FoundManager manager(manager_id);
    // The id is judged before the arguments: an unknown id with null data gives
    // E_HN_INVALID_SESSION, not E_HN_INVALIDARG. The calls below that look up a manager keep this
    // order.
    if (!manager) return E_HN_INVALID_SESSION;
    if (data == nullptr || size == 0) return E_HN_INVALIDARG;
    return manager->Push(data, size);
  });
}

int32_t hn_manager_push_frame(uint32_t manager_id, const hn_frame* frame) {
  return GuardedCall([&] {
    const FoundManager manager(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    // Has to run before the frame is dereferenced for PushFrame.
    if (!IsUsableFrame(frame)) return E_HN_INVALIDARG;
    return manager->PushFrame(*frame);
  });
}

int32_t hn_manager_pop(uint32_t manager_id, uint32_t msg_number, hn_stream* stream) {
  return GuardedCall([&] {
    const FoundManager manager(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    if (!IsUsableStream(stream)) return E_HN_INVALIDARG;
    return manager->TakeCompleted(msg_number, *stream);
  });
}

int32_t hn_manager_event(uint32_t manager_id, uint32_t msg_number, hn_stream* stream) {
  return GuardedCall([&] {
    const FoundManager manager(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    if (!IsUsableStream(stream)) return E_HN_INVALIDARG;
    // Differs from hn_manager_pop only in this call: the number is looked up among the unsolicited
    // messages instead of the completed ones.
    return manager->TakeEvent(msg_number, *stream);
  });
}

int32_t hn_manager_event_frame(uint32_t manager_id, uint32_t msg_number, hn_frame* frame,
                               hn_stream* bytes) {
  return GuardedCall([&] {
    const FoundManager manager(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    // The frame is filled here rather than read, so only its size is checked, not its other
    // fields. The null test comes first because the size is read through the pointer. An exact
    // match is asked, so a zeroed frame whose size was never set is refused.
    if (frame == nullptr || frame->size != sizeof(hn_frame) || !IsUsableStream(bytes))
      return E_HN_INVALIDARG;
    return manager->TakeEventFrame(msg_number, *frame, *bytes);
  });
}

int32_t hn_manager_set_answer_taker(uint32_t manager_id, hn_answer_taker taker, void* context) {
  return GuardedCall([&] {
    const FoundManager manager(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    // A null taker is passed on rather than refused, since that is how a caller ends the offers.
    return manager->SetAnswerTaker(taker, context);
  });
}

int32_t hn_manager_set_activity_taker(uint32_t manager_id, hn_activity_taker taker,
                                       void* context) {
  return GuardedCall([&] {
    const FoundManager manager(manager_id);
    if (!manager) return E_HN_INVALID_SESSION;
    return manager->SetActivityTaker(taker, context);
  });
}

int32_t hn_manager_debug(uint32_t manager_id, uint32_t level, const char* text,
                         int32_t length) {
  return GuardedCall([&] {
    // Id 0 stands for lines tied to no manager.
    if (manager_id != 0) {
      // Scoped to this block, so the found manager is let go before the line is written.
      const FoundManager manager(manager_id);
      // The order matters: IsOpen is reached only through a manager that was found.
      if (!manager || !manager->IsOpen()) return E_HN_INVALID_SESSION;
    }
    // A null text is refused even with length 0. The negative test must precede the cast below,
    // where -1 would turn into the largest size_t.
    if (text == nullptr || length < 0) return E_HN_INVALIDARG;
    return DebugLog::Instance().Write(manager_id, level, text, static_cast<size_t>(length))
               ? HN_OK
               : E_HN_FAIL;
  });
}

int32_t hn_set_bind_address(const char* address) {
  return GuardedCall([&] {
    return ChannelSettings::Instance().SetBindAddress(TextOrEmpty(address)) ? HN_OK
                                                                            : E_HN_INVALIDARG;
  });
}

int32_t hn_set_receive_buffer(int32_t bytes) {
  return GuardedCall([&] {
    return ChannelSettings::Instance().SetReceiveBuffer(bytes) ? HN_OK : E_HN_INVALIDARG;
  });
}

int32_t hn_set_serial_port_path(int32_t number, const char* path) {
  return GuardedCall([&] {
    // The number goes on unchecked; a false from the setter is what becomes E_HN_INVALIDARG.
    return ChannelSettings::Instance().SetSerialPortPath(number, TextOrEmpty(path))
               ? HN_OK
               : E_HN_INVALIDARG;
  });
}

int32_t hn_set_locating_service(const char* host_port) {
  return GuardedCall([&] {
    return ChannelSettings::Instance().SetLocatingService(TextOrEmpty(host_port))
               ? HN_OK
               : E_HN_INVALIDARG;
  });
}

int32_t hn_set_panel_remote_allowed(int32_t allowed) {
  return GuardedCall([&] {
    // Stricter than a C truth value: 2 or -1 is refused and the setting stays as it was.
    if (allowed != 0 && allowed != 1) return E_HN_INVALIDARG;
    ChannelSettings::Instance().SetPanelRemoteAllowed(allowed == 1);
    return HN_OK;
  });
}

}  // extern "C"
