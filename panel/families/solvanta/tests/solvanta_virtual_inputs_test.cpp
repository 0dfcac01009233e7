// The Solvanta virtual inputs over record type 1: the type, status, option and area bytes as
// the loads decode them and the writers store them, the shared serial and input group, labels,
// and an input switched off through the list writer.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/key_switches.h"
#include "panel/items/report_codes.h"

#include <gtest/gtest.h>

namespace panel::solvanta_virtual_inputs_test {

using namespace panel::solvanta_testing;

// Fixture that gives a test its own panel over a temporary folder. A test plants raw bytes with
// Put, has the panel load them and checks the decoded item, or calls a writer and compares the raw
// bytes read back through Stored.
class SolvantaVirtualInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  // Stores raw bytes in a group of record type 1 without going through the virtual input writers,
  // so the item in the list keeps its old value until a load runs.
  void Put(uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(1, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  // Input numbers start at 1 and list positions at 0, so Input(2) is item 1. Direct GetItem calls
  // further down use the position.
  TSolvanta_VirtualInput& Input(uint32_t No) { return *panel->Solvanta_VirtualInputList()->GetItem(No - 1); }

  TempFolder folder;
  TRecordTypeGroupList defaults;
  // Declared last, so it is destroyed first, while the folder and the defaults it was made from
  // still exist.
  TPanelPtr<TSolvanta> panel;
};

TEST_F(SolvantaVirtualInputsTest, TypeAndStatusBytes) {
  using K = TKeySwitchType;
  struct Load {
    uint8_t byte;
    K type;
  };
  // Maintained comes first, so the disabled rows after it must replace an earlier type. 0x06
  // carries the 0x02 that alone means momentary and the 0x04 the writer stores for maintained, and
  // maintained wins. In 0x09 and 0x41 the extra low bit does not change the result.
  for (const Load& l : {Load{0x06, K::kstMaintained}, Load{0x00, K::kstDisabled}, Load{0x01, K::kstDisabled},
                        Load{0x02, K::kstMomentary}, Load{0x09, K::kstUtilityKeyEventOnOpen},
                        Load{0x10, K::kstUtilityKeyEventOnOpenAndClose}, Load{0x20, K::kstPanicPolice},
                        Load{0x41, K::kstPanicUrgency}, Load{0x80, K::kstPanicFire}}) {
    SCOPED_TRACE(int{l.byte});
    Put(2, 1, {l.byte});
    panel->LoadVirtualInputType(2, false, nullptr);
    EXPECT_EQ(Input(2).KeySwitchType(), l.type);
  }
  struct Write {
    K type;
    uint8_t byte;
  };
  // The group still holds 0x80 from the last load, so the 0x00 for PGM has to come from the
  // writer. Disabled is written as 0x01, although the load takes 0x00 as disabled too.
  for (const Write& w : {Write{K::kstPGM, 0x00}, Write{K::kstDisabled, 0x01}, Write{K::kstMaintained, 0x04},
                         Write{K::kstPanicFire, 0x80}}) {
    SCOPED_TRACE(static_cast<int>(w.type));
    panel->SetVirtualInputType(2, w.type);
    EXPECT_EQ(Stored(*panel, 1, 2, 1, 1), TDynArray{w.byte});
  }

  using S = TKeySwitchStatus;
  for (const auto& [byte, status] : {std::pair{uint8_t{0x00}, S::kssDisabled}, std::pair{uint8_t{0x02}, S::kssClosed},
                                     std::pair{uint8_t{0x06}, S::kssOpen}}) {
    Put(2, 11, {byte});
    panel->LoadVirtualInputStatus(2, false, nullptr);
    EXPECT_EQ(Input(2).KeySwitchStatus(), status) << int{byte};
  }
  // The last row left 0x06 in the group, so 0x02 shows that the open state was replaced.
  panel->SetVirtualInputStatus(2, S::kssClosed);
  EXPECT_EQ(Stored(*panel, 1, 2, 11, 1), TDynArray{0x02});
}

TEST_F(SolvantaVirtualInputsTest, OptionBytes) {
  using M = TKeySwitchArmingOptions;
  struct Row {
    uint8_t byte0, byte1;
    bool disarmOnly, disarmOnlyIfStay, armOnly;
    M method;
    bool unknown;
  };
  // 0x38 is the 0x30 that the writer stores below for arm only with stay, plus 0x08 for disarm
  // only if stay or instant armed. The second row leaves the first byte zero, which gives the
  // regular method, and sets just the flag in the second byte.
  for (const Row& r : {Row{0x44, 0x00, true, false, false, M::ksaForce, false},
                       Row{0x00, 0x01, false, false, false, M::ksaRegular, true},
                       Row{0x38, 0x00, false, true, true, M::ksaStay, false},
                       Row{0x80, 0x00, false, false, false, M::ksaInstant, false}}) {
    SCOPED_TRACE(int{r.byte0});
    Put(3, 2, {r.byte0, r.byte1});
    panel->LoadVirtualInputOptions(3, false, nullptr);
    panel->LoadVirtualInputOptionsB(3, false, nullptr);
    const TKeySwitchOptions& o = Input(3).KeySwitchOption();
    EXPECT_EQ(o.DisarmOnly(), r.disarmOnly);
    EXPECT_EQ(o.DisarmOnlyIfStayInstantArmed(), r.disarmOnlyIfStay);
    EXPECT_EQ(o.ArmOnly(), r.armOnly);
    EXPECT_EQ(o.ArmingMethod(), r.method);
    EXPECT_EQ(Input(3).VirtualInputOptionsB().Unknown(), r.unknown);
  }
  // Each byte written from zero, the other kept.
  Put(3, 2, {0xFF, 0xFF});
  TKeySwitchOptions options;
  options.SetArmOnly(true);
  options.SetArmingMethod(M::ksaStay);
  panel->SetVirtualInputOptions(3, &options);
  EXPECT_EQ(Stored(*panel, 1, 3, 2, 2), (TDynArray{0x30, 0xFF}));
  TSolvanta_VirtualInputOptionsB optionsB;
  optionsB.SetUnknown(true);
  panel->SetVirtualInputOptionsB(3, &optionsB);
  EXPECT_EQ(Stored(*panel, 1, 3, 2, 2), (TDynArray{0x30, 0x01}));
}

TEST_F(SolvantaVirtualInputsTest, AreasSerialAndInputNumber) {
  // Areas run from the lowest bit of the first byte upwards: 0x01 in byte 0 is area 1, and 0x80 in
  // byte 3 is index 3 * 8 + 7 = 31, area 32.
  Put(4, 3, {0x01, 0x00, 0x00, 0x80});
  panel->LoadVirtualInputAreaAssignment(4, false, nullptr);
  for (int area = 0; area < 32; ++area)
    EXPECT_EQ(Input(4).AreaAssignment()[static_cast<size_t>(area)], area == 0 || area == 31) << area + 1;
  TSolvantaPartitionOptions areas{};
  // Index 1 becomes 0x02 in byte 0 and index 8 becomes 0x01 in byte 1. The bits planted above must
  // go.
  areas[1] = areas[8] = true;
  panel->SetVirtualInputAreaAssignment(4, areas);
  EXPECT_EQ(Stored(*panel, 1, 4, 3, 4), (TDynArray{0x02, 0x01, 0x00, 0x00}));

  // Group 0 is shared: four serial bytes, then the input number. Either writer must leave the
  // other's part as it was.
  Put(4, 0, {0x12, 0x34, 0x56, 0x78, 0x00});
  panel->SetVirtualInputInputNo(4, 9);
  EXPECT_EQ(Stored(*panel, 1, 4, 0, 5), (TDynArray{0x12, 0x34, 0x56, 0x78, 0x09}));
  panel->LoadVirtualInputSerialNo(4, false, nullptr);
  EXPECT_EQ(Input(4).KeySwitchSerialNo(), "12345678");
  // A short serial fills from the left and the rest becomes zero, so the old 56 78 must not
  // survive. Lower case digits are accepted.
  panel->SetVirtualInputSerialNo(4, "ab01");
  EXPECT_EQ(Stored(*panel, 1, 4, 0, 5), (TDynArray{0xAB, 0x01, 0x00, 0x00, 0x09}));
  // Number 65 is out of range, and the write must not create a group for it.
  panel->SetVirtualInputInputNo(65, 9);
  EXPECT_FALSE(GroupExists(*panel, 1, 65, 0));
}

TEST_F(SolvantaVirtualInputsTest, LabelsWriteOnlyWhenTheyDiffer) {
  panel->SetVirtualInputLabel(6, "Shutter");
  EXPECT_EQ(Stored(*panel, 1, 6, 10, 32), Blanks("Shutter"));
  // The record is changed behind the input's back. Setting the label the input already holds must
  // then write nothing, so the marker survives until the load picks it up.
  Put(6, 10, Blanks("Marker"));
  panel->SetVirtualInputLabel(6, "Shutter");
  EXPECT_EQ(Stored(*panel, 1, 6, 10, 32), Blanks("Marker"));
  panel->LoadVirtualInputLabel(6, false, nullptr);
  EXPECT_EQ(Input(6).KeySwitchLabel(), "Marker");
}

TEST_F(SolvantaVirtualInputsTest, AnInputWhoseUsedBitIsClearLoadsAsNotUsed) {
  // Set beforehand, so the false below has to come from the clear lowest bit of 0xFE and not from
  // a fresh item.
  Input(7).SetUsed(true);
  Put(7, 12, {0xFE});
  Put(8, 12, {0x01});
  panel->FillThePanel();
  EXPECT_FALSE(Input(7).Used());
  EXPECT_TRUE(Input(8).Used());
  // Writing the flag keeps the group's other bits.
  panel->SetVirtualInputUsed(7, true);
  EXPECT_EQ(Stored(*panel, 1, 7, 12, 1), TDynArray{0xFF});
}

// An input switched off through the list gets its default record written, also when the
// default programming equals a fresh input's: a record that kept its serial would bring the
// input back into use at the next read.
TEST_F(SolvantaVirtualInputsTest, AnInputSwitchedOffLosesItsProgramming) {
  Put(5, 12, {0x01});
  Put(5, 0, {0x12, 0x34, 0x56, 0x78, 0x03});
  Put(5, 1, {0x04});
  Put(5, 3, {0x05, 0x00, 0x00, 0x00});
  panel->FillThePanel();
  // The input must really be in use with a serial first, or the cleared values below would prove
  // nothing.
  ASSERT_TRUE(Input(5).Used());
  ASSERT_EQ(Input(5).KeySwitchSerialNo(), "12345678");

  // The edit is made on a separate list, which is then handed to the panel. Position 4 is input 5.
  TSolvanta_VirtualInputList edited;
  edited.CopyList(panel->Solvanta_VirtualInputList());
  edited.GetItem(4)->SetUsed(false);
  edited.GetItem(4)->SetChanged(true);
  panel->SetSolvanta_VirtualInputList(&edited);
  EXPECT_EQ(Stored(*panel, 1, 5, 12, 1)[0] & 1, 0);
  EXPECT_EQ(Stored(*panel, 1, 5, 0, 5), (TDynArray{0, 0, 0, 0, 0}));
  // 0x01 is the byte the type writer stores for disabled, so the default record does not simply
  // consist of zeros.
  EXPECT_EQ(Stored(*panel, 1, 5, 1, 1), TDynArray{0x01});
  EXPECT_EQ(Stored(*panel, 1, 5, 3, 4), (TDynArray{0, 0, 0, 0}));
  // The items' marks stay.
  EXPECT_TRUE(edited.GetItem(4)->Changed());

  // Reading the records again shows that the input stays out of use and its serial is gone from
  // storage as well.
  panel->FillThePanel();
  EXPECT_FALSE(Input(5).Used());
  EXPECT_EQ(Input(5).KeySwitchSerialNo(), "00000000");
}

TEST_F(SolvantaVirtualInputsTest, ReportCodesFillAndWrite) {
  for (uint32_t group = 4; group <= 9; ++group)
    Put(10, group, {static_cast<uint8_t>(0x10 * group + 1), static_cast<uint8_t>(0x10 * group + 2)});
  panel->FillThePanel();
  auto& codes = *panel->Solvanta_VirtualInputReportCodeList()->GetItem(9);
  const uint8_t loaded[] = {codes.ArmingReportCode(),   codes.DisarmingReportCode(),
                            codes.TamperReportCode(),   codes.TamperRestoreReportCode(),
                            codes.ZoneLowBatteryReportCode(), codes.ZoneBatteryOKReportCode(),
                            codes.ZoneSupervisionLossReportCode(), codes.ZoneSupervisionOKReportCode(),
                            codes.ZoneMaskingReportCode(), codes.ZoneMaskingOKReportCode(),
                            codes.ZoneMissingReportCode(), codes.ZoneMissingOKReportCode()};
  const uint8_t expected[] = {0x41, 0x42, 0x51, 0x52, 0x61, 0x62, 0x71, 0x72, 0x81, 0x82, 0x91, 0x92};
  EXPECT_TRUE(std::equal(std::begin(loaded), std::end(loaded), std::begin(expected)));
  // Loading codes from the records must not count as an edit.
  EXPECT_FALSE(codes.Changed());
  // The text is read as hex and goes into the second byte of group 4, while the arming code 0x41
  // beside it stays.
  panel->SetVirtualInputDisarmingReportCode(10, "E5");
  EXPECT_EQ(Stored(*panel, 1, 10, 4, 2), (TDynArray{0x41, 0xE5}));
}

}  // namespace panel::solvanta_virtual_inputs_test
