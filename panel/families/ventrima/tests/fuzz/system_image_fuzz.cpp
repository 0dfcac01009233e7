// Any bytes as the system part of a VU image (PC number, panel ID and password, option bytes,
// timing, accounts, formats, central numbers): read into the panel and written back through
// the group writers. Every telephone number read must encode to the bytes it came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "panel/families/ventrima/ventrima_codecs.h"
#include "panel/families/ventrima/vu_panel.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_containers.h"

namespace {

// From the PC number (15017) to the end of the fourth central number (15162).
constexpr size_t kSystemStart = 15017;
constexpr size_t kSystemBytes = 15163 - kSystemStart;
constexpr size_t kFirstCentral = 15099;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  panel::TPanelPtr<panel::TVentrimaPanel_VU> panel = panel::CreatePanelObject<panel::TVentrimaPanel_VU>();
  uint8_t* image = panel->EEpromManager()->EEpromFile().Memory();
  std::memcpy(image + kSystemStart, data, std::min(size, kSystemBytes));
  panel->FillFamilyGroups();
  panel->FillSystemGroup();

  panel::TKRNCommunicationSetting* comm = panel->CommunicationSetting();
  for (int n = 0; n < 4; ++n) {
    panel::TValuesArray bytes;
    panel::EncodeDialString(comm->CommPhoneNumberList()->GetItem(n)->Comm_PhoneNumber(), panel::kDialStringBytes,
                            bytes);
    if (std::memcmp(bytes.data(), image + kFirstCentral + 16 * n, 16) != 0) __builtin_trap();
  }

  panel::TKRNSystemOptions options;
  options.Assign(*panel->SysOptions());
  panel->SetSystemOptionsGroup(&options);
  panel::TKRNPanelSetting setting;
  setting.Assign(*panel->GetPanelSetting());
  setting.SetPCNumber("1");
  panel->SetPanelSetting(&setting);
  panel::TKRNPanelTiming timing;
  timing.Assign(*panel->PanelTiming());
  timing.SetPagerDelayBeforeDataTransmit(static_cast<uint8_t>(size));
  panel->SetPanelTiming(&timing);
  panel::TKRNCommunicationSetting copy;
  copy.Assign(*comm);
  panel->SetCommunicationSetting(&copy);
  return 0;
}
