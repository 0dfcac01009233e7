/*
 * Keeps the reporting formats, the daylight saving schedules with their region names, and the
 * special settings with their block of hidden values. AddKnownRegions fills the schedule list
 * through AddItem, and GetDaylightSavingCountry later finds a name by the number given there. The
 * hidden values are an array beside the macro-made fields, so Assign and IsDifferent each handle
 * the inherited part first and then walk the array.
 */
#include "panel/options/reporting_formats.h"

namespace panel {

HRVS_OPTION_DEFINE(TReportingFormat, HRVS_REPORTING_FORMAT)
HRVS_OPTION_LIST_DEFINE(TReportingFormatList, TReportingFormat, )

TReportingFormat* TReportingFormatList::AddItem(uint32_t ReportFormatID, TReportingFormatType ReportFormat) {
  // The pointer is taken before the move, because the unique_ptr is empty afterwards. The caller
  // gets it without ownership, or null when creating or adding the item threw.
  try {
    auto item = std::make_unique<TReportingFormat>();
    item->SetFormatID(ReportFormatID);
    item->SetFormat(ReportFormat);
    TReportingFormat* added = item.get();
    Add(std::move(item));
    return added;
  } catch (...) {
    return nullptr;
  }
}

HRVS_OPTION_DEFINE(TDaylightSavingTimeSchedule, HRVS_DAYLIGHT_SAVING_TIME_SCHEDULE)
NX_DEFINE_CLASS(TDaylightSavingTimeScheduleList)

void TDaylightSavingTimeScheduleList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  // Values follow only from another schedule list; with any other source just the base's copy is
  // made.
  if (dynamic_cast<const TDaylightSavingTimeScheduleList*>(Source))
    AssignItemsFrom(*this, *Source, foundation::THalvionObject::StaticClassInfo());
}

void TDaylightSavingTimeScheduleList::SyncList(const foundation::THalvionObjectList* Source) {
  // Unlike CopyList, this skips the base's copy and accepts a source of any list class.
  if (Source) AssignItemsFrom(*this, *Source, TDaylightSavingTimeSchedule::StaticClassInfo());
}

TDaylightSavingTimeSchedule* TDaylightSavingTimeScheduleList::AddItem(uint32_t ScheduleID,
                                                                      const std::string& ScheduleUsed) {
  try {
    auto item = std::make_unique<TDaylightSavingTimeSchedule>();
    item->FScheduleID = ScheduleID;
    // The name is kept as CutShortText returns it, and a look-up answers with that text.
    item->FScheduleUsed = CutShortText(ScheduleUsed);
    TDaylightSavingTimeSchedule* added = item.get();
    Add(std::move(item));
    return added;
  } catch (...) {
    return nullptr;
  }
}

void TDaylightSavingTimeScheduleList::AddKnownRegions() {
  static constexpr const char* kRegions[] = {
      "Canada/United States/Mexico/St-Johns/Bahamas/Turks and Caicos",
      "Cuba",
      "Brazil",
      "Chile",
      "Falkland Islands",
      "Paraguay",
      "European Union/United Kingdom/Greenland",
      "Russia and surrounding countries",
      "South Australia/Victoria/Australian Capital Territory/New South Wales",
      "Tasmania/Lord Howe Island",
      "New-Zealand/Chatham",
      "Tonga",
      "Iraq/Syria",
      "Israel (TBC)",
      "Lebanon/Kyrgyzstan",
      "Palestine",
      "Egypt",
      "Namibia",
      "United States starting 2007 (TBC)",
  };
  // A region's number is its place in the table: "Cuba" is 1 and "Namibia" 17. Inserting or
  // reordering names therefore changes the numbers of those after them. Nothing is cleared first,
  // so a second call appends the same numbers again.
  uint32_t id = 0;
  for (const char* region : kRegions) AddItem(id++, region);
}

std::string TDaylightSavingTimeScheduleList::GetDaylightSavingCountry(uint32_t ScheduleID) const {
  // The first item with the number wins; an unknown number gives an empty text.
  for (int k = 0; k < Count(); ++k)
    if (const TDaylightSavingTimeSchedule* item = GetItem(k); item && item->ScheduleID() == ScheduleID)
      return item->ScheduleUsed();
  return {};
}

HRVS_OPTION_TABLE(TSolvanta_SpecialSettings, HRVS_SOLVANTA_SPECIAL_SETTINGS)
HRVS_OPTION_FIELD_OPS(TSolvanta_SpecialSettings, HRVS_SOLVANTA_SPECIAL_SETTINGS)

void TSolvanta_SpecialSettings::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_SpecialSettings*>(&Source))
    for (int k = 0; k < source->HiddenValueTotal() && k < kHiddenValueTotal; ++k)
      FHiddenValues[static_cast<size_t>(k)] = source->GetHiddenValueGroup(k);
}

bool TSolvanta_SpecialSettings::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TSolvanta_SpecialSettings*>(Source);
  // A null source or one of another class counts as different.
  if (!source || inherited::IsDifferent(Source)) return true;
  for (int k = 0; k < kHiddenValueTotal; ++k)
    if (GetHiddenValueGroup(k) != source->GetHiddenValueGroup(k)) return true;
  return false;
}

uint8_t TSolvanta_SpecialSettings::GetHiddenValueGroup(int nIndex) const {
  return nIndex >= 0 && nIndex < kHiddenValueTotal ? FHiddenValues[static_cast<size_t>(nIndex)] : 0;
}

void TSolvanta_SpecialSettings::SetHiddenValueGroup(int nIndex, uint8_t Value) {
  // An index out of range is ignored, and storing the value already held sets no change mark.
  if (nIndex >= 0 && nIndex < kHiddenValueTotal && StoreIfDifferent(FHiddenValues[static_cast<size_t>(nIndex)], Value))
    SetChanged(true);
}

HRVS_OPTION_LIST_DEFINE(TSolvanta_SpecialSettingsList, TSolvanta_SpecialSettings, )

foundation::THalvionObject* TSolvanta_SpecialSettingsList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* settings = dynamic_cast<TSolvanta_SpecialSettings*>(item))
    settings->FSpecialSettingsID = static_cast<uint32_t>(Count());
  return item;
}

}  // namespace panel
