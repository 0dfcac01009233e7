// TNRX840: the one receiver object behind the exports of libHVNET.so, and the singleton
// reference with its life (InitHVNET, InitHVNETEx, FreeHVNET).
//
// Every export forwards to the operation of the same name here. The channels, the account
// registry, the event queue, the account file, the CMS requests and the video downloads
// are not in place yet: until they are, their operations answer as the driver does when
// the thing asked for does not exist (no such account, event, request or channel).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "driver/exports/cms_records.h"
#include "driver/exports/nrx840_defs.h"
#include "platform/critical_section.h"
#include "platform/thread_messages.h"

class TNRX840 {
 public:
  TNRX840();
  ~TNRX840();
  TNRX840(const TNRX840&) = delete;
  TNRX840& operator=(const TNRX840&) = delete;

  // Host thread that receives the driver's thread messages.
  std::atomic<uint32_t> fClientThreadID{0};
  // Account file in use: loaded at initialisation, written back when the list changes.
  std::atomic<bool> fUseACCStorage{true};
  // Last event id handed out; the next event gets this value plus one.
  int32_t fNextEventId = 0;
  // The driver lock: guards accounts, both event lists, profiles, the receiver-event table
  // and the channel settings. Re-entrant.
  platform::CriticalSection CS;

  // Posting to the host ------------------------------------------------------------------
  // Posts one thread message to fClientThreadID; a message that cannot be delivered is
  // lost. The numbers the host keeps for itself are never posted.
  void PostHostMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Passes the network library's transmit and receive notices on to the host (as
  // WM_ChannelTransmit / WM_ChannelReceive), unless the host thread id is 0xFFFFFFFF.
  void ForwardActivityNotification(const platform::ThreadMessage& msg);

  // Service -------------------------------------------------------------------------------
  void StopHVNET();

  // Receiver configuration -----------------------------------------------------------------
  void ConfigureHVNETPassword(const char16_t* IPRPassword, int32_t IPRPasswordLength);
  void ConfigureHVNETBackupSettings(const char16_t* BackupDir);
  void ConfigureHVNETVideoDownloadSettings(const char16_t* Path);
  void ConfigureSecurityProfile(const TSecurityProfile* pSecurityProfile);
  void ConfigureSecurityProfileEx(const TSecurityProfileEx* pSecurityProfile);
  void DeleteSecurityProfileEx(int32_t ProfileID);
  void ConfigureReceiverEvent(const TReceiverEventStruct* pReceiverEventStruct);

  // Channels ----------------------------------------------------------------------------------
  void ConfigureWAN(const TWAN_Parameters* pWAN_Parameters);
  void ConfigureGPRSModem(const TGPRSModem_Parameters* pGPRSModem_Parameters);
  void ConfigureGPRSModemInitStrings(const char16_t* InitString, int32_t InitStringLength);
  void ConfigureOutputDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters);
  void ConfigureCMSDevice(const TOutputDevice_Parameters* pOutputDevice_Parameters);
  void StartOutput();
  void StopOutput();
  void StartCMS();
  void StopCMS();
  void StartWAN();
  void StartSMSModem();
  int32_t GetGPRSSignalStrength();
  int32_t SendSMSString(const TSMSStringRecord* SMSRecord);

  // Accounts ----------------------------------------------------------------------------------
  int32_t InsertAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType regType);
  int32_t DeleteAccount(const TRegisteredAccountEx* Account, TAccountRegistrationType regType);
  int32_t ClearAccountList();
  void UnregisterAccount(const TRegisteredAccount* Account);
  void InitAccountUpdate(const TRegisteredAccount* Account, uint8_t aProfileId);
  int32_t GetRegisteredAccount(TRegisteredAccount* Account);
  int32_t GetRegisteredAccountCount();
  int32_t GetRegisteredAccountEx(TRegisteredAccountEx* Account, int32_t ItemIndex);
  int32_t GetRegisteredAccountFromID(TRegisteredAccountInfo* Account, int32_t ID);

  // Account file ------------------------------------------------------------------------------
  int32_t BackupAccounts();
  int32_t RestoreAccounts(const char16_t* BackupFile);
  int32_t ImportNRX840Accounts(const char16_t* ImportFile);
  int32_t ImportNRX840AccountOverwrite(bool Overwrite, bool ApplyToAll);
  int32_t ImportNRX840AccountCancel();
  // Loads the account list from the file (an existing file replaces the list) and saves it
  // (only while fUseACCStorage is true).
  int32_t LoadAccountsFromFile(const std::string& path);
  int32_t SaveAccountsToFile(const std::string& path);

  // Events ------------------------------------------------------------------------------------
  int32_t GetEvent(TReportingEvent* Event);
  int32_t GetEventWithStatus(TReportingEventWithStatus* Event);
  int32_t UpdateEventStatus(int32_t EventId, TGUID* EventGUID, uint8_t* EventStatus,
                            double* EventReportTime);
  void InsertInternalEvent(int32_t EventId, int32_t OperatorID, const uint8_t* MACAddress);
  void ReinsertEvent(const TReportingEventWithStatus* Event);

  // Video file managers -----------------------------------------------------------------------
  int32_t GetFileManagerEventGUID(int32_t EventId, TGUID* EventGUID);
  int32_t RemoveFileManager(int32_t EventId);

  // Central-station requests: the Get operations take a queued request by its message number
  // (logName heads the error line), the Send operations send the host's reply.
  int32_t CMSGetRequest(const char* logName, uint32_t MsgNumber, void* record);
  int32_t CMSSendReply(const char* logName, const void* record);
  int32_t CMSIsPasswordLoginRequestValid(int32_t PasswordLength, const uint8_t* Password,
                                         const TCMSLoginRequestRecord* LoginRequest);
};

// The one driver object, or null while the driver is not initialised.
TNRX840* ReceiverSingleton();

// The work of InitHVNETDriver: creates the singleton when needed, takes the host thread id,
// switches the account file on and loads it.
void InitHVNET(uint32_t ClientThreadID);
// The work of InitHVNETDriverEx: as InitHVNET with the storage flag and the event-id counter
// given; the account file is loaded only when storage is on.
void InitHVNETEx(uint32_t ClientThreadID, bool UseACCStorage, int32_t NextEventId);
// Saves the account list and frees the singleton (also when the save fails).
void FreeHVNET();
