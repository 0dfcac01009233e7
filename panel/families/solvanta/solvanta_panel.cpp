/*
 * Builds the in-memory model of a Solvanta panel, fills it from the panel's record store and frees
 * it again. CreateModelObjects makes each list at its full size and sets the fixed items, so it
 * has to run before FillThePanel, which only loads values into lists that already exist. The fill
 * runs with the list handlers detached, clears change marks as it goes and ends by working out
 * what the logged-in user may see. Lists, callbacks and handlers all share the one panel object:
 * the lambdas attached during set-up capture it by raw pointer and are valid only while it lives.
 * FreeModelObjects and then the destructor take the model down in two stages.
 */
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/solvanta_access_levels.h"
#include "panel/families/solvanta/solvanta_event_list.h"

#include "netmsg/published_properties.h"
#include "panel/items/access_permissions.h"
#include "panel/items/acm_readers.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/area_profiles.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/holidays.h"
#include "panel/items/key_switches.h"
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
#include "panel/items/user_cards.h"
#include "panel/items/zones.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"
#include "panel/options/system_options_containers.h"

namespace panel {

NX_DEFINE_CLASS(TSolvanta)
NX_DEFINE_CLASS(TSolvanta_EventList)

namespace {

// Set-up gives this number to each new panel of the class; the second product number named in the
// header is not set here.
constexpr uint32_t kSolvantaProductID = 173;
// Sizes both the zone list and the zone report-code list, so the two stay the same length; change
// them together.
constexpr int kZoneCount = 384;
// Used twice: as the length of the hardware-input list and as the input count told to the base
// through SetNbPanelInput. The two have to agree.
constexpr int kHardwareInputCount = 16;
constexpr int kVirtualInputCount = 64;
constexpr int kPGMCount = 5;
constexpr int kRemotePatternCount = 64;
// The system master is created separately, so the user list ends up with 3999 + 1 = 4000 items,
// while the user report-code list gets 3999.
constexpr int kRegularUserCount = 3999;
constexpr int kDoorGroupCount = 256;
// Also fixes the place of the no-access schedule, which is the last item: position 256 - 1 = 255,
// schedule number 256. Changing the count moves that schedule, and the literal 256 used for user
// group 0 has to follow.
constexpr int kScheduleCount = 256;
constexpr int kMacroCount = 64;
constexpr int kAlarmPermissionCount = 256;
constexpr int kDoorCount = 64;
constexpr int kHolidayGroupCount = 8;
constexpr int kAccessLevelCount = 64;
constexpr int kKeypadCount = 64;
constexpr int kAreaCount = 32;
constexpr int kUtilityKeyCount = 256;
constexpr int kPhoneNumberCount = 69;
// Serves two separate lists: the telephone accounts inside the communication setting and the IP
// reporting accounts, whose records follow the first 32 in the same record type.
constexpr int kReportingAccountCount = 32;
constexpr int kReaderCount = 64;
constexpr int kAreaProfileCount = 33;
constexpr int kPCRightProfileCount = 16;
constexpr int kIPReceiverCount = 32;
constexpr int kCallDirectionProfileCount = 32;
constexpr uint32_t kCallDirectionChannels = 4;
constexpr int kAccountProfileCount = 9;
// One more than kAreaCount. It is the number of entries inside each account profile and each
// event-group profile, not a number of profiles.
constexpr uint32_t kProfileAreaCount = 33;
constexpr int kEventGroupProfileCount = 17;
constexpr int kReportingChannelCount = 17;
constexpr int kReportingPathCount = 16;

// Texts of the fixed schedules and the first user group.
constexpr int kText24HrAccess = 441;
// These numbers select a translated text; the English text passed beside them at the call is the
// other argument of TranslateText.
constexpr int kTextNoAccess = 442;
constexpr int kTextNoSecurityRights = 443;

// The system master's default login and password: groups of user record 1.
constexpr uint32_t kUserRecordType = 3;
constexpr uint32_t kUserLoginGroup = 7;
constexpr uint32_t kUserPasswordGroup = 8;
constexpr uint32_t kUserLoginLength = 32;

// 23:59 as a time of day.
constexpr platform::DateTime kEndOfDay = (23.0 * 60.0 + 59.0) / (24.0 * 60.0);

// Times are fractions of a day, so the window starts at midnight (0.0) and 23:59 is 1439 / 1440,
// about 0.9993. Days is a bit mask: 255 sets all eight bits, 0 sets none, which leaves a window
// that applies on no day.
void SetWindow(TIntervalSchedule& Interval, platform::DateTime End, uint8_t Days) {
  Interval.SetSchedule_StartTime(0.0);
  Interval.SetSchedule_EndTime(End);
  Interval.SetDaysSchedules(ByteToBitSet(Days));
}

// A fixed schedule: label, the same window in intervals A to D, used and read-only.
void SetFixedSchedule(TSolvanta_PanelSchedule* Schedule, const std::string& Label, platform::DateTime End,
                      uint8_t Days) {
  // GetItem may give no schedule of this class; the fixed schedule is then left out without
  // stopping set-up.
  if (!Schedule) return;
  Schedule->SetScheduleLabel(netmsg::Utf8ToWide(Label));
  SetWindow(Schedule->ScheduleIntervalA(), End, Days);
  SetWindow(Schedule->ScheduleIntervalB(), End, Days);
  SetWindow(Schedule->ScheduleIntervalC(), End, Days);
  SetWindow(Schedule->ScheduleIntervalD(), End, Days);
  Schedule->SetUsed(true);
  Schedule->ReadOnly = true;
}

// Works on any list type with Count and GetItem. An empty or null list, or a first item that is
// not a TCustomHalvionObject, is left as it is, so callers need no check of their own.
template <class List>
void MarkFirstUsed(List* L) {
  if (L && L->Count() > 0)
    if (auto* first = dynamic_cast<foundation::TCustomHalvionObject*>(L->GetItem(0))) first->SetUsed(true);
}

// The shared body of the record-bound fills. The marks are cleared after the load so that values
// just read from the store do not count as edits to be written back; calling the two in the other
// order would lose that. A null list does nothing.
template <class List>
void FillAndReset(List* L) {
  if (!L) return;
  L->FillList();
  L->ResetChanged();
}

}  // namespace

// These two lists exist from construction on, before CreateModelObjects runs. The macro list is
// still empty here and gets its items in step 11; the remote-control list gets its items from the
// fill.
TSolvanta::TSolvanta()
    : FUserRemoteControlList(std::make_unique<TUserRemoteControlList>(this)),
      FPanelMacroList(std::make_unique<TPanelMacroList>(this)) {}

// FreeModelObjects has run (TPanelDeleter); the constructor's two lists go first.
TSolvanta::~TSolvanta() {
  // The explicit resets fix the order: remote controls first, then macros. Left to the members'
  // own destruction it would be the reverse, since members go in reverse order of declaration.
  FUserRemoteControlList.reset();
  FPanelMacroList.reset();
}

// ---- Set-up -----------------------------------------------------------------------------------------

void TSolvanta::CreateModelObjects() {
  // 1. Identity.
  SetProductID(kSolvantaProductID);
  SetProductName("SOLVANTA");
  SetPanelSerialNo("FFFFFFFF");
  SetVersion(1);
  SetRevision(0);
  MaxModuleCount = 512;
  SetNbPanelInput(kHardwareInputCount);

  // 2. The ten special report-code lists (filled and typed in step 20).
  auto special = [this] { return std::make_unique<TSolvanta_SpecialReportCodesList>(this); };
  // These six stay in local unique_ptrs until step 20 hands them to raw pointers of the base, so
  // an exception thrown in between still frees them.
  auto systemList = special(), armingList = special(), disarmingList = special(), alarmList = special(),
       troubleList = special(), troubleRestoreList = special();
  // The remaining four lists belong to this class and go straight into its own unique_ptr members;
  // no hand-over is needed for them.
  FModuleTroubleReportCodesList = special();
  FModuleTroubleRestoreReportCodesList = special();
  FIPTroubleReportCodesList = special();
  FIPTroubleRestoreReportCodesList = special();

  // 3. Schedules, holiday groups and the event list.
  FScheduleList = std::make_unique<TSolvantaScheduleList>();
  // This list's constructor takes no owner, unlike its neighbours, so the owner has to be set
  // separately. The area list and the communication setting below are handled the same way.
  FScheduleList->SetOwner(this);
  FSolvanta_HolidayGroupList = std::make_unique<TSolvanta_HolidayGroupList>(this);
  FSolvanta_EventList = std::make_unique<TSolvanta_EventList>(this);

  // 4. Zones and their report codes.
  FZoneList->CreateItems(&TSolvanta_Zone::StaticClassInfo(), kZoneCount);
  // A zone knows only a module's serial number and asks the panel for the module object through
  // this handler. Zones made later by other means would lack it.
  for (int i = 0; i < FZoneList->Count(); ++i)
    if (TPanelZone* zone = FZoneList->GetItem(i))
      zone->OnGetZoneModule = [this](const std::string& SerialNo, TPanelModule*& Module) { GetModule(SerialNo, Module); };
  FZoneReportCodeslist->CreateItems(&TSolvanta_ZoneReportCode::StaticClassInfo(), kZoneCount);

  // 5. Hardware inputs, the first half used.
  FHardwareInputList->CreateItems(&THardwareInput::StaticClassInfo(), kHardwareInputCount);
  // With 16 inputs the last index is (16 - 1) / 2 = 7, so items 0 to 7 are marked used. An odd
  // count rounds up: 5 inputs would give items 0 to 2. The upper half is left for the
  // hardware-input fill, which depends on the ATZ option.
  for (int i = 0; i <= (FHardwareInputList->Count() - 1) / 2; ++i)
    if (auto* input = dynamic_cast<foundation::TCustomHalvionObject*>(FHardwareInputList->GetItem(i)))
      input->SetUsed(true);

  // 6. Virtual inputs and their report codes.
  FSolvanta_VirtualInputList = std::make_unique<TSolvanta_VirtualInputList>(this);
  FSolvanta_VirtualInputList->CreateItems(&TSolvanta_VirtualInput::StaticClassInfo(), kVirtualInputCount);
  // Same length as the virtual-input list, so each of the 64 inputs has a report-code item of its
  // own.
  FSolvanta_VirtualInputReportCodeList = std::make_unique<TSolvanta_VirtualInputReportCodeList>(this);
  FSolvanta_VirtualInputReportCodeList->CreateItems(&TSolvanta_VirtualInputReportCode::StaticClassInfo(),
                                                    kVirtualInputCount);

  // 7. PGMs, all used.
  FPGMList->CreateItems(&TSolvanta_PGM::StaticClassInfo(), kPGMCount);
  for (int i = 0; i < FPGMList->Count(); ++i)
    if (auto* pgm = dynamic_cast<foundation::TCustomHalvionObject*>(FPGMList->GetItem(i))) pgm->SetUsed(true);

  // 8. Remote-control patterns, bound to the record store.
  auto patterns = std::make_unique<TSolvantaRemoteControlPetternList>(this);
  // Kept in a variable of the derived type because Initialize takes the record store, while the
  // member that receives the list is reached through a base type; FillRemoteControlPatterns has to
  // cast it back.
  patterns->Initialize(DSMan(), &TSolvanta_RemoteControlPattern_V2::StaticClassInfo(), kRemotePatternCount);
  // Must be read before the move on the next line, which leaves patterns null. An empty list gives
  // 0. The number is kept for the system master, who is made in the next step.
  const uint32_t firstPatternNo = patterns->Count() > 0 ? patterns->GetItem(0)->No : 0;
  FRemoteControlPatternList = std::move(patterns);

  // 9. Users: the system master, then the regular users; their report codes.
  FUserList->CreateItems(&TSolvanta_SystemMaster::StaticClassInfo(), 1);
  auto* master = dynamic_cast<TSolvanta_SystemMaster*>(FUserList->GetItem(0));
  if (master) {
    master->SetUserType(TUserType::uSystemMaster);
    master->ReadOnly = true;
    master->SetUserPatternRemoteNo1(firstPatternNo);
  }
  FUserList->CreateItems(&TSolvanta_User::StaticClassInfo(), kRegularUserCount);
  FUserReportCodeslist->CreateItems(&TUserReportCode::StaticClassInfo(), kRegularUserCount);

  // 10. Door groups, numbered from 0; groups 0 and 1 fixed.
  FDoorGroupList->CreateItems(&TPanelDoorGroup::StaticClassInfo(), kDoorGroupCount);
  // The second condition only guards a list that came out shorter than two. User groups 0 and 1
  // are tied to these same two door groups further down.
  for (int i = 0; i < 2 && i < FDoorGroupList->Count(); ++i)
    if (TPanelDoorGroup* group = FDoorGroupList->GetItem(i)) {
      group->SetUsed(true);
      group->ReadOnly = true;
    }

  // 11. Schedules (numbered from 1) and macros.
  FScheduleList->CreateItems(&TSolvanta_PanelSchedule::StaticClassInfo(), kScheduleCount);
  FPanelMacroList->CreateItems(&TPanelMacro::StaticClassInfo(), kMacroCount);

  // 12, 13. The whole-day schedule at position 0 and the no-access schedule at position 255.
  SetFixedSchedule(FScheduleList->GetItem(0), TranslateText(kText24HrAccess, "24 Hr. Access"), kEndOfDay, 255);
  // Start and end both at 0.0 with no day set make a window that grants nothing. Being the last of
  // 256 items numbered from 1, this schedule has number 256.
  SetFixedSchedule(FScheduleList->GetItem(kScheduleCount - 1), TranslateText(kTextNoAccess, "No Access"), 0.0, 0);

  // 14, 15. User groups, numbered from 0; groups 0 and 1 fixed.
  FAlarmPermissionList->CreateItems(&TSolvanta_AlarmPermission::StaticClassInfo(), kAlarmPermissionCount);
  // Group 0 is the group without security rights. It refers to a schedule and a door group, so
  // steps 10 to 13 must already have run.
  if (auto* none = dynamic_cast<TSolvanta_AlarmPermission*>(FAlarmPermissionList->GetItem(0))) {
    // The cut counts bytes of the std::string, so a translated label is held to at most 255 bytes.
    none->SetAlarmPermissionLabel(TranslateText(kTextNoSecurityRights, "No Security Rights").substr(0, 255));
    none->SetAlarmPermissionGUID(none->Guid());
    TKRNCodeOptions& options = none->UserGroupOptions1();
    options.SetMasterFeature(TMasterFeature::uMasterDisable);
    options.SetDuress(false);
    // The one flag in this block that is switched on; the other options of group 0 are cleared or
    // disabled.
    options.SetBypass(true);
    options.SetArm_Only(false);
    options.SetStay_Instant(false);
    options.SetForce_Arming(false);
    options.SetKeypad_Follows_Code_Assignment(false);
    none->SetUserGroupOptions2(0);
    none->SetUserGroupOptions3(0);
    none->SetUserGroupOptions4(0);
    // Number 256 is the no-access schedule set up in step 13, at position 255. Schedule numbers
    // are one above list positions here.
    none->SetCodeEntrySchedule(256);
    for (int area = 0; area < 32; ++area) none->SetAreaAssignmentItem(area, false);
    TAccessControlOptions& access = none->AccessPermission().AccessControlOptions();
    access.SetAccess_Control_Enabled(false);
    access.SetCan_Disarm_On_Access(false);
    access.SetArmType(TArmType::atArmWithCardDisabled);
    access.SetTolerence_Window(false);
    access.SetCard_And_PIN_Disarm(false);
    access.SetPIN_On_Schedule(false);
    // Schedule number 255 (item 254), as the panel's programming has it; not "No Access".
    none->AccessPermission().SetAccessSchedule(
        dynamic_cast<TSolvanta_PanelSchedule*>(FScheduleList->GetItemsWithNo(255)));
    none->AccessPermission().SetDoorGroup(FDoorGroupList->GetDoorGroup(0));
    none->SetUsed(true);
    none->ReadOnly = true;
  }
  // Group 1 is the full-master group: schedule number 1 is the whole-day schedule at position 0,
  // and door group 1 is the second fixed group of step 10.
  if (auto* masterGroup = dynamic_cast<TSolvanta_AlarmPermission*>(FAlarmPermissionList->GetItem(1))) {
    masterGroup->SetUsed(true);
    masterGroup->ReadOnly = true;
    masterGroup->UserGroupOptions1().SetMasterFeature(TMasterFeature::uFullMaster);
    masterGroup->AccessPermission().SetAccessSchedule(
        dynamic_cast<TSolvanta_PanelSchedule*>(FScheduleList->GetItemsWithNo(1)));
    masterGroup->AccessPermission().SetDoorGroup(FDoorGroupList->GetDoorGroup(1));
    masterGroup->SetScheduleToleranceWindow(0);
    masterGroup->SetCodeEntrySchedule(1);
    // The link is made here and not in step 9 because the group does not exist until now. Without
    // it the master would have no reference to the full-master group set by this code.
    if (master) master->SetAlarmPermissionNo(masterGroup->No);
  }

  // 16. Doors, holiday groups, keypad numbering.
  FDoorList->CreateItems(&TSolvanta_PanelDoor::StaticClassInfo(), kDoorCount);
  FSolvanta_HolidayGroupList->CreateItems(&TSolvanta_HolidayGroup::StaticClassInfo(), kHolidayGroupCount);
  FSolvanta_KeypadNumberingList = std::make_unique<TSolvanta_KeypadNumberingList>(this);
  FSolvanta_KeypadNumberingList->CreateItems(&TSolvanta_KeypadNumbering::StaticClassInfo(), kKeypadCount);
  // Keypad N is entry N - 1 and its number is its record.
  for (int i = 0; i < FSolvanta_KeypadNumberingList->Count(); ++i)
    if (auto* keypad = dynamic_cast<TSolvanta_KeypadNumbering*>(FSolvanta_KeypadNumberingList->GetItem(i)))
      keypad->SetKeypadNumID(static_cast<uint32_t>(i + 1));
  // Numbering the keypads is part of set-up and not an edit, so the marks it may have left are
  // cleared; otherwise the entries could look changed and be written.
  FSolvanta_KeypadNumberingList->ResetChanged();

  // 17. The record-bound area list replaces the base partition list.
  auto areas = std::make_unique<TSolvantaAreaList>();
  // Owner first, then Initialize, then the move into FPartitionList. From here on the areas are
  // reached through the base type, and FillAreas casts back to get at the record-bound fill.
  areas->SetOwner(this);
  areas->Initialize(DSMan(), &TSolvanta_RecordArea_V2::StaticClassInfo(), kAreaCount);
  FPartitionList = std::move(areas);

  // 18. Utility keys.
  FSolvanta_UtilityKeyList = std::make_unique<TSolvanta_UtilityKeyList>(this);
  FSolvanta_UtilityKeyList->CreateItems(&TSolvanta_UtilityKey::StaticClassInfo(), kUtilityKeyCount);

  // 19. System options, timing, setting, communication setting, special settings.
  FSolvanta_SystemOptions = std::make_unique<TSolvanta_SystemOptions>(this);
  FPanelTiming = std::make_unique<TOLAPanelTiming>(this);
  FPanelSetting = std::make_unique<TKRNPanelSetting>(this);
  // The constructor takes the sizes of its two inner lists: 69 phone numbers and 32 telephone
  // reporting accounts.
  FSolvantaCommunicationSetting =
      std::make_unique<TSolvanta_CommunicationSetting>(kPhoneNumberCount, kReportingAccountCount);
  FSolvantaCommunicationSetting->SetOwner(this);
  FSolvanta_SpecialSettingsList = std::make_unique<TSolvanta_SpecialSettingsList>(this);
  FSolvanta_SpecialSettingsList->CreateItems(&TSolvanta_SpecialSettings::StaticClassInfo(), 1);

  // 20. The special report-code lists from the family tables, with their types.
  systemList->FillSpecialSystemReportCodeList();
  armingList->FillSpecialArmingReportCodeslist();
  disarmingList->FillSpecialDisarmingReportCodeslist();
  alarmList->FillSpecialAlarmReportCodeslist();
  troubleList->FillTroubleReportCodeslist();
  troubleRestoreList->FillTroubleRestoreReportCodeslist();
  FModuleTroubleReportCodesList->FillModuleTroubleReportCodesList();
  FModuleTroubleRestoreReportCodesList->FillModuleTroubleRestoreReportCodesList();
  FIPTroubleReportCodesList->FillIPTroubleReportCodeslist();
  FIPTroubleRestoreReportCodesList->FillIPTroubleRestoreReportCodesList();
  // The type is the position in the braces below, counted from 1: system 1, alarm 4, trouble
  // restore 6, module trouble 7, IP trouble restore 10. UpdateSpecialReportingCodeList picks the
  // panel's list by this number, so the order must not be changed.
  uint32_t type = 1;
  for (auto* list : {systemList.get(), armingList.get(), disarmingList.get(), alarmList.get(), troubleList.get(),
                     troubleRestoreList.get(), FModuleTroubleReportCodesList.get(),
                     FModuleTroubleRestoreReportCodesList.get(), FIPTroubleReportCodesList.get(),
                     FIPTroubleRestoreReportCodesList.get()})
    list->SetSpecialReportCodeType(type++);
  // Ownership passes to the raw pointers of the base here, after the loop has finished with the
  // local lists. FreeModelObjects deletes these six itself.
  FSpecialSystemReportCodeslist = systemList.release();
  FSpecialArmingReportCodeslist = armingList.release();
  FSpecialDisarmingReportCodeslist = disarmingList.release();
  FSpecialAlarmReportCodeslist = alarmList.release();
  FTroubleReportCodeslist = troubleList.release();
  FTroubleRestoreReportCodeslist = troubleRestoreList.release();

  // 21. Virtual doors (none yet) and the readers on access modules.
  FSolvanta_VirtualDoorList = std::make_unique<TVirtualDoorList>(this);
  // No items are created, so the list is told the class of its doors for when some are added or
  // loaded.
  FSolvanta_VirtualDoorList->SetClassRef(&TSolvanta_PanelDoor::StaticClassInfo());
  FReaderOnACMList = std::make_unique<TReaderOnACMList>(this);
  FReaderOnACMList->CreateItems(&TReaderOnACM::StaticClassInfo(), kReaderCount);

  // 22. Access levels: 64 doors; the first the all-access level, the last the no-access level.
  FAccessLevelList = std::make_unique<TAccessLevelList>(this);
  // The door count is given before Initialize makes the levels; keep that order, as each level
  // covers 64 doors.
  FAccessLevelList->SetNbrDoors(kDoorCount);
  FAccessLevelList->Initialize(DSMan(), &TSolvantaAccessLevel::StaticClassInfo(), kAccessLevelCount);

  // 23, 24. Area profiles and PC right profiles.
  FSolvanta_AreaProfileList = std::make_unique<TSolvantaAreaProfileList>(this);
  FSolvanta_AreaProfileList->Initialize(DSMan(), &TSolvantaAreaProfile::StaticClassInfo(), kAreaProfileCount);
  FPCRightProfileList = std::make_unique<TPCRightProfileList>(this);
  FPCRightProfileList->Initialize(DSMan(), &TPCRightProfile::StaticClassInfo(), kPCRightProfileCount);
  // A user refers to its PC right profile by number only, so deleting a profile has to be reported
  // to the panel, which moves the affected users to profile 0.
  FPCRightProfileList->OnDeletedObject = [this](foundation::THalvionObject* P) { OnPCRightProfileDeleted(P); };

  // 25. IP receivers, IP reporting accounts, call direction per area.
  FSolvanta_CommIPReceiverList = std::make_unique<TSolvanta_IPReceiverList>(this);
  FSolvanta_CommIPReceiverList->Initialize(DSMan(), &TSolvanta_IPReceiver::StaticClassInfo(), kIPReceiverCount);
  FSolvanta_IPReportingAccountList = std::make_unique<TCommReportingAccountList>(this);
  // Plain items without the record store, unlike the receivers above. The panel's own load and
  // store operations move their data: account n is record 32 + n, so account 1 is record 33.
  FSolvanta_IPReportingAccountList->CreateItems(&TCommReportingAccount::StaticClassInfo(), kReportingAccountCount);
  FSolvanta_CallDirectionAreaList = std::make_unique<TSolvanta_CallDirectionAreaList>(this);
  FSolvanta_CallDirectionAreaList->Initialize(DSMan(), &TSolvanta_CallDirectionArea::StaticClassInfo(), kAreaCount);

  // 26. Call-direction profiles, four dialer and four IP channels each; profile 0 used.
  FSolvanta_CallDirectionProfileList = std::make_unique<TSolvanta_CallDirectionProfileList>(this);
  FSolvanta_CallDirectionProfileList->Initialize(DSMan(), &TSolvanta_CallDirectionProfile::StaticClassInfo(),
                                                 kCallDirectionProfileCount);
  // The channel counts are set on each profile in turn after creation, since Initialize is given
  // only the class and the number of profiles.
  for (int i = 0; i < FSolvanta_CallDirectionProfileList->Count(); ++i)
    if (auto* profile = dynamic_cast<TSolvanta_CallDirectionProfile*>(FSolvanta_CallDirectionProfileList->GetItem(i))) {
      profile->SetCallDirectionProfileDialerChannelCount(kCallDirectionChannels);
      profile->SetCallDirectionProfileIPChannelCount(kCallDirectionChannels);
    }
  MarkFirstUsed(FSolvanta_CallDirectionProfileList.get());

  // 27. Account profiles, 33 account numbers each; profile 0 used.
  FSolvanta_AccountProfileList = std::make_unique<TSolvanta_AccountProfileList>(this);
  FSolvanta_AccountProfileList->Initialize(DSMan(), &TSolvanta_AccountProfile::StaticClassInfo(),
                                           kAccountProfileCount);
  // Each profile gets room for 33 account numbers before any fill runs, so that the stored numbers
  // have entries to go into.
  for (int i = 0; i < FSolvanta_AccountProfileList->Count(); ++i)
    if (auto* profile = dynamic_cast<TSolvanta_AccountProfile*>(FSolvanta_AccountProfileList->GetItem(i)))
      profile->SetNbrAccountNumbers(kProfileAreaCount);
  MarkFirstUsed(FSolvanta_AccountProfileList.get());
  // Account profiles are referred to by reporting channels; the handler replaces such references
  // when a profile is deleted.
  FSolvanta_AccountProfileList->OnDeletedObject = [this](foundation::THalvionObject* P) { OnAccountProfileDeleted(P); };

  // 28. Reporting event-group profiles, 33 reporting-option areas each; profile 0 used.
  FSolvanta_ReportingEventGroupProfileList = std::make_unique<TSolvanta_ReportingEventGroupProfileList>(this);
  FSolvanta_ReportingEventGroupProfileList->Initialize(
      DSMan(), &TSolvanta_ReportingEventGroupProfile::StaticClassInfo(), kEventGroupProfileCount);
  for (int i = 0; i < FSolvanta_ReportingEventGroupProfileList->Count(); ++i)
    if (auto* profile =
            dynamic_cast<TSolvanta_ReportingEventGroupProfile*>(FSolvanta_ReportingEventGroupProfileList->GetItem(i)))
      profile->SetNbrReportingOptionAreas(kProfileAreaCount);
  MarkFirstUsed(FSolvanta_ReportingEventGroupProfileList.get());
  FSolvanta_ReportingEventGroupProfileList->OnDeletedObject = [this](foundation::THalvionObject* P) {
    OnReportingEventGroupProfileDeleted(P);
  };

  // 29. Reporting channels; channel 0 used; each asks the panel for its dialers and receivers.
  FSolvanta_ReportingChannelList = std::make_unique<TSolvanta_ReportingChannelList>(this);
  FSolvanta_ReportingChannelList->Initialize(DSMan(), &TSolvanta_ReportingChannel::StaticClassInfo(),
                                             kReportingChannelCount);
  MarkFirstUsed(FSolvanta_ReportingChannelList.get());
  FSolvanta_ReportingChannelList->OnDeletedObject = [this](foundation::THalvionObject* C) { OnReportingChannelDeleted(C); };
  // Channels do not reach into the panel's lists. They pass in an object of their own, and the
  // panel copies a phone number or receiver into it, or writes its own item from it. These eight
  // callbacks are the whole link, and a channel without them could neither obtain nor free one.
  for (int i = 0; i < FSolvanta_ReportingChannelList->Count(); ++i) {
    auto* channel = dynamic_cast<TSolvanta_ReportingChannel*>(FSolvanta_ReportingChannelList->GetItem(i));
    if (!channel) continue;
    channel->OnGetNextAvailableDialer = [this](TSolvanta_CommPhoneNumber* D) { GetNextAvailableDialer(D); };
    channel->OnFreeDialer = [this](TSolvanta_CommPhoneNumber* D) { FreeDialer(D); };
    channel->OnGetDialer = [this](uint32_t ID, TSolvanta_CommPhoneNumber* D) { GetDialer(ID, D); };
    channel->OnSetDialer = [this](TSolvanta_CommPhoneNumber* D) { SetCommPhoneNumber(D); };
    channel->OnGetNextAvailableIPReceiver = [this](TSolvanta_IPReceiver* R) { GetNextAvailableIPReceiver(R); };
    channel->OnFreeIPReceiver = [this](TSolvanta_IPReceiver* R) { FreeIPReceiver(R); };
    channel->OnGetIPReceiver = [this](uint32_t ID, TSolvanta_IPReceiver* R) { GetIPReceiver(ID, R); };
    channel->OnSetIPReceiver = [this](TSolvanta_IPReceiver* R) { SetSolvanta_CommIPReceiver(R); };
  }

  // 30. Reporting paths.
  FSolvanta_ReportingPathsList = std::make_unique<TSolvanta_ReportingPathList>(this);
  FSolvanta_ReportingPathsList->Initialize(DSMan(), &TSolvanta_ReportingPath::StaticClassInfo(), kReportingPathCount);
  FSolvanta_ReportingPathsList->OnDeletedObject = [this](foundation::THalvionObject* P) { OnReportingPathDeleted(P); };
}

// Resets only what this class is responsible for; the user remote-control and macro lists stay
// alive until the destructor. The members end up null, so a second call finds nothing left to
// free.
void TSolvanta::FreeModelObjects() {
  FSolvanta_EventList.reset();
  FPanelSetting.reset();
  FSolvanta_VirtualInputList.reset();
  FSolvanta_VirtualInputReportCodeList.reset();
  FSolvanta_KeypadNumberingList.reset();
  FSolvanta_UtilityKeyList.reset();
  // Iterates over the addresses of the pointers, not over the lists, so that each member can be
  // set to null after its list is deleted. Without that the getters would hand out freed lists.
  for (TSpecialReportCodesList** list :
       {&FSpecialSystemReportCodeslist, &FSpecialArmingReportCodeslist, &FSpecialDisarmingReportCodeslist,
        &FSpecialAlarmReportCodeslist, &FTroubleReportCodeslist, &FTroubleRestoreReportCodeslist}) {
    delete *list;
    *list = nullptr;
  }
  FModuleTroubleReportCodesList.reset();
  FModuleTroubleRestoreReportCodesList.reset();
  FIPTroubleReportCodesList.reset();
  FIPTroubleRestoreReportCodesList.reset();
  FScheduleList.reset();
  FSolvanta_HolidayGroupList.reset();
  FSolvanta_VirtualDoorList.reset();
  FSolvanta_AreaProfileList.reset();
  FSolvanta_CallDirectionProfileList.reset();
  FSolvanta_CommIPReceiverList.reset();
  FSolvanta_CallDirectionAreaList.reset();
  FSolvanta_IPReportingAccountList.reset();
  FSolvanta_AccountProfileList.reset();
  FSolvanta_ReportingEventGroupProfileList.reset();
  FSolvanta_ReportingChannelList.reset();
  FSolvanta_ReportingPathsList.reset();
  FSolvantaCommunicationSetting.reset();
  FReaderOnACMList.reset();
  FSolvanta_SystemOptions.reset();
  FSolvanta_SpecialSettingsList.reset();
  FPCRightProfileList.reset();
}

// ---- Filling ----------------------------------------------------------------------------------------

void TSolvanta::FillThePanel() {
  // The hook runs before anything is read or detached, so it sees the panel as it was before this
  // fill.
  if (OnBeforeFillPanel) OnBeforeFillPanel(this);
  // The handlers rewrite referring items and their records when a list item is added or deleted.
  // Left attached, the fill's own changes to the lists could set off such writes in the middle of
  // reading. AttachListHandlers near the end is the counterpart.
  DetachListHandlers();
  FillReadersOnACM();
  FillDoorList();
  if (FDoorList) FDoorList->ResetChanged();
  // Schedules, holiday groups and doors come before the user groups and users that refer to them.
  FillScheduleList();
  if (FScheduleList) FScheduleList->ResetChanged();
  FillHolidayGroupList();
  FillAccessLevels();
  FillAreaProfiles();
  FillCallDirectionProfiles();
  // Must come before FillUserGroup: a user record holds only the number of its group, which
  // FindUserGroup turns into one of the objects loaded here.
  FillAlarmPermissionList();
  FillRemoteControlPatterns();
  // Reads the system options, on which the hardware-input fill further down depends.
  FillFamilyGroups();
  if (FSolvanta_SystemOptions) FSolvanta_SystemOptions->SetChanged(false);
  FillUserGroup();
  if (FUserList) FUserList->ResetChanged();
  FillUserReportCodes();
  if (FUserReportCodeslist) FUserReportCodeslist->ResetChanged();
  FillZoneProgrammingGroup();
  FillVirtualInputGroup();
  if (FSolvanta_VirtualInputReportCodeList) FSolvanta_VirtualInputReportCodeList->ResetChanged();
  FillPGMGroup();
  FillKeypadNumbering();
  if (FSolvanta_KeypadNumberingList) FSolvanta_KeypadNumberingList->ResetChanged();
  FillAreas();
  FillCallDirectionAreas();
  FillSystemGroup();
  FillSpecialReportCodes();
  // Needs the system options already loaded, because ZoneOptions1.ATZ decides whether the upper
  // half of the inputs is marked used.
  FillHardwareInputGroup();
  if (FHardwareInputList) FHardwareInputList->ResetChanged();
  FillVirtualDoorList();
  if (FSolvanta_VirtualDoorList) FSolvanta_VirtualDoorList->ResetChanged();
  FillUserAccessCardList();
  FillUserRemoteControls();
  FillPCRightProfiles();
  FillIPReceivers();
  FillIPReportingAccounts();
  FillAccountProfiles();
  FillReportingEventGroupProfiles();
  FillReportingChannels();
  FillReportingPaths();
  FillMacros();
  // Attached only when the lists are complete, so that later deletions and additions by callers
  // keep the references valid again.
  AttachListHandlers();
  // Has to be last: it compares the logged-in user's group and access level with the areas, doors,
  // levels, groups and zones, and would work on old or half-loaded data any earlier.
  UpdateUserAccess();
}

void TSolvanta::FillIPReceivers() { FillAndReset(FSolvanta_CommIPReceiverList.get()); }
void TSolvanta::FillAccountProfiles() { FillAndReset(FSolvanta_AccountProfileList.get()); }
void TSolvanta::FillReportingEventGroupProfiles() { FillAndReset(FSolvanta_ReportingEventGroupProfileList.get()); }
void TSolvanta::FillReportingChannels() { FillAndReset(FSolvanta_ReportingChannelList.get()); }
void TSolvanta::FillReportingPaths() { FillAndReset(FSolvanta_ReportingPathsList.get()); }
void TSolvanta::FillAreaProfiles() { FillAndReset(FSolvanta_AreaProfileList.get()); }
void TSolvanta::FillCallDirectionProfiles() { FillAndReset(FSolvanta_CallDirectionProfileList.get()); }
void TSolvanta::FillCallDirectionAreas() { FillAndReset(FSolvanta_CallDirectionAreaList.get()); }

// The cast fails for a list of another class, or a null one, and the fill then does nothing.
// ResetChanged is not called here, unlike in the fills that go through FillAndReset.
void TSolvanta::FillRemoteControlPatterns() {
  if (auto* patterns = dynamic_cast<TSolvantaRemoteControlPetternList*>(FRemoteControlPatternList.get()))
    patterns->FillList();
}

void TSolvanta::FillPCRightProfiles() {
  if (FPCRightProfileList) FPCRightProfileList->FillList();
}

// The partition list is held by its base type. If it is not the record-bound list from set-up, the
// cast gives null and FillAndReset returns without touching it.
void TSolvanta::FillAreas() { FillAndReset(dynamic_cast<TSolvantaAreaList*>(FPartitionList.get())); }

void TSolvanta::FillUserRemoteControls() {
  if (!FUserRemoteControlList) return;
  // Loading goes into a temporary list first, so a missing or unreadable record leaves the panel's
  // remotes as they were instead of half replaced.
  TUserRemoteControlList stored;
  if (!LoadListFromRecord(kSolvantaUserRemoteControlRecordType, 1, stored, kSolvantaPseudoGroup)) return;
  // The stored list replaces the panel's: a second fill leaves the same remotes.
  ReplaceWithCopies<TUserRemoteControl>(*FUserRemoteControlList, stored);
}

// ---- Deleted list items ------------------------------------------------------------------------------

void TSolvanta::OnPCRightProfileDeleted(foundation::THalvionObject* Sender) {
  if (!Sender || !FUserList) return;
  // Walks the full user list, since more than one user may share a profile. If profile 5 is
  // deleted, each TSolvanta_User with number 5 gets 0 and is handed to SetUser; the others are
  // neither changed nor written.
  for (int i = 0; i < FUserList->Count(); ++i) {
    auto* user = dynamic_cast<TSolvanta_User*>(FUserList->GetItem(i));
    if (!user || user->PCRightsProfileNo() != Sender->No) continue;
    // The object is changed before SetUser so that the record is written from the new value.
    user->SetPCRightsProfileNo(0);
    SetUser(user, false);
  }
}

// The two texts are read independently, so one may be found while the other stays empty. Clearing
// both first makes sure that a failed read does not leave the caller's earlier text in place. Both
// reads share FDefaultRecordFound, which afterwards reflects only the login read.
void TSolvanta::GetSystemOwnerDefaultLogin(std::string& DefaultLogin, std::string& DefaultPsw) {
  DefaultLogin.clear();
  DefaultPsw.clear();
  TDynArray da;
  if (RetrieveRecord(kUserRecordType, 1, kUserPasswordGroup, kUserLoginLength, da, FDefaultRecordFound, 0, true))
    DefaultPsw = TDataStreamManager::DynArrayToString(da);
  // The buffer is reused for the second read; emptying it keeps password bytes from ending up in
  // the login name.
  da.clear();
  if (RetrieveRecord(kUserRecordType, 1, kUserLoginGroup, kUserLoginLength, da, FDefaultRecordFound, 0, true))
    DefaultLogin = TDataStreamManager::DynArrayToString(da);
}

}  // namespace panel
