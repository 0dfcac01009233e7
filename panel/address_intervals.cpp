/*
 * Builds and copies lists of address intervals. Single intervals are filled in before the list
 * takes ownership of them, while a count of default ones is left to the base list. Copying a list
 * takes two passes: the base list copies first, then SyncList assigns interval to interval by
 * index.
 */
#include "panel/address_intervals.h"

#include <memory>

namespace panel {

NX_DEFINE_CLASS(TAddressInterval, NX_PROP(StartAddress), NX_PROP(EndAddress), NX_PROP(ToBroadcast))
NX_DEFINE_CLASS(TAddressIntervalList)

void TAddressInterval::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  // A source of another class contributes only what the base Assign takes from it; the three
  // interval fields then keep their values.
  if (const auto* interval = dynamic_cast<const TAddressInterval*>(&Source)) {
    StartAddress = interval->StartAddress;
    EndAddress = interval->EndAddress;
    ToBroadcast = interval->ToBroadcast;
  }
}

TAddressIntervalList::TAddressIntervalList() { SetClassRef(&TAddressInterval::StaticClassInfo()); }

void TAddressIntervalList::AddAddressInterval(int ACount) {
  CreateItems(&TAddressInterval::StaticClassInfo(), ACount);
}

void TAddressIntervalList::AddAddressInterval(int32_t StartAddress, int32_t EndAddress, bool ToBroadcast) {
  auto interval = std::make_unique<TAddressInterval>();
  interval->StartAddress = StartAddress;
  interval->EndAddress = EndAddress;
  interval->ToBroadcast = ToBroadcast;
  Add(std::move(interval));
}

TAddressInterval* TAddressIntervalList::GetItem(int Index) const {
  return dynamic_cast<TAddressInterval*>(foundation::THalvionObjectList::GetItem(Index));
}

void TAddressIntervalList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  foundation::THalvionObjectList::CopyList(Source);
  SyncList(Source);
}

void TAddressIntervalList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source || Source == this) return;
  for (int k = 0; k < Count(); ++k) {
    TAddressInterval* mine = GetItem(k);
    const auto* theirs = dynamic_cast<const TAddressInterval*>(Source->GetItem(k));
    // GetItem gives null for an item that is not an interval, so both sides are checked.
    if (mine && theirs) mine->Assign(*theirs);
  }
}

}  // namespace panel
