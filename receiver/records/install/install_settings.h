// The installation step of the receiver's settings: a new installation's settings file gets
// the factory passwords of the panel IP modules (enciphered under the installation's key)
// and its own receiver password. Run by the installer's program after "Data.cfg" exists.
#pragma once

#include <string>

namespace receiver {

// The factory IP passwords the panel modules leave the factory with: most modules, and
// the module product ids 75, 120, 121 and 45397. Only the installation step holds them.
inline constexpr const char* kFactoryPanelIPPassword = "mirtole";
inline constexpr const char* kFactoryPanelIPPassword2 = "qelmo";

// Reads the settings file of the installation whose "Data.cfg" lies in DataFolder (a
// missing file reads as the defaults), stores the factory passwords where none is stored
// yet and writes the file. False (with a line on standard error, never a secret) when the
// folder, the key file or the settings file cannot be made or written.
bool InstallReceiverSettingsDefaults(const std::string& DataFolder);

}  // namespace receiver
