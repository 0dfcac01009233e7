/*
 * Keeps the live state of one bus module and tells the monitoring model when it changes. A setter
 * ignores an equal value, stores a new one and goes through Report, which reaches the owner only
 * while the module is not being streamed or assigned. The trouble and status sets each have a
 * mirror that their setters rebuild; the mirrors go into the stream, and reading refills the sets
 * from them. The list searches its modules by ID, serial number or bus address and gives nullptr
 * when none fits.
 */
#include "monitoring/model/module_status.h"

#include "monitoring/model/monitoring.h"

namespace monitoring {

// The two sets and ProgrammingStatus are not listed here: Write_Data carries the sets as mirrors,
// while ProgrammingStatus is carried over by AssignData alone.
NX_DEFINE_CLASS(TModuleStatus, NX_PROP(ProtocolVersion), NX_PROP(ProtocolRevision), NX_PROP(ProductID),
                NX_PROP(ModuleID), NX_PROP(ModelID), NX_PROP(BusAddress), NX_PROP(SerialNo),
                NX_PROP(HardwareVersion), NX_PROP(HardwareRevision), NX_PROP(ModuleVersion),
                NX_PROP(ModuleRevision), NX_PROP(ModuleBuild), NX_PROP(BootVersion), NX_PROP(BootRevision),
                NX_PROP(BootBuild), NX_PROP(Processor2Version), NX_PROP(Processor2Revision),
                NX_PROP(Processor2SubRevision),
                NX_PROP_RW(ModuleVoltageStatus, ModuleVoltageStatus, SetModuleVoltageStatus),
                NX_PROP(ModuleVoltage), NX_PROP(ModuleName), NX_PROP(ModuleLabel), NX_PROP(ModuleLocation),
                NX_PROP(Programmed), NX_PROP(ProgrammingChanged), NX_PROP(FileStatusUploaded),
                NX_PROP(PanelIsSendingDataToModule), NX_PROP(BytesSent), NX_PROP(TobalBytesToSend),
                NX_PROP(ProgressionFailed), NX_PROP(VersionAcquired), NX_PROP(NeedToRecreatePanelModule),
                NX_PROP_RW(FirmwareUpdateProgress, FirmwareUpdateProgress, SetFirmwareUpdateProgress),
                NX_PROP(FirmwareFamilyID), NX_PROP(FirmwareProductID), NX_PROP(MacAddress))
NX_DEFINE_CLASS(TModuleStatusList)

void TModuleStatus::SetModuleVoltageStatus(int32_t value) {
  if (value == voltageStatus_) return;
  voltageStatus_ = value;
  Report();
}

void TModuleStatus::SetFirmwareUpdateProgress(uint32_t value) {
  if (value == firmwareProgress_) return;
  firmwareProgress_ = value;
  Report();
}

namespace {

// Holds the flag up for one scope, so it also comes down when the guarded work throws. The
// destructor clears it instead of restoring the earlier value, so two guards on the same flag must
// not nest.
struct TStreamingFlag {
  explicit TStreamingFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~TStreamingFlag() { flag_ = false; }
  bool& flag_;
};

}  // namespace

void TModuleStatus::Report() {
  if (Owner() && !streaming_) Owner()->DoModuleStatusChanged(*this);
}

void TModuleStatus::SetStatus(const panel::TModulesStatus& value) {
  if (value == status_) return;
  status_ = value;
  RebuildMirror(statusMirror_, status_, panel::kModule_StatusCount);
  // Derived before Report, since the hook gets this very object and may read the voltage at once.
  ModuleVoltage = status_.Contains(panel::TModule_Status::msACTrouble) ? 2.0 : 0.0;
  if (!status_.Contains(panel::TModule_Status::msToDelete)) Report();
}

void TModuleStatus::SetTroublesModule(const panel::TTroublesModule& value) {
  if (value == troubles_) return;
  troubles_ = value;
  RebuildMirror(troublesMirror_, troubles_, panel::kTroubleModuleCount);
  if (status_.Contains(panel::TModule_Status::msToDelete)) return;
  // The new status replaces the whole set, so its other members drop out. When a bus fault appears
  // on {msOK}, SetStatus reports and the call below reports again; with another trouble {msOK}
  // stays equal, SetStatus returns early and only the call below reports.
  SetStatus(troubles_.Contains(panel::TTroubleModule::trblBusFault)
                ? panel::TModulesStatus{panel::TModule_Status::msMissing}
                : panel::TModulesStatus{panel::TModule_Status::msOK});
  Report();
}


void TModuleStatus::Write_Data(netmsg::TPSWriter& writer) const {
  TStreamingFlag streaming(const_cast<bool&>(streaming_));
  inherited::Write_Data(writer);
  netmsg::WriteClassName(writer, *this);
  WriteMirror(writer, troublesMirror_);
  WriteMirror(writer, statusMirror_);
}

void TModuleStatus::Read_Data(netmsg::TPSReader& reader) {
  TStreamingFlag streaming(streaming_);
  inherited::Read_Data(reader);
  // On a foreign class name both sets and mirrors stay as they were, though the inherited part has
  // been read by then.
  if (!netmsg::CheckClassName(reader, *this)) return;
  // Troubles come before status, in the order Write_Data wrote them. The sets are filled directly,
  // so SetStatus does not derive ModuleVoltage again.
  troublesMirror_ = ReadMirror(reader);
  troubles_ = {};
  AddMirrorMembers(troubles_, troublesMirror_, panel::kTroubleModuleCount);
  statusMirror_ = ReadMirror(reader);
  status_ = {};
  AddMirrorMembers(status_, statusMirror_, panel::kModule_StatusCount);
}

void TModuleStatus::NotifyModuleProgressChanged() {
  if (Owner() && !streaming_) Owner()->DoModuleProgressChanged(*this);
}

bool TModuleStatus::ReadyToUpgrade() const {
  using panel::TModule_Status;
  if (!status_.Contains(TModule_Status::msOK)) return false;
  // A module can hold msOK together with an upgrade stage: {msOK} is ready, {msOK,
  // msModuleUpgradeChecking} is not.
  for (TModule_Status running : {TModule_Status::msModuleUpgradeStarting, TModule_Status::msModuleUpgradeDownloading,
                                 TModule_Status::msModuleUpgradeChecking, TModule_Status::msModuleUpgradeDecrypting,
                                 TModule_Status::msModuleUpgradeDecompressing, TModule_Status::msModuleUpgradeUpgrading})
    if (status_.Contains(running)) return false;
  return true;
}

void TModuleStatus::Assign(const netmsg::TPersistent& source) {
  TStreamingFlag quiet(streaming_);
  inherited::Assign(source);
}

void TModuleStatus::AssignData(const netmsg::TPersistent& source) {
  inherited::AssignData(source);
  // A source of another class gives only what the inherited method takes from it.
  if (!source.Is<TModuleStatus>()) return;
  const auto& other = static_cast<const TModuleStatus&>(source);
  status_ = other.status_;
  statusMirror_ = other.statusMirror_;
  troubles_ = other.troubles_;
  troublesMirror_ = other.troublesMirror_;
  ProgrammingStatus = other.ProgrammingStatus;
}

// The test for a negative ID keeps a search for -1 from finding modules whose ID was never set.
TModuleStatus* TModuleStatusList::GetModuleByID(int32_t ModuleID) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->ModuleID >= 0 && Items(i)->ModuleID == ModuleID) return Items(i);
  return nullptr;
}

TModuleStatus* TModuleStatusList::GetModule(const std::string& SerialNo) const {
  // New modules have an empty serial number, so an empty search would otherwise return the first
  // of them.
  if (SerialNo.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->SerialNo == SerialNo) return Items(i);
  return nullptr;
}

TModuleStatus* TModuleStatusList::GetModuleEx(const std::string& SerialNo) const {
  if (SerialNo.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    TModuleStatus* m = Items(i);
    if (m->SerialNo == SerialNo && m->BusAddress != 0 && !m->Status().Contains(panel::TModule_Status::msNotAssigned))
      return m;
  }
  return nullptr;
}

// With {msMissing} and then {msOK} both at address 5, the second is returned; with neither msOK,
// the later one. Modules at a negative address are never found.
TModuleStatus* TModuleStatusList::GetModule(int32_t aBusAddress) const {
  TModuleStatus* last = nullptr;
  for (int i = 0; i < Count(); ++i) {
    TModuleStatus* m = Items(i);
    if (m->BusAddress < 0 || m->BusAddress != aBusAddress) continue;
    if (m->Status().Contains(panel::TModule_Status::msOK)) return m;
    last = m;
  }
  return last;
}

}  // namespace monitoring
