// Shared by the tests of the data stream manager and of the record-based items: a folder
// of its own under the temporary folder, and the owner's store of record types and the
// default file that a panel's data stream manager asks through its events; and an owner
// that counts the changes its model objects report.
#pragma once

#include "netmsg/object_model/halvion_object.h"
#include "panel/data_stream_manager.h"
#include "panel/default_file.h"

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace panel::testing {

// A folder of its own under the temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_dsm_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  bool Ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

// The owner's store: record types saved one by one, and a default file.
struct Store {
  std::map<uint32_t, std::string> recordTypes;
  std::string defaultFile;
  int recordTypeAsked = 0;
  int defaultsAsked = 0;
  int different = 0;

  void Attach(TDataStreamManager& dsm) {
    dsm.OnLoadRecordType = [this](void*, TDSMemoryStream& ms, uint32_t type, bool& ok) {
      ++recordTypeAsked;
      auto it = recordTypes.find(type);
      if (it == recordTypes.end()) return;
      ms.SetBytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
      ms.SetPosition(ms.Size());  // the manager reads from the start whatever the position
      ok = true;
    };
    dsm.OnGetRecordsDefault = [this](void*, TDSMemoryStream& ms, bool& ok) {
      ++defaultsAsked;
      if (defaultFile.empty()) return;
      TDefaultFileWrapper wrapper;
      int32_t code = -1;
      if (!wrapper.LoadFromFile(defaultFile) || !wrapper.IsValidDefaultFile("173", code)) return;
      ms.CopyContent(wrapper.Data());
      ok = true;
    };
    dsm.OnDataDifferent = [this](void*) { ++different; };
  }

  // The Solvanta default file made of Defaults, written into Folder for the store to offer.
  void WriteDefaultFile(const TempFolder& Folder, TRecordTypeGroupList& Defaults) {
    TDefaultFileWrapper wrapper;
    wrapper.ProductID = "173";
    Defaults.SaveToStream(wrapper.Data());
    defaultFile = Folder.File("Solvanta.dft");
    wrapper.SaveToFile(defaultFile);
  }
};

// A group of an image with its file and device bytes.
inline void PutGroup(TRecordTypeGroupList& image, int32_t type, int32_t record, int32_t group, const TDynArray& file,
              const TDynArray& device) {
  bool isNew = false;
  TDataStreamList* rec = image.GetRecordTypeList(type, isNew)->GetDataStreamList(record, isNew);
  TEepromData* e = FindOrCreateGroup(*rec, static_cast<uint32_t>(group))->EepromData();
  e->SetFileEeprom(file);
  e->SetDeviceEeprom(device);
}

// A record type's stored form, as the owner keeps it.
inline std::string SaveRecordType(const TRecordTypeList& source) {
  TRecordTypeList copy;
  copy.Assign(source);
  TDSMemoryStream ms;
  copy.SaveToStream(ms);
  const TDynArray bytes = ms.Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Stands for the panel that owns a model object or list: counts the changes reported to it.
class ChangeRecorder : public foundation::IHvxIntfBase {
 public:
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  void SetChanged(bool Value) override { marks += Value ? 1 : 0; }
  int marks = 0;
};

}  // namespace panel::testing
