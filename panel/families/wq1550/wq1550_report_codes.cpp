// The WQ1550 panel's special, trouble and restore report-code lists: item n of a list is byte
// n of the list's record space, one or two whole groups of record 1 of its record type. The
// lists get their items from the family's special report-code table; items beyond the record
// space are neither read nor written. Also the name lookups of the zone and user report codes.
#include <string>

#include "foundation/helpers.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/panel_users.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/zones.h"

namespace panel {

namespace {

// Where the items of a list type live: record type, first group, second group (none: -1),
// and the items each group holds.
struct TSpecialCodeSpace {
  // The number that the per-item writers and the Fill methods pass. SpecialListOfType switches on
  // the same numbers, so a new list type needs both a row in this table and a case there; with one
  // of them lacking, reads and writes return without doing anything.
  uint32_t Type;
  uint32_t RecordType;
  uint32_t FirstGroup;
  // Signed so that -1 can stand for no second group; SpecialCodePlace tests for a negative value
  // before it casts this to the unsigned group number.
  int32_t SecondGroup;
  // Counts the items of one group, not of the whole list: a row with two groups holds twice this
  // many items.
  uint32_t Capacity;
};
// Types 1 to 6 share record type 19 and divide its groups 0 to 7 without overlap: type 5 has 0 and
// 1, type 6 has 2 and 3, and types 2, 3, 4 and 1 have 4, 5, 6 and 7. Two rows with the same record
// type and group would overwrite each other's codes. Type 16 holds one item a group, so item 1 is
// byte 0 of group 0 and item 2 is byte 0 of group 1.
constexpr TSpecialCodeSpace kSpecialCodeSpaces[] = {
    {1, 19, 7, -1, 8}, {2, 19, 4, -1, 8}, {3, 19, 5, -1, 8}, {4, 19, 6, -1, 8},
    {5, 19, 0, 1, 8},  {6, 19, 2, 3, 8},  {11, 2, 0, 1, 4},  {12, 6, 0, 1, 4},
    {13, 10, 1, 2, 4}, {14, 12, 1, 2, 4}, {15, 14, 1, 2, 4}, {16, 8, 0, 1, 1},
};

// Returns a pointer into the constant table, which stays valid for the whole run and is not to be
// freed. An unlisted type, such as 7, gives null.
const TSpecialCodeSpace* SpecialCodeSpaceOf(uint32_t Type) {
  for (const TSpecialCodeSpace& space : kSpecialCodeSpaces)
    if (space.Type == Type) return &space;
  return nullptr;
}

// The group and the index within it of item ItemNo (1-based); false beyond the record space.
bool SpecialCodePlace(const TSpecialCodeSpace& Space, uint32_t ItemNo, uint32_t& GroupID, size_t& Index) {
  // Without this test item 0 would pass the next comparison and ItemNo - 1 would wrap round to a
  // huge index.
  if (ItemNo < 1) return false;
  if (ItemNo <= Space.Capacity) {
    GroupID = Space.FirstGroup;
    Index = ItemNo - 1;
    return true;
  }
  // The second group is asked about before the upper limit: a type 1 list ends at item 8, whereas
  // a type 5 list goes on to item 16.
  if (Space.SecondGroup < 0 || ItemNo > 2 * Space.Capacity) return false;
  GroupID = static_cast<uint32_t>(Space.SecondGroup);
  // For type 13, with 4 items a group, item 6 lands in group 2 at index 6 - 1 - 4 = 1.
  Index = ItemNo - 1 - Space.Capacity;
  return true;
}

}  // namespace

// Hands out the panel's own list, not a copy, so changes made through the pointer change the
// panel. Callers test for null, which is the answer for an unknown type.
TSpecialReportCodesList* TWQ1550Panel::SpecialListOfType(uint32_t Type) const {
  switch (Type) {
    case 1: return FSpecialSystemReportCodeslist;
    case 2: return FSpecialArmingReportCodeslist;
    case 3: return FSpecialDisarmingReportCodeslist;
    case 4: return FSpecialAlarmReportCodeslist;
    case 5: return FTroubleReportCodeslist;
    case 6: return FTroubleRestoreReportCodeslist;
    case 11: return FZoneTroubleRestoreReportCodesList;
    case 12: return FWirelessOutputTroubleRestoreReportCodesList;
    case 13: return FWirelessKeypadTroubleRestoreReportCodesList;
    case 14: return FWirelessRepeaterTroubleRestoreReportCodesList;
    case 15: return FWirelessSirenTroubleRestoreReportCodesList;
    case 16: return FRemoteReportCodesList;
    default: return nullptr;
  }
}

// Updates one item in memory and then its byte in the record. The item is changed first, so when
// the group can't be read the list holds the new code while the record keeps the old one.
void TWQ1550Panel::WriteSpecialReportCode(uint32_t Type, uint32_t ItemNo, const std::string& Code) {
  TSpecialReportCodesList* list = SpecialListOfType(Type);
  const TSpecialCodeSpace* space = SpecialCodeSpaceOf(Type);
  if (!list || !space || ItemNo < 1 || ItemNo > static_cast<uint32_t>(list->Count())) return;
  uint32_t group = 0;
  size_t index = 0;
  // A list may have more items than its record space. Leaving here keeps the object of such an
  // item unchanged too, for example item 9 of type 1.
  if (!SpecialCodePlace(*space, ItemNo, group, index)) return;
  auto* item = dynamic_cast<TSpecialReportCode*>(list->GetItem(static_cast<int>(ItemNo) - 1));
  // The text is turned into a byte before the comparison, so two spellings that give the same byte
  // count as no change and cause no record access.
  const uint8_t code = foundation::HexTextToByte(foundation::AnsiString(Code));
  if (!item || code == item->ReportCode()) return;
  item->SetReportCode(code);
  TDynArray DA;
  // The whole group is read back because WriteGroup takes a whole group: replacing one byte in it
  // keeps the codes of the neighbouring items.
  if (!ReadGroup(space->RecordType, 1, group, DA) || index >= DA.size()) return;
  DA[index] = code;
  WriteGroup(space->RecordType, 1, group, DA);
}

// Loads one list from the records, item by item. An item whose group can't be read, or is too
// short to reach its byte, keeps the code it had.
void TWQ1550Panel::ReadSpecialReportCodes(uint32_t Type) {
  TSpecialReportCodesList* list = SpecialListOfType(Type);
  const TSpecialCodeSpace* space = SpecialCodeSpaceOf(Type);
  if (!list || !space) return;
  for (int i = 0; i < list->Count(); ++i) {
    uint32_t group = 0;
    size_t index = 0;
    auto* item = dynamic_cast<TSpecialReportCode*>(list->GetItem(i));
    // The loop counts from 0 but SpecialCodePlace counts from 1, hence the + 1. Items past the
    // record space are skipped, not set to zero.
    if (!item || !SpecialCodePlace(*space, static_cast<uint32_t>(i) + 1, group, index)) continue;
    TDynArray DA;
    if (ReadGroup(space->RecordType, 1, group, DA) && index < DA.size()) item->SetReportCode(DA[index]);
  }
}

// Passes the changed items of a caller's list to a per-item writer, so list setters and single
// setters share one path. The code travels as text and WriteSpecialReportCode turns it back into a
// byte. The changed flags of Value are left as they are.
void TWQ1550Panel::HandBackSpecialList(TSpecialReportCodesList* Value,
                                       const std::function<void(uint32_t, const std::string&)>& Writer) {
  if (!Value) return;
  for (int i = 0; i < Value->Count(); ++i) {
    auto* item = dynamic_cast<TSpecialReportCode*>(Value->GetItem(i));
    // The item's own No selects the target, not its position i, so the caller's list may be
    // ordered differently from the panel's.
    if (item && item->Changed()) Writer(item->No, WQ1550ReportCodeText(item->ReportCode()));
  }
}

// ---- Per-item writers ---------------------------------------------------------------------------

void TWQ1550Panel::SetSpecialSystemReportCode(int32_t Index, const std::string& Code) {
  // The index is signed, so zero and negative values are dropped before the cast to unsigned. The
  // five setters that follow do the same.
  if (Index > 0) WriteSpecialReportCode(1, static_cast<uint32_t>(Index), Code);
}
void TWQ1550Panel::SetSpecialArmingReportCode(int32_t Index, const std::string& Code) {
  if (Index > 0) WriteSpecialReportCode(2, static_cast<uint32_t>(Index), Code);
}
void TWQ1550Panel::SetSpecialDisarmingReportCode(int32_t Index, const std::string& Code) {
  if (Index > 0) WriteSpecialReportCode(3, static_cast<uint32_t>(Index), Code);
}
void TWQ1550Panel::SetSpecialAlarmReportCode(int32_t Index, const std::string& Code) {
  if (Index > 0) WriteSpecialReportCode(4, static_cast<uint32_t>(Index), Code);
}
void TWQ1550Panel::SetTroubleReportCode(int32_t Index, const std::string& Code) {
  if (Index > 0) WriteSpecialReportCode(5, static_cast<uint32_t>(Index), Code);
}
void TWQ1550Panel::SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) {
  if (Index > 0) WriteSpecialReportCode(6, static_cast<uint32_t>(Index), Code);
}
// Takes an unsigned number, so no check is needed here: WriteSpecialReportCode itself turns away 0
// and numbers beyond the list.
void TWQ1550Panel::SetZoneTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code) {
  WriteSpecialReportCode(11, ItemNo, Code);
}
void TWQ1550Panel::SetWirelessOutputTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code) {
  WriteSpecialReportCode(12, ItemNo, Code);
}
void TWQ1550Panel::SetWirelessKeypadTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code) {
  WriteSpecialReportCode(13, ItemNo, Code);
}
void TWQ1550Panel::SetWirelessRepeaterTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code) {
  WriteSpecialReportCode(14, ItemNo, Code);
}
void TWQ1550Panel::SetWirelessSirenTroubleRestoreReportCode(uint32_t ItemNo, const std::string& Code) {
  WriteSpecialReportCode(15, ItemNo, Code);
}
void TWQ1550Panel::SetRemoteReportCode(uint32_t ItemNo, const std::string& Code) {
  WriteSpecialReportCode(16, ItemNo, Code);
}

// ---- List setters -------------------------------------------------------------------------------

#define HRVS_WQ1550_SPECIAL_LIST_SETTER_(ListSetter, ItemWriter)                                      \
  void TWQ1550Panel::ListSetter(TSpecialReportCodesList* Value) {                                    \
    HandBackSpecialList(Value, [this](uint32_t No, const std::string& Code) { ItemWriter(No, Code); }); \
  }
// Variant for the six writers that take a signed index: a number above INT32_MAX is dropped, as
// the cast would otherwise change its value.
#define HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_(ListSetter, ItemWriter)                                 \
  void TWQ1550Panel::ListSetter(TSpecialReportCodesList* Value) {                                    \
    HandBackSpecialList(Value, [this](uint32_t No, const std::string& Code) {                        \
      if (No <= static_cast<uint32_t>(INT32_MAX)) ItemWriter(static_cast<int32_t>(No), Code);        \
    });                                                                                              \
  }
// Each use expands to a complete member function, which is why no semicolon follows. The first
// name is the setter to define and the second the per-item writer it calls.
HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_(SetSpecialSystemReportCodeslist, SetSpecialSystemReportCode)
HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_(SetSpecialArmingReportCodeslist, SetSpecialArmingReportCode)
HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_(SetSpecialDisarmingReportCodeslist, SetSpecialDisarmingReportCode)
HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_(SetSpecialAlarmReportCodeslist, SetSpecialAlarmReportCode)
HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_(SetTroubleReportCodeslist, SetTroubleReportCode)
HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_(SetTroubleRestoreReportCodeslist, SetTroubleRestoreReportCode)
HRVS_WQ1550_SPECIAL_LIST_SETTER_(SetZoneTroubleRestoreReportCodesList, SetZoneTroubleRestoreReportCode)
HRVS_WQ1550_SPECIAL_LIST_SETTER_(SetWirelessOutputTroubleRestoreReportCodesList,
                                 SetWirelessOutputTroubleRestoreReportCode)
HRVS_WQ1550_SPECIAL_LIST_SETTER_(SetWirelessKeypadTroubleRestoreReportCodesList,
                                 SetWirelessKeypadTroubleRestoreReportCode)
HRVS_WQ1550_SPECIAL_LIST_SETTER_(SetWirelessRepeaterTroubleRestoreReportCodesList,
                                 SetWirelessRepeaterTroubleRestoreReportCode)
HRVS_WQ1550_SPECIAL_LIST_SETTER_(SetWirelessSirenTroubleRestoreReportCodesList,
                                 SetWirelessSirenTroubleRestoreReportCode)
HRVS_WQ1550_SPECIAL_LIST_SETTER_(SetRemoteReportCodesList, SetRemoteReportCode)
#undef HRVS_WQ1550_SPECIAL_LIST_SETTER_
#undef HRVS_WQ1550_SPECIAL_BASE_LIST_SETTER_

// ---- Readers ------------------------------------------------------------------------------------

void TWQ1550Panel::FillSpecialReportCodes() {
  // Loads types 1 to 6 and 11 to 15. The remote report codes, type 16, are not part of this run
  // and have their own entry point, FillRemoteReportCodes.
  FillSpecialSystemReportCodes();
  FillSpecialArmingReportCodes();
  FillSpecialDisarmingReportCodes();
  FillSpecialAlarmReportCodes();
  FillTroubleReportCodes();
  FillTroubleRestoreReportCodes();
  FillZoneTroubleRestoreReportCodes();
  FillWirelessOutputTroubleRestoreReportCodes();
  FillWirelessKeypadTroubleRestoreReportCodes();
  FillWirelessRepeaterTroubleRestoreReportCodes();
  FillWirelessSirenTroubleRestoreReportCodes();
}

// The number has to agree with the one used by the matching setter, since it selects both the list
// and the record space.
void TWQ1550Panel::FillSpecialSystemReportCodes() { ReadSpecialReportCodes(1); }
void TWQ1550Panel::FillSpecialArmingReportCodes() { ReadSpecialReportCodes(2); }
void TWQ1550Panel::FillSpecialDisarmingReportCodes() { ReadSpecialReportCodes(3); }
void TWQ1550Panel::FillSpecialAlarmReportCodes() { ReadSpecialReportCodes(4); }
void TWQ1550Panel::FillTroubleReportCodes() { ReadSpecialReportCodes(5); }
void TWQ1550Panel::FillTroubleRestoreReportCodes() { ReadSpecialReportCodes(6); }
void TWQ1550Panel::FillZoneTroubleRestoreReportCodes() { ReadSpecialReportCodes(11); }
void TWQ1550Panel::FillWirelessOutputTroubleRestoreReportCodes() { ReadSpecialReportCodes(12); }
void TWQ1550Panel::FillWirelessKeypadTroubleRestoreReportCodes() { ReadSpecialReportCodes(13); }
void TWQ1550Panel::FillWirelessRepeaterTroubleRestoreReportCodes() { ReadSpecialReportCodes(14); }
void TWQ1550Panel::FillWirelessSirenTroubleRestoreReportCodes() { ReadSpecialReportCodes(15); }
void TWQ1550Panel::FillRemoteReportCodes() { ReadSpecialReportCodes(16); }

// ---- Name lookups -------------------------------------------------------------------------------

void TWQ1550Panel::GetZoneNameForReportCode(uint32_t ZoneNo, std::string& Name) {
  // Name is assigned only when a zone matches; without zones or without a match it keeps what the
  // caller put there, so the caller should give it a suitable starting value.
  if (!FZones) return;
  for (int i = 0; i < FZones->Count(); ++i) {
    TPanelZone* zone = FZones->GetItem(i);
    // Compares the zone's own number rather than its position, and the first match ends the
    // search.
    if (zone && zone->ZoneNo() == ZoneNo) {
      Name = netmsg::WideToUtf8(zone->ZoneLabel());
      return;
    }
  }
}

// Works like the zone lookup: the first user with this number supplies the label as UTF-8, and
// Name is untouched when there is none.
void TWQ1550Panel::GetUserNameForReportCode(uint32_t UserNo, std::string& Name) {
  if (!FUsers) return;
  for (int i = 0; i < FUsers->Count(); ++i) {
    TPanelUser* user = FUsers->GetItem(i);
    if (user && user->UserNo() == UserNo) {
      Name = netmsg::WideToUtf8(user->UserLabel());
      return;
    }
  }
}

}  // namespace panel
