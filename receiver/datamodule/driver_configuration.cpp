// The driver's start and configuration from the receiver settings, in the driver's fixed
// order. The driver answers each channel configuration with a thread message, on which the
// host starts that channel (driver_messages.cpp). The results of the configuration calls
// are not examined: the driver's failures show as missing replies and its own log lines.
#include <cstring>
#include <string>

#include "platform/text_utf16.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

namespace {

constexpr uint8_t kSMSProfileID = 255;
constexpr uint8_t kVideoVerificationProfileID = 254;

int32_t Length16(const std::u16string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

// The driver's record of one receiver-event definition: the first three characters of its
// report code, one byte each (the low byte), zero-padded when shorter.
TReceiverEventStruct ReceiverEventRecord(const TReceiverEvent& Definition) {
  TReceiverEventStruct record;
  std::memset(&record, 0, sizeof record);
  record.ID = Definition.ID;
  const std::u16string code = platform::Utf8ToUtf16(Definition.ReportCID());
  for (size_t i = 0; i < sizeof record.event_code && i < code.size(); ++i)
    record.event_code[i] = static_cast<uint8_t>(code[i] & 0xFF);
  record.Reportable = Definition.Reported() ? 1 : 0;
  return record;
}

void TDMHalvionReceiver::UpdateHVNETDriver() {
  AutoReconnectOutput = false;
  // The driver keeps no account file of its own: the accounts come from the database.
  FDriver.InitHVNETDriverEx(HostThreadID(), 0, 0);
  FDriverInitialised = true;
  ConfigureHVNET();
  ApplyDefaultPanelIPPasswords();
  if (Slots.ConfigureProxyServer) Slots.ConfigureProxyServer(*this);
  if (Slots.ConfigureFTPServer) Slots.ConfigureFTPServer(*this);
}

void TDMHalvionReceiver::ConfigureIPRLogSystem() {
  const THVXReceiverSettings& s = *FHVXReceiverSettings;
  TMemoryLogParameters memoryLog{};
  memoryLog.CommonLogParams.Enable = s.MemLogEnabled ? 1 : 0;
  memoryLog.CommonLogParams.LogLevel = s.Loglevel;
  FDriver.ConfigureMemoryLog(&memoryLog);
  TFileLogParameters fileLog{};
  fileLog.CommonLogParams.Enable = s.FileLogEnabled ? 1 : 0;
  fileLog.CommonLogParams.LogLevel = s.Loglevel;
  fileLog.MaxDiskSize = s.LogMaxDiskSize;
  fileLog.FileLifeTime = s.LogLifeTime;
  fileLog.FileInterval = s.FileInterval;
  const std::u16string folder = platform::Utf8ToUtf16(s.LogFileDir);
  FDriver.ConfigureFileLog(&fileLog, folder.c_str());
}

void TDMHalvionReceiver::ConfigureHVNET() {
  THVXReceiverSettings& s = *FHVXReceiverSettings;
  // 1. Logs.
  ConfigureIPRLogSystem();
  // 2. The receiver password (deciphered only for this call).
  {
    const std::u16string password = platform::Utf8ToUtf16(s.IPRPassword());
    FDriver.ConfigureHVNETPassword(password.c_str(), Length16(password));
  }
  // 3. Video downloads.
  const std::u16string videoFolder = platform::Utf8ToUtf16(s.VideoDownloadLocation);
  FDriver.ConfigureHVNETVideoDownloadSettings(videoFolder.c_str());
  // 4. The receiver-event definitions, in list order.
  const TReceiverEventList& definitions = s.ReceiverEventList();
  for (int i = 0; i < definitions.Count(); ++i) {
    const TReceiverEvent* definition = definitions.GetItem(i);
    if (definition == nullptr) continue;
    const TReceiverEventStruct record = ReceiverEventRecord(*definition);
    FDriver.ConfigureReceiverEvent(&record);
  }
  // 5. The file-lifetime thread.
  if (Slots.ConfigureFileLifeTime) Slots.ConfigureFileLifeTime(*this);
  // 6. Stop the driver's service; every account is unknown until it reports again.
  Stop();
  // 7 to 10. The channels; a record the settings cannot build skips its channel.
  ConfigureOutput();
  ConfigureCMS();
  ConfigureWANs();
  ConfigureSMSModem();
  // 11. Without central-station input no central-station operator stays logged in.
  if (!s.CMSInputEnabled) {
    FCMSSessionOperatorID = -1;
    if (Events.OnCMSLogout) Events.OnCMSLogout(*this, CurrentOperatorID());
  }
}

bool TDMHalvionReceiver::Stop() {
  FDriver.StopHVNET();
  SetAllAccountsStatusUnknown();
  return true;
}

void TDMHalvionReceiver::ConfigureOutput() {
  TOutputDevice_Parameters record{};
  if (FHVXReceiverSettings->OutputDeviceParamsToStruct(record) >= 0)
    FDriver.ConfigureOutputDevice(&record);
}

void TDMHalvionReceiver::ConfigureCMS() {
  TOutputDevice_Parameters record{};
  if (FHVXReceiverSettings->CMSParamsToStruct(record) >= 0) FDriver.ConfigureCMSDevice(&record);
}

void TDMHalvionReceiver::ConfigureWANs() {
  TWAN_Parameters record{};
  if (FHVXReceiverSettings->WANParamsToStruct(record) >= 0) FDriver.ConfigureWAN(&record);
}

void TDMHalvionReceiver::ConfigureSMSModem() {
  TGPRSModem_Parameters record{};
  if (FHVXReceiverSettings->GPRSModemParamsToStruct(record) < 0) return;
  FDriver.ConfigureGPRSModem(&record);
  const std::u16string init = platform::Utf8ToUtf16(FHVXReceiverSettings->GPRSModemConfigString);
  FDriver.ConfigureGPRSModemInitStrings(init.c_str(), Length16(init));
}

void TDMHalvionReceiver::SendProfileToDriver(const THVXReceiverProfile& Profile) {
  TSecurityProfileEx record{};
  if (Profile.SaveAsStructure(record) >= 0) FDriver.ConfigureSecurityProfileEx(&record);
}

void TDMHalvionReceiver::PrepareSMSProfileChangedNotification(uint8_t EventTimeout) {
  TSecurityProfileEx record{};
  record.ProfileID = kSMSProfileID;
  record.PollingInterval = 65535;
  record.PollingRetries = 3;
  record.PollingRetryTimeout = 20;
  record.SupervisionTimeOut = 65535;
  record.EventTimeOut = EventTimeout;
  record.EventRetries = 3;
  FDriver.ConfigureSecurityProfileEx(&record);
}

void TDMHalvionReceiver::PrepareOQ50PProfileChangedNotification() {
  TSecurityProfileEx record{};
  record.ProfileID = kVideoVerificationProfileID;
  FDriver.ConfigureSecurityProfileEx(&record);
}

void TDMHalvionReceiver::CleanUpVideoFiles() {
  if (Slots.CleanUpVideoFiles) Slots.CleanUpVideoFiles(*this);
}

}  // namespace receiver
