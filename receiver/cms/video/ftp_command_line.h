// The FTP control connection's command lines as the server reads them: the split into verb
// and argument, and the addresses PORT and EPRT name. These are the first things that touch
// what the client sends, so they take only well-formed text and refuse everything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/ip/address.hpp>

namespace receiver {

// Text in capitals (ASCII letters only).
std::string FTPUpperText(std::string Text);

struct TFTPCommandLine {
  std::string Verb;      // in capitals
  std::string Argument;  // everything after the first space, as sent
};

// One line as read (its end of line, "\r\n" or "\n", is dropped): the verb up to the first
// space, the argument after it.
TFTPCommandLine SplitFTPCommandLine(std::string Line);

struct TFTPDataAddress {
  boost::asio::ip::address Address;
  uint16_t Port = 0;  // 1..65535
};

// PORT h1,h2,h3,h4,p1,p2: six decimal numbers 0..255 (digits only) joined by commas, port
// not 0. Anything else is nullopt.
std::optional<TFTPDataAddress> ParseFTPPortArgument(const std::string& Argument);

enum class TFTPExtendedPortError { None, Malformed, Protocol };

// EPRT <d>proto<d>address<d>port<d> with any printable delimiter d: proto "1" with an IPv4
// address or "2" with an IPv6 one, port decimal 1..65535. Error tells a malformed argument
// from a protocol this server does not speak.
std::optional<TFTPDataAddress> ParseFTPExtendedPortArgument(const std::string& Argument,
                                                            TFTPExtendedPortError* Error = nullptr);

}  // namespace receiver
