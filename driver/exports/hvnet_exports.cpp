// The exports of libHVNET.so apart from the CMS family: each a thin frame around the
// TNRX840 operation of the same name.
#include "driver/exports/hvnet_exports.h"

#include <cstring>

#include "driver/driver_settings.h"
#include "driver/exports/export_frame.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/text_utf16.h"

using namespace hvnet;

namespace {

// Looks at bits 0 to 7 only and ignores the rest: 0x00000002 gives true, 0x00000100 gives false.
// The exports that take a flag as a uint32_t pass it through here, so stray upper bytes in the
// argument cannot turn a false flag into true.
bool LowByte(uint32_t value) { return (value & 0xFF) != 0; }

// The fields an event fetch fills are cleared first; the others stay as the caller set them.
void PrepareEventRecord(TReportingEvent& event) {
  // A host that reuses one record would otherwise still see the previous event's values here when
  // a fetch fills nothing. Each sizeof covers its whole field only while that member is an array;
  // with a pointer member it would give the size of the pointer.
  event.FormatID = 0;
  std::memset(event.MACAddress, 0, sizeof event.MACAddress);
  std::memset(event.RawEvent, 0, sizeof event.RawEvent);
  std::memset(event.OQ50PURLData, 0, sizeof event.OQ50PURLData);
}

// GetEventEx and GetEventWaitForStatus: the end line carries the result, on every path.
template <class F>
int32_t EventFetchFrame(const char* name, F&& op) noexcept {
  // Stands in for Frame, whose END line carries no result and is skipped without the driver. An
  // exception from op still leaves through Guarded, which logs its text and returns HVNET_E_FAIL.
  return Guarded(name, [&]() -> int32_t {
    LogBegin(name);
    int32_t result = HVNET_E_FAIL;
    // The hold lives to the end of this if/else, so it is already released when the end line is
    // written. Without the driver, result keeps its starting value HVNET_E_FAIL.
    if (TReceiverUse receiver; receiver)
      result = op(*receiver);
    else
      LogNotInitialized(name);
    // The cast is there because %X expects an unsigned value; a result of -1, for example, is
    // printed as FFFFFFFF.
    DriverLogFormat(kLogLevelInfo, "%s: END Result = %08X", name, static_cast<uint32_t>(result));
    return result;
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Driver life

HVNET_API void InitHVNETDriver(uint32_t ClientThreadID) {
  // Only Guarded is used, since the other frames need a driver that already exists. The log line
  // follows the call, so it appears only when InitHVNET returned without an exception; the host
  // gets no result either way.
  Guarded("InitHVNETDriver", [&] {
    InitHVNET(ClientThreadID);
    DriverLog(kLogLevelInfo, "InitHVNETDriver");
  });
}

HVNET_API void InitHVNETDriverEx(uint32_t ClientThreadID, uint32_t UseACCStorage,
                                 int32_t NextEventId) {
  Guarded("InitHVNETDriverEx", [&] {
    InitHVNETEx(ClientThreadID, LowByte(UseACCStorage), NextEventId);
    DriverLog(kLogLevelInfo, "InitHVNETDriverEx");
  });
}

// Stops the channels under a hold, gives the hold up, then frees the driver. Merging the two steps
// into one scope would make FreeHVNET wait for the hold of its own caller.
HVNET_API bool FreeHVNETDriver(void) {
  Guarded("FreeHVNETDriver", [&] {
    LogBegin("FreeHVNETDriver");
    bool initialised = false;
    {
      // Released before the driver is freed: freeing waits for every hold on it.
      TReceiverUse receiver;
      // The flag carries the answer out of the block, because receiver no longer exists when
      // FreeHVNET is called. If StopHVNET throws, control goes straight to Guarded and FreeHVNET
      // is not reached.
      if (receiver) {
        initialised = true;
        receiver->StopHVNET();
      }
    }
    if (initialised) FreeHVNET();
    LogEnd("FreeHVNETDriver");
  });
  // Reached on every path, also without a driver or after a caught exception, so the value does
  // not tell the host whether anything was freed.
  return true;
}

HVNET_API void StartHVNET(void) {
  // Each channel starts as its own export does, lines included.
  FrameQuiet("StartHVNET", [](TNRX840&) {
    // These are the exports, not the TNRX840 methods. Each takes its own hold inside the outer
    // one, so TReceiverUse has to allow nested holds on one thread. Each also catches its own
    // exceptions, so a failure in StartOutput does not keep StartWAN and StartSMSModem from
    // running. The CMS channel is not part of this; it needs StartCMS.
    StartOutput();
    StartWAN();
    StartSMSModem();
  });
}

HVNET_API void StopHVNET(void) {
  FrameQuiet("StopHVNET", [](TNRX840& r) { r.StopHVNET(); });
}

// ---------------------------------------------------------------------------------------
// Log and account-file settings (with or without the driver)

HVNET_API int32_t ConfigureMemoryLog(const TMemoryLogParameters* Params) {
  return Guarded("ConfigureMemoryLog", [&]() -> int32_t {
    LogBegin("ConfigureMemoryLog");
    // This early return leaves a BEGIN line without its END in the log, and the current settings
    // stay as they are.
    if (Params == nullptr) return HVNET_E_FAIL;
    SetMemoryLogParameters(*Params);
    LogEnd("ConfigureMemoryLog");
    return HVNET_S_OK;
  });
}

HVNET_API int32_t ConfigureFileLog(const TFileLogParameters* Params, const char16_t* LogDir) {
  return Guarded("ConfigureFileLog", [&]() -> int32_t {
    LogBegin("ConfigureFileLog");
    if (Params == nullptr) return HVNET_E_FAIL;
    std::string folder = platform::Utf16zToUtf8(LogDir);
    int32_t result = HVNET_S_OK;
    // An empty path is refused before the folder is looked up. On refusal the earlier file-log
    // settings stay in force, and the separate result code lets the host tell a bad folder from
    // null Params.
    if (!folder.empty() && platform::FolderExists(folder)) {
      SetFileLogSettings(*Params, std::move(folder));
    } else {
      DriverLog(kLogLevelError, "ConfigureFileLog - Invalid directory " + folder);
      result = E_HVNET_LOG_DIR_NOT_FOUND;
    }
    LogEnd("ConfigureFileLog");
    return result;
  });
}

HVNET_API int32_t ConfigureACCFile(const char16_t* Path) {
  return Guarded("ConfigureACCFile", [&]() -> int32_t {
    LogBegin("ConfigureACCFile");
    // Unlike the log folder, the path is handed on without a check that it exists, so HVNET_S_OK
    // says nothing about the file.
    SetAccountFilePath(platform::Utf16zToUtf8(Path));
    LogEnd("ConfigureACCFile");
    return HVNET_S_OK;
  });
}

// ---------------------------------------------------------------------------------------
// Receiver configuration

HVNET_API void ConfigureHVNETPassword(const char16_t* IPRPassword, int32_t IPRPasswordLength) {
  // Without the driver, FrameVoid logs an error and drops the call; nothing is kept for later. The
  // host therefore has to initialise the driver before this and the other configuration exports
  // framed the same way.
  FrameVoid("ConfigureHVNETPassword",
            [&](TNRX840& r) { r.ConfigureHVNETPassword(IPRPassword, IPRPasswordLength); });
}

HVNET_API void ConfigureHVNETBackupSettings(const char16_t* BackupDir) {
  FrameVoid("ConfigureHVNETBackupSettings",
            [&](TNRX840& r) { r.ConfigureHVNETBackupSettings(BackupDir); });
}

HVNET_API void ConfigureHVNETVideoDownloadSettings(const char16_t* Path) {
  FrameVoid("ConfigureHVNETVideoDownloadSettings",
            [&](TNRX840& r) { r.ConfigureHVNETVideoDownloadSettings(Path); });
}

HVNET_API void ConfigureSecurityProfile(const TSecurityProfile* pSecurityProfile) {
  FrameVoid("ConfigureSecurityProfile",
            [&](TNRX840& r) { r.ConfigureSecurityProfile(pSecurityProfile); });
}

HVNET_API void ConfigureSecurityProfileEx(const TSecurityProfileEx* pSecurityProfile) {
  FrameVoid("ConfigureSecurityProfileEx",
            [&](TNRX840& r) { r.ConfigureSecurityProfileEx(pSecurityProfile); });
}

HVNET_API void DeleteSecurityProfileEx(int32_t ProfileID) {
  FrameVoid("DeleteSecurityProfileEx", [&](TNRX840& r) { r.DeleteSecurityProfileEx(ProfileID); });
}

HVNET_API void ConfigureReceiverEvent(const TReceiverEventStruct* pReceiverEventStruct) {
  FrameVoid("ConfigureReceiverEvent",
            [&](TNRX840& r) { r.ConfigureReceiverEvent(pReceiverEventStruct); });
}

// ---------------------------------------------------------------------------------------
// Channels

HVNET_API void ConfigureWAN(const TWAN_Parameters* pWAN_Parameters) {
  FrameVoid("ConfigureWAN", [&](TNRX840& r) { r.ConfigureWAN(pWAN_Parameters); });
}

HVNET_API void ConfigureGPRSModem(const TGPRSModem_Parameters* pGPRSModem_Parameters) {
  FrameVoid("ConfigureGPRSModem", [&](TNRX840& r) { r.ConfigureGPRSModem(pGPRSModem_Parameters); });
}

HVNET_API void ConfigureGPRSModemInitStrings(const char16_t* InitString, int32_t InitStringLength) {
  FrameVoid("ConfigureGPRSModemInitStrings",
            [&](TNRX840& r) { r.ConfigureGPRSModemInitStrings(InitString, InitStringLength); });
}

HVNET_API void ConfigureOutputDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters) {
  FrameVoid("ConfigureOutputDevice",
            [&](TNRX840& r) { r.ConfigureOutputDevice(pOutputDevice_Parameters); });
}

HVNET_API void ConfigureCMSDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters) {
  FrameVoid("ConfigureCMSDevice",
            [&](TNRX840& r) { r.ConfigureCMSDevice(pOutputDevice_Parameters); });
}

// Without the driver, FrameQuiet writes BEGIN and END but no error line, so a start that did
// nothing looks in the log like one that ran.
HVNET_API void StartOutput(void) { FrameQuiet("StartOutput", [](TNRX840& r) { r.StartOutput(); }); }
HVNET_API void StopOutput(void) { FrameQuiet("StopOutput", [](TNRX840& r) { r.StopOutput(); }); }
HVNET_API void StartCMS(void) { FrameQuiet("StartCMS", [](TNRX840& r) { r.StartCMS(); }); }
HVNET_API void StopCMS(void) { FrameQuiet("StopCMS", [](TNRX840& r) { r.StopCMS(); }); }
HVNET_API void StartWAN(void) { FrameQuiet("StartWAN", [](TNRX840& r) { r.StartWAN(); }); }
HVNET_API void StartSMSModem(void) {
  FrameQuiet("StartSMSModem", [](TNRX840& r) { r.StartSMSModem(); });
}

HVNET_API int32_t GetGPRSSignalStrength(void) {
  return Frame("GetGPRSSignalStrength", [](TNRX840& r) { return r.GetGPRSSignalStrength(); });
}

HVNET_API int32_t SendSMSString(const TSMSStringRecord* SMSRecord) {
  return Frame("SendSMSString", [&](TNRX840& r) { return r.SendSMSString(SMSRecord); });
}

// ---------------------------------------------------------------------------------------
// Accounts

HVNET_API int32_t InsertAccount(const TRegisteredAccountEx* Account) {
  // IP and SMS accounts share one record type and one driver operation; only this tag separates
  // them. The insert and delete exports come in such pairs, and each must keep its own tag.
  return FrameSilent("InsertAccount", [&](TNRX840& r) { return r.InsertAccount(Account, tartIP); });
}

HVNET_API int32_t InsertSMSAccount(const TRegisteredAccountEx* Account) {
  return FrameSilent("InsertSMSAccount",
                     [&](TNRX840& r) { return r.InsertAccount(Account, tartSMS); });
}

HVNET_API int32_t InsertAccounts(const TRegisteredAccountEx* Accounts, int32_t Count) {
  // One hold spans the whole batch, so FreeHVNET waits until all Count records are dealt with.
  return FrameSilent("InsertAccounts", [&](TNRX840& r) { return r.InsertAccounts(Accounts, Count, tartIP); });
}

HVNET_API int32_t InsertSMSAccounts(const TRegisteredAccountEx* Accounts, int32_t Count) {
  return FrameSilent("InsertSMSAccounts", [&](TNRX840& r) { return r.InsertAccounts(Accounts, Count, tartSMS); });
}

HVNET_API int32_t DeleteAccount(const TRegisteredAccountEx* Account) {
  return FrameSilent("DeleteAccount", [&](TNRX840& r) { return r.DeleteAccount(Account, tartIP); });
}

HVNET_API int32_t DeleteSMSAccount(const TRegisteredAccountEx* Account) {
  return FrameSilent("DeleteSMSAccount",
                     [&](TNRX840& r) { return r.DeleteAccount(Account, tartSMS); });
}

HVNET_API int32_t ClearAccountList(void) {
  return FrameSilent("ClearAccountList", [](TNRX840& r) { return r.ClearAccountList(); });
}

HVNET_API void UnregisterAccount(const TRegisteredAccount* Account) {
  FrameVoid("UnregisterAccount", [&](TNRX840& r) { r.UnregisterAccount(Account); });
}

HVNET_API void InitAccountUpdate(const TRegisteredAccount* Account, uint32_t aProfileId) {
  FrameVoid("InitAccountUpdate", [&](TNRX840& r) {
    // Only the low byte is kept, so profile 0x105 would be taken as profile 5. With no result to
    // return, a failure reaches the host as WM_AccountUpdate, for example with 0x82001132 when the
    // profile is missing.
    r.InitAccountUpdate(Account, static_cast<uint8_t>(aProfileId & 0xFF));
  });
}

HVNET_API void GetRegisteredAccount(TRegisteredAccount* Account) {
  FrameVoid("GetRegisteredAccount", [&](TNRX840& r) { r.GetRegisteredAccount(Account); });
}

HVNET_API int32_t GetRegisteredAccountCount(void) {
  // The last argument makes the answer 0 without the driver, so a host that loops over the count
  // does nothing. An exception still yields HVNET_E_FAIL, which must not be used as a count.
  return Frame(
      "GetRegisteredAccountCount", [](TNRX840& r) { return r.GetRegisteredAccountCount(); },
      kLogLevelInfo, 0);
}

HVNET_API int32_t GetRegisteredAccountEx(TRegisteredAccountEx* Account, int32_t ItemIndex) {
  // The hold ends with each call and only delays FreeHVNET, so accounts may come or go between the
  // count and this fetch. The result has to be checked for each index.
  return Frame("GetRegisteredAccountEx",
               [&](TNRX840& r) { return r.GetRegisteredAccountEx(Account, ItemIndex); });
}

HVNET_API int32_t GetRegisteredAccountFromID(TRegisteredAccountInfo* Account, int32_t ID) {
  return Frame("GetRegisteredAccountFromID",
               [&](TNRX840& r) { return r.GetRegisteredAccountFromID(Account, ID); });
}

// ---------------------------------------------------------------------------------------
// Account file

HVNET_API int32_t BackupAccounts(void) {
  return Frame("BackupAccounts", [](TNRX840& r) { return r.BackupAccounts(); });
}

HVNET_API int32_t RestoreAccounts(const char16_t* BackupFile) {
  // Only the END line moves to kLogLevelEnd; BEGIN stays at kLogLevelInfo, because LogBegin takes
  // no level.
  return Frame(
      "RestoreAccounts", [&](TNRX840& r) { return r.RestoreAccounts(BackupFile); }, kLogLevelEnd);
}

HVNET_API int32_t ImportNRX840Accounts(const char16_t* ImportFile) {
  return Frame(
      "ImportNRX840Accounts", [&](TNRX840& r) { return r.ImportNRX840Accounts(ImportFile); },
      kLogLevelEnd);
}

HVNET_API int32_t ImportNRX840AccountOverwrite(uint32_t Overwrite, uint32_t ApplyToAll) {
  // An import that met a duplicate has posted WM_ImportAccountExists and waits for the host's
  // answer, so the host must be able to call in while the import is still under way.
  return Frame(
      "ImportNRX840AccountOverwrite",
      [&](TNRX840& r) {
        return r.ImportNRX840AccountOverwrite(LowByte(Overwrite), LowByte(ApplyToAll));
      },
      kLogLevelEnd);
}

HVNET_API int32_t ImportNRX840AccountCancel(void) {
  return Frame(
      "ImportNRX840AccountCancel", [](TNRX840& r) { return r.ImportNRX840AccountCancel(); },
      kLogLevelEnd);
}

// ---------------------------------------------------------------------------------------
// Events

HVNET_API void GetEvent(TReportingEvent* Event) {
  Guarded("GetEvent", [&] {
    LogBegin("GetEvent");
    if (TReceiverUse receiver; receiver) {
      // A null Event skips only the clearing; the driver's GetEvent is still called with it,
      // whereas GetEventEx refuses null beforehand.
      if (Event != nullptr) PrepareEventRecord(*Event);
      // The result is dropped here; a host that needs it calls GetEventEx, which runs the same
      // fetch.
      receiver->GetEvent(Event);
    } else {
      LogNotInitialized("GetEvent");
    }
    LogEnd("GetEvent");
  });
}

HVNET_API int32_t GetEventEx(TReportingEvent* Event) {
  return EventFetchFrame("GetEventEx", [&](TNRX840& r) {
    // Checked inside the operation, so that the refusal also gets its END line with the result.
    // Both returns of this lambda must have the same type, or its return type cannot be deduced.
    if (Event == nullptr) return HVNET_E_FAIL;
    PrepareEventRecord(*Event);
    return r.GetEvent(Event);
  });
}

HVNET_API int32_t GetEventWaitForStatus(TReportingEventWithStatus* Event) {
  return EventFetchFrame("GetEventWaitForStatus", [&](TNRX840& r) {
    if (Event == nullptr) return HVNET_E_FAIL;
    // Clears only fields of the nested event; the members beside it keep the caller's values until
    // the driver writes them.
    PrepareEventRecord(Event->ReportingEvent);
    return r.GetEventWithStatus(Event);
  });
}

HVNET_API int32_t UpdateEventStatus(int32_t EventId, TGUID* EventGUID, uint8_t* EventStatus) {
  return Frame("UpdateEventStatus", [&](TNRX840& r) {
    // Set before the lookup, so that the caller reads tesUnknown rather than an old value if the
    // driver writes no status. Without the driver this line is not reached and the byte stays
    // untouched.
    if (EventStatus != nullptr) *EventStatus = tesUnknown;
    double reportTime = platform::Now();  // the caller does not see this time
    return r.UpdateEventStatus(EventId, EventGUID, EventStatus, &reportTime);
  });
}

HVNET_API int32_t UpdateEventStatusEx(int32_t EventId, TGUID* EventGUID, uint8_t* EventStatus,
                                      double* EventReportTime) {
  return Frame("UpdateEventStatusEx", [&](TNRX840& r) {
    if (EventStatus != nullptr) *EventStatus = tesUnknown;
    // Overwrites whatever the caller passed in, so the time cannot be used as an input. A null
    // pointer goes on to the driver as null, while UpdateEventStatus passes the address of a local
    // instead.
    if (EventReportTime != nullptr) *EventReportTime = platform::Now();
    return r.UpdateEventStatus(EventId, EventGUID, EventStatus, EventReportTime);
  });
}

HVNET_API void InsertInternalEvent(int32_t EventId, int32_t OperatorID, const uint8_t* MACAddress) {
  // No length travels with MACAddress, so the caller must supply as many bytes as the driver
  // reads.
  FrameVoid("InsertInternalEvent",
            [&](TNRX840& r) { r.InsertInternalEvent(EventId, OperatorID, MACAddress); });
}

HVNET_API void ReinsertEvent(const TReportingEventWithStatus* Event) {
  FrameVoid("ReinsertEvent", [&](TNRX840& r) { r.ReinsertEvent(Event); });
}

// ---------------------------------------------------------------------------------------
// Video file managers

HVNET_API int32_t GetFileManagerEventGUID(int32_t EventId, TGUID* EventGUID) {
  // EventId is the number that the video download messages carry in wParam.
  return Frame("GetFileManagerEventGUID",
               [&](TNRX840& r) { return r.GetFileManagerEventGUID(EventId, EventGUID); });
}

HVNET_API int32_t RemoveFileManager(int32_t EventId) {
  return Frame("RemoveFileManager", [&](TNRX840& r) { return r.RemoveFileManager(EventId); });
}
