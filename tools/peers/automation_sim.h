// A simulated central-station automation software: the peer at the other end of the
// receiver's output device. It holds a TCP connection to the driver's output port (the
// driver listens, the simulator connects) or one end of a terminal line (the master of a
// pseudo-terminal, or a terminal device path), records every message the receiver sends
// and answers each one as a test scripts it.
//
// Messages end with the output device's trailer byte; when the receiver appends the
// panel's MAC address, a space and 17 characters follow the trailer and belong to the
// message. The simulator runs its own I/O thread; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace peers {

// What the simulator writes back for one message: the bytes in one write (none: it keeps
// silent), after a delay.
struct AutomationAnswer {
  std::vector<uint8_t> bytes;
  std::chrono::milliseconds delay{0};

  static AutomationAnswer Ack();        // 0x06
  static AutomationAnswer Nak();        // 0x15
  static AutomationAnswer HeartBeat();  // 0x53 'S'
  static AutomationAnswer Silent();
  static AutomationAnswer LateAck(std::chrono::milliseconds delay);
  // Bytes that are none of the answers; the default starts with '?'.
  static AutomationAnswer Garbage(std::vector<uint8_t> bytes = {'?', 'X', '?'});
  // Two answers in one write, e.g. an ACK directly followed by a NAK.
  static AutomationAnswer Both(const AutomationAnswer& first, const AutomationAnswer& second);
};

struct AutomationSimOptions {
  uint8_t trailer = 0x14;  // the output device's OutputTrailerID
  // The receiver appends " " and the MAC address to event messages. A trailer that is the
  // last byte received so far then waits suffix_wait for a space before the message is
  // taken as complete (test messages carry no suffix).
  bool mac_suffix = false;
  std::chrono::milliseconds suffix_wait{200};
  AutomationAnswer default_answer = AutomationAnswer::Ack();  // when the script is used up
  // The TCP link's receive buffer in bytes (0: the system's): a small one makes the
  // receiver's writes back up as soon as the simulator stops reading.
  int receive_buffer = 0;
  // Called on the simulator's thread for every complete message, before it is answered.
  std::function<void(const std::vector<uint8_t>&)> on_message = nullptr;
};

class AutomationSim {
 public:
  explicit AutomationSim(AutomationSimOptions options = {});
  ~AutomationSim();  // closes the link and joins the thread
  AutomationSim(const AutomationSim&) = delete;
  AutomationSim& operator=(const AutomationSim&) = delete;

  // One link at a time; each returns false with the reason in *error.
  // Connects to the receiver's output port ("127.0.0.1", 10000).
  bool ConnectTcp(const std::string& host, uint16_t port, std::string* error = nullptr);
  // Serves the master end of a pseudo-terminal; works on its own duplicate of master_fd,
  // which it puts into raw mode (no line editing, no character translation).
  bool AttachPtyMaster(int master_fd, std::string* error = nullptr);
  // Opens a terminal device (a pseudo-terminal's slave path, a serial port) in raw mode.
  bool OpenDevice(const std::string& path, std::string* error = nullptr);

  // Appends answers to the script: the next message gets the first unused one.
  void Script(std::vector<AutomationAnswer> answers);
  void SetDefaultAnswer(AutomationAnswer answer);

  // Every complete message received so far, in order.
  std::vector<std::vector<uint8_t>> Messages() const;
  // Answers written so far (silent answers write nothing and are not counted).
  size_t AnswersWritten() const;
  bool Connected() const;

  // Wait until the count is reached or the link is closed; false on time-out or when the
  // link closed first.
  bool WaitForMessages(size_t count, std::chrono::milliseconds timeout) const;
  bool WaitForAnswers(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until the peer closed the link (or Close was called).
  bool WaitForClosed(std::chrono::milliseconds timeout) const;

  // Closes the link and stops the thread; the recorded messages stay.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
