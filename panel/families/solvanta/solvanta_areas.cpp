// The areas of the Solvanta panel (a record-bound list whose items read and write their own
// records; the panel hands lists, items and labels to it) and what the logged-in panel user may
// see: the UserHasAccess flag of every area, door, access level, alarm permission and zone.
#include <algorithm>

#include "netmsg/persistent_stream.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/doors.h"
#include "panel/items/pc_rights.h"
#include "panel/items/record_areas.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/zones.h"

namespace panel {

namespace {

void SetAccess(const foundation::THalvionObjectList* List, bool Value) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i)
    if (foundation::THalvionObject* item = List->GetItem(i)) item->UserHasAccess = Value;
}

bool Contains(const std::vector<uint32_t>& DoorNos, uint32_t DoorNo) {
  return std::find(DoorNos.begin(), DoorNos.end(), DoorNo) != DoorNos.end();
}

}  // namespace

// ---- Areas --------------------------------------------------------------------------------------

void TSolvanta::SetPartitionList(TPartitionList* Value) {
  auto* own = dynamic_cast<TSolvantaAreaList*>(FPartitionList.get());
  const auto* given = dynamic_cast<const TSolvantaAreaList*>(Value);
  if (own && given) own->SetList(*given);
}

void TSolvanta::SetPartition(TBasePanelPartition* tmpPartition, bool /*IsDefault*/) {
  const auto* source = dynamic_cast<const TSolvanta_RecordArea_V2*>(tmpPartition);
  auto* areas = dynamic_cast<TSolvantaAreaList*>(FPartitionList.get());
  if (!source || !areas || source->ItemIndex >= static_cast<uint32_t>(areas->Count())) return;
  if (TSolvanta_RecordArea_V2* area = areas->GetArea(static_cast<int>(source->ItemIndex))) area->SetRecord(source);
}

void TSolvanta::SetPartitionLabel(int32_t PartitionNo, const std::string& Value) {
  if (!FPartitionList || PartitionNo <= 0 || PartitionNo > FPartitionList->Count()) return;
  TBasePanelPartition* area = FPartitionList->GetItem(PartitionNo - 1);
  const std::u16string label = netmsg::Utf8ToWide(Value);
  if (!area || area->PartitionLabel() == label) return;
  area->SetPartitionLabel(label);
  if (auto* recordArea = dynamic_cast<TSolvanta_RecordArea_V2*>(area)) recordArea->SetRecord_Label();
}

// ---- The logged-in user -------------------------------------------------------------------------

TPanelUser* TSolvanta::GetLoggedInUser() {
  if (!OnGetUserLoginPsw || !FUserList) return nullptr;
  std::u16string login, password;
  OnGetUserLoginPsw(this, login, password);
  return FUserList->GetUser(login, password);
}

TPCRightProfile* TSolvanta::GetUserPCRightProfile(const std::u16string& UserLogin, const std::u16string& UserPsw) {
  if (!FUserList || !FPCRightProfileList) return nullptr;
  const auto* user = dynamic_cast<const TSolvanta_User*>(FUserList->GetUser(UserLogin, UserPsw));
  if (!user) return nullptr;
  return dynamic_cast<TPCRightProfile*>(FPCRightProfileList->GetItemsWithNo(user->PCRightsProfileNo()));
}

foundation::THalvionObject* TSolvanta::FindAccessLevel(uint32_t RecordIndx) const {
  if (!FAccessLevelList) return nullptr;
  for (int i = 0; i < FAccessLevelList->Count(); ++i)
    if (auto* level = dynamic_cast<foundation::TCustomHalvionObject*>(FAccessLevelList->GetItem(i));
        level && level->RecordIndex == RecordIndx)
      return level;
  return nullptr;
}

void TSolvanta::UpdateUserAccess() {
  // Without a logged-in user (the installer) every item stays as it is.
  TPanelUser* loggedIn = GetLoggedInUser();
  if (!loggedIn) return;
  const foundation::THalvionObjectList* lists[] = {FPartitionList.get(), FDoorList.get(), FAccessLevelList.get(),
                                                   FAlarmPermissionList.get(), FZoneList.get()};
  const bool master = dynamic_cast<TSolvanta_SystemMaster*>(loggedIn) != nullptr;
  const auto* user = dynamic_cast<const TSolvanta_User*>(loggedIn);
  // The master sees everything. Whatever is not granted below ends false, so that nothing an
  // earlier, wider login left visible stays so; a user of another class sees nothing.
  for (const auto* list : lists) SetAccess(list, master);
  if (!user) return;

  const auto* permission = FAlarmPermissionList ? dynamic_cast<const TSolvanta_AlarmPermission*>(
                                                      FAlarmPermissionList->GetItemsWithNo(user->AlarmPermissionNo()))
                                                : nullptr;
  const foundation::THalvionObject* level = FindAccessLevel(user->AccessRights_RecordIndx());
  const std::vector<uint32_t> levelDoors = level ? AccessLevelDoorNos(level) : std::vector<uint32_t>{};
  auto granted = [permission](size_t Area) { return permission && Area < 32 && permission->AreaAssignment()[Area]; };

  // 1. Areas: a used area that the permission assigns.
  if (FPartitionList)
    for (int i = 0; i < FPartitionList->Count(); ++i)
      if (TBasePanelPartition* area = FPartitionList->GetItem(i))
        area->UserHasAccess = area->Used() && granted(static_cast<size_t>(i));

  // 2. Doors: a used door of the access level.
  if (FDoorList && level)
    for (int i = 0; i < FDoorList->Count(); ++i)
      if (TPanelDoor* door = FDoorList->GetItem(i))
        door->UserHasAccess = door->Used() && Contains(levelDoors, door->DoorNo());

  // 3. Access levels: one whose every door the user's level holds.
  if (FAccessLevelList && level)
    for (int i = 0; i < FAccessLevelList->Count(); ++i)
      if (foundation::THalvionObject* other = FAccessLevelList->GetItem(i)) {
        const std::vector<uint32_t> doors = AccessLevelDoorNos(other);
        other->UserHasAccess = std::all_of(doors.begin(), doors.end(),
                                           [&](uint32_t DoorNo) { return Contains(levelDoors, DoorNo); });
      }

  // 4. Alarm permissions: the user's own, and a used one that reaches no area the user's
  // does not.
  if (FAlarmPermissionList && permission)
    for (int i = 0; i < FAlarmPermissionList->Count(); ++i) {
      auto* other = dynamic_cast<TSolvanta_AlarmPermission*>(FAlarmPermissionList->GetItem(i));
      if (!other) continue;
      bool within = true;
      for (size_t area = 0; area < 32; ++area)
        if (other->AreaAssignment()[area] && !permission->AreaAssignment()[area]) within = false;
      other->UserHasAccess = other == permission || (other->Used() && within);
    }

  // 5. Zones: a zone without an area, and a used zone in an area the permission assigns.
  if (FZoneList)
    for (int i = 0; i < FZoneList->Count(); ++i) {
      auto* zone = dynamic_cast<TKRNZone*>(FZoneList->GetItem(i));
      if (!zone) continue;
      const auto area = static_cast<size_t>(zone->ZonePartition());
      zone->UserHasAccess = area == 0 || (zone->Used() && area <= 32 && granted(area - 1));
    }
}

}  // namespace panel
