// The WQ/RT/Y family's stored streams are read back from the site's store: the first byte
// picks the reader (0: a bus-module record list, 1: a camera settings list), the rest is the
// stream. Any bytes must load (wholly, or up to the reader's error, keeping what was read)
// without crashing, hanging or leaking, and what was loaded must save and load again to the
// same stream.
#include "foundation/errors.h"
#include "foundation/streams.h"
#include "panel/families/wqrt/wq_rt_custom_panel.h"
#include "panel/families/wqrt/wqrt_bus_modules.h"
#include "panel/families/wqrt/wqrt_classes.h"
#include "panel/items/panel_model_classes.h"
#include "panel/modules/module_holders.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

template <class L>
std::string Saved(const L& List) {
  foundation::TMemoryStream ms;
  List.SaveToStream(ms);
  return std::string(ms.View());
}

template <class L>
void Load(L& List, const std::string& Bytes) {
  foundation::TMemoryStream ms;
  ms.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  ms.SetPosition(0);
  List.LoadFromStream(ms);
}

template <class L>
void RoundTrip(const std::string& Bytes) {
  L list;
  try {
    Load(list, Bytes);
  } catch (const foundation::Exception&) {
    // What was read before the error stays.
  }
  // The first trip may normalise (numbers cut to their fields); from the second on the
  // saved form stays the same.
  const std::string first = Saved(list);
  L again;
  Load(again, first);
  const std::string second = Saved(again);
  L third;
  Load(third, second);
  if (Saved(third) != second || third.Count() != list.Count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As at the program's start: the classes streams name are registered first.
  static const bool registered =
      (panel::RegisterPanelModelClasses(), panel::RegisterModuleHolders(), panel::RegisterWQRTPanels(), true);
  (void)registered;
  if (size == 0) return 0;
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0]) {
    case 0: RoundTrip<panel::TWQRT_YBusModuleList>(stream); break;
    case 1: RoundTrip<panel::TCameraSettingsList>(stream); break;
    default: break;
  }
  return 0;
}
