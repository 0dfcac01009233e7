// The raw mapping view of the communicator's programming window and the fills of objects
// and lists that a caller owns.
#include "panel/families/lp896/lp896_map_table.h"
#include "panel/families/lp896/lp896_panel.h"
#include "panel/options/lp896_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/reporting_objects.h"

#include <string>

namespace panel {

namespace {

// The first image address of the window.
constexpr int32_t kMappingFirstAddress = 32;

// The map text of the whole window: the mapping row (its first address and mask) with the
// window's byte count in place of its own.
std::string MappingWindowText() {
  const std::string row = LP896MapTable().Lookup("Map_LP896_Mapping");
  const size_t blank = row.find(' ');
  if (blank == std::string::npos) return {};
  return std::to_string(kLP896MappingCount) + row.substr(blank);
}

// Program-wide re-entry flags: a fill started while one of its kind runs (from an event
// raised during the fill) does nothing.
bool gFillingObject = false;
bool gFillingList = false;

}  // namespace

// Puts back, on every way out of a fill, what the fill changed: the EEPROM manager's file
// type, the record data type, the list field a caller's list stood in, and the re-entry
// flag.
class TLP896FillGuard {
 public:
  TLP896FillGuard(TLP896Panel& Panel, bool& Flag)
      : panel_(Panel), flag_(Flag), fileType_(Panel.EEpromManager()->EEpromFileType()) {
    flag_ = true;
  }
  ~TLP896FillGuard() {
    panel_.FMappingList = panel_.FOwnMappingList.get();
    panel_.FIPReceiverList = panel_.FOwnIPReceiverList.get();
    panel_.EEpromManager()->SetEEpromFileType(fileType_);
    panel_.FDSMDataType = TDataType::dtFile;
    flag_ = false;
  }
  TLP896FillGuard(const TLP896FillGuard&) = delete;
  TLP896FillGuard& operator=(const TLP896FillGuard&) = delete;

  void Select(TEEpromFileType DataType) {
    panel_.EEpromManager()->SetEEpromFileType(DataType);
    panel_.FDSMDataType = FileTypeToDataType(DataType);
  }

 private:
  TLP896Panel& panel_;
  bool& flag_;
  TEEpromFileType fileType_;
};

void TLP896Panel::FillMappingList() {
  TValuesArray window(static_cast<size_t>(kLP896MappingCount), 0);
  const std::string text = MappingWindowText();
  if (!text.empty()) EEpromManager()->GetEEpromMapByte(text, window, 1, false);
  for (int p = 0; p < FMappingList->Count(); ++p) {
    TLP896Mapping* entry = FMappingList->GetItem(p);
    if (!entry) continue;
    entry->SetAddress("[" + std::to_string(kMappingFirstAddress + p) + "]");
    entry->SetDescription({});
    entry->SetValue(static_cast<size_t>(p) < window.size() ? window[static_cast<size_t>(p)] : 0);
  }
}

void TLP896Panel::SetMappingList(const TLP896MappingList* Value) {
  if (!Value || Value->Count() != FMappingList->Count()) return;
  TValuesArray window(static_cast<size_t>(kLP896MappingCount), 0);
  for (int p = 0; p < FMappingList->Count(); ++p) {
    TLP896Mapping* own = FMappingList->GetItem(p);
    const TLP896Mapping* given = Value->GetItem(p);
    if (own && given) own->Assign(*given);
    if (own && static_cast<size_t>(p) < window.size()) window[static_cast<size_t>(p)] = own->Value();
  }
  const std::string text = MappingWindowText();
  if (!text.empty()) EEpromManager()->SetEEpromMapByte(text, window, 1);
}

void TLP896Panel::FillPanelObject(foundation::THalvionObject* ExternalObject, TEEpromFileType DataType,
                                  bool /*InitializeObject*/) {
  if (!ExternalObject || gFillingObject) return;
  TLP896FillGuard guard(*this, gFillingObject);
  guard.Select(DataType);
  if (auto* settings = dynamic_cast<TLP896PanelSetting*>(ExternalObject)) FillLP896PanelSettings(settings);
  else if (auto* setting = dynamic_cast<TPanelSetting*>(ExternalObject)) FillPanelIDAndPCPassword(setting);
  else if (auto* installer = dynamic_cast<TPanelInstaller*>(ExternalObject)) FillInstallerCode(installer);
}

void TLP896Panel::FillPanelObjectList(foundation::THalvionObjectList* ExternalList, TEEpromFileType DataType,
                                      bool InitializeObject) {
  if (!ExternalList || gFillingList) return;
  TLP896FillGuard guard(*this, gFillingList);
  auto* mapping = dynamic_cast<TLP896MappingList*>(ExternalList);
  auto* receivers = dynamic_cast<TPanel_IPReceiverList*>(ExternalList);
  if (!mapping && !receivers) throw EPanelError("Error in TLP896Panel.FillPanelObjectList : ExternalList not recognized !");
  if (ExternalList == FOwnMappingList.get() || ExternalList == FOwnIPReceiverList.get()) return;
  if (InitializeObject) {
    if (mapping) mapping->Assign(*FOwnMappingList);
    else receivers->Assign(*FOwnIPReceiverList);
  }
  if (mapping) FMappingList = mapping;
  else FIPReceiverList = receivers;
  guard.Select(DataType);
  if (mapping) FillMappingList();
  else FillIPReceiverList();
}

}  // namespace panel
