// Shared by the WQ1550 tests: a folder of its own under the temporary folder, the panel's
// data stream manager given a default image from a TKDF default file there, and the
// installation folders the panel reads its "DefData" files from, pointed at that folder.
#pragma once

#include "foundation/application_environment.h"
#include "panel/default_file.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/special_report_codes.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

namespace panel::wq1550_testing {

// A folder of its own under the temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hrvs_wq1550_XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern + "/";
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  // Writes a file below the folder (making its folders).
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path_ + name).parent_path());
    std::ofstream(path_ + name, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

// Points the installation's "DefData" folders at a test folder for the length of a test.
class DefDataFolders {
 public:
  explicit DefDataFolders(const std::string& Root)
      : savedDocGUID_(foundation::ApplicationEnvironment.FolderDocGUID),
        savedExeDefData_(foundation::ApplicationEnvironment.FolderExeDefData) {
    foundation::ApplicationEnvironment.FolderDocGUID = Root;
    foundation::ApplicationEnvironment.FolderExeDefData = Root + "DefData/";
  }
  ~DefDataFolders() {
    foundation::ApplicationEnvironment.FolderDocGUID = savedDocGUID_;
    foundation::ApplicationEnvironment.FolderExeDefData = savedExeDefData_;
  }

 private:
  std::string savedDocGUID_, savedExeDefData_;
};

// A group of a default image.
inline void PutDefault(TRecordTypeGroupList& image, int32_t type, int32_t record, int32_t group, const TDynArray& bytes) {
  bool isNew = false;
  TDataStreamList* rec = image.GetRecordTypeList(type, isNew)->GetDataStreamList(record, isNew);
  TEepromData* e = FindOrCreateGroup(*rec, static_cast<uint32_t>(group))->EepromData();
  e->SetFileEeprom(bytes);
  e->SetDeviceEeprom(bytes);
}

// Writes the default image as a TKDF default file of the panel's product into Folder and lets
// the panel's data stream manager ask for it.
inline void AttachDefaults(TWQ1550Panel& Panel, const TempFolder& Folder, TRecordTypeGroupList& Defaults) {
  TDefaultFileWrapper wrapper;
  wrapper.ProductID = std::to_string(Panel.ProductID());
  Defaults.SaveToStream(wrapper.Data());
  const std::string file = Folder.Path() + "WQ1550.dft";
  wrapper.SaveToFile(file);
  const std::string product = wrapper.ProductID;
  Panel.DSMan()->OnGetRecordsDefault = [file, product](void*, TDSMemoryStream& ms, bool& ok) {
    TDefaultFileWrapper stored;
    int32_t code = -1;
    if (!stored.LoadFromFile(file) || !stored.IsValidDefaultFile(product, code)) return;
    ms.CopyContent(stored.Data());
    ok = true;
  };
}

// The bytes of a group in one image of the panel's store, as the store holds them.
inline TDynArray StoredGroup(TWQ1550Panel& Panel, uint32_t Type, uint32_t Record, uint32_t Group, uint32_t Length,
                             TDataType DataType = TDataType::dtFile) {
  TDynArray DA;
  Panel.DSMan()->GetRecord(Type, Record, Group, DA, Length, 0, DataType);
  return DA;
}

// A group stored in both images, as a transfer from the panel leaves it.
inline void Seed(TWQ1550Panel& Panel, uint32_t Type, uint32_t Record, uint32_t Group, const TDynArray& Bytes) {
  Panel.DSMan()->SetRecord(Type, Record, Group, Bytes, TDataType::dtFileAndDevice);
}

using TGroupKey = std::tuple<int32_t, int32_t, int32_t>;

// The groups of the record types whose file image now differs from the device image: those
// the writers stored with changed bytes.
inline std::set<TGroupKey> WrittenGroups(TWQ1550Panel& Panel, std::set<int32_t> Types) {
  std::set<TGroupKey> written;
  for (const auto& type : Panel.DSMan()->RTGList().List()) {
    if (!Types.count(type->RecordType)) continue;
    for (const auto& record : type->List())
      for (const auto& group : record->List()) {
        TEepromData* e = group->EepromData();
        if (e->FileData().Bytes() != e->DeviceData().Bytes())
          written.insert({type->RecordType, record->RecordNo, group->GroupID});
      }
  }
  return written;
}

// Rows of the family's special report-code table: for each type, that many rows.
inline TSpecialReportCodesMap SpecialRows(std::initializer_list<std::pair<uint32_t, int>> Counts) {
  TSpecialReportCodesMap rows;
  for (const auto& [type, count] : Counts)
    for (int i = 0; i < count; ++i) {
      TSpecialReportCodeRec rec;
      rec.SpecialReportCodeType = type;
      rec.PanelFamilly = TPanelFamilly::pfWQ1550;
      rec.TL = 1;
      rows.push_back(rec);
    }
  return rows;
}

// Every special report-code list the panel keeps takes the items of Rows' rows of its type
// (Rows must outlive the panel).
inline void FillSpecialLists(TWQ1550Panel& Panel, const TSpecialReportCodesMap& Rows) {
  using L = TWQ1550SpecialReportCodesList;
  const std::pair<TSpecialReportCodesList*, void (L::*)()> lists[] = {
      {Panel.GetSpecialSystemReportCodeslist(), &L::FillSpecialSystemReportCodeList},
      {Panel.GetSpecialArmingReportCodeslist(), &L::FillSpecialArmingReportCodeslist},
      {Panel.GetSpecialDisarmingReportCodeslist(), &L::FillSpecialDisarmingReportCodeslist},
      {Panel.GetSpecialAlarmReportCodeslist(), &L::FillSpecialAlarmReportCodeslist},
      {Panel.GetTroubleReportCodeslist(), &L::FillTroubleReportCodeslist},
      {Panel.GetTroubleRestoreReportCodeslist(), &L::FillTroubleRestoreReportCodeslist},
      {Panel.ZoneTroubleRestoreReportCodesList(), &L::FillZoneTroubleRestoreReportCodesList},
      {Panel.WirelessOutputTroubleRestoreReportCodesList(), &L::FillWirelessOutputTroubleRestoreReportCodesList},
      {Panel.WirelessKeypadTroubleRestoreReportCodesList(), &L::FillWirelessKeypadTroubleRestoreReportCodesList},
      {Panel.WirelessRepeaterTroubleRestoreReportCodesList(), &L::FillWirelessRepeaterTroubleRestoreReportCodesList},
      {Panel.WirelessSirenTroubleRestoreReportCodesList(), &L::FillWirelessSirenTroubleRestoreReportCodesList},
  };
  for (const auto& [list, fill] : lists)
    if (auto* own = dynamic_cast<L*>(list)) {
      own->MapSource = [&Rows](TSpecialReportCodesMapKind) -> const TSpecialReportCodesMap& { return Rows; };
      (own->*fill)();
    }
}

}  // namespace panel::wq1550_testing
