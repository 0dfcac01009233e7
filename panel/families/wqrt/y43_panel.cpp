// TY43Panel's set-up, its zone programming, dialer report options, output rules, signal
// strengths, system login and transfer groups, and the RT1590 firmware classes.
#include "panel/families/wqrt/y43_panel.h"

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

constexpr uint32_t kRT1590ProductID = 44627;
// Definitions whose option byte holds key-switch options instead of zone options.
constexpr uint8_t kKeyswitchMaintain = 25;
constexpr uint8_t kKeyswitchMomentary = 26;

bool IsKeyswitchDefinition(uint8_t Definition) {
  return Definition == kKeyswitchMaintain || Definition == kKeyswitchMomentary;
}

uint8_t DialerReportOptionsByte(const TSPDialerReportOptions& o) {
  uint8_t b = 0;
  if (o.ReportDisarming()) b |= 0x01;
  if (o.ReportRestore()) b |= 0x02;
  switch (o.AutoTestReportTransmission()) {
    case atHour: b |= 0x08; break;
    case atHoursOnMinute: b |= 0x04; break;
    case atHourOrHoursOnMinute: b |= 0x0C; break;
    case atEveryDaysOnHour: break;
  }
  if (o.ContactIDOverride()) b |= 0x10;
  if (o.BellSquawkUponAlarmEventConfirmation()) b |= 0x20;
  if (o.BellSquawkUponClosedEventConfirmation()) b |= 0x40;
  if (o.KeypadSquawkUponClosedEventConfirmation()) b |= 0x80;
  return b;
}

// The fixed transfer groups: id and inclusive ranges, in the panel's order.
struct TTransferRange {
  uint32_t First, Last;
};
struct TTransferGroup {
  uint32_t ID;
  std::initializer_list<TTransferRange> Ranges;
};

const std::array<TTransferGroup, 11>& FixedTransferGroups() {
  static const std::array<TTransferGroup, 11> groups{{
      {0x0100,
       {{1728, 1743}, {2213, 2219}, {2294, 2315}, {2336, 2366}, {2367, 2370}, {2380, 2547}, {2560, 2591},
        {2624, 2815}, {2880, 2971}, {3136, 3175}, {3486, 3499}, {3504, 3527}, {4240, 4287}, {7840, 7951},
        {8000, 8143}}},
      {0x0200, {{784, 815}, {2196, 2214}, {2256, 2283}, {2324, 2327}}},
      {0x0300, {{16, 527}, {1840, 1951}, {2201, 2201}, {3240, 3307}, {3560, 3613}, {3937, 3996}}},
      {0x0400, {{816, 1327}, {2197, 2197}, {2976, 3079}, {3176, 3207}, {3336, 3399}, {2048, 2179}, {3855, 3871}}},
      {0x0500, {{528, 783}, {1952, 2047}, {2180, 2195}, {2240, 2255}, {3304, 3335}}},
      {0x0600, {{2048, 2179}, {3855, 3871}}},
      {0x0700, {{1328, 1567}, {4027, 4086}}},
      {0x0800, {{1600, 1728}, {3404, 3420}, {3432, 3448}, {3470, 3486}}},
      {0x0900, {{1568, 1599}, {3400, 3403}, {3448, 3468}}},
      {0x1000, {{1744, 1807}, {3420, 3427}, {3468, 3468}}},
      {0x2000,
       {{16, 815}, {832, 1327}, {1840, 1935}, {2196, 2196}, {2256, 2268}, {2278, 2283}, {2976, 3239}, {3240, 3303}}},
  }};
  return groups;
}

// Code points of a UTF-8 text (a byte that starts no sequence counts as one).
std::vector<std::string> CodePoints(const std::string& Text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < Text.size();) {
    const auto lead = static_cast<unsigned char>(Text[i]);
    size_t n = 1;
    if (lead >= 0xF0) n = 4;
    else if (lead >= 0xE0) n = 3;
    else if (lead >= 0xC0) n = 2;
    n = std::min(n, Text.size() - i);
    out.push_back(Text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------------------

TY43Panel::TY43Panel() {
  FIsReversed = true;
  EEpromManager()->SetEEpromSize(kWQRTImageSize);
  FNbrSupportedModules = 15;
}

TY43Panel::~TY43Panel() = default;

void TY43Panel::CreateModelObjects() {
  TWQ_RT_BasePanel::CreateModelObjects();
  SetProductID(kRT1590ProductID);
  SetProductName("RT1590");
  SetPanelSerialNo("FFFFFFFF");
  SetVersion(1);
  SetRevision(0);
  MaxModuleCount = 32;
  SetNbPanelInput(8);
  FSupportBellSquackAlarmReport = FSupportBellSquackArmReport = FSupportKeypadBeepArmReport = true;

  CreateY43OptionObjects();
  CreateSpecialReportCodeLists();
  CreateY43Items();
  FUserList->SetClassRef(&TMGUser::StaticClassInfo());
  SetDefaultUserLabels();
  for (int i = 0; i < 32; ++i) ModuleList()->Add(CreatePanelModule<TWQModule>());

  FZoneReportCodeslist->SetStartSectionNo(141);
  for (int i = 0; i < 32; ++i)
    if (auto* code = dynamic_cast<TZoneReportCode*>(FZoneReportCodeslist->AddNewItem()))
      code->OnGetZoneName = [this](uint32_t ZoneNo, std::string& Name) { GetZoneLabelEx(ZoneNo, Name); };
  FUserReportCodeslist->SetStartSectionNo(471);
  for (int i = 0; i < 32; ++i)
    if (auto* code = dynamic_cast<TUserReportCode*>(FUserReportCodeslist->AddNewItem()))
      code->OnGetUserName = [this](uint32_t UserNo, std::string& Name) { GetUserLabelEx(UserNo, Name); };

  for (int i = 0; i < 2; ++i) FIPReportingAccountList->AddNewItem();
  for (int i = 0; i < 3; ++i) FIPReceiverList->AddNewItem();
}

void TY43Panel::AfterCreateModelObjects() {
  TWQ_RT_BasePanel::AfterCreateModelObjects();
  // Once, when every class of the chain has made its lists.
  FillGroupAddressList();
}

void TY43Panel::FreeModelObjects() {
  FreeY43ModelObjects();
  TWQ_RT_BasePanel::FreeModelObjects();
}

std::unique_ptr<TSpecialReportCodesList> TY43Panel::NewSpecialReportCodesList() const {
  return std::make_unique<TWQSpecialReportCodesList>();
}

void TY43Panel::CreateSpecialReportCodeLists() {
  CreateOwnedSpecialReportCodeLists([this] { return NewSpecialReportCodesList(); });
}

// ---- Filling ----------------------------------------------------------------------------------------

void TY43Panel::FillThePanel() {
  TWQ_RT_BasePanel::FillThePanel();
  DropBusModules(true);
  ReadBusModules();
  LoadOfflineModules();
  AssignZoneModules(nullptr);
  UpdateWirelessZoneFlags();
  AssignPGMModules(nullptr);
  FillBusModuleHoldQZones();
}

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
  FZoneList->ResetChanged();
}

TY43Zone* TY43Panel::Y43Zone(int32_t Index) const {
  if (Index < 1 || Index > ZoneCount()) return nullptr;
  return dynamic_cast<TY43Zone*>(FZoneList->GetItem(Index - 1));
}

void TY43Panel::FillZoneDefinitions() {
  for (int32_t n = 1; n <= ZoneCount(); ++n)
    if (TY43Zone* zone = Y43Zone(n)) zone->SetZoneDefinition(ReadMapBytes("Map_WQ1430_ZoneDefinition", 1, n)[0]);
}

void TY43Panel::FillZoneAssignments() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TY43Zone* zone = Y43Zone(n);
    if (!zone) continue;
    zone->SetZonePartition(TWQZonePartition::aznP1);
    switch (ReadMapBytes("Map_WQ1430_ZoneAssignment", 1, n)[0]) {
      case 2: zone->SetZonePartition(TWQZonePartition::aznP2); break;
      case 3: zone->SetZonePartition(TWQZonePartition::aznBoth); break;
      default: break;
    }
  }
}

void TY43Panel::FillZoneOptions() {
  for (int32_t n = 1; n <= ZoneCount(); ++n)
    if (TY43Zone* zone = Y43Zone(n))
      SetZoneOptionsFromByte(zone->Y43ZoneOptions(), ReadMapBytes("Map_WQ1430_ZoneOptions", 1, n)[0]);
}

void TY43Panel::FillZoneKeyswitchOptions() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) GetZoneKeyswitchOptions(n);
}

void TY43Panel::FillZoneInputSpeeds() {
  for (int32_t n = 1; n <= ZoneCount(); ++n)
    if (TY43Zone* zone = Y43Zone(n)) zone->SetZoneInputSpeed(ReadMapBytes("Map_WQ1430_ZoneInputSpeed", 1, n)[0]);
}

void TY43Panel::UpdateWirelessZoneFlags() {
  for (int32_t n = 1; n <= ZoneCount(); ++n) {
    TY43Zone* zone = Y43Zone(n);
    if (!zone) continue;
    const std::string& serial = zone->ZoneSerialNo();
    const bool wireless = serial.size() == 6 && serial != "000000";
    zone->SetIsWirelessZone(wireless);
    zone->SetTransmitterSN(wireless ? serial : std::string("000000"));
  }
}

void TY43Panel::FillFamilyGroups() {
  TWQ_RT_BasePanel::FillFamilyGroups();
  FillDialerReportOptions();
}

void TY43Panel::FillRemoteButtons() {
  TWQ_RT_BasePanel::FillRemoteButtons();
  UpdateRemoteTypes();
}

void TY43Panel::UpdateRemoteTypes() {
  for (int32_t r = 1; r < GetRemoteControlCount(); ++r) {
    TWQRemoteControl* remote = GetRemoteControl(r);
    if (!remote) continue;
    const TWQRemoteOptions& options = remote->RemoteOptions();
    const bool extended = remote->ButtonD() != TPanelButtonAction::baDisabled ||
                          remote->ButtonE() != TPanelButtonAction::baDisabled ||
                          remote->ButtonF() != TPanelButtonAction::baDisabled ||
                          remote->ButtonCD() != TPanelButtonAction::baDisabled ||
                          remote->ButtonEF() != TPanelButtonAction::baDisabled ||
                          options.KLQ4OneTouchOutputButton() || options.KLQ4OneTouchDisarm();
    if (extended) {
      remote->SetRemType(TRemType::rtKLQ4);
      remote->SetButtonBC(TPanelButtonAction::baDisabled);
    } else {
      remote->SetRemType(TRemType::rtKLQ2_6);
    }
  }
}

// ---- Zone writers -------------------------------------------------------------------------------------

void TY43Panel::SetZoneDefinition(int32_t Index, uint8_t Value) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone || zone->ZoneDefinition() == Value) return;
  zone->SetZoneDefinition(Value);
  WriteMapBytes("Map_WQ1430_ZoneDefinition", TValuesArray{Value}, Index);
}

uint8_t TY43Panel::GetZoneDefinition(int32_t Index) const {
  const TY43Zone* zone = Y43Zone(Index);
  return zone ? zone->ZoneDefinition() : 0;
}

void TY43Panel::SetMGZonePartition(int32_t Index, TWQZonePartition Value) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone || zone->ZonePartition() == Value) return;
  zone->SetZonePartition(Value);
  uint8_t code = 1;
  if (Value == TWQZonePartition::aznP2) code = 2;
  if (Value == TWQZonePartition::aznBoth) code = 3;
  WriteMapBytes("Map_WQ1430_ZoneAssignment", TValuesArray{code}, Index);
}

TWQZonePartition TY43Panel::GetMGZonePartition(int32_t Index) const {
  const TY43Zone* zone = Y43Zone(Index);
  return zone ? zone->ZonePartition() : TWQZonePartition::aznP1;
}

void TY43Panel::SetZoneOptions(int32_t Index, const TZoneOptions* Value) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone || !Value || !Value->Changed()) return;
  zone->SetY43ZoneOptions(Value);
  WriteMapBytes("Map_WQ1430_ZoneOptions", TValuesArray{ZoneOptionsByte(*Value)}, Index);
}

TZoneOptions* TY43Panel::GetZoneOptions(int32_t Index) const {
  const TY43Zone* zone = Y43Zone(Index);
  return zone ? &zone->Y43ZoneOptions() : nullptr;
}

TWQRTKeyswitchOptions* TY43Panel::GetZoneKeyswitchOptions(int32_t Index) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone) return nullptr;
  if (IsKeyswitchDefinition(zone->ZoneDefinition())) {
    const uint8_t b = ReadMapBytes("Map_WQ1430_ZoneOptions", 1, Index)[0];
    TWQRTKeyswitchOptions& o = zone->KeyswitchOptions();
    o.SetDisarmZone(OptionBit(b, 3));
    o.SetArmOnly(OptionBit(b, 4));
    o.SetStayArming(OptionBit(b, 5));
    o.SetSleepArming(OptionBit(b, 6));
  }
  return &zone->KeyswitchOptions();
}

void TY43Panel::SetZoneKeyswitchOptions(int32_t Index, const TWQRTKeyswitchOptions* Value) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone || !Value || !IsKeyswitchDefinition(zone->ZoneDefinition())) return;
  zone->SetKeyswitchOptions(Value);
  uint8_t b = 0;
  if (Value->DisarmZone()) b |= 0x08;
  if (Value->ArmOnly()) b |= 0x10;
  if (Value->StayArming()) b |= 0x20;
  if (Value->SleepArming()) b |= 0x40;
  WriteMapBytes("Map_WQ1430_ZoneOptions", TValuesArray{b}, Index);
}

void TY43Panel::SetZoneInputSpeed(int32_t Index, uint8_t Value) {
  TY43Zone* zone = Y43Zone(Index);
  if (!zone || zone->ZoneInputSpeed() == Value) return;
  zone->SetZoneInputSpeed(Value);
  WriteMapBytes("Map_WQ1430_ZoneInputSpeed", TValuesArray{Value}, Index);
}

void TY43Panel::SetZoneIsWireless(int32_t Index, bool Value) {
  if (TY43Zone* zone = Y43Zone(Index)) zone->SetIsWirelessZone(Value);
}

void TY43Panel::SetZoneTransmitterSN(int32_t Index, const std::string& Value) {
  if (TY43Zone* zone = Y43Zone(Index)) zone->SetTransmitterSN(Value);
}

void TY43Panel::SetZone(TPanelZone* tmpZone, bool IsDefault) {
  auto* given = dynamic_cast<TY43Zone*>(tmpZone);
  if (!given) return;
  const auto n = static_cast<int32_t>(given->ZoneNo());
  if (TPanelZone* own = ZoneAt(n)) own->SetUsed(given->Used());
  if (given->Changed()) {
    SetZoneLabel(n, netmsg::WideToUtf8(given->ZoneLabel()));
    SetZoneDefinition(n, given->ZoneDefinition());
    SetMGZonePartition(n, given->ZonePartition());
    SetZoneOptions(n, &given->Y43ZoneOptions());
    SetZoneIsWireless(n, given->IsWirelessZone());
    SetZoneTransmitterSN(n, given->TransmitterSN());
    SetZoneModuleGuid(n, given->ModuleGuid());
    SetZoneSerialNo(n, given->ZoneSerialNo(), true);
    SetZoneInputNo(n, given->ZoneInputNo());
    SetZoneKeyswitchOptions(n, &given->KeyswitchOptions());
    SetZoneInputSpeed(n, static_cast<uint8_t>(given->ZoneInputSpeed()));
  }
  StoreFileImageRecord();
}

void TY43Panel::SetZoneList(TZoneList* Value) {
  if (!Value) return;
  AssignZoneModules(Value);
  const int32_t count = std::min(ZoneCount(), Value->Count());
  for (int32_t n = 1; n <= count; ++n) SetZone(Value->GetItem(n - 1), false);
  FZoneList->ResetChanged();
  SaveOfflineModules();
  StoreFileImageRecord();
}

void TY43Panel::SetPGMList(TPGMList* Value) {
  if (!Value) return;
  AssignPGMModules(Value);
  TWQ_RT_BasePanel::SetPGMList(Value);
}

// ---- System options ----------------------------------------------------------------------------------

void TY43Panel::FillDialerReportOptions() {
  auto* options = dynamic_cast<TSPSystemOptions*>(FSysOptions);
  if (!options) return;
  TSPDialerReportOptions& o = *options->DialerReportOptions();
  const uint8_t b = ReadMapBytes("Map_WQ1430_DialerOptions2", 1, 1)[0];
  static constexpr TAutoTestReportTransmission kModes[4] = {atEveryDaysOnHour, atHoursOnMinute, atHour,
                                                            atHourOrHoursOnMinute};
  o.SetReportDisarming(OptionBit(b, 0));
  o.SetReportRestore(OptionBit(b, 1));
  o.SetAutoTestReportTransmission(kModes[(b >> 2) & 3]);
  o.SetContactIDOverride(OptionBit(b, 4));
  o.SetBellSquawkUponAlarmEventConfirmation(OptionBit(b, 5));
  o.SetBellSquawkUponClosedEventConfirmation(OptionBit(b, 6));
  o.SetKeypadSquawkUponClosedEventConfirmation(OptionBit(b, 7));
  o.SetChanged(false);
}

void TY43Panel::SetDialerReportOptions(const TSPDialerReportOptions* Value) {
  auto* options = dynamic_cast<TSPSystemOptions*>(FSysOptions);
  if (!options || !Value || !Value->Changed()) return;
  options->DialerReportOptions()->Assign(*Value);
  WriteMapBytes("Map_WQ1430_DialerOptions2", TValuesArray{DialerReportOptionsByte(*Value)}, 1);
}

void TY43Panel::SetSystemOptionsGroup(TMGSystemOptions* Value) {
  TWQ_RT_BasePanel::SetSystemOptionsGroup(Value);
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
    const int32_t value = List->GetItem(n - 1);
    if (!zone || static_cast<int64_t>(zone->ZoneRSSI()) == value) continue;
    zone->SetZoneRSSI(static_cast<uint32_t>(value));
    changed = true;
  }
  if (changed && OnUpdateSignalStrength) OnUpdateSignalStrength(this, rf_Zone);
}

uint32_t TY43Panel::ConvertSystemLogin(std::string& Code) {
  std::vector<std::string> chars = CodePoints(Code);
  const auto blank = [](const std::string& c) { return c.size() == 1 && static_cast<unsigned char>(c[0]) <= 32; };
  if (std::all_of(chars.begin(), chars.end(), blank)) {
    Code = "6827";
    return 0;
  }
  if (chars.size() != 4) return kLoginWrongLength;
  uint32_t result = 0;
  for (std::string& c : chars) {
    if (c == "A" || c == "a") {
      result = kLoginForbiddenCharacter;
      break;
    }
    if (c == "0") c = "A";
    else if (c == " ") c = "0";
  }
  std::string out;
  for (const std::string& c : chars) out += c.size() == 1 ? std::string(1, static_cast<char>(std::toupper(
                                                                 static_cast<unsigned char>(c[0]))))
                                                          : c;
  Code = out;
  return result;
}

void TY43Panel::FillGroupAddressList() {
  TWQ_RT_BasePanel::FillGroupAddressList();
  TPanelGroupAddressList& table = *TransferGroupAddressList();
  table.Clear();
  const auto range = [](TPanelAddressList& Group, uint32_t First, uint32_t Last) {
    Group.AddRange(First, Last, cmdProg, 0);
  };
  for (const TTransferGroup& group : FixedTransferGroups()) {
    TPanelAddressList& list = *table.AddGroup(group.ID);
    for (const TTransferRange& r : group.Ranges) range(list, r.First, r.Last);
  }
  for (uint32_t p = 0; p < static_cast<uint32_t>(PartitionCount()); ++p) {
    TPanelAddressList& list = *table.AddGroup(0x0201 + p);
    range(list, 784 + 16 * p, 799 + 16 * p);
    range(list, 2196, 2214);
    range(list, 2256, 2283);
    range(list, 2324, 2327);
  }
  for (uint32_t z = 0; z < static_cast<uint32_t>(ZoneCount()); ++z) {
    TPanelAddressList& list = *table.AddGroup(0x0301 + z);
    range(list, 16 + 16 * z, 31 + 16 * z);
    range(list, 1840 + 3 * z, 1842 + 3 * z);
    range(list, 2201, 2202);
    range(list, 3240 + 2 * z, 3241 + 2 * z);
    range(list, 3560, 3613);
    range(list, 3937, 3996);
  }
  for (uint32_t g = 0; g < static_cast<uint32_t>(PGMCount()); ++g) {
    TPanelAddressList& list = *table.AddGroup(0x0501 + g);
    range(list, 528 + 16 * g, 543 + 16 * g);
    range(list, 1952 + 6 * g, 1957 + 6 * g);
    range(list, 2180 + g, 2180 + g);
    range(list, 2240 + g, 2240 + g);
    range(list, 3304 + 2 * g, 3305 + 2 * g);
  }
  for (uint32_t u = 0; u < static_cast<uint32_t>(UserCount()); ++u) {
    TPanelAddressList& list = *table.AddGroup(0x0401 + u);
    range(list, 2197, 2197);
    range(list, 2976, 2977);
    range(list, 2978 + 3 * u, 2980 + 3 * u);
    range(list, 816 + 16 * u, 831 + 16 * u);
    range(list, 3176 + u, 3176 + u);
    range(list, 3336 + 2 * u, 3337 + 2 * u);
    range(list, 3855, 3871);
  }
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

void TRT1590Panel_V5_10::CreateModelObjects() {
  TRT1590Panel_V4_90::CreateModelObjects();
  FSupportEN50131 = true;
}

}  // namespace panel
