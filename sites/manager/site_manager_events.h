// The site manager's published events: its whole outbound interface. Through them it asks
// whoever stores accounts, panels, modules, programming and events (the data module) to load
// and store them, and tells the windows what happened on a link. Each event is raised only
// when assigned, in the main thread, through RaiseEvent; Sender is the site manager unless an
// event names another object. The seven the data module connects (TSiteManagerCallbacks) are
// receiver::TSiteManagerEvents, held as one member of the site manager, and the events the
// engine raises through comm::IEngineSiteManager stay there, each with one handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "comm/events/discard_list.h"
#include "comm/events/panel_event_record.h"
#include "comm/site_info/site_info.h"
#include "foundation/helpers.h"
#include "foundation/integer_list.h"
#include "foundation/streams.h"
#include "monitoring/model/module_status.h"
#include "monitoring/model/panel_wide_status.h"
#include "monitoring/model/status_items.h"
#include "netmsg/debug_messages.h"
#include "netmsg/object_model/gui_state.h"
#include "netmsg/service_messages.h"
#include "panel/data_stream.h"
#include "panel/items/status_sets.h"
#include "panel/module_info.h"
#include "panel/options/option_types.h"
#include "panel/panel_base.h"
#include "panel/panel_types.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "sites/manager/task_lists.h"

namespace sites {

// The signatures below only use pointers to the manager, so this forward declaration is enough and
// the manager's own header need not be included here. A handler that calls into Sender must
// include that header itself.
class TSiteManager;

// The panel's answer to a request to start a firmware upgrade (its reply byte).
using TFirmwareUpdateRequestResult = uint8_t;

namespace event_detail {
// Param is spelled out by the caller because it has to be the type in the event's signature; Arg
// is deduced and does not show whether the handler takes a reference or a copy. The argument's
// type alone could not tell a bool passed for reading from a bool meant as a result.
template <class Param, class Arg>
void ClearVarResult(Arg& arg) {
  // The match is exact: bool& is cleared, while a plain bool such as TableOnly keeps the raiser's
  // value. The test must be if constexpr, since the assignment is then not compiled for streams,
  // lists and the like, which may have no assignment from false.
  if constexpr (std::is_same_v<Param, bool&>) arg = false;
}
}  // namespace event_detail

// Raises Event when it is assigned and tells whether it was. Every Boolean var result
// (bool& parameter) is set to false first, so an unassigned event, or a handler that sets
// nothing, reads as a refusal; other arguments reach the handler as the raiser gives them
// (var results by reference).
template <class... Params, class... Args>
bool RaiseEvent(const std::function<void(Params...)>& Event, Args&&... args) {
  // Params comes from the event and Args from the call, each deduced on its own, so their counts
  // can differ. OnDeleteGroup, for example, needs three arguments: the manager, the group and a
  // bool variable. This check turns a mismatch into a readable message beside the pack expansion
  // errors.
  static_assert(sizeof...(Params) == sizeof...(Args), "one argument per parameter");
  (event_detail::ClearVarResult<Params>(args), ...);
  // The clearing above has to come before this return. If aResult was true and nobody is
  // connected, it is already false here, and the raiser cannot take its old value for consent.
  // Calling an empty std::function would throw std::bad_function_call.
  if (!Event) return false;
  // Forwarding keeps a variable an lvalue, so it can bind to a reference parameter; a temporary
  // passed for bool& does not compile. The call goes through the raiser's own std::function and
  // not a copy, so a handler must not reassign or clear the event it is running in.
  Event(std::forward<Args>(args)...);
  // True says only that a handler ran. Its verdict is in the bool& argument: a handler that does
  // nothing gives true here and false in aResult. An exception from the handler passes straight
  // through to the raiser.
  return true;
}

// The members start out empty, and assigning one replaces the handler it had. Each holds its own
// copy of the callable, but not of the objects that callable points to, so those must outlive the
// connection or be disconnected first.
struct TSiteManagerEventSet {
  // RaiseEvent deduces its parameters from std::function<void(...)>, so an event whose signature
  // returns a value would not match it. Answers therefore travel through reference parameters.
  template <class Signature>
  using TEvent = std::function<Signature>;

  // ---- Account tree and panel store.
  TEvent<void(TSiteManager* Sender, comm::TGroups& Groups)> OnGetGroupsAndAccounts;
  // Two lists share one aResult, so the handler gives a single verdict for panels and modules
  // together. RaiseEvent does not empty the lists; whatever they held before is still there when
  // the handler starts.
  TEvent<void(TSiteManager* Sender, panel::TPanelList& PanelList, panel::TModuleDefaultList& ModuleList, bool& aResult)> OnGetPanelModuleData;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnSetPanelInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnDeletePanel;
  // In this Get and Set pair, as in those for the panel's GUI state and picture, no buffer is
  // passed, so the data has to be reached through the objects pointed to. Both halves have the
  // same type, and connecting a handler to the wrong one compiles.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnGetPanelConnectionParams;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnSetPanelConnectionParams;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnGetPanelGUIStateList;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnSetPanelGUIStateList;
  // The state list is selected by operator and group, with no account or panel involved. The Set
  // event below also takes the list by non-const reference, so its handler is able to change the
  // raiser's list.
  TEvent<void(TSiteManager* Sender, int32_t LoggedInOperatorId, const platform::Guid& GroupGuid, foundation::TGUIStateList& GUIStateList, bool& aResult)> OnGetSystemGUIStateList;
  TEvent<void(TSiteManager* Sender, int32_t LoggedInOperatorId, const platform::Guid& GroupGuid, foundation::TGUIStateList& GUIStateList, bool& aResult)> OnSetSystemGUIStateList;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnGetPanelPictureInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, bool& aResult)> OnSetPanelPictureInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, comm::TSEventDiscardedList& EventDiscardedList, bool& aResult)> OnGetPanelEventDiscardedList;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, comm::TSEventDiscardedList& EventDiscardedList, bool& aResult)> OnSetPanelEventDiscardedList;
  // Neither float is a bool&, so RaiseEvent leaves both alone. The raiser should initialise them
  // and look at the return value: with 0 and 0 set beforehand and no handler, they stay 0 and 0
  // and the call returns false.
  TEvent<void(float& Latitude, float& Longitude)> OnGetPanelTimeZone;
  TEvent<void(float Latitude, float Longitude)> OnSetPanelTimeZone;
  TEvent<void(TSiteManager* Sender, comm::TGroup* Group, bool& aResult)> OnDeleteGroup;
  TEvent<void(TSiteManager* Sender, comm::TGroup* Group, bool& aResult)> OnRenameGroup;
  TEvent<void(TSiteManager* Sender, comm::TGroup* Group, comm::TAccount* Account, bool& aResult)> OnNewAccount;
  // Deleting, purging and restoring an account are separate events of one and the same type, so
  // the compiler cannot notice when their handlers are swapped.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, bool& aResult)> OnDeleteAccount;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, bool& aResult)> OnRenameAccount;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, bool& aResult)> OnPurgeAccount;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, bool& aResult)> OnRestoreAccount;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, bool& aResult)> OnSaveAccount;
  // Account comes before Group here, the reverse of OnNewAccount. They are pointers to different
  // classes, so check the order when copying a call from one to the other.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TGroup* Group, bool& aResult)> OnChangeAccountGroup;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, bool& aResult)> OnSaveAccountLockInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, bool& aResult)> OnGetAccountLockInfo;
  // The pointer is passed by reference, so a handler can replace or null the raiser's own pointer;
  // read it again after the raise instead of using an earlier copy. canFreePanel is cleared first,
  // so with no handler the answer is that the panel may not be freed.
  TEvent<void(panel::THalvion_Panel*& HalvionPanel, comm::TPanelInfo* PanelInfo, bool& canFreePanel)> OnFreePanel;

  // ---- Selection and account status.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnSelectedPanel;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, int32_t NewStatus)> OnAccountStatusChanged;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, int32_t NewStatus)> OnAccountsStatusChanged;
  // Just one account pointer is passed, so a handler that needs the earlier values must have kept
  // them itself.
  TEvent<void(TSiteManager* Sender, comm::TAccount* NewAccountData)> OnAccountDataChanged;

  // ---- Modules and module store.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnGetModuleInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnSetModuleInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnModuleInfoChanged;
  TEvent<void(TSiteManager* Sender)> OnUpdateModuleInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo)> OnRestoreModuleInfo;
  // No is a number and is not cleared. If it was 5 and no handler is connected, it is still 5
  // afterwards, and only RaiseEvent's false return shows that nobody supplied a new one.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, uint32_t& No)> OnGetNextModuleNo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnDeleteModule;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnUndeleteModule;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnPurgeModule;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnModuleProgrammingChanged;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnGetModuleGUIState;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnSetModuleGUIState;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnGetModulePictureInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnSetModulePictureInfo;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::TModuleInfo* ModuleInfo, bool& aResult)> OnGetModuleHelpFile;
  // aResult lets the raiser tell an empty list that is a real answer from a list left empty
  // because the handler refused or was not connected.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, comm::TPanelInfo* PanelInfo, comm::TModuleInfoList& MIList, bool& aResult)> OnGetDeletedModuleInfos;
  // RaiseEvent neither empties nor rewinds the stream. Raiser and handler must agree on who sets
  // its position before the data is read.
  TEvent<void(TSiteManager* Sender, panel::TModuleInfos* ModuleInfos, foundation::TStream& DefaultDataStream, bool& aResult)> OnGetModuleDefault;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TModuleInfo* ModuleInfo, panel::TPanelModule* PanelModule)> OnModuleParamsChanged;
  // IsFactoryDefault is a bool by value, so it escapes the clearing and reaches the handler as the
  // raiser set it. Loading has no such flag: the choice is made there by raising one of the two
  // events below.
  TEvent<void(TSiteManager* Sender, panel::TPanelModule* PanelModule, bool IsFactoryDefault)> OnSaveModuleDefaultFile;
  TEvent<void(TSiteManager* Sender, panel::TPanelModule* PanelModule, bool& Result)> OnLoadModuleDefaultFile;
  TEvent<void(TSiteManager* Sender, panel::TPanelModule* PanelModule, bool& Result)> OnLoadModuleFactoryDefaultFile;

  // ---- Programming data.
  TEvent<void(TSiteManager* Sender, panel::TPanelInfos* PanelInfos, foundation::TStream& DefaultDataStream, bool& aResult)> OnGetPanelDefault;
  TEvent<void(TSiteManager* Sender, panel::TPanelInfos* PanelInfos, foundation::TStream& DefaultDataStream, bool& aResult)> OnSetPanelDefault;
  // RecordType and RecordNo are neighbours of the same type, so swapped arguments compile and ask
  // for a different record. The same holds for OnSetDataStream.
  TEvent<void(TSiteManager* Sender, panel::TObjectInfo* Info, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo, bool& aResult)> OnGetDataStream;
  TEvent<void(TSiteManager* Sender, panel::TObjectInfo* Info, panel::TDataStreamList& DSL, uint32_t RecordType, uint32_t RecordNo, bool& aResult)> OnSetDataStream;
  // No Sender is passed, and the Guid is the only key. The two streams have one type, with the
  // file's data first and the device's second; swapping them goes unnoticed by the compiler.
  TEvent<void(const platform::Guid& Guid, foundation::TStream& FileMS, foundation::TStream& DeviceMS)> OnReloadEeproms;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnDataDifferent;
  TEvent<void(TSiteManager* Sender)> OnPanelUpdate;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnValidatePanelProgramming;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnShowProgrammingHiddenSections;
  // Terminated is passed by value and serves as information for the handler. Setting it inside the
  // handler changes a local copy and does not stop the save.
  TEvent<void(TSiteManager* Sender, int32_t Step, int32_t TotalStep, bool Terminated)> OnSaveProgress;
  // RebuildRTL is cleared like any aResult, because the parameter's type decides and not its name.
  // Without a handler, or with one that only fills IDList, no rebuild is requested.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, foundation::TIntegerList& IDList, bool& RebuildRTL)> OnGetMacroUIDList;
  // VirtualMacroCount is an int32_t& and keeps the raiser's value unless the handler writes it, so
  // give it a sensible start value before raising.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, panel::THalvion_Panel* PanelRef, int32_t& VirtualMacroCount)> OnBeforeWrite;
  // The strings are references to the raiser's text. A handler that needs them after it returns
  // must copy them.
  TEvent<void(TSiteManager* Sender, int32_t ItemNum, const std::string& PanelID, const std::string& PCPassword)> OnUpdateAccountPanelIDPCPsswdAfterWrite;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnPanelRiloFileWriteFinished;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnResetAllDevicesDataToDefault;
  // The override has to be granted explicitly: the flag is false on entry, so an unassigned event
  // or a silent handler leaves it off.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, bool& OverrideOffLineProgramming)> OnPanelOverrideOffLineProgramming;

  // ---- Events and buffered events.
  TEvent<void(TSiteManager* Sender, uint32_t EventID, uint32_t EventBank)> OnSaveEventToTable;
  // EventID is signed here but unsigned in OnSaveEventToTable. A uint32_t variable does not bind
  // to int32_t&, so the raiser needs an int32_t, initialised because it is not cleared.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, int32_t Bank, int32_t& EventID)> OnGetHighestEventIDPerBank;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, int32_t& EventID, bool TableOnly)> OnGetHighestEventID;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, int32_t& EventID, bool TableOnly)> OnGetHighestBufferedEventID;
  // EventCount goes in by value, so the handler cannot report through it how many events it wrote.
  // The raiser has to work that out from the stream.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, foundation::TStream& MS, int32_t EventCount)> OnGetLastEvents;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, foundation::TStream& MS, int32_t EventCount)> OnGetLastBufferedEvents;
  // Despite the Get there is no list parameter, so a handler can leave its answer only in objects
  // such as the account or the manager.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnGetBufferedEventsRangeList;
  TEvent<void(TSiteManager* Sender, int32_t TotalBuffered)> OnSetTotalBufferedEvents;
  TEvent<void(TSiteManager* Sender, int32_t BufferedCount)> OnSetBufferedEventsCount;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnDeleteBufferedEventsRange;
  // Four int32_t values stand in a row, and the compiler does not check their order: low, high,
  // bank, delta.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, int32_t LowRange, int32_t HighRange, int32_t EvtBank, int32_t Delta)> OnAddBufferedEventsRange;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, uint32_t& EventCount)> OnGetBufferedEventRangeCount;
  // Account is an int32_t here and in OnRetrieveMissingEvents, not a TAccount pointer, so the
  // handler has to find the account from the number.
  TEvent<void(TSiteManager* Sender, int32_t Account, int32_t LowRange, int32_t HighRange, int32_t EvtBank)> OnDeleteMissingEvents;
  TEvent<void(TSiteManager* Sender, int32_t Account, int32_t LastEventID, int32_t LastEventIDFromPanel, int32_t Bank)> OnRetrieveMissingEvents;
  // Sender is the panel's TPanelInfo, so a handler written for the manager's usual first parameter
  // does not fit.
  TEvent<void(comm::TPanelInfo* Sender, int32_t IgnoredEvents)> OnIncIgnoredEventsCount;
  TEvent<void(TSiteManager* Sender)> OnAcknowledgeNoNewBufferedEvents;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnBufferEventProgressChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnBufferEventUploadFinished;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnNewBufferedEvents;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t UserNo)> OnRemoteControlSignal;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnClearAllTroublesFromEventForm;
  TEvent<void(TSiteManager* Sender)> OnPrintEvent;
  TEvent<void(TSiteManager* Sender)> OnCustomEventFilter;
  TEvent<void(TSiteManager* Sender)> OnEventDisplaySettings;
  TEvent<void(TSiteManager* Sender)> OnViewDeletedEvents;
  // No event IDs are passed. The handler must know from its own state which events are selected.
  TEvent<void(TSiteManager* Sender)> OnDeleteSelectedEvents;
  TEvent<void(TSiteManager* Sender)> OnSelectAllEvents;

  // ---- Live status.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t ZoneNo, panel::TZonesStatus ZoneStatus, bool RamStatus)> OnZoneStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t DoorNo, panel::TDoorsStatus DoorStatus, int32_t UnlockTimer)> OnDoorStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t PartitionNo, panel::TPartitionsStatus PartitionStatus)> OnPartitionStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TSupplyType SupplyType, panel::TSupplyStatus SupplyStatus, const std::string& Value)> OnSupplyStatus;
  // The status object, as in the three events below, is the raiser's own and not a copy. Changes
  // made by the handler are visible to the raiser, and a handler that wants to keep the status
  // should copy it.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TMPGMStatus& PGMStatus)> OnPGMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TMOutputStatus& OutputStatus)> OnOutputStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TMMacroStatus& MacroStatus)> OnMacroStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TMAUXStatus& AUXStatus)> OnAUXStatus;
  // The fire, exit and entry delay events have identical types, so only the member's name keeps
  // their handlers apart.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t AreaNo, panel::TDelayStatus FireDelayStatus, int32_t FireDelay)> OnAreaFireDelayChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t AreaNo, panel::TDelayStatus ExitDelayStatus, int32_t ExitDelay)> OnAreaExitDelayChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t AreaNo, panel::TDelayStatus EntryDelayStatus, int32_t EntryDelay)> OnAreaEntryDelayChanged;
  // Two times are passed with the same type, the delay first and the remaining time second.
  // Swapping 60 and 15 compiles and would report 60 left of a delay of 15.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t AreaNo, panel::TDelayStatus DelayDisarmStatus, int32_t DelayDisarm, int32_t RemainingTimeBeforeDisarm)> OnAreaDelayDisarmChanged;
  // Troubles are split over seven events, from this one to OnGlobalSystemTrblIPStatus. A listener
  // that wants them all must connect each one.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TTroublesGroup TroublesGroup)> OnGlobalSystemTrblGroupStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TTroublesSystem TroublesSystem)> OnGlobalSystemTrblSystemStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TTroublesDialer TroublesDialer)> OnGlobalSystemTrblDialerStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TTroublesModule TroublesModule)> OnGlobalSystemTrblModuleStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TTroublesBus TroublesBus)> OnGlobalSystemTrblBusStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TTroublesGSM TroublesGSM)> OnGlobalSystemTrblGSMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TTroublesIP TroublesIP)> OnGlobalSystemTrblIPStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, panel::TPanelStatus PanelStatus)> OnGlobalSystemPanelStatusEvent;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t ZoneNo, int32_t CtrlAction, int32_t CtrlError)> OnZoneControlError;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t PartitionNo, int32_t CtrlAction, int32_t CtrlError)> OnPartitionControlError;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t DoorNo, int32_t CtrlAction, int32_t CtrlError)> OnDoorControlError;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, const std::string& SerialNo, bool Locate)> OnLocateModule;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint32_t IPReceiverNo, int32_t Status, panel::TIPRRegErrorsSet RegErrorSet)> OnUpdateIPReceiverStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, platform::DateTime DT)> OnPanelDateTimeChanged;
  // The values come in pairs, Volt then mVolt, in the order AC, DC, BAT, AUX. All eight are
  // uint8_t, so a wrong order compiles, and a wider argument is cut to its low eight bits: 300
  // arrives as 44.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, uint8_t ACVolt, uint8_t ACmVolt, uint8_t DCVolt, uint8_t DCmVolt, uint8_t BATVolt, uint8_t BATmVolt, uint8_t AUXVolt, uint8_t AUXmVolt)> OnPanelSupplyChanged;
  TEvent<void(TSiteManager* Sender)> OnEmptyPanelDetected;
  TEvent<void(TSiteManager* Sender)> OnAfterProcessBlockCnt;
  // This and the other RAM status events below carry no status value, just the panel, so the
  // handler has to fetch the state itself.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnZoneRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnDoorRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnAreaRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnPGMRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnAUXRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnGlobalSystemRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnModuleRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnVirtualInputRAMStatus;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnRAMStatusQueryFinished;
  TEvent<void(TSiteManager* Sender, netmsg::TPSPersistent* ChangedObject)> OnRCSNotificationEvent;

  // ---- Modules on the bus.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TModuleStatus& ModuleStatus)> OnNewModuleDetected;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TModuleStatus& ModuleStatus)> OnModuleDeleted;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TModuleStatus& ModuleStatus)> OnModuleProgressChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TPanelWriteProgressionStatus& PanelWriteProgressionStatus)> OnPanelProgressChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TModuleStatusList& MSL)> OnModuleListUploadFinished;
  TEvent<void(TSiteManager* Sender, panel::TModuleInfo* ModuleInfo, panel::TPanelModule* PanelModule)> OnModuleReadFinished;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TModuleStatus& ModuleStatus, monitoring::TModuleProgrammmingStatus ModuleProgrammmingStatus)> OnModuleProgrammingStatusChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, monitoring::TModuleStatusList& MSL)> OnConnectionCompleted;

  // ---- Connection and communication.
  TEvent<void(TSiteManager* Sender, foundation::TIntegerList& IDList, int32_t IDStatus, int32_t ProgressValue, int32_t ProgressMax, foundation::HRESULT ResultCode, uint32_t JobID)> OnComStatusChanged;
  // The type is the same as that of OnComStatusChanged. A handler that turns ProgressValue and
  // ProgressMax into a percentage must guard against a maximum of zero, which the signature does
  // not rule out.
  TEvent<void(TSiteManager* Sender, foundation::TIntegerList& IDList, int32_t IDStatus, int32_t ProgressValue, int32_t ProgressMax, foundation::HRESULT ResultCode, uint32_t JobID)> OnAccountComStatusChanged;
  TEvent<void(TSiteManager* Sender, uint32_t JobID, foundation::TStream& MS)> OnComStatusProgress;
  TEvent<void(TSiteManager* Sender, uint32_t JobID, foundation::TStream& MS)> OnAccountComStatusProgress;
  TEvent<void(TSiteManager* Sender, uint32_t JobID, uint32_t Tag, foundation::HRESULT MsgResultCode, uint32_t OptionalData)> OnComStatusProgressEx;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, int32_t ByteCount)> OnRxStatusChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, int32_t ByteCount)> OnTxStatusChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnPacketRetry;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnHeartBeat;
  TEvent<void(TSiteManager* Sender, int32_t MessageCenter)> OnHNPNotification;
  TEvent<void(TSiteManager* Sender, uint32_t ConnectionJobID)> OnUpdateConnectionJobId;
  TEvent<void(TSiteManager* Sender, int32_t Step, foundation::HRESULT StepResult, const std::string& AString)> OnGetModemConnectProgress;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnPanelAutoDetectCompleted;
  // CanConnect is cleared although it stands in the middle of the list, since each parameter is
  // tested by type. A raiser that starts it at true still gets false when no handler is connected.
  // The file's and device's serial numbers and product IDs come in pairs, file first, for the
  // handler to compare.
  TEvent<void(TSiteManager* Sender, const std::string& FileSerialNo, const std::string& DeviceSerialNo, uint16_t FileProductID, uint16_t DeviceProductID, bool& CanConnect, uint16_t Version, uint16_t Revision)> OnPanelDetected;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, const std::string& SerialNo)> OnPanelSerialNoChanged;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo)> OnSessionTokenStatusChanged;
  TEvent<void(TSiteManager* Sender, uint32_t JobID)> OnJobDone;
  TEvent<void(TSiteManager* Sender, uint32_t JobID)> OnJobChangedUpdateProgression;
  TEvent<void(TSiteManager* Sender, uint32_t JobID)> OnJobCompletedInitSender;
  TEvent<void(TSiteManager* Sender, uint32_t JobID)> OnWriteJobCompleted;
  TEvent<void(TSiteManager* Sender)> OnReadWriteDataCompleted;
  // EnableButton is a plain bool and therefore arrives unchanged; as a bool& it would read false
  // on every raise.
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, bool EnableButton)> OnUpdateUploadButton;
  TEvent<void(TSiteManager* Sender, comm::TPanelInfo* PanelInfo, bool EnableButton)> OnUpdateDownloadButton;
  TEvent<void(TSiteManager* Sender, foundation::TStream& MS)> OnLocateIPModule;
  // The message, like those of the four events below, is passed by non-const reference, so what a
  // handler writes into it is seen by the raiser.
  TEvent<void(TSiteManager* Sender, netmsg::TNXQueryDNSMessage& NxMsg)> OnQueryDNS;
  TEvent<void(TSiteManager* Sender, netmsg::TNXIPConfigMessage& NxMsg)> OnQueryIPConfig;
  TEvent<void(TSiteManager* Sender, netmsg::TNXLocaraRegisterMessage& NxMsg)> OnLocaraRegister;
  TEvent<void(TSiteManager* Sender, netmsg::TNXDebugSocketMessage& NxMsg)> OnDebugSocket;
  TEvent<void(TSiteManager* Sender, netmsg::TNXDebugChannelMessage& NxMsg)> OnDebugChannel;
  TEvent<void(TSiteManager* Sender)> OnIPRRegistrationRequestSent;
  TEvent<void(TSiteManager* Sender)> OnSMSRegistrationRequestSent;
  TEvent<void(TSiteManager* Sender, foundation::HRESULT ResultCode)> OnSystemRebootStatus;
  TEvent<void(TSiteManager* Sender, foundation::HRESULT ResultCode)> OnSystemResetStatus;
  TEvent<void(TSiteManager* Sender, foundation::HRESULT ResultCode)> OnForceReceiverRegisterStatus;
  TEvent<void(TSiteManager* Sender)> OnOpenModuleSheetVersionAquired;
  // RequestResult and ResultCode are separate values, and a handler should look at both. The first
  // is an alias of uint8_t, so the compiler does not limit it to known replies; allow for an
  // unexpected byte.
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, TFirmwareUpdateRequestResult RequestResult, foundation::HRESULT ResultCode)> OnRequestToStartFirmwareUpgrade;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, foundation::HRESULT ResultCode)> OnCancelFirmwareUpgrade;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account, uint16_t InstallerAuthorizationTimer)> OnFirmwareUpgradeAuthorization;

  // ---- Batch and scheduled tasks.
  TEvent<void(TSiteManager* Sender, TScheduledTaskList& ScheduledTaskList)> OnVerifyDueSchedules;
  // lResult follows the same rule as aResult: false on entry, so a delay needs a handler that sets
  // it to true.
  TEvent<void(TSiteManager* Sender, bool& lResult)> OnDelayScheduledOperationOnAccountConnected;
  // The account's Guid is the only identifier passed, with no task number. The handler has to find
  // the stored task from it and, where needed, from Time.
  TEvent<void(TSiteManager* Sender, const platform::Guid& AccountGuid, uint32_t Status, platform::DateTime Time)> OnUpdateDBScheduledTaskStatus;
  TEvent<void(TSiteManager* Sender, const platform::Guid& AccountGuid, platform::DateTime Time)> OnUpdateDBBatchTaskStatus;

  // ---- Published, raised by nothing yet.
  TEvent<void(TSiteManager* Sender)> OnBusModulesListUpdated;
  // Like OnReloadEeproms, this signature has a Guid where others have Sender. The list is passed
  // by reference, and RaiseEvent would not empty it first.
  TEvent<void(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList)> OnReloadDataStream;
  TEvent<void(TSiteManager* Sender, const std::string& NewText)> OnSMUpdateWaitProgress;
  TEvent<void(TSiteManager* Sender, comm::TAccount* Account)> OnUpdateBufferedEventsRange;
};

}  // namespace sites
