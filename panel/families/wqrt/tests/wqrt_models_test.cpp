// The five custom-panel models, their firmware classes and the RT44 chain as the panel
// factory makes them (class, capability flags, device counts, inputs, product name), and
// how each model wires its outputs to the bus modules.
#include "panel/families/wqrt/rt44_panel.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"
#include "panel/families/wqrt/wqrt_models.h"
#include "panel/items/wq_pgms.h"
#include "panel/module_info.h"
#include "panel/modules/wq_modules.h"
#include "panel/panel_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace panel::wqrt_testing {
namespace wqrt_models_test {

// Capability flags by letter: D/X entry/exit delay display, P remote panic disarm lock,
// L keypad live display, S PGM event software access, B BDMQ4, Q QP903, W wireless siren,
// C custom zone, 2 two-wire smoke, b battery charging, F fail-to-communicate delay,
// d daylight saving, s SIA, f flexible PGM deactivation, E EN 50131, J J51LX keypad,
// A/R bell squawk on alarm/arm, K keypad beep on arm, V PGM voltage output.
const std::map<char, std::function<bool(const TWQ_RT_BasePanel&)>>& FlagLetters() {
  // Built once, on the first call. Letters are case-sensitive: D and d, S and s, F and f, B and b
  // are different flags. No row uses '5', so SupportFB35 is expected to be false for every class
  // in the table.
  static const std::map<char, std::function<bool(const TWQ_RT_BasePanel&)>> letters{
      {'D', [](const TWQ_RT_BasePanel& P) { return P.SupportDisplayEntrydelayonKeypads(); }},
      {'X', [](const TWQ_RT_BasePanel& P) { return P.SupportDisplayExitDelayonKeypads(); }},
      {'P', [](const TWQ_RT_BasePanel& P) { return P.SupportRemotePanicDisarmLockDelay(); }},
      {'L', [](const TWQ_RT_BasePanel& P) { return P.SupportKeypadLiveDisplayMode(); }},
      {'S', [](const TWQ_RT_BasePanel& P) { return P.SupportPGMEventSoftwareAccess(); }},
      {'B', [](const TWQ_RT_BasePanel& P) { return P.SupportBDMQ4(); }},
      {'Q', [](const TWQ_RT_BasePanel& P) { return P.SupportQP903(); }},
      {'W', [](const TWQ_RT_BasePanel& P) { return P.SupportWirelessSiren(); }},
      {'C', [](const TWQ_RT_BasePanel& P) { return P.SupportCustomZone(); }},
      {'2', [](const TWQ_RT_BasePanel& P) { return P.Support2WireSmokeInput(); }},
      {'b', [](const TWQ_RT_BasePanel& P) { return P.SupportBatteryCharging(); }},
      {'F', [](const TWQ_RT_BasePanel& P) { return P.SupportFailToCommDelay(); }},
      {'d', [](const TWQ_RT_BasePanel& P) { return P.SupportDaylightSaving(); }},
      {'s', [](const TWQ_RT_BasePanel& P) { return P.SupportReportingFormatSIA(); }},
      {'f', [](const TWQ_RT_BasePanel& P) { return P.SupportPGMFlexibleDeactivationOption(); }},
      {'E', [](const TWQ_RT_BasePanel& P) { return P.SupportEN50131(); }},
      {'J', [](const TWQ_RT_BasePanel& P) { return P.SupportKeypadJ51LX(); }},
      {'A', [](const TWQ_RT_BasePanel& P) { return P.SupportBellSquackAlarmReport(); }},
      {'R', [](const TWQ_RT_BasePanel& P) { return P.SupportBellSquackArmReport(); }},
      {'K', [](const TWQ_RT_BasePanel& P) { return P.SupportKeypadBeepArmReport(); }},
      {'V', [](const TWQ_RT_BasePanel& P) { return P.SupportPGMVoltageOutput(); }},
      {'5', [](const TWQ_RT_BasePanel& P) { return P.SupportFB35(); }},
  };
  return letters;
}

// One call to the factory and what must come out of it. The rows are filled by position, so a
// field that is added or moved here changes the meaning of each row.
struct TFactoryRow {
  int32_t Product;
  // Written in hex so that the digits read as the version: 0x04 and 0x95 are firmware 4.95. A
  // decimal 95 would be 0x5F, which is not BCD.
  uint8_t Version, Revision;  // BCD, as the firmware reports them
  const char* ClassName;
  // The complete set: a letter that is absent means the flag must be false, not that it goes
  // unchecked.
  const char* Flags;
  // Repeaters have no column because the test expects two on every panel.
  int Keypads, Sirens;
  uint32_t Inputs;
  const char* Name;
};

// What every model and firmware generation has: the model's own four flags, then those of
// the 2.1 keypads, the 4.0 sirens, the 4.5 set.
constexpr const char* kM = "DXPL";
// kM with S, B and Q added. The rows that use it expect eight keypads, where those with kM expect
// four.
constexpr const char* k21 = "DXPLSBQ";
// k21 with W added. The flag does not settle the siren count: RT1670 firmware 2.50 to 3.30 has W
// but no sirens, so each row states both.
constexpr const char* k40 = "DXPLSBQW";

// The rows pin where the firmware ranges start and what happens between and after them. A version
// in no range gets the model's plain class with the kM flags and four keypads: 2.55 gives
// TWQ1430Panel_V2_4 on the WQ1430 but plain TWQ1470Panel on the WQ1470. When a range changes,
// check the rows on both sides of its limits.
const std::vector<TFactoryRow>& FactoryRows() {
  static const std::vector<TFactoryRow> rows{
      // WQ1430: every range start, and versions no range holds.
      {42276, 0x01, 0x50, "TWQ1430Panel", kM, 4, 0, 4, "WQ1430"},
      {42276, 0x02, 0x00, "TWQ1430Panel_V2_0", kM, 4, 0, 4, "WQ1430"},
      {42276, 0x02, 0x10, "TWQ1430Panel_V2_1", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x02, 0x20, "TWQ1430Panel_V2_2", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x02, 0x30, "TWQ1430Panel_V2_3", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x02, 0x40, "TWQ1430Panel_V2_4", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x02, 0x50, "TWQ1430Panel_V2_4", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x02, 0x55, "TWQ1430Panel_V2_4", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x03, 0x00, "TWQ1430Panel_V3_0", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x03, 0x20, "TWQ1430Panel_V3_2", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x03, 0x30, "TWQ1430Panel_V3_3", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x03, 0x40, "TWQ1430Panel_V3_3", k21, 8, 0, 4, "WQ1430"},
      {42276, 0x04, 0x00, "TWQ1430Panel_V4_0", k40, 8, 4, 4, "WQ1430"},
      {42276, 0x04, 0x10, "TWQ1430Panel_V4_1", k40, 8, 4, 4, "WQ1430"},
      {42276, 0x04, 0x50, "TWQ1430Panel_V4_5", "DXPLSBQWC2bFds", 8, 4, 4, "WQ1430"},
      {42276, 0x04, 0x60, "TWQ1430Panel_V4_6", "DXPLSBQWC2bFds", 8, 4, 4, "WQ1430"},
      {42276, 0x04, 0x70, "TWQ1430Panel_V4_7", "DXPLSBQWC2bFdsf", 8, 4, 4, "WQ1430"},
      {42276, 0x04, 0x95, "TWQ1430Panel", kM, 4, 0, 4, "WQ1430"},
      {42276, 0x05, 0x00, "TWQ1430Panel", kM, 4, 0, 4, "WQ1430"},
      // WQ1470: no _V4_6; _V4_9 ends without the fail-to-communicate delay.
      {42278, 0x02, 0x00, "TWQ1470Panel_V2_0", kM, 4, 0, 10, "WQ1470"},
      {42278, 0x02, 0x10, "TWQ1470Panel_V2_1", k21, 8, 0, 10, "WQ1470"},
      {42278, 0x02, 0x20, "TWQ1470Panel_V2_2", k21, 8, 0, 10, "WQ1470"},
      {42278, 0x02, 0x30, "TWQ1470Panel_V2_3", k21, 8, 0, 10, "WQ1470"},
      {42278, 0x02, 0x40, "TWQ1470Panel_V2_4", k21, 8, 0, 10, "WQ1470"},
      {42278, 0x02, 0x55, "TWQ1470Panel", kM, 4, 0, 10, "WQ1470"},
      {42278, 0x03, 0x00, "TWQ1470Panel_V3_0", k21, 8, 0, 10, "WQ1470"},
      {42278, 0x03, 0x20, "TWQ1470Panel_V3_2", k21, 8, 0, 10, "WQ1470"},
      {42278, 0x03, 0x30, "TWQ1470Panel_V3_3", k21, 8, 0, 10, "WQ1470"},
      {42278, 0x04, 0x00, "TWQ1470Panel_V4_0", k40, 8, 4, 10, "WQ1470"},
      {42278, 0x04, 0x10, "TWQ1470Panel_V4_1", k40, 8, 4, 10, "WQ1470"},
      {42278, 0x04, 0x50, "TWQ1470Panel_V4_5", "DXPLSBQWC2bFds", 8, 4, 10, "WQ1470"},
      {42278, 0x04, 0x60, "TWQ1470Panel_V4_5", "DXPLSBQWC2bFds", 8, 4, 10, "WQ1470"},
      {42278, 0x04, 0x70, "TWQ1470Panel_V4_7", "DXPLSBQWC2bFdsf", 8, 4, 10, "WQ1470"},
      {42278, 0x04, 0x90, "TWQ1470Panel_V4_9", "DXPLSBQWC2bdsfE", 8, 4, 10, "WQ1470"},
      {42278, 0x04, 0x95, "TWQ1470Panel_V4_9", "DXPLSBQWC2bdsfE", 8, 4, 10, "WQ1470"},
      {42278, 0x05, 0x00, "TWQ1470Panel", kM, 4, 0, 10, "WQ1470"},
      // RT1630: never the two-wire smoke input; J51LX from _V4_7.
      {42014, 0x02, 0x00, "TRT1630Panel_V2_0", kM, 4, 0, 10, "RT1630"},
      {42014, 0x02, 0x10, "TRT1630Panel_V2_1", k21, 8, 0, 10, "RT1630"},
      {42014, 0x02, 0x20, "TRT1630Panel_V2_2", k21, 8, 0, 10, "RT1630"},
      {42014, 0x02, 0x30, "TRT1630Panel_V2_3", k21, 8, 0, 10, "RT1630"},
      {42014, 0x02, 0x40, "TRT1630Panel_V2_4", k21, 8, 0, 10, "RT1630"},
      {42014, 0x02, 0x55, "TRT1630Panel", kM, 4, 0, 10, "RT1630"},
      {42014, 0x03, 0x00, "TRT1630Panel_V3_0", k21, 8, 0, 10, "RT1630"},
      {42014, 0x03, 0x20, "TRT1630Panel_V3_2", k21, 8, 0, 10, "RT1630"},
      {42014, 0x03, 0x30, "TRT1630Panel_V3_3", k21, 8, 0, 10, "RT1630"},
      {42014, 0x04, 0x00, "TRT1630Panel_V4_0", k40, 8, 4, 10, "RT1630"},
      {42014, 0x04, 0x10, "TRT1630Panel_V4_1", k40, 8, 4, 10, "RT1630"},
      {42014, 0x04, 0x50, "TRT1630Panel_V4_5", "DXPLSBQWCbFds", 8, 4, 10, "RT1630"},
      {42014, 0x04, 0x60, "TRT1630Panel", kM, 4, 0, 10, "RT1630"},
      {42014, 0x04, 0x70, "TRT1630Panel_V4_7", "DXPLSBQWCbFdsfJ", 8, 4, 10, "RT1630"},
      {42014, 0x04, 0x90, "TRT1630Panel_V4_9", "DXPLSBQWCbFdsfJE", 8, 4, 10, "RT1630"},
      // RT1670: _V2_5 and _V4_2 of its own, _V4_7 to _V4_9 each below _V4_6.
      {42015, 0x02, 0x00, "TRT1670Panel_V2_0", kM, 4, 0, 16, "RT1670"},
      {42015, 0x02, 0x10, "TRT1670Panel_V2_1", k21, 8, 0, 16, "RT1670"},
      {42015, 0x02, 0x20, "TRT1670Panel_V2_2", k21, 8, 0, 16, "RT1670"},
      {42015, 0x02, 0x30, "TRT1670Panel_V2_3", k21, 8, 0, 16, "RT1670"},
      {42015, 0x02, 0x40, "TRT1670Panel_V2_4", k21, 8, 0, 16, "RT1670"},
      {42015, 0x02, 0x50, "TRT1670Panel_V2_5", k40, 8, 0, 16, "RT1670"},
      {42015, 0x02, 0x55, "TRT1670Panel_V2_5", k40, 8, 0, 16, "RT1670"},
      {42015, 0x03, 0x00, "TRT1670Panel_V3_0", k40, 8, 0, 16, "RT1670"},
      {42015, 0x03, 0x20, "TRT1670Panel_V3_2", k40, 8, 0, 16, "RT1670"},
      {42015, 0x03, 0x30, "TRT1670Panel_V3_3", k40, 8, 0, 16, "RT1670"},
      {42015, 0x04, 0x00, "TRT1670Panel_V4_0", k40, 8, 4, 16, "RT1670"},
      {42015, 0x04, 0x10, "TRT1670Panel_V4_1", k40, 8, 4, 16, "RT1670"},
      {42015, 0x04, 0x20, "TRT1670Panel_V4_2", k40, 8, 4, 16, "RT1670"},
      {42015, 0x04, 0x50, "TRT1670Panel_V4_5", "DXPLSBQWC2bFds", 8, 4, 16, "RT1670"},
      {42015, 0x04, 0x60, "TRT1670Panel_V4_6", "DXPLSBQWC2bFds", 8, 4, 16, "RT1670"},
      {42015, 0x04, 0x70, "TRT1670Panel_V4_7", "DXPLSBQWC2bFdsf", 8, 4, 16, "RT1670"},
      {42015, 0x04, 0x80, "TRT1670Panel_V4_8", "DXPLSBQWC2bFdsfE", 8, 4, 16, "RT1670"},
      {42015, 0x04, 0x90, "TRT1670Panel_V4_9", "DXPLSBQWC2bFdsfE", 8, 4, 16, "RT1670"},
      // RT1710.
      {42016, 0x01, 0x50, "TRT1710Panel", kM, 4, 0, 32, "RT1710"},
      {42016, 0x02, 0x00, "TRT1710Panel_V2_0", kM, 4, 0, 32, "RT1710"},
      {42016, 0x02, 0x10, "TRT1710Panel_V2_1", k21, 8, 0, 32, "RT1710"},
      {42016, 0x02, 0x20, "TRT1710Panel_V2_2", k21, 8, 0, 32, "RT1710"},
      {42016, 0x02, 0x30, "TRT1710Panel_V2_3", k21, 8, 0, 32, "RT1710"},
      {42016, 0x02, 0x40, "TRT1710Panel_V2_4", k21, 8, 0, 32, "RT1710"},
      {42016, 0x02, 0x55, "TRT1710Panel", kM, 4, 0, 32, "RT1710"},
      {42016, 0x03, 0x00, "TRT1710Panel_V3_0", k21, 8, 0, 32, "RT1710"},
      {42016, 0x03, 0x20, "TRT1710Panel_V3_2", k21, 8, 0, 32, "RT1710"},
      {42016, 0x03, 0x30, "TRT1710Panel_V3_3", k21, 8, 0, 32, "RT1710"},
      {42016, 0x04, 0x00, "TRT1710Panel_V4_0", k40, 8, 4, 32, "RT1710"},
      {42016, 0x04, 0x10, "TRT1710Panel_V4_1", k40, 8, 4, 32, "RT1710"},
      {42016, 0x04, 0x50, "TRT1710Panel_V4_5", "DXPLSBQWC2bFds", 8, 4, 32, "RT1710"},
      {42016, 0x04, 0x70, "TRT1710Panel_V4_7", "DXPLSBQWC2bFdsf", 8, 4, 32, "RT1710"},
      {42016, 0x04, 0x90, "TRT1710Panel_V4_9", "DXPLSBQWC2bFdsfE", 8, 4, 32, "RT1710"},
      {42016, 0x05, 0x00, "TRT1710Panel", kM, 4, 0, 32, "RT1710"},
      // RT44 (the Y43's bell flags, voltage output and sirens).
      {44628, 0x04, 0x79, "TRT44Panel", "ARKVW", 8, 4, 18, "RT44"},
      {44628, 0x04, 0x85, "TRT44Panel_V4_80", "ARKVWCf", 8, 4, 18, "RT44"},
      {44628, 0x04, 0x95, "TRT44Panel_V4_90", "ARKVWCfDX", 8, 4, 18, "RT44"},
      {44628, 0x05, 0x10, "TRT44Panel_V5_10", "ARKVWCfDXE", 8, 4, 18, "RT44"},
  };
  return rows;
}

// Each row gets a fresh panel, so rows do not affect each other and their order is free. A failed
// EXPECT lets the remaining checks run, while a failed ASSERT ends the test and leaves the later
// rows unchecked.
TEST(WQRTModels, TheFactoryMakesTheClassOfTheFirmwareWithItsFlagsDevicesAndInputs) {
  for (const TFactoryRow& row : FactoryRows()) {
    // The two halves of the BCD byte are printed as separate digits: 0x95 gives 9 and 5, so the
    // trace reads "42276 4.95". Printing the byte as a number would show 149.
    SCOPED_TRACE(std::to_string(row.Product) + " " + std::to_string(row.Version) + "." +
                 std::to_string(row.Revision >> 4) + std::to_string(row.Revision & 15));
    TPanelPtr<THalvion_Panel> made = CreatePanel(row.Product, nullptr, nullptr, row.Version, row.Revision);
    ASSERT_NE(made, nullptr);
    // Compares the exact name, because a cast would also accept a class derived from the expected
    // one.
    EXPECT_EQ(made->ClassName(), row.ClassName);
    // Only a view of the panel; made keeps ownership and must outlive it.
    const auto* panel = dynamic_cast<TWQ_RT_BasePanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    const std::string flags = row.Flags;
    // Goes through the known letters and not the row's, so it catches a flag that is wrongly on as
    // well as one that is missing. For "ARKVW", A must be true and D false. A new letter therefore
    // has to be added to FlagLetters too, or a row that uses it checks nothing.
    for (const auto& [letter, flag] : FlagLetters())
      EXPECT_EQ(flag(*panel), flags.find(letter) != std::string::npos) << "flag " << letter;
    // Stops before the list is used if the panel has none.
    ASSERT_NE(panel->GetWirelessKeypadList(), nullptr);
    EXPECT_EQ(panel->GetWirelessKeypadList()->Count(), row.Keypads);
    EXPECT_EQ(panel->GetWirelessSirenList()->Count(), row.Sirens);
    EXPECT_EQ(panel->GetWirelessRepeaterList()->Count(), 2);
    EXPECT_EQ(panel->NbPanelInput(), row.Inputs);
    EXPECT_EQ(panel->ProductName(), row.Name);
    // The cast keeps both sides unsigned, since the table holds the product number as a signed
    // value.
    EXPECT_EQ(panel->ProductID(), static_cast<uint32_t>(row.Product));
    // The panel must report the firmware it was asked for even when the factory fell back to the
    // plain class: 5.00 gives TWQ1430Panel, still with version 0x05 and revision 0x00.
    EXPECT_EQ(panel->Version(), row.Version);
    EXPECT_EQ(panel->Revision(), row.Revision);
  }
}

// ---- Outputs wired to the bus modules ----------------------------------------------------------------

constexpr const char* kYV5[] = {"3F000001", "3F000002", "3F000003"};
constexpr const char* kPGM4 = "94000001";
constexpr const char* kTQX4 = "3B000001";
// A serial that none of the added modules has, so an output that still shows it was left alone.
constexpr const char* kUntouched = "12345678";

// The offset only sets the value of D1: module 1 gets 0x1001 and module 5 gets 0x1005, all
// different and none empty.
platform::Guid GuidOf(int n) {
  platform::Guid g{};
  g.D1 = static_cast<uint32_t>(0x1000 + n);
  return g;
}

// The caller gives the type, so this setup does not depend on how the panel reads serials. YV5ID
// is the expander number, or -1 for other modules, and n only makes the GUID. The list takes
// ownership of the entry.
void AddBusModule(TWQ_RT_BasePanel& Panel, const char* Serial, TWQRT_YBusModuleType Type, int32_t YV5ID, int n) {
  auto module = std::make_unique<TWQRT_YBusModule>();
  module->SetSerialNo(Serial);
  module->SetModuleType(Type);
  module->SetYV5ID(YV5ID);
  module->SetModuleGuid(GuidOf(n));
  Panel.WQRT_YBusModuleList()->Add(std::move(module));
}

// What output n of a model takes: p the panel, - none, e the expander of n - 5, 4 the PGM4,
// t the TQX4.
struct TWiringRow {
  // Passed to CreatePanelOfClass, so the choice of class by firmware version plays no part in this
  // test.
  const char* ClassName;
  // Character n stands for output n once the spaces are removed; exactly 16 characters must then
  // remain.
  const char* Wiring;  // outputs 1 to 16
};

// Presets every output with values that the wiring does not produce, runs AssignPGMModules once
// and compares each output with the row's letter. Every model is tried with the module lookup
// answering and with it answering null.
TEST(WQRTModels, EachModelWiresItsOutputsToThePanelNothingOrTheFirstKnownModule) {
  // The models differ in few places. The RT1710 uses expanders 1 and 2 only and leaves output 8
  // without a module, and the two WQ models put just output 16 on the TQX4.
  const TWiringRow rows[] = {
      {"TWQ1430Panel_V4_7", "pp---eee4444---t"}, {"TWQ1470Panel_V4_9", "pppp-eee4444---t"},
      {"TRT1630Panel_V4_9", "pp---eee4444tttt"}, {"TRT1670Panel_V4_9", "ppppp eee4444tttt"},
      {"TRT1710Panel_V4_9", "pppppee-4444tttt"},
  };
  for (const TWiringRow& row : rows) {
    // In the unknown pass the modules are still in the panel's list but the lookup returns null.
    // Outputs marked e, 4 or t must then keep their preset, while p and - are written as before.
    for (const bool known : {true, false}) {
      std::string wiring = row.Wiring;
      // remove only shifts the kept characters forward, and erase cuts off the rest. Without this
      // step the space in the RT1670 row would move its letters from output 6 on by one.
      wiring.erase(std::remove(wiring.begin(), wiring.end(), ' '), wiring.end());
      SCOPED_TRACE(std::string(row.ClassName) + (known ? " known" : " unknown"));
      TPanelPtr<THalvion_Panel> made = CreatePanelOfClass(row.ClassName);
      auto* panel = dynamic_cast<TWQ_RT_BasePanel*>(made.get());
      ASSERT_NE(panel, nullptr);
      // k + 1 serves as expander number and GUID number, giving expanders 1 to 3; the PGM4 and
      // TQX4 take GUID numbers 4 and 5.
      for (int k = 0; k < 3; ++k) AddBusModule(*panel, kYV5[k], mt_WQ_RT_YV5, k + 1, k + 1);
      AddBusModule(*panel, kPGM4, mt_WQ_RT_PGM4, -1, 4);
      AddBusModule(*panel, kTQX4, mt_WQ_RT_TQX4, -1, 5);
      TModuleInfo info;
      // Gives the same blank record for any serial, so what counts here is whether the answer is
      // null, not what the record holds. The handler refers to locals of this pass, which is why
      // each pass sets it on its own panel.
      panel->OnGetModuleInfo = [&](THalvion_Panel*, const std::string&, const platform::Guid&, TModuleInfo*& Info) {
        Info = known ? &info : nullptr;
      };
      int updates = 0;
      panel->OnUpdatePGMList = [&](THalvion_Panel*) { ++updates; };
      TPGMList* pgms = panel->GetPGMList();
      // The loops below index 16 outputs, so any other count has to end the test here.
      ASSERT_EQ(pgms->Count(), 16);
      // Relay 7 never occurs among the expected values, which are -1 and 1 to 4, so an output that
      // still shows it was not written.
      for (int i = 0; i < 16; ++i) {
        pgms->GetItem(i)->SetModuleSerialNo(kUntouched);
        pgms->GetItem(i)->SetRelayNo(7);
      }
      // With nullptr the panel wires its own list, which is the one pgms points to.
      panel->AssignPGMModules(nullptr);
      // One notice for the whole run, not one for each output.
      EXPECT_EQ(updates, 1);
      for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE("output " + std::to_string(n));
        const TPanel_PGM* pgm = pgms->GetItem(n - 1);
        // The starting expectation is the preset; the cases below replace it only where the output
        // must have been written.
        std::string serial = kUntouched;
        int relay = 7;
        switch (wiring[static_cast<size_t>(n - 1)]) {
          // Every panel output gets relay 1, whatever its number.
          case 'p': serial = "FFFFFFFF", relay = 1; break;
          // Written in both passes: having no module is a result of its own and differs from being
          // left alone.
          case '-': serial = "00000000", relay = -1; break;
          // The comma joins both assignments under the if, so serial and relay change together or
          // not at all. Output 6 takes kYV5[0] and output 8 takes kYV5[2]; e is therefore valid
          // only for outputs 6 to 8. The relay is always 1.
          case 'e': if (known) serial = kYV5[n - 6], relay = 1; break;
          // Outputs 9 to 12 are relays 1 to 4 of the PGM4, so output 11 is relay 3.
          case '4': if (known) serial = kPGM4, relay = n - 8; break;
          // Counted from output 13 even where that output is not wired: on the WQ1430, output 16
          // is still relay 16 - 12 = 4.
          case 't': if (known) serial = kTQX4, relay = n - 12; break;
        }
        EXPECT_EQ(pgm->ModuleSerialNo(), serial);
        EXPECT_EQ(pgm->RelayNo(), relay);
      }
    }
  }
}

}  // namespace wqrt_models_test
}  // namespace panel::wqrt_testing
