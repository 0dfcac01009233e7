// Shared by the Solvanta tests: a folder of its own under the temporary folder, a Solvanta panel
// made by the panel factory whose record store asks a TKDF default file there for its default
// image, and the group helpers.
#pragma once

#include "panel/default_file.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/panel_factory.h"

#include <stdlib.h>

#include <filesystem>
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

}  // namespace panel::solvanta_testing
