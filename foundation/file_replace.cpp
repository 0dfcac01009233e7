/*
 * Both public overloads funnel into one routine that builds a temporary file beside the target,
 * sets its permissions, writes and flushes it, then renames it over the target. A failure deletes
 * the temporary file and leaves errno for the caller. The backup routine prefers a second hard
 * link and copies bytes only where linking fails.
 */
#include "foundation/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace foundation {

namespace {

// A write may take only part of the bytes, so the loop goes on with the rest.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReadAll(const std::string& fileName, std::string& out) {
  int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[8192];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok;
}

bool ReplaceWithMode(const std::string& FileName, std::string_view Bytes, int Mode);

}  // namespace

bool ReplaceFileContents(const std::string& FileName, std::string_view Bytes) {
  return ReplaceWithMode(FileName, Bytes, -1);
}

bool ReplaceFileContents(const std::string& FileName, std::string_view Bytes, unsigned Mode) {
  return ReplaceWithMode(FileName, Bytes, static_cast<int>(Mode & 07777));
}

namespace {

// Mode -1: keep the old file's permissions (a new one gets 0644 under the umask).
bool ReplaceWithMode(const std::string& FileName, std::string_view Bytes, int Mode) {
  std::string pattern = FileName + ".tmpXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // Keep the permissions an existing file had; a new one gets the usual 0644 under umask.
  struct stat st {};
  mode_t mode = 0644;
  if (Mode >= 0) {
    mode = static_cast<mode_t>(Mode);
  } else if (::stat(FileName.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // The umask can be read only by setting it; a umask of 027 turns 0644 into 0640.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  // Permissions come before the bytes, and fsync before the rename, so the target's name is not
  // given to unflushed data.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, Bytes) && ::fsync(fd) == 0;
  // close and unlink may overwrite errno, so the first failure's value is kept.
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(name.data(), FileName.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(name.data());
    errno = saved;
  }
  return ok;
}

}  // namespace

bool KeepFirstBackup(const std::string& FileName, const std::string& BackupName) {
  struct stat st {};
  if (::lstat(BackupName.c_str(), &st) == 0) return false;  // the older backup stays
  // Both names now share one file. The backup keeps the old bytes because ReplaceFileContents
  // swaps in a new file; writing FileName in place would change both.
  if (::link(FileName.c_str(), BackupName.c_str()) == 0) return true;
  if (errno == EEXIST || errno == ENOENT) return false;
  // File systems without hard links: copy the bytes, never replacing a backup that
  // appeared in the meantime.
  std::string bytes;
  if (!ReadAll(FileName, bytes)) return false;
  int fd = ::open(BackupName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  ::close(fd);
  if (!ok) ::unlink(BackupName.c_str());
  return ok;
}

}  // namespace foundation
