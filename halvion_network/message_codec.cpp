#include "halvion_network/message_codec.h"

#include <atomic>

#include "netmsg/memory_stream.h"
#include "netmsg/room_stream.h"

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

uint32_t NextArrivalNumber() {
  constexpr uint32_t kFirst = 0x40000001u;
  constexpr uint32_t kSpan = 0x7FFFFFFFu - kFirst + 1;
  static std::atomic<uint32_t> counter{0};
  return kFirst + counter.fetch_add(1, std::memory_order_relaxed) % kSpan;
}

}  // namespace halvion_network
