// The special report codes of the Solvanta panel: record type 17 (REPORT CODES), record 1, one
// byte per event; byte i of a list's group holds item i + 1, a second group items 17 to 32.
//
//   list                     type  groups      list                     type  groups
//   system                   1     0           module trouble           7     8, 9
//   arming                   2     1           module trouble restore   8     10, 11
//   disarming                3     2           IP trouble               9     12, 13
//   alarm                    4     3           IP trouble restore       10    14, 15
//   trouble                  5     4
//   trouble restore          6     6
// Groups 5 and 7 are not this panel's. An item beyond its list's groups has no byte: it is
// neither read nor written.
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/items/special_report_codes.h"

namespace panel {

namespace {

// Moves special report codes between the panel's ten lists and one record. A TReportCodeGroups
// entry says where a list lies, the helpers work on whichever list and entry they are given, and
// two macros make the named methods of TSolvanta from them. Filling runs from
// FillSpecialReportCodes through a list's fill to LoadReportCode, item by item, and ends by
// resetting the list's changed marks. Storing runs from UpdateSpecialReportingCodeList or a setter
// to StoreReportCode, which sets the panel's item and rewrites its group.
constexpr uint32_t kReportCodeRecordType = 17;
constexpr uint32_t kReportCodeRecordNo = 1;
constexpr uint32_t kReportCodeGroupLength = 16;

// Where a list's codes lie: its first group and how many groups it has.
struct TReportCodeGroups {
  uint32_t First = 0;
  uint32_t Count = 1;
};

// No group appears in two entries. That matters because a store writes a whole group back:
// overlapping entries would let one list overwrite another's codes. An entry of {8, 2} covers
// groups 8 and 9, room for 32 items.
constexpr TReportCodeGroups kSystemCodes{0, 1}, kArmingCodes{1, 1}, kDisarmingCodes{2, 1}, kAlarmCodes{3, 1},
    kTroubleCodes{4, 1}, kTroubleRestoreCodes{6, 1}, kModuleTroubleCodes{8, 2}, kModuleTroubleRestoreCodes{10, 2},
    kIPTroubleCodes{12, 2}, kIPTroubleRestoreCodes{14, 2};

// Index counts from 0. A null list, an index past the end and an item of another class all give
// null, so callers need a single test. The pointer is to the list's own item, not a copy.
TSpecialReportCode* ReportCodeItem(TSpecialReportCodesList* List, uint32_t Index) {
  if (!List || Index >= static_cast<uint32_t>(List->Count())) return nullptr;
  return dynamic_cast<TSpecialReportCode*>(List->GetItem(static_cast<int>(Index)));
}

// Compares with the room in the record, not with the list's length: with one group index 15 passes
// and 16 fails, with two groups 31 passes and 32 fails.
bool HasReportCodeByte(const TReportCodeGroups& Groups, uint32_t Index) {
  return Index < Groups.Count * kReportCodeGroupLength;
}

// Reads the whole group that holds the item and takes one byte from it. For {8, 2} and index 18
// that is group 8 + 18 / 16 = 9, byte 18 % 16 = 2. When the read fails or the group is too short,
// the item keeps the code it had.
void LoadReportCode(TSolvanta& Panel, TSpecialReportCodesList* List, const TReportCodeGroups& Groups,
                    uint32_t Index) {
  TSpecialReportCode* item = ReportCodeItem(List, Index);
  if (!item || !HasReportCodeByte(Groups, Index)) return;
  TDynArray da;
  if (!Panel.RecordAccess().Retrieve(kReportCodeRecordType, kReportCodeRecordNo,
                                     Groups.First + Index / kReportCodeGroupLength, kReportCodeGroupLength, false, da))
    return;
  const uint32_t at = Index % kReportCodeGroupLength;
  if (at < da.size()) item->SetReportCode(da[at]);
}

// Position counts from 1. The item takes the code first, then its byte is changed within a copy of
// the group and the group is stored. For {14, 2} and position 17, index 16 gives group 15, byte 0.
void StoreReportCode(TSolvanta& Panel, TSpecialReportCodesList* List, const TReportCodeGroups& Groups,
                     uint32_t Position, const std::string& Value) {
  // ReportCodePosition gives 0 for no item; without this test Position - 1 would wrap to the
  // largest uint32_t.
  if (Position == 0) return;
  TSpecialReportCode* item = ReportCodeItem(List, Position - 1);
  if (!item) return;
  const uint8_t code = ReportCodeByte(Value);
  // Set before the byte test, so an item beyond the list's groups still holds the new code in
  // memory though the record has no place for it.
  item->SetReportCode(code);
  if (!HasReportCodeByte(Groups, Position - 1)) return;
  const uint32_t group = Groups.First + (Position - 1) / kReportCodeGroupLength;
  TDynArray da;
  // The other fifteen codes of the group must be known before the group is written; if they cannot
  // be read, the record is left alone.
  if (!Panel.RecordAccess().Retrieve(kReportCodeRecordType, kReportCodeRecordNo, group, kReportCodeGroupLength, false,
                                     da))
    return;
  // Zeros fill up a short group, so that the index below is in range.
  if (da.size() < kReportCodeGroupLength) da.resize(kReportCodeGroupLength, 0);
  da[(Position - 1) % kReportCodeGroupLength] = code;
  Panel.RecordAccess().Store(kReportCodeRecordType, kReportCodeRecordNo, group, da);
}

void FillReportCodes(TSolvanta& Panel, TSpecialReportCodesList* List, const TReportCodeGroups& Groups) {
  if (!List) return;
  for (int i = 0; i < List->Count(); ++i) LoadReportCode(Panel, List, Groups, static_cast<uint32_t>(i));
  // The list setters pass on items that say they are changed, so marks left from loading would
  // send the panel's own codes back as edits.
  List->ResetChanged();
}

// Each changed item of Value at its position, as two hexadecimal digits; the marks stay.
template <class Store>
void StoreChangedReportCodes(const TSpecialReportCodesList* Value, Store&& StoreOne) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    // The position stored is the place in Value, not the item's ItemIndex: a changed item at i = 4
    // goes to position 5 of the panel's list.
    const auto* item = dynamic_cast<const TSpecialReportCode*>(Value->GetItem(i));
    if (item && item->Changed()) StoreOne(static_cast<uint32_t>(i) + 1, ReportCodeText(item->ReportCode()));
  }
}

// The item's place in the panel's list (from 1); an item of another list by its own index.
uint32_t ReportCodePosition(const TSpecialReportCodesList* List, const TSpecialReportCode* Value) {
  if (!Value) return 0;
  if (List)
    for (int i = 0; i < List->Count(); ++i)
      if (List->GetItem(i) == Value) return static_cast<uint32_t>(i) + 1;
  return Value->ItemIndex + 1;
}

}  // namespace

// The three operations of one list: load one, set one, fill all.
#define HRVS_SOLVANTA_REPORT_CODES(Name, ListField, Groups)                                   \
  void TSolvanta::Load##Name##ReportCode(uint32_t Index) { LoadReportCode(*this, ListField, Groups, Index); } \
  void TSolvanta::Store##Name##ReportCode(uint32_t Position, const std::string& Value) {        \
    StoreReportCode(*this, ListField, Groups, Position, Value);                                 \
  }                                                                                             \
  void TSolvanta::Fill##Name##ReportCodes() { FillReportCodes(*this, ListField, Groups); }

// Mind the two ways of counting in the methods made here: Load takes an index from 0, Store a
// position from 1, so a list's first item is index 0 for one and position 1 for the other.
HRVS_SOLVANTA_REPORT_CODES(System, FSpecialSystemReportCodeslist, kSystemCodes)
HRVS_SOLVANTA_REPORT_CODES(Arming, FSpecialArmingReportCodeslist, kArmingCodes)
HRVS_SOLVANTA_REPORT_CODES(Disarming, FSpecialDisarmingReportCodeslist, kDisarmingCodes)
HRVS_SOLVANTA_REPORT_CODES(Alarm, FSpecialAlarmReportCodeslist, kAlarmCodes)
HRVS_SOLVANTA_REPORT_CODES(Trouble, FTroubleReportCodeslist, kTroubleCodes)
HRVS_SOLVANTA_REPORT_CODES(TroubleRestore, FTroubleRestoreReportCodeslist, kTroubleRestoreCodes)
HRVS_SOLVANTA_REPORT_CODES(ModuleTrouble, FModuleTroubleReportCodesList.get(), kModuleTroubleCodes)
HRVS_SOLVANTA_REPORT_CODES(ModuleTroubleRestore, FModuleTroubleRestoreReportCodesList.get(),
                           kModuleTroubleRestoreCodes)
HRVS_SOLVANTA_REPORT_CODES(IPTrouble, FIPTroubleReportCodesList.get(), kIPTroubleCodes)
HRVS_SOLVANTA_REPORT_CODES(IPTroubleRestore, FIPTroubleRestoreReportCodesList.get(), kIPTroubleRestoreCodes)
#undef HRVS_SOLVANTA_REPORT_CODES

void TSolvanta::FillSpecialReportCodes() {
  // The order is free: no two fills share a group or a list, and one whose list is null returns at
  // once.
  FillSystemReportCodes();
  FillArmingReportCodes();
  FillDisarmingReportCodes();
  FillAlarmReportCodes();
  FillTroubleReportCodes();
  FillTroubleRestoreReportCodes();
  FillModuleTroubleReportCodes();
  FillModuleTroubleRestoreReportCodes();
  FillIPTroubleReportCodes();
  FillIPTroubleRestoreReportCodes();
}

// The list setter and the item setter of one list, over its set one.
#define HRVS_SOLVANTA_REPORT_CODE_SETTERS(Name, ListSetter, ItemSetter, ValueClass, ListField)          \
  void TSolvanta::ListSetter(ValueClass* Value) {                                                        \
    StoreChangedReportCodes(Value, [this](uint32_t Position, const std::string& Code) {                 \
      Store##Name##ReportCode(Position, Code);                                                           \
    });                                                                                                  \
  }                                                                                                      \
  void TSolvanta::ItemSetter(TSpecialReportCode* Value) {                                                \
    if (Value) Store##Name##ReportCode(ReportCodePosition(ListField, Value), ReportCodeText(Value->ReportCode())); \
  }

// The list setter skips unchanged items; the item setter stores its item whether changed or not.
// Both turn the code to text before the store, so Value may be the panel's own item.
HRVS_SOLVANTA_REPORT_CODE_SETTERS(System, SetSpecialSystemReportCodeslist, SetSpecialSystemReportCodes,
                                  TSpecialReportCodesList, FSpecialSystemReportCodeslist)
HRVS_SOLVANTA_REPORT_CODE_SETTERS(Arming, SetSpecialArmingReportCodeslist, SetSpecialArmingReportCodesItem,
                                  TSpecialReportCodesList, FSpecialArmingReportCodeslist)
HRVS_SOLVANTA_REPORT_CODE_SETTERS(Disarming, SetSpecialDisarmingReportCodeslist, SetSpecialDisarmingReportCodesItem,
                                  TSpecialReportCodesList, FSpecialDisarmingReportCodeslist)
HRVS_SOLVANTA_REPORT_CODE_SETTERS(Alarm, SetSpecialAlarmReportCodeslist, SetSpecialAlarmReportCodesItem,
                                  TSpecialReportCodesList, FSpecialAlarmReportCodeslist)
HRVS_SOLVANTA_REPORT_CODE_SETTERS(Trouble, SetTroubleReportCodeslist, SetTroubleReportCodesItem,
                                  TSpecialReportCodesList, FTroubleReportCodeslist)
HRVS_SOLVANTA_REPORT_CODE_SETTERS(TroubleRestore, SetTroubleRestoreReportCodeslist, SetTroubleRestoreReportCodesItem,
                                  TSpecialReportCodesList, FTroubleRestoreReportCodeslist)
HRVS_SOLVANTA_REPORT_CODE_SETTERS(ModuleTrouble, SetModuleTroubleReportCodesList, SetModuleTroubleReportCodesItem,
                                  TSolvanta_SpecialReportCodesList, FModuleTroubleReportCodesList.get())
HRVS_SOLVANTA_REPORT_CODE_SETTERS(ModuleTroubleRestore, SetModuleTroubleRestoreReportCodesList,
                                  SetModuleTroubleRestoreReportCodesItem, TSolvanta_SpecialReportCodesList,
                                  FModuleTroubleRestoreReportCodesList.get())
HRVS_SOLVANTA_REPORT_CODE_SETTERS(IPTrouble, SetIPTroubleReportCodesList, SetIPTroubleReportCodesItem,
                                  TSolvanta_SpecialReportCodesList, FIPTroubleReportCodesList.get())
HRVS_SOLVANTA_REPORT_CODE_SETTERS(IPTroubleRestore, SetIPTroubleRestoreReportCodesList,
                                  SetIPTroubleRestoreReportCodesItem, TSolvanta_SpecialReportCodesList,
                                  FIPTroubleRestoreReportCodesList.get())
#undef HRVS_SOLVANTA_REPORT_CODE_SETTERS

void TSolvanta::UpdateSpecialReportingCodeList(TSpecialReportCodesList* SourceList) {
  if (!SourceList) return;
  // Needed for types 7 to 10 alone; for a list of another class it is null, and their setters then
  // do nothing.
  auto* solvantaList = dynamic_cast<TSolvanta_SpecialReportCodesList*>(SourceList);
  switch (SourceList->SpecialReportCodeType()) {
    case 1: SetSpecialSystemReportCodeslist(SourceList); break;
    case 2: SetSpecialArmingReportCodeslist(SourceList); break;
    case 3: SetSpecialDisarmingReportCodeslist(SourceList); break;
    case 4: SetSpecialAlarmReportCodeslist(SourceList); break;
    case 5: SetTroubleReportCodeslist(SourceList); break;
    case 6: SetTroubleRestoreReportCodeslist(SourceList); break;
    // The module and IP trouble lists take a list of their own class.
    case 7: SetModuleTroubleReportCodesList(solvantaList); break;
    case 8: SetModuleTroubleRestoreReportCodesList(solvantaList); break;
    case 9: SetIPTroubleReportCodesList(solvantaList); break;
    case 10: SetIPTroubleRestoreReportCodesList(solvantaList); break;
    default: break;
  }
}

}  // namespace panel
