// The OLA833 line: the LCD message list, the OLA833, OLA833R, J924 and J931 keypads through
// the chain, their images against goldens built from the field layouts, and the models'
// own rules (value codings, setter bounds, partition assignment, copies).
#include "foundation/application_environment.h"
#include "foundation/errors.h"
#include "panel/modules/bus/wireless_receiver.h"
#include "panel/modules/keypads/j833lx_keypad.h"
#include "panel/modules/keypads/j931_keypads.h"
#include "panel/modules/keypads/lcd_message_list.h"
#include "panel/modules/keypads/ola833_keypads.h"
#include "panel/modules/keypads/ola833_reader_keypads.h"
#include "panel/modules/tests/keypad_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace panel::ola833_keypads_test {

using namespace keypad_test_support;

// Text may be at most 32 characters long: beyond that the unsigned difference wraps to a huge
// count and the string constructor throws.
std::string Padded32(const std::string& Text) { return Text + std::string(32 - Text.size(), ' '); }

// A keypad of the line made through the chain on the Solvanta panel, filled from Image.
TModulePtr FilledKeypad(uint8_t Family, uint8_t Version, uint8_t Revision, const std::string& Image) {
  TModulePtr keypad = MakeKeypad(Family, Version, Revision);
  // An ASSERT cannot stand in a function that returns a value, so a missing keypad is reported
  // here and handed back as null before the image is touched.
  EXPECT_NE(keypad, nullptr);
  if (!keypad) return keypad;
  // FillModule takes the fields from the image, so the image has to be in place by then.
  LoadImage(*keypad, Image);
  keypad->FillModule();
  return keypad;
}

std::string ZeroImage(size_t Size) { return std::string(Size, '\0'); }

// ---- The LCD message list ------------------------------------------------------------------------

TEST(LCDMessageList, SettersMarkOnlyADifferentValue) {
  TLCD_Message message;
  message.SetMessageText("Door open");
  // The first text has marked the message as changed, so the flag is cleared by hand before the
  // same text is given again.
  message.SetChanged(false);
  message.SetMessageText("Door open");
  EXPECT_FALSE(message.Changed());
  // Just the letter case differs, and that counts as a change: the texts are compared
  // case-sensitively.
  message.SetMessageText("DOOR OPEN");
  EXPECT_TRUE(message.Changed());
  message.SetChanged(false);
  message.SetPriority(TLCD_Messages_Priority::mp_High);
  EXPECT_TRUE(message.Changed());
  EXPECT_EQ(message.Priority(), TLCD_Messages_Priority::mp_High);
}

TEST(LCDMessageList, SyncSkipsOtherClassesAndRaisesPastAShorterSource) {
  TLCD_MessageList list;
  list.CreateItems(&TLCD_Message::StaticClassInfo(), 4);
  TLCD_MessageList source;
  source.CreateItems(&TLCD_Message::StaticClassInfo(), 4);
  for (int k = 0; k < 4; ++k) {
    source.GetItem(k)->SetMessageText("MESSAGE " + std::to_string(k));
    source.GetItem(k)->SetEnabled(true);
  }
  // Item 3 of another class is skipped.
  source.SetItem(3, std::unique_ptr<netmsg::TPersistent>(std::make_unique<TModuleMessage>().release()));
  list.GetItem(3)->SetMessageText("KEPT");
  // The source's item 3 is a TModuleMessage, so the sync passes over it and the list's own item 3
  // keeps its text, while items 0 to 2 take the source's text and enabled flag.
  list.SyncList(&source);
  EXPECT_EQ(list.GetItem(0)->MessageText(), "MESSAGE 0");
  EXPECT_TRUE(list.GetItem(2)->Enabled());
  EXPECT_EQ(list.GetItem(3)->MessageText(), "KEPT");

  // A shorter source: the common part, then the list's index error.
  TLCD_MessageList shorter;
  shorter.CreateItems(&TLCD_Message::StaticClassInfo(), 2);
  shorter.GetItem(0)->SetMessageText("FIRST");
  shorter.GetItem(1)->SetPriority(TLCD_Messages_Priority::mp_High);
  // The loop runs over the target's four items, so index 2 of the two-item source raises. Items 0
  // and 1 have been copied by then and are not taken back: a sync that fails leaves the list
  // partly updated, with item 2 still holding the text of the first sync.
  EXPECT_THROW(list.SyncList(&shorter), foundation::EListError);
  EXPECT_EQ(list.GetItem(0)->MessageText(), "FIRST");
  EXPECT_EQ(list.GetItem(1)->Priority(), TLCD_Messages_Priority::mp_High);
  EXPECT_EQ(list.GetItem(2)->MessageText(), "MESSAGE 2");
  EXPECT_EQ(list.Count(), 4);
}

TEST(LCDMessageList, CopyTakesTheSourcesMessages) {
  TLCD_MessageList source;
  source.CreateItems(&TLCD_Message::StaticClassInfo(), 3);
  source.GetItem(2)->SetMessageText("THIRD");
  source.GetItem(2)->SetEnabled(true);
  TLCD_MessageList list;
  // The target starts with eight items and ends with the source's three: Assign takes over the
  // source's count, where SyncList leaves the target's count as it is.
  list.CreateItems(&TLCD_Message::StaticClassInfo(), 8);
  list.Assign(source);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItem(2)->MessageText(), "THIRD");
  EXPECT_TRUE(list.GetItem(2)->Enabled());
}

// ---- The factory ---------------------------------------------------------------------------------

TEST(OLA833Factory, VersionWordPicksTheFirmwareClass) {
  struct Row {
    uint8_t Family;
    uint16_t Word;
    const char* ClassName;
  };
  // The rows sit on both sides of each band limit, such as 0x107 and 0x108 or 0x152 and 0x153 for
  // family 30. A word below 0x100 does not give the earliest class: 0x0FF falls through to the
  // same class as the words above the last band. Families 214 and 208 give one class whatever the
  // word.
  const Row rows[] = {
      {30, 0x0FF, "TJ833_V2_30"},     {30, 0x107, "TOLA833"},        {30, 0x108, "TOLA833_V1_08"},
      {30, 0x152, "TOLA833_V1_08"},   {30, 0x153, "TJ833_V2_10"},    {30, 0x229, "TJ833_V2_10"},
      {30, 0x22A, "TJ833_V2_30"},     {30, 0x300, "TJ833_V2_30"},    {214, 0x107, "TJ833Pus_V1_00"},
      {214, 0x300, "TJ833Pus_V1_00"}, {31, 0x0FF, "TJ833R_V1_60"},   {31, 0x107, "TOLA833R"},
      {31, 0x108, "TOLA833R_V1_08"},  {31, 0x152, "TOLA833R_V1_08"}, {31, 0x153, "TJ833R_V1_60"},
      {31, 0x200, "TJ833R_V1_60"},    {208, 0x0FF, "TJ924"},         {208, 0x300, "TJ924"},
      {210, 0x0FF, "TJ931_V1_60"},    {210, 0x100, "TJ931"},         {210, 0x159, "TJ931"},
      {210, 0x160, "TJ931_V1_60"},    {210, 0x200, "TJ931_V1_60"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Family) + " " + std::to_string(row.Word));
    // The word is split back into the two bytes the factory takes: 0x152 becomes version 1 and
    // revision 0x52. The keypad factory is called directly here, without a product code.
    TModulePtr keypad = TKeypadModule::CreateKeypad(row.Family, static_cast<uint8_t>(row.Word >> 8),
                                                    static_cast<uint8_t>(row.Word & 0xFF), 41250);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->ClassName(), row.ClassName);
  }
}

// Checks the sizes each model's constructor sets up, before an image is loaded. These counts
// decide how many partitions, zones and messages the later image tests can address, so a change
// here also moves what those tests may touch.
TEST(OLA833Factory, EachModelHasItsNameFileSizesAndItems) {
  struct Row {
    uint8_t Family, Version, Revision;
    const char* Name;
    const char* File;
    int32_t Size, Partitions, Zones, LCDMessages, Labels, PGMs;
    bool Reader;
  };
  // The models of one family share a default file but not their lists: label messages come with
  // the later firmware, and on the 31 family they come in place of the LCD messages, 8 and 0 at
  // revision 0x07 against 0 and 5 from 0x08. Family 208 alone has 32 partitions and 384 zones;
  // family 210 has its larger image but 8 and 192.
  const Row rows[] = {
      {30, 1, 0x07, "OLA-833", "OLA833_96_1E_1_00_English_000_Default.dft", 32768, 8, 192, 8, 0, 1, false},
      {30, 2, 0x30, "OLA-833", "OLA833_96_1E_1_00_English_000_Default.dft", 32768, 8, 192, 8, 5, 1, false},
      {31, 1, 0x07, "OLA-833R", "OLA833R_95_1F_1_00_English_000_Default.dft", 32768, 8, 192, 8, 0, 0, true},
      {31, 1, 0x08, "OLA-833R", "OLA833R_95_1F_1_00_English_000_Default.dft", 32768, 8, 192, 0, 5, 0, true},
      {31, 1, 0x60, "OLA-833R", "OLA833R_95_1F_1_00_English_000_Default.dft", 32768, 8, 192, 0, 5, 0, true},
      {208, 1, 0x00, "WJ-833", "OLA833_96_1E_1_00_English_000_Default.dft", 131070, 32, 384, 8, 0, 1, false},
      {210, 1, 0x60, "WJ-833", "OLA833_96_1E_1_00_English_000_Default.dft", 131070, 8, 192, 8, 0, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Family) + " " + std::to_string(row.Revision));
    TModulePtr module = MakeKeypad(row.Family, row.Version, row.Revision);
    ASSERT_NE(module, nullptr);
    auto& k = As<TBaseOLA833>(module);
    EXPECT_EQ(netmsg::WideToUtf8(k.ModuleName()), row.Name);
    EXPECT_EQ(netmsg::WideToUtf8(k.DefaultFileName()), row.File);
    EXPECT_EQ(k.EepromManager().EEpromSize(), row.Size);
    EXPECT_EQ(k.NbrPartitions(), row.Partitions);
    EXPECT_EQ(k.NbrZones(), row.Zones);
    EXPECT_EQ(k.LCD_MessageList().Count(), row.LCDMessages);
    EXPECT_EQ(k.PGMList().Count(), row.PGMs);
    EXPECT_EQ(k.IsReader(), row.Reader);
    // One input on each model of this table; the J833LX, tested further down, has 33.
    EXPECT_EQ(k.ModuleInputCount(), 1u);
    // The label list is declared separately on the keypad and on the reader class, with no common
    // base to ask, hence the two casts. A model that is neither keeps 0. The later firmware
    // classes are reached through these two as their bases.
    int labels = 0;
    if (auto* v108 = dynamic_cast<TOLA833_V1_08*>(&k)) labels = v108->LabelsDefaultMessages().Count();
    if (auto* r108 = dynamic_cast<TOLA833R_V1_08*>(&k)) labels = r108->LabelsDefaultMessages().Count();
    EXPECT_EQ(labels, row.Labels);
    // The reader's door partitions are sized with the partitions.
    if (auto* reader = dynamic_cast<TOLA833R*>(&k)) {
      // Partition numbers start at 1, so 8 is the last one on these readers. Number 9 lies past
      // the end and reads as false instead of raising.
      reader->SetDoorPartition(8, true);
      EXPECT_TRUE(reader->GetDoorPartition(8));
      EXPECT_FALSE(reader->GetDoorPartition(9));
    }
  }
}

// ---- Images against the goldens ------------------------------------------------------------------

// The OLA833 line's edits (the goldens' OLA833_EDITS).
void EditOLA833(TBaseOLA833& k) {
  // The edits favour the ends of each range, partition 8, zone 192 and the last message of a list,
  // so that a row laid out too short or shifted shows up in the golden. CheckOLA833 expects these
  // same values; the two functions have to be changed together, and the goldens with them.
  k.SetPartition_Enabled(3, false);
  k.SetPartition_Enabled(8, true);
  k.SetBeeping_Partition(2, true);
  k.SetZoneChime(9, true);
  k.SetZoneChime(192, true);
  k.SetAccessFeedbackWarning(true);
  // 200 does not fit a signed byte, so it also shows that the setting is kept unsigned.
  k.SetBackLightSetting(200);
  k.SetBeep(true);
  TTimeSchedule chime;
  SetTimes(chime, At(7, 30), At(22, 5));
  k.SetEnableChime(&chime);
  k.SetConfidentialMode(true);
  k.SetDimIntensity(77);
  k.SetDisplayExitDelay(true);
  k.SetScrollingDelay(9);
  k.SetDateDisplayOption(TDateDisplayOption::tdo_ddmmyy);
  k.SetMuteControl(true);
  k.SetKeypadTamper(true);
  k.SetTimeFormat(TTimeFormat::tf_AMPM);
  // 3 is below the least value the setter accepts and is stored as 5, which is what CheckOLA833
  // expects.
  k.SetConfidentialModeTimer(3);
  // List items count from 0 while the messages count from 1: item 1 is zone message 2, item 7 is
  // area 8 and item 395 is extra message 396. Zone item 0 is left alone because the security
  // message set at the end uses the same bytes on most models.
  k.Messages().ZoneMessages().GetItem(1)->SetText("FRONT DOOR");
  k.Messages().UserMessages().GetItem(998)->SetText("LAST USER");
  k.Messages().AreaMessages().GetItem(7)->SetText("AREA 8");
  k.Messages().DoorMessages().GetItem(31)->SetText("BACK DOOR");
  k.Messages().ExtraMessages().GetItem(395)->SetText("EXTRA 396");
  k.SetHalvionSecurityMessage("ALARM CO");
}

// Besides the edited values this looks at neighbours the edits did not touch, such as partition 1,
// beeping partition 1, muting and the display of code entry. A setter that wrote into the wrong
// bit would pass its own check but fail one of these.
void CheckOLA833(const TBaseOLA833& k) {
  EXPECT_TRUE(k.GetPartition_Enabled(1));
  EXPECT_FALSE(k.GetPartition_Enabled(3));
  EXPECT_TRUE(k.GetPartition_Enabled(8));
  EXPECT_TRUE(k.GetBeeping_Partition(2));
  EXPECT_FALSE(k.GetBeeping_Partition(1));
  EXPECT_TRUE(k.GetZoneChime(9));
  EXPECT_TRUE(k.GetZoneChime(192));
  EXPECT_TRUE(k.AccessFeedbackWarning());
  EXPECT_EQ(k.BackLightSetting(), 200);
  EXPECT_TRUE(k.Beep());
  EXPECT_FALSE(k.Muting());
  ExpectTimes(k.EnableChime(), 7, 30, 22, 5);
  EXPECT_TRUE(k.ConfidentialMode());
  EXPECT_EQ(k.DimIntensity(), 77);
  EXPECT_TRUE(k.DisplayExitDelay());
  EXPECT_FALSE(k.DisplayCodeEntry());
  EXPECT_EQ(k.ScrollingDelay(), 9);
  EXPECT_EQ(k.DateDisplayOption(), TDateDisplayOption::tdo_ddmmyy);
  EXPECT_TRUE(k.MuteControl());
  EXPECT_TRUE(k.KeypadTamper());
  EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
  EXPECT_EQ(k.ConfidentialModeTimer(), 5);
  // Texts come back from the image at their full width of 16, filled up with blanks, so they are
  // compared with the padded form and not with the text that was set.
  EXPECT_EQ(k.Messages().ZoneMessages().GetItem(1)->Text(), Padded("FRONT DOOR"));
  EXPECT_EQ(k.Messages().UserMessages().GetItem(998)->Text(), Padded("LAST USER"));
  EXPECT_EQ(k.Messages().AreaMessages().GetItem(7)->Text(), Padded("AREA 8"));
  EXPECT_EQ(k.Messages().DoorMessages().GetItem(31)->Text(), Padded("BACK DOOR"));
  EXPECT_EQ(k.Messages().ExtraMessages().GetItem(395)->Text(), Padded("EXTRA 396"));
  EXPECT_EQ(k.HalvionSecurityMessage(), Padded("ALARM CO"));
  // The security message is zone message 1, but on the J833LX, which has a row of its own.
  if (!dynamic_cast<const TJ833LX*>(&k)) {
    EXPECT_EQ(k.Messages().ZoneMessages().GetItem(0)->Text(), Padded("ALARM CO"));
  }
}

void EditOLA833PGM(TPanelModule& m) {
  // The cast is to a reference, so an output of another class throws std::bad_cast and fails the
  // test instead of being skipped.
  auto& pgm = dynamic_cast<TKRN6_PGM&>(*m.PGMList().GetItem(0));
  pgm.PGM_EventActivation().SetEventVal(5);
  pgm.PGM_EventDeActivation().SetEventFeatureVal(0x12);
  pgm.SetPGM_Timer(30);
  pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
  // Deactivation mode, override and normally closed share one byte of the image with each other,
  // byte 52 on the OLA833. All three are set, so losing one of them when another is written would
  // change the golden.
  pgm.SetPGM_DeactivationMode(true);
  pgm.SetPGM_Override(true);
  pgm.SetPGM_Normally_closed(true);
}

void CheckOLA833PGM(const TPanelModule& m) {
  const auto& pgm = dynamic_cast<const TKRN6_PGM&>(*m.PGMList().GetItem(0));
  EXPECT_EQ(pgm.PGM_EventActivation().EventVal(), 5);
  EXPECT_EQ(pgm.PGM_EventDeActivation().EventFeatureVal(), 0x12);
  EXPECT_EQ(pgm.PGM_Timer(), 30);
  EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_TRUE(pgm.PGM_DeactivationMode());
  EXPECT_TRUE(pgm.PGM_Override());
  EXPECT_TRUE(pgm.PGM_Normally_closed());
}

// The door after the line's edits, then label 5 (the goldens' OLA833R_EDITS).
void EditOLA833R(TOLA833R_V1_08& k) {
  // The reader has no output in its list, so EditOLA833PGM is not called here: its item 0 would
  // not exist.
  EditOLA833(k);
  EditReaderDoor(k);
  k.LabelsDefaultMessages().GetItem(4)->SetText("LABEL 5");
}

void CheckOLA833R(const TOLA833R_V1_08& k) {
  CheckOLA833(k);
  CheckReaderDoor(k);
  // Day bits 0 and 6 of the second schedule's 0x41.
  EXPECT_TRUE(k.EnableChime2().DaysSchedules().Contains(TDaysSchedule::_daySunday));
  EXPECT_TRUE(k.EnableChime2().DaysSchedules().Contains(TDaysSchedule::_daySaturday));
  EXPECT_EQ(k.LabelsDefaultMessages().GetItem(4)->Text(), Padded("LABEL 5"));
}

// Each entry names the golden, the family, version and revision that make the keypad through the
// chain, then one function that edits it and one that checks it. The functions get the base class
// and cast to the model they need, so an entry whose version bytes give a different class fails on
// the cast.
const TGoldenModel kOLA833Goldens[] = {
    {"TOLA833", 30, 1, 0x07,
     [](TPanelModule& m) {
       EditOLA833(dynamic_cast<TBaseOLA833&>(m));
       EditOLA833PGM(m);
     },
     [](TPanelModule& m) {
       CheckOLA833(dynamic_cast<TBaseOLA833&>(m));
       CheckOLA833PGM(m);
     }},
    {"TJ833_V2_30", 30, 2, 0x30,
     [](TPanelModule& m) {
       // The cast goes to the model's own class because the label messages and the input zone
       // configuration are not part of TBaseOLA833.
       auto& k = dynamic_cast<TJ833_V2_30&>(m);
       EditOLA833(k);
       EditOLA833PGM(m);
       k.LabelsDefaultMessages().GetItem(4)->SetText("LABEL 5");
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ833_V2_30&>(m);
       CheckOLA833(k);
       CheckOLA833PGM(m);
       EXPECT_EQ(k.LabelsDefaultMessages().GetItem(4)->Text(), Padded("LABEL 5"));
       // No edit sets this value. 16 is one of the three values the J833 accepts; most other bytes
       // would have been read as 0.
       EXPECT_EQ(k.InputZoneConfig(), 16);
     }},
    {"TOLA833R_V1_08", 31, 1, 0x08, [](TPanelModule& m) { EditOLA833R(dynamic_cast<TOLA833R_V1_08&>(m)); },
     [](TPanelModule& m) { CheckOLA833R(dynamic_cast<TOLA833R_V1_08&>(m)); }},
    // The bypass delay has no lower bound; the input zone configuration keeps any byte.
    {"TJ833R_V1_60", 31, 1, 0x60,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ833R_V1_60&>(m);
       // Checked ahead of the edits, so that the 0 set below is known to replace a different
       // value.
       EXPECT_EQ(k.BypassDoorForcedDelay(), 9);
       EditOLA833R(k);
       // 0 is stored as it is, unlike the door unlocked period, whose setter raises 0 to 1.
       k.SetBypassDoorForcedDelay(0);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ833R_V1_60&>(m);
       CheckOLA833R(k);
       EXPECT_EQ(k.BypassDoorForcedDelay(), 0);
       EXPECT_EQ(k.InputZoneConfig(), 7);
     }},
    // 32 partitions, zone 384, options of bytes 87 and 136 to 139, the scrolling delay
    // stored plus 3, 32-byte main and extra messages, the security message at 96, the output.
    {"TJ924", 208, 1, 0x00,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ924&>(m);
       // In this model's coding the 7 stands for byte 10, and the 2 set below goes to the image as
       // 2 + 3 = 5.
       EXPECT_EQ(k.ScrollingDelay(), 7);
       k.SetPartition_Enabled(3, false);
       // Partition 32 and zone 384 are the last this keypad has, far past the 8 and 192 of the
       // rest of the line, so they need the wider rows of its own layout.
       k.SetPartition_Enabled(32, true);
       k.SetBeeping_Partition(17, true);
       k.SetZoneChime(9, true);
       k.SetZoneChime(384, true);
       k.SetChime(true);
       TTimeSchedule chime;
       SetTimes(chime, At(6, 15), At(18, 45));
       k.SetEnableChime(&chime);
       k.SetDisplayCodeEntry(true);
       k.SetScrollingDelay(2);
       k.SetMuteControl(true);
       k.SetKeypadTamper(true);
       k.SetTimeFormat(TTimeFormat::tf_AMPM);
       k.SetConfidentialModeTimer(3);
       // This text is 31 characters long, so its row is filled up with a single blank. It would
       // not fit the 16-byte rows of the other models, which makes a row of the wrong width
       // visible.
       k.Messages().ExtraMessages().GetItem(0)->SetText("MAIN MESSAGE OF THE J924 KEYPAD");
       k.Messages().ExtraMessages().GetItem(14)->SetText("EXTRA MESSAGE FOURTEEN");
       k.SetHalvionSecurityMessage("SECURITY");
       auto& pgm = dynamic_cast<TKRN6_PGM&>(*k.PGMList().GetItem(0));
       pgm.SetPGM_Timer(30);
       pgm.PGM_EventActivation().SetEventVal(5);
       pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
       pgm.SetPGM_Normally_closed(true);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ924&>(m);
       EXPECT_TRUE(k.GetPartition_Enabled(1));
       EXPECT_FALSE(k.GetPartition_Enabled(3));
       EXPECT_TRUE(k.GetPartition_Enabled(32));
       EXPECT_TRUE(k.GetBeeping_Partition(17));
       EXPECT_TRUE(k.GetZoneChime(9));
       EXPECT_TRUE(k.GetZoneChime(384));
       EXPECT_TRUE(k.Chime());
       ExpectTimes(k.EnableChime(), 6, 15, 18, 45);
       EXPECT_TRUE(k.DisplayCodeEntry());
       EXPECT_EQ(k.ScrollingDelay(), 2);
       EXPECT_TRUE(k.MuteControl());
       EXPECT_TRUE(k.KeypadTamper());
       EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
       EXPECT_EQ(k.ConfidentialModeTimer(), 5);
       // Extra messages are 32 bytes wide on this model, hence Padded32, while the security
       // message below keeps the usual 16.
       EXPECT_EQ(k.Messages().ExtraMessages().GetItem(0)->Text(), Padded32("MAIN MESSAGE OF THE J924 KEYPAD"));
       EXPECT_EQ(k.Messages().ExtraMessages().GetItem(14)->Text(), Padded32("EXTRA MESSAGE FOURTEEN"));
       EXPECT_EQ(k.HalvionSecurityMessage(), Padded("SECURITY"));
       const auto& pgm = dynamic_cast<const TKRN6_PGM&>(*k.PGMList().GetItem(0));
       EXPECT_EQ(pgm.PGM_Timer(), 30);
       EXPECT_EQ(pgm.PGM_EventActivation().EventVal(), 5);
       EXPECT_EQ(pgm.PGMBaseTime(), TBaseTime::tbtMinute);
       EXPECT_TRUE(pgm.PGM_Normally_closed());
     }},
    // The J931 keys. Its extra messages 1 to 14 are neither read nor written: the text given
    // here leaves the zone labels under their row (112 to 319) as the default image has
    // them. Muting on and MuteControl off share one bit; MuteControl is written last.
    {"TJ931_V1_60", 210, 1, 0x60,
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ931_V1_60&>(m);
       // The J931 does not store its delay plus 3. It codes the steps 1, 2 and 3 as bytes 8, 4 and
       // 2, so the 1 read here is byte 8 and the 3 set below is written as byte 2.
       EXPECT_EQ(k.ScrollingDelay(), 1);
       EXPECT_EQ(k.KeySensitivity(), TKeySensitivity::ks_Normal);
       k.SetPartition_Enabled(3, false);
       k.SetBeeping_Partition(2, true);
       k.SetZoneChime(9, true);
       k.SetZoneChime(192, true);
       k.SetChime(true);
       TTimeSchedule chime;
       SetTimes(chime, At(7, 30), At(22, 5));
       k.SetEnableChime(&chime);
       k.SetDisplayCodeEntry(true);
       // This value does not survive: the bit it shares is written again from MuteControl, which
       // is still off, and the check below expects Muting to be false.
       k.SetMuting(true);
       k.SetScrollingDelay(3);
       k.SetKeypadTamper(true);
       k.SetTimeFormat(TTimeFormat::tf_AMPM);
       k.SetConfidentialModeTimer(3);
       k.Messages().ExtraMessages().GetItem(5)->SetText("NOT A ZONE LABEL");
       k.SetHalvionSecurityMessage("J931 SECURITY");
       auto& pgm = dynamic_cast<TKRN6_PGM&>(*k.PGMList().GetItem(0));
       pgm.SetPGM_Timer(30);
       pgm.PGM_EventActivation().SetEventVal(5);
       pgm.SetPGMBaseTime(TBaseTime::tbtMinute);
       k.SetKeySensitivity(TKeySensitivity::ks_High);
       k.SetKeyBackLight(200);
     },
     [](TPanelModule& m) {
       auto& k = dynamic_cast<TJ931_V1_60&>(m);
       EXPECT_FALSE(k.GetPartition_Enabled(3));
       // The neighbour of the partition that was switched off has to stay on, which shows that one
       // bit was cleared and not the whole byte.
       EXPECT_TRUE(k.GetPartition_Enabled(4));
       EXPECT_TRUE(k.GetBeeping_Partition(2));
       EXPECT_TRUE(k.GetZoneChime(9));
       EXPECT_TRUE(k.GetZoneChime(192));
       EXPECT_TRUE(k.Chime());
       ExpectTimes(k.EnableChime(), 7, 30, 22, 5);
       EXPECT_TRUE(k.DisplayCodeEntry());
       EXPECT_FALSE(k.Muting());
       EXPECT_FALSE(k.MuteControl());
       EXPECT_EQ(k.ScrollingDelay(), 3);
       EXPECT_TRUE(k.KeypadTamper());
       EXPECT_EQ(k.TimeFormat(), TTimeFormat::tf_AMPM);
       EXPECT_EQ(k.ConfidentialModeTimer(), 5);
       EXPECT_EQ(k.HalvionSecurityMessage(), Padded("J931 SECURITY"));
       // On the J931 the security message is the start of extra message 0, where on the OLA833 it
       // is zone message 1. The row is longer than the message, so just its first 16 characters
       // are compared.
       EXPECT_EQ(k.Messages().ExtraMessages().GetItem(0)->Text().substr(0, 16), Padded("J931 SECURITY"));
       EXPECT_EQ(k.KeySensitivity(), TKeySensitivity::ks_High);
       EXPECT_EQ(k.KeyBackLight(), 200);
       // The J931 keeps whatever byte it finds; the J833 would give 0 for a 7.
       EXPECT_EQ(k.InputZoneConfig(), 7);
     }},
};

TEST(OLA833Images, DefaultImageEditedThroughTheSettersIsTheGolden) {
  for (const TGoldenModel& model : kOLA833Goldens) ExpectGoldenRoundTrip(model);
}

TEST(OLA833Images, J931KeepsTheZoneLabelsUnderItsExtraMessageRow) {
  const std::string defaults = FileBytes(DataFile("TJ931_V1_60.golden"));
  // The size is checked first because substr below throws when its start lies past the end of the
  // string.
  ASSERT_EQ(defaults.size(), 131070u);
  TModulePtr module = FilledKeypad(210, 1, 0x60, defaults);
  auto& k = As<TJ931_V1_60>(module);
  // The loop starts at 1 because item 0 is the one extra message this model does store, with the
  // security message at its start.
  for (int n = 1; n <= 14; ++n) k.Messages().ExtraMessages().GetItem(n)->SetText("EXTRA " + std::to_string(n));
  k.UpdateModule();
  // The 208 bytes from 112 run to 319, the whole span of the zone labels. They have to match the
  // loaded image exactly although each message of the row was given a new text.
  EXPECT_EQ(ImageOf(k).substr(112, 208), defaults.substr(112, 208));
}

// ---- The J833LX -----------------------------------------------------------------------------------

// The goldens' J833LX_EDITS: the line's edits, the on-board output, wireless output 8, input
// 3 and the five receiver and remote-control options.
void EditJ833LX(TPanelModule& m) {
  // The shared edits come first and set the security message too. On this model it has a row of
  // its own, so zone message 1 stays as it was, and CheckOLA833 leaves that comparison out for a
  // TJ833LX.
  auto& k = dynamic_cast<TJ833LX&>(m);
  EditOLA833(k);
  // Output 0 is a TKRN_PGM here and not a TKRN6_PGM, so it gets its own edits: the two events, the
  // timer and the base time, without the three bits EditOLA833PGM sets.
  auto& onBoard = dynamic_cast<TKRN_PGM&>(*k.PGMList().GetItem(0));
  onBoard.PGM_EventActivation().SetEventVal(5);
  onBoard.PGM_EventDeActivation().SetEventFeatureVal(0x12);
  onBoard.SetPGM_Timer(30);
  onBoard.SetPGMBaseTime(TBaseTime::tbtMinute);
  // The output on the board takes item 0, so wireless output n is item n and this is the last one.
  // Inputs are the other way round: the wireless ones start at item 0, which makes item 2 input 3.
  auto& pgm8 = dynamic_cast<TWQTQX4_PGM&>(*k.PGMList().GetItem(8));
  pgm8.PGM_EventActivation().SetEventVal(7);
  pgm8.PGM_EventDeActivation().SetEventFeatureVal(0x21);
  pgm8.SetPGM_Timer(45);
  pgm8.SetPGMBaseTime(TBaseTime::tbtMinute);
  pgm8.SetPGMIsTimed(true);
  // A serial is six digits, stored as two bytes of three digits each. TWQTQX4_PGM and
  // TWirelessInput get different serials so that a mix-up of their rows is seen.
  pgm8.SetSerialNumber("001045");
  dynamic_cast<TWirelessInput&>(*k.Inputs().GetItem(2)).SetSerialNumber("002001");
  k.SetCheckIn(true);
  k.SetCheckInBaseTime(true);
  k.SetRFJammingSupervision(true);
  k.SetIgnoreTransmitterTamper(true);
  k.SetRemoteControlMode(true);
}

void CheckJ833LX(TPanelModule& m) {
  auto& k = dynamic_cast<TJ833LX&>(m);
  // Repeats the shared checks, so the wireless parts are shown to leave the fields of the OLA833
  // line as they were.
  CheckOLA833(k);
  const auto& onBoard = dynamic_cast<const TKRN_PGM&>(*k.PGMList().GetItem(0));
  EXPECT_EQ(onBoard.PGM_EventActivation().EventVal(), 5);
  EXPECT_EQ(onBoard.PGM_EventDeActivation().EventFeatureVal(), 0x12);
  EXPECT_EQ(onBoard.PGM_Timer(), 30);
  EXPECT_EQ(onBoard.PGMBaseTime(), TBaseTime::tbtMinute);
  const auto& pgm8 = dynamic_cast<const TWQTQX4_PGM&>(*k.PGMList().GetItem(8));
  EXPECT_EQ(pgm8.PGM_EventActivation().EventVal(), 7);
  EXPECT_EQ(pgm8.PGM_EventDeActivation().EventFeatureVal(), 0x21);
  EXPECT_EQ(pgm8.PGM_Timer(), 45);
  EXPECT_EQ(pgm8.PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_TRUE(pgm8.PGMIsTimed());
  EXPECT_EQ(pgm8.SerialNumber(), "001045");
  EXPECT_EQ(dynamic_cast<const TWirelessInput&>(*k.Inputs().GetItem(2)).SerialNumber(), "002001");
  EXPECT_TRUE(k.CheckIn());
  EXPECT_TRUE(k.CheckInBaseTime());
  EXPECT_TRUE(k.RFJammingSupervision());
  EXPECT_TRUE(k.IgnoreTransmitterTamper());
  EXPECT_TRUE(k.RemoteControlMode());
  EXPECT_EQ(k.InputZoneConfig(), 16);
}

// The golden keeps bytes 53 and 63 to 70 but for what the edits place there (the timer at
// 53): the OLA833 output rows never see the wireless outputs.
TEST(J833LX, DefaultImageEditedThroughTheSettersIsTheGolden) {
  ExpectGoldenRoundTrip({"TJ833LX", 17, 1, 0x00, EditJ833LX, CheckJ833LX});
}

TEST(J833LX, FreshKeypadHasItsInputsOutputsAndInterval) {
  // Looks at the keypad as the factory gives it, with no image loaded, so each object found here
  // was made by the model itself.
  TModulePtr module = MakeKeypad(17, 1, 0);
  auto& k = As<TJ833LX>(module);
  EXPECT_EQ(k.ModuleInputCount(), 33u);
  EXPECT_EQ(k.ModuleInputs().Count(), 33);
  ASSERT_EQ(k.Inputs().Count(), 33);
  // The 32 wireless inputs come first and the input on the board comes last, at index 32 with
  // number 33. Code that finds an input by position depends on this order.
  for (int p = 0; p < 32; ++p) EXPECT_NE(dynamic_cast<TWirelessInput*>(k.Inputs().GetItem(p)), nullptr) << p;
  const auto* onBoard = dynamic_cast<THardwareInput*>(k.Inputs().GetItem(32));
  ASSERT_NE(onBoard, nullptr);
  EXPECT_EQ(onBoard->InputName(), "Input On Board #33");
  ASSERT_EQ(k.PGMList().Count(), 9);
  const TPanel_PGM* first = k.PGMList().GetItem(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ClassName(), "TKRN_PGM");
  EXPECT_EQ(k.PGMList().GetItem(0)->PGM_Label(), u"PGM On Board #1");
  // Labels restart at 1 for the wireless outputs: item 0 is "PGM On Board #1" and item 1 is "PGM
  // #1", so two outputs carry the number 1.
  for (int i = 1; i <= 8; ++i) {
    EXPECT_NE(dynamic_cast<TWQTQX4_PGM*>(k.PGMList().GetItem(i)), nullptr);
    EXPECT_EQ(k.PGMList().GetItem(i)->PGM_Label(), netmsg::Utf8ToWide("PGM #" + std::to_string(i)));
  }
  // One address range covers 16 to 432. The bytes that the tests below place for serials, records,
  // levels and the input configuration, 82 to 346, lie inside it.
  ASSERT_EQ(k.AddressList().Count(), 1);
  EXPECT_EQ(k.AddressList().GetItem(0)->StartAddress, 16);
  EXPECT_EQ(k.AddressList().GetItem(0)->EndAddress, 432);
  EXPECT_EQ(k.EepromManager().EEpromSize(), 32768);
}

// Wireless output 8's record (296 to 305, is-timed bit 1 and base time bit 0 of 305), its
// serial (160, 161) and signal strength (345); input 1's serial (82, 83) and levels.
TEST(J833LX, WirelessRecordsAndSerialsAtTheirBytes) {
  // The rest of the image is zero, so each value found below must come from a byte placed here.
  std::string image = ZeroImage(32768);
  // Bytes 0 to 3 are the activation event, 4 to 7 the deactivation event, 8 the timer and 9 the
  // flags. So the range ends read 4 and 8 and the timer 9, and 0x02 means timed, with the base
  // time bit clear, which is seconds.
  const uint8_t record[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x02};
  for (int i = 0; i < 10; ++i) image[296 + i] = static_cast<char>(record[i]);
  image[160] = 0x01;
  image[161] = 0x02;
  image[345] = 77;
  // The second byte gives the first three digits and the first byte the last three: 0x2D is 45 and
  // 0x01 is 1, so the serial reads 001045. In the same way the bytes 1 and 2 at 160 read 002001.
  image[82] = 0x2D;
  image[83] = 0x01;
  image[306] = 11;
  image[162] = 80;
  image[194] = 90;
  image[346] = 32;
  TModulePtr module = FilledKeypad(17, 1, 0, image);
  auto& k = As<TJ833LX>(module);
  const auto& pgm8 = dynamic_cast<const TWQTQX4_PGM&>(*k.PGMList().GetItem(8));
  EXPECT_EQ(pgm8.PGM_EventActivation().EventVal(), 1);
  EXPECT_EQ(pgm8.PGM_EventActivation().EventRangeEnd(), 4);
  EXPECT_EQ(pgm8.PGM_EventDeActivation().EventRangeEnd(), 8);
  EXPECT_EQ(pgm8.PGM_Timer(), 9);
  EXPECT_TRUE(pgm8.PGMIsTimed());
  EXPECT_EQ(pgm8.PGMBaseTime(), TBaseTime::tbtSecond);
  EXPECT_EQ(pgm8.SerialNumber(), "002001");
  EXPECT_EQ(pgm8.PGMSignalStrength(), 77);
  const auto& input1 = dynamic_cast<const TWirelessInput&>(*k.Inputs().GetItem(0));
  EXPECT_EQ(input1.SerialNumber(), "001045");
  EXPECT_EQ(input1.SignalStrength(), 11);
  EXPECT_EQ(input1.CurrentBatteryLife(), 80);
  EXPECT_EQ(input1.PreviousBatteryLife(), 90);
  // The on-board input takes its settings from byte 346, set to 32 above: end of line on, and no
  // longer following the panel.
  const auto& onBoard = dynamic_cast<const THardwareInput&>(*k.Inputs().GetItem(32));
  EXPECT_TRUE(onBoard.InputEOL());
  EXPECT_FALSE(onBoard.InputFollowPanelSetting());
  EXPECT_EQ(onBoard.InputNO(), 33u);
  EXPECT_EQ(onBoard.ModuleGUID, k.ModuleGUID());

  // An empty input serial is written as zeros and becomes six zero digits; an empty output
  // serial is written as zeros.
  auto& input2 = dynamic_cast<TWirelessInput&>(*k.Inputs().GetItem(1));
  input2.SetSerialNumber("");
  dynamic_cast<TWQTQX4_PGM&>(*k.PGMList().GetItem(8)).SetSerialNumber("");
  image = ImageOf(k);
  // Nines are put where input 2's serial goes, so the zeros found afterwards must have been
  // written and were not just left over. The keypad is not filled again after the image is loaded,
  // so the empty serials are still in its objects when UpdateModule runs.
  image[84] = 9;
  image[85] = 9;
  LoadImage(k, image);
  k.UpdateModule();
  const std::string written = ImageOf(k);
  EXPECT_EQ(written[84], 0);
  EXPECT_EQ(written[85], 0);
  EXPECT_EQ(written[160], 0);
  EXPECT_EQ(written[161], 0);
  // Writing also changes the object: the empty text has become the digits of the two zero bytes.
  EXPECT_EQ(input2.SerialNumber(), "000000");
  // Clearing the serial leaves the output's record alone, so its flags byte is still the 0x02 it
  // was read from.
  EXPECT_EQ(static_cast<uint8_t>(written[305]), 0x02);
}

TEST(J833LX, HardwareInputFollowsTheInputZoneConfiguration) {
  struct Row {
    uint8_t Byte;
    bool Follows, EOL;
  };
  // Byte 346 decides both settings together: 0 follows the panel, 32 has its own setting with end
  // of line, and 16 has its own setting without it. No value here turns on both.
  for (const Row& row : {Row{0, true, false}, Row{32, false, true}, Row{16, false, false}}) {
    SCOPED_TRACE(row.Byte);
    std::string image = ZeroImage(32768);
    image[346] = static_cast<char>(row.Byte);
    TModulePtr module = FilledKeypad(17, 1, 0, image);
    const auto& onBoard = dynamic_cast<const THardwareInput&>(*As<TJ833LX>(module).Inputs().GetItem(32));
    EXPECT_EQ(onBoard.InputFollowPanelSetting(), row.Follows);
    EXPECT_EQ(onBoard.InputEOL(), row.EOL);
    EXPECT_FALSE(onBoard.InputATZ());
  }
}

// A serial that cannot be written is found before the first byte: the image stays as it was.
TEST(J833LX, SerialThatIsNoNumberFailsBeforeAnyByteIsWritten) {
  const std::string image = FileBytes(DataFile("TJ833LX.golden"));
  for (const bool onOutput : {false, true}) {
    SCOPED_TRACE(onOutput);
    TModulePtr module = FilledKeypad(17, 1, 0, image);
    auto& k = As<TJ833LX>(module);
    // Two options are flipped first, so that this update has something to write. If the serials
    // were checked after the options, the image would already differ when the error is raised.
    k.SetBeep(!k.Beep());
    k.SetCheckIn(!k.CheckIn());
    // Both branches use number 3 in the message: output item 3 is PGM 3, since the on-board output
    // is item 0, while input item 2 is input 3.
    if (onOutput)
      dynamic_cast<TWQTQX4_PGM&>(*k.PGMList().GetItem(3)).SetSerialNumber("12A456");
    else
      dynamic_cast<TWirelessInput&>(*k.Inputs().GetItem(2)).SetSerialNumber("12A456");
    try {
      k.UpdateModule();
      // Reached just when UpdateModule returns, which would mean that the letter in the serial was
      // accepted.
      ADD_FAILURE() << "no error";
    } catch (const foundation::EConvertError& e) {
      // The text has to name the item and the module class, so that the user can tell which serial
      // to correct.
      EXPECT_NE(std::string(e.what()).find(onOutput ? "PGM 3" : "input 3"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("TJ833LX"), std::string::npos) << e.what();
    }
    // The strings are compared inside EXPECT_TRUE, so a failure prints one short line and not two
    // whole images.
    EXPECT_TRUE(ImageOf(k) == image) << "the image changed";
  }
}

// The five label messages are held and copied, never read or written.
TEST(J833LX, LabelMessagesAreHeldButNeitherReadNorWritten) {
  std::string image = FileBytes(DataFile("TJ833LX.golden"));
  const std::string label5 = Padded("STORED LABEL");
  // Labels are 16 bytes each, so the fifth starts 4 x 16 = 64 bytes after the first at 32384, and
  // the five take the 80 bytes compared below.
  image.replace(32384 + 64, 16, label5);
  TModulePtr module = FilledKeypad(17, 1, 0, image);
  auto& k = As<TJ833LX>(module);
  ASSERT_EQ(k.LabelsDefaultMessages().Count(), 5);
  // The image held a text at label 5 before the fill, and the list must not show it.
  EXPECT_NE(k.LabelsDefaultMessages().GetItem(4)->Text(), label5);
  k.LabelsDefaultMessages().GetItem(4)->SetText("LABEL 5");
  k.UpdateModule();
  EXPECT_EQ(ImageOf(k).substr(32384, 80), image.substr(32384, 80));
  TModulePtr copy = MakeKeypad(17, 1, 0);
  // Since the image does not carry these labels, Assign is the one way for them to get from one
  // keypad to another.
  copy->Assign(k);
  EXPECT_EQ(As<TJ833LX>(copy).LabelsDefaultMessages().GetItem(4)->Text(), k.LabelsDefaultMessages().GetItem(4)->Text());
}

// Its inputs are copied with their serials and levels.
TEST(J833LX, AssignCopiesTheInputsOptionsAndOutputs) {
  // This golden already holds the edits of EditJ833LX, so the serials and options expected below
  // are the ones set there.
  TModulePtr source = FilledKeypad(17, 1, 0, FileBytes(DataFile("TJ833LX.golden")));
  TModulePtr target = MakeKeypad(17, 1, 0);
  target->Assign(*source);
  auto& k = As<TJ833LX>(target);
  ASSERT_EQ(k.Inputs().Count(), 33);
  EXPECT_EQ(dynamic_cast<const TWirelessInput&>(*k.Inputs().GetItem(2)).SerialNumber(), "002001");
  EXPECT_NE(dynamic_cast<const THardwareInput*>(k.Inputs().GetItem(32)), nullptr);
  EXPECT_TRUE(k.CheckIn());
  EXPECT_TRUE(k.RemoteControlMode());
  EXPECT_EQ(dynamic_cast<const TWQTQX4_PGM&>(*k.PGMList().GetItem(8)).SerialNumber(), "001045");
}

// ---- The models' rules ---------------------------------------------------------------------------

TEST(OLA833Keypads, SetterBoundsAndCodings) {
  // Two keypads are needed because the door timings exist just on the reader. The rows hold
  // closures that refer to both, so the two have to live as long as the table.
  TModulePtr ola = MakeKeypad(30, 1, 0x07);
  TModulePtr reader = MakeKeypad(31, 1, 0x60);
  auto& k = As<TOLA833>(ola);
  auto& r = As<TJ833R_V1_60>(reader);
  struct Row {
    const char* Name;
    std::function<void(uint8_t)> Set;
    std::function<uint8_t()> Get;
    uint8_t Given, Stored;
  };
  // Timer values below 5 are raised to 5, with 4 and 5 on either side of the limit, and 200 shows
  // that there is no upper bound at that point. The two door times are raised from 0 to 1, and the
  // bypass delay may be 0.
  const Row rows[] = {
      {"timer 0", [&](uint8_t v) { k.SetConfidentialModeTimer(v); }, [&] { return k.ConfidentialModeTimer(); }, 0, 5},
      {"timer 4", [&](uint8_t v) { k.SetConfidentialModeTimer(v); }, [&] { return k.ConfidentialModeTimer(); }, 4, 5},
      {"timer 5", [&](uint8_t v) { k.SetConfidentialModeTimer(v); }, [&] { return k.ConfidentialModeTimer(); }, 5, 5},
      {"timer 200", [&](uint8_t v) { k.SetConfidentialModeTimer(v); }, [&] { return k.ConfidentialModeTimer(); }, 200,
       200},
      {"unlocked 0", [&](uint8_t v) { r.SetDoorUnlockedPeriod(v); }, [&] { return r.DoorUnlockedPeriod(); }, 0, 1},
      {"beep timer 0", [&](uint8_t v) { r.SetBeepTimerForDoorLeftOpen(v); },
       [&] { return r.BeepTimerForDoorLeftOpen(); }, 0, 1},
      {"bypass 0", [&](uint8_t v) { r.SetBypassDoorForcedDelay(v); }, [&] { return r.BypassDoorForcedDelay(); }, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Set(row.Given);
    EXPECT_EQ(row.Get(), row.Stored);
  }
  // The readers take the image bytes as they are.
  std::string image = ZeroImage(32768);
  // Byte 53 is the confidential mode timer and byte 54 the door unlocked period. Both get values
  // that the setters would have raised, to 5 and to 1, yet they are read back unchanged: the
  // bounds belong to the setters and not to the fill.
  image[53] = 2;
  image[54] = 0;
  TModulePtr filled = FilledKeypad(31, 1, 0x60, image);
  EXPECT_EQ(As<TJ833R_V1_60>(filled).ConfidentialModeTimer(), 2);
  EXPECT_EQ(As<TJ833R_V1_60>(filled).DoorUnlockedPeriod(), 0);
}

TEST(OLA833Keypads, ScrollingDelayCodingsOfTheJ924AndJ931) {
  struct Row {
    uint8_t Family, Revision;
    size_t At;
    uint8_t Byte, Reads, Written, Stored;
  };
  // The J924 reads byte 86 less 3, never under 0: 10 gives 7, and both 2 and 3 give 0. Writing
  // adds 3 in one byte, so 255 becomes 258 and leaves 2. The J931 knows the bytes 8, 4 and 2 of
  // byte 46 as 1, 2 and 3. Another byte, such as 5, reads 0, and a value outside 1 to 3, such as
  // 9, is written as 12.
  const Row rows[] = {
      {208, 0x00, 86, 2, 0, 7, 10}, {208, 0x00, 86, 3, 0, 0, 3},   {208, 0x00, 86, 10, 7, 255, 2},
      {210, 0x60, 46, 5, 0, 9, 12}, {210, 0x60, 46, 12, 0, 0, 12}, {210, 0x60, 46, 8, 1, 1, 8},
      {210, 0x60, 46, 4, 2, 2, 4},  {210, 0x60, 46, 2, 3, 3, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Family) + " byte " + std::to_string(row.Byte));
    std::string image = ZeroImage(131070);
    image[row.At] = static_cast<char>(row.Byte);
    TModulePtr module = FilledKeypad(row.Family, 1, row.Revision, image);
    auto& k = As<TBaseJ924>(module);
    // The read is checked before a new value is set, so each row tests both directions and its
    // written value need not match what it read.
    EXPECT_EQ(k.ScrollingDelay(), row.Reads);
    k.SetScrollingDelay(row.Written);
    k.UpdateModule();
    EXPECT_EQ(static_cast<uint8_t>(ImageOf(k)[row.At]), row.Stored);
  }
}

TEST(OLA833Keypads, InputZoneConfigurationOfEachLine) {
  struct Row {
    uint8_t Family, Revision, Byte, Reads;
  };
  // The J833 takes 0, 16 or 32 and anything else as 0; the J833R and the J931 keep the byte.
  const Row rows[] = {{30, 0x30, 16, 16}, {30, 0x30, 32, 32}, {30, 0x30, 7, 0},
                      {31, 0x60, 7, 7},   {210, 0x60, 7, 7},  {210, 0x60, 16, 16}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.Family) + " byte " + std::to_string(row.Byte));
    std::string image = ZeroImage(row.Family == 210 ? 131070 : 32768);
    image[92] = static_cast<char>(row.Byte);
    // Family 30 needs version 2 to reach its class: 0x230 lies past the 0x229 limit and gives
    // TJ833_V2_30. The others reach theirs with version 1 and revision 0x60.
    TModulePtr module = FilledKeypad(row.Family, row.Family == 30 ? 2 : 1, row.Revision, image);
    // No row expects 0xEE, so a keypad that matches none of the three casts fails the comparison
    // instead of passing with a leftover 0.
    uint8_t value = 0xEE;
    if (auto* j833 = dynamic_cast<TJ833_V1_60*>(module.get())) value = j833->InputZoneConfig();
    if (auto* j833r = dynamic_cast<TJ833R_V1_60*>(module.get())) value = j833r->InputZoneConfig();
    if (auto* j931 = dynamic_cast<TJ931_V1_60*>(module.get())) value = j931->InputZoneConfig();
    EXPECT_EQ(value, row.Reads);
  }
}

TEST(OLA833Keypads, WithoutInternalMappingTheModelsOnlyRaiseTheOwnerEvent) {
  // The J833R reads its input zone configuration and bypass delay only with internal
  // mapping on, as the J833 does.
  for (const auto& [family, revision] : std::vector<std::pair<uint8_t, uint8_t>>{{30, 0x30}, {31, 0x60}, {210, 0x60}}) {
    SCOPED_TRACE(family);
    TModulePtr module = MakeKeypad(family, 1, revision);
    std::string image = ZeroImage(static_cast<size_t>(module->EepromManager().EEpromSize()));
    // The nines cover bytes such as 53, 54 and 92 that the tests above show being read. A field
    // that was filled in spite of the switch would give 9 and not 0.
    for (size_t at = 40; at < 100; ++at) image[at] = 9;
    LoadImage(*module, image);
    // With the internal mapping off, filling and updating are left to the owner: each call raises
    // its event once and moves nothing between the fields and the image.
    module->UseInternalMapping = false;
    int fills = 0, updates = 0;
    module->OnFillModule = [&](TPanelModule*) { ++fills; };
    module->OnUpdateModule = [&](TPanelModule*) { ++updates; };
    module->FillModule();
    auto& k = As<TBaseOLA833>(module);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(k.ContrastSetting(), 0);
    if (auto* j833r = dynamic_cast<TJ833R_V1_60*>(&k)) {
      EXPECT_EQ(j833r->BypassDoorForcedDelay(), 0);
      EXPECT_EQ(j833r->InputZoneConfig(), 0);
      // Gives the update a value that differs from the image, so a write that still took place
      // would be noticed below.
      j833r->SetBypassDoorForcedDelay(44);
    }
    module->UpdateModule();
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(ImageOf(*module) == image) << "the image changed";
  }
}

TEST(OLA833Keypads, J924CountsItsAssignedPartitions) {
  std::string image = ZeroImage(131070);
  image[112] = static_cast<char>(0xFF);  // partitions 1 to 8
  TModulePtr module = FilledKeypad(208, 1, 0, image);
  auto& k = As<TJ924>(module);
  // The limit is 8 assigned partitions although this keypad knows 32, so with the first eight on
  // there is no room for another.
  EXPECT_EQ(k.NbrPartitionsAssigned(), 8);
  EXPECT_FALSE(k.CanAssignPartitions());
  // The flag is cleared so that the next call can be judged by itself: enabling partition 2, which
  // is already on, must neither count it twice nor mark the keypad as changed.
  k.SetChanged(false);
  k.SetPartition_Enabled(2, true);
  EXPECT_EQ(k.NbrPartitionsAssigned(), 8);
  EXPECT_FALSE(k.Changed());
  // Seven are left after this, which opens one place and marks the change.
  k.SetPartition_Enabled(3, false);
  EXPECT_TRUE(k.CanAssignPartitions());
  EXPECT_TRUE(k.Changed());
  // A ninth is not refused; the count tells.
  k.SetPartition_Enabled(3, true);
  // The call before brought the count back to 8 and this one makes it 9. Callers have to ask
  // CanAssignPartitions first, since the setter does not stop them.
  k.SetPartition_Enabled(20, true);
  EXPECT_TRUE(k.GetPartition_Enabled(20));
  EXPECT_EQ(k.NbrPartitionsAssigned(), 9);
  EXPECT_FALSE(k.CanAssignPartitions());
}

TEST(OLA833Keypads, J931CopyCarriesItsOwnFieldsMessagesAndCount) {
  std::string image = ZeroImage(131070);
  // The J931 has its partition bits at byte 47, where the J924 has its own from byte 112. 0xFF
  // switches on all eight.
  image[47] = static_cast<char>(0xFF);
  TModulePtr source = FilledKeypad(210, 1, 0x60, image);
  auto& s = As<TJ931_V1_60>(source);
  s.SetKeySensitivity(TKeySensitivity::ks_High);
  s.SetKeyBackLight(77);
  s.Messages().ExtraMessages().GetItem(3)->SetText("COPIED");
  TModulePtr target = MakeKeypad(210, 1, 0x60);
  auto& t = As<TJ931_V1_60>(target);
  t.Assign(s);
  EXPECT_EQ(t.KeySensitivity(), TKeySensitivity::ks_High);
  EXPECT_EQ(t.KeyBackLight(), 77);
  // The text is not padded because it has never been through an image. Extra message 3 is not
  // stored by this model, so the copy can have it just from Assign.
  EXPECT_EQ(t.Messages().ExtraMessages().GetItem(3)->Text(), "COPIED");
  // The count has to come over with the partition bits: a copy that kept the count of a fresh
  // keypad could offer places that are already taken.
  EXPECT_EQ(t.NbrPartitionsAssigned(), 8);
  EXPECT_FALSE(t.CanAssignPartitions());
}

TEST(OLA833Keypads, ChimeAndUnlockTimesClampAndSecurityMessageBlanksControlBytes) {
  std::string image = ZeroImage(32768);
  // Bytes 40 to 43 are the chime's start and end as hour and minute. Each part is limited by
  // itself, so 24:75 becomes 23:59, and so does the 25:61 at byte 63. The valid times 7:30 and
  // 1:02 stay as they are.
  image[40] = 24;
  image[41] = 75;
  image[42] = 7;
  image[43] = 30;
  image[63] = 25;
  image[64] = 61;
  image[65] = 1;
  image[66] = 2;
  image[67] = 0x41;
  // The C stands in a literal of its own because a hexadecimal escape takes every hex digit that
  // follows, so \x1FC would be read as one character. The pieces make 4 + 1 + 11 = 16 bytes. The
  // control bytes and the zeros all read as blanks.
  const std::string security = std::string("AB\x01\x1F") + "C" + std::string(11, '\0');
  image.replace(96, 16, security);
  TModulePtr module = FilledKeypad(31, 1, 0x07, image);
  auto& k = As<TOLA833R>(module);
  ExpectTimes(k.EnableChime(), 23, 59, 7, 30);
  ExpectTimes(k.EnableChime1(), 23, 59, 1, 2);
  EXPECT_TRUE(k.EnableChime1().DaysSchedules().Contains(TDaysSchedule::_daySunday));
  EXPECT_TRUE(k.EnableChime1().DaysSchedules().Contains(TDaysSchedule::_daySaturday));
  EXPECT_EQ(k.HalvionSecurityMessage(), "AB  C           ");
  // A three-letter message is written with 13 blanks; the holiday alone is day bit 7.
  k.SetHalvionSecurityMessage("XYZ");
  TIntervalSchedule holiday;
  holiday.SetDaysSchedules(TDaysSchedules{TDaysSchedule::_dayHoliday});
  k.SetEnableChime2(&holiday);
  k.UpdateModule();
  EXPECT_EQ(ImageOf(k).substr(96, 16), "XYZ" + std::string(13, ' '));
  // Each schedule takes five bytes, two times and a day byte: the first is 63 to 67 and the second
  // 68 to 72. So the second schedule's days are at 72, and bit 7 alone is 0x80.
  EXPECT_EQ(static_cast<uint8_t>(ImageOf(k)[72]), 0x80);
}

TEST(OLA833Keypads, DefaultMessagesComeFromTheDefaultImageAndTheManagerIsRestored) {
  // Both images have a text at 24000, where the first extra message lies, but not the same one, so
  // it can be told which image each property was read from.
  std::string defaults = ZeroImage(32768);
  defaults.replace(24000, 16, Padded("DEFAULT EXTRA"));
  std::string current = ZeroImage(32768);
  current.replace(24000, 16, Padded("PROGRAMMED"));
  TModulePtr module = MakeKeypad(30, 1, 0x07);
  auto& k = As<TOLA833>(module);
  // The handler refers to the default image and does not copy it, so the string has to outlive the
  // calls that raise the event.
  k.OnGetDefaultEEprom = [&](TPanelModule*, TDSMemoryStream& Image) {
    Image.SetBytes(reinterpret_cast<const uint8_t*>(defaults.data()), defaults.size());
  };
  LoadImage(k, current);
  // One fill gives both texts: the default text from the image the handler supplies and the
  // current text from the loaded one. The default image takes the manager's place for a while, and
  // the comparison below shows that the current image is put back.
  k.FillModule();
  EXPECT_EQ(k.Messages().ExtraMessages().GetItem(0)->DefaultText(), Padded("DEFAULT EXTRA"));
  EXPECT_EQ(k.Messages().ExtraMessages().GetItem(0)->Text(), Padded("PROGRAMMED"));
  EXPECT_TRUE(ImageOf(k) == current) << "the image changed";

  // An owner that fails after touching the image: the images and file type are restored.
  k.EepromManager().SetEEpromFileType(TEEpromFileType::eeDevice);
  k.OnGetDefaultEEprom = [&](TPanelModule*, TDSMemoryStream& Image) {
    // The image is cut to two bytes before the error is thrown. The restoring therefore has to
    // happen on the way out of an exception too, or the keypad would be left with these two bytes
    // as its image.
    Image.SetBytes(reinterpret_cast<const uint8_t*>("XX"), 2);
    throw std::runtime_error("no default file");
  };
  EXPECT_THROW(k.LoadDefaultMessages(), std::runtime_error);
  EXPECT_EQ(k.EepromManager().EEpromFileType(), TEEpromFileType::eeDevice);
  EXPECT_TRUE(ImageOf(k) == current) << "the image changed";
}

// Deactivation mode and override belong to KRN6 outputs, the normally-closed bit to outputs
// that have one: another output neither reads nor writes them.
TEST(OLA833Keypads, OutputBitsFollowTheOutputsClass) {
  std::string image = ZeroImage(32768);
  image[52] = 0x0B;  // normally closed, deactivation mode, override
  TModulePtr module = MakeKeypad(30, 1, 0x07);
  // The output is exchanged before the fill, which looks at the class of the object it finds. The
  // list takes over ownership through the base class pointer, hence the release into a unique_ptr
  // of TPersistent.
  module->PGMList().SetItem(0, std::unique_ptr<netmsg::TPersistent>(std::make_unique<TTimed_PGM>().release()));
  LoadImage(*module, image);
  module->FillModule();
  auto& timed = dynamic_cast<TTimed_PGM&>(*module->PGMList().GetItem(0));
  EXPECT_TRUE(timed.PGM_Normally_closed());
  timed.SetPGM_Normally_closed(false);
  module->UpdateModule();
  // 0x0B is bits 0, 1 and 3. This class has the normally-closed bit, so bit 0 is cleared, while
  // bits 1 and 3, which it does not have, stay as the image had them: 0x0A.
  EXPECT_EQ(static_cast<uint8_t>(ImageOf(*module)[52]), 0x0A);

  module->PGMList().SetItem(0, std::unique_ptr<netmsg::TPersistent>(std::make_unique<TKRNCustom_PGM>().release()));
  LoadImage(*module, image);
  module->FillModule();
  module->UpdateModule();
  // This class has none of the three bits, so the byte goes through a fill and an update
  // unchanged.
  EXPECT_EQ(static_cast<uint8_t>(ImageOf(*module)[52]), 0x0B);
}

// The line's character map comes from the default character table (product 0), not from
// the table of the keypad's panel.
TEST(OLA833Keypads, CharacterSetLoadsTheDefaultCharacterTable) {
  TempFolder folder;
  // The folder is used as a plain prefix for the names below, so it has to end with a separator.
  const std::string documents = folder.File("");
  std::filesystem::create_directories(documents + "DefData");
  const auto writeTable = [&](const std::string& File, int (*Value)(int)) {
    std::ofstream out(documents + "DefData/" + File, std::ios::binary);
    out << "[1251 Cyrillic]\r\n";
    for (int n = 0; n < 256; ++n) out << "Char" << n << "=" << Value(n) << "\r\n";
  };
  // The two tables map the same characters differently, one reversed and one unchanged, so a
  // single character is enough to tell which file was loaded.
  writeTable("Defaults.kpd", [](int n) { return 255 - n; });
  writeTable("DefaultsWQ1550Universal.kpd", [](int n) { return n; });
  const std::string saved = foundation::ApplicationEnvironment.FolderDocGUID;
  // The documents folder is a global setting shared by all tests of the program. It has to point
  // to the temporary folder before the character set is chosen, as that call loads the table, and
  // it is put back before the checks.
  foundation::ApplicationEnvironment.FolderDocGUID = documents;
  TModulePtr module = MakeKeypad(30, 1, 0x07);
  module->SetPanelID(45412);
  auto& k = As<TOLA833>(module);
  // Character set 204 is the Cyrillic one and selects code page 1251, the number that starts the
  // section name in both files.
  k.SetLCDCharSet(204);
  foundation::ApplicationEnvironment.FolderDocGUID = saved;
  EXPECT_EQ(k.CodePage, 1251);
  // 255 - 65 = 190 comes from Defaults.kpd; the other table would have given 65.
  EXPECT_EQ(k.CharsetMap()[65], 190);
}

TEST(OLA833Keypads, SettingTheCharacterSetMarksAndCopiesKeepIt) {
  TModulePtr module = MakeKeypad(30, 1, 0x07);
  auto& k = As<TOLA833>(module);
  // Creation may leave the flag set, so it is cleared to make sure that the mark seen below comes
  // from the character set.
  k.SetChanged(false);
  k.SetLCDCharSet(177);
  EXPECT_EQ(k.LCDCharSet(), 177);
  EXPECT_TRUE(k.Changed());
  // Item 7 is the last of the eight LCD messages, so finding it in the copy shows that the list
  // was taken over to its end.
  k.LCD_MessageList().GetItem(7)->SetMessageText("LCD 8");
  TModulePtr copy = MakeKeypad(30, 1, 0x07);
  copy->Assign(k);
  EXPECT_EQ(As<TOLA833>(copy).LCDCharSet(), 177);
  EXPECT_EQ(As<TOLA833>(copy).LCD_MessageList().GetItem(7)->MessageText(), "LCD 8");
}

}  // namespace panel::ola833_keypads_test
