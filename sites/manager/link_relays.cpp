// What the site manager does with the live information a connected site's link reports and
// with the jobs that run on it: the status relay to the site's protocol, the bus-module
// notices, the trouble refresh, the job progress, the end of batch and scheduled operations,
// the keep-alive, the lookups panels call back into, the wait window, the formatted panel
// password and the locating service's address.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "comm/events/job_id.h"
#include "comm/link/engine_messages.h"
#include "foundation/application_environment.h"
#include "foundation/language_manager.h"
#include "foundation/mem_ini_stream.h"
#include "monitoring/model/panel_wide_status.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/persistent_stream.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "platform/clock.h"
#include "platform/text_utf16.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/wait_windows.h"

namespace sites {

using foundation::E_FAIL;
using foundation::HRESULT;
namespace em = comm::engine_messages;

namespace {

void RelayLog(const std::string& Line) { foundation::DebugOutput("TSiteManager: " + Line); }

// The status object a getter wrote into MS, rebuilt; null when the stream holds none.
std::unique_ptr<netmsg::TPSPersistent> RelayRebuildStatus(netmsg::TNXMemoryStream& MS) {
  std::unique_ptr<netmsg::TPSPersistent> object;
  try {
    // Reading starts at the beginning of the stream, wherever the getter's writing left the
    // position.
    MS.SetPosition(0);
    // A negative code and an exception end the same way: whatever was partly built is dropped, so
    // the caller sees either a complete object or null.
    if (netmsg::StreamToPersistent(object, &MS) < 0) object.reset();
  } catch (const std::exception&) {
    object.reset();
  }
  return object;
}

// A serial number that names a device: 6 or 8 characters whose last six are not all "0".
bool RelayIsRealSerial(const std::string& SerialNo) {
  // The length test comes first because size() - 6 would wrap around for a shorter text. With 8
  // characters only the tail decides: "12000000" is refused, while "00000012" passes since its
  // last six are "000012".
  if (SerialNo.size() != 6 && SerialNo.size() != 8) return false;
  return SerialNo.substr(SerialNo.size() - 6) != "000000";
}

// The ProcessId values for which ShowWaitMsg has texts of its own; with another id the window
// shows an empty text and an empty failure text.
constexpr uint32_t kRelayProcessModuleVersion = 289;
constexpr uint32_t kRelayProcessSavingData = 317;

}  // namespace

// Goes from the panel info to its linked panel and looks that panel up among the sites. The result
// is null for a null PanelInfo, before FSites exists, and for an info with no panel linked, so
// callers have to test it; the operations below turn that null into E_FAIL.
comm::TSite* TSiteManager::SiteOfPanelInfo(const comm::TPanelInfo* PanelInfo) const {
  if (PanelInfo == nullptr || !FSites) return nullptr;
  panel::THalvion_Panel* panel = PanelInfo->LinkedPanel();
  return panel ? FSites->FindPanel(panel) : nullptr;
}

// Null when there is no site or the site has no site manager, so a caller that gets a protocol
// back also knows that Site is not null.
comm::TCOMProtocol* TSiteManager::ProtocolOf(const comm::TSite* Site) {
  return Site && Site->BaseSiteManager() ? Site->BaseSiteManager()->COMProtocol() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Status relay

void TSiteManager::HandleStatusChanged(comm::TSite* Site, const TSMMessage& Msg) {
  // May be null. The item is still read then, because the area delay notices and the closing event
  // do not go through the protocol.
  comm::TCOMProtocol* protocol = ProtocolOf(Site);
  comm::TPanelInfo* info = Site->PanelInfo();
  const auto lParam = static_cast<int32_t>(Msg.lParam);
  netmsg::TNXMemoryStream ms;
  std::unique_ptr<netmsg::TPSPersistent> object;
  // Reads the item with Getter and rebuilds it; null when either fails.
  auto read = [&](HRESULT Result) {
    // The getter call is the argument, so it has already filled ms when this runs. The object
    // stays owned by the outer variable: the pointer returned here is good until the handler ends,
    // which lets the closing event pass on the same object that the case used.
    if (Result >= 0) object = RelayRebuildStatus(ms);
    return object.get();
  };
  comm::TCommunicationManager& cm = FCommunicationManager;
  switch (Msg.message) {
    case 0xA003:
      // The pattern for most cases: lParam goes to the getter to pick the item, and the cast
      // checks that the stream held the expected type. A failed read or another type gives null,
      // and the protocol is then not called.
      if (auto* z = dynamic_cast<monitoring::TMZoneStatus*>(read(cm.GetZoneStatus(Site, ms, lParam))); z && protocol)
        protocol->NXUpdateZoneStatus(z->ZoneNo, z->ZoneStatus(), z->RamStatus);
      break;
    case 0xA005:
    case 0xA025:
    case 0xA026:
      if (auto* p = dynamic_cast<monitoring::TMPGMStatus*>(read(cm.GetPGMStatus(Site, ms, lParam))); p && protocol)
        protocol->NXUpdatePGMStatus(p);
      break;
    case 0xA007:
      if (auto* o = dynamic_cast<monitoring::TMOutputStatus*>(read(cm.GetOutputStatus(Site, ms, lParam)));
          o && protocol)
        protocol->NXUpdateOutputStatus(o);
      break;
    case 0xA009:
      // Only the low 16 bits of lParam select the macro: 0x10005 reads macro 5.
      if (auto* m = dynamic_cast<monitoring::TMMacroStatus*>(
              read(cm.GetMacroStatus(Site, ms, static_cast<uint16_t>(Msg.lParam & 0xFFFF))));
          m && protocol)
        protocol->NXUpdateMacroStatus(m);
      break;
    case 0xA00A:
      if (auto* d = dynamic_cast<monitoring::TMDoorStatus*>(read(cm.GetDoorStatus(Site, ms, lParam))); d && protocol)
        protocol->NXUpdateDoorStatus(d->DoorNo, d->DoorStatus(), d->ContactStatus, d->REXStatus, d->UnlockTimer);
      break;
    case 0xA00B:
    case 0xA00C:
    case 0xA00D:
    case 0xA00E:
    // Five messages share one read of the area's whole status, and the message number then decides
    // which part of it is passed on. A new area message needs both a case label here and a branch
    // below, or it lands in the final else as a delayed disarm.
    case 0xA34B: {
      auto* a = dynamic_cast<monitoring::TMAreaStatus*>(read(cm.GetAreaStatus(Site, ms, lParam)));
      // Leaves the switch only, so the closing event is still raised.
      if (a == nullptr) break;
      if (Msg.message == 0xA00B) {
        // Of the five, only the partition status goes to the protocol. The four delay notices go
        // through this manager's own methods and are sent even when the site has no protocol.
        if (protocol) protocol->NXUpdatePartitionStatus(a->PartitionNo, a->PartitionStatus());
      } else if (Msg.message == 0xA00C) {
        NXUpdateAreaFireDelayChanged(Site, a->PartitionNo, a->FireDelayStatus, a->FireDelay());
      } else if (Msg.message == 0xA00D) {
        NXUpdateAreaExitDelayChanged(Site, a->PartitionNo, a->ExitDelayStatus, a->ExitDelay());
      } else if (Msg.message == 0xA00E) {
        NXUpdateAreaEntryDelayChanged(Site, a->PartitionNo, a->EntryDelayStatus, a->EntryDelay());
      } else {
        NXUpdateAreaDelayDisarmChanged(Site, a->PartitionNo, a->DelayDisarmStatus, a->DelayDisarm,
                                       a->RemainingTimeBeforeDisarm());
      }
      break;
    }
    // Here lParam is a supply type rather than an item number, hence the cast.
    case 0xA00F:
      if (auto* s = dynamic_cast<monitoring::TMSupplyStatus*>(
              read(cm.GetSupplyStatus(Site, ms, static_cast<panel::TSupplyType>(lParam))));
          s && protocol)
        protocol->NXUpdateSupplyStatus(s->SupplyType, s->SupplyStatus, s->SupplyVoltageStr());
      break;
    case 0xA01C:
      if (auto* x = dynamic_cast<monitoring::TMAUXStatus*>(read(cm.GetAUXStatus(Site, ms, lParam))); x && protocol)
        protocol->NXUpdateAUXStatus(x);
      break;
    // The getter takes no item number, as there is one such status per site; lParam goes to the
    // protocol next to the object instead.
    case 0xA01D:
      if (auto* g = dynamic_cast<monitoring::TMGlobalSystemStatus*>(read(cm.GetGlobalSystemStatus(Site, ms)));
          g && protocol)
        protocol->NXUpdateGlobalSystemStatus(g, lParam);
      break;
    // The signal strengths come back in an integer list, not in the stream, so object stays null
    // and the closing event carries no status for this message.
    case 0xA022: {
      foundation::TIntegerList list;
      if (cm.GetRFDeviceSignalStrength(Site, list, lParam) >= 0 && protocol)
        protocol->NXUpdateRFSignalStrength(lParam, &list);
      break;
    }
    case 0xA024:
      if (auto* p = dynamic_cast<monitoring::TMMonitoringPanelStatus*>(read(cm.GetGlobalSystemPanelStatus(Site, ms)));
          p && protocol)
        protocol->NXUpdateGlobalSystemPanelStatus(p, lParam);
      break;
    case 0xA027:
      if (auto* e = dynamic_cast<monitoring::TMMonitoringPanelEventStatus*>(
              read(cm.GetSystemPanelEventStatus(Site, ms)));
          e && protocol)
        protocol->NXUpdateSystemPanelEventStatus(e, lParam);
      break;
    // The time is stored only together with raising its event: when no handler is set,
    // CurrentDateTime keeps its earlier value. This case rebuilds no object either.
    case 0xA345: {
      platform::DateTime dt = 0;
      if (cm.GetPanelDateTime(Site, dt) >= 0 && info && OnPanelDateTimeChanged) {
        info->CurrentDateTime = dt;
        RaiseEvent(OnPanelDateTimeChanged, this, info, dt);
      }
      break;
    }
    // A message without a case reads nothing, yet the event below is raised for it with a null
    // object.
    default:
      break;
  }
  // Raised after every message, with no object when the item could not be read.
  RaiseEvent(OnRCSNotificationEvent, this, object.get());
}

// ---------------------------------------------------------------------------------------
// Bus modules

HRESULT TSiteManager::ReloadModuleStatus(comm::TSite* Site, int32_t BusAddress) {
  // Refreshes one module in three stages: the status entry is loaded over in place, its product
  // and name are looked up in the panel's catalogue, and it is compared with the stored module
  // info, which decides on the notice before that info is brought up to date. The module handlers
  // below call this first and then work on the refreshed entry.
  comm::TPanelInfo* info = Site ? Site->PanelInfo() : nullptr;
  if (info == nullptr) return E_FAIL;
  netmsg::TNXMemoryStream ms;
  const HRESULT result = FCommunicationManager.GetModule(Site, ms, BusAddress);
  if (result < 0) return result;
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(BusAddress);
  // A module without a status entry, or with an address of 0 or less, is no failure: the getter's
  // result is returned and nothing is loaded. Callers therefore look the entry up again and test
  // it even after success.
  if (status == nullptr || status->BusAddress <= 0) return result;
  monitoring::TModuleStatus old;
  // The copy serves twice: it restores the entry when loading fails half way, and it keeps the two
  // flags that loading may clear.
  old.Assign(*status);
  ms.SetPosition(0);
  try {
    status->LoadFromStream(ms);
  } catch (const std::exception& e) {
    RelayLog(std::string("a module status could not be read: ") + e.what());
    // Loading may have overwritten some fields before it threw; putting the copy back keeps the
    // entry consistent with its last good reading.
    status->Assign(old);
    return E_FAIL;
  }
  // Both flags can be raised by a reload but not lowered by one. Lowering them takes
  // HandleModuleProgrammingReset or HandleModuleDeleted, which write the entry directly.
  if (old.Programmed) status->Programmed = true;
  if (old.ProgrammingChanged) status->ProgrammingChanged = true;
  panel::TModuleDefaultList catalogue;
  if (comm::GetModulesSupportedByPanel(info, &catalogue)) {
    // A negative ModuleID is looked up as 0, since -1 cast straight to unsigned would become
    // 4294967295. When the catalogue has no match, ProductID and ModuleName stay as loaded.
    if (panel::TModuleInfos* entry = catalogue.GetModuleInfosFromSerialNo(
            status->SerialNo, static_cast<uint32_t>(std::max(status->ModuleID, 0)), status->ModelID)) {
      status->ProductID = entry->ProductID;
      status->ModuleName = platform::Utf16ToUtf8(entry->name);
    }
  }
  // The lookup uses the serial number just loaded, so a module replaced at the same address finds
  // its own info. Without an info there is nothing to compare, and this method sends no notice.
  panel::TModuleInfo* mi = info->ModuleInfoList.GetModuleInfo(status->SerialNo);
  if (mi == nullptr) return result;
  // Has to be worked out before the copying below, which would make the two sides equal. A
  // negative ModuleID never counts as the same: with -1 in the status and 0 stored, the copy
  // stores 0 again and the next reload still reports a change.
  const bool same = status->ModuleVersion == mi->Version && status->ModuleRevision == mi->Revision &&
                    static_cast<int32_t>(status->ModuleBuild) == mi->Build && status->BootVersion == mi->BootVersion &&
                    status->BootRevision == mi->BootRevision && status->BootBuild == mi->BootBuild &&
                    status->BusAddress == mi->BusAddress && status->ModuleID >= 0 &&
                    static_cast<uint32_t>(status->ModuleID) == mi->ModuleID;
  if (same) {
    // Only these two products are reported again when nothing changed.
    if (status->ProductID == 224 || status->ProductID == 225) comm::NotifyModuleStatus(Site, status);
  } else {
    // Set before the notice so that whoever receives the status already sees it.
    status->NeedToRecreatePanelModule = true;
    comm::NotifyModuleStatus(Site, status);
  }
  mi->BusAddress = status->BusAddress;
  mi->ModuleID = status->ModuleID < 0 ? 0u : static_cast<uint32_t>(status->ModuleID);
  // A version of 0.0.0 does not overwrite a known one. With 5.2 build 10 stored and all zeros
  // loaded, the info keeps 5.2 build 10, though the comparison above has already counted it as a
  // change. The boot version below has no such guard and is copied as it is.
  if (status->ModuleVersion != 0 || status->ModuleRevision != 0 || status->ModuleBuild != 0) {
    mi->Version = status->ModuleVersion;
    mi->Revision = status->ModuleRevision;
    mi->Build = static_cast<int32_t>(status->ModuleBuild);
  }
  mi->BootVersion = status->BootVersion;
  mi->BootRevision = status->BootRevision;
  mi->BootBuild = status->BootBuild;
  return result;
}

namespace {
// For these messages lParam is the bus address. Without a panel info the address is 0, and
// ReloadModuleStatus then returns E_FAIL; the handlers depend on that, because they use
// Site->PanelInfo() without testing it once the reload has succeeded. Site itself must not be
// null.
int32_t RelayBusAddressOf(comm::TSite* Site, const TSMMessage& Msg) {
  return Site->PanelInfo() ? static_cast<int32_t>(Msg.lParam) : 0;
}
}  // namespace

void TSiteManager::HandleModuleStatusChanged(comm::TSite* Site, const TSMMessage& Msg) {
  const int32_t address = RelayBusAddressOf(Site, Msg);
  if (ReloadModuleStatus(Site, address) < 0) return;
  // The reload can succeed without an entry at this address, so the pointer is tested before it is
  // used.
  if (monitoring::TModuleStatus* status = Site->PanelInfo()->ModuleStatusList.GetModule(address))
    comm::NotifyModuleStatus(Site, status);
}

void TSiteManager::HandleModuleProgress(comm::TSite* Site, const TSMMessage& Msg) {
  const int32_t address = RelayBusAddressOf(Site, Msg);
  if (ReloadModuleStatus(Site, address) < 0) return;
  NXUpdateModuleProgressChanged(Site, Site->PanelInfo()->ModuleStatusList.GetModule(address));
}

void TSiteManager::HandleNewModuleDetected(comm::TSite* Site, const TSMMessage& Msg) {
  const int32_t address = RelayBusAddressOf(Site, Msg);
  if (ReloadModuleStatus(Site, address) < 0) return;
  if (monitoring::TModuleStatus* status = Site->PanelInfo()->ModuleStatusList.GetModule(address))
    NXUpdateNewModuleDetected(Site, *status);
}

void TSiteManager::HandleModuleDeleted(comm::TSite* Site, const TSMMessage& Msg) {
  const int32_t address = RelayBusAddressOf(Site, Msg);
  if (ReloadModuleStatus(Site, address) < 0) return;
  monitoring::TModuleStatus* status = Site->PanelInfo()->ModuleStatusList.GetModule(address);
  if (status == nullptr) return;
  // The flags are cleared after the reload, not before: the reload then has the old values to
  // carry over, and the entry would come out of it still marked as programmed. The entry is only
  // marked here and stays in ModuleStatusList.
  status->Programmed = false;
  status->ProgrammingChanged = false;
  status->FileStatusUploaded = true;
  NXUpdateModuleDeleted(Site, *status);
}

void TSiteManager::HandleModuleListUploadFinished(comm::TSite* Site, const TSMMessage&) {
  // The whole list is loaded first, and the protocol is told only when that worked. It gets a
  // pointer to the site's own list, not a copy, so it sees the new entries.
  if (comm::LoadSiteModuleStatusList(Site) < 0) return;
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site); protocol && Site->PanelInfo())
    protocol->NXUpdateModuleListUploadFinished(&Site->PanelInfo()->ModuleStatusList);
}

void TSiteManager::HandlePanelWriteProgression(comm::TSite* Site, const TSMMessage&) {
  netmsg::TNXMemoryStream ms;
  // The progress is read into a local object that lasts only for the notice. If the getter or the
  // loading fails, this step of the progress is skipped without a notice.
  if (FCommunicationManager.GetPanelWriteProgressionStatus(Site, ms) < 0) return;
  monitoring::TPanelWriteProgressionStatus progression;
  try {
    ms.SetPosition(0);
    progression.LoadFromStream(ms);
  } catch (const std::exception&) {
    return;
  }
  NXUpdatePanelProgressChanged(Site, progression);
}

void TSiteManager::HandleModuleProgrammingReset(comm::TSite* Site, const TSMMessage& Msg) {
  comm::TPanelInfo* info = Site->PanelInfo();
  // No reload here, since a reload would keep both flags raised; they are lowered directly in the
  // entry. An address without an entry is ignored.
  monitoring::TModuleStatus* status = info ? info->ModuleStatusList.GetModule(static_cast<int32_t>(Msg.lParam)) : nullptr;
  if (status == nullptr) return;
  status->Programmed = false;
  status->ProgrammingChanged = false;
}

void TSiteManager::HandleConnectionCompleted(comm::TSite* Site, const TSMMessage&) {
  if (comm::TPanelInfo* info = Site->PanelInfo()) RaiseEvent(OnConnectionCompleted, this, info, info->ModuleStatusList);
}

void TSiteManager::HandleIgnoredEvents(comm::TSite* Site, const TSMMessage& Msg) {
  RaiseEvent(OnIncIgnoredEventsCount, Site->PanelInfo(), static_cast<int32_t>(Msg.lParam));
}

void TSiteManager::NXHandleMsgCompleted(comm::TSite* Site, const TSMMessage& Msg) {
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site)) {
    // The protocol works on a local copy of the message with a fourth field of 0. Whatever it
    // changes there does not reach Msg.
    comm::TMessage message{Msg.message, Msg.wParam, Msg.lParam, 0};
    protocol->NXHandleMsgCompleted(message);
  }
}

void TSiteManager::NXHandleMsgUnrequested(comm::TSite* Site, const TSMMessage& Msg) {
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site)) {
    comm::TMessage message{Msg.message, Msg.wParam, Msg.lParam, 0};
    protocol->NXHandleMsgUnrequested(message);
  }
}

// ---------------------------------------------------------------------------------------
// Trouble refresh

void TSiteManager::UpdateMonitoringStatus(comm::TAccount* A) {
  // Gathers the panel's current states and gives them to the protocol group by group, so that it
  // can work out the account's troubles again. Each group is fetched into a local object and
  // passed on only if its fetch succeeded; one that fails is left out and the rest still go
  // through.
  comm::TPanelInfo* info = A ? A->PanelInfo() : nullptr;
  comm::TSite* site = SiteOfPanelInfo(info);
  comm::TCOMProtocol* protocol = ProtocolOf(site);
  // One test covers three pointers: a protocol is found only through a site, and a site only
  // through a panel info, so info can be used below without another check.
  if (protocol == nullptr) return;
  // Module troubles come from the status list already held in the panel info, so this group needs
  // no fetch and cannot fail like the others.
  protocol->NXUpdateModuleTroubleStatus(A, &info->ModuleStatusList);
  monitoring::TMGlobalSystemStatus gss;
  if (NXGetGlobalSystemStatusTroubles(info, &gss) >= 0) protocol->NXUpdateGlobalSystemTroubleStatus(A, &gss);
  monitoring::TMMonitoringPanelStatus mps;
  if (NXGetGlobalSystemPanelStatusTroubles(info, &mps) >= 0) protocol->NXGetGlobalSystemPanelStatusTroubles(A, &mps);
  // The list owns what Items returns, and both last only until this method ends; the protocol is
  // therefore given numbers and status values, not the items.
  monitoring::TZoneStatusList zones;
  if (NXGetZoneStatusList(info, &zones) >= 0)
    for (int i = 0; i < zones.Count(); ++i)
      protocol->NXUpdateZoneTroubleStatus(A, zones.Items(i)->ZoneNo, zones.Items(i)->ZoneStatus());
  monitoring::TIPStatusList ips;
  if (NXGetIPStatusList(info, &ips) >= 0)
    for (int i = 0; i < ips.Count(); ++i)
      protocol->NXUpdateIPTroubleStatus(A, ips.Items(i)->IPReceiverNo, ips.Items(i)->Status());
  monitoring::TAreaStatusList areas;
  if (NXGetPartitionStatusList(info, &areas) >= 0)
    for (int i = 0; i < areas.Count(); ++i)
      protocol->NXUpdatePartitionTroubleStatus(A, areas.Items(i)->PartitionNo, areas.Items(i)->PartitionStatus());
}

// ---------------------------------------------------------------------------------------
// Forwarding operations

HRESULT TSiteManager::NXMonitoringStart(comm::TPanelInfo* PanelInfo, bool QueryModuleStatus, bool QueryBlockCounter,
                                        bool LoadBufferEvent) {
  // Monitoring is not started while a batch or scheduled operation has the panel, which is what
  // FAutomaticMode other than amNone means. A null PanelInfo passes this test and is left to
  // OnSiteProtocol.
  if (PanelInfo && PanelInfo->FAutomaticMode != comm::amNone) return E_FAIL;
  // The lambda holds references to this method's parameters, so it is valid only during this call
  // and must not be kept for later. The other forwarding methods use the same form.
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) {
    return p.NXMonitoringStart(PanelInfo, QueryModuleStatus, QueryBlockCounter, LoadBufferEvent, true);
  });
}

HRESULT TSiteManager::NXMonitoringStop(comm::TPanelInfo* PanelInfo, netmsg::TNXEventGroup EventGroup) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXMonitoringStop(PanelInfo, EventGroup); });
}

HRESULT TSiteManager::NXGetFirstSyncEvent(comm::TPanelInfo* PanelInfo, uint32_t&) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) {
    uint32_t job = comm::NewJobID();
    return p.NXGetFirstSyncEvent(PanelInfo, job, -1, 0, 0);
  });
}

HRESULT TSiteManager::NXGetBufferEvent(comm::TPanelInfo* PanelInfo, int32_t EventBank, uint32_t& EventStart,
                                       uint32_t& EventEnd, uint32_t& EventCount) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) {
    // A new job id is made for each request, while the event range and count are the caller's own
    // variables.
    uint32_t job = comm::NewJobID();
    return p.NXGetBufferEvent(PanelInfo, EventBank, job, EventStart, EventEnd, EventCount);
  });
}

HRESULT TSiteManager::NXGetFixedBufferedEvents(comm::TPanelInfo* PanelInfo, int32_t EventCount,
                                               int32_t AccessEventCount, uint32_t&) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) {
    uint32_t job = 0;
    return p.NXGetFixedNumberOfEvents(PanelInfo, EventCount, AccessEventCount, job);
  });
}

// Passes on the caller's own JobID variable, where NXGetBufferEvent makes a new id for its
// request.
HRESULT TSiteManager::NXGetAllNewBufferEvents(comm::TPanelInfo* PanelInfo, uint32_t& JobID) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXGetAllNewBufferEvents(PanelInfo, JobID); });
}

HRESULT TSiteManager::NXCancelBufferEventUpload(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXCancelBufferEventUpload(PanelInfo); });
}

HRESULT TSiteManager::NXMemKeyWriteData(comm::TPanelInfo* PanelInfo, uint32_t& JobID) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXMemKeyWriteData(PanelInfo, JobID); });
}

HRESULT TSiteManager::NXMemKeyReadData(comm::TPanelInfo* PanelInfo, uint32_t& JobID) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXMemKeyReadData(PanelInfo, JobID); });
}

HRESULT TSiteManager::NXHeartBeatMessage(comm::TPanelInfo* PanelInfo, netmsg::TNXCustomMessage* NxMsg) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXHeartBeatMessage(PanelInfo, NxMsg); });
}

HRESULT TSiteManager::NXKeepConnectionAlive(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXKeepConnectionAlive(PanelInfo); });
}

HRESULT TSiteManager::NXUpdateSingleModuleVersionRevision(comm::TPanelInfo* PanelInfo,
                                                          monitoring::TModuleStatus* ModuleStatus) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXUpdateSingleModuleVersionRevision(ModuleStatus, true); });
}

HRESULT TSiteManager::NXIPRRegisterCommand(comm::TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t ModuleNo) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXIPRRegisterCommand(PanelInfo, IPReceiverNo, ModuleNo); });
}

HRESULT TSiteManager::NXSMSRegisterCommand(comm::TPanelInfo* PanelInfo, int32_t SMSReceiverNo) {
  return OnSiteProtocol(PanelInfo,
                    [&](comm::TCOMProtocol& p) { return p.NXSMSRegisterCommand(PanelInfo, SMSReceiverNo); });
}

// Goes around the protocol: the message is built here and written straight to the site, so a site
// is needed but a protocol is not.
HRESULT TSiteManager::NXQP903SendKeepAliveMessage(comm::TPanelInfo* PanelInfo) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  if (site == nullptr) return E_FAIL;
  netmsg::TNXBatchMessage batch;
  auto keepAlive = std::make_unique<netmsg::TNXQP903_KeepAliveMessage>();
  // Retry settings and priority must be set before the message is moved into the batch; after the
  // move keepAlive is null and the batch owns the message.
  comm::SetMessageRetryParams(keepAlive.get(), PanelInfo, 0, 0, 0);
  keepAlive->Priority = FMSG_PRIORTY;
  batch.InMsgList.Add(std::move(keepAlive));
  uint32_t job = comm::NewJobID();
  return comm::SiteWriteMessage(site, &batch, job, true, 0, true, nullptr, false, false);
}

HRESULT TSiteManager::NXGetProgress(comm::TPanelInfo* PanelInfo, uint32_t JobID, foundation::TStream* MemStream,
                                    comm::TWindowHandle WindowHandle) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  if (site == nullptr) return E_FAIL;
  // The progress is read into a stream of its own and copied only on success, so a failed call
  // leaves the caller's stream as it was. MemStream may be null when only the result matters.
  foundation::TMemoryStream progress;
  const HRESULT result = FCommunicationManager.GetProgress(site, JobID, progress, WindowHandle);
  if (result >= 0 && MemStream) {
    // The copy reads from the current position, so without going back to the start it would begin
    // after the data just written.
    progress.SetPosition(0);
    MemStream->CopyFrom(progress, progress.Size());
  }
  return result;
}

HRESULT TSiteManager::NXGetProgressEx(comm::TPanelInfo* PanelInfo, uint32_t JobID, foundation::TStream* MemStream,
                                      comm::TWindowHandle WindowHandle) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  // The list is tested before its first entry is taken. A site without threads has nobody to ask
  // for progress and gets E_FAIL, the same as a missing site.
  if (site == nullptr || site->ThreadIDList().Count() == 0) return E_FAIL;
  foundation::TMemoryStream progress;
  const auto thread = static_cast<uint32_t>(site->ThreadIDList().GetItem(0));
  const HRESULT result = FCommunicationManager.GetProgressEx(site, thread, JobID, progress, WindowHandle);
  if (result >= 0 && MemStream) {
    progress.SetPosition(0);
    MemStream->CopyFrom(progress, progress.Size());
  }
  return result;
}

// NXUnregisterWindow takes the same window and job id, so a caller has to keep both to undo the
// registration.
HRESULT TSiteManager::NXRegisterWindow(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle, uint32_t JobID) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  return site ? FCommunicationManager.RegisterWindow(site, WindowHandle, JobID) : E_FAIL;
}

HRESULT TSiteManager::NXUnregisterWindow(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle,
                                         uint32_t JobID) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  return site ? FCommunicationManager.UnregisterWindow(site, WindowHandle, JobID) : E_FAIL;
}

HRESULT TSiteManager::NXRegisterWindowEx(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle,
                                         uint32_t JobID) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  if (site == nullptr || site->ThreadIDList().Count() == 0) return E_FAIL;
  // The thread is whichever one is first in the list at the moment of the call;
  // NXUnregisterWindowEx picks its thread in the same way.
  return FCommunicationManager.RegisterWindowEx(site, static_cast<uint32_t>(site->ThreadIDList().GetItem(0)),
                                                WindowHandle, JobID);
}

HRESULT TSiteManager::NXUnregisterWindowEx(comm::TPanelInfo* PanelInfo, comm::TWindowHandle WindowHandle,
                                           uint32_t JobID) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  if (site == nullptr || site->ThreadIDList().Count() == 0) return E_FAIL;
  return FCommunicationManager.UnregisterWindowEx(site, static_cast<uint32_t>(site->ThreadIDList().GetItem(0)),
                                                  WindowHandle, JobID);
}

HRESULT TSiteManager::NXSetProgressElapsedTime(comm::TPanelInfo* PanelInfo, uint32_t Value) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  return site ? FCommunicationManager.SetProgressElapsedTime(site, Value) : E_FAIL;
}

HRESULT TSiteManager::NXSetTxRxElapsedTime(comm::TPanelInfo* PanelInfo, uint32_t Value) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  return site ? FCommunicationManager.SetTxRxElapsedTime(site, Value) : E_FAIL;
}

HRESULT TSiteManager::NXSetEventDiscardedList(comm::TPanelInfo* PanelInfo,
                                              comm::TSEventDiscardedList& EventDiscardedList) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  if (site == nullptr) return E_FAIL;
  foundation::TMemoryStream ms;
  // The list travels as a stream: it is saved into a local one, which is set back to its start so
  // that the receiver reads it from the first byte.
  EventDiscardedList.SaveToStream(ms);
  ms.SetPosition(0);
  return FCommunicationManager.SetEventDiscardedList(site, ms);
}

void TSiteManager::UpdateComProgress(comm::TSite* Site, uint32_t JobID, foundation::TStream* MS, int32_t) {
  // An empty stream means there is no progress to show, and no event is raised. The stream stays
  // the caller's; HandleJobProgress passes a local one, so a handler must not hold on to it.
  if (Site == nullptr || MS == nullptr || MS->Size() == 0) return;
  // Only a panel of this class or a descendant has its progress shown this way; for another panel
  // the call does nothing.
  if (dynamic_cast<panel::TSolvanta*>(Site->Panel()) == nullptr) return;
  MS->SetPosition(0);
  RaiseEvent(OnComStatusProgress, this, JobID, *MS);
  // The first handler may have read to the end, so the second needs the stream set back or it
  // would find nothing to read.
  MS->SetPosition(0);
  RaiseEvent(OnAccountComStatusProgress, this, JobID, *MS);
}

// Both ids are cut to their low byte on the way: 0x0112 (274) arrives as 0x12 (18).
void TSiteManager::OnUpdateCompatibilityID(comm::TSite* Site, uint16_t PanelCompatibilityID,
                                           uint16_t PanelRadicalCompatibilityID) {
  if (Site)
    FCommunicationManager.SetMonitoringCompatibilityID(Site, static_cast<uint8_t>(PanelCompatibilityID),
                                                       static_cast<uint8_t>(PanelRadicalCompatibilityID));
}

void TSiteManager::OnUpdatePanelDateTime(comm::TSite* Site, platform::DateTime DT) {
  if (Site) FCommunicationManager.SetPanelDateTime(Site, DT);
}

// ---------------------------------------------------------------------------------------
// Panel and module callbacks

void TSiteManager::DoGetGUIDFromSN(panel::THalvion_Panel* Sender, const std::string& SerialNo, platform::Guid& GUID) {
  // Cleared first, so an unknown panel or serial number gives the all-zero GUID and not whatever
  // the caller's variable held.
  GUID = platform::Guid{};
  comm::TSite* site = SiteOfPanel(Sender);
  if (site == nullptr) return;
  comm::TPanelInfo* info = site->PanelInfo();
  // The panel's own serial number is answered from the selected account, and the GUID stays zero
  // when nothing is selected. Returning here keeps that number from being searched among the
  // modules.
  if (SerialNo == Sender->PanelSerialNo()) {
    if (panel::THalvion_Panel* selected = GetSelectedPanel(); selected && SelectedAccount())
      GUID = SelectedAccount()->PanelInfo()->Guid;
    return;
  }
  if (panel::TModuleInfo* mi = info->ModuleInfoList.GetModuleInfo(SerialNo)) GUID = mi->Guid;
}

void TSiteManager::DoGetModuleInfo(panel::THalvion_Panel* Sender, const std::string& ModuleSerialNo,
                                   const platform::Guid& ModuleGUID, panel::TModuleInfo*& ModuleInfo) {
  // Stays null when no module matches. Otherwise it points into the site's module list, which
  // keeps the entry, so the caller must not delete it.
  ModuleInfo = nullptr;
  comm::TSite* site = SiteOfPanel(Sender);
  if (site == nullptr) return;
  comm::TModuleInfoList& list = site->PanelInfo()->ModuleInfoList;
  for (int i = 0; i < list.Count(); ++i) {
    panel::TModuleInfo* mi = list.GetItems(i);
    // Serial number or GUID is enough for a match, and the first hit in list order wins. Each is
    // used only when it really identifies something: without these guards, asking for "000000" or
    // the zero GUID would return the first module that has not been given one yet.
    if ((RelayIsRealSerial(mi->SerialNo) && mi->SerialNo == ModuleSerialNo) ||
        (mi->Guid != platform::Guid{} && mi->Guid == ModuleGUID)) {
      ModuleInfo = mi;
      return;
    }
  }
}

void TSiteManager::DoUpdateModuleInfo(panel::THalvion_Panel*) { RaiseEvent(OnUpdateModuleInfo, this); }

std::string TSiteManager::GetModuleName(comm::TPanelInfo* PanelInfo, uint32_t ProductID, uint32_t Version,
                                        uint32_t Revision) {
  if (PanelInfo == nullptr) return {};
  panel::TModuleDefaultList catalogue;
  if (!comm::GetModulesSupportedByPanel(PanelInfo, &catalogue)) return {};
  // The catalogue is local and is gone after the return, so the name is handed back as a string of
  // its own. A missing panel info or an unavailable catalogue gives an empty name.
  return platform::Utf16ToUtf8(catalogue.GetModuleNameFromProducID(ProductID, Version, Revision));
}

// ---------------------------------------------------------------------------------------
// Job progress

void TSiteManager::HandleJobProgress(const TSMMessage& Msg) {
  if (Exiting()) return;
  auto* site = reinterpret_cast<comm::TSite*>(Msg.wParam);
  // The site arrives as a bare address inside a queued message and may have been closed since it
  // was posted. It must not be used before SiteOpen has confirmed it.
  if (!SiteOpen(site)) return;
  // While an automatic operation is busy, progress goes to the task lists and the two progress
  // events are not raised.
  if (IsAutomaticOperationBusy()) {
    HandleAutomaticJobProgress(Msg);
    return;
  }
  // With nobody listening, the progress is not fetched at all.
  if (!OnComStatusProgress && !OnAccountComStatusProgress) return;
  foundation::TMemoryStream ms;
  const auto job = static_cast<uint32_t>(Msg.lParam);
  if (FCommunicationManager.GetProgress(site, job, ms, 0) < 0) return;
  UpdateComProgress(site, job, &ms, 0);
}

void TSiteManager::HandleAutomaticJobProgress(const TSMMessage& Msg) {
  auto* site = reinterpret_cast<comm::TSite*>(Msg.wParam);
  // SiteOpen is asked again, so this method does not depend on its caller having checked the
  // address.
  comm::TAccount* account = SiteOpen(site) ? site->Account() : nullptr;
  comm::TPanelInfo* info = account ? account->PanelInfo() : nullptr;
  if (info == nullptr) return;
  uint32_t status = 0;
  // Reduces the window messages to the status codes of the task lists. An end with errors counts
  // like a normal end (6), and both failures give 1. A message not listed here keeps 0 and is
  // still reported.
  switch (Msg.message) {
    case em::kWindowJobProgress: status = 3; break;
    case em::kWindowJobRetry: status = 5; break;
    case em::kWindowJobDone:
    case em::kWindowJobDoneWithError: status = 6; break;
    case em::kWindowJobFailed:
    case em::kWindowJobFailedAndDone: status = 1; break;
    default: break;
  }
  const comm::TCurrentAutomaticTask task = info->CurrentAutomaticTask;
  // Progress is shown only for the event and the programming part of an operation; during another
  // task of the panel the message is dropped.
  if (task != comm::TCurrentAutomaticTask::caoEvent && task != comm::TCurrentAutomaticTask::caoProg) return;
  const uint32_t op = task == comm::TCurrentAutomaticTask::caoEvent ? kTaskOpEvents : kTaskOpProgramming;
  const auto percent = static_cast<uint32_t>(Msg.lParam);
  // The panel's mode chooses the list, and the account must have a task there; otherwise nothing
  // is updated.
  if (info->FAutomaticMode == comm::amSchedule && FScheduledTaskList->GetItem(account->AccountGuid))
    FScheduledTaskList->UpdateScheduledTaskProgress(account->AccountGuid, op, status, percent, 100, 0);
  else if (info->FAutomaticMode == comm::amBatch && FBatchTaskList->GetItem(account->AccountGuid))
    FBatchTaskList->UpdateBatchTaskProgress(account->AccountGuid, op, status, percent, 100, 0);
}

// ---------------------------------------------------------------------------------------
// Batch and scheduled operations

void TSiteManager::NXHandleAutomaticOperationJobFinished(comm::TSite* Site, int32_t NewStatus, int32_t OutCount,
                                                         int32_t InCount, int32_t ResCode) {
  // Ends the account's automatic operation: takes the panel out of automatic mode, reports the
  // final result, removes the task and starts the next pending one. StartBatchTask also calls it
  // when a start is refused, so it can run inside itself.
  comm::TAccount* account = SiteOpen(Site) ? Site->Account() : nullptr;
  comm::TPanelInfo* info = account ? account->PanelInfo() : nullptr;
  if (info == nullptr) return;
  const platform::Guid guid = account->AccountGuid;
  const auto status = static_cast<uint32_t>(NewStatus);
  const auto out = static_cast<uint32_t>(OutCount);
  const auto in = static_cast<uint32_t>(InCount);
  // Read before the reset below, because it decides which of the two lists the finished task is
  // in.
  const comm::TAutomaticMode mode = info->FAutomaticMode;
  // Out of automatic mode first: the next task may be this account's own again.
  info->FAutomaticMode = comm::amNone;
  info->FAutomaticOpJobID = 0;
  if (mode == comm::amBatch && FBatchTaskList) {
    TBatchTaskList& list = *FBatchTaskList;
    // The order matters: the update finds the task by its GUID, so it has to come before the
    // removal. The pointer from GetItem is not used again once the task is removed.
    list.UpdateBatchTaskProgress(guid, kTaskOpFinished, status, out, in, ResCode);
    RaiseEvent(OnUpdateDBBatchTaskStatus, this, guid, platform::Now());
    if (TBatchTask* task = list.GetItem(guid)) list.Remove(task);
    // At most one task is started, the first pending one in list order, and only when none is
    // running. The loop must stop after that, since StartBatchTask may change the list. Say B and
    // C are waiting when A ends: if B is refused, the inner call removes B and turns to C, and the
    // outer loop leaves by its break without touching the list again.
    if (!list.Busy()) {
      for (int i = 0; i < list.Count(); ++i) {
        if (list.GetItems(i)->Status() == TBatchTaskStatus::btsPending) {
          StartBatchTask(list.GetItems(i));
          break;
        }
      }
    }
  } else if (mode == comm::amSchedule && FScheduledTaskList) {
    TScheduledTaskList& list = *FScheduledTaskList;
    list.UpdateScheduledTaskProgress(guid, kTaskOpFinished, status, out, in, ResCode);
    // Unlike the batch event, this one also carries the final status.
    RaiseEvent(OnUpdateDBScheduledTaskStatus, this, guid, status, platform::Now());
    if (TScheduledTask* task = list.GetItem(guid)) list.Remove(task);
    if (!list.Busy() && !list.Empty()) {
      for (int i = 0; i < list.Count(); ++i) {
        if (list.GetItems(i)->Status() == TScheduledTaskStatus::stsPending) {
          RunScheduledTask(list.GetItems(i));
          break;
        }
      }
    }
  }
}

void TSiteManager::NXHandleAutomaticOperationDisconnection(comm::TSite* Site) {
  comm::TAccount* account = SiteOpen(Site) ? Site->Account() : nullptr;
  comm::TPanelInfo* info = account ? account->PanelInfo() : nullptr;
  if (info == nullptr) return;
  // Only shows that the task is disconnecting. It neither removes the task nor leaves automatic
  // mode; that happens in NXHandleAutomaticOperationJobFinished.
  if (info->FAutomaticMode == comm::amSchedule) {
    if (TScheduledTask* task = FScheduledTaskList->GetItem(account->AccountGuid)) {
      const TScheduledTaskStatus s = task->Status();
      // Only a task that is connecting, programming or reading events changes to disconnecting.
      // One already cancelled keeps its status, so the link going down does not hide the
      // cancellation.
      if (s == TScheduledTaskStatus::stsConnecting || s == TScheduledTaskStatus::stsProgramming ||
          s == TScheduledTaskStatus::stsEvents)
        FScheduledTaskList->UpdateScheduledTaskProgress(account->AccountGuid, kTaskOpDisconnecting, 3, 0, 0, 0);
    }
  } else if (info->FAutomaticMode == comm::amBatch) {
    if (TBatchTask* task = FBatchTaskList->GetItem(account->AccountGuid)) {
      const TBatchTaskStatus s = task->Status();
      if (s == TBatchTaskStatus::btsConnecting || s == TBatchTaskStatus::btsProgramming ||
          s == TBatchTaskStatus::btsEvents)
        FBatchTaskList->UpdateBatchTaskProgress(account->AccountGuid, kTaskOpDisconnecting, 3, 0, 0, 0);
    }
  }
}

namespace {
// Walks every group's accounts in order and returns the first with this GUID, or null. The cost
// grows with the number of accounts, which is acceptable for one lookup per task start.
comm::TAccount* RelayAccountOfGuid(comm::TGroups& Groups, const platform::Guid& Guid) {
  for (int g = 0; g < Groups.Count(); ++g) {
    comm::TAccounts& accounts = Groups.Items(g)->Accounts();
    for (int a = 0; a < accounts.Count(); ++a)
      if (accounts.Items(a)->AccountGuid == Guid) return accounts.Items(a);
  }
  return nullptr;
}
}  // namespace

bool TSiteManager::StartBatchTask(TBatchTask* Task) {
  if (Task == nullptr) return false;
  comm::TAccount* account = RelayAccountOfGuid(*FGroups, Task->AccountGuid);
  comm::TPanelInfo* info = account ? account->PanelInfo() : nullptr;
  comm::TSite* site = SiteOfPanelInfo(info);
  // Up to here nothing has been changed, so false means the task is still as it was and no
  // operation was begun.
  if (site == nullptr) return false;
  // Set before the call goes out, because NXHandleAutomaticOperationJobFinished reads this mode to
  // find the batch list, also when the start is refused a few lines below.
  info->FAutomaticMode = comm::amBatch;
  Task->SetStatus(TBatchTaskStatus::btsConnecting);
  FBatchTaskList->UpdateBatchTaskProgress(account->AccountGuid, kTaskOpConnecting, 0, 0, 0, 0);
  uint32_t job = comm::NewJobID();
  const HRESULT result = NXWaitForModemIncomingCall(site, job, true);
  if (result < 0) {
    // Refused before anything went out: no job will end the task, so it ends here as a
    // finished job would, and the next pending task starts.
    NXHandleAutomaticOperationJobFinished(site, 1, 0, 0, result);
  }
  // True means the task was taken up, not that it is running: a refused one has already been ended
  // above. Callers must not use Task after this call, as it may have been removed from the list.
  return true;
}

void TSiteManager::UpdateBatchTaskList(comm::TAccount* Account) {
  if (Account == nullptr || !FBatchTaskList) return;
  TBatchTaskList& list = *FBatchTaskList;
  // One task per account: an account already in the list is not added a second time, and its
  // existing task keeps its settings.
  if (list.GetItem(Account->AccountGuid) == nullptr) {
    auto* task = new TBatchTask;
    task->AccountGuid = Account->AccountGuid;
    task->Task().Assign(Account->BatchOperation());
    // The list takes the task over; nothing in this method deletes it.
    list.Add(task);
  }
  // Starts at once only when nothing is running. Adding account A to an empty list starts A;
  // adding B while A runs just queues B, and the end of A's job starts it.
  if (!list.Empty() && !list.Busy()) {
    TBatchTask* first = list.GetItems(0);
    first->SetStatus(TBatchTaskStatus::btsConnecting);
    StartBatchTask(first);
  }
}

HRESULT TSiteManager::PrepareBatchOperations(comm::TPanelInfo* PanelInfo) {
  // Valid only after StartBatchTask has put the panel in batch mode; a call outside a batch
  // operation is refused.
  if (PanelInfo == nullptr || PanelInfo->FAutomaticMode != comm::amBatch) return E_FAIL;
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  comm::TAccount* account = site ? site->Account() : nullptr;
  TBatchTask* task = account && FBatchTaskList ? FBatchTaskList->GetItem(account->AccountGuid) : nullptr;
  comm::TCOMProtocol* protocol = ProtocolOf(site);
  if (task == nullptr || protocol == nullptr) return E_FAIL;
  // Assigned only after all checks have passed, so a refused call leaves the earlier id alone. The
  // end of the operation sets it back to 0.
  PanelInfo->FAutomaticOpJobID = comm::NewJobID();
  // Event and programming types come from the task, where they were put when it was queued, and
  // not from the account's present settings.
  return protocol->NXPrepareAutomaticOperations(PanelInfo, task->Task().EventType(), task->Task().ProgrammingType());
}

namespace {
template <class List, class Status>
HRESULT RelayCancelTask(TSiteManager& SM, List* Tasks, comm::TAccount* Account, Status Cancelled,
                            std::initializer_list<Status> Running) {
  // Shared by the batch and scheduled cancellations, which differ only in the list, the cancelled
  // status and the set of statuses that count as running.
  comm::TPanelInfo* info = Account ? Account->PanelInfo() : nullptr;
  if (info == nullptr || Tasks == nullptr) return E_FAIL;
  auto* task = Tasks->GetItem(Account->AccountGuid);
  comm::TSite* site = SM.SiteOfPanelInfo(info);
  if (task == nullptr || site == nullptr) return E_FAIL;
  // Must be read before the next line replaces the status; afterwards no task would look like a
  // running one.
  const bool running = std::find(Running.begin(), Running.end(), task->Status()) != Running.end();
  task->SetStatus(Cancelled);
  task->UpdateProgress(kTaskOpCancelled, 0, 0, 0, 0);
  // A running task stays in the list while its link is taken down, so the handler for the finished
  // job can still find and remove it. A task that has not started has no job to report its end, so
  // it is removed right here.
  if (running)
    SM.NXDisconnect(info, comm::TSMDisconnectionSequence::csLogoutAndDisconnect);
  else
    Tasks->Remove(task);
  return E_FAIL;
}
}  // namespace

HRESULT TSiteManager::NXCancelBatchOperations(comm::TAccount* Account) {
  using B = TBatchTaskStatus;
  return RelayCancelTask(*this, FBatchTaskList.get(), Account, B::btsCancelled,
                             {B::btsConnecting, B::btsProgramming, B::btsEvents});
}

HRESULT TSiteManager::NXCancelScheduledOperations(comm::TAccount* Account) {
  using S = TScheduledTaskStatus;
  return RelayCancelTask(*this, FScheduledTaskList.get(), Account, S::stsCancelled,
                             {S::stsConnecting, S::stsProgramming, S::stsEvents});
}

// ---------------------------------------------------------------------------------------
// Wait window, password, locating service

void TSiteManager::ShowWaitMsg(uint32_t ProcessId, uint32_t AutoClosureTimeout) {
  // In silent mode no window appears and FWaitMsgShown stays false, so the matching CloseWaitMsg
  // does nothing.
  if (SilentMode) return;
  std::string text, failure;
  if (ProcessId == kRelayProcessModuleVersion) {
    text = foundation::TranslateConst(1866, "Querying module for version");
    failure = foundation::TranslateConst(1867, "Failed retrieving version from module");
  } else if (ProcessId == kRelayProcessSavingData) {
    text = foundation::TranslateConst(1868, "Saving data");
    failure = foundation::TranslateConst(1869, "Failed to save data");
  }
  // The window only shows: what follows it runs as queued jobs, so no messages are pumped.
  if (IWaitWindows* windows = WaitWindows()) {
    // An earlier wait window is closed before the new one opens, so one CloseWaitMsg is enough
    // however many times this was called.
    if (FWaitMsgShown) windows->CloseProcessWaitWindow();
    windows->ShowProcessWaitWindow(foundation::TranslateConst(466, "Please Wait..."), text, failure,
                                   AutoClosureTimeout);
    // Set only when there was a window service to show the window, so the flag tells whether there
    // is something to close.
    FWaitMsgShown = true;
  }
}

void TSiteManager::CloseWaitMsg() {
  if (!FWaitMsgShown) return;
  // Cleared before the window is closed, so a call arriving during the closing finds nothing left
  // to do, and the flag is down even if the window service is gone.
  FWaitMsgShown = false;
  if (IWaitWindows* windows = WaitWindows()) windows->CloseProcessWaitWindow();
}

std::string TSiteManager::TrimControls(const std::string& Text) {
  // Cuts everything up to and including the space character from both ends and keeps what lies
  // between, inner spaces included. The unsigned cast matters for UTF-8: as signed chars, bytes
  // from 0x80 up would be negative and would be cut too. A text of nothing but such characters
  // becomes empty.
  size_t b = 0, e = Text.size();
  while (b < e && static_cast<unsigned char>(Text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(Text[e - 1]) <= ' ') --e;
  return Text.substr(b, e - b);
}

std::string TSiteManager::GetFormattedPassword(const std::string& Password) {
  std::string out = TrimControls(Password);
  // The replacement has to come before the padding, or the filling zeros would turn into "A" as
  // well. "1204" becomes "12A4" and then "12A400"; an empty password becomes "000000". A password
  // longer than six characters is not shortened.
  std::replace(out.begin(), out.end(), '0', 'A');
  if (out.size() < 6) out.append(6 - out.size(), '0');
  return out;
}

bool TSiteManager::IsValidIPAddress(const std::string& Address) {
  if (Address.empty() || Address.size() >= 16 || Address.front() == '.') return false;
  int parts = 0;
  size_t at = 0;
  while (true) {
    size_t digits = 0;
    int value = 0;
    while (at < Address.size() && std::isdigit(static_cast<unsigned char>(Address[at]))) {
      // Stopping at the fourth digit keeps value at 999 or below, so a long run of digits cannot
      // overflow it.
      if (++digits > 3) return false;
      value = value * 10 + (Address[at] - '0');
      ++at;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (at == Address.size()) break;
    if (Address[at] != '.') return false;
    // After a dot another part must follow: for "10.0.0." the next round finds no digits and
    // returns false.
    ++at;
  }
  // Exactly four parts: a fifth would name no IPv4 host.
  return parts == 4;
}

namespace {

constexpr const char* kRelayLocaraFileName = "HALVIONLOCARA.HVXRCONFIG";

bool RelayEqualsIgnoringCase(const std::string& A, const std::string& B) {
  // The sizes are compared first because std::equal takes its length from A alone and would run
  // past the end of a shorter B. The casts are needed since toupper is undefined for negative
  // values.
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Whether a file redirecting every locating query can be trusted: a regular file (not a
// link) owned by the installation's user, neither it nor its folder writable by others.
bool RelayTrustedSettingFile(const std::string& Folder, const std::string& File, std::string& Why) {
  struct stat folder {};
  struct stat file {};
  // The folder is examined with stat, which follows links, but the file with lstat, which does
  // not. A link therefore shows up as a link and is refused by the next test, wherever it points.
  // Why is filled in only when the answer is false.
  if (::stat(Folder.c_str(), &folder) != 0 || ::lstat(File.c_str(), &file) != 0) {
    Why = "it cannot be examined";
    return false;
  }
  if (!S_ISREG(file.st_mode)) {
    Why = "it is not a regular file";
    return false;
  }
  if (file.st_uid != ::geteuid() || folder.st_uid != ::geteuid()) {
    Why = "it or its folder belongs to another user";
    return false;
  }
  // Write permission for the group counts as well as for everybody: a file with mode 0644 passes,
  // one with 0664 does not. The folder matters because whoever can write to it can replace the
  // file.
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    Why = "others may write it or its folder";
    return false;
  }
  return true;
}

}  // namespace

HRESULT TSiteManager::GetLocatingServiceAddress(std::string& Address) {
  namespace fs = std::filesystem;
  const std::string folder = foundation::ApplicationEnvironment.FolderDocGUIDIni;
  // Address is written only at the very end, so after E_FAIL the caller's value is unchanged,
  // whichever step failed.
  if (folder.empty()) return E_FAIL;
  std::error_code ec;
  std::string found;
  // The error_code forms make a missing or unreadable folder end the search instead of throwing.
  // The folder is listed because the name may be spelled in any mixture of cases, which a direct
  // open would miss on a case-sensitive file system; the first match is taken.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (RelayEqualsIgnoringCase(it->path().filename().string(), kRelayLocaraFileName)) {
      found = it->path().string();
      break;
    }
  }
  if (found.empty()) return E_FAIL;
  std::string why;
  // Checked before the content is read, so a refused file has no influence on the address. The
  // reason goes to the log, as the caller learns only E_FAIL.
  if (!RelayTrustedSettingFile(fs::path(found).parent_path().string(), found, why)) {
    RelayLog("the locating-service file " + found + " is ignored: " + why);
    return E_FAIL;
  }
  foundation::TMemoryStream ms;
  if (!ms.LoadFromFile(found)) return E_FAIL;
  ms.SetPosition(0);
  foundation::TMemIniStream ini(&ms);
  const std::string value = ini.ReadString("HalvionLocara", "IPAddress", "");
  // A missing entry reads as an empty text, which fails this test too, so host names and absent
  // values both end in E_FAIL.
  if (!IsValidIPAddress(value)) return E_FAIL;
  Address = value;
  // The file is read again on each call, but its use is logged only once per manager; a later
  // change of the address is returned without a new log line.
  if (!FLocatingAddressLogged) {
    FLocatingAddressLogged = true;
    RelayLog("the locating service is addressed at " + value + " (" + found + ")");
  }
  return 0;
}

}  // namespace sites
