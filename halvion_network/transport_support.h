// What the channels share about their transports: opening a numbered serial port as the
// library opens every serial line, and the address a listener binds to when its
// configuration names none of its own. Boost.Asio types: included by the library's .cpp
// files only, never by hn_manager.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/serial_port.hpp>

namespace halvion_network {

// Opens serial port `number` (its device path from the settings, written to `path`) 8N1,
// raw, without flow control, at `baudRate` (0 or less keeps the port's rate).
boost::system::error_code OpenSerialLine(boost::asio::serial_port& port, int32_t number,
                                         int32_t baudRate, std::string& path);

// The bind address setting as an address (all addresses when it is empty); empty when the
// setting is no IPv4 address.
std::optional<boost::asio::ip::address_v4> DefaultListenAddress();

}  // namespace halvion_network
