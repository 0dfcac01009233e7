/*
 * Holds numbered groups of doors as lists of decimal texts and supplies their default labels.
 * Groups can share one door vector through a shared pointer, and the holder count decides whether
 * a change is made in place or on a fresh copy. Edits to single doors therefore go through
 * OwnDoorList, and whole lists through SetDoorList, HoldDoorList or ShareDoorList. A change of
 * doors also updates the used and changed marks, except in Assign, which writes the fields
 * directly. The group list numbers and labels new groups and hands copying, synchronising and
 * streaming to shared helpers.
 */
#include "panel/items/door_groups.h"

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "netmsg/published_properties.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"
#include "panel/options/option_group.h"

#include <algorithm>
#include <cstdio>

namespace panel {

NX_DEFINE_CLASS(TPanelDoorGroup, NX_PROP_RW(DoorGroupID, DoorGroupID, SetDoorGroupID),
                NX_PROP_RW(DoorGroupLabel, DoorGroupLabel, SetDoorGroupLabel),
                NX_PROP_RW(DoorList, StreamDoorList, SetStreamDoorList))
NX_DEFINE_CLASS(TDoorGroupList)

namespace {

std::u16string DoorText(uint32_t DoorId) { return netmsg::Utf8ToWide(std::to_string(DoorId)); }

// ASCII letters compared without regard to case; other bytes exactly.
bool StartsWithAccessRights(std::string_view text) {
  constexpr std::string_view prefix = "access rights";
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string AccessRightsLabel(uint32_t Number) {
  char digits[16];
  // Three digits is a minimum width: 7 becomes "007" and 1234 stays "1234". The buffer has room
  // for the ten digits of the largest 32-bit number.
  std::snprintf(digits, sizeof digits, "%03u", Number);
  return foundation::TranslateConst(405, "Access Rights") + " " + digits;
}

}  // namespace

std::string DefaultDoorGroupLabel(uint32_t Number) {
  if (Number == 0) return foundation::TranslateConst(403, "Not used");
  if (Number == 1) return foundation::TranslateConst(404, "All Doors");
  return AccessRightsLabel(Number);
}

// ---- TPanelDoorGroup -----------------------------------------------------------------------------

void TPanelDoorGroup::SetDoorGroupID(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

void TPanelDoorGroup::SetDoorGroupLabel(const std::string& Value) {
  if (StoreIfDifferent(FDoorGroupLabel, Value)) SetChanged(true);
}

const std::vector<std::u16string>& TPanelDoorGroup::EmptyDoorList() {
  static const std::vector<std::u16string> empty;
  return empty;
}

std::vector<std::u16string>& TPanelDoorGroup::OwnDoorList() {
  // After this the group is the sole holder, so the caller may change the vector. References and
  // iterators taken from DoorList() before the call may point to the vector that the other holders
  // keep.
  if (!FDoorList)
    FDoorList = std::make_shared<std::vector<std::u16string>>();
  else if (FDoorList.use_count() > 1)
    FDoorList = std::make_shared<std::vector<std::u16string>>(*FDoorList);
  return *FDoorList;
}

void TPanelDoorGroup::HoldDoorList(const TSharedDoorList& Value) {
  if (FDoorList == Value) return;
  // A sole holder has its vector overwritten and does not join Value's holders, so references to
  // the list stay good. A null Value empties that vector; in the other branch it leaves the group
  // without one.
  if (FDoorList && FDoorList.use_count() == 1) {
    *FDoorList = Value ? *Value : EmptyDoorList();
  } else {
    // Only ever changed through OwnDoorList, which copies it while another holder has it.
    FDoorList = std::const_pointer_cast<std::vector<std::u16string>>(Value);
  }
}

void TPanelDoorGroup::SetDoorList(const std::vector<std::u16string>& Value) {
  // The comparison includes order, so {"1","2"} and {"2","1"} differ and the group is marked
  // changed. An equal list returns here before the used mark is touched.
  if (Value == DoorList()) return;
  if (FDoorList && FDoorList.use_count() == 1)
    *FDoorList = Value;
  else if (Value.empty())
    FDoorList.reset();
  else
    FDoorList = std::make_shared<std::vector<std::u16string>>(Value);
  if (!Value.empty()) SetUsed(true);
  SetChanged(true);
}

void TPanelDoorGroup::ShareDoorList(const TSharedDoorList& Value) {
  const std::vector<std::u16string>& given = Value ? *Value : EmptyDoorList();
  // Equal contents under a different handle also change nothing: the group keeps its own vector
  // and the two stay separate.
  if (FDoorList == Value || given == DoorList()) return;
  HoldDoorList(Value);
  if (!given.empty()) SetUsed(true);
  SetChanged(true);
}

bool TPanelDoorGroup::HasDoor(uint32_t DoorId) const {
  const std::vector<std::u16string>& doors = DoorList();
  // Doors are matched as text, so door 7 is found as "7" but not as "007". AddDoor relies on this
  // test to keep out duplicates.
  return std::find(doors.begin(), doors.end(), DoorText(DoorId)) != doors.end();
}

void TPanelDoorGroup::AddDoor(uint32_t DoorId) {
  if (DoorId == 0 || HasDoor(DoorId)) return;
  OwnDoorList().push_back(DoorText(DoorId));
  SetChanged(true);
  SetUsed(true);
}

void TPanelDoorGroup::RemoveDoor(uint32_t DoorId) {
  if (DoorId == 0) return;
  const std::vector<std::u16string>& held = DoorList();
  const auto at = std::find(held.begin(), held.end(), DoorText(DoorId));
  if (at == held.end()) return;
  // The position is kept as an index because OwnDoorList may switch to a copy, where the iterator
  // would belong to the old vector. Removing door 5 from {"3","5","9"} gives index 1 and leaves
  // {"3","9"}. If a list that was set whole holds a door twice, one call removes the first entry.
  const auto index = at - held.begin();
  std::vector<std::u16string>& doors = OwnDoorList();
  doors.erase(doors.begin() + index);
  SetChanged(true);
  if (doors.empty()) SetUsed(false);
}

void TPanelDoorGroup::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPanelDoorGroup*>(&Source)) {
    FDoorGroupLabel = source->FDoorGroupLabel;
    // May leave both groups holding one vector; a later AddDoor or RemoveDoor on either copies it
    // first.
    HoldDoorList(source->FDoorList);
  }
}

HRVS_DEFINE_OWN_BLOCK(TPanelDoorGroup)

// ---- TDoorGroupList ------------------------------------------------------------------------------

TDoorGroupList::TDoorGroupList() { SetClassRef(&TPanelDoorGroup::StaticClassInfo()); }

foundation::THalvionObject* TDoorGroupList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* group = dynamic_cast<TPanelDoorGroup*>(item)) {
    // The new group is already in the list when GetNextID looks for a number, hence the
    // subtraction. The number must be set before the label, which is derived from it.
    group->SetDoorGroupID(GetNextID() - 1);
    group->SetDoorGroupLabel(DefaultDoorGroupLabel(group->DoorGroupID()));
  }
  return item;
}

void TDoorGroupList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TDoorGroupList*>(Source)) AssignCopiedItems(*this, *Source, "TDoorGroupList");
}

void TDoorGroupList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  SyncItemsFrom(*this, *Source, TPanelDoorGroup::StaticClassInfo());
}

uint32_t TDoorGroupList::GetNextID() const { return NextFreeItemNumber(*this); }

TPanelDoorGroup* TDoorGroupList::GetDoorGroup(uint32_t crdDoorGroupID) const {
  for (int k = 0; k < Count(); ++k)
    if (TPanelDoorGroup* group = GetItem(k); group && group->DoorGroupID() == crdDoorGroupID) return group;
  return nullptr;
}

void TDoorGroupList::UpdateLabels(bool resetLabels) {
  // These are the untranslated words, so a label stored in English is recognised and replaced by
  // the translated default.
  const std::string notUsed = "Not used";
  const std::string allDoors = "All Doors";
  for (int k = 0; k < Count(); ++k) {
    TPanelDoorGroup* group = GetItem(k);
    if (!group) continue;
    const std::string& label = group->DoorGroupLabel();
    const uint32_t number = group->DoorGroupID();
    // True when the group has a label and no reset is asked for; the branches below then replace
    // just the labels they recognise as defaults.
    const bool keepOwn = !resetLabels && !label.empty();
    if (number == 0) {
      if (!keepOwn || label == notUsed) group->SetDoorGroupLabel(DefaultDoorGroupLabel(0));
    } else if (number == 1) {
      if (keepOwn && !StartsWithAccessRights(label)) {
        if (label == allDoors) group->SetDoorGroupLabel(DefaultDoorGroupLabel(1));
      } else {
        group->SetDoorGroupLabel(AccessRightsLabel(1));
      }
    } else if (!keepOwn || StartsWithAccessRights(label)) {
      // The number is written afresh: group 12 labelled "access rights 003" becomes "Access Rights
      // 012" when untranslated, while "Garage" is kept unless resetLabels is set.
      group->SetDoorGroupLabel(AccessRightsLabel(number));
    }
  }
}

void TDoorGroupList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TDoorGroupList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TPanelDoorGroup::StaticClassInfo());
}

void TDoorGroupList::SaveToFile(const std::string& FileName) const { SaveItemListToFile(*this, FileName); }

void TDoorGroupList::LoadFromFile(const std::string& FileName) {
  LoadItemListFromFile(*this, FileName, TPanelDoorGroup::StaticClassInfo());
}

}  // namespace panel
