#include "driver/driver_keys.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/driver_log.h"
#include "platform/folders.h"

namespace hvnet {

namespace {

constexpr const char* kAccountKeyFileVariable = "HVNET_ACCOUNT_KEY_FILE";
constexpr const char* kAccountKeySubPath = "hvnet/account.key";

bool FillRandom(uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = getrandom(buffer + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ValidKey(const std::string& key) {
  if (key.size() != kAccountKeyLength) return false;
  for (char c : key)
    if (kAccountKeyAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

void KeyError(const std::string& path, const char* what) {
  DriverLog(kLogLevelError, "Account key " + path + ": " + what);
}

// Reads the whole (small) file; false when it cannot be opened or read. Sets *missing when
// it does not exist.
bool ReadKeyFile(const std::string& path, std::string& text, bool* missing) {
  *missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    return false;
  }
  char buffer[128];
  text.clear();
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > 1024) break;  // no key file is this long
  }
  close(fd);
  // A trailing line end written by an editor is not part of the key.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return true;
}

// Writes a new key exclusively: false when the file appeared meanwhile or cannot be written.
bool CreateKeyFile(const std::string& path, const std::string& key) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string folder = path.substr(0, slash);
    if (!platform::FolderExists(folder)) {
      if (!platform::ForceFolders(folder)) return false;
      chmod(folder.c_str(), 0700);
    }
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (done < key.size()) {
    const ssize_t n = write(fd, key.data() + done, key.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = fsync(fd) == 0 && ok;
  close(fd);
  if (!ok) unlink(path.c_str());  // never leave a half key behind
  return ok;
}

}  // namespace

bool RandomKeyText(std::string_view alphabet, size_t count, std::string& out) {
  out.clear();
  if (alphabet.empty() || alphabet.size() > 256) return false;
  // Rejection sampling keeps every character equally likely.
  const unsigned limit = 256 - 256 % alphabet.size();
  uint8_t buffer[64];
  while (out.size() < count) {
    if (!FillRandom(buffer, sizeof buffer)) {
      out.clear();
      return false;
    }
    for (uint8_t b : buffer) {
      if (b >= limit) continue;
      out.push_back(alphabet[b % alphabet.size()]);
      if (out.size() == count) break;
    }
  }
  std::memset(buffer, 0, sizeof buffer);
  return true;
}

bool NewAccountKey(std::string& out) { return RandomKeyText("0123456789", 32, out); }

std::string AccountKeyFilePath() {
  const char* named = std::getenv(kAccountKeyFileVariable);
  if (named != nullptr && named[0] != '\0') return named;
  return platform::UserDataFolder() + kAccountKeySubPath;
}

bool LoadAccountKey(TAccountKeyUse use, std::string& key) {
  key.clear();
  const std::string path = AccountKeyFilePath();
  bool missing = false;
  std::string text;
  if (ReadKeyFile(path, text, &missing)) {
    if (!ValidKey(text)) {
      KeyError(path, "the file does not hold a valid key");
      return false;
    }
    key = std::move(text);
    return true;
  }
  if (!missing) {
    KeyError(path, "the file cannot be read");
    return false;
  }
  if (use == TAccountKeyUse::kDecipher) {
    KeyError(path, "missing; account keys enciphered with it cannot be read");
    return false;
  }
  std::string fresh;
  if (!RandomKeyText(kAccountKeyAlphabet, kAccountKeyLength, fresh)) {
    KeyError(path, "no random source");
    return false;
  }
  if (!CreateKeyFile(path, fresh)) {
    // Another process may have created it in the meantime: its key wins.
    if (ReadKeyFile(path, text, &missing) && ValidKey(text)) {
      key = std::move(text);
      return true;
    }
    KeyError(path, "cannot be created");
    return false;
  }
  key = std::move(fresh);
  return true;
}

}  // namespace hvnet
