// Event lists come from files and messages: any bytes must load (wholly or up to a read
// error, keeping the events read) without crashing, hanging or leaking. What was read must
// save, load again without an error and save to the same bytes.
#include "comm/events/event_list.h"

#include "foundation/errors.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string SaveList(const comm::TNXEventList& list) {
  foundation::TMemoryStream stream;
  list.SaveToStream(stream);
  return stream.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  comm::RegisterCommEventClasses();
  comm::TNXEventList loaded;
  try {
    foundation::TMemoryStream input(std::string_view(reinterpret_cast<const char*>(data), size));
    loaded.LoadFromStream(input);
  } catch (const foundation::Exception&) {
    // The events read before the failure stay and are saved below.
  }
  const std::string first = SaveList(loaded);
  comm::TNXEventList again;
  try {
    foundation::TMemoryStream stream(first);
    again.LoadFromStream(stream);
  } catch (const foundation::Exception&) {
    std::abort();  // what this program writes, it must read
  }
  if (again.Count() != loaded.Count() || SaveList(again) != first) std::abort();
  return 0;
}
