// Holidays of the access-control panels. The KRN and OLA panels keep a flat list of dated
// holidays; the Solvanta panels keep holiday groups, each a label and twelve months in
// which every day is a flag (four groups of eight days a month: flag d of group k is day
// 8 * (k - 1) + d). None of these is streamed.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "platform/clock.h"
#include "platform/guid.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace panel {

class TPanelHoliday : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelHoliday, foundation::TCustomHalvionObject)
 public:
  // Dated now, with a GUID of its own.
  TPanelHoliday();
  explicit TPanelHoliday(foundation::IHvxIntfBase* OwnerObject) : TPanelHoliday() { SetOwner(OwnerObject); }

  uint32_t HolidayID() const { return FHolidayID; }
  void SetHolidayID(uint32_t Value);
  const std::string& HolidayName() const { return FHolidayName; }
  void SetHolidayName(const std::string& Value);
  bool HolidayActive() const { return FHolidayActive; }
  void SetHolidayActive(bool Value);
  platform::DateTime HolidayDate() const { return FHolidayDate; }
  void SetHolidayDate(platform::DateTime Value);
  // The identity of the holiday record (not the object's own GUID).
  const platform::Guid& FGUID() const { return FGuidOfRecord; }

  // The custom part, then name, active flag and date; HolidayID and FGUID stay.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  uint32_t FHolidayID = 0;
  std::string FHolidayName;
  bool FHolidayActive = false;
  platform::DateTime FHolidayDate;
  platform::Guid FGuidOfRecord;
};

class TDayGroup : public foundation::THalvionObject {
  NX_CLASS(TDayGroup, foundation::THalvionObject)
 public:
  TDayGroup() = default;
  explicit TDayGroup(foundation::IHvxIntfBase* OwnerObject) : TDayGroup() { SetOwner(OwnerObject); }

  // Day d (1 to 8) of the group; any other d reads false and is not written.
  bool Day(int d) const { return d >= 1 && d <= 8 && FDays[static_cast<size_t>(d - 1)]; }
  void SetDay(int d, bool Value);

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::array<bool, 8> FDays{};
};

class THolidayMonth : public foundation::TCustomHalvionObject {
  NX_CLASS(THolidayMonth, foundation::TCustomHalvionObject)
 public:
  THolidayMonth();
  explicit THolidayMonth(foundation::IHvxIntfBase* OwnerObject) : THolidayMonth() { SetOwner(OwnerObject); }

  uint32_t MonthID() const { return No; }
  void SetMonthID(uint32_t Value);
  const std::string& MonthLabel() const { return FMonthLabel; }
  void SetMonthLabel(const std::string& Value);
  TDayGroup& Week1() const { return *FWeeks[0]; }
  TDayGroup& WeeK2() const { return *FWeeks[1]; }
  TDayGroup& Week3() const { return *FWeeks[2]; }
  TDayGroup& Week4() const { return *FWeeks[3]; }
  // A given group marked changed is copied into the held one and the month marked.
  void SetWeek1(const TDayGroup* Value) { SetWeek(0, Value); }
  void SetWeeK2(const TDayGroup* Value) { SetWeek(1, Value); }
  void SetWeek3(const TDayGroup* Value) { SetWeek(2, Value); }
  void SetWeek4(const TDayGroup* Value) { SetWeek(3, Value); }
  // Day 1 to 32 of the month (flag d of group k is day 8 * (k - 1) + d); others false.
  bool Holiday(int DayOfMonth) const;
  void SetHoliday(int DayOfMonth, bool Value);

  void SetOnChanged(foundation::TNotifyEvent Handler) override;
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  void SetWeek(int Index, const TDayGroup* Value);
  std::string FMonthLabel;
  std::array<std::unique_ptr<TDayGroup>, 4> FWeeks;
};

#define HRVS_HOLIDAY_LIST_BODY(List, Item)                                      \
  NX_CLASS(List, foundation::THalvionObjectList)                                \
 public:                                                                        \
  List();                                                                       \
  explicit List(foundation::IHvxIntfBase* OwnerObject) : List() { SetOwner(OwnerObject); } \
  /* Downcast through the class last proved: a list's items are of one class. */ \
  Item* GetItem(int Index) const override {                                     \
    static foundation::TCastCache seen{nullptr};                                \
    return foundation::CachedDownCast<Item>(foundation::THalvionObjectList::GetItem(Index), seen); \
  }                                                                             \
  using foundation::THalvionObjectList::SetItem;                                \
  /* "<List>.CopyList count" when a source of this class runs out first. */     \
  void CopyList(const foundation::THalvionObjectList* Source) override;         \
  /* Raises the list's index error when the source is shorter than the list. */ \
  void SyncList(const foundation::THalvionObjectList* Source) override;

class THolidayList : public foundation::THalvionObjectList {
  HRVS_HOLIDAY_LIST_BODY(THolidayList, TPanelHoliday)
};

class THolidayMonthList : public foundation::THalvionObjectList {
  HRVS_HOLIDAY_LIST_BODY(THolidayMonthList, THolidayMonth)
};

class TSolvanta_HolidayGroup : public foundation::TCustomHalvionObject {
  NX_CLASS(TSolvanta_HolidayGroup, foundation::TCustomHalvionObject)
 public:
  // Twelve months numbered 1 to 12; a change in any month marks the group.
  TSolvanta_HolidayGroup();
  explicit TSolvanta_HolidayGroup(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_HolidayGroup() {
    SetOwner(OwnerObject);
  }

  uint32_t HolidayGroupID() const { return No; }
  void SetHolidayGroupID(uint32_t Value);
  // The stored label, or for a label of only blanks and control characters "Holiday Group"
  // (translated), a blank and the number.
  std::string HolidayGroupLabel() const;
  const std::string& StoredHolidayGroupLabel() const { return FHolidayGroupLabel; }
  void SetHolidayGroupLabel(const std::string& Value);
  THolidayMonthList& HolidayGroupMonthList() const { return *FMonthList; }
  // A given list marked changed is copied in (Assign).
  void SetHolidayGroupMonthList(const THolidayMonthList* Value);

  // The custom part, then the label the source shows and its months.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::string FHolidayGroupLabel;
  std::unique_ptr<THolidayMonthList> FMonthList;
};

class TSolvanta_HolidayGroupList : public foundation::THalvionObjectList {
  HRVS_HOLIDAY_LIST_BODY(TSolvanta_HolidayGroupList, TSolvanta_HolidayGroup)
};

}  // namespace panel
