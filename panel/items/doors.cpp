/*
 * Stores the settings of doors, links a door to its access module by serial number, and tells the
 * owning list when a door comes into use or leaves it. Setters compare before storing, and those
 * for programmed values mark the door changed; Assign copies the fields directly and so runs
 * neither these checks nor the module lookup. TDoorList passes its doors' notices on to its own
 * handlers. TSolvanta_PanelDoor adds option blocks that it owns, and copies them in two groups
 * that Assign runs one after the other.
 */
#include "panel/items/doors.h"

#include "foundation/errors.h"
#include "panel/items/areas.h"
#include "panel/items/item_list_stream.h"

#include <optional>

namespace panel {

NX_DEFINE_CLASS(TPanelDoor, NX_PROP_RW(DoorNo, DoorNo, SetDoorNo), NX_PROP_RW(DoorLabel, DoorLabel, SetDoorLabel),
                NX_PROP_RW(DoorSerialNo, DoorSerialNo, SetDoorSerialNo),
                NX_PROP_RW(AccessModes, AccessModes, SetAccessModes), NX_PROP_RW(Location, Location, SetLocation),
                NX_PROP_RW(ModuleGUIDStr, ModuleGUIDStr, SetModuleGUIDStr))
NX_DEFINE_CLASS(TDoorList)
NX_DEFINE_CLASS(TVirtualDoorList)
HRVS_OPTION_DEFINE(TSolvanta_DoorAccessOptions2, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS2)
HRVS_OPTION_DEFINE(TSolvanta_DoorAccessOptions3, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS3)
HRVS_OPTION_DEFINE(TSolvanta_DoorAccessOptions4, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS4)
HRVS_OPTION_DEFINE(TSolvanta_DoorAccessOptions5, HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS5)
HRVS_OPTION_DEFINE(TSolvanta_DoorHardwareOptions, HRVS_SOLVANTA_DOOR_HARDWARE_OPTIONS)
HRVS_OPTION_DEFINE(TSolvanta_DoorLockoutOptions, HRVS_SOLVANTA_DOOR_LOCKOUT_OPTIONS)
HRVS_OPTION_TABLE(TSolvanta_PanelDoor, HRVS_SOLVANTA_DOOR)
HRVS_OPTION_FIELD_OPS(TSolvanta_PanelDoor, HRVS_SOLVANTA_DOOR)

void StoreAreaFlags(foundation::THalvionObject& Object, TSolvantaPartitionOptions& Field,
                    const TSolvantaPartitionOptions& Value) {
  // Flags are compared one by one, so Object is marked only when at least one differs. Value is
  // read at Field's indexes and must hold as many flags.
  for (size_t i = 0; i < Field.size(); ++i)
    if (StoreIfDifferent(Field[i], Value[i])) Object.SetChanged(true);
}

// ---- TPanelDoor ----------------------------------------------------------------------------------

TPanelDoor::TPanelDoor() : FModuleGUIDStr(netmsg::Utf8ToWide(platform::GuidToString(platform::Guid{}))) {}

void TPanelDoor::SetDoorLabel(const std::u16string& Value) {
  if (StoreTrimmedText(FDoorLabel, Value)) SetChanged(true);
}

void TPanelDoor::SetDoorSerialNo(const std::string& Value) {
  // An unchanged serial stops here, so the module lookup below is not repeated for it.
  if (!StoreIfDifferent(FDoorSerialNo, Value)) return;
  // Zero-filled and all-F serials stand for no device.
  if (FDoorSerialNo != "00000000" && FDoorSerialNo != "FFFFFFFF" && !TrimBlanks(FDoorSerialNo).empty()) SetUsed(true);
  // Runs after the new serial is stored, and also for serials that stand for no device, so the
  // handler has to cope with those too. Without a handler AccessModule stays as it was.
  if (OnGetAccessModule) OnGetAccessModule(FDoorSerialNo, AccessModule);
  SetChanged(true);
}

void TPanelDoor::SetAccessModes(TAccessModes Value) {
  if (StoreIfDifferent(FAccessModes, Value)) SetChanged(true);
}

void TPanelDoor::SetLocation(const std::string& Value) {
  if (StoreIfDifferent(FLocation, Value)) SetChanged(true);
}

void TPanelDoor::SetModuleGUIDStr(const std::u16string& Value) {
  if (Value == FModuleGUIDStr) return;
  const std::string text = netmsg::WideToUtf8(Value);
  // Parsed before anything is stored, so invalid text raises the error with both the text and the
  // binary GUID untouched.
  const std::optional<platform::Guid> parsed = platform::StringToGuid(text);
  if (!parsed) throw foundation::EConvertError("'" + text + "' is not a valid GUID value");
  FModuleGUIDStr = Value;
  FModuleGuid = *parsed;
  SetChanged(true);
}

void TPanelDoor::SetModuleGuid(const platform::Guid& Value) {
  if (!StoreIfDifferent(FModuleGuid, Value)) return;
  // The text is rebuilt from the GUID so that both forms name the same module; SetModuleGUIDStr
  // does the reverse and keeps the text as it was given.
  FModuleGUIDStr = netmsg::Utf8ToWide(platform::GuidToString(Value));
  SetChanged(true);
}

void TPanelDoor::SetDoorStatus(TDoorsStatus Value) {
  if (StoreIfDifferent(FDoorStatus, Value)) SetChanged(true);
}

void TPanelDoor::SetLCDDoorLabel(const foundation::AnsiString& Value) {
  // Outer blanks do not count as a difference, but a new label is stored with them: "Front  " does
  // not replace "Front", while "Rear  " is stored with its blanks. The door is not marked changed.
  if (TrimBlanks(FLCDDoorLabel.view()) != TrimBlanks(Value.view())) FLCDDoorLabel = Value;
}

void TPanelDoor::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TPanelDoor*>(&Source);
  if (!source) return;
  FDoorSerialNo = source->FDoorSerialNo;
  FDoorLabel = source->FDoorLabel;
  FLCDDoorLabel = source->FLCDDoorLabel;
  // Both doors now point to the same module. It is copied along with the serial number because
  // writing FDoorSerialNo directly does not call OnGetAccessModule.
  AccessModule = source->AccessModule;
  FDoorStatus = source->FDoorStatus;
  FLocation = source->FLocation;
  FAccessModes = source->FAccessModes;
  // OnAddDoor and OnDeletedDoor are not taken over here, so a door made by TDoorList::AddNewItem
  // goes on reporting to its own list and not to the source's.
  OnGetAccessModule = source->OnGetAccessModule;
  FModuleGuid = source->FModuleGuid;
  FModuleGUIDStr = source->FModuleGUIDStr;
}

void TPanelDoor::SetUsed(bool Value) {
  inherited::SetUsed(Value);
  // Read after the inherited call, so a handler runs only when the door is marked changed by then.
  // Whether Used really flipped is not tested here, so handlers should tolerate a repeated notice.
  if (!Changed()) return;
  if (Used()) {
    if (OnAddDoor) OnAddDoor(this);
  } else if (OnDeletedDoor) {
    OnDeletedDoor(this);
  }
}

// ---- TDoorList -----------------------------------------------------------------------------------

TDoorList::TDoorList() { SetClassRef(&TPanelDoor::StaticClassInfo()); }

foundation::THalvionObject* TDoorList::AddNewItem() {
  foundation::THalvionObject* item = foundation::THalvionObjectList::AddNewItem();
  if (auto* door = dynamic_cast<TPanelDoor*>(item)) {
    // The handler looks up the list's own OnDeletedDoor when it is called, so one set on the list
    // later still reaches doors added earlier. It captures the list's address, so a door must not
    // report after its list is gone.
    door->OnDeletedDoor = [this](TPanelDoor* Door) {
      if (OnDeletedDoor) OnDeletedDoor(Door);
    };
    door->OnAddDoor = [this](TPanelDoor* Door) {
      if (OnAddDoor) OnAddDoor(Door);
    };
  }
  return item;
}

void TDoorList::SyncList(const foundation::THalvionObjectList* Source) {
  if (Source) SyncItemsFrom(*this, *Source, TPanelDoor::StaticClassInfo());
}

void TDoorList::CopyList(const foundation::THalvionObjectList* Source) {
  if (!Source) return;
  foundation::THalvionObjectList::CopyList(Source);
  if (dynamic_cast<const TDoorList*>(Source)) AssignCopiedItems(*this, *Source, "TDoorList");
}

void TDoorList::ReleaseModule(const TPanelModule* Module) {
  if (!Module) return;
  // Compares addresses without reading the module, and clears the pointer in each door that holds
  // it. The door's serial number and used mark stay.
  for (int k = 0; k < Count(); ++k)
    if (TPanelDoor* door = GetItem(k); door && door->AccessModule == Module) door->AccessModule = nullptr;
}

void TDoorList::SaveToStream(foundation::TStream& Stream) const { SaveItemList(*this, Stream); }

void TDoorList::LoadFromStream(foundation::TStream& Stream) {
  LoadItemList(*this, Stream, TPanelDoor::StaticClassInfo());
}

// ---- TSolvanta_PanelDoor -------------------------------------------------------------------------

void TSolvanta_DoorAccessOptions4::TakeDirectFields(const TSolvanta_DoorAccessOptions4& Source) {
  HRVS_SOLVANTA_DOOR_ACCESS_OPTIONS4_DIRECT(HRVS_OPT_COPY_)
}

// The methods below use these blocks without a null test, so each must exist from construction on.
TSolvanta_PanelDoor::TSolvanta_PanelDoor()
    : FDoorAccessOptions2(std::make_unique<TSolvanta_DoorAccessOptions2>(this)),
      FDoorAccessOptions3(std::make_unique<TSolvanta_DoorAccessOptions3>(this)),
      FDoorAccessOptions4(std::make_unique<TSolvanta_DoorAccessOptions4>(this)),
      FDoorAccessOptions5(std::make_unique<TSolvanta_DoorAccessOptions5>(this)),
      FLockoutOptions(std::make_unique<TSolvanta_DoorLockoutOptions>(this)),
      FHardwareOptions(std::make_unique<TSolvanta_DoorHardwareOptions>(this)),
      FDoorPGM(std::make_unique<TSolvanta_PGM>(this)) {}

TSolvanta_PanelDoor::~TSolvanta_PanelDoor() = default;


void TSolvanta_PanelDoor::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  if (const auto* source = dynamic_cast<const TSolvanta_PanelDoor*>(&Source)) {
    // Both calls copy the module-door fields, so each also gives a complete set when used alone.
    AssignVirtualDoorFeatures(*source);
    AssignDoorFeatures(*source);
  }
}

bool TSolvanta_PanelDoor::IsDifferent(const foundation::THalvionObject* Source) const {
  return inherited::IsDifferent(Source);
}

void TSolvanta_PanelDoor::SetOnChanged(foundation::TNotifyEvent Handler) {
  FDoorAccessOptions2->SetOnChanged(Handler);
  FDoorAccessOptions3->SetOnChanged(Handler);
  FDoorAccessOptions4->SetOnChanged(Handler);
  FDoorAccessOptions5->SetOnChanged(Handler);
  FLockoutOptions->SetOnChanged(Handler);
  FHardwareOptions->SetOnChanged(Handler);
  FDoorPGM->SetOnChanged(Handler);
  // The handler is moved only in this last call; moving it earlier would leave the blocks after it
  // without a usable one.
  inherited::SetOnChanged(std::move(Handler));
}

bool TSolvanta_PanelDoor::CopyFrom(const TPanelDoor* Source) {
  // A null Source fails this cast as well and gives false, with nothing changed.
  if (!dynamic_cast<const TSolvanta_PanelDoor*>(Source)) return false;
  // Identity and label must be saved before Assign overwrites them. Door 3 "Lobby" copying door 7
  // "Garage" stays number 3 and "Lobby" but takes the other settings, the serial number among
  // them.
  const TItemIdentity identity(*this);
  const std::u16string label = DoorLabel();
  Assign(*Source);
  identity.Restore(*this);
  SetDoorNo(identity.No);
  SetDoorLabel(label);
  return true;
}

void TSolvanta_PanelDoor::AssignVirtualDoorFeatures(const TSolvanta_PanelDoor& Source) {
  HRVS_SOLVANTA_DOOR_MODULE_DOOR(HRVS_OPT_COPY_)
  FDoorPGM->Assign(*Source.FDoorPGM);
  // The block's contents are copied, not the pointer, so each door keeps its own block.
  FHardwareOptions->Assign(*Source.FHardwareOptions);
  HRVS_SOLVANTA_DOOR_POWER(HRVS_OPT_COPY_)
  HRVS_SOLVANTA_DOOR_READERS(HRVS_OPT_COPY_)
}

void TSolvanta_PanelDoor::AssignDoorFeatures(const TSolvanta_PanelDoor& Source) {
  HRVS_SOLVANTA_DOOR_MODULE_DOOR(HRVS_OPT_COPY_)
  FAccessModes = Source.FAccessModes;
  FDoorAccessOptions2->Assign(*Source.FDoorAccessOptions2);
  FDoorAccessOptions3->Assign(*Source.FDoorAccessOptions3);
  FDoorAccessOptions5->Assign(*Source.FDoorAccessOptions5);
  FLockoutOptions->Assign(*Source.FLockoutOptions);
  // This block is not copied with Assign like its neighbours: its direct fields are taken first,
  // then LocateFeedback goes through its setter.
  FDoorAccessOptions4->TakeDirectFields(*Source.FDoorAccessOptions4);
  FDoorAccessOptions4->SetLocateFeedback(Source.FDoorAccessOptions4->LocateFeedback());
  FAreaAssignment = Source.FAreaAssignment;
  HRVS_SOLVANTA_DOOR_ACCESS_SIDE(HRVS_OPT_COPY_)
}

}  // namespace panel
