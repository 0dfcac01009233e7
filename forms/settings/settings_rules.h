// The settings dialog's rules that need no window: the output protocols' defaults, the
// baud-rate, polling and buffered-events lists, the numeric fields' checks, the serial
// ports present on the machine and the host's local IPv4 addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/exports/nrx840_defs.h"

namespace forms {

// The texts an output format puts into the protocol fields, and the field it disables.
struct TProtocolDefaults {
  TReportingProtocol Format;
  const char* Name;
  const char* ReceiverID;
  const char* Line;
  const char* Header;
  const char* Trailer;
  const char* WaitForACK;
  const char* TestMessageEvery;
  bool HeaderDisabled;
  bool TrailerDisabled;
};
// The three formats of the output-format list, in list order (item value = Format).
const std::vector<TProtocolDefaults>& ProtocolDefaults();

// The 18 rates of a baud-rate list, in list order.
const std::vector<int32_t>& BaudRates();
// The rate stored when a baud-rate list has no selection.
inline constexpr int32_t kDefaultBaudRate = 57600;

// Port numbers of a serial-port list: item i stands for port i + 1.
inline constexpr int kSerialPortCount = 32;

// A numeric text field read as a whole number within [Min, Max]; blanks around it are
// allowed. Nothing for an empty text, a sign, any other character or a value outside.
std::optional<int64_t> ReadWholeNumber(const std::string& Text, int64_t Min, int64_t Max);

// The ranges the dialog accepts.
inline constexpr int64_t kPortMin = 1;
inline constexpr int64_t kPortMax = 65535;
// The SMS event retry delay travels to the driver in one byte; the profiles' lower limit.
inline constexpr int64_t kSMSEventRetryMin = 5;
inline constexpr int64_t kSMSEventRetryMax = 255;
inline constexpr int64_t kTestMessageMax = 214;
inline constexpr int64_t kPartitionMax = 255;
inline constexpr int64_t kWaitForACKMax = 0xFFFFFFFFll;
// The event-log file size in KB, so that times 1024 fits the signed 32-bit setting.
inline constexpr int32_t kEventLogMaxKB = 2097151;

// ---- Serial ports ----

// One port present on the machine: its number and its display name "<device> (COM<n>)".
struct TSerialPort {
  int Number;
  std::string DisplayName;
};
// The device path of serial port Number as the network library maps it: the environment's
// HN_SERIAL_PORT_<n>, else /dev/ttyS<n-1>.
std::string SerialPortDevice(int Number);
// Ports 1 to kSerialPortCount whose device exists as a terminal; a /dev/ttyS device only
// when the kernel reports a UART behind it.
std::vector<TSerialPort> EnumerateSerialPorts();
// The kSerialPortCount items of a port list: the present port's display name, or
// "COM<n>".
std::vector<std::string> SerialPortItems(const std::vector<TSerialPort>& Present);

// ---- Local addresses ----

// The IPv4 addresses of the interfaces that are up, loopback left out, in the kernel's
// order; a test replaces the source (an empty function restores it).
std::vector<std::string> GetLocalIPAddresses();
void SetLocalIPAddressesForTesting(std::function<std::vector<std::string>()> Source);

}  // namespace forms
