// The library's debug log: one line per hn_manager_debug call, to a file or to the
// standard error stream, off by default (see hn_manager.h for the line format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace halvion_network {

class DebugLog {
 public:
  // The one log of the process, set up from HN_DEBUG_LOG when first asked for; never
  // destroyed.
  static DebugLog& Instance();

  // Null or "" turns the log off, "stderr" writes to the standard error stream, anything
  // else is a file appended to. False when the file cannot be opened; the log then stays
  // as it was.
  bool SetTarget(const char* target);

  // Writes one line; true when it was written or the log is off.
  bool Write(uint32_t managerId, uint32_t level, const char* text, size_t length);

 private:
  DebugLog();
  void CloseTarget();  // with mutex_ held

  std::mutex mutex_;  // guards fd_ and ownsFd_; one line is written whole under it
  int fd_ = -1;       // -1 while the log is off
  bool ownsFd_ = false;
};

// The text of one line (with its line end) as the log writes it; `stamp` is the time.
std::string FormatDebugLine(const std::string& stamp, uint32_t managerId, uint32_t level,
                            const char* text, size_t length);

}  // namespace halvion_network
