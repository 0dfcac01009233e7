// The programming-list fills: a caller's list filled from the device image leaves the panel's
// lists and every byte of the store alone and the panel reads the file image again; the special
// report-code fill keeps the panel's trouble-restore list; an exception gives the panel its own
// objects back; a missing argument does nothing; the used-record lists by record type; and a
// whole panel round trip (every list written, the store saved, loaded into a fresh panel and
// filled).
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/testing/solvanta_list_fills_support.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"

#include "foundation/streams.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/acm_readers.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/area_profiles.h"
#include "panel/items/doors.h"
#include "panel/items/holidays.h"
#include "panel/items/keypad_entries.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_macros.h"
#include "panel/items/pc_rights.h"
#include "panel/items/pgms.h"
#include "panel/items/record_areas.h"
#include "panel/items/report_codes.h"
#include "panel/items/schedules.h"
#include "panel/items/solvanta_remote_patterns.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/zones.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_containers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <stdexcept>
#include <string>

namespace panel::solvanta_list_fills_test {

using namespace panel::solvanta_testing;

constexpr uint32_t kZoneType = 0, kZoneSerialGroup = 0, kZoneLabelGroup = 12;
constexpr uint32_t kReportCodeType = 17, kTroubleGroup = 4, kTroubleRestoreGroup = 6;

std::string Printable(const std::string& Bytes) {
  std::string text;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : Bytes) {
    if (c >= 32 && c < 127) {
      text += static_cast<char>(c);
    } else {
      text += {'\\', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return text;
}

// Every item's published properties and the edited field of every item (an object: itself).
void ExpectListsEqual(const TRoundTripList& List, const netmsg::TPersistent& Read) {
  auto* written = dynamic_cast<foundation::THalvionObjectList*>(List.Written.get());
  const auto* read = dynamic_cast<const foundation::THalvionObjectList*>(&Read);
  if (!written || !read) {
    auto* a = dynamic_cast<foundation::THalvionObject*>(List.Written.get());
    auto* b = dynamic_cast<foundation::THalvionObject*>(const_cast<netmsg::TPersistent*>(&Read));
    ASSERT_TRUE(a && b) << List.Name;
    EXPECT_EQ(Comparable(*a), Comparable(*b)) << List.Name;
    EXPECT_EQ(List.Probe(*a, 0), List.Probe(*b, 0)) << List.Name;
    return;
  }
  ASSERT_EQ(written->Count(), read->Count()) << List.Name;
  for (int i = 0; i < written->Count(); ++i) {
    foundation::THalvionObject* a = written->GetItem(i);
    foundation::THalvionObject* b = read->GetItem(i);
    ASSERT_TRUE(a && b) << List.Name << " item " << i;
    const std::string x = Comparable(*a), y = Comparable(*b);
    if ((List.PropertiesCompared && x != y) || List.Probe(*written, i) != List.Probe(Read, i)) {
      ADD_FAILURE() << List.Name << ": item " << i << " differs: '" << List.Probe(*written, i) << "' / '"
                    << List.Probe(Read, i) << "'\n"
                    << Printable(x) << "\n"
                    << Printable(y);
      return;
    }
  }
}

// The store's records 2 and 3 of every record type (where the round trip's edits went) as a
// store stream: the seed of the store fuzz target.
void WriteSeed(TSolvanta& Panel, const std::string& File) {
  TRecordTypeGroupList seed;
  TRecordTypeGroupList& store = Panel.DSMan()->RTGList();
  for (int t = 0; t < store.Count(); ++t) {
    TRecordTypeList* type = store.Items(t);
    bool isNew = false;
    TRecordTypeList* kept = seed.GetRecordTypeList(type->RecordType, isNew);
    for (int r = 0; r < type->Count(); ++r) {
      TDataStreamList* record = type->Items(r);
      if (record->RecordNo != 2 && record->RecordNo != 3) continue;
      auto copy = std::make_unique<TDataStreamList>();
      copy->Assign(*record);
      kept->Add(std::move(copy));
    }
  }
  foundation::TMemoryStream stream;
  seed.SaveToStream(stream);
  std::ofstream(File, std::ios::binary) << stream.Bytes();
}

class SolvantaListFillsTest : public SolvantaPanelTest {
 protected:
  void SetUp() override {
    MakeWithDefaults();
    panel->FillThePanel();
  }
  std::string Label(TZoneList& Zones, int Index) {
    const std::u16string text = Zones.GetItem(Index)->ZoneLabel();
    return std::string(text.begin(), text.end());
  }
};

// The device holds what the program's copy does not: zone 1's label (zero-padded, as a panel
// writes it, which the file image's fill pads with blanks) and a serial on unused zone 2, which
// the zone fill's clean-up clears and writes.
TEST_F(SolvantaListFillsTest, ZoneFillFromTheDeviceLeavesThePanelAndTheStore) {
  panel->DSMan()->SetRecord(kZoneType, 1, kZoneLabelGroup, Blanks("Hall"), TDataType::dtFile);
  panel->DSMan()->SetRecord(kZoneType, 1, kZoneLabelGroup, Zeros("Hall door"), TDataType::dtDeviceOnly);
  panel->DSMan()->SetRecord(kZoneType, 2, kZoneSerialGroup, {0x12, 0x34, 0x56, 0x78, 0}, TDataType::dtDeviceOnly);
  panel->FillThePanel();
  const std::string store = StoreBytes(*panel);
  const std::string zones = ListBytes(*panel->GetZoneList());
  const std::string restore = ListBytes(*panel->GetTroubleRestoreReportCodeslist());
  panel->EEpromManager()->SetEEpromFileType(TEEpromFileType::eeKeepFile);

  TZoneList callerZones;
  TZoneReportCodeslist callerCodes;
  panel->FillZoneProgrammingList(&callerZones, &callerCodes, TEEpromFileType::eeDevice, true);

  ASSERT_EQ(callerZones.Count(), 384);
  EXPECT_EQ(Label(callerZones, 0), "Hall door");
  EXPECT_EQ(callerCodes.Count(), 384);
  EXPECT_EQ(Label(*panel->GetZoneList(), 0), "Hall");
  EXPECT_EQ(ListBytes(*panel->GetZoneList()), zones);
  EXPECT_EQ(ListBytes(*panel->GetTroubleRestoreReportCodeslist()), restore);
  EXPECT_TRUE(StoreBytes(*panel) == store) << "a fill for display wrote into the store";
  EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);
  EXPECT_EQ(panel->DSMan()->InternalDataType, TDataType::dtFile);
  EXPECT_FALSE(panel->DSMan()->WritesHeld);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeKeepFile);

  // From the file image the caller reads the program's copy.
  panel->FillZoneProgrammingList(&callerZones, &callerCodes, TEEpromFileType::eeFile, true);
  EXPECT_EQ(Label(callerZones, 0), "Hall");
}

// Each correction a fill makes to what it reads, from the device image: made in the caller's
// list, not in the store.
TEST_F(SolvantaListFillsTest, DeviceImageCorrectionsAreNotStored) {
  const struct {
    const char* name;
    uint32_t type, record, group;
    TDynArray file, device;
    std::function<void(TSolvanta&)> fill;
  } rows[] = {
      {"door 3 active but not used", 5, 3, 34, {}, {0x02},
       [](TSolvanta& P) {
         TDoorList doors;
         P.FillAccessDoorProgrammingList(&doors, TEEpromFileType::eeDevice, true);
       }},
      {"IP account 1 active but not used", 12, 33, 2, {}, {0x02},
       [](TSolvanta& P) {
         TCommReportingAccountList accounts;
         P.FillSolvantaIPReportingAccountList(&accounts, TEEpromFileType::eeDevice, true);
       }},
      {"master group's codes in schedule 5 (3 offline)", 4, 1, 3, {0x02}, {0x04},
       [](TSolvanta& P) {
         TAlarmPermissionList groups;
         P.FillAlarmPermissionList(&groups, TEEpromFileType::eeDevice, true);
       }},
      {"door 4 label zero-padded", 5, 4, 32, {}, Zeros("Back door"),
       [](TSolvanta& P) {
         TDoorList doors;
         P.FillAccessDoorProgrammingList(&doors, TEEpromFileType::eeDevice, true);
       }},
  };
  for (const auto& row : rows) {
    if (!row.file.empty()) panel->DSMan()->SetRecord(row.type, row.record, row.group, row.file, TDataType::dtFile);
    panel->DSMan()->SetRecord(row.type, row.record, row.group, row.device, TDataType::dtDeviceOnly);
    const std::string store = StoreBytes(*panel);
    row.fill(*panel);
    EXPECT_TRUE(StoreBytes(*panel) == store) << row.name;
  }
}

// Without InitializeObject only what the records hold is read into the caller's list: a
// property they do not hold stays as the caller left it.
TEST_F(SolvantaListFillsTest, WithoutInitializingOnlyTheRecordsFieldsAreRead) {
  panel->DSMan()->SetRecord(kZoneType, 1, kZoneLabelGroup, Blanks("Hall"), TDataType::dtFile);
  TZoneList zones;
  TZoneReportCodeslist codes;
  panel->FillZoneProgrammingList(&zones, &codes, TEEpromFileType::eeFile, true);
  ASSERT_EQ(zones.Count(), 384);
  zones.GetItem(0)->SetZoneLabel(u"Mine");
  zones.GetItem(0)->Visible = false;

  panel->FillZoneProgrammingList(&zones, &codes, TEEpromFileType::eeFile, false);
  EXPECT_EQ(Label(zones, 0), "Hall");
  EXPECT_FALSE(zones.GetItem(0)->Visible);
  panel->FillZoneProgrammingList(&zones, &codes, TEEpromFileType::eeFile, true);
  EXPECT_TRUE(zones.GetItem(0)->Visible);
}

// The trouble-restore list is none of the nine the caller gives; the panel's own keeps its
// codes when the device holds others. (The family's tables give the list no items: two are
// made here.)
TEST_F(SolvantaListFillsTest, ReportCodeFillFromTheDeviceKeepsTheTroubleRestoreList) {
  panel->GetTroubleRestoreReportCodeslist()->CreateItems(&TSpecialReportCode::StaticClassInfo(), 2);
  panel->GetTroubleReportCodeslist()->CreateItems(&TSpecialReportCode::StaticClassInfo(), 2);
  panel->DSMan()->SetRecord(kReportCodeType, 1, kTroubleGroup, TDynArray(16, 0x33), TDataType::dtDeviceOnly);
  panel->DSMan()->SetRecord(kReportCodeType, 1, kTroubleRestoreGroup, TDynArray(16, 0x11), TDataType::dtFile);
  panel->DSMan()->SetRecord(kReportCodeType, 1, kTroubleRestoreGroup, TDynArray(16, 0x22), TDataType::dtDeviceOnly);
  panel->FillThePanel();
  TSpecialReportCodesList* own = panel->GetTroubleRestoreReportCodeslist();
  ASSERT_GT(own->Count(), 0);
  ASSERT_EQ(own->GetItem(0)->ReportCode(), 0x11);

  TSolvanta_SpecialReportCodesList lists[9];
  panel->FillSolvantaReportCodeList(&lists[0], &lists[1], &lists[2], &lists[3], &lists[4], &lists[5], &lists[6],
                                    &lists[7], &lists[8], TEEpromFileType::eeDevice, true);
  EXPECT_EQ(panel->GetTroubleRestoreReportCodeslist(), own);
  EXPECT_EQ(own->GetItem(0)->ReportCode(), 0x11);
  ASSERT_EQ(lists[4].Count(), 2);
  EXPECT_EQ(lists[4].GetItem(0)->ReportCode(), 0x33);
}

// A handler that raises in the middle of the system-options fill: the caller gets the
// exception, the panel its own objects, its file type and dtFile back, and the store takes
// writes again.
TEST_F(SolvantaListFillsTest, AnExceptionGivesThePanelItsOwnObjectsBack) {
  TSolvanta_SystemOptions* ownOptions = panel->Solvanta_SystemOptions();
  TPanelSetting* ownSetting = panel->GetPanelSetting();
  TKRNPanelTiming* ownTiming = panel->PanelTiming();
  panel->OnSetPanelTimeZone = [](float, float) { throw std::runtime_error("time zone"); };
  panel->DSMan()->SetRecord(14, 1, 17, TDynArray(8, 1), TDataType::dtFileAndDevice);

  TSolvanta_SystemOptions options(nullptr);
  TKRNPanelSetting setting(nullptr);
  TOLAPanelTiming timing(nullptr);
  EXPECT_THROW(panel->FillSolvantaSystemOptions(&options, &setting, &timing, TEEpromFileType::eeDevice, true),
               std::runtime_error);
  EXPECT_EQ(panel->Solvanta_SystemOptions(), ownOptions);
  EXPECT_EQ(panel->GetPanelSetting(), ownSetting);
  EXPECT_EQ(panel->PanelTiming(), ownTiming);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);
  EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);
  EXPECT_EQ(panel->DSMan()->InternalDataType, TDataType::dtFile);
  EXPECT_FALSE(panel->DSMan()->WritesHeld);
}

// Without every argument nothing is copied and nothing read.
TEST_F(SolvantaListFillsTest, AMissingArgumentDoesNothing) {
  TSolvanta_SystemOptions options(nullptr);
  TKRNPanelSetting setting(nullptr);
  setting.SetPanelID("AB12");
  panel->FillSolvantaSystemOptions(&options, &setting, nullptr, TEEpromFileType::eeFile, true);
  EXPECT_EQ(setting.PanelID(), "AB12");

  TZoneList zones;
  panel->FillZoneProgrammingList(&zones, nullptr, TEEpromFileType::eeFile, true);
  EXPECT_EQ(zones.Count(), 0);
  panel->FillAccessDoorProgrammingList(nullptr, TEEpromFileType::eeFile, true);
  EXPECT_EQ(panel->DSMDataType(), TDataType::dtFile);
}

TEST_F(SolvantaListFillsTest, UsedRecordListsByRecordType) {
  const struct {
    uint32_t type;
    const foundation::THalvionObjectList* list;
  } rows[] = {
      {0, panel->GetZoneList()},
      {3, panel->GetUserList()},
      {4, panel->GetAlarmPermissionList()},
      {5, panel->GetDoorList()},
      {6, panel->GetAccessLevelList()},
      {7, panel->ScheduleList()},
      {10, panel->GetPartitionList()},
      {22, panel->ReaderOnACMList()},
      {25, panel->Solvanta_AreaProfileList()},
      {1, nullptr},
      {17, nullptr},
      {34, nullptr},
  };
  for (const auto& row : rows) {
    if (row.type <= 25 && row.type != 1 && row.type != 17) {
      EXPECT_NE(row.list, nullptr) << row.type;
    }
    EXPECT_EQ(panel->GetPanelUsedRecNoList(row.type), row.list) << "record type " << row.type;
  }
}

// Every list of a panel with one changed item written, the store saved and loaded into a
// fresh panel and filled: each list as the first panel wrote it.
TEST_F(SolvantaListFillsTest, RoundTripOfEveryList) {
  std::vector<TRoundTripList> lists = RoundTripLists();
  for (TRoundTripList& list : lists) {
    list.Written = list.Fill(*panel);
    ASSERT_TRUE(list.Written) << list.Name;
    const int item = dynamic_cast<foundation::THalvionObjectList*>(list.Written.get()) ? 2 : 0;
    ASSERT_TRUE(list.ChangeItem(*list.Written, item, 0)) << list.Name;
    ASSERT_NE(list.Probe(*list.Written, item), "") << list.Name;
    list.Write(*panel, *list.Written);
  }
  const std::string store = StoreBytes(*panel);
  if (const char* seed = std::getenv("HRVS_SOLVANTA_STORE_SEED")) WriteSeed(*panel, seed);

  TempFolder otherFolder;
  TPanelPtr<TSolvanta> fresh = MakePanel(otherFolder, defaults);
  ASSERT_TRUE(fresh);
  LoadStore(*fresh, store);
  fresh->FillThePanel();
  for (TRoundTripList& list : lists) {
    std::unique_ptr<netmsg::TPersistent> read = list.Fill(*fresh);
    ASSERT_TRUE(read) << list.Name;
    ExpectListsEqual(list, *read);
  }
}

}  // namespace panel::solvanta_list_fills_test
