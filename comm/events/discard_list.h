// A site's list of event kinds that are not passed on: per event type (the event group) a
// set of item numbers (the number an event carries as its parameter of type 1, such as a
// zone number). The site's status decoder asks Exist for each event it decodes. None of
// these classes takes a lock: a list is replaced and read under the communication
// manager's and the link's locks.
#pragma once

#include "netmsg/persistent_list.h"

#include <cstdint>
#include <memory>
#include <span>

namespace comm {

class TSItemNo : public netmsg::TPSPersistent {
  NX_CLASS(TSItemNo, netmsg::TPSPersistent)
 public:
  int32_t No = -1;
};

// Item numbers, compared as signed 32-bit values.
class TSItemNoList : public netmsg::TPersistentObjectList {
  NX_CLASS(TSItemNoList, netmsg::TPersistentObjectList)
 public:
  int Add(std::unique_ptr<TSItemNo> AProp);
  // The first entry with that number, else a new one appended.
  TSItemNo* Add(int32_t ItemNo);
  // Frees the first entry with that number; nothing when none.
  void Remove(int32_t ItemNo);
  int Remove(TSItemNo* AProp) { return TPersistentObjectList::Remove(AProp); }
  std::unique_ptr<TSItemNo> Extract(TSItemNo* Item);
  TSItemNo* First() const { return GetItems(0); }
  TSItemNo* Last() const { return GetItems(Count() - 1); }
  int IndexOf(const TSItemNo* AProp) const { return TPersistentObjectList::IndexOf(AProp); }
  void Insert(int Index, std::unique_ptr<TSItemNo> AProp);
  TSItemNo* GetItems(int Index) const { return static_cast<TSItemNo*>(GetItem(Index)); }
  void SetItems(int Index, std::unique_ptr<TSItemNo> AProp);
  // The first entry with that number, or nullptr.
  TSItemNo* Find(int32_t ItemNo) const;

  // A TSItemNoList source: a copy of every entry. Others: the general persistent Assign.
  void Assign(const netmsg::TPersistent& Source) override;

  // The count, then per entry its class name and its object part. Reading clears the list
  // and makes only item-number classes: another class name, a count beyond the bytes left
  // or a cut stream raises the reader's error, the entries read before it stay.
  virtual void ReadItemNoList(netmsg::TPSReader& Reader);
  virtual void WriteItemNoList(netmsg::TPSWriter& Writer) const;
};

class TSCustomEventType : public netmsg::TPSPersistent {
  NX_CLASS(TSCustomEventType, netmsg::TPSPersistent)
 public:
  int32_t EventType = -1;
};

// An event type with its item numbers, streamed after the published EventType.
class TSEventType : public TSCustomEventType {
  NX_CLASS(TSEventType, TSCustomEventType)
 public:
  TSItemNoList& ItemNoList() { return itemNoList_; }
  const TSItemNoList& ItemNoList() const { return itemNoList_; }

  // The first entry with that number, else a new one appended.
  TSItemNo* GetItemNo(int32_t ItemNo) { return itemNoList_.Add(ItemNo); }

  void AssignData(const netmsg::TPersistent& Source) override;
  void Read_Data(netmsg::TPSReader& Reader) override;
  void Write_Data(netmsg::TPSWriter& Writer) const override;

 private:
  TSItemNoList itemNoList_;
};

// Only TSEventType entries take part in the look-ups; an entry of the bare base class
// stays in the list and is streamed, but never matches.
class TSEventDiscardedList : public netmsg::TPersistentObjectList {
  NX_CLASS(TSEventDiscardedList, netmsg::TPersistentObjectList)
 public:
  // Finds or creates the entry of the event type, then finds or adds the item number.
  TSEventType* Add(int32_t EventType, int32_t ItemNo);
  // The first entry of the event type, else a new one without item numbers.
  TSEventType* Add(int32_t EventType);
  int Add(std::unique_ptr<TSCustomEventType> AProp);
  // True when any entry of the event type holds the item number (every such entry is
  // searched, not only the first).
  bool Exist(int32_t EventType, int32_t ItemNo) const;
  bool Exist(int32_t EventType) const;
  // In the first entry of the event type only: removes the item number, and the entry
  // when its list is then empty.
  void Remove(int32_t EventType, int32_t ItemNo);
  // Frees the first entry of the event type.
  void Remove(int32_t EventType);
  int Remove(TSCustomEventType* AProp) { return TPersistentObjectList::Remove(AProp); }
  std::unique_ptr<TSCustomEventType> Extract(TSCustomEventType* Item);
  TSCustomEventType* First() const { return GetItems(0); }
  TSCustomEventType* Last() const { return GetItems(Count() - 1); }
  int IndexOf(const TSCustomEventType* AProp) const { return TPersistentObjectList::IndexOf(AProp); }
  void Insert(int Index, std::unique_ptr<TSCustomEventType> AProp);
  TSCustomEventType* GetItems(int Index) const { return static_cast<TSCustomEventType*>(GetItem(Index)); }
  void SetItems(int Index, std::unique_ptr<TSCustomEventType> AProp);

  // A TSEventDiscardedList source: a copy of each TSEventType entry (others are left out).
  void Assign(const netmsg::TPersistent& Source) override;

  // From position 0: the signature, then the list (ReadDiscardedList clears it first). An
  // empty or cut stream, a count beyond the bytes left, or a class name that is not an
  // event-type class raises the reader's error; the entries read before it stay.
  void LoadFromStream(foundation::TStream& Stream);
  // The signature and the list at the stream's position.
  void SaveToStream(foundation::TStream& Stream) const;

 protected:
  virtual void ReadDiscardedList(netmsg::TPSReader& Reader);
  virtual void WriteDiscardedList(netmsg::TPSWriter& Writer) const;

 private:
  TSEventType* FirstOfType(int32_t EventType) const;
};

// A site's list when the data side has none: for every zone of the panel, in its zone
// order, the zone number under event type 0 and then under event type 1.
void FillDefaultDiscardedList(TSEventDiscardedList& List, std::span<const int32_t> ZoneNumbers);

}  // namespace comm
