/*
 * Copies report-code items, refreshes the names that go with their numbers, and fills in new items
 * as lists create them. Each AddNewItem lets the base list make the item, casts it to the class it
 * can number, and derives the number and, depending on the list, a name and section texts from
 * Count(). The zone and user number setters run the item's name handler, which may replace a
 * default name. The Assign methods copy fields directly, past the setters and handlers. The
 * macro-made CopyList and SyncList work on whole lists and ignore a null source.
 */
#include "panel/items/report_codes.h"

#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

#include <string>

namespace panel {

NX_DEFINE_CLASS(TPanelReportCode)
NX_DEFINE_CLASS(TZoneReportCode)
NX_DEFINE_CLASS(TSolvanta_ZoneReportCode)
NX_DEFINE_CLASS(TWQ1550ZoneReportCode)
NX_DEFINE_CLASS(TKeyswitchReportCode)
NX_DEFINE_CLASS(TSolvanta_VirtualInputReportCode)
NX_DEFINE_CLASS(TUserReportCode)
NX_DEFINE_CLASS(TWQ1550UserReportCode)
NX_DEFINE_CLASS(TZoneReportCodeslist)
NX_DEFINE_CLASS(TWQ1550ZoneReportCodeslist)
NX_DEFINE_CLASS(TKeyswitchReportCodeslist)
NX_DEFINE_CLASS(TSolvanta_VirtualInputReportCodeList)
NX_DEFINE_CLASS(TUserReportCodeslist)
NX_DEFINE_CLASS(TWQ1550UserReportCodeslist)

namespace {

// The decimal text of a section number.
std::string ReportSectionText(int64_t Section) { return std::to_string(Section); }

// The numbered default name: the word, a blank and the number.
std::string ReportNumberedName(const char* Word, int Number) { return std::string(Word) + " " + std::to_string(Number); }

// Which group of GroupBy items the n-th item (from 1) falls in; a group size below 1 puts
// every item in a group of its own rather than dividing by zero.
int64_t ReportGroupOf(int n, int32_t GroupBy) { return GroupBy > 0 ? (n - 1) / GroupBy : n - 1; }

}  // namespace

// ---- Items ---------------------------------------------------------------------------------------

void TPanelReportCode::Assign(const netmsg::TPersistent& Source) {
  // The base part is copied for any source; the section only when the source is a TPanelReportCode
  // or derives from it. The other Assign methods follow the same pattern, so a source of a less
  // derived class fills just the part it shares.
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TPanelReportCode*>(&Source)) FSectionNo = source->FSectionNo;
}

void TZoneReportCode::SetZoneNo(uint32_t Value) {
  // An equal number ends the call here, so the name is not looked up again. To refresh a name
  // under the same number, a caller has to run the handler itself.
  if (!StoreIfDifferent(FZoneNo, Value)) return;
  // The handler gets FZoneName by reference and writes straight into it, past SetZoneName, so a
  // name that arrives this way does not mark the item changed. With no handler set, the old name
  // stays beside the new number.
  if (OnGetZoneName) OnGetZoneName(FZoneNo, FZoneName);
}

void TZoneReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TZoneReportCode*>(&Source)) {
    FZoneNo = source->FZoneNo;
    // The name is copied as held rather than looked up: the number is written directly, so the
    // handler does not run during a copy.
    FZoneName = source->FZoneName;
    FAlarmReportCode = source->FAlarmReportCode;
    FAlarmRestoreReportCode = source->FAlarmRestoreReportCode;
    FTamperReportCode = source->FTamperReportCode;
    FTamperRestoreReportCode = source->FTamperRestoreReportCode;
    // The copy takes over the source's handler as well, even an empty one, so later number changes
    // on it look names up in the same place.
    OnGetZoneName = source->OnGetZoneName;
  }
}

// The inherited call brings the zone number, name, handler and the four alarm and tamper codes;
// only the eight codes this class adds are copied here. A code added to the class needs its own
// line, or copies will silently keep their old value.
void TSolvanta_ZoneReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_ZoneReportCode*>(&Source)) {
    FZoneLowBatteryReportCode = source->FZoneLowBatteryReportCode;
    FZoneBatteryOKReportCode = source->FZoneBatteryOKReportCode;
    FZoneSupervisionLossReportCode = source->FZoneSupervisionLossReportCode;
    FZoneSupervisionOKReportCode = source->FZoneSupervisionOKReportCode;
    FZoneMaskingReportCode = source->FZoneMaskingReportCode;
    FZoneMaskingOKReportCode = source->FZoneMaskingOKReportCode;
    FZoneMissingReportCode = source->FZoneMissingReportCode;
    FZoneMissingOKReportCode = source->FZoneMissingOKReportCode;
  }
}

// Repeats the logic of TZoneReportCode::SetZoneNo, because this class does not derive from it; a
// change to one has to be made in both by hand.
void TWQ1550ZoneReportCode::SetZoneNo(uint32_t Value) {
  if (!StoreIfDifferent(FZoneNo, Value)) return;
  if (OnGetZoneName) OnGetZoneName(FZoneNo, FZoneName);
}

void TWQ1550ZoneReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550ZoneReportCode*>(&Source)) {
    // The four sections are copied here because this class has no TPanelReportCode base whose
    // Assign would bring a section.
    FAlarmSectionNo = source->FAlarmSectionNo;
    FAlarmRestoreSectionNo = source->FAlarmRestoreSectionNo;
    FTamperSectionNo = source->FTamperSectionNo;
    FTamperRestoreSectionNo = source->FTamperRestoreSectionNo;
    FZoneNo = source->FZoneNo;
    FZoneName = source->FZoneName;
    FAlarmReportCode = source->FAlarmReportCode;
    FAlarmRestoreReportCode = source->FAlarmRestoreReportCode;
    FTamperReportCode = source->FTamperReportCode;
    FTamperRestoreReportCode = source->FTamperRestoreReportCode;
    OnGetZoneName = source->OnGetZoneName;
  }
}

void TKeyswitchReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TKeyswitchReportCode*>(&Source)) {
    FKeyswitchNo = source->FKeyswitchNo;
    FKeySwitchLabel = source->FKeySwitchLabel;
    FArmingReportCode = source->FArmingReportCode;
    FDisarmingReportCode = source->FDisarmingReportCode;
  }
}

// Number, label, section and the arming and disarming codes come through
// TKeyswitchReportCode::Assign; the lines below add the ten codes declared in this class.
void TSolvanta_VirtualInputReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_VirtualInputReportCode*>(&Source)) {
    FTamperReportCode = source->FTamperReportCode;
    FTamperRestoreReportCode = source->FTamperRestoreReportCode;
    FZoneLowBatteryReportCode = source->FZoneLowBatteryReportCode;
    FZoneBatteryOKReportCode = source->FZoneBatteryOKReportCode;
    FZoneSupervisionLossReportCode = source->FZoneSupervisionLossReportCode;
    FZoneSupervisionOKReportCode = source->FZoneSupervisionOKReportCode;
    FZoneMaskingReportCode = source->FZoneMaskingReportCode;
    FZoneMaskingOKReportCode = source->FZoneMaskingOKReportCode;
    FZoneMissingReportCode = source->FZoneMissingReportCode;
    FZoneMissingOKReportCode = source->FZoneMissingOKReportCode;
  }
}

void TUserReportCode::SetUserNo(uint32_t Value) {
  if (!StoreIfDifferent(FUserNo, Value)) return;
  if (OnGetUserName) OnGetUserName(FUserNo, FUserName);
}

void TUserReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TUserReportCode*>(&Source)) {
    FUserNo = source->FUserNo;
    FUserName = source->FUserName;
    FArmingReportCode = source->FArmingReportCode;
    FDisarmingReportCode = source->FDisarmingReportCode;
    OnGetUserName = source->OnGetUserName;
  }
}

void TWQ1550UserReportCode::SetUserNo(uint32_t Value) {
  // There is no comparison here, unlike in TUserReportCode: setting the same number again runs the
  // handler again and so refreshes the name.
  FUserNo = Value;
  if (OnGetUserName) OnGetUserName(FUserNo, FUserName);
}

void TWQ1550UserReportCode::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TWQ1550UserReportCode*>(&Source)) {
    FUserNo = source->FUserNo;
    FUserName = source->FUserName;
    FArmingSectionNo = source->FArmingSectionNo;
    FDisarmingSectionNo = source->FDisarmingSectionNo;
    FArmingReportCode = source->FArmingReportCode;
    FDisarmingReportCode = source->FDisarmingReportCode;
    OnGetUserName = source->OnGetUserName;
  }
}

// ---- Lists ---------------------------------------------------------------------------------------

#define HRVS_REPORT_CODE_LIST_COPY(List, Item)                                       \
  void List::CopyList(const foundation::THalvionObjectList* Source) {                \
    if (!Source) return;                                                             \
    foundation::THalvionObjectList::CopyList(Source);                                \
    if (dynamic_cast<const List*>(Source)) AssignCopiedItems(*this, *Source, #List); \
  }                                                                                  \
  void List::SyncList(const foundation::THalvionObjectList* Source) {                \
    if (Source) SyncItemsFrom(*this, *Source, Item::StaticClassInfo());              \
  }

// In the copies made by this macro the base list's copy runs first, and the items' own fields
// follow only when the source is the same list class or derives from it. A source of another list
// class gets no further than the base copy.
HRVS_REPORT_CODE_LIST_COPY(TZoneReportCodeslist, TZoneReportCode)
HRVS_REPORT_CODE_LIST_COPY(TWQ1550ZoneReportCodeslist, TWQ1550ZoneReportCode)
HRVS_REPORT_CODE_LIST_COPY(TKeyswitchReportCodeslist, TKeyswitchReportCode)
HRVS_REPORT_CODE_LIST_COPY(TSolvanta_VirtualInputReportCodeList, TSolvanta_VirtualInputReportCode)
HRVS_REPORT_CODE_LIST_COPY(TUserReportCodeslist, TUserReportCode)
HRVS_REPORT_CODE_LIST_COPY(TWQ1550UserReportCodeslist, foundation::THalvionObject)

#undef HRVS_REPORT_CODE_LIST_COPY

TZoneReportCodeslist::TZoneReportCodeslist() { SetClassRef(&TZoneReportCode::StaticClassInfo()); }

foundation::THalvionObject* TZoneReportCodeslist::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* code = dynamic_cast<TZoneReportCode*>(item)) {
    // Count() is read after the base has made the item, so it already includes it and the first
    // item gets n = 1.
    const int n = Count();
    // The default name goes in before the number, because SetZoneNo may run a name handler. In the
    // reverse order "Zone 3" would overwrite the name the handler supplied.
    code->SetZoneName(ReportNumberedName("Zone", n));
    code->SetZoneNo(static_cast<uint32_t>(n));
    // The sum is widened to 64 bits before adding, so a start near the int32_t limit cannot
    // overflow. With a start of 700 the third item gets 700 + 3 - 1, the text "702".
    code->SetSectionNo(ReportSectionText(int64_t{FStartSectionNo} + n - 1));
  }
  // An item that failed the cast is still returned, just without number, name or section.
  return item;
}

void TZoneReportCodeslist::SetStartSectionNo(int32_t Value) {
  FStartSectionNo = Value;
  // Here k counts from 0, so start + k gives the same section as start + n - 1 in AddNewItem.
  // Sections set by hand on single items are overwritten, and this happens even when the start is
  // unchanged.
  for (int k = 0; k < Count(); ++k)
    if (auto* code = dynamic_cast<TPanelReportCode*>(foundation::THalvionObjectList::GetItem(k)))
      code->SetSectionNo(ReportSectionText(int64_t{FStartSectionNo} + k));
}

TWQ1550ZoneReportCodeslist::TWQ1550ZoneReportCodeslist() = default;

foundation::THalvionObject* TWQ1550ZoneReportCodeslist::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* code = dynamic_cast<TWQ1550ZoneReportCode*>(item)) {
    const int n = Count();
    // All four sections use the same group index. With groups of 2 and an alarm start of 100,
    // zones 1 and 2 have g = 0 and share section "100", while zone 3 has g = 1 and gets "101".
    const int64_t g = ReportGroupOf(n, FZonesGroupBy);
    code->SetZoneName(ReportNumberedName("Zone", n));
    code->SetZoneNo(static_cast<uint32_t>(n));
    code->SetAlarmSectionNo(ReportSectionText(g + StartAlarmSectionNo));
    code->SetAlarmRestoreSectionNo(ReportSectionText(g + StartAlarmRestoreSectionNo));
    code->SetTamperSectionNo(ReportSectionText(g + StartTamperSectionNo));
    code->SetTamperRestoreSectionNo(ReportSectionText(g + StartTamperrestoreSectionNo));
  }
  return item;
}

TKeyswitchReportCodeslist::TKeyswitchReportCodeslist() { SetClassRef(&TKeyswitchReportCode::StaticClassInfo()); }

foundation::THalvionObject* TKeyswitchReportCodeslist::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* code = dynamic_cast<TKeyswitchReportCode*>(item)) {
    const int n = Count();
    code->SetKeyswitchNo(static_cast<uint32_t>(n));
    // The sections follow the item number at a fixed offset: the first key switch gets "801", the
    // tenth "810". This list has no adjustable start.
    code->SetSectionNo(ReportSectionText(int64_t{n} + 800));
  }
  return item;
}

TSolvanta_VirtualInputReportCodeList::TSolvanta_VirtualInputReportCodeList() {
  SetClassRef(&TSolvanta_VirtualInputReportCode::StaticClassInfo());
}

foundation::THalvionObject* TSolvanta_VirtualInputReportCodeList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  // Only the number is filled in; the section text of a new virtual input stays as the item was
  // built.
  if (auto* code = dynamic_cast<TSolvanta_VirtualInputReportCode*>(item))
    code->SetKeyswitchNo(static_cast<uint32_t>(Count()));
  return item;
}

TUserReportCodeslist::TUserReportCodeslist() { SetClassRef(&TUserReportCode::StaticClassInfo()); }

foundation::THalvionObject* TUserReportCodeslist::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* code = dynamic_cast<TUserReportCode*>(item)) {
    const int n = Count();
    code->SetUserName(ReportNumberedName("User", n));
    code->SetUserNo(static_cast<uint32_t>(n));
    // With the default start of 2001, user 1 gets "2001" and user 5 gets "2005".
    code->SetSectionNo(ReportSectionText(int64_t{FStartSectionNo} + n - 1));
  }
  return item;
}

TWQ1550UserReportCodeslist::TWQ1550UserReportCodeslist() { SetClassRef(&TUserReportCode::StaticClassInfo()); }

foundation::THalvionObject* TWQ1550UserReportCodeslist::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  // Items of the class set in the constructor, TUserReportCode, fail this cast and are returned as
  // the base made them.
  if (auto* code = dynamic_cast<TWQ1550UserReportCode*>(item)) {
    const int n = Count();
    const int64_t g = ReportGroupOf(n, FUsersGroupBy);
    code->SetUserName(ReportNumberedName("User", n));
    code->SetUserNo(static_cast<uint32_t>(n));
    // With the default starts and a group size of 1, users 1 to 8 get arming sections 1601 to 1608
    // and disarming sections 1609 to 1616.
    code->SetArmingSectionNo(ReportSectionText(g + FStartArmingSectionNo));
    code->SetDisarmingSectionNo(ReportSectionText(g + FStartDisarmingSectionNo));
  }
  return item;
}

}  // namespace panel
