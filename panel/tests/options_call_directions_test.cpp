// The call-direction profiles (record type 26) and the areas' call directions (record type
// 10) of the record-based panels, on the product-173 record store of the record items.
#include "panel/options/solvanta_call_directions.h"

#include "record_items_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace panel {
namespace options_call_directions_test {

using namespace record_items_fixture;

constexpr int kProfiles = 32;
constexpr int kAreas = 32;

class CallDirectionTest : public RecordReportingTest {
 protected:
  TSolvanta_CallDirectionProfile* Profile(TSolvanta_CallDirectionProfileList& list, int index, uint32_t dialers = 4,
                                          uint32_t ips = 4) {
    list.Initialize(&dsm, &TSolvanta_CallDirectionProfile::StaticClassInfo(), kProfiles);
    for (int k = 0; k < list.Count(); ++k) {
      list.GetItem(k)->SetCallDirectionProfileDialerChannelCount(dialers);
      list.GetItem(k)->SetCallDirectionProfileIPChannelCount(ips);
    }
    list.GetItem(0)->SetUsed(true);
    list.FillList();
    return list.GetItem(index);
  }

  TSolvanta_CallDirectionArea* Area(TSolvanta_CallDirectionAreaList& list, int index) {
    list.Initialize(&dsm, &TSolvanta_CallDirectionArea::StaticClassInfo(), kAreas);
    list.FillList();
    return list.GetItem(index);
  }
};

// A part's count sets its array (the first channel on) without marking it; its elements mark
// it, and through it the profile.
TEST(CallDirectionParts, CountsElementsAndChangeMarks) {
  TSolvanta_CallDirectionProfile profile;
  profile.SetChanged(false);
  profile.SetCallDirectionProfileIPChannelCount(8);
  EXPECT_TRUE(profile.Changed());
  for (const TCallDirectionIP* part : {&profile.CallDirectionIP(), &profile.CallDirectionGPRS()}) {
    ASSERT_EQ(part->ElementCount(), 8u);
    EXPECT_TRUE(part->GetCallDirectionReceivers(0));
    for (uint32_t i = 1; i < 8; ++i) EXPECT_FALSE(part->GetCallDirectionReceivers(i));
    EXPECT_FALSE(part->Changed());
  }
  EXPECT_EQ(profile.CallDirectionPhone().ElementCount(), 0u);  // a count of 0: no element

  profile.SetChanged(false);
  profile.EditCallDirectionGPRS().SetCallDirectionReceivers(8, true);  // outside: ignored
  EXPECT_FALSE(profile.Changed());
  EXPECT_FALSE(profile.CallDirectionGPRS().GetCallDirectionReceivers(8));
  profile.EditCallDirectionGPRS().SetCallDirectionReceivers(3, true);
  EXPECT_TRUE(profile.Changed());

  // A copy takes the parts but keeps its own counts; the array grows and never shrinks.
  TSolvanta_CallDirectionProfile copy;
  copy.SetCallDirectionProfileIPChannelCount(12);
  copy.Assign(profile);
  EXPECT_EQ(copy.CallDirectionProfileIPChannelCount(), 12u);
  EXPECT_EQ(copy.CallDirectionGPRS().ElementCount(), 12u);
  EXPECT_TRUE(copy.CallDirectionGPRS().GetCallDirectionReceivers(3));
  EXPECT_FALSE(copy.IsDifferent(&profile));
  copy.EditCallDirectionGPRS().SetCallDirectionReceivers(10, true);  // past the other's array
  EXPECT_TRUE(copy.IsDifferent(&profile));
  // Nothing is copied from another class.
  TSolvanta_CallDirectionArea area;
  area.No = 9;
  copy.Assign(area);
  EXPECT_NE(copy.No, 9u);
}

// The map of a direction group: count and elements in, group bytes out, and read back. The
// backups (bytes 4-9) follow the map; the panel's bytes 10-15 and map bytes the count does
// not use keep what was read.
TEST_F(CallDirectionTest, DirectionMapTable) {
  struct Row {
    uint32_t count;
    std::vector<uint32_t> on;  // the elements set (all others off)
    TDynArray map;             // bytes 0 to 3 written
  };
  const Row rows[] = {
      {4, {0, 2}, {0x05, 0x66, 0x66, 0x66}},          // bits 4-7 of the used byte cleared
      {7, {6}, {0x40, 0x66, 0x66, 0x66}},
      {12, {0, 9, 11}, {0x01, 0x66, 0x66, 0x66}},     // one byte: channels 9 to 12 neither written nor read
      {16, {0, 9, 15}, {0x01, 0x82, 0x66, 0x66}},
      {32, {0, 31}, {0x01, 0x00, 0x00, 0x80}},
      {40, {0, 31, 32, 39}, {0x01, 0x00, 0x00, 0x80}},  // the map holds 32 channels
      {200, {0, 8, 31, 100, 199}, {0x01, 0x01, 0x00, 0x80}},
      {0, {}, {0x00, 0x66, 0x66, 0x66}},                // no element: the used byte cleared
  };
  Group(dsm, 26, 2, 0);  // the record type loaded before a group of it is replaced
  for (const Row& row : rows) {
    SCOPED_TRACE(row.count);
    Put(26, 2, 0, {0x66, 0x66, 0x66, 0x66, 9, 9, 9, 9, 9, 9, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
    TSolvanta_CallDirectionProfileList list;
    TSolvanta_CallDirectionProfile* profile = Profile(list, 1, row.count);
    TCallDirectionPhone phone;
    phone.Assign(profile->CallDirectionPhone());
    for (uint32_t i = 0; i < row.count; ++i)
      phone.SetCallDirectionPhones(i, std::find(row.on.begin(), row.on.end(), i) != row.on.end());
    phone.SetBackupRecType1(11);
    phone.SetBackupRecNumber1(3);
    phone.SetBackupMediaType1(mtPHONE);
    phone.SetBackupRecType2(27);
    phone.SetBackupRecNumber2(4);
    phone.SetBackupMediaType2(mtGPRS);
    profile->SetCallDirectionPhone(phone);
    profile->SetRecord(profile);
    TDynArray expected = row.map;
    expected.insert(expected.end(), {11, 3, 1, 27, 4, 3, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
    EXPECT_EQ(Group(dsm, 26, 2, 0), expected);

    TSolvanta_CallDirectionProfileList again;
    const TCallDirectionPhone& read = Profile(again, 1, row.count)->CallDirectionPhone();
    const uint32_t mapped = std::min<uint32_t>(row.count < 8 ? row.count : row.count / 8 * 8, 32);
    for (uint32_t i = 0; i < row.count; ++i) {
      const bool written = std::find(row.on.begin(), row.on.end(), i) != row.on.end();
      EXPECT_EQ(read.GetCallDirectionPhones(i), i < mapped ? written : i == 0) << i;  // unread: as the count set it
    }
    EXPECT_EQ(read.BackupMediaType2(), mtGPRS);
  }
}

// The panel's groups as read: maps, backups, labels and flags.
TEST_F(CallDirectionTest, ProfilesReadAsThePanelHoldsThem) {
  TSolvanta_CallDirectionProfileList list;
  const TSolvanta_CallDirectionProfile* profile = Profile(list, 3);
  const TCallDirectionPhone& phone = profile->CallDirectionPhone();
  EXPECT_TRUE(phone.GetCallDirectionPhones(0));
  EXPECT_FALSE(phone.GetCallDirectionPhones(1));
  EXPECT_TRUE(phone.GetCallDirectionPhones(2));
  EXPECT_EQ(phone.BackupRecType1(), 11);
  EXPECT_EQ(phone.BackupRecNumber1(), 2);
  EXPECT_EQ(phone.BackupMediaType1(), mtPHONE);
  EXPECT_EQ(phone.BackupRecType2(), 27);
  EXPECT_EQ(phone.BackupRecNumber2(), 1);
  EXPECT_EQ(phone.BackupMediaType2(), mtIP);
  EXPECT_FALSE(profile->CallDirectionIP().GetCallDirectionReceivers(0));
  EXPECT_TRUE(profile->CallDirectionIP().GetCallDirectionReceivers(1));
  EXPECT_TRUE(profile->CallDirectionGPRS().GetCallDirectionReceivers(0));
  EXPECT_EQ(profile->CallDirectionProfileLabel(), u"Panel 26-4");
  EXPECT_TRUE(profile->Used());
  EXPECT_EQ(list.GetItem(0)->No, 1u);
  EXPECT_EQ(list.GetItem(31)->RecordIndex, 32u);

  // The default image: the label and the maps, never the flags.
  TSolvanta_CallDirectionProfile* reset = list.GetItem(3);
  reset->ResetToDefault();
  EXPECT_TRUE(reset->Used());
  EXPECT_EQ(reset->CallDirectionProfileLabel(), u"Call Direction Profile 004");
  EXPECT_FALSE(reset->CallDirectionPhone().GetCallDirectionPhones(0));
  EXPECT_EQ(reset->CallDirectionPhone().BackupRecType1(), 0);
}

TEST(CallDirectionLabels, DefaultsByNumber) {
  struct Row {
    uint32_t no;
    std::u16string stored;
    std::u16string shown;
  };
  const Row rows[] = {
      {1, u"", u"Default Call Direction Profile"},
      {2, u"", u"Call Direction Profile 002"},
      {255, u"  ", u"None"},
      {1, u"Call Direction Profile 001", u"Default Call Direction Profile"},  // the numbered text counts as unnamed
      {2, u"Call Direction Profile 002", u"Call Direction Profile 002"},
      {2, u"Call Direction Profile 003", u"Call Direction Profile 003"},
      {2, u"Night", u"Night"},
  };
  for (const Row& row : rows) {
    TSolvanta_CallDirectionProfile profile;
    profile.No = row.no;
    profile.SetCallDirectionProfileLabel(row.stored);
    EXPECT_EQ(profile.CallDirectionProfileLabel(), row.shown) << row.no;
  }
  TSolvanta_CallDirectionArea area;
  area.No = 5;
  EXPECT_EQ(area.AreaLabel(), u"Area 005");
}

// A profile that is not used goes to the panel with its default content, its flags cleared.
TEST_F(CallDirectionTest, AProfileNotUsedIsWrittenWithItsDefaults) {
  TSolvanta_CallDirectionProfileList list;
  Profile(list, 5);
  TSolvanta_CallDirectionProfileList edited;
  edited.Assign(list);
  TSolvanta_CallDirectionProfile* profile = edited.GetItem(5);
  profile->SetCallDirectionProfileLabel(u"Gone");
  profile->SetUsed(false);
  list.SetList(edited);
  // The default maps and backups; the panel's bytes 10-15 as read.
  EXPECT_EQ(Group(dsm, 26, 6, 0), (TDynArray{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
  EXPECT_EQ(Group(dsm, 26, 6, 1), (TDynArray{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}));
  EXPECT_EQ(Group(dsm, 26, 6, 3), Blanks(""));
  EXPECT_EQ(Group(dsm, 26, 6, 4), TDynArray{0xFC});
  EXPECT_EQ(Group(dsm, 26, 7, 0), PanelGroup(26, 7, 0));  // the others untouched
}

// Area numbers: written minus 1 (0 and 255 as 255), read plus 1 (255 kept). Each writer
// keeps the other two bytes.
TEST_F(CallDirectionTest, AreaNumberTable) {
  struct Row {
    uint8_t set;   // the number set
    uint8_t byte;  // its byte
    uint8_t read;  // the number read back
  };
  const Row rows[] = {{1, 0, 1}, {3, 2, 3}, {255, 255, 255}, {0, 255, 255}, {254, 253, 254}, {2, 1, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.set));
    TSolvanta_CallDirectionAreaList list;
    Area(list, 6);
    TSolvanta_CallDirectionAreaList edited;
    edited.Assign(list);
    edited.GetItem(6)->SetCallDirectionAlarmRestoreProfileNo(row.set);
    list.SetList(edited);
    EXPECT_EQ(Group(dsm, 10, 7, 3), (TDynArray{0, row.byte, 255}));
    TSolvanta_CallDirectionAreaList again;
    const TSolvanta_CallDirectionArea* area = Area(again, 6);
    EXPECT_EQ(area->CallDirectionArmDisarmProfileNo(), 1);
    EXPECT_EQ(area->CallDirectionAlarmRestoreProfileNo(), row.read);
    EXPECT_EQ(area->CallDirectionTamperRestoreProfileNo(), 255);
  }
  // The area's other groups are the area object's: none of them is written.
  for (uint32_t group : YClassGroupIDs(10)) {
    if (group != 3) {
      EXPECT_EQ(Group(dsm, 10, 7, group), PanelGroup(10, 7, group)) << group;
    }
  }
}

}  // namespace options_call_directions_test
}  // namespace panel
