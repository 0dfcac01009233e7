// The status decoder of the Solvanta record-based panels (THNPMonitoringSolvanta): sizes
// the model for the family and turns the panel's status records, module lists, registered
// module records and output and macro refresh results into changes of it.
#pragma once

#include "monitoring/decoders/hnp_monitoring.h"
#include "netmsg/pid0025_messages.h"

namespace monitoring {

class THNPMonitoringSolvanta : public THNPMonitoring {
  NX_CLASS(THNPMonitoringSolvanta, THNPMonitoring)
 public:
  // 384 zones, 64 virtual inputs, 5 PGMs, 64 doors, 32 areas, 511 modules and the four
  // supplies AC, DC, battery and AUX in that order.
  void Create() override;
  // By DataType: 2 the module list, 4 the RAM status, 32 the registered modules; anything
  // else, and any path that raised, answers 1 (not handled). Event messages are not decoded
  // here and answer 1.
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

  // Module record item 5.
  virtual void ParseModuleID(TModuleStatus& Module, TItemData Data);

 private:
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
};

}  // namespace monitoring
