#include "driver/driver_keys.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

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

// Random bytes from the system's source, fetched a page at a time: every registration draws
// a key, and a system call per key is most of its cost. The page is kept out of core dumps
// and wiped in a child after fork (which then fetches its own); each byte is handed out
// once and wiped as it goes. Where the page cannot be set up so, every draw asks the
// system.
class RandomPool {
 public:
  bool Take(uint8_t* out, size_t size) {
    std::lock_guard guard(lock_);
    if (page_ == nullptr) return FillRandom(out, size);
    while (size > 0) {
      if (page_->Remaining == 0) {
        if (!FillRandom(page_->Bytes, sizeof page_->Bytes)) return false;
        page_->Remaining = sizeof page_->Bytes;
      }
      const size_t n = std::min(size, page_->Remaining);
      uint8_t* from = page_->Bytes + sizeof page_->Bytes - page_->Remaining;
      std::memcpy(out, from, n);
      explicit_bzero(from, n);
      page_->Remaining -= n;
      out += n;
      size -= n;
    }
    return true;
  }

  static RandomPool& Instance() {
    static RandomPool pool;
    return pool;
  }

 private:
  struct Page {
    size_t Remaining;  // 0 in a fresh page, and in a child's wiped copy
    uint8_t Bytes[4096 - sizeof(size_t)];
  };

  RandomPool() {
    void* p = mmap(nullptr, sizeof(Page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    if (madvise(p, sizeof(Page), MADV_WIPEONFORK) != 0 || madvise(p, sizeof(Page), MADV_DONTDUMP) != 0) {
      munmap(p, sizeof(Page));
      return;
    }
    page_ = static_cast<Page*>(p);
  }

  std::mutex lock_;
  Page* page_ = nullptr;
};

bool ValidKey(const std::string& key) {
  if (key.size() != kAccountKeyLength) return false;
  for (char c : key)
    if (kAccountKeyAlphabet.find(c) == std::string_view::npos) return false;
  return true;
}

void KeyError(const std::string& path, const char* what) {
  DriverLog(kLogLevelError, "Account key " + path + ": " + what);
}

// What tells one version of the key file from another: a file replaced, rewritten or
// touched differs in at least one of these.
struct FileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};

  static FileIdentity Of(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  }
  bool operator==(const FileIdentity& other) const {
    return Device == other.Device && Inode == other.Inode && Size == other.Size &&
           Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec &&
           Changed.tv_sec == other.Changed.tv_sec && Changed.tv_nsec == other.Changed.tv_nsec;
  }
};

// The key last read, with the file it came from: the host fetches every account that
// registers, and each fetch enciphers its key, so the file is read again only when it is
// another file or was changed (a stat instead of an open, a read and a close).
struct KeyCache {
  std::mutex Lock;
  bool Valid = false;
  std::string Path;
  FileIdentity Identity;
  std::string Key;

  void Forget() {
    WipeText(Key);
    Valid = false;
  }
};

KeyCache& Cache() {
  static KeyCache cache;
  return cache;
}

// Reads the whole (small) file; false when it cannot be opened or read. Sets *missing when
// it does not exist; `identity` (when given) is that of the file read.
bool ReadKeyFile(const std::string& path, std::string& text, bool* missing,
                 FileIdentity* identity = nullptr) {
  *missing = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    return false;
  }
  struct stat info {};
  if (identity != nullptr) {
    if (fstat(fd, &info) != 0) {
      close(fd);
      return false;
    }
    *identity = FileIdentity::Of(info);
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
    if (!RandomPool::Instance().Take(buffer, sizeof buffer)) {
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
  KeyCache& cache = Cache();
  {
    std::lock_guard guard(cache.Lock);
    struct stat info {};
    if (cache.Valid && cache.Path == path && stat(path.c_str(), &info) == 0 &&
        FileIdentity::Of(info) == cache.Identity) {
      key = cache.Key;
      return true;
    }
    cache.Forget();
  }
  bool missing = false;
  std::string text;
  FileIdentity identity;
  if (ReadKeyFile(path, text, &missing, &identity)) {
    if (!ValidKey(text)) {
      KeyError(path, "the file does not hold a valid key");
      WipeText(text);
      return false;
    }
    key = std::move(text);
    std::lock_guard guard(cache.Lock);
    cache.Path = path;
    cache.Identity = identity;
    cache.Key = key;
    cache.Valid = true;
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
