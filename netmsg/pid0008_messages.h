// System control commands of the record-based panels (protocol id 0008: arm and disarm,
// bypass, doors, outputs, keypad texts, tests, modem, reboot, module scans, labels,
// receiver registration) and raw memory reads and writes by address (protocol id 0009).
#pragma once

#include "netmsg/custom_message.h"
#include "netmsg/service_messages.h"

#include <cstdint>
#include <string>

namespace netmsg {

struct INXPID0008_Message : INXStackMessage {};
struct INXPID0009_Message : INXStackMessage {};

// Names of the family's result codes; empty text for any other code.
std::string PID0008ErrorString(HRESULT value);
std::string PID0009ErrorString(HRESULT value);

// Command SubCommand on the items of device SerialNo selected by StartIndex (first item,
// counted from 1) and the bit mask AffectedItem (bit 0 = item StartIndex). SerialNo is the
// serial number padded on the left with MaskChar to 16 characters. Only the properties
// travel; Errors stays with the message.
class TNXPID0008_Message : public TNXActionMessage, public INXPID0008_Message {
  NX_CLASS(TNXPID0008_Message, TNXActionMessage)
 public:
  uint8_t SubCommand = 0;
  char MaskChar = '#';
  std::string SerialNo;
  uint16_t StartIndex = 0;
  uint32_t AffectedItem = 0;
  TNXMemoryStream Errors;  // not streamed

  std::string ErrorString(HRESULT value) const override { return PID0008ErrorString(value); }
  void AssignData(const TPersistent& source) override;
};

// Base of the commands that last for a time.
class TNXPID0008_TimedMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_TimedMessage, TNXPID0008_Message)
 public:
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Min = 0;
  uint8_t Sec = 0;
};

class TNXPID0008_AreaMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_AreaMessage, TNXPID0008_Message)
};

class TNXPID0008_ZoneMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_ZoneMessage, TNXPID0008_Message)
};

class TNXPID0008_DoorMessage : public TNXPID0008_TimedMessage {
  NX_CLASS(TNXPID0008_DoorMessage, TNXPID0008_TimedMessage)
};

class TNXPID0008_PGMMessage : public TNXPID0008_TimedMessage {
  NX_CLASS(TNXPID0008_PGMMessage, TNXPID0008_TimedMessage)
 public:
  uint8_t DimValue = 0;
  uint16_t LinkCode = 0;
};

class TNXPID0008_AuxMessage : public TNXPID0008_TimedMessage {
  NX_CLASS(TNXPID0008_AuxMessage, TNXPID0008_TimedMessage)
};

class TNXPID0008_ScenarioMessage : public TNXPID0008_TimedMessage {
  NX_CLASS(TNXPID0008_ScenarioMessage, TNXPID0008_TimedMessage)
 public:
  uint8_t DimValue = 0;
  uint16_t LinkCode = 0;
};

class TNXPID0008_LCDMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_LCDMessage, TNXPID0008_Message)
 public:
  std::string LCDMessage;
};

class TNXPID0008_LocateMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_LocateMessage, TNXPID0008_Message)
};

class TNXPID0008_BeepMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_BeepMessage, TNXPID0008_Message)
};

class TNXPID0008_ModuleMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_ModuleMessage, TNXPID0008_Message)
};

class TNXPID0008_TestReportCodeMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_TestReportCodeMessage, TNXPID0008_Message)
};

class TNXPID0008_InstallerTestMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_InstallerTestMessage, TNXPID0008_Message)
};

class TNXPID0008_TestDTMFHiLoMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_TestDTMFHiLoMessage, TNXPID0008_Message)
 public:
  uint8_t LoFreqID = 0;
  uint8_t HiFreqID = 0;
};

class TNXPID0008_TestDTMFUniqueMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_TestDTMFUniqueMessage, TNXPID0008_Message)
 public:
  uint8_t FrequencyID = 0;
};

class TNXPID0008_ForceHangupMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_ForceHangupMessage, TNXPID0008_Message)
};

class TNXPID0008_ForceAnswerMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_ForceAnswerMessage, TNXPID0008_Message)
};

class TNXPID0008_RebootPanelMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_RebootPanelMessage, TNXPID0008_Message)
 public:
  uint16_t RestartDelay = 0;
};

class TNXPID0008_ScanModulesMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_ScanModulesMessage, TNXPID0008_Message)
};

class TNXPID0008_SyncMemoryMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_SyncMemoryMessage, TNXPID0008_Message)
};

class TNXPID0008_BroadcastLabelsMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_BroadcastLabelsMessage, TNXPID0008_Message)
 public:
  uint8_t LabelType = 255;
};

class TNXPID0008_ForceReceiverRegisterMessage : public TNXPID0008_Message {
  NX_CLASS(TNXPID0008_ForceReceiverRegisterMessage, TNXPID0008_Message)
 public:
  uint8_t ReceiverID = 0;
};

// Raw memory of the panel or of the bus device at BusAdd: DataLength bytes at StartAdd.
// After the stream message's part: ResultSuccess and then ResultFailure, each as an
// integer byte count and the bytes.
class TNXPID0009_Message : public TNXStreamMessage, public INXPID0009_Message {
  NX_CLASS(TNXPID0009_Message, TNXStreamMessage)
 public:
  uint16_t BusAdd = 0;
  uint32_t StartAdd = 0;
  uint16_t DataLength = 0;
  uint32_t FileSize = 0;
  TNXMemoryStream ResultSuccess;
  TNXMemoryStream ResultFailure;

  std::string ErrorString(HRESULT value) const override { return PID0009ErrorString(value); }
  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID0009_ReadMessage : public TNXPID0009_Message {
  NX_CLASS(TNXPID0009_ReadMessage, TNXPID0009_Message)
};

// Raw read of the panel's debug data.
class TNXPID0009_ReadDebugMessage : public TNXPID0009_ReadMessage {
  NX_CLASS(TNXPID0009_ReadDebugMessage, TNXPID0009_ReadMessage)
};

// Writes the Data bytes at StartAdd.
class TNXPID0009_WriteMessage : public TNXPID0009_Message {
  NX_CLASS(TNXPID0009_WriteMessage, TNXPID0009_Message)
};

// The same write to every device.
class TNXPID0009_BroadcastMessage : public TNXPID0009_Message {
  NX_CLASS(TNXPID0009_BroadcastMessage, TNXPID0009_Message)
};

}  // namespace netmsg
