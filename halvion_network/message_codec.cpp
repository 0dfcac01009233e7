#include "halvion_network/message_codec.h"

#include <atomic>

#include "netmsg/memory_stream.h"

namespace halvion_network {

namespace {

// The room of this thread's streams, kept from one message to the next so that a thread
// reading or writing message after message (the owner's pushes, the channel's arrivals and
// completions) does not allocate one for each. Kept while a stream is in it; a large one (a
// big batch, a CMS frame) is let go afterwards.
class ThreadRoom {
 public:
  // The room, or null while this thread's room is already in use.
  netmsg::TNXMemoryStream* Take() {
    if (taken_) return nullptr;
    taken_ = true;
    return &stream_;
  }
  void Give() {
    if (stream_.Capacity() > kKeptCapacity) {
      stream_.Clear();
      stream_.SetCapacity(kUsualCapacity);
    }
    stream_.SetSize(0);
    stream_.SetPosition(0);
    taken_ = false;
  }

 private:
  static constexpr int64_t kUsualCapacity = 1024;  // the usual message without moving it
  static constexpr int64_t kKeptCapacity = 64 * 1024;
  netmsg::TNXMemoryStream stream_{kUsualCapacity, false};
  bool taken_ = false;
};

thread_local ThreadRoom gRoom;

}  // namespace

RoomStream::RoomStream() : room_(gRoom.Take()) {
  if (room_ == nullptr) own_.SetCapacity(1024);
}

RoomStream::~RoomStream() {
  if (room_ != nullptr) gRoom.Give();
}

std::unique_ptr<netmsg::TNXCustomMessage> DecodeMessage(const uint8_t* data, uint32_t size) {
  try {
    RoomStream room;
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
