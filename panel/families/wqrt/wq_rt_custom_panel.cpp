// TWQ_RT_CustomPanel's set-up, its fill, zone programming, outputs, option groups, system
// login and transfer groups.
#include "panel/families/wqrt/wq_rt_custom_panel.h"

#include "netmsg/persistent_stream.h"
#include "panel/families/wqrt/wqrt_zone_programming.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_rt.h"
#include "panel/record_images.h"

#include <algorithm>

namespace panel {

// Sets up the common parent of the wireless WQ/RT panels and moves zones, outputs, options and
// modules between its objects and the panel image. The constructor makes the option objects,
// wireless lists and camera settings; CreateModelObjects and then AfterCreateModelObjects add the
// lists and items that depend on the model. FillThePanel puts the stored record into the images
// first, so that the base's fill and the methods after it read current bytes. Writing goes the
// other way, largely through shared Y43 helpers, and SetZoneList and SetSystemOptionsGroup finish
// by storing the file image record.
NX_DEFINE_CLASS(TWQ_RT_CustomPanel)

namespace {

// The last byte of group 512: the first area's auto-arm time.
constexpr uint32_t kCustomAreaTimesLast = 2325;
// The camera bytes: three a camera from here; group 768 takes them up to the end byte.
constexpr uint32_t kCameraFirst = 2816;
constexpr uint32_t kCameraGroupLast = 2861;
// The argument given to FillList, which makes one setting more than it is asked for: 15 yields
// cameras 1 to 16.
constexpr uint32_t kCameraCount = 15;
// The voltage-output byte holds outputs 1-8; outputs 1-3 read back.

}  // namespace

// ---- Construction -----------------------------------------------------------------------------------

TWQ_RT_CustomPanel::TWQ_RT_CustomPanel(uint32_t Ver, uint32_t Rev) {
  SetVersion(Ver);
  SetRevision(Rev);
  // The two version numbers are BCD bytes, so the casts lose nothing as long as callers pass
  // values up to 0xFF.
  FPanelVersion.SetVersionINT(static_cast<uint8_t>(Ver), static_cast<uint8_t>(Rev), 0);
  SetPanelSerialNo("FFFFFFFF");
  // Each option object and list has two members: the FOwn pointer owns it, and the inherited raw
  // pointer is what the base's code uses. Replace both together, or the raw one is left pointing
  // at a deleted object.
  FOwnPanelTiming = std::make_unique<TRT44PanelTiming>();
  FPanelTiming = FOwnPanelTiming.get();
  FOwnPanelSetting = std::make_unique<TMGPanelSetting>();
  FPanelSetting = FOwnPanelSetting.get();
  FOwnCommunicationSetting = std::make_unique<TMGCommunicationSetting>();
  FCommunicationSetting = FOwnCommunicationSetting.get();
  FOwnSysOptions = std::make_unique<TRT44SystemOptions>();
  FSysOptions = FOwnSysOptions.get();
  FOwnRemoteControlList = std::make_unique<TRemoteControlList>();
  FRemoteControlList = FOwnRemoteControlList.get();
  FOwnWirelessKeypadList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessKeypadList = FOwnWirelessKeypadList.get();
  FOwnWirelessRepeaterList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessRepeaterList = FOwnWirelessRepeaterList.get();
  FOwnWirelessSirenList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessSirenList = FOwnWirelessSirenList.get();
  FIsReversed = true;
  FNbrSupportedModules = 15;
  // The same size is asked for when FillThePanel retrieves the stored record, so image and record
  // must keep one length.
  EEpromManager()->SetEEpromSize(kWQRTImageSize);
  FCameraSettingsList = std::make_unique<TCameraSettingsList>();
  FCameraSettingsList->FillList(kCameraCount);
}

// The owned objects are destroyed before the base's destructor runs, so the base must not use its
// raw pointers to them there.
TWQ_RT_CustomPanel::~TWQ_RT_CustomPanel() = default;

// Makes only what does not depend on the input count; zones, outputs and partitions wait for
// AfterCreateModelObjects. Both lists made here are released again in FreeModelObjects.
void TWQ_RT_CustomPanel::CreateModelObjects() {
  TWQ_RT_BasePanel::CreateModelObjects();
  CreateSpecialReportCodeLists();
  FOwnBusModuleList = std::make_unique<TWQRT_YBusModuleList>();
  FWQRT_YBusModuleList = FOwnBusModuleList.get();
  FOwnZoneTemplateList = std::make_unique<TWQRTZoneDefinitionTemplateList>();
  FZoneDefinitionTemplateList = FOwnZoneTemplateList.get();
}

void TWQ_RT_CustomPanel::AfterCreateModelObjects() {
  TWQ_RT_BasePanel::AfterCreateModelObjects();
  // Here, when the model classes have set their input count.
  CreateY43Items([] { return std::make_unique<TWQRT_Zone>(); }, [] { return std::make_unique<TWQRT_PGM>(); },
                 [] { return std::make_unique<TRT44Partition>(); });
  // The user class is chosen before the default labels are set, so the labels go to users of this
  // class.
  FUserList->SetClassRef(&TMGUser::StaticClassInfo());
  SetDefaultUserLabels();
  // Thirty-two modules, matching the MaxModuleCount that SetUpModel sets.
  for (int i = 0; i < 32; ++i) ModuleList()->Add(CreatePanelModule<TWQModule>());
  CreateY43ReportingItems();
  // The devices every model here has: two repeaters and four keypads. Sirens and further keypads
  // come from the generation helpers, which a model calls after this method.
  FWirelessRepeaterList->CreateItems(&TWQWirelessRepeater::StaticClassInfo(), 2);
  FWirelessKeypadList->CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 4);
  // The transfer table counts the camera settings, which exist since the constructor.
  FillGroupAddressList();
}

void TWQ_RT_CustomPanel::FreeModelObjects() {
  // The option objects are this class's own: only the lists the set-up made go here.
  FreeY43ModelObjects();
  FOwnBusModuleList.reset();
  FOwnZoneTemplateList.reset();
  // The raw pointers go back to this class's own option objects before the base's clean-up, so the
  // panel can be set up again with the same objects whatever they pointed to meanwhile.
  FSysOptions = FOwnSysOptions.get();
  FPanelSetting = FOwnPanelSetting.get();
  FPanelTiming = FOwnPanelTiming.get();
  FCommunicationSetting = FOwnCommunicationSetting.get();
  FRemoteControlList = FOwnRemoteControlList.get();
  TWQ_RT_BasePanel::FreeModelObjects();
}

// Has to run before AfterCreateModelObjects, because the items made there are sized by the input
// count set here.
void TWQ_RT_CustomPanel::SetUpModel(uint32_t Inputs, uint32_t ProductID, const char* ProductName) {
  MaxModuleCount = 32;
  SetNbPanelInput(Inputs);
  FSupportDisplayEntrydelayonKeypads = true;
  FSupportDisplayExitDelayonKeypads = true;
  FSupportRemotePanicDisarmLockDelay = true;
  FSupportKeypadLiveDisplayMode = true;
  SetProductID(ProductID);
  SetProductName(ProductName);
}

// A missing output or number 0 gives false. Last must not be negative: the cast would turn it into
// a huge limit that every numbered output passes.
bool TWQ_RT_CustomPanel::IsPGMNumberedUpTo(const TPanel_PGM* PGM, int32_t Last) {
  return PGM && PGM->PGM_ID() >= 1 && PGM->PGM_ID() <= static_cast<uint32_t>(Last);
}

// Adds to the four keypads made in AfterCreateModelObjects, giving eight. Keypads 5 to 8 keep
// their HoldQ zones in a second block, keypad 5 at 3470 and keypad 8 at 3470 + 4 * 3 = 3482.
void TWQ_RT_CustomPanel::AddKeypadGeneration() {
  FWirelessKeypadList->CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 4);
  FSupportPGMEventSoftwareAccess = true;
  FSupportBDMQ4 = true;
  FSupportQP903 = true;
}

void TWQ_RT_CustomPanel::AddSirenGeneration() {
  FWirelessSirenList->CreateItems(&TWQWirelessSiren::StaticClassInfo(), 4);
  FSupportWirelessSiren = true;
}

// The two arguments can only switch a flag on. Passing false for Siren leaves the flag as it was,
// so one set earlier by AddSirenGeneration stays set.
void TWQ_RT_CustomPanel::AddV45Flags(bool TwoWireSmoke, bool Siren) {
  FSupportCustomZone = true;
  if (TwoWireSmoke) FSupport2WireSmokeInput = true;
  FSupportBatteryCharging = true;
  FSupportFailToCommDelay = true;
  FSupportDaylightSaving = true;
  FSupportReportingFormatSIA = true;
  if (Siren) FSupportWirelessSiren = true;
}

void TWQ_RT_CustomPanel::CreateSpecialReportCodeLists() {
  CreateOwnedSpecialReportCodeLists([] { return std::make_unique<TWQSpecialReportCodesList>(); });
}

// ---- Wireless devices and bus modules ---------------------------------------------------------------

bool TWQ_RT_CustomPanel::AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                          uint16_t ProductID) {
  // The high byte of the product id is the device family: any id of the form 0xA5xx shifts down to
  // 0xA5 and goes to the wireless lists, and every other id is handled as a bus module.
  if ((ProductID >> 8) != kWQRTWirelessFamily) return AddOfflineBusModule(ModuleSerialNo, ModuleGUID);
  return AddOfflineWirelessModule(ModuleSerialNo, ModuleGUID, ProductID);
}

int32_t TWQ_RT_CustomPanel::GetAvailableModuleCount(uint16_t ModuleID) { return GetAvailableWirelessCount(ModuleID); }

// Both removals are tried, but the result speaks for the wireless one only: deleting a bus module
// whose GUID no wireless device has returns false.
bool TWQ_RT_CustomPanel::DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  DeleteBusModule(ModuleSerialNo, ModuleGUID);
  return ClearWirelessModule(ModuleGUID);
}

void TWQ_RT_CustomPanel::FillPanelModule(TPanelModule* Sender) {
  // A true result means the module was a wireless device and has been filled already, so the bus
  // module kinds below are not tried.
  if (!Sender || FillWirelessPanelModule(Sender)) return;
  if (HoldQKeypadOf(Sender)) {
    FillKeypadHoldQZones(Sender);
    FillKeypadZoneAssigned(Sender);
  } else if (dynamic_cast<TWQ_RT_YV5*>(Sender)) {
    FillYV5ID(Sender);
  } else if (dynamic_cast<ICameraPIRModule*>(Sender)) {
    FillKeypadZoneAssigned(Sender);
    FillCameraPIRSettings(Sender);
  }
}

void TWQ_RT_CustomPanel::UpdatePanelModule(TPanelModule* Sender) {
  // Wireless devices are finished here and do not reach the SaveOfflineModules call at the end.
  if (!Sender || UpdateWirelessPanelModule(Sender)) return;
  if (dynamic_cast<ICameraPIRModule*>(Sender)) {
    UpdateCameraPIRSettings(Sender);
    UpdateKeypadZoneAssigned(Sender);
  } else {
    SyncBusModuleSerialNo(Sender);
    RefreshBusModuleLabel(Sender);
  }
  // A second, separate chain: a keypad or expander has already had its serial and label brought up
  // to date above, and now gets the fields of its own kind written.
  if (HoldQKeypadOf(Sender)) {
    UpdateKeypadHoldQZones(Sender);
    UpdateKeypadZoneAssigned(Sender);
  } else if (dynamic_cast<TWQ_RT_YV5*>(Sender)) {
    UpdateYV5ID(Sender);
  }
  SaveOfflineModules();
}

void TWQ_RT_CustomPanel::UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) {
  UpdateWirelessSignalStrengths(SignalStrengthList, RFType);
}

// ---- Filling ----------------------------------------------------------------------------------------

void TWQ_RT_CustomPanel::FillThePanel() {
  // The stored record is loaded once per panel object. A failed retrieval or an empty record
  // leaves both flags alone, so the next fill tries again.
  if (!FCustomDefaultLoaded) {
    TDynArray record;
    bool fromDefault = false;
    if (RetrieveRecord(kWQRTImageRecordType, 0, 0, kWQRTImageSize, record, fromDefault, 0, false) &&
        !record.empty()) {
      WriteImageFromStart(EEpromManager()->EEpromFile(), record);
      // A file-only request is used up by one load and does not set FCustomDefaultLoaded. The next
      // fill therefore loads the record again, this time into the file and device images both.
      if (FCustomFileOnly) {
        FCustomFileOnly = false;
      } else {
        WriteImageFromStart(EEpromManager()->EEpromDevice(), record);
        FCustomDefaultLoaded = true;
      }
    }
  }
  TWQ_RT_BasePanel::FillThePanel();
  // The bus module list is rebuilt from the image: old records are dropped first, then online ones
  // are read and offline ones added. Zones and outputs are matched to modules only after that, so
  // that offline modules are found too.
  DropBusModules(true);
  ReadBusModules();
  FireZoneListUpdate();
  LoadOfflineModules();
  AssignZoneModules(nullptr);
  AssignPGMModules(nullptr);
  FillBusModuleHoldQZones();
  FillWirelessKeypadGroup();
  FillWirelessRepeaterGroup();
  FillWirelessSirenGroup();
  // The GUIDs are attached after the three wireless groups have been filled from the image.
  LoadWirelessModuleGuids();
  FillCameraSettings();
}

void TWQ_RT_CustomPanel::FillZoneProgrammingGroup() {
  TWQ_RT_BasePanel::FillZoneProgrammingGroup();
  FillZoneInputSpeeds();
  FillZoneKeyswitchOptions();
  UpdateWirelessZoneFlags();
  // Comes last, so values just read from the image do not count as edits to be written back.
  FZoneList->ResetChanged();
}

void TWQ_RT_CustomPanel::FillZoneDefinitions() { ReadY43ZoneDefinitions(*this); }
void TWQ_RT_CustomPanel::FillZoneAssignments() { ReadY43ZoneAssignments(*this); }
void TWQ_RT_CustomPanel::FillZoneOptions() { ReadY43ZoneOptions(*this); }
void TWQ_RT_CustomPanel::FillZoneInputSpeeds() { ReadY43ZoneInputSpeeds(*this); }
void TWQ_RT_CustomPanel::UpdateWirelessZoneFlags() { UpdateY43WirelessZoneFlags(*this); }

void TWQ_RT_CustomPanel::FillZoneKeyswitchOptions() {
  // The call is made for its effect: this getter reads the options from the image into the zone,
  // and the returned pointer is not needed. Zones are numbered from 1.
  for (int32_t n = 1; n <= ZoneCount(); ++n) GetZoneKeyswitchOptions(n);
}

void TWQ_RT_CustomPanel::FillFamilyGroups() {
  TWQ_RT_BasePanel::FillFamilyGroups();
  FillDialerReportOptions();
  FillWirelessKeypadLiveDisplayMode();
}

void TWQ_RT_CustomPanel::FillRemoteButtons() {
  TWQ_RT_BasePanel::FillRemoteButtons();
  // The remote types are derived again after each button fill, since the base has just replaced
  // the buttons.
  UpdateRemoteTypes();
}

void TWQ_RT_CustomPanel::UpdateRemoteTypes() { DeriveKLQRemoteTypes(*this, false); }

// ---- Zones ------------------------------------------------------------------------------------------

void TWQ_RT_CustomPanel::SetZoneDefinition(int32_t Index, uint8_t Value) { WriteY43ZoneDefinition(*this, Index, Value); }

// Answers from the zone object without reading the image; an index without a zone gives 0, which a
// caller cannot tell from a stored 0.
uint8_t TWQ_RT_CustomPanel::GetZoneDefinition(int32_t Index) const {
  const TY43Zone* zone = Y43ZoneOf(*this, Index);
  return zone ? zone->ZoneDefinition() : 0;
}

void TWQ_RT_CustomPanel::SetMGZonePartition(int32_t Index, TWQZonePartition Value) {
  WriteY43ZonePartition(*this, Index, Value);
}

TWQZonePartition TWQ_RT_CustomPanel::GetMGZonePartition(int32_t Index) const {
  const TY43Zone* zone = Y43ZoneOf(*this, Index);
  // An index without a zone reads as partition 1.
  return zone ? zone->ZonePartition() : TWQZonePartition::aznP1;
}

void TWQ_RT_CustomPanel::SetZoneOptions(int32_t Index, const TZoneOptions* Value) {
  WriteY43ZoneOptions(*this, Index, Value);
}

TZoneOptions* TWQ_RT_CustomPanel::GetZoneOptions(int32_t Index) const {
  const TY43Zone* zone = Y43ZoneOf(*this, Index);
  // Hands out the zone's own options object, not a copy: the caller must not delete it, and
  // changes made through the pointer do not reach the image until SetZoneOptions is called.
  return zone ? &zone->Y43ZoneOptions() : nullptr;
}

TWQRTKeyswitchOptions* TWQ_RT_CustomPanel::GetZoneKeyswitchOptions(int32_t Index) {
  return ReadY43KeyswitchOptions(*this, Index);
}

void TWQ_RT_CustomPanel::SetZoneKeyswitchOptions(int32_t Index, const TWQRTKeyswitchOptions* Value) {
  WriteY43KeyswitchOptions(*this, Index, Value);
}

void TWQ_RT_CustomPanel::SetZoneInputSpeed(int32_t Index, uint8_t Value) { WriteY43ZoneInputSpeed(*this, Index, Value); }

void TWQ_RT_CustomPanel::SetZoneIsWireless(int32_t Index, bool Value) {
  // Changes the zone object only, and an index without a zone is ignored.
  if (TY43Zone* zone = Y43ZoneOf(*this, Index)) zone->SetIsWirelessZone(Value);
}

void TWQ_RT_CustomPanel::SetZoneTransmitterSN(int32_t Index, const std::string& Value) {
  if (TY43Zone* zone = Y43ZoneOf(*this, Index)) zone->SetTransmitterSN(Value);
}

// Writes a single zone and does not store the record; SetZoneList stores once, after the whole
// list is written.
void TWQ_RT_CustomPanel::SetZone(TPanelZone* tmpZone, bool IsDefault) { WriteY43Zone(*this, tmpZone); }

void TWQ_RT_CustomPanel::SetZoneList(TZoneList* Value) {
  if (!Value) return;
  WriteY43ZoneList(*this, Value);
  SaveOfflineModules();
  StoreFileImageRecord();
}

// ---- Outputs ----------------------------------------------------------------------------------------







void TWQ_RT_CustomPanel::FillPGMGroup() {
  TWQ_RT_BasePanel::FillPGMGroup();
  FillPGMVoltageOutput();
  UpdateWirelessPGMFlags();
}

void TWQ_RT_CustomPanel::SetPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  WriteRFPGMSerialNo(Index, Serial, Reversed);
}

void TWQ_RT_CustomPanel::FillPGMSerialNos() { ReadRFPGMSerialNos(); }

void TWQ_RT_CustomPanel::SetPGMList(TPGMList* Value) {
  if (!Value) return;
  // The wireless fields and module assignments are settled before the base's writer gets the list,
  // so it works on outputs already tied to their modules.
  WriteWirelessPGMFields(Value);
  AssignPGMModules(Value);
  TWQ_RT_BasePanel::SetPGMList(Value);
}

void TWQ_RT_CustomPanel::SetPGMModuleGuid(int32_t Index, const platform::Guid& Value) {
  if (TWQ_PGM* pgm = WQPGM(Index)) pgm->SetModuleGuid(Value);
}

// Outputs 1 to 3 sit on the board; output 4 and above do not.
bool TWQ_RT_CustomPanel::IsOnBoardPGM(TPanel_PGM* PGM) { return IsPGMNumberedUpTo(PGM, 3); }

bool TWQ_RT_CustomPanel::ShowPGM(TPanel_PGM* PGM) { return IsCarriedPGM(PGM); }

// ---- Options ----------------------------------------------------------------------------------------

void TWQ_RT_CustomPanel::FillDialerReportOptions() { ReadDialerReportOptions(*this); }

void TWQ_RT_CustomPanel::SetDialerReportOptions(const TSPDialerReportOptions* Value) {
  WriteDialerReportOptions(*this, Value);
}

void TWQ_RT_CustomPanel::FillWirelessKeypadLiveDisplayMode() {
  // Options of another class are left alone. The flag is the top bit of a shared byte: 0x83 means
  // live display on, with the two low bits belonging to the repeaters.
  if (auto* options = dynamic_cast<TSPSystemOptions*>(FSysOptions))
    options->SetLiveDisplayModeForWirelessKeypad(
        OptionBit(ReadMapByte("Map_WQ1430_v120_ExtendedModuleOptions", 1), 7));
}

void TWQ_RT_CustomPanel::SetWirelessKeypadLiveDisplayMode(const TMGSystemOptions* Value) {
  auto* given = dynamic_cast<const TSPSystemOptions*>(Value);
  auto* options = dynamic_cast<TSPSystemOptions*>(FSysOptions);
  if (!given || !options || !given->Changed()) return;
  options->SetLiveDisplayModeForWirelessKeypad(given->LiveDisplayModeForWirelessKeypad());
  // Only bit 7 is patched, because repeater and siren supervision live in the same byte and must
  // survive.
  PatchOptionBit("Map_WQ1430_v120_ExtendedModuleOptions", 7, given->LiveDisplayModeForWirelessKeypad());
}

void TWQ_RT_CustomPanel::SetSystemOptionsGroup(TMGSystemOptions* Value) {
  TWQ_RT_BasePanel::SetSystemOptionsGroup(Value);
  // The changed mark is tested after the base's writer has run, so this part depends on the base
  // leaving the mark set.
  if (!Value || !Value->Changed()) return;
  if (auto* options = dynamic_cast<TSPSystemOptions*>(Value)) SetDialerReportOptions(options->DialerReportOptions());
  SetWirelessKeypadLiveDisplayMode(Value);
  StoreFileImageRecord();
}


// ---- Login and transfer groups ----------------------------------------------------------------------

uint32_t TWQ_RT_CustomPanel::ConvertSystemLogin(std::string& Value) { return ConvertWQRTSystemLogin(Value); }

void TWQ_RT_CustomPanel::FillGroupAddressList() {
  TWQ_RT_BasePanel::FillGroupAddressList();
  // The family's groups are laid out with this panel's own end for the area times, byte 2325.
  FillWQRTTransferGroups(*this, kCustomAreaTimesLast);
  TPanelGroupAddressList& table = *TransferGroupAddressList();
  table.AddGroup(0x0300)->AddRange(kCameraFirst, kCameraGroupLast, cmdProg, 0);
  // The camera ranges join the zone groups of the same numbers.
  const auto cameras = static_cast<uint32_t>(FCameraSettingsList ? FCameraSettingsList->Count() : 0);
  // Each camera gets a group of its own with its three bytes: camera 1 is group 0x0301 with bytes
  // 2816 to 2818, camera 2 group 0x0302 with 2819 to 2821. Without a settings list the count is 0
  // and no such range is added.
  for (uint32_t h = 0; h < cameras; ++h)
    table.AddGroup(0x0301 + h)->AddRange(kCameraFirst + 3 * h, kCameraFirst + 3 * h + 2, cmdProg, 0);
}

}  // namespace panel
