// Captures the lines that reach the network library's debug sink in a temporary file.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "halvion_network/hn_manager.h"

namespace hvnet_test {

// The level stays a raw number and the comparison is member by member, so a test can expect whole
// lines, level and text together.
struct LogLine {
  uint32_t level;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LogLine& line) {
  char level[16];
  std::snprintf(level, sizeof level, "%08X", line.level);
  return os << level << " \"" << line.text << '"';
}

class LogCapture {
 public:
  LogCapture() {
    char path[] = "/tmp/hvnet_log_XXXXXX";
    // mkstemp creates the file and writes the chosen name over the X's in `path`, so `path_` may
    // be set only after this call. The descriptor is closed because only the name is passed on.
    const int fd = ::mkstemp(path);
    if (fd >= 0) ::close(fd);
    path_ = path;
    hn_test_set_debug_log(path_.c_str());
  }
  ~LogCapture() {
    hn_test_set_debug_log(nullptr);
    ::unlink(path_.c_str());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Lines written since the last call (manager id, level and text of each).
  std::vector<LogLine> Take(uint32_t* managerOfLast = nullptr) {
    std::ifstream in(path_);
    std::string line;
    std::vector<LogLine> lines;
    size_t index = 0;
    while (std::getline(in, line)) {
      if (index++ < consumed_) continue;
      // "<date> <time> <manager> <level> <text>"
      std::istringstream fields(line);
      std::string date, time, manager, level;
      fields >> date >> time >> manager >> level;
      std::string text;
      std::getline(fields, text);
      if (!text.empty() && text.front() == ' ') text.erase(0, 1);
      // stoul throws when the field holds no hexadecimal number, so a line of another layout ends
      // the test instead of passing unnoticed.
      if (managerOfLast) *managerOfLast = static_cast<uint32_t>(std::stoul(manager, nullptr, 16));
      lines.push_back({static_cast<uint32_t>(std::stoul(level, nullptr, 16)), text});
    }
    consumed_ = index;
    return lines;
  }

 private:
  std::string path_;
  size_t consumed_ = 0;
};

constexpr uint32_t kInfo = 0x05020001;
constexpr uint32_t kError = 0x05020002;
constexpr uint32_t kEnd = 0x05020003;

}  // namespace hvnet_test
