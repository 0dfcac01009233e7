// The catalogue of panel and module types, the panel factory with its firmware pickers and
// the module factory. The family classes and factories are stand-ins registered under
// their real names; the module factories are fakes that record their arguments.
#include "foundation/helpers.h"
#include "panel/auto_detect_panel.h"
#include "panel/ds_memory_stream.h"
#include "panel/module_factory.h"
#include "panel/panel_factory.h"
#include "panel/panel_types.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace panel::panel_types_test {

// ---- Stand-in panel classes under the families' names.

#define STAND_IN_PANEL(Name, Parent) \
  class Name : public Parent {       \
    NX_CLASS(Name, Parent)           \
  };                                 \
  NX_DEFINE_CLASS(Name)

STAND_IN_PANEL(TSolvanta, THalvion_Panel)
STAND_IN_PANEL(TWQ1550Panel, THalvion_Panel)
STAND_IN_PANEL(TLP896Panel, THalvion_Panel)
STAND_IN_PANEL(TVentrimaPanel_OLA889, THalvion_Panel)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V210, TVentrimaPanel_OLA889)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V260, TVentrimaPanel_OLA889_V210)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V270, TVentrimaPanel_OLA889_V260)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V280, TVentrimaPanel_OLA889_V270)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V290, TVentrimaPanel_OLA889_V280)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V300, TVentrimaPanel_OLA889_V290)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V310, TVentrimaPanel_OLA889_V300)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V320, TVentrimaPanel_OLA889_V310)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V330, TVentrimaPanel_OLA889_V320)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V450, TVentrimaPanel_OLA889_V330)
STAND_IN_PANEL(TVentrimaPanel_OLA889_V460, TVentrimaPanel_OLA889_V450)
STAND_IN_PANEL(TVentrimaPanel_OLA_VHD, TVentrimaPanel_OLA889_V290)
STAND_IN_PANEL(TVentrimaPanel_OLA_VHD_V120, TVentrimaPanel_OLA_VHD)
STAND_IN_PANEL(TVentrimaPanel_OLA_VHD_V130, TVentrimaPanel_OLA_VHD_V120)
STAND_IN_PANEL(TVentrimaPanel_OLA_VHD_V450, TVentrimaPanel_OLA_VHD_V130)
STAND_IN_PANEL(TRT1590Panel_V4_80, THalvion_Panel)
STAND_IN_PANEL(TRT1590Panel_V4_90, TRT1590Panel_V4_80)
STAND_IN_PANEL(TRT1590Panel_V5_10, TRT1590Panel_V4_90)
STAND_IN_PANEL(TRT44Panel, THalvion_Panel)
STAND_IN_PANEL(TRT44Panel_V4_80, TRT44Panel)
STAND_IN_PANEL(TRT44Panel_V4_90, TRT44Panel_V4_80)
STAND_IN_PANEL(TRT44Panel_V5_10, TRT44Panel_V4_90)
// A class derived from the record-based panel is record-based too.
STAND_IN_PANEL(TSolvantaStandInChild, TSolvanta)

// The 8192-byte wired panel; counts its live objects.
int gLiveY43Panels = 0;
class TY43Panel : public THalvion_Panel {
  NX_CLASS(TY43Panel, THalvion_Panel)
 public:
  TY43Panel() {
    // The size sets the limit for an image: 8192 bytes fit exactly, and 8193 must raise
    // ERangeError.
    EEpromManager()->SetEEpromSize(8192);
    ++gLiveY43Panels;
  }
  // The count goes down only when the object is really destroyed, so a leaked panel leaves it
  // above zero.
  ~TY43Panel() override { --gLiveY43Panels; }
};
NX_DEFINE_CLASS(TY43Panel)

// What a registered WQ/RT picker was asked.
std::vector<std::string> gPickerCalls;

// The product number is a template argument because pickers are registered as plain function
// pointers, which cannot carry data. Each N gives a separate function that knows which product it
// was registered for.
template <int N>
TPanelPtr<THalvion_Panel> RecordingPicker(const foundation::TVersion& Version) {
  // The firmware is recorded as text, so version 4 with revision 0x80 asked of picker 42014
  // becomes "42014:4.80.000".
  gPickerCalls.push_back(std::to_string(N) + ":" + Version.Text());
  // The class returned here has no bearing on the picker test, which needs only a non-null panel
  // and the recorded call.
  return CreatePanelOfClass("TLP896Panel");
}

void RegisterStandIns() {
  // The static local runs the registration once per process, whichever test comes first. Later
  // calls do nothing, so a test that replaces a picker must put it back itself.
  static const bool done = [] {
    for (const netmsg::TClassInfo* info :
         {&TSolvanta::StaticClassInfo(), &TWQ1550Panel::StaticClassInfo(), &TLP896Panel::StaticClassInfo(),
          &TVentrimaPanel_OLA889::StaticClassInfo(), &TVentrimaPanel_OLA889_V210::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V260::StaticClassInfo(), &TVentrimaPanel_OLA889_V270::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V280::StaticClassInfo(), &TVentrimaPanel_OLA889_V290::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V300::StaticClassInfo(), &TVentrimaPanel_OLA889_V310::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V320::StaticClassInfo(), &TVentrimaPanel_OLA889_V330::StaticClassInfo(),
          &TVentrimaPanel_OLA889_V450::StaticClassInfo(), &TVentrimaPanel_OLA889_V460::StaticClassInfo(),
          &TVentrimaPanel_OLA_VHD::StaticClassInfo(),
          &TVentrimaPanel_OLA_VHD_V120::StaticClassInfo(), &TVentrimaPanel_OLA_VHD_V130::StaticClassInfo(),
          &TVentrimaPanel_OLA_VHD_V450::StaticClassInfo(), &TY43Panel::StaticClassInfo(),
          &TRT1590Panel_V4_80::StaticClassInfo(), &TRT1590Panel_V4_90::StaticClassInfo(),
          &TRT1590Panel_V5_10::StaticClassInfo(), &TRT44Panel::StaticClassInfo(),
          &TRT44Panel_V4_80::StaticClassInfo(), &TRT44Panel_V4_90::StaticClassInfo(),
          &TRT44Panel_V5_10::StaticClassInfo(), &TSolvantaStandInChild::StaticClassInfo()})
      netmsg::RegisterClass(*info);
    // The number in each picker must be the product that the matching key serves, because the
    // picker test expects product 42014 to record 42014, and so on.
    RegisterPanelPicker(kCreateRT1630Panel, &RecordingPicker<42014>);
    RegisterPanelPicker(kCreateRT1670Panel, &RecordingPicker<42015>);
    RegisterPanelPicker(kCreateRT1710Panel, &RecordingPicker<42016>);
    RegisterPanelPicker(kCreateWQ1430Panel, &RecordingPicker<42276>);
    RegisterPanelPicker(kCreateWQ1470Panel, &RecordingPicker<42278>);
    return true;
  }();
  (void)done;
}

// One firmware report and the class it must lead to. The revision is written in hex so that it
// reads like the firmware: 4 and 0x50 mean 4.50.
struct PanelCase {
  int32_t Product;
  uint8_t Version, Revision;  // BCD, as the firmware reports them
  const char* ClassName;      // nullptr: no panel
};

// The rows sit on both sides of each change of class. For 41251, firmware 4.49 still gives the
// V330 class and 4.50 gives V450. The class name is not always the start of the band: 44627 gets
// TRT1590Panel_V5_10 from 5.00 on.
TEST(PanelFactory, EveryProductAtItsBandEdgesGivesTheNamedClass) {
  RegisterStandIns();
  const PanelCase cases[] = {
      {0, 0, 0, "TAutoDetect_Panel"},
      {1, 4, 0x50, nullptr},
      {173, 1, 0, "TSolvanta"},
      {44347, 9, 0x99, "TSolvanta"},
      {41845, 1, 0, "TLP896Panel"},
      {45397, 1, 0, "TWQ1550Panel"},
      {45413, 1, 0, "TWQ1550Panel"},
      {41251, 0, 0, "TVentrimaPanel_OLA889"},
      {41251, 2, 0x05, "TVentrimaPanel_OLA889"},
      {41251, 2, 0x09, "TVentrimaPanel_OLA889"},
      {41251, 2, 0x10, "TVentrimaPanel_OLA889_V210"},
      {41251, 2, 0x59, "TVentrimaPanel_OLA889_V210"},
      {41251, 2, 0x60, "TVentrimaPanel_OLA889_V260"},
      {41251, 2, 0x69, "TVentrimaPanel_OLA889_V260"},
      {41251, 2, 0x70, "TVentrimaPanel_OLA889_V270"},
      {41251, 2, 0x80, "TVentrimaPanel_OLA889_V280"},
      {41251, 2, 0x90, "TVentrimaPanel_OLA889_V290"},
      {41251, 2, 0x99, "TVentrimaPanel_OLA889_V290"},
      {41251, 3, 0x00, "TVentrimaPanel_OLA889_V300"},
      {41251, 3, 0x10, "TVentrimaPanel_OLA889_V310"},
      {41251, 3, 0x20, "TVentrimaPanel_OLA889_V320"},
      {41251, 3, 0x30, "TVentrimaPanel_OLA889_V330"},
      {41251, 4, 0x49, "TVentrimaPanel_OLA889_V330"},
      {41251, 4, 0x50, "TVentrimaPanel_OLA889_V450"},
      {41251, 4, 0x59, "TVentrimaPanel_OLA889_V450"},
      {41251, 4, 0x60, "TVentrimaPanel_OLA889_V460"},
      {41325, 1, 0x19, "TVentrimaPanel_OLA_VHD"},
      {41325, 1, 0x20, "TVentrimaPanel_OLA_VHD_V120"},
      {41325, 1, 0x29, "TVentrimaPanel_OLA_VHD_V120"},
      {41325, 1, 0x30, "TVentrimaPanel_OLA_VHD_V130"},
      {41325, 4, 0x49, "TVentrimaPanel_OLA_VHD_V130"},
      {41325, 4, 0x50, "TVentrimaPanel_OLA_VHD_V450"},
      {44627, 1, 0x99, "TY43Panel"},
      {44627, 4, 0x79, "TY43Panel"},
      {44627, 4, 0x80, "TRT1590Panel_V4_80"},
      {44627, 4, 0x89, "TRT1590Panel_V4_80"},
      {44627, 4, 0x90, "TRT1590Panel_V4_90"},
      {44627, 4, 0x99, "TRT1590Panel_V4_90"},
      {44627, 5, 0x00, "TRT1590Panel_V5_10"},
      {44627, 5, 0x05, "TRT1590Panel_V5_10"},
      {44627, 5, 0x20, "TRT1590Panel_V5_10"},
      {44628, 4, 0x79, "TRT44Panel"},
      {44628, 4, 0x80, "TRT44Panel_V4_80"},
      {44628, 4, 0x89, "TRT44Panel_V4_80"},
      {44628, 4, 0x90, "TRT44Panel_V4_90"},
      {44628, 4, 0x99, "TRT44Panel_V4_90"},
      {44628, 5, 0x10, "TRT44Panel_V5_10"},
  };
  for (const PanelCase& c : cases) {
    // The trace prints the revision in decimal, so the row for 4.50 shows up as 4.80 in a failure
    // message.
    SCOPED_TRACE(std::to_string(c.Product) + " " + std::to_string(c.Version) + "." + std::to_string(c.Revision));
    auto panel = CreatePanel(c.Product, nullptr, nullptr, c.Version, c.Revision);
    // Rows without a class name expect a null result, and the continue keeps the checks below from
    // dereferencing it.
    if (!c.ClassName) {
      EXPECT_EQ(panel, nullptr);
      continue;
    }
    // ASSERT leaves the whole test on a null panel, so the later rows do not run after such a
    // failure.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ClassName(), c.ClassName);
    // The factory must also store the reported firmware in the panel, in the same BCD form it was
    // given, whatever class was chosen.
    EXPECT_EQ(panel->Version(), c.Version);
    EXPECT_EQ(panel->Revision(), c.Revision);
  }
  // The table compares only the name for product 0. The cast shows that the object really has the
  // type TAutoDetect_Panel.
  auto autoDetect = CreatePanel(0, nullptr, nullptr, 0, 0);
  EXPECT_NE(dynamic_cast<TAutoDetect_Panel*>(autoDetect.get()), nullptr);
}

TEST(PanelFactory, TheWQRTModelsAskTheirOwnPickerWithTheFirmware) {
  RegisterStandIns();
  const std::pair<int32_t, std::string> cases[] = {
      {42014, "42014:4.80.000"}, {42015, "42015:4.80.000"}, {42016, "42016:4.80.000"},
      {42276, "42276:4.80.000"}, {42278, "42278:4.80.000"}};
  for (const auto& [product, expected] : cases) {
    // Clearing before each product makes the comparison below exact: one call, to the right
    // picker, with no other picker asked.
    gPickerCalls.clear();
    auto panel = CreatePanel(product, nullptr, nullptr, 4, 0x80);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(gPickerCalls, std::vector<std::string>{expected});
  }
  // A model whose picker is not entered yet gives no panel.
  RegisterPanelPicker(kCreateWQ1430Panel, nullptr);
  // With the null picker entered, the same product and firmware that gave a panel in the loop must
  // now give none.
  EXPECT_EQ(CreatePanel(42276, nullptr, nullptr, 4, 0x80), nullptr);
  // The picker table is shared by the whole process and RegisterStandIns will not fill it again,
  // so the picker is restored here for tests that run later.
  RegisterPanelPicker(kCreateWQ1430Panel, &RecordingPicker<42276>);
  // A name that is not a panel class gives no panel either.
  EXPECT_EQ(CreatePanelOfClass("TDSMemoryStream"), nullptr);
  // This name is not registered at all, while the one before it names a class of another kind.
  // Both must end in null rather than an exception.
  EXPECT_EQ(CreatePanelOfClass("TNoSuchPanel"), nullptr);
}

// Fills the stream through a real file, since LoadFromFile is the way in. The process id in the
// folder name keeps test processes running side by side from deleting each other's file.
void ImageFromFile(size_t size, TDSMemoryStream& stream) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("panel_types_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "image.bin";
  {
    // The inner block closes the file before it is loaded; without it, bytes still in the output
    // buffer could be missing from the image.
    std::ofstream out(file, std::ios::binary);
    // Bytes step by 7 and wrap at 256, so byte 36 is 252 and byte 37 is 3. Neighbouring bytes
    // differ, which makes a shifted or blank image visible in the comparison.
    for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7));
  }
  stream.LoadFromFile(file.string());
  std::filesystem::remove_all(folder);
}

// A panel that maps its EEPROM takes the image byte for byte, one that cannot hold it must be
// destroyed when the load throws, and record-based panels ignore the image.
TEST(PanelFactory, ImagesAreLoadedIntoMappedPanelsAndAnOversizeOneFreesThePanel) {
  RegisterStandIns();
  TDSMemoryStream image;
  ImageFromFile(8192, image);
  {
    auto panel = CreatePanel(44627, &image, nullptr, 4, 0x79);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->ClassName(), "TY43Panel");
    EXPECT_EQ(panel->EEpromManager()->EEpromFile().Bytes(), image.Bytes());
  }
  // The block above has released its panel, so the count must be back at zero. This is an ASSERT
  // because the leak check after the throw means nothing from any other starting value.
  ASSERT_EQ(gLiveY43Panels, 0);
  TDSMemoryStream tooBig;
  ImageFromFile(8193, tooBig);
  // One byte over the limit is enough. The caller never receives a pointer here, so only the
  // factory can free the panel it had already made.
  EXPECT_THROW(CreatePanel(44627, &tooBig, nullptr, 4, 0x79), netmsg::ERangeError);
  EXPECT_EQ(gLiveY43Panels, 0);  // no panel left behind

  // The record-based panels load no image, even one that would not fit.
  for (int32_t product : {45412, 173}) {
    // The oversize stream is passed in both image positions, so an attempt to load either would be
    // expected to throw or leave a non-empty EEPROM file.
    auto recordBased = CreatePanel(product, &tooBig, &tooBig, 1, 0);
    ASSERT_NE(recordBased, nullptr);
    EXPECT_EQ(recordBased->EEpromManager()->EEpromFile().Size(), 0);
    // The table of classes has rows for 45397 and 45413 but none for 45412, so this is where its
    // product number is checked on the finished panel.
    if (product == 45412) {
      EXPECT_EQ(recordBased->ProductID(), 45412u);
    }
  }
  auto child = CreatePanelOfClass("TSolvantaStandInChild");
  ASSERT_NE(child, nullptr);
  // IsClassNamed also accepts an ancestor's name: the child is not itself called TSolvanta but
  // derives from it. TWQ1550Panel has the same parent yet is not an ancestor, so it must not
  // match.
  EXPECT_TRUE(IsClassNamed(*child, "TSolvanta"));
  EXPECT_FALSE(IsClassNamed(*child, "TWQ1550Panel"));
}

// ---- Module factory

std::vector<std::string> gModuleCalls;
// Must not be zero: the mapping test tells a module that kept its EEPROM (64) from one whose
// EEPROM was switched off (0).
int gNextModuleEEpromSize = 64;

// Shared body of the fake factories: it logs the call and returns a real module. Version 7 and
// revision 0x77 are marks that differ from what the tests pass in, so they show whether
// CreateModule overwrote them.
TModulePtr MakeModule(std::string call) {
  gModuleCalls.push_back(std::move(call));
  auto module = CreatePanelModule<TPanelModule>();
  module->EepromManager().SetEEpromSize(gNextModuleEEpromSize);
  module->SetVersion(7);
  module->SetRevision(0x77);
  return module;
}

// Joins the values with commas and puts none before the first. Widening to int64_t lets uint8_t
// and uint32_t share one list and prints bytes as numbers, not characters, so revision 0x21
// appears as 33.
std::string Args(std::initializer_list<int64_t> values) {
  std::string text;
  for (int64_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

// Fills every slot the tests use on each call, unlike RegisterStandIns. A test that clears a slot
// can therefore call it again to restore the table.
void RegisterFakeFactories() {
  // This must stay a reference: CreateModule reads the shared table, and a copy would leave it
  // without the fakes.
  TModuleFactories& f = ModuleFactories();
  f.CreateKeypad = [](uint8_t a, uint8_t v, uint8_t r, uint32_t p) { return MakeModule("keypad(" + Args({a, v, r, p}) + ")"); };
  // This factory receives the panel's firmware version and revision where the ordinary keypad
  // factory receives the panel number.
  f.CreateWQRTKeypad = [](uint8_t a, uint8_t v, uint8_t r, uint32_t pv, uint32_t pr) {
    return MakeModule("wqrt keypad(" + Args({a, v, r, pv, pr}) + ")");
  };
  f.CreateAccessModule = [](uint8_t a, uint8_t v, uint8_t r, uint32_t p) { return MakeModule("access(" + Args({a, v, r, p}) + ")"); };
  f.CreateExtraModule = [](uint8_t a, uint8_t v, uint8_t r, uint32_t p) { return MakeModule("extension(" + Args({a, v, r, p}) + ")"); };
  // The extra second argument is signed and sits between the address and the version; the family
  // table expects it to be 0.
  f.CreateYBusModule = [](uint8_t a, int32_t i, uint8_t v, uint8_t r, uint32_t p) {
    return MakeModule("bus(" + Args({a, i, v, r, p}) + ")");
  };
  f.CreatePGMExpander = [](uint8_t a, uint8_t v, uint8_t r, uint32_t p) { return MakeModule("pgm expander(" + Args({a, v, r, p}) + ")"); };
  f.CreateZoneExpander = [](uint8_t a, uint8_t v, uint8_t r) { return MakeModule("zone expander(" + Args({a, v, r}) + ")"); };
  f.CreateWQRTZoneExpander = [](uint8_t a, uint8_t v, uint8_t r) { return MakeModule("wqrt zone expander(" + Args({a, v, r}) + ")"); };
  f.CreateReceiver = [](uint8_t a, uint8_t v, uint8_t r) { return MakeModule("receiver(" + Args({a, v, r}) + ")"); };
  f.CreateSPReceiver = [](uint8_t a, uint8_t v, uint8_t r) { return MakeModule("rt receiver(" + Args({a, v, r}) + ")"); };
  f.CreateRiloModule = [](uint8_t a, uint8_t v, uint8_t r) { return MakeModule("home automation(" + Args({a, v, r}) + ")"); };
  f.CreateTouchScreenModule = [](uint8_t a, uint8_t v, uint8_t r) { return MakeModule("touch-screen(" + Args({a, v, r}) + ")"); };
  f.CreatePIRModule = [](uint8_t a, uint8_t v, uint8_t r) { return MakeModule("pir(" + Args({a, v, r}) + ")"); };
  // Takes both bytes of the module code, group first, where the other factories with arguments get
  // only the second byte.
  f.CreateMGModule = [](uint8_t g, uint8_t a, uint8_t v, uint8_t r, uint32_t p) { return MakeModule("mg(" + Args({g, a, v, r, p}) + ")"); };
  // Gets no arguments at all, so the version, revision and panel checked on such a module can only
  // have been set by CreateModule afterwards.
  f.CreateCV47Module = [] { return MakeModule("TCV47Module()"); };
  f.CreateCV48Module = [] { return MakeModule("TCV48Module()"); };
}

// The kinds of the family table, by column: record-based, access-control, WQ/RT, other.
struct FamilyRow {
  // Families that behave alike on all four kinds of panel share a row. An empty kind means that no
  // module exists for that column.
  std::vector<int> Families;
  const char* Kinds[4];
};

// Spreads the rows into one entry per family. A family missing from the map counts as having no
// module on any panel. If a family stood in two rows, the later one would silently win, so keep
// each in a single row.
std::map<int, std::array<std::string, 4>> ExpectedKinds() {
  std::vector<int> rilo;
  // The range includes both ends, which gives 23 families, 0x40 to 0x56.
  for (int f = 64; f <= 86; ++f) rilo.push_back(f);
  const FamilyRow rows[] = {
      {{1}, {"access", "", "", ""}},
      {{16, 23, 26, 176, 208, 210}, {"keypad", "keypad", "keypad", "keypad"}},
      {{17}, {"keypad", "keypad", "wqrt keypad", ""}},
      {{18}, {"access", "keypad", "wqrt keypad", "keypad"}},
      {{19}, {"keypad", "", "wqrt keypad", ""}},
      {{20, 29}, {"keypad", "keypad", "wqrt keypad", "keypad"}},
      {{21, 25, 129, 130, 160, 161, 192, 240}, {"extension", "extension", "extension", "extension"}},
      {{22}, {"", "", "bus", ""}},
      {{24, 97}, {"access", "access", "access", "access"}},
      {{27}, {"", "", "wqrt keypad", ""}},
      {{28, 30, 31, 214}, {"keypad", "keypad", "wqrt keypad", ""}},
      {{49, 50, 51, 53, 54, 55}, {"zone expander", "zone expander", "zone expander", "zone expander"}},
      {{52}, {"zone expander", "zone expander", "", ""}},
      {{57, 58}, {"receiver", "receiver", "receiver", "receiver"}},
      {{59}, {"receiver", "receiver", "rt receiver", ""}},
      {{60}, {"wqrt zone expander", "wqrt zone expander", "wqrt zone expander", "wqrt zone expander"}},
      {rilo, {"home automation", "home automation", "home automation", "home automation"}},
      {{112, 121}, {"bus", "bus", "bus", "bus"}},
      {{145, 148}, {"pgm expander", "pgm expander", "pgm expander", "pgm expander"}},
      {{212, 213}, {"", "touch-screen", "", ""}},
      {{224}, {"TCV47Module", "TCV47Module", "TCV47Module", "TCV47Module"}},
      {{225}, {"TCV48Module", "TCV48Module", "TCV48Module", "TCV48Module"}},
      {{32, 33, 35, 37, 39, 40, 41, 43, 45, 46}, {"pir", "pir", "pir", "pir"}},
  };
  std::map<int, std::array<std::string, 4>> kinds;
  for (const FamilyRow& row : rows)
    for (int family : row.Families) kinds[family] = {row.Kinds[0], row.Kinds[1], row.Kinds[2], row.Kinds[3]};
  return kinds;
}

// The call a kind makes for (family, version 3, revision 0x21) on a panel of firmware 5.10.
std::string ExpectedCall(const std::string& kind, int family, uint32_t panel) {
  const int v = 3, r = 0x21;
  if (kind == "keypad" || kind == "extension" || kind == "pgm expander") return kind + "(" + Args({family, v, r, panel}) + ")";
  if (kind == "access") {
    // The factory raises access modules on these two panels to at least version 4. As the version
    // here is fixed at 3, that always comes out as 4.
    const int version = (panel == 41251 || panel == 41325) ? 4 : v;
    return kind + "(" + Args({family, version, r, panel}) + ")";
  }
  if (kind == "wqrt keypad") return kind + "(" + Args({family, v, r, 5, 0x10}) + ")";
  if (kind == "bus") return kind + "(" + Args({family, 0, v, r, panel}) + ")";
  if (kind == "TCV47Module" || kind == "TCV48Module") return kind + "()";
  // The remaining kinds take only family, version and revision, so a new kind with other arguments
  // needs its own line above.
  return kind + "(" + Args({family, v, r}) + ")";
}

TEST(ModuleFactory, EveryCellOfTheFamilyTableReachesItsFactoryWithItsArguments) {
  RegisterFakeFactories();
  const auto kinds = ExpectedKinds();
  // Two panels per column where the column has several; the other column includes 0 and 45412.
  const std::pair<uint32_t, int> panels[] = {{173, 0},   {41216, 1}, {41250, 1}, {41251, 1}, {41325, 1},
                                             {42014, 2}, {42276, 2}, {44628, 2}, {44347, 3}, {41845, 3},
                                             {45412, 3}, {0, 3}};
  // Runs through every possible family byte, not just the listed ones, so a family that wrongly
  // produces a module is caught too.
  for (int family = 0; family < 256; ++family) {
    char code[8];
    // The family becomes two upper-case hex digits after the product group 00: family 10 gives
    // "000A". Four characters and the terminator fit easily in the buffer.
    std::snprintf(code, sizeof code, "00%.2X", family);
    for (const auto& [panel, column] : panels) {
      SCOPED_TRACE(std::string(code) + " on " + std::to_string(panel));
      gModuleCalls.clear();
      // There are two firmware pairs in this call: 3 and 0x21 belong to the module, while 5 and
      // 0x10 after the owner belong to the panel.
      auto module = CreateModule(code, nullptr, nullptr, 3, 0x21, panel, nullptr, 5, 0x10);
      const auto it = kinds.find(family);
      // An unlisted family and an empty cell both end up as an empty kind and are checked in the
      // same way.
      const std::string kind = it == kinds.end() ? std::string() : it->second[static_cast<size_t>(column)];
      // A null result is not enough: the log must be empty too, or a factory could have been
      // called and its module thrown away.
      if (kind.empty()) {
        EXPECT_EQ(module, nullptr);
        EXPECT_TRUE(gModuleCalls.empty());
        continue;
      }
      ASSERT_NE(module, nullptr);
      EXPECT_EQ(gModuleCalls, std::vector<std::string>{ExpectedCall(kind, family, panel)});
      // For group 00 the serial number and family type are the code without its first two
      // characters, so "0012" gives "12".
      EXPECT_EQ(module->SerialNo(), std::string(code + 2));
      EXPECT_EQ(module->FamilyType(), netmsg::AnsiToWide(code + 2));
      EXPECT_EQ(module->Version(), 3);
      EXPECT_EQ(module->Revision(), 0x21);
      EXPECT_EQ(module->PanelID(), panel);
    }
  }
}

TEST(ModuleFactory, CommonFieldsProductGroupsAndShortCodes) {
  RegisterFakeFactories();
  // Only the address of this variable matters; it shows that the owner pointer is passed through
  // unchanged.
  int owner = 0;
  // The wireless modules of the WQ/RT panels keep the placeholder serial and the whole code.
  gModuleCalls.clear();
  auto mg = CreateModule("A519", nullptr, nullptr, 2, 0x10, 42276, &owner, 0, 0);
  ASSERT_NE(mg, nullptr);
  // The code is split into two hex bytes, 0xA5 = 165 and 0x19 = 25, and revision 0x10 is logged as
  // 16.
  EXPECT_EQ(gModuleCalls, std::vector<std::string>{"mg(165,25,2,16,42276)"});
  EXPECT_EQ(mg->SerialNo(), "000000");
  EXPECT_EQ(mg->FamilyType(), u"A519");
  EXPECT_EQ(mg->ModuleOwner, &owner);

  // Mapping: kept on the panels that map their modules, else off with no image.
  const std::pair<uint32_t, bool> mapping[] = {{2, true},      {173, true},    {41216, true}, {41250, true},
                                               {41251, true},  {41325, true},  {42276, false}, {44347, false},
                                               {45412, false}, {0, false}};
  for (const auto& [panel, internal] : mapping) {
    // Family 0x10 is a keypad in every column of the family table, so a module comes back for each
    // panel and only the mapping differs.
    auto module = CreateModule("0010", nullptr, nullptr, 1, 0, panel, nullptr, 0, 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->UseInternalMapping, internal) << panel;
    EXPECT_EQ(module->EepromManager().EEpromSize(), internal ? 64 : 0) << panel;
  }

  // Version 0 keeps what the class set.
  auto keepsVersion = CreateModule("0010", nullptr, nullptr, 0, 0x55, 173, nullptr, 0, 0);
  ASSERT_NE(keepsVersion, nullptr);
  // The revision passed in was 0x55, yet 0x77 stays: with version 0 the revision is ignored as
  // well.
  EXPECT_EQ(keepsVersion->Version(), 7);
  EXPECT_EQ(keepsVersion->Revision(), 0x77);

  // Access modules on 41251 and 41325 are made as version 4 at least; not on 41250.
  const std::tuple<uint32_t, uint8_t, std::string> access[] = {
      {41251, 3, "access(24,4,0,41251)"}, {41251, 4, "access(24,4,0,41251)"}, {41251, 5, "access(24,5,0,41251)"},
      {41325, 0, "access(24,4,0,41325)"}, {41250, 3, "access(24,3,0,41250)"}};
  for (const auto& [panel, version, call] : access) {
    gModuleCalls.clear();
    EXPECT_NE(CreateModule("0018", nullptr, nullptr, version, 0, panel, nullptr, 0, 0), nullptr);
    EXPECT_EQ(gModuleCalls, std::vector<std::string>{call});
  }

  // Other product groups, short and malformed codes.
  gModuleCalls.clear();
  // The family 0x10 would be valid, but the group is 01 and not 00, so no factory may be called.
  EXPECT_EQ(CreateModule("0110", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0), nullptr);
  EXPECT_EQ(CreateModule("00", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0), nullptr);   // family 0
  EXPECT_EQ(CreateModule("", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(gModuleCalls.empty());
  auto shortCode = CreateModule("001", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0);  // family 0x10
  ASSERT_NE(shortCode, nullptr);
  // The single digit counts as the high half of the family byte, but the serial number keeps the
  // text as it came, without padding.
  EXPECT_EQ(shortCode->SerialNo(), "1");

  EXPECT_TRUE(IsWirelessModule(0x21u));
  EXPECT_FALSE(IsWirelessModule(0x22u));
  // The low byte of 0x121 is 0x21, which is wireless. The answer is still false, so the whole
  // number is compared and not just its low byte.
  EXPECT_FALSE(IsWirelessModule(0x121u));

  // A factory not entered yet answers nil.
  ModuleFactories().CreateKeypad = nullptr;
  EXPECT_EQ(CreateModule("0010", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0), nullptr);
  // Puts the keypad factory back in the shared table for tests that run after this one.
  RegisterFakeFactories();
}

// ---- Catalogue

TEST(TypeCatalogue, EmptyListsAnswerTheDefaultTables) {
  // With no entries, the input and PGM figures come from built-in values per product, and a
  // product without one, such as 99, gives 0. Names have no such fallback and stay empty.
  const TModuleDefaultList modules;
  EXPECT_EQ(modules.GetModuleInfosInputMaximumFromProducID(52, 1, 0), 16);
  EXPECT_EQ(modules.GetModuleInfosInputMaximumFromProducID(0, 1, 0), 4);
  EXPECT_EQ(modules.GetModuleInfosInputMinimumFromProducID(0, 1, 0), 2);
  EXPECT_EQ(modules.GetModuleInfosPGMCountFromProducID(147, 1, 0), 4);
  EXPECT_EQ(modules.GetModuleInfosInputMinimumFromProducID(99, 1, 0), 0);
  EXPECT_EQ(modules.GetModuleNameFromProducID(52, 1, 0), u"");
  std::vector<std::u16string> labels{u"", u"door"};
  modules.GetModuleInfosPGMLabelsFromProducID(147, labels, 1, 0);
  // With no entry for the product, the labels are left alone, even the blank one. Compare the
  // filled list in the next test, where blanks are given names.
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"", u"door"}));
  const TPanelList panels;
  EXPECT_EQ(panels.GetPanelInfosFromProducID(173, 1, 0), nullptr);
  EXPECT_EQ(panels.GetPanelNameFromProducID(173), u"");
}

TEST(TypeCatalogue, ModuleRuleRunsRevisionsAndDefaults) {
  TModuleDefaultList modules;
  // Entries hold the revision in plain decimal while queries pass BCD. An entry of another product
  // comes first so that "first of the product" cannot be mistaken for first in the list.
  modules.Add(u"other", 0, 21, 2, 20, 0, u"", u"", u"", u"", u"", 0, 0, 0, u"", 0);
  modules.Add(u"r10", 0, 20, 2, 10, 0, u"", u"", u"", u"", u"", 0, 0, 0, u"", 0);
  modules.Add(u"r30", 0, 20, 2, 30, 0, u"", u"", u"", u"", u"", 0, 0, 0, u"", 0);
  modules.Add(u"v3", 0, 20, 3, 10, 0, u"", u"", u"", u"", u"", 0, 0, 0, u"", 0);
  modules.Add(u"solo", 0, 17, 2, 30, 0, u"", u"", u"", u"", u"", 0, 0, 0, u"", 0);
  // 0x25 is read as 25, which lies between 10 and 30 and gives r10. Compared as the raw number 37,
  // it would wrongly reach r30.
  EXPECT_EQ(modules.GetModuleNameFromProducID(20, 2, 0x25), u"r10");
  EXPECT_EQ(modules.GetModuleNameFromProducID(20, 2, 0x05), u"r10");  // start of the run
  EXPECT_EQ(modules.GetModuleNameFromProducID(20, 2, 0x30), u"r30");
  EXPECT_EQ(modules.GetModuleNameFromProducID(20, 2, 0x45), u"r30");
  EXPECT_EQ(modules.GetModuleNameFromProducID(20, 0, 0x99), u"r10");  // no version: first of the product
  // An unknown version does not fall back to another version of the same product.
  EXPECT_EQ(modules.GetModuleNameFromProducID(20, 9, 0x10), u"");
  EXPECT_EQ(modules.GetModuleInfosInputMinimumFromProducID(17, 2, 0x30), 0);  // exact: its own 0
  // Revision 10 lies below the only entry, 30. The name lookup would still settle for that entry,
  // but the figures then come from the defaults and not from its stored 0.
  EXPECT_EQ(modules.GetModuleInfosInputMinimumFromProducID(17, 2, 0x10), 1);  // run start: the default
  EXPECT_EQ(modules.GetModuleInfosInputMaximumFromProducID(17, 2, 0x40), 0);  // below: its own 0

  TModuleDefaultList withPGM;
  withPGM.Add(u"pgm", 0, 150, 1, 0, 0, u"", u"", u"", u"", u"", 0, 0, 0, u"", 3);
  std::vector<std::u16string> labels{u"", u"gate"};
  withPGM.GetModuleInfosPGMLabelsFromProducID(150, labels, 1, 0);
  // The entry's PGM count of 3 extends the list from two labels to three. Blank or new places get
  // a numbered name counted from 1, and the existing "gate" is kept.
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"PGM 1", u"gate", u"PGM 3"}));
}

TEST(TypeCatalogue, PanelRuleConsidersOnlyEntriesOfThatProductAndVersion) {
  TPanelList panels;
  panels.Add(u"a10", 0, 173, 4, 10, 0, u"", u"", u"", u"", u"", 0, 0, 0, 0);
  panels.Add(u"other", 0, 44347, 4, 5, 0, u"", u"", u"", u"", u"", 0, 0, 0, 0);  // between the matches
  panels.Add(u"a40", 0, 173, 4, 40, 0, u"", u"", u"", u"", u"", 0, 0, 0, 0);
  // The marker keeps "no entry found" apart from an entry whose name is empty.
  auto name = [&](uint32_t v, uint32_t r) {
    const TPanelInfos* info = panels.GetPanelInfosFromProducID(173, v, r);
    return info ? info->name : u"(nil)";
  };
  EXPECT_EQ(name(4, 0x40), u"a40");
  EXPECT_EQ(name(4, 0x30), u"a10");
  // The other product's revision 5 would be the nearest one below 8, so this fails if the search
  // ever stops filtering by product.
  EXPECT_EQ(name(4, 0x08), u"a10");  // nothing below: the first match, never the other product
  EXPECT_EQ(name(4, 0x99), u"a40");
  EXPECT_EQ(name(5, 0x10), u"(nil)");
  // By serial: the product from the first two characters, the revision as given.
  panels.Add(u"byserial", 0, 0xAD, 4, 0x10, 7, u"", u"", u"", u"", u"", 0, 0, 0, 0);
  // The leading space is skipped and AD is read as hex, 173. The revision is compared as it
  // stands, so 0x10 must equal the stored 0x10, with no BCD conversion as in the lookup by
  // product.
  ASSERT_NE(panels.GetPanelInfosFromVersion(" AD123456", 4, 0x10, 7), nullptr);
  // Entry a10 has this product, version and revision, but was added with 0 where 7 is asked for,
  // and byserial holds 16, not 10. Neither matches.
  EXPECT_EQ(panels.GetPanelInfosFromVersion("AD", 4, 10, 7), nullptr);
  EXPECT_EQ(panels.GetPanelInfosFromVersion("A", 4, 0x10, 7), nullptr);

  panels.SortByNameVersionRevision();
  EXPECT_EQ(panels.GetItem(0)->name, u"a10");
  // The order is now a10, a40, byserial, other, so the entry added second has moved to the end.
  EXPECT_EQ(panels.GetItem(3)->name, u"other");
}

TEST(TypeCatalogue, ModulesBySerialNumber) {
  TModuleDefaultList modules;
  // The model, here 5, must match as well as the product. This entry is found through the low byte
  // of its number: 0x49 is 73.
  modules.Add(u"m73", 0, 0x0149, 1, 0, 0, u"", u"", u"", u"", u"", 0, 0, 5, u"", 0);   // low byte 73
  modules.Add(u"m22", 0, 22, 1, 0, 0, u"", u"", u"", u"", u"", 0, 0, 5, u"", 0);
  modules.Add(u"m18", 0, 0x18, 1, 0, 0, u"", u"", u"", u"", u"", 0, 0, 6, u"", 0);
  auto name = [&](const std::string& serial, uint32_t moduleId, int32_t model) {
    const TModuleInfos* info = modules.GetModuleInfosFromSerialNo(serial, moduleId, model);
    return info ? info->name : u"(nil)";
  };
  // A serial that begins with 00 does not name its product directly: in these cases 0010 leads to
  // 73 and 00AB to 22. Any other start, such as 18, is read as the product in hex.
  EXPECT_EQ(name("00101234", 0, 5), u"m73");
  EXPECT_EQ(name("00AB1234", 0, 5), u"m22");
  EXPECT_EQ(name("18AB1234", 0, 6), u"m18");
  // All zeros count as no serial number, so the module id 22 and model 5 are not used, although
  // they would fit m22.
  EXPECT_EQ(name("000000", 22, 5), u"(nil)");
  EXPECT_EQ(name("00000000", 0, 5), u"(nil)");
  EXPECT_EQ(name("ABCDEF", 0x18, 6), u"m18");  // six characters: by module id and model
  EXPECT_EQ(name("1", 0, 5), u"(nil)");
  // Both outputs start with values that no lookup gives, so the checks show that a failed call
  // resets them too.
  uint32_t product = 99;
  std::u16string moduleName = u"x";
  EXPECT_EQ(modules.GetModuleInfosFromSerialNo("1", 0, 5, product, moduleName), foundation::E_FAIL);
  EXPECT_EQ(product, 0u);
  EXPECT_EQ(moduleName, u"");
  EXPECT_EQ(modules.GetModuleInfosFromSerialNo("00FF0000", 0, 9, product, moduleName), foundation::E_FAIL);
  // The product is worked out before the catalogue is searched. It is therefore reported even
  // though no entry has model 9 and the call fails, so callers must check the result and not the
  // product.
  EXPECT_EQ(product, 22u);
  EXPECT_EQ(modules.GetModuleInfosFromSerialNo("18AB1234", 0, 6, product, moduleName), 0);
  EXPECT_EQ(product, 0x18u);
  EXPECT_EQ(moduleName, u"m18");
}

}  // namespace panel::panel_types_test
