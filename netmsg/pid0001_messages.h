// Sessions with a panel or module (protocol 0001: log-in in two versions, log-out, session
// refresh) and the token that grants the program exclusive use of a panel (protocol 000A).
// The panel's answer comes back in the same message with ResultCode set.
//
// LoginName and Password are secrets of the panel: no description of these messages
// carries them.
#pragma once

#include "netmsg/custom_message.h"
#include "netmsg/service_messages.h"

#include <string>

namespace netmsg {

std::string PID0001ErrorString(HRESULT value);
std::string PID000AErrorString(HRESULT value);

// ---- Protocol 0001 ----------------------------------------------------------------------

class TNXPID0001_Message : public TNXCustomMessage {
  NX_CLASS(TNXPID0001_Message, TNXCustomMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID0001ErrorString(value); }
};

class TNXPID0001_LoginMessage : public TNXPID0001_Message {
  NX_CLASS(TNXPID0001_LoginMessage, TNXPID0001_Message)
 public:
  std::string LoginName;
  std::string Password;
  bool Encrypted = true;
  uint8_t Timeout = 0;  // seconds
  uint8_t ProfileID = 0;
  TNXMemoryStream ProfileData;  // after the object part
  uint32_t SessionID = 0;
  uint8_t EncryptionType = 1;  // a cipher type byte (CreateCryptoAdapter)

  void AssignData(const TPersistent& source) override;
  // After the object part: ProfileData's byte count as an integer value and its bytes.
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// The second version also identifies the PC: SourceAddress holds the hardware address of
// the computer's first Ethernet adapter when the message is made (empty when it has none).
class TNXPID0001_LoginV2Message : public TNXPID0001_LoginMessage {
  NX_CLASS(TNXPID0001_LoginV2Message, TNXPID0001_LoginMessage)
 public:
  TNXPID0001_LoginV2Message();
  TNXMemoryStream SourceAddress;  // after ProfileData
  uint16_t PC_Compatibility_ID = 1;
  uint16_t PC_Radical_Compatibility_ID = 1;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID0001_LogoutMessage : public TNXPID0001_Message {
  NX_CLASS(TNXPID0001_LogoutMessage, TNXPID0001_Message)
 public:
  bool SilentMode = false;
};

class TNXPID0001_RefreshSessionMessage : public TNXPID0001_Message {
  NX_CLASS(TNXPID0001_RefreshSessionMessage, TNXPID0001_Message)
 public:
  uint32_t SessionID = 0;
};

// ---- Protocol 000A ----------------------------------------------------------------------

class TNXPID000A_Message : public TNXActionMessage {
  NX_CLASS(TNXPID000A_Message, TNXActionMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return PID000AErrorString(value); }
};

class TNXPID000A_AcquireMessage : public TNXPID000A_Message {
  NX_CLASS(TNXPID000A_AcquireMessage, TNXPID000A_Message)
 public:
  uint16_t TimeOut = 0;  // seconds the token is held
};

class TNXPID000A_ReleaseMessage : public TNXPID000A_Message {
  NX_CLASS(TNXPID000A_ReleaseMessage, TNXPID000A_Message)
};

}  // namespace netmsg
