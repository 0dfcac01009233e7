// Reporting frames as bytes: CRC, sum, padding, base64 and the SMS wrapping, cipher
// selectors and password keys, header checks and the body lengths the handlers need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/reporting_frames.h"
#include "tools/peers/ip_module_sim.h"

namespace reporting_frames_test {

// Checks how reporting frames are built and taken apart, mostly by comparing results with literal
// bytes. The checks build on one another: the CRC and the sum come first, then whole frames that
// carry them, then the header reader on damaged copies of a good frame. Padding, base64, the SMS
// wrapping, selectors and keys are pure conversions tested by table or round trip. The cases share
// no state, so their order does not matter.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The arguments are data, offset, starting value and length. The starting value is passed in by
// the caller, so a length of 0 gives back 0xFFFF untouched.
TEST(ReportingFrames, CRC16IsTheModbusCheck) {
  EXPECT_EQ(ipr::CalculateCRC16(Bytes("123456789"), 0, 0xFFFF, 9), 0x4B37);
  EXPECT_EQ(ipr::CalculateCRC16(Bytes("abc"), 0, 0xFFFF, 3), 0x5749);
  EXPECT_EQ(ipr::CalculateCRC16(Bytes("abc"), 0, 0xFFFF, 0), 0xFFFF);
  // Offsets: the CRC of bytes 1..3 of "x123" equals that of "123".
  EXPECT_EQ(ipr::CalculateCRC16(Bytes("x123"), 1, 0xFFFF, 3),
            ipr::CalculateCRC16(Bytes("123"), 0, 0xFFFF, 3));
}

TEST(ReportingFrames, SumWrapsAt16Bits) {
  // 300 * 255 is 76500, which leaves 10964 after one wrap at 65536.
  EXPECT_EQ(ipr::ChecksumBytes(std::vector<uint8_t>(300, 0xFF)), (300 * 255) % 65536);
  netmsg::TNXMemoryStream stream;
  stream.Assign({1, 2, 3});
  // The stream starts at its end, so a sum of 6 shows that all bytes are added wherever the
  // position was. The position is left at 0, not put back to 3.
  stream.SetPosition(3);
  EXPECT_EQ(ipr::ChecksumStream(stream), 6);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(ReportingFrames, BuiltFrameIsByteExact) {
  const ipr::TMACAddress mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  const auto frame = ipr::BuildFrame(2, ipr::kCommandLink, mac, Bytes("123456789"));
  // The header takes 14 bytes: the start byte, the version at 1, the length at 4 and 5, the MAC at
  // 6 to 11 and the CRC at 12 and 13. Length and CRC go low byte first, so 0x4B37 is written as 37
  // 4B. The CRC covers the payload only.
  const std::vector<uint8_t> expected = {0xA5, 0x02, 0x00, 0x00, 0x09, 0x00, 0x00, 0x11, 0x22,
                                         0x33, 0x44, 0x55, 0x37, 0x4B, '1',  '2',  '3',  '4',
                                         '5',  '6',  '7',  '8',  '9'};
  EXPECT_EQ(frame, expected);
  ipr::TOuterHeader header;
  ASSERT_EQ(ipr::ReadOuterHeader(frame, header), 0);
  EXPECT_EQ(header.Version, 2);
  EXPECT_EQ(header.Length, 9);
  EXPECT_EQ(header.MAC, mac);
}

TEST(ReportingFrames, WrittenFrameIsTheBuiltOneOfItsInnerHeaderAndBody) {
  const ipr::TMACAddress mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  ipr::TInnerHeader inner;
  inner.Marker = 0x81;
  inner.Version = 2;
  inner.Source = 3;
  inner.Destination = 4;
  inner.Selector = inner.SelectorCopy = 5;
  inner.SubCommand = 6;
  inner.Extra = 7;
  // This length and the sum below do not fit the bodies used. The header reader must hand them
  // back as they are, since it does not compare them with the body.
  inner.PlainLength = 0x0A09;
  inner.Sum = 0xFEDC;
  netmsg::TNXMemoryStream written;
  written.Assign(std::vector<uint8_t>(100, 0x77));  // longer than the frame: cut to it
  // One stream serves all three bodies, so the frame has to replace what was there: 14 + 12 + 0 =
  // 26 bytes cut down from 100, then 42, then 1038.
  for (const std::string& body : {std::string(), std::string("0123456789abcdef"),
                                  std::string(1000, 'z')}) {
    ipr::WriteFrame(2, ipr::kCommandReport, mac, inner, Bytes(body), written);
    // The inner header is 12 bytes, with its length and sum low byte first: 0x0A09 becomes 09 0A
    // and 0xFEDC becomes DC FE.
    std::vector<uint8_t> payload = {0x81, 2, 3, 4, 5, 5, 6, 7, 0x09, 0x0A, 0xDC, 0xFE};
    payload.insert(payload.end(), body.begin(), body.end());
    EXPECT_EQ(written.Bytes(), ipr::BuildFrame(2, ipr::kCommandReport, mac, payload)) << body.size();
    ipr::TOuterHeader header;
    EXPECT_EQ(ipr::ReadOuterHeader(written.Bytes(), header), 0);
    ipr::TInnerHeader read;
    ASSERT_EQ(ipr::ReadInnerHeader(std::span<const uint8_t>(written.Bytes()).subspan(14), read), 0);
    EXPECT_EQ(read.PlainLength, inner.PlainLength);
    EXPECT_EQ(read.Sum, inner.Sum);
  }
}

TEST(ReportingFrames, OuterHeaderChecks) {
  const ipr::TMACAddress mac{1, 2, 3, 4, 5, 6};
  const std::vector<uint8_t> good = ipr::BuildFrame(1, 4, mac, Bytes("payload-bytes"));
  auto withHeaderCRC = good;  // the CRC of the header instead of the payload
  const uint16_t headerCrc = ipr::CalculateCRC16(good, 0, 0xFFFF, 14);
  withHeaderCRC[12] = headerCrc & 0xFF;
  withHeaderCRC[13] = headerCrc >> 8;
  auto badStart = good;
  // The CRC does not cover the header, so it still matches here and the start byte alone has to
  // cause the refusal.
  badStart[0] = 0xA4;
  auto longLength = good;
  // States 27 payload bytes where 13 follow the header. This counts as a failed check, not as a
  // frame that is too short; that result is for data below the 14 header bytes.
  longLength[4] = static_cast<uint8_t>(good.size());  // more than was received
  auto trailing = good;
  trailing.push_back(0x99);  // bytes after the stated length are not read

  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int32_t result;
  } cases[] = {
      {"good", good, 0},
      {"13 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 13), ipr::kFrameTooShort},
      {"start byte", badStart, ipr::kFrameMalformed},
      {"CRC of the header", withHeaderCRC, ipr::kFrameCheckFailed},
      {"length beyond the data", longLength, ipr::kFrameCheckFailed},
      {"trailing byte", trailing, 0},
  };
  for (const auto& c : cases) {
    ipr::TOuterHeader header;
    EXPECT_EQ(ipr::ReadOuterHeader(c.data, header), c.result) << c.name;
  }
}

TEST(ReportingFrames, PaddingToWholeBlocks) {
  // An empty stream grows to a full block, while a stream already at a block boundary gains
  // nothing. 12 bytes get four of 0xEE and 17 get fifteen. The filler carries no count, so the
  // original length cannot be told from the padded bytes alone.
  struct Case {
    size_t in, out;
  } cases[] = {{0, 16}, {12, 16}, {16, 16}, {17, 32}, {32, 32}};
  for (const auto& c : cases) {
    netmsg::TNXMemoryStream stream;
    stream.Assign(std::vector<uint8_t>(c.in, 0x01));
    ipr::PadStream(stream);
    ASSERT_EQ(stream.Size(), static_cast<int64_t>(c.out)) << c.in;
    for (size_t i = c.in; i < c.out; ++i) EXPECT_EQ(stream.Bytes()[i], 0xEE);
  }
}

TEST(ReportingFrames, Base64WithoutPadding) {
  // RFC 4648 test vectors with the "=" padding left out.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg"},         {"fo", "Zm8"},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : vectors) {
    EXPECT_EQ(ipr::Base64Encode(Bytes(plain)), text) << plain;
    EXPECT_EQ(ipr::Base64Decode(text), Bytes(plain)) << text;
  }
  // Decoding stops at the first character outside the alphabet, "=" included.
  EXPECT_EQ(ipr::Base64Decode("Zm9v=Zm9v"), Bytes("foo"));
  // Line breaks end the text too; they are not skipped, or the result would be "foofoo".
  EXPECT_EQ(ipr::Base64Decode("Zm9v\r\nZm9v"), Bytes("foo"));
  const std::vector<uint8_t> all = [] {
    std::vector<uint8_t> v(256);
    for (int i = 0; i < 256; ++i) v[i] = static_cast<uint8_t>(i);
    return v;
  }();
  // 256 bytes are 85 groups of three and one byte over, so this round trip also ends in a short
  // group.
  EXPECT_EQ(ipr::Base64Decode(ipr::Base64Encode(all)), all);
}

TEST(ReportingFrames, SMSWrapping) {
  const ipr::TMACAddress mac{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  const auto header = ipr::BuildFrame(1, 0, mac, {});  // 14 bytes
  const std::string sms = ipr::WrapSMSFrame(header);
  EXPECT_EQ(sms.substr(0, 3), "H6.");
  // 14 bytes are four groups of three, giving 16 characters, and two bytes over, giving 3 more;
  // the prefix adds 3.
  EXPECT_EQ(sms.size(), 3u + 19u);
  EXPECT_EQ(sms.find('='), std::string::npos);
  EXPECT_EQ(ipr::UnwrapSMSFrame(sms), header);
  // The prefix is not examined.
  EXPECT_EQ(ipr::UnwrapSMSFrame("XYZ" + sms.substr(3)), header);
  // The simulated module wraps the same way.
  EXPECT_EQ(peers::IpModuleSim::WrapSMS(header), sms);
  EXPECT_EQ(peers::IpModuleSim::UnwrapSMS(sms), header);
}

TEST(ReportingFrames, SelectorsAndPasswordKeys) {
  EXPECT_EQ(ipr::SelectorToAdapterType(1), 1);
  EXPECT_EQ(ipr::SelectorToAdapterType(2), 7);
  EXPECT_EQ(ipr::SelectorToAdapterType(4), 2);
  // 3 and 5 give 0 as well, so selectors are single values and not bits to be combined. The plus
  // sign makes the byte print as a number.
  for (uint8_t other : {0, 3, 5, 7, 255}) EXPECT_EQ(ipr::SelectorToAdapterType(other), 0) << +other;
  for (uint8_t selector : {1, 2, 4})
    EXPECT_EQ(ipr::AdapterTypeToSelector(ipr::SelectorToAdapterType(selector)), selector);

  netmsg::TNXMemoryStream key;
  ipr::GetPasswordKey(1, Bytes("abcd"), key);
  // The filler is the character '0', not a zero byte: 4 + 28 makes 32 bytes.
  EXPECT_EQ(key.Bytes(), Bytes("abcd" + std::string(28, '0')));
  const std::string longPassword(40, 'p');
  ipr::GetPasswordKey(2, Bytes(longPassword), key);
  // Bytes past the 32nd are dropped, so passwords that share their first 32 bytes give the same
  // key here.
  EXPECT_EQ(key.Bytes(), Bytes(std::string(32, 'p')));
  ipr::GetPasswordKey(4, Bytes("abcd"), key);
  // With 4 the password is used at its own length, and nothing of the 32 bytes written before may
  // remain in the stream.
  EXPECT_EQ(key.Bytes(), Bytes("abcd"));
}

TEST(ReportingFrames, FewestBodyBytesOfEachHandler) {
  // The minimum can depend on the version: command 3 with 0x10 needs 4, 24 or 28 bytes for
  // versions 1, 2 and 3. A result of -1 means that the pair has no minimum, which differs from a
  // minimum of 0.
  struct Case {
    uint8_t command, sub, version;
    int32_t minimum;
  } cases[] = {
      {0, 0, 2, 8},      {1, 0, 2, 8},       {7, 0, 2, 6},      {8, 0, 2, 6},
      {4, 0x20, 2, 4},   {4, 0x22, 0, 43},   {4, 0x22, 1, 43},  {4, 0x22, 2, 52},
      {4, 0x24, 2, 4},   {3, 0x10, 1, 4},    {3, 0x10, 2, 24},  {3, 0x10, 3, 28},
      {3, 0x12, 2, 4},   {0, 1, 2, -1},      {4, 0x21, 2, -1},  {3, 0x11, 2, -1},
      {2, 0, 2, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ipr::MinimumBodyLength(c.command, c.sub, c.version), c.minimum)
        << +c.command << "/" << +c.sub << " v" << +c.version;
}

}  // namespace reporting_frames_test
