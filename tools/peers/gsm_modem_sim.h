// A simulated GSM modem on a pseudo-terminal: the receiver opens the slave end (through
// its serial-port mapping) as it would open a real modem's serial port, and the simulator
// answers on the master end as a standard GSM modem does in text mode.
//
// It answers AT commands (AT, AT&F, ATE0/ATE1, ATQ0V1E0 and the like, AT+CMEE, AT+CPIN?,
// AT+CPIN="<pin>", AT+CSQ, AT+CMGF, AT+CNMI; ERROR for anything else, including lines that
// do not start with AT), asks for a SIM PIN when one is set, delivers SMS reports as
// "+CMT:" once SMS are routed to it (text mode and AT+CNMI=...,2,...), and takes SMS sends
// (AT+CMGS="<number>", the "> " prompt, the text ending with Ctrl-Z; ESC cancels) and
// records them. A test scripts the AT+CSQ answers and can make the modem stop answering.
// The simulator runs its own I/O thread; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace peers {

// One answer to AT+CSQ.
struct SignalAnswer {
  enum class Kind { kValue, kError, kSilent };
  Kind kind = Kind::kValue;
  int rssi = 31;  // CSQ n: 0..31, 99 unknown
  int ber = 99;

  static SignalAnswer Value(int rssi, int ber = 99) { return {Kind::kValue, rssi, ber}; }
  static SignalAnswer Error() { return {Kind::kError, 0, 0}; }
  static SignalAnswer Silent() { return {Kind::kSilent, 0, 0}; }
};

struct GsmModemSimOptions {
  std::string pin;       // the SIM's PIN; empty: the SIM wants none (+CPIN: READY)
  bool echo = true;      // command echo after power-on (ATE0 turns it off)
  SignalAnswer default_signal = SignalAnswer::Value(31, 99);  // when the script is used up
  // Called on the simulator's thread for every command line received.
  std::function<void(const std::string&)> on_command;
};

struct SentSms {
  std::string number;
  std::string text;
};

class GsmModemSim {
 public:
  explicit GsmModemSim(GsmModemSimOptions options = {});
  ~GsmModemSim();  // closes the pseudo-terminal and joins the thread
  GsmModemSim(const GsmModemSim&) = delete;
  GsmModemSim& operator=(const GsmModemSim&) = delete;

  // Opens a pseudo-terminal (raw mode) and starts answering; false with the reason.
  bool Open(std::string* error = nullptr);
  // The path the receiver opens (the pseudo-terminal's slave).
  std::string SlavePath() const;
  void Close();

  // AT+CSQ answers in order; the default answer follows when they are used up.
  void ScriptSignal(std::vector<SignalAnswer> answers);
  void SetDefaultSignal(SignalAnswer answer);
  // false: the modem stops answering every command (a modem that hangs); true: answers again.
  void SetAnswering(bool answering);

  // Delivers an SMS from `sender` as "+CMT:" with the text on the next line. False (nothing
  // written) while SMS are not routed to the terminal: text mode and direct routing not set,
  // or the SIM still waiting for its PIN.
  bool DeliverSms(const std::string& sender, const std::string& text);

  // What the receiver did so far.
  std::vector<std::string> Commands() const;  // every command line, in order
  std::vector<SentSms> SentMessages() const;
  bool SmsRouted() const;   // text mode, direct routing and the SIM ready
  bool PinEntered() const;  // the right PIN was given (or none is wanted)

  // Waits; false on time-out.
  bool WaitForSmsRouted(std::chrono::milliseconds timeout) const;
  bool WaitForSentMessages(size_t count, std::chrono::milliseconds timeout) const;
  // Until `count` command lines equal to `line` have been received.
  bool WaitForCommand(const std::string& line, size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
