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
#include <vector>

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

// A dial-up (Hayes) modem on a serial port: the modem of the stacks that reach a panel over
// a telephone line and of a manager with no stack. It opens its port, runs configuration
// strings, dials or answers, and once a call is up carries the panel link's bytes (data
// mode) until "+++" brings it back to command mode or the carrier is lost. The channel
// engine owns one and runs it on its I/O thread only. The wire behaviour and the result
// codes are described at the top of modem_channel.cpp.
class DialupModem {
 public:
  struct Callbacks {
    std::function<void(std::unique_ptr<netmsg::TNXCustomMessage>, int32_t)> complete;
    // An unsolicited message: a ring, the end of a call.
    std::function<void(std::unique_ptr<netmsg::TNXCustomMessage>)> arrive;
    std::function<void(uint32_t, intptr_t)> notify;
    std::function<void(uint32_t, const std::string&)> log;
    // The call entered data mode (true) or left it (false; `carrierLost` when the far end
    // went, not when the modem was told to leave).
    std::function<void(bool on, bool carrierLost)> dataMode;
    // Bytes the far end sent in data mode.
    std::function<void(const uint8_t*, size_t)> data;
  };

  DialupModem(boost::asio::io_context& io, Callbacks callbacks);
  ~DialupModem();
  DialupModem(const DialupModem&) = delete;
  DialupModem& operator=(const DialupModem&) = delete;

  // The messages a dial-up modem carries: its connect message, configuration strings,
  // dial, wait for a call, command mode and hang-up.
  static bool Carries(const netmsg::TNXCustomMessage& message);
  void Handle(std::unique_ptr<netmsg::TNXCustomMessage> message);

  // Writes bytes of the call in data mode; `done` gets whether they were written and their
  // count. False (and `done` never called) outside data mode.
  bool WriteData(std::vector<uint8_t> bytes, std::function<void(bool, size_t)> done);

  void CancelAll(int32_t result);
  bool CancelOne(const platform::Guid& guid, int32_t result);
  // Closes the port (hanging up a call); what still waits ends with `waitingResult`. True
  // when the port was open.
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
