/*
 * Loads two sections of an INI file into process-wide defaults and hands out copies of them.
 * InitCameraDefaults reads both sections and stores them together under one lock; the two getters
 * call it themselves when nothing has been stored yet. The optional around the camera defaults is
 * the loaded mark for both sets. A failed read also counts as loaded, so the file is not tried
 * again on each call.
 */
#include "panel/modules/camera/camera_defaults.h"

#include "foundation/helpers.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "panel/options/panel_defaults.h"
#include "platform/folders.h"

#include <functional>
#include <mutex>
#include <optional>

namespace panel {

namespace {

// A local static is built on first use and thread-safely, so the lock is ready even for a caller
// that runs during static initialisation.
std::mutex& DefaultsLock() {
  static std::mutex lock;
  return lock;
}

std::optional<TCameraDefaults>& CurrentCameraDefaults() {
  static std::optional<TCameraDefaults> defaults;
  return defaults;
}

TLocatingServiceDefaults& CurrentLocatingServiceDefaults() {
  static TLocatingServiceDefaults defaults;
  return defaults;
}

bool IniFlag(foundation::TMemIniStream& ini, const char* key, bool fallback,
             const char* section = kCameraDefaultsSection) {
  // The fallback serves for a missing key and for unknown text alike: "yes" or "false" under
  // VerifyCertificates leaves the checks on. Just "1" and "0" are understood.
  const std::string text = ini.ReadString(section, key, fallback ? "1" : "0");
  if (text == "1") return true;
  if (text == "0") return false;
  return fallback;
}

// Runs Read over the file's INI text when the file holds Section; false otherwise or when
// reading fails.
bool ReadDefaultsSection(const std::string& FileName, const char* Section,
                         const std::function<void(foundation::TMemIniStream&)>& Read) {
  try {
    if (!platform::FileExists(FileName)) return false;
    foundation::TMemoryStream stream;
    if (!stream.LoadFromFile(FileName)) return false;
    foundation::TMemIniStream ini(&stream);
    // A section that exists but holds no keys still counts as read, with each value at its
    // fallback.
    if (!ini.SectionExists(Section)) return false;
    Read(ini);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool ReadCameraDefaults(const std::string& FileName, TCameraDefaults& out) {
  out = TCameraDefaults{};
  const bool read = ReadDefaultsSection(FileName, kCameraDefaultsSection, [&out](foundation::TMemIniStream& ini) {
    out.DeveloperKey = ini.ReadString(kCameraDefaultsSection, "DeveloperKey", "");
    out.UserCode = ini.ReadString(kCameraDefaultsSection, "UserCode", "");
    out.ServerPassword = ini.ReadString(kCameraDefaultsSection, "ServerPassword", "");
    out.ReceiverPassword = ini.ReadString(kCameraDefaultsSection, "ReceiverPassword", "");
    out.WLan0PassPhrase = ini.ReadString(kCameraDefaultsSection, "WLan0PassPhrase", "");
    out.AllowPlainHTTP = IniFlag(ini, "AllowPlainHTTP", false);
    out.VerifyCertificates = IniFlag(ini, "VerifyCertificates", true);
    out.CAFile = ini.ReadString(kCameraDefaultsSection, "CAFile", "");
  });
  // Read can throw after filling some members, so the start values are put back rather than
  // leaving a half-read set.
  if (!read) out = TCameraDefaults{};
  return read;
}

bool ReadLocatingServiceDefaults(const std::string& FileName, TLocatingServiceDefaults& out) {
  out = TLocatingServiceDefaults{};
  const bool read = ReadDefaultsSection(FileName, kLocatingServiceSection, [&out](foundation::TMemIniStream& ini) {
    const std::string key = ini.ReadString(kLocatingServiceSection, "ApiKey", "");
    const std::string host = ini.ReadString(kLocatingServiceSection, "Host", "");
    // Blanks around the value are cut off, so an entry of blanks alone becomes empty and counts as
    // not configured.
    out.ApiKey = std::string(foundation::TrimBlanks(key));
    out.Host = std::string(foundation::TrimBlanks(host));
    out.AllowPlainHTTP = IniFlag(ini, "AllowPlainHTTP", false, kLocatingServiceSection);
    out.CAFile = ini.ReadString(kLocatingServiceSection, "CAFile", "");
  });
  if (!read) out = TLocatingServiceDefaults{};
  return read;
}

void InitCameraDefaults() { InitCameraDefaults(PanelDefaultsFileName()); }

void InitCameraDefaults(const std::string& FileName) {
  TCameraDefaults defaults;
  if (!ReadCameraDefaults(FileName, defaults))
    foundation::DebugOutput("Warning: no camera defaults in " + FileName +
                            "; camera modules start with empty codes and refuse plain HTTP");
  TLocatingServiceDefaults service;
  // The result is ignored: without the section the service simply stays at its start values.
  ReadLocatingServiceDefaults(FileName, service);
  // Taken after both reads, so other threads don't wait for the disk, and held over both
  // assignments, so no reader sees one set new and the other old.
  std::lock_guard lock(DefaultsLock());
  CurrentCameraDefaults() = std::move(defaults);
  CurrentLocatingServiceDefaults() = std::move(service);
}

TCameraDefaults CameraDefaults() {
  {
    std::lock_guard lock(DefaultsLock());
    if (CurrentCameraDefaults()) return *CurrentCameraDefaults();
  }
  // The block above has released the lock by now; InitCameraDefaults takes the same non-recursive
  // mutex and would deadlock otherwise. Two threads may both get here and read the file twice, and
  // the later result stays. The optional is never emptied again, so the dereference below holds.
  InitCameraDefaults();
  std::lock_guard lock(DefaultsLock());
  return *CurrentCameraDefaults();
}

TLocatingServiceDefaults LocatingServiceDefaults() {
  {
    std::lock_guard lock(DefaultsLock());
    // Tests the camera optional, because the service defaults have no loaded mark of their own.
    if (CurrentCameraDefaults()) return CurrentLocatingServiceDefaults();
  }
  InitCameraDefaults();
  std::lock_guard lock(DefaultsLock());
  return CurrentLocatingServiceDefaults();
}

}  // namespace panel
