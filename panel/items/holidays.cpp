/*
 * Holds the change tracking and copying behind two holiday models: single dated holidays, and
 * groups whose months store one flag per day. A group owns its month list and a month owns its
 * four day groups, so copying goes down level by level into objects that already exist, and
 * ownership does not move. Simple setters mark an object changed only when the stored value really
 * differs. Setters that take a whole day group or month list rely on the given object's own
 * changed mark instead. The Assign methods write fields directly, without going through those
 * setters.
 */
#include "panel/items/holidays.h"

#include "foundation/errors.h"
#include "foundation/language_manager.h"
#include "netmsg/published_properties.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"
#include "panel/options/option_group.h"

namespace panel {

NX_DEFINE_CLASS(TPanelHoliday)
NX_DEFINE_CLASS(TDayGroup)
NX_DEFINE_CLASS(THolidayMonth)
NX_DEFINE_CLASS(THolidayList)
NX_DEFINE_CLASS(THolidayMonthList)
NX_DEFINE_CLASS(TSolvanta_HolidayGroup)
NX_DEFINE_CLASS(TSolvanta_HolidayGroupList)

// ---- TPanelHoliday -------------------------------------------------------------------------------

TPanelHoliday::TPanelHoliday() : FHolidayDate(platform::Now()), FGuidOfRecord(platform::CreateGuid()) {}

void TPanelHoliday::SetHolidayID(uint32_t Value) {
  if (StoreIfDifferent(FHolidayID, Value)) SetChanged(true);
}

void TPanelHoliday::SetHolidayName(const std::string& Value) {
  if (StoreIfDifferent(FHolidayName, Value)) SetChanged(true);
}

void TPanelHoliday::SetHolidayActive(bool Value) {
  if (StoreIfDifferent(FHolidayActive, Value)) SetChanged(true);
}

void TPanelHoliday::SetHolidayDate(platform::DateTime Value) {
  if (StoreIfDifferent(FHolidayDate, Value)) SetChanged(true);
}

void TPanelHoliday::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  // A source of another class contributes only what the inherited Assign takes from it.
  if (const auto* source = dynamic_cast<const TPanelHoliday*>(&Source)) {
    FHolidayName = source->FHolidayName;
    FHolidayActive = source->FHolidayActive;
    FHolidayDate = source->FHolidayDate;
  }
}

// ---- TDayGroup -----------------------------------------------------------------------------------

void TDayGroup::SetDay(int d, bool Value) {
  // Days count from 1 while the array counts from 0, so the check must come before the d - 1
  // index.
  if (d < 1 || d > 8) return;
  if (StoreIfDifferent(FDays[static_cast<size_t>(d - 1)], Value)) SetChanged(true);
}

void TDayGroup::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TDayGroup*>(&Source)) FDays = source->FDays;
}

// ---- THolidayMonth -------------------------------------------------------------------------------

THolidayMonth::THolidayMonth() {
  // The accessors dereference these pointers without a check, so all four groups must exist from
  // construction on.
  for (auto& week : FWeeks) week = std::make_unique<TDayGroup>(this);
}

void THolidayMonth::SetMonthID(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

void THolidayMonth::SetMonthLabel(const std::string& Value) {
  if (StoreIfDifferent(FMonthLabel, Value)) SetChanged(true);
}

// Index is not checked here; the four public setters pass 0 to 3. The test is the given group's
// changed mark, not a comparison: a group with other days but no mark is ignored, and a marked one
// with equal days still marks the month.
void THolidayMonth::SetWeek(int Index, const TDayGroup* Value) {
  TDayGroup& held = *FWeeks[static_cast<size_t>(Index)];
  if (!Value || Value == &held || !Value->Changed()) return;
  held.Assign(*Value);
  SetChanged(true);
}

bool THolidayMonth::Holiday(int DayOfMonth) const {
  if (DayOfMonth < 1 || DayOfMonth > 32) return false;
  // Day 20 gives 19 / 8 = 2 and 19 % 8 + 1 = 4, so it is day 4 of the third group. The limit of 32
  // is four groups of eight, not the length of a calendar month.
  return FWeeks[static_cast<size_t>((DayOfMonth - 1) / 8)]->Day((DayOfMonth - 1) % 8 + 1);
}

void THolidayMonth::SetHoliday(int DayOfMonth, bool Value) {
  if (DayOfMonth < 1 || DayOfMonth > 32) return;
  // Must use the same mapping as Holiday. SetDay sets the changed mark, on the day group and only
  // if the flag flips.
  FWeeks[static_cast<size_t>((DayOfMonth - 1) / 8)]->SetDay((DayOfMonth - 1) % 8 + 1, Value);
}

void THolidayMonth::SetOnChanged(foundation::TNotifyEvent Handler) {
  // Each group gets a copy of the handler; the move has to come last, since the handler cannot be
  // relied on after it.
  for (auto& week : FWeeks) week->SetOnChanged(Handler);
  inherited::SetOnChanged(std::move(Handler));
}

void THolidayMonth::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const THolidayMonth*>(&Source)) {
    FMonthLabel = source->FMonthLabel;
    // Copies flags into the existing groups, so references obtained from Week1 and its siblings
    // stay valid.
    for (size_t k = 0; k < FWeeks.size(); ++k) FWeeks[k]->Assign(*source->FWeeks[k]);
  }
}

// ---- TSolvanta_HolidayGroup ----------------------------------------------------------------------

TSolvanta_HolidayGroup::TSolvanta_HolidayGroup() : FMonthList(std::make_unique<THolidayMonthList>(this)) {
  // The handler captures this, which works because the group owns the list. It is installed before
  // the months are created.
  FMonthList->OnObjectChangedInList = [this](netmsg::TPersistent*) { SetChanged(true); };
  FMonthList->CreateItems(&THolidayMonth::StaticClassInfo(), 12);
}

void TSolvanta_HolidayGroup::SetHolidayGroupID(uint32_t Value) {
  if (StoreIfDifferent(No, Value)) SetChanged(true);
}

std::string TSolvanta_HolidayGroup::HolidayGroupLabel() const {
  // Trimming only serves the test: a label with leading blanks and some text is returned as
  // stored. With No 3 and a blank label, the untranslated result is "Holiday Group 3".
  if (!TrimLeftBlanks(FHolidayGroupLabel).empty()) return FHolidayGroupLabel;
  return TranslateText(410, "Holiday Group") + " " + std::to_string(No);
}

void TSolvanta_HolidayGroup::SetHolidayGroupLabel(const std::string& Value) {
  if (StoreIfDifferent(FHolidayGroupLabel, Value)) SetChanged(true);
}

void TSolvanta_HolidayGroup::SetHolidayGroupMonthList(const THolidayMonthList* Value) {
  // As with a month's day groups, a list without the changed mark is ignored even if its content
  // differs.
  if (!Value || Value == FMonthList.get() || !Value->Changed()) return;
  FMonthList->Assign(*Value);
  SetChanged(true);
}

void TSolvanta_HolidayGroup::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_HolidayGroup*>(&Source)) {
    // Takes the displayed label, not the stored one: a source numbered 2 with a blank label hands
    // over its generated "Holiday Group 2", which then is ordinary stored text here and no longer
    // follows the number.
    FHolidayGroupLabel = CutShortText(source->HolidayGroupLabel());
    FMonthList->Assign(*source->FMonthList);
  }
}

// ---- Lists ---------------------------------------------------------------------------------------

#define HRVS_HOLIDAY_LIST_DEFINE(List, Item)                                            \
  List::List() { SetClassRef(&Item::StaticClassInfo()); }                               \
  void List::CopyList(const foundation::THalvionObjectList* Source) {                   \
    if (!Source) return;                                                                \
    foundation::THalvionObjectList::CopyList(Source);                                   \
    if (dynamic_cast<const List*>(Source)) AssignCopiedItems(*this, *Source, #List);    \
  }                                                                                     \
  void List::SyncList(const foundation::THalvionObjectList* Source) {                   \
    if (Source) SyncItemsFrom(*this, *Source, Item::StaticClassInfo());                 \
  }

// In each list, CopyList runs the base copy first and then assigns item contents, the latter only
// for a source of the same list class. A null source leaves the list untouched in both CopyList
// and SyncList.
HRVS_HOLIDAY_LIST_DEFINE(THolidayList, TPanelHoliday)
HRVS_HOLIDAY_LIST_DEFINE(THolidayMonthList, THolidayMonth)
HRVS_HOLIDAY_LIST_DEFINE(TSolvanta_HolidayGroupList, TSolvanta_HolidayGroup)

}  // namespace panel
