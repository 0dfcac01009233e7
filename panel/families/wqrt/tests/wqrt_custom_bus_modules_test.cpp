// The custom panels' bus modules (module families, registration, deletion, a keypad moving
// to another zone, expander replacement on a panel whose own inputs fill the zone list) and
// the RT44's wireless devices, outputs and deletion.
#include "panel/families/wqrt/rt44_panel.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"
#include "panel/families/wqrt/wqrt_models.h"
#include "panel/items/areas.h"
#include "panel/items/wq_zones.h"
#include "panel/module_info.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/system_options_containers.h"
#include "panel/panel_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace panel::wqrt_testing {
namespace wqrt_custom_bus_modules_test {

// The tests make a panel, give it bus modules through AddEntry, AddOfflineModule or bytes in its
// image, run an operation such as registering, replacing or deleting, and read the outcome back.
// Zone and EntriesOf fetch that outcome from the zone list and the module list. TNotices plays the
// program around the panel: it answers module lookups and counts the list notices, and it shares a
// log with TLoggingRT1670 so that the order of rewiring and notice can be checked. A zone or
// output without a module carries the serial kEmptyBus.
constexpr const char* kEmptyBus = "00000000";

// Only D1 is set and the rest stays zero, so different numbers give different GUIDs and a non-zero
// number differs from the empty platform::Guid{} used for entries that have none yet.
platform::Guid GuidOf(uint32_t n) {
  platform::Guid g{};
  g.D1 = n;
  return g;
}

// An RT1670 (16 inputs: 8 of its own without doubling, expander 1 on zones 9-16) that logs
// its output wiring and the panel's notices in order.
class TLoggingRT1670 : public TRT1670Panel_V4_9 {
 public:
  std::vector<std::string> Log;
  // Logs before calling the base, so a notice raised inside the base call still lands after
  // "assign".
  void AssignPGMModules(TPGMList* PGMList) override {
    Log.push_back("assign");
    TRT1670Panel_V4_9::AssignPGMModules(PGMList);
  }
};

// The handlers set by Attach capture this object's address, so it must not be copied or moved
// while the panel can still call them.
struct TNotices {
  std::map<std::string, TModuleInfo> Infos;
  std::vector<std::string>* Log = nullptr;
  int Zones = 0;
  int PGMs = 0;

  void Attach(THalvion_Panel& Panel) {
    Panel.OnGetModuleInfo = [this](THalvion_Panel*, const std::string& Serial, const platform::Guid&,
                                   TModuleInfo*& Info) {
      // Uses find and not operator[], so asking for an unknown serial adds no record and answers
      // null. The pointer handed out stays valid when more serials are added, because std::map
      // does not move its elements.
      const auto it = Infos.find(Serial);
      Info = it == Infos.end() ? nullptr : &it->second;
    };
    Panel.OnUpdateZoneList = [this](THalvion_Panel*) { ++Zones; };
    Panel.OnUpdatePGMList = [this](THalvion_Panel*) {
      ++PGMs;
      // Log is null until a test points it at the panel's log; before that, notices are counted
      // but not logged.
      if (Log) Log->push_back("pgm list");
    };
  }
  void Know(const std::string& Serial, uint32_t Guid) {
    Infos[Serial].SerialNo = Serial;
    Infos[Serial].Guid = GuidOf(Guid);
  }
};

// The type comes from the panel's own reading of the serial, so the first byte chooses the family.
// Pass -1 as YV5ID for modules that are not expanders.
TWQRT_YBusModule& AddEntry(TWQ_RT_BasePanel& Panel, const std::string& Serial, int32_t YV5ID, const platform::Guid& Guid) {
  auto module = std::make_unique<TWQRT_YBusModule>();
  module->SetSerialNo(Serial);
  module->SetModuleType(Panel.GetModuleTypeFromSerial(Serial));
  module->SetYV5ID(YV5ID);
  module->SetModuleGuid(Guid);
  // Taken before the move, which leaves module null. The reference holds only as long as the list
  // keeps the entry.
  TWQRT_YBusModule& ref = *module;
  Panel.WQRT_YBusModuleList()->Add(std::move(module));
  return ref;
}

// Collects all matches rather than the first, so a test can also detect a duplicate entry. The
// list still owns the entries, and the pointers must not be used after one is deleted.
std::vector<const TWQRT_YBusModule*> EntriesOf(const TWQ_RT_BasePanel& Panel, const std::string& Serial) {
  std::vector<const TWQRT_YBusModule*> found;
  const TWQRT_YBusModuleList* list = Panel.WQRT_YBusModuleList();
  for (int i = 0; i < list->Count(); ++i)
    if (list->GetItem(i)->SerialNo() == Serial) found.push_back(list->GetItem(i));
  return found;
}

// Zones are numbered from 1 and list items from 0, so zone 9 is item 8.
const TPanelZone& Zone(const TWQ_RT_BasePanel& Panel, int n) { return *Panel.GetZoneList()->GetItem(n - 1); }

TEST(WQRTCustomBusModules, TheModuleFamilyComesFromTheSerialsFirstByte) {
  auto panel = CreatePanelObject<TRT1670Panel>();
  // The last three rows cover a serial too short for a whole byte, a byte of no family (20) and
  // characters that are not hex digits; all must give mt_WQ_RT_Uknown.
  const std::pair<const char*, TWQRT_YBusModuleType> rows[] = {
      {"3F0A0B0C", mt_WQ_RT_YV5},    {"340A0B0C", mt_WQ_RT_YV5},   {"1F0A0B0C", mt_WQ_RT_J51LX},
      {"E10A0B0C", mt_WQ_RT_CV48},   {"140A0B0C", mt_WQ_RT_Keypad}, {"1D0A0B0C", mt_WQ_RT_Keypad},
      {"3B0A0B0C", mt_WQ_RT_TQX4},   {"3C0A0B0C", mt_WQ_RT_QRX2},  {"940A0B0C", mt_WQ_RT_PGM4},
      {"1", mt_WQ_RT_Uknown},        {"200A0B0C", mt_WQ_RT_Uknown}, {"ZZ0A0B0C", mt_WQ_RT_Uknown},
  };
  for (const auto& [serial, type] : rows) EXPECT_EQ(panel->GetModuleTypeFromSerial(serial), type) << serial;
  // A CV48 serves a zone as the keypads do.
  EXPECT_TRUE(panel->IsKeypadSerial("E10A0B0C"));
  EXPECT_FALSE(panel->IsKeypadSerial("3F0A0B0C"));
}

TEST(WQRTCustomBusModules, RegisteringAnExpanderDisplacesTheOneWithItsNumber) {
  auto panel = CreatePanelObject<TRT1670Panel_V4_9>();
  TNotices notices;
  notices.Attach(*panel);
  TWQRT_YBusModule& first = AddEntry(*panel, "3F000001", 1, GuidOf(1));
  TWQRT_YBusModule& second = AddEntry(*panel, "3F000002", 1, platform::Guid{});
  // Both entries claim number 1. Registering the second must give it the GUID and the zones, while
  // the first stays in the list with number -1.
  panel->RegisterNewModule("3F000002", GuidOf(2));
  EXPECT_EQ(first.YV5ID(), -1);
  EXPECT_EQ(second.YV5ID(), 1);
  EXPECT_EQ(second.ModuleGuid(), GuidOf(2));
  EXPECT_EQ(Zone(*panel, 9).ZoneSerialNo(), "3F000002");
  // Zone 16 ends the block that starts at zone 9, so it is input 16 - 8 = 8 of the expander.
  EXPECT_EQ(Zone(*panel, 16).ZoneInputNo(), 8u);
}

TEST(WQRTCustomBusModules, AnExpanderNumberedOutsideOneToThreePlacesNothing) {
  // 0 and -1 lie below the valid numbers and 4 just above them.
  for (const int32_t number : {0, -1, 4}) {
    SCOPED_TRACE(number);
    auto panel = CreatePanelObject<TRT1670Panel_V4_9>();
    AddEntry(*panel, "3F000009", number, platform::Guid{});
    // A snapshot by position: before[n - 1] belongs to zone n, so a change to any zone shows, not
    // only one to this serial.
    std::vector<std::string> before;
    for (int n = 1; n <= panel->ZoneCount(); ++n) before.push_back(Zone(*panel, n).ZoneSerialNo());
    panel->RegisterNewModule("3F000009", GuidOf(9));
    for (int n = 1; n <= panel->ZoneCount(); ++n) EXPECT_EQ(Zone(*panel, n).ZoneSerialNo(), before[n - 1]) << n;
    for (int n = 1; n <= panel->PGMCount(); ++n)
      EXPECT_NE(panel->GetPGMList()->GetItem(n - 1)->ModuleSerialNo(), "3F000009") << n;
  }
}

TEST(WQRTCustomBusModules, DeletingAnExpanderFreesItsZonesThenRewiresTheOutputsBeforeTheNotice) {
  auto panel = CreatePanelObject<TLoggingRT1670>();
  TNotices notices;
  notices.Attach(*panel);
  // Output 6 free, as an image without expanders has it.
  panel->GetPGMList()->GetItem(5)->SetModuleSerialNo(kEmptyBus);
  ASSERT_TRUE(panel->AddOfflineModule("3F000001", GuidOf(1), 0x3F00));
  for (int n = 9; n <= 16; ++n) ASSERT_EQ(Zone(*panel, n).ModuleGuid(), GuidOf(1)) << n;
  ASSERT_EQ(panel->GetPGMList()->GetItem(5)->ModuleSerialNo(), "3F000001");
  // Cleared after the setup, so the count and the log below hold only what DeleteModule causes.
  notices.Zones = 0;
  panel->Log.clear();
  notices.Log = &panel->Log;

  // False does not mean that nothing was deleted: the checks below find the zones freed and the
  // entry gone. The RT44 test gets true for a wireless keypad.
  EXPECT_FALSE(panel->DeleteModule("3F000001", GuidOf(1)));
  for (int n = 9; n <= 16; ++n) {
    EXPECT_EQ(Zone(*panel, n).ZoneSerialNo(), kEmptyBus) << n;
    EXPECT_EQ(Zone(*panel, n).ModuleGuid(), platform::Guid{}) << n;
  }
  EXPECT_EQ(notices.Zones, 1);
  EXPECT_EQ(panel->GetPGMList()->GetItem(5)->RelayNo(), 0);
  // front() and back() are undefined on an empty vector, so the test must stop here if nothing was
  // logged.
  ASSERT_FALSE(panel->Log.empty());
  EXPECT_EQ(panel->Log.front(), "assign");
  EXPECT_EQ(panel->Log.back(), "pgm list");
  EXPECT_TRUE(EntriesOf(*panel, "3F000001").empty());
}

TEST(WQRTCustomBusModules, AKeypadWhoseIdByteNamesAnotherZoneReplacesItsOldEntry) {
  auto panel = CreatePanelObject<TRT1670Panel_V4_9>();
  TNotices notices;
  // The image bytes below hold a serial and an id but no GUID; the GuidOf(7) expected at the end
  // comes from this record.
  notices.Know("110A0B0C", 7);
  notices.Attach(*panel);
  panel->WriteMapBytes("Map_WQ1430_v120_BusModuleSerialNo", {0x11, 0x0A, 0x0B, 0x0C}, 1);
  panel->WriteMapBytes("Map_WQ1430_v120_BusModuleID", {5}, 1);
  panel->ReadBusModules();
  // Item 4 is zone 5. It is emptied first, so the serial asserted below must have been put there
  // by AssignZoneModules.
  panel->GetZoneList()->GetItem(4)->SetZoneSerialNo(kEmptyBus);
  panel->AssignZoneModules(nullptr);
  ASSERT_EQ(Zone(*panel, 5).ZoneSerialNo(), "110A0B0C");

  // Read again unchanged: still one entry.
  panel->ReadBusModules();
  ASSERT_EQ(EntriesOf(*panel, "110A0B0C").size(), 1u);
  EXPECT_EQ(EntriesOf(*panel, "110A0B0C")[0]->KeypadZone(), 5);

  // Only the id changes, from 5 to 7, under the same serial, so the next read has to move the
  // keypad instead of adding a second entry.
  panel->WriteMapBytes("Map_WQ1430_v120_BusModuleID", {7}, 1);
  panel->ReadBusModules();
  const auto entries = EntriesOf(*panel, "110A0B0C");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->KeypadZone(), 7);
  EXPECT_EQ(entries[0]->ModuleGuid(), GuidOf(7));
  // The old entry's zone went with it.
  EXPECT_EQ(Zone(*panel, 5).ZoneSerialNo(), kEmptyBus);
}

TEST(WQRTCustomBusModules, ReplacingAnExpanderWhoseZonesLieBeyondTheListRaisesNothing) {
  // The RT1710 with doubling has 32 inputs of its own: every expander block lies beyond its
  // 32 zones.
  auto panel = CreatePanelObject<TRT1710Panel_V4_9>();
  panel->SysOptions()->GeneralZoneOptions1()->SetMG_ATZDoublingZone(true);
  TNotices notices;
  notices.Attach(*panel);
  AddEntry(*panel, "3F000001", 1, GuidOf(1));
  AddEntry(*panel, "3F000002", 2, platform::Guid{});
  // Starts as true so that the false expected below can only come from the call itself.
  bool touched = true;
  EXPECT_NO_THROW(touched = panel->UpdateZoneSerialNo(GuidOf(1), "3F000002"));
  EXPECT_FALSE(touched);
  EXPECT_EQ(notices.Zones, 0);
  // The answer is false, yet the swap took place: the old entry is gone and its GUID is now on the
  // new one.
  EXPECT_TRUE(EntriesOf(*panel, "3F000001").empty());
  const auto entries = EntriesOf(*panel, "3F000002");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->ModuleGuid(), GuidOf(1));
}

TEST(WQRTCustomBusModules, ReplacingAModuleOfAnotherKindHandsTheGuidOverButAnswersFalse) {
  auto panel = CreatePanelObject<TRT1670Panel_V4_9>();
  AddEntry(*panel, "94000001", -1, GuidOf(1));
  AddEntry(*panel, "94000002", -1, platform::Guid{});
  EXPECT_FALSE(panel->UpdateZoneSerialNo(GuidOf(1), "94000002"));
  EXPECT_TRUE(EntriesOf(*panel, "94000001").empty());
  // at(0) throws if the entry is missing, so the test fails instead of reading past the end.
  EXPECT_EQ(EntriesOf(*panel, "94000002").at(0)->ModuleGuid(), GuidOf(1));
  // A GUID no entry has changes nothing.
  EXPECT_FALSE(panel->UpdateZoneSerialNo(GuidOf(9), "94000002"));
  EXPECT_EQ(panel->WQRT_YBusModuleList()->Count(), 1);
}

// ---- RT44 --------------------------------------------------------------------------------------------

TPanelPtr<TRT44Panel> MakeRT44() {
  TPanelPtr<THalvion_Panel> made = CreatePanelOfClass("TRT44Panel_V5_10");
  return TPanelPtr<TRT44Panel>(dynamic_cast<TRT44Panel*>(made.release()));
}

TEST(RT44Panel, FillingGivenWirelessListsLeavesThePanelAsItWas) {
  auto panel = MakeRT44();
  ASSERT_NE(panel, nullptr);
  TWQWirelessModuleList* keypads = panel->GetWirelessKeypadList();
  TWQWirelessModuleList* repeaters = panel->GetWirelessRepeaterList();
  TWQWirelessModuleList* sirens = panel->GetWirelessSirenList();
  panel->EEpromManager()->SetEEpromFileType(TEEpromFileType::eeFile);
  // The device image names keypad 2 by its serial (two bytes of three decimal digits each,
  // digits 4-6 first).
  panel->EEpromManager()->SetEEpromFileType(TEEpromFileType::eeDevice);
  // 56 gives the last three digits, 056, and 34 the first three, 034, so the serial reads 034056.
  panel->WriteMapBytes("Map_WQ1430_v120_RFKeypadSerialNumber", {56, 34}, 2);
  // Back to the file image, so the fill has to switch to the device image by itself and then
  // restore this setting.
  panel->EEpromManager()->SetEEpromFileType(TEEpromFileType::eeFile);

  TWQWirelessModuleList givenSirens, givenRepeaters, givenKeypads;
  // One null list is enough for the call to fill nothing, even the two lists that were given.
  panel->FillWirelessModuleList(&givenSirens, nullptr, &givenKeypads, TEEpromFileType::eeDevice);
  EXPECT_EQ(givenSirens.Count(), 0);
  EXPECT_EQ(givenKeypads.Count(), 0);

  panel->FillWirelessModuleList(&givenSirens, &givenRepeaters, &givenKeypads, TEEpromFileType::eeDevice);
  EXPECT_EQ(panel->GetWirelessKeypadList(), keypads);
  EXPECT_EQ(panel->GetWirelessRepeaterList(), repeaters);
  EXPECT_EQ(panel->GetWirelessSirenList(), sirens);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);
  ASSERT_EQ(givenKeypads.Count(), 8);
  EXPECT_EQ(givenRepeaters.Count(), 2);
  EXPECT_EQ(givenSirens.Count(), 4);
  EXPECT_EQ(givenKeypads.GetItem(1)->SerialNo(), "034056");
  EXPECT_TRUE(givenKeypads.GetItem(1)->Used());
  // The serial read from the device image went into the given list only; the panel's own keypad 2
  // stays unused.
  EXPECT_FALSE(keypads->GetItem(1)->Used());
}

TEST(RT44Panel, OutputsDeletionAndAreas) {
  auto panel = MakeRT44();
  ASSERT_NE(panel, nullptr);
  int pgmUpdates = 0;
  panel->OnUpdatePGMList = [&](THalvion_Panel*) { ++pgmUpdates; };
  // Sixteen outputs, none with an RF serial: outputs 1-5 count.
  panel->AssignPGMModules(nullptr);
  EXPECT_EQ(pgmUpdates, 1);
  // Item 2 is output 3, wired to the panel itself; item 3 is output 4, which has no module and so
  // relay -1.
  EXPECT_EQ(panel->GetPGMList()->GetItem(2)->ModuleSerialNo(), "FFFFFFFF");
  EXPECT_EQ(panel->GetPGMList()->GetItem(3)->RelayNo(), -1);

  ASSERT_TRUE(panel->AddOfflineModule("3F000001", GuidOf(1), 0x3F00));
  EXPECT_FALSE(panel->DeleteModule("3F000001", GuidOf(1)));
  EXPECT_EQ(panel->WQRT_YBusModuleList()->Count(), 0);
  // This six-digit serial takes the first wireless keypad slot rather than a bus module entry.
  // Deleting it clears the slot's Used flag and answers true, unlike the expander above.
  ASSERT_TRUE(panel->AddOfflineModule("123456", GuidOf(2), 0xA519));
  ASSERT_TRUE(panel->GetWirelessKeypadList()->GetItem(0)->Used());
  EXPECT_TRUE(panel->DeleteModule("123456", GuidOf(2)));
  EXPECT_FALSE(panel->GetWirelessKeypadList()->GetItem(0)->Used());

  // Item 0 is the first area, which must stay; the second may be deleted.
  EXPECT_FALSE(panel->CanDeletePartition(panel->GetPartitionList()->GetItem(0)));
  EXPECT_TRUE(panel->CanDeletePartition(panel->GetPartitionList()->GetItem(1)));
}

}  // namespace wqrt_custom_bus_modules_test
}  // namespace panel::wqrt_testing
