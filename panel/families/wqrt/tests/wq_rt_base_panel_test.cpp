// The family base panel: the map lookups, the fill from a stored programming record, the
// round trip of edits through the list writers into the stored record (against the golden
// image of tests/data/build_wqrt_fixtures.py), the image rules of FillThePanel and
// ReloadEEpromFile, remote models, and the writers' guards.
#include "wqrt_test_panel.h"

#include "foundation/errors.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/pgms.h"
#include "panel/options/system_options_containers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace panel::wqrt_testing {
namespace wq_rt_base_panel_test {

using A = TPanelButtonAction;

// The access goes through at(), so an address past the end of the image raises and fails the test
// instead of reading stray memory.
uint8_t Byte(TWQRTTestPanel& panel, size_t Address) { return FileImage(panel).at(Address); }

// A panel filled from the fixture, with remote 4's model stored before the fill.
TPanelPtr<TWQRTTestPanel> FilledPanel() {
  auto panel = MakeFixturePanel();
  // The model has to be in the store before FillThePanel, because the fill decides the type of a
  // remote: a stored model wins, and without one the type is worked out from the buttons.
  TExtraRemoteData model;
  model.SetRemType(TRemType::rtKLQ61);
  // Model records are numbered from 0 while remotes are numbered from 1, so record 3 belongs to
  // remote 4.
  EXPECT_TRUE(panel->SaveObjectToRecord(kWQRTRemoteModelRecord, 3, model, kWQRTRemoteModelRecord));
  panel->FillThePanel();
  return panel;
}

// Checks the lookup from a field name and item number to an image address. The cases differ in
// item size, mask and first address, and the expected values come from the raw pattern rather than
// from another reader.
TEST(WQRTMapTable, FieldsAreFoundWhateverTheirCaseAndReadAtTheirItemAddress) {
  EXPECT_EQ(WQ1430MapTable().Count(), 214u);
  struct Case {
    const char* key;
    int32_t index;
    // Written as first address plus item offset where that helps. Item 5 of the zone assignment,
    // with three bytes to an item, starts at 1841 + (5 - 1) * 3 = 1853.
    size_t address;  // of byte 0
    uint8_t mask;
    size_t bytes;
  };
  const Case cases[] = {
      {"Map_WQ1430_ZoneAssignment", 5, 1841 + 4 * 3, 255, 1},
      {"Map_WQ1430_ZoneLabel", 2, 32, 255, 16},
      {"Map_WQ1430_MasterCodeOptions", 7, 3176, 255, 1},
      {"Map_WQ1430_ReportingFormat2", 1, 2366, 15, 1},
      {"Map_WQ1430_v260_SMSAssignedPartitions", 2, 8017 + 18, 3, 1},
      {"Map_Camera_Display_Indication", 2, 2819, 1, 1},
      {"Map_WQ1430_UserDisArmingCode", 3, 2753 + 4, 255, 1},
      {"Map_WQ1430_KeyPadLockoutDelay", 1, 2262, 255, 1},
      {"Map_WQ1430_AutoZoneShutDown", 1, 2258, 255, 1},
  };
  auto panel = CreatePanelObject<TWQRTTestPanel>();
  TDynArray pattern(kWQRTImageSize);
  // Since 7 is odd, any 256 neighbouring addresses hold 256 different values, so a full-byte field
  // read from a nearby wrong address shows up. Address 32, for example, holds 227.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 3);
  panel->EEpromManager()->EEpromFile().SetBytes(pattern);
  for (const Case& c : cases) {
    // The size asked for here is 1, yet the zone label returns 16 bytes: a field found in the
    // table sets its own size. The requested size counts for an unknown name, as the check after
    // the loop shows with 3.
    const TValuesArray read = panel->ReadMapBytes(c.key, 1, c.index);
    // This must stop the test on a mismatch, because the loop below indexes read up to the
    // expected size.
    ASSERT_EQ(read.size(), c.bytes) << c.key;
    // The mask is applied to the pattern byte by byte. For the reporting format, address 2366
    // holds 0xB5, and mask 15 leaves 5.
    for (size_t i = 0; i < c.bytes; ++i) EXPECT_EQ(read[i], pattern[c.address + i] & c.mask) << c.key << " " << i;
  }
  // A name the table lacks reads zeros and writes nothing.
  EXPECT_EQ(panel->ReadMapBytes("Map_WQ1430_NoSuchField", 3, 1), TValuesArray(3, 0));
  panel->WriteMapBytes("Map_WQ1430_NoSuchField", TValuesArray{1, 2, 3}, 1);
  EXPECT_EQ(FileImage(*panel), pattern);
}

// Several settings can share one byte, so a map write has to merge with what is already there
// instead of replacing the byte.
TEST(WQRTMapTable, AWriteKeepsTheBitsOutsideTheMask) {
  auto panel = CreatePanelObject<TWQRTTestPanel>();
  TDynArray image(kWQRTImageSize, 0);
  image[2048] = 0x5C;
  panel->EEpromManager()->EEpromFile().SetBytes(image);
  panel->WriteMapBytes("Map_WQ1430_RemoteFunctionsDefaultHigh", TValuesArray{0xAB, 0, 0, 0}, 1);
  // The field owns the high nibble here: A comes from the written 0xAB, C stays from the old 0x5C.
  // The written value is taken in place, without a shift.
  EXPECT_EQ(Byte(*panel, 2048), 0xAC);
}

// Reads a panel filled from the fixture record, one group of objects at a time. It changes
// nothing, so a failure here points at the fill rather than at a writer.
TEST(WQRTBasePanel, FillsZonesAreasOutputsAndRemotesFromTheStoredRecord) {
  auto panel = FilledPanel();
  EXPECT_TRUE(panel->DefaultLoaded());
  EXPECT_TRUE(panel->SupportFB35());
  // The fill leaves the device copy and the file copy of the image equal, although later tests let
  // the two differ.
  EXPECT_EQ(panel->EEpromManager()->EEpromDevice().Bytes(), FileImage(*panel));

  TWQZone* z1 = panel->WQZone(1);
  EXPECT_EQ(netmsg::WideToUtf8(z1->ZoneLabel()), "Front Door");
  // A serial is two bytes, each printed as three decimal digits: 123 and 45 give 123045. The
  // leading zero of 045 is part of the text.
  EXPECT_EQ(z1->ZoneSerialNo(), "123045");
  EXPECT_EQ(static_cast<int>(z1->WQZoneDefinition()), 5);
  EXPECT_EQ(z1->WQZonePartition(), TWQZonePartition::aznP2);
  EXPECT_EQ(z1->ZoneOptions().ZoneAlarmType(), TZoneAlarmType::znReportOnly);
  EXPECT_TRUE(z1->ZoneOptions().Force());
  EXPECT_FALSE(z1->ZoneOptions().Bypass());
  TWQZone* z2 = panel->WQZone(2);
  EXPECT_EQ(z2->ZoneSerialNo(), "045123");
  EXPECT_EQ(static_cast<int>(z2->WQZoneDefinition()), 0x25);  // the whole byte
  EXPECT_EQ(z2->WQZonePartition(), TWQZonePartition::aznBoth);
  EXPECT_TRUE(z2->ZoneOptions().AutoShutdown());
  EXPECT_TRUE(z2->ZoneOptions().WQRFSupervision());
  EXPECT_TRUE(z2->ZoneOptions().DelayBeforeTransmission());
  EXPECT_EQ(z2->ZoneOptions().ZoneAlarmType(), TZoneAlarmType::znSteadyAlarm);
  EXPECT_EQ(panel->WQZone(3)->LCDZoneLabel(), "Garage");
  EXPECT_EQ(panel->GetHardwareInputList()->GetItem(0)->InputSpeed(), 100);
  EXPECT_EQ(panel->ZoneDefinitionTemplateList()->GetItem(1)->ZoneDefinitionTemplateSleep(), 9);

  TWQPartition* a1 = panel->WQPartition(1);
  EXPECT_EQ(netmsg::WideToUtf8(a1->PartitionLabel()), "Home");
  EXPECT_EQ(a1->PartitionExitDelay(), 45);
  EXPECT_EQ(a1->BellCutOffTimer(), 4);
  EXPECT_EQ(a1->NoMovementTimer(), 12);
  const platform::DateTimeParts time = platform::DecodeDateTime(a1->AutoArmingTime());
  // Hour and minute are folded into one number, so 23:59 compares as 2359.
  EXPECT_EQ(time.hour * 100 + time.minute, 2359);
  EXPECT_TRUE(a1->PartitionOptions().AutoArmOnTime());
  EXPECT_EQ(a1->PartitionOptions().AutoArmArmingMode(), TWQAutoArmArmingMode::pAutoArmStay);
  TWQPartition* a2 = panel->WQPartition(2);
  EXPECT_EQ(a2->AutoArmingTime(), 0);  // 24:00 is no time of day
  EXPECT_TRUE(a2->PartitionOptions().AutoArmOnNoMove());
  EXPECT_EQ(a2->PartitionOptions().AutoArmArmingMode(), TWQAutoArmArmingMode::pAutoArmSleep);
  EXPECT_TRUE(a2->PartitionOptions().SwitchToStayOnNoEntryDelayOpened());

  TWQ_PGM* p1 = panel->WQPGM(1);
  EXPECT_EQ(p1->LCDPGM_Label(), "Siren");
  EXPECT_EQ(netmsg::WideToUtf8(p1->PGM_Label()), "Siren");
  EXPECT_EQ(p1->PGM_EventActivation().EventVal(), 4);
  EXPECT_EQ(p1->PGM_EventActivation().SubEventVal(), 5);
  EXPECT_EQ(p1->PGM_EventDeActivation().EventPartition(), 2);
  EXPECT_EQ(p1->PGM_Timer(), 30);
  EXPECT_EQ(p1->PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_TRUE(p1->PGMActivationMode());
  EXPECT_FALSE(p1->PGMInitialState());
  EXPECT_EQ(p1->ModuleSerialNo(), "034012");
  EXPECT_EQ(panel->WQPGM(2)->ModuleSerialNo(), "000000");

  // Item 0 of the remote list is the set of default buttons, not a remote. Remote n is therefore
  // item n, unlike zones, areas and outputs, where number n is item n - 1.
  auto* defaults = dynamic_cast<TWQRemoteControl*>(panel->GetRemoteControlList()->GetItem(0));
  EXPECT_EQ(defaults->ButtonA(), A::baRegularArming);
  EXPECT_EQ(defaults->ButtonC(), A::baSleepArming);
  EXPECT_EQ(defaults->ButtonBC(), A::baPGMGroup8);
  std::string serial = "kept";
  panel->GetRemoteControlSerialNo(1, serial);
  EXPECT_EQ(serial, "045123");  // the panel's serial bytes run last byte first
  // There are 32 remotes, so 33 is outside the list. The call must leave the caller's string
  // alone, which is why the serial of remote 1 is still in it.
  panel->GetRemoteControlSerialNo(33, serial);
  EXPECT_EQ(serial, "045123");
}

// The type decides how the buttons are read, so the cases check type and buttons together. Remote
// 4 shows a stored model overruling the type its buttons would give.
TEST(WQRTBasePanel, ARemoteKeepsItsStoredModelAndTheOthersTakeTheirsFromTheirButtons) {
  auto panel = FilledPanel();
  struct Case {
    int32_t remote;
    TRemType type;
    A bc;
    A d;
  };
  const Case cases[] = {
      {1, TRemType::rtKLQ2_6, A::baSleepArming, A::baDisabled},
      {2, TRemType::rtKLQ4, A::baDisabled, A::baDisabled},
      {3, TRemType::rtKLQ987, A::baPGMGroup22, A::baDisabled},
      {4, TRemType::rtKLQ61, A::baSleepArming, A::baSleepArming},  // stored; its buttons say KLQ2/6
      {5, TRemType::rtKLQ2_6, A::baDisabled, A::baDisabled},       // unprogrammed: factory buttons
  };
  for (const Case& c : cases) {
    TWQRemoteControl* remote = panel->GetRemoteControl(c.remote);
    EXPECT_EQ(remote->RemType(), c.type) << c.remote;
    EXPECT_EQ(remote->ButtonBC(), c.bc) << c.remote;
    EXPECT_EQ(remote->ButtonD(), c.d) << c.remote;
  }
  EXPECT_EQ(panel->GetRemoteControl(2)->ButtonE(), A::baPGMGroup22);
  EXPECT_TRUE(panel->GetRemoteControl(2)->RemoteOptions().KLQ4OneTouchOutputButton());
  EXPECT_EQ(panel->GetRemoteControl(5)->ButtonB(), A::baPGMGroup8);
}

// A damaged model record must cost no more than the stored choice of that one remote; the fill
// goes on and takes the type from the buttons.
TEST(WQRTBasePanel, AModelRecordThatDoesNotReadCountsAsNone) {
  auto panel = MakeFixturePanel();
  TDSMemoryStream junk;
  const std::string bytes = "not a stored model";
  junk.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Record 1 belongs to remote 2. It is written before the first fill, so that fill is the one
  // that meets the bad bytes.
  ASSERT_GE(panel->DSMan()->SetRecord(kWQRTRemoteModelRecord, 1, kWQRTRemoteModelRecord, &junk), 0);
  TExtraRemoteData probe;
  // Proves that loading this record directly raises. Without it, the quiet fill below could merely
  // mean that the bytes were readable after all.
  ASSERT_ANY_THROW(panel->LoadObjectFromRecord(kWQRTRemoteModelRecord, 1, probe, kWQRTRemoteModelRecord));
  EXPECT_NO_THROW(panel->FillThePanel());
  EXPECT_EQ(panel->GetRemoteControl(2)->RemType(), TRemType::rtKLQ4);  // from its buttons
  // Remote 3 comes after the one with the bad record, so its type shows that the fill carried on
  // past the error.
  EXPECT_EQ(panel->GetRemoteControl(3)->RemType(), TRemType::rtKLQ987);
}

// Follows the path an editor takes: copy a list, clear its change flags, edit the copy, then hand
// it to the list writer. The edits must arrive in the image, the stored record and the panel's own
// objects.
TEST(WQRTBasePanel, EditsThroughTheListWritersReachTheStoredRecord) {
  auto panel = FilledPanel();
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };

  TZoneList zones;
  zones.CopyList(panel->GetZoneList());
  // Clears any flags the copy carries, so that only the edits made after this line count as
  // changes for the writer.
  zones.ResetChanged();
  auto* zone = dynamic_cast<TWQZone*>(zones.GetItem(0));
  zone->SetZoneLabel(u"Back Door");
  zone->SetWQZonePartition(TWQZonePartition::aznBoth);
  zone->ZoneOptions().SetBypass(true);
  panel->SetZoneList(&zones);

  TPartitionList areas;
  areas.CopyList(panel->GetPartitionList());
  areas.ResetChanged();
  dynamic_cast<TWQPartition*>(areas.GetItem(0))->PartitionOptions().SetAutoArmOnNoMove(true);
  panel->SetPartitionList(&areas);

  TPGMList pgms;
  pgms.CopyList(panel->GetPGMList());
  pgms.ResetChanged();
  auto* pgm = dynamic_cast<TWQ_PGM*>(pgms.GetItem(0));
  TWQ_PGMEvent event;
  // Starting from the output's own event keeps its other fields, so only the event value differs
  // when it is given back.
  event.Assign(pgm->PGM_EventActivation());
  event.SetEventVal(9);
  pgm->SetPGM_EventActivation(&event);
  pgm->SetModuleSerialNo("056078");
  panel->SetPGMList(&pgms);

  TRemoteControlList remotes;
  remotes.CopyList(panel->GetRemoteControlList());
  remotes.ResetChanged();
  auto* remote = dynamic_cast<TWQRemoteControl*>(remotes.GetItem(2));
  remote->SetButtonF(A::baPanic1);
  remote->RemoteOptions().SetKLQ4OneTouchDisarm(true);
  panel->SetRemoteControlList(&remotes);

  TMGUser user;
  user.ItemIndex = 3;
  user.SetUserCodeLength(uclFlexible);
  user.SetUserCode("1203");
  panel->SetUser(&user, false);

  const TDynArray golden = ReadDataFile("wqrt_after_edits.bin");
  // The size is checked on its own first, because the whole-image comparisons below report only
  // true or false and would not tell a short golden file from a wrong byte.
  ASSERT_EQ(golden.size(), static_cast<size_t>(kWQRTImageSize));
  EXPECT_TRUE(StoredRecord(*panel) == golden);
  EXPECT_TRUE(FileImage(*panel) == golden);
  EXPECT_GT(updates, 0);
  EXPECT_EQ(panel->GetRemoteControl(2)->ButtonF(), A::baPanic1);
  EXPECT_EQ(netmsg::WideToUtf8(panel->WQZone(1)->ZoneLabel()), "Back Door");

  // The model given to remote 2 is stored: a new panel on the same data keeps it.
  TExtraRemoteData model;
  ASSERT_TRUE(panel->LoadObjectFromRecord(kWQRTRemoteModelRecord, 1, model, kWQRTRemoteModelRecord));
  EXPECT_EQ(model.RemType(), TRemType::rtKLQ4);
}

// Once the images are loaded, a fill rebuilds the objects from the image in memory and does not
// fetch the stored record again. Edits held only in the image survive it, edits held only in an
// object are lost.
TEST(WQRTBasePanel, ASecondFillKeepsTheImagesAndReadsThemAgain) {
  auto panel = FilledPanel();
  panel->SetZoneLabel(2, "Hall");  // into the image, not into the stored record
  panel->WQZone(2)->SetZoneLabel(u"Changed elsewhere");
  panel->FillThePanel();
  EXPECT_EQ(netmsg::WideToUtf8(panel->WQZone(2)->ZoneLabel()), "Hall");
  // Labels take 16 bytes and that of zone 2 starts at 32, so this is its first letter. The stored
  // record still has the old one at the same address.
  EXPECT_EQ(Byte(*panel, 32), 'H');
  EXPECT_NE(StoredRecord(*panel).at(32), 'H');
}

// A reload drops unsaved image edits and takes the file copy of the stored record, except for one
// block that comes from the device copy.
TEST(WQRTBasePanel, AReloadTakesTheBusModuleBlockFromTheDeviceCopy) {
  auto panel = FilledPanel();
  const TDynArray stored = FileImage(*panel);
  TDynArray device(kWQRTImageSize);
  // The values run from 1 to 249 and are never 0, so a zeroed block cannot pass for the device
  // copy.
  for (size_t i = 0; i < device.size(); ++i) device[i] = static_cast<uint8_t>(i % 249 + 1);
  ASSERT_EQ(panel->DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, stored, TDataType::dtFile), 0);
  ASSERT_EQ(panel->DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, stored, device), 0);
  // Goes into the image only. The comparison with the stored bytes below shows that the reload
  // discards it.
  panel->SetZoneLabel(1, "Not stored");
  panel->ReloadEEpromFile();
  const TDynArray image = FileImage(*panel);
  for (size_t a = 0; a < image.size(); ++a) {
    // Both ends belong to the block, which makes 91 bytes. A bound moved by one shows up as a
    // mismatch at that address.
    const bool block = a >= 3937 && a <= 4027;
    ASSERT_EQ(image[a], block ? device[a] : stored[a]) << a;
  }
}

TEST(WQRTBasePanel, UserOptionsEditedOnACopyAreWritten) {
  auto panel = FilledPanel();
  TWQCodeOptions options;
  options.Assign(panel->User(5)->WQCodeOptions());
  options.SetDuress(true);
  // The panel's own options must still be unflagged, otherwise the write below could come from
  // their flag rather than from that of the copy handed in.
  ASSERT_FALSE(panel->User(5)->WQCodeOptions().Changed());
  panel->SetUserOptions(5, &options);
  // Position 5 has its option byte at 3177 + 4, and the top bit is the duress option.
  EXPECT_EQ(Byte(*panel, 3177 + 4) & 0x80, 0x80);
  EXPECT_TRUE(panel->User(5)->WQCodeOptions().Duress());
  // Unchanged options and the area masters write nothing.
  TWQCodeOptions unchanged;
  panel->SetUserOptions(6, &unchanged);
  panel->SetUserOptions(1, &options);
  EXPECT_EQ(Byte(*panel, 3177 + 5), 0);
  EXPECT_EQ(Byte(*panel, 3177), 0);
}

// A code of the wrong length must be refused before anything is touched, so image and user object
// are both compared with their state before the call.
TEST(WQRTBasePanel, ACodeOfSevenCharactersChangesNothing) {
  auto panel = FilledPanel();
  const TDynArray before = FileImage(*panel);
  const std::string code = panel->User(4)->UserCode();
  EXPECT_THROW(panel->SetUserCode(4, "1234567"), foundation::EConvertError);
  EXPECT_EQ(FileImage(*panel), before);
  EXPECT_EQ(panel->User(4)->UserCode(), code);
  // Six digits, a 0 among them: nibble 10.
  panel->SetUserCode(4, "102030");
  // A code takes three bytes, so position 4 starts at 2987 + 3 * 3. With 0 stored as nibble 10,
  // 102030 becomes 1A 2A 3A; the first and last bytes are checked.
  EXPECT_EQ(Byte(*panel, 2987 + 9), 0x1A);
  EXPECT_EQ(Byte(*panel, 2987 + 11), 0x3A);
}

TEST(WQRTBasePanel, AreaOptionsEditedInPlaceAreWritten) {
  auto panel = FilledPanel();
  // A reference to the panel's own object, not a copy. The writer is then given the very object it
  // keeps, and must still notice the change and write it.
  TWQPartitionOptions& own = panel->WQPartition(2)->PartitionOptions();
  own.SetFollowZoneToEntryDelay2OnDelayZoneBypassed(true);
  panel->SetPartitionOptions(2, &own);
  // The byte held 0x1A before; the new option adds bit 0x20 and the other options of the area
  // stay.
  EXPECT_EQ(Byte(*panel, 2208), 0x1A | 0x20);
}

TEST(WQRTBasePanel, NumbersOutsideTheListsWriteNothing) {
  auto panel = FilledPanel();
  const TDynArray before = FileImage(*panel);
  TWQCodeOptions options;
  // The set has to carry a change, because unchanged options write nothing at any position and
  // would hide a missing range check.
  options.SetDuress(true);
  TWQRemoteOptions remoteOptions;
  remoteOptions.SetKLQ4OneTouchDisarm(false);
  for (int32_t index : {-1, 0, 33, 100000}) {
    panel->SetZoneLabel(index, "Outside");
    panel->SetPartitionLabel(index, "Outside");
    panel->SetPGMLabel(index, "Outside");
    panel->SetZoneSerialNo(index, "123456", false);
    panel->SetMGZonePartition(index, TWQZonePartition::aznBoth);
    panel->SetPGMSerialNo(index, "123456", false);
    panel->SetPGMPulseOnAnyAlarm(index, true);
    panel->SetRemoteKLQ4Options(index, &remoteOptions);
    EXPECT_EQ(panel->GetRemoteControl(index), nullptr);
  }
  // Positions 0 to 33 are left out, so 34 is the first one tried past the end.
  for (int32_t position : {-1, 34, 100000}) {  // user positions run from 0
    panel->SetUserOptions(position, &options);
    panel->SetUserCode(position, "9999");
    panel->SetUserLabel(position, "Outside");
  }
  // Position 32 lies inside the range of user positions, yet this writer must leave the
  // installer's code alone.
  panel->SetUserCode(32, "9999");  // the installer
  EXPECT_TRUE(FileImage(*panel) == before);
}

TEST(WQRTBasePanel, WritersCodeTheirItemsAsThePanelStoresThem) {
  auto panel = FilledPanel();
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };
  panel->SetZoneLabel(3, "Ten letter");
  const TDynArray image = FileImage(*panel);
  EXPECT_EQ(std::string(image.begin() + 48, image.begin() + 64), "Ten letter      ");
  // After a write the object holds the label as stored, padded with blanks to 16 characters,
  // whereas the fill gives labels without the padding.
  EXPECT_EQ(panel->WQZone(3)->LCDZoneLabel(), "Ten letter      ");
  EXPECT_EQ(updates, 1);
  panel->SetZoneLabel(3, "Ten letter");
  // Writing the label a second time changes no byte, so the image is not stored again and the
  // count stays at 1.
  EXPECT_EQ(updates, 1);

  panel->SetZoneSerialNo(5, "123045", false);
  // The last argument swaps the two serial bytes: zone 5 gets 123, 45 and zone 6, given the same
  // text, gets 45, 123.
  panel->SetZoneSerialNo(6, "123045", true);
  panel->SetZoneSerialNo(7, "", false);
  EXPECT_EQ(Byte(*panel, 3248), 123);
  EXPECT_EQ(Byte(*panel, 3249), 45);
  EXPECT_EQ(Byte(*panel, 3250), 45);
  EXPECT_EQ(Byte(*panel, 3251), 123);
  EXPECT_EQ(panel->WQZone(7)->ZoneSerialNo(), "00000000");

  panel->SetPGMPulseOnAnyAlarm(3, true);
  EXPECT_EQ(Byte(*panel, 2182), 0x20);
  EXPECT_THROW(panel->SetPGMSerialNo(4, "12x456", false), EPanelError);
  // The output object has taken the text by the time the conversion raises, so a caller that
  // catches the error finds the new serial in the object.
  EXPECT_EQ(panel->WQPGM(4)->ModuleSerialNo(), "12x456");

  // Remote 4 shares the option byte of remote 3: bits 4-5, remote 3's bits 0-1 kept.
  auto image2 = FileImage(*panel);
  image2[3857] = 0x03;
  panel->EEpromManager()->EEpromFile().SetBytes(image2);
  TWQRemoteOptions options;
  // Off and then on: whichever value the option starts with, one of the two calls changes it, so
  // the set counts as changed and ends with the option on.
  options.SetKLQ4OneTouchOutputButton(false);
  options.SetKLQ4OneTouchOutputButton(true);
  panel->SetRemoteKLQ4Options(4, &options);
  EXPECT_EQ(Byte(*panel, 3857), 0x33);
}

TEST(WQRTBasePanel, DoubledZonesMakeTheSecondHalfOfTheInputsATZInputs) {
  auto panel = FilledPanel();
  panel->SysOptions()->GeneralZoneOptions1()->SetMG_ATZDoublingZone(true);
  // The option was set directly on the options object, so the inputs have to be rebuilt from it
  // before they show the doubling.
  panel->FillHardwareInputGroup();
  for (int i = 0; i < 8; ++i) {
    const THardwareInput* input = panel->GetHardwareInputList()->GetItem(i);
    // Of the eight inputs, numbers 5 to 8 (positions 4 to 7) become the doubled ones.
    EXPECT_EQ(input->InputATZ(), i >= 4) << i;
    EXPECT_TRUE(input->Used()) << i;
  }
}

TEST(WQRTBasePanel, AZoneOfATemplateDefinitionFollowsThatTemplate) {
  auto panel = FilledPanel();
  auto* zone = dynamic_cast<TY43Zone*>(panel->WQZone(4));
  zone->SetZoneDefinition(34);
  // Setting the definition number alone does not bring the template's values into the zone; this
  // step copies them into its custom zone.
  panel->ApplyCustomZoneTemplates();
  EXPECT_EQ(zone->CustomZone().ZoneDefinitionTemplateDisarmed(), 7);
  EXPECT_EQ(zone->CustomZone().ZoneDefinitionTemplateFull(), 10);
}

// The area and IP account list writers store the image once for the whole list, after every
// item is written, however many items changed.
TEST(WQRTBasePanel, AListWriterStoresTheImageOnceForTheWholeList) {
  auto panel = FilledPanel();
  int updates = 0;
  panel->OnUpdateFileEepromProgramming = [&](THalvion_Panel*) { ++updates; };

  TPartitionList areas;
  areas.CopyList(panel->GetPartitionList());
  for (int i = 0; i < areas.Count(); ++i) {
    auto* area = dynamic_cast<TWQPartition*>(areas.GetItem(i));
    ASSERT_NE(area, nullptr);
    area->SetPartitionExitDelay(static_cast<uint8_t>(40 + i));
    // Flags the area explicitly, so it counts as changed even if its delay already had the new
    // value.
    area->SetChanged(true);
  }
  // With fewer than two areas, a single store would not tell one store per list from one store per
  // item.
  ASSERT_GE(areas.Count(), 2);
  panel->SetPartitionList(&areas);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(panel->WQPartition(2)->PartitionExitDelay(), 41);
  // Equal images show that the one store came after the last area was written; a store after the
  // first would lack the second delay of 41.
  EXPECT_TRUE(StoredRecord(*panel) == FileImage(*panel));

  updates = 0;
  TCommReportingAccountList accounts;
  accounts.CopyList(panel->GetIPreportingAccountList());
  ASSERT_GE(accounts.Count(), 2);
  accounts.GetItem(0)->SetComm_ReportingAccountNum("12");
  accounts.GetItem(1)->SetComm_ReportingAccountNum("34");
  panel->SetIPreportingAccountList(&accounts);
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(StoredRecord(*panel) == FileImage(*panel));

  // A single item through its own writer still stores at once.
  updates = 0;
  // Outside a list write nothing gathers the changes, so this one account brings its own store.
  panel->SetIPreportingAccount(1, "56");
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(StoredRecord(*panel) == FileImage(*panel));
}


}  // namespace wq_rt_base_panel_test
}  // namespace panel::wqrt_testing

