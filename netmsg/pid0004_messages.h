// Panel programming messages (protocol id 0004): the older serial programming protocol of
// the panels carried over the network library. The family's base classes, the panel
// descriptor, connection and login messages, and the reads and writes of panel and
// bus-module programming (EEPROM blocks, user codes, labels, records, bitmaps, firmware
// upgrade). The control, status, event and clock messages of the same protocol are in
// pid0004_control_messages.h. No class carries a command code: the class name on the
// stream names the panel command.
#pragma once

#include "netmsg/message_lists.h"

#include <cstdint>
#include <string>

namespace netmsg {

struct INXPID0004_Message : INXStackMessage {};
// Marks the panel control commands; shares the family's interface rather than adding a
// second stack-message base.
struct INXPID0004_Control : virtual INXPID0004_Message {};

// Name of a protocol-0004 result code; empty for any other code.
std::string PID0004ErrorString(HRESULT value);

// Family base. Request and answer payloads travel in Data. MessageCenter is a routing
// value that belongs to the message it was set on: assigning another message leaves it.
class TNXPID0004_Message : public TNXStreamMessage, public virtual INXPID0004_Message {
  NX_CLASS(TNXPID0004_Message, TNXStreamMessage)
 public:
  uint8_t CheckSum = 0;
  uint8_t BusAddress = 0;  // the bus device the command is for
  int32_t MessageCenter = 0;

  std::string ErrorString(HRESULT value) const override { return PID0004ErrorString(value); }
};

class TNXPID0004_ReadMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_ReadMessage, TNXPID0004_Message)
};

// A write with an optional byte mask of the Data bytes to be written. After the stream
// message's part: DataMaskSize raw mask bytes (DataMaskSize is set from DataMask first).
class TNXPID0004_WriteMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_WriteMessage, TNXPID0004_Message)
 public:
  uint32_t DataMaskSize = 0;
  TNXMemoryStream DataMask;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID0004_Progress : public TNXCustomProgress {
  NX_CLASS(TNXPID0004_Progress, TNXCustomProgress)
};

// The connected panel's identity; travels only as the nested properties of the identify
// message.
class TNXPID0004_PanelDescriptor : public TPersistent {
  NX_CLASS(TNXPID0004_PanelDescriptor, TPersistent)
 public:
  uint8_t FamilyID = 0;
  uint8_t ProductID = 0;
  uint8_t QuillorProductID = 0;
  std::string SerialNo;
  uint8_t BootVersion = 0;
  uint8_t BootRevision = 0;
  uint8_t BootBuild = 0;
  uint8_t FirmVersion = 0;
  uint8_t FirmRevision = 0;
  uint8_t FirmBuild = 0;
  uint8_t HardwareVersion = 0;
  uint8_t HardwareRevision = 0;
  uint8_t HardwareBuild = 0;
  uint8_t ManufacturedDate = 0;
  std::string PanelId;
  std::string PnlPanelID;
  std::string PCPassword;      // secret
  std::string LoggedUserCode;  // secret

  void LoadFromStream(foundation::TStream&) {}
  void SaveToStream(foundation::TStream&) const {}
};

// ---------------------------------------------------------------------------------------
// Connection and login

class TNXPID0004_PanelIdentifyMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_PanelIdentifyMessage, TNXPID0004_Message)
 public:
  TNXPID0004_PanelDescriptor PanelDescriptor;
};

enum class TNXLoginMode : uint8_t { lmInstaller, lmEndUser };
NX_ENUM_NAMES(TNXLoginMode, "lmInstaller", "lmEndUser");

// Who logs in on the coming connection, with which panel id and PC password.
class TNXPID0004_ConfigureConnectionParams : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_ConfigureConnectionParams, TNXPID0004_Message)
 public:
  TNXLoginMode LoginMode = TNXLoginMode::lmInstaller;
  int32_t SourceID = 0;
  std::string PanelId;
  std::string PCPassword;      // secret
  std::string LoggedUserCode;  // secret
};

class TNXPID0004_InitiateAutoDetectModemConnectionMessage
    : public TNXPID0004_ConfigureConnectionParams {
  NX_CLASS(TNXPID0004_InitiateAutoDetectModemConnectionMessage,
           TNXPID0004_ConfigureConnectionParams)
};

class TNXPID0004_InitiateConnectionMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_InitiateConnectionMessage, TNXPID0004_Message)
};

class TNXPID0004_LoginMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_LoginMessage, TNXPID0004_Message)
 public:
  uint8_t ModemResponse = 10;
};

class TNXPID0004_InstallerLoginMessage : public TNXPID0004_LoginMessage {
  NX_CLASS(TNXPID0004_InstallerLoginMessage, TNXPID0004_LoginMessage)
};

class TNXPID0004_EndUserLoginMessage : public TNXPID0004_LoginMessage {
  NX_CLASS(TNXPID0004_EndUserLoginMessage, TNXPID0004_LoginMessage)
 public:
  std::string PCUserCode;  // secret
  uint16_t UserNumber = 0;
  uint8_t UserOptions = 0;
};

class TNXPID0004_OptimizeModemSpeedMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_OptimizeModemSpeedMessage, TNXPID0004_Message)
};

class TNXPID0004_TerminateConnectionMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_TerminateConnectionMessage, TNXPID0004_Message)
};

// ---------------------------------------------------------------------------------------
// Programming transfers. EEPROM addresses are 32-bit: BlockStart holds the whole address,
// EEProm64KChunk its 64 KB page (address >> 16).

// BlockSize bytes of panel EEPROM from BlockStart; the bytes come back in Data.
class TNXPID0004_ReadCPProgrammingMessage : public TNXPID0004_ReadMessage {
  NX_CLASS(TNXPID0004_ReadCPProgrammingMessage, TNXPID0004_ReadMessage)
 public:
  uint8_t EEProm64KChunk = 0;
  uint8_t BlockSize = 0;
  uint32_t BlockStart = 0;
  bool IgnoreFixedResultLength = false;
};

// The same read from the QMC8 programming memory key.
class TNXPID0004_ReadQMC8CPProgrammingMessage : public TNXPID0004_ReadMessage {
  NX_CLASS(TNXPID0004_ReadQMC8CPProgrammingMessage, TNXPID0004_ReadMessage)
 public:
  uint8_t EEProm64KChunk = 0;
  uint16_t BlockSize = 0;
  uint16_t BlockStart = 0;
};

class TNXPID0004_ReadRegisteredBusModules : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadRegisteredBusModules, TNXPID0004_ReadCPProgrammingMessage)
};
class TNXPID0004_ReadWirelessModules : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadWirelessModules, TNXPID0004_ReadCPProgrammingMessage)
};
class TNXPID0004_ReadWirelessPGMs : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadWirelessPGMs, TNXPID0004_ReadCPProgrammingMessage)
};
class TNXPID0004_ReadWirelessKeypads : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadWirelessKeypads, TNXPID0004_ReadCPProgrammingMessage)
};
class TNXPID0004_ReadWirelessRepeaters : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadWirelessRepeaters, TNXPID0004_ReadCPProgrammingMessage)
};
class TNXPID0004_ReadWirelessSirens : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadWirelessSirens, TNXPID0004_ReadCPProgrammingMessage)
};
class TNXPID0004_ReadRemoteControls : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadRemoteControls, TNXPID0004_ReadCPProgrammingMessage)
};
// Where the first event lies in the panel's event buffer.
class TNXPID0004_SyncFirstEvent : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_SyncFirstEvent, TNXPID0004_ReadCPProgrammingMessage)
};
// The change counters of every programming block (polled to find changed programming).
class TNXPID0004_GetAllBlockCounters : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_GetAllBlockCounters, TNXPID0004_ReadCPProgrammingMessage)
};

// A bus module's programming, read through the panel.
class TNXPID0004_ReadModuleProgrammingMessage : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadModuleProgrammingMessage, TNXPID0004_ReadCPProgrammingMessage)
 public:
  uint8_t AddressShiftValue = 0;
};

class TNXPID0004_GetBusModuleInfo : public TNXPID0004_ReadModuleProgrammingMessage {
  NX_CLASS(TNXPID0004_GetBusModuleInfo, TNXPID0004_ReadModuleProgrammingMessage)
};

// Buffered events of the module with SerialNo, from UniqueEventID on.
class TNXPID0004_ReadModuleBufferedEventMessage : public TNXPID0004_ReadCPProgrammingMessage {
  NX_CLASS(TNXPID0004_ReadModuleBufferedEventMessage, TNXPID0004_ReadCPProgrammingMessage)
 public:
  std::string SerialNo;
  int32_t UniqueEventID = -1;
};

// The Data bytes (under DataMask) to panel EEPROM from BlockStart; the panel accepts
// writes from FirstWritableAddress on.
class TNXPID0004_WriteCPProgrammingMessage : public TNXPID0004_WriteMessage {
  NX_CLASS(TNXPID0004_WriteCPProgrammingMessage, TNXPID0004_WriteMessage)
 public:
  uint8_t EEProm64KChunk = 0;
  uint32_t BlockStart = 0;
  uint32_t FirstWritableAddress = 16;
};

class TNXPID0004_WriteModuleProgrammingMessage : public TNXPID0004_WriteMessage {
  NX_CLASS(TNXPID0004_WriteModuleProgrammingMessage, TNXPID0004_WriteMessage)
 public:
  uint8_t EEProm64KChunk = 0;
  uint32_t BlockStart = 0;
};

class TNXPID0004_WriteSingleModuleProgrammingMessage : public TNXPID0004_WriteModuleProgrammingMessage {
  NX_CLASS(TNXPID0004_WriteSingleModuleProgrammingMessage, TNXPID0004_WriteModuleProgrammingMessage)
 public:
  uint8_t AddressShiftValue = 0;
};

class TNXPID0004_WriteModuleFamilyProgrammingMessage : public TNXPID0004_WriteModuleProgrammingMessage {
  NX_CLASS(TNXPID0004_WriteModuleFamilyProgrammingMessage, TNXPID0004_WriteModuleProgrammingMessage)
 public:
  uint8_t Family = 0;
};

// Count consecutive user codes (in Data) from user StartAt.
class TNXPID0004_UserProgrammingMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_UserProgrammingMessage, TNXPID0004_Message)
 public:
  int32_t StartAt = 0;
  uint8_t Count = 0;
  uint16_t BlockStart = 0;
  uint16_t BlockEnd = 0;
};

// One label (its bytes in Data).
class TNXPID0004_BroadcastLabelsMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_BroadcastLabelsMessage, TNXPID0004_Message)
 public:
  uint8_t Area = 0;
  uint8_t EEProm64KChunk = 0;
  uint8_t LabelType = 0;
  uint16_t LabelId = 0;
  uint32_t BlockStart = 0;
};

// RecordCount records of RecordType from record RecordNo.
class TNXPID0004_RecordTransferMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_RecordTransferMessage, TNXPID0004_Message)
 public:
  uint8_t Action = 0;
  uint16_t RecordType = 0;
  uint16_t RecordNo = 0;
  uint16_t RecordCount = 0;
};

// Bitmap data (in Data) for a graphic keypad. Sector does not travel on the stream.
class TNXPID0004_BitMapTransferMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_BitMapTransferMessage, TNXPID0004_Message)
 public:
  uint8_t Destination = 0;
  uint16_t StartAt = 0;
  uint16_t Count = 0;
  uint8_t Sector = 1;  // not published

  void AssignData(const TPersistent& source) override;
};

// Asks the panel to upgrade its firmware from URL; RequestResult holds its answer.
class TNXPID0004_RequestToStartFirmwareUpgradeMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_RequestToStartFirmwareUpgradeMessage, TNXPID0004_Message)
 public:
  uint8_t Option = 0;
  uint8_t ProductID = 0;
  std::string URL;
  uint8_t RequestResult = 0;
  bool FirstMsgInBatch = false;
};

class TNXPID0004_CancelFirmwareUpgradeMessage : public TNXPID0004_Message {
  NX_CLASS(TNXPID0004_CancelFirmwareUpgradeMessage, TNXPID0004_Message)
};

}  // namespace netmsg
