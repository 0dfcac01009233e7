/*
 * Carries the bus-module records of a panel between memory, other records and streams. A record
 * holds its GUID both as a value and as text, and the two setters keep the pair in step. Lists
 * copy or synchronise by index and leave the field work to the record's Assign, while streaming
 * goes through shared item-list helpers that rely on the published properties registered here.
 */
#include "panel/families/wqrt/wqrt_bus_modules.h"

#include "foundation/errors.h"
#include "panel/items/item_list_stream.h"

#include <optional>

namespace panel {

// StrModuleGuid and the HoldQ paths are published through their accessors, not as bare fields, so
// reading the GUID text also refills FModuleGuid.
NX_DEFINE_CLASS(TWQRT_YBusModule, NX_PROP_AS("SerialNo", FSerialNo),
                ::netmsg::MakeUtf8Prop<&Self::FModuleLabel>("ModuleLabel"),
                NX_PROP_AS("LCDModuleLabel", FLCDModuleLabel),
                NX_PROP_RW(StrModuleGuid, StrModuleGuid, SetStrModuleGuid), NX_PROP_AS("YV5ID", FYV5ID),
                NX_PROP_AS("KeypadZone", FKeypadZone), NX_PROP_AS("ModuleType", FModuleType),
                NX_PROP_AS("BusID", FBusID), NX_PROP_AS("NbrHoldQ", FNbrHoldQ),
                NX_PROP_RW(HoldQPath1, HoldQPath1, SetHoldQPath1), NX_PROP_RW(HoldQPath2, HoldQPath2, SetHoldQPath2),
                NX_PROP_RW(HoldQPath3, HoldQPath3, SetHoldQPath3), NX_PROP_RW(HoldQPath4, HoldQPath4, SetHoldQPath4))
NX_DEFINE_CLASS(TWQRT_YBusModuleList)

// ---- TWQRT_YBusModule --------------------------------------------------------------------------

TWQRT_YBusModule::TWQRT_YBusModule() : FStrModuleGuid(platform::GuidToString(platform::Guid{})) {}

void TWQRT_YBusModule::SetModuleGuid(const platform::Guid& Value) {
  FModuleGuid = Value;
  FStrModuleGuid = platform::GuidToString(Value);
}

void TWQRT_YBusModule::SetStrModuleGuid(const std::string& Value) {
  // Unchanged text returns before any parsing; the constructor's zero-GUID text makes this
  // comparison valid on a new record too.
  if (Value == FStrModuleGuid) return;
  // Parsed before anything is stored, so that the text never disagrees with the GUID.
  const std::optional<platform::Guid> parsed = platform::StringToGuid(Value);
  if (!parsed) throw foundation::EConvertError("'" + Value + "' is not a valid GUID value");
  FStrModuleGuid = Value;
  FModuleGuid = *parsed;
}

void TWQRT_YBusModule::AssignHoldQZones(const TWQRT_YBusModule* Source) {
  if (!Source) return;
  // Writes the array directly, so neither the change mark nor an override of the path setters
  // comes into play, unlike in Assign.
  for (int k = 0; k < 4; ++k) FHoldQPath[k] = Source->FHoldQPath[k];
}

void TWQRT_YBusModule::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TWQRT_YBusModule*>(&Source);
  // A source of another class has given only its base part by now.
  if (!source || source == this) return;
  SetModuleLabel(source->FModuleLabel);
  SetLCDModuleLabel(source->FLCDModuleLabel);
  FSerialNo = source->FSerialNo;
  SetYV5ID(source->FYV5ID);
  SetKeypadZone(source->FKeypadZone);
  FModuleType = source->FModuleType;
  SetIsOfflineModule(source->FIsOfflineModule);
  SetModuleGuid(source->FModuleGuid);
  // SetModuleGuid has just written generated text; this restores the source's own spelling, which
  // SetStrModuleGuid stores as given.
  FStrModuleGuid = source->FStrModuleGuid;
  // The path setters mark only a difference: with paths 5,0,3,0 here and 5,0,0,0 in the source,
  // just the third marks this record changed.
  SetHoldQPath1(source->FHoldQPath[0]);
  SetHoldQPath2(source->FHoldQPath[1]);
  SetHoldQPath3(source->FHoldQPath[2]);
  SetHoldQPath4(source->FHoldQPath[3]);
}

HRVS_DEFINE_OWN_BLOCK(TWQRT_YBusModule)

// ---- TWQRT_YBusModuleList ----------------------------------------------------------------------

TWQRT_YBusModuleList::TWQRT_YBusModuleList() { SetClassRef(&TWQRT_YBusModule::StaticClassInfo()); }

void TWQRT_YBusModuleList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TWQRT_YBusModuleList*>(Source))
    AssignEachItemFrom(*this, *Source, "TWQRT_YBusModuleList.CopyList count");
}

void TWQRT_YBusModuleList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  // The shorter list sets the limit: with 3 items here and 5 in the source, source items 3 and 4
  // are not visited and keep their marks.
  for (int k = 0; k < Count() && k < Source->Count(); ++k) {
    auto* source = dynamic_cast<TWQRT_YBusModule*>(Source->GetItem(k));
    TWQRT_YBusModule* item = GetItem(k);
    if (!source || !item || !source->Changed()) continue;
    item->Assign(*source);
    // Cleared only after Assign returns, so an exception there leaves the mark for the next sync.
    source->SetChanged(false);
  }
}

void TWQRT_YBusModuleList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TWQRT_YBusModuleList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TWQRT_YBusModule::StaticClassInfo());
}

}  // namespace panel
