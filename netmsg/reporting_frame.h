// The outer frame of the receiver reporting protocol (protocol id 0011) as panels send it
// over UDP: start byte A5, version, command, 0, payload length (LE), MAC (6), CRC-16 of the
// payload (LE), then the payload. Whether bytes can be such a frame is decided here, by the
// network library before it hands a datagram on and by the driver before it opens one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace netmsg {

constexpr uint8_t kReportingFrameStart = 0xA5;
constexpr size_t kReportingOuterHeaderSize = 14;

enum class TReportingFrameCheck {
  kFrame,         // a frame; bytes after its stated length are not part of it
  kTooShort,      // shorter than the outer header
  kNoStart,       // the first byte is not A5
  kLengthBeyond,  // the stated length runs past the bytes received
  kCrcMismatch,   // the payload's CRC is not the stated one
};

TReportingFrameCheck CheckReportingFrame(std::span<const uint8_t> data);

// A 64-bit digest (FNV-1a) of a whole frame (outer header and payload, nothing after its
// stated length), by which the driver knows a frame taken or seen again.
uint64_t ReportingFrameDigest(std::span<const uint8_t> frame);

// A word of the reason, for log lines.
const char* ReportingFrameCheckText(TReportingFrameCheck check);

}  // namespace netmsg
