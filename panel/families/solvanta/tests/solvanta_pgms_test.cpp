// The Solvanta PGMs (record type 2): event bytes with their feature and range rules, the
// options byte, timer, pulse delay, label and used flag read and written, the item, list and
// default writers, and where the panel fill runs the PGM, report-code and macro fills. Every
// expected byte is written out by hand from the record layout.
#include "panel/families/solvanta/solvanta_panel.h"

#include "panel/families/solvanta/solvanta_event_list.h"
#include "panel/families/solvanta/tests/solvanta_test_support.h"
#include "panel/items/panel_macros.h"
#include "panel/items/pgms.h"
#include "panel/items/special_report_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel::solvanta_pgms_test {

using namespace panel::solvanta_testing;

constexpr uint32_t kPGMType = 2;

// Every test gets its own panel, with a default record for PGM 3 only. The tests move data by
// hand: Put stores bytes, a fill or setter of the panel runs, then the item (PGM) and the stored
// bytes (Group) are checked apart, because the two can differ.
class SolvantaPGMsTest : public ::testing::Test {
 protected:
  // A failed ASSERT here is fatal in SetUp, so the test body is skipped and never runs with a null
  // panel. The default groups go into the list before MakePanel is given it.
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    // The default record of PGM 3: activation 65/9, 9..12, deactivation 3, 1..2, options
    // 0x0A, timer 30, pulse delay 4, label "Siren".
    PutDefault(defaults, kPGMType, 3, 0, {0x41, 0x09, 0x00, 0x0C, 0x00});
    PutDefault(defaults, kPGMType, 3, 1, {0x03, 0x01, 0x00, 0x02, 0x00});
    PutDefault(defaults, kPGMType, 3, 2, {0x0A});
    PutDefault(defaults, kPGMType, 3, 3, {30, 4});
    PutDefault(defaults, kPGMType, 3, 4, Blanks("Siren"));
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  // Writes to the record store only. The PGM item keeps its old values until a fill runs, and
  // several tests depend on that gap.
  void Put(uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(kPGMType, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  // Length is the group's full size: 5 for the event groups 0 and 1, 1 for options (2) and used
  // flag (6), 2 for timer and pulse delay (3), 32 for the label (4).
  TDynArray Group(uint32_t Record, uint32_t GroupID, uint32_t Length) {
    return Stored(*panel, kPGMType, Record, GroupID, Length);
  }
  // PGM numbers start at 1 and list positions at 0, so PGM 3 is item 2. The cast result is
  // dereferenced unchecked, so No must be 1 to 5.
  TSolvanta_PGM& PGM(uint32_t No) { return *dynamic_cast<TSolvanta_PGM*>(panel->GetPGMList()->GetItem(static_cast<int>(No - 1))); }

  // Members are destroyed in reverse order, so the panel goes first, while the folder and the
  // defaults it was made from still exist. Keep the panel declared last.
  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

TEST_F(SolvantaPGMsTest, TheFillReadsEveryGroupIntoThePGMs) {
  // 0x41 is event 65, which has a feature. Byte 1 is then read twice, as feature 7 and as range
  // start 7; the end is 0x000A, 10.
  Put(2, 0, {0x41, 0x07, 0x00, 0x0A, 0x00});
  // Low byte first: 0x2C + 0x01 * 256 = 300 and 0x90 + 0x01 * 256 = 400.
  Put(2, 1, {0x02, 0x2C, 0x01, 0x90, 0x01});
  Put(2, 2, {0x35});
  Put(2, 3, {15, 200});
  Put(2, 4, Blanks("Gate"));
  Put(2, 6, {0xFE});
  panel->FillPGMGroup();
  const TSolvanta_PGM& p = PGM(2);
  EXPECT_EQ(p.PGM_EventActivation().EventVal(), 65);
  EXPECT_EQ(p.PGM_EventActivation().EventFeatureVal(), 7);
  EXPECT_EQ(p.PGM_EventActivation().EventRangeStart(), 7);
  EXPECT_EQ(p.PGM_EventActivation().EventRangeEnd(), 10);
  // Event group 2 has no feature: byte 1 is the range start's low byte only.
  EXPECT_EQ(p.PGM_EventDeActivation().EventVal(), 2);
  EXPECT_EQ(p.PGM_EventDeActivation().EventFeatureVal(), 0);
  EXPECT_EQ(p.PGM_EventDeActivation().EventRangeStart(), 300);
  EXPECT_EQ(p.PGM_EventDeActivation().EventRangeEnd(), 400);
  EXPECT_TRUE(p.PGM_DeactivationAfter());
  EXPECT_EQ(p.PGM_Timer(), 15);
  EXPECT_EQ(p.PGM_OutputPulseDelay(), 200);
  EXPECT_EQ(p.PGM_Label(), u"Gate");
  EXPECT_FALSE(p.Used());  // bit 0 of 0xFE
  EXPECT_EQ(p.ModuleGuid(), panel->PanelGUID());
  EXPECT_EQ(p.ModuleSerialNo(), panel->PanelSerialNo());
  // A fill must not mark anything as changed, since the list writer takes the changed mark as the
  // sign of an edit to store.
  EXPECT_FALSE(panel->GetPGMList()->Changed());
  EXPECT_FALSE(p.Changed());
}

TEST_F(SolvantaPGMsTest, OptionBitsLoadAndStoreAsTheWholeGroup) {
  struct Row {
    uint8_t byte;
    bool after;
    TBaseTime base;
    TFlexiblePGMDeactivation flexible;
    bool initial, rekick, acFail;
  };
  using B = TBaseTime;
  using F = TFlexiblePGMDeactivation;
  // 0x35 has bits 0, 2, 4 and 5 set: deactivation after, timer and deactivation, rekick, AC-fail
  // shutdown. Bit 1 set means seconds and clear means minutes, so 0x08, which is bit 3 alone,
  // gives minutes with the initial state on. 0xC0 sets no option.
  for (const Row& r : {Row{0x35, true, B::tbtMinute, F::fpd_PGMTimerAndDeactivation, false, true, true},
                       Row{0x02, false, B::tbtSecond, F::fpd_PGMTimerOnly, false, false, false},
                       Row{0x08, false, B::tbtMinute, F::fpd_PGMTimerOnly, true, false, false},
                       Row{0xC0, false, B::tbtMinute, F::fpd_PGMTimerOnly, false, false, false}}) {
    // The cast makes the trace print a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(int{r.byte});
    Put(4, 2, {r.byte});
    panel->FillPGMOptions();
    const TSolvanta_PGM& p = PGM(4);
    EXPECT_EQ(p.PGM_DeactivationAfter(), r.after);
    EXPECT_EQ(p.PGMBaseTime(), r.base);
    EXPECT_EQ(p.FlexiblePGMDeacOption(), r.flexible);
    EXPECT_EQ(p.PGMInitialState(), r.initial);
    EXPECT_EQ(p.PGM_RekickTimer(), r.rekick);
    EXPECT_EQ(p.PGM_ACFailShutdown(), r.acFail);
    // Written back as the whole byte, bits 6 and 7 as given.
    Put(4, 2, {0x00});
    // The group was just zeroed, so the byte found afterwards can only come from this call. For
    // 0xC0 that shows bits 6 and 7 are stored although no item property reflects them.
    panel->SetPGMOptions(4, r.byte);
    EXPECT_EQ(Group(4, 2, 1), TDynArray{r.byte});
  }
  // A load one without a target changes nothing, also with IsDefault false.
  Put(5, 2, {0x01});
  // The stored byte has bit 0 set, so a load that fell back on the list item would turn its
  // deactivation flag on.
  panel->LoadPGMOptions(5, false, nullptr);
  EXPECT_FALSE(PGM(5).PGM_DeactivationAfter());
}

TEST_F(SolvantaPGMsTest, RangeStartKeepsByteTwoOfFeatureGroups) {
  struct Row {
    uint32_t group;
    TDynArray before;
    TDynArray after;
  };
  // The start 300 is 0x012C. Events 0x40 to 0x42 take only the low byte 0x2C and keep 0x55 in byte
  // 2; the neighbours 0x3F and 0x43, like 0x02, take both bytes. No fill runs after Put, so it is
  // the stored byte 0 that decides, not the item's event.
  for (const Row& r : {Row{0, {0x41, 0x07, 0x55, 0x0A, 0x00}, {0x41, 0x2C, 0x55, 0x0A, 0x00}},
                       Row{0, {0x40, 0x07, 0x55, 0x0A, 0x00}, {0x40, 0x2C, 0x55, 0x0A, 0x00}},
                       Row{0, {0x42, 0x07, 0x55, 0x0A, 0x00}, {0x42, 0x2C, 0x55, 0x0A, 0x00}},
                       Row{0, {0x02, 0x07, 0x55, 0x0A, 0x00}, {0x02, 0x2C, 0x01, 0x0A, 0x00}},
                       Row{0, {0x43, 0x07, 0x55, 0x0A, 0x00}, {0x43, 0x2C, 0x01, 0x0A, 0x00}},
                       Row{1, {0x41, 0x07, 0x55, 0x0A, 0x00}, {0x41, 0x2C, 0x55, 0x0A, 0x00}},
                       Row{1, {0x3F, 0x07, 0x55, 0x0A, 0x00}, {0x3F, 0x2C, 0x01, 0x0A, 0x00}}}) {
    SCOPED_TRACE(testing::Message() << "group " << r.group << " event " << int{r.before[0]});
    Put(1, r.group, r.before);
    if (r.group == 0)
      panel->SetPGMActivationStart(1, 300);
    else
      panel->SetPGMDeactivationStart(1, 300);
    EXPECT_EQ(Group(1, r.group, 5), r.after);
    const TKRN_PGMEvent& e = r.group == 0 ? PGM(1).PGM_EventActivation() : PGM(1).PGM_EventDeActivation();
    // The item holds the full 300 in every row, even where only 0x2C went into the group.
    EXPECT_EQ(e.EventRangeStart(), 300);
  }
  // The range end is bytes 3-4, low byte first.
  Put(1, 0, {0x02, 0x00, 0x00, 0x00, 0x00});
  panel->SetPGMActivationEnd(1, 0x1234);
  EXPECT_EQ(Group(1, 0, 5), (TDynArray{0x02, 0x00, 0x00, 0x34, 0x12}));
}

TEST_F(SolvantaPGMsTest, AFeatureIsStoredOnlyForEventGroups64To66) {
  Put(2, 0, {0x41, 0x00, 0x00, 0x00, 0x00});
  Put(2, 1, {0x0A, 0x05, 0x06, 0x07, 0x08});
  // The event byte must already be in the record when the feature is set, because the stored byte
  // 0, here 0x41, decides whether byte 1 is written.
  panel->SetPGMActivationFeature(2, 9);
  EXPECT_EQ(Group(2, 0, 5), (TDynArray{0x41, 0x09, 0x00, 0x00, 0x00}));
  // Event group 10: the item takes the value, group 1 is not written and group 0 not touched.
  panel->GetPGMList()->ResetChanged();
  // The changed marks were cleared just before, so the mark checked below comes from this call,
  // although no byte is stored.
  panel->SetPGMDeactivationFeature(2, 12);
  EXPECT_EQ(PGM(2).PGM_EventDeActivation().EventFeatureVal(), 12);
  EXPECT_TRUE(PGM(2).Changed());
  EXPECT_EQ(Group(2, 1, 5), (TDynArray{0x0A, 0x05, 0x06, 0x07, 0x08}));
  EXPECT_EQ(Group(2, 0, 5), (TDynArray{0x41, 0x09, 0x00, 0x00, 0x00}));
  EXPECT_FALSE(GroupDifferent(*panel, kPGMType, 2, 1));
}

TEST_F(SolvantaPGMsTest, NumbersOutsideTheFivePGMsDoNothing) {
  panel->GetPGMList()->ResetChanged();
  // These are the numbers just below and just above the valid range 1 to 5. A setter that let one
  // through would create a group or mark the list as changed, and both are checked.
  for (uint32_t no : {0u, 6u}) {
    SCOPED_TRACE(no);
    panel->SetPGMUsed(no, false);
    panel->SetPGMActivationEvent(no, 3);
    panel->SetPGMActivationFeature(no, 3);
    panel->SetPGMTimer(no, 3);
    panel->SetPGMLabel(static_cast<int32_t>(no), "X");
    panel->SetPGMOptions(no, 0xFF);
    EXPECT_FALSE(GroupExists(*panel, kPGMType, no, 0));
    EXPECT_FALSE(GroupExists(*panel, kPGMType, no, 2));
    EXPECT_FALSE(GroupExists(*panel, kPGMType, no, 3));
    EXPECT_FALSE(GroupExists(*panel, kPGMType, no, 4));
    EXPECT_FALSE(GroupExists(*panel, kPGMType, no, 6));
  }
  EXPECT_FALSE(panel->GetPGMList()->Changed());
}

TEST_F(SolvantaPGMsTest, UsedFlagIsBitZeroOfItsGroup) {
  Put(3, 6, {0xF0});
  // The byte is read, changed in bit 0 and written back, so the upper bits of 0xF0 survive
  // switching on and off.
  panel->SetPGMUsed(3, true);
  EXPECT_EQ(Group(3, 6, 1), TDynArray{0xF1});
  panel->SetPGMUsed(3, false);
  EXPECT_EQ(Group(3, 6, 1), TDynArray{0xF0});
  EXPECT_FALSE(PGM(3).Used());
}

TEST_F(SolvantaPGMsTest, LabelsAreBlankPaddedAndAnEqualLabelWritesNothing) {
  const std::string twenty = "Front gate output 20";
  ASSERT_EQ(twenty.size(), 20u);
  TDynArray zeroPadded(twenty.begin(), twenty.end());
  // 20 characters and 12 zero bytes, a padding that differs from the blanks the panel writes
  // itself.
  zeroPadded.resize(32, 0);
  Put(5, 4, zeroPadded);
  // This fill also writes: it reads the label and stores it again padded with blanks, which is why
  // the group checked below no longer holds the zeros.
  panel->FillPGMLabels();
  EXPECT_EQ(PGM(5).PGM_Label(), u"Front gate output 20");
  EXPECT_EQ(Group(5, 4, 32), Blanks(twenty));
  // The same label again: nothing written (the zero-padded bytes stay).
  Put(5, 4, zeroPadded);
  // The item already holds this text, and the different padding in the record does not count as a
  // difference.
  panel->SetPGMLabel(5, twenty);
  EXPECT_EQ(Group(5, 4, 32), zeroPadded);
  // All 32 bytes are replaced, so nothing of the longer label stays behind "Bell".
  panel->SetPGMLabel(5, "Bell");
  EXPECT_EQ(Group(5, 4, 32), Blanks("Bell"));
}

TEST_F(SolvantaPGMsTest, TheListWriterStoresAChangedPGMWithItsFeature) {
  TPGMList edited;
  // The changed marks are cleared after the copy, so only the setters below mark PGM 2, and the
  // writer has one item to store.
  edited.CopyList(panel->GetPGMList());
  edited.ResetChanged();
  auto* p = dynamic_cast<TSolvanta_PGM*>(edited.GetItem(1));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->PGM_ID(), 2u);
  p->SetUsed(true);
  p->PGM_EventActivation().SetEventVal(64);
  p->PGM_EventActivation().SetEventFeatureVal(9);
  p->PGM_EventActivation().SetEventRangeStart(9);
  p->PGM_EventActivation().SetEventRangeEnd(20);
  p->PGM_EventDeActivation().SetEventVal(2);
  p->PGM_EventDeActivation().SetEventRangeStart(300);
  p->PGM_EventDeActivation().SetEventRangeEnd(301);
  p->SetPGM_DeactivationAfter(true);
  p->SetPGMBaseTime(TBaseTime::tbtMinute);
  p->SetPGM_Timer(45);
  p->SetPGM_OutputPulseDelay(3);
  p->SetPGM_Label(u"Strobe");
  ASSERT_TRUE(p->Changed());
  Put(2, 6, {0x00});
  panel->SetPGMList(&edited);
  // Feature and range start share byte 1, so both are given as 9 here. 0x40 is event 64 and the
  // end 20 is 0x14.
  EXPECT_EQ(Group(2, 0, 5), (TDynArray{0x40, 0x09, 0x00, 0x14, 0x00}));
  EXPECT_EQ(PGM(2).PGM_EventActivation().EventFeatureVal(), 9);
  // Event 2 has no feature, so the start uses both bytes: 300 is 0x012C and 301 is 0x012D.
  EXPECT_EQ(Group(2, 1, 5), (TDynArray{0x02, 0x2C, 0x01, 0x2D, 0x01}));
  // Minutes leave bit 1 clear, so only bit 0, deactivation after, remains.
  EXPECT_EQ(Group(2, 2, 1), TDynArray{0x01});
  EXPECT_EQ(Group(2, 3, 2), (TDynArray{45, 3}));
  EXPECT_EQ(Group(2, 4, 32), Blanks("Strobe"));
  EXPECT_EQ(Group(2, 6, 1), TDynArray{0x01});
  // Only the changed PGM is written.
  EXPECT_FALSE(GroupExists(*panel, kPGMType, 1, 0));
  // The writer leaves the mark on the caller's list; a caller that reuses the list has to reset
  // it, or the PGM is written again.
  EXPECT_TRUE(p->Changed());
}

TEST_F(SolvantaPGMsTest, AnEditedPGMIsWrittenWithItsOptions) {
  Put(4, 2, {0x02});
  Put(4, 6, {0x00});
  TSolvanta_PGM& p = PGM(4);
  p.SetUsed(true);
  p.SetPGMInitialState(true);
  p.SetPGM_ACFailShutdown(true);
  p.SetPGM_Timer(7);
  // The item passed is the panel's own, so the writer reads from the same object that its setters
  // address.
  panel->SetPGM(&p, false);
  // 0x02 for seconds, 0x08 for the initial state and 0x20 for AC-fail shutdown add up to 0x2A.
  EXPECT_EQ(Group(4, 2, 1), TDynArray{0x2A});
  EXPECT_EQ(Group(4, 3, 2), (TDynArray{7, 0}));
  EXPECT_EQ(Group(4, 6, 1), TDynArray{0x01});
}

TEST_F(SolvantaPGMsTest, DefaultsAreTheDefaultRecordAndLeaveUsedFlagAndOptions) {
  TSolvanta_PGM def;
  // Only the caller's object is filled. The options byte 0x0A is included here: bit 3 gives the
  // initial state checked below.
  panel->GetPGMDefault(3, &def);
  EXPECT_EQ(def.PGM_ID(), 3u);
  EXPECT_FALSE(def.Used());
  EXPECT_EQ(def.PGM_EventActivation().EventVal(), 65);
  EXPECT_EQ(def.PGM_EventActivation().EventFeatureVal(), 9);
  EXPECT_EQ(def.PGM_EventActivation().EventRangeEnd(), 12);
  EXPECT_EQ(def.PGM_EventDeActivation().EventRangeStart(), 1);
  EXPECT_TRUE(def.PGMInitialState());
  EXPECT_EQ(def.PGM_Timer(), 30);
  EXPECT_EQ(def.PGM_OutputPulseDelay(), 4);
  EXPECT_EQ(def.PGM_Label(), u"Siren");

  Put(3, 0, {0x02, 0x05, 0x00, 0x06, 0x00});
  Put(3, 2, {0x35});
  Put(3, 6, {0x01});
  // Groups 0, 1, 3 and 4 are overwritten from the default record. Groups 2 and 6 were given values
  // unlike the defaults beforehand, so that their being left alone shows.
  panel->LoadPGMDefault(3);
  EXPECT_EQ(Group(3, 0, 5), (TDynArray{0x41, 0x09, 0x00, 0x0C, 0x00}));
  EXPECT_EQ(Group(3, 1, 5), (TDynArray{0x03, 0x01, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Group(3, 3, 2), (TDynArray{30, 4}));
  EXPECT_EQ(Group(3, 4, 32), Blanks("Siren"));
  EXPECT_EQ(Group(3, 2, 1), TDynArray{0x35});
  EXPECT_EQ(Group(3, 6, 1), TDynArray{0x01});

  // An edited PGM switched off is written as the default record.
  Put(3, 0, {0x02, 0x05, 0x00, 0x06, 0x00});
  PGM(3).SetUsed(false);
  // Unlike the plain default load, this also clears the used bit, so group 6 goes from 0x01 to
  // 0x00.
  panel->SetPGM(&PGM(3), false);
  EXPECT_EQ(Group(3, 6, 1), TDynArray{0x00});
  EXPECT_EQ(Group(3, 0, 5), (TDynArray{0x41, 0x09, 0x00, 0x0C, 0x00}));

  // SetPGMDefault changes the object only.
  PGM(3).SetPGM_Timer(99);
  // The object goes to a blank state, not to the default record: the timer becomes 0 rather than
  // 30 and the event 0 rather than 65. LoadPGMDefault is the call that writes the record.
  panel->SetPGMDefault(3);
  EXPECT_EQ(PGM(3).PGM_Timer(), 0);
  EXPECT_EQ(PGM(3).PGMBaseTime(), TBaseTime::tbtSecond);
  EXPECT_EQ(PGM(3).PGM_EventActivation().EventVal(), 0);
  EXPECT_EQ(Group(3, 3, 2), (TDynArray{30, 4}));
}

TEST_F(SolvantaPGMsTest, TheEventListIsMadeEmptyAndFillsNothing) {
  ASSERT_NE(panel->Solvanta_EventList(), nullptr);
  const int count = panel->Solvanta_EventList()->Count();
  // The count is compared with its value before the call, so the check holds for any starting
  // count.
  panel->Solvanta_EventList()->FillList();
  EXPECT_EQ(panel->Solvanta_EventList()->Count(), count);
}

// ---- The panel fill ---------------------------------------------------------------------------------

// Records where the fill runs the PGM, report-code and macro fills among their neighbours.
class FillRecordingSolvanta : public TSolvanta {
 public:
  // Step names in the order the steps begin. Fill steps that are not overridden below leave no
  // entry.
  std::vector<std::string> Steps;

  // The base version is called by its qualified name; an unqualified call would be virtual and
  // come back here without end. Running it keeps the fill's real effects, which the test checks
  // too.
  void FillVirtualInputGroup() override { Note("virtual inputs", [this] { TSolvanta::FillVirtualInputGroup(); }); }
  void FillPGMGroup() override { Note("PGMs", [this] { TSolvanta::FillPGMGroup(); }); }
  void FillKeypadNumbering() override { Note("keypads", [this] { TSolvanta::FillKeypadNumbering(); }); }
  void FillSystemGroup() override { Note("system", [this] { TSolvanta::FillSystemGroup(); }); }
  void FillSpecialReportCodes() override { Note("report codes", [this] { TSolvanta::FillSpecialReportCodes(); }); }
  void FillHardwareInputGroup() override { Note("inputs", [this] { TSolvanta::FillHardwareInputGroup(); }); }
  void FillReportingPaths() override { Note("paths", [this] { TSolvanta::FillReportingPaths(); }); }
  void FillMacros() override { Note("macros", [this] { TSolvanta::FillMacros(); }); }
  void AttachListHandlers() override { Note("attach", [this] { TSolvanta::AttachListHandlers(); }); }

 private:
  template <class F>
  void Note(const char* Step, F&& Run) {
    // Noted before the step runs, so a step started from inside another would be listed after it.
    Steps.emplace_back(Step);
    Run();
  }
};

TEST(SolvantaFillOrder, PGMsReportCodesAndMacrosFillInTheirPlaces) {
  TPanelPtr<FillRecordingSolvanta> panel = CreatePanelObject<FillRecordingSolvanta>();
  panel->DSMan()->SetRecord(kPGMType, 1, 0, TDynArray{0x41, 0x07, 0x00, 0x0A, 0x00}, TDataType::dtFileAndDevice);
  // The macro number is stored high byte first, unlike the PGM ranges: 0x03 * 256 + 0xE8 = 1000.
  // Record 2 belongs to list item 1.
  panel->DSMan()->SetRecord(34, 2, 0, TDynArray{0x03, 0xE8}, TDataType::dtFileAndDevice);
  // The items must exist before the fill, which then has an item at position 1 to load its code
  // into.
  panel->GetSpecialSystemReportCodeslist()->CreateItems(&TSpecialReportCode::StaticClassInfo(), 2);
  // All 16 bytes are equal, so the expected code does not depend on which byte belongs to the
  // item.
  panel->DSMan()->SetRecord(17, 1, 0, TDynArray(16, 0x5A), TDataType::dtFileAndDevice);
  panel->FillThePanel();
  EXPECT_EQ(panel->Steps, (std::vector<std::string>{"virtual inputs", "PGMs", "keypads", "system", "report codes",
                                                    "inputs", "paths", "macros", "attach"}));
  // The values checked from here on show that the recorded steps also loaded their data, not just
  // that they were called in order.
  EXPECT_EQ(dynamic_cast<TSolvanta_PGM*>(panel->GetPGMList()->GetItem(0))->PGM_EventActivation().EventFeatureVal(), 7);
  EXPECT_EQ(dynamic_cast<TSpecialReportCode*>(panel->GetSpecialSystemReportCodeslist()->GetItem(1))->ReportCode(),
            0x5A);
  EXPECT_EQ(panel->GetMacro(1000), panel->PanelMacroList()->GetItem(1));
}

}  // namespace panel::solvanta_pgms_test
