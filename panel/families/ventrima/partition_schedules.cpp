// The time programming of the partitions: the auto-arm time, the auto-arm and auto-disarm
// schedules and, on the OLA panels, the no-movement schedule. Every partition schedule exists
// twice in the model, as the partition's schedule object and as the item with the partition's
// number in the schedule list of its kind; readers and writers set both. In the image each is
// a 10-byte schedule record (schedule_record.h) in the partition's block.
#include <functional>

#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/schedule_record.h"
#include "panel/families/ventrima/ventrima_codecs.h"

namespace panel {

namespace fields = ventrima_fields;
using ventrima::TScheduleRecordField;

namespace {

using TKind = TVentrimaPanel_VU::TPartitionScheduleKind;

// The switch names each kind and has no default, so a compiler that warns about unhandled
// enumerators can point here when a kind is added. NoMovement breaks out to the last return, which
// also gives the function a value on the path after the switch. The result is a reference to a
// field constant, never null.
const TVentrimaField& FieldOf(TKind Kind) {
  switch (Kind) {
    case TKind::AutoArm: return fields::kPartitionAutoArmSchedule;
    case TKind::AutoDisarm: return fields::kPartitionAutoDisarmSchedule;
    case TKind::NoMovement: break;
  }
  return fields::kPartitionNoMovementSchedule;
}

// StartA, EndA and DaysA select interval A, and whatever else is passed selects interval B. A new
// record field would therefore land in B unless it is added to the test. The reference points into
// Schedule, so Store changes the schedule itself through it.
TIntervalSchedule& IntervalOf(TPanelSchedule& Schedule, TScheduleRecordField Field) {
  const bool a = Field == TScheduleRecordField::StartA || Field == TScheduleRecordField::EndA ||
                 Field == TScheduleRecordField::DaysA;
  return a ? Schedule.ScheduleIntervalA() : Schedule.ScheduleIntervalB();
}

// Compares one value of one copy. The caller passes either Time or Days and leaves the other null,
// and Field must be of the matching sort. With EndB and a time of 06:30, the end of interval B is
// compared with 06:30 and nothing else of the schedule counts.
bool Holds(TPanelSchedule* Schedule, TScheduleRecordField Field, const platform::DateTime* Time,
           const TDaysSchedules* Days) {
  // A missing copy counts as not holding the value, so the other copy alone decides whether a
  // store is needed.
  if (!Schedule) return false;
  const TIntervalSchedule& interval = IntervalOf(*Schedule, Field);
  // Days is tested first because Time is null for a days field and must not be dereferenced below.
  if (Days) return interval.DaysSchedules() == *Days;
  const bool start = Field == TScheduleRecordField::StartA || Field == TScheduleRecordField::StartB;
  return (start ? interval.Schedule_StartTime() : interval.Schedule_EndTime()) == *Time;
}

// The writing twin of Holds, with the same rule for Time and Days and the same choice of interval.
// A missing copy is passed over, so the caller can store into both without testing them.
void Store(TPanelSchedule* Schedule, TScheduleRecordField Field, const platform::DateTime* Time,
           const TDaysSchedules* Days) {
  if (!Schedule) return;
  TIntervalSchedule& interval = IntervalOf(*Schedule, Field);
  if (Days) return interval.SetDaysSchedules(*Days);
  if (Field == TScheduleRecordField::StartA || Field == TScheduleRecordField::StartB)
    interval.SetSchedule_StartTime(*Time);
  else
    interval.SetSchedule_EndTime(*Time);
}

}  // namespace

// ---- Both copies --------------------------------------------------------------------------------

TPanelSchedule* TVentrimaPanel_VU::PartitionSchedule(TPartitionScheduleKind Kind, uint32_t PartitionNo) const {
  // The result points at the schedule object inside the partition, so it is usable only while that
  // partition exists. Without a partition for the number there is no such copy, and callers must
  // accept nullptr.
  TKRNPartition* partition = KRNPartition(PartitionNo);
  if (!partition) return nullptr;
  switch (Kind) {
    case TPartitionScheduleKind::AutoArm: return &partition->ArmingReportSchedules();
    case TPartitionScheduleKind::AutoDisarm: return &partition->DisarmingReportSchedules();
    // This class has no schedule of this kind and answers nullptr; TVentrimaPanel_OLA supplies it
    // in its own version.
    case TPartitionScheduleKind::NoMovement: break;
  }
  return nullptr;
}

// Finds the second copy by position: partition n is item n - 1, so partition 1 is item 0 and the
// last valid number equals Count(). Zero is refused before the subtraction, since an unsigned 0 -
// 1 would wrap around. A kind without a list here leaves list null and gives nullptr.
TPanelSchedule* TVentrimaPanel_VU::PartitionScheduleItem(TPartitionScheduleKind Kind, uint32_t PartitionNo) const {
  TPanelScheduleList* list = nullptr;
  if (Kind == TPartitionScheduleKind::AutoArm) list = GetPartitionArmScheduleList();
  if (Kind == TPartitionScheduleKind::AutoDisarm) list = GetPartitionDisarmScheduleList();
  if (!list || PartitionNo == 0 || PartitionNo > static_cast<uint32_t>(list->Count())) return nullptr;
  return list->GetItem(static_cast<int>(PartitionNo - 1));
}

// Only the no-movement kind is answered here, from the OLA partition; the other kinds go to the
// base class, so the shared readers and writers need no OLA branch of their own.
TPanelSchedule* TVentrimaPanel_OLA::PartitionSchedule(TPartitionScheduleKind Kind, uint32_t PartitionNo) const {
  if (Kind != TPartitionScheduleKind::NoMovement) return TVentrimaPanel_VU::PartitionSchedule(Kind, PartitionNo);
  TOLAPartition* partition = OLAPartition(PartitionNo);
  return partition ? &partition->NoMovementSchedule() : nullptr;
}

// Same numbering and bounds as the base version, but on the list that only the no-movement kind
// uses.
TPanelSchedule* TVentrimaPanel_OLA::PartitionScheduleItem(TPartitionScheduleKind Kind, uint32_t PartitionNo) const {
  if (Kind != TPartitionScheduleKind::NoMovement) return TVentrimaPanel_VU::PartitionScheduleItem(Kind, PartitionNo);
  TPartitionNoMovementScheduleList* list = GetPartitionNoMovementScheduleList();
  if (!list || PartitionNo == 0 || PartitionNo > static_cast<uint32_t>(list->Count())) return nullptr;
  return list->GetItem(static_cast<int>(PartitionNo - 1));
}

// ---- Auto-arm time ------------------------------------------------------------------------------

void TVentrimaPanel_VU::FillPartitionAutoArmTimes() {
  if (!FPartitionList) return;
  // One two-byte buffer, hour then minute, serves all partitions. A read that does not return 2 is
  // skipped, so bytes left from an earlier partition are not taken for this one.
  TValuesArray values(2, 0);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(FPartitionList->Count()); ++n) {
    TKRNPartition* partition = KRNPartition(n);
    if (!partition || ReadField(fields::kPartitionAutoArmTime, n, values) != 2) continue;
    // Bytes that are no time of day leave the partition's present time alone: 23 and 59 are taken
    // as 23:59, while 24 and 0 are ignored.
    if (values[0] < 24 && values[1] < 60) partition->SetAutoArmingTime(ventrima::TimeOfDay(values[0], values[1]));
  }
}

void TVentrimaPanel_VU::SetPartitionAutoArmTime(uint32_t PartitionNo, platform::DateTime Value) {
  TKRNPartition* partition = KRNPartition(PartitionNo);
  if (!partition) return;
  // An unchanged value ends the call before the image is touched. This differs from
  // WritePartitionScheduleField, where the same test only guards the copies in the model.
  if (SkipsUnchangedValues() && partition->AutoArmingTime() == Value) return;
  partition->SetAutoArmingTime(Value);
  WriteField(fields::kPartitionAutoArmTime, PartitionNo, ventrima::TimeOfDayBytes(Value));
}

// ---- Schedules ----------------------------------------------------------------------------------

void TVentrimaPanel_VU::ReadPartitionSchedules(TPartitionScheduleKind Kind) {
  if (!FPartitionList) return;
  TValuesArray record(ventrima::kScheduleRecordBytes, 0);
  for (uint32_t n = 1; n <= static_cast<uint32_t>(FPartitionList->Count()); ++n) {
    if (ReadField(FieldOf(Kind), n, record) != static_cast<int32_t>(ventrima::kScheduleRecordBytes)) continue;
    for (TPanelSchedule* copy : {PartitionSchedule(Kind, n), PartitionScheduleItem(Kind, n)})
      if (copy) ventrima::DecodeScheduleRecord(record, copy->ScheduleIntervalA(), copy->ScheduleIntervalB());
  }
}

void TVentrimaPanel_VU::FillPartitionAutoArmSchedules() { ReadPartitionSchedules(TPartitionScheduleKind::AutoArm); }
void TVentrimaPanel_VU::FillPartitionAutoDisarmSchedules() { ReadPartitionSchedules(TPartitionScheduleKind::AutoDisarm); }
// Runs the base class reader with the kind whose copies come from the OLA versions of
// PartitionSchedule and PartitionScheduleItem.
void TVentrimaPanel_OLA::FillPartitionNoMovementSchedules() { ReadPartitionSchedules(TPartitionScheduleKind::NoMovement); }

// The VU panel leaves both copies as they are when either already holds the value; the record
// is written in any case.
void TVentrimaPanel_VU::WritePartitionScheduleField(TPartitionScheduleKind Kind, uint32_t PartitionNo,
                                                    TScheduleRecordField Field, const platform::DateTime* Time,
                                                    const TDaysSchedules* Days) {
  // Numbers run from 1 to the count of partitions; anything else is dropped before the model or
  // the image is touched.
  if (!FPartitionList || PartitionNo == 0 || PartitionNo > static_cast<uint32_t>(FPartitionList->Count())) return;
  TPanelSchedule* own = PartitionSchedule(Kind, PartitionNo);
  TPanelSchedule* item = PartitionScheduleItem(Kind, PartitionNo);
  if (!SkipsUnchangedValues() || (!Holds(own, Field, Time, Days) && !Holds(item, Field, Time, Days))) {
    Store(own, Field, Time, Days);
    Store(item, Field, Time, Days);
  }
  const TVentrimaField& field = FieldOf(Kind);
  // The record holds both intervals with their times and days, and this call changes one value.
  // The stored record is read first so that the other five survive the write. If a full record
  // cannot be read, for instance because the field has no map and ReadField returns 0, nothing is
  // encoded over the zeros of the buffer and nothing is written.
  TValuesArray record(ventrima::kScheduleRecordBytes, 0);
  if (ReadField(field, PartitionNo, record) != static_cast<int32_t>(ventrima::kScheduleRecordBytes)) return;
  if (Days)
    ventrima::EncodeScheduleDays(record, Field, *Days);
  else
    ventrima::EncodeScheduleTime(record, Field, *Time);
  WriteField(field, PartitionNo, record);
}

void TVentrimaPanel_VU::WritePartitionSchedule(TPartitionScheduleKind Kind, uint32_t PartitionNo,
                                               const TPanelSchedule& Schedule) {
  // The values are copied into arrays first, since the field writer takes pointers and the copies
  // stay put while it stores into the model.
  const TIntervalSchedule& a = Schedule.ScheduleIntervalA();
  const TIntervalSchedule& b = Schedule.ScheduleIntervalB();
  const platform::DateTime times[] = {a.Schedule_StartTime(), a.Schedule_EndTime(), b.Schedule_StartTime(),
                                      b.Schedule_EndTime()};
  const TDaysSchedules days[] = {a.DaysSchedules(), b.DaysSchedules()};
  // Each call reads the record, changes its own value and writes it back, so each builds on the
  // result of the one before. After six calls the record holds the whole schedule.
  WritePartitionScheduleField(Kind, PartitionNo, TScheduleRecordField::StartA, &times[0], nullptr);
  WritePartitionScheduleField(Kind, PartitionNo, TScheduleRecordField::EndA, &times[1], nullptr);
  WritePartitionScheduleField(Kind, PartitionNo, TScheduleRecordField::StartB, &times[2], nullptr);
  WritePartitionScheduleField(Kind, PartitionNo, TScheduleRecordField::EndB, &times[3], nullptr);
  WritePartitionScheduleField(Kind, PartitionNo, TScheduleRecordField::DaysA, nullptr, &days[0]);
  WritePartitionScheduleField(Kind, PartitionNo, TScheduleRecordField::DaysB, nullptr, &days[1]);
}

// A null schedule is ignored and clears nothing.
void TVentrimaPanel_VU::SetPartitionAutoArmSchedule(uint32_t PartitionNo, TPanelSchedule* Value) {
  if (Value) WritePartitionSchedule(TPartitionScheduleKind::AutoArm, PartitionNo, *Value);
}
void TVentrimaPanel_VU::SetPartitionAutoDisarmSchedule(uint32_t PartitionNo, TPanelSchedule* Value) {
  if (Value) WritePartitionSchedule(TPartitionScheduleKind::AutoDisarm, PartitionNo, *Value);
}
void TVentrimaPanel_OLA::SetPartitionNoMovementSchedule(uint32_t PartitionNo, TPanelSchedule* Schedule) {
  if (Schedule) WritePartitionSchedule(TPartitionScheduleKind::NoMovement, PartitionNo, *Schedule);
}

// Value is a by-value parameter, so its address is good for the whole call. Kind and Field are
// bare enumerator names, completed by the prefixes in the body.
#define HRVS_SCHEDULE_TIME_WRITER(Class, Writer, Kind, Field)                   \
  void Class::Writer(uint32_t PartitionNo, platform::DateTime Value) {          \
    WritePartitionScheduleField(TPartitionScheduleKind::Kind, PartitionNo, TScheduleRecordField::Field, &Value, nullptr); \
  }
#define HRVS_SCHEDULE_DAYS_WRITER(Class, Writer, Kind, Field)                   \
  void Class::Writer(uint32_t PartitionNo, TDaysSchedules Value) {              \
    WritePartitionScheduleField(TPartitionScheduleKind::Kind, PartitionNo, TScheduleRecordField::Field, nullptr, &Value); \
  }

// This line, for example, defines SetPartitionAutoArmStartA: called with partition 3 and 22:00, it
// changes the start of interval A in that partition's auto-arm schedule and keeps the end, the
// days and interval B.
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoArmStartA, AutoArm, StartA)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoArmEndA, AutoArm, EndA)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoArmStartB, AutoArm, StartB)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoArmEndB, AutoArm, EndB)
HRVS_SCHEDULE_DAYS_WRITER(TVentrimaPanel_VU, SetPartitionAutoArmDaysA, AutoArm, DaysA)
HRVS_SCHEDULE_DAYS_WRITER(TVentrimaPanel_VU, SetPartitionAutoArmDaysB, AutoArm, DaysB)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoDisarmStartA, AutoDisarm, StartA)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoDisarmEndA, AutoDisarm, EndA)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoDisarmStartB, AutoDisarm, StartB)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_VU, SetPartitionAutoDisarmEndB, AutoDisarm, EndB)
HRVS_SCHEDULE_DAYS_WRITER(TVentrimaPanel_VU, SetPartitionAutoDisarmDaysA, AutoDisarm, DaysA)
HRVS_SCHEDULE_DAYS_WRITER(TVentrimaPanel_VU, SetPartitionAutoDisarmDaysB, AutoDisarm, DaysB)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_OLA, SetPartitionNoMovementStartA, NoMovement, StartA)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_OLA, SetPartitionNoMovementEndA, NoMovement, EndA)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_OLA, SetPartitionNoMovementStartB, NoMovement, StartB)
HRVS_SCHEDULE_TIME_WRITER(TVentrimaPanel_OLA, SetPartitionNoMovementEndB, NoMovement, EndB)
HRVS_SCHEDULE_DAYS_WRITER(TVentrimaPanel_OLA, SetPartitionNoMovementDaysA, NoMovement, DaysA)
HRVS_SCHEDULE_DAYS_WRITER(TVentrimaPanel_OLA, SetPartitionNoMovementDaysB, NoMovement, DaysB)

#undef HRVS_SCHEDULE_DAYS_WRITER
#undef HRVS_SCHEDULE_TIME_WRITER

// ---- List setters -------------------------------------------------------------------------------

namespace {

// Each schedule of Value: the panel's item at its position takes its used flag, then Write
// hands it on by its number.
void WriteScheduleList(TPanelScheduleList* Value, TPanelScheduleList* Own,
                       const std::function<void(uint32_t, const TPanelSchedule&)>& Write) {
  if (!Value) return;
  for (int p = 0; p < Value->Count(); ++p) {
    TPanelSchedule* schedule = Value->GetItem(p);
    if (!schedule) continue;
    // The flag is set here because WritePartitionSchedule passes on only times and days. Value may
    // be longer than the panel's list; the surplus schedules set no flag but still go to Write.
    if (Own && p < Own->Count())
      if (TPanelSchedule* item = Own->GetItem(p)) item->SetUsed(schedule->Used());
    // The number comes from the schedule, not from its position: one at index 0 with ScheduleID 3
    // is written to partition 3. Numbers outside the partition list are dropped by
    // WritePartitionScheduleField.
    Write(schedule->ScheduleID(), *schedule);
  }
}

}  // namespace

void TVentrimaPanel_VU::SetPartitionArmScheduleList(TPartitionArmScheduleList* Value) {
  // The lambda is run before WriteScheduleList returns, so capturing this is enough to keep it
  // valid.
  WriteScheduleList(Value, GetPartitionArmScheduleList(), [this](uint32_t n, const TPanelSchedule& s) {
    WritePartitionSchedule(TPartitionScheduleKind::AutoArm, n, s);
  });
}

void TVentrimaPanel_VU::SetPartitionDisarmScheduleList(TPartitionDisarmScheduleList* Value) {
  WriteScheduleList(Value, GetPartitionDisarmScheduleList(), [this](uint32_t n, const TPanelSchedule& s) {
    WritePartitionSchedule(TPartitionScheduleKind::AutoDisarm, n, s);
  });
}

void TVentrimaPanel_OLA::SetPartitionNoMovementScheduleList(TPartitionNoMovementScheduleList* Value) {
  WriteScheduleList(Value, GetPartitionNoMovementScheduleList(), [this](uint32_t n, const TPanelSchedule& s) {
    WritePartitionSchedule(TPartitionScheduleKind::NoMovement, n, s);
  });
}

}  // namespace panel
