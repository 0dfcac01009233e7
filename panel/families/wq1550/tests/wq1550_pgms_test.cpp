// The WQ1550 PGMs against record type 5: the goldens are put together by hand from the
// 26-byte layout of group 0.
#include "panel/families/wq1550/wq1550_panel.h"

#include "foundation/errors.h"
#include "panel/items/pgms.h"
#include "panel/items/wq_pgms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_pgms_test {

using wq1550_testing::StoredGroup;
using O = TWQ1550PGMProgrammingOption;
using DA = TWQ1550PGMDurationAlarm;
using DR = TWQ1550PGMDurationRemote;
using RB = TWQ1550PGMRemoteButton;

// Re-exports FillPGMGroup so that a test can seed records and then run just the PGM fill, as often
// as it likes, without filling the whole panel.
class TPGMPanel : public TWQ1550Panel {
 public:
  using TWQ1550Panel::FillPGMGroup;
};

// Record is the PGM number, since each PGM has its own record of type 5. The bytes go in as both
// file and device data. The PGM objects don't follow until FillPGMGroup has run.
void Seed(TWQ1550Panel& Panel, uint32_t Record, const TDynArray& Bytes) {
  Panel.DSMan()->SetRecord(5, Record, 0, Bytes, TDataType::dtFileAndDevice);
}

// Group 0 of a PGM with the given bytes set and every other byte 0.
TDynArray Group(std::initializer_list<std::pair<int, uint8_t>> Bytes) {
  // Offsets must lie in 0 to 25, because the index below is unchecked. If an offset is given
  // twice, the later value wins.
  TDynArray group(26, 0);
  for (const auto& [offset, value] : Bytes) group[static_cast<size_t>(offset)] = value;
  return group;
}

// No counts from 1 while the list counts from 0. The cast yields null for an item of another type,
// and the callers dereference the result without a test.
TWQ1550_PGM* PGMOf(TPGMList& List, int No) { return dynamic_cast<TWQ1550_PGM*>(List.GetItem(No - 1)); }

// Only PGM 1 has a seeded record here. The fill must come after the seed, or the PGM objects would
// not show the bytes.
TPanelPtr<TPGMPanel> MakePanel(const TDynArray& PGM1) {
  auto panel = CreatePanelObject<TPGMPanel>();
  Seed(*panel, 1, PGM1);
  panel->FillPGMGroup();
  return panel;
}

TEST(WQ1550PGMs, ReadersDecodeTheGroup) {
  struct Case {
    const char* name;
    TDynArray group;
    std::function<void(const TWQ1550_PGM&)> check;
  };
  // Byte 2 carries the option in its low nibble and duration bits in its high nibble: 0x13 is
  // option 3 (alarm activation) with bit 4 set, 0x24 is option 4 (zone open) with bit 5 set.
  const Case cases[] = {
      {"nibble 12 is the custom set-up", Group({{2, 0x2C}, {4, 7}}),
       [](const TWQ1550_PGM& p) {
         EXPECT_EQ(p.PGMProgrammingOption(), O::aeCustumSetup);
         EXPECT_EQ(p.DurationCustom(), TWQ1550PGMDurationCustom::dcCustom);
       }},
      {"alarm with timer 5 seconds", Group({{2, 0x13}, {4, 5}}),
       [](const TWQ1550_PGM& p) {
         // The 5 in byte 4 decides here, although bit 4, which stands for the steady alarm in the
         // writers' cases, is also set. In the next case the timer 9 matches no timed duration, so
         // bit 5 of 0x23 gives the pulse.
         EXPECT_EQ(p.PGMProgrammingOption(), O::aeAlarmActivation);
         EXPECT_EQ(p.DurationAlarm(), DA::daOnFor5S);
       }},
      {"alarm pulse, no timed code", Group({{2, 0x23}, {4, 9}}),
       [](const TWQ1550_PGM& p) { EXPECT_EQ(p.DurationAlarm(), DA::daFollowPulseOnAlarm); }},
      {"zone follow", Group({{2, 0x24}}),
       [](const TWQ1550_PGM& p) { EXPECT_EQ(p.DurationZone(), TWQ1550PGMDurationZone::dzFollowZone); }},
      {"remote 15 minutes", Group({{2, 0x01}, {3, 0x10}, {24, 15}}),
       [](const TWQ1550_PGM& p) { EXPECT_EQ(p.DurationRemote(), DR::drOnFor15M); }},
      {"remote toggle clears the delay", Group({{2, 0x81}, {3, 0x10}, {24, 15}}),
       [](const TWQ1550_PGM& p) {
         // Bit 7 of byte 2 is the toggle. With it set, the 15 in byte 24 and the minutes bit 0x10
         // of byte 3 are read as 0 and seconds; the case above has the same two bytes without the
         // toggle and reads 15 minutes.
         EXPECT_EQ(p.DurationRemote(), DR::drToggleOnOff);
         EXPECT_EQ(p.PGMDelayRemote(), 0);
         EXPECT_EQ(p.PGMRemoteBaseTime(), TRemoteBaseTime::tbtRemoteSecond);
       }},
      {"flags, assignments and area", Group({{3, 0x0B}, {6, 0x02}, {14, 0x80}, {17, 4}, {20, 7}, {25, 61}}),
       [](const TWQ1550_PGM& p) {
         // 0x0B is binary 1011: bit 0 selects minutes, bit 1 is console supervision, bit 2 (RF
         // supervision) is clear and bit 3 is voice control.
         EXPECT_EQ(p.PGMBaseTime(), TBaseTime::tbtMinute);
         EXPECT_TRUE(p.PGMConsoleSupervision());
         EXPECT_FALSE(p.PGMRFSupervision());
         EXPECT_TRUE(p.PGMVoiceControl());
         // Assignment indexes count from 0, eight to a byte with the lowest bit first. Zones start
         // at byte 5, so index 9 is bit 1 of byte 6, or 0x02. Users start at byte 13, so index 15
         // is bit 7 of byte 14, or 0x80.
         EXPECT_EQ(p.GetPGMZoneAssignment(9), 1);
         EXPECT_EQ(p.GetPGMZoneAssignment(8), 0);
         EXPECT_EQ(p.GetPGMUserAssignment(15), 1);
         EXPECT_EQ(p.PGMRemoteButton(), RB::rbRemButtonBC);
         // Byte 20 holds 7, but the area reads as 3.
         EXPECT_EQ(p.PGMAreaAssignment(), 3);
         EXPECT_EQ(p.PGM_SignalStrength(), 61);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh panel for each case keeps one case's bytes out of the next.
    auto panel = MakePanel(c.group);
    c.check(*PGMOf(*panel->GetPGMList(), 1));
  }
}

// The writers of bytes 2 and 3 by option and duration (and the remote delay of byte 24).
TEST(WQ1550PGMs, OptionAndDurationBytes) {
  struct Case {
    const char* name;
    TDynArray group;
    std::function<void(TWQ1550Panel&)> write;
    uint8_t byte2, byte3, byte24;
  };
  // The writers patch their own bits and keep the others: the option writer turns 0xB3 into 0xB4,
  // with the high nibble untouched. Steady is bit 4 and pulse is bit 5, each clearing the other,
  // and a timed alarm clears both, so 0x33 becomes 0x03. Remote times clear the toggle bit 7, put
  // the number in byte 24 and set bit 4 of byte 3 for minutes: 15 minutes gives 0x10 and 15, 5
  // seconds gives 0x00 and 5.
  const Case cases[] = {
      {"zone open over 0xB3", Group({{2, 0xB3}}),
       [](TWQ1550Panel& p) {
         // This writer takes a whole PGM instead of a number, so No must be set for it to find
         // record 1.
         TWQ1550_PGM source;
         source.No = 1;
         source.SetPGMProgrammingOption(O::aeZoneOpen);
         p.SetPGMProgrammingOption(&source);
       },
       0xB4, 0x00, 0},
      {"alarm steady", Group({{2, 0x03}}), [](TWQ1550Panel& p) { p.SetPGMDurationAlarm(1, DA::daFollowAlarmSteady); },
       0x13, 0x00, 0},
      {"alarm pulse over steady", Group({{2, 0x13}}),
       [](TWQ1550Panel& p) { p.SetPGMDurationAlarm(1, DA::daFollowPulseOnAlarm); }, 0x23, 0x00, 0},
      {"alarm timed clears both", Group({{2, 0x33}}), [](TWQ1550Panel& p) { p.SetPGMDurationAlarm(1, DA::daOnFor5S); },
       0x03, 0x00, 0},
      {"zone follow", Group({{2, 0x04}}),
       [](TWQ1550Panel& p) { p.SetPGMDurationZone(1, TWQ1550PGMDurationZone::dzFollowZone); }, 0x24, 0x00, 0},
      {"remote toggle", Group({{2, 0x01}, {3, 0x10}, {24, 15}}),
       [](TWQ1550Panel& p) { p.SetPGMDurationRemote(1, DR::drToggleOnOff); }, 0x81, 0x00, 0},
      {"remote 15 minutes", Group({{2, 0x81}}), [](TWQ1550Panel& p) { p.SetPGMDurationRemote(1, DR::drOnFor15M); },
       0x01, 0x10, 15},
      {"remote 5 seconds", Group({{2, 0x81}}),
       [](TWQ1550Panel& p) { p.SetPGMDurationRemote(1, DR::drOnFor5S); }, 0x01, 0x00, 5},
      {"base time in minutes", Group({{3, 0x40}}), [](TWQ1550Panel& p) { p.SetPGMBaseTime(1, 1); }, 0x00, 0x41, 0},
      {"supervision and voice", Group({{3, 0x0C}}),
       [](TWQ1550Panel& p) {
         // From 0x0C, console supervision sets bit 1 and RF supervision clears bit 2. Voice
         // control in bit 3 stays, which leaves 0x0A.
         p.SetPGMConsoleSupervision(1, true);
         p.SetPGMRFSupervision(1, false);
       },
       0x00, 0x0A, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto panel = MakePanel(c.group);
    c.write(*panel);
    const TDynArray stored = StoredGroup(*panel, 5, 1, 0, 26);
    EXPECT_EQ(stored[2], c.byte2);
    EXPECT_EQ(stored[3], c.byte3);
    EXPECT_EQ(stored[24], c.byte24);
  }
}

TEST(WQ1550PGMs, Normaliser) {
  // Each flag says whether the normaliser resets that part. The area goes back to 1 rather than 0,
  // and event partitions have a flag of their own because some options, such as aeFollowBell, lose
  // the events but keep the partition.
  struct Case {
    O option;
    RB button;
    O optionAfter;
    bool timerCleared, zonesCleared, usersCleared, areaOne, eventsCleared, partitionsCleared, remoteCleared;
  };
  // A disabled PGM with a button becomes a remote activation and keeps its users and remote
  // duration; without a button it loses everything. aeLatchIfSupervisionLost keeps everything, and
  // aeCustumSetup keeps timer, area and events but drops zones, users, button and remote duration.
  const Case cases[] = {
      {O::aeDisabled, RB::rbDisabled, O::aeDisabled, true, true, true, true, true, true, true},
      {O::aeDisabled, RB::rbRemButtonA, O::aeRemoteActivation, true, true, false, true, true, true, false},
      {O::aeRemoteActivation, RB::rbRemButtonA, O::aeRemoteActivation, true, true, false, true, true, true, false},
      {O::aeFollowBell, RB::rbDisabled, O::aeFollowBell, true, true, true, false, true, false, true},
      {O::aeFollowStayArm, RB::rbRemButtonB, O::aeFollowStayArm, true, true, false, false, true, false, false},
      {O::aeAlarmActivation, RB::rbDisabled, O::aeAlarmActivation, false, true, true, false, true, false, true},
      {O::aeZoneOpen, RB::rbRemButtonB, O::aeZoneOpen, false, false, false, false, true, true, false},
      {O::aeLatchIfSupervisionLost, RB::rbDisabled, O::aeLatchIfSupervisionLost, false, false, false, false, false,
       false, false},
      {O::aeCustumSetup, RB::rbRemButtonA, O::aeCustumSetup, false, true, true, false, false, false, true},
  };
  for (const Case& c : cases) {
    // Option and button packed into one number for the failure message: option 3 with button 0
    // shows as 300.
    SCOPED_TRACE(static_cast<int>(c.option) * 100 + static_cast<int>(c.button));
    TWQ1550_PGM pgm;
    // The counts come before the assignments so that zone index 9 and user index 15 are in range;
    // 15 is the last index of 16 users.
    pgm.SetNbrZones(64);
    pgm.SetNbrUsers(16);
    pgm.SetPGMProgrammingOption(c.option);
    pgm.SetPGMRemoteButton(c.button);
    // From here on each value differs from what a reset would leave, so a cleared field can be
    // told from a kept one. The area is 2 because a reset gives 1.
    pgm.SetDurationRemote(DR::drToggleOnOff);
    pgm.SetPGM_Timer(9);
    pgm.SetPGMZoneAssignment(9, 1);
    pgm.SetPGMUserAssignment(15, 1);
    pgm.SetPGMAreaAssignment(2);
    // One value goes on the activation event and the other on the deactivation event, so the
    // checks below cover both objects.
    pgm.PGM_EventActivation().SetEventVal(7);
    pgm.PGM_EventDeActivation().SetSubEventVal(3);
    pgm.PGM_EventActivation().SetEventPartition(2);
    TWQ1550Panel::NormalizePGMProgramming(pgm);
    EXPECT_EQ(pgm.PGMProgrammingOption(), c.optionAfter);
    EXPECT_EQ(pgm.PGM_Timer(), c.timerCleared ? 0 : 9);
    EXPECT_EQ(pgm.GetPGMZoneAssignment(9), c.zonesCleared ? 0 : 1);
    EXPECT_EQ(pgm.GetPGMUserAssignment(15), c.usersCleared ? 0 : 1);
    EXPECT_EQ(pgm.PGMAreaAssignment(), c.areaOne ? 1 : 2);
    EXPECT_EQ(pgm.PGM_EventActivation().EventVal(), c.eventsCleared ? 0 : 7);
    EXPECT_EQ(pgm.PGM_EventDeActivation().SubEventVal(), c.eventsCleared ? 0 : 3);
    EXPECT_EQ(pgm.PGM_EventActivation().EventPartition(), c.partitionsCleared ? 0 : 2);
    // Where the flag is false the remote duration is not compared.
    if (c.remoteCleared) {
      EXPECT_EQ(pgm.DurationRemote(), DR::drDisabled);
    }
    // The custom set-up is the one option in the table that takes the button away.
    EXPECT_EQ(pgm.PGMRemoteButton(), c.option == O::aeCustumSetup ? RB::rbDisabled : c.button);
  }
}

// An aeDisabled PGM with a remote button handed back twice: the first write stores what the
// copy held before it was normalised, the second the normalised events and timer.
TEST(WQ1550PGMs, DisabledPGMWithRemoteButtonWrittenTwice) {
  auto panel = CreatePanelObject<TPGMPanel>();
  // An alarm PGM (option 3) with timer 5, zone indexes 0 and 9, user indexes 0, 7 and 15, event
  // bytes in 18 to 23 and area 2 in both byte 20 and byte 23.
  const TDynArray seeded = Group({{0, 5}, {2, 0x03}, {3, 0x06}, {4, 5}, {5, 0x01}, {6, 0x02}, {13, 0x81}, {14, 0x80},
                                  {18, 7}, {19, 2}, {20, 2}, {21, 8}, {22, 3}, {23, 2}, {25, 40}});
  Seed(*panel, 3, seeded);
  panel->FillPGMGroup();
  EXPECT_EQ(PGMOf(*panel->GetPGMList(), 3)->PGMAreaAssignment(), 2);

  TPGMList copy;
  // The edits below stay in the copy until SetPGMList hands it back.
  copy.Assign(*panel->GetPGMList());
  TWQ1550_PGM* edited = PGMOf(copy, 3);
  edited->SetPGMProgrammingOption(O::aeDisabled);
  edited->SetPGMRemoteButton(RB::rbRemButtonA);
  // The call normalises the caller's list in place, which is why handing back the same copy again
  // can store something else. This first write turns byte 2 into 0x01, clears the zones in bytes 5
  // and 6 and keeps the users in 13 and 14.
  panel->SetPGMList(&copy);
  // The events and timer went out before the copy was normalised; the area is the new one.
  EXPECT_EQ(StoredGroup(*panel, 5, 3, 0, 26),
            Group({{0, 5}, {2, 0x01}, {3, 0x06}, {4, 5}, {13, 0x81}, {14, 0x80}, {17, 1}, {18, 7}, {19, 2}, {20, 1},
                   {21, 8}, {22, 3}, {23, 1}, {25, 40}}));
  // Now the cleared timer and events reach the record. Bytes 20 and 23 fall from 1 to 0 with the
  // event partitions, while the PGM object still reports area 1 below.
  panel->SetPGMList(&copy);
  EXPECT_EQ(StoredGroup(*panel, 5, 3, 0, 26),
            Group({{0, 5}, {2, 0x01}, {3, 0x06}, {13, 0x81}, {14, 0x80}, {17, 1}, {25, 40}}));
  TWQ1550_PGM* pgm = PGMOf(*panel->GetPGMList(), 3);
  EXPECT_EQ(pgm->PGMProgrammingOption(), O::aeRemoteActivation);
  EXPECT_EQ(pgm->PGM_Timer(), 0);
  EXPECT_EQ(pgm->PGMAreaAssignment(), 1);
  EXPECT_EQ(pgm->GetPGMUserAssignment(15), 1);
}

TEST(WQ1550PGMs, RemoteDurationAndAssignmentsFromAnEditedCopy) {
  auto panel = MakePanel(Group({{2, 0x88}}));  // latched on supervision loss keeps everything
  TPGMList copy;
  copy.Assign(*panel->GetPGMList());
  TWQ1550_PGM* edited = PGMOf(copy, 1);
  // Replaces the toggle: bit 7 leaves byte 2, so 0x88 becomes 0x08, and the time goes to byte 24
  // with the minutes bit in byte 3.
  edited->SetDurationRemote(DR::drOnFor15M);
  edited->SetPGMZoneAssignment(9, 1);
  edited->SetPGMUserAssignment(15, 1);
  panel->SetPGMList(&copy);
  const TDynArray stored = StoredGroup(*panel, 5, 1, 0, 26);
  EXPECT_EQ(stored[2], 0x08);
  EXPECT_EQ(stored[24], 15);
  EXPECT_EQ(stored[3] & 0x10, 0x10);
  EXPECT_EQ(stored[6], 0x02);
  EXPECT_EQ(stored[14], 0x80);
  // Indexes at or above the counts are ignored.
  panel->SetPGMZoneAssignment(1, 64, true);
  panel->SetPGMUserAssignment(1, 16, true);
  // Zone index 64 would fall on byte 13, the first user byte, and user index 16 on byte 15, so the
  // whole group is compared.
  EXPECT_EQ(StoredGroup(*panel, 5, 1, 0, 26), stored);
}

TEST(WQ1550PGMs, AreaAboveThreeIsStoredAsThree) {
  auto panel = MakePanel(Group({{20, 1}, {23, 1}}));
  panel->SetPGMAreaAssignment(1, 7);
  // The object keeps the 7 it was given; the limit applies to the record alone, where both area
  // bytes take it.
  EXPECT_EQ(PGMOf(*panel->GetPGMList(), 1)->PGMAreaAssignment(), 7);
  const TDynArray stored = StoredGroup(*panel, 5, 1, 0, 26);
  EXPECT_EQ(stored[20], 3);
  EXPECT_EQ(stored[23], 3);
}

TEST(WQ1550PGMs, SerialNumbers) {
  auto panel = MakePanel(Group({{0, 0x11}, {1, 0x22}}));
  std::vector<TDynArray> bytesAtEvent;
  // The handler reads the record while the event runs, so the saved bytes show whether the old
  // serial was still stored at that moment.
  panel->OnDeleteStandAlonePGM = [&](THalvion_Panel*, int32_t No) {
    EXPECT_EQ(No, 1);
    bytesAtEvent.push_back(StoredGroup(*panel, 5, 1, 0, 2));
  };
  // Not six digits: the PGM keeps the text, the record gets the free serial after the event.
  panel->SetPGMSerialNo(1, "12345", true);
  ASSERT_EQ(bytesAtEvent.size(), 1u);
  EXPECT_EQ(bytesAtEvent[0], (TDynArray{0x11, 0x22}));
  EXPECT_EQ(StoredGroup(*panel, 5, 1, 0, 2), (TDynArray{0, 0}));
  EXPECT_EQ(PGMOf(*panel->GetPGMList(), 1)->ModuleSerialNo(), "12345");
  // The six digits split into 003 and 004, and the second half is stored first. The record held
  // the free serial before this call, and no event is raised.
  panel->SetPGMSerialNo(1, "003004", true);
  EXPECT_EQ(StoredGroup(*panel, 5, 1, 0, 2), (TDynArray{4, 3}));
  // Giving up a real serial for the free one raises the second event, again with the old bytes
  // still in place.
  panel->SetPGMSerialNo(1, "000000", true);
  EXPECT_EQ(bytesAtEvent.size(), 2u);
  EXPECT_EQ(bytesAtEvent[1], (TDynArray{4, 3}));
  // Halves that are not numbers: refused before the PGM takes the text.
  EXPECT_THROW(panel->SetPGMSerialNo(1, "12A456", true), foundation::EConvertError);
  // The refused call changes neither the text nor the event count.
  EXPECT_EQ(PGMOf(*panel->GetPGMList(), 1)->ModuleSerialNo(), "000000");
  EXPECT_EQ(bytesAtEvent.size(), 2u);

  // OnUpdatePGMList once per fill in which a serial changed.
  int updates = 0;
  panel->OnUpdatePGMList = [&](THalvion_Panel*) { ++updates; };
  // Two serials change, in records 2 and 4, yet the next fill raises a single event. The fill
  // after it finds the same serials and raises none.
  panel->DSMan()->SetRecord(5, 2, 0, Group({{0, 1}}), TDataType::dtFile);
  panel->DSMan()->SetRecord(5, 4, 0, Group({{0, 2}}), TDataType::dtFile);
  panel->FillPGMGroup();
  EXPECT_EQ(updates, 1);
  panel->FillPGMGroup();
  EXPECT_EQ(updates, 1);
}

// PGMs 1 and 2 are the panel's on-board outputs: with the free serial they take the panel's.
TEST(WQ1550PGMs, OnBoardPGMsTakeThePanelsSerial) {
  // All-zero bytes give PGM 1 the free serial 000000.
  auto panel = MakePanel(Group({}));
  panel->SetPanelSerialNo("00A1B2C3");
  int updates = 0;
  panel->OnUpdatePGMList = [&](THalvion_Panel*) { ++updates; };
  // A PGM with a serial of its own must be left alone, even though number 2 is on board.
  PGMOf(*panel->GetPGMList(), 2)->SetModuleSerialNo("004005");
  panel->SyncOnBoardPGMs(nullptr);
  EXPECT_EQ(updates, 1);
  TWQ1550_PGM* first = PGMOf(*panel->GetPGMList(), 1);
  EXPECT_EQ(first->ModuleSerialNo(), "00A1B2C3");
  // The relay number tells the on-board outputs apart once they share the panel's serial. PGM 3 is
  // not on board and keeps the free serial.
  EXPECT_EQ(first->RelayNo(), 1);
  EXPECT_EQ(PGMOf(*panel->GetPGMList(), 2)->ModuleSerialNo(), "004005");
  EXPECT_EQ(PGMOf(*panel->GetPGMList(), 3)->ModuleSerialNo(), "000000");
  // Nothing left to take: no event.
  panel->SyncOnBoardPGMs(nullptr);
  EXPECT_EQ(updates, 1);
  // No record is written.
  EXPECT_EQ(StoredGroup(*panel, 5, 1, 0, 2), (TDynArray{0, 0}));
}

}  // namespace wq1550_pgms_test
}  // namespace panel
