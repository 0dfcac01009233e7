/*
 * Decides from the bytes alone whether a datagram opens with a complete reporting frame, digests a
 * frame's bytes so it can be recognised again, and words each check result for logs.
 */
#include "netmsg/reporting_frame.h"

#include "netmsg/crc16.h"

namespace netmsg {

TReportingFrameCheck CheckReportingFrame(std::span<const uint8_t> data) {
  if (data.size() < kReportingOuterHeaderSize) return TReportingFrameCheck::kTooShort;
  if (data[0] != kReportingFrameStart) return TReportingFrameCheck::kNoStart;
  // Low byte first: 0x10 then 0x01 gives 272 payload bytes, so 286 must have arrived. The size
  // test above keeps the subtraction below from wrapping.
  const size_t length = static_cast<size_t>(data[4] | (data[5] << 8));
  // A length beyond the bytes received is refused before anything is read past them.
  if (length > data.size() - kReportingOuterHeaderSize) return TReportingFrameCheck::kLengthBeyond;
  const uint16_t stated = static_cast<uint16_t>(data[12] | (data[13] << 8));
  // The CRC starts from 0xFFFF and covers the stated payload only; trailing bytes do not count.
  const uint16_t crc = CRC16Update(data, static_cast<int32_t>(kReportingOuterHeaderSize),
                                   static_cast<int32_t>(length), 0xFFFF);
  return crc == stated ? TReportingFrameCheck::kFrame : TReportingFrameCheck::kCrcMismatch;
}

uint64_t ReportingFrameDigest(std::span<const uint8_t> frame) {
  uint64_t digest = 0xCBF29CE484222325ULL;
  for (uint8_t b : frame) {
    // The XOR must precede the multiply, which wraps modulo 2^64; an empty span returns the
    // starting value.
    digest ^= b;
    digest *= 0x100000001B3ULL;
  }
  return digest;
}

const char* ReportingFrameCheckText(TReportingFrameCheck check) {
  switch (check) {
    case TReportingFrameCheck::kFrame: return "a frame";
    case TReportingFrameCheck::kTooShort: return "shorter than a frame header";
    case TReportingFrameCheck::kNoStart: return "no frame start byte";
    case TReportingFrameCheck::kLengthBeyond: return "frame length beyond the datagram";
    case TReportingFrameCheck::kCrcMismatch: return "frame CRC mismatch";
  }
  return "?";
}

}  // namespace netmsg
