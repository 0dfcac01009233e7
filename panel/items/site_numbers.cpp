/*
 * Keeps two owning lists, one of output numbers and one of identifiers looked up by item type, and
 * copies, saves and loads both through one shared template. Copying and loading both create items
 * through the class registry and drop an item whose class is not registered or not of the list's
 * kind. Saving and loading must keep the same field order, as the stream is read strictly in
 * sequence. The output list can also find or create a given number, or hand out the lowest free
 * one in its range; both add to the same items.
 */
#include "panel/items/site_numbers.h"

#include "netmsg/published_properties.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace panel {

NX_DEFINE_CLASS(TRiloOutputNo, NX_PROP_RW(OutputNo, OutputNo, SetOutputNo))
NX_DEFINE_CLASS(THalvionItemUID, NX_PROP(ItemType), NX_PROP_RW(ItemUID, ItemUID, SetItemUID))
NX_DEFINE_CLASS(TRiloOutputNoList)
NX_DEFINE_CLASS(THalvionItemUIDList)

namespace {

// The number as at least four digits, zero-padded.
std::string SortText(int32_t value) {
  // Widened to 64 bits before negating, because the lowest int32_t has no positive counterpart.
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  std::string digits = std::to_string(magnitude);
  // 7 becomes "0007" and -1 becomes "-0001". Text order matches numeric order from 0 to 9999 only:
  // "10000" sorts before "2000".
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

void TRiloOutputNo::Assign(const netmsg::TPersistent& Source) {
  if (const auto* source = dynamic_cast<const TRiloOutputNo*>(&Source)) FOutputNo = source->FOutputNo;
}

void THalvionItemUID::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const THalvionItemUID*>(&Source);
  if (!source) {
    netmsg::TPSPersistent::Assign(Source);
    return;
  }
  ItemType = source->ItemType;
  FItemUID = source->FItemUID;
}

// ---- The counted lists ---------------------------------------------------------------------------

template <class Item>
void TCountedItemList<Item>::Assign(const netmsg::TPersistent& Source) {
  // Without this test, Clear would empty the source before it is copied.
  if (&Source == this) return;
  // The class must match exactly, not merely derive from this one; that makes the static_cast
  // below valid.
  if (&Source.ClassInfo() != &ClassInfo()) {
    netmsg::TPersistentObjectList::Assign(Source);
    return;
  }
  const auto& source = static_cast<const TCountedItemList&>(Source);
  Clear();
  for (int k = 0; k < source.Count(); ++k) {
    const Item* item = source.GetItems(k);
    if (!item) continue;
    const netmsg::TClassInfo* info = netmsg::FindClass(item->ClassName());
    if (!info || !info->InheritsFrom(Item::StaticClassInfo())) continue;
    std::unique_ptr<netmsg::TPersistent> copy = info->CreateInstance();
    copy->Assign(*item);
    netmsg::TPersistentObjectList::Add(std::move(copy));
  }
}

template <class Item>
void TCountedItemList<Item>::SaveToStream(foundation::TStream& Stream) const {
  netmsg::TPSWriter writer(Stream);
  writer.WriteSignature();
  writer.WriteString(ClassName());
  writer.WriteInteger(Count());
  for (int k = 0; k < Count(); ++k) {
    const Item* item = GetItems(k);
    netmsg::WriteClassName(writer, *item);
    item->Write_Data(writer);
  }
}

template <class Item>
void TCountedItemList<Item>::LoadFromStream(foundation::TStream& Stream) {
  Stream.SetPosition(0);
  netmsg::TPSReader reader(Stream);
  reader.ReadSignature();
  // Tested before Clear, so a stream of another list leaves the present items in place.
  if (reader.ReadString() != ClassName()) return;
  Clear();
  const int32_t count = reader.ReadInteger();
  for (int32_t k = 0; k < count; ++k) {
    const netmsg::TClassInfo* info = netmsg::FindClass(reader.ReadString());
    // Only items of this list's kind are made; any other name is passed over like an
    // unregistered one.
    if (!info || !info->InheritsFrom(Item::StaticClassInfo())) continue;
    std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
    {
      netmsg::TPSReader::NestingGuard guard(reader);
      static_cast<Item&>(*object).Read_Data(reader);
    }
    netmsg::TPersistentObjectList::Add(std::move(object));
  }
}

// The template's longer members are defined in this file and the header declares these instances
// extern, so a list of a further item type needs its own line here.
template class TCountedItemList<TRiloOutputNo>;
template class TCountedItemList<THalvionItemUID>;

// ---- TRiloOutputNoList ---------------------------------------------------------------------------

TRiloOutputNo* TRiloOutputNoList::GetOutputNo(int32_t OutputNo) const {
  for (int k = 0; k < Count(); ++k)
    if (TRiloOutputNo* item = GetItems(k); item && item->OutputNo() == OutputNo) return item;
  return nullptr;
}

TRiloOutputNo* TRiloOutputNoList::SetOutputNo(int32_t OutputNo) {
  if (TRiloOutputNo* item = GetOutputNo(OutputNo)) return item;
  auto created = std::make_unique<TRiloOutputNo>();
  created->SetOutputNo(OutputNo);
  TRiloOutputNo* item = created.get();
  Add(std::move(created));
  // Fired after Add, so a handler that searches the list finds the new item.
  if (OnOutputNoChanged) OnOutputNoChanged(this, item);
  return item;
}

// With numbers 5, 1, 2 and a range from 1, the objects are renumbered 1, 2, 5 and the new item
// gets 3. An item pointer kept from before the call may therefore carry another number afterwards.
TRiloOutputNo* TRiloOutputNoList::GetNextAvailable() {
  std::vector<int32_t> numbers;
  for (int k = 0; k < Count(); ++k)
    if (const TRiloOutputNo* item = GetItems(k)) numbers.push_back(item->OutputNo());
  std::sort(numbers.begin(), numbers.end(),
            [](int32_t a, int32_t b) { return SortText(a) < SortText(b); });
  // n advances only for slots that hold an item, matching how numbers was filled.
  for (int k = 0, n = 0; k < Count(); ++k)
    if (TRiloOutputNo* item = GetItems(k)) item->SetOutputNo(numbers[static_cast<size_t>(n++)]);

  if (MaxOutputNo < MinOutputNo) return nullptr;
  // 64-bit values let signed item numbers and the unsigned range limits compare correctly.
  const std::set<int64_t> taken(numbers.begin(), numbers.end());
  // The first free number lies at most Count() places above MinOutputNo.
  for (int64_t n = MinOutputNo; n <= static_cast<int64_t>(MaxOutputNo); ++n) {
    if (taken.count(n)) continue;
    // Item numbers are int32_t, so a range reaching beyond that yields nothing.
    if (n > INT32_MAX) return nullptr;
    auto created = std::make_unique<TRiloOutputNo>();
    created->SetOutputNo(static_cast<int32_t>(n));
    TRiloOutputNo* item = created.get();
    Add(std::move(created));
    return item;
  }
  return nullptr;
}

// ---- THalvionItemUIDList -------------------------------------------------------------------------

THalvionItemUID* THalvionItemUIDList::GetHalvionItemUID(uint32_t ItemType) const {
  for (int k = 0; k < Count(); ++k)
    if (THalvionItemUID* item = GetItems(k); item && item->ItemType == ItemType) return item;
  return nullptr;
}

}  // namespace panel
