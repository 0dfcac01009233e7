// The live status of a monitored Quillor panel: each changed item is forwarded to the site
// manager's status events, and every trouble condition it carries is raised or cleared in
// the account's trouble list by its numeric trouble type; the end of a module-list upload
// (troubles, version queries, the camera modules' addresses, the connection's completion);
// the RF signal strengths into the panel object.
//
// A trouble type that several rows of one class name (150: a zone tamper and a zone fault) is
// raised while any of them holds and cleared only when all are clear, so that one condition
// never clears what another still raises.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "comm/events/job_id.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "panel/items/zones.h"
#include "panel/module_info.h"
#include "panel/modules/camera/locate_adapter.h"
#include "panel/panel_base.h"

namespace comm {

namespace quillor_status_rows {

using namespace panel;

// A row of a trouble table: whether its condition holds, and the trouble type.
struct TTroubleRow {
  // One source condition's state; when rows share a TroubleType, ApplyRows combines their Set
  // values with OR, so a false here does not by itself clear the trouble.
  bool Set;
  // Decides which rows are merged and is the type handed on to RaiseTrouble; the item number is
  // not part of the row, because all rows of one ApplyRows call concern the same item.
  int32_t TroubleType;
};

// Which set a global-trouble row reads.
enum class TGlobalSet : uint8_t { Group, System, Dialer, GSM, IP };

// Ties one member of one global trouble set to a trouble type. The set must be named beside the
// member, since the stored byte alone no longer says which enumeration it came from.
struct TGlobalRow {
  TGlobalSet Set;
  // Numeric value of the enumeration member; it is cast back to the enumeration that Set selects,
  // so a wrong Set would silently test an unrelated condition.
  uint8_t Member;
  int32_t TroubleType;
};

// Strips the enumeration type so that members of different enumerations fit one table column. The
// cast keeps only 8 bits: a member valued above 255 would wrap and point at another member.
template <class E>
constexpr uint8_t M(E Member) {
  return static_cast<uint8_t>(Member);
}

using G = TTroubleGroup;
using S = TTroubleSystem;
using D = TTroubleDialer;
using GSM = TTroubleGSM;
using IP = TTroubleIP;

// Global rows for the variable-length class. Row order matters: ApplyRows reports each type at the
// position of its first row, so 67 goes first and 150 takes the place of trblZoneTamper, although
// trblZoneFault further down also feeds it. A row that repeats both member and type changes
// nothing, as the states are joined with OR.
constexpr TGlobalRow kVariableGlobalRows[] = {
    {TGlobalSet::Group, M(G::trblTimerLoss), 67},
    {TGlobalSet::Group, M(G::trblZoneLowBattery), 94},
    {TGlobalSet::System, M(S::trblACFail), 62},
    {TGlobalSet::System, M(S::trblBellDisconnected), 66},
    {TGlobalSet::Group, M(G::trblBus), 124},
    {TGlobalSet::Group, M(G::trblZoneTamper), 150},
    {TGlobalSet::Group, M(G::trblFireLoop), 68},
    {TGlobalSet::System, M(S::trblRFInterference), 197},
    {TGlobalSet::GSM, M(GSM::trblGSMMissingModule), 722},
    {TGlobalSet::GSM, M(GSM::trblGSMServiceNotAvailable), 535},
    {TGlobalSet::GSM, M(GSM::trblGSMTamper), 748},
    {TGlobalSet::GSM, M(GSM::trblGSMRFJam), 749},
    {TGlobalSet::GSM, M(GSM::trblGPRSFailToCommReceiver1), 750},
    {TGlobalSet::GSM, M(GSM::trblGPRSFailToCommReceiver2), 751},
    {TGlobalSet::GSM, M(GSM::trblGPRSFailToCommReceiver3), 752},
    {TGlobalSet::GSM, M(GSM::trblGPRSFailToCommReceiver4), 753},
    {TGlobalSet::GSM, M(GSM::trblGPRSUnregistered), 754},
    {TGlobalSet::System, M(S::trblRFSirenBattFail), 581},
    {TGlobalSet::Group, M(G::trblZoneFault), 150},
    {TGlobalSet::System, M(S::trblRFSirenACFail), 582},
    {TGlobalSet::System, M(S::trblAuxFail), 64},
    {TGlobalSet::System, M(S::trblACFail), 62},
    {TGlobalSet::System, M(S::trblBatteryFail), 63},
    {TGlobalSet::System, M(S::trblBellCurrentLimit), 65},
    {TGlobalSet::System, M(S::trblBellDisconnected), 66},
    {TGlobalSet::System, M(S::trblROMCheckError), 247},
    {TGlobalSet::System, M(S::trblRamCheckError), 248},
    {TGlobalSet::System, M(S::trblPanelTamper), 816},
    {TGlobalSet::IP, M(IP::trblIPMissingModule), 727},
    {TGlobalSet::IP, M(IP::trblIPFailToCommReceiver1), 587},
    {TGlobalSet::IP, M(IP::trblIPFailToCommReceiver2), 588},
    {TGlobalSet::IP, M(IP::trblIPFailToCommReceiver3), 746},
    {TGlobalSet::IP, M(IP::trblIPFailToCommReceiver4), 747},
    {TGlobalSet::IP, M(IP::trblIPUnregistred), 580},
    {TGlobalSet::IP, M(IP::trblIPServiceNotAvailable), 539},
    {TGlobalSet::Dialer, M(D::trblPC), 156},
    {TGlobalSet::Dialer, M(D::trblVoice), 140},
    {TGlobalSet::Dialer, M(D::trblPager), 532},
    {TGlobalSet::Dialer, M(D::trblCentralStation1), 152},
    {TGlobalSet::Dialer, M(D::trblCentralStation2), 153},
    {TGlobalSet::Dialer, M(D::trblCentralStation3), 154},
    {TGlobalSet::Dialer, M(D::trblCentralStation4), 155},
    {TGlobalSet::Dialer, M(D::trblTLM), 123},
};

// Global rows for the 37-byte class, which uses only the Group, System and Dialer sets. Conditions
// that the variable-length table takes from the GSM and IP sets come from other sets here but keep
// their types: 535, 539 and 580 are read from System, 587 and 588 from Dialer. A new condition
// therefore has to be added to each table with the set that its class fills.
constexpr TGlobalRow k37GlobalRows[] = {
    {TGlobalSet::Group, M(G::trblTimerLoss), 67},
    {TGlobalSet::Group, M(G::trblZoneLowBattery), 94},
    {TGlobalSet::System, M(S::trblACFail), 62},
    {TGlobalSet::System, M(S::trblBellDisconnected), 66},
    {TGlobalSet::Group, M(G::trblBus), 124},
    {TGlobalSet::Group, M(G::trblZoneTamper), 150},
    {TGlobalSet::Group, M(G::trblFireLoop), 68},
    {TGlobalSet::System, M(S::trblRFInterference), 197},
    {TGlobalSet::System, M(S::trblGSMNoService), 535},
    {TGlobalSet::System, M(S::trblIPNoService), 539},
    {TGlobalSet::System, M(S::trblIPUnregistered), 580},
    {TGlobalSet::System, M(S::trblRFSirenBattFail), 581},
    {TGlobalSet::Group, M(G::trblZoneFault), 150},
    {TGlobalSet::System, M(S::trblRFSirenACFail), 582},
    {TGlobalSet::System, M(S::trblAuxFail), 64},
    {TGlobalSet::System, M(S::trblACFail), 62},
    {TGlobalSet::System, M(S::trblBatteryFail), 63},
    {TGlobalSet::System, M(S::trblBellCurrentLimit), 65},
    {TGlobalSet::System, M(S::trblBellDisconnected), 66},
    {TGlobalSet::Dialer, M(D::trblIPReceiver1), 587},
    {TGlobalSet::Dialer, M(D::trblIPReceiver2), 588},
    {TGlobalSet::Dialer, M(D::trblPC), 156},
    {TGlobalSet::Dialer, M(D::trblVoice), 140},
    {TGlobalSet::Dialer, M(D::trblPager), 532},
    {TGlobalSet::Dialer, M(D::trblCentralStation2), 153},
    {TGlobalSet::Dialer, M(D::trblCentralStation1), 152},
    {TGlobalSet::Dialer, M(D::trblTLM), 123},
};

// A module-trouble row reads the module's trouble set or its state set.
struct TModuleRow {
  bool State;  // a TModule_Status member, else a TTroubleModule member
  uint8_t Member;
  int32_t TroubleType;
  bool Both;  // also the 37-byte class
};

using TM = TTroubleModule;
using MS = TModule_Status;

// Module rows for both classes. The ten rows with Both set apply to either class; the other twelve
// are passed over for the 37-byte class, which means their types are neither raised nor cleared
// there. No type occurs twice, so each row alone decides its trouble.
constexpr TModuleRow kModuleRows[] = {
    {false, M(TM::trblBusFault), 124, false},
    {false, M(TM::trblModuleTamper), 76, true},
    {false, M(TM::trblModuleTLM), 78, false},
    {false, M(TM::trblModulePrinterFault), 80, false},
    {false, M(TM::trblModuleFailToCommunicate), 558, true},
    {false, M(TM::trblWirelessRepeaterBattFail), 584, true},
    {false, M(TM::trblWirelessRepeaterACFail), 583, true},
    {false, M(TM::trblWirelessKeypadBattFail), 586, true},
    {false, M(TM::trblWirelessKeypadACFail), 585, true},
    {true, M(MS::msSupervisionTrouble), 79, true},
    {false, M(TM::trblRFSupervisionLoss), 686, true},
    {false, M(TM::trblModuleACFail), 81, true},
    {false, M(TM::trblModuleBatteryFail), 82, true},
    {true, M(MS::msAUXTrouble), 83, false},
    {true, M(MS::msDirectLightTrouble), 806, false},
    {true, M(MS::msRFJamTrouble), 197, false},
    {true, M(MS::msVBusTrouble), 198, false},
    {true, M(MS::msSelfTestFailure), 199, false},
    {true, M(MS::msIPReceiverSupervisionTrouble), 818, false},
    {true, M(MS::msIPReceiverUnregisteredTrouble), 822, false},
    {true, M(MS::msLANTrouble), 824, false},
    {true, M(MS::msWANTrouble), 826, false},
};

// "0010A0FF" as "160255": the two bytes after the prefix as 3-digit decimals.
std::string Prefix0010Details(const std::string& SerialNo) {
  std::string text;
  // Offsets 4 and 6 are the third and fourth bytes of the hex text: in "0010A0FF" they are "A0" =
  // 160 and "FF" = 255.
  for (size_t at : {size_t{4}, size_t{6}}) {
    int value = 0;
    try {
      value = std::stoi(SerialNo.substr(at, 2), nullptr, 16);
    } catch (const std::exception&) {
      // A piece that is missing or does not start as a hex number makes substr or stoi throw; the
      // serial number is then returned whole, never a half-converted text.
      return SerialNo;
    }
    char digits[8];
    // Padding to three digits keeps the two bytes separable: "0010050A" becomes "005010", where
    // unpadded output would be the ambiguous "510".
    std::snprintf(digits, sizeof digits, "%03d", value);
    text += digits;
  }
  return text;
}

// The protocol whose OnLocateIPModuleDone the locator's OnLocateDone calls (main thread).
TQuillorCOMProtocol* gLocateDoneOwner = nullptr;

}  // namespace quillor_status_rows

namespace qsr = quillor_status_rows;

// ---------------------------------------------------------------------------------------
// Raising and clearing

TEventRec TQuillorCOMProtocol::TroubleRecord(TAccount* Account) const {
  // Common start of the records built by the trouble methods: the panel defaults first, then the
  // panel's own current time if the account has panel info. With no account or no info, DateTime
  // stays as InitPanelEventRecord left it. Callers add the name and details afterwards.
  TEventRec record;
  InitPanelEventRecord(record);
  if (TPanelInfo* info = Account ? Account->PanelInfo() : nullptr) record.DateTime = info->CurrentDateTime;
  return record;
}

// Single point through which troubles reach the event form. Type and item are passed in both
// directions, so a clear must use the same item number as the raise did; Record matters only when
// raising.
void TQuillorCOMProtocol::RaiseTrouble(TAccount* Account, bool Set, int32_t Item, int32_t TroubleType,
                                       const TEventRec& Record) const {
  if (Set)
    AddTroubleToEventForm(Account, TroubleType, Item, Record);
  else
    RemoveTroubleFromEventForm(Account, TroubleType, Item);
}

namespace quillor_status_rows {

using namespace panel;

// Raises or clears each trouble type of Rows once, in the order of its first row: raised
// while any of its rows holds.
void ApplyRows(const TQuillorCOMProtocol& P, TAccount* Account, int32_t Item, const std::vector<TTroubleRow>& Rows,
               const TEventRec& Record, void (TQuillorCOMProtocol::*Raise)(TAccount*, bool, int32_t, int32_t,
                                                                           const TEventRec&) const) {
  // First pass: joins the rows by type. A new map entry starts as false, so with trblZoneTamper
  // clear and trblZoneFault set, 150 goes from false to true and ends up raised.
  std::map<int32_t, bool> state;
  for (const TTroubleRow& row : Rows) state[row.TroubleType] = state[row.TroubleType] || row.Set;
  // Second pass walks the rows rather than the map, because the map is sorted by type number and
  // would lose the table's order.
  for (const TTroubleRow& row : Rows) {
    auto it = state.find(row.TroubleType);
    // The type was already handled at an earlier row.
    if (it == state.end()) continue;
    (P.*Raise)(Account, it->second, Item, row.TroubleType, Record);
    // Erasing the entry is what limits each type to one call; without it a type with two rows
    // would be raised or cleared twice.
    state.erase(it);
  }
}

}  // namespace quillor_status_rows

// ---------------------------------------------------------------------------------------
// Zones, areas, doors, PGMs, AUX, IP receivers, supplies

void TQuillorCOMProtocol::NXUpdateZoneStatus(uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus, bool RamStatus) {
  // Troubles are brought up to date before the status event goes out. The two halves are
  // independent: with no account the first does nothing, and with no panel info the second is
  // skipped.
  NXUpdateZoneTroubleStatus(fOwner ? fOwner->Account() : nullptr, ZoneNo, ZoneStatus);
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseZoneStatus(info, ZoneNo, ZoneStatus, RamStatus);
}

void TQuillorCOMProtocol::NXUpdateZoneTroubleStatus(TAccount* Account, uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus) {
  if (!Account) return;
  // Each row gives a zone status bit and its trouble type; rows with Both false are used for the
  // variable-length class only. The types are all different, so every bit controls its own
  // trouble.
  static constexpr struct {
    uint8_t Bit;
    int32_t TroubleType;
    bool Both;
  } kZoneRows[] = {{2, 3, true},    {14, 4, true},    {15, 94, true},   {8, 590, true},
                   {3, 46, true},   {21, 755, false}, {22, 756, false}, {23, 758, false}};
  const auto item = static_cast<int32_t>(ZoneNo);
  TEventRec record = TroubleRecord(Account);
  record.Name = GetSiteManager().ZoneLabel(Account->PanelInfo(), item);
  // The serial number is optional detail: the trouble is still raised or cleared without it when
  // there is no panel, no zone list or no such zone.
  if (fPanelRef) {
    panel::TZoneList* zones = fPanelRef->GetZoneList();
    // Zone numbers start at 1 and list positions at 0, so zone 1 is GetItem(0) and the last valid
    // number equals Count(). The check also keeps zone 0 from turning into position -1.
    if (zones && item >= 1 && item <= zones->Count())
      if (panel::TPanelZone* zone = zones->GetItem(item - 1)) record.Details2 = zone->ZoneSerialNo();
  }
  std::vector<qsr::TTroubleRow> rows;
  for (const auto& row : kZoneRows)
    if (row.Both || IsVariable())
      rows.push_back({ZoneStatus.Contains(static_cast<panel::TZoneStatus>(row.Bit)), row.TroubleType});
  qsr::ApplyRows(*this, Account, item, rows, record, &TQuillorCOMProtocol::RaiseTrouble);
}

void TQuillorCOMProtocol::NXUpdatePartitionStatus(uint32_t PartitionNo, const panel::TPartitionsStatus& PartitionStatus) {
  if (TPanelInfo* info = Info()) GetSiteManager().RaisePartitionStatus(info, PartitionNo, PartitionStatus);
}

void TQuillorCOMProtocol::NXUpdatePartitionTroubleStatus(TAccount* Account, uint32_t PartitionNo,
                                                         const panel::TPartitionsStatus& PartitionStatus) {
  if (!Account) return;
  using P = panel::TPartitionStatus;
  const auto item = static_cast<int32_t>(PartitionNo);
  TEventRec record = TroubleRecord(Account);
  record.Name = GetSiteManager().AreaLabel(Account->PanelInfo(), item);
  // Five separate types, so an area in several alarm states at once has several troubles, and each
  // is cleared on its own when its state leaves the set.
  const std::vector<qsr::TTroubleRow> rows = {{PartitionStatus.Contains(P::ptPulseAlarm), 481},
                                         {PartitionStatus.Contains(P::ptAudibleAlarm), 479},
                                         {PartitionStatus.Contains(P::ptSilentAlarm), 478},
                                         {PartitionStatus.Contains(P::ptInAlarm), 231},
                                         {PartitionStatus.Contains(P::ptInPanicMedicalAlarm), 53}};
  qsr::ApplyRows(*this, Account, item, rows, record, &TQuillorCOMProtocol::RaiseTrouble);
}

void TQuillorCOMProtocol::NXUpdateDoorStatus(uint32_t DoorNo, const panel::TDoorsStatus& DoorStatus, panel::TDoorContactStatus,
                                             panel::TDoorContactStatus, int32_t UnlockTimer) {
  // The 37-byte panels have no doors.
  if (!IsVariable()) return;
  // Only the door status and the unlock timer are passed on; the two contact states are accepted
  // but not used.
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseDoorStatus(info, DoorNo, DoorStatus, UnlockTimer);
}

void TQuillorCOMProtocol::NXUpdatePGMStatus(monitoring::TMPGMStatus* PGMStatus) {
  if (!PGMStatus) return;
  // The trouble half works from the number and status set alone, while the event below gets the
  // whole status object. Both use the object after the null check, so that check has to stay
  // first.
  NXUpdatePGMTroubleStatus(fOwner ? fOwner->Account() : nullptr, PGMStatus->No, PGMStatus->Status());
  if (TPanelInfo* info = Info()) GetSiteManager().RaisePGMStatus(info, *PGMStatus);
}

void TQuillorCOMProtocol::NXUpdatePGMTroubleStatus(TAccount* Account, uint32_t PGMNo, const panel::TPGMsStatus& PGMStatus) {
  if (!Account) return;
  const auto item = static_cast<int32_t>(PGMNo);
  TEventRec record = TroubleRecord(Account);
  record.Name = GetSiteManager().PGMLabel(Account->PanelInfo(), item);
  // A PGM has only these two trouble conditions here; its other states reach the site manager
  // through RaisePGMStatus in the caller.
  const std::vector<qsr::TTroubleRow> rows = {{PGMStatus.Contains(panel::TPGMStatus::pgTamper), 589},
                                         {PGMStatus.Contains(panel::TPGMStatus::pgRFSupervisionTrouble), 591}};
  qsr::ApplyRows(*this, Account, item, rows, record, &TQuillorCOMProtocol::RaiseTrouble);
}

void TQuillorCOMProtocol::NXUpdateAUXStatus(monitoring::TMAUXStatus* AUXStatus) {
  TPanelInfo* info = Info();
  if (info && AUXStatus) GetSiteManager().RaiseAUXStatus(info, *AUXStatus);
}

void TQuillorCOMProtocol::NXUpdateIPTroubleStatus(TAccount* Account, uint32_t IPReceiverNo, const panel::TIPsStatus& IPStatus) {
  if (!Account) return;
  // The record gets no name for these rows, so the receiver is identified by its number alone.
  const std::vector<qsr::TTroubleRow> rows = {{IPStatus.Contains(panel::TIPStatus::ipEthernetLink), 461},
                                         {IPStatus.Contains(panel::TIPStatus::ipReportingLink), 462},
                                         {IPStatus.Contains(panel::TIPStatus::ipReportingReport), 463}};
  qsr::ApplyRows(*this, Account, static_cast<int32_t>(IPReceiverNo), rows, TroubleRecord(Account),
            &TQuillorCOMProtocol::RaiseTrouble);
}

void TQuillorCOMProtocol::NXUpdateSupplyStatus(panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus,
                                               const std::string& Value) {
  if (TPanelInfo* info = Info()) GetSiteManager().RaiseSupplyStatus(info, SupplyType, SupplyStatus, Value);
}

// ---------------------------------------------------------------------------------------
// Global troubles

void TQuillorCOMProtocol::NXUpdateGlobalSystemStatus(monitoring::TMGlobalSystemStatus* GlobalSystemStatus,
                                                     int32_t index) {
  if (!GlobalSystemStatus) return;
  // The full trouble table is applied on every call, whatever index is; index only limits the
  // event below.
  NXUpdateGlobalSystemTroubleStatus(fOwner ? fOwner->Account() : nullptr, GlobalSystemStatus);
  TPanelInfo* info = Info();
  if (!info) return;
  // Highest index that raises an event for the class. Index 6 raises one for a variable-length
  // panel but none for a 37-byte panel, and index 0 or below raises none for either, though the
  // troubles above were still updated.
  const int32_t last = IsVariable() ? 7 : 5;
  if (index >= 1 && index <= last) GetSiteManager().RaiseGlobalSystemTroubles(info, index, *GlobalSystemStatus);
}

void TQuillorCOMProtocol::NXUpdateGlobalSystemTroubleStatus(TAccount* Account,
                                                            monitoring::TMGlobalSystemStatus* GlobalSystemStatus) {
  if (!Account || !GlobalSystemStatus) return;
  const monitoring::TMGlobalSystemStatus& g = *GlobalSystemStatus;
  // Turns the row's byte back into a member of the enumeration that Row.Set names and looks it up
  // in the matching set. A new TGlobalSet value needs its own case, or its rows would always read
  // as clear.
  auto holds = [&g](const qsr::TGlobalRow& Row) {
    switch (Row.Set) {
      case qsr::TGlobalSet::Group: return g.TroublesGroup().Contains(static_cast<panel::TTroubleGroup>(Row.Member));
      case qsr::TGlobalSet::System: return g.TroublesSystem().Contains(static_cast<panel::TTroubleSystem>(Row.Member));
      case qsr::TGlobalSet::Dialer: return g.TroublesDialer().Contains(static_cast<panel::TTroubleDialer>(Row.Member));
      case qsr::TGlobalSet::GSM: return g.TroublesGSM().Contains(static_cast<panel::TTroubleGSM>(Row.Member));
      case qsr::TGlobalSet::IP: return g.TroublesIP().Contains(static_cast<panel::TTroubleIP>(Row.Member));
    }
    // Reached only for a value outside the five sets.
    return false;
  };
  std::vector<qsr::TTroubleRow> rows;
  // Only the table of the panel's class is used, so types found solely in the other table, such as
  // 722 for the GSM module, are left untouched for a 37-byte panel.
  if (IsVariable()) {
    for (const qsr::TGlobalRow& row : qsr::kVariableGlobalRows) rows.push_back({holds(row), row.TroubleType});
  } else {
    for (const qsr::TGlobalRow& row : qsr::k37GlobalRows) rows.push_back({holds(row), row.TroubleType});
  }
  TEventRec record = TroubleRecord(Account);
  if (fPanelRef) {
    record.Name = fPanelRef->ProductName();
    record.Details2 = fPanelRef->PanelSerialNo();
  }
  // Global troubles belong to no zone, area or module, so -1 takes the place of an item number.
  // Types 94, 124 and 197 also occur in the zone or module rows, where they are passed with the
  // zone number or bus address instead.
  qsr::ApplyRows(*this, Account, -1, rows, record, &TQuillorCOMProtocol::RaiseTrouble);
}

// ---------------------------------------------------------------------------------------
// Modules

void TQuillorCOMProtocol::NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatusList* ModuleStatusList) {
  if (!ModuleStatusList) return;
  // Empty entries and a missing account need no check here, as the single-module overload returns
  // early for both.
  for (int i = 0; i < ModuleStatusList->Count(); ++i) NXUpdateModuleTroubleStatus(Account, ModuleStatusList->Items(i));
}

// Updates one module's troubles and, for the variable-length class, also its stored version and
// any version query still needed. The order is: skip unassigned modules, build the record, handle
// versions and type 158, then apply the table rows.
void TQuillorCOMProtocol::NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatus* ModuleStatus) {
  if (!Account || !ModuleStatus) return;
  monitoring::TModuleStatus& status = *ModuleStatus;
  const std::string& serial = status.SerialNo;
  const bool prefix0010 = IsPrefix0010Serial(serial);
  // An unassigned module is skipped entirely, so nothing is raised and nothing cleared for it. The
  // exception is a serial with the 0010 prefix on a variable-length panel, which continues in
  // spite of msNotAssigned.
  if (status.Status().Contains(panel::TModule_Status::msNotAssigned) && !(IsVariable() && prefix0010)) return;
  TPanelInfo* info = Account->PanelInfo();
  // May be null when the panel info does not list this serial; the troubles are still processed,
  // only without label and location, so each later use of module must check it.
  panel::TModuleInfo* module = info ? info->ModuleInfoList.GetModuleInfo(serial) : nullptr;
  const int32_t item = status.BusAddress;
  TEventRec record = TroubleRecord(Account);
  if (module) {
    record.Name = module->LabelName;
    // An empty label, or one of only spaces and tabs, gives way to the module's name. On a 37-byte
    // panel the label is kept as it is.
    if (IsVariable() && record.Name.find_first_not_of(" \t") == std::string::npos) record.Name = module->Name;
    record.Type2 = module->Location;
  }
  record.Details2 = IsVariable() && prefix0010 ? qsr::Prefix0010Details(serial) : serial;

  if (IsVariable()) {
    if (module) {
      // The panel info's copy is refreshed on every status, even before VersionAcquired is set, so
      // it may hold values from a status whose version has not been acquired.
      module->Version = status.ModuleVersion;
      module->Revision = status.ModuleRevision;
      module->Build = static_cast<int32_t>(status.ModuleBuild);
      if (!status.VersionAcquired && status.Status().Contains(panel::TModule_Status::msOK))
        NXUpdateSingleModuleVersionRevision(&status, false);
    }
    // Family 0xE0 is the one treated as a camera; the flag decides below who gets the camera
    // version query.
    const bool camera = ModuleFamily(serial) == 0xE0;
    if (status.Status().Contains(panel::TModule_Status::msMissing)) {
      // Type 158 is handled outside kModuleRows because the same test also steers the camera's
      // version query. It is therefore not touched for a 37-byte panel.
      RaiseTrouble(Account, true, item, 158, record);
      // A missing camera module is no longer marked as being queried.
      if (camera && module) module->QueryingVersion = false;
    } else {
      RaiseTrouble(Account, false, item, 158, record);
      // All conditions must hold: the camera is present and OK, its version is still unknown, and
      // it is neither downloading nor installing an upgrade. A camera with msOK and
      // msModuleUpgradeDownloading together is left alone until a later status arrives without the
      // latter.
      if (camera && status.Status().Contains(panel::TModule_Status::msOK) && !status.VersionAcquired &&
          !status.Status().Contains(panel::TModule_Status::msModuleUpgradeDownloading) &&
          !status.Status().Contains(panel::TModule_Status::msModuleUpgradeUpgrading))
        NXQueryModulesVersionRevision(&status);
    }
  }
  std::vector<qsr::TTroubleRow> rows;
  for (const qsr::TModuleRow& row : qsr::kModuleRows) {
    // A skipped row is not the same as a clear one: it never reaches ApplyRows, so its type is not
    // removed either.
    if (!row.Both && !IsVariable()) continue;
    // State picks the set and the enumeration together; the two must match, since equal byte
    // values mean different conditions in TModule_Status and TTroubleModule.
    const bool set = row.State ? status.Status().Contains(static_cast<panel::TModule_Status>(row.Member))
                               : status.TroublesModule().Contains(static_cast<panel::TTroubleModule>(row.Member));
    rows.push_back({set, row.TroubleType});
  }
  qsr::ApplyRows(*this, Account, item, rows, record, &TQuillorCOMProtocol::RaiseTrouble);
}

// Closes a module-list upload in a fixed order: troubles, the extra version query, the IP
// addresses, then completion of the connection. The 37-byte class leaves after raising completion;
// the steps below that are for the variable-length class.
void TQuillorCOMProtocol::NXUpdateModuleListUploadFinished(monitoring::TModuleStatusList* ModuleStatusList) {
  TPanelInfo* info = Info();
  if (!info) return;
  TAccount* account = fOwner ? fOwner->Account() : nullptr;
  NXUpdateModuleTroubleStatus(account, ModuleStatusList);
  // Extra query only for 37-byte products 42014 to 42016 with a version above 5: version 6 of
  // 42015 qualifies, version 5 does not.
  if (!IsVariable() && info->ProductID >= 42014 && info->ProductID <= 42016 && info->Version > 5)
    NXQueryFamilyModulesVersionRevision(0);
  if (panel::TLocateIPModuleAdapter* locator = panel::GlobalLocateIPModuleAdapter()) {
    // If the search has already finished, its list is used at once, as no further call-back can be
    // counted on; otherwise the work waits for OnLocateDone.
    if (locator->InLocateStatus(panel::ms_LocateDone)) {
      NXPanelReadModuleParams(info, &locator->IPModuleList());
    } else {
      // The lambda holds a bare pointer to this protocol, so ReleaseLocator must run before the
      // protocol is destroyed if the search is still open. The locator has a single call-back
      // slot: assigning it replaces whatever another protocol had put there.
      locator->OnLocateDone = [this](panel::TLocateIPModuleAdapter& Sender, panel::TIPModuleList& List) {
        OnLocateIPModuleDone(Sender, List);
      };
      // Must follow the assignment of the call-back, so that ReleaseLocator knows whose call-back
      // the locator holds. A protocol that was replaced no longer matches and cannot remove its
      // successor's call-back.
      qsr::gLocateDoneOwner = this;
    }
  }
  IEngineSiteManager& sm = GetSiteManager();
  // The 37-byte class reports completion unconditionally, whereas the variable-length class does
  // so only once ConnectionCompleted is set.
  if (!IsVariable()) {
    sm.RaiseConnectionCompleted(info);
    return;
  }
  if (info->ConnectionCompleted) {
    // Set before the two notifications, so that their receivers already find the new status in the
    // panel info; the same value 2 is passed to DoAccountStatusChanged.
    info->ConnectionStatus = 2;
    sm.RaiseConnectionCompleted(info);
    sm.DoAccountStatusChanged(&sm, account, 2, false);
    if (ModuleStatusList)
      for (int i = 0; i < ModuleStatusList->Count(); ++i)
        if (CheckBXN32VersionCompatibility(ModuleStatusList->Items(i)) == 0) break;
  }
  // The flag makes this block run once until something resets it. It is set for every connection
  // type, but the version update is started only over a modem, so later uploads skip the block on
  // other connections too.
  if (!FModuleListVersionAcquired) {
    uint32_t jobID = NewJobID();
    if (info->SelectedConnectionType == TConnectionType::ctModem)
      NXUpdateModulesVersionRevision(ModuleStatusList, jobID, nullptr);
    FModuleListVersionAcquired = true;
  }
}

// ---------------------------------------------------------------------------------------
// RF signal strengths

void TQuillorCOMProtocol::NXUpdateRFSignalStrength(int32_t RAMNo, foundation::TIntegerList* RSSList) {
  if (!fPanelRef || !RSSList) return;
  // Block 3 holds zone values only, so the list is passed on unsplit and with no minimum length.
  if (RAMNo == 3) {
    fPanelRef->UpdateSignalStrengthList(RSSList, panel::rf_Zone);
    return;
  }
  // Block 4 carries 30 values; a shorter list would be read past its end.
  if (RAMNo != 4 || RSSList->Count() < 30) return;
  // Start and length of each device kind within block 4: positions 0-15, 16-17, 18-25 and 26-29.
  // The parts join without gaps and end at 30, the count checked above; a change to this table
  // must be matched there.
  static constexpr struct {
    int First, Count;
    panel::TRFType Type;
  } kParts[] = {{0, 16, panel::rf_PGM}, {16, 2, panel::rf_Repeater}, {18, 8, panel::rf_Keypad}, {26, 4, panel::rf_Siren}};
  for (const auto& part : kParts) {
    // A fresh list for each part makes positions start at 0 again: the first siren value, at
    // position 26 of the block, becomes entry 0 of its list.
    foundation::TIntegerList list;
    for (int i = 0; i < part.Count; ++i) list.Add((*RSSList)[part.First + i]);
    fPanelRef->UpdateSignalStrengthList(&list, part.Type);
  }
}

// ---------------------------------------------------------------------------------------
// The locator's call-back

void TQuillorCOMProtocol::OnLocateIPModuleDone(panel::TLocateIPModuleAdapter& Sender, panel::TIPModuleList& ModuleList) {
  // The result is used once: the locator stops calling back first.
  ReleaseLocator();
  (void)Sender;
  // The same step that NXUpdateModuleListUploadFinished takes directly when the search was already
  // finished, so both routes end in the same handling of the address list.
  NXPanelReadModuleParams(Info(), &ModuleList);
}

// Withdraws this protocol's call-back from the shared locator. Calling it again, or without ever
// having registered, does nothing.
void TQuillorCOMProtocol::ReleaseLocator() {
  // Without this check one protocol would remove the call-back that another had registered since.
  if (qsr::gLocateDoneOwner != this) return;
  // Ownership is given up even if the locator no longer exists, so no pointer to this protocol
  // stays behind.
  qsr::gLocateDoneOwner = nullptr;
  if (panel::TLocateIPModuleAdapter* locator = panel::GlobalLocateIPModuleAdapter()) locator->OnLocateDone = nullptr;
}

}  // namespace comm
