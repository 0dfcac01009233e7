// Label bytes come from the panel and default labels from a file beside the program: any
// bytes must decode as a label of every kind and encode back into a field of its size, and
// any file must load as a default-label file, without crashing, hanging or leaking.
// First byte: bits 0-1 the product (45397, 45412, 45413), bit 2 the Chinese language, bit 3
// the bytes are a default-label file (else label bytes).
#include "foundation/application_environment.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace {

constexpr uint32_t kLabelProducts[] = {45397, 45412, 45413, 45412};

// The installation's "DefData" folder of the run, under the temporary folder.
const std::string& DefDataFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_wq1550_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::filesystem::create_directories(pattern + "/DefData");
    foundation::ApplicationEnvironment.FolderExeDefData = pattern + "/DefData/";
    return pattern + "/DefData/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterWQ1550Panel(), true);
  (void)registered;
  if (size == 0) return 0;
  auto panel = panel::CreatePanelObject<panel::TWQ1550Panel>();
  panel->SetProductID(kLabelProducts[data[0] & 3]);
  panel->SetLanguageID((data[0] & 4) ? panel::kWQ1550ChineseLanguage : 2);
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 8) {
    std::ofstream(DefDataFolder() + "WQ1550DefaultLabel.lbl", std::ios::binary | std::ios::trunc) << bytes;
    panel->LoadDefaultLabels((data[0] & 16) != 0);
    return 0;
  }
  for (size_t length : {size_t{16}, size_t{32}}) {
    const size_t n = std::min(length, bytes.size());
    std::span<const uint8_t> field(data + 1, n);
    std::u16string label;
    std::string lcd;
    panel->DecodeLabel(field, label, true, &lcd);
    panel::TDynArray encoded(length, 0);
    panel->EncodeLabel(label, encoded);
    if (encoded.size() != length) std::abort();
  }
  return 0;
}
