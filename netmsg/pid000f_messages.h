// Protocol 000F: modem control. Its codes have no names of their own.
#pragma once

#include "netmsg/custom_message.h"

namespace netmsg {

class TNXPID000F_Message : public TNXCustomMessage {
  NX_CLASS(TNXPID000F_Message, TNXCustomMessage)
};

class TNXPID000F_ModemDelayMessage : public TNXPID000F_Message {
  NX_CLASS(TNXPID000F_ModemDelayMessage, TNXPID000F_Message)
 public:
  uint8_t Delay = 0;
};

}  // namespace netmsg
