// The whole image through the objects and back: a panel of each model filled from its
// stored record (the fixture's canonical image of tests/data/build_wqrt_fixtures.py: the
// values as the writers give them back), every item of every list marked changed and
// written back; the stored record must be that image again, byte for byte. Then a few edits
// through the item setters, spread over the lists, must give the script's edited image.
#include "wqrt_test_panel.h"

#include "panel/families/wqrt/rt44_panel.h"
#include "panel/families/wqrt/wqrt_models.h"
#include "panel/families/wqrt/y43_panel.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/modules/wq_modules.h"
#include "panel/panel_factory.h"

#include <gtest/gtest.h>

#include <string>

namespace panel::wqrt_testing {
namespace wqrt_round_trip_test {

// Takes panels of seven model classes through a full read and write cycle and compares the stored
// record with fixture files. The image goes in through the data stream manager, FillThePanel turns
// it into lists, WriteEverything passes marked copies back through the setters, and StoredRecord
// fetches the result. ApplyEdits then runs on the same panel, so the edited image is reached from
// the state the write-back left. WriteBack is the shared step: it skips a null list and marks the
// items of a local copy, which lives just until the setter returns.
template <class List>
void WriteBack(List* Own, void (TWQ_RT_BasePanel::*Set)(List*), TWQ_RT_BasePanel& Panel) {
  if (!Own) return;
  List copy;
  copy.CopyList(Own);
  for (int i = 0; i < copy.Count(); ++i) copy.GetItem(i)->SetChanged(true);
  (Panel.*Set)(&copy);
}

void WriteEverything(TWQ_RT_BasePanel& Panel) {
  WriteBack<TZoneList>(Panel.GetZoneList(), &TWQ_RT_BasePanel::SetZoneList, Panel);
  WriteBack<TPartitionList>(Panel.GetPartitionList(), &TWQ_RT_BasePanel::SetPartitionList, Panel);
  WriteBack<TPGMList>(Panel.GetPGMList(), &TWQ_RT_BasePanel::SetPGMList, Panel);
  WriteBack<TRemoteControlList>(Panel.GetRemoteControlList(), &TWQ_RT_BasePanel::SetRemoteControlList, Panel);
  WriteBack<TZoneReportCodeslist>(Panel.GetZoneReportCodeslist(), &TWQ_RT_BasePanel::SetZoneReportCodeslist, Panel);
  WriteBack<TWQWirelessModuleList>(Panel.GetWirelessKeypadList(), &TWQ_RT_BasePanel::SetWirelessKeypadList, Panel);
  WriteBack<TWQWirelessModuleList>(Panel.GetWirelessRepeaterList(), &TWQ_RT_BasePanel::SetWirelessRepeaterList,
                                   Panel);
  WriteBack<TWQWirelessModuleList>(Panel.GetWirelessSirenList(), &TWQ_RT_BasePanel::SetWirelessSirenList, Panel);
  WriteBack<TUserlist>(Panel.GetUserList(), &TWQ_RT_BasePanel::SetUserList, Panel);
  WriteBack<TWQRTZoneDefinitionTemplateList>(Panel.ZoneDefinitionTemplateList(),
                                             &TWQ_RT_BasePanel::SetZoneDefinitionTemplateList, Panel);
  WriteBack<TUserReportCodeslist>(Panel.GetUserReportCodeslist(), &TWQ_RT_BasePanel::SetUserReportCodeslist, Panel);
  WriteBack<TCommReportingAccountList>(Panel.GetIPreportingAccountList(), &TWQ_RT_BasePanel::SetIPreportingAccountList,
                                       Panel);
  WriteBack<TPanel_IPReceiverList>(Panel.GetIPReceiverList(), &TWQ_RT_BasePanel::SetIPReceiverList, Panel);
  // Camera settings belong to the custom panels alone; for the Y43 rows the cast gives null and
  // the block is skipped.
  if (auto* custom = dynamic_cast<TWQ_RT_CustomPanel*>(&Panel)) {
    TCameraSettingsList cameras;
    cameras.CopyList(custom->CameraSettingsList());
    for (int i = 0; i < cameras.Count(); ++i) cameras.GetItem(i)->SetChanged(true);
    custom->SetCameraSettingsList(&cameras);
    // The list setter is followed by one call per camera. The writer numbers cameras from 1, while
    // GetItem counts from 0, hence the different loop bounds.
    for (int n = 1; n <= cameras.Count(); ++n) custom->SetCameraSettings(n);
  }
}

struct TModelRow {
  const char* ClassName;
  const char* Canonical;  // the image the panel is filled from and gives back
  const char* Edited;     // that image after ApplyEdits
};

// Models that share a file pair must produce identical bytes: the first five rows are checked
// against one custom image, the last two against one Y43 image.
constexpr TModelRow kRows[] = {
    {"TWQ1430Panel_V4_7", "custom_canonical.bin", "custom_canonical_edited.bin"},
    {"TWQ1470Panel_V4_9", "custom_canonical.bin", "custom_canonical_edited.bin"},
    {"TRT1630Panel_V4_9", "custom_canonical.bin", "custom_canonical_edited.bin"},
    {"TRT1670Panel_V4_9", "custom_canonical.bin", "custom_canonical_edited.bin"},
    {"TRT1710Panel_V4_9", "custom_canonical.bin", "custom_canonical_edited.bin"},
    {"TRT44Panel_V5_10", "y43_canonical.bin", "y43_canonical_edited.bin"},
    {"TRT1590Panel_V5_10", "y43_canonical.bin", "y43_canonical_edited.bin"},
};

// The same edits for every model, one or two fields of each of several lists.
void ApplyEdits(TWQ_RT_BasePanel& Panel) {
  TZoneList zones;
  zones.CopyList(Panel.GetZoneList());
  // Marks that came along with the copy are cleared, so what is marked when the list reaches the
  // setter stems from the edits below.
  zones.ResetChanged();
  // Index 1 is zone 2, since lists count from 0.
  auto* zone = dynamic_cast<TY43Zone*>(zones.GetItem(1));
  // A fatal assertion leaves ApplyEdits alone, not the test that called it; the caller has to
  // check for it.
  ASSERT_NE(zone, nullptr);
  zone->SetZoneLabel(u"Lobby");
  zone->SetZonePartition(TWQZonePartition::aznBoth);
  zone->Y43ZoneOptions().SetBypass(true);
  zone->Y43ZoneOptions().SetZoneAlarmType(TZoneAlarmType::znSilentAlarm);
  Panel.SetZoneList(&zones);

  TPartitionList areas;
  areas.CopyList(Panel.GetPartitionList());
  areas.ResetChanged();
  auto* area = dynamic_cast<TWQPartition*>(areas.GetItem(0));
  ASSERT_NE(area, nullptr);
  area->PartitionOptions().SetAutoArmOnNoMove(true);
  Panel.SetPartitionList(&areas);

  TPGMList pgms;
  pgms.CopyList(Panel.GetPGMList());
  pgms.ResetChanged();
  auto* pgm = dynamic_cast<TWQ_PGM*>(pgms.GetItem(0));
  ASSERT_NE(pgm, nullptr);
  // The activation event is copied, changed in its value and handed back, so its other fields keep
  // what the panel was filled with.
  TWQ_PGMEvent event;
  event.Assign(pgm->PGM_EventActivation());
  event.SetEventVal(9);
  pgm->SetPGM_EventActivation(&event);
  pgm->SetPGM_Timer(30);
  Panel.SetPGMList(&pgms);

  TRemoteControlList remotes;
  remotes.CopyList(Panel.GetRemoteControlList());
  remotes.ResetChanged();
  auto* remote = dynamic_cast<TWQRemoteControl*>(remotes.GetItem(2));
  ASSERT_NE(remote, nullptr);
  remote->SetButtonF(TPanelButtonAction::baPanic1);
  remote->RemoteOptions().SetKLQ4OneTouchDisarm(true);
  Panel.SetRemoteControlList(&remotes);

  // The user as the panel holds it (label and options unchanged), with a new code.
  TMGUser user;
  // Position 3 is the fourth user. ItemIndex is set by hand after the Assign, so that SetUser gets
  // the right position whatever the copy carried.
  user.Assign(*Panel.GetUserList()->GetItem(3));
  user.ItemIndex = 3;
  user.SetUserCodeLength(uclFlexible);
  user.SetUserCode("1203");
  Panel.SetUser(&user, false);

  TSPSystemOptions options;
  options.Assign(*Panel.SysOptions());
  TSPDialerReportOptions& dialer = *options.DialerReportOptions();
  dialer.SetReportRestore(true);
  dialer.SetAutoTestReportTransmission(atHour);
  dialer.SetKeypadSquawkUponClosedEventConfirmation(true);
  // Both the group and the options that hold it are marked before they are handed over.
  dialer.SetChanged(true);
  options.SetChanged(true);
  Panel.SetSystemOptionsGroup(&options);
}

void ExpectSameBytes(const TDynArray& Stored, const TDynArray& Expected) {
  // The sizes must agree before the loop indexes both arrays; a missing data file reads as empty
  // and is caught here too.
  ASSERT_EQ(Stored.size(), Expected.size());
  int differing = 0;
  // The counter goes up for each differing byte, but a failure is printed for the first eight.
  // With 20 wrong bytes the log shows eight addresses and the last check reports 20.
  for (size_t a = 0; a < Expected.size(); ++a)
    if (Stored[a] != Expected[a] && ++differing <= 8)
      ADD_FAILURE() << "byte " << a << ": " << int(Stored[a]) << " for " << int(Expected[a]);
  EXPECT_EQ(differing, 0);
}

TEST(WQRTRoundTrip, EveryListWrittenBackGivesTheFixtureImageAgainAndEditsGiveTheGolden) {
  for (const TModelRow& row : kRows) {
    SCOPED_TRACE(row.ClassName);
    TPanelPtr<THalvion_Panel> made = CreatePanelOfClass(row.ClassName);
    auto* panel = dynamic_cast<TWQ_RT_BasePanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    const TDynArray fixture = ReadDataFile(row.Canonical);
    ASSERT_EQ(fixture.size(), static_cast<size_t>(kWQRTImageSize));
    // The record has to be in place before the fill, which reads the image from it.
    panel->DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, fixture, TDataType::dtFile);
    panel->FillThePanel();
    // Checked before anything is written: a mismatch here means the image was loaded wrongly, not
    // that a writer went wrong.
    ASSERT_EQ(panel->EEpromManager()->EEpromFile().Bytes(), fixture);
    WriteEverything(*panel);
    {
      SCOPED_TRACE("written back unchanged");
      ExpectSameBytes(StoredRecord(*panel), fixture);
    }
    // Stops the test if an assertion inside ApplyEdits failed; otherwise a half-edited panel would
    // be compared with the edited image.
    ASSERT_NO_FATAL_FAILURE(ApplyEdits(*panel));
    SCOPED_TRACE("after the edits");
    ExpectSameBytes(StoredRecord(*panel), ReadDataFile(row.Edited));
  }
}

}  // namespace wqrt_round_trip_test
}  // namespace panel::wqrt_testing
