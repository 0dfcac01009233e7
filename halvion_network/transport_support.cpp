/*
 * Opens and configures serial lines, picks the address listeners bind to, and keeps a listener
 * accepting one connection at a time. The first two read the port path and address text from
 * ChannelSettings and hand failures back as values. AcceptNext works through handlers that run
 * later, so the acceptor and timer it refers to stay the caller's to keep.
 */
#include "halvion_network/transport_support.h"

#include <utility>  // before Boost.Asio, whose headers use std::exchange

#include <boost/asio/error.hpp>

#include "halvion_network/settings.h"

namespace halvion_network {

namespace asio = boost::asio;

boost::system::error_code OpenSerialLine(asio::serial_port& port, int32_t number,
                                         int32_t baudRate, std::string& path) {
  path = ChannelSettings::Instance().SerialPortPath(number);
  boost::system::error_code error;
  if (path.empty()) return asio::error::invalid_argument;
  // The port must come in closed: opening an open one fails, and the failure branch below would
  // then close it.
  port.open(path, error);
  if (!error && baudRate > 0)
    port.set_option(asio::serial_port::baud_rate(static_cast<unsigned>(baudRate)), error);
  if (!error) port.set_option(asio::serial_port::character_size(8), error);
  if (!error) port.set_option(asio::serial_port::parity(asio::serial_port::parity::none), error);
  if (!error) port.set_option(asio::serial_port::stop_bits(asio::serial_port::stop_bits::one), error);
  if (!error)
    port.set_option(asio::serial_port::flow_control(asio::serial_port::flow_control::none), error);
  if (error) {
    // A separate code, so that closing cannot overwrite the error being returned.
    boost::system::error_code ignored;
    port.close(ignored);
  }
  return error;
}

std::optional<asio::ip::address_v4> DefaultListenAddress() {
  const std::string text = ChannelSettings::Instance().BindAddress();
  if (text.empty()) return asio::ip::address_v4::any();
  boost::system::error_code error;
  const auto address = asio::ip::make_address_v4(text, error);
  if (error) return {};
  return address;
}

void AcceptNext(asio::ip::tcp::acceptor& acceptor, std::unique_ptr<asio::steady_timer>& pause,
                std::function<bool()> live, std::function<void(const std::string&)> failed,
                std::function<void(asio::ip::tcp::socket)> take) {
  acceptor.async_accept([&acceptor, &pause, live, failed, take](const boost::system::error_code& error,
                                                                asio::ip::tcp::socket socket) {
    // Asked before the acceptor or the timer is touched, since either may be gone when a late
    // handler runs.
    if (!live()) return;
    if (!error) return take(std::move(socket));
    if (error == asio::error::operation_aborted) return;
    failed(error.message());
    pause = std::make_unique<asio::steady_timer>(acceptor.get_executor(), std::chrono::milliseconds(100));
    pause->async_wait([&acceptor, &pause, live, failed, take](const boost::system::error_code& e) {
      // Destroying the timer aborts its wait and sets `e`; a wait that had already expired is
      // caught by live().
      if (!e && live()) AcceptNext(acceptor, pause, live, failed, take);
    });
  });
}

}  // namespace halvion_network
