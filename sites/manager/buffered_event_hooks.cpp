// What the protocols' buffered-event uploads ask of the site manager: the store's newest
// numbers, its last events and its ranges still to read, answered through the published
// events (an unassigned getter answers false, so that the protocol keeps its own fallback),
// and what the upload reports (totals, new events, progress, end), raised as the events of
// the same names.
#include "sites/manager/site_manager.h"

namespace sites {

bool TSiteManager::GetHighestEventID(comm::TAccount* Account, int32_t& EventID, bool TableOnly) {
  return RaiseEvent(OnGetHighestEventID, this, Account, EventID, TableOnly);
}

bool TSiteManager::GetHighestEventIDPerBank(comm::TAccount* Account, int32_t Bank, int32_t& EventID) {
  return RaiseEvent(OnGetHighestEventIDPerBank, this, Account, Bank, EventID);
}

void TSiteManager::RaiseSMSRegistrationRequestSent(comm::TPanelInfo*) { RaiseEvent(OnSMSRegistrationRequestSent, this); }

bool TSiteManager::GetHighestBufferedEventID(comm::TAccount* Account, int32_t& EventID, bool TableOnly) {
  return RaiseEvent(OnGetHighestBufferedEventID, this, Account, EventID, TableOnly);
}

bool TSiteManager::GetLastEvents(comm::TAccount* Account, int32_t Count, foundation::TStream& MS) {
  return RaiseEvent(OnGetLastEvents, this, Account, MS, Count);
}

bool TSiteManager::GetLastBufferedEvents(comm::TAccount* Account, int32_t Count, foundation::TStream& MS) {
  return RaiseEvent(OnGetLastBufferedEvents, this, Account, MS, Count);
}

bool TSiteManager::GetBufferedEventsRangeList(comm::TAccount* Account) {
  return RaiseEvent(OnGetBufferedEventsRangeList, this, Account);
}

bool TSiteManager::AddBufferedEventsRange(comm::TAccount* Account, int32_t LowRange, int32_t HighRange,
                                          int32_t EvtBank, int32_t Delta) {
  return RaiseEvent(OnAddBufferedEventsRange, this, Account, LowRange, HighRange, EvtBank, Delta);
}

bool TSiteManager::GetBufferedEventRangeCount(comm::TAccount* Account, uint32_t& EventCount) {
  return RaiseEvent(OnGetBufferedEventRangeCount, this, Account, EventCount);
}

bool TSiteManager::RaiseDeleteBufferedEventsRange(comm::TAccount* Account) {
  return RaiseEvent(OnDeleteBufferedEventsRange, this, Account);
}

void TSiteManager::RaiseSetTotalBufferedEvents(comm::TPanelInfo*, int32_t Total) {
  RaiseEvent(OnSetTotalBufferedEvents, this, Total);
}

void TSiteManager::RaiseSetBufferedEventsCount(comm::TPanelInfo*, int32_t Count) {
  RaiseEvent(OnSetBufferedEventsCount, this, Count);
}

void TSiteManager::RaiseNewEvents(comm::TAccount* Account, foundation::TStream& MS, bool BufferEvents, bool& Result) {
  RaiseEvent(DataModuleEvents.OnNewEvents, static_cast<receiver::ISiteManager*>(this), Account, MS, BufferEvents,
             Result);
}

void TSiteManager::RaiseNewBufferedEvents(comm::TPanelInfo* PanelInfo) {
  RaiseEvent(OnNewBufferedEvents, this, PanelInfo);
}

void TSiteManager::RaiseBufferEventProgressChanged(comm::TPanelInfo* PanelInfo) {
  RaiseEvent(OnBufferEventProgressChanged, this, PanelInfo);
}

void TSiteManager::RaiseBufferEventUploadFinished(comm::TPanelInfo* PanelInfo) {
  RaiseEvent(OnBufferEventUploadFinished, this, PanelInfo);
}

void TSiteManager::RaiseRAMStatusQueryFinished(comm::TPanelInfo* PanelInfo) {
  RaiseEvent(OnRAMStatusQueryFinished, this, PanelInfo);
}

foundation::HRESULT TSiteManager::NXNotifyEx(uint32_t JobID, int32_t Tag, foundation::HRESULT MsgResultCode,
                                             uint32_t OptionalData) {
  RaiseEvent(OnComStatusProgressEx, this, JobID, (static_cast<uint32_t>(Tag) << 16) | 3u, MsgResultCode, OptionalData);
  return 0;
}

void TSiteManager::RaiseRequestToStartFirmwareUpgrade(comm::TAccount* Account, uint8_t RequestResult,
                                                      foundation::HRESULT ResultCode) {
  RaiseEvent(OnRequestToStartFirmwareUpgrade, this, Account, RequestResult, ResultCode);
}

void TSiteManager::RaiseFirmwareUpgradeAuthorization(comm::TAccount* Account, uint16_t InstallerAuthorizationTimer) {
  RaiseEvent(OnFirmwareUpgradeAuthorization, this, Account, InstallerAuthorizationTimer);
}

void TSiteManager::RaiseAcknowledgeNoNewBufferedEvents() { RaiseEvent(OnAcknowledgeNoNewBufferedEvents, this); }

}  // namespace sites
