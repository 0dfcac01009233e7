// The whole WQ1550 programming: every list and option object edited in a copy and handed
// back, record types 1 to 26 saved, loaded into a fresh panel's store and filled. Every edited
// value comes back, the two models agree, and saving the fresh store gives the same bytes.
#include "panel/families/wq1550/wq1550_panel.h"

#include "panel/ds_memory_stream.h"
#include "panel/items/areas.h"
#include "panel/items/family_areas.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_wq1550.h"
#include "panel/options/wq1550_reporting.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_round_trip_test {

using wq1550_testing::AttachDefaults;
using wq1550_testing::FillSpecialLists;
using wq1550_testing::PutDefault;
using wq1550_testing::SpecialRows;
using wq1550_testing::TempFolder;

// Rows that give the special lists items: nine of every type the panel keeps.
const TSpecialReportCodesMap& Rows() {
  // The static local lasts until the program ends. FillSpecialLists keeps a reference to these
  // rows in each list's MapSource, so a map that died before the panel would leave the lists
  // reading freed memory.
  static const TSpecialReportCodesMap rows =
      SpecialRows({{1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {11, 9}, {12, 9}, {13, 9}, {14, 9}, {15, 9}});
  return rows;
}

// A panel of the product whose labels are the plain low bytes of their characters, new
// receiver layout, over defaults from a TKDF file, its special lists given items.
TPanelPtr<TWQ1550Panel> MakePanel(const TempFolder& Folder) {
  auto panel = CreatePanelObject<TWQ1550Panel>();
  // The product number has to be set before AttachDefaults, which writes it as text into the
  // default file and later checks the file against that same text.
  panel->SetProductID(45412);
  panel->PanelRadicalCompatibilityID = 1;
  panel->PanelCompatibilityID = 3;
  TRecordTypeGroupList defaults;
  // The leading 30 is what the test expects as EntryDelay1 after the reload, since that delay is
  // never edited.
  PutDefault(defaults, 23, 1, 2, {30, 45, 0, 0, 0, 0, 0, 0, 0, 0});
  PutDefault(defaults, 21, 1, 6, {1, 0x55});
  // Sixteen Z characters give the first zone a label the test leaves alone, so it can show that an
  // unedited default survives the trip.
  PutDefault(defaults, 1, 1, 1, TDynArray(16, 'Z'));
  // The image is written to a file in Folder and read back from there when the data stream manager
  // asks for defaults. The local list may therefore go out of scope, but the folder must still
  // exist whenever the defaults are read.
  AttachDefaults(*panel, Folder, defaults);
  // The special lists get their items before the panel is filled. EditSpecial and SpecialCode
  // later take items out of them by number and do not check that the item is there.
  FillSpecialLists(*panel, Rows());
  panel->FillThePanel();
  return panel;
}

// Record types 1 to 26 of the store, each saved alone.
std::map<int32_t, std::string> Saved(TWQ1550Panel& Panel) {
  std::map<int32_t, std::string> saved;
  for (int32_t type = 1; type <= 26; ++type) {
    // The call requires this flag, but its value is not used here.
    bool isNew = false;
    TDSMemoryStream ms;
    Panel.DSMan()->RTGList().GetRecordTypeList(type, isNew)->SaveToStream(ms);
    // The string is built from pointer and length, so zero bytes inside the saved records are
    // kept. It is also a copy, which is needed because the stream goes away at the end of each
    // pass.
    saved[type] = std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
  }
  return saved;
}

// Replaces record types in the store only. The panel's option objects and lists keep their old
// values until FillThePanel is called afterwards.
void Load(TWQ1550Panel& Panel, const std::map<int32_t, std::string>& Saved) {
  for (const auto& [type, bytes] : Saved) {
    bool isNew = false;
    TDSMemoryStream ms;
    ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position behind the last byte, so it is set back for the load to start at
    // the first one.
    ms.SetPosition(0);
    Panel.DSMan()->RTGList().GetRecordTypeList(type, isNew)->LoadFromStream(ms);
  }
}

// A special list copied, item No given a new code, handed back by its type.
void EditSpecial(TWQ1550Panel& Panel, TSpecialReportCodesList* Own, int No, uint8_t Code) {
  // No counts from 1 while GetItem counts from 0, so No 6 changes item 5; with nine rows per type,
  // 1 to 9 are valid. Only the copy is passed back, without naming the target list, so what tells
  // the lists apart has to come across in Assign.
  TSpecialReportCodesList copy;
  copy.Assign(*Own);
  dynamic_cast<TSpecialReportCode*>(copy.GetItem(No - 1))->SetReportCode(Code);
  Panel.UpdateSpecialReportingCodeList(&copy);
}
// Uses the same numbering from 1 as EditSpecial, so the same number reads back the item that was
// edited.
uint8_t SpecialCode(TSpecialReportCodesList* List, int No) {
  return dynamic_cast<TSpecialReportCode*>(List->GetItem(No - 1))->ReportCode();
}

// The results are checked in three ways because each catches something different: fixed values
// show that a given edit arrived, object comparison covers fields nobody listed, and the byte
// comparison covers record types as a whole.
TEST(WQ1550RoundTrip, EveryListHandedBackSavedAndReloaded) {
  // Declared before both panels and so destroyed after them, which keeps the default file in place
  // for as long as either panel might ask for it.
  TempFolder folder;
  auto panel = MakePanel(folder);

  // System options, timings, areas, installer, HoldQ path.
  TWQ1550SystemOptions options;
  // Each copy starts from the panel's current values, so handing it back changes just the edited
  // fields and does not overwrite the rest with those of a newly constructed object.
  options.Assign(*panel->SysOptions());
  options.GeneralOptionsD()->SetAckTroublesBeforeArming(true);
  options.SetEN50131FTCTimer(12);
  // The system options and the panel timing have their changed flag set by hand; the other objects
  // in this test are handed back without it.
  options.SetChanged(true);
  panel->SetSystemOptionsGroup(&options);
  // The country goes through a setter of the panel and not through the options copy, yet it is
  // read back from SysOptions like the other options.
  panel->SetDaylightSavingsCountryOption(3);
  TWQ1550PanelTiming timing;
  timing.Assign(*panel->PanelTiming());
  // EntryDelay1 is left alone on purpose of contrast: after the reload the pair must read 30 from
  // the defaults and 50 from this edit.
  timing.SetEntryDelay2(50);
  timing.SetChanged(true);
  panel->SetWQ1550PanelTiming(&timing);
  TPartitionList areas;
  areas.CopyList(panel->GetPartitionList());
  dynamic_cast<TWQBasePartition*>(areas.GetItem(0))->SetPartitionExitDelay(40);
  panel->SetPartitionList(&areas);
  TWQ1550HoldQPath path;
  path.Assign(*panel->HoldQPath());
  path.SetHoldQZones(1, 17);
  panel->SetHoldQPath(&path);

  // Zones, templates, zone report codes, door bells, PGMs.
  TZoneList zones;
  zones.Assign(*panel->GetZoneList());
  // Items count from 0, so zone3 is item 2. Item 0 stays unedited for the check of the default
  // label.
  auto* zone3 = dynamic_cast<TWQ1550Zone*>(zones.GetItem(2));
  zone3->SetZoneLabel(u"Door");
  zone3->SetZoneSerialNo("012034");
  panel->SetZoneList(&zones);
  TWQ1550ZoneDefinitionTemplateList templates;
  templates.Assign(*panel->ZoneDefinitionTemplateList());
  templates.GetItem(1)->SetZoneDefinitionTemplateStay(7);
  panel->SetZoneDefinitionTemplateList(&templates);
  TWQ1550ZoneReportCodeslist zoneCodes;
  zoneCodes.Assign(*panel->ZoneReportCodeslist());
  zoneCodes.GetItem(3)->SetAlarmReportCode(0x1F);
  panel->SetZoneReportCodeslist(&zoneCodes);
  TWQ1550DoorBellList bells;
  bells.Assign(*panel->DoorBellList());
  bells.GetItem(0)->SetZoneLabel(u"Front");
  panel->SetDoorBellList(&bells);
  TPGMList pgms;
  pgms.Assign(*panel->GetPGMList());
  pgms.GetItem(0)->SetPGM_Label(u"Gate");
  panel->SetPGMList(&pgms);

  // Users, their report codes, remote controls, wireless keypads, repeaters and sirens.
  TUserlist users;
  users.Assign(*panel->GetUserList());
  users.GetItem(2)->SetUserLabel(u"Anna");
  users.GetItem(2)->SetUserCode("908070");
  panel->SetUserList(&users);
  TWQ1550UserReportCodeslist userCodes;
  userCodes.Assign(*panel->GetUserReportCodeslist());
  dynamic_cast<TWQ1550UserReportCode*>(userCodes.GetItem(2))->SetArmingReportCode(0x31);
  panel->SetUserReportCodeslist(&userCodes);
  TRemoteControlList remotes;
  remotes.Assign(*panel->GetRemoteControlList());
  // Here the 3 is the index itself, unlike zone3 above, which is item 2. The read-back uses the
  // same index.
  auto* remote3 = dynamic_cast<TWQ1550RemoteControl*>(remotes.GetItem(3));
  remote3->SetSerialNo("012200");
  remote3->SetButtonA(TWQ1550ButtonOption::bwqDisarm);
  panel->SetRemoteControlList(&remotes);
  TWQWirelessModuleList keypads, repeaters, sirens;
  // The three wireless lists are not assigned from the panel's own lists. Each is built with four
  // items of its module class and then filled by the panel from the file image.
  keypads.CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 4);
  // The fill must come before the edit, because it puts stored values into the items and would
  // replace a label set earlier.
  panel->FillWirelessKeypadList(&keypads, TEEpromFileType::eeFile, false);
  keypads.GetItem(0)->SetModuleLabel(u"Hall");
  panel->SetWirelessKeypadList(&keypads);
  repeaters.CreateItems(&TWQ1550WirelessRepeater::StaticClassInfo(), 4);
  panel->FillWirelessRepeaterList(&repeaters, TEEpromFileType::eeFile, false);
  dynamic_cast<TWQWirelessRepeater*>(repeaters.GetItem(1))->SetRepeaterSupervision(true);
  panel->SetWirelessRepeaterList(&repeaters);
  sirens.CreateItems(&TWQWirelessSiren::StaticClassInfo(), 4);
  panel->FillWirelessSirenList(&sirens, TEEpromFileType::eeFile, false);
  sirens.GetItem(3)->SetSerialNo("200100");
  panel->SetWirelessSirenList(&sirens);

  // Site name, personal reporting, central-station receivers, special report codes.
  TWQ1550SiteName site;
  site.Assign(*panel->SiteName());
  site.SetConsoleSiteName(u"Main Office");
  site.SetPCSoftwarePhone("123*#");
  // Only the second card is edited; the first keeps its defaults for the GSM band check.
  dynamic_cast<TWQ1550SIMCard*>(site.SIMCardList()->GetItem(1))->SetAPNSiteName("internet");
  panel->SetSiteName(&site);
  TWQ1550PersonalReportingList people;
  people.Assign(*panel->PersonalReportingList());
  auto* person = dynamic_cast<TWQ1550PersonalReporting*>(people.GetItem(4));
  person->SetPersonalReportingPhoneNumber("5551234");
  person->SetPersonalReportingZoneAlarmBitField(8, true);
  panel->SetPersonalReportingList(&people);
  TWQ1550CentralStationReceiversSetting receivers;
  receivers.Assign(*panel->CentralStationReceiversSetting());
  receivers.SetCentralStationTelephoneNumber2("5551234");
  receivers.CentralStationReportingAccountTelephoneNumbers()->GetItem(0)->SetComm_ReportingAccountNum("0A1");
  receivers.IpGPRSReceivers()->GetItem(1)->SetIPAddressWan1("192.168.1.10");
  receivers.IpGPRSReceivers()->GetItem(1)->SetIPDomainNameWan2("backup.example.com");
  receivers.SMSReceivers()->GetItem(0)->SetPassword("4321");
  panel->SetCentralStationReceiversSetting(&receivers);
  // The four lists get different item numbers and different codes, so an edit that landed in the
  // wrong list or the wrong item would show up in the read-back.
  EditSpecial(*panel, panel->GetTroubleReportCodeslist(), 6, 0x3A);
  EditSpecial(*panel, panel->GetSpecialSystemReportCodeslist(), 2, 0x12);
  EditSpecial(*panel, panel->WirelessKeypadTroubleRestoreReportCodesList(), 5, 0x0F);
  EditSpecial(*panel, panel->WirelessSirenTroubleRestoreReportCodesList(), 8, 0xF8);

  // This snapshot serves twice: it is what the fresh panel loads, and at the end it is the
  // reference for the fresh panel's own bytes.
  const std::map<int32_t, std::string> first = Saved(*panel);
  // The same folder means MakePanel writes WQ1550.dft again with the same defaults, so both panels
  // share one starting point and differ just by the edits.
  auto fresh = MakePanel(folder);
  Load(*fresh, first);
  // MakePanel already filled this model from the defaults. Without a second fill the checks below
  // would see those values and not the loaded records.
  fresh->FillThePanel();

  // Everything here is read from the fresh panel, so an edit that reached the first panel's
  // objects but not its saved records fails.
  EXPECT_TRUE(fresh->SysOptions()->GeneralOptionsD()->AckTroublesBeforeArming());
  EXPECT_EQ(fresh->SysOptions()->EN50131FTCTimer(), 12);
  EXPECT_EQ(fresh->SysOptions()->DaylightSavingsCountry(), 3);
  EXPECT_EQ(fresh->PanelTiming()->EntryDelay1(), 30);  // from the defaults
  EXPECT_EQ(fresh->PanelTiming()->EntryDelay2(), 50);
  EXPECT_EQ(dynamic_cast<TWQBasePartition*>(fresh->GetPartitionList()->GetItem(0))->PartitionExitDelay(), 40);
  EXPECT_EQ(fresh->HoldQPath()->GetHoldQZones(1), 17);
  auto* readZone3 = dynamic_cast<TWQ1550Zone*>(fresh->GetZoneList()->GetItem(2));
  EXPECT_EQ(readZone3->ZoneLabel(), u"Door");
  EXPECT_EQ(readZone3->ZoneSerialNo(), "012034");
  EXPECT_EQ(fresh->GetZoneList()->GetItem(0)->ZoneLabel(), u"ZZZZZZZZZZZZZZZZ");  // from the defaults
  EXPECT_EQ(fresh->ZoneDefinitionTemplateList()->GetItem(1)->ZoneDefinitionTemplateStay(), 7);
  EXPECT_EQ(fresh->ZoneReportCodeslist()->GetItem(3)->AlarmReportCode(), 0x1F);
  EXPECT_EQ(fresh->DoorBellList()->GetItem(0)->ZoneLabel(), u"Front");
  EXPECT_EQ(fresh->GetPGMList()->GetItem(0)->PGM_Label(), u"Gate");
  EXPECT_EQ(fresh->GetUserList()->GetItem(2)->UserLabel(), u"Anna");
  EXPECT_EQ(fresh->GetUserList()->GetItem(2)->UserCode(), "908070");
  EXPECT_EQ(dynamic_cast<TWQ1550UserReportCode*>(fresh->GetUserReportCodeslist()->GetItem(2))->ArmingReportCode(), 0x31);
  auto* readRemote3 = dynamic_cast<TWQ1550RemoteControl*>(fresh->GetRemoteControlList()->GetItem(3));
  EXPECT_EQ(readRemote3->SerialNo(), "012200");
  EXPECT_EQ(readRemote3->ButtonA(), TWQ1550ButtonOption::bwqDisarm);
  EXPECT_EQ(fresh->WirelessKeypadList()->GetItem(0)->ModuleLabel(), u"Hall");
  EXPECT_TRUE(dynamic_cast<TWQWirelessRepeater*>(fresh->WirelessRepeaterList()->GetItem(1))->RepeaterSupervision());
  EXPECT_EQ(fresh->WirelessSirenList()->GetItem(3)->SerialNo(), "200100");
  EXPECT_EQ(fresh->SiteName()->ConsoleSiteName(), u"Main Office");
  EXPECT_EQ(fresh->SiteName()->PCSoftwarePhone(), "123*#");
  auto* readCard2 = dynamic_cast<TWQ1550SIMCard*>(fresh->SiteName()->SIMCardList()->GetItem(1));
  EXPECT_EQ(readCard2->APNSiteName(), "internet");
  auto* readCard1 = dynamic_cast<TWQ1550SIMCard*>(fresh->SiteName()->SIMCardList()->GetItem(0));
  EXPECT_EQ(readCard1->ConsoleGSMBand(), gb900MHz_1800MHz);  // from the defaults
  auto* readPerson = dynamic_cast<TWQ1550PersonalReporting*>(fresh->PersonalReportingList()->GetItem(4));
  EXPECT_EQ(readPerson->PersonalReportingPhoneNumber(), "5551234");
  EXPECT_TRUE(readPerson->GetPersonalReportingZoneAlarmBitField(8));
  TWQ1550CentralStationReceiversSetting* readReceivers = fresh->CentralStationReceiversSetting();
  EXPECT_EQ(readReceivers->CentralStationTelephoneNumber2(), "5551234");
  // The account was set as "0A1" and is expected four characters wide, with a zero added on the
  // left.
  EXPECT_EQ(readReceivers->CentralStationReportingAccountTelephoneNumbers()->GetItem(0)->Comm_ReportingAccountNum(),
            "00A1");
  EXPECT_EQ(readReceivers->IpGPRSReceivers()->GetItem(1)->GetWan1(1), 192);
  EXPECT_EQ(readReceivers->IpGPRSReceivers()->GetItem(1)->GetWan1(4), 10);
  EXPECT_EQ(readReceivers->IpGPRSReceivers()->GetItem(1)->IPDomainNameWan2(), "backup.example.com");
  EXPECT_EQ(readReceivers->SMSReceivers()->GetItem(0)->Password(), "4321");
  EXPECT_EQ(SpecialCode(fresh->GetTroubleReportCodeslist(), 6), 0x3A);
  EXPECT_EQ(SpecialCode(fresh->GetSpecialSystemReportCodeslist(), 2), 0x12);
  EXPECT_EQ(SpecialCode(fresh->WirelessKeypadTroubleRestoreReportCodesList(), 5), 0x0F);
  EXPECT_EQ(SpecialCode(fresh->WirelessSirenTroubleRestoreReportCodesList(), 8), 0xF8);

  // The edited panel read again from its own store agrees with the fresh one.
  panel->FillThePanel();
  // Both models now come from their stores. Areas, the HoldQ path, templates, door bells, zone and
  // user report codes, and the wireless and special lists are not compared here; they rest on the
  // single values above and the bytes below.
  EXPECT_FALSE(fresh->SysOptions()->IsDifferent(panel->SysOptions()));
  EXPECT_FALSE(fresh->PanelTiming()->IsDifferent(panel->PanelTiming()));
  EXPECT_FALSE(fresh->SiteName()->IsDifferent(panel->SiteName()));
  EXPECT_FALSE(fresh->CentralStationReceiversSetting()->IsDifferent(panel->CentralStationReceiversSetting()));
  EXPECT_FALSE(fresh->PersonalReportingList()->IsDifferent(panel->PersonalReportingList()));
  EXPECT_FALSE(fresh->GetZoneList()->IsDifferent(panel->GetZoneList()));
  EXPECT_FALSE(fresh->GetUserList()->IsDifferent(panel->GetUserList()));
  EXPECT_FALSE(fresh->GetPGMList()->IsDifferent(panel->GetPGMList()));
  EXPECT_FALSE(fresh->GetRemoteControlList()->IsDifferent(panel->GetRemoteControlList()));

  // Saving the fresh store gives the bytes it was loaded from.
  const std::map<int32_t, std::string> second = Saved(*fresh);
  // Both maps come from the same loop over types 1 to 26, so at() finds every key. EXPECT_EQ lets
  // the loop go on after a mismatch, so each differing record type is named in one run.
  for (const auto& [type, bytes] : first) EXPECT_EQ(second.at(type), bytes) << "record type " << type;
}

}  // namespace wq1550_round_trip_test
}  // namespace panel
