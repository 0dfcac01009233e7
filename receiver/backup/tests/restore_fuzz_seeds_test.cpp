// The restore fuzz target's seed archives (tests/data/restore_fuzz/): each restores as it
// should. After a deliberate format change, rewrite them with HRVS_WRITE_FUZZ_SEEDS=1
// HRVS_TEST_DATA=<this folder>/data <build>/receiver/backup/hrvs_receiver_backup_tests
// --gtest_filter='RestoreFuzzSeeds.*'
#include <zip.h>

#include <cstdlib>
#include <filesystem>

#include "receiver/backup/backup_archive.h"
#include "receiver/backup/backup_jobs.h"
#include "receiver/backup/tests/backup_test_support.h"

namespace restore_fuzz_seeds_test {

using namespace receiver;
using namespace receiver::testing;

std::string SeedDir() {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  // The fallback is a relative path, so without the variable the test has to run from the source
  // root.
  return std::string(dir ? dir : "receiver/backup/tests/data") + "/restore_fuzz";
}

TEST(RestoreFuzzSeeds, EachRestoresAsItShould) {
  const auto event = MakeEvent(1), video = MakeEvent(2, 200);
  const auto account = MakeAccount(1), other = MakeAccount(2);
  const std::string events = ObjectFile({event.get(), video.get()});
  const std::string accounts = ObjectFile({account.get(), other.get()});
  struct Seed {
    const char* file;
    std::vector<CraftedEntry> entries;
    int events, accounts;  // objects restored by an events and an accounts job (-1: refused)
  };
  // The password must equal the fuzz target's kPassword, or the encrypted seeds would never get
  // past the read there. The crafted archive pairs a link named Accounts with two entries named
  // Events, and both jobs are expected to refuse it.
  const Seed seeds[] = {
      {"events_plain.zip", {Entry("Events", events)}, 2, -1},
      {"events_aes.zip", {Encrypted("Events", events, ZIP_EM_AES_256, "fuzz")}, 2, -1},
      {"accounts_plain.zip", {Entry("Accounts", accounts)}, -1, 2},
      {"accounts_trad.zip", {Encrypted("Accounts", accounts, ZIP_EM_TRAD_PKWARE, "fuzz")}, -1, 2},
      {"crafted.zip", {Entry("../x", "x"), Link("Accounts", "/etc/passwd"), Entry("Events", events),
                       Entry("Events", events)}, -1, -1},
  };
  // Only the presence of the variable counts: setting it to 0 rewrites the seeds as well.
  const bool write = std::getenv("HRVS_WRITE_FUZZ_SEEDS") != nullptr;
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.file);
    const std::string path = SeedDir() + "/" + seed.file;
    if (write) {
      std::filesystem::create_directories(SeedDir());
      // Writing comes before the reads below, so a rewriting run also checks the new archives.
      ASSERT_TRUE(WriteCraftedArchive(path, seed.entries));
    }
    // Both jobs try each archive: events_plain.zip must give the events job 2 objects and be
    // refused by the accounts job.
    for (const auto tag : {brjtRestoreEvents, brjtRestoreAccounts}) {
      zip_t* archive = nullptr;
      ASSERT_EQ(OpenBackupArchive(path, archive), 0);
      TBackupRestoreJob job;
      job.JobTag = tag;
      std::string bytes;
      int error = 0;
      const bool read = ReadBackupEntry(archive, job.ObjectFileName(), "fuzz", kDefaultObjectFileLimit, nullptr,
                                        bytes, error) == TReadEntryResult::Read;
      // The entry's content is already in a string of its own, so the archive can be closed before
      // the load.
      CloseBackupArchive(archive);
      if (read) job.LoadObjectFile(bytes);
      // The -1 keeps a refused entry apart from one that was read but held no objects.
      EXPECT_EQ(read ? job.ObjectCount() : -1, tag == brjtRestoreEvents ? seed.events : seed.accounts);
    }
  }
}

}  // namespace restore_fuzz_seeds_test
