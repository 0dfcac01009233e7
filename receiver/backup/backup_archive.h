// The zip side of backups (libzip): writing an archive that holds one object file, and
// reading that one entry back. Archives come from outside on restore: nothing is ever
// extracted to disk; only the entry of the exact name is read, into memory, within a bound.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

typedef struct zip zip_t;

namespace foundation {
class TStream;
}

namespace receiver {

// What a restore reads at most from the object file (uncompressed bytes, counted as read).
constexpr uint64_t kDefaultObjectFileLimit = uint64_t{1} << 30;

// The archive name a backup writes: the name as given, with ".zip" added when it has no
// extension.
std::string BackupArchiveName(const std::string& ZipFileName);

// Writes a new archive `ArchiveName` that holds `Bytes` as the entry `EntryName`, AES-256
// encrypted when `Password` is not empty. The archive is built under a temporary name in a
// private folder beside it, made mode 0600 and then moved into place; an existing file of
// that name is never replaced (ZIP_ER_EXISTS). Nothing else beside the archive is written or
// deleted. `Cancelled` (may be null) is looked at while the archive is compressed; once it is
// true the work stops (ZIP_ER_CANCELLED) and no archive is left. Returns 0 or the libzip error
// number (ZIP_ER_*) of the step that failed.
int WriteBackupArchive(const std::string& ArchiveName, const char* EntryName, std::string_view Bytes,
                       const std::string& Password, const std::atomic<bool>* Cancelled);

enum class TReadEntryResult : uint8_t {
  Read,        // the entry's bytes are in Out
  NotUsable,   // no entry of that name, more than one, not a regular file, or over the limit
  ZipError,    // a libzip error (its number in ZipError)
};

// Reads the one entry named exactly `EntryName` of an open archive into Out, with Password
// for an encrypted entry (AES or the traditional zip cipher). The sizes the archive states
// are never trusted: the bytes are counted as they are inflated and the read stops past
// Limit. Cancelled (may be null) stops the read with ZIP_ER_CANCELLED.
TReadEntryResult ReadBackupEntry(zip_t* Archive, const char* EntryName, const std::string& Password,
                                 uint64_t Limit, const std::atomic<bool>* Cancelled, std::string& Out,
                                 int& ZipError);

// Entries stated larger than this are read whole before they are loaded.
constexpr uint64_t kMaxLoadWhileReading = uint64_t{256} << 20;

// Reads the entry as ReadBackupEntry does, while Load takes apart on the calling thread the
// bytes already inflated (a stream whose reads wait for their bytes). When the entry's bytes
// are exactly what the archive states, Loaded is true and Load has seen them all (an
// exception of Load is then passed on). Otherwise Loaded is false, Load's work is void (the
// caller discards it) and the result is that of ReadBackupEntry, with the bytes in Out.
TReadEntryResult ReadBackupEntryWhileLoading(zip_t* Archive, const char* EntryName, const std::string& Password,
                                             uint64_t Limit, const std::atomic<bool>* Cancelled,
                                             const std::function<void(foundation::TStream&)>& Load,
                                             bool& Loaded, std::string& Out, int& ZipError);

// Opens the archive file read-only (0 and the archive, or the libzip error number).
int OpenBackupArchive(const std::string& ArchiveName, zip_t*& Archive);
// Opens an archive held in memory read-only; the bytes must outlive the archive.
int OpenBackupArchive(std::string_view Bytes, zip_t*& Archive);
// Frees an archive opened for reading (nothing is written).
void CloseBackupArchive(zip_t* Archive);

}  // namespace receiver
