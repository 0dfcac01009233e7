// Any bytes as a camera's parameter snapshot: read into a module, written out and read again;
// the second reading must give the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "panel/modules/camera/cv47_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto module = panel::CreatePanelModule<panel::TCV47Module>();
  module->SetServerParams0(std::string(reinterpret_cast<const char*>(data), size));
  module->ServerParamsFromText();
  module->ServerParamsToText();
  const std::string first = module->ServerParams0();
  module->ServerParamsFromText();
  module->ServerParamsToText();
  if (module->ServerParams0() != first) __builtin_trap();
  return 0;
}
