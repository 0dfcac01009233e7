// The encodings of the communicator's image, one table each: a value written through its
// writer gives these bytes, and the bytes read back give this value.
#include "panel/families/lp896/lp896_codecs.h"
#include "panel/families/lp896/lp896_panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lp896_test_support.h"

namespace panel {
namespace lp896_encodings_test {

using lp896_testing::FileImage;
using lp896_testing::ReceiverAt;

// Copies Count bytes out of a fresh copy of the file image. Nothing checks the range, so Address +
// Count must stay within the image.
TDynArray Bytes(TLP896Panel& Panel, size_t Address, size_t Count) {
  const TDynArray image = FileImage(Panel);
  return TDynArray(image.begin() + static_cast<long>(Address), image.begin() + static_cast<long>(Address + Count));
}

// Puts raw bytes into the file image without going through a writer: the whole image is copied,
// patched and set again. The panel's own objects are not refilled here, so a test has to run a
// fill before it reads them. Values must fit behind Address, since std::copy checks no bounds.
void SetBytes(TLP896Panel& Panel, size_t Address, const TDynArray& Values) {
  TDynArray image = FileImage(Panel);
  std::copy(Values.begin(), Values.end(), image.begin() + static_cast<long>(Address));
  Panel.EEpromManager()->EEpromFile().SetBytes(image);
}

// A settings object with one item of each list, read from the panel's file image.
std::unique_ptr<TLP896PanelSetting> ReadSettings(TLP896Panel& Panel) {
  // A new settings object has empty lists, and the fill reads only items that exist, so one of
  // each is added first. The value returned is decoded from the image, not remembered from the
  // setter.
  auto s = std::make_unique<TLP896PanelSetting>();
  s->SetNbrSIMCards(1);
  s->SetNbrReportingSequences(1);
  s->SetNbrSMSPhone(1);
  s->SetNbrReportableCodes(1);
  Panel.FillLP896PanelSettings(s.get());
  return s;
}

TEST(LP896Encodings, Words) {
  struct Case {
    const char* name;
    std::function<void(TLP896Panel&)> write;
    size_t address;
    TDynArray bytes;
    std::function<uint32_t(TLP896Panel&)> read;
  };
  // Byte order differs from field to field: 300 is 0x012C and is stored as 2C 01, while the port
  // 5000 is 0x1388 and is stored as 13 88. Both orders have to be pinned, because a swapped pair
  // would still look like a plausible number.
  const Case cases[] = {
      {"polling, low first", [](TLP896Panel& p) { p.SetHLCPollingTime(300); }, 455, {0x2C, 0x01},
       [](TLP896Panel& p) { return ReadSettings(p)->HLCPollingTime(); }},
      {"GPRS port, high first", [](TLP896Panel& p) { p.SetGPRSSoftwarePort(5000); }, 852, {0x13, 0x88},
       [](TLP896Panel& p) { return ReadSettings(p)->GPRSSoftwarePort(); }},
      {"receiver 2 WAN1 port, high first", [](TLP896Panel& p) { p.SetReceiverPortWan1(2, 5000); }, 202, {0x13, 0x88},
       [](TLP896Panel& p) {
         // The receiver is one of the panel's own objects, so it is refilled from the image before
         // it is read. Writers count receivers from 1 and ReceiverAt from 0: receiver 2 is index
         // 1.
         p.FillReceiverPortsWan1();
         return ReceiverAt(p, 1)->IPPortWan1();
       }},
      {"baud, low first", [](TLP896Panel& p) { p.SetSerialComBaudRateBetweenLP896andPC(0x01020304); }, 57,
       {0x04, 0x03, 0x02, 0x01}, [](TLP896Panel& p) { return ReadSettings(p)->SerialComBaudRateBetweenLP896andPC(); }},
  };
  // Matched to the cases by position. A case added above needs its value at the same place here,
  // or the loop reads past the end of this array.
  const uint32_t values[] = {300, 5000, 5000, 0x01020304};
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A new panel for each case starts from an image of zeros, so no case sees bytes left by
    // another.
    auto panel = CreatePanelObject<TLP896Panel>();
    cases[i].write(*panel);
    EXPECT_EQ(Bytes(*panel, cases[i].address, cases[i].bytes.size()), cases[i].bytes) << cases[i].name;
    EXPECT_EQ(cases[i].read(*panel), values[i]) << cases[i].name;
  }
}

TEST(LP896Encodings, BitsKeepTheirNeighbours) {
  struct Case {
    const char* name;
    size_t address;
    uint8_t before;
    std::function<void(TLP896Panel&)> write;
    uint8_t after;
  };
  // Most flags change one bit: 0x83 with bit 0 cleared is 0x82, and 0x01 with bit 2 set is 0x05.
  // The WAN1 name option is the exception, as it writes the whole byte and turns 0xF0 into 0x01.
  const Case cases[] = {
      {"DHCP off keeps bits 1 and 7", 416, 0x83, [](TLP896Panel& p) { p.SetDHCPEnabled(false); }, 0x82},
      {"mask 131: bit 3 is not the panel's", 416, 0x08, [](TLP896Panel& p) { p.SetOtherLanguageEnabled(true); }, 0x88},
      {"receiver 2 IP reporting keeps bit 0", 142, 0x01, [](TLP896Panel& p) { p.SetReceiverIPReportingEnabled(2, true); },
       0x03},
      {"the WAN1 name option clears the other bits", 376, 0xF0,
       [](TLP896Panel& p) { p.SetReceiverUseDomainNameWan1(1, true); }, 0x01},
      {"the replace flag keeps the other bits", 1196, 0xF0,
       [](TLP896Panel& p) { p.SetReceiverReplaceAccountNumber(1, true); }, 0xF1},
      {"RT3 is bit 2", 1198, 0x01, [](TLP896Panel& p) { p.SetRT3_Enabled(true); }, 0x05},
  };
  for (const Case& c : cases) {
    auto panel = CreatePanelObject<TLP896Panel>();
    // The byte is seeded before the write, since lost neighbour bits would not show in an image of
    // zeros.
    SetBytes(*panel, c.address, {c.before});
    c.write(*panel);
    EXPECT_EQ(Bytes(*panel, c.address, 1), TDynArray{c.after}) << c.name;
  }
  // The reportable code: bit 7 of the first of its two bytes.
  auto panel = CreatePanelObject<TLP896Panel>();
  SetBytes(*panel, 962, {0x01, 0x7F});
  // A new panel has no reportable codes, so two are added. Item 1 is the second code, whose two
  // bytes are at 962 and 963.
  panel->PanelSettings()->SetNbrReportableCodes(2);
  panel->SetReportableCodeEnabled(panel->PanelSettings()->ReportableCodeList()->GetItem(1), true);
  EXPECT_EQ(Bytes(*panel, 962, 2), (TDynArray{0x81, 0x7F}));
  // Enabling the second code must leave the first one off.
  EXPECT_TRUE(ReadSettings(*panel)->ReportableCodeList()->GetItem(0)->Enabled() == false);
}

TEST(LP896Encodings, DottedAddresses) {
  auto panel = CreatePanelObject<TLP896Panel>();
  // Bytes are numbered from 1, and this gives 192, 168, 3, 4. Read back as text, each number is
  // padded to three digits.
  for (int k = 1; k <= 4; ++k) panel->SetGatewayByte(k, static_cast<uint8_t>(k == 1 ? 192 : k == 2 ? 168 : k));
  panel->SetGatewayByte(5, 99);  // no such byte
  EXPECT_EQ(Bytes(*panel, 425, 4), (TDynArray{192, 168, 3, 4}));
  EXPECT_EQ(ReadSettings(*panel)->Gateway(), "192.168.003.004");
  // The arguments are the receiver, the byte within the address and the value. Only the first of
  // the four bytes changes.
  panel->SetReceiverAddressWan2Byte(2, 1, 10);
  EXPECT_EQ(Bytes(*panel, 240, 4), (TDynArray{10, 0, 0, 0}));
  EXPECT_EQ(ReceiverAt(*panel, 1)->IPAddressWan2(), "010.000.000.000");
  EXPECT_EQ(ReadSettings(*panel)->EthernetIPAddressStatus(), "000.000.000.000");
}

TEST(LP896Encodings, FixedTexts) {
  struct Case {
    TDynArray bytes;
    std::string text;
  };
  // Reading stops at the first zero byte or at the end of the field, whichever comes first, and a
  // tab comes back as a space. The x after a zero is never seen.
  const Case reads[] = {
      {{'a', 'p', 'n', 0, 'x'}, "apn"},
      {{'a', 0x09, ' ', 'b', 0}, "a  b"},
      {{0, 'x'}, ""},
      {{'w', 'e', 'b'}, "web"},
  };
  for (const Case& c : reads) EXPECT_EQ(FixedTextFromBytes(c.bytes), c.text) << c.text;
  TValuesArray bytes;
  FixedTextToBytes("internet", 32, bytes);
  EXPECT_EQ(bytes, [] {
    TDynArray b(32, 0);
    std::string("internet").copy(reinterpret_cast<char*>(b.data()), 8);
    return b;
  }());
  EXPECT_EQ(FixedTextFromBytes(bytes), "internet");
  // A text longer than its field is cut and leaves no room for a closing zero, which is why the
  // reader must also stop at the field's end. The writer sizes the array itself: it held 32 bytes
  // and now holds 16.
  FixedTextToBytes(std::string(40, 'x'), 16, bytes);
  EXPECT_EQ(bytes, TDynArray(16, 'x'));
}

TEST(LP896Encodings, PhoneDigitCodes) {
  struct Case {
    std::string phone;
    TDynArray first;  // the first bytes; the rest are 0
    std::string read;
  };
  // Two digits go into each byte, the high half first. Code 0 means no digit, so the digit 0 is
  // stored as A; * is B, # is C, and T, W and P are D, E and F. In "a1-2" the a and the dash
  // become code 0, giving 01 02, which reads back with spaces in their places.
  const Case cases[] = {
      {"555", {0x55, 0x50}, "555"},
      {"0*#", {0xAB, 0xC0}, "0*#"},
      {"TtWwPp", {0xDD, 0xEE, 0xFF}, "TTWWPP"},
      {"a1-2", {0x01, 0x02}, " 1 2"},
  };
  for (const Case& c : cases) {
    TValuesArray bytes;
    PhoneToNibbles(c.phone, 16, bytes);
    TDynArray expected(16, 0);
    std::copy(c.first.begin(), c.first.end(), expected.begin());
    EXPECT_EQ(bytes, expected) << c.phone;
    std::string read = c.read;
    // Sixteen bytes hold 32 codes, and the reader returns a character for each, so unused places
    // at the end show up as spaces.
    read.resize(32, ' ');
    EXPECT_EQ(NibblesToPhone(bytes), read) << c.phone;
  }
}

TEST(LP896Encodings, PhoneCharacters) {
  struct Case {
    std::string phone;
    TDynArray first;
    std::string read;
  };
  // Here each character takes one byte. Characters that cannot be dialled leave a zero in their
  // place, and the reader skips zeros instead of stopping at them: "+1 (555) 12" comes back as
  // "+155512". Small letters are stored as capitals.
  const Case cases[] = {
      {"+1 (555) 12", {'+', '1', 0, 0, '5', '5', '5', 0, 0, '1', '2'}, "+155512"},
      {"p#*w", {'P', '#', '*', 'W'}, "P#*W"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    TValuesArray bytes;
    PhoneToChars(c.phone, 32, bytes);
    TDynArray expected(32, 0);
    std::copy(c.first.begin(), c.first.end(), expected.begin());
    EXPECT_EQ(bytes, expected) << c.phone;
    EXPECT_EQ(CharsToPhone(bytes), c.read) << c.phone;
  }
}

TEST(LP896Encodings, HexDigits) {
  struct Case {
    std::string given;
    TDynArray bytes;
    std::string kept;  // what the SIM card keeps
    std::string read;
  };
  // The image holds exactly eight digits. Shorter codes get zeros in front, both on the card and
  // in the bytes. A ninth digit stays on the card but is not stored, so the card and the image
  // then differ.
  const Case cases[] = {
      {"1234", {0x00, 0x00, 0x12, 0x34}, "00001234", "00001234"},
      {"12345678", {0x12, 0x34, 0x56, 0x78}, "12345678", "12345678"},
      {"123456789", {0x12, 0x34, 0x56, 0x78}, "123456789", "12345678"},
      {"ab", {0x00, 0x00, 0x00, 0xAB}, "000000ab", "000000AB"},
  };
  for (const Case& c : cases) {
    auto panel = CreatePanelObject<TLP896Panel>();
    TLP896SIMCard* card = panel->PanelSettings()->SIMCardList()->GetItem(1);
    panel->SetSIMCardPINLock(card, c.given);
    EXPECT_EQ(card->PINLock(), c.kept) << c.given;
    EXPECT_EQ(Bytes(*panel, 899, 4), c.bytes) << c.given;
    auto read = std::make_unique<TLP896PanelSetting>();
    // The code under test belongs to the second card, so the object being filled needs two.
    read->SetNbrSIMCards(2);
    panel->FillLP896PanelSettings(read.get());
    EXPECT_EQ(read->SIMCardList()->GetItem(1)->PINLock(), c.read) << c.given;
  }
  auto panel = CreatePanelObject<TLP896Panel>();
  panel->SetPanelID("42");
  panel->SetPCPassword("12345");
  EXPECT_EQ(panel->GetPanelSetting()->PanelID(), "0042");
  // The panel ID and the PC password lie side by side, two bytes each. "42" gets zeros in front,
  // while "12345" loses its last digit.
  EXPECT_EQ(Bytes(*panel, 53, 4), (TDynArray{0x00, 0x42, 0x12, 0x34}));
  TPanelSetting read;
  panel->FillPanelIDAndPCPassword(&read);
  EXPECT_EQ(read.PanelID(), "0042");
  EXPECT_EQ(read.PCPassword(), "1234");
}

TEST(LP896Encodings, AccountDigits) {
  struct Case {
    const char* name;
    std::function<void(TLP896Panel&)> write;
    size_t address;
    TDynArray bytes;
    std::function<std::string(TLP896Panel&)> read;
    std::string value;
  };
  auto local = [](TLP896Panel& p) { return ReadSettings(p)->LocalEventAccountNumber(); };
  auto installer = [](TLP896Panel& p) {
    TPanelInstaller i;
    p.FillInstallerCode(&i);
    return i.InstallerCode();
  };
  auto receiver = [](TLP896Panel& p) {
    p.FillReceiverAccountNumbers();
    return ReceiverAt(p, 0)->AccountNumber();
  };
  // All three store the digit 0 as A, but differ otherwise. The local account keeps the A when
  // read, and reads as empty if a digit is missing. The installer code turns A back into 0 and
  // shows an inner gap as a space. The receiver account is filled up in front with A and stored
  // low byte first: 123 becomes A123, then 23 A1.
  const Case cases[] = {
      {"local 1204", [](TLP896Panel& p) { p.SetLocalEventAccountNumber("1204"); }, 146, {0x12, 0xA4}, local, "12A4"},
      {"local 123", [](TLP896Panel& p) { p.SetLocalEventAccountNumber(" 123"); }, 146, {0x12, 0x30}, local, ""},
      {"installer 1204", [](TLP896Panel& p) { p.SetInstallerCode("1204"); }, 50, {0x12, 0xA4, 0x00}, installer, "1204"},
      {"installer 0", [](TLP896Panel& p) { p.SetInstallerCode("0"); }, 50, {0xA0, 0x00, 0x00}, installer, "0"},
      {"installer none", [](TLP896Panel& p) { p.SetInstallerCode(""); }, 50, {0x00, 0x00, 0x00}, installer, ""},
      {"installer gap", [](TLP896Panel& p) { SetBytes(p, 50, {0x10, 0x20, 0x00}); }, 50, {0x10, 0x20, 0x00},
       installer, "1 2"},
      {"receiver 123", [](TLP896Panel& p) { p.SetReceiverAccountNumber(1, "123"); }, 382, {0x23, 0xA1, 0, 0}, receiver,
       "A123"},
      {"receiver 5678", [](TLP896Panel& p) { p.SetReceiverAccountNumber(1, "5678"); }, 382, {0x78, 0x56, 0, 0},
       receiver, "5678"},
      {"receiver 1000", [](TLP896Panel& p) { p.SetReceiverAccountNumber(1, "1000"); }, 382, {0xAA, 0x1A, 0, 0},
       receiver, "1AAA"},
  };
  for (const Case& c : cases) {
    auto panel = CreatePanelObject<TLP896Panel>();
    c.write(*panel);
    EXPECT_EQ(Bytes(*panel, c.address, c.bytes.size()), c.bytes) << c.name;
    EXPECT_EQ(c.read(*panel), c.value) << c.name;
  }
}

TEST(LP896Encodings, ReceiverPasswords) {
  struct Case {
    std::string password;
    TDynArray first;
    std::string read;
  };
  // Digits are packed two to a byte with 0 stored as A, so "10203" becomes 1A 2A 30. The last half
  // byte is 0 and marks the end.
  const Case cases[] = {
      {"10203", {0x1A, 0x2A, 0x30}, "10203"},
      {"", {}, ""},
      {"9", {0x90}, "9"},
  };
  for (const Case& c : cases) {
    auto panel = CreatePanelObject<TLP896Panel>();
    panel->SetReceiverPassword(2, c.password);
    TDynArray expected(16, 0);
    std::copy(c.first.begin(), c.first.end(), expected.begin());
    EXPECT_EQ(Bytes(*panel, 220, 16), expected) << c.password;
    panel->FillReceiverPasswords();
    EXPECT_EQ(ReceiverAt(*panel, 1)->Password(), c.read) << c.password;
  }
  // Codes 11 to 15 read as the hexadecimal letters; a code 0 ends the password.
  const TDynArray coded{0x1B, 0xCF, 0x02};
  EXPECT_EQ(CodedPasswordFromBytes(coded), "1BCF");
}

// Receivers are numbered 1 and 2, so 0 and 3 lie just outside on either side. Comparing the whole
// image with zeros also catches a write that lands at a wrong address.
TEST(LP896Encodings, AWriterForNoReceiverOrItemDoesNothing) {
  auto panel = CreatePanelObject<TLP896Panel>();
  panel->SetReceiverProfile(0, 5);
  panel->SetReceiverProfile(3, 5);
  panel->SetSIMCardAPNSiteName(nullptr, "x");
  panel->SetSMSPhoneAreaAssignment(nullptr);
  EXPECT_EQ(FileImage(*panel), TDynArray(kLP896ImageSize, 0));
  EXPECT_EQ(ReceiverAt(*panel, 0)->Profile(), 0u);
}

}  // namespace lp896_encodings_test
}  // namespace panel
