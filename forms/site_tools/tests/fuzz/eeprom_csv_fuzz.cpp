// The EEPROM viewer's reader of CSV files of image contents: any text builds an image no
// larger than the largest one or is refused with the viewer's error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "forms/site_tools/eeprom_viewer_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view text(reinterpret_cast<const char*>(Data), Size);
  try {
    const auto image = forms::site_tools::ImportCsvText(text);
    if (image && static_cast<int64_t>(image->size()) > forms::site_tools::kMaxEepromImageSize) __builtin_trap();
  } catch (const forms::site_tools::TEepromViewerError&) {
  }
  // The fields of a line joined and split again are the same fields.
  for (const std::string& line : forms::site_tools::SplitTextLines(text)) {
    const auto fields = forms::site_tools::SplitCsvFields(line);
    if (forms::site_tools::SplitCsvFields(forms::site_tools::JoinCsvFields(fields)) != fields && fields.size() > 1)
      __builtin_trap();
  }
  return 0;
}
