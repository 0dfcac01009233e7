/*
 * Moves an access level between its object and the groups of its panel record, and passes the
 * panel's own access-level calls on to its list. Reads go through ReadGroup and fill the flags,
 * label, door schedules and door list; stores mostly read a group, change some bytes and write it
 * back through WriteGroup. SetRecord is the full store and depends on the change mark, while
 * RemoveDoor and RemoveSchedule store just the groups they affect. Both directions share the
 * record store DSMan and the level's RecordIndex, and the stores do nothing unless Writable holds.
 */
#include "panel/families/solvanta/solvanta_access_levels.h"

#include <algorithm>
#include <span>

#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/record_types.h"

namespace panel {

NX_DEFINE_CLASS(TSolvantaAccessLevel)

namespace {

constexpr uint32_t kMembershipGroup = 0;
constexpr uint32_t kFirstScheduleGroup = 1;
constexpr uint32_t kLastScheduleGroup = 16;
constexpr uint32_t kFlagsGroup = 17;
constexpr uint32_t kLabelGroup = 18;
constexpr size_t kMembershipLength = 32;
constexpr size_t kDoorsPerScheduleGroup = 16;
// Both layouts end at this door: 16 schedule groups of 16 bytes, and 32 membership bytes of 8
// bits.
constexpr uint32_t kMaxDoors = 256;

// Doors count from 1: door 20 is bit 3 of byte 2. A door past the end of DA reads as not in the
// level, and so does door 0, whose index wraps far beyond it.
bool DoorBit(const TDynArray& DA, uint32_t DoorNo) {
  const size_t byte = (DoorNo - 1) / 8;
  return byte < DA.size() && (DA[byte] >> ((DoorNo - 1) % 8) & 1u) != 0;
}

void SetDoorBit(TDynArray& DA, uint32_t DoorNo, bool On) {
  const size_t byte = (DoorNo - 1) / 8;
  if (byte >= DA.size()) return;
  const auto mask = static_cast<uint8_t>(1u << ((DoorNo - 1) % 8));
  DA[byte] = static_cast<uint8_t>(On ? DA[byte] | mask : DA[byte] & ~mask);
}

}  // namespace

// True means DA holds at least one byte, so callers may use da[0] unchecked; they must still check
// any greater length. DA is emptied first, so a failure before retrieval leaves no bytes of an
// earlier group in a reused buffer.
bool TSolvantaAccessLevel::ReadGroup(uint32_t GroupID, bool IsDefault, TDynArray& DA, bool& FromDefaults) const {
  FromDefaults = false;
  DA.clear();
  if (!DSMan) return false;
  // The bytes as RetrieveRecordGroup gives them, viewed in place (a group of the held record
  // straight from it) and copied once.
  std::span<const uint8_t> view;
  if (!RetrieveRecordGroupView(DSMan, RecordType, RecordIndex, GroupID, GetYClassGroupIDLength(RecordType, GroupID),
                               view, DA, FromDefaults, IsDefault))
    return false;
  // The view may already be DA itself, when retrieval put the bytes there; assigning a vector from
  // its own range is not allowed, so that case is skipped.
  if (view.data() != DA.data() || view.size() != DA.size()) DA.assign(view.begin(), view.end());
  return !DA.empty();
}

void TSolvantaAccessLevel::WriteGroup(uint32_t GroupID, const TDynArray& DA) const {
  if (DSMan && !DA.empty()) DSMan->SetRecord(RecordType, RecordIndex, GroupID, DA, TDataType::dtFile);
}

bool TSolvantaAccessLevel::ReadMembership(TDynArray& DA) const {
  bool fromDefaults = false;
  if (!ReadGroup(kMembershipGroup, false, DA, fromDefaults)) return false;
  if (DA.size() < kMembershipLength) DA.assign(kMembershipLength, 0);
  return true;
}

// ---- Reads ------------------------------------------------------------------------------------------

void TSolvantaAccessLevel::RetrieveRecord(bool IsDefault) {
  if (!DSMan) return;
  // The level's nineteen groups are all of one record: found once.
  const TDataStreamManager::TRecordHold hold(DSMan, RecordType, RecordIndex);
  // A reset to default therefore leaves Used and Active as they are, and SetRecord settles Used
  // itself afterwards.
  if (!IsDefault) RetrieveLevelFlags(IsDefault);
  RetrieveLevelLabel(IsDefault);
  RetrieveDoorSchedules(IsDefault);
  RetrieveDoorMembership(IsDefault);
}

void TSolvantaAccessLevel::RetrieveLevelFlags(bool IsDefault) {
  TDynArray da;
  bool fromDefaults = false;
  if (ReadGroup(kFlagsGroup, IsDefault, da, fromDefaults)) {
    SetUsed((da[0] & 0x01) != 0);
    SetActive((da[0] & 0x02) != 0);
  }
  // The two fixed levels count as used whatever the record says, even when the group could not be
  // read.
  if (IsNoAccess || IsAllAccess) SetUsed(true);
}

void TSolvantaAccessLevel::RetrieveLevelLabel(bool IsDefault) {
  // A read-only level takes its display label as its label and never reads the group.
  if (ReadOnly) {
    SetAccessLevelLabel(GetAccessLevelLabel());
    return;
  }
  TDynArray da;
  bool fromDefaults = false;
  if (!ReadGroup(kLabelGroup, IsDefault, da, fromDefaults)) return;
  std::string text = TDataStreamManager::DynArrayToString(da);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  SetAccessLevelLabel(text);
}

void TSolvantaAccessLevel::RetrieveDoorSchedules(bool IsDefault) {
  TAccessLevelScheduleDoorList& schedules = ScheduleDoorListField();
  if (RecordIndex == 0) {
    std::fill(schedules.begin(), schedules.end(), 0);
    return;
  }
  if (IsNoAccess) {
    std::fill(schedules.begin(), schedules.end(), kNoDoorSchedule);
    return;
  }
  TDynArray da;
  for (uint32_t group = kFirstScheduleGroup; group <= kLastScheduleGroup; ++group) {
    bool fromDefaults = false;
    // A group that cannot be read leaves its 16 doors with the schedules they had.
    if (!ReadGroup(group, IsDefault, da, fromDefaults)) continue;
    for (size_t j = 0; j < da.size(); ++j) {
      const size_t door = j + 1 + kDoorsPerScheduleGroup * (group - 1);
      // Doors only rise from here on, so the first one past the list ends the whole read, not just
      // this group.
      if (door > schedules.size()) return;
      schedules[door - 1] = da[j];
    }
  }
}

void TSolvantaAccessLevel::RetrieveDoorMembership(bool IsDefault) {
  std::vector<std::string>& doors = DoorListField();
  doors.clear();
  // A negative door count is taken as zero, since the cast would otherwise make it huge.
  const auto count = static_cast<uint32_t>(std::max(NbrDoors(), 0));
  if (IsAllAccess) {
    for (uint32_t n = 1; n <= count; ++n) doors.push_back(std::to_string(n));
    return;
  }
  if (IsNoAccess) return;
  TDynArray da;
  bool fromDefaults = false;
  if (!ReadGroup(kMembershipGroup, IsDefault, da, fromDefaults)) return;
  // A default shorter than 32 bytes counts as no doors at all, as in ReadMembership; a short group
  // of the current image keeps the bits it has.
  if (fromDefaults && da.size() < kMembershipLength) da.assign(kMembershipLength, 0);
  for (uint32_t n = 1; n <= count; ++n)
    if (DoorBit(da, n)) doors.push_back(std::to_string(n));
}

// ---- Writes -----------------------------------------------------------------------------------------

void TSolvantaAccessLevel::SetRecord(const foundation::TCustomHalvionObject* Value) {
  if (!DSMan) return;
  // A null Value, the level itself or another class is not copied, but the level's own pending
  // changes are still stored below.
  if (Value && Value != this && dynamic_cast<const TSolvantaAccessLevel*>(Value)) Assign(*Value);
  if (!Changed()) return;
  const TDataStreamManager::TRecordHold hold(DSMan, RecordType, RecordIndex);
  // The defaults replace label, schedules and doors before the stores run, so an unused level
  // leaves none of its old contents in the record.
  if (!Used()) {
    ResetToDefault();
    SetUsed(false);
  }
  StoreLevelFlags();
  StoreLevelLabel();
  StoreDoorSchedules();
  StoreDoorMembership();
  SetChanged(false);
}

void TSolvantaAccessLevel::StoreLevelFlags() {
  if (!Writable()) return;
  TDynArray da;
  bool fromDefaults = false;
  if (!ReadGroup(kFlagsGroup, false, da, fromDefaults)) return;
  // Only bits 0 and 1 change: 0xA6 for a used, inactive level becomes 0xA4, then 0xA5.
  da[0] = static_cast<uint8_t>((da[0] & ~0x03u) | (Used() ? 0x01u : 0u) | (Active() ? 0x02u : 0u));
  WriteGroup(kFlagsGroup, da);
}

void TSolvantaAccessLevel::StoreLevelLabel() {
  if (!Writable()) return;
  TDynArray da;
  // No read comes first, because the whole group is replaced.
  TDataStreamManager::StringToDynArray(GetAccessLevelLabel(), da,
                                       static_cast<int32_t>(GetYClassGroupIDLength(RecordType, kLabelGroup)));
  WriteGroup(kLabelGroup, da);
}

void TSolvantaAccessLevel::StoreDoorSchedules() {
  if (!Writable()) return;
  const TAccessLevelScheduleDoorList& schedules = ScheduleDoorList();
  const std::array<uint64_t, 4> inLevel = DoorBits();
  TDynArray da;
  for (uint32_t group = kFirstScheduleGroup; group <= kLastScheduleGroup; ++group) {
    bool fromDefaults = false;
    if (!ReadGroup(group, false, da, fromDefaults)) continue;
    if (da.size() < kDoorsPerScheduleGroup) da.resize(kDoorsPerScheduleGroup, 0);
    for (size_t j = 0; j < kDoorsPerScheduleGroup; ++j) {
      const size_t door = j + 1 + kDoorsPerScheduleGroup * (group - 1);
      if (door > schedules.size()) break;
      // Membership decides first: a door outside the level is written as 255 even if the list
      // still holds a schedule for it.
      da[j] = HasDoorBit(inLevel, static_cast<uint32_t>(door)) ? schedules[door - 1] : kNoDoorSchedule;
    }
    WriteGroup(group, da);
  }
}

void TSolvantaAccessLevel::StoreDoorSchedule(uint32_t DoorNo, uint32_t ScheduleIndex) {
  if (!Writable() || DoorNo < 1 || DoorNo > kMaxDoors) return;
  // Door 20 falls in group 2, at byte 3.
  const auto group = static_cast<uint32_t>((DoorNo - 1) / kDoorsPerScheduleGroup + 1);
  TDynArray da;
  bool fromDefaults = false;
  if (!ReadGroup(group, false, da, fromDefaults)) return;
  if (da.size() < kDoorsPerScheduleGroup) da.resize(kDoorsPerScheduleGroup, 0);
  da[(DoorNo - 1) % kDoorsPerScheduleGroup] = static_cast<uint8_t>(ScheduleIndex);
  WriteGroup(group, da);
}

void TSolvantaAccessLevel::StoreDoorMembership() {
  if (!Writable()) return;
  TDynArray da;
  if (!ReadMembership(da)) return;
  // Every bit of the 32 bytes (doors 1 to 256) from the door list; ReadMembership gives 32
  // bytes at least.
  const std::array<uint64_t, 4> inLevel = DoorBits();
  // Each 64-bit word supplies eight bytes, lowest first: byte 10 is bits 16 to 23 of word 1, doors
  // 81 to 88.
  for (size_t byte = 0; byte < kMembershipLength; ++byte)
    da[byte] = static_cast<uint8_t>(inLevel[byte / 8] >> (8 * (byte % 8)));
  WriteGroup(kMembershipGroup, da);
}

// Changes the record only; the level's door list is left to the caller, as RemoveDoor does through
// the base class.
void TSolvantaAccessLevel::StoreDoorMember(uint32_t DoorNo, bool InLevel) {
  if (!Writable() || DoorNo < 1 || DoorNo > kMaxDoors) return;
  TDynArray da;
  if (!ReadMembership(da)) return;
  if (DoorBit(da, DoorNo) == InLevel) return;
  SetDoorBit(da, DoorNo, InLevel);
  WriteGroup(kMembershipGroup, da);
}

void TSolvantaAccessLevel::RemoveDoor(uint32_t DoorNo, bool RemoveDoorSchedule, bool SetDSRecord) {
  // The base call must come first, as the Changed test below looks at the mark after the removal.
  TBaseAccessLevel::RemoveDoor(DoorNo, RemoveDoorSchedule, SetDSRecord);
  if (!SetDSRecord || !Changed()) return;
  StoreDoorMember(DoorNo, false);
  if (RemoveDoorSchedule) StoreDoorSchedule(DoorNo, kNoDoorSchedule);
}

void TSolvantaAccessLevel::RemoveSchedule(uint32_t ScheduleIndex, bool SetDSRecord) {
  TBaseAccessLevel::RemoveSchedule(ScheduleIndex, SetDSRecord);
  // Any door may have used the schedule, so all sixteen groups are stored again.
  if (SetDSRecord && Changed()) StoreDoorSchedules();
}

void TSolvantaAccessLevel::Assign(const netmsg::TPersistent& Source) {
  // The base copy runs first, so that the display label set below is the one that stays.
  TBaseAccessLevel::Assign(Source);
  if (const auto* source = dynamic_cast<const TBaseAccessLevel*>(&Source); source && source != this)
    StoreLabelField(source->GetAccessLevelLabel());
}

// ---- The panel's access-level operations --------------------------------------------------------------

void TSolvanta::SetAccessLevel(foundation::THalvionObject* Value) {
  auto* level = dynamic_cast<TBaseAccessLevel*>(Value);
  // ItemIndex picks the panel's own level at the same position; a null or foreign object, or an
  // index past the list, is ignored.
  if (!level || !FAccessLevelList || level->ItemIndex >= static_cast<uint32_t>(FAccessLevelList->Count())) return;
  if (TBaseAccessLevel* own = FAccessLevelList->GetItem(static_cast<int>(level->ItemIndex))) own->SetRecord(level);
}

void TSolvanta::SetAccessLevelList(TAccessLevelList* Value) {
  if (Value && FAccessLevelList) FAccessLevelList->SetList(Value);
}

void TSolvanta::FillAccessLevels() {
  if (!FAccessLevelList) return;
  FAccessLevelList->FillList();
  // Comes after the fill, so that filling the list does not leave levels marked as changed.
  FAccessLevelList->ResetChanged();
}

std::vector<uint32_t> TSolvanta::AccessLevelDoorNos(const foundation::THalvionObject* Level) const {
  const auto* level = dynamic_cast<const TBaseAccessLevel*>(Level);
  return level ? level->DoorNumbers() : std::vector<uint32_t>{};
}

}  // namespace panel
