// The units of this library that register their classes (and result-code names) by name.
// The registry runs RegisterNetmsgUnits once, before its first look-up, so that a class is
// found whether or not the code that uses it names it. A new family adds its unit's
// registration routine to RegisterNetmsgUnits (message_units.cpp).
#pragma once

namespace netmsg {

void RegisterNetmsgUnits();

// One routine per unit, in registration order.
void RegisterMessagesUnit();          // message lists, batch, configuration, service messages
void RegisterDebugMessagesUnit();     // debug messages
void RegisterChannelMessagesUnit();   // channel messages
void RegisterReportingMessagesUnit(); // receiver reporting messages (protocol 0011)

}  // namespace netmsg
