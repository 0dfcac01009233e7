// Extension-module images come from the modules themselves: any bytes must fill a module
// without crashing, and what the fill read must write back and read again to the same
// image. The first byte picks the module (DVACS, MD-VB53, KRN6-VB42, NOD3D, the printer's
// C-Bus region, the OBL4-PQN4 of firmware 1.00 or 1.10, the KRN-LQN3 of firmware 1.00 or
// 1.10), the rest is its image from offset 0 (from 24870 for the C-Bus region).
#include "panel/items/panel_model_classes.h"
#include "panel/module_factory.h"
#include "panel/modules/extra/extension_modules.h"
#include "panel/modules/extra/printer_options.h"
#include "panel/modules/module_holders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Place(panel::TEEpromManager& Manager, const uint8_t* Data, size_t Size, size_t At) {
  Bytes image = Manager.EEpromFile().Bytes();
  if (At >= image.size()) return;
  std::copy_n(Data, std::min(Size, image.size() - At), image.begin() + static_cast<std::ptrdiff_t>(At));
  Manager.EEpromFile().SetBytes(image);
}

// Fill then update; the image that update wrote.
struct TModuleOfImage {
  const char* Serial;
  uint8_t Revision;
};

Bytes RoundTrip(const TModuleOfImage& Kind, const Bytes& Image) {
  panel::TModulePtr module =
      panel::CreateModule(Kind.Serial, nullptr, nullptr, 1, Kind.Revision, 41251, nullptr, 0, 0);
  if (!module) std::abort();
  module->EepromManager().EEpromFile().SetBytes(Image);
  module->FillModule();
  module->UpdateModule();
  return module->EepromManager().EEpromFile().Bytes();
}

Bytes CBusRoundTrip(const Bytes& Image) {
  panel::TEEpromManager manager(32768);
  manager.EEpromFile().SetBytes(Image);
  panel::TCBUSList entries;
  entries.CreateItems(&panel::TCBUS_Entry::StaticClassInfo(), 30);
  panel::TVirtualInputList inputs;
  inputs.CreateItems(&panel::TVirtualInputs_V1_10::StaticClassInfo(), 16);
  panel::TReportOptions1 options1;
  panel::TReportOptions2 options2;
  panel::TCBUS_EntryMessages messages;
  panel::FillCBusEntries(manager, entries);
  panel::FillVirtualInputs(manager, inputs);
  panel::FillReportOptions(manager, options1, options2, messages);
  panel::UpdateCBusEntries(manager, entries);
  panel::UpdateVirtualInputs(manager, inputs);
  panel::UpdateReportOptions(manager, options1, options2, messages);
  return manager.EEpromFile().Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterExtensionModules(), true);
  (void)registered;
  if (size < 1) return 0;
  const TModuleOfImage kinds[] = {{"00C0", 0}, {"00A1", 0}, {"00A0", 0}, {"00F0", 0}, {nullptr, 0},
                                   {"0082", 0}, {"0082", 16}, {"0015", 0}, {"0015", 16}};
  const uint8_t pick = data[0] % 9;
  Bytes first;
  Bytes second;
  if (kinds[pick].Serial) {
    const TModuleOfImage& kind = kinds[pick];
    panel::TModulePtr sizer =
        panel::CreateModule(kind.Serial, nullptr, nullptr, 1, kind.Revision, 41251, nullptr, 0, 0);
    Place(sizer->EepromManager(), data + 1, size - 1, 0);
    first = RoundTrip(kind, sizer->EepromManager().EEpromFile().Bytes());
    second = RoundTrip(kind, first);
  } else {
    panel::TEEpromManager manager(32768);
    Place(manager, data + 1, size - 1, 24870);
    first = CBusRoundTrip(manager.EEpromFile().Bytes());
    second = CBusRoundTrip(first);
  }
  if (first != second) std::abort();
  return 0;
}
