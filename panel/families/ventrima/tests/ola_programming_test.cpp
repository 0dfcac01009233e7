// The OLA panels' zones, key switches, hardware inputs and report codes against the golden
// programming images of tests/data/build_ventrima_fixtures.py: panels made by the factory
// whose defaults (a TKDF file in a temporary folder) hold the image as the whole-image record;
// the special lists get their items from rows given through MapSource.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/key_switches.h"
#include "panel/items/module_inputs.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::ola_programming_test {

using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;
using ventrima_test_support::DifferentFlags;
using ventrima_test_support::ExpectRows;
using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::OptionBits;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::Row;
using ventrima_test_support::TempFolder;

OLAPtr Adopt(TPanelPtr<THalvion_Panel> Made) {
  return ventrima_test_support::Adopt<TVentrimaPanel_OLA>(std::move(Made));
}

// Packs six tamper, antimask and buzzer settings into one number: tamper follow in bit 0, its
// supervision in bits 1 and 2, antimask follow in bit 3, its supervision in bits 4 and 5, the
// buzzer settings in bits 6 and 7. Zone 192's 0x74 is tamper supervision 2, antimask supervision 3
// and buzzer alarm when disarmed. Supervision values must stay within 0 to 3, or they spill into
// the next setting.
int64_t ZoneBits(const TOLAZone& z) {
  return z.ZoneTamperFollowGlobalSetting() | z.ZoneTamperSupervision() << 1 |
         z.ZoneAntimaskTroubleFollowGlobalSetting() << 3 | z.ZoneAntimsakSupervision() << 4 |
         z.ZoneBuzzerAlarmWhenDisarm() << 6 | z.ZoneBuzzerAlarmReported() << 7;
}

// Packs a zone's four report codes with the alarm code on top, so 0x31323334 reads as 31, 32, 33,
// 34. The first is widened to 64 bits before the shift, as 0xC1 shifted by 24 doesn't fit a signed
// 32-bit int.
int64_t Codes(const TZoneReportCode& c) {
  return int64_t{c.AlarmReportCode()} << 24 | c.AlarmRestoreReportCode() << 16 | c.TamperReportCode() << 8 |
         c.TamperRestoreReportCode();
}

// The partitions of a key switch's options as bits 0 to 7.
int64_t PartitionBits(const TKeySwitchOptions& o) {
  // Partitions count from 1 and bits from 0, so partitions 2 and 5 give 0x12.
  int64_t bits = 0;
  for (int k = 1; k <= 8; ++k)
    if (o.AssignKeyswitchToPartition(k)) bits |= 1 << (k - 1);
  return bits;
}

// Zone numbers count from 1 here, list items from 0. The cast result is used unchecked, so n must
// be a zone of the panel.
TKRNZone& Zone(TVentrimaPanel_OLA& p, int n) { return *dynamic_cast<TKRNZone*>(p.GetZoneList()->GetItem(n - 1)); }
// Needs a panel whose zones are TOLAZone. The 2.80 and 2.90 panels have them; the 2.10 and the
// 48-zone ones don't.
TOLAZone& OlaZone(TVentrimaPanel_OLA& p, int n) { return *dynamic_cast<TOLAZone*>(p.GetZoneList()->GetItem(n - 1)); }

// The rows the special lists are filled from: type and Position. Communication position 17
// and trouble position 121 lie past their blocks.
TSpecialReportCodesMap SpecialRows() {
  TSpecialReportCodesMap rows;
  // The order of the pairs is the order of the items in the lists: type 17 gets positions 1, 16
  // and 17 as items 0, 1 and 2, and the tests rely on these indexes. Types 5 and 6 are the trouble
  // codes and their restores, 9 and 10 the IP ones, 17 and 18 the communication ones.
  for (auto [type, position] : std::vector<std::pair<uint32_t, int32_t>>{
           {17, 1}, {17, 16}, {17, 17}, {18, 2}, {9, 12}, {10, 1}, {5, 3}, {5, 120}, {5, 121}, {6, 2}}) {
    TSpecialReportCodeRec rec;
    rec.SpecialReportCodeType = type;
    rec.Position = position;
    rows.push_back(rec);
  }
  return rows;
}

// Points one special list at the test rows and runs the given fill method, which takes the rows of
// its own type. FilledPanel does this before the panel fill, so that the items are there when
// their codes are read.
void GiveRows(TSpecialReportCodesList* List, void (TOLASpecialReportCodesList::*Fill)()) {
  auto* list = dynamic_cast<TOLASpecialReportCodesList*>(List);
  // In a helper, ASSERT_TRUE ends the helper and not the test; the caller goes on with this list
  // unfilled.
  ASSERT_TRUE(list);
  // Static because the list keeps the callback after this function returns, and the callback hands
  // out a reference to the rows. The kind it is asked for makes no difference.
  static const TSpecialReportCodesMap rows = SpecialRows();
  list->MapSource = [](TSpecialReportCodesMapKind) -> const TSpecialReportCodesMap& { return rows; };
  (list->*Fill)();
}

// A panel of the product and firmware, filled from the golden image as its defaults.
OLAPtr FilledPanel(const TempFolder& Folder, int32_t Product, uint8_t Version, uint8_t Revision) {
  OLAPtr panel = Adopt(CreatePanel(Product, nullptr, nullptr, Version, Revision));
  // A null result goes back to the caller, whose ASSERT_TRUE then stops the test itself.
  if (!panel) return nullptr;
  TVentrimaPanel_OLA& p = *panel;
  GiveRows(p.GetCommunicationReportCodeslist(), &TOLASpecialReportCodesList::FillCommunicationReportCodeslist);
  GiveRows(p.GetCommunicationRestoreReportCodeslist(),
           &TOLASpecialReportCodesList::FillCommunicationRestoreReportCodeslist);
  GiveRows(p.GetIPReportCodesList(), &TOLASpecialReportCodesList::FillIPTroubleReportCodeslist);
  GiveRows(p.GetIPRestoreReportCodesList(), &TOLASpecialReportCodesList::FillIPTroubleRestoreReportCodesList);
  // The trouble lists get test rows on the HD panels alone, where these codes have a block at
  // 28552. On the 889 the lists stay as they were created.
  if (p.SupportOlaPanelType() == TOlaPanelType::eptOLAQD) {
    GiveRows(p.GetTroubleReportCodeslist(), &TOLASpecialReportCodesList::FillTroubleReportCodeslist);
    GiveRows(p.GetTroubleRestoreReportCodeslist(), &TOLASpecialReportCodesList::FillTroubleRestoreReportCodeslist);
  }
  // The default file lies in the caller's folder, so the folder has to exist until the fill is
  // done; the tests keep it for their whole length.
  ventrima_test_support::AttachDefaultFile(p, Folder, ReadFixture("ola_programming.bin"));
  p.FillThePanel();
  return panel;
}

struct Firmware {
  const char* name;
  uint8_t version, revision;
};
// 2.80 reads the buzzer options; 2.90 also the resistor patterns.
const Firmware kFirmwares[] = {{"V280", 2, 0x80}, {"V290", 2, 0x90}};

TEST(OLAProgramming, AFillOfTheDefaultImageGivesTheExpectedTable) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  for (const Firmware& f : kFirmwares) {
    SCOPED_TRACE(f.name);
    OLAPtr panel = FilledPanel(folder, 41251, f.version, f.revision);
    ASSERT_TRUE(panel);
    TVentrimaPanel_OLA& p = *panel;
    // Zones 96, 97 and 192 are the edges of the two zone blocks: the end of the lower one, then
    // the start and the end of the upper one. Wrong bases and strides tend to show there first.
    TKRNZone& z96 = Zone(p, 96);
    TOLAZone& z97 = OlaZone(p, 97);
    TOLAZone& z192 = OlaZone(p, 192);
    EXPECT_EQ(z96.ZoneSerialNo(), "DEADBEEF");
    // A label read from the image keeps the blanks that fill it to 16 characters, so the expected
    // text has them too.
    EXPECT_EQ(z96.ZoneLabel(), u"Z96             ");
    EXPECT_EQ(z96.LCDZoneLabel(), "Z96             ");
    EXPECT_EQ(z97.ZoneSerialNo(), "01020304");
    EXPECT_EQ(z97.ZoneLabel(), u"ZONE 97         ");
    EXPECT_EQ(z192.ZoneSerialNo(), "CAFE00C0");
    EXPECT_EQ(z192.ZoneLabel(), u"LAST            ");
    // Key switches 3 and 4 hold the same option bits under different types, so one pair of items
    // checks both ways of reading the byte.
    TPanelKeySwitch& k3 = *p.KeySwitchList()->GetItem(2);
    TPanelKeySwitch& k4 = *p.KeySwitchList()->GetItem(3);
    EXPECT_EQ(k3.KeySwitchSerialNo(), "11223344");
    THardwareInputList& in = *p.GetHardwareInputList();
    // Packs an input's wiring from bit 2 down, so 0b011 is ATZ with EOL and 0b100 the panel
    // setting. It takes the input number counted from 1.
    auto wiring = [&in](int n) {
      const THardwareInput& i = *in.GetItem(n - 1);
      return static_cast<int64_t>(i.InputFollowPanelSetting()) << 2 | i.InputATZ() << 1 | i.InputEOL();
    };
    const bool resistors = p.SupportSelectableResistor();
    // Ties the flag to the version, so that the expected patterns below may depend on it.
    EXPECT_EQ(resistors, f.version == 2 && f.revision == 0x90);
    TSpecialReportCodesList& comm = *p.GetCommunicationReportCodeslist();
    TSpecialReportCodesList& ip = *p.GetIPReportCodesList();
    // A row is a name, the value read and the value expected, all as integers; enums are cast and
    // neighbouring codes packed together to fit. The two firmwares differ in the patterns of
    // inputs 3 and 4 alone, which 2.80 leaves at 0. The packed 0xC1C200 says that positions 1 and
    // 16 got their codes while position 17 stayed 0.
    ExpectRows({
        {"zone 3 options", OptionBits(Zone(p, 3).ZoneOptions()), 0x8B},
        {"zone 3 codes", Codes(*p.ZoneReportCodeslist()->GetItem(2)), 0x31323334},
        {"zone 96 input", z96.ZoneInputNo(), 12},
        {"zone 96 definition", static_cast<int64_t>(z96.ZoneDefinition()), 1},
        {"zone 96 partition", static_cast<int64_t>(z96.ZonePartition()), 0},
        {"zone 96 alarm type", static_cast<int64_t>(z96.ZoneOptions().ZoneAlarmType()), 3},
        {"zone 96 used", z96.Used(), 1},
        {"zone 1 used", Zone(p, 1).Used(), 0},
        {"zone 97 input", z97.ZoneInputNo(), 2},
        {"zone 97 definition", static_cast<int64_t>(z97.ZoneDefinition()), 6},
        {"zone 97 partition", static_cast<int64_t>(z97.ZonePartition()), 8},
        // Both alarm-type bits: report only, and every option off on OLA.
        {"zone 97 options", OptionBits(z97.ZoneOptions()), 0},
        {"zone 97 alarm type", static_cast<int64_t>(z97.ZoneOptions().ZoneAlarmType()), 3},
        {"zone 97 codes", Codes(*p.ZoneReportCodeslist()->GetItem(96)), 0x9798999A},
        {"zone 97 bits", ZoneBits(z97), 0x8B},
        {"zone 192 input", z192.ZoneInputNo(), 0xC0},
        {"zone 192 definition", static_cast<int64_t>(z192.ZoneDefinition()), 2},
        {"zone 192 options", OptionBits(z192.ZoneOptions()), 0x8C},
        {"zone 192 codes", Codes(*p.ZoneReportCodeslist()->GetItem(191)), 0xC1C2C3C4},
        {"zone 192 bits", ZoneBits(z192), 0x74},
        {"key switch 3 used", k3.Used(), 1},
        {"key switch 3 input", k3.KeySwitchInputNo(), 5},
        {"key switch 3 type", static_cast<int64_t>(k3.OlaKeySwitchType()),
         static_cast<int64_t>(TOlaKeySwitchType::ekstMaintained)},
        {"key switch 3 partition", static_cast<int64_t>(k3.AreaAssign()), 3},
        // 0xA5 on a maintained key switch: disarm only, instant arming (bit 7 over bit 5).
        {"key switch 3 disarm only", k3.KeySwitchOption().DisarmOnly(), 1},
        {"key switch 3 disarm if stay", k3.KeySwitchOption().DisarmOnlyIfStayInstantArmed(), 0},
        {"key switch 3 arm only", k3.KeySwitchOption().ArmOnly(), 0},
        {"key switch 3 arming", static_cast<int64_t>(k3.KeySwitchOption().ArmingMethod()),
         static_cast<int64_t>(TKeySwitchArmingOptions::ksaInstant)},
        {"key switch 3 partitions", PartitionBits(k3.KeySwitchOption()), 0},
        // The same byte on a panic input: partitions 1, 3, 6 and 8.
        {"key switch 4 type", static_cast<int64_t>(k4.OlaKeySwitchType()),
         static_cast<int64_t>(TOlaKeySwitchType::ekstPanicInputOption)},
        {"key switch 4 partition", static_cast<int64_t>(k4.AreaAssign()), 3},
        {"key switch 4 partitions", PartitionBits(k4.KeySwitchOption()), 0xA5},
        {"key switch 4 disarm only", k4.KeySwitchOption().DisarmOnly(), 0},
        {"key switch 4 arming", static_cast<int64_t>(k4.KeySwitchOption().ArmingMethod()), 0},
        {"key switch 3 codes",
         p.KeyswitchReportCodeslist()->GetItem(2)->ArmingReportCode() << 8 |
             p.KeyswitchReportCodeslist()->GetItem(2)->DisarmingReportCode(),
         0x3334},
        {"user 5 codes",
         p.UserReportCodeslist()->GetItem(4)->ArmingReportCode() << 8 |
             p.UserReportCodeslist()->GetItem(4)->DisarmingReportCode(),
         0x5152},
        {"input 5 speed", in.GetItem(4)->InputSpeed(), 0x25},
        // Follow, ATZ, EOL: 0x24 gives EOL alone and ATZ with EOL; 0x05 gives the panel
        // setting and ATZ alone.
        {"input 1 wiring", wiring(1), 0b001},
        {"input 2 wiring", wiring(2), 0b011},
        {"input 3 wiring", wiring(3), 0b100},
        {"input 4 wiring", wiring(4), 0b010},
        // 0x7A: both patterns above 6 read as 0.
        {"input 1 pattern", in.GetItem(0)->InputResistorPattern(), 0},
        {"input 2 pattern", in.GetItem(1)->InputResistorPattern(), 0},
        {"input 3 pattern", in.GetItem(2)->InputResistorPattern(), resistors ? 3 : 0},
        {"input 4 pattern", in.GetItem(3)->InputResistorPattern(), resistors ? 6 : 0},
        {"communication positions 1, 16, 17",
         comm.GetItem(0)->ReportCode() << 16 | comm.GetItem(1)->ReportCode() << 8 | comm.GetItem(2)->ReportCode(),
         0xC1C200},
        {"communication restore position 2", p.GetCommunicationRestoreReportCodeslist()->GetItem(0)->ReportCode(),
         0xC3},
        {"IP position 12", ip.GetItem(0)->ReportCode(), 0xD1},
        {"IP restore position 1", p.GetIPRestoreReportCodesList()->GetItem(0)->ReportCode(), 0xD2},
    });
  }
}

TEST(OLAProgramming, EditedListsGiveTheEditedImageAndTheRecordFollows) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // Kept unedited as the source of the bytes this firmware must not change.
  const TDynArray golden = ReadFixture("ola_programming.bin");
  // Firmware 2.80 (the pattern writer is checked on 2.90 with a short list below).
  for (const Firmware& f : {kFirmwares[0]}) {
    SCOPED_TRACE(f.name);
    OLAPtr panel = FilledPanel(folder, 41251, f.version, f.revision);
    ASSERT_TRUE(panel);
    TVentrimaPanel_OLA& p = *panel;

    TZoneList zones;
    // The edits go to copies because the setters compare the given list with the panel's own.
    // Editing the own items in place would leave no difference to write.
    zones.CopyList(p.GetZoneList());
    auto& z96 = *dynamic_cast<TKRNZone*>(zones.GetItem(95));
    // Three digits on purpose: the writer has to fill the serial number to eight, which the check
    // for 00000ABC below confirms.
    z96.SetZoneSerialNo("ABC");
    z96.SetZoneDefinition(TKRNZoneDefinition::znVirtualZone);
    z96.SetZonePartition(TKRNZonePartitions::znPartition1);
    z96.ZoneOptions().SetZoneAlarmType(TZoneAlarmType::znSilentAlarm);
    auto& z97 = *dynamic_cast<TOLAZone*>(zones.GetItem(96));
    z97.SetZoneLabel(u"NEW 97");
    // Supervision goes from 1 to 3 and the reported mark is cleared, so bits are both set and
    // removed. In the packing of ZoneBits, zone 97 goes from 0x8B to 0x0F.
    z97.SetZoneTamperSupervision(3);
    z97.SetZoneBuzzerAlarmReported(false);
    zones.GetItem(191)->SetZoneInputNo(16);

    TZoneReportCodeslist zoneCodes;
    zoneCodes.CopyList(p.ZoneReportCodeslist());
    // The alarm code alone changes, from 0x97 to 0x3C; the other three codes of zone 97 must stay.
    zoneCodes.GetItem(96)->SetAlarmReportCode(0x3C);
    TKeySwitchList keySwitches;
    keySwitches.CopyList(p.KeySwitchList());
    TPanelKeySwitch& k3 = *keySwitches.GetItem(2);
    // Type and options change together, so the option byte has to be packed by the new type. As a
    // panic input the key switch has partitions 2 and 5 where it held arming settings before.
    k3.SetOlaKeySwitchType(TOlaKeySwitchType::ekstPanicInputOption);
    k3.KeySwitchOption().SetAssignKeyswitchToPartition(2, true);
    k3.KeySwitchOption().SetAssignKeyswitchToPartition(5, true);
    // The label is kept in a record of its own, which the end of this test reads back.
    k3.SetKeySwitchLabel("GATE");
    TKeyswitchReportCodeslist keyCodes;
    keyCodes.CopyList(p.KeyswitchReportCodeslist());
    keyCodes.GetItem(2)->SetArmingReportCode(0x99);
    TUserReportCodeslist userCodes;
    userCodes.CopyList(p.UserReportCodeslist());
    userCodes.GetItem(4)->SetDisarmingReportCode(0x5A);
    THardwareInputList inputs;
    inputs.CopyList(p.GetHardwareInputList());
    // Pattern 9 is above the highest valid one and 5 is valid, but this firmware has no selectable
    // resistors, so neither may reach the image.
    inputs.GetItem(0)->SetInputResistorPattern(9);
    inputs.GetItem(1)->SetInputResistorPattern(5);
    // Input 3 moves from the panel setting to ATZ with EOL, and input 4 from ATZ to the panel
    // setting. Both halves of the byte they share therefore change.
    inputs.GetItem(2)->SetInputFollowPanelSetting(false);
    inputs.GetItem(2)->SetInputATZ(true);
    inputs.GetItem(2)->SetInputEOL(true);
    inputs.GetItem(3)->SetInputFollowPanelSetting(true);
    inputs.GetItem(4)->SetInputSpeed(0x77);
    TOLASpecialReportCodesList comm;
    comm.CopyList(p.GetCommunicationReportCodeslist());
    comm.GetItem(0)->SetReportCode(0x11);
    comm.GetItem(2)->SetReportCode(0x77);  // position 17: past the block
    TOLASpecialReportCodesList ip;
    ip.CopyList(p.GetIPReportCodesList());
    ip.GetItem(0)->SetReportCode(0xDD);
    // An item the panel's list lacks is not compared.
    auto extra = std::make_unique<TSpecialReportCode>();
    // Position 5 lies inside the block, so a setter that went by position alone would write this
    // code. The panel's own IP list has no item there, and the image must stay as it was.
    extra->SetReportCode(0x55);
    extra->Position = 5;
    ip.Add(std::move(extra));

    // The lists are locals of this test, so the panel has to copy what it needs from them and may
    // not keep the pointers.
    p.SetZoneList(&zones);
    p.SetZoneReportCodeslist(&zoneCodes);
    p.SetKeyswitchList(&keySwitches);
    p.SetKeyswitchReportCodeslist(&keyCodes);
    p.SetUserReportCodeslist(&userCodes);
    p.SetHardwareInputList(&inputs);
    p.SetCommunicationReportCodeslist(&comm);
    p.SetIPReportCodesList(&ip);

    TDynArray expected = ReadFixture("ola_programming_edited.bin");
    // Without selectable resistors the resistor bytes stay as they were.
    if (!p.SupportSelectableResistor()) std::memcpy(&expected[28792], &golden[28792], 2);
    // Whole images are compared, so a stray write outside the edited fields fails as well. The
    // stored record must hold the same bytes as the image, or a later save would lose the edits.
    EXPECT_TRUE(FileImage(p) == expected);
    EXPECT_TRUE(FileRecord(p) == FileImage(p));
    EXPECT_EQ(Zone(p, 96).ZoneSerialNo(), "00000ABC");

    // The key switch labels come back from their record.
    p.KeySwitchList()->GetItem(2)->SetKeySwitchLabel("");
    // The label was blanked in the item just above, so GATE can come back only through this read.
    p.FillKeySwitchGroup();
    EXPECT_EQ(p.KeySwitchList()->GetItem(2)->KeySwitchLabel(), "GATE");
  }
}

TEST(OLAProgramming, HDTroubleCodesGoByPositionWithinTheirBlock) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // Version 1.19 of product 41325 is an HD panel, for which FilledPanel also gives rows to the
  // trouble lists.
  OLAPtr panel = FilledPanel(folder, 41325, 1, 0x19);
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  ASSERT_EQ(p.SupportOlaPanelType(), TOlaPanelType::eptOLAQD);
  TSpecialReportCodesList& trouble = *p.GetTroubleReportCodeslist();
  // The three rows of type 5 give three items, including the one past the block.
  ASSERT_EQ(trouble.Count(), 3);
  // The block has 120 codes from 28552, so position p lies at 28552 + p - 1, and position 121
  // would come out at 28672.
  ExpectRows({
      {"position 3", trouble.GetItem(0)->ReportCode(), 0xE3},
      {"position 120", trouble.GetItem(1)->ReportCode(), 0xE4},
      // Position 121 would be the first restore code.
      {"position 121", trouble.GetItem(2)->ReportCode(), 0},
      {"restore position 2", p.GetTroubleRestoreReportCodeslist()->GetItem(0)->ReportCode(), 0xE5},
  });
  TOLASpecialReportCodesList edited;
  edited.CopyList(&trouble);
  edited.GetItem(0)->SetReportCode(0x31);
  // If this were written, it would overwrite the first restore code. The expected image below has
  // one changed byte, that of position 3, and so rules the write out.
  edited.GetItem(2)->SetReportCode(0x77);
  p.SetTroubleReportCodeslist(&edited);
  TDynArray expected = ReadFixture("ola_programming.bin");
  expected[28552 + 2] = 0x31;
  EXPECT_TRUE(FileImage(p) == expected);
  EXPECT_TRUE(FileRecord(p) == FileImage(p));
}

// What a zone holds of every field its list writer writes, with the zone's mark.
std::string ZoneState(const TPanelZone& Z) {
  // The number and the used and changed marks come first, then the fields common to all zones. The
  // KRN and OLA parts follow if the zone is of that class, so one string comparison covers
  // whatever the zone has.
  std::string s = std::to_string(Z.ZoneNo()) + (Z.Used() ? "u" : "-") + (Z.Changed() ? "c|" : "-|") +
                  Z.ZoneSerialNo() + "|" + std::to_string(Z.ZoneInputNo()) + "|" + netmsg::WideToUtf8(Z.ZoneLabel()) +
                  "|" + Z.LCDZoneLabel() + "|";
  if (const auto* krn = dynamic_cast<const TKRNZone*>(&Z))
    s += std::to_string(static_cast<int>(krn->ZoneDefinition())) + "," +
         std::to_string(static_cast<int>(krn->ZonePartition())) + "," + std::to_string(OptionBits(krn->ZoneOptions())) +
         "," + std::to_string(static_cast<int>(krn->ZoneOptions().ZoneAlarmType())) + "|";
  if (const auto* ola = dynamic_cast<const TOLAZone*>(&Z)) s += std::to_string(ZoneBits(*ola));
  return s;
}

// Zones Seed picks get new values in every field the zone list writer writes.
void EditZones(TZoneList& Zones, uint32_t Seed) {
  // The same seed gives the same edits, so both panels under comparison get equal lists. The
  // output of std::mt19937 is fixed by the standard, and plain remainders are used instead of the
  // library's distributions, whose results may vary between implementations.
  std::mt19937 random(Seed);
  for (int i = 0; i < Zones.Count(); ++i) {
    // About a third of the zones stay as they are, so the writer also meets unchanged zones
    // between changed ones.
    if (random() % 3 == 0) continue;
    TPanelZone& zone = *Zones.GetItem(i);
    // Eight hexadecimal digits and the closing zero fill the nine bytes exactly.
    char serial[9];
    std::snprintf(serial, sizeof serial, "%08X", static_cast<unsigned>(random()));
    zone.SetZoneSerialNo(serial);
    zone.SetZoneInputNo(random() % 256);
    zone.SetZoneLabel(netmsg::Utf8ToWide("Z" + std::to_string(random() % 100000)));
    auto* krn = dynamic_cast<TKRNZone*>(&zone);
    if (!krn) continue;
    // The remainders bound the values that are cast to enums: definitions 0 to 17, partitions 0 to
    // 8 and alarm types 0 to 3.
    krn->SetZoneDefinition(static_cast<TKRNZoneDefinition>(random() % 18));
    krn->SetZonePartition(static_cast<TKRNZonePartitions>(random() % 9));
    krn->ZoneOptions().SetZoneAlarmType(static_cast<TZoneAlarmType>(random() % 4));
    krn->ZoneOptions().SetBypass(random() % 2 == 0);
    krn->ZoneOptions().SetDuozone(random() % 2 == 0);
    auto* ola = dynamic_cast<TOLAZone*>(&zone);
    // Plain KRN zones end here, since the settings below exist on TOLAZone alone.
    if (!ola) continue;
    ola->SetZoneTamperFollowGlobalSetting(random() % 2 == 0);
    ola->SetZoneTamperSupervision(random() % 4);
    ola->SetZoneAntimaskTroubleFollowGlobalSetting(random() % 2 == 0);
    ola->SetZoneAntimsakSupervision(random() % 4);
    ola->SetZoneBuzzerAlarmWhenDisarm(random() % 2 == 0);
    ola->SetZoneBuzzerAlarmReported(random() % 2 == 0);
  }
}

// The zone list writer writes each zone's fields through the map rows found once for the list
// and the record-view places found once per zone; the reference finds them at every write.
TEST(OLAProgramming, ZoneRowsFoundOnceWriteAsTheLookUpsPerField) {
  // Random bytes bring field values into the readers that regular programming wouldn't have. The
  // fixture read next serves for its size, as its bytes are all replaced, and the fixed seed keeps
  // a failure repeatable.
  std::mt19937 random(1442);
  TDynArray noise = ReadFixture("ola_programming.bin");
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  struct Case {
    const char* name;
    const char* panelClass;
    const TDynArray* image;
    uint32_t edits;  // 0: the list written back unchanged
  };
  const TDynArray golden = ReadFixture("ola_programming.bin");
  // The rows cover three zone layouts: 192 OLA zones on 2.80, 192 plain KRN zones on 2.10 and the
  // 48 zones of the base class. A number other than 0 in the last column is the seed for
  // EditZones.
  const Case cases[] = {
      {"2.80, golden, unchanged", "TVentrimaPanel_OLA889_V280", &golden, 0},
      {"2.80, golden, edited", "TVentrimaPanel_OLA889_V280", &golden, 5},
      {"2.80, random, unchanged", "TVentrimaPanel_OLA889_V280", &noise, 0},
      {"2.80, random, edited", "TVentrimaPanel_OLA889_V280", &noise, 6},
      {"2.10, random, edited", "TVentrimaPanel_OLA889_V210", &noise, 7},
      {"48 zones, random, edited", "TVentrimaPanel_OLA", &noise, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One folder for each side, so that neither panel reads the other's default file.
    TempFolder folders[2];
    OLAPtr sides[2];
    std::vector<std::string> heard[2];
    for (int side = 0; side < 2; ++side) {
      sides[side] = Adopt(CreatePanelOfClass(c.panelClass));
      ASSERT_TRUE(sides[side]);
      TVentrimaPanel_OLA& p = *sides[side];
      ventrima_test_support::AttachDefaultFile(p, folders[side], *c.image);
      // Side 1 looks each field's row and places up at its write.
      p.SetZoneRowsOnce(side == 0);
      p.FillThePanel();
      // Set after the fill, so that the notices of SetZoneList are recorded and not those of the
      // fill. The zone's state is taken at the moment of the notice, so the comparison also covers
      // what had been written by then.
      p.GetZoneList()->OnObjectChangedInList = [&heard, side](netmsg::TPersistent* Sender) {
        auto* zone = dynamic_cast<TPanelZone*>(Sender);
        heard[side].push_back(zone ? ZoneState(*zone) : "?");
      };
      TZoneList zones;
      zones.CopyList(p.GetZoneList());
      // Without edits the list is still handed back, which checks that both ways agree on what
      // counts as unchanged.
      if (c.edits != 0) EditZones(zones, c.edits);
      p.SetZoneList(&zones);
    }
    TVentrimaPanel_OLA& once = *sides[0];
    TVentrimaPanel_OLA& looked = *sides[1];
    EXPECT_TRUE(FileImage(once) == FileImage(looked));
    EXPECT_TRUE(FileRecord(once) == FileRecord(looked));
    // Equal bytes aren't enough: the marks that DifferentFlags collects must agree too, for the
    // main records and for the pseudo records.
    EXPECT_EQ(DifferentFlags(once.DSMan()->RTGList()), DifferentFlags(looked.DSMan()->RTGList()));
    EXPECT_EQ(DifferentFlags(once.OLA_PseudoRecordTypeList()), DifferentFlags(looked.OLA_PseudoRecordTypeList()));
    ASSERT_EQ(once.GetZoneList()->Count(), looked.GetZoneList()->Count());
    for (int i = 0; i < once.GetZoneList()->Count(); ++i)
      EXPECT_EQ(ZoneState(*once.GetZoneList()->GetItem(i)), ZoneState(*looked.GetZoneList()->GetItem(i)));
    // Both sides must send the same notices in the same order, with the zone in the same state at
    // each.
    EXPECT_EQ(heard[0], heard[1]);
    EXPECT_EQ(once.Changed(), looked.Changed());
  }
}

// The 48-zone panel keeps all its zones in the base maps, for its readers as for its writers.
TEST(OLAProgramming, TheFortyEightZonePanelKeepsItsUpperZonesInTheBaseMaps) {
  OLAPtr panel = Adopt(CreatePanelOfClass("TVentrimaPanel_OLA"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  ASSERT_EQ(p.ZoneCount(), 48);
  // These setters take the item number from 1, and the report code comes as hexadecimal text: "3C"
  // is stored as 0x3C.
  p.SetZoneSerialNo(30, "CAFE0030");
  p.SetZoneAlarmReportCode(30, "3C");
  p.SetZoneLabel(48, "L48");
  const uint8_t* image = p.EEpromManager()->EEpromFile().Memory();
  const uint8_t serial[] = {0xCA, 0xFE, 0x00, 0x30};
  // Serial entries take 5 bytes from 16, report codes 4 bytes from 688 and labels 16 bytes from
  // 1072. Zone 30 is item 29, so its serial number lies at 16 + 145 = 161 and its alarm code at
  // 688 + 116 = 804. Zone 48's label lies at 1072 + 752 = 1824 and is filled with blanks.
  EXPECT_EQ(std::memcmp(image + 16 + 5 * 29, serial, 4), 0);
  EXPECT_EQ(image[688 + 4 * 29], 0x3C);
  EXPECT_EQ(std::memcmp(image + 1072 + 16 * 47, "L48             ", 16), 0);
  // Changes the item but not the image, so the serial number found after the refill must have come
  // from the image.
  Zone(p, 30).SetZoneSerialNo("00000000");
  p.FillZoneProgrammingGroup();
  EXPECT_EQ(Zone(p, 30).ZoneSerialNo(), "CAFE0030");
  EXPECT_EQ(p.ZoneReportCodeslist()->GetItem(29)->AlarmReportCode(), 0x3C);
  // The label read back equals the one written but for the blanks, so the zone keeps it.
  EXPECT_EQ(Zone(p, 48).ZoneLabel(), u"L48");
}

TEST(OLAProgramming, WritersOutsideTheirItemsWriteNothing) {
  // Firmware 2.10 has plain KRN zones: no zone-bits byte of theirs is written.
  OLAPtr early = Adopt(CreatePanelOfClass("TVentrimaPanel_OLA889_V210"));
  ASSERT_TRUE(early);
  // One image taken before the calls serves for several of them: none may change a byte, so a
  // single comparison after the group is enough.
  const TDynArray before = FileImage(*early);
  early->SetZoneTamperFollowGlobalSetting(5, true);
  early->SetZoneTamperSupervision(5, 3);
  early->SetZoneAntimaskSupervision(5, 3);
  early->SetZoneBuzzerAlarmReported(5, true);
  EXPECT_TRUE(FileImage(*early) == before);

  // 999 users but 99 user report codes: user 100's arming code would land on user 1's
  // disarming code.
  early->SetUserArmingReportCode(100, "77");
  EXPECT_TRUE(FileImage(*early) == before);

  // The 48-zone panel has 96 user report codes: user 97 has none.
  OLAPtr plain = Adopt(CreatePanelOfClass("TVentrimaPanel_OLA"));
  ASSERT_TRUE(plain);
  // The limit is 96 here and 99 on the 2.10 panel, so the writers have to take it from the report
  // code list and not from a fixed number.
  ASSERT_EQ(plain->UserReportCodeslist()->Count(), 96);
  plain->SetUserArmingReportCode(97, "77");
  plain->SetUserDisarmingReportCode(97, "77");
  plain->SetKeySwitchSerialNo(33, "77777777");
  // early hasn't been changed, so its image serves as the reference. This needs both classes to
  // start from the same image.
  EXPECT_TRUE(FileImage(*plain) == FileImage(*early));
  // User 96 is the last with a code. The write is accepted and lands at 13046 + 95 = 13141.
  plain->SetUserArmingReportCode(96, "77");
  EXPECT_EQ(plain->EEpromManager()->EEpromFile().Memory()[13046 + 95], 0x77);
}

// A given list shorter than the panel's: its inputs and the pairs it holds whole, nothing more.
TEST(OLAInputs, AShortListWritesTheInputsAndWholePairsItHolds) {
  OLAPtr panel = Adopt(CreatePanelOfClass("TVentrimaPanel_OLA889_V290"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  ASSERT_TRUE(p.SupportSelectableResistor());
  // Points into the live image, so the checks after the setter see what it wrote.
  uint8_t* image = p.EEpromManager()->EEpromFile().Memory();
  // Markers in the bytes of inputs 3 and 4: 3039 holds their wiring and 28793 their resistor
  // patterns. Two inputs share one byte in both places.
  image[3039] = 0x55;
  image[28793] = 0x55;
  THardwareInputList given;
  // With three inputs the pair 1 and 2 is whole, while input 3 lacks its partner. The bytes it
  // shares with input 4 can't be built from this list and must keep their markers.
  given.CreateItems(&THardwareInput::StaticClassInfo(), 3);
  for (int i = 0; i < 3; ++i) {
    given.GetItem(i)->SetInputSpeed(static_cast<uint8_t>(0x40 + i));
    given.GetItem(i)->SetInputFollowPanelSetting(false);
    given.GetItem(i)->SetInputATZ(true);
    given.GetItem(i)->SetInputResistorPattern(static_cast<uint8_t>(i + 1));
  }
  // No pattern above 6: written as 0, never into the other input's nibble.
  given.GetItem(0)->SetInputResistorPattern(9);
  p.SetHardwareInputList(&given);
  // Speeds have a byte for each input, so all three are written; the 0 shows that input 4's byte
  // wasn't.
  const uint8_t speeds[] = {0x40, 0x41, 0x42, 0x00};
  EXPECT_EQ(std::memcmp(image + 3022, speeds, 4), 0);
  // Inputs 1 and 2 have the same wiring, ATZ without the panel setting, so both halves of their
  // byte are 3.
  EXPECT_EQ(image[3038], 0x33);
  // Input 1 has the high half and input 2 the low one: pattern 9 becomes 0 and pattern 2 stays,
  // hence 0x02.
  EXPECT_EQ(image[28792], 0x02);
  EXPECT_EQ(p.GetHardwareInputList()->GetItem(0)->InputResistorPattern(), 0);
  EXPECT_EQ(image[3039], 0x55);
  EXPECT_EQ(image[28793], 0x55);
  // The panel's own item takes pattern 3 even though the shared byte in the image was left alone.
  EXPECT_EQ(p.GetHardwareInputList()->GetItem(2)->InputResistorPattern(), 3);
}

TEST(OLAKeySwitches, OptionWritersKeepWhatTheTypeDoesNotUse) {
  OLAPtr panel = Adopt(CreatePanelOfClass("TVentrimaPanel_OLA889_V280"));
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  // Points at one option byte in the live image. The cases set it by hand and then read what the
  // writers made of it.
  uint8_t* options = p.EEpromManager()->EEpromFile().Memory() + 2869;  // key switch 3
  struct Case {
    TOlaKeySwitchType type;
    uint8_t before;
    bool armOnly;
    TKeySwitchArmingOptions method;
    std::vector<int> partitions;
    uint8_t after;
  };
  using A = TKeySwitchArmingOptions;
  // Maintained: 0x03 keeps its low bits, arm only adds 0x10 and the force method 0x40, which makes
  // 0x53. Panic input: the byte is the partition set itself, so 0xFF gives way to partitions 2 and
  // 5, 0x02 + 0x10 = 0x12.
  const Case cases[] = {
      {TOlaKeySwitchType::ekstMaintained, 0x03, true, A::ksaForce, {}, 0x53},
      {TOlaKeySwitchType::ekstPanicInputOption, 0xFF, false, A::ksaRegular, {2, 5}, 0x12},
  };
  for (const Case& c : cases) {
    // The type goes first, since SetKeySwitchOptions packs the byte by the type the key switch has
    // at that moment.
    p.SetKeySwitchDefinition(3, c.type);
    *options = c.before;
    TKeySwitchOptions given;
    given.SetArmOnly(c.armOnly);
    given.SetArmingMethod(c.method);
    for (int k : c.partitions) given.SetAssignKeyswitchToPartition(k, true);
    p.SetKeySwitchOptions(3, &given);
    EXPECT_EQ(*options, c.after);
  }
  // The arming type alone: kept bits 0 to 4; nothing for a panic input.
  p.SetKeySwitchDefinition(3, TOlaKeySwitchType::ekstMomentary);
  *options = 0xFF;
  // The arming method occupies bits 5 to 7, and the regular one is written as zeros there, so 0xFF
  // becomes 0x1F.
  p.SetKeySwitchArmingType(3, TKeySwitchArmingOptions::ksaRegular);
  EXPECT_EQ(*options, 0x1F);
  p.SetKeySwitchDefinition(3, TOlaKeySwitchType::ekstPanicInputOption);
  *options = 0xFF;
  // On a panic input the same three bits stand for partitions 6 to 8, so an arming method written
  // here would change the partition set.
  p.SetKeySwitchArmingType(3, TKeySwitchArmingOptions::ksaStay);
  EXPECT_EQ(*options, 0xFF);
  // One digit is enough: the serial number is filled with zeros on the left to eight, and the
  // panel's item shows the filled form.
  p.SetKeySwitchSerialNo(3, "5");
  EXPECT_EQ(p.KeySwitchList()->GetItem(2)->KeySwitchSerialNo(), "00000005");
}

}  // namespace panel::ola_programming_test
