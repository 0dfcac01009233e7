// The WQ1550 wireless module slots and their stored identity strings, the on-board
// terminals, the signal-strength lists and the GSM status.
#include "panel/families/wq1550/wq1550_panel.h"

#include "foundation/integer_list.h"
#include "panel/ds_memory_stream.h"
#include "panel/items/pgms.h"
#include "panel/items/wq_pgms.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/system_options_wq1550.h"
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_modules_test {

// Builds distinct GUIDs that differ only in D1: GuidOf(3) has D1 = 0x1003. The 0x1000 offset keeps
// every result apart from the all-zero GUID, which is what a released slot holds.
platform::Guid GuidOf(uint8_t n) {
  platform::Guid guid{};
  guid.D1 = 0x1000u + n;
  return guid;
}

TEST(WQ1550Modules, SlotsAreBookedAndReleased) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  // A fresh panel has all four keypad slots free; the loop below uses them up one by one.
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA519), 4);
  for (uint8_t n = 1; n <= 4; ++n)
    EXPECT_TRUE(panel->AddOfflineModule("10000" + std::to_string(n), GuidOf(n), 0xA519)) << int(n);
  // The fifth keypad is refused rather than replacing a booked one.
  EXPECT_FALSE(panel->AddOfflineModule("100005", GuidOf(5), 0xA519));
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA519), 0);
  // -1 means the panel has no slots for this module type, unlike 0, which means its slots are all
  // taken. Booking fails in both cases.
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA619), -1);
  EXPECT_FALSE(panel->AddOfflineModule("100006", GuidOf(6), 0xA619));
  // Slots fill from the lowest index, so the third booking sits at index 2.
  TWQWirelessModule* third = panel->WirelessKeypadList()->GetItem(2);
  EXPECT_TRUE(third->Used());
  EXPECT_EQ(third->SerialNo(), "100003");
  EXPECT_EQ(third->ModuleGUID(), GuidOf(3));

  // A repeater released by its GUID, whatever serial number is given.
  ASSERT_TRUE(panel->AddOfflineModule("200001", GuidOf(11), 0xA51A));
  ASSERT_TRUE(panel->AddOfflineModule("200002", GuidOf(12), 0xA51A));
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA51A), 2);
  // No booked repeater has this serial number, so only the GUID can find the slot.
  EXPECT_TRUE(panel->DeleteModule("999999", GuidOf(12)));
  TWQWirelessModule* second = panel->WirelessRepeaterList()->GetItem(1);
  EXPECT_FALSE(second->Used());
  // Releasing resets the slot to the serial number "000000", not to an empty text, and to a zeroed
  // GUID.
  EXPECT_EQ(second->SerialNo(), "000000");
  EXPECT_EQ(second->ModuleGUID(), platform::Guid{});
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA51A), 3);
  // The serial number is still booked in the first slot, but with an unknown GUID nothing is
  // released: the serial number alone is no match.
  EXPECT_FALSE(panel->DeleteModule("200001", GuidOf(40)));

  // A siren takes the first free siren slot.
  EXPECT_TRUE(panel->AddOfflineModule("300001", GuidOf(21), 0xA549));
  EXPECT_EQ(panel->WirelessSirenList()->GetItem(0)->ModuleGUID(), GuidOf(21));
}

TEST(WQ1550Modules, ModuleObjectsFillFromTheirSlots) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  ASSERT_TRUE(panel->AddOfflineModule("100001", GuidOf(1), 0xA519));
  // The label is set on the slot alone, so the keypad object below can get it from nowhere else.
  panel->WirelessKeypadList()->GetItem(0)->SetModuleLabel(u"Hall");
  // Serial and GUID match: the object takes the slot's values.
  TWQWirelessKeypad keypad;
  keypad.SetSerialNo("100001");
  keypad.SetModuleGUID(GuidOf(1));
  panel->FillPanelModule(&keypad);
  EXPECT_EQ(keypad.ModuleLabel(), u"Hall");
  // Same serial, another GUID: booked into another free slot.
  TWQWirelessKeypad other;
  other.SetSerialNo("100001");
  other.SetModuleGUID(GuidOf(2));
  panel->FillPanelModule(&other);
  EXPECT_EQ(panel->WirelessKeypadList()->GetItem(1)->ModuleGUID(), GuidOf(2));
  // Four slots less two: the second object took a new slot and left the first booking in place.
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA519), 2);
}

TEST(WQ1550Modules, StoredListGivesBackOnlyTheGUIDs) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  for (uint8_t n = 1; n <= 4; ++n) ASSERT_TRUE(panel->AddOfflineModule("10000" + std::to_string(n), GuidOf(n), 0xA519));
  panel->WirelessKeypadList()->GetItem(0)->SetModuleLabel(u"Hall");
  // The object of slot 3 goes to the panel, which stores the whole list.
  TWQWirelessKeypad keypad;
  // The object carries only a GUID; that is enough to find its slot and receive the one-based
  // module ID 3.
  keypad.SetModuleGUID(GuidOf(3));
  panel->UpdatePanelModule(&keypad);
  EXPECT_EQ(keypad.WQModuleID(), 3u);

  // The pseudo record as the site stores a record type, given to a fresh panel.
  bool isNew = false;
  TRecordTypeList* type = panel->DSMan()->RTGList().GetRecordTypeList(0x11000, isNew);
  // The record type must already exist from UpdatePanelModule; a newly made one would hold no list
  // to save.
  ASSERT_FALSE(isNew);
  TDSMemoryStream saved;
  type->SaveToStream(saved);
  auto fresh = CreatePanelObject<TWQ1550Panel>();
  // The handler answers for the module lists' record type alone and leaves ok untouched for
  // others. It holds saved by reference, so saved has to outlive the loading.
  fresh->DSMan()->OnLoadRecordType = [&saved](void*, TDSMemoryStream& MS, uint32_t RecordType, bool& ok) {
    if (RecordType != 0x11000) return;
    MS.CopyContent(saved);
    ok = true;
  };
  fresh->LoadKeypadGUIDs();
  for (int i = 0; i < 4; ++i) {
    const TWQWirelessModule* slot = fresh->WirelessKeypadList()->GetItem(i);
    EXPECT_EQ(slot->ModuleStrGUID(), panel->WirelessKeypadList()->GetItem(i)->ModuleStrGUID()) << i;
    EXPECT_EQ(slot->ModuleGUID(), GuidOf(static_cast<uint8_t>(i + 1))) << i;
    // The bookings had serial numbers such as "100001", but the stored list carries identities
    // only, so the serial number comes back empty, as does the label below.
    EXPECT_EQ(slot->SerialNo(), "") << i;
  }
  EXPECT_EQ(fresh->WirelessKeypadList()->GetItem(0)->ModuleLabel(), u"");
  // No stored repeater list: nothing changes.
  fresh->LoadRepeaterGUIDs();
  EXPECT_FALSE(fresh->WirelessRepeaterList()->GetItem(0)->Used());
}

// The on-board terminals: which outputs show and which inputs are the panel's own.
TEST(WQ1550Modules, OnBoardTerminals) {
  // The first four fields set up the terminals and the output; the last three are the expected
  // answers.
  struct Case {
    TWQ1550OnBoard io1, io2;
    uint32_t pgm;
    bool moduleBound;
    bool onBoard, show, standAlone;
  };
  // Output 1 is on board when IO1 is obPGM, output 2 when IO2 is, output 3 in neither case. An
  // output shows when it is on board or bound to a module, and stands alone when it is bound but
  // not on board.
  const Case cases[] = {
      {obPGM, obPGM, 1, false, true, true, false},   {obZone, obPGM, 1, false, false, false, false},
      {obZone, obPGM, 1, true, false, true, true},   {obPGM, obPGM, 1, true, true, true, false},
      {obPGM, obPGM, 2, false, true, true, false},   {obPGM, obZone, 2, true, false, true, true},
      {obPGM, obPGM, 3, false, false, false, false}, {obZone, obZone, 3, true, false, true, true},
  };
  // One panel serves all the cases, so each pass must set both terminals and the serial number
  // again.
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TWQ1550ZoneOptionsB* options = panel->SysOptions()->ZoneOptionsB();
  for (const Case& c : cases) {
    options->SetIO1UsedAs(c.io1);
    options->SetIO2UsedAs(c.io2);
    TPanel_PGM* pgm = panel->GetPGMList()->GetItem(static_cast<int>(c.pgm - 1));
    // "000000" stands for an output with no module bound to it.
    pgm->SetModuleSerialNo(c.moduleBound ? "123456" : "000000");
    EXPECT_EQ(panel->IsOnBoardPGM(pgm), c.onBoard) << c.pgm << " " << int(c.io1) << int(c.io2) << c.moduleBound;
    EXPECT_EQ(panel->ShowPGM(pgm), c.show) << c.pgm << " " << int(c.io1) << int(c.io2) << c.moduleBound;
    EXPECT_EQ(panel->IsStandAlonePGM(pgm), c.standAlone) << c.pgm << " " << int(c.io1) << int(c.io2) << c.moduleBound;
  }
  options->SetIO1UsedAs(obZone);
  options->SetIO2UsedAs(obPGM);
  // Inputs mirror the outputs: a terminal used as obZone is the panel's own input, one used as
  // obPGM is not, and input 3 is not on board.
  EXPECT_TRUE(panel->IsOnBoardInput(1));
  EXPECT_FALSE(panel->IsOnBoardInput(2));
  EXPECT_FALSE(panel->IsOnBoardInput(3));
}

TEST(WQ1550Modules, OnBoardZonesFollowTheTerminals) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  panel->SetPanelSerialNo("654321");
  panel->SysOptions()->ZoneOptionsB()->SetIO1UsedAs(obZone);
  // Starts the zone unbound, so that the first sync has something to change.
  panel->GetZoneList()->GetItem(0)->SetZoneSerialNo("000000");
  int raised = 0;
  panel->OnUpdateZoneList = [&raised](THalvion_Panel*) { ++raised; };
  panel->SyncOnBoardZones(nullptr);
  // The on-board zone takes the panel's own serial number, with the terminal number as its input
  // number.
  EXPECT_EQ(panel->GetZoneList()->GetItem(0)->ZoneSerialNo(), "654321");
  EXPECT_EQ(panel->GetZoneList()->GetItem(0)->ZoneInputNo(), 1u);
  EXPECT_EQ(raised, 1);
  panel->SyncOnBoardZones(nullptr);
  // The second sync finds the zone already bound and raises no further event.
  EXPECT_EQ(raised, 1);
}

TEST(WQ1550Modules, SignalStrengthLists) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  std::vector<TRFType> raised;
  panel->OnUpdateSignalStrength = [&raised](THalvion_Panel*, TRFType type) { raised.push_back(type); };
  // The list is freed at the end of the calling statement, so the panel has to copy the values
  // during the update.
  auto listOf = [](std::initializer_list<int32_t> values) {
    auto list = std::make_unique<foundation::TIntegerList>();
    for (int32_t v : values) list->Add(v);
    return list;
  };
  // Equal values: nothing.
  panel->UpdateSignalStrengthList(listOf({0, 0, 0, 0}).get(), rf_Keypad);
  EXPECT_TRUE(raised.empty());
  // -1 always differs.
  panel->UpdateSignalStrengthList(listOf({0, -1, 0, 0}).get(), rf_Keypad);
  EXPECT_EQ(raised, (std::vector<TRFType>{rf_Keypad}));
  // The signal strength is unsigned, so -1 is kept as 0xFFFFFFFF.
  EXPECT_EQ(panel->WirelessKeypadList()->GetItem(1)->WirelessSignalStrength(), 0xFFFFFFFFu);
  // A list shorter than the panel's: only the keypads it has values for.
  panel->UpdateSignalStrengthList(listOf({5, 6}).get(), rf_Keypad);
  EXPECT_EQ(panel->WirelessKeypadList()->GetItem(0)->WirelessSignalStrength(), 5u);
  EXPECT_EQ(panel->WirelessKeypadList()->GetItem(1)->WirelessSignalStrength(), 6u);
  EXPECT_EQ(panel->WirelessKeypadList()->GetItem(2)->WirelessSignalStrength(), 0u);
  // Zones and outputs take theirs the same way.
  panel->UpdateSignalStrengthList(listOf({7, 8}).get(), rf_PGM);
  EXPECT_EQ(dynamic_cast<TWQ1550_PGM*>(panel->GetPGMList()->GetItem(1))->PGM_SignalStrength(), 8);
  // One event for each update that changed something; the first, with equal values, left no entry.
  EXPECT_EQ(raised, (std::vector<TRFType>{rf_Keypad, rf_Keypad, rf_PGM}));
}

TEST(WQ1550Modules, GSMMissingFlagsFollowThePresence) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  TDynArray presence = {0x01, 0x00};
  panel->DSMan()->SetRecord(22, 1, 14, presence, TDataType::dtFile);
  panel->FillGSMModulePresence();
  EXPECT_TRUE(panel->GSM_ModulePresence());
  EXPECT_FALSE(panel->GSM_SimCard1Presence());
  // All three parts are reported missing, but the stored presence has the module without SIM card
  // 1, so only the module's flag goes up.
  panel->Update_GSM_and_SIM_Card_Status(true, true, true);
  EXPECT_TRUE(panel->GSM_MissingModule());
  EXPECT_FALSE(panel->GSM_MissingSimCard1());
  EXPECT_FALSE(panel->GSM_MissingSimCard2());
  int raised = 0;
  // Attached after the status update, so the count covers ConnectionStatusChanged alone.
  panel->OnGSM_Status = [&raised](THalvion_Panel*) { ++raised; };
  panel->ConnectionStatusChanged();
  EXPECT_EQ(raised, 1);
}

}  // namespace wq1550_modules_test
}  // namespace panel
