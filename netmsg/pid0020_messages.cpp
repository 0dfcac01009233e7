/*
 * Publishes the fields of the bank and event messages, names their result codes and builds
 * live-event registrations. The messages add no stream code here: their lists are published
 * properties, so they travel in the property block. Item and collection classes are registered
 * along with the messages that contain them.
 */
#include "netmsg/pid0020_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"

namespace netmsg {

NX_DEFINE_CLASS(TNXPID0020_Message_BankInfo_Item,
                NX_PROP(BankID), NX_PROP(BankLowerID), NX_PROP(BankUpperID),
                NX_PROP(BankEventCount), NX_PROP(BankResult))
NX_DEFINE_CLASS(TNXPID0020_Message_BankInfo_Items)
NX_DEFINE_CLASS(TNXPID0020_Message_BufferedEvents_Item, NX_PROP(BankID), NX_PROP(EventID))
NX_DEFINE_CLASS(TNXPID0020_Message_BufferedEvents_Items)
NX_DEFINE_CLASS(TNXPID0020_Message_RegisterLiveEvents_Item,
                NX_PROP(BankID), NX_PROP(BankAction), NX_PROP(BankResult))
NX_DEFINE_CLASS(TNXPID0020_Message_RegisterLiveEvents_Items)

NX_DEFINE_CLASS(TNXPID0020_Message)
NX_DEFINE_CLASS(TNXPID0020_Message_FirstSyncZero, NX_PROP(Banks))
NX_DEFINE_CLASS(TNXPID0020_Message_RequestBuffered, NX_PROP(Banks))
NX_DEFINE_CLASS(TNXPID0020_Message_BufferedEvents,
                NX_PROP(ParentMsgNumber), NX_PROP(Events), NX_PROP(PanelLowerID),
                NX_PROP(PanelUpperID))
NX_DEFINE_CLASS(TNXPID0020_Message_RegisterLiveEvents, NX_PROP(Banks))

std::string PID0020ErrorString(HRESULT value) {
  // HRESULT is signed and these codes have the top bit set, so as an HRESULT 0x82002000 is
  // negative. The cast makes it comparable with the unsigned case labels.
  switch (static_cast<uint32_t>(value)) {
    case 0x82002000: return "E_PID0020_RESULT_FAILURE";
    case 0x82002001: return "E_PID0020_NO_EVENTS";
    case 0x82002002: return "E_PID0020_INVALID_COMMAND";
    default: return {};
  }
}

// Appends without looking for the bank first: adding bank 3 twice gives two items, and
// Banks.Find(3) returns the earlier one. The returned item stays owned by Banks, and the caller
// may go on changing it through the reference.
TNXPID0020_Message_RegisterLiveEvents_Item& TNXPID0020_Message_RegisterLiveEvents::AddBank(
    uint8_t BankID, uint8_t BankAction) {
  auto& item = Banks.Add();
  item.BankID = BankID;
  item.BankAction = BankAction;
  item.BankResult = 0;
  return item;
}

// The family's codes are named only through its messages: the general lookup does not ask.
void RegisterPID0020Unit() {
  RegisterClasses<TNXPID0020_Message_BankInfo_Item, TNXPID0020_Message_BankInfo_Items,
                  TNXPID0020_Message_BufferedEvents_Item, TNXPID0020_Message_BufferedEvents_Items,
                  TNXPID0020_Message_RegisterLiveEvents_Item,
                  TNXPID0020_Message_RegisterLiveEvents_Items, TNXPID0020_Message,
                  TNXPID0020_Message_FirstSyncZero, TNXPID0020_Message_RequestBuffered,
                  TNXPID0020_Message_BufferedEvents, TNXPID0020_Message_RegisterLiveEvents>();
}

}  // namespace netmsg
