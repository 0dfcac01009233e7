// Any bytes as a LAN discovery reply, parsed into a list with the discovery's limit, twice.
#include <cstddef>
#include <cstdint>
#include <string>

#include "panel/modules/ip/ip_module_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  panel::TIPModuleList list;
  list.MaxCount = 1024;
  const std::string text(reinterpret_cast<const char*>(data), size);
  list.Parse(text, false);
  list.Parse(text, false);
  if (list.Count() > list.MaxCount) __builtin_trap();
  return 0;
}
