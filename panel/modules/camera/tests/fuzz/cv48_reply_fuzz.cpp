// Any bytes as what the newer camera sends: a reply body deciphered with a session key, the
// text as a configuration document read into a module and written back from it, and the
// text as an upgrade status message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "panel/modules/camera/body_cipher.h"
#include "panel/modules/camera/cv48_module.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string body = text;
  try {
    panel::StreamCrypt(false, "0123456789abcdefghij", body);
  } catch (const panel::ECameraCipherError&) {
  }
  auto module = panel::CreatePanelModule<panel::TCV48Module>();
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_discarded()) module->ParseServerParams(&parsed);
  module->SetServerParams0(text);
  nlohmann::ordered_json request = nlohmann::ordered_json::object();
  module->AddServerParams(&request);
  module->ServerParamsFromText();
  module->OnUpgradeSocketTextData(text);
  return 0;
}
