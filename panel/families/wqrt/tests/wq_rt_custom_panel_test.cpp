// The custom WQ/RT panel: the round trip of its wireless devices, cameras, zones, outputs and
// options into the stored record (against the golden image of tests/data/build_wqrt_fixtures.py),
// devices added without the panel and their GUIDs, signal strengths, the camera settings and
// their stored lists, the system login, the voltage outputs and the transfer groups.
#include "wqrt_custom_test_panel.h"

#include "foundation/errors.h"
#include "foundation/integer_list.h"
#include "foundation/streams.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/wqrt/wqrt_zone_programming.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/module_info.h"
#include "panel/modules/module_interfaces.h"
#include "panel/options/system_options_rt.h"
#include "panel/transfer_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panel::wqrt_testing {
namespace wq_rt_custom_panel_test {

// Only D1 carries the seed, so two GUIDs differ exactly when their seeds do. The tests keep to
// seeds above zero: 1 to 4 for the site's devices, 30 and up for devices added later, 99 for one
// that no device has.
platform::Guid GuidOf(int Seed) {
  platform::Guid guid{};
  guid.D1 = static_cast<uint32_t>(Seed);
  return guid;
}

// The site: GUIDs by serial number, module descriptions by serial number.
struct TSite {
  // Serials 012034 and 000007 belong to keypads 1 and 2, 001002 to repeater 1 and 000200 to siren
  // 1. The slots left free here are what the offline test counts.
  std::map<std::string, platform::Guid> Guids{{"012034", GuidOf(1)}, {"000007", GuidOf(2)}, {"001002", GuidOf(3)},
                                              {"000200", GuidOf(4)}};
  std::map<std::string, std::unique_ptr<TModuleInfo>> Infos;
  int InfoUpdates = 0;
  int SignalUpdates = 0;
  // Empty until the first signal event, so that "no event came" cannot be mistaken for an event of
  // some type.
  std::optional<TRFType> LastSignal;

  // Builds one description per known serial from Guids, which the member initializer has filled
  // before this body runs. The map owns the descriptions; the panel only gets raw pointers to
  // them.
  TSite() {
    for (const auto& [serial, guid] : Guids) {
      auto info = std::make_unique<TModuleInfo>();
      info->SerialNo = serial;
      info->Guid = guid;
      Infos[serial] = std::move(info);
    }
  }
  // The handlers capture this site by address, so it has to outlive the panel. The tests declare
  // the site before the panel, which makes the panel go first at the end of the scope.
  void Attach(THalvion_Panel& Panel) {
    Panel.OnGetGUIDFromSN = [this](THalvion_Panel*, const std::string& Serial, platform::Guid& Guid) {
      // An unknown serial leaves the caller's Guid as it came in.
      if (const auto it = Guids.find(Serial); it != Guids.end()) Guid = it->second;
    };
    Panel.OnGetModuleInfo = [this](THalvion_Panel*, const std::string& Serial, const platform::Guid&,
                                   TModuleInfo*& Info) {
      const auto it = Infos.find(Serial);
      // Hands out a pointer the site still owns, or null for a serial it does not know. What the
      // panel writes through it, such as WirelessIndex, can then be checked in Infos.
      Info = it == Infos.end() ? nullptr : it->second.get();
    };
    Panel.OnUpdateModuleInfo = [this](THalvion_Panel*) { ++InfoUpdates; };
    Panel.OnUpdateSignalStrength = [this](THalvion_Panel*, TRFType Type) {
      ++SignalUpdates;
      LastSignal = Type;
    };
  }
};

// Counts devices from 1 as the panel does, while GetItem counts from 0. The cast is to a
// reference, so an item of another class raises std::bad_cast instead of giving null. The item
// must exist, since it is dereferenced before the cast; the repeater and siren helpers work alike.
TWQWirelessKeypad& Keypad(TWQWirelessModuleList& List, int n) { return dynamic_cast<TWQWirelessKeypad&>(*List.GetItem(n - 1)); }
TWQWirelessRepeater& Repeater(TWQWirelessModuleList& List, int n) {
  return dynamic_cast<TWQWirelessRepeater&>(*List.GetItem(n - 1));
}
TWQWirelessSiren& Siren(TWQWirelessModuleList& List, int n) { return dynamic_cast<TWQWirelessSiren&>(*List.GetItem(n - 1)); }

// A site's copy of a device list: numbered as the panel's, with their serials and GUIDs
// (the holders' own copy takes neither), unmarked.
void CopyDevices(TWQWirelessModuleList& Copy, const TWQWirelessModuleList& Source) {
  // The class of the new items is taken from the first source item, so the source must hold at
  // least one. The typed helpers above rely on the copies being of that class.
  Copy.CreateItems(&Source.GetItem(0)->ClassInfo(), Source.Count());
  for (int i = 0; i < Source.Count(); ++i) {
    TWQWirelessModule& item = *Copy.GetItem(i);
    item.Assign(*Source.GetItem(i));
    item.SetSerialNo(Source.GetItem(i)->SerialNo());
    item.SetModuleGUID(Source.GetItem(i)->ModuleGUID());
    // Comes after the setters, so that a mark they might leave is cleared and the test starts its
    // edits from an unmarked item.
    item.SetChanged(false);
  }
}

TPanelPtr<TWQRTCustomTestPanel> FilledCustomPanel(TSite& Site) {
  auto panel = MakeCustomPanel();
  // The handlers must be in place before the fill, because the GUIDs and the site's WirelessIndex
  // values checked afterwards come about while it runs.
  Site.Attach(*panel);
  panel->FillThePanel();
  return panel;
}

// ---- The fill and the round trip ---------------------------------------------------------------------

TEST(WQRTCustomPanel, FillsWirelessDevicesCamerasZonesAndOutputs) {
  TSite site;
  auto panel = FilledCustomPanel(site);
  TWQWirelessModuleList& keypads = *panel->GetWirelessKeypadList();
  TWQWirelessModuleList& repeaters = *panel->GetWirelessRepeaterList();
  TWQWirelessModuleList& sirens = *panel->GetWirelessSirenList();
  // ASSERT rather than EXPECT: the helpers below dereference items by number, so a short list has
  // to end the test here.
  ASSERT_EQ(keypads.Count(), 8);
  ASSERT_EQ(repeaters.Count(), 2);
  ASSERT_EQ(sirens.Count(), 4);

  // Keypads: byte 255 stays in a keypad label; serials, GUIDs and the site's index.
  EXPECT_EQ(Keypad(keypads, 1).LCDModuleLabel().str(), std::string("Hall\xff"));
  EXPECT_EQ(Keypad(keypads, 1).SerialNo(), "012034");
  EXPECT_TRUE(Keypad(keypads, 1).Used());
  EXPECT_EQ(Keypad(keypads, 1).ModuleGUID(), GuidOf(1));
  EXPECT_EQ(netmsg::WideToUtf8(Keypad(keypads, 2).ModuleLabel()), "Desk");
  // Keypad 3 is the first free slot. It has no GUID, and the offline test later sees the first
  // added keypad land in it.
  EXPECT_FALSE(Keypad(keypads, 3).Used());
  EXPECT_EQ(Keypad(keypads, 3).ModuleGUID(), platform::Guid{});
  // WirelessIndex counts from 1 within a kind of device, not over all of them: the two keypads get
  // 1 and 2, and the repeater and the siren each get 1 again.
  EXPECT_EQ(site.Infos["012034"]->WirelessIndex, 1);
  EXPECT_EQ(site.Infos["000007"]->WirelessIndex, 2);
  EXPECT_EQ(site.Infos["001002"]->WirelessIndex, 1);
  EXPECT_EQ(site.Infos["000200"]->WirelessIndex, 1);
  // Keypads 1, 2 and 8 are supervised. With one bit per keypad and keypad 1 in bit 0, that is
  // 0x83, the value behind the check of byte 3468 in the site device test.
  const std::vector<bool> supervised{true, true, false, false, false, false, false, true};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(Keypad(keypads, n).Supervision(), supervised[n - 1]) << "keypad " << n;
  // Keypad 4 holds zones 1 to 4 and keypad 6 zones 5 to 8, so a reader that used the wrong
  // keypad's bytes would show. Keypad 5 has none and reads 0.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(Keypad(keypads, 4).GetHoldQZones(i), i);
    EXPECT_EQ(Keypad(keypads, 6).GetHoldQZones(i), i + 4);
    EXPECT_EQ(Keypad(keypads, 5).GetHoldQZones(i), 0);
  }
  EXPECT_EQ(Keypad(keypads, 1).WirelessSignalStrength(), 40u);
  EXPECT_FALSE(keypads.GetItem(0)->Changed());

  // Repeaters: byte 255 a blank, supervision bits 0-1, the relay flags of the ten-byte records.
  EXPECT_EQ(Repeater(repeaters, 1).LCDModuleLabel().str(), "Rep one");
  EXPECT_EQ(Repeater(repeaters, 1).SerialNo(), "001002");
  EXPECT_TRUE(Repeater(repeaters, 1).RepeaterSupervision());
  EXPECT_FALSE(Repeater(repeaters, 2).RepeaterSupervision());
  EXPECT_EQ(Repeater(repeaters, 2).WirelessSignalStrength(), 33u);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Repeater(repeaters, 1).GetWirelessKeypadMessage(i), (i == 0 || i == 2) ? 1 : 0) << i;
  // Flags are numbered from 0, eight to a byte. Flags 0 and 15 are the ends of the first two
  // bytes, and 24 to 31 fill the fourth, which catches a reversed bit or byte order.
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(Repeater(repeaters, 1).GetWirelessZoneMessage(i), (i == 0 || i == 15 || i >= 24) ? 1 : 0) << i;
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(Repeater(repeaters, 1).GetWirelessPGMMessage(i), (i == 0 || i == 1 || i == 12) ? 1 : 0) << i;
  EXPECT_EQ(Repeater(repeaters, 2).GetWirelessKeypadMessage(5), 1);
  EXPECT_EQ(Repeater(repeaters, 2).GetWirelessKeypadMessage(7), 1);

  // Sirens: bit s+1 of the extended options byte.
  EXPECT_EQ(netmsg::WideToUtf8(Siren(sirens, 1).ModuleLabel()), "Yard");
  EXPECT_EQ(Siren(sirens, 1).SerialNo(), "000200");
  // Sirens 1 and 4 are bits 2 and 5 by the rule above, a mask of 0x24 in that byte.
  const std::vector<bool> sirenSupervised{true, false, false, true};
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(Siren(sirens, s).SirenSupervision(), sirenSupervised[s - 1]) << "siren " << s;
  EXPECT_EQ(Siren(sirens, 4).WirelessSignalStrength(), 21u);

  // Cameras: the display byte keeps bit 0 only ($FE reads 0).
  TCameraSettingsList& cameras = *panel->CameraSettingsList();
  ASSERT_EQ(cameras.Count(), 16);
  EXPECT_EQ(cameras.GetItem(0)->DisplayIndication(), 0);
  EXPECT_EQ(cameras.GetItem(0)->SensityLevel(), 3);
  EXPECT_EQ(cameras.GetItem(0)->SecurityLevel(), 2);
  EXPECT_EQ(cameras.GetItem(1)->DisplayIndication(), 1);
  EXPECT_EQ(cameras.GetItem(1)->SensityLevel(), 5);

  // Zones: key-switch options of byte $18, area, speed, a transmitter, a template definition.
  const TWQRTKeyswitchOptions& keyswitch = *panel->GetZoneKeyswitchOptions(1);
  EXPECT_TRUE(keyswitch.DisarmZone());
  EXPECT_TRUE(keyswitch.ArmOnly());
  EXPECT_FALSE(keyswitch.StayArming());
  EXPECT_FALSE(keyswitch.SleepArming());
  EXPECT_EQ(panel->GetMGZonePartition(2), TWQZonePartition::aznP2);
  EXPECT_EQ(panel->GetMGZonePartition(33), TWQZonePartition::aznP1);
  auto& zone3 = dynamic_cast<TY43Zone&>(*panel->WQZone(3));
  EXPECT_TRUE(zone3.IsWirelessZone());
  EXPECT_EQ(zone3.TransmitterSN(), "123045");
  EXPECT_EQ(panel->GetZoneDefinition(4), 34);
  EXPECT_EQ(dynamic_cast<TY43Zone&>(*panel->WQZone(2)).ZoneInputSpeed(), 60u);

  // Outputs: voltage outputs 1 and 3, output 1 an RF output.
  EXPECT_TRUE(panel->WQRTPGM(1)->VoltageOutput());
  EXPECT_FALSE(panel->WQRTPGM(2)->VoltageOutput());
  EXPECT_TRUE(panel->WQRTPGM(3)->VoltageOutput());
  // The RF serial and the module serial are separate values: output 1 has the first while the
  // second stays all zeros, and it still counts as a wireless output and is shown.
  EXPECT_EQ(panel->WQRTPGM(1)->RFModuleSerialNo(), "034012");
  EXPECT_EQ(panel->WQRTPGM(1)->ModuleSerialNo(), "00000000");
  EXPECT_TRUE(panel->WQRTPGM(1)->IsWirelessPGM());
  EXPECT_TRUE(panel->ShowPGM(panel->WQRTPGM(1)));
  EXPECT_FALSE(panel->ShowPGM(panel->WQRTPGM(2)));
}

// Edits copies of the panel's lists, hands each to its setter and compares the whole stored record
// with the golden image. Working on copies matters: the setters get something that differs from
// what the panel holds. A byte outside the edited fields that changed by accident fails the
// comparison too.
TEST(WQRTCustomPanel, WritersStoreTheGoldenRecord) {
  TSite site;
  auto panel = FilledCustomPanel(site);

  TWQWirelessModuleList keypads;
  CopyDevices(keypads, *panel->GetWirelessKeypadList());
  Keypad(keypads, 2).SetSupervision(false);
  Keypad(keypads, 3).SetSupervision(true);
  Keypad(keypads, 3).SetModuleLabel(u"Office");
  Keypad(keypads, 3).SetSerialNo("000150");
  // Moves keypad 4 from zones 1 to 4 to zones 9 to 12, as 8 + i for i from 1 to 4.
  for (int i = 1; i <= 4; ++i) Keypad(keypads, 4).SetHoldQZones(i, static_cast<uint8_t>(8 + i));
  Keypad(keypads, 6).SetHoldQZones(1, 13);
  Keypad(keypads, 6).SetHoldQZones(2, 14);
  // 0 is an empty HoldQ entry, so keypad 6 goes from zones 5, 6, 7, 8 to 13, 14 and two empty
  // ones.
  Keypad(keypads, 6).SetHoldQZones(3, 0);
  Keypad(keypads, 6).SetHoldQZones(4, 0);
  panel->SetWirelessKeypadList(&keypads);

  TWQWirelessModuleList repeaters;
  CopyDevices(repeaters, *panel->GetWirelessRepeaterList());
  Repeater(repeaters, 2).SetModuleLabel(u"Rep two");
  // Flag 16 is the first of the third byte of the zone field.
  Repeater(repeaters, 2).SetWirelessZoneMessage(16, 1);
  // CopyDevices cleared the mark, so the edited repeater is marked again before the panel gets the
  // list.
  Repeater(repeaters, 2).SetChanged(true);
  panel->SetWirelessRepeaterList(&repeaters);

  TWQWirelessModuleList sirens;
  CopyDevices(sirens, *panel->GetWirelessSirenList());
  Siren(sirens, 1).SetSirenSupervision(false);
  Siren(sirens, 2).SetSirenSupervision(true);
  Siren(sirens, 3).SetModuleLabel(u"Porch");
  Siren(sirens, 3).SetSerialNo("001001");
  panel->SetWirelessSirenList(&sirens);

  TCameraSettingsList cameras;
  cameras.CopyList(panel->CameraSettingsList());
  cameras.GetItem(1)->SetDisplayIndication(0);
  cameras.GetItem(2)->SetDisplayIndication(1);
  cameras.GetItem(2)->SetSensityLevel(4);
  cameras.GetItem(2)->SetSecurityLevel(3);
  // The list goes in first, since the two calls after it name cameras by number only and take
  // their values from the panel. Items 1 and 2, edited above, are cameras 2 and 3.
  panel->SetCameraSettingsList(&cameras);
  panel->SetCameraSettings(2);
  panel->SetCameraSettings(3);

  TZoneList zones;
  zones.CopyList(panel->GetZoneList());
  auto& zone1 = dynamic_cast<TY43Zone&>(*zones.GetItem(0));
  // Zone 1 was filled with disarm and arm-only on and stay arming off. All three are turned round,
  // so the writer has to clear bits as well as set one.
  zone1.KeyswitchOptions().SetDisarmZone(false);
  zone1.KeyswitchOptions().SetArmOnly(false);
  zone1.KeyswitchOptions().SetStayArming(true);
  zone1.SetChanged(true);
  auto& zone2 = dynamic_cast<TY43Zone&>(*zones.GetItem(1));
  zone2.SetZonePartition(TWQZonePartition::aznBoth);
  zone2.Y43ZoneOptions().SetBypass(true);
  zone2.Y43ZoneOptions().SetZoneAlarmType(TZoneAlarmType::znSilentAlarm);
  // The option object carries a mark of its own beside the zone's; both are set before the list is
  // handed over.
  zone2.Y43ZoneOptions().SetChanged(true);
  zone2.SetChanged(true);
  panel->SetZoneList(&zones);

  TPGMList pgms;
  pgms.CopyList(panel->GetPGMList());
  // Items count from 0 and outputs from 1, so this turns output 1 off and the next line turns
  // output 5 on.
  dynamic_cast<TWQRT_PGM&>(*pgms.GetItem(0)).SetVoltageOutput(false);
  dynamic_cast<TWQRT_PGM&>(*pgms.GetItem(4)).SetVoltageOutput(true);
  panel->SetPGMList(&pgms);

  TRT44SystemOptions options;
  options.Assign(*panel->SysOptions());
  options.SetLiveDisplayModeForWirelessKeypad(true);
  // Points into the local copy of the options, not into the panel's own, so the dialer edits reach
  // the panel with the copy.
  TSPDialerReportOptions& dialer = *options.DialerReportOptions();
  dialer.SetReportDisarming(true);
  dialer.SetReportRestore(true);
  dialer.SetAutoTestReportTransmission(atHour);
  dialer.SetContactIDOverride(true);
  dialer.SetKeypadSquawkUponClosedEventConfirmation(true);
  dialer.SetChanged(true);
  options.SetChanged(true);
  panel->SetSystemOptionsGroup(&options);

  const TDynArray golden = ReadDataFile("custom_after_edits.bin");
  const TDynArray stored = StoredRecord(*panel);
  ASSERT_EQ(stored.size(), golden.size());
  // Both arrays have the same size by now, so one index serves both. ASSERT stops at the first
  // differing byte and prints its address, instead of one failure for each byte that follows a
  // shift.
  for (size_t a = 0; a < golden.size(); ++a) ASSERT_EQ(stored[a], golden[a]) << "byte " << a;
  // What was written reads back.
  auto again = MakeCustomPanel();
  // The record has to be in place before the fill that reads it. No site is attached, as the
  // values checked below do not depend on one.
  again->DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, stored, TDataType::dtFile);
  again->FillThePanel();
  EXPECT_TRUE(Keypad(*again->GetWirelessKeypadList(), 3).Supervision());
  EXPECT_FALSE(Keypad(*again->GetWirelessKeypadList(), 2).Supervision());
  EXPECT_EQ(Keypad(*again->GetWirelessKeypadList(), 6).GetHoldQZones(2), 14);
  EXPECT_FALSE(Siren(*again->GetWirelessSirenList(), 1).SirenSupervision());
  EXPECT_TRUE(Siren(*again->GetWirelessSirenList(), 2).SirenSupervision());
  EXPECT_TRUE(dynamic_cast<TSPSystemOptions&>(*again->SysOptions()).LiveDisplayModeForWirelessKeypad());
}

// ---- Devices the panel does not know, GUIDs in the data stream ----------------------------------------

TEST(WQRTCustomPanel, OfflineDevicesAndTheirGuidsInTheDataStream) {
  TSite site;
  auto panel = FilledCustomPanel(site);
  // Counts free slots by device type: 2 repeaters less 1 in use leave 1, 8 keypads less 2 leave 6,
  // 4 sirens less 1 leave 3. A type with no list gives -1, which keeps it apart from a full list,
  // whose count is 0.
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA51A), 1);
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA519), 6);
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA549), 3);
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA520), -1);
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA600), -1);

  EXPECT_TRUE(panel->AddOfflineModule("000300", GuidOf(30), 0xA519));
  // The reference is used again after the device is deleted below. That works because deleting
  // clears the slot in place and the list keeps its eight items.
  TWQWirelessKeypad& third = Keypad(*panel->GetWirelessKeypadList(), 3);
  EXPECT_TRUE(third.Used());
  EXPECT_EQ(third.SerialNo(), "000300");
  EXPECT_EQ(third.ModuleGUID(), GuidOf(30));
  // Fills the last five slots. The same serial is accepted five times here, with a different GUID
  // each time.
  for (int n = 4; n <= 8; ++n) EXPECT_TRUE(panel->AddOfflineModule("000400", GuidOf(30 + n), 0xA519)) << n;
  // Refused because no keypad slot is free any more; the next call is refused because its type has
  // no list.
  EXPECT_FALSE(panel->AddOfflineModule("000900", GuidOf(39), 0xA519));
  EXPECT_FALSE(panel->AddOfflineModule("000900", GuidOf(39), 0xA520));
  EXPECT_TRUE(panel->AddOfflineModule("000500", GuidOf(50), 0xA549));
  EXPECT_EQ(panel->GetAvailableModuleCount(0xA519), 0);

  // The three records give the GUIDs back to a fresh panel of the same image.
  auto fresh = MakeCustomPanel();
  // Carries the three stored lists from one panel's data stream to the other's. This has to happen
  // before the fresh panel is filled. That panel has no site attached, so the GUIDs checked below
  // cannot have come from a handler.
  for (uint32_t group : {kWQRTWirelessKeypadGroup, kWQRTWirelessRepeaterGroup, kWQRTWirelessSirenGroup}) {
    TWQWirelessModuleList stored;
    ASSERT_TRUE(panel->LoadListFromRecord(kWQRTWirelessRecord, 1, stored, group));
    ASSERT_TRUE(fresh->SaveListToRecord(kWQRTWirelessRecord, 1, stored, group));
  }
  fresh->FillThePanel();
  EXPECT_EQ(Keypad(*fresh->GetWirelessKeypadList(), 1).ModuleGUID(), GuidOf(1));
  EXPECT_EQ(Keypad(*fresh->GetWirelessKeypadList(), 3).ModuleGUID(), GuidOf(30));
  EXPECT_TRUE(Keypad(*fresh->GetWirelessKeypadList(), 3).Used());
  EXPECT_EQ(Repeater(*fresh->GetWirelessRepeaterList(), 1).ModuleGUID(), GuidOf(3));
  EXPECT_EQ(Siren(*fresh->GetWirelessSirenList(), 2).ModuleGUID(), GuidOf(50));

  // Deleting answers whether a device was cleared.
  EXPECT_TRUE(panel->DeleteModule("000300", GuidOf(30)));
  EXPECT_FALSE(third.Used());
  EXPECT_EQ(third.SerialNo(), "000000");
  EXPECT_EQ(third.ModuleGUID(), platform::Guid{});
  // The serial was cleared from keypad 3 just before, and no device has GUID 99, so nothing
  // matches and the answer is false.
  EXPECT_FALSE(panel->DeleteModule("000300", GuidOf(99)));
}

// A device object that stands outside the panel's lists is matched to keypad 1 by its serial and
// GUID. FillPanelModule copies from the panel into it, and UpdatePanelModule takes its values back
// into the list and on to the stored record.
TEST(WQRTCustomPanel, SiteDeviceObjectsFillFromAndWriteToThePanel) {
  TSite site;
  auto panel = FilledCustomPanel(site);
  auto keypad = CreatePanelModule<TWQWirelessKeypad>();
  keypad->SetSerialNo("012034");
  keypad->SetModuleGUID(GuidOf(1));
  // Set before the fill to show that filling leaves the family type alone.
  keypad->SetFamilyType(u"WK");
  panel->FillPanelModule(keypad.get());
  EXPECT_TRUE(keypad->Supervision());
  EXPECT_EQ(keypad->ModuleLabel(), Keypad(*panel->GetWirelessKeypadList(), 1).ModuleLabel());
  EXPECT_EQ(keypad->FamilyType(), u"WK");

  keypad->SetSupervision(false);
  keypad->SetChanged(true);
  panel->UpdatePanelModule(keypad.get());
  EXPECT_FALSE(Keypad(*panel->GetWirelessKeypadList(), 1).Supervision());
  // Keypads 1, 2 and 8 gave 0x83 before; clearing bit 0 for keypad 1 leaves 0x82.
  EXPECT_EQ(StoredRecord(*panel)[3468], 0x82);
}

// ---- Signal strengths ---------------------------------------------------------------------------------

TEST(WQRTCustomPanel, SignalStrengths) {
  struct TCase {
    const char* Name;
    TRFType Type;
    std::vector<int32_t> Values;
    bool Fires;
  };
  // Keypads hold 40, 0, 0, ...; zones 0.
  const std::vector<TCase> cases{
      {"unchanged keypads", rf_Keypad, {40, 0, 0, 0, 0, 0, 0, 0}, false},
      {"-1 counts as a change", rf_Keypad, {40, -1}, true},
      {"a short zone list", rf_Zone, {5, 6}, true},
      {"a list longer than the sirens", rf_Siren, {0, 0, 0, 21, 9, 9, 9}, false},
      {"outputs", rf_PGM, {0, 7}, true},
  };
  // Each case gets a new site and panel, so the strengths and the event counter start from the
  // fill. Lists are compared by position, as far as both sides reach: of the siren values 0, 0, 0,
  // 21, 9, 9, 9 the first four equal what the panel holds and the rest have no siren, so no event
  // comes.
  for (const TCase& c : cases) {
    TSite site;
    auto panel = FilledCustomPanel(site);
    foundation::TIntegerList list;
    for (int32_t v : c.Values) list.Add(v);
    panel->UpdateSignalStrengthList(&list, c.Type);
    EXPECT_EQ(site.SignalUpdates, c.Fires ? 1 : 0) << c.Name;
    if (c.Fires) {
      EXPECT_EQ(site.LastSignal, c.Type) << c.Name;
    }
  }
  TSite site;
  auto panel = FilledCustomPanel(site);
  foundation::TIntegerList list;
  list.Add(5);
  list.Add(-1);
  // Two values for a longer zone list: zone 1 takes 5, and zone 3 lies past the end and keeps 0.
  // On the second call the 5 is no longer a change, so the second event is due to the -1 alone.
  panel->UpdateSignalStrengthList(&list, rf_Zone);
  EXPECT_EQ(panel->WQZone(1)->ZoneRSSI(), 5u);
  EXPECT_EQ(panel->WQZone(3)->ZoneRSSI(), 0u);
  panel->UpdateSignalStrengthList(&list, rf_Zone);
  EXPECT_EQ(site.SignalUpdates, 2);  // -1 is a change every time
}

// ---- Writers walk only what both sides have ------------------------------------------------------------

TEST(WQRTCustomPanel, WritersWalkOnlyWhatBothSidesHave) {
  TSite site;
  auto panel = FilledCustomPanel(site);
  // The window starts at repeater 1's ten-byte relay record and runs past repeater 2's, so a write
  // that spills over shows up. The zone field is bytes 1 to 4 of the record, addresses 3449 to
  // 3452.
  const std::vector<uint8_t> before = Bytes(*panel, 3448, 30);
  // Eight flag bytes for a four-byte field: the field only.
  const std::vector<uint8_t> eight{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  panel->SetRepeaterZoneMessages(1, eight);
  std::vector<uint8_t> expected = before;
  for (size_t i = 1; i <= 4; ++i) expected[i] = 0xFF;
  EXPECT_EQ(Bytes(*panel, 3448, 30), expected);
  // Two HoldQ zones: the first two change, the rest stay.
  const std::vector<uint8_t> two{21, 22};
  // Keypad 4's four zones are at 3444 to 3447 and held 1, 2, 3, 4, so a two-zone write leaves 3
  // and 4 behind.
  panel->SetWirelessKeypadHoldQZones(4, two);
  EXPECT_EQ(Bytes(*panel, 3444, 4), (std::vector<uint8_t>{21, 22, 3, 4}));
  // A siren list shorter than the panel's.
  TWQWirelessModuleList sirens;
  sirens.CreateItems(&TWQWirelessSiren::StaticClassInfo(), 2);
  Siren(sirens, 2).SetModuleLabel(u"Gate");
  EXPECT_NO_THROW(panel->SetWirelessSirenList(&sirens));
  EXPECT_EQ(netmsg::WideToUtf8(Siren(*panel->GetWirelessSirenList(), 2).ModuleLabel()), "Gate");
}

// ---- Cameras ------------------------------------------------------------------------------------------

// A camera module as the holders give one: its bus address and PIR settings.
class TTestCamera : public TPanelModule, public ICameraPIRModule {
 public:
  const std::string& BusAddr() const override { return FBusAddr; }
  void SetBusAddr(const std::string& Value) override { FBusAddr = Value; }
  bool PIRLedON() const override { return FLed; }
  void SetPIRLedON(bool Value) override { FLed = Value; }
  uint8_t PIRSensitivity() const override { return FSensitivity; }
  void SetPIRSensitivity(uint8_t Value) override { FSensitivity = Value; }
  uint8_t PIRSecurityLevel() const override { return FSecurity; }
  void SetPIRSecurityLevel(uint8_t Value) override { FSecurity = Value; }
  // The panel's camera settings do not involve a zone, so this camera reports none and ignores an
  // assignment.
  std::optional<int32_t> AssignedZone() const override { return std::nullopt; }
  void SetAssignedZone(int32_t) override {}

 private:
  std::string FBusAddr;
  bool FLed = false;
  // Both 9s differ from the values stored for cameras 1 and 2, so a fill that did nothing can be
  // told from one that worked.
  uint8_t FSensitivity = 9;
  uint8_t FSecurity = 9;
};

TEST(WQRTCustomPanel, CameraSettingsAndCameraModules) {
  TCameraSettingsList list;
  // The argument is the last index rather than a count: 15 makes 16 cameras. 0 is the exception
  // and makes none.
  EXPECT_EQ(list.FillList(0), 0u);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FillList(15), 16u);
  EXPECT_EQ(list.GetItem(15)->CameraNo(), 16u);
  // Looks up by camera number, which is the index plus one; a number without a camera gives null.
  EXPECT_EQ(list.FindCamera(16), list.GetItem(15));
  EXPECT_EQ(list.FindCamera(-1), nullptr);

  // A copy takes the source's settings (the list copy makes as many as the source has).
  TCameraSettingsList copy;
  list.GetItem(2)->SetSensityLevel(6);
  copy.CopyList(&list);
  ASSERT_EQ(copy.Count(), 16);
  EXPECT_EQ(copy.GetItem(2)->SensityLevel(), 6);
  EXPECT_EQ(copy.GetItem(2)->CameraNo(), 3u);

  TSite site;
  auto panel = FilledCustomPanel(site);
  auto camera = CreatePanelModule<TTestCamera>();
  // None of these addresses is a whole number, and "2x" is not read as 2. Filling leaves the
  // camera's 9 as it was, and updating must not store that 9, which the byte check after the loop
  // confirms.
  for (const char* address : {"", "x2", "2x"}) {
    camera->SetBusAddr(address);
    panel->FillPanelModule(camera.get());
    EXPECT_EQ(camera->PIRSensitivity(), 9) << address;
    panel->UpdatePanelModule(camera.get());
  }
  // A camera takes three bytes: display, sensitivity and security level. Camera 1 is 0xFE, 3, 2,
  // camera 2 is 1, 5, 1, and the last 0xFE begins camera 3.
  EXPECT_EQ(Bytes(*panel, 2816, 7), (std::vector<uint8_t>{0xFE, 3, 2, 1, 5, 1, 0xFE}));
  camera->SetBusAddr("2");
  panel->FillPanelModule(camera.get());
  EXPECT_TRUE(camera->PIRLedON());
  EXPECT_EQ(camera->PIRSensitivity(), 5);
  EXPECT_EQ(camera->PIRSecurityLevel(), 1);
  camera->SetBusAddr("3");
  camera->SetPIRLedON(true);
  camera->SetPIRSensitivity(7);
  // Camera 3 starts at 2816 + 2 * 3 = 2822. Its security level of 1 was not set here but is left
  // in the object from the fill from camera 2.
  panel->UpdatePanelModule(camera.get());
  // Writing 1 changes only bit 0 of the display byte.
  EXPECT_EQ(Bytes(*panel, 2822, 3), (std::vector<uint8_t>{0xFF, 7, 1}));
}

TEST(WQRTCustomPanel, StoredCameraLists) {
  const TDynArray bytes = ReadDataFile("cameras.bin");
  foundation::TMemoryStream in;
  in.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position at the end, so the stream is rewound before the list reads it.
  in.SetPosition(0);
  TCameraSettingsList list;
  list.LoadFromStream(in);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0)->SensityLevel(), 3);
  EXPECT_EQ(list.GetItem(1)->CameraNo(), 2u);
  foundation::TMemoryStream out;
  list.SaveToStream(out);
  EXPECT_EQ(std::string(out.View()), std::string(bytes.begin(), bytes.end()));

  const TDynArray foreign = ReadDataFile("cameras_foreign.bin");
  foundation::TMemoryStream bad;
  bad.Write(foreign.data(), static_cast<int64_t>(foreign.size()));
  bad.SetPosition(0);
  TCameraSettingsList kept;
  EXPECT_THROW(kept.LoadFromStream(bad), netmsg::EReadError);
  // A failed load does not empty the list: the one item made before the error stays in it.
  EXPECT_EQ(kept.Count(), 1);
}

// ---- Login, voltage outputs, transfer groups -------------------------------------------------------------

TEST(WQRTCustomPanel, SystemLoginVoltageOutputsAndTransferGroups) {
  struct TLogin {
    std::string In, Out;
    uint32_t Result;
  };
  // A blank becomes 0 and a typed 0 becomes A, so "9 20" turns into 9, 0, 2, A. An empty or
  // all-blank login gives 6827 instead. An A typed directly is refused, although conversion itself
  // produces one. A refused login still comes back in upper case, as "b1a2" shows.
  const std::vector<TLogin> logins{
      {"    ", "6827", 0},       {"", "6827", 0},          {"1 0 ", "10A0", 0}, {"9 20", "902A", 0},
      {"12345", "12345", kLoginWrongLength}, {"12A4", "12A4", kLoginForbiddenCharacter},
      {"b1a2", "B1A2", kLoginForbiddenCharacter},
  };
  TSite site;
  auto panel = FilledCustomPanel(site);
  for (const TLogin& l : logins) {
    // The conversion rewrites its argument, so it gets a copy and the table entry stays usable for
    // the failure text.
    std::string value = l.In;
    EXPECT_EQ(panel->ConvertSystemLogin(value), l.Result) << l.In;
    EXPECT_EQ(value, l.Out) << l.In;
  }

  // Output 5 sets bit 4 but reads back false; output 9 changes no bit.
  const uint8_t before = Bytes(*panel, 2206, 1)[0];
  panel->SetPGMVoltageOutput(5, true);
  EXPECT_EQ(Bytes(*panel, 2206, 1)[0], before | 0x10);
  panel->SetPGMVoltageOutput(9, true);
  EXPECT_EQ(Bytes(*panel, 2206, 1)[0], before | 0x10);
  panel->FillPGMVoltageOutput();
  EXPECT_FALSE(panel->WQRTPGM(5)->VoltageOutput());
  EXPECT_TRUE(panel->IsOnBoardPGM(panel->WQRTPGM(3)));
  EXPECT_FALSE(panel->IsOnBoardPGM(panel->WQRTPGM(4)));

  const TPanelGroupAddressList& table = *panel->TransferGroupAddressList();
  // Gives the last address range of a group. Exists returns the group's list rather than a yes or
  // no, and the group must be in the table because the pointer is used unchecked.
  const auto last = [&](uint32_t Group) {
    const TPanelAddressList* list = table.Exists(Group);
    return list->GetItem(list->Count() - 1);
  };
  EXPECT_EQ(last(0x0200)->EndAdd, 2325u);
  EXPECT_EQ(last(0x0300)->StartAdd, 2816u);
  EXPECT_EQ(last(0x0300)->EndAdd, 2861u);
  // Groups 0x0301 to 0x0310 stand for cameras 1 to 16. Camera 1 covers the three bytes 2816 to
  // 2818, and camera 16 starts at 2816 + 15 * 3 = 2861.
  EXPECT_EQ(last(0x0301)->StartAdd, 2816u);
  EXPECT_EQ(last(0x0301)->EndAdd, 2818u);
  EXPECT_EQ(last(0x0310)->StartAdd, 2861u);
  EXPECT_EQ(last(0x0311)->StartAdd, 3937u);  // zone 17 has no camera
  EXPECT_EQ(last(0x0201)->EndAdd, 2327u);
}

}  // namespace wq_rt_custom_panel_test
}  // namespace panel::wqrt_testing
