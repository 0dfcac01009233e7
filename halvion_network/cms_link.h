// The frames of the central station's channel (stack CSMControl) and of the panel links.
//
// The central station's software and the receiver exchange protocol 002A messages (requests
// one way, replies the other) over a TCP connection or a serial port; a panel link carries
// any message class over TCP, UDP or a serial port. The library carries each message as one
// frame:
//
//   length   4 bytes, little-endian: the number of bytes of the message stream that follows
//   stream   the message stream (the "TPF0" persistent stream of the message, as
//            MessageToStream writes it)
//
// A frame is at least 8 bytes of stream and at most kCmsMaxFrame; the length is checked
// before anything is read into memory. A serial line cannot tell where a frame begins after
// lost or corrupted bytes, so the reader insists on "TPF0" right after each length: when a
// length is out of bounds or is not followed by "TPF0", bytes are dropped up to the next
// place where a valid frame start (a length in bounds followed by "TPF0") may begin. A
// frame whose stream is no message (a frame cut short, whose length then took in the bytes
// after it) gives up only its first byte, so the frames inside it are still found; a frame
// that holds a message the reader's filter refuses (on the central station's channel: one of
// another family) is dropped whole.
//
// Over UDP each datagram holds exactly one frame, so a frame there is at most
// kMaxDatagramFrame bytes (header included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netmsg/custom_message.h"

namespace halvion_network {

inline constexpr uint32_t kCmsMinFrame = 8;
inline constexpr uint32_t kCmsMaxFrame = 1u << 20;  // 1 MiB of message stream
inline constexpr size_t kMaxDatagramFrame = 65507;  // the largest UDP payload over IPv4

// Whether a message belongs on the central station's channel (protocol 002A).
bool IsCmsMessage(const netmsg::TNXCustomMessage& message);
// Any message: a panel link's filter.
inline bool AnyMessage(const netmsg::TNXCustomMessage&) { return true; }

// The frame of one message; empty when the message cannot be streamed or its stream is
// longer than kCmsMaxFrame.
std::vector<uint8_t> EncodeCmsFrame(netmsg::TNXCustomMessage& message);

// The message of a datagram that holds exactly one frame (a length in bounds, "TPF0", and
// nothing after the stream); null for anything else.
std::unique_ptr<netmsg::TNXCustomMessage> DecodeDatagramFrame(const uint8_t* data, size_t size);

// Collects the bytes read from one link (a new link starts with a new reader, or Reset).
class CmsFrameReader {
 public:
  using ArriveFn = std::function<void(std::unique_ptr<netmsg::TNXCustomMessage>)>;
  using LogFn = std::function<void(const std::string&)>;
  using FilterFn = bool (*)(const netmsg::TNXCustomMessage&);

  // `keep` says which messages the link takes (the central station's: protocol 002A).
  explicit CmsFrameReader(FilterFn keep = &IsCmsMessage) : keep_(keep) {}

  // Hands every complete message that the filter keeps to `arrive`, in order; what is
  // dropped is reported to `log` (which may be empty).
  void Feed(const uint8_t* data, size_t size, const ArriveFn& arrive, const LogFn& log = {});
  void Reset();
  // Bytes waiting for the rest of their frame.
  size_t Pending() const { return buffer_.size(); }
  // Bytes dropped so far to find the next frame.
  uint64_t Dropped() const { return dropped_; }
  // The size of the frame (length field included) whose message `arrive` is given.
  size_t LastFrameSize() const { return lastFrame_; }

 private:
  FilterFn keep_;
  std::vector<uint8_t> buffer_;
  uint64_t dropped_ = 0;
  size_t lastFrame_ = 0;
};

}  // namespace halvion_network
