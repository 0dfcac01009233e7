// Zone-expander and detector images come from the modules themselves: any bytes must fill a
// module without crashing, and what the fill read must write back and read again to the
// same image. The first byte picks the module (in the order of the fixture script's images),
// the rest is its image from offset 0.
#include "panel/items/panel_model_classes.h"
#include "panel/module_factory.h"
#include "panel/modules/extra/extension_modules.h"
#include "panel/modules/module_holders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct TFuzzModule {
  const char* Code;
  uint8_t Version, Revision;
};

constexpr TFuzzModule kModules[] = {
    {"0031", 2, 0},  {"0033", 1, 0}, {"0034", 5, 59}, {"0034", 5, 60}, {"0034", 6, 0},
    {"0036", 1, 0},  {"0037", 1, 0}, {"0020", 2, 0},  {"0025", 1, 0},  {"0028", 1, 0},
    {"0029", 1, 0},  {"0027", 1, 0}, {"002B", 1, 0},  {"002D", 1, 0},  {"002E", 1, 0},
    {"0035", 1, 0},  {"0021", 1, 0}, {"0023", 1, 0},
};

panel::TModulePtr Make(const TFuzzModule& M) {
  panel::TModulePtr module = panel::CreateModule(M.Code, nullptr, nullptr, M.Version, M.Revision, 173, nullptr, 0, 0);
  if (!module) std::abort();
  return module;
}

// Fill then update; the image that update wrote.
Bytes RoundTrip(const TFuzzModule& M, const Bytes& Image) {
  panel::TModulePtr module = Make(M);
  module->EepromManager().EEpromFile().SetBytes(Image);
  module->FillModule();
  module->UpdateModule();
  return module->EepromManager().EEpromFile().Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterExtensionModules(), true);
  (void)registered;
  if (size < 1) return 0;
  const TFuzzModule& pick = kModules[data[0] % std::size(kModules)];
  Bytes image = Make(pick)->EepromManager().EEpromFile().Bytes();
  std::copy_n(data + 1, std::min(size - 1, image.size()), image.begin());
  const Bytes first = RoundTrip(pick, image);
  const Bytes second = RoundTrip(pick, first);
  if (first != second) std::abort();
  return 0;
}
