// Messages that open, configure, use and close the outside library's channels (serial
// ports, modems, GPRS modems, TCP and UDP sockets, listeners) and its reports on them.
#pragma once

#include "netmsg/message_lists.h"

#include <string>

namespace netmsg {

// Root of the channel requests. It shares INXChannelMessage with TNXChannel_Progress, so code can
// treat both branches as channel messages although neither derives from the other.
class TNXChannel_Message : public TNXCustomMessage, public INXChannelMessage {
  NX_CLASS(TNXChannel_Message, TNXCustomMessage)
};

class TNXChannel_Progress : public TNXCustomProgress, public INXChannelMessage {
  NX_CLASS(TNXChannel_Progress, TNXCustomProgress)
};

// Base of the messages that open a serial port, modem, socket or listener; all of them inherit the
// timeout and the priority set here.
class TNXChannel_ConnectMessage : public TNXChannel_Message {
  NX_CLASS(TNXChannel_ConnectMessage, TNXChannel_Message)
 public:
  // Priority belongs to a base class, so it is set in the constructor body. Derived connect
  // messages get 0 as well, because this runs before their own constructors.
  TNXChannel_ConnectMessage() { Priority = 0; }
  uint32_t InnactivityTimeout = 30000;  // ms without traffic before the channel closes
};

class TNXChannel_ConnectSerialMessage : public TNXChannel_ConnectMessage {
  NX_CLASS(TNXChannel_ConnectSerialMessage, TNXChannel_ConnectMessage)
 public:
  int32_t SerialPort = 1;
  bool SerialAutoDetect = false;
  // With this default the first GetNextBaudRate call gives 921600.
  int32_t BaudRate = 0;  // 0: detect
  int32_t InterCommandDelay = 0;
  uint32_t ShareMode = 0;
  // Set when GetNextBaudRate leaves 0. It lets a search that began in the middle of the list pass
  // 9600 once before the next pass fails.
  bool DetectBaudRateCycleCompleted = false;  // not published, not copied

  // One step of baud-rate detection: 0, 921600, 115200, 57600, 38400, 19200, 9600, then 0
  // again; E_FAIL when 9600 is passed after a full cycle.
  HRESULT GetNextBaudRate();
};

// Being a serial connect message, it also has the port, the baud rate and its detection.
class TNXChannel_ConnectGPRSModemMessage : public TNXChannel_ConnectSerialMessage {
  NX_CLASS(TNXChannel_ConnectGPRSModemMessage, TNXChannel_ConnectSerialMessage)
 public:
  std::string PhoneNumber;
  std::string SimCardPIN;
  int32_t RSSI = 0;
  int32_t ChannelBitErrorRate = 0;
};

class TNXChannel_ModemConnectMessage : public TNXChannel_ConnectSerialMessage {
  NX_CLASS(TNXChannel_ModemConnectMessage, TNXChannel_ConnectSerialMessage)
 public:
  std::string ModemName;
  bool ModemAlreadyConfigured = false;
  std::string PanelPhoneNumber;
  std::string PCPhoneNumber;
  bool CallBack = false;
  bool AutoBufferTransmission = false;
  bool AnsweringMachineOverride = false;
  // The one-byte options in this class are plain numbers with no range check here.
  uint8_t ModemResponse = 10;
  uint8_t ModemSpeakerOptions = 0;
  uint8_t ModemSpeakerVolume = 0;
  int32_t ATCommandMaxDelay = 0;
  int32_t ATCharacterDelay = 0;
  uint8_t ReverseMode = 0;
  uint8_t DialingCondition = 0;
  uint8_t DialingMethod = 0;
  bool EnableCallWaiting = false;
  std::string CallWaitingSequence;
  uint8_t NumberOfRingsBeforeAnswer = 0;
  std::string ConfigurationStrings;
  int32_t ModemId = 0;
  int32_t AMODelay = 0;
};

// Not a connect message: it has its own BaudRate with a real rate as default, and no detection
// cycle.
class TNXChannel_SerialBaudrateSelectMessage : public TNXChannel_Message {
  NX_CLASS(TNXChannel_SerialBaudrateSelectMessage, TNXChannel_Message)
 public:
  int32_t BaudRate = 115200;
};

class TNXChannel_ConnectSocketMessage : public TNXChannel_ConnectMessage {
  NX_CLASS(TNXChannel_ConnectSocketMessage, TNXChannel_ConnectMessage)
 public:
  std::string Address = "192.168.0.1";
  int32_t Port = 11000;
  bool UDP = false;
  bool UseKeepAlive = false;
  uint32_t KeepAliveTime = 10000;     // ms
  uint32_t KeepAliveInterval = 1000;  // ms
};

// Adds no fields, so the type alone tells it from an outgoing connect; the inherited address and
// port defaults still apply.
class TNXChannel_AcceptIncomingSocketConnectionMessage : public TNXChannel_ConnectSocketMessage {
  NX_CLASS(TNXChannel_AcceptIncomingSocketConnectionMessage, TNXChannel_ConnectSocketMessage)
};

class TNXChannel_ConnectGPRSSocketMessage : public TNXChannel_ConnectSocketMessage {
  NX_CLASS(TNXChannel_ConnectGPRSSocketMessage, TNXChannel_ConnectSocketMessage)
 public:
  // Replaces the inherited default of 11000. Declaring a second Port here would instead hide the
  // base member, which is the one the base class publishes.
  TNXChannel_ConnectGPRSSocketMessage() { Port = 10000; }
  int32_t CallBackPort = 15000;
  std::string CallBackAddress = "192.168.0.1";
};

// Derives from the general connect message, not the socket one, so it has no Address or keep-alive
// settings and declares its own Port and UDP.
class TNXChannel_ListenSocketMessage : public TNXChannel_ConnectMessage {
  NX_CLASS(TNXChannel_ListenSocketMessage, TNXChannel_ConnectMessage)
 public:
  // The same default as CallBackPort in TNXChannel_ConnectGPRSSocketMessage; change the two
  // together if they are meant to match.
  int32_t Port = 15000;
  bool UDP = false;
  bool EnableAccept = true;
};

// A progress report, not a request, hence the other base class.
class TNXChannel_SocketClosedMessage : public TNXChannel_Progress {
  NX_CLASS(TNXChannel_SocketClosedMessage, TNXChannel_Progress)
 public:
  int32_t Reason = 0;
};

class TNXChannel_SwitchServerMode : public TNXChannel_Message {
  NX_CLASS(TNXChannel_SwitchServerMode, TNXChannel_Message)
 public:
  bool ServerMode = false;
};

class TNXChannel_DisconnectMessage : public TNXChannel_Message {
  NX_CLASS(TNXChannel_DisconnectMessage, TNXChannel_Message)
 public:
  // The same priority as the connect messages, set again because this class does not derive from
  // them.
  TNXChannel_DisconnectMessage() { Priority = 0; }
};

// Bytes sent on the channel as they are. After the base part: Data's byte count as a
// 64-bit integer value and the bytes.
class TNXChannel_RawCommandMessage : public TNXChannel_Message {
  NX_CLASS(TNXChannel_RawCommandMessage, TNXChannel_Message)
 public:
  uint32_t Timeout = 5000;  // ms
  // Not in the published list, unlike Timeout, so the three overrides below carry it. Another
  // unpublished field would need adding to each of them.
  TNXMemoryStream Data;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Groups the modem messages below. TNXChannel_ModemConnectMessage is not among them: it belongs to
// the serial connect branch.
class TNXChannel_ModemMessage : public TNXChannel_Message {
  NX_CLASS(TNXChannel_ModemMessage, TNXChannel_Message)
};

class TNXChannel_ModemConfigureMessage : public TNXChannel_ModemMessage {
  NX_CLASS(TNXChannel_ModemConfigureMessage, TNXChannel_ModemMessage)
 public:
  std::string ConfigurationString;
};

// Also a configure message by inheritance, so code that tells the two apart with dynamic_cast has
// to test for this class first.
class TNXChannel_ModemRequestMessage : public TNXChannel_ModemConfigureMessage {
  NX_CLASS(TNXChannel_ModemRequestMessage, TNXChannel_ModemConfigureMessage)
 public:
  std::string ModemAnswer;
};

// Has its own ConfigurationString and is not a configure message, so a handler for that class does
// not receive it by type; the same holds for TNXChannel_ModemHangupMessage.
class TNXChannel_ModemSetCommandModeMessage : public TNXChannel_ModemMessage {
  NX_CLASS(TNXChannel_ModemSetCommandModeMessage, TNXChannel_ModemMessage)
 public:
  std::string ConfigurationString;
};

class TNXChannel_ModemHangupMessage : public TNXChannel_ModemMessage {
  NX_CLASS(TNXChannel_ModemHangupMessage, TNXChannel_ModemMessage)
 public:
  std::string ConfigurationString;
};

class TNXChannel_ModemDialMessage : public TNXChannel_ModemMessage {
  NX_CLASS(TNXChannel_ModemDialMessage, TNXChannel_ModemMessage)
 public:
  std::string PanelPhoneNumber;
  uint8_t ModemReverseCommand = 0;
  uint8_t ModemDialingMethod = 0;
  int32_t ModemDialingStep = 0;
};

class TNXChannel_ModemWaitForCallMessage : public TNXChannel_ModemMessage {
  NX_CLASS(TNXChannel_ModemWaitForCallMessage, TNXChannel_ModemMessage)
 public:
  uint32_t NbRingsToAnswer = 2;
};

// Carries no data of its own, and derives from the modem messages, not from TNXChannel_Progress.
class TNXChannel_ModemRingDetected : public TNXChannel_ModemMessage {
  NX_CLASS(TNXChannel_ModemRingDetected, TNXChannel_ModemMessage)
};

// Messages exchanged with one peer of a server-mode channel.
class TNXChannel_ServerMessage : public TNXBatchMessage {
  NX_CLASS(TNXChannel_ServerMessage, TNXBatchMessage)
 public:
  std::string IPAddress;
  // Limited to 0 to 65535 by its type, while the socket messages hold their ports as 32-bit
  // integers.
  uint16_t IPPort = 0;
  std::string MACAddress;
};

}  // namespace netmsg
