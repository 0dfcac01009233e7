// Protocol 002A: the central station's requests to the receiver (operator login and logout,
// account connection, area, zone, PGM and door commands, live streaming, video files, panel
// information, panel users and the receiver's operators, settings, profiles and accounts)
// and the receiver's replies. Each request class has a reply class whose name adds "Reply"
// before "Message"; the payload of each travels as the stream message's Data.
//
// None of these messages expects an ACK, a push or an answer, and none is retried: each
// answer is a reply message of its own.
//
// A second, small group: the panel-user authentication messages, with two owned streams
// after the object part.
//
// The login proof (the login request's Data) and the login reply's OperatorPassword are
// secrets: no description of these messages carries them.
#pragma once

#include "netmsg/custom_message.h"

#include <cstdint>
#include <string>

namespace netmsg {

std::string PID002AErrorString(HRESULT value);
std::string PID002AUserAuthenticationErrorString(HRESULT value);

// Result codes of the family that the driver itself produces.
inline constexpr HRESULT E_PID002A_RESULT_FAILURE = static_cast<HRESULT>(0x82002A00u);
inline constexpr HRESULT E_PID002A_INVALID_COMMAND = static_cast<HRESULT>(0x82002A01u);
// Named "E_PID0001_INVALID_SESSION" by the family's table.
inline constexpr HRESULT E_PID002A_INVALID_SESSION = static_cast<HRESULT>(0x82002A02u);
inline constexpr HRESULT E_PID002A_SESSION_TIMEOUT = static_cast<HRESULT>(0x82002A10u);

class TNXPID002A_Message : public TNXStreamMessage {
  NX_CLASS(TNXPID002A_Message, TNXStreamMessage)
 public:
  TNXPID002A_Message() {
    FlowOptions = {};
    RetryCountMax = 0;
  }
  std::string ErrorString(HRESULT value) const override { return PID002AErrorString(value); }
};

// The addressing that the account-related requests share.
class TNXPID002A_BaseMessage : public TNXPID002A_Message {
  NX_CLASS(TNXPID002A_BaseMessage, TNXPID002A_Message)
 public:
  uint32_t SessionID = 0;
  int32_t OperatorID = -1;
  uint32_t AccountNo = 0;
  uint8_t SubCommand = 0;
};

// ---- Login and logout ---------------------------------------------------------------------

class TNXPID002A_LoginRequestMessage : public TNXPID002A_Message {
  NX_CLASS(TNXPID002A_LoginRequestMessage, TNXPID002A_Message)
 public:
  std::string OperatorLoginName;  // UTF-8
  bool Encrypted = true;
  uint8_t EncryptionType = 5;     // a cipher type byte (CreateCryptoAdapter); 5: AES-128 ECB

  // Whether Data proves knowledge of the password: Data holds a 4-byte little-endian length
  // and the UTF-8 password, the whole enciphered with the password itself (8-bit text of
  // the code page) as key when Encrypted. Blanks around either password do not count;
  // letter case does. False on every failure, never raises.
  bool IsValidPassword(const std::string& OperatorPassword) const;
};

class TNXPID002A_LoginRequestReplyMessage : public TNXPID002A_Message {
  NX_CLASS(TNXPID002A_LoginRequestReplyMessage, TNXPID002A_Message)
 public:
  std::string OperatorPassword;  // UTF-8
  uint32_t SessionTimeout = 0;   // milliseconds
  uint32_t OperatorID = 0;
};

class TNXPID002A_LogoutRequestMessage : public TNXPID002A_Message {
  NX_CLASS(TNXPID002A_LogoutRequestMessage, TNXPID002A_Message)
 public:
  uint32_t SessionID = 0;
  uint32_t OperatorID = 0;
};

// A reply copies its own properties from a reply of its class (the automatic Assign) and
// from the request it answers (AssignData), so that it can start as a copy of that request.
#define NX_PID002A_REPLY_OF(Request)                           \
 public:                                                       \
  void AssignData(const TPersistent& source) override;         \
  using RequestClass = Request;                                \
                                                               \
 private:

class TNXPID002A_LogoutRequestReplyMessage : public TNXPID002A_Message {
  NX_CLASS(TNXPID002A_LogoutRequestReplyMessage, TNXPID002A_Message)
  NX_PID002A_REPLY_OF(TNXPID002A_LogoutRequestMessage)
 public:
  uint32_t SessionID = 0;
  uint32_t OperatorID = 0;
};

// ---- Account requests ---------------------------------------------------------------------

class TNXPID002A_ConnectRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ConnectRequestMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ConnectRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ConnectRequestReplyMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_DisconnectRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_DisconnectRequestMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_DisconnectRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_DisconnectRequestReplyMessage, TNXPID002A_BaseMessage)
};

class TNXPID002A_AreaCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_AreaCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint8_t AreaCommand = 0;
};
class TNXPID002A_AreaCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_AreaCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_AreaCommandRequestMessage)
 public:
  uint8_t AreaCommand = 0;
};

class TNXPID002A_ZoneCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ZoneCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint8_t ZoneCommand = 0;
};
class TNXPID002A_ZoneCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ZoneCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_ZoneCommandRequestMessage)
 public:
  uint8_t ZoneCommand = 0;
};

class TNXPID002A_PGMCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_PGMCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint16_t DeviceID = 0;
  uint8_t PGMCommand = 0;
};
class TNXPID002A_PGMCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_PGMCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_PGMCommandRequestMessage)
 public:
  uint16_t DeviceID = 0;
  uint8_t PGMCommand = 0;
};

class TNXPID002A_DoorCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_DoorCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint8_t DoorCommand = 0;
  uint16_t DoorTimer = 0;
};
class TNXPID002A_DoorCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_DoorCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_DoorCommandRequestMessage)
 public:
  uint8_t DoorCommand = 0;
  uint16_t DoorTimer = 0;
};

class TNXPID002A_LiveStreamingCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_LiveStreamingCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint16_t ZoneNo = 0;
  platform::DateTime DateTime = platform::Now();
};
class TNXPID002A_LiveStreamingCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_LiveStreamingCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_LiveStreamingCommandRequestMessage)
 public:
  uint16_t ZoneNo = 0;
  platform::DateTime DateTime = platform::Now();
};

class TNXPID002A_VideoFilesCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_VideoFilesCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint16_t ZoneNo = 0;
  platform::DateTime DateTime = platform::Now();
};
class TNXPID002A_VideoFilesCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_VideoFilesCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_VideoFilesCommandRequestMessage)
 public:
  uint16_t ZoneNo = 0;
  platform::DateTime DateTime = platform::Now();
};

class TNXPID002A_ReadPanelInfoCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReadPanelInfoCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint32_t RecordType = 0;
};
class TNXPID002A_ReadPanelInfoCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReadPanelInfoCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_ReadPanelInfoCommandRequestMessage)
 public:
  uint32_t RecordType = 0;
};

class TNXPID002A_WritePanelInfoCommandRequestReplyMessage;
// The one request that also takes its own properties from its reply.
class TNXPID002A_WritePanelInfoCommandRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_WritePanelInfoCommandRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint32_t RecordType = 0;
  void AssignData(const TPersistent& source) override;
};
class TNXPID002A_WritePanelInfoCommandRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_WritePanelInfoCommandRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_WritePanelInfoCommandRequestMessage)
 public:
  uint32_t RecordType = 0;
};

// The five requests whose payload is their Data alone.
class TNXPID002A_PanelUserRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_PanelUserRequestMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_PanelUserRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_PanelUserRequestReplyMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverOperatorRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverOperatorRequestMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverOperatorRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverOperatorRequestReplyMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverSettingsRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverSettingsRequestMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverSettingsRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverSettingsRequestReplyMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverProfileRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverProfileRequestMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverProfileRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverProfileRequestReplyMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverAccountRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverAccountRequestMessage, TNXPID002A_BaseMessage)
};
class TNXPID002A_ReceiverAccountRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_ReceiverAccountRequestReplyMessage, TNXPID002A_BaseMessage)
};

class TNXPID002A_GenericRequestMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_GenericRequestMessage, TNXPID002A_BaseMessage)
 public:
  uint16_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint16_t Data4 = 0;
};
class TNXPID002A_GenericRequestReplyMessage : public TNXPID002A_BaseMessage {
  NX_CLASS(TNXPID002A_GenericRequestReplyMessage, TNXPID002A_BaseMessage)
  NX_PID002A_REPLY_OF(TNXPID002A_GenericRequestMessage)
 public:
  uint16_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint16_t Data4 = 0;
};

#undef NX_PID002A_REPLY_OF

// ---- Panel-user authentication ------------------------------------------------------------

// The byte-wide ResultCode takes the place of the message's 32-bit ResultCode in the
// property records (the 32-bit one is not streamed). After the object part: UserData and
// then AreaAllowedMask, each as an integer byte count and the bytes; UserDataLength and
// AreaAllowedMaskLength are set to their sizes when written (before the property records,
// so that the records announce the streams that follow) and when read. Each length
// travels in one byte: a
// stream over 255 bytes is not packed (E_HN_PACK_FAIL) and a message stream that announces
// one is refused.
class TNXPID002A_UserAuthenticationBaseMessage : public TNXStreamMessage {
  NX_CLASS(TNXPID002A_UserAuthenticationBaseMessage, TNXStreamMessage)
 public:
  uint8_t Command = 0;
  uint8_t CommandResultCode = 128;
  uint8_t TransactionID = 0;
  uint8_t SourceID = 0;
  uint8_t UserDataType = 0;
  uint8_t UserDataLength = 0;
  uint8_t ResultCode = 0;
  uint16_t UserNumber = 0;
  uint16_t UserOptions = 0;
  uint8_t AreaAllowedStart = 0;
  uint8_t AreaAllowedMaskLength = 0;
  TNXMemoryStream UserData;
  TNXMemoryStream AreaAllowedMask;

  std::string ErrorString(HRESULT value) const override {
    return PID002AUserAuthenticationErrorString(value);
  }
  // A copy holds exactly the source's two streams.
  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID002A_UserAuthenticationLogin : public TNXPID002A_UserAuthenticationBaseMessage {
  NX_CLASS(TNXPID002A_UserAuthenticationLogin, TNXPID002A_UserAuthenticationBaseMessage)
 public:
  TNXPID002A_UserAuthenticationLogin() { Command = 0; }
};

class TNXPID002A_UserAuthenticationLogout : public TNXPID002A_UserAuthenticationBaseMessage {
  NX_CLASS(TNXPID002A_UserAuthenticationLogout, TNXPID002A_UserAuthenticationBaseMessage)
 public:
  TNXPID002A_UserAuthenticationLogout() { Command = 1; }
};

}  // namespace netmsg
