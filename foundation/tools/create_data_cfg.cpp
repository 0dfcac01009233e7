// Writes the installation's "Data.cfg" with a new installation GUID when it is missing,
// and the administrator's first user name and password when the file lacks them, as the
// installer does (the file is then mode 0600). The folder is the installation data folder (HRVS_DATA_DIR, else
// share/hrvs7 beside the program's bin folder) unless one is given.
#include <cstdio>
#include <string>

#include "foundation/application_environment.h"
#include "foundation/language_fonts.h"

namespace {

// What this installation's administrator starts with; the operator is asked to change the
// password at the first login.
constexpr const char* kInstallerAdminUserName = "admin";
constexpr const char* kInstallerAdminPassword = "7731";

}  // namespace

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : foundation::InstallationDataFolder();
  if (!foundation::CreateDataCfgIfMissing(folder) ||
      !foundation::WriteAdminDefaultsIfMissing(folder, kInstallerAdminUserName, kInstallerAdminPassword)) {
    std::fprintf(stderr, "hrvs_create_data_cfg: cannot write %s/%s\n", folder.c_str(), foundation::kDataFileName);
    return 1;
  }
  return 0;
}
