// Writes the installation's "Data.cfg" with a new installation GUID when it is missing,
// as the installer does. The folder is the installation data folder (HRVS_DATA_DIR, else
// share/hrvs7 beside the program's bin folder) unless one is given.
#include <cstdio>
#include <string>

#include "foundation/application_environment.h"
#include "foundation/language_fonts.h"

int main(int argc, char** argv) {
  std::string folder = argc > 1 ? argv[1] : foundation::InstallationDataFolder();
  if (!foundation::CreateDataCfgIfMissing(folder)) {
    std::fprintf(stderr, "hrvs_create_data_cfg: cannot write %s/%s\n", folder.c_str(), foundation::kDataFileName);
    return 1;
  }
  return 0;
}
