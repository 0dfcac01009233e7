// Conversion of reported events into the classic alarm-receiver output formats that the
// central station's automation software reads (Ademco 685, Radionics 6500, Sur-Gard
// MLR2-DG), the link test message of each format, the Contact ID record of the events the
// receiver raises itself, and the reading of the software's one-byte answers.
//
// Everything here is a pure function of the event record and the output device's
// settings: no channel, no lock, no thread. The event queue calls it under the driver
// lock, puts the bytes into a raw reporting message and runs the ACK/NAK loop itself.
//
// Results are 32-bit codes: HVNET_S_OK, HVNET_E_FAIL, or one of the two codes below,
// which the event queue records as tesInvalidEventCRC and tesInvalidEventFormat. Streams
// belong to the caller; every function that writes a stream leaves its position at 0.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/exports/nrx840_defs.h"
#include "foundation/streams.h"

// The Contact ID check digit of a raw event is wrong.
constexpr int32_t E_HVNET_INVALID_EVENT_CRC = static_cast<int32_t>(0x82001143u);
// The event cannot be written in the output format (an SIA event for Ademco 685, or an
// SIA event whose account does not fit the account field).
constexpr int32_t E_HVNET_INVALID_EVENT_FORMAT = static_cast<int32_t>(0x82001144u);

// Format ids of TReportingEvent.FormatID.
constexpr uint16_t kEventFormatContactID = 0;
constexpr uint16_t kEventFormatSIA = 1;

#pragma pack(push, 1)

// A Contact ID event as 16 characters, one digit each ('0' to '9', 'B' to 'F').
struct TIN_AdemcoCID_Format {
  char account[4];
  char format_identifier[2];
  char event_qual;  // '1' new event or opening, '3' restore or closing, '6' still present
  char event_code[3];
  char grp_nbr[2];
  char zone_nbr[3];
  char CRC;
};
static_assert(sizeof(TIN_AdemcoCID_Format) == 16);

// An SIA event with its account widened to the 8 characters of the account field.
struct TIN_SIA_Format {
  uint8_t account_len;  // account characters in use, at most 8
  uint8_t account_cmd;
  uint8_t account[8];
  uint8_t account_parity;
  uint8_t event_len;
  uint8_t event_cmd;
  uint8_t mod_code_pkts[2];
  uint8_t partition;
  uint8_t event_code[2];
  uint8_t zone[3];
  uint8_t event_parity;
};
static_assert(sizeof(TIN_SIA_Format) == 22);

#pragma pack(pop)

constexpr size_t kSIAAccountMax = sizeof(TIN_SIA_Format::account);

// The settings of the output device that the conversions read.
struct OutputFormatOptions {
  TReportingProtocol Protocol = tdpNone;
  uint8_t ReceiverNo = 0;
  uint8_t LineNo = 0;
  uint8_t OutputHeaderID = 0;   // first byte of every message
  uint8_t OutputTrailerID = 0;  // last byte of every message (before the MAC suffix)
  // The receiver's own account number as characters; the account of receiver events that
  // belong to no panel account. Only the first four bytes are used.
  std::vector<uint8_t> MonitoringAccountNo;
  bool ForcePartition = false;  // receiver events carry PartitionNo as their group
  uint8_t PartitionNo = 0;
  bool UseMACAddress = false;  // append " " and the panel's MAC address to event messages
};

// The receiver or line number as one character: '1' to '9', then 'A' onwards up to
// Maximum; any other number gives 'Y' in Radionics 6500 and byte 0x00 in the others.
uint8_t ProtocolDigitChar(TReportingProtocol Protocol, int N, int Maximum);

// The first 8 raw bytes as a Contact ID event. E_HVNET_INVALID_EVENT_CRC (Record left as
// it was) when the check digit does not make the digit sum a multiple of 15.
int32_t ParseCIDEvent(const TReportingEvent& Event, TIN_AdemcoCID_Format& Record);
// The raw bytes as an SIA event (Record cleared first). An account longer than the 8
// characters of the account field gives E_HVNET_INVALID_EVENT_FORMAT; nothing else is
// tested, and nothing beyond the 32 raw bytes is read.
int32_t ParseSIAEvent(const TReportingEvent& Event, TIN_SIA_Format& Record);

// The whole conversion of one event by its FormatID and the Protocol into Stream, with
// the MAC suffix when UseMACAddress is set. HVNET_E_FAIL for a missing Stream or a
// FormatID that is neither 0 nor 1; the parser's code when the parse fails (Stream
// untouched); with tdpNone HVNET_S_OK and no message.
int32_t ConvertEvent(const OutputFormatOptions& Options, const TReportingEvent& Event,
                     foundation::TStream* Stream);

// A message for the automation software, built in place: an event goes out with each send,
// and a stream (or any heap block) would be written only to be read back. The longest
// message, an SIA event with the longest account and the MAC suffix, fits; the checks
// guard a format that would write more.
class OutputMessage {
 public:
  void push_back(uint8_t byte) {
    assert(size_ < kRoom);
    data_[size_++] = byte;
  }
  template <typename T>
  void append(const T* first, const T* last) {
    assert(static_cast<size_t>(last - first) <= kRoom - size_);
    for (; first != last; ++first) data_[size_++] = static_cast<uint8_t>(*first);
  }
  void erase_front();
  void clear() { size_ = 0; }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kRoom = 64;
  static_assert(kRoom >= 24 + sizeof(TIN_SIA_Format::account) + 18);
  uint8_t data_[kRoom];
  size_t size_ = 0;
};

// The same conversion into Message, emptied first: the bytes the stream form gives a stream
// that was empty (a format that writes nothing leaves it empty, the MAC suffix still
// follows). The same codes; Message empty when the parse fails or the FormatID is unknown.
int32_t ConvertEvent(const OutputFormatOptions& Options, const TReportingEvent& Event,
                     OutputMessage& Message);

// One event message; Stream's content becomes the message. HVNET_E_FAIL without Stream.
int32_t ConvertEventToAdemco685(const OutputFormatOptions& Options,
                                const TIN_AdemcoCID_Format& Record, foundation::TStream* Stream);
// Ademco 685 has no SIA form: Stream is emptied and the result is E_HVNET_INVALID_EVENT_FORMAT.
int32_t ConvertEventToAdemco685(const OutputFormatOptions& Options, const TIN_SIA_Format& Record,
                                foundation::TStream* Stream);
int32_t ConvertEventToRadionix6500(const OutputFormatOptions& Options,
                                   const TIN_AdemcoCID_Format& Record,
                                   foundation::TStream* Stream);
int32_t ConvertEventToRadionix6500(const OutputFormatOptions& Options,
                                   const TIN_SIA_Format& Record, foundation::TStream* Stream);
int32_t ConvertEventToSureGardMLR2DG(const OutputFormatOptions& Options,
                                     const TIN_AdemcoCID_Format& Record,
                                     foundation::TStream* Stream);
int32_t ConvertEventToSureGardMLR2DG(const OutputFormatOptions& Options,
                                     const TIN_SIA_Format& Record, foundation::TStream* Stream);

// The link test message of the Protocol; HVNET_E_FAIL for tdpNone or a missing Stream.
int32_t TestMessage(const OutputFormatOptions& Options, foundation::TStream* Stream);
int32_t TestMessageADEMCO685(const OutputFormatOptions& Options, foundation::TStream* Stream);
int32_t TestMessageRadionix6500(const OutputFormatOptions& Options, foundation::TStream* Stream);
int32_t TestMessageSurGardMLR2DG(const OutputFormatOptions& Options, foundation::TStream* Stream);

// The 8-byte raw Contact ID record of a receiver event, written over the start of Res.
// EventCode holds the 3-character event code (none: 000); AccountNo, when given, the
// account as packed digits (its first two bytes), otherwise MonitoringAccountNo is used.
// The record always passes ParseCIDEvent. HVNET_E_FAIL without Res.
int32_t ComposeCIDReceiverTrouble(const OutputFormatOptions& Options,
                                  foundation::TStream* EventCode, int32_t EventID,
                                  foundation::TStream* Res, foundation::TStream* AccountNo,
                                  int32_t ZoneNo);

// Answers of the automation software: the first byte of what it sends back.
constexpr uint8_t kOutputAnswerACK = 0x06;
constexpr uint8_t kOutputAnswerNAK = 0x15;
constexpr uint8_t kOutputAnswerHeartBeat = 0x53;  // 'S': the link is alive, no event answered

enum class OutputAnswer { None, ACK, NAK, HeartBeat };

// What an answer means, by its first byte; an empty answer or any other first byte is
// None and changes nothing.
OutputAnswer ClassifyOutputAnswer(std::span<const uint8_t> Answer);
