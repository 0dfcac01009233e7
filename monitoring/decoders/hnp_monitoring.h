// The base of every status decoder fed with the maker's network-protocol messages
// (THNPMonitoring). It adds no data to the status model: it adds the decoders' catalogue,
// small virtual steps (one per record item, per kind of change, per event group and per
// notification) that a family decoder implements for the paths it has. An entry a family
// does not implement raises EAbstractError when called: a call that no path of the running
// decoder should make is a programming error, never a silent no-op.
#pragma once

#include "comm/events/custom_event.h"
#include "comm/events/event_params.h"
#include "comm/events/notify_messages.h"
#include "monitoring/model/monitoring.h"
#include "netmsg/custom_message.h"
#include "netmsg/pid0007_messages.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace monitoring {

// The data bytes of one record item (or of one status block).
using TItemData = std::span<const uint8_t>;

// Result codes of the catalogue besides 0, 1 and E_FAIL.
inline constexpr HRESULT E_ZONE_RANGE = static_cast<HRESULT>(0x80005006u);          // 1..ZoneCount
inline constexpr HRESULT E_DOOR_RANGE = static_cast<HRESULT>(0x80005007u);          // 1..DoorCount
inline constexpr HRESULT E_AREA_RANGE = static_cast<HRESULT>(0x80005008u);          // 1..AreaCount
inline constexpr HRESULT E_MODULE_RANGE = static_cast<HRESULT>(0x80005009u);        // bus address 1..511
inline constexpr HRESULT E_VIRTUAL_INPUT_RANGE = static_cast<HRESULT>(0x8000500Au); // 1..VirtualInputCount
inline constexpr HRESULT E_BUS_ADDRESS_RANGE = static_cast<HRESULT>(0x8000500Bu);   // PGM or AUX bus 512 up

// Our bounds on what outside bytes can make the model grow by: module statuses in Modules
// (the sizing's 511 included) and items made on demand per list (PGMs, AUX outputs,
// outputs, macros). A change past a bound is refused with E_FAIL.
inline constexpr int kMaxModuleStatuses = 1024;
inline constexpr int kMaxItemsMadeOnDemand = 4096;

class THNPMonitoring : public TMonitoring {
  NX_CLASS(THNPMonitoring, TMonitoring)
 public:
  // ---- the catalogue, in the order of the virtual table ----
  virtual void RecordParsed(const netmsg::TNXCustomMessage& Msg);
  virtual void EventParsed(comm::TNXCustomEvent& Event, bool Buffered);
  virtual void ParseModuleIdentity(TModuleStatus& Module, TItemData Data);
  virtual void ParseModuleLabel(TModuleStatus& Module, TItemData Data);
  virtual void ParseModuleLocation(TModuleStatus& Module, TItemData Data);
  virtual void ParseModuleState(TModuleStatus& Module, TItemData Data);
  virtual HRESULT ParseModuleAUX(TModuleStatus& Module, TItemData Data);
  virtual void ParseModuleRecord(TModuleStatus& Module, const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ChangeZoneStatus(const panel::TZonesStatus& Members, uint32_t ZoneNo, bool RamStatus, bool Remove);
  virtual HRESULT SetZoneAreaNo(uint32_t AreaNo, uint32_t ZoneNo);
  virtual HRESULT ChangeVirtualInputStatus(panel::TVirtualInputsStatus Members, uint32_t VirtualInputNo, bool Remove);
  virtual HRESULT ChangePGMStatus(panel::TPGMsStatus Members, uint32_t PGMNo, uint32_t BusAddress, bool Remove);
  virtual HRESULT ParseOutputData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem);
  virtual HRESULT ParseOutputExData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem);
  virtual HRESULT ParseMacroData(comm::TNXCustomEvent& Event, TItemData Data, bool Clone, bool UpdateItem);
  virtual HRESULT ChangeAUXStatus(panel::TAUXsStatus Members, uint32_t AUXNo, uint32_t BusAddress, bool Remove);
  virtual HRESULT ChangeDoorStatus(panel::TDoorsStatus Members, uint32_t DoorNo, bool Remove);
  virtual HRESULT ChangeAreaStatus(const panel::TPartitionsStatus& Members, uint32_t AreaNo, bool Remove);
  virtual HRESULT HandleAreaSpecialArming(uint16_t SubGroup, uint32_t AreaNo);
  virtual HRESULT HandleAreaArming(uint16_t SubGroup, uint32_t AreaNo);
  virtual HRESULT HandleAreaDisarming(uint16_t SubGroup, uint32_t AreaNo);
  virtual HRESULT HandleAreaSpecialAlarm(uint16_t SubGroup, uint32_t AreaNo);
  virtual HRESULT StartExitDelay(uint32_t AreaNo, int32_t Seconds);
  virtual HRESULT StartEntryDelay(uint32_t AreaNo, int32_t Seconds);
  virtual HRESULT StartFireDelay(uint32_t AreaNo, int32_t Seconds);
  virtual HRESULT ClearAreaZoneBypass(uint32_t AreaNo);
  virtual HRESULT SetSupplyVoltage(panel::TSupplyType SupplyType, uint8_t Volts, uint8_t Hundredths);
  virtual HRESULT ParseModuleList(const netmsg::TPersistent& Msg);
  virtual HRESULT ParseProgrammedModules(const netmsg::TPersistent& Msg);
  virtual void GetModuleStatus(TModuleStatus*& Module, int32_t BusAddress, const netmsg::TPersistent* Msg);
  virtual void ChangeModuleTroubles(TModuleStatus& Module, const panel::TTroublesModule& Members, bool Remove);
  virtual HRESULT AddModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress);
  virtual HRESULT RemoveModuleTrouble(uint32_t TroubleCode, uint32_t BusAddress);
  virtual HRESULT HandleModuleDetected(uint32_t BusAddress, int32_t ModuleID, const std::string& SerialNo);
  virtual HRESULT HandleModuleRemoved(uint32_t BusAddress);
  virtual HRESULT ParseRAMStatus(const netmsg::TPersistent& Msg);
  virtual HRESULT ParseZoneRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParseVirtualInputRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParsePGMRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParseDoorRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParseAreaRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParseModulesRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParseSystemOptionsRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParseHardwareSettingsRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT ParseFastRefreshRecord(const netmsg::TNXPID0007_Message& Msg);
  virtual HRESULT HandleZoneEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT HandlePGMEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleAUXEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleEventGroup192(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleProgressNotify(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleInstallerTestNotify(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleControlErrorNotify(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleModuleModeNotify(comm::TNXCustomEvent& Event);
  virtual HRESULT SpareOperationA();
  virtual HRESULT HandleDoorEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleAreaEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleModuleEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT SpareOperationB();
  virtual HRESULT DispatchEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleIPEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT ParseEventRecords(const netmsg::TNXCustomMessage& Msg);
  virtual bool CreateEventParam(uint16_t ParamType, TItemData Data, std::unique_ptr<comm::TNXCustomParam>& Param,
                                uint32_t Count);
  virtual bool IsEventDiscarded(comm::TNXCustomEvent& Event);
  virtual bool IsDuplicateEvent(comm::TNXCustomEvent& Event);
  virtual void HandleParseError(const netmsg::TPersistent* Msg, HRESULT Result);
  virtual void CopyEventHeader(comm::TNXCustomNotifyMSg& Notify, const comm::TNXCustomEvent& Event);
  virtual HRESULT SetModuleWriteProgress(comm::TNXCustomEvent& Event);
  virtual HRESULT SetModuleWriteProgressOK(comm::TNXCustomEvent& Event);
  virtual HRESULT SetModuleWriteProgressFailed(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleAreaControlError(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleZoneControlError(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleDoorControlError(comm::TNXCustomEvent& Event);
  virtual HRESULT HandleRemoteControlNotify(comm::TNXCustomEvent& Event);
  virtual HRESULT IsOtherSessionEvent(comm::TNXCustomEvent& Event);
  virtual HRESULT DispatchNotify(comm::TNXCustomEvent& Event);

 protected:
  // Holds DataType in ParsingDataType while a message is parsed and sets it back to 0 on
  // every way out; a bound reached during the message is logged once.
  class TParsing {
   public:
    TParsing(THNPMonitoring& model, uint32_t DataType);
    ~TParsing();
    TParsing(const TParsing&) = delete;
    TParsing& operator=(const TParsing&) = delete;

   private:
    THNPMonitoring& model_;
  };

  // A new module status added to Modules; none past kMaxModuleStatuses.
  TModuleStatus* AddModuleStatus(std::unique_ptr<TModuleStatus> Module);
  // A new item added to a list whose items are made on demand; none past
  // kMaxItemsMadeOnDemand.
  template <class List, class Item>
  Item* AddItemMadeOnDemand(List& list, std::unique_ptr<Item> item, const char* what) {
    if (list.Count() >= kMaxItemsMadeOnDemand) {
      ReportBoundReached(what);
      return nullptr;
    }
    Item* raw = item.get();
    list.Add(std::move(item));
    return raw;
  }
  // One log line per message parsed (or, outside Parse, until the next message).
  void ReportBoundReached(const char* what);

 private:
  bool boundReported_ = false;
};

}  // namespace monitoring
