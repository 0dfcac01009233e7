/*
 * Implements the zone base, the KRN and Solvanta zones built on it, and the list that holds a
 * panel's zones. Setters compare first, store a differing value and, apart from the LCD label's,
 * mark the zone changed, while Assign writes the fields directly and so bypasses that path. Serial
 * number and module label are tied together through the OnGetZoneModule finder: a new serial pulls
 * the label from the module found, and a new label is pushed to it. The finder therefore has to be
 * set before the serial for the lookup to happen.
 */
#include "panel/items/zones.h"

#include "foundation/errors.h"
#include "netmsg/published_properties.h"
#include "panel/items/wq_zones.h"

namespace panel {

HRVS_ITEM_GROUP_DEFINE(TZoneOptions, HRVS_ZONE_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TKRNZoneOptions, HRVS_KRN_ZONE_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TOLAZone, HRVS_OLA_ZONE)
HRVS_ITEM_GROUP_DEFINE(TSolvanta_ZoneOptionsB, HRVS_SOLVANTA_ZONE_OPTIONS_B)
NX_DEFINE_CLASS(TPanelZone)
NX_DEFINE_CLASS(TKRNZone)
NX_DEFINE_CLASS(TSolvanta_Zone)
NX_DEFINE_CLASS(TZoneList)

// ---- TPanelZone ------------------------------------------------------------------------------------

TPanelZone::TPanelZone() { FZoneStatus.Include(TZoneStatus::zsEnabled); }

void TPanelZone::SetZoneLabel(const std::u16string& Value) {
  // Trimming serves the comparison alone: with "Hall" stored, "Hall " is ignored and the old text
  // stays, while " Attic " is stored with its blanks.
  if (TrimBlanks(std::u16string_view(FZoneLabel)) == TrimBlanks(std::u16string_view(Value))) return;
  FZoneLabel = Value;
  SetChanged(true);
}

void TPanelZone::SetLCDZoneLabel(const std::string& Value) {
  if (TrimBlanks(std::string_view(FLCDZoneLabel)) == TrimBlanks(std::string_view(Value))) return;
  FLCDZoneLabel = Value;
}

void TPanelZone::SetZoneStatus(const TZonesStatus& Value) {
  if (StoreIfDifferent(FZoneStatus, Value)) SetChanged(true);
}

void TPanelZone::SetZoneSerialNo(const std::string& Value) {
  if (!StoreIfDifferent(FZoneSerialNo, Value)) return;
  // The new serial must already be stored here, since the finder is given the field. Without a
  // finder the previous module reference stays.
  if (OnGetZoneModule) OnGetZoneModule(FZoneSerialNo, FZoneModule);
  // Written to the field directly, because SetZoneModuleLabel would run the finder again and hand
  // the label back to the module it came from. A nil module leaves the earlier label in place.
  if (FZoneModule) FZoneModuleLabel = FZoneModule->ModuleLabel();
  SetChanged(true);
}

void TPanelZone::SetZoneInputNo(uint32_t Value) {
  if (StoreIfDifferent(FZoneInputNo, Value)) SetChanged(true);
}

void TPanelZone::SetZoneModule(TPanelModule* Value) {
  if (StoreIfDifferent(FZoneModule, Value)) SetChanged(true);
}

void TPanelZone::SetZoneModuleLabel(const std::u16string& Value) {
  if (TrimBlanks(std::u16string_view(FZoneModuleLabel)) == TrimBlanks(std::u16string_view(Value))) return;
  FZoneModuleLabel = Value;
  if (OnGetZoneModule) {
    // The lookup overwrites the module reference, including one given through SetZoneModule. The
    // label is stored before this, so a nested call with the same text returns at the comparison
    // above.
    OnGetZoneModule(FZoneSerialNo, FZoneModule);
    if (FZoneModule) FZoneModule->SetModuleLabel(FZoneModuleLabel);
  }
  SetChanged(true);
}

void TPanelZone::SetModuleGuid(const platform::Guid& Value) {
  if (StoreIfDifferent(FModuleGuid, Value)) SetChanged(true);
}

void TPanelZone::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TPanelZone*>(&Source);
  // A source of another class still contributes the inherited part copied above.
  if (!source) return;
  FZoneLabel = source->FZoneLabel;
  FLCDZoneLabel = source->FLCDZoneLabel;
  FZoneStatus = source->FZoneStatus;
  FZoneSerialNo = source->FZoneSerialNo;
  FZoneInputNo = source->FZoneInputNo;
  FModuleGuid = source->FModuleGuid;
  FZoneModule = source->FZoneModule;
  OnGetZoneModule = source->OnGetZoneModule;
}

// ---- TKRNZone --------------------------------------------------------------------------------------

TKRNZone::TKRNZone() : FZoneOptions(std::make_unique<TKRNZoneOptions>(this)) {}

void TKRNZone::SetZoneOptions(const TKRNZoneOptions* Value) {
  if (TakeChangedGroup(*FZoneOptions, Value)) SetChanged(true);
}

void TKRNZone::SetZoneDefinition(TKRNZoneDefinition Value) {
  if (!StoreIfDifferent(FZoneDefinition, Value)) return;
  SetChanged(true);
  // Moving from znDisabled to znInstant makes the zone used; from znInstant to znFollow it stays
  // used.
  StoreUsed(FZoneDefinition != TKRNZoneDefinition::znDisabled);
}

void TKRNZone::SetZonePartition(TKRNZonePartitions Value) {
  if (StoreIfDifferent(FZonePartition, Value)) SetChanged(true);
}

void TKRNZone::SetOnChanged(foundation::TNotifyEvent Handler) {
  // The options get a copy first; the move on the next line may leave Handler empty, so the order
  // matters.
  FZoneOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TKRNZone::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TKRNZone*>(&Source);
  if (!source) return;
  FZoneOptions->Assign(*source->FZoneOptions);
  FZoneDefinition = source->FZoneDefinition;
  FZonePartition = source->FZonePartition;
}

// ---- TSolvanta_Zone --------------------------------------------------------------------------------

TSolvanta_Zone::TSolvanta_Zone() : FZoneOptionsB(std::make_unique<TSolvanta_ZoneOptionsB>(this)) {}

void TSolvanta_Zone::SetZoneOptionsB(const TSolvanta_ZoneOptionsB* Value) {
  if (TakeChangedGroup(*FZoneOptionsB, Value)) SetChanged(true);
}

void TSolvanta_Zone::SetInactivityMonitorTimer(uint8_t Value) {
  if (StoreIfDifferent(FInactivityMonitorTimer, Value)) SetChanged(true);
}

void TSolvanta_Zone::SetTransmitterSN(const std::string& Value) {
  if (StoreIfDifferent(FTransmitterSN, Value)) SetChanged(true);
}

bool TSolvanta_Zone::CopyFrom(const TPanelZone* Source) {
  // A null source fails this cast too, and the zone is left untouched.
  if (!dynamic_cast<const TSolvanta_Zone*>(Source)) return false;
  const TItemIdentity identity(*this);
  // Has to be a copy, not a reference, because Assign overwrites FZoneLabel. The LCD label is not
  // saved and comes from the source.
  const std::u16string label = FZoneLabel;
  Assign(*Source);
  identity.Restore(*this);
  SetZoneNo(identity.No);
  SetZoneLabel(label);
  return true;
}

void TSolvanta_Zone::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TSolvanta_Zone*>(&Source);
  if (!source) return;
  FZoneOptionsB->Assign(*source->FZoneOptionsB);
  FTransmitterSN = source->FTransmitterSN;
  FInactivityMonitorTimer = source->FInactivityMonitorTimer;
}

// ---- TZoneList -------------------------------------------------------------------------------------

TZoneList::TZoneList() { SetClassRef(&TPanelZone::StaticClassInfo()); }

void TZoneList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  // This must come first: the second pass fills the items made here.
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TZoneList*>(Source)) AssignEachItemFrom(*this, *Source, "TZoneList.CopyList count");
}

void TZoneList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TPanelZone::StaticClassInfo());
}

int TZoneList::GetSolvantaZoneUsedCount() const {
  return CountItemsOf<TSolvanta_Zone>(*this, [](const TSolvanta_Zone& zone) { return zone.GetUsed(); });
}

TPanelZone* TZoneList::GetZoneHardwareInput(const std::string& SerialNo, int InputNo) const {
  TPanelZone* found = nullptr;
  for (int k = 0; k < Count(); ++k) {
    TPanelZone* zone = GetItem(k);
    // KRN descendants such as Solvanta zones pass, as do Y43 zones through TWQZone; TWQ1550Zone
    // derives straight from TPanelZone and is skipped.
    if (!dynamic_cast<TKRNZone*>(zone) && !dynamic_cast<TWQZone*>(zone)) continue;
    // Widening to 64 bits keeps an InputNo of -1 from matching input 4294967295. The loop runs on
    // after a match, so a later zone with the same wiring wins.
    if (zone->ZoneSerialNo() == SerialNo && static_cast<int64_t>(zone->ZoneInputNo()) == InputNo) found = zone;
  }
  return found;
}

}  // namespace panel
