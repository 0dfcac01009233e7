// The extension modules: the map table, the factory by family byte, and the images the
// fixture script wrote (tests/data/build_extra_module_fixtures.py) read into settings and
// written back.
#include "foundation/errors.h"
#include "panel/module_factory.h"
#include "panel/modules/extra/extra_map_table.h"
#include "panel/modules/extra/extra_modules.h"
#include "panel/modules/extra/printer_options.h"
#include "panel/modules/module_site_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace panel::extra_modules_test {

using Bytes = std::vector<uint8_t>;

// Reads the whole file in binary mode from the extra_modules folder under HRVS_TEST_DATA, or under
// the working directory when the variable is unset. A file that cannot be opened is recorded as a
// non-fatal failure naming it, and the result is then empty, so the calling test runs on with no
// bytes.
Bytes Fixture(const std::string& Name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : ".") + "/extra_modules/" + Name, std::ios::binary);
  EXPECT_TRUE(in.good()) << Name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A module of class T made as the factory makes it for a mapping panel, the fixture as its
// file image.
template <class T>
const char* SerialOf();
// The primary template is only declared, so asking for a module class without a specialization
// here fails at link time. A new class needs its own serial before ModuleWithImage can make it.
template <>
const char* SerialOf<TKRN6DVACS>() { return "00C0"; }
template <>
const char* SerialOf<TMDVB53>() { return "00A1"; }
template <>
const char* SerialOf<TKRN6VB42>() { return "00A0"; }
template <>
const char* SerialOf<TNOD3D>() { return "00F0"; }

// Goes through the real factory, so the serial and PanelID decide the image size and the child
// lists just as they do outside the tests. The module comes back unfilled: a test calls FillModule
// itself, after it has set switches or handlers. A serial that yields another class gives null and
// a recorded failure.
template <class T>
std::unique_ptr<T> ModuleWithImage(const Bytes& Image, uint32_t PanelID = 173) {
  // Ownership leaves the factory's pointer here because a unique_ptr cannot be downcast in place;
  // the returned unique_ptr takes the object over again.
  auto module = dynamic_cast<T*>(
      CreateModule(SerialOf<T>(), nullptr, nullptr, 1, 0, PanelID, nullptr, 0, 0).release());
  EXPECT_NE(module, nullptr);
  if (!module) return nullptr;
  // The fixture must be exactly as long as the image the factory set up for this panel. A mismatch
  // is reported but does not stop the test, so later failures may only follow from this one.
  EXPECT_EQ(module->EepromManager().EEpromSize(), static_cast<int32_t>(Image.size()));
  module->EepromManager().EEpromFile().SetBytes(Image);
  return std::unique_ptr<T>(module);
}

// Returns a copy, so an image taken before a later UpdateModule stays as it was.
Bytes FileImage(const TPanelModule& Module) { return Module.EepromManager().EEpromFile().Bytes(); }

// Offset -> the bits that differ between two images.
std::map<int, uint8_t> ChangedBits(const Bytes& Before, const Bytes& After) {
  // Each value is the XOR of the two bytes: 3 turning into 4 gives 7. Offsets that did not change
  // are absent, so comparing the whole map with an expected one also proves that no other byte was
  // touched. With unequal lengths the size check fails and only the common part is compared.
  std::map<int, uint8_t> bits;
  EXPECT_EQ(Before.size(), After.size());
  for (size_t i = 0; i < Before.size() && i < After.size(); ++i)
    if (Before[i] != After[i]) bits[static_cast<int>(i)] = static_cast<uint8_t>(Before[i] ^ After[i]);
  return bits;
}


// ---- The map table ------------------------------------------------------------------------

TEST(ExtraModuleMapTable, HoldsEveryModelsBlockAndFindsNamesWhateverTheirCase) {
  const TMapTable& table = ExtraModuleMapTable();
  // The total equals the sum of the block sizes listed below: 15 + 15 + 13 + 26 + 130 + 53 + 1 +
  // 65 + 1 = 319. Adding a row to the table means changing both this number and the block's count.
  EXPECT_EQ(table.Count(), 319u);
  // Rows per model, in the order the blocks were added.
  const std::vector<std::pair<std::string, int>> blocks = {
      {"Map_VB42_", 15},   {"Map_VB53_", 15},   {"Map_OBL4AQM6_", 13}, {"Map_KRN6DVACS_", 26}, {"Map_KRNLQN3_", 130},
      {"Map_OBLPQN_", 53}, {"Map_OBL4PQN2_", 1}, {"Map_OBL4PQN4_", 65}, {"Map_NOD3D_", 1}};
  // The row index runs on across the blocks and is never reset, so a row that is missing, extra or
  // out of order shows up as a wrong prefix from that point on.
  size_t row = 0;
  for (const auto& [prefix, count] : blocks)
    for (int i = 0; i < count; ++i, ++row) {
      // Fatal on purpose of the next line: indexing past the last row would be undefined
      // behaviour, so the test has to end here.
      ASSERT_LT(row, table.Count());
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // starts-with test.
      EXPECT_EQ(std::string(table.Rows()[row].Name).rfind(prefix, 0), 0u) << row << " " << table.Rows()[row].Name;
    }
  // The expected text is compared character for character, including the differing zero padding
  // such as 0032 and 00206. One name is given in lower case to show that case does not matter, and
  // an unknown name yields an empty string.
  const std::map<std::string, std::string> rows = {
      {"Map_NOD3D_PseudoPanelMode", "001 001 0032 001"},
      {"map_vb42_pgm_activation_feature", "001 015 0020 255"},
      {"Map_VB53_PGM_Normally_closed", "001 015 0041 016"},
      {"Map_OBL4AQM6_PartitionAccess8", "001 001 0020 128"},
      {"Map_KRN6DVACS_SystemTroubleReportCode", "002 002 0774 255"},
      {"Map_KRNLQN3_PanicBtnOptions4", "001 001 0028 192"},
      {"Map_KRNLQN3_Audio2ToBegin", "001 001 0031 128"},
      {"Map_KRNLQN3_TmrCallBackAccessCode", "003 003 0052 255"},
      {"Map_OBLPQN_ZoneMessages", "016 016 00206 255"},
      {"Map_OBLPQN_ManualPrint_AllEvents", "004 001 0070 255"},
      {"Map_OBL4PQN4_HomeAutomationEnable", "001 001 00031 008"},
      {"Map_OBLPQN_ZoneMessages2", "016 016 29385 255"},
      {"Map_OBL4PQN4_CBUS_EntryMEssages_CBUSTamper", "001 010 25132 004"},
      {"Map_OBL4PQN4_VirtualInput_RampThreshold", "001 007 25186 255"},
      {"Map_OBL4PQN2_TamperEnable", "001 001 0032 016"},
      {"Map_NOD3D_NoSuchField", ""},
  };
  for (const auto& [name, text] : rows) EXPECT_EQ(table.Lookup(name), text) << name;
}

// ---- The factory ------------------------------------------------------------------------------

TEST(ExtraModuleFactory, FamilyBytesGiveTheirClasses) {
  // One factory call and what must come out of it. The panel matters as well as the serial: the
  // same 00A1 has four outputs on panel 41251 and none on 173, and 00F0 has an image of 2047 bytes
  // on 41251 but of 0 on panel 7.
  struct Case {
    const char* Serial;
    uint32_t PanelID;
    const char* ClassName;  // nullptr: no module
    const char16_t* ModuleName;
    int32_t Size;
    int PGMs;
    int Intervals;
  };
  const Case cases[] = {
      {"00A0", 173, "TKRN6VB42", u"KRN6-VB42", 256, 1, 1},
      {"00A0", 41251, "TKRN6VB42", u"KRN6-VB42", 256, 1, 1},
      {"00A1", 173, "TMDVB53", u"MD-VB53", 256, 0, 0},
      {"00A1", 41251, "TMDVB53", u"MD-VB53", 256, 4, 0},
      {"00C0", 41251, "TKRN6DVACS", u"KRN6-DVACS", 1024, 0, 0},
      {"00F0", 41251, "TNOD3D", u"NOD3D", 2047, 0, 1},
      {"00F0", 7, "TNOD3D", u"NOD3D", 0, 0, 1},  // a panel that does not map its modules
      {"0019", 41251, nullptr, u"", 0, 0, 0},
      {"0081", 41251, nullptr, u"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Serial) + " on " + std::to_string(c.PanelID));
    TModulePtr module = CreateModule(c.Serial, nullptr, nullptr, 1, 0, c.PanelID, nullptr, 0, 0);
    // Serials with no module class here must give a null pointer, not an exception. The loop moves
    // on because the checks below dereference the module.
    if (!c.ClassName) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), c.ClassName);
    EXPECT_EQ(module->ModuleName(), c.ModuleName);
    EXPECT_EQ(module->EepromManager().EEpromSize(), c.Size);
    EXPECT_EQ(module->PGMList().Count(), c.PGMs);
    EXPECT_EQ(module->AddressList().Count(), c.Intervals);
    EXPECT_EQ(module->PanelID(), c.PanelID);
  }
  // The event list follows the panel in the same way as the outputs do: present on 41251, null on
  // 173. Code that uses EVentList must therefore check it first.
  auto vb53 = CreateModule("00A1", nullptr, nullptr, 1, 0, 41251, nullptr, 0, 0);
  EXPECT_NE(dynamic_cast<TMDVB53&>(*vb53).EVentList(), nullptr);
  EXPECT_EQ(vb53->DefaultFileName(), u"KRN6_VB53.dft");
  auto vb53Solvanta = CreateModule("00A1", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0);
  EXPECT_EQ(dynamic_cast<TMDVB53&>(*vb53Solvanta).EVentList(), nullptr);
  auto vb42 = CreateModule("00A0", nullptr, nullptr, 1, 0, 173, nullptr, 0, 0);
  // The one address interval of this module covers 16 to 31 with both ends stored, and the family
  // type is the last two characters of the serial, A0 from 00A0.
  const TAddressInterval* interval = vb42->AddressList().GetItem(0);
  ASSERT_NE(interval, nullptr);
  EXPECT_EQ(interval->StartAddress, 16);
  EXPECT_EQ(interval->EndAddress, 31);
  EXPECT_TRUE(interval->ToBroadcast);
  EXPECT_EQ(vb42->FamilyType(), u"A0");
}

// ---- DVACS ------------------------------------------------------------------------------------------

TEST(KRN6DVACS, FillsTheGoldenAndWritesBackOnlyTheChangedBits) {
  // The untouched fixture is kept as the reference for the comparison after UpdateModule.
  const Bytes golden = Fixture("dvacs.bin");
  auto module = ModuleWithImage<TKRN6DVACS>(golden);
  ASSERT_TRUE(module);
  module->FillModule();
  // Partitions are numbered from 1 while this array starts at 0, hence the n - 1 in the loop.
  const bool partitions[8] = {true, false, true, false, false, true, false, true};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(module->GetPartition_Enabled(n), partitions[n - 1]) << n;
  EXPECT_EQ(module->IDCode(), 0x42);
  EXPECT_EQ(module->CallResponse(), TCallResponse::crCallBoth);
  EXPECT_TRUE(module->TamperModuleStatus());
  EXPECT_FALSE(module->GroupAlarmRestore());
  EXPECT_TRUE(module->GroupTamperRestore());
  EXPECT_FALSE(module->GroupArmDisarm());
  EXPECT_TRUE(module->GroupSpecial());
  EXPECT_FALSE(module->GroupTroubleRestore());
  // Filling from the image leaves the report code lists empty; nothing in FillModule creates their
  // items.
  for (int family = 0; family < TKRN6DVACS::kReportCodeLists; ++family)
    EXPECT_EQ(module->ReportCodeList(family).Count(), 0);

  module->SetPartition_Enabled(2, true);
  module->SetPartition_Enabled(8, false);
  module->SetCallResponse(TCallResponse::crCallIf);
  module->SetGroupTroubleRestore(true);
  module->UpdateModule();
  // Partition n is bit n - 1 of offset 16, so changing partitions 2 and 8 flips 0x02 and 0x80,
  // together 0x82. The call response is stored as a number at offset 18, going from 3 (both) to 4.
  // The trouble restore flag is bit 5 of offset 19. The ID code at 17 is written back unchanged
  // and so does not appear.
  EXPECT_EQ(ChangedBits(golden, FileImage(*module)),
            (std::map<int, uint8_t>{{16, 0x82}, {18, 3 ^ 4}, {19, 0x20}}));

  // A fresh module is used so that the values can come only from the written image and not from
  // state left in the first one.
  auto again = ModuleWithImage<TKRN6DVACS>(FileImage(*module));
  again->FillModule();
  EXPECT_TRUE(again->GetPartition_Enabled(2));
  EXPECT_FALSE(again->GetPartition_Enabled(8));
  EXPECT_EQ(again->CallResponse(), TCallResponse::crCallIf);
  EXPECT_TRUE(again->GroupTroubleRestore());
}

// The response is set to crCall2Only before the fill, so the result shows that an unknown byte,
// here 7, actively resets the field. Keeping the previous value would fail the test.
TEST(KRN6DVACS, CallResponseOutsideItsValuesReadsAsNoResponse) {
  Bytes image = Fixture("dvacs.bin");
  image[18] = 7;
  auto module = ModuleWithImage<TKRN6DVACS>(image);
  module->SetCallResponse(TCallResponse::crCall2Only);
  module->FillModule();
  EXPECT_EQ(module->CallResponse(), TCallResponse::crNoResponse);
}

// With the switch off, FillModule raises OnFillModule once, does not raise OnModuleFilled and
// reads nothing, so the fields keep their defaults although the image holds 0x42 as ID code.
// UpdateModule likewise only raises its event: the new ID code 9 never reaches offset 17.
TEST(KRN6DVACS, WithoutInternalMappingFillOnlyAsksTheOwner) {
  auto module = ModuleWithImage<TKRN6DVACS>(Fixture("dvacs.bin"));
  module->UseInternalMapping = false;
  int fills = 0;
  int filled = 0;
  module->OnFillModule = [&fills](TPanelModule*) { ++fills; };
  module->OnModuleFilled = [&filled](TPanelModule*) { ++filled; };
  module->FillModule();
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(filled, 0);
  EXPECT_EQ(module->IDCode(), 0);
  EXPECT_FALSE(module->GetPartition_Enabled(1));
  int updates = 0;
  module->OnUpdateModule = [&updates](TPanelModule*) { ++updates; };
  module->SetIDCode(9);
  module->UpdateModule();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(FileImage(*module)[17], 0x42);
}

TEST(KRN6DVACS, PartitionNumbersOutsideOneToEightChangeAndMarkNothing) {
  auto module = CreatePanelModule<TKRN6DVACS>();
  // The flag is cleared first so that whatever creation did to it cannot be mistaken for the
  // effect of the setter.
  module->SetChanged(false);
  for (int32_t n : {0, 9, -1}) {
    module->SetPartition_Enabled(n, true);
    EXPECT_FALSE(module->GetPartition_Enabled(n)) << n;
  }
  EXPECT_FALSE(module->Changed());
  // Shows that the rejected numbers did not land in a neighbouring partition, for example 9
  // wrapping round to 1.
  for (int n = 1; n <= 8; ++n) EXPECT_FALSE(module->GetPartition_Enabled(n));
  module->SetPartition_Enabled(8, true);
  EXPECT_TRUE(module->Changed());
}

// The target has three items and the source two. The first two are copied before the exception
// leaves SyncList, so a caller that catches EListError is left with a partly updated target. The
// C-Bus lists further down accept a shorter source without raising.
TEST(KRN6DVACS, ReportCodeListsSyncTheCommonPartThenRaise) {
  TDVAC_ReportCodeList target;
  target.CreateItems(&TReportCodeObject::StaticClassInfo(), 3);
  TDVAC_ReportCodeList source;
  source.CreateItems(&TReportCodeObject::StaticClassInfo(), 2);
  source.GetItem(0)->SetValue(7);
  source.GetItem(1)->SetFunctionByte(9);
  EXPECT_THROW(target.SyncList(&source), foundation::EListError);
  EXPECT_EQ(target.GetItem(0)->Value(), 7);
  EXPECT_EQ(target.GetItem(1)->FunctionByte(), 9);
}

// Each definition of the requested family expands into one code per number in its range, in the
// order the definitions were added; other families are skipped. The section is base + number - 1,
// so base 100 with range 2 to 3 gives 101 and 102, and base 200 with range 1 to 1 gives 200. The
// wider range gets the number appended to its text, the single one keeps the plain text.
TEST(KRN6DVACS, ReportCodesAreBuiltFromTheDefinitionsOfTheirFamily) {
  TDVAC_MapReportCodeList definitions;
  auto add = [&definitions](int32_t Family, int32_t Base, const std::u16string& Text, int32_t From, int32_t To) {
    auto d = std::make_unique<TDVAC_MapReportCode>();
    d->SetFamilyID(Family);
    d->SetSectionBase(Base);
    d->SetDescription(Text);
    d->SetRangeStart(From);
    d->SetRangeEnd(To);
    definitions.Add(std::move(d));
  };
  add(1, 100, u"Zone", 2, 3);
  add(0, 50, u"Other", 1, 4);
  add(1, 200, u"Tamper", 1, 1);
  TDVAC_ReportCodeList list;
  definitions.GetReportCodes(list, 1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(0)->Section(), 101);
  EXPECT_EQ(list.GetItem(0)->Description(), u"Zone 2");
  EXPECT_EQ(list.GetItem(1)->Section(), 102);
  EXPECT_EQ(list.GetItem(1)->Description(), u"Zone 3");
  EXPECT_EQ(list.GetItem(2)->Section(), 200);
  EXPECT_EQ(list.GetItem(2)->Description(), u"Tamper");
}

// ---- Power supplies -----------------------------------------------------------------------------------

struct OutputValues {
  // The four bytes of an event are, in order, its value, its feature value, the range start and
  // the range end; ExpectOutput indexes them by that position.
  uint8_t Act[4];
  uint8_t Deact[4];
  uint8_t Delay;
  bool Minutes, Timed, NormallyClosed;
  // In the expected data a disabled event goes with four zero bytes, and no event with other
  // values is disabled.
  bool ActDisabled, DeactDisabled;
};

// The fatal check inside only leaves this helper, so the calling test continues with its next
// output. Callers add a SCOPED_TRACE where several outputs are checked, as the messages do not
// name the output.
void ExpectOutput(const TPanel_PGM* Item, const OutputValues& v) {
  const auto* pgm = dynamic_cast<const TTimed_PGM*>(Item);
  ASSERT_NE(pgm, nullptr);
  const TKRN_PGMEvent* events[2] = {&pgm->PGM_EventActivation(), &pgm->PGM_EventDeActivation()};
  const uint8_t* values[2] = {v.Act, v.Deact};
  for (int e = 0; e < 2; ++e) {
    EXPECT_EQ(events[e]->EventVal(), values[e][0]);
    EXPECT_EQ(events[e]->EventFeatureVal(), values[e][1]);
    EXPECT_EQ(events[e]->EventRangeStart(), values[e][2]);
    EXPECT_EQ(events[e]->EventRangeEnd(), values[e][3]);
  }
  EXPECT_EQ(events[0]->Disabled(), v.ActDisabled);
  EXPECT_EQ(events[1]->Disabled(), v.DeactDisabled);
  EXPECT_EQ(pgm->PGM_Timer(), v.Delay);
  EXPECT_EQ(pgm->PGMBaseTime(), v.Minutes ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  EXPECT_EQ(pgm->PGM_Timed(), v.Timed);
  EXPECT_EQ(pgm->PGM_Normally_closed(), v.NormallyClosed);
}

TEST(MDVB53, FillsTheGoldenOutputsAndWritesBackOnlyTheChangedBits) {
  const Bytes golden = Fixture("vb53.bin");
  // Panel 41251 is passed because the default panel 173 gives this module no outputs to fill.
  auto module = ModuleWithImage<TMDVB53>(golden, 41251);
  module->FillModule();
  EXPECT_EQ(module->BatteryCharging(), TBatteryCharging::bc850mA);
  EXPECT_EQ(module->ACFailureDelay(), 30);
  EXPECT_EQ(module->ACRestoreDelay(), 45);
  const OutputValues outputs[4] = {
      {{10, 2, 3, 4}, {11, 5, 6, 7}, 20, true, true, true, false, false},
      {{0, 0, 0, 0}, {12, 0, 0, 1}, 0, false, false, false, true, false},
      {{13, 200, 250, 255}, {0, 0, 0, 0}, 70, true, false, false, false, true},
      {{14, 1, 1, 1}, {15, 1, 1, 1}, 99, false, true, true, false, false},
  };
  // Fatal, since the loop and the later GetItem(2) rely on four items being there.
  ASSERT_EQ(module->PGMList().Count(), 4);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k + 1);
    ExpectOutput(module->PGMList().GetItem(k), outputs[k]);
  }

  auto* pgm3 = dynamic_cast<TTimed_PGM*>(module->PGMList().GetItem(2));
  pgm3->SetPGM_Timer(71);
  pgm3->SetPGM_Normally_closed(true);
  pgm3->PGM_EventActivation().SetEventFeatureVal(0x1FF);  // written as its low byte
  module->SetBatteryCharging(TBatteryCharging::bc350mA);
  module->UpdateModule();
  // Outputs lie 15 bytes apart. The normally closed flag has the map row 001 015 0041 016, so for
  // the third output it sits at 41 + 2 * 15 = 71 with mask 0x10. The timer is the byte before it,
  // at 70, and the activation feature is at 63, where 200 becomes 0xFF. The charging current is
  // bit 1 of offset 16.
  EXPECT_EQ(ChangedBits(golden, FileImage(*module)),
            (std::map<int, uint8_t>{{16, 0x02}, {63, 200 ^ 0xFF}, {70, 70 ^ 71}, {71, 0x10}}));

  auto again = ModuleWithImage<TMDVB53>(FileImage(*module), 41251);
  again->FillModule();
  EXPECT_EQ(again->BatteryCharging(), TBatteryCharging::bc350mA);
  // The feature value reads back as 0xFF, not the 0x1FF that was set, because a single byte is
  // stored. The other fields of the output are unchanged.
  ExpectOutput(again->PGMList().GetItem(2), {{13, 0xFF, 250, 255}, {0, 0, 0, 0}, 71, true, false, true, false, true});
}

// The fixture holds a failure delay of 30, so the 0 seen here shows that the image was not read.
TEST(MDVB53, WithoutInternalMappingFillOnlyAsksTheOwner) {
  auto module = ModuleWithImage<TMDVB53>(Fixture("vb53.bin"), 41251);
  module->UseInternalMapping = false;
  int fills = 0;
  module->OnFillModule = [&fills](TPanelModule*) { ++fills; };
  module->FillModule();
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(module->ACFailureDelay(), 0);
}

// Unlike the DVACS and VB53 modules, this one reads and writes its image even with
// UseInternalMapping off. Moving its mapping behind the switch would change that behaviour.
TEST(KRN6VB42, ReadsAndWritesItsImageWhateverTheMappingSwitch) {
  const Bytes golden = Fixture("vb42.bin");
  auto module = ModuleWithImage<TKRN6VB42>(golden);
  module->UseInternalMapping = false;
  module->FillModule();
  EXPECT_TRUE(module->TamperInput());
  EXPECT_EQ(module->BatteryCharging(), TBatteryCharging::bc850mA);
  EXPECT_EQ(module->ACFailureDelay(), 25u);
  ASSERT_EQ(module->PGMList().Count(), 1);
  ExpectOutput(module->PGMList().GetItem(0), {{21, 3, 4, 9}, {22, 5, 6, 7}, 60, true, false, false, false, false});

  // Tamper input on, every other bit setting off: bits 0 to 4 of offset 16 become 1 0 0 0 0.
  module->SetBatteryCharging(TBatteryCharging::bc350mA);
  auto* pgm = dynamic_cast<TTimed_PGM*>(module->PGMList().GetItem(0));
  pgm->SetPGMBaseTime(TBaseTime::tbtSecond);
  pgm->PGM_EventActivation().SetEventRangeEnd(10);
  module->SetACFailureDelay(0x105);  // written as its low byte
  module->UpdateModule();
  const Bytes written = FileImage(*module);
  // The five low bits go from 0x0B to 0x01, which is the 0x0A in the change map below. The upper
  // three bits belong to no setting checked here and must survive, so the byte has to be merged
  // and not overwritten.
  EXPECT_EQ(written[16] & 0x1F, 0x01);
  EXPECT_EQ(written[16] & 0xE0, golden[16] & 0xE0);
  // The delay 0x105 keeps only its low byte, so 25 becomes 5 at offset 17.
  EXPECT_EQ(ChangedBits(golden, written), (std::map<int, uint8_t>{{16, 0x0A}, {17, 25 ^ 5}, {23, 9 ^ 10}}));
  // Offset 22 is missing from the change map, so this is the fixture's own byte, carried through
  // the update.
  EXPECT_EQ(written[22], 0xEE);

  auto again = ModuleWithImage<TKRN6VB42>(written);
  again->FillModule();
  EXPECT_EQ(again->ACFailureDelay(), 5u);
  EXPECT_EQ(again->BatteryCharging(), TBatteryCharging::bc350mA);
}

// ---- NOD3D ----------------------------------------------------------------------------------------------

TEST(NOD3D, ReadsAndWritesBitZeroOfOffset32WhateverTheMappingSwitch) {
  const Bytes golden = Fixture("nod3d.bin");
  auto module = ModuleWithImage<TNOD3D>(golden);
  module->UseInternalMapping = false;
  module->FillModule();
  EXPECT_TRUE(module->PseudoPanelMode());
  module->SetPseudoPanelMode(false);
  module->UpdateModule();
  EXPECT_EQ(ChangedBits(golden, FileImage(*module)), (std::map<int, uint8_t>{{32, 0x01}}));
  auto again = ModuleWithImage<TNOD3D>(FileImage(*module));
  // Set to true beforehand so that the false below must have come from the image.
  again->SetPseudoPanelMode(true);
  again->FillModule();
  EXPECT_FALSE(again->PseudoPanelMode());
}

// Panel 7 does not map its modules, so the image is empty. Filling still overwrites the field,
// turning true into false, and updating must not make the file grow to hold offset 32.
TEST(NOD3D, WithoutAnImageReadsFalseAndWritesNothing) {
  TModulePtr module = CreateModule("00F0", nullptr, nullptr, 1, 0, 7, nullptr, 0, 0);
  auto& nod = dynamic_cast<TNOD3D&>(*module);
  nod.SetPseudoPanelMode(true);
  nod.FillModule();
  EXPECT_FALSE(nod.PseudoPanelMode());
  nod.SetPseudoPanelMode(true);
  nod.UpdateModule();
  EXPECT_EQ(nod.EepromManager().EEpromFile().Size(), 0);
}

// ---- C-Bus records --------------------------------------------------------------------------------------

constexpr int kRegionStart = 24870;

// A printer image with the fixture's region in place.
std::unique_ptr<TEEpromManager> PrinterImage(const Bytes& Region) {
  // The image is 32768 bytes long, and the offsets used by the tests are positions in it, not in
  // the fixture: 25132, for instance, is byte 262 of the region. The copy does no bounds check, so
  // the region must fit into the 7898 bytes from kRegionStart to the end.
  auto manager = std::make_unique<TEEpromManager>(32768);
  Bytes image = manager->EEpromFile().Bytes();
  std::copy(Region.begin(), Region.end(), image.begin() + kRegionStart);
  manager->EEpromFile().SetBytes(image);
  return manager;
}

// Holds one complete set of C-Bus settings, so a test can read an image into it, change single
// fields and write all of them back, or use a second set to check what was written.
struct CBusLists {
  TCBUSList Entries;
  TVirtualInputList Inputs;
  TReportOptions1 Options1;
  TReportOptions2 Options2;
  TCBUS_EntryMessages Messages;
  // The items exist before any Fill: 30 entries and 16 virtual inputs. The inputs are of the V1_10
  // class, which the test below casts back to.
  CBusLists() {
    Entries.CreateItems(&TCBUS_Entry::StaticClassInfo(), 30);
    Inputs.CreateItems(&TVirtualInputs_V1_10::StaticClassInfo(), 16);
  }
  void Fill(TEEpromManager& Manager) {
    FillCBusEntries(Manager, Entries);
    FillVirtualInputs(Manager, Inputs);
    FillReportOptions(Manager, Options1, Options2, Messages);
  }
  void Update(TEEpromManager& Manager) {
    UpdateCBusEntries(Manager, Entries);
    UpdateVirtualInputs(Manager, Inputs);
    UpdateReportOptions(Manager, Options1, Options2, Messages);
  }
};

TEST(CBusRecords, FillTheGoldenRegionAndWriteBackOnlyTheChangedBits) {
  const Bytes region = Fixture("obl4pqn4_cbus.bin");
  auto manager = PrinterImage(region);
  // Taken from the whole printer image, not just the region, so the later comparison also catches
  // writes outside it.
  const Bytes golden = manager->EEpromFile().Bytes();
  CBusLists lists;
  lists.Fill(*manager);

  using C = TCBUS_EntryCommandStatus;
  using R = TRampPeriod;
  struct EntryCase {
    int Index;
    TAppSelection App;
    C On, Off;
    uint8_t PGM, OnGroup;
    R OnRamp;
    uint8_t OnLevel, OffGroup;
    R OffRamp;
    uint8_t OffLevel;
  };
  // Index counts from 1. The rows take in the first and last entry, and entry 3 stands for an
  // empty record, which reads as no command, group 0 and instant ramps.
  const EntryCase entries[] = {
      {1, TAppSelection::asApp2, C::ofcOn, C::ofcOn, 5, 0x10, R::rp12sec, 200, 0x11, R::rpInstant, 0},
      {2, TAppSelection::asApp1, C::ofcOffRamp, C::ofcOff, 30, 1, R::rp17min, 255, 2, R::rp02min, 128},
      {30, TAppSelection::asApp2, C::ofcOffRamp, C::ofcOffRamp, 1, 2, R::rp12sec, 4, 5, R::rp40sec, 7},
      {3, TAppSelection::asApp1, C::ofcNone, C::ofcNone, 0, 0, R::rpInstant, 0, 0, R::rpInstant, 0},
  };
  for (const EntryCase& c : entries) {
    SCOPED_TRACE(c.Index);
    const TCBUS_Entry* e = lists.Entries.GetItem(c.Index - 1);
    EXPECT_EQ(e->AppSelection(), c.App);
    EXPECT_EQ(e->OnCommand(), c.On);
    EXPECT_EQ(e->OffCommand(), c.Off);
    EXPECT_EQ(e->PGMAssociation(), c.PGM);
    EXPECT_EQ(e->OnGroupAdd(), c.OnGroup);
    EXPECT_EQ(e->OnRampPeriod(), c.OnRamp);
    EXPECT_EQ(e->OnRampFinalLevel(), c.OnLevel);
    EXPECT_EQ(e->OffGroupAdd(), c.OffGroup);
    EXPECT_EQ(e->OffRampPeriod(), c.OffRamp);
    EXPECT_EQ(e->OffRampFinalLevel(), c.OffLevel);
  }

  using V = TVirtualInputsCommandStatus;
  struct InputCase {
    int Index;
    bool Enabled;
    TAppSelection App;
    TInputClose Close;
    TBaseTime Base;
    uint8_t Timer, OpenGroup;
    V Open;
    uint8_t CloseGroup;
    V CloseCommand;
    uint8_t Ramp;
  };
  const InputCase inputs[] = {
      {1, true, TAppSelection::asApp2, TInputClose::icNA, TBaseTime::tbtMinute, 45, 7, V::csRamp, 8, V::csOff, 99},
      // An open-command byte of 3 leaves the command as it was.
      {2, false, TAppSelection::asApp1, TInputClose::icTimer, TBaseTime::tbtSecond, 0, 0, V::csOn, 0, V::csOn, 0},
      {16, true, TAppSelection::asApp1, TInputClose::icEventOrTimer, TBaseTime::tbtSecond, 1, 2, V::csOff, 3, V::csRamp,
       4},
  };
  for (const InputCase& c : inputs) {
    SCOPED_TRACE(c.Index);
    const auto* v = dynamic_cast<const TVirtualInputs_V1_10*>(lists.Inputs.GetItem(c.Index - 1));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->InputEnabled(), c.Enabled);
    EXPECT_EQ(v->Application(), c.App);
    EXPECT_EQ(v->InputClose(), c.Close);
    EXPECT_EQ(v->BaseTime(), c.Base);
    EXPECT_EQ(v->Timer(), c.Timer);
    EXPECT_EQ(v->OpenGroupAdd(), c.OpenGroup);
    EXPECT_EQ(v->OpenCommand(), c.Open);
    EXPECT_EQ(v->CloseGroupAdd(), c.CloseGroup);
    EXPECT_EQ(v->CloseCommand(), c.CloseCommand);
    EXPECT_EQ(v->RampThreshold(), c.Ramp);
  }
  // Both set and clear flags are checked in each of the three groups, so a reader that returned
  // the same answer for every bit would fail.
  EXPECT_TRUE(lists.Options1.GlobalSecurity());
  EXPECT_TRUE(lists.Options1.FutureUse7());
  EXPECT_FALSE(lists.Options1.FireAlarm());
  EXPECT_TRUE(lists.Options2.ACFailure());
  EXPECT_TRUE(lists.Options2.ZoneOpen());
  EXPECT_TRUE(lists.Options2.ZoneTamper());
  EXPECT_TRUE(lists.Options2.UserCodeEntered());
  EXPECT_FALSE(lists.Options2.LowBattery());
  EXPECT_TRUE(lists.Messages.CBusTamper());
  EXPECT_TRUE(lists.Messages.Option5());
  EXPECT_FALSE(lists.Messages.ArmSystem());

  // Writing icNA into input 16 sets bits 2 and 3 of its first byte and leaves 0, 1 and 4.
  lists.Inputs.GetItem(15)->SetInputClose(TInputClose::icNA);
  lists.Entries.GetItem(1)->SetOffCommand(C::ofcOn);
  lists.Entries.GetItem(0)->SetOffRampPeriod(R::rp05min);
  lists.Messages.SetRaiseAlarm(true);
  lists.Update(*manager);
  // Input records are 7 bytes long, so input 16 starts at 25180 + 105 = 25285. Bit 3 was already
  // set by icEventOrTimer, which leaves bit 2 as the only change when icNA is written.
  const int input16 = 25180 + 7 * 15;
  // Entry records are 8 bytes long, so entry 2 starts at 24888. Its off command going from off to
  // on flips bits 3 and 4 of the first byte, 0x18.
  const int entry2 = 24880 + 8;
  // Entry 1's off ramp was 16 (read as instant) and is written as 11; input 2's open
  // command byte 3 was not read, so the command it kept (csOn) is written.
  EXPECT_EQ(ChangedBits(golden, manager->EEpromFile().Bytes()),
            (std::map<int, uint8_t>{
                {input16, 0x04}, {entry2, 0x18}, {24880 + 6, 16 ^ 11}, {25132, 0x02}, {25180 + 7 + 3, 3}}));

  // Read into new lists, whose items carry none of the values set above.
  CBusLists again;
  again.Fill(*manager);
  EXPECT_EQ(again.Inputs.GetItem(15)->InputClose(), TInputClose::icNA);
  EXPECT_EQ(again.Entries.GetItem(1)->OffCommand(), C::ofcOn);
  EXPECT_EQ(again.Entries.GetItem(0)->OffRampPeriod(), R::rp05min);
  EXPECT_TRUE(again.Messages.RaiseAlarm());
}

// Between two entries the fields are copied. From a V1_00 input to a V1_10 one the timer comes
// across, while the application stays at asApp1 although the source holds asApp2. Code converting
// between the two versions must set the application itself.
TEST(CBusRecords, AssignCopiesTheFieldsOfItsOwnClassOnly) {
  TCBUS_Entry a;
  a.SetAppSelection(TAppSelection::asApp2);
  a.SetOffRampFinalLevel(9);
  TCBUS_Entry b;
  b.Assign(a);
  EXPECT_EQ(b.AppSelection(), TAppSelection::asApp2);
  EXPECT_EQ(b.OffRampFinalLevel(), 9);

  TVirtualInputs_V1_00 v100;
  v100.SetApplication(TAppSelection::asApp2);
  v100.SetTimer(12);
  TVirtualInputs_V1_10 v110;
  v110.Assign(v100);
  EXPECT_EQ(v110.Timer(), 12);
  EXPECT_EQ(v110.Application(), TAppSelection::asApp1);
}

// These lists copy the items both sides have and return normally. The target is not shortened:
// item 3 keeps its threshold of 9, and the entry list still counts 3 after syncing with a source
// of 1.
TEST(CBusRecords, ListsSyncTheCommonPartOfAShorterSource) {
  TVirtualInputList target;
  target.CreateItems(&TVirtualInputs::StaticClassInfo(), 4);
  target.GetItem(3)->SetRampThreshold(9);
  TVirtualInputList source;
  source.CreateItems(&TVirtualInputs::StaticClassInfo(), 2);
  source.GetItem(1)->SetRampThreshold(42);
  EXPECT_NO_THROW(target.SyncList(&source));
  EXPECT_EQ(target.GetItem(1)->RampThreshold(), 42);
  EXPECT_EQ(target.GetItem(3)->RampThreshold(), 9);

  TCBUSList entries;
  entries.CreateItems(&TCBUS_Entry::StaticClassInfo(), 3);
  TCBUSList shorter;
  shorter.CreateItems(&TCBUS_Entry::StaticClassInfo(), 1);
  shorter.GetItem(0)->SetOnGroupAdd(3);
  EXPECT_NO_THROW(entries.SyncList(&shorter));
  EXPECT_EQ(entries.GetItem(0)->OnGroupAdd(), 3);
  EXPECT_EQ(entries.Count(), 3);
}

// ---- Site services --------------------------------------------------------------------------------------

TEST(ModuleSiteServices, WithoutASiteManagerNothingIsSelectedAndRequestsFail) {
  IModuleSiteServices& services = ModuleSiteServices();
  EXPECT_EQ(services.SelectedPanel(), nullptr);
  uint32_t job = 0;
  EXPECT_EQ(services.NXModuleReadDataEx(1, "00A00001", job, true), foundation::E_FAIL);
  EXPECT_EQ(services.NXPanelReadDataGroup(nullptr, job, 0x300, 2), foundation::E_FAIL);
  std::string host = "kept";
  EXPECT_EQ(services.ReadLocatingServiceHost(host), foundation::E_FAIL);
  EXPECT_EQ(host, "kept");
}

}  // namespace panel::extra_modules_test
