#include "halvion_network/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"

namespace halvion_network {
namespace {

// The log shows what peers sent and the channels' addresses: for the owner alone.
constexpr mode_t kLogFileMode = 0600;

std::string TimeStamp() {
  const platform::DateTimeParts t = platform::DecodeDateTime(platform::Now());
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, t.millisecond);
  return buffer;
}

bool WriteAll(int fd, const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string FormatDebugLine(const std::string& stamp, uint32_t managerId, uint32_t level,
                            const char* text, size_t length) {
  char head[32];
  std::snprintf(head, sizeof head, " %08X %08X ", managerId, level);
  std::string line = stamp + head;
  line.reserve(line.size() + length + 1);
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A line break or other control byte in the text would break or garble the one line
    // that each call makes.
    if (c < 0x20 && c != '\t') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      line += escaped;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '\n';
  return line;
}

DebugLog& DebugLog::Instance() {
  static DebugLog& log = *new DebugLog;
  return log;
}

DebugLog::DebugLog() {
  // Malformed values and targets that cannot be opened are ignored: there is nowhere to
  // say so.
  if (const char* size = std::getenv("HN_DEBUG_LOG_MAX_SIZE")) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long bytes = std::strtoull(size, &end, 10);
    if (errno == 0 && end != size && *end == '\0' && size[0] >= '0' && size[0] <= '9')
      SetMaxSize(bytes);
  }
  if (const char* target = std::getenv("HN_DEBUG_LOG")) SetTarget(target);
}

void DebugLog::CloseTarget() {
  if (ownsFd_) ::close(fd_);
  fd_ = -1;
  on_ = false;
  ownsFd_ = false;
  path_.clear();
  size_ = 0;
}

bool DebugLog::SetMaxSize(uint64_t bytes) {
  if (bytes < kMinMaxSize) return false;
  std::lock_guard lock(mutex_);
  maxSize_ = bytes;
  return true;
}

void DebugLog::Rotate() {
  const std::string older = path_ + ".1";
  if (::rename(path_.c_str(), older.c_str()) == 0) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_TRUNC | O_CLOEXEC, kLogFileMode);
    if (fd >= 0) {
      ::close(fd_);
      fd_ = fd;
      size_ = 0;
      return;
    }
  }
  // The folder takes no new file: start the one file over rather than grow past the size.
  if (::ftruncate(fd_, 0) == 0) size_ = 0;
}

bool DebugLog::SetTarget(const char* target) {
  if (target == nullptr || *target == '\0') {
    std::lock_guard lock(mutex_);
    CloseTarget();
    return true;
  }
  if (std::strcmp(target, "stderr") == 0) {
    std::lock_guard lock(mutex_);
    CloseTarget();
    fd_ = STDERR_FILENO;
    on_ = true;
    return true;
  }
  const int fd = ::open(target, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kLogFileMode);
  if (fd < 0) return false;
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  const uint64_t size = known ? static_cast<uint64_t>(info.st_size) : 0;
  // A log file this process owns, kept from before, is closed to others too.
  if (known && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
    ::fchmod(fd, kLogFileMode);
  std::lock_guard lock(mutex_);
  CloseTarget();
  fd_ = fd;
  on_ = true;
  ownsFd_ = true;
  path_ = target;
  size_ = size;
  return true;
}

bool DebugLog::Write(uint32_t managerId, uint32_t level, const char* text, size_t length) {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return true;
  const std::string line = FormatDebugLine(TimeStamp(), managerId, level, text, length);
  if (ownsFd_ && size_ > 0 && size_ + line.size() > maxSize_) Rotate();
  if (!WriteAll(fd_, line)) return false;
  if (ownsFd_) size_ += line.size();
  return true;
}

}  // namespace halvion_network
