/*
 * Loads the four codes from an ini file into one process-wide slot and hands them out by
 * reference. The slot is filled whether or not the read succeeds, so a missing file is not tried
 * again on later access. Only another InitPanelDefaults call reads again.
 */
#include "panel/options/panel_defaults.h"

#include "foundation/application_environment.h"
#include "foundation/helpers.h"
#include "foundation/mem_ini_stream.h"
#include "foundation/streams.h"
#include "platform/folders.h"

#include <filesystem>
#include <optional>

namespace panel {

namespace {

// An empty optional means not read yet, which differs from read with empty codes.
std::optional<TPanelDefaults>& Current() {
  static std::optional<TPanelDefaults> defaults;
  return defaults;
}

}  // namespace

std::string PanelDefaultsFileName() {
  // The start-flags file lies in the same settings folder.
  return (std::filesystem::path(foundation::StartFlagsFileName()).parent_path() / kPanelDefaultsFile).string();
}

bool ReadPanelDefaults(const std::string& FileName, TPanelDefaults& out) {
  out = TPanelDefaults{};
  try {
    if (!platform::FileExists(FileName)) return false;
    foundation::TMemoryStream stream;
    if (!stream.LoadFromFile(FileName)) return false;
    foundation::TMemIniStream ini(&stream);
    if (!ini.SectionExists(kPanelDefaultsSection)) return false;
    out.InstallerCode = ini.ReadString(kPanelDefaultsSection, "InstallerCode", "");
    out.PanelID = ini.ReadString(kPanelDefaultsSection, "PanelID", "");
    out.PCPassword = ini.ReadString(kPanelDefaultsSection, "PCPassword", "");
    out.KvixTCP_IPPassword = ini.ReadString(kPanelDefaultsSection, "KvixTCP_IPPassword", "");
    return true;
  } catch (const std::exception&) {
    // An exception can come after some codes were read, so all are cleared and the caller gets no
    // partial set.
    out = TPanelDefaults{};
    return false;
  }
}

void InitPanelDefaults() { InitPanelDefaults(PanelDefaultsFileName()); }

void InitPanelDefaults(const std::string& FileName) {
  TPanelDefaults defaults;
  if (!ReadPanelDefaults(FileName, defaults))
    foundation::DebugOutput("Warning: no panel defaults in " + FileName +
                            "; new panel settings start with empty codes");
  // A later call assigns into the same object, so references from PanelDefaults() stay valid but
  // show the new codes.
  Current() = std::move(defaults);
}

const TPanelDefaults& PanelDefaults() {
  if (!Current()) InitPanelDefaults();
  return *Current();
}

}  // namespace panel
