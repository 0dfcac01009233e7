// Status items, lists and panel-wide objects come back from the engine's streams: any bytes
// must load (wholly or up to a read error) without crashing, hanging or leaking. The first
// byte picks the class, or the rebuild by the class name the stream holds; what loaded
// must save, load again and save to the same bytes.
#include "monitoring/model/monitoring.h"

#include "foundation/errors.h"
#include "netmsg/memory_stream.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

using namespace monitoring;

std::string Bytes(const netmsg::TNXMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// What this program writes, it must read; and a write of what it read back must give the
// same bytes again. That is checked from the second write on: an empty published text is
// not written, so a text with a default of its own (a module's MacAddress) read as empty
// comes back as its default once.
template <class T>
std::string SaveReloaded(const std::string& saved) {
  netmsg::TNXMemoryStream in;
  in.Write(saved.data(), static_cast<int64_t>(saved.size()));
  T again;
  try {
    again.LoadFromStream(in);
  } catch (const foundation::Exception&) {
    std::abort();
  }
  netmsg::TNXMemoryStream out;
  again.SaveToStream(out);
  return Bytes(out);
}

// Items, module statuses, lists and panel-wide objects alike, in their own stream form.
template <class T>
void RoundTripObject(netmsg::TNXMemoryStream& input) {
  T loaded;
  try {
    loaded.LoadFromStream(input);
  } catch (const foundation::Exception&) {
  }
  netmsg::TNXMemoryStream first;
  loaded.SaveToStream(first);
  const std::string second = SaveReloaded<T>(Bytes(first));
  if (SaveReloaded<T>(second) != second) std::abort();
}

std::string PullRebuilt(const std::string& pulled) {
  netmsg::TNXMemoryStream in;
  in.Write(pulled.data(), static_cast<int64_t>(pulled.size()));
  std::unique_ptr<netmsg::TPSPersistent> again;
  try {
    if (netmsg::StreamToPersistent(again, &in) != foundation::S_OK) std::abort();
  } catch (const foundation::Exception&) {
    std::abort();
  }
  netmsg::TNXMemoryStream out;
  if (netmsg::PersistentToStream(again.get(), &out) != foundation::S_OK) std::abort();
  return Bytes(out);
}

// The pulled form, rebuilt by class name through StreamToPersistent: any registered item,
// list or panel-wide object.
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
  const std::string second = PullRebuilt(Bytes(first));
  if (PullRebuilt(second) != second) std::abort();
}

using TRoundTrip = void (*)(netmsg::TNXMemoryStream&);
// Items 0..15, the module status 16, lists 17..33, panel-wide objects 34..37, anything
// else the by-name rebuild (the numbers match build_status_fixtures.py).
const TRoundTrip kRoundTrips[] = {
    RoundTripObject<TMZoneStatus>, RoundTripObject<TMVirtualInputStatus>, RoundTripObject<TMPGMStatus>,
    RoundTripObject<TMOutputStatus>, RoundTripObject<TMMacroStatus>, RoundTripObject<TMAUXStatus>,
    RoundTripObject<TMIPStatus>, RoundTripObject<TMIPReceiverStatus>, RoundTripObject<TMDoorStatus>,
    RoundTripObject<TMAreaStatus>, RoundTripObject<TMSupplyStatus>, RoundTripObject<TMRFDeviceStatus>,
    RoundTripObject<TMDoorbellStatus>, RoundTripObject<TMKeypadStatus>, RoundTripObject<TMRepeaterStatus>,
    RoundTripObject<TMSirenStatus>, RoundTripObject<TModuleStatus>,
    RoundTripObject<TZoneStatusList>, RoundTripObject<TVirtualInputStatusList>, RoundTripObject<TPGMStatusList>,
    RoundTripObject<TOutputStatusList>, RoundTripObject<TMacroStatusList>, RoundTripObject<TAUXStatusList>,
    RoundTripObject<TIPStatusList>, RoundTripObject<TIPReceiverList>, RoundTripObject<TDoorStatusList>,
    RoundTripObject<TAreaStatusList>, RoundTripObject<TSupplyStatusList>, RoundTripObject<TRFDeviceList>,
    RoundTripObject<TDoorbellStatusList>, RoundTripObject<TKeypadStatusList>, RoundTripObject<TRepeaterStatusList>,
    RoundTripObject<TSirenStatusList>, RoundTripObject<TModuleStatusList>,
    RoundTripObject<TPanelWriteProgressionStatus>, RoundTripObject<TMGlobalSystemStatus>,
    RoundTripObject<TMMonitoringPanelStatus>, RoundTripObject<TMMonitoringPanelEventStatus>,
};
static_assert(std::size(kRoundTrips) == 38);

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
