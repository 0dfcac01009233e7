// What a GSM or dial-up modem writes on its serial port comes from outside: any bytes must become
// lines within the reader's bound, with never more than that bound held back for a line
// that does not end, however the port happens to cut the bytes into reads.
#include "halvion_network/modem_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using halvion_network::ModemLine;
using halvion_network::ModemReader;

void CheckBounds(const ModemLine& line) {
  if (line.text.empty() || line.text.size() > ModemReader::kMaxLine) std::abort();
  if (line.text.find_first_of("\r\n") != std::string::npos) std::abort();
  if (line.sender.size() > ModemReader::kMaxLine) std::abort();
  // A dial-up modem's call is up only on its own result line, never inside another line.
  if (line.kind == halvion_network::ModemLineKind::kConnect &&
      line.text != "CONNECT" && line.text.rfind("CONNECT ", 0) != 0)
    std::abort();
}

bool Same(const ModemLine& a, const ModemLine& b) {
  return a.kind == b.kind && a.text == b.text && a.sender == b.sender && a.sim == b.sim &&
         a.prompt == b.prompt;
}

// Feeds the bytes in reads of 1 to 17 bytes, their sizes taken from the bytes themselves;
// with `awaitPrompt` the prompt is looked for after every read, as while an SMS waits for it.
std::vector<ModemLine> ReadInChunks(const uint8_t* data, size_t size, bool awaitPrompt) {
  ModemReader reader;
  std::vector<ModemLine> lines;
  auto sink = [&lines](const ModemLine& line) {
    CheckBounds(line);
    lines.push_back(line);
  };
  for (size_t at = 0; at < size;) {
    const size_t chunk = std::min<size_t>(size - at, 1 + data[at] % 17);
    reader.Feed(data + at, chunk, sink);
    at += chunk;
    if (reader.Pending() > ModemReader::kMaxLine) std::abort();
    if (awaitPrompt && reader.TakePrompt() && reader.Pending() != 0) std::abort();
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // All at once, as one large read.
  ModemReader whole;
  std::vector<ModemLine> lines;
  whole.Feed(data, size, [&lines](const ModemLine& line) {
    CheckBounds(line);
    lines.push_back(line);
  });
  if (whole.Pending() > ModemReader::kMaxLine) std::abort();

  // The lines must not depend on where the reads were cut.
  const std::vector<ModemLine> chunked = ReadInChunks(data, size, false);
  if (chunked.size() != lines.size()) std::abort();
  for (size_t i = 0; i < lines.size(); ++i)
    if (!Same(chunked[i], lines[i])) std::abort();

  // Taking the prompt drops only unended bytes; it must keep every bound too.
  ReadInChunks(data, size, true);

  whole.Reset();
  if (whole.Pending() != 0) std::abort();
  return 0;
}
