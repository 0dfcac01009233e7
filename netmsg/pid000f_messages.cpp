/*
 * Publishes the one-byte Delay property and registers the modem classes under which its messages
 * can be found.
 */
#include "netmsg/pid000f_messages.h"

#include "netmsg/family_support.h"
#include "netmsg/message_units.h"

namespace netmsg {

NX_DEFINE_CLASS(TNXPID000F_Message)
NX_DEFINE_CLASS(TNXPID000F_ModemDelayMessage, NX_PROP(Delay))

void RegisterPID000FUnit() {
  RegisterClasses<TNXPID000F_Message, TNXPID000F_ModemDelayMessage>();
}

}  // namespace netmsg
