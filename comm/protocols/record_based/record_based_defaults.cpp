// Local work on the programming image of a record-based panel, nothing sent: the device
// images (the panel's and its bus modules') back to the defaults before the whole
// programming is recovered or written, the whole account's image back to the defaults, and
// the text dump of the image and the default image. Asking the panel itself to reset records
// is refused. Main thread only.
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "comm/parsers/eeprom_packet_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/sites/sites.h"
#include "foundation/language_fonts.h"
#include "foundation/helpers.h"
#include "foundation/language_manager.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/panel_module.h"
#include "panel/module_info.h"
#include "panel/record_types.h"

namespace comm {

namespace {

// Passed to EepromsAreDifferent when a module's file and device images are compared.
constexpr int32_t kDefaultsModuleBlockSize = 16;

// Hides the wait window on every way out.
struct TWaitNotice {
  TWaitNotice(const std::string& Title, const std::string& Text) { GetSiteManager().ShowWaitNotice(Title, Text); }
  ~TWaitNotice() { GetSiteManager().CloseWaitMsg(); }
  // Copying is ruled out because the destructor of a copy would close the window while the first
  // object still needs it.
  TWaitNotice(const TWaitNotice&) = delete;
  TWaitNotice& operator=(const TWaitNotice&) = delete;
};

// A path delimiter in a product name would put the dump somewhere else.
std::string DumpFileNamePart(std::string Name) {
  // Both kinds of delimiter are replaced, so A/B\C becomes A_B_C and stays a single file name.
  for (char& c : Name)
    if (c == '/' || c == '\\') c = '_';
  return Name;
}

}  // namespace

// Flattens the tree of types, records and groups into plain addresses. The callers write records
// while they walk the result, so they go over this copy and not over the manager's own lists.
// Without a panel or a data stream manager the list is empty.
std::vector<TRecordBasedCOMProtocol::TGroupAddress> TRecordBasedCOMProtocol::ImageGroups() const {
  std::vector<TGroupAddress> out;
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return out;
  for (const auto& type : dsm->RTGList().List())
    for (const auto& record : type->List())
      for (const auto& group : record->List())
        out.push_back({static_cast<uint32_t>(type->RecordType), static_cast<uint32_t>(record->RecordNo),
                       static_cast<uint32_t>(group->GroupID)});
  return out;
}

// The callers size their zero-filled and default data by this length, so what they write always
// fits the family's definition of the group.
uint32_t TRecordBasedCOMProtocol::FamilyGroupLength(uint32_t RecordType, uint32_t GroupID) const {
  return IsWQ() ? panel::GetWQ1550GroupIDLength(RecordType, GroupID, false)
                : panel::GetYClassGroupIDLength(RecordType, GroupID);
}

// Where this answers false the callers leave the record at zeros and don't look into the default
// image.
bool TRecordBasedCOMProtocol::TakesDefaultFromImage(uint32_t RecordType, uint32_t RecordNo) const {
  panel::TDataType type = panel::TDataType::dtFile;
  return IsWQ() ? panel::GetWQ1550DefaultDataType(RecordType, RecordNo, type)
                : panel::GetYClassDefaultDataType(RecordType, RecordNo, type);
}

HRESULT TRecordBasedCOMProtocol::NXPanelResetToDefaultData(TPanelInfo*, uint32_t&, uint32_t, uint32_t,
                                                           foundation::TIntegerList*) {
  return E_FAIL;
}

HRESULT TRecordBasedCOMProtocol::NXPanelResetAllToDefaultData(TPanelInfo*, uint32_t&, uint32_t,
                                                              foundation::TIntegerList*, foundation::TIntegerList*) {
  return E_FAIL;
}

// Works in two steps: each module's device image first, then the panel's records, written as
// dtDeviceOnly to leave the file side out. Without a data stream manager only the second step is
// skipped; the end is still announced and the result is 0.
HRESULT TRecordBasedCOMProtocol::ResetAllDevicesDataToDefault(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return E_FAIL;
  IEngineSiteManager& sm = GetSiteManager();
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  for (int i = 0; i < PanelInfo->ModuleInfoList.Count(); ++i) {
    panel::TModuleInfo* info = PanelInfo->ModuleInfoList.GetItems(i);
    if (!info) continue;
    panel::TPanelModule* module = info->LinkedModule();
    if (!module) module = sm.DBGetPanelModule(account, info);
    if (!module) continue;
    panel::TDSMemoryStream defaults;
    sm.GetModuleDefaultEEprom(module, defaults);
    panel::TEEpromManager& images = module->EepromManager();
    // With an empty default stream the device image keeps its content, but the comparison below
    // still runs.
    if (defaults.Size() > 0) {
      panel::TDSMemoryStream& device = images.EEpromDevice();
      device.Clear();
      device.Write(defaults.Memory(), defaults.Size());
      device.SetPosition(0);
    }
    // Worked out afresh, since a new device image can create or remove a difference from the file
    // image. It has to come before the notice, which announces the new state.
    info->Changed = TNXEepromParser::EepromsAreDifferent(&module->AddressList(), images.EEpromFile(),
                                                         images.EEpromDevice(), kDefaultsModuleBlockSize);
    sm.NotifyModuleInfoDataChanged(PanelInfo, info);
  }
  if (panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr) {
    for (const TGroupAddress& g : ImageGroups()) {
      if (IsWQ() && panel::GetWQ1550GroupIDLength(g.RecordType, g.GroupID, true) == 0) continue;
      const uint32_t length = FamilyGroupLength(g.RecordType, g.GroupID);
      // Zeros of the full length are the fallback, both for a record without a stored default and
      // for a failed read. The read goes into an array of its own, so a failure can't leave half a
      // default in what is written.
      panel::TDynArray data(length, 0);
      if (TakesDefaultFromImage(g.RecordType, g.RecordNo)) {
        panel::TDynArray fromDefaults;
        if (dsm->GetRecordDefault(g.RecordType, g.RecordNo, g.GroupID, fromDefaults, length) >= 0) data = fromDefaults;
      }
      dsm->SetRecord(g.RecordType, g.RecordNo, g.GroupID, data, panel::TDataType::dtDeviceOnly);
    }
  }
  sm.RaiseResetAllDevicesDataToDefault(account);
  return 0;
}

// Each group is first zeroed on both sides and then given its stored default, if it has one. The
// labels and the programming view follow once the records are in place.
HRESULT TRecordBasedCOMProtocol::ResetPanelDataToDefault(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return E_FAIL;
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  TWaitNotice wait(foundation::TranslateConst(466, "Please Wait..."),
                   foundation::TranslateConst(485, "Reseting Account:") + " " + (account ? account->Name : ""));
  if (panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr) {
    // Decides which side gets the defaults. A default of 5 ends up as 5 in the file and 0 on the
    // device, unless a WQ1550 has the flag set, when both sides hold 5.
    const panel::TDataType defaultsTo = IsWQ() && PanelInfo->ResetFileAndDevicetoDefault
                                            ? panel::TDataType::dtFileAndDevice
                                            : panel::TDataType::dtFile;
    for (const TGroupAddress& g : ImageGroups()) {
      const uint32_t length = FamilyGroupLength(g.RecordType, g.GroupID);
      dsm->SetRecord(g.RecordType, g.RecordNo, g.GroupID, panel::TDynArray(length, 0),
                     panel::TDataType::dtFileAndDevice);
      if (!TakesDefaultFromImage(g.RecordType, g.RecordNo)) continue;
      panel::TDynArray data;
      if (dsm->GetRecordDefault(g.RecordType, g.RecordNo, g.GroupID, data, length) < 0) data.assign(length, 0);
      dsm->SetRecord(g.RecordType, g.RecordNo, g.GroupID, data, defaultsTo);
    }
  }
  if (panel::TWQ1550Panel* wq = WQPanel()) {
    // The labels need the flag's value, so it is cleared only afterwards; clearing makes it a
    // request for one reset.
    wq->LoadDefaultLabels(!PanelInfo->ResetFileAndDevicetoDefault);
    PanelInfo->ResetFileAndDevicetoDefault = false;
  }
  GetSiteManager().FillPanelProgramming(PanelInfo);
  return 0;
}

void TRecordBasedCOMProtocol::SavePanelDataToFile() {
  panel::TDataStreamManager* dsm = fPanelRef ? fPanelRef->DSMan() : nullptr;
  if (!dsm) return;
  // The dump holds codes and passwords: a folder of the owner's alone in the writable data
  // folder, never beside the program.
  const std::filesystem::path folder = std::filesystem::path(foundation::InstallationDataFolder()) / "Data Dump";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // An existing folder is no error for create_directories, so the owner-only mode is set again on
  // every run, and without it nothing is dumped.
  if (error || ::chmod(folder.c_str(), 0700) != 0) {
    foundation::DebugOutput(std::string(fTraits.Name) + ": the folder \"" + folder.string() +
                            "\" cannot be made: " + (error ? error.message() : std::string("not permitted")));
    return;
  }
  TWaitNotice wait(foundation::TranslateConst(466, "Please Wait..."),
                   foundation::TranslateConst(484, "Saving Panel Data to \r\"Data Dump\" directory"));
  // Product X/1 with version 2, revision 3 and build 4 gives names starting with X_1_2_3_4_ in the
  // dump folder.
  const std::string prefix = (folder / DumpFileNamePart(fPanelRef->ProductName())).string() + "_" +
                             std::to_string(fPanelRef->Version()) + "_" + std::to_string(fPanelRef->Revision()) +
                             "_" + std::to_string(fPanelRef->Build()) + "_";
  // The first failure is logged and skips the remaining dumps; files written before it are left in
  // place.
  try {
    dsm->DumpRecordsToFile(dsm->RTGDefaultList(), panel::TDataType::dtFile, prefix + "FileDefault.txt");
    dsm->DumpRecordsToFile(dsm->RTGDefaultList(), panel::TDataType::dtDevice, prefix + "DeviceDefault.txt");
    dsm->DumpRecordsToFile(dsm->RTGList(), panel::TDataType::dtFile, prefix + "FileData.txt");
    dsm->DumpRecordsToFile(dsm->RTGList(), panel::TDataType::dtDevice, prefix + "DeviceData.txt");
  } catch (const std::exception& e) {
    foundation::DebugOutput(std::string(fTraits.Name) + ": the data dump failed: " + e.what());
  }
}

}  // namespace comm
