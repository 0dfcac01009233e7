/*
 * Publishes the properties of the IP module requests, names the modules' result codes and
 * registers the classes by name. Two of the classes also carry a byte stream, Data, which is not a
 * published property: their AssignData, Read_Data and Write_Data let the base class do its part
 * first and then handle Data. Reading and writing must keep that same order, since the sized bytes
 * follow the property block in the stream.
 */
#include "netmsg/ip_module_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"

#include <iterator>

namespace netmsg {

// The NX_PROP lists name the members that a class publishes itself; TNXMDX_ConnectMessage adds
// none to those of its base. A member left out of the lists, such as Data, has to be carried by
// the overrides below.
NX_DEFINE_CLASS(TNXQP903_Message)
NX_DEFINE_CLASS(TNXQP903_ConnectMessage,
                NX_PROP(InstallerMode), NX_PROP(UserName), NX_PROP(Password), NX_PROP(Encrypted),
                NX_PROP(EncryptionType))
NX_DEFINE_CLASS(TNXMDX_ConnectMessage)
NX_DEFINE_CLASS(TNXQP903_DisconnectMessage, NX_PROP(SilentMode))
NX_DEFINE_CLASS(TNXQP903_UserLabelMessage, NX_PROP(UserLabel))
NX_DEFINE_CLASS(TNXQP903_KeepAliveMessage, NX_PROP(SessionTimeOut))
NX_DEFINE_CLASS(TNXQP903_AcquireMessage, NX_PROP(CurrentUserLabel))
NX_DEFINE_CLASS(TNXQP903_ReleaseMessage)
NX_DEFINE_CLASS(TNXQP903_PanelKeepAliveMessage, NX_PROP(Enable), NX_PROP(Delay))
NX_DEFINE_CLASS(TNXQP903_ResetMessage, NX_PROP(Password))
NX_DEFINE_CLASS(TNXQP903_BaudRateMessage, NX_PROP(BaudRateType))
NX_DEFINE_CLASS(TNXQP903_IPDumpMessage, NX_PROP(Enable), NX_PROP(DumpType))
NX_DEFINE_CLASS(TNXQP903_IPDumpExMessage, NX_PROP(IPAddress), NX_PROP(IPPort))
NX_DEFINE_CLASS(TNXQP903_WebPageConnectMessage,
                NX_PROP(ConnectionResponse), NX_PROP(PanelUserCode))
NX_DEFINE_CLASS(TNXQP903_WebPageDisconnectMessage)
NX_DEFINE_CLASS(TNXQP903_RawCommandMessage, NX_PROP(Timeout))

std::string QP903ErrorString(HRESULT value) {
  // 0x8300000F has no name.
  static constexpr const char* kNames[] = {
      "E_QP903_BAD_RESULT",          "E_QP903_WEB_PAGE_IN_USE",     "E_QP903_BAD_USERNAME",
      "E_QP903_BAD_PASSWORD",        "E_QP903_KELVIX_IN_USE",       "E_QP903_COMMAND_TIMEOUT",
      "E_QP903_PACKET_FORMAT",       "E_QP903_PACKET_LENGTH",       "E_QP903_PACKET_STARTBYTE",
      "E_QP903_PACKET_DESTINATION",  "E_QP903_PACKET_WRONG_COMMAND", "E_QP903_USE_CONNECT_EX",
      "E_QP903_DATA_LENGTH",         "E_QP903_ACQUIRE_REFUSED",     nullptr,
      "E_QP903_IPDUMP_ALREADY",      "E_QP903_IPDUMP_TOO_MANY",     "E_QP903_IPDUMP_NO_RIGHTS",
      "E_QP903_IPDUMP_INVALID_TYPE", "E_QP903_IPDUMP_CANNOT_SOCK",
      "E_QP903_USUPPORTED_ENCRYPTION",
  };
  // The codes have their top bit set, so they are compared as unsigned numbers.
  const uint32_t code = static_cast<uint32_t>(value);
  constexpr uint32_t kFirst = 0x83000001;
  // The code's distance from kFirst is the table index: 0x83000003 gives 2, E_QP903_BAD_USERNAME.
  // 0x83000016 gives 21, one past the last entry, and so an empty text.
  if (code < kFirst || code - kFirst >= std::size(kNames)) return {};
  const char* name = kNames[code - kFirst];
  // The gap at index 14 is a null pointer, from which no std::string may be built.
  return name ? name : std::string();
}

// A copy holds exactly the source's bytes, so that it sends the same keep-alive.
void TNXQP903_PanelKeepAliveMessage::AssignData(const TPersistent& source) {
  TNXQP903_Message::AssignData(source);
  // The cast is valid only after this test; with a source of another class Data stays as it was.
  if (source.Is<TNXQP903_PanelKeepAliveMessage>())
    Data.CopyBytesFrom(static_cast<const TNXQP903_PanelKeepAliveMessage&>(source).Data);
}

void TNXQP903_PanelKeepAliveMessage::Read_Data(TNXReader& reader) {
  TNXQP903_Message::Read_Data(reader);
  // Data comes after the property block, so the base class must have read its part by now.
  ReadSizedStream(reader, Data);
}

void TNXQP903_PanelKeepAliveMessage::Write_Data(TNXWriter& writer) {
  // Earlier use may have left Data's position anywhere; it goes back to the start before the
  // message is written.
  Data.SetPosition(0);
  TNXQP903_Message::Write_Data(writer);
  WriteSizedStream(writer, Data);
}

void TNXQP903_RawCommandMessage::AssignData(const TPersistent& source) {
  TNXQP903_Message::AssignData(source);
  // CopyBytesFrom replaces the old bytes and leaves this Data at position 0.
  if (source.Is<TNXQP903_RawCommandMessage>())
    Data.CopyBytesFrom(static_cast<const TNXQP903_RawCommandMessage&>(source).Data);
}

void TNXQP903_RawCommandMessage::Read_Data(TNXReader& reader) {
  TNXQP903_Message::Read_Data(reader);
  // Same layout as the panel keep-alive: property block first, then the sized bytes.
  ReadSizedStream(reader, Data);
}

void TNXQP903_RawCommandMessage::Write_Data(TNXWriter& writer) {
  Data.SetPosition(0);
  TNXQP903_Message::Write_Data(writer);
  WriteSizedStream(writer, Data);
}

// The modules' codes lie outside the protocol scheme: only the messages name them.
void RegisterIPModuleUnit() {
  // The list must be extended by hand when a class is added above; NX_DEFINE_CLASS alone does not
  // put it here.
  RegisterClasses<TNXQP903_Message, TNXQP903_ConnectMessage, TNXMDX_ConnectMessage,
                  TNXQP903_DisconnectMessage, TNXQP903_UserLabelMessage,
                  TNXQP903_KeepAliveMessage, TNXQP903_AcquireMessage, TNXQP903_ReleaseMessage,
                  TNXQP903_PanelKeepAliveMessage, TNXQP903_ResetMessage, TNXQP903_BaudRateMessage,
                  TNXQP903_IPDumpMessage, TNXQP903_IPDumpExMessage,
                  TNXQP903_WebPageConnectMessage, TNXQP903_WebPageDisconnectMessage,
                  TNXQP903_RawCommandMessage>();
}

}  // namespace netmsg
