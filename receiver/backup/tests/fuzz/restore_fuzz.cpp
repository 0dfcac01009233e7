// Backup archives come from outside: any bytes are opened as an archive (from memory), the
// object file is read as a restore reads it (with the seeds' password, within a bound) and
// loaded into an events and an accounts job. A damaged object may only raise the stream's
// read error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "receiver/backup/backup_archive.h"
#include "receiver/backup/backup_jobs.h"

namespace {

// The password of the encrypted seeds.
const std::string kPassword = "fuzz";
// Far below the restore's own bound, so that a zip bomb stays within the fuzzer's memory.
constexpr uint64_t kLimit = 64 << 20;

void Restore(zip_t* archive, receiver::TBackupRestoreJobTag tag) {
  receiver::TBackupRestoreJob job;
  job.JobTag = tag;
  std::string bytes;
  int error = 0;
  if (receiver::ReadBackupEntry(archive, job.ObjectFileName(), kPassword, kLimit, nullptr, bytes, error) !=
      receiver::TReadEntryResult::Read)
    return;
  try {
    job.LoadObjectFile(bytes);
  } catch (const foundation::EStreamError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zip_t* archive = nullptr;
  if (receiver::OpenBackupArchive(std::string_view(reinterpret_cast<const char*>(data), size), archive) != 0)
    return 0;
  Restore(archive, receiver::brjtRestoreEvents);
  Restore(archive, receiver::brjtRestoreAccounts);
  receiver::CloseBackupArchive(archive);
  return 0;
}
