// The account file "HVNET.acc" and its backups: the text form of the account list, the
// whole text enciphered with the type-1 cipher keyed with the installation's account key
// (driver_keys.h), and how the file is written and read safely.
//
// Plain text: one line per account, each ended by CR LF, fields each followed by a comma:
//   MAC words 0..2 ("%4d", bytes 2i + 256 * byte 2i+1), account-number bytes ("%2d" each),
//   module information, panel information, profile ("%d"), account id ("%10.10d"),
//   account key (upper-case hex), and in an import file also panel serial number and
//   module serial number (hex) and the protocol version byte (decimal).
//
// Module and panel information are raw bytes from the panel. When they are exactly 16
// bytes free of 0x00, comma, CR and LF they are written as the bytes themselves (the form
// every existing file holds); otherwise as a 0x00 byte followed by two hex digits per byte.
// No existing file can hold a 0x00 byte, so both forms read back unchanged.
//
// Writing never leaves the path without a file: the text goes to a temporary file in the
// same folder, is flushed to disk and then renamed over the old file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

class TNXIPRAccount;
class TNXIPRAccountList;
namespace netmsg {
class TNXCryptoAdapter;
}

namespace accfile {

// The cipher of the account file and of the account keys handed to the host.
constexpr uint8_t kAccountFileCipherType = 1;

// One line of an account file or import file, as read.
struct TAccountFileLine {
  std::vector<uint8_t> MACAddress;  // 6 bytes
  std::vector<uint8_t> AccountNo;   // 4 bytes (missing fields read as 0)
  std::vector<uint8_t> ModuleInfo;  // at most 16 bytes; empty when missing
  std::vector<uint8_t> PanelInfo;   // at most 16 bytes; empty when missing
  uint8_t AccountProfile = 0;
  int32_t AccountId = 0;  // 0: none given
  std::vector<uint8_t> AccountKey;
  // Import files only.
  std::vector<uint8_t> PanelSerialNo;   // at most 4 bytes
  std::vector<uint8_t> ModuleSerialNo;  // at most 4 bytes
  uint8_t HVNETVersion = 0;
};

enum class TLineKind {
  kAccount,  // `out` holds the line's account
  kEmpty,    // nothing on the line
  kBad,      // the line cannot be read; `reason` says which field (never its content)
};

// Reads one line (without its line end). `importFields` also reads fields 13 to 15.
TLineKind ParseAccountLine(std::string_view line, bool importFields, TAccountFileLine& out,
                           std::string& reason);

// The account a line describes, registered over IP, with the line's key (moved out of it),
// addresses, information, profile and (import files) serial numbers and version; its id is
// the caller's to choose.
std::unique_ptr<TNXIPRAccount> AccountFromLine(TAccountFileLine& line);

// The line of one account, CR LF included.
std::string FormatAccountLine(const TNXIPRAccount& account);

// The accounts a save writes, copied from the list under the driver lock so that their lines
// are formatted, enciphered and written without it: each account's saved fields in one
// fixed record, the keys side by side in one block. The keys are wiped when it goes.
class TAccountSnapshot {
 public:
  TAccountSnapshot() = default;
  ~TAccountSnapshot();
  TAccountSnapshot(const TAccountSnapshot&) = delete;
  TAccountSnapshot& operator=(const TAccountSnapshot&) = delete;

  // Room for `count` accounts, its memory touched now: taken before the driver lock, since
  // fresh pages are slow to come by and the copy under the lock should only copy.
  void Reserve(size_t count);
  // Copies the saved fields of the account (in list order, one call each).
  void Add(const TNXIPRAccount& account);
  // Adds every account of the list, in list order (the caller holds the driver lock).
  void AddAll(TNXIPRAccountList& accounts);
  size_t Count() const { return accounts_.size(); }
  // The plain text of the file, a piece at a time: appends to `text` the lines of the
  // accounts from `next` on (in the order they were added; the same bytes as
  // FormatAccountLine gives) until it holds at least `bytes` or none is left, and moves
  // `next` past them.
  void AppendLines(size_t& next, std::string& text, size_t bytes) const;
  // The most bytes AppendLines leaves in a text that held fewer than `bytes`.
  size_t MostBytes(size_t bytes) const;

 private:
  struct TSaved {
    uint8_t MAC[6];
    uint8_t AccountNo[4];
    uint8_t ModuleInfoLength;
    uint8_t PanelInfoLength;
    uint8_t Profile;
    int32_t AccountId;
    uint32_t KeyLength;
    uint64_t KeyAt;  // in keys_
    uint8_t ModuleInfo[16];
    uint8_t PanelInfo[16];
  };
  std::vector<TSaved> accounts_;
  std::vector<uint8_t> keys_;
  size_t longestKey_ = 0;
};

// The lines of a deciphered text: split at CR LF, LF or CR. The cipher's padding (0xEE
// bytes after the last line end) is dropped first; an empty text has no lines.
std::vector<std::string_view> SplitAccountText(std::string_view text);

// The whole text enciphered (padded to whole blocks) or deciphered in place with `adapter`.
// Deciphering refuses (false) a text that is not a whole number of cipher blocks.
bool EncipherAccountText(netmsg::TNXCryptoAdapter& adapter, std::string& text);
bool DecipherAccountText(netmsg::TNXCryptoAdapter& adapter, std::string& text);

// Writes the snapshot's text enciphered with `adapter` (the bytes EncipherAccountText gives
// of the whole text; no adapter is needed for no account) as the file `path`, through
// WriteFileReplacing, formatting and enciphering a piece at a time. False (with the reason)
// when the file was not written.
class TAccountSnapshot;
bool WriteAccountFile(const std::string& path, const TAccountSnapshot& snapshot,
                      netmsg::TNXCryptoAdapter* adapter, std::string& error);

// The type-1 adapter keyed with `key`.
std::unique_ptr<netmsg::TNXCryptoAdapter> CreateAccountFileCipher(const std::string& key);

// Reads the whole file; false (with the reason) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Writes `bytes` as the file `path` (mode 0600 for a new file) through a temporary file in
// the same folder that is flushed and renamed over `path`; the folder is flushed after the
// rename. False (with the reason) when any step fails; `path` is then as it was.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, std::string& error);
// The same with the bytes in pieces: `next` gives the next piece to write (false: no more,
// or a failure given in `error`), which stays valid until the next call.
using TNextPiece = std::function<bool(std::string_view& piece, std::string& error)>;
bool WriteFileReplacing(const std::string& path, const TNextPiece& next, std::string& error);

// Removes the temporary files WriteFileReplacing leaves beside `path` when the process
// dies between creating and renaming them ("<name>.tmp-" and six letters or digits, regular
// files only; each may hold a copy of the accounts) and gives their names. Nothing else in
// the folder is touched.
std::vector<std::string> RemoveStaleTemporaryFiles(const std::string& path);

// Test seam: while set, WriteFileReplacing stops after the temporary file is written and
// flushed (as a crash at that moment would) and reports failure.
void SetStopAfterTemporaryFile(bool stop);

// Test seam: while set, WriteFileReplacing calls `hook` once the temporary file is written
// and flushed, before the rename (a test holds a save there). Null removes it.
void SetBeforeRename(std::function<void()> hook);

// "<path>.bad-yyyy-mm-dd-hh-nn-ss-zzz" (a free name). Rename moves the file there, Copy
// writes a copy there; both give the new name, or an empty text on failure.
std::string RenameAside(const std::string& path);
std::string CopyAside(const std::string& path, std::string_view bytes);

// yyyy-mm-dd-hh-nn-ss-zzz of a local time.
std::string TimeStampText(const platform::DateTimeParts& t);
// The backup's name: the folder with a trailing '/', "HVNET_", the time stamp, ".acc".
std::string BackupFileName(const std::string& folder, const platform::DateTimeParts& t);

}  // namespace accfile
