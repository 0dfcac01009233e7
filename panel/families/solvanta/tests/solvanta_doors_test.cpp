// The Solvanta doors (record type 5) and virtual doors (pseudo record type 65539, keyed by
// module GUID and list index): the byte kinds of both records, the door fill, the whole-door
// writes and defaults, the lookup, and the virtual-door list with its streamed copy. Every
// expected byte is written out by hand from the record layouts.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"

#include <gtest/gtest.h>

#include <functional>

namespace panel::solvanta_doors_test {

using namespace panel::solvanta_testing;
using Door = TSolvanta_PanelDoor;

constexpr uint32_t kDoorType = 5;
constexpr uint32_t kVirtualType = 65539;
// kG1Text must stay the text form of kG1: 32 hex digits, four hyphens and two braces make the 38
// bytes of group 65537. The letters in the value also pin the upper case of the stored text.
const platform::Guid kG1{0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01}};
const platform::Guid kG2{0xA1B2C3D4, 0x0102, 0x0304, {1, 2, 3, 4, 5, 6, 7, 8}};
const std::string kG1Text = "{11223344-5566-7788-99AA-BBCCDDEEFF01}";

// Adds neither padding nor terminator, so the text must already have the group's full length, such
// as 38 for a GUID or 32 for a label.
TDynArray Text(const std::string& text) { return TDynArray(text.begin(), text.end()); }

class SolvantaDoorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  // Door n (1 to 64) and virtual door i.
  Door& D(uint32_t n) { return *dynamic_cast<Door*>(panel->GetDoorList()->GetItem(static_cast<int>(n - 1))); }
  // Looks the item up anew on each call, so a test sees the list as it stands after a fill or a
  // list write.
  Door& V(uint32_t i) {
    return *dynamic_cast<Door*>(panel->Solvanta_VirtualDoorList()->GetItem(static_cast<int>(i)));
  }
  // Appends, so the door's index is the count before the call. That index and the GUID together
  // form the record key: after adding kG2 and then kG1, the second door's record is (kG1, 1), not
  // (kG1, 0).
  Door& AddVirtualDoor(const platform::Guid& Module, uint32_t InputNo) {
    auto* door = dynamic_cast<Door*>(panel->Solvanta_VirtualDoorList()->AddNewItem());
    door->SetModuleGuid(Module);
    door->SetDoorInputNo(InputNo);
    return *door;
  }
  void Put(uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(kDoorType, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  void PutVirtual(const platform::Guid& Key, uint32_t Index, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(kVirtualType, Key, Index, Group, Bytes, TDataType::dtFileAndDevice);
  }
  // Reads the file copy, while Put and PutVirtual write to file and device alike. Neither helper
  // goes through a door object, so bytes put this way stay unknown to the door until a loader
  // runs.
  TDynArray StoredVirtual(const platform::Guid& Key, uint32_t Index, uint32_t Group, uint32_t Length) {
    TDynArray da;
    panel->DSMan()->GetRecord(kVirtualType, Key, Index, Group, da, Length, 0, TDataType::dtFile);
    return da;
  }
  // The streamed virtual-door list: doors with these module GUIDs, labels and serials.
  void StreamVirtualDoors(const std::vector<std::tuple<platform::Guid, std::u16string, std::string>>& Doors) {
    // FillVirtualDoorList depends on this record: it gives the number of doors, their order and
    // their serials, while the other fields come from the records keyed by GUID and index. Without
    // it a fill leaves the list empty, even if such records exist.
    TVirtualDoorList list;
    for (const auto& [guid, label, serial] : Doors) {
      auto door = std::make_unique<Door>();
      door->SetModuleGuid(guid);
      door->SetDoorLabel(label);
      door->SetDoorSerialNo(serial);
      list.Add(std::move(door));
    }
    ASSERT_TRUE(panel->SaveListToRecord(kVirtualType, 1, list, 65536));
  }

  TempFolder folder;
  // SetUp makes the panel while this is still empty. A test that needs default records adds them
  // with PutDefault and then calls MakePanel again. The panel is declared last and therefore
  // destroyed before the folder and the defaults it was made from.
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

// ---- Byte kinds, each row run on door 3 and on virtual door 0 (module kG1) ---------------------

// One row: a group's bytes and what the door holds with them. Load puts the bytes and runs the
// load of the record kind; Set writes the property with the record kind's writer.
struct ByteRow {
  const char* name;
  uint32_t group;
  TDynArray stored;
  // Runs after the row's bytes are in the store and only moves them into the door; check then
  // looks at the object alone.
  std::function<void(TSolvanta&, bool Virtual)> load;
  std::function<void(const Door&)> check;
};

// Takes two names because the loaders are not named alike for both record kinds, as with
// AccessOptions2 and DoorAccessOptions2. The door loaders count from 0, so index 2 is door 3,
// while the door setters used in ExpectWrite take the number 3 itself.
#define LOAD_BOTH(DoorOp, VirtualOp)                            \
  [](TSolvanta& P, bool Virtual) {                              \
    if (Virtual)                                                \
      P.LoadVirtualDoor##VirtualOp(kG1, 0);                     \
    else                                                        \
      P.LoadDoor##DoorOp(2, false, nullptr);                    \
  }

class SolvantaDoorBytesTest : public SolvantaDoorsTest {
 protected:
  // The rows run in order on the same two doors, and nothing is reset between them. A row can
  // therefore rely on what the one before left behind: a clear bit must actively undo the audible
  // feedback that an earlier row loaded. Reordering the rows can weaken such a check.
  void RunLoads(const std::vector<ByteRow>& Rows) {
    // Unconditional, so a second RunLoads in the same test would add another virtual door at index
    // 1 while the loads go on using index 0.
    AddVirtualDoor(kG1, 1);
    for (const ByteRow& row : Rows)
      for (bool isVirtual : {false, true}) {
        SCOPED_TRACE(std::string(row.name) + (isVirtual ? " (virtual)" : " (door)"));
        if (isVirtual)
          PutVirtual(kG1, 0, row.group, row.stored);
        else
          Put(3, row.group, row.stored);
        row.load(*panel, isVirtual);
        row.check(isVirtual ? V(0) : D(3));
      }
  }
  // Write with Set (door 3 or virtual door 0) after the group held Before; expect After.
  void ExpectWrite(uint32_t Group, const TDynArray& Before, const TDynArray& After,
                   const std::function<void(TSolvanta&, bool Virtual)>& Set) {
    // Adds the door on first use only. A test may thus call ExpectWrite repeatedly, or after
    // RunLoads, and keep working on virtual door 0 under the key (kG1, 0).
    if (panel->Solvanta_VirtualDoorList()->Count() == 0) AddVirtualDoor(kG1, 1);
    // The old bytes bypass the door objects, so a writer that is to keep the neighbouring bytes
    // has to take them from the store and not rebuild them from the door.
    Put(3, Group, Before);
    PutVirtual(kG1, 0, Group, Before);
    Set(*panel, false);
    Set(*panel, true);
    // Compares as many bytes as After has, so After should list the whole group; bytes beyond it
    // would go unnoticed.
    EXPECT_EQ(Stored(*panel, kDoorType, 3, Group, static_cast<uint32_t>(After.size())), After) << "door";
    EXPECT_EQ(StoredVirtual(kG1, 0, Group, static_cast<uint32_t>(After.size())), After) << "virtual";
  }
};

// Group 1 is five bytes: the access modes, then one byte each for options 2 to 5. Each row fills
// just the byte its loader reads, so a loader that looked at the wrong position would find zeros.
TEST_F(SolvantaDoorBytesTest, OptionBytes) {
  RunLoads({
      {"left open audible, beep timer", 1, {0, 0x0C, 0, 0, 0}, LOAD_BOTH(AccessOptions2, DoorAccessOptions2),
       [](const Door& d) {
         const auto& o = d.DoorAccessOptions2();
         EXPECT_EQ(o.LeftOpenAlarmType(), TDoorAlarmType::da_Audible);
         EXPECT_EQ(o.LeftOpenRestore(), TDoorAlarmFollowType::daf_BeepTimer);
         EXPECT_FALSE(o.LeftOpenAlarm());
         EXPECT_EQ(o.ForcedOpenAlarmType(), TDoorAlarmType::da_Silent);
       }},
      {"silent, alarm restore", 1, {0, 0x00, 0, 0, 0}, LOAD_BOTH(AccessOptions2, DoorAccessOptions2),
       [](const Door& d) {
         EXPECT_EQ(d.DoorAccessOptions2().LeftOpenAlarmType(), TDoorAlarmType::da_Silent);
         EXPECT_EQ(d.DoorAccessOptions2().LeftOpenRestore(), TDoorAlarmFollowType::daf_AlarmRestore);
       }},
      {"feedback audible, fire unlock", 1, {0, 0, 0x81, 0, 0}, LOAD_BOTH(AccessOptions3, DoorAccessOptions3),
       [](const Door& d) {
         EXPECT_EQ(d.DoorAccessOptions3().FeedbackType(), TFeedBackMode::fm_VisualAndAudible);
         EXPECT_TRUE(d.DoorAccessOptions3().UnlockDoorOnFireAlarm());
       }},
      {"feedback bit clear after audible", 1, {0, 0, 0x02, 0, 0}, LOAD_BOTH(AccessOptions3, DoorAccessOptions3),
       [](const Door& d) {
         // Byte 0x02 carries the access-granted flag and neither bit of the 0x81 loaded by the row
         // before, so the feedback type must fall back to visual.
         EXPECT_EQ(d.DoorAccessOptions3().FeedbackType(), TFeedBackMode::fm_Visual);
         EXPECT_TRUE(d.DoorAccessOptions3().ShowsAccessGranted());
       }},
      {"card and PIN", 1, {0, 0, 0, 0x01, 0}, LOAD_BOTH(AccessOptions4, DoorAccessOptions4),
       [](const Door& d) { EXPECT_EQ(d.DoorAccessOptions4().CardPinOption(), TCardPINOption_V3_00::cpo_CardAndPIN); }},
      {"PIN only", 1, {0, 0, 0, 0x02, 0}, LOAD_BOTH(AccessOptions4, DoorAccessOptions4),
       [](const Door& d) { EXPECT_EQ(d.DoorAccessOptions4().CardPinOption(), TCardPINOption_V3_00::cpo_PINOnly); }},
      {"card or PIN, SAS, locate feedback", 1, {0, 0, 0, 0x87, 0}, LOAD_BOTH(AccessOptions4, DoorAccessOptions4),
       [](const Door& d) {
         // 0x87 is 0x80 for the audible locate feedback, 0x04 for SAS and 0x03 in the two lowest
         // bits for the card and PIN choice, where 1 is card and PIN, 2 is PIN only and 3 is card
         // or PIN.
         EXPECT_EQ(d.DoorAccessOptions4().CardPinOption(), TCardPINOption_V3_00::cpo_CardOrPIN);
         EXPECT_TRUE(d.DoorAccessOptions4().SAS());
         EXPECT_FALSE(d.DoorAccessOptions4().CommonArea());
         EXPECT_EQ(d.DoorAccessOptions4().LocateFeedback(), TFeedBackMode::fm_VisualAndAudible);
       }},
      {"Shabbath", 1, {0, 0, 0, 0, 0x02}, LOAD_BOTH(AccessOptions5, DoorAccessOptions5),
       [](const Door& d) {
         EXPECT_TRUE(d.DoorAccessOptions5().UnlockOnShabbath());
         EXPECT_FALSE(d.DoorAccessOptions5().ReOpenOnREX());
       }},
      {"lockout A5", 12, {0xA5}, LOAD_BOTH(LockoutOptions, LockoutOptions),
       [](const Door& d) {
         // 0xA5 is 1010 0101, so bits 0, 2, 5 and 7 are set and the other four clear. Checking all
         // eight flags catches any that are mapped to a neighbouring bit.
         const auto& o = d.LockoutOptions();
         EXPECT_TRUE(o.EnableLockoutCode() && o.CodeRejectLockout() && o.UnassignedDoorLockout() &&
                     o.PartitionRefuseDoorLockout());
         EXPECT_FALSE(o.EnableLockoutCard() || o.CardRejectLockout() || o.AccessDisableLockout() ||
                      o.OutOfScheduleDoorLockout());
       }},
      {"hardware 12", 13, {0x12}, LOAD_BOTH(HardwareOptions, HardwareOptions),
       [](const Door& d) {
         EXPECT_TRUE(d.HardwareOptions().BatteryChargingCurrent() && d.HardwareOptions().BATSupervision());
         EXPECT_FALSE(d.HardwareOptions().ACSupervision() || d.HardwareOptions().TamperRecognition());
       }},
      {"PGM options 06", 18, {0x06}, LOAD_BOTH(PGMOptions, PGMOptions),
       [](const Door& d) {
         EXPECT_EQ(d.DoorPGM().PGMBaseTime(), TBaseTime::tbtSecond);
         EXPECT_EQ(d.DoorPGM().FlexiblePGMDeacOption(), TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
         EXPECT_FALSE(d.DoorPGM().PGM_DeactivationAfter());
       }},
      {"PGM options 39", 18, {0x39}, LOAD_BOTH(PGMOptions, PGMOptions),
       [](const Door& d) {
         // 0x39 sets bits 0, 3, 4 and 5 but turns on five properties, since the minute time base
         // and the deactivation-after flag both follow bit 0. In the row above, 0x06 leaves bit 0
         // clear, and both are off.
         EXPECT_EQ(d.DoorPGM().PGMBaseTime(), TBaseTime::tbtMinute);
         EXPECT_TRUE(d.DoorPGM().PGM_DeactivationAfter() && d.DoorPGM().PGMInitialState() &&
                     d.DoorPGM().PGM_RekickTimer() && d.DoorPGM().PGM_ACFailShutdown());
       }},
  });
}

TEST_F(SolvantaDoorBytesTest, OptionWrites) {
  TSolvanta_DoorAccessOptions4 o4;
  // PIN only is 0x02, SAS 0x04 and the audible locate feedback 0x80, which makes 0x86. The old
  // byte 0x7F has bits 0, 3, 4, 5 and 6 set as well, and none of them may survive.
  o4.SetCardPinOption(TCardPINOption_V3_00::cpo_PINOnly);
  o4.SetSAS(true);
  o4.SetLocateFeedback(TFeedBackMode::fm_VisualAndAudible);
  // Byte 3 rebuilt whole from the object; the other bytes of group 1 stay.
  ExpectWrite(1, {0x11, 0x22, 0x33, 0x7F, 0x44}, {0x11, 0x22, 0x33, 0x86, 0x44}, [&](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorDoorAccessOptions4(kG1, 0, &o4) : P.SetDoorAccessOptions4(3, &o4);
  });
  // The writers update the panel's door as well as the record, so these values are there without a
  // load.
  EXPECT_EQ(D(3).DoorAccessOptions4().CardPinOption(), TCardPINOption_V3_00::cpo_PINOnly);
  EXPECT_EQ(V(0).DoorAccessOptions4().LocateFeedback(), TFeedBackMode::fm_VisualAndAudible);

  TSolvanta_DoorAccessOptions2 o2;
  o2.SetForcedOpenAlarm(true);
  o2.SetForcedOpenRestore(TDoorAlarmFollowType::daf_BeepTimer);
  // Starting from 0xFF shows that this byte, too, is rebuilt and not merged: just bits 4 and 6
  // remain, for the forced-open alarm and its beep-timer restore.
  ExpectWrite(1, {0, 0xFF, 0, 0, 0}, {0, 0x50, 0, 0, 0}, [&](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorDoorAccessOptions2(kG1, 0, &o2) : P.SetDoorAccessOptions2(3, &o2);
  });
  TSolvanta_DoorLockoutOptions lockout;
  lockout.SetCardRejectLockout(true);
  lockout.SetOutOfScheduleDoorLockout(true);
  // The two flags set are bits 3 and 6, so 0x08 + 0x40 gives 0x48. They are among the four that
  // 0xA5 left clear in the load test.
  ExpectWrite(12, {0xFF}, {0x48}, [&](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorLockoutOptions(kG1, 0, &lockout) : P.SetDoorLockoutOptions(3, &lockout);
  });
  // The PGM option byte is stored as given, bits 6 and 7 included.
  ExpectWrite(18, {0x00}, {0xC5}, [](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorPGMOptions(kG1, 0, 0xC5) : P.SetDoorPGMOptions(3, 0xC5);
  });
  // 0xC5 is bits 0, 2, 6 and 7. The object takes the time base and the deactivation-after flag
  // from bit 0 and the flexible deactivation from bit 2; the two high bits exist in the record
  // alone as far as these checks go.
  EXPECT_TRUE(D(3).DoorPGM().PGM_DeactivationAfter());
  EXPECT_EQ(D(3).DoorPGM().PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_EQ(D(3).DoorPGM().FlexiblePGMDeacOption(), TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
}

TEST_F(SolvantaDoorBytesTest, Enumerations) {
  // A mode the first row does not contain. The loader must replace the set: if it merely added to
  // it, the comparison with RestrictArming alone would fail.
  D(3).SetAccessModes({TAccessMode::amOr});
  // LED bytes 0 to 3 stand for 25, 50, 75 and 100 percent, and 7, being outside that range, reads
  // as li_25 instead of failing. A reader location follows bit 0 alone: 0x03 is in and 0x02 is
  // out.
  RunLoads({
      {"restrict arming", 1, {0x08, 0, 0, 0, 0}, LOAD_BOTH(AccessModes, AccessModes),
       [](const Door& d) { EXPECT_EQ(d.AccessModes(), TAccessModes({TAccessMode::RestrictArming})); }},
      {"LED 7 reads li_25", 24, {0x07, 0x02, 0x03}, LOAD_BOTH(Reader1RedLEDIntensity, Reader1RedLEDIntensity),
       [](const Door& d) { EXPECT_EQ(d.Reader1RedLEDIntensity(), TLedIntensity::li_25); }},
      {"LED 2", 28, {0x00, 0x02, 0x00}, LOAD_BOTH(Reader3GreenLEDIntensity, Reader3GreenLEDIntensity),
       [](const Door& d) { EXPECT_EQ(d.Reader3GreenLEDIntensity(), TLedIntensity::li_75); }},
      {"location 03", 36, {0x03}, LOAD_BOTH(Reader1Location, Reader1Location),
       [](const Door& d) { EXPECT_EQ(d.Reader1Location(), TReaderLocation::rl_In); }},
      {"location 02", 39, {0x02}, LOAD_BOTH(Reader4Location, Reader4Location),
       [](const Door& d) { EXPECT_EQ(d.Reader4Location(), TReaderLocation::rl_Out); }},
  });
  ExpectWrite(1, {0xFF, 0x01, 0x02, 0x03, 0x04}, {0x08, 0x01, 0x02, 0x03, 0x04}, [](TSolvanta& P, bool Virtual) {
    const TAccessModes modes{TAccessMode::RestrictArming};
    Virtual ? P.SetVirtualDoorAccessModes(kG1, 0, modes) : P.SetDoorAccessModes(3, modes);
  });
  // The old byte 0xFE tells a whole-byte write from a bit change: setting bit 0 alone would give
  // 0xFF, not 0x01.
  ExpectWrite(36, {0xFE}, {0x01}, [](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorReader1Location(kG1, 0, TReaderLocation::rl_In)
            : P.SetDoorReader1Location(3, TReaderLocation::rl_In);
  });
  // The three LED bytes are red, green and blue, so blue at 100 percent is a 3 in the last byte.
  ExpectWrite(30, {0, 0, 0}, {0, 0, 3}, [](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorReader4BlueLEDIntensity(kG1, 0, TLedIntensity::li_100)
            : P.SetDoorReader4BlueLEDIntensity(3, TLedIntensity::li_100);
  });
}

TEST_F(SolvantaDoorBytesTest, SectorsAndScheduleGroup) {
  // Two bytes each, high first, in the door record; one byte each in the virtual door's.
  Put(3, 2, {0, 0, 0, 0});
  // 300 is 0x012C. The external sector takes the last two bytes of the group and the internal
  // sector the first two, so the second write must leave 0x01, 0x2C in place.
  panel->SetDoorExternalSectorNo(3, 300);
  EXPECT_EQ(Stored(*panel, kDoorType, 3, 2, 4), (TDynArray{0x00, 0x00, 0x01, 0x2C}));
  panel->SetDoorInternalSectorNo(3, 255);
  EXPECT_EQ(Stored(*panel, kDoorType, 3, 2, 4), (TDynArray{0x00, 0xFF, 0x01, 0x2C}));
  // Changes the object without touching the record, so the 300 read below must come from the load.
  D(3).SetExternalSectorNo(0);
  panel->LoadDoorExternalSectorNo(2, false, nullptr);
  panel->LoadDoorInternalSectorNo(2, false, nullptr);
  EXPECT_EQ(D(3).ExternalSectorNo(), 300u);
  EXPECT_EQ(D(3).InternalSectorNo(), 255u);
  AddVirtualDoor(kG1, 1);
  PutVirtual(kG1, 0, 2, {0x05, 0x06, 0x07, 0x08});
  panel->SetVirtualDoorExternalSectorNo(kG1, 0, 300);
  // In a virtual door's record byte 0 is the internal and byte 1 the external sector. Of 300
  // (0x012C) the byte holds 0x2C, and its three neighbours stay as they were.
  EXPECT_EQ(StoredVirtual(kG1, 0, 2, 4), (TDynArray{0x05, 0x2C, 0x07, 0x08}));
  panel->LoadVirtualDoorInternalSectorNo(kG1, 0);
  EXPECT_EQ(V(0).InternalSectorNo(), 5u);

  // The record holds the group number minus one: 1 becomes 0x00 and 256 becomes 0xFF. Zero wraps
  // around to 0xFF as well, so it reads back as 256 and cannot be told apart from it.
  for (const auto& [value, byte, readBack] :
       {std::tuple{1u, uint8_t{0x00}, 1u}, std::tuple{256u, uint8_t{0xFF}, 256u}, std::tuple{0u, uint8_t{0xFF}, 256u}}) {
    SCOPED_TRACE(value);
    // The init-capture is needed because a structured binding cannot be captured directly before
    // C++20.
    ExpectWrite(4, {0x42}, {byte}, [v = value](TSolvanta& P, bool Virtual) {
      Virtual ? P.SetVirtualDoorUnlockScheduleGroup(kG1, 0, v) : P.SetDoorUnlockScheduleGroup(3, v);
    });
    panel->LoadDoorUnlockScheduleGroup(2, false, nullptr);
    panel->LoadVirtualDoorUnlockScheduleGroup(kG1, 0);
    EXPECT_EQ(D(3).UnlockScheduleGroup(), readBack);
    EXPECT_EQ(V(0).UnlockScheduleGroup(), readBack);
  }
}

TEST_F(SolvantaDoorBytesTest, Texts) {
  // Labels: cut to 32, blank-padded; a door label reads without the blanks (and is stored
  // blank-padded once read), a virtual-door label reads as stored.
  panel->SetDoorLabel(3, std::string(40, 'L'));
  EXPECT_EQ(Stored(*panel, kDoorType, 3, 32, 32), Text(std::string(32, 'L')));
  // The label is put in with zero padding. The load trims it for the object and also writes the
  // blank-padded form back, so loading a door label can change the record.
  Put(3, 32, Zeros("Front door"));
  panel->LoadDoorLabel(2, false, nullptr);
  EXPECT_EQ(D(3).DoorLabel(), u"Front door");
  EXPECT_EQ(Stored(*panel, kDoorType, 3, 32, 32), Blanks("Front door"));
  Door& v = AddVirtualDoor(kG1, 1);
  panel->SetVirtualDoorLabel(kG1, 0, "ABCD");
  EXPECT_EQ(StoredVirtual(kG1, 0, 32, 32), Blanks("ABCD"));
  std::string label;
  panel->LoadVirtualDoorLabel(kG1, 0, label);
  // Four characters and 28 blanks make the 32 of the group: the virtual-door reader hands out the
  // padding too.
  EXPECT_EQ(label, "ABCD" + std::string(28, ' '));
  // The same label again writes nothing.
  PutVirtual(kG1, 0, 32, Zeros("other"));
  // The record now says "other", yet nothing is written. The comparison is thus made with what the
  // panel holds for the door, not with the store.
  panel->SetVirtualDoorLabel(kG1, 0, "ABCD");
  EXPECT_EQ(StoredVirtual(kG1, 0, 32, 32), Zeros("other"));

  // The location reads as stored; an equal one is not written.
  panel->SetDoorLocation(3, "Hall north");
  EXPECT_EQ(Stored(*panel, kDoorType, 3, 65538, 32), Blanks("Hall north"));
  panel->LoadDoorLocation(2, false, nullptr);
  EXPECT_EQ(D(3).Location(), "Hall north" + std::string(22, ' '));
  Put(3, 65538, Zeros("x"));
  // The door holds the location with its padding, 10 characters and 22 blanks, so the equal value
  // must be passed with the blanks. The marker "x" in the record shows whether a write took place.
  panel->SetDoorLocation(3, "Hall north" + std::string(22, ' '));
  EXPECT_EQ(Stored(*panel, kDoorType, 3, 65538, 32), Zeros("x"));

  // Reader IDs and the serial: two hex digits a byte; the serial leaves byte 4 (door input).
  ExpectWrite(20, {9, 9, 9, 9}, {0x12, 0xAB, 0x00, 0x00}, [](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorReader1ID(kG1, 0, "12AB") : P.SetDoorReader1ID(3, "12AB");
  });
  panel->LoadDoorReader1ID(2, false, nullptr);
  std::string id;
  panel->LoadVirtualDoorReader1ID(kG1, 0, id);
  // "12AB" fills two of the four bytes and the rest become zero, so the ID reads back with eight
  // digits and not as it was given.
  EXPECT_EQ(D(3).Reader1ID(), "12AB0000");
  EXPECT_EQ(id, "12AB0000");
  ExpectWrite(0, {9, 9, 9, 9, 2}, {0x0A, 0x1B, 0x2C, 0x3D, 2}, [](TSolvanta& P, bool Virtual) {
    Virtual ? P.SetVirtualDoorSerialNo(kG1, 0, "0A1B2C3D") : P.SetDoorSerialNo(3, "0A1B2C3D");
  });
  // Cleared so that the 2 below can only come from byte 4 of the group, which the serial write had
  // to leave alone.
  D(3).SetDoorInputNo(0);
  panel->LoadDoorInputNo(2, false, nullptr);
  panel->LoadVirtualDoorDoorInputNo(kG1, 0);
  std::string serial;
  panel->LoadVirtualDoorSerialNo(kG1, 0, serial);
  EXPECT_EQ(serial, "0A1B2C3D");
  EXPECT_EQ(D(3).DoorInputNo(), 2u);
  EXPECT_EQ(v.DoorInputNo(), 2u);
}

TEST_F(SolvantaDoorBytesTest, ModuleGuidAsText) {
  AddVirtualDoor(kG1, 1);
  panel->SetDoorModuleGuid(3, platform::Guid{});
  // The null GUID is stored as its 38-character text, not as zero bytes.
  EXPECT_EQ(Stored(*panel, kDoorType, 3, 65537, 38), Text("{00000000-0000-0000-0000-000000000000}"));
  panel->SetVirtualDoorModuleGuid(kG1, 0, kG1);
  EXPECT_EQ(StoredVirtual(kG1, 0, 65537, 38), Text(kG1Text));
  Put(3, 65537, Text(kG1Text));
  platform::Guid read;
  panel->LoadDoorModuleGuid(2, read);
  EXPECT_EQ(read, kG1);
  EXPECT_EQ(D(3).ModuleGuid(), kG1);
  // A 38-character text that is no GUID reads as the null GUID, in both records.
  const std::string broken = "{1122334G-5566-7788-99AA-BBCCDDEEFF01}";
  // The text has the right length and shape, but its eighth digit is a G, so just the parsing of
  // the digits can reject it. The variable still holds kG1 from the read above; the null GUID
  // therefore shows that a failed parse overwrites it and does not leave the old value.
  Put(3, 65537, Text(broken));
  PutVirtual(kG1, 0, 65537, Text(broken));
  panel->LoadDoorModuleGuid(2, read);
  EXPECT_EQ(read, platform::Guid{});
  EXPECT_NO_THROW(panel->LoadVirtualDoorModuleGuid(kG1, 0, read));
  EXPECT_EQ(read, platform::Guid{});
  EXPECT_EQ(V(0).ModuleGuid(), platform::Guid{});
}

// ---- The door fill and the whole-door operations ---------------------------------------------

TEST_F(SolvantaDoorsTest, FillMarksActiveDoorsUsedAndLeavesNoMarks) {
  // In group 34 bit 0 is used and bit 1 is active. Door 5 is active but not used, which the fill
  // corrects both in the object and in the record, turning 0x02 into 0x03. Door 64 has the used
  // bit and some high bits set.
  Put(5, 34, {0x02});
  Put(64, 34, {0xF1});
  Put(5, 40, {0x17});
  panel->FillDoorList();
  EXPECT_TRUE(D(5).Used());
  EXPECT_TRUE(D(5).Active());
  EXPECT_EQ(Stored(*panel, kDoorType, 5, 34, 1), TDynArray{0x03});
  EXPECT_EQ(D(5).UnlockDelayOnFireAlarm(), 0x17u);
  EXPECT_TRUE(panel->GetDoorUsed(64, false));
  // Checks the neighbour of a used door and the numbers just outside 1 to 64; those give false and
  // no exception.
  EXPECT_FALSE(panel->GetDoorUsed(5 + 1, false));
  EXPECT_FALSE(panel->GetDoorUsed(0, false));
  EXPECT_FALSE(panel->GetDoorUsed(65, false));
  for (int i = 0; i < 64; ++i) EXPECT_FALSE(panel->GetDoorList()->GetItem(i)->Changed()) << i;
}

TEST_F(SolvantaDoorsTest, AreaFlagsFromStoreOrDefaultOrZeros) {
  // Area i sits in byte i / 8 at bit i % 8, counted from 0. So 0x01 in the first byte is index 0,
  // and 0x80 in the fourth is 3 * 8 + 7 = 31.
  PutDefault(defaults, kDoorType, 7, 3, {0x01, 0, 0, 0x80});
  panel = MakePanel(folder, defaults);
  panel->LoadDoorAreaAssignment(6, false, nullptr);
  EXPECT_TRUE(D(7).AreaAssignment()[0]);
  EXPECT_TRUE(D(7).AreaAssignment()[31]);
  // Neither record holds group 3: it is stored as zeros.
  panel->LoadDoorAreaAssignment(8, false, nullptr);
  // Loading is not free of writes: a group missing from both the store and the defaults is
  // created.
  EXPECT_EQ(Stored(*panel, kDoorType, 9, 3, 4), (TDynArray{0, 0, 0, 0}));
  TSolvantaPartitionOptions areas{};
  areas[9] = true;
  panel->SetDoorAreaAssignment(9, areas);
  // Index 9 is byte 1, bit 1, hence 0x02 in the second byte.
  EXPECT_EQ(Stored(*panel, kDoorType, 9, 3, 4), (TDynArray{0x00, 0x02, 0x00, 0x00}));
}

TEST_F(SolvantaDoorsTest, SetDoorOfAnUnusedDoorWritesTheDefaultRecord) {
  PutDefault(defaults, kDoorType, 4, 14, {0x21, 0x22});
  PutDefault(defaults, kDoorType, 4, 32, Blanks("Default door"));
  PutDefault(defaults, kDoorType, 4, 1, {0x08, 0, 0, 0x02, 0});
  panel = MakePanel(folder, defaults);
  // The stored record starts as used and active, with the four high bits set and a real module
  // GUID, so the clearing and the keeping can both be seen in the bytes.
  Put(4, 34, {0xF3});
  Put(4, 65537, Text(kG1Text));
  Door door;
  door.SetDoorNo(4);
  door.SetACFailDelay(99);
  door.SetModuleGuid(kG1);
  door.SetDoorLabel(u"Held");
  door.SetReader2Location(TReaderLocation::rl_In);
  // Precondition of the whole test: SetDoor takes the default record only for a door that is not
  // used. With the flag set, the 99 and the label "Held" would be written instead.
  ASSERT_FALSE(door.Used());
  panel->SetDoor(&door, false);
  // Bits 0 and 1 clear, the others kept; the null GUID; the default record's values.
  EXPECT_EQ(Stored(*panel, kDoorType, 4, 34, 1), TDynArray{0xF0});
  EXPECT_EQ(Stored(*panel, kDoorType, 4, 65537, 38), Text("{00000000-0000-0000-0000-000000000000}"));
  EXPECT_EQ(Stored(*panel, kDoorType, 4, 14, 2), (TDynArray{0x21, 0x22}));
  EXPECT_EQ(Stored(*panel, kDoorType, 4, 32, 32), Blanks("Default door"));
  EXPECT_EQ(Stored(*panel, kDoorType, 4, 1, 5), (TDynArray{0x08, 0, 0, 0x02, 0}));
  // The reader locations are the door object's own.
  EXPECT_EQ(Stored(*panel, kDoorType, 4, 37, 1), TDynArray{0x01});
  // 0x21 is the first byte of the default group 14 and replaces the 99 the caller set, here in the
  // panel's door and below in the caller's own object.
  EXPECT_EQ(D(4).ACFailDelay(), 0x21u);
  EXPECT_FALSE(D(4).Used());
  // The caller's door took the defaults too.
  EXPECT_EQ(door.ACFailDelay(), 0x21u);
}

// A whole door written: each group of several fields holds every field's byte at its place
// (fields sharing a group are written together), and the panel's door takes every value.
TEST_F(SolvantaDoorsTest, SetDoorWritesEveryFieldOfASharedGroup) {
  // Filler that must vanish entirely: group 5 holds the unlock period and its extension, and a
  // write of one field alone would leave an 0xEE behind.
  Put(7, 5, {0xEE, 0xEE});
  Door door;
  door.SetDoorNo(7);
  door.SetUsed(true);
  // The two halves of each sector number differ, so swapped bytes or swapped sectors would show in
  // group 2. For the same reason the fields below that share a group have different values.
  door.SetInternalSectorNo(0x1234);
  door.SetExternalSectorNo(0x0567);
  door.SetDoorUnlockPeriod(11);
  door.SetDoorUnlockPeriodExtension(12);
  door.SetDoorLeftOpenInterval(13);
  door.SetDoorLeftOpenPreAlarmTimer(14);
  door.SetBeepTimerDoorLeftOpenAlarm(15);
  door.SetBeepTimerDoorForcedAlarm(16);
  door.SetCodeLockCounter(17);
  door.SetCodeLockTimer(18);
  door.SetACFailDelay(19);
  door.SetACRestoreDelay(20);
  door.SetActivationVoltage(21);
  door.SetStandbyVoltage(22);
  door.SetEnergySavingTime(23);
  door.DoorAccessOptions2().SetForcedOpenAlarm(true);
  door.DoorAccessOptions2().SetForcedOpenRestore(TDoorAlarmFollowType::daf_BeepTimer);
  door.DoorAccessOptions4().SetCardPinOption(TCardPINOption_V3_00::cpo_PINOnly);
  door.DoorAccessOptions4().SetSAS(true);
  door.DoorAccessOptions4().SetLocateFeedback(TFeedBackMode::fm_VisualAndAudible);
  door.DoorAccessOptions5().SetUnlockOnShabbath(true);
  door.SetReader1RedLEDIntensity(TLedIntensity::li_50);
  door.SetReader1GreenLEDIntensity(TLedIntensity::li_75);
  door.SetReader1BlueLEDIntensity(TLedIntensity::li_100);
  door.SetReader3RedLEDIntensity(TLedIntensity::li_100);
  door.SetReader3GreenLEDIntensity(TLedIntensity::li_25);
  door.SetReader3BlueLEDIntensity(TLedIntensity::li_50);
  door.SetReader2PiezoFrequency(31);
  door.SetReader2PiezoVolume(41);
  door.SetReader4PiezoFrequency(34);
  door.SetReader4PiezoVolume(44);
  door.SetReader4ConverterInput(3);
  panel->SetDoor(&door, false);
  // In group 1, bytes 0 and 2 are zero because no access mode and none of options 3 were set on
  // the door. The sum 0x50 is the forced-open alarm with its restore, and 0x86 is PIN only, SAS
  // and the audible locate feedback.
  const struct {
    uint32_t group;
    TDynArray bytes;
  } rows[] = {
      {1, {0x00, 0x50, 0x00, 0x86, 0x02}},  // access modes, options 2 to 5
      {2, {0x12, 0x34, 0x05, 0x67}},        // sectors, high byte first
      {5, {11, 12}},
      {6, {13, 14}},
      {7, {15, 16}},
      {11, {17, 18}},
      {14, {19, 20}},
      {15, {21, 22, 23}},
      {24, {1, 2, 3}},  // reader 1's red, green and blue
      {28, {3, 0, 1}},  // reader 3's
      {27, {31, 41}},   // reader 2's piezo frequency and volume
      {31, {34, 44}},   // reader 4's
      {44, {3}},        // reader 4's converter input
  };
  for (const auto& row : rows)
    EXPECT_EQ(Stored(*panel, kDoorType, 7, row.group, static_cast<uint32_t>(row.bytes.size())), row.bytes)
        << "group " << row.group;
  // The panel's own door, not the one passed in: SetDoor must copy the values over as well as
  // store them.
  const Door& d = D(7);
  EXPECT_EQ(d.ExternalSectorNo(), 0x0567u);
  EXPECT_EQ(d.DoorUnlockPeriodExtension(), 12u);
  EXPECT_EQ(d.EnergySavingTime(), 23u);
  EXPECT_EQ(d.DoorAccessOptions4().CardPinOption(), TCardPINOption_V3_00::cpo_PINOnly);
  EXPECT_TRUE(d.DoorAccessOptions5().UnlockOnShabbath());
  EXPECT_EQ(d.Reader3GreenLEDIntensity(), TLedIntensity::li_25);
  EXPECT_EQ(d.Reader4PiezoVolume(), 44u);
}

TEST_F(SolvantaDoorsTest, SetDoorListWritesTheChangedDoorsOnly) {
  TDoorList list;
  list.CreateItems(&Door::StaticClassInfo(), 64);
  // Creating the items may leave marks, so they are cleared first. After that just doors 2, 30 and
  // 64, touched by the setters in the loop, count as changed.
  list.ResetChanged();
  for (uint32_t n : {2u, 30u, 64u}) {
    auto* door = dynamic_cast<Door*>(list.GetItem(static_cast<int>(n - 1)));
    door->SetUsed(true);
    // The door number doubles as the value, so a door written under another door's number shows up
    // in group 9.
    door->SetStayLockDelay(n);
  }
  panel->SetDoorList(&list);
  for (uint32_t n = 1; n <= 64; ++n) {
    const bool written = n == 2 || n == 30 || n == 64;
    EXPECT_EQ(GroupExists(*panel, kDoorType, n, 9), written) << n;
    if (written) {
      EXPECT_EQ(Stored(*panel, kDoorType, n, 9, 1), TDynArray{static_cast<uint8_t>(n)});
    }
  }
  EXPECT_TRUE(D(30).Used());
  // The doors of the list keep their marks.
  EXPECT_TRUE(list.GetItem(29)->Changed());
}

TEST_F(SolvantaDoorsTest, SetDoorWritesLabelAndLocationOnlyWhenTheyDiffer) {
  D(6).SetUsed(true);
  D(6).SetDoorLabel(u"Same");
  D(6).SetLocation("Here");
  Put(6, 32, Zeros("kept"));
  Put(6, 65538, Zeros("kept too"));
  // The panel's own door is passed in, so its label and location equal what the panel holds and
  // the markers put in above must survive. The used flag has no such test and is written.
  panel->SetDoor(&D(6), false);
  EXPECT_EQ(Stored(*panel, kDoorType, 6, 32, 32), Zeros("kept"));
  EXPECT_EQ(Stored(*panel, kDoorType, 6, 65538, 32), Zeros("kept too"));
  // Used, and with it active.
  EXPECT_EQ(Stored(*panel, kDoorType, 6, 34, 1), TDynArray{0x03});
}

TEST_F(SolvantaDoorsTest, DefaultsInMemoryAndFromTheDefaultRecord) {
  PutDefault(defaults, kDoorType, 5, 9, {0x33});
  PutDefault(defaults, kDoorType, 5, 34, {0x03});
  panel = MakePanel(folder, defaults);
  D(5).SetStayLockDelay(7);
  D(5).SetDoorSerialNo("00112233");
  D(5).SetReader1Location(TReaderLocation::rl_In);
  // Works in memory: the delay goes back to 0, the serial and the reader location stay, and group
  // 9 does not appear in the store. LoadDoorDefault below differs on each of these points that it
  // is checked for: it takes 0x33 from the default record, stores it and resets the reader
  // location.
  panel->SetDoorDefault(5);
  EXPECT_EQ(D(5).StayLockDelay(), 0u);
  EXPECT_EQ(D(5).DoorSerialNo(), "00112233");
  EXPECT_EQ(D(5).Reader1Location(), TReaderLocation::rl_In);
  EXPECT_EQ(D(5).DoorPGM().PGMBaseTime(), TBaseTime::tbtSecond);
  EXPECT_FALSE(GroupExists(*panel, kDoorType, 5, 9));

  panel->LoadDoorDefault(5);
  EXPECT_EQ(D(5).StayLockDelay(), 0x33u);
  EXPECT_EQ(Stored(*panel, kDoorType, 5, 9, 1), TDynArray{0x33});
  // Neither used nor active, whatever the default record says; reader locations of a new door.
  EXPECT_FALSE(D(5).Used());
  EXPECT_FALSE(D(5).Active());
  EXPECT_EQ(Stored(*panel, kDoorType, 5, 34, 1), TDynArray{0x00});
  EXPECT_EQ(D(5).Reader1Location(), TReaderLocation::rl_Out);

  Door door;
  door.SetDoorLabel(u"Old");
  door.SetModuleGuid(kG1);
  door.SetStayLockDelay(4);
  // Number 0 has no default record, so the delay of 4 stays, while the door number and the label
  // are cleared and the module GUID is kept. With 5, the values of door 5's default record are
  // taken, here the delay 0x33.
  panel->GetVirtualDoorDefault(0, &door);
  EXPECT_EQ(door.DoorNo(), 0u);
  EXPECT_TRUE(door.DoorLabel().empty());
  EXPECT_EQ(door.ModuleGuid(), kG1);
  EXPECT_EQ(door.StayLockDelay(), 4u);
  panel->GetVirtualDoorDefault(5, &door);
  EXPECT_EQ(door.StayLockDelay(), 0x33u);
}

TEST_F(SolvantaDoorsTest, DoorGroupDefaults) {
  TDoorGroupList* groups = panel->GetDoorGroupList();
  for (uint32_t n : {0u, 1u, 255u}) {
    // Group numbers are used as list positions without a shift, unlike doors: item 0 exists but is
    // not a group that can be reset. Numbers 0 and 256 lie outside 1 to 255 and are ignored, which
    // item 0's kept label and list confirm.
    groups->GetItem(static_cast<int>(n))->SetDoorGroupLabel("G");
    groups->GetItem(static_cast<int>(n))->SetDoorList({u"1", u"2"});
  }
  panel->SetDoorGroupDefault(0);
  panel->SetDoorGroupDefault(256);
  panel->SetDoorGroupDefault(1);
  panel->SetDoorGroupDefault(255);
  EXPECT_EQ(groups->GetItem(0)->DoorGroupLabel(), "G");
  EXPECT_EQ(groups->GetItem(0)->DoorList().size(), 2u);
  EXPECT_TRUE(groups->GetItem(1)->DoorGroupLabel().empty());
  EXPECT_TRUE(groups->GetItem(1)->DoorList().empty());
  EXPECT_TRUE(groups->GetItem(255)->DoorList().empty());
}

TEST_F(SolvantaDoorsTest, FindDoorByModuleAndInput) {
  TDoorList list;
  list.CreateItems(&Door::StaticClassInfo(), 3);
  auto door = [&](int i) -> Door& { return *dynamic_cast<Door*>(list.GetItem(i)); };
  // Door 0 shares its input with door 1 and differs in the GUID; doors 1 and 2 share GUID and
  // serial and differ in the input. A lookup that compared one half of the pair alone would return
  // the wrong door.
  door(0).SetModuleGuid(kG2);
  door(0).SetDoorInputNo(1);
  door(1).SetModuleGuid(kG1);
  door(1).SetDoorInputNo(1);
  door(1).SetDoorSerialNo("00AB12CD");
  door(2).SetModuleGuid(kG1);
  door(2).SetDoorInputNo(2);
  door(2).SetDoorSerialNo("00AB12CD");
  Door* found = nullptr;
  // The result is the position in the list passed in, counted from 0, and the last argument
  // receives the door.
  EXPECT_EQ(panel->FindDoorFromGuid(&list, kG1, 2, found), 2);
  EXPECT_EQ(found, &door(2));
  EXPECT_EQ(panel->FindDoorFromSerial(&list, "00AB12CD", 1, found), 1);
  EXPECT_EQ(found, &door(1));
  // A failed search returns -1 and leaves the pointer at the last door found, so callers must go
  // by the return value. The lower-case serial fails as well because the comparison is
  // case-sensitive.
  EXPECT_EQ(panel->FindDoorFromGuid(&list, kG1, 3, found), -1);
  EXPECT_EQ(panel->FindDoorFromSerial(&list, "00ab12cd", 1, found), -1);
  EXPECT_EQ(found, &door(1));
}

// ---- The virtual-door list --------------------------------------------------------------------

// Every group of a virtual-door record (one distinct value per field), and what the door
// holds once the list is filled.
void PutWholeVirtualRecord(SolvantaDoorsTest& T, const platform::Guid& Key, uint32_t Index, uint8_t Base,
                           const std::function<void(uint32_t, const TDynArray&)>& Put) {
  // The serial bytes here are deliberately different from those of the streamed list, from which a
  // filled door takes its serial. The input number, byte 4, does come from this record.
  Put(0, {0xDE, 0xAD, 0xBE, 0xEF, 2});
  Put(1, {0x10, 0x01, 0x02, 0x04, 0x01});
  Put(2, {Base, static_cast<uint8_t>(Base + 1), 0, 0});
  // Byte 2, bit 2 is area index 2 * 8 + 2 = 18, the one checked later.
  Put(3, {0x00, 0x00, 0x04, 0x00});
  Put(4, {0x09});
  // The second byte is the first plus 100, so the two fields cannot be confused. The largest sum
  // is Base + 131, for group 31, so Base may be at most 124: above that the byte would wrap while
  // the expectation, computed without a cast, would not.
  for (uint32_t g : {5u, 6u, 7u, 11u, 14u, 25u, 27u, 29u, 31u})
    Put(g, {static_cast<uint8_t>(Base + g), static_cast<uint8_t>(Base + g + 100)});
  for (uint32_t g : {8u, 9u, 10u, 19u, 40u, 41u, 42u, 43u, 44u}) Put(g, {static_cast<uint8_t>(Base + g)});
  Put(12, {0x81});
  Put(13, {0x40});
  Put(15, {static_cast<uint8_t>(Base + 15), static_cast<uint8_t>(Base + 16), static_cast<uint8_t>(Base + 17)});
  Put(16, {1, 2, 3, 4});
  Put(17, {5, 6, 7, 8});
  Put(18, {0x21});
  // The group number is the first byte of the ID: 20 is 0x14 and 23 is 0x17, which tells the four
  // readers apart in the text.
  for (uint32_t g : {20u, 21u, 22u, 23u}) Put(g, {static_cast<uint8_t>(g), 0xA0, 0x0B, static_cast<uint8_t>(Base)});
  for (uint32_t g : {24u, 26u, 28u, 30u}) Put(g, {1, 2, 3});
  for (uint32_t g : {36u, 37u, 38u, 39u}) Put(g, {static_cast<uint8_t>(g % 2)});
  Put(32, Blanks("Label " + std::to_string(Base)));
  Put(65537, Text(platform::GuidToString(Key)));
  // The same group number has another meaning here than in a door record: there it is the
  // 32-character location, here one byte with the module's door number.
  Put(65538, {static_cast<uint8_t>(Base + 50)});
  (void)T;
  (void)Index;
}

void ExpectWholeVirtualDoor(const Door& d, const platform::Guid& Key, uint8_t Base) {
  // Must be kept in step with PutWholeVirtualRecord; each expected value is that function's byte
  // after decoding. With Base 20, for example, DoorUnlockPeriod is 20 + 5 = 25 and its extension
  // 20 + 5 + 100 = 125.
  EXPECT_EQ(d.ModuleGuid(), Key);
  // The label comes from the record with its blanks, not from the streamed list. "Label " has six
  // characters and Base 20 two more, leaving 24 blanks.
  EXPECT_EQ(d.DoorLabel(), netmsg::Utf8ToWide("Label " + std::to_string(Base)) +
                               std::u16string(32 - 6 - std::to_string(Base).size(), u' '));
  EXPECT_EQ(d.DoorInputNo(), 2u);
  EXPECT_EQ(d.ModuleDoorNo(), Base + 50u);
  EXPECT_EQ(d.AccessModes(), TAccessModes({TAccessMode::RestrictDisarming}));
  EXPECT_TRUE(d.DoorAccessOptions2().LeftOpenPreAlarm());
  EXPECT_TRUE(d.DoorAccessOptions3().ShowsAccessGranted());
  EXPECT_TRUE(d.DoorAccessOptions4().SAS());
  EXPECT_TRUE(d.DoorAccessOptions5().ReOpenOnREX());
  EXPECT_EQ(d.InternalSectorNo(), Base);
  EXPECT_EQ(d.ExternalSectorNo(), Base + 1u);
  EXPECT_TRUE(d.AreaAssignment()[18]);
  // The stored 0x09 is one less than the group number.
  EXPECT_EQ(d.UnlockScheduleGroup(), 10u);
  EXPECT_EQ(d.DoorUnlockPeriod(), Base + 5u);
  EXPECT_EQ(d.DoorUnlockPeriodExtension(), Base + 105u);
  EXPECT_EQ(d.DoorLeftOpenInterval(), Base + 6u);
  EXPECT_EQ(d.DoorLeftOpenPreAlarmTimer(), Base + 106u);
  EXPECT_EQ(d.BeepTimerDoorLeftOpenAlarm(), Base + 7u);
  EXPECT_EQ(d.BeepTimerDoorForcedAlarm(), Base + 107u);
  EXPECT_EQ(d.REXUnlockPeriod(), Base + 8u);
  EXPECT_EQ(d.StayLockDelay(), Base + 9u);
  EXPECT_EQ(d.AntiPassbackTimer(), Base + 10u);
  EXPECT_EQ(d.CodeLockCounter(), Base + 11u);
  EXPECT_EQ(d.CodeLockTimer(), Base + 111u);
  EXPECT_TRUE(d.LockoutOptions().EnableLockoutCode() && d.LockoutOptions().PartitionRefuseDoorLockout());
  EXPECT_TRUE(d.HardwareOptions().EOLOnRex());
  EXPECT_EQ(d.ACFailDelay(), Base + 14u);
  EXPECT_EQ(d.ACRestoreDelay(), Base + 114u);
  EXPECT_EQ(d.ActivationVoltage(), Base + 15u);
  EXPECT_EQ(d.StandbyVoltage(), Base + 16u);
  EXPECT_EQ(d.EnergySavingTime(), Base + 17u);
  const TSolvanta_PGM& pgm = d.DoorPGM();
  EXPECT_EQ(pgm.PGM_EventActivation().EventVal(), 1);
  EXPECT_EQ(pgm.PGM_EventActivation().EventFeatureVal(), 2);
  EXPECT_EQ(pgm.PGM_EventActivation().EventRangeStart(), 3);
  EXPECT_EQ(pgm.PGM_EventActivation().EventRangeEnd(), 4);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventVal(), 5);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventRangeEnd(), 8);
  EXPECT_TRUE(pgm.PGM_DeactivationAfter());
  EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_TRUE(pgm.PGM_ACFailShutdown());
  EXPECT_EQ(pgm.PGM_Timer(), Base + 19);
  EXPECT_EQ(d.Reader1ID(), "14A00B" + ReportCodeText(Base));
  EXPECT_EQ(d.Reader4ID(), "17A00B" + ReportCodeText(Base));
  EXPECT_EQ(d.Reader1Location(), TReaderLocation::rl_Out);
  // Groups 36 to 39 hold the group number modulo 2, so readers 1 and 3 are out and readers 2 and 4
  // are in.
  EXPECT_EQ(d.Reader2Location(), TReaderLocation::rl_In);
  EXPECT_EQ(d.Reader3RedLEDIntensity(), TLedIntensity::li_50);
  EXPECT_EQ(d.Reader3GreenLEDIntensity(), TLedIntensity::li_75);
  EXPECT_EQ(d.Reader3BlueLEDIntensity(), TLedIntensity::li_100);
  EXPECT_EQ(d.Reader2PiezoFrequency(), Base + 27u);
  EXPECT_EQ(d.Reader2PiezoVolume(), Base + 127u);
  EXPECT_EQ(d.Reader1ConverterInput(), Base + 41u);
  EXPECT_EQ(d.Reader4ConverterInput(), Base + 44u);
  EXPECT_EQ(d.UnlockDelayOnFireAlarm(), Base + 40u);
}

class SolvantaVirtualDoorListTest : public SolvantaDoorsTest {
 protected:
  void PutWhole(const platform::Guid& Key, uint32_t Index, uint8_t Base) {
    PutWholeVirtualRecord(*this, Key, Index, Base,
                          [&](uint32_t Group, const TDynArray& Bytes) { PutVirtual(Key, Index, Group, Bytes); });
  }
};

TEST_F(SolvantaVirtualDoorListTest, FillTakesEveryFieldAndASecondFillTheSameDoors) {
  // The index passed to PutWhole must equal the door's position in this list, since a fill looks
  // for the record under GUID and position. Bases 20 and 60 keep the values of the two doors
  // apart.
  StreamVirtualDoors({{kG1, u"from stream", "00000001"}, {kG2, u"second", "00000002"}});
  PutWhole(kG1, 0, 20);
  PutWhole(kG2, 1, 60);
  panel->FillVirtualDoorList();
  ASSERT_EQ(panel->Solvanta_VirtualDoorList()->Count(), 2);
  {
    SCOPED_TRACE("door 0");
    ExpectWholeVirtualDoor(V(0), kG1, 20);
  }
  {
    SCOPED_TRACE("door 1");
    ExpectWholeVirtualDoor(V(1), kG2, 60);
  }
  // The serial numbers are the streamed list's.
  EXPECT_EQ(V(0).DoorSerialNo(), "00000001");
  EXPECT_FALSE(V(0).Changed());
  EXPECT_FALSE(V(1).Changed());

  // Filling again must rebuild the list from the stored copy, not append to it, or the count would
  // be 4.
  panel->FillVirtualDoorList();
  EXPECT_EQ(panel->Solvanta_VirtualDoorList()->Count(), 2);
}

TEST_F(SolvantaVirtualDoorListTest, NoStreamedListLeavesTheListEmpty) {
  panel->FillVirtualDoorList();
  EXPECT_EQ(panel->Solvanta_VirtualDoorList()->Count(), 0);
}

TEST_F(SolvantaVirtualDoorListTest, ReorderedListKeepsEachDoorsValues) {
  StreamVirtualDoors({{kG1, u"A", "000000AA"}, {kG2, u"B", "000000BB"}});
  PutWhole(kG1, 0, 20);
  PutWhole(kG2, 1, 60);
  panel->FillVirtualDoorList();
  TVirtualDoorList reordered;
  // Tells the list which class AddNewItem has to create; the items must be Solvanta doors to take
  // over all fields in Assign.
  reordered.SetClassRef(&Door::StaticClassInfo());
  for (int from : {1, 0}) reordered.AddNewItem()->Assign(V(static_cast<uint32_t>(from)));
  // The position is part of the record key, so swapping two doors means new keys: kG2 moves from
  // index 1 to 0 and kG1 from 0 to 1. The call has to write whole records under the new keys and
  // the new order into the streamed list, because the fill that follows rebuilds the doors from
  // the store.
  panel->SetSolvanta_VirtualDoorList(&reordered);
  panel->FillVirtualDoorList();
  ASSERT_EQ(panel->Solvanta_VirtualDoorList()->Count(), 2);
  {
    SCOPED_TRACE("B now first");
    ExpectWholeVirtualDoor(V(0), kG2, 60);
  }
  {
    SCOPED_TRACE("A now second");
    ExpectWholeVirtualDoor(V(1), kG1, 20);
  }
}

TEST_F(SolvantaVirtualDoorListTest, WholeDoorWriteKeepsAreasAndReaderLocationsForTheNextFill) {
  StreamVirtualDoors({{kG1, u"A", "000000AA"}});
  PutWhole(kG1, 0, 20);
  panel->FillVirtualDoorList();
  Door changed;
  // Edits a copy, so the panel's door still has the old values when the write begins. The copy
  // keeps the GUID and input number, by which SetSolvanta_VirtualDoor finds the door to write.
  changed.Assign(V(0));
  TSolvantaPartitionOptions areas{};
  areas[0] = true;
  changed.SetAreaAssignment(areas);
  changed.SetReader1Location(TReaderLocation::rl_In);
  changed.SetCodeLockTimer(5);
  panel->SetSolvanta_VirtualDoor(&changed);
  EXPECT_EQ(StoredVirtual(kG1, 0, 3, 4), (TDynArray{0x01, 0, 0, 0}));
  EXPECT_EQ(StoredVirtual(kG1, 0, 36, 1), TDynArray{0x01});
  // Reads the doors back from the store, so the three values survive only if they were written
  // there and not just set on the object.
  panel->FillVirtualDoorList();
  EXPECT_EQ(V(0).AreaAssignment(), areas);
  EXPECT_EQ(V(0).Reader1Location(), TReaderLocation::rl_In);
  EXPECT_EQ(V(0).CodeLockTimer(), 5u);
}

TEST_F(SolvantaVirtualDoorListTest, WritesUnderTheKeyOfGuidAndIndex) {
  AddVirtualDoor(kG2, 1);
  AddVirtualDoor(kG1, 2);
  // A door that matches no virtual door writes nothing.
  Door other;
  other.SetModuleGuid(kG1);
  // The GUID belongs to door 1 and the input number to door 0, so the pair fits neither door.
  other.SetDoorInputNo(1);
  other.SetStayLockDelay(4);
  panel->SetSolvanta_VirtualDoor(&other);
  EXPECT_EQ(V(1).StayLockDelay(), 0u);
  // Value's door 1 unmarked: nothing; marked: written whole under (kG1, 1).
  TVirtualDoorList value;
  value.SetClassRef(&Door::StaticClassInfo());
  // A filler that moves the source to position 1, the index written below.
  value.AddNewItem();
  auto& source = *dynamic_cast<Door*>(value.AddNewItem());
  source.Assign(V(1));
  source.SetReader2RedLEDIntensity(TLedIntensity::li_75);
  source.SetReader2BlueLEDIntensity(TLedIntensity::li_50);
  // Assign and the setters may have marked the door, so the mark is cleared to show that a call
  // for an unchanged door leaves the panel's LED at 25 percent.
  source.SetChanged(false);
  panel->SetSolvanta_VirtualDoorList(&value, 1);
  EXPECT_EQ(V(1).Reader2RedLEDIntensity(), TLedIntensity::li_25);
  source.SetChanged(true);
  panel->SetSolvanta_VirtualDoorList(&value, 1);
  // Red 75, green untouched at 25 and blue 50 percent become 2, 0 and 1.
  EXPECT_EQ(StoredVirtual(kG1, 1, 26, 3), (TDynArray{2, 0, 1}));
  EXPECT_EQ(StoredVirtual(kG1, 1, 65537, 38), Text(kG1Text));
  TSolvanta_DoorAccessOptions4 o4;
  o4.SetCardPinOption(TCardPINOption_V3_00::cpo_PINOnly);
  o4.SetSAS(true);
  o4.SetLocateFeedback(TFeedBackMode::fm_VisualAndAudible);
  panel->SetVirtualDoorDoorAccessOptions4(kG1, 1, &o4);
  EXPECT_EQ(StoredVirtual(kG1, 1, 1, 5)[3], 0x86);
  // Reads of a missing group: zero values, or the value kept, and the group created.
  V(0).SetACFailDelay(9);
  V(0).LockoutOptions().SetEnableLockoutCard(true);
  // The first loader resets the door's delay from 9 to 0 when its group is missing, the second
  // leaves the lockout options alone. Code that depends on a load to clear old values cannot treat
  // the two alike.
  panel->LoadVirtualDoorACFailDelay(kG2, 0);
  panel->LoadVirtualDoorLockoutOptions(kG2, 0);
  EXPECT_EQ(V(0).ACFailDelay(), 0u);
  EXPECT_TRUE(V(0).LockoutOptions().EnableLockoutCard());
  EXPECT_EQ(StoredVirtual(kG2, 0, 14, 2), (TDynArray{0, 0}));
}

}  // namespace panel::solvanta_doors_test
