// The unattended work an account carries, as stored with it: its scheduled task and its
// batch operation with the batch's history. Object-model items; the account's storage
// decides how they are stored.
#pragma once

#include <cstdint>
#include <string>

#include "netmsg/object_model/halvion_object.h"
#include "platform/clock.h"
#include "platform/guid.h"

namespace comm {

enum class TScheduleEventType : uint8_t { et_None, et_NewEventsOnly, et_AllEvents, et_Last100Events, et_Last256Events };
enum class TScheduleProgrammingType : uint8_t {
  pt_None,
  pt_PanelToPc,
  pt_PanelAndModuleToPc,
  pt_PcToPanel,
  pt_PcToPanel_WithoutUserCodes,
  pt_PcToPanelAndModules,
};
enum class TBatchStatus : uint8_t {
  bs_None, bs_InProgress, bs_Ok, bs_Failed, bs_Retry, bs_Started, bs_Completed, bs_Aborted, bs_Pending,
};

// The scheduled task of an account. Each setter stores a different value and marks the
// object changed; an equal value changes nothing.
class TAccountSchedulingTask : public foundation::THalvionObject {
  NX_CLASS(TAccountSchedulingTask, foundation::THalvionObject)
 public:
  TAccountSchedulingTask();

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  platform::DateTime DateCompleted() const { return FDateCompleted; }
  void SetDateCompleted(platform::DateTime Value);
  TScheduleEventType EventType() const { return FEventType; }
  void SetEventType(TScheduleEventType Value);
  int32_t MaxRery() const { return FMaxRery; }
  int32_t NbRetry() const { return FNbRetry; }
  void SetNbRetry(int32_t Value);
  TScheduleProgrammingType ProgrammingType() const { return FProgrammingType; }
  void SetProgrammingType(TScheduleProgrammingType Value);
  const platform::Guid& ScheduleGuid() const { return FScheduleGuid; }
  void SetScheduleGuid(const platform::Guid& Value);
  std::string Progress;
  TBatchStatus Status = TBatchStatus::bs_None;

  // The base part, then, from another scheduling task, its object GUID and every field.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FActive = false;
  platform::DateTime FDateCompleted = 0;
  TScheduleEventType FEventType = TScheduleEventType::et_None;
  int32_t FMaxRery = 3;
  int32_t FNbRetry = 0;
  TScheduleProgrammingType FProgrammingType = TScheduleProgrammingType::pt_None;
  platform::Guid FScheduleGuid;
};

// One past run of a batch operation.
class TItemBatchHistory : public foundation::THalvionObject {
  NX_CLASS(TItemBatchHistory, foundation::THalvionObject)
 public:
  TItemBatchHistory();

  platform::DateTime StartDate = 0;  // all three the time of creation
  platform::DateTime StartTime = 0;
  platform::DateTime EndTime = 0;
  TScheduleEventType EventType = TScheduleEventType::et_None;
  TScheduleProgrammingType ProgrammingType = TScheduleProgrammingType::pt_None;
  TBatchStatus Status = TBatchStatus::bs_None;
  std::string Description;
};

class TBatchHistory : public foundation::THalvionObjectList {
  NX_CLASS(TBatchHistory, foundation::THalvionObjectList)
 public:
  TBatchHistory();
  TItemBatchHistory* GetItem(int Index) const override;
  using foundation::THalvionObjectList::SetItem;
  void SetItem(int Index, std::unique_ptr<TItemBatchHistory> AObject);
};

// The batch operation of an account.
class TAccountBatch : public foundation::THalvionObject {
  NX_CLASS(TAccountBatch, foundation::THalvionObject)
 public:
  TAccountBatch();
  ~TAccountBatch() override;

  bool Active() const { return FActive; }
  void SetActive(bool Value);
  TScheduleEventType EventType() const { return FEventType; }
  void SetEventType(TScheduleEventType Value);
  TScheduleProgrammingType ProgrammingType() const { return FProgrammingType; }
  void SetProgrammingType(TScheduleProgrammingType Value);
  TBatchHistory& BatchHistory() { return *FBatchHistory; }
  const TBatchHistory& BatchHistory() const { return *FBatchHistory; }
  std::string Progress;
  TBatchStatus Status = TBatchStatus::bs_None;

  // The base part, then, from another batch, its object GUID and the fields; never the
  // history.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  bool FActive = false;
  TScheduleEventType FEventType = TScheduleEventType::et_None;
  TScheduleProgrammingType FProgrammingType = TScheduleProgrammingType::pt_None;
  std::unique_ptr<TBatchHistory> FBatchHistory;
};

}  // namespace comm
