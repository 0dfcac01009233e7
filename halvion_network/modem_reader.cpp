/*
 * Turns raw modem bytes into classified lines. Feed gathers bytes in partial_ and passes each
 * ended line through Classify straight to the sink, while TakePrompt lets the caller consume a '>'
 * that has no line end. A pending "+CMT:" header is the one meaning carried from line to line, so
 * bytes must arrive in order.
 */
#include "halvion_network/modem_reader.h"

#include <utility>

namespace halvion_network {

namespace {

// With position 0, rfind tests the start of the text only and does not scan the rest.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsFinalError(const std::string& line) {
  return line == "ERROR" || StartsWith(line, "+CME ERROR") || StartsWith(line, "+CMS ERROR") ||
         line == "NO CARRIER" || line == "BUSY" || line == "NO ANSWER" || line == "NO DIALTONE";
}

// Lines a modem writes on its own, never part of an answer.
bool IsUnsolicited(const std::string& line) {
  return line == "RING" || StartsWith(line, "+CMTI:") || StartsWith(line, "+CRING:") ||
         StartsWith(line, "+CLIP:") || StartsWith(line, "+CDS:") || StartsWith(line, "+CDSI:") ||
         StartsWith(line, "+CBM:");
}

// The first double-quoted field of a +CMT header: the sender's number.
std::string QuotedField(const std::string& line) {
  const size_t open = line.find('"');
  if (open == std::string::npos) return {};
  const size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return {};
  // For +CMT: "+123" the quotes are at 6 and 11, so 4 characters from index 7 give +123.
  return line.substr(open + 1, close - open - 1);
}

ModemSimState SimState(const std::string& line) {
  if (!StartsWith(line, "+CPIN:")) return ModemSimState::kNone;
  std::string state = line.substr(6);
  // When nothing but spaces follows the colon, the search gives npos and erase empties the string,
  // which ends as kOther.
  state.erase(0, state.find_first_not_of(' '));
  while (!state.empty() && state.back() == ' ') state.pop_back();
  if (state == "SIM PIN") return ModemSimState::kPinWanted;
  if (state == "READY") return ModemSimState::kReady;
  return ModemSimState::kOther;
}

}  // namespace

void ModemReader::Feed(const uint8_t* data, size_t size,
                       const std::function<void(const ModemLine&)>& sink) {
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\r' || c == '\n') {
      // Of a CR LF pair, the LF finds nothing gathered and is skipped.
      if (partial_.empty()) continue;
      std::string text;
      // Empties partial_ before the sink runs, so a sink that calls Reset or TakePrompt cannot
      // disturb this line.
      text.swap(partial_);
      sink(Classify(std::move(text)));
    } else if (partial_.size() < kMaxLine) {
      partial_.push_back(c);
    }
  }
}

bool ModemReader::TakePrompt() {
  if (partial_.empty() || partial_.front() != '>') return false;
  partial_.clear();
  return true;
}

void ModemReader::Reset() {
  partial_.clear();
  smsPending_ = false;
  smsSender_.clear();
}

ModemLine ModemReader::Classify(std::string text) {
  ModemLine line;
  if (smsPending_) {
    // Whatever follows the header is its text, even a line that looks like a result code.
    smsPending_ = false;
    line.kind = ModemLineKind::kSmsText;
    line.sender = std::move(smsSender_);
    smsSender_.clear();
  } else if (StartsWith(text, "+CMT:")) {
    smsPending_ = true;
    smsSender_ = QuotedField(text);
    line.kind = ModemLineKind::kSmsHeader;
    line.sender = smsSender_;
  } else if (text == "OK") {
    line.kind = ModemLineKind::kOk;
  } else if (text == "CONNECT" || StartsWith(text, "CONNECT ")) {
    line.kind = ModemLineKind::kConnect;
  } else if (IsFinalError(text)) {
    line.kind = ModemLineKind::kError;
  } else if (IsUnsolicited(text)) {
    line.kind = ModemLineKind::kUnsolicited;
  } else {
    line.sim = SimState(text);
  }
  // Feed passes no empty text, which front() relies on; it must be read before the move below.
  line.prompt = text.front() == '>';
  line.text = std::move(text);
  return line;
}

}  // namespace halvion_network
