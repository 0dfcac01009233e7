// The PGMs of both classes, the OLA remote controls and the wireless sirens against the golden
// images of tests/data/build_ventrima_fixtures.py: a fill gives the expected tables, the lists
// written back unchanged leave the image as it was, edited copies handed to the list setters
// give the edited image (and the OLA whole-image record follows it), and bad serials change
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/items/remote_patterns.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_containers.h"
#include "panel/options/ventrima_options.h"
#include "panel/options/ola_sirens.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"
#include "ventrima_write_back.h"

namespace panel::pgms_remotes_sirens_test {

using ventrima_test_support::ExpectRows;
using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::Row;
using ventrima_test_support::TempFolder;

using VUPtr = TPanelPtr<TVentrimaPanel_VU>;
using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;

// The panels under test: the VU panel, an OLA panel at 2.80 and an OLA HD panel at 4.50. The kind
// chooses the fixture, the way the panel is filled and the expectations that differ.
enum class Kind { VU, OLA280, OLAHD450 };

const char* Fixture(Kind K) {
  return K == Kind::VU ? "vu_pgms.bin" : K == Kind::OLA280 ? "ola_pgms.bin" : "olahd_pgms.bin";
}
// Cuts the four characters of ".bin" before adding the ending, so "ola_pgms.bin" becomes
// "ola_pgms_edited.bin". A fixture name must therefore end in a three-letter extension.
std::string Edited(Kind K) {
  const std::string name = Fixture(K);
  return name.substr(0, name.size() - 4) + "_edited.bin";
}

// Puts the bytes straight into the image memory; the model follows only when a group is filled. On
// a size mismatch it returns before the copy, with the test marked as failed.
void LoadImage(THalvion_Panel& Panel, const TDynArray& Image) {
  TDSMemoryStream& file = Panel.EEpromManager()->EEpromFile();
  ASSERT_EQ(static_cast<size_t>(file.Size()), Image.size());
  std::memcpy(file.Memory(), Image.data(), Image.size());
}

// A panel of the kind filled from Image: the VU panel through its group readers, the OLA panels
// through FillThePanel from a default file holding the image as the whole-image record.
VUPtr Filled(Kind K, const TempFolder& Folder, const TDynArray& Image) {
  if (K == Kind::VU) {
    VUPtr panel = ventrima_test_support::MakeVU();
    if (!panel) return panel;
    LoadImage(*panel, Image);
    // Only the PGM group is read here, so the other lists of this VU panel do not reflect the
    // image.
    panel->FillPGMGroup();
    return panel;
  }
  OLAPtr panel = K == Kind::OLA280
                     ? ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, 2, 0x80))
                     : ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41325, nullptr, nullptr, 4, 0x50));
  if (!panel) return nullptr;
  ventrima_test_support::AttachDefaultFile(*panel, Folder, Image);
  panel->FillThePanel();
  // Hands the panel over to the base-typed pointer both branches return; callers cast back when
  // they need the OLA members.
  return VUPtr(panel.release());
}

// PGM n is item n - 1. The number must lie in the list and the item must be a TKRN_PGM.
TKRN_PGM& PGM(TVentrimaPanel_VU& p, int n) { return *dynamic_cast<TKRN_PGM*>(p.GetPGMList()->GetItem(n - 1)); }
TKRN_PGM& PGM(TPGMList& l, int n) { return *dynamic_cast<TKRN_PGM*>(l.GetItem(n - 1)); }
TOLA45_889_V210_RemoteControlPattern& Pattern(TRemoteControlPatternList& l, int p) {
  return *dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(l.GetItem(p - 1));
}
// List numbers start at 1 and item 0 is the system master, so this is for 2 and above: user 257 is
// item 256.
TOLAUser& OlaUser(TUserlist& l, int n) { return *dynamic_cast<TOLAUser*>(l.GetItem(n - 1)); }
TOLASystemMaster& OlaMaster(TUserlist& l) { return *dynamic_cast<TOLASystemMaster*>(l.GetItem(0)); }

// The ten bytes and the five options of a PGM, as numbers.
std::vector<int64_t> Fields(const TKRN_PGM& p) {
  // The order is fixed, as ExpectPGMs compares position by position: four activation bytes, four
  // deactivation bytes, the timer, then five options. The enumerated options become 1 for minute
  // base, timer and deactivation, and positive trigger, otherwise 0.
  const TKRN_PGMEvent& a = p.PGM_EventActivation();
  const TKRN_PGMEvent& d = p.PGM_EventDeActivation();
  return {a.EventVal(), a.EventFeatureVal(), a.EventRangeStart(), a.EventRangeEnd(),
          d.EventVal(), d.EventFeatureVal(), d.EventRangeStart(), d.EventRangeEnd(),
          p.PGM_Timer(), p.PGM_DeactivationAfter(), p.PGMBaseTime() == TBaseTime::tbtMinute,
          p.FlexiblePGMDeacOption() == TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation, p.PGMInitialState(),
          p.VoltageOutput() == TPGMVoltageOutput::pov_PositiveTrigger};
}

// The expected PGMs of the golden images: bytes, then deactivation after, minute base, timer
// and deactivation, initial state, positive trigger. The senses of bits 1 and 2 differ by class;
// only the OLA HD panel reads bit 4.
void ExpectPGMs(TVentrimaPanel_VU& p, Kind K) {
  const bool ola = K != Kind::VU, hd = K == Kind::OLAHD450;
  ASSERT_EQ(p.GetPGMList()->Count(), ola ? 5 : 3);
  using V = std::vector<int64_t>;
  // The options byte of PGM 1 has bit 1 set and bit 2 clear in every image. For the OLA panels
  // that means minute base and timer only; the VU panel reads the same bits as second base and
  // timer with deactivation.
  EXPECT_EQ(Fields(PGM(p, 1)), (V{20, 1, 3, 200, 21, 0, 1, 8, 45, 1, ola, !ola, 1, 0}));
  // Bit 4 without bit 3: the initial state stays off.
  EXPECT_EQ(Fields(PGM(p, 2)), (V{5, 2, 1, 16, 6, 2, 1, 16, 200, 0, !ola, ola, 0, hd}));
  // Bits 1 and 2 are both clear: minute base with timer and deactivation on the VU panel, second
  // base with timer only on the OLA panels.
  EXPECT_EQ(Fields(PGM(p, 3)), (V{0, 0, 0, 0, 255, 255, 0, 255, 0, 0, !ola, !ola, 0, 0}));
  if (ola) {
    EXPECT_EQ(Fields(PGM(p, 4)), (V{200, 2, 0, 255, 1, 1, 1, 1, 7, 1, 1, 1, 1, 0}));
    EXPECT_EQ(Fields(PGM(p, 5)), (V{7, 3, 9, 9, 8, 4, 10, 11, 99, 0, 1, 0, 1, hd}));
  }
  for (int n = 1; n <= p.GetPGMList()->Count(); ++n) EXPECT_TRUE(PGM(p, n).Used()) << "PGM " << n;
}

void ExpectRemotes(TVentrimaPanel_OLA& p) {
  TUserlist& users = *p.GetUserList();
  // Guards the lookups below, which reach up to item 998.
  ASSERT_EQ(users.Count(), 999);
  EXPECT_EQ(OlaMaster(users).RemoteSerialNo(), "123045");
  EXPECT_EQ(OlaUser(users, 257).RemoteSerialNo(), "255000");
  EXPECT_EQ(OlaUser(users, 999).RemoteSerialNo(), "007255");
  EXPECT_EQ(OlaUser(users, 2).RemoteSerialNo(), "000000");
  ExpectRows({{"master pattern", OlaMaster(users).RemoteControlPatternID(), 5},
              {"user 257 pattern", OlaUser(users, 257).RemoteControlPatternID(), 15},
              {"user 999 pattern", OlaUser(users, 999).RemoteControlPatternID(), 1}});
  TRemoteControlPatternList& patterns = *p.RemoteControlPatternList();
  ASSERT_EQ(patterns.Count(), 16);
  // The nine assignments as numbers, single buttons first and then the pairs CD, EF and BC. D and
  // BC show the same number in both golden patterns, 15 and 11.
  auto buttons = [](const TOLA45_889_V210_RemoteControlPattern& P) {
    return std::vector<int64_t>{int64_t(P.ButtonA()),  int64_t(P.ButtonB()),  int64_t(P.ButtonC()),
                                int64_t(P.ButtonD()),  int64_t(P.ButtonE()),  int64_t(P.ButtonF()),
                                int64_t(P.ButtonCD()), int64_t(P.ButtonEF()), int64_t(P.ButtonBC())};
  };
  using V = std::vector<int64_t>;
  EXPECT_EQ(buttons(Pattern(patterns, 1)), (V{1, 2, 3, 15, 4, 5, 6, 7, 15}));
  EXPECT_EQ(buttons(Pattern(patterns, 16)), (V{8, 9, 10, 11, 12, 13, 14, 1, 11}));
  // The parentheses matter: V(9, 0) is nine zeros, whereas braces would make a vector of the two
  // numbers 9 and 0.
  EXPECT_EQ(buttons(Pattern(patterns, 2)), (V(9, 0)));
  EXPECT_TRUE(Pattern(patterns, 1).Used());
  EXPECT_EQ(Pattern(patterns, 16).RemoteControlPatternID(), 16u);
  ExpectRows({
      {"p1 left", int64_t(Pattern(patterns, 1).OLA_KLQ4_LeftAssignment_Template()), 2},
      {"p1 right", int64_t(Pattern(patterns, 1).OLA_KLQ4_RightAssignment_Template()), 15},
      {"p1 PGM keys", Pattern(patterns, 1).OLA_KLQ4_OneTouchPGMKeys(), 1},
      {"p1 disarm keys", Pattern(patterns, 1).OLA_KLQ4_OneTouchDisarmKeys(), 1},
      {"p16 left", int64_t(Pattern(patterns, 16).OLA_KLQ4_LeftAssignment_Template()), 8},
      {"p16 right", int64_t(Pattern(patterns, 16).OLA_KLQ4_RightAssignment_Template()), 0},
      {"p16 PGM keys", Pattern(patterns, 16).OLA_KLQ4_OneTouchPGMKeys(), 0},
      {"p16 disarm keys", Pattern(patterns, 16).OLA_KLQ4_OneTouchDisarmKeys(), 1},
  });
}

void ExpectSirens(TVentrimaPanel_OLA& p) {
  TOlaWirelessSirenList& sirens = *p.WirelessSirens();
  ASSERT_EQ(sirens.Count(), 8);
  EXPECT_EQ(sirens.TQX4SerialNo(), "1A2B3C4D");
  const char* serials[] = {"123045", "255255", "000000", "000000", "000000", "000000", "000000", "005250"};
  // A partition is given as one set bit, or 0 for none: 1, 128 and 4 here. The edit below assigns
  // 3, which is two bits, and a fresh read of it gives 0.
  const int64_t partitions[] = {1, 128, 0, 0, 0, 0, 0, 4};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(sirens.GetItem(i)->SerialNo(), serials[i]) << "siren " << i + 1;
    EXPECT_EQ(sirens.GetItem(i)->AssignedToPartitionNo(), partitions[i]) << "siren " << i + 1;
    EXPECT_EQ(sirens.GetItem(i)->No, static_cast<uint32_t>(i + 1));
  }
}

// Every list of this group handed back as a copy, unchanged.
void WriteBackUnchanged(TVentrimaPanel_VU& p) {
  TPGMList pgms;
  pgms.CopyList(p.GetPGMList());
  p.SetPGMList(&pgms);
  auto* ola = dynamic_cast<TVentrimaPanel_OLA*>(&p);
  // The VU panel takes part with its PGMs only; users, remote patterns and sirens of this group
  // are OLA lists.
  if (!ola) return;
  TUserlist users;
  users.CopyList(ola->GetUserList());
  ola->SetUserList(&users);
  TRemoteControlPatternList patterns;
  patterns.CopyList(ola->RemoteControlPatternList());
  ola->SetRemoteControlPatternList(&patterns);
  TOlaWirelessSirenList sirens;
  sirens.CopyList(ola->WirelessSirens());
  ola->SetWirelessSirenList(&sirens);
}

// The edits of the generator's PGM_EDITS, REMOTE_EDITS and siren_edits, made on copies.
void EditAndWriteBack(TVentrimaPanel_VU& p, Kind K) {
  const bool ola = K != Kind::VU;
  TPGMList pgms;
  pgms.CopyList(p.GetPGMList());
  PGM(pgms, 2).PGM_EventActivation().SetEventVal(20);
  // The time base differs by class so that the same bit changes: PGM 2 of the golden PGM images
  // has bit 1 clear, and minute on OLA and second on VU both set it.
  PGM(pgms, 2).SetPGMBaseTime(ola ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  PGM(pgms, 1).SetPGMInitialState(false);
  // Bit 2 of PGM 1 likewise: clear in the golden PGM images and set by either choice, since the
  // two classes read it in opposite senses.
  PGM(pgms, 1).SetFlexiblePGMDeacOption(ola ? TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation
                                            : TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
  if (ola) {
    PGM(pgms, 4).PGM_EventDeActivation().SetEventRangeEnd(99);
    PGM(pgms, 5).SetPGMInitialState(true);
  }
  // Bit 4 is read by the OLA HD panel only, so only its edited image has this change.
  if (K == Kind::OLAHD450) PGM(pgms, 3).SetVoltageOutput(TPGMVoltageOutput::pov_PositiveTrigger);
  p.SetPGMList(&pgms);
  auto* o = dynamic_cast<TVentrimaPanel_OLA*>(&p);
  if (!o) return;

  TUserlist users;
  users.CopyList(o->GetUserList());
  // Four digits are padded on the left to six, so the user is later expected to hold "005250".
  OlaUser(users, 257).SetRemoteSerialNo("5250");
  // Above 15 on purpose of the modulo check: the image holds 17 modulo 16 = 1, while the user
  // object goes on saying 17.
  OlaUser(users, 999).SetRemoteControlPatternID(17);
  o->SetUserList(&users);

  TRemoteControlPatternList patterns;
  patterns.CopyList(o->RemoteControlPatternList());
  // D and BC share one stored value, and BC's is the one that stays. D is switched off here and BC
  // set to panic 1, so a fresh read gives panic 1 for both.
  Pattern(patterns, 1).SetButtonD(TButtonOption::boDisabled);
  Pattern(patterns, 1).SetButtonBC(TButtonOption::boPanic1);
  Pattern(patterns, 16).SetButtonA(TButtonOption::boStayArm);
  Pattern(patterns, 16).SetOLA_KLQ4_RightAssignment_Template(TOLA_KLQ4_Assignment_Template::raPartition5);
  o->SetRemoteControlPatternList(&patterns);

  TOlaWirelessSirenList sirens;
  sirens.CopyList(o->WirelessSirens());
  // Six lower-case digits. The list keeps the text as given until the next fill, which reads it
  // back as "001A2B3C".
  sirens.SetTQX4SerialNo("1a2b3c");
  sirens.GetItem(2)->SetSerialNo("000001");
  // Not a single bit, so no one partition is meant; siren 2, which had 128, reads back as assigned
  // to none.
  sirens.GetItem(1)->SetAssignedToPartitionNo(3);
  o->SetWirelessSirenList(&sirens);
}

// Runs the golden image test once per kind, since the steps are the same and only fixtures and
// expectations differ.
class PGMsRemotesSirens : public ::testing::TestWithParam<Kind> {};

TEST_P(PGMsRemotesSirens, TheGoldenImageReadsWritesBackUnchangedAndTakesTheEdits) {
  const Kind k = GetParam();
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const TDynArray golden = ReadFixture(Fixture(k));
  ASSERT_FALSE(golden.empty());
  VUPtr panel = Filled(k, folder, golden);
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  ExpectPGMs(p, k);
  auto* ola = dynamic_cast<TVentrimaPanel_OLA*>(&p);
  if (ola) {
    ExpectRemotes(*ola);
    ExpectSirens(*ola);
  }

  // Must come before the edits, since the golden image is valid as the expected result only while
  // nothing has been changed.
  WriteBackUnchanged(p);
  EXPECT_TRUE(FileImage(p) == golden);

  EditAndWriteBack(p, k);
  const TDynArray edited = ReadFixture(Edited(k));
  const TDynArray image = FileImage(p);
  ASSERT_EQ(image.size(), edited.size());
  // Lists each wrong byte with its address, which leads straight to the field that wrote it.
  for (size_t a = 0; a < image.size(); ++a)
    if (image[a] != edited[a]) ADD_FAILURE() << "byte " << a << ": " << int(image[a]) << ", expected " << int(edited[a]);
  // What follows concerns the whole-image record and the OLA lists, neither of which is checked
  // for the VU panel.
  if (!ola) return;
  EXPECT_TRUE(FileRecord(p) == image);
  // The user keeps the pattern number the image holds modulo 16.
  EXPECT_EQ(OlaUser(*ola->GetUserList(), 999).RemoteControlPatternID(), 17u);
  EXPECT_EQ(OlaUser(*ola->GetUserList(), 257).RemoteSerialNo(), "005250");
  EXPECT_EQ(ola->WirelessSirens()->TQX4SerialNo(), "1a2b3c");
  // A fresh read gives what was written.
  ola->FillWirelessSirens();
  // Proves that the bytes were written right-aligned: 00 1A 2B 3C, now shown as eight upper-case
  // digits.
  EXPECT_EQ(ola->WirelessSirens()->TQX4SerialNo(), "001A2B3C");
  EXPECT_EQ(ola->WirelessSirens()->GetItem(1)->AssignedToPartitionNo(), 0);
  ola->FillRemoteControlPatternGroup();
  EXPECT_EQ(Pattern(*ola->RemoteControlPatternList(), 1).ButtonD(), TButtonOption::boPanic1);
  EXPECT_EQ(Pattern(*ola->RemoteControlPatternList(), 1).ButtonBC(), TButtonOption::boPanic1);
}

INSTANTIATE_TEST_SUITE_P(Ventrima, PGMsRemotesSirens, ::testing::Values(Kind::VU, Kind::OLA280, Kind::OLAHD450),
                         [](const auto& Info) {
                           // Names the instances in the test output. GoogleTest needs each name to
                           // be unique and made of letters, digits or underscores.
                           return std::string(Info.param == Kind::VU       ? "VU"
                                              : Info.param == Kind::OLA280 ? "OLA280"
                                                                           : "OLAHD450");
                         });

// ---- PGM options and single writers -------------------------------------------------------------

// What the VU panel writes for the initial state and the time base it reads back, whatever the
// other bits of the byte hold.
TEST(VentrimaPGMs, AVUPGMWrittenWithInitialStateAndMinuteBaseReadsThemBack) {
  VUPtr panel = ventrima_test_support::MakeVU();
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  // Both start values have bits 1 and 3 clear, the bits of the time base and the initial state.
  // 0xF5 has all the others set, so a reader that tests more than its own bit shows up.
  for (uint8_t other : {uint8_t{0x00}, uint8_t{0xF5}}) {
    ventrima_test_support::Image(p)[3001] = other;
    p.SetPGMInitialState(1, true);
    p.SetPGMBaseTime(1, TBaseTime::tbtMinute);
    // Sets the object to the opposite directly, without touching the image, so the values checked
    // next can only have come from the fill.
    PGM(p, 1).SetPGMInitialState(false);
    PGM(p, 1).SetPGMBaseTime(TBaseTime::tbtSecond);
    p.FillPGMGroup();
    EXPECT_TRUE(PGM(p, 1).PGMInitialState()) << int(other);
    EXPECT_EQ(PGM(p, 1).PGMBaseTime(), TBaseTime::tbtMinute) << int(other);
    p.SetPGMInitialState(1, false);
    p.SetPGMBaseTime(1, TBaseTime::tbtSecond);
    p.FillPGMGroup();
    EXPECT_FALSE(PGM(p, 1).PGMInitialState()) << int(other);
    EXPECT_EQ(PGM(p, 1).PGMBaseTime(), TBaseTime::tbtSecond) << int(other);
  }
}

// Each option writer on PGM 1 of both classes: the bit it changes, with every other bit kept.
TEST(VentrimaPGMs, OptionBitsByTable) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // For each class, the number of the bit in PGM 1's options byte and its value after the call.
  // The columns differ only for bits 1 and 2, whose senses are reversed: minute base clears bit 1
  // on the VU panel and sets it on the OLA panel.
  struct Case {
    const char* what;
    std::function<void(TVentrimaPanel_VU&)> write;
    uint8_t vuBit, vuSet, olaBit, olaSet;
  };
  const std::vector<Case> cases = {
      {"deactivation after on", [](auto& p) { p.SetPGMDeactivationAfter(1, true); }, 0, 1, 0, 1},
      {"deactivation after off", [](auto& p) { p.SetPGMDeactivationAfter(1, false); }, 0, 0, 0, 0},
      {"minute base", [](auto& p) { p.SetPGMBaseTime(1, TBaseTime::tbtMinute); }, 1, 0, 1, 1},
      {"second base", [](auto& p) { p.SetPGMBaseTime(1, TBaseTime::tbtSecond); }, 1, 1, 1, 0},
      {"timer only",
       [](auto& p) { p.SetPGMFlexibleDeactivation(1, TFlexiblePGMDeactivation::fpd_PGMTimerOnly); }, 2, 1, 2, 0},
      {"timer and deactivation",
       [](auto& p) { p.SetPGMFlexibleDeactivation(1, TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation); }, 2, 0,
       2, 1},
      {"initial state on", [](auto& p) { p.SetPGMInitialState(1, true); }, 3, 1, 3, 1},
      {"initial state off", [](auto& p) { p.SetPGMInitialState(1, false); }, 3, 0, 3, 0},
  };
  for (Kind k : {Kind::VU, Kind::OLA280}) {
    // An all-zero image of the size each class has; LoadImage rejects another size for the VU
    // panel.
    VUPtr panel = Filled(k, folder, TDynArray(k == Kind::VU ? 32472 : 131072, 0));
    ASSERT_TRUE(panel);
    for (const Case& c : cases)
      for (uint8_t before : {uint8_t{0x00}, uint8_t{0xFF}}) {
        ventrima_test_support::Image(*panel)[3001] = before;
        c.write(*panel);
        const uint8_t bit = k == Kind::VU ? c.vuBit : c.olaBit;
        const bool set = k == Kind::VU ? c.vuSet : c.olaSet;
        // Minute base from 0xFF on the VU panel gives 0xFF & ~0x02 = 0xFD, and from 0x00 on the
        // OLA panel 0x02. The cast brings the int that ~ yields back to a byte, as the image holds
        // it.
        const auto expected = static_cast<uint8_t>(set ? before | 1u << bit : before & ~(1u << bit));
        EXPECT_EQ(ventrima_test_support::Image(*panel)[3001], expected) << c.what << (k == Kind::VU ? " VU" : " OLA");
      }
  }
}

TEST(VentrimaPGMs, OLAPGMsAboveThreeLieInTheUpperBlockAndAreMirroredByNumber) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  VUPtr panel = Filled(Kind::OLA280, folder, TDynArray(131072, 0));
  ASSERT_TRUE(panel);
  TVentrimaPanel_VU& p = *panel;
  p.SetPGMActivationEvent(4, 20);
  p.SetPGMActivationEvent(2, 21);
  p.SetPGMDelay(5, 200);
  const TDynArray image = FileImage(p);
  // The addresses fit records of ten bytes. PGM 2 starts at 3002, right after PGM 1's options byte
  // at 3001. PGM 4 starts at 24103 and PGM 5 at 24113, and the timer at offset 8 gives 24121.
  ExpectRows({{"PGM 4 event", image[24103], 20}, {"PGM 2 event", image[3002], 21}, {"PGM 5 delay", image[24121], 200},
              {"PGM 4 property", PGM(p, 4).PGM_EventActivation().EventVal(), 20}});
  EXPECT_TRUE(FileRecord(p) == image);
  // Numbers out of the list write nothing.
  p.SetPGMActivationEvent(0, 9);
  p.SetPGMActivationEvent(6, 9);
  p.SetPGMUsed(0, false);
  EXPECT_TRUE(FileImage(p) == image);
  // The call for PGM 0 must not have reached a neighbour: each of the five still counts as used.
  for (int n = 1; n <= 5; ++n) EXPECT_TRUE(PGM(p, n).Used());
}

TEST(VentrimaPGMs, TheVUPanelKeepsTheUsedFlagInTheDataStream) {
  VUPtr panel = ventrima_test_support::MakeVU();
  ASSERT_TRUE(panel);
  panel->SetPGMUsed(2, false);
  EXPECT_FALSE(PGM(*panel, 2).Used());
  TDynArray flag;
  // The flag is looked up under the PGM's number in the group for used flags and comes back as a
  // single byte, 0 for unused.
  ASSERT_EQ(panel->DSMan()->GetRecord(2, 2, kVUUsedFlagGroup, flag, 1, 0, TDataType::dtFile), S_OK);
  EXPECT_EQ(flag, TDynArray{0});
  // A fill of the group makes the PGM count as used again, although the flag stored above was 0.
  panel->FillPGMGroup();
  EXPECT_TRUE(PGM(*panel, 2).Used());
}

// ---- Remote controls ----------------------------------------------------------------------------

OLAPtr FilledOLA(const TempFolder& Folder, Kind K = Kind::OLA280) {
  VUPtr panel = Filled(K, Folder, ReadFixture(Fixture(K)));
  return OLAPtr(dynamic_cast<TVentrimaPanel_OLA*>(panel.release()));
}

TEST(VentrimaRemotes, SerialsByTable) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder);
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  // storedOrder tells whether the text is in the order a fill shows. If so, the second half goes
  // into the first byte: "123045" gives 45, 123. If not, the halves are stored as they come, 123,
  // 45, and the next fill shows "045123".
  struct Case {
    const char* given;
    bool storedOrder;
    uint8_t byte0, byte1;
    const char* kept;
    const char* readBack;
  };
  // A short text is filled with zeros on the left, an empty one counts as all zeros, and a seventh
  // digit is dropped: "2552551" is kept as "255255".
  const std::vector<Case> cases = {
      {"123045", true, 45, 123, "123045", "123045"}, {"123045", false, 123, 45, "123045", "045123"},
      {"5250", true, 250, 5, "005250", "005250"},    {"", true, 0, 0, "000000", "000000"},
      {"2552551", true, 255, 255, "255255", "255255"},
  };
  for (const Case& c : cases) {
    p.SetUserRemoteSerialNo(2, c.given, c.storedOrder);
    const TDynArray image = FileImage(p);
    // Each user has four bytes from 32768 on, so user 2 starts at 32772: two for the serial, and
    // the last, 32775, with the pattern number.
    EXPECT_EQ(image[32772], c.byte0) << c.given;
    EXPECT_EQ(image[32773], c.byte1) << c.given;
    EXPECT_EQ(OlaUser(*p.GetUserList(), 2).RemoteSerialNo(), c.kept) << c.given;
    // Until this fill the user holds the text as it was given. The fill rebuilds it from the two
    // bytes, which is where the second order shows.
    p.FillUserRemoteSerialNos();
    EXPECT_EQ(OlaUser(*p.GetUserList(), 2).RemoteSerialNo(), c.readBack) << c.given;
    EXPECT_TRUE(FileRecord(p) == image) << c.given;
  }
}

// A serial with a half that is no number, or above what a byte holds, raises the conversion
// error and changes neither the users, the sirens nor the image, whichever writer is given it.
TEST(VentrimaRemotes, ABadSerialChangesNothing) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder);
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  const TDynArray before = FileImage(p);
  const std::u16string label2 = OlaUser(*p.GetUserList(), 2).UserLabel();
  // The text is split after the third character and each half must be a number from 0 to 255.
  // "300123" fails in its first half, and "123256" in its second by just one. The loop reuses one
  // panel, which works because a refused serial leaves it as it was.
  for (const char* bad : {"1A2345", "300123", "123256", "12 345", "-12345"}) {
    EXPECT_THROW(p.SetUserRemoteSerialNo(257, bad, true), foundation::EConvertError) << bad;
    EXPECT_EQ(OlaUser(*p.GetUserList(), 257).RemoteSerialNo(), "255000") << bad;

    TUserlist users;
    users.CopyList(p.GetUserList());
    // A valid change to an early user, ahead of the bad serial of user 999. It must not get
    // through either, so the setter has to check every serial before it writes the first user.
    OlaUser(users, 2).SetUserLabel(u"CHANGED");
    OlaUser(users, 999).SetRemoteSerialNo(bad);
    EXPECT_THROW(p.SetUserList(&users), foundation::EConvertError) << bad;
    EXPECT_EQ(OlaUser(*p.GetUserList(), 2).UserLabel(), label2) << bad;

    TOlaWirelessSirenList sirens;
    sirens.CopyList(p.WirelessSirens());
    // The same for the sirens: the transceiver number and siren 1 are valid and come before the
    // bad siren 6, and neither may be taken over.
    sirens.SetTQX4SerialNo("FFFFFFFF");
    sirens.GetItem(0)->SetSerialNo("000001");
    sirens.GetItem(5)->SetSerialNo(bad);
    EXPECT_THROW(p.SetWirelessSirenList(&sirens), foundation::EConvertError) << bad;
    EXPECT_EQ(p.WirelessSirens()->TQX4SerialNo(), "1A2B3C4D") << bad;
    EXPECT_EQ(p.WirelessSirens()->GetItem(0)->SerialNo(), "123045") << bad;
    EXPECT_TRUE(FileImage(p) == before) << bad;
    EXPECT_TRUE(FileRecord(p) == before) << bad;
  }
}

TEST(VentrimaRemotes, PatternNumbersAndTheDefaultPattern) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder);
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  uint8_t* image = ventrima_test_support::Image(p);
  // The byte gets 17 modulo 16 = 1, while the user object keeps the 17.
  p.SetUserRemotePattern(2, 17);
  EXPECT_EQ(image[32775], 1);
  EXPECT_EQ(OlaUser(*p.GetUserList(), 2).RemoteControlPatternID(), 17u);
  // 0 writes no default byte but gives every user pattern 0.
  p.SetDefaultRemotePattern(0);
  // 3 is the default the golden image holds; it stays, although every user has just been given
  // pattern 0.
  EXPECT_EQ(image[14759], 3);
  EXPECT_EQ(OlaMaster(*p.GetUserList()).RemoteControlPatternID(), 0u);
  EXPECT_EQ(OlaUser(*p.GetUserList(), 999).RemoteControlPatternID(), 0u);
  // Only the low half of the byte is the pattern number. The high half, 0x30, belongs to something
  // else and must outlast the write.
  EXPECT_EQ(image[32771] & 0x0F, 0);
  EXPECT_EQ(image[32771] & 0xF0, 0x30);
  p.SetDefaultRemotePattern(16);
  // The default byte takes 16 as it is, without the modulo used for the users' half bytes.
  EXPECT_EQ(image[14759], 16);
  EXPECT_EQ(OlaUser(*p.GetUserList(), 257).RemoteControlPatternID(), 16u);
  // Pattern 16 is mirrored in its own group: the default byte and the next three stay.
  TOLA45_889_V210_RemoteControlPattern given;
  given.SetButtonA(TButtonOption::boPanic3);
  p.SetRemoteControlPattern(16, &given);
  // A pattern takes four bytes from 14504 on, so pattern 16 starts at 14504 + 4 * 15 = 14564.
  // Button A is the high half of the first byte: panic 3 is 10, and with B left at 0 the byte is
  // 0xA0.
  EXPECT_EQ(image[14564], 0xA0);
  const TDynArray record = FileRecord(p);
  EXPECT_EQ(TDynArray(record.begin() + 14759, record.begin() + 14763), (TDynArray{16, 0x5A, 0x5A, 0x5A}));
  EXPECT_TRUE(record == FileImage(p));
}

// The list writers walk the patterns both lists have, and the KLQ4 writers pass over patterns of
// the older class.
TEST(VentrimaRemotes, ShortAndOlderPatternListsWriteWhatTheyHold) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder);
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  const TDynArray before = FileImage(p);
  TRemoteControlPatternList shorter;
  // Two patterns with nothing assigned, against the sixteen of the panel: the first two are
  // cleared and the walk ends there.
  shorter.CreateItems(&TOLA45_889_V210_RemoteControlPattern::StaticClassInfo(), 2);
  EXPECT_NO_THROW(p.SetRemoteControlPatternList(&shorter));
  TDynArray image = FileImage(p);
  EXPECT_EQ(TDynArray(image.begin() + 14504, image.begin() + 14512), TDynArray(8, 0));
  EXPECT_EQ(image[27822 + 4], 0);
  // Patterns 3 to 16 as they were.
  EXPECT_TRUE(std::equal(image.begin() + 14512, image.begin() + 14568, before.begin() + 14512));
  // The KLQ4 settings take two bytes per pattern, so pattern 16's start at 2 * 15 = 30. The first
  // has the left template, 8, in its high half and the right one, 0, in its low half: 0x80.
  EXPECT_EQ(image[27822 + 30], 0x80);

  TRemoteControlPatternList older;
  older.CreateItems(&TOLA46_150_RemoteControlPattern::StaticClassInfo(), 16);
  // Only the last pattern gets a button, so the check below also shows that the writer walked all
  // sixteen.
  dynamic_cast<TOLA46_150_RemoteControlPattern&>(*older.GetItem(15)).SetButtonA(TButtonOption::boRegularArm);
  EXPECT_NO_THROW(p.SetRemoteControlPatternList(&older));
  image = FileImage(p);
  EXPECT_EQ(image[14564] >> 4, 1);
  // No template of an older pattern: pattern 16's stay.
  EXPECT_EQ(image[27822 + 30], 0x80);
  EXPECT_EQ(image[27823 + 30], 0x02);
  EXPECT_TRUE(FileRecord(p) == image);
}

// ---- Sirens -------------------------------------------------------------------------------------

TEST(VentrimaSirens, TransceiverSerialsPartitionsAndSingleSirens) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  OLAPtr panel = FilledOLA(folder);
  ASSERT_TRUE(panel);
  TVentrimaPanel_OLA& p = *panel;
  struct Case {
    const char* text;
    TDynArray bytes;
  };
  // The number is stored right-aligned in four bytes, in either letter case. Of more than eight
  // digits the first eight count, so "0102030405" gives 1, 2, 3, 4. Text that is not hexadecimal
  // gives zeros without an error, unlike the remote serials.
  for (const Case& c : {Case{"1A2B3C", {0, 0x1A, 0x2B, 0x3C}}, Case{"1a2b3c", {0, 0x1A, 0x2B, 0x3C}},
                        Case{"0102030405", {1, 2, 3, 4}}, Case{"XY", {0, 0, 0, 0}}}) {
    TOlaWirelessSirenList sirens;
    sirens.CopyList(p.WirelessSirens());
    sirens.SetTQX4SerialNo(c.text);
    p.SetWirelessSirenList(&sirens);
    const TDynArray image = FileImage(p);
    EXPECT_EQ(TDynArray(image.begin() + 28294, image.begin() + 28298), c.bytes) << c.text;
  }
  // A partition code above 8 reads as none; a list of another count writes the transceiver only.
  ventrima_test_support::Image(p)[28314] = 9;
  p.FillWirelessSirens();
  EXPECT_EQ(p.WirelessSirens()->GetItem(0)->AssignedToPartitionNo(), 0);
  TOlaWirelessSirenList fewer;
  // Seven sirens against the panel's eight. The counts differ, so the sirens are left alone, siren
  // 8 keeps "005250", and only the four transceiver bytes from 28294 on change.
  fewer.CreateItems(&TOlaWirelessSiren::StaticClassInfo(), 7);
  fewer.SetTQX4SerialNo("AABBCCDD");
  p.SetWirelessSirenList(&fewer);
  EXPECT_EQ(ventrima_test_support::Image(p)[28294], 0xAA);
  EXPECT_EQ(p.WirelessSirens()->GetItem(7)->SerialNo(), "005250");

  // One siren's label and location go to its record, not to the image.
  const TDynArray before = FileImage(p);
  TOlaWirelessSiren one;
  // This call finds the siren by its number, counted from 1, so No must be set; siren 3 is item 2
  // of the list.
  one.No = 3;
  one.SetSirenLabel(u"Hall");
  one.SetSirenLocation(u"Ground floor");
  // Given on purpose of contrast: this call does not write serials, so siren 3 still reads
  // "000000" at the end.
  one.SetSerialNo("111111");
  p.SetWirelessSiren(&one);
  EXPECT_TRUE(FileImage(p) == before);
  TOlaWirelessSiren other;
  // Beyond the eight sirens, so there is no siren for this label to go to.
  other.No = 9;
  other.SetSirenLabel(u"None");
  p.SetWirelessSiren(&other);
  // Empties the label in memory, so that "Hall" after the fill must have come from the stored
  // record.
  p.WirelessSirens()->GetItem(2)->SetSirenLabel(u"");
  p.FillWirelessSirens();
  EXPECT_EQ(p.WirelessSirens()->GetItem(2)->SirenLabel(), u"Hall");
  EXPECT_EQ(p.WirelessSirens()->GetItem(2)->SirenLocation(), u"Ground floor");
  EXPECT_EQ(p.WirelessSirens()->GetItem(2)->SerialNo(), "000000");
}


// ---- The whole image ---------------------------------------------------------------------------
// The whole images hold every group of the family at values the model can hold: a fill and the
// write-back of every list leave them byte for byte, and the edits above give their edited image.

const char* WholeFixture(Kind K) {
  return K == Kind::VU ? "vu_whole.bin" : K == Kind::OLA280 ? "ola_whole.bin" : "olahd_whole.bin";
}

VUPtr FilledWhole(Kind K, const TempFolder& Folder, const TDynArray& Image) {
  // The OLA panels read everything in FillThePanel. The VU panel is filled group by group below,
  // and a list that the test writes back needs its group here, or it would hand over values that
  // never came from the image.
  if (K != Kind::VU) return Filled(K, Folder, Image);
  VUPtr panel = ventrima_test_support::MakeVU();
  if (!panel) return panel;
  LoadImage(*panel, Image);
  panel->FillFamilyGroups();
  panel->FillSystemGroup();
  panel->FillZoneProgrammingGroup();
  panel->FillZoneReportCodes();
  panel->FillKeySwitchReportCodes();
  panel->FillUserReportCodes();
  panel->FillSpecialReportCodes();
  panel->FillHardwareInputGroup();
  panel->FillPGMGroup();
  panel->FillPartitionGroup();
  panel->FillUserGroup();
  panel->FillAlarmPermissionList();
  panel->FillDoorGroup();
  panel->FillAccessScheduleGroup();
  panel->FillHolidays();
  return panel;
}

// The runs of bytes where Image differs from Expected, as "from-to: found/expected" lines.
std::string Differences(const TDynArray& Image, const TDynArray& Expected) {
  std::string text;
  // Returns early, since the loop uses one index for both images.
  if (Image.size() != Expected.size()) return "sizes differ";
  // At most forty runs are listed, so an image that is wrong throughout still gives a readable
  // message.
  size_t shown = 0;
  for (size_t a = 0; a < Image.size() && shown < 40; ++a) {
    if (Image[a] == Expected[a]) continue;
    size_t e = a;
    while (e + 1 < Image.size() && Image[e + 1] != Expected[e + 1]) ++e;
    text += std::to_string(a) + "-" + std::to_string(e) + ": " + std::to_string(Image[a]) + "/" +
            std::to_string(Expected[a]) + "\n";
    ++shown;
    // Goes to the end of the run; the loop's own step then moves past it, so no run is listed
    // twice.
    a = e;
  }
  return text;
}

// The option groups, the settings and the report code lists, handed back as unchanged copies.
void WriteBackSettings(TVentrimaPanel_VU& p) {
  // Each settings object is filled by Assign from the panel's own and handed over as a separate
  // object, so the setters see equal values but not their own instance.
  TKRNSystemOptions options;
  options.Assign(*p.SysOptions());
  p.SetSystemOptionsGroup(&options);
  TPanelInstaller installer;
  installer.Assign(*p.PanelInstaller());
  p.SetPanelInstaller(&installer);
  TKRNPanelSetting setting;
  setting.Assign(*p.GetPanelSetting());
  p.SetPanelSetting(&setting);
  TKRNPanelTiming timing;
  timing.Assign(*p.PanelTiming());
  p.SetPanelTiming(&timing);
  TKRNCommunicationSetting comm;
  comm.Assign(*p.CommunicationSetting());
  p.SetCommunicationSetting(&comm);
  using ventrima_write_back::Back;
  using VU = TVentrimaPanel_VU;
  Back<TZoneReportCodeslist, VU>(p, p.ZoneReportCodeslist(), &VU::SetZoneReportCodeslist);
  Back<TKeyswitchReportCodeslist, VU>(p, p.KeyswitchReportCodeslist(), &VU::SetKeyswitchReportCodeslist);
  Back<TUserReportCodeslist, VU>(p, p.UserReportCodeslist(), &VU::SetUserReportCodeslist);
  // The three special report code lists have one type and their setters one signature, so a getter
  // paired with the wrong setter would still compile; the comparison of the images is what catches
  // it.
  Back<TSpecialReportCodesList, VU>(p, p.GetSpecialSystemReportCodeslist(), &VU::SetSpecialSystemReportCodeslist);
  Back<TSpecialReportCodesList, VU>(p, p.GetSpecialArmingReportCodeslist(), &VU::SetSpecialArmingReportCodeslist);
  Back<TSpecialReportCodesList, VU>(p, p.GetSpecialDisarmingReportCodeslist(),
                                    &VU::SetSpecialDisarmingReportCodeslist);
}

class WholeImage : public ::testing::TestWithParam<Kind> {};

TEST_P(WholeImage, WritingEveryListBackLeavesItAndTheEditsGiveTheEditedImage) {
  const Kind k = GetParam();
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const TDynArray golden = ReadFixture(WholeFixture(k));
  ASSERT_FALSE(golden.empty());
  VUPtr panel = FilledWhole(k, folder, golden);
  ASSERT_TRUE(panel);
  // Both write-backs run before the comparison with the golden image, and the edits only after it,
  // as that image no longer applies once a label has changed.
  WriteBackSettings(*panel);
  ventrima_write_back::WriteBackEveryList(*panel);
  EXPECT_EQ(Differences(FileImage(*panel), golden), "");

  TVentrimaPanel_VU& p = *panel;
  TZoneList zones;
  zones.CopyList(p.GetZoneList());
  // Item 2 is zone 3; the door and the user edited below are item 1 of their lists, so door 2 and
  // user 2.
  zones.GetItem(2)->SetZoneLabel(u"BACK");
  p.SetZoneList(&zones);
  TDoorList doors;
  doors.CopyList(p.GetDoorList());
  doors.GetItem(1)->SetDoorLabel(u"STORE");
  p.SetDoorList(&doors);
  TUserlist users;
  users.CopyList(p.GetUserList());
  users.GetItem(1)->SetUserLabel(u"ALICE SMITH");
  p.SetUserList(&users);
  // Follows the label edits. On the OLA panels it copies the user list again, so the new label of
  // user 2 is in that copy and is not undone.
  EditAndWriteBack(p, k);
  const std::string edited = WholeFixture(k);
  EXPECT_EQ(Differences(FileImage(p), ReadFixture(edited.substr(0, edited.size() - 4) + "_edited.bin")), "");
  if (k != Kind::VU) {
    // After every list of the panel has been written, the mirrored record must still match the
    // image; the VU panel is left out of this check.
    EXPECT_TRUE(FileRecord(p) == FileImage(p));
  }
}

INSTANTIATE_TEST_SUITE_P(Ventrima, WholeImage, ::testing::Values(Kind::VU, Kind::OLA280, Kind::OLAHD450),
                         [](const auto& Info) {
                           return std::string(Info.param == Kind::VU       ? "VU"
                                              : Info.param == Kind::OLA280 ? "OLA280"
                                                                           : "OLAHD450");
                         });

}  // namespace panel::pgms_remotes_sirens_test
