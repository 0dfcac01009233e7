/*
 * Keeps two levels of owned entries: event types, and under each one its item numbers. The Add
 * overloads that take integers search before they append, so a list built through them has one
 * entry per event type and one per number; those that take a pointer, and reading from a stream,
 * append without that check. The look-ups scan from the front and pass over null entries. Saving
 * nests the number lists inside the list of event types, and loading walks the same nesting
 * through Read_Data.
 */
#include "comm/events/discard_list.h"

#include "comm/events/event_stream_io.h"

namespace comm {

NX_DEFINE_CLASS(TSItemNo, NX_PROP(No))
NX_DEFINE_CLASS(TSItemNoList)
NX_DEFINE_CLASS(TSCustomEventType, NX_PROP(EventType))
NX_DEFINE_CLASS(TSEventType)
NX_DEFINE_CLASS(TSEventDiscardedList)

// ---------------------------------------------------------------------------------------
// TSItemNoList

int TSItemNoList::Add(std::unique_ptr<TSItemNo> AProp) {
  return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

// A linear scan that passes over null slots. An entry whose No was never set is found under -1,
// the field's default.
TSItemNo* TSItemNoList::Find(int32_t ItemNo) const {
  for (int k = 0; k < Count(); ++k) {
    TSItemNo* item = GetItems(k);
    if (item && item->No == ItemNo) return item;
  }
  return nullptr;
}

TSItemNo* TSItemNoList::Add(int32_t ItemNo) {
  if (TSItemNo* found = Find(ItemNo)) return found;
  auto item = std::make_unique<TSItemNo>();
  item->No = ItemNo;
  // Taken before the move, which leaves item null. The list owns the entry, so the returned
  // pointer is good only while the entry stays in it.
  TSItemNo* added = item.get();
  Add(std::move(item));
  return added;
}

void TSItemNoList::Remove(int32_t ItemNo) {
  if (TSItemNo* found = Find(ItemNo)) TPersistentObjectList::Remove(found);
}

std::unique_ptr<TSItemNo> TSItemNoList::Extract(TSItemNo* Item) {
  return TakeAs<TSItemNo>(TPersistentObjectList::Extract(Item));
}

void TSItemNoList::Insert(int Index, std::unique_ptr<TSItemNo> AProp) {
  TPersistentObjectList::Insert(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TSItemNoList::SetItems(int Index, std::unique_ptr<TSItemNo> AProp) {
  SetItem(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TSItemNoList::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TSItemNoList>()) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  const auto& source = static_cast<const TSItemNoList&>(Source);
  // Without this test, assigning a list to itself would empty the source in Clear before anything
  // was copied.
  if (&source == this) return;
  Clear();
  for (int k = 0; k < source.Count(); ++k) {
    const TSItemNo* item = source.GetItems(k);
    // Null slots are not copied, so the copy can be shorter than the source: 4, null, 9 becomes 4,
    // 9.
    if (!item) continue;
    auto copy = std::make_unique<TSItemNo>();
    copy->Assign(*item);
    Add(std::move(copy));
  }
}

void TSItemNoList::ReadItemNoList(netmsg::TPSReader& Reader) {
  Clear();
  ReadObjects(Reader, TSItemNo::StaticClassInfo(), [&](std::unique_ptr<netmsg::TPSPersistent> item) {
    Add(TakeAs<TSItemNo>(std::move(item)));
  });
}

void TSItemNoList::WriteItemNoList(netmsg::TPSWriter& Writer) const { WriteObjects(Writer, *this); }

// ---------------------------------------------------------------------------------------
// TSEventType

void TSEventType::AssignData(const netmsg::TPersistent& Source) {
  inherited::AssignData(Source);
  // Item numbers come only from another TSEventType. After a bare TSCustomEventType source this
  // entry keeps the numbers it had.
  if (Source.Is<TSEventType>()) itemNoList_.Assign(static_cast<const TSEventType&>(Source).itemNoList_);
}

void TSEventType::Read_Data(netmsg::TPSReader& Reader) {
  // The inherited part comes first, as Write_Data puts it; in another order its bytes would be
  // taken for the item list.
  inherited::Read_Data(Reader);
  itemNoList_.ReadItemNoList(Reader);
}

void TSEventType::Write_Data(netmsg::TPSWriter& Writer) const {
  inherited::Write_Data(Writer);
  itemNoList_.WriteItemNoList(Writer);
}

// ---------------------------------------------------------------------------------------
// TSEventDiscardedList

TSEventType* TSEventDiscardedList::FirstOfType(int32_t EventType) const {
  for (int k = 0; k < Count(); ++k) {
    TSCustomEventType* entry = GetItems(k);
    // The class test must precede the cast: a bare TSCustomEventType entry may carry the same
    // number but has no item list.
    if (entry && entry->Is<TSEventType>() && entry->EventType == EventType)
      return static_cast<TSEventType*>(entry);
  }
  return nullptr;
}

int TSEventDiscardedList::Add(std::unique_ptr<TSCustomEventType> AProp) {
  return TPersistentObjectList::Add(std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

TSEventType* TSEventDiscardedList::Add(int32_t EventType) {
  if (TSEventType* found = FirstOfType(EventType)) return found;
  auto entry = std::make_unique<TSEventType>();
  entry->EventType = EventType;
  TSEventType* added = entry.get();
  Add(std::unique_ptr<TSCustomEventType>(std::move(entry)));
  return added;
}

TSEventType* TSEventDiscardedList::Add(int32_t EventType, int32_t ItemNo) {
  // Both steps reuse what is there: adding (5, 12), (5, 14) and (5, 12) to an empty list leaves
  // one entry for 5 with the numbers 12 and 14.
  TSEventType* entry = Add(EventType);
  entry->ItemNoList().Add(ItemNo);
  return entry;
}

bool TSEventDiscardedList::Exist(int32_t EventType, int32_t ItemNo) const {
  // FirstOfType is not enough here, because entries added by pointer or read from a stream can
  // repeat an event type. With two entries for 5, holding 12 and 14, Exist(5, 14) has to reach the
  // second.
  for (int k = 0; k < Count(); ++k) {
    const TSCustomEventType* entry = GetItems(k);
    if (entry && entry->Is<TSEventType>() && entry->EventType == EventType &&
        static_cast<const TSEventType*>(entry)->ItemNoList().Find(ItemNo))
      return true;
  }
  return false;
}

bool TSEventDiscardedList::Exist(int32_t EventType) const { return FirstOfType(EventType) != nullptr; }

void TSEventDiscardedList::Remove(int32_t EventType, int32_t ItemNo) {
  TSEventType* entry = FirstOfType(EventType);
  if (!entry) return;
  entry->ItemNoList().Remove(ItemNo);
  // The count is tested whether or not a number was removed, so an entry that had none goes as
  // well: after Add(5), Remove(5, 12) frees the entry for 5. Pointers to it kept from Add are then
  // dangling.
  if (entry->ItemNoList().Count() == 0) TPersistentObjectList::Remove(entry);
}

void TSEventDiscardedList::Remove(int32_t EventType) {
  if (TSEventType* entry = FirstOfType(EventType)) TPersistentObjectList::Remove(entry);
}

std::unique_ptr<TSCustomEventType> TSEventDiscardedList::Extract(TSCustomEventType* Item) {
  return TakeAs<TSCustomEventType>(TPersistentObjectList::Extract(Item));
}

void TSEventDiscardedList::Insert(int Index, std::unique_ptr<TSCustomEventType> AProp) {
  TPersistentObjectList::Insert(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TSEventDiscardedList::SetItems(int Index, std::unique_ptr<TSCustomEventType> AProp) {
  SetItem(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AProp)));
}

void TSEventDiscardedList::Assign(const netmsg::TPersistent& Source) {
  if (!Source.Is<TSEventDiscardedList>()) {
    netmsg::TPersistent::Assign(Source);
    return;
  }
  const auto& source = static_cast<const TSEventDiscardedList&>(Source);
  if (&source == this) return;
  Clear();
  for (int k = 0; k < source.Count(); ++k) {
    const TSCustomEventType* entry = source.GetItems(k);
    if (!entry || !entry->Is<TSEventType>()) continue;
    auto copy = std::make_unique<TSEventType>();
    copy->Assign(*entry);
    Add(std::unique_ptr<TSCustomEventType>(std::move(copy)));
  }
}

void TSEventDiscardedList::ReadDiscardedList(netmsg::TPSReader& Reader) {
  Clear();
  // Naming the base class here admits both bare TSCustomEventType entries and TSEventType ones.
  ReadObjects(Reader, TSCustomEventType::StaticClassInfo(), [&](std::unique_ptr<netmsg::TPSPersistent> item) {
    Add(TakeAs<TSCustomEventType>(std::move(item)));
  });
}

void TSEventDiscardedList::WriteDiscardedList(netmsg::TPSWriter& Writer) const { WriteObjects(Writer, *this); }

void TSEventDiscardedList::LoadFromStream(foundation::TStream& Stream) {
  Stream.SetPosition(0);
  netmsg::TPSReader reader(Stream);
  // Read before ReadDiscardedList clears the list, so an error raised at this point leaves the old
  // entries in place.
  reader.ReadSignature();
  ReadDiscardedList(reader);
}

void TSEventDiscardedList::SaveToStream(foundation::TStream& Stream) const {
  netmsg::TPSWriter writer(Stream);
  // Writing begins wherever the stream stands, while LoadFromStream goes back to position 0, so a
  // list meant for it has to begin the stream.
  writer.WriteSignature();
  WriteDiscardedList(writer);
}

void FillDefaultDiscardedList(TSEventDiscardedList& List, std::span<const int32_t> ZoneNumbers) {
  // The list is not cleared first. Zones 3 and 7 on an empty list give type 0 with 3 and 7, then
  // type 1 with the same; a repeated zone adds nothing.
  for (int32_t zone : ZoneNumbers) {
    List.Add(0, zone);
    List.Add(1, zone);
  }
}

}  // namespace comm
