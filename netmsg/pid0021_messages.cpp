/*
 * Publishes the fields of the live-event, event-driven and 002B messages and turns their result
 * codes into names. A message reaches its own table through its ErrorString override. The table of
 * the event-driven packets is also handed to the general lookup when the unit is registered.
 */
#include "netmsg/pid0021_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"
#include "netmsg/result_codes.h"

namespace netmsg {

// Fields are listed per class. The event-driven packet, its acknowledgement and its task
// cancellation each declare their own sequence, task and address fields, so a change to one of
// these has to be repeated in the other lists.
NX_DEFINE_CLASS(TNXPID0021_Message)
NX_DEFINE_CLASS(TNXPID0021_Message_LiveEvents_Item, NX_PROP(BankID), NX_PROP(EventID))
NX_DEFINE_CLASS(TNXPID0021_Message_LiveEvents_Items)
NX_DEFINE_CLASS(TNXPID0021_Message_LiveEvents, NX_PROP(Events))

NX_DEFINE_CLASS(TNXPID0011_EventDrivenBaseMessage, NX_PROP(SOF), NX_PROP(ProtocolID),
                NX_PROP(PacketLength), NX_PROP(CheckSum), NX_PROP(FlagMask))
NX_DEFINE_CLASS(TNXPID0011_EventDrivenMessage, NX_PROP(SequenceNumber), NX_PROP(TaskNumber),
                NX_PROP(DestinationModuleAddress), NX_PROP(SourceModuleAddress),
                NX_PROP(EncapsulatedProtocolID))
NX_DEFINE_CLASS(TNXPID0011_EventDrivenAckMessage, NX_PROP(SequenceNumber), NX_PROP(TaskNumber),
                NX_PROP(DestinationModuleAddress), NX_PROP(SourceModuleAddress))
NX_DEFINE_CLASS(TNXPID0011_EventDrivenCancelTaskMessage, NX_PROP(SequenceNumber),
                NX_PROP(TaskNumber), NX_PROP(DestinationModuleAddress),
                NX_PROP(SourceModuleAddress))

NX_DEFINE_CLASS(TNXPID002B_Message, NX_PROP(Command), NX_PROP(CommandResultCode))
NX_DEFINE_CLASS(TNXPID002B_EventQueryMessage, NX_PROP(Append), NX_PROP(Bank),
                NX_PROP(UniqueIDStart), NX_PROP(UniqueIDEnd), NX_PROP(NumberOfEventReceived))
NX_DEFINE_CLASS(TNXPID002B_EventStatusMessage, NX_PROP(NumberOfEvent))

std::string PID0021ErrorString(HRESULT value) {
  // The table is a compile-time constant, so it needs no set-up before the first call.
  static constexpr TResultCodeName kNames[] = {{0x82002100, "E_PID0021_RESULT_FAILURE"}};
  return NameFromTable(kNames, value);
}

std::string PID0011EventDrivenErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x82011100, "E_PID0011_EVENT_DRIVEN_RESULT_FAILURE"},
      {0x82011101, "E_PID0011_EVENT_DRIVEN_ERROR_CHECKSUM"},
  };
  return NameFromTable(kNames, value);
}

std::string PID002BErrorString(HRESULT value) {
  static constexpr TResultCodeName kNames[] = {
      {0x82002B00, "E_PID002B_GENERAL_FAILURE"},
      {0x82002B01, "E_PID002B_INVALID_COMMAND"},
      {0x82002B02, "E_PID002B_INVALID_LENGTH"},
  };
  return NameFromTable(kNames, value);
}

void RegisterPID0021Unit() {
  // An item or collection is registered beside the message that holds it. The number below matches
  // bits 8 to 23 of the event-driven codes: 0x82011101 shifted right by eight and masked to 16
  // bits gives 0x0111, not the 0x0011 of the packets' ProtocolID.
  RegisterClasses<TNXPID0021_Message_LiveEvents_Item, TNXPID0021_Message_LiveEvents_Items,
                  TNXPID0021_Message, TNXPID0021_Message_LiveEvents,
                  TNXPID0011_EventDrivenBaseMessage, TNXPID0011_EventDrivenMessage,
                  TNXPID0011_EventDrivenAckMessage, TNXPID0011_EventDrivenCancelTaskMessage,
                  TNXPID002B_Message, TNXPID002B_EventQueryMessage,
                  TNXPID002B_EventStatusMessage>();
  // The event-driven packets' codes carry the protocol number 0111.
  RegisterResultCodeErrorString(0x0111, PID0011EventDrivenErrorString);
}

}  // namespace netmsg
