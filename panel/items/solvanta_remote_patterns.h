// Remote-control button patterns (remote profiles) of the record-based (Solvanta) panels:
// each pattern is one record of record type 13 in the panel's record store (records from 0),
// and reads and writes its own groups.
//
// Record type 13: groups 0 to 7 the actions of buttons A, B, C, D (B+C), E, F, C+D, E+F;
// 8 to 11 the first area assignment and 12 to 15 the second (bit k of group 8 + j: area
// 8j + k + 1); 16 options (bit 0 code entry for the off key, bit 1 for the output key);
// 17 quick-key options (not the pattern's); 18 the remote model; 63 flags (bit 0 used, bit 1
// active); 64 the label (32 bytes, blank-padded).
#pragma once

#include "panel/items/record_areas.h"
#include "panel/items/record_binding.h"
#include "panel/items/remote_patterns.h"

#include <array>
#include <cstdint>
#include <string>

namespace panel {

inline constexpr uint32_t kRemotePatternRecordType = 13;

enum class TRemmoteID : uint8_t { rId_KLQ2_6, rId_KLQ4 };

enum class TSolvanta_ButtonAction : uint8_t {
  btnDisabled, btnRegularArm, btnStayArm, btnInstantArm, btnForceArm, btnFutureUse1, btnFutureUse2, btnFutureUse3,
  btnPanic1, btnPanic2, btnPanic3, btnUtilityKey1, btnUtilityKey2, btnUtilityKey3, btnUtilityKey4, btnFutureUse4,
};

class TSolvanta_RemoteControlPattern_V2 : public TBaseRemoteControlPattern {
  NX_CLASS(TSolvanta_RemoteControlPattern_V2, TBaseRemoteControlPattern)
 public:
  // The eight button groups of the record, in group order.
  static constexpr int kButtonGroups = 8;

  TSolvanta_RemoteControlPattern_V2() { RecordType = kRemotePatternRecordType; }
  explicit TSolvanta_RemoteControlPattern_V2(foundation::IHvxIntfBase* OwnerObject)
      : TSolvanta_RemoteControlPattern_V2() {
    SetOwner(OwnerObject);
  }

  // The panel's record store; not owned.
  TDataStreamManager* DSMan = nullptr;
  // How many button groups are read and written (at most kButtonGroups).
  int ButtonCount = kButtonGroups;

  // The stored label, or when that is blank "Remote Profile" and No as two digits.
  std::string RemoteControlPatternLabel() const override;

  TRemmoteID RemoteID() const { return FRemoteID; }
  virtual void SetRemoteID(TRemmoteID Value) { StoreAndMark(*this, FRemoteID, Value); }

  // Setters store a different value and mark the pattern changed.
  TSolvanta_ButtonAction ButtonA() const { return FButtons[0]; }
  TSolvanta_ButtonAction ButtonB() const { return FButtons[1]; }
  TSolvanta_ButtonAction ButtonC() const { return FButtons[2]; }
  TSolvanta_ButtonAction ButtonD() const { return FButtons[3]; }
  TSolvanta_ButtonAction ButtonBC() const { return FButtons[3]; }  // the same button as D
  TSolvanta_ButtonAction ButtonE() const { return FButtons[4]; }
  TSolvanta_ButtonAction ButtonF() const { return FButtons[5]; }
  TSolvanta_ButtonAction ButtonCD() const { return FButtons[6]; }
  TSolvanta_ButtonAction ButtonEF() const { return FButtons[7]; }
  void SetButtonA(TSolvanta_ButtonAction Value) { SetButton(0, Value); }
  void SetButtonB(TSolvanta_ButtonAction Value) { SetButton(1, Value); }
  void SetButtonC(TSolvanta_ButtonAction Value) { SetButton(2, Value); }
  void SetButtonD(TSolvanta_ButtonAction Value) { SetButton(3, Value); }
  void SetButtonBC(TSolvanta_ButtonAction Value) { SetButton(3, Value); }
  void SetButtonE(TSolvanta_ButtonAction Value) { SetButton(4, Value); }
  void SetButtonF(TSolvanta_ButtonAction Value) { SetButton(5, Value); }
  void SetButtonCD(TSolvanta_ButtonAction Value) { SetButton(6, Value); }
  void SetButtonEF(TSolvanta_ButtonAction Value) { SetButton(7, Value); }

  bool CodeEntryForOffKey() const { return FCodeEntryForOffKey; }
  bool CodeEntryForPGMKey() const { return FCodeEntryForPGMKey; }
  void SetCodeEntryForOffKey(bool Value) { StoreAndMark(*this, FCodeEntryForOffKey, Value); }
  void SetCodeEntryForPGMKey(bool Value) { StoreAndMark(*this, FCodeEntryForPGMKey, Value); }

  const TSolvantaPartitionOptions& BtnAreaAssignmentList1() const { return FAreaLists[0]; }
  const TSolvantaPartitionOptions& BtnAreaAssignmentList2() const { return FAreaLists[1]; }
  // True when the last read found every one of the 32 areas of the list assigned; the
  // area setters leave them as they are.
  bool AllId1Assignement() const { return FAllAssigned[0]; }
  bool AllId2Assignement() const { return FAllAssigned[1]; }
  // Areas 1 to 32; false outside.
  bool GetAreaAssignment1(uint32_t AreaNo) const { return GetArea(0, AreaNo); }
  bool GetAreaAssignment2(uint32_t AreaNo) const { return GetArea(1, AreaNo); }
  // Ignored outside 1 to 32; a different flag marks the pattern changed.
  void SetAreaAssignment1(uint32_t AreaNo, bool Value) { SetArea(0, AreaNo, Value); }
  void SetAreaAssignment2(uint32_t AreaNo, bool Value) { SetArea(1, AreaNo, Value); }

  // From another Solvanta pattern: the record store, record type, the label it shows, the
  // model, buttons, options, both area lists and their all-assigned flags.
  void Assign(const netmsg::TPersistent& Source) override;

  // Takes Value when it is another Solvanta pattern; then, when changed, writes label,
  // flags, model, options, buttons and both area lists (a pattern not in use with the
  // defaults of its model) and clears Changed. Nothing without a record store.
  virtual void SetRecord(const TBaseRemoteControlPattern* Value);
  // Reads the groups (IsDefault: from the default image, with flags, model and options
  // left as they are). Only Used and Active mark the pattern changed.
  virtual void RetrieveRecord(bool IsDefault);
  // The defaults of the pattern's model, without a change mark.
  virtual void ResetToDefault();

 protected:
  virtual void SetRecord_Label();
  virtual void SetRecord_Flags();
  virtual void SetRecord_RemoteID();
  // The quick-key options (group 17) are not the pattern's.
  virtual void SetRecord_QuickKeys() {}
  virtual void SetRecord_Buttons();
  virtual void SetRecord_Options();
  virtual void SetRecord_AreaList1() { WriteAreaList(0); }
  virtual void SetRecord_AreaList2() { WriteAreaList(1); }
  virtual void RetrieveRecord_Label(bool IsDefault);
  virtual void RetrieveRecord_Flags();
  virtual void RetrieveRecord_RemoteID();
  virtual void RetrieveRecord_QuickKeys(bool IsDefault) {}
  virtual void RetrieveRecord_Buttons(bool IsDefault);
  virtual void RetrieveRecord_Options();
  virtual void RetrieveRecord_AreaList1(bool IsDefault) { ReadAreaList(0, IsDefault); }
  virtual void RetrieveRecord_AreaList2(bool IsDefault) { ReadAreaList(1, IsDefault); }

 private:
  TRecordBinding Binding() const { return TRecordBinding{DSMan, RecordType}; }
  int ButtonGroups() const;
  void SetButton(int Index, TSolvanta_ButtonAction Value) {
    StoreAndMark(*this, FButtons[static_cast<size_t>(Index)], Value);
  }
  bool GetArea(int List, uint32_t AreaNo) const;
  void SetArea(int List, uint32_t AreaNo, bool Value);
  void ReadAreaList(int List, bool IsDefault);
  void WriteAreaList(int List);

  TRemmoteID FRemoteID = TRemmoteID::rId_KLQ2_6;
  std::array<TSolvanta_ButtonAction, kButtonGroups> FButtons{};
  std::array<TSolvantaPartitionOptions, 2> FAreaLists{};
  bool FCodeEntryForOffKey = false;
  bool FCodeEntryForPGMKey = false;
  std::array<bool, 2> FAllAssigned{false, false};
};

class TSolvantaRemoteControlPetternList : public TRemoteControlPatternList {
  HRVS_ITEM_LIST_BODY(TSolvantaRemoteControlPetternList, TRemoteControlPatternList, TSolvanta_RemoteControlPattern_V2)
 public:
  TDataStreamManager* DSMan = nullptr;

  void Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount);
  // Pattern n has No n and is record n - 1 of the record store.
  foundation::THalvionObject* AddNewItem() override;
  // Every pattern from its record (not the defaults).
  void FillList();
  void ResetListToDefault();
  // Writes each changed pattern of Value through the pattern at its index, then clears
  // every change mark here.
  void SetList(const TRemoteControlPatternList& Value);
  // The pattern with that number when it is a Solvanta pattern.
  foundation::THalvionObject* GetItemsWithNo(uint32_t No) const override;
};

}  // namespace panel
