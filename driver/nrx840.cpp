#include "driver/nrx840.h"

#include <cstring>
#include <memory>

#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "halvion_network/hn_manager.h"
#include "platform/folders.h"
#include "platform/text_utf16.h"

namespace {

// The receiver singleton: created by the first initialisation, freed by FreeHVNET.
std::atomic<TNRX840*> gReceiver{nullptr};

}  // namespace

TNRX840* ReceiverSingleton() { return gReceiver.load(); }

// ---------------------------------------------------------------------------------------
// Life

TNRX840::TNRX840() {
  // The state-machine thread (owner of every library manager, heart beat, output test and
  // acknowledgement timers) and the monitoring thread start here once the channels and the
  // supervision exist; the lists, the cipher adapter and the CMS queue are created with them.
  fUseACCStorage = true;
  fNextEventId = 0;
}

TNRX840::~TNRX840() {
  // Stopping and joining the two threads, then releasing the lists and deleting the WAN and
  // modem managers, belongs here once they exist.
}

void InitHVNET(uint32_t ClientThreadID) {
  DriverLog(kLogLevelInfo, "InitHVNET: BEGIN");
  if (gReceiver.load() == nullptr) gReceiver.store(new TNRX840());
  TNRX840* receiver = gReceiver.load();
  receiver->fClientThreadID = ClientThreadID;
  receiver->fUseACCStorage = true;
  receiver->LoadAccountsFromFile(GetAccountFilePath());
  DriverLog(kLogLevelInfo, "InitHVNET: END");
}

void InitHVNETEx(uint32_t ClientThreadID, bool UseACCStorage, int32_t NextEventId) {
  DriverLog(kLogLevelInfo, "InitHVNET: BEGIN");
  if (gReceiver.load() == nullptr) gReceiver.store(new TNRX840());
  TNRX840* receiver = gReceiver.load();
  receiver->fClientThreadID = ClientThreadID;
  receiver->fUseACCStorage = UseACCStorage;
  {
    std::lock_guard guard(receiver->CS);
    receiver->fNextEventId = NextEventId;
  }
  if (receiver->fUseACCStorage) receiver->LoadAccountsFromFile(GetAccountFilePath());
  DriverLog(kLogLevelInfo, "InitHVNET: END");
}

void FreeHVNET() {
  DriverLog(kLogLevelInfo, "FreeHVNET: BEGIN");
  if (TNRX840* receiver = gReceiver.load()) {
    receiver->SaveAccountsToFile(GetAccountFilePath());
    // Freed whether or not the save succeeded.
    gReceiver.store(nullptr);
    delete receiver;
  }
  DriverLog(kLogLevelInfo, "FreeHVNET: END");
}

// ---------------------------------------------------------------------------------------
// Posting to the host

void TNRX840::PostHostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message >= HVNET_HOST_RESERVED_FIRST && message <= HVNET_HOST_RESERVED_LAST) return;
  // A message that cannot be delivered is lost; the driver goes on.
  (void)platform::PostThreadMessage(fClientThreadID.load(), message, wParam, lParam);
}

void TNRX840::ForwardActivityNotification(const platform::ThreadMessage& msg) {
  if (fClientThreadID.load() == HVNET_NO_ACTIVITY_THREAD) return;
  if (msg.message == WM_HN_MANAGER_TX)
    PostHostMessage(WM_ChannelTransmit, msg.wParam, msg.lParam);
  else if (msg.message == WM_HN_MANAGER_RX)
    PostHostMessage(WM_ChannelReceive, msg.wParam, msg.lParam);
}

// ---------------------------------------------------------------------------------------
// Operations whose subjects are not in place yet. Each answers as the driver does when the
// account, event, profile, channel or request asked for does not exist.

void TNRX840::StopHVNET() {}

void TNRX840::ConfigureHVNETPassword(const char16_t*, int32_t) {}
void TNRX840::ConfigureHVNETBackupSettings(const char16_t*) {}
void TNRX840::ConfigureHVNETVideoDownloadSettings(const char16_t*) {}
void TNRX840::ConfigureSecurityProfile(const TSecurityProfile*) {}
void TNRX840::ConfigureSecurityProfileEx(const TSecurityProfileEx*) {}
void TNRX840::DeleteSecurityProfileEx(int32_t) {}
void TNRX840::ConfigureReceiverEvent(const TReceiverEventStruct*) {}

void TNRX840::ConfigureWAN(const TWAN_Parameters*) {}
void TNRX840::ConfigureGPRSModem(const TGPRSModem_Parameters*) {}
void TNRX840::ConfigureGPRSModemInitStrings(const char16_t*, int32_t) {}
void TNRX840::ConfigureOutputDevice(const TOutputDevice_Parameters*) {}
void TNRX840::ConfigureCMSDevice(const TOutputDevice_Parameters*) {}
void TNRX840::StartOutput() {}
void TNRX840::StopOutput() {}
void TNRX840::StartCMS() {}
void TNRX840::StopCMS() {}
void TNRX840::StartWAN() {}
void TNRX840::StartSMSModem() {}
int32_t TNRX840::GetGPRSSignalStrength() { return HVNET_E_FAIL; }
int32_t TNRX840::SendSMSString(const TSMSStringRecord*) { return HVNET_E_FAIL; }

int32_t TNRX840::InsertAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType) {
  if (Account == nullptr) {
    DriverLogFormat(kLogLevelError, "InsertAccount %08X",
                    static_cast<uint32_t>(E_HVNET_NULL_ACCOUNT_RECORD));
    return E_HVNET_NULL_ACCOUNT_RECORD;
  }
  return HVNET_E_FAIL;
}

int32_t TNRX840::DeleteAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType) {
  if (Account == nullptr) {
    DriverLogFormat(kLogLevelError, "DeleteAccount %08X",
                    static_cast<uint32_t>(E_HVNET_NULL_ACCOUNT_RECORD));
    return E_HVNET_NULL_ACCOUNT_RECORD;
  }
  return HVNET_S_OK;  // no account matches
}

int32_t TNRX840::ClearAccountList() { return HVNET_S_OK; }
void TNRX840::UnregisterAccount(const TRegisteredAccount*) {}
void TNRX840::InitAccountUpdate(const TRegisteredAccount*, uint8_t) {}
int32_t TNRX840::GetRegisteredAccount(TRegisteredAccount*) { return HVNET_E_FAIL; }
int32_t TNRX840::GetRegisteredAccountCount() { return 0; }
int32_t TNRX840::GetRegisteredAccountEx(TRegisteredAccountEx*, int32_t) { return HVNET_E_FAIL; }
int32_t TNRX840::GetRegisteredAccountFromID(TRegisteredAccountInfo*, int32_t) {
  return HVNET_E_FAIL;
}

int32_t TNRX840::BackupAccounts() { return E_HVNET_BACKUP_DIR_NOT_FOUND; }

int32_t TNRX840::RestoreAccounts(const char16_t* BackupFile) {
  if (!platform::FileExists(platform::Utf16zToUtf8(BackupFile))) return E_HVNET_FILE_NOT_FOUND;
  return HVNET_E_FAIL;
}

int32_t TNRX840::ImportNRX840Accounts(const char16_t* ImportFile) {
  if (!platform::FileExists(platform::Utf16zToUtf8(ImportFile))) return E_HVNET_FILE_NOT_FOUND;
  return HVNET_E_FAIL;
}

int32_t TNRX840::ImportNRX840AccountOverwrite(bool, bool) { return HVNET_S_OK; }
int32_t TNRX840::ImportNRX840AccountCancel() { return HVNET_S_OK; }
int32_t TNRX840::LoadAccountsFromFile(const std::string&) { return HVNET_S_OK; }
int32_t TNRX840::SaveAccountsToFile(const std::string&) { return HVNET_S_OK; }

int32_t TNRX840::GetEvent(TReportingEvent*) { return E_HVNET_EVENT_NOT_FOUND; }
int32_t TNRX840::GetEventWithStatus(TReportingEventWithStatus*) {
  return E_HVNET_EVENT_NOT_FOUND;
}
int32_t TNRX840::UpdateEventStatus(int32_t, TGUID*, uint8_t*, double*) { return HVNET_E_FAIL; }
void TNRX840::InsertInternalEvent(int32_t, int32_t, const uint8_t*) {}
void TNRX840::ReinsertEvent(const TReportingEventWithStatus*) {}

int32_t TNRX840::GetFileManagerEventGUID(int32_t, TGUID*) { return HVNET_E_FAIL; }
int32_t TNRX840::RemoveFileManager(int32_t) { return HVNET_E_FAIL; }

int32_t TNRX840::CMSGetRequest(const char* logName, uint32_t, void*) {
  // No request is queued yet.
  DriverLog(kLogLevelError, std::string(logName) + " - Message not found");
  return HVNET_E_FAIL;
}

int32_t TNRX840::CMSSendReply(const char*, const void*) {
  return HVNET_E_FAIL;  // no CMS device
}

int32_t TNRX840::CMSIsPasswordLoginRequestValid(int32_t, const uint8_t*,
                                                const TCMSLoginRequestRecord*) {
  return HVNET_E_FAIL;
}
