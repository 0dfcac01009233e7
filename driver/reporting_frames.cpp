/*
 * Builds, checks and takes apart the byte frames of the reporting protocol, and maps commands,
 * markers and cipher selectors to one another. For a received frame, ReadOuterHeader has the bytes
 * checked before ReadCheckedOuterHeader copies the fields, and ReadInnerHeader then reads the
 * start of the payload. For a frame to be sent, BuildFrame and WriteFrame put the payload in place
 * first and call PutOuterHeader last, because the CRC is taken over the finished payload. The
 * routines keep no state between calls.
 */
#include "driver/reporting_frames.h"

#include <algorithm>
#include <cstring>

#include "netmsg/crc16.h"
#include "netmsg/le_bytes.h"

namespace ipr {

namespace {

// The position of a character is its 6-bit value; Base64Value is the reverse and must agree with
// this order.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character outside the alphabet, which Base64Decode takes as the end of the text.
// For 'b' the result is 1 + 26 = 27.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

uint16_t CalculateCRC16(std::span<const uint8_t> bytes, int32_t first, uint16_t initial,
                        int32_t count) {
  return netmsg::CRC16Update(bytes, first, count, initial);
}

uint16_t ChecksumBytes(std::span<const uint8_t> bytes) {
  uint16_t sum = 0;
  // Wraps at 65536: 300 bytes of 0xFF add up to 76500 and leave 10964.
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
}

uint64_t FrameDigest(std::span<const uint8_t> frame) { return netmsg::ReportingFrameDigest(frame); }

uint16_t ChecksumStream(netmsg::TNXMemoryStream& stream) {
  const uint16_t sum = ChecksumBytes(stream.Bytes());
  stream.SetPosition(0);
  return sum;
}

void PadStream(netmsg::TNXMemoryStream& stream, int32_t block, uint8_t fill) {
  // Keeps the division below away from zero; the stream is then neither padded nor rewound.
  if (block < 1) return;
  const int64_t size = stream.Size();
  // With a block of 16, a size of 20 rounds up to 32 and 32 stays 32. The separate case for short
  // bodies matters for an empty one, which rounding alone would leave at 0 and which becomes a
  // full block.
  const int64_t target = size < block ? block : (size + block - 1) / block * block;
  if (size < target) {
    // One growth and one fill instead of a write per byte: every reply frame is padded.
    stream.SetSize(target);
    // Memory() is asked for after SetSize, so the pointer belongs to the grown buffer; only the
    // added bytes are filled.
    std::memset(stream.Memory() + size, fill, static_cast<size_t>(target - size));
  }
  stream.SetPosition(0);
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  // The exact length without padding: 4 bytes are 32 bits and need (16 + 2) / 3 = 6 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  uint32_t bits = 0;
  int count = 0;
  for (uint8_t b : bytes) {
    // Bits already written move up and finally out of the 32-bit value. At most 4 are still
    // waiting here, so count never exceeds 12 and the mask below picks out just the next six.
    bits = (bits << 8) | b;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out.push_back(kBase64Alphabet[(bits >> count) & 0x3F]);
    }
  }
  // A single byte 0xFF gives '/' and leaves two bits 11; shifted up by 4 they make 48, the
  // character 'w', so the text is "/w".
  if (count > 0) out.push_back(kBase64Alphabet[(bits << (6 - count)) & 0x3F]);
  return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int value = Base64Value(c);
    // Not an error: the bytes decoded so far are returned.
    if (value < 0) break;
    // No more than 12 bits are waiting at a time, so cutting to 24 loses nothing that is still
    // needed.
    bits = ((bits << 6) | static_cast<uint32_t>(value)) & 0xFFFFFF;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> count) & 0xFF));
    }
  }
  // Left-over bits that do not fill a byte are dropped: "/w" holds 12 bits and gives the one byte
  // 0xFF.
  return out;
}

std::string WrapSMSFrame(std::span<const uint8_t> frame) { return "H6." + Base64Encode(frame); }

std::vector<uint8_t> UnwrapSMSFrame(std::string_view text) {
  // substr throws when it starts beyond the end, so a text shorter than the prefix gives an empty
  // frame here. A text of exactly three characters gives an empty one as well.
  if (text.size() < 3) return {};
  return Base64Decode(text.substr(3));
}

uint8_t SelectorToAdapterType(uint8_t selector) {
  switch (selector) {
    case 1: return 1;
    case 2: return 7;
    case 4: return 2;
    default: return 0;
  }
}

// Must stay the exact reverse of SelectorToAdapterType: a selector added to one needs its line in
// the other.
uint8_t AdapterTypeToSelector(uint8_t adapterType) {
  switch (adapterType) {
    case 1: return 1;
    case 7: return 2;
    case 2: return 4;
    default: return 0;
  }
}

void PadKey32(std::span<const uint8_t> source, netmsg::TNXMemoryStream& target) {
  // Filled with the character '0', not with zero bytes: a 6-byte source leaves 26 of them.
  // PrepareConfirmRegistrationInfo fills the key it sends in the same way.
  std::vector<uint8_t> key(32, '0');
  std::copy_n(source.begin(), std::min<size_t>(source.size(), 32), key.begin());
  target.Assign(key);
}

void GetPasswordKey(uint8_t selector, std::span<const uint8_t> password,
                    netmsg::TNXMemoryStream& key) {
  if (selector == 4)
    key.Assign(std::vector<uint8_t>(password.begin(), password.end()));
  else
    PadKey32(password, key);
}

// The figures follow the last offset a handler reads, so a handler that starts to read further
// needs a higher figure here. The link handler, for one, reads up to byte 7 and needs 8.
int32_t MinimumBodyLength(uint8_t command, uint8_t subCommand, uint8_t version) {
  switch (command) {
    case kCommandLink:
      return subCommand == kSubRequest ? 8 : -1;
    case kCommandReport:
      return subCommand == kSubRequest ? 8 : -1;
    case kCommandVideoReport:
    case kCommandVideoReportAlt:
      return subCommand == kSubRequest ? 6 : -1;
    case kCommandUpdate:
      if (subCommand == kSubUpdateRequest) return version <= 1 ? 4 : version == 2 ? 24 : 28;
      if (subCommand == kSubUpdateComplete) return 4;
      return -1;
    case kCommandRegistration:
      if (subCommand == kSubTransactionIdRequest) return 4;
      // 43 is the end of the panel information (27 + 16); 52 adds two 4-byte serial numbers and
      // the property byte at offset 51.
      if (subCommand == kSubRegistrationInfo) return version <= 1 ? 43 : 52;
      if (subCommand == kSubRegistrationComplete) return 4;
      return -1;
    default:
      return -1;
  }
}

bool MarkerMatches(uint8_t command, uint8_t marker) {
  switch (command) {
    case kCommandLink: return marker == kMarkerLink;
    case kCommandReport:
    case kCommandVideoReport:
    case kCommandVideoReportAlt: return marker == kMarkerReport || marker == kMarkerReportAlt;
    case kCommandUpdate:
    case kCommandRegistration: return marker == kMarkerUpdate;
    default: return false;
  }
}

// A report request that came with kMarkerReportAlt is still answered with kMarkerReport.
uint8_t ReplyMarker(uint8_t command) {
  switch (command) {
    case kCommandLink: return kMarkerLink;
    case kCommandReport:
    case kCommandVideoReport:
    case kCommandVideoReportAlt: return kMarkerReport;
    case kCommandUpdate:
    case kCommandRegistration: return kMarkerUpdate;
    default: return 0;
  }
}

int32_t ReadOuterHeader(std::span<const uint8_t> data, TOuterHeader& header) {
  // The header is filled only after kFrame, so on a failure it keeps what it held before.
  switch (netmsg::CheckReportingFrame(data)) {
    case netmsg::TReportingFrameCheck::kFrame: break;
    case netmsg::TReportingFrameCheck::kTooShort: return kFrameTooShort;
    case netmsg::TReportingFrameCheck::kNoStart: return kFrameMalformed;
    case netmsg::TReportingFrameCheck::kLengthBeyond:
    case netmsg::TReportingFrameCheck::kCrcMismatch: return kFrameCheckFailed;
  }
  ReadCheckedOuterHeader(data, header);
  return 0;
}

// Makes no checks of its own: the data must hold at least the 14 header bytes.
void ReadCheckedOuterHeader(std::span<const uint8_t> data, TOuterHeader& header) {
  header.Version = data[1];
  header.Command = data[2];
  header.Length = netmsg::WordLEAt(data, 4);
  std::copy_n(data.begin() + 6, 6, header.MAC.begin());
  header.CRC = netmsg::WordLEAt(data, 12);
}

int32_t ReadInnerHeader(std::span<const uint8_t> payload, TInnerHeader& header) {
  if (payload.size() < static_cast<size_t>(kInnerHeaderSize)) return kInnerHeaderTooShort;
  header.Marker = payload[0];
  header.Version = payload[1];
  header.Source = payload[2];
  header.Destination = payload[3];
  header.Selector = payload[4];
  header.SelectorCopy = payload[5];
  header.SubCommand = payload[6];
  header.Extra = payload[7];
  header.PlainLength = netmsg::WordLEAt(payload, 8);
  header.Sum = netmsg::WordLEAt(payload, 10);
  return 0;
}

namespace {

// Writes the low byte first, 0x1234 as 34 12, and returns the place after it so that writes can be
// chained.
uint8_t* PutWordLE(uint8_t* at, uint16_t value) {
  *at++ = static_cast<uint8_t>(value);
  *at++ = static_cast<uint8_t>(value >> 8);
  return at;
}

// The outer header's kOuterHeaderSize bytes at `at`, for the payload that follows them.
void PutOuterHeader(uint8_t* at, uint8_t version, uint8_t command, const TMACAddress& mac,
                    std::span<const uint8_t> payload) {
  *at++ = kFrameStart;
  *at++ = version;
  *at++ = command;
  *at++ = 0;
  // The field has 16 bits, so it can state the true length only for a payload of up to 65535
  // bytes.
  at = PutWordLE(at, static_cast<uint16_t>(payload.size()));
  at = std::copy(mac.begin(), mac.end(), at);
  PutWordLE(at, CalculateCRC16(payload, 0, 0xFFFF, static_cast<int32_t>(payload.size())));
}

}  // namespace

std::vector<uint8_t> BuildFrame(uint8_t version, uint8_t command, const TMACAddress& mac,
                                std::span<const uint8_t> payload) {
  std::vector<uint8_t> frame(kOuterHeaderSize + payload.size());
  std::copy(payload.begin(), payload.end(), frame.begin() + kOuterHeaderSize);
  // The CRC is taken from the copy inside the frame, which is why the payload is copied before
  // this call.
  PutOuterHeader(frame.data(), version, command, mac,
                 std::span<const uint8_t>(frame).subspan(kOuterHeaderSize));
  return frame;
}

void WriteFrame(uint8_t version, uint8_t command, const TMACAddress& mac,
                const TInnerHeader& inner, std::span<const uint8_t> body,
                netmsg::TNXMemoryStream& frame) {
  const size_t payloadSize = kInnerHeaderSize + body.size();
  // The old content is overwritten, so the body must not be a view into this same stream.
  frame.SetSize(static_cast<int64_t>(kOuterHeaderSize + payloadSize));
  frame.SetPosition(0);
  uint8_t* const payload = frame.Memory() + kOuterHeaderSize;
  uint8_t* at = payload;
  for (uint8_t b : {inner.Marker, inner.Version, inner.Source, inner.Destination, inner.Selector,
                    inner.SelectorCopy, inner.SubCommand, inner.Extra})
    *at++ = b;
  at = PutWordLE(at, inner.PlainLength);
  at = PutWordLE(at, inner.Sum);
  // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
  if (!body.empty()) std::memcpy(at, body.data(), body.size());
  // Comes last, as its CRC covers the inner header and the body as they now lie in the frame.
  PutOuterHeader(frame.Memory(), version, command, mac,
                 std::span<const uint8_t>(payload, payloadSize));
}

}  // namespace ipr
