// The words of the central station's XML payloads: root, section, element and key names,
// the enumeration words and the fixed formats. The central station's parsers look for
// exactly these texts, so builders and readers name them only through this header.
#pragma once

#include <cstdint>

namespace receiver {

// Roots: one per request kind that carries a payload.
namespace cms_root {
inline constexpr char kPanelInfo[] = "PanelInfo";            // connect, read and write panel info
inline constexpr char kPanelUser[] = "PanelUser";
inline constexpr char kReceiverOperator[] = "ReceiverOperator";
inline constexpr char kReceiverSettings[] = "ReceiverSettings";
inline constexpr char kReceiverProfile[] = "ReceiverProfile";
inline constexpr char kReceiverAccount[] = "ReceiverAccount";
inline constexpr char kFTPSession[] = "FTPSession";          // video files reply
inline constexpr char kLiveStreaming[] = "LiveStreaming";    // live streaming reply
}  // namespace cms_root

// Sections (the first child of the root with the name).
namespace cms_section {
// "PanelInfo", chosen by the record type below.
inline constexpr char kPanelDefinition[] = "PanelDefinition";
inline constexpr char kAreaLabel[] = "AreaLabel";
inline constexpr char kZoneLabel[] = "ZoneLabel";
inline constexpr char kPanelLabel[] = "PanelLabel";
inline constexpr char kPanelStatus[] = "PanelStatus";
inline constexpr char kAreaStatus[] = "AreaStatus";
inline constexpr char kZoneStatus[] = "ZoneStatus";
inline constexpr char kPanelTroubles[] = "PanelTroubles";
inline constexpr char kDoorStatus[] = "DoorStatus";
inline constexpr char kPGMStatus[] = "PGMStatus";
inline constexpr char kUserLabel[] = "UserLabel";
// "ReceiverSettings".
inline constexpr char kGeneral[] = "General";
inline constexpr char kWAN[] = "WAN";
inline constexpr char kGPRS[] = "GPRS";
inline constexpr char kCMSI[] = "CMSI";
inline constexpr char kCMS[] = "CMS";
inline constexpr char kSMTP[] = "SMTP";
inline constexpr char kVIDEO[] = "VIDEO";
inline constexpr char kPROXY[] = "PROXY";
inline constexpr char kFTP[] = "FTP";
inline constexpr char kLOG[] = "LOG";
inline constexpr char kBACKUP[] = "BACKUP";
inline constexpr char kEVENT[] = "EVENT";
inline constexpr char kReset[] = "Reset";  // the reset request's list, and its reply elements
// "FTPSession" and "LiveStreaming".
inline constexpr char kFTPClient[] = "FTPClient";
inline constexpr char kFile[] = "File";
inline constexpr char kProxy[] = "Proxy";
}  // namespace cms_section

// Elements repeated once per item (a read list is the first element of the name, read as
// a section).
namespace cms_element {
inline constexpr char kUser[] = "User";          // "PanelUser"
inline constexpr char kOperator[] = "Operator";  // "ReceiverOperator"
inline constexpr char kProfile[] = "Profile";    // "ReceiverProfile"
inline constexpr char kAccount[] = "Account";    // "ReceiverAccount"
inline constexpr char kReset[] = "Reset";        // "ReceiverSettings" reset reply
}  // namespace cms_element

// Keys (attributes).
namespace cms_key {
// Every per-item reply element.
inline constexpr char kResultCode[] = "ResultCode";
inline constexpr char kError[] = "Error";
// "PanelDefinition".
inline constexpr char kIdentification[] = "Identification";
inline constexpr char kSerialNo[] = "SerialNo";
inline constexpr char kVersion[] = "Version";
inline constexpr char kAreaEnabled[] = "AreaEnabled";
inline constexpr char kZoneEnabled[] = "ZoneEnabled";
inline constexpr char kDoorEnabled[] = "DoorEnabled";
inline constexpr char kPGMEnabled[] = "PGMEnabled";
// Numbered keys of the label and status sections: the prefix and the item's number
// ("Area3"), see CMSNumberedKey.
inline constexpr char kAreaPrefix[] = "Area";
inline constexpr char kZonePrefix[] = "Zone";
inline constexpr char kDoorPrefix[] = "Door";
inline constexpr char kTroublePrefix[] = "Trouble";
inline constexpr char kPGMPrefix[] = "PGM";
inline constexpr char kUserPrefix[] = "User";
// "PanelStatus".
inline constexpr char kDateTime[] = "DateTime";
// "PanelUser".
inline constexpr char kLabel[] = "Label";
inline constexpr char kCode[] = "Code";
inline constexpr char kArea[] = "Area";
inline constexpr char kAccess[] = "Access";
inline constexpr char kCard[] = "Card";
inline constexpr char kNo[] = "No";  // also the profile id and the account number
// "ReceiverOperator".
inline constexpr char kFullname[] = "Fullname";
inline constexpr char kUsername[] = "Username";  // the operator's; SMTP's is kUserName
inline constexpr char kPassword[] = "Password";  // also SMTP's and the FTP client's
inline constexpr char kRights[] = "Rights";
inline constexpr char kEmail[] = "Email";
inline constexpr char kSecretQuestion[] = "SecretQuestion";
inline constexpr char kSecretAnswer[] = "SecretAnswer";
inline constexpr char kID[] = "ID";
inline constexpr char kEnable[] = "Enable";  // also of "WAN", "GPRS" and "CMSI"
// "ReceiverSettings": "General".
inline constexpr char kSiteName[] = "SiteName";
inline constexpr char kReceiverPassword[] = "ReceiverPassword";
// "WAN", "GPRS".
inline constexpr char kPort[] = "Port";  // also of "SMTP", "PROXY", "FTP" and "FTPClient"
inline constexpr char kRetryDelay[] = "RetryDelay";
inline constexpr char kBaudRate[] = "BaudRate";
inline constexpr char kSimCardPin[] = "SimCardPin";
inline constexpr char kSignalStrength[] = "SignalStrength";
inline constexpr char kPolling[] = "Polling";
inline constexpr char kModemInitString[] = "ModemInitString";
// "CMSI", "CMS".
inline constexpr char kType[] = "Type";
inline constexpr char kIPPort[] = "IPPort";  // also of "Account"
inline constexpr char kCOMPort[] = "COMPort";
inline constexpr char kUseUDP[] = "UseUDP";
inline constexpr char kFormat[] = "Format";
inline constexpr char kReceiverID[] = "ReceiverID";
inline constexpr char kGroupLineNo[] = "GroupLineNo";
inline constexpr char kHeaderID[] = "HeaderID";
inline constexpr char kTrailerID[] = "TrailerID";
inline constexpr char kUseAckNack[] = "UseAckNack";
inline constexpr char kWaitForACKTimer[] = "WaitForACKTimer";
inline constexpr char kUseTestMessage[] = "UseTestMessage";
inline constexpr char kTestMsgDelay[] = "TestMsgDelay";
inline constexpr char kForcePartition[] = "ForcePartition";
inline constexpr char kPartitionNo[] = "PartitionNo";
inline constexpr char kUseMACAddress[] = "UseMACAddress";
// "SMTP", "PROXY", "FTP".
inline constexpr char kActive[] = "Active";
inline constexpr char kHost[] = "Host";  // also of "FTPClient"
inline constexpr char kUserName[] = "UserName";
inline constexpr char kSSL[] = "SSL";
inline constexpr char kEmailAddress[] = "EmailAddress";
// "VIDEO" (the first key's spelling is the format's own).
inline constexpr char kAutoDowloadFiles[] = "AutoDowloadFiles";
inline constexpr char kDownloadLocation[] = "DownloadLocation";
inline constexpr char kFileLifetimeinDays[] = "FileLifetimeinDays";
// "LOG".
inline constexpr char kMemLogEnabled[] = "MemLogEnabled";
inline constexpr char kFileLogEnabled[] = "FileLogEnabled";
inline constexpr char kLoglevel[] = "Loglevel";
inline constexpr char kLogMaxDiskSize[] = "LogMaxDiskSize";
inline constexpr char kLogLifeTime[] = "LogLifeTime";
inline constexpr char kFileInterval[] = "FileInterval";
inline constexpr char kLogFileDir[] = "LogFileDir";
// "BACKUP".
inline constexpr char kBackupFilePassword[] = "BackupFilePassword";
inline constexpr char kAccountBackupPrefix[] = "AccountBackupPrefix";
inline constexpr char kLastAccountBackup[] = "LastAccountBackup";
inline constexpr char kAccountBackupDir[] = "AccountBackupDir";
inline constexpr char kEventBackupPrefix[] = "EventBackupPrefix";
inline constexpr char kLastEventBackup[] = "LastEventBackup";
inline constexpr char kEventBackupDir[] = "EventBackupDir";
inline constexpr char kEventBackupIntervalTimeUnit[] = "EventBackupIntervalTimeUnit";
inline constexpr char kEventBackupInterval[] = "EventBackupInterval";
inline constexpr char kManualEventBackupDir[] = "ManualEventBackupDir";
inline constexpr char kManualAccountBackupDir[] = "ManualAccountBackupDir";
inline constexpr char kManualEventBackupPrefix[] = "ManualEventBackupPrefix";
inline constexpr char kManualAccountBackupPrefix[] = "ManualAccountBackupPrefix";
// "EVENT".
inline constexpr char kMonitoringAccountNo[] = "MonitoringAccountNo";
inline constexpr char kBufferEventsMaxCount[] = "BufferEventsMaxCount";
// "Reset".
inline constexpr char kSection[] = "Section";
// "ReceiverProfile".
inline constexpr char kPollingTime[] = "PollingTime";
inline constexpr char kPollingRetries[] = "PollingRetries";
inline constexpr char kPollingRetryDelay[] = "PollingRetryDelay";
inline constexpr char kSupervisionTime[] = "SupervisionTime";
inline constexpr char kEventRetryDelay[] = "EventRetryDelay";
inline constexpr char kEventRetries[] = "EventRetries";
// "ReceiverAccount".
inline constexpr char kProfileID[] = "ProfileID";
inline constexpr char kConnectToPanel[] = "ConnectToPanel";
inline constexpr char kSecurityLevel[] = "SecurityLevel";
inline constexpr char kIPPassword[] = "IPPassword";
inline constexpr char kUserCode[] = "UserCode";
inline constexpr char kSMSCallback[] = "SMSCallback";
inline constexpr char kPhoneNo[] = "PhoneNo";
inline constexpr char kLanguage[] = "Language";
inline constexpr char kPanelInfo[] = "PanelInfo";
inline constexpr char kPanelSerialNo[] = "PanelSerialNo";
inline constexpr char kPanelVersion[] = "PanelVersion";
inline constexpr char kModuleInfo[] = "ModuleInfo";
inline constexpr char kModuleSerialNo[] = "ModuleSerialNo";
inline constexpr char kModuleVersion[] = "ModuleVersion";
inline constexpr char kProtocolID[] = "ProtocolID";
inline constexpr char kLastIPAddress[] = "LastIPAddress";
inline constexpr char kLastIPPort[] = "LastIPPort";
inline constexpr char kLastPollingTime[] = "LastPollingTime";
inline constexpr char kStatus[] = "Status";
inline constexpr char kRegistrationType[] = "RegistrationType";
inline constexpr char kRegistrationDate[] = "RegistrationDate";
inline constexpr char kDeletionDate[] = "DeletionDate";
inline constexpr char kLastEventNo[] = "LastEventNo";
// "LiveStreaming".
inline constexpr char kM3u8[] = "m3u8";
inline constexpr char kURL[] = "URL";
}  // namespace cms_key

// Enumeration words, each list in the order of its enumeration's values.
namespace cms_word {
inline constexpr char kTrue[] = "true";
inline constexpr char kFalse[] = "false";
// "Rights": the operator groups.
inline constexpr char kGUEST[] = "GUEST";
inline constexpr char kHIGH[] = "HIGH";
inline constexpr char kADMIN[] = "ADMIN";
inline constexpr char kMEDIUM[] = "MEDIUM";
inline constexpr char kLOW[] = "LOW";
inline constexpr const char* kRights[] = {kGUEST, kHIGH, kADMIN, kMEDIUM, kLOW};
// "Type" of "CMSI" and "CMS"; "UNKNOWN" is also the first word of "Format" and of
// "RegistrationType".
inline constexpr char kUNKNOWN[] = "UNKNOWN";
inline constexpr char kSERIAL[] = "SERIAL";
inline constexpr char kIP[] = "IP";
inline constexpr const char* kDeviceTypes[] = {kUNKNOWN, kSERIAL, kIP};
// "Format": the output formats.
inline constexpr char kADEMCO685[] = "ADEMCO685";
inline constexpr char kRADIONIX6500[] = "RADIONIX6500";
inline constexpr char kSURGARDMLR2DG[] = "SURGARDMLR2DG";
inline constexpr const char* kFormats[] = {kUNKNOWN, kADEMCO685, kRADIONIX6500, kSURGARDMLR2DG};
// "EventBackupIntervalTimeUnit".
inline constexpr char kHOURS[] = "HOURS";
inline constexpr char kDAYS[] = "DAYS";
// "SecurityLevel" of an account.
inline constexpr const char* kSecurityLevels[] = {kLOW, kMEDIUM, kHIGH};
// "RegistrationType" of an account.
inline constexpr char kSMS[] = "SMS";
inline constexpr const char* kRegistrationTypes[] = {kUNKNOWN, kIP, kSMS};
}  // namespace cms_word

// Fixed formats.
// Date-times, as FormatDateTime patterns: "2014-03-07, 16:05".
inline constexpr char kCMSDateTimeFormat[] = "yyyy-mm-dd, hh:nn";
// "Version" of "PanelDefinition": the version in decimal and the revision as two hex digits.
inline constexpr char kCMSPanelVersionFormat[] = "V%d.%s";
// "URL" of "Proxy": the receiver's local IP address and the proxy port.
inline constexpr char kCMSProxyURLFormat[] = "HTTP://%s:%d";

// Sub-commands of the payload requests.
enum TCMSItemSubCommand : uint8_t {  // "PanelUser", "ReceiverOperator", "ReceiverProfile"
  cmsItemAdd = 1,
  cmsItemRead = 2,
  cmsItemModify = 3,
  cmsItemDelete = 4,
  cmsItemEnable = 5,  // operators only
};
enum TCMSSettingsSubCommand : uint8_t { cmsSettingsRead = 1, cmsSettingsWrite = 2, cmsSettingsReset = 3 };
enum TCMSAccountSubCommand : uint8_t {
  cmsAccountRead = 1,
  cmsAccountModify = 2,
  cmsAccountUpdate = 3,
  cmsAccountDelete = 4,
  cmsAccountPurge = 5,
  cmsAccountRestore = 6,
  cmsAccountBackup = 7,
};

// The record types of the panel-info requests and the "PanelInfo" section each one fills.
enum TCMSPanelRecordType : uint32_t {
  cmsPanelDefinition = 1,  // "PanelDefinition"
  cmsPanelLabels = 2,      // "AreaLabel", "ZoneLabel", "PanelLabel"
  cmsPanelStatus = 4,      // "PanelStatus"
  cmsAreaStatus = 8,       // "AreaStatus"
  cmsZoneStatus = 16,      // "ZoneStatus"
  cmsPanelTroubles = 32,   // "PanelTroubles"
  cmsDoorStatus = 64,      // "DoorStatus"
  cmsPGMStatus = 128,      // "PGMStatus"
  cmsUserLabel = 256,      // "UserLabel"
};

}  // namespace receiver
