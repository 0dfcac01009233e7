// LAN discovery of IP modules: TUDPBroadcast sends the request "halvionip?" from the local
// interfaces, listens for the modules' key=value replies for a fixed time, and reports every
// module it has not seen before in this run. Everything happens on the main thread (the
// registered IModuleMainThread): the receive thread of its UDP server only hands the
// datagrams over, and both timers are main-thread timers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/helpers.h"
#include "panel/modules/ip/ip_module_list.h"

namespace panel {

class IModuleMainThread;
class TModuleTimer;
class TUDPServer;
struct TUDPDatagram;
class TUDPBroadcast;

using TIpModuleDetectedEvent = std::function<void(TUDPBroadcast& Sender, TIPModule& IPModule)>;
using TIpModuleDetectionExceptionEvent =
    std::function<void(TUDPBroadcast& Sender, const std::string& AMessage, const std::string& AExceptionClass)>;
using TIpModuleDetectionErrorEvent =
    std::function<void(TUDPBroadcast& Sender, int ErrorCode, const std::string& ErrorMessage)>;
using TNotifyEvent = std::function<void(TUDPBroadcast& Sender)>;

class TUDPBroadcast {
 public:
  // Modules one run keeps at most, in each of its lists: replies beyond them add nothing.
  static constexpr int kMaxModulesPerRun = 1024;

  // On the main thread; the one registered with SetModuleMainThread unless given. Raises
  // foundation::Exception when there is none.
  explicit TUDPBroadcast(IModuleMainThread* MainThread = nullptr);
  // Ends a run without firing OnIpModuleStopListening. Not from inside its own events.
  ~TUDPBroadcast();
  TUDPBroadcast(const TUDPBroadcast&) = delete;
  TUDPBroadcast& operator=(const TUDPBroadcast&) = delete;

  // Starts one listening run: the lists are emptied (OnIpModuleListClear), the request leaves
  // from the any-address binding at once and is repeated every BroadcastEveryAmoutOfTime
  // from each address of BroadcastIPAddressList (BroadcastIPAddress when it is empty) until
  // ListeningTime has passed. 0, or E_FAIL after OnIpModuleDetectionError and StopListening.
  foundation::HRESULT StartListening();
  // Ends the run at once and fires OnIpModuleStopListening; always 0.
  foundation::HRESULT StopListening();
  bool Listening() const { return FListening; }

  // The modules reported in the current (or last) run.
  TIPModuleList& IPModuleList() { return FIPModuleList; }

  uint16_t ListeningPort = 10000;
  std::string BroadcastMessage = "halvionip?";
  uint16_t BroadcastPort = 10000;
  std::string BroadcastIPAddress = "0.0.0.0";
  uint16_t BroadcastEveryAmoutOfTime = 2000;  // ms
  uint16_t ListeningTime = 30000;             // ms
  // Where the request goes: the limited broadcast address; tests direct it to a peer.
  std::string RequestAddress = "255.255.255.255";
  const std::vector<std::string>& BroadcastIPAddressList() const { return FBroadcastIPAddressList; }
  void SetBroadcastIPAddressList(const std::vector<std::string>& List) { FBroadcastIPAddressList = List; }

  TIpModuleDetectedEvent OnIpModuleDetected;
  TIpModuleDetectionExceptionEvent OnIpModuleDetectionException;
  TIpModuleDetectionErrorEvent OnIpModuleDetectionError;
  TNotifyEvent OnIpModuleListClear;
  TNotifyEvent OnIpModuleStopListening;

 private:
  void BroadcastTimer();
  void ListeningTimer();
  void HandleDatagram(const TUDPDatagram& Datagram);
  void ReportError(const std::exception_ptr& Failure);

  IModuleMainThread& FMainThread;
  std::unique_ptr<TUDPServer> FServer;
  std::unique_ptr<TModuleTimer> FBroadcastTimer;
  std::unique_ptr<TModuleTimer> FListeningTimer;
  TIPModuleList FIPModuleList;
  TIPModuleList FFoundModules;  // every reply parsed in this run
  std::vector<std::string> FBroadcastIPAddressList;
  bool FListening = false;
  uint64_t FFirstActivation = 0;  // the server's first activation of this run
  bool FLimitLogged = false;
};

}  // namespace panel
