// The OLA panels as the panel factory makes them: the firmware class and its flags by product
// and version, the set-up by panel type, the transfer-group tables (expected ranges written
// from the image layout), the panel fill from a default file in a temporary folder and from a
// stored record, the fills of outside lists, and the module operations.
#include "panel/families/ventrima/ola_firmware.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "panel/default_file.h"
#include "panel/families/ventrima/ola_hidden_sections.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/pgm_event_lists.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/door_groups.h"
#include "panel/items/panel_module.h"
#include "panel/items/special_report_codes.h"
#include "panel/options/comm_settings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/panel_timings.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::ola_panel_test {

using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;

// Takes over the factory's base-class pointer and hands back the same panel as an OLA panel.
// Ownership moves with it, so the argument is spent afterwards. The tests check the result with
// ASSERT_TRUE before they use it.
OLAPtr Adopt(TPanelPtr<THalvion_Panel> Made) {
  return ventrima_test_support::Adopt<TVentrimaPanel_OLA>(std::move(Made));
}

OLAPtr MakeOLA(const char* ClassName) { return Adopt(CreatePanelOfClass(ClassName)); }

// ---- The firmware class by product and version ------------------------------------------------

using T = TOlaPanelType;

// One row of the firmware table: product, version and revision as the firmware reports them, then
// what the factory must make of them. Flags holds one character per capability, '1' or '0', in the
// order in which FlagsOf asks for them.
struct FirmwareCase {
  int32_t Product;
  uint8_t Version, Revision;  // BCD, as the firmware reports them
  const char* ClassName;
  TOlaPanelType Type;
  // Pattern V210, pattern 150, GSM903, IP reporting, KLQ4, BDMQ4, pseudo records, access
  // reporting options, buzzer alarm options, selectable resistor, FB35, disarm delay,
  // wireless siren, more than one buffered event list.
  const char* Flags;
};

// Turns fourteen capability answers into one string, so a row's whole profile is compared at once
// and a failure shows which position differs. The order of the calls is the order of the
// characters in FirmwareCase::Flags; a capability added or moved here shifts the strings in the
// table too.
std::string FlagsOf(const TVentrimaPanel_OLA& p) {
  std::string s;
  for (bool f : {p.SupportRemoteControlPattern_OLA45_889_V210(), p.SupportRemoteControlPattern_OLA_150(),
                 p.SupportGSM903(), p.SupportIPReporting(), p.SupportKLQ4(), p.SupportBDMQ4Module(),
                 p.SupportPseudoRecordStructure(), p.SupportAccessControlReportingOptions(),
                 p.SupportBuzzerAlarmOptions(), p.SupportSelectableResistor(), p.SupportFB35(),
                 p.SupportDisarmDelay(), p.SupportWirelessSiren(), p.SupportMoreThanOneBufferedEventList()})
    s += f ? '1' : '0';
  return s;
}

TEST(OLAFirmware, ProductAndVersionGiveTheClassItsIdentityAndFlags) {
  // The rows sit on and between the version steps. 2.09 still gives the first class and 2.10 the
  // next; 4.55 gets the class of 4.50, the nearest step below it, and 1.25 that of 1.20. Along the
  // 889 rows the flags grow: 2.80 adds positions 8 and 9, 2.90 adds position 10, and 3.00 to 3.30
  // add one each. 4.60 is the exception and loses position 14 again.
  const FirmwareCase cases[] = {
      {41251, 2, 0x09, "TVentrimaPanel_OLA889", T::eptOLA889, "10001100000000"},
      {41251, 2, 0x10, "TVentrimaPanel_OLA889_V210", T::eptOLA889, "10111110000000"},
      {41251, 2, 0x60, "TVentrimaPanel_OLA889_V260", T::eptOLA889, "10111110000000"},
      {41251, 2, 0x70, "TVentrimaPanel_OLA889_V270", T::eptOLA889, "10111110000000"},
      {41251, 2, 0x80, "TVentrimaPanel_OLA889_V280", T::eptOLA889, "10111111100000"},
      {41251, 2, 0x90, "TVentrimaPanel_OLA889_V290", T::eptOLA889, "10111111110000"},
      {41251, 3, 0x00, "TVentrimaPanel_OLA889_V300", T::eptOLA889, "10111111111000"},
      {41251, 3, 0x10, "TVentrimaPanel_OLA889_V310", T::eptOLA889, "10111111111100"},
      {41251, 3, 0x20, "TVentrimaPanel_OLA889_V320", T::eptOLA889, "10111111111110"},
      {41251, 3, 0x30, "TVentrimaPanel_OLA889_V330", T::eptOLA889, "10111111111111"},
      {41251, 4, 0x55, "TVentrimaPanel_OLA889_V450", T::eptOLA889, "10111111111111"},
      {41251, 4, 0x60, "TVentrimaPanel_OLA889_V460", T::eptOLA889, "10111111111110"},
      {41325, 1, 0x19, "TVentrimaPanel_OLA_VHD", T::eptOLAQD, "10111111110000"},
      {41325, 1, 0x25, "TVentrimaPanel_OLA_VHD_V120", T::eptOLAQD, "10111111110010"},
      {41325, 1, 0x30, "TVentrimaPanel_OLA_VHD_V130", T::eptOLAQD, "10111111110011"},
      {41325, 4, 0x50, "TVentrimaPanel_OLA_VHD_V450", T::eptOLAQD, "10111111110011"},
  };
  for (const FirmwareCase& c : cases) {
    SCOPED_TRACE(c.ClassName);
    OLAPtr panel = Adopt(CreatePanel(c.Product, nullptr, nullptr, c.Version, c.Revision));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->ClassName(), c.ClassName);
    EXPECT_EQ(panel->ProductID(), static_cast<uint32_t>(c.Product));
    EXPECT_EQ(panel->ProductName(), c.Product == 41251 ? "OLA889" : "OLAQD");
    EXPECT_EQ(panel->DSMan()->ProductId, c.Product);
    EXPECT_EQ(panel->SupportOlaPanelType(), c.Type);
    EXPECT_EQ(FlagsOf(*panel), c.Flags);
    // The panel keeps the version it was created with, not the one in its class name: the row for
    // 4.55 makes the V450 class, yet Revision must be 0x55.
    EXPECT_EQ(panel->Version(), c.Version);
    EXPECT_EQ(panel->Revision(), c.Revision);
  }
  // The HD class derives from the 2.90 class and also counts as the 1.50 one, which agrees with
  // its row for 1.19, whose flags equal those of 2.90. A cast to an 889 class is therefore no test
  // for the product; SupportOlaPanelType is.
  OLAPtr hd = MakeOLA("TVentrimaPanel_OLA_VHD");
  ASSERT_TRUE(hd);
  EXPECT_NE(dynamic_cast<TVentrimaPanel_OLA889_V290*>(hd.get()), nullptr);
  EXPECT_NE(dynamic_cast<TVentrimaPanel_OLA889_V150*>(hd.get()), nullptr);
}

// ---- The set-up by panel type ------------------------------------------------------------------

struct SizeCase {
  // The row holds the sizes that depend on the panel type. Those that are the same for the tested
  // types stand as plain numbers in the test.
  const char* ClassName;
  int Zones, Users, Partitions, PGMs;
  uint32_t MaxModules;
  // Whether the zone list holds TOLAZone items, the class with tamper, antimask and buzzer
  // settings, rather than plain KRN zones.
  bool OLAZones;
};

TEST(OLAPanel, SetUpSizesItsListsByPanelType) {
  // The rows cover three steps: the base OLA class with 48 zones, the 2.10 class with 192 zones
  // that aren't yet TOLAZone, and the 2.60 and HD classes, whose zones are. Zone count and zone
  // class thus change at different versions, and code has to ask for them separately.
  const SizeCase cases[] = {
      {"TVentrimaPanel_OLA", 48, 96, 4, 5, 127, false},
      {"TVentrimaPanel_OLA889_V210", 192, 999, 8, 5, 254, false},
      {"TVentrimaPanel_OLA889_V260", 192, 999, 8, 5, 254, true},
      {"TVentrimaPanel_OLA_VHD_V450", 192, 999, 8, 5, 254, true},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.ClassName);
    OLAPtr panel = MakeOLA(c.ClassName);
    ASSERT_TRUE(panel);
    TVentrimaPanel_OLA& p = *panel;
    EXPECT_EQ(p.ZoneCount(), c.Zones);
    EXPECT_EQ(p.UserCount(), c.Users);
    EXPECT_EQ(p.PartitionCount(), c.Partitions);
    EXPECT_EQ(p.PGMCount(), c.PGMs);
    EXPECT_EQ(p.MaxModuleCount, c.MaxModules);
    EXPECT_EQ(p.ZoneReportCodeslist()->Count(), c.Zones);
    EXPECT_EQ(p.PartitionNoMovementScheduleCount(), static_cast<uint32_t>(c.Partitions));
    // The first zone stands for the list. dynamic_cast gives null for a zone that isn't a
    // TOLAZone, so the comparison yields the bool the row expects.
    EXPECT_EQ(dynamic_cast<TOLAZone*>(p.GetZoneList()->GetItem(0)) != nullptr, c.OLAZones);
    EXPECT_EQ(p.BlockCounterSize(), 208u);
    EXPECT_EQ(p.EEpromManager()->EEpromSize(), ventrima::kOLAImageSize);
    EXPECT_EQ(p.DoorCount(), 32u);
    // The 16 door groups and the 33 access schedules both include an item 0. That leaves 15 groups
    // and 32 schedules with a record in the image, the counts the transfer-group table uses
    // further down.
    EXPECT_EQ(p.DoorGroupCount(), 16u);
    EXPECT_EQ(p.AccessScheduleCount(), 33u);
    EXPECT_EQ(p.HolidayCount(), 99u);
    EXPECT_EQ(p.RemoteControlPatternCount(), 16u);
    EXPECT_EQ(p.HiddenSections()->Count(), 32);
    EXPECT_EQ(p.GetHardwareInputList()->Count(), 16);
  }
}

TEST(OLAPanel, DefaultItemsDifferFromTheVUOnes) {
  OLAPtr panel = MakeOLA("TVentrimaPanel_OLA");
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  EXPECT_NE(p.OLA45_889_EventList(), nullptr);
  // Just one of these two event lists exists on this class, so a caller has to check OLAEventList
  // for null.
  EXPECT_EQ(p.OLAEventList(), nullptr);
  // The base OLA class builds no transfer groups; the OLA889 class is the first tested here that
  // has some.
  EXPECT_EQ(p.TransferGroupAddressList()->Count(), 0);

  TDoorGroupList& groups = *p.DoorGroupList();
  // List index and ID agree at both ends of the list, 0 and 15. The default label carries the
  // group's number with three digits.
  EXPECT_EQ(groups.GetItem(0)->DoorGroupID(), 0u);
  EXPECT_EQ(groups.GetDoorGroup(1)->DoorGroupLabel(), "Access Rights 001");
  EXPECT_EQ(groups.GetItem(15)->DoorGroupID(), 15u);

  TAccessScheduleList& schedules = *p.AccessScheduleList();
  EXPECT_EQ(schedules.GetItem(0)->ScheduleID(), 0u);
  EXPECT_FALSE(schedules.GetItem(0)->Used());
  EXPECT_EQ(schedules.GetItem(32)->ScheduleID(), 32u);
  // Schedule 0 refuses the used mark and stays false, while schedule 32, the last one, takes it.
  // The two calls check both ends of the range the setter accepts.
  p.SetAccessScheduleUsed(0, true);
  EXPECT_FALSE(schedules.GetItem(0)->Used());
  p.SetAccessScheduleUsed(32, true);
  EXPECT_TRUE(schedules.GetItem(32)->Used());

  // The first alarm permission starts with bypass allowed and duress off. The options are reached
  // through the KRN class, hence the cast.
  auto* master = dynamic_cast<TKRNAlarmPermission*>(p.GetAlarmPermissionList()->GetItem(0));
  ASSERT_TRUE(master);
  EXPECT_FALSE(master->KRNCodeOptions().Duress());
  EXPECT_TRUE(master->KRNCodeOptions().Bypass());
  for (int i = 0; i < 2; ++i) {
    auto* access = dynamic_cast<TPanelAccessPermission*>(p.AccessPermissionList()->GetItem(i));
    ASSERT_TRUE(access);
    EXPECT_TRUE(access->AccessControlOptions().Extended_Delay());
    // The permission's GUID field starts as the item's own GUID, so the two identities agree
    // before anything is loaded.
    EXPECT_EQ(access->AccessPermissionGUID(), access->Guid());
  }
  // Items 7 and 8 are inputs 8 and 9, the two sides of a step in the defaults: ATZ is off on the
  // one and on for the other.
  EXPECT_FALSE(p.GetHardwareInputList()->GetItem(7)->InputATZ());
  EXPECT_TRUE(p.GetHardwareInputList()->GetItem(8)->InputATZ());
  EXPECT_EQ(p.ZoneReportCodeslist()->StartSectionNo(), 201);

  // Ten lists share one class and differ by their type number, which decides the rows that belong
  // to them. Type 7 isn't among them; the refusal test below uses it as a type the panel doesn't
  // know.
  const std::pair<TSpecialReportCodesList*, uint32_t> specials[] = {
      {p.GetSpecialSystemReportCodeslist(), 1},    {p.GetSpecialArmingReportCodeslist(), 2},
      {p.GetSpecialDisarmingReportCodeslist(), 3}, {p.GetSpecialAlarmReportCodeslist(), 4},
      {p.GetTroubleReportCodeslist(), 5},          {p.GetTroubleRestoreReportCodeslist(), 6},
      {p.GetIPReportCodesList(), 9},               {p.GetIPRestoreReportCodesList(), 10},
      {p.GetCommunicationReportCodeslist(), 17},   {p.GetCommunicationRestoreReportCodeslist(), 18}};
  for (const auto& [list, type] : specials) {
    ASSERT_NE(dynamic_cast<TOLASpecialReportCodesList*>(list), nullptr) << type;
    EXPECT_EQ(list->SpecialReportCodeType(), type);
  }
  // Partition 1 can't be deleted; the others tried here can. The list counts from 0, so partition
  // n is item n - 1.
  for (uint32_t n : {1u, 2u, 8u})
    EXPECT_EQ(p.CanDeletePartition(p.GetPartitionList()->GetItem(static_cast<int>(n - 1))), n != 1) << n;
}

// ---- Transfer-group tables ---------------------------------------------------------------------

struct R {
  // Both ends belong to the range: 25335 to 25350 is one 16-byte label.
  uint32_t Start, End;
  TCommand Command;
  // In the group of a single item, the label and user option ranges carry the item's number
  // counted from 0, so zone 97 has 96. The ranges expected as cmdProg carry 0.
  int32_t MsgID;
};

// Flattens a transfer group into comparable rows, in the group's order. A group that doesn't exist
// gives an empty result, the same as a group without ranges, so tests of absence call Exists
// themselves.
std::vector<R> RangesOf(const TVentrimaPanel_OLA& Panel, uint32_t ID) {
  std::vector<R> out;
  const TPanelAddressList* group = Panel.TransferGroupAddressList()->Exists(ID);
  if (!group) return out;
  for (int i = 0; i < group->Count(); ++i) {
    const TPanelAddressRange* r = group->GetItem(i);
    out.push_back({r->StartAdd, r->EndAdd, r->Command, r->MsgID});
  }
  return out;
}

// EXPECT_EQ on R and on vectors of R needs this. All four fields take part, so a range with the
// right addresses but the wrong command or number still fails.
bool operator==(const R& a, const R& b) {
  return a.Start == b.Start && a.End == b.End && a.Command == b.Command && a.MsgID == b.MsgID;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of R. The
// command is cast so that it prints as a number.
void PrintTo(const R& r, std::ostream* os) {
  *os << r.Start << "-" << r.End << " cmd " << int(r.Command) << " msg " << r.MsgID;
}

TEST(OLATransferGroups, TheListFrom150HasItsGroupsInOrderAndPerItemGroupsByCount) {
  OLAPtr panel = MakeOLA("TVentrimaPanel_OLA889_V210");
  ASSERT_TRUE(panel);
  const TPanelGroupAddressList& table = *panel->TransferGroupAddressList();
  std::vector<uint32_t> ids;
  for (int i = 0; i < table.Count(); ++i) ids.push_back(table.GetItem(i)->ID());
  // Sixteen fixed groups come first, in an order that isn't numeric. The whole vector is compared
  // at the end, so a group added in another place fails too.
  std::vector<uint32_t> expected{48, 49, 96, 80, 112, 113, 128, 64, 65, 208, 209, 144, 32, 160, 224, 176};
  // Per-item groups: the ID is a multiple of 65536 for the kind plus the item number from 1, so
  // zone 97 is 131072 + 97 = 131169. In order these are partitions, zones, PGMs, users, doors,
  // schedules and door groups.
  const std::pair<uint32_t, uint32_t> kinds[] = {{65536, 8},    {131072, 192}, {196608, 5},  {262144, 999},
                                                 {393216, 32},  {458752, 32},  {524288, 15}};
  for (const auto& [base, count] : kinds)
    for (uint32_t n = 1; n <= count; ++n) expected.push_back(base + n);
  // Two more single groups close the table, which makes 16 + 1283 + 2 = 1301 groups for this
  // class.
  expected.push_back(589824);
  expected.push_back(655360);
  EXPECT_EQ(ids, expected);
  // Item 0 of the schedule and door-group lists has no image record and no group.
  EXPECT_EQ(table.Exists(458752 + 33), nullptr);
  EXPECT_EQ(table.Exists(524288 + 16), nullptr);
}

TEST(OLATransferGroups, RangesFollowTheImageLayout) {
  OLAPtr panel = MakeOLA("TVentrimaPanel_OLA889_V330");
  ASSERT_TRUE(panel);
  const TVentrimaPanel_OLA& p = *panel;
  // Many of the picked items lie at block edges, where a wrong base or stride shows. Zones 1 to 96
  // and 97 to 192 are kept in separate blocks: zone 97 opens the upper one at 24279, and 96
  // entries of 5 bytes later, at 24759, the next block begins. PGM 3 lies at 3012 but PGM 4 at
  // 24103. User options run on without a break: 3056 + 10 × 256 = 5616 for user 257.
  const struct {
    uint32_t ID;
    // Some ranges are common to several items: byte 14810 stands in the groups of zone 97, of
    // users 1 and 257 and of partition 2. The order within a group is part of the expectation.
    std::vector<R> Ranges;
  } cases[] = {
      {131169, {{24279, 24283, cmdProg, 0}, {24759, 24760, cmdProg, 0}, {25335, 25350, cmdZoneLabel, 96},
                {27926, 27926, cmdProg, 0}, {3022, 3038, cmdProg, 0}, {3038, 3045, cmdProg, 0},
                {14807, 14807, cmdProg, 0}, {14810, 14811, cmdProg, 0}, {28198, 28198, cmdProg, 0},
                {28792, 28795, cmdProg, 0}}},
      {196612, {{24103, 24112, cmdProg, 0}}},
      {196611, {{3012, 3021, cmdProg, 0}}},
      {262145, {{14810, 14810, cmdProg, 0}, {3056, 3065, cmdUserOptions, 0}, {15943, 15958, cmdUserLabel, 0},
                {14504, 14567, cmdProg, 0}, {14759, 14759, cmdProg, 0}, {32768, 32771, cmdProg, 0}}},
      // User 257: the first label of the upper block, where the map table puts it.
      {262401, {{14810, 14810, cmdProg, 0}, {5616, 5625, cmdUserOptions, 256}, {86416, 86431, cmdUserLabel, 256},
                {14504, 14567, cmdProg, 0}, {14759, 14759, cmdProg, 0}, {33792, 33795, cmdProg, 0}}},
      {393218, {{13248, 13251, cmdProg, 0}, {13373, 13373, cmdProg, 0}, {13420, 13435, cmdDoorLabel, 1},
                {14815, 14816, cmdProg, 0}, {28550, 28550, cmdProg, 0}}},
      {458784, {{14226, 14235, cmdProg, 0}, {14267, 14267, cmdProg, 0}}},
      {524303, {{14324, 14327, cmdProg, 0}}},
      {65538, {{14788, 14800, cmdProg, 0}, {15062, 15077, cmdAreaLabel, 1}, {15078, 15138, cmdProg, 0},
               {14810, 14810, cmdProg, 0}, {14816, 14821, cmdProg, 0}, {27855, 27855, cmdProg, 0}}},
      {176, {{28294, 28321, cmdProg, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(RangesOf(p, c.ID), c.Ranges) << c.ID;

  // Zone 96 and user 256, the last of their lower blocks.
  const std::vector<R> zone96 = RangesOf(p, 131168);
  // Indexing past the end would be undefined, so the length is checked first. The expected values
  // follow from zone 96 being item 95: 16 + 5 × 95 = 491, 496 + 2 × 95 = 686 and 1072 + 16 × 95 =
  // 2592.
  ASSERT_GE(zone96.size(), 3u);
  EXPECT_EQ(zone96[0], (R{491, 495, cmdProg, 0}));
  EXPECT_EQ(zone96[1], (R{686, 687, cmdProg, 0}));
  EXPECT_EQ(zone96[2], (R{2592, 2607, cmdZoneLabel, 95}));
  // 15943 + 16 × 255 = 20023 for user 256. The next label would start at 20039, where the module
  // labels lie, so user 257 has to continue elsewhere.
  EXPECT_EQ(RangesOf(p, 262400).at(2), (R{20023, 20038, cmdUserLabel, 255}));
  // These 11888 bytes hold 743 labels of 16, which with the 256 of the lower block makes the 999
  // users.
  EXPECT_EQ(RangesOf(p, 65).back(), (R{86416, 98303, cmdUserLabel, 0}));

  const std::vector<R> areas = RangesOf(p, 32);
  // Four ranges precede the labels of the eight partitions and one follows them. The labels repeat
  // every 107 bytes, so partition 2 has 14955 + 107 = 15062 to 15077.
  ASSERT_EQ(areas.size(), 13u);
  for (int32_t k = 0; k < 8; ++k)
    EXPECT_EQ(areas[static_cast<size_t>(4 + k)],
              (R{14955 + 107u * static_cast<uint32_t>(k), 14970 + 107u * static_cast<uint32_t>(k), cmdAreaLabel, k}));
}

TEST(OLATransferGroups, TheHDAndTheEarlyListsDiffer) {
  OLAPtr hd = MakeOLA("TVentrimaPanel_OLA_VHD_V120");
  ASSERT_TRUE(hd);
  // On the HD, group 49 ends its input range at 3037, after the sixteen speed bytes, while group
  // 48 also takes byte 3038. The group of zone 1, checked last, uses the shorter range, where zone
  // 97 of the 889 has 3022 to 3038.
  EXPECT_EQ(RangesOf(*hd, 49).at(1), (R{3022, 3037, cmdProg, 0}));
  EXPECT_EQ(RangesOf(*hd, 48).at(1), (R{3022, 3038, cmdProg, 0}));
  EXPECT_EQ(RangesOf(*hd, 144).size(), 12u);
  // This range holds the HD's trouble report codes: 120 codes from 28552 to 28671, then the
  // restore codes from 28672.
  EXPECT_EQ(RangesOf(*hd, 144).back(), (R{28552, 28771, cmdProg, 0}));
  // Group 176 is 28 bytes long on both products but starts at 28294 on the 889 and at 28796 here.
  // Group 32 ends with the same range.
  EXPECT_EQ(RangesOf(*hd, 176), (std::vector<R>{{28796, 28823, cmdProg, 0}}));
  EXPECT_EQ(RangesOf(*hd, 32).back(), (R{28796, 28823, cmdProg, 0}));
  EXPECT_EQ(RangesOf(*hd, 131073).at(4), (R{3022, 3037, cmdProg, 0}));

  OLAPtr early = MakeOLA("TVentrimaPanel_OLA889");
  ASSERT_TRUE(early);
  const TPanelGroupAddressList& table = *early->TransferGroupAddressList();
  // The early class stops at 14 groups and has no per-item ones, which is why the lookup of zone
  // 1's group below must give null.
  ASSERT_EQ(table.Count(), 14);
  // Here even label ranges go out as plain programming data with message number 0. Group 65 has
  // the 256 lower user labels as one range of 4096 bytes instead of a label command.
  for (int i = 0; i < table.Count(); ++i)
    for (int j = 0; j < table.GetItem(i)->Count(); ++j) {
      EXPECT_EQ(table.GetItem(i)->GetItem(j)->Command, cmdProg);
      EXPECT_EQ(table.GetItem(i)->GetItem(j)->MsgID, 0);
    }
  EXPECT_EQ(RangesOf(*early, 65),
            (std::vector<R>{{14810, 14810, cmdProg, 0}, {3049, 3049, cmdProg, 0}, {15943, 20038, cmdProg, 0},
                            {86416, 98303, cmdProg, 0}}));
  EXPECT_EQ(table.Exists(131073), nullptr);

  for (const char* name : {"TVentrimaPanel_VU", "TVentrimaPanel_OLA"}) {
    TPanelPtr<THalvion_Panel> plain = CreatePanelOfClass(name);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->TransferGroupAddressList()->Count(), 0) << name;
  }
}

// ---- The panel fill ----------------------------------------------------------------------------

using ventrima_test_support::TempFolder;

// Makes a full-size image whose byte p is p × Mul + Add, cut to eight bits: byte 100 of Pattern(3,
// 11) is 311 - 256 = 55. Different arguments give file and device distinct contents, so a copy
// into the wrong image is noticed. The pattern repeats after 256 bytes and wouldn't show a shift
// by that much.
TDynArray Pattern(uint8_t Mul, uint8_t Add) {
  TDynArray bytes(ventrima::kOLAImageSize);
  for (size_t p = 0; p < bytes.size(); ++p) bytes[p] = static_cast<uint8_t>(p * Mul + Add);
  return bytes;
}

using ventrima_test_support::AttachDefaultFile;
using ventrima_test_support::ImageRecord;

// The panel's data stream holds a stored whole-image record with these images.
void AttachStoredRecord(TVentrimaPanel_OLA& Panel, const TDynArray& File, const TDynArray& Device) {
  TRecordTypeGroupList image;
  ImageRecord(image, File, Device);
  bool isNew = false;
  TDSMemoryStream stream;
  // The record goes through the stream format, so the panel has to parse it as it would a saved
  // one.
  image.GetRecordTypeList(ventrima::kOLAImageRecordType, isNew)->SaveToStream(stream);
  const TDynArray saved = stream.Bytes();
  // The callback runs later, when the panel loads, so it keeps its own copy of the bytes; the
  // stream and the list end with this function. Setting ok reports a hit, and other record types
  // leave it as it was.
  Panel.DSMan()->OnLoadRecordType = [saved](void*, TDSMemoryStream& ms, uint32_t type, bool& ok) {
    if (type != ventrima::kOLAImageRecordType) return;
    ms.SetBytes(saved);
    ok = true;
  };
}

TEST(OLAPanelFill, TheDefaultRecordReachesBothImagesOnceAndThePseudoRecordsFrom150) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const TDynArray defaults = Pattern(3, 11);
  // The two classes lie on either side of the pseudo-record step: the first OLA889 has none, 2.10
  // has them. Both must get the whole default image.
  for (const char* name : {"TVentrimaPanel_OLA889", "TVentrimaPanel_OLA889_V210"}) {
    SCOPED_TRACE(name);
    OLAPtr panel = MakeOLA(name);
    ASSERT_TRUE(panel);
    AttachDefaultFile(*panel, folder, defaults);
    // The file-only mark is set to show two things: the default record fills the device image all
    // the same, and the fill clears the mark.
    panel->SetFileOnly(true);
    panel->FillThePanel();
    TEEpromManager& m = *panel->EEpromManager();
    EXPECT_TRUE(m.EEpromFile().Bytes() == defaults);
    EXPECT_TRUE(m.EEpromDevice().Bytes() == defaults);
    EXPECT_TRUE(panel->DefaultLoaded());
    EXPECT_FALSE(panel->FileOnly());
    EXPECT_EQ(panel->OLA_PseudoRecordTypeList().Count() > 0, panel->SupportPseudoRecordStructure());

    // A second fill reruns the readers only.
    m.EEpromFile().Memory()[100] ^= 0xFF;
    // The byte flipped above must survive. It went from 55 to 200 in the file image, and a second
    // load of the defaults would turn it back.
    panel->FillThePanel();
    EXPECT_NE(m.EEpromFile().Memory()[100], defaults[100]);
  }
}

TEST(OLAPanelFill, AStoredRecordBringsItsDeviceVersionUnlessFileOnly) {
  const TDynArray file = Pattern(7, 3);
  const TDynArray device = Pattern(5, 1);
  for (bool fileOnly : {false, true}) {
    SCOPED_TRACE(fileOnly);
    OLAPtr panel = MakeOLA("TVentrimaPanel_OLA889_V290");
    ASSERT_TRUE(panel);
    AttachStoredRecord(*panel, file, device);
    TEEpromManager& m = *panel->EEpromManager();
    // Taken before the fill, as the expected device image of the file-only round.
    const TDynArray before = m.EEpromDevice().Bytes();
    panel->SetFileOnly(fileOnly);
    panel->FillThePanel();
    EXPECT_TRUE(m.EEpromFile().Bytes() == file);
    EXPECT_TRUE(m.EEpromDevice().Bytes() == (fileOnly ? before : device));

    // The reload takes the file version again and leaves the device image.
    m.EEpromFile().Memory()[7] ^= 0xFF;
    // Recorded after the fill because it differs between the two rounds; the reload must leave
    // whatever is there.
    const TDynArray deviceNow = m.EEpromDevice().Bytes();
    panel->ReloadEEpromFile();
    EXPECT_TRUE(m.EEpromFile().Bytes() == file);
    EXPECT_TRUE(m.EEpromDevice().Bytes() == deviceNow);
  }
}

// ---- Filling outside lists ---------------------------------------------------------------------

TEST(OLAPanelFill, AnOutsideListIsFilledInPlaceOfTheOwnOneAndAnUnknownOneIsRefused) {
  OLAPtr panel = MakeOLA("TVentrimaPanel_OLA889_V210");
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  TEEpromManager& m = *p.EEpromManager();
  TZoneList* own = p.GetZoneList();

  // Type 7 is none of the ten types the panel's own lists carry, so FillPanelObjectList can't tell
  // which list this one stands in for and throws.
  TOLASpecialReportCodesList unknown;
  unknown.SetSpecialReportCodeType(7);
  // The test needs both the throw and its text: ADD_FAILURE reports a call that returns normally,
  // and the catch clause compares the message.
  try {
    p.FillPanelObjectList(&unknown, TEEpromFileType::eeDevice, true);
    ADD_FAILURE() << "no error";
  } catch (const foundation::Exception& e) {
    EXPECT_STREQ(e.what(), "Error in TVentrimaPanel_OLA.FillPanelObjectList : ExternalList not recognized !");
  }
  // The failed call asked for the device image, so these checks prove that state is put back on
  // the error path too: the selected image, the panel's zone list and the data type.
  EXPECT_EQ(m.EEpromFileType(), TEEpromFileType::eeFile);
  EXPECT_EQ(p.GetZoneList(), own);
  EXPECT_EQ(p.DSMDataType(), TDataType::dtFile);

  // The running flag came back: a fresh list is filled from the own one and the own list stays
  // (the module GUID is no field of the image, so the copy's survives the zone readers).
  platform::Guid hall{};
  hall.D1 = 0x4A11;
  own->GetItem(4)->SetModuleGuid(hall);
  TZoneList outside;
  // The outside list starts empty and must come out as long as the panel's own. While it is filled
  // it stands in for the own list, hence the check afterwards that the panel's pointer is own
  // again.
  p.FillPanelObjectList(&outside, TEEpromFileType::eeDevice, true);
  ASSERT_EQ(outside.Count(), own->Count());
  EXPECT_EQ(outside.GetItem(4)->ModuleGuid(), hall);
  EXPECT_EQ(p.GetZoneList(), own);
  EXPECT_EQ(m.EEpromFileType(), TEEpromFileType::eeFile);
  // The panel's own list is left alone.
  p.FillPanelObjectList(own, TEEpromFileType::eeDevice, true);
  EXPECT_EQ(p.GetZoneList(), own);
  TOLAHiddenSectionList sections;
  p.FillPanelObjectList(&sections, TEEpromFileType::eeFile, true);
  // An empty list gets the same 32 sections as the panel's own list, which keeps its items.
  EXPECT_EQ(sections.Count(), 32);
  EXPECT_EQ(p.HiddenSections()->Count(), 32);
}

TEST(OLAPanelFill, AnOutsideCommunicationSettingIsBorrowedForOneRead) {
  OLAPtr panel = MakeOLA("TVentrimaPanel_OLA889_V210");
  ASSERT_TRUE(panel);
  // The address identifies the panel's own object. FillPanelObject puts the caller's object in its
  // place while it reads, so afterwards the same address has to be back.
  TKRNCommunicationSetting* own = panel->CommunicationSetting();
  TKRNCommunicationSetting outside;
  panel->FillPanelObject(&outside, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(panel->CommunicationSetting(), own);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);
  // A null object is accepted and leaves the file image selected.
  panel->FillPanelObject(nullptr, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(panel->EEpromManager()->EEpromFileType(), TEEpromFileType::eeFile);
}

// Counts its reads of the IP reporting accounts and, while one runs, asks Other for the same.
class TNestingOLA : public TVentrimaPanel_OLA889_V210 {
 public:
  // Zero means that a fill was turned away before it got as far as the reader.
  int Reads = 0;
  // Not owned; it has to stay alive during the fill. Null means that no nested request is made.
  TNestingOLA* Other = nullptr;
  // Called in the middle of a list fill, which is the moment a nested request has to be turned
  // away. It replaces the inherited reader, so no account is read from the image here.
  void FillIPReportingAccounts() override {
    ++Reads;
    TCommReportingAccountList accounts;
    if (Other) Other->FillPanelObjectList(&accounts, TEEpromFileType::eeFile, false);
  }
};

TEST(OLAPanelFill, AListFillWhileAnotherRunsOnAnyOLAPanelIsIgnored) {
  auto a = CreatePanelObject<TNestingOLA>();
  auto b = CreatePanelObject<TNestingOLA>();
  a->Other = b.get();
  TCommReportingAccountList accounts;
  // The reader of a asks b for a fill of its own. The running flag is shared between panels, so b
  // returns without reading and its count stays 0.
  a->FillPanelObjectList(&accounts, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(a->Reads, 1);
  EXPECT_EQ(b->Reads, 0);
  // With a's fill over, the same request on b goes through, which shows that the flag was
  // released. b has no Other, so nothing is nested this time.
  b->FillPanelObjectList(&accounts, TEEpromFileType::eeDevice, false);
  EXPECT_EQ(b->Reads, 1);
  // The eight accounts of a's own list are in place again after the outside list was lent to the
  // reader.
  EXPECT_EQ(a->OLA_IPreportingAccountList()->Count(), 8);
}

TEST(OLAHiddenSections, ValueMarksAndCopyingNeedsAsManySections) {
  TOLAHiddenSection section;
  // Naming a section is set-up and leaves it unmarked; setting a value counts as a change.
  section.SetSection("[4060]");
  EXPECT_FALSE(section.Changed());
  section.SetValue(7);
  EXPECT_TRUE(section.Changed());

  TOLAHiddenSectionList longer;
  longer.CreateItems(&TOLAHiddenSection::StaticClassInfo(), 3);
  longer.GetItem(2)->SetValue(9);
  longer.GetItem(2)->SetSection("[4062]");
  TOLAHiddenSectionList copy;
  // The target starts empty. CopyList has to give it three items and carry over both the value and
  // the section name of the last.
  copy.CopyList(&longer);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetItem(2)->Value(), 9);
  EXPECT_EQ(copy.GetItem(2)->Section(), "[4062]");
}

// ---- Modules -----------------------------------------------------------------------------------

platform::Guid GuidOf(uint8_t n) {
  // Counting from 0x2000 keeps the test GUIDs apart from the all-zero one, which marks an item
  // without a module.
  platform::Guid guid{};
  guid.D1 = 0x2000u + n;
  return guid;
}

// Adds a module and returns a plain pointer to it. The panel owns the module from then on, so the
// pointer is good only while the panel holds it. A Guid of 0 leaves the GUID as the module was
// created with.
TPanelModule* AddModule(TVentrimaPanel_OLA& Panel, const std::string& Serial, uint8_t Guid, uint32_t No) {
  auto module = CreatePanelModule<TPanelModule>();
  module->SetSerialNo(Serial);
  if (Guid) module->SetModuleGUID(GuidOf(Guid));
  module->SetModuleNo(No);
  // Taken before the move, after which the smart pointer no longer holds the module.
  TPanelModule* held = module.get();
  Panel.AddModule(std::move(module));
  return held;
}

TEST(OLAModules, DeleteModuleRemovesOneModuleAndUnlinksWhatHeldIt) {
  OLAPtr panel = MakeOLA("TVentrimaPanel_OLA889_V210");
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  TPanelModule* first = AddModule(p, "12AB34CD", 1, 1);
  // This module has the same serial number as the first, so DeleteModule has to go by the GUID to
  // take the right one.
  AddModule(p, "12AB34CD", 2, 2);
  TPanelZone* zone = p.GetZoneList()->GetItem(10);
  zone->SetModuleGuid(GuidOf(1));
  zone->SetZoneSerialNo("12AB34CD");
  TPanel_PGM* pgm = p.GetPGMList()->GetItem(3);
  pgm->SetModuleGuid(GuidOf(1));
  pgm->SetRelayNo(2);
  TPanelDoor* door = p.DoorList()->GetItem(0);
  door->SetDoorSerialNo("12AB34CD");
  // The door is linked by serial number, and with two matches it gets the module added first. That
  // is the one deleted below, so the door's link has to go.
  ASSERT_EQ(door->AccessModule, first);
  int zoneNotices = 0;
  p.OnUpdateZoneList = [&](THalvion_Panel*) { ++zoneNotices; };

  // From here on, first points to a module the panel has given up and must not be used. The zone,
  // the PGM and the door referred to it and are reset: GUID and serial number to zeros, relay to
  // 0, door link to null.
  EXPECT_TRUE(p.DeleteModule("12AB34CD", GuidOf(1)));
  EXPECT_EQ(p.ModuleCount(), 1);
  EXPECT_EQ(p.ModuleList()->GetItem(0)->ModuleGUID(), GuidOf(2));
  EXPECT_EQ(zone->ModuleGuid(), platform::Guid{});
  EXPECT_EQ(zone->ZoneSerialNo(), "00000000");
  EXPECT_EQ(pgm->ModuleSerialNo(), "00000000");
  EXPECT_EQ(pgm->RelayNo(), 0);
  EXPECT_EQ(door->AccessModule, nullptr);
  EXPECT_EQ(zoneNotices, 1);

  // No module has this serial number or GUID, so the call returns false and the remaining module
  // stays.
  EXPECT_FALSE(p.DeleteModule("00000000", GuidOf(9)));
  EXPECT_EQ(p.ModuleCount(), 1);
}

TEST(OLAModules, SetModuleLabelWritesSixteenBytesIntoBothImages) {
  OLAPtr panel = MakeOLA("TVentrimaPanel_OLA889_V210");
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  TPanelModule* module = AddModule(p, "00A1B2C3", 3, 3);
  TPanelModule* unnumbered = AddModule(p, "00A1B2C4", 4, 0);
  TEEpromManager& m = *p.EEpromManager();
  const TDynArray untouched = m.EEpromFile().Bytes();

  // An unknown GUID is ignored: nothing is thrown and no byte of the image changes.
  p.SetModuleLabel(GuidOf(9), "Nobody");
  EXPECT_TRUE(m.EEpromFile().Bytes() == untouched);

  // Module 3's label lies at 20039 + 16 × 2; a longer text keeps its first 16 characters.
  p.SetModuleLabel(GuidOf(3), "Warehouse door north");
  const std::string expected = "Warehouse door n";
  // File and device image must both get the label. The bytes on either side, 20070 and 20087, have
  // to stay 0, which limits the field to 20071 to 20086.
  for (TDSMemoryStream* image : {&m.EEpromFile(), &m.EEpromDevice()}) {
    const uint8_t* bytes = image->Memory();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 20071), 16), expected);
    EXPECT_EQ(bytes[20070], 0);
    EXPECT_EQ(bytes[20087], 0);
  }
  // The item keeps all 20 characters; the cut to 16 applies to the images.
  EXPECT_EQ(module->ModuleLabel(), u"Warehouse door north");
  EXPECT_EQ(m.EEpromFileType(), TEEpromFileType::eeFile);

  // A module without a number has no label slot: item 0 would be the last user label.
  const TDynArray before = m.EEpromFile().Bytes();
  // With number 0 the address would be 20039 - 16 = 20023, the label of user 256. The module item
  // itself still takes the new label.
  p.SetModuleLabel(GuidOf(4), "Attic");
  EXPECT_TRUE(m.EEpromFile().Bytes() == before);
  EXPECT_EQ(unnumbered->ModuleLabel(), u"Attic");
}

// ---- Compliance defaults -----------------------------------------------------------------------

TEST(OLAPanel, FB35DefaultsOnlyWhereTheFirmwareHasThem) {
  // 2.90 is the last tested class without the FB35 flag and 3.00 the first with it. The setter is
  // called on both, and on 2.90 the values checked must stay at their start values.
  for (const char* name : {"TVentrimaPanel_OLA889_V290", "TVentrimaPanel_OLA889_V300"}) {
    SCOPED_TRACE(name);
    OLAPtr panel = MakeOLA(name);
    ASSERT_TRUE(panel);
    panel->SetFB35Defaults();
    // Taken from the panel, so the expectations follow the flag; the firmware table above is what
    // ties the flag to the versions.
    const bool on = panel->SupportFB35();
    auto* partition = dynamic_cast<TOLAPartition*>(panel->GetPartitionList()->GetItem(2));
    ASSERT_TRUE(partition);
    EXPECT_EQ(partition->PartitionExitDelay(), on ? 60 : 0);
    EXPECT_EQ(partition->PartitionDuozoneDelay(), on ? 48 : 0);
    EXPECT_EQ(partition->SpecialOptions().DuozoneZoneCrossing(), on);
    const TKRNPartitionOptions& options = partition->PartitionOptions();
    // Checked where the defaults apply: of the partition options, the one at index 2 is on and the
    // others are off.
    for (size_t k = 0; k < options.size() && on; ++k) EXPECT_EQ(options[k], k == 2) << k;
    // The transmission delay starts at 20, unlike the two partition delays, which start at 0.
    EXPECT_EQ(panel->PanelTiming()->DelayAlarmTransmission(), on ? 30 : 20);
    auto* zone = dynamic_cast<TKRNZone*>(panel->GetZoneList()->GetItem(0));
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->ZoneOptions().DelayBeforeTransmission(), on);
  }
}

}  // namespace panel::ola_panel_test
