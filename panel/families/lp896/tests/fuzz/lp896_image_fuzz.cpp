// The communicator's image comes from the communicator or a file: any bytes (cut or
// zero-padded to the image size), as the file or the device image, must fill the panel, go
// back through the settings and receiver setters from edited copies and through the mapping
// view without crashing, hanging or leaking; what the setters wrote must read back as the
// same settings, which write the same bytes.
#include "panel/families/lp896/lp896_map_table.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/items/panel_model_classes.h"
#include "panel/options/lp896_settings.h"
#include "panel/options/reporting_objects.h"

#include <cstdint>
#include <cstdlib>

namespace {

void WriteBack(panel::TLP896Panel& Panel, uint8_t Edit) {
  // The view first: it writes back the window it read, before the setters change it (the
  // panel's own view, which spares a copy of its 1188 entries on every run).
  Panel.SetMappingList(Panel.Mapping());

  panel::TLP896PanelSetting settings;
  settings.Assign(*Panel.PanelSettings());
  // Edits chosen by the input, so that the writers see changed values too.
  settings.SetHLCPollingTime(Edit);
  settings.SIMCardList()->GetItem(0)->SetAPNSiteName(settings.SIMCardList()->GetItem(1)->APNSiteName());
  Panel.SetPanelSettings(&settings);

  panel::TPanel_IPReceiverList receivers;
  receivers.CopyList(Panel.IPReceiverList());
  for (int p = 0; p < receivers.Count(); ++p) receivers.GetItem(p)->SetChanged(true);
  receivers.GetItem(0)->SetProfile(Edit);
  Panel.SetIPReceiverList(&receivers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterLP896Panel(), true);
  (void)registered;
  if (size == 0) return 0;
  const uint8_t edit = data[0];
  auto panel = panel::CreatePanelObject<panel::TLP896Panel>();
  panel::TDynArray image(data, data + std::min<size_t>(size, panel::kLP896ImageSize));
  image.resize(panel::kLP896ImageSize, 0);
  // The input as the stored record: file image, and device image for odd first bytes.
  const panel::TDataType stored = (edit & 1) ? panel::TDataType::dtFileAndDevice : panel::TDataType::dtFile;
  panel->DSMan()->SetRecord(panel::kLP896ImageRecordType, 0, 0, image, stored);
  panel->FillThePanel();

  panel::TLP896PanelSetting fromDevice;
  fromDevice.SetNbrSIMCards(2);
  panel->FillPanelObject(&fromDevice, panel::TEEpromFileType::eeDevice, false);
  panel::TPanel_IPReceiverList receivers;
  panel->FillPanelObjectList(&receivers, panel::TEEpromFileType::eeDevice, true);

  WriteBack(*panel, edit);
  const panel::TDynArray written = panel->EEpromManager()->EEpromFile().Bytes();
  panel->FillThePanel();
  WriteBack(*panel, edit);
  if (panel->EEpromManager()->EEpromFile().Bytes() != written) abort();
  return 0;
}
