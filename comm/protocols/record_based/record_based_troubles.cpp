// Trouble reporting of the record-based panels: the trouble bits of a zone, IP receiver,
// module, global-trouble or (WQ1550) panel status item become additions (bit set) and
// removals (bit clear) of trouble kinds on the site manager's event form. Every bit is
// handled on every update. Main thread only.
#include <cstdint>
#include <string>

#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/items/zones.h"
#include "panel/module_info.h"

namespace comm {

namespace {

// A trouble kind and the bit of a status set that raises it.
struct TroubleBit {
  uint8_t Bit;
  int32_t Kind;
};

constexpr TroubleBit kZoneTroubles[] = {{2, 3}, {14, 4}, {15, 94}};
constexpr TroubleBit kIPTroubles[] = {{0, 461}, {1, 462}, {2, 463}};
// Kind 77 serves both check-error bits (1 and 19): it is handled once, below.
constexpr TroubleBit kModuleTroubles[] = {{0, 76},   {2, 78},   {3, 79},   {4, 80},   {5, 81},   {6, 82},
                                          {7, 83},   {8, 124},  {9, 193},  {10, 194}, {11, 195}, {12, 196},
                                          {13, 197}, {14, 198}, {15, 199}, {16, 200}, {17, 201}, {18, 242}};
constexpr int32_t kModuleCheckErrorKind = 77;
constexpr int32_t kModuleMissingKind = 158;
constexpr TroubleBit kGroupTroubles[] = {{1, 253}, {7, 67}};
constexpr TroubleBit kSystemTroubles[] = {{0, 62},  {1, 63},  {2, 64},  {3, 65}, {4, 66},
                                          {5, 247}, {6, 151}, {7, 248}, {8, 132}};
constexpr TroubleBit kDialerTroubles[] = {{0, 123}, {1, 152}, {2, 153}, {3, 154}, {4, 155}, {5, 156}};
constexpr TroubleBit kBusTroubles[] = {{2, 249}, {3, 250}, {4, 160}, {5, 251}, {6, 252}, {7, 134}};
// The WQ1550 panel status values, in the order they are reported.
constexpr TroubleBit kPanelStatusTroubles[] = {
    {3, 691},  {4, 692},  {5, 693},  {6, 694},  {7, 695},  {8, 696},  {9, 697},  {10, 698}, {0, 699},
    {1, 700},  {2, 701},  {29, 702}, {30, 703}, {31, 704}, {32, 705}, {33, 706}, {34, 707}, {35, 708},
    {36, 709}, {18, 710}, {24, 711}, {19, 712}, {20, 713}, {21, 714}, {22, 715}, {23, 716}, {37, 717},
    {38, 718}, {39, 719}, {40, 720}, {15, 721}, {41, 722}, {42, 723}, {43, 724}, {17, 725}, {44, 726},
    {45, 727}, {16, 728}, {46, 729}, {48, 730}, {47, 731}, {49, 732}};

void Report(TAccount* Account, bool Set, int32_t Kind, int32_t Detail, const TEventRec& Record) {
  if (Set)
    AddTroubleToEventForm(Account, Kind, Detail, Record);
  else
    RemoveTroubleFromEventForm(Account, Kind, Detail);
}

// Each row of Rows by whether its bit is in the set.
template <class Set, size_t N>
void ReportBits(TAccount* Account, const Set& Bits, const TroubleBit (&Rows)[N], int32_t Detail,
                const TEventRec& Record) {
  for (const TroubleBit& row : Rows)
    Report(Account, Bits.Contains(static_cast<typename Set::Element>(row.Bit)), row.Kind, Detail, Record);
}

TEventRec TroubleRecord(TAccount* Account) {
  TEventRec record;
  InitPanelEventRecord(record);
  if (TPanelInfo* info = Account ? Account->PanelInfo() : nullptr) record.DateTime = info->CurrentDateTime;
  return record;
}

}  // namespace

void TRecordBasedCOMProtocol::NXUpdateZoneTroubleStatus(TAccount* Account, uint32_t ZoneNo,
                                                        const panel::TZonesStatus& ZoneStatus) {
  if (!Account) return;
  const auto zone = static_cast<int32_t>(ZoneNo);
  TEventRec record = TroubleRecord(Account);
  record.Name = GetSiteManager().ZoneLabel(Account->PanelInfo(), zone);
  // The serial is the zone's only when the number lies in the panel's zone list (a WQ1550
  // has 64 zones; a status may name one beyond them).
  if (fPanelRef) {
    panel::TZoneList* zones = fPanelRef->GetZoneList();
    if (zones && zone >= 1 && zone <= zones->Count())
      if (panel::TPanelZone* item = zones->GetItem(zone - 1)) record.Details2 = item->ZoneSerialNo();
  }
  ReportBits(Account, ZoneStatus, kZoneTroubles, zone, record);
}

void TRecordBasedCOMProtocol::NXUpdateIPTroubleStatus(TAccount* Account, uint32_t IPReceiverNo,
                                                      const panel::TIPsStatus& IPStatus) {
  if (!Account) return;
  ReportBits(Account, IPStatus, kIPTroubles, static_cast<int32_t>(IPReceiverNo), TroubleRecord(Account));
}

// Areas raise no trouble of their own.
void TRecordBasedCOMProtocol::NXUpdatePartitionTroubleStatus(TAccount*, uint32_t, const panel::TPartitionsStatus&) {}

void TRecordBasedCOMProtocol::NXUpdateModuleTroubleStatus(TAccount* Account, monitoring::TModuleStatus* ModuleStatus) {
  using panel::TModule_Status;
  using panel::TTroubleModule;
  if (!Account || !ModuleStatus || ModuleStatus->Status().Contains(TModule_Status::msNotAssigned)) return;
  TEventRec record = TroubleRecord(Account);
  TPanelInfo* info = Account->PanelInfo();
  if (panel::TModuleInfo* module = info ? info->ModuleInfoList.GetModuleInfo(ModuleStatus->SerialNo) : nullptr) {
    record.Name = module->LabelName;
    if (record.Name.empty() && !IsV1()) record.Name = module->Name;
    record.Type2 = module->Location;
  }
  record.Details2 = ModuleStatus->SerialNo;
  const int32_t detail = ModuleStatus->BusAddress;
  const panel::TTroublesModule& troubles = ModuleStatus->TroublesModule();
  Report(Account, ModuleStatus->Status().Contains(TModule_Status::msMissing), kModuleMissingKind, detail, record);
  for (const TroubleBit& row : kModuleTroubles) {
    Report(Account, troubles.Contains(static_cast<TTroubleModule>(row.Bit)), row.Kind, detail, record);
    if (row.Bit == 0)  // the check errors follow the tamper in the panel's order
      Report(Account,
             troubles.Contains(TTroubleModule::trblModuleROMCheckError) ||
                 troubles.Contains(TTroubleModule::trblModuleRAMCheckError),
             kModuleCheckErrorKind, detail, record);
  }
}

void TRecordBasedCOMProtocol::NXUpdateModuleTroubleStatus(TAccount* Account,
                                                          monitoring::TModuleStatusList* ModuleStatusList) {
  if (!ModuleStatusList) return;
  for (int i = 0; i < ModuleStatusList->Count(); ++i)
    NXUpdateModuleTroubleStatus(Account, ModuleStatusList->GetItems(i));
}

namespace {

TEventRec PanelTroubleRecord(TAccount* Account, panel::THalvion_Panel* Panel) {
  TEventRec record = TroubleRecord(Account);
  if (Panel) {
    record.Name = Panel->ProductName();
    record.Details2 = Panel->PanelSerialNo();
  }
  return record;
}

}  // namespace

void TRecordBasedCOMProtocol::NXUpdateGlobalSystemTroubleStatus(TAccount* Account,
                                                                monitoring::TMGlobalSystemStatus* GlobalSystemStatus) {
  if (!Account || !GlobalSystemStatus) return;
  const TEventRec record = PanelTroubleRecord(Account, fPanelRef);
  ReportBits(Account, GlobalSystemStatus->TroublesGroup(), kGroupTroubles, -1, record);
  ReportBits(Account, GlobalSystemStatus->TroublesSystem(), kSystemTroubles, -1, record);
  ReportBits(Account, GlobalSystemStatus->TroublesDialer(), kDialerTroubles, -1, record);
  ReportBits(Account, GlobalSystemStatus->TroublesBus(), kBusTroubles, -1, record);
}

void TRecordBasedCOMProtocol::NXGetGlobalSystemPanelStatusTroubles(TAccount* Account,
                                                                   monitoring::TMMonitoringPanelStatus* MPS) {
  using panel::TPanel_Status;
  if (!IsWQ() || !Account || !MPS) return;
  const panel::TPanelStatus& status = MPS->Status();
  if (panel::TWQ1550Panel* wq = WQPanel())
    wq->Update_GSM_and_SIM_Card_Status(status.Contains(TPanel_Status::psGSMMissingModule),
                                       status.Contains(TPanel_Status::psGSMMissingSimCard1),
                                       status.Contains(TPanel_Status::psGSMMissingSimCard2));
  ReportBits(Account, status, kPanelStatusTroubles, -1, PanelTroubleRecord(Account, fPanelRef));
}

}  // namespace comm
