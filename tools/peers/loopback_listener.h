// The simulated servers listen on 127.0.0.1 at a port the system picks, so tests running side
// by side never collide.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>

namespace peers {

// Opens, binds and starts Acceptor; the port it listens on. Throws boost::system::system_error.
// Address: another loopback address (127.0.0.2) stands for a second host.
inline uint16_t ListenOnLoopback(boost::asio::ip::tcp::acceptor& Acceptor, const char* Address = "127.0.0.1") {
  const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address(Address), 0);
  Acceptor.open(endpoint.protocol());
  Acceptor.bind(endpoint);
  Acceptor.listen();
  return Acceptor.local_endpoint().port();
}

}  // namespace peers
