// Records, enumerations and result codes that cross the boundary of libHVNET.so. The host
// program includes this same header.
//
// Every record is packed: no alignment padding, little-endian integers, the size is the
// sum of the fields. The caller owns a record; the driver reads or fills it during the call
// and keeps no pointer to it.
//
// Conventions of the fields:
//  - a Boolean is one byte, 0 false, anything else true;
//  - a text in a byte array is one byte per character, not terminated, zero-padded;
//  - an IPv4 address in 4 bytes holds the first octet of the dotted form first;
//  - an account number in 4 bytes holds packed digits, two per byte, high nibble first,
//    a nibble 0xA standing for the digit 0;
//  - a date-time is a double counting days from 1899-12-30 in local time;
//  - wide texts are zero-terminated UTF-16 owned by the caller.
#pragma once

#include <stdint.h>

// ---------------------------------------------------------------------------------------
// Result codes

constexpr int32_t HVNET_S_OK = 0;
constexpr int32_t HVNET_E_FAIL = static_cast<int32_t>(0x80004005u);

// Account file: backup written, restore read, import started.
constexpr int32_t S_HVNET_ACCOUNT_FILE_DONE = 0x02001150;
constexpr int32_t E_HVNET_BACKUP_DIR_NOT_FOUND = static_cast<int32_t>(0x82001151u);
constexpr int32_t E_HVNET_FILE_NOT_FOUND = static_cast<int32_t>(0x82001152u);
// An account record pointer was null.
constexpr int32_t E_HVNET_NULL_ACCOUNT_RECORD = static_cast<int32_t>(0x82001154u);
constexpr int32_t E_HVNET_LOG_DIR_NOT_FOUND = static_cast<int32_t>(0x82001155u);
// No queued event has the event id asked for.
constexpr int32_t E_HVNET_EVENT_NOT_FOUND = static_cast<int32_t>(0x82001142u);

// Results carried in the lParam of account messages.
constexpr int32_t S_HVNET_ACCOUNT_LOADED = 0x02001111;
constexpr int32_t S_HVNET_ACCOUNT_IMPORTED = 0x02001114;
constexpr int32_t S_HVNET_ACCOUNT_IMPORT_REPLACED = 0x02001115;
constexpr int32_t S_HVNET_ACCOUNT_UNREGISTERED = 0x02001151;
constexpr int32_t E_HVNET_REGISTRATION_NO_ACCOUNT = static_cast<int32_t>(0x82001111u);
constexpr int32_t E_HVNET_LINK_NO_ACCOUNT = static_cast<int32_t>(0x82001121u);
constexpr int32_t E_HVNET_UPDATE_NO_ACCOUNT = static_cast<int32_t>(0x82001131u);
constexpr int32_t E_HVNET_UPDATE_NO_PROFILE = static_cast<int32_t>(0x82001132u);

// ---------------------------------------------------------------------------------------
// Enumerations (each travels as one byte)

enum TAccountRegistrationType : uint8_t {
  tartUnknown = 0,
  tartIP = 1,   // registered and reports over IP (WAN channel)
  tartSMS = 2,  // registered and reports by SMS (GPRS modem channel)
};

enum TEventStatus : uint8_t {
  tesUnknown = 0,
  tesQueued = 1,                 // waiting to be sent to the automation software
  tesReported = 2,               // sent; no acknowledgement expected
  tesReportedWaitingForACK = 3,  // sent; acknowledgement awaited
  tesACKed = 4,
  tesNACKed = 5,
  tesACKTimedOut = 6,
  tesCMSDown = 7,          // not sent: output channel missing, disabled, not connected or failed
  tesNotReportable = 8,    // receiver event configured as not reportable
  tesWaitingForACK = 9,    // acknowledgement late; the event is being sent again
  tesInvalidEventCRC = 10,
  tesInvalidEventFormat = 11,
};

enum TOutputType : uint8_t {
  totUnknown = 0,
  totSerial = 1,
  totIP = 2,
};

enum TReportingProtocol : uint8_t {
  tdpNone = 0,
  tdpADEMCO685 = 1,
  tdpRadionix6500 = 2,
  tdpSurGardMLR2DG = 3,
};

// ---------------------------------------------------------------------------------------
// Records

#pragma pack(push, 1)

// A GUID: a 32-bit number, two 16-bit numbers and 8 bytes, in that order.
struct TGUID {
  uint32_t D1;
  uint16_t D2;
  uint16_t D3;
  uint8_t D4[8];
};
static_assert(sizeof(TGUID) == 16);

// One account as the driver knows it.
struct TRegisteredAccount {
  int32_t AccountID;
  uint8_t AccountNo[4];
  uint8_t MACAddress[6];  // the key by which a frame finds its account
  uint8_t ProfileID;
  int32_t LastPollTime;
  uint8_t LastIPAddress[4];
  uint8_t IPDevice[16];
  uint8_t ControlPanel[16];
  uint8_t PanelSerialNo[4];
  uint8_t ModuleSerialNo[4];
  uint8_t ModuleProperty;
  uint16_t LastSequenceNo;  // 65535 for a new account
  uint16_t LastEventNo;
};
static_assert(sizeof(TRegisteredAccount) == 68);

// An account with its key (enciphered with the driver's account-key cipher).
struct TRegisteredAccountEx {
  TRegisteredAccount RegisteredAccount;
  uint8_t AccountKey[32];
};
static_assert(sizeof(TRegisteredAccountEx) == 100);

// The full view of one account. The first 55 bytes are laid out as in TRegisteredAccount.
struct TRegisteredAccountInfo {
  int32_t AccountID;
  uint8_t AccountNo[4];
  uint8_t MACAddress[6];
  uint8_t ProfileID;
  int32_t LastPollTime;
  uint8_t LastIPAddress[4];
  uint8_t IPDevice[16];
  uint8_t ControlPanel[16];
  uint8_t AccountKey[32];
  uint8_t ProtocolID;
  uint8_t PanelVersion;
  uint8_t PanelRevision;
  uint8_t ModuleVersion;
  uint8_t ModuleRevision;
  uint8_t RegistrationType;     // a TAccountRegistrationType value
  uint8_t LastPhoneNumber[16];  // SMS accounts: padded with blanks
  uint8_t PanelSerialNo[4];
  uint8_t ModuleSerialNo[4];
  uint8_t ModuleProperty;
  uint16_t LastSequenceNo;
  uint16_t LastEventNo;
};
static_assert(sizeof(TRegisteredAccountInfo) == 122);

constexpr int kOQ50PURLDataSize = 5001;

// One event fetched from the driver.
struct TReportingEvent {
  int32_t EventID;
  uint8_t MACAddress[6];
  uint16_t EventSequence;
  uint16_t FormatID;  // 0 for events that the receiver made itself
  uint8_t RawEvent[32];
  uint8_t IsOQ50PMessage;            // Boolean: a video-verification event
  int32_t OQ50P_SizeURLData;         // full length, may exceed the bytes copied below
  uint8_t OQ50PURLData[kOQ50PURLDataSize];
  double ReportDateTime;             // filled only by GetEventWaitForStatus
};
static_assert(sizeof(TReportingEvent) == 5060);

// The receiver-event block of an event.
struct TInternalEvent {
  uint8_t ReceiverInternalEvent;  // Boolean
  int32_t AccountID;
  int32_t OperatorID;
  int32_t TroubleID;
  uint8_t EventReinserted;  // Boolean, the host's own flag
  TGUID EventGUID;
};
static_assert(sizeof(TInternalEvent) == 30);

// An event with its reporting state.
struct TReportingEventWithStatus {
  TReportingEvent ReportingEvent;
  uint8_t ReportingStatus;  // a TEventStatus value
  TInternalEvent InternalEvent;
};
static_assert(sizeof(TReportingEventWithStatus) == 5091);

struct TSecurityProfile {
  int32_t ProfileID;  // only the low byte identifies the accounts that use it
  uint16_t PollingTime;
};
static_assert(sizeof(TSecurityProfile) == 6);

// Times in seconds.
struct TSecurityProfileEx {
  uint8_t ProfileID;
  uint32_t PollingInterval;
  uint8_t PollingRetries;
  uint32_t PollingRetryTimeout;
  uint32_t SupervisionTimeOut;
  uint8_t EventTimeOut;
  uint8_t EventRetries;
};
static_assert(sizeof(TSecurityProfileEx) == 16);

struct TReceiverEventStruct {
  int32_t ID;
  uint8_t event_code[3];  // Contact ID event code, one byte per character
  uint8_t Reportable;     // Boolean
};
static_assert(sizeof(TReceiverEventStruct) == 8);

struct TWAN_Parameters {
  int32_t WANID;
  uint8_t WANAddress[4];
  uint16_t WANPort;
  uint8_t WANEnabled;
};
static_assert(sizeof(TWAN_Parameters) == 11);

struct TGPRSModem_Parameters {
  int32_t ModemID;
  uint8_t Enabled;
  uint8_t COMPort;
  int32_t BaudRate;
  uint8_t Phone[32];
  uint8_t SimcardPIN[16];
  uint8_t NetworkLostAccountNo[4];
  uint8_t NetworkLostReportingCode[3];
  int32_t NetworkMonitoringFrequency;
};
static_assert(sizeof(TGPRSModem_Parameters) == 69);

struct TOutputDevice_SerialParameters {
  uint8_t COMPort;
  int32_t BaudRate;
};
static_assert(sizeof(TOutputDevice_SerialParameters) == 5);

struct TOutputDevice_IPParameters {
  uint8_t UDP;  // Boolean: true UDP, false TCP
  uint16_t IPPort;
  uint8_t IPAddress[4];
};
static_assert(sizeof(TOutputDevice_IPParameters) == 7);

struct TOutputDevice_AutomationParameters {
  uint8_t ProtocolID;  // a TReportingProtocol value
  uint8_t ReceiverNo;
  uint8_t LineNo;
  uint8_t OutputHeaderID;
  uint8_t OutputTrailerID;
  uint8_t OutputAckNack;  // Boolean
  uint32_t WaitForACK;    // seconds
  uint8_t OutputTestMessage;  // Boolean
  uint32_t TestMsgDelay;      // seconds (at most 214 are used)
  uint8_t MonitoringAccountNo[4];
  uint8_t ForcePartition;  // Boolean
  uint8_t PartitionNo;
  uint8_t UseMACAddress;  // Boolean
};
static_assert(sizeof(TOutputDevice_AutomationParameters) == 22);

struct TOutputDevice_Parameters {
  uint8_t Enabled;
  uint8_t OutputType;  // a TOutputType value
  TOutputDevice_SerialParameters SerialParams;
  TOutputDevice_IPParameters IPParams;
  TOutputDevice_AutomationParameters AutomationParams;
};
static_assert(sizeof(TOutputDevice_Parameters) == 36);

// A destination and a text for SendSMSString. The two texts are native pointers; hosts
// built for 32-bit pointers laid this record out in 16 bytes.
struct TSMSStringRecord {
  const char16_t* PhoneNo;
  int32_t PhoneNoLength;  // characters
  const char16_t* SMSString;
  int32_t SMSStringLength;  // characters
};
static_assert(sizeof(TSMSStringRecord) == 24);

struct TCommonLogParameters {
  uint8_t Enable;  // Boolean
  uint8_t LogLevel;
};
static_assert(sizeof(TCommonLogParameters) == 2);

struct TMemoryLogParameters {
  TCommonLogParameters CommonLogParams;
};
static_assert(sizeof(TMemoryLogParameters) == 2);

// The three numbers go unchanged to the network library, in its units.
struct TFileLogParameters {
  TCommonLogParameters CommonLogParams;
  int32_t MaxDiskSize;
  int32_t FileLifeTime;
  int32_t FileInterval;
};
static_assert(sizeof(TFileLogParameters) == 14);

#pragma pack(pop)
