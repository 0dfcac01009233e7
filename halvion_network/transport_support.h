// What the channels share about their transports: opening a numbered serial port as the
// library opens every serial line, the address a listener binds to when its configuration
// names none of its own, and waiting for the next connection on a listener. Boost.Asio types: included by the library's .cpp
// files only, never by hn_manager.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/steady_timer.hpp>

namespace halvion_network {

// Opens serial port `number` (its device path from the settings, written to `path`) 8N1,
// raw, without flow control, at `baudRate` (0 or less keeps the port's rate).
boost::system::error_code OpenSerialLine(boost::asio::serial_port& port, int32_t number,
                                         int32_t baudRate, std::string& path);

// The bind address setting as an address (all addresses when it is empty); empty when the
// setting is no IPv4 address.
std::optional<boost::asio::ip::address_v4> DefaultListenAddress();

// Waits for the next connection on `acceptor` and hands it to `take` (which asks for the
// one after it itself), as long as `live()` says the acceptor is still the one wanted;
// `live` must not touch the acceptor. A failure other than the acceptor closing (out of
// descriptors and the like) goes to `failed`, and the wait begins again after a pause held
// in `pause`, never in a spin.
void AcceptNext(boost::asio::ip::tcp::acceptor& acceptor,
                std::unique_ptr<boost::asio::steady_timer>& pause, std::function<bool()> live,
                std::function<void(const std::string&)> failed,
                std::function<void(boost::asio::ip::tcp::socket)> take);

}  // namespace halvion_network
