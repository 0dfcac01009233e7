#include "panel/families/ventrima/schedule_record.h"

#include "panel/eeprom_fields.h"

namespace panel::ventrima {

namespace {

constexpr platform::DateTime kMinutesPerDay = 24.0 * 60.0;

// The time of day Hour:Minute, or nothing when the pair is no time of day.
bool TimeOfBytes(uint8_t Hour, uint8_t Minute, platform::DateTime& Time) {
  const THourMinute t = DecodeHourMinute(Hour, Minute);
  if (!t.Valid) return false;
  Time = (t.Hour * 60.0 + t.Minute) / kMinutesPerDay;
  return true;
}

}  // namespace

void DecodeScheduleInterval(std::span<const uint8_t> Bytes, TIntervalSchedule& Interval) {
  if (Bytes.size() < 5) return;
  platform::DateTime start = 0, end = 0;
  const bool hasStart = TimeOfBytes(Bytes[0], Bytes[1], start);
  const bool hasEnd = TimeOfBytes(Bytes[2], Bytes[3], end);
  // The window whole: one change notice up the owners (a user's schedule is three owners deep).
  Interval.SetWindow(hasStart ? &start : nullptr, hasEnd ? &end : nullptr, ByteToBitSet(Bytes[4]));
}

void DecodeScheduleRecord(std::span<const uint8_t> Record, TIntervalSchedule& A, TIntervalSchedule& B) {
  if (Record.size() < kScheduleRecordBytes) return;
  DecodeScheduleInterval(Record.subspan(0, 5), A);
  DecodeScheduleInterval(Record.subspan(5, 5), B);
}

void EncodeScheduleTime(std::span<uint8_t> Record, TScheduleRecordField Field, platform::DateTime Value) {
  const auto at = static_cast<size_t>(Field);
  if (at + 1 >= Record.size()) return;
  Record[at] = GetHourOfTime(Value);
  Record[at + 1] = GetMinuteOfTime(Value);
}

void EncodeScheduleDays(std::span<uint8_t> Record, TScheduleRecordField Field, TDaysSchedules Value) {
  const auto at = static_cast<size_t>(Field);
  if (at >= Record.size()) return;
  Record[at] = BitSetToByte(Value);
}

}  // namespace panel::ventrima
