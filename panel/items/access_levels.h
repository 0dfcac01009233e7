// Access levels of the record-based access panels: which doors the holders of a level may
// open and, per door, during which schedule. A level reads and writes its own record through
// the record store its list hands it; the base class knows the doors and schedules in memory
// and leaves the record layout to the family (its record operations read and write nothing).
//
// Doors are numbered from 1. DoorList holds the numbers of the doors in the level as decimal
// texts, without duplicates; ScheduleDoorList one byte per door (door n at n - 1): the
// schedule index of that door, 255 for none.
//
// The list numbers its items from 1 (No) and gives each the record number of its position
// (RecordIndex = index); Initialize fixes the first item as the all-access level and the last
// as the no-access level (record number 255), both read-only.
//
// Main thread only, like the panel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netmsg/object_model/halvion_object.h"

namespace panel {

class TDataStreamManager;

// One byte per door: the door's schedule index, 255 for none.
using TAccessLevelScheduleDoorList = std::vector<uint8_t>;

inline constexpr uint8_t kNoDoorSchedule = 255;

class TBaseAccessLevel : public foundation::TCustomHalvionObject {
  NX_CLASS(TBaseAccessLevel, foundation::TCustomHalvionObject)
 public:
  TBaseAccessLevel() = default;
  explicit TBaseAccessLevel(foundation::IHvxIntfBase* OwnerObject) : TBaseAccessLevel() { SetOwner(OwnerObject); }

  // The record type of the level's record and the record store; none until the list gives it.
  uint32_t RecordType = 0;
  TDataStreamManager* DSMan = nullptr;
  // The fixed level without doors and the fixed level with every door.
  bool IsNoAccess = false;
  bool IsAllAccess = false;

  const std::vector<std::string>& DoorList() const { return FDoorList; }
  const TAccessLevelScheduleDoorList& ScheduleDoorList() const { return FScheduleDoorList; }
  int32_t NbrDoors() const { return FNbrDoors; }
  // A new count resizes ScheduleDoorList to that many bytes (new bytes 0).
  void SetNbrDoors(int32_t Value);
  // The stored label, as set.
  const std::string& StoredAccessLevelLabel() const { return FAccessLevelLabel; }
  std::string AccessLevelLabel() const { return GetAccessLevelLabel(); }

  // ---- Record operations, each a family's (here they read and write nothing).
  virtual void StoreDoorSchedules() {}
  virtual void StoreDoorSchedule(uint32_t DoorNo, uint32_t ScheduleIndex) {}
  virtual void StoreDoorMembership() {}
  virtual void StoreDoorMember(uint32_t DoorNo, bool InLevel) {}
  virtual void RetrieveDoorSchedules(bool IsDefault) {}
  virtual void RetrieveDoorMembership(bool IsDefault) {}
  virtual void SetRecord(const foundation::TCustomHalvionObject* Value) {}
  virtual void RetrieveRecord(bool IsDefault) {}
  virtual void ResetToDefault() {}

  // A different label is stored and marks the level changed.
  virtual void SetAccessLevelLabel(const std::string& Value);
  // The label when it holds more than blanks; else "No Access Rights" (text 446) for the
  // no-access level, "All Access Rights" (text 447) for the all-access level, otherwise
  // "Access Rights" (text 405), a blank and No in three digits.
  virtual std::string GetAccessLevelLabel() const;
  // Adds the door when it is not in the level and marks the level changed.
  virtual void AddDoor(uint32_t DoorNo);
  // Takes the door out of the level when it is there (marks changed); RemoveDoorSchedule also
  // sets its schedule to 255. SetDSRecord is the family's (the record is not touched here).
  virtual void RemoveDoor(uint32_t DoorNo, bool RemoveDoorSchedule, bool SetDSRecord);
  // Every door on that schedule: schedule 255, taken out of the level, level marked changed.
  virtual void RemoveSchedule(uint32_t ScheduleIndex, bool SetDSRecord);
  // For doors 1 to the length of ScheduleDoorList: a different index is stored (its low
  // byte) and marks the level changed.
  virtual void SetDoorSchedule(uint32_t DoorNo, uint32_t ScheduleIndex);

  // The door's schedule index; 255 outside 1 to the length of ScheduleDoorList.
  uint32_t GetDoorScheduleIndx(uint32_t DoorNo) const;
  bool IsDoorInAccessLevel(uint32_t DoorNo) const;
  // Doors 1 to 256 as IsDoorInAccessLevel answers for each: door n is bit (n - 1) mod 64 of
  // word (n - 1) div 64. One walk over DoorList for all of them.
  std::array<uint64_t, 4> DoorBits() const;
  static bool HasDoorBit(const std::array<uint64_t, 4>& Bits, uint32_t DoorNo) {
    return DoorNo >= 1 && DoorNo <= 256 && (Bits[(DoorNo - 1) / 64] >> ((DoorNo - 1) % 64) & 1u) != 0;
  }
  // The door numbers of DoorList in its order (texts that are no number left out).
  std::vector<uint32_t> DoorNumbers() const;

  // The item copy, then from another level: record store, record type, the schedules (at the
  // source's length) and the doors.
  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  // The door list and schedules as the family reads them (no change mark).
  std::vector<std::string>& DoorListField() { return FDoorList; }
  TAccessLevelScheduleDoorList& ScheduleDoorListField() { return FScheduleDoorList; }
  void StoreLabelField(const std::string& Value) { FAccessLevelLabel = Value; }

 private:
  std::vector<std::string> FDoorList;
  TAccessLevelScheduleDoorList FScheduleDoorList;
  int32_t FNbrDoors = 0;
  std::string FAccessLevelLabel;
};

class TAccessLevelList : public foundation::THalvionObjectList {
  NX_CLASS(TAccessLevelList, foundation::THalvionObjectList)
 public:
  // Items of TBaseAccessLevel, no record store.
  TAccessLevelList();
  explicit TAccessLevelList(foundation::IHvxIntfBase* OwnerObject) : TAccessLevelList() { SetOwner(OwnerObject); }

  TDataStreamManager* DSMan() const { return FDSMan; }
  int32_t NbrDoors() const { return FNbrDoors; }
  // Stored for the items made later; the items already there keep their count.
  void SetNbrDoors(int32_t Value) { FNbrDoors = Value; }

  // The record store, ItemCount items of ClassRef, and the two fixed levels (first and last).
  virtual void Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount);
  // Each changed item of Value whose ItemIndex is below this list's count is written by the
  // item at the same index; then every change mark here is cleared.
  virtual void SetList(const TAccessLevelList* Value);
  // Every item from its record.
  virtual void FillList();
  virtual void ResetListToDefault();

  // A new item gets ItemIndex = count - 1, No = count and, as a level, the record store,
  // RecordIndex = count - 1 and the list's door count.
  int Add(std::unique_ptr<netmsg::TPersistent> AObject) override;
  using foundation::THalvionObjectList::SetItem;
  TBaseAccessLevel* GetItem(int Index) const override {
    return dynamic_cast<TBaseAccessLevel*>(foundation::THalvionObjectList::GetItem(Index));
  }
  // RecordIndx count - 1 and above: the last item (no access); else the item numbered
  // RecordIndx + 1. Null when that is not a level.
  TBaseAccessLevel* GetItemsWithRecordIndx(uint32_t RecordIndx) const;
  // The inherited copy, then every item takes the source item at its index;
  // "TAccessLevelList.CopyList Count" when a source of this class has fewer items.
  void CopyList(const foundation::THalvionObjectList* Source) override;

 private:
  TDataStreamManager* FDSMan = nullptr;
  int32_t FNbrDoors = 0;
};

}  // namespace panel
