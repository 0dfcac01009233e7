#include "halvion_network/message_codec.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "netmsg/memory_stream.h"
#include "netmsg/reporting_messages.h"
#include "netmsg/room_stream.h"
#include "platform/guid.h"

namespace halvion_network {

std::unique_ptr<netmsg::TNXCustomMessage> DecodeMessage(const uint8_t* data, uint32_t size) {
  try {
    netmsg::RoomStream room;
    netmsg::TNXMemoryStream& stream = room.get();
    stream.WriteBuffer(data, size);
    stream.SetPosition(0);
    std::unique_ptr<netmsg::TNXCustomMessage> message;
    if (netmsg::StreamToMessage(message, &stream) != 0 || !message) return nullptr;
    return message;
  } catch (...) {
    return nullptr;
  }
}

Bytes EncodeMessage(netmsg::TNXCustomMessage& message) {
  const EncodedMessage encoded(message);
  return Bytes(encoded.data(), encoded.data() + encoded.size());
}

EncodedMessage::EncodedMessage(netmsg::TNXCustomMessage& message) {
  netmsg::TNXMemoryStream& stream = room_.get();
  if (netmsg::MessageToStream(&message, &stream) != 0) return;
  data_ = stream.Memory();
  size_ = static_cast<uint32_t>(stream.Size());
}

EncodedMessage::~EncodedMessage() = default;

namespace {

// A frame's pointer is usable when it points somewhere or has nothing to point to.
bool IsGiven(const void* pointer, uint32_t size) { return pointer != nullptr || size == 0; }

// Together the frame's bytes stay below this, as a stream's would.
constexpr uint64_t kMaxFrameBytes = uint64_t{1} << 30;

}  // namespace

bool IsUsableFrame(const hn_frame* frame) {
  if (frame == nullptr || frame->size != sizeof(hn_frame)) return false;
  if (frame->kind != HN_FRAME_PANEL && frame->kind != HN_FRAME_RAW) return false;
  if ((frame->options & ~(HN_PUSH_UNANNOUNCED | HN_PUSH_UNANSWERED)) != 0) return false;
  if (!IsGiven(frame->guid, frame->guid_size) || !IsGiven(frame->data, frame->data_size) ||
      !IsGiven(frame->sender_mac, frame->sender_mac_size) ||
      !IsGiven(frame->sender_ip_address, frame->sender_ip_address_size))
    return false;
  if (frame->kind == HN_FRAME_RAW &&
      (frame->sender_mac != nullptr || frame->sender_mac_size != 0 ||
       frame->sender_ip_address != nullptr || frame->sender_ip_address_size != 0))
    return false;
  // Stored as booleans: a stream carries nothing else.
  if (frame->retry_incremental > 1 || frame->retry_custom > 1) return false;
  const uint64_t bytes = uint64_t{frame->guid_size} + frame->data_size + frame->sender_mac_size +
                         frame->sender_ip_address_size;
  if (bytes >= kMaxFrameBytes) return false;
  // A frame whose pusher wants no answer may leave its GUID out: nobody looks for it, and its
  // message, if one is ever made, draws its own.
  if (frame->guid_size == 0) return (frame->options & HN_PUSH_UNANSWERED) != 0;
  // The message's setter refuses any other text, and a stream carrying it is refused.
  return platform::IsGuidText(std::string_view(frame->guid, frame->guid_size));
}

const netmsg::TClassInfo& FrameClass(const hn_frame& frame) {
  return frame.kind == HN_FRAME_PANEL ? netmsg::TNXPID0011_Message::StaticClassInfo()
                                      : netmsg::TNXPID0011_RawMessage::StaticClassInfo();
}

void KeepFrame(const hn_frame& frame, Bytes& record) {
  hn_frame header = frame;
  header.data = header.sender_mac = header.sender_ip_address = nullptr;
  header.guid = nullptr;
  // Sized once and each part copied once (the record's room is mostly kept from before).
  record.resize(sizeof header + size_t{frame.data_size} + frame.sender_mac_size +
                frame.sender_ip_address_size + frame.guid_size);
  uint8_t* at = record.data();
  const auto put = [&at](const void* bytes, size_t size) {
    if (size > 0) std::memcpy(at, bytes, size);
    at += size;
  };
  put(&header, sizeof header);
  put(frame.data, frame.data_size);
  put(frame.sender_mac, frame.sender_mac_size);
  put(frame.sender_ip_address, frame.sender_ip_address_size);
  put(frame.guid, frame.guid_size);
}

hn_frame KeptFrame(const uint8_t* record, const uint8_t* bytes) {
  hn_frame frame;
  std::memcpy(&frame, record, sizeof frame);
  const uint8_t* at = bytes;
  frame.data = at;
  frame.sender_mac = at += frame.data_size;
  frame.sender_ip_address = at += frame.sender_mac_size;
  frame.guid = reinterpret_cast<const char*>(at + frame.sender_ip_address_size);
  // Kept as the frame gave them: no pointer where there were no bytes.
  if (frame.data_size == 0) frame.data = nullptr;
  if (frame.sender_mac_size == 0) frame.sender_mac = nullptr;
  if (frame.sender_ip_address_size == 0) frame.sender_ip_address = nullptr;
  if (frame.guid_size == 0) frame.guid = nullptr;
  return frame;
}

uint32_t NextArrivalNumber() {
  constexpr uint32_t kFirst = 0x40000001u;
  constexpr uint32_t kSpan = 0x7FFFFFFFu - kFirst + 1;
  static std::atomic<uint32_t> counter{0};
  return kFirst + counter.fetch_add(1, std::memory_order_relaxed) % kSpan;
}

}  // namespace halvion_network
