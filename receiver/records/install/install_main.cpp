// hrvs_install_receiver_settings: the installer's step that gives a new installation its
// receiver settings (run after hrvs_create_data_cfg has written "Data.cfg"). The folder is
// the installation data folder (HRVS_DATA_DIR, else share/hrvs7 beside the program's bin
// folder) unless one is given.
#include <string>

#include "foundation/language_fonts.h"
#include "receiver/records/install/install_settings.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : foundation::InstallationDataFolder();
  return receiver::InstallReceiverSettingsDefaults(folder) ? 0 : 1;
}
