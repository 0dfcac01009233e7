// Serial ports by number: the device of a port and whether a device is a terminal.
#pragma once

#include <string>

namespace platform {

// The device of serial port Number (from 1): HN_SERIAL_PORT_<Number> from the environment,
// else /dev/ttyS<Number - 1>; empty below 1.
std::string SerialPortDevice(int Number);
// Whether the device is a terminal, found without opening it (opening a serial port can
// toggle its modem lines): a pseudo-terminal slave, or a tty the kernel lists in sysfs; a
// ttyS only when the kernel reports a UART behind it.
bool IsTerminalDevice(const std::string& Device);

}  // namespace platform
