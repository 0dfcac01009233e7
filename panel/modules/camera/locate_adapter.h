// The IP module locating adapter: when an installer logs in to a panel, it looks for the
// panel's camera modules on the LAN (the discovery broadcast) and through the maker's
// locating service (the modules registered for the panel's serial number) at once, merges
// what both find by module serial number into one list, and tells its owner when modules
// were found and when both searches have ended.
//
// Everything but the service query runs on the module main thread: the query runs on a
// worker of the adapter's thread list and hands its findings, every change of LocateStatus
// and every event to the main thread. One process-wide adapter is made by InitCameraUnit.
#pragma once

#include "foundation/helpers.h"
#include "panel/modules/camera/camera_threads.h"
#include "panel/modules/ip/ip_module_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace panel {

class IModuleMainThread;
class TUDPBroadcast;
class TLocateIPModuleAdapter;

enum TLocateIPModuleState : uint8_t { ms_LocateInProcess, ms_LocateDone, ms_BroadcastingLAN, ms_RequestingWAN };
// A set of TLocateIPModuleState: bit n for state n.
using TLocateIPModuleStatus = uint8_t;
constexpr TLocateIPModuleStatus LocateStatusOf(TLocateIPModuleState State) {
  return static_cast<TLocateIPModuleStatus>(1u << State);
}

using TOnLocateIPModuleNotify = std::function<void(TLocateIPModuleAdapter& Sender, TIPModuleList& ModuleList)>;

class TLocateIPModuleAdapter {
 public:
  // On the main thread (the registered one unless given); raises foundation::Exception when
  // there is none.
  explicit TLocateIPModuleAdapter(IModuleMainThread* MainThread = nullptr);
  // Tells the query to stop and waits for it (running the main thread's tasks), then frees
  // the list and the broadcast. Main thread.
  ~TLocateIPModuleAdapter();
  TLocateIPModuleAdapter(const TLocateIPModuleAdapter&) = delete;
  TLocateIPModuleAdapter& operator=(const TLocateIPModuleAdapter&) = delete;

  // Both searches: the service query for PanelSerialNo and the LAN broadcast listening for
  // ListeningTime ms. The list keeps the modules of earlier searches.
  void LocateAll(const std::string& PanelSerialNo, uint16_t ListeningTime);
  // The broadcast from the local IPv4 addresses of the interfaces that are up (loopback
  // left out). E_FAIL when it could not start.
  foundation::HRESULT LocateLAN();
  // Starts the service query on a worker; 0 at once (E_FAIL when no worker can start).
  foundation::HRESULT LocateWAN(const std::string& SerialNo);
  // Stops the broadcast, tells the query to stop and waits for it.
  void CancelAll();

  // Serial numbers compare trimmed of characters 0 to 32 and upper-cased.
  TIPModule* GetIPModule(const std::string& SerialNo) const;
  // MACAddress and IPAddress cleared, ports 80 and 443, then the module's values (a port text
  // counts only as a number from 1 to 65535); nullptr, DiscoverOnLAN untouched, when none.
  TIPModule* GetIPAddress(const std::string& SerialNo, std::string& MACAddress, std::string& IPAddress,
                          int32_t& WebPort, int32_t& HTTPSPort, bool& DiscoverOnLAN) const;
  void RemoveIPModule(TIPModule* Module);

  TIPModuleList& IPModuleList() { return *FIPModuleList; }
  TLocateIPModuleStatus LocateStatus() const { return FLocateStatus; }
  bool InLocateStatus(TLocateIPModuleState State) const { return (FLocateStatus & LocateStatusOf(State)) != 0; }
  // The last failure of the service query.
  int32_t LastErrorCode() const;
  std::string LastErrorMsg() const;
  // The adapter's own broadcast (10 s listening, a request every 5 s).
  TUDPBroadcast& UDPBroadcast() { return *FUDPBroadcast; }
  int ServerThreadCount() const { return FThreadList->Count(); }

  TOnLocateIPModuleNotify OnLocateIPModule;
  TOnLocateIPModuleNotify OnLocateDone;
  std::function<void(TLocateIPModuleAdapter& Sender)> OnIpModuleStopListening;

  // One module of the service's answer: serial number trimmed and upper-cased, address
  // trimmed, ports as sent (0 when missing).
  struct TServiceModule {
    std::string SerialNumber, IpAddress;
    int64_t HttpPort = 0, HttpsPort = 0;
  };
  // The modules of a "/GetPanelRegisteredModules" answer; throws std::runtime_error with the
  // query's text (URL: the service's address) for an answer that is no JSON or carries a
  // negative result code, ECV47LoginException for one that is no object.
  static std::vector<TServiceModule> ParseRegisteredModules(const std::string& ReplyText, const std::string& URL);

 private:
  void QueryService(const std::string& SerialNo);
  void MergeServiceModules(const std::vector<TServiceModule>& Modules);
  void HandleIPModuleDetected(TIPModule& IPModule);
  void HandleStopListening();
  void Finish();
  void Exclude(TLocateIPModuleState State) { FLocateStatus &= static_cast<TLocateIPModuleStatus>(~LocateStatusOf(State)); }

  mutable std::mutex FLock;  // guards the last error, which the worker writes
  int32_t FLastErrorCode = 0;
  std::string FLastErrorMsg;
  TLocateIPModuleStatus FLocateStatus = 0;  // main thread only
  std::unique_ptr<TIPModuleList> FIPModuleList;
  std::unique_ptr<TUDPBroadcast> FUDPBroadcast;
  std::unique_ptr<TThreadListEx> FThreadList;
};

// The process-wide adapter (nullptr before InitCameraUnit and after FinishCameraUnit).
TLocateIPModuleAdapter* GlobalLocateIPModuleAdapter();
// Replaces (and frees) the process-wide adapter. Main thread.
void SetGlobalLocateIPModuleAdapter(std::unique_ptr<TLocateIPModuleAdapter> Adapter);

}  // namespace panel
