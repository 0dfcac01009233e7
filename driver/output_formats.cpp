/*
 * Turns raw panel events into the byte messages of three receiver formats, and composes raw
 * Contact ID records in the opposite direction. A raw event is first parsed into a fixed-field
 * record, which also tests its check digit or account length. A builder then lays the record out
 * in an OutputMessage on the stack, and the finished bytes replace a stream's contents or stay in
 * the caller's message. Convert chooses parser and builder for both ConvertEvent forms, which add
 * the MAC suffix last. Nothing is kept between calls, so the order of calls does not matter.
 */
#include "driver/output_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "netmsg/memory_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSpace = 0x20;

using Message = OutputMessage;

Message NewMessage() { return Message(); }

}  // namespace

// The message must not be empty: with size_ at 0, size_ - 1 would wrap to a huge count.
// DropZeroHeader tests for that before it calls. The ranges overlap, hence memmove and not memcpy.
void OutputMessage::erase_front() {
  std::memmove(data_, data_ + 1, size_ - 1);
  --size_;
}

namespace {

// Replaces the stream's content by the message and rewinds it. A stream reused for several
// messages must not keep the tail of a longer one behind a shorter one.
void ReplaceContent(foundation::TStream& stream, const Message& message) {
  // Emptying comes before the write, and an empty message therefore still clears the stream. The
  // last rewind lets the caller read from the first byte.
  stream.SetSize(0);
  stream.SetPosition(0);
  if (!message.empty()) stream.WriteBuffer(message.data(), static_cast<int64_t>(message.size()));
  stream.SetPosition(0);
}

// Stops before the terminating zero, so string literals go through here and not through
// AppendField, which would copy that zero into the message.
void Append(Message& out, const char* text) { out.append(text, text + std::strlen(text)); }

// The length comes from the array type, so all N bytes are copied, zeros included. The record
// fields are fixed width and carry no terminator.
template <size_t N>
void AppendField(Message& out, const char (&field)[N]) {
  out.append(field, field + N);
}

template <size_t N>
void AppendField(Message& out, const uint8_t (&field)[N]) {
  out.append(field, field + N);
}

// The receiver number as its last two decimal digits.
void AppendReceiverDigits(Message& out, uint8_t receiverNo) {
  // Hundreds are dropped: receiver 123 gives "23", and receiver 7 gives "07".
  out.push_back(static_cast<uint8_t>('0' + receiverNo / 10 % 10));
  out.push_back(static_cast<uint8_t>('0' + receiverNo % 10));
}

// Radionics 6500 and Sur-Gard MLR2-DG leave out a header byte of 0.
void DropZeroHeader(const OutputFormatOptions& options, Message& message) {
  // Runs once the message is complete and shifts it down by one byte. Ademco 685 messages do not
  // pass through here, so they keep a header byte of 0.
  if (options.OutputHeaderID == 0 && !message.empty()) message.erase_front();
}

// The caller picks the fallback for an unknown qualifier: Ademco 685 passes byte 0x00, Sur-Gard
// passes 'E'. Radionics Contact ID messages send the qualifier digit itself and do not use this.
uint8_t QualifierLetter(char qualifier, uint8_t otherwise) {
  switch (qualifier) {
    case '1': return 'E';
    case '3': return 'R';
    case '6': return 'P';
    default: return otherwise;
  }
}

// Reads up to `count` bytes from the start of a caller's stream into a zeroed buffer;
// the position is 0 afterwards.
Bytes ReadHead(foundation::TStream* stream, size_t count) {
  Bytes bytes(count, 0);
  if (stream == nullptr) return bytes;
  stream->SetPosition(0);
  // The stream may hold fewer than `count` bytes; the rest of the buffer then stays 0, and callers
  // can index all `count` bytes without a length test.
  stream->Read(bytes.data(), static_cast<int64_t>(count));
  stream->SetPosition(0);
  return bytes;
}

uint8_t DigitValue(char c) { return netmsg::HexDigitsToByte(std::string(1, c)); }

// Contact ID digit sum: a digit of value 0 counts as 10.
constexpr int CheckValue(uint8_t digit) { return digit == 0 ? 10 : digit; }

// A raw Contact ID byte, two digits, read in one step: its two digits' share of the digit
// sum and their two characters (digit A, the zero some panels send, reads '0').
struct CIDBytes {
  uint8_t sum[256];
  char text[256][2];
};
// Fills one entry per byte value. Byte 0xA3 gives sum 10 + 3 = 13 and text "03"; byte 0x00 gives
// sum 20 and text "00". Digits 0 and A thus weigh the same and read the same.
constexpr CIDBytes MakeCIDBytes() {
  constexpr char kHex[] = "0123456789ABCDEF";
  CIDBytes table{};
  for (int b = 0; b < 256; ++b) {
    const auto high = static_cast<uint8_t>(b >> 4);
    const auto low = static_cast<uint8_t>(b & 0x0F);
    table.sum[b] = static_cast<uint8_t>(CheckValue(high) + CheckValue(low));
    table.text[b][0] = high == 0x0A ? '0' : kHex[high];
    table.text[b][1] = low == 0x0A ? '0' : kHex[low];
  }
  return table;
}
// Evaluated at compile time, so parsing an event costs one lookup per raw byte and the table needs
// no initialisation at run time.
constexpr CIDBytes kCIDBytes = MakeCIDBytes();

// " XX:XX:XX:XX:XX:XX", upper-case hex: the MAC suffix of an event message.
void SpellMACSuffix(const uint8_t* mac, char (&suffix)[18]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 6; ++i) {
    suffix[3 * i] = i == 0 ? ' ' : ':';
    suffix[3 * i + 1] = kHex[mac[i] >> 4];
    suffix[3 * i + 2] = kHex[mac[i] & 0x0F];
  }
}

}  // namespace

// With a Maximum of 35 the letters run to 'Z', with 33 to 'X' and with 14 to 'E'. The Radionics
// callers pass 33, so a valid line number cannot be mistaken for the fallback 'Y'. N = 0 takes the
// fallback too.
uint8_t ProtocolDigitChar(TReportingProtocol Protocol, int N, int Maximum) {
  if (N >= 1 && N <= 9) return static_cast<uint8_t>('0' + N);
  if (N >= 10 && N <= Maximum) return static_cast<uint8_t>('A' + (N - 10));
  return Protocol == tdpRadionix6500 ? 'Y' : 0x00;
}

// Adds up all 16 digits through the byte table while spelling them, then tests the sum. Account
// 1234, type 18, qualifier 1, code 131, group 01, zone 015 sum to 52; check digit 8 makes 60, a
// multiple of 15, so the event is accepted.
int32_t ParseCIDEvent(const TReportingEvent& Event, TIN_AdemcoCID_Format& Record) {
  const uint8_t* raw = Event.RawEvent;
  char text[16];
  int sum = 0;
  for (int i = 0; i < 8; ++i) {
    sum += kCIDBytes.sum[raw[i]];
    text[2 * i] = kCIDBytes.text[raw[i]][0];
    text[2 * i + 1] = kCIDBytes.text[raw[i]][1];
  }
  // The check digit counts with its plain value: its share as a digit taken back.
  const auto check = static_cast<uint8_t>(raw[7] & 0x0F);
  // Matters only for a check digit of 0: the table counted it as 10, and this takes the 10 away
  // again. Any other digit adds 0 here.
  sum += check - CheckValue(check);
  if (sum % 15 != 0) return E_HVNET_INVALID_EVENT_CRC;
  // Reached only after the check has passed, which is what leaves Record untouched on error. The
  // copy relies on the record being 16 packed characters in the order of the raw digits.
  std::memcpy(&Record, text, sizeof text);
  return HVNET_S_OK;
}

// The account has variable length in the raw bytes but a fixed 8-byte field in the record, so the
// fields behind it are read through a moving offset. The parity bytes are copied, not checked.
int32_t ParseSIAEvent(const TReportingEvent& Event, TIN_SIA_Format& Record) {
  std::memset(&Record, 0, sizeof Record);
  const uint8_t* raw = Event.RawEvent;
  const size_t n = raw[0];
  // Raw events come from panels: an account that does not fit its field is refused
  // rather than cut, so that the automation software never gets a wrong account.
  if (n > kSIAAccountMax) return E_HVNET_INVALID_EVENT_FORMAT;
  // Must advance by exactly what each step copies, as every later field depends on it. The steps
  // take 14 bytes plus the account, at most 22 in total, which the static_assert below holds
  // against the size of RawEvent.
  size_t at = 0;
  Record.account_len = raw[at++];
  Record.account_cmd = raw[at++];
  // Copies n bytes only; the rest of the account field keeps the zeros from the memset, and
  // account_len tells how much is in use.
  std::memcpy(Record.account, raw + at, n);
  at += n;
  Record.account_parity = raw[at++];
  Record.event_len = raw[at++];
  Record.event_cmd = raw[at++];
  std::memcpy(Record.mod_code_pkts, raw + at, 2);
  at += 2;
  Record.partition = raw[at++];
  std::memcpy(Record.event_code, raw + at, 2);
  at += 2;
  std::memcpy(Record.zone, raw + at, 3);
  at += 3;
  Record.event_parity = raw[at++];
  static_assert(14 + kSIAAccountMax <= sizeof(TReportingEvent::RawEvent));
  return HVNET_S_OK;
}

// The event messages, each written into a message that is empty; the SIA forms leave it so
// when the account does not fit its field.
static void BuildAdemco685(const OutputFormatOptions& Options, const TIN_AdemcoCID_Format& Record,
                           Message& m) {
  m.push_back(Options.OutputHeaderID);
  m.push_back(ProtocolDigitChar(tdpADEMCO685, Options.ReceiverNo, 35));
  m.push_back(ProtocolDigitChar(tdpADEMCO685, Options.LineNo, 35));
  m.push_back(kSpace);
  AppendField(m, Record.account);
  m.push_back(kSpace);
  Append(m, "18");
  m.push_back(kSpace);
  m.push_back(QualifierLetter(Record.event_qual, 0x00));
  AppendField(m, Record.event_code);
  m.push_back(kSpace);
  AppendField(m, Record.grp_nbr);
  m.push_back(kSpace);
  m.push_back('C');
  AppendField(m, Record.zone_nbr);
  m.push_back(kSpace);
  m.push_back(Options.OutputTrailerID);
}

// Header, format letter, receiver digits, line digit and a space: how every Radionics and
// Sur-Gard event message begins.
static void BeginEventMessage(const OutputFormatOptions& options, char kind,
                              TReportingProtocol protocol, int maximum, Message& m) {
  m.push_back(options.OutputHeaderID);
  m.push_back(static_cast<uint8_t>(kind));
  AppendReceiverDigits(m, options.ReceiverNo);
  m.push_back(ProtocolDigitChar(protocol, options.LineNo, maximum));
  m.push_back(kSpace);
}

// The trailer, and a header of 0 left out (event and test messages).
static void FinishOutputMessage(const OutputFormatOptions& options, Message& m) {
  // The trailer is the last byte of the format itself; ConvertEvent puts a MAC suffix behind it.
  m.push_back(options.OutputTrailerID);
  DropZeroHeader(options, m);
}

static void BuildRadionix6500(const OutputFormatOptions& Options,
                              const TIN_AdemcoCID_Format& Record, Message& m) {
  BeginEventMessage(Options, 'a', tdpRadionix6500, 33, m);
  AppendField(m, Record.account);
  Append(m, "18");
  m.push_back(static_cast<uint8_t>(Record.event_qual));
  AppendField(m, Record.event_code);
  AppendField(m, Record.grp_nbr);
  AppendField(m, Record.zone_nbr);
  FinishOutputMessage(Options, m);
}

// Tests the length before the first byte is written, so a refused record leaves m empty. The test
// is needed although ParseSIAEvent makes it too, because the public stream functions accept a
// record that did not come from the parser.
static int32_t BuildRadionix6500(const OutputFormatOptions& Options, const TIN_SIA_Format& Record,
                                 Message& m) {
  if (Record.account_len > kSIAAccountMax) return E_HVNET_INVALID_EVENT_FORMAT;
  BeginEventMessage(Options, 'S', tdpRadionix6500, 33, m);
  m.push_back(Record.account_cmd);
  m.append(Record.account, Record.account + Record.account_len);
  m.push_back('|');
  m.push_back(Record.event_cmd);
  AppendField(m, Record.mod_code_pkts);
  m.push_back(Record.partition);
  AppendField(m, Record.event_code);
  AppendField(m, Record.zone);
  FinishOutputMessage(Options, m);
  return HVNET_S_OK;
}

// Unlike the Radionics form, "18" stands before the account and the qualifier becomes a letter:
// the same event reads "5011 181234E13101015" between header and trailer.
static void BuildSureGardMLR2DG(const OutputFormatOptions& Options,
                                const TIN_AdemcoCID_Format& Record, Message& m) {
  BeginEventMessage(Options, '5', tdpSurGardMLR2DG, 14, m);
  Append(m, "18");
  AppendField(m, Record.account);
  m.push_back(QualifierLetter(Record.event_qual, 'E'));
  AppendField(m, Record.event_code);
  AppendField(m, Record.grp_nbr);
  AppendField(m, Record.zone_nbr);
  FinishOutputMessage(Options, m);
}

// Same body as the Radionics SIA form, but enclosed in brackets. With 8 account characters it
// takes 28 bytes, and 46 with the MAC suffix, within the 64 bytes of OutputMessage.
static int32_t BuildSureGardMLR2DG(const OutputFormatOptions& Options,
                                   const TIN_SIA_Format& Record, Message& m) {
  if (Record.account_len > kSIAAccountMax) return E_HVNET_INVALID_EVENT_FORMAT;
  BeginEventMessage(Options, 'S', tdpSurGardMLR2DG, 14, m);
  m.push_back('[');
  m.push_back(Record.account_cmd);
  m.append(Record.account, Record.account + Record.account_len);
  m.push_back('|');
  m.push_back(Record.event_cmd);
  AppendField(m, Record.mod_code_pkts);
  m.push_back(Record.partition);
  AppendField(m, Record.event_code);
  AppendField(m, Record.zone);
  m.push_back(']');
  FinishOutputMessage(Options, m);
  return HVNET_S_OK;
}

int32_t ConvertEventToAdemco685(const OutputFormatOptions& Options,
                                const TIN_AdemcoCID_Format& Record, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m;
  BuildAdemco685(Options, Record, m);
  ReplaceContent(*Stream, m);
  return HVNET_S_OK;
}

// Unlike the other SIA forms, which leave the stream as it was on failure, this one clears it
// before returning the error.
int32_t ConvertEventToAdemco685(const OutputFormatOptions& Options, const TIN_SIA_Format& Record,
                                foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  ReplaceContent(*Stream, Message());
  return E_HVNET_INVALID_EVENT_FORMAT;
}

// The stream forms: a message that was built replaces the stream's contents.
template <class Record>
static int32_t BuildInto(void (*build)(const OutputFormatOptions&, const Record&, Message&),
                         const OutputFormatOptions& options, const Record& record,
                         foundation::TStream* stream) {
  // This overload takes the builders that return nothing and so cannot refuse a record.
  if (stream == nullptr) return HVNET_E_FAIL;
  Message m;
  build(options, record, m);
  ReplaceContent(*stream, m);
  return HVNET_S_OK;
}

template <class Record>
static int32_t BuildInto(int32_t (*build)(const OutputFormatOptions&, const Record&, Message&),
                         const OutputFormatOptions& options, const Record& record,
                         foundation::TStream* stream) {
  if (stream == nullptr) return HVNET_E_FAIL;
  Message m;
  const int32_t result = build(options, record, m);
  // A refused record leaves the stream's earlier contents in place.
  if (result == HVNET_S_OK) ReplaceContent(*stream, m);
  return result;
}

int32_t ConvertEventToRadionix6500(const OutputFormatOptions& Options,
                                   const TIN_AdemcoCID_Format& Record,
                                   foundation::TStream* Stream) {
  // The explicit template argument fixes the record type, and with it the function pointer type
  // that selects the right one of the two builders sharing this name.
  return BuildInto<TIN_AdemcoCID_Format>(BuildRadionix6500, Options, Record, Stream);
}

int32_t ConvertEventToRadionix6500(const OutputFormatOptions& Options,
                                   const TIN_SIA_Format& Record, foundation::TStream* Stream) {
  return BuildInto<TIN_SIA_Format>(BuildRadionix6500, Options, Record, Stream);
}

int32_t ConvertEventToSureGardMLR2DG(const OutputFormatOptions& Options,
                                     const TIN_AdemcoCID_Format& Record,
                                     foundation::TStream* Stream) {
  return BuildInto<TIN_AdemcoCID_Format>(BuildSureGardMLR2DG, Options, Record, Stream);
}

int32_t ConvertEventToSureGardMLR2DG(const OutputFormatOptions& Options,
                                     const TIN_SIA_Format& Record, foundation::TStream* Stream) {
  return BuildInto<TIN_SIA_Format>(BuildSureGardMLR2DG, Options, Record, Stream);
}

namespace {

// What a conversion did: the parse failed (nothing more happens), or the format wrote its
// message (which replaces a stream's contents) or wrote nothing; the code either way.
struct Conversion {
  int32_t result = HVNET_S_OK;
  // Also false for an unknown FormatID. ConvertEvent then returns at once, without the MAC suffix.
  bool parsed = true;
  // True with an empty message is a valid state: it makes the stream form empty its stream.
  bool written = false;
};

// The event by its FormatID and the Protocol into `m`, which is empty, without the MAC
// suffix.
Conversion Convert(const OutputFormatOptions& options, const TReportingEvent& event, Message& m) {
  Conversion c;
  if (event.FormatID == kEventFormatContactID) {
    TIN_AdemcoCID_Format record;
    c.result = ParseCIDEvent(event, record);
    if (c.result != HVNET_S_OK) {
      c.parsed = false;
      return c;
    }
    // The Contact ID builders cannot fail, so the message counts as written unless the Protocol
    // has no builder. In that case the result stays HVNET_S_OK.
    c.written = true;
    switch (options.Protocol) {
      case tdpADEMCO685: BuildAdemco685(options, record, m); break;
      case tdpRadionix6500: BuildRadionix6500(options, record, m); break;
      case tdpSurGardMLR2DG: BuildSureGardMLR2DG(options, record, m); break;
      default: c.written = false; break;
    }
  } else if (event.FormatID == kEventFormatSIA) {
    TIN_SIA_Format record;
    c.result = ParseSIAEvent(event, record);
    if (c.result != HVNET_S_OK) {
      c.parsed = false;
      return c;
    }
    switch (options.Protocol) {
      case tdpADEMCO685:
        // No SIA form: the message is empty.
        c.result = E_HVNET_INVALID_EVENT_FORMAT;
        // Marked as written although m is empty, so that an older message in the stream is removed
        // and not left beside an error code.
        c.written = true;
        break;
      case tdpRadionix6500: c.result = BuildRadionix6500(options, record, m); break;
      case tdpSurGardMLR2DG: c.result = BuildSureGardMLR2DG(options, record, m); break;
      default: break;
    }
    // Leaves out Ademco 685, which has set the flag itself, and a Protocol without a builder,
    // where nothing was written but the result is still HVNET_S_OK.
    if (options.Protocol == tdpRadionix6500 || options.Protocol == tdpSurGardMLR2DG)
      c.written = c.result == HVNET_S_OK;
  } else {
    c.result = HVNET_E_FAIL;
    c.parsed = false;
  }
  return c;
}

}  // namespace

int32_t ConvertEvent(const OutputFormatOptions& Options, const TReportingEvent& Event,
                     foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m;
  const Conversion c = Convert(Options, Event, m);
  if (!c.parsed) return c.result;
  if (c.written) ReplaceContent(*Stream, m);
  // Depends on the parse alone, not on whether a message was written. With no builder for the
  // Protocol, the suffix goes behind whatever the stream already held.
  if (Options.UseMACAddress) {
    char suffix[18];
    SpellMACSuffix(Event.MACAddress, suffix);
    // ReplaceContent left the position at 0, so without this move the suffix would overwrite the
    // start of the message.
    Stream->SetPosition(Stream->Size());
    Stream->WriteBuffer(suffix, 18);
    Stream->SetPosition(0);
  }
  return c.result;
}

// The parameter hides the alias Message inside this function. The clear at the start gives Convert
// the empty message it requires, so a reused object keeps nothing of its previous event.
int32_t ConvertEvent(const OutputFormatOptions& Options, const TReportingEvent& Event,
                     OutputMessage& Message) {
  Message.clear();
  const Conversion c = Convert(Options, Event, Message);
  if (!c.parsed || !c.written) Message.clear();
  if (!c.parsed) return c.result;
  if (Options.UseMACAddress) {
    char suffix[18];
    SpellMACSuffix(Event.MACAddress, suffix);
    Message.append(suffix, suffix + 18);
  }
  return c.result;
}

// Does not go through FinishOutputMessage, so a header of 0 stays in place, as in the format's
// event messages. The result is 11 bytes.
int32_t TestMessageADEMCO685(const OutputFormatOptions& Options, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m = NewMessage();
  m.push_back(Options.OutputHeaderID);
  Append(m, "00 OKAY @");
  m.push_back(Options.OutputTrailerID);
  ReplaceContent(*Stream, m);
  return HVNET_S_OK;
}

int32_t TestMessageRadionix6500(const OutputFormatOptions& Options, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m = NewMessage();
  m.push_back(Options.OutputHeaderID);
  m.push_back('1');
  AppendReceiverDigits(m, Options.ReceiverNo);
  // The run of spaces is part of the fixed layout; the reader finds '@' by its position.
  Append(m, "0           @    ");
  FinishOutputMessage(Options, m);
  ReplaceContent(*Stream, m);
  return HVNET_S_OK;
}

// The text is constant: of the options, only the header and trailer bytes enter this message.
int32_t TestMessageSurGardMLR2DG(const OutputFormatOptions& Options, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m = NewMessage();
  m.push_back(Options.OutputHeaderID);
  Append(m, "1011           @    ");
  FinishOutputMessage(Options, m);
  ReplaceContent(*Stream, m);
  return HVNET_S_OK;
}

int32_t TestMessage(const OutputFormatOptions& Options, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  switch (Options.Protocol) {
    case tdpADEMCO685: return TestMessageADEMCO685(Options, Stream);
    case tdpRadionix6500: return TestMessageRadionix6500(Options, Stream);
    case tdpSurGardMLR2DG: return TestMessageSurGardMLR2DG(Options, Stream);
    default: return HVNET_E_FAIL;
  }
}

// Gathers 15 digits, one per array element, then the check digit, and packs them in pairs into 8
// bytes. Elements that no step sets stay 0 and still count as 10 in the check sum. The streams
// read here are left at position 0.
int32_t ComposeCIDReceiverTrouble(const OutputFormatOptions& Options,
                                  foundation::TStream* EventCode, int32_t EventID,
                                  foundation::TStream* Res, foundation::TStream* AccountNo,
                                  int32_t ZoneNo) {
  if (Res == nullptr) return HVNET_E_FAIL;
  uint8_t digits[16] = {};  // the record's nibbles, high nibble of byte 0 first

  // Account, four characters, each into the nibble of its own index; a character below
  // '0' leaves its nibble at 0.
  std::string account;
  if (AccountNo != nullptr) {
    const Bytes head = ReadHead(AccountNo, 2);
    char text[5];
    // Spells the two packed bytes as four hex characters plus the terminator: 0x12 0x34 becomes
    // "1234".
    std::snprintf(text, sizeof text, "%02X%02X", head[0], head[1]);
    account = text;
  } else {
    Bytes head(4, 0);
    // An account shorter than four characters is filled up with zero bytes, which the loop below
    // skips: "12" gives the digits 1, 2, 0, 0.
    std::copy_n(Options.MonitoringAccountNo.begin(),
                std::min<size_t>(4, Options.MonitoringAccountNo.size()), head.begin());
    account.assign(head.begin(), head.end());
  }
  // Digit A stands for zero in an account, as in the parser's table, so it is stored as 0. The
  // check sum is the same for both.
  std::replace(account.begin(), account.end(), 'A', '0');
  for (size_t i = 0; i < 4; ++i) {
    if (static_cast<unsigned char>(account[i]) < '0') continue;
    digits[i] = DigitValue(account[i]);
  }

  digits[4] = 1;  // message type 18
  digits[5] = 8;

  static constexpr int32_t kRestoreIDs[] = {2, 4, 5, 8, 10, 13, 16, 4100, 4102, 4104, 4133};
  // The listed IDs get qualifier 3, a restore; every other EventID gets 1, a new event.
  digits[6] = std::find(std::begin(kRestoreIDs), std::end(kRestoreIDs), EventID) !=
                      std::end(kRestoreIDs)
                  ? 3
                  : 1;

  // A null EventCode gives three zero bytes here rather than an error.
  const Bytes code = ReadHead(EventCode, 3);
  for (int i = 0; i < 3; ++i) digits[7 + i] = DigitValue(static_cast<char>(code[i]));

  // Without ForcePartition the two group digits keep the 0 they were initialised with.
  if (Options.ForcePartition) {
    const std::string group = netmsg::IntToZeroPaddedText(Options.PartitionNo, 2);
    digits[10] = DigitValue(group[0]);
    digits[11] = DigitValue(group[1]);
  }

  char zone[16];
  // The precision pads with zeros, so zone 7 becomes "007" and the loop below has three characters
  // to read.
  std::snprintf(zone, sizeof zone, "%.3d", ZoneNo);
  for (int i = 0; i < 3; ++i) digits[12 + i] = DigitValue(zone[i]);

  int sum = 0;
  for (int i = 0; i < 15; ++i) sum += CheckValue(digits[i]);
  // Gives 1 to 15, not 0, so the check digit has the same plain value when the parser adds it.
  // Account 1234, type 18, qualifier 1, code 602, group 00, zone 000 sum to 88; 88 % 15 is 13, the
  // check digit is 2 and the total 90.
  digits[15] = static_cast<uint8_t>(15 - sum % 15);

  uint8_t record[8];
  // The even element goes into the high nibble: 1 and 8 become 0x18.
  for (int i = 0; i < 8; ++i) record[i] = static_cast<uint8_t>(digits[2 * i] << 4 | digits[2 * i + 1]);
  // Res is not emptied first, unlike in ReplaceContent, so bytes beyond the eighth stay if it was
  // longer.
  Res->SetPosition(0);
  Res->WriteBuffer(record, sizeof record);
  Res->SetPosition(0);
  return HVNET_S_OK;
}

OutputAnswer ClassifyOutputAnswer(std::span<const uint8_t> Answer) {
  // Must come first, because front() on an empty span is undefined. Bytes after the first are
  // ignored.
  if (Answer.empty()) return OutputAnswer::None;
  switch (Answer.front()) {
    case kOutputAnswerACK: return OutputAnswer::ACK;
    case kOutputAnswerNAK: return OutputAnswer::NAK;
    case kOutputAnswerHeartBeat: return OutputAnswer::HeartBeat;
    default: return OutputAnswer::None;
  }
}
