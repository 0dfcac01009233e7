// Message objects to the bytes that cross the surface and back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "halvion_network/hn_manager.h"
#include "netmsg/custom_message.h"
#include "netmsg/memory_stream.h"
#include "netmsg/room_stream.h"

namespace halvion_network {

using Bytes = std::vector<uint8_t>;

// The message rebuilt from a stream; null when the stream is not one message of a
// registered class (malformed, cut or unknown). Never throws.
std::unique_ptr<netmsg::TNXCustomMessage> DecodeMessage(const uint8_t* data, uint32_t size);
// The message's stream. Throws what the stream writer throws (only on exhausted memory).
Bytes EncodeMessage(netmsg::TNXCustomMessage& message);

// The message's stream (as EncodeMessage) written into this thread's room and kept there
// while the object lives, so that it is copied where it is kept without a buffer of its own
// first; empty when the stream could not be written.
class EncodedMessage {
 public:
  explicit EncodedMessage(netmsg::TNXCustomMessage& message);
  ~EncodedMessage();
  EncodedMessage(const EncodedMessage&) = delete;
  EncodedMessage& operator=(const EncodedMessage&) = delete;
  const uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  netmsg::RoomStream room_;
  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

// Whether hn_manager_push_frame takes the frame (hn_manager.h says what it refuses).
bool IsUsableFrame(const hn_frame* frame);
// The class of the message a usable frame's fields make.
const netmsg::TClassInfo& FrameClass(const hn_frame& frame);
// A frame's fields kept in one buffer (a pushed frame waiting for the channel's thread, an
// arrival held as its fields): the hn_frame with its pointers cleared, then its bytes one
// after the other (data, MAC, address, GUID text). KeepFrame replaces what `record` held.
void KeepFrame(const hn_frame& frame, Bytes& record);
// The frame of a record, its pointers at `bytes` (the record's own bytes, or a copy of them);
// a pointer stays null where there are no bytes, as the frame gave it.
hn_frame KeptFrame(const uint8_t* record, const uint8_t* bytes);

// The number under which the library hands out the next unsolicited message. Numbers run
// from 0x40000001 to 0x7FFFFFFF and then wrap, so they stay apart from the numbers a host
// gives its own messages (counted up from 1) and fit a signed 32-bit lParam.
uint32_t NextArrivalNumber();

}  // namespace halvion_network
