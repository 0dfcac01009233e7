// The module store of the site manager: the descriptions of an account's bus modules and
// the module objects made from them, kept in step with the store through the published
// events. A module's programming is kept as two one-stream records of its description: the
// EEPROM images and the JSON images.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "comm/parsers/eeprom_packet_parser.h"
#include "foundation/helpers.h"
#include "panel/module_factory.h"
#include "panel/panel_factory.h"
#include "platform/text_utf16.h"
#include "sites/manager/access_module_hooks.h"
#include "sites/manager/site_manager.h"

namespace sites {

namespace {

void LogModuleStore(const std::string& line) { foundation::DebugOutput("TSiteManager: " + line); }

// Upper-case hexadecimal digits of Value, at least Width of them.
std::string HexText(uint32_t Value, int Width) {
  // A 32-bit value needs at most 8 digits, so 16 characters hold it with room for padding. Width
  // only pads and never cuts: 0x1F with width 4 gives "001F", and 0x1F with width 1 still gives
  // "1F".
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", Width, Value);
  return text;
}

// A decimal version text; 0 for text that is none.
uint32_t DecimalOf(const std::string& Text) {
  // strtol leaves end at the start when it finds no number, which tells "abc" from a real "0",
  // though both give 0. Trailing text is ignored, so "12b" gives 12, and a negative number gives
  // 0.
  char* end = nullptr;
  const long value = std::strtol(Text.c_str(), &end, 10);
  return end == Text.c_str() || value < 0 ? 0 : static_cast<uint32_t>(value);
}

// The bytes are read as unsigned, so those of a multi-byte UTF-8 character count as visible. Empty
// text, or text of spaces and control characters alone, does not.
bool HasVisibleCharacter(const std::string& Text) {
  for (unsigned char c : Text)
    if (c > ' ') return true;
  return false;
}

// A module with no entry in the status list counts as not OK, so the callers treat it like one
// that is not answering.
bool ModuleIsOK(const comm::TPanelInfo* PanelInfo, const std::string& SerialNo) {
  const monitoring::TModuleStatus* status = PanelInfo->ModuleStatusList.GetModule(SerialNo);
  return status != nullptr && status->Status().Contains(panel::TModule_Status::msOK);
}

// Gives null for a missing description, for one without an owner and for an owner that is not an
// account, so callers have a single case to test.
comm::TAccount* OwnerAccountOf(const panel::TObjectInfo* Info) {
  return Info ? dynamic_cast<comm::TAccount*>(Info->Owner) : nullptr;
}

}  // namespace

// Matches by ItemNo alone, so ModuleInfo may be a caller's working copy. The result is the list's
// own object, which can be the very one passed in; code that copies from one to the other has to
// compare the pointers first.
panel::TModuleInfo* TSiteManager::StoredModuleInfo(comm::TAccount* Account, const panel::TModuleInfo* ModuleInfo) {
  if (Account == nullptr || ModuleInfo == nullptr) return nullptr;
  return Account->PanelInfo()->ModuleInfoList.GetModuleInfo(ModuleInfo->ItemNo);
}

// Product, version and revision must be set before the call, because every lookup is keyed by
// them. WithName false leaves the current name alone and refreshes just the input limits, the PGM
// count and the PGM labels.
void TSiteManager::FillFromCatalogue(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool WithName) {
  // Lookups take the low 16 bits of the product, so 0x1004B is looked up as 0x004B.
  const uint32_t product = ModuleInfo->ProductID & 0xFFFFu;
  const uint32_t version = ModuleInfo->Version, revision = ModuleInfo->Revision;
  if (WithName) {
    // For this panel product the name comes from the panel's own lookup and depends on the model
    // as well; the general module list is asked by version and revision and knows nothing of the
    // model.
    if (Account->PanelInfo()->ProductID == 173)
      ModuleInfo->Name =
          Account->PanelInfo()->GetModuleNameFromProducID(static_cast<uint16_t>(product), ModuleInfo->ModelID);
    else
      ModuleInfo->Name = platform::Utf16ToUtf8(FModuleList->GetModuleNameFromProducID(product, version, revision));
  }
  ModuleInfo->MinInputCount = FModuleList->GetModuleInfosInputMinimumFromProducID(product, version, revision);
  ModuleInfo->MaxInputCount = FModuleList->GetModuleInfosInputMaximumFromProducID(product, version, revision);
  ModuleInfo->PGMCount =
      static_cast<uint32_t>(FModuleList->GetModuleInfosPGMCountFromProducID(product, version, revision));
  std::vector<std::u16string> labels;
  FModuleList->GetModuleInfosPGMLabelsFromProducID(product, labels, version, revision);
  // Clearing first keeps the labels from piling up when the same description is filled again.
  ModuleInfo->PGMLabels.clear();
  for (const std::u16string& label : labels) ModuleInfo->PGMLabels.push_back(platform::Utf16ToUtf8(label));
}

// ---------------------------------------------------------------------------------------
// Descriptions

bool TSiteManager::DBLoadModuleInfo(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  // Without a handler the description is left exactly as it came.
  if (Account == nullptr || ModuleInfo == nullptr || !OnGetModuleInfo) return false;
  bool answer = false;
  RaiseEvent(OnGetModuleInfo, this, Account, ModuleInfo, answer);
  if (Account->PanelInfo()->ModuleSupportedList.Count() == 0) GetSupportedModules(Account->PanelInfo());
  // The catalogue data is filled in even when the handler answered false, so a false return does
  // not mean that ModuleInfo is unchanged.
  FillFromCatalogue(Account, ModuleInfo, true);
  return answer;
}

// Returns the description from the account's list and loads it at most once: after the first
// success the same ItemNo is answered from the list without raising the event. The list owns the
// result, and callers must not delete it.
panel::TModuleInfo* TSiteManager::DBLoadModuleInfo(comm::TAccount* Account, int32_t ItemNo) {
  if (Account == nullptr) return nullptr;
  if (panel::TModuleInfo* known = Account->PanelInfo()->ModuleInfoList.GetModuleInfo(ItemNo)) return known;
  if (!OnGetModuleInfo) return nullptr;
  auto made = std::make_unique<panel::TModuleInfo>();
  made->ItemNo = ItemNo;
  made->Owner = Account;
  bool answer = false;
  RaiseEvent(OnGetModuleInfo, this, Account, made.get(), answer);
  // A refused load destroys the new description here, before the list has seen it, so the list
  // holds no half-loaded entries from this path.
  if (!answer) return nullptr;
  // The plain pointer has to be taken before the move, since made is empty afterwards.
  panel::TModuleInfo* info = made.get();
  Account->PanelInfo()->ModuleInfoList.Add(std::move(made));
  if (Account->PanelInfo()->ModuleSupportedList.Count() == 0) GetSupportedModules(Account->PanelInfo());
  FillFromCatalogue(Account, info, true);
  return info;
}

// The listed description takes over the label and location before the event is raised, so it keeps
// them even when the store then refuses. The answer starts false, and a save that no handler
// confirms counts as failed.
bool TSiteManager::DBSaveModuleInfo(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  if (panel::TModuleInfo* stored = StoredModuleInfo(Account, ModuleInfo); stored && stored != ModuleInfo) {
    stored->LabelName = ModuleInfo->LabelName;
    stored->Location = ModuleInfo->Location;
  }
  bool answer = false;
  RaiseEvent(OnSetModuleInfo, this, Account, ModuleInfo, answer);
  return answer;
}

bool TSiteManager::DoModuleInfoChanged(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  bool answer = false;
  RaiseEvent(OnModuleInfoChanged, this, Account, ModuleInfo, answer);
  return answer;
}

// The handler gets the listed description rather than the caller's, which may be a copy, and a
// module the account does not list raises nothing. The first parameter is unnamed because the site
// manager always passes itself as sender.
void TSiteManager::DoModuleParamsChanged(void*, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                         panel::TPanelModule* PanelModule) {
  if (Account == nullptr || ModuleInfo == nullptr || PanelModule == nullptr || !OnModuleParamsChanged) return;
  panel::TModuleInfo* stored = StoredModuleInfo(Account, ModuleInfo);
  if (stored == nullptr) return;
  OnModuleParamsChanged(this, Account->PanelInfo(), stored, PanelModule);
}

// Changed is the comparison result that DBModuleProgrammingChanged stores. The difference is
// announced only when it is above 0 and the module's status is OK, so a module that is not
// answering stays silent.
void TSiteManager::NotifyModuleInfoDataChanged(comm::TPanelInfo* PanelInfo, panel::TModuleInfo* ModuleInfo) {
  if (PanelInfo == nullptr || ModuleInfo == nullptr || ModuleInfo->Changed <= 0) return;
  if (ModuleIsOK(PanelInfo, ModuleInfo->SerialNo)) RaiseEvent(OnDataDifferent, this, PanelInfo);
}

// ---------------------------------------------------------------------------------------
// Module objects

bool TSiteManager::StoreModuleImages(panel::TModuleInfo* Info, panel::TEEpromManager& Images, uint32_t RecordType) {
  // Builds one record with one stream, which is the form DBGetPanelModule reads back through
  // Items(0). RecordType alone separates the EEPROM images from the JSON images of the same
  // module, so mixing up the two constants would overwrite one with the other.
  panel::TDataStreamList record;
  record.RecordNo = 0;
  auto group = std::make_unique<panel::TDataStream>();
  group->GroupID = 0;
  panel::TEepromData* data = group->EepromData();
  data->Version = static_cast<uint16_t>(Info->Version);
  data->Revision = static_cast<uint16_t>(Info->Revision);
  data->FileData().CopyContent(Images.EEpromFile());
  data->DeviceData().CopyContent(Images.EEpromDevice());
  // The sizes are read from the copied streams and therefore have to follow the two copies.
  data->FileDataSize = static_cast<uint32_t>(data->FileData().Size());
  data->DeviceDataSize = static_cast<uint32_t>(data->DeviceData().Size());
  record.Add(std::move(group));
  return SetDataStream(Info, record, RecordType, 0);
}

// Called by DBGetPanelModule on every fetch, also for a module that already has its hooks;
// assigning them again just replaces them with the same ones.
void TSiteManager::HookModule(panel::TPanelModule* Module) {
  // The hooks find the site manager again when they run, so a module kept by a window
  // never calls one that has gone.
  Module->OnUpdateModule = [](panel::TPanelModule* Sender) {
    // The cast gives null when the current site manager is of another type, and the hook then does
    // nothing.
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager())) sm->OnUpdateModule(Sender);
  };
  Module->OnFillModule = [](panel::TPanelModule* Sender) {
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager())) sm->OnFillModule(Sender);
  };
  Module->OnGetDefaultEEprom = [](panel::TPanelModule* Sender, panel::TDSMemoryStream& Default) {
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager())) sm->GetModuleDefaultEEprom(Sender, Default);
  };
  Module->OnGetModuleStatus = [](panel::TPanelModule* Sender, bool& IsOnline) {
    // Set before the lookup so that a module reads as offline when no site manager can answer.
    IsOnline = false;
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager())) sm->OnGetModuleStatus(Sender, IsOnline);
  };
  Module->OnSaveFactoryDefault = [](void* Sender, panel::TPanelModule* PanelModule) {
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager()))
      sm->OnSaveModuleFactoryDefault(Sender, PanelModule);
  };
  Module->OnLoadFactoryDefault = [](void* Sender, panel::TPanelModule* PanelModule, bool& Result) {
    // The same rule as for the online state: without a site manager the load reports failure
    // instead of leaving the caller's value in place.
    Result = false;
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager()))
      sm->OnLoadModuleFactoryDefault(Sender, PanelModule, Result);
  };
  Module->OnSaveDefaultFile = [](void* Sender, panel::TPanelModule* PanelModule) {
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager())) sm->OnSaveModuleDefault(Sender, PanelModule);
  };
  Module->OnLoadDefaultFile = [](void* Sender, panel::TPanelModule* PanelModule, bool& Result) {
    Result = false;
    if (auto* sm = dynamic_cast<TSiteManager*>(&comm::GetSiteManager()))
      sm->OnLoadModuleDefault(Sender, PanelModule, Result);
  };
  HookBXN34Module(Module);
}

// Finds or makes the live object for a description. It tries the linked module, then a matching
// one in the panel's list, then the factory, and loads images only for a module that was not
// linked yet. The account must list the description and have a linked panel, otherwise the result
// is null. The panel owns the module returned.
panel::TPanelModule* TSiteManager::DBGetPanelModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  if (Account == nullptr || ModuleInfo == nullptr) return nullptr;
  panel::TModuleInfo* stored = StoredModuleInfo(Account, ModuleInfo);
  comm::TPanelInfo* panelInfo = Account->PanelInfo();
  panel::THalvion_Panel* panel = panelInfo->LinkedPanel();
  if (stored == nullptr || panel == nullptr) return nullptr;

  panel::TPanelModule* module = stored->LinkedModule();
  // On this panel class a module made for another version cannot be kept: one made as version 2
  // revision 1 is dropped when the description now says revision 3, and is made anew below.
  // Modules of class TCV47Module are exempt.
  if (module && panel::IsClassNamed(*panel, "TVentrimaPanel_OLA") && !panel::IsClassNamed(*module, "TCV47Module") &&
      (module->Version() != ModuleInfo->Version || module->Revision() != ModuleInfo->Revision)) {
    panel::TPanelModule* gone = module;
    DisposeModule(Account, gone);
    // DisposeModule clears the link of the listed description only. A caller's copy may still
    // point to the deleted module, and without this line LinkedModule() would hand it out again.
    if (ModuleInfo->LinkedObject == gone) ModuleInfo->LinkedObject = nullptr;
    module = ModuleInfo->LinkedModule();
  }

  // Width 1 means no padding, so address 10 becomes "A" and 16 becomes "10". The same text is both
  // compared with and written to BusAddr, so the two uses must keep one format.
  const std::string busAddress = HexText(static_cast<uint32_t>(ModuleInfo->BusAddress), 1);
  // A linked module whose serial number was changed keeps its object and its images; only its
  // identity is brought up to date.
  if (module != nullptr && module->SerialNo() != ModuleInfo->SerialNo) {
    module->SetSerialNo(ModuleInfo->SerialNo);
    module->SetBusAddr(busAddress);
    module->SetModuleGUID(ModuleInfo->Guid);
    module->SetModuleNo(ModuleInfo->No);
  }

  if (module == nullptr) {
    // The module may already exist while the link to it is missing. Serial number, bus address and
    // GUID must all agree before it is taken, which avoids a second object for the same module
    // without picking up a neighbour of the same kind.
    if (panel::TModuleList* list = panel->ModuleList()) {
      for (int i = 0; i < list->Count() && module == nullptr; ++i) {
        panel::TPanelModule* candidate = list->GetItem(i);
        if (candidate && candidate->SerialNo() == ModuleInfo->SerialNo && candidate->BusAddr() == busAddress &&
            candidate->ModuleGUID() == ModuleInfo->Guid)
          module = candidate;
      }
    }
    if (module == nullptr) {
      // The factory takes the product as four hexadecimal digits, for example "004B" for 0x4B, and
      // gets version and revision cut to one byte.
      panel::TModulePtr made = panel::CreateModule(
          HexText(ModuleInfo->ProductID & 0xFFFFu, 4), nullptr, nullptr, static_cast<uint8_t>(ModuleInfo->Version),
          static_cast<uint8_t>(ModuleInfo->Revision), panel->ProductID(), panel, panel->Version(), panel->Revision(),
          true);
      if (made == nullptr) {
        LogModuleStore("no module object for product " + HexText(ModuleInfo->ProductID & 0xFFFFu, 4));
      } else {
        // The pointer is kept before ownership passes to the panel.
        module = made.get();
        panel->AddModule(std::move(made));
      }
    }
    // Both descriptions are linked, since ModuleInfo may be a copy of the listed one. This also
    // happens when no module could be made, which leaves both links null, and the next call tries
    // again.
    ModuleInfo->LinkedObject = module;
    stored->LinkedObject = module;
    if (module == nullptr) return nullptr;
    // The object may have settled on another version than the one asked for. Taking it over here,
    // before any images are stored, makes the record carry the version the images belong to.
    ModuleInfo->Version = module->Version();
    ModuleInfo->Revision = module->Revision();

    panel::TEEpromManager& images = module->EepromManager();
    panel::TDataStreamList eeprom;
    // Stored images win over factory defaults. Only when there are none is the description saved
    // and, if the store accepts it, a first record written.
    if (GetDataStream(ModuleInfo, eeprom, kModuleEepromRecordType, 0) && eeprom.Count() > 0) {
      panel::TEepromData* data = eeprom.Items(0)->EepromData();
      module->CopyEEPromData(&data->FileData(), &data->DeviceData());
    } else if (DBSaveModuleInfo(Account, ModuleInfo)) {
      panel::TDSMemoryStream factory;
      GetModuleDefaultEEprom(module, factory);
      // A default shorter than the module's file image is not used: 256 bytes for a 512-byte image
      // would leave part of it undefined. When it is used, file and device image start out equal.
      if (factory.Size() > 0 && factory.Size() >= images.EEpromFile().Size()) {
        images.EEpromFile().CopyContent(factory);
        images.EEpromDevice().CopyContent(factory);
      }
      // The first record is written whether or not a default was found, with the images as the
      // module was built in the latter case.
      StoreModuleImages(ModuleInfo, images, kModuleEepromRecordType);
    }
    panel::TDataStreamList json;
    // A missing JSON record is not created here; DBSaveModule writes one with the first save.
    if (GetDataStream(ModuleInfo, json, kModuleJsonRecordType, 0) && json.Count() > 0) {
      panel::TEepromData* data = json.Items(0)->EepromData();
      module->CopyJsonData(&data->FileData(), &data->DeviceData());
    }
    // These values are set after the images have been copied in, so the description has the last
    // word on name, labels and addresses.
    module->SetModuleName(platform::Utf8ToUtf16(ModuleInfo->Name));
    module->SetSerialNo(ModuleInfo->SerialNo);
    module->SetLocation(platform::Utf8ToUtf16(ModuleInfo->Location));
    module->SetModuleLabel(platform::Utf8ToUtf16(ModuleInfo->LabelName));
    module->SetBusAddr(busAddress);
    module->SetModuleGUID(ModuleInfo->Guid);
    module->SetModuleNo(ModuleInfo->No);
  }

  // From here on the steps run on every call, also for a module that was linked all along, so
  // changed network settings, character set or language reach it with the next fetch. The network
  // settings come from the listed description, not from the caller's.
  const panel::TModuleExtraParams& extra = stored->ExtraParams();
  module->NetworkInterfaceIpAddress = platform::Utf8ToUtf16(extra.NetworkInterfaceIpAddress);
  module->SetIPAddress(platform::Utf8ToUtf16(extra.IPAddress));
  module->WebPort = extra.WebPort;
  HookModule(module);
  module->UpdateCharsetMap(panelInfo->LCDCharSet, static_cast<uint8_t>(panelInfo->LanguageID()));
  return module;
}

// Stores the images of Module, which may be a window's working copy rather than the linked object.
// The result comes from the programming check alone and stays 0 when the module's status is not
// OK, as that check is then skipped.
foundation::HRESULT TSiteManager::DBSaveModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                               panel::TPanelModule* Module) {
  if (Account == nullptr || ModuleInfo == nullptr || Module == nullptr) return foundation::E_FAIL;
  panel::TModuleInfo* stored = StoredModuleInfo(Account, ModuleInfo);
  // A module the account does not list has no place in the store.
  if (stored == nullptr) {
    LogModuleStore("no stored description of module " + ModuleInfo->SerialNo + "; nothing stored");
    return foundation::E_FAIL;
  }
  // An edited copy has to be carried over to the linked module, otherwise the live object would
  // keep the old programming. When both are the same object there is nothing to assign.
  if (panel::TPanelModule* linked = stored->LinkedModule(); linked != nullptr && linked != Module) {
    linked->Assign(*Module);
    linked->FillModule();
  }
  StoreModuleImages(ModuleInfo, Module->EepromManager(), kModuleEepromRecordType);
  StoreModuleImages(ModuleInfo, Module->GetJsonManager(), kModuleJsonRecordType);
  foundation::HRESULT result = 0;
  if (ModuleIsOK(Account->PanelInfo(), Module->SerialNo()))
    result = DBModuleProgrammingChanged(Account, ModuleInfo, Module, true);
  // Done for modules in any state and after both records are written. The module is named by its
  // GUID here, not by its object.
  ReloadEeproms(Module->ModuleGUID(), Module->EepromManager().EEpromFile(), Module->EepromManager().EEpromDevice());
  return result;
}

// Removes a module object and keeps its description. Only the link in the account's list is
// cleared, so a caller that holds a copy of the description has to clear that link itself, as
// DBGetPanelModule does.
foundation::HRESULT TSiteManager::DisposeModule(comm::TAccount* Account, panel::TPanelModule* Module) {
  if (Account == nullptr || Module == nullptr) return foundation::E_FAIL;
  panel::THalvion_Panel* panel = Account->PanelInfo()->LinkedPanel();
  if (panel == nullptr) return foundation::E_FAIL;
  try {
    // The link has to go before the module is deleted, or the listed description would point to a
    // destroyed object.
    if (panel::TModuleInfo* linked = Account->PanelInfo()->ModuleInfoList.GetModuleInfo(Module))
      linked->LinkedObject = nullptr;
    panel::TModuleList* list = panel->ModuleList();
    // A module that is not in this panel's list, such as a working copy, is not the panel's to
    // delete and gives E_FAIL.
    if (list == nullptr || list->IndexOf(Module) < 0) return foundation::E_FAIL;
    panel->DeleteModule(Module);
    return 0;
  } catch (const std::exception& e) {
    LogModuleStore(std::string("disposing of a module failed: ") + e.what());
    return foundation::E_FAIL;
  }
}

// Builds a description from the chosen catalogue item, has it stored, lists it and then makes its
// module object. Returns null when an argument is missing or the store refuses; the returned
// description belongs to the account's list.
panel::TModuleInfo* TSiteManager::AddModule(comm::TAccount* Account, panel::TItemInfo* ItemInfo,
                                            const std::string& SerialNo, uint32_t ModuleID) {
  if (Account == nullptr || ItemInfo == nullptr) return nullptr;
  auto info = std::make_unique<panel::TModuleInfo>();
  info->Owner = Account;
  // An exception while filling is logged and does not end the method: the description goes on to
  // the save with the fields set so far.
  try {
    info->Name = ItemInfo->Name;
    // The item's Id is hexadecimal text, so "4B" gives product 75.
    info->ProductID = foundation::HexTextToWord(foundation::AnsiString(ItemInfo->Id));
    if (const panel::TItemVersion* version = ItemInfo->VersionSelected()) {
      info->Version = DecimalOf(version->Version);
      info->Revision = DecimalOf(version->Revision);
      info->Build = static_cast<int32_t>(DecimalOf(version->Build));
    }
    info->ModelID = ItemInfo->ModelID;
    info->Location.clear();
    info->Note.clear();
    // Without a usable serial number a placeholder is made from the product: 0x1F gives
    // "1F000000". A product above 255 does not fit the two leading digits and gets plain "000000".
    if (HasVisibleCharacter(SerialNo))
      info->SerialNo = SerialNo;
    else if (info->ProductID > 255)
      info->SerialNo = "000000";
    else
      info->SerialNo = HexText(info->ProductID, 2) + "000000";
    info->ModuleID = ModuleID;
    // The handler writes the number straight into the description; without one, No keeps its
    // initial value.
    if (OnGetNextModuleNo) OnGetNextModuleNo(this, Account, info->No);
    if (OnGetModulesSupportedByPanel) {
      panel::TModuleDefaultList supported;
      bool found = false;
      // Limits, labels and picture name come from the list made for this panel, not straight from
      // the general one as in FillFromCatalogue. Product and version must already be set, since
      // the lookups below depend on them.
      OnGetModulesSupportedByPanel(this, FindDefaultPanelInfos(Account->PanelInfo()), found, supported, *FModuleList);
      info->LabelName.clear();
      const uint32_t product = info->ProductID & 0xFFFFu;
      info->MinInputCount = supported.GetModuleInfosInputMinimumFromProducID(product, info->Version, info->Revision);
      info->MaxInputCount = supported.GetModuleInfosInputMaximumFromProducID(product, info->Version, info->Revision);
      info->PGMCount =
          static_cast<uint32_t>(supported.GetModuleInfosPGMCountFromProducID(product, info->Version, info->Revision));
      std::vector<std::u16string> labels;
      supported.GetModuleInfosPGMLabelsFromProducID(product, labels, info->Version, info->Revision);
      info->PGMLabels.clear();
      for (const std::u16string& label : labels) info->PGMLabels.push_back(platform::Utf16ToUtf8(label));
      info->DefaultPictureName = platform::Utf16ToUtf8(supported.GetModuleInfosDefaultPictureNameFromProductID(
          product, info->Version, info->Revision, static_cast<uint32_t>(info->Build)));
    }
  } catch (const std::exception& e) {
    LogModuleStore(std::string("filling a new module description failed: ") + e.what());
  }
  // The store is asked before the list: a refusal destroys the description and leaves the account
  // as it was.
  if (!DBSaveModuleInfo(Account, info.get())) return nullptr;
  panel::TModuleInfo* added = info.get();
  Account->PanelInfo()->ModuleInfoList.Add(std::move(info));
  // Comes after the listing because DBGetPanelModule looks the description up there. Its result is
  // not needed: the description is returned even when no object could be made.
  DBGetPanelModule(Account, added);
  return added;
}

// Compares the module's file image with its device image, records the result and tells the
// handler. Without a handler it returns E_FAIL before comparing, so Changed keeps its old value.
foundation::HRESULT TSiteManager::DBModuleProgrammingChanged(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                                             panel::TPanelModule* Module, bool NotifyChanged) {
  if (Account == nullptr || ModuleInfo == nullptr || Module == nullptr || !OnModuleProgrammingChanged)
    return foundation::E_FAIL;
  panel::TModuleInfo* stored = StoredModuleInfo(Account, ModuleInfo);
  if (stored == nullptr) return foundation::E_FAIL;
  const panel::TEEpromManager& images = Module->EepromManager();
  const int changed =
      comm::TNXEepromParser::EepromsAreDifferent(&Module->AddressList(), images.EEpromFile(), images.EEpromDevice(), 16);
  // Written to both objects, since the caller may hold a copy. It has to precede the events: the
  // handler receives the listed description, and the notice below tests its Changed value.
  stored->Changed = changed;
  ModuleInfo->Changed = changed;
  // The handler may refuse: the flag starts true.
  bool accepted = true;
  OnModuleProgrammingChanged(this, Account, stored, accepted);
  // The notice does not depend on the handler's answer; a refusal shows only in the returned
  // result.
  if (NotifyChanged) NotifyModuleInfoDataChanged(Account->PanelInfo(), stored);
  return accepted ? 0 : foundation::E_FAIL;
}

// Puts the device image back to the factory state and leaves the file image alone, so the
// comparison afterwards shows how far the file differs from a module in its defaults. Returns 0
// also when the module is not listed or has no object, as there is then nothing to reset. Neither
// the images nor the new Changed value is stored here, and no event announces them.
foundation::HRESULT TSiteManager::ResetDeviceDataToDefault(panel::TModuleInfo* MI) {
  comm::TAccount* account = OwnerAccountOf(MI);
  if (account == nullptr) return foundation::E_FAIL;
  try {
    panel::TModuleInfo* stored = StoredModuleInfo(account, MI);
    if (stored == nullptr) return 0;
    panel::TPanelModule* module = stored->LinkedModule();
    // A module that has not been opened yet is made and loaded first, so that there are images to
    // reset.
    if (module == nullptr) module = DBGetPanelModule(account, stored);
    if (module == nullptr) return 0;
    panel::TEEpromManager& images = module->EepromManager();
    panel::TDSMemoryStream factory;
    GetModuleDefaultEEprom(module, factory);
    if (factory.Size() > 0) {
      images.EEpromDevice().CopyContent(factory);
    } else {
      // The size is read before Clear drops it. With no default known, an image of 256 bytes
      // becomes 256 zero bytes, so it still matches the module's address range.
      const int64_t size = images.EEpromDevice().Size();
      images.EEpromDevice().Clear();
      images.EEpromDevice().SetSize(size);
      for (int64_t i = 0; i < size; ++i) images.EEpromDevice().Memory()[i] = 0;
    }
    const int changed = comm::TNXEepromParser::EepromsAreDifferent(&module->AddressList(), images.EEpromFile(),
                                                                   images.EEpromDevice(), 16);
    MI->Changed = changed;
    stored->Changed = changed;
    return 0;
  } catch (const std::exception& e) {
    LogModuleStore(std::string("resetting a module's device image failed: ") + e.what());
    return foundation::E_FAIL;
  }
}

// ---------------------------------------------------------------------------------------
// Deleting and restoring

foundation::HRESULT TSiteManager::DBDeleteModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                                 panel::TPanelModule* Module) {
  // The store decides first: without its consent neither the object nor the list entry is touched.
  // Afterwards the description is removed even if disposing failed, for example because Module is
  // null, and the result then reports that failure.
  if (Account == nullptr || ModuleInfo == nullptr) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(OnDeleteModule, this, Account, ModuleInfo, answer);
  if (!answer) return foundation::E_FAIL;
  // The object goes before the list entry, because DisposeModule finds the linked description
  // through the list.
  const foundation::HRESULT result = DisposeModule(Account, Module);
  comm::TModuleInfoList& list = Account->PanelInfo()->ModuleInfoList;
  // ModuleInfo may be the listed object itself, so it must not be used once the entry is deleted.
  if (panel::TModuleInfo* stored = list.GetModuleInfo(ModuleInfo->ItemNo)) list.Delete(list.IndexOf(stored));
  return result;
}

foundation::HRESULT TSiteManager::DBPurgeModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo,
                                                panel::TPanelModule*) {
  if (Account == nullptr || ModuleInfo == nullptr || !OnPurgeModule) return foundation::E_FAIL;
  // Copied before the event so that the lookup afterwards does not rely on what the handler leaves
  // in ModuleInfo.
  const int32_t itemNo = ModuleInfo->ItemNo;
  bool answer = false;
  RaiseEvent(OnPurgeModule, this, Account, ModuleInfo, answer);
  comm::TModuleInfoList& list = Account->PanelInfo()->ModuleInfoList;
  // Unlike in DBDeleteModule, the entry leaves the list whatever the handler answered; the answer
  // decides only the result.
  if (panel::TModuleInfo* stored = list.GetModuleInfo(itemNo)) list.Delete(list.IndexOf(stored));
  return answer ? 0 : foundation::E_FAIL;
}

// The handler fills MIList, which stays apart from the account's own list. Only the names are
// worked out again here, by the same rule as in FillFromCatalogue; input limits and PGM data stay
// as the handler set them.
foundation::HRESULT TSiteManager::DBLoadDeletedModuleInfoList(comm::TAccount* Account, comm::TPanelInfo* PanelInfo,
                                                              comm::TModuleInfoList& MIList) {
  if (Account == nullptr) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(OnGetDeletedModuleInfos, this, Account, PanelInfo, MIList, answer);
  if (!answer) return foundation::E_FAIL;
  if (Account->PanelInfo()->ModuleSupportedList.Count() == 0) GetSupportedModules(Account->PanelInfo());
  for (int i = 0; i < MIList.Count(); ++i) {
    panel::TModuleInfo* info = MIList.GetItems(i);
    const uint32_t product = info->ProductID & 0xFFFFu;
    if (Account->PanelInfo()->ProductID == 173)
      info->Name = Account->PanelInfo()->GetModuleNameFromProducID(static_cast<uint16_t>(product), info->ModelID);
    else
      info->Name = platform::Utf16ToUtf8(FModuleList->GetModuleNameFromProducID(product, info->Version, info->Revision));
  }
  return 0;
}

// The account's list changes only after the store has confirmed; RestoreModule then checks the
// arguments for null.
foundation::HRESULT TSiteManager::DBUndeleteModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  bool answer = false;
  RaiseEvent(OnUndeleteModule, this, Account, ModuleInfo, answer);
  return answer ? RestoreModule(Account, ModuleInfo) : foundation::E_FAIL;
}

foundation::HRESULT TSiteManager::RestoreModule(comm::TAccount* Account, panel::TModuleInfo* ModuleInfo) {
  if (Account == nullptr || ModuleInfo == nullptr) return foundation::E_FAIL;
  // The list gets a copy of its own, so ModuleInfo stays with the caller, for example as an entry
  // of the list of deleted modules.
  auto copy = std::make_unique<panel::TModuleInfo>();
  copy->Assign(*ModuleInfo);
  Account->PanelInfo()->ModuleInfoList.Add(std::move(copy));
  if (OnRestoreModuleInfo) {
    OnRestoreModuleInfo(this, Account, ModuleInfo);
    FillFromCatalogue(Account, ModuleInfo, false);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// Side data

namespace {
using TModuleEvent = TSiteManagerEventSet::TEvent<void(TSiteManager*, comm::TAccount*, panel::TModuleInfo*, bool&)>;

// Shared path of the side data methods below. NeedOwner only asks that an owner is set; when that
// owner is not an account, the handler still receives a null account. An event that nobody answers
// ends as E_FAIL.
foundation::HRESULT RaiseModuleEvent(TSiteManager* SM, const TModuleEvent& Event, panel::TModuleInfo* Info,
                                     bool NeedOwner) {
  if (Info == nullptr || (NeedOwner && Info->Owner == nullptr)) return foundation::E_FAIL;
  bool answer = false;
  RaiseEvent(Event, SM, OwnerAccountOf(Info), Info, answer);
  return answer ? 0 : foundation::E_FAIL;
}
}  // namespace

// The GUI state may be asked for a description without an owner, so handlers of these two events
// must expect a null account.
foundation::HRESULT TSiteManager::DBLoadModuleGUIState(panel::TModuleInfo* ModuleInfo) {
  return RaiseModuleEvent(this, OnGetModuleGUIState, ModuleInfo, false);
}
foundation::HRESULT TSiteManager::DBSaveModuleGUIState(panel::TModuleInfo* ModuleInfo) {
  return RaiseModuleEvent(this, OnSetModuleGUIState, ModuleInfo, false);
}
// Pictures and the help file need an owner; a description without one fails before the event is
// raised.
foundation::HRESULT TSiteManager::DBLoadModulePictureInfo(panel::TModuleInfo* ModuleInfo) {
  return RaiseModuleEvent(this, OnGetModulePictureInfo, ModuleInfo, true);
}
foundation::HRESULT TSiteManager::DBSaveModulePictureInfo(panel::TModuleInfo* ModuleInfo) {
  return RaiseModuleEvent(this, OnSetModulePictureInfo, ModuleInfo, true);
}
foundation::HRESULT TSiteManager::DBLoadModuleHelpFile(panel::TModuleInfo* ModuleInfo) {
  return RaiseModuleEvent(this, OnGetModuleHelpFile, ModuleInfo, true);
}

// ---------------------------------------------------------------------------------------
// Factory defaults of modules

panel::THalvion_Panel* TSiteManager::ModuleOwnerPanel(const panel::TPanelModule* Module) const {
  // ModuleOwner is only compared by address with the panels of the present sites and never
  // followed. An owner that belongs to no site, or is already gone, therefore gives null.
  if (Module == nullptr || Module->ModuleOwner == nullptr || !FSites) return nullptr;
  for (int i = 0; i < FSites->Count(); ++i) {
    panel::THalvion_Panel* panel = FSites->GetItems(i)->Panel();
    if (panel != nullptr && static_cast<void*>(panel) == Module->ModuleOwner) return panel;
  }
  return nullptr;
}

// Goes from the module to its panel, from there to the site and to the list of modules that panel
// supports, and asks the handler for the default of the matching entry. Callers pass an empty
// stream and take a size of 0 as "no default known"; the early return leaves the stream as it
// came.
void TSiteManager::GetModuleDefaultEEprom(panel::TPanelModule* Sender, panel::TDSMemoryStream& DefaultEeprom) {
  panel::THalvion_Panel* panel = ModuleOwnerPanel(Sender);
  comm::TSite* site = panel ? FSites->FindPanel(panel) : nullptr;
  if (site == nullptr || site->PanelInfo() == nullptr) return;
  panel::TModuleDefaultList supported;
  if (OnGetModulesSupportedByPanel) {
    if (panel::TPanelInfos* entry = FindDefaultPanelInfos(site->PanelInfo())) {
      bool found = false;
      OnGetModulesSupportedByPanel(this, entry, found, supported, *FModuleList);
    }
  }
  // An entry for the exact version and revision is preferred; the lookup by serial number is the
  // fallback when there is none.
  panel::TModuleInfos* entry = supported.GetModuleInfosFromVersion(Sender->SerialNo(), Sender->Version(), Sender->Revision());
  if (entry == nullptr) entry = supported.GetModuleInfosFromSerialNo(Sender->SerialNo(), 0, -1);
  bool answer = false;
  if (entry != nullptr) RaiseEvent(OnGetModuleDefault, this, entry, DefaultEeprom, answer);
  // Whatever a handler wrote without confirming it is thrown away, so a partial image cannot pass
  // for a factory default.
  if (!answer) DefaultEeprom.Clear();
}

}  // namespace sites
