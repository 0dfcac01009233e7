// A simulated dial-up (Hayes) modem on a pseudo-terminal: the receiver opens the slave end
// through its serial-port mapping, as it would open a real modem's port, and the simulator
// answers on the master end.
//
// Command mode: every line (ended by CR) is recorded. "AT..." lines are answered OK, with
// ERROR for the lines the test refuses and for lines that do not start with AT; ATM<n> and
// ATL<n> (speaker) and ATH1 (off hook) are plain OKs. ATD... dials: after the scripted delay
// the scripted outcome: "CONNECT 9600" (the call joins the simulated panel's TCP listener
// at 127.0.0.1:panel_port; no listener gives "NO CARRIER"), "BUSY", "NO CARRIER",
// "NO ANSWER", or silence. Ring() writes "RING"; ATA then connects as a dial does (without
// a ring, "NO CARRIER"). ATH/ATH0 hangs up and answers OK.
// Data mode: the bytes pass both ways between the terminal and the panel. "+++" with 1 s
// of silence before and after it returns to command mode ("OK"), the call kept; the panel
// closing its end (or DropCarrier) ends the call with "NO CARRIER".
// The simulator runs its own thread; the header is plain C++.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace peers {

enum class DialOutcome { kConnect, kBusy, kNoCarrier, kNoAnswer, kSilent };

struct DialupModemSimOptions {
  uint16_t panel_port = 0;  // the simulated panel's TCP listener on 127.0.0.1
  DialOutcome outcome = DialOutcome::kConnect;
  std::chrono::milliseconds connect_delay{0};  // before the outcome of a dial or an answer
  std::set<std::string> refused;               // command lines answered ERROR
};

class DialupModemSim {
 public:
  explicit DialupModemSim(DialupModemSimOptions options = {});
  ~DialupModemSim();  // closes the pseudo-terminal and the call, joins the thread
  DialupModemSim(const DialupModemSim&) = delete;
  DialupModemSim& operator=(const DialupModemSim&) = delete;

  // Opens a pseudo-terminal (raw mode) and starts answering; false with the reason.
  bool Open(std::string* error = nullptr);
  std::string SlavePath() const;

  // An incoming call rings once.
  void Ring();
  // The far end goes: the call ends with "NO CARRIER".
  void DropCarrier();

  // Every command line received, in order (an escape "+++" is recorded as a line of its own).
  std::vector<std::string> Lines() const;
  bool InCall() const;
  bool DataMode() const;
  // Waits until `count` lines equal to `line` have been received; false on time-out.
  bool WaitForLine(const std::string& line, size_t count, std::chrono::milliseconds timeout) const;
  // Waits until the call is (or is not) in data mode.
  bool WaitForDataMode(bool on, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
