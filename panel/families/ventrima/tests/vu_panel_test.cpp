// The VU panel as the panel factory makes it: identity, default items, reporting formats, the
// door groups, the bindings made after the set-up, the in-use markers kept in the data stream
// (through a default file in a temporary folder and a fresh manager reading the saved record
// type), the predicates and the operations the VU panel does not implement.
#include "panel/families/ventrima/vu_panel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "netmsg/persistent_stream.h"
#include "panel/default_file.h"
#include "panel/families/ventrima/pgm_event_lists.h"
#include "panel/items/door_groups.h"
#include "panel/items/holidays.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_module.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/user_cards.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::vu_panel_test {

using VUPtr = TPanelPtr<TVentrimaPanel_VU>;
// Made by name through the class registry, as the panel factory makes panels.
using ventrima_test_support::MakeVU;

// 23:59 is 1439 / 1440 of a day. The test compares it with ==, so it depends on the panel's value
// rounding to exactly the same double.
constexpr platform::DateTime kEndOfDay = (23.0 * 60.0 + 59.0) / (24.0 * 60.0);

// ---- Identity, counts and default items ---------------------------------------------------------

struct Row {
  std::string what;
  // Counts, flags and enumeration values are all converted to one integer type, so a single table
  // can compare them.
  int64_t actual;
  int64_t expected;
};

// Null results and failed casts are ruled out with ASSERT first, because building the table
// dereferences the pointers. The small flags of an item are packed into one number, so that one
// row covers all of them.
TEST(VUPanel, IdentityCountsAndDefaultItems) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  EXPECT_EQ(p.ProductName(), "VU46");
  EXPECT_EQ(p.PanelSerialNo(), "FFFFFFFF");
  ASSERT_TRUE(p.PanelTiming() && p.GetPanelSetting() && p.CommunicationSetting() && p.EventList());
  EXPECT_EQ(p.AccessLevelList(), nullptr);
  EXPECT_EQ(p.SysOptions() != nullptr, true);

  TUserlist& users = *p.GetUserList();
  // Item 0 is the system master, so counting starts at 1: 998 regular users and the master make up
  // the 999.
  int regular = 0;
  for (int i = 1; i < users.Count(); ++i)
    if (dynamic_cast<TKRNUser*>(users.GetItem(i)) && users.GetItem(i)->UserType() == TUserType::uRegularUser)
      ++regular;
  auto* master = dynamic_cast<TKRNSystemMaster*>(users.GetItem(0));
  ASSERT_TRUE(master);

  // The default items are reached by position, and a cast gives null if the item has another
  // class. All five are checked together before use.
  auto* access1 = dynamic_cast<TPanelAccessPermission*>(p.AccessPermissionList()->GetItem(0));
  auto* access2 = dynamic_cast<TPanelAccessPermission*>(p.AccessPermissionList()->GetItem(1));
  auto* alarm1 = dynamic_cast<TKRNAlarmPermission*>(p.GetAlarmPermissionList()->GetItem(0));
  auto* alarm2 = dynamic_cast<TKRNAlarmPermission*>(p.GetAlarmPermissionList()->GetItem(1));
  auto* schedule1 = dynamic_cast<TPanelAccessSchedule*>(p.AccessScheduleList()->GetItem(0));
  ASSERT_TRUE(access1 && access2 && alarm1 && alarm2 && schedule1);
  EXPECT_EQ(access1->AccessPermissionLabel(), "MasterDefault");
  EXPECT_EQ(access2->AccessPermissionLabel(), "Default");
  EXPECT_EQ(alarm1->AlarmPermissionLabel(), "MasterDefault");
  EXPECT_EQ(alarm2->AlarmPermissionLabel(), "Default");
  EXPECT_EQ(schedule1->ScheduleLabel(), u"Default Schedule");

  // Packs five switches into bits 4 to 0 in the order written. The expected 0b11101 for the first
  // permission therefore means that everything is on except PIN_On_Schedule, which is bit 1.
  auto accessRow = [](const TPanelAccessPermission& a) {
    const TAccessControlOptions& o = a.AccessControlOptions();
    return static_cast<int64_t>(o.Access_Control_Enabled()) << 4 | static_cast<int64_t>(o.Can_Disarm_On_Access()) << 3 |
           static_cast<int64_t>(o.Tolerence_Window()) << 2 | static_cast<int64_t>(o.PIN_On_Schedule()) << 1 |
           static_cast<int64_t>(o.Card_And_PIN_Disarm());
  };
  // Six switches in bits 5 to 0, so 0b111111 is a permission with all of them on and 0 one with
  // none.
  auto alarmRow = [](const TKRNAlarmPermission& a) {
    const TKRNCodeOptions& o = a.KRNCodeOptions();
    return static_cast<int64_t>(o.Stay_Instant()) << 5 | static_cast<int64_t>(o.Keypad_Follows_Code_Assignment()) << 4 |
           static_cast<int64_t>(o.Duress()) << 3 | static_cast<int64_t>(o.Arm_Only()) << 2 |
           static_cast<int64_t>(o.Force_Arming()) << 1 | static_cast<int64_t>(o.Bypass());
  };
  // A whole-day window runs from 0.0 to 23:59 with all eight day flags set, which gives the byte
  // 255.
  auto window = [](const TIntervalSchedule& w) {
    return w.Schedule_StartTime() == 0.0 && w.Schedule_EndTime() == kEndOfDay && BitSetToByte(w.DaysSchedules()) == 255;
  };
  // A list that doesn't exist gives -1, which matches none of the expected types 1 to 6, so it
  // shows as a failed row and not as a crash.
  auto specialType = [](TSpecialReportCodesList* l) -> int64_t { return l ? l->SpecialReportCodeType() : -1; };

  const std::vector<Row> rows = {
      {"ProductID", p.ProductID(), 2},
      {"EEPROM size", p.EEpromManager()->EEpromSize(), 32472},
      {"data stream product", p.DSMan()->ProductId, 2},
      {"MaxModuleCount", p.MaxModuleCount, 127},
      {"BlockCounterSize", p.BlockCounterSize(), 128},
      {"Version", p.Version(), 1},
      {"Revision", p.Revision(), 0},
      {"Build", p.Build(), 0},
      {"zones", p.ZoneCount(), 96},
      {"users", p.UserCount(), 999},
      {"regular users 2-999", regular, 998},
      {"master type", static_cast<int64_t>(master->UserType()), static_cast<int64_t>(TUserType::uSystemMaster)},
      {"master used", master->Used(), 1},
      {"partitions", p.PartitionCount(), 8},
      {"PGMs", p.PGMCount(), 3},
      {"hardware inputs", p.HDInputCount(), 12},
      {"doors", p.DoorCount(), 32},
      {"door groups", p.DoorGroupCount(), 15},
      {"access schedules", p.AccessScheduleCount(), 33},
      {"keyswitches", p.KeyswitchCount(), 32},
      {"keyswitch report codes", p.KeyswitchReportCodesCount(), 32},
      {"zone report codes", p.ZoneReportCodeslist()->Count(), 96},
      {"user report codes", p.UserReportCodeslist()->Count(), 99},
      {"access permissions", p.AccessPermissionCount(), 2},
      {"alarm permissions", p.GetAlarmPermissionList()->Count(), 2},
      {"arm schedules", p.PartitionArmScheduleList()->Count(), 8},
      {"disarm schedules", p.PartitionDisarmScheduleCount(), 8},
      {"holidays", p.HolidayCount(), 0},
      {"user access cards", p.UserAccessCardList()->Count(), 0},
      {"PGM event groups", p.EventList()->Count(), 0},
      {"access permission 1 options", accessRow(*access1), 0b11101},
      {"access permission 2 options", accessRow(*access2), 0},
      {"access permission 1 arm type", static_cast<int64_t>(access1->AccessControlOptions().ArmType()),
       static_cast<int64_t>(TArmType::atArmWithCardDisabled)},
      {"access permission 2 arm type", static_cast<int64_t>(access2->AccessControlOptions().ArmType()),
       static_cast<int64_t>(TArmType::atArmWithCardDisabled)},
      {"alarm permission 1 options", alarmRow(*alarm1), 0b111111},
      {"alarm permission 2 options", alarmRow(*alarm2), 0},
      {"alarm permission 1 master", static_cast<int64_t>(alarm1->KRNCodeOptions().MasterFeature()),
       static_cast<int64_t>(TMasterFeature::uFullMaster)},
      {"alarm permission 2 master", static_cast<int64_t>(alarm2->KRNCodeOptions().MasterFeature()),
       static_cast<int64_t>(TMasterFeature::uMasterDisable)},
      {"alarm permission 1 own GUID", alarm1->AlarmPermissionGUID() == alarm1->Guid(), 1},
      {"alarm permission 2 own GUID", alarm2->AlarmPermissionGUID() == alarm2->Guid(), 1},
      {"schedule 1 used", schedule1->Used(), 1},
      {"schedule 1 interval A whole day", window(schedule1->ScheduleIntervalA()), 1},
      {"schedule 1 interval B whole day", window(schedule1->ScheduleIntervalB()), 1},
      {"special system type", specialType(p.GetSpecialSystemReportCodeslist()), 1},
      {"special arming type", specialType(p.GetSpecialArmingReportCodeslist()), 2},
      {"special disarming type", specialType(p.GetSpecialDisarmingReportCodeslist()), 3},
      {"special alarm type", specialType(p.GetSpecialAlarmReportCodeslist()), 4},
      {"trouble type", specialType(p.GetTroubleReportCodeslist()), 5},
      {"trouble restore type", specialType(p.GetTroubleRestoreReportCodeslist()), 6},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row by its name.
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.what;
}

// Position matters here because FormatID equals the zero-based index: rfADEMCO_CONTACT_ID, for
// example, has to be item 5 with ID 5. Inserting or reordering a format changes the IDs of those
// after it.
TEST(VUPanel, EightReportingFormatsInOrder) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  const TReportingFormatType expected[] = {rfADEMCO_SLOW,      rfSILENT_KNIGHT_FAST, rfSESCOA,         rfADEMCO_EXPRESS,
                                           rfCID_PAGER_FORMAT, rfADEMCO_CONTACT_ID,  rfSIA_FSK_Level2, rfPAGER};
  TReportingFormatList& formats = *panel->ReportingFormatList();
  // The count has to stop the test if it is wrong, as the loop indexes both the list and the
  // expected array up to 7.
  ASSERT_EQ(formats.Count(), 8);
  for (int k = 0; k < 8; ++k) {
    auto* format = dynamic_cast<TReportingFormat*>(formats.GetItem(k));
    ASSERT_TRUE(format);
    EXPECT_EQ(format->FormatID(), static_cast<uint32_t>(k));
    EXPECT_EQ(format->Format(), expected[k]);
  }
}

// Level k of the panel is both the k-th group and the group numbered k: groups 1 to 15.
TEST(VUPanel, DoorGroupsAreNumberedOneToFifteen) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  TDoorGroupList& groups = *panel->DoorGroupList();
  for (int k = 1; k <= 15; ++k) {
    // List positions start at 0 and group numbers at 1, so group 15 is item 14.
    TPanelDoorGroup* group = groups.GetItem(k - 1);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->DoorGroupID(), static_cast<uint32_t>(k));
    char label[32];
    // The number is filled to three digits, as in "Access Rights 007". The longest label has 17
    // characters, well within the buffer.
    std::snprintf(label, sizeof label, "Access Rights %03d", k);
    EXPECT_EQ(group->DoorGroupLabel(), label);
  }
  // A door is added by position and then looked up by group number, which shows that item 14 and
  // group 15 are the same group.
  groups.GetItem(14)->AddDoor(7);
  // The lookup fills an object supplied by the caller, so the test checks the copied number and
  // doors, not a pointer into the list.
  TPanelDoorGroup copy;
  panel->GetDoorGroupByID(15, &copy);
  EXPECT_EQ(copy.DoorGroupID(), 15u);
  EXPECT_TRUE(copy.HasDoor(7));
  // Number 16 is one past the last group; the caller's object keeps an empty door list.
  TPanelDoorGroup none;
  panel->GetDoorGroupByID(16, &none);
  EXPECT_TRUE(none.DoorList().empty());
}

// ---- Bindings made after the set-up -------------------------------------------------------------

TEST(VUPanel, DoorsFindTheirModuleAndLoseItWhenTheModuleIsDeleted) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  auto module = CreatePanelModule<TPanelModule>();
  module->SetSerialNo("12AB34CD");
  // The plain pointer has to be taken before the move, since the unique pointer is empty
  // afterwards. From AddModule on the panel holds the module.
  TPanelModule* held = module.get();
  panel->AddModule(std::move(module));
  TPanelDoor* door = panel->DoorList()->GetItem(3);
  ASSERT_TRUE(door);
  // No call binds the door explicitly: giving it the serial number of a module the panel already
  // has is enough to set AccessModule.
  door->SetDoorSerialNo("12AB34CD");
  EXPECT_EQ(door->AccessModule, held);
  // The modules of the door's serial are marked missing and back.
  panel->SetDoorModuleMissing(4, true);
  EXPECT_TRUE(held->Missing());
  // SetDoorModuleMissing takes a door number counted from 1, so 4 is the door fetched above as
  // item 3. The mark reaches the module through the serial number they share.
  panel->SetDoorModuleMissing(4, false);
  EXPECT_FALSE(held->Missing());
  panel->DeleteModule(held);
  // Deleting the module must also clear the door's pointer, or the door would go on referring to a
  // module the panel has given up. The test itself no longer uses held after the deletion.
  EXPECT_EQ(door->AccessModule, nullptr);
}

// Only the switch is set, never the partition, so the change of Used has to come through the
// binding between the system options and the partition list. Both directions are tested, on and
// off.
TEST(VUPanel, PartitionSwitchesMarkTheirPartitionUsed) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  TKRNPartitionOptions1& switches = *panel->SysOptions()->PartitionOptions1();
  TPartitionList& partitions = *panel->GetPartitionList();
  // Confirms that item 2 is partition 3, so the checks below look at the partition that belongs to
  // OptPart3.
  ASSERT_EQ(partitions.GetItem(2)->PartitionNo(), 3u);
  switches.SetOptPart3(true);
  EXPECT_TRUE(partitions.GetItem(2)->Used());
  // The next partition must stay unused; a binding shifted by one would be caught here.
  EXPECT_FALSE(partitions.GetItem(3)->Used());
  switches.SetOptPart3(false);
  EXPECT_FALSE(partitions.GetItem(2)->Used());
}

// The record-based access panels make no model objects in their set-up and still get what
// follows it.
class TEmptySetUpPanel : public TVentrimaPanel_VU {
 protected:
  // Leaves out the whole model set-up, so whatever the panel has afterwards was made outside this
  // method.
  void CreateModelObjects() override {}
};

TEST(VUPanel, EmptySetUpStillGetsSystemOptionsAndFormats) {
  // Goes through the regular creation function, because the system options and formats are added
  // by the creation steps and not by this class.
  TPanelPtr<TEmptySetUpPanel> panel = CreatePanelObject<TEmptySetUpPanel>();
  ASSERT_TRUE(panel->SysOptions());
  EXPECT_EQ(panel->ReportingFormatList()->Count(), 8);
  // The timing and event objects are null and the zone list is empty, so code that runs after the
  // set-up can't count on them being there.
  EXPECT_EQ(panel->PanelTiming(), nullptr);
  EXPECT_EQ(panel->EventList(), nullptr);
  EXPECT_EQ(panel->ZoneCount(), 0);
  panel->SysOptions()->PartitionOptions1()->SetOptPart1(true);  // no partitions: nothing to mark
}

// Freed without the deleter, the set-up's objects are still freed (the leak checker of the
// sanitizer build watches this one).
TEST(VUPanel, FreedWithoutTheDeleterLeavesNothing) {
  // A plain unique_ptr stands in for TPanelPtr and its deleter. As no factory is involved, the
  // creation hooks have to be run by hand.
  auto panel = std::make_unique<TVentrimaPanel_VU>();
  panel->RunCreationHooks();
  // There is nothing to assert: destroying the panel must by itself free what the hooks created.
  panel.reset();
}

// ---- In-use markers in the data stream ----------------------------------------------------------

using ventrima_test_support::TempFolder;

// A default image holding group 65536 (1) of record types 0 and 7 (the VU product's default
// record is record 0 of each type), written as the panel's TKDF default file.
void AttachDefaults(TVentrimaPanel_VU& Panel, const TempFolder& Folder) {
  // Builds the image in memory and leaves writing the file and connecting the manager to the
  // shared helper. After this call the manager reads its defaults from the file in Folder, so the
  // folder has to exist for as long as defaults may be read.
  TRecordTypeGroupList image;
  // The lookups report through this variable whether they made a new entry; the value isn't needed
  // here.
  bool isNew = false;
  for (int32_t type : {0, 7}) {
    TDataStreamList* rec = image.GetRecordTypeList(type, isNew)->GetDataStreamList(0, isNew);
    TEepromData* e = FindOrCreateGroup(*rec, kVUUsedFlagGroup)->EepromData();
    // File and device versions both get the marker 1, so the default is "used" whichever version
    // is read.
    e->SetFileEeprom(TDynArray{1});
    e->SetDeviceEeprom(TDynArray{1});
  }
  // "2" is the VU product number as text. The helper stores it in the file and checks it again on
  // loading.
  ventrima_test_support::AttachDefaultFile(*Panel.DSMan(), Folder.Path() + "VU46.dft", "2", image);
}

// Counts the records the manager holds for one type, which lets a test notice a record added by
// mistake.
int RecordCount(TDataStreamManager& dsm, uint32_t Type) {
  bool isNew = false;
  return dsm.RTGList().GetRecordTypeList(static_cast<int32_t>(Type), isNew)->Count();
}

// Reads the one-byte marker of a record in its file version. The result code of GetRecord is
// ignored; callers judge by the bytes alone.
TDynArray FileGroup(TDataStreamManager& dsm, uint32_t Type, uint32_t Record) {
  TDynArray DA;
  dsm.GetRecord(Type, Record, kVUUsedFlagGroup, DA, 1, 0, TDataType::dtFile);
  return DA;
}

// Follows a marker along its whole path: set on the panel, seen in the item and in the stream,
// saved, then read by a second manager that has nothing but the saved bytes.
TEST(VUPanel, UsedFlagsAreKeptInTheDataStreamAndSurviveSaving) {
  // Declared before the panel and therefore destroyed after it, so the default file is there for
  // the panel's whole life.
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  AttachDefaults(*panel, folder);
  TDataStreamManager& dsm = *panel->DSMan();

  // Zone 96 is set to unused because the default is 1: a 0 found later can only come from this
  // call. Numbers count from 1, so the zone is item 95.
  panel->SetZoneUsed(96, false);
  panel->SetAccessScheduleUsed(5, true);
  EXPECT_FALSE(panel->GetZoneList()->GetItem(95)->Used());
  EXPECT_TRUE(panel->AccessScheduleList()->GetItem(4)->Used());
  // The same call has to change two places, the item checked above and the record checked here.
  EXPECT_EQ(FileGroup(dsm, kVUZoneUsedRecordType, 96), TDynArray{0});
  EXPECT_EQ(FileGroup(dsm, kVUAccessScheduleUsedRecordType, 5), TDynArray{1});
  TDynArray defaults;
  // The default for zone 96 is still 1, so setting the marker changed the record and left the
  // defaults alone. A negative result would mean that no default was found.
  ASSERT_GE(dsm.GetRecordDefault(kVUZoneUsedRecordType, 96, kVUUsedFlagGroup, defaults, 1), 0);
  EXPECT_EQ(defaults, TDynArray{1});

  // Numbers outside the lists change nothing.
  const int zones = RecordCount(dsm, kVUZoneUsedRecordType);
  const int schedules = RecordCount(dsm, kVUAccessScheduleUsedRecordType);
  // The values lie just outside either end: there are 96 zones and 33 access schedules, so 0, 97
  // and 34 are the nearest invalid numbers.
  for (uint32_t outside : {0u, 97u}) panel->SetZoneUsed(outside, false);
  for (uint32_t outside : {0u, 34u}) panel->SetAccessScheduleUsed(outside, false);
  // Equal counts show that the rejected numbers left no stray records in the stream.
  EXPECT_EQ(RecordCount(dsm, kVUZoneUsedRecordType), zones);
  EXPECT_EQ(RecordCount(dsm, kVUAccessScheduleUsedRecordType), schedules);
  // The two zones are compared with each other and not with a fixed value, so the check doesn't
  // depend on how a new zone starts out.
  EXPECT_TRUE(panel->GetZoneList()->GetItem(0)->Used() == panel->GetZoneList()->GetItem(1)->Used());

  // Saved record type by record type and read by a fresh manager.
  std::map<uint32_t, std::string> saved;
  for (uint32_t type : {kVUZoneUsedRecordType, kVUAccessScheduleUsedRecordType}) {
    bool isNew = false;
    TDSMemoryStream stream;
    dsm.RTGList().GetRecordTypeList(static_cast<int32_t>(type), isNew)->SaveToStream(stream);
    // The length is given explicitly because the saved bytes are binary and may contain zeros, at
    // which a plain C string would end.
    saved[type] = std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  }
  // This manager belongs to no panel and gets no default file, so the markers it returns can only
  // come from the loading callback.
  TDataStreamManager fresh(nullptr);
  fresh.ProductId = 2;
  // The callback holds saved by reference, which is valid because saved is declared before the
  // manager and outlives it.
  fresh.OnLoadRecordType = [&saved](void*, TDSMemoryStream& ms, uint32_t type, bool& ok) {
    auto it = saved.find(type);
    // Returning without setting ok reports that there is nothing stored for this type.
    if (it == saved.end()) return;
    ms.SetBytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    ok = true;
  };
  // Asking for a record is what makes the manager call the loader. The results must equal what the
  // first manager held: 0 for zone 96 and 1 for schedule 5.
  EXPECT_EQ(FileGroup(fresh, kVUZoneUsedRecordType, 96), TDynArray{0});
  EXPECT_EQ(FileGroup(fresh, kVUAccessScheduleUsedRecordType, 5), TDynArray{1});
}

// ---- Predicates and small operations ------------------------------------------------------------

TEST(VUPanel, PGMAndInputPredicates) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  // One object serves all cases, so each case must set both the number and the serial number, or
  // values from the previous one would carry over.
  TKRN_PGM pgm;
  struct Case {
    uint32_t no;
    std::string serial;
    bool onBoard, shown;
  };
  // The on-board answer follows the PGM number, with 5 the highest that counts and 6 the lowest
  // that doesn't. Whether a PGM is shown depends on its serial number: eight or six zeros hide it,
  // while seven zeros don't.
  const Case cases[] = {
      {0, "FFFFFFFF", true, true}, {5, "00000000", true, false}, {6, "000000", false, false},
      {7, "", false, true},        {9, "0000000", false, true},  {1, "12345678", true, true},
  };
  for (const Case& c : cases) {
    pgm.No = c.no;
    pgm.SetModuleSerialNo(c.serial);
    EXPECT_EQ(panel->IsOnBoardPGM(&pgm), c.onBoard) << c.no;
    EXPECT_EQ(panel->ShowPGM(&pgm), c.shown) << '"' << c.serial << '"';
    EXPECT_FALSE(panel->IsStandAlonePGM(&pgm));
  }
  // Input 40 counts as on board although the panel has only 12 hardware inputs, so the answer
  // isn't tied to that count.
  EXPECT_TRUE(panel->IsOnBoardInput(40));
  EXPECT_EQ(panel->GetModuleName("12345678", 1, 0), "");
}

TEST(VUPanel, ZoneNamesForTheReportCodes) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  panel->GetZoneList()->GetItem(4)->SetZoneLabel(u"Back door");
  // The preset text shows that an unknown zone, here 500 of 96, leaves the caller's string as it
  // was.
  std::string name = "kept";
  panel->GetZoneName(500, name);
  EXPECT_EQ(name, "kept");
  // The report codes get zone names through a callback that must already be connected when the
  // panel is created.
  TZoneReportCode* code = panel->ZoneReportCodeslist()->GetItem(0);
  ASSERT_TRUE(code && code->OnGetZoneName);
  // The callback belongs to the first report code but is asked about another zone: the number
  // passed in decides the name. The wide label comes back as a narrow string.
  code->OnGetZoneName(panel->GetZoneList()->GetItem(4)->ZoneNo(), name);
  EXPECT_EQ(name, "Back door");
}

// The arguments are real, default-made objects, so the exception comes from the operation itself
// and not from a null pointer.
TEST(VUPanel, OperationsTheVUPanelDoesNotImplementRaise) {
  VUPtr panel = MakeVU();
  ASSERT_TRUE(panel);
  TPanelDoor door;
  TPanelDoorGroup group;
  TPanelHoliday holiday;
  EXPECT_THROW(panel->SetDoor(&door, false), EAbstractError);
  EXPECT_THROW(panel->SetDoorGroup(&group, true), EAbstractError);
  EXPECT_THROW(panel->SetHoliday(&holiday), EAbstractError);
}

// ---- PGM event catalogues -----------------------------------------------------------------------

TEST(VentrimaEventLists, FillListKeepsTheVUCatalogueAndEmptiesTheOLAOnes) {
  struct Case {
    const char* className;
    // The number of events expected after FillList, starting from a list that holds one.
    int left;
  };
  const Case cases[] = {{"TVentrimaPanel_VU_EventList", 1},
                        {"TVentrimaPanel_OLA46_EventList", 0},
                        {"TVentrimaPanel_OLA889_45_EventList", 0},
                        {"TVentrimaPanel_OLAQD_EventList", 0}};
  for (const Case& c : cases) {
    // The lookup works only for registered classes; the test environment registers them before the
    // first test runs.
    const netmsg::TClassInfo* info = netmsg::FindClass(c.className);
    ASSERT_TRUE(info) << c.className;
    std::unique_ptr<netmsg::TPersistent> made = info->CreateInstance();
    auto* list = dynamic_cast<TKRN_PGMEventList*>(made.get());
    ASSERT_TRUE(list) << c.className;
    // A newly made list is empty, so creating it doesn't fill the catalogue.
    EXPECT_EQ(list->Count(), 0) << c.className;
    // One event is added by hand to make the effect of FillList visible: on an empty list, keeping
    // the content and clearing it would look the same.
    list->AddEvent(1, "Arm", 0, "", 1, 1, 0, 0, -1, -1, -1);
    list->FillList();
    // The VU list still holds one event, while each of the three OLA lists drops it and ends up
    // empty.
    EXPECT_EQ(list->Count(), c.left) << c.className;
  }
}

}  // namespace panel::vu_panel_test
