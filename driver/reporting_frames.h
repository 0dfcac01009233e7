// The frames of the receiver reporting protocol (protocol id 0011) as bytes: the 14-byte
// outer header with its CRC, the 12-byte inner header with the plain length and 16-bit
// sum of the body, the cipher selectors, the password key, body padding and the SMS
// wrapping ("H6." and base64). Pure routines over bytes and streams; the driver's handling
// of a received frame is in frame_handler.h.
//
// Outer header: A5, version, command, 0, payload length (LE), MAC (6), CRC-16 of the payload.
// Inner header: marker, version, source, destination, selector, selector copy, sub-command,
// extra, plain length (LE), sum (LE); then the enciphered body.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "netmsg/memory_stream.h"
#include "netmsg/reporting_frame.h"

namespace ipr {

constexpr uint8_t kFrameStart = netmsg::kReportingFrameStart;
constexpr int32_t kOuterHeaderSize = static_cast<int32_t>(netmsg::kReportingOuterHeaderSize);
constexpr int32_t kInnerHeaderSize = 12;

// Commands (outer header byte 2); replies carry the request's command.
constexpr uint8_t kCommandLink = 0;
constexpr uint8_t kCommandReport = 1;
constexpr uint8_t kCommandUpdate = 3;
constexpr uint8_t kCommandRegistration = 4;
constexpr uint8_t kCommandVideoReport = 7;
constexpr uint8_t kCommandVideoReportAlt = 8;

// Inner header markers.
constexpr uint8_t kMarkerLink = 0xA6;
constexpr uint8_t kMarkerReport = 0xA7;
constexpr uint8_t kMarkerReportAlt = 0xA9;  // accepted in requests only
constexpr uint8_t kMarkerUpdate = 0xA8;     // update and registration frames

// Sub-commands.
constexpr uint8_t kSubRequest = 0;  // link and event report requests
constexpr uint8_t kSubAck = 1;
constexpr uint8_t kSubNak = 2;
constexpr uint8_t kSubProfileUpdate = 3;  // link reply: new timings are waiting
constexpr uint8_t kSubUpdateRequest = 0x10;
constexpr uint8_t kSubUpdateInformation = 0x11;
constexpr uint8_t kSubUpdateComplete = 0x12;
constexpr uint8_t kSubUpdateAck = 0x13;
constexpr uint8_t kSubUpdateNak = 0x14;
constexpr uint8_t kSubTransactionIdRequest = 0x20;
constexpr uint8_t kSubTransactionId = 0x21;
constexpr uint8_t kSubRegistrationInfo = 0x22;
constexpr uint8_t kSubRegistrationInfoReply = 0x23;
constexpr uint8_t kSubRegistrationComplete = 0x24;
constexpr uint8_t kSubRegistrationCompleteReply = 0x25;

// Frame failures (driver log only; the panel gets no answer).
constexpr int32_t kFrameTooShort = static_cast<int32_t>(0x81000003u);
constexpr int32_t kFrameMalformed = static_cast<int32_t>(0x81000004u);  // start, marker, selector, sub-command
constexpr int32_t kFrameCheckFailed = static_cast<int32_t>(0x81000006u);  // CRC, sum, lengths
constexpr int32_t kInnerHeaderTooShort = static_cast<int32_t>(0x8100000Fu);

using TMACAddress = std::array<uint8_t, 6>;

struct TOuterHeader {
  uint8_t Version = 0;
  uint8_t Command = 0;
  uint16_t Length = 0;  // payload bytes
  TMACAddress MAC{};
  uint16_t CRC = 0;
};

struct TInnerHeader {
  uint8_t Marker = 0;
  uint8_t Version = 0;
  uint8_t Source = 0;
  uint8_t Destination = 0;
  uint8_t Selector = 0;
  uint8_t SelectorCopy = 0;
  uint8_t SubCommand = 0;
  uint8_t Extra = 0;
  uint16_t PlainLength = 0;
  uint16_t Sum = 0;
};

// CRC-16 of `count` bytes from `first` (reflected 0xA001, no final XOR); `initial` is 0xFFFF
// for every frame.
uint16_t CalculateCRC16(std::span<const uint8_t> bytes, int32_t first, uint16_t initial,
                        int32_t count);
// The 16-bit sum of the bytes (each added, modulo 65536).
uint16_t ChecksumBytes(std::span<const uint8_t> bytes);
// A 64-bit digest (FNV-1a) of a whole frame, by which frames taken or seen are known again:
// frames of one account differ in their echo, sequence number or content already, so an
// accidental match comes about once in 2^64 pairs (a peer cannot make authentic frames).
uint64_t FrameDigest(std::span<const uint8_t> frame);
// The same over a whole stream; the stream is rewound.
uint16_t ChecksumStream(netmsg::TNXMemoryStream& stream);

// Appends `fill` until the length is a multiple of `block`: a body shorter than a block
// grows to one block, a positive multiple is left as it is.
void PadStream(netmsg::TNXMemoryStream& stream, int32_t block = 16, uint8_t fill = 0xEE);

// Base64 (RFC 4648 alphabet) without "=" padding: the last 2 or 4 bits are shifted up into
// one last character.
std::string Base64Encode(std::span<const uint8_t> bytes);
// Reads characters of the alphabet and stops at the first other one ("=" included).
std::vector<uint8_t> Base64Decode(std::string_view text);
// A frame sent by SMS: "H6." followed by the base64 text of the frame.
std::string WrapSMSFrame(std::span<const uint8_t> frame);
// The frame of an SMS text: the first three characters are dropped unexamined.
std::vector<uint8_t> UnwrapSMSFrame(std::string_view text);

// Cipher selector (inner header byte 4) to the factory's adapter type: 1 -> 1 (the maker's
// AES form), 2 -> 7 (AES-256 ECB), 4 -> 2 (AES CBC); 0 for any other selector.
uint8_t SelectorToAdapterType(uint8_t selector);
// The reverse, for replies; 0 for a type that no selector names.
uint8_t AdapterTypeToSelector(uint8_t adapterType);

// The first 32 bytes of `source`, filled up to 32 with "0" (0x30).
void PadKey32(std::span<const uint8_t> source, netmsg::TNXMemoryStream& target);
// The key of registration frames: for selectors 1 and 2 the password padded by PadKey32, for
// selector 4 the password bytes as they are.
void GetPasswordKey(uint8_t selector, std::span<const uint8_t> password,
                    netmsg::TNXMemoryStream& key);

// The fewest plain body bytes a request's handler reads; -1 for a command and sub-command
// that has no handler. `version` is the frame's protocol version.
int32_t MinimumBodyLength(uint8_t command, uint8_t subCommand, uint8_t version);
// The marker a request of `command` must carry (0xA9 is also accepted for event reports).
bool MarkerMatches(uint8_t command, uint8_t marker);
// The marker of a reply to `command`; 0 for a command without replies.
uint8_t ReplyMarker(uint8_t command);

// Reads the outer header from the start of `data` and checks it: fewer than 14 bytes ->
// kFrameTooShort; start byte -> kFrameMalformed; a length beyond the bytes received or a
// CRC that differs -> kFrameCheckFailed. 0 when the frame may be opened.
int32_t ReadOuterHeader(std::span<const uint8_t> data, TOuterHeader& header);
// The outer header's fields of bytes already found a frame by CheckReportingFrame.
void ReadCheckedOuterHeader(std::span<const uint8_t> data, TOuterHeader& header);
// The 12 inner header bytes (no checks); kInnerHeaderTooShort when fewer are given.
int32_t ReadInnerHeader(std::span<const uint8_t> payload, TInnerHeader& header);

// The whole frame: outer header (A5, version, command, 0, length, MAC, CRC of the payload)
// followed by the payload.
std::vector<uint8_t> BuildFrame(uint8_t version, uint8_t command, const TMACAddress& mac,
                                std::span<const uint8_t> payload);
// The same frame written into `frame` (sized to it), its payload being the 12 bytes of
// `inner` followed by `body`.
void WriteFrame(uint8_t version, uint8_t command, const TMACAddress& mac,
                const TInnerHeader& inner, std::span<const uint8_t> body,
                netmsg::TNXMemoryStream& frame);

}  // namespace ipr
