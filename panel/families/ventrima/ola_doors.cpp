// The doors, door groups and access schedules of the OLA panels where they differ from the VU
// panel's (vu_doors.cpp, vu_access_schedules.cpp): levels and schedules by their number, the
// door-group and schedule labels kept as whole lists in the data stream, the LCD door labels,
// and door use following the serial; the door-group, schedule and holiday list writers go
// through the map rows held for the list.
#include "netmsg/published_properties.h"
#include "panel/families/ventrima/item_rows.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/door_groups.h"

namespace panel {

namespace fields = ventrima_fields;

namespace {

// Levels run from 1 to this number; level 0 and anything above 15 yield no door group.
constexpr uint32_t kOLADoorLevels = 15;
constexpr uint32_t kOLAScheduleRecords = 32;
// Length of a door label both when read and when written; a shorter text is padded to it with
// spaces.
constexpr size_t kOLADoorLabelBytes = 16;
// The lists whose labels the image does not hold, each stored whole.
constexpr uint32_t kOLALabelListRecordType = 69888;
// Door groups and schedules share this one record and are kept apart by the group numbers below.
constexpr uint32_t kOLALabelListRecordNo = 1;
constexpr uint32_t kOLADoorGroupListGroup = 69889;
constexpr uint32_t kOLAAccessScheduleListGroup = 69890;

}  // namespace

// ---- Lookups ------------------------------------------------------------------------------------

TPanelDoorGroup* TVentrimaPanel_OLA::DoorGroupOfLevel(uint32_t Level) const {
  if (Level == 0 || Level > kOLADoorLevels || !GetDoorGroupList()) return nullptr;
  return GetDoorGroupList()->GetDoorGroup(Level);
}

TPanelAccessSchedule* TVentrimaPanel_OLA::AccessScheduleOf(uint32_t ScheduleNo) const {
  if (ScheduleNo == 0 || ScheduleNo > kOLAScheduleRecords || !GetAccessScheduleList()) return nullptr;
  // An item found under the number but of another class gives null, just like a number out of
  // range, so callers have one case to check.
  return dynamic_cast<TPanelAccessSchedule*>(GetAccessScheduleList()->GetItemsWithNo(ScheduleNo));
}

// ---- Doors --------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::InitDoorsUsed() {
  // Doors are numbered from 1, so the last one is DoorCount() itself.
  for (uint32_t n = 1; n <= DoorCount(); ++n)
    if (TPanelDoor* door = Door(n)) door->SetUsed(IsValidSerialNo(door->DoorSerialNo()));
}

void TVentrimaPanel_OLA::FillDoorSerialNos() {
  ReadDoorField(fields::kDoorSerialNo, 4, [](TPanelDoor& Item, const TValuesArray& Bytes) {
    Item.SetDoorSerialNo("");
    // The callback may set the serial more than once, so the used flag is taken afterwards, from
    // the serial the door ends up with.
    SetSerialInSteps(Bytes, [&Item](const std::string& Text) { Item.SetDoorSerialNo(Text); });
    Item.SetUsed(IsValidSerialNo(Item.DoorSerialNo()));
  });
}

void TVentrimaPanel_OLA::FillDoorLabels() {
  const TLabelCodec codec = LabelCodec();
  ReadDoorField(fields::kDoorLabel, kOLADoorLabelBytes, [&codec](TPanelDoor& Item, const TValuesArray& Bytes) {
    Item.SetDoorLabel(u"");
    TValuesArray lcd;
    // One decoding gives both forms: the text for the door label and, through lcd, the bytes for
    // the LCD label.
    const std::string text = DecodeLabel(Bytes, codec, true, &lcd);
    Item.SetLCDDoorLabel(foundation::AnsiString(std::string(lcd.begin(), lcd.end())));
    Item.SetDoorLabel(netmsg::Utf8ToWide(text));
  });
}

// Changes the door object alone and writes no field. The next InitDoorsUsed or FillDoorSerialNos
// derives the flag from the serial again.
void TVentrimaPanel_OLA::SetDoorUsed(uint32_t DoorNo, bool Used) {
  if (TPanelDoor* door = Door(DoorNo)) door->SetUsed(Used);
}

void TVentrimaPanel_OLA::SetDoorAccessModes(uint32_t DoorNo, TAccessModes Value) {
  TPanelDoor* door = Door(DoorNo);
  if (!door) return;
  door->SetAccessModes(Value);
  // The field takes the low five bits only, while the door object keeps the whole value: 0x3F is
  // written as 0x1F.
  WriteField(fields::kDoorMode, DoorNo, TValuesArray{static_cast<uint8_t>(Value.Bits & 0x1F)});
}

void TVentrimaPanel_OLA::SetDoorLabel(uint32_t DoorNo, const std::string& Value) {
  TPanelDoor* door = Door(DoorNo);
  if (!door) return;
  door->SetDoorLabel(netmsg::Utf8ToWide(Value));
  // The buffer has its full length before encoding, so each write covers the whole field and no
  // tail of a longer earlier label stays behind.
  TValuesArray bytes(kOLADoorLabelBytes, ' ');
  EncodeLabel(Value, bytes, LabelCodec());
  // Taken from the encoded bytes, not from Value, so the LCD label matches what is written to the
  // field.
  door->SetLCDDoorLabel(foundation::AnsiString(std::string(bytes.begin(), bytes.end())));
  WriteField(fields::kDoorLabel, DoorNo, bytes);
}

void TVentrimaPanel_OLA::SetDoor(TPanelDoor* tmpDoor, bool /*IsDefault*/) {
  if (tmpDoor) WriteDoor(*tmpDoor);
}

// ---- Door groups --------------------------------------------------------------------------------

void TVentrimaPanel_OLA::GetDoorGroupLabel(TDoorGroupList* valueList) {
  if (!valueList) return;
  TDoorGroupList stored;
  // Returns before any label is cleared: without a stored list the groups keep the labels they
  // have.
  if (!LoadListFromRecord(kOLALabelListRecordType, kOLALabelListRecordNo, stored, kOLADoorGroupListGroup)) return;
  for (int i = 0; i < valueList->Count(); ++i)
    if (TPanelDoorGroup* group = valueList->GetItem(i)) group->SetDoorGroupLabel("");
  // The stored list is numbered from 1 as it loads: its k-th group (from 0) labels group k.
  for (int i = 0; i < stored.Count(); ++i) {
    TPanelDoorGroup* from = stored.GetItem(i);
    if (!from || from->DoorGroupID() == 0) continue;
    // The stored number is one higher than the target's: stored group 5 labels the group numbered
    // 4. Number 0 was skipped above, so the subtraction cannot go below zero.
    if (auto* target = dynamic_cast<TPanelDoorGroup*>(valueList->GetItemsWithNo(from->DoorGroupID() - 1)))
      target->SetDoorGroupLabel(from->DoorGroupLabel());
  }
}

void TVentrimaPanel_OLA::FillAccessLevels() {
  InitDoorGroupsUsed();
  TDoorGroupList* groups = GetDoorGroupList();
  if (!groups) return;
  GetDoorGroupLabel(groups);
  for (int i = 0; i < groups->Count(); ++i)
    if (TPanelDoorGroup* group = groups->GetItem(i); group && group->DoorGroupID() > 0)
      FillAccessLevel(group->DoorGroupID(), group);
}

void TVentrimaPanel_OLA::FillAccessLevel(uint32_t Level, TPanelDoorGroup* Group) {
  if (!Group) return;
  // Emptied first so that doors from an earlier fill do not remain beside those the VU fill adds.
  Group->SetDoorList({});
  TVentrimaPanel_VU::FillAccessLevel(Level, Group);
}

void TVentrimaPanel_OLA::SetDoorGroupList(TDoorGroupList* Value) {
  if (!Value) return;
  // The mirrors that differ find their record through the memo of the record view.
  const ventrima::TPseudoRecordMirrors mirrors(*FOLA_PseudoRecordTypeList, DSMan());
  // A named object, because the rows are held only as long as it lives: its destructor releases
  // them when the function returns.
  const TListRowsHeld rows(*this, {&fields::kAccessLevel});
  SaveListToRecord(kOLALabelListRecordType, kOLALabelListRecordNo, *Value, kOLADoorGroupListGroup);
  for (int i = 0; i < Value->Count(); ++i) {
    TPanelDoorGroup* item = Value->GetItem(i);
    if (!item || item->DoorGroupID() == 0) continue;
    const uint32_t n = item->DoorGroupID();
    SetDoorGroupUsed(n, item->Used());
    SetDoorGroupDoors(item);
    // The image has no place for this label, so it is copied to the panel's own group by hand.
    if (TPanelDoorGroup* own = GetDoorGroupList()->GetDoorGroup(n)) own->SetDoorGroupLabel(item->DoorGroupLabel());
  }
}

// ---- A list's rows held --------------------------------------------------------------------------

TVentrimaPanel_OLA::TListRowsHeld::TListRowsHeld(TVentrimaPanel_OLA& Panel,
                                                 std::initializer_list<const TVentrimaField*> Fields)
    : FPanel(Panel) {
  // With rows already held by an outer writer nothing is made here, and FMade is not set, so this
  // object's destructor leaves the outer rows alone.
  if (!Panel.FListRowsOnce || Panel.FListRows) return;
  auto rows = std::make_unique<TListRecordRows>();
  const TMapTable& table = ventrima::OLAMapTable();
  for (const TVentrimaField* field : Fields) {
    // One record type, groups within the rows' room and maps of one block each: anything else
    // goes the usual way.
    if (field->OLAExMap || field->Group >= TListRecordRows::kGroups ||
        (rows->RecordType != 0 && rows->RecordType != field->RecordType))
      continue;
    // The first field accepted fixes the record type; later fields of another type are skipped by
    // the test above.
    rows->RecordType = field->RecordType;
    rows->Fields[field->Group] = field;
    // A field without a map gives a row whose Map is null, which WriteListRecordField turns away.
    // A map that is not plain keeps its Map with a count of 0, so WriteHeldRow passes it to
    // WriteMapItem.
    rows->Rows[field->Group] = ventrima::RowOf(field->OLAMap ? table.Field(field->OLAMap) : nullptr);
  }
  Panel.FListRows = std::move(rows);
  FMade = true;
}

TVentrimaPanel_OLA::TListRowsHeld::~TListRowsHeld() {
  if (FMade) FPanel.FListRows.reset();
}

// Needs FListRows to be set. False means nothing was written and the caller has to write the field
// the usual way.
bool TVentrimaPanel_OLA::WriteListRecordField(const TVentrimaField& Field, uint32_t RecordNo,
                                              const TValuesArray& Values) {
  TListRecordRows& rows = *FListRows;
  // Fields are compared by address, so a copy of a held field does not match.
  if (Field.RecordType != rows.RecordType || Field.Group >= TListRecordRows::kGroups ||
      rows.Fields[Field.Group] != &Field)
    return false;
  const TListRecordRows::TRow& row = rows.Rows[Field.Group];
  // A missing row goes the usual way.
  if (row.Map == nullptr) return false;
  // The view is not rebuilt while a list is written; its tables are asked again if it was.
  const ventrima::TPseudoRecordIndex::TTables* tables = FOLA_PseudoRecordIndex.Tables();
  if (tables != rows.Tables) {
    rows.Tables = tables;
    rows.Records = FOLA_PseudoRecordIndex.Type(rows.RecordType);
    // Forgets the record found in the old tables, so the test below looks it up again even when
    // the same record number follows.
    rows.RecordNo = 0;
  }
  // Successive fields of one record share a single look-up of the record and its file.
  if (RecordNo != rows.RecordNo) {
    rows.RecordNo = RecordNo;
    rows.Record = rows.Records.Record(RecordNo);
    rows.File = DSMan() ? ventrima::MirroredImageFileOf(*FOLA_PseudoRecordTypeList, *DSMan()) : nullptr;
  }
  // The record number is also the item number, counted from 1: record 3 of a row with stride 8
  // starts at byte (3 - 1) * 8 = 16.
  WriteHeldRow(row, static_cast<int32_t>(RecordNo), Field, RecordNo, rows.Record.Group(Field.Group), rows.File,
               Values);
  return true;
}

// ---- Access schedules ---------------------------------------------------------------------------

void TVentrimaPanel_OLA::LoadAccessScheduleLabels(TAccessScheduleList* List) {
  if (!List) return;
  TAccessScheduleList loaded;
  if (!LoadListFromRecord(kOLALabelListRecordType, kOLALabelListRecordNo, loaded, kOLAAccessScheduleListGroup))
    return;
  for (int i = 0; i < List->Count(); ++i)
    if (TPanelSchedule* schedule = List->GetItem(i)) schedule->SetScheduleLabel(u"");
  for (int i = 0; i < loaded.Count(); ++i) {
    TPanelSchedule* from = loaded.GetItem(i);
    if (!from || from->No == 0) continue;
    // Same shift as for door groups: stored schedule 1 labels the one numbered 0.
    if (auto* target = dynamic_cast<TPanelSchedule*>(List->GetItemsWithNo(from->No - 1)))
      target->SetScheduleLabel(from->ScheduleLabel());
  }
}

void TVentrimaPanel_OLA::FillAccessSchedules() {
  // The list may be null here; the loader then returns at once.
  LoadAccessScheduleLabels(GetAccessScheduleList());
  TVentrimaPanel_VU::FillAccessSchedules();
}

void TVentrimaPanel_OLA::SetAccessScheduleList(TAccessScheduleList* Value) {
  if (!Value) return;
  const ventrima::TPseudoRecordMirrors mirrors(*FOLA_PseudoRecordTypeList, DSMan());
  const TListRowsHeld rows(*this, {&fields::kAccessSchedule, &fields::kScheduleLink});
  // Saves the whole list, unchanged schedules included, since the labels are stored as one block;
  // the loop below writes only the changed ones.
  SaveListToRecord(kOLALabelListRecordType, kOLALabelListRecordNo, *Value, kOLAAccessScheduleListGroup);
  TAccessScheduleList* own = GetAccessScheduleList();
  for (int i = 0; i < Value->Count(); ++i) {
    auto* schedule = dynamic_cast<TPanelAccessSchedule*>(Value->GetItem(i));
    if (!schedule || !schedule->Changed()) continue;
    // Matched by position, not by number, so both lists have to hold their schedules in the same
    // order.
    if (TPanelSchedule* same = own ? own->GetItem(i) : nullptr) same->SetScheduleLabel(schedule->ScheduleLabel());
    WriteAccessSchedule(*schedule);
  }
}

// ---- Holidays ------------------------------------------------------------------------------------

void TVentrimaPanel_OLA::SetHolidayList(THolidayList* Value) {
  const ventrima::TPseudoRecordMirrors mirrors(*FOLA_PseudoRecordTypeList, DSMan());
  // Stays alive until the VU writer returns, so the holiday fields written there can use the held
  // row.
  const TListRowsHeld rows(*this, {&fields::kAccessHolidays});
  TVentrimaPanel_VU::SetHolidayList(Value);
}

}  // namespace panel
