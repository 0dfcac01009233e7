/*
 * A background thread sleeps until it is told to end, is asked for a clean-up, or its timer fires,
 * and then walks the configured folder tree deleting expired videos. The walk goes through open
 * folder descriptors rather than path strings, handling a folder's own files before its
 * subfolders. Folder and lifetime may change from other threads meanwhile, so one sits behind a
 * lock and the other is atomic. The data module reaches all this only through the slots filled at
 * the end.
 */
#include "receiver/datamodule/file_lifetime_thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/helpers.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

namespace {

constexpr time_t kSecondsPerDay = 24 * 60 * 60;
constexpr int64_t k100nsPerMs = 10000;

void LogLifetime(const std::string& Line) { foundation::DebugOutput("File lifetime: " + Line); }

// ".ts" or ".jpg" as the name's extension, in any letter case.
bool IsVideoFileName(const std::string& Name) {
  const size_t dot = Name.rfind('.');
  // A name such as ".ts" is a hidden file without an extension and does not count, while "clip.TS"
  // does.
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = Name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".ts" || ext == ".jpg";
}

// Cleans the open folder Fd (taken); true when it holds no entries afterwards and a file
// was deleted from it.
bool CleanFolder(int Fd, time_t Now, int32_t Days, int& Deleted) {
  // From here the stream owns Fd and closedir closes it; only when fdopendir fails must it be
  // closed by hand.
  DIR* dir = ::fdopendir(Fd);
  if (dir == nullptr) {
    ::close(Fd);
    return false;
  }
  // Names are collected first, so that nothing is deleted while readdir is still going through the
  // folder.
  std::vector<std::string> files, folders;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode))
      folders.push_back(name);
    else if (S_ISREG(st.st_mode) && IsVideoFileName(name))
      files.push_back(name);
  }
  const int self = ::dirfd(dir);
  bool deletedHere = false;
  for (const std::string& name : files) {
    struct stat st {};
    // Looked at again because the entry may have changed or gone since it was listed.
    if (::fstatat(self, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // Whole days, rounded down: with Days at 30, a file aged 30 days and 23 hours gives 30 and
    // stays; it goes once it is 31 full days old.
    const time_t age = (Now - st.st_mtime) / kSecondsPerDay;
    if (age <= Days) continue;
    if (::unlinkat(self, name.c_str(), 0) == 0) {
      ++Deleted;
      deletedHere = true;
    }
  }
  for (const std::string& name : folders) {
    // O_NOFOLLOW makes this fail if the folder was swapped for a symbolic link after the listing.
    const int child = ::openat(self, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    // A folder emptied by this clean-up goes (only that one, not its parents).
    if (CleanFolder(child, Now, Days, Deleted)) ::unlinkat(self, name.c_str(), AT_REMOVEDIR);
  }
  bool empty = true;
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  // A folder that was empty before stays, as does one that lost only subfolders, since deletedHere
  // is set by file deletions alone.
  return deletedHere && empty;
}

}  // namespace

bool IsCleanUpFolder(const std::string& Folder) {
  namespace fs = std::filesystem;
  if (Folder.empty()) return false;
  std::error_code ec;
  // Resolves links and ".." so that the comparisons below see the real folder; a missing one sets
  // ec.
  const fs::path folder = fs::canonical(fs::path(Folder), ec);
  if (ec || !fs::is_directory(folder, ec)) return false;
  if (folder == folder.root_path()) return false;
  if (folder == "/root" || folder.parent_path() == "/home") return false;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    const fs::path homePath = fs::weakly_canonical(fs::path(home), ec);
    if (!ec && folder == homePath) return false;
  }
  return true;
}

TFileLifeTimeMonitorThread::TFileLifeTimeMonitorThread() = default;

TFileLifeTimeMonitorThread::~TFileLifeTimeMonitorThread() { Stop(); }

void TFileLifeTimeMonitorThread::Start() {
  if (FThread.joinable()) return;
  // Clears a stop request left by an earlier Stop, or the new thread would end at its first wait.
  FTerminateEvent.Reset();
  FThread = std::thread([this] { Execute(); });
}

void TFileLifeTimeMonitorThread::Stop() {
  if (!FThread.joinable()) return;
  FTerminateEvent.Set();
  // The terminate event is looked at only between clean-ups, so this waits for a running one to
  // finish.
  FThread.join();
}

void TFileLifeTimeMonitorThread::CleanUpFileNow() { FProcessEvent.Set(); }

std::string TFileLifeTimeMonitorThread::FileDir() const {
  std::lock_guard lock(FLock);
  return FFileDir;
}

void TFileLifeTimeMonitorThread::SetFileDir(const std::string& Value) {
  std::lock_guard lock(FLock);
  FFileDir = Value;
}

int TFileLifeTimeMonitorThread::CleanUp(time_t Now) {
  const std::string folder = FileDir();
  const int32_t days = FileLifetimeinDays.load();
  if (days < 1 || !IsCleanUpFolder(folder)) return 0;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int deleted = 0;
  CleanFolder(fd, Now, days, deleted);
  return deleted;
}

void TFileLifeTimeMonitorThread::Execute() {
  // 43,200,000 ms times 10,000 is 432,000,000,000 units, too large for 32 bits.
  FWaitTimer.Set(static_cast<int64_t>(kCleanUpIntervalMs) * k100nsPerMs);
  // The positions are the values tested below: 0 ends the thread, 1 is a request, 2 the timer.
  std::array<platform::Waitable*, 3> handles{&FTerminateEvent, &FProcessEvent, &FWaitTimer};
  for (;;) {
    const uint32_t woke = platform::WaitForMultipleObjects(handles, platform::kInfinite);
    if (woke == 0 || woke == platform::kWaitFailed) break;
    // Reset before the work, so that a request made during the clean-up starts another one.
    if (woke == 1) FProcessEvent.Reset();
    try {
      const int deleted = CleanUp(time(nullptr));
      if (deleted > 0) LogLifetime(std::to_string(deleted) + " expired video files deleted");
    } catch (const std::exception& e) {
      LogLifetime(std::string("the clean-up failed: ") + e.what());
    }
    // The next one 12 hours after this one.
    FWaitTimer.Set(static_cast<int64_t>(kCleanUpIntervalMs) * k100nsPerMs);
    // Failed clean-ups and those that had nothing to do count too.
    CleanUpCount.fetch_add(1);
  }
  FWaitTimer.Cancel();
}

void ConnectFileLifeTimeThread(TDMHalvionReceiver& DM) {
  auto holder = std::make_shared<std::unique_ptr<TFileLifeTimeMonitorThread>>();
  DM.Slots.CreateFileLifeTimeThread = [holder](TDMHalvionReceiver&) {
    *holder = std::make_unique<TFileLifeTimeMonitorThread>();
  };
  DM.Slots.ConfigureFileLifeTime = [holder](TDMHalvionReceiver& Module) {
    if (!*holder) return;
    // The values go in before Start, so the first clean-up uses them; on later calls the running
    // thread picks them up through the request.
    const THVXReceiverSettings& s = *Module.HVXReceiverSettings();
    (*holder)->FileLifetimeinDays = s.VideoFileLifetimeinDays;
    (*holder)->SetFileDir(s.VideoDownloadLocation);
    (*holder)->Start();
    (*holder)->CleanUpFileNow();
  };
  DM.Slots.CleanUpVideoFiles = [holder](TDMHalvionReceiver&) {
    if (*holder) (*holder)->CleanUpFileNow();
  };
  DM.Slots.StopFileLifeTimeThread = [holder] { holder->reset(); };
}

}  // namespace receiver
