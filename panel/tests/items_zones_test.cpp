// Zones of every family: the setter rules and their exceptions, module wiring, copies,
// the list queries and the WQ families' use rules.
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/tests/dsm_test_support.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace panel {
namespace items_zones_test {

// Each call gives the same D1, so a case that needs a module GUID only has to differ from a zone
// that was never given one.
platform::Guid SomeGuid() {
  platform::Guid g;
  g.D1 = 0x1234;
  return g;
}

// One setter case: what it does to a prepared zone, whether that marks the zone, and the
// Used flag afterwards (unchecked when -1).
struct ZoneCase {
  const char* name;
  std::function<std::unique_ptr<TPanelZone>()> make;
  // Runs after the loop has set the label to "Hall" and cleared the Changed flag, so a case may
  // rely on both.
  std::function<void(TPanelZone&)> set;
  // Compared exactly with Changed() afterwards: false demands that the setter leaves the flag
  // clear, not merely that nothing is known about it.
  bool marks;
  // The default lets a case leave out the last value; otherwise 0 expects an unused zone and 1 a
  // used one.
  int used = -1;
};

// Returns a factory rather than a zone, so each case builds its own and no state passes from one
// case to the next. The std::function return type turns the unique_ptr to Z into one to
// TPanelZone.
template <class Z>
std::function<std::unique_ptr<TPanelZone>()> Make() {
  return [] { return std::make_unique<Z>(); };
}
// Wraps a setter written for Z so that it fits the table's TPanelZone signature. Z must be spelled
// out, since it cannot be deduced from a lambda, and must match the type given to Make: the
// reference cast throws std::bad_cast on any other zone.
template <class Z>
std::function<void(TPanelZone&)> On(std::function<void(Z&)> f) {
  return [f](TPanelZone& z) { f(dynamic_cast<Z&>(z)); };
}

TEST(ItemZones, SetterTablePerFamily) {
  // Builds options that differ from the defaults by Stay. The two cases using it show that the
  // mark follows the options' own Changed flag and not a comparison of values. The caller's
  // unique_ptr frees the object when the case ends, so the pointer passed to SetZoneOptions is
  // good only for that call.
  auto changedOptions = [] {
    auto o = std::make_unique<TKRNZoneOptions>();
    o->SetStay(true);
    return o;
  };
  const ZoneCase cases[] = {
      // The base rules, on a KRN zone.
      {"label, same after trimming", Make<TKRNZone>(), [](TPanelZone& z) { z.SetZoneLabel(u" Hall\t"); }, false},
      {"label, other text", Make<TKRNZone>(), [](TPanelZone& z) { z.SetZoneLabel(u"Hallway"); }, true},
      {"keypad label", Make<TKRNZone>(), [](TPanelZone& z) { z.SetLCDZoneLabel("HALLWAY"); }, false},
      {"number", Make<TKRNZone>(), [](TPanelZone& z) { z.SetZoneNo(9); }, false},
      {"status, other set", Make<TKRNZone>(), [](TPanelZone& z) { z.SetZoneStatus(TZonesStatus{TZoneStatus::zsOpened}); }, true},
      {"status, same set", Make<TKRNZone>(), [](TPanelZone& z) { z.SetZoneStatus(TZonesStatus{TZoneStatus::zsEnabled}); }, false},
      {"input number", Make<TKRNZone>(), [](TPanelZone& z) { z.SetZoneInputNo(3); }, true},
      {"module GUID", Make<TKRNZone>(), [](TPanelZone& z) { z.SetModuleGuid(SomeGuid()); }, true},
      {"serial, no finder", Make<TKRNZone>(), [](TPanelZone& z) { z.SetZoneSerialNo("00A1B2C3"); }, true},
      {"definition enables", Make<TKRNZone>(), On<TKRNZone>([](TKRNZone& z) { z.SetZoneDefinition(TKRNZoneDefinition::znInstant); }), true, 1},
      {"area", Make<TKRNZone>(), On<TKRNZone>([](TKRNZone& z) { z.SetZonePartition(TKRNZonePartitions::znPartition32); }), true},
      {"options given, marked changed", Make<TKRNZone>(),
       On<TKRNZone>([&](TKRNZone& z) { z.SetZoneOptions(changedOptions().get()); }), true},
      {"options given, not marked", Make<TKRNZone>(), On<TKRNZone>([&](TKRNZone& z) {
         // Stay still differs from the default here; only the options' flag is cleared, and that
         // alone keeps the zone unmarked.
         auto o = changedOptions();
         o->SetChanged(false);
         z.SetZoneOptions(o.get());
       }), false},
      {"held option edited", Make<TKRNZone>(), On<TKRNZone>([](TKRNZone& z) { z.ZoneOptions().SetBypass(true); }), true},
      {"OLA option", Make<TOLAZone>(), On<TOLAZone>([](TOLAZone& z) { z.SetATZ(true); }), true},
      // Solvanta.
      {"Solvanta option B edited", Make<TSolvanta_Zone>(),
       On<TSolvanta_Zone>([](TSolvanta_Zone& z) { z.ZoneOptionsB().SetEOL(true); }), true},
      {"Solvanta timer", Make<TSolvanta_Zone>(),
       On<TSolvanta_Zone>([](TSolvanta_Zone& z) { z.SetInactivityMonitorTimer(7); }), true},
      {"Solvanta transmitter", Make<TSolvanta_Zone>(),
       On<TSolvanta_Zone>([](TSolvanta_Zone& z) { z.SetTransmitterSN("A1"); }), true},
      // WQ/RT: Used follows wiring and definition, never the stored flag.
      {"Y43 definition, unwired", Make<TY43Zone>(), On<TY43Zone>([](TY43Zone& z) {
         // Eight zeros do not count as wiring, so definition 5 on its own leaves the zone unused,
         // although the edits still mark it.
         z.SetZoneSerialNo("00000000");
         z.SetZoneDefinition(5);
       }), true, 0},
      {"Y43 module GUID with definition", Make<TY43Zone>(), On<TY43Zone>([](TY43Zone& z) {
         // The definition comes first, so the GUID setter has to work out Used again once the zone
         // becomes wired. The UsedRules test takes the opposite order.
         z.SetZoneDefinition(5);
         z.SetModuleGuid(SomeGuid());
       }), true, 1},
      {"Y43 wireless", Make<TY43Zone>(), On<TY43Zone>([](TY43Zone& z) { z.SetIsWirelessZone(true); }), true},
      {"Y43 own timer", Make<TY43Zone>(), On<TY43Zone>([](TY43Zone& z) { z.SetY43ZoneTimer(4); }), true},
      {"Y43 key switch edited", Make<TY43Zone>(),
       On<TY43Zone>([](TY43Zone& z) { z.KeyswitchOptions().SetArmOnly(true); }), true},
      {"Y43 template edited", Make<TY43Zone>(),
       On<TY43Zone>([](TY43Zone& z) { z.CustomZone().SetZoneDefinitionTemplateStay(3); }), true},
      {"WQ1550 RSSI", Make<TWQ1550Zone>(), On<TWQ1550Zone>([](TWQ1550Zone& z) { z.SetZoneRSSI(40); }), true},
      {"WQ1550 serial", Make<TWQ1550Zone>(), [](TPanelZone& z) { z.SetZoneSerialNo("123456"); }, true, 1},
      {"door bell chime", Make<TWQ1550DoorBell>(),
       On<TWQ1550DoorBell>([](TWQ1550DoorBell& z) { z.SetDoorBellChimeNo(2); }), true},
  };
  for (const ZoneCase& c : cases) {
    std::unique_ptr<TPanelZone> zone = c.make();
    // Gives the label cases a known start: " Hall\t" trims to this text and is no change, while
    // "Hallway" is one.
    zone->SetZoneLabel(u"Hall");
    // Setting the label has just marked the zone; without this reset every case expecting no mark
    // would fail.
    zone->SetChanged(false);
    int events = 0;
    // The handlers are attached after the preparation, so the counter sees only what the case's
    // setter raises.
    zone->OnAdd = [&](foundation::THalvionObject*) { ++events; };
    zone->OnDeleted = [&](foundation::THalvionObject*) { ++events; };
    c.set(*zone);
    EXPECT_EQ(zone->Changed(), c.marks) << c.name;
    if (c.used >= 0) {
      EXPECT_EQ(zone->Used(), c.used == 1) << c.name;
    }
    // Holds for the cases that turn Used on as well: a definition or wiring change must not
    // announce the zone as added or deleted.
    EXPECT_EQ(events, 0) << c.name;
  }
}

// Takes one zone through both directions: znInstant turns Used on and znDisabled turns it off
// again. Neither step may raise an event, and the first must leave Active false.
TEST(ItemZones, DefinitionDrivesUsedWithoutEventsOrActive) {
  TKRNZone zone;
  int events = 0;
  zone.OnAdd = [&](foundation::THalvionObject*) { ++events; };
  zone.OnDeleted = [&](foundation::THalvionObject*) { ++events; };
  zone.SetZoneDefinition(TKRNZoneDefinition::znInstant);
  EXPECT_TRUE(zone.Used());
  EXPECT_FALSE(zone.Active());
  zone.SetZoneDefinition(TKRNZoneDefinition::znDisabled);
  EXPECT_FALSE(zone.Used());
  EXPECT_EQ(events, 0);
}

// A panel's modules found by serial, as the Solvanta panel wires its zones.
struct ModuleShelf {
  // Owns the modules. A pointer from Put or the finder stays valid until the shelf is destroyed or
  // the same serial is put again.
  std::map<std::string, std::unique_ptr<TPanelModule>> modules;
  // Putting a serial twice replaces and destroys the earlier module. The flag is cleared last
  // because a test needs to see whether a later rename marks the module.
  TPanelModule* Put(const std::string& serial, const std::u16string& label) {
    auto& m = modules[serial];
    m = std::make_unique<TPanelModule>();
    m->SetModuleLabel(label);
    m->SetChanged(false);
    return m.get();
  }
  // The returned function holds a pointer to this shelf, so the shelf must outlive every zone
  // using it. An unknown serial sets the module to null explicitly, and find is used because
  // indexing the map would add an empty entry for it.
  TOnGetZoneModule Finder() {
    return [this](const std::string& serial, TPanelModule*& module) {
      auto it = modules.find(serial);
      module = it == modules.end() ? nullptr : it->second.get();
    };
  }
};

TEST(ItemZones, SerialAndModuleLabelFollowTheModuleFinder) {
  ModuleShelf shelf;
  TPanelModule* expander = shelf.Put("00A1B2C3", u"Expander");
  // The label is set as UTF-16 text but the event delivers a narrow string, so the list stores the
  // latter.
  std::vector<std::string> announced;
  expander->OnModuleLabelChanged = [&](TPanelModule*, const std::string& label) { announced.push_back(label); };

  TSolvanta_Zone zone;
  zone.OnGetZoneModule = shelf.Finder();
  zone.SetZoneSerialNo("00A1B2C3");
  EXPECT_EQ(zone.ZoneModule(), expander);
  EXPECT_EQ(zone.ZoneModuleLabel(), u"Expander");

  zone.SetZoneModuleLabel(u"  Expander ");  // same after trimming
  EXPECT_TRUE(announced.empty());
  // Clears the mark left by the serial, so that the next check can only be met by the rename.
  zone.SetChanged(false);
  // A rename through the zone reaches the module itself: both objects are marked, the module takes
  // the new label and its event fires exactly once.
  zone.SetZoneModuleLabel(u"Garage expander");
  EXPECT_TRUE(zone.Changed());
  EXPECT_TRUE(expander->Changed());
  EXPECT_EQ(expander->ModuleLabel(), u"Garage expander");
  EXPECT_EQ(announced, std::vector<std::string>{"Garage expander"});

  // A serial the finder does not know: no module, the label stays, the zone is marked.
  zone.SetChanged(false);
  zone.SetZoneSerialNo("FFFF0000");
  EXPECT_EQ(zone.ZoneModule(), nullptr);
  // The zone no longer has a module to read from, so this label must be the zone's own.
  EXPECT_EQ(zone.ZoneModuleLabel(), u"Garage expander");
  EXPECT_TRUE(zone.Changed());
}

TEST(ItemZones, OLADefaults) {
  TOLAZone zone;
  EXPECT_TRUE(zone.ZoneTamperFollowGlobalSetting());
  EXPECT_TRUE(zone.ZoneAntimaskTroubleFollowGlobalSetting());
  EXPECT_FALSE(zone.ATZ() || zone.EOL() || zone.ZoneBuzzerAlarmWhenDisarm() || zone.ZoneBuzzerAlarmReported());
  EXPECT_EQ(zone.ZoneTamperSupervision() + zone.ZoneAntimsakSupervision(), 0);
  EXPECT_EQ(zone.ZoneSerialNo(), "FFFFFFFF");
  EXPECT_TRUE(zone.ZoneStatus().Contains(TZoneStatus::zsEnabled));
}

TEST(ItemZones, SolvantaCopyFromKeepsIdentity) {
  // Both zones are made through a list because it assigns the numbers and indexes that the copy
  // has to leave alone.
  TZoneList list;
  list.CreateItems(&TSolvanta_Zone::StaticClassInfo(), 2);
  auto* target = dynamic_cast<TSolvanta_Zone*>(list.GetItem(0));
  auto* source = dynamic_cast<TSolvanta_Zone*>(list.GetItem(1));
  target->SetZoneLabel(u"Front");
  target->RecordIndex = 11;
  source->SetZoneLabel(u"Back");
  source->RecordIndex = 22;
  source->SetTransmitterSN("TX9");
  source->ZoneOptionsB().SetTamperRecognitionLevel(TTamperRecognitionLevel::trl_AlarmArmed);
  source->SetZoneDefinition(TKRNZoneDefinition::znFollow);
  // Taken before the copy, so the later check compares against the target's original GUID.
  const platform::Guid guid = target->Guid();

  EXPECT_TRUE(target->CopyFrom(source));
  EXPECT_EQ(target->Guid(), guid);
  EXPECT_EQ(target->strGuid(), platform::GuidToString(guid));
  // Numbers start at 1 and indexes at 0, so the first item has ZoneNo 1 and ItemIndex 0. Had the
  // source's identity been copied, the second item's values would show here.
  EXPECT_EQ(target->ZoneNo(), 1u);
  EXPECT_EQ(target->ItemIndex, 0u);
  EXPECT_EQ(target->RecordIndex, 11u);
  EXPECT_EQ(target->ZoneLabel(), u"Front");
  EXPECT_EQ(target->TransmitterSN(), "TX9");
  EXPECT_EQ(target->ZoneOptionsB().TamperRecognitionLevel(), TTamperRecognitionLevel::trl_AlarmArmed);
  EXPECT_EQ(target->ZoneDefinition(), TKRNZoneDefinition::znFollow);

  TKRNZone krn;
  krn.SetZoneLabel(u"KRN");
  // A zone of another class is refused with a false result, not an exception.
  EXPECT_FALSE(target->CopyFrom(&krn));
  EXPECT_EQ(target->ZoneLabel(), u"Front");
}

TEST(ItemZones, ListQueries) {
  TZoneList list;
  EXPECT_EQ(list.GetSolvantaZoneUsedCount(), 0);
  list.CreateItems(&TSolvanta_Zone::StaticClassInfo(), 3);
  // The list now holds Solvanta zones at 0 to 2, the WQ1550 zone at 3 and the plain base zone at
  // 4; the indexes below depend on this order.
  list.Add(std::make_unique<TWQ1550Zone>());
  list.Add(std::make_unique<TPanelZone>());
  list.GetItem(0)->SetUsed(true);
  list.GetItem(2)->SetUsed(true);
  EXPECT_EQ(list.GetSolvantaZoneUsedCount(), 2);

  // Four zones share one serial and input, so the lookup must choose. Item 1 stays unwired.
  for (int k : {0, 2, 3, 4}) {
    list.GetItem(k)->SetZoneSerialNo("00C0FFEE");
    list.GetItem(k)->SetZoneInputNo(4);
  }
  // The plain base zone is no hardware input; the WQ1550 zone is none of the KRN or WQ
  // families either, so the later Solvanta zone wins.
  EXPECT_EQ(list.GetZoneHardwareInput("00C0FFEE", 4), list.GetItem(2));
  // The serial alone is not enough; the input number must match too.
  EXPECT_EQ(list.GetZoneHardwareInput("00C0FFEE", 5), nullptr);
  // Serials are compared with case, so the lower-case spelling finds nothing.
  EXPECT_EQ(list.GetZoneHardwareInput("00c0ffee", 4), nullptr);
}

TEST(ItemZones, SyncListNeedsASourceAsLongAsTheList) {
  TZoneList list, shorter;
  list.CreateItems(&TKRNZone::StaticClassInfo(), 3);
  shorter.CreateItems(&TKRNZone::StaticClassInfo(), 2);
  shorter.GetItem(1)->SetZoneLabel(u"Synced");
  // Items 0 and 1 have a partner in the shorter list, item 2 has none, and that raises the error.
  // Items synced before it keep their new values, so a caller that catches the error holds a
  // partly updated list.
  EXPECT_THROW(list.SyncList(&shorter), foundation::EListError);
  EXPECT_EQ(list.GetItem(1)->ZoneLabel(), u"Synced");
}

// A zone counts as wired by a module GUID or by a serial of valid length whose last six characters
// are not all zeros: "AB000012" ends in "000012" and passes. The Y43 zone also needs a definition
// other than 0, whereas the WQ1550 zone ignores it, so the two expected results differ only in the
// rows with definition 0.
TEST(ItemWQZones, UsedRules) {
  struct Case {
    const char* serial;
    bool guid;
    uint8_t definition;
    bool y43Used;
    bool wq1550Used;
  };
  const Case cases[] = {
      {"AB000000", false, 5, false, false},  // last six all zeros
      {"AB000012", false, 5, true, true},
      {"AB000012", false, 0, false, true},  // disabled: never used on the WQ/RT panels
      {"000012", false, 5, true, true},
      {"1234567", false, 5, false, false},  // 7 characters: not a serial
      {"1234567", true, 5, true, true},
      {"", true, 0, false, true},
  };
  for (const Case& c : cases) {
    TY43Zone y43;
    TWQ1550Zone wq;
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (TPanelZone* z : {static_cast<TPanelZone*>(&y43), static_cast<TPanelZone*>(&wq)}) {
      z->SetZoneSerialNo(c.serial);
      if (c.guid) z->SetModuleGuid(SomeGuid());
    }
    y43.SetZoneDefinition(c.definition);
    wq.SetZoneDefinition(c.definition);
    // The definition is cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(y43.Used(), c.y43Used) << c.serial << " " << int(c.definition);
    EXPECT_EQ(wq.Used(), c.wq1550Used) << c.serial << " " << int(c.definition);
  }
}

TEST(ItemWQZones, HiddenMembersKeepTheirOwnValues) {
  TWQZoneOptions options;
  options.SetWQRFSupervision(true);
  EXPECT_FALSE(options.RFSupervision());
  options.SetRFSupervision(true);
  // The two flags now hold opposite values, so a copy that mixed them up would fail one of the
  // checks.
  options.SetWQRFSupervision(false);
  TWQZoneOptions copy;
  copy.Assign(options);
  EXPECT_TRUE(copy.RFSupervision());
  EXPECT_FALSE(copy.WQRFSupervision());

  TY43Zone source, target;
  source.SetZoneTimer(3);
  source.SetY43ZoneTimer(9);
  // Force is set only in the base options and Bypass only in the Y43 ones, so the checks after
  // Assign reveal any crossing between the two sets.
  source.ZoneOptions().SetForce(true);
  source.Y43ZoneOptions().SetBypass(true);
  source.CustomZone().SetZoneDefinitionTemplateFull(7);
  // Differs from the source's 7, so finding 2 afterwards proves that Assign left the target's
  // template alone.
  target.CustomZone().SetZoneDefinitionTemplateFull(2);
  target.Assign(source);
  EXPECT_EQ(target.ZoneTimer(), 3);
  EXPECT_EQ(target.Y43ZoneTimer(), 9);
  EXPECT_TRUE(target.ZoneOptions().Force());
  EXPECT_FALSE(target.ZoneOptions().Bypass());
  EXPECT_TRUE(target.Y43ZoneOptions().Bypass());
  EXPECT_EQ(target.CustomZone().ZoneDefinitionTemplateFull(), 2);  // the template is not copied
}

TEST(ItemWQZones, TemplatesAndTheirListCopy) {
  TWQ1550ZoneDefinitionTemplate wq1550;
  TWQRTZoneDefinitionTemplate wqrt;
  // The values run disarmed, stay, sleep, full. The two template kinds differ only in the disarmed
  // one, 29 against 0.
  EXPECT_EQ(std::vector<int>({wq1550.ZoneDefinitionTemplateDisarmed(), wq1550.ZoneDefinitionTemplateStay(),
                              wq1550.ZoneDefinitionTemplateSleep(), wq1550.ZoneDefinitionTemplateFull()}),
            std::vector<int>({29, 1, 1, 1}));
  EXPECT_EQ(std::vector<int>({wqrt.ZoneDefinitionTemplateDisarmed(), wqrt.ZoneDefinitionTemplateStay(),
                              wqrt.ZoneDefinitionTemplateSleep(), wqrt.ZoneDefinitionTemplateFull()}),
            std::vector<int>({0, 1, 1, 1}));

  TWQ1550ZoneDefinitionTemplateList source, copy;
  source.CreateItems(&TWQ1550ZoneDefinitionTemplate::StaticClassInfo(), 4);
  source.GetItem(2)->SetZoneDefinitionTemplateSleep(6);
  source.GetItem(3)->SetChanged(false);
  source.GetItem(3)->SetUsed(true);
  // The copy starts empty, so Assign has to create the four items as well as fill them.
  copy.Assign(source);
  EXPECT_EQ(copy.Count(), 4);
  EXPECT_EQ(copy.GetItem(2)->ZoneDefinitionTemplateSleep(), 6);
  EXPECT_TRUE(copy.GetItem(2)->Changed());   // the items carry their sources' flags
  // Item 0 was never edited in the source; copying must not mark it either.
  EXPECT_FALSE(copy.GetItem(0)->Changed());
  EXPECT_EQ(copy.GetWQ1550ZoneDefinitionTemplateUsedCount(), 1);
}

TEST(ItemWQZones, DoorBellsByHardwareInput) {
  TWQ1550DoorBellList bells;
  EXPECT_EQ(bells.GetWQ1550DoorBellUsedCount(), 0);
  bells.CreateItems(&TWQ1550DoorBell::StaticClassInfo(), 2);
  for (int k = 0; k < 2; ++k) {
    // Both bells get the same serial and input on purpose, and the lookup returns the later one,
    // as the zone list does.
    bells.GetItem(k)->SetZoneSerialNo("00ABCDEF");
    bells.GetItem(k)->SetZoneInputNo(1);
  }
  EXPECT_EQ(bells.GetWQ1550DoorBellHardwareInput("00ABCDEF", 1), bells.GetItem(1));
  EXPECT_EQ(bells.GetWQ1550DoorBellHardwareInput("00ABCDEF", 2), nullptr);
  // SetUsed is never called here: the serial alone makes a bell count as used.
  EXPECT_EQ(bells.GetWQ1550DoorBellUsedCount(), 2);
}

}  // namespace items_zones_test
}  // namespace panel
