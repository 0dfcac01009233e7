// The connection state of a site's link: 40 flags kept as a set (flag n in bit n, five
// bytes in the stored form), and the connection types of the engine.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "comm/site_info/site_info.h"

namespace comm {

enum class THNPConnectStatus : uint8_t {
  cs_Disconnected, cs_QP903Disconnected, cs_Disconnecting, cs_Connecting, cs_SerialConnected,
  cs_ModemConnected, cs_SocketConnected, cs_QP903Connected, cs_IdentifyModulePassed, cs_Login,
  cs_LoadingModules, cs_ModulesLoaded, cs_LoadingBlockCounter, cs_BlockCounterLoaded, cs_LoadingRAM,
  cs_RAMLoaded, cs_WebPageBusy, cs_TokenWaitingForChangedBlockCounters, cs_TokenAcquiring,
  cs_TokenAcquired, cs_TokenReleasing, cs_HalvionNetworkDLLNotResponding, cs_ConnectionLostIsNotify,
  cs_WaitingForFileBeginProgramming, cs_WaitingForFileEndProgramming, cs_ModuleProgrammingTokenAcquired,
  cs_WritingToModule, cs_NoTokenRequired, cs_ConfiguringModem, cs_ModemConfigured, cs_PanelDisconnected,
  cs_Dialing, cs_WaitingForPanelToAnswer, cs_PanelAutoDetect, cs_SocketListening, cs_IncomingConnection,
  cs_DetectingPIDList, cs_PIDListDetected, cs_WaitingForModuleStatusList, cs_WaitingForMacroUid,
};

class THNPConnectStatusSet {
 public:
  constexpr THNPConnectStatusSet() = default;
  constexpr THNPConnectStatusSet(std::initializer_list<THNPConnectStatus> flags) {
    for (THNPConnectStatus f : flags) Include(f);
  }
  constexpr bool Contains(THNPConnectStatus f) const { return (bits_ >> static_cast<unsigned>(f)) & 1u; }
  constexpr bool ContainsAny(std::initializer_list<THNPConnectStatus> flags) const {
    for (THNPConnectStatus f : flags) {
      if (Contains(f)) return true;
    }
    return false;
  }
  constexpr void Include(THNPConnectStatus f) { bits_ |= uint64_t{1} << static_cast<unsigned>(f); }
  constexpr void Exclude(THNPConnectStatus f) { bits_ &= ~(uint64_t{1} << static_cast<unsigned>(f)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Clear() { bits_ = 0; }
  constexpr uint64_t Bits() const { return bits_; }
  friend constexpr bool operator==(THNPConnectStatusSet, THNPConnectStatusSet) = default;

 private:
  uint64_t bits_ = 0;  // bits 0..39
};

// The two summary codes of a connection state. Status: 0 disconnected (or nothing), 2
// logged in, 3 disconnecting, else 1 (tested in that order). Detail: 0 disconnected, 2
// disconnecting, 10 loading modules, 3 connecting, 9 logged in, else 0.
int ConnectionStatusCode(THNPConnectStatusSet Status);
int ConnectionStatusDetailCode(THNPConnectStatusSet Status);

}  // namespace comm
