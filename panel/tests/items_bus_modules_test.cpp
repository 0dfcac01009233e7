// Bus modules: the module root with its images, default file, intervals and inputs; the
// panel's input sets; LCD messages and macros; the readers on access modules with their
// stored forms (against streams assembled by hand, tests/data/build_item_stream_fixtures.py)
// and their trip through the programming data stream; the start-up class registry.
#include "panel/items/acm_readers.h"
#include "panel/items/module_inputs.h"
#include "panel/items/module_messages.h"
#include "panel/items/panel_macros.h"
#include "panel/items/panel_model_classes.h"
#include "panel/items/panel_module.h"

#include "netmsg/stream_errors.h"
#include "panel/data_stream_manager.h"
#include "panel/default_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "ds_test_support.h"
#include "dsm_test_support.h"

namespace panel {
namespace items_bus_modules_test {

using testing::Content;
using testing::DataPath;
using testing::Hex;
using testing::SaveRecordType;
using testing::SetContent;
using testing::Store;
using testing::TempFolder;

// ---- A module class as the module families write them ------------------------------------------

// 64-byte image sent in two intervals, 8 inputs. Records the order its hooks ran in.
class TTestModule : public TPanelModule {
  NX_CLASS(TTestModule, TPanelModule)
 public:
  // Public so that the tests can read which hooks ran, how often and in what order.
  std::vector<std::string> hooks;

  void InitEEpromSize() override {
    hooks.push_back("size");
    // The interval ends are inclusive: 0 to 3 and 40 to 47 together cover 12 of the 64 bytes. The
    // paste test counts on exactly these positions.
    EepromManager().SetEEpromSize(64);
    AddressList().AddAddressInterval(0, 3, true);
    AddressList().AddAddressInterval(40, 47, false);
  }
  void InitModuleInputs() override {
    hooks.push_back("inputs");
    // The count has to be set before the base hook runs, because that hook creates the inputs from
    // it.
    SetModuleInputCount(8);
    TPanelModule::InitModuleInputs();
  }
};

// Another class with the same image: pasting between the two classes is refused.
class TOtherModule : public TTestModule {
  // The hooks are inherited, so size, intervals and inputs equal those of the parent class, and
  // the class itself is the one thing a paste can object to.
  NX_CLASS(TOtherModule, TTestModule)
};

HRVS_DEFINE_CREATED_CLASS(TTestModule)
HRVS_DEFINE_CREATED_CLASS(TOtherModule)

TDynArray Pattern(size_t count, uint8_t first) {
  TDynArray bytes(count);
  // Byte k holds first + k, so a byte copied to the wrong place shows up as a wrong value.
  // Pattern(64, 100) runs from 100 to 163; past 255 the values would start again at 0.
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TDynArray FileImage(const TPanelModule& module) { return module.EepromManager().EEpromFile().Bytes(); }

TEST(ItemBusModules, CreatorRunsTheHooksOfTheModuleClassInOrder) {
  std::unique_ptr<TTestModule> module = CreatePanelModule<TTestModule>();
  // Comparing the whole vector checks three things at once: both hooks ran, each ran once, and the
  // size came before the inputs.
  EXPECT_EQ(module->hooks, (std::vector<std::string>{"size", "inputs"}));
  EXPECT_EQ(module->EepromManager().EEpromSize(), 64);
  EXPECT_EQ(module->EepromManager().EEpromFile().Size(), 64);
  EXPECT_EQ(module->ModuleInputs().Count(), 8);
  EXPECT_EQ(module->AddressList().Count(), 2);
  // The object root's own start values are not given to a module.
  EXPECT_TRUE(platform::IsNullGuid(module->Guid()));
  EXPECT_EQ(module->No, 0u);
  EXPECT_FALSE(module->UserHasAccess);
  EXPECT_EQ(module->WebPort, 80);
  EXPECT_EQ(module->CodePage, 1252);
  EXPECT_TRUE(module->UseInternalMapping);

  // Made by class name (a module list's new item, a list copy) it is made whole too.
  TModuleList modules;
  // The list creates its items from this class reference, so it must be set before AddNewItem for
  // the new module to be a TTestModule.
  modules.SetClassRef(&TTestModule::StaticClassInfo());
  auto* added = dynamic_cast<TTestModule*>(modules.AddNewItem());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->EepromManager().EEpromSize(), 64);
  EXPECT_EQ(added->ModuleInputs().Count(), 8);
  // The PGM list's owner is the module: an output's change reaches it.
  module->SetChanged(false);
  module->PGMList().CreateItems(&TPanel_PGM::StaticClassInfo(), 1);
  module->PGMList().GetItem(0)->SetChanged(true);
  EXPECT_TRUE(module->Changed());
}

TEST(ItemBusModules, FactoryDefaultComesFromTheDefaultFileAndKeepsTheIdentity) {
  TempFolder folder;
  ASSERT_TRUE(folder.Ok());
  const std::string file = folder.File("ZX16.dft");
  {
    // The inner block ends the writer's life before the module loads the file through a wrapper of
    // its own.
    TDefaultFileWrapper wrapper;
    wrapper.ProductID = "ZX16";
    wrapper.Data().SetBytes(Pattern(64, 100));
    wrapper.SaveToFile(file);
  }
  auto module = CreatePanelModule<TTestModule>();
  module->SetFamilyType(u"ZX16");
  int asked = 0;
  // The handler fills the stream only if the file loads and belongs to the sender's family.
  // Otherwise it leaves the stream empty, and LoadFactoryDefault takes that as "no default" and
  // returns false.
  module->OnGetDefaultEEprom = [&](TPanelModule* sender, TDSMemoryStream& defaults) {
    ++asked;
    TDefaultFileWrapper wrapper;
    int32_t code = 0;
    if (wrapper.LoadFromFile(file) && wrapper.IsValidDefaultFile(netmsg::WideToAnsi(sender->FamilyType()), code))
      defaults.CopyContent(wrapper.Data());
  };
  module->EepromManager().EEpromFile().SetBytes(Pattern(64, 1));

  EXPECT_TRUE(module->LoadFactoryDefault());
  EXPECT_EQ(asked, 1);
  TDynArray expected = Pattern(64, 100);
  // The first 16 bytes are the module's identity and outlive the reset. Bytes 0 to 15 therefore
  // stay 1 to 16, and byte 16 is already 116 from the default file. The temporary pattern lives
  // until the end of the statement, so its iterator is valid here.
  std::copy_n(Pattern(16, 1).begin(), 16, expected.begin());
  EXPECT_EQ(FileImage(*module), expected);

  // Another family's file gives no image: the file image is zero-filled.
  module->SetFamilyType(u"ZX32");
  // The file on disk is still the one for ZX16, so the product check in the handler fails. The
  // identity bytes are lost as well in this case: the image becomes 64 zeros.
  EXPECT_FALSE(module->LoadFactoryDefault());
  EXPECT_EQ(FileImage(*module), TDynArray(64, 0));

  // An image shorter than the identity: the missing identity bytes are 0.
  module->SetFamilyType(u"ZX16");
  // The image shrinks to two bytes. It must grow back to the full 64, with 7 and 8 kept, bytes 2
  // to 15 as 0 and the defaults from byte 16 on.
  module->EepromManager().EEpromFile().SetBytes({7, 8});
  EXPECT_TRUE(module->LoadFactoryDefault());
  expected = Pattern(64, 100);
  std::fill_n(expected.begin(), 16, 0);
  expected[0] = 7;
  expected[1] = 8;
  EXPECT_EQ(FileImage(*module), expected);

  // No handler is set on this module, and the outcome is the same as with a handler that finds
  // nothing: false and a zeroed image.
  TPanelModule bare;
  bare.EepromManager().SetEEpromSize(8);
  bare.EepromManager().EEpromFile().SetBytes(Pattern(8, 1));
  EXPECT_FALSE(bare.LoadFactoryDefault());
  EXPECT_EQ(FileImage(bare), TDynArray(8, 0));
}

TEST(ItemBusModules, PasteCopiesExactlyTheIntervals) {
  auto target = CreatePanelModule<TTestModule>();
  auto source = CreatePanelModule<TTestModule>();
  // 0xEE is 238, which the source pattern of 0 to 63 never contains, so an untouched byte can be
  // told from a copied one.
  target->EepromManager().EEpromFile().SetBytes(TDynArray(64, 0xEE));
  source->EepromManager().EEpromFile().SetBytes(Pattern(64, 0));
  // The device image of the source is filled too, to show that a paste leaves the target's device
  // image alone: it is still zeros afterwards.
  source->EepromManager().EEpromDevice().SetBytes(Pattern(64, 0));
  ASSERT_TRUE(target->PasteModuleProgramming(source.get()));
  TDynArray expected(64, 0xEE);
  for (int k = 0; k <= 3; ++k) expected[k] = static_cast<uint8_t>(k);
  for (int k = 40; k <= 47; ++k) expected[k] = static_cast<uint8_t>(k);
  EXPECT_EQ(FileImage(*target), expected);
  EXPECT_EQ(target->EepromManager().EEpromDevice().Bytes(), TDynArray(64, 0));

  // Intervals past either image, or ending before their start, copy what both images hold.
  target->AddressList().AddAddressInterval(60, 100, true);
  target->AddressList().AddAddressInterval(-5, 5, true);
  target->AddressList().AddAddressInterval(30, 20, true);
  target->EepromManager().EEpromFile().SetBytes(TDynArray(64, 0xEE));
  source->EepromManager().EEpromFile().SetBytes(Pattern(62, 0));
  ASSERT_TRUE(target->PasteModuleProgramming(source.get()));
  // The target was refilled before the second paste, so bytes left over from the first one cannot
  // satisfy this check.
  expected.assign(64, 0xEE);
  for (int k : {0, 1, 2, 3, 4, 5, 40, 41, 42, 43, 44, 45, 46, 47, 60, 61}) expected[k] = static_cast<uint8_t>(k);
  EXPECT_EQ(FileImage(*target), expected);

  // Another class, or none: refused, nothing changed.
  auto other = CreatePanelModule<TOtherModule>();
  // The refused source holds a different image from the target, so even a partial copy would show
  // in the comparison below.
  other->EepromManager().EEpromFile().SetBytes(Pattern(64, 0));
  EXPECT_FALSE(target->PasteModuleProgramming(other.get()));
  EXPECT_FALSE(target->PasteModuleProgramming(nullptr));
  EXPECT_EQ(FileImage(*target), expected);

  // Without intervals: bytes 15 to the end; 0 to 14 stay.
  TPanelModule plain;
  TPanelModule plainSource;
  plain.EepromManager().EEpromFile().SetBytes(TDynArray(32, 0xEE));
  plainSource.EepromManager().EEpromFile().SetBytes(Pattern(32, 0));
  ASSERT_TRUE(plain.PasteModuleProgramming(&plainSource));
  expected.assign(32, 0xEE);
  for (int k = 15; k < 32; ++k) expected[k] = static_cast<uint8_t>(k);
  EXPECT_EQ(FileImage(plain), expected);
}

TEST(ItemBusModules, CopyEEPromDataWritesFromTheStartOfEachImage) {
  TPanelModule module;
  module.EepromManager().SetEEpromSize(16);
  module.EepromManager().EEpromFile().SetBytes(TDynArray(16, 0xEE));
  module.EepromManager().EEpromDevice().SetBytes(TDynArray(16, 0xDD));
  // The images were read up to somewhere in the middle.
  module.EepromManager().EEpromFile().SetPosition(10);
  module.EepromManager().EEpromDevice().SetPosition(12);
  TDSMemoryStream file;
  TDSMemoryStream device;
  file.SetBytes(Pattern(5, 1));
  device.SetBytes(Pattern(3, 7));
  // The source stands at its end, where a plain read would deliver nothing. The copy has to take
  // its content from the beginning.
  file.SetPosition(5);
  // Both streams are required. With one missing the call returns before touching either image,
  // hence no mark.
  EXPECT_FALSE(module.CopyEEPromData(&file, nullptr));
  EXPECT_FALSE(module.Changed());
  ASSERT_TRUE(module.CopyEEPromData(&file, &device));
  EXPECT_TRUE(module.Changed());
  // The sources are shorter than the images and overwrite just the front: the file image starts
  // with 1 to 5 and keeps its other 11 bytes, so it is not cut to the length of the source.
  TDynArray expected(16, 0xEE);
  std::copy_n(Pattern(5, 1).begin(), 5, expected.begin());
  EXPECT_EQ(FileImage(module), expected);
  expected.assign(16, 0xDD);
  std::copy_n(Pattern(3, 7).begin(), 3, expected.begin());
  EXPECT_EQ(module.EepromManager().EEpromDevice().Bytes(), expected);
}

TEST(ItemBusModules, SettersMarkAndAnnounceAsEachPropertySays) {
  struct Case {
    const char* name;
    std::function<void(TPanelModule&)> set;
    bool marks;
  };
  // The GUID is made once, outside the table. Each setter runs twice, and creating it inside the
  // lambda would give a new value, and so a new mark, on the second run.
  const platform::Guid guid = platform::CreateGuid();
  // The last four rows store their value without marking the module. Someone adding a setter
  // should enter here which of the two kinds it is.
  const Case cases[] = {
      {"BusAddr", [](TPanelModule& m) { m.SetBusAddr("07"); }, true},
      {"Description", [](TPanelModule& m) { m.SetDescription(u"Hall"); }, true},
      {"Location", [](TPanelModule& m) { m.SetLocation(u"Cellar"); }, true},
      {"FamilyType", [](TPanelModule& m) { m.SetFamilyType(u"ZX16"); }, true},
      {"ModuleNo", [](TPanelModule& m) { m.SetModuleNo(3); }, true},
      {"ModuleName", [](TPanelModule& m) { m.SetModuleName(u"Zone expander"); }, true},
      {"ModuleLabel", [](TPanelModule& m) { m.SetModuleLabel(u"Garage"); }, true},
      {"SerialNo", [](TPanelModule& m) { m.SetSerialNo("12AB34CD"); }, true},
      {"ModuleInputCount", [](TPanelModule& m) { m.SetModuleInputCount(4); }, true},
      {"Missing", [](TPanelModule& m) { m.SetMissing(true); }, true},
      {"PanelID", [](TPanelModule& m) { m.SetPanelID(173); }, true},
      {"ModuleGUID", [&](TPanelModule& m) { m.SetModuleGUID(guid); }, true},
      {"Version", [](TPanelModule& m) { m.SetVersion(4); }, false},
      {"Revision", [](TPanelModule& m) { m.SetRevision(50); }, false},
      {"LCDModuleLabel", [](TPanelModule& m) { m.SetLCDModuleLabel(foundation::AnsiString("GARAGE")); }, false},
      {"IPAddress", [](TPanelModule& m) { m.SetIPAddress(u" 10.0.0.9 "); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPanelModule module;
    int labels = 0;
    std::string announced;
    // The label is held as UTF-16 but announced as a narrow string, which is why "Garage" is
    // compared without the u prefix further down.
    module.OnModuleLabelChanged = [&](TPanelModule*, const std::string& label) {
      ++labels;
      announced = label;
    };
    c.set(module);
    EXPECT_EQ(module.Changed(), c.marks);
    module.SetChanged(false);
    c.set(module);  // the same value again marks nothing
    EXPECT_FALSE(module.Changed());
    // The count covers both calls of the setter, so 1 also proves that setting the same label
    // again is not announced.
    EXPECT_EQ(labels, std::string(c.name) == "ModuleLabel" ? 1 : 0);
    if (labels) {
      EXPECT_EQ(announced, "Garage");
    }
  }
  TPanelModule module;
  // An address with visible text is stored as given, spaces included. The blank ones that follow
  // are ignored and do not clear it.
  module.SetIPAddress(u" 10.0.0.9 ");
  module.SetIPAddress(u"  \t ");
  module.SetIPAddress(u"");
  EXPECT_EQ(module.IPAddress(), u" 10.0.0.9 ");
}

TEST(ItemBusModules, QueriesAndEventsOfTheModule) {
  TPanelModule module;
  // Without a handler the module counts as not connected; with one, the answer is whatever the
  // handler writes into the flag.
  EXPECT_FALSE(module.IsModuleConnected());
  module.OnGetModuleStatus = [](TPanelModule*, bool& online) { online = true; };
  EXPECT_TRUE(module.IsModuleConnected());

  // The text is the serial number, " - " and the module name. The separator stays even when both
  // are empty.
  EXPECT_EQ(module.GetModuleComboBoxFormat(), u" - ");
  module.SetSerialNo("0A1B2C3D");
  module.SetModuleName(u"Keypad");
  EXPECT_EQ(module.GetModuleComboBoxFormat(), u"0A1B2C3D - Keypad");

  EXPECT_EQ(module.GetLanguageText(u"T12", u"Default"), u"Default");
  std::u16string answer = u"  ";
  module.OnTextLanguage = [&](TPanelModule*, const std::u16string& id, std::u16string& text) {
    // The handler receives an empty text and not the default, so it cannot tell what the fallback
    // would be. If it answers with blanks alone, the default is used.
    EXPECT_TRUE(text.empty());
    text = answer;
  };
  EXPECT_EQ(module.GetLanguageText(u"T12", u"Default"), u"Default");
  answer = u"Clavier";
  EXPECT_EQ(module.GetLanguageText(u"T12", u"Default"), u"Clavier");
  EXPECT_EQ(module.GetLanguageText(u"", u"Default"), u"Default");

  // FillModule with an image type: the type holds while the module fills, then returns.
  TEEpromFileType during = TEEpromFileType::eeFile;
  // The event fires while the module is being filled, which makes it the place to observe the
  // temporary image type. Before and after the call the type is eeFile.
  module.OnModuleFilled = [&](TPanelModule* m) { during = m->EepromManager().EEpromFileType(); };
  module.FillModule(TEEpromFileType::eeDevice);
  EXPECT_EQ(during, TEEpromFileType::eeDevice);
  EXPECT_EQ(module.EepromManager().EEpromFileType(), TEEpromFileType::eeFile);

  bool loaded = false;
  EXPECT_FALSE(module.LoadDefaultFile(nullptr));
  module.OnLoadDefaultFile = [&](void* sender, TPanelModule* m, bool& result) {
    // The address of answer merely serves as a recognisable sender: the handler must get back the
    // very pointer that was passed in, along with the module.
    loaded = sender == &answer && m == &module;
    result = true;
  };
  EXPECT_TRUE(module.LoadDefaultFile(&answer));
  EXPECT_TRUE(loaded);

  TModuleList modules;
  EXPECT_EQ(modules.GetModule(""), nullptr);
  modules.Add(CreatePanelModule<TPanelModule>());
  modules.Add(CreatePanelModule<TPanelModule>());
  modules.GetItem(1)->SetSerialNo("0A1B2C3D");
  EXPECT_EQ(modules.GetModule("0A1B2C3D"), modules.GetItem(1));
  // Serial numbers are compared with regard to case, so the lower-case spelling finds nothing.
  EXPECT_EQ(modules.GetModule("0a1b2c3d"), nullptr);
}

TEST(ItemBusModules, AssignCopiesWhatAModuleCarriesOver) {
  auto source = CreatePanelModule<TTestModule>();
  // The variable has no meaning of its own. Its address stands for the owner and the form, which
  // are copied as plain pointers.
  int owner = 0;
  source->ModuleOwner = &owner;
  source->FormRef = &owner;
  source->SetSerialNo("0A1B2C3D");
  source->SetModuleLabel(u"Garage");
  source->SetModuleGUID(platform::CreateGuid());
  source->Build = 9;
  source->CodePage = 1250;
  source->WebPort = 8080;
  source->SetIPAddress(u"10.0.0.9");
  source->EepromManager().EEpromFile().SetBytes(Pattern(64, 3));
  source->ModuleInputs().GetItem(2)->SetInputSpeed(5);
  int filled = 0;
  int labels = 0;
  source->OnModuleFilled = [&](TPanelModule*) { ++filled; };
  source->OnModuleLabelChanged = [&](TPanelModule*, const std::string&) { ++labels; };

  // Constructed directly, not through CreatePanelModule, so the hooks of the class have not run.
  // The two intervals and eight inputs found below must therefore have come from Assign.
  TTestModule target;
  target.Assign(*source);
  EXPECT_EQ(target.ModuleOwner, &owner);
  EXPECT_EQ(target.FormRef, &owner);
  EXPECT_EQ(target.SerialNo(), "0A1B2C3D");
  EXPECT_EQ(target.ModuleLabel(), u"Garage");
  EXPECT_EQ(target.WebPort, 8080);
  EXPECT_EQ(target.IPAddress(), u"10.0.0.9");
  EXPECT_EQ(FileImage(target), Pattern(64, 3));
  EXPECT_EQ(target.AddressList().Count(), 2);
  ASSERT_EQ(target.ModuleInputs().Count(), 8);
  EXPECT_EQ(target.ModuleInputs().GetItem(2)->InputSpeed(), 5);
  // The inputs are copies: equal values in objects of the target's own, so the source may be
  // destroyed without harming it.
  EXPECT_NE(target.ModuleInputs().GetItem(2), source->ModuleInputs().GetItem(2));
  // Not carried over: ModuleGUID, Build, CodePage, the label event.
  EXPECT_TRUE(platform::IsNullGuid(target.ModuleGUID()));
  EXPECT_EQ(target.Build, 0);
  EXPECT_EQ(target.CodePage, 1252);
  // The handler for the filled event is carried over, so filling the target raises the counter
  // that the source's handler captured. The label handler is left behind, and its counter stays 0.
  target.FillModule();
  EXPECT_EQ(filled, 1);
  target.SetModuleLabel(u"Shed");
  EXPECT_EQ(labels, 0);
}

// ---- Inputs and input sets ---------------------------------------------------------------------

TEST(ItemBusModules, InputSettersAndStartValues) {
  struct Case {
    const char* name;
    std::function<void(THardwareInput&)> set;
  };
  const Case cases[] = {
      {"InputSpeed", [](THardwareInput& i) { i.SetInputSpeed(3); }},
      {"InputATZ", [](THardwareInput& i) { i.SetInputATZ(true); }},
      {"InputName", [](THardwareInput& i) { i.SetInputName("Door"); }},
      {"InputNO", [](THardwareInput& i) { i.SetInputNO(6); }},
      {"ModuleSerial", [](THardwareInput& i) { i.SetModuleSerial(u"0A1B2C3D"); }},
      {"InputEOL", [](THardwareInput& i) { i.SetInputEOL(true); }},
      {"InputFollowPanelSetting", [](THardwareInput& i) { i.SetInputFollowPanelSetting(true); }},
      {"InputResistorPattern", [](THardwareInput& i) { i.SetInputResistorPattern(2); }},
      {"InactivityTimer", [](THardwareInput& i) { static_cast<TSolvanta_HardwareInput&>(i).SetInactivityTimer(30); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The derived class is used for each row for two reasons. The InactivityTimer row casts down
    // to it, and InputFollowPanelSetting starts as false here; on a plain THardwareInput it starts
    // as true, and setting it to true would mark nothing.
    TSolvanta_HardwareInput input;
    c.set(input);
    EXPECT_TRUE(input.Changed());
    input.SetChanged(false);
    c.set(input);
    EXPECT_FALSE(input.Changed());
  }
  THardwareInput plain;
  EXPECT_TRUE(plain.InputFollowPanelSetting());
  EXPECT_TRUE(plain.Visible);
  EXPECT_FALSE(platform::IsNullGuid(plain.Guid()));
  // The derived input turns several start values around: it does not follow the panel setting, is
  // not visible and has no GUID, while the plain input above has all three.
  TSolvanta_HardwareInput solvanta;
  EXPECT_FALSE(solvanta.InputFollowPanelSetting());
  EXPECT_FALSE(solvanta.Visible);
  EXPECT_FALSE(solvanta.UserHasAccess);
  EXPECT_TRUE(platform::IsNullGuid(solvanta.Guid()));
  TModuleInputs set;
  EXPECT_TRUE(platform::IsNullGuid(set.Guid()));
  EXPECT_FALSE(set.Visible);
  EXPECT_FALSE(set.UserHasAccess);
}

// A set of `count` hardware inputs for the module `guid`.
std::unique_ptr<TModuleInputs> InputSet(const platform::Guid& guid, int count) {
  auto set = std::make_unique<TModuleInputs>();
  set->ModuleGuid = guid;
  set->ModuleInputList().CreateItems(&THardwareInput::StaticClassInfo(), count);
  return set;
}

TEST(ItemBusModules, InputListWithTwoModulesServesClaimsAndQueries) {
  const platform::Guid keypad = platform::CreateGuid();
  const platform::Guid expander = platform::CreateGuid();
  TPanelInputList inputs;
  // The list takes over the sets from the temporary unique_ptr, so they are reached through
  // GetItem from here on.
  inputs.Add(InputSet(keypad, 2));
  inputs.Add(InputSet(expander, 8));
  inputs.Add(InputSet(expander, 3));  // a second set of the same module is never looked at
  foundation::TCustomHalvionObject zone;

  // The set is found by its GUID, and the second argument does not matter once that matches. The
  // result is the list inside the set, not a copy.
  EXPECT_EQ(inputs.GetModuleInputs(expander, u"ignored"), &inputs.GetItem(1)->ModuleInputList());
  EXPECT_EQ(inputs.GetModuleInputs(platform::CreateGuid(), u""), nullptr);
  // 8 and not 11: the three inputs of the second set with this GUID do not count.
  EXPECT_EQ(inputs.GetNbAvailableModuleInputs(expander), 8);
  EXPECT_EQ(inputs.GetNbAvailableModuleInputs(platform::CreateGuid()), 0);
  // Input numbers start at 1. With eight inputs, 0 and 9 are out of range and give no input, and 8
  // is the item at index 7.
  EXPECT_EQ(inputs.GetModuleInput(expander, 0), nullptr);
  EXPECT_EQ(inputs.GetModuleInput(expander, 8), inputs.GetItem(1)->ModuleInputList().GetItem(7));
  EXPECT_EQ(inputs.GetModuleInput(expander, 9), nullptr);
  EXPECT_EQ(inputs.GetModuleInput(platform::CreateGuid(), 1), nullptr);

  inputs.SetUsedModuleInput(expander, 1, true, &zone);
  // Numbers out of range are ignored without an error. The count of 7 further down shows that only
  // the claim on input 1 took effect.
  inputs.SetUsedModuleInput(expander, 0, true, &zone);
  inputs.SetUsedModuleInput(expander, 9, true, &zone);
  THardwareInput* first = inputs.GetModuleInput(expander, 1);
  EXPECT_TRUE(first->Used());
  EXPECT_TRUE(first->Changed());
  // The input remembers who claimed it by pointer. The releasing call at the end passes nullptr
  // and so clears this reference.
  EXPECT_EQ(first->RefObject, &zone);
  EXPECT_EQ(inputs.GetNbAvailableModuleInputs(expander), 7);
  EXPECT_EQ(inputs.GetFirstAvailableModuleInput(expander), inputs.GetModuleInput(expander, 2));
  EXPECT_FALSE(inputs.GetItem(2)->ModuleInputList().GetItem(0)->Used());

  // The keypad has two inputs, and claiming both leaves none to offer. This also shows that claims
  // are counted per module, since the expander still had seven.
  inputs.SetUsedModuleInput(keypad, 1, true, &zone);
  inputs.SetUsedModuleInput(keypad, 2, true, &zone);
  EXPECT_EQ(inputs.GetFirstAvailableModuleInput(keypad), nullptr);
  EXPECT_EQ(inputs.GetNbAvailableModuleInputs(keypad), 0);
  // A zone leaving releases its input.
  inputs.SetUsedModuleInput(keypad, 2, false, nullptr);
  EXPECT_EQ(inputs.GetFirstAvailableModuleInput(keypad), inputs.GetModuleInput(keypad, 2));
  EXPECT_EQ(inputs.GetModuleInput(keypad, 2)->RefObject, nullptr);
}

TEST(ItemBusModules, InputListsCopyAndSync) {
  THardwareInputList source;
  source.CreateItems(&TSolvanta_HardwareInput::StaticClassInfo(), 2);
  source.GetItem(0)->SetInputName("Front");
  source.GetItem(1)->SetInputName("Back");
  // CreateItems and the setters leave marks. Clearing the one on the second input gives SyncList
  // one item to take and one to skip.
  source.GetItem(1)->SetChanged(false);

  THardwareInputList mine;
  mine.CreateItems(&THardwareInput::StaticClassInfo(), 3);
  // SyncList takes values from source items that are marked and then clears their marks, so a
  // second call would take nothing new. The receiver is one item longer, and that raises no error
  // here.
  mine.SyncList(&source);
  EXPECT_EQ(mine.GetItem(0)->InputName(), "Front");
  EXPECT_FALSE(source.GetItem(0)->Changed());
  EXPECT_EQ(mine.GetItem(1)->InputName(), "");  // the source input was not marked changed

  // CopyList pays no attention to marks: "Back" arrives now although its input is unmarked, and
  // the items take the class of the source.
  mine.CopyList(&source);
  ASSERT_EQ(mine.Count(), 2);
  EXPECT_NE(dynamic_cast<TSolvanta_HardwareInput*>(mine.GetItem(1)), nullptr);
  EXPECT_EQ(mine.GetItem(1)->InputName(), "Back");

  TModuleInputs set;
  TModuleInputs other;
  other.ModuleGuid = platform::CreateGuid();
  other.ModuleSerialNo = u"0A1B2C3D";
  other.ModuleInputList().CreateItems(&THardwareInput::StaticClassInfo(), 2);
  other.ModuleInputList().GetItem(1)->SetInputEOL(true);
  // The address is noted before Assign to prove that the set keeps its list object and just
  // replaces the content, so pointers to the list stay valid.
  THardwareInputList* own = &set.ModuleInputList();
  set.Assign(other);
  EXPECT_EQ(&set.ModuleInputList(), own);
  EXPECT_EQ(set.ModuleGuid, other.ModuleGuid);
  EXPECT_EQ(set.ModuleSerialNo, u"0A1B2C3D");
  ASSERT_EQ(own->Count(), 2);
  EXPECT_TRUE(own->GetItem(1)->InputEOL());
  // The inputs themselves are copies as well; the two sets share none.
  EXPECT_NE(own->GetItem(1), other.ModuleInputList().GetItem(1));
}

// ---- LCD messages and macros -------------------------------------------------------------------

TEST(ItemBusModules, MessagesAreBornChangedAndCutToTheirLength) {
  TModuleMessage message;
  EXPECT_TRUE(message.Changed());
  EXPECT_EQ(message.MaxLength(), 16u);
  EXPECT_EQ(message.Offset(), -1);
  EXPECT_EQ(message.MessageType(), TModuleMessageType::msgNotDefined);
  message.SetMaxLength(4);
  // Six characters are cut to the four allowed at the moment the text is set. Lowering the limit
  // to 2 afterwards does not touch the text already held.
  message.SetText("Garage");
  EXPECT_EQ(message.Text(), "Gara");
  message.SetMaxLength(2);
  EXPECT_EQ(message.Text(), "Gara");
  message.SetChanged(false);
  message.SetText("Gara");  // the same text: no mark, but cut now
  EXPECT_FALSE(message.Changed());
  EXPECT_EQ(message.Text(), "Ga");

  TModuleMessage copy;
  // These two values are set on the receiver so that the end of the test can show Assign leaving
  // them alone, while text, length limit and type are replaced.
  copy.SetDefaultText("Zone");
  copy.SetOffset(40);
  message.SetMessageType(TModuleMessageType::msgArea);
  copy.Assign(message);
  EXPECT_EQ(copy.Text(), "Ga");
  EXPECT_EQ(copy.MaxLength(), 2u);
  EXPECT_EQ(copy.MessageType(), TModuleMessageType::msgArea);
  EXPECT_EQ(copy.DefaultText(), "Zone");
  EXPECT_EQ(copy.Offset(), 40);
}

TEST(ItemBusModules, MessageListsGiveTheirKindToTheMessagesTheyAdd) {
  TModuleDoorMessageList doors;
  // Adding zero messages is allowed and leaves the list empty.
  doors.AddMessages(0);
  EXPECT_EQ(doors.Count(), 0);
  doors.AddMessages(3);
  ASSERT_EQ(doors.Count(), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(doors.GetItem(k)->MessageType(), TModuleMessageType::msgDoor);

  // Added to a list that holds messages: the new ones take the kind, the old ones keep theirs.
  TModuleZoneMessageList zones;
  zones.AddMessages(2);
  // The first message gets a foreign kind, to be found unchanged after three more are added. The
  // loop below starts at 1 for that reason.
  zones.GetItem(0)->SetMessageType(TModuleMessageType::msgBusModuleLabel);
  zones.AddMessages(3);
  ASSERT_EQ(zones.Count(), 5);
  EXPECT_EQ(zones.GetItem(0)->MessageType(), TModuleMessageType::msgBusModuleLabel);
  for (int k = 1; k < 5; ++k) EXPECT_EQ(zones.GetItem(k)->MessageType(), TModuleMessageType::msgZone) << k;

  TModuleMessageList plain;
  plain.AddMessages(2);
  // The plain list has no kind to give, so its messages keep the value they are born with.
  EXPECT_EQ(plain.GetItem(1)->MessageType(), TModuleMessageType::msgNotDefined);
}

TEST(ItemBusModules, MacrosAndReadersSettersAndCopies) {
  TPanelMacroList macros;
  macros.CreateItems(&TPanelMacro::StaticClassInfo(), 3);
  // The macro index counts from 0 and matches the position, unlike the item numbers, which start
  // at 1.
  EXPECT_EQ(macros.GetItem(2)->MacroIndex, 2);
  TPanelMacro* macro = macros.GetItem(1);
  macro->SetChanged(false);
  macro->SetMacroUID(7);
  EXPECT_TRUE(macro->Changed());
  macro->SetChanged(false);
  macro->SetMacroLabel("Open gate");
  EXPECT_TRUE(macro->Changed());
  TPanelMacro other;
  other.MacroIndex = 9;
  // Macros refuse CopyFrom even from their own class and stay unchanged; Assign is the way to copy
  // them. It takes UID and label but leaves MacroIndex, as that belongs to the receiver's place:
  // it is still 9.
  EXPECT_FALSE(other.CopyFrom(macro));
  EXPECT_EQ(other.MacroUID(), 0);
  other.Assign(*macro);
  EXPECT_EQ(other.MacroUID(), 7);
  EXPECT_EQ(other.MacroLabel(), "Open gate");
  EXPECT_EQ(other.MacroIndex, 9);

  TPanelReader reader;
  EXPECT_EQ(reader.ReaderSerialNumber(), "00000000");
  // The reader's ID is its item number under another name, so setting it changes No and leaves no
  // mark, whereas the serial number does mark the reader.
  reader.SetReaderID(4);
  EXPECT_FALSE(reader.Changed());
  EXPECT_EQ(reader.No, 4u);
  reader.SetReaderSerialNumber("00A1B2C3");
  EXPECT_TRUE(reader.Changed());
}

// ---- Readers on access modules -----------------------------------------------------------------

TEST(ItemBusModules, ReaderEntriesComeWithFourReadersHoweverMade) {
  auto entry = CreateModelItem<TReaderOnACM>();
  // Loading from a stream knows a class by its name alone, so the entry made this way must be as
  // complete as one made by the template or by a list.
  const netmsg::TClassInfo* info = netmsg::FindClass("TReaderOnACM");
  ASSERT_NE(info, nullptr);
  std::unique_ptr<netmsg::TPersistent> byName = info->CreateInstance();
  TReaderOnACMList list;
  list.CreateItems(&TReaderOnACM::StaticClassInfo(), 1);
  // The vector borrows its pointers. The entry, byName and the list own the objects and must live
  // until the loop is done.
  const std::vector<const TReaderOnACM*> made_ways = {entry.get(), dynamic_cast<const TReaderOnACM*>(byName.get()),
                                                      list.GetItem(0)};
  for (const TReaderOnACM* made : made_ways) {
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->ACMReaderList().Count(), 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(made->ACMReaderList().GetItem(k)->ReaderSerialNumber(), "00000000");
      EXPECT_EQ(made->ACMReaderList().GetItem(k)->ReaderID(), static_cast<uint32_t>(k + 1));
    }
    // Giving the four readers their numbers and serials at creation must not leave the entry
    // looking edited.
    EXPECT_FALSE(made->Changed());
  }
}

TEST(ItemBusModules, ReaderListSetterCopiesOnlyWhileTheOwnListIsChanged) {
  auto entry = CreateModelItem<TReaderOnACM>();
  TACMReaderList given;
  given.CreateItems(&TPanelReader::StaticClassInfo(), 2);
  given.GetItem(1)->SetReaderSerialNumber("11223344");

  entry->SetACMReaderList(&given);  // the own list is not changed: nothing
  EXPECT_EQ(entry->ACMReaderList().Count(), 4);
  EXPECT_FALSE(entry->Changed());

  // Changing one reader marks the list that holds it. That mark is what opens the setter: the same
  // call with the same argument had no effect a moment ago.
  entry->ACMReaderList().GetItem(0)->SetReaderSerialNumber("99999999");
  ASSERT_TRUE(entry->ACMReaderList().Changed());
  entry->SetACMReaderList(&given);
  // The given list replaces the content in full, so the count falls from four to two.
  ASSERT_EQ(entry->ACMReaderList().Count(), 2);
  EXPECT_EQ(entry->ACMReaderList().GetItem(1)->ReaderSerialNumber(), "11223344");
  EXPECT_TRUE(entry->Changed());
  // The copy moves the mark upwards: the entry is now changed, while its list is unmarked and
  // ignores the next set until it is edited again.
  EXPECT_FALSE(entry->ACMReaderList().Changed());

  // Serial and reader list both reach the copy, including the shortened length of two.
  TReaderOnACM copy;
  entry->SetACMSerial("0A1B2C3D");
  copy.Assign(*entry);
  EXPECT_EQ(copy.ACMSerial(), "0A1B2C3D");
  ASSERT_EQ(copy.ACMReaderList().Count(), 2);
  EXPECT_EQ(copy.ACMReaderList().GetItem(1)->ReaderSerialNumber(), "11223344");
}

// Two entries: a new one, and one in use with a label and record index 7.
void FillEntries(TReaderOnACMList& entries) {
  entries.CreateItems(&TReaderOnACM::StaticClassInfo(), 2);
  TReaderOnACM* lobby = entries.GetItem(1);
  lobby->SetUsed(true);
  lobby->SetLabelObject(foundation::AnsiString("Lobby ACM"));
  lobby->RecordIndex = 7;
  lobby->SetACMSerial("0A1B2C3D");  // not stored in this form
  // The setters above left marks. Clearing them gives both users of this helper entries in the
  // same resting state before they are saved.
  entries.ResetChanged();
}

TEST(ItemBusModules, ReaderListsMatchTheAssembledStreams) {
  auto entry = CreateModelItem<TReaderOnACM>();
  // The bytes are compared as hex text so that a mismatch prints readably.
  EXPECT_EQ(Hex(testing::Saved(entry->ACMReaderList())), Hex(testing::ItemStreamFixture("acm_readers.bin")));
  TACMReaderList readers;
  testing::LoadBytes(readers, testing::ItemStreamFixture("acm_readers.bin"));
  EXPECT_EQ(readers.Count(), 4);

  TReaderOnACMList entries;
  FillEntries(entries);
  // One fixture serves both directions: saving must produce exactly these bytes, and loading them
  // must restore the entries. An error made alike in writing and reading would pass a mere round
  // trip but not this.
  const std::string golden = testing::ItemStreamFixture("readers_on_acm.bin");
  EXPECT_EQ(Hex(testing::Saved(entries)), Hex(golden));
  TReaderOnACMList read;
  testing::LoadBytes(read, golden);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_TRUE(read.GetItem(1)->Used());
  EXPECT_EQ(read.GetItem(1)->LabelObject().str(), "Lobby ACM");
  EXPECT_EQ(read.GetItem(1)->RecordIndex, 7u);
  EXPECT_EQ(read.GetItem(1)->ReaderOnACMNo(), 2u);
  // The serial set in FillEntries is missing after loading because this form does not store it.
  // The four readers are there all the same.
  EXPECT_EQ(read.GetItem(1)->ACMSerial(), "");
  EXPECT_EQ(read.GetItem(1)->ACMReaderList().Count(), 4);

  TReaderOnACMList wrong;
  // The list holds three items beforehand, so a count of 0 shows that loading dropped them and
  // took in none from this stream.
  wrong.CreateItems(&TReaderOnACM::StaticClassInfo(), 3);
  testing::LoadBytes(wrong, testing::ItemStreamFixture("readers_on_acm_wrong_list.bin"));
  EXPECT_EQ(wrong.Count(), 0);
}

TEST(ItemBusModules, BadReaderStreamsEndWithTheReadersErrorKeepingWhatWasRead) {
  struct Case {
    const char* fixture;
    int kept;
    // May be null. Then the type of the exception is checked but not its text.
    const char* named;
  };
  const Case cases[] = {
      {"readers_on_acm_foreign.bin", 1, "TPanelReader"},
      {"readers_on_acm_cut.bin", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TReaderOnACMList list;
    try {
      testing::LoadBytes(list, testing::ItemStreamFixture(c.fixture));
      // Reaching this line means the broken stream was accepted. Without it the test would pass
      // silently when no error is raised.
      ADD_FAILURE() << "loaded without an error";
    } catch (const netmsg::EReadError& e) {
      if (c.named) {
        EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      }
    }
    // The entry read before the error stays in the list. Callers that catch the error must expect
    // a partly filled list.
    EXPECT_EQ(list.Count(), c.kept);
  }
}

TEST(ItemBusModules, ReaderListTravelsAsAGroupOfTheDataStream) {
  constexpr uint32_t kRecordType = 22;  // the readers on access modules
  constexpr uint32_t kGroup = kSoftwareRecordBase;
  TReaderOnACMList entries;
  FillEntries(entries);
  // Kept as the reference for the end of the test, where the list is saved again after its trip.
  const std::string saved = testing::Saved(entries);

  int owner = 0;
  TDataStreamManager dsm{&owner};
  dsm.ProductId = 173;
  TDSMemoryStream group;
  SetContent(group, saved);
  ASSERT_EQ(dsm.SetRecord(kRecordType, 0, kGroup, &group), S_OK);
  bool isNew = false;
  Store store;
  // The whole record type is saved into the store as bytes, so nothing but its stored form passes
  // from the first manager to the second.
  store.recordTypes[kRecordType] = SaveRecordType(*dsm.RTGList().GetRecordTypeList(kRecordType, isNew));

  // This manager starts without records. To answer GetRecord it has to fetch the record type from
  // the store, and the counter checks that it asks exactly once.
  TDataStreamManager fresh{&owner};
  fresh.ProductId = 173;
  store.Attach(fresh);
  TDSMemoryStream back;
  ASSERT_EQ(fresh.GetRecord(kRecordType, 0, kGroup, &back), S_OK);
  EXPECT_EQ(store.recordTypeAsked, 1);
  TReaderOnACMList read;
  // Loading starts at the current position of the stream, so it is set back to the beginning
  // first.
  back.SetPosition(0);
  read.LoadFromStream(back);
  ASSERT_EQ(read.Count(), 2);
  // The marks are cleared as in FillEntries, so that both lists are saved in the same state before
  // their bytes are compared.
  read.ResetChanged();
  EXPECT_EQ(Hex(testing::Saved(read)), Hex(saved));
}

// ---- Class registry ----------------------------------------------------------------------------

TEST(ItemBusModules, StartUpRegistersTheStreamedClasses) {
  RegisterPanelModelClasses();  // a second call changes nothing
  for (const char* name :
       {"TEepromData", "TExtraData", "TPictureData", "TTextData", "TAddressRange", "TDataStream", "TDataStreamList",
        "TRecordTypeList", "TRecordTypeGroupList", "TDefaultFileWrapper", "TRiloOutputNo", "THalvionItemUID",
        "TPanelAccessSchedule", "TExtraRemoteData", "TPanelDoorGroup", "TPanelAccessPermission",
        "TAccessControlOptions", "TPanelAlarmPermission", "TKRNCodeOptions", "TKRNAlarmPermission",
        "TWQCodeOptions", "TWQAlarmPermission", "TSolvanta_AlarmPermission", "TPanelKeySwitch", "TPanelReader",
        "TReaderOnACM"}) {
    const netmsg::TClassInfo* info = netmsg::FindClass(name);
    ASSERT_NE(info, nullptr) << name;
    // The name held by the class information must equal the key it was found under, since one is
    // written to streams and the other is used to read them back.
    EXPECT_EQ(info->Name(), name);
  }
  // An unknown name gives a null pointer and no exception, so callers have to check the result.
  EXPECT_EQ(netmsg::FindClass("TNoSuchPanelClass"), nullptr);
}

}  // namespace items_bus_modules_test
}  // namespace panel
