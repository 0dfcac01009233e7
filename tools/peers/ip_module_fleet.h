// A fleet of simulated panel IP modules behind a few UDP sockets: many panels (each with
// its own MAC address, account number, serial number and account key) registering with the
// receiver and sending event reports, as the IP modules of a whole central station would.
// Replies are told apart by the MAC address of their frame. Built for load: panel i sends
// from socket i mod `sockets`, one receive thread per socket, no thread per panel, no
// memory taken per panel after construction; a receive thread takes what waits on its
// socket in one call, answers each registration step with the panel's next one (and starts
// the next panel as one completes) and sends those in one call, so that the fleet takes
// from the processors it shares with the receiver little more than plain sockets would.
//
// Panel i has the MAC address 02:FE and i as four bytes (big-endian), the account number
// i as four bytes (big-endian: 00 00 and i as two bytes below 65,536), and the panel
// serial number i.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace peers {

struct IpModuleFleetOptions {
  size_t panels = 1;
  std::string password;   // the receiver password
  uint8_t selector = 2;   // cipher selector: 1, 2 or 4
  uint8_t version = 2;    // protocol version
  uint8_t profileId = 1;  // profile asked for at registration
  size_t sockets = 1;     // UDP sockets the panels are spread over
};

class IpModuleFleet {
 public:
  explicit IpModuleFleet(IpModuleFleetOptions options);
  ~IpModuleFleet();  // closes the socket and joins the receive thread
  IpModuleFleet(const IpModuleFleet&) = delete;
  IpModuleFleet& operator=(const IpModuleFleet&) = delete;

  // Opens the sockets on 127.0.0.1 towards the receiver's WAN port.
  bool Open(const std::string& host, uint16_t port, std::string* error = nullptr);

  // Registers every panel (transaction id, registration information, registration
  // complete), `window` panels at a time; the number registered before the time-out.
  size_t RegisterAll(std::chrono::milliseconds timeout, size_t window = 64);

  // The same for the `count` panels from `first` on (a station registered in parts); the
  // number of them registered before the time-out.
  size_t RegisterRange(size_t first, size_t count, std::chrono::milliseconds timeout, size_t window = 64);

  // Sends one event report of a registered panel (its echo is the last reply's time
  // stamp). False when the panel is not registered or the send fails.
  bool SendEventReport(size_t panel, uint16_t sequence, const std::vector<uint8_t>& raw);

  // Called on a receive thread for every event report reply: the panel, the sequence
  // number it echoes and the reply's sub-command (1 ACK, 2 NAK).
  using ReportReplyHandler = std::function<void(size_t panel, uint16_t sequence, uint8_t subCommand)>;
  void SetReportReplyHandler(ReportReplyHandler handler);

  // Replies that failed their checks or named no panel of the fleet.
  uint64_t BadReplies() const;

  // The kernel's thread ids of the receive threads (a benchmark reads their processor time).
  std::vector<int> ThreadIds() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
