// The access levels of the Solvanta panel: record type 6 (ACCESS RIGHTS), record number = the
// level's RecordIndex (1 to 62; the all-access level 0 and the no-access level 255 are fixed,
// never read from nor written to a record).
//
//   group 0        32 bytes  door membership: door n is bit (n - 1) mod 8 of byte (n - 1) div 8
//   groups 1-16    16 bytes  door n's schedule index is byte (n - 1) mod 16 of group
//                            (n - 1) div 16 + 1; 255 for none (and for a door not in the level)
//   group 17        1 byte   bit 0 used, bit 1 active, the other bits kept
//   group 18       32 bytes  the label, blank-padded (the display label when written)
//
// Groups are read at their table length through the family's record retrieval (the current
// image, or the default image where it lacks the group) and written into the file image.
// Main thread only.
#pragma once

#include <cstdint>

#include "panel/data_stream_manager.h"
#include "panel/items/access_levels.h"

namespace panel {

inline constexpr uint32_t kAccessLevelRecordType = 6;

class TSolvantaAccessLevel : public TBaseAccessLevel {
  NX_CLASS(TSolvantaAccessLevel, TBaseAccessLevel)
 public:
  TSolvantaAccessLevel() { RecordType = kAccessLevelRecordType; }
  explicit TSolvantaAccessLevel(foundation::IHvxIntfBase* OwnerObject) : TSolvantaAccessLevel() {
    SetOwner(OwnerObject);
  }

  // Stores: nothing for a read-only level or without a record store.
  void StoreDoorSchedules() override;
  void StoreDoorSchedule(uint32_t DoorNo, uint32_t ScheduleIndex) override;
  void StoreDoorMembership() override;
  // The group is written only when the door's bit changes.
  void StoreDoorMember(uint32_t DoorNo, bool InLevel) override;
  void RetrieveDoorSchedules(bool IsDefault) override;
  void RetrieveDoorMembership(bool IsDefault) override;
  // Takes another Solvanta level first; then, when changed: an unused level takes the default
  // record (and stays unused), the flags, label, schedules and membership are written, and
  // the change mark is cleared.
  void SetRecord(const foundation::TCustomHalvionObject* Value) override;
  // Flags (not from the default image), label, schedules, membership.
  void RetrieveRecord(bool IsDefault) override;
  void ResetToDefault() override { RetrieveRecord(true); }
  // SetDSRecord on a level then marked changed: the door's bit cleared in the record, and
  // with RemoveDoorSchedule its schedule stored as 255.
  void RemoveDoor(uint32_t DoorNo, bool RemoveDoorSchedule, bool SetDSRecord) override;
  // SetDSRecord on a level then marked changed: every door schedule stored.
  void RemoveSchedule(uint32_t ScheduleIndex, bool SetDSRecord) override;

  virtual void StoreLevelFlags();
  virtual void StoreLevelLabel();
  virtual void RetrieveLevelFlags(bool IsDefault);
  virtual void RetrieveLevelLabel(bool IsDefault);

  // The base copy, and the source's display label as the label (a blank one arrives as its
  // default text).
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool ReadGroup(uint32_t GroupID, bool IsDefault, TDynArray& DA, bool& FromDefaults) const;
  void WriteGroup(uint32_t GroupID, const TDynArray& DA) const;
  // Group 0 from the current image, 32 bytes (zeros for a shorter default).
  bool ReadMembership(TDynArray& DA) const;
  bool Writable() const { return DSMan && !ReadOnly; }
};

}  // namespace panel
