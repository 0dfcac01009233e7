// The driver exports the data module calls, as one table of function pointers. The
// program uses the exports of the linked libHVNET.so (HVNETDriver()); a test puts a
// recording stand-in in their place to see the calls and their records.
#pragma once

#include "driver/exports/hvnet_exports.h"

namespace receiver {

// Every export the data module calls; declared types of hvnet_exports.h.
#define HRVS_DATAMODULE_DRIVER_CALLS(X)                                                      \
  X(InitHVNETDriverEx) X(FreeHVNETDriver) X(StopHVNET) X(ConfigureMemoryLog)                \
  X(ConfigureFileLog) X(ConfigureHVNETPassword) X(ConfigureHVNETVideoDownloadSettings)      \
  X(ConfigureReceiverEvent) X(ConfigureSecurityProfileEx) X(DeleteSecurityProfileEx) X(ConfigureOutputDevice) \
  X(ConfigureCMSDevice) X(ConfigureWAN) X(ConfigureGPRSModem) X(ConfigureGPRSModemInitStrings) \
  X(StartOutput) X(StopOutput) X(StartCMS) X(StopCMS) X(StartWAN) X(StartSMSModem)          \
  X(GetRegisteredAccountFromID) X(ImportNRX840Accounts) X(ImportNRX840AccountCancel) X(ImportNRX840AccountOverwrite) \
  X(InsertInternalEvent) X(InsertAccount) X(InsertSMSAccount) X(DeleteAccount) X(DeleteSMSAccount)  \
  X(InitAccountUpdate) X(GetGPRSSignalStrength) X(SendSMSString)                   \
  X(GetEventWaitForStatus) X(UpdateEventStatusEx) X(GetFileManagerEventGUID) X(RemoveFileManager) \
  X(ReinsertEvent)

struct THVNETDriverApi {
#define HRVS_DRIVER_CALL_MEMBER(name) decltype(&::name) name = nullptr;
  HRVS_DATAMODULE_DRIVER_CALLS(HRVS_DRIVER_CALL_MEMBER)
#undef HRVS_DRIVER_CALL_MEMBER
};

// The exports of libHVNET.so that the program links.
const THVNETDriverApi& HVNETDriver();

}  // namespace receiver
