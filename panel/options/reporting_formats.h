// Three small lists panels keep beside their options: the pairs of a panel's programming
// code and reporting format, the daylight-saving schedules a panel can select, and the
// record-based panels' special settings (64 byte values each).
#pragma once

#include "panel/options/option_group.h"
#include "panel/options/option_types.h"

#include <array>

namespace panel {

#define HRVS_REPORTING_FORMAT(X)                                    \
  X(uint32_t, FormatID, 0, public, plain)                           \
  X(TReportingFormatType, Format, rfADEMCO_SLOW, public, plain)

class TReportingFormat : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TReportingFormat, foundation::THalvionObject, HRVS_REPORTING_FORMAT)
 public:
  HRVS_OPTION_CONSTRUCTORS(TReportingFormat)
};

class TReportingFormatList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TReportingFormatList, TReportingFormat)
 public:
  // A new pair, set through the setters (so marked changed unless both are 0), added and
  // returned; null when it could not be made or added.
  virtual TReportingFormat* AddItem(uint32_t ReportFormatID, TReportingFormatType ReportFormat);
};

// Read-only to callers: the values come from the list's AddItem and from Assign.
#define HRVS_DAYLIGHT_SAVING_TIME_SCHEDULE(X)        \
  X(uint32_t, ScheduleID, 0, public, fixed)          \
  X(std::string, ScheduleUsed, {}, public, fixed)

class TDaylightSavingTimeSchedule : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TDaylightSavingTimeSchedule, foundation::THalvionObject, HRVS_DAYLIGHT_SAVING_TIME_SCHEDULE)
 public:
  HRVS_OPTION_CONSTRUCTORS(TDaylightSavingTimeSchedule)
  friend class TDaylightSavingTimeScheduleList;
};

// Items come from AddItem only (no item class).
class TDaylightSavingTimeScheduleList : public foundation::THalvionObjectList {
  NX_CLASS(TDaylightSavingTimeScheduleList, foundation::THalvionObjectList)
 public:
  TDaylightSavingTimeScheduleList() = default;
  explicit TDaylightSavingTimeScheduleList(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  TDaylightSavingTimeSchedule* GetItem(int Index) const override {
    return dynamic_cast<TDaylightSavingTimeSchedule*>(foundation::THalvionObjectList::GetItem(Index));
  }
  using foundation::THalvionObjectList::SetItem;
  void SetItem(int Index, std::unique_ptr<TDaylightSavingTimeSchedule> AItem) {
    foundation::THalvionObjectList::SetItem(Index, std::move(AItem));
  }
  void CopyList(const foundation::THalvionObjectList* Source) override;
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // A schedule with both values stored directly (not marked changed); null on failure.
  TDaylightSavingTimeSchedule* AddItem(uint32_t ScheduleID, const std::string& ScheduleUsed);
  // The text of the first schedule with that identifier; empty when none has it.
  std::string GetDaylightSavingCountry(uint32_t ScheduleID) const;
  // Adds the nineteen daylight-saving regions the panels share, region code n as ScheduleID n.
  void AddKnownRegions();
};

#define HRVS_SOLVANTA_SPECIAL_SETTINGS(X) X(uint32_t, SpecialSettingsID, 0, public, plain)

// Assign and IsDifferent take the hidden values only, not SpecialSettingsID.
class TSolvanta_SpecialSettings : public foundation::THalvionObject {
  HRVS_OPTION_CLASS(TSolvanta_SpecialSettings, foundation::THalvionObject, HRVS_SOLVANTA_SPECIAL_SETTINGS)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSolvanta_SpecialSettings)
  static constexpr int kHiddenValueTotal = 64;
  int HiddenValueTotal() const { return kHiddenValueTotal; }
  // nIndex 0 to 63; another index reads 0 and is not written.
  uint8_t GetHiddenValueGroup(int nIndex) const;
  void SetHiddenValueGroup(int nIndex, uint8_t Value);
  friend class TSolvanta_SpecialSettingsList;

 private:
  std::array<uint8_t, kHiddenValueTotal> FHiddenValues{};
};

class TSolvanta_SpecialSettingsList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TSolvanta_SpecialSettingsList, TSolvanta_SpecialSettings)
 public:
  // The base operation, then the new item's SpecialSettingsID set directly to the count.
  foundation::THalvionObject* AddNewItem() override;
};

}  // namespace panel
