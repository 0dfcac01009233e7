// The Y43 panel and the RT1590 firmware classes: the factory's choice with their flags and
// sizes, the bus modules with the zones and outputs wired to them, the round trip of the
// zone, option and module writers into the stored record (against the golden image of
// tests/data/build_wqrt_fixtures.py), offline modules, expander replacement, the system
// login, the output rules, the transfer groups and the signal strengths.
#include "wqrt_test_panel.h"

#include "foundation/integer_list.h"
#include "panel/ds_memory_stream.h"
#include "panel/families/wqrt/y43_panel.h"
#include "panel/items/wq_zones.h"
#include "panel/module_info.h"
#include "panel/modules/wq_rt_keypads.h"
#include "panel/modules/wq_rt_zone_expanders.h"
#include "panel/panel_factory.h"
#include "panel/transfer_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace panel::wqrt_testing {
namespace y43_panel_test {

// Checks the Y43 panel and its firmware variants from creation to stored record. TSite plays the
// program around the panel: it answers requests for module descriptions by serial number and
// counts the notices sent back. Most tests build a panel with FilledY43 or EmptyY43, which attach
// the site before the fill, then call one operation and look at the zones, the outputs, the bus
// module list or the image bytes. The serials here are those of the fixture's bus table, so they
// must stay in step with the default file.
constexpr const char* kKeypad = "11A0B0C0";
constexpr const char* kExpander1 = "3F000001";
constexpr const char* kExpander2 = "3F000002";
constexpr const char* kPGM4 = "94000001";
constexpr const char* kTQX4 = "3B000001";

// Text must be a well-formed GUID string, because the parse result is dereferenced at once.
platform::Guid GuidOf(const char* Text) { return *platform::StringToGuid(Text); }

// The site's module descriptions, answered by serial number, and the panel's notices.
struct TSite {
  // Owns the descriptions. The panel is handed raw pointers into this map, which stay valid while
  // other serials are added but not once the same serial is added again.
  std::map<std::string, std::unique_ptr<TModuleInfo>> Infos;
  int ZoneListUpdates = 0;
  int PGMListUpdates = 0;
  int SignalUpdates = 0;

  TModuleInfo& Add(const std::string& Serial, const char* Guid) {
    auto info = std::make_unique<TModuleInfo>();
    info->SerialNo = Serial;
    info->Guid = GuidOf(Guid);
    // The reference is taken before the pointer moves into the map; it stays good because the
    // object itself does not move.
    TModuleInfo& ref = *info;
    Infos[Serial] = std::move(info);
    return ref;
  }

  // The callbacks capture this site, so it has to outlive the panel. The tests declare the site
  // first, and the panel is then destroyed before it.
  void Attach(THalvion_Panel& Panel) {
    Panel.OnGetModuleInfo = [this](THalvion_Panel*, const std::string& Serial, const platform::Guid&,
                                   TModuleInfo*& Info) {
      // A lookup with find leaves the map as it is for an unknown serial and answers null;
      // operator[] would insert an empty entry.
      const auto it = Infos.find(Serial);
      Info = it == Infos.end() ? nullptr : it->second.get();
    };
    Panel.OnUpdateZoneList = [this](THalvion_Panel*) { ++ZoneListUpdates; };
    Panel.OnUpdatePGMList = [this](THalvion_Panel*) { ++PGMListUpdates; };
    Panel.OnUpdateSignalStrength = [this](THalvion_Panel*, TRFType) { ++SignalUpdates; };
  }

  // Every module of the fixture's bus table known to the site.
  void KnowFixtureModules() {
    Add(kKeypad, "{11111111-0000-0000-0000-000000000001}");
    Add(kExpander1, "{22222222-0000-0000-0000-000000000001}");
    Add(kExpander2, "{22222222-0000-0000-0000-000000000002}");
    Add(kPGM4, "{33333333-0000-0000-0000-000000000001}");
    Add(kTQX4, "{44444444-0000-0000-0000-000000000001}");
  }
};

// A Y43 panel whose stored record comes from the Y43 default file, filled.
TPanelPtr<TY43Panel> FilledY43(TSite& Site) {
  auto panel = CreatePanelObject<TY43Panel>();
  UseDefaultFile(*panel, DataFile("y43_defaults.dft"));
  // Attached before the fill, since the fill already asks for module descriptions and sends list
  // notices.
  Site.Attach(*panel);
  panel->FillThePanel();
  return panel;
}

// A Y43 panel with an empty image and no bus module, filled.
TPanelPtr<TY43Panel> EmptyY43(TSite& Site) {
  auto panel = CreatePanelObject<TY43Panel>();
  panel->EEpromManager()->EEpromFile().SetBytes(TDynArray(kWQRTImageSize, 0));
  // No default file is hooked up here: the zeroed image is set directly and flagged as loaded
  // before the fill, the way PanelWithBytes does it.
  panel->SetDefaultLoaded(true);
  Site.Attach(*panel);
  panel->FillThePanel();
  return panel;
}

// Zone and output numbers in these tests count from 1 as on the panel, list positions from 0; the
// helpers do the conversion and do not check the range.
TPanelZone* Zone(TY43Panel& Panel, int32_t Number) { return Panel.GetZoneList()->GetItem(Number - 1); }
TWQZone* WQ(TY43Panel& Panel, int32_t Number) { return dynamic_cast<TWQZone*>(Zone(Panel, Number)); }
TPanel_PGM* PGM(TY43Panel& Panel, int32_t Number) { return Panel.GetPGMList()->GetItem(Number - 1); }

// Gives the first entry with the serial, or null when none has it. The pointer belongs to the
// panel's list, so it should not be kept across calls that remove modules.
const TWQRT_YBusModule* FindBusModule(TY43Panel& Panel, const std::string& Serial) {
  TWQRT_YBusModuleList& list = *Panel.WQRT_YBusModuleList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->SerialNo() == Serial) return list.GetItem(i);
  return nullptr;
}

TEST(Y43Panel, TheFactoryChoosesTheClassByFirmwareWithItsFlagsSizesAndImages) {
  // Revisions are written in hex so that their digits read like the firmware number: 0x79 and 0x80
  // are the two sides of the 4.80 boundary. The flags build up with the firmware: SIA joins at the
  // V4_90 class and EN50131 at V5_10, which also serves 5.05.
  struct TRow {
    uint8_t Version, Revision;
    const char* ClassName;
    bool RT1590, Flexible, SIA, EN50131;
  };
  const TRow rows[] = {
      {3, 0x90, "TY43Panel", false, false, false, false},
      {4, 0x79, "TY43Panel", false, false, false, false},
      {4, 0x80, "TRT1590Panel_V4_80", true, true, false, false},
      {4, 0x99, "TRT1590Panel_V4_90", true, true, true, false},
      {5, 0x05, "TRT1590Panel_V5_10", true, true, true, true},
      {5, 0x20, "TRT1590Panel_V5_10", true, true, true, true},
  };
  TDSMemoryStream online, offline;
  TDynArray fileBytes(kWQRTImageSize), deviceBytes(kWQRTImageSize);
  // Two different patterns, so that swapped images would show. Values wrap at 256: byte 37 of the
  // first is 259 - 256 = 3, while in the second it is 111.
  for (size_t i = 0; i < fileBytes.size(); ++i) {
    fileBytes[i] = static_cast<uint8_t>(i * 7);
    deviceBytes[i] = static_cast<uint8_t>(i * 3);
  }
  online.Write(fileBytes.data(), static_cast<int64_t>(fileBytes.size()));
  offline.Write(deviceBytes.data(), static_cast<int64_t>(deviceBytes.size()));
  // The same two streams serve all six rows and are not rewound in between, so creation has to
  // read them whole whatever their position.
  for (const TRow& row : rows) {
    // The trace prints the revision in decimal, so 0x90 appears as 144.
    SCOPED_TRACE(row.ClassName + std::string(" ") + std::to_string(row.Revision));
    TPanelPtr<THalvion_Panel> made = CreatePanel(44627, &online, &offline, row.Version, row.Revision);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassName(), row.ClassName);
    auto* panel = dynamic_cast<TY43Panel*>(made.get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Version(), row.Version);
    EXPECT_EQ(panel->Revision(), row.Revision);
    // The second argument of CreatePanel ends up as the file image and the third as the device
    // image, whatever the stream names suggest.
    EXPECT_EQ(panel->EEpromManager()->EEpromFile().Bytes(), fileBytes);
    EXPECT_EQ(panel->EEpromManager()->EEpromDevice().Bytes(), deviceBytes);

    EXPECT_TRUE(panel->SupportBellSquackAlarmReport());
    EXPECT_TRUE(panel->SupportBellSquackArmReport());
    EXPECT_TRUE(panel->SupportKeypadBeepArmReport());
    EXPECT_EQ(panel->SupportCustomZone(), row.RT1590);
    EXPECT_EQ(panel->SupportDisplayEntrydelayonKeypads(), row.RT1590);
    EXPECT_EQ(panel->SupportDisplayExitDelayonKeypads(), row.RT1590);
    EXPECT_EQ(panel->SupportRemotePanicDisarmLockDelay(), row.RT1590);
    EXPECT_EQ(panel->SupportPGMFlexibleDeactivationOption(), row.Flexible);
    EXPECT_EQ(panel->SupportReportingFormatSIA(), row.SIA);
    EXPECT_EQ(panel->SupportEN50131(), row.EN50131);
    // The RT1590 classes replace the trouble code list with their own type; the plain Y43 class
    // must not have it.
    EXPECT_EQ(dynamic_cast<TRT1590SpecialReportCodesList*>(panel->GetTroubleReportCodeslist()) != nullptr,
              row.RT1590);

    EXPECT_EQ(panel->ProductID(), 44627u);
    EXPECT_EQ(panel->ProductName(), "RT1590");
    EXPECT_EQ(panel->PanelSerialNo(), "FFFFFFFF");
    EXPECT_TRUE(panel->IsReversed());
    EXPECT_EQ(panel->EEpromManager()->EEpromSize(), 8192);
    EXPECT_EQ(panel->NbrSupportedModules(), 15u);
    EXPECT_EQ(panel->MaxModuleCount, 32u);
    EXPECT_EQ(panel->NbPanelInput(), 8u);
    EXPECT_EQ(panel->ZoneCount(), 32);
    EXPECT_EQ(panel->PGMCount(), 16);
    EXPECT_EQ(panel->PartitionCount(), 2);
    EXPECT_EQ(panel->UserCount(), 34);
    EXPECT_EQ(panel->RemoteControlCount(), 33);
    EXPECT_EQ(panel->HDInputCount(), 8);
    EXPECT_EQ(panel->ModuleCount(), 32);
    EXPECT_EQ(panel->GetZoneReportCodeslist()->Count(), 32);
    EXPECT_EQ(panel->GetZoneReportCodeslist()->StartSectionNo(), 141);
    EXPECT_EQ(panel->GetUserReportCodeslist()->Count(), 32);
    EXPECT_EQ(panel->GetUserReportCodeslist()->StartSectionNo(), 471);
    EXPECT_EQ(panel->GetIPreportingAccountList()->Count(), 2);
    // Three receivers on the real panel class, where the test panel of the header adds two.
    EXPECT_EQ(panel->GetIPReceiverList()->Count(), 3);
    EXPECT_EQ(panel->ZoneDefinitionTemplateList()->Count(), 4);
    EXPECT_EQ(panel->GetCommunicationReportCodeslist()->SpecialReportCodeType(), 17u);
    EXPECT_NE(dynamic_cast<TSPSystemOptions*>(panel->SysOptions()), nullptr);
    EXPECT_EQ(panel->TransferGroupAddressList()->Count(), 95);
  }
}

TEST(Y43Panel, FillingWiresZonesAndOutputsToTheBusModules) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);

  struct TModuleRow {
    const char* Serial;
    TWQRT_YBusModuleType Type;
    int32_t BusID, YV5ID, KeypadZone;
    const char* Label;
  };
  // Bus numbers follow the slot order. YV5ID is the expander's own number, -1 for other kinds, and
  // KeypadZone is 0 for a module that owns no keypad zone.
  const TModuleRow modules[] = {
      {kKeypad, mt_WQ_RT_Keypad, 1, -1, 12, "Hall"}, {kExpander1, mt_WQ_RT_YV5, 2, 1, 0, "Exp one"},
      {kExpander2, mt_WQ_RT_YV5, 3, 2, 0, ""},       {kPGM4, mt_WQ_RT_PGM4, 4, -1, 0, ""},
      {kTQX4, mt_WQ_RT_TQX4, 5, -1, 0, ""},
  };
  // Fatal, because the loop below indexes five entries.
  ASSERT_EQ(panel->WQRT_YBusModuleList()->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    const TModuleRow& row = modules[i];
    const TWQRT_YBusModule& m = *panel->WQRT_YBusModuleList()->GetItem(i);
    SCOPED_TRACE(row.Serial);
    EXPECT_EQ(m.SerialNo(), row.Serial);
    EXPECT_EQ(m.ModuleType(), row.Type);
    EXPECT_EQ(m.BusID(), row.BusID);
    EXPECT_EQ(m.YV5ID(), row.YV5ID);
    EXPECT_EQ(m.KeypadZone(), row.KeypadZone);
    EXPECT_EQ(m.ModuleLabel(), row.Label);
    EXPECT_FALSE(m.IsOfflineModule());
    EXPECT_TRUE(m.ModuleGuid() == site.Infos[row.Serial]->Guid);
  }
  const TWQRT_YBusModule& keypad = *FindBusModule(*panel, kKeypad);
  // The four paths are read together so that a shifted slot shows up as a whole row; 0 stands in
  // the second one between used paths.
  EXPECT_EQ(std::vector<int>({keypad.HoldQPath1(), keypad.HoldQPath2(), keypad.HoldQPath3(), keypad.HoldQPath4()}),
            std::vector<int>({3, 0, 7, 9}));
  // The site's description takes the label read from the slot.
  EXPECT_EQ(site.Infos[kKeypad]->LabelName, "Hall");

  // Zones: the panel's four inputs (zone doubling off), expander 1's block with zone 12
  // given to the keypad, expander 2's block, nothing beyond.
  struct TZoneRow {
    int32_t Zone;
    std::string Serial;
    uint32_t Input;
  };
  // Expander n starts at zone 5 + 8 * (n - 1): expander 1 covers 5 to 12 and expander 2 covers 13
  // to 20, so zone 15 is input 3 of expander 2. Zone 12 would be input 8 of expander 1, but the
  // keypad's assignment wins and makes it input 1 of the keypad. Zones without a module keep a
  // serial of six zeros, unlike the eight zeros left by a deletion.
  const TZoneRow zones[] = {{1, "FFFFFFFF", 1}, {4, "FFFFFFFF", 4},  {5, kExpander1, 1},  {11, kExpander1, 7},
                            {12, kKeypad, 1},   {13, kExpander2, 1}, {15, kExpander2, 3}, {20, kExpander2, 8},
                            {21, "000000", 0},  {32, "000000", 0}};
  for (const TZoneRow& row : zones) {
    SCOPED_TRACE(row.Zone);
    EXPECT_EQ(Zone(*panel, row.Zone)->ZoneSerialNo(), row.Serial);
    EXPECT_EQ(Zone(*panel, row.Zone)->ZoneInputNo(), row.Input);
  }
  EXPECT_TRUE(Zone(*panel, 15)->ModuleGuid() == site.Infos[kExpander2]->Guid);

  struct TPGMRow {
    int32_t PGM;
    std::string Serial;
    int32_t Relay;
  };
  // Expander n drives output 5 + n with its single relay, so 6 and 7 are taken and 8 waits for a
  // third expander. The PGM4 covers 9 to 12 and the TQX4 covers 13 to 16, with relays numbered 1
  // to 4 in each group.
  const TPGMRow pgms[] = {{1, "FFFFFFFF", 1}, {2, "000000", 0}, {5, "000000", 0}, {6, kExpander1, 1},
                          {7, kExpander2, 1}, {8, "000000", 0}, {9, kPGM4, 1},    {12, kPGM4, 4},
                          {13, kTQX4, 1},     {16, kTQX4, 4}};
  for (const TPGMRow& row : pgms) {
    SCOPED_TRACE(row.PGM);
    EXPECT_EQ(PGM(*panel, row.PGM)->ModuleSerialNo(), row.Serial);
    EXPECT_EQ(PGM(*panel, row.PGM)->RelayNo(), row.Relay);
  }
  // One notice for the zones and one for the outputs wired by the fill.
  EXPECT_EQ(site.ZoneListUpdates, 1);
  EXPECT_EQ(site.PGMListUpdates, 1);
}

TEST(Y43Panel, ZoneDoublingMovesTheExpanderBlocks) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);
  // Doubling gives the panel's own inputs four more zones, which pushes the expander blocks up by
  // four: input 3 of expander 2 moves from zone 15 to zone 19.
  for (const auto& [doubling, zone] : {std::pair{false, 15}, std::pair{true, 19}}) {
    SCOPED_TRACE(doubling);
    panel->SysOptions()->GeneralZoneOptions1()->SetMG_ATZDoublingZone(doubling);
    TZoneList zones;
    zones.CopyList(panel->GetZoneList());
    // The serials are wiped in the copy first, so the result has to come from AssignZoneModules
    // and not from the wiring made by the fill.
    for (int i = 0; i < zones.Count(); ++i) zones.GetItem(i)->SetZoneSerialNo("00000000");
    panel->AssignZoneModules(&zones);
    EXPECT_EQ(zones.GetItem(zone - 1)->ZoneSerialNo(), kExpander2);
    EXPECT_EQ(zones.GetItem(zone - 1)->ZoneInputNo(), 3u);
  }
}

TEST(Y43Panel, EditsThroughTheWritersReachTheStoredRecord) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);
  // The fill has already sent one notice of each kind; the counts restart so that the end of the
  // test sees just those caused by the edits.
  site.ZoneListUpdates = site.PGMListUpdates = 0;

  TZoneList zones;
  zones.CopyList(panel->GetZoneList());
  auto* lobby = dynamic_cast<TY43Zone*>(zones.GetItem(1));
  lobby->SetZoneLabel(u"Lobby");
  lobby->SetZonePartition(TWQZonePartition::aznBoth);
  lobby->Y43ZoneOptions().SetAutoShutdown(false);
  lobby->Y43ZoneOptions().SetBypass(true);
  lobby->Y43ZoneOptions().SetZoneAlarmType(TZoneAlarmType::znPulsedAlarm);
  auto* keyswitch = dynamic_cast<TY43Zone*>(zones.GetItem(19));
  // Definition 25 makes zone 20 a keyswitch zone, for which the keyswitch options are used instead
  // of the ordinary zone options.
  keyswitch->SetZoneDefinition(25);
  keyswitch->KeyswitchOptions().SetDisarmZone(true);
  keyswitch->KeyswitchOptions().SetStayArming(true);
  panel->SetZoneList(&zones);
  EXPECT_EQ(panel->GetZoneDefinition(20), 25);
  EXPECT_EQ(panel->GetMGZonePartition(2), TWQZonePartition::aznBoth);
  EXPECT_EQ(panel->GetMGZonePartition(32), TWQZonePartition::aznP1);
  EXPECT_EQ(panel->GetMGZonePartition(33), TWQZonePartition::aznP1);  // 0: outside the list

  TSPSystemOptions options;
  options.Assign(*panel->SysOptions());
  ClearMarks(options);
  // ClearMarks does not cover the dialer report group, so it is cleared here. The mark asserted
  // further down then comes from the three edits, which shows that a change in a group reaches the
  // options that hold it.
  options.DialerReportOptions()->SetChanged(false);
  options.DialerReportOptions()->SetReportRestore(true);
  options.DialerReportOptions()->SetAutoTestReportTransmission(atHour);
  options.DialerReportOptions()->SetKeypadSquawkUponClosedEventConfirmation(true);
  ASSERT_TRUE(options.Changed());
  panel->SetSystemOptionsGroup(&options);

  // The site's keypad: its label and HoldQ zones from the bus record, then edited back.
  auto keypad = CreatePanelModule<TJ51>();
  keypad->SetSerialNo(kKeypad);
  keypad->SetModuleGUID(site.Infos[kKeypad]->Guid);
  panel->FillPanelModule(keypad.get());
  EXPECT_EQ(netmsg::WideToUtf8(keypad->ModuleLabel()), "Hall");
  EXPECT_EQ(keypad->ZoneAssigned(), 12);
  // Matches the fourth path of the bus record. The edits below change the other three, turning 3,
  // 0, 7, 9 into 4, 5, 0, 9.
  EXPECT_EQ(keypad->GetHoldQZones(4), 9);
  keypad->SetModuleLabel(u"Front hall");
  keypad->SetHoldQZones(1, 4);
  keypad->SetHoldQZones(2, 5);
  keypad->SetHoldQZones(3, 0);
  panel->UpdatePanelModule(keypad.get());

  const TDynArray golden = ReadDataFile("y43_after_edits.bin");
  ASSERT_EQ(golden.size(), kWQRTImageSize);
  const TDynArray stored = StoredRecord(*panel);
  ASSERT_EQ(stored.size(), golden.size());
  // The whole image is compared, so a writer that touches a byte outside its own field fails as
  // well. The loop ends at the first wrong address.
  for (size_t a = 0; a < golden.size(); ++a) ASSERT_EQ(stored[a], golden[a]) << "address " << a;
  // Nothing was wired anew: no list notice.
  EXPECT_EQ(site.ZoneListUpdates, 0);
  EXPECT_EQ(site.PGMListUpdates, 0);
}

TEST(Y43Panel, OfflineModulesAreAddedByKindAndReloadIntoAFreshPanel) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);
  const platform::Guid third = GuidOf("{55555555-0000-0000-0000-000000000003}");
  const platform::Guid fourth = GuidOf("{55555555-0000-0000-0000-000000000004}");
  // Expanders 1 and 2 are on the bus: a third expander takes number 3, a fourth none.
  EXPECT_TRUE(panel->AddOfflineModule("3F0000A3", third, 0));
  EXPECT_EQ(FindBusModule(*panel, "3F0000A3")->YV5ID(), 3);
  // As expander 3 the module gets the block from 5 + 8 * 2 = zone 21, and output 5 + 3 = 8.
  EXPECT_EQ(Zone(*panel, 21)->ZoneSerialNo(), "3F0000A3");
  EXPECT_EQ(PGM(*panel, 8)->ModuleSerialNo(), "3F0000A3");
  // The count is kept to show that a refused module leaves no record behind.
  const int before = panel->WQRT_YBusModuleList()->Count();
  EXPECT_FALSE(panel->AddOfflineModule("3F0000A4", fourth, 0));
  EXPECT_EQ(panel->WQRT_YBusModuleList()->Count(), before);
  // The same module twice, or a kind the panel does not take, is refused.
  EXPECT_FALSE(panel->AddOfflineModule("3F0000A3", third, 0));
  EXPECT_FALSE(panel->AddOfflineModule("20000001", fourth, 0));

  const platform::Guid keypadGuid = GuidOf("{66666666-0000-0000-0000-000000000001}");
  EXPECT_TRUE(panel->AddOfflineModule("1E000001", keypadGuid, 0));
  const TWQRT_YBusModule* keypad = FindBusModule(*panel, "1E000001");
  ASSERT_NE(keypad, nullptr);
  EXPECT_TRUE(keypad->IsOfflineModule());
  EXPECT_EQ(keypad->ModuleType(), mt_WQ_RT_Keypad);

  // A TQX4 takes outputs 13-16 even from the one on the bus.
  const platform::Guid tqx4 = GuidOf("{77777777-0000-0000-0000-000000000001}");
  // Restarted so that the check after the loop counts the TQX4 alone: four outputs rewired, one
  // notice.
  site.PGMListUpdates = 0;
  EXPECT_TRUE(panel->AddOfflineModule("3B0000B1", tqx4, 0));
  for (int32_t n = 13; n <= 16; ++n) {
    EXPECT_EQ(PGM(*panel, n)->ModuleSerialNo(), "3B0000B1");
    EXPECT_EQ(PGM(*panel, n)->RelayNo(), n - 12);
    EXPECT_TRUE(PGM(*panel, n)->ModuleGuid() == tqx4);
  }
  EXPECT_EQ(site.PGMListUpdates, 1);
  // A PGM4 leaves outputs already wired alone.
  EXPECT_TRUE(panel->AddOfflineModule("940000C1", GuidOf("{88888888-0000-0000-0000-000000000001}"), 0));
  EXPECT_EQ(PGM(*panel, 9)->ModuleSerialNo(), kPGM4);

  // The offline records live in the data stream: a fresh panel of the same stream reads them.
  auto fresh = CreatePanelObject<TY43Panel>();
  TDSMemoryStream record;
  // A result below 0 would mean that the record could not be read.
  ASSERT_GE(panel->DSMan()->GetRecord(kY43OfflineModulesRecord, 1, kY43OfflineModulesGroup, &record), 0);
  // Rewound so that the whole record, not what follows the read position, goes into the fresh
  // panel.
  record.SetPosition(0);
  fresh->DSMan()->SetRecord(kY43OfflineModulesRecord, 1, kY43OfflineModulesGroup, &record);
  // The zeroed image has no bus modules, so the list filled below can hold nothing but the offline
  // records.
  fresh->EEpromManager()->EEpromFile().SetBytes(TDynArray(kWQRTImageSize, 0));
  fresh->SetDefaultLoaded(true);
  fresh->FillThePanel();
  std::vector<std::string> serials;
  for (int i = 0; i < fresh->WQRT_YBusModuleList()->Count(); ++i) {
    const TWQRT_YBusModule& m = *fresh->WQRT_YBusModuleList()->GetItem(i);
    EXPECT_TRUE(m.IsOfflineModule());
    serials.push_back(m.SerialNo());
  }
  // The order is that of adding, and the refused modules are absent.
  EXPECT_EQ(serials, (std::vector<std::string>{"3F0000A3", "1E000001", "3B0000B1", "940000C1"}));
  EXPECT_TRUE(FindBusModule(*fresh, "1E000001")->ModuleGuid() == keypadGuid);
  // The number is stored with the record. The fresh panel has no expanders 1 and 2, so counting
  // anew would have given 1 instead of 3.
  EXPECT_EQ(FindBusModule(*fresh, "3F0000A3")->YV5ID(), 3);
}

TEST(Y43Panel, ReplacingAnExpanderSwapsItsZonesIntoTheNewBlock) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);
  TZoneList zones;
  zones.CopyList(panel->GetZoneList());
  auto* programmed = dynamic_cast<TY43Zone*>(zones.GetItem(14));  // zone 15: expander 2, input 3
  programmed->SetZoneLabel(u"Stairs");
  programmed->SetZoneDefinition(8);
  panel->SetZoneList(&zones);
  // Copied by value before the update, because the checks below still need it after the old
  // module's record is gone.
  const platform::Guid oldGuid = site.Infos[kExpander2]->Guid;

  // A new expander on the bus as number 1 replaces expander 2 (the site moved its GUID).
  TWQRT_YBusModule& replacement =
      *dynamic_cast<TWQRT_YBusModule*>(panel->WQRT_YBusModuleList()->AddNewItem());
  replacement.SetSerialNo("3F0000EE");
  replacement.SetModuleType(mt_WQ_RT_YV5);
  // Number 1 means the block from zone 5, while the expander being replaced had the block from
  // zone 13. Input 3 is therefore zone 7 in the new block and zone 15 in the old one, and the
  // programming has to move between them.
  replacement.SetYV5ID(1);
  site.ZoneListUpdates = 0;
  // The GUID names the module being replaced, the serial the one that takes its place; the new
  // module must be in the bus list beforehand.
  EXPECT_TRUE(panel->UpdateZoneSerialNo(oldGuid, "3F0000EE"));
  EXPECT_EQ(site.ZoneListUpdates, 1);
  // Zone 7 (expander 1's input 3) now holds what zone 15 held; the labels stay put.
  EXPECT_EQ(panel->GetZoneDefinition(7), 8);
  EXPECT_EQ(Zone(*panel, 7)->ZoneSerialNo(), "3F0000EE");
  EXPECT_TRUE(Zone(*panel, 7)->ModuleGuid() == oldGuid);
  EXPECT_EQ(netmsg::WideToUtf8(Zone(*panel, 15)->ZoneLabel()), "Stairs");
  EXPECT_EQ(netmsg::WideToUtf8(Zone(*panel, 7)->ZoneLabel()), "");
  // The swap moves the programming and the wiring but not the identity of the zone: the number
  // stays with the position, as the label does.
  EXPECT_EQ(Zone(*panel, 7)->ZoneNo(), 7u);
  // Expander 1 held the block that the new module took, so it gets the freed one in exchange.
  EXPECT_EQ(Zone(*panel, 15)->ZoneSerialNo(), kExpander1);
  EXPECT_EQ(FindBusModule(*panel, kExpander2), nullptr);
  // The new record takes over the GUID, so the site's module keeps its identity with a different
  // serial.
  EXPECT_TRUE(FindBusModule(*panel, "3F0000EE")->ModuleGuid() == oldGuid);
}

// Expander numbers outside 1-3 (a displaced expander's -1, an unprogrammed ID byte's 0)
// own no zones and no output.
TEST(Y43Panel, AnExpanderNumberedOutsideOneToThreePlacesNothing) {
  TSite site;
  site.KnowFixtureModules();
  // These numbers would do harm if put through the block formula: 0 gives zones -3 to 4, over the
  // panel's own inputs, and 4 gives zones 29 to 36, past the last zone, and output 9, which
  // belongs to the PGM4.
  for (int32_t number : {-1, 0, 4}) {
    SCOPED_TRACE(number);
    auto panel = FilledY43(site);
    // A snapshot of 48 serials, 32 zones and then 16 outputs, taken before any call so that a
    // single changed entry shows.
    const std::vector<std::string> before = [&] {
      std::vector<std::string> s;
      for (int32_t n = 1; n <= panel->ZoneCount(); ++n) s.push_back(Zone(*panel, n)->ZoneSerialNo());
      for (int32_t n = 1; n <= panel->PGMCount(); ++n) s.push_back(PGM(*panel, n)->ModuleSerialNo());
      return s;
    }();
    const platform::Guid guid = GuidOf("{99999999-0000-0000-0000-000000000001}");
    panel->AssignExpanderZones(number, "3F0000FF", guid);
    panel->AssignExpanderPGM(number, "3F0000FF", guid);
    // Expander 1 replaced by one carrying the number.
    TWQRT_YBusModule& replacement =
        *dynamic_cast<TWQRT_YBusModule*>(panel->WQRT_YBusModuleList()->AddNewItem());
    replacement.SetSerialNo("3F0000FE");
    replacement.SetModuleType(mt_WQ_RT_YV5);
    replacement.SetYV5ID(number);
    // False, as no zone was moved. The wiring compared below must still name the old modules.
    EXPECT_FALSE(panel->UpdateZoneSerialNo(site.Infos[kExpander1]->Guid, "3F0000FE"));
    std::vector<std::string> after;
    for (int32_t n = 1; n <= panel->ZoneCount(); ++n) after.push_back(Zone(*panel, n)->ZoneSerialNo());
    for (int32_t n = 1; n <= panel->PGMCount(); ++n) after.push_back(PGM(*panel, n)->ModuleSerialNo());
    EXPECT_EQ(after, before);
  }
}

// A module that reports the serial it already has is found as both the new and the old
// entry: it is one record, and it stays.
TEST(Y43Panel, AModuleReportingItsOwnSerialStaysListed) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);
  // The answer is false because nothing changes. Removing the old entry after a replacement must
  // not remove this one, as both are the same record.
  EXPECT_FALSE(panel->UpdateZoneSerialNo(site.Infos[kExpander1]->Guid, kExpander1));
  ASSERT_NE(FindBusModule(*panel, kExpander1), nullptr);
  EXPECT_EQ(panel->WQRT_YBusModuleList()->Count(), 5);
}

TEST(Y43Panel, DeletingAModuleUnwiresItsZonesAndOutputsAndAnswersFalse) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);
  // False is the answer even though the module goes, so callers cannot take it as a sign of
  // failure; the bus list shows what happened.
  EXPECT_FALSE(panel->DeleteModule(kPGM4, site.Infos[kPGM4]->Guid));
  EXPECT_EQ(FindBusModule(*panel, kPGM4), nullptr);
  EXPECT_EQ(PGM(*panel, 9)->ModuleSerialNo(), "00000000");
  EXPECT_EQ(PGM(*panel, 9)->RelayNo(), 0);
}

TEST(Y43Panel, AvailableModuleCountsFollowTheBusList) {
  TSite site;
  site.KnowFixtureModules();
  auto panel = FilledY43(site);
  // The count is the limit for the kind less the modules on the bus. For 17, which is 0x11, the
  // first byte of the fixture keypad's serial, that is 15 - 1 = 14. For 63, or 0x3F as in the
  // expander serials, it is 3 - 2 = 1. The PGM4 (148, 0x94) and the TQX4 (59, 0x3B) are present
  // once and leave none.
  const std::pair<uint16_t, int32_t> cases[] = {{17, 14}, {27, 14}, {31, 14}, {20, 0},
                                                {52, 1},  {63, 1},  {59, 0},  {60, 0}, {148, 0}};
  for (const auto& [id, expected] : cases) EXPECT_EQ(panel->GetAvailableModuleCount(id), expected) << id;
  EXPECT_EQ(panel->GetMaxBusModuleCount(17), 15);
}

TEST(Y43Panel, TheSystemLoginIsMadePanelReady) {
  auto panel = CreatePanelObject<TY43Panel>();
  struct TCase {
    std::string In, Out;
    uint32_t Result;
  };
  // A typed 0 becomes A and a space becomes 0, judged on the original character: "1 0 " gives 1,
  // 0, A, 0. Replacing spaces first and zeros after would give "1AAA". A typed A is refused, since
  // it could not be told from a converted 0. Blank input of any length is replaced by a default
  // code before the length counts, and the length is measured in characters, not bytes.
  const TCase cases[] = {
      {"1 0 ", "10A0", 0},
      {"ab12", "AB12", kLoginForbiddenCharacter},  // stops at the "a", upper-cased all the same
      {"12A4", "12A4", kLoginForbiddenCharacter},
      {"123", "123", kLoginWrongLength},
      {"12345", "12345", kLoginWrongLength},
      {"    ", "6827", 0},
      {"", "6827", 0},
      {"\t\n ", "6827", 0},
      {"b0\xC3\xA9z", "BA\xC3\xA9Z", 0},  // four code points of UTF-8
  };
  for (const TCase& c : cases) {
    // The login is converted in place, so the call works on a copy and the row keeps its input.
    std::string code = c.In;
    EXPECT_EQ(panel->ConvertSystemLogin(code), c.Result) << c.In;
    EXPECT_EQ(code, c.Out) << c.In;
  }
}

TEST(Y43Panel, TheOutputsOnBoardFollowTheFirmware) {
  auto panel = CreatePanelObject<TY43Panel>();
  struct TCase {
    uint8_t Version, Revision;
    bool AllOnBoard;
  };
  // The version decides before the revision: 6.00 counts as newer than 5.18 although its revision
  // is lower, and 4.99 as older although its revision is higher. Output 1 is on board in all
  // cases.
  for (const TCase c : {TCase{5, 0x18, true}, TCase{5, 0x17, false}, TCase{5, 0x12, false}, TCase{6, 0x00, true},
                        TCase{4, 0x99, false}}) {
    // Decimal again: revision 0x18 shows as 24 in the trace.
    SCOPED_TRACE(std::to_string(c.Version) + "." + std::to_string(c.Revision));
    panel->SetVersion(c.Version);
    panel->SetRevision(c.Revision);
    EXPECT_TRUE(panel->IsOnBoardPGM(PGM(*panel, 1)));
    for (int32_t n = 2; n <= 16; ++n) EXPECT_EQ(panel->IsOnBoardPGM(PGM(*panel, n)), c.AllOnBoard) << n;
  }
  EXPECT_FALSE(panel->IsStandAlonePGM(PGM(*panel, 1)));
}

TEST(Y43Panel, TheTransferGroupsFollowThePanelsTable) {
  auto panel = CreatePanelObject<TY43Panel>();
  const TPanelGroupAddressList& table = *panel->TransferGroupAddressList();
  ASSERT_EQ(table.Count(), 95);
  struct TCase {
    int Index;
    uint32_t ID;
    int Ranges;
    uint32_t FirstStart, FirstEnd, LastStart, LastEnd;
  };
  // Rows are the edges of each run of groups. Indexes 11 and 12 match the 2 areas, 13 to 44 the 32
  // zones, 45 to 60 the 16 outputs and 61 to 94 the 34 users, which with the 11 general groups
  // makes 95. The low byte of the ID is the item's number, so 0x0320 is item 32. Ranges include
  // both ends: item 1 of 0x03 has 16 to 31, and item 32 starts at 16 + 31 * 16 = 512.
  const TCase cases[] = {
      {0, 0x0100, 15, 1728, 1743, 8000, 8143}, {6, 0x0700, 2, 1328, 1567, 4027, 4086},
      {10, 0x2000, 8, 16, 815, 3240, 3303},    {11, 0x0201, 4, 784, 799, 2324, 2327},
      {12, 0x0202, 4, 800, 815, 2324, 2327},   {13, 0x0301, 6, 16, 31, 3937, 3996},
      {44, 0x0320, 6, 512, 527, 3937, 3996},   {45, 0x0501, 5, 528, 543, 3304, 3305},
      {60, 0x0510, 5, 768, 783, 3334, 3335},   {61, 0x0401, 7, 2197, 2197, 3855, 3871},
      {94, 0x0422, 7, 2197, 2197, 3855, 3871},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    const TPanelAddressList& group = *table.GetItem(c.Index);
    EXPECT_EQ(group.ID(), c.ID);
    // Fatal, because the last range is fetched by this count.
    ASSERT_EQ(group.Count(), c.Ranges);
    const TPanelAddressRange& first = *group.GetItem(0);
    const TPanelAddressRange& last = *group.GetItem(c.Ranges - 1);
    EXPECT_EQ(first.StartAdd, c.FirstStart);
    EXPECT_EQ(first.EndAdd, c.FirstEnd);
    EXPECT_EQ(last.StartAdd, c.LastStart);
    EXPECT_EQ(last.EndAdd, c.LastEnd);
    EXPECT_EQ(first.Command, cmdProg);
    EXPECT_EQ(first.MsgID, 0);
  }
  // User 34's own ranges.
  const TPanelAddressList& user = *table.GetItem(94);
  // User 34 lies 33 steps after user 1: with 3 bytes per user the range starts at 2978 + 99 =
  // 3077, and with 2 bytes the other one ends at 3337 + 66 = 3403.
  EXPECT_EQ(user.GetItem(2)->StartAdd, 2978u + 3 * 33);
  EXPECT_EQ(user.GetItem(5)->EndAdd, 3337u + 2 * 33);
}

TEST(Y43Panel, SignalStrengthsUpdateTheZonesTheListHolds) {
  TSite site;
  auto panel = EmptyY43(site);
  foundation::TIntegerList ten;
  // Ten values for 32 zones: entry 0 belongs to zone 1, and zones past the end of the list keep
  // their strength.
  for (int32_t v = 1; v <= 10; ++v) ten.Add(v * 10);
  panel->UpdateSignalStrengthList(&ten, rf_Zone);
  EXPECT_EQ(site.SignalUpdates, 1);
  for (int32_t n = 1; n <= 10; ++n) EXPECT_EQ(WQ(*panel, n)->ZoneRSSI(), static_cast<uint32_t>(n * 10)) << n;
  EXPECT_EQ(WQ(*panel, 11)->ZoneRSSI(), 0u);
  // The same values again: no notice. Another RF type: nothing.
  panel->UpdateSignalStrengthList(&ten, rf_Zone);
  EXPECT_EQ(site.SignalUpdates, 1);
  foundation::TIntegerList other;
  other.Add(99);
  panel->UpdateSignalStrengthList(&other, rf_PGM);
  EXPECT_EQ(WQ(*panel, 1)->ZoneRSSI(), 10u);
  // A longer list than the zones: the zones it covers.
  foundation::TIntegerList forty;
  // Eight values more than there are zones; they must be dropped without reaching past the zone
  // list.
  for (int32_t v = 1; v <= 40; ++v) forty.Add(7);
  panel->UpdateSignalStrengthList(&forty, rf_Zone);
  EXPECT_EQ(WQ(*panel, 32)->ZoneRSSI(), 7u);
}

TEST(Y43Panel, TheKeyswitchBitsAloneAreWrittenForAKeyswitchZone) {
  TSite site;
  auto panel = EmptyY43(site);
  panel->EEpromManager()->EEpromFile().SetBytes(TDynArray(kWQRTImageSize, 0));
  // Zone 3's option byte 0xFF; definition 25 read back from the image.
  TDynArray image(kWQRTImageSize, 0);
  // Three bytes per zone and two zones before zone 3: the definition is at 1840 + 6 = 1846 and the
  // option byte two further, at 1848. The 2 is the zone's position from 0, not a record size.
  image[1840 + 3 * 2] = 25;
  image[1842 + 3 * 2] = 0xFF;
  panel->EEpromManager()->EEpromFile().SetBytes(image);
  panel->FillThePanel();
  TWQRTKeyswitchOptions* read = panel->GetZoneKeyswitchOptions(3);
  ASSERT_NE(read, nullptr);
  // All bits of the byte are set, so all four options must read as true.
  EXPECT_TRUE(read->DisarmZone() && read->ArmOnly() && read->StayArming() && read->SleepArming());
  TWQRTKeyswitchOptions options;
  options.SetArmOnly(true);
  panel->SetZoneKeyswitchOptions(3, &options);
  // The byte goes from 0xFF to 0x10, the bit of ArmOnly. It is built anew from the four options
  // and not merged, so the lower bits left from before are cleared as well.
  EXPECT_EQ(Bytes(*panel, 1842 + 3 * 2, 1), std::vector<uint8_t>{0x10});
  // A zone number beyond the list gives null, so callers have to check the pointer.
  EXPECT_EQ(panel->GetZoneKeyswitchOptions(33), nullptr);
}

}  // namespace y43_panel_test
}  // namespace panel::wqrt_testing
