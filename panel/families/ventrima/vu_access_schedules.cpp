// The access schedules, their backup links and the holidays of the VU panel, one body for the
// OLA panels too: they differ in which schedule stands for a record (AccessScheduleOf), in the
// labels kept in the data stream (ola_doors.cpp) and in the mirror of each write (WriteField).
#include <array>
#include <functional>
#include <span>
#include <memory>
#include <tuple>
#include <vector>

#include "panel/families/ventrima/schedule_record.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/holidays.h"

namespace panel {

namespace fields = ventrima_fields;
using ventrima::TScheduleRecordField;

namespace {

constexpr uint32_t kScheduleRecords = 32;
// Zero is also accepted as a backup value, so the range is 0 to 32. The limit keeps the number
// within the single byte that SetAccessScheduleBackup writes.
constexpr uint32_t kMaxBackupSchedule = 32;
constexpr uint32_t kHolidayMonths = 12;
constexpr uint32_t kHolidayBitmapBytes = 4;
// Days 1 to 31 use bits 0 to 30 of a month's four bytes. Day 32 would be bit 31, which belongs to
// no date: FillHolidays stops before it, while IsAccessHoliday still answers for it from the
// bitmap.
constexpr uint32_t kNoHolidayDay = 32;

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

// The most days month Month has in any year (29 for February); 0 for no month.
uint32_t MostDaysOfMonth(uint32_t Month) {
  // Indexed by Month - 1, which is safe from wrapping because the range test comes before the
  // lookup.
  static constexpr std::array<uint32_t, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month >= 1 && Month <= kHolidayMonths ? kDays[Month - 1] : 0;
}

// Day counts from 1 and the lowest bit of byte 0 is day 1, so day 9 is bit 8: byte 1, mask 0x01.
// Day 0 wraps to a huge bit number and fails the size test, as does a day beyond a short bitmap,
// so both read as not set.
bool HolidayBit(const TValuesArray& Bitmap, uint32_t Day) {
  const uint32_t bit = Day - 1;
  return bit / 8 < Bitmap.size() && (Bitmap[bit / 8] & (1u << (bit % 8))) != 0;
}

}  // namespace

// Record numbers start at 1 and list positions at 0, so record 1 is item 0. The result is null for
// 0, for a number past the 32 records or the panel's own count, and for an item of another type;
// callers have to test it.
TPanelAccessSchedule* TVentrimaPanel_VU::AccessScheduleOf(uint32_t ScheduleNo) const {
  if (ScheduleNo == 0 || ScheduleNo > kScheduleRecords || ScheduleNo > AccessScheduleCount()) return nullptr;
  return dynamic_cast<TPanelAccessSchedule*>(GetAccessScheduleList()->GetItem(static_cast<int>(ScheduleNo - 1)));
}

// ---- Interval writers ---------------------------------------------------------------------------

void TVentrimaPanel_VU::EditAccessScheduleRecord(
    uint32_t ScheduleNo, const std::function<void(TPanelAccessSchedule*, std::span<uint8_t>)>& Edit) {
  // Checked before anything is read, so a number outside 1 to 32 changes neither the schedule
  // object nor the image.
  if (ScheduleNo == 0 || ScheduleNo > kScheduleRecords) return;
  TValuesArray record(ventrima::kScheduleRecordBytes, 0);
  // The whole record is read, edited and written back because each setter changes just one of its
  // fields; starting from zeros instead would wipe the other times and days.
  ReadField(fields::kAccessSchedule, ScheduleNo, record);
  // The read may leave the array shorter than a record. Padding it with zeros gives the encoders a
  // full span to write into.
  if (record.size() < ventrima::kScheduleRecordBytes) record.resize(ventrima::kScheduleRecordBytes, 0);
  // Edit gets the schedule object and the raw bytes together, so both receive the same value. The
  // object may be null, which the setters below test for; the record is still edited and written
  // then.
  Edit(HeldAccessScheduleOf(ScheduleNo), record);
  WriteField(fields::kAccessSchedule, ScheduleNo, record);
}

void TVentrimaPanel_VU::SetAccessScheduleStartA(uint32_t ScheduleNo, platform::DateTime Value) {
  EditAccessScheduleRecord(ScheduleNo, [Value](TPanelAccessSchedule* s, std::span<uint8_t> r) {
    if (s) s->ScheduleIntervalA().SetSchedule_StartTime(Value);
    ventrima::EncodeScheduleTime(r, TScheduleRecordField::StartA, Value);
  });
}

void TVentrimaPanel_VU::SetAccessScheduleEndA(uint32_t ScheduleNo, platform::DateTime Value) {
  EditAccessScheduleRecord(ScheduleNo, [Value](TPanelAccessSchedule* s, std::span<uint8_t> r) {
    if (s) s->ScheduleIntervalA().SetSchedule_EndTime(Value);
    ventrima::EncodeScheduleTime(r, TScheduleRecordField::EndA, Value);
  });
}

void TVentrimaPanel_VU::SetAccessScheduleStartB(uint32_t ScheduleNo, platform::DateTime Value) {
  EditAccessScheduleRecord(ScheduleNo, [Value](TPanelAccessSchedule* s, std::span<uint8_t> r) {
    if (s) s->ScheduleIntervalB().SetSchedule_StartTime(Value);
    ventrima::EncodeScheduleTime(r, TScheduleRecordField::StartB, Value);
  });
}

void TVentrimaPanel_VU::SetAccessScheduleEndB(uint32_t ScheduleNo, platform::DateTime Value) {
  EditAccessScheduleRecord(ScheduleNo, [Value](TPanelAccessSchedule* s, std::span<uint8_t> r) {
    if (s) s->ScheduleIntervalB().SetSchedule_EndTime(Value);
    ventrima::EncodeScheduleTime(r, TScheduleRecordField::EndB, Value);
  });
}

void TVentrimaPanel_VU::SetAccessScheduleDaysA(uint32_t ScheduleNo, TDaysSchedules Value) {
  EditAccessScheduleRecord(ScheduleNo, [Value](TPanelAccessSchedule* s, std::span<uint8_t> r) {
    if (s) s->ScheduleIntervalA().SetDaysSchedules(Value);
    ventrima::EncodeScheduleDays(r, TScheduleRecordField::DaysA, Value);
  });
}

void TVentrimaPanel_VU::SetAccessScheduleDaysB(uint32_t ScheduleNo, TDaysSchedules Value) {
  EditAccessScheduleRecord(ScheduleNo, [Value](TPanelAccessSchedule* s, std::span<uint8_t> r) {
    if (s) s->ScheduleIntervalB().SetDaysSchedules(Value);
    ventrima::EncodeScheduleDays(r, TScheduleRecordField::DaysB, Value);
  });
}

void TVentrimaPanel_VU::SetAccessScheduleBackup(uint32_t ScheduleNo, uint32_t Value) {
  // All three limits are tested before the object is touched, so a refused value leaves object and
  // image as they were. A Value of 0 passes.
  if (ScheduleNo == 0 || ScheduleNo > kScheduleRecords || Value > kMaxBackupSchedule) return;
  if (TPanelAccessSchedule* schedule = HeldAccessScheduleOf(ScheduleNo)) schedule->SetBackupSchedule(Value);
  WriteField(fields::kScheduleLink, ScheduleNo, TValuesArray{static_cast<uint8_t>(Value)});
}

void TVentrimaPanel_VU::WriteAccessSchedule(TPanelAccessSchedule& Schedule) {
  const uint32_t n = Schedule.ScheduleID();
  // The destructor clears the held schedule on every way out, including an exception from one of
  // the writes, so a later single-field setter does not find a schedule left over from this call.
  struct THeld {
    TVentrimaPanel_VU& Panel;
    ~THeld() {
      Panel.FHeldScheduleNo = 0;
      Panel.FHeldSchedule = nullptr;
    }
  } held{*this};
  // The panel's own schedule is looked up once by number and held for the writes below. It need
  // not be the object passed in as Schedule, which is where the values come from.
  FHeldSchedule = n != 0 && n <= kScheduleRecords ? AccessScheduleOf(n) : nullptr;
  // The number is set only together with a schedule, so a nonzero number goes with a non-null
  // pointer.
  FHeldScheduleNo = FHeldSchedule ? n : 0;
  SetAccessScheduleUsed(n, Schedule.Used());
  SetAccessSchedule(n, &Schedule);
  SetAccessScheduleBackup(n, Schedule.BackupSchedule());
}

void TVentrimaPanel_VU::SetAccessScheduleList(TAccessScheduleList* Value) {
  if (!Value) return;
  // Only access schedules marked as changed are written; null items and items of other types fail
  // the cast and are passed over.
  for (int i = 0; i < Value->Count(); ++i)
    if (auto* schedule = dynamic_cast<TPanelAccessSchedule*>(Value->GetItem(i)); schedule && schedule->Changed())
      WriteAccessSchedule(*schedule);
}

// ---- Schedule readers ---------------------------------------------------------------------------

void TVentrimaPanel_VU::InitAccessSchedulesUsed() {
  TAccessScheduleList* list = GetAccessScheduleList();
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i)
    if (TPanelSchedule* schedule = list->GetItem(i)) schedule->SetUsed(true);
}

void TVentrimaPanel_VU::FillAccessScheduleGroup() {
  // Every schedule in the list is first marked as used, then the intervals and the backup links
  // are read from the image.
  InitAccessSchedulesUsed();
  FillAccessSchedules();
  FillAccessScheduleLinks();
}

void TVentrimaPanel_VU::FillAccessSchedules() {
  // All 32 record numbers are tried; AccessScheduleOf returns null for those the panel does not
  // have, and they are skipped.
  for (uint32_t n = 1; n <= kScheduleRecords; ++n)
    if (TPanelAccessSchedule* schedule = AccessScheduleOf(n)) FillAccessSchedule(n, schedule);
}

void TVentrimaPanel_VU::FillAccessScheduleLinks() {
  for (uint32_t n = 1; n <= kScheduleRecords; ++n) {
    TPanelAccessSchedule* schedule = AccessScheduleOf(n);
    if (!schedule) continue;
    // Starts at 0, the value the schedule gets if the read leaves the byte alone.
    TValuesArray link(1, 0);
    ReadField(fields::kScheduleLink, n, link);
    schedule->SetBackupSchedule(link[0]);
  }
}

void TVentrimaPanel_VU::FillAccessSchedule(uint32_t ScheduleNo, TPanelAccessSchedule* Schedule) {
  if (!Schedule || ScheduleNo > kScheduleRecords) return;
  TValuesArray record;
  // For schedule 0 nothing is read and the all-zero record is decoded into both intervals.
  ReadAccessScheduleRecord(ScheduleNo, record);
  ventrima::DecodeScheduleRecord(record, Schedule->ScheduleIntervalA(), Schedule->ScheduleIntervalB());
}

void TVentrimaPanel_VU::ReadAccessScheduleRecord(uint32_t ScheduleNo, TValuesArray& Record) {
  // Sizes the record and clears whatever the caller had in it, so no bytes of an earlier record
  // remain.
  Record.assign(ventrima::kScheduleRecordBytes, 0);
  if (ScheduleNo != 0) ReadField(fields::kAccessSchedule, ScheduleNo, Record);
}

// ---- Holidays -----------------------------------------------------------------------------------

bool TVentrimaPanel_VU::HolidayDate(uint32_t Day, uint32_t Month, platform::DateTime& Date) const {
  // A month outside 1 to 12 has 0 days, so this one test refuses a bad month as well as a bad day.
  // 29 February passes in any year; 30 February does not.
  if (Day == 0 || Day > MostDaysOfMonth(Month)) return false;
  // A nonzero FHolidayYear, set by SetHolidayList, takes precedence; otherwise the year comes from
  // LocalNow when one is set, else from the platform clock. For 29 February a year of 2025 then
  // moves on to 2028.
  int year = FHolidayYear != 0 ? FHolidayYear : platform::DecodeDateTime(LocalNow ? LocalNow() : platform::Now()).year;
  // 29 February keeps its day: it is dated in the next year that has one.
  if (Month == 2 && Day == 29)
    while (!IsLeapYear(year)) ++year;
  return platform::TryEncodeDateTime(year, static_cast<int>(Month), static_cast<int>(Day), 0, 0, 0, 0, Date);
}

bool TVentrimaPanel_VU::IsAccessHoliday(uint32_t Day, uint32_t Month) {
  if (Month == 0 || Month > kHolidayMonths || Day == 0 || Day > kNoHolidayDay) return false;
  TValuesArray bitmap(kHolidayBitmapBytes, 0);
  ReadField(fields::kAccessHolidays, Month, bitmap);
  return HolidayBit(bitmap, Day);
}

// A set bit of a day that no year has (30 February, 31 April ...) is passed over; the rest of
// the year is still read.
void TVentrimaPanel_VU::FillHolidays() {
  THolidayList* list = GetHolidayList();
  if (!list) return;
  // Emptied first, so that reading the panel again does not list its holidays twice.
  list->Clear();
  for (uint32_t m = 1; m <= kHolidayMonths; ++m) {
    TValuesArray bitmap(kHolidayBitmapBytes, 0);
    ReadField(fields::kAccessHolidays, m, bitmap);
    for (uint32_t d = 1; d < kNoHolidayDay; ++d) {
      platform::DateTime date = 0;
      if (!HolidayBit(bitmap, d) || !HolidayDate(d, m, date)) continue;
      auto holiday = std::make_unique<TPanelHoliday>();
      // The plain pointer is taken before the move below hands ownership to the list, because the
      // ID is known only once Add has returned the position.
      TPanelHoliday* added = holiday.get();
      added->SetHolidayDate(date);
      added->SetHolidayActive(true);
      const int position = list->Add(std::move(holiday));
      added->SetHolidayID(static_cast<uint32_t>(position));
    }
  }
}

void TVentrimaPanel_VU::SetAccessHoliday(uint32_t Day, uint32_t Month, bool Value) {
  platform::DateTime date = 0;
  // Refuses impossible days before the bitmap or the list is touched. It also ensures that Day - 1
  // below lies between 0 and 30.
  if (!HolidayDate(Day, Month, date)) return;
  TValuesArray bitmap(kHolidayBitmapBytes, 0);
  ReadField(fields::kAccessHolidays, Month, bitmap);
  if (THolidayList* list = GetHolidayList()) {
    TPanelHoliday* entry = nullptr;
    if (FHolidaysByDay) {
      // Months stay below 16, so Day * 16 + Month is different for each date: 25 December gives
      // 412 and 1 January gives 17.
      if (const auto found = FHolidaysByDay->find(Day * 16 + Month); found != FHolidaysByDay->end())
        entry = found->second;
    } else {
      // Without the index the list is walked up to the first holiday on this day and month. The
      // year is ignored, since the bitmap stores none.
      for (int i = 0; i < list->Count() && !entry; ++i) {
        TPanelHoliday* holiday = list->GetItem(i);
        if (!holiday) continue;
        const platform::DateTimeParts parts = platform::DecodeDateTime(holiday->HolidayDate());
        if (static_cast<uint32_t>(parts.day) == Day && static_cast<uint32_t>(parts.month) == Month) entry = holiday;
      }
    }
    if (entry) {
      entry->SetHolidayActive(true);
    } else {
      auto holiday = std::make_unique<TPanelHoliday>();
      holiday->SetHolidayDate(date);
      holiday->SetActive(true);
      holiday->SetHolidayActive(true);
      TPanelHoliday* added = holiday.get();
      list->Add(std::move(holiday));
      // Dated on Day of Month (HolidayDate keeps both, 29 February too): its key without
      // decoding the date again.
      if (FHolidaysByDay) FHolidaysByDay->try_emplace(Day * 16 + Month, added);
    }
  }
  const uint32_t bit = Day - 1;
  const auto mask = static_cast<uint8_t>(1u << (bit % 8));
  // Only the bit of this day changes and the month's other days are written back as read. Day 10
  // is bit 9: byte 1, mask 0x02.
  bitmap[bit / 8] = static_cast<uint8_t>(Value ? bitmap[bit / 8] | mask : bitmap[bit / 8] & ~mask);
  WriteField(fields::kAccessHolidays, Month, bitmap);
}

void TVentrimaPanel_VU::SetHolidayList(THolidayList* Value) {
  if (!Value) return;
  // Taken before the panel's list is emptied: Value may be that list.
  std::vector<std::tuple<uint32_t, uint32_t, bool>> given;
  // Only day, month and the active flag are kept; the year of each given date is dropped and
  // chosen anew by HolidayDate.
  for (int i = 0; i < Value->Count(); ++i)
    if (TPanelHoliday* holiday = Value->GetItem(i)) {
      const platform::DateTimeParts parts = platform::DecodeDateTime(holiday->HolidayDate());
      given.emplace_back(static_cast<uint32_t>(parts.day), static_cast<uint32_t>(parts.month),
                         holiday->HolidayActive());
    }
  // All twelve months are cleared first because SetAccessHoliday changes single bits, so days
  // absent from the new list would otherwise stay set.
  for (uint32_t m = 1; m <= kHolidayMonths; ++m)
    WriteField(fields::kAccessHolidays, m, TValuesArray(kHolidayBitmapBytes, 0));
  if (THolidayList* own = GetHolidayList()) own->Clear();
  // The list is empty and only SetAccessHoliday adds to it now: each day is found through
  // the index of what it added instead of a walk of the list per day.
  std::unordered_map<uint32_t, TPanelHoliday*> byDay;
  // Points at a local map, so it has to be reset before this method ends. While it is set,
  // SetAccessHoliday looks days up in it and adds its new entries to it, so a day given twice gets
  // one list entry.
  FHolidaysByDay = &byDay;
  // The days are dated in the year of the list's write, the clock read once for them all.
  if (!given.empty()) FHolidayYear = platform::DecodeDateTime(LocalNow ? LocalNow() : platform::Now()).year;
  try {
    for (const auto& [day, month, active] : given) SetAccessHoliday(day, month, active);
  } catch (...) {
    // Both fields are reset before the exception goes on; otherwise later calls would use a
    // destroyed map and a fixed year.
    FHolidaysByDay = nullptr;
    FHolidayYear = 0;
    throw;
  }
  FHolidaysByDay = nullptr;
  FHolidayYear = 0;
}

}  // namespace panel
