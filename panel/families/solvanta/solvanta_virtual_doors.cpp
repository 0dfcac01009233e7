// The virtual doors of the Solvanta panel: the doors of its door-controller modules that are
// none of its 64 doors. Each keeps its fields in a record of pseudo record type 65539 keyed by
// its module GUID and its index in the list (the field table of solvanta_door_table.h); the
// whole list is also streamed into record 1, group 65536.
//
// The list after a load is the streamed list, whatever it held before (a second fill leaves
// the same doors). A fill reads every field a door carries, the lockout options and reader
// locations included, and a whole-door write writes them all, the area flags and reader
// locations included, so that a record always holds what its door holds. A new list written
// as a whole writes each door under its new key: a door that comes to another index finds
// its own values there, not those its predecessor left.
#include "panel/families/solvanta/solvanta_door_table.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/options/record_items.h"

namespace panel {

using namespace solvanta_doors;

namespace {

SolvantaDoor* VirtualDoorAt(const TVirtualDoorList* List, uint32_t Index) {
  if (!List || Index >= static_cast<uint32_t>(List->Count())) return nullptr;
  return dynamic_cast<SolvantaDoor*>(List->GetItem(static_cast<int>(Index)));
}

// A group of the record (Key, Index); a missing one is created as zeros and answers false.
bool ReadVirtualGroup(TDataStreamManager* DSMan, const platform::Guid& Key, uint32_t Index, uint32_t GroupID,
                      uint32_t Length, TDynArray& DA) {
  DA.clear();
  const bool read = DSMan->GetRecord(kVirtualDoorRecordType, Key, Index, GroupID, DA, Length, 0, TDataType::dtFile) == S_OK;
  DA.resize(Length, 0);
  return read;
}

void WriteVirtualGroup(TDataStreamManager* DSMan, const platform::Guid& Key, uint32_t Index, uint32_t GroupID,
                       const TDynArray& DA) {
  DSMan->SetRecord(kVirtualDoorRecordType, Key, Index, GroupID, DA, TDataType::dtFile);
}

template <class V>
void LoadVirtualField(TDataStreamManager* DSMan, const TVirtualDoorList* List, const TDoorField<V>& F,
                      const platform::Guid& Key, uint32_t Index) {
  SolvantaDoor* door = VirtualDoorAt(List, Index);
  if (!door || !DSMan) return;
  const TRecordField<SolvantaDoor, V>& field = F.InVirtualDoor;
  TDynArray da;
  if (ReadVirtualGroup(DSMan, Key, Index, field.GroupID, field.Length, da))
    field.Set(*door, field.Decode(da));
  else if (!F.KeptWhenMissing)
    field.Set(*door, V{});
}

template <class V>
void SetVirtualField(TDataStreamManager* DSMan, const TVirtualDoorList* List, const TDoorField<V>& F,
                     const platform::Guid& Key, uint32_t Index, const V& Value) {
  SolvantaDoor* door = VirtualDoorAt(List, Index);
  if (!door || !DSMan) return;
  const TRecordField<SolvantaDoor, V>& field = F.InVirtualDoor;
  field.Set(*door, Value);
  TDynArray da(field.Length, 0);
  // The other bytes of a shared group stay; the read creates a missing group as zeros.
  if (field.Shared) ReadVirtualGroup(DSMan, Key, Index, field.GroupID, field.Length, da);
  field.Encode(Value, da);
  WriteVirtualGroup(DSMan, Key, Index, field.GroupID, da);
}

}  // namespace

// ---- The fields ------------------------------------------------------------------------------------

#define HRVS_SOLVANTA_VDOOR_DEFINE_(Name, VName, Type)                                                      \
  void TSolvanta::LoadVirtualDoor##VName(const platform::Guid& ModuleGuid, uint32_t Index) {                \
    LoadVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), kF_##VName, ModuleGuid, Index);               \
  }                                                                                                         \
  void TSolvanta::SetVirtualDoor##VName(const platform::Guid& ModuleGuid, uint32_t Index, Type Value) {     \
    SetVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), kF_##VName, ModuleGuid, Index, Value);         \
  }                                                                                                         \
  void TSolvanta::FillVirtualDoor##VName() {                                                                \
    for (uint32_t i = 0; FSolvanta_VirtualDoorList && i < static_cast<uint32_t>(FSolvanta_VirtualDoorList->Count()); ++i) \
      if (const SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), i))                              \
        LoadVirtualDoor##VName(door->ModuleGuid(), i);                                                      \
  }
#define HRVS_SOLVANTA_VDOOR_DEFINE_OPTION_(Name, VName, Class)                                              \
  void TSolvanta::LoadVirtualDoor##VName(const platform::Guid& ModuleGuid, uint32_t Index) {                \
    LoadVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), kF_##VName, ModuleGuid, Index);               \
  }                                                                                                         \
  void TSolvanta::SetVirtualDoor##VName(const platform::Guid& ModuleGuid, uint32_t Index, const Class* Value) { \
    SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), Index);                                     \
    if (!door || !Value) return;                                                                            \
    door->Set##VName(Value);                                                                                \
    SetVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), kF_##VName, ModuleGuid, Index, VName##Byte(*Value)); \
  }                                                                                                         \
  void TSolvanta::FillVirtualDoor##VName() {                                                                \
    for (uint32_t i = 0; FSolvanta_VirtualDoorList && i < static_cast<uint32_t>(FSolvanta_VirtualDoorList->Count()); ++i) \
      if (const SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), i))                              \
        LoadVirtualDoor##VName(door->ModuleGuid(), i);                                                      \
  }
// The reader IDs and the serial number: the load hands the text back (empty for a missing
// group).
#define HRVS_SOLVANTA_VDOOR_DEFINE_TEXT_(Name, Field)                                                       \
  void TSolvanta::LoadVirtualDoor##Name(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) { \
    LoadVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), Field, ModuleGuid, Index);                    \
    if (const SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), Index)) Value = Field.InVirtualDoor.Get(*door); \
  }                                                                                                         \
  void TSolvanta::SetVirtualDoor##Name(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) { \
    SetVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), Field, ModuleGuid, Index, Value);              \
  }
#define HRVS_SOLVANTA_VDOOR_DEFINE_ID_(Name)                                                                \
  HRVS_SOLVANTA_VDOOR_DEFINE_TEXT_(Name, kF_##Name)                                                         \
  void TSolvanta::FillVirtualDoor##Name() {                                                                 \
    for (uint32_t i = 0; FSolvanta_VirtualDoorList && i < static_cast<uint32_t>(FSolvanta_VirtualDoorList->Count()); ++i) \
      if (const SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), i)) {                            \
        std::string text;                                                                                   \
        LoadVirtualDoor##Name(door->ModuleGuid(), i, text);                                                 \
      }                                                                                                     \
  }

HRVS_SOLVANTA_DOOR_MODULE_FIELDS(HRVS_SOLVANTA_VDOOR_DEFINE_)
HRVS_SOLVANTA_DOOR_FIELDS(HRVS_SOLVANTA_VDOOR_DEFINE_)
HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_SOLVANTA_VDOOR_DEFINE_)
HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_SOLVANTA_VDOOR_DEFINE_OPTION_)
HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_VDOOR_DEFINE_ID_)
HRVS_SOLVANTA_VDOOR_DEFINE_TEXT_(SerialNo, kF_SerialNo)

#undef HRVS_SOLVANTA_VDOOR_DEFINE_ID_
#undef HRVS_SOLVANTA_VDOOR_DEFINE_TEXT_
#undef HRVS_SOLVANTA_VDOOR_DEFINE_OPTION_
#undef HRVS_SOLVANTA_VDOOR_DEFINE_

// The label: the characters up to the first zero byte, trailing blanks kept.
void TSolvanta::LoadVirtualDoorLabel(const platform::Guid& ModuleGuid, uint32_t Index, std::string& Value) {
  SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), Index);
  if (!door || !DSMan()) return;
  TDynArray da;
  Value.clear();
  if (ReadVirtualGroup(DSMan(), ModuleGuid, Index, kDoorLabelGroup, kDoorLabelLength, da))
    Value = TStoredTextCodec::Decode(da);
  const std::u16string label(Value.begin(), Value.end());
  door->SetDoorLabel(label);
  Value = netmsg::WideToUtf8(label);
}

namespace {

void StoreVirtualDoorLabel(TDataStreamManager* DSMan, SolvantaDoor& VirtualDoor, const platform::Guid& Key, uint32_t Index,
                           const std::u16string& Label) {
  VirtualDoor.SetDoorLabel(Label);
  TDynArray da;
  TDataStreamManager::StringToDynArray(CutShortText(LabelBytes(Label)), da, kDoorLabelLength);
  WriteVirtualGroup(DSMan, Key, Index, kDoorLabelGroup, da);
}

}  // namespace

void TSolvanta::SetVirtualDoorLabel(const platform::Guid& ModuleGuid, uint32_t Index, const std::string& Value) {
  SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), Index);
  if (!door || !DSMan()) return;
  const std::u16string label = netmsg::Utf8ToWide(Value);
  if (door->DoorLabel() != label) StoreVirtualDoorLabel(DSMan(), *door, ModuleGuid, Index, label);
}

void TSolvanta::FillVirtualDoorLabel() {
  for (uint32_t i = 0; FSolvanta_VirtualDoorList && i < static_cast<uint32_t>(FSolvanta_VirtualDoorList->Count()); ++i)
    if (const SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), i)) {
      std::string text;
      LoadVirtualDoorLabel(door->ModuleGuid(), i, text);
    }
}

void TSolvanta::LoadVirtualDoorModuleGuid(const platform::Guid& ModuleGuid, uint32_t Index, platform::Guid& Value) {
  LoadVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), kF_ModuleGuid, ModuleGuid, Index);
  if (const SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), Index)) Value = door->ModuleGuid();
}

void TSolvanta::SetVirtualDoorModuleGuid(const platform::Guid& ModuleGuid, uint32_t Index,
                                         const platform::Guid& Value) {
  SetVirtualField(DSMan(), FSolvanta_VirtualDoorList.get(), kF_ModuleGuid, ModuleGuid, Index, Value);
}

void TSolvanta::FillVirtualDoorModuleGuid() {
  for (uint32_t i = 0; FSolvanta_VirtualDoorList && i < static_cast<uint32_t>(FSolvanta_VirtualDoorList->Count()); ++i)
    if (const SolvantaDoor* door = VirtualDoorAt(FSolvanta_VirtualDoorList.get(), i)) {
      platform::Guid guid;
      LoadVirtualDoorModuleGuid(door->ModuleGuid(), i, guid);
    }
}

// ---- The list ----------------------------------------------------------------------------------------

void TSolvanta::FillVirtualDoorList() {
  LoadVirtualDoorList();
  // Label and door input under the GUID the streamed list gave; the rest under the one read.
  FillVirtualDoorLabel();
  FillVirtualDoorDoorInputNo();
  FillVirtualDoorModuleGuid();
  FillVirtualDoorModuleDoorNo();
#define HRVS_SOLVANTA_VDOOR_FILL_(Name, VName, Type) FillVirtualDoor##VName();
#define HRVS_SOLVANTA_VDOOR_FILL_ID_(Name) FillVirtualDoor##Name();
  HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_SOLVANTA_VDOOR_FILL_)
  HRVS_SOLVANTA_DOOR_FIELDS(HRVS_SOLVANTA_VDOOR_FILL_)
  HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_VDOOR_FILL_ID_)
  HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_SOLVANTA_VDOOR_FILL_)
#undef HRVS_SOLVANTA_VDOOR_FILL_ID_
#undef HRVS_SOLVANTA_VDOOR_FILL_
  if (FSolvanta_VirtualDoorList) FSolvanta_VirtualDoorList->ResetChanged();
}

void TSolvanta::LoadVirtualDoorList() {
  TVirtualDoorList* list = FSolvanta_VirtualDoorList.get();
  if (!list) return;
  TVirtualDoorList stored;
  if (!LoadListFromRecord(kVirtualDoorRecordType, 1, stored, kDoorListGroup)) return;
  // The stored doors replace the list's: a second load leaves the same doors.
  list->Clear();
  for (int i = 0; i < stored.Count(); ++i) {
    auto* door = dynamic_cast<SolvantaDoor*>(list->AddNewItem());
    if (const auto* source = dynamic_cast<const SolvantaDoor*>(stored.GetItem(i)); door && source) door->Assign(*source);
  }
}

namespace {

// Every field of Source into virtual door Index and its record (Key, Index). The label is
// written when it differs from the door's, or always with WriteLabel.
void WriteVirtualDoorWhole(TSolvanta& Panel, const platform::Guid& Key, uint32_t Index, const SolvantaDoor& Source,
                           bool WriteLabel) {
  SolvantaDoor* door = VirtualDoorAt(Panel.Solvanta_VirtualDoorList(), Index);
  if (!door || !Panel.DSMan()) return;
  // The values first: the source may be the panel's own door, which each writer changes.
  SolvantaDoor values;
  values.Assign(Source);
  if (WriteLabel)
    StoreVirtualDoorLabel(Panel.DSMan(), *door, Key, Index, values.DoorLabel());
  else
    Panel.SetVirtualDoorLabel(Key, Index, CutShortText(netmsg::WideToUtf8(values.DoorLabel())));
  Panel.SetVirtualDoorModuleGuid(Key, Index, values.ModuleGuid());
  Panel.SetVirtualDoorSerialNo(Key, Index, values.DoorSerialNo());
#define HRVS_SOLVANTA_VDOOR_SET_(Name, VName, Type) Panel.SetVirtualDoor##VName(Key, Index, kF_##VName.InVirtualDoor.Get(values));
#define HRVS_SOLVANTA_VDOOR_SET_OPTION_(Name, VName, Class) Panel.SetVirtualDoor##VName(Key, Index, &values.VName());
#define HRVS_SOLVANTA_VDOOR_SET_ID_(Name) Panel.SetVirtualDoor##Name(Key, Index, values.Name());
  HRVS_SOLVANTA_DOOR_MODULE_FIELDS(HRVS_SOLVANTA_VDOOR_SET_)
  HRVS_SOLVANTA_DOOR_OPTION_FIELDS(HRVS_SOLVANTA_VDOOR_SET_OPTION_)
  HRVS_SOLVANTA_DOOR_FIELDS(HRVS_SOLVANTA_VDOOR_SET_)
  HRVS_SOLVANTA_DOOR_READER_IDS(HRVS_SOLVANTA_VDOOR_SET_ID_)
  HRVS_SOLVANTA_DOOR_READER_LOCATIONS(HRVS_SOLVANTA_VDOOR_SET_)
#undef HRVS_SOLVANTA_VDOOR_SET_ID_
#undef HRVS_SOLVANTA_VDOOR_SET_OPTION_
#undef HRVS_SOLVANTA_VDOOR_SET_
}

}  // namespace

void TSolvanta::SetSolvanta_VirtualDoorList(TVirtualDoorList* Value) {
  TVirtualDoorList* list = FSolvanta_VirtualDoorList.get();
  if (!Value || !list) return;
  if (Value != list) {
    list->CopyList(Value);
    list->ResetChanged();
    // Each door under its own key: its record follows it to its new index.
    for (uint32_t i = 0; i < static_cast<uint32_t>(list->Count()); ++i)
      if (const SolvantaDoor* door = VirtualDoorAt(list, i)) WriteVirtualDoorWhole(*this, door->ModuleGuid(), i, *door, true);
    list->ResetChanged();
  }
  SaveListToRecord(kVirtualDoorRecordType, 1, *Value, kDoorListGroup);
}

void TSolvanta::SetSolvanta_VirtualDoorList(TVirtualDoorList* Value, int32_t DoorIndex) {
  if (!Value || DoorIndex < 0 || DoorIndex >= Value->Count()) return;
  const auto* source = dynamic_cast<const SolvantaDoor*>(Value->GetItem(DoorIndex));
  if (!source || !source->Changed()) return;
  WriteVirtualDoorWhole(*this, source->ModuleGuid(), static_cast<uint32_t>(DoorIndex), *source, false);
}

void TSolvanta::SetSolvanta_VirtualDoor(TPanelDoor* tmpPanelDoor) {
  auto* source = dynamic_cast<SolvantaDoor*>(tmpPanelDoor);
  if (!source) return;
  SolvantaDoor* found = nullptr;
  const int32_t index =
      FindDoorFromGuid(FSolvanta_VirtualDoorList.get(), source->ModuleGuid(), source->DoorInputNo(), found);
  if (index < 0) return;
  WriteVirtualDoorWhole(*this, source->ModuleGuid(), static_cast<uint32_t>(index), *source, false);
}

void TSolvanta::LoadVirtualDoorDefault(int32_t Value) {
  SolvantaDoor door;
  GetVirtualDoorDefault(Value, &door);
  SetSolvanta_VirtualDoor(&door);
}

}  // namespace panel
