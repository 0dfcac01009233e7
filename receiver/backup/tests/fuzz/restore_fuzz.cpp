// Backup archives come from outside: any bytes are opened as an archive (from memory), the
// object file is read as a restore reads it (with the seeds' password, within a bound) and
// loaded into an events and an accounts job. A damaged object may only raise the stream's
// read error. The load that runs while the entry is inflated must come to what loading the
// whole entry gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "foundation/streams.h"
#include "receiver/backup/backup_archive.h"
#include "receiver/backup/backup_jobs.h"

namespace {

// The password of the encrypted seeds.
const std::string kPassword = "fuzz";
// Far below the restore's own bound, so that a zip bomb stays within the fuzzer's memory.
constexpr uint64_t kLimit = 64 << 20;

struct TOutcome {
  receiver::TReadEntryResult read = receiver::TReadEntryResult::ZipError;
  bool failed = false;
  int objects = 0;
};

TOutcome Whole(zip_t* archive, receiver::TBackupRestoreJobTag tag) {
  receiver::TBackupRestoreJob job;
  job.JobTag = tag;
  std::string bytes;
  int error = 0;
  TOutcome outcome;
  outcome.read = receiver::ReadBackupEntry(archive, job.ObjectFileName(), kPassword, kLimit, nullptr, bytes, error);
  if (outcome.read != receiver::TReadEntryResult::Read) return outcome;
  try {
    job.LoadObjectFile(bytes);
  } catch (const foundation::EStreamError&) {
    outcome.failed = true;
  }
  outcome.objects = job.ObjectCount();
  return outcome;
}

TOutcome WhileReading(zip_t* archive, receiver::TBackupRestoreJobTag tag) {
  receiver::TBackupRestoreJob job;
  job.JobTag = tag;
  std::string bytes;
  int error = 0;
  bool loaded = false;
  TOutcome outcome;
  try {
    outcome.read = receiver::ReadBackupEntryWhileLoading(
        archive, job.ObjectFileName(), kPassword, kLimit, nullptr,
        [&](foundation::TStream& file) { job.LoadObjectFile(file); }, loaded, bytes, error);
    if (outcome.read == receiver::TReadEntryResult::Read && !loaded) job.LoadObjectFile(bytes);
  } catch (const foundation::EStreamError&) {
    outcome.failed = true;
  }
  if (outcome.read != receiver::TReadEntryResult::Read) return TOutcome{outcome.read, false, 0};
  outcome.objects = job.ObjectCount();
  return outcome;
}

void Restore(zip_t* archive, receiver::TBackupRestoreJobTag tag) {
  const TOutcome whole = Whole(archive, tag), streamed = WhileReading(archive, tag);
  if (whole.read != streamed.read || whole.failed != streamed.failed || whole.objects != streamed.objects)
    __builtin_trap();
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
