// The GSM/GPRS modem behind a manager whose stack is SMS: a serial port spoken to with AT
// commands as a standard GSM modem understands them, SMS in text mode both ways. The
// channel engine owns one and hands it the modem's messages; it runs on the engine's
// I/O thread only. The wire behaviour and the result codes are described at the top of
// modem_channel.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "netmsg/custom_message.h"
#include "platform/guid.h"

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace halvion_network {

// The result codes of modem messages are the library's (hn_manager.h).

class ModemChannel {
 public:
  // How the modem reaches its manager; all are called on the engine's thread.
  struct Callbacks {
    // A pushed message is done (ResultCode and answer fields are set by the callee).
    std::function<void(std::unique_ptr<netmsg::TNXCustomMessage>, int32_t)> complete;
    // An unsolicited message (an SMS received, a connection notice).
    std::function<void(std::unique_ptr<netmsg::TNXCustomMessage>)> arrive;
    // Any other notification of hn_manager.h.
    std::function<void(uint32_t, intptr_t)> notify;
    // One line of the library's debug log (level 1 information, 2 failure). No text
    // handed here carries a SIM PIN or a password.
    std::function<void(uint32_t, const std::string&)> log;
  };

  ModemChannel(boost::asio::io_context& io, Callbacks callbacks);
  ~ModemChannel();
  ModemChannel(const ModemChannel&) = delete;
  ModemChannel& operator=(const ModemChannel&) = delete;

  // The messages a modem carries: the connect message, configuration strings and
  // requests, batches of those, and SMS texts (TNXPID0011_SMSMessage).
  static bool Carries(const netmsg::TNXCustomMessage& message);
  void Handle(std::unique_ptr<netmsg::TNXCustomMessage> message);

  // Ends every message still waiting (queued or running) with `result`.
  void CancelAll(int32_t result);
  // Ends the waiting message of that GUID; false when none waits.
  bool CancelOne(const platform::Guid& guid, int32_t result);
  // Closes the serial port; what still waits ends with `waitingResult`. True when the
  // port was open.
  bool Close(int32_t waitingResult);
  bool IsOpen() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The line as the debug log may show it: after the '=' of a command that carries a PIN or
// a password (+CPIN, +CPIN2, +CPWD, +CLCK) everything is replaced by "****".
std::string MaskModemSecrets(const std::string& line);

}  // namespace halvion_network
