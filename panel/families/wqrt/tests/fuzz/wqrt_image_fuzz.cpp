// A WQ/RT/Y panel's image comes from the panel. The first byte chooses the panel class (0
// TY43Panel, 1 TRT1590Panel_V5_10, 2 the custom panel's test model, 3 TWQ1430Panel_V4_7,
// 4 TWQ1470Panel_V4_9, 5 TRT1630Panel_V4_9, 6 TRT1670Panel_V4_9, 7 TRT1710Panel_V4_9,
// 8 TRT44Panel_V5_10, any other the family's test panel); the rest, cut or
// zero-padded to the image size, is the stored programming record. The panel must fill
// from it and go back through the list and settings writers into the stored record without
// crashing, hanging or leaking; on the test panel a second fill must read what was written.
#include "../wqrt_custom_test_panel.h"
#include "../wqrt_test_panel.h"

#include "foundation/errors.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/families/wqrt/y43_panel.h"
#include "panel/panel_factory.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"
#include "panel/options/system_options_containers.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

void WriteBack(panel::TWQ_RT_BasePanel& Panel) {
  panel::TZoneList zones;
  zones.CopyList(Panel.GetZoneList());
  Panel.SetZoneList(&zones);
  panel::TPartitionList areas;
  areas.CopyList(Panel.GetPartitionList());
  Panel.SetPartitionList(&areas);
  panel::TPGMList pgms;
  pgms.CopyList(Panel.GetPGMList());
  Panel.SetPGMList(&pgms);
  panel::TRemoteControlList remotes;
  remotes.CopyList(Panel.GetRemoteControlList());
  Panel.SetRemoteControlList(&remotes);
  // The settings, each a copy of what was read and marked changed.
  panel::TMGCommunicationSetting communication;
  communication.Assign(*Panel.GetCommunicationSetting());
  Panel.SetCommunicationSetting(&communication);
  panel::TMGPanelSetting setting;
  setting.Assign(*Panel.GetPanelSetting());
  setting.SetChanged(true);
  Panel.SetPanelSetting(&setting);
  panel::TMGSystemOptions options;
  options.Assign(*Panel.SysOptions());
  options.SetChanged(true);
  Panel.SetSystemOptionsGroup(&options);
  panel::TMGPanelTiming timing;
  timing.Assign(*Panel.PanelTiming());
  timing.SetChanged(true);
  Panel.SetPanelTiming(&timing);
  // Users are not written back here: a code of fewer than two digits read from the image
  // comes back longer (the code setter repeats its first two places, blanks included).
  panel::TZoneReportCodeslist zoneCodes;
  zoneCodes.CopyList(Panel.GetZoneReportCodeslist());
  Panel.SetZoneReportCodeslist(&zoneCodes);
  panel::TUserReportCodeslist userCodes;
  userCodes.CopyList(Panel.GetUserReportCodeslist());
  userCodes.SetChanged(true);
  Panel.SetUserReportCodeslist(&userCodes);
  panel::TWQSpecialReportCodesList system;
  system.CopyList(Panel.GetSpecialSystemReportCodeslist());
  Panel.SetSpecialSystemReportCodeslist(&system);
  panel::TWQSpecialReportCodesList communicationCodes;
  communicationCodes.CopyList(Panel.GetCommunicationReportCodeslist());
  Panel.SetCommunicationReportCodeslist(&communicationCodes);
}

// Every device of a wireless list through the panel's list writer, marked changed.
void WriteDevices(panel::TWQ_RT_BasePanel& Panel, panel::TWQWirelessModuleList* Own,
                  void (panel::TWQ_RT_BasePanel::*Write)(panel::TWQWirelessModuleList*)) {
  if (!Own || Own->Count() == 0) return;
  panel::TWQWirelessModuleList copy;
  copy.CreateItems(&Own->GetItem(0)->ClassInfo(), Own->Count());
  for (int i = 0; i < Own->Count(); ++i) {
    panel::TWQWirelessModule& item = *copy.GetItem(i);
    item.Assign(*Own->GetItem(i));
    item.SetSerialNo(Own->GetItem(i)->SerialNo());
    item.SetChanged(true);
  }
  (Panel.*Write)(&copy);
}

// A panel with its stored record the given image: filled, every writer, the wireless
// devices and (on a custom panel) the camera settings written back, and filled again.
void FillAndWriteBack(panel::TWQ_RT_BasePanel& Model, const panel::TDynArray& Image) {
  Model.DSMan()->SetRecord(panel::kWQRTImageRecordType, 0, 0, Image, panel::TDataType::dtFile);
  Model.FillThePanel();
  WriteBack(Model);
  WriteDevices(Model, Model.GetWirelessKeypadList(), &panel::TWQ_RT_BasePanel::SetWirelessKeypadList);
  WriteDevices(Model, Model.GetWirelessRepeaterList(), &panel::TWQ_RT_BasePanel::SetWirelessRepeaterList);
  WriteDevices(Model, Model.GetWirelessSirenList(), &panel::TWQ_RT_BasePanel::SetWirelessSirenList);
  if (auto* custom = dynamic_cast<panel::TWQ_RT_CustomPanel*>(&Model)) {
    panel::TCameraSettingsList cameras;
    cameras.CopyList(custom->CameraSettingsList());
    custom->SetCameraSettingsList(&cameras);
    for (int n = 1; n <= cameras.Count(); ++n) custom->SetCameraSettings(n);
  }
  Model.FillThePanel();
}

// A panel of the chosen class.
void FillModelPanel(std::string_view ClassName, const panel::TDynArray& Image) {
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanelOfClass(ClassName);
  auto* model = dynamic_cast<panel::TWQ_RT_BasePanel*>(made.get());
  if (!model) abort();
  FillAndWriteBack(*model, Image);
}

constexpr std::string_view kModelClasses[] = {"TY43Panel",         "TRT1590Panel_V5_10", "",
                                              "TWQ1430Panel_V4_7", "TWQ1470Panel_V4_9",  "TRT1630Panel_V4_9",
                                              "TRT1670Panel_V4_9", "TRT1710Panel_V4_9",  "TRT44Panel_V5_10"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterWQRTPanels(), true);
  (void)registered;
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  ++data;
  --size;
  panel::TDynArray image(data, data + std::min<size_t>(size, panel::kWQRTImageSize));
  image.resize(panel::kWQRTImageSize, 0);
  if (selector == 2) {
    auto model = panel::CreatePanelObject<panel::wqrt_testing::TWQRTCustomTestPanel>();
    FillAndWriteBack(*model, image);
    return 0;
  }
  if (selector < std::size(kModelClasses)) {
    FillModelPanel(kModelClasses[selector], image);
    return 0;
  }
  auto panel = panel::CreatePanelObject<panel::wqrt_testing::TWQRTTestPanel>();
  panel->EEpromManager()->EEpromFile().SetBytes(image);
  panel->SetDefaultLoaded(true);  // the bytes are the image: no stored record replaces them
  panel->FillThePanel();
  WriteBack(*panel);
  const panel::TDynArray written = panel->EEpromManager()->EEpromFile().Bytes();
  panel->FillThePanel();
  WriteBack(*panel);
  // What the writers wrote reads back as the same objects, which write the same bytes.
  if (panel->EEpromManager()->EEpromFile().Bytes() != written) abort();
  return 0;
}
