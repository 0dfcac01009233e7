// Stored programming images come from files and from the site store: any bytes must load
// (wholly or up to a read error, keeping what was read) without crashing, hanging or
// leaking, as an image, as a record-type stream and as a standalone record. Whatever was
// read must save and load again; after that first trip the saved bytes are stable (the
// first save may still normalise text lines and the kept item kinds).
#include "panel/data_stream.h"
#include "panel/items/panel_model_classes.h"

#include "foundation/errors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <class T>
std::string Save(T& object) {
  panel::TDSMemoryStream ms;
  object.SaveToStream(ms);
  return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<size_t>(ms.Size()));
}

template <class T>
void Load(T& object, const uint8_t* data, size_t size) {
  panel::TDSMemoryStream ms;
  ms.SetBytes(data, size);
  object.LoadFromStream(ms);
}

template <class T>
void Load(T& object, const std::string& bytes) {
  Load(object, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

template <class T>
void RoundTrip(const uint8_t* data, size_t size) {
  T loaded;
  try {
    Load(loaded, data, size);
  } catch (const foundation::Exception&) {
    // What was read before the failure stays and is saved below.
  }
  const std::string first = Save(loaded);
  T again;
  try {
    Load(again, first);
  } catch (const foundation::Exception&) {
    std::abort();  // what this program writes, it must read
  }
  const std::string second = Save(again);
  T third;
  try {
    Load(third, second);
  } catch (const foundation::Exception&) {
    std::abort();
  }
  if (Save(third) != second) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As at the program's start: the classes streams name are registered first.
  static const bool registered = (panel::RegisterPanelModelClasses(), true);
  (void)registered;
  RoundTrip<panel::TRecordTypeGroupList>(data, size);
  RoundTrip<panel::TRecordTypeList>(data, size);
  RoundTrip<panel::TDataStreamList>(data, size);
  return 0;
}
