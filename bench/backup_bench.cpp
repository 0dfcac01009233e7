// Backups and restores through the backup manager's real thread: 50,000 events (one in ten
// with a 4,000-byte video description) and 100,000 accounts, without and with a password.
// Per job: the time from the request to the completion message, the archive's size and the
// peak memory the job added (the process's high-water mark, reset before the job, less the
// memory in use before it). Ceilings in the same run, for the same objects: writing the
// object file alone into memory, and libzip compressing those bytes into an archive in
// memory (AES-256 with a password) and reading them back; for restores, libzip reading the
// object file out of the same archive file into a buffer of its stated size, in three rounds taking turns with the restore job
// (medians).
#include <malloc.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread_messages.h"
#include "platform/waitable.h"
#include "receiver/backup/backup_manager.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace receiver;
namespace fs = std::filesystem;

constexpr int kEvents = 50000;
constexpr int kAccounts = 100000;
constexpr size_t kDescriptionBytes = 4000;
const char kPassword[] = "bench password";

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// VmRSS or VmHWM of this process, in MiB.
double StatusMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key) + 1)) / 1024.0;
  return -1;
}

// Resets the high-water mark to what is in use now; returns that. Freed heap memory goes
// back to the system first, so that a step is not credited with memory freed before it.
double ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusMiB("VmRSS");
}

struct Figures {
  double seconds = 0, peakMiB = 0;
};

template <class Work>
Figures Measure(Work work) {
  const double base = ResetPeak();
  const auto start = Clock::now();
  work();
  Figures f;
  f.seconds = Seconds(start);
  f.peakMiB = StatusMiB("VmHWM") - base;
  return f;
}

std::unique_ptr<THVXReceiverEvent> BenchEvent(int i) {
  auto event = std::make_unique<THVXReceiverEvent>();
  event->EventId = i + 1;
  event->EventAccountId = i % 1000 + 1;
  event->EventDateTime = 46000.0 + i / 86400.0;
  event->EventType = etAccountEvent;
  event->EventStatus = tesACKed;
  event->ReceivedFrom = "10.1." + std::to_string(i % 250) + ".7";
  std::string raw(32, '\0');
  std::memcpy(raw.data(), "\x24\x68\x18\x11\x31\xA1\xA1\x5D", 8);
  foundation::TMemoryStream rawStream(raw);
  event->SetEventRawData(&rawStream);
  event->ParseEvent();
  if (i % 10 == 0) {
    event->IsOQ50PEvent = true;
    event->HVXOQ50P().LoadFromString(R"({"ACCOUNT_NO":"2468","PARTITION":1,"ZONE":3})");
    std::string text;
    uint32_t x = static_cast<uint32_t>(i) * 2246822519u + 1;
    while (text.size() < kDescriptionBytes) {  // words and numbers that differ per event
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      text += "cam" + std::to_string(x % 97) + " zone" + std::to_string(x % 1013) + " ";
    }
    text.resize(kDescriptionBytes);
    event->HVXOQ50P().SetItemName(text);
  }
  return event;
}

std::unique_ptr<THVXReceiverAccount> BenchAccount(int i) {
  TRegisteredAccountInfo r;
  std::memset(&r, 0, sizeof r);
  r.AccountID = i + 1;
  for (int d = 0; d < 4; ++d) r.AccountNo[d] = static_cast<uint8_t>(0x11 + (i >> (d * 4) & 7));
  r.MACAddress[1] = 0x1B;
  std::memcpy(&r.MACAddress[2], &i, 4);
  r.ProfileID = 1;
  r.RegistrationType = tartIP;
  std::memcpy(r.IPDevice, "IP module", 9);
  for (int k = 0; k < 32; ++k) r.AccountKey[k] = static_cast<uint8_t>((i * 131 + k * 17) ^ (i >> 8));
  auto account = std::make_unique<THVXReceiverAccount>();
  account->FillFromStructure(r);
  account->SetAccountLabel("Customer site " + std::to_string(i));
  return account;
}

constexpr int kRounds = 3;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// libzip alone reading the object file out of an archive file.
Figures ReadArchive(const std::string& path, const char* entry, bool password) {
  return Measure([&] {
    int error = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (za == nullptr) {
      std::printf("ceiling: cannot open %s\n", path.c_str());
      return;
    }
    const zip_int64_t index = zip_name_locate(za, entry, 0);
    zip_file_t* file = index < 0 ? nullptr
                                 : zip_fopen_index_encrypted(za, static_cast<zip_uint64_t>(index), 0,
                                                             password ? kPassword : nullptr);
    if (file == nullptr) {
      std::printf("ceiling: cannot read %s in %s\n", entry, path.c_str());
      zip_discard(za);
      return;
    }
    // Straight into a buffer of the stated size, the least a read of the entry can do.
    zip_stat_t st;
    zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st);
    std::unique_ptr<char[]> back(new char[st.size + 1]);
    zip_uint64_t at = 0;
    for (zip_int64_t n; (n = zip_fread(file, back.get() + at, std::min<zip_uint64_t>(256 * 1024, st.size + 1 - at))) > 0;)
      at += static_cast<zip_uint64_t>(n);
    if (at != st.size) std::printf("ceiling: read %llu of %llu bytes\n", static_cast<unsigned long long>(at),
                                   static_cast<unsigned long long>(st.size));
    zip_fclose(file);
    zip_discard(za);
  });
}

platform::ThreadMessage WaitForMessage() {
  platform::ThreadMessage message;
  while (platform::MsgWaitForMultipleObjects(std::span<platform::Waitable* const>(), platform::kInfinite, true) != 0) {
  }
  platform::PeekMessage(message, true);
  return message;
}

// libzip alone: the bytes into an archive in memory, then read back.
void ZipCeiling(const std::string& bytes, bool password, Figures& compress, Figures& read, double& archiveMiB) {
  zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, nullptr);
  zip_source_keep(memory);
  compress = Measure([&] {
    zip_t* za = zip_open_from_source(memory, ZIP_TRUNCATE, nullptr);
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(za, "Events", src, 0);
    if (password) zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, kPassword);
    if (zip_close(za) != 0) std::printf("ceiling: zip_close failed\n");
  });
  zip_stat_t st;
  zip_source_stat(memory, &st);
  archiveMiB = static_cast<double>(st.size) / (1 << 20);
  read = Measure([&] {
    zip_t* za = zip_open_from_source(memory, ZIP_RDONLY, nullptr);
    zip_file_t* file = zip_fopen_index_encrypted(za, 0, 0, password ? kPassword : nullptr);
    std::string back;
    std::vector<char> chunk(64 * 1024);
    for (zip_int64_t n; (n = zip_fread(file, chunk.data(), chunk.size())) > 0;) back.append(chunk.data(), static_cast<size_t>(n));
    zip_fclose(file);
    if (back != bytes) std::printf("ceiling: read back differs\n");
    zip_source_keep(memory);
    zip_discard(za);
  });
  zip_source_free(memory);
}

void Run(TBackupMgrThread& manager, bool accounts, const fs::path& folder) {
  const char* what = accounts ? "100,000 accounts" : "50,000 events (1 in 10 with 4,000-byte video description)";
  std::printf("\n%s\n", what);
  auto source = std::make_shared<TBackupRestoreJob>();
  source->JobTag = accounts ? brjtBackupAccounts : brjtBackupEvents;
  const auto made = Clock::now();
  for (int i = 0; i < (accounts ? kAccounts : kEvents); ++i) {
    if (accounts)
      source->Accounts.Add(BenchAccount(i));
    else
      source->Events.Add(BenchEvent(i));
  }
  std::printf("  objects made in %.2f s\n", Seconds(made));

  foundation::TMemoryStream objectFile;
  const Figures write = Measure([&] { source->SaveObjectFile(objectFile); });
  const std::string bytes = objectFile.Bytes();
  objectFile.Clear();
  std::printf("  %-34s %8.3f s %8.1f MiB peak   object file %.1f MiB\n", "ceiling: object file alone", write.seconds,
              write.peakMiB, static_cast<double>(bytes.size()) / (1 << 20));

  for (const bool password : {false, true}) {
    Figures compress, read;
    double zipMiB = 0;
    ZipCeiling(bytes, password, compress, read, zipMiB);
    std::printf("  %-34s %8.3f s %8.1f MiB peak   archive %.1f MiB\n",
                password ? "ceiling: libzip compress, AES-256" : "ceiling: libzip compress", compress.seconds,
                compress.peakMiB, zipMiB);
    std::printf("  %-34s %8.3f s %8.1f MiB peak\n", password ? "ceiling: libzip read back, AES-256" : "ceiling: libzip read back",
                read.seconds, read.peakMiB);

    // The backup job runs on the manager's thread over the source job's objects.
    const std::string name = (folder / (std::string(accounts ? "accounts" : "events") + (password ? "-pw" : ""))).string();
    source->ZipFileName = name;
    source->ZipFilePassword = password ? kPassword : "";
    auto job = std::make_shared<TBackupRestoreJob>();
    job->JobTag = source->JobTag;
    job->ZipFileName = name;
    job->ZipFilePassword = source->ZipFilePassword;
    if (accounts)
      job->Accounts.Assign(&source->Accounts);
    else
      job->Events.Assign(&source->Events);
    platform::ThreadMessage done;
    const Figures backup = Measure([&] {
      manager.JobList().Add(job);
      manager.JobRequest.Set();
      done = WaitForMessage();
    });
    struct stat st {};
    stat((name + ".zip").c_str(), &st);
    std::printf("  %-34s %8.3f s %8.1f MiB peak   archive %.1f MiB, result %08X\n",
                password ? "backup job, password" : "backup job", backup.seconds, backup.peakMiB,
                static_cast<double>(st.st_size) / (1 << 20), static_cast<unsigned>(done.wParam));
    manager.JobList().Remove(job.get());
    job.reset();

    // The restore job beside libzip reading the same archive file, in rounds that take turns.
    std::vector<double> restoreSeconds, readSeconds;
    Figures back;
    int objects = 0;
    for (int round = 0; round < kRounds; ++round) {
      readSeconds.push_back(ReadArchive(name + ".zip", source->ObjectFileName(), password).seconds);
      auto restore = std::make_shared<TBackupRestoreJob>();
      restore->JobTag = accounts ? brjtRestoreAccounts : brjtRestoreEvents;
      restore->ZipFileName = name + ".zip";
      restore->ZipFilePassword = password ? kPassword : "";
      back = Measure([&] {
        manager.JobList().Add(restore);
        manager.JobRequest.Set();
        done = WaitForMessage();
      });
      restoreSeconds.push_back(back.seconds);
      objects = restore->ObjectCount();
      manager.JobList().Remove(restore.get());
    }
    const double readMedian = Median(readSeconds), restoreMedian = Median(restoreSeconds);
    std::printf("  %-34s %8.3f s (median of %d)\n", password ? "ceiling: archive file read, AES-256" : "ceiling: archive file read",
                readMedian, kRounds);
    std::printf("  %-34s %8.3f s %8.1f MiB peak   %d objects, result %08X, %.2f times the archive read\n",
                password ? "restore job, password" : "restore job", restoreMedian, back.peakMiB, objects,
                static_cast<unsigned>(done.wParam), restoreMedian / readMedian);
  }
}

}  // namespace

int main() {
  platform::EnsureMessageQueue();
  const fs::path folder = fs::temp_directory_path() / ("backup_bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  {
    TBackupMgrThread manager(platform::CurrentThreadId());
    std::printf("backup_bench: job time from request to completion message; peak = memory the step added\n");
    Run(manager, false, folder);
    Run(manager, true, folder);
  }
  fs::remove_all(folder);
  return 0;
}
