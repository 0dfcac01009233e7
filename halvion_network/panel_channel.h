// The link to a panel (or to the IP module in front of it) of a manager whose stack is a
// panel's (HalvionNetwork, Detect, Quillor, QMC8, Unified_RT ...): an outgoing TCP
// connection or UDP socket, a serial port, or one incoming TCP peer, carrying every request
// as a frame and matching the far end's answer to it. The channel engine owns one and hands
// it the panel's messages; it runs on the engine's I/O thread only. What travels on the
// wire is described at the top of panel_channel.cpp.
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

class PanelChannel {
 public:
  // How the link reaches its manager; all are called on the engine's thread.
  struct Callbacks {
    // A pushed message is done (the callee sets ResultCode and announces a failure).
    std::function<void(std::unique_ptr<netmsg::TNXCustomMessage>, int32_t)> complete;
    // An unsolicited message from `sender` (IPv4 address as a number; 0 for a serial line).
    std::function<void(std::unique_ptr<netmsg::TNXCustomMessage>, uint32_t)> arrive;
    // Any other notification of hn_manager.h.
    std::function<void(uint32_t, intptr_t)> notify;
    // One line of the debug log (level 1 information, 2 failure).
    std::function<void(uint32_t, const std::string&)> log;
    // A line a peer can cause at any rate: counted, written once a second. The format holds
    // "%N" (the count) and "%A" (the address); the number is the address as `arrive` gives it.
    std::function<void(const std::string&, uint32_t)> tally;
    // One frame written (true) or read (false): its line (class, number, size) and size.
    std::function<void(bool, const std::string&, size_t)> transfer;
    // Whether the frames written (true) or read (false) are logged now: the link makes a
    // frame's line and calls `transfer` only then.
    std::function<bool(bool)> transferLogged;
    // The port of the open listener; 0 when it closes.
    std::function<void(uint16_t)> listening;
  };

  PanelChannel(boost::asio::io_context& io, Callbacks callbacks);
  ~PanelChannel();
  PanelChannel(const PanelChannel&) = delete;
  PanelChannel& operator=(const PanelChannel&) = delete;

  // The messages the link takes: its channel requests (connect socket, connect serial,
  // baud rate, listen) and every message that goes out as a frame. Configuration, stack,
  // other channel, cancel, debug and locating-service messages are the engine's.
  static bool Takes(const netmsg::TNXCustomMessage& message);
  void Handle(std::unique_ptr<netmsg::TNXCustomMessage> message);

  // A dial-up modem's call in data mode becomes the link (closing what was open): frames
  // go out through `write` (which reports whether and how much was written) and come in
  // through ModemBytes.
  using ModemWriter = std::function<bool(std::vector<uint8_t>, std::function<void(bool, size_t)>)>;
  void AttachModem(ModemWriter write);
  void ModemBytes(const uint8_t* data, size_t size);
  // The call left data mode: requests waiting end with `result`.
  void DetachModem(int32_t result);
  // Whether a dial-up modem's call in data mode is the link's transport.
  bool OnModemCall() const;

  // Ends every message still waiting (queued, on the wire, connecting) with `result`.
  void CancelAll(int32_t result);
  // Ends the waiting message of that GUID; false when none waits.
  bool CancelOne(const platform::Guid& guid, int32_t result);
  // Closes the transport and the listener; what still waits ends with `waitingResult`.
  // True when something was open.
  bool Close(int32_t waitingResult);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvion_network
