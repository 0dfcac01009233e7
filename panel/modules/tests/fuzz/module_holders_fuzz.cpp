// Wireless module lists are read back from stored files: any bytes must load as a list
// (wholly, or up to the reader's error, keeping what was read) without crashing, hanging or
// leaking, and what was loaded must save and load again to the same stream.
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"
#include "panel/modules/wq_modules.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Saved(const panel::TWQWirelessModuleList& List) {
  foundation::TMemoryStream ms;
  List.SaveToStream(ms);
  return std::string(ms.View());
}

void Load(panel::TWQWirelessModuleList& List, const std::string& Bytes) {
  foundation::TMemoryStream ms;
  ms.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  ms.SetPosition(0);
  List.LoadFromStream(ms);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As at the program's start: the classes streams name are registered first.
  static const bool registered = (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), true);
  (void)registered;
  panel::TWQWirelessModuleList list;
  try {
    Load(list, std::string(reinterpret_cast<const char*>(data), size));
  } catch (const foundation::Exception&) {
    // What was read before the error stays.
  }
  // The first trip may normalise (a GUID text in another case, labels read twice); from the
  // second on the saved form stays the same.
  const std::string first = Saved(list);
  panel::TWQWirelessModuleList again;
  Load(again, first);
  const std::string second = Saved(again);
  panel::TWQWirelessModuleList third;
  Load(third, second);
  if (Saved(third) != second || third.Count() != list.Count()) std::abort();
  return 0;
}
