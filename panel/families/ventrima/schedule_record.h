// The 10-byte schedule record of the Ventrima images: a weekly schedule of two intervals, A
// (bytes 0 to 4) and B (bytes 5 to 9), each a start hour and minute, an end hour and minute
// (plain numbers, not BCD) and a days byte (bit 0 Sunday to bit 6 Saturday, bit 7 holidays:
// exactly the byte of TDaysSchedules). The access schedules and the partition schedules share
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "panel/items/schedules.h"
#include "platform/clock.h"

namespace panel::ventrima {

inline constexpr size_t kScheduleRecordBytes = 10;

// Where each field of the record begins: a time takes that byte and the next.
enum class TScheduleRecordField : uint8_t { StartA = 0, EndA = 2, DaysA = 4, StartB = 5, EndB = 7, DaysB = 9 };

// Both intervals from a record of at least 10 bytes, through the intervals' setters: a time
// whose hour is above 23 or whose minute is above 59 leaves the interval's time as it was;
// the days are taken always (first emptied, then the bits set).
void DecodeScheduleRecord(std::span<const uint8_t> Record, TIntervalSchedule& A, TIntervalSchedule& B);
// One interval from its five bytes.
void DecodeScheduleInterval(std::span<const uint8_t> Bytes, TIntervalSchedule& Interval);

// Writes the hour and minute of Value (seconds dropped) at a time field, or the days byte at
// a days field; the other bytes of the record stay.
void EncodeScheduleTime(std::span<uint8_t> Record, TScheduleRecordField Field, platform::DateTime Value);
void EncodeScheduleDays(std::span<uint8_t> Record, TScheduleRecordField Field, TDaysSchedules Value);

}  // namespace panel::ventrima
