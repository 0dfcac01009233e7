// The locating service's address comes from a setting file anyone with access to the
// installation may have edited: any text must be judged without crashing, and a text taken
// as an address must be four dotted numbers below 256.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sites/manager/site_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  if (!sites::TSiteManager::IsValidIPAddress(text)) return 0;
  int parts = 0;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t dot = text.find('.', at);
    const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    if (part.empty() || part.size() > 3 || std::stoi(part) > 255) __builtin_trap();
    ++parts;
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  if (parts != 4) __builtin_trap();
  return 0;
}
