/*
 * Keeps a level's doors and door schedules in memory and manages the list that numbers the levels
 * and hands them their record store. Initialize sets the list up; SetList, FillList and
 * ResetListToDefault then leave the work to the levels' virtual record methods. Within a level,
 * membership (FDoorList) and schedules (FScheduleDoorList) are independent: a door can have a
 * schedule without being in the level, and AddDoor leaves the schedule alone. Edits to doors,
 * schedules or label set the change mark, by which SetList picks the levels to write.
 */
#include "panel/items/access_levels.h"

#include <algorithm>
#include <charconv>

#include "foundation/errors.h"
#include "foundation/helpers.h"

namespace panel {

NX_DEFINE_CLASS(TBaseAccessLevel)
NX_DEFINE_CLASS(TAccessLevelList)

namespace {

constexpr int kTextLevelAccessRights = 405;
constexpr int kTextNoAccessRights = 446;
constexpr int kTextAllAccessRights = 447;

std::string LevelDoorText(uint32_t DoorNo) { return std::to_string(DoorNo); }

}  // namespace

// ---- TBaseAccessLevel ---------------------------------------------------------------------------

void TBaseAccessLevel::SetNbrDoors(int32_t Value) {
  if (Value == FNbrDoors) return;
  FNbrDoors = Value;
  // A negative count is taken as 0, since cast to size_t it would become a huge length. Growing
  // keeps the existing bytes and appends 0, which is not kNoDoorSchedule (255).
  FScheduleDoorList.resize(static_cast<size_t>(std::max(Value, 0)), 0);
}

void TBaseAccessLevel::SetAccessLevelLabel(const std::string& Value) {
  if (Value == FAccessLevelLabel) return;
  FAccessLevelLabel = Value;
  SetChanged(true);
}

std::string TBaseAccessLevel::GetAccessLevelLabel() const {
  // A label of blanks counts as unset. With No = 7 and neither flag set, the untranslated result
  // is "Access Rights 007".
  if (FAccessLevelLabel.find_first_not_of(' ') != std::string::npos) return FAccessLevelLabel;
  if (IsNoAccess) return TranslateText(kTextNoAccessRights, "No Access Rights");
  if (IsAllAccess) return TranslateText(kTextAllAccessRights, "All Access Rights");
  return TranslateText(kTextLevelAccessRights, "Access Rights") + " " +
         foundation::IntToStrZeroPadded(static_cast<int32_t>(No), 3);
}

void TBaseAccessLevel::AddDoor(uint32_t DoorNo) {
  // This test keeps FDoorList free of duplicates; RemoveDoor relies on that, because it erases
  // only the first match.
  if (IsDoorInAccessLevel(DoorNo)) return;
  FDoorList.push_back(LevelDoorText(DoorNo));
  SetChanged(true);
}

void TBaseAccessLevel::RemoveDoor(uint32_t DoorNo, bool RemoveDoorSchedule, bool SetDSRecord) {
  auto at = std::find(FDoorList.begin(), FDoorList.end(), LevelDoorText(DoorNo));
  if (at != FDoorList.end()) {
    FDoorList.erase(at);
    SetChanged(true);
  }
  // Runs even when the door was not in the level, because its schedule is kept apart from
  // membership.
  if (RemoveDoorSchedule) SetDoorSchedule(DoorNo, kNoDoorSchedule);
}

void TBaseAccessLevel::RemoveSchedule(uint32_t ScheduleIndex, bool SetDSRecord) {
  for (size_t k = 0; k < FScheduleDoorList.size(); ++k) {
    if (FScheduleDoorList[k] != ScheduleIndex) continue;
    FScheduleDoorList[k] = kNoDoorSchedule;
    // The derived level's RemoveDoor, so that its record follows when asked.
    RemoveDoor(static_cast<uint32_t>(k + 1), false, SetDSRecord);
    // RemoveDoor marks a change only for a door that was in the level, but the schedule byte has
    // changed either way.
    SetChanged(true);
  }
}

void TBaseAccessLevel::SetDoorSchedule(uint32_t DoorNo, uint32_t ScheduleIndex) {
  // The bound is the vector's own length, not FNbrDoors, because Assign can replace the vector
  // without touching that count.
  if (DoorNo < 1 || DoorNo > FScheduleDoorList.size()) return;
  // Narrowed before the comparison, so the test is against the byte that would be stored: 257
  // becomes 1, and over a stored 1 nothing is marked.
  const auto value = static_cast<uint8_t>(ScheduleIndex);
  if (FScheduleDoorList[DoorNo - 1] == value) return;
  FScheduleDoorList[DoorNo - 1] = value;
  SetChanged(true);
}

uint32_t TBaseAccessLevel::GetDoorScheduleIndx(uint32_t DoorNo) const {
  if (DoorNo < 1 || DoorNo > FScheduleDoorList.size()) return kNoDoorSchedule;
  return FScheduleDoorList[DoorNo - 1];
}

bool TBaseAccessLevel::IsDoorInAccessLevel(uint32_t DoorNo) const {
  return std::find(FDoorList.begin(), FDoorList.end(), LevelDoorText(DoorNo)) != FDoorList.end();
}

std::array<uint64_t, 4> TBaseAccessLevel::DoorBits() const {
  std::array<uint64_t, 4> bits{};
  for (const std::string& text : FDoorList) {
    // A door's text is its number as std::to_string spells it: digits, no leading zero.
    if (text.empty() || text.size() > 3 || text[0] == '0') continue;
    uint32_t n = 0;
    bool digits = true;
    for (const char c : text) {
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    // "65" sets bit 0 of word 1 and "256" bit 63 of word 3. Three digits can reach 999, so larger
    // numbers are dropped here; n is at least 1 because a leading 0 was skipped above, so n - 1
    // cannot wrap.
    if (digits && n <= 256) bits[(n - 1) / 64] |= uint64_t{1} << ((n - 1) % 64);
  }
  return bits;
}

std::vector<uint32_t> TBaseAccessLevel::DoorNumbers() const {
  std::vector<uint32_t> doors;
  for (const std::string& text : FDoorList) {
    uint32_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a number that fits 32 bits: "12a" parses as 12 but stops early and is
    // left out. Unlike DoorBits, this takes "007" and numbers above 256.
    if (ec == std::errc() && end == text.data() + text.size()) doors.push_back(n);
  }
  return doors;
}

void TBaseAccessLevel::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TBaseAccessLevel*>(&Source);
  if (!source || source == this) return;
  // The store is shared by pointer, so both levels then work on the same one.
  DSMan = source->DSMan;
  RecordType = source->RecordType;
  FScheduleDoorList = source->FScheduleDoorList;
  FDoorList = source->FDoorList;
}

// ---- TAccessLevelList ---------------------------------------------------------------------------

TAccessLevelList::TAccessLevelList() { SetClassRef(&TBaseAccessLevel::StaticClassInfo()); }

void TAccessLevelList::Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount) {
  // Set before items are made, because Add copies FDSMan and FNbrDoors into a level as it arrives;
  // the list's door count has to be set earlier for the same reason.
  FDSMan = ADSMan;
  CreateItems(ClassRef, ItemCount);
  if (Count() == 0) return;
  if (TBaseAccessLevel* all = GetItem(0)) {
    all->ReadOnly = true;
    all->IsAllAccess = true;
  }
  // In a list of one item this is the same level as above: it ends up with both flags, and its
  // default label is the no-access one.
  if (TBaseAccessLevel* none = GetItem(Count() - 1)) {
    none->RecordIndex = 255;
    none->ReadOnly = true;
    none->IsNoAccess = true;
  }
}

int TAccessLevelList::Add(std::unique_ptr<netmsg::TPersistent> AObject) {
  // The raw pointer is taken first because AObject is empty after the move.
  netmsg::TPersistent* object = AObject.get();
  const int index = foundation::THalvionObjectList::Add(std::move(AObject));
  auto* item = dynamic_cast<foundation::THalvionObject*>(object);
  if (!item) return index;
  const auto count = static_cast<uint32_t>(Count());
  // The third item gets ItemIndex 2, RecordIndex 2 and No 3.
  item->ItemIndex = count - 1;
  item->No = count;
  if (auto* level = dynamic_cast<TBaseAccessLevel*>(item)) {
    level->DSMan = FDSMan;
    level->RecordIndex = count - 1;
    level->SetNbrDoors(FNbrDoors);
  }
  return index;
}

void TAccessLevelList::SetList(const TAccessLevelList* Value) {
  if (!Value) return;
  for (int k = 0; k < Value->Count(); ++k) {
    const TBaseAccessLevel* given = Value->GetItem(k);
    if (!given || !given->Changed() || given->ItemIndex >= static_cast<uint32_t>(Count())) continue;
    // Items are paired by the given item's ItemIndex, not by its position in Value.
    if (TBaseAccessLevel* own = GetItem(static_cast<int>(given->ItemIndex))) own->SetRecord(given);
  }
  ResetChanged();
}

void TAccessLevelList::FillList() {
  for (int k = 0; k < Count(); ++k)
    if (TBaseAccessLevel* level = GetItem(k)) level->RetrieveRecord(false);
}

void TAccessLevelList::ResetListToDefault() {
  for (int k = 0; k < Count(); ++k)
    if (TBaseAccessLevel* level = GetItem(k)) level->ResetToDefault();
}

TBaseAccessLevel* TAccessLevelList::GetItemsWithRecordIndx(uint32_t RecordIndx) const {
  if (Count() == 0) return nullptr;
  const auto last = static_cast<uint32_t>(Count() - 1);
  // In a list of 10, record 3 gives the item numbered 4, while 9 and the no-access record 255 give
  // the last item. The empty list was ruled out above, where Count() - 1 would wrap to a huge
  // number.
  if (RecordIndx >= last) return GetItem(Count() - 1);
  return dynamic_cast<TBaseAccessLevel*>(GetItemsWithNo(RecordIndx + 1));
}

void TAccessLevelList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (!dynamic_cast<const TAccessLevelList*>(Source)) return;
  // Checked after the inherited copy, against the count this list then has, so that the loop finds
  // a source item for each index.
  if (Source->Count() < Count()) throw foundation::Exception("TAccessLevelList.CopyList Count");
  for (int k = 0; k < Count(); ++k)
    if (foundation::THalvionObject* item = foundation::THalvionObjectList::GetItem(k))
      if (const foundation::THalvionObject* source = Source->GetItem(k)) item->Assign(*source);
}

}  // namespace panel
