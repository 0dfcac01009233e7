// The camera module (CV47): a bus module that is a motion detector and a network camera in
// one. Its four PIR options live in a 48-byte image mapped through CV47ModuleMapTable; its
// network-side settings (contacts, receiver, wired and Wi-Fi interfaces) are plain
// properties that travel to and from the camera's web API as a list of named parameters,
// and ride the module's JSON image manager as two snapshot texts.
//
// Every web operation returns at once and runs on a worker of the module's TThreadListEx;
// its completion or error callback runs on the module main thread. One lock guards what the
// workers write (session, flags, last error, parameters, snapshots, registration status):
// the getters copy under it. The object itself lives on the main thread; freeing it waits
// for its workers.
#pragma once

#include "panel/modules/camera/camera_threads.h"
#include "panel/modules/module_interfaces.h"
#include "panel/modules/pir_modules.h"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace panel {

class TModuleTimer;

enum class TCV47PIRSecurityLevel : uint8_t { pseclNormal, pseclMedium, pseclHigh };
enum class TCV47PIRReset : uint8_t { presNone, presNetworkSettings, presDeleteAllFiles, presFactoryDefaults };
enum class TCV47ConnectionType : uint8_t { com_AutoDetect, com_LAN, com_DNS };
enum class TNetworkType : uint8_t { ntLAN, ntWAN, ntUserInput };

// The camera's map table (4 rows), sorted by key. Built on first use, read-only afterwards.
const TMapTable& CV47ModuleMapTable();

class TCV47Module;
using TOnModuleParamsChangedNotify = std::function<void(TCV47Module* Sender, bool ParamsChanged)>;
using TOnModuleLoginFailNotify = std::function<void(TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg)>;
using TOnKeepAliveSuccessNotify = std::function<void(TCV47Module* Sender, bool Value)>;
using TOnKeepAliveErrorNotify = std::function<void(TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg)>;
// Error callbacks of the operations: (code, text) or (module, code, text).
using TCameraErrorCallback = std::function<void(int32_t ErrorCode, const std::string& ErrorMsg)>;
using TCameraSenderErrorCallback =
    std::function<void(TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg)>;
using TOnPollUPnPStartNotify = std::function<void(TCV47Module* Sender, int32_t InterfaceID)>;
using TOnPollUPnPSuccessNotify = std::function<void(TCV47Module* Sender, int32_t InterfaceID, bool UPnPOnline)>;
using TOnPollUPnPErrorNotify = TCameraSenderErrorCallback;
using TOnDiscoverOnLanNotify = std::function<void(TCV47Module* Sender)>;
// The UPnP poll's completion: (interface id, UPnP online), once per interface.
using TUPnPCompleteCallback = std::function<void(int32_t InterfaceID, bool UPnPOnline)>;

inline constexpr int32_t kCameraE_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kCameraUnusableReply = static_cast<int32_t>(0x80000000u);
// A parameter file longer than this is refused.
inline constexpr uintmax_t kCameraMaxParameterFileBytes = 1u << 20;

class TCV47Module : public TPIRModule, public ICameraPIRModule {
  NX_CLASS(TCV47Module, TPIRModule)
 public:
  TCV47Module();
  // Stops the polling timer, tells the workers to stop and waits for them (main thread).
  ~TCV47Module() override;

  // ---- the object model ----
  std::string ModuleType() const { return FModuleType; }
  void* PanelInfo = nullptr;  // the site tree's panel entry, not owned
  TCV47ConnectionType ConnectionType = TCV47ConnectionType::com_AutoDetect;
  TNetworkType NetworkType = TNetworkType::ntLAN;

  std::string ServerParams0() const { return Locked(FServerParams0); }
  void SetServerParams0(const std::string& Value) { StoreLocked(FServerParams0, Value); }
  std::string ServerParams1() const { return Locked(FServerParams1); }
  void SetServerParams1(const std::string& Value) { StoreLocked(FServerParams1, Value); }
  // FLogged: a login succeeded and the session key is held.
  bool Logged() const { return Locked(FLoggedIn); }
  std::string DeveloperKey() const { return Locked(FDeveloperKey); }
  int32_t UserID() const { return Locked(FUserID); }
  void SetUserID(int32_t Value) { Store(FUserID, Value); }
  std::string UserCode() const { return Locked(FUserCode); }
  void SetUserCode(const std::string& Value) { Store(FUserCode, Value); }
  std::string ServerPassword() const { return Locked(FServerPassword); }
  void SetServerPassword(const std::string& Value) { Store(FServerPassword, Value); }
  std::string SessionKey() const { return Locked(FSessionKey); }
  int32_t PartitionNo() const { return Locked(FPartitionNo); }
  bool UseHTTPS() const { return Locked(FUseHTTPS); }
  // Set with the address, from what the module announced (HTTPS port or not).
  void SetUseHTTPS(bool Value) { Store(FUseHTTPS, Value); }
  int32_t ServerParametersVersion() const { return Locked(FServerParametersVersion); }

  // The detector side (also what the panel families see).
  const std::string& BusAddr() const override { return TPanelModule::BusAddr(); }
  void SetBusAddr(const std::string& Value) override { TPanelModule::SetBusAddr(Value); }
  bool PIRLedON() const override { return Locked(FPIRLedON); }
  void SetPIRLedON(bool Value) override { Store(FPIRLedON, Value); }
  // 0 to 4; the camera's own value as it came, cut to a byte.
  uint8_t PIRSensitivity() const override { return static_cast<uint8_t>(Locked(FPIRSensitivity)); }
  void SetPIRSensitivity(uint8_t Value) override { Store(FPIRSensitivity, static_cast<int32_t>(Value)); }
  // The ordinal of TCV47PIRSecurityLevel.
  uint8_t PIRSecurityLevel() const override { return Locked(FPIRSecurityLevel); }
  void SetPIRSecurityLevel(uint8_t Value) override { Store(FPIRSecurityLevel, Value); }
  std::optional<int32_t> AssignedZone() const override { return std::nullopt; }
  void SetAssignedZone(int32_t) override {}
  TCV47PIRReset PIRReset() const { return static_cast<TCV47PIRReset>(Locked(FPIRReset)); }
  void SetPIRReset(TCV47PIRReset Value) { Store(FPIRReset, static_cast<uint8_t>(Value)); }

#define HRVS_CV47_TEXT(Name)                                                  \
  std::string Name() const { return Locked(F##Name); }                        \
  void Set##Name(const std::string& Value) { Store(F##Name, Value); }
#define HRVS_CV47_VALUE(Type, Name)                                           \
  Type Name() const { return Locked(F##Name); }                               \
  void Set##Name(Type Value) { Store(F##Name, Value); }
  HRVS_CV47_TEXT(InstallerEmailAddress)
  HRVS_CV47_TEXT(InstallerPhoneNo)
  HRVS_CV47_TEXT(InstallerName)
  HRVS_CV47_TEXT(CMSPhoneNo)
  HRVS_CV47_TEXT(CMSName)
  HRVS_CV47_TEXT(CMSEmailAddress)
  HRVS_CV47_VALUE(bool, ReportingEnabled)
  HRVS_CV47_TEXT(ReceiverIPAddress)
  HRVS_CV47_VALUE(int32_t, ReceiverIPPort)
  HRVS_CV47_TEXT(ReceiverPassword)
  HRVS_CV47_TEXT(ReceiverAccountNo)
  HRVS_CV47_VALUE(int32_t, ReceiverProfileID)
  HRVS_CV47_VALUE(int32_t, WLan0DataPort)
  HRVS_CV47_VALUE(int32_t, WLan0HTTPPort)
  HRVS_CV47_VALUE(bool, WLan0DHCPEnabled)
  HRVS_CV47_TEXT(WLan0IPAddress)
  HRVS_CV47_TEXT(WLan0Gateway)
  HRVS_CV47_TEXT(WLan0Netmask)
  HRVS_CV47_TEXT(WLan0SSID)
  HRVS_CV47_TEXT(WLan0PassPhrase)
  HRVS_CV47_TEXT(WLan0PrimaryDNS)
  HRVS_CV47_TEXT(WLan0SecondaryDNS)
  HRVS_CV47_TEXT(WLan0UPnPStatus)
  HRVS_CV47_VALUE(int32_t, PreferedInterface)
  HRVS_CV47_TEXT(Eth0UPnPStatus)
  HRVS_CV47_VALUE(bool, UPnPStatusReceived)
  HRVS_CV47_VALUE(int32_t, Eth0DataPort)
  HRVS_CV47_VALUE(int32_t, Eth0HTTPPort)
  HRVS_CV47_VALUE(int32_t, Eth0HTTPSPort)
  HRVS_CV47_VALUE(bool, Eth0DHCPEnabled)
  HRVS_CV47_TEXT(Eth0IPAddress)
  HRVS_CV47_TEXT(Eth0Gateway)
  HRVS_CV47_TEXT(Eth0Netmask)
  HRVS_CV47_TEXT(Eth0SiteName)
  HRVS_CV47_VALUE(bool, PollHLC)
  HRVS_CV47_TEXT(LAN_HTTPSPortString)
  HRVS_CV47_TEXT(LAN_HTTPPortString)
  HRVS_CV47_TEXT(WAN_HTTPSPortString)
  HRVS_CV47_TEXT(WAN_HTTPPortString)
  HRVS_CV47_TEXT(LAN_LastStatusMsg)
  HRVS_CV47_TEXT(WAN_LastStatusMsg)
  HRVS_CV47_TEXT(MACAddress)
  HRVS_CV47_TEXT(SiteID)
#undef HRVS_CV47_TEXT
#undef HRVS_CV47_VALUE

  bool WLan0UPnPEnabled() const { return Locked(FWLan0UPnPEnabled); }
  void SetWLan0UPnPEnabled(bool Value);
  bool Eth0UPnPEnabled() const { return Locked(FEth0UPnPEnabled); }
  void SetEth0UPnPEnabled(bool Value);
  int32_t Eth0UPnPStatusCode() const { return Locked(FEth0UPnPStatusCode); }
  // Written by the UPnP poll's worker and by the setters.
  bool PollEth0UPnPStatus() const { return FPollEth0UPnPStatus.load(); }
  bool PollWLan0UPnPStatus() const { return FPollWLan0UPnPStatus.load(); }
  // "0.0.0.0" for an empty stored text; setting "0.0.0.0" stores the empty text.
  std::string Eth0PrimaryDNS() const;
  void SetEth0PrimaryDNS(const std::string& Value);
  std::string Eth0SecondaryDNS() const;
  void SetEth0SecondaryDNS(const std::string& Value);
  // A blank value keeps the old address; no change notice.
  std::string LAN_IPString() const { return Locked(FLAN_IPString); }
  void SetLAN_IPString(const std::string& Value);
  std::string WAN_IPString() const { return Locked(FWAN_IPString); }
  void SetWAN_IPString(const std::string& Value);
  // Forgets the located addresses and ports of the LAN side, the WAN side or both.
  void ClearLocatedAddresses(bool LAN, bool WAN);
  bool Eth0UPnPOnline() const;
  bool WLan0UPnPOnline() const;

  int32_t LastErrorCode() const { return Locked(FLastErrorCode); }
  std::string LastErrorMsg() const { return Locked(FLastErrorMsg); }
  int32_t ModuleInfoParamsVersion() const { return Locked(FModuleInfoParamsVersion); }
  int32_t RegistrationStatusCode() const { return Locked(FRegistrationStatusCode); }
  std::string RegistrationStatusDescription() const { return Locked(FRegistrationStatusDescription); }
  bool IsModuleOnline() const { return Locked(FIsModuleOnline); }
  // Published for the newer model; this model's requests use fixed time-outs.
  int32_t HTTPReadTimeout = 0;
  int32_t HTTPConnectTimeout = 0;

  TOnKeepAliveSuccessNotify OnKeepAliveSuccess;
  TOnKeepAliveErrorNotify OnKeepAliveError;
  TOnPollUPnPStartNotify OnPollUPnPStart;
  TOnPollUPnPSuccessNotify OnPollUPnPSuccess;
  TOnPollUPnPErrorNotify OnPollUPnPError;
  // Fired on the UPnP poll's worker.
  TOnDiscoverOnLanNotify OnDiscoverOnLan;

  // Firmware 1.37 on for "CV47", always for "CV48".
  bool SupportDNSFeatures() const;
  // "HTTPS://host:port" or "HTTP://host:port" from IPAddress and WebPort.
  std::string URL() const;
  bool HasModuleAddress() const;

  // ---- the module frame ----
  void InitEEpromSize() override;
  TEEpromManager& GetJsonManager() const override;
  void FillModule() override;
  void UpdateModule() override;
  bool CopyJsonData(TDSMemoryStream* AFileSourceJson, TDSMemoryStream* ADeviceSourceJson) override;
  bool LoadFactoryDefault() override;
  bool PasteModuleProgramming(const TPanelModule* Module) override;
  void Assign(const netmsg::TPersistent& Source) override;

  int32_t LoadPIRParamsFactoryDefault();
  int32_t LoadServerParamsFactoryDefault();
  bool ModuleIsDifferent(const TPanelModule* Module) const;

  virtual void ResetPIRParams();
  virtual void ResetServerParams();
  virtual int32_t ParseServerParams(const nlohmann::json* Reply);
  virtual int32_t AddServerParams(nlohmann::ordered_json* Request) const;
  virtual void CopyServerParams(const std::string& Source, std::string& Dest) const;
  virtual int32_t RequestPingStatus();
  virtual int32_t RequestLogin();
  virtual int32_t RequestLogout();
  virtual bool RequestSessionExists();
  virtual bool RequestStatus();
  // 0 (keep polling), 1 (stop polling) or E_FAIL.
  virtual int32_t RequestUPnPParams();
  virtual int32_t RequestServerParams();
  virtual int32_t RequestServerConfig(const TCV47Module* ModuleToCompare);
  virtual int32_t RequestReceiverRegistration();
  virtual int32_t RequestUnregisterModule(const std::string& UserName, const std::string& Password);
  // The service's result-code texts; 0 when there is one, else E_FAIL (ErrorMsg empty).
  virtual int32_t GetHLCErrorDescription(int32_t ErrorCode, std::string& ErrorMsg) const;
  int32_t RequestInstallerInfo(const std::string& UserName, const std::string& Password, std::string& SiteID);
  // The site id whose "Modules" list this module's serial number, in an installer-information
  // reply; empty when none.
  std::string FindSiteID(const nlohmann::json& Reply) const;
  virtual int32_t ParseUPnPParams(const nlohmann::json* Reply);
  // Appends to Request a "Params" list of what differs from ModuleToCompare; the number of
  // entries (0, adding nothing, when either is missing).
  virtual int32_t AddChangedServerParams(nlohmann::ordered_json* Request, const TCV47Module* ModuleToCompare) const;
  virtual int32_t GetErrorDescription(int32_t ErrorCode, std::string& ErrorMsg) const;
  virtual bool GetErrorFromPost(int32_t ErrorCode) const;
  virtual std::string GetErrorSolution(int32_t ErrorCode) const;
  virtual bool IsCommunicationError(int32_t ErrorCode) const;

  void ServerParamsToText();
  void ServerParamsFromText();
  // The camera's parameter file in DirName: "CVCAM_" + serial number + ".cfgdata", mode
  // 0600, written through a temporary file renamed into place. E_FAIL when the folder
  // cannot be made or the serial number is no plain name.
  int32_t SaveServerParamsToFile(const std::string& DirName) const;
  // E_FAIL for a missing file, one over 1 MiB, another extension, a name without this
  // module's serial number, or text that is no JSON object.
  int32_t LoadServerParamsFromFile(const std::string& FileName);

  // ---- the web API framework ----
  // The operations return 0 at once (E_FAIL when no worker can start) and report on the
  // main thread.
  int32_t Login(std::function<void()> OnComplete, TCameraErrorCallback OnError);
  int32_t GetStatus(std::function<void(TCV47Module* Sender, bool Value)> OnComplete,
                    TCameraSenderErrorCallback OnError);
  int32_t CloseServerSession();
  int32_t Ping(std::function<void(int32_t Result)> OnComplete, TCameraErrorCallback OnError);
  int32_t ReadServerParams(std::function<void(TCV47Module* Sender, const std::string& ServerParams)> OnComplete,
                           TCameraSenderErrorCallback OnError);
  // ModuleToCompare (may be nullptr) must outlive the worker.
  int32_t WriteServerParams(std::function<void(TCV47Module* Sender)> OnComplete, TCameraSenderErrorCallback OnError,
                            const TCV47Module* ModuleToCompare);
  int32_t RegisterToReceiver(std::function<void()> OnComplete, TCameraErrorCallback OnError);
  int32_t PingIPAddress(const std::string& IPAddress, std::function<void(TCV47Module* Sender, bool Replied)> OnComplete,
                        TCameraSenderErrorCallback OnError);
  // E_FAIL, starting nothing, when neither interface has UPnP enabled.
  int32_t PollUPnPStatus(TUPnPCompleteCallback OnComplete, TCameraErrorCallback OnError);
  // 1 when no interface is being polled; otherwise PollUPnPStatus reporting through
  // OnPollUPnPSuccess and OnPollUPnPError.
  int32_t ValidateUPNPStatus();
  int32_t UnregisterFromHLC(const std::string& UserName, const std::string& Password,
                            std::function<void(TCV47Module* Sender)> OnComplete, TCameraSenderErrorCallback OnError);
  int32_t GetSiteIDFromHLC(const std::string& UserName, const std::string& Password,
                           std::function<void(TCV47Module* Sender, const std::string& SiteID)> OnComplete,
                           TCameraSenderErrorCallback OnError);
  // Queue the read (write) of the module's memory at the panel through the site services;
  // E_FAIL when there is nothing to address.
  int32_t ReadModuleDataFromPanel();
  int32_t WriteModuleDataToPanel();
  int32_t PhysicalModuleParamsChanged(int32_t ParamsVersion, TOnModuleParamsChangedNotify OnChanged,
                                      TOnModuleLoginFailNotify OnFail);
  int32_t AbortServerOperation();
  int32_t ServerThreadCount() const { return FThreadList->Count(); }
  TThreadListEx& ThreadList() { return *FThreadList; }
  void SetModuleOnline(bool Online);
  void SetLastError(int32_t Code, const std::string& Text);
  // The polling timer's handler (main thread).
  void OnPollingTimer();
  bool PollingTimerEnabled() const;

 public:
  // What one request differs in: its path, read time-out, codes and texts.
  struct TRequestSpec;
  // The failure caught by the calling worker as (code, text); AddressRows: whether the
  // operation maps an unusable address to its own texts.
  static std::pair<int32_t, std::string> MapFailure(std::exception_ptr Failure, bool AddressRows);

 protected:
  // Steps 1 to 7 of a request: the reply parsed, or the request's exception.
  nlohmann::json SendRequest(const TRequestSpec& Spec, nlohmann::ordered_json& Body);
  [[noreturn]] void Raise(const TRequestSpec& Spec, int32_t Code, const std::string& Message) const;
  // Runs Work on a worker; failures map to (code, text) as the worker table says.
  int32_t StartWorker(std::function<void()> Work);
  void HandleError(int32_t Code, const std::string& Text, const TCameraErrorCallback& OnError);
  void HandleError(int32_t Code, const std::string& Text, const TCameraSenderErrorCallback& OnError);
  void HandleKeepAliveResult(TCV47Module* Sender, bool Value);
  void HandleKeepAliveError(TCV47Module* Sender, int32_t ErrorCode, const std::string& ErrorMsg);
  void StartPolling();
  void StopPolling(bool RemoveHandler);
  // The UPnP poll's loop, on its worker.
  void RunUPnPPoll(const TUPnPCompleteCallback& OnComplete, const TCameraErrorCallback& OnError);
  int32_t TransferModuleDataAtPanel(bool Write);

  template <class T>
  T Locked(const T& Field) const {
    std::lock_guard lock(FLock);
    return Field;
  }
  template <class T>
  void StoreLocked(T& Field, const T& Value) {
    std::lock_guard lock(FLock);
    Field = Value;
  }
  // The setter rule under the lock: a different value is stored, then PropertyChanged.
  template <class T>
  void Store(T& Field, const T& Value) {
    bool changed = false;
    {
      std::lock_guard lock(FLock);
      if (!(Field == Value)) {
        Field = Value;
        changed = true;
      }
    }
    if (changed) PropertyChanged();
  }

  std::string FModuleType = "CV47";
  // Guards what the workers write; the newer model keeps its session id and key under it too.
  mutable std::mutex FLock;
  std::string FSessionKey;
  bool FLoggedIn = false;
  int32_t FPartitionNo = 1;
  int32_t FRegistrationStatusCode = 0;
  std::string FRegistrationStatusDescription;
  // The wired DNS texts as stored (empty for "0.0.0.0").
  std::string StoredEth0DNS(bool Primary) const { return Locked(Primary ? FEth0PrimaryDNS : FEth0SecondaryDNS); }

 private:
  struct TParamRow;
  static const std::vector<TParamRow>& ParamRows();
  // Stores a parameter's JSON value into its field when the types agree (FLock held).
  void StoreParam(const TParamRow& Row, const nlohmann::json& Value);
  // Every listed parameter that Wanted (all when empty) takes, under FLock.
  void StoreListedParams(const nlohmann::json& List, const std::function<bool(const std::string&)>& Wanted);
  // The PIR options, contacts and receiver settings (both locks held).
  void CopyProgramming(const TCV47Module& Source);
  void StoreDNS(std::string& Field, const std::string& Value);
  void ResetServerFields();

  std::string FServerParams0, FServerParams1;
  std::string FDeveloperKey, FUserCode, FServerPassword;
  int32_t FUserID = 0;
  bool FUseHTTPS = false;
  int32_t FServerParametersVersion = 0;
  bool FPIRLedON = true;
  int32_t FPIRSensitivity = 2;
  uint8_t FPIRSecurityLevel = 0;
  uint8_t FPIRReset = 0;
  std::string FInstallerEmailAddress, FInstallerPhoneNo, FInstallerName, FCMSPhoneNo, FCMSName, FCMSEmailAddress;
  bool FReportingEnabled = false;
  std::string FReceiverIPAddress = "0.0.0.0";
  int32_t FReceiverIPPort = 0;
  std::string FReceiverPassword;
  std::string FReceiverAccountNo;
  int32_t FReceiverProfileID = 255;
  int32_t FWLan0DataPort = 0;
  int32_t FWLan0HTTPPort = 80;
  bool FWLan0DHCPEnabled = true;
  std::string FWLan0IPAddress = "0.0.0.0", FWLan0Gateway, FWLan0Netmask = "255.255.255.255", FWLan0SSID = "Halvion";
  std::string FWLan0PassPhrase, FWLan0PrimaryDNS = "0.0.0.0", FWLan0SecondaryDNS = "0.0.0.0";
  bool FWLan0UPnPEnabled = false;
  std::string FWLan0UPnPStatus;
  int32_t FPreferedInterface = 0;
  bool FEth0UPnPEnabled = false;
  std::string FEth0UPnPStatus;
  int32_t FEth0UPnPStatusCode = -1;
  bool FUPnPStatusReceived = false;
  std::atomic<bool> FPollEth0UPnPStatus{false}, FPollWLan0UPnPStatus{false};
  int32_t FEth0DataPort = 0, FEth0HTTPPort = 80, FEth0HTTPSPort = 443;
  bool FEth0DHCPEnabled = true;
  std::string FEth0IPAddress = "0.0.0.0", FEth0Gateway, FEth0Netmask = "255.255.255.255", FEth0SiteName;
  bool FPollHLC = false;
  std::string FEth0PrimaryDNS, FEth0SecondaryDNS;  // stored empty for "0.0.0.0"
  int32_t FLastErrorCode = 0;
  std::string FLastErrorMsg;
  int32_t FModuleInfoParamsVersion = -1;
  std::string FLAN_HTTPSPortString, FLAN_HTTPPortString, FWAN_IPString, FWAN_HTTPSPortString, FLAN_IPString,
      FWAN_HTTPPortString, FLAN_LastStatusMsg, FWAN_LastStatusMsg, FMACAddress, FSiteID;
  bool FIsModuleOnline = false;

  TOnModuleParamsChangedNotify FOnModuleParamsChangedNotify;
  TOnModuleLoginFailNotify FOnModuleLoginFail;
  std::unique_ptr<TModuleTimer> FPollingTimer;  // made on the main thread when first armed
  bool FPollingHandlerInstalled = false;        // main thread only
  std::unique_ptr<TThreadListEx> FThreadList;
};

// Enters CreateCV47Module and CreateCV48Module in ModuleFactories(), registers both classes
// and builds CV47ModuleMapTable. After RegisterModuleHolders().
void RegisterCameraModules();

// "%s" in Template replaced by the values in order.
std::string FormatCameraText(const char* Template, std::initializer_list<std::string> Values);
// Whole seconds from 1970-01-01 00:00 to the workstation's local date and time, counted as
// if it were UTC (what the cameras expect).
int64_t CameraTimeStamp();
// A serial number as the cameras compare it: trimmed of blanks, upper case.
std::string CameraSerialKey(const std::string& Serial);
// Text without the characters 0 to 32 at either end.
std::string TrimCameraControls(const std::string& Text);

// The DNS normalization of the comparisons: four parts of digits as numbers, else "0.0.0.0".
std::string NormalizeIPAddress(const std::string& Text);

}  // namespace panel
