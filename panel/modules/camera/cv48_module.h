// The newer camera module (CV48): the CV47's object model, workers and session cycle over
// another web API. Every body is enciphered (AES-CBC, a random vector in front), first with
// the server password to open a session, then with the session's key; the session id rides
// the "Session-Id" header and every result the "result-code" and "result-message" headers.
// The settings are one nested configuration document. A firmware upgrade is started by a
// request and followed over a websocket whose status texts become upgrade states.
//
// The session id and key are set and read together under the module's lock, so a request
// never pairs one session's id with another's key. The upgrade channel has an I/O thread of
// its own; its texts are turned into progress there and handed to the main thread, where the
// progress handler runs while the guard of the window that asked for it lives.
#pragma once

#include "panel/items/status_sets.h"
#include "panel/modules/camera/cv47_module.h"
#include "panel/options/guarded_handler.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace panel {

class TUpgradeChannel;
class TCV48Module;

using TOnUpgradeProgressNotify = std::function<void(TCV48Module* Sender, TModule_Status Status, uint32_t Progress)>;

// The UPnP status texts by code (1 to 5); empty for any other code.
std::string UPnPStatusText(int32_t Code);
// The code of a status text (trimmed, any case); 0 for any other text.
int32_t UPnPStatusCode(const std::string& Text);

class TCV48Module : public TCV47Module {
  NX_CLASS(TCV48Module, TCV47Module)
 public:
  TCV48Module();
  // Detaches the upgrade channel, waits for the workers, then closes the channel.
  ~TCV48Module() override;

  // The session key: the bytes the last session reply gave.
  std::string EncryptionKey() const { return Locked(FEncryptionKey); }
  int32_t ZoneAssigned() const { return Locked(FZoneAssigned); }
  void SetZoneAssigned(int32_t Value) { Store(FZoneAssigned, Value); }
  // The registration status the camera last reported; -1 unknown, 0 registered.
  int32_t HVNETStatus() const { return Locked(FHVNETStatus); }
  std::string UpgradeErrorMsg() const;
  std::string UpgradeStatusMsg() const;
  int32_t UpgradeStatusProgress() const { return FUpgradeStatusProgress.load(); }
  bool UpgradeChannelConnected() const;

  void Assign(const netmsg::TPersistent& Source) override;
  int32_t ParseUPnPParams(const nlohmann::json* Config) override;
  int32_t ParseServerParams(const nlohmann::json* Config) override;
  int32_t AddServerParams(nlohmann::ordered_json* Request) const override;
  int32_t AddChangedServerParams(nlohmann::ordered_json* Request, const TCV47Module* ModuleToCompare) const override;
  int32_t RequestPingStatus() override;
  int32_t RequestLogin() override;
  int32_t RequestLogout() override;
  bool RequestSessionExists() override;
  int32_t RequestUPnPParams() override;
  int32_t RequestServerParams() override;
  int32_t RequestServerConfig(const TCV47Module* ModuleToCompare) override;
  int32_t RequestReceiverRegistration() override;
  bool RequestStatus() override;
  bool IsCommunicationError(int32_t ErrorCode) const override;

  virtual int32_t AddUPnPStatus(nlohmann::ordered_json* Config) const;
  virtual bool RequestSession();
  virtual int32_t RequestRegistrationStatus();
  virtual int32_t MonitorUpgradeStatus(bool Reconnect);
  int32_t RequestUpgrade(const std::string& Url);

  // ---- the firmware upgrade ----
  // Logs in, asks the camera to fetch the firmware at UpgradeFileUrl and opens the status
  // channel; OnUpgradeSuccess once the camera took the request. Progress goes to
  // OnUpgradeProgress on the main thread while Sender lives. 0 (E_FAIL when no worker starts).
  int32_t UpgradeCamera(const TLivenessToken& Sender, std::function<void(TCV48Module* Sender)> OnUpgradeSuccess,
                        TCameraSenderErrorCallback OnUpgradeFail, TOnUpgradeProgressNotify OnUpgradeProgress,
                        const std::string& UpgradeFileUrl);
  // Logs in and reopens the status channel; OnComplete gets 0 when it opened, E_FAIL
  // otherwise. E_FAIL, starting nothing, while two status workers have not reported.
  int32_t GetUpgradeStatus(const TLivenessToken& Sender, std::function<void(int32_t Result)> OnComplete,
                           TCameraSenderErrorCallback OnError, TOnUpgradeProgressNotify OnUpgradeProgress,
                           bool ResetRetryCount);
  // A status text of the channel (its I/O thread).
  void OnUpgradeSocketTextData(const std::string& Text);
  void UpdateUpgradeStatus(TModule_Status Status, uint32_t Progress);
  void SendUpgradeSessionId();
  // The 5 s timer's handler (main thread).
  void OnUpgradeTimer();
  bool UpgradeTimerEnabled() const;
  // Status workers that have not reported yet.
  int32_t PendingUpgradeStatusWorkers() const { return FMonitorUpgradeStatus.load(); }

 public:
  // What one request differs in, and what came back.
  struct TSpec;
  struct TReply;

 private:
  // One exchange: the body enciphered with the server password (WithSession false) or the
  // session's key with its id in "Session-Id"; the reply's result headers, and its body
  // deciphered and parsed when ReadBody. A failed POST is reported in the reply; an address
  // that cannot be used, plain HTTP refused and a key that cannot be used throw.
  TReply Exchange(const TSpec& Spec, const std::string& Plaintext, bool ReadBody, bool Retry = true) const;
  // Raises as the request's failure table says, or gives the reply object.
  nlohmann::json Checked(const TSpec& Spec, const TReply& Reply, bool ReadBody) const;
  [[noreturn]] void RaiseFor(const TSpec& Spec, int32_t Code, const std::string& Message) const;
  int32_t StartStatusWorker(std::weak_ptr<const void> Sender, std::function<void(int32_t)> OnComplete,
                            TCameraSenderErrorCallback OnError, TOnUpgradeProgressNotify OnUpgradeProgress);
  void SetUpgradeTarget(std::weak_ptr<const void> Sender, TOnUpgradeProgressNotify OnUpgradeProgress);
  // The timer belongs to the main thread: other threads hand the change over.
  void SetUpgradeTimer(bool Enabled);

  std::string FEncryptionKey;  // under FLock
  int32_t FZoneAssigned = 0;   // under FLock
  int32_t FHVNETStatus = -1;   // under FLock
  std::mutex FLoginCS;

  mutable std::mutex FUpgradeLock;
  std::weak_ptr<const void> FUpgradeProgressGuard;  // under FUpgradeLock
  TOnUpgradeProgressNotify FOnUpgradeProgressNotify;  // under FUpgradeLock
  std::string FUpgradeStatusMsg, FUpgradeErrorMsg;    // under FUpgradeLock
  std::atomic<int32_t> FUpgradeStatusProgress{0};
  std::atomic<int32_t> FMonitorUpgradeStatus{0};
  // Watched by what is handed to the main thread; dropped first when the module goes.
  std::shared_ptr<const void> FAlive = std::make_shared<char>(0);
  std::unique_ptr<TModuleTimer> FUpgradeTimer;  // made on the main thread when first used
  std::unique_ptr<TUpgradeChannel> FUpgradeSocket;
};

}  // namespace panel
