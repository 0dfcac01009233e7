// The status decoder of the Solvanta record-based panels (THNPMonitoringSolvanta): sizes
// the model for the family and turns the panel's status records, module lists, registered
// module records, output and macro refresh results and event messages into changes of it.
#pragma once

#include "monitoring/decoders/hnp_monitoring.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0025_messages.h"

#include <array>

namespace monitoring {

class THNPMonitoringSolvanta : public THNPMonitoring {
  NX_CLASS(THNPMonitoringSolvanta, THNPMonitoring)
 public:
  // 384 zones, 64 virtual inputs, 5 PGMs, 64 doors, 32 areas, 511 modules and the four
  // supplies AC, DC, battery and AUX in that order.
  void Create() override;
  // By DataType: 2 the module list, 4 the RAM status, 32 the registered modules; anything
  // else, and any path that raised, answers 1 (not handled). A message left not handled
  // that is an event message goes to the event parser of ComProtocol (1 or 2).
  HRESULT Parse(const netmsg::TPersistent* NXMsg, uint32_t DataType) override;

  // ---- the catalogue entries of the status paths ----
  // A hook after each record of a RAM-status batch and each module record; nothing here.
  void RecordParsed(const netmsg::TNXCustomMessage& Msg) override;
  void ParseModuleIdentity(TModuleStatus& Module, TItemData Data) override;
  void ParseModuleLabel(TModuleStatus& Module, TItemData Data) override;
  void ParseModuleLocation(TModuleStatus& Module, TItemData Data) override;
  // At least 7 bytes, else nothing changes. Trouble flags only add.
  void ParseModuleState(TModuleStatus& Module, TItemData Data) override;
  HRESULT ParseModuleAUX(TModuleStatus& Module, TItemData Data) override;
  void ParseModuleRecord(TModuleStatus& Module, const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ChangeZoneStatus(const panel::TZonesStatus& Members, uint32_t ZoneNo, bool RamStatus, bool Remove) override;
  HRESULT SetZoneAreaNo(uint32_t AreaNo, uint32_t ZoneNo) override;
  HRESULT ChangeVirtualInputStatus(panel::TVirtualInputsStatus Members, uint32_t VirtualInputNo, bool Remove) override;
  HRESULT ChangePGMStatus(panel::TPGMsStatus Members, uint32_t PGMNo, uint32_t BusAddress, bool Remove) override;
  HRESULT ChangeAUXStatus(panel::TAUXsStatus Members, uint32_t AUXNo, uint32_t BusAddress, bool Remove) override;
  HRESULT ChangeDoorStatus(panel::TDoorsStatus Members, uint32_t DoorNo, bool Remove) override;
  HRESULT ChangeAreaStatus(const panel::TPartitionsStatus& Members, uint32_t AreaNo, bool Remove) override;
  HRESULT StartExitDelay(uint32_t AreaNo, int32_t Seconds) override;
  HRESULT StartEntryDelay(uint32_t AreaNo, int32_t Seconds) override;
  HRESULT StartFireDelay(uint32_t AreaNo, int32_t Seconds) override;
  HRESULT ClearAreaZoneBypass(uint32_t AreaNo) override;
  HRESULT SetSupplyVoltage(panel::TSupplyType SupplyType, uint8_t Volts, uint8_t Hundredths) override;
  HRESULT ParseModuleList(const netmsg::TPersistent& Msg) override;
  HRESULT ParseProgrammedModules(const netmsg::TPersistent& Msg) override;
  // None for a bus address outside 0..511 (or when Modules is full).
  void GetModuleStatus(TModuleStatus*& Module, int32_t BusAddress, const netmsg::TPersistent* Msg) override;
  void ChangeModuleTroubles(TModuleStatus& Module, const panel::TTroublesModule& Members, bool Remove) override;
  HRESULT HandleModuleDetected(uint32_t BusAddress, int32_t ModuleID, const std::string& SerialNo) override;
  HRESULT HandleModuleRemoved(uint32_t BusAddress) override;
  HRESULT ParseRAMStatus(const netmsg::TPersistent& Msg) override;
  HRESULT ParseZoneRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParseVirtualInputRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParsePGMRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParseDoorRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParseAreaRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParseModulesRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParseSystemOptionsRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParseHardwareSettingsRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT ParseFastRefreshRecord(const netmsg::TNXPID0007_Message& Msg) override;
  HRESULT SpareOperationA() override;
  HRESULT SpareOperationB() override;
  void HandleParseError(const netmsg::TPersistent* Msg, HRESULT Result) override;

  // ---- the catalogue entries of the event paths ----
  // A hook for each event turned out of a record; nothing here.
  void EventParsed(comm::TNXCustomEvent& Event, bool Buffered) override;
  // One status block of a home-automation event (10, 14 and 12 bytes).
  HRESULT ParseOutputData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem) override;
  HRESULT ParseOutputExData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem) override;
  HRESULT ParseMacroData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem) override;
  HRESULT HandleAreaSpecialArming(uint16_t SubGroup, uint32_t AreaNo) override;
  HRESULT HandleAreaArming(uint16_t SubGroup, uint32_t AreaNo) override;
  HRESULT HandleAreaDisarming(uint16_t SubGroup, uint32_t AreaNo) override;
  HRESULT HandleAreaSpecialAlarm(uint16_t SubGroup, uint32_t AreaNo) override;
  HRESULT AddModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress) override;
  HRESULT RemoveModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress) override;
  HRESULT HandleZoneEvent(comm::TNXCustomEvent& Event) override;
  HRESULT HandlePGMEvent(comm::TNXCustomEvent& Event) override;
  HRESULT HandleAUXEvent(comm::TNXCustomEvent& Event) override;
  HRESULT HandleEventGroup192(comm::TNXCustomEvent& Event) override;
  HRESULT HandleProgressNotify(comm::TNXCustomEvent& Event) override;
  HRESULT HandleInstallerTestNotify(comm::TNXCustomEvent& Event) override;
  HRESULT HandleControlErrorNotify(comm::TNXCustomEvent& Event) override;
  HRESULT HandleModuleModeNotify(comm::TNXCustomEvent& Event) override;
  HRESULT HandleDoorEvent(comm::TNXCustomEvent& Event) override;
  HRESULT HandleAreaEvent(comm::TNXCustomEvent& Event) override;
  HRESULT HandleModuleEvent(comm::TNXCustomEvent& Event) override;
  // Runs every handler of the event's group; always 1.
  HRESULT DispatchEvent(comm::TNXCustomEvent& Event) override;
  HRESULT HandleIPEvent(comm::TNXCustomEvent& Event) override;
  // An event message of protocol version 1.
  HRESULT ParseEventRecords(const netmsg::TNXCustomMessage& Msg) override;
  bool CreateEventParam(uint16_t ParamType, TItemData Data, std::unique_ptr<comm::TNXCustomParam>& Param,
                        uint32_t Count) override;
  bool IsEventDiscarded(comm::TNXCustomEvent& Event) override;
  void CopyEventHeader(comm::TNXCustomNotifyMSg& Notify, const comm::TNXCustomEvent& Event) override;
  HRESULT SetModuleWriteProgressFailed(comm::TNXCustomEvent& Event) override;
  HRESULT HandleAreaControlError(comm::TNXCustomEvent& Event) override;
  HRESULT HandleZoneControlError(comm::TNXCustomEvent& Event) override;
  HRESULT HandleDoorControlError(comm::TNXCustomEvent& Event) override;
  HRESULT HandleRemoteControlNotify(comm::TNXCustomEvent& Event) override;
  HRESULT IsOtherSessionEvent(comm::TNXCustomEvent& Event) override;
  HRESULT DispatchNotify(comm::TNXCustomEvent& Event) override;

  // Module record item 5.
  virtual void ParseModuleID(TModuleStatus& Module, TItemData Data);
  // The output, extended output and macro blocks of a home-automation event, at most
  // kMaxStatusBlocksPerEvent of them; every block after the first goes to a copy of the
  // event appended to its list.
  virtual HRESULT ParseOutputMacroData(comm::TNXCustomEvent& Event, bool UpdateItems);

  // Status blocks of one event that are applied; further ones stay in the event unread.
  static constexpr int kMaxStatusBlocksPerEvent = 32;
  // The most ignored events raised at once for one message.
  static constexpr uint32_t kMaxIgnoredEventsRaised = 0x7FFFFFFF;

 private:
  // What one event message gathers while it is parsed and reports once it is done: the
  // ignored events and, per bank, the rise of the panel's latest event id.
  struct TEventMessageTally {
    uint64_t IgnoredEvents = 0;
    struct TBankRise {
      bool Risen = false;
      uint32_t From = 0, To = 0;
    };
    std::array<TBankRise, 8> Rises{};
  };
  HRESULT ParseEventRecordsV2(const netmsg::TNXPID0003_Message& Msg);
  void WalkEventRecordsV1(const netmsg::TNXPID0003_Message& Msg, TEventMessageTally& Tally, HRESULT& Result);
  void WalkEventRecordsV2(const netmsg::TNXPID0003_Message& Msg, TEventMessageTally& Tally, HRESULT& Result);
  using TEventWalk = void (THNPMonitoringSolvanta::*)(const netmsg::TNXPID0003_Message&, TEventMessageTally&,
                                                       HRESULT&);
  HRESULT WalkEventMessage(const netmsg::TNXPID0003_Message& Msg, TEventWalk Walk);
  void FinishEventMessage(const TEventMessageTally& Tally);
  // Files a notification filled from the event and announces it; E_FAIL when that raised.
  HRESULT FileNotification(std::unique_ptr<comm::TNXCustomNotifyMSg> Notify, const comm::TNXCustomEvent& Event);
  // The bus address an event names: parameter 27 in version 1, the module of parameter 80
  // in version 2.
  uint32_t EventBusAddress(const comm::TNXCustomEvent& Event) const;
  HRESULT ChangeModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress, bool Remove);
  HRESULT SetModuleProgress(comm::TNXCustomEvent& Event, bool Failed);
  // A live group-221 event: its zone bitmap turned into zone changes and group 0 and 1
  // events; the event itself leaves its list.
  void ExpandZoneBitmap(comm::TNXCustomEvent& Event);
  template <class Item>
  HRESULT StatusBlock(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem, uint16_t ParamType);

  template <class Item, class List, class Set>
  HRESULT ChangeItemOnBus(List& Items, Item* Found, uint32_t No, uint32_t BusAddress, Set Members, bool Remove,
                          const char* What);
  HRESULT StartDelay(uint32_t AreaNo, int32_t Seconds, panel::TDelayStatus TMAreaStatus::*Status,
                     void (TMAreaStatus::*SetDelay)(int32_t));
  template <class Item, class List>
  Item* RefreshItem(List& Items, Item* Found, int32_t ModuleID, int32_t Item::*KeyField, int32_t Key,
                    const netmsg::TNXMemoryStream& Block, const char* What);
  HRESULT ParseRegisteredModules(const netmsg::TPersistent& Msg);
  void ParseOutputRefresh(const netmsg::TNXPID0025_OutputStatusRefreshAllResults& Results);
  void ParseMacroRefresh(const netmsg::TNXPID0025_MacroStatusRefreshAllResults& Results);
  // Seconds between PanelDateTime and that month's day and time; 0 when it is no date.
  int32_t TimeDiff(uint16_t Day, uint16_t Hour, uint16_t Minute, uint16_t Second) const;

  // The status block an output or macro item is given, its room kept from block to block.
  netmsg::TNXMemoryStream blockScratch_;
};

}  // namespace monitoring
