#include "driver/account_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <span>

#include "driver/account_registry.h"
#include "driver/driver_keys.h"
#include "driver/driver_log.h"
#include "driver/driver_settings.h"
#include "driver/exports/host_messages.h"
#include "driver/frame_handler.h"
#include "driver/nrx840.h"
#include "driver/registration.h"
#include "netmsg/crypto_adapters.h"
#include "platform/folders.h"
#include "platform/text_utf16.h"

namespace accfile {

namespace {

constexpr size_t kInfoLength = 16;
constexpr size_t kSerialLength = 4;
constexpr size_t kKeyLength = 32;
constexpr int32_t kCipherBlock = 16;
constexpr char kPadding = static_cast<char>(0xEE);
constexpr char kEscapedInfoMark = '\0';
// Plain text a save formats and enciphers at a time.
constexpr size_t kSavePieceBytes = 256 * 1024;

std::atomic<bool> gStopAfterTemporaryFile{false};
std::mutex gBeforeRenameLock;
std::function<void()> gBeforeRename;

const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendHex(std::string& out, const uint8_t* bytes, size_t count) {
  const size_t at = out.size();
  out.resize(at + 2 * count);
  char* digits = out.data() + at;
  for (size_t i = 0; i < count; ++i) {
    digits[2 * i] = kHexDigits[bytes[i] >> 4];
    digits[2 * i + 1] = kHexDigits[bytes[i] & 0x0F];
  }
}

// `value` in decimal as printf's "%<width>.<digits>d" writes it (at least `digits` digits,
// zeros before them, the sign, then blanks before all to `width`) and a comma.
void AppendDecimal(std::string& out, int64_t value, int width, int digits) {
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  *--p = ',';
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int written = 0;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++written;
  } while (magnitude != 0);
  for (; written < digits; ++written) *--p = '0';
  if (value < 0) *--p = '-';
  while (end - p - 1 < width) *--p = ' ';
  out.append(p, static_cast<size_t>(end - p));
}

bool DecodeHex(std::string_view text, std::vector<uint8_t>& out) {
  out.clear();
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexValue(text[i]);
    const int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

// A decimal number: blanks before it allowed, a sign, digits, nothing after.
bool ParseNumber(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
    if (result > (int64_t{1} << 40)) return false;
  }
  value = negative ? -result : result;
  return value >= low && value <= high;
}

bool InfoNeedsEscape(std::span<const uint8_t> info) {
  if (info.size() != kInfoLength) return true;
  return std::any_of(info.begin(), info.end(),
                     [](uint8_t b) { return b == 0 || b == ',' || b == '\r' || b == '\n'; });
}

void AppendInfo(std::string& out, std::span<const uint8_t> stored) {
  const std::span<const uint8_t> info = stored.first(std::min(stored.size(), kInfoLength));
  if (InfoNeedsEscape(info)) {
    out.push_back(kEscapedInfoMark);
    AppendHex(out, info.data(), info.size());
  } else {
    out.append(info.begin(), info.end());
  }
  out.push_back(',');
}

// The most bytes of a line besides its key's hex digits: three MAC words ("65535,"), four
// number bytes ("255,"), two escaped information fields, the profile, a signed id, the
// key's comma and CR LF.
constexpr size_t kLineBytesBesidesKey = 3 * 6 + 4 * 4 + 2 * (2 + 2 * kInfoLength) + 4 + 12 + 1 + 2;

// The line of one account's saved fields, CR LF included, appended to `line`.
void AppendAccountLine(std::string& line, const uint8_t (&mac)[6], const uint8_t (&accountNo)[4],
                       std::span<const uint8_t> moduleInfo, std::span<const uint8_t> panelInfo,
                       uint8_t profile, int32_t accountId, std::span<const uint8_t> key) {
  // The fields as "%4d," (MAC words), "%2d," (number bytes), "%d," (profile) and
  // "%10.10d," (id) print them.
  for (int word = 0; word < 3; ++word) AppendDecimal(line, mac[2 * word] + 256 * mac[2 * word + 1], 4, 1);
  for (uint8_t b : accountNo) AppendDecimal(line, b, 2, 1);
  AppendInfo(line, moduleInfo);
  AppendInfo(line, panelInfo);
  AppendDecimal(line, profile, 0, 1);
  AppendDecimal(line, accountId, 10, 10);
  AppendHex(line, key.data(), key.size());
  line += ",\r\n";
}

// An information field as read: the escaped form is decoded before the length limit.
bool ReadInfo(std::string_view field, std::vector<uint8_t>& out) {
  if (!field.empty() && field.front() == kEscapedInfoMark) {
    if (!DecodeHex(field.substr(1), out)) return false;
  } else {
    out.assign(field.begin(), field.end());
  }
  if (out.size() > kInfoLength) out.resize(kInfoLength);
  return true;
}

// Hex pairs into at most 4 bytes (the rest of a longer field is not read).
bool ReadSerial(std::string_view field, std::vector<uint8_t>& out) {
  if (field.size() > 2 * kSerialLength) field = field.substr(0, 2 * kSerialLength);
  return DecodeHex(field, out);
}

// The next field up to its comma (or the line's end); false when nothing is left.
bool NextField(std::string_view& rest, std::string_view& field) {
  if (rest.empty()) return false;
  const size_t comma = rest.find(',');
  if (comma == std::string_view::npos) {
    field = rest;
    rest = {};
  } else {
    field = rest.substr(0, comma);
    rest = rest.substr(comma + 1);
  }
  return true;
}

}  // namespace

TLineKind ParseAccountLine(std::string_view line, bool importFields, TAccountFileLine& out,
                           std::string& reason) {
  out = TAccountFileLine{};
  if (line.empty()) return TLineKind::kEmpty;
  if (line.find(',') == std::string_view::npos) {
    reason = "no field separator";
    return TLineKind::kBad;
  }
  std::string_view rest = line;
  std::string_view field;
  int64_t value = 0;

  out.MACAddress.assign(6, 0);
  for (int word = 0; word < 3; ++word) {
    if (!NextField(rest, field)) {
      reason = "MAC address incomplete";
      return TLineKind::kBad;
    }
    if (!ParseNumber(field, 0, 0xFFFF, value)) {
      reason = "MAC address word " + std::to_string(word + 1) + " is not a number";
      return TLineKind::kBad;
    }
    out.MACAddress[2 * word] = static_cast<uint8_t>(value & 0xFF);
    out.MACAddress[2 * word + 1] = static_cast<uint8_t>(value >> 8);
  }

  out.AccountNo.assign(4, 0);
  for (int i = 0; i < 4; ++i) {
    if (!NextField(rest, field)) return TLineKind::kAccount;
    if (!ParseNumber(field, 0, 0xFF, value)) {
      reason = "account number byte " + std::to_string(i + 1) + " is not a number";
      return TLineKind::kBad;
    }
    out.AccountNo[i] = static_cast<uint8_t>(value);
  }

  if (!NextField(rest, field)) return TLineKind::kAccount;
  if (!ReadInfo(field, out.ModuleInfo)) {
    reason = "module information cannot be read";
    return TLineKind::kBad;
  }
  if (!NextField(rest, field)) return TLineKind::kAccount;
  if (!ReadInfo(field, out.PanelInfo)) {
    reason = "panel information cannot be read";
    return TLineKind::kBad;
  }

  if (!NextField(rest, field)) return TLineKind::kAccount;
  if (!ParseNumber(field, 0, 255, value)) {
    reason = "profile is not a number from 0 to 255";
    return TLineKind::kBad;
  }
  out.AccountProfile = static_cast<uint8_t>(value);

  if (!NextField(rest, field)) return TLineKind::kAccount;
  if (!ParseNumber(field, std::numeric_limits<int32_t>::min(),
                   std::numeric_limits<int32_t>::max(), value)) {
    reason = "account id is not a number";
    return TLineKind::kBad;
  }
  out.AccountId = static_cast<int32_t>(value);

  if (!NextField(rest, field)) return TLineKind::kAccount;
  if (field.size() > 2 * kKeyLength || !DecodeHex(field, out.AccountKey)) {
    reason = "account key is not hex digits";
    return TLineKind::kBad;
  }

  if (!importFields) return TLineKind::kAccount;
  if (!NextField(rest, field)) return TLineKind::kAccount;
  if (!ReadSerial(field, out.PanelSerialNo)) {
    reason = "panel serial number is not hex digits";
    return TLineKind::kBad;
  }
  if (!NextField(rest, field)) return TLineKind::kAccount;
  if (!ReadSerial(field, out.ModuleSerialNo)) {
    reason = "module serial number is not hex digits";
    return TLineKind::kBad;
  }
  if (!NextField(rest, field) || field.empty()) return TLineKind::kAccount;
  if (!ParseNumber(field, 0, 255, value)) {
    reason = "version is not a number from 0 to 255";
    return TLineKind::kBad;
  }
  out.HVNETVersion = static_cast<uint8_t>(value);
  return TLineKind::kAccount;
}

std::unique_ptr<TNXIPRAccount> AccountFromLine(TAccountFileLine& line) {
  auto account = std::make_unique<TNXIPRAccount>();
  account->fAccountKey = std::move(line.AccountKey);
  account->fMACAddress = line.MACAddress;
  account->fRegistered = true;
  account->fAccountNo = line.AccountNo;
  account->fModuleInfo = line.ModuleInfo;
  account->fPanelInfo = line.PanelInfo;
  account->fAccountProfile = line.AccountProfile;
  account->fRegistrationType = tartIP;
  account->fPanelSerialNo = line.PanelSerialNo;
  account->fModuleSerialNo = line.ModuleSerialNo;
  account->fHVNETVersion = line.HVNETVersion;
  return account;
}

std::string FormatAccountLine(const TNXIPRAccount& account) {
  std::string line;
  uint8_t mac[6];
  CopyStoredBytes(account.fMACAddress, mac, sizeof mac);
  uint8_t accountNo[4];
  CopyStoredBytes(account.fAccountNo, accountNo, sizeof accountNo);
  AppendAccountLine(line, mac, accountNo, account.fModuleInfo, account.fPanelInfo,
                    account.fAccountProfile, account.fAccountId, account.fAccountKey);
  return line;
}

TAccountSnapshot::~TAccountSnapshot() {
  if (!keys_.empty()) explicit_bzero(keys_.data(), keys_.size());
}

void TAccountSnapshot::Reserve(size_t count) {
  // Value-initialising writes every page; clearing keeps them.
  accounts_.resize(count);
  accounts_.clear();
  keys_.resize(count * kKeyLength);
  keys_.clear();
}

void TAccountSnapshot::Add(const TNXIPRAccount& account) {
  TSaved& saved = accounts_.emplace_back();
  CopyStoredBytes(account.fMACAddress, saved.MAC, sizeof saved.MAC);
  CopyStoredBytes(account.fAccountNo, saved.AccountNo, sizeof saved.AccountNo);
  // A line holds no more than 16 bytes of either information field.
  saved.ModuleInfoLength = static_cast<uint8_t>(std::min(account.fModuleInfo.size(), kInfoLength));
  std::copy_n(account.fModuleInfo.begin(), saved.ModuleInfoLength, saved.ModuleInfo);
  saved.PanelInfoLength = static_cast<uint8_t>(std::min(account.fPanelInfo.size(), kInfoLength));
  std::copy_n(account.fPanelInfo.begin(), saved.PanelInfoLength, saved.PanelInfo);
  saved.Profile = account.fAccountProfile;
  saved.AccountId = account.fAccountId;
  saved.KeyAt = keys_.size();
  saved.KeyLength = static_cast<uint32_t>(account.fAccountKey.size());
  longestKey_ = std::max(longestKey_, account.fAccountKey.size());
  keys_.insert(keys_.end(), account.fAccountKey.begin(), account.fAccountKey.end());
}

void TAccountSnapshot::AddAll(TNXIPRAccountList& accounts) {
  // The copy is all cache misses (an object and three small blocks of the heap per account;
  // the key and the MAC address are held in the object):
  // each account's object is asked for some places ahead, and its blocks a few places later,
  // so that many are on their way at once.
  accounts.ForEachWithAhead(
      [this](const TNXIPRAccount& account, const TNXIPRAccount* near, const TNXIPRAccount* far) {
        if (far != nullptr) {
          // The object's lines up to its last field copied.
          const char* object = reinterpret_cast<const char*>(far);
          const char* last = reinterpret_cast<const char*>(&far->fAccountProfile);
          for (const char* line = object; line <= last; line += 64) __builtin_prefetch(line);
          __builtin_prefetch(last);
        }
        if (near != nullptr)
          for (const uint8_t* stream : {near->fAccountNo.data(), near->fModuleInfo.data(), near->fPanelInfo.data()})
            __builtin_prefetch(stream);
        Add(account);
      });
}

void TAccountSnapshot::AppendLines(size_t& next, std::string& text, size_t bytes) const {
  const std::span<const uint8_t> keys(keys_);
  for (; next < accounts_.size() && text.size() < bytes; ++next) {
    const TSaved& saved = accounts_[next];
    AppendAccountLine(text, saved.MAC, saved.AccountNo,
                      std::span<const uint8_t>(saved.ModuleInfo, saved.ModuleInfoLength),
                      std::span<const uint8_t>(saved.PanelInfo, saved.PanelInfoLength), saved.Profile,
                      saved.AccountId, keys.subspan(saved.KeyAt, saved.KeyLength));
  }
}

size_t TAccountSnapshot::MostBytes(size_t bytes) const {
  return bytes + kLineBytesBesidesKey + 2 * longestKey_;
}

std::vector<std::string_view> SplitAccountText(std::string_view text) {
  // The cipher pads the last block with 0xEE; no line ends in it.
  while (!text.empty() && text.back() == kPadding) text.remove_suffix(1);
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

bool EncipherAccountText(netmsg::TNXCryptoAdapter& adapter, std::string& text) {
  if (text.empty()) return true;
  if (text.size() % kCipherBlock != 0) text.append(kCipherBlock - text.size() % kCipherBlock, kPadding);
  return adapter.Encrypt(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size())) >= 0;
}

bool WriteAccountFile(const std::string& path, const TAccountSnapshot& snapshot,
                      netmsg::TNXCryptoAdapter* adapter, std::string& error) {
  // The text is formatted, enciphered and written a piece at a time: the whole of it would
  // take more than a hundred megabytes of fresh memory at a million accounts. The cipher
  // takes each block on its own, so the pieces give the bytes of the whole text enciphered
  // at once (EncipherAccountText): a piece's last partial block goes on with the next, and
  // the text's last one is padded.
  if (snapshot.Count() > 0 && adapter == nullptr) {
    error = "no cipher";
    return false;
  }
  std::string text;
  text.reserve(snapshot.MostBytes(kSavePieceBytes) + kCipherBlock);
  size_t next = 0;
  size_t ready = 0;  // enciphered bytes at the front of `text`, given to the file
  auto nextPiece = [&](std::string_view& piece, std::string& pieceError) {
    text.erase(0, ready);
    ready = 0;
    snapshot.AppendLines(next, text, kSavePieceBytes);
    if (next == snapshot.Count() && text.size() % kCipherBlock != 0)
      text.append(kCipherBlock - text.size() % kCipherBlock, kPadding);
    ready = text.size() - text.size() % kCipherBlock;
    if (ready == 0) return false;
    try {
      if (adapter->Encrypt(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(ready)) < 0)
        pieceError = "the cipher failed";
    } catch (const std::exception& e) {
      pieceError = e.what();
    }
    if (!pieceError.empty()) return false;
    piece = std::string_view(text.data(), ready);
    return true;
  };
  const bool written = WriteFileReplacing(path, nextPiece, error);
  // What is left of the plain text, in all the room it has had.
  text.resize(text.capacity());
  hvnet::WipeText(text);
  return written;
}

bool DecipherAccountText(netmsg::TNXCryptoAdapter& adapter, std::string& text) {
  if (text.empty()) return true;
  if (text.size() % kCipherBlock != 0) return false;
  return adapter.Decrypt(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size())) >= 0;
}

std::unique_ptr<netmsg::TNXCryptoAdapter> CreateAccountFileCipher(const std::string& key) {
  std::unique_ptr<netmsg::TNXCryptoAdapter> adapter = netmsg::CreateCryptoAdapter(kAccountFileCipherType);
  if (adapter) adapter->SetKey(reinterpret_cast<const uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
  return adapter;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A name beside `path` that does not exist yet: "<path><suffix>", else with "-1", "-2"...
std::string FreeName(const std::string& path, const std::string& suffix) {
  std::string name = path + suffix;
  for (int i = 1; platform::FileExists(name) && i < 1000; ++i)
    name = path + suffix + "-" + std::to_string(i);
  return name;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error) {
  bool given = false;
  return WriteFileReplacing(
      path,
      [&](std::string_view& piece, std::string&) {
        if (given) return false;
        piece = bytes;
        given = true;
        return true;
      },
      error);
}

bool WriteFileReplacing(const std::string& path, const TNextPiece& next, std::string& error) {
  std::string temporary = path + ".tmp-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    error = std::string("cannot create a temporary file: ") + std::strerror(errno);
    return false;
  }
  bool written = true;
  int writeErrno = 0;
  std::string pieceError;
  std::string_view piece;
  while (written && next(piece, pieceError)) {
    written = WriteAll(fd, piece);
    writeErrno = errno;
  }
  const bool flushed = written && pieceError.empty() && fsync(fd) == 0;
  const int flushErrno = errno;
  close(fd);
  if (!written || !flushed) {
    error = std::string("cannot write ") + temporary + ": " +
            (!pieceError.empty() ? pieceError : std::strerror(written ? flushErrno : writeErrno));
    unlink(temporary.c_str());
    return false;
  }
  if (gStopAfterTemporaryFile.load()) {
    error = "stopped after writing " + temporary;
    return false;
  }
  std::function<void()> beforeRename;
  {
    const std::lock_guard guard(gBeforeRenameLock);
    beforeRename = gBeforeRename;
  }
  if (beforeRename) beforeRename();
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::string("cannot rename ") + temporary + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk only with its folder.
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

void SetStopAfterTemporaryFile(bool stop) { gStopAfterTemporaryFile = stop; }

void SetBeforeRename(std::function<void()> hook) {
  const std::lock_guard guard(gBeforeRenameLock);
  gBeforeRename = std::move(hook);
}

std::vector<std::string> RemoveStaleTemporaryFiles(const std::string& path) {
  // The names mkostemp makes from "<path>.tmp-XXXXXX".
  const size_t slash = path.rfind('/');
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  auto isOwn = [&](const std::string& name) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
      return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) {
                         return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9');
                       });
  };
  std::vector<std::string> removed;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(FolderOf(path), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!isOwn(name)) continue;
    std::error_code kind;
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    if (unlink(it->path().c_str()) == 0) removed.push_back(it->path().string());
  }
  return removed;
}

std::string TimeStampText(const platform::DateTimeParts& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d-%02d-%02d-%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

std::string BackupFileName(const std::string& folder, const platform::DateTimeParts& t) {
  std::string name = folder;
  if (name.empty() || name.back() != '/') name.push_back('/');
  return name + "HVNET_" + TimeStampText(t) + ".acc";
}

std::string RenameAside(const std::string& path) {
  const std::string aside =
      FreeName(path, ".bad-" + TimeStampText(platform::DecodeDateTime(platform::Now())));
  if (rename(path.c_str(), aside.c_str()) != 0) return {};
  return aside;
}

std::string CopyAside(const std::string& path, std::string_view bytes) {
  const std::string aside =
      FreeName(path, ".bad-" + TimeStampText(platform::DecodeDateTime(platform::Now())));
  std::string error;
  if (!WriteFileReplacing(aside, bytes, error)) return {};
  return aside;
}

}  // namespace accfile

// ---------------------------------------------------------------------------------------
// The account-file operations of TNRX840

namespace {

using hvnet::WipeText;

// Makes the driver's current adapter the account-file cipher; false (logged) without the key.
bool UseAccountFileCipher(TNRX840& r, hvnet::TAccountKeyUse use) {
  std::string key;
  if (!hvnet::LoadAccountKey(use, key)) return false;
  const bool ok = ipr::SetCipher(r, accfile::kAccountFileCipherType,
                                 std::vector<uint8_t>(key.begin(), key.end()));
  WipeText(key);
  return ok;
}

// Whether `path` names the account file (also when spelt another way).
bool IsAccountFile(const std::string& path) {
  const std::string accountFile = GetAccountFilePath();
  if (path == accountFile) return true;
  std::error_code ec;
  return std::filesystem::equivalent(path, accountFile, ec) && !ec;
}

// Accounts a save finds room for beyond those counted before the driver lock (registered
// meanwhile); more only cost a copy under the lock.
constexpr size_t kSnapshotSpare = 1024;

// The driver lock with the account file's turn (TNRX840::fAccountFileTurn). The turn is
// waited for without the driver lock, since a save under way does not take that lock again,
// unless the caller holds the driver lock itself.
struct TAccountFileTurn {
  std::unique_lock<platform::CriticalSection> driver;
  std::unique_lock<std::mutex> turn;
};

TAccountFileTurn TakeAccountFileTurn(TNRX840& r) {
  for (;;) {
    std::unique_lock driver(r.CS);
    std::unique_lock turn(r.fAccountFileTurn, std::try_to_lock);
    if (turn.owns_lock()) return {std::move(driver), std::move(turn)};
    driver.unlock();
    const std::lock_guard wait(r.fAccountFileTurn);
  }
}

struct ParsedLines {
  std::vector<accfile::TAccountFileLine> accounts;
  int32_t badLines = 0;
};

ParsedLines ParseLines(const std::vector<std::string_view>& lines, const std::string& path) {
  ParsedLines parsed;
  for (size_t i = 0; i < lines.size(); ++i) {
    accfile::TAccountFileLine line;
    std::string reason;
    switch (accfile::ParseAccountLine(lines[i], false, line, reason)) {
      case accfile::TLineKind::kAccount:
        parsed.accounts.push_back(std::move(line));
        break;
      case accfile::TLineKind::kEmpty:
        break;
      case accfile::TLineKind::kBad:
        ++parsed.badLines;
        DriverLogFormat(kLogLevelError, "LoadFromFile: %s line %zu skipped: %s", path.c_str(),
                        i + 1, reason.c_str());
        break;
    }
  }
  return parsed;
}

// ParseAccounts: the list is empty; each line's account joins it (a second line with the
// MAC address of an earlier one updates that account) and the host hears of each.
void ApplyAccountLines(TNRX840& r, std::vector<accfile::TAccountFileLine>& lines) {
  // An account without an id takes the next free one; it must not be one that a later
  // line of the same file carries.
  for (const auto& line : lines) r.fMaxAccountID = std::max(r.fMaxAccountID, line.AccountId);
  for (auto& line : lines) {
    std::unique_ptr<TNXIPRAccount> account = accfile::AccountFromLine(line);
    int32_t id = 0;
    if (TNXIPRAccount* existing = r.fAccounts.GetTNXIPRAccount(line.MACAddress, tartIP)) {
      account->fAccountId = existing->fAccountId;
      existing->Assign(*account);
      id = existing->fAccountId;
    } else {
      account->fAccountId = line.AccountId != 0 ? line.AccountId : ipr::NextAccountID(r);
      id = account->fAccountId;
      r.fAccounts.Add(account.release());
    }
    r.PostHostMessage(WM_AccountRegistration, static_cast<uintptr_t>(id), S_HVNET_ACCOUNT_LOADED);
    DriverLogFormat(kLogLevelInfo, "ParseAccounts: Post WM_AccountRegistration to Client %d",
                    static_cast<int32_t>(r.fClientThreadID.load()));
  }
  r.fMaxAccountID = r.fAccounts.GetMaxAccountID();
  if (!lines.empty()) r.PostHostMessage(WM_AccountsLoaded, 0, 0);
}

}  // namespace

int32_t TNRX840::SaveToFile(const std::string& FileName, bool Force) {
  DriverLog(kLogLevelInfo, "SaveToFile: BEGIN");
  if (!Force && !fUseACCStorage) return HVNET_S_OK;
  // The accounts are copied under the driver lock and written without it: a million of
  // them take seconds to format, encipher and flush, and frames are answered meanwhile.
  accfile::TAccountSnapshot snapshot;
  snapshot.Reserve(static_cast<size_t>(std::max(fAccounts.GetCount(), 0)) + kSnapshotSpare);
  TAccountFileTurn turn = TakeAccountFileTurn(*this);
  snapshot.AddAll(fAccounts);
  turn.driver.unlock();  // a caller that holds the driver lock itself keeps it
  // An empty list needs no key: its file is empty.
  std::unique_ptr<netmsg::TNXCryptoAdapter> cipher;
  if (snapshot.Count() > 0) {
    std::string key;
    if (hvnet::LoadAccountKey(hvnet::TAccountKeyUse::kEncipher, key))
      cipher = accfile::CreateAccountFileCipher(key);
    WipeText(key);
    if (!cipher) {
      DriverLogFormat(kLogLevelError, "SaveToFile: %s not written: no account key",
                      FileName.c_str());
      return HVNET_E_FAIL;
    }
  }
  std::string error;
  const bool written = accfile::WriteAccountFile(FileName, snapshot, cipher.get(), error);
  if (!written) {
    DriverLogFormat(kLogLevelError, "SaveToFile: %s not written: %s", FileName.c_str(),
                    error.c_str());
    return HVNET_E_FAIL;
  }
  DriverLog(kLogLevelInfo, "SaveToFile: END");
  return HVNET_S_OK;
}

int32_t TNRX840::LoadFromFile(const std::string& FileName, bool Force) {
  DriverLog(kLogLevelInfo, "LoadFromFile: BEGIN");
  if (!Force && !fUseACCStorage) return HVNET_S_OK;
  // A save under way ends first: the file read is the newest written.
  const TAccountFileTurn turn = TakeAccountFileTurn(*this);
  const bool isAccountFile = IsAccountFile(FileName);
  // A save that died before its rename left a full copy of the accounts beside the file;
  // no save runs now (this load holds their turn), so whatever matches is such a leftover.
  if (isAccountFile)
    for (const std::string& removed : accfile::RemoveStaleTemporaryFiles(FileName))
      DriverLogFormat(kLogLevelInfo, "LoadFromFile: removed the unfinished save %s",
                      removed.c_str());
  if (!platform::FileExists(FileName)) {
    DriverLogFormat(kLogLevelError, "LoadFromFile: File does not exists %s", FileName.c_str());
    return HVNET_E_FAIL;
  }
  // A file that cannot be read whole is moved aside when it is the account file, so that
  // no later save writes over what it may still hold.
  auto failed = [&](const std::string& why) {
    std::string aside;
    if (isAccountFile) aside = accfile::RenameAside(FileName);
    DriverLogFormat(kLogLevelError, "LoadFromFile: %s not loaded: %s%s%s", FileName.c_str(),
                    why.c_str(), aside.empty() ? "" : "; kept as ", aside.c_str());
    return HVNET_E_FAIL;
  };

  std::string bytes;
  std::string error;
  if (!accfile::ReadWholeFile(FileName, bytes, error)) return failed(error);
  std::string text = bytes;
  if (!text.empty()) {
    if (!UseAccountFileCipher(*this, hvnet::TAccountKeyUse::kDecipher))
      return failed("the account key is missing or unreadable");
    if (!accfile::DecipherAccountText(*fCryptoAdapter, text))
      return failed("not a whole number of cipher blocks");
  }
  const std::vector<std::string_view> lines = accfile::SplitAccountText(text);
  ParsedLines parsed = ParseLines(lines, FileName);
  WipeText(text);
  if (parsed.accounts.empty() && parsed.badLines > 0)
    return failed("no line can be read (another key?)");

  fAccounts.Clear();
  ApplyAccountLines(*this, parsed.accounts);
  if (parsed.badLines > 0) {
    // The lines that could not be read stay in a copy of the file as it was.
    const std::string aside = isAccountFile ? accfile::CopyAside(FileName, bytes) : std::string();
    DriverLogFormat(kLogLevelError, "LoadFromFile: %s: %d line(s) skipped%s%s", FileName.c_str(),
                    parsed.badLines, aside.empty() ? "" : "; the file as it was is kept as ",
                    aside.c_str());
  }
  DriverLog(kLogLevelEnd, "LoadFromFile: END");
  return HVNET_S_OK;
}

int32_t TNRX840::LoadAccountsFromFile(const std::string& path) { return LoadFromFile(path, false); }

int32_t TNRX840::SaveAccountsToFile(const std::string& path) { return SaveToFile(path, false); }

void TNRX840::ConfigureHVNETBackupSettings(const char16_t* BackupDir) {
  std::string folder = platform::Utf16zToUtf8(BackupDir);
  std::lock_guard guard(CS);
  fBackupDir = std::move(folder);
}

int32_t TNRX840::BackupAccounts() {
  DriverLog(kLogLevelInfo, "TNRX840.BackupAccounts: BEGIN");
  std::lock_guard guard(CS);
  if (fBackupDir.empty() || !platform::FolderExists(fBackupDir)) {
    DriverLogFormat(kLogLevelError, "BackupAccounts - Invalid directory %s", fBackupDir.c_str());
    return E_HVNET_BACKUP_DIR_NOT_FOUND;
  }
  const std::string name =
      accfile::BackupFileName(fBackupDir, platform::DecodeDateTime(platform::Now()));
  // A backup that was not written is not reported as done.
  if (SaveToFile(name, true) < 0) return HVNET_E_FAIL;
  DriverLog(kLogLevelInfo, "TNRX840.BackupAccounts: END");
  return S_HVNET_ACCOUNT_FILE_DONE;
}

int32_t TNRX840::RestoreAccounts(const char16_t* BackupFile) {
  DriverLog(kLogLevelInfo, "TNRX840.RestoreAccounts: BEGIN");
  const std::string path = platform::Utf16zToUtf8(BackupFile);
  std::lock_guard guard(CS);
  if (path.empty() || !platform::FileExists(path)) {
    DriverLogFormat(kLogLevelError, "BackupAccounts - Invalid file name %s", path.c_str());
    return E_HVNET_FILE_NOT_FOUND;
  }
  // A backup that cannot be read leaves the list as it was and is not reported as restored.
  if (LoadFromFile(path, true) < 0) return HVNET_E_FAIL;
  DriverLog(kLogLevelInfo, "TNRX840.RestoreAccounts: END");
  return S_HVNET_ACCOUNT_FILE_DONE;
}
