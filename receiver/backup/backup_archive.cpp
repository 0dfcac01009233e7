#include "receiver/backup/backup_archive.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/streams.h"

namespace receiver {

namespace {

namespace fs = std::filesystem;

int CancelCallback(zip_t*, void* state) {
  const auto* cancelled = static_cast<const std::atomic<bool>*>(state);
  return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

int ArchiveError(zip_t* archive) {
  const int code = zip_error_code_zip(zip_get_error(archive));
  return code != ZIP_ER_OK ? code : ZIP_ER_INTERNAL;
}

// A folder of our own beside the archive (mode 0700), removed with everything in it when
// the write ends; the archive is only ever seen under its final name.
class PrivateFolder {
 public:
  explicit PrivateFolder(const fs::path& parent) {
    std::string pattern = (parent / ".backup-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);  // does not follow links; the folder is ours alone
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  bool ok() const { return !path_.empty(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Moves `from` to `to` unless `to` exists: 0, ZIP_ER_EXISTS or ZIP_ER_RENAME.
int PublishNoReplace(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return ZIP_ER_OK;
  if (errno == EEXIST) return ZIP_ER_EXISTS;
  if (errno != EINVAL && errno != ENOSYS) return ZIP_ER_RENAME;
  // A file system without the no-replace rename: a hard link fails just the same when the
  // name is taken.
  if (link(from.c_str(), to.c_str()) == 0) return ZIP_ER_OK;
  return errno == EEXIST ? ZIP_ER_EXISTS : ZIP_ER_RENAME;
}

}  // namespace

std::string BackupArchiveName(const std::string& ZipFileName) {
  if (ZipFileName.empty()) return ZipFileName;
  if (fs::path(ZipFileName).extension().empty()) return ZipFileName + ".zip";
  return ZipFileName;
}

int WriteBackupArchive(const std::string& ArchiveName, const char* EntryName, std::string_view Bytes,
                       const std::string& Password, const std::atomic<bool>* Cancelled) {
  const fs::path target(ArchiveName);
  struct stat existing;
  if (lstat(target.c_str(), &existing) == 0) return ZIP_ER_EXISTS;
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";

  PrivateFolder folder(parent);
  if (!folder.ok()) return ZIP_ER_TMPOPEN;
  const fs::path work = folder.path() / "archive.zip";

  int error = ZIP_ER_OK;
  zip_t* archive = zip_open(work.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (archive == nullptr) return error != ZIP_ER_OK ? error : ZIP_ER_OPEN;
  const auto fail = [&](int code) {
    zip_discard(archive);
    return code;
  };

  zip_source_t* source = zip_source_buffer(archive, Bytes.data(), Bytes.size(), 0);
  if (source == nullptr) return fail(ArchiveError(archive));
  const zip_int64_t index = zip_file_add(archive, EntryName, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return fail(ArchiveError(archive));
  }
  if (!Password.empty() &&
      zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, Password.c_str()) != 0)
    return fail(ArchiveError(archive));
  if (Cancelled != nullptr &&
      zip_register_cancel_callback_with_state(archive, CancelCallback, nullptr,
                                              const_cast<std::atomic<bool>*>(Cancelled)) != 0)
    return fail(ArchiveError(archive));
  if (zip_close(archive) != 0) return fail(ArchiveError(archive));

  // The archive holds account keys and panel codes: the owner alone reads it.
  if (chmod(work.c_str(), 0600) != 0) return ZIP_ER_WRITE;
  const int fd = open(work.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ZIP_ER_OPEN;
  const bool synced = fsync(fd) == 0;
  close(fd);
  if (!synced) return ZIP_ER_WRITE;
  return PublishNoReplace(work, target);
}

// ---- Reading ---------------------------------------------------------------------------------

int OpenBackupArchive(const std::string& ArchiveName, zip_t*& Archive) {
  int error = ZIP_ER_OK;
  Archive = zip_open(ArchiveName.c_str(), ZIP_RDONLY, &error);
  if (Archive == nullptr) return error != ZIP_ER_OK ? error : ZIP_ER_OPEN;
  return ZIP_ER_OK;
}

int OpenBackupArchive(std::string_view Bytes, zip_t*& Archive) {
  Archive = nullptr;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &error);
  if (source == nullptr) {
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return code != ZIP_ER_OK ? code : ZIP_ER_MEMORY;
  }
  Archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (Archive == nullptr) {
    zip_source_free(source);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return code != ZIP_ER_OK ? code : ZIP_ER_OPEN;
  }
  zip_error_fini(&error);
  return ZIP_ER_OK;
}

void CloseBackupArchive(zip_t* Archive) {
  if (Archive != nullptr) zip_discard(Archive);
}

namespace {

// Finds the one entry named exactly EntryName, checks it and opens it for reading. Declared
// is the uncompressed size the archive states (-1 when it states none); it is a claim only.
TReadEntryResult OpenBackupEntry(zip_t* Archive, const char* EntryName, const std::string& Password,
                                 uint64_t Limit, zip_file_t*& File, int64_t& Declared, int& ZipError) {
  File = nullptr;
  Declared = -1;
  ZipError = ZIP_ER_OK;
  const zip_int64_t count = zip_get_num_entries(Archive, 0);
  zip_int64_t found = -1;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(Archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr || std::string_view(name) != EntryName) continue;
    if (found >= 0) return TReadEntryResult::NotUsable;  // two of that name: which one is meant?
    found = i;
  }
  if (found < 0) return TReadEntryResult::NotUsable;
  const auto index = static_cast<zip_uint64_t>(found);

  // Only a regular file: an entry marked as a link or a folder is no object file.
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(Archive, index, 0, &system, &attributes) == 0 &&
      system == ZIP_OPSYS_UNIX) {
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    if (type != 0 && type != S_IFREG) return TReadEntryResult::NotUsable;
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(Archive, index, 0, &stat) != 0) {
    ZipError = ArchiveError(Archive);
    return TReadEntryResult::ZipError;
  }
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > Limit)
    return TReadEntryResult::NotUsable;  // refused on its word; accepted only by counting
  // A method the library cannot read is refused here: opening such an entry leaks inside
  // libzip 1.7.
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE &&
      !zip_encryption_method_supported(stat.encryption_method, 0)) {
    ZipError = ZIP_ER_ENCRNOTSUPP;
    return TReadEntryResult::ZipError;
  }
  if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 && !zip_compression_method_supported(stat.comp_method, 0)) {
    ZipError = ZIP_ER_COMPNOTSUPP;
    return TReadEntryResult::ZipError;
  }

  File = zip_fopen_index_encrypted(Archive, index, 0, Password.empty() ? nullptr : Password.c_str());
  if (File == nullptr) {
    ZipError = ArchiveError(Archive);
    return TReadEntryResult::ZipError;
  }
  if ((stat.valid & ZIP_STAT_SIZE) != 0) Declared = static_cast<int64_t>(stat.size);
  return TReadEntryResult::Read;
}

// One step of reading an opened entry: up to Room bytes into Into. 0 at the end, -1 on a
// libzip error (its number in ZipError).
int64_t ReadEntryStep(zip_file_t* File, void* Into, uint64_t Room, int& ZipError) {
  const zip_int64_t n = zip_fread(File, Into, Room);
  if (n >= 0) return n;
  ZipError = zip_error_code_zip(zip_file_get_error(File));
  if (ZipError == ZIP_ER_OK) ZipError = ZIP_ER_READ;
  return -1;
}

}  // namespace

TReadEntryResult ReadBackupEntry(zip_t* Archive, const char* EntryName, const std::string& Password,
                                 uint64_t Limit, const std::atomic<bool>* Cancelled, std::string& Out,
                                 int& ZipError) {
  Out.clear();
  zip_file_t* file = nullptr;
  int64_t declared = -1;
  TReadEntryResult result = OpenBackupEntry(Archive, EntryName, Password, Limit, file, declared, ZipError);
  if (result != TReadEntryResult::Read) return result;
  // The stated size only reserves room (untouched until written); the bytes are counted as
  // they come.
  if (declared > 0) Out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(declared), Limit)));
  std::vector<char> chunk(64 * 1024);
  uint64_t total = 0;
  for (;;) {
    if (Cancelled != nullptr && Cancelled->load()) {
      ZipError = ZIP_ER_CANCELLED;
      result = TReadEntryResult::ZipError;
      break;
    }
    const int64_t n = ReadEntryStep(file, chunk.data(), chunk.size(), ZipError);
    if (n < 0) {
      result = TReadEntryResult::ZipError;
      break;
    }
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
    if (total > Limit) {
      result = TReadEntryResult::NotUsable;
      break;
    }
    Out.append(chunk.data(), static_cast<size_t>(n));
  }
  zip_fclose(file);
  if (result != TReadEntryResult::Read) {
    Out.clear();
    Out.shrink_to_fit();
  }
  return result;
}

TReadEntryResult ReadBackupEntryWhileLoading(zip_t* Archive, const char* EntryName, const std::string& Password,
                                             uint64_t Limit, const std::atomic<bool>* Cancelled,
                                             const std::function<void(foundation::TStream&)>& Load,
                                             bool& Loaded, std::string& Out, int& ZipError) {
  Loaded = false;
  Out.clear();
  zip_file_t* file = nullptr;
  int64_t declared = -1;
  TReadEntryResult result = OpenBackupEntry(Archive, EntryName, Password, Limit, file, declared, ZipError);
  if (result != TReadEntryResult::Read) return result;
  if (declared < 0 || static_cast<uint64_t>(declared) > kMaxLoadWhileReading) {
    zip_fclose(file);
    return ReadBackupEntry(Archive, EntryName, Password, Limit, Cancelled, Out, ZipError);
  }

  // The entry is inflated on a thread of its own into a buffer of the stated size while Load
  // takes apart what has arrived. Only bytes that match the statement exactly count as loaded;
  // anything else (more, fewer) is read again the counting way, so what the load sees is
  // never other than what a whole read would give.
  foundation::TIncomingStream stream(declared);
  std::atomic<bool> stop{false};
  bool more = false;  // the entry had bytes past its stated size
  int readError = ZIP_ER_OK;
  TReadEntryResult readResult = TReadEntryResult::Read;
  std::thread reader([&] {
    constexpr int64_t kStep = 256 * 1024;
    for (;;) {
      if ((Cancelled != nullptr && Cancelled->load()) || stop.load()) {
        readResult = TReadEntryResult::NotUsable;  // stopped: the rest was not read
        break;
      }
      const int64_t room = stream.Room();
      if (room == 0) {
        uint8_t probe = 0;
        const int64_t n = ReadEntryStep(file, &probe, 1, readError);
        if (n < 0) readResult = TReadEntryResult::ZipError;
        more = n > 0;
        break;
      }
      const int64_t n = ReadEntryStep(file, stream.WriteArea(), static_cast<uint64_t>(std::min(room, kStep)), readError);
      if (n < 0) {
        readResult = TReadEntryResult::ZipError;
        break;
      }
      if (n == 0) break;
      stream.Arrived(n);
    }
    stream.End();
  });
  std::exception_ptr loadFailure;
  try {
    Load(stream);
  } catch (...) {
    loadFailure = std::current_exception();
    stop.store(true);
  }
  reader.join();
  zip_fclose(file);
  if (readResult == TReadEntryResult::Read && !more && stream.ArrivedCount() == declared) {
    if (loadFailure) std::rethrow_exception(loadFailure);
    Loaded = true;
    return TReadEntryResult::Read;
  }
  if (Cancelled != nullptr && Cancelled->load()) {
    ZipError = ZIP_ER_CANCELLED;
    return TReadEntryResult::ZipError;
  }
  if (readResult == TReadEntryResult::ZipError) {  // as a whole read would have ended
    ZipError = readError;
    return readResult;
  }
  // Other than stated, or the load gave up before the end: read again, the counting way.
  return ReadBackupEntry(Archive, EntryName, Password, Limit, Cancelled, Out, ZipError);
}

}  // namespace receiver
