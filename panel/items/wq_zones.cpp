/*
 * Holds the zone settings of the WQ, Y43 and WQ1550 panels, converts zone options to and from
 * their one-byte form, and supplies the lists of zone templates and door bells. Each zone owns its
 * option groups and copies given groups into them by content; its setters mark the zone when
 * something changes. The byte functions share one encoder and one decoder, and the public pairs
 * add only the supervision flag that their option class uses. The lists get their copy and sync
 * code from a macro, with counts and a door bell lookup added on top.
 */
#include "panel/items/wq_zones.h"

#include "netmsg/published_properties.h"
#include "panel/items/wq_zone_option_byte.h"

#include <algorithm>

namespace panel {

// These four classes are generated from X lists, so their fields are not handled by hand here. The
// zone classes below are written out, and a new zone field needs its own setter and a line in
// Assign.
HRVS_ITEM_GROUP_DEFINE(TWQZoneOptions, HRVS_WQ_ZONE_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TWQRTKeyswitchOptions, HRVS_WQRT_KEYSWITCH_OPTIONS)
HRVS_ITEM_GROUP_DEFINE(TWQRTZoneDefinitionTemplate, HRVS_WQRT_ZONE_DEFINITION_TEMPLATE)
HRVS_ITEM_GROUP_DEFINE(TWQ1550ZoneDefinitionTemplate, HRVS_WQ1550_ZONE_DEFINITION_TEMPLATE)
NX_DEFINE_CLASS(TWQZone)
NX_DEFINE_CLASS(TY43Zone)
NX_DEFINE_CLASS(TRT44Zone)
NX_DEFINE_CLASS(TWQRT_Zone)
NX_DEFINE_CLASS(TWQ1550Zone)
NX_DEFINE_CLASS(TWQ1550DoorBell)

namespace {

// The byte's layout, bit 2 being whichever supervision flag the caller's options keep.
uint8_t OptionsByte(const TZoneOptions& Options, bool Supervision) {
  // Starting from zero means that a flag which is off leaves its bit clear. AutoShutdown,
  // supervision, a pulsed alarm and Force give 0x01 | 0x04 | 0x10 | 0x80 = 0x95.
  uint8_t byte = 0;
  if (Options.AutoShutdown()) byte |= 0x01;
  if (Options.Bypass()) byte |= 0x02;
  if (Supervision) byte |= 0x04;
  // The two alarm bits must match the order of kAlarmTypes in SetOptionsFromByte. A steady alarm
  // sets neither bit, so any value outside these four cases would read back as steady.
  switch (Options.ZoneAlarmType()) {
    case TZoneAlarmType::znReportOnly: byte |= 0x18; break;
    case TZoneAlarmType::znPulsedAlarm: byte |= 0x10; break;
    case TZoneAlarmType::znSilentAlarm: byte |= 0x08; break;
    case TZoneAlarmType::znSteadyAlarm: break;
  }
  if (Options.Duozone()) byte |= 0x20;
  if (Options.DelayBeforeTransmission()) byte |= 0x40;
  if (Options.Force()) byte |= 0x80;
  return byte;
}

// Every property but the supervision flag from the byte, through the setters.
void SetOptionsFromByte(TZoneOptions& Options, uint8_t Byte) {
  // Indexed by bits 3 and 4 taken together, bit 3 being the low one. For 0x95, shifting by 3 gives
  // 18 and masking with 3 gives 2, the pulsed alarm. All four index values have an entry, so no
  // byte can run past the table.
  static constexpr TZoneAlarmType kAlarmTypes[4] = {TZoneAlarmType::znSteadyAlarm, TZoneAlarmType::znSilentAlarm,
                                                    TZoneAlarmType::znPulsedAlarm, TZoneAlarmType::znReportOnly};
  // The setters are called for clear bits too, so options that were on before are switched off
  // when the byte does not carry them.
  Options.SetAutoShutdown((Byte & 0x01) != 0);
  Options.SetBypass((Byte & 0x02) != 0);
  Options.SetZoneAlarmType(kAlarmTypes[(Byte >> 3) & 3]);
  Options.SetDuozone((Byte & 0x20) != 0);
  Options.SetDelayBeforeTransmission((Byte & 0x40) != 0);
  Options.SetForce((Byte & 0x80) != 0);
}

}  // namespace

// TWQZoneOptions also passes as a TZoneOptions. Given to ZoneOptionsByte instead, it would compile
// but fill bit 2 from RFSupervision.
uint8_t WQZoneOptionsByte(const TWQZoneOptions& Options) { return OptionsByte(Options, Options.WQRFSupervision()); }

// Reverses WQZoneOptionsByte. The shared decoder skips bit 2, so it is written here.
void SetWQZoneOptionsFromByte(TWQZoneOptions& Options, uint8_t Byte) {
  SetOptionsFromByte(Options, Byte);
  Options.SetWQRFSupervision((Byte & 0x04) != 0);
}

// For plain TZoneOptions, as the Y43 zones hold them.
uint8_t ZoneOptionsByte(const TZoneOptions& Options) { return OptionsByte(Options, Options.RFSupervision()); }

// Must stay the mirror of ZoneOptionsByte, so that a byte written back and read again gives the
// same options.
void SetZoneOptionsFromByte(TZoneOptions& Options, uint8_t Byte) {
  SetOptionsFromByte(Options, Byte);
  Options.SetRFSupervision((Byte & 0x04) != 0);
}

// Only the last six characters decide, and they are not checked to be digits. "000000" and
// "01000000" are unassigned, "00000001" is assigned, and "12345" is refused for its length.
bool IsWQSerialAssigned(const std::string& Serial) {
  // This test also protects the next line: with fewer than six characters, end() - 6 would lie
  // before the start of the string.
  if (Serial.size() != 6 && Serial.size() != 8) return false;
  return !std::all_of(Serial.end() - 6, Serial.end(), [](char c) { return c == '0'; });
}

// ---- TWQZone ---------------------------------------------------------------------------------------

TWQZone::TWQZone() : FZoneOptions(std::make_unique<TWQZoneOptions>(this)) {}

void TWQZone::SetWQZoneDefinition(TWQZoneDefinition Value) { StoreAndMark(*this, FWQZoneDefinition, Value); }
// Value is read and not kept; the zone goes on using the group it created in its constructor.
void TWQZone::SetZoneOptions(const TWQZoneOptions* Value) {
  if (TakeChangedGroup(*FZoneOptions, Value)) SetChanged(true);
}
void TWQZone::SetZoneTimer(uint8_t Value) { StoreAndMark(*this, FZoneTimer, Value); }
void TWQZone::SetZoneRSSI(uint32_t Value) { StoreAndMark(*this, FZoneRSSI, Value); }
void TWQZone::SetWQZonePartition(TWQZonePartition Value) { StoreAndMark(*this, FWQZonePartition, Value); }

// The option group gets a copy of the handler first, because the move in the last call empties the
// local one.
void TWQZone::SetOnChanged(foundation::TNotifyEvent Handler) {
  FZoneOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

// The base part is copied even when the source is another kind of zone; the WQ fields follow only
// if the cast succeeds. They are stored directly, without the change marks of the setters.
void TWQZone::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQZone*>(&Source);
  if (!source) return;
  FWQZoneDefinition = source->FWQZoneDefinition;
  FZoneOptions->Assign(*source->FZoneOptions);
  FZoneTimer = source->FZoneTimer;
  FZoneRSSI = source->FZoneRSSI;
  FWQZonePartition = source->FWQZonePartition;
}

// ---- TY43Zone --------------------------------------------------------------------------------------

TY43Zone::TY43Zone()
    : FCustomZone(std::make_unique<TWQRTZoneDefinitionTemplate>(this)),
      FY43ZoneOptions(std::make_unique<TZoneOptions>(this)),
      FKeyswitchOptions(std::make_unique<TWQRTKeyswitchOptions>(this)) {}

// Definition 0 makes GetUsed() false, whatever serial number or module the zone has.
void TY43Zone::SetZoneDefinition(uint8_t Value) { StoreAndMark(*this, FZoneDefinition, Value); }
void TY43Zone::SetCustomZone(const TWQRTZoneDefinitionTemplate* Value) {
  if (TakeChangedGroup(*FCustomZone, Value)) SetChanged(true);
}
// This group is a plain TZoneOptions, so its byte form comes from ZoneOptionsByte and not from
// WQZoneOptionsByte.
void TY43Zone::SetY43ZoneOptions(const TZoneOptions* Value) {
  if (TakeChangedGroup(*FY43ZoneOptions, Value)) SetChanged(true);
}
void TY43Zone::SetKeyswitchOptions(const TWQRTKeyswitchOptions* Value) {
  if (TakeChangedGroup(*FKeyswitchOptions, Value)) SetChanged(true);
}
void TY43Zone::SetY43ZoneTimer(uint8_t Value) { StoreAndMark(*this, FY43ZoneTimer, Value); }
void TY43Zone::SetZonePartition(TWQZonePartition Value) { StoreAndMark(*this, FZonePartition, Value); }
void TY43Zone::SetIsWirelessZone(bool Value) { StoreAndMark(*this, FIsWirelessZone, Value); }
void TY43Zone::SetTransmitterSN(const std::string& Value) {
  if (StoreIfDifferent(FTransmitterSN, Value)) SetChanged(true);
}
void TY43Zone::SetZoneInputSpeed(uint32_t Value) { StoreAndMark(*this, FZoneInputSpeed, Value); }

// The zone needs a source, either an assigned serial number or a module GUID, and also a
// definition. Serial "123456" with definition 0 is not used; with definition 1 it is.
// FTransmitterSN plays no part.
bool TY43Zone::GetUsed() const {
  return (IsWQSerialAssigned(FZoneSerialNo) || !platform::IsNullGuid(FModuleGuid)) && FZoneDefinition != 0;
}

// As in TWQZone, the handler may be moved only once the option group has its copy.
void TY43Zone::SetOnChanged(foundation::TNotifyEvent Handler) {
  FY43ZoneOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TY43Zone::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TY43Zone*>(&Source);
  if (!source) return;
  FZoneDefinition = source->FZoneDefinition;
  // Group contents are copied into the groups this zone owns, which keep this zone as their owner.
  FY43ZoneOptions->Assign(*source->FY43ZoneOptions);
  FKeyswitchOptions->Assign(*source->FKeyswitchOptions);
  FY43ZoneTimer = source->FY43ZoneTimer;
  FZonePartition = source->FZonePartition;
  FIsWirelessZone = source->FIsWirelessZone;
  FTransmitterSN = source->FTransmitterSN;
  FZoneInputSpeed = source->FZoneInputSpeed;
}

// ---- TWQ1550Zone and its door bell ------------------------------------------------------------------

TWQ1550Zone::TWQ1550Zone()
    : FCustomZone(std::make_unique<TWQ1550ZoneDefinitionTemplate>(this)),
      FZoneOptions(std::make_unique<TWQZoneOptions>(this)),
      FKeyswitchOptions(std::make_unique<TWQRTKeyswitchOptions>(this)) {}

// Unlike in TY43Zone, the definition has no effect on GetUsed().
void TWQ1550Zone::SetZoneDefinition(uint8_t Value) { StoreAndMark(*this, FZoneDefinition, Value); }
void TWQ1550Zone::SetCustomZone(const TWQ1550ZoneDefinitionTemplate* Value) {
  if (TakeChangedGroup(*FCustomZone, Value)) SetChanged(true);
}
void TWQ1550Zone::SetZoneOptions(const TWQZoneOptions* Value) {
  if (TakeChangedGroup(*FZoneOptions, Value)) SetChanged(true);
}
void TWQ1550Zone::SetKeyswitchOptions(const TWQRTKeyswitchOptions* Value) {
  if (TakeChangedGroup(*FKeyswitchOptions, Value)) SetChanged(true);
}
void TWQ1550Zone::SetZoneRSSI(uint32_t Value) { StoreAndMark(*this, FZoneRSSI, Value); }
void TWQ1550Zone::SetZonePartition(TWQZonePartition Value) { StoreAndMark(*this, FZonePartition, Value); }

// An assigned serial number or a module GUID is enough here, so a zone with definition 0 still
// counts as used.
bool TWQ1550Zone::GetUsed() const {
  return IsWQSerialAssigned(FZoneSerialNo) || !platform::IsNullGuid(FModuleGuid);
}

void TWQ1550Zone::SetOnChanged(foundation::TNotifyEvent Handler) {
  FZoneOptions->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

// Copies into the owned groups and fields without going through the setters. A source of another
// class leaves all the fields below unchanged.
void TWQ1550Zone::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TWQ1550Zone*>(&Source);
  if (!source) return;
  FZoneDefinition = source->FZoneDefinition;
  FCustomZone->Assign(*source->FCustomZone);
  FZoneOptions->Assign(*source->FZoneOptions);
  FKeyswitchOptions->Assign(*source->FKeyswitchOptions);
  FZoneRSSI = source->FZoneRSSI;
  FZonePartition = source->FZonePartition;
}

void TWQ1550DoorBell::SetDoorBellChimeNo(int32_t Value) { StoreAndMark(*this, FDoorBellChimeNo, Value); }

// A source that is not a door bell still gives its base part; the chime number is then kept.
void TWQ1550DoorBell::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550DoorBell*>(&Source)) FDoorBellChimeNo = source->FDoorBellChimeNo;
}

// ---- Lists -----------------------------------------------------------------------------------------

#define HRVS_WQ_ZONE_ITEM_LIST_DEFINE(List, Item, Message)                                          \
  NX_DEFINE_CLASS(List)                                                                             \
  List::List() { SetClassRef(&Item::StaticClassInfo()); }                                           \
  void List::CopyList(const foundation::THalvionObjectList* Source) {                               \
    if (!Source) return;                                                                            \
    foundation::THalvionObjectList::CopyList(Source);                                               \
    if (dynamic_cast<const List*>(Source)) AssignEachItemFrom(*this, *Source, Message);             \
  }                                                                                                 \
  void List::SyncList(const foundation::THalvionObjectList* Source) {                               \
    if (Source) SyncItemsFrom(*this, *Source, Item::StaticClassInfo());                             \
  }

// For each list, CopyList ignores a null source, runs the base copy for any object list, and
// assigns item by item only when the source is the same kind of list. SyncList also ignores null
// but does not check the kind of list; it passes the item class on to SyncItemsFrom.
HRVS_WQ_ZONE_ITEM_LIST_DEFINE(TWQRTZoneDefinitionTemplateList, TWQRTZoneDefinitionTemplate,
                              "TZoneDefinitionTemplateList.CopyList count")
HRVS_WQ_ZONE_ITEM_LIST_DEFINE(TWQ1550ZoneDefinitionTemplateList, TWQ1550ZoneDefinitionTemplate,
                              "TWQ1550ZoneDefinitionTemplateList.CopyList count")
HRVS_WQ_ZONE_ITEM_LIST_DEFINE(TWQ1550DoorBellList, TWQ1550DoorBell, "TWQ1550DoorBellList.CopyList count")

void TWQRTZoneDefinitionTemplateList::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObjectList::Assign(Source);
  // If the source is not an object list, the cast gives null and CopyList returns without doing
  // anything.
  CopyList(dynamic_cast<const foundation::THalvionObjectList*>(&Source));
}

void TWQ1550ZoneDefinitionTemplateList::Assign(const netmsg::TPersistent& Source) {
  foundation::THalvionObjectList::Assign(Source);
  // The same two steps as in the other template list: the base class first, then the item copy
  // through CopyList.
  CopyList(dynamic_cast<const foundation::THalvionObjectList*>(&Source));
}

int TWQRTZoneDefinitionTemplateList::GetWQRTZoneDefinitionTemplateUsedCount() const {
  // Counted from the items on each call, so there is no stored total to keep up to date.
  return CountItemsOf<TWQRTZoneDefinitionTemplate>(*this, [](const auto& t) { return t.GetUsed(); });
}

int TWQ1550ZoneDefinitionTemplateList::GetWQ1550ZoneDefinitionTemplateUsedCount() const {
  return CountItemsOf<TWQ1550ZoneDefinitionTemplate>(*this, [](const auto& t) { return t.GetUsed(); });
}

int TWQ1550DoorBellList::GetWQ1550DoorBellUsedCount() const {
  // Uses the door bell's own GetUsed(), so the result follows changes to a bell at once.
  return CountItemsOf<TWQ1550DoorBell>(*this, [](const auto& bell) { return bell.GetUsed(); });
}

// Returns the list's own item, not a copy, or null if no bell matches. SerialNo is compared as
// exact text and need not be an assigned one, so "000000" matches a bell that holds that text.
TWQ1550DoorBell* TWQ1550DoorBellList::GetWQ1550DoorBellHardwareInput(const std::string& SerialNo,
                                                                     int InputNo) const {
  TWQ1550DoorBell* found = nullptr;
  // The search does not stop at a match, so when several bells share a serial number and input,
  // the last one is returned.
  for (int k = 0; k < Count(); ++k) {
    TWQ1550DoorBell* bell = GetItem(k);
    // Null items are skipped. The comparison is made in 64-bit signed form, so a negative InputNo
    // keeps its sign and is not converted to a large unsigned number.
    if (bell && bell->ZoneSerialNo() == SerialNo && static_cast<int64_t>(bell->ZoneInputNo()) == InputNo)
      found = bell;
  }
  return found;
}

}  // namespace panel
