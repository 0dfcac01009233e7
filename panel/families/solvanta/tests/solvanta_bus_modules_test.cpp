// The Solvanta panel's bus modules: the inputs of an added module and the items bound to it
// (objects only, change marks kept), a removed module's zones, and the two doors of a BXN34
// door controller (made by the module factory) exchanged with the panel's doors and virtual
// doors.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/doors.h"
#include "panel/items/key_switches.h"
#include "panel/items/module_inputs.h"
#include "panel/items/zones.h"
#include "panel/module_factory.h"
#include "panel/module_info.h"
#include "panel/modules/bus/bxn34.h"
#include "panel/modules/mapped_modules.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/system_options_solvanta_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel::solvanta_bus_modules_test {

using namespace panel::solvanta_testing;

// Record type and group numbers as Stored and GroupExists take them. In the hardware settings
// group the first of the two bytes is the AC fail delay, which is why the tests below compare
// element [0].
constexpr uint32_t kZoneType = 0;
constexpr uint32_t kDoorType = 5;
constexpr uint32_t kDoorHardwareSettingsGroup = 14;

// Shared by the TModuleInfo and by the factory-made modules, so a zone or door holding this GUID
// counts as bound to whichever of them the test hands to the panel.
const platform::Guid kModuleGuid{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

class SolvantaBusModulesTest : public SolvantaPanelTest {
 protected:
  void SetUp() override {
    RegisterMappedModules();
    MakeWithDefaults();
  }
  // Numbers start at 1 and list positions at 0, so Zone(20) is item 19. The same shift applies to
  // VirtualInput and Door; a number of 0 would ask for item -1.
  TPanelZone& Zone(uint32_t No) { return *panel->GetZoneList()->GetItem(static_cast<int>(No - 1)); }
  TSolvanta_VirtualInput& VirtualInput(uint32_t No) {
    return *panel->Solvanta_VirtualInputList()->GetItem(static_cast<int>(No - 1));
  }
  TSolvanta_PanelDoor& Door(uint32_t No) {
    return *dynamic_cast<TSolvanta_PanelDoor*>(panel->GetDoorList()->GetItem(static_cast<int>(No - 1)));
  }
  // A door controller from the module factory, on the GUID and serial given.
  TKRN6_BXN34& MakeBXN34(const std::string& Serial) {
    modules.push_back(CreateModule("0061", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0));
    auto* bxn34 = dynamic_cast<TKRN6_BXN34*>(modules.back().get());
    EXPECT_NE(bxn34, nullptr);
    bxn34->SetModuleGUID(kModuleGuid);
    bxn34->SetSerialNo(Serial);
    return *bxn34;
  }

  // Owns the factory's modules. MakeBXN34 returns a reference to the pointed-to object, so the
  // reference stays valid when a second call makes the vector grow. As a member of the derived
  // fixture it is destroyed before the members of the base.
  std::vector<TModulePtr> modules;
};

// The module's range runs from 8 to 16 inputs, and the ATZ option picks the end: 16 with doubling,
// 8 without. A zone keeps its binding only if its input number lies within that count, so input 12
// survives with 16 inputs and is dropped with 8.
TEST_F(SolvantaBusModulesTest, AddedModuleBindsItsItemsWithoutChangeMarks) {
  struct Row {
    const char* name;
    bool doubling;
    uint32_t inputNo;
    bool boundByGuid;  // else a null GUID and the zone's serial
    const char* zoneSerial;
    int inputs;
    bool staysBound;
  };
  const Row rows[] = {
      {"doubling, input 12", true, 12, true, "0A0B0C0D", 16, true},
      {"doubling, input 17", true, 17, true, "0A0B0C0D", 16, false},
      {"no doubling, input 8", false, 8, true, "0A0B0C0D", 8, true},
      {"no doubling, input 12", false, 12, true, "0A0B0C0D", 8, false},
      {"null GUID, same serial", false, 3, false, "0A0B0C0D", 8, true},
      {"null GUID, other serial", false, 3, false, "0E0E0E0E", 8, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // All rows use the same module GUID, so the set left by the previous row has to go before a
    // new one is added and counted.
    panel->PanelInputList()->Clear();
    panel->Solvanta_SystemOptions()->ZoneOptions1()->SetATZ(r.doubling);
    TPanelZone& zone = Zone(20);
    zone.SetUsed(true);
    zone.SetZoneSerialNo(r.zoneSerial);
    zone.SetZoneInputNo(r.inputNo);
    zone.SetModuleGuid(r.boundByGuid ? kModuleGuid : platform::Guid{});
    TSolvanta_VirtualInput& input = VirtualInput(4);
    input.SetUsed(true);
    input.SetKeySwitchSerialNo("0A0B0C0D");
    input.SetKeySwitchInputNo(2);
    // The null GUID leaves the serial as the link to the module. The door below is set up the same
    // way, and both are expected to receive the module's GUID.
    input.SetModuleGuid(platform::Guid{});
    TSolvanta_PanelDoor& door = Door(6);
    door.SetUsed(true);
    door.SetDoorSerialNo("0A0B0C0D");
    door.SetModuleGuid(platform::Guid{});
    // The setup above went through setters, so the marks are cleared on the lists and on the panel
    // itself. What the checks at the end find can then come only from AddModuleInputs.
    panel->GetZoneList()->ResetChanged();
    panel->Solvanta_VirtualInputList()->ResetChanged();
    panel->GetDoorList()->ResetChanged();
    panel->SetChanged(false);

    TModuleInfo info;
    info.Guid = kModuleGuid;
    info.SerialNo = "0A0B0C0D";
    info.MinInputCount = 8;
    info.MaxInputCount = 16;
    panel->AddModuleInputs(&info);

    THardwareInputList* set = panel->PanelInputList()->GetModuleInputs(kModuleGuid, u"");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Count(), r.inputs);
    const THardwareInput* first = set->GetItem(0);
    EXPECT_EQ(first->InputNO(), 1u);
    EXPECT_EQ(first->ModuleGUID, kModuleGuid);
    EXPECT_EQ(first->ModuleSerial(), u"0A0B0C0D");
    EXPECT_EQ(zone.ModuleGuid() == kModuleGuid, r.staysBound);
    if (r.staysBound) {
      EXPECT_EQ(zone.ZoneInputNo(), r.inputNo);
      const THardwareInput* used = panel->PanelInputList()->GetModuleInput(kModuleGuid, static_cast<int32_t>(r.inputNo));
      ASSERT_NE(used, nullptr);
      EXPECT_TRUE(used->Used());
      EXPECT_EQ(used->RefObject, &zone);
    } else if (r.boundByGuid) {
      // An input number beyond the module's count is reset together with the binding: 17 of 16, or
      // 12 of 8. The row with another serial is left out here, because that zone was not bound to
      // this module in the first place.
      EXPECT_EQ(zone.ZoneInputNo(), 0u);
    }
    // The virtual input is found by its serial and uses input 2.
    EXPECT_EQ(input.ModuleGuid(), kModuleGuid);
    EXPECT_EQ(input.KeySwitchInputNo(), 2u);
    // No row puts the zone on input 2, so the virtual input has no rival for it.
    EXPECT_EQ(panel->PanelInputList()->GetModuleInput(kModuleGuid, 2)->RefObject, &input);
    EXPECT_EQ(door.ModuleGuid(), kModuleGuid);
    // Nothing counts as changed, and no record was written.
    EXPECT_FALSE(zone.Changed());
    EXPECT_FALSE(input.Changed());
    EXPECT_FALSE(door.Changed());
    EXPECT_FALSE(panel->GetZoneList()->Changed());
    EXPECT_FALSE(panel->Solvanta_VirtualInputList()->Changed());
    EXPECT_FALSE(panel->GetDoorList()->Changed());
    EXPECT_FALSE(panel->Changed());
    EXPECT_FALSE(GroupExists(*panel, kZoneType, 20, 0));
  }
}

// UnlinkModule looks for the module by serial and clears both sides, the zone object and its
// stored record. The first call, with a foreign serial, shows that the record does not exist until
// a match is found.
TEST_F(SolvantaBusModulesTest, UnlinkingAModuleClearsItsZonesInObjectAndRecord) {
  TPanelZone& zone = Zone(7);
  zone.SetUsed(true);
  zone.SetZoneSerialNo("0A0B0C0D");
  zone.SetZoneInputNo(5);
  zone.SetModuleGuid(kModuleGuid);
  TSolvanta_VirtualInput& input = VirtualInput(2);
  input.SetUsed(true);
  input.SetKeySwitchSerialNo("0A0B0C0D");
  input.SetModuleGuid(kModuleGuid);
  // A serial that no used zone carries changes nothing.
  panel->UnlinkModule("12345678");
  EXPECT_EQ(zone.ZoneSerialNo(), "0A0B0C0D");
  EXPECT_FALSE(GroupExists(*panel, kZoneType, 7, 0));

  panel->UnlinkModule("0A0B0C0D");
  EXPECT_EQ(zone.ZoneSerialNo(), "00000000");
  EXPECT_EQ(zone.ZoneInputNo(), 0u);
  EXPECT_EQ(zone.ZoneModule(), nullptr);
  EXPECT_TRUE(platform::IsNullGuid(zone.ModuleGuid()));
  // The five bytes are the four of the serial followed by the input number. The GUID group below
  // is filled with 38 zero bytes, unlike a door's null GUID, which is stored as text.
  EXPECT_EQ(Stored(*panel, kZoneType, 7, 0, 5), (TDynArray{0, 0, 0, 0, 0}));
  EXPECT_EQ(Stored(*panel, kZoneType, 7, 65537, 38), TDynArray(38, 0));
  // Virtual inputs stay bound.
  EXPECT_EQ(input.ModuleGuid(), kModuleGuid);
}

// With no panel door bound to the module, FillPanelModule adds a virtual door for inputs 1 and 2
// each, and the module's own doors keep DoorNo -1. The second fill must match by module and input
// instead of adding two more.
TEST_F(SolvantaBusModulesTest, DoorControllerWithoutPanelDoorsGetsTwoVirtualDoors) {
  TKRN6_BXN34& bxn34 = MakeBXN34("61A0B0C0");
  panel->FillPanelModule(&bxn34);
  TVirtualDoorList& doors = *panel->Solvanta_VirtualDoorList();
  ASSERT_EQ(doors.Count(), 2);
  for (uint32_t input = 1; input <= 2; ++input) {
    const auto* door = dynamic_cast<const TSolvanta_PanelDoor*>(doors.GetItem(static_cast<int>(input - 1)));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->DoorInputNo(), input);
    EXPECT_EQ(door->ModuleGuid(), kModuleGuid);
    EXPECT_EQ(bxn34.DoorList().GetItem(static_cast<int>(input - 1))->DoorNo, -1);
  }
  // A second fill finds them.
  panel->FillPanelModule(&bxn34);
  EXPECT_EQ(doors.Count(), 2);
  EXPECT_EQ(bxn34.DoorList().GetItem(1)->DoorNo, -1);
}

TEST_F(SolvantaBusModulesTest, DoorControllerExchangesItsDoorsWithBoundPanelDoors) {
  // Door 5 on input 1 by GUID; door 9 on input 2 by serial (null GUID).
  TSolvanta_PanelDoor& byGuid = Door(5);
  byGuid.SetUsed(true);
  byGuid.SetModuleGuid(kModuleGuid);
  byGuid.SetDoorInputNo(1);
  byGuid.SetACFailDelay(12);
  TSolvanta_PanelDoor& bySerial = Door(9);
  bySerial.SetUsed(true);
  bySerial.SetDoorSerialNo("61A0B0C0");
  bySerial.SetModuleGuid(platform::Guid{});
  bySerial.SetDoorInputNo(2);
  bySerial.SetACFailDelay(34);

  TKRN6_BXN34& bxn34 = MakeBXN34("61A0B0C0");
  panel->FillPanelModule(&bxn34);
  EXPECT_EQ(bxn34.DoorList().GetItem(0)->DoorNo, 5);
  EXPECT_EQ(bxn34.DoorList().GetItem(1)->DoorNo, 9);
  // The fill copies the hardware settings from panel door to module door, so the distinct delays
  // 12 and 34 also show that the two doors were not swapped.
  EXPECT_EQ(bxn34.DoorList().GetItem(0)->HardwareSettings().ACFailDelay(), 12);
  EXPECT_EQ(bxn34.DoorList().GetItem(1)->HardwareSettings().ACFailDelay(), 34);
  EXPECT_EQ(panel->Solvanta_VirtualDoorList()->Count(), 0);

  // The module's doors written back: each bound door through SetDoor, into its record.
  bxn34.DoorList().GetItem(0)->HardwareSettings().SetACFailDelay(42);
  bxn34.DoorList().GetItem(1)->HardwareSettings().SetACFailDelay(43);
  panel->UpdatePanelModule(&bxn34);
  EXPECT_EQ(byGuid.ACFailDelay(), 42u);
  EXPECT_EQ(Stored(*panel, kDoorType, 5, kDoorHardwareSettingsGroup, 2)[0], 42);
  EXPECT_EQ(Stored(*panel, kDoorType, 9, kDoorHardwareSettingsGroup, 2)[0], 43);

  // A serial whose characters 3 to 8 are all "0" is never matched by serial.
  bySerial.SetDoorSerialNo("61000000");
  // This module's GUID has to differ from kModuleGuid, or its doors would match by GUID. Door 9
  // still has a null GUID, input 2 and the equal serial, so DoorNo -1 shows that the serial was
  // refused, and two virtual doors are made instead.
  TKRN6_BXN34& placeholder = MakeBXN34("61000000");
  placeholder.SetModuleGUID(platform::Guid{0x99, 0, 0, {}});
  panel->FillPanelModule(&placeholder);
  EXPECT_EQ(placeholder.DoorList().GetItem(1)->DoorNo, -1);
  EXPECT_EQ(panel->Solvanta_VirtualDoorList()->Count(), 2);

  // The defaults: door 0's (nothing read) for both doors.
  panel->SetBXN34ToDefault(&bxn34);
  EXPECT_EQ(bxn34.DoorList().GetItem(0)->HardwareSettings().ACFailDelay(), 0);
  EXPECT_EQ(bxn34.DoorList().GetItem(1)->HardwareSettings().ACFailDelay(), 0);
}

}  // namespace panel::solvanta_bus_modules_test
