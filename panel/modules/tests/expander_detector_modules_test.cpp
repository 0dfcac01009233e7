// The KRN zone expanders, the detectors and the Rilo home-automation modules: their map
// tables, the module factory's choice of class, the images that
// tests/data/build_expander_detector_fixtures.py wrote from the layouts read into settings
// and written back, and the edge cases of their coding.
#include "panel/module_factory.h"
#include "panel/modules/module_site_services.h"
#include "panel/modules/pir_modules.h"
#include "panel/modules/rilo_modules.h"
#include "panel/modules/zone_expanders.h"
#include "panel/panel_base.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace panel::expander_detector_modules_test {

using Bytes = std::vector<uint8_t>;

// The folder comes from HRVS_TEST_DATA. Without that variable the path is relative to the working
// directory, so the tests then find their files only when started from the folder that holds
// expander_detector_modules.
std::string DataPath(const std::string& Name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  return std::string(dir ? dir : ".") + "/expander_detector_modules/" + Name;
}

// Opened in binary mode so that no platform translates line ends inside an image. A file that
// cannot be opened records a failure but does not stop the test: the caller gets an empty vector,
// and its later size checks fail as well.
Bytes FileBytes(const std::string& Name) {
  std::ifstream in(DataPath(Name), std::ios::binary);
  EXPECT_TRUE(in.good()) << Name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Returned by value, so a test can keep the image as it stood and go on changing the module.
Bytes FileImage(const TPanelModule& Module) { return Module.EepromManager().EEpromFile().Bytes(); }

// Goes through the real factory, so the class a test gets depends on version, revision and panel
// as well as on the code. The default panel, 173, is one for which modules map their own image;
// tests that want the other behaviour pass 42014.
TModulePtr Make(const std::string& Code, uint8_t Version, uint8_t Revision, uint32_t Panel = 173) {
  return CreateModule(Code, nullptr, nullptr, Version, Revision, Panel, nullptr, 0, 0);
}

// The factory hands back a base pointer, and this moves the ownership to a pointer of the class
// the test needs. A wrong class is reported and gives null. EXPECT is used because the ASSERT
// macros return without a value and cannot stand in a function that returns one.
template <class T>
std::unique_ptr<T> MakeAs(const std::string& Code, uint8_t Version, uint8_t Revision, uint32_t Panel = 173) {
  TModulePtr module = Make(Code, Version, Revision, Panel);
  auto* typed = dynamic_cast<T*>(module.get());
  EXPECT_NE(typed, nullptr) << Code;
  if (!typed) return nullptr;
  // Released only after the cast has succeeded. On the failing path above, the factory's pointer
  // still owns the module and destroys it.
  module.release();
  return std::unique_ptr<T>(typed);
}

// ---- The map tables -------------------------------------------------------------------------------

TEST(ExpanderDetectorMapTables, HoldEveryRowAndFindNamesWhateverTheirCase) {
  // The counts are exact, so adding or removing a row in either table means changing these numbers
  // too.
  EXPECT_EQ(ZoneExpanderMapTable().Count(), 70u);
  EXPECT_EQ(PIRModuleMapTable().Count(), 75u);
  // Rows no class reads stay in the tables.
  EXPECT_EQ(ZoneExpanderMapTable().Lookup("map_krnyv5_multipler8"), "002 001 0019 192");
  // This key and the lower-case one above are spelt in another case on purpose, to show that a
  // lookup ignores case. A key that is in no row gives an empty string rather than an error, as
  // the last lookup shows.
  EXPECT_EQ(PIRModuleMapTable().Lookup("MAP_OQX55_AIR_TRANSP_TOP"), "002 002 0069 255");
  EXPECT_EQ(PIRModuleMapTable().Lookup("Map_KF37_InfraredMaskBlast"), "001 001 0020 016");
  EXPECT_EQ(ZoneExpanderMapTable().Lookup("Map_YV51D_Unknown"), "");
  // The detectors' table is sorted by key.
  const auto rows = PIRModuleMapTable().Rows();
  // Of the order, only the two ends are checked. A new row that sorts before the first or after
  // the last name changes these expectations.
  EXPECT_STREQ(rows.front().Name, "Map_KF37_AntiMaskSensitivity");
  EXPECT_STREQ(rows.back().Name, "Map_PIRKRN_NonMovement");
}

// ---- The factory -------------------------------------------------------------------------------------

// A panel object of a product id, as the site manager would select it.
class TProductPanel : public THalvion_Panel {};

// The product id is set on the finished object because TProductPanel adds nothing of its own to
// tell one product from another.
auto PanelOfProduct(uint32_t Product) {
  auto panel = CreatePanelObject<TProductPanel>();
  panel->SetProductID(Product);
  return panel;
}

// Stands in for the site while the factory runs. It answers one question, which panel is selected,
// and counts how often that is asked. The read and write calls return -1, a failing HRESULT, so
// nothing under test can obtain data through them.
class TSelectedPanelServices : public IModuleSiteServices {
 public:
  THalvion_Panel* Panel = nullptr;
  int Asked = 0;
  THalvion_Panel* SelectedPanel() override {
    ++Asked;
    return Panel;
  }
  int32_t SelectedPanelItemNo() override { return 0; }
  foundation::HRESULT NXModuleReadDataEx(int32_t, const std::string&, uint32_t&, bool) override { return -1; }
  foundation::HRESULT NXModuleWriteDataEx(int32_t, const std::string&, uint32_t&) override { return -1; }
  foundation::HRESULT NXPanelReadDataGroup(void*, uint32_t&, uint32_t) override { return -1; }
  foundation::HRESULT NXPanelReadDataGroup(void*, uint32_t&, uint32_t, uint32_t) override { return -1; }
  foundation::HRESULT NXPanelWriteDataGroup(void*, uint32_t&, uint32_t) override { return -1; }
  foundation::HRESULT NXPanelWriteDataGroup(void*, uint32_t&, uint32_t, uint32_t) override { return -1; }
  foundation::HRESULT ReadLocatingServiceHost(std::string&) override { return -1; }
  void ClearOnLocateIPModule() override {}
};

// What the stub reports as selected: no panel (null), the panel with product id 173, or the one
// with product id 2. This is separate from the panel id passed to the factory, and a row may set
// the two differently.
enum TSelected { selNone, sel173, selOther };

// One call of the factory and the class it must give. The rows sit on both sides of the firmware
// borders: code 0020 changes class between revisions 153 and 154 of version 1, and code 0034
// between 5.59 and 5.60 and again at 6.0. Version 0 gives the same class as the latest firmware
// listed for these two codes. Code 0034 also depends on the panel: 5.60 gives no module for panels
// 2 and 42014.
struct TChainRow {
  const char* Code;
  uint8_t Version;
  uint8_t Revision;
  uint32_t Panel;
  TSelected Selected;
  const char* ClassName;  // nullptr: no module
};

// Panels: 173 the Solvanta, 2 the VU46, 42014 a WQ/RT panel. Rilo families are letters: 'S'
// is 0x53.
constexpr TChainRow kChain[] = {
    {"0031", 1, 0, 173, selNone, "TKRNYV2"},
    {"0031", 2, 0, 173, selNone, "TKRN6YV2"},
    {"0031", 3, 0, 173, selNone, nullptr},
    {"0032", 1, 0, 2, selNone, "TKRN6YC2"},
    {"0033", 1, 0, 42014, selNone, "TOBL4YV3"},
    {"0034", 0, 0, 173, selNone, "TOBL4YV5_V6_00"},
    {"0034", 1, 0, 173, selNone, "TOBL4YV5"},
    {"0034", 5, 59, 173, selNone, "TOBL4YV5"},
    {"0034", 5, 60, 173, selNone, "TOBL4YV5_V5_60"},
    {"0034", 6, 0, 173, selNone, "TOBL4YV5_V6_00"},
    {"0034", 7, 3, 41250, selNone, "TOBL4YV5_V6_00"},
    {"0034", 5, 60, 42014, selNone, nullptr},
    {"0034", 5, 60, 2, selNone, nullptr},
    {"0035", 1, 0, 173, selNone, "TYV5DIN"},
    {"0036", 1, 0, 173, selNone, "TYV59DIN"},
    {"0037", 1, 0, 173, selNone, "TYV51DIN"},
    {"0020", 1, 153, 173, selNone, "TKRN38"},
    {"0020", 1, 154, 173, selNone, "TKRN854"},
    {"0020", 0, 0, 173, selNone, "TKRN854"},
    {"0020", 2, 0, 42014, selNone, "TKRN854"},
    {"0021", 1, 0, 173, sel173, "TKRN39"},
    {"0021", 2, 0, 173, sel173, "TKRN861"},
    {"0021", 2, 1, 2, sel173, "TQMI39_V2"},
    {"0021", 2, 1, 173, selOther, "TKRN861"},
    {"0021", 2, 1, 173, selNone, "TKRN861"},
    {"0023", 1, 0, 173, selNone, "TKRN40"},
    {"0023", 3, 0, 173, selNone, "TKRN868"},
    {"0025", 1, 0, 173, selNone, "TKF36"},
    {"0027", 1, 0, 173, selNone, "TOQX55"},
    {"0028", 1, 0, 173, selNone, "TKF819"},
    {"0029", 1, 0, 173, selNone, "TKF812"},
    {"002B", 1, 0, 173, selNone, "TOQ52MX"},
    {"002D", 1, 0, 173, selNone, "TOQ54MX"},
    {"002E", 1, 0, 173, selNone, "TOQ54MW"},
    {"0022", 1, 0, 173, selNone, nullptr},
    {"002C", 1, 0, 173, selNone, nullptr},
    {"0053", 1, 0, 173, selNone, "TZCB2"},
    {"0041", 1, 0, 173, selNone, "TQM2"},
    {"0049", 9, 9, 42014, selNone, "TUA5S"},
    {"0056", 1, 0, 2, selNone, "TZSIN3"},
    {"0043", 1, 0, 173, selNone, nullptr},
    {"0057", 1, 0, 173, selNone, nullptr},
};

TEST(ExpanderDetectorChain, ProductCodeFirmwarePanelAndSelectedPanelPickTheClass) {
  const auto solvanta = PanelOfProduct(173);
  const auto other = PanelOfProduct(2);
  TSelectedPanelServices services;
  // The factory takes the selected panel from this global registration and not from an argument,
  // so the stub must be registered before the first module is made.
  SetModuleSiteServices(&services);
  for (const TChainRow& row : kChain) {
    SCOPED_TRACE(std::string(row.Code) + " v" + std::to_string(row.Version) + " r" + std::to_string(row.Revision) +
                 " panel " + std::to_string(row.Panel) + " selected " + std::to_string(row.Selected));
    // Both the selected panel and the counter are set afresh for each row, so that the count
    // checked below belongs to this row's single factory call.
    services.Panel = row.Selected == sel173 ? solvanta.get() : row.Selected == selOther ? other.get() : nullptr;
    services.Asked = 0;
    TModulePtr module = Make(row.Code, row.Version, row.Revision, row.Panel);
    if (!row.ClassName) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), row.ClassName);
    // Only a family-33 module from 2.1 asks for the selected panel.
    const bool asks = std::string(row.Code) == "0021" && row.Version >= 2 && row.Revision >= 1;
    EXPECT_EQ(services.Asked, asks ? 1 : 0);
    // A row with version 0 is left out because the module then reports the version of its class
    // instead of the numbers passed in. The next test covers that case.
    if (row.Version != 0) {
      EXPECT_EQ(module->Version(), row.Version);
      EXPECT_EQ(module->Revision(), row.Revision);
    }
  }
  // The stub is a local object, so it is unregistered before it goes out of scope; tests that run
  // later in the same process must not reach it.
  SetModuleSiteServices(nullptr);
}

// Passing 0.0 leaves the numbers the class starts with, so code 0034 reports 6.0 and a Rilo module
// reports version 1. Numbers that are passed replace them: 5.61 is reported as revision 61,
// although a TOBL4YV5_V5_60 made directly starts at 60.
TEST(ExpanderDetectorChain, FirmwareClassesCarryTheirVersionUntilTheFactoryKnowsTheModules) {
  TModulePtr v6 = Make("0034", 0, 0);
  EXPECT_EQ(v6->Version(), 6);
  EXPECT_EQ(v6->Revision(), 0);
  EXPECT_EQ(CreatePanelModule<TOBL4YV5_V5_60>()->Revision(), 60);
  TModulePtr rilo = Make("0041", 0, 0);
  EXPECT_EQ(rilo->Version(), 1);
  EXPECT_EQ(Make("0034", 5, 61)->Revision(), 61);
}

// ---- What each class makes -----------------------------------------------------------------------

struct TShapeRow {
  // The expected build of one model straight from the factory, before any fill. Interval ends are
  // inclusive: in a 48-byte image, 16 to 47 covers the last 32 bytes.
  const char* Code;
  uint8_t Version, Revision;
  int32_t ImageSize;
  int Inputs, PGMs, HardwareInputs;
  bool EventList;
  std::vector<std::pair<int32_t, int32_t>> Intervals;  // all broadcast
  const char16_t* Name;
};

TEST(ZoneExpanders, EachModelMakesItsItemsImageAndIntervals) {
  const TShapeRow rows[] = {
      {"0031", 1, 0, 32, 1, 0, 0, false, {}, u"KRN-YV2"},
      {"0031", 2, 0, 32, 1, 0, 0, false, {{16, 17}}, u"KRN6-YV2"},
      {"0032", 1, 0, 0, 0, 0, 0, false, {}, u"KRN6-YC2"},
      {"0033", 1, 0, 48, 8, 0, 0, false, {{16, 47}}, u"OBL4-YV3"},
      {"0034", 5, 59, 64, 8, 1, 0, true, {{16, 47}}, u"OBL4-YV5"},
      {"0034", 5, 60, 64, 8, 1, 8, true, {{16, 63}}, u"OBL4-YV5"},
      {"0034", 6, 0, 64, 8, 1, 8, true, {{16, 63}}, u"OBL4-YV5"},
      {"0035", 1, 0, 64, 8, 1, 0, true, {{16, 47}, {16, 31}}, u"YV5-DIN"},
      {"0036", 1, 0, 64, 16, 0, 0, false, {{16, 40}}, u"YV59-DIN"},
      {"0037", 1, 0, 64, 32, 0, 0, false, {{16, 58}}, u"YV51-DIN"},
  };
  for (const TShapeRow& row : rows) {
    SCOPED_TRACE(std::string(row.Code) + " " + std::to_string(row.Version) + "." + std::to_string(row.Revision));
    // The cast to the common expander class is part of the check: each model in the table,
    // including the one without inputs or image, has to derive from it.
    auto module = MakeAs<TKRNZoneExpander>(row.Code, row.Version, row.Revision);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ModuleName(), row.Name);
    EXPECT_EQ(module->EepromManager().EEpromSize(), row.ImageSize);
    EXPECT_EQ(module->InputList().Count(), row.Inputs);
    EXPECT_EQ(module->PGMList().Count(), row.PGMs);
    for (int k = 0; k < module->PGMList().Count(); ++k)
      EXPECT_EQ(module->PGMList().GetItem(k)->ClassName(), "TOBL4YV5_PGM");
    // The event list exists only from TOBL4YV5 down, so another class counts as having none. The
    // rows expecting true for 0035 therefore also require that its class derives from TOBL4YV5.
    // The hardware inputs below work the same way with TOBL4YV5_V5_60, from which the 6.0 class
    // has to derive.
    const auto* yv5 = dynamic_cast<const TOBL4YV5*>(module.get());
    EXPECT_EQ(yv5 && yv5->EventList(), row.EventList);
    const auto* v560 = dynamic_cast<const TOBL4YV5_V5_60*>(module.get());
    EXPECT_EQ(v560 ? v560->HardwareInputList().Count() : 0, row.HardwareInputs);
    // Fatal on a mismatch, because the loop below indexes the address list by the expected number
    // of intervals.
    ASSERT_EQ(module->AddressList().Count(), static_cast<int>(row.Intervals.size()));
    for (size_t k = 0; k < row.Intervals.size(); ++k) {
      const TAddressInterval* interval = module->AddressList().GetItem(static_cast<int>(k));
      EXPECT_EQ(interval->StartAddress, row.Intervals[k].first);
      EXPECT_EQ(interval->EndAddress, row.Intervals[k].second);
      EXPECT_TRUE(interval->ToBroadcast);
    }
  }
  // Made without the factory, so the type comes from the class alone. It has no leading zeros:
  // "31" here against the product code "0031" in the table.
  EXPECT_EQ(CreatePanelModule<TKRNYV2>()->FamilyType(), u"31");
}

// ---- The goldens ----------------------------------------------------------------------------------

struct TPropLine {
  // One setting in a fixture: the value the image must decode to and, where given, another value
  // to write in its place. Offset and Mask name the single image byte and the bits in it that
  // writing Alt may change.
  std::string Path;
  int64_t Value = 0;
  std::optional<int64_t> Alt;
  int Offset = 0;
  uint8_t Mask = 0;
};

struct TModuleLine {
  // A module that the fixture's image is to be loaded into, with the class the factory must choose
  // for it.
  std::string Code;
  int Version = 0, Revision = 0;
  std::string ClassName;
};

struct TFixture {
  // One image and one list of settings can serve several modules, so a layout shared by several
  // classes is written down once.
  Bytes Image;
  std::vector<TModuleLine> Modules;
  std::vector<TPropLine> Props;
};

// Reads the image from the .bin file and the expectations from the .props file of the same name. A
// line starting with "# module " names a module; any other line is taken as a setting with five
// fields: path, value, alternative, offset and mask. An empty line is not allowed, since its
// missing alternative would make std::stoll throw.
TFixture LoadFixture(const std::string& Name) {
  TFixture f;
  f.Image = FileBytes(Name + ".bin");
  std::ifstream in(DataPath(Name + ".props"));
  EXPECT_TRUE(in.good()) << Name;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    if (line.rfind("# module ", 0) == 0) {
      std::string hash, word;
      TModuleLine m;
      words >> hash >> word >> m.Code >> m.Version >> m.Revision >> m.ClassName;
      f.Modules.push_back(m);
      continue;
    }
    TPropLine p;
    std::string alt;
    // Read as an int because extracting into a uint8_t takes one character, not a number: the text
    // 16 would give the code of '1', which is 49. The numbers in the file are decimal.
    int mask = 0;
    words >> p.Path >> p.Value >> alt >> p.Offset >> mask;
    // A dash means that the setting is only read and is never changed by the golden test.
    if (alt != "-") p.Alt = std::stoll(alt);
    p.Mask = static_cast<uint8_t>(mask);
    f.Props.push_back(p);
  }
  return f;
}

// A uniform way to read and write a setting as an integer, whatever its real type, with enums as
// their ordinals and booleans as 0 or 1. Both functions are empty when the setting was not found,
// so Get has to be tested before it is called.
struct TAccess {
  std::function<int64_t()> Get;
  std::function<void(int64_t)> Set;
};

// Finds a setting by name in the object's runtime class information. A null object, an unknown
// name or a property lacking an ordinal getter or setter gives an empty TAccess. The functions
// keep the bare object pointer and are valid only while that object lives.
TAccess PropAccess(netmsg::TPersistent* Object, const std::string& Name) {
  const netmsg::TPropInfo* prop = Object ? Object->ClassInfo().FindProp(Name) : nullptr;
  if (!prop || !prop->GetOrd || !prop->SetOrd) return {};
  return {[=] { return prop->GetOrd(*Object); }, [=](int64_t v) { prop->SetOrd(*Object, v); }};
}

template <class O, class V>
TAccess FieldAccess(O* Object, V (O::*Get)() const, void (O::*Set)(V)) {
  // For accessor pairs that pass by value. The class O is deduced from the object and from both
  // member pointers, and these must agree; this is why callers cast to the base class that
  // declares an accessor.
  return {[=] { return static_cast<int64_t>((Object->*Get)()); },
          [=](int64_t v) { (Object->*Set)(static_cast<V>(v)); }};
}

template <class O, class V>
TAccess FieldAccess(O* Object, const V& (O::*Get)() const, void (O::*Set)(const V&)) {
  // The counterpart for accessors that return and take a const reference. V is the plain type
  // here, so the cast makes a temporary that lives for the length of the setter call. A pair that
  // mixes the two styles matches neither overload.
  return {[=] { return static_cast<int64_t>((Object->*Get)()); },
          [=](int64_t v) { (Object->*Set)(static_cast<V>(v)); }};
}

// EventVal is declared in the base class TPGMEvent, hence the cast for that one field. An unknown
// field name gives an empty TAccess, which ExpectProps reports with its path.
TAccess EventAccess(TKRN_PGMEvent* Event, const std::string& Field) {
  if (Field == "EventVal") return FieldAccess(static_cast<TPGMEvent*>(Event), &TPGMEvent::EventVal, &TPGMEvent::SetEventVal);
  if (Field == "EventFeatureVal") return FieldAccess(Event, &TKRN_PGMEvent::EventFeatureVal, &TKRN_PGMEvent::SetEventFeatureVal);
  if (Field == "EventRangeStart") return FieldAccess(Event, &TKRN_PGMEvent::EventRangeStart, &TKRN_PGMEvent::SetEventRangeStart);
  if (Field == "EventRangeEnd") return FieldAccess(Event, &TKRN_PGMEvent::EventRangeEnd, &TKRN_PGMEvent::SetEventRangeEnd);
  if (Field == "Disabled") return FieldAccess(Event, &TKRN_PGMEvent::Disabled, &TKRN_PGMEvent::SetDisabled);
  return {};
}

TAccess PGMAccess(TTimed_PGM* PGM, const std::string& Field) {
  // Null is expected here: Resolve passes it when the module has no output or when its first
  // output is not a timed one.
  if (!PGM) return {};
  if (Field == "PGM_Timer") return FieldAccess(static_cast<TPanel_PGM*>(PGM), &TPanel_PGM::PGM_Timer, &TPanel_PGM::SetPGM_Timer);
  if (Field == "PGMBaseTime")
    return FieldAccess(static_cast<TPanel_PGM*>(PGM), &TPanel_PGM::PGMBaseTime, &TPanel_PGM::SetPGMBaseTime);
  if (Field == "PGM_Timed") return FieldAccess(PGM, &TTimed_PGM::PGM_Timed, &TTimed_PGM::SetPGM_Timed);
  if (Field == "PGM_Normally_closed")
    return FieldAccess(static_cast<TNormallyClosed_PGM*>(PGM), &TNormallyClosed_PGM::PGM_Normally_closed,
                       &TNormallyClosed_PGM::SetPGM_Normally_closed);
  return {};
}

// These settings are plain byte fields, so they are reached through member pointers and not
// through the class information. Set stores straight into the field, past any setter, and keeps
// the low eight bits of the value.
TAccess OQX55FieldAccess(TOQX55* Module, const std::string& Name) {
  static const std::map<std::string, uint8_t TOQX55::*> fields = {
      {"FMenuColor", &TOQX55::FMenuColor},
      {"FAlarmCondition", &TOQX55::FAlarmCondition},
      {"FAntiMaskMode", &TOQX55::FAntiMaskMode},
      {"FAntiMaskResponseTime", &TOQX55::FAntiMaskResponseTime},
      {"FPIRSecurityLevel", &TOQX55::FPIRSecurityLevel},
      {"FPIRPetImmunity", &TOQX55::FPIRPetImmunity},
      {"FOutputRelay2Polarity", &TOQX55::FOutputRelay2Polarity},
      {"FOutputRelay3Polarity", &TOQX55::FOutputRelay3Polarity},
      {"FLanguage", &TOQX55::FLanguage},
      {"FSeeTrue", &TOQX55::FSeeTrue},
      {"FDisplayOnOff", &TOQX55::FDisplayOnOff}};
  const auto it = fields.find(Name);
  if (!Module || it == fields.end()) return {};
  uint8_t TOQX55::*field = it->second;
  return {[=] { return static_cast<int64_t>(Module->*field); },
          [=](int64_t v) { Module->*field = static_cast<uint8_t>(v); }};
}

// The setting a fixture line names.
TAccess Resolve(TPanelModule& Module, const std::string& Path) {
  // A path is either a plain name, meaning a setting of the module itself, or a part and a field
  // joined by a dot. The part picks the object: Input and HW with a number, PGM, and Act or Deact
  // for the two events of the output. A numbered part that the module's class does not offer falls
  // through to the property lookup at the end.
  const size_t dot = Path.find('.');
  const std::string head = Path.substr(0, dot);
  const std::string field = dot == std::string::npos ? std::string() : Path.substr(dot + 1);
  // Fixture lines can name only the first output. The pointer stays null when the list is empty or
  // the output is of another kind, and the Act and Deact branches test for that before using it.
  auto* pgm = Module.PGMList().Count() > 0 ? dynamic_cast<TTimed_PGM*>(Module.PGMList().GetItem(0)) : nullptr;
  if (head.rfind("Input", 0) == 0)
    if (auto* expander = dynamic_cast<TKRNZoneExpander*>(&Module))
      return PropAccess(expander->GetInput(std::stoi(head.substr(5)) - 1), field);
  if (head.rfind("HW", 0) == 0)
    if (auto* v560 = dynamic_cast<TOBL4YV5_V5_60*>(&Module))
      return PropAccess(v560->HardwareInputList().GetItem(std::stoi(head.substr(2)) - 1), field);
  if (head == "PGM") return PGMAccess(pgm, field);
  if (head == "Act" && pgm) return EventAccess(&pgm->PGM_EventActivation(), field);
  if (head == "Deact" && pgm) return EventAccess(&pgm->PGM_EventDeActivation(), field);
  if (head.rfind("Pattern", 0) == 0)
    if (auto* v6 = dynamic_cast<TOBL4YV5_V6_00*>(&Module)) {
      // Not shifted, unlike the inputs: resistor patterns are numbered from 1 to 8 in the module
      // as well, so "Pattern4" passes 4.
      const int idx = std::stoi(head.substr(7));
      return {[=] { return static_cast<int64_t>(v6->GetResistorPattern(idx)); },
              [=](int64_t v) { v6->SetResistorPattern(idx, static_cast<TYV5ResistorPatternOptions>(v)); }};
    }
  // Both letters are tested so that "FLanguage" goes to the raw fields while a name like
  // "FamilyType" stays with the properties. The cast is needed because isupper is undefined for a
  // negative char.
  if (head.rfind("F", 0) == 0 && head.size() > 1 && std::isupper(static_cast<unsigned char>(head[1])))
    return OQX55FieldAccess(dynamic_cast<TOQX55*>(&Module), head);
  return PropAccess(&Module, Path);
}

// Gives a fresh module decoded from an image: the factory makes it, the image goes into its EEPROM
// file, and FillModule turns the bytes into settings. The image has to be exactly as long as the
// module's EEPROM, so a fixture that suits a different size is reported here.
TModulePtr FilledFrom(const TModuleLine& Line, const Bytes& Image) {
  TModulePtr module = Make(Line.Code, static_cast<uint8_t>(Line.Version), static_cast<uint8_t>(Line.Revision));
  EXPECT_NE(module, nullptr);
  if (!module) return nullptr;
  EXPECT_EQ(module->ClassName(), Line.ClassName);
  EXPECT_EQ(module->EepromManager().EEpromSize(), static_cast<int32_t>(Image.size()));
  module->EepromManager().EEpromFile().SetBytes(Image);
  module->FillModule();
  return module;
}

// With Changed null, each setting must hold its fixture value. Otherwise the setting at Changed's
// path must hold its alternative and the rest stay as they were, so Changed may only be a line
// that has an Alt. The ASSERT leaves this function but not the calling test.
void ExpectProps(TPanelModule& Module, const std::vector<TPropLine>& Props, const TPropLine* Changed) {
  for (const TPropLine& p : Props) {
    TAccess access = Resolve(Module, p.Path);
    ASSERT_TRUE(access.Get) << p.Path;
    const int64_t expected = Changed && Changed->Path == p.Path ? *Changed->Alt : p.Value;
    EXPECT_EQ(access.Get(), expected) << p.Path;
  }
}

class Goldens : public ::testing::TestWithParam<const char*> {};

TEST_P(Goldens, FillIntoTheWrittenSettingsAndAnUpdateChangesOnlyTheChangedSettingsBits) {
  const TFixture f = LoadFixture(GetParam());
  ASSERT_FALSE(f.Modules.empty());
  for (const TModuleLine& line : f.Modules) {
    SCOPED_TRACE(line.ClassName);
    TModulePtr module = FilledFrom(line, f.Image);
    ASSERT_NE(module, nullptr);
    ExpectProps(*module, f.Props, nullptr);
    // Unchanged settings write the image back as it was.
    module->UpdateModule();
    EXPECT_EQ(FileImage(*module), f.Image);

    for (const TPropLine& p : f.Props) {
      if (!p.Alt) continue;
      SCOPED_TRACE(p.Path);
      // Starts again from the original image for each setting, so that changes do not add up and a
      // difference can be traced to a single setter.
      TModulePtr changed = FilledFrom(line, f.Image);
      Resolve(*changed, p.Path).Set(*p.Alt);
      changed->UpdateModule();
      const Bytes after = FileImage(*changed);
      ASSERT_EQ(after.size(), f.Image.size());
      bool any = false;
      for (size_t i = 0; i < after.size(); ++i) {
        // XOR leaves exactly the bits that differ. At the setting's own offset the mask is removed
        // first; everywhere else nothing is allowed. With mask 16, a difference of 0x10 passes and
        // 0x18 fails, because a neighbouring bit moved too.
        const uint8_t diff = static_cast<uint8_t>(after[i] ^ f.Image[i]);
        any = any || diff != 0;
        EXPECT_EQ(diff & ~(static_cast<int>(i) == p.Offset ? p.Mask : 0), 0) << "byte " << i;
      }
      // Without this a setter or an update that did nothing would pass the loop above, since an
      // unchanged image has no forbidden differences.
      EXPECT_TRUE(any);
      // Closes the circle: the bytes just written must decode to the new value in another module
      // and leave the remaining settings alone. This catches a wrong code that still lies within
      // the mask.
      TModulePtr reread = FilledFrom(line, after);
      ExpectProps(*reread, f.Props, &p);
    }
  }
}

// Each name is the stem of a .bin and .props pair in the data folder. A new layout needs both
// files and its name in this list.
INSTANTIATE_TEST_SUITE_P(ExpandersAndDetectors, Goldens,
                         ::testing::Values("krn6yv2", "obl4yv3", "obl4yv5", "obl4yv5_v5_60", "obl4yv5_v6_00",
                                           "yv59din", "yv51din", "krn_detectors", "kf36", "kf819", "kf812", "oqx55",
                                           "oq52mx", "oq54mx", "oq54mw"));

// ---- Zone-expander coding -------------------------------------------------------------------------

TEST(ZoneExpanders, BaseTimeCodeThreeReadsAsFifteenMillisecondsAndIsWrittenBackAsZero) {
  auto yv3 = MakeAs<TOBL4YV3>("0033", 1, 0);
  Bytes image(48, 0);
  // Two bits per input: input 3 has bits 4 and 5, so 0x30 gives it code 3 and its neighbours code
  // 0.
  image[18] = 0b00110000;  // input 3: code 3
  yv3->EepromManager().EEpromFile().SetBytes(image);
  // Set to something else first, so that the 15 ms checked below must come from the fill and not
  // from a start value. Since the update writes the code for 15 ms, which is 0, code 3 does not
  // survive a read and a write.
  yv3->GetInput(2)->SetInputBaseTime(TInputBaseTime::ism1Minute);
  yv3->FillModule();
  EXPECT_EQ(yv3->GetInput(2)->InputBaseTime(), TInputBaseTime::ism15MS);
  yv3->UpdateModule();
  EXPECT_EQ(FileImage(*yv3)[18], 0);
}

TEST(ZoneExpanders, AnOutputEventOfFourZeroValuesIsDisabledAndADisabledEventWritesFourZeroBytes) {
  auto yv5 = MakeAs<TOBL4YV5>("0034", 2, 0);
  Bytes image(64, 0);
  // The events occupy four bytes each, activation at 21 to 24 and deactivation at 25 to 28. One
  // nonzero byte is enough to make an event enabled, while the untouched first four bytes make the
  // activation event disabled.
  image[25] = 9;  // deactivation event enabled
  yv5->EepromManager().EEpromFile().SetBytes(image);
  yv5->FillModule();
  auto* pgm = dynamic_cast<TTimed_PGM*>(yv5->PGMList().GetItem(0));
  EXPECT_TRUE(pgm->PGM_EventActivation().Disabled());
  EXPECT_FALSE(pgm->PGM_EventDeActivation().Disabled());
  pgm->PGM_EventDeActivation().SetEventFeatureVal(7);
  pgm->PGM_EventDeActivation().SetDisabled(true);
  pgm->PGM_EventActivation().SetEventVal(5);
  // 0x1FF does not fit into the event's single byte for the range end, and the image is expected
  // to hold 0xFF there.
  pgm->PGM_EventActivation().SetEventRangeEnd(0x1FF);
  pgm->PGM_EventActivation().SetDisabled(false);
  yv5->UpdateModule();
  const Bytes after = FileImage(*yv5);
  EXPECT_EQ(Bytes(after.begin() + 21, after.begin() + 29), (Bytes{5, 0, 0, 0xFF, 0, 0, 0, 0}));
  // The 7 set before disabling is gone from the object too, not just from the image, so enabling
  // the event again does not bring it back.
  EXPECT_EQ(pgm->PGM_EventDeActivation().EventFeatureVal(), 0);
}

TEST(ZoneExpanders, AnEOLNibbleOfFiveReadsAsATZWithoutEOLAndIsWrittenBackAsThree) {
  auto v560 = MakeAs<TOBL4YV5_V5_60>("0034", 5, 60);
  Bytes image(64, 0);
  // The high nibble of byte 48 belongs to the first hardware input. The value 5 decodes to the
  // same three flags as 3, and the update writes 3 for them, so the byte comes back as 0x30.
  image[48] = 0x50;
  v560->EepromManager().EEpromFile().SetBytes(image);
  v560->FillModule();
  const THardwareInput* input = v560->HardwareInputList().GetItem(0);
  EXPECT_FALSE(input->InputFollowPanelSetting());
  EXPECT_TRUE(input->InputATZ());
  EXPECT_FALSE(input->InputEOL());
  v560->UpdateModule();
  EXPECT_EQ(FileImage(*v560)[48], 0x30);
}

TEST(ZoneExpanders, WithoutAnImageTheEOLCodesAndPatternsDecodeAsZeroBytes) {
  // As the factory leaves a module of a panel that maps its modules itself.
  auto v6 = MakeAs<TOBL4YV5_V6_00>("0034", 6, 0);
  v6->UseInternalMapping = false;
  v6->EepromManager().SetEEpromSize(0);
  // This flag and the pattern below are set to values that zero bytes do not decode to. If the
  // fill skipped them for want of an image, the old values would still be there at the end.
  v6->HardwareInputList().GetItem(3)->SetInputFollowPanelSetting(false);
  v6->SetResistorPattern(4, TYV5ResistorPatternOptions::rp_Risco);
  int fills = 0;
  v6->OnFillModule = [&](TPanelModule*) { ++fills; };
  v6->FillModule();
  // The fill raises its event although there are no bytes to read, which leaves the owner of the
  // event a chance to supply the settings.
  EXPECT_EQ(fills, 1);
  EXPECT_TRUE(v6->HardwareInputList().GetItem(3)->InputFollowPanelSetting());
  EXPECT_EQ(v6->GetResistorPattern(4), TYV5ResistorPatternOptions::rp_Halvion);
}

TEST(ZoneExpanders, IndexesOutsideTheirRangeReadTheDefaultAndWriteNothing) {
  auto v6 = MakeAs<TOBL4YV5_V6_00>("0034", 6, 0);
  // Clears the mark so that the check after the loop shows only what the out-of-range setters did.
  v6->SetChanged(false);
  for (int idx : {0, 9, -1}) {
    v6->SetResistorPattern(idx, TYV5ResistorPatternOptions::rp_Other);
    EXPECT_EQ(v6->GetResistorPattern(idx), TYV5ResistorPatternOptions::rp_Halvion);
  }
  EXPECT_FALSE(v6->Changed());
  // Inputs are numbered from 0, so 8 is the first index past the end of the eight, while for the
  // patterns 8 is the last valid number. An input outside the range gives null, which a caller has
  // to expect.
  EXPECT_EQ(v6->GetInput(8), nullptr);
  EXPECT_EQ(v6->GetInput(-1), nullptr);
  v6->SetResistorPattern(8, TYV5ResistorPatternOptions::rp_Texecom);
  EXPECT_EQ(v6->GetResistorPattern(8), TYV5ResistorPatternOptions::rp_Texecom);
  EXPECT_TRUE(v6->Changed());
}

TEST(ZoneExpanders, InputListsSynchronisedFromAShorterListTakeTheCommonPart) {
  // Four items take over from two: the first two are overwritten, and the last keeps its own speed
  // of 44. The copy must stop at the end of the shorter list, and a count mismatch is no error.
  TInputList own;
  own.CreateItems(&TZE_Input::StaticClassInfo(), 4);
  TInputList shorter;
  shorter.CreateItems(&TZE_Input::StaticClassInfo(), 2);
  shorter.GetItem(0)->SetInputSpeed(11);
  shorter.GetItem(1)->SetInputBaseTime(TInputBaseTime::ism1Minute);
  own.GetItem(3)->SetInputSpeed(44);
  EXPECT_NO_THROW(own.SyncList(&shorter));
  EXPECT_EQ(own.GetItem(0)->InputSpeed(), 11u);
  EXPECT_EQ(own.GetItem(1)->InputBaseTime(), TInputBaseTime::ism1Minute);
  EXPECT_EQ(own.GetItem(3)->InputSpeed(), 44u);

  // The same rule for the hardware inputs, whose list is a class of its own, here with eight items
  // against one.
  TZoneExpanderInputList hardware;
  hardware.CreateItems(&THardwareInput::StaticClassInfo(), 8);
  TZoneExpanderInputList one;
  one.CreateItems(&THardwareInput::StaticClassInfo(), 1);
  one.GetItem(0)->SetInputEOL(true);
  EXPECT_NO_THROW(hardware.SyncList(&one));
  EXPECT_TRUE(hardware.GetItem(0)->InputEOL());
}

TEST(ZoneExpanders, KRN6YC2FillsAndUpdatesNothingAndRaisesNoEvent) {
  // The two ids stand for a panel whose modules map their own image and one whose modules do not;
  // this class has to stay silent in both cases.
  for (uint32_t panel : {173u, 42014u}) {
    TModulePtr yc2 = Make("0032", 1, 0, panel);
    int events = 0;
    // The three events get copies of one function that shares the counter by reference, so any one
    // of them firing would show.
    yc2->OnFillModule = yc2->OnUpdateModule = yc2->OnModuleFilled = [&](TPanelModule*) { ++events; };
    yc2->FillModule();
    yc2->UpdateModule();
    EXPECT_EQ(events, 0);
  }
}

TEST(ZoneExpanders, CopiesCarryTheirOwnSettings) {
  auto a = MakeAs<TYV51DIN>("0037", 1, 0);
  a->SetBatteryChargingCurrent(TYVBatteryCharging::zxbc850mA);
  a->SetACReportDelayTrouble(7);
  a->SetACReportDelayRestore(8);
  // Index 31 is the last of the 32 inputs, so the copy has to go through the whole list and not
  // just its beginning.
  a->GetInput(31)->SetInputSpeed(99);
  a->SetTamperRecognition(true);
  auto b = MakeAs<TYV51DIN>("0037", 1, 0);
  b->Assign(*a);
  EXPECT_EQ(b->BatteryChargingCurrent(), TYVBatteryCharging::zxbc850mA);
  EXPECT_EQ(b->ACReportDelayTrouble(), 7);
  EXPECT_EQ(b->ACReportDelayRestore(), 8);
  EXPECT_EQ(b->GetInput(31)->InputSpeed(), 99u);
  EXPECT_TRUE(b->TamperRecognition());

  auto c = MakeAs<TOBL4YV5_V6_00>("0034", 6, 0);
  c->SetResistorPattern(2, TYV5ResistorPatternOptions::rp_Siemens);
  c->HardwareInputList().GetItem(5)->SetInputATZ(true);
  // The source and the target are separate factory objects, so the pattern and the input flag
  // found in d can only have come through Assign. They cover the settings that the later firmware
  // classes add.
  auto d = MakeAs<TOBL4YV5_V6_00>("0034", 6, 0);
  d->Assign(*c);
  EXPECT_EQ(d->GetResistorPattern(2), TYV5ResistorPatternOptions::rp_Siemens);
  EXPECT_TRUE(d->HardwareInputList().GetItem(5)->InputATZ());
}

// ---- Detectors --------------------------------------------------------------------------------------

TEST(Detectors, WithoutInternalMappingAFillRaisesOnFillModuleOnceAndOnModuleFilledNever) {
  for (const char* code : {"0020", "0021", "0023", "0025", "0027", "0028", "0029", "002B", "002D", "002E"}) {
    SCOPED_TRACE(code);
    // Panel 42014 switches the internal mapping off. The detector then decodes nothing itself and
    // leaves the work to whoever handles OnFillModule and OnUpdateModule.
    TModulePtr detector = Make(code, 1, 0, 42014);
    ASSERT_NE(detector, nullptr);
    EXPECT_FALSE(detector->UseInternalMapping);
    int fills = 0, filled = 0, updates = 0;
    detector->OnFillModule = [&](TPanelModule*) { ++fills; };
    detector->OnModuleFilled = [&](TPanelModule*) { ++filled; };
    detector->OnUpdateModule = [&](TPanelModule*) { ++updates; };
    detector->FillModule();
    detector->UpdateModule();
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(updates, 1);
  }
}

TEST(Detectors, WithInternalMappingTheOQSeriesRaisesNoEventAndLeavesTheInheritedOptions) {
  for (const char* code : {"0027", "002B", "002D", "002E"}) {
    SCOPED_TRACE(code);
    auto detector = MakeAs<TPIRModule>(code, 1, 0);
    // Both options are switched on before a fill from zero bytes. If these classes decoded the
    // inherited options from the image, they would come back as false.
    detector->SetAlarmIndication(true);
    detector->SetTest_mode(true);
    const TEdgeProcessing edge = detector->EdgeProcessing();
    int events = 0;
    detector->OnFillModule = detector->OnModuleFilled = detector->OnUpdateModule = [&](TPanelModule*) { ++events; };
    detector->FillModule();  // a zero image
    detector->UpdateModule();
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(detector->AlarmIndication());
    EXPECT_TRUE(detector->Test_mode());
    if (std::string(code) == "0027") {
      EXPECT_EQ(detector->EdgeProcessing(), edge);
    }
  }
  // The KRN line runs the inherited fill: OnModuleFilled first.
  TModulePtr krn = Make("0020", 2, 0);
  int filled = 0;
  krn->OnModuleFilled = [&](TPanelModule*) { ++filled; };
  krn->FillModule();
  EXPECT_EQ(filled, 1);
}

TEST(Detectors, TheKRNLinesSharedBitIsDecidedByTheNonMovementSignal) {
  auto krn = MakeAs<TPIRKRNModule>("0023", 2, 0);
  Bytes image(32, 0);
  // Bit 3 of byte 16 is shared: reading sets both the pulse level and the non-movement signal from
  // it. The 5 in byte 17 is the code for the very low shield level.
  image[16] = 8;
  image[17] = 5;
  krn->EepromManager().EEpromFile().SetBytes(image);
  krn->FillModule();
  EXPECT_TRUE(krn->PulseSignalProcessingLevel());
  EXPECT_TRUE(krn->NonMovement_Signal());
  EXPECT_EQ(krn->ShieldLevel(), TShieldLevel::sl_Very_Low);
  krn->SetShieldLevel(TShieldLevel::sl_High);
  // A value outside the enum is ignored and the previous level stays, so the update below writes
  // 3, the code for high.
  krn->SetShieldLevel(static_cast<TShieldLevel>(4));
  EXPECT_EQ(krn->ShieldLevel(), TShieldLevel::sl_High);
  // The two settings that share the bit are made to disagree. The bit ends up cleared, so on
  // writing the non-movement signal wins and the pulse level has no say.
  krn->SetPulseSignalProcessingLevel(true);
  krn->SetNonMovement_Signal(false);
  krn->UpdateModule();
  EXPECT_EQ(FileImage(*krn)[16] & 8, 0);
  EXPECT_EQ(FileImage(*krn)[17], 3);
}

// One image byte into one setting, for the codings with fallbacks.
struct TByteRow {
  // Expected is the ordinal of the setting, since TAccess turns each type into an integer. Path is
  // resolved by the same rules as a fixture line.
  const char* Code;
  int Offset;
  uint8_t Byte;
  const char* Path;
  int64_t Expected;
};

TEST(Detectors, ImageBytesOutsideASettingsRangeReadAsItsFallback) {
  const TByteRow rows[] = {
      {"0028", 17, 0, "ShieldLevel", 0},           {"0028", 17, 9, "ShieldLevel", 0},
      {"0028", 17, 2, "ShieldLevel", 2},           {"0020", 17, 4, "ShieldLevel", 0},
      {"0025", 17, 12, "ShieldValue", 12},         {"0027", 33, 0, "MenuBrightness", 5},
      {"0027", 33, 6, "MenuBrightness", 5},        {"0027", 39, 0, "FPIRPetImmunity", 1},
      {"0027", 43, 2, "WallTamperInputDefinitionEnabled", 0},
      {"0027", 40, 7, "PIRCreepZoneSensivity", 5}, {"0027", 46, 2, "FLanguage", 1},
      {"002B", 16, 0x80, "AntiMaskResponseTime", 2}, {"002B", 18, 7, "PIRSensitivity", 1},
      {"002D", 18, 2, "PIRSensitivity", 2},        {"002D", 18, 9, "PIRSensitivity", 2},
      {"002E", 24, 4, "MWSensitivity", 4},         {"002E", 24, 5, "MWSensitivity", 2},
  };
  for (const TByteRow& row : rows) {
    SCOPED_TRACE(std::string(row.Code) + " " + row.Path + " byte " + std::to_string(row.Byte));
    TModulePtr detector = Make(row.Code, 1, 0);
    // The image is as long as the module says and zero except for the byte under test. Rows with a
    // valid byte stand beside the bad ones to show where the range ends: for 002E a microwave
    // sensitivity of 4 is kept, while 5 falls back to 2.
    Bytes image(static_cast<size_t>(detector->EepromManager().EEpromSize()), 0);
    image[static_cast<size_t>(row.Offset)] = row.Byte;
    detector->EepromManager().EEpromFile().SetBytes(image);
    detector->FillModule();
    TAccess access = Resolve(*detector, row.Path);
    ASSERT_TRUE(access.Get);
    EXPECT_EQ(access.Get(), row.Expected);
  }
}

TEST(Detectors, OQX55RelayConfigurationsTakeTheirCreepZoneFromTheSecondByte) {
  auto oqx = MakeAs<TOQX55>("0027", 1, 0);
  // One set of two members is split over two bytes: the alarm goes into byte 17 as 1, and the
  // creep zone goes into bit 0 of byte 18. Byte 18 is masked because only that bit is of interest
  // here.
  oqx->SetOutputRelay1Configuration({TOQX55RelayConfiguration::rcfgAlarm, TOQX55RelayConfiguration::rcfgCreepZone});
  oqx->UpdateModule();
  EXPECT_EQ(FileImage(*oqx)[17], 1);
  EXPECT_EQ(FileImage(*oqx)[18] & 1, 1);
  // Reading a configuration empties it through its setter first: the module is marked.
  oqx->SetChanged(false);
  oqx->FillModule();
  EXPECT_TRUE(oqx->Changed());
}

TEST(Detectors, NewDetectorsHoldTheirStartValuesAndCopiesCarryThem) {
  auto kf812 = MakeAs<TKF812>("0029", 1, 0);
  EXPECT_TRUE(kf812->AlarmLatch());
  EXPECT_EQ(kf812->Sensitivity(), TSensitivity::ts_Low);
  // Each value is moved away from what a new detector holds before copying, so a setting that
  // Assign left out would show in the copy.
  kf812->SetAlarmLatch(false);
  kf812->SetSensitivity(TSensitivity::ts_Regular);
  kf812->SetTamper_Recognition(true);
  kf812->SetAlarmIndication(true);
  auto copy = MakeAs<TKF812>("0029", 1, 0);
  copy->Assign(*kf812);
  EXPECT_FALSE(copy->AlarmLatch());
  EXPECT_EQ(copy->Sensitivity(), TSensitivity::ts_Regular);
  EXPECT_TRUE(copy->Tamper_Recognition());
  EXPECT_TRUE(copy->AlarmIndication());

  auto qmi = CreatePanelModule<TQMI39_V2>();
  qmi->SetShieldLevel_New(TShieldLevel_New::sln_High);
  // 2 is not a value of this enum: the setter drops it and the level stays high.
  qmi->SetShieldLevel_New(static_cast<TShieldLevel_New>(2));
  EXPECT_EQ(qmi->ShieldLevel_New(), TShieldLevel_New::sln_High);
  auto qmiCopy = CreatePanelModule<TQMI39_V2>();
  qmiCopy->Assign(*qmi);
  // The new shield level is not part of what Assign carries: the source holds high, yet the copy
  // keeps the normal level it started with.
  EXPECT_EQ(qmiCopy->ShieldLevel_New(), TShieldLevel_New::sln_Normal);

  auto oq52 = CreatePanelModule<TOQ52MX>();
  EXPECT_TRUE(oq52->LEDDisplayAlarm() && oq52->TamperRecognition() && oq52->PetImmunity());
  EXPECT_EQ(oq52->AntiMaskResponseTime(), TAntiMaskResponseTime::amrt_30sDefault);
  EXPECT_EQ(CreatePanelModule<TOQ54MX>()->EdgeProcessing(), TEdgeProcessing::ep_Single);
  // Made without the factory, so this is the size the class itself asks for. The factory can take
  // it away again for panels that do the mapping themselves.
  EXPECT_EQ(CreatePanelModule<TOQX55>()->EepromManager().EEpromSize(), 48);
}

// ---- Rilo modules ------------------------------------------------------------------------------------

TEST(RiloModules, ASwitchHoldsAZeroImageAndItsTwoIntervals) {
  TModulePtr zcb2 = TRiloModule::CreateRiloModule('S', 0, 0);
  ASSERT_NE(zcb2, nullptr);
  EXPECT_EQ(zcb2->ClassName(), "TZCB2");
  // The EEPROM file and the device copy checked below are separate buffers, and both start as
  // 32768 zero bytes.
  EXPECT_EQ(FileImage(*zcb2), Bytes(32768, 0));
  EXPECT_EQ(zcb2->EepromManager().EEpromDevice().Bytes(), Bytes(32768, 0));
  const TAddressIntervalList& list = zcb2->AddressList();
  EXPECT_EQ(list.BlockSize, 32);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0)->StartAddress, 32);
  // Interval bounds need not fit the block size: 32 to 3247 is 3216 bytes, which is 100 blocks of
  // 32 and a half one. The second interval is the one that is not broadcast.
  EXPECT_EQ(list.GetItem(0)->EndAddress, 3247);
  EXPECT_TRUE(list.GetItem(0)->ToBroadcast);
  EXPECT_EQ(list.GetItem(1)->StartAddress, 4096);
  EXPECT_EQ(list.GetItem(1)->EndAddress, 4351);
  EXPECT_FALSE(list.GetItem(1)->ToBroadcast);
  // A family letter without a class gives null, not an error, so callers have to test the result.
  EXPECT_EQ(TRiloModule::CreateRiloModule('C', 1, 0), nullptr);
  EXPECT_EQ(TRiloModule::CreateRiloModule('W', 1, 0), nullptr);
}

TEST(RiloModules, PastingBetweenControllersCopiesOnlyTheThreeIntervals) {
  TModulePtr from = TRiloModule::CreateRiloModule('A', 0, 0);
  TModulePtr to = TRiloModule::CreateRiloModule('A', 0, 0);
  ASSERT_EQ(from->AddressList().Count(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(from->AddressList().GetItem(k)->ToBroadcast);
  Bytes source(32768);
  // The pattern runs from 1 to 251 and never gives 0, so a copied byte can always be told from the
  // target's zeros. Its period does not divide any power of two, so data pasted at an offset
  // shifted by a block would show as well.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 251 + 1);
  from->EepromManager().EEpromFile().SetBytes(source);
  ASSERT_TRUE(to->PasteModuleProgramming(from.get()));
  const Bytes after = FileImage(*to);
  // Both ends belong to the interval. The gaps count as much as the contents: bytes 21120 to
  // 21151, for example, must stay zero in the target.
  const std::pair<size_t, size_t> intervals[] = {{16, 21119}, {21152, 22160}, {30464, 31744}};
  for (size_t i = 0; i < after.size(); ++i) {
    bool inside = false;
    for (const auto& [start, end] : intervals) inside = inside || (i >= start && i <= end);
    if (after[i] != (inside ? source[i] : 0)) {
      ADD_FAILURE() << "byte " << i;
      // One report is enough, since a wrong interval would otherwise produce thousands of
      // failures.
      break;
    }
  }
  // The argument is a temporary that lives until the end of the whole expression, so the bare
  // pointer is valid during the call.
  EXPECT_FALSE(to->PasteModuleProgramming(TRiloModule::CreateRiloModule('B', 0, 0).get()));
}

TEST(RiloModules, FillAndUpdateFollowTheInternalMappingSwitch) {
  TModulePtr mapped = Make("0054", 1, 0, 173);
  TModulePtr unmapped = Make("0054", 1, 0, 42014);
  // The counters are shared by both modules, so the numbers below are totals and do not tell by
  // themselves which module raised an event.
  int filled = 0, fills = 0, updates = 0;
  for (TPanelModule* module : {mapped.get(), unmapped.get()}) {
    module->OnModuleFilled = [&](TPanelModule*) { ++filled; };
    module->OnFillModule = [&](TPanelModule*) { ++fills; };
    module->OnUpdateModule = [&](TPanelModule*) { ++updates; };
    module->FillModule();
    module->UpdateModule();
  }
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(updates, 2);
  // For a panel that does its own mapping the factory leaves the module without an image, whereas
  // the switch made directly above holds 32768 bytes.
  EXPECT_EQ(unmapped->EepromManager().EEpromSize(), 0);
}

}  // namespace panel::expander_detector_modules_test
