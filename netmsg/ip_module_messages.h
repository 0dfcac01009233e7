// Requests to the maker's IP modules (the QP903 family) that sit between a panel's serial
// port and the network: log-in, exclusive use, session and panel-link keep-alive, release
// and disconnect, user label, reset, serial speed, traffic dump, the module's web page and
// raw module commands; and the same log-in for the GPRS/IP communicator modules (MDX).
#pragma once

#include "netmsg/custom_message.h"

#include <cstdint>
#include <string>

namespace netmsg {

// Names of the modules' result codes (0x83000001 to 0x83000015); empty for any other code.
std::string QP903ErrorString(HRESULT value);

class TNXQP903_Message : public TNXCustomMessage {
  NX_CLASS(TNXQP903_Message, TNXCustomMessage)
 public:
  std::string ErrorString(HRESULT value) const override { return QP903ErrorString(value); }
};

// Log-in with user name and password; Encrypted and EncryptionType ask for an enciphered
// session of that type.
class TNXQP903_ConnectMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_ConnectMessage, TNXQP903_Message)
 public:
  bool InstallerMode = false;
  std::string UserName;
  std::string Password;
  bool Encrypted = true;
  uint8_t EncryptionType = 1;
};

class TNXMDX_ConnectMessage : public TNXQP903_ConnectMessage {
  NX_CLASS(TNXMDX_ConnectMessage, TNXQP903_ConnectMessage)
};

class TNXQP903_DisconnectMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_DisconnectMessage, TNXQP903_Message)
 public:
  bool SilentMode = false;
};

class TNXQP903_UserLabelMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_UserLabelMessage, TNXQP903_Message)
 public:
  std::string UserLabel;
};

class TNXQP903_KeepAliveMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_KeepAliveMessage, TNXQP903_Message)
 public:
  uint32_t SessionTimeOut = 0;
};

// Takes the module for this user; a refusal names the holder in CurrentUserLabel.
class TNXQP903_AcquireMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_AcquireMessage, TNXQP903_Message)
 public:
  std::string CurrentUserLabel;
};

class TNXQP903_ReleaseMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_ReleaseMessage, TNXQP903_Message)
};

// Keep-alive of the panel link done by the module: Data holds the keep-alive bytes, Delay
// the interval. After the property block: Data as an integer byte count and the bytes.
class TNXQP903_PanelKeepAliveMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_PanelKeepAliveMessage, TNXQP903_Message)
 public:
  TNXMemoryStream Data;
  bool Enable = false;
  uint8_t Delay = 0;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXQP903_ResetMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_ResetMessage, TNXQP903_Message)
 public:
  std::string Password;
};

class TNXQP903_BaudRateMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_BaudRateMessage, TNXQP903_Message)
 public:
  uint8_t BaudRateType = 0;
};

class TNXQP903_IPDumpMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_IPDumpMessage, TNXQP903_Message)
 public:
  bool Enable = false;
  uint16_t DumpType = 0;
};

// The same dump, sent to IPAddress:IPPort.
class TNXQP903_IPDumpExMessage : public TNXQP903_IPDumpMessage {
  NX_CLASS(TNXQP903_IPDumpExMessage, TNXQP903_IPDumpMessage)
 public:
  std::string IPAddress;
  uint16_t IPPort = 0;
};

// Lets the module's web page reach the panel with a panel user code; ConnectionResponse
// holds the answer code and is 255 until set.
class TNXQP903_WebPageConnectMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_WebPageConnectMessage, TNXQP903_Message)
 public:
  uint8_t ConnectionResponse = 255;
  std::string PanelUserCode;
};

class TNXQP903_WebPageDisconnectMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_WebPageDisconnectMessage, TNXQP903_Message)
};

// A raw module command in Data, Timeout for the answer. After the property block: Data as
// an integer byte count and the bytes.
class TNXQP903_RawCommandMessage : public TNXQP903_Message {
  NX_CLASS(TNXQP903_RawCommandMessage, TNXQP903_Message)
 public:
  uint32_t Timeout = 5000;
  TNXMemoryStream Data;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

}  // namespace netmsg
