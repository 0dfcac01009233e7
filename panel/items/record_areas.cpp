/*
 * Moves area settings between objects in memory and the groups of a panel's record store. The list
 * creates the areas, numbers them and passes on its DSMan; until an area has one, its
 * RetrieveRecord and SetRecord do nothing. FillList loads the fields from the store, the setters
 * change them and mark the area, and SetList hands each marked area to SetRecord on its
 * counterpart, which writes the groups and clears the mark. The call direction is a separate
 * object working on the same record, so its RecordIndex has to match its area's. Groups holding
 * more than one value are mostly read, patched and written back whole.
 */
#include "panel/items/record_areas.h"

#include "panel/options/option_group.h"

namespace panel {

NX_DEFINE_CLASS(TSolvanta_CallDirectionArea)
NX_DEFINE_CLASS(TSolvanta_RecordArea_V2)
NX_DEFINE_CLASS(TSolvantaAreaList)

namespace {

constexpr uint32_t kAreaFlagsGroup = 0;
constexpr uint32_t kProfileGroup = 1;
constexpr uint32_t kDelaysGroup = 2;
constexpr uint32_t kCallDirectionGroup = 3;
constexpr uint32_t kAssignmentGroup = 4;
constexpr uint32_t kAreaLabelGroup = 6;
constexpr uint32_t kFollowGroup = 7;

}  // namespace

// ---- TSolvanta_CallDirectionArea ---------------------------------------------------------------

void TSolvanta_CallDirectionArea::SetAreaNo(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

std::u16string TSolvanta_CallDirectionArea::AreaLabel() const { return LabelOrDefault(FAreaLabel, 416, "Area", No); }

void TSolvanta_CallDirectionArea::SetAreaLabel(const std::u16string& Value) {
  // The cut to 255 characters comes before the comparison, so a longer text that differs only
  // after the 255th character marks nothing.
  if (StoreIfDifferent(FAreaLabel, Value.substr(0, 255))) SetChanged(true);
}

void TSolvanta_CallDirectionArea::SetProfileNo(int Index, uint8_t Value) {
  // Index must be 0 to 2; it is not checked here. It is also the byte position in group 3, so the
  // order of the three numbers is part of the stored layout.
  if (StoreIfDifferent(FProfileNo[static_cast<size_t>(Index)], Value)) SetChanged(true);
}

void TSolvanta_CallDirectionArea::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_CallDirectionArea*>(&Source)) {
    AssignBinding(*source);
    // Takes the label as the source shows it, not its raw field: a blank label on area 5 arrives
    // here as the default text for 5 and is from then on an ordinary stored label.
    FAreaLabel = source->AreaLabel();
    FProfileNo = source->FProfileNo;
  }
}

bool TSolvanta_CallDirectionArea::IsDifferent(const foundation::THalvionObject* Source) const {
  const bool differs = inherited::IsDifferent(Source);
  const auto* source = dynamic_cast<const TSolvanta_CallDirectionArea*>(Source);
  if (differs || !source) return differs;
  // The label is compared with the text that Assign would store, in step with the copy above.
  return BindingDiffers(*source) || FAreaLabel != source->AreaLabel() || FProfileNo != source->FProfileNo;
}

// All three go to the same group. Each call reads the group again and replaces one byte, so it
// keeps what the call before it has stored.
void TSolvanta_CallDirectionArea::WriteGroups() {
  SetRecord_CallDirectionArmDisarmProfileNo();
  SetRecord_CallDirectionAlarmRestoreProfileNo();
  SetRecord_CallDirectionTamperRestoreProfileNo();
}

void TSolvanta_CallDirectionArea::ReadGroups(bool IsDefault) {
  RetrieveRecord_Label(IsDefault);
  RetrieveRecord_CallDirectionArmDisarmProfileNo(IsDefault);
  RetrieveRecord_CallDirectionAlarmRestoreProfileNo(IsDefault);
  RetrieveRecord_CallDirectionTamperRestoreProfileNo(IsDefault);
}

void TSolvanta_CallDirectionArea::WriteProfileNo(size_t Index, const char* Operation) {
  TDynArray da;
  // Writing wants all three bytes present, whichever one is patched; if the read fails, the group
  // stays as it is.
  if (!ReadForWrite(kCallDirectionGroup, FProfileNo.size(), false, Operation, da)) return;
  const uint8_t number = FProfileNo[Index];
  // Number 5 is stored as 4. Both 0 and 255 are stored as 255, so a 0 comes back as 255 after a
  // round trip. Without the test, 255 would be stored as 254.
  da[Index] = (number == 0 || number == 255) ? 255 : static_cast<uint8_t>(number - 1);
  StoreGroup(kCallDirectionGroup, da);
}

void TSolvanta_CallDirectionArea::ReadProfileNo(size_t Index, bool IsDefault, const char* Operation) {
  TDynArray da;
  // Reading needs only the bytes up to its own: a group of two bytes still yields the first two
  // numbers.
  if (!ReadForRead(kCallDirectionGroup, IsDefault, Index + 1, Operation, da)) return;
  FProfileNo[Index] = da[Index] == 255 ? 255 : static_cast<uint8_t>(da[Index] + 1);
}

void TSolvanta_CallDirectionArea::RetrieveRecord_Label(bool IsDefault) {
  std::u16string label;
  if (ReadLabelGroup(kAreaLabelGroup, IsDefault, true, label)) FAreaLabel = label;
}

void TSolvanta_CallDirectionArea::RetrieveRecord_Flags(bool IsDefault) { ReadFlagsGroup(kAreaFlagsGroup, IsDefault); }

// ---- TSolvanta_RecordArea_V2 -------------------------------------------------------------------

TSolvanta_RecordArea_V2::TSolvanta_RecordArea_V2()
    : FCallDirectionArea(std::make_unique<TSolvanta_CallDirectionArea>()) {
  // Only the area's own binding is set here; the call direction sets the same record type in its
  // own constructor.
  FBinding.RecordType = kAreaRecordType;
}

void TSolvanta_RecordArea_V2::SetAreaProfileNo(uint32_t Value) {
  if (StoreIfDifferent(FAreaProfileNo, Value)) SetChanged(true);
}

void TSolvanta_RecordArea_V2::SetDelay(int Index, uint8_t Value) {
  // The index is also the byte position in group 2, because reading and writing copy position by
  // position. Reordering the delays would change the stored layout.
  if (StoreIfDifferent(FDelays[static_cast<size_t>(Index)], Value)) SetChanged(true);
}

void TSolvanta_RecordArea_V2::SetArmDisarmFollowLobby(TArmDisarmFollowLobby Value) {
  if (StoreIfDifferent(FArmDisarmFollowLobby, Value)) SetChanged(true);
}

bool TSolvanta_RecordArea_V2::GetAreaAssignment(uint32_t AreaNo) const {
  return AreaNo >= 1 && AreaNo <= 32 && FAreaAssignment[AreaNo - 1];
}

void TSolvanta_RecordArea_V2::SetAreaAssignment(uint32_t AreaNo, bool Value) {
  if (AreaNo < 1 || AreaNo > 32 || FAreaAssignment[AreaNo - 1] == Value) return;
  // ItemIndex counts from 0 and AreaNo from 1. With ItemIndex 2, setting area 3 to true stores
  // false, yet the area is still marked changed below.
  FAreaAssignment[AreaNo - 1] = AreaNo == ItemIndex + 1 ? false : Value;
  SetChanged(true);
}

void TSolvanta_RecordArea_V2::SetAreaAssignmentList(const TSolvantaPartitionOptions& Value) {
  // Compared before the copy, which would otherwise hide the difference.
  const bool differed = FAreaAssignment != Value;
  FAreaAssignment = Value;
  // An equal list hands the present mark back, so an earlier edit that is not yet written stays
  // marked.
  SetChanged(differed ? true : Changed());
}

std::u16string TSolvanta_RecordArea_V2::GetPartitionLabel() const {
  return LabelOrDefault(FPartitionLabel, 416, "Area", No);
}

void TSolvanta_RecordArea_V2::SetPartitionLabel(const std::u16string& Value) {
  if (StoreIfDifferent(FPartitionLabel, Value)) SetChanged(true);
}

bool TSolvanta_RecordArea_V2::CopyFrom(const TBasePanelPartition* Source) {
  if (!dynamic_cast<const TSolvanta_RecordArea_V2*>(Source)) return false;
  // Identity, call direction numbers and label are all saved before Assign, which overwrites them
  // with the source's. The label is read while No is still this area's, so a blank one becomes the
  // default text for this area.
  const TItemIdentity identity(*this);
  const uint32_t callDirectionNo = FCallDirectionArea->No;
  const uint32_t callDirectionRecord = FCallDirectionArea->RecordIndex;
  const std::u16string label = GetPartitionLabel().substr(0, 255);
  Assign(*Source);
  identity.Restore(*this);
  // The call direction lives in this area's record, whichever area the values came from.
  FCallDirectionArea->No = callDirectionNo;
  FCallDirectionArea->RecordIndex = callDirectionRecord;
  SetPartitionLabel(label);
  SetPartitionNo(identity.No);
  return true;
}

// A null source changes nothing, and a source of another class gives only the base part. With
// AssignCallDirection false the call direction keeps its values.
void TSolvanta_RecordArea_V2::Assign(const netmsg::TPersistent* Source, bool AssignCallDirection) {
  if (!Source) return;
  TPanelPartition::Assign(*Source);
  const auto* source = dynamic_cast<const TSolvanta_RecordArea_V2*>(Source);
  if (!source) return;
  // The binding brings the source's DSMan along, so later reads and writes go to the source's
  // store.
  FBinding = source->FBinding;
  FAreaProfileNo = source->FAreaProfileNo;
  FDelays = source->FDelays;
  FArmDisarmFollowLobby = source->FArmDisarmFollowLobby;
  FAreaAssignment = source->FAreaAssignment;
  if (AssignCallDirection) FCallDirectionArea->Assign(*source->FCallDirectionArea);
}

bool TSolvanta_RecordArea_V2::IsDifferent(const foundation::THalvionObject* Source) const {
  if (TPanelPartition::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TSolvanta_RecordArea_V2*>(Source);
  if (!source) return false;
  // Of the binding only the record type counts; areas bound to different stores can still be
  // equal.
  if (FBinding.RecordType != source->FBinding.RecordType || FAreaProfileNo != source->FAreaProfileNo ||
      FDelays != source->FDelays || FArmDisarmFollowLobby != source->FArmDisarmFollowLobby ||
      FAreaAssignment != source->FAreaAssignment)
    return true;
  return FCallDirectionArea->IsDifferent(source->FCallDirectionArea.get());
}

// ---- Reading ------------------------------------------------------------------------------------

void TSolvanta_RecordArea_V2::RetrieveRecord(bool IsDefault) {
  if (!FBinding.DSMan) return;
  // A reset to defaults skips the flags, so it does not take Used and Active from the default
  // image.
  if (!IsDefault) RetrieveRecord_Flags();
  RetrieveRecord_Label(IsDefault);
  RetrieveRecord_Delays(IsDefault);
  RetrieveRecord_AreaProfile(IsDefault);
  RetrieveRecord_AreaAssignment(IsDefault);
  RetrieveRecord_ArmDisarmFollow(IsDefault);
  FCallDirectionArea->RetrieveRecord(IsDefault);
}

void TSolvanta_RecordArea_V2::RetrieveRecord_Flags() { FBinding.ReadFlags(RecordIndex, kAreaFlagsGroup, *this); }

void TSolvanta_RecordArea_V2::RetrieveRecord_Label(bool IsDefault) {
  TDynArray da;
  bool fromDefaults = false;
  if (FBinding.ReadGroup(RecordIndex, kAreaLabelGroup, IsDefault, da, fromDefaults)) FPartitionLabel = LabelFromGroup(da);
}

bool TSolvanta_RecordArea_V2::ReadDelays(bool IsDefault, TDynArray& DA) const {
  bool fromDefaults = false;
  if (!FBinding.ReadGroup(RecordIndex, kDelaysGroup, IsDefault, DA, fromDefaults)) return false;
  // Default bytes {30, 45} become {30, 45, 0, 0}. A short group that did not come from the
  // defaults is refused instead, and then the delays are neither read nor written.
  if (fromDefaults && DA.size() < 4) DA.resize(4, 0);
  return DA.size() >= 4;
}

void TSolvanta_RecordArea_V2::RetrieveRecord_Delays(bool IsDefault) {
  TDynArray da;
  if (!ReadDelays(IsDefault, da)) return;
  for (size_t k = 0; k < FDelays.size(); ++k) FDelays[k] = da[k];
}

void TSolvanta_RecordArea_V2::RetrieveRecord_AreaProfile(bool IsDefault) {
  TDynArray da;
  bool fromDefaults = false;
  // Byte 0 is profile 1 and byte 255 is profile 256, which is why the field is wider than the
  // byte.
  if (FBinding.ReadGroup(RecordIndex, kProfileGroup, IsDefault, da, fromDefaults)) FAreaProfileNo = da[0] + 1u;
}

void TSolvanta_RecordArea_V2::RetrieveRecord_AreaAssignment(bool IsDefault) {
  TDynArray da;
  bool fromDefaults = false;
  if (!FBinding.ReadGroup(RecordIndex, kAssignmentGroup, IsDefault, da, fromDefaults)) return;
  // Flag 10, for area 11, is bit 2 of byte 1. Flags whose byte is absent from a short group become
  // false.
  for (size_t i = 0; i < FAreaAssignment.size(); ++i)
    FAreaAssignment[i] = i / 8 < da.size() && ((da[i / 8] >> (i % 8)) & 1u);
  // An area is not assigned to itself, so its own bit is dropped whatever the record holds.
  if (ItemIndex < FAreaAssignment.size()) FAreaAssignment[ItemIndex] = false;
}

void TSolvanta_RecordArea_V2::RetrieveRecord_ArmDisarmFollow(bool IsDefault) {
  TDynArray da;
  bool fromDefaults = false;
  if (FBinding.ReadGroup(RecordIndex, kFollowGroup, IsDefault, da, fromDefaults))
    FArmDisarmFollowLobby = (da[0] & 0x01) ? TArmDisarmFollowLobby::fl_ArmOnly : TArmDisarmFollowLobby::fl_ArmDisarm;
}

// ---- Writing ------------------------------------------------------------------------------------

void TSolvanta_RecordArea_V2::SetRecord(const TSolvanta_RecordArea_V2* Value) {
  if (!FBinding.DSMan) return;
  if (Value && Value != this) Assign(*Value);
  // Tested after Value has been taken, so the mark that decides is the one the area has by then.
  if (!Changed()) return;
  // Defaults are loaded before the writes below, so the record of an unused area does not keep its
  // old settings.
  if (!Used()) {
    ResetToDefault();
    SetUsed(false);
  }
  SetRecord_Label();
  SetRecord_Flags();
  SetRecord_Delays();
  SetRecord_AreaProfile();
  SetRecord_AreaAssignment();
  SetRecord_ArmDisarmFollow();
  // Passes the call direction to itself because its values already arrived with Assign above.
  FCallDirectionArea->SetRecord(FCallDirectionArea.get());
  SetChanged(false);
}

// Writes the label as shown, so a blank one goes into the record as its default text.
void TSolvanta_RecordArea_V2::SetRecord_Label() { FBinding.WriteLabel(RecordIndex, kAreaLabelGroup, GetPartitionLabel()); }

void TSolvanta_RecordArea_V2::SetRecord_Flags() { FBinding.WriteFlags(RecordIndex, kAreaFlagsGroup, Used(), Active()); }

void TSolvanta_RecordArea_V2::SetRecord_Delays() {
  TDynArray da;
  // Reading first keeps any bytes after the fourth, since the whole group is written back.
  if (!ReadDelays(false, da)) return;
  for (size_t k = 0; k < FDelays.size(); ++k) da[k] = FDelays[k];
  FBinding.WriteGroup(RecordIndex, kDelaysGroup, da);
}

void TSolvanta_RecordArea_V2::SetRecord_AreaProfile() {
  TDynArray da;
  bool fromDefaults = false;
  if (!FBinding.ReadGroup(RecordIndex, kProfileGroup, false, da, fromDefaults)) return;
  da[0] = static_cast<uint8_t>(FAreaProfileNo - 1);
  FBinding.WriteGroup(RecordIndex, kProfileGroup, da);
}

void TSolvanta_RecordArea_V2::SetRecord_AreaAssignment() {
  // Built from zeros without reading, as the 32 flags fill all four bytes. Areas 1 and 11 give 01
  // 04 00 00.
  TDynArray da(4, 0);
  for (size_t i = 0; i < FAreaAssignment.size(); ++i)
    if (FAreaAssignment[i]) da[i / 8] = static_cast<uint8_t>(da[i / 8] | (1u << (i % 8)));
  FBinding.WriteGroup(RecordIndex, kAssignmentGroup, da);
}

void TSolvanta_RecordArea_V2::SetRecord_ArmDisarmFollow() {
  TDynArray da;
  bool fromDefaults = false;
  if (!FBinding.ReadGroup(RecordIndex, kFollowGroup, false, da, fromDefaults)) return;
  // Replaces bit 0 alone: with arm only, a byte of 0x06 becomes 0x07 and the other seven bits
  // stay.
  da[0] = static_cast<uint8_t>((da[0] & ~0x01u) |
                               (FArmDisarmFollowLobby == TArmDisarmFollowLobby::fl_ArmOnly ? 0x01u : 0u));
  FBinding.WriteGroup(RecordIndex, kFollowGroup, da);
}

// ---- TSolvantaAreaList --------------------------------------------------------------------------

TSolvantaAreaList::TSolvantaAreaList() { SetClassRef(&TSolvanta_RecordArea_V2::StaticClassInfo()); }

void TSolvantaAreaList::Initialize(TDataStreamManager* ADSMan, const netmsg::TClassInfo* ClassRef, int ItemCount) {
  // Must be set before items are made, because AddNewItem copies it into each area. Changing DSMan
  // later does not reach areas that already exist.
  DSMan = ADSMan;
  CreateItems(ClassRef, ItemCount);
}

foundation::THalvionObject* TSolvantaAreaList::AddNewItem() {
  foundation::THalvionObject* item = TPartitionList::AddNewItem();
  if (!item) return nullptr;
  // The count already includes the new item: the first gets ItemIndex 0, but No and RecordIndex 1.
  const auto count = static_cast<uint32_t>(Count());
  item->ItemIndex = count - 1;
  item->No = count;
  // Items of another class are numbered but get no record and no store.
  if (auto* area = dynamic_cast<TSolvanta_RecordArea_V2*>(item)) {
    area->RecordIndex = count;
    area->SetDSMan(DSMan);
    area->FCallDirectionArea->No = count;
    area->FCallDirectionArea->RecordIndex = count;
    area->FCallDirectionArea->SetDSMan(DSMan);
  }
  return item;
}

void TSolvantaAreaList::FillList() {
  for (int k = 0; k < Count(); ++k)
    if (TSolvanta_RecordArea_V2* area = GetArea(k)) area->RetrieveRecord(false);
}

void TSolvantaAreaList::ResetListToDefault() {
  for (int k = 0; k < Count(); ++k)
    if (TSolvanta_RecordArea_V2* area = GetArea(k)) area->ResetToDefault();
}

void TSolvantaAreaList::SetList(const TSolvantaAreaList& Value) {
  for (int k = 0; k < Value.Count(); ++k) {
    const TSolvanta_RecordArea_V2* given = Value.GetArea(k);
    TSolvanta_RecordArea_V2* own = GetArea(k);
    if (!given || !own) continue;
    // An unmarked area is not written, even if its values differ from those here. The given area's
    // ItemIndex must also lie within this list.
    if (given->Changed() && given->ItemIndex < static_cast<uint32_t>(Count())) own->SetRecord(given);
    if (!own->Used() && given->Used() && OnAssignAreaToLoggedInUser) OnAssignAreaToLoggedInUser(this, given->No);
  }
  ResetChanged();
}

foundation::THalvionObject* TSolvantaAreaList::GetItemsWithNo(uint32_t No) const {
  // An item of another class is returned as null.
  return dynamic_cast<TSolvanta_RecordArea_V2*>(TPartitionList::GetItemsWithNo(No));
}

}  // namespace panel
