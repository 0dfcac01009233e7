// Any bytes as a stored IP module list: loaded, and what was loaded saved and loaded again.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "foundation/streams.h"
#include "panel/modules/ip/ip_module_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  panel::TIPModuleList list;
  foundation::TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  try {
    list.LoadFromStream(stream);
  } catch (const std::exception&) {
    // A stream the list refuses; what was read before it stays in the list.
  }
  foundation::TMemoryStream saved;
  list.SaveToStream(saved);
  panel::TIPModuleList again;
  again.LoadFromStream(saved);
  if (again.Count() != list.Count()) __builtin_trap();
  return 0;
}
