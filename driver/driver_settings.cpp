#include "driver/driver_settings.h"

#include <atomic>
#include <mutex>

#include "platform/folders.h"

namespace hvnet {

namespace {

struct LibrarySettings {
  // Guards the texts and records below.
  std::mutex lock;
  TMemoryLogParameters memoryLog{};
  TFileLogParameters fileLog{};
  std::string fileLogFolder;
  std::string accountFilePath = DefaultAccountFilePath();
};

// The memory log's Enable byte, changed under the settings' lock and read on every log line
// without it: apart from them, so that a line not written costs no look at whether the
// settings were made yet.
std::atomic<bool> gMemoryLogEnabled{false};

LibrarySettings& Settings() {
  static LibrarySettings settings;
  return settings;
}

// Set up once per load of the library, like the unit's own start-up.
[[maybe_unused]] const bool kLoaded = (Settings(), true);

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

void ResetLibrarySettings() {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  s.memoryLog = {};
  gMemoryLogEnabled.store(false);
  s.fileLog = {};
  s.fileLogFolder.clear();
  s.accountFilePath = DefaultAccountFilePath();
}

void SetMemoryLogParameters(const TMemoryLogParameters& params) {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  s.memoryLog = params;
  gMemoryLogEnabled.store(params.CommonLogParams.Enable != 0);
}

TMemoryLogParameters MemoryLogParameters() {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  return s.memoryLog;
}

bool MemoryLogEnabled() { return gMemoryLogEnabled.load(); }

void SetFileLogSettings(const TFileLogParameters& params, std::string folder) {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  s.fileLog = params;
  s.fileLogFolder = std::move(folder);
}

TFileLogParameters FileLogParameters() {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  return s.fileLog;
}

std::string FileLogFolder() {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  return s.fileLogFolder;
}

void SetAccountFilePath(std::string path) {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  s.accountFilePath = std::move(path);
}

std::string StoredAccountFilePath() {
  auto& s = Settings();
  std::lock_guard guard(s.lock);
  return s.accountFilePath;
}

std::string DefaultAccountFilePath() { return platform::ExecutableFolder() + "HVNET.acc"; }

}  // namespace hvnet

std::string GetAccountFilePath() {
  std::string stored = hvnet::StoredAccountFilePath();
  size_t first = 0;
  size_t last = stored.size();
  while (first < last && hvnet::IsBlank(stored[first])) ++first;
  while (last > first && hvnet::IsBlank(stored[last - 1])) --last;
  if (first < last) return stored;
  return hvnet::DefaultAccountFilePath();
}
