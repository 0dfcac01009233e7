// Schedules: a time window, a time window with a set of days, the two-window schedule of
// areas and doors, the access schedule with its primary/backup role, the four-window
// schedule of the record-based panels, the lists that hold them, and the routines with
// which module and keypad classes pack schedule times and days into single EEPROM bytes.
//
// Date-times are days since 30 December 1899 held as a double (the fraction is the time of
// day), as platform/clock.h gives them.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "netmsg/published_properties.h"
#include "platform/clock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

enum class TDaysSchedule : uint8_t {
  _daySunday, _dayMonday, _dayTuesday, _dayWednesday, _dayThursday, _dayFriday, _daySaturday, _dayHoliday,
};
using TDaysSchedules = netmsg::TNXSet<TDaysSchedule, uint8_t>;

enum class TWeekDays : uint8_t {
  _wdaySunday, _wdayMonday, _wdayTuesday, _wdayWednesday, _wdayThursday, _wdayFriday, _wdaySaturday,
};
using TSetWeekDays = netmsg::TNXSet<TWeekDays, uint8_t>;

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TDaysSchedule, "_daySunday", "_dayMonday", "_dayTuesday", "_dayWednesday", "_dayThursday",
              "_dayFriday", "_daySaturday", "_dayHoliday");
NX_ENUM_NAMES(panel::TWeekDays, "_wdaySunday", "_wdayMonday", "_wdayTuesday", "_wdayWednesday", "_wdayThursday",
              "_wdayFriday", "_wdaySaturday");
}  // namespace netmsg

namespace panel {

// ---- Packing routines ----------------------------------------------------------------------------
// Hour (0-23) and minute (0-59) of the time of day held in a date-time's fraction; the
// local time zone plays no part. A value that is not a date-time gives 0.
uint8_t GetHourOfTime(platform::DateTime Value);
uint8_t GetMinuteOfTime(platform::DateTime Value);
uint8_t BitSetToByte(TDaysSchedules Value);
TDaysSchedules ByteToBitSet(uint8_t Value);
// Bits 0 to 6; bit 7 clear / ignored.
uint8_t WeekDaysToByte(TSetWeekDays Value);
TSetWeekDays ByteToWeekDays(uint8_t Value);

// ---- Windows -------------------------------------------------------------------------------------

class TTimeSchedule : public foundation::THalvionObject {
  NX_CLASS(TTimeSchedule, foundation::THalvionObject)
 public:
  // Both times the local date and time now.
  TTimeSchedule();
  explicit TTimeSchedule(foundation::IHvxIntfBase* OwnerObject) : TTimeSchedule() { SetOwner(OwnerObject); }

  platform::DateTime Schedule_StartTime() const { return FStartTime; }
  platform::DateTime Schedule_EndTime() const { return FEndTime; }
  // A different time is stored; a time not zero makes the owning item used; then the
  // window is marked changed.
  void SetSchedule_StartTime(platform::DateTime Value);
  void SetSchedule_EndTime(platform::DateTime Value);

  void Assign(const netmsg::TPersistent& Source) override;

 protected:
  // Makes the owner used when it is an item (a TCustomHalvionObject).
  void MarkOwnerUsed();
  // Stores each given time that differs, without a mark; true when one did. Used is set when
  // a time so stored is not zero.
  bool StoreTimes(const platform::DateTime* Start, const platform::DateTime* End, bool& Used);

 private:
  platform::DateTime FStartTime;
  platform::DateTime FEndTime;
};

class TIntervalSchedule : public TTimeSchedule {
  NX_CLASS(TIntervalSchedule, TTimeSchedule)
 public:
  TIntervalSchedule() = default;
  explicit TIntervalSchedule(foundation::IHvxIntfBase* OwnerObject) : TTimeSchedule(OwnerObject) {}

  TDaysSchedules DaysSchedules() const { return FDaysSchedules; }
  // A different set is stored; a set not empty makes the owning item used; then marked.
  void SetDaysSchedules(TDaysSchedules Value);
  // A whole window as read from an image: each given time as its setter stores it, then the
  // days emptied and set to Days; the owner made used as those setters make it, and the
  // window marked once (one change notice) when any of them changed it.
  void SetWindow(const platform::DateTime* Start, const platform::DateTime* End, TDaysSchedules Days);
  // Holds a day, or a time that is not zero.
  bool HasContent() const;

  void Assign(const netmsg::TPersistent& Source) override;
  // The numbers; then, for another window with days, the day sets and both times.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 private:
  TDaysSchedules FDaysSchedules;
};

// ---- Schedules -----------------------------------------------------------------------------------

class TPanelSchedule : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelSchedule, foundation::TCustomHalvionObject)
 public:
  TPanelSchedule();
  explicit TPanelSchedule(foundation::IHvxIntfBase* OwnerObject) : TPanelSchedule() { SetOwner(OwnerObject); }

  uint32_t ScheduleID() const { return No; }
  // Stores a different number without marking.
  virtual void SetScheduleID(uint32_t Value);
  const std::u16string& ScheduleLabel() const { return FScheduleLabel; }
  virtual void SetScheduleLabel(const std::u16string& Value);
  TIntervalSchedule& ScheduleIntervalA() const { return *FScheduleIntervalA; }
  TIntervalSchedule& ScheduleIntervalB() const { return *FScheduleIntervalB; }
  // The held window takes a window that differs from it (the given one is not kept); a
  // window with content then makes the schedule used; marked changed. Nothing when equal
  // or missing.
  virtual void SetScheduleIntervalA(const TIntervalSchedule* Value);
  virtual void SetScheduleIntervalB(const TIntervalSchedule* Value);
  // Takes another schedule's programming keeping its own identity; false here.
  virtual bool CopyFrom(const TPanelSchedule* Source) { return false; }

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;
  // The numbers; then, for another schedule, the labels and windows A and B.
  bool IsDifferent(const foundation::THalvionObject* Source) const override;

 protected:
  void SetWindow(TIntervalSchedule& Held, const TIntervalSchedule* Value);

  std::u16string FScheduleLabel;
  std::unique_ptr<TIntervalSchedule> FScheduleIntervalA;
  std::unique_ptr<TIntervalSchedule> FScheduleIntervalB;
};

// Sets both times of windows A and B to 0 (a loader's start: the writer leaves out times
// that are 0, so a window read back must not keep the time it was created at).
void ClearWindowTimes(TPanelSchedule& Schedule);

class TPanelAccessSchedule : public TPanelSchedule {
  NX_CLASS(TPanelAccessSchedule, TPanelSchedule)
 public:
  TPanelAccessSchedule() = default;
  explicit TPanelAccessSchedule(foundation::IHvxIntfBase* OwnerObject) : TPanelSchedule(OwnerObject) {}

  uint32_t BackupSchedule() const { return FBackupSchedule; }
  void SetBackupSchedule(uint32_t Value);
  bool IsPrimary() const { return FIsPrimary; }
  void SetIsPrimary(bool Value);
  // Also: numbers 0 to 17 are primary schedules, 18 and above backups.
  void SetScheduleID(uint32_t Value) override;

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint32_t FBackupSchedule = 0;
  bool FIsPrimary = true;
};

class TSolvanta_PanelSchedule : public TPanelSchedule {
  NX_CLASS(TSolvanta_PanelSchedule, TPanelSchedule)
 public:
  // Number 256 until a list numbers it.
  TSolvanta_PanelSchedule();
  explicit TSolvanta_PanelSchedule(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_PanelSchedule() {
    SetOwner(OwnerObject);
  }

  uint32_t HolidaysA() const { return FHolidays[0]; }
  uint32_t HolidaysB() const { return FHolidays[1]; }
  uint32_t HolidaysC() const { return FHolidays[2]; }
  uint32_t HolidaysD() const { return FHolidays[3]; }
  void SetHolidaysA(uint32_t Value) { SetHolidays(0, Value); }
  void SetHolidaysB(uint32_t Value) { SetHolidays(1, Value); }
  void SetHolidaysC(uint32_t Value) { SetHolidays(2, Value); }
  void SetHolidaysD(uint32_t Value) { SetHolidays(3, Value); }
  TIntervalSchedule& ScheduleIntervalC() const { return *FScheduleIntervalC; }
  TIntervalSchedule& ScheduleIntervalD() const { return *FScheduleIntervalD; }
  virtual void SetScheduleIntervalC(const TIntervalSchedule* Value);
  virtual void SetScheduleIntervalD(const TIntervalSchedule* Value);

  // From another record schedule: everything but its own GUID, number, position, record
  // number and label (the label cut to 255 characters).
  bool CopyFrom(const TPanelSchedule* Source) override;
  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  // Adds the holidays and windows C and D; the comparison stays that of the base, so
  // neither takes part in it.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  void SetHolidays(int Index, uint32_t Value);
  uint32_t FHolidays[4] = {0, 0, 0, 0};
  std::unique_ptr<TIntervalSchedule> FScheduleIntervalC;
  std::unique_ptr<TIntervalSchedule> FScheduleIntervalD;
};

// ---- Lists ---------------------------------------------------------------------------------------

class TPanelScheduleList : public foundation::THalvionObjectList {
  NX_CLASS(TPanelScheduleList, foundation::THalvionObjectList)
 public:
  TPanelScheduleList();
  explicit TPanelScheduleList(foundation::IHvxIntfBase* OwnerObject) : TPanelScheduleList() { SetOwner(OwnerObject); }

  // Numbered by GetNextID; a schedule is labelled "Schedule<number>" (translated, no blank).
  foundation::THalvionObject* AddNewItem() override;
  // Downcast through the class last proved: a list's items are nearly always of one class.
  TPanelSchedule* GetItem(int Index) const override {
    static foundation::TCastCache seen{nullptr};
    return foundation::CachedDownCast<TPanelSchedule>(foundation::THalvionObjectList::GetItem(Index), seen);
  }
  using foundation::THalvionObjectList::SetItem;
  void CopyList(const foundation::THalvionObjectList* Source) override;
  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  TPanelSchedule* GetSchedule(const platform::Guid& Guid) const;
  TPanelSchedule* GetSchedule(uint32_t Number) const;
};

class TAccessScheduleList : public TPanelScheduleList {
  NX_CLASS(TAccessScheduleList, TPanelScheduleList)
 public:
  TAccessScheduleList();
  explicit TAccessScheduleList(foundation::IHvxIntfBase* OwnerObject) : TAccessScheduleList() {
    SetOwner(OwnerObject);
  }

  // Labelled "Access Schedule<number>" (translated, no blank), primary below 18.
  foundation::THalvionObject* AddNewItem() override;
  // The smallest number from 1 not used by another item, at most Count (0 when every
  // number up to Count - 1 is taken); called after the new item is counted.
  uint32_t GetNextID() const override;
  // resetLabels, or a label empty or beginning with "Access Schedule" (any case): the
  // label becomes "Access Schedule <number>".
  void UpdateLabels(bool resetLabels);
  TPanelAccessSchedule* GetAccessSchedule(uint32_t Number) const;

  // Signature, the list's class name, vaList, per item its class name and object block,
  // vaNull.
  void SaveToStream(foundation::TStream& Stream) const;
  // Clears the list; another list's class name leaves it empty. Items are re-created by
  // registered class name, only of classes that derive from TPanelAccessSchedule; any
  // other name is passed over without reading a block. Window times the stream leaves out
  // are 0 (the writer leaves out times that are 0). Every item read is numbered anew (the
  // smallest free number); IsPrimary keeps the value read.
  void LoadFromStream(foundation::TStream& Stream);
};

class TPartitionArmScheduleList : public TPanelScheduleList {
  NX_CLASS(TPartitionArmScheduleList, TPanelScheduleList)
 public:
  TPanelSchedule* GetPartitionArmSchedule(uint32_t Number) const { return GetSchedule(Number); }
};

class TPartitionDisarmScheduleList : public TPanelScheduleList {
  NX_CLASS(TPartitionDisarmScheduleList, TPanelScheduleList)
 public:
  TPanelSchedule* GetPartitionDisarmSchedule(uint32_t Number) const { return GetSchedule(Number); }
};

class TPartitionNoMovementScheduleList : public TPanelScheduleList {
  NX_CLASS(TPartitionNoMovementScheduleList, TPanelScheduleList)
 public:
  TPanelSchedule* GetPartitionNoMovementSchedule(uint32_t Number) const { return GetSchedule(Number); }
};

class TUnlockDoorScheduleList : public TPanelScheduleList {
  NX_CLASS(TUnlockDoorScheduleList, TPanelScheduleList)
};

class TSolvantaScheduleList : public TPanelScheduleList {
  NX_CLASS(TSolvantaScheduleList, TPanelScheduleList)
 public:
  TSolvantaScheduleList();
  foundation::THalvionObject* AddNewItem() override;
  TSolvanta_PanelSchedule* GetItem(int Index) const override {
    return dynamic_cast<TSolvanta_PanelSchedule*>(foundation::THalvionObjectList::GetItem(Index));
  }
  // The base copy, then ResetChanged.
  void CopyList(const foundation::THalvionObjectList* Source) override;
};

}  // namespace panel
