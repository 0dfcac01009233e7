// TRT44Panel: its set-up, fill, wireless devices over the family's wireless steps, outputs
// and the firmware classes.
#include "panel/families/wqrt/rt44_panel.h"

#include "panel/items/family_areas.h"
#include "panel/items/wq_pgms.h"
#include "panel/items/wq_zones.h"
#include "panel/module_info.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/panel_timings.h"
#include "panel/options/system_options_rt.h"

#include <algorithm>
#include <array>

namespace panel {

NX_DEFINE_CLASS(TRT44Panel)
NX_DEFINE_CLASS(TRT44Panel_V4_80)
NX_DEFINE_CLASS(TRT44Panel_V4_90)
NX_DEFINE_CLASS(TRT44Panel_V5_10)

namespace {

constexpr uint32_t kRT44ProductID = 44628;
constexpr const char* kRT44EmptyBusSerial = "00000000";
constexpr const char* kRT44EmptyRFSerial = "000000";

}  // namespace

// ---- Construction ----------------------------------------------------------------------------------

TRT44Panel::TRT44Panel() { FPlainWirelessRecords = true; }

TRT44Panel::~TRT44Panel() = default;

void TRT44Panel::SetModelIdentity() {
  // The base runs first, so the RT44 values set below are the ones that remain.
  TY43Panel::SetModelIdentity();
  SetProductID(kRT44ProductID);
  SetProductName("RT44");
  SetNbPanelInput(18);
  FSupportPGMVoltageOutput = true;
  FSupportWirelessSiren = true;
}

// Each object is held by an FOwn pointer, while the plain pointer beside it is the one other code
// works through. The plain pointers are set after the base call so that they end up on the RT44
// objects, and they must not be deleted through.
void TRT44Panel::CreateOptionObjects() {
  TY43Panel::CreateOptionObjects();
  FOwnSysOptions = std::make_unique<TRT44SystemOptions>();
  FSysOptions = FOwnSysOptions.get();
  FOwnPanelTiming = std::make_unique<TRT44PanelTiming>();
  FPanelTiming = FOwnPanelTiming.get();
  FOwnWirelessKeypadList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessKeypadList = FOwnWirelessKeypadList.get();
  FOwnWirelessRepeaterList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessRepeaterList = FOwnWirelessRepeaterList.get();
  FOwnWirelessSirenList = std::make_unique<TWQWirelessModuleList>(this);
  FWirelessSirenList = FOwnWirelessSirenList.get();
}

void TRT44Panel::CreateModelItems() {
  // Passes factories instead of finished objects, so the shared creation step can build this
  // model's own zone, output and partition classes.
  CreateY43Items([] { return std::make_unique<TWQRT_Zone>(); }, [] { return std::make_unique<TWQRT_PGM>(); },
                 [] { return std::make_unique<TRT44Partition>(); });
}

void TRT44Panel::AfterCreateModelObjects() {
  // The three lists are used without a null check, so CreateOptionObjects must have run before.
  // They receive their items ahead of the base step, which can then find them populated.
  FWirelessRepeaterList->CreateItems(&TWQWirelessRepeater::StaticClassInfo(), 2);
  FWirelessKeypadList->CreateItems(&TWQWirelessKeypad::StaticClassInfo(), 8);
  FWirelessSirenList->CreateItems(&TWQWirelessSiren::StaticClassInfo(), 4);
  TY43Panel::AfterCreateModelObjects();
}

void TRT44Panel::FreeModelObjects() {
  // The plain pointers are cleared before the base teardown, so it sees null instead of lists
  // about to go. The owned objects are released only after it has finished.
  FWirelessKeypadList = FWirelessRepeaterList = FWirelessSirenList = nullptr;
  TY43Panel::FreeModelObjects();
  FOwnWirelessKeypadList.reset();
  FOwnWirelessRepeaterList.reset();
  FOwnWirelessSirenList.reset();
  FOwnSysOptions.reset();
  FOwnPanelTiming.reset();
}

void TRT44Panel_V4_80::CreateModelObjects() {
  // Each firmware class runs its predecessor's version and then adds its flags. Code running
  // inside that call does not yet see the flags set here.
  TRT44Panel::CreateModelObjects();
  FSupportCustomZone = true;
  FSupportPGMFlexibleDeactivationOption = true;
}

void TRT44Panel_V4_90::CreateModelObjects() {
  TRT44Panel_V4_80::CreateModelObjects();
  FSupportPGMFlexibleDeactivationOption = true;
  FSupportDisplayEntrydelayonKeypads = true;
  FSupportDisplayExitDelayonKeypads = true;
}

void TRT44Panel_V5_10::CreateModelObjects() {
  TRT44Panel_V4_90::CreateModelObjects();
  // Through the chain of calls this class also has the custom zone, flexible output deactivation
  // and entry and exit delay display flags.
  FSupportEN50131 = true;
}

// ---- Filling ----------------------------------------------------------------------------------------

void TRT44Panel::FillThePanel() {
  TY43Panel::FillThePanel();
  FillWirelessKeypadGroup();
  FillWirelessRepeaterGroup();
  FillWirelessSirenGroup();
  LoadWirelessModuleGuids();
  // Must stay last: it passes each device's serial and GUID to the module lookup and copies its
  // label, so the devices have to be loaded first.
  UpdateWirelessModuleInfoLabels();
}

// The order is siren, repeater, keypad. The three parameters have the same type, so the compiler
// will not notice lists passed in the wrong order.
void TRT44Panel::FillWirelessModuleList(TWQWirelessModuleList* WirelessSirenList,
                                        TWQWirelessModuleList* WirelessRepeaterList,
                                        TWQWirelessModuleList* WirelessKeypadList, TEEpromFileType DataType) {
  FillWirelessDeviceLists(WirelessSirenList, WirelessRepeaterList, WirelessKeypadList, DataType);
}

namespace {

void CopyLabelsToModuleInfo(THalvion_Panel& Panel, TWQWirelessModuleList* List) {
  if (!Panel.OnGetModuleInfo) return;
  // A null list ends the loop at once, so callers need not check for one.
  for (int32_t i = 0; List && i < List->Count(); ++i) {
    const TWQWirelessModule* device = List->GetItem(i);
    if (!device) continue;
    // Reset for each device, so that a lookup that sets nothing leaves it null and the device is
    // skipped, instead of its label landing on the previous module.
    TModuleInfo* info = nullptr;
    Panel.OnGetModuleInfo(&Panel, device->SerialNo(), device->ModuleGUID(), info);
    if (info) info->LabelName = netmsg::WideToUtf8(device->ModuleLabel());
  }
}

}  // namespace

void TRT44Panel::UpdateWirelessModuleInfoLabels() {
  UpdateKeypadModuleInfoLabels();
  UpdateRepeaterModuleInfoLabels();
  UpdateSirenModuleInfoLabels();
}

void TRT44Panel::UpdateKeypadModuleInfoLabels() { CopyLabelsToModuleInfo(*this, FWirelessKeypadList); }
void TRT44Panel::UpdateRepeaterModuleInfoLabels() { CopyLabelsToModuleInfo(*this, FWirelessRepeaterList); }
void TRT44Panel::UpdateSirenModuleInfoLabels() { CopyLabelsToModuleInfo(*this, FWirelessSirenList); }

// ---- Modules ----------------------------------------------------------------------------------------

bool TRT44Panel::AddOfflineModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID,
                                  uint16_t ProductID) {
  // The high byte of the product id is the family and the low byte the device within it: 0x1234
  // belongs to family 0x12. GetAvailableModuleCount uses the same test, so both send a given id
  // down the same path.
  if ((ProductID >> 8) == kWQRTWirelessFamily) return AddOfflineWirelessModule(ModuleSerialNo, ModuleGUID, ProductID);
  return TY43Panel::AddOfflineModule(ModuleSerialNo, ModuleGUID, ProductID);
}

int32_t TRT44Panel::GetAvailableModuleCount(uint16_t ModuleID) {
  if ((ModuleID >> 8) == kWQRTWirelessFamily) return GetAvailableWirelessCount(ModuleID);
  return TY43Panel::GetAvailableModuleCount(ModuleID);
}

bool TRT44Panel::DeleteModule(const std::string& ModuleSerialNo, const platform::Guid& ModuleGUID) {
  if (TY43Panel::DeleteModule(ModuleSerialNo, ModuleGUID)) return false;
  return ClearWirelessModule(ModuleGUID);
}

void TRT44Panel::FillPanelModule(TPanelModule* Sender) {
  // The wireless step gets the first chance and reports whether it handled the module; the base is
  // called only if it did not. UpdatePanelModule follows the same pattern.
  if (!FillWirelessPanelModule(Sender)) TY43Panel::FillPanelModule(Sender);
}

void TRT44Panel::UpdatePanelModule(TPanelModule* Sender) {
  if (!UpdateWirelessPanelModule(Sender)) TY43Panel::UpdatePanelModule(Sender);
}

void TRT44Panel::UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) {
  UpdateWirelessSignalStrengths(SignalStrengthList, RFType);
}

void TRT44Panel::AssignZoneModules(TZoneList* ZoneList) {
  TY43Panel::AssignZoneModules(ZoneList);
  UpdateWirelessZoneFlags();
}

// ---- Outputs ----------------------------------------------------------------------------------------

void TRT44Panel::AssignPGMModules(TPGMList* PGMList) {
  // Wiring by output position. The three leading pwPanel entries agree with IsOnBoardPGM, which
  // counts ids 1 to 3 as on board, so change both together. Keep sixteen entries: missing ones
  // would be zero-initialized without a compile error.
  static constexpr std::array<TPGMWiring, 16> kWiring{pwPanel, pwPanel, pwPanel, pwNone, pwNone, pwExpander,
                                                      pwExpander, pwExpander, pwPGM4, pwPGM4, pwPGM4, pwPGM4,
                                                      pwTQX4OrQRX2, pwTQX4OrQRX2, pwTQX4, pwTQX4};
  AssignPGMsByTable(PGMList, kWiring);
}

void TRT44Panel::SetPGMList(TPGMList* Value) {
  // A null list returns before either step, so neither the wireless fields nor the base's part is
  // touched.
  if (!Value) return;
  WriteWirelessPGMFields(Value);
  TY43Panel::SetPGMList(Value);
}

void TRT44Panel::SetPGMRFModuleSerialNo(int32_t Index, const std::string& Serial) {
  TWQRT_PGM* pgm = WQRTPGM(Index);
  // Besides saving a write, this keeps the deletion callback below from firing again for an output
  // whose serial is already cleared.
  if (!pgm || pgm->RFModuleSerialNo() == Serial) return;
  TY43Panel::SetPGMRFModuleSerialNo(Index, Serial);
  // Fires after the base call, and only for outputs beyond the on-board three. Changing output 5
  // from "012345" to "000000" reports index 5; the same change on output 2 reports nothing.
  if (!IsOnBoardPGM(pgm) && Serial == kRT44EmptyRFSerial && OnDeleteStandAlonePGM) OnDeleteStandAlonePGM(this, Index);
}

void TRT44Panel::FillPGMGroup() {
  TY43Panel::FillPGMGroup();
  // The voltage outputs and wireless flags are filled after the base has read the outputs they
  // belong to.
  FillPGMVoltageOutput();
  UpdateWirelessPGMFlags();
}

void TRT44Panel::SetPGMSerialNo(int32_t Index, const std::string& Serial, bool Reversed) {
  WriteRFPGMSerialNo(Index, Serial, Reversed);
}

void TRT44Panel::FillPGMSerialNos() { ReadRFPGMSerialNos(); }

// Null counts as not on board. Ids start at 1, so 0 is not on board either.
bool TRT44Panel::IsOnBoardPGM(TPanel_PGM* PGM) { return PGM && PGM->PGM_ID() >= 1 && PGM->PGM_ID() <= 3; }

bool TRT44Panel::IsStandAlonePGM(TPanel_PGM* PGM) { return IsWirelessStandAlonePGM(PGM); }

bool TRT44Panel::ShowPGM(TPanel_PGM* PGM) { return IsCarriedPGM(PGM); }

}  // namespace panel
