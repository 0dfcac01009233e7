// The VU panel's zones, report codes and hardware inputs against the golden programming images
// of tests/data/build_ventrima_fixtures.py: a fill from the image gives the expected table, and
// edited copies of the lists handed to the list setters give the edited image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netmsg/published_properties.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/module_inputs.h"
#include "panel/items/report_codes.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::vu_programming_test {

using VUPtr = TPanelPtr<TVentrimaPanel_VU>;
using ventrima_test_support::MakeVU;
using ventrima_test_support::ExpectRows;
using ventrima_test_support::OptionBits;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::Row;

// Copies the image straight into the panel's EEPROM buffer. The zones and other items don't follow
// until a Fill method reads the buffer, so callers load first and fill afterwards.
void LoadImage(THalvion_Panel& Panel, const TDynArray& Image) {
  TDSMemoryStream& file = Panel.EEpromManager()->EEpromFile();
  // The sizes must match before the raw copy. A failed ASSERT returns from this helper only, so
  // the caller carries on with the image the panel already had.
  ASSERT_EQ(static_cast<size_t>(file.Size()), Image.size());
  std::memcpy(file.Memory(), Image.data(), Image.size());
}

TDynArray FileImage(THalvion_Panel& Panel) { return Panel.EEpromManager()->EEpromFile().Bytes(); }

// Takes the zone number counted from 1, while the list counts from 0: zone 3 is item 2. The number
// must be in the list, as the cast result is used without a check.
TKRNZone& Zone(TVentrimaPanel_VU& p, int n) { return *dynamic_cast<TKRNZone*>(p.GetZoneList()->GetItem(n - 1)); }

class VUProgramming : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so edits made by one test never reach the next. A fatal
  // failure in here keeps the test body from running.
  void SetUp() override {
    panel_ = MakeVU();
    ASSERT_TRUE(panel_);
    golden_ = ReadFixture("vu_programming.bin");
    LoadImage(*panel_, golden_);
    // The fills turn the loaded bytes into items, so they have to come after LoadImage.
    panel_->FillZoneProgrammingGroup();
    panel_->FillKeySwitchReportCodes();
    panel_->FillUserReportCodes();
    panel_->FillHardwareInputGroup();
  }

  VUPtr panel_;
  // Stays unedited, as the reference for tests that expect the image not to change.
  TDynArray golden_;
};

TEST_F(VUProgramming, AFillFromTheImageGivesTheExpectedTable) {
  TVentrimaPanel_VU& p = *panel_;
  TKRNZone& z3 = Zone(p, 3);
  TKRNZone& z96 = Zone(p, 96);
  // These lists are indexed from 0, unlike Zone(): item 2 is zone 3, item 4 user 5 and item 98
  // user 99.
  TZoneReportCode& c3 = *p.ZoneReportCodeslist()->GetItem(2);
  TUserReportCode& u5 = *p.UserReportCodeslist()->GetItem(4);
  TUserReportCode& u99 = *p.UserReportCodeslist()->GetItem(98);
  TKeyswitchReportCode& k3 = *p.KeyswitchReportCodeslist()->GetItem(2);
  THardwareInputList& inputs = *p.GetHardwareInputList();
  EXPECT_EQ(z3.ZoneSerialNo(), "1A2B3C4D");
  EXPECT_EQ(z3.ZoneLabel(), u"FRONT DOOR      ");
  EXPECT_EQ(z96.ZoneSerialNo(), "DEADBEEF");
  // Control bytes read as blanks.
  EXPECT_EQ(z96.ZoneLabel(), u"Z96             ");
  // Each row holds a name, the value read and the value expected. Several one-byte codes are
  // packed into one number, the first in the highest byte: 0x31323334 means alarm 0x31, alarm
  // restore 0x32, tamper 0x33 and tamper restore 0x34.
  ExpectRows({
      {"zone 3 input", z3.ZoneInputNo(), 7},
      {"zone 3 definition", static_cast<int64_t>(z3.ZoneDefinition()), static_cast<int64_t>(TKRNZoneDefinition::znInstant)},
      {"zone 3 partition", static_cast<int64_t>(z3.ZonePartition()), 2},
      {"zone 3 options", OptionBits(z3.ZoneOptions()), 0x8B},
      {"zone 3 alarm type", static_cast<int64_t>(z3.ZoneOptions().ZoneAlarmType()),
       static_cast<int64_t>(TZoneAlarmType::znPulsedAlarm)},
      {"zone 3 used", z3.Used(), 1},
      {"zone 3 codes", c3.AlarmReportCode() << 24 | c3.AlarmRestoreReportCode() << 16 | c3.TamperReportCode() << 8 |
                           c3.TamperRestoreReportCode(),
       0x31323334},
      {"zone 96 input", z96.ZoneInputNo(), 12},
      {"zone 96 definition", static_cast<int64_t>(z96.ZoneDefinition()), 1},
      // Partition nibble 10 is no partition.
      {"zone 96 partition", static_cast<int64_t>(z96.ZonePartition()), 0},
      {"zone 96 options", OptionBits(z96.ZoneOptions()), 0},
      {"zone 96 alarm type", static_cast<int64_t>(z96.ZoneOptions().ZoneAlarmType()),
       static_cast<int64_t>(TZoneAlarmType::znReportOnly)},
      // Every VU zone is in use, also a disabled one.
      {"zone 1 used", Zone(p, 1).Used(), 1},
      {"user 5 codes", u5.ArmingReportCode() << 8 | u5.DisarmingReportCode(), 0x5152},
      {"user 99 codes", u99.ArmingReportCode() << 8 | u99.DisarmingReportCode(), 0x6364},
      {"key switch 3 codes", k3.ArmingReportCode() << 8 | k3.DisarmingReportCode(), 0x3334},
      {"inputs", inputs.Count(), 12},
      {"input 5 speed", inputs.GetItem(4)->InputSpeed(), 0x25},
      {"input 12 speed", inputs.GetItem(11)->InputSpeed(), 0x2C},
  });
}

TEST_F(VUProgramming, EditedListsHandedToTheSettersGiveTheEditedImage) {
  TVentrimaPanel_VU& p = *panel_;
  TZoneList zones;
  zones.CopyList(p.GetZoneList());
  auto& z3 = *dynamic_cast<TKRNZone*>(zones.GetItem(2));
  // Only six digits are given; the check at the end expects the panel to hold them filled up to
  // eight with leading zeros.
  z3.SetZoneSerialNo("12A3B4");
  z3.SetZoneInputNo(9);
  z3.SetZoneDefinition(TKRNZoneDefinition::znStayDelay1);
  z3.SetZonePartition(TKRNZonePartitions::znPartition9);
  // A reference into the copied zone, so the option setters below change z3 itself.
  TKRNZoneOptions& o = z3.ZoneOptions();
  o.SetAutoShutdown(false);
  o.SetBypass(false);
  o.SetForce(false);
  o.SetDelayBeforeTransmission(false);
  o.SetStay(true);
  o.SetDuozone(true);
  o.SetZoneAlarmType(TZoneAlarmType::znSilentAlarm);
  z3.SetZoneLabel(u"BACK");

  TZoneReportCodeslist zoneCodes;
  zoneCodes.CopyList(p.ZoneReportCodeslist());
  TZoneReportCode& c3 = *zoneCodes.GetItem(2);
  c3.SetAlarmReportCode(0x3C);
  // 0x00 and 0xFF are the ends of a code byte's range, and both have to reach the image as
  // ordinary values.
  c3.SetAlarmRestoreReportCode(0x00);
  c3.SetTamperReportCode(0xFF);
  c3.SetTamperRestoreReportCode(0x05);
  TUserReportCodeslist userCodes;
  userCodes.CopyList(p.UserReportCodeslist());
  userCodes.GetItem(4)->SetArmingReportCode(0xA5);
  userCodes.GetItem(4)->SetDisarmingReportCode(0x5A);
  TKeyswitchReportCodeslist keyCodes;
  keyCodes.CopyList(p.KeyswitchReportCodeslist());
  keyCodes.GetItem(2)->SetArmingReportCode(0x99);
  keyCodes.GetItem(2)->SetDisarmingReportCode(0x9A);
  THardwareInputList inputs;
  inputs.CopyList(p.GetHardwareInputList());
  inputs.GetItem(4)->SetInputSpeed(0x77);

  // The panel sees the edits only here. The image is compared right after these calls, so the
  // setters themselves must write it, with no separate save step.
  p.SetZoneList(&zones);
  p.SetZoneReportCodeslist(&zoneCodes);
  p.SetUserReportCodeslist(&userCodes);
  p.SetKeyswitchReportCodeslist(&keyCodes);
  p.SetHardwareInputList(&inputs);
  // Comparing the whole image also catches a setter that touches bytes outside its own fields.
  EXPECT_TRUE(FileImage(p) == ReadFixture("vu_programming_edited.bin"));
  EXPECT_EQ(Zone(p, 3).ZoneSerialNo(), "0012A3B4");
  EXPECT_EQ(p.ZoneReportCodeslist()->GetItem(2)->TamperReportCode(), 0xFF);
}

TEST_F(VUProgramming, AnUnchangedLabelWritesNothing) {
  TVentrimaPanel_VU& p = *panel_;
  // Start of zone 3's 16-byte label in the image.
  uint8_t* label = p.EEpromManager()->EEpromFile().Memory() + 1104;
  // Changes the image behind the panel's back while the zone item still holds FRONT DOOR. If
  // setting that same label wrote anything, the X would turn back into F.
  label[0] = 'X';
  p.SetZoneLabel(3, "FRONT DOOR      ");
  EXPECT_EQ(label[0], 'X');
  p.SetZoneLabel(3, "REAR");
  // A different label rewrites the whole field, X included, padded with blanks to 16. The length
  // is given because the field has no terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(label), 16), "REAR            ");
}

// Writers outside their range change neither the item nor the image.
TEST_F(VUProgramming, NumbersOutsideTheRangeWriteNothing) {
  TVentrimaPanel_VU& p = *panel_;
  // Zones 0 and 97 lie just outside 1 to 96, user 100 follows the last user checked above, and
  // input 13 follows the twelve inputs present without zone doubling.
  p.SetZoneAlarmReportCode(0, "77");
  p.SetZoneAlarmReportCode(97, "77");
  p.SetUserArmingReportCode(100, "77");
  p.SetKeySwitchArmingReportCode(33, 0x77);
  p.SetZoneSerialNo(97, "77777777");
  p.SetInputSpeed(13, 0x77);
  EXPECT_TRUE(FileImage(p) == golden_);
}

TEST(VUReportCodes, CodeTextsFollowTheHexadecimalDigits) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  struct Case {
    const char* text;
    uint8_t code;
  };
  // Upper and lower case give the same code, an empty text gives 0, and the G in "G1" adds
  // nothing. Three digits are not cut to a low byte: "FFF" gives 45, not 0xFF.
  const Case cases[] = {{"3C", 0x3C}, {"3c", 0x3C}, {"5", 5}, {"", 0}, {"G1", 1}, {"FFF", 45}};
  for (const Case& c : cases) {
    panel->SetZoneAlarmReportCode(5, c.text);
    EXPECT_EQ(panel->ZoneReportCodeslist()->GetItem(4)->AlarmReportCode(), c.code) << c.text;
    // Zone 5's alarm code is byte 688 + 16.
    EXPECT_EQ(panel->EEpromManager()->EEpromFile().Memory()[704], c.code) << c.text;
  }
}

TEST(VUZones, SerialsDefinitionsAndPartitionsKeepWhatTheImageHolds) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  // Taken once and read after every setter, so the setters must write into this same buffer.
  const uint8_t* image = p.EEpromManager()->EEpromFile().Memory();
  struct Case {
    const char* given;
    const char* kept;
    uint8_t bytes[4];
  };
  // A short serial is padded on the left with zeros, and lower case stays as typed in the item
  // though the bytes are the same. Of ten digits the item keeps all, but the image takes only the
  // first eight.
  const Case cases[] = {{"12A3B4", "0012A3B4", {0x00, 0x12, 0xA3, 0xB4}},
                        {"9a8b7c6d", "9a8b7c6d", {0x9A, 0x8B, 0x7C, 0x6D}},
                        {"1234567890", "1234567890", {0x12, 0x34, 0x56, 0x78}}};
  for (const Case& c : cases) {
    p.SetZoneSerialNo(5, c.given);
    EXPECT_EQ(Zone(p, 5).ZoneSerialNo(), c.kept);
    // Zone 5's serial is bytes 36 to 39.
    EXPECT_EQ(std::memcmp(image + 36, c.bytes, 4), 0) << c.given;
  }
  // Reading back replaces the ten-digit text of the last case with the eight digits its four bytes
  // hold.
  p.FillZoneSerialNos();
  EXPECT_EQ(Zone(p, 5).ZoneSerialNo(), "12345678");

  p.SetZoneDefinition(5, TKRNZoneDefinition::znBurglary24Hrs2);
  p.SetZoneAssignment(5, TKRNZonePartitions::znPartition9);
  // Definition and partition share this one byte. Neither value survives the trip: after the fills
  // below, znBurglary24Hrs2 reads as znEntryDelay1 and partition 9 as znNoteUsed.
  EXPECT_EQ(image[504], 0x19);
  p.FillZoneDefinitions();
  p.FillZoneAssignments();
  EXPECT_EQ(Zone(p, 5).ZoneDefinition(), TKRNZoneDefinition::znEntryDelay1);
  EXPECT_EQ(Zone(p, 5).ZonePartition(), TKRNZonePartitions::znNoteUsed);
}

// Zone doubling: 24 inputs (13 to 24 doubled), however often the group is read; 12 without it.
TEST(VUInputs, ZoneDoublingKeepsTwentyFourInputsOverRepeatedFills) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  LoadImage(p, ReadFixture("vu_programming.bin"));
  // Must be set before the fill, which decides the number of inputs from it.
  p.SysOptions()->SystemOptions2()->SetZoneDoublingATZ(true);
  THardwareInputList& inputs = *p.GetHardwareInputList();
  // The second pass shows that a fill replaces the doubled inputs instead of adding twelve more.
  for (int fill = 1; fill <= 2; ++fill) {
    p.FillHardwareInputGroup();
    // Fatal, because the checks below index up to item 23.
    ASSERT_EQ(inputs.Count(), 24) << fill;
    for (int i = 0; i < 24; ++i) EXPECT_EQ(inputs.GetItem(i)->InputATZ(), i >= 12) << i;
    // Doubled inputs have speeds of their own: item 12 is input 13 with 0x2D, one above input 12's
    // 0x2C, and input 24 has 0x38.
    EXPECT_EQ(inputs.GetItem(12)->InputSpeed(), 0x2D);
    EXPECT_EQ(inputs.GetItem(23)->InputSpeed(), 0x38);
  }
  // The list shrinks back to twelve once the group is filled again with the option off.
  p.SysOptions()->SystemOptions2()->SetZoneDoublingATZ(false);
  p.FillHardwareInputGroup();
  EXPECT_EQ(inputs.Count(), 12);
}

}  // namespace panel::vu_programming_test
