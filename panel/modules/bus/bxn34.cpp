/*
 * Keeps a two-door controller's programming in two door objects and exchanges part of it with the
 * panel's door records. The module's constructor makes both doors, and each door makes its own
 * output, readers and option objects, so the conversions can reach these by a fixed position. A
 * fill runs from the base step through the reader serials to the owner's handler, and that order
 * decides which value a reader's identifier ends with. Change marks climb the other way, from an
 * item through its list's callback to the door and from a door to the module.
 */
#include "panel/modules/bus/bxn34.h"

#include "netmsg/published_properties.h"

#include <typeinfo>

namespace panel {

// The two settings classes take the table and the field helpers as separate macros. Their Assign
// and IsDifferent are written by hand below, because each must also cover an option object that is
// not in its field list.
HRVS_OPTION_DEFINE(TBXN34_Access_Options1, HRVS_BXN34_ACCESS_OPTIONS1)
HRVS_OPTION_DEFINE(TBXN34_Access_Options2, HRVS_BXN34_ACCESS_OPTIONS2)
HRVS_OPTION_DEFINE(TBXN34_Access_Options3, HRVS_BXN34_ACCESS_OPTIONS3)
HRVS_OPTION_DEFINE(TBXN34_Access_Options4, HRVS_BXN34_ACCESS_OPTIONS4)
HRVS_OPTION_DEFINE(TBXN34_Access_Options5, HRVS_BXN34_ACCESS_OPTIONS5)
HRVS_OPTION_DEFINE(TBXN34_LockOut_Options, HRVS_BXN34_LOCKOUT_OPTIONS)
HRVS_OPTION_TABLE(TBXN34_Door_Settings, HRVS_BXN34_DOOR_SETTINGS)
HRVS_OPTION_FIELD_OPS(TBXN34_Door_Settings, HRVS_BXN34_DOOR_SETTINGS)
HRVS_OPTION_DEFINE(TBXN34_Hardware_Options, HRVS_BXN34_HARDWARE_OPTIONS)
HRVS_OPTION_TABLE(TBXN34_Hardware_Settings, HRVS_BXN34_HARDWARE_SETTINGS)
HRVS_OPTION_FIELD_OPS(TBXN34_Hardware_Settings, HRVS_BXN34_HARDWARE_SETTINGS)
HRVS_OPTION_DEFINE(TObjectReader, HRVS_OBJECT_READER)
HRVS_OPTION_DEFINE(TBXN34_PGM, HRVS_BXN34_PGM)
NX_DEFINE_CLASS(TBXN34_EventList)
HRVS_OPTION_LIST_DEFINE(TObjectReaderList, TObjectReader, )
NX_DEFINE_CLASS(TDoor_KRN6_BXN34)
HRVS_OPTION_LIST_DEFINE(TBXN34DoorList, TDoor_KRN6_BXN34, )
HRVS_DEFINE_CREATED_CLASS(TKRN6_BXN34)

// ---- The settings with an owned option object -----------------------------------------------------

TBXN34_Door_Settings::TBXN34_Door_Settings() : FLockoutOptions(std::make_unique<TBXN34_LockOut_Options>(this)) {}

TBXN34_Door_Settings::~TBXN34_Door_Settings() = default;

void TBXN34_Door_Settings::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TBXN34_Door_Settings*>(&Source);
  // A source of another class has given only its inherited part by now. Copying from itself stops
  // here as well.
  if (!source || source == this) return;
  AssignFields(*source);
  // The values are copied into the existing object. The pointer stays, so references handed out by
  // LockoutOptions remain valid and its owner is still this object.
  FLockoutOptions->Assign(*source->FLockoutOptions);
}

// Null or an object of another class counts as different: the cast then gives null and the first
// test ends the expression. That test must stay first, since the later ones dereference source.
bool TBXN34_Door_Settings::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TBXN34_Door_Settings*>(Source);
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source) ||
         FLockoutOptions->IsDifferent(source->FLockoutOptions.get());
}

TBXN34_Hardware_Settings::TBXN34_Hardware_Settings()
    : FHardwareOptions(std::make_unique<TBXN34_Hardware_Options>(this)) {}

TBXN34_Hardware_Settings::~TBXN34_Hardware_Settings() = default;

void TBXN34_Hardware_Settings::Assign(const netmsg::TPersistent& Source) {
  inherited::Assign(Source);
  const auto* source = dynamic_cast<const TBXN34_Hardware_Settings*>(&Source);
  // As with the door settings, only a source of this class gives its fields and its option object.
  if (!source || source == this) return;
  FHardwareOptions->Assign(*source->FHardwareOptions);
  AssignFields(*source);
}

bool TBXN34_Hardware_Settings::IsDifferent(const foundation::THalvionObject* Source) const {
  const auto* source = dynamic_cast<const TBXN34_Hardware_Settings*>(Source);
  return !source || inherited::IsDifferent(Source) || FieldsDiffer(*source) ||
         FHardwareOptions->IsDifferent(source->FHardwareOptions.get());
}

// ---- The lists and the event catalogue ------------------------------------------------------------

// The catalogue base's constructor runs the base's count hook: the counts are set here too.
TBXN34_EventList::TBXN34_EventList() { InitializeCounts(); }

// While the base constructor runs, a virtual call reaches the base's version and not this one. The
// constructor above therefore calls it again once the object has its own type.
void TBXN34_EventList::InitializeCounts() {
  NbrZones = 192;
  NbrDoors = 32;
  NbrKeyswitches = 32;
}

void TObjectReaderList::AddItems(int n) { CreateItems(ClassRef(), n); }

void TBXN34DoorList::AddItems(int n) { CreateItems(ClassRef(), n); }

// ---- TDoor_KRN6_BXN34 -------------------------------------------------------------------------------

TDoor_KRN6_BXN34::TDoor_KRN6_BXN34()
    : FPGMList(std::make_unique<TPGMList>(this)),
      FReaderList(std::make_unique<TObjectReaderList>(this)),
      FEventList(std::make_unique<TBXN34_EventList>(this)),
      FAccess_Options1(std::make_unique<TBXN34_Access_Options1>(this)),
      FAccess_Options2(std::make_unique<TBXN34_Access_Options2>(this)),
      FAccess_Options3(std::make_unique<TBXN34_Access_Options3>(this)),
      FAccess_Options4(std::make_unique<TBXN34_Access_Options4>(this)),
      FAccess_Options5(std::make_unique<TBXN34_Access_Options5>(this)),
      FDoorSettings(std::make_unique<TBXN34_Door_Settings>(this)),
      FHardwareSettings(std::make_unique<TBXN34_Hardware_Settings>(this)) {
  // One handler serves all three lists and hands the changed item to the door. It holds a plain
  // pointer to the door, which is sound because the door owns the lists.
  const auto marks = [this](netmsg::TPersistent* Sender) { HandleChildChanged(Sender); };
  FPGMList->OnObjectChangedInList = marks;
  FReaderList->OnObjectChangedInList = marks;
  FEventList->OnObjectChangedInList = marks;
  // The items must exist before the loop below, which marks only the outputs already in the list
  // as used.
  CreateDoorItems();
  InitAreaAssignment();
  for (int k = 0; k < FPGMList->Count(); ++k)
    if (TPanel_PGM* pgm = FPGMList->GetItem(k)) pgm->SetUsed(true);
}

TDoor_KRN6_BXN34::~TDoor_KRN6_BXN34() = default;

void TDoor_KRN6_BXN34::CreateDoorItems() {
  // The item has to be a TBXN34_PGM at position 0: PGM() casts that item and dereferences the
  // result without a test.
  FPGMList->CreateItems(&TBXN34_PGM::StaticClassInfo(), 1);
  // Both conversions dereference items 0 and 1 unchecked, so the list must keep at least these two
  // readers.
  FReaderList->AddItems(2);
  // Written to the field and not through the setter, so no change mark arises. A new reader starts
  // as rl_Out, so of these two lines only this one changes a value.
  FReaderList->GetItem(0)->FReaderLocation = TReaderLocation::rl_In;
  FReaderList->GetItem(1)->FReaderLocation = TReaderLocation::rl_Out;
}

// The count and the vector are set together because Assign runs up to the count while it indexes
// the vector directly.
void TDoor_KRN6_BXN34::InitAreaAssignment() {
  FNbrPartitions = 32;
  FAreaAssignment.assign(static_cast<size_t>(FNbrPartitions), false);
}

// Areas count from 1 and slots from 0: area 1 is slot 0 and area 32 is slot 31, while 0 and 33
// fail the range test and give false.
bool TDoor_KRN6_BXN34::GetAreaAssignment(int64_t Index) const {
  return Index >= 1 && Index <= static_cast<int64_t>(FAreaAssignment.size()) &&
         FAreaAssignment[static_cast<size_t>(Index - 1)];
}

void TDoor_KRN6_BXN34::SetAreaAssignment(int64_t Index, bool Value) {
  if (Index < 1 || Index > static_cast<int64_t>(FAreaAssignment.size())) return;
  // Writing the value already held ends here, so it makes no change mark. On a new door, setting
  // area 5 to true stores slot 4 and marks the door; doing it again does nothing.
  if (FAreaAssignment[static_cast<size_t>(Index - 1)] == Value) return;
  FAreaAssignment[static_cast<size_t>(Index - 1)] = Value;
  PropertyChanged();
}

void TDoor_KRN6_BXN34::Assign(const netmsg::TPersistent& Source) {
  foundation::TCustomHalvionObject::Assign(Source);
  const auto* source = dynamic_cast<const TDoor_KRN6_BXN34*>(&Source);
  if (!source || source == this) return;
  // The source is read through its range-checked getter, while the own slots are written directly
  // so that the copy does not call PropertyChanged for each area.
  for (int32_t n = 1; n <= FNbrPartitions; ++n)
    FAreaAssignment[static_cast<size_t>(n - 1)] = source->GetAreaAssignment(n);
  FInternalSector = source->FInternalSector;
  FExternalSector = source->FExternalSector;
  FAccess_Options1->Assign(*source->FAccess_Options1);
  FAccess_Options2->Assign(*source->FAccess_Options2);
  FAccess_Options3->Assign(*source->FAccess_Options3);
  FAccess_Options4->Assign(*source->FAccess_Options4);
  FAccess_Options5->Assign(*source->FAccess_Options5);
  FDoorSettings->Assign(*source->FDoorSettings);
  FHardwareSettings->Assign(*source->FHardwareSettings);
  FPGMList->Assign(*source->FPGMList);
  FReaderList->Assign(*source->FReaderList);
  FEventList->Assign(*source->FEventList);
  FReaderSNList = source->FReaderSNList;
}

namespace {

// Keeps the low 8 bits and does not clamp: 255 stays 255, 256 becomes 0 and 300 becomes 44.
uint8_t LowByte(uint32_t Value) { return static_cast<uint8_t>(Value & 0xFF); }

}  // namespace

// The panel door's reader n from the ACM door's reader r, through its setters.
#define HRVS_BXN34_READER_TO_DOOR(n, r)                    \
  Door->SetReader##n##ID(r.ReaderID());                    \
  Door->SetReader##n##RedLEDIntensity(r.RedLEDIntensity()); \
  Door->SetReader##n##GreenLEDIntensity(r.GreenLEDIntensity()); \
  Door->SetReader##n##BlueLEDIntensity(r.BlueLEDIntensity()); \
  Door->SetReader##n##PiezoFrequency(r.PiezoFrequency());  \
  Door->SetReader##n##ConverterInput(r.ConverterInput());  \
  Door->SetReader##n##PiezoVolume(r.PiezoVolume());        \
  Door->SetReader##n##Location(r.ReaderLocation());

// The ACM door's reader r from the panel door's reader n, stored directly.
#define HRVS_BXN34_READER_FROM_DOOR(n, r)                          \
  r.FReaderID = CutShortText(Door->Reader##n##ID());               \
  r.FRedLEDIntensity = Door->Reader##n##RedLEDIntensity();         \
  r.FGreenLEDIntensity = Door->Reader##n##GreenLEDIntensity();     \
  r.FBlueLEDIntensity = Door->Reader##n##BlueLEDIntensity();       \
  r.FPiezoFrequency = LowByte(Door->Reader##n##PiezoFrequency());  \
  r.FConverterInput = LowByte(Door->Reader##n##ConverterInput());  \
  r.FPiezoVolume = LowByte(Door->Reader##n##PiezoVolume());        \
  r.FReaderLocation = Door->Reader##n##Location();

void TDoor_KRN6_BXN34::ConvertToDoor(TSolvanta_PanelDoor* Door) const {
  if (!Door) return;
  // The mark is only ever added here: an unchanged door leaves the panel door's mark as it was.
  if (Changed()) Door->SetChanged(true);
  const TBXN34_PGM& pgm = PGM();
  TSolvanta_PGM& out = Door->DoorPGM();
  // The two output classes name the same settings differently, so they are paired by hand. For
  // example, PGM_Normally_closed here is PGMInitialState there, and ConvertFromDoor must keep the
  // same pairs.
  out.SetPGM_Timer(pgm.PGM_Timer());
  out.SetPGMBaseTime(pgm.PGMBaseTime());
  out.SetPGM_DeactivationAfter(pgm.DeactivationAfter());
  out.SetFlexiblePGMDeacOption(pgm.FlexibleDeactivation());
  out.SetPGMInitialState(pgm.PGM_Normally_closed());
  out.SetPGM_RekickTimer(pgm.RekickTimer());
  out.SetPGM_ACFailShutdown(pgm.ShutDownOnACFail());
  out.PGM_EventActivation().Assign(pgm.PGM_EventActivation());
  out.PGM_EventDeActivation().Assign(pgm.PGM_EventDeActivation());
  const TBXN34_Hardware_Options& from = FHardwareSettings->HardwareOptions();
  TSolvanta_DoorHardwareOptions& to = Door->HardwareOptions();
  to.SetACSupervision(from.ACSupervision());
  to.SetBATSupervision(from.BATSupervision());
  to.SetBatteryChargingCurrent(from.BatteryChargingCurrent());
  to.SetRelayActivationEnergySave(from.EnergySavingOnRelayActivation());
  to.SetRelayStandbyEnergySave(from.EnergySavingOnRelayStandby());
  to.SetEOLOnDoor(from.EOLOnDoor());
  to.SetEOLOnRex(from.EOLOnRex());
  to.SetTamperRecognition(from.TamperRecognition());
  const TBXN34_Hardware_Settings& hw = *FHardwareSettings;
  // These are bytes on this side, so nothing is cut on the way out; only the way back narrows.
  Door->SetACFailDelay(hw.ACFailDelay());
  Door->SetACRestoreDelay(hw.ACRestoreDelay());
  Door->SetActivationVoltage(hw.ActivationVoltage());
  Door->SetStandbyVoltage(hw.StandbyVoltage());
  Door->SetEnergySavingTime(hw.EnergySavingTime());
  const TObjectReader& reader1 = *FReaderList->GetItem(0);
  const TObjectReader& reader2 = *FReaderList->GetItem(1);
  // The macro's number is pasted into the setter names, so item 0 fills the panel door's Reader1
  // properties and item 1 its Reader2 properties.
  HRVS_BXN34_READER_TO_DOOR(1, reader1)
  HRVS_BXN34_READER_TO_DOOR(2, reader2)
}

void TDoor_KRN6_BXN34::ConvertFromDoor(const TSolvanta_PanelDoor* Door) {
  if (!Door) return;
  DoorNo = static_cast<int32_t>(Door->No);
  TBXN34_PGM& pgm = PGM();
  const TSolvanta_PGM& in = Door->DoorPGM();
  // The output is written through setters, which can leave a change mark, unlike the hardware and
  // reader values further down, which go straight into the fields.
  pgm.SetPGM_Timer(in.PGM_Timer());
  pgm.SetPGMBaseTime(in.PGMBaseTime());
  pgm.SetDeactivationAfter(in.PGM_DeactivationAfter());
  pgm.SetFlexibleDeactivation(in.FlexiblePGMDeacOption());
  pgm.SetPGM_Normally_closed(in.PGMInitialState());
  pgm.SetRekickTimer(in.PGM_RekickTimer());
  pgm.SetShutDownOnACFail(in.PGM_ACFailShutdown());
  pgm.PGM_EventActivation().Assign(in.PGM_EventActivation());
  pgm.PGM_EventDeActivation().Assign(in.PGM_EventDeActivation());
  const TSolvanta_DoorHardwareOptions& from = Door->HardwareOptions();
  TBXN34_Hardware_Options& to = FHardwareSettings->HardwareOptions();
  to.FACSupervision = from.ACSupervision();
  to.FBATSupervision = from.BATSupervision();
  to.FBatteryChargingCurrent = from.BatteryChargingCurrent();
  to.FEnergySavingOnRelayActivation = from.RelayActivationEnergySave();
  to.FEnergySavingOnRelayStandby = from.RelayStandbyEnergySave();
  to.FEOLOnDoor = from.EOLOnDoor();
  to.FEOLOnRex = from.EOLOnRex();
  to.FTamperRecognition = from.TamperRecognition();
  TBXN34_Hardware_Settings& hw = *FHardwareSettings;
  // Values from 0 to 255 survive a trip to the panel door and back. A larger one wraps, so a delay
  // of 260 is held as 4.
  hw.FACFailDelay = LowByte(Door->ACFailDelay());
  hw.FACRestoreDelay = LowByte(Door->ACRestoreDelay());
  hw.FActivationVoltage = LowByte(Door->ActivationVoltage());
  hw.FStandbyVoltage = LowByte(Door->StandbyVoltage());
  hw.FEnergySavingTime = LowByte(Door->EnergySavingTime());
  TObjectReader& reader1 = *FReaderList->GetItem(0);
  TObjectReader& reader2 = *FReaderList->GetItem(1);
  // The identifier is cut to a short text, and the piezo and converter numbers to their low byte;
  // the light intensities and the location are taken as they are.
  HRVS_BXN34_READER_FROM_DOOR(1, reader1)
  HRVS_BXN34_READER_FROM_DOOR(2, reader2)
}

#undef HRVS_BXN34_READER_TO_DOOR
#undef HRVS_BXN34_READER_FROM_DOOR

// ---- TKRN6_BXN34 ------------------------------------------------------------------------------------

TKRN6_BXN34::TKRN6_BXN34() : FDoorList(std::make_unique<TBXN34DoorList>()) {
  SetModuleName(u"MD-BXN34");
  UseInternalMapping = false;
  // The door list is made without an owner, so this callback is what carries a door's change to
  // the module.
  FDoorList->OnObjectChangedInList = [this](netmsg::TPersistent*) { SetChanged(true); };
  CreateDoors();
}

TKRN6_BXN34::~TKRN6_BXN34() = default;

// AssignReaderIDs does nothing with fewer than two doors, so it depends on this count.
void TKRN6_BXN34::CreateDoors() { FDoorList->AddItems(2); }

void TKRN6_BXN34::Assign(const netmsg::TPersistent& Source) {
  const auto* source = dynamic_cast<const TKRN6_BXN34*>(&Source);
  if (!source || source == this) return;
  // The module's own list of reader serials is not copied: each fill empties it and asks the owner
  // again.
  FDoorList->Assign(*source->FDoorList);
  FTestChanged = source->FTestChanged;
}

void TKRN6_BXN34::FillModule() {
  // The call names TPanelModule and not the direct parent TAccessModule, so an override in the
  // latter would not run. UpdateModule does the same.
  TPanelModule::FillModule();
  // The list holds what the owner hands back for this fill: the identifiers follow the
  // readers the owner has now.
  FReadersSNList.clear();
  // Without a handler the list stays empty, and the next step then leaves the identifiers as they
  // are.
  if (OnGetReadersSN) OnGetReadersSN(this, FReadersSNList);
  AssignReaderIDs();
  // This comes last, so the handler has the final word. If it calls ConvertFromDoor, the panel
  // door's identifiers replace those just taken from the serials.
  if (OnFillModule) OnFillModule(this);
}

void TKRN6_BXN34::AssignReaderIDs() {
  // With fewer than four serials no reader is touched, rather than some of them. Entries after the
  // fourth are ignored.
  if (FReadersSNList.size() < 4 || FDoorList->Count() < 2) return;
  // Entry 0 door 1 reader 1, 1 door 2 reader 1, 2 door 1 reader 2, 3 door 2 reader 2.
  for (size_t k = 0; k < 4; ++k) {
    // The remainder picks the door and the quotient the reader. For k = 2 that is door item 0 and
    // reader item 1, so door 1 reader 2.
    TDoor_KRN6_BXN34* door = FDoorList->GetItem(static_cast<int>(k % 2));
    TObjectReader* reader = door ? door->ReaderList().GetItem(static_cast<int>(k / 2)) : nullptr;
    // The setter marks a reader only when the serial differs from the identifier it holds, so a
    // repeated fill with the same serials adds no mark here.
    if (reader) reader->SetReaderID(CutShortText(FReadersSNList[k]));
  }
}

void TKRN6_BXN34::UpdateModule() { TPanelModule::UpdateModule(); }

bool TKRN6_BXN34::LoadFactoryDefault() {
  if (!OnSetBXN34ToDefault) return false;
  OnSetBXN34ToDefault(this);
  // Runs after the handler, so that the owner is told of the module once it holds the defaults.
  UpdateModule();
  return true;
}

bool TKRN6_BXN34::PasteModuleProgramming(const TPanelModule* Module) {
  // Null is tested first because typeid on a dereferenced null pointer to a polymorphic class
  // throws.
  if (!Module || typeid(*Module) != typeid(*this)) return false;
  // The source is filled from its owner first, so that what is copied is what the panel
  // holds for it.
  auto* source = const_cast<TPanelModule*>(Module);
  // This changes the source although the parameter is const, so the caller must not pass an object
  // that was itself declared const.
  source->FillModule();
  // If Module is this same module, the copy returns at once, but the fill before it and the update
  // after it still run and the result is true.
  Assign(*source);
  UpdateModule();
  return true;
}

}  // namespace panel
