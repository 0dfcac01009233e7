// The value codecs of the Ventrima images, by tables of cases written from the image layouts:
// dial strings, option bytes (every value of every enumeration), two-byte hexadecimal texts,
// times of day, daylight-saving digits and call directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/items/family_areas.h"
#include "panel/options/ventrima_options.h"

namespace panel::ventrima_codecs_test {

using namespace ventrima;

// The result is Size zero bytes with Values written over the front, so Bytes({0x1A}, 16) is 0x1A
// followed by fifteen zeros. Nothing checks the length: Values must not hold more entries than
// Size.
TValuesArray Bytes(std::initializer_list<int> Values, size_t Size) {
  TValuesArray bytes(Size, 0);
  size_t i = 0;
  for (int v : Values) bytes[i++] = static_cast<uint8_t>(v);
  return bytes;
}

// The cases show two characters packed into each byte, the first in the high four bits. Digits 1
// to 9 stand for themselves, 0 becomes A, * becomes B, # becomes C, and T, W and P become D, E and
// F in either letter case. A zero half-byte reads back as a blank, which is also what + and the
// comma turn into.
TEST(VentrimaCodecs, DialStringsByTheirDigitCodes) {
  struct Case {
    std::string text;
    TValuesArray bytes;
    std::string decoded;  // without its trailing blanks
  };
  const std::vector<Case> cases = {
      {"555*8762#", Bytes({0x55, 0x5B, 0x87, 0x62, 0xC0}, 16), "555*8762#"},
      {"10", Bytes({0x1A}, 16), "10"},
      {"", Bytes({}, 16), ""},
      {"twp", Bytes({0xDE, 0xF0}, 16), "TWP"},
      {"+,9", Bytes({0x00, 0x90}, 16), "  9"},
      // Past 32 characters nothing lands: the field ends after 16 bytes.
      {std::string(32, '1') + "999", TValuesArray(16, 0x11), std::string(32, '1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Three leftover bytes go in, so the comparison also proves that the encoder replaces the old
    // content and sets the length itself.
    TValuesArray bytes{1, 2, 3};
    EncodeDialString(c.text, kDialStringBytes, bytes);
    EXPECT_EQ(bytes, c.bytes);
    // Decoding starts from the expected bytes, not from the encoder's output, so matching mistakes
    // in the two directions can't cancel out.
    const std::string decoded = DecodeDialString(c.bytes);
    ASSERT_EQ(decoded.size(), 32u);
    // The decoded text fills all 32 places: "10" comes back as two characters and 30 blanks.
    EXPECT_EQ(decoded, c.decoded + std::string(32 - c.decoded.size(), ' '));
  }
  EXPECT_EQ(CutDialText(std::string(40, '7')), std::string(32, '7'));
}

TEST(VentrimaCodecs, HexTextsTimesAndDaylightDigits) {
  // The text is taken as four digits, filled with zeros on the left: "7" is read as 0007. Of a
  // longer text the first four digits count, and a character that is no hexadecimal digit holds
  // its place as zero, so "G1Z2" is read as 0102.
  EXPECT_EQ(HexTextBytes("12"), (TValuesArray{0x00, 0x12}));
  EXPECT_EQ(HexTextBytes("7"), (TValuesArray{0x00, 0x07}));
  EXPECT_EQ(HexTextBytes("ABCDEF"), (TValuesArray{0xAB, 0xCD}));
  EXPECT_EQ(HexTextBytes("G1Z2"), (TValuesArray{0x01, 0x02}));
  EXPECT_EQ(PadHexText("12"), "0012");
  EXPECT_EQ(HexText(TValuesArray{0xAB, 0xCD}), "ABCD");

  // Times are fractions of a day: 7:30 is 450 minutes, 450 / 1440 = 0.3125, and is stored as an
  // hour byte and a minute byte.
  EXPECT_EQ(TimeOfDayBytes((7 * 60 + 30) / 1440.0), (TValuesArray{7, 30}));
  EXPECT_NEAR(TimeOfDay(7, 30) * 1440.0, 450.0, 1e-9);
  // An hour past 24 or a minute past 59 gives 0.0, the same value as midnight, while 24:00 is
  // accepted as a whole day.
  EXPECT_DOUBLE_EQ(TimeOfDay(25, 10), 0.0);
  EXPECT_DOUBLE_EQ(TimeOfDay(10, 60), 0.0);
  EXPECT_DOUBLE_EQ(TimeOfDay(24, 0), 1.0);

  // Each digit takes a byte of its own, so 'A' is stored as 10 and ten digits fill ten bytes. A
  // shorter text leaves zeros behind it, and a longer one is cut after ten digits.
  EXPECT_EQ(DaylightBytes("12AB34CD56"), (TValuesArray{1, 2, 10, 11, 3, 4, 12, 13, 5, 6}));
  EXPECT_EQ(DaylightBytes("9"), Bytes({9}, 10));
  EXPECT_EQ(DaylightText(TValuesArray{1, 2, 10, 11, 3, 4, 12, 13, 5, 6}), "12AB34CD56");
  EXPECT_EQ(CutDaylightText("12AB34CD56EF"), "12AB34CD56");
}

// Calls sit in the low half of the byte and backups in the high half: calling number 2 is bit 1
// and backup on number 1 is bit 4, together 0x12. In 0x81, bit 0 is calling number 1 and bit 7 is
// backup on number 4.
TEST(VentrimaCodecs, CallDirectionBits) {
  TPartitionArmDisarmEventCallDirection d;
  d.SetCallTelephoneNumber2(true);
  d.SetBackupOnTelephoneNumber1(true);
  EXPECT_EQ(CallDirectionByte(d), 0x12);
  TPartitionArmDisarmEventCallDirection r;
  ApplyCallDirection(r, 0x81);
  EXPECT_TRUE(r.CallTelephoneNumber1());
  EXPECT_TRUE(r.BackupOnTelephoneNumber4());
  EXPECT_FALSE(r.CallTelephoneNumber2());
  EXPECT_FALSE(r.BackupOnTelephoneNumber1());
}

// Every value of the four-valued options, its bits, and the byte read back.
TEST(VentrimaCodecs, EnumeratedOptionsTakeTheirBits) {
  // The stored bits don't follow the order of severity in the names: trouble only is 2 and
  // following the zone alarm type is 1.
  const std::pair<TWTransOptions, uint8_t> wireless[] = {{wDisable, 0},
                                                         {wDisarmedTroubleOnlyArmedTroubleOnly, 2},
                                                         {wDisarmedtroubleOnlyArmedFollowZoneAlarmType, 1},
                                                         {wDisarmedAudibleAlarmArmedFollowZoneAlarmType, 3}};
  for (auto [value, bits] : wireless) {
    TKRNSystemOptions3 o;
    o.SetWireless(value);
    EXPECT_EQ(SystemOptions3Byte(o), bits) << int(value);
    // A new object takes the bits, so the value read back can't be left over from the one that was
    // encoded.
    TKRNSystemOptions3 r;
    ApplySystemOptions3(r, bits);
    EXPECT_EQ(r.Wireless(), value);
  }
  // These are the wireless codes moved up four bits, for example 2 << 4 = 0x20, so both options
  // share one byte without overlapping.
  const std::pair<TZoneModuleTamperRecognOptions, uint8_t> recognition[] = {
      {rDisable, 0x00},
      {rDisarmedTroubleOnlyArmedTroubleOnly, 0x20},
      {rDisarmedtroubleOnlyArmedFollowZoneAlarmType, 0x10},
      {rDisarmedAudibleAlarmArmedFollowZoneAlarmType, 0x30}};
  for (auto [value, bits] : recognition) {
    TKRNSystemOptions3 o;
    o.SetRecognition(value);
    EXPECT_EQ(SystemOptions3Byte(o), bits) << int(value);
    TKRNSystemOptions3 r;
    ApplySystemOptions3(r, bits);
    EXPECT_EQ(r.Recognition(), value);
  }
  const std::pair<TTLMOptions, uint8_t> tlm[] = {
      {dDisabled, 0}, {dArmedGenAudibleAlarm, 2}, {dArmedGenTrouble, 1}, {dTLMsilentAlarmBecomesAudibleAlarm, 3}};
  for (auto [value, bits] : tlm) {
    TKRNDialerOptions1 o;
    o.SetTLMOptions(value);
    EXPECT_EQ(DialerOptions1Byte(o), bits) << int(value);
    TKRNDialerOptions1 r;
    ApplyDialerOptions1(r, bits);
    EXPECT_EQ(r.TLMOptions(), value);
  }
  // Six digits is bit 2 and flexible is bit 1; with neither bit set the length is four digits.
  const std::pair<TUserCodeLength, uint8_t> lengths[] = {{ucl4Digits, 0}, {ucl6Digits, 4}, {uclFlexible, 2}};
  for (auto [value, bits] : lengths) {
    TKRNSystemOptions2 o;
    o.SetUserCodeLength(value);
    EXPECT_EQ(SystemOptions2Byte(o), bits) << int(value);
    TKRNSystemOptions2 r;
    ApplySystemOptions2(r, bits);
    EXPECT_EQ(r.UserCodeLength(), value);
  }
  // With both length bits set, 0x04 | 0x02 = 0x06, the flexible bit wins.
  TKRNSystemOptions2 both;
  ApplySystemOptions2(both, 0x06);
  EXPECT_EQ(both.UserCodeLength(), uclFlexible);

  // Hourly test: OLA bits, VU bits (no bits for every minute; bit 3 alone reads as nothing).
  struct Hourly {
    THourlyTestTransmissionOptions value;
    uint8_t ola, vu;
  };
  const Hourly hourly[] = {{hTransmitTestRepcodeEverytime, 0x00, 0x00},
                           {hDisarmedOrArmedTransmitTestRepCodeEverytime, 0x0C, 0x0C},
                           {hControlPanelTransmitTestRepCodeEverytime, 0x04, 0x04},
                           {hTransmitTestEveryMinWhenArmedOrDisarmed, 0x08, 0x00}};
  for (const Hourly& h : hourly) {
    TKRNDialerOptions2 o;
    o.SetHourlyTestTransmission(h.value);
    EXPECT_EQ(DialerOptions2Byte(o, true), h.ola) << int(h.value);
    // The VU byte for every minute is 0x00, the same as for the first option, so VU bytes can't
    // tell the two apart. That is why the read-back below uses the OLA form.
    EXPECT_EQ(DialerOptions2Byte(o, false), h.vu) << int(h.value);
    TKRNDialerOptions2 r;
    ApplyDialerOptions2(r, h.ola, true);
    EXPECT_EQ(r.HourlyTestTransmission(), h.value);
  }
  // The option is given a value beforehand to show that the VU reading of 0x08 leaves it alone and
  // doesn't reset it.
  TKRNDialerOptions2 kept;
  kept.SetHourlyTestTransmission(hControlPanelTransmitTestRepCodeEverytime);
  ApplyDialerOptions2(kept, 0x08, false);
  EXPECT_EQ(kept.HourlyTestTransmission(), hControlPanelTransmitTestRepCodeEverytime);
}

TEST(VentrimaCodecs, BooleanOptionsByTheirBits) {
  TKRNSystemOptions1 o1;
  // 0xA5 has bits 0, 2, 5 and 7 set, one for each of the four options expected to be on.
  ApplySystemOptions1(o1, 0xA5, false);
  EXPECT_TRUE(o1.PGM1AsWireSmokeInput());
  EXPECT_FALSE(o1.NoBellCutOff());
  EXPECT_TRUE(o1.DaylightSaveTime());
  EXPECT_TRUE(o1.ACFailer());
  EXPECT_TRUE(o1.NetWorkSpeed());
  EXPECT_EQ(SystemOptions1Byte(o1), 0xA5);
  // Switching on only: a clear bit keeps its option.
  ApplySystemOptions1(o1, 0x02, true);
  EXPECT_TRUE(o1.PGM1AsWireSmokeInput());
  EXPECT_TRUE(o1.NoBellCutOff());
  // Without the switching-on mode a zero byte clears everything, including what the two earlier
  // calls turned on.
  ApplySystemOptions1(o1, 0x00, false);
  EXPECT_EQ(SystemOptions1Byte(o1), 0x00);

  TKRNRestrictOptions restrict;
  restrict.SetAccountFollows(true);
  restrict.SetSerialPortConnect(true);
  EXPECT_EQ(RestrictOptionsByte(restrict), 0xA0);

  // One options object feeds two separate bytes: clock loss goes to the first, the two reporting
  // options to the second.
  TKRNAccessOptions access;
  access.SetClockLoss(true);
  access.SetReportingOfRequestToExit(true);
  access.SetReportingOfDoorForcedOpenAndRestore(true);
  EXPECT_EQ(AccessOptionsByte(access), 0x80);
  EXPECT_EQ(AccessReportingByte(access), 0x21);

  TKRNPanelExtraOptions extra;
  extra.SetEnableIfUsingAnTQX4WithoutAnJ833(true);
  extra.SetBuzzerAlarmReportToPersonal(true);
  extra.SetAntiMaskSupervision(6);
  extra.SetPanelTamper(false);
  extra.SetEnabledModem1200bps(false);
  extra.SetAutoVerifiedFireZone(true);
  // The flag decides whether bit 2 is written: 0x25 - 0x21 = 0x04.
  EXPECT_EQ(PanelExtraOptionsByte(extra, true), 0x25);
  EXPECT_EQ(PanelExtraOptionsByte(extra, false), 0x21);
  // The high half of the byte passed in comes through unchanged, while the low half is rebuilt:
  // 0xF7 becomes 0xF8.
  EXPECT_EQ(PanelExtraOptions2Byte(extra, 0xF7), 0xF8);
}

}  // namespace panel::ventrima_codecs_test
