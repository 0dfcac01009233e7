// The bytes a GSM or dial-up modem writes, cut into lines and told apart: final result
// codes, the connection of a call ("CONNECT"), lines the modem writes on its own, SMS
// received ("+CMT:" header and text line), SIM states ("+CPIN:") and the SMS text prompt. No I/O and no knowledge of the command running:
// the modem channel feeds it what the serial port read and decides what a line means for
// the exchange in progress (echo, answer, prompt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace halvion_network {

enum class ModemLineKind {
  kInformation,  // any other line: an answer's information line, an echo, the prompt
  kOk,           // "OK"
  kError,        // "ERROR", "+CME ERROR...", "+CMS ERROR...", "NO CARRIER", "BUSY",
                 // "NO ANSWER", "NO DIALTONE"
  kUnsolicited,  // "RING", "+CMTI:", "+CRING:", "+CLIP:", "+CDS:", "+CDSI:", "+CBM:"
  kSmsHeader,    // "+CMT: ...": the next line is the text of an SMS received
  kSmsText,      // the line after a "+CMT:" header, whatever it holds
  kConnect,      // "CONNECT" or "CONNECT <rate>": a dial-up modem's call is up
};

// The SIM state a "+CPIN: <state>" line reports.
enum class ModemSimState { kNone, kReady, kPinWanted, kOther };

struct ModemLine {
  ModemLineKind kind = ModemLineKind::kInformation;
  std::string text;    // without its line end; at most ModemReader::kMaxLine bytes
  std::string sender;  // kSmsHeader, kSmsText: the first quoted field of the header
  ModemSimState sim = ModemSimState::kNone;  // kInformation lines only
  bool prompt = false;  // begins with '>': the SMS text prompt, when one is awaited
};

class ModemReader {
 public:
  // A longer line is cut there; the rest of it, up to its end, is dropped.
  static constexpr size_t kMaxLine = 1024;

  // Cuts `data` into lines (CR and LF both end one, empty lines are skipped) and hands
  // each to `sink` as soon as it is complete, so the sink may change what the next line
  // means. Bytes after the last line end wait for the next call.
  void Feed(const uint8_t* data, size_t size, const std::function<void(const ModemLine&)>& sink);

  // The SMS text prompt ("> ") ends no line: true when the bytes not yet ended begin with
  // '>', which are then dropped. Asked only while a prompt is awaited.
  bool TakePrompt();

  // Forgets the unended bytes and a "+CMT:" header still waiting for its text (a port
  // opened afresh).
  void Reset();

  // Bytes waiting for their line end (never more than kMaxLine).
  size_t Pending() const { return partial_.size(); }

 private:
  ModemLine Classify(std::string text);

  std::string partial_;
  bool smsPending_ = false;  // a "+CMT:" header waits for its text line
  std::string smsSender_;
};

}  // namespace halvion_network
