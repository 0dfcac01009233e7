// The Solvanta zones, their report codes and the hardware inputs over record type 0: the bytes
// of a zone record as the fill reads them and the writers store them, the serial clean-up of
// the fill, labels, the hardware inputs after the fill, and the zones that follow a module or
// the panel when its serial number changes.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/module_inputs.h"
#include "panel/items/report_codes.h"
#include "panel/items/zones.h"
#include "panel/options/system_options_containers.h"

#include <gtest/gtest.h>

#include <map>

namespace panel::solvanta_zones_test {

using namespace panel::solvanta_testing;

// The 16-byte form of a GUID in its 38-byte group: D1, D2, D3 little-endian, then D4.
TDynArray GuidGroup(const platform::Guid& G) {
  TDynArray da(38, 0);
  for (int i = 0; i < 4; ++i) da[i] = static_cast<uint8_t>(G.D1 >> (8 * i));
  da[4] = static_cast<uint8_t>(G.D2);
  da[5] = static_cast<uint8_t>(G.D2 >> 8);
  da[6] = static_cast<uint8_t>(G.D3);
  da[7] = static_cast<uint8_t>(G.D3 >> 8);
  for (int i = 0; i < 8; ++i) da[8 + i] = G.D4[i];
  return da;
}

class SolvantaZonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    // The default record of zone 9: no serial, disabled, a label of its own.
    PutDefault(defaults, 0, 9, 0, {0, 0, 0, 0, 0});
    PutDefault(defaults, 0, 9, 1, {0});
    PutDefault(defaults, 0, 9, 12, Blanks("Zone nine"));
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
    panel->OnGetGUIDFromSN = [this](THalvion_Panel*, const std::string& Serial, platform::Guid& Guid) {
      if (auto it = modules.find(Serial); it != modules.end()) Guid = it->second;
    };
  }
  void Put(uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(0, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  TSolvanta_Zone& Zone(uint32_t No) { return dynamic_cast<TSolvanta_Zone&>(*panel->GetZoneList()->GetItem(No - 1)); }

  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
  // The owner's module GUIDs by serial number.
  std::map<std::string, platform::Guid> modules;
};

TEST_F(SolvantaZonesTest, AZoneRecordLoadsItsSerialInputModuleAndArea) {
  const platform::Guid module = platform::CreateGuid();
  modules["A1B2C3D4"] = module;
  Put(5, 16, {0x01});
  Put(5, 0, {0xA1, 0xB2, 0xC3, 0xD4, 0x07});
  Put(5, 2, {4});
  Zone(6).SetZonePartition(TKRNZonePartitions::znPartition5);
  Put(6, 2, {33});
  panel->FillThePanel();
  EXPECT_EQ(Zone(5).ZoneSerialNo(), "A1B2C3D4");
  EXPECT_EQ(Zone(5).ZoneInputNo(), 7u);
  EXPECT_TRUE(Zone(5).Used());
  EXPECT_EQ(Zone(5).ModuleGuid(), module);
  EXPECT_EQ(Zone(5).ZonePartition(), TKRNZonePartitions::znPartition4);
  // The module GUID goes into its group in the 16-byte form.
  EXPECT_EQ(Stored(*panel, 0, 5, 65537, 38), GuidGroup(module));
  // An area above 32 leaves the zone's area as it was; written, it is stored as 0.
  EXPECT_EQ(Zone(6).ZonePartition(), TKRNZonePartitions::znPartition5);
  panel->SetZoneAssignment(6, static_cast<TKRNZonePartitions>(33));
  EXPECT_EQ(Stored(*panel, 0, 6, 2, 1), TDynArray{0});
  panel->SetZoneAssignment(6, TKRNZonePartitions::znPartition32);
  EXPECT_EQ(Stored(*panel, 0, 6, 2, 1), TDynArray{32});
}

TEST_F(SolvantaZonesTest, OptionBytesDecode) {
  struct Row {
    uint8_t byte0, byte1;
    TZoneAlarmType alarmType;
    bool autoShutdown, bypass, stay, force, duozone, delay;
    TTamperRecognitionLevel tamper;
    bool eol;
  };
  using A = TZoneAlarmType;
  using L = TTamperRecognitionLevel;
  const Row rows[] = {
      {0x30, 0x80, A::znReportOnly, false, false, false, false, false, false, L::trl_TroubleOnly, false},
      {0x20, 0x40, A::znPulsedAlarm, false, false, false, false, false, false, L::trl_AlarmArmed, false},
      {0x10, 0xC0, A::znSilentAlarm, false, false, false, false, false, false, L::trl_AlarmZoneConfig, false},
      {0xCF, 0x3F, A::znSteadyAlarm, true, true, true, true, true, true, L::trl_Disabled, true},
      {0x00, 0x00, A::znSteadyAlarm, false, false, false, false, false, false, L::trl_Disabled, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int{r.byte0} << " " << int{r.byte1});
    Put(3, 3, {r.byte0, r.byte1});
    panel->LoadZoneOptions(3, false, nullptr);
    panel->LoadZoneOptionsB(3, false, nullptr);
    const TKRNZoneOptions& o = Zone(3).ZoneOptions();
    EXPECT_EQ(o.ZoneAlarmType(), r.alarmType);
    EXPECT_EQ(o.AutoShutdown(), r.autoShutdown);
    EXPECT_EQ(o.Bypass(), r.bypass);
    EXPECT_EQ(o.Stay(), r.stay);
    EXPECT_EQ(o.Force(), r.force);
    EXPECT_EQ(o.Duozone(), r.duozone);
    EXPECT_EQ(o.DelayBeforeTransmission(), r.delay);
    EXPECT_EQ(Zone(3).ZoneOptionsB().TamperRecognitionLevel(), r.tamper);
    EXPECT_EQ(Zone(3).ZoneOptionsB().EOL(), r.eol);
  }
}

TEST_F(SolvantaZonesTest, WritingOneOptionByteKeepsTheOther) {
  struct Row {
    const char* what;
    TZoneAlarmType alarmType;
    bool stay;
    bool eol;
    TTamperRecognitionLevel tamper;
    TDynArray afterOptions, afterOptionsB;
  };
  using A = TZoneAlarmType;
  using L = TTamperRecognitionLevel;
  const Row rows[] = {
      {"pulsed", A::znPulsedAlarm, false, true, L::trl_Disabled, {0x20, 0xC0}, {0x20, 0x20}},
      {"report only, stay", A::znReportOnly, true, false, L::trl_TroubleOnly, {0x34, 0xC0}, {0x34, 0x80}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Put(4, 3, {0xFF, 0xC0});
    TKRNZoneOptions options;
    options.SetZoneAlarmType(r.alarmType);
    options.SetStay(r.stay);
    panel->SetZoneOptions(4, &options);
    EXPECT_EQ(Stored(*panel, 0, 4, 3, 2), r.afterOptions);
    EXPECT_EQ(Zone(4).ZoneOptions().ZoneAlarmType(), r.alarmType);
    TSolvanta_ZoneOptionsB optionsB;
    optionsB.SetEOL(r.eol);
    optionsB.SetTamperRecognitionLevel(r.tamper);
    panel->SetZoneOptionsB(4, &optionsB);
    EXPECT_EQ(Stored(*panel, 0, 4, 3, 2), r.afterOptionsB);
  }
}

// The options writer with given options marked changed assigns them to the zone as it does
// its marked copy of unmarked ones: for each case, the zone's options, their marks, the calls
// of the zone's handlers and the stored group are those of the same options given unmarked.
TEST_F(SolvantaZonesTest, MarkedOptionsAreTakenAsTheirCopyWouldBe) {
  struct Case {
    const char* what;
    bool rfSupervision, stay;
    TZoneAlarmType alarmType;
    bool zoneMarked;  // the zone's options marked changed before
  };
  const Case cases[] = {
      {"options unchanged", false, false, TZoneAlarmType::znSteadyAlarm, false},
      {"stay, report only", false, true, TZoneAlarmType::znReportOnly, false},
      {"a flag the byte lacks", true, false, TZoneAlarmType::znPulsedAlarm, true},
  };
  struct Seen {
    TDynArray stored;
    std::string options;
    bool optionsChanged = false, zoneChanged = false;
    int zoneCalls = 0, optionsCalls = 0;
    bool operator==(const Seen&) const = default;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen[2];
    for (int marked = 0; marked < 2; ++marked) {
      Put(5, 3, {0x01, 0x40});
      panel->LoadZoneOptions(5, false, nullptr);
      TSolvanta_Zone& zone = Zone(5);
      zone.ZoneOptions().SetChanged(c.zoneMarked);
      zone.SetChanged(false);
      int zoneCalls = 0, optionsCalls = 0;
      zone.OnChangedEventNotifier = [&](netmsg::TPersistent*) { ++zoneCalls; };
      zone.ZoneOptions().OnChangedEventNotifier = [&](netmsg::TPersistent*) { ++optionsCalls; };
      TKRNZoneOptions given;
      given.SetRFSupervision(c.rfSupervision);
      given.SetStay(c.stay);
      given.SetZoneAlarmType(c.alarmType);
      given.SetChanged(marked == 1);
      panel->SetZoneOptions(5, &given);
      Seen& s = seen[marked];
      s.stored = Stored(*panel, 0, 5, 3, 2);
      const TKRNZoneOptions& o = zone.ZoneOptions();
      s.options = testing::PrintToString(std::vector<int>{o.RFSupervision(), o.Stay(), static_cast<int>(o.ZoneAlarmType()),
                                                          o.AutoShutdown(), o.Bypass(), o.Force()});
      s.optionsChanged = o.Changed();
      s.zoneChanged = zone.Changed();
      s.zoneCalls = zoneCalls;
      s.optionsCalls = optionsCalls;
      zone.OnChangedEventNotifier = nullptr;
      zone.ZoneOptions().OnChangedEventNotifier = nullptr;
    }
    EXPECT_TRUE(seen[1] == seen[0]) << seen[1].options << " " << seen[0].options << " " << seen[1].zoneCalls << " "
                                    << seen[0].zoneCalls;
    EXPECT_EQ(seen[0].options, seen[1].options);
  }
}

// The clean-up at the end of the fill: a used zone on serial FFFFFFFF is cleared and rewritten
// from its default record; a zone with a serial but no input is cleared with the blank serial.
TEST_F(SolvantaZonesTest, TheFillClearsZonesWithoutARealSerialOrInput) {
  Put(9, 16, {0x01});
  Put(9, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0x03});
  Put(9, 1, {4});
  Put(9, 12, Blanks("Back door"));
  Put(11, 16, {0x03});
  Put(11, 0, {0x12, 0x34, 0x56, 0x78, 0x00});
  Put(12, 16, {0x01});
  Put(12, 0, {0x12, 0x34, 0x56, 0x78, 0x02});
  panel->FillThePanel();

  EXPECT_FALSE(Zone(9).Used());
  EXPECT_EQ(Zone(9).ZoneInputNo(), 0u);
  EXPECT_EQ(Zone(9).ModuleGuid(), platform::Guid{});
  EXPECT_EQ(Zone(9).ZoneDefinition(), TKRNZoneDefinition::znDisabled);
  EXPECT_EQ(Zone(9).ZoneLabel(), u"Zone nine");
  EXPECT_EQ(Stored(*panel, 0, 9, 16, 1)[0] & 1, 0);
  EXPECT_EQ(Stored(*panel, 0, 9, 0, 5), (TDynArray{0, 0, 0, 0, 0}));
  EXPECT_EQ(Stored(*panel, 0, 9, 1, 1), TDynArray{0});
  EXPECT_EQ(Stored(*panel, 0, 9, 12, 32), Blanks("Zone nine"));

  EXPECT_FALSE(Zone(11).Used());
  EXPECT_EQ(Zone(11).ZoneSerialNo(), "00000000");
  EXPECT_EQ(Stored(*panel, 0, 11, 0, 5), (TDynArray{0, 0, 0, 0, 0}));

  EXPECT_TRUE(Zone(12).Used());
  EXPECT_EQ(Zone(12).ZoneSerialNo(), "12345678");
  EXPECT_EQ(Zone(12).ZoneInputNo(), 2u);
  EXPECT_FALSE(Zone(12).Changed());
}

TEST_F(SolvantaZonesTest, LabelsLoadWithoutTrailingBlanksAndWriteOnlyWhenTheyDiffer) {
  TDynArray stored = Zeros("Front door   ", 32);
  Put(3, 12, stored);
  panel->LoadZoneLabel(3, false, nullptr);
  EXPECT_EQ(Zone(3).ZoneLabel(), u"Front door");
  EXPECT_EQ(Stored(*panel, 0, 3, 12, 32), Blanks("Front door"));

  // The store is changed behind the panel's back: an equal label writes nothing.
  Put(3, 12, Blanks("Marker"));
  panel->SetZoneLabel(3, "Front door");
  EXPECT_EQ(Stored(*panel, 0, 3, 12, 32), Blanks("Marker"));
  panel->SetZoneLabel(3, "Lobby");
  EXPECT_EQ(Stored(*panel, 0, 3, 12, 32), Blanks("Lobby"));
  EXPECT_EQ(Zone(3).ZoneLabel(), u"Lobby");
}

TEST_F(SolvantaZonesTest, ReportCodesFillAndWriteTheirByteOfTheGroup) {
  for (uint32_t group = 6; group <= 11; ++group)
    Put(7, group, {static_cast<uint8_t>(0x10 * group + 1), static_cast<uint8_t>(0x10 * group + 2)});
  panel->FillThePanel();
  auto& codes = dynamic_cast<TSolvanta_ZoneReportCode&>(*panel->ZoneReportCodeslist()->GetItem(6));
  const uint8_t loaded[] = {codes.AlarmReportCode(),         codes.AlarmRestoreReportCode(),
                            codes.TamperReportCode(),        codes.TamperRestoreReportCode(),
                            codes.ZoneLowBatteryReportCode(), codes.ZoneBatteryOKReportCode(),
                            codes.ZoneSupervisionLossReportCode(), codes.ZoneSupervisionOKReportCode(),
                            codes.ZoneMaskingReportCode(),   codes.ZoneMaskingOKReportCode(),
                            codes.ZoneMissingReportCode(),   codes.ZoneMissingOKReportCode()};
  const uint8_t expected[] = {0x61, 0x62, 0x71, 0x72, 0x81, 0x82, 0x91, 0x92, 0xA1, 0xA2, 0xB1, 0xB2};
  EXPECT_TRUE(std::equal(std::begin(loaded), std::end(loaded), std::begin(expected)));

  panel->SetZoneAlarmRestoreReportCode(7, "3c");
  EXPECT_EQ(Stored(*panel, 0, 7, 6, 2), (TDynArray{0x61, 0x3C}));
  panel->SetZoneMissingReportCode(7, "0F");
  EXPECT_EQ(Stored(*panel, 0, 7, 11, 2), (TDynArray{0x0F, 0xB2}));
  panel->SetZoneAlarmReportCode(385, "11");
  EXPECT_FALSE(GroupExists(*panel, 0, 385, 6));
}

TEST_F(SolvantaZonesTest, ATZUsesTheUpperHalfOfTheHardwareInputs) {
  THardwareInputList& inputs = *panel->GetHardwareInputList();
  Put(10, 4, {0x2A});
  panel->FillThePanel();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inputs.GetItem(i)->Used(), i < 8) << "input " << i + 1;
  EXPECT_EQ(inputs.GetItem(9)->InputSpeed(), 0x2A);

  // The fill reads ATZ from the system-options record.
  TSolvanta_ZoneOptions1 zoneOptions;
  zoneOptions.SetATZ(true);
  panel->StoreZoneOptions1(&zoneOptions);
  panel->FillThePanel();
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(inputs.GetItem(i)->Used()) << "input " << i + 1;
    EXPECT_EQ(inputs.GetItem(i)->InputATZ(), i >= 8) << "input " << i + 1;
    EXPECT_FALSE(inputs.GetItem(i)->Changed()) << "input " << i + 1;
  }

  panel->SetInputSpeed(3, 0x11);
  EXPECT_EQ(Stored(*panel, 0, 3, 4, 1), TDynArray{0x11});
  panel->SetInputSpeed(17, 0x11);
  EXPECT_FALSE(GroupExists(*panel, 0, 17, 4));
}

// The zones on the panel's own inputs are bound to the panel's GUID and follow its serial
// number; a zone on another module stays.
TEST_F(SolvantaZonesTest, ChangingThePanelsSerialMovesTheZonesOnThePanel) {
  const platform::Guid own = platform::CreateGuid(), other = platform::CreateGuid();
  panel->SetPanelGUID(own);
  modules["A1B2C3D4"] = own;
  modules["0A0B0C0D"] = own;
  modules["55667788"] = other;
  Put(2, 16, {0x01});
  Put(2, 0, {0xA1, 0xB2, 0xC3, 0xD4, 0x01});
  Put(3, 16, {0x01});
  Put(3, 0, {0x55, 0x66, 0x77, 0x88, 0x02});
  panel->FillThePanel();
  ASSERT_EQ(Zone(2).ModuleGuid(), own);
  ASSERT_EQ(Zone(3).ModuleGuid(), other);

  panel->SetPanelSerialNo("0A0B0C0D");
  EXPECT_EQ(Zone(2).ZoneSerialNo(), "0A0B0C0D");
  EXPECT_EQ(Zone(2).ModuleGuid(), own);
  EXPECT_EQ(Stored(*panel, 0, 2, 0, 5), (TDynArray{0x0A, 0x0B, 0x0C, 0x0D, 0x01}));
  EXPECT_EQ(Zone(3).ZoneSerialNo(), "55667788");
  EXPECT_EQ(Stored(*panel, 0, 3, 0, 5), (TDynArray{0x55, 0x66, 0x77, 0x88, 0x02}));

  // A module replaced by another: its zones take the new GUID and serial.
  const platform::Guid replacement = platform::CreateGuid();
  EXPECT_TRUE(panel->ReplaceZoneModule(other, replacement, "99AABBCC"));
  EXPECT_EQ(Zone(3).ModuleGuid(), replacement);
  EXPECT_EQ(Stored(*panel, 0, 3, 0, 5), (TDynArray{0x99, 0xAA, 0xBB, 0xCC, 0x02}));
  EXPECT_EQ(Stored(*panel, 0, 3, 65537, 38), GuidGroup(replacement));
  EXPECT_FALSE(panel->ReplaceZoneModule(other, replacement, "99AABBCC"));
}

// The null GUID marks a zone on no module: a panel without a GUID of its own changing its
// serial leaves the unbound zones as they are.
TEST_F(SolvantaZonesTest, APanelWithoutAGUIDMovesNoZoneWhenItsSerialChanges) {
  panel->FillThePanel();
  ASSERT_EQ(panel->PanelGUID(), platform::Guid{});
  ASSERT_EQ(Zone(4).ModuleGuid(), platform::Guid{});
  const TDynArray before = Stored(*panel, 0, 4, 0, 5);
  panel->SetPanelSerialNo("12121212");
  EXPECT_EQ(Zone(4).ZoneSerialNo(), "00000000");
  EXPECT_EQ(Stored(*panel, 0, 4, 0, 5), before);
  EXPECT_FALSE(panel->UpdateZoneSerialNo(platform::Guid{}, "12121212"));
  EXPECT_FALSE(panel->ReplaceZoneModule(platform::Guid{}, platform::CreateGuid(), "12121212"));
  EXPECT_EQ(Zone(4).ZoneSerialNo(), "00000000");
}

// A changed zone written as a list: its fields go to their groups; an unused one gets its
// default record; the panel's zones are unmarked afterwards.
TEST_F(SolvantaZonesTest, AZoneListWritesItsChangedZones) {
  TZoneList edited;
  edited.CreateItems(&TSolvanta_Zone::StaticClassInfo(), 9);
  auto& used = dynamic_cast<TSolvanta_Zone&>(*edited.GetItem(1));
  used.SetUsed(true);
  used.SetZoneSerialNo("0000ABCD");
  used.SetZoneInputNo(5);
  used.SetZoneDefinition(TKRNZoneDefinition::znInstant);
  used.SetZonePartition(TKRNZonePartitions::znPartition2);
  used.SetZoneLabel(u"Garage");
  auto& unused = dynamic_cast<TSolvanta_Zone&>(*edited.GetItem(8));
  unused.SetChanged(true);
  Put(9, 0, {0x11, 0x22, 0x33, 0x44, 0x05});
  Zone(2).SetChanged(true);

  panel->SetZoneList(&edited);
  EXPECT_EQ(Stored(*panel, 0, 2, 16, 1)[0] & 1, 1);
  EXPECT_EQ(Stored(*panel, 0, 2, 0, 5), (TDynArray{0x00, 0x00, 0xAB, 0xCD, 0x05}));
  EXPECT_EQ(Stored(*panel, 0, 2, 1, 1), TDynArray{4});
  EXPECT_EQ(Stored(*panel, 0, 2, 2, 1), TDynArray{2});
  EXPECT_EQ(Stored(*panel, 0, 2, 12, 32), Blanks("Garage"));
  EXPECT_EQ(Stored(*panel, 0, 9, 0, 5), (TDynArray{0, 0, 0, 0, 0}));
  EXPECT_EQ(Stored(*panel, 0, 9, 12, 32), Blanks("Zone nine"));
  EXPECT_FALSE(GroupExists(*panel, 0, 3, 0));
  for (int i = 0; i < panel->ZoneCount(); ++i) EXPECT_FALSE(panel->GetZoneList()->GetItem(i)->Changed()) << i;
}

}  // namespace panel::solvanta_zones_test
