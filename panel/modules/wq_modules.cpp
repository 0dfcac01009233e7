/*
 * Models the wireless keypads, repeaters and sirens and picks the class for a given family,
 * product and panel number. The GUID ties the state together: SetModuleStrGUID updates text,
 * binary GUID and Used in one step, while the keypad, repeater and siren answer IsModuleUsed from
 * the binary GUID alone. Their Assign methods copy settings between two modules of one kind and
 * leave the GUID and WQModuleID as they were. The list numbers new items by position and leaves
 * copying and streaming to shared helpers.
 */
#include "panel/modules/wq_modules.h"

#include "foundation/errors.h"
#include "panel/items/item_list_stream.h"
#include "panel/modules/holder_lists.h"
#include "panel/options/option_group.h"

#include <optional>

namespace panel {

// The GUID is published in its text form. The repeater's message flags and the keypad's hold-Q
// zones are not in these property lists, so they have to be reached through their indexed getters
// and setters.
HRVS_DEFINE_CREATED_CLASS(TWQModule, NX_PROP_RW(WQModuleID, WQModuleID, SetWQModuleID), NX_PROP_RW(Used, Used, SetUsed))
HRVS_DEFINE_CREATED_CLASS(TWQWirelessModule,
                          NX_PROP_RW(WirelessSignalStrength, WirelessSignalStrength, SetWirelessSignalStrength),
                          NX_PROP_RW(IsOfflineModule, IsOfflineModule, SetIsOfflineModule),
                          NX_PROP_RW(ModuleStrGUID, ModuleStrGUID, SetModuleStrGUID))
HRVS_DEFINE_CREATED_CLASS(TWQWirelessRepeater, NX_PROP_RW(NbrZones, NbrZones, SetNbrZones),
                          NX_PROP_RW(NbrKeypad, NbrKeypad, SetNbrKeypad), NX_PROP_RW(NbrPGM, NbrPGM, SetNbrPGM),
                          NX_PROP_RW(RepeaterLabel, RepeaterLabel, SetRepeaterLabel),
                          NX_PROP_RW(RepeaterSupervision, RepeaterSupervision, SetRepeaterSupervision))
HRVS_DEFINE_CREATED_CLASS(TWQ1550WirelessRepeater)
HRVS_DEFINE_CREATED_CLASS(TWQWirelessKeypad, NX_PROP_RW(NbrHoldQ, NbrHoldQ, SetNbrHoldQ),
                          NX_PROP_RW(KeypadLabel, KeypadLabel, SetKeypadLabel),
                          NX_PROP_RW(Supervision, Supervision, SetSupervision))
HRVS_DEFINE_CREATED_CLASS(TWQWirelessSiren, NX_PROP_RW(SirenLabel, SirenLabel, SetSirenLabel),
                          NX_PROP_RW(SirenSupervision, SirenSupervision, SetSirenSupervision))
NX_DEFINE_CLASS(TWQWirelessModuleList)

// ---- TWQModule ---------------------------------------------------------------------------------

void TWQModule::FillModule() {
  // The inherited FillModule is not called, unlike in TWQ_RT_Keypad; with no handler assigned the
  // call does nothing.
  if (OnFillModule) OnFillModule(this);
}

void TWQModule::UpdateModule() {
  if (OnUpdateModule) OnUpdateModule(this);
}

void TWQModule::CopyWQModuleID(const netmsg::TPersistent& Source) {
  // The pointer form of the cast gives null for a source of another class, which is then ignored
  // instead of throwing.
  if (const auto* source = dynamic_cast<const TWQModule*>(&Source); source && source != this)
    SetWQModuleID(source->FWQModuleID);
}

void TWQModule::Assign(const netmsg::TPersistent& Source) {
  TPanelModule::Assign(Source);
  CopyWQModuleID(Source);
}

TModulePtr TWQModule::CreateWQModule(uint8_t AFamily, uint8_t ProductID, uint32_t PanelID, uint8_t /*Revision*/,
                                     uint8_t /*Version*/) {
  // Null is an ordinary result here, so the caller must test for it. Revision and version play no
  // part in the choice.
  if (AFamily != 0xA5) return nullptr;
  switch (ProductID) {
    case 25: case 54: return CreatePanelModule<TWQWirelessKeypad>();
    case 26:
      // Product 26 alone depends on the panel: 42014 gives the repeater with 32 zones, 8 keypads
      // and 16 PGMs, 45412 the one with 64, 4 and 8.
      switch (PanelID) {
        case 42014: case 42015: case 42016: case 42276: case 42278: case 44627: case 44628:
          return CreatePanelModule<TWQWirelessRepeater>();
        case 45397: case 45412: case 45413: return CreatePanelModule<TWQ1550WirelessRepeater>();
        default: return nullptr;
      }
    case 73: return CreatePanelModule<TWQWirelessSiren>();
    default: return nullptr;
  }
}

// ---- TWQWirelessModule -------------------------------------------------------------------------

TWQWirelessModule::TWQWirelessModule() : FModuleStrGUID(platform::GuidToString(platform::Guid{})) {}

void TWQWirelessModule::SetModuleStrGUID(const std::string& Value) {
  // Compares texts, not GUIDs: another spelling of the same GUID passes this test and replaces the
  // stored text.
  if (Value == FModuleStrGUID) return;
  platform::Guid guid{};
  if (!Value.empty()) {
    const std::optional<platform::Guid> parsed = platform::StringToGuid(Value);
    // Thrown before any field is written, so text, GUID and Used still agree after a failure.
    if (!parsed) throw foundation::EConvertError("'" + Value + "' is not a valid GUID value");
    guid = *parsed;
    FModuleStrGUID = Value;
  } else {
    FModuleStrGUID = platform::GuidToString(guid);
  }
  StoreModuleGUID(guid);
  // Clearing the text therefore also frees the slot: the empty string leaves the zero GUID and
  // Used false.
  SetUsed(!platform::IsNullGuid(guid));
}

// Since Used is not touched, a keypad given a GUID this way reports IsModuleUsed true while Used
// may still be false. Use SetModuleStrGUID where both must follow.
void TWQWirelessModule::SetModuleGUID(const platform::Guid& Value) {
  if (Value == ModuleGUID()) return;
  StoreModuleGUID(Value);
  FModuleStrGUID = platform::GuidToString(Value);
}

void TWQWirelessModule::Assign(const netmsg::TPersistent& Source) { CopyWQModuleID(Source); }

// Supplies the Write_Data and Read_Data that the repeater and siren inherit; the keypad has its
// own pair below.
HRVS_DEFINE_OWN_BLOCK(TWQWirelessModule)

// ---- TWQWirelessRepeater -----------------------------------------------------------------------

TWQWirelessRepeater::TWQWirelessRepeater(uint32_t Zones, uint32_t Keypads, uint32_t PGMs) {
  FZoneMessages.Count = Zones;
  FKeypadMessages.Count = Keypads;
  FPGMMessages.Count = PGMs;
}

uint8_t TWQWirelessRepeater::TMessageFlags::Get(int64_t Index) const {
  // An index below Count but past the held bytes is a flag that was never set, hence 0.
  return Index >= 0 && Index < static_cast<int64_t>(Bytes.size()) && Index < Count ? Bytes[static_cast<size_t>(Index)]
                                                                                   : 0;
}

void TWQWirelessRepeater::TMessageFlags::SetCount(uint32_t Value) {
  if (Value == Count) return;
  Count = Value;
  // Flags are dropped even when the count grows, say from 32 to 64, so set the counts before the
  // messages.
  Bytes.clear();
}

void TWQWirelessRepeater::StoreAt(TMessageFlags& Flags, int64_t Index, uint8_t Value) {
  // Writing 0 to a flag not yet held ends here, because Get already reads 0; no bytes are added
  // and no change is marked.
  if (Index < 0 || Index >= Flags.Count || Flags.Get(Index) == Value) return;
  // With no bytes held, setting index 5 grows the vector to 6 and leaves 0 to 4 at zero.
  if (Index >= static_cast<int64_t>(Flags.Bytes.size())) Flags.Bytes.resize(static_cast<size_t>(Index) + 1, 0);
  Flags.Bytes[static_cast<size_t>(Index)] = Value;
  SetChanged(true);
}

// Overrides the Used flag of TWQModule: a repeater counts as used as soon as its GUID is not all
// zero.
bool TWQWirelessRepeater::IsModuleUsed() const { return !platform::IsNullGuid(ModuleGUID()); }

void TWQWirelessRepeater::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TWQWirelessRepeater*>(&Source);
  if (!source || source == this) return;
  // Count and bytes travel together, so a 32-zone repeater assigned from a WQ1550 one ends up with
  // 64 zones. These direct copies bypass StoreAt and mark no change themselves.
  FZoneMessages = source->FZoneMessages;
  FKeypadMessages = source->FKeypadMessages;
  FPGMMessages = source->FPGMMessages;
  SetRepeaterLabel(source->RepeaterLabel());
  FRepeaterSupervision = source->FRepeaterSupervision;
  SetWirelessSignalStrength(source->WirelessSignalStrength());
}

// ---- TWQWirelessKeypad -------------------------------------------------------------------------

void TWQWirelessKeypad::SetNbrHoldQ(uint32_t Value) {
  // The keypad has four slots, whatever count is given.
  if (Value != FNbrHoldQ) FNbrHoldQ = 4;
}

uint8_t TWQWirelessKeypad::GetHoldQZones(int64_t n) const {
  // Slots count from 1 and the array from 0: slot 4 reads element 3, while 0 and 5 give 0.
  return n >= 1 && n <= static_cast<int64_t>(FHoldQZones.size()) ? FHoldQZones[static_cast<size_t>(n - 1)] : 0;
}

void TWQWirelessKeypad::SetHoldQZones(int64_t n, uint8_t Value) {
  if (n < 1 || n > static_cast<int64_t>(FHoldQZones.size())) return;
  StoreAndMark(*this, FHoldQZones[static_cast<size_t>(n - 1)], Value);
}

bool TWQWirelessKeypad::IsModuleUsed() const { return !platform::IsNullGuid(ModuleGUID()); }

void TWQWirelessKeypad::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TWQWirelessKeypad*>(&Source);
  if (!source || source == this) return;
  SetKeypadLabel(source->KeypadLabel());
  FSupervision = source->FSupervision;
  SetNbrHoldQ(source->FNbrHoldQ);
  SetWirelessSignalStrength(source->WirelessSignalStrength());
  // SetNbrHoldQ leaves the count at 4, so this covers slots 1 to 4. Going through the setter marks
  // the zones that differ, unlike the direct copy of the supervision.
  for (int64_t n = 1; n <= static_cast<int64_t>(FNbrHoldQ); ++n) SetHoldQZones(n, source->GetHoldQZones(n));
}

HRVS_DEFINE_OWN_BLOCK(TWQWirelessKeypad)

// ---- TWQWirelessSiren --------------------------------------------------------------------------

bool TWQWirelessSiren::IsModuleUsed() const { return !platform::IsNullGuid(ModuleGUID()); }

void TWQWirelessSiren::Assign(const netmsg::TPersistent& Source) {
  // Any other kind of module, even another wireless one, copies nothing.
  const auto* source = dynamic_cast<const TWQWirelessSiren*>(&Source);
  if (!source || source == this) return;
  SetSirenLabel(source->SirenLabel());
  FSirenSupervision = source->FSirenSupervision;
  SetWirelessSignalStrength(source->WirelessSignalStrength());
}

// ---- TWQWirelessModuleList ---------------------------------------------------------------------

TWQWirelessModuleList::TWQWirelessModuleList() { SetClassRef(&TWQWirelessModule::StaticClassInfo()); }

foundation::THalvionObject* TWQWirelessModuleList::AddNewItem() {
  // The inherited add comes first so that Count already includes the new item: the third one gets
  // WQModuleID 3. A plain TWQWirelessModule keeps the ID it was made with.
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (dynamic_cast<TWQWirelessKeypad*>(item) || dynamic_cast<TWQWirelessRepeater*>(item) ||
      dynamic_cast<TWQWirelessSiren*>(item))
    dynamic_cast<TWQModule*>(item)->SetWQModuleID(static_cast<uint32_t>(Count()));
  return item;
}

void TWQWirelessModuleList::CopyList(const foundation::THalvionObjectList* Source) {
  CopyHolderList(*this, Source, TWQWirelessModule::StaticClassInfo());
}

void TWQWirelessModuleList::SyncList(const foundation::THalvionObjectList* Source) {
  // A null source leaves the list as it is.
  if (Source) AssignItemsFrom(*this, *Source, TWQWirelessModule::StaticClassInfo());
}

void TWQWirelessModuleList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TWQWirelessModuleList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TWQWirelessModule::StaticClassInfo());
}

}  // namespace panel
