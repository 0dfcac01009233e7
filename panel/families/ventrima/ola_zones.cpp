// The zones of the OLA panels: the map choice for zones 97 to 192, the mirror of every write,
// the OLA readers and writers that differ from the VU ones, and the zone-bits byte (tamper,
// antimask and buzzer settings) of the OLA zones of firmware 2.60 on.
#include <array>
#include <cstdint>
#include <cstring>

#include "foundation/helpers.h"
#include "netmsg/published_properties.h"
#include "panel/families/ventrima/item_rows.h"
#include "panel/families/ventrima/kept_bytes.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/user_codec.h"
#include "panel/families/ventrima/ventrima_maps.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

constexpr uint32_t kBaseZones = 96;
constexpr size_t kLabelBytes = 16;

// The OLA map fields of a field, found in the map table once: the readers and writers go
// over the items of each field one after the other. A slot is known by where the field's
// names lie and is taken only while they still spell the rows' names (a field made on the
// fly, with names of its own, may reuse the memory of another).
struct TResolvedOLAField {
  const char* Map = nullptr;
  const char* ExMap = nullptr;
  const TMapField* Base = nullptr;
  const TMapField* Ex = nullptr;
};

bool SpellsRowName(const char* Name, const TMapField* Field) {
  // The linker keeps one copy of equal constant texts: the field's name is then the row's.
  return Field != nullptr && (Name == Field->Name || std::strcmp(Name, Field->Name) == 0);
}

// Slot's map field for Field, the slot taken for Field first when it holds another's.
[[gnu::noinline]] const TMapField* ResolveOLAMapField(TResolvedOLAField& Slot, const TVentrimaField& Field,
                                                      bool Upper) {
  if (Slot.Map != Field.OLAMap || Slot.ExMap != Field.OLAExMap) Slot = {Field.OLAMap, Field.OLAExMap, nullptr, nullptr};
  const char* name = Upper ? Slot.ExMap : Slot.Map;
  const TMapField*& found = Upper ? Slot.Ex : Slot.Base;
  if (!SpellsRowName(name, found)) found = ventrima::OLAMapTable().Field(name);
  return found;
}

// The map field of Field's OLA map (its Ex map with Upper), or nullptr; the map is named.
// Inline where a slot holds the field under the row's own name (nearly every read and write).
inline const TMapField* OLAMapField(const TVentrimaField& Field, bool Upper) {
  thread_local std::array<TResolvedOLAField, 256> slots{};
  const auto at = reinterpret_cast<uintptr_t>(&Field);
  TResolvedOLAField& slot = slots[((at >> 3) ^ (at >> 11)) % slots.size()];
  if (slot.Map == Field.OLAMap && slot.ExMap == Field.OLAExMap) {
    const TMapField* found = Upper ? slot.Ex : slot.Base;
    if (found != nullptr && (Upper ? slot.ExMap : slot.Map) == found->Name) return found;
  }
  return ResolveOLAMapField(slot, Field, Upper);
}

}  // namespace

// ---- Field access -------------------------------------------------------------------------------

// One split for every zone field, reader and writer alike: zone n above 96 is item n - 96 of
// the Ex map. The 96-zone type has no Ex block, and the 48-zone type never reaches it, so
// their zones stay where the writers and the record view put them.
int32_t TVentrimaPanel_OLA::ReadField(const TVentrimaField& Field, uint32_t ItemNo, TValuesArray& Values) {
  const bool upper = Field.OLAExMap && ItemNo > kBaseZones && SupportOlaPanelType() != TOlaPanelType::eptOLA46;
  if (!(upper ? Field.OLAExMap : Field.OLAMap)) return 0;
  return ReadMapItem(*EEpromManager(), OLAMapField(Field, upper), Values,
                     static_cast<int32_t>(upper ? ItemNo - kBaseZones : ItemNo));
}

TVentrimaFieldItems TVentrimaPanel_OLA::FieldItems(const TVentrimaField& Field) {
  TVentrimaFieldItems items{EEpromManager(), Field.OLAMap ? OLAMapField(Field, false) : nullptr};
  if (Field.OLAExMap && SupportOlaPanelType() != TOlaPanelType::eptOLA46) {
    items.Upper = OLAMapField(Field, true);
    items.Split = kBaseZones;
  }
  return items;
}

void TVentrimaPanel_OLA::WriteField(const TVentrimaField& Field, uint32_t ItemNo, const TValuesArray& Values) {
  if (FUserRows && WriteUserRecordField(Field, ItemNo, Values, false)) return;
  if (FZoneRows && WriteZoneRecordField(Field, ItemNo, Values)) return;
  if (FListRows && WriteListRecordField(Field, ItemNo, Values)) return;
  WriteFieldAt(Field, ItemNo, ItemNo, Values);
}

void TVentrimaPanel_OLA::WriteFieldAt(const TVentrimaField& Field, uint32_t ItemNo, uint32_t RecordNo,
                                      const TValuesArray& Values) {
  if (FUserRows && RecordNo == ItemNo && WriteUserRecordField(Field, ItemNo, Values, false)) return;
  if (FZoneRows && RecordNo == ItemNo && WriteZoneRecordField(Field, ItemNo, Values)) return;
  if (FListRows && RecordNo == ItemNo && WriteListRecordField(Field, ItemNo, Values)) return;
  const bool upper = Field.OLAExMap && ItemNo > kBaseZones && SupportOlaPanelType() != TOlaPanelType::eptOLA46;
  if (!(upper ? Field.OLAExMap : Field.OLAMap)) return;
  WriteMapItem(*EEpromManager(), OLAMapField(Field, upper), Values,
               static_cast<int32_t>(upper ? ItemNo - kBaseZones : ItemNo));
  if (Field.RecordType != 0)
    ventrima::SetPseudoRecordDataBlock(*FOLA_PseudoRecordTypeList, DSMan(), Field.RecordType, RecordNo, Field.Group,
                                       Values, &FOLA_PseudoRecordIndex);
}

// ---- A zone's rows held -------------------------------------------------------------------------

TVentrimaPanel_OLA::TZoneRowsHeld::TZoneRowsHeld(TVentrimaPanel_OLA& Panel) : FPanel(Panel) {
  if (!Panel.FZoneRowsOnce || Panel.FZoneRows) return;
  auto rows = std::make_unique<TZoneRecordRows>();
  const TMapTable& table = ventrima::OLAMapTable();
  const auto rowOf = [&table](const char* Map) { return Map ? ventrima::RowOf(table.Field(Map)) : TZoneRecordRows::TRow{}; };
  for (const TVentrimaField* field :
       {&fields::kZoneSerialNo, &fields::kZoneInputNo, &fields::kZoneDefinition, &fields::kZoneAssignment,
        &fields::kZoneOptions, &fields::kZoneAlarmType, &fields::kZoneTamper, &fields::kZoneTamperSupervision,
        &fields::kZoneAntimask, &fields::kZoneAntimaskSupervision, &fields::kZoneBuzzerAlarmWhenDisarm,
        &fields::kZoneBuzzerAlarmReported}) {
    rows->Fields[field->Group] = field;
    rows->Rows[field->Group] = rowOf(field->OLAMap);
    rows->ExRows[field->Group] = rowOf(field->OLAExMap);
  }
  rows->Label = rowOf(fields::kZoneLabel.OLAMap);
  rows->ExLabel = rowOf(fields::kZoneLabel.OLAExMap);
  rows->Split = Panel.SupportOlaPanelType() != TOlaPanelType::eptOLA46;
  Panel.FZoneRows = std::move(rows);
  FMade = true;
}

TVentrimaPanel_OLA::TZoneRowsHeld::~TZoneRowsHeld() {
  if (FMade) FPanel.FZoneRows.reset();
}

bool TVentrimaPanel_OLA::WriteZoneRecordField(const TVentrimaField& Field, uint32_t ZoneNo, const TValuesArray& Values) {
  TZoneRecordRows& rows = *FZoneRows;
  const bool label = &Field == &fields::kZoneLabel;
  if (!label && !(Field.RecordType == fields::kZoneSerialNo.RecordType && Field.Group < TZoneRecordRows::kGroups &&
                  rows.Fields[Field.Group] == &Field))
    return false;
  // The split of WriteFieldAt: zone n above 96 is item n - 96 of the Ex map.
  const bool upper = Field.OLAExMap && ZoneNo > kBaseZones && rows.Split;
  const TZoneRecordRows::TRow& row =
      label ? (upper ? rows.ExLabel : rows.Label) : (upper ? rows.ExRows : rows.Rows)[Field.Group];
  // A missing row goes the usual way.
  if (row.Map == nullptr) return false;
  const ventrima::TPseudoRecordIndex::TTables* tables = FOLA_PseudoRecordIndex.Tables();
  if (tables != rows.Tables) {
    rows.Tables = tables;
    rows.Records = FOLA_PseudoRecordIndex.Type(fields::kZoneSerialNo.RecordType);
    rows.LabelRecords = FOLA_PseudoRecordIndex.Type(fields::kZoneLabel.RecordType);
    rows.ZoneNo = 0;
  }
  if (ZoneNo != rows.ZoneNo) {
    rows.ZoneNo = ZoneNo;
    rows.Record = rows.Records.Record(ZoneNo);
    rows.LabelRecord = rows.LabelRecords.Record(ZoneNo);
    rows.File = DSMan() ? ventrima::MirroredImageFileOf(*FOLA_PseudoRecordTypeList, *DSMan()) : nullptr;
  }
  const auto item = static_cast<int32_t>(upper ? ZoneNo - kBaseZones : ZoneNo);
  WriteHeldRow(row, item, Field, ZoneNo, (label ? rows.LabelRecord : rows.Record).Group(Field.Group), rows.File,
               Values);
  return true;
}

TOLAZone* TVentrimaPanel_OLA::OLAZone(uint32_t ZoneNo) const { return ventrima::As<TOLAZone>(KRNZone(ZoneNo)); }

// ---- The group filler ---------------------------------------------------------------------------

void TVentrimaPanel_OLA::FillZoneProgrammingGroup() {
  FillZoneFields();
  FillZoneTamperFollowGlobalSetting();
  FillZoneAlarmReportCodes();
  FillZoneAlarmRestoreReportCodes();
  FillZoneTamperReportCodes();
  FillZoneTamperRestoreReportCodes();
}

void TVentrimaPanel_OLA889_V270::FillZoneProgrammingGroup() {
  TVentrimaPanel_OLA889_V260::FillZoneProgrammingGroup();
  FillZoneTamperSupervision();
  FillZoneAntimaskTroubleFollowGlobalSetting();
  FillZoneAntimaskSupervision();
}

void TVentrimaPanel_OLA889_V280::FillZoneProgrammingGroup() {
  TVentrimaPanel_OLA889_V270::FillZoneProgrammingGroup();
  FillZoneBuzzerAlarmWhenDisarm();
  FillZoneBuzzerAlarmReported();
}

// ---- Readers ------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::InitZonesUsed() {
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n)
    if (TPanelZone* zone = FZoneList->GetItem(static_cast<int>(n - 1))) zone->SetUsed(false);
}

void TVentrimaPanel_OLA::FillZoneOptions() { ReadZoneOptions(false); }

void TVentrimaPanel_OLA::FillZoneLabels() {
  TValuesArray values(kLabelBytes, 0);
  const TLabelCodec codec = LabelCodec();
  const TVentrimaFieldItems labels = FieldItems(fields::kZoneLabel);
  TValuesArray lcd;
  std::u16string wide;
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    labels.Read(n, values);
    TPanelZone* zone = FZoneList->GetItem(static_cast<int>(n - 1));
    if (!zone) continue;
    if (!ventrima::DecodeWideLabel(values, codec, true, wide, &lcd))
      wide = netmsg::Utf8ToWide(DecodeLabel(values, codec, true, &lcd));
    zone->SetLCDZoneLabel(std::string(lcd.begin(), lcd.end()));
    zone->SetZoneLabel(wide);
  }
}

void TVentrimaPanel_OLA::FillZoneBits(const TVentrimaField& Field, const std::function<void(TOLAZone&, uint8_t)>& Set) {
  TValuesArray values(1, 0);
  const TVentrimaFieldItems items = FieldItems(Field);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(ZoneCount()); ++n) {
    TOLAZone* zone = OLAZone(n);
    if (!zone) continue;
    items.Read(n, values);
    Set(*zone, values[0]);
  }
}

void TVentrimaPanel_OLA::FillZoneTamperFollowGlobalSetting() {
  FillZoneBits(fields::kZoneTamper, [](TOLAZone& z, uint8_t b) { z.SetZoneTamperFollowGlobalSetting((b & 1) != 0); });
}
void TVentrimaPanel_OLA::FillZoneTamperSupervision() {
  FillZoneBits(fields::kZoneTamperSupervision,
               [](TOLAZone& z, uint8_t b) { z.SetZoneTamperSupervision(static_cast<uint8_t>((b & 6) >> 1)); });
}
void TVentrimaPanel_OLA::FillZoneAntimaskTroubleFollowGlobalSetting() {
  FillZoneBits(fields::kZoneAntimask,
               [](TOLAZone& z, uint8_t b) { z.SetZoneAntimaskTroubleFollowGlobalSetting((b & 8) != 0); });
}
void TVentrimaPanel_OLA::FillZoneAntimaskSupervision() {
  FillZoneBits(fields::kZoneAntimaskSupervision,
               [](TOLAZone& z, uint8_t b) { z.SetZoneAntimsakSupervision(static_cast<uint8_t>((b & 48) >> 4)); });
}
void TVentrimaPanel_OLA::FillZoneBuzzerAlarmWhenDisarm() {
  FillZoneBits(fields::kZoneBuzzerAlarmWhenDisarm,
               [](TOLAZone& z, uint8_t b) { z.SetZoneBuzzerAlarmWhenDisarm((b & 64) != 0); });
}
void TVentrimaPanel_OLA::FillZoneBuzzerAlarmReported() {
  FillZoneBits(fields::kZoneBuzzerAlarmReported,
               [](TOLAZone& z, uint8_t b) { z.SetZoneBuzzerAlarmReported((b & 128) != 0); });
}

// ---- Writers ------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetZoneLabel(int32_t ZoneNo, const std::string& Value) {
  if (ZoneNo <= 0 || ZoneNo > ZoneCount()) return;
  TPanelZone* zone = FZoneList->GetItem(ZoneNo - 1);
  if (!zone) return;
  zone->SetZoneLabel(netmsg::Utf8ToWide(Value));
  TValuesArray bytes(kLabelBytes, ' ');
  EncodeLabel(Value, bytes, LabelCodec());
  zone->SetLCDZoneLabel(std::string(bytes.begin(), bytes.end()));
  WriteField(fields::kZoneLabel, static_cast<uint32_t>(ZoneNo), bytes);
}

void TVentrimaPanel_OLA::SetListZoneLabel(uint32_t ZoneNo, const std::u16string& Label) {
  TValuesArray& bytes = ventrima::KeptBytes<0x502>({});
  bytes.assign(kLabelBytes, ' ');
  // A label without surrogates comes back from its UTF-8 form as it was: the zone takes it as
  // it is.
  if (!ventrima::EncodeWideLabel(Label, bytes, LabelCodec())) {
    SetZoneLabel(static_cast<int32_t>(ZoneNo), netmsg::WideToUtf8(Label));
    return;
  }
  if (ZoneNo == 0 || ZoneNo > static_cast<uint32_t>(ZoneCount())) return;
  TPanelZone* zone = FZoneList->GetItem(static_cast<int>(ZoneNo - 1));
  if (!zone) return;
  zone->SetZoneLabel(Label);
  zone->SetLCDZoneLabel(std::string(bytes.begin(), bytes.end()));
  WriteField(fields::kZoneLabel, ZoneNo, bytes);
}

// A zone that is not an OLA zone has no such settings: nothing is written or mirrored.
void TVentrimaPanel_OLA::WriteZoneBits(const TVentrimaField& Field, uint32_t ZoneNo, uint8_t Byte,
                                       const std::function<void(TOLAZone&)>& Set) {
  TOLAZone* zone = OLAZone(ZoneNo);
  if (!zone) return;
  WriteField(Field, ZoneNo, ventrima::KeptBytes<0x501>({Byte}));
  Set(*zone);
}

void TVentrimaPanel_OLA::SetZoneTamperFollowGlobalSetting(uint32_t ZoneNo, bool Value) {
  WriteZoneBits(fields::kZoneTamper, ZoneNo, Value ? 1 : 0,
                [Value](TOLAZone& z) { z.SetZoneTamperFollowGlobalSetting(Value); });
}
void TVentrimaPanel_OLA::SetZoneTamperSupervision(uint32_t ZoneNo, uint8_t Value) {
  WriteZoneBits(fields::kZoneTamperSupervision, ZoneNo, static_cast<uint8_t>((Value * 2) & 6),
                [Value](TOLAZone& z) { z.SetZoneTamperSupervision(Value); });
}
void TVentrimaPanel_OLA::SetZoneAntimaskTroubleFollowGlobalSetting(uint32_t ZoneNo, bool Value) {
  WriteZoneBits(fields::kZoneAntimask, ZoneNo, Value ? 8 : 0,
                [Value](TOLAZone& z) { z.SetZoneAntimaskTroubleFollowGlobalSetting(Value); });
}
void TVentrimaPanel_OLA::SetZoneAntimaskSupervision(uint32_t ZoneNo, uint8_t Value) {
  WriteZoneBits(fields::kZoneAntimaskSupervision, ZoneNo, static_cast<uint8_t>((Value * 16) & 48),
                [Value](TOLAZone& z) { z.SetZoneAntimsakSupervision(Value); });
}
void TVentrimaPanel_OLA::SetZoneBuzzerAlarmWhenDisarm(uint32_t ZoneNo, bool Value) {
  WriteZoneBits(fields::kZoneBuzzerAlarmWhenDisarm, ZoneNo, Value ? 64 : 0,
                [Value](TOLAZone& z) { z.SetZoneBuzzerAlarmWhenDisarm(Value); });
}
void TVentrimaPanel_OLA::SetZoneBuzzerAlarmReported(uint32_t ZoneNo, bool Value) {
  WriteZoneBits(fields::kZoneBuzzerAlarmReported, ZoneNo, Value ? 128 : 0,
                [Value](TOLAZone& z) { z.SetZoneBuzzerAlarmReported(Value); });
}

void TVentrimaPanel_OLA::SetZoneList(TZoneList* Value) {
  if (!Value) return;
  // Every field of every zone is mirrored into the record view.
  const ventrima::TPseudoRecordMirrors mirrors(*FOLA_PseudoRecordTypeList, DSMan());
  const TZoneRowsHeld rows(*this);
  for (int i = 0; i < Value->Count(); ++i) {
    TPanelZone* item = Value->GetItem(i);
    if (!item) continue;
    WriteZone(*item, true);
    if (auto* ola = ventrima::As<TOLAZone>(item))
      SetZoneTamperFollowGlobalSetting(ola->ZoneNo(), ola->ZoneTamperFollowGlobalSetting());
  }
}

void TVentrimaPanel_OLA889_V270::SetZoneList(TZoneList* Value) {
  const ventrima::TPseudoRecordMirrors mirrors(OLA_PseudoRecordTypeList(), DSMan());
  const TZoneRowsHeld rows(*this);
  TVentrimaPanel_OLA889_V260::SetZoneList(Value);
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (auto* ola = ventrima::As<TOLAZone>(Value->GetItem(i))) {
      SetZoneTamperSupervision(ola->ZoneNo(), ola->ZoneTamperSupervision());
      SetZoneAntimaskTroubleFollowGlobalSetting(ola->ZoneNo(), ola->ZoneAntimaskTroubleFollowGlobalSetting());
      SetZoneAntimaskSupervision(ola->ZoneNo(), ola->ZoneAntimsakSupervision());
    }
}

void TVentrimaPanel_OLA889_V280::SetZoneList(TZoneList* Value) {
  const ventrima::TPseudoRecordMirrors mirrors(OLA_PseudoRecordTypeList(), DSMan());
  const TZoneRowsHeld rows(*this);
  TVentrimaPanel_OLA889_V270::SetZoneList(Value);
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i)
    if (auto* ola = ventrima::As<TOLAZone>(Value->GetItem(i))) {
      SetZoneBuzzerAlarmWhenDisarm(ola->ZoneNo(), ola->ZoneBuzzerAlarmWhenDisarm());
      SetZoneBuzzerAlarmReported(ola->ZoneNo(), ola->ZoneBuzzerAlarmReported());
    }
}

}  // namespace panel
