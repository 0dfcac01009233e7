// The live status of one connected panel (TMonitoring): one typed status list per kind of
// item, the panel-wide status objects, the module statuses, the event lists and the
// notifications waiting to be pulled, and one hook per kind of change. A panel family's
// decoder derives from it, sizes it in Create and decodes into it; the engine pulls items,
// lists and events out of it as streams. It has no lock of its own: it changes on its link's
// thread only, the event lists take the event lists' lock and the notification list is
// locked itself, so the event pulls may run on another thread.
#pragma once

#include "comm/events/discard_list.h"
#include "comm/events/event_list.h"
#include "comm/events/notify_messages.h"
#include "foundation/helpers.h"
#include "foundation/integer_list.h"
#include "monitoring/model/module_status.h"
#include "monitoring/model/panel_wide_status.h"
#include "monitoring/model/status_items.h"
#include "platform/clock.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace monitoring {

using foundation::HRESULT;

class TMonitoring;
using TMnZoneStatusChangedEvent = std::function<void(TMonitoring&, uint32_t ZoneNo, const panel::TZonesStatus&)>;
using TMnDoorbellStatusChangedEvent = std::function<void(TMonitoring&, uint32_t, panel::TDoorbellsStatus)>;
using TMnMonitoringPanelStatusChangedEvent = std::function<void(TMonitoring&, const panel::TPanelStatus&)>;
using TMnMonitoringPanelEventStatusChangedEvent = std::function<void(TMonitoring&, int64_t EventPointer, int64_t EventBufferCycleCounter)>;
using TMnKRSStatusChangedEvent = std::function<void(TMonitoring&, uint32_t, panel::TKeypadRepeaterSirensStatus)>;
using TMnKeypadStatusChangedEvent = TMnKRSStatusChangedEvent;
using TMnRepeaterStatusChangedEvent = TMnKRSStatusChangedEvent;
using TMnSirenStatusChangedEvent = TMnKRSStatusChangedEvent;
using TMnVirtualInputStatusChangedEvent = std::function<void(TMonitoring&, uint32_t, panel::TVirtualInputsStatus)>;
using TMnPGMStatusChangedEvent = std::function<void(TMonitoring&, int32_t index, panel::TPGMsStatus)>;
using TMnPGMOptionsChangedEvent = std::function<void(TMonitoring&, int32_t index, panel::TPGMsOptions)>;
using TMnPGMTimeChangedEvent = std::function<void(TMonitoring&, int32_t index, int32_t value)>;
using TMnOutputStatusChangedEvent = std::function<void(TMonitoring&, int32_t Index)>;
using TMnMacroStatusChangedEvent = std::function<void(TMonitoring&, int32_t Index)>;
using TMnAUXStatusChangedEvent = std::function<void(TMonitoring&, int32_t index, panel::TAUXsStatus)>;
using TMnIPStatusChangedEvent = std::function<void(TMonitoring&, int32_t index, panel::TIPsStatus)>;
using TMnDoorStatusChangedEvent = std::function<void(TMonitoring&, uint32_t DoorNo, panel::TDoorsStatus)>;
using TMnAreaStatusChangedEvent = std::function<void(TMonitoring&, uint32_t PartitionNo, const panel::TPartitionsStatus&)>;
using TMnAreaDelayChangedEvent = std::function<void(TMonitoring&, uint32_t PartitionNo, panel::TDelayStatus, int32_t Delay)>;
using TMnAreaExitDelayChangedEvent = TMnAreaDelayChangedEvent;
using TMnAreaEntryDelayChangedEvent = TMnAreaDelayChangedEvent;
using TMnAreaFireDelayChangedEvent = TMnAreaDelayChangedEvent;
using TMnAreaDelayDisarmChangedEvent = std::function<void(TMonitoring&, uint32_t PartitionNo, panel::TDelayStatus, int32_t DelayDisarm, int32_t RemainingTimeBeforeDisarm)>;
using TMnSupplyStatusChangedEvent = std::function<void(TMonitoring&, panel::TSupplyType)>;
template <class Set>
using TMnGlobalSystemTroublesChangedEvent = std::function<void(TMonitoring&, const Set&)>;
using TMnModuleStatusChangedEvent = std::function<void(TMonitoring&, TModuleStatus&)>;
using TMnPanelStatusChangedEvent = std::function<void(TMonitoring&, TPanelWriteProgressionStatus&)>;
using TMnModuleStatusListEvent = std::function<void(TMonitoring&, TModuleStatusList&)>;
using TMnNewEvent = std::function<void(TMonitoring&, uint32_t NewEvents, uint32_t TotalEvents)>;
using TMnNotifyEvent = std::function<void(TMonitoring&, int32_t index)>;
using TMnProgrammingProgressionNotifyEvent = std::function<void(TMonitoring&, uint32_t NumBytesSent, uint32_t NumBytesToSend, uint32_t NumModuleID)>;
using TMnNotifyTokenReleasedEvent = std::function<void(TMonitoring&, int32_t index, bool TokenReleased)>;
using TMnNotifyBufferEventsUploadCompletedEvent = std::function<void(TMonitoring&, uint32_t MsgNumber)>;
using TMnIncIgnoredEvents = std::function<void(TMonitoring&, uint32_t Number)>;
using TMnSignalStrengthChangedEvent = std::function<void(TMonitoring&, int32_t RAMNo, foundation::TStream& MS)>;
using TNotifyEvent = std::function<void(TMonitoring&)>;

class TMonitoring : public netmsg::TPSPersistent {
  NX_CLASS(TMonitoring, netmsg::TPSPersistent)
 public:
  TMonitoring();
  ~TMonitoring() override;

  // The sizing point of a decoder: the base sets the clock and the counters; a decoder
  // calls it, then sets its Count properties. Every list is empty when it starts.
  virtual void Create();
  virtual HRESULT ShowRamEventData() { return foundation::E_FAIL; }
  // 1: not handled (the base decodes nothing).
  virtual HRESULT Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) { return 1; }
  virtual void UpdateTxValue(const std::string&) {}
  virtual void UpdateRxValue(const std::string&) {}

  // Identity.
  uint32_t SessionID = 0;
  uint32_t ParsingDataType = 0;
  uint16_t PanelFamily = 0;
  uint8_t ComProtocol = 0;
  uint8_t PanelVersion = 0, PanelRevision = 0, PanelBuild = 0;
  uint8_t PanelCompatibilityID = 0;
  std::string PanelInformation;
  platform::DateTime PanelDateTime = 0;  // local time, days since 1899-12-30
  bool Destroying = false;

  // Containers (created empty, in this order).
  TZoneStatusList Zones{this};
  TVirtualInputStatusList VirtualInputs{this};
  TPGMStatusList PGMs{this};
  TOutputStatusList Outputs{this};
  TMacroStatusList Macros{this};
  TAUXStatusList AUXs{this};
  TIPStatusList IPs{this};
  TDoorStatusList Doors{this};
  TAreaStatusList Areas{this};
  TPanelWriteProgressionStatus PanelWriteProgressionStatus{this};
  TModuleStatusList Modules{this};
  TSupplyStatusList Supplies{this};
  TMGlobalSystemStatus GlobalSystemStatus{this};
  comm::TNXEventList LiveEventList, BufferedEventList, DBLastEventList, DBLastBufferedEventList;
  comm::TNXNotifyEventList NotifyEventList;
  comm::TSEventDiscardedList EventDiscardedList;
  TIPReceiverList IPReceivers{this};
  TRFDeviceList RFDevices{this};
  TDoorbellStatusList DoorBells{this};
  TKeypadStatusList Keypads{this};
  TRepeaterStatusList Repeaters{this};
  TSirenStatusList Sirens{this};
  TMMonitoringPanelStatus PanelStatus{this};
  TMMonitoringPanelEventStatus PanelEventStatus{this};
  foundation::TIntegerList LatestEventID;

  // Counters kept for the decoders.
  int32_t IgnoredEvents() const { return ignoredEvents_; }
  void SetIgnoredEvents(int32_t value) { if (value != ignoredEvents_) ignoredEvents_ = value; }
  int32_t BufferCycleCounter = -1, LastUniqueEventID = -1, LastUniqueBufferedEventID = -1;
  int32_t UploadingBufferedEventCount = 0, BufferedEventPointer = 0, BufferedEventCount = 0;
  int32_t TempUniqueBufferedEventID = 0;

  // Counts: reading gives the list's count; N > 0 replaces the list with N new numbered
  // items; 0 or less leaves it as it is. Sizing raises nothing.
  int ZoneCount() const { return Zones.Count(); }
  void SetZoneCount(int n);
  int VirtualInputCount() const { return VirtualInputs.Count(); }
  void SetVirtualInputCount(int n);
  int PGMCount() const { return PGMs.Count(); }
  void SetPGMCount(int n);
  int AUXCount() const { return AUXs.Count(); }
  void SetAUXCount(int n);
  int DoorCount() const { return Doors.Count(); }
  void SetDoorCount(int n);
  int AreaCount() const { return Areas.Count(); }
  void SetAreaCount(int n);
  int ModuleCount() const { return Modules.Count(); }
  void SetModuleCount(int n);
  int SupplyCount() const { return Supplies.Count(); }
  void SetSupplyCount(int n);
  int IPRCount() const { return IPReceivers.Count(); }
  void SetIPRCount(int n);
  int RFDeviceCount() const { return RFDevices.Count(); }
  void SetRFDeviceCount(int n);
  int DoorBellCount() const { return DoorBells.Count(); }
  void SetDoorBellCount(int n);
  int KeypadCount() const { return Keypads.Count(); }
  void SetKeypadCount(int n);
  int RepeaterCount() const { return Repeaters.Count(); }
  void SetRepeaterCount(int n);
  int SirenCount() const { return Sirens.Count(); }
  void SetSirenCount(int n);

  bool HoldQEnabled() const;
  void SetHoldQEnabled(bool value);

  // Pulls: each empties and fills MS; E_FAIL (stream and model untouched) out of range.
  HRESULT GetZoneStatus(foundation::TStream* MS, int32_t ZoneNo) const;
  HRESULT GetDoorStatus(foundation::TStream* MS, int32_t DoorNo) const;
  HRESULT GetAreaStatus(foundation::TStream* MS, int32_t AreaNo) const;
  HRESULT GetPGMStatus(foundation::TStream* MS, int32_t index) const;
  HRESULT GetAUXStatus(foundation::TStream* MS, int32_t index) const;
  HRESULT GetOutputStatus(foundation::TStream* MS, int32_t index) const;
  HRESULT GetMacroStatus(foundation::TStream* MS, uint16_t index) const;
  HRESULT GetSupplyStatus(foundation::TStream* MS, panel::TSupplyType SupplyID) const;
  HRESULT GetGlobalStatusStatus(foundation::TStream* MS) const;
  HRESULT GetGlobalPanelStatus(foundation::TStream* MS) const;
  HRESULT GetPanelEventStatus(foundation::TStream* MS) const;
  HRESULT SetDoorStatus(foundation::TStream* MS, int32_t DoorNo);

  // Event pulls: move every waiting event into MS as one event list, in arrival order;
  // 1 with MS emptied when there is none.
  HRESULT GetEvents(foundation::TStream& MS, uint32_t NumberOfEvents, uint32_t& TotalEvents);
  HRESULT GetBufferedEvents(foundation::TStream& MS, uint32_t& NumberOfEvents, uint32_t& TotalEvents);
  // The first notification with that id, taken out of the list; 1 when none.
  HRESULT GetNotifyEvent(foundation::TStream& MS, uint32_t UniqueId);

  HRESULT GetRFZonesSignalStrength(foundation::TIntegerList& RSSList) const;
  HRESULT GetOtherRFSignalStrength(foundation::TIntegerList& RSSList) const;

  // Hooks, raised by the notifiers only when assigned.
  TMnZoneStatusChangedEvent OnZoneStatusChanged;
  TMnDoorbellStatusChangedEvent OnDoorbellStatusChanged;
  TMnMonitoringPanelStatusChangedEvent OnMonitoringPanelStatusChanged;
  TMnMonitoringPanelEventStatusChangedEvent OnMonitoringPanelEventStatusChanged;
  TMnKeypadStatusChangedEvent OnKeypadStatusChanged;
  TMnRepeaterStatusChangedEvent OnRepeaterStatusChanged;
  TMnSirenStatusChangedEvent OnSirenStatusChanged;
  TMnVirtualInputStatusChangedEvent OnVirtualInputStatusChanged;
  TMnPGMStatusChangedEvent OnPGMStatusChanged;
  TMnPGMOptionsChangedEvent OnPGMOptionsChanged;
  TMnPGMTimeChangedEvent OnPGMTimeChanged;
  TMnOutputStatusChangedEvent OnOutputStatusChanged, OnOutputStatusExChanged;
  TMnMacroStatusChangedEvent OnMacroStatusChanged;
  TMnAUXStatusChangedEvent OnAUXStatusChanged;
  TMnIPStatusChangedEvent OnIPStatusChanged;
  TMnDoorStatusChangedEvent OnDoorStatusChanged;
  TMnAreaStatusChangedEvent OnAreaStatusChanged;
  TMnAreaExitDelayChangedEvent OnAreaExitDelayChanged;
  TMnAreaEntryDelayChangedEvent OnAreaEntryDelayChanged;
  TMnAreaFireDelayChangedEvent OnAreaFireDelayChanged;
  TMnAreaDelayDisarmChangedEvent OnAreaDelayDisarmChanged;
  TMnSupplyStatusChangedEvent OnSupplyStatusChanged;
  TMnGlobalSystemTroublesChangedEvent<panel::TTroublesGroup> OnGlobalSystemTroublesGroupChanged;
  TMnGlobalSystemTroublesChangedEvent<panel::TTroublesSystem> OnGlobalSystemTroublesSystemChanged;
  TMnGlobalSystemTroublesChangedEvent<panel::TTroublesDialer> OnGlobalSystemTroublesDialerChanged;
  TMnGlobalSystemTroublesChangedEvent<panel::TTroublesModule> OnGlobalSystemTroublesModuleChanged;
  TMnGlobalSystemTroublesChangedEvent<panel::TTroublesBus> OnGlobalSystemTroublesBusChanged;
  TMnGlobalSystemTroublesChangedEvent<panel::TTroublesGSM> OnGlobalSystemTroublesGSMChanged;
  TMnGlobalSystemTroublesChangedEvent<panel::TTroublesIP> OnGlobalSystemTroublesIPChanged;
  TMnModuleStatusChangedEvent OnNewModuleDetected, OnModuleDeleted, OnModuleStatusChanged, OnModuleProgressChanged;
  TMnPanelStatusChangedEvent OnPanelProgressChanged;
  TMnModuleStatusListEvent OnModuleListUploadFinished;
  TMnNewEvent OnNewLiveEvents, OnNewBufferedEvents;
  TMnNotifyEvent OnNewNotifyEvent;
  TMnProgrammingProgressionNotifyEvent OnProgrammingProgressionNotifyEvent;
  TMnNotifyTokenReleasedEvent OnNotifyTokenReleasedEvent;
  TMnNotifyBufferEventsUploadCompletedEvent OnBufferedEventsUploadFinished;
  TMnIncIgnoredEvents OnIncIgnoredEvents;
  TMnSignalStrengthChangedEvent OnSignalStrengthChanged;
  TNotifyEvent OnDateTimeChanged;

  void ClearHooks();

  // Notifiers.
  void DoZoneStatusChanged(uint32_t ZoneNo, const panel::TZonesStatus& ZoneStatus);
  void DoVirtualInputStatusChanged(uint32_t No, panel::TVirtualInputsStatus Status);
  void DoDoorStatusChanged(uint32_t DoorNo, panel::TDoorsStatus Status);
  void DoDoorbellStatusChanged(uint32_t No, panel::TDoorbellsStatus Status);
  void DoKeypadStatusChanged(uint32_t No, panel::TKeypadRepeaterSirensStatus Status);
  void DoRepeaterStatusChanged(uint32_t No, panel::TKeypadRepeaterSirensStatus Status);
  void DoSirenStatusChanged(uint32_t No, panel::TKeypadRepeaterSirensStatus Status);
  void DoPGMStatusChanged(int32_t index, panel::TPGMsStatus Status);
  void DoPGMOptionsChanged(int32_t index, panel::TPGMsOptions Options);
  void DoPGMTimeChanged(int32_t index, int32_t value);
  void DoOutputStatusChanged(int32_t index);
  void DoOutputStatusExChanged(int32_t index);
  void DoMacroStatusChanged(int32_t index);
  void DoAUXStatusChanged(int32_t index, panel::TAUXsStatus Status);
  void DoIPStatusChanged(int32_t index, panel::TIPsStatus Status);
  void DoAreaStatusChanged(uint32_t PartitionNo, const panel::TPartitionsStatus& Status);
  void DoAreaExitDelayChanged(uint32_t PartitionNo, panel::TDelayStatus s, int32_t Delay);
  void DoAreaEntryDelayChanged(uint32_t PartitionNo, panel::TDelayStatus s, int32_t Delay);
  void DoAreaFireDelayChanged(uint32_t PartitionNo, panel::TDelayStatus s, int32_t Delay);
  void DoAreaDelayDisarmChanged(uint32_t PartitionNo, panel::TDelayStatus s, int32_t DelayDisarm, int32_t Remaining);
  void DoSupplyStatusChanged(panel::TSupplyType SupplyType);
  void DoGlobalSystemTroublesGroupChanged(panel::TTroublesGroup v);
  void DoGlobalSystemTroublesSystemChanged(panel::TTroublesSystem v);
  void DoGlobalSystemTroublesDialerChanged(panel::TTroublesDialer v);
  void DoGlobalSystemTroublesModuleChanged(const panel::TTroublesModule& v);
  void DoGlobalSystemTroublesBusChanged(panel::TTroublesBus v);
  void DoGlobalSystemTroublesGSMChanged(panel::TTroublesGSM v);
  void DoGlobalSystemTroublesIPChanged(panel::TTroublesIP v);
  void DoMonitoringPanelStatusChanged(const panel::TPanelStatus& Status);
  void DoMonitoringPanelEventStatusChanged(int64_t EventPointer, int64_t EventBufferCycleCounter);
  void DoPanelProgressChanged(TPanelWriteProgressionStatus& Status);
  void DoModuleStatusChanged(TModuleStatus& Module);
  void DoModuleProgressChanged(TModuleStatus& Module);
  void DoNewModuleDetected(TModuleStatus& Module);
  void DoModuleDeleted(TModuleStatus& Module);
  void DoModuleListUploadFinished(TModuleStatusList& List);
  void DoNewLiveEvents(uint32_t NewEvents, uint32_t TotalEvents);
  void DoNewBufferedEvents(uint32_t NewEvents, uint32_t TotalEvents);
  // Raises only; IgnoredEvents stays as it is.
  void IncIgnoredEventsCount(uint32_t Number);
  void DoNewNotifyEvent(int32_t index);
  void DoProgrammingProgressionNotifyEvent(uint32_t BytesSent, uint32_t BytesToSend, uint32_t ModuleID);
  void DoNotifyTokenReleasedEvent(int32_t index, bool TokenReleased);
  void DoBufferedEventsUploadFinished(uint32_t MsgNumber);
  void DoSignalStrengthChanged(int32_t RAMNo, foundation::TStream& MS);
  void DoDateTimeChanged();

 private:
  int32_t ignoredEvents_ = 0;
};

// Makes the model of a registered decoder class by name: constructs it (every list empty),
// stores the panel's identity, calls its Create, then clears every hook. Null for a name
// that is no registered TMonitoring class.
std::unique_ptr<TMonitoring> CreateMonitoring(std::string_view ClassName, uint16_t PanelFamily, uint8_t ComProtocol,
                                              uint8_t Version, uint8_t Revision, uint8_t Build);

// Enters the model's item, list and panel-wide classes into the class registry (once).
void RegisterMonitoringClasses();

}  // namespace monitoring
