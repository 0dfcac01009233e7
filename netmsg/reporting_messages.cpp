#include "netmsg/reporting_messages.h"

namespace netmsg {

NX_DEFINE_CLASS(TNXPID0011_Message, NX_PROP(SenderPort), NX_PROP(SenderVersion))
NX_DEFINE_CLASS(TNXPID0011_ConfigureProtocol, NX_PROP(IPPort))
NX_DEFINE_CLASS(TNXPID0011_ConfigureOutputProtocol)
NX_DEFINE_CLASS(TNXPID0011_SMSMessage, NX_PROP(RemotePhoneNumber))
NX_DEFINE_CLASS(TNXPID0011_ConfigureSMSProtocol, NX_PROP(PhoneNumber))
NX_DEFINE_CLASS(TNXPID0011_RawMessage)

// No acknowledgement, no answer, no retry.
TNXPID0011_Message::TNXPID0011_Message() {
  FlowOptions = {};
  RetryCountMax = 0;
  RetryCount = 0;
}

TNXPID0011_SMSMessage::TNXPID0011_SMSMessage() {
  FlowOptions = {};
  RetryCountMax = 0;
  RetryCount = 0;
}

void TNXPID0011_Message::AssignData(const TPersistent& source) {
  TNXStreamMessage::AssignData(source);
  if (!source.Is<TNXPID0011_Message>()) return;
  const auto& s = static_cast<const TNXPID0011_Message&>(source);
  SenderMAC.CopyBytesFrom(s.SenderMAC);
  SenderIPAddress.CopyBytesFrom(s.SenderIPAddress);
}

void TNXPID0011_Message::Read_Data(TNXReader& reader) {
  TNXStreamMessage::Read_Data(reader);
  ReadSizedStream(reader, SenderMAC);
  ReadSizedStream(reader, SenderIPAddress);
}

void TNXPID0011_Message::Write_Data(TNXWriter& writer) {
  TNXStreamMessage::Write_Data(writer);
  WriteSizedStream(writer, SenderMAC);
  WriteSizedStream(writer, SenderIPAddress);
}

void TNXPID0011_ConfigureProtocol::AssignData(const TPersistent& source) {
  TNXPID0011_Message::AssignData(source);
  if (source.Is<TNXPID0011_ConfigureProtocol>())
    IPAddress.CopyBytesFrom(static_cast<const TNXPID0011_ConfigureProtocol&>(source).IPAddress);
}

void TNXPID0011_ConfigureProtocol::Read_Data(TNXReader& reader) {
  TNXPID0011_Message::Read_Data(reader);
  ReadSizedStream(reader, IPAddress);
}

void TNXPID0011_ConfigureProtocol::Write_Data(TNXWriter& writer) {
  TNXPID0011_Message::Write_Data(writer);
  WriteSizedStream(writer, IPAddress);
}

}  // namespace netmsg
