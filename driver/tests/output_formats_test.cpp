// The automation output formats byte for byte, on the memory stream that raw reporting
// messages carry their data in.
#include "driver/output_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "netmsg/memory_stream.h"

namespace output_formats_test {

using Bytes = std::vector<uint8_t>;

// The device of the worked examples: receiver 1, line 1, header 0A, trailer 14.
OutputFormatOptions Device(TReportingProtocol protocol) {
  // Fields not set here keep the defaults of OutputFormatOptions. The examples without a MAC
  // suffix depend on UseMACAddress being off by default.
  OutputFormatOptions o;
  o.Protocol = protocol;
  o.ReceiverNo = 1;
  o.LineNo = 1;
  o.OutputHeaderID = 0x0A;
  o.OutputTrailerID = 0x14;
  return o;
}

// Zeroes the event first, so raw data shorter than RawEvent is followed by zero bytes. The copy is
// cut to the size of RawEvent, and longer data loses its tail without an error.
TReportingEvent Event(uint16_t formatID, const Bytes& raw) {
  TReportingEvent e;
  std::memset(&e, 0, sizeof e);
  e.FormatID = formatID;
  std::memcpy(e.RawEvent, raw.data(), std::min(raw.size(), sizeof e.RawEvent));
  // These six bytes must agree with kMACSuffix, which spells them in hex.
  const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  std::memcpy(e.MACAddress, mac, 6);
  return e;
}

// Account 3579, type 18, qualifier 1, code 130, group 01, zone 016, check digit E.
const Bytes kCID = {0x35, 0x79, 0x18, 0x11, 0x3A, 0xA1, 0xA1, 0x6E};
// The same with its zero digits stored as nibble 0.
const Bytes kCIDPlainZeros = {0x35, 0x79, 0x18, 0x11, 0x30, 0x01, 0x01, 0x6E};
// Qualifier 6 (check digit 9) and qualifier 4 (check digit B).
const Bytes kCIDStillPresent = {0x35, 0x79, 0x18, 0x61, 0x3A, 0xA1, 0xA1, 0x69};
// The digits and the check digit must add up to a multiple of 15, a zero digit counting as 10.
// With qualifier 1 the digits give 76, and 76 + 14 (E) = 90. Qualifier 4 raises the sum to 79, so
// the check digit drops to 11 (B); qualifier 6 raises it to 81 and leaves 9.
const Bytes kCIDQualifier4 = {0x35, 0x79, 0x18, 0x41, 0x3A, 0xA1, 0xA1, 0x6B};
// Check digit off by one.
const Bytes kCIDBadCheck = {0x35, 0x79, 0x18, 0x11, 0x3A, 0xA1, 0xA1, 0x6D};

// SIA: account "1234" with its command '#', then parity, length, 'N', "ri", partition
// '1', code "BA", zone "001" and parity.
Bytes SIARaw(uint8_t accountLen) {
  // The length byte counts the account characters but not the '#'. It is not limited here, so that
  // a case can pass 9 and build an account one character longer than the 8-byte field of the
  // parsed record.
  Bytes raw = {accountLen, '#'};
  for (uint8_t i = 0; i < accountLen; ++i) raw.push_back(static_cast<uint8_t>('1' + i));
  const Bytes rest = {0x55, 0x07, 'N', 'r', 'i', '1', 'B', 'A', '0', '0', '1', 0x66};
  raw.insert(raw.end(), rest.begin(), rest.end());
  return raw;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Joins the pieces in order. A braced piece such as {0x0A} is a vector holding that one byte, not
// ten zero bytes, because the initializer-list constructor is preferred.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Reads as header, "11 3579 18 E130 01 C016 ", trailer: 26 bytes. The cases patch it by index: 0
// is the header, 1 the receiver, 2 the line and 12 the qualifier, so a change of layout must be
// carried into those indexes.
const Bytes kAdemcoExample = {0x0A, 0x31, 0x31, 0x20, 0x33, 0x35, 0x37, 0x39, 0x20,
                              0x31, 0x38, 0x20, 0x45, 0x31, 0x33, 0x30, 0x20, 0x30,
                              0x31, 0x20, 0x43, 0x30, 0x31, 0x36, 0x20, 0x14};
// Reads as header, "a011 357918113001016", trailer: 22 bytes. The receiver takes two digits at 2
// and 3, the line is at 4, and the qualifier at 12 stays a digit instead of becoming a letter.
const Bytes kRadionicsExample = {0x0A, 0x61, 0x30, 0x31, 0x31, 0x20, 0x33, 0x35,
                                 0x37, 0x39, 0x31, 0x38, 0x31, 0x31, 0x33, 0x30,
                                 0x30, 0x31, 0x30, 0x31, 0x36, 0x14};
// Reads as header, "5011 183579E13001016", trailer: 22 bytes. The format identifier 18 stands
// before the account here, yet the receiver, line and qualifier fall on the same indexes as in the
// Radionics example.
const Bytes kSurGardExample = {0x0A, 0x35, 0x30, 0x31, 0x31, 0x20, 0x31, 0x38,
                               0x33, 0x35, 0x37, 0x39, 0x45, 0x31, 0x33, 0x30,
                               0x30, 0x31, 0x30, 0x31, 0x36, 0x14};
const Bytes kMACSuffix = Text(" 00:1A:2B:3C:4D:5E");

// Works on its own copy, so the shared examples stay unchanged and calls can be nested to patch
// two bytes. An index past the end throws through at() instead of writing outside the message.
Bytes With(Bytes message, size_t pos, uint8_t value) {
  message.at(pos) = value;
  return message;
}

// Needs a message of at least one byte, since it starts copying at the second.
Bytes WithoutHeader(const Bytes& message) { return Bytes(message.begin() + 1, message.end()); }

// One call of ConvertEvent: its input, the code it must return and the bytes it must leave. A
// failing case states its bytes too, because some failures keep the old stream and others do not.
struct ConvertCase {
  const char* name;
  OutputFormatOptions options;
  TReportingEvent event;
  int32_t result;
  Bytes expected;  // the stream afterwards; it starts as "old"
};

// Header 0 separates the formats: Ademco 685 still sends the zero byte, while the other two leave
// the header out and the message becomes one byte shorter.
OutputFormatOptions HeaderZero(TReportingProtocol p) {
  OutputFormatOptions o = Device(p);
  o.OutputHeaderID = 0;
  return o;
}
OutputFormatOptions Line(TReportingProtocol p, uint8_t line) {
  OutputFormatOptions o = Device(p);
  o.LineNo = line;
  return o;
}
// Receiver 123 shows the two widths. Ademco 685 has one character for it, and 123 is out of range,
// giving 0x00; the two-digit formats keep the last two digits, "23".
OutputFormatOptions Receiver(TReportingProtocol p, uint8_t receiver) {
  OutputFormatOptions o = Device(p);
  o.ReceiverNo = receiver;
  return o;
}
OutputFormatOptions ReceiverAndLine(TReportingProtocol p, uint8_t receiver, uint8_t line) {
  OutputFormatOptions o = Device(p);
  o.ReceiverNo = receiver;
  o.LineNo = line;
  return o;
}
OutputFormatOptions WithMAC(TReportingProtocol p) {
  OutputFormatOptions o = Device(p);
  o.UseMACAddress = true;
  return o;
}

// Marks a stream that was not written to: where it is still expected afterwards, the call must
// have stopped before replacing the contents.
const Bytes kOld = Text("old");

// Runs each case through both forms of ConvertEvent, the one that writes a stream and the one that
// builds an OutputMessage, and holds them to the same bytes.
TEST(ConvertEvent, MessagesByteForByte) {
  const TReportingEvent cid = Event(kEventFormatContactID, kCID);
  const TReportingEvent sia4 = Event(kEventFormatSIA, SIARaw(4));
  // An event that fails to parse keeps the old stream and gets no MAC suffix, even with the option
  // on. SIA in Ademco 685 parses but has no form there: the stream is emptied, the suffix is still
  // added, and the error is returned. Without a protocol nothing is replaced, so a suffix lands
  // behind "old" and the result is success.
  const ConvertCase cases[] = {
      {"Ademco 685 example", Device(tdpADEMCO685), cid, HVNET_S_OK, kAdemcoExample},
      {"Radionics 6500 example", Device(tdpRadionix6500), cid, HVNET_S_OK, kRadionicsExample},
      {"Sur-Gard MLR2-DG example", Device(tdpSurGardMLR2DG), cid, HVNET_S_OK, kSurGardExample},
      {"zero digits as nibble 0", Device(tdpADEMCO685),
       Event(kEventFormatContactID, kCIDPlainZeros), HVNET_S_OK, kAdemcoExample},
      {"Ademco 685 keeps a zero header", HeaderZero(tdpADEMCO685), cid, HVNET_S_OK,
       With(kAdemcoExample, 0, 0x00)},
      {"Radionics 6500 drops a zero header", HeaderZero(tdpRadionix6500), cid, HVNET_S_OK,
       WithoutHeader(kRadionicsExample)},
      {"Sur-Gard MLR2-DG drops a zero header", HeaderZero(tdpSurGardMLR2DG), cid, HVNET_S_OK,
       WithoutHeader(kSurGardExample)},
      {"qualifier 6 in Ademco 685", Device(tdpADEMCO685),
       Event(kEventFormatContactID, kCIDStillPresent), HVNET_S_OK,
       With(kAdemcoExample, 12, 'P')},
      {"qualifier 6 in Radionics 6500", Device(tdpRadionix6500),
       Event(kEventFormatContactID, kCIDStillPresent), HVNET_S_OK,
       With(kRadionicsExample, 12, '6')},
      {"qualifier 6 in Sur-Gard MLR2-DG", Device(tdpSurGardMLR2DG),
       Event(kEventFormatContactID, kCIDStillPresent), HVNET_S_OK,
       With(kSurGardExample, 12, 'P')},
      {"qualifier 4 in Ademco 685", Device(tdpADEMCO685),
       Event(kEventFormatContactID, kCIDQualifier4), HVNET_S_OK,
       With(kAdemcoExample, 12, 0x00)},
      {"qualifier 4 in Sur-Gard MLR2-DG", Device(tdpSurGardMLR2DG),
       Event(kEventFormatContactID, kCIDQualifier4), HVNET_S_OK,
       With(kSurGardExample, 12, 'E')},
      {"line 0 in Ademco 685", Line(tdpADEMCO685, 0), cid, HVNET_S_OK,
       With(kAdemcoExample, 2, 0x00)},
      {"line 0 in Radionics 6500", Line(tdpRadionix6500, 0), cid, HVNET_S_OK,
       With(kRadionicsExample, 4, 'Y')},
      {"line 0 in Sur-Gard MLR2-DG", Line(tdpSurGardMLR2DG, 0), cid, HVNET_S_OK,
       With(kSurGardExample, 4, 0x00)},
      {"line 15 in Ademco 685", Line(tdpADEMCO685, 15), cid, HVNET_S_OK,
       With(kAdemcoExample, 2, 'F')},
      {"line 15 in Radionics 6500", Line(tdpRadionix6500, 15), cid, HVNET_S_OK,
       With(kRadionicsExample, 4, 'F')},
      {"line 15 in Sur-Gard MLR2-DG", Line(tdpSurGardMLR2DG, 15), cid, HVNET_S_OK,
       With(kSurGardExample, 4, 0x00)},
      {"line 34 in Radionics 6500", Line(tdpRadionix6500, 34), cid, HVNET_S_OK,
       With(kRadionicsExample, 4, 'Y')},
      {"receiver 123 in Ademco 685", Receiver(tdpADEMCO685, 123), cid, HVNET_S_OK,
       With(kAdemcoExample, 1, 0x00)},
      {"receiver 123 in Radionics 6500", Receiver(tdpRadionix6500, 123), cid, HVNET_S_OK,
       With(With(kRadionicsExample, 2, '2'), 3, '3')},
      {"receiver 123 in Sur-Gard MLR2-DG", Receiver(tdpSurGardMLR2DG, 123), cid, HVNET_S_OK,
       With(With(kSurGardExample, 2, '2'), 3, '3')},
      {"SIA in Radionics 6500", Device(tdpRadionix6500), sia4, HVNET_S_OK,
       Cat({{0x0A}, Text("S011 #1234|Nri1BA001"), {0x14}})},
      {"SIA in Sur-Gard MLR2-DG", Device(tdpSurGardMLR2DG), sia4, HVNET_S_OK,
       Cat({{0x0A}, Text("S011 [#1234|Nri1BA001]"), {0x14}})},
      {"SIA with an 8-character account", Device(tdpRadionix6500),
       Event(kEventFormatSIA, SIARaw(8)), HVNET_S_OK,
       Cat({{0x0A}, Text("S011 #12345678|Nri1BA001"), {0x14}})},
      {"SIA in Radionics 6500 without header", HeaderZero(tdpRadionix6500), sia4, HVNET_S_OK,
       Cat({Text("S011 #1234|Nri1BA001"), {0x14}})},
      {"SIA cannot be Ademco 685", Device(tdpADEMCO685), sia4, E_HVNET_INVALID_EVENT_FORMAT,
       {}},
      {"SIA in Ademco 685 still gets the MAC suffix", WithMAC(tdpADEMCO685), sia4,
       E_HVNET_INVALID_EVENT_FORMAT, kMACSuffix},
      {"SIA account longer than its field", Device(tdpRadionix6500),
       Event(kEventFormatSIA, SIARaw(9)), E_HVNET_INVALID_EVENT_FORMAT, kOld},
      {"SIA account length 255", WithMAC(tdpSurGardMLR2DG),
       Event(kEventFormatSIA, {0xFF, '#', '1'}), E_HVNET_INVALID_EVENT_FORMAT, kOld},
      {"MAC suffix after the trailer", WithMAC(tdpADEMCO685), cid, HVNET_S_OK,
       Cat({kAdemcoExample, kMACSuffix})},
      {"MAC suffix in Sur-Gard MLR2-DG", WithMAC(tdpSurGardMLR2DG), cid, HVNET_S_OK,
       Cat({kSurGardExample, kMACSuffix})},
      {"wrong check digit", WithMAC(tdpADEMCO685), Event(kEventFormatContactID, kCIDBadCheck),
       E_HVNET_INVALID_EVENT_CRC, kOld},
      {"no protocol", Device(tdpNone), cid, HVNET_S_OK, kOld},
      {"no protocol with MAC suffix", WithMAC(tdpNone), cid, HVNET_S_OK,
       Cat({kOld, kMACSuffix})},
      {"unknown format id", WithMAC(tdpADEMCO685), Event(2, kCID), HVNET_E_FAIL, kOld},
      {"the longest message: SIA, 8-character account, MAC suffix", WithMAC(tdpSurGardMLR2DG),
       Event(kEventFormatSIA, SIARaw(8)), HVNET_S_OK,
       Cat({{0x0A}, Text("S011 [#12345678|Nri1BA001]"), {0x14}, kMACSuffix})},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    netmsg::TNXMemoryStream stream;
    stream.Assign(kOld);
    EXPECT_EQ(ConvertEvent(c.options, c.event, &stream), c.result);
    EXPECT_EQ(stream.Bytes(), c.expected);
    // The stream has to be rewound, so that a reader gets the message from its first byte without
    // seeking.
    EXPECT_EQ(stream.Position(), 0);
    // Built in place, over a message left from another event: the bytes the stream form
    // writes over an empty stream.
    OutputMessage message;
    // Fills the message with the longest output, 46 bytes, before the case runs. Bytes or a size
    // left over from it would then show up in any shorter result.
    ASSERT_EQ(ConvertEvent(WithMAC(tdpSurGardMLR2DG), Event(kEventFormatSIA, SIARaw(8)), message),
              HVNET_S_OK);
    EXPECT_EQ(ConvertEvent(c.options, c.event, message), c.result);
    // The size test must come first: std::equal reads as many bytes as kOld has, which would run
    // past the end of an empty expectation.
    const bool keptOld = c.expected.size() >= kOld.size() &&
                         std::equal(kOld.begin(), kOld.end(), c.expected.begin());
    // An OutputMessage starts empty, so "old" is taken off the expectation. A case expecting just
    // "old" becomes an empty message, and "old" plus the MAC suffix becomes the 18 suffix bytes.
    const Bytes expected(c.expected.begin() + (keptOld ? kOld.size() : 0), c.expected.end());
    EXPECT_EQ(Bytes(message.data(), message.data() + message.size()), expected);
  }
}

TEST(ConvertEvent, ReplacesALongerMessageLeftInTheStream) {
  netmsg::TNXMemoryStream stream;
  ASSERT_EQ(ConvertEvent(WithMAC(tdpADEMCO685), Event(kEventFormatContactID, kCID), &stream),
            HVNET_S_OK);
  // 26 bytes of the Ademco example and 18 of the MAC suffix. The next message has 22, so the
  // stream must shrink, or half of this one would remain behind it.
  ASSERT_EQ(stream.Size(), 44);
  ASSERT_EQ(ConvertEvent(Device(tdpRadionix6500), Event(kEventFormatContactID, kCID), &stream),
            HVNET_S_OK);
  EXPECT_EQ(stream.Bytes(), kRadionicsExample);
}

// Each entry point that writes to a stream must report a null one as HVNET_E_FAIL instead of using
// it.
TEST(ConvertEvent, MissingStreamFails) {
  const TReportingEvent cid = Event(kEventFormatContactID, kCID);
  const OutputFormatOptions o = Device(tdpADEMCO685);
  EXPECT_EQ(ConvertEvent(o, cid, nullptr), HVNET_E_FAIL);
  TIN_AdemcoCID_Format record{};
  // The record has to be a valid one, so that the failures below can come from the null stream
  // alone.
  ASSERT_EQ(ParseCIDEvent(cid, record), HVNET_S_OK);
  EXPECT_EQ(ConvertEventToAdemco685(o, record, nullptr), HVNET_E_FAIL);
  EXPECT_EQ(ConvertEventToRadionix6500(o, record, nullptr), HVNET_E_FAIL);
  EXPECT_EQ(ConvertEventToSureGardMLR2DG(o, record, nullptr), HVNET_E_FAIL);
  EXPECT_EQ(TestMessage(o, nullptr), HVNET_E_FAIL);
  EXPECT_EQ(ComposeCIDReceiverTrouble(o, nullptr, 1, nullptr, nullptr, 0), HVNET_E_FAIL);
}

// Takes the width from the caller because the record's fields are compared by length, without
// relying on a terminating zero.
std::string Chars(const char* field, size_t n) { return std::string(field, n); }

TEST(ParseCIDEvent, FieldsAndCheckDigit) {
  TIN_AdemcoCID_Format r{};
  // Each nibble becomes one character, and nibble A reads as '0': 3A A1 A1 6E splits into the last
  // two code digits "30", group "01", zone "016" and check digit E.
  ASSERT_EQ(ParseCIDEvent(Event(0, kCID), r), HVNET_S_OK);
  EXPECT_EQ(Chars(r.account, 4), "3579");
  EXPECT_EQ(Chars(r.format_identifier, 2), "18");
  EXPECT_EQ(r.event_qual, '1');
  EXPECT_EQ(Chars(r.event_code, 3), "130");
  EXPECT_EQ(Chars(r.grp_nbr, 2), "01");
  EXPECT_EQ(Chars(r.zone_nbr, 3), "016");
  EXPECT_EQ(r.CRC, 'E');

  // Check digit A (zone 010): the check digit reads '0'.
  ASSERT_EQ(ParseCIDEvent(Event(0, {0x35, 0x79, 0x18, 0x11, 0x3A, 0xA1, 0xA1, 0xAA}), r),
            HVNET_S_OK);
  // Zone nibbles A, 1, A bring the digit sum to 80, so the check digit is 10, which completes 90
  // and is stored as '0' like any other nibble A.
  EXPECT_EQ(Chars(r.zone_nbr, 3), "010");
  EXPECT_EQ(r.CRC, '0');

  // A failed check leaves the record as it was.
  TIN_AdemcoCID_Format before = r;
  // The record still holds zone 010 from the call before, while this event carries zone 016, so
  // fields written before the check would be caught by the comparison.
  EXPECT_EQ(ParseCIDEvent(Event(0, kCIDBadCheck), r), E_HVNET_INVALID_EVENT_CRC);
  EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
}

TEST(ParseSIAEvent, FieldsInRawOrder) {
  TIN_SIA_Format r;
  // Filled with 0xEE so that bytes the parser does not write stand out. The four unused account
  // bytes must come back as zeros.
  std::memset(&r, 0xEE, sizeof r);
  ASSERT_EQ(ParseSIAEvent(Event(1, SIARaw(4)), r), HVNET_S_OK);
  EXPECT_EQ(r.account_len, 4);
  EXPECT_EQ(r.account_cmd, '#');
  // The explicit length 8 is needed: without it the literal would end at its first zero byte and
  // the padding would not be compared.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.account), 8), std::string("1234\0\0\0\0", 8));
  EXPECT_EQ(r.account_parity, 0x55);
  EXPECT_EQ(r.event_len, 0x07);
  EXPECT_EQ(r.event_cmd, 'N');
  EXPECT_EQ(r.mod_code_pkts[1], 'i');
  EXPECT_EQ(r.partition, '1');
  EXPECT_EQ(r.event_code[0], 'B');
  EXPECT_EQ(r.zone[2], '1');
  EXPECT_EQ(r.event_parity, 0x66);

  // Nine characters do not fit the 8-byte account, so the length byte is refused rather than cut
  // to fit.
  EXPECT_EQ(ParseSIAEvent(Event(1, SIARaw(9)), r), E_HVNET_INVALID_EVENT_FORMAT);
}

// One number, the highest value the format accepts for it, and the character that must be sent.
struct DigitCase {
  TReportingProtocol protocol;
  int n;
  int maximum;
  uint8_t expected;
};

// Values 1 to 9 give their digit and letters follow from 10, so 35 is 'A' + 25 = 'Z' and 33 is
// 'X'. Zero and values above the maximum give 0x00, but 'Y' in Radionics 6500.
TEST(ProtocolDigitChar, RangesPerFormat) {
  const DigitCase cases[] = {
      {tdpADEMCO685, 1, 35, '1'},     {tdpADEMCO685, 9, 35, '9'},
      {tdpADEMCO685, 10, 35, 'A'},    {tdpADEMCO685, 35, 35, 'Z'},
      {tdpADEMCO685, 36, 35, 0x00},   {tdpADEMCO685, 0, 35, 0x00},
      {tdpRadionix6500, 33, 33, 'X'}, {tdpRadionix6500, 34, 33, 'Y'},
      {tdpRadionix6500, 0, 33, 'Y'},  {tdpSurGardMLR2DG, 14, 14, 'E'},
      {tdpSurGardMLR2DG, 15, 14, 0x00},
  };
  for (const DigitCase& c : cases) {
    EXPECT_EQ(ProtocolDigitChar(c.protocol, c.n, c.maximum), c.expected)
        << c.protocol << " " << c.n;
  }
}

struct TestMessageCase {
  const char* name;
  OutputFormatOptions options;
  int32_t result;
  Bytes expected;
};

// Unlike ConvertEvent, TestMessage fails when no protocol is set, and it then leaves the stream as
// it was.
TEST(TestMessage, PerFormat) {
  const TestMessageCase cases[] = {
      {"Ademco 685", Device(tdpADEMCO685), HVNET_S_OK,
       Cat({{0x0A}, Text("00 OKAY @"), {0x14}})},
      {"Ademco 685 keeps a zero header", HeaderZero(tdpADEMCO685), HVNET_S_OK,
       Cat({{0x00}, Text("00 OKAY @"), {0x14}})},
      {"Radionics 6500", Receiver(tdpRadionix6500, 7), HVNET_S_OK,
       Cat({{0x0A}, Text("1070           @    "), {0x14}})},
      {"Radionics 6500 without header", HeaderZero(tdpRadionix6500), HVNET_S_OK,
       Cat({Text("1010           @    "), {0x14}})},
      {"Sur-Gard MLR2-DG ignores receiver and line", ReceiverAndLine(tdpSurGardMLR2DG, 42, 5),
       HVNET_S_OK, Cat({{0x0A}, Text("1011           @    "), {0x14}})},
      {"Sur-Gard MLR2-DG without header", HeaderZero(tdpSurGardMLR2DG), HVNET_S_OK,
       Cat({Text("1011           @    "), {0x14}})},
      {"no protocol", Device(tdpNone), HVNET_E_FAIL, kOld},
  };
  for (const TestMessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    netmsg::TNXMemoryStream stream;
    stream.Assign(kOld);
    EXPECT_EQ(TestMessage(c.options, &stream), c.result);
    EXPECT_EQ(stream.Bytes(), c.expected);
    EXPECT_EQ(stream.Position(), 0);
  }
  // One stream takes both messages in turn. Each is 20 characters plus header and trailer, so a
  // size of 44 after the second would mean it had been appended.
  netmsg::TNXMemoryStream stream;
  ASSERT_EQ(TestMessage(Device(tdpRadionix6500), &stream), HVNET_S_OK);
  EXPECT_EQ(stream.Size(), 22);
  ASSERT_EQ(TestMessage(Device(tdpSurGardMLR2DG), &stream), HVNET_S_OK);
  EXPECT_EQ(stream.Size(), 22);
}

// For accountNo and eventCode a null pointer and an empty string differ: null passes no stream at
// all, and "" passes an empty one.
struct TroubleCase {
  const char* name;
  bool forcePartition;
  uint8_t partitionNo;
  Bytes monitoringAccount;
  const char* accountNo;  // bytes of the AccountNo stream, or none
  const char* eventCode;  // characters of the EventCode stream, or none
  // Selects the qualifier: in these cases 3 and 17 give qualifier 1, while 2 and 4100 give 3.
  int32_t eventID;
  // Written as decimal digits, filled with zeros to three and cut after the third: 16 becomes 016
  // and 2048 becomes 204.
  int32_t zoneNo;
  Bytes expected;
};

TEST(ComposeCIDReceiverTrouble, RecordsPassTheContactIDCheck) {
  // The monitoring account is used when no account stream is passed; an empty stream gives account
  // 0000 instead of falling back to it. For the forced partition 3 the digits add up to 103, zeros
  // counting as 10, so the check digit is 2, reaching 105.
  const TroubleCase cases[] = {
      {"restore with the monitoring account", false, 0, Text("9876"), nullptr, "350", 2, 0,
       {0x98, 0x76, 0x18, 0x33, 0x50, 0x00, 0x00, 0x0A}},
      {"forced partition 3", true, 3, Text("9876"), nullptr, "350", 2, 0,
       {0x98, 0x76, 0x18, 0x33, 0x50, 0x03, 0x00, 0x02}},
      {"new event, zone 2048 keeps 204", false, 0, Text("9876"), nullptr, "350", 17, 2048,
       {0x98, 0x76, 0x18, 0x13, 0x50, 0x00, 0x20, 0x4B}},
      {"account of a panel, no event code", false, 0, Text("9876"), "\x12\x3A", nullptr, 4100,
       5, {0x12, 0x30, 0x18, 0x30, 0x00, 0x00, 0x00, 0x52}},
      {"account of a panel without a number", false, 0, Text("9876"), "", "350", 17, 0,
       {0x00, 0x00, 0x18, 0x13, 0x50, 0x00, 0x00, 0x02}},
      {"empty monitoring account", false, 0, {}, nullptr, "130", 3, 16,
       {0x00, 0x00, 0x18, 0x11, 0x30, 0x00, 0x01, 0x64}},
      {"characters below 0 are skipped in place", false, 0, Text(" 1 2"), nullptr, "130", 3,
       16, {0x01, 0x02, 0x18, 0x11, 0x30, 0x00, 0x01, 0x66}},
  };
  for (const TroubleCase& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFormatOptions o = Device(tdpADEMCO685);
    o.ForcePartition = c.forcePartition;
    o.PartitionNo = c.partitionNo;
    o.MonitoringAccountNo = c.monitoringAccount;
    netmsg::TNXMemoryStream code, account, res;
    if (c.eventCode) code.Assign(Text(c.eventCode));
    if (c.accountNo) account.Assign(Text(c.accountNo));
    // Moved off the start on purpose: the full code "350" is still expected, so the result must
    // not depend on where the caller left the position.
    code.SetPosition(1);
    ASSERT_EQ(ComposeCIDReceiverTrouble(o, c.eventCode ? &code : nullptr, c.eventID, &res,
                                        c.accountNo ? &account : nullptr, c.zoneNo),
              HVNET_S_OK);
    EXPECT_EQ(res.Bytes(), c.expected);
    EXPECT_EQ(res.Position(), 0);
    TIN_AdemcoCID_Format record{};
    // Feeds the composed record back through the parser, which recomputes the check digit
    // independently of the expected bytes.
    EXPECT_EQ(ParseCIDEvent(Event(0, res.Bytes()), record), HVNET_S_OK);
  }
}

TEST(ClassifyOutputAnswer, FirstByteDecides) {
  // A byte that is no known answer gives None even when an ACK follows it, as in 3F 06, and an
  // empty answer gives None as well.
  const struct {
    Bytes answer;
    OutputAnswer meaning;
  } cases[] = {
      {{}, OutputAnswer::None},
      {{0x06}, OutputAnswer::ACK},
      {{0x15}, OutputAnswer::NAK},
      {{0x53}, OutputAnswer::HeartBeat},
      {{0x3F, 0x06}, OutputAnswer::None},
      {{0x06, 0x15}, OutputAnswer::ACK},
      {{0x15, 0x06}, OutputAnswer::NAK},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyOutputAnswer(c.answer), c.meaning);
}

}  // namespace output_formats_test
