// The Solvanta area profiles on a panel's record store whose default image (record type 25)
// comes from a default file in a temporary folder.
#include "panel/items/area_profiles.h"

#include "dsm_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace panel {
namespace items_area_profiles_test {

using testing::PutGroup;
using testing::SaveRecordType;
using testing::Store;
using testing::TempFolder;

constexpr int32_t kSolvanta = 173;
constexpr uint32_t kType = 25;
// Records run from 0 to 15 while profile numbers run from 1 to 16, so profile 3 is record 2 and
// GetItem(2).
constexpr int kProfiles = 16;

// Builds the bytes of a stored label: one byte per character, filled up with spaces to `length`.
// Text past `length` is cut off, and an empty text gives nothing but spaces.
TDynArray Padded(const std::string& text, size_t length = 32) {
  TDynArray bytes(length, ' ');
  for (size_t i = 0; i < text.size() && i < length; ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return bytes;
}

// The groups of every profile: every kept bit set, nothing else; no schedules.
struct DefaultGroup {
  uint32_t group;
  TDynArray bytes;
};
// The table is built on the first call and then shared by reference, so SetUp can walk it for both
// images without building it again.
const std::vector<DefaultGroup>& Defaults() {
  static const std::vector<DefaultGroup> defaults = {
      {0, {0, 0xF8}},       {1, {0x80, 0xFC}},          {2, {0xC0}},
      {3, {0x38, 0, 0, 0}}, {4, {0xF0, 0, 255, 0, 255}}, {5, {0xC0}},
      {6, {0, 0}},          {7, {0, 0, 0, 0, 0, 0, 0, 0xFE}}, {8, {255, 255, 0}},
      {9, {0xFC}},          {10, Padded("")}};
  return defaults;
}

class AreaProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    // The default image: the groups above for every profile; the panel's own profile has
    // alarm options of its own, and profile 9's are cut short.
    TRecordTypeGroupList defaults;
    // Both images start from the same groups for all 16 records. The two puts after this loop must
    // stay after it, since they replace group 7 of records that it has already filled.
    for (int record = 0; record < kProfiles; ++record)
      for (const DefaultGroup& g : Defaults()) PutGroup(defaults, kType, record, g.group, g.bytes, g.bytes);
    PutGroup(defaults, kType, 0, 7, {9, 9, 9, 9, 9, 9, 9, 0xFE}, {9, 9, 9, 9, 9, 9, 9, 0xFE});
    // Three bytes where group 7 needs eight. The test that resets profile 9 relies on this group
    // being too short to read.
    PutGroup(defaults, kType, 8, 7, {5, 5, 5}, {5, 5, 5});
    store.WriteDefaultFile(folder, defaults);
    // The record type as read from the panel earlier: the same groups, kept bits included.
    TRecordTypeGroupList current;
    // The overrides for records 0 and 8 are left out here, so group 7 of those records differs
    // between the two images. A test can then tell which one a value came from: 9 in the first
    // profile can only be the default.
    for (int record = 0; record < kProfiles; ++record)
      for (const DefaultGroup& g : Defaults()) PutGroup(current, kType, record, g.group, g.bytes, g.bytes);
    bool isNew = false;
    store.recordTypes[kType] = SaveRecordType(*current.GetRecordTypeList(kType, isNew));
    Attach(dsm, store);
  }
  // The reset takes no object, so what it clears lives outside the fixture and could otherwise
  // carry over into the next test. GoogleTest runs this even when an ASSERT in SetUp has failed.
  void TearDown() override { ResetYClassUserValues(); }

  // Static and given its store, because the round trip attaches a second manager to a second store
  // in the same way. The product is set before the store is attached.
  static void Attach(TDataStreamManager& manager, Store& owner) {
    manager.ProductId = kSolvanta;
    owner.Attach(manager);
  }

  // Reads one whole group back through the manager, past the profile classes, so the tests compare
  // stored bytes and not the profiles' own fields. It returns a value, so it has to use EXPECT:
  // after a failed read the test goes on with whatever `da` holds.
  static TDynArray Group(TDataStreamManager& manager, uint32_t record, uint32_t group) {
    TDynArray da;
    EXPECT_EQ(manager.GetRecord(kType, record, group, da, GetYClassGroupIDLength(kType, group), 0, TDataType::dtFile),
              S_OK)
        << record << "/" << group;
    return da;
  }

  // Plants raw bytes in the current image without going through a profile's setters. A profile
  // shows them only if it is filled or retrieved afterwards. A failed ASSERT leaves this helper
  // but not the test that called it.
  void PutCurrent(uint32_t record, uint32_t group, const TDynArray& bytes) {
    ASSERT_GE(dsm.SetRecord(kType, record, group, bytes, TDataType::dtFile), 0);
  }

  // Initialize must come first: it gives the list its manager, item class and length, which
  // FillList then works from.
  void Fill(TSolvantaAreaProfileList& list) {
    list.Initialize(&dsm, &TSolvantaAreaProfile::StaticClassInfo(), kProfiles);
    list.FillList();
  }

  // Writes one profile: marked changed, through its own SetRecord.
  static void Write(TSolvantaAreaProfile& profile) {
    // Marking by hand keeps the write from depending on the setters before it, which may have been
    // given a value that was already held.
    profile.SetChanged(true);
    profile.SetRecord(&profile);
  }

  // Members are destroyed in reverse order, so the manager goes first, while the owner it points
  // to, the store and the folder with the default file still exist.
  TempFolder folder;
  Store store;
  int owner = 0;
  TDataStreamManager dsm{&owner};
};

// Every option of one profile set away from its default.
void EditNight(TSolvantaAreaProfile& p) {
  // Options not set here, such as RegularArming and SquawkOnAutoArming, stay as filled. The round
  // trip checks that they still read false, which shows that setting one bit leaves its neighbours
  // alone.
  p.SetAreaProfileLabel(u"Night");
  p.SetUsed(true);
  p.Delays().SetSpecialArmingExitDelay(30);
  p.Delays().SetExitDelayTermination(true);
  p.Delays().SetFollowSwitchs(true);
  p.BellSiren().SetBellSirenOutputEnabled(true);
  p.BellSiren().SetSquawkOnArmDisarm(TApSquawkOnArmDisarm::ad_DisarmOnly);
  p.BellSiren().SetSquawkOnEntryExitDelay(TApSquawkOnEntryExitDelay::eed_EntryExit);
  p.BellSiren().SetRingBackOnDisarmAfterAlarm(TRingBackOnDisarmAfterAlarm::rb_KeypadBeepOnly);
  p.OneTouchFunctions().SetStayArming(true);
  p.OneTouchFunctions().SetBypassProgramming(true);
  p.ArmingDisarming().SetSwitchToForceIfStayArming(true);
  p.ArmingDisarming().SetNoExitOnAccessArming(true);
  p.ArmingDisarming().SetReportDisarming(TApReportDisarming::rd_AfterAlarm);
  // The highest count that reads back; 384 comes back as 0. 383 is 0x17F, stored low byte first as
  // 7F 01.
  p.ArmingDisarming().SetMaxBypassedZone(383);
  p.ArmingDisarming().SetClosingDelinquencyTimer(9);
  p.AutoArming().SetAutoArming(true);
  p.AutoArming().SetAutoArmingMethod(TApAutoArmingMethod::aam_StayArm);
  p.AutoArming().SetPostponeAutoArmDelay(5);
  p.AutoArming().SetNoMovementTimer(7);
  // Schedules are stored one lower than their number, so 3 becomes byte 2.
  p.AutoArming().SetNoMovementScheduleNo(3);
  // Bits 0 to 2 of group 5 enable the three alarms and bits 3 to 5 give their types. These three
  // calls turn the default 0xC0 into 0xF7: all enabled, with only the first type bit clear.
  p.PanicAlarms().SetPanic1AlarmType(TPanicAlarmType1::at1_ReportOnly);
  p.PanicAlarms().SetPanic2AlarmType(TPanicAlarmType1::at1_AudibleAlarm);
  p.PanicAlarms().SetPanic3AlarmType(TPanicAlarmType2::at2_FireAlarm);
  p.Duozone().SetDuozoneDelay(12);
  p.Duozone().SetDuozoneOptions(TDuozoneOptions::io_ZoneCrossing);
  TSolvantaAreaProfile_AlarmOptions& a = p.AlarmOptions();
  a.SetAutoZoneShutDown(1);
  a.SetRecentCloseDelay(2);
  a.SetInvalidCodesBeforeLockout(3);
  a.SetKeyPadLockoutDuration(4);
  a.SetRecycleAlarmDelay(5);
  a.SetNumberRecycles(6);
  a.SetPoliceCodeTimer(7);
  a.SetPoliceCodeOnZoneCrossingOnly(true);
  p.ArmDisarmReportSched().SetArmingReportScheduleNo(1);
  p.ArmDisarmReportSched().SetDisarmingReportScheduleNo(300);  // out of range: the byte stays
  p.ArmDisarmReportSched().SetScheduleToleranceWindow(4);
}

// The whole road: fill, edit a copy, write it back, store record type 25, read it into a
// fresh record store.
TEST_F(AreaProfilesTest, EditedProfileSurvivesAStoredRoundTrip) {
  TSolvantaAreaProfileList profiles;
  Fill(profiles);
  TSolvantaAreaProfileList edited;
  edited.Assign(profiles);
  EditNight(*edited.GetItem(2));
  // SetList writes the changed items to the manager and leaves the marks clear. Unedited items
  // must not be written: a write clears bits 3 to 7 of byte 1 in group 0, so the 0xF8 still found
  // in record 3 below shows that it was left alone.
  profiles.SetList(edited);
  EXPECT_FALSE(profiles.Changed());
  EXPECT_FALSE(profiles.GetItem(2)->Changed());

  Store stored;
  // Only the default file is shared with the first store. The edited record type is handed over in
  // its saved form, and the new manager has its own owner, so the values read below must have come
  // through storage.
  stored.defaultFile = store.defaultFile;
  bool isNew = false;
  stored.recordTypes[kType] = SaveRecordType(*dsm.RTGList().GetRecordTypeList(kType, isNew));
  int freshOwner = 0;
  TDataStreamManager fresh(&freshOwner);
  Attach(fresh, stored);

  // Profile 3 is record 2; its groups byte for byte, kept bits as the defaults had them.
  const struct {
    // Each row is a whole group, so a stray change to a kept bit fails as surely as a wrong
    // option. In group 2, for example, the default 0xC0 gains bits 1 and 5 and becomes 0xE2.
    uint32_t group;
    TDynArray bytes;
  } golden[] = {
      {0, {30, 0x05}},                   // bits 3-7 of byte 1 cleared
      {1, {0xF1, 0xFE}},                 // enabled, disarm only, entry and exit; keypad beep
      {2, {0xE2}},                       // stay, bypass programming
      {3, {0xFC, 0x7F, 0x01, 9}},        // force if stay, no exit on access, after alarm; 383
      {4, {0xF9, 5, 255, 7, 2}},         // auto arm, stay; no schedule; schedule 3
      {5, {0xF7}},                       // all enabled; 2 audible, 3 fire
      {6, {12, 4}},                      // zone crossing is code 4
      {7, {1, 2, 3, 4, 5, 6, 7, 0xFF}},  //
      {8, {0, 255, 4}},                  // schedule 1; 300 left the byte
      {9, {0xFF}},                       // used and active
      {10, Padded("Night")},
  };
  for (const auto& g : golden) EXPECT_EQ(Group(fresh, 2, g.group), g.bytes) << "group " << g.group;
  // Profiles that were not edited wrote nothing.
  EXPECT_EQ(Group(fresh, 3, 0), (TDynArray{0, 0xF8}));

  TSolvantaAreaProfileList reread;
  reread.Initialize(&fresh, &TSolvantaAreaProfile::StaticClassInfo(), kProfiles);
  reread.FillList();
  const TSolvantaAreaProfile& p = *reread.GetItem(2);
  EXPECT_EQ(p.AreaProfileLabel(), u"Night");
  EXPECT_TRUE(p.Used());
  // EditNight never sets Active; marking the profile used is enough for both low bits of group 9
  // to be stored.
  EXPECT_TRUE(p.Active());
  EXPECT_EQ(p.Delays().SpecialArmingExitDelay(), 30);
  EXPECT_TRUE(p.Delays().ExitDelayTermination());
  EXPECT_FALSE(p.Delays().NoExitDelayWithRemoteControl());
  EXPECT_TRUE(p.Delays().FollowSwitchs());
  EXPECT_TRUE(p.BellSiren().BellSirenOutputEnabled());
  EXPECT_FALSE(p.BellSiren().SquawkOnAutoArming());
  EXPECT_EQ(p.BellSiren().SquawkOnArmDisarm(), TApSquawkOnArmDisarm::ad_DisarmOnly);
  EXPECT_EQ(p.BellSiren().SquawkOnEntryExitDelay(), TApSquawkOnEntryExitDelay::eed_EntryExit);
  EXPECT_EQ(p.BellSiren().RingBackOnDisarmAfterAlarm(), TRingBackOnDisarmAfterAlarm::rb_KeypadBeepOnly);
  EXPECT_TRUE(p.OneTouchFunctions().StayArming());
  EXPECT_FALSE(p.OneTouchFunctions().RegularArming());
  EXPECT_TRUE(p.OneTouchFunctions().BypassProgramming());
  EXPECT_TRUE(p.ArmingDisarming().SwitchToForceIfStayArming());
  EXPECT_TRUE(p.ArmingDisarming().NoExitOnAccessArming());
  EXPECT_EQ(p.ArmingDisarming().ReportDisarming(), TApReportDisarming::rd_AfterAlarm);
  EXPECT_EQ(p.ArmingDisarming().MaxBypassedZone(), 383);
  EXPECT_EQ(p.ArmingDisarming().ClosingDelinquencyTimer(), 9);
  EXPECT_TRUE(p.AutoArming().AutoArming());
  EXPECT_EQ(p.AutoArming().AutoArmingMethod(), TApAutoArmingMethod::aam_StayArm);
  EXPECT_EQ(p.AutoArming().PostponeAutoArmDelay(), 5);
  // Byte 255 reads as 256, which stands for no schedule. The disarming schedule below reads the
  // same, because the 300 it was given never reached its byte.
  EXPECT_EQ(p.AutoArming().ArmDisarmScheduleNo(), 256);
  EXPECT_EQ(p.AutoArming().NoMovementTimer(), 7);
  EXPECT_EQ(p.AutoArming().NoMovementScheduleNo(), 3);
  EXPECT_EQ(p.PanicAlarms().Panic1AlarmType(), TPanicAlarmType1::at1_ReportOnly);
  EXPECT_EQ(p.PanicAlarms().Panic2AlarmType(), TPanicAlarmType1::at1_AudibleAlarm);
  EXPECT_EQ(p.PanicAlarms().Panic3AlarmType(), TPanicAlarmType2::at2_FireAlarm);
  EXPECT_EQ(p.Duozone().DuozoneDelay(), 12);
  EXPECT_EQ(p.Duozone().DuozoneOptions(), TDuozoneOptions::io_ZoneCrossing);
  EXPECT_EQ(p.AlarmOptions().AutoZoneShutDown(), 1);
  EXPECT_EQ(p.AlarmOptions().PoliceCodeTimer(), 7);
  EXPECT_TRUE(p.AlarmOptions().PoliceCodeOnZoneCrossingOnly());
  EXPECT_EQ(p.ArmDisarmReportSched().ArmingReportScheduleNo(), 1);
  EXPECT_EQ(p.ArmDisarmReportSched().DisarmingReportScheduleNo(), 256);
  EXPECT_EQ(p.ArmDisarmReportSched().ScheduleToleranceWindow(), 4);
  EXPECT_FALSE(reread.GetItem(3)->Used());
}

TEST_F(AreaProfilesTest, LabelsShowTheirDefaultsAndAreWrittenOneBytePerCharacter) {
  TSolvantaAreaProfileList profiles;
  Fill(profiles);
  TSolvantaAreaProfile& first = *profiles.GetItem(0);
  // Item 11 is profile 12, and its blank record is shown under a made-up label with a three-digit
  // number.
  TSolvantaAreaProfile& twelfth = *profiles.GetItem(11);
  EXPECT_EQ(first.AreaProfileLabel(), u"Default Area Profile");
  EXPECT_EQ(twelfth.AreaProfileLabel(), u"Area Profile 012");
  // The label was never set, yet writing the profile stores the shown default as real text.
  twelfth.SetUsed(true);
  Write(twelfth);
  EXPECT_EQ(Group(dsm, 11, 10), Padded("Area Profile 012"));

  const struct {
    std::u16string label;
    TDynArray bytes;
    std::u16string readBack;
  } cases[] = {
      {u"  Garage", Padded("  Garage"), u"  Garage"},
      {u"Forty characters of label text, all kept", Padded("Forty characters of label text, all kept"),
       u"Forty characters of label text,"},
      // The low eight bits of each character: U+00E9 is E9, U+20AC is AC.
      {u"Caf\u00e9 \u20ac", Padded("Caf\xe9 \xac"), u"Caf\u00e9 \u00ac"},
  };
  TSolvantaAreaProfile& fifth = *profiles.GetItem(4);
  fifth.SetUsed(true);
  // All cases go to the same record. The last label is much shorter than the one before it, so the
  // comparison of all 32 bytes also shows that the old text is overwritten with spaces.
  for (const auto& c : cases) {
    fifth.SetAreaProfileLabel(c.label);
    Write(fifth);
    EXPECT_EQ(Group(dsm, 4, 10), c.bytes);
    // Reads the label from the record again, replacing what the setter left in the profile.
    // Trailing spaces are dropped and leading ones kept: the long label is cut after 32
    // characters, the last a space, and comes back with 31.
    fifth.RetrieveRecord(false);
    EXPECT_EQ(fifth.AreaProfileLabel(), c.readBack);
  }
}

// What the layout lets through and what it stops, one value at a time on profile 6.
TEST_F(AreaProfilesTest, ValuesAtTheEdgesOfTheirBytes) {
  TSolvantaAreaProfileList profiles;
  Fill(profiles);
  TSolvantaAreaProfile& p = *profiles.GetItem(5);
  // A profile not in use is written with default options, so without this the values set below
  // would not reach the record.
  p.SetUsed(true);

  // 384 is 0x180 and is written as 80 01, beside the kept bits 0x38 in byte 0. The limit shows
  // only on reading, where the count becomes 0.
  p.ArmingDisarming().SetMaxBypassedZone(384);
  Write(p);
  EXPECT_EQ(Group(dsm, 5, 3), (TDynArray{0x38, 0x80, 0x01, 0}));
  p.RetrieveRecord(false);
  EXPECT_EQ(p.ArmingDisarming().MaxBypassedZone(), 0);

  const struct {
    // The order of the rows matters. 1 to 256 are stored as 0 to 255; 0 and 300 fall outside and
    // leave the byte as it was, so both expect the 4 written by the row for 5.
    int32_t schedule;
    uint8_t stored;
    int32_t readBack;
  } schedules[] = {{256, 255, 256}, {5, 4, 5}, {0, 4, 5}, {300, 4, 5}, {1, 0, 1}};
  for (const auto& s : schedules) {
    p.AutoArming().SetArmDisarmScheduleNo(s.schedule);
    Write(p);
    EXPECT_EQ(Group(dsm, 5, 4)[2], s.stored) << s.schedule;
    p.RetrieveRecord(false);
    EXPECT_EQ(p.AutoArming().ArmDisarmScheduleNo(), s.readBack) << s.schedule;
  }

  const struct {
    // The stored codes do not follow the order of the options, so each pair is checked in both
    // directions.
    TDuozoneOptions option;
    uint8_t code;
  } duozone[] = {{TDuozoneOptions::io_Disabled, 0},
                 {TDuozoneOptions::io_OpenTooLong, 1},
                 {TDuozoneOptions::io_ZoneCrossing, 4},
                 {TDuozoneOptions::io_DblKnockoutZoneCrossing, 2},
                 {TDuozoneOptions::io_OpenToLongZoneCrossing, 5},
                 {TDuozoneOptions::io_OpenTooLong_DblKnockoutZoneCrossing, 3}};
  for (const auto& d : duozone) {
    p.Duozone().SetDuozoneOptions(d.option);
    Write(p);
    EXPECT_EQ(Group(dsm, 5, 6)[1], d.code);
    // Clears the field first, so that the option expected below has to come from the record and
    // not from the setter above.
    p.Duozone().SetDuozoneOptions(TDuozoneOptions::io_Disabled);
    p.RetrieveRecord(false);
    EXPECT_EQ(p.Duozone().DuozoneOptions(), d.option);
  }
  // No option has code 6, so reading it leaves the field alone. The value expected below is
  // therefore the one from the last row of the table, and changes if that row does.
  PutCurrent(5, 6, {0, 6});
  p.RetrieveRecord(false);
  EXPECT_EQ(p.Duozone().DuozoneOptions(), TDuozoneOptions::io_OpenTooLong_DblKnockoutZoneCrossing);

  // A clear enable bit reads as disabled whatever the type bit says.
  PutCurrent(5, 5, {0x3A});
  // 0x3A has all three type bits set but only the second enable bit, so the second alarm alone
  // reads as enabled.
  p.RetrieveRecord(false);
  EXPECT_EQ(p.PanicAlarms().Panic1AlarmType(), TPanicAlarmType1::at1_Disabled);
  EXPECT_EQ(p.PanicAlarms().Panic2AlarmType(), TPanicAlarmType1::at1_AudibleAlarm);
  EXPECT_EQ(p.PanicAlarms().Panic3AlarmType(), TPanicAlarmType2::at2_Disabled);
}

TEST_F(AreaProfilesTest, TheFirstProfileIsThePanelsOwn) {
  // The current image says otherwise; the first profile reads the defaults regardless.
  PutCurrent(0, 9, {0x00});
  // Every byte differs from the default group, and the last has bit 0 set. Reading the current
  // image would give 1 and true below instead of 9 and false.
  PutCurrent(0, 7, {1, 1, 1, 1, 1, 1, 1, 1});
  PutCurrent(0, 10, Padded("Current"));
  TSolvantaAreaProfileList profiles;
  Fill(profiles);
  const TSolvantaAreaProfile& first = *profiles.GetItem(0);
  EXPECT_TRUE(first.ReadOnly);
  EXPECT_FALSE(profiles.GetItem(1)->ReadOnly);
  // The default byte of group 9 is 0xFC, with both low bits clear, so Used and Active do not come
  // from the record here: the first profile has them set regardless.
  EXPECT_TRUE(first.Used());
  EXPECT_TRUE(first.Active());
  EXPECT_EQ(first.AlarmOptions().AutoZoneShutDown(), 9);
  EXPECT_FALSE(first.AlarmOptions().PoliceCodeOnZoneCrossingOnly());
  EXPECT_EQ(first.AreaProfileLabel(), u"Default Area Profile");
  EXPECT_EQ(first.RecordIndex, 0u);
  EXPECT_EQ(profiles.GetItem(15)->RecordIndex, 15u);
  // Looks up by number, which starts at 1, and so finds the item at index 15.
  EXPECT_EQ(profiles.GetItemsWithNo(16), profiles.GetItem(15));
}

TEST_F(AreaProfilesTest, AProfileNotInUseIsWrittenWithTheDefaultOptions) {
  PutCurrent(7, 9, {0xFF});
  // A delay and flags unlike the defaults, so that their return to the defaults can be seen after
  // the write.
  PutCurrent(7, 0, {44, 0x07});
  PutCurrent(7, 7, {8, 8, 8, 8, 8, 8, 8, 0xFF});
  TSolvantaAreaProfileList profiles;
  Fill(profiles);
  TSolvantaAreaProfileList edited;
  edited.Assign(profiles);
  TSolvantaAreaProfile& eighth = *edited.GetItem(7);
  EXPECT_EQ(eighth.Delays().SpecialArmingExitDelay(), 44);
  eighth.SetUsed(false);
  // An edit made after the profile was taken out of use. It is dropped with the other options:
  // group 7 is written as the defaults have it.
  eighth.AlarmOptions().SetNumberRecycles(3);
  profiles.SetList(edited);
  // Clearing Used clears both low bits, so 0xFF becomes 0xFC.
  EXPECT_EQ(Group(dsm, 7, 9), TDynArray{0xFC});
  EXPECT_EQ(Group(dsm, 7, 0), (TDynArray{0, 0}));
  EXPECT_EQ(Group(dsm, 7, 7), (TDynArray{0, 0, 0, 0, 0, 0, 0, 0xFE}));
  // The list that took the edit shows the defaults too, so its items agree with what was written.
  EXPECT_EQ(profiles.GetItem(7)->Delays().SpecialArmingExitDelay(), 0);
  EXPECT_FALSE(profiles.GetItem(7)->Used());
}

TEST_F(AreaProfilesTest, AGroupTheDefaultsCannotGiveWholeIsNotRead) {
  TSolvantaAreaProfileList profiles;
  Fill(profiles);
  TSolvantaAreaProfile& ninth = *profiles.GetItem(8);
  // 6 differs from the 5 in the shortened default group, so even a partial read would show. The
  // delay is the counterpart: its group is whole in the defaults, so the reset does bring it back
  // to 0.
  ninth.AlarmOptions().SetAutoZoneShutDown(6);
  ninth.Delays().SetSpecialArmingExitDelay(21);
  ninth.ResetToDefault();  // group 7 of the defaults has 3 of its 8 bytes
  EXPECT_EQ(ninth.AlarmOptions().AutoZoneShutDown(), 6);
  EXPECT_EQ(ninth.Delays().SpecialArmingExitDelay(), 0);
}

TEST_F(AreaProfilesTest, CopyFromKeepsTheProfilesIdentityAndLabel) {
  TSolvantaAreaProfileList profiles;
  Fill(profiles);
  TSolvantaAreaProfile& target = *profiles.GetItem(3);
  TSolvantaAreaProfile& source = *profiles.GetItem(9);
  source.SetAreaProfileLabel(u"Source");
  source.Duozone().SetDuozoneDelay(40);
  // Held by value, so the check below compares with the GUID from before the copy.
  const platform::Guid guid = target.Guid();
  ASSERT_TRUE(target.CopyFrom(&source));
  EXPECT_EQ(target.No, 4u);
  EXPECT_EQ(target.RecordIndex, 3u);
  EXPECT_EQ(target.Guid(), guid);
  EXPECT_EQ(target.AreaProfileLabel(), u"Area Profile 004");
  EXPECT_EQ(target.Duozone().DuozoneDelay(), 40);
  // A profile of the base class has none of the Solvanta options, and CopyFrom refuses it by
  // returning false.
  TBaseAreaProfile base;
  EXPECT_FALSE(target.CopyFrom(&base));
}

TEST_F(AreaProfilesTest, WithoutARecordStoreNothingIsReadOrWritten) {
  // Made outside a list, so it never gets a manager. The mark that is still set shows that
  // SetRecord did not complete a write, and the delay still at 3 shows that RetrieveRecord read
  // nothing over it.
  TSolvantaAreaProfile loose;
  loose.Delays().SetSpecialArmingExitDelay(3);
  loose.SetUsed(true);
  loose.SetRecord(&loose);
  loose.RetrieveRecord(false);
  EXPECT_TRUE(loose.Changed());
  EXPECT_EQ(loose.Delays().SpecialArmingExitDelay(), 3);
}

}  // namespace items_area_profiles_test
}  // namespace panel
