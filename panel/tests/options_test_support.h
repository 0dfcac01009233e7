// Shared by the option-object tests: the panel defaults they run on, and the object part of
// the stream written and read.
#pragma once

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "panel/options/option_classes.h"
#include "panel/options/panel_defaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace panel::testing {

// Writes a defaults file (mode 0600) with the codes the fixtures were assembled with and
// makes it the installation's defaults; answers its name.
inline std::string UseTestPanelDefaults() {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / ("hrvs_panel_defaults_" + std::to_string(::getpid()) + ".ini");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[PanelDefaults]\r\nInstallerCode=581736\r\nPanelID=4321\r\nPCPassword=8765\r\n"
           "KvixTCP_IPPassword=2468\r\n";
  }
  ::chmod(file.c_str(), 0600);
  InitPanelDefaults(file.string());
  RegisterOptionClasses();
  return file.string();
}

inline std::string WriteData(const foundation::THalvionObject& object) {
  foundation::TMemoryStream ms;
  netmsg::TPSWriter writer(ms);
  object.Write_Data(writer);
  return std::string(ms.View());
}

inline void ReadData(foundation::THalvionObject& object, std::string_view bytes) {
  foundation::TMemoryStream ms;
  ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  ms.SetPosition(0);
  netmsg::TPSReader reader(ms);
  object.Read_Data(reader);
}

inline std::unique_ptr<foundation::THalvionObject> Create(const netmsg::TClassInfo& info) {
  std::unique_ptr<netmsg::TPersistent> object = info.CreateInstance();
  auto* model = dynamic_cast<foundation::THalvionObject*>(object.get());
  if (!model) return nullptr;
  object.release();
  return std::unique_ptr<foundation::THalvionObject>(model);
}

}  // namespace panel::testing
