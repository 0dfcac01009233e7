// The C surface of libHVNET.so: 88 functions over the one receiver object. Booleans travel
// in a 32-bit slot of which the low byte counts; texts are zero-terminated UTF-16; results
// are 32-bit codes (0 success, E_FAIL 0x80004005, driver codes 0x02001xxx / 0x82001xxx).
// Functions without a result hand back nothing. Until InitHVNETDriver or InitHVNETDriverEx
// has run, every function answers as "not initialised" (E_FAIL, 0 or nothing), except the
// three log and account-file settings, which work without the driver.
#pragma once

#include <stdint.h>

#include "driver/exports/cms_records.h"
#include "driver/exports/nrx840_defs.h"

// C linkage exports each function under its plain name, so a host can look it up by that name. The
// name carries no parameter types: a changed signature still links with an old host and then
// misreads its arguments.
#define HVNET_API extern "C" __attribute__((visibility("default")))

// Driver life
HVNET_API void InitHVNETDriver(uint32_t ClientThreadID);
// By the Boolean rule above only the low byte of UseACCStorage counts, so 0x100 reads as false and
// 0x101 as true.
HVNET_API void InitHVNETDriverEx(uint32_t ClientThreadID, uint32_t UseACCStorage,
                                 int32_t NextEventId);
// The result is a one-byte C++ bool, not one of the 32-bit codes, so a host in another language
// must declare it as one byte or test only the low byte.
HVNET_API bool FreeHVNETDriver(void);
HVNET_API void StartHVNET(void);
HVNET_API void StopHVNET(void);

// Log and account-file settings
HVNET_API int32_t ConfigureMemoryLog(const TMemoryLogParameters* Params);
// The directory is an argument of its own because the packed 14-byte record holds only the switch,
// the level and three numbers. E_HVNET_LOG_DIR_NOT_FOUND is the code for a missing log directory.
HVNET_API int32_t ConfigureFileLog(const TFileLogParameters* Params, const char16_t* LogDir);
HVNET_API int32_t ConfigureACCFile(const char16_t* Path);

// Receiver configuration
HVNET_API void ConfigureHVNETPassword(const char16_t* IPRPassword, int32_t IPRPasswordLength);
// BackupAccounts takes no path, so the backup directory is given here beforehand.
HVNET_API void ConfigureHVNETBackupSettings(const char16_t* BackupDir);
HVNET_API void ConfigureHVNETVideoDownloadSettings(const char16_t* Path);
// The record's ProfileID has 32 bits but an account stores one byte of it, so profiles 1 and 257
// (0x101) match the same accounts.
HVNET_API void ConfigureSecurityProfile(const TSecurityProfile* pSecurityProfile);
HVNET_API void ConfigureSecurityProfileEx(const TSecurityProfileEx* pSecurityProfile);
// ProfileID is 32 bits wide here but a single byte in TSecurityProfileEx, so
// ConfigureSecurityProfileEx can only have set ids 0 to 255.
HVNET_API void DeleteSecurityProfileEx(int32_t ProfileID);
// An event whose Reportable is 0 ends with the status tesNotReportable. The three characters of
// event_code have no terminator, so they can't be read as a C string.
HVNET_API void ConfigureReceiverEvent(const TReceiverEventStruct* pReceiverEventStruct);

// Channels
HVNET_API void ConfigureWAN(const TWAN_Parameters* pWAN_Parameters);
HVNET_API void ConfigureGPRSModem(const TGPRSModem_Parameters* pGPRSModem_Parameters);
HVNET_API void ConfigureGPRSModemInitStrings(const char16_t* InitString, int32_t InitStringLength);
// The 36-byte record holds the serial and the IP settings side by side, not as a union, and
// OutputType tells which apply. ConfigureCMSDevice takes the same record, so a change to its
// layout touches both calls.
HVNET_API void ConfigureOutputDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters);
HVNET_API void ConfigureCMSDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters);
HVNET_API void StartOutput(void);
HVNET_API void StopOutput(void);
HVNET_API void StartCMS(void);
HVNET_API void StopCMS(void);
HVNET_API void StartWAN(void);
// Frames from an SMS channel are matched only to accounts of type tartSMS, and the time-stamp
// window that IP accounts must meet is not applied to them.
HVNET_API void StartSMSModem(void);
HVNET_API int32_t GetGPRSSignalStrength(void);
// Both lengths count UTF-16 characters, not bytes: a 10-digit number has length 10 though it fills
// 20 bytes. With 64-bit pointers the packed record takes 8 + 4 + 8 + 4 = 24 bytes, which puts
// SMSString at the unaligned offset 12.
HVNET_API int32_t SendSMSString(const TSMSStringRecord* SMSRecord);

// Accounts
HVNET_API int32_t InsertAccount(const TRegisteredAccountEx* Account);
// The record has no field for the registration type, so the choice between this call and
// InsertAccount decides it. Frames find their account by MAC address and type together, so an IP
// frame doesn't find an account entered here.
HVNET_API int32_t InsertSMSAccount(const TRegisteredAccountEx* Account);
// Count records at once, as InsertAccount and InsertSMSAccount each (the host's start).
HVNET_API int32_t InsertAccounts(const TRegisteredAccountEx* Accounts, int32_t Count);
// The records lie back to back without padding, 100 bytes each, so the record at index 3 starts at
// byte 300.
HVNET_API int32_t InsertSMSAccounts(const TRegisteredAccountEx* Accounts, int32_t Count);
HVNET_API int32_t DeleteAccount(const TRegisteredAccountEx* Account);
HVNET_API int32_t DeleteSMSAccount(const TRegisteredAccountEx* Account);
HVNET_API int32_t ClearAccountList(void);
// There is no direct result: S_HVNET_ACCOUNT_UNREGISTERED is among the codes that reach the host
// in the lParam of an account message.
HVNET_API void UnregisterAccount(const TRegisteredAccount* Account);
// The outcome comes by account message too, with E_HVNET_UPDATE_NO_ACCOUNT or
// E_HVNET_UPDATE_NO_PROFILE on failure.
HVNET_API void InitAccountUpdate(const TRegisteredAccount* Account, uint32_t aProfileId);
HVNET_API void GetRegisteredAccount(TRegisteredAccount* Account);
HVNET_API int32_t GetRegisteredAccountCount(void);
// ItemIndex is a place in the list, not an AccountID. The count is fetched by a separate call, so
// check this result for each index instead of relying on an earlier count.
HVNET_API int32_t GetRegisteredAccountEx(TRegisteredAccountEx* Account, int32_t ItemIndex);
// TRegisteredAccountInfo can't stand in for TRegisteredAccount: from offset 55 on it holds
// AccountKey where the shorter record has PanelSerialNo.
HVNET_API int32_t GetRegisteredAccountFromID(TRegisteredAccountInfo* Account, int32_t ID);

// Account file
HVNET_API int32_t BackupAccounts(void);
// Success is S_HVNET_ACCOUNT_FILE_DONE (0x02001150), not 0, so test for a result that is not
// negative. The failure codes have the top bit set and are negative as int32_t.
HVNET_API int32_t RestoreAccounts(const char16_t* BackupFile);
// Success means only that the import has started. The outcome for an account follows in a message,
// as S_HVNET_ACCOUNT_IMPORTED or S_HVNET_ACCOUNT_IMPORT_REPLACED.
HVNET_API int32_t ImportNRX840Accounts(const char16_t* ImportFile);
HVNET_API int32_t ImportNRX840AccountOverwrite(uint32_t Overwrite, uint32_t ApplyToAll);
HVNET_API int32_t ImportNRX840AccountCancel(void);

// Events. EventStatus points to one TEventStatus byte; EventReportTime to a date-time.
// MACAddress of InsertInternalEvent points to 6 bytes, or is null for none.
HVNET_API void GetEvent(TReportingEvent* Event);
// OQ50P_SizeURLData gives the full length and may exceed the buffer: for 6000 only 5001 bytes are
// present, so limit a copy to kOQ50PURLDataSize.
HVNET_API int32_t GetEventEx(TReportingEvent* Event);
// Of the three fetching calls this is the one that fills ReportDateTime; after the others that
// field must not be read as a time.
HVNET_API int32_t GetEventWaitForStatus(TReportingEventWithStatus* Event);
HVNET_API int32_t UpdateEventStatus(int32_t EventId, TGUID* EventGUID, uint8_t* EventStatus);
// The time is a double of local days since 1899-12-30, so 1.5 is noon on 1899-12-31.
HVNET_API int32_t UpdateEventStatusEx(int32_t EventId, TGUID* EventGUID, uint8_t* EventStatus,
                                      double* EventReportTime);
HVNET_API void InsertInternalEvent(int32_t EventId, int32_t OperatorID, const uint8_t* MACAddress);
HVNET_API void ReinsertEvent(const TReportingEventWithStatus* Event);

// Video file managers
HVNET_API int32_t GetFileManagerEventGUID(int32_t EventId, TGUID* EventGUID);
HVNET_API int32_t RemoveFileManager(int32_t EventId);

// Central-station (CMS) requests: take a queued request by the message number posted with
// it, and send the host's reply.
HVNET_API int32_t CMSGetLoginRequest(uint32_t MsgNumber, TCMSLoginRequestRecord* Request);
// The pointer carries no record type at run time, so the kind of the posted message must decide
// which of these functions is called; a wrong pairing would fill a record of another layout.
HVNET_API int32_t CMSGetLogoutRequest(uint32_t MsgNumber, TCMSLogoutRequestRecord* Request);
HVNET_API int32_t CMSGetConnectRequest(uint32_t MsgNumber, TCMSConnectRequestRecord* Request);
HVNET_API int32_t CMSGetDisconnectRequest(uint32_t MsgNumber,
                                          TCMSDisconnectRequestRecord* Request);
HVNET_API int32_t CMSGetAreaCommandRequest(uint32_t MsgNumber,
                                           TCMSAreaCommandRequestRecord* Request);
HVNET_API int32_t CMSGetZoneCommandRequest(uint32_t MsgNumber,
                                           TCMSZoneCommandRequestRecord* Request);
HVNET_API int32_t CMSGetPGMCommandRequest(uint32_t MsgNumber,
                                          TCMSPGMCommandRequestRecord* Request);
HVNET_API int32_t CMSGetDoorCommandRequest(uint32_t MsgNumber,
                                           TCMSDoorCommandRequestRecord* Request);
HVNET_API int32_t CMSGetLiveStreamingCommandRequest(
    uint32_t MsgNumber, TCMSLiveStreamingCommandRequestRecord* Request);
HVNET_API int32_t CMSGetVideoFilesCommandRequest(uint32_t MsgNumber,
                                                 TCMSVideoFilesCommandRequestRecord* Request);
HVNET_API int32_t CMSGetReadPanelInfoRequest(uint32_t MsgNumber,
                                             TCMSReadPanelInfoCommandRequestRecord* Request);
HVNET_API int32_t CMSGetWritePanelInfoRequest(uint32_t MsgNumber,
                                              TCMSWritePanelInfoCommandRequestRecord* Request);
HVNET_API int32_t CMSGetPanelUserRequest(uint32_t MsgNumber, TCMSPanelUserRequestRecord* Request);
HVNET_API int32_t CMSGetReceiverOperatorRequest(uint32_t MsgNumber,
                                                TCMSReceiverOperatorRequestRecord* Request);
HVNET_API int32_t CMSGetReceiverSettingsRequest(uint32_t MsgNumber,
                                                TCMSReceiverSettingsRequestRecord* Request);
HVNET_API int32_t CMSGetReceiverProfileRequest(uint32_t MsgNumber,
                                               TCMSReceiverProfileRequestRecord* Request);
HVNET_API int32_t CMSGetReceiverAccountRequest(uint32_t MsgNumber,
                                               TCMSReceiverAccountRequestRecord* Request);

// CMSIsPasswordLoginRequestValid needs the record taken with CMSGetLoginRequest, so a password
// check belongs between taking the request and this reply. For the password "abc" its
// PasswordLength is 4 + 3 = 7.
HVNET_API int32_t CMSSendLoginRequestReply(const TCMSLoginRequestReplyRecord* Reply);
// Every request kind taken above has one reply function here, so a new kind needs both halves and
// a record for each.
HVNET_API int32_t CMSSendLogoutRequestReply(const TCMSLogoutRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendConnectRequestReply(const TCMSConnectRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendDisconnectRequestReply(const TCMSDisconnectRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendAreaCommandRequestReply(const TCMSAreaCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendZoneCommandRequestReply(const TCMSZoneCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendPGMCommandRequestReply(const TCMSPGMCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendDoorCommandRequestReply(const TCMSDoorCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendLiveStreamingCommandRequestReply(
    const TCMSLiveStreamingCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendVideoFilesCommandRequestReply(
    const TCMSVideoFilesCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendReadPanelInfoRequestReply(
    const TCMSReadPanelInfoCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendWritePanelInfoRequestReply(
    const TCMSWritePanelInfoCommandRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendPanelUserRequestReply(const TCMSPanelUserRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendReceiverOperatorRequestReply(
    const TCMSReceiverOperatorRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendReceiverSettingsRequestReply(
    const TCMSReceiverSettingsRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendReceiverProfileRequestReply(
    const TCMSReceiverProfileRequestReplyRecord* Reply);
HVNET_API int32_t CMSSendReceiverAccountRequestReply(
    const TCMSReceiverAccountRequestReplyRecord* Reply);

// Password of a login request: Password holds PasswordLength bytes (a 4-byte length and the
// UTF-8 text); LoginRequest is the record taken with CMSGetLoginRequest.
HVNET_API int32_t CMSIsPasswordLoginRequestValid(int32_t PasswordLength, const uint8_t* Password,
                                                 const TCMSLoginRequestRecord* LoginRequest);
