// Any bytes as an answer of the locating service: read as the modules query's answer and as
// an installer-information answer, whose site id is looked up for a module.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "panel/modules/camera/cv47_module.h"
#include "panel/modules/camera/locate_adapter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& module : panel::TLocateIPModuleAdapter::ParseRegisteredModules(text, "HTTPS://service"))
      if (module.SerialNumber.empty()) __builtin_trap();
  } catch (const std::exception&) {
    // an unusable answer is reported as the query's failure
  }
  const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
  static auto camera = [] {
    auto module = panel::CreatePanelModule<panel::TCV47Module>();
    module->SetSerialNo("E0010000");
    return module;
  }();
  camera->FindSiteID(reply);
  return 0;
}
