/*
 * Implements the common base of the alarm panels: it owns the item lists, the EEPROM images and
 * the data stream manager, and leaves model-specific work to overridable methods and event
 * handlers. The constructor builds the base objects and DestroyPanel releases them once, after
 * which the pointers are null, so much of the code tests them before use. Records pass through the
 * data stream manager, either as byte arrays or as streams that objects load from and save to.
 * List synchronising, permission updates and module removal change the lists in place and report
 * through handlers.
 */
#include "panel/panel_base.h"

#include <string>
#include <utility>

#include "panel/items/alarm_permissions.h"
#include "panel/items/areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_module.h"
#include "panel/items/panel_users.h"
#include "panel/items/pgms.h"
#include "panel/items/solvanta_users.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/zones.h"
#include "panel/options/panel_settings.h"
#include "panel/options/reporting_formats.h"

namespace panel {

NX_DEFINE_CLASS(THalvion_Panel, NX_PROP_RW(Version, Version, SetVersion), NX_PROP_RW(Revision, Revision, SetRevision),
                NX_PROP_RW(Build, Build, SetBuild), NX_PROP_RW(PanelSerialNo, PanelSerialNo, SetPanelSerialNo))

THalvion_Panel::THalvion_Panel() {
  // The objects built with this receive a panel still under construction, so a virtual call made
  // from their constructors would reach this class's version and not a derived one.
  FCS = std::make_unique<std::mutex>();
  FEEpromManager = std::make_unique<TEEpromManager>(0);
  FDSMan = std::make_unique<TDataStreamManager>(this);
  FPanelInstaller = std::make_unique<TPanelInstaller>(this);
  FUserList = std::make_unique<TUserlist>(this);
  FZoneList = std::make_unique<TZoneList>(this);
  FPartitionList = std::make_unique<TPartitionList>(this);
  FAlarmPermissionList = std::make_unique<TAlarmPermissionList>(this);
  FReportingFormatList = std::make_unique<TReportingFormatList>(this);
  FModuleList = std::make_unique<TModuleList>(this);
  FHardwareInputList = std::make_unique<THardwareInputList>(this);
  FPGMList = std::make_unique<TPGMList>(this);
  FPanelInputList = std::make_unique<TPanelInputList>(this);
  FTransferGroupAddressList = std::make_unique<TPanelGroupAddressList>();
  // Gives the character map usable contents before UpdateCharsetMap is first called.
  foundation::FillDefaultCharsetMap(FCharsetMap);
}

// A panel freed without the deleter still frees its base lists in their order (the family's
// FreeModelObjects cannot run from here).
THalvion_Panel::~THalvion_Panel() { DestroyPanel(); }

// Can be called explicitly and again from the destructor; the flag makes the second call return at
// once. An explicit call while the derived object is still alive is what lets a derived
// FreeModelObjects run.
void THalvion_Panel::DestroyPanel() {
  if (FDestroyed) return;
  // Set before the handler runs, so a handler that calls DestroyPanel again does not start a
  // second teardown.
  FDestroyed = true;
  if (OnBeforeDestroyPanel) OnBeforeDestroyPanel(this);
  // The base lists, each cleared before it is freed, then the family's objects.
  auto drop = [](auto& field) {
    // The pointer is moved out first, so the panel's field is already null while the held object
    // is being destroyed. Code reached from that destructor then sees a missing list and not a
    // half-destroyed one.
    auto held = std::move(field);
    held.reset();
  };
  drop(FCS);
  drop(FEEpromManager);
  drop(FPanelInstaller);
  drop(FUserList);
  drop(FZoneList);
  drop(FPartitionList);
  drop(FAlarmPermissionList);
  drop(FPGMList);
  drop(FReportingFormatList);
  drop(FModuleList);
  drop(FHardwareInputList);
  // The data stream manager goes after the user, zone, partition and module lists, so it still
  // exists while they are being freed.
  drop(FDSMan);
  drop(FPanelInputList);
  drop(FTransferGroupAddressList);
  FreeModelObjects();
}

// ---- Identity ----------------------------------------------------------------------------------

void THalvion_Panel::SetPanelGUID(const platform::Guid& Value) {
  if (FPanelGUID == Value) return;
  FPanelGUID = Value;
  // An already marked panel is not marked again, which avoids a repeated SetChanged call.
  if (!Changed()) SetChanged(true);
}

void THalvion_Panel::SetPanelSerialNo(const std::string& Value) {
  if (FPanelSerialNo == Value) return;
  // Keeps at most the first 255 characters. The zones are then updated from the stored text, so
  // they receive the shortened number, and the GUID passed along is the one held at that moment.
  FPanelSerialNo = Value.substr(0, 255);
  UpdateZoneSerialNo(FPanelGUID, FPanelSerialNo);
}

void THalvion_Panel::SetProductID(uint32_t Value) {
  FProductID = Value;
  // The data stream manager keeps its own copy of the product ID, so the two are written together.
  // The test covers a panel whose manager has been dropped.
  if (FDSMan) FDSMan->ProductId = static_cast<int32_t>(Value);
}

// The new status is stored before the notification, so ConnectionStatusChanged reads the new
// value. The panel is not marked changed, as it is for a new user code length.
void THalvion_Panel::SetConnectionStatus(int32_t Value) {
  if (FConnectionStatus == Value) return;
  FConnectionStatus = Value;
  ConnectionStatusChanged();
}

void THalvion_Panel::SetUserCodeLength(TUserCodeLength Value) {
  if (FUserCodeLength == Value) return;
  FUserCodeLength = Value;
  SetChanged(true);
}

// Remembers the language as well as loading the map; calling LoadPanelCharsetMap directly leaves
// FLanguageID as it was.
void THalvion_Panel::UpdateCharsetMap(uint8_t LCDCharset, uint8_t LanguageID) {
  FLanguageID = LanguageID;
  LoadPanelCharsetMap(LCDCharset, LanguageID);
}

void THalvion_Panel::LoadPanelCharsetMap(uint8_t LCDCharset, uint8_t LanguageID) {
  // The cast keeps the low 16 bits of the product ID: 0x10005 would be passed on as 5.
  foundation::LoadCharsetMap(LCDCharset, FCharsetMap, static_cast<uint16_t>(GetProductID()), FCodePage, LanguageID);
}

// ---- Counts ------------------------------------------------------------------------------------

namespace {
// Works on any pointer-like list and answers 0 for a null one, so the counts can still be asked
// for after DestroyPanel or before an optional list is set.
template <class L>
int32_t CountOf(const L& list) {
  return list ? list->Count() : 0;
}
}  // namespace

int32_t THalvion_Panel::ZoneCount() const { return CountOf(FZoneList); }
int32_t THalvion_Panel::PartitionCount() const { return CountOf(FPartitionList); }
int32_t THalvion_Panel::PGMCount() const { return CountOf(FPGMList); }
int32_t THalvion_Panel::UserCount() const { return CountOf(FUserList); }
int32_t THalvion_Panel::ModuleCount() const { return CountOf(FModuleList); }
int32_t THalvion_Panel::HDInputCount() const { return CountOf(FHardwareInputList); }
int32_t THalvion_Panel::SpecialReportCodeCount() const { return CountOf(FSpecialSystemReportCodeslist); }

// ---- Modules -----------------------------------------------------------------------------------

void THalvion_Panel::GetModule(const std::string& ModuleSerialNo, TPanelModule*& Module) {
  Module = GetModule(ModuleSerialNo);
  if (Module) return;
  if (OnGetNeededModule) OnGetNeededModule(this, ModuleSerialNo, Module, 0, 0);
}

// Returns the first module with an equal serial number. The list keeps ownership, so the pointer
// must not be used after that module is deleted.
TPanelModule* THalvion_Panel::GetModule(const std::string& ModuleSerialNo) const {
  if (!FModuleList) return nullptr;
  for (int i = 0; i < FModuleList->Count(); ++i) {
    TPanelModule* module = FModuleList->GetItem(i);
    if (module && module->SerialNo() == ModuleSerialNo) return module;
  }
  return nullptr;
}

TPanelModule* THalvion_Panel::GetModule(uint32_t ModuleNumber) const {
  if (!FModuleList) return nullptr;
  for (int i = 0; i < FModuleList->Count(); ++i) {
    TPanelModule* module = FModuleList->GetItem(i);
    if (module && module->ModuleNo() == ModuleNumber) return module;
  }
  return nullptr;
}

// Takes ownership in every case: with no module list, the module passed in is freed on return.
void THalvion_Panel::AddModule(std::unique_ptr<TPanelModule> Module) {
  if (Module && FModuleList) FModuleList->Add(std::move(Module));
}

void THalvion_Panel::DeleteModule(TPanelModule* Module) {
  // The pointer is looked up before it is dereferenced, so a module belonging to another panel is
  // ignored.
  if (!Module || !FModuleList || FModuleList->IndexOf(Module) < 0) return;
  if (FZoneList) {
    for (int i = 0; i < FZoneList->Count(); ++i) {
      TPanelZone* zone = FZoneList->GetItem(i);
      // Zones refer to their module by plain pointer, so these references are cleared before the
      // module leaves the list; otherwise a zone would go on pointing at a removed module.
      if (zone && zone->ZoneModule() == Module) zone->SetZoneModule(nullptr);
    }
  }
  // The handlers run while the module is still in the list, which lets other holders drop their
  // pointers in time.
  for (const auto& handler : FModuleReleaseHandlers) handler(Module);
  FModuleList->RemoveObject(Module);
}

void THalvion_Panel::GetGUIDFromSN(const std::string& SerialNo, platform::Guid& GUID) {
  if (OnGetGUIDFromSN) OnGetGUIDFromSN(this, SerialNo, GUID);
}

void THalvion_Panel::SetEEpromManager(std::unique_ptr<TEEpromManager> Value) {
  // Release is needed when both pointers are equal: the parameter's destructor would otherwise
  // free the object that the field still owns. Two null pointers also take this path, harmlessly.
  if (Value.get() == FEEpromManager.get()) {
    (void)Value.release();  // the same object: already held
    return;
  }
  FEEpromManager = std::move(Value);
}

void THalvion_Panel::SetDSMan(std::unique_ptr<TDataStreamManager> Value) {
  // Same ownership rule as in SetEEpromManager. Passing null while a manager is held frees it,
  // after which the record methods that test FDSMan return false.
  if (Value.get() == FDSMan.get()) {
    (void)Value.release();
    return;
  }
  FDSMan = std::move(Value);
}

// ---- Records -----------------------------------------------------------------------------------

bool THalvion_Panel::RetrieveRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID, uint32_t DALength,
                                    TDynArray& DA, bool& DefaultRecordFound, uint8_t DefaultByteValue,
                                    bool IsDefaultValue) {
  // An exception from the lookup is turned into false, so a caller cannot tell a failed read from
  // a missing record.
  try {
    return RetrieveRecordGroup(FDSMan.get(), RecordType, RecordNo, GroupID, DALength, DA, DefaultRecordFound,
                               DefaultByteValue, IsDefaultValue);
  } catch (...) {
    return false;
  }
}

bool THalvion_Panel::RetrieveRecordFoundInDatabase(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                                   uint32_t DALength, TDynArray& DA) {
  bool fromDefault = false;
  return RetrieveRecordFoundInDatabase(RecordType, RecordNo, GroupID, DALength, DA, fromDefault);
}

// Tries the stored record first and the default second; a result of 0 or more counts as found.
// FromDefalut is written just when the default was used, so the caller must set it to false
// beforehand, as the shorter overload does.
bool THalvion_Panel::RetrieveRecordFoundInDatabase(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                                   uint32_t DALength, TDynArray& DA, bool& FromDefalut) {
  if (!FDSMan) return false;
  try {
    if (FDSMan->GetRecord(RecordType, RecordNo, GroupID, DA, DALength, 0, TDataType::dtFile) >= 0) return true;
    if (FDSMan->GetRecordDefault(RecordType, RecordNo, GroupID, DA, DALength) >= 0) {
      FromDefalut = true;
      return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}

bool THalvion_Panel::LoadFromRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                    const std::function<void(foundation::TStream&)>& Load) {
  if (!FDSMan) return false;
  TDSMemoryStream stream;
  if (FDSMan->GetRecord(RecordType, RecordNo, GroupID, &stream) < 0) return false;
  // Filling the stream may leave its position at the end, so it is rewound before Load reads it.
  stream.SetPosition(0);
  // Load runs after a successful read, and an exception it throws reaches the caller, unlike in
  // the Retrieve methods.
  Load(stream);
  return true;
}

bool THalvion_Panel::SaveToRecord(uint32_t RecordType, uint32_t RecordNo, uint32_t GroupID,
                                  const std::function<void(foundation::TStream&)>& Save) {
  if (!FDSMan) return false;
  TDSMemoryStream stream;
  Save(stream);
  // Saving succeeds on exactly 0, whereas the reading methods accept any result that is not
  // negative.
  return FDSMan->SetRecord(RecordType, RecordNo, GroupID, &stream) == 0;
}

bool THalvion_Panel::LoadObjectFromRecord(uint32_t RecordType, uint32_t RecordNo,
                                          foundation::THalvionObject& HalvionObject, uint32_t GroupID) {
  return LoadFromRecord(RecordType, RecordNo, GroupID,
                        [&](foundation::TStream& s) { HalvionObject.LoadFromStream(s); });
}

bool THalvion_Panel::SaveObjectToRecord(uint32_t RecordType, uint32_t RecordNo,
                                        const foundation::THalvionObject& HalvionObject, uint32_t GroupID) {
  return SaveToRecord(RecordType, RecordNo, GroupID,
                      [&](foundation::TStream& s) { HalvionObject.SaveToStream(s); });
}

// ---- Lists -------------------------------------------------------------------------------------

void THalvion_Panel::SyncObjectList(foundation::THalvionObjectList* Source, foundation::THalvionObjectList* Target) {
  if (!Source || !Target) return;
  int t = 0;
  while (t < Target->Count()) {
    foundation::THalvionObject* target = Target->GetItem(t);
    int s = target ? Source->GetObjetIndexFromGUID(target->Guid()) : -1;
    if (s >= 0) {
      target->Assign(*Source->GetItem(s));
      // Removing the matched item is what leaves just the new items in Source for the second loop.
      Source->RemoveObject(Source->GetItem(s));
      if (OnUpdateHalvionObject) OnUpdateHalvionObject(this, target);
      ++t;
    } else {
      // The handler is told before the removal, while the object still exists. The index is not
      // advanced, because the next item moves into this place.
      if (OnDeleteHalvionObject) OnDeleteHalvionObject(this, target);
      Target->RemoveObject(target);
    }
  }
  while (Source->Count() > 0) {
    foundation::THalvionObject* source = Source->GetItem(0);
    // The copy is created from the source's own class information, so a derived item keeps its
    // class in Target.
    std::unique_ptr<netmsg::TPersistent> made = source->ClassInfo().CreateInstance();
    auto* added = dynamic_cast<foundation::THalvionObject*>(made.get());
    if (!added) {
      // The item is removed even when no copy could be made; otherwise the loop would meet it
      // again without end.
      Source->RemoveObject(source);
      continue;
    }
    added->Assign(*source);
    // Ownership passes to Target here, which is why the handler below receives the plain pointer
    // taken earlier.
    Target->Add(std::move(made));
    Source->RemoveObject(source);
    if (OnAddHalvionObject) OnAddHalvionObject(this, added);
  }
}

// Spreads an edited permission to its users. One family matches by GUID and each user holds a copy
// to refresh; the other matches by permission number. Users of another class are skipped, and a
// permission of neither class changes nothing.
void THalvion_Panel::UpdateUsersOfPermission(TPanelAlarmPermission* Permission) {
  if (!Permission || !FUserList) return;
  auto* krn = dynamic_cast<TKRNAlarmPermission*>(Permission);
  auto* solvanta = dynamic_cast<TSolvanta_AlarmPermission*>(Permission);
  for (int i = 0; i < FUserList->Count(); ++i) {
    TPanelUser* user = FUserList->GetItem(i);
    if (krn) {
      auto* krnUser = dynamic_cast<TKRNUser*>(user);
      if (!krnUser) continue;
      if (krnUser->AlarmPermission().AlarmPermissionGUID() == krn->AlarmPermissionGUID()) {
        krnUser->AlarmPermission().Assign(*krn);
        UpdateUserPermission(krnUser->UserNo(), Permission);
      }
    } else if (solvanta) {
      auto* solvantaUser = dynamic_cast<TSolvanta_User*>(user);
      if (!solvantaUser) continue;
      if (solvantaUser->AlarmPermissionNo() == solvanta->No) {
        solvantaUser->SetAlarmPermissionNo(solvanta->No);
        UpdateUserPermission(solvantaUser->UserNo(), Permission);
      }
    }
  }
}

void THalvion_Panel::UpdateModuleInputs() {
  // The old inputs are removed first, since the panel's own and those of the modules are added
  // again below.
  if (FPanelInputList) FPanelInputList->Clear();
  {
    // The panel is presented as a module of its own. With 9 inputs the maximum is 9 and the
    // minimum 9 >> 1, which is 4. The info object is freed at the end of this block, so
    // AddModuleInputs must not keep the pointer.
    auto info = std::make_unique<TModuleInfo>();
    info->Guid = PanelGUID();
    info->SerialNo = PanelSerialNo();
    info->MaxInputCount = FNbPanelInput;
    info->MinInputCount = FNbPanelInput >> 1;
    AddModuleInputs(info.get());
  }
  // Runs after the panel's own inputs were added, so a handler can append to a freshly rebuilt
  // list.
  if (OnUpdateModuleInputs) OnUpdateModuleInputs(this);
}

void THalvion_Panel::UpdateSpecialReportingCodeList(TSpecialReportCodesList* SourceList) {
  if (!SourceList) return;
  // The list's own type number chooses the setter. Numbers without a case, such as 7 or 11, are
  // ignored without an error, so a new type needs a case here.
  switch (SourceList->SpecialReportCodeType()) {
    case 1: SetSpecialSystemReportCodeslist(SourceList); break;
    case 2: SetSpecialArmingReportCodeslist(SourceList); break;
    case 3: SetSpecialDisarmingReportCodeslist(SourceList); break;
    case 4: SetSpecialAlarmReportCodeslist(SourceList); break;
    case 5: SetTroubleReportCodeslist(SourceList); break;
    case 6: SetTroubleRestoreReportCodeslist(SourceList); break;
    case 9: SetIPReportCodesList(SourceList); break;
    case 10: SetIPRestoreReportCodesList(SourceList); break;
    case 17: SetCommunicationReportCodeslist(SourceList); break;
    case 18: SetCommunicationRestoreReportCodeslist(SourceList); break;
    default: break;
  }
}

// ---- Images ------------------------------------------------------------------------------------

namespace {
// The whole stream over the image from offset 0; later image bytes stay.
void CopyImageFromStart(TDSMemoryStream& image, const TDSMemoryStream& source, int32_t maxSize) {
  // The size is tested before anything is written, so an oversized source throws and leaves the
  // image as it was; a source of exactly maxSize is accepted.
  if (source.Size() > maxSize)
    throw netmsg::ERangeError("EEprom size exceedes maximum defined: " + std::to_string(maxSize));
  image.SetPosition(0);
  if (source.Size() > 0) image.Write(source.Memory(), source.Size());
}
}  // namespace

bool THalvion_Panel::LoadEEpromImages(const TDSMemoryStream* PanelDataOnLine, const TDSMemoryStream* PanelDataOffLine) {
  if (!FEEpromManager) return false;
  // Online data goes to the file image and offline data to the device image. A null argument
  // leaves its image alone.
  if (PanelDataOnLine) CopyImageFromStart(FEEpromManager->EEpromFile(), *PanelDataOnLine, FEEpromManager->EEpromSize());
  if (PanelDataOffLine)
    CopyImageFromStart(FEEpromManager->EEpromDevice(), *PanelDataOffLine, FEEpromManager->EEpromSize());
  return false;
}

}  // namespace panel
