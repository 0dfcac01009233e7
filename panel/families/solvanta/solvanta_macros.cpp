// The macros of the Solvanta panel: record type 34 (MACRO), record n = macro index n - 1 (1 to
// 64).
//
//   group 0  2 bytes  the UID's low 16 bits, high byte first
//   group 1 32 bytes  the label: at most 31 characters (low byte of each), then zero bytes
// A macro's used flag has no place in the record: it is not stored and reads true.
#include "netmsg/published_properties.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/panel_macros.h"
#include "panel/options/option_group.h"
#include "panel/options/record_items.h"

namespace panel {

namespace {

// Moves macro UIDs and labels between the panel's macro list and the record store. A fill walks
// the list and loads each group into the item at that index; a default read takes the same path
// but puts the result into a macro the caller passes. The setters work the other way: they change
// the list item first, then read the record's group and store it with the new bytes. Both
// directions go through the list, so an index it does not hold is neither read nor written.
constexpr uint32_t kMacroRecordType = 34;
constexpr uint32_t kMacroUIDGroup = 0;
constexpr uint32_t kMacroUIDLength = 2;
constexpr uint32_t kMacroLabelGroup = 1;
constexpr uint32_t kMacroLabelLength = 32;

// Gives null for a missing list, an index past the end or an item of another class. A negative
// index cast to unsigned becomes huge and fails the same range check.
TPanelMacro* MacroAt(TPanelMacroList* List, uint32_t Index) {
  if (!List || Index >= static_cast<uint32_t>(List->Count())) return nullptr;
  return dynamic_cast<TPanelMacro*>(List->GetItem(static_cast<int>(Index)));
}

}  // namespace

void TSolvanta::FillMacros() {
  FillMacroUIDs();
  FillMacroLabels();
}

void TSolvanta::LoadMacroUID(uint32_t Index, bool IsDefault, TPanelMacro* Macro) {
  TPanelMacro* item = MacroAt(FPanelMacroList.get(), Index);
  if (!item) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kMacroRecordType, Index + 1, kMacroUIDGroup, kMacroUIDLength, IsDefault, da) ||
      da.size() < kMacroUIDLength)
    return;
  // High byte first: bytes 0x12 and 0x34 give 18 * 256 + 52 = 4660. A default read without a Macro
  // is dropped, so the panel's own item is never overwritten by defaults here.
  if (TPanelMacro* into = IsDefault ? Macro : item) into->SetMacroUID(da[0] * 256 + da[1]);
}

void TSolvanta::FillMacroUIDs() {
  if (!FPanelMacroList) return;
  for (int i = 0; i < FPanelMacroList->Count(); ++i) LoadMacroUID(static_cast<uint32_t>(i), false, nullptr);
}

void TSolvanta::StoreMacroUID(uint32_t Index, int32_t UID) {
  TPanelMacro* item = MacroAt(FPanelMacroList.get(), Index);
  if (!item) return;
  // Set before the record is read, so the item keeps the new UID even when the retrieve fails and
  // nothing is stored.
  item->SetMacroUID(UID);
  TDynArray da;
  if (!RecordAccess().Retrieve(kMacroRecordType, Index + 1, kMacroUIDGroup, kMacroUIDLength, false, da)) return;
  if (da.size() < kMacroUIDLength) da.resize(kMacroUIDLength, 0);
  // Only the low 16 bits reach the record: 70000 (0x11170) is stored as 0x11, 0x70 and loads back
  // as 4464, while the item holds 70000 until the next fill.
  da[0] = static_cast<uint8_t>(static_cast<uint32_t>(UID) >> 8);
  da[1] = static_cast<uint8_t>(UID);
  RecordAccess().Store(kMacroRecordType, Index + 1, kMacroUIDGroup, da);
}

void TSolvanta::LoadMacroLabel(uint32_t Index, bool IsDefault, TPanelMacro* Macro) {
  TPanelMacro* item = MacroAt(FPanelMacroList.get(), Index);
  if (!item) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kMacroRecordType, Index + 1, kMacroLabelGroup, kMacroLabelLength, IsDefault, da))
    return;
  if (TPanelMacro* into = IsDefault ? Macro : item) into->SetMacroLabel(netmsg::WideToUtf8(LabelFromRecordGroup(da)));
}

void TSolvanta::FillMacroLabels() {
  if (!FPanelMacroList) return;
  for (int i = 0; i < FPanelMacroList->Count(); ++i) LoadMacroLabel(static_cast<uint32_t>(i), false, nullptr);
}

void TSolvanta::SetMacroLabel(uint32_t MacroIndex, const std::string& Value) {
  TPanelMacro* item = MacroAt(FPanelMacroList.get(), MacroIndex);
  if (!item) return;
  item->SetMacroLabel(CutShortText(Value));
  TDynArray da;
  if (!RecordAccess().Retrieve(kMacroRecordType, MacroIndex + 1, kMacroLabelGroup, kMacroLabelLength, false, da))
    return;
  TDataStreamManager::NullTerminatedStringToDynArray(LabelBytes(netmsg::Utf8ToWide(Value)), da, kMacroLabelLength);
  RecordAccess().Store(kMacroRecordType, MacroIndex + 1, kMacroLabelGroup, da);
}

void TSolvanta::GetMacroDefault(uint32_t Index, TPanelMacro* Macro) {
  if (!Macro) return;
  // The loads below set only the UID and label, so the index is set here; SetPanelMacro later uses
  // it to pick the record.
  Macro->MacroIndex = static_cast<int32_t>(Index);
  LoadMacroUID(Index, true, Macro);
  LoadMacroLabel(Index, true, Macro);
}

void TSolvanta::LoadMacroDefault(uint32_t Index) {
  auto macro = std::make_unique<TPanelMacro>();
  GetMacroDefault(Index, macro.get());
  // True skips the Changed test, which would otherwise decide whether the defaults are written at
  // all.
  SetPanelMacro(macro.get(), true);
}

void TSolvanta::SetPanelMacro(TPanelMacro* Macro, bool IsDefault) {
  if (!Macro || (!IsDefault && !Macro->Changed())) return;
  // Taken first: Macro may be the panel's own, which the stores change.
  const auto index = static_cast<uint32_t>(Macro->MacroIndex);
  const int32_t uid = Macro->MacroUID();
  const std::string label = Macro->MacroLabel();
  if (Macro->MacroIndex < 0) return;
  if (!IsDefault) StoreMacroUsed(index, Macro->Used());
  StoreMacroUID(index, uid);
  SetMacroLabel(index, label);
}

void TSolvanta::SetPanelMacroList(TPanelMacroList* Value) {
  if (!Value || !FPanelMacroList) return;
  const int count = FPanelMacroList->Count();
  for (int i = 0; i < count && i < Value->Count(); ++i) {
    // Entries pair up by position: item i goes to record i + 1, whatever its own MacroIndex says.
    const auto* macro = dynamic_cast<const TPanelMacro*>(Value->GetItem(i));
    // An entry with a UID of zero or less is passed over, so this route leaves the panel's macro
    // at that position as it was.
    if (!macro || macro->MacroUID() <= 0 || !macro->Changed()) continue;
    const int32_t uid = macro->MacroUID();
    const std::string label = macro->MacroLabel();
    StoreMacroUsed(static_cast<uint32_t>(i), macro->Used());
    StoreMacroUID(static_cast<uint32_t>(i), uid);
    SetMacroLabel(static_cast<uint32_t>(i), label);
  }
}

void TSolvanta::SetPanelMacroDefault(int32_t MacroIndex) {
  if (MacroIndex < 0) return;
  TPanelMacro* macro = MacroAt(FPanelMacroList.get(), static_cast<uint32_t>(MacroIndex));
  if (!macro) return;
  // Clears the list item only; the record is untouched, so a later fill that can read it brings
  // the stored values back.
  macro->SetMacroUID(0);
  macro->SetMacroLabel("");
}

// The first match in list order wins when UIDs repeat, and asking for 0 finds the first cleared
// item. The list still owns the result.
TPanelMacro* TSolvanta::GetMacro(int32_t MacroUID) {
  if (!FPanelMacroList) return nullptr;
  for (int i = 0; i < FPanelMacroList->Count(); ++i)
    if (auto* macro = dynamic_cast<TPanelMacro*>(FPanelMacroList->GetItem(i)); macro && macro->MacroUID() == MacroUID)
      return macro;
  return nullptr;
}

}  // namespace panel
