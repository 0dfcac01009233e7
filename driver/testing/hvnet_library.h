// libHVNET.so as a host program meets it: loaded with dlopen and each of its exports found
// by its plain name, typed by its declaration in hvnet_exports.h. Plain C++ without a test
// framework, so that the small hosts in tools/ use it as well as the tests.
#pragma once

#include <string>
#include <vector>

#include "driver/exports/hvnet_exports.h"

// Every export of the library, in the order of hvnet_exports.h.
#define HVNET_EXPORTS(X) \
  X(InitHVNETDriver) X(InitHVNETDriverEx) X(FreeHVNETDriver) X(StartHVNET) X(StopHVNET) \
  X(ConfigureMemoryLog) X(ConfigureFileLog) X(ConfigureACCFile) X(ConfigureHVNETPassword) \
  X(ConfigureHVNETBackupSettings) X(ConfigureHVNETVideoDownloadSettings) \
  X(ConfigureSecurityProfile) X(ConfigureSecurityProfileEx) X(DeleteSecurityProfileEx) \
  X(ConfigureReceiverEvent) X(ConfigureWAN) X(ConfigureGPRSModem) \
  X(ConfigureGPRSModemInitStrings) X(ConfigureOutputDevice) X(ConfigureCMSDevice) X(StartOutput) \
  X(StopOutput) X(StartCMS) X(StopCMS) X(StartWAN) X(StartSMSModem) X(GetGPRSSignalStrength) \
  X(SendSMSString) X(InsertAccount) X(InsertSMSAccount) X(InsertAccounts) X(InsertSMSAccounts) X(DeleteAccount) \
  X(DeleteSMSAccount) \
  X(ClearAccountList) X(UnregisterAccount) X(InitAccountUpdate) X(GetRegisteredAccount) \
  X(GetRegisteredAccountCount) X(GetRegisteredAccountEx) X(GetRegisteredAccountFromID) \
  X(BackupAccounts) X(RestoreAccounts) X(ImportNRX840Accounts) X(ImportNRX840AccountOverwrite) \
  X(ImportNRX840AccountCancel) X(GetEvent) X(GetEventEx) X(GetEventWaitForStatus) \
  X(UpdateEventStatus) X(UpdateEventStatusEx) X(InsertInternalEvent) X(ReinsertEvent) \
  X(GetFileManagerEventGUID) X(RemoveFileManager) X(CMSGetLoginRequest) X(CMSGetLogoutRequest) \
  X(CMSGetConnectRequest) X(CMSGetDisconnectRequest) X(CMSGetAreaCommandRequest) \
  X(CMSGetZoneCommandRequest) X(CMSGetPGMCommandRequest) X(CMSGetDoorCommandRequest) \
  X(CMSGetLiveStreamingCommandRequest) X(CMSGetVideoFilesCommandRequest) \
  X(CMSGetReadPanelInfoRequest) X(CMSGetWritePanelInfoRequest) X(CMSGetPanelUserRequest) \
  X(CMSGetReceiverOperatorRequest) X(CMSGetReceiverSettingsRequest) \
  X(CMSGetReceiverProfileRequest) X(CMSGetReceiverAccountRequest) X(CMSSendLoginRequestReply) \
  X(CMSSendLogoutRequestReply) X(CMSSendConnectRequestReply) X(CMSSendDisconnectRequestReply) \
  X(CMSSendAreaCommandRequestReply) X(CMSSendZoneCommandRequestReply) \
  X(CMSSendPGMCommandRequestReply) X(CMSSendDoorCommandRequestReply) \
  X(CMSSendLiveStreamingCommandRequestReply) X(CMSSendVideoFilesCommandRequestReply) \
  X(CMSSendReadPanelInfoRequestReply) X(CMSSendWritePanelInfoRequestReply) \
  X(CMSSendPanelUserRequestReply) X(CMSSendReceiverOperatorRequestReply) \
  X(CMSSendReceiverSettingsRequestReply) X(CMSSendReceiverProfileRequestReply) \
  X(CMSSendReceiverAccountRequestReply) X(CMSIsPasswordLoginRequestValid)

namespace hvnet_test {

class HvnetLibrary {
 public:
  // Loads the library at `path` (RTLD_NOW | RTLD_LOCAL) and looks up every export. The
  // library is never unloaded: the driver's threads and queued work may outlive the object.
  explicit HvnetLibrary(const std::string& path);
  HvnetLibrary(const HvnetLibrary&) = delete;
  HvnetLibrary& operator=(const HvnetLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Why the library could not be loaded ("" when it was).
  const std::string& Error() const { return error_; }
  // The exports that the loaded library lacks, by name.
  std::vector<std::string> Missing() const;
  // A symbol of the library by name; nullptr when it has none or is not loaded.
  void* Symbol(const char* name) const;

  // The names of all exports, in the order of hvnet_exports.h.
  static const std::vector<const char*>& ExportNames();

#define HVNET_EXPORT_MEMBER(name) decltype(&::name) name = nullptr;
  HVNET_EXPORTS(HVNET_EXPORT_MEMBER)
#undef HVNET_EXPORT_MEMBER

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// libHVNET.so of this build, loaded once for the whole program (the tests' library).
const HvnetLibrary& Exports();

}  // namespace hvnet_test
