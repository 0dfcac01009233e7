// Shared by the Solvanta tests: a folder of its own under the temporary folder, a Solvanta panel
// made by the panel factory whose record store asks a TKDF default file there for its default
// image, and the group helpers.
#pragma once

#include "panel/default_file.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/panel_factory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace panel::solvanta_testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_solvanta_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Text bytes, zero-padded or blank-padded to Length.
inline TDynArray Zeros(std::string text, size_t Length = 32) {
  text.resize(Length, '\0');
  return TDynArray(text.begin(), text.end());
}
inline TDynArray Blanks(std::string text, size_t Length = 32) {
  text.resize(Length, ' ');
  return TDynArray(text.begin(), text.end());
}

// A group of a default image (both images alike).
inline void PutDefault(TRecordTypeGroupList& image, uint32_t type, uint32_t record, uint32_t group,
                       const TDynArray& bytes) {
  bool isNew = false;
  TDataStreamList* rec = image.GetRecordTypeList(static_cast<int32_t>(type), isNew)
                             ->GetDataStreamList(static_cast<int32_t>(record), isNew);
  TEepromData* e = FindOrCreateGroup(*rec, group)->EepromData();
  e->SetFileEeprom(bytes);
  e->SetDeviceEeprom(bytes);
}

// A panel of the product from the factory, its store's defaults from a TKDF file of product
// 173 written into Folder.
inline TPanelPtr<TSolvanta> MakePanel(const TempFolder& Folder, TRecordTypeGroupList& Defaults,
                                      int32_t Product = 173, uint8_t Version = 1, uint8_t Revision = 0) {
  TPanelPtr<THalvion_Panel> made = CreatePanel(Product, nullptr, nullptr, Version, Revision);
  TPanelPtr<TSolvanta> panel(dynamic_cast<TSolvanta*>(made.get()));
  if (!panel) return panel;
  made.release();
  TDefaultFileWrapper wrapper;
  wrapper.ProductID = "173";
  Defaults.SaveToStream(wrapper.Data());
  const std::string file = Folder.Path() + "Solvanta.dft";
  wrapper.SaveToFile(file);
  panel->DSMan()->OnGetRecordsDefault = [file](void*, TDSMemoryStream& ms, bool& ok) {
    TDefaultFileWrapper stored;
    int32_t code = -1;
    if (!stored.LoadFromFile(file) || !stored.IsValidDefaultFile("173", code)) return;
    ms.CopyContent(stored.Data());
    ok = true;
  };
  return panel;
}

// A group of the panel's store as it holds it (nothing created when it is there).
inline TDynArray Stored(THalvion_Panel& Panel, uint32_t Type, uint32_t Record, uint32_t Group, uint32_t Length,
                        TDataType DataType = TDataType::dtFile) {
  TDynArray DA;
  Panel.DSMan()->GetRecord(Type, Record, Group, DA, Length, 0, DataType);
  return DA;
}

inline bool GroupExists(THalvion_Panel& Panel, uint32_t Type, uint32_t Record, uint32_t Group) {
  TDataStreamList* rec = Panel.DSMan()->GetRecordDSL(Type, Record);
  return rec && rec->GetDataStream(static_cast<int32_t>(Group)) != nullptr;
}

inline bool GroupDifferent(THalvion_Panel& Panel, uint32_t Type, uint32_t Record, uint32_t Group) {
  TDataStreamList* rec = Panel.DSMan()->GetRecordDSL(Type, Record);
  TDataStream* ds = rec ? rec->GetDataStream(static_cast<int32_t>(Group)) : nullptr;
  return ds && ds->EepromData()->EepromAreDifferent;
}

// The golden groups that a generator in tests/data writes from the record layouts into File:
// one case a line, a name and the group's bytes in hexadecimal. A missing case fails the test
// and gives no bytes.
inline const std::map<std::string, TDynArray>& GoldenCases(const std::string& File) {
  static std::map<std::string, std::map<std::string, TDynArray>> files;
  auto [it, isNew] = files.try_emplace(File);
  if (!isNew) return it->second;
  const char* dir = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : "panel/families/solvanta/tests/data") + "/" + File);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, hex;
    words >> name;
    TDynArray bytes;
    while (words >> hex) bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
    it->second[name] = bytes;
  }
  return it->second;
}

inline TDynArray GoldenCase(const std::string& File, const std::string& Name) {
  const auto& cases = GoldenCases(File);
  auto it = cases.find(Name);
  EXPECT_TRUE(it != cases.end()) << "no golden case " << Name << " in " << File;
  return it == cases.end() ? TDynArray{} : it->second;
}

// A test's panel whose record store takes its defaults from `defaults` (filled by the test's
// SetUp before MakeWithDefaults), and its groups written and read.
class SolvantaPanelTest : public ::testing::Test {
 protected:
  void MakeWithDefaults() {
    ASSERT_FALSE(folder.Path().empty());
    panel = MakePanel(folder, defaults);
    ASSERT_TRUE(panel);
  }
  // Into both images, as read from the panel.
  void Put(uint32_t Type, uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
    panel->DSMan()->SetRecord(Type, Record, Group, Bytes, TDataType::dtFileAndDevice);
  }
  TDynArray Group(uint32_t Type, uint32_t Record, uint32_t GroupID, uint32_t Length) {
    return Stored(*panel, Type, Record, GroupID, Length);
  }

  TempFolder folder;
  TRecordTypeGroupList defaults;
  TPanelPtr<TSolvanta> panel;
};

}  // namespace panel::solvanta_testing
