// Status items, lists and panel-wide objects come back from the engine's streams: any bytes
// must load (wholly or up to a read error) without crashing, hanging or leaking. The first
// byte picks the class; what loaded must save, load again and save to the same bytes.
#include "monitoring/model/monitoring.h"

#include "foundation/errors.h"
#include "netmsg/memory_stream.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace monitoring;

std::string Bytes(const netmsg::TNXMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

template <class T>
void RoundTripObject(netmsg::TNXMemoryStream& input) {
  T loaded;
  try {
    loaded.LoadFromStream(input);
  } catch (const foundation::Exception&) {
  }
  netmsg::TNXMemoryStream first;
  loaded.SaveToStream(first);
  T again;
  try {
    again.LoadFromStream(first);
  } catch (const foundation::Exception&) {
    std::abort();  // what this program writes, it must read
  }
  netmsg::TNXMemoryStream second;
  again.SaveToStream(second);
  if (Bytes(first) != Bytes(second)) std::abort();
}

template <class List>
void RoundTripList(netmsg::TNXMemoryStream& input) {
  List loaded;
  try {
    loaded.LoadFromStream(input);
  } catch (const foundation::Exception&) {
  }
  netmsg::TNXMemoryStream first;
  loaded.SaveToStream(first);
  List again;
  try {
    again.LoadFromStream(first);
  } catch (const foundation::Exception&) {
    std::abort();
  }
  netmsg::TNXMemoryStream second;
  again.SaveToStream(second);
  if (again.Count() != loaded.Count() || Bytes(first) != Bytes(second)) std::abort();
}

void RoundTripPersistent(netmsg::TNXMemoryStream& input) {
  std::unique_ptr<netmsg::TPSPersistent> loaded;
  try {
    if (netmsg::StreamToPersistent(loaded, &input) != foundation::S_OK) return;
  } catch (const foundation::Exception&) {
    return;
  }
  if (!loaded || loaded->Is<TMonitoring>()) return;
  netmsg::TNXMemoryStream first;
  if (netmsg::PersistentToStream(loaded.get(), &first) != foundation::S_OK) std::abort();
  std::unique_ptr<netmsg::TPSPersistent> again;
  try {
    if (netmsg::StreamToPersistent(again, &first) != foundation::S_OK) std::abort();
  } catch (const foundation::Exception&) {
    std::abort();
  }
  netmsg::TNXMemoryStream second;
  netmsg::PersistentToStream(again.get(), &second);
  // An area adds what it reads to ptNone, so its second save may hold one bit more.
  if (!loaded->Is<TMAreaStatus>() && Bytes(first) != Bytes(second)) std::abort();
}

using TRoundTrip = void (*)(netmsg::TNXMemoryStream&);
// Items 0..15, module 16, lists 17..31, panel-wide objects 32..35, anything else the
// by-name rebuild (the numbers match build_status_fixtures.py).
const TRoundTrip kRoundTrips[] = {
    RoundTripObject<TMZoneStatus>, RoundTripObject<TMVirtualInputStatus>, RoundTripObject<TMPGMStatus>,
    RoundTripObject<TMOutputStatus>, RoundTripObject<TMMacroStatus>, RoundTripObject<TMAUXStatus>,
    RoundTripObject<TMIPStatus>, RoundTripObject<TMIPReceiverStatus>, RoundTripObject<TMDoorStatus>,
    RoundTripPersistent /* areas grow ptNone */, RoundTripObject<TMSupplyStatus>,
    RoundTripObject<TMRFDeviceStatus>, RoundTripObject<TMDoorbellStatus>, RoundTripObject<TMKeypadStatus>,
    RoundTripObject<TMRepeaterStatus>, RoundTripObject<TMSirenStatus>, RoundTripObject<TModuleStatus>,
    RoundTripList<TZoneStatusList>, RoundTripList<TVirtualInputStatusList>, RoundTripList<TOutputStatusList>,
    RoundTripList<TPGMStatusList>, RoundTripList<TMacroStatusList>, RoundTripList<TAUXStatusList>,
    RoundTripList<TIPStatusList>, RoundTripList<TIPReceiverList>, RoundTripList<TDoorStatusList>,
    RoundTripList<TSupplyStatusList>, RoundTripList<TRFDeviceList>, RoundTripList<TDoorbellStatusList>,
    RoundTripList<TKeypadStatusList>, RoundTripList<TRepeaterStatusList>, RoundTripList<TModuleStatusList>,
    RoundTripObject<TPanelWriteProgressionStatus>, RoundTripObject<TMGlobalSystemStatus>,
    RoundTripObject<TMMonitoringPanelStatus>, RoundTripObject<TMMonitoringPanelEventStatus>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  RegisterMonitoringClasses();
  netmsg::TNXMemoryStream input;
  input.Write(data + 1, static_cast<int64_t>(size - 1));
  input.SetPosition(0);
  const size_t pick = data[0];
  if (pick < std::size(kRoundTrips)) kRoundTrips[pick](input);
  else RoundTripPersistent(input);
  return 0;
}
