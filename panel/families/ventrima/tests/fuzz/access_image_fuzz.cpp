// Any bytes as the access part of a VU image (doors, access levels, access schedules, backup
// links, holidays): read into the panel, the holidays written back from what was read and read
// again, which must give as many.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "panel/families/ventrima/schedule_record.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/items/holidays.h"

namespace {

// From the first door serial (13244) to the end of the month bitmaps (14375).
constexpr size_t kAccessStart = 13244;
constexpr size_t kAccessBytes = 14376 - kAccessStart;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  panel::TPanelPtr<panel::TVentrimaPanel_VU> panel = panel::CreatePanelObject<panel::TVentrimaPanel_VU>();
  panel->LocalNow = [] { return platform::EncodeDateTime(2027, 6, 15); };
  std::memcpy(panel->EEpromManager()->EEpromFile().Memory() + kAccessStart, data, std::min(size, kAccessBytes));
  panel->FillDoorGroup();
  panel->FillAccessScheduleGroup();
  panel->FillHolidays();
  const int holidays = panel->HolidayList()->Count();
  if (holidays > 12 * 31) __builtin_trap();
  panel->SetHolidayList(panel->HolidayList());
  panel->FillHolidays();
  if (panel->HolidayList()->Count() != holidays) __builtin_trap();

  panel::TPanelAccessSchedule schedule;
  panel::ventrima::DecodeScheduleRecord({data, std::min(size, panel::ventrima::kScheduleRecordBytes)},
                                        schedule.ScheduleIntervalA(), schedule.ScheduleIntervalB());
  return 0;
}
