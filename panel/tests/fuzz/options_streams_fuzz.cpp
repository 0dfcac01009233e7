// Option objects are read back from stored object streams: any bytes must read into a fresh
// object (wholly, or up to the reader's error, keeping what was read) without crashing,
// hanging or leaking. The first byte picks the class among those that publish properties,
// the rest is the object part. Whatever was read must write and read again; after that
// first trip (which may normalise text) the object reads back equal.
// Selector bytes 0xF0 to 0xF2 pick a fixed object instead: 0xF0 a wireless siren read with
// its own LoadFromStream (signature and object part), 0xF1 and 0xF2 the Ventrima and OLA
// panel timings.
#include "panel/options/option_classes.h"

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "panel/options/ola_sirens.h"
#include "panel/options/panel_defaults.h"
#include "panel/options/panel_timings.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using foundation::THalvionObject;

std::unique_ptr<THalvionObject> Create(const netmsg::TClassInfo& info) {
  std::unique_ptr<netmsg::TPersistent> object = info.CreateInstance();
  auto* model = dynamic_cast<THalvionObject*>(object.get());
  if (!model) std::abort();
  object.release();
  return std::unique_ptr<THalvionObject>(model);
}

std::string Write(const THalvionObject& object) {
  foundation::TMemoryStream ms;
  netmsg::TPSWriter writer(ms);
  object.Write_Data(writer);
  return std::string(ms.View());
}

void Read(THalvionObject& object, const void* data, size_t size) {
  foundation::TMemoryStream ms;
  ms.Write(data, static_cast<int64_t>(size));
  ms.SetPosition(0);
  netmsg::TPSReader reader(ms);
  object.Read_Data(reader);
}

// A siren from any bytes through its own stream: what was read saves and loads again, and
// then loads back equal.
void SirenTrip(const uint8_t* data, size_t size) {
  panel::TOlaWirelessSiren first;
  try {
    foundation::TMemoryStream ms;
    ms.Write(data, static_cast<int64_t>(size));
    ms.SetPosition(0);
    first.LoadFromStream(ms);
  } catch (const foundation::Exception&) {
    // What was read before the error stays.
  }
  auto trip = [](const panel::TOlaWirelessSiren& from, panel::TOlaWirelessSiren& to) {
    foundation::TMemoryStream ms;
    from.SaveToStream(ms);
    ms.SetPosition(0);
    to.LoadFromStream(ms);
  };
  panel::TOlaWirelessSiren second, third;
  trip(first, second);
  trip(second, third);
  if (third.IsDifferent(&second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    panel::InitPanelDefaults("/nonexistent/PanelDefaults.ini");
    panel::RegisterOptionClasses();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  if (data[0] == 0xF0) {
    SirenTrip(data + 1, size - 1);
    return 0;
  }
  const auto& classes = panel::StreamedOptionClasses();
  const netmsg::TClassInfo& info = data[0] == 0xF1   ? panel::TKRNPanelTiming::StaticClassInfo()
                                   : data[0] == 0xF2 ? panel::TOLAPanelTiming::StaticClassInfo()
                                                     : *classes[data[0] % classes.size()];

  std::unique_ptr<THalvionObject> first = Create(info);
  try {
    Read(*first, data + 1, size - 1);
  } catch (const foundation::Exception&) {
    // A malformed or cut stream: what was read before the error stays.
  }

  // What was read must write and read again without error.
  const std::string once = Write(*first);
  std::unique_ptr<THalvionObject> second = Create(info);
  Read(*second, once.data(), once.size());
  const std::string twice = Write(*second);
  std::unique_ptr<THalvionObject> third = Create(info);
  Read(*third, twice.data(), twice.size());
  if (third->IsDifferent(second.get())) std::abort();
  return 0;
}
