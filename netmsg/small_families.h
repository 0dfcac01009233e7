// Four small families: bus addressing (protocol 0006), the task and sequence result codes
// of protocol 0002, boot loader commands addressed to a destination (protocol 0005; the
// command bytes are the message's data) and the encryption envelope (protocol 0016).
#pragma once

#include "netmsg/custom_message.h"

#include <string>

namespace netmsg {

std::string PID0006ErrorString(HRESULT value);
std::string PID0002ErrorString(HRESULT value);
std::string PID0005ErrorString(HRESULT value);
std::string PID0016ErrorString(HRESULT value);

// ---- Protocol 0006 ----------------------------------------------------------------------
// The identifier data streams do not travel: only their lengths (the ...DataLength bytes)
// are in the stream.

class TNXPID0006_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID0006_Message, TNXStreamMessage)
 public:
  uint8_t Command = 0;  // follows from the class; not published

  std::string ErrorString(HRESULT value) const override { return PID0006ErrorString(value); }
  std::string AsString() const override { return {}; }
  void AssignData(const TPersistent& source) override;
};

class TNXPID0006_BroadcastAddressAssignmentMessage : public TNXPID0006_Message {
  NX_CLASS(TNXPID0006_BroadcastAddressAssignmentMessage, TNXPID0006_Message)
 public:
  uint8_t NUM_MID = 0;
  uint16_t AddressAssigned = 0;
};

class TNXPID0006_RequestAddressAssignmentMessage : public TNXPID0006_Message {
  NX_CLASS(TNXPID0006_RequestAddressAssignmentMessage, TNXPID0006_Message)
 public:
  TNXPID0006_RequestAddressAssignmentMessage() { Command = 128; }
  uint32_t ModuleType = 0x80008100;
  uint8_t ModuleIdentifierType = 2;
  uint8_t ModuleIdentifierDataLength = 0;
  uint16_t MaxPacketSize = 65535;
  uint16_t ModuleAddressAssignedByHost = 0;
  uint8_t HostModuleIdentifierType = 0;
  uint8_t HostModuleIdentifierDataLength = 0;
  uint32_t ModuleSupervisionTimeout = 0;
  uint16_t MaxPacketSizeSupportedByPanel = 65535;
  uint16_t ModuleHostAddress = 0;
  bool KickOutAddress = false;
  uint16_t MaximumPacketSizeSupportedByModule = 65535;
  bool TerminateSession = false;
  TNXMemoryStream ModuleIdentifierData;
  TNXMemoryStream HostModuleIdentifierData;

  void AssignData(const TPersistent& source) override;
};

class TNXPID0006_AssignAddressMessage : public TNXPID0006_Message {
  NX_CLASS(TNXPID0006_AssignAddressMessage, TNXPID0006_Message)
 public:
  TNXPID0006_AssignAddressMessage() { Command = 1; }
  uint32_t ModuleSupervisionTimeout = 0;
  uint8_t ModuleIdentifierType = 0;
  uint8_t ModuleIdentifierDataLength = 0;
  uint8_t HostIdentifierType = 0;
  uint8_t HostIdentifierDataLength = 0;
  uint16_t MaxPacketSize = 0;
  uint16_t ModuleAddressAssignedByHost = 0;
  TNXMemoryStream ModuleIdentifierData;
  TNXMemoryStream HostIdentifierData;

  void AssignData(const TPersistent& source) override;
};

class TNXPID0006_AssignAddressConfirmationMessage : public TNXPID0006_Message {
  NX_CLASS(TNXPID0006_AssignAddressConfirmationMessage, TNXPID0006_Message)
 public:
  TNXPID0006_AssignAddressConfirmationMessage() { Command = 129; }
  uint8_t ModuleIdentifierType = 0;
  uint8_t ModuleIdentifierDataLength = 0;
  uint16_t ModuleAddressAssignedByHost = 0;
  TNXMemoryStream ModuleIdentifierData;

  void AssignData(const TPersistent& source) override;
};

// ---- Protocol 0002 ----------------------------------------------------------------------

class TNXPID0002_Message : public TNXCustomMessage {
  NX_CLASS(TNXPID0002_Message, TNXCustomMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID0002ErrorString(value); }
};

// ---- Protocol 0005 ----------------------------------------------------------------------

class TNXPID0005_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID0005_Message, TNXStreamMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID0005ErrorString(value); }
};

class TNXPID0005_CommandMessage : public TNXPID0005_Message {
  NX_CLASS(TNXPID0005_CommandMessage, TNXPID0005_Message)
 public:
  uint16_t Destination = 0;

  // The base description, then ", CMD-A5: " and the fourth data byte in hexadecimal when
  // the data holds at least 4 bytes.
  std::string AsString() const override;
};

// ---- Protocol 0016 ----------------------------------------------------------------------

class TNXPID0016_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID0016_Message, TNXStreamMessage)
 public:
  uint8_t EncryptionType = 0;
  uint8_t PaddingLength = 0;

  std::string ErrorString(HRESULT value) const override { return PID0016ErrorString(value); }
};

}  // namespace netmsg
