#include "driver/output_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "netmsg/memory_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kSpace = 0x20;

// A message being built, in a buffer of its own: an event goes out with each send, and a
// message built on the heap cost an allocation and a free each time. The longest message (a
// SIA event with the longest account) is well within the buffer.
class Message {
 public:
  void push_back(uint8_t byte) { data_[size_++] = byte; }
  template <typename T>
  void append(const T* first, const T* last) {
    for (; first != last; ++first) data_[size_++] = static_cast<uint8_t>(*first);
  }
  void erase_front() {
    std::memmove(data_, data_ + 1, size_ - 1);
    --size_;
  }
  bool empty() const { return size_ == 0; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  static constexpr size_t kRoom = 64;
  static_assert(kRoom >= 24 + sizeof(TIN_SIA_Format::account));
  uint8_t data_[kRoom];
  size_t size_ = 0;
};

Message NewMessage() { return Message(); }

// Replaces the stream's content by the message and rewinds it. A stream reused for several
// messages must not keep the tail of a longer one behind a shorter one.
void ReplaceContent(foundation::TStream& stream, const Message& message) {
  stream.SetSize(0);
  stream.SetPosition(0);
  if (!message.empty()) stream.WriteBuffer(message.data(), static_cast<int64_t>(message.size()));
  stream.SetPosition(0);
}

void Append(Message& out, const char* text) { out.append(text, text + std::strlen(text)); }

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
  out.push_back(static_cast<uint8_t>('0' + receiverNo / 10 % 10));
  out.push_back(static_cast<uint8_t>('0' + receiverNo % 10));
}

// Radionics 6500 and Sur-Gard MLR2-DG leave out a header byte of 0.
void DropZeroHeader(const OutputFormatOptions& options, Message& message) {
  if (options.OutputHeaderID == 0 && !message.empty()) message.erase_front();
}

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
  stream->Read(bytes.data(), static_cast<int64_t>(count));
  stream->SetPosition(0);
  return bytes;
}

uint8_t DigitValue(char c) { return netmsg::HexDigitsToByte(std::string(1, c)); }

// Contact ID digit sum: a digit of value 0 counts as 10.
int CheckValue(uint8_t digit) { return digit == 0 ? 10 : digit; }

}  // namespace

uint8_t ProtocolDigitChar(TReportingProtocol Protocol, int N, int Maximum) {
  if (N >= 1 && N <= 9) return static_cast<uint8_t>('0' + N);
  if (N >= 10 && N <= Maximum) return static_cast<uint8_t>('A' + (N - 10));
  return Protocol == tdpRadionix6500 ? 'Y' : 0x00;
}

int32_t ParseCIDEvent(const TReportingEvent& Event, TIN_AdemcoCID_Format& Record) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  uint8_t digits[16];
  for (int i = 0; i < 8; ++i) {
    digits[2 * i] = Event.RawEvent[i] >> 4;
    digits[2 * i + 1] = Event.RawEvent[i] & 0x0F;
  }
  int sum = digits[15];  // the check digit counts with its plain value
  for (int i = 0; i < 15; ++i) sum += CheckValue(digits[i]);
  if (sum % 15 != 0) return E_HVNET_INVALID_EVENT_CRC;

  char text[16];
  for (int i = 0; i < 16; ++i) text[i] = digits[i] == 0x0A ? '0' : kHex[digits[i]];
  std::memcpy(&Record, text, sizeof text);
  return HVNET_S_OK;
}

int32_t ParseSIAEvent(const TReportingEvent& Event, TIN_SIA_Format& Record) {
  std::memset(&Record, 0, sizeof Record);
  const uint8_t* raw = Event.RawEvent;
  const size_t n = raw[0];
  // Raw events come from panels: an account that does not fit its field is refused
  // rather than cut, so that the automation software never gets a wrong account.
  if (n > kSIAAccountMax) return E_HVNET_INVALID_EVENT_FORMAT;
  size_t at = 0;
  Record.account_len = raw[at++];
  Record.account_cmd = raw[at++];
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

int32_t ConvertEventToAdemco685(const OutputFormatOptions& Options,
                                const TIN_AdemcoCID_Format& Record, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m = NewMessage();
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
  ReplaceContent(*Stream, m);
  return HVNET_S_OK;
}

int32_t ConvertEventToAdemco685(const OutputFormatOptions& Options, const TIN_SIA_Format& Record,
                                foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  ReplaceContent(*Stream, Message());
  return E_HVNET_INVALID_EVENT_FORMAT;
}

// Header, format letter, receiver digits, line digit and a space: how every Radionics and
// Sur-Gard event message begins.
static Message BeginEventMessage(const OutputFormatOptions& options, char kind, TReportingProtocol protocol,
                        int maximum) {
  Message m = NewMessage();
  m.push_back(options.OutputHeaderID);
  m.push_back(static_cast<uint8_t>(kind));
  AppendReceiverDigits(m, options.ReceiverNo);
  m.push_back(ProtocolDigitChar(protocol, options.LineNo, maximum));
  m.push_back(kSpace);
  return m;
}

// The trailer, then the message replaces the stream's contents (event and test messages).
static int32_t FinishOutputMessage(const OutputFormatOptions& options, Message& m, foundation::TStream& stream) {
  m.push_back(options.OutputTrailerID);
  DropZeroHeader(options, m);
  ReplaceContent(stream, m);
  return HVNET_S_OK;
}

int32_t ConvertEventToRadionix6500(const OutputFormatOptions& Options,
                                   const TIN_AdemcoCID_Format& Record,
                                   foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m = BeginEventMessage(Options, 'a', tdpRadionix6500, 33);
  AppendField(m, Record.account);
  Append(m, "18");
  m.push_back(static_cast<uint8_t>(Record.event_qual));
  AppendField(m, Record.event_code);
  AppendField(m, Record.grp_nbr);
  AppendField(m, Record.zone_nbr);
  return FinishOutputMessage(Options, m, *Stream);
}

int32_t ConvertEventToRadionix6500(const OutputFormatOptions& Options,
                                   const TIN_SIA_Format& Record, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  if (Record.account_len > kSIAAccountMax) return E_HVNET_INVALID_EVENT_FORMAT;
  Message m = BeginEventMessage(Options, 'S', tdpRadionix6500, 33);
  m.push_back(Record.account_cmd);
  m.append(Record.account, Record.account + Record.account_len);
  m.push_back('|');
  m.push_back(Record.event_cmd);
  AppendField(m, Record.mod_code_pkts);
  m.push_back(Record.partition);
  AppendField(m, Record.event_code);
  AppendField(m, Record.zone);
  return FinishOutputMessage(Options, m, *Stream);
}

int32_t ConvertEventToSureGardMLR2DG(const OutputFormatOptions& Options,
                                     const TIN_AdemcoCID_Format& Record,
                                     foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m = BeginEventMessage(Options, '5', tdpSurGardMLR2DG, 14);
  Append(m, "18");
  AppendField(m, Record.account);
  m.push_back(QualifierLetter(Record.event_qual, 'E'));
  AppendField(m, Record.event_code);
  AppendField(m, Record.grp_nbr);
  AppendField(m, Record.zone_nbr);
  return FinishOutputMessage(Options, m, *Stream);
}

int32_t ConvertEventToSureGardMLR2DG(const OutputFormatOptions& Options,
                                     const TIN_SIA_Format& Record, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  if (Record.account_len > kSIAAccountMax) return E_HVNET_INVALID_EVENT_FORMAT;
  Message m = BeginEventMessage(Options, 'S', tdpSurGardMLR2DG, 14);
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
  return FinishOutputMessage(Options, m, *Stream);
}

int32_t ConvertEvent(const OutputFormatOptions& Options, const TReportingEvent& Event,
                     foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  int32_t result = HVNET_S_OK;
  if (Event.FormatID == kEventFormatContactID) {
    TIN_AdemcoCID_Format record{};
    const int32_t parsed = ParseCIDEvent(Event, record);
    if (parsed != HVNET_S_OK) return parsed;
    switch (Options.Protocol) {
      case tdpADEMCO685: result = ConvertEventToAdemco685(Options, record, Stream); break;
      case tdpRadionix6500: result = ConvertEventToRadionix6500(Options, record, Stream); break;
      case tdpSurGardMLR2DG: result = ConvertEventToSureGardMLR2DG(Options, record, Stream); break;
      default: break;
    }
  } else if (Event.FormatID == kEventFormatSIA) {
    TIN_SIA_Format record{};
    const int32_t parsed = ParseSIAEvent(Event, record);
    if (parsed != HVNET_S_OK) return parsed;
    switch (Options.Protocol) {
      case tdpADEMCO685: result = ConvertEventToAdemco685(Options, record, Stream); break;
      case tdpRadionix6500: result = ConvertEventToRadionix6500(Options, record, Stream); break;
      case tdpSurGardMLR2DG: result = ConvertEventToSureGardMLR2DG(Options, record, Stream); break;
      default: break;
    }
  } else {
    return HVNET_E_FAIL;
  }

  if (Options.UseMACAddress) {
    // " XX:XX:XX:XX:XX:XX", upper-case hex.
    static constexpr char kHex[] = "0123456789ABCDEF";
    char suffix[18];
    const uint8_t* mac = Event.MACAddress;
    for (int i = 0; i < 6; ++i) {
      suffix[3 * i] = i == 0 ? ' ' : ':';
      suffix[3 * i + 1] = kHex[mac[i] >> 4];
      suffix[3 * i + 2] = kHex[mac[i] & 0x0F];
    }
    Stream->SetPosition(Stream->Size());
    Stream->WriteBuffer(suffix, 18);
    Stream->SetPosition(0);
  }
  return result;
}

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
  Append(m, "0           @    ");
  return FinishOutputMessage(Options, m, *Stream);
}

int32_t TestMessageSurGardMLR2DG(const OutputFormatOptions& Options, foundation::TStream* Stream) {
  if (Stream == nullptr) return HVNET_E_FAIL;
  Message m = NewMessage();
  m.push_back(Options.OutputHeaderID);
  Append(m, "1011           @    ");
  return FinishOutputMessage(Options, m, *Stream);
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
    std::snprintf(text, sizeof text, "%02X%02X", head[0], head[1]);
    account = text;
  } else {
    Bytes head(4, 0);
    std::copy_n(Options.MonitoringAccountNo.begin(),
                std::min<size_t>(4, Options.MonitoringAccountNo.size()), head.begin());
    account.assign(head.begin(), head.end());
  }
  std::replace(account.begin(), account.end(), 'A', '0');
  for (size_t i = 0; i < 4; ++i) {
    if (static_cast<unsigned char>(account[i]) < '0') continue;
    digits[i] = DigitValue(account[i]);
  }

  digits[4] = 1;  // message type 18
  digits[5] = 8;

  static constexpr int32_t kRestoreIDs[] = {2, 4, 5, 8, 10, 13, 16, 4100, 4102, 4104, 4133};
  digits[6] = std::find(std::begin(kRestoreIDs), std::end(kRestoreIDs), EventID) !=
                      std::end(kRestoreIDs)
                  ? 3
                  : 1;

  const Bytes code = ReadHead(EventCode, 3);
  for (int i = 0; i < 3; ++i) digits[7 + i] = DigitValue(static_cast<char>(code[i]));

  if (Options.ForcePartition) {
    const std::string group = netmsg::IntToZeroPaddedText(Options.PartitionNo, 2);
    digits[10] = DigitValue(group[0]);
    digits[11] = DigitValue(group[1]);
  }

  char zone[16];
  std::snprintf(zone, sizeof zone, "%.3d", ZoneNo);
  for (int i = 0; i < 3; ++i) digits[12 + i] = DigitValue(zone[i]);

  int sum = 0;
  for (int i = 0; i < 15; ++i) sum += CheckValue(digits[i]);
  digits[15] = static_cast<uint8_t>(15 - sum % 15);

  uint8_t record[8];
  for (int i = 0; i < 8; ++i) record[i] = static_cast<uint8_t>(digits[2 * i] << 4 | digits[2 * i + 1]);
  Res->SetPosition(0);
  Res->WriteBuffer(record, sizeof record);
  Res->SetPosition(0);
  return HVNET_S_OK;
}

OutputAnswer ClassifyOutputAnswer(std::span<const uint8_t> Answer) {
  if (Answer.empty()) return OutputAnswer::None;
  switch (Answer.front()) {
    case kOutputAnswerACK: return OutputAnswer::ACK;
    case kOutputAnswerNAK: return OutputAnswer::NAK;
    case kOutputAnswerHeartBeat: return OutputAnswer::HeartBeat;
    default: return OutputAnswer::None;
  }
}
