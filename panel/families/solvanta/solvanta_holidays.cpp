// The holiday groups of the Solvanta panel: record type 8 (HOLIDAY), record n = holiday group n
// (1 to 8) = list item n - 1.
//
//   groups 0-11  4 bytes  the month with MonthID group + 1: byte w - 1 is week w (Week1 to
//                         Week4), bit d - 1 of it that week's Day<d>
//   group 12    32 bytes  the label, blank-padded
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/holidays.h"
#include "panel/options/option_group.h"
#include "panel/options/record_items.h"

namespace panel {

namespace {

constexpr uint32_t kHolidayRecordType = 8;
constexpr uint32_t kMonthLength = 4;
constexpr uint32_t kHolidayLabelGroup = 12;
constexpr uint32_t kHolidayLabelLength = 32;
constexpr uint32_t kHolidayGroupRecords = 8;

// Group numbers start at 1 while list positions start at 0, so callers pass this check before
// taking No - 1; a 0 let through would wrap to 4294967295.
bool IsHolidayGroupNo(uint32_t No) { return No >= 1 && No <= kHolidayGroupRecords; }
// Keeps MonthID - 1 within groups 0 to 11. A MonthID of 13 would otherwise address group 12, which
// holds the label.
bool IsMonthID(uint32_t ID) { return ID >= 1 && ID <= 12; }

// Hands out a writable week even from a const month, so the same helper serves both reading and
// writing of days. Week is 0-based, and any value other than 0 to 2 lands on Week4; the callers
// loop from 0 to 3.
TDayGroup& WeekOf(const THolidayMonth& Month, int Week) {
  switch (Week) {
    case 0: return Month.Week1();
    case 1: return Month.WeeK2();
    case 2: return Month.Week3();
    default: return Month.Week4();
  }
}

}  // namespace

// The panel keeps ownership of the list; the pointer may be null, which the methods below check
// for themselves.
TSolvanta_HolidayGroupList* TSolvanta::GetSolvanta_HolidayGroupList() const { return FSolvanta_HolidayGroupList.get(); }

void TSolvanta::FillHolidayGroupList() {
  FillHolidayGroupLabel();
  FillHolidayGroups();
}

// Runs over the eight record numbers whatever the list's size, because the callee drops an index
// beyond the list's Count().
void TSolvanta::FillHolidayGroupLabel() {
  for (uint32_t i = 0; i < kHolidayGroupRecords; ++i) GetSolvanta_HolidayGroupLabel(i, false, nullptr);
}

// The record number comes from each group's own HolidayGroupID and the record group from each
// month's MonthID, so neither depends on the position in its list.
void TSolvanta::FillHolidayGroups() {
  if (!FSolvanta_HolidayGroupList) return;
  for (int i = 0; i < FSolvanta_HolidayGroupList->Count(); ++i) {
    TSolvanta_HolidayGroup* group = FSolvanta_HolidayGroupList->GetItem(i);
    if (!group) continue;
    THolidayMonthList& months = group->HolidayGroupMonthList();
    for (int m = 0; m < months.Count(); ++m)
      GetSolvanta_HolidayGroupMonth(group->HolidayGroupID(), months.GetItem(m), false);
  }
}

// With IsDefault the list item only supplies the record number and the text goes to
// DefaultHolidayGroup; otherwise the item itself takes it. A failed read leaves both as they were.
void TSolvanta::GetSolvanta_HolidayGroupLabel(uint32_t HolidayGroupIndex, bool IsDefault,
                                              TSolvanta_HolidayGroup* DefaultHolidayGroup) {
  if (!FSolvanta_HolidayGroupList || HolidayGroupIndex >= kHolidayGroupRecords ||
      HolidayGroupIndex >= static_cast<uint32_t>(FSolvanta_HolidayGroupList->Count()))
    return;
  TSolvanta_HolidayGroup* item = FSolvanta_HolidayGroupList->GetItem(static_cast<int>(HolidayGroupIndex));
  if (!item) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kHolidayRecordType, item->HolidayGroupID(), kHolidayLabelGroup, kHolidayLabelLength,
                               IsDefault, da))
    return;
  const std::string text = netmsg::WideToUtf8(LabelFromRecordGroup(da));
  if (!IsDefault)
    item->SetHolidayGroupLabel(text);
  else if (DefaultHolidayGroup)
    DefaultHolidayGroup->SetHolidayGroupLabel(text);
}

void TSolvanta::GetSolvanta_HolidayGroupMonth(uint32_t HolidayGroupNo, THolidayMonth* AHolidayGroupMonth,
                                              bool IsDefault) {
  // This check must precede the read: a MonthID of 0 would wrap in the subtraction below.
  if (!AHolidayGroupMonth || !IsHolidayGroupNo(HolidayGroupNo) || !IsMonthID(AHolidayGroupMonth->MonthID())) return;
  TDynArray da;
  if (!RecordAccess().Retrieve(kHolidayRecordType, HolidayGroupNo, AHolidayGroupMonth->MonthID() - 1, kMonthLength,
                               IsDefault, da))
    return;
  // A short read is filled up with zero bytes so the loop can index four weeks; with 2 bytes read,
  // weeks 3 and 4 come out with no days set.
  if (da.size() < kMonthLength) da.resize(kMonthLength, 0);
  // Sets and clears alike, so no earlier day survives a load. A second byte of 0x05 gives week 2
  // with Day 1 and Day 3 set and its other six days off.
  for (int w = 0; w < 4; ++w)
    for (int d = 1; d <= 8; ++d) WeekOf(*AHolidayGroupMonth, w).SetDay(d, (da[static_cast<size_t>(w)] >> (d - 1) & 1u) != 0);
}

// Builds the four bytes from Value and writes them as one group, without touching the list's own
// month. Day 1 and Day 8 of week 1 alone give 0x81, 0, 0, 0.
void TSolvanta::SetSolvanta_HolidayGroupMonth(uint32_t HolidayGroupNo, THolidayMonth* Value) {
  if (!Value || !IsHolidayGroupNo(HolidayGroupNo)) return;
  TDynArray da(kMonthLength, 0);
  for (int w = 0; w < 4; ++w)
    for (int d = 1; d <= 8; ++d)
      if (WeekOf(*Value, w).Day(d)) da[static_cast<size_t>(w)] = static_cast<uint8_t>(da[static_cast<size_t>(w)] | 1u << (d - 1));
  if (IsMonthID(Value->MonthID())) RecordAccess().Store(kHolidayRecordType, HolidayGroupNo, Value->MonthID() - 1, da);
}

void TSolvanta::SetSolvanta_HolidayGroupLabel(uint32_t HolidayGroupNo, const std::string& Value) {
  if (!FSolvanta_HolidayGroupList || !IsHolidayGroupNo(HolidayGroupNo) ||
      HolidayGroupNo > static_cast<uint32_t>(FSolvanta_HolidayGroupList->Count()))
    return;
  // Group n is item n - 1; the check above has ruled out 0 and numbers past the end of the list.
  TSolvanta_HolidayGroup* item = FSolvanta_HolidayGroupList->GetItem(static_cast<int>(HolidayGroupNo - 1));
  // The label as read (an empty one compares as its default text).
  if (!item || item->HolidayGroupLabel() == Value) return;
  item->SetHolidayGroupLabel(CutShortText(Value));
  TDynArray da;
  TDataStreamManager::StringToDynArray(LabelBytes(netmsg::Utf8ToWide(Value)), da, kHolidayLabelLength);
  RecordAccess().Store(kHolidayRecordType, HolidayGroupNo, kHolidayLabelGroup, da);
}

// Writes a changed group to its record and then brings the list's item into line. Value may be
// that item itself or a separate object with the same HolidayGroupID.
void TSolvanta::SetSolvanta_HolidayGroup(TSolvanta_HolidayGroup* Value) {
  if (!Value || !FSolvanta_HolidayGroupList) return;
  const uint32_t id = Value->HolidayGroupID();
  if (id < 1 || id > static_cast<uint32_t>(FSolvanta_HolidayGroupList->Count()) || !Value->Changed()) return;
  // An unused group is written with the default record's months and label (and takes them).
  if (!Value->Used()) GetHolidayGroupDefault(id, Value);
  THolidayMonthList& months = Value->HolidayGroupMonthList();
  for (int m = 0; m < months.Count(); ++m) SetSolvanta_HolidayGroupMonth(id, months.GetItem(m));
  SetSolvanta_HolidayGroupLabel(id, Value->HolidayGroupLabel());
  TSolvanta_HolidayGroup* item = FSolvanta_HolidayGroupList->GetItem(static_cast<int>(id - 1));
  // The copy has to come after the label is written: SetSolvanta_HolidayGroupLabel compares with
  // this item's label and would store nothing if the new text were already there.
  if (item && item != Value) item->Assign(*Value);
}

void TSolvanta::SetSolvanta_HolidayGroupList(TSolvanta_HolidayGroupList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) SetSolvanta_HolidayGroup(Value->GetItem(i));
}

// Clears label, used flag and days of the list item in memory only; no record is read or written
// here.
void TSolvanta::SetSolvanta_HolidayGroupDefault(uint32_t HolidayGroupNo) {
  if (!FSolvanta_HolidayGroupList || !IsHolidayGroupNo(HolidayGroupNo) ||
      HolidayGroupNo > static_cast<uint32_t>(FSolvanta_HolidayGroupList->Count()))
    return;
  TSolvanta_HolidayGroup* item = FSolvanta_HolidayGroupList->GetItem(static_cast<int>(HolidayGroupNo - 1));
  if (!item) return;
  item->SetHolidayGroupLabel("");
  item->SetUsed(false);
  THolidayMonthList& months = item->HolidayGroupMonthList();
  for (int m = 0; m < months.Count(); ++m)
    if (THolidayMonth* month = months.GetItem(m))
      for (int w = 0; w < 4; ++w)
        for (int d = 1; d <= 8; ++d) WeekOf(*month, w).SetDay(d, false);
}

void TSolvanta::GetHolidayGroupDefault(uint32_t HolidayGroupNo, TSolvanta_HolidayGroup* DefaultHolidayGroup) {
  if (!DefaultHolidayGroup) return;
  DefaultHolidayGroup->SetHolidayGroupID(HolidayGroupNo);
  DefaultHolidayGroup->SetUsed(false);
  // A HolidayGroupNo of 0 wraps to a huge index, which the label load rejects by its range check.
  GetSolvanta_HolidayGroupLabel(HolidayGroupNo - 1, true, DefaultHolidayGroup);
  THolidayMonthList& months = DefaultHolidayGroup->HolidayGroupMonthList();
  for (int m = 0; m < months.Count(); ++m) GetSolvanta_HolidayGroupMonth(HolidayGroupNo, months.GetItem(m), true);
}

// Works on a temporary group. It is marked unused, so SetSolvanta_HolidayGroup takes its default
// branch for it before writing the months and label and updating the list item.
void TSolvanta::LoadHolidayGroupDefault(uint32_t HolidayGroupNo) {
  auto group = std::make_unique<TSolvanta_HolidayGroup>();
  GetHolidayGroupDefault(HolidayGroupNo, group.get());
  SetSolvanta_HolidayGroup(group.get());
}

}  // namespace panel
