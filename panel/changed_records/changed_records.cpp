/*
 * Keeps a tree of changed records: a group holds pages, a page holds record types, and a plain
 * record type holds numbered records while a module type holds the module's details. The lookups
 * that return an entry create it when it is absent, so the tree fills as it is asked for. Assign
 * copies deeply, level by level, emptying the target list and making new objects, so pointers
 * taken from a target earlier must not be used afterwards.
 */
#include "panel/changed_records/changed_records.h"

namespace panel {

NX_DEFINE_CLASS(TSRecordNo)
NX_DEFINE_CLASS(TSRecordNoList)
NX_DEFINE_CLASS(TSCustomRecordType)
NX_DEFINE_CLASS(TSRecordType)
NX_DEFINE_CLASS(TSModuleRecordType)
NX_DEFINE_CLASS(TSRecordTypeList)
NX_DEFINE_CLASS(TSRecordTypeListGroup)

// ---- TSRecordNo ---------------------------------------------------------------------------------

void TSRecordNo::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TSRecordNo*>(&Source);
  // A source of another class is handed to the base Assign, which decides what to do with it.
  if (!source) return netmsg::TPSPersistent::Assign(Source);
  if (source == this) return;
  Selected = source->Selected;
  Changed = source->Changed;
  Operation = source->Operation;
  RecordNo = source->RecordNo;
  FGroupIDList.Assign(source->FGroupIDList);
}

void TSRecordNoList::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TSRecordNoList*>(&Source);
  if (!source) return netmsg::TPersistentObjectList::Assign(Source);
  // Must come before Clear: a list assigned to itself would otherwise be emptied and then copied
  // from nothing.
  if (source == this) return;
  Clear();
  for (int i = 0; i < source->Count(); ++i) {
    auto copy = std::make_unique<TSRecordNo>();
    copy->Assign(*source->GetItems(i));
    Add(std::move(copy));
  }
}

// ---- Record types -------------------------------------------------------------------------------

void TSCustomRecordType::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TSCustomRecordType*>(&Source);
  if (!source) return netmsg::TPSPersistent::Assign(Source);
  RecordType = source->RecordType;
  Operation = source->Operation;
}

// Finds or creates: asking twice for record 7 adds one entry and returns the same pointer both
// times. Use RecordNoExists to look without adding.
TSRecordNo* TSRecordType::GetRecordNo(int32_t aRecordNo) {
  TSRecordNo* found = nullptr;
  if (RecordNoExists(aRecordNo, found)) return found;
  auto made = std::make_unique<TSRecordNo>();
  made->RecordNo = aRecordNo;
  // Taken before the move, which leaves the unique_ptr empty; the list owns the object from then
  // on.
  TSRecordNo* raw = made.get();
  FRecordNoList.Add(std::move(made));
  return raw;
}

// The first match wins. RN is written only on success, so a caller that tests the pointer must set
// it to null beforehand.
bool TSRecordType::RecordNoExists(int32_t aRecordNo, TSRecordNo*& RN) const {
  for (int i = 0; i < FRecordNoList.Count(); ++i) {
    TSRecordNo* entry = FRecordNoList.GetItems(i);
    if (entry && entry->RecordNo == aRecordNo) {
      RN = entry;
      return true;
    }
  }
  return false;
}

void TSRecordType::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  // The common fields are copied even from a module record type; the record list is replaced only
  // when the source is a plain record type.
  TSCustomRecordType::Assign(Source);
  if (const auto* source = dynamic_cast<const TSRecordType*>(&Source)) FRecordNoList.Assign(source->FRecordNoList);
}

void TSModuleRecordType::Assign(const netmsg::TPersistent& Source) {
  if (&Source == this) return;
  TSCustomRecordType::Assign(Source);
  const auto* source = dynamic_cast<const TSModuleRecordType*>(&Source);
  if (!source) return;
  ModuleName = source->ModuleName;
  ModuleLabelName = source->ModuleLabelName;
  ModuleLocation = source->ModuleLocation;
  SerialNo = source->SerialNo;
  ProductID = source->ProductID;
  ModelID = source->ModelID;
  BusAddress = source->BusAddress;
  Version = source->Version;
  Revision = source->Revision;
  Build = source->Build;
  Selected = source->Selected;
}

// ---- TSRecordTypeList ---------------------------------------------------------------------------

TSRecordType* TSRecordTypeList::GetRecordType(int32_t aRecordType) {
  // Only plain record types are matched. A module entry with the same RecordType number is passed
  // over, and a new plain entry is added beside it.
  TSRecordType* found = nullptr;
  if (RecordTypeExists(aRecordType, found)) return found;
  auto made = std::make_unique<TSRecordType>();
  made->RecordType = aRecordType;
  TSRecordType* raw = made.get();
  Add(std::move(made));
  return raw;
}

bool TSRecordTypeList::RecordTypeExists(int32_t aRecordType, TSRecordType*& RT) const {
  for (int i = 0; i < Count(); ++i) {
    auto* entry = dynamic_cast<TSRecordType*>(GetItems(i));
    if (entry && entry->RecordType == aRecordType) {
      RT = entry;
      return true;
    }
  }
  return false;
}

int32_t TSRecordTypeList::GetTotalModuleRecordType() const {
  int32_t total = 0;
  for (int i = 0; i < Count(); ++i)
    if (dynamic_cast<const TSModuleRecordType*>(GetItems(i))) ++total;
  return total;
}

int32_t TSRecordTypeList::GetTotalModuleRecordTypeSelected() const {
  int32_t total = 0;
  for (int i = 0; i < Count(); ++i)
    if (const auto* module = dynamic_cast<const TSModuleRecordType*>(GetItems(i)); module && module->Selected)
      ++total;
  return total;
}

// True unless something unselected is found, so an empty list and a record type without records
// both count as selected. An unselected module ends the search at once; an unselected record only
// clears the result and the loop runs on, with the same outcome.
bool TSRecordTypeList::AllItemSelected() const {
  bool result = true;
  for (int i = 0; i < Count(); ++i) {
    const TSCustomRecordType* item = GetItems(i);
    if (const auto* type = dynamic_cast<const TSRecordType*>(item)) {
      const TSRecordNoList& records = type->RecordNoList();
      for (int r = 0; r < records.Count(); ++r)
        if (records.GetItems(r) && !records.GetItems(r)->Selected) result = false;
    } else if (const auto* module = dynamic_cast<const TSModuleRecordType*>(item)) {
      if (!module->Selected) return false;
    }
  }
  return result;
}

void TSRecordTypeList::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TSRecordTypeList*>(&Source);
  if (!source) return netmsg::TPersistentObjectList::Assign(Source);
  if (source == this) return;
  Clear();
  for (int i = 0; i < source->Count(); ++i) {
    const TSCustomRecordType* item = source->GetItems(i);
    std::unique_ptr<TSCustomRecordType> copy;
    // The copy must be of the item's own class, or its records or module details would be lost.
    // Items of neither class, null included, are skipped, so the copy can be shorter than the
    // source and later indexes can shift.
    if (dynamic_cast<const TSRecordType*>(item))
      copy = std::make_unique<TSRecordType>();
    else if (dynamic_cast<const TSModuleRecordType*>(item))
      copy = std::make_unique<TSModuleRecordType>();
    else
      continue;
    // Assign is virtual, so the call through the common base pointer still copies the fields of
    // the concrete class.
    copy->Assign(*item);
    Add(std::move(copy));
  }
  PageID = source->PageID;
}

// ---- TSRecordTypeListGroup ----------------------------------------------------------------------

TSRecordTypeList* TSRecordTypeListGroup::Add() {
  auto page = std::make_unique<TSRecordTypeList>();
  TSRecordTypeList* raw = page.get();
  Add(std::move(page));
  return raw;
}

void TSRecordTypeListGroup::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TSRecordTypeListGroup*>(&Source);
  if (!source) return netmsg::TPersistentObjectList::Assign(Source);
  if (source == this) return;
  Clear();
  for (int i = 0; i < source->Count(); ++i) {
    const TSRecordTypeList* page = source->GetItems(i);
    // Null pages are dropped: three entries with a null in the middle give a group of two.
    if (!page) continue;
    auto copy = std::make_unique<TSRecordTypeList>();
    copy->Assign(*page);
    Add(std::move(copy));
  }
}

}  // namespace panel
