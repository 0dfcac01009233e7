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
void RegisterPID0008Unit();           // system control messages (protocol 0008)
void RegisterPID0009Unit();           // raw data messages (protocol 0009)
void RegisterPID000DUnit();           // module programming messages (protocol 000D)
void RegisterPID0020Unit();           // event control messages (protocol 0020)
void RegisterPID0025Unit();           // output and macro messages (protocol 0025)
void RegisterIPModuleUnit();          // IP module messages
void RegisterPID0000Unit();           // control messages (protocol 0000)
void RegisterPID0003Unit();           // event messages (protocol 0003)
void RegisterPID0004Unit();           // panel programming and control messages (protocol 0004)
void RegisterPID0007Unit();           // record messages (protocol 0007)
void RegisterCryptoAdaptersUnit();    // cipher adapters

void RegisterPID0010Unit();           // receiver registration messages (protocol 0010)
void RegisterPID0001Unit();           // login and token messages (protocols 0001, 000A)
void RegisterPID0021Unit();           // live and event-driven events (0021, 0011 event-driven, 002B)
void RegisterPID000FUnit();           // modem messages (protocol 000F)
void RegisterPID0032Unit();           // system control actions and identification (0032, 0072)
void RegisterSmallFamiliesUnit();     // addressing, boot command, envelope (0006, 0002, 0005, 0016)
void RegisterPID000CUnit();           // diagnostics and multi-command batches (000C, 0012)
void RegisterPID0028Unit();           // live stream, file control and transfer (0028, 002D)
void RegisterPID00A5Unit();           // boot loader and FPGA messages (protocol 00A5)
void RegisterPID002AUnit();           // central-station requests and replies (protocol 002A)

}  // namespace netmsg
