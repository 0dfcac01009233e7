// Two small registers that travel with a site's panel information: the output numbers its
// home-automation (Rilo) outputs take, with the next free number of a range, and one item
// identifier per kind of item. Both stream in the persistent format: signature, the list's
// class name, the item count, then per item its class name and its object part.
#pragma once

#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace panel {

class TRiloOutputNo : public netmsg::TPSPersistent {
  NX_CLASS(TRiloOutputNo, netmsg::TPSPersistent)
 public:
  int32_t OutputNo() const { return FOutputNo; }
  void SetOutputNo(int32_t Value) { FOutputNo = Value; }
  // From another output number its number; any other source is ignored.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  int32_t FOutputNo = -1;
};

class THalvionItemUID : public netmsg::TPSPersistent {
  NX_CLASS(THalvionItemUID, netmsg::TPSPersistent)
 public:
  uint32_t ItemType = 0;
  int32_t ItemUID() const { return FItemUID; }
  void SetItemUID(int32_t Value) { FItemUID = Value; }
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  int32_t FItemUID = 0;
};

// An owning list of Item objects with the counted stream form.
template <class Item>
class TCountedItemList : public netmsg::TPersistentObjectList {
 public:
  int Add(std::unique_ptr<Item> AItem) { return netmsg::TPersistentObjectList::Add(std::move(AItem)); }
  void Insert(int Index, std::unique_ptr<Item> AItem) { netmsg::TPersistentObjectList::Insert(Index, std::move(AItem)); }
  std::unique_ptr<Item> Extract(Item* AItem) {
    return std::unique_ptr<Item>(static_cast<Item*>(netmsg::TPersistentObjectList::Extract(AItem).release()));
  }
  int Remove(Item* AItem) { return netmsg::TPersistentObjectList::Remove(AItem); }
  int IndexOf(const Item* AItem) const { return netmsg::TPersistentObjectList::IndexOf(AItem); }
  Item* GetItems(int Index) const { return static_cast<Item*>(Get(Index)); }
  void SetItems(int Index, std::unique_ptr<Item> AItem) { SetItem(Index, std::move(AItem)); }
  Item* First() const { return GetItems(0); }
  Item* Last() const { return GetItems(Count() - 1); }

  // From a list of the same class: emptied, then a copy of every item whose class is
  // registered; nothing from itself; any other source goes to the persistent assignment.
  void Assign(const netmsg::TPersistent& Source) override;
  // The counted stream form at the stream's position.
  void SaveToStream(foundation::TStream& Stream) const;
  // From the start of the stream. Another list's class name leaves the list as it was.
  // Items are re-created by registered class name, only of classes that derive from Item;
  // any other name is passed over without reading an object part. The count read
  // allocates nothing: items are made as they are read.
  void LoadFromStream(foundation::TStream& Stream);
};

class TRiloOutputNoList : public TCountedItemList<TRiloOutputNo> {
  NX_CLASS(TRiloOutputNoList, netmsg::TPersistentObjectList)
 public:
  using TOutputNoChangedNotify = std::function<void(TRiloOutputNoList* List, TRiloOutputNo* OutputNo)>;

  uint32_t MinOutputNo = 1;
  uint32_t MaxOutputNo = 1024;
  TOutputNoChangedNotify OnOutputNoChanged;

  TRiloOutputNo* GetOutputNo(int32_t OutputNo) const;
  // The item with that number, or a new one (added, OnOutputNoChanged fired).
  TRiloOutputNo* SetOutputNo(int32_t OutputNo);
  void DeleteOutputNo(TRiloOutputNo* Item) { Remove(Item); }
  // Sorts the numbers (ordinal order of their texts of at least four digits, so that the
  // order is the same on every machine; the numbers move between the objects, the objects
  // stay), then adds and returns an item with the lowest free number of the range; null,
  // nothing added, when the range is empty or full. Fires no event.
  TRiloOutputNo* GetNextAvailable();
};

class THalvionItemUIDList : public TCountedItemList<THalvionItemUID> {
  NX_CLASS(THalvionItemUIDList, netmsg::TPersistentObjectList)
 public:
  // The first identifier of that item type, or null.
  THalvionItemUID* GetHalvionItemUID(uint32_t ItemType) const;
};

extern template class TCountedItemList<TRiloOutputNo>;
extern template class TCountedItemList<THalvionItemUID>;

}  // namespace panel
