// What the Ventrima tests share: the golden images, a temporary folder and a default programming
// file in it that a data stream manager reads its default records from.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "netmsg/published_properties.h"
#include "panel/data_stream_manager.h"
#include "panel/default_file.h"
#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ola_pseudo_records.h"
#include "panel/families/ventrima/ventrima_maps.h"
#include "panel/items/zones.h"
#include "panel/panel_factory.h"

namespace panel::ventrima_test_support {

// A golden image of tests/data/ventrima/ (built by build_ventrima_fixtures.py).
inline TDynArray ReadFixture(const std::string& Name) {
  const char* folder = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(folder ? folder : ".") + "/ventrima/" + Name, std::ios::binary);
  return TDynArray(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under the temporary folder, removed with its content at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_ventrima_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // Ends with a slash; empty when the folder could not be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Writes Image as the TKDF default file FileName of Product and has Manager read its default
// records from that file.
inline void AttachDefaultFile(TDataStreamManager& Manager, const std::string& FileName, const std::string& Product,
                              TRecordTypeGroupList& Image) {
  TDefaultFileWrapper wrapper;
  wrapper.ProductID = Product;
  Image.SaveToStream(wrapper.Data());
  wrapper.SaveToFile(FileName);
  Manager.OnGetRecordsDefault = [FileName, Product](void*, TDSMemoryStream& ms, bool& ok) {
    TDefaultFileWrapper stored;
    int32_t code = -1;
    if (!stored.LoadFromFile(FileName) || !stored.IsValidDefaultFile(Product, code)) return;
    ms.CopyContent(stored.Data());
    ok = true;
  };
}

// A panel the factory made, as its class, or null when it is of another class.
template <class P>
TPanelPtr<P> Adopt(TPanelPtr<THalvion_Panel> Made) {
  auto* panel = dynamic_cast<P*>(Made.get());
  if (!panel) return nullptr;
  (void)Made.release();
  return TPanelPtr<P>(panel);
}

// A VU panel made by its class name.
inline TPanelPtr<TVentrimaPanel_VU> MakeVU() { return Adopt<TVentrimaPanel_VU>(CreatePanelOfClass("TVentrimaPanel_VU")); }

// One row of an expected table: what, the value found and the value expected.
struct Row {
  std::string what;
  int64_t actual;
  int64_t expected;
};

inline void ExpectRows(const std::vector<Row>& Rows) {
  for (const Row& r : Rows) EXPECT_EQ(r.actual, r.expected) << r.what;
}

// A zone's six stored options at their image bits.
inline int64_t OptionBits(const TKRNZoneOptions& o) {
  return o.AutoShutdown() | o.Bypass() << 1 | o.Stay() << 2 | o.Force() << 3 | o.Duozone() << 6 |
         o.DelayBeforeTransmission() << 7;
}

// The panel's file image, as a copy and in place.
inline TDynArray FileImage(THalvion_Panel& Panel) { return Panel.EEpromManager()->EEpromFile().Bytes(); }
inline uint8_t* Image(THalvion_Panel& Panel) { return Panel.EEpromManager()->EEpromFile().Memory(); }

// The file version of the OLA whole-image record.
inline TDynArray FileRecord(THalvion_Panel& Panel) {
  TDynArray bytes;
  Panel.DSMan()->GetRecord(ventrima::kOLAImageRecordType, ventrima::kOLAImageRecordNo, ventrima::kOLAImageGroupID,
                           bytes, ventrima::kOLAImageSize, 0, TDataType::dtFile);
  return bytes;
}

// The Different flags of every record type and record of List.
inline std::string DifferentFlags(TRecordTypeGroupList& List) {
  std::string s;
  for (const auto& type : List.List()) {
    s += std::to_string(type->RecordType) + (type->Different ? "d:" : "-:");
    for (const auto& record : type->List())
      if (record->Different) s += std::to_string(record->RecordNo) + ",";
    s += ";";
  }
  return s;
}

// Lines joined with commas.
inline std::string Joined(const std::vector<std::u16string>& Lines) {
  std::string text;
  for (const std::u16string& l : Lines) text += (text.empty() ? "" : ",") + netmsg::WideToUtf8(l);
  return text;
}

// Record 0, group 0 of record type 4352 with the given images.
inline void ImageRecord(TRecordTypeGroupList& Image, const TDynArray& File, const TDynArray& Device) {
  bool isNew = false;
  TDataStreamList* rec = Image.GetRecordTypeList(ventrima::kOLAImageRecordType, isNew)->GetDataStreamList(0, isNew);
  TEepromData* e = FindOrCreateGroup(*rec, ventrima::kOLAImageGroupID)->EepromData();
  e->SetFileEeprom(File);
  e->SetDeviceEeprom(Device);
}

// The OLA panel's defaults come from a TKDF file in Folder holding Image as the whole-image
// record.
inline void AttachDefaultFile(TVentrimaPanel_OLA& Panel, const TempFolder& Folder, const TDynArray& Image) {
  TRecordTypeGroupList image;
  ImageRecord(image, Image, Image);
  AttachDefaultFile(*Panel.DSMan(), Folder.Path() + "OLA.dft", std::to_string(Panel.ProductID()), image);
}

}  // namespace panel::ventrima_test_support
