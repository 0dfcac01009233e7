// The live record of one bus module of the connected panel and the list that holds them.
#pragma once

#include "monitoring/model/status_items.h"

#include <string>

namespace monitoring {

enum class TModuleProgrammmingStatus : uint8_t {
  mpsNone, mpsFileAlreadyOpen, mpsBeginStarting, mpsBeginStarted, mpsBeginStartFailed, mpsEndFinishing,
  mpsEndFinished, mpsEndFinishFailed,
};

class TModuleStatus : public TMStatusItem {
  NX_CLASS(TModuleStatus, netmsg::TPSPersistent)
 public:
  TModuleStatus() { status_.Include(panel::TModule_Status::msNotAssigned); }
  uint32_t ProtocolVersion = 0, ProtocolRevision = 0, ProductID = 0;
  int32_t ModuleID = -1;
  int32_t ModelID = 0;
  int32_t BusAddress = -1;
  std::string SerialNo;
  uint32_t HardwareVersion = 0, HardwareRevision = 0;
  uint32_t ModuleVersion = 0, ModuleRevision = 0, ModuleBuild = 0;
  uint32_t BootVersion = 0, BootRevision = 0, BootBuild = 0;
  uint32_t Processor2Version = 0, Processor2Revision = 0, Processor2SubRevision = 0;
  int32_t ModuleVoltageStatus() const { return voltageStatus_; }
  void SetModuleVoltageStatus(int32_t value);
  double ModuleVoltage = 0.0;
  std::string ModuleName, ModuleLabel, ModuleLocation;
  bool Programmed = false, ProgrammingChanged = false, FileStatusUploaded = false;
  bool PanelIsSendingDataToModule = false;
  int32_t BytesSent = 0, TobalBytesToSend = 0;
  bool ProgressionFailed = false, VersionAcquired = false, NeedToRecreatePanelModule = false;
  uint32_t FirmwareUpdateProgress() const { return firmwareProgress_; }
  void SetFirmwareUpdateProgress(uint32_t value);
  uint8_t FirmwareFamilyID = 0, FirmwareProductID = 0;
  std::string MacAddress = "00-00-00-00-00-00";

  const panel::TModulesStatus& Status() const { return status_; }
  // When different: stores, sets ModuleVoltage from msACTrouble and, unless the module is
  // being deleted, reports.
  void SetStatus(const panel::TModulesStatus& value);
  const panel::TTroublesModule& TroublesModule() const { return troubles_; }
  // When different: stores and, unless the module is being deleted, moves Status to
  // {msMissing} on a bus fault or {msOK} otherwise and reports.
  void SetTroublesModule(const panel::TTroublesModule& value);
  TModuleProgrammmingStatus ProgrammingStatus = TModuleProgrammmingStatus::mpsNone;
  void NotifyVersionAcquired() { Report(); }
  void NotifyModuleProgressChanged();
  // msOK and no upgrade running.
  bool ReadyToUpgrade() const;
  // From another module: every field, both sets with their mirrors; nothing is reported.
  void Assign(const netmsg::TPersistent& source) override;
  void AssignData(const netmsg::TPersistent& source) override;
  // Class name, properties, class name again, the trouble mirror, the status mirror; read
  // and written with the streaming flag set, so nothing is reported meanwhile.
  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;
  const TBitMirror& StatusMirror() const { return statusMirror_; }
  const TBitMirror& TroublesMirror() const { return troublesMirror_; }

 private:
  void Report();
  bool streaming_ = false;
  int32_t voltageStatus_ = -1;
  uint32_t firmwareProgress_ = 0;
  TBitMirror statusMirror_ = TBitMirror(65);
  TBitMirror troublesMirror_ = TBitMirror(33);
  panel::TModulesStatus status_;
  panel::TTroublesModule troubles_;
};

class TModuleStatusList : public TMStatusList<TModuleStatus, TListCopy::Copies> {
  NX_CLASS(TModuleStatusList, netmsg::TPSPersistent)
 public:
  using TMStatusList::TMStatusList;
  // Among the modules at that bus address the first with msOK, else the last of them.
  TModuleStatus* GetModule(int32_t aBusAddress) const;
  TModuleStatus* GetModuleByID(int32_t ModuleID) const;
  TModuleStatus* GetModule(const std::string& SerialNo) const;
  // As by serial number, skipping modules at bus address 0 and those still msNotAssigned.
  TModuleStatus* GetModuleEx(const std::string& SerialNo) const;
};

}  // namespace monitoring
