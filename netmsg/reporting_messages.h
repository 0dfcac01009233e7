// Messages of the receiver reporting protocol (protocol id 0011) between the receiver
// driver and the outside library: reporting frames over IP, SMS texts, raw bytes, and the
// messages that make a channel run the protocol. Frames are opaque bytes in Data here.
#pragma once

#include "netmsg/custom_message.h"

#include <cstdint>
#include <string>

namespace netmsg {

struct INXPID0011_Message : INXStackMessage {};

#pragma pack(push, 1)
// A MAC address as three 16-bit words (bytes 0-1, 2-3 and 4-5 in memory order).
struct TNXPID0011_SenderMAC {
  uint16_t MAC_ADDRESS_1;
  uint16_t MAC_ADDRESS_2;
  uint16_t MAC_ADDRESS_3;
};
struct TNXPID0011_Account {
  uint8_t Account1;
  uint8_t Account2;
  uint8_t Account3;
  uint8_t Account4;
};
#pragma pack(pop)
using TNXPID0011_SerialNo = uint8_t[4];
static_assert(sizeof(TNXPID0011_SenderMAC) == 6 && sizeof(TNXPID0011_Account) == 4);

// One reporting frame over IP. After the stream message's part: SenderMAC and then
// SenderIPAddress, each as a 64-bit integer byte count and the bytes.
class TNXPID0011_Message : public TNXStreamMessage, public INXPID0011_Message {
  NX_CLASS(TNXPID0011_Message, TNXStreamMessage)
 public:
  TNXPID0011_Message();
  TNXMemoryStream SenderMAC;        // 6 bytes
  TNXMemoryStream SenderIPAddress;  // 4 bytes, in address order
  uint16_t SenderPort = 0;
  uint8_t SenderVersion = 1;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

// Makes a WAN channel run the protocol on the receiver's address and port. Appends
// IPAddress (count and bytes) after its parent's part.
class TNXPID0011_ConfigureProtocol : public TNXPID0011_Message {
  NX_CLASS(TNXPID0011_ConfigureProtocol, TNXPID0011_Message)
 public:
  TNXMemoryStream IPAddress;  // 4 bytes
  uint16_t IPPort = 0;

  void AssignData(const TPersistent& source) override;
  void Read_Data(TNXReader& reader) override;
  void Write_Data(TNXWriter& writer) override;
};

class TNXPID0011_ConfigureOutputProtocol : public TNXPID0011_Message {
  NX_CLASS(TNXPID0011_ConfigureOutputProtocol, TNXPID0011_Message)
};

// One SMS text (in Data) to or from RemotePhoneNumber.
class TNXPID0011_SMSMessage : public TNXStreamMessage {
  NX_CLASS(TNXPID0011_SMSMessage, TNXStreamMessage)
 public:
  TNXPID0011_SMSMessage();
  std::string RemotePhoneNumber;
};

class TNXPID0011_ConfigureSMSProtocol : public TNXPID0011_SMSMessage {
  NX_CLASS(TNXPID0011_ConfigureSMSProtocol, TNXPID0011_SMSMessage)
 public:
  std::string PhoneNumber;  // the modem's own number
};

class TNXPID0011_RawMessage : public TNXStreamMessage {
  NX_CLASS(TNXPID0011_RawMessage, TNXStreamMessage)
};

// What a look at a message's stream found, without the message being built.
struct TNXScannedMessage {
  const TClassInfo* Class = nullptr;
  uint32_t MsgNumber = 0;
  // Its data (TNXStreamMessage::Data), where the stream holds them.
  const uint8_t* Data = nullptr;
  uint32_t DataSize = 0;
};
// True when `data` holds a TNXPID0011_Message or a TNXPID0011_RawMessage (the frames and
// bytes a driver writes, one or two for every frame a panel sends) in the form
// MessageToStream gives it: the class's name, every property record the next of its table
// in the writer's own form (MsgNumber among them, GUIDStr a GUID), and the data and streams
// that follow within the bytes. StreamToMessage then rebuilds a message of that class with
// that MsgNumber, and the stream can be read later, where the message is wanted. False says
// nothing of the stream: StreamToMessage may still read it, or refuse it.
bool ScanWrittenReportingMessage(const uint8_t* data, size_t size, TNXScannedMessage& found);

}  // namespace netmsg
