// The zones of the VU panel: the group filler, the readers of every zone field and the writers
// of single fields and of a whole list. The field bodies run on every panel derived from the
// VU panel; the image each reads and writes is chosen by ReadField and WriteField.

#include <algorithm>

#include "foundation/helpers.h"
#include "netmsg/published_properties.h"
#include "panel/families/ventrima/kept_bytes.h"
#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/eeprom_fields.h"
#include "panel/families/ventrima/vu_label_codec.h"
#include "panel/families/ventrima/vu_panel.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// Size in bytes of a zone's label field. The reader's buffer and the writer's space-filled buffer
// both take it, so the two must stay in step.
constexpr size_t kLabelBytes = 16;

// Packs the six switches into one byte: auto shutdown, force and delay give 1 + 8 + 128 = 137.
// Bits 16 and 32 stay clear here, since AlarmTypeByte uses those for the alarm type.
// ReadZoneOptions tests the same masks, so a bit changed here must change there too.
uint8_t OptionsByte(const TKRNZoneOptions& Options) {
  uint8_t b = 0;
  if (Options.AutoShutdown()) b |= 1;
  if (Options.Bypass()) b |= 2;
  if (Options.Stay()) b |= 4;
  if (Options.Force()) b |= 8;
  if (Options.Duozone()) b |= 64;
  if (Options.DelayBeforeTransmission()) b |= 128;
  return b;
}

// Inverse of AlarmTypeOf. Report only is both bits together, 16 + 32 = 48, and steady is neither.
// A value outside the enumeration also falls through to 0, the steady byte.
uint8_t AlarmTypeByte(TZoneAlarmType Value) {
  switch (Value) {
    case TZoneAlarmType::znPulsedAlarm: return 32;
    case TZoneAlarmType::znSilentAlarm: return 16;
    case TZoneAlarmType::znReportOnly: return 48;
    case TZoneAlarmType::znSteadyAlarm: break;
  }
  return 0;
}

// Looks at bits 16 and 32 alone, so other bits in the byte do no harm: 53 (32 + 16 + 4 + 1) is
// still report only. The test for both bits has to come first, or 48 would be taken for a pulsed
// alarm.
TZoneAlarmType AlarmTypeOf(uint8_t Byte) {
  const bool silent = (Byte & 16) != 0, pulsed = (Byte & 32) != 0;
  if (silent && pulsed) return TZoneAlarmType::znReportOnly;
  if (pulsed) return TZoneAlarmType::znPulsedAlarm;
  if (silent) return TZoneAlarmType::znSilentAlarm;
  return TZoneAlarmType::znSteadyAlarm;
}

}  // namespace

// ---- Field access -------------------------------------------------------------------------------

TLabelCodec ventrima::VULabelCodec(const THalvion_Panel& Panel) {
  TLabelCodec codec;
  // The codec holds a pointer to the charset map and no copy, so the map must outlive every use of
  // the codec.
  codec.Map = &Panel.CharsetMap();
  codec.CodePage = Panel.CodePage();
  codec.UseMap = true;
  return codec;
}

int32_t TVentrimaPanel_VU::ReadField(const TVentrimaField& Field, uint32_t ItemNo, TValuesArray& Values) {
  // A field without a VU map number is not read: Values keeps what the caller put there, which is
  // why callers start from zeroed buffers.
  if (!Field.VUMap) return 0;
  return ReadMapItem(*EEpromManager(), ventrima::VUMapTable(), Field.VUMap, Values, static_cast<int32_t>(ItemNo));
}

// Looks the field up in the map once, so that a loop over all zones does not repeat the search for
// each item. A field without a VU map number yields a null field pointer.
TVentrimaFieldItems TVentrimaPanel_VU::FieldItems(const TVentrimaField& Field) {
  return {EEpromManager(), Field.VUMap ? ventrima::VUMapTable().Field(Field.VUMap) : nullptr};
}

void TVentrimaPanel_VU::WriteField(const TVentrimaField& Field, uint32_t ItemNo, const TValuesArray& Values) {
  // A field the VU map lacks is skipped silently. The setters below have by then already updated
  // the zone object, so the model can change with no byte written.
  if (!Field.VUMap) return;
  WriteMapItem(*EEpromManager(), ventrima::VUMapTable(), Field.VUMap, Values, static_cast<int32_t>(ItemNo));
}

// The record number is ignored here: the item number alone picks the place, exactly as in
// WriteField.
void TVentrimaPanel_VU::WriteFieldAt(const TVentrimaField& Field, uint32_t ItemNo, uint32_t /*RecordNo*/,
                                     const TValuesArray& Values) {
  WriteField(Field, ItemNo, Values);
}

uint8_t TVentrimaPanel_VU::ReadFieldByte(const TVentrimaField& Field) {
  TValuesArray values(1, 0);
  ReadField(Field, 1, values);
  // Gives 0 for an unmapped field, because the buffer starts as a single zero, and also when the
  // read leaves the buffer empty.
  return values.empty() ? 0 : values[0];
}

TKRNZone* TVentrimaPanel_VU::KRNZone(uint32_t ZoneNo) const {
  // Zone numbers start at 1 and list positions at 0. Zero must be refused before the subtraction,
  // which would otherwise wrap around. The limit is the list's own count, and callers treat null
  // as nothing to do.
  if (!FZoneList || ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(FZoneList->Count())) return nullptr;
  return ventrima::As<TKRNZone>(FZoneList->GetItem(static_cast<int>(ZoneNo - 1)));
}

// Pads on the left to eight digits, so "1A2B" becomes "00001A2B". Longer text is returned whole,
// not cut.
std::string TVentrimaPanel_VU::PadSerial(const std::string& Value) {
  return Value.size() < 8 ? std::string(8 - Value.size(), '0') + Value : Value;
}

// Calls Set with a growing prefix, two digits at a time: bytes 01 23 45 67 give "01", "0123",
// "012345" and "01234567". The last call leaves the full number. Bytes past the fourth are
// ignored, and with no bytes Set is not called.
void TVentrimaPanel_VU::SetSerialInSteps(const TValuesArray& Bytes,
                                         const std::function<void(const std::string&)>& Set) {
  // The digits of every step made at once: each step then takes its two from them.
  const std::string digits =
      ventrima::HexText(std::span<const uint8_t>(Bytes.data(), std::min<size_t>(4, Bytes.size())));
  std::string text;
  for (size_t at = 0; at < digits.size(); at += 2) {
    text.append(digits, at, 2);
    Set(text);
  }
}

// ---- Readers ------------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillZoneFields() {
  InitZonesUsed();
  FillZoneSerialNos();
  FillZoneInputNos();
  FillZoneDefinitions();
  FillZoneAssignments();
  FillZoneOptions();
  FillZoneAlarmTypes();
  FillZoneLabels();
}

void TVentrimaPanel_VU::FillZoneProgrammingGroup() {
  FillZoneFields();
  FillZoneReportCodes();
}

// Marks every zone used whatever its definition says; no byte of the image is consulted.
void TVentrimaPanel_VU::InitZonesUsed() {
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n)
    if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(n - 1))) zone->SetUsed(true);
}

void TVentrimaPanel_VU::FillZoneSerialNos() {
  TValuesArray values(4, 0);
  const TVentrimaFieldItems items = FieldItems(fields::kZoneSerialNo);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    items.Read(n, values);
    TPanelZone* zone = FZoneList->GetItem(static_cast<int>(n - 1));
    if (!zone) continue;
    SetSerialInSteps(values, [zone](const std::string& Text) { zone->SetZoneSerialNo(Text); });
  }
}

void TVentrimaPanel_VU::FillZoneInputNos() {
  TValuesArray values(1, 0);
  const TVentrimaFieldItems items = FieldItems(fields::kZoneInputNo);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    items.Read(n, values);
    if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(n - 1))) zone->SetZoneInputNo(values[0]);
  }
}

void TVentrimaPanel_VU::FillZoneDefinitions() {
  TValuesArray values(1, 0);
  const TVentrimaFieldItems items = FieldItems(fields::kZoneDefinition);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    items.Read(n, values);
    if (TKRNZone* zone = KRNZone(n)) {
      // The zone's setter runs twice, first with the disabled value and then with the decoded one,
      // so the zone passes through disabled on every fill.
      zone->SetZoneDefinition(TKRNZoneDefinition::znDisabled);
      // The definition sits in the high half of the byte, so 0x50 gives 5. SetZoneDefinition
      // shifts by four to match.
      zone->SetZoneDefinition(static_cast<TKRNZoneDefinition>(foundation::HiNibble(values[0])));
    }
  }
}

void TVentrimaPanel_VU::FillZoneAssignments() {
  TValuesArray values(1, 0);
  const TVentrimaFieldItems items = FieldItems(fields::kZoneAssignment);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    items.Read(n, values);
    TKRNZone* zone = KRNZone(n);
    if (!zone) continue;
    zone->SetZonePartition(TKRNZonePartitions::znNoteUsed);
    // The partition is in the low half, so 0x13 gives partition 3. Values 0 and 9 to 15 name no
    // partition and end as znNoteUsed.
    const uint8_t partition = foundation::LoNibble(values[0]);
    zone->SetZonePartition(partition >= 1 && partition <= 8 ? static_cast<TKRNZonePartitions>(partition)
                                                            : TKRNZonePartitions::znNoteUsed);
  }
}

void TVentrimaPanel_VU::FillZoneOptions() { ReadZoneOptions(true); }

// With OnlySwitchOn a clear bit leaves its option as it was; without it every option follows its
// bit. For byte 5, auto shutdown and stay are switched on either way, but the other four are
// switched off only when OnlySwitchOn is false. FillZoneOptions passes true, so a refill does not
// clear an option that is already on.
void TVentrimaPanel_VU::ReadZoneOptions(bool OnlySwitchOn) {
  TValuesArray values(1, 0);
  const TVentrimaFieldItems items = FieldItems(fields::kZoneOptions);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    items.Read(n, values);
    TKRNZone* zone = KRNZone(n);
    if (!zone) continue;
    TKRNZoneOptions& o = zone->ZoneOptions();
    const uint8_t b = values[0];
    auto set = [OnlySwitchOn, b](uint8_t Bit, auto&& Setter) {
      if (!OnlySwitchOn || (b & Bit)) Setter((b & Bit) != 0);
    };
    set(1, [&o](bool v) { o.SetAutoShutdown(v); });
    set(2, [&o](bool v) { o.SetBypass(v); });
    set(4, [&o](bool v) { o.SetStay(v); });
    set(8, [&o](bool v) { o.SetForce(v); });
    set(64, [&o](bool v) { o.SetDuozone(v); });
    set(128, [&o](bool v) { o.SetDelayBeforeTransmission(v); });
  }
}

void TVentrimaPanel_VU::FillZoneAlarmTypes() {
  TValuesArray values(1, 0);
  const TVentrimaFieldItems items = FieldItems(fields::kZoneAlarmType);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    items.Read(n, values);
    TKRNZone* zone = KRNZone(n);
    if (!zone) continue;
    // Set to steady first and then to the decoded type, the same two steps as in
    // FillZoneDefinitions.
    zone->ZoneOptions().SetZoneAlarmType(TZoneAlarmType::znSteadyAlarm);
    zone->ZoneOptions().SetZoneAlarmType(AlarmTypeOf(values[0]));
  }
}

void TVentrimaPanel_VU::FillZoneLabels() {
  TValuesArray values(kLabelBytes, 0);
  const TLabelCodec codec = ventrima::VULabelCodec(*this);
  const TVentrimaFieldItems items = FieldItems(fields::kZoneLabel);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    items.Read(n, values);
    if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(n - 1)))
      zone->SetZoneLabel(netmsg::Utf8ToWide(DecodeLabel(values, codec, true)));
  }
}

// ---- Writers ------------------------------------------------------------------------------------

void TVentrimaPanel_VU::SetZoneSerialNo(uint32_t ZoneNo, const std::string& Value) {
  if (ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(ZoneCount())) return;
  TPanelZone* zone = FZoneList->GetItem(static_cast<int>(ZoneNo - 1));
  if (!zone) return;
  const std::string padded = PadSerial(Value);
  // The comparison spares only the zone's setter. The bytes are written even when the number is
  // unchanged, so the image is brought into line when the caller passes the zone's own value.
  if (padded != zone->ZoneSerialNo()) zone->SetZoneSerialNo(padded);
  TValuesArray& bytes = ventrima::KeptBytes<0x401>({0, 0, 0, 0});
  HexToSerialBytes(padded, bytes);
  WriteField(fields::kZoneSerialNo, ZoneNo, bytes);
}

void TVentrimaPanel_VU::SetZoneInputNo(uint32_t ZoneNo, int32_t Value) {
  if (ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(ZoneCount())) return;
  TPanelZone* zone = FZoneList->GetItem(static_cast<int>(ZoneNo - 1));
  if (!zone) return;
  if (zone->ZoneInputNo() != static_cast<uint32_t>(Value)) zone->SetZoneInputNo(static_cast<uint32_t>(Value));
  // The field is one byte, and FillZoneInputNos reads one byte back, so only values 0 to 255
  // survive a write and a refill.
  WriteField(fields::kZoneInputNo, ZoneNo, ventrima::KeptBytes<0x402>({static_cast<uint8_t>(Value & 0xFF)}));
}

void TVentrimaPanel_VU::SetZoneDefinition(uint32_t ZoneNo, TKRNZoneDefinition Value) {
  TKRNZone* zone = KRNZone(ZoneNo);
  if (!zone) return;
  if (zone->ZoneDefinition() != Value) zone->SetZoneDefinition(Value);
  // Definition 5 is stored as 0x50, with the low half zero.
  WriteField(fields::kZoneDefinition, ZoneNo,
             ventrima::KeptBytes<0x403>({static_cast<uint8_t>(static_cast<unsigned>(Value) << 4)}));
}

void TVentrimaPanel_VU::SetZoneAssignment(uint32_t ZoneNo, TKRNZonePartitions Value) {
  TKRNZone* zone = KRNZone(ZoneNo);
  if (!zone) return;
  if (zone->ZonePartition() != Value) zone->SetZonePartition(Value);
  WriteField(fields::kZoneAssignment, ZoneNo, ventrima::KeptBytes<0x404>({static_cast<uint8_t>(Value)}));
}

void TVentrimaPanel_VU::SetZoneOptions(uint32_t ZoneNo, TKRNZoneOptions* Value) {
  TKRNZone* zone = KRNZone(ZoneNo);
  if (!zone || !Value) return;
  // Value may be the zone's own options object, edited in place; then there is nothing to hand
  // over, but its byte must still be written.
  if (Value != &zone->ZoneOptions()) zone->SetZoneOptions(Value);
  WriteField(fields::kZoneOptions, ZoneNo, ventrima::KeptBytes<0x405>({OptionsByte(*Value)}));
}

void TVentrimaPanel_VU::SetZoneAlarmType(uint32_t ZoneNo, TZoneAlarmType Value) {
  TKRNZone* zone = KRNZone(ZoneNo);
  if (!zone) return;
  // The alarm type is kept inside the zone's options object, yet it has a field of its own, so
  // SetZoneOptions does not write it.
  if (zone->ZoneOptions().ZoneAlarmType() != Value) zone->ZoneOptions().SetZoneAlarmType(Value);
  WriteField(fields::kZoneAlarmType, ZoneNo, ventrima::KeptBytes<0x406>({AlarmTypeByte(Value)}));
}

void TVentrimaPanel_VU::SetZoneLabel(int32_t ZoneNo, const std::string& Value) {
  if (ZoneNo <= 0 || ZoneNo > ZoneCount()) return;
  TPanelZone* zone = FZoneList->GetItem(ZoneNo - 1);
  if (!zone) return;
  const std::u16string label = netmsg::Utf8ToWide(Value);
  // Unlike the other field setters, this one stops when nothing changed: a label equal to the
  // zone's own leaves the image untouched.
  if (label == zone->ZoneLabel()) return;
  zone->SetZoneLabel(label);
  TValuesArray bytes(kLabelBytes, ' ');
  EncodeLabel(Value, bytes, ventrima::VULabelCodec(*this));
  WriteField(fields::kZoneLabel, static_cast<uint32_t>(ZoneNo), bytes);
}

// The item's own ZoneNo picks the target zone, not its place in a list. Items that are not
// TKRNZone carry no definition, assignment, options or alarm type, so those four are left alone.
// AlarmTypeFirst only moves the alarm type before or after the options; it is written once either
// way.
void TVentrimaPanel_VU::WriteZone(const TPanelZone& Item, bool AlarmTypeFirst) {
  const uint32_t n = Item.ZoneNo();
  SetZoneUsed(n, Item.Used());
  SetZoneSerialNo(n, Item.ZoneSerialNo());
  SetZoneInputNo(n, static_cast<int32_t>(Item.ZoneInputNo()));
  if (const auto* krn = ventrima::As<const TKRNZone>(&Item)) {
    SetZoneDefinition(n, krn->ZoneDefinition());
    SetZoneAssignment(n, krn->ZonePartition());
    if (AlarmTypeFirst) SetZoneAlarmType(n, krn->ZoneOptions().ZoneAlarmType());
    SetZoneOptions(n, &krn->ZoneOptions());
    if (!AlarmTypeFirst) SetZoneAlarmType(n, krn->ZoneOptions().ZoneAlarmType());
  }
  SetListZoneLabel(n, Item.ZoneLabel());
}

void TVentrimaPanel_VU::SetListZoneLabel(uint32_t ZoneNo, const std::u16string& Label) {
  SetZoneLabel(static_cast<int32_t>(ZoneNo), netmsg::WideToUtf8(Label));
}

// Null lists and null items are skipped, and zones the list does not mention keep their values.
// The alarm type goes after the options here.
void TVentrimaPanel_VU::SetZoneList(TZoneList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (TPanelZone* item = Value->GetItem(i)) WriteZone(*item, false);
}

// ---- Zone module --------------------------------------------------------------------------------

void TVentrimaPanel_VU::SetZoneModule(uint32_t ZoneNo, TPanelModule* Value) {
  // Only the zone object is changed; no field is written for the module.
  if (ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(ZoneCount())) return;
  if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(ZoneNo - 1))) zone->SetZoneModule(Value);
}

TPanelModule* TVentrimaPanel_VU::GetZoneModule(uint32_t ZoneNo) {
  if (ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(ZoneCount())) return nullptr;
  TPanelZone* zone = FZoneList->GetItem(static_cast<int>(ZoneNo - 1));
  return zone ? zone->ZoneModule() : nullptr;
}

}  // namespace panel
