/*
 * Holds an account's scheduled task and its batch operation, the latter with a list of past runs.
 * Setters of the task and the batch go through StoreChanged, which raises the object's changed
 * mark only for a real difference. Assign on both copies fields directly instead, after the base
 * part and a type check. The batch creates its history list when constructed and keeps owning it,
 * while the list's typed accessors wrap the general object list.
 */
#include "comm/site_info/account_batch_schedule.h"

namespace netmsg {
// The names stand in the order of the enumerators in the header, as in the two lists below;
// et_AllEvents is third in both. A new enumerator needs its name at the same place.
NX_ENUM_NAMES(comm::TScheduleEventType, "et_None", "et_NewEventsOnly", "et_AllEvents", "et_Last100Events",
              "et_Last256Events");
NX_ENUM_NAMES(comm::TScheduleProgrammingType, "pt_None", "pt_PanelToPc", "pt_PanelAndModuleToPc", "pt_PcToPanel",
              "pt_PcToPanel_WithoutUserCodes", "pt_PcToPanelAndModules");
NX_ENUM_NAMES(comm::TBatchStatus, "bs_None", "bs_InProgress", "bs_Ok", "bs_Failed", "bs_Retry", "bs_Started",
              "bs_Completed", "bs_Aborted", "bs_Pending");
}  // namespace netmsg

namespace comm {

NX_DEFINE_CLASS(TAccountSchedulingTask)
NX_DEFINE_CLASS(TItemBatchHistory, NX_PROP(StartDate), NX_PROP(StartTime), NX_PROP(EndTime), NX_PROP(EventType),
                NX_PROP(ProgrammingType), NX_PROP(Status), NX_PROP(Description))
NX_DEFINE_CLASS(TBatchHistory)
NX_DEFINE_CLASS(TAccountBatch)

namespace {

template <class T>
void StoreChanged(foundation::THalvionObject& Object, T& Field, const T& Value) {
  // The early return keeps the changed mark untouched: on a new task SetNbRetry(0) does nothing,
  // while SetNbRetry(1) stores 1 and marks the task.
  if (Field == Value) return;
  Field = Value;
  Object.SetChanged(true);
}

}  // namespace

TAccountSchedulingTask::TAccountSchedulingTask() : FScheduleGuid(platform::CreateGuid()) {}

void TAccountSchedulingTask::SetActive(bool Value) { StoreChanged(*this, FActive, Value); }
void TAccountSchedulingTask::SetDateCompleted(platform::DateTime Value) { StoreChanged(*this, FDateCompleted, Value); }
void TAccountSchedulingTask::SetEventType(TScheduleEventType Value) { StoreChanged(*this, FEventType, Value); }
void TAccountSchedulingTask::SetNbRetry(int32_t Value) { StoreChanged(*this, FNbRetry, Value); }
void TAccountSchedulingTask::SetProgrammingType(TScheduleProgrammingType Value) {
  StoreChanged(*this, FProgrammingType, Value);
}
void TAccountSchedulingTask::SetScheduleGuid(const platform::Guid& Value) { StoreChanged(*this, FScheduleGuid, Value); }

void TAccountSchedulingTask::Assign(const netmsg::TPersistent& Source) {
  THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TAccountSchedulingTask*>(&Source);
  // A source of another class has given only its base part by now.
  if (source == nullptr || source == this) return;
  SetGuid(source->Guid());
  FActive = source->FActive;
  FDateCompleted = source->FDateCompleted;
  FEventType = source->FEventType;
  FMaxRery = source->FMaxRery;
  FNbRetry = source->FNbRetry;
  FProgrammingType = source->FProgrammingType;
  // Replaces the GUID made in the constructor, so the copy carries the same schedule GUID as its
  // source.
  FScheduleGuid = source->FScheduleGuid;
  Progress = source->Progress;
  Status = source->Status;
}

TItemBatchHistory::TItemBatchHistory() {
  // The clock is read once, so the three times are exactly equal and a new run has zero length
  // until EndTime is set.
  const platform::DateTime now = platform::Now();
  StartDate = StartTime = EndTime = now;
}

TBatchHistory::TBatchHistory() { SetClassRef(&TItemBatchHistory::StaticClassInfo()); }

TItemBatchHistory* TBatchHistory::GetItem(int Index) const {
  // The checked cast answers null for an item of another class.
  return dynamic_cast<TItemBatchHistory*>(THalvionObjectList::GetItem(Index));
}

void TBatchHistory::SetItem(int Index, std::unique_ptr<TItemBatchHistory> AObject) {
  THalvionObjectList::SetItem(Index, std::unique_ptr<netmsg::TPersistent>(std::move(AObject)));
}

// The list exists from construction on because BatchHistory() dereferences the pointer without a
// test.
TAccountBatch::TAccountBatch() : FBatchHistory(std::make_unique<TBatchHistory>()) {}
TAccountBatch::~TAccountBatch() = default;

void TAccountBatch::SetActive(bool Value) { StoreChanged(*this, FActive, Value); }
void TAccountBatch::SetEventType(TScheduleEventType Value) { StoreChanged(*this, FEventType, Value); }
void TAccountBatch::SetProgrammingType(TScheduleProgrammingType Value) { StoreChanged(*this, FProgrammingType, Value); }

void TAccountBatch::Assign(const netmsg::TPersistent& Source) {
  THalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TAccountBatch*>(&Source);
  if (source == nullptr || source == this) return;
  SetGuid(source->Guid());
  FActive = source->FActive;
  FEventType = source->FEventType;
  FProgrammingType = source->FProgrammingType;
  Progress = source->Progress;
  Status = source->Status;
}

}  // namespace comm
