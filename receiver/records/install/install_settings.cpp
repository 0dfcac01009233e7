/*
 * Points the program's paths at the given data folder, makes the settings folder, then reads the
 * settings file, fills in whichever panel passwords are empty and writes the file back.
 */
#include "receiver/records/install/install_settings.h"

#include <cstdio>

#include "foundation/application_environment.h"
#include "foundation/language_fonts.h"
#include "platform/folders.h"
#include "receiver/records/receiver_settings.h"

namespace receiver {

bool InstallReceiverSettingsDefaults(const std::string& DataFolder) {
  // The folders the program works them out with, so the defaults written are its own.
  foundation::InitApplicationPaths(foundation::ApplicationEnvironment.ApplicationFileName, DataFolder,
                                   foundation::GetShellFolderPath(foundation::CSIDL_PERSONAL));
  // Read only after InitApplicationPaths, which works this folder out from DataFolder.
  const std::string folder = foundation::ApplicationEnvironment.FolderDocGUIDIni;
  bool made = false;
  try {
    made = platform::ForceFolders(folder);
  } catch (const std::exception&) {
  }
  if (!made) {
    std::fprintf(stderr, "receiver settings: cannot make %s\n", folder.c_str());
    return false;
  }
  THVXReceiverSettings settings;
  settings.IniFileName = folder + kSettingsFileName;
  // A failed read ends the step here, before it has written over the settings file.
  if (settings.ReadFromIniFile("") != 0) return false;
  bool ok = true;
  // Only an empty stored password is replaced, so a second run keeps the ones already there.
  if (settings.StoredPanelIPPassword().Stored.empty()) ok = settings.SetPanelIPPassword(kFactoryPanelIPPassword) && ok;
  if (settings.StoredPanelIPPassword2().Stored.empty())
    ok = settings.SetPanelIPPassword2(kFactoryPanelIPPassword2) && ok;
  if (!ok || settings.WriteToInifile("") != 0) {
    std::fprintf(stderr, "receiver settings: cannot write %s\n", settings.IniFileName.c_str());
    return false;
  }
  return true;
}

}  // namespace receiver
