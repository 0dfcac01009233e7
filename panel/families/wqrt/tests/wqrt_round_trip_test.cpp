// The whole image through the objects and back: a panel of each model filled from its
// stored record (the fixture's canonical image of tests/data/build_wqrt_fixtures.py: the
// values as the writers give them back), every item of every list marked changed and
// written back; the stored record must be that image again, byte for byte.
#include "wqrt_test_panel.h"

#include "panel/families/wqrt/rt44_panel.h"
#include "panel/families/wqrt/wqrt_models.h"
#include "panel/families/wqrt/y43_panel.h"
#include "panel/modules/wq_modules.h"
#include "panel/panel_factory.h"

#include <gtest/gtest.h>

#include <string>

namespace panel::wqrt_testing {
namespace wqrt_round_trip_test {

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
  if (auto* custom = dynamic_cast<TWQ_RT_CustomPanel*>(&Panel)) {
    TCameraSettingsList cameras;
    cameras.CopyList(custom->CameraSettingsList());
    for (int i = 0; i < cameras.Count(); ++i) cameras.GetItem(i)->SetChanged(true);
    custom->SetCameraSettingsList(&cameras);
    for (int n = 1; n <= cameras.Count(); ++n) custom->SetCameraSettings(n);
  }
}

TEST(WQRTRoundTrip, EveryListWrittenBackGivesTheFixtureImageAgain) {
  const std::pair<const char*, const char*> rows[] = {
      {"TWQ1430Panel_V4_7", "custom_canonical.bin"}, {"TWQ1470Panel_V4_9", "custom_canonical.bin"},
      {"TRT1630Panel_V4_9", "custom_canonical.bin"}, {"TRT1670Panel_V4_9", "custom_canonical.bin"},
      {"TRT1710Panel_V4_9", "custom_canonical.bin"}, {"TRT44Panel_V5_10", "y43_canonical.bin"},
      {"TRT1590Panel_V5_10", "y43_canonical.bin"},
  };
  for (const auto& [name, file] : rows) {
    SCOPED_TRACE(name);
    TPanelPtr<THalvion_Panel> made = CreatePanelOfClass(name);
    auto* panel = dynamic_cast<TWQ_RT_BasePanel*>(made.get());
    ASSERT_NE(panel, nullptr);
    const TDynArray fixture = ReadDataFile(file);
    ASSERT_EQ(fixture.size(), static_cast<size_t>(kWQRTImageSize));
    panel->DSMan()->SetRecord(kWQRTImageRecordType, 0, 0, fixture, TDataType::dtFile);
    panel->FillThePanel();
    ASSERT_EQ(panel->EEpromManager()->EEpromFile().Bytes(), fixture);
    WriteEverything(*panel);
    const TDynArray stored = StoredRecord(*panel);
    ASSERT_EQ(stored.size(), fixture.size());
    int differing = 0;
    for (size_t a = 0; a < fixture.size(); ++a)
      if (stored[a] != fixture[a] && ++differing <= 8)
        ADD_FAILURE() << "byte " << a << ": " << int(stored[a]) << " for " << int(fixture[a]);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace wqrt_round_trip_test
}  // namespace panel::wqrt_testing
