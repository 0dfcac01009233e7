// The property block of every message class, written down once more as plain data: per
// class, its parent and the properties it publishes, in the order and with the kinds that
// the families' own descriptions give. The class registry (the tables that write and read
// the streams) must agree with them, so that a swapped, retyped, dropped or misplaced
// property fails here rather than on a panel.
//
// Only what travels in the property block is listed: owned memory streams and plain object
// lists, which travel in a class's data part (or not at all), are left out. A property that
// a descendant publishes again under its parent's name keeps the parent's place.
//
// Kinds: u8, u16, u32 (unsigned integers), i32 (signed 32-bit integers and result codes),
// i64, bool, char (8-bit character), enum, set, float (floats and date-times), ansi (8-bit
// and short texts), text (UTF-16 text), lines (a list of texts), object:<Class> (a nested
// persistent object) and collection:<Class>. A name without a kind is checked for its place
// only.
#include "netmsg/custom_message.h"
#include "netmsg/message_units.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace netmsg {
namespace family_property_tables_test {

// One row per class, holding just what that class adds. Inherited properties are not repeated
// here, because TableBlock puts the parent's block in front when the test needs the full list. The
// three pointers refer to string literals, so rows can be copied freely without any ownership to
// manage.
struct TClassRow {
  // The name must match the registry's spelling exactly, because both lookups, in the map of known
  // classes and in the map of rows, compare whole strings with case. It is also the key of the
  // row, so a class should have a single row across the tables.
  const char* Class;
  // Use an empty string here, not a null pointer, because the code reads the first character to
  // see whether a parent is given. With an empty one the parent check is skipped and TableBlock
  // takes the registry's parent instead. Platform names such as TCollection may be written as they
  // are, since StandIn translates them.
  const char* Parent;  // empty: not fixed by the family's description
  // An empty string means the class adds nothing to its parent's block. Long lists are split over
  // adjacent literals, so a piece that is followed by another must end in a space. Without it
  // "StartTime:float" and "CompletedTime:float" would fuse into one token, read as the name
  // StartTime with the kind "floatCompletedTime:float".
  const char* Props;   // "Name:kind Name:kind ..."
};

// ---- Message objects, lists, batches, progress and configuration --------------------------

const TClassRow kMessages[] = {
    {"TNXCustomMessage", "TInterfacedPersistent",
     "Tag:i32 MsgNumber:u32 GUIDStr:ansi Priority:u8 ResultCode:i32 StartTime:float "
     "CompletedTime:float RetryTimeout:u32 RetryIncremental:bool RetryCountMax:u32 RetryCount:u32 "
     "FlowOptions:set WaitPushTimeout:u32 WaitPushAttempts:u32 ProcessOptions:i32 "
     "DelayBetweenReadAndWrite:i32 AddModuleDelayBeforeWrite:i32 SequenceNumber:u32 TaskNumber:u32 "
     "WaitTimeOnBusyBeforeSendingNextPacket:u32 IPPacketDestination:u8 RetryCustom:bool"},
    {"TNXStreamMessage", "TNXCustomMessage", "DataSize:u32"},
    {"TNXCustomBatchMessage", "TNXCustomMessage", "AllowFailedItems:bool"},
    {"TNXBatchMessage", "TNXCustomBatchMessage", ""},
    {"TNXCustomAssyncResult", "TNXCustomMessage", "ItemMsgNumber:u32"},
    {"TNXCustomProgress", "TNXCustomAssyncResult", "ItemNumber:u32 ItemCount:u32"},
    {"TNXCustomBatchProgress", "TNXCustomProgress", "MessageNumberStart:u32 MessageNumberEnd:u32"},
    {"TNXBatchTransferProgress", "TNXCustomBatchProgress", ""},
    {"TNXBatchProcessProgress", "TNXCustomBatchProgress", ""},
    {"TNXConfigMessage", "TNXCustomMessage", ""},
    {"TNXConfigPanelMessage", "TNXConfigMessage",
     "QueueLowRatio:i32 HeartBeatTimeout:i32 DisconnectionTimeout:i32 EnableMultiCommands:bool "
     "SessionTimeOut:u32"},
    {"TNXConfigSelectStackMessage", "TNXConfigMessage",
     "StackOverQP903:bool StackType:enum ChannelType:u32 MaxPacketSize:u32 StreamingOptions:set "
     "EncryptionEnabled:bool"},
    {"TNXConfigSelectStack_V2_Message", "TNXConfigSelectStackMessage", ""},
    {"TNXCollectionStreamItem", "TNXCollectionItem", ""},
};

// ---- Cancel, task, discovery and notification messages ------------------------------------
// (a property whose kind the description leaves open has no kind here: only its name and
// place are checked)

const TClassRow kService[] = {
    {"TNXCancelMessage", "TNXCustomMessage", ""},
    {"TNXCancelMsgMessage", "TNXCancelMessage", ""},
    {"TNXCancelAllMessage", "TNXCancelMessage", ""},
    {"TNXMonitoringMessage", "TNXCustomMessage", ""},
    {"TNXActionMessage", "TNXCustomMessage", ""},
    {"TNXAssyncTaskMessage", "TNXActionMessage", "TaskTimeout:i32 TaskSucceeded:bool ErrorText:ansi ErrorCode:i32"},
    {"TNXLocaraMessage", "TNXAssyncTaskMessage",
     "ServerName:ansi ServerPort:i32 UserName:ansi Password:ansi MacAddress:ansi SiteID:ansi "
     "ServerAPIName:ansi EmailAddress:ansi ModuleType:ansi"},
    {"TNXQueryDNSMessage", "TNXLocaraMessage", "IPAddress:ansi IPPort:i32 Task:i32"},
    {"TNXLocaraRegisterMessage", "TNXLocaraMessage", "ProductType:ansi PCPort:i32 HTTPPort:i32"},
    {"TNXBroadcastMessage", "TNXAssyncTaskMessage", "Address Port:i32 Command ModuleList"},
    {"TNXIPConfigMessage", "TNXAssyncTaskMessage",
     "Address Port:i32 Configure:bool Password:ansi ModAddress:ansi ModType:ansi ModSubnet:ansi "
     "ModGateway:ansi ModDNS:ansi ModHTTPPort:i32 ModUseHTTPS ModHTTPSPort:i32 ModPCPort:i32 ModDHCP "
     "ModEnableService ModPollingTime:i32 ModSystemInfo:ansi ModSiteName:ansi ModMacAddress:ansi "
     "ModSoftwareVersion:ansi ModLanguage:ansi CameraPIRData TimeOut:i32"},
    {"TNXDetectHalvionDevice", "TNXStreamMessage", ""},
    {"TNXNotifyMessage", "TNXCustomMessage", ""},
    {"TNXNotifyErrorMessage", "TNXNotifyMessage", "ErrorCode:i32"},
    {"TNXNotifyTasksPendingMessage", "TNXNotifyMessage", ""},
};

// ---- Channel messages ---------------------------------------------------------------------

const TClassRow kChannels[] = {
    {"TNXChannel_Message", "TNXCustomMessage", ""},
    {"TNXChannel_Progress", "TNXCustomProgress", ""},
    {"TNXChannel_ConnectMessage", "TNXChannel_Message", "InnactivityTimeout:u32"},
    {"TNXChannel_ConnectSerialMessage", "TNXChannel_ConnectMessage",
     "SerialPort:i32 SerialAutoDetect:bool BaudRate:i32 InterCommandDelay:i32 ShareMode:u32"},
    {"TNXChannel_ConnectGPRSModemMessage", "TNXChannel_ConnectSerialMessage",
     "PhoneNumber:ansi SimCardPIN:ansi RSSI:i32 ChannelBitErrorRate:i32"},
    {"TNXChannel_ModemConnectMessage", "TNXChannel_ConnectSerialMessage",
     "ModemName:ansi ModemAlreadyConfigured:bool PanelPhoneNumber:ansi PCPhoneNumber:ansi CallBack:bool "
     "AutoBufferTransmission:bool AnsweringMachineOverride:bool ModemResponse:u8 ModemSpeakerOptions:u8 "
     "ModemSpeakerVolume:u8 ATCommandMaxDelay:i32 ATCharacterDelay:i32 ReverseMode:u8 DialingCondition:u8 "
     "DialingMethod:u8 EnableCallWaiting:bool CallWaitingSequence:ansi NumberOfRingsBeforeAnswer:u8 "
     "ConfigurationStrings:ansi ModemId:i32 AMODelay:i32"},
    {"TNXChannel_SerialBaudrateSelectMessage", "TNXChannel_Message", "BaudRate:i32"},
    {"TNXChannel_ConnectSocketMessage", "TNXChannel_ConnectMessage",
     "Address:ansi Port:i32 UDP:bool UseKeepAlive:bool KeepAliveTime:u32 KeepAliveInterval:u32"},
    {"TNXChannel_AcceptIncomingSocketConnectionMessage", "TNXChannel_ConnectSocketMessage", ""},
    {"TNXChannel_ConnectGPRSSocketMessage", "TNXChannel_ConnectSocketMessage", "CallBackPort:i32 CallBackAddress:ansi"},
    {"TNXChannel_ListenSocketMessage", "TNXChannel_ConnectMessage", "Port:i32 UDP:bool EnableAccept:bool"},
    {"TNXChannel_SocketClosedMessage", "TNXChannel_Progress", "Reason:i32"},
    {"TNXChannel_SwitchServerMode", "TNXChannel_Message", "ServerMode:bool"},
    {"TNXChannel_DisconnectMessage", "TNXChannel_Message", ""},
    {"TNXChannel_RawCommandMessage", "TNXChannel_Message", "Timeout:u32"},
    {"TNXChannel_ModemMessage", "TNXChannel_Message", ""},
    {"TNXChannel_ModemConfigureMessage", "TNXChannel_ModemMessage", "ConfigurationString:ansi"},
    {"TNXChannel_ModemRequestMessage", "TNXChannel_ModemConfigureMessage", "ModemAnswer:ansi"},
    {"TNXChannel_ModemSetCommandModeMessage", "TNXChannel_ModemMessage", "ConfigurationString:ansi"},
    {"TNXChannel_ModemHangupMessage", "TNXChannel_ModemMessage", "ConfigurationString:ansi"},
    {"TNXChannel_ModemDialMessage", "TNXChannel_ModemMessage",
     "PanelPhoneNumber:ansi ModemReverseCommand:u8 ModemDialingMethod:u8 ModemDialingStep:i32"},
    {"TNXChannel_ModemWaitForCallMessage", "TNXChannel_ModemMessage", "NbRingsToAnswer:u32"},
    {"TNXChannel_ModemRingDetected", "TNXChannel_ModemMessage", ""},
    {"TNXChannel_ServerMessage", "TNXBatchMessage", "IPAddress:ansi IPPort:u16 MACAddress:ansi"},
};

// ---- Receiver reporting (0011) ------------------------------------------------------------

const TClassRow kReporting[] = {
    {"TNXPID0011_Message", "TNXStreamMessage", "SenderPort:u16 SenderVersion:u8"},
    {"TNXPID0011_ConfigureProtocol", "TNXPID0011_Message", "IPPort:u16"},
    {"TNXPID0011_ConfigureOutputProtocol", "TNXPID0011_Message", ""},
    {"TNXPID0011_SMSMessage", "TNXStreamMessage", "RemotePhoneNumber:ansi"},
    {"TNXPID0011_ConfigureSMSProtocol", "TNXPID0011_SMSMessage", "PhoneNumber:ansi"},
    {"TNXPID0011_RawMessage", "TNXStreamMessage", ""},
};

// ---- Debug messages -----------------------------------------------------------------------

const TClassRow kDebug[] = {
    {"TNXDebugMessage", "TNXCustomMessage", "Enable:bool Encrypted:bool"},
    {"TNXDebugODSMessage", "TNXDebugMessage", ""},
    {"TNXDebugFileMessage", "TNXDebugMessage",
     "Directory:ansi FileName:ansi FileExtension:ansi MaxDiskSizeInMB:u32 FileLifeTimeInDays:i32 "
     "FileIntervalHourMinutes:i32"},
    {"TNXDebugSocketMessage", "TNXDebugMessage", "Address:ansi Port:u16 UDP:bool"},
    {"TNXDebugApplicationDelegateMessage", "TNXDebugMessage", ""},
    {"TNXDebugChannelMessage", "TNXDebugMessage",
     "PostConnect:bool PostDisconnect:bool PostTransmit:bool PostReceive:bool"},
    {"TNXDebugConfigMessage", "TNXDebugMessage",
     "FlagsGlobal:u32 FlagsStack:u32 FlagsChannel:u32 FlagsPanel:u32 FlagsProtocol:u32 FlagsApp:u32"},
};

// ---- Control (0000) ---------------------------------------------------------------------

const TClassRow kPID0000[] = {
    {"TNXPID0000_ModuleDescriptor", "TPersistent",
     "FamilyID:u16 ProductID:u16 SerialNo:ansi BootVersion:u8 BootRevision:u8 BootBuild:u8 "
     "FirmVersion:u8 FirmRevision:u8 FirmBuild:u8 HardwareVersion:u8 HardwareRevision:u8 "
     "HardwareBuild:u8 ManufacturedDate:u8 InterPacketDelay:u8 ModuleCommTimeout:u8 "
     "ApplicationType:enum BootEncryptionID:u8 BootDate:u8 BootMonth:u8 BootYear:u8 BootCentury:u8 "
     "ProcessorID:u8 CheckSumID:u8 CompatibilityID:u16 RadicalCompatibilityID:u16 "
     "ProductionName:ansi ExtraDataType:u8"},
    {"TNXPID0000_Message", "TNXActionMessage", ""},
    {"TNXPID0000_ErrorMessage", "TNXPID0000_Message", "ErrorCode:u8"},
    {"TNXPID0000_IdentifyMessage", "TNXPID0000_Message", "Descriptor:object:TNXPID0000_ModuleDescriptor"},
    {"TNXPID0000_PIDListMessage", "TNXPID0000_Message", ""},
    {"TNXPID0000_IPCallBackRequestMessage", "TNXPID0000_Message", "IPAddress:ansi IPPort:i32"},
    {"TNXPID0000_IdentifyBatchMessage", "TNXBatchMessage", ""},
};

// ---- Events (0003) ----------------------------------------------------------------------

const TClassRow kPID0003[] = {
    {"TNXPID0003_BankInfo", "TPersistent", "BankID:u8 LowerID:u32 UpperID:u32 Count:u32 Error:i32"},
    {"TNXPID0003_BankInfoList", "", ""},
    {"TNXPID0003_Message", "TNXStreamMessage", ""},
    {"TNXPID0003_BufferEventMessage", "TNXPID0003_Message", "ChunkEnabled:bool ChunkParentMsgNumber:u32"},
    {"TNXPID0003_BufferEvent_V1_Message", "TNXPID0003_BufferEventMessage",
     "Banks:set Options:set LowerID:u32 UpperID:u32 Count:u32"},
    {"TNXPID0003_BufferEvent_V2_Message", "TNXPID0003_BufferEventMessage",
     "Bank:u8 LowerID:u32 UpperID:u32 Count:u32"},
    {"TNXPID0003_LiveEventMessage", "TNXPID0003_Message", ""},
    {"TNXPID0003_FirstSyncMessage", "TNXPID0003_Message", "BankParams:object:TNXPID0003_BankInfo"},
    {"TNXPID0003_FirstSyncExMessage", "TNXPID0003_Message", ""},
    {"TNXPID0003_RegisterLiveMessage", "TNXPID0003_Message", "EventGroup:set"},
};

// ---- Panel programming, control, status and events (0004) -------------------------------

const TClassRow kPID0004[] = {
    {"TNXPID0004_Message", "TNXStreamMessage", "CheckSum:u8 BusAddress:u8 MessageCenter:i32"},
    {"TNXPID0004_ReadMessage", "TNXPID0004_Message", ""},
    {"TNXPID0004_WriteMessage", "TNXPID0004_Message", "DataMaskSize:u32"},
    {"TNXPID0004_Progress", "TNXCustomProgress", ""},
    {"TNXPID0004_PanelDescriptor", "TPersistent",
     "FamilyID:u8 ProductID:u8 QuillorProductID:u8 SerialNo:ansi BootVersion:u8 BootRevision:u8 "
     "BootBuild:u8 FirmVersion:u8 FirmRevision:u8 FirmBuild:u8 HardwareVersion:u8 "
     "HardwareRevision:u8 HardwareBuild:u8 ManufacturedDate:u8 PanelId:ansi PnlPanelID:ansi "
     "PCPassword:ansi LoggedUserCode:ansi"},
    {"TNXPID0004_PanelIdentifyMessage", "TNXPID0004_Message",
     "PanelDescriptor:object:TNXPID0004_PanelDescriptor"},
    {"TNXPID0004_ConfigureConnectionParams", "TNXPID0004_Message",
     "LoginMode:enum SourceID:i32 PanelId:ansi PCPassword:ansi LoggedUserCode:ansi"},
    {"TNXPID0004_InitiateAutoDetectModemConnectionMessage", "TNXPID0004_ConfigureConnectionParams", ""},
    {"TNXPID0004_InitiateConnectionMessage", "TNXPID0004_Message", ""},
    {"TNXPID0004_LoginMessage", "TNXPID0004_Message", "ModemResponse:u8"},
    {"TNXPID0004_InstallerLoginMessage", "TNXPID0004_LoginMessage", ""},
    {"TNXPID0004_EndUserLoginMessage", "TNXPID0004_LoginMessage",
     "PCUserCode:ansi UserNumber:u16 UserOptions:u8"},
    {"TNXPID0004_OptimizeModemSpeedMessage", "TNXPID0004_Message", ""},
    {"TNXPID0004_TerminateConnectionMessage", "TNXPID0004_Message", ""},
    {"TNXPID0004_ReadCPProgrammingMessage", "TNXPID0004_ReadMessage",
     "EEProm64KChunk:u8 BlockSize:u8 BlockStart:u32 IgnoreFixedResultLength:bool"},
    {"TNXPID0004_ReadQMC8CPProgrammingMessage", "TNXPID0004_ReadMessage",
     "EEProm64KChunk:u8 BlockSize:u16 BlockStart:u16"},
    {"TNXPID0004_ReadRegisteredBusModules", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_ReadWirelessModules", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_ReadWirelessPGMs", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_ReadWirelessKeypads", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_ReadWirelessRepeaters", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_ReadWirelessSirens", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_ReadRemoteControls", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_SyncFirstEvent", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_GetAllBlockCounters", "TNXPID0004_ReadCPProgrammingMessage", ""},
    {"TNXPID0004_ReadModuleProgrammingMessage", "TNXPID0004_ReadCPProgrammingMessage", "AddressShiftValue:u8"},
    {"TNXPID0004_GetBusModuleInfo", "TNXPID0004_ReadModuleProgrammingMessage", ""},
    {"TNXPID0004_ReadModuleBufferedEventMessage", "TNXPID0004_ReadCPProgrammingMessage",
     "SerialNo:ansi UniqueEventID:i32"},
    {"TNXPID0004_WriteCPProgrammingMessage", "TNXPID0004_WriteMessage",
     "EEProm64KChunk:u8 BlockStart:u32 FirstWritableAddress:u32"},
    {"TNXPID0004_WriteModuleProgrammingMessage", "TNXPID0004_WriteMessage", "EEProm64KChunk:u8 BlockStart:u32"},
    {"TNXPID0004_WriteSingleModuleProgrammingMessage", "TNXPID0004_WriteModuleProgrammingMessage",
     "AddressShiftValue:u8"},
    {"TNXPID0004_WriteModuleFamilyProgrammingMessage", "TNXPID0004_WriteModuleProgrammingMessage", "Family:u8"},
    {"TNXPID0004_UserProgrammingMessage", "TNXPID0004_Message",
     "StartAt:i32 Count:u8 BlockStart:u16 BlockEnd:u16"},
    {"TNXPID0004_BroadcastLabelsMessage", "TNXPID0004_Message",
     "Area:u8 EEProm64KChunk:u8 LabelType:u8 LabelId:u16 BlockStart:u32"},
    {"TNXPID0004_RecordTransferMessage", "TNXPID0004_Message",
     "Action:u8 RecordType:u16 RecordNo:u16 RecordCount:u16"},
    {"TNXPID0004_BitMapTransferMessage", "TNXPID0004_Message", "Destination:u8 StartAt:u16 Count:u16"},
    {"TNXPID0004_RequestToStartFirmwareUpgradeMessage", "TNXPID0004_Message",
     "Option:u8 ProductID:u8 URL:ansi RequestResult:u8 FirstMsgInBatch:bool"},
    {"TNXPID0004_CancelFirmwareUpgradeMessage", "TNXPID0004_Message", ""},
    // Control
    {"TNXPID0004_VENTRIMAAreaControlMessage", "TNXPID0004_Message", "Command:u8"},
    {"TNXPID0004_WQRTAreaControlMessage", "TNXPID0004_Message", "Command:u8 Area:u8"},
    {"TNXPID0004_VENTRIMADoorControlMessage", "TNXPID0004_Message", "Command:u8 UnlockTime:u16"},
    {"TNXPID0004_Control_MultipleZones_Message", "TNXPID0004_Message", "Action:u8 ClearState:bool"},
    {"TNXPID0004_Control_OneZone_Message", "TNXPID0004_Message", "Action:u8 ClearState:bool ZoneNo:u8"},
    {"TNXPID0004_Control_PGM_Message", "TNXPID0004_Message", "Status:u8"},
    {"TNXPID0004_Control_OnePGMSingleModuleMessage", "TNXPID0004_Control_PGM_Message", "PGMNo:i32"},
    {"TNXPID0004_Control_AllPGMsSingleModuleMessage", "TNXPID0004_Control_PGM_Message", ""},
    {"TNXPID0004_Control_AllPGMsModuleFamilyMessage", "TNXPID0004_Control_PGM_Message", "Family:u8"},
    {"TNXPID0004_IPRControlMessage", "TNXPID0004_Message", "Command:u8 IPRNo:u8 ModuleNo:u8"},
    {"TNXPID0004_RemoveMissingModuleControlMessage", "TNXPID0004_Message", ""},
    {"TNXPID0004_RestartPanelControlMessage", "TNXPID0004_Message", ""},
    {"TNXPID0004_CancelReportingControlMessage", "TNXPID0004_Message", ""},
    {"TNXPID0004_BusActionMessage", "TNXPID0004_Message", "BusAction:u8 Destination:u8"},
    {"TNXPID0004_GLCDLocateMessage", "TNXPID0004_Message", "Destination:u8"},
    {"TNXPID0004_SpecialAction", "TNXPID0004_Message", "BusAddress:u32 Action:u8"},
    {"TNXPID0004_UpdateBusKeypadZoneMessage", "TNXPID0004_SpecialAction", "BusAddress:u32 Action:u8"},
    {"TNXPID0004_LCDDisplayMsgMessage", "TNXPID0004_Message", "MaxAreas:i32"},
    {"TNXPID0004_SingleLCDDisplayMsgMessage", "TNXPID0004_LCDDisplayMsgMessage", ""},
    {"TNXPID0004_LCDFamilyDisplayMsgMessage", "TNXPID0004_LCDDisplayMsgMessage", "Family:u8"},
    // Status, events and clock
    {"TNXPID0004_MonitoringMessage", "TNXPID0004_ReadMessage", "BlockNo:u16"},
    {"TNXPID0004_EventsMessage", "TNXPID0004_ReadMessage", "UniqueEventID:i32 EventQualifier:u8"},
    {"TNXPID0004_LiveEventsMessage", "TNXPID0004_EventsMessage", ""},
    {"TNXPID0004_BufferedEventsMessage", "TNXPID0004_EventsMessage", "StartAt:u32 Count:u8"},
    {"TNXPID0004_SaveEventPointerMessage", "TNXPID0004_Message",
     "NextEventNo:u16 NextAccessEventNo:u16 SaveAllEventPointers:bool"},
    {"TNXPID0004_SetPanelTimeMessage", "TNXPID0004_Message", "Year:u16 Month:u8 Day:u8 Hour:u8 Minute:u8"},
    {"TNXPID0004_SetPanelUnixTimeMessage", "TNXPID0004_SetPanelTimeMessage", "UnixTime:u32"},
};

// ---- Records (0007) ---------------------------------------------------------------------

const TClassRow kPID0007[] = {
    {"TNXPID0007_Message", "TNXStreamMessage", "RecordType:u16 RecordNoStart:u16"},
    {"TNXPID0007_ReadMessage", "TNXPID0007_Message", ""},
    {"TNXPID0007_ZoneStatusMessage", "TNXPID0007_ReadMessage", ""},
    {"TNXPID0007_DoorStatusMessage", "TNXPID0007_ReadMessage", ""},
    {"TNXPID0007_VirtualInputStatusMessage", "TNXPID0007_ReadMessage", ""},
    {"TNXPID0007_PGMStatusMessage", "TNXPID0007_ReadMessage", ""},
    {"TNXPID0007_AreaStatusMessage", "TNXPID0007_ReadMessage", ""},
    {"TNXPID0007_ModuleStatusMessage", "TNXPID0007_ReadMessage", ""},
    {"TNXPID0007_WriteMessage", "TNXPID0007_Message", ""},
    {"TNXPID0007_WriteWithBlockCounterMessage", "TNXPID0007_WriteMessage",
     "BlockCounterLevel1:u8 BlockCounterLevel2:u8"},
    {"TNXPID0007_CopyMessage", "TNXPID0007_Message", "DestRecordNoStart:u16"},
    {"TNXPID0007_DefaultMessage", "TNXPID0007_Message", ""},
    {"TNXPID0007_RecordListMessage", "TNXPID0007_Message", ""},
    {"TNXPID0007_RegisteredModuleInfoMessage", "TNXPID0007_RecordListMessage", ""},
};

// ---- System control (0008) and raw data (0009) -------------------------------------------

const TClassRow kPID0008[] = {
    {"TNXPID0008_Message", "TNXActionMessage",
     "SubCommand:u8 MaskChar:char SerialNo:ansi StartIndex:u16 AffectedItem:u32"},
    {"TNXPID0008_TimedMessage", "TNXPID0008_Message", "Day:u8 Hour:u8 Min:u8 Sec:u8"},
    {"TNXPID0008_AreaMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_ZoneMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_DoorMessage", "TNXPID0008_TimedMessage", ""},
    {"TNXPID0008_PGMMessage", "TNXPID0008_TimedMessage", "DimValue:u8 LinkCode:u16"},
    {"TNXPID0008_AuxMessage", "TNXPID0008_TimedMessage", ""},
    {"TNXPID0008_ScenarioMessage", "TNXPID0008_TimedMessage", "DimValue:u8 LinkCode:u16"},
    {"TNXPID0008_LCDMessage", "TNXPID0008_Message", "LCDMessage:ansi"},
    {"TNXPID0008_LocateMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_BeepMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_ModuleMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_TestReportCodeMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_InstallerTestMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_TestDTMFHiLoMessage", "TNXPID0008_Message", "LoFreqID:u8 HiFreqID:u8"},
    {"TNXPID0008_TestDTMFUniqueMessage", "TNXPID0008_Message", "FrequencyID:u8"},
    {"TNXPID0008_ForceHangupMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_ForceAnswerMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_RebootPanelMessage", "TNXPID0008_Message", "RestartDelay:u16"},
    {"TNXPID0008_ScanModulesMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_SyncMemoryMessage", "TNXPID0008_Message", ""},
    {"TNXPID0008_BroadcastLabelsMessage", "TNXPID0008_Message", "LabelType:u8"},
    {"TNXPID0008_ForceReceiverRegisterMessage", "TNXPID0008_Message", "ReceiverID:u8"},
    {"TNXPID0009_Message", "TNXStreamMessage", "BusAdd:u16 StartAdd:u32 DataLength:u16 FileSize:u32"},
    {"TNXPID0009_ReadMessage", "TNXPID0009_Message", ""},
    {"TNXPID0009_ReadDebugMessage", "TNXPID0009_ReadMessage", ""},
    {"TNXPID0009_WriteMessage", "TNXPID0009_Message", ""},
    {"TNXPID0009_BroadcastMessage", "TNXPID0009_Message", ""},
};

// ---- Module programming (000D) -----------------------------------------------------------

const TClassRow kPID000D[] = {
    {"TNXPID000D_Message", "TNXStreamMessage", "SerialNo:ansi"},
    {"TNXPID000D_BeginMessage", "TNXPID000D_Message", "Timeout:i32"},
    {"TNXPID000D_EndMessage", "TNXPID000D_Message", ""},
    {"TNXPID000D_EndWithBlockCounterMessage", "TNXPID000D_EndMessage",
     "BlockCounterLevel1:u8 BlockCounterLevel2:u8"},
    {"TNXPID000D_ReadMessage", "TNXPID000D_Message", ""},
    {"TNXPID000D_ReadFunctionMessage", "TNXPID000D_ReadMessage", "StatusNumber:u32"},
    {"TNXPID000D_ReadPhysicalMessage", "TNXPID000D_ReadMessage", "Address:u32 Length:u32"},
    {"TNXPID000D_ReadVirtualMessage", "TNXPID000D_ReadMessage", "DataType:u32 Number:u32"},
    {"TNXPID000D_WriteMessage", "TNXPID000D_Message", "WriteToModule:bool"},
    {"TNXPID000D_WriteFunctionMessage", "TNXPID000D_WriteMessage", "StatusNumber:u32"},
    {"TNXPID000D_WritePhysicalMessage", "TNXPID000D_WriteMessage", "Address:u32"},
    {"TNXPID000D_WriteXPhysicalMessage", "TNXPID000D_WritePhysicalMessage", "DataMapSize:u32"},
    {"TNXPID000D_WriteVirtualMessage", "TNXPID000D_WriteMessage", "DataType:u32 Number:u32"},
    {"TNXPID000D_DeleteMessage", "TNXPID000D_Message", ""},
    {"TNXPID000D_DeleteWithBlockCounterMessage", "TNXPID000D_DeleteMessage",
     "BlockCounterLevel1:u8 BlockCounterLevel2:u8"},
    {"TNXPID000D_CopyMessage", "TNXPID000D_Message", "DestinationSerialNo:ansi"},
    {"TNXPID000D_GetListMessage", "TNXPID000D_Message", ""},
    {"TNXPID000D_ReadAllMessage", "TNXPID000D_Message", "Timeout:i32"},
    {"TNXPID000D_SyncModuleMessage", "TNXPID000D_Message", ""},
    {"TNXPID000D_ReadProgress", "TNXCustomProgress", "ReadSerialNo:ansi ReadLength:u16"},
    {"TNXPID000D_ReadFunctionProgress", "TNXPID000D_ReadProgress", "Status:u32"},
    {"TNXPID000D_ReadPhysicalProgress", "TNXPID000D_ReadProgress", "Address:u32"},
    {"TNXPID000D_ReadVirtualProgress", "TNXPID000D_ReadProgress", "DataType:u16 DataNumber:u16"},
};

// ---- Event control (0020) ----------------------------------------------------------------

const TClassRow kPID0020[] = {
    {"TNXPID0020_Message_BankInfo_Item", "TNXCollectionItem",
     "BankID:u8 BankLowerID:u32 BankUpperID:u32 BankEventCount:u32 BankResult:i32"},
    {"TNXPID0020_Message_BufferedEvents_Item", "TNXCollectionStreamItem", "BankID:u8 EventID:u32"},
    {"TNXPID0020_Message_RegisterLiveEvents_Item", "TNXCollectionItem", "BankID:u8 BankAction:u8 BankResult:i32"},
    {"TNXPID0020_Message_BankInfo_Items", "TNXCollection", ""},
    {"TNXPID0020_Message_BufferedEvents_Items", "TNXCollection", ""},
    {"TNXPID0020_Message_RegisterLiveEvents_Items", "TNXCollection", ""},
    {"TNXPID0020_Message", "TNXCustomMessage", ""},
    {"TNXPID0020_Message_FirstSyncZero", "TNXPID0020_Message",
     "Banks:collection:TNXPID0020_Message_BankInfo_Items"},
    {"TNXPID0020_Message_RequestBuffered", "TNXPID0020_Message",
     "Banks:collection:TNXPID0020_Message_BankInfo_Items"},
    {"TNXPID0020_Message_BufferedEvents", "TNXPID0020_Message",
     "ParentMsgNumber:u32 Events:collection:TNXPID0020_Message_BufferedEvents_Items PanelLowerID:u32 "
     "PanelUpperID:u32"},
    {"TNXPID0020_Message_RegisterLiveEvents", "TNXPID0020_Message",
     "Banks:collection:TNXPID0020_Message_RegisterLiveEvents_Items"},
};

// ---- Outputs and macros (0025) -----------------------------------------------------------

const TClassRow kPID0025[] = {
    {"TNXPID0025_OutputControl", "TPersistent", "OutputNo:u8 DimmingLevel:u8 Day:u8 Hour:u8 Min:u8 Sec:u8"},
    {"TNXPID0025_OutputControlOverride", "TNXPID0025_OutputControl", "Action:u8"},
    {"TNXPID0025_OutputControlFollowingMacro", "TNXPID0025_OutputControl", "MacroUID:u16"},
    {"TNXPID0025_OutputControlList", "", ""},
    {"TNXPID0025_OutputStatus", "TInterfacedPersistent", "OutputNo:u8"},
    {"TNXPID0025_MacroStatusSerialItems", "TCollection", ""},
    {"TNXPID0025_MacroStatusSerialItem", "TCollectionItem", "SerialNo:ansi ResultCode:i32"},
    {"TNXPID0025_MacroControlSerialItems", "TNXCollection", ""},
    {"TNXPID0025_MacroControlSerialItem", "TNXCollectionItem", "SerialNo:ansi ResultCode:i32"},
    {"TNXPID0025_Message", "TNXCustomMessage", ""},
    {"TNXPID0025_AssyncMessage", "TNXCustomAssyncResult", ""},
    {"TNXPID0025_OutputControlMessage", "TNXPID0025_Message", "SerialNo:ansi"},
    {"TNXPID0025_OutputStatusMessage", "TNXPID0025_Message", "SerialNo:ansi"},
    {"TNXPID0025_OutputStatusRefreshAllMessage", "TNXPID0025_Message", ""},
    {"TNXPID0025_OutputStatusRefreshAllResults", "TNXPID0025_AssyncMessage", ""},
    {"TNXPID0025_MacroStatusMessage", "TNXPID0025_Message",
     "MacroUID:u16 MacroSerials:collection:TNXPID0025_MacroStatusSerialItems"},
    {"TNXPID0025_MacroStatusRefreshAllMessage", "TNXPID0025_Message", ""},
    {"TNXPID0025_MacroStatusRefreshAllResults", "TNXPID0025_AssyncMessage", ""},
    {"TNXPID0025_MacroControlMessage", "TNXPID0025_Message",
     "MacroUID:u16 DimmingLevel:u8 Action:u8 Modules:collection:TNXPID0025_MacroControlSerialItems"},
    {"TNXPID0025_MacroSpecialModeMessage", "TNXPID0025_Message",
     "MacroUID:u16 Action:u8 Modules:collection:TNXPID0025_MacroControlSerialItems"},
    {"TNXPID0025_CreateUniqueMacroIDMessage", "TNXPID0025_Message", "CreateCount:u8"},
    {"TNXPID0025_BatchMessage", "TNXBatchMessage", ""},
};

// ---- IP modules ---------------------------------------------------------------------------

const TClassRow kIPModules[] = {
    {"TNXQP903_Message", "TNXCustomMessage", ""},
    {"TNXQP903_ConnectMessage", "TNXQP903_Message",
     "InstallerMode:bool UserName:ansi Password:ansi Encrypted:bool EncryptionType:u8"},
    {"TNXMDX_ConnectMessage", "TNXQP903_ConnectMessage", ""},
    {"TNXQP903_DisconnectMessage", "TNXQP903_Message", "SilentMode:bool"},
    {"TNXQP903_UserLabelMessage", "TNXQP903_Message", "UserLabel:ansi"},
    {"TNXQP903_KeepAliveMessage", "TNXQP903_Message", "SessionTimeOut:u32"},
    {"TNXQP903_AcquireMessage", "TNXQP903_Message", "CurrentUserLabel:ansi"},
    {"TNXQP903_ReleaseMessage", "TNXQP903_Message", ""},
    {"TNXQP903_PanelKeepAliveMessage", "TNXQP903_Message", "Enable:bool Delay:u8"},
    {"TNXQP903_ResetMessage", "TNXQP903_Message", "Password:ansi"},
    {"TNXQP903_BaudRateMessage", "TNXQP903_Message", "BaudRateType:u8"},
    {"TNXQP903_IPDumpMessage", "TNXQP903_Message", "Enable:bool DumpType:u16"},
    {"TNXQP903_IPDumpExMessage", "TNXQP903_IPDumpMessage", "IPAddress:ansi IPPort:u16"},
    {"TNXQP903_WebPageConnectMessage", "TNXQP903_Message", "ConnectionResponse:u8 PanelUserCode:ansi"},
    {"TNXQP903_WebPageDisconnectMessage", "TNXQP903_Message", ""},
    {"TNXQP903_RawCommandMessage", "TNXQP903_Message", "Timeout:u32"},
};

// ---- Login and token (0001, 000A) --------------------------------------------------------

const TClassRow kPID0001[] = {
    {"TNXPID0001_Message", "TNXCustomMessage", ""},
    {"TNXPID0001_LoginMessage", "TNXPID0001_Message",
     "LoginName:ansi Password:ansi Encrypted:bool Timeout:u8 ProfileID:u8 SessionID:u32 EncryptionType:u8"},
    {"TNXPID0001_LoginV2Message", "TNXPID0001_LoginMessage",
     "PC_Compatibility_ID:u16 PC_Radical_Compatibility_ID:u16"},
    {"TNXPID0001_LogoutMessage", "TNXPID0001_Message", "SilentMode:bool"},
    {"TNXPID0001_RefreshSessionMessage", "TNXPID0001_Message", "SessionID:u32"},
    {"TNXPID000A_Message", "TNXActionMessage", ""},
    {"TNXPID000A_AcquireMessage", "TNXPID000A_Message", "TimeOut:u16"},
    {"TNXPID000A_ReleaseMessage", "TNXPID000A_Message", ""},
};

// ---- Diagnostics (000C) and multi-command batches (0012) ----------------------------------

const TClassRow kPID000C[] = {
    {"TNXPID000C_Message", "TNXCustomMessage", ""},
    {"TNXPID000C_RegistrationMessage", "TNXPID000C_Message", "SessionID:u16 Category:u8"},
    {"TNXPID000C_RegisterMessage", "TNXPID000C_RegistrationMessage", "DetailLevel:u8 Password:ansi"},
    {"TNXPID000C_UnRegisterMessage", "TNXPID000C_RegistrationMessage", ""},
    {"TNXPID000C_DumpMessage", "TNXPID000C_Message", "Category:u8 Source:u8"},
    {"TNXPID000C_EnableSourcesMessage", "TNXPID000C_Message", "SessionID:u16 Password:ansi"},
    {"TNXPID0012_Message", "TNXBatchMessage", "ProgressGranularity:i32"},
    {"TNXPID0012_ExecuteMessage", "TNXPID0012_Message", "ReadOnlyCommand:bool"},
    {"TNXPID0012_ReadBatchMessage", "TNXPID0012_ExecuteMessage", ""},
};

// ---- Live events (0021), event-driven packets (0011), event notification (002B) ----------

const TClassRow kPID0021[] = {
    {"TNXPID0021_Message", "TNXCustomMessage", ""},
    {"TNXPID0021_Message_LiveEvents", "TNXPID0021_Message",
     "Events:collection:TNXPID0021_Message_LiveEvents_Items"},
    {"TNXPID0021_Message_LiveEvents_Items", "TNXCollection", ""},
    {"TNXPID0021_Message_LiveEvents_Item", "TNXCollectionStreamItem", "BankID:u8 EventID:u32"},
    {"TNXPID0011_EventDrivenBaseMessage", "TNXStreamMessage",
     "SOF:u8 ProtocolID:u16 PacketLength:u16 CheckSum:u16 FlagMask:u8"},
    {"TNXPID0011_EventDrivenMessage", "TNXPID0011_EventDrivenBaseMessage",
     "SequenceNumber:u8 TaskNumber:u8 DestinationModuleAddress:u16 SourceModuleAddress:u16 "
     "EncapsulatedProtocolID:u16"},
    {"TNXPID0011_EventDrivenAckMessage", "TNXPID0011_EventDrivenBaseMessage",
     "SequenceNumber:u8 TaskNumber:u8 DestinationModuleAddress:u16 SourceModuleAddress:u16"},
    {"TNXPID0011_EventDrivenCancelTaskMessage", "TNXPID0011_EventDrivenBaseMessage",
     "SequenceNumber:u8 TaskNumber:u8 DestinationModuleAddress:u16 SourceModuleAddress:u16"},
    {"TNXPID002B_Message", "TNXStreamMessage", "Command:u8 CommandResultCode:u8"},
    {"TNXPID002B_EventQueryMessage", "TNXPID002B_Message",
     "Append:u8 Bank:u8 UniqueIDStart:u32 UniqueIDEnd:u32 NumberOfEventReceived:u8"},
    {"TNXPID002B_EventStatusMessage", "TNXPID002B_Message", "NumberOfEvent:u8"},
};

// ---- Addressing (0006), task results (0002), boot commands (0005), envelope (0016) -------

const TClassRow kSmallFamilies[] = {
    {"TNXPID0006_Message", "TNXStreamMessage", ""},
    {"TNXPID0006_BroadcastAddressAssignmentMessage", "TNXPID0006_Message", "NUM_MID:u8 AddressAssigned:u16"},
    {"TNXPID0006_RequestAddressAssignmentMessage", "TNXPID0006_Message",
     "ModuleType:u32 ModuleIdentifierType:u8 ModuleIdentifierDataLength:u8 MaxPacketSize:u16 "
     "ModuleAddressAssignedByHost:u16 HostModuleIdentifierType:u8 HostModuleIdentifierDataLength:u8 "
     "ModuleSupervisionTimeout:u32 MaxPacketSizeSupportedByPanel:u16 ModuleHostAddress:u16 "
     "KickOutAddress:bool MaximumPacketSizeSupportedByModule:u16 TerminateSession:bool"},
    {"TNXPID0006_AssignAddressMessage", "TNXPID0006_Message",
     "ModuleSupervisionTimeout:u32 ModuleIdentifierType:u8 ModuleIdentifierDataLength:u8 "
     "HostIdentifierType:u8 HostIdentifierDataLength:u8 MaxPacketSize:u16 ModuleAddressAssignedByHost:u16"},
    {"TNXPID0006_AssignAddressConfirmationMessage", "TNXPID0006_Message",
     "ModuleIdentifierType:u8 ModuleIdentifierDataLength:u8 ModuleAddressAssignedByHost:u16"},
    {"TNXPID0002_Message", "TNXCustomMessage", ""},
    {"TNXPID0005_Message", "TNXStreamMessage", ""},
    {"TNXPID0005_CommandMessage", "TNXPID0005_Message", "Destination:u16"},
    {"TNXPID0016_Message", "TNXStreamMessage", "EncryptionType:u8 PaddingLength:u8"},
};

// ---- Receiver registration (0010) --------------------------------------------------------

const TClassRow kPID0010[] = {
    {"TNXPID0010_RegisterItem", "TPersistent", "RecordType:u16 RecordNumber:u16 RecordStatus:u8 RecordResult:u8"},
    {"TNXPID0010_RegisterItems", "TPersistentObjectList", ""},
    {"TNXPID0010_Message", "TNXStreamMessage", ""},
    {"TNXPID0010_RegisterMessage", "TNXPID0010_Message", ""},
    {"TNXPID0010_StatusMessage", "TNXPID0010_Message", ""},
    {"TNXPID0010_UnRegisterMessage", "TNXPID0010_Message", ""},
    {"TNXPID0010_StatusUpdateMessage", "TNXPID0010_Message", ""},
};

// ---- Live stream (0028) and files (002D) -------------------------------------------------

#define NX_002D_WRITE_BATCH                                                                         \
  "Command:u8 TransactionId:u8 CommandResultCode:u8 FileWriteStreamTotalLengthSent:u32 "            \
  "FileWriteStreamTotalLength:u32 FileWriteStartAddress:u32 FileWriteLength:u16 FileTotalSize:u32 " \
  "FileMaxSize:u32 FileHeaderSize:u32 FileTimeStamp:u32 FileHandle:u16 FileModeMask:u8 "            \
  "FileName:ansi PacketMaxWritableLength:u16 Updated:bool"
// Shared by the open-read-close stream and range rows below, so an edit here changes what is
// expected of both classes. The two may still end up with different full blocks: the first names
// TNXPID002D_Message as its parent, while the second leaves the parent open and so starts from the
// block of whatever parent the registry reports. It is a macro, like the one above, so that it
// expands to literals the compiler can join with neighbouring ones.
#define NX_002D_READ_CLOSE                                                                          \
  "FileReadStartAddress:u32 FileReadStreamTotalLength:u32 FileName:ansi "                          \
  "FileReadStreamTotalLengthReceived:u32 FileHandle:u16 FileReadLength:u16"

// Two rows here need care. TNXPID002D_FileOpenWriteCloseMessage adds a literal after the write
// macro, and that literal starts with a space because the macro ends without one. The five retry
// and push names in it already stand in the block of TNXCustomMessage, reached through
// TNXBatchMessage, so they lengthen nothing: TableBlock finds them and sets their kind again in
// the inherited place.
const TClassRow kPID0028[] = {
    {"TNXPID0028_Message", "TNXStreamMessage", ""},
    {"TNXPID0028_GetChannelListMessage", "TNXPID0028_Message", ""},
    {"TNXPID0028_HTTPMessage", "TNXPID0028_Message", "FileName:text"},
    {"TNXPID0028_SegmentUpload", "TNXPID0028_Message",
     "TaskID:u16 SequenceID:u16 ChannelId:u8 ChannelItemId:u16"},
    {"TNXPID0028_ChannelControlMessage", "TNXPID0028_Message", "ChannelId:u8"},
    {"TNXPID0028_StartChannelTransmission", "TNXPID0028_ChannelControlMessage", "MaxFrameSize:u16"},
    {"TNXPID0028_StopChannelTransmission", "TNXPID0028_ChannelControlMessage", ""},
    {"TNXPID0028_StartRecording", "TNXPID0028_ChannelControlMessage", ""},
    {"TNXPID0028_StopRecording", "TNXPID0028_ChannelControlMessage", ""},
    {"TNXPID0028_Snapshot", "TNXPID0028_ChannelControlMessage", ""},
    {"TNXPID0028_ExploreRepository", "TNXPID0028_ChannelControlMessage", ""},
    {"TNXPID0028_StartUploadRepositoryItem", "TNXPID0028_ChannelControlMessage", "RepositoryItemId:u16"},
    {"TNXPID0028_StopUploadRepositoryItem", "TNXPID0028_ChannelControlMessage", "RepositoryItemId:u16"},
    {"TNXPID0028_DeleteRepositoryItem", "TNXPID0028_ChannelControlMessage", "RepositoryItemId:u16"},
    {"TNXPID0028_Channel", "TPersistent", "ChannelID:u8 ChannelType:enum ChannelDescriptorLength:u16"},
    {"TNXPID0028_ChannelItem", "TPersistent",
     "ChannelItemID:u8 ChannelItemType:enum ChannelItemDescriptorLength:u16"},
    {"TNXPID002D_Message", "TNXStreamMessage",
     "Command:u8 TransactionId:u8 CommandResultCode:u8 WaitTimeBeforeSendingNextPacket:i32"},
    {"TNXPID002D_GetFileListMessage", "TNXPID002D_Message",
     "TotalNumberOfFiles:u16 FileNumberStart:u16 FileNumberCount:u16"},
    {"TNXPID002D_FileOpenMessage", "TNXPID002D_Message", "FileModeMask:u8 FileName:ansi FileHandle:u16"},
    {"TNXPID002D_FileCloseMessage", "TNXPID002D_Message", "FileHandle:u16"},
    {"TNXPID002D_FileReadMessage", "TNXPID002D_Message",
     "FileHandle:u16 FileReadStartAddress:u32 FileReadLength:u16 RecordType:u16 RecordNo:u16"},
    {"TNXPID002D_FileWriteMessage", "TNXPID002D_Message",
     "FileHandle:u16 FileWriteStartAddress:u32 FileWriteLength:u16 FileTotalSize:u32 FileMaxSize:u32 "
     "FileHeaderSize:u32 FileTimeStamp:u32"},
    {"TNXPID002D_FileDeleteMessage", "TNXPID002D_Message", "FileName:ansi"},
    {"TNXPID002D_GetFileDetailsMessage", "TNXPID002D_Message",
     "FileName:ansi FileSize:u32 FileHeaderSize:u32 FileMaxSize:u32 FileTimeStamp:u32 FileOptions:u8 "
     "FileSubBlockCounterRange:u16 NumberOfSubBlockCounter:u8"},
    {"TNXPID002D_CopyFileMessage", "TNXPID002D_Message", "DestinationCount:u8 FileName:ansi FileNameCopy:ansi"},
    {"TNXPID002D_FileReadStreamMessage", "TNXPID002D_Message",
     "FileReadStreamTotalLength:u32 FileReadStreamTotalLengthReceived:u32 FileHandle:u16 "
     "FileReadStartAddress:u32 FileReadLength:u16"},
    {"TNXPID002D_FileWriteStreamMessage", "TNXPID002D_Message",
     "FileWriteStreamTotalLengthSent:u32 FileWriteStreamTotalLength:u32 FileHandle:u16 "
     "FileWriteStartAddress:u32 FileWriteLength:u16 FileTotalSize:u32 FileMaxSize:u32 "
     "FileHeaderSize:u32 FileTimeStamp:u32"},
    {"TNXPID002D_FileOpenReadCloseStreamMessage", "TNXPID002D_Message", NX_002D_READ_CLOSE},
    {"TNXPID002D_FileOpenReadCloseRangeMessage", "", NX_002D_READ_CLOSE},
    {"TNXPID002D_FileOpenWriteCloseStreamMessage", "TNXBatchMessage", NX_002D_WRITE_BATCH},
    {"TNXPID002D_FileOpenWriteCloseMessage", "TNXBatchMessage",
     NX_002D_WRITE_BATCH
     " RetryTimeout:u32 RetryIncremental:bool RetryCountMax:u32 WaitPushTimeout:u32 WaitPushAttempts:u32"},
    {"TNXPID002D_FileReadDataMessage", "TNXBatchMessage",
     "Command:u8 TransactionId:u8 CommandResultCode:u8 FileHandle:u16 FileModeMask:u8 FileName:ansi "
     "FileTotalSize:u32 FileMaxSize:u32 PacketMaxReadableLength:u16 FileHeaderSize:u32 Updated:bool"},
};

// ---- Central-station requests and replies (002A) ------------------------------------------

const TClassRow kPID002A[] = {
    {"TNXPID002A_Message", "TNXStreamMessage", ""},
    {"TNXPID002A_BaseMessage", "TNXPID002A_Message", "SessionID:u32 OperatorID:i32 AccountNo:u32 SubCommand:u8"},
    {"TNXPID002A_LoginRequestMessage", "TNXPID002A_Message", "OperatorLoginName:text Encrypted:bool EncryptionType:u8"},
    {"TNXPID002A_LoginRequestReplyMessage", "TNXPID002A_Message",
     "OperatorPassword:text SessionTimeout:u32 OperatorID:u32"},
    {"TNXPID002A_LogoutRequestMessage", "TNXPID002A_Message", "SessionID:u32 OperatorID:u32"},
    {"TNXPID002A_LogoutRequestReplyMessage", "TNXPID002A_Message", "SessionID:u32 OperatorID:u32"},
    {"TNXPID002A_ConnectRequestMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ConnectRequestReplyMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_DisconnectRequestMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_DisconnectRequestReplyMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_AreaCommandRequestMessage", "TNXPID002A_BaseMessage", "AreaCommand:u8"},
    {"TNXPID002A_AreaCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "AreaCommand:u8"},
    {"TNXPID002A_ZoneCommandRequestMessage", "TNXPID002A_BaseMessage", "ZoneCommand:u8"},
    {"TNXPID002A_ZoneCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "ZoneCommand:u8"},
    {"TNXPID002A_PGMCommandRequestMessage", "TNXPID002A_BaseMessage", "DeviceID:u16 PGMCommand:u8"},
    {"TNXPID002A_PGMCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "DeviceID:u16 PGMCommand:u8"},
    {"TNXPID002A_DoorCommandRequestMessage", "TNXPID002A_BaseMessage", "DoorCommand:u8 DoorTimer:u16"},
    {"TNXPID002A_DoorCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "DoorCommand:u8 DoorTimer:u16"},
    {"TNXPID002A_LiveStreamingCommandRequestMessage", "TNXPID002A_BaseMessage", "ZoneNo:u16 DateTime:float"},
    {"TNXPID002A_LiveStreamingCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "ZoneNo:u16 DateTime:float"},
    {"TNXPID002A_VideoFilesCommandRequestMessage", "TNXPID002A_BaseMessage", "ZoneNo:u16 DateTime:float"},
    {"TNXPID002A_VideoFilesCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "ZoneNo:u16 DateTime:float"},
    {"TNXPID002A_ReadPanelInfoCommandRequestMessage", "TNXPID002A_BaseMessage", "RecordType:u32"},
    {"TNXPID002A_ReadPanelInfoCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "RecordType:u32"},
    {"TNXPID002A_WritePanelInfoCommandRequestMessage", "TNXPID002A_BaseMessage", "RecordType:u32"},
    {"TNXPID002A_WritePanelInfoCommandRequestReplyMessage", "TNXPID002A_BaseMessage", "RecordType:u32"},
    {"TNXPID002A_PanelUserRequestMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_PanelUserRequestReplyMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverOperatorRequestMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverOperatorRequestReplyMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverSettingsRequestMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverSettingsRequestReplyMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverProfileRequestMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverProfileRequestReplyMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverAccountRequestMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_ReceiverAccountRequestReplyMessage", "TNXPID002A_BaseMessage", ""},
    {"TNXPID002A_GenericRequestMessage", "TNXPID002A_BaseMessage", "Data1:u16 Data2:u16 Data3:u16 Data4:u16"},
    {"TNXPID002A_GenericRequestReplyMessage", "TNXPID002A_BaseMessage", "Data1:u16 Data2:u16 Data3:u16 Data4:u16"},
    {"TNXPID002A_UserAuthenticationBaseMessage", "TNXStreamMessage",
     "Command:u8 CommandResultCode:u8 TransactionID:u8 SourceID:u8 UserDataType:u8 UserDataLength:u8 "
     "ResultCode:u8 UserNumber:u16 UserOptions:u16 AreaAllowedStart:u8 AreaAllowedMaskLength:u8"},
    {"TNXPID002A_UserAuthenticationLogin", "TNXPID002A_UserAuthenticationBaseMessage", ""},
    {"TNXPID002A_UserAuthenticationLogout", "TNXPID002A_UserAuthenticationBaseMessage", ""},
};

// ---- Modem (000F) -------------------------------------------------------------------------

const TClassRow kPID000F[] = {
    {"TNXPID000F_Message", "TNXCustomMessage", ""},
    {"TNXPID000F_ModemDelayMessage", "TNXPID000F_Message", "Delay:u8"},
};

// ---- Boot loader and FPGA (00A5) ----------------------------------------------------------

const TClassRow kPID00A5[] = {
    {"TNXPID00A5_Message", "TNXStreamMessage", "Command:u8"},
    {"TNXPID00A5_BusQueryLocalBusMessage", "TNXPID00A5_Message",
     "SerialNumber:ansi FamilyID:u8 ProductID:u8 ProcessorID:u8 ChecksumID:u8 BinType:u8 "
     "ProcessorSelection:u8 AnswerResult:u8"},
    {"TNXPID00A5_EnterProgrammingMessage", "TNXPID00A5_Message",
     "SerialNumber:ansi FamilyID:u8 ProductID:u8 ProcessorID:u8 ChecksumID:u8 BinType:u8 "
     "ProcessorSelection:u8 TimeoutBeforeCpuReset:u8 EncryptionType:u8 AnswerResult:u8 MaxBaudRate:u8 "
     "BufferSize:u16 FlashEraseTime:u8 FlashWriteTime:u8 BootloaderVersion:u8 BootloaderRevision:u8 "
     "BootloaderBuild:u8"},
    {"TNXPID00A5_RequestBootUpdateMessage", "TNXPID00A5_EnterProgrammingMessage",
     "RequestBootUpdateWithFileName:bool FileName:ansi BootLoaderBaudRateConnection:u8"},
    {"TNXPID00A5_GetStatusOfFlashEraseMessage", "TNXPID00A5_Message",
     "SerialNumber:ansi FamilyID:u8 ProductID:u8 ProcessorID:u8 ChecksumID:u8 AnswerResult:u8"},
    {"TNXPID00A5_WriteCmdMessage", "TNXPID00A5_Message", "PageNumber:u16 AnswerResult:u8"},
    {"TNXPID00A5_WriteBroadcastCmdMessage", "TNXPID00A5_Message", "PageNumber:u16"},
    {"TNXPID00A5_ValidateProgrammingMessage", "TNXPID00A5_Message",
     "SerialNumber:ansi FamilyID:u8 ProductID:u8 ProcessorID:u8 ChecksumID:u8 GlobalCRC:u16 AnswerResult:u8"},
    {"TNXPID00A5_ExitBootloaderMessage", "TNXPID00A5_Message", ""},
    {"TNXPID00A5_ExitBootloaderFromPanelMessage", "TNXPID00A5_Message", ""},
    {"TNXPID00A5_SetBaudRateMessage", "TNXPID00A5_Message", "BaudRate:u8"},
    {"TNXPID00A5_BootloaderIPRequestInfoMessage", "TNXPID00A5_Message",
     "AnswerResult:u8 BootMode:u8 BootIPVersion:u8 BootIPRevision:u8 BootIPBuild:u8 BootIPDate:u8 "
     "BootIPMonth:u8 BootIPCentury:u8 BootIPYear:u8 FutureUse1:u8 FutureUse2:u8"},
    {"TNXPID00A5_FPGAEnterProgrammingMessage", "TNXPID00A5_Message",
     "SerialNumber:ansi FamilyID:u8 ProductID:u8 ProcessorID:u8 ChecksumID:u8 BinType:u8 "
     "ProcessorSelection:u8 BusProgramming:u8 FPGAIDRequested:u32 AnswerResult:u8 MaxBaudRate:u8 "
     "BufferSize:u16 FPGAInitializeTime:u8 FPGAAuthenticateTime:u8 FPGAEraseTime:u8 FPGAWriteTime:u8 "
     "FPGAVerifyTime:u8 FPGALockTime:u8"},
    {"TNXPID00A5_FPGAInitializeMessage", "TNXPID00A5_Message", "GuiBsrPatternBitsFromSTAPLFile:u16 AnswerResult:u8"},
    {"TNXPID00A5_FPGAAuthenticateMessage", "TNXPID00A5_Message", "PageNumber:u16 AnswerResult:u8"},
    {"TNXPID00A5_FPGAEraseMessage", "TNXPID00A5_Message", "AnswerResult:u8"},
    {"TNXPID00A5_FPGAProgramMessage", "TNXPID00A5_Message", "PageNumber:u16 AnswerResult:u8"},
    {"TNXPID00A5_FPGAVerifyMessage", "TNXPID00A5_Message", "PageNumber:u16 AnswerResult:u8"},
    {"TNXPID00A5_FPGALockMessage", "TNXPID00A5_Message", "AnswerResult:u8"},
    {"TNXPID00A5_FPGAExitProgrammingMessage", "TNXPID00A5_Message", "AnswerResult:u8"},
    {"TNXPID00A5_FPGAProcessValidationMessage", "TNXPID00A5_Message",
     "SerialNumber:ansi FamilyID:u8 ProductID:u8 ProcessorID:u8 ChecksumID:u8 FreeByte:u8 "
     "ProcessorSelection:u8 AnswerResult:u8"},
    {"TNXPID00A5_KeepAliveMessage", "TNXPID00A5_Message", ""},
    {"TNXPID00A5_UnlockParallelProgrammingMessage", "TNXPID00A5_Message", ""},
    {"TNXPID00A5_StatisticMessage", "TNXPID00A5_Message", "SubCmd:u16 Action:u8 NbBytesSubCmd:u16 AnswerResult:u8"},
};

// ---- System control actions (0032) and identification (0072) -----------------------------

const TClassRow kPID0032[] = {
    {"TNXPID0032_Message", "TNXStreamMessage", "Command:u8 SourceID:u8 CommandResultCode:u8"},
    {"TNXPID0032_ArmingMessage", "TNXPID0032_Message", "SUB:u8 AreaStart:u8 AreaMaskLength:u8"},
    {"TNXPID0032_PGMControlMessage", "TNXPID0032_Message",
     "SUB:u8 DELAY:u16 PERC:u8 MOUT:u8 MIT:u8 MLEN:u8 STATUS:u8"},
    {"TNXPID0032_ZoneControlMessage", "TNXPID0032_Message", "SUB:u8 ZONES:u16 STATUS:u8"},
    {"TNXPID0032_ZoneModuleAssignMessage", "TNXPID0032_Message",
     "MINP:u8 ZN:u16 AreaStart:u8 AreaMaskLength:u8 MIT:u8 MLEN:u8"},
    {"TNXPID0032_SetTimeMessage", "TNXPID0032_Message",
     "SUB:u8 LEN:u8 HR:u8 MIN:u8 DAY:u8 MTH:u8 SEC:u8 YR:u8 MS:u16 CENT:u8"},
    {"TNXPID0032_ReceiverRegistrationMessage", "TNXPID0032_Message", "SUB:u8 RCV:u8 MED:u8 STAT:u8"},
    {"TNXPID0032_KeypadBeepMessage", "TNXPID0032_Message", "SUB:u8"},
    {"TNXPID0032_StatisticMessage", "TNXPID0032_Message", "SUB:u8 STATID:u16 STATLEN:u16 MIT:u8 MLEN:u8"},
    {"TNXPID0032_DoorControlMessage", "TNXPID0032_Message", "SUB:u8 MIT:u8 MLEN:u8"},
    {"TNXPID0032_WalkTestMessage", "TNXPID0032_Message", "SUB:u8"},
    {"TNXPID0072_Message", "TNXStreamMessage", "Command:u8"},
    {"TNXPID0072_IdentificationMessage", "TNXPID0072_Message",
     "PC_CPU:u8 ComType:u8 ProtocolVersion:u8 ProtocolRevision:u8 ProtocolBuild:u8 FamilyID:u8 "
     "ProductID:u8 BootOrAppAnswered:u8 BootOrAppVersion:u8 BootOrAppRevision:u8 BootOrAppBuild:u8 "
     "SerialNo:ansi HardwareVersion:u8 HardwareRevision:u8 BootVersion:u8 BootRevision:u8 BootBuild:u8 "
     "BootDate:u8 BootMonth:u8 BootCentury:u8 BootYear:u8 ProcessorID:u8 ChecksumID:u8 EncryptionID:u8 "
     "ProductName:ansi CustomDefaultID:u8 NotUsedLastByte:u8"},
};

// Groups the rows of one table under a label. The grouping has no effect on how a block is
// computed, since TableRows flattens the groups into one map and a parent may stand in a different
// group from its child. It serves to walk the rows in written order and to say in a failure which
// table to open.
struct TFamily {
  // The label appears in the trace of a failing row, in front of the class name, and is not used
  // to look anything up. It can therefore cover several families, as "0008, 0009" does for one
  // table that holds both.
  const char* Name;
  // These are copies of the rows in the constant arrays, made through the iterator pair in
  // Families(). TableRows keeps pointers to these copies, so the vector must not grow or be
  // reassigned once those pointers have been taken.
  std::vector<TClassRow> Rows;
};

// The single list through which both tests reach the tables. A new table has to be added here as
// well: an array that is left out still compiles, but its rows are then neither compared with the
// registry nor found by the test that looks for a row per message class.
const std::vector<TFamily>& Families() {
  // A function-local static is built on the first call and lives until the program ends. That
  // gives the rows fixed addresses, which the pointers in TExpected depend on, and avoids any
  // question of initialization order between this list and other globals.
  static const std::vector<TFamily> kFamilies = {
      {"messages", {std::begin(kMessages), std::end(kMessages)}},
      {"service", {std::begin(kService), std::end(kService)}},
      {"channels", {std::begin(kChannels), std::end(kChannels)}},
      {"reporting 0011", {std::begin(kReporting), std::end(kReporting)}},
      {"debug", {std::begin(kDebug), std::end(kDebug)}},
      {"0000", {std::begin(kPID0000), std::end(kPID0000)}},
      {"0003", {std::begin(kPID0003), std::end(kPID0003)}},
      {"0004", {std::begin(kPID0004), std::end(kPID0004)}},
      {"0007", {std::begin(kPID0007), std::end(kPID0007)}},
      {"0008, 0009", {std::begin(kPID0008), std::end(kPID0008)}},
      {"000D", {std::begin(kPID000D), std::end(kPID000D)}},
      {"0020", {std::begin(kPID0020), std::end(kPID0020)}},
      {"0025", {std::begin(kPID0025), std::end(kPID0025)}},
      {"IP modules", {std::begin(kIPModules), std::end(kIPModules)}},
      {"0001, 000A", {std::begin(kPID0001), std::end(kPID0001)}},
      {"000C, 0012", {std::begin(kPID000C), std::end(kPID000C)}},
      {"0021, 0011, 002B", {std::begin(kPID0021), std::end(kPID0021)}},
      {"0006, 0002, 0005, 0016", {std::begin(kSmallFamilies), std::end(kSmallFamilies)}},
      {"0010", {std::begin(kPID0010), std::end(kPID0010)}},
      {"0028, 002D", {std::begin(kPID0028), std::end(kPID0028)}},
      {"002A", {std::begin(kPID002A), std::end(kPID002A)}},
      {"000F", {std::begin(kPID000F), std::end(kPID000F)}},
      {"00A5", {std::begin(kPID00A5), std::end(kPID00A5)}},
      {"0032, 0072", {std::begin(kPID0032), std::end(kPID0032)}},
  };
  // Returned by reference on purpose. A copy would give each caller its own rows, and the pointers
  // TableRows takes from the list would dangle as soon as that temporary copy was destroyed.
  return kFamilies;
}

// Classes of the platform that this library stands in for with its own.
const std::map<std::string, std::string, std::less<>> kPlatformStandIns = {
    {"TInterfacedPersistent", "TPersistent"},
    {"TCollection", "TNXCollection"},
    {"TCollectionItem", "TNXCollectionItem"},
};

// Translates a platform class name from a row into the class that takes its place in the registry,
// and passes other names through unchanged. So TInterfacedPersistent becomes TPersistent, while
// TNXCustomMessage stays as it is. It must be applied to the row's parent both when the parent is
// checked and when the block is built, or the two would follow different chains.
std::string StandIn(std::string name) {
  // One lookup with no repetition: the result is not translated a second time. The values in the
  // map must therefore be final registry names, as TNXCollection and TNXCollectionItem are, and
  // not names that need another step.
  const auto it = kPlatformStandIns.find(name);
  // A name that is not in the map is the normal case and not an error, since the tables mostly
  // name this library's own classes as parents. A misspelled parent passes through too and shows
  // up later, when the test compares it with the registry's parent.
  return it == kPlatformStandIns.end() ? name : it->second;
}

// Folds a name to upper case so that two spellings which differ in case alone count as one
// property. TableBlock uses it to recognise a property published again, and the first test uses it
// to pair properties that have no kind. It serves just for matching: the names that are finally
// compared keep their own spelling.
std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is required, because std::toupper has undefined behaviour for a
  // negative value other than EOF, and plain char may be signed. The outer cast turns the int
  // result back into a char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// ---- The registry's side ------------------------------------------------------------------

// Every class the registry knows: the registered ones, their ancestors, and the classes of
// the objects and collection items they publish.
std::map<std::string, const TClassInfo*> KnownClasses() {
  // This comes first because the work list below is seeded from the registry. Classes that were
  // not registered by then would be missing from the map, unless another class led to them, and
  // their rows would fail as unknown.
  RegisterNetmsgUnits();
  // Keyed by class name, since the tables know classes by name alone. The values are plain
  // pointers to the registry's class descriptions. The map owns none of them.
  std::map<std::string, const TClassInfo*> known;
  // The local vector doubles as the list of classes still to visit. Taking entries off it and
  // adding ancestors and nested classes changes this vector and leaves the registry's own list as
  // it was.
  std::vector<const TClassInfo*> todo = RegisteredClasses();
  // The walk goes on until nothing new turns up. It ends even when classes refer to one another,
  // because a class whose name is already in the map is dropped before its parent or its
  // properties are looked at again.
  while (!todo.empty()) {
    const TClassInfo* c = todo.back();
    todo.pop_back();
    // Two exits in one test, and their order matters. A null entry, which is what a class without
    // a parent puts on the list, must be caught before Name() is called on it. After that, emplace
    // reports whether the name was new, so a class reached by several paths, such as a common
    // ancestor, is expanded once.
    if (!c || !known.emplace(std::string(c->Name()), c).second) continue;
    // The parent is queued before the attempt to create an instance, so a class that cannot be
    // instantiated still brings its ancestors into the map. A null parent may be queued as well.
    // The check at the top of the loop drops it.
    todo.push_back(c->Parent());
    // A live object is needed because the class of a nested object is found by asking an instance
    // for that object, through GetObject, and reading the class from the answer. The sample
    // belongs to this pass of the loop and is destroyed at its end.
    std::unique_ptr<TPersistent> sample = c->CreateInstance();
    // No instance means that nested classes cannot be found from here, but the class itself is
    // already in the map and its parent is on the list. Nothing else is lost by moving on.
    if (!sample) continue;
    // The two kinds let through are those whose value is itself an object with a class of its own.
    // The others end at the property, so there is nothing further to follow.
    for (const TPropInfo* p : c->Props()) {
      if (p->Kind != TPropKind::Object && p->Kind != TPropKind::Collection) continue;
      // The class queued is that of the object the sample really holds. For a collection property
      // this is the collection's class, for example TNXPID0020_Message_BankInfo_Items for Banks. A
      // null object is skipped. What is kept is a pointer to the class description, which has to
      // outlive the sample it was read from.
      if (const TPersistent* nested = p->GetObject(*sample)) todo.push_back(&nested->ClassInfo());
    }
  }
  // The result covers ancestors that are not registered themselves. TableBlock needs those too,
  // because it falls back on the registry for a parent that has no row, such as TPersistent or
  // TNXCollection.
  return known;
}

// A nested object that publishes nothing writes nothing into the property block.
bool WritesNothing(const TClassInfo& owner, const TPropInfo& p) {
  // Collections are kept even when their class publishes nothing.
  // TNXPID0020_Message_BankInfo_Items has an empty property list, yet Banks must stay in the block
  // of the messages that hold it, as their rows say. The test for emptiness below is therefore for
  // single objects alone.
  if (p.Kind != TPropKind::Object) return false;
  // The answer depends on the nested object's class, which the property description does not give
  // directly, so a sample of the owner is created to read it from. It is released when the
  // function returns.
  std::unique_ptr<TPersistent> sample = owner.CreateInstance();
  // Without a sample there is no object to ask, so both a failed creation and an object that is
  // not set end up as null here and are treated alike in the next step.
  const TPersistent* nested = sample ? p.GetObject(*sample) : nullptr;
  // Null counts as writing nothing, and so does an object whose class has no properties.
  // BankParams of TNXPID0003_FirstSyncMessage, in contrast, is described as a TNXPID0003_BankInfo
  // with five properties, so it has to remain in the block.
  return nested == nullptr || nested->ClassInfo().Props().empty();
}

// Turns a registry property into the same short kind text that the rows use, so that the two sides
// can be compared as plain strings. The spellings returned here and those in the tables form one
// vocabulary: changing a word on one side without the other makes the rows that use it fail.
std::string KindOf(const TClassInfo& owner, const TPropInfo& p) {
  // There is no default label, which lets a compiler that checks enum switches warn when TPropKind
  // gains a value that is not handled here. Such a value would fall through to the last return of
  // the function.
  switch (p.Kind) {
    // Width and sign together make the kind, so a retyped integer is noticed even when its name
    // and place are unchanged. An unsigned property of 16 bits gives "u16" and one of 8 bits gives
    // "u8", which are different texts and so fail the comparison.
    case TPropKind::Integer:
      // A signed property of another width keeps its real size in the text. With 16 bits it reads
      // "i16", which is not among the kinds listed at the top, so it stands out in a failure
      // instead of passing as "i32".
      if (p.Signed) return p.Bits == 32 ? "i32" : "i" + std::to_string(p.Bits);
      return "u" + std::to_string(p.Bits);
    // Kept apart from the 8-bit unsigned integer, although both may take one byte. MaskChar of
    // TNXPID0008_Message is written as char in its row, and a registry entry that made it an
    // integer would be reported.
    case TPropKind::Char: return "char";
    case TPropKind::Boolean: return "bool";
    // Just the fact that it is an enumeration is compared, not which enumeration type it is or how
    // wide it is. The same holds for sets below, so exchanging one enumeration type for another
    // under the same name is not noticed by this test.
    case TPropKind::Enumeration: return "enum";
    case TPropKind::Set: return "set";
    case TPropKind::Float: return "float";
    // The registry has a separate kind for 64-bit integers, so they do not pass through the
    // Integer branch above and get their text here, without a look at the sign or width fields.
    case TPropKind::Int64: return "i64";
    // The Wide flag decides between the two text kinds. It matters for names that occur in both
    // forms: FileName is text in TNXPID0028_HTTPMessage but ansi in TNXPID002D_FileDeleteMessage.
    case TPropKind::String: return p.Wide ? "text" : "ansi";
    case TPropKind::StringList: return "lines";
    case TPropKind::Object:
    case TPropKind::Collection: {
      // As in KnownClasses, the nested class can be read from an instance alone, so a new sample
      // of the owner is made for each nested property. That costs a little time per call but keeps
      // this function free of shared state.
      std::unique_ptr<TPersistent> sample = owner.CreateInstance();
      const TPersistent* nested = sample ? p.GetObject(*sample) : nullptr;
      // The class name is part of the kind, so a property that holds the wrong class of object
      // fails even if it is still an object. Banks of TNXPID0020_Message_FirstSyncZero, for
      // example, has to read "collection:TNXPID0020_Message_BankInfo_Items". When there is no
      // object to ask, the name becomes "?", which matches no row. From RegistryBlock this can
      // arise for collections, as an object property without an object has been left out before.
      return std::string(p.Kind == TPropKind::Object ? "object:" : "collection:") +
             (nested ? nested->ClassName() : std::string("?"));
    }
  }
  // Reached when a kind has no case above. Returning a text that no row uses makes the property
  // show up as a mismatch, and a function with a return value must not run off its end.
  return "?";
}

using TPropList = std::vector<std::pair<std::string, std::string>>;  // name, kind

// Renders a block as one line in the notation of the tables, for example "Tag:i32 MsgNumber:u32".
// Comparing these strings instead of the lists makes a failure print both complete blocks side by
// side, so a shifted or missing property can be seen in its context. A property without a kind
// comes out as its name and a bare colon.
std::string Describe(const TPropList& props) {
  std::string out;
  // The separator is chosen from what has been written so far, so there is no space before the
  // first entry or after the last. An entry has at least its colon, so the text is no longer empty
  // once the first one has been added.
  for (const auto& [name, kind] : props) out += (out.empty() ? "" : " ") + name + ":" + kind;
  return out;
}

// The property block of a class as the registry writes it, in streaming order.
TPropList RegistryBlock(const TClassInfo& c) {
  // Order is part of the result. The entries are appended just as Props() gives them, and the
  // comparison with the tables depends on that order as much as on the names and kinds.
  TPropList out;
  // Props() has to cover the inherited properties too, with the parent's ahead of the class's own.
  // The result is compared with a TableBlock that starts from the parent's block, so a list of own
  // properties alone would not match for a class whose parent publishes something.
  for (const TPropInfo* p : c.Props()) {
    // Two sorts of property are published without taking part in the block: read-only ones and
    // nested objects that write nothing. The rows leave them out as well. The read-only test comes
    // first and saves creating a sample object for a property that is dropped in any case.
    if (p->ReadOnly || WritesNothing(c, *p)) continue;
    out.emplace_back(std::string(p->Name), KindOf(c, *p));
  }
  // An empty list is a valid result. It stands for a class that writes no properties at all, and
  // Describe turns it into an empty string that can be compared like the others.
  return out;
}

// ---- The tables' side ---------------------------------------------------------------------

TPropList ParseProps(std::string_view text) {
  // Splits a row's Props text into pairs of name and kind. The pairs keep the order in which they
  // are written, which is the streaming order being tested. Neither names nor kinds are checked
  // here, so a misspelled kind passes through and fails in the comparison with the registry.
  TPropList out;
  // The stream needs a std::string of its own, because a string_view cannot be handed to it
  // directly. The braces matter too: with round brackets in both places the line could be read as
  // the declaration of a function.
  std::istringstream in{std::string(text)};
  std::string token;
  // Reading by token skips whitespace of any length, so an extra space where two literals meet, or
  // at the start of the text, does no harm. An empty text yields no token and so an empty list.
  while (in >> token) {
    // The first colon is the one that separates name from kind. Kinds with a class name contain a
    // second one, which has to stay in the kind:
    // "Banks:collection:TNXPID0020_Message_BankInfo_Items" becomes the name Banks and the kind
    // "collection:TNXPID0020_Message_BankInfo_Items".
    const size_t colon = token.find(':');
    // A token such as "Address" has no colon. Its name is then the whole token, since substr
    // accepts npos as a length, and its kind is left empty for the first test to fill in. The
    // condition is needed because npos + 1 wraps to 0, which would return the whole token a second
    // time as the kind.
    out.emplace_back(token.substr(0, colon), colon == std::string::npos ? "" : token.substr(colon + 1));
  }
  return out;
}

// A row found by class name, together with the label of the table it came from. It owns nothing:
// both pointers lead into the static list of Families() or to string literals, so copies remain
// valid for the rest of the program.
struct TExpected {
  // Points at the copy of the row inside Families(), not at the entry in the constant array. It is
  // not null for entries made by TableRows, and TableBlock dereferences it without a check.
  const TClassRow* Row;
  const char* Family;
};

// Flattens the tables into one index by class name. TableBlock needs it because a parent often
// stands in another table: TNXPID0008_Message has its row among the records for 0008, while its
// parent TNXActionMessage is among the service messages.
std::map<std::string, TExpected> TableRows() {
  std::map<std::string, TExpected> rows;
  // The loop variables must be references. A copied family or row would be gone after its pass,
  // and the address stored in the map would then point at nothing. When a class name occurs twice,
  // emplace keeps the first row and ignores the later one.
  for (const TFamily& f : Families())
    for (const TClassRow& r : f.Rows) rows.emplace(r.Class, TExpected{&r, f.Name});
  return rows;
}

// The block a class writes by the tables: its parent's block (from the tables when they
// hold the parent, else from the registry), then its own properties; a name the parent
// already has keeps the parent's place with the new kind.
TPropList TableBlock(const std::string& cls, const std::map<std::string, TExpected>& rows,
                     const std::map<std::string, const TClassInfo*>& known) {
  // Builds the expected block by recursion, from the root of the class chain down.
  // TNXPID0001_LoginV2Message, for example, goes through TNXPID0001_LoginMessage,
  // TNXPID0001_Message and TNXCustomMessage to TPersistent, which has no row and is taken from the
  // registry. On the way back each class adds its own properties. The parents named in the tables
  // must not form a circle, or the recursion would not end.
  const auto row = rows.find(cls);
  // Looked up even when there is a row, because a row with an empty parent relies on the registry
  // to name it. That is the case for TNXPID0003_BankInfoList, TNXPID0025_OutputControlList and
  // TNXPID002D_FileOpenReadCloseRangeMessage.
  const auto info = known.find(cls);
  TPropList block;
  // Stays empty when neither the row nor the registry gives a parent. The block then starts with
  // nothing and consists of the class's own properties.
  std::string parent;
  // A parent written in the row wins over the one in the registry, so the expected block follows
  // the description even if the registry has the class under another parent. The test for the end
  // of the map must stand first, since the row is dereferenced right after it. The name is
  // translated by StandIn because both maps use registry names.
  if (row != rows.end() && *row->second.Row->Parent) parent = StandIn(row->second.Row->Parent);
  else if (info != known.end() && info->second->Parent()) parent = std::string(info->second->Parent()->Name());
  if (!parent.empty()) {
    // The tables are asked before the registry, so that as much of the expected block as possible
    // comes from the written descriptions. Taking the parent's block from the registry in every
    // case would let a mistake in an inherited part appear on both sides and cancel out. A parent
    // found in neither map contributes nothing.
    if (rows.count(parent)) block = TableBlock(parent, rows, known);
    else if (known.count(parent)) block = RegistryBlock(*known.at(parent));
  }
  // A class without a row can add nothing of its own, so its block is that of its parent. The
  // check also protects the next line, which dereferences the iterator.
  if (row == rows.end()) return block;
  // The class's own properties are merged in one at a time. Take TNXPID0004_SpecialAction with
  // "BusAddress:u32 Action:u8": its parent block already holds BusAddress as u8, between CheckSum
  // and MessageCenter. That entry becomes u32 where it stands, and Action, which is new, goes to
  // the end.
  for (const auto& [name, kind] : ParseProps(row->second.Row->Props)) {
    // Reset for each property, because it tells whether this particular name was found among those
    // already in the block. If it kept its value from the property before, a new name could be
    // left out.
    bool replaced = false;
    // The entries are taken by reference so that the kind can be changed in the block itself. The
    // search covers the inherited part and also what this row has added so far, so a name written
    // twice in one row would end up as a single entry with the later kind.
    for (auto& [n, k] : block) {
      if (Upper(n) == Upper(name)) {
        // Just the kind is replaced. The entry keeps its position, which fixes its place in the
        // stream, and also the spelling used by the parent. SequenceNumber of
        // TNXPID0011_EventDrivenMessage thus becomes u8 at the place TNXCustomMessage gave it as
        // u32.
        k = kind;
        replaced = true;
        break;
      }
    }
    // New names go to the end in the order of the row, which places a class's own properties
    // behind the inherited ones. A property that was matched above must not be added as well, or
    // the block would list it twice and be one entry too long.
    if (!replaced) block.emplace_back(name, kind);
  }
  // The block may still hold properties without a kind, from this row or from a parent's. They are
  // left open here, because this function does not compare anything. The test fills them in from
  // the registry's block.
  return block;
}

// Goes from the tables to the registry: for each row it finds the class, checks the parent and
// then compares the complete block, inherited part included. An error in a base class such as
// TNXCustomMessage is therefore reported once for every row below it that inherits the property,
// so it pays to look at the topmost failing class first.
TEST(FamilyPropertyTables, EveryClassWritesTheBlockItsFamilyDescribes) {
  // Built once, ahead of the loops, because it creates a sample of each class that can be
  // instantiated. The map of rows in the next line is also shared by all rows, since working out
  // one block may need several of them.
  const auto known = KnownClasses();
  const auto rows = TableRows();
  // The walk uses the list of families and not the map of rows. Failures then appear in the order
  // in which the tables are written, and a second row for the same class would still be compared,
  // although the map holds just the first.
  for (const TFamily& family : Families()) {
    for (const TClassRow& row : family.Rows) {
      // Adds a line such as "0004: TNXPID0004_SpecialAction" to failures reported in this pass of
      // the loop. The comparisons below show values without saying which class they belong to, so
      // the trace is what leads back to the row.
      SCOPED_TRACE(std::string(family.Name) + ": " + row.Class);
      const auto info = known.find(row.Class);
      // This has to be a fatal check, because the iterator is dereferenced right after it. A fatal
      // failure leaves the whole test, so the rows that follow an unknown class are not looked at
      // in that run.
      ASSERT_NE(info, known.end()) << "no such class in the registry";
      // Rows that leave the parent open are not checked for it, but their block is still compared
      // below, on top of the parent the registry gives.
      if (*row.Parent) {
        const TClassInfo* parent = info->second->Parent();
        // The parent is compared by name after translation, so a row that says
        // TInterfacedPersistent expects TPersistent in the registry. A class without a parent is
        // shown as "-", which keeps a null pointer from being dereferenced and cannot be mistaken
        // for a class name.
        EXPECT_EQ(parent ? std::string(parent->Name()) : std::string("-"), StandIn(row.Parent));
      }
      // What the registry would write, and the reference for the loop below when a row leaves a
      // kind open. It is constant, so that loop can change just the expected side.
      const TPropList registry = RegistryBlock(*info->second);
      // Not constant, because open kinds are filled in next. TNXBroadcastMessage gives Address
      // without a kind. If the registry has Address at the same index, its kind is copied over and
      // the pair matches; if something else stands there, the kind remains empty and the
      // comparison fails on that entry.
      TPropList table = TableBlock(row.Class, rows, known);
      // A property without a kind in the table takes the registry's at the same place.
      for (size_t i = 0; i < table.size() && i < registry.size(); ++i)
        if (table[i].second.empty() && Upper(table[i].first) == Upper(registry[i].first))
          table[i].second = registry[i].second;
      // One comparison covers number, order, spelling and kind. The loop above stops at the
      // shorter list and ignores case when it pairs names, but this check does neither: an extra
      // or missing entry changes the text, and so does a name written with different capitals. It
      // does not end the test, so the other rows are still compared.
      EXPECT_EQ(Describe(registry), Describe(table));
    }
  }
}

// Every registered message class, and every registered class of the families, has its row,
// so that a new class cannot join without its block being written down.
TEST(FamilyPropertyTables, EveryMessageClassHasARow) {
  // Goes the opposite way from the first test, from the registry to the tables. The first test
  // cannot notice a class that nobody wrote down, since it visits nothing but existing rows.
  const auto rows = TableRows();
  // Counts the classes that pass the filter, not the registered ones, so that the last line can
  // tell whether the filter still lets a reasonable number through.
  size_t checked = 0;
  // Just the registered classes are visited, without the ancestors and nested classes that
  // KnownClasses adds. A class that is not registered is therefore not asked for a row here,
  // though rows may exist for it and are then compared by the first test.
  for (const TClassInfo* c : RegisteredClasses()) {
    const std::string name(c->Name());
    // Calling rfind with position 0 can match at the very start alone, so this tests for a prefix
    // without searching the rest of the name. The prefixes are needed for family classes that are
    // not messages, such as TNXPID0004_PanelDescriptor, whose parent is TPersistent.
    const bool family = name.rfind("TNXPID", 0) == 0 || name.rfind("TNXQP903_", 0) == 0 ||
                        name.rfind("TNXMDX_", 0) == 0;
    // The second way in is by descent, which catches messages whose names have none of the
    // prefixes, such as TNXChannel_ConnectMessage or TNXDebugFileMessage. Registered classes that
    // meet neither condition need no row and are not counted. A new family of classes that are not
    // messages would need its prefix added above to be covered.
    if (!family && !c->InheritsFrom(TNXCustomMessage::StaticClassInfo())) continue;
    ++checked;
    // A non-fatal check, so one run names all the classes that still lack a row. The name is added
    // to the message because the expression itself prints only a count turned into true or false.
    EXPECT_TRUE(rows.count(name)) << name << " has no row";
  }
  // Keeps the test from passing without having checked anything. With an empty registry, or a
  // filter that matches nothing, the loop would report no failure and the count would be 0. The
  // limit is a floor and not the exact number: adding classes needs no change here, but if classes
  // are removed until 390 or fewer remain, it has to be lowered.
  EXPECT_GT(checked, 390u);
}

}  // namespace family_property_tables_test
}  // namespace netmsg
