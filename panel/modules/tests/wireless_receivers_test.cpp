// The wireless receivers and transceivers: the serial codings both ways, images programmed
// through the setters against goldens built from the field layouts (and read back), serials
// that cannot be written, and the lists and output they share.
#include "foundation/errors.h"
#include "panel/module_factory.h"
#include "panel/modules/bus/wireless_receiver.h"
#include "panel/modules/tests/keypad_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace panel::wireless_receivers_test {

using namespace keypad_test_support;

// A receiver of family Family on the Solvanta panel (which maps its modules), with the
// stored images the module factory copies in.
TModulePtr MakeReceiver(uint8_t Family, uint8_t Version, uint8_t Revision, const std::string& Image) {
  // Room for four characters and the end mark: family 57 becomes "0039", 59 becomes "003B".
  char code[8];
  std::snprintf(code, sizeof code, "00%02X", Family);
  TDSMemoryStream stored;
  stored.SetBytes(reinterpret_cast<const uint8_t*>(Image.data()), Image.size());
  // The same bytes serve as both stored images. The stream is local, so the module works on its
  // own copy afterwards.
  return CreateModule(code, &stored, &stored, Version, Revision, 173, nullptr, 0, 0);
}

// ---- The map list -----------------------------------------------------------------------------------

TEST(WirelessReceiverMapList, HoldsEachRowOnceAndFindsTheOutputReadersSpelling) {
  const auto rows = WirelessReceiverMapList().Rows();
  // The sum keeps the three groups of rows visible; adding a map means raising the matching
  // number.
  ASSERT_EQ(rows.size(), 15u + 15u + 58u);
  // Keys are folded to lower case, because Lookup ignores case: two rows that differ just in case
  // would hide one another.
  std::set<std::string> keys;
  for (const TMapEntry& row : rows) {
    std::string key = row.Name;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // insert reports false in second when the key is already there, so a duplicate is named in the
    // failure.
    EXPECT_TRUE(keys.insert(key).second) << row.Name;
  }
  // The output readers ask for "Deactivation", the rows say "DeActivation".
  EXPECT_EQ(WirelessReceiverMapList().Lookup("Map_WQTQX4_PGMDeactivationEvent"), "001 010 0363 255");
}

// ---- Serial codings ----------------------------------------------------------------------------------

TEST(WirelessSerials, ReceiverBytesAndTextBothWays) {
  // Three bytes with two decimal digits each, written last byte first: 45, 10, 0 becomes "00" "10"
  // "45". Text and bytes are checked in both directions for values up to 99.
  struct Row {
    std::array<uint8_t, 3> Bytes;
    const char* Text;
  };
  // Two digits each, last byte first; a byte above 99 keeps its last two digits.
  for (const Row& row : {Row{{0x01, 0x02, 0x03}, "030201"}, Row{{45, 10, 0}, "001045"}, Row{{99, 0, 12}, "120099"}}) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(ReceiverSerialText(row.Bytes[0], row.Bytes[1], row.Bytes[2]), row.Text);
    EXPECT_EQ(ReceiverSerialBytes(row.Text), row.Bytes);
  }
  // Not reversible: 255 keeps 55 and 100 keeps 00, so this text would turn back into 55, 0, 0.
  EXPECT_EQ(ReceiverSerialText(255, 100, 0), "000055");
  // Empty text counts as a serial of zeros, while a letter or a wrong length gives no bytes at
  // all, which callers must treat as an error.
  EXPECT_EQ(ReceiverSerialBytes(""), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(ReceiverSerialBytes("12A456"), std::nullopt);
  EXPECT_EQ(ReceiverSerialBytes("1234"), std::nullopt);
}

// Two bytes with three decimal digits each, the second byte first: 0x2D is 45 and 0x01 is 1, so
// the text is "001" "045".
TEST(WirelessSerials, TransceiverBytesAndTextBothWays) {
  EXPECT_EQ(TransceiverSerialText(0x2D, 0x01), "001045");
  EXPECT_EQ(TransceiverSerialText(0x01, 0x02), "002001");
  EXPECT_EQ(TransceiverSerialText(255, 255), "255255");
  struct Row {
    const char* Text;
    // The first flag turns a half above 255 into 0 instead of keeping its low byte. The second
    // reads a half that is no number as 0 instead of refusing the whole serial.
    bool Above255AsZero, NotANumberAsZero;
    // No value means that the serial cannot be written.
    std::optional<std::array<uint8_t, 2>> Bytes;
  };
  using B = std::array<uint8_t, 2>;
  // 999300 without the first flag keeps the low bytes: 300 is 0x12C, so 0x2C, and 999 is 0x3E7, so
  // 0xE7. Lenient "12A456" gives 456 & 0xFF = 200 and 0 for "12A". Lenient "001" fills the upper
  // half, so the bytes are 0 and 1. Blank text is zeros under either setting.
  const Row rows[] = {
      {"001045", true, false, B{45, 1}},      {"002001", false, false, B{1, 2}},
      {"999300", true, false, B{0, 0}},       {"999300", false, false, B{0x2C, 0xE7}},
      {"", true, false, B{0, 0}},             {"   ", false, false, B{0, 0}},
      {"12A456", true, false, std::nullopt},  {"12A456", false, true, B{200, 0}},
      {"001", false, false, std::nullopt},    {"001", false, true, B{0, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.Text) + (row.Above255AsZero ? " above-as-zero" : "") +
                 (row.NotANumberAsZero ? " lenient" : ""));
    EXPECT_EQ(TransceiverSerialBytes(row.Text, row.Above255AsZero, row.NotANumberAsZero), row.Bytes);
  }
}

// ---- Images against the goldens -----------------------------------------------------------------

void EditRemote2(TWirelessReceiver& r) {
  // The second remote control, so that a wrong offset or stride shows; item 0 would hide a wrong
  // stride.
  TRemoteControlModule& remote = *r.RemoteControls().GetItem(1);
  remote.SetUserNo(7);
  // Eight different values, in the order A, B, C, D, AB, CD, AC, BD, covering both ends of a
  // nibble, 0 and 15. Two buttons swapped in the image would therefore be noticed.
  const uint8_t nibbles[8] = {5, 10, 12, 3, 1, 2, 15, 0};
  remote.SetButtonA(static_cast<TBtnModuleAction>(nibbles[0]));
  remote.SetButtonB(static_cast<TBtnModuleAction>(nibbles[1]));
  remote.SetButtonC(static_cast<TBtnModuleAction>(nibbles[2]));
  remote.SetButtonD(static_cast<TBtnModuleAction>(nibbles[3]));
  remote.SetButtonAB(static_cast<TBtnModuleAction>(nibbles[4]));
  remote.SetButtonCD(static_cast<TBtnModuleAction>(nibbles[5]));
  remote.SetButtonAC(static_cast<TBtnModuleAction>(nibbles[6]));
  remote.SetButtonBD(static_cast<TBtnModuleAction>(nibbles[7]));
}

// Expects the numbers from EditRemote2; 5 and 10 are checked by their names, the others as plain
// numbers.
void CheckRemote2(const TWirelessReceiver& r) {
  const TRemoteControlModule& remote = *r.RemoteControls().GetItem(1);
  EXPECT_EQ(remote.UserNo(), 7u);
  EXPECT_EQ(remote.ButtonA(), TBtnModuleAction::bmaDisarm);
  EXPECT_EQ(remote.ButtonB(), TBtnModuleAction::bmaSmokeReset);
  EXPECT_EQ(static_cast<int>(remote.ButtonC()), 12);
  EXPECT_EQ(static_cast<int>(remote.ButtonD()), 3);
  EXPECT_EQ(static_cast<int>(remote.ButtonAB()), 1);
  EXPECT_EQ(static_cast<int>(remote.ButtonCD()), 2);
  EXPECT_EQ(static_cast<int>(remote.ButtonAC()), 15);
  EXPECT_EQ(static_cast<int>(remote.ButtonBD()), 0);
}

// Takes the input's number counted from 1, as the error messages do, and turns it into the list's
// index.
const std::string& InputSerial(const TWirelessReceiver& r, int Number) {
  return r.Inputs().GetItem(Number - 1)->SerialNumber();
}

// Output 8 of a transceiver: events, delay, the option bits 0x83 and serial 001045.
void EditOutput8(TWQTQX4& t) {
  // The last of the eight outputs, so the offsets of the output fields are tested at their far
  // end.
  auto& pgm = *dynamic_cast<TWQTQX4_PGM*>(t.PGMList().GetItem(7));
  // One field of each event is set, a different one on either side, so mixing up the activation
  // and deactivation fields would show.
  pgm.PGM_EventActivation().SetEventVal(5);
  pgm.PGM_EventDeActivation().SetEventFeatureVal(0x12);
  pgm.SetPGM_Timer(30);
  pgm.SetPGMIsTimed(true);
  pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
  pgm.SetFlexiblePGMDeacOption(TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
  pgm.SetSerialNumber("001045");
}

// Reads back the fields that EditOutput8 sets; change the two together.
void CheckOutput8(const TWQTQX4& t) {
  const auto& pgm = *dynamic_cast<const TWQTQX4_PGM*>(t.PGMList().GetItem(7));
  EXPECT_EQ(pgm.PGM_EventActivation().EventVal(), 5);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventFeatureVal(), 0x12);
  EXPECT_EQ(pgm.PGM_Timer(), 30);
  EXPECT_TRUE(pgm.PGMIsTimed());
  EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_EQ(pgm.FlexiblePGMDeacOption(), TFlexiblePGMDeactivation::fpd_PGMTimerAndDeactivation);
  EXPECT_EQ(pgm.SerialNumber(), "001045");
}

struct TReceiverGolden {
  const char* ClassName;
  uint8_t Family, Version, Revision;
  std::function<void(TPanelModule&)> Edit;
  // Also gets the golden's bytes, for values that have no setter in the edit and are compared with
  // the file directly.
  std::function<void(TPanelModule&, const std::string& Golden)> Check;
};

// One row per receiver class, used by the image test and by the test of serials that fail. Edit
// and Check of a row belong together, and the row's .image and .golden files are found by
// ClassName.
const TReceiverGolden kGoldens[] = {
    {"TZQNRCV4", 57, 1, 0,
     [](TPanelModule& m) {
       auto& r = dynamic_cast<TZQNRCV4&>(m);
       r.SetLowBattery(true);
       r.SetFutureUseBit3(true);
       r.SetFutureUseBit4(false);
       r.SetPGM2Deactivation(true);
       // Inputs 1 and 3 get serials and input 2 does not, which shows that the serials are spaced
       // correctly and the one between stays as it was.
       r.Inputs().GetItem(0)->SetSerialNumber("001045");
       r.Inputs().GetItem(2)->SetSerialNumber("030201");
       EditRemote2(r);
     },
     [](TPanelModule& m, const std::string& golden) {
       auto& r = dynamic_cast<TZQNRCV4&>(m);
       EXPECT_TRUE(r.LowBattery());
       EXPECT_TRUE(r.FutureUseBit3());
       EXPECT_FALSE(r.FutureUseBit4());
       EXPECT_TRUE(r.PGM2Deactivation());
       // Not touched by the edit: it must stay false although its neighbour PGM2Deactivation was
       // set.
       EXPECT_FALSE(r.PGM1Deactivation());
       EXPECT_EQ(InputSerial(r, 1), "001045");
       EXPECT_EQ(InputSerial(r, 3), "030201");
       CheckRemote2(r);
       // Input 5's levels; input 16's signal strength and input 1's battery are byte 195.
       EXPECT_EQ(r.Inputs().GetItem(4)->CurrentBatteryLife(), static_cast<uint8_t>(golden[199]));
       // Input 1's current level is byte 195 and input 5's byte 199, one byte per input; the
       // previous level lies 16 bytes after the current one, 199 + 16 = 215.
       EXPECT_EQ(r.Inputs().GetItem(4)->PreviousBatteryLife(), static_cast<uint8_t>(golden[215]));
       EXPECT_EQ(r.Inputs().GetItem(15)->SignalStrength(), static_cast<uint8_t>(golden[195]));
       EXPECT_EQ(r.Inputs().GetItem(0)->CurrentBatteryLife(), static_cast<uint8_t>(golden[195]));
     }},
    {"TWQRCV4", 58, 1, 0,
     [](TPanelModule& m) {
       auto& r = dynamic_cast<TWQRCV4&>(m);
       r.SetCheckInBaseTime(true);
       r.SetFutureUseBit4(false);
       r.SetIgnoreTransmitterTamper(true);
       r.Inputs().GetItem(0)->SetSerialNumber("001045");
       r.Inputs().GetItem(2)->SetSerialNumber("030201");
       EditRemote2(r);
     },
     [](TPanelModule& m, const std::string&) {
       auto& r = dynamic_cast<TWQRCV4&>(m);
       EXPECT_TRUE(r.CheckInBaseTime());
       EXPECT_FALSE(r.FutureUseBit4());
       EXPECT_TRUE(r.IgnoreTransmitterTamper());
       EXPECT_EQ(InputSerial(r, 3), "030201");
       CheckRemote2(r);
     }},
    {"TWQTQX4_120", 59, 1, 0x20,
     [](TPanelModule& m) {
       auto& t = dynamic_cast<TWQTQX4_120&>(m);
       t.SetRemoteControlMode(true);
       t.SetFutureUseS2_Bit7(false);
       t.SetCheckIn(true);
       t.SetRFJammingSupervision(true);
       t.SetFutureUseBit5(true);
       t.Inputs().GetItem(2)->SetSerialNumber("001045");
       EditOutput8(t);
       // This model stores serials for its remote controls; the two receivers above get just the
       // user and the buttons.
       t.RemoteControls().GetItem(1)->SetSerialNo("001045");
       EditRemote2(t);
     },
     [](TPanelModule& m, const std::string&) {
       auto& t = dynamic_cast<TWQTQX4_120&>(m);
       EXPECT_TRUE(t.RemoteControlMode());
       EXPECT_FALSE(t.FutureUseS2_Bit7());
       EXPECT_TRUE(t.CheckIn());
       EXPECT_TRUE(t.RFJammingSupervision());
       EXPECT_TRUE(t.FutureUseBit5());
       // Never set by the edit, so a true here would mean that another option was written to its
       // bit.
       EXPECT_FALSE(t.LowBattery());
       EXPECT_EQ(InputSerial(t, 3), "001045");
       CheckOutput8(t);
       EXPECT_EQ(t.RemoteControls().GetItem(1)->SerialNo(), "001045");
       CheckRemote2(t);
     }},
    {"TWQTQX4_500", 59, 5, 0x99,
     [](TPanelModule& m) {
       auto& t = dynamic_cast<TWQTQX4_500&>(m);
       t.SetCheckIn(true);
       t.SetPGM1Mode(true);
       t.SetPGM2Mode(false);
       t.Inputs().GetItem(2)->SetSerialNumber("001045");
       // Empty text is allowed even though version 5 refuses a serial that is no number: it is
       // stored as zeros and reads back as "000000".
       dynamic_cast<TWQTQX4_PGM&>(*t.PGMList().GetItem(1)).SetSerialNumber("");
       EditOutput8(t);
     },
     [](TPanelModule& m, const std::string&) {
       auto& t = dynamic_cast<TWQTQX4_500&>(m);
       EXPECT_TRUE(t.CheckIn());
       EXPECT_TRUE(t.PGM1Mode());
       EXPECT_FALSE(t.PGM2Mode());
       EXPECT_EQ(InputSerial(t, 3), "001045");
       EXPECT_EQ(dynamic_cast<const TWQTQX4_PGM&>(*t.PGMList().GetItem(1)).SerialNumber(), "000000");
       CheckOutput8(t);
       // This model has no remote controls, which is why its edit does not call EditRemote2.
       EXPECT_EQ(t.RemoteControls().Count(), 0);
     }},
};

TEST(WirelessReceiverImages, SeedEditedThroughTheSettersIsTheGoldenAndReadsBack) {
  for (const TReceiverGolden& model : kGoldens) {
    SCOPED_TRACE(model.ClassName);
    const std::string seed = FileBytes(DataFile(std::string(model.ClassName) + ".image"));
    const std::string golden = FileBytes(DataFile(std::string(model.ClassName) + ".golden"));
    TModulePtr module = MakeReceiver(model.Family, model.Version, model.Revision, seed);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->ClassName(), model.ClassName);
    // The fill must come first, since the update writes the fields back and those not edited need
    // the seed's values.
    module->FillModule();
    model.Edit(*module);
    module->UpdateModule();
    const std::string image = ImageOf(*module);
    ASSERT_EQ(image.size(), golden.size());
    for (size_t at = 0; at < golden.size(); ++at)
      ASSERT_EQ(static_cast<uint8_t>(image[at]), static_cast<uint8_t>(golden[at])) << "byte " << at;

    // Read from the golden file rather than from the image above, so an error shared by writer and
    // reader does not cancel out.
    TModulePtr again = MakeReceiver(model.Family, model.Version, model.Revision, golden);
    again->FillModule();
    model.Check(*again, golden);
    // An update without an edit must give the same bytes: filling and updating are each other's
    // inverse on a golden.
    again->UpdateModule();
    EXPECT_TRUE(ImageOf(*again) == golden) << "a second round changed the image";
  }
}

// ---- The receivers' rules ------------------------------------------------------------------------

// A serial that cannot be written is found before the first byte: the image stays as it was
// (the option changed before it is not written either).
TEST(WirelessReceivers, SerialThatIsNoNumberFailsBeforeAnyByteIsWritten) {
  for (const TReceiverGolden& model : kGoldens) {
    SCOPED_TRACE(model.ClassName);
    const std::string golden = FileBytes(DataFile(std::string(model.ClassName) + ".golden"));
    TModulePtr module = MakeReceiver(model.Family, model.Version, model.Revision, golden);
    module->FillModule();
    auto& r = dynamic_cast<TWirelessReceiver&>(*module);
    // Taken after the fill and before the edits, as the state that the failed update must leave.
    const std::string before = ImageOf(r);
    // One of the three casts fits each model. Flipping the option leaves a change waiting, so an
    // update that wrote options before it checked the serials would alter the image.
    if (auto* zq = dynamic_cast<TZQNRCV4*>(&r)) zq->SetLowBattery(!zq->LowBattery());
    if (auto* wq = dynamic_cast<TWQRCV4*>(&r)) wq->SetLowBattery(!wq->LowBattery());
    if (auto* tq = dynamic_cast<TWQTQX4*>(&r)) tq->SetLowBattery(!tq->LowBattery());
    r.Inputs().GetItem(2)->SetSerialNumber("12A456");
    // A try block instead of EXPECT_THROW, because the message matters too: it has to name the
    // input, counted from 1, and the class.
    try {
      r.UpdateModule();
      // Reached just when the update did not throw.
      ADD_FAILURE() << "no error";
    } catch (const foundation::EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find("input 3"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(model.ClassName), std::string::npos) << e.what();
    }
    EXPECT_TRUE(ImageOf(r) == before) << "the image changed";
  }
}

TEST(WirelessReceivers, OutputSerialOfVersion5ThatIsNoNumberFailsAndEarlierFirmwareWritesZero) {
  // Revision comes first in these pairs: version 1 with revision 0x20 gives TWQTQX4_120, version 5
  // with 0x00 gives TWQTQX4_500, which matches the golden chosen below.
  for (const auto& [revision, version] : {std::pair<uint8_t, uint8_t>{0x20, 1}, {0x00, 5}}) {
    SCOPED_TRACE(version);
    const std::string seed = FileBytes(DataFile(version == 5 ? "TWQTQX4_500.golden" : "TWQTQX4_120.golden"));
    TModulePtr module = MakeReceiver(59, version, revision, seed);
    module->FillModule();
    auto& t = dynamic_cast<TWQTQX4&>(*module);
    dynamic_cast<TWQTQX4_PGM&>(*t.PGMList().GetItem(3)).SetSerialNumber("12A456");
    if (version == 5) {
      // Version 5 is strict: the update stops, and the image still equals the golden it was loaded
      // from.
      EXPECT_THROW(t.UpdateModule(), foundation::EConvertError);
      EXPECT_TRUE(ImageOf(t) == seed);
    } else {
      // Version 1 is lenient and takes the halves one by one. Output serials have two bytes each
      // from 139 on, so PGM 4 starts at 139 + 2 * 3 = 145.
      t.UpdateModule();
      // PGM 4's serial: "456" is byte 0 (its low byte), "12A" no number gives 0.
      EXPECT_EQ(static_cast<uint8_t>(ImageOf(t)[139 + 6]), 456 & 0xFF);
      EXPECT_EQ(static_cast<uint8_t>(ImageOf(t)[139 + 7]), 0);
    }
  }
}

// A receiver never filled has empty serials: they are written as zeros (six zero digits).
TEST(WirelessReceivers, EmptyInputSerialIsWrittenAsZeros) {
  for (uint8_t family : {57, 58}) {
    SCOPED_TRACE(family);
    // Filled with 0x11, so a zero found afterwards must have been written by the update.
    TModulePtr module = MakeReceiver(family, 1, 0, std::string(256, '\x11'));
    auto& r = dynamic_cast<TWirelessReceiver&>(*module);
    ASSERT_EQ(r.Inputs().Count(), 16);
    ASSERT_EQ(r.RemoteControls().Count(), 16);
    // Deliberately without a fill before it, so the inputs still hold empty serials.
    r.UpdateModule();
    const std::string image = ImageOf(r);
    // Inputs lie four bytes apart from 36 on, with the serial in the first three; the last one, n
    // = 15, covers bytes 96 to 98. The fourth byte is not compared.
    for (int n = 0; n < 16; ++n)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(image[36 + 4 * n + i], 0) << n << " " << i;
    // The update also leaves its mark on the object: the empty text is now the six zeros that were
    // written.
    EXPECT_EQ(InputSerial(r, 16), "000000");
  }
}

TEST(WirelessReceivers, RemoteSerialWithALetterKeepsItsBytesButWritesUserAndButtons) {
  const std::string seed = FileBytes(DataFile("TWQTQX4_120.golden"));
  TModulePtr module = MakeReceiver(59, 1, 0x20, seed);
  module->FillModule();
  auto& t = dynamic_cast<TWQTQX4_120&>(*module);
  // The fifth remote control, which sets the offsets below: 2 * 4 = 8 for its serial and 6 * 4 =
  // 24 for its user and buttons.
  TRemoteControlModule& remote = *t.RemoteControls().GetItem(4);
  // Unlike an input's serial, a remote's serial with a letter does not stop the update; its two
  // stored bytes are simply left as they were.
  remote.SetSerialNo("0010A5");
  // Too large for the one byte in the image, where the low byte 0xFF remains.
  remote.SetUserNo(0x1FF);
  remote.SetButtonA(TBtnModuleAction::bmaDisarm);
  remote.SetButtonB(TBtnModuleAction::bmaSmokeReset);
  t.UpdateModule();
  const std::string image = ImageOf(t);
  EXPECT_EQ(image.substr(191 + 8, 2), seed.substr(191 + 8, 2));
  EXPECT_EQ(static_cast<uint8_t>(image[520 + 24]), 0xFF);
  // Two buttons share a byte, A in the high nibble: 5 and 10 give 0x5A.
  EXPECT_EQ(static_cast<uint8_t>(image[521 + 24]), 0x5A);
}

TEST(WirelessReceivers, TransceiverModelsCarryTheirItemsLabelsAndIntervals) {
  struct Row {
    uint8_t Version, Revision;
    const char* ClassName;
    int Remotes;
    int FirstLabel;  // -1: no labels
    int End;
  };
  // Revisions 0x19 and 0x20 of version 1 lie on either side of the step from TWQTQX4 to
  // TWQTQX4_120. Versions 2 and 5 have no remote controls and a longer interval.
  for (const Row& row : {Row{1, 0x19, "TWQTQX4", 32, -1, 1112}, Row{1, 0x20, "TWQTQX4_120", 32, -1, 1112},
                         Row{2, 0x00, "TWQTQX4_200", 0, 0, 1337}, Row{5, 0x00, "TWQTQX4_500", 0, 1, 1337}}) {
    SCOPED_TRACE(row.ClassName);
    TModulePtr module = CreateModule("003B", nullptr, nullptr, row.Version, row.Revision, 41250, nullptr, 0, 0);
    ASSERT_EQ(module->ClassName(), row.ClassName);
    auto& t = dynamic_cast<TWQTQX4&>(*module);
    EXPECT_EQ(t.Inputs().Count(), 32);
    EXPECT_EQ(t.RemoteControls().Count(), row.Remotes);
    ASSERT_EQ(t.PGMList().Count(), 8);
    EXPECT_EQ(t.ModuleInputCount(), 32u);
    EXPECT_EQ(t.EepromManager().EEpromSize(), 2048);
    // The -1 of the models without labels ends the loop before its first round.
    for (int k = 0; row.FirstLabel >= 0 && k < 8; ++k) {
      // The labels count from FirstLabel: "PGM #0" to "PGM #7" for version 2, "PGM #1" to "PGM #8"
      // for version 5.
      EXPECT_EQ(t.PGMList().GetItem(k)->PGM_Label(), netmsg::Utf8ToWide("PGM #" + std::to_string(k + row.FirstLabel)));
    }
    ASSERT_EQ(t.AddressList().Count(), 1);
    EXPECT_EQ(t.AddressList().GetItem(0)->StartAddress, 16);
    EXPECT_EQ(t.AddressList().GetItem(0)->EndAddress, row.End);
    // A changed output marks the transceiver.
    t.SetChanged(false);
    // Works without a fill before it, unlike the chime schedules of the touch keypads, which
    // report just after the first one.
    dynamic_cast<TWQTQX4_PGM&>(*t.PGMList().GetItem(0)).SetPGMIsTimed(true);
    EXPECT_TRUE(t.Changed());
  }
}

// ---- The shared lists and the output -------------------------------------------------------------

TEST(WirelessLists, OutputCopiesTimedButNotItsSignal) {
  // Two outputs without a receiver: Assign needs no module around them.
  TWQTQX4_PGM source, target;
  source.SetPGMIsTimed(true);
  source.SetPGMSignalStrength(77);
  source.SetSerialNumber("001045");
  target.Assign(source);
  EXPECT_TRUE(target.PGMIsTimed());
  // Stays 0 instead of 77: the signal strength is a measured value of the source and is not part
  // of the copy.
  EXPECT_EQ(target.PGMSignalStrength(), 0);
  EXPECT_EQ(target.SerialNumber(), "001045");
}

TEST(WirelessLists, InputSyncTakesOnlyChangedInputsAndRemoteSyncTakesAll) {
  TWirelessInputList inputs, sourceInputs;
  inputs.AddInputs(2);
  sourceInputs.AddInputs(2);
  // Setting a serial marks the input as changed, which is what the sync below looks for.
  sourceInputs.GetItem(0)->SetSerialNumber("111111");
  sourceInputs.GetItem(1)->SetSerialNumber("222222");
  // Input 2 differs from its target but no longer counts as changed, so the sync must pass over
  // it.
  sourceInputs.GetItem(1)->SetChanged(false);
  inputs.SyncList(&sourceInputs);
  EXPECT_EQ(inputs.GetItem(0)->SerialNumber(), "111111");
  // The sync clears the mark on the source, so a second sync would not take this input again.
  EXPECT_FALSE(sourceInputs.GetItem(0)->Changed());
  EXPECT_EQ(inputs.GetItem(1)->SerialNumber(), "");

  TWirelessRemoteControlList remotes, sourceRemotes;
  remotes.AddRemoteControls(2);
  sourceRemotes.AddRemoteControls(2);
  sourceRemotes.GetItem(1)->SetUserNo(9);
  // The same setup as for the inputs, with the opposite outcome: the remote's user 9 is taken
  // although its mark is off.
  sourceRemotes.GetItem(1)->SetChanged(false);
  remotes.SyncList(&sourceRemotes);
  EXPECT_EQ(remotes.GetItem(1)->UserNo(), 9u);

  TWirelessInputList copy;
  // CopyList starts from an empty list and creates the items itself, and it also takes the input
  // that SyncList passed over.
  copy.CopyList(&sourceInputs);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(1)->SerialNumber(), "222222");
}

}  // namespace panel::wireless_receivers_test
