// The backup manager's real thread making and restoring real archives in a temporary folder;
// the test's thread is the owner and receives the completion messages.
#include "receiver/backup/backup_manager.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/records/text_routines.h"
#include "receiver/backup/backup_archive.h"
#include "receiver/backup/tests/backup_test_support.h"

namespace backup_manager_test {

using namespace receiver;
using namespace receiver::testing;
namespace fs = std::filesystem;

// Two minutes is an upper bound for slow machines; a wait ends as soon as its message arrives.
constexpr uint32_t kMessageTimeoutMs = 120000;

// Gives each test its own folder and its own manager, whose owner is the test's thread. Because
// the manager is new, its job ids start at 1 in every test.
class BackupManager : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureMessageQueue();
    platform::ThreadMessage stale;
    // The tests share one thread and so one queue. A completion message nobody waited for, such as
    // that of a job cancelled by Stop, would otherwise be taken for the next test's answer.
    while (platform::PeekMessage(stale, true)) {
    }
    manager = std::make_unique<TBackupMgrThread>(platform::CurrentThreadId());
  }
  // Stops and joins the thread while the folder still exists.
  void TearDown() override { manager.reset(); }

  // Builds the job without listing it, so a test can still add objects before the thread may take
  // it.
  TBackupRestoreJobPtr NewJob(TBackupRestoreJobTag tag, const std::string& name, const std::string& password = "",
                              TBackupType type = btUnknown) {
    auto job = std::make_shared<TBackupRestoreJob>();
    job->JobTag = tag;
    job->ZipFileName = name;
    job->ZipFilePassword = password;
    job->BackupType = type;
    return job;
  }
  // Adds the job, sets JobRequest and waits for its completion message.
  platform::ThreadMessage Run(const TBackupRestoreJobPtr& job) {
    // Listed before the event is set: the other way round, the thread could wake, find nothing
    // waiting and go back to sleep.
    manager->JobList().Add(job);
    manager->JobRequest.Set();
    return Wait();
  }
  // Takes whatever message comes next, so tests with several jobs rely on the order of posting. On
  // a timeout the expectation fails but the test goes on with an unfilled message.
  platform::ThreadMessage Wait() {
    platform::ThreadMessage message;
    EXPECT_TRUE(WaitForMessage(message, kMessageTimeoutMs)) << "no completion message";
    return message;
  }
  // Narrowing wParam back to 32 bits restores the sign, so a failure code compares equal to its
  // constant.
  static int32_t CodeOf(const platform::ThreadMessage& message) { return static_cast<int32_t>(message.wParam); }

  TempFolder folder;
  std::unique_ptr<TBackupMgrThread> manager;
};

// Gives 0xFFFF when the archive does not open or the entry is absent. That equals neither
// ZIP_EM_NONE nor ZIP_EM_AES_256, so a comparison with either fails. The stat structure is filled
// by value and stays valid after zip_discard, which closes without writing.
uint16_t EntryEncryption(const std::string& archive, const char* entry) {
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (za == nullptr) return 0xFFFF;
  zip_stat_t st;
  zip_stat_init(&st);
  const int result = zip_stat(za, entry, 0, &st);
  zip_discard(za);
  return result == 0 ? st.encryption_method : 0xFFFF;
}

// ---- Round trips -------------------------------------------------------------------------------

TEST_F(BackupManager, AccountsAndEventsSurviveBackupAndRestore) {
  struct Case {
    bool accounts;
    const char* password;
  };
  // Each object kind goes with and without a password. Backup and restore take ids in turn from
  // one list: 1 and 2 for the first case, 7 and 8 for the last.
  const Case cases[] = {{true, ""}, {true, "s3cret pass"}, {false, ""}, {false, "s3cret pass"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.accounts ? "accounts" : "events") + (*c.password ? " with password" : ""));
    // A folder that does not exist yet, and a name without an extension.
    const std::string name = folder / ("not/yet/" + std::to_string(n++) + "/HRVS7_Backup");
    auto backup = NewJob(c.accounts ? brjtBackupAccounts : brjtBackupEvents, name, c.password);
    std::vector<std::string> originals;
    // Enough objects that the object file is taken apart over several steps of its inflation.
    constexpr int kObjects = 600;
    for (int i = 0; i < kObjects; ++i) {
      if (c.accounts) {
        backup->Accounts.Add(MakeAccount(i));
        // The bytes are taken before the backup runs, so the comparison after the restore does not
        // depend on what the job did to its list.
        originals.push_back(ObjectBytes(*backup->Accounts.GetItem(i)));
      } else {
        // Sixty of the 600 events are made with 4000 and the rest with 0, so the file is not a run
        // of uniformly made objects.
        backup->Events.Add(MakeEvent(i, i % 10 == 0 ? 4000 : 0));
        originals.push_back(ObjectBytes(*backup->Events.Item(i)));
      }
    }
    platform::ThreadMessage done = Run(backup);
    EXPECT_EQ(done.message, c.accounts ? kMsgAccountsBackupEnded : kMsgEventsBackupEnded);
    EXPECT_EQ(CodeOf(done), c.accounts ? kAccountsBackupDone : kEventsBackupDone);
    EXPECT_EQ(done.lParam, backup->JobId);

    // The job was given a name without an extension, and the backup added ".zip" itself. The
    // restore opens the name as it is given, so it needs the full one.
    const std::string archive = name + ".zip";
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0);
    // Read and write for the file's owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(EntryEncryption(archive, c.accounts ? "Accounts" : "Events"), *c.password ? ZIP_EM_AES_256 : ZIP_EM_NONE);
    // Nothing but the archive was left in its folder.
    EXPECT_EQ(Snapshot(fs::path(archive).parent_path()).size(), 1u);

    auto restore = NewJob(c.accounts ? brjtRestoreAccounts : brjtRestoreEvents, archive, c.password);
    done = Run(restore);
    EXPECT_EQ(done.message, c.accounts ? kMsgAccountsRestoreEnded : kMsgEventsRestoreEnded);
    EXPECT_EQ(CodeOf(done), c.accounts ? kAccountsRestoreDone : kEventsRestoreDone);
    EXPECT_EQ(done.lParam, restore->JobId);
    // An assertion rather than an expectation, because the loop below indexes up to kObjects.
    ASSERT_EQ(restore->ObjectCount(), kObjects);
    for (int i = 0; i < kObjects; ++i) {
      if (c.accounts) {
        EXPECT_EQ(ObjectBytes(*restore->Accounts.GetItem(i)), originals[i]) << i;
      } else {
        const THVXReceiverEvent& event = *restore->Events.Item(i);
        // Listed, its place in the GUID index included, before the job ended.
        EXPECT_EQ(restore->Events.GetItemByGUID(event.EventGUID), &event) << i;
        EXPECT_EQ(ObjectBytes(event), originals[i]) << i;
        // These fields come from decoding the raw data, so they show that loading decoded the
        // event as well as restoring its bytes.
        EXPECT_TRUE(event.EventRecord.ValidEvent) << i;
        EXPECT_EQ(event.EventRecord.EventAccountNo, "2468");
        EXPECT_EQ(event.EventRecord.EventCode, "131");
      }
    }
  }
}

// Backups with a password are written with AES-256, so an archive with the older cipher has to be
// crafted here. The test is skipped where libzip cannot produce one.
TEST_F(BackupManager, TheTraditionalZipCipherIsRead) {
  if (!zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1)) GTEST_SKIP() << "libzip cannot write it";
  auto event = MakeEvent(7);
  const std::string archive = folder / "trad.zip";
  ASSERT_TRUE(WriteCraftedArchive(archive, {Encrypted("Events", ObjectBytes(*event), ZIP_EM_TRAD_PKWARE, "pw")}));
  auto restore = NewJob(brjtRestoreEvents, archive, "pw");
  EXPECT_EQ(CodeOf(Run(restore)), kEventsRestoreDone);
  ASSERT_EQ(restore->Events.Count(), 1);
  EXPECT_EQ(ObjectBytes(*restore->Events.Item(0)), ObjectBytes(*event));
}

// ---- Failures ------------------------------------------------------------------------------------

TEST_F(BackupManager, RestoreFailuresGiveTheirCodes) {
  const std::string events = ObjectBytes(*MakeEvent(1));
  const std::string accounts = ObjectBytes(*MakeAccount(1));
  struct Case {
    const char* name;
    std::vector<CraftedEntry> entries;
    TBackupRestoreJobTag tag;
    const char* password;
    uint32_t code;
  };
  // The codes follow 0x86n002xx: in 0x8630021B the 3 is an events restore and 1B is 27,
  // ZIP_ER_WRONGPASSWD; 1A is 26, ZIP_ER_NOPASSWD. An entry that is missing, lies in a folder or
  // differs in case is no zip error, so it gives the plain invalid code ending in 0100.
  const Case cases[] = {
      {"wrong password", {Encrypted("Events", events, ZIP_EM_AES_256, "right")}, brjtRestoreEvents, "wrong", 0x8630021B},
      {"no password", {Encrypted("Events", events, ZIP_EM_AES_256, "right")}, brjtRestoreEvents, "", 0x8630021A},
      {"wrong password, accounts", {Encrypted("Accounts", accounts, ZIP_EM_AES_256, "right")}, brjtRestoreAccounts,
       "wrong", 0x8640021B},
      {"no Events entry", {Entry("Accounts", accounts)}, brjtRestoreEvents, "", 0x86300100},
      {"no Accounts entry", {Entry("Events", events)}, brjtRestoreAccounts, "", 0x86400100},
      {"Events in a folder", {Entry("backup/Events", events)}, brjtRestoreEvents, "", 0x86300100},
      {"Events of another case", {Entry("EVENTS", events)}, brjtRestoreEvents, "", 0x86300100},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = folder / ("case" + std::to_string(n++) + ".zip");
    ASSERT_TRUE(WriteCraftedArchive(archive, c.entries));
    auto restore = NewJob(c.tag, archive, c.password);
    const platform::ThreadMessage done = Run(restore);
    EXPECT_EQ(static_cast<uint32_t>(CodeOf(done)), c.code);
    // A failed restore must leave no objects for the owner to pick up.
    EXPECT_EQ(restore->ObjectCount(), 0);
  }
  // The text ends in the code's eight hex digits, with no space before them.
  EXPECT_EQ(BackupErrorText(Code(0x8630021B)).str(), "Unknown error8630021B");

  // Not an archive at all, and no archive.
  const std::string text = folder / "text.zip";
  std::ofstream(text) << "not a zip archive";
  // The archive does not open in either case, so the zip error number is carried through: 19 is
  // 0x13 and 9 is 0x09.
  EXPECT_EQ(static_cast<uint32_t>(CodeOf(Run(NewJob(brjtRestoreEvents, text)))), 0x86300213u);  // ZIP_ER_NOZIP
  EXPECT_EQ(static_cast<uint32_t>(CodeOf(Run(NewJob(brjtRestoreAccounts, folder / "none.zip")))),
            0x86400209u);  // ZIP_ER_NOENT
}

TEST_F(BackupManager, AnExistingArchiveIsNeverReplaced) {
  const std::string archive = folder / "taken.zip";
  std::ofstream(archive) << "an older archive";
  auto backup = NewJob(brjtBackupEvents, archive);
  backup->Events.Add(MakeEvent(1));
  // Taken after the old file is written, so it covers that file and would also show a temporary
  // file left behind.
  const auto before = Snapshot(folder.path());
  EXPECT_EQ(static_cast<uint32_t>(CodeOf(Run(backup))), 0x8610020Au);  // ZIP_ER_EXISTS
  EXPECT_EQ(Snapshot(folder.path()), before);
}

TEST_F(BackupManager, AFolderThatCannotBeMadeFailsTheBackup) {
  // A plain file stands where a parent folder is needed, so creating "file/sub" fails whatever
  // rights the test runs with.
  const std::string blocker = folder / "file";
  std::ofstream(blocker) << "a file where the folder would be";
  auto backup = NewJob(brjtBackupAccounts, blocker + "/sub/backup.zip");
  backup->Accounts.Add(MakeAccount(1));
  const platform::ThreadMessage done = Run(backup);
  // The missing folder is reported with a message, whereas an empty archive name would end the job
  // silently with the same code.
  EXPECT_EQ(done.message, kMsgAccountsBackupEnded);
  EXPECT_EQ(CodeOf(done), kAccountsBackupNoFolder);
}

// Files beside the archive, among them ones named like the object files, stay as they were
// through a backup and a restore; only the new archive appears.
TEST_F(BackupManager, FilesBesideTheArchiveAreLeftAlone) {
  // These names match the archive's entries, so an object file staged beside the archive, or
  // extracted there, would overwrite them.
  std::ofstream(folder / "Events") << "operator's own file";
  std::ofstream(folder / "Accounts") << "another";
  const auto before = Snapshot(folder.path());
  auto backup = NewJob(brjtBackupEvents, folder / "backup.zip", "pw");
  backup->Events.Add(MakeEvent(1));
  EXPECT_EQ(CodeOf(Run(backup)), kEventsBackupDone);
  auto after = Snapshot(folder.path());
  // Erasing the one expected newcomer must succeed; what remains then has to match the earlier
  // state exactly.
  ASSERT_EQ(after.erase("file:backup.zip"), 1u);
  EXPECT_EQ(after, before);

  const auto withArchive = Snapshot(folder.path());
  EXPECT_EQ(CodeOf(Run(NewJob(brjtRestoreEvents, folder / "backup.zip", "pw"))), kEventsRestoreDone);
  EXPECT_EQ(Snapshot(folder.path()), withArchive);
}

// Archives made to write outside their folder or to exhaust memory: the restore writes
// nothing anywhere and changes no file.
TEST_F(BackupManager, CraftedArchivesWriteNothing) {
  const auto event = MakeEvent(3);
  const std::string events = ObjectBytes(*event);
  // The process id keeps parallel test runs from seeing each other's probe.
  const fs::path outside = fs::temp_directory_path() / ("hrvs-backup-probe-" + std::to_string(getpid()));
  // At 4 MiB this is four times the 1 MiB limit set below, so the entry exceeds it whatever the
  // event itself adds.
  const std::string zeros(4 << 20, '\0');
  manager->SetObjectFileLimit(1 << 20);
  struct Case {
    const char* name;
    std::vector<CraftedEntry> entries;
    uint32_t code;
    int restored;
  };
  // Foreign entries are ignored as long as one regular entry is named "Events", hence the
  // successes with one restored event. A link by that name, two entries by that name and an entry
  // over the limit each make the archive invalid.
  const Case cases[] = {
      {"parent path", {Entry("../x", "escaped"), Entry("Events", events)}, 0x06300000, 1},
      {"absolute path", {Entry(outside.string(), "escaped"), Entry("Events", events)}, 0x06300000, 1},
      {"link named Events", {Link("Events", "/etc/passwd")}, 0x86300100, 0},
      {"link elsewhere", {Link("x", "/etc/passwd"), Entry("Events", events)}, 0x06300000, 1},
      {"Events twice", {Entry("Events", events), Entry("Events", ObjectBytes(*MakeEvent(4)))}, 0x86300100, 0},
      {"Events over the limit", {Entry("Events", events + zeros)}, 0x86300100, 0},
  };
  // An operator's files in the archive's folder and in the one above it.
  const fs::path inner = folder.path() / "restore";
  fs::create_directories(inner);
  // Both places where "x" or "../x" would land already hold a file, so an extraction would show as
  // a changed file and not just as a new one.
  std::ofstream(inner / "Events") << "keep";
  std::ofstream(inner / "x") << "keep";
  std::ofstream(folder / "x") << "keep";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path archive = folder.path() / ("crafted" + std::to_string(n++) + ".zip");
    ASSERT_TRUE(WriteCraftedArchive(archive.string(), c.entries));
    // The archive is moved one level down so that "../x", taken from its folder, points to the
    // file "x" in the test's folder.
    fs::rename(archive, inner / "crafted.zip");
    const auto before = Snapshot(folder.path());
    auto restore = NewJob(brjtRestoreEvents, (inner / "crafted.zip").string());
    EXPECT_EQ(static_cast<uint32_t>(CodeOf(Run(restore))), c.code);
    EXPECT_EQ(restore->Events.Count(), c.restored);
    EXPECT_EQ(Snapshot(folder.path()), before);
    // symlink_status does not follow links, so even a dangling link at the probe's path would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    // The next case moves its archive to this same name.
    fs::remove(inner / "crafted.zip");
  }
}

// The sizes an archive states are not believed: an entry that claims a few bytes and
// inflates to more than the limit is refused as it is read.
TEST_F(BackupManager, AStatedSizeIsNotBelieved) {
  manager->SetObjectFileLimit(1 << 20);
  const std::string archive = folder / "lying.zip";
  // The entry really holds 4 MiB, against a limit of 1 MiB; after the patch it claims 100 bytes.
  ASSERT_TRUE(WriteCraftedArchive(archive, {Entry("Events", std::string(4 << 20, 'A'))}));
  // Patch the uncompressed size of the central directory entry (offset 24 after its
  // signature) and of the local header (offset 22) down to 100 bytes.
  std::ifstream in(archive, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  in.close();
  // The size is stored twice, in the central directory and in the local header, so both copies are
  // changed to agree on the false value.
  const auto patch = [&](const std::string& signature, size_t offset) {
    const size_t at = bytes.find(signature);
    ASSERT_NE(at, std::string::npos);
    const uint32_t small = 100;
    std::memcpy(&bytes[at + offset], &small, 4);
  };
  patch(std::string("PK\x01\x02", 4), 24);
  patch(std::string("PK\x03\x04", 4), 22);
  std::ofstream(archive, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto before = Snapshot(folder.path());
  auto restore = NewJob(brjtRestoreEvents, archive);
  // A negative code is a failure of any kind; the test does not fix whether the limit or the size
  // mismatch is noticed first.
  EXPECT_LT(CodeOf(Run(restore)), 0);
  EXPECT_EQ(restore->Events.Count(), 0);
  EXPECT_EQ(Snapshot(folder.path()), before);
}

// A restore takes the object file apart while it is inflated: an entry whose stated size is
// off either way comes to what reading it whole and then loading it gives.
TEST_F(BackupManager, AnEntryOfAnotherSizeThanStatedRestoresAsAWholeReadDoes) {
  // These pointers stay valid while the other vector grows, as the events themselves are on the
  // heap.
  std::vector<const netmsg::TPSPersistent*> objects;
  std::vector<std::unique_ptr<THVXReceiverEvent>> events;
  for (int i = 0; i < 400; ++i) {
    events.push_back(MakeEvent(i, i % 5 == 0 ? 3000 : 0));
    objects.push_back(events.back().get());
  }
  const std::string file = ObjectFile(objects);
  // Covers an exact size, sizes stated too small by one byte and by many, and sizes stated too
  // large. With -300000, a file of 1,000,000 bytes would claim 700,000.
  for (const int64_t off : {int64_t{0}, int64_t{-1}, int64_t{-300000}, int64_t{1}, int64_t{5000}}) {
    SCOPED_TRACE(off);
    const std::string archive = folder / ("sized" + std::to_string(off) + ".zip");
    ASSERT_TRUE(WriteCraftedArchive(archive, {Entry("Events", file)}));
    std::ifstream in(archive, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    in.close();
    for (const auto& [signature, offset] : {std::pair<std::string, size_t>{std::string("PK\x01\x02", 4), 24},
                                            {std::string("PK\x03\x04", 4), 22}}) {
      const size_t at = bytes.find(signature);
      ASSERT_NE(at, std::string::npos);
      const auto stated = static_cast<uint32_t>(static_cast<int64_t>(file.size()) + off);
      std::memcpy(&bytes[at + offset], &stated, 4);
    }
    std::ofstream(archive, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    // What reading the entry whole and then loading it gives.
    TBackupRestoreJob whole;
    // This job is never listed or run; it holds the reference result, loaded directly on the
    // test's thread.
    whole.JobTag = brjtRestoreEvents;
    zip_t* zip = nullptr;
    ASSERT_EQ(OpenBackupArchive(archive, zip), 0);
    std::string read;
    int error = 0;
    const TReadEntryResult result = ReadBackupEntry(zip, "Events", "", kDefaultObjectFileLimit, nullptr, read, error);
    CloseBackupArchive(zip);
    // If the whole read fails, the reference stays empty, and the restore is then expected to come
    // back empty too.
    if (result == TReadEntryResult::Read) whole.LoadObjectFile(read);

    auto restore = NewJob(brjtRestoreEvents, archive);
    const platform::ThreadMessage done = Run(restore);
    // Compares success with success, not the exact codes: done codes are positive, failures
    // negative.
    EXPECT_EQ(CodeOf(done) >= 0, result == TReadEntryResult::Read);

    ASSERT_EQ(restore->Events.Count(), whole.Events.Count());
    for (int i = 0; i < whole.Events.Count(); ++i)
      EXPECT_EQ(ObjectBytes(*restore->Events.Item(i)), ObjectBytes(*whole.Events.Item(i))) << i;
  }
}

// ---- Jobs and the thread ---------------------------------------------------------------------------

TEST_F(BackupManager, EveryRequestedJobRuns) {
  auto first = NewJob(brjtBackupEvents, folder / "first.zip");
  first->Events.Add(MakeEvent(1));
  auto second = NewJob(brjtBackupEvents, folder / "second.zip");
  second->Events.Add(MakeEvent(2));
  // Both listed before the thread wakes.
  manager->JobList().Add(first);
  // One request covers both jobs, since the thread keeps taking waiting jobs until none is left.
  manager->JobList().Add(second);
  manager->JobRequest.Set();
  // The declarations are evaluated left to right, so a holds the message posted first, and list
  // order can be checked.
  const platform::ThreadMessage a = Wait(), b = Wait();
  EXPECT_EQ(a.lParam, first->JobId);
  EXPECT_EQ(b.lParam, second->JobId);
  EXPECT_TRUE(fs::exists(folder / "first.zip"));
  EXPECT_TRUE(fs::exists(folder / "second.zip"));
  // A job runs once: another request runs nothing.
  manager->JobRequest.Set();
  platform::ThreadMessage extra;
  // Silence can only be checked for a limited time; here the timeout is the expected result.
  EXPECT_FALSE(WaitForMessage(extra, 300));
}

// A restore whose object file does not read fails alone: it reports its failure and the
// thread goes on with the next job.
TEST_F(BackupManager, AFailingJobReportsAndTheNextRuns) {
  // Cutting 20 bytes off the end leaves a well-formed archive whose object stops early. The
  // failure therefore comes from the object stream and gives the invalid code, not a zip error.
  std::string damaged = ObjectBytes(*MakeEvent(1));
  damaged.resize(damaged.size() - 20);
  const std::string bad = folder / "damaged.zip";
  ASSERT_TRUE(WriteCraftedArchive(bad, {Entry("Events", damaged)}));
  auto failing = NewJob(brjtRestoreEvents, bad);
  auto next = NewJob(brjtBackupEvents, folder / "next.zip");
  next->Events.Add(MakeEvent(2));
  manager->JobList().Add(failing);
  manager->JobList().Add(next);
  manager->JobRequest.Set();
  const platform::ThreadMessage a = Wait();
  EXPECT_EQ(a.message, kMsgEventsRestoreEnded);
  EXPECT_EQ(CodeOf(a), kEventsRestoreInvalid);
  EXPECT_EQ(failing->Events.Count(), 0);
  const platform::ThreadMessage b = Wait();
  EXPECT_EQ(b.message, kMsgEventsBackupEnded);
  EXPECT_EQ(CodeOf(b), kEventsBackupDone);
}

// JobRequest stays unset here, so the posted message alone starts each job. The automatic job must
// be gone from the list afterwards, while the manual one stays for the owner to remove.
TEST_F(BackupManager, AccountsBackupsRunByMessage) {
  struct Case {
    TBackupType type;
    bool staysListed;
  };
  for (const Case c : {Case{btAutoAccount, false}, Case{btManualAccount, true}}) {
    // The type's number makes the names differ: "accounts2" for the automatic job and "accounts4"
    // for the manual one.
    auto job = NewJob(brjtBackupAccounts, folder / ("accounts" + std::to_string(c.type)), "", c.type);
    job->Accounts.Add(MakeAccount(1));
    const int32_t id = manager->JobList().Add(job);
    ASSERT_TRUE(platform::PostThreadMessage(manager->ThreadID(), kMsgRunAccountsBackup, static_cast<uintptr_t>(id), 0));
    const platform::ThreadMessage done = Wait();
    EXPECT_EQ(done.message, kMsgAccountsBackupEnded);
    EXPECT_EQ(CodeOf(done), kAccountsBackupDone);
    EXPECT_EQ(done.lParam, id);
    // No waiting is needed: the thread removes the job before it posts the message that Wait has
    // just returned.
    EXPECT_EQ(manager->JobList().GetJob(id) != nullptr, c.staysListed) << c.type;
  }
}

// A job without objects or without an archive name ends without a message and stays listed.
TEST_F(BackupManager, EmptyJobsEndSilently) {
  struct Case {
    TBackupRestoreJobTag tag;
    const char* name;
    uint32_t code;
  };
  // The backups have a name but no objects; the restores lack the name.
  const Case cases[] = {{brjtBackupEvents, "x.zip", 0x86100101},
                        {brjtBackupAccounts, "x.zip", 0x86200101},
                        {brjtRestoreEvents, "", 0x86300100},
                        {brjtRestoreAccounts, "", 0x86400100}};
  for (const Case& c : cases) {
    // An empty name has to stay empty, as joining it to the folder would give the job a path.
    auto job = NewJob(c.tag, *c.name ? folder / c.name : "");
    manager->JobList().Add(job);
    manager->JobRequest.Set();
    platform::ThreadMessage message;
    EXPECT_FALSE(WaitForMessage(message, 300)) << c.tag;
    // With no message to wait for, the state and the code on the job are how its end can be seen.
    EXPECT_EQ(job->RunState(), TJobRunState::Ended);
    EXPECT_EQ(static_cast<uint32_t>(job->ResultCode()), c.code);
    EXPECT_NE(manager->JobList().GetJob(job->JobId), nullptr);
  }
}

// A large events job, cheap to make: a few events whose video descriptions are 1 MiB of
// letters that compress poorly.
void AddLargeEvents(TBackupRestoreJob& job, int count) {
  std::string text(1 << 20, 'a');
  // A fixed nonzero seed gives the same text on each run; with zero, the shifts and exclusive-ors
  // below would yield zero for ever.
  uint32_t x = 2463534242u;
  for (char& c : text) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>('a' + x % 26);
  }
  for (int i = 0; i < count; ++i) {
    auto event = MakeEvent(i, 1);
    // Shifting the text by 4099 letters keeps successive events from carrying identical
    // descriptions.
    std::rotate(text.begin(), text.begin() + 4099, text.end());
    event->HVXOQ50P().SetItemName(text);
    job.Events.Add(std::move(event));
  }
}

// Stop during a large backup cancels it, while the object file is written and while the
// archive is compressed: Stop returns soon and nothing is left behind.
TEST_F(BackupManager, StopDuringALargeBackupLeavesNoArchive) {
  for (const bool compressing : {false, true}) {
    SCOPED_TRACE(compressing ? "while compressing" : "while writing the object file");
    // The first round uses the fixture's manager. A stopped one cannot be started again, so the
    // second round makes its own.
    if (!manager) manager = std::make_unique<TBackupMgrThread>(platform::CurrentThreadId());
    auto job = NewJob(brjtBackupEvents, folder / "large.zip", "pw");
    // At least 24 MiB of text, so that the job is still running when Stop is called.
    AddLargeEvents(*job, 24);
    manager->JobList().Add(job);
    manager->JobRequest.Set();
    while (job->RunState() == TJobRunState::Waiting) std::this_thread::yield();
    if (compressing) {
      // The archive's private work folder appears when the object file is complete.
      while (fs::is_empty(folder.path()) && job->RunState() == TJobRunState::Running) std::this_thread::yield();
    }
    // Moves the stop some way into the phase instead of at its very start.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Without this check a job that had already finished would make the test fail for a misleading
    // reason further down.
    ASSERT_EQ(job->RunState(), TJobRunState::Running) << "the job ended before Stop; make it larger";
    const auto start = std::chrono::steady_clock::now();
    // Stop joins the thread, so the folder and the result code are final on the lines below.
    manager->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // The second round depends on this too: it reuses the archive's name and waits for the folder
    // to stop being empty.
    EXPECT_TRUE(Snapshot(folder.path()).empty());
    // Both phases give the same code, 0x20 being 32, although one is cancelled by an exception and
    // the other by an error number from the archive writer.
    EXPECT_EQ(static_cast<uint32_t>(job->ResultCode()), 0x86100220u);  // ZIP_ER_CANCELLED
    manager.reset();
  }
}

// A job removed from the list while it runs lives until it ends.
TEST_F(BackupManager, ARunningJobRemovedFromTheListEndsNormally) {
  auto job = NewJob(brjtBackupEvents, folder / "removed.zip");
  // About 8 MiB of text gives the test time to remove the job while it runs.
  AddLargeEvents(*job, 8);
  const int32_t id = manager->JobList().Add(job);
  // Kept to name the job in Remove, which takes a plain pointer as well as an id.
  const TBackupRestoreJob* raw = job.get();
  job.reset();  // the list holds the only reference now
  manager->JobRequest.Set();
  while (manager->JobList().GetJob(id)->RunState() == TJobRunState::Waiting) std::this_thread::yield();
  EXPECT_TRUE(manager->JobList().Remove(raw));
  const platform::ThreadMessage done = Wait();
  EXPECT_EQ(CodeOf(done), kEventsBackupDone);
  // The id was saved earlier, because the job itself may be gone by now.
  EXPECT_EQ(done.lParam, id);
}

// Checks the list on its own, without a thread. Ids count up from 1, a second removal of the same
// id gives false, and a removed job is no longer found while the other stays listed.
TEST(BackupJobList, IdsAndRemoval) {
  TBackupRestoreJobList list;
  EXPECT_EQ(list.GetNextJobId(), 1);
  auto a = std::make_shared<TBackupRestoreJob>();
  auto b = std::make_shared<TBackupRestoreJob>();
  EXPECT_EQ(list.Add(a), 1);
  EXPECT_EQ(list.Add(b), 2);
  EXPECT_EQ(list.GetNextJobId(), 3);
  EXPECT_EQ(list.GetJob(2), b);
  EXPECT_TRUE(list.Remove(1));
  EXPECT_FALSE(list.Remove(1));
  EXPECT_EQ(list.GetJob(1), nullptr);
  EXPECT_EQ(list.Count(), 1);
}

// Any extension counts, so "backup.bak" is kept and does not become "backup.bak.zip". The last
// check composes a code by hand: 4 for an accounts restore and 0x1B for error 27.
TEST(BackupArchiveName, AddsZipOnlyWithoutAnExtension) {
  EXPECT_EQ(BackupArchiveName("/b/HRVS7_Backup_Events_1_2_2026_3_4_5"), "/b/HRVS7_Backup_Events_1_2_2026_3_4_5.zip");
  EXPECT_EQ(BackupArchiveName("/b/backup.zip"), "/b/backup.zip");
  EXPECT_EQ(BackupArchiveName("/b/backup.bak"), "/b/backup.bak");
  EXPECT_EQ(BackupZipErrorCode(brjtRestoreAccounts, ZIP_ER_WRONGPASSWD), Code(0x8640021B));
}

}  // namespace backup_manager_test
