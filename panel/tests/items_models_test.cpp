// Whole panel-shaped models of zones and outputs: a WQ1550 panel and a Solvanta panel are
// copied into a second model, edited, and synchronised back.
#include "panel/items/pgms.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/items/zones.h"
#include "panel/tests/dsm_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace panel {
namespace items_models_test {

using testing::ChangeRecorder;

struct WQ1550Model {
  // The recorder is declared before the lists because each takes its address. Members are
  // destroyed in reverse order, so the lists go before the panel they report to.
  ChangeRecorder panel;
  TZoneList zones{&panel};
  TWQ1550DoorBellList bells{&panel};
  TWQ1550ZoneDefinitionTemplateList templates{&panel};
  TPGMList pgms{&panel};

  void Build() {
    zones.CreateItems(&TWQ1550Zone::StaticClassInfo(), 64);
    bells.CreateItems(&TWQ1550DoorBell::StaticClassInfo(), 2);
    templates.CreateItems(&TWQ1550ZoneDefinitionTemplate::StaticClassInfo(), 4);
    pgms.CreateItems(&TWQ1550_PGM::StaticClassInfo(), 8);
    for (int k = 0; k < pgms.Count(); ++k) {
      auto* pgm = dynamic_cast<TWQ1550_PGM*>(pgms.GetItem(k));
      // The counts size the assignment arrays and must be set before Program writes to them. A
      // zone entry outside the count is ignored, so without this the write to entry 63 would be
      // lost without an error.
      pgm->SetNbrZones(64);
      pgm->SetNbrUsers(16);
      pgm->SetNbrAreas(2);
    }
  }
  // Programming as a panel read would leave it.
  void Program() {
    auto* zone = dynamic_cast<TWQ1550Zone*>(zones.GetItem(9));
    zone->SetZoneSerialNo("00123456");
    zone->SetZoneDefinition(12);
    zone->KeyswitchOptions().SetFullArming(true);
    zone->CustomZone().SetZoneDefinitionTemplateSleep(4);
    bells.GetItem(1)->SetDoorBellChimeNo(3);
    templates.GetItem(0)->SetZoneDefinitionTemplateStay(2);
    auto* pgm = dynamic_cast<TWQ1550_PGM*>(pgms.GetItem(7));
    // This option clears the alarm, remote and custom durations and keeps the zone one. The
    // five-minute zone duration set next then gives timer 5 and a minute base, which the copy is
    // checked for.
    pgm->SetPGMProgrammingOption(TWQ1550PGMProgrammingOption::aeZoneOpen);
    pgm->SetDurationZone(TWQ1550PGMDurationZone::dzOnFor5M);
    // Entry 63 of 64 and user entry 15 of 16 are the last ones, so a copy that stops short would
    // be noticed.
    pgm->SetPGMZoneAssignment(63, 1);
    pgm->SetPGMUserAssignment(15, 1);
    pgm->PGM_EventActivation().SetSubEventVal(9);
  }
  // One differing list is enough, and the lists after it are then not compared.
  bool DifferentFrom(const WQ1550Model& other) const {
    return zones.IsDifferent(&other.zones) || bells.IsDifferent(&other.bells) ||
           templates.IsDifferent(&other.templates) || pgms.IsDifferent(&other.pgms);
  }
};

TEST(ItemModels, WQ1550CopyEditAndSync) {
  WQ1550Model source;
  source.Build();
  source.Program();
  EXPECT_GT(source.panel.marks, 0);

  WQ1550Model copy;
  // The copy was never built, so its lists start empty and the counts below show that copying
  // creates the items. CopyList and Assign are both used, and either must leave a list equal to
  // its source.
  copy.zones.CopyList(&source.zones);
  copy.bells.CopyList(&source.bells);
  copy.templates.Assign(source.templates);
  copy.pgms.Assign(source.pgms);
  EXPECT_EQ(copy.zones.Count(), 64);
  EXPECT_EQ(copy.bells.Count(), 2);
  EXPECT_EQ(copy.templates.Count(), 4);
  EXPECT_EQ(copy.pgms.Count(), 8);
  EXPECT_FALSE(copy.DifferentFrom(source));
  auto* zone = dynamic_cast<TWQ1550Zone*>(copy.zones.GetItem(9));
  EXPECT_TRUE(zone->Used());
  EXPECT_EQ(zone->CustomZone().ZoneDefinitionTemplateSleep(), 4);
  EXPECT_EQ(copy.bells.GetItem(1)->DoorBellChimeNo(), 3);
  auto* pgm = dynamic_cast<TWQ1550_PGM*>(copy.pgms.GetItem(7));
  EXPECT_EQ(pgm->GetPGMZoneAssignment(63), 1);
  EXPECT_EQ(pgm->PGM_Timer(), 5);
  EXPECT_EQ(pgm->PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_EQ(pgm->PGM_Label(), u"");  // only the WQ/RT outputs get a default label

  // An edit deep in the copy reaches the zone, the list and the panel.
  copy.zones.ResetChanged();
  // The count is taken after the reset, so whatever the reset itself may report is not mistaken
  // for the effect of the edit.
  const int marks = copy.panel.marks;
  // The edit is made on an object inside the zone. The mark has to climb from the options to the
  // zone, from there to the list, and then to the panel recorder.
  zone->KeyswitchOptions().SetArmOnly(true);
  EXPECT_TRUE(zone->Changed());
  EXPECT_TRUE(copy.zones.Changed());
  EXPECT_GT(copy.panel.marks, marks);
  dynamic_cast<TWQ1550_PGM*>(copy.pgms.GetItem(2))->SetPGMUserAssignment(3, 1);
  EXPECT_TRUE(copy.pgms.Changed());
  EXPECT_TRUE(copy.DifferentFrom(source));

  // Zones synchronise whole; outputs give only the timer of those marked changed.
  source.zones.SyncList(&copy.zones);
  EXPECT_TRUE(dynamic_cast<TWQ1550Zone*>(source.zones.GetItem(9))->KeyswitchOptions().ArmOnly());
  // Output 2 is still marked from the user assignment above. Clearing the list leaves output 4 as
  // the one the next edit marks.
  copy.pgms.ResetChanged();
  auto* edited = dynamic_cast<TWQ1550_PGM*>(copy.pgms.GetItem(4));
  // The duration sets the timer to 15, and the sync then carries that number alone: the source
  // shows timer 15 while its own duration stays disabled. The sync also clears the mark on the
  // copy's output, the side it reads from.
  edited->SetDurationAlarm(TWQ1550PGMDurationAlarm::daOnFor15S);
  source.pgms.SyncList(&copy.pgms);
  auto* synced = dynamic_cast<TWQ1550_PGM*>(source.pgms.GetItem(4));
  EXPECT_EQ(synced->PGM_Timer(), 15);
  EXPECT_EQ(synced->DurationAlarm(), TWQ1550PGMDurationAlarm::daDisabled);
  EXPECT_FALSE(edited->Changed());
}

// A Solvanta panel: zones find their modules by serial through the panel's lookup.
struct SolvantaModel {
  ChangeRecorder panel;
  // The map owns the modules, and zones hold plain pointers to them. Being declared before the
  // zones, it is destroyed after them.
  std::map<std::string, std::unique_ptr<TPanelModule>> modules;
  TZoneList zones{&panel};
  TPGMList pgms{&panel};

  void Build(int zoneCount, int pgmCount) {
    for (const char* serial : {"00A00001", "00A00002"}) {
      auto module = std::make_unique<TPanelModule>();
      module->SetModuleLabel(u"Module " + netmsg::Utf8ToWide(serial));
      // Moving the unique_ptr into the map leaves the module at its address, so pointers handed
      // out by the lookup stay valid while its entry exists.
      modules[serial] = std::move(module);
    }
    zones.CreateItems(&TSolvanta_Zone::StaticClassInfo(), zoneCount);
    // The lookup captures this model by address. Zones copied into another model take the lookup
    // along and go on asking this one, so this model must outlive them and stay where it is.
    for (int k = 0; k < zones.Count(); ++k)
      zones.GetItem(k)->OnGetZoneModule = [this](const std::string& serial, TPanelModule*& module) {
        auto it = modules.find(serial);
        // An unknown serial writes null to the output argument, so the caller never keeps a module
        // from an earlier lookup.
        module = it == modules.end() ? nullptr : it->second.get();
      };
    pgms.CreateItems(&TSolvanta_PGM::StaticClassInfo(), pgmCount);
    for (int k = 0; k < pgms.Count(); ++k) pgms.GetItem(k)->SetUsed(true);
  }
};

TEST(ItemModels, SolvantaCopyEditAndSync) {
  SolvantaModel source;
  source.Build(16, 4);
  auto* zone = dynamic_cast<TSolvanta_Zone*>(source.zones.GetItem(3));
  // Setting the serial runs the lookup, so the module and its label are there right after. The
  // modules must therefore be in the map by now.
  zone->SetZoneSerialNo("00A00002");
  zone->SetZoneInputNo(2);
  zone->SetZoneDefinition(TKRNZoneDefinition::znEntryDelay1);
  EXPECT_EQ(zone->ZoneModule(), source.modules["00A00002"].get());
  EXPECT_EQ(zone->ZoneModuleLabel(), u"Module 00A00002");
  auto* pgm = dynamic_cast<TSolvanta_PGM*>(source.pgms.GetItem(1));
  pgm->SetPGM_ACFailShutdown(true);
  pgm->PGM_EventActivation().SetEventRangeEnd(16);

  // Build is not called here, so the copy's own module map stays empty and any module its zones
  // show comes from the source. Being declared later, the copy is also destroyed first.
  SolvantaModel copy;
  copy.zones.Assign(source.zones);
  copy.pgms.Assign(source.pgms);
  EXPECT_FALSE(copy.zones.IsDifferent(&source.zones));
  EXPECT_FALSE(copy.pgms.IsDifferent(&source.pgms));
  EXPECT_EQ(copy.zones.GetSolvantaZoneUsedCount(), 1);
  // The search needs both serial and input number, the pair given to zone 3 above. It returns the
  // copy's own zone and not the source's.
  EXPECT_EQ(copy.zones.GetZoneHardwareInput("00A00002", 2), copy.zones.GetItem(3));
  // The copy refers to the same module and uses the same lookup; it never owns them.
  EXPECT_EQ(copy.zones.GetItem(3)->ZoneModule(), source.modules["00A00002"].get());

  const int marks = copy.panel.marks;
  // Here an event edited on its own marks its output, and the mark goes on to the list and the
  // panel. A WQ output differs: its events do not report to it.
  dynamic_cast<TSolvanta_PGM*>(copy.pgms.GetItem(1))->PGM_EventDeActivation().SetDisabled(true);
  EXPECT_TRUE(copy.pgms.GetItem(1)->Changed());
  EXPECT_TRUE(copy.pgms.Changed());
  EXPECT_GT(copy.panel.marks, marks);
  EXPECT_TRUE(copy.pgms.IsDifferent(&source.pgms));

  // The label is written through to the shared module, so renaming in the copy changes the module
  // the source owns. The source zone still answers with the old label after the sync, so it keeps
  // its own text and does not read the module each time.
  copy.zones.GetItem(3)->SetZoneModuleLabel(u"Garage");
  EXPECT_EQ(source.modules["00A00002"]->ModuleLabel(), u"Garage");
  source.zones.SyncList(&copy.zones);
  EXPECT_EQ(source.zones.GetItem(3)->ZoneModuleLabel(), u"Module 00A00002");  // not copied
}

}  // namespace items_models_test
}  // namespace panel
