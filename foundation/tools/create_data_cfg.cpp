// Writes the installation's "Data.cfg" with a new installation GUID when it is missing,
// and the administrator's first user name and password when the file lacks them, as the
// installer does (the file is then mode 0600). The folder is the installation data folder (HRVS_DATA_DIR, else
// share/hrvs7 beside the program's bin folder) unless one is given.
//
// The password is drawn at random for this installation and printed once, here: an
// installation without a display has no other way to learn it, and no two installations
// share it (so it also logs in from the central station, which a well-known one never does).
#include <cstdio>
#include <string>

#include "foundation/application_environment.h"
#include "foundation/language_fonts.h"

namespace {

constexpr const char* kInstallerAdminUserName = "admin";

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : foundation::InstallationDataFolder();
  std::string drawn;
  if (!foundation::CreateDataCfgIfMissing(folder) ||
      !foundation::WriteDrawnAdminDefaultsIfMissing(folder, kInstallerAdminUserName, drawn)) {
    std::fprintf(stderr, "hrvs_create_data_cfg: cannot write %s/%s\n", folder.c_str(), foundation::kDataFileName);
    return 1;
  }
  if (!drawn.empty()) {
    std::string name, password;
    foundation::ReadAdminDefaults(folder, name, password);
    std::printf(
        "hrvs_create_data_cfg: the administrator \"%s\" logs in with the password %s\n"
        "  (shown this once; it is kept in %s/%s, section [%s], key %s, readable by this user only)\n",
        name.c_str(), drawn.c_str(), folder.c_str(), foundation::kDataFileName, foundation::kAdminSection,
        foundation::kAdminDefaultPasswordKey);
    std::fflush(stdout);
  }
  return 0;
}
