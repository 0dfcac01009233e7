// A WQ/RT/Y panel's image comes from the panel: any bytes (cut or zero-padded to the image
// size) must fill the test panel and go back through the list and settings writers into the
// stored record without crashing, hanging or leaking, and a second fill must read what was
// written.
#include "../wqrt_test_panel.h"

#include "foundation/errors.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"
#include "panel/options/system_options_containers.h"

#include <cstdint>
#include <cstdlib>

namespace {

void WriteBack(panel::wqrt_testing::TWQRTTestPanel& Panel) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), true);
  (void)registered;
  auto panel = panel::CreatePanelObject<panel::wqrt_testing::TWQRTTestPanel>();
  panel::TDynArray image(data, data + std::min<size_t>(size, panel::kWQRTImageSize));
  image.resize(panel::kWQRTImageSize, 0);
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
