/*
 * Implements the access modules' field access and the factory that picks their class. Readers and
 * writers look a key up in the map list and reach either the module's own image or, while a field
 * block is set, another manager's image at an offset. The byte and flag helpers build on ReadField
 * and WriteField, and a read that gives nothing leaves the target value unchanged, so defaults
 * survive. The factory packs version and revision into one word and searches the bands for it,
 * except for family 97, where the panel decides.
 */
#include "panel/modules/bus/access_module.h"

#include "foundation/helpers.h"
#include "netmsg/published_properties.h"
#include "panel/modules/bus/access_module_map_list.h"
#include "panel/modules/bus/bxn32_v4_50.h"
#include "panel/modules/bus/bxn33.h"
#include "panel/modules/bus/bxn34.h"
#include "panel/modules/bus/krn6_bxn.h"
#include "panel/modules/mapped_fields.h"

#include <string>

namespace panel {

HRVS_OPTION_TABLE(TKRN6_ACM_GeneralOption1, HRVS_KRN6_ACM_GENERAL_OPTION1)
HRVS_OPTION_FIELD_OPS(TKRN6_ACM_GeneralOption1, HRVS_KRN6_ACM_GENERAL_OPTION1)
HRVS_OPTION_TABLE(TKRN6_ACM_GeneralOption2, HRVS_KRN6_ACM_GENERAL_OPTION2)
HRVS_OPTION_FIELD_OPS(TKRN6_ACM_GeneralOption2, HRVS_KRN6_ACM_GENERAL_OPTION2)
NX_DEFINE_CLASS(TACM_PGM)
HRVS_OPTION_TABLE(TACMUpgrade_PGM, HRVS_ACM_UPGRADE_PGM)
HRVS_OPTION_FIELD_OPS(TACMUpgrade_PGM, HRVS_ACM_UPGRADE_PGM)
NX_DEFINE_CLASS(TBXN32_PGM)
NX_DEFINE_CLASS(TACM_EventList)
HRVS_DEFINE_CREATED_CLASS(TAccessModule)
HRVS_DEFINE_CREATED_CLASS(TW952)
HRVS_DEFINE_CREATED_CLASS(TW959)

// ---- The option objects ----------------------------------------------------------------------------
// The options compare by their numbers only (the object root's comparison).

void TKRN6_ACM_GeneralOption1::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A source of another class gives only what the inherited Assign takes from it; the option
  // fields then stay as they were.
  if (const auto* source = dynamic_cast<const TKRN6_ACM_GeneralOption1*>(&Source)) AssignFields(*source);
}

bool TKRN6_ACM_GeneralOption1::IsDifferent(const foundation::THalvionObject* Source) const {
  return foundation::THalvionObject::IsDifferent(Source);
}

void TKRN6_ACM_GeneralOption2::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TKRN6_ACM_GeneralOption2*>(&Source)) AssignFields(*source);
}

bool TKRN6_ACM_GeneralOption2::IsDifferent(const foundation::THalvionObject* Source) const {
  return foundation::THalvionObject::IsDifferent(Source);
}

void TACMUpgrade_PGM::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // The inherited part is copied first. A source that is not a TACMUpgrade_PGM leaves
  // FlexibleDeactivation unchanged.
  if (const auto* source = dynamic_cast<const TACMUpgrade_PGM*>(&Source)) AssignFields(*source);
}

bool TACMUpgrade_PGM::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

// ---- TACM_EventList --------------------------------------------------------------------------------

TACM_EventList::TACM_EventList() { InitializeCounts(); }

void TACM_EventList::InitializeCounts() {
  NbrZones = 96;
  NbrDoors = 32;
  NbrKeyswitches = 32;
}

// ---- TAccessModule ---------------------------------------------------------------------------------

bool TAccessModule::StartFill() { return StartMappedFill(*this); }

bool TAccessModule::StartUpdate() { return StartMappedUpdate(*this); }

int32_t TAccessModule::ReadField(std::string_view Key, TValuesArray& Values, int32_t Index) {
  if (!FBlockManager) return ReadMapItem(EepromManager(), AccessModuleMapList(), Key, Values, Index);
  const std::string text = AccessModuleMapList().Lookup(Key);
  if (text.empty()) return 0;
  // The buffer is sized from the map text and zeroed before the block read. For a key the list
  // lacks, the return above leaves Values untouched.
  Values.assign(static_cast<size_t>(MapByteCount(text)), 0);
  return FBlockManager->GetEEpromMapByteEx(text, Values, Index, false, FBlockOffset);
}

void TAccessModule::WriteField(std::string_view Key, const TValuesArray& Values, int32_t Index) {
  if (!FBlockManager) {
    WriteMapItem(EepromManager(), AccessModuleMapList(), Key, Values, Index, true);
    return;
  }
  const std::string text = AccessModuleMapList().Lookup(Key);
  if (!text.empty()) FBlockManager->SetEEpromMapByteEx(text, Values, Index, FBlockOffset);
}

bool TAccessModule::ReadByteValue(std::string_view Key, uint8_t& Value, int32_t Index) {
  TValuesArray values;
  // Both tests are needed before values[0] is used. On failure Value is not written, which lets
  // callers pass a field that already holds its default.
  if (ReadField(Key, values, Index) == 0 || values.empty()) return false;
  Value = values[0];
  return true;
}

bool TAccessModule::ReadFlagValue(std::string_view Key, bool& Value, int32_t Index) {
  uint8_t byte = 0;
  if (!ReadByteValue(Key, byte, Index)) return false;
  // The byte comes masked: only the flag's bit can be set.
  Value = byte != 0;
  return true;
}

// Keys count from 1 and places from First: with First 32 and Count 3, keys 1 to 3 fill Flags[32]
// to Flags[34]. The vector is never grown, so its size also limits the loop, and flags after a
// failed read keep their values.
void TAccessModule::ReadFlagsByNumber(std::string_view Prefix, std::vector<bool>& Flags, size_t First, size_t Count) {
  for (size_t n = 1; n <= Count && n - 1 + First < Flags.size(); ++n) {
    // The read goes through a local bool because an element of std::vector<bool> cannot bind to a
    // bool reference.
    bool value = false;
    if (!ReadFlagValue(std::string(Prefix) + std::to_string(n), value)) return;
    Flags[n - 1 + First] = value;
  }
}

// Unlike the reader, this does not stop at a key the list lacks: that flag is skipped and the next
// ones are still written.
void TAccessModule::WriteFlagsByNumber(std::string_view Prefix, const std::vector<bool>& Flags, size_t First,
                                       size_t Count) {
  for (size_t n = 1; n <= Count && n - 1 + First < Flags.size(); ++n)
    WriteFlag(std::string(Prefix) + std::to_string(n), Flags[n - 1 + First]);
}

// ---- The access-module factory ---------------------------------------------------------------------

uint16_t TAccessModule::VersionWord(uint8_t Version, uint8_t Revision) {
  // The revision's decimal digits read as hexadecimal digits: 21 gives 0x21, 255 gives 0x255.
  uint32_t revision = 0;
  // Each step moves the digits so far up by four bits. Version 4 revision 21 gives 0x21 here and
  // the word 0x0421, the start of the TKRN6_BXN32_V4_21 band.
  for (char digit : std::to_string(Revision)) revision = revision * 16 + static_cast<uint32_t>(digit - '0');
  // Revisions from 100 up carry into the version byte: version 3 revision 250 gives 0x0550, which
  // no band of family 24 takes. The mask drops any overflow, so version 255 revision 255 gives
  // 0x10155 and then 0x0155.
  return static_cast<uint16_t>((revision + Version * 256u) & 0xFFFF);
}

namespace {

// Gives each class a maker of the same function type, so that the band table can hold plain
// pointers to them.
template <class T>
TModulePtr MakeAccessModule() {
  return CreatePanelModule<T>();
}

// One band of the picker: the class for version words First to Last of a family (bounds
// inclusive). First match wins; a word no band of its family takes makes nothing.
struct TAccessBand {
  uint8_t Family;
  uint16_t First, Last;
  TModulePtr (*Make)();
};

constexpr uint16_t kAccessAnyWord = 0xFFFF;

// The low two hexadecimal digits of a version word are always decimal digits, so ends such as
// 0x0199 and 0x0429 leave no reachable word before the next band. Families 1 and 18 take any word.
constexpr TAccessBand kAccessBands[] = {
    {1, 0, kAccessAnyWord, &MakeAccessModule<TW952>},
    {18, 0, kAccessAnyWord, &MakeAccessModule<TW959>},
    {24, 0x0100, 0x0199, &MakeAccessModule<TKRN6_BXN2P>},
    {24, 0x0200, 0x0299, &MakeAccessModule<TKRN6_BXN2P_V2_00>},
    {24, 0x0300, 0x0399, &MakeAccessModule<TKRN6_BXN31>},
    {24, 0x0400, 0x0420, &MakeAccessModule<TKRN6_BXN32>},
    {24, 0x0421, 0x0429, &MakeAccessModule<TKRN6_BXN32_V4_21>},
    {24, 0x0430, 0x0439, &MakeAccessModule<TKRN6_BXN32_V4_30>},
    {24, 0x0440, 0x0499, &MakeAccessModule<TKRN6_BXN32_V4_50>},
};

}  // namespace

TModulePtr TAccessModule::CreateAccessModule(uint8_t AFamily, uint8_t Version, uint8_t Revision,
                                             uint32_t PanelId) {
  // Family 97 is settled before the version word is formed, since only the panel matters for it.
  // The families handled here are the ones kModuleRows sends to the Access kind; another one added
  // there needs a band or a branch here, or the result is null.
  if (AFamily == 97) {
    if (PanelId == 173) return MakeAccessModule<TKRN6_BXN34>();
    return MakeAccessModule<TKRN6_BXN33>();
  }
  const uint16_t word = VersionWord(Version, Revision);
  for (const TAccessBand& band : kAccessBands)
    if (band.Family == AFamily && word >= band.First && word <= band.Last) return band.Make();
  return nullptr;
}

}  // namespace panel
