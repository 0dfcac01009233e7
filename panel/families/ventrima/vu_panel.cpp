/*
 * Builds the in-memory model of a VU panel, wires its items together and takes it down again.
 * CreateModelObjects fills the lists with their fixed numbers of items and defaults.
 * AfterCreateModelObjects then adds the system options and the callbacks that depend on them,
 * along with the door callbacks and reporting formats. Zones, doors and report codes reach modules
 * and names through callbacks into the panel, so they rely on it staying alive. The used flags of
 * zones and access schedules are set on the object and also recorded in the data stream when a
 * manager exists.
 */
#include "panel/families/ventrima/vu_panel.h"

#include <iterator>

#include "netmsg/published_properties.h"
#include "panel/families/ventrima/permission_links.h"
#include "panel/families/ventrima/pgm_event_lists.h"
#include "panel/items/door_groups.h"
#include "panel/items/holidays.h"
#include "panel/items/module_inputs.h"
#include "panel/items/pgm_event_catalogues.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"

namespace panel {

NX_DEFINE_CLASS(TVentrimaPanel_VU)

namespace {

constexpr uint32_t kVUProductID = 2;
constexpr int32_t kVUEEpromSize = 32472;
constexpr int kVUZoneCount = 96;
constexpr int kVUPGMCount = 3;
// Together with the system master, which is created separately, this makes 999 users.
constexpr int kVURegularUserCount = 998;
// Also sizes the arm and disarm schedule lists, which hold one schedule for each partition.
constexpr int kVUPartitionCount = 8;
constexpr int kVUHardwareInputCount = 12;
constexpr int kVUUserReportCodeCount = 99;
constexpr int kVUKeySwitchCount = 32;
constexpr int kVUDoorCount = 32;
constexpr int kVUDoorGroupCount = 15;
constexpr int kVUAccessScheduleCount = 33;

// The default texts of the permissions and of the first access schedule.
constexpr int kTextMasterDefault = 411;
constexpr int kTextDefault = 412;
constexpr int kTextDefaultSchedule = 413;

// 23:59 as a time of day.
constexpr platform::DateTime kEndOfDay = (23.0 * 60.0 + 59.0) / (24.0 * 60.0);

// A missing list counts as empty. The range checks built on these counts then refuse every number
// before the list is used.
template <class L>
uint32_t CountOf(const L& List) {
  return List ? static_cast<uint32_t>(List->Count()) : 0;
}

void SetWholeDay(TIntervalSchedule& Interval) {
  Interval.SetSchedule_StartTime(0.0);
  // Times are fractions of a day, so the interval runs from 0.0 to 1439/1440, about 0.9993.
  Interval.SetSchedule_EndTime(kEndOfDay);
  // 255 has all eight bits set, so no day is left out of the interval.
  Interval.SetDaysSchedules(ByteToBitSet(255));
}

}  // namespace

// Construction leaves the model empty; the items come from CreateModelObjects and
// AfterCreateModelObjects.
TVentrimaPanel_VU::TVentrimaPanel_VU() = default;

// The panel's own destruction steps (FreeModelObjects included) have run through
// TPanelDeleter; SysOptions and the event list go before the access panel's lists.
TVentrimaPanel_VU::~TVentrimaPanel_VU() {
  FSysOptions.reset();
  FEventList.reset();
  // Present only when the panel was freed without its deleter.
  FreeSpecialLists();
  // FreeModelObjects may have released this already, and resetting an empty unique_ptr does
  // nothing.
  FPanelSetting.reset();
}

// ---- Making and freeing -------------------------------------------------------------------------

void TVentrimaPanel_VU::CreateModelObjects() {
  // The item lists must exist before this runs: the calls below use them without a null check and
  // only fill them. The settings, the event list and the six special report code lists, by
  // contrast, are made here.
  SetProductID(kVUProductID);
  SetProductName("VU46");
  SetBlockCounterSize(128);
  EEpromManager()->SetEEpromSize(kVUEEpromSize);
  SetPanelSerialNo("FFFFFFFF");
  SetVersion(1);
  SetRevision(0);
  SetBuild(0);
  MaxModuleCount = 127;

  FPanelTiming = std::make_unique<TKRNPanelTiming>(this);
  FPanelSetting = std::make_unique<TKRNPanelSetting>(this);
  FCommunicationSetting = std::make_unique<TKRNCommunicationSetting>(this);
  FEventList = std::make_unique<TVentrimaPanel_VU_EventList>(this);

  FZoneList->CreateItems(&TKRNZone::StaticClassInfo(), kVUZoneCount);
  // Each zone finds its module by asking the panel for a serial number. The lambda holds a bare
  // pointer to the panel, so it must not be called once the panel is gone.
  for (int i = 0; i < FZoneList->Count(); ++i)
    if (TPanelZone* zone = FZoneList->GetItem(i))
      zone->OnGetZoneModule = [this](const std::string& SerialNo, TPanelModule*& Module) { GetModule(SerialNo, Module); };

  FPGMList->CreateItems(&TKRN_PGM::StaticClassInfo(), kVUPGMCount);

  // The master is created before the regular users, so it takes position 0. The type loop below
  // starts at 1 for that reason.
  FUserList->CreateItems(&TKRNSystemMaster::StaticClassInfo(), 1);
  if (TPanelUser* master = FUserList->GetItem(0)) {
    master->SetUserType(TUserType::uSystemMaster);
    master->SetUsed(true);
  }
  FUserList->CreateItems(&TKRNUser::StaticClassInfo(), kVURegularUserCount);
  for (int i = 1; i < FUserList->Count(); ++i)
    if (TPanelUser* user = FUserList->GetItem(i)) user->SetUserType(TUserType::uRegularUser);

  CreateDefaultPermissions();

  FPartitionList->CreateItems(&TKRNPartition::StaticClassInfo(), kVUPartitionCount);
  FPartitionArmScheduleList->CreateItems(&TPanelSchedule::StaticClassInfo(), kVUPartitionCount);
  FPartitionDisarmScheduleList->CreateItems(&TPanelSchedule::StaticClassInfo(), kVUPartitionCount);
  FHardwareInputList->CreateItems(&THardwareInput::StaticClassInfo(), kVUHardwareInputCount);

  FZoneReportCodeslist->CreateItems(&TZoneReportCode::StaticClassInfo(), kVUZoneCount);
  FUserReportCodeslist->CreateItems(&TUserReportCode::StaticClassInfo(), kVUUserReportCodeCount);
  // This walks the items already in the two report code lists, so it has to follow their creation.
  BindReportCodeNames();

  // Typed 1 to 6 as the OLA panels' lists are, so that UpdateSpecialReportingCodeList hands
  // each to its writer.
  auto special = [this](void (TVUSpecialReportCodesList::*Fill)(), uint32_t Type) {
    // The unique_ptr frees the list if filling it throws. Once released, the raw pointer belongs
    // to the panel, and FreeSpecialLists deletes it.
    auto list = std::make_unique<TVUSpecialReportCodesList>(this);
    ((*list).*Fill)();
    list->SetSpecialReportCodeType(Type);
    return list.release();
  };
  FSpecialSystemReportCodeslist = special(&TVUSpecialReportCodesList::FillSpecialSystemReportCodeList, 1);
  FSpecialArmingReportCodeslist = special(&TVUSpecialReportCodesList::FillSpecialArmingReportCodeslist, 2);
  FSpecialDisarmingReportCodeslist = special(&TVUSpecialReportCodesList::FillSpecialDisarmingReportCodeslist, 3);
  FSpecialAlarmReportCodeslist = special(&TVUSpecialReportCodesList::FillSpecialAlarmReportCodeslist, 4);
  FTroubleReportCodeslist = special(&TVUSpecialReportCodesList::FillTroubleReportCodeslist, 5);
  FTroubleRestoreReportCodeslist = special(&TVUSpecialReportCodesList::FillTroubleRestoreReportCodeslist, 6);

  FKeySwitchList->CreateItems(&TPanelKeySwitch::StaticClassInfo(), kVUKeySwitchCount);
  FKeyswitchReportCodeslist->CreateItems(&TKeyswitchReportCode::StaticClassInfo(), kVUKeySwitchCount);
  FDoorList->CreateItems(&TPanelDoor::StaticClassInfo(), kVUDoorCount);
  // The list numbers new groups from 0; the VU levels are 1 to 15 at positions 1 to 15, so
  // the groups are renumbered and their default labels given anew.
  FDoorGroupList->CreateItems(&TPanelDoorGroup::StaticClassInfo(), kVUDoorGroupCount);
  for (int i = 0; i < FDoorGroupList->Count(); ++i)
    if (TPanelDoorGroup* group = FDoorGroupList->GetItem(i)) group->SetDoorGroupID(static_cast<uint32_t>(i + 1));
  FDoorGroupList->UpdateLabels(true);
  FAccessScheduleList->CreateItems(&TPanelAccessSchedule::StaticClassInfo(), kVUAccessScheduleCount);
  // Only the first of the 33 schedules gets the default hours and is marked used here.
  if (auto* first = dynamic_cast<TPanelAccessSchedule*>(FAccessScheduleList->GetItem(0))) {
    SetDefaultSchedule(*first);
    first->SetUsed(true);
  }

  FillHolidays();
}

// Makes two access permissions and two alarm permissions, each pair with the master default at
// position 0 and the plain default at position 1. Most options simply take the master flag, so
// they are on for the first and off for the second.
void TVentrimaPanel_VU::CreateDefaultPermissions() {
  const std::string masterDefault = TranslateText(kTextMasterDefault, "MasterDefault");
  const std::string plainDefault = TranslateText(kTextDefault, "Default");

  FAccessPermissionList->CreateItems(&TPanelAccessPermission::StaticClassInfo(), 2);
  for (int i = 0; i < FAccessPermissionList->Count() && i < 2; ++i) {
    auto* permission = dynamic_cast<TPanelAccessPermission*>(FAccessPermissionList->GetItem(i));
    if (!permission) continue;
    const bool master = i == 0;
    permission->SetAccessPermissionLabel(master ? masterDefault : plainDefault);
    // This is a reference into the permission, so the setters below change it in place and nothing
    // has to be stored back.
    TAccessControlOptions& options = permission->AccessControlOptions();
    // The arm type, like PIN on schedule below, is the same for both permissions and does not
    // follow the master flag.
    options.SetArmType(TArmType::atArmWithCardDisabled);
    options.SetAccess_Control_Enabled(master);
    options.SetCan_Disarm_On_Access(master);
    options.SetTolerence_Window(master);
    options.SetPIN_On_Schedule(false);
    options.SetCard_And_PIN_Disarm(master);
  }

  FAlarmPermissionList->CreateItems(&TKRNAlarmPermission::StaticClassInfo(), 2);
  for (int i = 0; i < FAlarmPermissionList->Count() && i < 2; ++i) {
    auto* permission = dynamic_cast<TKRNAlarmPermission*>(FAlarmPermissionList->GetItem(i));
    if (!permission) continue;
    const bool master = i == 0;
    permission->SetAlarmPermissionLabel(master ? masterDefault : plainDefault);
    // The permission's own GUID is copied into its published GUID property, so the two agree from
    // the start.
    permission->SetAlarmPermissionGUID(permission->Guid());
    TKRNCodeOptions& options = permission->KRNCodeOptions();
    options.SetStay_Instant(master);
    options.SetKeypad_Follows_Code_Assignment(master);
    // The master feature is an enumeration and not a flag, so the two cases are spelled out.
    options.SetMasterFeature(master ? TMasterFeature::uFullMaster : TMasterFeature::uMasterDisable);
    options.SetDuress(master);
    options.SetArm_Only(master);
    options.SetForce_Arming(master);
    options.SetBypass(master);
  }
}

// Report codes ask for a name through the panel when they need it and hold no copy made here. A
// zone relabelled later is therefore found under its new label.
void TVentrimaPanel_VU::BindReportCodeNames() {
  for (int i = 0; i < FZoneReportCodeslist->Count(); ++i)
    if (TZoneReportCode* code = FZoneReportCodeslist->GetItem(i))
      code->OnGetZoneName = [this](uint32_t ZoneNo, std::string& Name) { GetZoneName(ZoneNo, Name); };
  for (int i = 0; i < FUserReportCodeslist->Count(); ++i)
    if (TUserReportCode* code = FUserReportCodeslist->GetItem(i))
      code->OnGetUserName = [this](uint32_t UserNo, std::string& Name) { GetUserLabel(UserNo, Name); };
}

// Both intervals cover the whole day on all days, so the default schedule sets no limit in either
// one.
void TVentrimaPanel_VU::SetDefaultSchedule(TPanelAccessSchedule& Schedule) {
  Schedule.SetScheduleLabel(netmsg::Utf8ToWide(TranslateText(kTextDefaultSchedule, "Default Schedule")));
  SetWholeDay(Schedule.ScheduleIntervalA());
  SetWholeDay(Schedule.ScheduleIntervalB());
}

void TVentrimaPanel_VU::AfterCreateModelObjects() {
  // The base class finishes its own step before this panel adds to it.
  TAccessPanel::AfterCreateModelObjects();
  FSysOptions = std::make_unique<TKRNSystemOptions>(this);
  // Enabling a partition in the options is passed on to the partition object, so the option and
  // the used flag of the partition move together.
  FSysOptions->PartitionOptions1()->OnEnablingPartition = [this](int32_t PartNo, bool Enabled) {
    SetPartitionEnabled(PartNo, Enabled);
  };
  // Doors resolve their access module by serial number through the panel, in the same way as the
  // zones.
  if (FDoorList)
    for (int i = 0; i < FDoorList->Count(); ++i)
      if (TPanelDoor* door = FDoorList->GetItem(i))
        door->OnGetAccessModule = [this](const std::string& SerialNo, TPanelModule*& Module) {
          GetModule(SerialNo, Module);
        };
  // The position in this table becomes the key of the format: rfADEMCO_SLOW gets 0,
  // rfADEMCO_CONTACT_ID 5 and rfPAGER 7. Reordering the entries would change those keys.
  static constexpr TReportingFormatType kFormats[] = {
      rfADEMCO_SLOW,      rfSILENT_KNIGHT_FAST, rfSESCOA,         rfADEMCO_EXPRESS,
      rfCID_PAGER_FORMAT, rfADEMCO_CONTACT_ID,  rfSIA_FSK_Level2, rfPAGER,
  };
  for (uint32_t k = 0; k < std::size(kFormats); ++k) ReportingFormatList()->AddItem(k, kFormats[k]);
}

// Releases the special lists and the panel setting ahead of the destructor, which repeats both
// steps harmlessly.
void TVentrimaPanel_VU::FreeModelObjects() {
  FreeSpecialLists();
  FPanelSetting.reset();
}

// Goes through the addresses of the members, so that each can be set to null after its delete. A
// second call then deletes only null pointers, which does nothing, and the destructor can call
// this again after FreeModelObjects.
void TVentrimaPanel_VU::FreeSpecialLists() {
  for (TSpecialReportCodesList** list :
       {&FSpecialSystemReportCodeslist, &FSpecialArmingReportCodeslist, &FSpecialDisarmingReportCodeslist,
        &FSpecialAlarmReportCodeslist, &FTroubleReportCodeslist, &FTroubleRestoreReportCodeslist}) {
    delete *list;
    *list = nullptr;
  }
}

// ---- Counts and accessors -----------------------------------------------------------------------

uint32_t TVentrimaPanel_VU::DoorCount() const { return CountOf(GetDoorList()); }
uint32_t TVentrimaPanel_VU::DoorGroupCount() const { return CountOf(GetDoorGroupList()); }
uint32_t TVentrimaPanel_VU::AccessPermissionCount() const { return CountOf(GetAccessPermissionList()); }
uint32_t TVentrimaPanel_VU::HolidayCount() const { return CountOf(GetHolidayList()); }
uint32_t TVentrimaPanel_VU::AccessScheduleCount() const { return CountOf(GetAccessScheduleList()); }
uint32_t TVentrimaPanel_VU::PartitionDisarmScheduleCount() const { return CountOf(GetPartitionDisarmScheduleList()); }
uint32_t TVentrimaPanel_VU::KeyswitchReportCodesCount() const { return CountOf(GetKeyswitchReportCodeslist()); }

TPanelSetting* TVentrimaPanel_VU::GetPanelSetting() const { return FPanelSetting.get(); }

// ---- Group fillers ------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillFamilyGroups() {
  FillSystemOptions1();
  FillPartitionsEnabled();
  FillPartitionBells();
  FillSystemOptions2();
  FillSystemOptions3();
  FillRestrictOptions();
  FillDialerOptions1();
  FillDialerOptions2();
  FillAccessOptions();
}

void TVentrimaPanel_VU::FillDoorGroup() {
  // The used flags are all set to true without reading the image. Labels, serials, modes and
  // access levels are then read from their fields.
  InitDoorsUsed();
  FillDoorLabels();
  FillDoorSerialNos();
  FillDoorAccessModes();
  FillAccessLevels();
}

// ---- Own operations -----------------------------------------------------------------------------

void TVentrimaPanel_VU::SetAccessSchedule(uint32_t Index, TPanelAccessSchedule* Schedule) {
  // The schedule is written in six parts: start, end and days for each of the two intervals. Index
  // is passed on unchecked, and the label and used flag are not written here.
  if (!Schedule) return;
  SetAccessScheduleStartA(Index, Schedule->ScheduleIntervalA().Schedule_StartTime());
  SetAccessScheduleEndA(Index, Schedule->ScheduleIntervalA().Schedule_EndTime());
  SetAccessScheduleStartB(Index, Schedule->ScheduleIntervalB().Schedule_StartTime());
  SetAccessScheduleEndB(Index, Schedule->ScheduleIntervalB().Schedule_EndTime());
  SetAccessScheduleDaysA(Index, Schedule->ScheduleIntervalA().DaysSchedules());
  SetAccessScheduleDaysB(Index, Schedule->ScheduleIntervalB().DaysSchedules());
}

void TVentrimaPanel_VU::SetAccessScheduleUsed(uint32_t RecordNo, bool Used) {
  // Record numbers start at 1. Zero or a number past the list changes neither the object nor the
  // data stream.
  if (RecordNo == 0 || RecordNo > AccessScheduleCount()) return;
  if (TPanelSchedule* schedule = FAccessScheduleList->GetItem(static_cast<int>(RecordNo - 1)))
    schedule->SetUsed(Used);
  if (DSMan()) DSMan()->SetRecord(kVUAccessScheduleUsedRecordType, RecordNo, kVUUsedFlagGroup, Used);
}

void TVentrimaPanel_VU::GetDoorGroupByID(uint32_t ID, TPanelDoorGroup* Target) {
  // The lookup goes by group ID, not by position. The caller's object receives the contents
  // through Assign and stays as it was when no group is found.
  if (!Target || ID > DoorGroupCount()) return;
  if (TPanelDoorGroup* group = FDoorGroupList->GetDoorGroup(ID)) Target->Assign(*group);
}

void TVentrimaPanel_VU::SetPartitionEnabled(int32_t PartitionNo, bool Used) {
  if (!FPartitionList) return;
  for (int i = 0; i < FPartitionList->Count(); ++i) {
    TBasePanelPartition* partition = FPartitionList->GetItem(i);
    // Comparing in 64 bits keeps a negative argument negative: -1 is not mistaken for the unsigned
    // 4294967295. The loop goes on after a match, so every partition with that number is set.
    if (partition && static_cast<int64_t>(partition->PartitionNo()) == PartitionNo) partition->SetUsed(Used);
  }
}

void TVentrimaPanel_VU::SetZoneUsed(uint32_t RecordNo, bool Used) {
  // The same rule as for access schedules: numbers from 1 to the count, with anything else dropped
  // before the object or the record changes.
  if (RecordNo == 0 || RecordNo > static_cast<uint32_t>(ZoneCount())) return;
  if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(RecordNo - 1))) zone->SetUsed(Used);
  if (DSMan()) DSMan()->SetRecord(kVUZoneUsedRecordType, RecordNo, kVUUsedFlagGroup, Used);
}

// Zones are searched by their number, not by position. When none matches, Name keeps what the
// caller put in it.
void TVentrimaPanel_VU::GetZoneName(uint32_t ZoneNo, std::string& Name) {
  if (!FZoneList) return;
  for (int i = 0; i < FZoneList->Count(); ++i) {
    TPanelZone* zone = FZoneList->GetItem(i);
    if (zone && zone->ZoneNo() == ZoneNo) {
      Name = netmsg::WideToUtf8(zone->ZoneLabel());
      return;
    }
  }
}

// The number alone decides, with 5 still on board. A null PGM is not on board.
bool TVentrimaPanel_VU::IsOnBoardPGM(TPanel_PGM* PGM) { return PGM && PGM->No <= 5; }

// A PGM is hidden when its module serial is all zeros, written with either eight or six digits.
// Other serials, an empty one included, are shown.
bool TVentrimaPanel_VU::ShowPGM(TPanel_PGM* PGM) {
  if (!PGM) return false;
  const std::string& serial = PGM->ModuleSerialNo();
  return serial != "00000000" && serial != "000000";
}

// This and the two operations below throw whenever they are called on this class, so a derived
// panel that offers them has to override them.
void TVentrimaPanel_VU::SetDoor(TPanelDoor*, bool) { throw EAbstractError(); }
void TVentrimaPanel_VU::SetDoorGroup(TPanelDoorGroup*, bool) { throw EAbstractError(); }
void TVentrimaPanel_VU::SetHoliday(TPanelHoliday*) { throw EAbstractError(); }

}  // namespace panel
