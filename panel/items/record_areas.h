// The areas of the record-based (Solvanta) panels: each area is one record of record type
// 10 in the panel's record store, each property one group of it, and the area owns the
// call direction kept in the same record. The list numbers the areas, binds them to the
// record store, fills them from it and writes the edited ones back.
//
// Record type 10: group 0 flags (bit 0 used, bit 1 active), 1 area profile - 1, 2 the four
// delays, 3 the call direction's three profile numbers, 4 the area assignment (bit k of
// byte j: area 8j + k + 1), 6 the label (32 bytes, blank-padded), 7 bit 0 arm only.
#pragma once

#include "panel/items/areas.h"
#include "panel/items/record_binding.h"
#include "panel/options/record_items.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace panel {

inline constexpr uint32_t kAreaRecordType = 10;

// The reporting call direction of one record-based area: three call-direction profile
// numbers (from 1; 255 for none) in group 3 of the area's record, stored as the number - 1
// (0 and 255 as 255) and read back + 1 (255 kept). It reads the area's label (group 6) but
// writes only group 3; the area's other groups are the area's own.
class TSolvanta_CallDirectionArea : public TRecordBoundItem<foundation::TCustomHalvionObject> {
  NX_CLASS(TSolvanta_CallDirectionArea, TRecordBoundItem<foundation::TCustomHalvionObject>)
 public:
  TSolvanta_CallDirectionArea() : TRecordBoundItem(kAreaRecordType) {}
  explicit TSolvanta_CallDirectionArea(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_CallDirectionArea() {
    SetOwner(OwnerObject);
  }

  void SetRecordType(uint32_t Value) { SetRecordTypeField(Value); }
  // The area's number is its No; the setter marks changed.
  uint32_t AreaNo() const { return No; }
  virtual void SetAreaNo(uint32_t Value);
  // The stored label, or "Area <nnn>" for a blank one.
  virtual std::u16string AreaLabel() const;
  virtual void SetAreaLabel(const std::u16string& Value);
  uint8_t CallDirectionArmDisarmProfileNo() const { return FProfileNo[0]; }
  uint8_t CallDirectionAlarmRestoreProfileNo() const { return FProfileNo[1]; }
  uint8_t CallDirectionTamperRestoreProfileNo() const { return FProfileNo[2]; }
  virtual void SetCallDirectionArmDisarmProfileNo(uint8_t Value) { SetProfileNo(0, Value); }
  virtual void SetCallDirectionAlarmRestoreProfileNo(uint8_t Value) { SetProfileNo(1, Value); }
  virtual void SetCallDirectionTamperRestoreProfileNo(uint8_t Value) { SetProfileNo(2, Value); }

  void Assign(const netmsg::TPersistent& Source) override;
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

  // Each patches its byte of group 3 (which must have 3 bytes).
  virtual void SetRecord_CallDirectionArmDisarmProfileNo() {
    WriteProfileNo(0, "SetRecord_CallDirectionArmDisarmProfileNo");
  }
  virtual void SetRecord_CallDirectionAlarmRestoreProfileNo() {
    WriteProfileNo(1, "SetRecord_CallDirectionAlarmRestoreProfileNo");
  }
  virtual void SetRecord_CallDirectionTamperRestoreProfileNo() {
    WriteProfileNo(2, "SetRecord_CallDirectionTamperRestoreProfileNo");
  }
  // A label shorter than 32 goes back blank-padded into the file and device images.
  virtual void RetrieveRecord_Label(bool IsDefault);
  // Not part of RetrieveRecord: the area's flags are the area's own.
  virtual void RetrieveRecord_Flags(bool IsDefault);
  // Stored without a change mark; a number whose byte the group lacks stays.
  virtual void RetrieveRecord_CallDirectionArmDisarmProfileNo(bool IsDefault) {
    ReadProfileNo(0, IsDefault, "RetrieveRecord_CallDirectionArmDisarmProfileNo");
  }
  virtual void RetrieveRecord_CallDirectionAlarmRestoreProfileNo(bool IsDefault) {
    ReadProfileNo(1, IsDefault, "RetrieveRecord_CallDirectionAlarmRestoreProfileNo");
  }
  virtual void RetrieveRecord_CallDirectionTamperRestoreProfileNo(bool IsDefault) {
    ReadProfileNo(2, IsDefault, "RetrieveRecord_CallDirectionTamperRestoreProfileNo");
  }

 protected:
  void WriteGroups() override;
  void ReadGroups(bool IsDefault) override;

 private:
  void SetProfileNo(int Index, uint8_t Value);
  void WriteProfileNo(size_t Index, const char* Operation);
  void ReadProfileNo(size_t Index, bool IsDefault, const char* Operation);
  std::u16string FAreaLabel;
  std::array<uint8_t, 3> FProfileNo{0, 0, 0};
};

enum class TArmDisarmFollowLobby : uint8_t { fl_ArmDisarm, fl_ArmOnly };

// Flag i: area i + 1 is assigned (lobby assignment).
using TSolvantaPartitionOptions = std::array<bool, 32>;

class TSolvanta_RecordArea_V2 : public TPanelPartition {
  NX_CLASS(TSolvanta_RecordArea_V2, TPanelPartition)
 public:
  TSolvanta_RecordArea_V2();
  explicit TSolvanta_RecordArea_V2(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_RecordArea_V2() {
    SetOwner(OwnerObject);
  }

  TDataStreamManager* DSMan() const { return FBinding.DSMan; }
  void SetDSMan(TDataStreamManager* Value) { FBinding.DSMan = Value; }
  uint32_t RecordType() const { return FBinding.RecordType; }
  uint32_t AreaProfileNo() const { return FAreaProfileNo; }
  uint8_t EntryDelay1() const { return FDelays[0]; }
  uint8_t EntryDelay2() const { return FDelays[1]; }
  uint8_t ExitDelay() const { return FDelays[2]; }
  uint8_t BellCutOffDelay() const { return FDelays[3]; }
  const TSolvantaPartitionOptions& AreaAssignmentList() const { return FAreaAssignment; }
  TSolvanta_CallDirectionArea& CallDirectionArea() const { return *FCallDirectionArea; }
  TArmDisarmFollowLobby ArmDisarmFollowLobby() const { return FArmDisarmFollowLobby; }

  // Setters store a different value and mark the area changed.
  virtual void SetAreaProfileNo(uint32_t Value);
  virtual void SetEntryDelay1(uint8_t Value) { SetDelay(0, Value); }
  virtual void SetEntryDelay2(uint8_t Value) { SetDelay(1, Value); }
  virtual void SetExitDelay(uint8_t Value) { SetDelay(2, Value); }
  virtual void SetBellCutOffDelay(uint8_t Value) { SetDelay(3, Value); }
  void SetArmDisarmFollowLobby(TArmDisarmFollowLobby Value);
  // Areas 1 to 32; false outside.
  bool GetAreaAssignment(uint32_t AreaNo) const;
  // Ignored outside 1 to 32. A value that differs from the flag marks the area changed;
  // the area's own flag always stays false.
  void SetAreaAssignment(uint32_t AreaNo, bool Value);
  // All 32 flags as given; marks the area when any differed.
  void SetAreaAssignmentList(const TSolvantaPartitionOptions& Value);

  // The stored label, or "Area <nnn>" for a blank one.
  std::u16string GetPartitionLabel() const override;
  void SetPartitionLabel(const std::u16string& Value) override;
  // Keeps its own identity, record number and the label it shows; takes the rest.
  bool CopyFrom(const TBasePanelPartition* Source) override;

  void Assign(const netmsg::TPersistent& Source) override { Assign(&Source, true); }
  void Assign(const netmsg::TPersistent* Source, bool AssignCallDirection);
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

  // Reads the area's groups (IsDefault: from the default image, flags excepted), then the
  // call direction's. Only the flags mark the area changed.
  virtual void RetrieveRecord(bool IsDefault);
  virtual void ResetToDefault() { RetrieveRecord(true); }
  // Takes another area's values, then, when changed, writes the groups (an area not in
  // use with its default values), the call direction, and clears Changed.
  virtual void SetRecord(const TSolvanta_RecordArea_V2* Value);
  // The label group alone (the panel's label writer).
  virtual void SetRecord_Label();

 protected:
  virtual void SetRecord_Flags();
  virtual void SetRecord_Delays();
  virtual void SetRecord_AreaProfile();
  virtual void SetRecord_AreaAssignment();
  virtual void SetRecord_ArmDisarmFollow();
  virtual void RetrieveRecord_Label(bool IsDefault);
  virtual void RetrieveRecord_Flags();
  virtual void RetrieveRecord_Delays(bool IsDefault);
  virtual void RetrieveRecord_AreaProfile(bool IsDefault);
  virtual void RetrieveRecord_AreaAssignment(bool IsDefault);
  virtual void RetrieveRecord_ArmDisarmFollow(bool IsDefault);

 private:
  void SetDelay(int Index, uint8_t Value);
  // Group 2, widened to 4 bytes when the default image gave fewer.
  bool ReadDelays(bool IsDefault, TDynArray& DA) const;
  TRecordBinding FBinding;
  uint32_t FAreaProfileNo = 0;
  std::array<uint8_t, 4> FDelays{0, 0, 0, 0};
  TSolvantaPartitionOptions FAreaAssignment{};
  std::unique_ptr<TSolvanta_CallDirectionArea> FCallDirectionArea;
  TArmDisarmFollowLobby FArmDisarmFollowLobby = TArmDisarmFollowLobby::fl_ArmDisarm;

  friend class TSolvantaAreaList;
};

class TSolvantaAreaList : public TPartitionList {
  NX_CLASS(TSolvantaAreaList, TPartitionList)
 public:
  TSolvantaAreaList();

  TDataStreamManager* DSMan = nullptr;
  // Called with the list and the area number when SetList finds an area used in the given
  // list that is not used here.
  std::function<void(TSolvantaAreaList* List, uint32_t AreaNo)> OnAssignAreaToLoggedInUser;

  void Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount);
  // Area n is record n of the record store, its call direction too.
  foundation::THalvionObject* AddNewItem() override;
  // Every area from its record.
  void FillList();
  void ResetListToDefault();
  // Writes each changed area of Value through the area at its index, then clears every
  // change mark here.
  void SetList(const TSolvantaAreaList& Value);
  foundation::THalvionObject* GetItemsWithNo(uint32_t No) const override;
  TSolvanta_RecordArea_V2* GetArea(int Index) const {
    return dynamic_cast<TSolvanta_RecordArea_V2*>(TPartitionList::GetItem(Index));
  }
};

}  // namespace panel
