// The WQ1550 zones, templates, zone report codes and door bells against their records: the
// goldens are put together by hand from the byte layouts of record types 1, 3 and 4.
#include "panel/families/wq1550/wq1550_panel.h"

#include "foundation/errors.h"
#include "panel/ds_memory_stream.h"
#include "panel/items/report_codes.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "wq1550_test_support.h"

namespace panel {
namespace wq1550_zones_test {

using wq1550_testing::Seed;
using wq1550_testing::StoredGroup;
using wq1550_testing::TGroupKey;
using wq1550_testing::WrittenGroups;

// The fillers are the panel's own readings.
class TItemPanel : public TWQ1550Panel {
 public:
  using TWQ1550Panel::FillDoorBellGroup;
  using TWQ1550Panel::FillZoneDefinitionTemplateGroup;
  using TWQ1550Panel::FillZoneProgrammingGroup;
  using TWQ1550Panel::FillZoneReportCodes;
  // Groups listed here cannot be read.
  std::set<TGroupKey> unreadable;
  bool RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength, TDynArray& DA,
                      bool& DefaultRecordFound, uint8_t DefaultByteValue, bool IsDefaultValue) override {
    if (unreadable.count({static_cast<int32_t>(RecordType), static_cast<int32_t>(RecordNo),
                          static_cast<int32_t>(GroupID)}))
      return false;
    return TWQ1550Panel::RetrieveRecord(RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound,
                                        DefaultByteValue, IsDefaultValue);
  }
};

// A 16-byte label group of plain low bytes, blank-padded.
TDynArray LabelBytes(const std::string& Text) {
  TDynArray bytes(16, ' ');
  std::copy(Text.begin(), Text.end(), bytes.begin());
  return bytes;
}

TWQ1550Zone* ZoneOf(TZoneList& Zones, int No) { return dynamic_cast<TWQ1550Zone*>(Zones.GetItem(No - 1)); }

class WQ1550Zones : public ::testing::Test {
 protected:
  void SetUp() override {
    panel = CreatePanelObject<TItemPanel>();
    panel->SetProductID(45413);  // labels are the plain low bytes of their characters
    Seed(*panel, 1, 3, 0, {0x12, 0x07, 8, 1, 0x00, 0x55});
    Seed(*panel, 1, 5, 0, {0, 0, 25, 1, 0x00, 0});
    Seed(*panel, 1, 9, 0, {0x34, 0x12, 35, 1, 0x18, 0});
    Seed(*panel, 1, 9, 6, {77});
    Seed(*panel, 4, 3, 0, {10, 11, 12, 13});
    Seed(*panel, 3, 2, 0, {17, 4, 0, 0, 0, 9});
    panel->FillThePanel();
  }
  TPanelPtr<TItemPanel> panel;
};

TEST_F(WQ1550Zones, FillReadsEveryAttribute) {
  TWQ1550Zone* nine = ZoneOf(*panel->GetZoneList(), 9);
  EXPECT_EQ(ZoneOf(*panel->GetZoneList(), 3)->ZoneSerialNo(), "007018");
  EXPECT_EQ(nine->ZoneDefinition(), 35);
  EXPECT_EQ(nine->ZoneRSSI(), 77u);
  EXPECT_EQ(nine->ZoneOptions().ZoneAlarmType(), TZoneAlarmType::znReportOnly);
  // Definition 35 follows template 3, copied after the templates were read.
  EXPECT_EQ(nine->CustomZone().ZoneDefinitionTemplateDisarmed(), 10);
  EXPECT_EQ(nine->CustomZone().ZoneDefinitionTemplateFull(), 13);
  auto* bell = panel->DoorBellList()->GetItem(1);
  EXPECT_EQ(bell->ZoneSerialNo(), "004017");
  EXPECT_EQ(bell->DoorBellChimeNo(), 9);
  // A freshly filled list carries no change marks, nor do its zones' option groups.
  EXPECT_FALSE(panel->GetZoneList()->Changed());
  EXPECT_FALSE(nine->Changed());
  EXPECT_FALSE(nine->ZoneOptions().Changed());
}

TEST(WQ1550ZoneBytes, ZoneOptionAndKeyswitchByte) {
  struct Case {
    uint8_t byte;
    bool autoShutdown, bypass, rf;
    TZoneAlarmType alarm;
    bool duo, delay, force;
    bool stay, sleep, full, disarm, armOnly;
  };
  using A = TZoneAlarmType;
  const Case cases[] = {
      {0x00, false, false, false, A::znSteadyAlarm, false, false, false, false, false, false, false, false},
      {0x18, false, false, false, A::znReportOnly, false, false, false, false, false, false, true, true},
      {0x10, false, false, false, A::znPulsedAlarm, false, false, false, false, false, false, false, true},
      {0x08, false, false, false, A::znSilentAlarm, false, false, false, false, false, false, true, false},
      {0x03, true, true, false, A::znSteadyAlarm, false, false, false, false, false, true, false, false},
      {0x01, true, false, false, A::znSteadyAlarm, false, false, false, true, false, false, false, false},
      {0x02, false, true, false, A::znSteadyAlarm, false, false, false, false, true, false, false, false},
      {0xE4, false, false, true, A::znSteadyAlarm, true, true, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    auto panel = CreatePanelObject<TItemPanel>();
    // A keyswitch zone, so both forms of the byte are written back.
    Seed(*panel, 1, 4, 0, {0, 0, 26, 1, c.byte, 0});
    panel->FillZoneProgrammingGroup();
    TWQ1550Zone* zone = ZoneOf(*panel->GetZoneList(), 4);
    const TWQZoneOptions& o = zone->ZoneOptions();
    EXPECT_EQ(o.AutoShutdown(), c.autoShutdown);
    EXPECT_EQ(o.Bypass(), c.bypass);
    EXPECT_EQ(o.WQRFSupervision(), c.rf);
    EXPECT_EQ(o.ZoneAlarmType(), c.alarm);
    EXPECT_EQ(o.Duozone(), c.duo);
    EXPECT_EQ(o.DelayBeforeTransmission(), c.delay);
    EXPECT_EQ(o.Force(), c.force);
    const TWQRTKeyswitchOptions& k = zone->KeyswitchOptions();
    EXPECT_EQ(k.StayArming(), c.stay);
    EXPECT_EQ(k.SleepArming(), c.sleep);
    EXPECT_EQ(k.FullArming(), c.full);
    EXPECT_EQ(k.DisarmZone(), c.disarm);
    EXPECT_EQ(k.ArmOnly(), c.armOnly);

    // Written from an edited copy of the read options: the zone-option form of the byte.
    Seed(*panel, 1, 4, 0, {0, 0, 26, 1, 0x00, 0});
    TWQZoneOptions options;
    options.Assign(o);
    options.SetChanged(true);
    panel->SetZoneOptions(4, &options);
    EXPECT_EQ(StoredGroup(*panel, 1, 4, 0, 6)[4], c.byte);
    // The keyswitch form keeps only the bits it knows.
    TWQRTKeyswitchOptions keys;
    keys.Assign(k);
    keys.SetChanged(true);
    panel->SetZoneKeyswitchOptions(4, &keys);
    EXPECT_EQ(StoredGroup(*panel, 1, 4, 0, 6)[4], c.byte & 0x1B);
  }
}

TEST(WQ1550ZoneBytes, SerialRule) {
  struct Case {
    std::string text;
    bool reversed;
    uint8_t byte0, byte1;
  };
  const Case cases[] = {
      {"007018", true, 0x12, 0x07},  {"018007", false, 0x12, 0x07}, {"999999", true, 231, 231},
      {"000000", true, 0, 0},        {"12345", true, 0, 0},         {"12345678", false, 0, 0},
      {"", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::array<uint8_t, 2> bytes = WQ1550SerialBytes(c.text, c.reversed);
    EXPECT_EQ(bytes[0], c.byte0);
    EXPECT_EQ(bytes[1], c.byte1);
  }
  EXPECT_EQ(WQ1550SerialText(0x12, 0x07, true), "007018");
  EXPECT_EQ(WQ1550SerialText(0x12, 0x07, false), "018007");
  for (const char* bad : {"12A456", "1 2345", "-12345", "$1F000"})
    EXPECT_THROW(WQ1550SerialBytes(bad, true), foundation::EConvertError) << bad;
}

// Zones, templates, report codes and door bells edited in copies and handed back: only the
// groups of changed attributes are written, each equal to its golden; then the records saved,
// loaded into a fresh panel and read give the edited objects.
TEST_F(WQ1550Zones, EditedCopiesWrittenAndReadBack) {
  TZoneList zones;
  zones.Assign(*panel->GetZoneList());
  TWQ1550Zone* three = ZoneOf(zones, 3);
  three->SetZoneLabel(u"Door");
  three->SetZoneDefinition(35);
  three->ZoneOptions().SetBypass(true);
  three->ZoneOptions().SetZoneAlarmType(TZoneAlarmType::znPulsedAlarm);
  TWQ1550Zone* five = ZoneOf(zones, 5);
  five->ZoneOptions().SetForce(true);
  five->KeyswitchOptions().SetFullArming(true);
  five->KeyswitchOptions().SetArmOnly(true);
  // Keyswitch options of a zone that is no keyswitch are neither taken nor written.
  TWQ1550Zone* six = ZoneOf(zones, 6);
  six->SetZoneDefinition(8);
  six->KeyswitchOptions().SetDisarmZone(true);
  ZoneOf(zones, 7)->SetZoneSerialNo("999999");
  ZoneOf(zones, 8)->SetZoneSerialNo("12345");  // kept in the zone, written as the free serial
  panel->SetZoneList(&zones);

  TWQ1550ZoneDefinitionTemplateList templates;
  templates.Assign(*panel->ZoneDefinitionTemplateList());
  templates.GetItem(1)->SetZoneDefinitionTemplateStay(7);
  panel->SetZoneDefinitionTemplateList(&templates);

  TWQ1550ZoneReportCodeslist codes;
  codes.Assign(*panel->ZoneReportCodeslist());
  codes.GetItem(3)->SetAlarmReportCode(0x1F);
  codes.GetItem(3)->SetTamperRestoreReportCode(0xA2);
  panel->SetZoneReportCodeslist(&codes);

  TWQ1550DoorBellList bells;
  bells.Assign(*panel->DoorBellList());
  bells.GetItem(0)->SetZoneSerialNo("001002");
  bells.GetItem(0)->SetZoneLabel(u"Front");
  bells.GetItem(1)->SetDoorBellChimeNo(260);
  panel->SetDoorBellList(&bells);

  const std::set<TGroupKey> expected = {{1, 3, 0}, {1, 3, 1}, {1, 5, 0}, {1, 6, 0}, {1, 7, 0},
                                        {4, 2, 0}, {1, 4, 2}, {1, 4, 5}, {3, 1, 0}, {3, 1, 1},
                                        {3, 2, 0}};
  EXPECT_EQ(WrittenGroups(*panel, {1, 3, 4, 5}), expected);
  EXPECT_EQ(StoredGroup(*panel, 1, 3, 0, 6), (TDynArray{0x12, 0x07, 35, 1, 0x12, 0x55}));
  EXPECT_EQ(StoredGroup(*panel, 1, 3, 1, 16), LabelBytes("Door"));
  // Byte 4 twice: the zone options (bit 7), then the keyswitch options over them.
  EXPECT_EQ(StoredGroup(*panel, 1, 5, 0, 6), (TDynArray{0, 0, 25, 1, 0x13, 0}));
  EXPECT_EQ(StoredGroup(*panel, 1, 6, 0, 6), (TDynArray{0, 0, 8, 0, 0, 0}));
  EXPECT_FALSE(ZoneOf(*panel->GetZoneList(), 6)->KeyswitchOptions().DisarmZone());
  EXPECT_EQ(StoredGroup(*panel, 1, 7, 0, 6), (TDynArray{231, 231, 0, 0, 0, 0}));
  EXPECT_EQ(ZoneOf(*panel->GetZoneList(), 8)->ZoneSerialNo(), "12345");
  EXPECT_EQ(StoredGroup(*panel, 1, 8, 0, 6), TDynArray(6, 0));
  EXPECT_EQ(StoredGroup(*panel, 4, 2, 0, 4), (TDynArray{0, 7, 0, 0}));
  EXPECT_EQ(StoredGroup(*panel, 1, 4, 2, 1), (TDynArray{0x1F}));
  EXPECT_EQ(StoredGroup(*panel, 1, 4, 5, 1), (TDynArray{0xA2}));
  EXPECT_EQ(StoredGroup(*panel, 3, 1, 0, 6), (TDynArray{2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(StoredGroup(*panel, 3, 1, 1, 16), LabelBytes("Front"));
  // The chime keeps its number; the record only the low byte.
  EXPECT_EQ(panel->DoorBellList()->GetItem(1)->DoorBellChimeNo(), 260);
  EXPECT_EQ(StoredGroup(*panel, 3, 2, 0, 6), (TDynArray{17, 4, 0, 0, 0, 4}));

  // Saved, loaded into a fresh panel's store and read.
  auto fresh = CreatePanelObject<TItemPanel>();
  fresh->SetProductID(45412);  // 45413 takes no label from the bytes
  for (int32_t type = 1; type <= 5; ++type) {
    bool isNew = false;
    TDSMemoryStream ms;
    panel->DSMan()->RTGList().GetRecordTypeList(type, isNew)->SaveToStream(ms);
    fresh->DSMan()->RTGList().GetRecordTypeList(type, isNew)->LoadFromStream(ms);
  }
  fresh->FillThePanel();
  TWQ1550Zone* readThree = ZoneOf(*fresh->GetZoneList(), 3);
  EXPECT_EQ(readThree->ZoneLabel(), u"Door");
  EXPECT_EQ(readThree->ZoneDefinition(), 35);
  EXPECT_TRUE(readThree->ZoneOptions().Bypass());
  EXPECT_EQ(readThree->ZoneOptions().ZoneAlarmType(), TZoneAlarmType::znPulsedAlarm);
  EXPECT_EQ(readThree->CustomZone().ZoneDefinitionTemplateDisarmed(), 10);  // template 3
  EXPECT_EQ(readThree->CustomZone().ZoneDefinitionTemplateSleep(), 12);
  TWQ1550Zone* readFive = ZoneOf(*fresh->GetZoneList(), 5);
  EXPECT_TRUE(readFive->KeyswitchOptions().FullArming());
  EXPECT_TRUE(readFive->KeyswitchOptions().ArmOnly());
  EXPECT_EQ(ZoneOf(*fresh->GetZoneList(), 7)->ZoneSerialNo(), "231231");
  EXPECT_EQ(fresh->ZoneDefinitionTemplateList()->GetItem(1)->ZoneDefinitionTemplateStay(), 7);
  EXPECT_EQ(fresh->ZoneReportCodeslist()->GetItem(3)->AlarmReportCode(), 0x1F);
  EXPECT_EQ(fresh->ZoneReportCodeslist()->GetItem(3)->TamperRestoreReportCode(), 0xA2);
  EXPECT_EQ(fresh->DoorBellList()->GetItem(0)->ZoneSerialNo(), "001002");
  EXPECT_EQ(fresh->DoorBellList()->GetItem(0)->ZoneLabel(), u"Front");
  EXPECT_EQ(fresh->DoorBellList()->GetItem(1)->DoorBellChimeNo(), 4);
}

// A serial text whose halves are not decimal numbers is refused before the zone takes it:
// the zones before it are written, its serial and bytes 0-1 keep their values.
TEST_F(WQ1550Zones, SerialThatDoesNotConvertRaisesBeforeTheZoneTakesIt) {
  TZoneList zones;
  zones.Assign(*panel->GetZoneList());
  ZoneOf(zones, 1)->SetZoneSerialNo("001001");
  ZoneOf(zones, 2)->SetZoneSerialNo("002002");
  ZoneOf(zones, 3)->SetZoneSerialNo("12A456");
  EXPECT_THROW(panel->SetZoneList(&zones), foundation::EConvertError);
  EXPECT_EQ(StoredGroup(*panel, 1, 1, 0, 6)[0], 1);
  EXPECT_EQ(StoredGroup(*panel, 1, 2, 0, 6)[1], 2);
  EXPECT_EQ(ZoneOf(*panel->GetZoneList(), 3)->ZoneSerialNo(), "007018");
  const TDynArray three = StoredGroup(*panel, 1, 3, 0, 6);
  EXPECT_EQ((TDynArray{three[0], three[1]}), (TDynArray{0x12, 0x07}));
  // The same for a door bell: object and record agree.
  EXPECT_THROW(panel->SetDoorBellSerialNo(2, "0040x7", true), foundation::EConvertError);
  EXPECT_EQ(panel->DoorBellList()->GetItem(1)->ZoneSerialNo(), "004017");
}

TEST_F(WQ1550Zones, ReportCodeTextsAndIndexes) {
  struct Case {
    std::string text;
    uint8_t stored;
  };
  const Case cases[] = {{"A", 0x0A}, {"1F", 0x1F}, {"G1", 0x01}, {"c3", 0xC3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    panel->SetZoneAlarmReportCode(6, c.text);
    EXPECT_EQ(StoredGroup(*panel, 1, 6, 2, 1), (TDynArray{c.stored}));
    EXPECT_EQ(panel->ZoneReportCodeslist()->GetItem(5)->AlarmReportCode(), c.stored);
  }
  panel->SetZoneTamperReportCode(65, "1F");
  panel->SetZoneTamperReportCode(0, "1F");
  EXPECT_EQ(WrittenGroups(*panel, {1}), (std::set<TGroupKey>{{1, 6, 2}}));
  // A template number beyond the four templates changes nothing.
  panel->SetTemplateStay(5, 3);
  EXPECT_TRUE(WrittenGroups(*panel, {4}).empty());
}

TEST_F(WQ1550Zones, DoorBellThatCannotBeReadLosesItsSerial) {
  int updates = 0;
  panel->OnUpdateDoorBellList = [&](THalvion_Panel*) { ++updates; };
  // Both groups read and match the objects: no event.
  panel->FillDoorBellGroup();
  EXPECT_EQ(updates, 0);
  panel->unreadable.insert({3, 2, 0});
  panel->FillDoorBellGroup();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(panel->DoorBellList()->GetItem(1)->ZoneSerialNo(), "");
  // A label group that cannot be read is not written by the label writer.
  panel->unreadable.insert({3, 1, 1});
  panel->SetDoorBellLabel(1, u"Back");
  EXPECT_TRUE(WrittenGroups(*panel, {3}).empty());
  panel->SetDoorBellLabel(3, u"None");
  EXPECT_TRUE(WrittenGroups(*panel, {3}).empty());
}

}  // namespace wq1550_zones_test
}  // namespace panel
