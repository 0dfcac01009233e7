/*
 * Typed layer over the generic persistent lists, giving a two-level structure of groups and their
 * address ranges. A caller gets a group from AddGroup, then fills it through AddRange on the
 * returned pointer, which the outer list still owns. Lookup by ID is a linear scan.
 */
#include "panel/transfer_groups.h"

#include <utility>

#include "foundation/errors.h"

namespace panel {

NX_DEFINE_CLASS(TPanelAddressRange)
NX_DEFINE_CLASS(TPanelAddressList)
NX_DEFINE_CLASS(TPanelGroupAddressList)

int TPanelAddressList::AddRange(uint32_t StartAdd, uint32_t EndAdd, TCommand Command, int32_t MsgID) {
  return Add(std::make_unique<TPanelAddressRange>(StartAdd, EndAdd, Command, MsgID));
}

TPanelAddressRange* TPanelAddressList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) foundation::RaiseListIndexError(Index);
  // The cast is unchecked, so the list must hold only TPanelAddressRange objects.
  return static_cast<TPanelAddressRange*>(netmsg::TPersistentObjectList::GetItem(Index));
}

void TPanelAddressList::SetItem(int Index, std::unique_ptr<TPanelAddressRange> AObject) {
  netmsg::TPersistentObjectList::SetItem(Index, std::move(AObject));
}

TPanelAddressList* TPanelGroupAddressList::Exists(uint32_t ID) const {
  for (int i = 0; i < Count(); ++i) {
    TPanelAddressList* group = GetItem(i);
    // Empty slots are skipped.
    if (group && group->ID() == ID) return group;
  }
  return nullptr;
}

TPanelAddressList* TPanelGroupAddressList::AddGroup(uint32_t ID) {
  // Asking again for ID 5 returns the same group, so further ranges join the earlier ones.
  if (TPanelAddressList* group = Exists(ID)) return group;
  auto group = std::make_unique<TPanelAddressList>(ID);
  // Taken before the move, which leaves group null.
  TPanelAddressList* raw = group.get();
  Add(std::move(group));
  return raw;
}

TPanelAddressList* TPanelGroupAddressList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) foundation::RaiseListIndexError(Index);
  return static_cast<TPanelAddressList*>(netmsg::TPersistentObjectList::GetItem(Index));
}

void TPanelGroupAddressList::SetItem(int Index, std::unique_ptr<TPanelAddressList> AObject) {
  netmsg::TPersistentObjectList::SetItem(Index, std::move(AObject));
}

}  // namespace panel
