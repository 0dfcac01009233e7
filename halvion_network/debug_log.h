// The library's debug log: one line per hn_manager_debug call, to a file or to the
// standard error stream, off by default (see hn_manager.h for the line format). A file is
// kept below a size: when a line would take it past the size, the file is renamed to
// "<path>.1" (replacing the one before) and a new file is begun, so the log never takes
// more than about twice the size on disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace halvion_network {

// The levels of a line: information, failure.
inline constexpr uint32_t kLogInfo = 1;
inline constexpr uint32_t kLogError = 2;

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
  // True while the log writes somewhere: lines made only for the log need not be made
  // while it is off.
  bool IsOn() const { return on_.load(std::memory_order_relaxed); }

  // Size of a log file before it is set aside as "<path>.1": 100 MiB unless the environment
  // gives HN_DEBUG_LOG_MAX_SIZE (decimal bytes, at least kMinMaxSize). False for a size
  // below kMinMaxSize; the size then stays as it was. Applies from the next line on.
  static constexpr uint64_t kDefaultMaxSize = uint64_t{100} << 20;
  static constexpr uint64_t kMinMaxSize = 1024;
  bool SetMaxSize(uint64_t bytes);

 private:
  DebugLog();
  void CloseTarget();  // with mutex_ held
  void Rotate();       // with mutex_ held

  std::atomic<bool> on_{false};  // fd_ >= 0, readable without the lock
  std::mutex mutex_;  // guards everything below; one line is written whole under it
  int fd_ = -1;       // -1 while the log is off
  bool ownsFd_ = false;
  std::string path_;   // of a file target
  uint64_t size_ = 0;  // of the file, as written by this process
  uint64_t maxSize_ = kDefaultMaxSize;
};

// The text of one line (with its line end) as the log writes it; `stamp` is the time.
std::string FormatDebugLine(const std::string& stamp, uint32_t managerId, uint32_t level,
                            const char* text, size_t length);

}  // namespace halvion_network
