// The WQ1550 panel's zones (record type 1, record = zone number), the four report codes of
// each zone (groups 2 to 5 of the same record), the four custom zone definition templates
// (record type 4) and the transmitter serial number shared by every wireless item.
#include <algorithm>

#include "foundation/errors.h"
#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/report_codes.h"
#include "panel/items/wq_zones.h"
#include "panel/items/wq_zone_option_byte.h"
#include "panel/items/zones.h"

namespace panel {

namespace {

// The numbers below address one byte of panel memory as record type, record, group and offset. For
// a zone the record is the zone number, so zone 12's definition is type 1, record 12, group 0,
// byte 2. Readers and writers share these constants, which keeps both directions on the same byte.
constexpr uint32_t kZonesRecordType = 1;
constexpr uint32_t kZoneGroup = 0;
constexpr uint32_t kZoneLabelGroup = 1;
constexpr uint32_t kZoneAlarmGroup = 2;
constexpr uint32_t kZoneAlarmRestoreGroup = 3;
constexpr uint32_t kZoneTamperGroup = 4;
constexpr uint32_t kZoneTamperRestoreGroup = 5;
constexpr uint32_t kZoneSignalGroup = 6;
constexpr uint8_t kZoneDefinitionByte = 2;
// This one byte has two readings: the ordinary zone options, or the keyswitch bits when the zone's
// definition is a keyswitch one. The definition has to be known before the byte can be
// interpreted.
constexpr uint8_t kZoneOptionsByte = 4;
constexpr uint32_t kTemplateRecordType = 4;
// The definitions that follow custom template 1 to 4, and the keyswitch definitions.
constexpr uint8_t kFirstTemplateDefinition = 33;
constexpr uint8_t kLastTemplateDefinition = 36;
constexpr uint8_t kKeyswitchDefinitionA = 25;
constexpr uint8_t kKeyswitchDefinitionB = 26;

// Three decimal digits, leading zeros.
std::string ThreeDigits(uint8_t Value) {
  std::string text(3, '0');
  // Digits are taken from the right, so unused places keep a zero: 7 gives "007" and 255 gives
  // "255". Three places are enough for any uint8_t.
  for (int i = 2, v = Value; i >= 0; --i, v /= 10) text[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
  return text;
}

// A half of a six-character serial; raises when it is not a decimal number.
uint8_t SerialHalf(const std::string& Text, size_t Offset) {
  // The offset must lie within the text, or substr throws. WQ1550SerialBytes guarantees this by
  // accepting only six characters and asking for offsets 0 and 3.
  const std::string half = Text.substr(Offset, 3);
  int value = 0;
  for (char c : half) {
    // A sign, a space or a letter is rejected as well, so "12x" raises instead of being read as
    // 12.
    if (c < '0' || c > '9') throw foundation::EConvertError("'" + half + "' is not a valid integer value");
    value = value * 10 + (c - '0');
  }
  // 999 and the like keep their low 8 bits.
  return static_cast<uint8_t>(value & 0xFF);
}

// Packs the arming mode into bits 0 and 1 and the two switches into bits 3 and 4. The flags are
// ORed, so full arming wins over the others, and stay together with sleep also gives 3, which
// DecodeKeyswitch reads back as full arming. Sleep arming with arm-only gives 0x02 | 0x10 = 0x12.
uint8_t KeyswitchByte(const TWQRTKeyswitchOptions& Options) {
  uint8_t byte = 0;
  if (Options.FullArming()) byte |= 0x03;
  if (Options.SleepArming()) byte |= 0x02;
  if (Options.StayArming()) byte |= 0x01;
  if (Options.DisarmZone()) byte |= 0x08;
  if (Options.ArmOnly()) byte |= 0x10;
  return byte;
}

// Treats the low two bits as one number rather than two flags, so at most one arming mode comes
// out true, and none when they are 0. For 0x0B the mode is 3, full arming, and bit 3 sets the
// disarm option.
void DecodeKeyswitch(TWQRTKeyswitchOptions& Options, uint8_t Byte) {
  const uint8_t mode = Byte & 0x03;
  Options.SetStayArming(mode == 0x01);
  Options.SetSleepArming(mode == 0x02);
  Options.SetFullArming(mode == 0x03);
  Options.SetDisarmZone((Byte & 0x08) != 0);
  Options.SetArmOnly((Byte & 0x10) != 0);
}

// Every zone of the list that is a TWQ1550Zone.
// A freshly read or written list carries no change marks, its zones' option groups neither.
void UnmarkZones(TZoneList* Zones) {
  // The option groups keep marks of their own, which SetZoneOptions and SetZoneKeyswitchOptions
  // test. They are cleared here one by one so that a later write does not take freshly read
  // options for edits.
  if (!Zones) return;
  ForEachWQ1550Item<TWQ1550Zone>(Zones, [](TWQ1550Zone& Zone) {
    Zone.ZoneOptions().SetChanged(false);
    Zone.KeyswitchOptions().SetChanged(false);
    Zone.CustomZone().SetChanged(false);
  });
  Zones->ResetChanged();
}

}  // namespace

// ---- Serial numbers -----------------------------------------------------------------------------

std::string WQ1550SerialText(uint8_t Byte0, uint8_t Byte1, bool Reversed) {
  // Each byte becomes three decimal digits. Bytes 12 and 200 give "012200", or "200012" when
  // reversed.
  return Reversed ? ThreeDigits(Byte1) + ThreeDigits(Byte0) : ThreeDigits(Byte0) + ThreeDigits(Byte1);
}

// The inverse of WQ1550SerialText when both use the same Reversed value: "012200" gives 12 and
// 200, or 200 and 12 when reversed. A text of any other length than six does not raise but yields
// two zero bytes, while six characters that are not all digits raise EConvertError.
std::array<uint8_t, 2> WQ1550SerialBytes(const std::string& Text, bool Reversed) {
  if (Text.size() != 6) return {0, 0};
  const uint8_t first = SerialHalf(Text, 0);
  const uint8_t second = SerialHalf(Text, 3);
  return Reversed ? std::array<uint8_t, 2>{second, first} : std::array<uint8_t, 2>{first, second};
}

void TWQ1550Panel::WriteSerialNo(uint32_t RecordType, int32_t RecordNo, const std::string& SerialNo, bool Reversed,
                                 const std::function<void()>& Take) {
  // Converted before anything changes: a text that does not convert leaves object and record
  // as they were.
  const std::array<uint8_t, 2> bytes = WQ1550SerialBytes(SerialNo, Reversed);
  // Take is the caller's update of its own object. It runs only once the text has converted, and
  // just before the record is written.
  Take();
  WriteSerialBytes(RecordType, static_cast<uint32_t>(RecordNo), bytes);
}

// ---- Lookups --------------------------------------------------------------------------------------

TWQ1550Zone* TWQ1550Panel::ZoneAt(int32_t ZoneNo) const { return WQ1550ItemAt<TWQ1550Zone>(FZones, ZoneNo); }

// Template numbers start at 1. Callers test the result for null before they use it.
TWQ1550ZoneDefinitionTemplate* TWQ1550Panel::TemplateAt(int32_t TemplateNo) const {
  return WQ1550ItemAt<TWQ1550ZoneDefinitionTemplate>(FZoneDefinitionTemplateList, TemplateNo);
}

// ---- Zone readers -------------------------------------------------------------------------------

void TWQ1550Panel::FillZoneProgrammingGroup() {
  // The order matters: FillZoneCustomTemplates looks at the definition that FillZoneDefinitions
  // has just stored. It also copies from the panel's template list, so the templates should be
  // filled before this group is. The marks are cleared last, after the setters have run.
  FillZoneUsed();
  FillZoneLabels();
  FillZoneSerialNos();
  FillZoneDefinitions();
  FillZoneCustomTemplates();
  FillZoneOptions();
  FillZoneAssignments();
  FillZoneKeyswitchOptions();
  FillZoneSignalStrengths();
  UnmarkZones(FZones);
}

// No record is read for this; a zone counts as used simply because it is in the list.
void TWQ1550Panel::FillZoneUsed() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [](TWQ1550Zone& Zone) { Zone.SetUsed(true); });
}

void TWQ1550Panel::FillZoneLabels() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [this](TWQ1550Zone& Zone) {
    // Both texts start from the zone's present values, so whatever a successful read leaves
    // untouched is stored back unchanged. When the read fails, neither setter runs.
    std::u16string label = Zone.ZoneLabel();
    std::string lcd = Zone.LCDZoneLabel();
    if (!ReadLabelGroup(kZonesRecordType, Zone.ZoneNo(), kZoneLabelGroup, label, lcd)) return;
    Zone.SetZoneLabel(label);
    Zone.SetLCDZoneLabel(lcd);
  });
}

void TWQ1550Panel::FillZoneSerialNos() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [this](TWQ1550Zone& Zone) {
    std::string serial;
    // A failed read keeps the serial the zone already had; the empty local never reaches it.
    if (ReadSerialNo(kZonesRecordType, Zone.ZoneNo(), serial)) Zone.SetZoneSerialNo(serial);
  });
}

void TWQ1550Panel::FillZoneDefinitions() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [this](TWQ1550Zone& Zone) {
    uint8_t byte = 0;
    if (ReadRecordByte(kZonesRecordType, Zone.ZoneNo(), kZoneGroup, kZoneDefinitionByte, byte))
      Zone.SetZoneDefinition(byte);
  });
}

void TWQ1550Panel::FillZoneCustomTemplates() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [this](TWQ1550Zone& Zone) {
    const uint8_t definition = Zone.ZoneDefinition();
    if (definition < kFirstTemplateDefinition || definition > kLastTemplateDefinition) return;
    // Turns a definition into a template number counted from 1: definition 33 gives 33 - 33 + 1 =
    // 1 and 35 gives 3. A zone with a definition outside 33 to 36 has already returned, with its
    // custom zone as it was.
    if (TWQ1550ZoneDefinitionTemplate* source = TemplateAt(definition - kFirstTemplateDefinition + 1))
      Zone.CustomZone().Assign(*source);
  });
}

void TWQ1550Panel::FillZoneOptions() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [this](TWQ1550Zone& Zone) {
    uint8_t byte = 0;
    if (ReadRecordByte(kZonesRecordType, Zone.ZoneNo(), kZoneGroup, kZoneOptionsByte, byte))
      SetWQZoneOptionsFromByte(Zone.ZoneOptions(), byte);
  });
}

// Decodes the same byte as FillZoneOptions, whatever the zone's definition is. On a zone that is
// not a keyswitch these flags are therefore just option bits seen through another layout, and
// should be used only after checking the definition.
void TWQ1550Panel::FillZoneKeyswitchOptions() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [this](TWQ1550Zone& Zone) {
    uint8_t byte = 0;
    if (ReadRecordByte(kZonesRecordType, Zone.ZoneNo(), kZoneGroup, kZoneOptionsByte, byte))
      DecodeKeyswitch(Zone.KeyswitchOptions(), byte);
  });
}

// A result of 0 can mean a stored 0 or a read that failed; the caller cannot tell which.
uint8_t TWQ1550Panel::GetZoneSignalStrength(int32_t Index) {
  uint8_t byte = 0;
  return ReadRecordByte(kZonesRecordType, static_cast<uint32_t>(Index), kZoneSignalGroup, 0, byte) ? byte : 0;
}

void TWQ1550Panel::FillZoneSignalStrengths() {
  ForEachWQ1550Item<TWQ1550Zone>(FZones, [this](TWQ1550Zone& Zone) {
    // Unlike the other zone readers, which keep the old value when a read fails, this one
    // overwrites the strength with 0.
    Zone.SetZoneRSSI(GetZoneSignalStrength(static_cast<int32_t>(Zone.ZoneNo())));
  });
  // Called once after the loop, so that it runs when the zones already carry their new strengths.
  ZonesSignalStrengthChange();
}

// ---- Zone writers -------------------------------------------------------------------------------

void TWQ1550Panel::SetZoneList(TZoneList* Value) {
  if (!Value || !FZones) return;
  SyncOnBoardZones(Value);
  // Only as many zones as both lists have are handled; extra ones in the incoming list are
  // ignored. The position only picks the incoming zone, since SetZone finds the panel's own zone
  // by zone number.
  const int common = std::min(Value->Count(), FZones->Count());
  for (int i = 0; i < common; ++i) SetZone(Value->GetItem(i), false);
  // Cleared after the loop, because SetZone and the option setters rely on the change marks to
  // decide what to write.
  UnmarkZones(FZones);
}

// Passes each field of a changed zone to its own setter. The label, definition and serial setters
// write only when the value differs from the panel's zone, so an edited zone should be a separate
// object: passing the panel's own zone makes those comparisons equal and nothing is written for
// them. The bool argument is ignored.
void TWQ1550Panel::SetZone(TPanelZone* tmpZone, bool) {
  auto* zone = dynamic_cast<TWQ1550Zone*>(tmpZone);
  if (!zone || !zone->Changed()) return;
  const auto index = static_cast<int32_t>(zone->ZoneNo());
  SetZoneLabel(index, zone->ZoneLabel());
  // Must come before the keyswitch options, whose setter checks the definition held by the panel's
  // zone, not the one in the incoming zone.
  SetZoneDefinition(index, zone->ZoneDefinition());
  SetZoneOptions(index, &zone->ZoneOptions());
  SetZonePartition(index, zone->ZonePartition());
  // A six-character serial that is not numeric raises here. The setters above have run by then and
  // those below have not.
  SetZoneSerialNo(index, zone->ZoneSerialNo(), FIsReversed);
  SetZoneModuleGuid(index, zone->ModuleGuid());
  SetZoneInputNo(index, zone->ZoneInputNo());
  // Comes after SetZoneOptions because both write byte 4 of the group. On a keyswitch zone with
  // both option groups changed, the keyswitch bits are the ones that must remain.
  SetZoneKeyswitchOptions(index, &zone->KeyswitchOptions());
}

void TWQ1550Panel::SetZoneLabel(int32_t ZoneNo, const std::string& Value) {
  SetZoneLabel(ZoneNo, netmsg::Utf8ToWide(Value));
}

void TWQ1550Panel::SetZoneLabel(int32_t ZoneNo, const std::u16string& Value) {
  TWQ1550Zone* zone = ZoneAt(ZoneNo);
  if (!zone || zone->ZoneLabel() == Value) return;
  zone->SetZoneLabel(Value);
  // A fresh group, not read first: the label fills all of it.
  const std::optional<std::string> lcd =
      WriteLabelGroup(kZonesRecordType, static_cast<uint32_t>(ZoneNo), kZoneLabelGroup, Value, false);
  // The LCD text follows the label only if the write returned one. For the Chinese language the
  // zone keeps its previous LCD text.
  if (lcd && LanguageID() != kWQ1550ChineseLanguage) zone->SetLCDZoneLabel(*lcd);
}

void TWQ1550Panel::SetZoneSerialNo(int32_t Index, const std::string& SerialNo, bool Reversed) {
  TWQ1550Zone* zone = ZoneAt(Index);
  // The texts are compared before any conversion, so setting the same serial again neither writes
  // nor raises.
  if (!zone || zone->ZoneSerialNo() == SerialNo) return;
  // The zone is updated inside the callback, not before the call, so a serial that fails to
  // convert leaves the old text in place.
  WriteSerialNo(kZonesRecordType, Index, SerialNo, Reversed, [&] {
    zone->SetZoneSerialNo(SerialNo);
  });
}

void TWQ1550Panel::SetZoneDefinition(int32_t Index, uint8_t Value) {
  TWQ1550Zone* zone = ZoneAt(Index);
  if (!zone || zone->ZoneDefinition() == Value) return;
  zone->SetZoneDefinition(Value);
  // The lambda ignores the byte it is given, so the definition replaces the whole byte rather than
  // merging bits into it.
  PatchRecordByte(kZonesRecordType, static_cast<uint32_t>(Index), kZoneGroup, kZoneDefinitionByte,
                  [Value](uint8_t) { return Value; });
}

void TWQ1550Panel::SetZoneOptions(int32_t Index, const TWQZoneOptions* Value) {
  TWQ1550Zone* zone = ZoneAt(Index);
  // The change mark tested is that of the options passed in, not of the panel's zone. Unchanged
  // options write nothing even if they differ from what the zone holds.
  if (!zone || !Value || !Value->Changed()) return;
  // The caller may pass the zone's own option object after editing it in place; it is then not
  // assigned to itself, but the byte is still written.
  if (&zone->ZoneOptions() != Value) zone->ZoneOptions().Assign(*Value);
  const uint8_t byte = WQZoneOptionsByte(*Value);
  PatchRecordByte(kZonesRecordType, zone->ZoneNo(), kZoneGroup, kZoneOptionsByte, [byte](uint8_t) { return byte; });
}

void TWQ1550Panel::SetZoneKeyswitchOptions(int32_t Index, const TWQRTKeyswitchOptions* Value) {
  TWQ1550Zone* zone = ZoneAt(Index);
  if (!zone || !Value || !Value->Changed()) return;
  // Only definitions 25 and 26 give byte 4 its keyswitch meaning. For any other definition both
  // the zone and the record stay as they are, so the ordinary options in that byte are not
  // overwritten.
  if (zone->ZoneDefinition() != kKeyswitchDefinitionA && zone->ZoneDefinition() != kKeyswitchDefinitionB) return;
  if (&zone->KeyswitchOptions() != Value) zone->KeyswitchOptions().Assign(*Value);
  const uint8_t byte = KeyswitchByte(*Value);
  PatchRecordByte(kZonesRecordType, static_cast<uint32_t>(Index), kZoneGroup, kZoneOptionsByte,
                  [byte](uint8_t) { return byte; });
}

void TWQ1550Panel::SetZoneInputNo(int32_t Index, uint32_t Value) {
  // Only the zone object is updated; this method writes no record itself. The same holds for
  // SetZoneModuleGuid.
  if (TWQ1550Zone* zone = ZoneAt(Index)) zone->SetZoneInputNo(Value);
}

void TWQ1550Panel::SetZoneModuleGuid(int32_t Index, const platform::Guid& Value) {
  if (TWQ1550Zone* zone = ZoneAt(Index)) zone->SetModuleGuid(Value);
}

// ---- Report codes -------------------------------------------------------------------------------

void TWQ1550Panel::ReadZoneReportCodes(uint32_t GroupID, void (TWQ1550ZoneReportCode::*Set)(uint8_t)) {
  // Shared by the four Fill methods below, which differ only in the group and the setter. Each
  // code is byte 0 of its group, in the record named by the item's zone number. An item whose read
  // fails keeps its old code.
  if (!FZoneReportCodeslist) return;
  for (int i = 0; i < FZoneReportCodeslist->Count(); ++i) {
    auto* item = dynamic_cast<TWQ1550ZoneReportCode*>(FZoneReportCodeslist->GetItem(i));
    uint8_t byte = 0;
    if (item && ReadRecordByte(kZonesRecordType, item->ZoneNo(), GroupID, 0, byte)) (item->*Set)(byte);
  }
}

void TWQ1550Panel::FillZoneReportCodes() {
  FillZoneAlarmReportCodes();
  FillZoneAlarmRestoreReportCodes();
  FillZoneTamperReportCodes();
  FillZoneTamperRestoreReportCodes();
  // Waits until the four groups are read, so that the codes just loaded do not count as edits.
  if (FZoneReportCodeslist) FZoneReportCodeslist->ResetChanged();
}

void TWQ1550Panel::FillZoneAlarmReportCodes() {
  ReadZoneReportCodes(kZoneAlarmGroup, &TWQ1550ZoneReportCode::SetAlarmReportCode);
}
void TWQ1550Panel::FillZoneAlarmRestoreReportCodes() {
  ReadZoneReportCodes(kZoneAlarmRestoreGroup, &TWQ1550ZoneReportCode::SetAlarmRestoreReportCode);
}
void TWQ1550Panel::FillZoneTamperReportCodes() {
  ReadZoneReportCodes(kZoneTamperGroup, &TWQ1550ZoneReportCode::SetTamperReportCode);
}
void TWQ1550Panel::FillZoneTamperRestoreReportCodes() {
  ReadZoneReportCodes(kZoneTamperRestoreGroup, &TWQ1550ZoneReportCode::SetTamperRestoreReportCode);
}

// Common path of the four report code setters. Get and Set must name the same field and GroupID
// its group: Get decides whether there is anything to write, so a mismatched pair would skip or
// misplace a code.
void TWQ1550Panel::WriteZoneReportCode(int32_t Index, const std::string& Code, uint32_t GroupID,
                                       uint8_t (TWQ1550ZoneReportCode::*Get)() const,
                                       void (TWQ1550ZoneReportCode::*Set)(uint8_t)) {
  // The index is checked against the zone list; the item is the report-code list's.
  if (!FZones || !FZoneReportCodeslist || Index < 1 || Index > FZones->Count() ||
      Index > FZoneReportCodeslist->Count())
    return;
  // Finds the item by position, while the readers go by the item's zone number. The list must
  // therefore stay in zone order without gaps, with zone 5 at position 4.
  auto* item = dynamic_cast<TWQ1550ZoneReportCode*>(FZoneReportCodeslist->GetItem(Index - 1));
  const uint8_t byte = foundation::HexTextToByte(foundation::AnsiString(Code));
  if (!item || (item->*Get)() == byte) return;
  (item->*Set)(byte);
  PatchRecordByte(kZonesRecordType, static_cast<uint32_t>(Index), GroupID, 0, [byte](uint8_t) { return byte; });
}

void TWQ1550Panel::SetZoneAlarmReportCode(int32_t Index, const std::string& Code) {
  WriteZoneReportCode(Index, Code, kZoneAlarmGroup, &TWQ1550ZoneReportCode::AlarmReportCode,
                      &TWQ1550ZoneReportCode::SetAlarmReportCode);
}
void TWQ1550Panel::SetZoneAlarmRestoreReportCode(int32_t Index, const std::string& Code) {
  WriteZoneReportCode(Index, Code, kZoneAlarmRestoreGroup, &TWQ1550ZoneReportCode::AlarmRestoreReportCode,
                      &TWQ1550ZoneReportCode::SetAlarmRestoreReportCode);
}
void TWQ1550Panel::SetZoneTamperReportCode(int32_t Index, const std::string& Code) {
  WriteZoneReportCode(Index, Code, kZoneTamperGroup, &TWQ1550ZoneReportCode::TamperReportCode,
                      &TWQ1550ZoneReportCode::SetTamperReportCode);
}
void TWQ1550Panel::SetZoneTamperRestoreReportCode(int32_t Index, const std::string& Code) {
  WriteZoneReportCode(Index, Code, kZoneTamperRestoreGroup, &TWQ1550ZoneReportCode::TamperRestoreReportCode,
                      &TWQ1550ZoneReportCode::SetTamperRestoreReportCode);
}

void TWQ1550Panel::SetZoneReportCodeslist(TWQ1550ZoneReportCodeslist* Value) {
  if (!Value) return;
  // The setters take hexadecimal text, so each byte is turned into text here and parsed back in
  // WriteZoneReportCode. Those setters then skip codes equal to the panel's, so a changed item
  // writes only the codes that differ.
  const auto hex = &WQ1550ReportCodeText;
  for (int i = 0; i < Value->Count(); ++i) {
    auto* item = dynamic_cast<TWQ1550ZoneReportCode*>(Value->GetItem(i));
    if (!item || !item->Changed()) continue;
    const auto index = static_cast<int32_t>(item->ZoneNo());
    SetZoneAlarmReportCode(index, hex(item->AlarmReportCode()));
    SetZoneAlarmRestoreReportCode(index, hex(item->AlarmRestoreReportCode()));
    SetZoneTamperReportCode(index, hex(item->TamperReportCode()));
    SetZoneTamperRestoreReportCode(index, hex(item->TamperRestoreReportCode()));
  }
}

// ---- Templates ----------------------------------------------------------------------------------

void TWQ1550Panel::FillZoneDefinitionTemplateGroup() {
  // The four reads cover bytes 0 to 3 of a template: disarmed, stay, sleep and full.
  // FillZoneCustomTemplates copies from these templates, so this group should be filled before the
  // zone group.
  FillZoneDefinitionTemplateUsed();
  FillTemplateDisarmed();
  FillTemplateStay();
  FillTemplateSleep();
  FillTemplateFull();
  if (FZoneDefinitionTemplateList) FZoneDefinitionTemplateList->ResetChanged();
}

void TWQ1550Panel::FillZoneDefinitionTemplateUsed() {
  if (!FZoneDefinitionTemplateList) return;
  for (int i = 0; i < FZoneDefinitionTemplateList->Count(); ++i)
    if (auto* item = dynamic_cast<TWQ1550ZoneDefinitionTemplate*>(FZoneDefinitionTemplateList->GetItem(i)))
      item->SetUsed(true);
}

// The record number is the item's own No, not its position in the list. The offset must agree with
// the one the matching SetTemplate method passes to WriteTemplateByte. A failed read leaves the
// field as it was.
void TWQ1550Panel::ReadTemplateBytes(uint8_t Offset, void (TWQ1550ZoneDefinitionTemplate::*Set)(const uint8_t&)) {
  if (!FZoneDefinitionTemplateList) return;
  for (int i = 0; i < FZoneDefinitionTemplateList->Count(); ++i) {
    auto* item = dynamic_cast<TWQ1550ZoneDefinitionTemplate*>(FZoneDefinitionTemplateList->GetItem(i));
    uint8_t byte = 0;
    if (item && ReadRecordByte(kTemplateRecordType, item->No, 0, Offset, byte)) (item->*Set)(byte);
  }
}

void TWQ1550Panel::FillTemplateDisarmed() {
  ReadTemplateBytes(0, &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateDisarmed);
}
void TWQ1550Panel::FillTemplateStay() { ReadTemplateBytes(1, &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateStay); }
void TWQ1550Panel::FillTemplateSleep() {
  ReadTemplateBytes(2, &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateSleep);
}
void TWQ1550Panel::FillTemplateFull() { ReadTemplateBytes(3, &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateFull); }

void TWQ1550Panel::SetZoneDefinitionTemplateList(TWQ1550ZoneDefinitionTemplateList* Value) {
  if (!Value || !FZoneDefinitionTemplateList) return;
  const int common = std::min(Value->Count(), FZoneDefinitionTemplateList->Count());
  for (int i = 0; i < common; ++i) {
    auto* item = dynamic_cast<TWQ1550ZoneDefinitionTemplate*>(Value->GetItem(i));
    // The item's own No selects the template to change, so its position in the incoming list does
    // not matter.
    if (item && item->Changed()) SetZoneDefinitionTemplate(item);
  }
}

void TWQ1550Panel::SetZoneDefinitionTemplate(const TWQ1550ZoneDefinitionTemplate* Value) {
  if (!Value || !Value->Changed()) return;
  const auto index = static_cast<int32_t>(Value->No);
  SetTemplateDisarmed(index, Value->ZoneDefinitionTemplateDisarmed());
  SetTemplateStay(index, Value->ZoneDefinitionTemplateStay());
  SetTemplateSleep(index, Value->ZoneDefinitionTemplateSleep());
  SetTemplateFull(index, Value->ZoneDefinitionTemplateFull());
}

// Reads, compares and writes a single template byte. SetZoneDefinitionTemplate goes through here
// once for each of the four bytes, so a failed read of one does not stop the others.
void TWQ1550Panel::WriteTemplateByte(int32_t Index, uint8_t Offset, uint8_t Value,
                                     const uint8_t& (TWQ1550ZoneDefinitionTemplate::*Get)() const,
                                     void (TWQ1550ZoneDefinitionTemplate::*Set)(const uint8_t&)) {
  TWQ1550ZoneDefinitionTemplate* item = TemplateAt(Index);
  if (!item) return;
  // The byte is read first; the template changes only with a read that succeeded.
  TDynArray DA, values;
  // The low byte of the subgroup id carries the offset: offset 2 gives 0x102.
  const auto sub = static_cast<TSubGIDInfo>(0x100 | Offset);
  if (!ReadSubGroup(kTemplateRecordType, static_cast<uint32_t>(Index), 0, sub, DA, values)) return;
  // Compared after the read, so an unchanged value costs a read but causes no write.
  if ((item->*Get)() == Value) return;
  (item->*Set)(Value);
  // Relies on a successful read having left at least one value. DA goes back to SetRecordEx just
  // as the read filled it.
  values[0] = Value;
  SetRecordEx(kTemplateRecordType, static_cast<uint32_t>(Index), 0, sub, DA, values);
}

void TWQ1550Panel::SetTemplateDisarmed(int32_t Index, uint8_t Value) {
  WriteTemplateByte(Index, 0, Value, &TWQ1550ZoneDefinitionTemplate::ZoneDefinitionTemplateDisarmed,
                    &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateDisarmed);
}
void TWQ1550Panel::SetTemplateStay(int32_t Index, uint8_t Value) {
  WriteTemplateByte(Index, 1, Value, &TWQ1550ZoneDefinitionTemplate::ZoneDefinitionTemplateStay,
                    &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateStay);
}
void TWQ1550Panel::SetTemplateSleep(int32_t Index, uint8_t Value) {
  WriteTemplateByte(Index, 2, Value, &TWQ1550ZoneDefinitionTemplate::ZoneDefinitionTemplateSleep,
                    &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateSleep);
}
void TWQ1550Panel::SetTemplateFull(int32_t Index, uint8_t Value) {
  WriteTemplateByte(Index, 3, Value, &TWQ1550ZoneDefinitionTemplate::ZoneDefinitionTemplateFull,
                    &TWQ1550ZoneDefinitionTemplate::SetZoneDefinitionTemplateFull);
}

}  // namespace panel
