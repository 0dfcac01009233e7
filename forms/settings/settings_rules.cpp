/*
 * Supplies the settings dialog with fixed choice lists, a strict number parser and two probes of
 * the host, one for serial ports and one for IPv4 addresses. The lists are function-local statics
 * handed out by reference, so they stay valid until the program exits. EnumerateSerialPorts probes
 * the devices, and its result is the input from which SerialPortItems builds the list texts. The
 * address probe first consults a replaceable source shared by the whole process.
 */
#include "forms/settings/settings_rules.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/serial_ports.h"

namespace forms {

namespace {

std::function<std::vector<std::string>()>& LocalAddressSource() {
  static std::function<std::vector<std::string>()> source;
  return source;
}

}  // namespace

const std::vector<TProtocolDefaults>& ProtocolDefaults() {
  static const std::vector<TProtocolDefaults> table = {
      {tdpADEMCO685, "ADEMCO685", "01", "35", "0A", "0D", "02", "30", true, false},
      {tdpRadionix6500, "Radionix6500", "99", "34", "00", "14", "04", "30", false, false},
      {tdpSurGardMLR2DG, "SurGardMLR2DG", "99", "14", "00", "14", "04", "30", false, true},
  };
  return table;
}

const std::vector<int32_t>& BaudRates() {
  static const std::vector<int32_t> rates = {75,   110,  134,   150,   300,   600,   1200,  1800,   2400,
                                             4800, 7200, 9600, 14400, 19200, 38400, 57600, 115200, 128000};
  return rates;
}

std::optional<int64_t> ReadWholeNumber(const std::string& Text, int64_t Min, int64_t Max) {
  size_t begin = 0, end = Text.size();
  while (begin < end && Text[begin] == ' ') ++begin;
  while (end > begin && Text[end - 1] == ' ') --end;
  // Eighteen digits at most (999999999999999999) stay below the int64_t maximum, so the loop needs
  // no overflow check; leading zeros count towards the limit.
  if (begin == end || end - begin > 18) return std::nullopt;
  int64_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    // The cast matters: isdigit is undefined for a negative char, which a byte of non-ASCII text
    // can be.
    if (!std::isdigit(static_cast<unsigned char>(Text[i]))) return std::nullopt;
    value = value * 10 + (Text[i] - '0');
  }
  if (value < Min || value > Max) return std::nullopt;
  return value;
}

std::string SerialPortDevice(int Number) { return platform::SerialPortDevice(Number); }

std::vector<TSerialPort> EnumerateSerialPorts() {
  std::vector<TSerialPort> ports;
  for (int number = 1; number <= kSerialPortCount; ++number) {
    const std::string device = SerialPortDevice(number);
    if (platform::IsTerminalDevice(device)) ports.push_back({number, device + " (COM" + std::to_string(number) + ")"});
  }
  return ports;
}

std::vector<std::string> SerialPortItems(const std::vector<TSerialPort>& Present) {
  std::vector<std::string> items;
  // Absent ports get an item too, so index i stays port i + 1: with only port 9 present, index 8
  // holds its display name and the other 31 items are plain "COM<n>" texts.
  for (int number = 1; number <= kSerialPortCount; ++number) {
    std::string item = "COM" + std::to_string(number);
    for (const TSerialPort& port : Present)
      if (port.Number == number) {
        item = port.DisplayName;
        break;
      }
    items.push_back(item);
  }
  return items;
}

std::vector<std::string> GetLocalIPAddresses() {
  if (LocalAddressSource()) return LocalAddressSource()();
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that test must come before the
    // family is read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr) addresses.emplace_back(text);
  }
  ::freeifaddrs(list);
  return addresses;
}

void SetLocalIPAddressesForTesting(std::function<std::vector<std::string>()> Source) {
  LocalAddressSource() = std::move(Source);
}

}  // namespace forms
