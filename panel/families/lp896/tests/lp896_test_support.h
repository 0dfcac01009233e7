// Shared by the LP896 tests: the fixtures of tests/data/build_lp896_fixtures.py, a folder of
// its own under the temporary folder, and a communicator whose data stream manager takes its
// default image from a TKDF default file copied there.
#pragma once

#include "panel/default_file.h"
#include "panel/families/lp896/lp896_map_table.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/options/lp896_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/reporting_objects.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace panel::lp896_testing {

inline std::string DataFile(const std::string& Name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  return std::string(folder ? folder : ".") + "/lp896/" + Name;
}

inline TDynArray ReadDataFile(const std::string& Name) {
  std::ifstream in(DataFile(Name), std::ios::binary);
  return TDynArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of its own under the temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_lp896_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The default image comes from this TKDF file of the communicator; Asked counts the asks.
inline void UseDefaultFile(TLP896Panel& Panel, const std::string& FileName, int* Asked = nullptr) {
  Panel.DSMan()->OnGetRecordsDefault = [FileName, Asked](void*, TDSMemoryStream& MS, bool& Result) {
    if (Asked) ++*Asked;
    TDefaultFileWrapper wrapper;
    int32_t code = -1;
    if (!wrapper.LoadFromFile(FileName) || !wrapper.IsValidDefaultFile("41845", code)) return;
    MS.CopyContent(wrapper.Data());
    Result = true;
  };
}

// A communicator made whole whose defaults are the fixture's default file, copied into
// Folder.
inline TPanelPtr<TLP896Panel> MakePanelWithDefaults(const TempFolder& Folder, int* Asked = nullptr) {
  const std::string file = Folder.Path() + "LP896.dft";
  std::filesystem::copy_file(DataFile("lp896_defaults.dft"), file, std::filesystem::copy_options::overwrite_existing);
  auto panel = CreatePanelObject<TLP896Panel>();
  UseDefaultFile(*panel, file, Asked);
  return panel;
}

inline TDynArray FileImage(TLP896Panel& Panel) { return Panel.EEpromManager()->EEpromFile().Bytes(); }
inline TDynArray DeviceImage(TLP896Panel& Panel) { return Panel.EEpromManager()->EEpromDevice().Bytes(); }

inline TDynArray StoredImage(TLP896Panel& Panel, TDataType DataType = TDataType::dtFile) {
  TDynArray bytes;
  Panel.DSMan()->GetRecord(kLP896ImageRecordType, 0, 0, bytes, kLP896ImageSize, 0, DataType);
  return bytes;
}

inline TPanel_IPReceiver* ReceiverAt(TLP896Panel& Panel, int Position) {
  return Panel.IPReceiverList()->GetItem(Position);
}

}  // namespace panel::lp896_testing
