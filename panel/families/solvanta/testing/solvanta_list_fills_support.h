// The whole-panel fixture of the list-fill tests, the fuzz target and the benchmark: every
// programming list (or object) of a Solvanta panel as a row that fills a caller's copy of it
// through the panel's programming-list fill, changes one of its items and writes it back through
// the panel's set operation; the store as bytes and back; an object's published properties as
// bytes. No test framework here.
#pragma once

#include "panel/families/solvanta/solvanta_panel.h"

#include "foundation/streams.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/access_levels.h"
#include "panel/items/acm_readers.h"
#include "panel/items/key_switches.h"
#include "panel/items/alarm_permissions.h"
#include "panel/items/area_profiles.h"
#include "panel/items/doors.h"
#include "panel/items/holidays.h"
#include "panel/items/keypad_entries.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_macros.h"
#include "panel/items/pc_rights.h"
#include "panel/items/pgms.h"
#include "panel/items/record_areas.h"
#include "panel/items/report_codes.h"
#include "panel/items/schedules.h"
#include "panel/items/solvanta_remote_patterns.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/user_cards.h"
#include "panel/items/zones.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/solvanta_account_profiles.h"
#include "panel/options/solvanta_call_directions.h"
#include "panel/options/solvanta_ip_receivers.h"
#include "panel/options/solvanta_reporting_channels.h"
#include "panel/options/solvanta_reporting_paths.h"
#include "panel/options/system_options_containers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panel::solvanta_testing {

// The whole record store (file, device and temp-file images) as its stream.
inline std::string StoreBytes(TSolvanta& Panel) {
  // The record list writes itself into a memory stream and the bytes come back as a string of
  // their own, so a later change of the store does not alter an image taken earlier. LoadStore
  // takes the same form back.
  foundation::TMemoryStream stream;
  Panel.DSMan()->RTGList().SaveToStream(stream);
  return stream.Bytes();
}

// The store replaced by a saved one; a stream that does not read raises.
inline void LoadStore(TSolvanta& Panel, const std::string& Bytes) {
  // The length is passed with the bytes, so zero bytes inside the image are kept.
  foundation::TMemoryStream stream;
  stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  // Writing leaves the position behind the last byte. Without this step the load would start at
  // the end of the image and find nothing to read.
  stream.SetPosition(0);
  Panel.DSMan()->RTGList().LoadFromStream(stream);
}

// An object's published properties as written to a property stream.
inline std::string ObjectBytes(const foundation::THalvionObject& Object) {
  // The object writes itself through the property writer. Its change mark and GUIDs are not
  // treated here; Comparable does that before two panels' items can be compared.
  foundation::TMemoryStream stream;
  netmsg::TPSWriter writer(stream);
  Object.Write_Data(writer);
  return stream.Bytes();
}

// An item's published properties without its change mark and without the GUIDs, which each
// panel makes for its own items.
inline std::string Comparable(foundation::THalvionObject& Item) {
  // The mark is cleared only while the bytes are made and then put back, which is why Item is not
  // const. A caller can compare an edited item and still write it back as changed.
  const bool changed = Item.Changed();
  Item.SetChanged(false);
  std::string bytes = ObjectBytes(Item);
  Item.SetChanged(changed);
  // A GUID is taken to be an opening brace with a closing brace 37 places on: 1 + 36 + 1 = 38
  // characters. The size test comes first, so the look at place at + 37 stays inside the string.
  // The 38 dashes keep the length, so everything behind a GUID stays at its offset. A brace
  // without its partner is left alone and the search goes on one character later.
  for (size_t at = bytes.find('{'); at != std::string::npos; at = bytes.find('{', at + 1))
    if (at + 38 <= bytes.size() && bytes[at + 37] == '}') bytes.replace(at, 38, 38, '-');
  return bytes;
}

// Joins the bytes of the items in list order, with no count or separator. Null items are skipped
// and leave no trace, so a list with a gap gives the same bytes as one without it. Change marks
// and GUIDs stay in, unlike with Comparable.
inline std::string ListBytes(const foundation::THalvionObjectList& List) {
  std::string bytes;
  for (int i = 0; i < List.Count(); ++i)
    if (const foundation::THalvionObject* item = List.GetItem(i)) bytes += ObjectBytes(*item);
  return bytes;
}

// One list (or object) of the panel: Fill gives a caller's copy filled from the file image
// (null when the panel would not fill it), ChangeItem edits item Index of such a copy (false
// beyond its items) with values made from Index + Variant, Write hands the copy to the panel's
// set operation.
struct TRoundTripList {
  // Rows are told apart by this text alone; it plays no part in the fill, edit or write.
  std::string Name;
  // The caller owns the copy. The rows built by RoundTripLists return the object they made
  // whatever the fill did with it, so a non-null result alone does not show that anything was
  // filled.
  std::function<std::unique_ptr<netmsg::TPersistent>(TSolvanta&)> Fill;
  // Index counts from 0 and must not be negative, as only the upper bound is tested. The edit
  // touches the copy alone; the panel sees it when Write is called. An object of another type than
  // the row's also gives false.
  std::function<bool(netmsg::TPersistent&, int Index, int Variant)> ChangeItem;
  // An object that is not of the row's type is passed over without a report, so hand it only what
  // this row's Fill returned.
  std::function<void(TSolvanta&, netmsg::TPersistent&)> Write;
  // The edited field of item Index as text (empty beyond the items).
  std::function<std::string(const netmsg::TPersistent&, int Index)> Probe;
  // Null in a new row. Being a unique_ptr, it makes the row movable but not copyable, so loops
  // over the rows must take them by reference.
  std::unique_ptr<netmsg::TPersistent> Written;
  // False where the fill leaves some published property to another fill (the keypads' used
  // flags) or to no one (no record holds a holiday group's used flag): only the edited field
  // is compared.
  bool PropertiesCompared = true;
};

namespace round_trip {

// For fills that take a single list: L is deduced from the member pointer, so a row names only the
// fill. Fills that need two or three targets at once, such as those of the zones and the system
// options, have their own lambda in the row.
template <class L>
std::unique_ptr<netmsg::TPersistent> Filled(TSolvanta& Panel, void (TSolvanta::*Fill)(L*, TEEpromFileType, bool)) {
  // The panel gets a plain pointer for the length of the call, while ownership stays here and
  // passes to the caller as a pointer to the base class.
  auto list = std::make_unique<L>();
  (Panel.*Fill)(list.get(), TEEpromFileType::eeFile, true);
  return list;
}

// Item Index of a list of items of class Item, changed by Edit and marked changed.
template <class Item>
std::function<bool(netmsg::TPersistent&, int, int)> EditItem(std::function<void(Item&, int)> Edit) {
  // Edit is captured by value, so the row keeps its own copy after RoundTripLists has returned.
  return [Edit](netmsg::TPersistent& Object, int Index, int Variant) {
    auto* list = dynamic_cast<foundation::THalvionObjectList*>(&Object);
    // The count is tested before GetItem is called, so a caller can raise Index from 0 until it
    // gets false. A gap or an item of another class gives false as well, which ends such a loop
    // early.
    if (!list || Index >= list->Count()) return false;
    auto* item = dynamic_cast<Item*>(list->GetItem(Index));
    if (!item) return false;
    // The edit gets the sum, so another Variant gives the same item another value: item 3 gets 3
    // with Variant 0 and 13 with Variant 10. Item 13 with Variant 0 also gets 13.
    Edit(*item, Index + Variant);
    // Set after the edit, so the item ends up marked whatever the setters did to the mark.
    item->SetChanged(true);
    return true;
  };
}

// The reading side of EditItem, with the same casts and bounds. An empty result is not proof of a
// missing item, as an item whose field is empty gives the same.
template <class Item>
std::function<std::string(const netmsg::TPersistent&, int)> ProbeItem(std::function<std::string(const Item&)> Field) {
  return [Field](const netmsg::TPersistent& Object, int Index) {
    const auto* list = dynamic_cast<const foundation::THalvionObjectList*>(&Object);
    if (!list || Index >= list->Count()) return std::string();
    const auto* item = dynamic_cast<const Item*>(list->GetItem(Index));
    return item ? Field(*item) : std::string();
  };
}

// A single object (not a list): item 0 is the object itself.
template <class Object>
std::function<bool(netmsg::TPersistent&, int, int)> EditObject(std::function<void(Object&, int)> Edit) {
  // Index can only be 0 here, so Variant alone is passed to the edit; that equals the Index +
  // Variant of the list items.
  return [Edit](netmsg::TPersistent& Persistent, int Index, int Variant) {
    auto* object = dynamic_cast<Object*>(&Persistent);
    if (!object || Index != 0) return false;
    Edit(*object, Variant);
    object->SetChanged(true);
    return true;
  };
}
template <class Object>
std::function<std::string(const netmsg::TPersistent&, int)> ProbeObject(std::function<std::string(const Object&)> Field) {
  return [Field](const netmsg::TPersistent& Persistent, int Index) {
    const auto* object = dynamic_cast<const Object*>(&Persistent);
    // The condition covers both tests, so Field is not called on a null object or for an index
    // other than 0.
    return object && Index == 0 ? Field(*object) : std::string();
  };
}

// Each 16-bit unit is cut to one char, which is exact for the ASCII labels the edits make. Other
// text can collide: U+0141 becomes the same char as U+0041, the letter A. Keep edited labels in
// ASCII or the probes may not tell them apart.
inline std::string Text8(const std::u16string& Text) { return std::string(Text.begin(), Text.end()); }

// L is the class the copy must have and Base the class the setter takes. They differ only for the
// areas, where a TSolvantaAreaList goes to a setter that takes a TPartitionList.
template <class L, class Base = L>
std::function<void(TSolvanta&, netmsg::TPersistent&)> WriteWith(void (TSolvanta::*Set)(Base*)) {
  return [Set](TSolvanta& Panel, netmsg::TPersistent& Object) {
    if (auto* list = dynamic_cast<L*>(&Object)) (Panel.*Set)(list);
  };
}

// Widens char by char without decoding, so it is meant for ASCII. Text8 turns its result back into
// the same string.
inline std::u16string Text16(const std::string& Text) { return std::u16string(Text.begin(), Text.end()); }
// Joins with one space: "Zone" and 5 give "Zone 5".
inline std::string Numbered(const char* Text, int Index) { return std::string(Text) + " " + std::to_string(Index); }

}  // namespace round_trip

// Every list of the panel, the edit of each a field that its records hold.
inline std::vector<TRoundTripList> RoundTripLists() {
  using namespace round_trip;
  // The rows stand in the order of the add calls below, and the lines that use rows.back() depend
  // on it.
  std::vector<TRoundTripList> rows;
  // The auto parameters let plain lambdas and ready std::function objects both convert to the
  // row's fields. Written starts as null and PropertiesCompared keeps its default of true, so a
  // row that needs false changes it right after its add.
  auto add = [&rows](std::string Name, auto Fill, auto Change, auto Write, auto Probe) {
    rows.push_back(
        TRoundTripList{std::move(Name), std::move(Fill), std::move(Change), std::move(Write), std::move(Probe), nullptr});
  };
  add("zones",
      [](TSolvanta& P) {
        // The panel fills zones and their report codes in one call, so both targets must be given.
        // The codes are scratch here and go away with the lambda; the next row returns them
        // instead.
        auto zones = std::make_unique<TZoneList>();
        TZoneReportCodeslist codes;
        P.FillZoneProgrammingList(zones.get(), &codes, TEEpromFileType::eeFile, true);
        return std::unique_ptr<netmsg::TPersistent>(std::move(zones));
      },
      EditItem<TPanelZone>([](TPanelZone& Z, int I) {
        // Serial and input number are the same for all zones. The label is the value that differs
        // from item to item, which is why the probe reads it.
        Z.SetUsed(true);
        Z.SetZoneSerialNo("12345678");
        Z.SetZoneInputNo(1);
        Z.SetZoneLabel(Text16(Numbered("Zone", I)));
      }),
      WriteWith<TZoneList>(&TSolvanta::SetZoneList),
      ProbeItem<TPanelZone>([](const TPanelZone& Z) { return Text8(Z.ZoneLabel()); }));
  add("zone report codes",
      [](TSolvanta& P) {
        // The reverse of the zones row: here the zones are scratch and the codes are the result.
        // Writing this row hands the panel the codes only.
        TZoneList zones;
        auto codes = std::make_unique<TZoneReportCodeslist>();
        P.FillZoneProgrammingList(&zones, codes.get(), TEEpromFileType::eeFile, true);
        return std::unique_ptr<netmsg::TPersistent>(std::move(codes));
      },
      EditItem<TZoneReportCode>([](TZoneReportCode& C, int I) { C.SetAlarmReportCode(static_cast<uint8_t>(I + 1)); }),
      WriteWith<TZoneReportCodeslist>(&TSolvanta::SetZoneReportCodeslist),
      ProbeItem<TZoneReportCode>([](const TZoneReportCode& C) { return std::to_string(C.AlarmReportCode()); }));
  add("users",
      [](TSolvanta& P) {
        // As with the zones, one call fills users and report codes, and only the users are kept.
        auto users = std::make_unique<TUserlist>();
        TUserReportCodeslist codes;
        P.FillUserProgrammingList(users.get(), &codes, TEEpromFileType::eeFile, true);
        return std::unique_ptr<netmsg::TPersistent>(std::move(users));
      },
      EditItem<TPanelUser>([](TPanelUser& U, int I) {
        U.SetUsed(true);
        U.SetUserLabel(Text16(Numbered("User", I)));
      }),
      WriteWith<TUserlist>(&TSolvanta::SetUserList),
      ProbeItem<TPanelUser>([](const TPanelUser& U) { return Text8(U.UserLabel()); }));
  // These codes also have a fill of their own, so no scratch user list is needed. The edit is I +
  // 1 in 8 bits, as for the zone report codes.
  add("user report codes", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillArmDisarmReportCodeProgrammingList); },
      EditItem<TUserReportCode>([](TUserReportCode& C, int I) { C.SetArmingReportCode(static_cast<uint8_t>(I + 1)); }),
      WriteWith<TUserReportCodeslist>(&TSolvanta::SetUserReportCodeslist),
      ProbeItem<TUserReportCode>([](const TUserReportCode& C) { return std::to_string(C.ArmingReportCode()); }));
  add("doors", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillAccessDoorProgrammingList); },
      EditItem<TPanelDoor>([](TPanelDoor& D, int I) {
        // The used flag is set with the label, so an edit also turns an unused door into a used
        // one.
        D.SetUsed(true);
        D.SetDoorLabel(Text16(Numbered("Door", I)));
      }),
      WriteWith<TDoorList>(&TSolvanta::SetDoorList),
      ProbeItem<TPanelDoor>([](const TPanelDoor& D) { return Text8(D.DoorLabel()); }));
  add("schedules", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillAccessSchedulesProgrammingList); },
      EditItem<TSolvanta_PanelSchedule>([](TSolvanta_PanelSchedule& S, int I) {
        S.SetUsed(true);
        // The time is a fraction of a day: 8:30 is 510 of 1440 minutes, about 0.354. It is the
        // same for all schedules, so the probe reads the label.
        S.ScheduleIntervalA().SetSchedule_StartTime((8.0 * 60.0 + 30.0) / (24.0 * 60.0));
        S.SetScheduleLabel(Text16(Numbered("Schedule", I)));
      }),
      WriteWith<TSolvantaScheduleList>(&TSolvanta::SetScheduleList),
      ProbeItem<TSolvanta_PanelSchedule>([](const TSolvanta_PanelSchedule& S) { return Text8(S.ScheduleLabel()); }));
  add("holiday groups", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillHolidayGroupList); },
      EditItem<TSolvanta_HolidayGroup>(
          [](TSolvanta_HolidayGroup& H, int I) {
            // Used: the panel writes an unused group with its defaults, not the edit.
            H.SetUsed(true);
            // This label is a narrow string, so neither Text16 nor Text8 is needed here or in the
            // probe.
            H.SetHolidayGroupLabel(Numbered("Holidays", I));
          }),
      WriteWith<TSolvanta_HolidayGroupList>(&TSolvanta::SetSolvanta_HolidayGroupList),
      ProbeItem<TSolvanta_HolidayGroup>([](const TSolvanta_HolidayGroup& H) { return H.HolidayGroupLabel(); }));
  // Applies to the holiday groups, the row just added. An add placed between the two would move
  // the exception to the wrong list.
  rows.back().PropertiesCompared = false;
  add("alarm permissions", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillAlarmPermissionList); },
      EditItem<TSolvanta_AlarmPermission>([](TSolvanta_AlarmPermission& A, int I) {
        A.SetUsed(true);
        A.SetAlarmPermissionLabel(Numbered("Rights", I));
      }),
      WriteWith<TAlarmPermissionList>(&TSolvanta::SetAlarmPermissionList),
      ProbeItem<TSolvanta_AlarmPermission>([](const TSolvanta_AlarmPermission& A) { return A.AlarmPermissionLabel(); }));
  add("PGMs", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillPGMs); },
      EditItem<TSolvanta_PGM>([](TSolvanta_PGM& G, int I) { G.SetPGM_Label(Text16(Numbered("Output", I))); }),
      WriteWith<TPGMList>(&TSolvanta::SetPGMList),
      ProbeItem<TSolvanta_PGM>([](const TSolvanta_PGM& G) { return Text8(G.PGM_Label()); }));
  // The speed runs from 0 to 3, so two variants give different values only if they do not differ
  // by a multiple of 4: item 1 gets 1 with Variant 0 and again with Variant 4, but 2 with Variant
  // 1.
  add("hardware inputs", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillHardwareInputProgrammingList); },
      EditItem<THardwareInput>([](THardwareInput& H, int I) { H.SetInputSpeed(static_cast<uint32_t>(I % 4)); }),
      WriteWith<THardwareInputList>(&TSolvanta::SetHardwareInputList),
      ProbeItem<THardwareInput>([](const THardwareInput& H) { return std::to_string(H.InputSpeed()); }));
  add("macros", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillMacroList); },
      EditItem<TPanelMacro>([](TPanelMacro& M, int I) {
        // Both fields follow I, and the probe joins them without a separator: item 3 with Variant
        // 0 reads "103Macro 3". A loss of either one shows in the comparison.
        M.SetMacroUID(static_cast<int32_t>(100 + I));
        M.SetMacroLabel(Numbered("Macro", I));
      }),
      WriteWith<TPanelMacroList>(&TSolvanta::SetPanelMacroList),
      ProbeItem<TPanelMacro>([](const TPanelMacro& M) { return std::to_string(M.MacroUID()) + M.MacroLabel(); }));
  add("areas", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvantaAreaList); },
      EditItem<TSolvanta_RecordArea_V2>(
          [](TSolvanta_RecordArea_V2& A, int I) {
            // The items are edited as TSolvanta_RecordArea_V2, the class the cast in EditItem asks
            // for; an area of an unrelated class would be refused with false.
            A.SetUsed(true);
            A.SetPartitionLabel(Text16(Numbered("Area", I)));
          }),
      WriteWith<TSolvantaAreaList, TPartitionList>(&TSolvanta::SetPartitionList),
      ProbeItem<TSolvanta_RecordArea_V2>([](const TSolvanta_RecordArea_V2& A) { return Text8(A.GetPartitionLabel()); }));
  add("area profiles", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvantaAreaProfileList); },
      EditItem<TSolvantaAreaProfile>(
          [](TSolvantaAreaProfile& A, int I) {
            A.SetUsed(true);
            A.SetAreaProfileLabel(Text16(Numbered("Profile", I)));
          }),
      WriteWith<TSolvantaAreaProfileList>(&TSolvanta::SetAreaProfileList),
      ProbeItem<TSolvantaAreaProfile>([](const TSolvantaAreaProfile& A) { return Text8(A.AreaProfileLabel()); }));
  add("account profiles", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvanta_AccountProfileList); },
      EditItem<TSolvanta_AccountProfile>(
          [](TSolvanta_AccountProfile& A, int I) { A.SetAccountProfileLabel(Text16(Numbered("Accounts", I))); }),
      WriteWith<TSolvanta_AccountProfileList>(&TSolvanta::SetSolvanta_ReportingAccountProfileList),
      ProbeItem<TSolvanta_AccountProfile>([](const TSolvanta_AccountProfile& A) { return Text8(A.AccountProfileLabel()); }));
  add("reporting channels", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvanta_ReportingChannelList); },
      EditItem<TSolvanta_ReportingChannel>(
          [](TSolvanta_ReportingChannel& C, int I) { C.SetReportingChannelLabel(Text16(Numbered("Channel", I))); }),
      WriteWith<TSolvanta_ReportingChannelList>(&TSolvanta::SetSolvanta_ReportingChannelList),
      ProbeItem<TSolvanta_ReportingChannel>([](const TSolvanta_ReportingChannel& C) { return Text8(C.ReportingChannelLabel()); }));
  add("reporting paths", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvanta_ReportingPathsList); },
      EditItem<TSolvanta_ReportingPath>(
          [](TSolvanta_ReportingPath& R, int I) { R.SetPrimaryChannel(static_cast<uint8_t>(1 + I % 16)); }),
      WriteWith<TSolvanta_ReportingPathList>(&TSolvanta::SetSolvanta_ReportingPathList),
      ProbeItem<TSolvanta_ReportingPath>([](const TSolvanta_ReportingPath& R) { return std::to_string(R.PrimaryChannel()); }));
  add("PC right profiles", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillPCRightProfileList); },
      EditItem<TPCRightProfile>([](TPCRightProfile& R, int I) { R.SetProfileLabel(Numbered("Rights", I)); }),
      WriteWith<TPCRightProfileList>(&TSolvanta::SetPCRightProfileList),
      ProbeItem<TPCRightProfile>([](const TPCRightProfile& R) { return R.ProfileLabel(); }));
  add("virtual inputs",
      [](TSolvanta& P) {
        // The virtual inputs share their fill with their report codes, which are scratch here. No
        // row of this table returns those codes.
        auto inputs = std::make_unique<TSolvanta_VirtualInputList>();
        TSolvanta_VirtualInputReportCodeList codes;
        P.FillVirtualInputProgrammingList(inputs.get(), &codes, TEEpromFileType::eeFile, true);
        return std::unique_ptr<netmsg::TPersistent>(std::move(inputs));
      },
      EditItem<TSolvanta_VirtualInput>([](TSolvanta_VirtualInput& V, int I) {
        V.SetUsed(true);
        V.SetKeySwitchSerialNo("1234567" + std::to_string(I % 10));
        V.SetKeySwitchInputNo(2);
      }),
      WriteWith<TSolvanta_VirtualInputList>(&TSolvanta::SetSolvanta_VirtualInputList),
      ProbeItem<TSolvanta_VirtualInput>([](const TSolvanta_VirtualInput& V) {
        return V.KeySwitchSerialNo() + "/" + std::to_string(V.KeySwitchInputNo());
      }));
  add("keypads", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillKeypadNumberingList); },
      EditItem<TSolvanta_KeypadNumbering>([](TSolvanta_KeypadNumbering& K, int I) {
        K.SetUsed(true);
        // The range is 10 to 109, which fits the 8 bits of the cast. Values repeat every 100
        // items.
        K.SetConfidentialTimer(static_cast<uint8_t>(10 + I % 100));
      }),
      WriteWith<TSolvanta_KeypadNumberingList>(&TSolvanta::SetSolvanta_KeypadNumberingList),
      ProbeItem<TSolvanta_KeypadNumbering>(
          [](const TSolvanta_KeypadNumbering& K) { return std::to_string(K.ConfidentialTimer()); }));
  // Applies to the keypads, so it must stay directly behind their add.
  rows.back().PropertiesCompared = false;
  add("access levels", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillAccessLevelList); },
      EditItem<TBaseAccessLevel>([](TBaseAccessLevel& L, int I) {
        // Access levels are edited through their base class TBaseAccessLevel, so the cast in
        // EditItem also accepts items of classes derived from it.
        L.SetUsed(true);
        L.SetAccessLevelLabel(Numbered("Level", I));
      }),
      WriteWith<TAccessLevelList>(&TSolvanta::SetAccessLevelList),
      ProbeItem<TBaseAccessLevel>([](const TBaseAccessLevel& L) { return L.AccessLevelLabel(); }));
  add("IP reporting accounts", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvantaIPReportingAccountList); },
      EditItem<TCommReportingAccount>([](TCommReportingAccount& A, int I) {
        A.SetUsed(true);
        A.SetActive(false);  // the account's live state, which its list writer does not store
        A.SetComm_ReportingAccountNum("12" + std::to_string(10 + I % 90));
        A.SetComm_ReportingAccountLabel(Text16(Numbered("Account", I)));
      }),
      WriteWith<TCommReportingAccountList>(&TSolvanta::SetSolvanta_IPReportingAccountList),
      ProbeItem<TCommReportingAccount>(
          [](const TCommReportingAccount& A) { return Text8(A.Comm_ReportingAccountLabel()); }));
  add("event-group profiles",
      [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvanta_ReportingEventGroupProfileList); },
      EditItem<TSolvanta_ReportingEventGroupProfile>([](TSolvanta_ReportingEventGroupProfile& E, int I) {
        E.SetReportingEventGroupProfileLabel(Text16(Numbered("Events", I)));
      }),
      WriteWith<TSolvanta_ReportingEventGroupProfileList>(&TSolvanta::SetSolvanta_ReportingEventGroupProfileList),
      ProbeItem<TSolvanta_ReportingEventGroupProfile>([](const TSolvanta_ReportingEventGroupProfile& E) {
        return Text8(E.ReportingEventGroupProfileLabel());
      }));
  add("call-direction profiles",
      [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvantaCallDirectionProfileList); },
      EditItem<TSolvanta_CallDirectionProfile>([](TSolvanta_CallDirectionProfile& C, int I) {
        // The used flag goes with the label here, while the event-group profiles above are edited
        // by label alone.
        C.SetUsed(true);
        C.SetCallDirectionProfileLabel(Text16(Numbered("Calls", I)));
      }),
      WriteWith<TSolvanta_CallDirectionProfileList>(&TSolvanta::SetSolvanta_CallDirectionProfileList),
      ProbeItem<TSolvanta_CallDirectionProfile>(
          [](const TSolvanta_CallDirectionProfile& C) { return Text8(C.CallDirectionProfileLabel()); }));
  add("call-direction areas", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvantaCallDirectionAreaList); },
      EditItem<TSolvanta_CallDirectionArea>([](TSolvanta_CallDirectionArea& C, int I) {
        C.SetCallDirectionArmDisarmProfileNo(static_cast<uint8_t>(1 + I % 30));
      }),
      WriteWith<TSolvanta_CallDirectionAreaList>(&TSolvanta::SetSolvanta_CallDirectionAreaList),
      ProbeItem<TSolvanta_CallDirectionArea>(
          [](const TSolvanta_CallDirectionArea& C) { return std::to_string(C.CallDirectionArmDisarmProfileNo()); }));
  add("IP receivers", [](TSolvanta& P) { return Filled(P, &TSolvanta::FillSolvantaCommIPReceiverList); },
      EditItem<TSolvanta_IPReceiver>([](TSolvanta_IPReceiver& R, int I) {
        R.SetUsed(true);
        R.SetIPReceiverLabel(Text16(Numbered("Receiver", I)));
      }),
      WriteWith<TSolvanta_IPReceiverList>(&TSolvanta::SetSolvanta_CommIPReceiverList),
      ProbeItem<TSolvanta_IPReceiver>([](const TSolvanta_IPReceiver& R) { return Text8(R.IPReceiverLabel()); }));
  add("system options",
      [](TSolvanta& P) {
        // One call fills three objects. The setting and the timing are scratch, and only the
        // options are returned and written back. This is the one row with a single object, so item
        // 0 is the only one its edit and probe accept. The edit gives 7 + V % 8, that is 7 to 14,
        // so Variants 0 and 8 both give 7.
        auto options = std::make_unique<TSolvanta_SystemOptions>(nullptr);
        TKRNPanelSetting setting(nullptr);
        TOLAPanelTiming timing(nullptr);
        P.FillSolvantaSystemOptions(options.get(), &setting, &timing, TEEpromFileType::eeFile, true);
        return std::unique_ptr<netmsg::TPersistent>(std::move(options));
      },
      EditObject<TSolvanta_SystemOptions>(
          [](TSolvanta_SystemOptions& O, int V) { O.SetDSTCountryCode(static_cast<uint8_t>(7 + V % 8)); }),
      WriteWith<TSolvanta_SystemOptions>(&TSolvanta::SetSolvanta_SystemOptions),
      ProbeObject<TSolvanta_SystemOptions>(
          [](const TSolvanta_SystemOptions& O) { return std::to_string(O.DSTCountryCode()); }));
  // The rows hold no panel: each call of Fill and Write is given one. The same table can therefore
  // fill a copy from one panel and write it to another.
  return rows;
}

}  // namespace panel::solvanta_testing
