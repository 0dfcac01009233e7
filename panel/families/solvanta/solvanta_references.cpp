// References between the Solvanta lists kept valid: when the user deletes (marks unused) an item
// that other items refer to by number, every such reference is rewritten to the list's fall-back
// and the referring item is written through its own set operation; when the user adds a door or
// an area, the logged-in user's own access level or user group is extended so that the user
// keeps seeing it. The handlers run inside the list operation that deletes or adds the item.
//
// Filling the panel detaches them first and attaches them last (FillThePanel): a fill marks
// items used and unused as the store says, and a handler running then would write the other
// lists' values as they stood before the fill over the records being read.
#include "netmsg/object_model/halvion_object.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/access_levels.h"
#include "panel/items/access_permissions.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/area_profiles.h"
#include "panel/items/door_groups.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/record_areas.h"
#include "panel/items/schedules.h"
#include "panel/items/solvanta_remote_patterns.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/zones.h"
#include "panel/options/record_items.h"
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"
#include "panel/options/system_options_containers.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace panel {

namespace {

using TReferenceObject = foundation::THalvionObject;

// A user's access level when the level it had is deleted: no access.
constexpr uint32_t kNoAccessLevelIndex = 255;

// Every item of List that is a T, in list order.
template <class T>
void ForEachReferringItem(const foundation::THalvionObjectList* List, const std::function<void(T&)>& Use) {
  // A list that does not exist counts as one without referring items, so the handlers can pass
  // their lists without testing them first.
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i)
    if (auto* item = dynamic_cast<T*>(List->GetItem(i))) Use(*item);
}

// The number of the list's "None" entry (item 0) that replaces the references to Deleted;
// nothing without a deleted item, for a list without such an entry, or for the entry itself.
std::optional<uint8_t> NoneReplacement(const TRecordBoundList* List, const TReferenceObject* Deleted) {
  // The result is optional because the entry's own number may be 0. Callers have to test whether
  // there is a value, not whether the value is non-zero.
  if (!Deleted || !List || !List->HasNoneEntry() || List->Count() == 0) return std::nullopt;
  const TReferenceObject* none = List->GetItem(0);
  // Deleting the "None" entry itself gives no replacement, since the references would be set to
  // the number they already hold.
  if (!none || none->No == Deleted->No) return std::nullopt;
  return static_cast<uint8_t>(none->No);
}

// A reference by number to the deleted item.
bool SameNumber(uint32_t Reference, const TReferenceObject& Deleted) { return Reference == Deleted.No; }

}  // namespace

// ---- Attaching and detaching -------------------------------------------------------------------------

void TSolvanta::DetachListHandlers() {
  // The casts bring lists of different classes to one pointer type, which the braced list needs. A
  // list that has not been created is skipped.
  for (foundation::THalvionObjectList* list :
       {static_cast<foundation::THalvionObjectList*>(FScheduleList.get()),
        static_cast<foundation::THalvionObjectList*>(FDoorGroupList.get()),
        static_cast<foundation::THalvionObjectList*>(FAlarmPermissionList.get()),
        static_cast<foundation::THalvionObjectList*>(FRemoteControlPatternList.get()),
        static_cast<foundation::THalvionObjectList*>(FAccessLevelList.get()),
        static_cast<foundation::THalvionObjectList*>(FSolvanta_AreaProfileList.get()),
        static_cast<foundation::THalvionObjectList*>(FSolvanta_CallDirectionAreaList.get()),
        static_cast<foundation::THalvionObjectList*>(FSolvanta_CallDirectionProfileList.get()),
        static_cast<foundation::THalvionObjectList*>(FSolvanta_CommIPReceiverList.get()),
        // Their handlers rewrite the channels and paths, which the fill reads after them.
        static_cast<foundation::THalvionObjectList*>(FSolvanta_AccountProfileList.get()),
        static_cast<foundation::THalvionObjectList*>(FSolvanta_ReportingEventGroupProfileList.get()),
        static_cast<foundation::THalvionObjectList*>(FSolvanta_ReportingChannelList.get())})
    if (list) list->OnDeletedObject = nullptr;
  // Areas and doors are kept apart because they also have an add handler. Both must be off during
  // a fill, or each item marked used could extend the logged-in user's rights.
  for (foundation::THalvionObjectList* list : {static_cast<foundation::THalvionObjectList*>(FPartitionList.get()),
                                               static_cast<foundation::THalvionObjectList*>(FDoorList.get())})
    if (list) {
      list->OnDeletedObject = nullptr;
      list->OnAddObject = nullptr;
    }
}

void TSolvanta::AttachListHandlers() {
  using Handler = void (TSolvanta::*)(TReferenceObject*);
  // The lambdas capture the panel's address and the member pointers by value. The pointers
  // therefore outlast this call, and the panel has to exist for as long as a list can call its
  // handler.
  const auto attach = [this](foundation::THalvionObjectList* List, Handler Deleted, Handler Added) {
    if (!List) return;
    List->OnDeletedObject = [this, Deleted](TReferenceObject* Item) { (this->*Deleted)(Item); };
    // Without an Added handler the list's OnAddObject is left alone rather than cleared.
    if (Added) List->OnAddObject = [this, Added](TReferenceObject* Item) { (this->*Added)(Item); };
  };
  attach(FScheduleList.get(), &TSolvanta::OnScheduleDeleted, nullptr);
  attach(FDoorGroupList.get(), &TSolvanta::OnDoorGroupDeleted, nullptr);
  attach(FAlarmPermissionList.get(), &TSolvanta::OnUserGroupDeleted, nullptr);
  attach(FPartitionList.get(), &TSolvanta::OnAreaDeleted, &TSolvanta::OnAreaAdded);
  attach(FRemoteControlPatternList.get(), &TSolvanta::OnRemotePatternDeleted, nullptr);
  attach(FDoorList.get(), &TSolvanta::OnDoorDeleted, &TSolvanta::OnDoorAdded);
  attach(FSolvanta_AreaProfileList.get(), &TSolvanta::OnAreaProfileDeleted, nullptr);
  attach(FAccessLevelList.get(), &TSolvanta::OnAccessLevelDeleted, nullptr);
  attach(FSolvanta_CallDirectionProfileList.get(), &TSolvanta::OnCallDirectionProfileDeleted, nullptr);
  attach(FSolvanta_CallDirectionAreaList.get(), &TSolvanta::OnCallDirectionAreaDeleted, nullptr);
  attach(FSolvanta_CommIPReceiverList.get(), &TSolvanta::OnIPReceiverDeleted, nullptr);
  attach(FSolvanta_IPReportingAccountList.get(), &TSolvanta::OnIPReportingAccountDeleted, nullptr);
  // Set-up attaches these too; the fill took them off.
  attach(FSolvanta_AccountProfileList.get(), &TSolvanta::OnAccountProfileDeleted, nullptr);
  attach(FSolvanta_ReportingEventGroupProfileList.get(), &TSolvanta::OnReportingEventGroupProfileDeleted, nullptr);
  attach(FSolvanta_ReportingChannelList.get(), &TSolvanta::OnReportingChannelDeleted, nullptr);
}

// ---- Schedules, doors, door groups, user groups ------------------------------------------------------

void TSolvanta::OnScheduleDeleted(TReferenceObject* Sender) {
  // The fall-back is found by its position in the list, but references are set to its number,
  // which is read from the item and not assumed to be 255.
  constexpr int kNoAccessIndex = 255;
  // Position 255 exists only from 256 entries on. A shorter list has no fall-back, and the
  // references are then left unchanged.
  if (!Sender || !FScheduleList || FScheduleList->Count() <= kNoAccessIndex) return;
  const TReferenceObject* noAccess = FScheduleList->GetItem(kNoAccessIndex);
  if (!noAccess) return;
  const uint32_t replacement = noAccess->No;
  const uint32_t number = Sender->No;
  // "No Access" itself is the fall-back: nothing refers to it that could move.
  if (number == replacement) return;
  ForEachReferringItem<TSolvanta_AlarmPermission>(FAlarmPermissionList.get(), [&](TSolvanta_AlarmPermission& Group) {
    if (Group.CodeEntrySchedule() != number) return;
    Group.SetCodeEntrySchedule(replacement);
    SetAlarmPermission(&Group);
  });
  ForEachReferringItem<TSolvanta_PanelDoor>(FDoorList.get(), [&](TSolvanta_PanelDoor& Door) {
    if (Door.UnlockScheduleGroup() != number) return;
    Door.SetUnlockScheduleGroup(replacement);
    SetDoor(&Door, false);
  });
  // Access levels are handled differently from the groups and doors above: the schedule is named
  // by its list index, not its number, and each used level is written back without first testing
  // whether it referred to the schedule.
  ForEachReferringItem<TBaseAccessLevel>(FAccessLevelList.get(), [&](TBaseAccessLevel& Level) {
    if (!Level.Used()) return;
    Level.RemoveSchedule(Sender->ItemIndex, true);
    SetAccessLevel(&Level);
  });
  ForEachReferringItem<TSolvantaAreaProfile>(FSolvanta_AreaProfileList.get(), [&](TSolvantaAreaProfile& Profile) {
    if (!Profile.Used()) return;
    // The schedule numbers in a profile are signed. Without the test for negative values, -1 would
    // turn into 4294967295 in the comparison instead of simply meaning no match.
    const auto matches = [number](int32_t Value) { return Value >= 0 && static_cast<uint32_t>(Value) == number; };
    const auto value = static_cast<int32_t>(replacement);
    TSolvantaAreaProfile_AutoArming& arming = Profile.AutoArming();
    TSolvantaAreaProfile_ArmDisarmReportSched& reports = Profile.ArmDisarmReportSched();
    // The four schedule references are independent of one another, and each match is written at
    // once. A profile that uses the deleted schedule in two places is therefore written twice.
    if (matches(arming.ArmDisarmScheduleNo())) {
      arming.SetArmDisarmScheduleNo(value);
      Profile.SetRecord(&Profile);
    }
    if (matches(arming.NoMovementScheduleNo())) {
      arming.SetNoMovementScheduleNo(value);
      Profile.SetRecord(&Profile);
    }
    if (matches(reports.ArmingReportScheduleNo())) {
      reports.SetArmingReportScheduleNo(value);
      Profile.SetRecord(&Profile);
    }
    if (matches(reports.DisarmingReportScheduleNo())) {
      reports.SetDisarmingReportScheduleNo(value);
      Profile.SetRecord(&Profile);
    }
  });
}

void TSolvanta::OnDoorDeleted(TReferenceObject* Sender) {
  if (!Sender) return;
  ForEachReferringItem<TBaseAccessLevel>(FAccessLevelList.get(), [&](TBaseAccessLevel& Level) {
    // Read-only and unused levels are passed over. The others are written back whether or not they
    // contained the door.
    if (Level.ReadOnly || !Level.Used()) return;
    Level.RemoveDoor(Sender->No, true, false);
    Level.SetRecord(&Level);
  });
}

void TSolvanta::OnDoorAdded(TReferenceObject* Sender) {
  if (!Sender || !FAccessLevelList) return;
  const auto* user = dynamic_cast<const TSolvanta_User*>(GetLoggedInUser());
  // Nothing is extended if nobody is logged in, if the user is of another class, or for user
  // numbers 0 and 1.
  if (!user || user->UserNo() <= 1) return;
  // The user refers to the level by record index, not by number. The level may be shared, so the
  // new door also reaches other users who have it.
  TBaseAccessLevel* level = FAccessLevelList->GetItemsWithRecordIndx(user->AccessRights_RecordIndx());
  if (!level) return;
  level->AddDoor(Sender->No);
  level->SetRecord(level);
}

void TSolvanta::OnDoorGroupDeleted(TReferenceObject* Sender) {
  // Item 0 serves as the fall-back, so a list with no more than that one entry has nothing to move
  // references away from.
  if (!Sender || !FDoorGroupList || FDoorGroupList->Count() <= 1) return;
  const TPanelDoorGroup* none = FDoorGroupList->GetItem(0);
  if (!none) return;
  ForEachReferringItem<TSolvanta_AlarmPermission>(FAlarmPermissionList.get(), [&](TSolvanta_AlarmPermission& Group) {
    if (!SameNumber(Group.AccessPermission().DoorGroup().No, *Sender)) return;
    // The group's permission takes the door group object itself, although the test above goes by
    // number. SetAlarmPermission then writes the whole user group.
    Group.AccessPermission().SetDoorGroup(none);
    SetAlarmPermission(&Group);
  });
}

void TSolvanta::OnUserGroupDeleted(TReferenceObject* Sender) {
  if (!Sender || !FAlarmPermissionList || FAlarmPermissionList->Count() <= 1) return;
  // The fall-back is again the entry at position 0, and users get its number rather than its
  // position.
  const TReferenceObject* none = FAlarmPermissionList->GetItem(0);
  if (!none) return;
  ForEachReferringItem<TSolvanta_User>(FUserList.get(), [&](TSolvanta_User& User) {
    if (!SameNumber(User.AlarmPermissionNo(), *Sender)) return;
    User.SetAlarmPermissionNo(none->No);
    SetUser(&User, false);
  });
}

// ---- Areas -------------------------------------------------------------------------------------------

void TSolvanta::OnAreaDeleted(TReferenceObject* Sender) {
  // Area numbers start at 1. Without this test, number 0 would wrap to 4294967295 when 1 is
  // subtracted for the flag.
  if (!Sender || Sender->No < 1) return;
  const uint32_t number = Sender->No;
  // Assignments are kept as zero-based flags, so area 1 is flag 0 and area 32 is flag 31.
  const uint32_t flag = number - 1;
  // Zones hold the area's number instead of a flag. That is why they are dealt with before the
  // limit of 32 flags is tested.
  ForEachReferringItem<TKRNZone>(FZoneList.get(), [&](TKRNZone& Zone) {
    if (static_cast<uint32_t>(Zone.ZonePartition()) != number) return;
    Zone.SetZonePartition(TKRNZonePartitions::znNoteUsed);
    SetZone(&Zone, false);
  });
  // From area 33 on, the flag would be 32 or more and lie outside the assignments indexed below,
  // so only the zones are updated for such an area.
  if (flag >= 32) return;
  // In memory only: the next virtual-input write stores them.
  ForEachReferringItem<TSolvanta_VirtualInput>(FSolvanta_VirtualInputList.get(), [&](TSolvanta_VirtualInput& Input) {
    if (!Input.AreaAssignment()[flag]) return;
    // The assignment is copied, changed and handed back through the setter, so the item receives
    // the complete new set in one call.
    TSolvantaPartitionOptions areas = Input.AreaAssignment();
    areas[flag] = false;
    Input.SetAreaAssignment(areas);
  });
  ForEachReferringItem<TSolvanta_PanelDoor>(FDoorList.get(), [&](TSolvanta_PanelDoor& Door) {
    if (!Door.AreaAssignment()[flag]) return;
    TSolvantaPartitionOptions areas = Door.AreaAssignment();
    areas[flag] = false;
    Door.SetAreaAssignment(areas);
    SetDoor(&Door, false);
  });
  // The walk starts at position 2, so the first two user groups keep their assignments. This is
  // also why the helper for whole lists is not used here.
  if (FAlarmPermissionList)
    for (int i = 2; i < FAlarmPermissionList->Count(); ++i) {
      auto* group = dynamic_cast<TSolvanta_AlarmPermission*>(FAlarmPermissionList->GetItem(i));
      if (!group || !group->GetAreaAssignmentItem(static_cast<int>(flag))) continue;
      group->SetAreaAssignmentItem(static_cast<int>(flag), false);
      SetAlarmPermission(group);
    }
  // Areas can be assigned to other areas too. These calls take the area number, not the zero-based
  // flag used for the groups, so the two must not be exchanged.
  auto* areas = dynamic_cast<TSolvantaAreaList*>(FPartitionList.get());
  if (!areas) return;
  for (int i = 0; i < areas->Count(); ++i) {
    TSolvanta_RecordArea_V2* area = areas->GetArea(i);
    if (!area || !area->Used() || !area->GetAreaAssignment(number)) continue;
    area->SetAreaAssignment(number, false);
    area->SetRecord(area);
  }
}

void TSolvanta::OnAreaAdded(TReferenceObject* Sender) {
  if (!Sender || !FAlarmPermissionList) return;
  const auto* user = dynamic_cast<const TSolvanta_User*>(GetLoggedInUser());
  if (!user || user->UserNo() <= 1) return;
  // The user's group is looked up by number, whereas OnDoorAdded finds the access level by record
  // index. Other users in the same group gain the area as well.
  auto* group = dynamic_cast<TSolvanta_AlarmPermission*>(FAlarmPermissionList->GetItemsWithNo(user->AlarmPermissionNo()));
  if (!group) return;
  // The flag to set comes from the new area's list index, which needs no subtraction.
  group->SetAreaAssignmentItem(static_cast<int>(Sender->ItemIndex), true);
  SetAlarmPermission(group);
}

// ---- Users' references ---------------------------------------------------------------------------------

void TSolvanta::OnRemotePatternDeleted(TReferenceObject* Sender) {
  if (!Sender || !FUserList) return;
  // Both pattern bytes of group 2 refer to the pattern list; neither may keep a deleted one.
  for (int i = 0; i < FUserList->Count(); ++i) {
    TPanelUser* user = FUserList->GetItem(i);
    // Both values are read before either is rewritten, so the first write cannot affect the second
    // comparison. A user with the deleted pattern in both places gets two writes.
    uint32_t first = 0, second = 0;
    // Regular users and the system master offer the same two getters but are tested as separate
    // classes. A null entry fails both casts and reaches the continue, so the user is known to
    // exist further down.
    if (const auto* regular = dynamic_cast<const TSolvanta_User*>(user)) {
      first = regular->UserPatternRemoteNo1();
      second = regular->UserPatternRemoteNo2();
    } else if (const auto* master = dynamic_cast<const TSolvanta_SystemMaster*>(user)) {
      first = master->UserPatternRemoteNo1();
      second = master->UserPatternRemoteNo2();
    } else {
      continue;
    }
    // The change goes through the setter for that one pattern, addressed by user number, with 0 as
    // the fall-back.
    if (SameNumber(first, *Sender)) SetUserRemotePattern1(user->UserNo(), 0);
    if (SameNumber(second, *Sender)) SetUserRemotePattern2(user->UserNo(), 0);
  }
}

void TSolvanta::OnAccessLevelDeleted(TReferenceObject* Sender) {
  // The cast is needed because users refer to an access level by its record index. Comparing the
  // item's number, as the other handlers do, would test the wrong value.
  const auto* level = dynamic_cast<const TBaseAccessLevel*>(Sender);
  if (!level) return;
  ForEachReferringItem<TSolvanta_User>(FUserList.get(), [&](TSolvanta_User& User) {
    if (User.AccessRights_RecordIndx() != level->RecordIndex) return;
    // The fall-back is a fixed index and not an entry looked up in the list, so it works whatever
    // the list holds.
    User.SetAccessRights_RecordIndx(kNoAccessLevelIndex);
    SetUser(&User, false);
  });
}

// ---- Area profiles and call direction ------------------------------------------------------------------

void TSolvanta::OnAreaProfileDeleted(TReferenceObject* Sender) {
  auto* areas = dynamic_cast<TSolvantaAreaList*>(FPartitionList.get());
  if (!Sender || !areas) return;
  for (int i = 0; i < areas->Count(); ++i) {
    TSolvanta_RecordArea_V2* area = areas->GetArea(i);
    if (!area || !area->Used() || !SameNumber(area->AreaProfileNo(), *Sender)) continue;
    // Areas fall back to profile 1, not to a "None" entry: a used area on profile 4 moves to 1
    // when 4 is deleted.
    area->SetAreaProfileNo(1);
    area->SetRecord(area);
  }
}

void TSolvanta::OnCallDirectionProfileDeleted(TReferenceObject* Sender) {
  if (!Sender) return;
  // A fixed value stands for no profile, so the references never move to some other real profile.
  constexpr uint8_t kNoProfile = 255;
  // The areas are treated only if the list's class is exactly the V2 area class. Otherwise this
  // part is skipped, and the system options below are still checked.
  if (auto* areas = dynamic_cast<TSolvantaAreaList*>(FPartitionList.get());
      areas && areas->ClassRef() == &TSolvanta_RecordArea_V2::StaticClassInfo())
    for (int i = 0; i < areas->Count(); ++i) {
      TSolvanta_RecordArea_V2* area = areas->GetArea(i);
      if (!area) continue;
      TSolvanta_CallDirectionArea& direction = area->CallDirectionArea();
      // The three references are tested one by one, since an area can name the same profile for
      // more than one kind of event.
      if (SameNumber(direction.CallDirectionArmDisarmProfileNo(), *Sender))
        direction.SetCallDirectionArmDisarmProfileNo(kNoProfile);
      if (SameNumber(direction.CallDirectionAlarmRestoreProfileNo(), *Sender))
        direction.SetCallDirectionAlarmRestoreProfileNo(kNoProfile);
      if (SameNumber(direction.CallDirectionTamperRestoreProfileNo(), *Sender))
        direction.SetCallDirectionTamperRestoreProfileNo(kNoProfile);
    }
  // The system options hold two further references to the same profiles. They come last, so
  // returning here when there are none skips nothing else.
  if (!FSolvanta_SystemOptions) return;
  if (SameNumber(FSolvanta_SystemOptions->EventCallSpecialReporting(), *Sender))
    FSolvanta_SystemOptions->SetEventCallSpecialReporting(kNoProfile);
  if (SameNumber(FSolvanta_SystemOptions->EventCallSystemTroubleRestore(), *Sender))
    FSolvanta_SystemOptions->SetEventCallSystemTroubleRestore(kNoProfile);
}

void TSolvanta::OnCallDirectionAreaDeleted(TReferenceObject* Sender) {
  if (!Sender || !FSolvanta_CallDirectionAreaList) return;
  // The deleted entry belongs to the list that is walked next, so its number is taken once
  // beforehand and the lambda holds a copy of it. Entries for that area number move to area 1.
  const uint32_t number = Sender->No;
  ForEachReferringItem<TSolvanta_CallDirectionArea>(FSolvanta_CallDirectionAreaList.get(),
                                                    [number](TSolvanta_CallDirectionArea& Entry) {
                                                      if (Entry.AreaNo() == number) Entry.SetAreaNo(1);
                                                    });
}

// ---- Reporting -----------------------------------------------------------------------------------------

void TSolvanta::OnAccountProfileDeleted(TReferenceObject* Sender) {
  // No value means that there is no "None" entry to move to, or that the deleted item is that
  // entry. The channels then keep their references.
  const std::optional<uint8_t> none = NoneReplacement(FSolvanta_AccountProfileList.get(), Sender);
  if (!none) return;
  ForEachReferringItem<TSolvanta_ReportingChannel>(FSolvanta_ReportingChannelList.get(),
                                                   [&](TSolvanta_ReportingChannel& Channel) {
                                                     if (!SameNumber(Channel.AccountProfile(), *Sender)) return;
                                                     Channel.SetAccountProfile(*none);
                                                     SetSolvanta_ReportingChannel(&Channel);
                                                   });
}

void TSolvanta::OnIPReceiverDeleted(TReferenceObject* Sender) {
  const std::optional<uint8_t> none = NoneReplacement(FSolvanta_CommIPReceiverList.get(), Sender);
  if (!none) return;
  ForEachReferringItem<TSolvanta_ReportingChannel>(FSolvanta_ReportingChannelList.get(),
                                                   [&](TSolvanta_ReportingChannel& Channel) {
                                                     // A medium record number has a meaning only together
                                                     // with its record type. When receiver 3 is deleted,
                                                     // a channel with number 3 but another type refers to
                                                     // something else and must stay as it is.
                                                     if (Channel.MediumInfoRecType() != kIPReceiverRecordType ||
                                                         !SameNumber(Channel.MediumInfoRecNumber(), *Sender))
                                                       return;
                                                     Channel.SetMediumInfoRecNumber(*none);
                                                     SetSolvanta_ReportingChannel(&Channel);
                                                   });
}

void TSolvanta::OnReportingEventGroupProfileDeleted(TReferenceObject* Sender) {
  const std::optional<uint8_t> none = NoneReplacement(FSolvanta_ReportingEventGroupProfileList.get(), Sender);
  if (!none) return;
  // Only paths that named the deleted profile are changed and written; the others cause no record
  // traffic.
  ForEachReferringItem<TSolvanta_ReportingPath>(FSolvanta_ReportingPathsList.get(), [&](TSolvanta_ReportingPath& Path) {
    if (!SameNumber(Path.ReportingEventGroupProfile(), *Sender)) return;
    Path.SetReportingEventGroupProfile(*none);
    SetSolvanta_ReportingPath(&Path);
  });
}

void TSolvanta::OnReportingChannelDeleted(TReferenceObject* Sender) {
  const std::optional<uint8_t> none = NoneReplacement(FSolvanta_ReportingChannelList.get(), Sender);
  if (!none) return;
  const uint8_t value = *none;
  ForEachReferringItem<TSolvanta_ReportingPath>(FSolvanta_ReportingPathsList.get(), [&](TSolvanta_ReportingPath& Path) {
    // Collects the outcome of all four slots, so that a path is written once at the end and not
    // once for each replaced slot.
    bool changed = false;
    // The setter is passed as a member pointer so that the four slots share one rule. Each slot is
    // judged by its own current value.
    const auto replace = [&](uint8_t Current, void (TSolvanta_ReportingPath::*Set)(uint8_t)) {
      if (!SameNumber(Current, *Sender)) return;
      (Path.*Set)(value);
      changed = true;
    };
    // If channel 7 is deleted and a path has it as primary and as second backup, both slots get
    // the "None" number, the other two stay, and one write follows.
    replace(Path.PrimaryChannel(), &TSolvanta_ReportingPath::SetPrimaryChannel);
    replace(Path.Backup1(), &TSolvanta_ReportingPath::SetBackup1);
    replace(Path.Backup2(), &TSolvanta_ReportingPath::SetBackup2);
    replace(Path.Backup3(), &TSolvanta_ReportingPath::SetBackup3);
    if (changed) SetSolvanta_ReportingPath(&Path);
  });
}

}  // namespace panel
