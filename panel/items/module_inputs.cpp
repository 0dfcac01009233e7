/*
 * Copies inputs and their lists, and lets a panel find, count and claim the inputs of one module.
 * A query goes from the module GUID through FindSet to the set's input list, and a claim then
 * records the use on the input itself. Lists are either rebuilt by CopyListOfKind or refreshed in
 * place by SyncChangedItems, which uses up the source's change marks. The Assign methods write
 * fields directly instead of through the marking setters.
 */
#include "panel/items/module_inputs.h"

#include "netmsg/published_properties.h"

#include <algorithm>

namespace panel {

NX_DEFINE_CLASS(TBaseInput, NX_PROP_RW(InputSpeed, InputSpeed, SetInputSpeed))
NX_DEFINE_CLASS(THardwareInput, NX_PROP_RW(InputATZ, InputATZ, SetInputATZ),
                NX_PROP_RW(InputName, InputName, SetInputName), NX_PROP_RW(InputNO, InputNO, SetInputNO),
                NX_PROP_RW(ModuleSerial, ModuleSerial, SetModuleSerial),
                NX_PROP_RW(InputEOL, InputEOL, SetInputEOL),
                NX_PROP_RW(InputFollowPanelSetting, InputFollowPanelSetting, SetInputFollowPanelSetting),
                NX_PROP_RW(InputResistorPattern, InputResistorPattern, SetInputResistorPattern))
NX_DEFINE_CLASS(TSolvanta_HardwareInput)
NX_DEFINE_CLASS(TBaseInputList)
NX_DEFINE_CLASS(THardwareInputList)
NX_DEFINE_CLASS(TModuleInputs)

// ---- Inputs -------------------------------------------------------------------------------------

void TBaseInput::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  if (const auto* source = dynamic_cast<const TBaseInput*>(&Source)) FInputSpeed = source->FInputSpeed;
}

void THardwareInput::Assign(const netmsg::TPersistent& Source) {
  TBaseInput::Assign(Source);
  const auto* source = dynamic_cast<const THardwareInput*>(&Source);
  // Any other source, even a plain TBaseInput, has given all it can through the base copy.
  if (!source) return;
  FInputATZ = source->FInputATZ;
  FInputEOL = source->FInputEOL;
  FInputFollowPanelSetting = source->FInputFollowPanelSetting;
  FInputName = source->FInputName;
  ModuleGUID = source->ModuleGUID;
  FModuleSerial = source->FModuleSerial;
  // Only the pointer is copied, so both inputs now refer to the same user; when that object goes
  // away, each copy has to be cleared.
  RefObject = source->RefObject;
  FInputResistorPattern = source->FInputResistorPattern;
}

// The record-based family's input is made without the item's own start values.
TSolvanta_HardwareInput::TSolvanta_HardwareInput() {
  // This body runs after the base constructors, so it can override their start values, such as
  // InputFollowPanelSetting, which THardwareInput sets to true.
  SetGuid(platform::Guid{});
  UserHasAccess = false;
  Visible = false;
  FInputFollowPanelSetting = false;
  FInputSpeed = 0;
}

void TSolvanta_HardwareInput::Assign(const netmsg::TPersistent& Source) {
  THardwareInput::Assign(Source);
  // From a plain THardwareInput the inactivity timer keeps its present value.
  if (const auto* source = dynamic_cast<const TSolvanta_HardwareInput*>(&Source)) Copy(*source);
}

// ---- List rules ---------------------------------------------------------------------------------

void CopyListOfKind(foundation::THalvionObjectList& List, const foundation::THalvionObjectList* Source,
                    const netmsg::TClassInfo& ListClass) {
  if (!Source) return;
  // The qualified name bypasses virtual dispatch. A plain List.CopyList would call the list's
  // override, which calls this function again without end.
  List.foundation::THalvionObjectList::CopyList(Source);
  // The test accepts descendants: a THardwareInputList can fill a TBaseInputList, but in the other
  // direction this value pass is skipped.
  if (Source != &List && Source->InheritsFrom(ListClass))
    AssignItemsFrom(List, *Source, foundation::THalvionObject::StaticClassInfo());
}

void SyncChangedItems(foundation::THalvionObjectList& List, const foundation::THalvionObjectList* Source,
                      const netmsg::TClassInfo& ItemClass) {
  // Syncing a list with itself would copy nothing new and only wipe its own change marks.
  if (!Source || Source == &List) return;
  // With 8 own items and 5 in the source, indexes 0 to 4 are visited; the other 3 stay untouched,
  // and no item is added or removed.
  const int common = std::min(List.Count(), Source->Count());
  for (int k = 0; k < common; ++k) {
    foundation::THalvionObject* mine = List.GetItem(k);
    foundation::THalvionObject* theirs = Source->GetItem(k);
    if (!mine || !theirs || !theirs->Changed() || !theirs->InheritsFrom(ItemClass)) continue;
    mine->Assign(*theirs);
    // The source is altered here although its list is const. A second sync skips this item until
    // it is marked again, so of two lists synced from one source only the first receives the
    // change.
    theirs->SetChanged(false);
  }
}

// ---- Input lists --------------------------------------------------------------------------------

TBaseInputList::TBaseInputList() { SetClassRef(&TBaseInput::StaticClassInfo()); }

void TBaseInputList::CopyList(const foundation::THalvionObjectList* Source) {
  CopyListOfKind(*this, Source, StaticClassInfo());
}

void TBaseInputList::SyncList(const foundation::THalvionObjectList* Source) {
  SyncChangedItems(*this, Source, TBaseInput::StaticClassInfo());
}

THardwareInputList::THardwareInputList() { SetClassRef(&THardwareInput::StaticClassInfo()); }

void THardwareInputList::CopyList(const foundation::THalvionObjectList* Source) {
  CopyListOfKind(*this, Source, StaticClassInfo());
}

void THardwareInputList::SyncList(const foundation::THalvionObjectList* Source) {
  SyncChangedItems(*this, Source, THardwareInput::StaticClassInfo());
}

// ---- Input sets ---------------------------------------------------------------------------------

// A set is made without the item's own start values.
TModuleInputs::TModuleInputs() {
  SetGuid(platform::Guid{});
  UserHasAccess = false;
  Visible = false;
}

void TModuleInputs::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TModuleInputs*>(&Source);
  // The identity test keeps the input list from being assigned from itself.
  if (!source || source == this) return;
  ModuleGuid = source->ModuleGuid;
  ModuleSerialNo = source->ModuleSerialNo;
  FModuleInputList.Assign(source->FModuleInputList);
}

HRVS_OPTION_LIST_DEFINE(TPanelInputList, TModuleInputs, )

TModuleInputs* TPanelInputList::FindSet(const platform::Guid& ModuleGUID) const {
  // Searches in list order and steps over null items, so the cost grows with the number of sets.
  for (int k = 0; k < Count(); ++k)
    if (TModuleInputs* set = GetItem(k); set && set->ModuleGuid == ModuleGUID) return set;
  return nullptr;
}

THardwareInputList* TPanelInputList::GetModuleInputs(const platform::Guid& ModuleGUID,
                                                     const std::u16string& /*ModuleSerialNo*/) const {
  TModuleInputs* set = FindSet(ModuleGUID);
  // The pointer leads into the set's own list and is valid only as long as the set lives.
  return set ? &set->ModuleInputList() : nullptr;
}

int32_t TPanelInputList::GetNbAvailableModuleInputs(const platform::Guid& ModuleGUID) const {
  const TModuleInputs* set = FindSet(ModuleGUID);
  if (!set) return 0;
  return CountItemsOf<THardwareInput>(set->ModuleInputList(), [](const THardwareInput& input) { return !input.Used(); });
}

THardwareInput* TPanelInputList::GetFirstAvailableModuleInput(const platform::Guid& ModuleGUID) const {
  TModuleInputs* set = FindSet(ModuleGUID);
  if (!set) return nullptr;
  const THardwareInputList& inputs = set->ModuleInputList();
  // Finding an input does not reserve it: until SetUsedModuleInput marks it used, the next call
  // returns the same one.
  for (int k = 0; k < inputs.Count(); ++k)
    if (THardwareInput* input = inputs.GetItem(k); input && !input->Used()) return input;
  return nullptr;
}

THardwareInput* TPanelInputList::GetModuleInput(const platform::Guid& ModuleGUID, int32_t InputNo) const {
  TModuleInputs* set = FindSet(ModuleGUID);
  // InputNo is a position in the list, not the input's InputNO value. In a set of 8, number 8
  // gives index 7, while 0 and 9 give null.
  if (!set || InputNo < 1 || InputNo > set->ModuleInputList().Count()) return nullptr;
  return set->ModuleInputList().GetItem(InputNo - 1);
}

void TPanelInputList::SetUsedModuleInput(const platform::Guid& ModuleGUID, int32_t InputNo, bool Used,
                                         foundation::THalvionObject* RefObject) {
  if (InputNo < 1) return;
  THardwareInput* input = GetModuleInput(ModuleGUID, InputNo);
  if (!input) return;
  // A claim replaces whatever user the input had, so checking Used beforehand is left to the
  // caller. To release, pass false together with a null RefObject, as the two are stored
  // independently.
  input->SetUsed(Used);
  input->RefObject = RefObject;
}

}  // namespace panel
