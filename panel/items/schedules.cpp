/*
 * Holds a panel's time schedules: windows with a start, an end and days, the schedules that own
 * them, and the lists that create, copy, search and load the schedules. A window reports content
 * upward by marking its owner used, and records edits through its own changed flag. Setters do
 * this bookkeeping, while Assign writes fields directly and leaves it to the caller. A time of 0
 * means no time, yet a new window starts at the current time, so a reader that relies on zeros
 * must clear the windows first. The packing routines turn times and day sets into bytes.
 */
#include "panel/items/schedules.h"

#include "foundation/cached_cast.h"
#include "foundation/errors.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"
#include "panel/options/option_group.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

namespace panel {

NX_DEFINE_CLASS(TTimeSchedule, NX_PROP_RW(Schedule_StartTime, Schedule_StartTime, SetSchedule_StartTime),
                NX_PROP_RW(Schedule_EndTime, Schedule_EndTime, SetSchedule_EndTime))
NX_DEFINE_CLASS(TIntervalSchedule, NX_PROP_RW(DaysSchedules, DaysSchedules, SetDaysSchedules))
NX_DEFINE_CLASS(TPanelSchedule, NX_PROP_RW(ScheduleID, ScheduleID, SetScheduleID),
                NX_PROP_RW(ScheduleLabel, ScheduleLabel, SetScheduleLabel),
                NX_PROP_AS("ScheduleIntervalA", FScheduleIntervalA), NX_PROP_AS("ScheduleIntervalB", FScheduleIntervalB))
NX_DEFINE_CLASS(TPanelAccessSchedule, NX_PROP_RW(BackupSchedule, BackupSchedule, SetBackupSchedule),
                NX_PROP_RW(IsPrimary, IsPrimary, SetIsPrimary))
NX_DEFINE_CLASS(TSolvanta_PanelSchedule)
NX_DEFINE_CLASS(TPanelScheduleList)
NX_DEFINE_CLASS(TAccessScheduleList)
NX_DEFINE_CLASS(TPartitionArmScheduleList)
NX_DEFINE_CLASS(TPartitionDisarmScheduleList)
NX_DEFINE_CLASS(TPartitionNoMovementScheduleList)
NX_DEFINE_CLASS(TUnlockDoorScheduleList)
NX_DEFINE_CLASS(TSolvantaScheduleList)

namespace {

// Folds case for ASCII characters only, which also keeps the argument of tolower in its valid
// range; other characters must match exactly. An empty prefix matches any text.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char16_t a = text[i] < 128 ? static_cast<char16_t>(std::tolower(text[i])) : text[i];
    const char16_t b = prefix[i] < 128 ? static_cast<char16_t>(std::tolower(prefix[i])) : prefix[i];
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// ---- Packing routines ----------------------------------------------------------------------------

namespace {

// The milliseconds into its day of a time well inside the calendar's years, counted as
// DecodeDateTime counts them (rounded to the millisecond; before day 0 the fraction's
// magnitude), without its date arithmetic, which the hour and minute do not need: a list's
// writer encodes every time its schedules hold. False for a value near or past the
// calendar's ends or no number, which DecodeDateTime then takes.
bool MsOfDay(platform::DateTime Value, int64_t& Ms) {
  // 0001-01-01 is day -693593 and 9999-12-31 day 2958465: a day's margin at each end keeps
  // the rounding inside the years DecodeDateTime accepts.
  if (!(Value > -693592.0 && Value < 2958464.0)) return false;
  constexpr int64_t kMsPerDay = 86'400'000;
  // The remainder keeps the sign of the value, hence the outer llabs. For -1.25 the product is
  // -108,000,000, the remainder -21,600,000 and the result 21,600,000, which is 06:00. Rounding
  // comes before the remainder, so a time that rounds up to midnight becomes 0 and not a 24th
  // hour.
  Ms = std::llabs(std::llround(Value * static_cast<double>(kMsPerDay)) % kMsPerDay);
  return true;
}

}  // namespace

uint8_t GetHourOfTime(platform::DateTime Value) {
  // For 0.75 the milliseconds are 64,800,000, which gives hour 18. The result lies in 0 to 23, so
  // the cast loses nothing.
  if (int64_t ms = 0; MsOfDay(Value, ms)) return static_cast<uint8_t>(ms / 3'600'000);
  return static_cast<uint8_t>(platform::DecodeDateTime(Value).hour);
}

uint8_t GetMinuteOfTime(platform::DateTime Value) {
  // Whole minutes of the day, then the part within the hour: 66,600,000 ms is minute 1110, and
  // 1110 % 60 gives 30, for 18:30.
  if (int64_t ms = 0; MsOfDay(Value, ms)) return static_cast<uint8_t>(ms / 60'000 % 60);
  return static_cast<uint8_t>(platform::DecodeDateTime(Value).minute);
}

// All eight bits pass through in both directions, so this and ByteToBitSet undo each other
// exactly.
uint8_t BitSetToByte(TDaysSchedules Value) { return Value.Bits; }

TDaysSchedules ByteToBitSet(uint8_t Value) { return TDaysSchedules::FromBits(Value); }

// Seven weekdays need seven bits; bit 7 is dropped here and in ByteToWeekDays, so 0xFF comes back
// as 0x7F.
uint8_t WeekDaysToByte(TSetWeekDays Value) { return static_cast<uint8_t>(Value.Bits & 0x7F); }

TSetWeekDays ByteToWeekDays(uint8_t Value) { return TSetWeekDays::FromBits(static_cast<uint8_t>(Value & 0x7F)); }

// ---- Windows -------------------------------------------------------------------------------------

TTimeSchedule::TTimeSchedule() : FStartTime(platform::Now()), FEndTime(FStartTime) {}

void TTimeSchedule::MarkOwnerUsed() {
  // The owners of the windows are nearly all of one class (a list's schedules).
  static foundation::TCastCache seen;
  // An owner that is not a TCustomHalvionObject is passed over. The flag is only ever raised from
  // here: clearing a window does not take it back.
  if (auto* item = foundation::CachedDownCast<foundation::TCustomHalvionObject>(Owner(), seen)) item->SetUsed(true);
}

// Stores the times without marking anything, so that SetWindow can combine several changes into
// one notice. A null pointer keeps the held time. The result tells whether anything was stored;
// Used is raised by a nonzero new time and never lowered, so the caller must initialise it.
bool TTimeSchedule::StoreTimes(const platform::DateTime* Start, const platform::DateTime* End, bool& Used) {
  bool stored = false;
  for (auto [value, held] : {std::pair{Start, &FStartTime}, std::pair{End, &FEndTime}}) {
    if (!value || *value == *held) continue;
    *held = *value;
    stored = true;
    Used = Used || *value != 0;
  }
  return stored;
}

void TTimeSchedule::SetSchedule_StartTime(platform::DateTime Value) {
  if (Value == FStartTime) return;
  FStartTime = Value;
  // A time going back to 0 still counts as a change, but not as use of the schedule. SetChanged
  // comes last, once the new time and the owner's flag are in place.
  if (Value != 0) MarkOwnerUsed();
  SetChanged(true);
}

void TTimeSchedule::SetSchedule_EndTime(platform::DateTime Value) {
  if (Value == FEndTime) return;
  FEndTime = Value;
  if (Value != 0) MarkOwnerUsed();
  SetChanged(true);
}

void TTimeSchedule::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TTimeSchedule*>(&Source)) {
    // Written past the setters, so a copy marks neither the owner used nor the window changed
    // through these lines; TPanelSchedule::SetWindow does both after its Assign.
    FStartTime = source->FStartTime;
    FEndTime = source->FEndTime;
  }
}

void TIntervalSchedule::SetDaysSchedules(TDaysSchedules Value) {
  if (Value == FDaysSchedules) return;
  FDaysSchedules = Value;
  // An empty day set is a change like any other but gives the owner no reason to count as used.
  if (!Value.Empty()) MarkOwnerUsed();
  SetChanged(true);
}

void TIntervalSchedule::SetWindow(const platform::DateTime* Start, const platform::DateTime* End,
                                  TDaysSchedules Days) {
  bool used = false;
  // Does the work of three setters with at most one owner mark and one change notice at the end,
  // instead of up to three of each.
  bool changed = StoreTimes(Start, End, used);
  // Emptied, then set: a change when the held days or the new ones are not empty.
  if (!FDaysSchedules.Empty() || !Days.Empty()) changed = true;
  FDaysSchedules = Days;
  if (!Days.Empty()) used = true;
  if (used) MarkOwnerUsed();
  if (changed) SetChanged(true);
}

bool TIntervalSchedule::HasContent() const {
  // A newly built window has content by this test, because its constructor sets both times to the
  // current time; it is empty only after both are set to 0 and no day is selected.
  return !FDaysSchedules.Empty() || Schedule_StartTime() != 0 || Schedule_EndTime() != 0;
}

void TIntervalSchedule::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TIntervalSchedule*>(&Source)) FDaysSchedules = source->FDaysSchedules;
}

bool TIntervalSchedule::IsDifferent(const foundation::THalvionObject* Source) const {
  if (inherited::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TIntervalSchedule*>(Source);
  // Once the base finds no difference, a source that is not an interval schedule, including null,
  // counts as not different.
  if (!source) return false;
  return !(FDaysSchedules == source->FDaysSchedules) || Schedule_StartTime() != source->Schedule_StartTime() ||
         Schedule_EndTime() != source->Schedule_EndTime();
}

// ---- TPanelSchedule ------------------------------------------------------------------------------

void ClearWindowTimes(TPanelSchedule& Schedule) {
  // Uses the setters, so a window that held a time is marked changed, but its owner is not marked
  // used. The days are left alone.
  for (TIntervalSchedule* window : {&Schedule.ScheduleIntervalA(), &Schedule.ScheduleIntervalB()}) {
    window->SetSchedule_StartTime(0);
    window->SetSchedule_EndTime(0);
  }
}

// The schedule owns its windows for its whole life and passes itself as their owner, which is how
// a window's MarkOwnerUsed reaches the schedule's used flag.
TPanelSchedule::TPanelSchedule()
    : FScheduleIntervalA(std::make_unique<TIntervalSchedule>(this)),
      FScheduleIntervalB(std::make_unique<TIntervalSchedule>(this)) {}

// The ID is stored in the item's No, with no comparison and no change mark. It is virtual, and
// TPanelAccessSchedule hangs its primary flag on it.
void TPanelSchedule::SetScheduleID(uint32_t Value) { No = Value; }

void TPanelSchedule::SetScheduleLabel(const std::u16string& Value) {
  if (StoreIfDifferent(FScheduleLabel, Value)) SetChanged(true);
}

void TPanelSchedule::SetWindow(TIntervalSchedule& Held, const TIntervalSchedule* Value) {
  // A null source, the window itself or an equal one leaves everything untouched, so no false
  // change is reported.
  if (!Value || &Held == Value || !Held.IsDifferent(Value)) return;
  Held.Assign(*Value);
  // Tested after the copy: taking over an empty window marks the schedule changed but not used.
  if (Held.HasContent()) SetUsed(true);
  SetChanged(true);
}

void TPanelSchedule::SetScheduleIntervalA(const TIntervalSchedule* Value) { SetWindow(*FScheduleIntervalA, Value); }

void TPanelSchedule::SetScheduleIntervalB(const TIntervalSchedule* Value) { SetWindow(*FScheduleIntervalB, Value); }

// The windows get the same handler as the schedule, so a change inside a window is not lost on the
// listener. The handler is moved only in the last call, because the earlier ones still need it.
void TPanelSchedule::SetOnChanged(foundation::TNotifyEvent Handler) {
  FScheduleIntervalA->SetOnChanged(Handler);
  FScheduleIntervalB->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TPanelSchedule::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPanelSchedule*>(&Source)) {
    FScheduleLabel = source->FScheduleLabel;
    // The contents are copied into this schedule's own windows; the window objects are never
    // shared or replaced, so their owner and handler setup is not swapped out.
    FScheduleIntervalA->Assign(*source->FScheduleIntervalA);
    FScheduleIntervalB->Assign(*source->FScheduleIntervalB);
  }
}

bool TPanelSchedule::IsDifferent(const foundation::THalvionObject* Source) const {
  if (foundation::THalvionObject::IsDifferent(Source)) return true;
  const auto* source = dynamic_cast<const TPanelSchedule*>(Source);
  if (!source) return false;
  return FScheduleLabel != source->FScheduleLabel || FScheduleIntervalA->IsDifferent(source->FScheduleIntervalA.get()) ||
         FScheduleIntervalB->IsDifferent(source->FScheduleIntervalB.get());
}

// ---- TPanelAccessSchedule ------------------------------------------------------------------------

void TPanelAccessSchedule::SetBackupSchedule(uint32_t Value) {
  if (StoreIfDifferent(FBackupSchedule, Value)) SetChanged(true);
}

void TPanelAccessSchedule::SetIsPrimary(bool Value) {
  if (StoreIfDifferent(FIsPrimary, Value)) SetChanged(true);
}

void TPanelAccessSchedule::SetScheduleID(uint32_t Value) {
  inherited::SetScheduleID(Value);
  // Numbers up to 17 make the schedule primary, 18 and above do not. Each call sets the flag anew,
  // so a value given through SetIsPrimary lasts only until the next ID is set.
  SetIsPrimary(Value < 18);
}

void TPanelAccessSchedule::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPanelAccessSchedule*>(&Source)) {
    FBackupSchedule = source->FBackupSchedule;
    // Taken as held, not derived again from the number, so a flag set by hand survives the copy.
    FIsPrimary = source->FIsPrimary;
  }
}

// ---- TSolvanta_PanelSchedule ---------------------------------------------------------------------

TSolvanta_PanelSchedule::TSolvanta_PanelSchedule()
    : FScheduleIntervalC(std::make_unique<TIntervalSchedule>(this)),
      FScheduleIntervalD(std::make_unique<TIntervalSchedule>(this)) {
  // A starting number written straight to No; TSolvantaScheduleList::AddNewItem replaces it with
  // the list's next ID.
  No = 256;
}

void TSolvanta_PanelSchedule::SetHolidays(int Index, uint32_t Value) {
  // Index is used as it comes, so callers must keep it within the bounds of FHolidays.
  if (StoreIfDifferent(FHolidays[Index], Value)) SetChanged(true);
}

void TSolvanta_PanelSchedule::SetScheduleIntervalC(const TIntervalSchedule* Value) {
  SetWindow(*FScheduleIntervalC, Value);
}

void TSolvanta_PanelSchedule::SetScheduleIntervalD(const TIntervalSchedule* Value) {
  SetWindow(*FScheduleIntervalD, Value);
}

// Takes over the content of another schedule while keeping this one's identity, number and label:
// copying schedule 7 into schedule 3 leaves a schedule 3 with the windows and holidays of 7. Null
// or another schedule class returns false and changes nothing.
bool TSolvanta_PanelSchedule::CopyFrom(const TPanelSchedule* Source) {
  if (!dynamic_cast<const TSolvanta_PanelSchedule*>(Source)) return false;
  const TItemIdentity identity(*this);
  // The own label has to be saved before Assign overwrites it, and at most 255 characters are
  // kept: a label of 300 comes back shortened.
  const std::u16string label = FScheduleLabel.substr(0, 255);
  Assign(*Source);
  identity.Restore(*this);
  SetScheduleID(identity.No);
  SetScheduleLabel(label);
  return true;
}

void TSolvanta_PanelSchedule::SetOnChanged(foundation::TNotifyEvent Handler) {
  // Only the two windows added by this class are handled here; the inherited call reaches A, B and
  // the schedule itself.
  FScheduleIntervalC->SetOnChanged(Handler);
  FScheduleIntervalD->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void TSolvanta_PanelSchedule::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_PanelSchedule*>(&Source)) {
    // All holiday slots are copied in one go, without the change marks SetHolidays would make.
    std::copy(std::begin(source->FHolidays), std::end(source->FHolidays), std::begin(FHolidays));
    FScheduleIntervalC->Assign(*source->FScheduleIntervalC);
    FScheduleIntervalD->Assign(*source->FScheduleIntervalD);
  }
}

// ---- Lists ---------------------------------------------------------------------------------------

TPanelScheduleList::TPanelScheduleList() { SetClassRef(&TPanelSchedule::StaticClassInfo()); }

foundation::THalvionObject* TPanelScheduleList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* schedule = dynamic_cast<TPanelSchedule*>(item)) {
    // Passing No back looks idle, but the setter is virtual: for a TPanelAccessSchedule it also
    // settles the primary flag.
    schedule->SetScheduleID(schedule->No);
    schedule->SetScheduleLabel(NumberedLabel(400, "Schedule", schedule->No, ""));
  }
  return item;
}

void TPanelScheduleList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  // The schedules' own fields are taken over only from another schedule list; a different kind of
  // list gets just the base copy.
  if (dynamic_cast<const TPanelScheduleList*>(Source))
    AssignItemsFrom(*this, *Source, foundation::THalvionObject::StaticClassInfo());
}

void TPanelScheduleList::SyncList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  SyncItemsFrom(*this, *Source, TPanelSchedule::StaticClassInfo());
}

// A linear search in list order: the first match wins, null entries are skipped, and no match
// gives null. The pointer refers to the list's own item.
TPanelSchedule* TPanelScheduleList::GetSchedule(const platform::Guid& Guid) const {
  for (int k = 0; k < Count(); ++k)
    if (TPanelSchedule* schedule = GetItem(k); schedule && schedule->Guid() == Guid) return schedule;
  return nullptr;
}

TPanelSchedule* TPanelScheduleList::GetSchedule(uint32_t Number) const {
  for (int k = 0; k < Count(); ++k)
    if (TPanelSchedule* schedule = GetItem(k); schedule && schedule->ScheduleID() == Number) return schedule;
  return nullptr;
}

TAccessScheduleList::TAccessScheduleList() { SetClassRef(&TPanelAccessSchedule::StaticClassInfo()); }

foundation::THalvionObject* TAccessScheduleList::AddNewItem() {
  // The parent has already labelled the item "Schedule" with its number; the label set below
  // replaces it with the access wording.
  foundation::THalvionObject* item = TPanelScheduleList::AddNewItem();
  if (auto* schedule = dynamic_cast<TPanelSchedule*>(item)) {
    schedule->SetScheduleID(schedule->No);
    schedule->SetScheduleLabel(NumberedLabel(401, "Access Schedule", schedule->No, ""));
  }
  return item;
}

uint32_t TAccessScheduleList::GetNextID() const { return NextFreeItemNumber(*this); }

void TAccessScheduleList::UpdateLabels(bool resetLabels) {
  for (int k = 0; k < Count(); ++k) {
    TPanelSchedule* schedule = GetItem(k);
    if (!schedule) continue;
    const std::u16string& label = schedule->ScheduleLabel();
    // Without resetLabels only empty or default-looking labels are renewed. "access schedule 5" is
    // rewritten, and so is any longer text with that beginning, while "Front door" stays.
    if (resetLabels || label.empty() || StartsWithNoCase(label, u"Access Schedule"))
      schedule->SetScheduleLabel(NumberedLabel(401, "Access Schedule", schedule->ScheduleID()));
  }
}

TPanelAccessSchedule* TAccessScheduleList::GetAccessSchedule(uint32_t Number) const {
  // The number decides first and the class second: if the first schedule with this number is of
  // another class, the result is null.
  return dynamic_cast<TPanelAccessSchedule*>(GetSchedule(Number));
}

void TAccessScheduleList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TAccessScheduleList::LoadFromStream(foundation::TStream& Stream) {
  // The list is emptied before anything is read, so a stream written for another list class leaves
  // it empty rather than with its old items.
  Clear();
  foundation::THVXReader reader(Stream);
  reader.ReadSignature();
  if (reader.ReadString() != ClassName()) return;
  Clear();
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const netmsg::TClassInfo* info = netmsg::FindClass(reader.ReadString());
    // Only schedules of this list's kind are made; any other name is passed over like an
    // unregistered one.
    if (!info || !info->InheritsFrom(TPanelAccessSchedule::StaticClassInfo())) continue;
    std::unique_ptr<netmsg::TPersistent> object = info->CreateInstance();
    // The cast needs no runtime check, because the class test above let only descendants of
    // TPanelAccessSchedule through.
    auto& schedule = static_cast<TPanelAccessSchedule&>(*object);
    // The writer leaves out times that are 0: a window starts from 0, not from the time
    // of loading, so that what was saved reads back.
    ClearWindowTimes(schedule);
    {
      // The guard covers the reading of one schedule only and ends with the inner block, so
      // nesting does not add up from item to item.
      netmsg::TPSReader::NestingGuard guard(reader);
      schedule.Read_Data(reader);
    }
    // Ownership passes to the list after the schedule is fully read; if reading throws, the
    // half-filled object is destroyed and never joins the list.
    Add(std::move(object));
  }
  reader.ReadListEnd();
}

TSolvantaScheduleList::TSolvantaScheduleList() { SetClassRef(&TSolvanta_PanelSchedule::StaticClassInfo()); }

foundation::THalvionObject* TSolvantaScheduleList::AddNewItem() {
  foundation::THalvionObject* item = TPanelScheduleList::AddNewItem();
  // Runs after the parent has numbered and labelled the item, so the list's next ID is the number
  // that stays. The label text is not rebuilt here.
  if (auto* schedule = dynamic_cast<TPanelSchedule*>(item)) schedule->SetScheduleID(GetNextID());
  return item;
}

void TSolvantaScheduleList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  TPanelScheduleList::CopyList(Source);
  // Taking over a list is not treated as an edit: the changed state raised while copying is reset,
  // which is why this must come last.
  ResetChanged();
}

}  // namespace panel
