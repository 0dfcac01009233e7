/*
 * Registers the channel message classes with their published properties and holds the few methods
 * that do more than carry fields. A connect message for a serial line steps through candidate baud
 * rates, keeping its place in the message itself. The raw command message carries a byte block
 * outside the published properties, so it extends copying, reading and writing by hand, each time
 * after the base class has done its part.
 */
#include "netmsg/channel_messages.h"

namespace netmsg {

// Each list names only what its own class adds; InnactivityTimeout, for instance, is listed once,
// at TNXChannel_ConnectMessage. A new field that is not listed here needs handling of its own, as
// Data has in TNXChannel_RawCommandMessage.
NX_DEFINE_CLASS(TNXChannel_Message)
NX_DEFINE_CLASS(TNXChannel_Progress)
NX_DEFINE_CLASS(TNXChannel_ConnectMessage, NX_PROP(InnactivityTimeout))
NX_DEFINE_CLASS(TNXChannel_ConnectSerialMessage,
                NX_PROP(SerialPort), NX_PROP(SerialAutoDetect), NX_PROP(BaudRate),
                NX_PROP(InterCommandDelay), NX_PROP(ShareMode))
NX_DEFINE_CLASS(TNXChannel_ConnectGPRSModemMessage,
                NX_PROP(PhoneNumber), NX_PROP(SimCardPIN), NX_PROP(RSSI),
                NX_PROP(ChannelBitErrorRate))
NX_DEFINE_CLASS(TNXChannel_ModemConnectMessage,
                NX_PROP(ModemName), NX_PROP(ModemAlreadyConfigured), NX_PROP(PanelPhoneNumber),
                NX_PROP(PCPhoneNumber), NX_PROP(CallBack), NX_PROP(AutoBufferTransmission),
                NX_PROP(AnsweringMachineOverride), NX_PROP(ModemResponse),
                NX_PROP(ModemSpeakerOptions), NX_PROP(ModemSpeakerVolume),
                NX_PROP(ATCommandMaxDelay), NX_PROP(ATCharacterDelay), NX_PROP(ReverseMode),
                NX_PROP(DialingCondition), NX_PROP(DialingMethod), NX_PROP(EnableCallWaiting),
                NX_PROP(CallWaitingSequence), NX_PROP(NumberOfRingsBeforeAnswer),
                NX_PROP(ConfigurationStrings), NX_PROP(ModemId), NX_PROP(AMODelay))
NX_DEFINE_CLASS(TNXChannel_SerialBaudrateSelectMessage, NX_PROP(BaudRate))
NX_DEFINE_CLASS(TNXChannel_ConnectSocketMessage,
                NX_PROP(Address), NX_PROP(Port), NX_PROP(UDP), NX_PROP(UseKeepAlive),
                NX_PROP(KeepAliveTime), NX_PROP(KeepAliveInterval))
NX_DEFINE_CLASS(TNXChannel_AcceptIncomingSocketConnectionMessage)
NX_DEFINE_CLASS(TNXChannel_ConnectGPRSSocketMessage, NX_PROP(CallBackPort), NX_PROP(CallBackAddress))
NX_DEFINE_CLASS(TNXChannel_ListenSocketMessage, NX_PROP(Port), NX_PROP(UDP), NX_PROP(EnableAccept))
NX_DEFINE_CLASS(TNXChannel_SocketClosedMessage, NX_PROP(Reason))
NX_DEFINE_CLASS(TNXChannel_SwitchServerMode, NX_PROP(ServerMode))
NX_DEFINE_CLASS(TNXChannel_DisconnectMessage)
NX_DEFINE_CLASS(TNXChannel_RawCommandMessage, NX_PROP(Timeout))
NX_DEFINE_CLASS(TNXChannel_ModemMessage)
NX_DEFINE_CLASS(TNXChannel_ModemConfigureMessage, NX_PROP(ConfigurationString))
NX_DEFINE_CLASS(TNXChannel_ModemRequestMessage, NX_PROP(ModemAnswer))
NX_DEFINE_CLASS(TNXChannel_ModemSetCommandModeMessage, NX_PROP(ConfigurationString))
NX_DEFINE_CLASS(TNXChannel_ModemHangupMessage, NX_PROP(ConfigurationString))
NX_DEFINE_CLASS(TNXChannel_ModemDialMessage,
                NX_PROP(PanelPhoneNumber), NX_PROP(ModemReverseCommand),
                NX_PROP(ModemDialingMethod), NX_PROP(ModemDialingStep))
NX_DEFINE_CLASS(TNXChannel_ModemWaitForCallMessage, NX_PROP(NbRingsToAnswer))
NX_DEFINE_CLASS(TNXChannel_ModemRingDetected)
NX_DEFINE_CLASS(TNXChannel_ServerMessage, NX_PROP(IPAddress), NX_PROP(IPPort), NX_PROP(MACAddress))

HRESULT TNXChannel_ConnectSerialMessage::GetNextBaudRate() {
  // BaudRate is both the current candidate and the position in the cycle. Starting from 0, six
  // calls offer 921600 down to 9600 and the seventh returns E_FAIL with BaudRate back at 0.
  switch (BaudRate) {
    case 0:
      BaudRate = 921600;
      // Marks that the cycle has been entered at its top, so the next pass through 9600 ends the
      // search.
      DetectBaudRateCycleCompleted = true;
      return S_OK;
    case 921600: BaudRate = 115200; return S_OK;
    case 115200: BaudRate = 57600; return S_OK;
    case 57600: BaudRate = 38400; return S_OK;
    case 38400: BaudRate = 19200; return S_OK;
    case 19200: BaudRate = 9600; return S_OK;
    case 9600:
      BaudRate = 0;
      // A search begun at 19200 gets here without the flag: it returns S_OK with BaudRate 0, and
      // the following call goes on at 921600, so the faster rates are tried too.
      return DetectBaudRateCycleCompleted ? E_FAIL : S_OK;
    default:
      // A rate outside the list, such as 4800, is kept as it is.
      return S_OK;
  }
}

// Data is not a published property, so it is copied here. A source of another class leaves the
// present Data untouched.
void TNXChannel_RawCommandMessage::AssignData(const TPersistent& source) {
  TNXChannel_Message::AssignData(source);
  if (source.Is<TNXChannel_RawCommandMessage>())
    Data.CopyBytesFrom(static_cast<const TNXChannel_RawCommandMessage&>(source).Data);
}

// Must take the parts in the order Write_Data puts them: with the order changed, base bytes would
// be taken for Data's count.
void TNXChannel_RawCommandMessage::Read_Data(TNXReader& reader) {
  TNXChannel_Message::Read_Data(reader);
  ReadSizedStream(reader, Data);
}

void TNXChannel_RawCommandMessage::Write_Data(TNXWriter& writer) {
  TNXChannel_Message::Write_Data(writer);
  WriteSizedStream(writer, Data);
}

}  // namespace netmsg
