#include "receiver/eventlog/event_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/records/account_text.h"
#include "foundation/helpers.h"
#include "platform/waitable.h"
#include "receiver/eventlog/event_log_format.h"

namespace receiver {

namespace {

struct TPendingRow {
  std::string AccountNo;  // checked by IsLoggableAccountNo
  std::string Row;        // without its line end
};

// What the writer thread is told; copied out at the start of every pass.
struct TLogSettings {
  std::string Directory;  // without a trailing '/'
  bool Enabled = true;
  periodType Frequency = Daily;
  int64_t MaxSize = 1024000;
};

// An open file of an account, appended to with one write per row.
struct TWriter {
  int Fd = -1;
  std::string FileName;
  int64_t Size = 0;
  uint64_t LastUse = 0;  // the writer's use count when this file was last written
  ~TWriter() {
    if (Fd >= 0) ::close(Fd);
  }
};

struct TRetry {
  int Tries = 0;
  uint64_t DueMs = 0;  // monotonic
};

std::string ErrnoText(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  return slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
}

// A new file is needed when the writer's folder is not the target folder (when one is
// given), or when the size has reached the maximum (0: no maximum).
bool NeedNewFile(const std::string& FileName, int64_t Size, const std::string& Folder,
                 int64_t MaxSize) {
  if (!Folder.empty() && FolderOf(FileName) != Folder) return true;
  return MaxSize != 0 && Size >= MaxSize;
}

// One level: the parent must exist. True when the folder exists afterwards.
bool MakeFolder(const std::string& Path, std::string& Error) {
  if (::mkdir(Path.c_str(), 0755) == 0) return true;
  const int error = errno;
  struct stat st;
  if (error == EEXIST && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  Error = "cannot create the folder " + Path + ": " + ErrnoText(error == EEXIST ? ENOTDIR : error);
  return false;
}

// The account's file in the folder whose name is greatest in ordinal comparison, with its
// size. Folders do not count.
bool FindNewestFile(const std::string& Folder, const std::string& AccountNo, std::string& Path,
                    int64_t& Size) {
  DIR* dir = ::opendir(Folder.c_str());
  if (!dir) return false;
  const std::string prefix = EventLogFilePrefix(AccountNo);
  std::string newest;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() <= prefix.size() + 4 || !name.starts_with(prefix) || !name.ends_with(".csv"))
      continue;
    if (name <= std::string_view(newest)) continue;
    struct stat st;
    if (::stat((Folder + std::string(name)).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    newest = name;
    Size = st.st_size;
  }
  ::closedir(dir);
  if (newest.empty()) return false;
  Path = Folder + newest;
  return true;
}

bool WriteAll(int Fd, const std::string& Data) {
  size_t done = 0;
  while (done < Data.size()) {
    const ssize_t n = ::write(Fd, Data.data() + done, Data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

class TEventLogger::TEventLoggerThread {
 public:
  TEventLoggerThread() : FThread([this] { Execute(); }) {}
  ~TEventLoggerThread() { Stop(); }

  // ---- Called by the logger's users (any thread) ----

  void Stop() {
    {
      std::lock_guard lock(EventLoggerLock);
      FStopped = true;
    }
    FTerminated = true;
    CloseEvent.Set();
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
  }

  void SetAccountLookup(TEventLogAccountLookup Lookup) {
    auto shared = Lookup ? std::make_shared<const TEventLogAccountLookup>(std::move(Lookup)) : nullptr;
    std::lock_guard lock(EventLoggerLock);
    FLookup = std::move(shared);
  }

  void SaveEvent(const THVXReceiverEvent& Event) {
    std::shared_ptr<const TEventLogAccountLookup> lookup;
    {
      std::lock_guard lock(EventLoggerLock);
      if (FStopped || !FSettings.Enabled) return;
      lookup = FLookup;
    }
    if (!lookup) return;
    const std::optional<TEventLogAccount> account = (*lookup)(Event.EventAccountId);
    if (!account || !account->LogToFile) return;
    const std::string& accountNo = Event.EventRecord.EventAccountNo;
    if (!IsLoggableAccountNo(accountNo)) {
      // The text is the panel's; it is not repeated here.
      foundation::DebugOutput("Event log: event " + std::to_string(Event.EventId) + " of account " +
                              account->AccountNo +
                              " not logged: its account number is not 1 to 16 letters and digits");
      return;
    }
    TPendingRow row{accountNo, EventLogRow(Event)};
    std::lock_guard lock(EventLoggerLock);
    if (FStopped || !FSettings.Enabled) return;
    if (FInList.size() >= kEventLogMaxQueuedRows) {
      FInList.pop_front();
      ++FDroppedFull;
    }
    FInList.push_back(std::move(row));
    DataReady.Set();
  }

  void FreeAccountFileEvents(const std::string& AccountNo) {
    std::lock_guard lock(EventLoggerLock);
    std::erase_if(FInList, [&](const TPendingRow& row) { return row.AccountNo == AccountNo; });
    FCloseRequests.push_back(AccountNo);
    DataReady.Set();
  }

  template <class Change>
  void ChangeSettings(Change&& change) {
    std::lock_guard lock(EventLoggerLock);
    change(FSettings);
    ++FSettingsVersion;
    DataReady.Set();
  }

  bool Enabled() const {
    std::lock_guard lock(EventLoggerLock);
    return FSettings.Enabled;
  }

  size_t QueuedRows() const {
    std::lock_guard lock(EventLoggerLock);
    return FInList.size();
  }

  bool WaitUntilWritten(uint32_t TimeoutMs) {
    std::unique_lock lock(EventLoggerLock);
    return FProgress.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] {
      return FStopped ||
             (FInList.empty() && FCloseRequests.empty() && !FPassRunning &&
              FAppliedVersion == FSettingsVersion);
    });
  }

  void SetClock(std::function<platform::DateTime()> Clock) {
    std::lock_guard lock(EventLoggerLock);
    FClock = std::move(Clock);
  }

  void SetRetryDelays(uint32_t FirstMs, uint32_t MaxMs) {
    std::lock_guard lock(EventLoggerLock);
    FRetryFirstMs = std::max<uint32_t>(FirstMs, 1);
    FRetryMaxMs = std::max(MaxMs, FRetryFirstMs);
  }

  void SetMaxOpenFiles(size_t Count) { FMaxOpenFiles = std::max<size_t>(Count, 1); }

 private:
  // ---- The writer thread ----

  void Execute() {
    const std::array<platform::Waitable*, 3> handles{&CloseEvent, &DataReady, &RetryTimer};
    for (;;) {
      const uint32_t which = platform::WaitForMultipleObjects(handles, platform::kInfinite);
      if (which != 1 && which != 2) break;  // CloseEvent, or a failed wait
      try {
        WritePendingEvents();
      } catch (const std::exception& e) {
        foundation::DebugOutput(std::string("Event log: ") + e.what());
        EndFailedPass();
      } catch (...) {
        foundation::DebugOutput("Event log: unknown error");
        EndFailedPass();
      }
      std::this_thread::yield();
    }
    RetryTimer.Cancel();
    {
      std::lock_guard lock(EventLoggerLock);
      FStopped = true;
      FInList.clear();
      FCloseRequests.clear();
      FPassRunning = false;
    }
    FProgress.notify_all();
    FEventFilesDic.clear();
  }

  // A pass that ended by an error outside a row's write (no memory): its rows are lost,
  // the next rows are written.
  void EndFailedPass() {
    {
      std::lock_guard lock(EventLoggerLock);
      FPassRunning = false;
    }
    FProgress.notify_all();
  }

  void WritePendingEvents() {
    TLogSettings settings;
    uint64_t version;
    std::vector<std::string> closes;
    uint64_t droppedFull;
    std::deque<TPendingRow> batch;
    std::function<platform::DateTime()> clock;
    uint32_t retryFirstMs, retryMaxMs;
    {
      std::lock_guard lock(EventLoggerLock);
      DataReady.Reset();
      settings = FSettings;
      version = FSettingsVersion;
      closes.swap(FCloseRequests);
      droppedFull = std::exchange(FDroppedFull, 0);
      clock = FClock;
      retryFirstMs = FRetryFirstMs;
      retryMaxMs = FRetryMaxMs;
      if (settings.Enabled) TakeRows(batch);
      FPassRunning = true;
    }
    if (droppedFull > 0)
      foundation::DebugOutput("Event log: the queue was full; " + std::to_string(droppedFull) +
                              " oldest rows dropped");
    for (const std::string& accountNo : closes) {
      FEventFilesDic.erase(accountNo);
      FRetries.erase(accountNo);
    }
    if (!settings.Enabled) FEventFilesDic.clear();
    if (!clock) clock = platform::Now;

    std::unordered_set<std::string> failed;  // accounts whose row failed in this pass
    std::vector<TPendingRow> putBack;
    for (TPendingRow& row : batch) {
      if (FTerminated) break;
      if (failed.contains(row.AccountNo)) {
        putBack.push_back(std::move(row));
        continue;
      }
      std::string error;
      bool written = false;
      try {
        written = WriteRow(row, settings, clock, error);
      } catch (const std::exception& e) {
        error = e.what();
      }
      if (written) {
        FRetries.erase(row.AccountNo);
        continue;
      }
      TRetry& retry = FRetries[row.AccountNo];
      ++retry.Tries;
      if (retry.Tries >= kEventLogMaxTries) {
        foundation::DebugOutput("Event log: a row of account " + row.AccountNo + " dropped after " +
                                std::to_string(retry.Tries) + " failed tries: " + error);
        FRetries.erase(row.AccountNo);  // the rows behind it get their own tries
        continue;
      }
      const int shift = std::min(retry.Tries - 1, 16);
      const uint64_t delay = std::min<uint64_t>(uint64_t{retryFirstMs} << shift, retryMaxMs);
      retry.DueMs = platform::MonotonicMilliseconds() + delay;
      foundation::DebugOutput("Event log: " + error + " (try " + std::to_string(retry.Tries) +
                              ", again in " + std::to_string(delay) + " ms)");
      failed.insert(row.AccountNo);
      putBack.push_back(std::move(row));
    }

    // An account that was due at the take and has not failed again has no row left
    // waiting (its rows were all in this batch).
    std::erase_if(FRetries, [&](const auto& entry) { return entry.second.DueMs <= FTakeTimeMs; });
    {
      std::lock_guard lock(EventLoggerLock);
      if (!FStopped) PutBack(putBack);
      FAppliedVersion = version;
      FPassRunning = false;
    }
    FProgress.notify_all();
    if (settings.Enabled)
      ArmRetryTimer();
    else
      RetryTimer.Cancel();
  }

  // Under the lock: every row, except those of an account that waits for its next try.
  void TakeRows(std::deque<TPendingRow>& Batch) {
    const uint64_t now = platform::MonotonicMilliseconds();
    FTakeTimeMs = now;
    auto waiting = [&](const TPendingRow& row) {
      const auto it = FRetries.find(row.AccountNo);
      return it != FRetries.end() && it->second.DueMs > now;
    };
    const bool anyWaiting =
        std::any_of(FRetries.begin(), FRetries.end(), [&](const auto& r) { return r.second.DueMs > now; });
    if (!anyWaiting) {
      Batch.swap(FInList);
      return;
    }
    std::deque<TPendingRow> kept;
    for (TPendingRow& row : FInList) {
      if (waiting(row))
        kept.push_back(std::move(row));
      else
        Batch.push_back(std::move(row));
    }
    FInList.swap(kept);
  }

  // Under the lock: rows that failed go back to the head of the queue, older than anything
  // queued meanwhile; not those of an account freed meanwhile.
  void PutBack(std::vector<TPendingRow>& Rows) {
    if (Rows.empty()) return;
    std::erase_if(Rows, [&](const TPendingRow& row) {
      return std::find(FCloseRequests.begin(), FCloseRequests.end(), row.AccountNo) !=
             FCloseRequests.end();
    });
    FInList.insert(FInList.begin(), std::make_move_iterator(Rows.begin()),
                   std::make_move_iterator(Rows.end()));
    while (FInList.size() > kEventLogMaxQueuedRows) {
      FInList.pop_front();
      ++FDroppedFull;
    }
  }

  void ArmRetryTimer() {
    uint64_t earliest = 0;
    for (const auto& [accountNo, retry] : FRetries)
      if (earliest == 0 || retry.DueMs < earliest) earliest = retry.DueMs;
    if (earliest == 0) {
      RetryTimer.Cancel();
      return;
    }
    const uint64_t now = platform::MonotonicMilliseconds();
    const uint64_t delayMs = earliest > now ? earliest - now : 0;
    RetryTimer.Set(static_cast<int64_t>(std::max<uint64_t>(delayMs, 1) * 10000));
  }

  bool WriteRow(const TPendingRow& Row, const TLogSettings& Settings,
                const std::function<platform::DateTime()>& Clock, std::string& Error) {
    bool isNew = false;
    TWriter* writer = GetWriter(Row.AccountNo, Settings, Clock, isNew, Error);
    if (!writer) return false;
    std::string data;
    data.reserve(kEventLogHeader.size() + Row.Row.size() + 4);
    if (isNew) {
      data += kEventLogHeader;
      data += kEventLogLineEnd;
    }
    data += Row.Row;
    data += kEventLogLineEnd;
    if (!WriteAll(writer->Fd, data)) {
      Error = "cannot write " + writer->FileName + ": " + ErrnoText(errno);
      // A part of a row would run into the next one: cut it off (best effort; the file is
      // opened again for the next try).
      const int truncated = ::ftruncate(writer->Fd, writer->Size);
      static_cast<void>(truncated);
      FEventFilesDic.erase(Row.AccountNo);
      return false;
    }
    writer->Size += static_cast<int64_t>(data.size());
    return true;
  }

  // Every logging account keeps its file open, but a station has more accounts than a
  // process may hold files: past FMaxOpenFiles the file written longest ago is closed. It is
  // found again as the account's newest file when its next row comes, so nothing is lost.
  void CloseLeastRecentlyUsed() {
    while (FEventFilesDic.size() >= FMaxOpenFiles) {
      auto oldest = FEventFilesDic.begin();
      for (auto it = FEventFilesDic.begin(); it != FEventFilesDic.end(); ++it)
        if (it->second->LastUse < oldest->second->LastUse) oldest = it;
      FEventFilesDic.erase(oldest);
    }
  }

  TWriter* GetWriter(const std::string& AccountNo, const TLogSettings& Settings,
                     const std::function<platform::DateTime()>& Clock, bool& IsNew,
                     std::string& Error) {
    if (Settings.Directory.empty()) {
      Error = "no event log folder is set";
      return nullptr;
    }
    const platform::DateTime now = Clock();
    const std::string target = Settings.Directory + EventLogPeriodFolder(Settings.Frequency, now);
    IsNew = false;
    if (const auto it = FEventFilesDic.find(AccountNo); it != FEventFilesDic.end()) {
      if (!NeedNewFile(it->second->FileName, it->second->Size, target, Settings.MaxSize)) {
        it->second->LastUse = ++FUseCount;
        return it->second.get();
      }
      FEventFilesDic.erase(it);
      IsNew = true;
    }
    if (!MakeFolder(Settings.Directory, Error) || !MakeFolder(target, Error)) return nullptr;
    CloseLeastRecentlyUsed();

    auto writer = std::make_unique<TWriter>();
    std::string path;
    int64_t size = 0;
    if (!IsNew && FindNewestFile(target, AccountNo, path, size) &&
        !NeedNewFile(path, size, std::string(), Settings.MaxSize)) {
      writer->Fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (writer->Fd < 0) {
        Error = "cannot open " + path + ": " + ErrnoText(errno);
        return nullptr;
      }
      // A file left empty by a failed first write still gets its header.
      IsNew = size == 0;
    } else {
      // A new file; another one made in the same second keeps its name and gets an ordinal.
      IsNew = true;
      for (int ordinal = 0;; ++ordinal) {
        path = target + EventLogFileName(AccountNo, now, ordinal);
        writer->Fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (writer->Fd >= 0) break;
        const int error = errno;
        struct stat st;
        if (error == EEXIST && ordinal < 1000 && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
          continue;
        Error = "cannot create " + path + ": " + ErrnoText(error);
        return nullptr;
      }
      size = 0;
    }
    writer->FileName = path;
    writer->Size = size;
    writer->LastUse = ++FUseCount;
    TWriter* result = writer.get();
    FEventFilesDic[AccountNo] = std::move(writer);
    return result;
  }

 public:
  // Guards the queue, the close requests, the handed-over settings, the lookup and the
  // test hooks; never held while writing or while the lookup runs.
  mutable std::mutex EventLoggerLock;

 private:
  std::condition_variable FProgress;  // a pass ended, or the thread did
  TLogSettings FSettings;
  uint64_t FSettingsVersion = 0, FAppliedVersion = 0;
  std::deque<TPendingRow> FInList;
  std::vector<std::string> FCloseRequests;
  uint64_t FDroppedFull = 0;
  bool FPassRunning = false;
  bool FStopped = false;
  std::shared_ptr<const TEventLogAccountLookup> FLookup;
  std::function<platform::DateTime()> FClock;
  uint32_t FRetryFirstMs = 1000, FRetryMaxMs = 60000;

  // The writer thread's own.
  std::unordered_map<std::string, std::unique_ptr<TWriter>> FEventFilesDic;
  // Writer thread only, apart from the test setter before the first row.
  std::atomic<size_t> FMaxOpenFiles{256};
  uint64_t FUseCount = 0;
  std::unordered_map<std::string, TRetry> FRetries;
  uint64_t FTakeTimeMs = 0;
  std::atomic<bool> FTerminated{false};

  platform::Event CloseEvent{true, false};
  platform::Event DataReady{true, false};
  platform::WaitableTimer RetryTimer{false};
  std::thread FThread;  // last: it starts once everything above exists
};

// ---- TEventLogger -------------------------------------------------------------------------

TEventLogger::TEventLogger() : FThread(std::make_unique<TEventLoggerThread>()) {}

TEventLogger::~TEventLogger() { Stop(); }

void TEventLogger::InitFromSettings(const THVXReceiverSettings& Settings) {
  const bool enabled = Settings.EventToFileEnabled;
  const std::string folder = Settings.EventToFileFolder;
  const periodType frequency = Settings.EventToFileFrequency;
  const int32_t maxSize = Settings.EventToFileMaxSize;
  SetEnabled(enabled);
  SetDirectory(folder);
  SetFrequency(frequency);
  SetMaxSize(maxSize);
}

void TEventLogger::SetAccountLookup(TEventLogAccountLookup Lookup) {
  FThread->SetAccountLookup(std::move(Lookup));
}

void TEventLogger::SaveEvent(const THVXReceiverEvent& Event) { FThread->SaveEvent(Event); }

void TEventLogger::FreeAccountFileEvents(const std::string& AccountNo) {
  FThread->FreeAccountFileEvents(AccountNo);
}

void TEventLogger::FreeAccountFileEvents_ms(foundation::TStream* AccountNo) {
  FreeAccountFileEvents(AccountNoStreamToStr(AccountNo).substr(0, 4));
}

void TEventLogger::SetEnabled(bool Value) {
  if (Value == Enabled()) return;
  FThread->ChangeSettings([&](TLogSettings& s) { s.Enabled = Value; });
}

bool TEventLogger::Enabled() const { return FThread->Enabled(); }

void TEventLogger::SetDirectory(const std::string& Folder) {
  std::string folder = Folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  FThread->ChangeSettings([&](TLogSettings& s) { s.Directory = folder; });
}

void TEventLogger::SetFrequency(periodType Value) {
  FThread->ChangeSettings([&](TLogSettings& s) { s.Frequency = Value; });
}

void TEventLogger::SetMaxSize(int32_t Value) {
  FThread->ChangeSettings([&](TLogSettings& s) { s.MaxSize = std::max<int32_t>(Value, 0); });
}

void TEventLogger::Stop() { FThread->Stop(); }

size_t TEventLogger::QueuedRows() const { return FThread->QueuedRows(); }

bool TEventLogger::WaitUntilWritten(uint32_t TimeoutMs) { return FThread->WaitUntilWritten(TimeoutMs); }

void TEventLogger::SetClockForTesting(std::function<platform::DateTime()> Clock) {
  FThread->SetClock(std::move(Clock));
}

void TEventLogger::SetRetryDelaysForTesting(uint32_t FirstMs, uint32_t MaxMs) {
  FThread->SetRetryDelays(FirstMs, MaxMs);
}

void TEventLogger::SetMaxOpenFilesForTesting(size_t Count) { FThread->SetMaxOpenFiles(Count); }

// ---- The process-wide logger ---------------------------------------------------------------

namespace {
std::mutex gLoggerGuard;
std::unique_ptr<TEventLogger> gEventLogger;  // freed at exit only when the program did not
}  // namespace

TEventLogger& GetEventLogger() {
  std::lock_guard lock(gLoggerGuard);
  if (!gEventLogger) gEventLogger = std::make_unique<TEventLogger>();
  return *gEventLogger;
}

void FreeEventLogger() {
  std::unique_ptr<TEventLogger> logger;
  {
    std::lock_guard lock(gLoggerGuard);
    logger = std::move(gEventLogger);
  }
  logger.reset();  // stops and joins the thread
}

}  // namespace receiver
