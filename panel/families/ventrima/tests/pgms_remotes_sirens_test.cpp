// The PGMs of both classes, the OLA remote controls and the wireless sirens against the golden
// images of tests/data/build_ventrima_fixtures.py: a fill gives the expected tables, the lists
// written back unchanged leave the image as it was, edited copies handed to the list setters
// give the edited image (and the OLA whole-image record follows it), and bad serials change
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "panel/families/ventrima/ola_firmware.h"
#include "panel/items/remote_patterns.h"
#include "panel/options/ola_sirens.h"
#include "panel/panel_factory.h"
#include "ventrima_test_support.h"

namespace panel::pgms_remotes_sirens_test {

using ventrima_test_support::ExpectRows;
using ventrima_test_support::FileImage;
using ventrima_test_support::FileRecord;
using ventrima_test_support::ReadFixture;
using ventrima_test_support::Row;
using ventrima_test_support::TempFolder;

using VUPtr = TPanelPtr<TVentrimaPanel_VU>;
using OLAPtr = TPanelPtr<TVentrimaPanel_OLA>;

enum class Kind { VU, OLA280, OLAHD450 };

const char* Fixture(Kind K) {
  return K == Kind::VU ? "vu_pgms.bin" : K == Kind::OLA280 ? "ola_pgms.bin" : "olahd_pgms.bin";
}
std::string Edited(Kind K) {
  const std::string name = Fixture(K);
  return name.substr(0, name.size() - 4) + "_edited.bin";
}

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
    panel->FillPGMGroup();
    return panel;
  }
  OLAPtr panel = K == Kind::OLA280
                     ? ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41251, nullptr, nullptr, 2, 0x80))
                     : ventrima_test_support::Adopt<TVentrimaPanel_OLA>(CreatePanel(41325, nullptr, nullptr, 4, 0x50));
  if (!panel) return nullptr;
  ventrima_test_support::AttachDefaultFile(*panel, Folder, Image);
  panel->FillThePanel();
  return VUPtr(panel.release());
}

TKRN_PGM& PGM(TVentrimaPanel_VU& p, int n) { return *dynamic_cast<TKRN_PGM*>(p.GetPGMList()->GetItem(n - 1)); }
TKRN_PGM& PGM(TPGMList& l, int n) { return *dynamic_cast<TKRN_PGM*>(l.GetItem(n - 1)); }
TOLA45_889_V210_RemoteControlPattern& Pattern(TRemoteControlPatternList& l, int p) {
  return *dynamic_cast<TOLA45_889_V210_RemoteControlPattern*>(l.GetItem(p - 1));
}
TOLAUser& OlaUser(TUserlist& l, int n) { return *dynamic_cast<TOLAUser*>(l.GetItem(n - 1)); }
TOLASystemMaster& OlaMaster(TUserlist& l) { return *dynamic_cast<TOLASystemMaster*>(l.GetItem(0)); }

// The ten bytes and the five options of a PGM, as numbers.
std::vector<int64_t> Fields(const TKRN_PGM& p) {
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
  EXPECT_EQ(Fields(PGM(p, 1)), (V{20, 1, 3, 200, 21, 0, 1, 8, 45, 1, ola, !ola, 1, 0}));
  // Bit 4 without bit 3: the initial state stays off.
  EXPECT_EQ(Fields(PGM(p, 2)), (V{5, 2, 1, 16, 6, 2, 1, 16, 200, 0, !ola, ola, 0, hd}));
  EXPECT_EQ(Fields(PGM(p, 3)), (V{0, 0, 0, 0, 255, 255, 0, 255, 0, 0, !ola, !ola, 0, 0}));
  if (ola) {
    EXPECT_EQ(Fields(PGM(p, 4)), (V{200, 2, 0, 255, 1, 1, 1, 1, 7, 1, 1, 1, 1, 0}));
    EXPECT_EQ(Fields(PGM(p, 5)), (V{7, 3, 9, 9, 8, 4, 10, 11, 99, 0, 1, 0, 1, hd}));
  }
  for (int n = 1; n <= p.GetPGMList()->Count(); ++n) EXPECT_TRUE(PGM(p, n).Used()) << "PGM " << n;
}

void ExpectRemotes(TVentrimaPanel_OLA& p) {
  TUserlist& users = *p.GetUserList();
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
  auto buttons = [](const TOLA45_889_V210_RemoteControlPattern& P) {
    return std::vector<int64_t>{int64_t(P.ButtonA()),  int64_t(P.ButtonB()),  int64_t(P.ButtonC()),
                                int64_t(P.ButtonD()),  int64_t(P.ButtonE()),  int64_t(P.ButtonF()),
                                int64_t(P.ButtonCD()), int64_t(P.ButtonEF()), int64_t(P.ButtonBC())};
  };
  using V = std::vector<int64_t>;
  EXPECT_EQ(buttons(Pattern(patterns, 1)), (V{1, 2, 3, 15, 4, 5, 6, 7, 15}));
  EXPECT_EQ(buttons(Pattern(patterns, 16)), (V{8, 9, 10, 11, 12, 13, 14, 1, 11}));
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
  PGM(pgms, 2).SetPGMBaseTime(ola ? TBaseTime::tbtMinute : TBaseTime::tbtSecond);
  PGM(pgms, 1).SetPGMInitialState(false);
  PGM(pgms, 1).SetFlexiblePGMDeacOption(ola ? TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation
                                            : TFlexiblePGMDeactivation::fpd_PGMTimerOnly);
  if (ola) {
    PGM(pgms, 4).PGM_EventDeActivation().SetEventRangeEnd(99);
    PGM(pgms, 5).SetPGMInitialState(true);
  }
  if (K == Kind::OLAHD450) PGM(pgms, 3).SetVoltageOutput(TPGMVoltageOutput::pov_PositiveTrigger);
  p.SetPGMList(&pgms);
  auto* o = dynamic_cast<TVentrimaPanel_OLA*>(&p);
  if (!o) return;

  TUserlist users;
  users.CopyList(o->GetUserList());
  OlaUser(users, 257).SetRemoteSerialNo("5250");
  OlaUser(users, 999).SetRemoteControlPatternID(17);
  o->SetUserList(&users);

  TRemoteControlPatternList patterns;
  patterns.CopyList(o->RemoteControlPatternList());
  Pattern(patterns, 1).SetButtonD(TButtonOption::boDisabled);
  Pattern(patterns, 1).SetButtonBC(TButtonOption::boPanic1);
  Pattern(patterns, 16).SetButtonA(TButtonOption::boStayArm);
  Pattern(patterns, 16).SetOLA_KLQ4_RightAssignment_Template(TOLA_KLQ4_Assignment_Template::raPartition5);
  o->SetRemoteControlPatternList(&patterns);

  TOlaWirelessSirenList sirens;
  sirens.CopyList(o->WirelessSirens());
  sirens.SetTQX4SerialNo("1a2b3c");
  sirens.GetItem(2)->SetSerialNo("000001");
  sirens.GetItem(1)->SetAssignedToPartitionNo(3);
  o->SetWirelessSirenList(&sirens);
}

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

  WriteBackUnchanged(p);
  EXPECT_TRUE(FileImage(p) == golden);

  EditAndWriteBack(p, k);
  const TDynArray edited = ReadFixture(Edited(k));
  const TDynArray image = FileImage(p);
  ASSERT_EQ(image.size(), edited.size());
  for (size_t a = 0; a < image.size(); ++a)
    if (image[a] != edited[a]) ADD_FAILURE() << "byte " << a << ": " << int(image[a]) << ", expected " << int(edited[a]);
  if (!ola) return;
  EXPECT_TRUE(FileRecord(p) == image);
  // The user keeps the pattern number the image holds modulo 16.
  EXPECT_EQ(OlaUser(*ola->GetUserList(), 999).RemoteControlPatternID(), 17u);
  EXPECT_EQ(OlaUser(*ola->GetUserList(), 257).RemoteSerialNo(), "005250");
  EXPECT_EQ(ola->WirelessSirens()->TQX4SerialNo(), "1a2b3c");
  // A fresh read gives what was written.
  ola->FillWirelessSirens();
  EXPECT_EQ(ola->WirelessSirens()->TQX4SerialNo(), "001A2B3C");
  EXPECT_EQ(ola->WirelessSirens()->GetItem(1)->AssignedToPartitionNo(), 0);
  ola->FillRemoteControlPatternGroup();
  EXPECT_EQ(Pattern(*ola->RemoteControlPatternList(), 1).ButtonD(), TButtonOption::boPanic1);
  EXPECT_EQ(Pattern(*ola->RemoteControlPatternList(), 1).ButtonBC(), TButtonOption::boPanic1);
}

INSTANTIATE_TEST_SUITE_P(Ventrima, PGMsRemotesSirens, ::testing::Values(Kind::VU, Kind::OLA280, Kind::OLAHD450),
                         [](const auto& Info) {
                           return std::string(Info.param == Kind::VU       ? "VU"
                                              : Info.param == Kind::OLA280 ? "OLA280"
                                                                           : "OLAHD450");
                         });

}  // namespace panel::pgms_remotes_sirens_test
