/*
 * Loads the driver library at run time and fills one typed function pointer per export from a
 * single macro list, so the members, the lookups and the list of names cannot drift apart.
 */
#include "driver/testing/hvnet_library.h"

#include <dlfcn.h>

namespace hvnet_test {

HvnetLibrary::HvnetLibrary(const std::string& path) {
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
    return;
  }
// A name that is not found leaves its pointer null; Missing reports it.
#define HVNET_EXPORT_RESOLVE(name) name = reinterpret_cast<decltype(&::name)>(Symbol(#name));
  HVNET_EXPORTS(HVNET_EXPORT_RESOLVE)
#undef HVNET_EXPORT_RESOLVE
}

void* HvnetLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

// Lists every export when the library is not loaded, since Symbol then returns null.
std::vector<std::string> HvnetLibrary::Missing() const {
  std::vector<std::string> missing;
  for (const char* name : ExportNames())
    if (Symbol(name) == nullptr) missing.emplace_back(name);
  return missing;
}

const std::vector<const char*>& HvnetLibrary::ExportNames() {
#define HVNET_EXPORT_NAME(name) #name,
  static const std::vector<const char*> names = {HVNET_EXPORTS(HVNET_EXPORT_NAME)};
#undef HVNET_EXPORT_NAME
  return names;
}

const HvnetLibrary& Exports() {
  static const HvnetLibrary library(HVNET_LIBRARY_PATH);
  return library;
}

}  // namespace hvnet_test
