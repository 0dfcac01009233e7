// Changed-record lists: which record types, records, groups and bus modules of a panel take
// part in one programming transfer, and what is done with each. A site keeps one list (a
// page), the WQ1550 panel keeps its transfer pages in a group of lists, and the protocols
// walk them to build their messages.
//
// Plain in-memory structures: no class publishes a property, so none is ever streamed;
// copies are made with Assign, which takes only a source of the class's own kind (or a
// descendant) and raises "Cannot assign a %s to a %s" for any other. Every list owns its
// items. Main thread only, no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/integer_list.h"
#include "netmsg/persistent_list.h"
#include "netmsg/persistent_stream.h"

namespace panel {

// What a transfer does with a record type or a record number.
enum class TSOperation : uint8_t {
  opNone = 0,
  opRead = 1,
  opReadChangedBlockCounter = 2,
  opWrite = 3,
  opReadWrite = 4,
};

// The typed operations of an owning list whose items are of class Item (or descend from it).
template <class Item>
class TSOwningList : public netmsg::TPersistentObjectList {
 public:
  // Appends and returns the index.
  int Add(std::unique_ptr<Item> AItem) { return netmsg::TPersistentObjectList::Add(std::move(AItem)); }
  void Insert(int Index, std::unique_ptr<Item> AItem) {
    netmsg::TPersistentObjectList::Insert(Index, std::move(AItem));
  }
  // Deletes and frees the item; its former index, -1 when it was not there.
  int Remove(Item* AItem) { return netmsg::TPersistentObjectList::Remove(AItem); }
  // Takes the item out without freeing it; empty when it was not there.
  std::unique_ptr<Item> Extract(Item* AItem) {
    std::unique_ptr<netmsg::TPersistent> taken = netmsg::TPersistentObjectList::Extract(AItem);
    return std::unique_ptr<Item>(static_cast<Item*>(taken.release()));
  }
  int IndexOf(const Item* AItem) const { return netmsg::TPersistentObjectList::IndexOf(AItem); }
  Item* First() const { return GetItems(0); }
  Item* Last() const { return GetItems(Count() - 1); }
  // Null outside the list.
  Item* GetItems(int Index) const { return static_cast<Item*>(GetItem(Index)); }
  void SetItems(int Index, std::unique_ptr<Item> AItem) { SetItem(Index, std::move(AItem)); }
};

// One record number of a record type.
class TSRecordNo : public netmsg::TPSPersistent {
  NX_CLASS(TSRecordNo, netmsg::TPSPersistent)
 public:
  TSRecordNo() = default;

  bool Changed = false;   // the program's image differs from the panel's
  bool Selected = true;   // the operator's choice
  TSOperation Operation = TSOperation::opNone;
  int32_t RecordNo = -1;  // -1: none
  // The group ids that take part; preparers add an id only when it is not yet there.
  foundation::TIntegerList& GroupIDList() { return FGroupIDList; }
  const foundation::TIntegerList& GroupIDList() const { return FGroupIDList; }

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  foundation::TIntegerList FGroupIDList;
};

class TSRecordNoList : public TSOwningList<TSRecordNo> {
  NX_CLASS(TSRecordNoList, netmsg::TPersistentObjectList)
 public:
  // A deep copy of another record-number list.
  void Assign(const netmsg::TPersistent& Source) override;
};

// The common part of a record-type entry.
class TSCustomRecordType : public netmsg::TPSPersistent {
  NX_CLASS(TSCustomRecordType, netmsg::TPSPersistent)
 public:
  TSCustomRecordType() = default;

  int32_t RecordType = -1;  // -1: none
  TSOperation Operation = TSOperation::opNone;

  void Assign(const netmsg::TPersistent& Source) override;
};

// A record type of the panel itself, with its record numbers.
class TSRecordType : public TSCustomRecordType {
  NX_CLASS(TSRecordType, TSCustomRecordType)
 public:
  TSRecordType() = default;

  TSRecordNoList& RecordNoList() { return FRecordNoList; }
  const TSRecordNoList& RecordNoList() const { return FRecordNoList; }

  // The entry of that record number: the first that holds it, else a new one appended.
  TSRecordNo* GetRecordNo(int32_t aRecordNo);
  // Finds without creating; RN is written only when found.
  bool RecordNoExists(int32_t aRecordNo, TSRecordNo*& RN) const;

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  TSRecordNoList FRecordNoList;
};

// A bus module taking part in a transfer.
class TSModuleRecordType : public TSCustomRecordType {
  NX_CLASS(TSModuleRecordType, TSCustomRecordType)
 public:
  TSModuleRecordType() = default;

  std::string ModuleName;
  std::string ModuleLabelName;
  std::string ModuleLocation;
  std::string SerialNo;  // transfers find the module's information by it
  uint32_t ProductID = 0;
  uint32_t ModelID = 0;
  uint16_t BusAddress = 0;
  uint16_t Version = 0;
  uint16_t Revision = 0;
  uint16_t Build = 0;
  bool Selected = true;  // transfers handle only selected modules

  void Assign(const netmsg::TPersistent& Source) override;
};

// One page of a transfer: record types and modules in the order they were added.
class TSRecordTypeList : public TSOwningList<TSCustomRecordType> {
  NX_CLASS(TSRecordTypeList, netmsg::TPersistentObjectList)
 public:
  uint32_t PageID = 0;

  // The panel record-type entry of that type (a module entry never matches), else a new
  // one appended with Operation opNone.
  TSRecordType* GetRecordType(int32_t aRecordType);
  // Finds without creating; RT is written only when found.
  bool RecordTypeExists(int32_t aRecordType, TSRecordType*& RT) const;
  int32_t GetTotalModuleRecordType() const;
  int32_t GetTotalModuleRecordTypeSelected() const;
  // True for an empty list; false as soon as a record entry or a module is not selected.
  bool AllItemSelected() const;

  // A deep copy of the entries (record types and modules; other items are passed over),
  // then PageID.
  void Assign(const netmsg::TPersistent& Source) override;
};

// An ordered set of pages.
class TSRecordTypeListGroup : public TSOwningList<TSRecordTypeList> {
  NX_CLASS(TSRecordTypeListGroup, netmsg::TPersistentObjectList)
 public:
  using TSOwningList<TSRecordTypeList>::Add;
  // A new empty page (PageID 0), appended.
  TSRecordTypeList* Add();

  // A deep copy of every page.
  void Assign(const netmsg::TPersistent& Source) override;
};

}  // namespace panel
