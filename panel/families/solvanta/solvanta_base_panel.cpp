/*
 * Moves programming between the panel's own object lists and the virtual writers that store it.
 * The list setters walk a caller's list and either copy values into the panel's objects or hand
 * items one by one to field writers; many of those writers are empty at this level, so their
 * effect depends on a descendant overriding them. Access permissions take another path, being
 * streamed as one list into a pseudo record and read back from it, and an area's used flag also
 * goes to the record store. Numbers passed in are 1-based, while list positions start at 0.
 * Creation must run the constructor before AfterCreateModelObjects, which fills the list the
 * constructor made.
 */
#include "panel/families/solvanta/solvanta_base_panel.h"

#include "netmsg/published_properties.h"
#include "panel/items/access_permissions.h"
#include "panel/items/areas.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/panel_module.h"
#include "panel/items/remote_patterns.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/special_report_codes.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_formats.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"

namespace panel {

NX_DEFINE_CLASS(TCustomSolvanta)

namespace {

constexpr uint32_t kSolvantaBlockCounterSize = 208;
constexpr int32_t kSolvantaEEpromSize = 131072;
// The fixed access permissions kept ahead of those the pseudo record holds.
constexpr int kFixedAccessPermissions = 2;

template <class L>
uint32_t CountOf(const L* List) {
  return List ? static_cast<uint32_t>(List->Count()) : 0;
}

// The card slots A and B of a record-based user, null for another user class.
template <class User>
bool HasCardIn(const User& U, const std::string& SiteCode, const std::string& Serial) {
  // Site code and serial must both match within the same slot: the site code of slot A with the
  // serial of slot B is no match. The comparison is exact, including letter case.
  auto same = [&](const TSolvanta_CardRemote& Slot) {
    return Slot.CardSiteCode() == SiteCode && Slot.CardRemoteSerial() == Serial;
  };
  return same(U.UserCardRemoteA()) || same(U.UserCardRemoteB());
}

// The used flags of Value's schedules, position by position, into the panel's list.
void TakeScheduleUsedFlags(foundation::THalvionObjectList* Own, const foundation::THalvionObjectList* Value) {
  if (!Own || !Value) return;
  // The shorter list sets the bound and neither list is resized. With 5 own schedules and 3 given,
  // positions 0 to 2 take a flag while 3 and 4 keep theirs. Times and days are not copied.
  for (int i = 0; i < Own->Count() && i < Value->Count(); ++i) {
    auto* own = dynamic_cast<foundation::TCustomHalvionObject*>(Own->GetItem(i));
    auto* given = dynamic_cast<foundation::TCustomHalvionObject*>(Value->GetItem(i));
    if (own && given) own->SetUsed(given->Used());
  }
}

// Button BC, which only the pattern classes of Pattern carry.
template <class Pattern>
void CopyButtonBC(TRemoteControlPattern& Target, const TRemoteControlPattern& Source) {
  // Both patterns must be of the Pattern class. If either is not, the target keeps its button BC,
  // so a caller may try several classes on the same pair.
  auto* target = dynamic_cast<Pattern*>(&Target);
  auto* source = dynamic_cast<const Pattern*>(&Source);
  if (target && source) target->SetButtonBC(source->ButtonBC());
}

}  // namespace

TCustomSolvanta::TCustomSolvanta() {
  FDaylightSavingTimeScheduleList = std::make_unique<TDaylightSavingTimeScheduleList>(this);
}

// The panel's own destruction steps (FreeModelObjects included) have run through TPanelDeleter.
TCustomSolvanta::~TCustomSolvanta() {
  FRemoteControlPatternList.reset();
  // The loop holds the addresses of the pointers so that each can be nulled after its delete.
  // These raw pointers belong to the base class, whose destructor runs later and would otherwise
  // see dangling values. A list that is already null passes through delete harmlessly.
  for (TSpecialReportCodesList** list :
       {&FSpecialSystemReportCodeslist, &FSpecialArmingReportCodeslist, &FSpecialDisarmingReportCodeslist,
        &FSpecialAlarmReportCodeslist, &FTroubleReportCodeslist, &FTroubleRestoreReportCodeslist}) {
    delete *list;
    *list = nullptr;
  }
  FDaylightSavingTimeScheduleList.reset();
}

void TCustomSolvanta::AfterCreateModelObjects() {
  // The inherited step has to come first, because the sizes and regions below are set on the
  // objects it leaves behind. The EEPROM manager must exist by the time its size is set.
  TVentrimaPanel_VU::AfterCreateModelObjects();
  SetBlockCounterSize(kSolvantaBlockCounterSize);
  EEpromManager()->SetEEpromSize(kSolvantaEEpromSize);
  FillDaylightSavingTimeSchedules();
}

// Counting goes through the virtual getter rather than the member, so a descendant that supplies
// its own list is counted correctly.
uint32_t TCustomSolvanta::RemoteControlPatternCount() { return CountOf(GetRemoteControlPatternList()); }
uint32_t TCustomSolvanta::PartitionNoMovementScheduleCount() {
  return CountOf(GetPartitionNoMovementScheduleList());
}
uint32_t TCustomSolvanta::DaylightSavingTimeScheduleCount() const { return CountOf(FDaylightSavingTimeScheduleList.get()); }

// ---- Own operations -----------------------------------------------------------------------------

void TCustomSolvanta::SetPartitionNoMovementSchedule(uint32_t PartitionNo, TPanelSchedule* Schedule) {
  // A null schedule leaves the area's values as they are; it does not clear them. PartitionNo is
  // passed on unchecked, so its range is a matter for the six writers.
  if (!Schedule) return;
  SetPartitionNoMovementStartA(PartitionNo, Schedule->ScheduleIntervalA().Schedule_StartTime());
  SetPartitionNoMovementEndA(PartitionNo, Schedule->ScheduleIntervalA().Schedule_EndTime());
  SetPartitionNoMovementStartB(PartitionNo, Schedule->ScheduleIntervalB().Schedule_StartTime());
  SetPartitionNoMovementEndB(PartitionNo, Schedule->ScheduleIntervalB().Schedule_EndTime());
  SetPartitionNoMovementDaysA(PartitionNo, Schedule->ScheduleIntervalA().DaysSchedules());
  SetPartitionNoMovementDaysB(PartitionNo, Schedule->ScheduleIntervalB().DaysSchedules());
}

void TCustomSolvanta::FillDaylightSavingTimeSchedules() {
  if (!FDaylightSavingTimeScheduleList) return;
  // Emptying the list first keeps a repeated fill from adding the regions on top of those already
  // there.
  FDaylightSavingTimeScheduleList->Clear();
  FDaylightSavingTimeScheduleList->AddKnownRegions();
}

void TCustomSolvanta::SetPartitionNoMovementScheduleList(TPartitionNoMovementScheduleList* Value) {
  TakeScheduleUsedFlags(GetPartitionNoMovementScheduleList(), Value);
}

void TCustomSolvanta::SetRemoteControlPatternList(TRemoteControlPatternList* Value) {
  TRemoteControlPatternList* own = GetRemoteControlPatternList();
  if (!own || !Value) return;
  // Patterns are paired by position, and the panel's list keeps its length, so surplus patterns in
  // Value are dropped. A position where either entry is missing or of another class is skipped
  // without ending the loop.
  for (int i = 0; i < own->Count() && i < Value->Count(); ++i) {
    auto* target = dynamic_cast<TRemoteControlPattern*>(own->GetItem(i));
    auto* source = dynamic_cast<TRemoteControlPattern*>(Value->GetItem(i));
    if (!target || !source) continue;
    target->SetRemoteControlPatternID(source->RemoteControlPatternID());
    target->SetButtonA(source->ButtonA());
    target->SetButtonB(source->ButtonB());
    target->SetButtonC(source->ButtonC());
    // Button BC is not reachable through the common pattern class, so each class that carries it
    // is tried in turn. For a pair that belongs to neither, both calls do nothing.
    CopyButtonBC<TOLA46_150_RemoteControlPattern>(*target, *source);
    CopyButtonBC<TOLA45_889_V210_RemoteControlPattern>(*target, *source);
  }
}

// ---- Kept operations ------------------------------------------------------------------------------

TPanelModule* TCustomSolvanta::GetZoneModule(uint32_t ZoneNo) {
  // Zero is rejected before the subtraction below, which would wrap on an unsigned number. With 32
  // zones, ZoneNo 1 reads position 0, 32 reads position 31 and 33 gives null.
  if (ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(ZoneCount())) return nullptr;
  TPanelZone* zone = FZoneList->GetItem(static_cast<int>(ZoneNo - 1));
  return zone ? zone->ZoneModule() : nullptr;
}

void TCustomSolvanta::SetZoneModule(uint32_t ZoneNo, TPanelModule* Value) {
  if (ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(ZoneCount())) return;
  if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(ZoneNo - 1))) zone->SetZoneModule(Value);
}

TPanelUser* TCustomSolvanta::GetUserAssignedToCard(const std::string& UserCardAccessSerialNOFamilly,
                                                   const std::string& UserCardAccessSerialNO) {
  TPanelUser* found = nullptr;
  if (!FUserList) return found;
  for (int i = 0; i < FUserList->Count(); ++i) {
    TPanelUser* user = FUserList->GetItem(i);
    if (auto* master = dynamic_cast<TSolvanta_SystemMaster*>(user)) {
      // The scan does not stop at a match, so a later user replaces an earlier one: if positions 2
      // and 7 hold the same card, position 7 is returned.
      if (HasCardIn(*master, UserCardAccessSerialNOFamilly, UserCardAccessSerialNO)) found = user;
    } else if (auto* regular = dynamic_cast<TSolvanta_User*>(user)) {
      if (HasCardIn(*regular, UserCardAccessSerialNOFamilly, UserCardAccessSerialNO)) found = user;
    }
  }
  return found;
}

int32_t TCustomSolvanta::CountUsersWithPermission(const platform::Guid& PermissionGUID) {
  if (!FAlarmPermissionList || !FUserList) return 0;
  const TPanelAlarmPermission* permission = FAlarmPermissionList->GetAlarmPermission(PermissionGUID);
  if (!permission) return 0;
  int32_t count = 0;
  // Starting at 1 leaves out the first entry, the place of user 1, which the system master setters
  // address.
  for (int i = 1; i < FUserList->Count(); ++i) {
    TPanelUser* user = FUserList->GetItem(i);
    uint32_t number = 0;
    if (auto* master = dynamic_cast<TSolvanta_SystemMaster*>(user))
      number = master->AlarmPermissionNo();
    else if (auto* regular = dynamic_cast<TSolvanta_User*>(user))
      number = regular->AlarmPermissionNo();
    else
      continue;
    // Users refer to a permission by number, so the GUID is resolved to a number once and then
    // compared. If it resolves to 3 and the users at positions 0, 1 and 4 hold 3, the result is 2.
    if (number == permission->No) ++count;
  }
  return count;
}

void TCustomSolvanta::FillZoneReportCodes() {
  FillZoneAlarmReportCodes();
  FillZoneAlarmRestoreReportCodes();
  FillZoneTamperReportCodes();
  FillZoneTamperRestoreReportCodes();
}

void TCustomSolvanta::FillPartitionGroup() {
  FillPartitionUsed();
  FillPartitionTimings();
  FillPartitionOptions();
  FillPartitionLabels();
  FillPartitionAutoArmTimes();
  FillPartitionHookValues();
}

void TCustomSolvanta::SetAccessPermissionList(TAccessPermissionList* Value) {
  TAccessPermissionList* own = GetAccessPermissionList();
  if (!own || !Value) return;
  // The sync must precede the loop, which reads the changed flags from the panel's own permissions
  // and not from Value.
  SyncObjectList(Value, own);
  for (int i = 0; i < own->Count(); ++i) {
    TPanelAccessPermission* permission = own->GetItem(i);
    if (permission && permission->Changed()) UpdateUsersOfAccessPermission(permission);
  }
  // The whole list is written even when nothing changed, fixed permissions included.
  // FillAccessPermissionList relies on this layout, since it skips the leading positions of the
  // stored list.
  SaveListToRecord(kSolvantaAccessPermissionRecordType, 1, *Value, kSolvantaPseudoGroup);
}

void TCustomSolvanta::FillAccessPermissionList() {
  TAccessPermissionList* own = GetAccessPermissionList();
  if (!own) return;
  TAccessPermissionList stored;
  // Loading goes into a temporary list, so a failed load returns with the panel's permissions
  // untouched.
  if (!LoadListFromRecord(kSolvantaAccessPermissionRecordType, 1, stored, kSolvantaPseudoGroup)) return;
  // Back to the fixed permissions first, so that a second fill does not add the stored ones
  // again.
  while (own->Count() > kFixedAccessPermissions) own->Delete(own->Count() - 1);
  // Continuing at the panel's own count skips the stored copies of the fixed permissions. With 2
  // kept and 5 stored, positions 2, 3 and 4 are added, giving 5 in all; with 2 or fewer stored,
  // nothing is added.
  for (int i = own->Count(); i < stored.Count(); ++i) {
    auto permission = std::make_unique<TPanelAccessPermission>();
    // The raw pointer is taken before the move, because ownership passes to the list and the
    // unique_ptr is null afterwards. A null stored entry still yields a default permission, which
    // keeps later positions aligned.
    TPanelAccessPermission* added = permission.get();
    own->Add(std::move(permission));
    if (const TPanelAccessPermission* source = stored.GetItem(i)) added->Assign(*source);
  }
}

void TCustomSolvanta::SetAccessScheduleList(TAccessScheduleList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    auto* schedule = dynamic_cast<TPanelAccessSchedule*>(Value->GetItem(i));
    if (!schedule || !schedule->Changed()) continue;
    SetAccessScheduleUsed(schedule->No, schedule->Used());
    SetAccessSchedule(schedule->No, schedule);
    // The backup value is written as 0 for each changed schedule, whatever the schedule itself
    // contains.
    SetAccessScheduleBackup(schedule->No, 0);
  }
}

void TCustomSolvanta::SetPartitionArmScheduleList(TPartitionArmScheduleList* Value) {
  TakeScheduleUsedFlags(GetPartitionArmScheduleList(), Value);
}

void TCustomSolvanta::SetPartitionDisarmScheduleList(TPartitionDisarmScheduleList* Value) {
  TakeScheduleUsedFlags(GetPartitionDisarmScheduleList(), Value);
}

// Each holiday's day, month and active flag go to a writer that does nothing in this family.
void TCustomSolvanta::SetHolidayList(THolidayList* Value) {}

void TCustomSolvanta::SetDoorGroupList(TDoorGroupList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TPanelDoorGroup* group = Value->GetItem(i);
    if (!group) continue;
    // Groups are addressed by their own ID, not by their position in Value. There is no test for
    // changes, so each group present is written on every call.
    SetDoorGroupUsed(group->DoorGroupID(), group->Used());
    SetDoorGroupDoors(group);
  }
}

void TCustomSolvanta::SetCommunicationSetting(TKRNCommunicationSetting* Value) {
  if (!Value) return;
  const TCommReportingAccountList* accounts = Value->ReportingAccountList();
  const TCommPhoneNumberList* phones = Value->CommPhoneNumberList();
  // Without system options, AccountFollows counts as off and the area count applies.
  const bool accountFollows = SysOptions() && SysOptions()->RestrictOptions()->AccountFollows();
  const int n = accountFollows ? phones->Count() : PartitionCount();
  // The account list is a second bound beside n. With 4 phone numbers, 8 areas and 8 accounts, 4
  // accounts are considered when AccountFollows is on and 8 when it is off.
  for (int i = 0; i < n && i < accounts->Count(); ++i) {
    TCommReportingAccount* account = accounts->GetItem(i);
    if (!account || !account->Changed()) continue;
    SetReportingAccountNumber(account->No, account->Comm_ReportingAccountNum());
    SetReportingAccountUsed(account->No, account->Used());
  }
  for (int i = 0; i < phones->Count(); ++i) {
    TCommPhoneNumber* phone = phones->GetItem(i);
    if (!phone || !phone->Changed()) continue;
    SetPhoneNumberReportingFormat(phone->No, phone->Comm_ReportingFormat());
    SetCentralPhoneNumber(phone->No, phone->Comm_PhoneNumber());
    SetPhoneNumberUsed(phone->No, phone->Used());
  }
}

void TCustomSolvanta::SetDoorModuleMissing(uint32_t DoorNo, bool Missing) {
  TDoorList* doors = GetDoorList();
  if (!doors || DoorNo == 0 || DoorNo > static_cast<uint32_t>(doors->Count()) || !ModuleList()) return;
  TPanelDoor* door = doors->GetItem(static_cast<int>(DoorNo - 1));
  if (!door) return;
  for (int i = 0; i < ModuleList()->Count(); ++i) {
    TPanelModule* module = ModuleList()->GetItem(i);
    // Door and module are linked only by serial number. The loop goes on after a match, so modules
    // sharing the serial all take the flag.
    if (module && module->SerialNo() == door->DoorSerialNo()) module->SetMissing(Missing);
  }
}

void TCustomSolvanta::SetPartitionUsed(uint32_t RecordNo, bool Used) {
  // An out-of-range number returns before the record store is reached, so no area record is
  // touched for it. Without a record store, the flag changes in memory only.
  if (RecordNo == 0 || RecordNo > static_cast<uint32_t>(PartitionCount())) return;
  if (TBasePanelPartition* area = FPartitionList->GetItem(static_cast<int>(RecordNo - 1))) area->SetUsed(Used);
  if (DSMan()) DSMan()->SetRecord(kSolvantaAreaRecordType, RecordNo, kSolvantaPseudoGroup, Used);
}

void TCustomSolvanta::FillUserUsed() {
  if (!FUserList) return;
  for (int i = 0; i < FUserList->Count(); ++i)
    if (TPanelUser* user = FUserList->GetItem(i)) user->SetUsed(true);
}

void TCustomSolvanta::FillPartitionUsed() {
  if (!FPartitionList) return;
  // The flag is set directly on each area and not through SetPartitionUsed, so this fill writes
  // nothing to the record store.
  for (int i = 0; i < FPartitionList->Count(); ++i)
    if (TBasePanelPartition* area = FPartitionList->GetItem(i)) area->SetUsed(true);
}

void TCustomSolvanta::SetSystemMasterCode(const std::string& Code) { SetUserCode(1, Code); }

void TCustomSolvanta::SetSystemMasterLabel(const std::string& Label) { SetUserLabel(1, Label); }

}  // namespace panel
