// The schedules of the Solvanta panel: record type 7 (SCHEDULE). Record r (1 to 254) is list
// item r, ScheduleID r + 1; items 0 ("24 Hr. Access") and 255 ("No Access") are fixed by set-up
// and have no record.
//
//   groups 0-3  6 bytes  interval A-D: start hour, start minute, end hour, end minute, the days
//                        mask (bit k = TDaysSchedule ordinal k), the holiday byte (whole)
//   group 4    32 bytes  the label, blank-padded
//   group 5     1 byte   bit 0 used, bit 1 active, the other bits kept
#include <algorithm>
#include <array>
#include <span>
#include <type_traits>
#include <typeinfo>

#include "foundation/helpers.h"
#include "panel/families/solvanta/list_prefetch.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/schedules.h"
#include "panel/options/option_group.h"
#include "panel/options/record_items.h"

namespace panel {

namespace {

constexpr uint32_t kScheduleRecordType = 7;
constexpr uint32_t kIntervalLength = 6;
constexpr uint32_t kScheduleLabelGroup = 4;
constexpr uint32_t kScheduleLabelLength = 32;
constexpr uint32_t kScheduleFlagsGroup = 5;
constexpr uint32_t kScheduleFlagsLength = 1;
constexpr uint32_t kFirstScheduleRecord = 1;
constexpr uint32_t kLastScheduleRecord = 254;

bool IsScheduleRecord(uint32_t RecordNo) { return RecordNo >= kFirstScheduleRecord && RecordNo <= kLastScheduleRecord; }

// The four intervals, A to D, as group 0 to 3.
enum class TIntervalPart { Start, End, Days, Holidays };

TIntervalSchedule& IntervalOf(const TSolvanta_PanelSchedule& Schedule, uint32_t Interval) {
  switch (Interval) {
    case 0: return Schedule.ScheduleIntervalA();
    case 1: return Schedule.ScheduleIntervalB();
    case 2: return Schedule.ScheduleIntervalC();
    default: return Schedule.ScheduleIntervalD();
  }
}

uint32_t HolidaysOf(const TSolvanta_PanelSchedule& Schedule, uint32_t Interval) {
  switch (Interval) {
    case 0: return Schedule.HolidaysA();
    case 1: return Schedule.HolidaysB();
    case 2: return Schedule.HolidaysC();
    default: return Schedule.HolidaysD();
  }
}

void SetHolidaysOf(TSolvanta_PanelSchedule& Schedule, uint32_t Interval, uint32_t Value) {
  switch (Interval) {
    case 0: Schedule.SetHolidaysA(Value); break;
    case 1: Schedule.SetHolidaysB(Value); break;
    case 2: Schedule.SetHolidaysC(Value); break;
    default: Schedule.SetHolidaysD(Value); break;
  }
}

// The hour and minute at Offset as a time of day; false for an hour above 23 or a minute
// above 59 (no such time exists).
bool StoredTime(std::span<const uint8_t> DA, size_t Offset, platform::DateTime& Value) {
  const uint8_t hour = DA[Offset];
  const uint8_t minute = DA[Offset + 1];
  if (hour > 23 || minute > 59) return false;
  Value = (hour * 60.0 + minute) / (24.0 * 60.0);
  return true;
}

const char* PartName(TIntervalPart Part) { return Part == TIntervalPart::Start ? "start" : "end"; }

TSolvanta_PanelSchedule* ScheduleItem(TSolvantaScheduleList* List, uint32_t RecordNo) {
  if (!List || !IsScheduleRecord(RecordNo) || RecordNo >= static_cast<uint32_t>(List->Count())) return nullptr;
  // Every interval part asks: the item through the cached cast, not the list's dynamic_cast.
  return AsItem<TSolvanta_PanelSchedule>(List->foundation::THalvionObjectList::GetItem(static_cast<int>(RecordNo)));
}

// Part of an interval taken from the interval's bytes DA into Into (the list item, or with
// IsDefault the target), as a load one of it takes them; Item is the list item.
void TakeStoredIntervalPart(TSolvanta& Panel, uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule& Item,
                            TSolvanta_PanelSchedule& Into, uint32_t Interval, TIntervalPart Part,
                            const std::array<uint8_t, kIntervalLength>& da) {
  TIntervalSchedule& interval = IntervalOf(Into, Interval);
  switch (Part) {
    case TIntervalPart::Start:
    case TIntervalPart::End: {
      const size_t offset = Part == TIntervalPart::Start ? 0 : 2;
      platform::DateTime time = 0.0;
      if (!StoredTime(da, offset, time)) {
        // A time the panel cannot hold: the schedule keeps the one it had and the rest of
        // the panel still fills.
        foundation::DebugOutput("Schedule record " + std::to_string(RecordNo) + " interval " +
                                std::string(1, static_cast<char>('A' + Interval)) + ": stored " + PartName(Part) +
                                " time " + std::to_string(da[offset]) + ":" + std::to_string(da[offset + 1]) +
                                " is not a time of day; kept");
        return;
      }
      if (Part == TIntervalPart::Start)
        interval.SetSchedule_StartTime(time);
      else
        interval.SetSchedule_EndTime(time);
      // Interval A marks the schedule used when its stored start has both bytes set.
      if (Interval == 0 && !IsDefault && da[0] != 0 && da[1] != 0 && !Item.Used()) Item.SetUsed(true);
      break;
    }
    case TIntervalPart::Days: interval.SetDaysSchedules(Panel.DecodeScheduleDays(da[4])); break;
    case TIntervalPart::Holidays: SetHolidaysOf(Into, Interval, da[5]); break;
  }
}

// A read's bytes are the store's own when it gave them in place (nothing made, nothing taken
// from the defaults and stored): a second read of the group gives the same bytes. A read that
// came through a copy (the group missing or short, perhaps filled from the default image and
// stored, after which the next read may find other bytes) is made again by each field's load.
bool ScheduleReadInPlace(const TGroupRead& Read) { return Read.Bytes.data() != Read.Spare.data(); }

// The bytes of interval group Interval of record RecordNo (zeros where the group is shorter),
// false when the read gives nothing; InPlace (when asked) tells ScheduleReadInPlace. Taken before any
// setter runs: a setter may write the store, which ends the read's view.
bool ReadInterval(TSolvanta& Panel, uint32_t RecordNo, bool IsDefault, uint32_t Interval,
                  std::array<uint8_t, kIntervalLength>& da, bool* InPlace = nullptr) {
  TGroupRead read;
  if (!Panel.RecordAccess().Read(kScheduleRecordType, RecordNo, Interval, kIntervalLength, IsDefault, read)) return false;
  da.fill(0);
  std::copy_n(read.Bytes.begin(), std::min<size_t>(read.size(), kIntervalLength), da.begin());
  if (InPlace) *InPlace = ScheduleReadInPlace(read);
  return true;
}

// Load one of an interval's part: the group of record RecordNo into the list item, or with
// IsDefault (from the default image) into Target when given.
void LoadIntervalPart(TSolvanta& Panel, uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target,
                      uint32_t Interval, TIntervalPart Part) {
  TSolvanta_PanelSchedule* item = ScheduleItem(Panel.ScheduleList(), RecordNo);
  if (!item) return;
  std::array<uint8_t, kIntervalLength> da{};
  if (!ReadInterval(Panel, RecordNo, IsDefault, Interval, da)) return;
  TSolvanta_PanelSchedule* into = IsDefault ? Target : item;
  if (!into) return;
  TakeStoredIntervalPart(Panel, RecordNo, IsDefault, *item, *into, Interval, Part, da);
}

void FillIntervalPart(TSolvanta& Panel, uint32_t Interval, TIntervalPart Part) {
  for (uint32_t r = kFirstScheduleRecord; r <= kLastScheduleRecord; ++r)
    LoadIntervalPart(Panel, r, false, nullptr, Interval, Part);
}

// The list item takes a part's value, as its set one does.
template <class Value>
void TakeIntervalPart(TSolvanta_PanelSchedule& Item, uint32_t Interval, TIntervalPart Part, Value V) {
  TIntervalSchedule& interval = IntervalOf(Item, Interval);
  if constexpr (std::is_same_v<Value, TDaysSchedules>) {
    interval.SetDaysSchedules(V);
  } else if constexpr (std::is_same_v<Value, platform::DateTime>) {
    if (Part == TIntervalPart::Start)
      interval.SetSchedule_StartTime(V);
    else
      interval.SetSchedule_EndTime(V);
  } else {
    SetHolidaysOf(Item, Interval, V);
  }
}

// A part's bytes into DA, the interval group's bytes (at least its length).
template <class Value>
void EncodeIntervalPart(TSolvanta& Panel, TIntervalPart Part, Value V, TDynArray& DA) {
  if constexpr (std::is_same_v<Value, TDaysSchedules>) {
    DA[4] = Panel.EncodeScheduleDays(V);
  } else if constexpr (std::is_same_v<Value, platform::DateTime>) {
    const size_t offset = Part == TIntervalPart::Start ? 0 : 2;
    DA[offset] = GetHourOfTime(V);
    DA[offset + 1] = GetMinuteOfTime(V);
  } else {
    DA[5] = static_cast<uint8_t>(V);
  }
}

// Set one: the list item takes the value, then the part's bytes of the stored group are
// replaced (nothing is stored when the group cannot be read).
template <class Value>
void SetIntervalPart(TSolvanta& Panel, uint32_t ScheduleID, uint32_t Interval, TIntervalPart Part, Value V) {
  if (ScheduleID < 1) return;
  const uint32_t recordNo = ScheduleID - 1;
  TSolvanta_PanelSchedule* item = ScheduleItem(Panel.ScheduleList(), recordNo);
  if (!item) return;
  TakeIntervalPart(*item, Interval, Part, V);
  Panel.RecordAccess().Rewrite(kScheduleRecordType, recordNo, Interval, kIntervalLength,
                               [&](TDynArray& DA) { EncodeIntervalPart(Panel, Part, V, DA); });
}

// Bit Bit of the flags group of the schedule: the item's flag through Set, then the bit.
void SetScheduleFlag(TSolvanta& Panel, uint32_t ScheduleID, unsigned Bit, bool Value) {
  if (ScheduleID < 1) return;
  const uint32_t recordNo = ScheduleID - 1;
  TSolvanta_PanelSchedule* item = ScheduleItem(Panel.ScheduleList(), recordNo);
  if (!item) return;
  if (Bit == 0)
    item->SetUsed(Value);
  else
    item->SetActive(Value);
  const auto mask = static_cast<uint8_t>(1u << Bit);
  Panel.RecordAccess().Rewrite(kScheduleRecordType, recordNo, kScheduleFlagsGroup, kScheduleFlagsLength,
                               [&](TDynArray& DA) { DA[0] = static_cast<uint8_t>(Value ? DA[0] | mask : DA[0] & ~mask); });
}

// Bit Bit of the flags group of record RecordNo, false when it cannot be read.
bool LoadScheduleFlag(TSolvanta& Panel, uint32_t RecordNo, bool IsDefault, unsigned Bit, bool& Value) {
  TGroupRead da;
  if (!Panel.RecordAccess().Read(kScheduleRecordType, RecordNo, kScheduleFlagsGroup, kScheduleFlagsLength, IsDefault,
                                 da) ||
      da.size() == 0)
    return false;
  Value = (da[0] >> Bit & 1u) != 0;
  return true;
}

}  // namespace

// ---- Days --------------------------------------------------------------------------------------------

TDaysSchedules TSolvanta::DecodeScheduleDays(uint8_t Value) { return ByteToBitSet(Value); }
uint8_t TSolvanta::EncodeScheduleDays(TDaysSchedules Value) { return BitSetToByte(Value); }

// ---- Flags and label ---------------------------------------------------------------------------------

namespace {

void LoadScheduleUsed(TSolvanta& Panel, uint32_t RecordNo) {
  TSolvanta_PanelSchedule* item = ScheduleItem(Panel.ScheduleList(), RecordNo);
  bool used = false;
  if (item && LoadScheduleFlag(Panel, RecordNo, false, 0, used)) item->SetUsed(used);
}

}  // namespace

void TSolvanta::FillScheduleUsed() {
  for (uint32_t r = kFirstScheduleRecord; r <= kLastScheduleRecord; ++r) LoadScheduleUsed(*this, r);
}

void TSolvanta::SetScheduleUsed(uint32_t ScheduleID, bool Value) { SetScheduleFlag(*this, ScheduleID, 0, Value); }
void TSolvanta::SetScheduleActive(uint32_t ScheduleID, bool Value) { SetScheduleFlag(*this, ScheduleID, 1, Value); }

void TSolvanta::LoadScheduleActive(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {
  TSolvanta_PanelSchedule* item = ScheduleItem(FScheduleList.get(), RecordNo);
  bool active = false;
  if (!item || !LoadScheduleFlag(*this, RecordNo, IsDefault, 1, active)) return;
  if (TSolvanta_PanelSchedule* into = IsDefault ? Target : item) into->SetActive(active);
}

void TSolvanta::FillScheduleActive() {
  for (uint32_t r = kFirstScheduleRecord; r <= kLastScheduleRecord; ++r) LoadScheduleActive(r, false, nullptr);
}

void TSolvanta::LoadScheduleLabel(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {
  TSolvanta_PanelSchedule* item = ScheduleItem(FScheduleList.get(), RecordNo);
  if (!item) return;
  TGroupRead da;
  if (!RecordAccess().Read(kScheduleRecordType, RecordNo, kScheduleLabelGroup, kScheduleLabelLength, IsDefault, da))
    return;
  if (TSolvanta_PanelSchedule* into = IsDefault ? Target : item)
    into->SetScheduleLabel(LabelFromRecordGroup(da.Bytes));
}

void TSolvanta::FillScheduleLabel() {
  for (uint32_t r = kFirstScheduleRecord; r <= kLastScheduleRecord; ++r) LoadScheduleLabel(r, false, nullptr);
}

void TSolvanta::SetAccessSchedulesLabel(uint32_t ScheduleNo, const std::string& Value) {
  if (ScheduleNo < 1) return;
  TSolvanta_PanelSchedule* item = ScheduleItem(FScheduleList.get(), ScheduleNo - 1);
  if (!item) return;
  const std::u16string label = netmsg::Utf8ToWide(Value);
  if (item->ScheduleLabel() == label) return;
  item->SetScheduleLabel(label);
  RecordAccess().Compose(kScheduleRecordType, ScheduleNo - 1, kScheduleLabelGroup, [&](TDynArray& DA) {
    TDataStreamManager::StringToDynArray(LabelBytes(label), DA, kScheduleLabelLength);
  });
}

// ---- Interval parts ----------------------------------------------------------------------------------

#define HRVS_SCHEDULE_LOAD_FILL_(Name, Interval, Part)                                                          \
  void TSolvanta::LoadSchedule##Name(uint32_t RecordNo, bool IsDefault, TSolvanta_PanelSchedule* Target) {    \
    LoadIntervalPart(*this, RecordNo, IsDefault, Target, Interval, TIntervalPart::Part);                      \
  }                                                                                                            \
  void TSolvanta::FillSchedule##Name() { FillIntervalPart(*this, Interval, TIntervalPart::Part); }
#define HRVS_SCHEDULE_SET_(Name, Interval, Part, Type)                                                          \
  void TSolvanta::SetSchedule##Name(uint32_t ScheduleID, Type Value) {                                        \
    SetIntervalPart<Type>(*this, ScheduleID, Interval, TIntervalPart::Part, Value);                           \
  }
#define HRVS_SCHEDULE_INTERVAL_(L, Interval)                                                                   \
  HRVS_SCHEDULE_LOAD_FILL_(StartTime##L, Interval, Start)                                                     \
  HRVS_SCHEDULE_LOAD_FILL_(EndTime##L, Interval, End)                                                         \
  HRVS_SCHEDULE_LOAD_FILL_(Days##L, Interval, Days)                                                           \
  HRVS_SCHEDULE_LOAD_FILL_(Holidays##L, Interval, Holidays)                                                   \
  HRVS_SCHEDULE_SET_(StartTime##L, Interval, Start, platform::DateTime)                                       \
  HRVS_SCHEDULE_SET_(EndTime##L, Interval, End, platform::DateTime)                                           \
  HRVS_SCHEDULE_SET_(Days##L, Interval, Days, TDaysSchedules)                                                 \
  HRVS_SCHEDULE_SET_(Holidays##L, Interval, Holidays, uint32_t)

HRVS_SCHEDULE_INTERVAL_(A, 0)
HRVS_SCHEDULE_INTERVAL_(B, 1)
HRVS_SCHEDULE_INTERVAL_(C, 2)
HRVS_SCHEDULE_INTERVAL_(D, 3)

#undef HRVS_SCHEDULE_INTERVAL_
#undef HRVS_SCHEDULE_SET_
#undef HRVS_SCHEDULE_LOAD_FILL_

// ---- The list ----------------------------------------------------------------------------------------

void TSolvanta::FillScheduleList() {
  // A schedule's fields are groups of its one record: it is found once for all of them, and
  // its fields are read in the order of the field fills (FillScheduleUsed to
  // FillScheduleHolidaysD); none of them writes, so the fields that share a group (used and
  // active the flags group, the four parts of an interval its group) take their values from
  // one read of it, in the order of their loads. A panel class that may load the active flag
  // its own way gets that load called.
  const bool ownLoads = typeid(*this) == typeid(TSolvanta);
  // Each schedule waits on cold lines, its item's, its intervals' and its label's, and its
  // record's in the store: they are asked for ahead (a hint only), the item four schedules on,
  // its intervals and label two on (from the item's lines brought in), the record in stages.
  list_prefetch::TStoredRecords records(kScheduleRecordType);
  const int scheduleItems = FScheduleList ? FScheduleList->Count() : 0;
  for (uint32_t r = kFirstScheduleRecord; r <= kLastScheduleRecord; ++r) {
    if (r + 4 <= kLastScheduleRecord && r + 4 < static_cast<uint32_t>(scheduleItems))
      list_prefetch::Lines(FScheduleList->netmsg::TPersistentObjectList::GetItem(static_cast<int>(r + 4)),
                           sizeof(TSolvanta_PanelSchedule));
    if (r + 2 <= kLastScheduleRecord)
      if (const TSolvanta_PanelSchedule* ahead = ScheduleItem(FScheduleList.get(), r + 2)) {
        for (uint32_t interval = 0; interval < 4; ++interval)
          list_prefetch::Lines(&IntervalOf(*ahead, interval), sizeof(TIntervalSchedule));
        list_prefetch::Line(ahead->ScheduleLabel().data());
      }
    list_prefetch::RecordStages(records, DSMan(), r);
    const TDataStreamManager::TRecordHold hold(DSMan(), kScheduleRecordType, r);
    TSolvanta_PanelSchedule* item = ScheduleItem(FScheduleList.get(), r);
    // Every load below does nothing for a record without its item.
    if (!item) continue;
    TGroupRead flags;
    const bool flagsRead =
        ownLoads &&
        RecordAccess().Read(kScheduleRecordType, r, kScheduleFlagsGroup, kScheduleFlagsLength, false, flags);
    if (flagsRead && ScheduleReadInPlace(flags)) {
      // LoadScheduleUsed, then LoadScheduleActive.
      if (flags.size() != 0) {
        const uint8_t stored = flags[0];
        item->SetUsed((stored & 1u) != 0);
        item->SetActive((stored >> 1 & 1u) != 0);
      }
    } else {
      // LoadScheduleUsed as it read (or with its own read), then LoadScheduleActive's own.
      if (!ownLoads)
        LoadScheduleUsed(*this, r);
      else if (flagsRead && flags.size() != 0)
        item->SetUsed((flags[0] & 1u) != 0);
      LoadScheduleActive(r, false, nullptr);
    }
    LoadScheduleLabel(r, false, nullptr);
    static constexpr TIntervalPart kParts[] = {TIntervalPart::Start, TIntervalPart::End, TIntervalPart::Days,
                                               TIntervalPart::Holidays};
    for (uint32_t interval = 0; interval < 4; ++interval) {
      std::array<uint8_t, kIntervalLength> da{};
      bool inPlace = false;
      size_t next = 0;
      if (ReadInterval(*this, r, false, interval, da, &inPlace)) {
        // The start's load as it read; the other parts from the same bytes, or each with its
        // own read when these did not come in place.
        TakeStoredIntervalPart(*this, r, false, *item, *item, interval, kParts[0], da);
        for (next = 1; inPlace && next < std::size(kParts); ++next)
          TakeStoredIntervalPart(*this, r, false, *item, *item, interval, kParts[next], da);
      } else {
        next = 1;
      }
      for (; next < std::size(kParts); ++next) LoadIntervalPart(*this, r, false, nullptr, interval, kParts[next]);
    }
  }
  if (FScheduleList) FScheduleList->ResetChanged();
}

namespace {

// Active and label, then the intervals' parts from Source into the panel's schedule ScheduleID
// and its record: interval by interval (start, end, days, holiday byte), or ByKind every start
// and end time, then the days masks, then the holiday bytes. The values are taken first:
// Source may be the panel's own schedule, which each write changes.
void WriteScheduleFields(TSolvanta& Panel, uint32_t ScheduleID, const TSolvanta_PanelSchedule& Source, bool ByKind) {
  struct Interval {
    platform::DateTime Start, End;
    TDaysSchedules Days;
    uint32_t Holidays;
  };
  Interval values[4];
  for (uint32_t i = 0; i < 4; ++i) {
    const TIntervalSchedule& interval = IntervalOf(Source, i);
    values[i] = {interval.Schedule_StartTime(), interval.Schedule_EndTime(), interval.DaysSchedules(),
                 HolidaysOf(Source, i)};
  }
  const bool active = Source.Active();
  const std::string label = CutShortText(netmsg::WideToUtf8(Source.ScheduleLabel()));
  Panel.SetScheduleActive(ScheduleID, active);
  Panel.SetAccessSchedulesLabel(ScheduleID, label);
  // An interval's four parts share its group. The list item takes every part in the order of
  // the part writers (by kind: the times of all four intervals, then the days, then the
  // holidays; else interval by interval), then each interval group is written once with its
  // four parts: the bytes those writers leave one after the other, the groups made in the
  // same order (interval 0 first either way).
  if (ScheduleID < 1) return;
  TSolvanta_PanelSchedule* item = ScheduleItem(Panel.ScheduleList(), ScheduleID - 1);
  if (!item) return;
  auto times = [&](uint32_t i) {
    TakeIntervalPart<platform::DateTime>(*item, i, TIntervalPart::Start, values[i].Start);
    TakeIntervalPart<platform::DateTime>(*item, i, TIntervalPart::End, values[i].End);
  };
  auto days = [&](uint32_t i) { TakeIntervalPart<TDaysSchedules>(*item, i, TIntervalPart::Days, values[i].Days); };
  auto holidays = [&](uint32_t i) {
    TakeIntervalPart<uint32_t>(*item, i, TIntervalPart::Holidays, values[i].Holidays);
  };
  if (ByKind) {
    for (uint32_t i = 0; i < 4; ++i) times(i);
    for (uint32_t i = 0; i < 4; ++i) days(i);
    for (uint32_t i = 0; i < 4; ++i) holidays(i);
  } else {
    for (uint32_t i = 0; i < 4; ++i) {
      times(i);
      days(i);
      holidays(i);
    }
  }
  for (uint32_t i = 0; i < 4; ++i)
    Panel.RecordAccess().Rewrite(kScheduleRecordType, ScheduleID - 1, i, kIntervalLength, [&](TDynArray& DA) {
      EncodeIntervalPart<platform::DateTime>(Panel, TIntervalPart::Start, values[i].Start, DA);
      EncodeIntervalPart<platform::DateTime>(Panel, TIntervalPart::End, values[i].End, DA);
      EncodeIntervalPart<TDaysSchedules>(Panel, TIntervalPart::Days, values[i].Days, DA);
      EncodeIntervalPart<uint32_t>(Panel, TIntervalPart::Holidays, values[i].Holidays, DA);
    });
}

bool IsStoredScheduleID(uint32_t ScheduleID) { return ScheduleID >= 2 && ScheduleID <= 255; }

}  // namespace

void TSolvanta::SetScheduleList(TSolvantaScheduleList* Value) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    TSolvanta_PanelSchedule* given = Value->GetItem(i);
    if (!given || !IsStoredScheduleID(given->ScheduleID()) || !given->Changed()) continue;
    const uint32_t id = given->ScheduleID();
    const bool used = given->Used();
    const TDataStreamManager::TRecordHold hold(DSMan(), kScheduleRecordType, id - 1);
    SetScheduleUsed(id, used);
    if (used)
      WriteScheduleFields(*this, id, *given, true);
    else
      LoadScheduleDefault(id);
  }
}

void TSolvanta::SetSchedule(TPanelSchedule* tmpSchedule, bool IsDefault) {
  auto* schedule = dynamic_cast<TSolvanta_PanelSchedule*>(tmpSchedule);
  if (!schedule) return;
  const uint32_t id = schedule->ScheduleID();
  // The schedule's fields are groups of its one record (schedule n in record n - 1): it is
  // found once for all of them.
  const TDataStreamManager::TRecordHold hold(DSMan(), kScheduleRecordType, id - 1);
  if (IsDefault) {
    WriteScheduleFields(*this, id, *schedule, false);
    return;
  }
  if (!schedule->Changed()) return;
  const bool used = schedule->Used();
  SetScheduleUsed(id, used);
  if (used)
    WriteScheduleFields(*this, id, *schedule, false);
  else
    LoadScheduleDefault(id);
}

// ---- Defaults ----------------------------------------------------------------------------------------

void TSolvanta::SetScheduleDefault(uint32_t ScheduleNo) {
  if (!IsStoredScheduleID(ScheduleNo)) return;
  TSolvanta_PanelSchedule* item = ScheduleItem(FScheduleList.get(), ScheduleNo - 1);
  if (!item) return;
  item->SetActive(false);
  item->SetScheduleLabel(u"");
  for (uint32_t i = 0; i < 4; ++i) {
    TIntervalSchedule& interval = IntervalOf(*item, i);
    interval.SetSchedule_StartTime(0.0);
    interval.SetSchedule_EndTime(0.0);
    interval.SetDaysSchedules(TDaysSchedules{});
    SetHolidaysOf(*item, i, 0);
  }
}

void TSolvanta::GetScheduleDefault(uint32_t ScheduleNo, TSolvanta_PanelSchedule* DefaultSchedule) {
  if (!DefaultSchedule) return;
  DefaultSchedule->SetScheduleID(ScheduleNo);
  if (ScheduleNo < 1) return;
  const uint32_t recordNo = ScheduleNo - 1;
  LoadScheduleActive(recordNo, true, DefaultSchedule);
  LoadScheduleLabel(recordNo, true, DefaultSchedule);
  for (uint32_t i = 0; i < 4; ++i) {
    LoadIntervalPart(*this, recordNo, true, DefaultSchedule, i, TIntervalPart::Start);
    LoadIntervalPart(*this, recordNo, true, DefaultSchedule, i, TIntervalPart::End);
    LoadIntervalPart(*this, recordNo, true, DefaultSchedule, i, TIntervalPart::Days);
    LoadIntervalPart(*this, recordNo, true, DefaultSchedule, i, TIntervalPart::Holidays);
  }
}

void TSolvanta::LoadScheduleDefault(uint32_t ScheduleNo) {
  auto schedule = std::make_unique<TSolvanta_PanelSchedule>();
  // A new window holds the time it was made at; a default group that gives no time must not
  // write that.
  for (uint32_t i = 0; i < 4; ++i) {
    IntervalOf(*schedule, i).SetSchedule_StartTime(0.0);
    IntervalOf(*schedule, i).SetSchedule_EndTime(0.0);
  }
  GetScheduleDefault(ScheduleNo, schedule.get());
  SetSchedule(schedule.get(), true);
}

}  // namespace panel
