// The factory codes that new panel settings and installers start with: the installer code,
// the panel identifier, the PC password and the Kvix TCP/IP password. They are secrets of
// the installation, so none is built into the program: they are read once, at start, from
// the file "PanelDefaults.ini" (section "PanelDefaults", mode 0600, written by the setup) in
// the settings folder, the "Ini" folder of the installation data folder. Without the file
// the codes are empty and one warning line says so. Read-only once read; no code ever goes
// into a log line or an exception text.
#pragma once

#include <string>

namespace panel {

struct TPanelDefaults {
  std::string InstallerCode;
  std::string PanelID;
  std::string PCPassword;
  std::string KvixTCP_IPPassword;
};

inline constexpr const char* kPanelDefaultsFile = "PanelDefaults.ini";
inline constexpr const char* kPanelDefaultsSection = "PanelDefaults";

// The settings folder's "PanelDefaults.ini".
std::string PanelDefaultsFileName();
// The codes in a defaults file; false (and `out` empty) when it is missing or unreadable.
bool ReadPanelDefaults(const std::string& FileName, TPanelDefaults& out);
// Start-up: reads the file (PanelDefaultsFileName() when none is given) into the object that
// PanelDefaults() answers; warns once when it cannot. Call before any panel object is made.
void InitPanelDefaults();
void InitPanelDefaults(const std::string& FileName);
// The codes; read from the settings folder on first use when InitPanelDefaults has not run.
const TPanelDefaults& PanelDefaults();

}  // namespace panel
