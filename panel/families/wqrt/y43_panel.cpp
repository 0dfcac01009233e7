// TY43Panel's set-up, its zone programming, dialer report options, output rules, signal
// strengths, system login and transfer groups, and the RT1590 firmware classes.
#include "panel/families/wqrt/y43_panel.h"

#include "panel/families/wqrt/wqrt_zone_programming.h"

#include "foundation/integer_list.h"
#include "foundation/version.h"
#include "netmsg/persistent_stream.h"
#include "panel/items/family_areas.h"
#include "panel/items/module_inputs.h"
#include "panel/items/panel_users.h"
#include "panel/items/remote_controls.h"
#include "panel/items/report_codes.h"
#include "panel/items/special_report_codes.h"
#include "panel/items/wq_zone_option_byte.h"
#include "panel/items/wq_zones.h"
#include "panel/modules/wq_modules.h"
#include "panel/options/comm_settings.h"
#include "panel/options/panel_settings.h"
#include "panel/options/panel_timings.h"
#include "panel/options/reporting_objects.h"
#include "panel/options/system_options_rt.h"
#include "panel/transfer_groups.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <utility>

namespace panel {

NX_DEFINE_CLASS(TY43Panel)
NX_DEFINE_CLASS(TRT1590Panel)
NX_DEFINE_CLASS(TRT1590Panel_V4_80)
NX_DEFINE_CLASS(TRT1590Panel_V4_90)
NX_DEFINE_CLASS(TRT1590Panel_V5_10)

namespace {

// Also tested in IsOnBoardPGM: a model that sets another product ID in SetModelIdentity keeps only
// output 1 on board.
constexpr uint32_t kRT1590ProductID = 44627;

}  // namespace

// ---- Construction ----------------------------------------------------------------------------------

TY43Panel::TY43Panel() {
  FIsReversed = true;
  EEpromManager()->SetEEpromSize(kWQRTImageSize);
  FNbrSupportedModules = 15;
}

TY43Panel::~TY43Panel() = default;

// The base's objects come first, then this class's steps in a fixed order. Identity, option
// objects, report code lists and items are virtual steps, so a model below can replace one of them
// without repeating the sequence.
void TY43Panel::CreateModelObjects() {
  TWQ_RT_BasePanel::CreateModelObjects();
  SetModelIdentity();
  CreateOptionObjects();
  CreateSpecialReportCodeLists();
  CreateModelItems();
  FUserList->SetClassRef(&TMGUser::StaticClassInfo());
  SetDefaultUserLabels();
  // As many module objects as the MaxModuleCount that SetModelIdentity sets; change the two
  // together.
  for (int i = 0; i < 32; ++i) ModuleList()->Add(CreatePanelModule<TWQModule>());

  CreateY43ReportingItems();
}

void TY43Panel::SetModelIdentity() {
  SetProductID(kRT1590ProductID);
  SetProductName("RT1590");
  SetPanelSerialNo("FFFFFFFF");
  // Start values. As 1.0 lies below 5.18, IsOnBoardPGM accepts only output 1 until a later
  // firmware version is set.
  SetVersion(1);
  SetRevision(0);
  MaxModuleCount = 32;
  SetNbPanelInput(8);
  FSupportBellSquackAlarmReport = FSupportBellSquackArmReport = FSupportKeypadBeepArmReport = true;
}

void TY43Panel::CreateOptionObjects() { CreateY43OptionObjects(); }

void TY43Panel::CreateModelItems() { CreateY43Items(); }

void TY43Panel::AfterCreateModelObjects() {
  TWQ_RT_BasePanel::AfterCreateModelObjects();
  // Once, when every class of the chain has made its lists.
  FillGroupAddressList();
}

// Reverse of the set-up: this class's objects go before the base's.
void TY43Panel::FreeModelObjects() {
  FreeY43ModelObjects();
  TWQ_RT_BasePanel::FreeModelObjects();
}

std::unique_ptr<TSpecialReportCodesList> TY43Panel::NewSpecialReportCodesList() const {
  return std::make_unique<TWQSpecialReportCodesList>();
}

void TY43Panel::CreateSpecialReportCodeLists() {
  // The lambda calls the virtual NewSpecialReportCodesList for each list, so a subclass changes
  // the class of the lists by overriding that one method.
  CreateOwnedSpecialReportCodeLists([this] { return NewSpecialReportCodesList(); });
}

// ---- Filling ----------------------------------------------------------------------------------------

void TY43Panel::FillThePanel() {
  TWQ_RT_BasePanel::FillThePanel();
  // The old records go before the image and the data stream are read again; otherwise a second
  // fill would meet the modules of the first.
  DropBusModules(true);
  ReadBusModules();
  LoadOfflineModules();
  // Wiring looks modules up in the list, so online and offline ones must both be in it by now. The
  // wireless flags come from the zones' serials, which the wiring may have changed, and are
  // therefore worked out again after it.
  AssignZoneModules(nullptr);
  UpdateWirelessZoneFlags();
  AssignPGMModules(nullptr);
  FillBusModuleHoldQZones();
}

// A refresh of the list alone: unlike FillThePanel it neither loads the offline modules from the
// data stream nor calls for the zones and outputs to be wired again.
void TY43Panel::UpdateBusModuleList() {
  DropBusModules(false);
  ReadBusModules();
  FillBusModuleHoldQZones();
}

void TY43Panel::FillZoneProgrammingGroup() {
  TWQ_RT_BasePanel::FillZoneProgrammingGroup();
  FillZoneInputSpeeds();
  FillZoneKeyswitchOptions();
  UpdateWirelessZoneFlags();
  // Must stay last. The steps above set zone fields, and a zone left marked changed would look
  // like a user's edit to WriteY43Zone, which writes the fields of changed zones.
  FZoneList->ResetChanged();
}

TY43Zone* TY43Panel::Y43Zone(int32_t Index) const { return Y43ZoneOf(*this, Index); }

void TY43Panel::FillZoneDefinitions() {
  ReadY43ZoneDefinitions(*this);
}

void TY43Panel::FillZoneAssignments() {
  ReadY43ZoneAssignments(*this);
}

void TY43Panel::FillZoneOptions() {
  ReadY43ZoneOptions(*this);
}

void TY43Panel::FillZoneKeyswitchOptions() {
  // Called for its side effect: the getter copies bits 3-6 of the option byte into the zone's own
  // object, and the pointer it returns is not needed here.
  for (int32_t n = 1; n <= ZoneCount(); ++n) GetZoneKeyswitchOptions(n);
}

void TY43Panel::FillZoneInputSpeeds() {
  ReadY43ZoneInputSpeeds(*this);
}

void TY43Panel::UpdateWirelessZoneFlags() {
  UpdateY43WirelessZoneFlags(*this);
}

void TY43Panel::FillFamilyGroups() {
  TWQ_RT_BasePanel::FillFamilyGroups();
  FillDialerReportOptions();
}

void TY43Panel::FillRemoteButtons() {
  TWQ_RT_BasePanel::FillRemoteButtons();
  // The remote types are derived from the button options, so the base must have read the buttons
  // first.
  UpdateRemoteTypes();
}

void TY43Panel::UpdateRemoteTypes() {
  // With true, an option on button D is enough to make a remote a KLQ4.
  DeriveKLQRemoteTypes(*this, true);
}

// ---- Zone writers -------------------------------------------------------------------------------------

void TY43Panel::SetZoneDefinition(int32_t Index, uint8_t Value) {
  WriteY43ZoneDefinition(*this, Index, Value);
}

// A 0 may be a real definition byte or an index outside the list; a caller who must tell them
// apart has to check the index.
uint8_t TY43Panel::GetZoneDefinition(int32_t Index) const {
  const TY43Zone* zone = Y43Zone(Index);
  return zone ? zone->ZoneDefinition() : 0;
}

void TY43Panel::SetMGZonePartition(int32_t Index, TWQZonePartition Value) {
  WriteY43ZonePartition(*this, Index, Value);
}

TWQZonePartition TY43Panel::GetMGZonePartition(int32_t Index) const {
  const TY43Zone* zone = Y43Zone(Index);
  return zone ? zone->ZonePartition() : TWQZonePartition::aznP1;
}

void TY43Panel::SetZoneOptions(int32_t Index, const TZoneOptions* Value) {
  WriteY43ZoneOptions(*this, Index, Value);
}

// The pointer leads to the options inside the zone, so it is not the caller's to free and is good
// only as long as the zone is.
TZoneOptions* TY43Panel::GetZoneOptions(int32_t Index) const {
  const TY43Zone* zone = Y43Zone(Index);
  return zone ? &zone->Y43ZoneOptions() : nullptr;
}

// Not const, unlike the other getters, because it refreshes the zone's options from the image
// before answering.
TWQRTKeyswitchOptions* TY43Panel::GetZoneKeyswitchOptions(int32_t Index) {
  return ReadY43KeyswitchOptions(*this, Index);
}

void TY43Panel::SetZoneKeyswitchOptions(int32_t Index, const TWQRTKeyswitchOptions* Value) {
  WriteY43KeyswitchOptions(*this, Index, Value);
}

void TY43Panel::SetZoneInputSpeed(int32_t Index, uint8_t Value) {
  WriteY43ZoneInputSpeed(*this, Index, Value);
}

void TY43Panel::SetZoneIsWireless(int32_t Index, bool Value) {
  // Sets the zone object alone. The next UpdateWirelessZoneFlags works the flag and the
  // transmitter serial out from the zone's serial again and replaces what was set here.
  if (TY43Zone* zone = Y43Zone(Index)) zone->SetIsWirelessZone(Value);
}

void TY43Panel::SetZoneTransmitterSN(int32_t Index, const std::string& Value) {
  if (TY43Zone* zone = Y43Zone(Index)) zone->SetTransmitterSN(Value);
}

// WriteY43Zone has no use for a default flag, so IsDefault makes no difference.
void TY43Panel::SetZone(TPanelZone* tmpZone, bool IsDefault) { WriteY43Zone(*this, tmpZone); }

void TY43Panel::SetZoneList(TZoneList* Value) {
  if (!Value) return;
  // Wires the modules for Value's zones and then writes each zone that both lists hold.
  WriteY43ZoneList(*this, Value);
  SaveOfflineModules();
  // Each Y43 zone written has stored the record already; this store also covers the wiring and the
  // offline modules, even when Value is empty.
  StoreFileImageRecord();
}

void TY43Panel::SetPGMList(TPGMList* Value) {
  if (!Value) return;
  // The wiring goes into Value before the base writes it, so that the base sees outputs that
  // already carry their modules.
  AssignPGMModules(Value);
  TWQ_RT_BasePanel::SetPGMList(Value);
}

// ---- System options ----------------------------------------------------------------------------------

void TY43Panel::FillDialerReportOptions() {
  ReadDialerReportOptions(*this);
}

void TY43Panel::SetDialerReportOptions(const TSPDialerReportOptions* Value) {
  WriteDialerReportOptions(*this, Value);
}

void TY43Panel::SetSystemOptionsGroup(TMGSystemOptions* Value) {
  TWQ_RT_BasePanel::SetSystemOptionsGroup(Value);
  // Read after the base's writer has run. Two marks must be set for the dialer byte to be written:
  // the one on Value here and the one on its dialer options, which WriteDialerReportOptions tests.
  if (!Value || !Value->Changed()) return;
  if (auto* options = dynamic_cast<TSPSystemOptions*>(Value)) SetDialerReportOptions(options->DialerReportOptions());
  StoreFileImageRecord();
}

// ---- Outputs, signal strengths, login ----------------------------------------------------------------

bool TY43Panel::IsOnBoardPGM(TPanel_PGM* PGM) {
  if (!PGM) return false;
  const uint32_t number = PGM->PGM_ID();
  if (number == 1) return true;
  if (number < 2 || number > 16 || ProductID() != kRT1590ProductID) return false;
  // Version and Revision are the firmware's BCD bytes: 5.17 is 0x05 0x17.
  foundation::TVersion firmware;
  firmware.SetVersionINT(static_cast<uint8_t>(Version()), static_cast<uint8_t>(Revision()), 0);
  return firmware.IsGreaterOrEqualTo(std::string("5.18.000"));
}

// An output with no module behind it holds a serial of zeros, in eight or in six characters, and
// is hidden in both forms. An output that is not a TWQ_PGM is hidden too.
bool TY43Panel::ShowPGM(TPanel_PGM* PGM) {
  auto* pgm = dynamic_cast<TWQ_PGM*>(PGM);
  return pgm && pgm->ModuleSerialNo() != "00000000" && pgm->ModuleSerialNo() != "000000";
}

void TY43Panel::SetPGMModuleGuid(int32_t Index, const platform::Guid& Value) {
  if (TWQ_PGM* pgm = WQPGM(Index)) pgm->SetModuleGuid(Value);
}

void TY43Panel::UpdateSignalStrengthList(foundation::TIntegerList* SignalStrengthList, TRFType RFType) {
  if (RFType == rf_Zone) UpdateRFZoneSignalStrengthList(SignalStrengthList);
}

void TY43Panel::UpdateRFZoneSignalStrengthList(foundation::TIntegerList* List) {
  if (!List) return;
  // A status message may carry fewer values than the panel has zones.
  const int32_t count = std::min(ZoneCount(), List->Count());
  bool changed = false;
  for (int32_t n = 1; n <= count; ++n) {
    TWQZone* zone = WQZone(n);
    // Zones count from 1 and list items from 0, so zone 1 takes item 0.
    const int32_t value = List->GetItem(n - 1);
    if (!zone || static_cast<int64_t>(zone->ZoneRSSI()) == value) continue;
    zone->SetZoneRSSI(static_cast<uint32_t>(value));
    changed = true;
  }
  // Raised once after the loop, so a handler finds every zone up to date and is not called for a
  // list that changed nothing.
  if (changed && OnUpdateSignalStrength) OnUpdateSignalStrength(this, rf_Zone);
}

uint32_t TY43Panel::ConvertSystemLogin(std::string& Code) {
  return ConvertWQRTSystemLogin(Code);
}

void TY43Panel::FillGroupAddressList() {
  TWQ_RT_BasePanel::FillGroupAddressList();
  // This clears the table before refilling it, so it has to follow the base's step. 2327 is where
  // the last range of group 512 ends.
  FillWQRTTransferGroups(*this, 2327);
}

// ---- The RT1590 firmware classes -------------------------------------------------------------------------

void TRT1590Panel::CreateModelObjects() {
  TY43Panel::CreateModelObjects();
  FSupportCustomZone = true;
  FSupportDisplayEntrydelayonKeypads = true;
  FSupportDisplayExitDelayonKeypads = true;
  FSupportRemotePanicDisarmLockDelay = true;
}

std::unique_ptr<TSpecialReportCodesList> TRT1590Panel::NewSpecialReportCodesList() const {
  // The classes below inherit this choice, so all RT1590 firmware classes use the same kind of
  // report code list.
  return std::make_unique<TRT1590SpecialReportCodesList>();
}

void TRT1590Panel_V4_80::CreateModelObjects() {
  TRT1590Panel::CreateModelObjects();
  FSupportPGMFlexibleDeactivationOption = true;
  FSupportDisplayEntrydelayonKeypads = true;
  FSupportDisplayExitDelayonKeypads = true;
}

void TRT1590Panel_V4_90::CreateModelObjects() {
  TRT1590Panel_V4_80::CreateModelObjects();
  FSupportReportingFormatSIA = true;
}

// Ends up with the flags of the whole chain: those of TRT1590Panel, the flexible output
// deactivation of V4_80, the SIA format of V4_90 and its own EN50131.
void TRT1590Panel_V5_10::CreateModelObjects() {
  TRT1590Panel_V4_90::CreateModelObjects();
  FSupportEN50131 = true;
}

}  // namespace panel
