/*
 * Gives the steps of a status decoder their default bodies, which throw EAbstractError, and adds
 * the few parts that do real work for derived decoders. A derived decoder opens a TParsing for the
 * message at hand, then runs its own overrides, which add to the model through AddModuleStatus or
 * AddItemMadeOnDemand. Both refuse to grow a list past its bound and report that through
 * ReportBoundReached. The flag boundReported_ ties these together: TParsing clears it at both ends
 * of a message, and the first report sets it.
 */
#include "monitoring/decoders/hnp_monitoring.h"

#include "foundation/helpers.h"
#include "panel/items/pgm_event_catalogues.h"

namespace monitoring {

NX_DEFINE_CLASS(THNPMonitoring)

// Every entry of the catalogue: a family decoder implements those its paths call.
void THNPMonitoring::RecordParsed(const netmsg::TNXCustomMessage&) { throw panel::EAbstractError(); }
void THNPMonitoring::EventParsed(comm::TNXCustomEvent&, bool) { throw panel::EAbstractError(); }
// The module steps take the status by reference, so the caller must have found or created it
// first; there is no null to pass for an unknown module.
void THNPMonitoring::ParseModuleIdentity(TModuleStatus&, TItemData) { throw panel::EAbstractError(); }
void THNPMonitoring::ParseModuleLabel(TModuleStatus&, TItemData) { throw panel::EAbstractError(); }
void THNPMonitoring::ParseModuleLocation(TModuleStatus&, TItemData) { throw panel::EAbstractError(); }
void THNPMonitoring::ParseModuleState(TModuleStatus&, TItemData) { throw panel::EAbstractError(); }
// Returns a result where the module steps around it return nothing, so an override can refuse its
// data and the caller has a code to check.
HRESULT THNPMonitoring::ParseModuleAUX(TModuleStatus&, TItemData) { throw panel::EAbstractError(); }
void THNPMonitoring::ParseModuleRecord(TModuleStatus&, const netmsg::TNXPID0007_Message&) {
  throw panel::EAbstractError();
}
// The throw stands in for the return value, so no HRESULT reaches the caller. Code that only tests
// result codes does not stop this; the exception passes through it.
HRESULT THNPMonitoring::ChangeZoneStatus(const panel::TZonesStatus&, uint32_t, bool, bool) {
  throw panel::EAbstractError();
}
// The area comes first and the zone second. Both are uint32_t, so swapped arguments compile
// without complaint.
HRESULT THNPMonitoring::SetZoneAreaNo(uint32_t, uint32_t) { throw panel::EAbstractError(); }
// Members comes by value here but by const reference in ChangeZoneStatus. An override must repeat
// the exact signature; with a different one it only hides this function, and calls through the
// base still end in the throw.
HRESULT THNPMonitoring::ChangeVirtualInputStatus(panel::TVirtualInputsStatus, uint32_t, bool) {
  throw panel::EAbstractError();
}
HRESULT THNPMonitoring::ChangePGMStatus(panel::TPGMsStatus, uint32_t, uint32_t, bool) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseOutputData(comm::TNXCustomEvent&, TItemData, bool, bool) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseOutputExData(comm::TNXCustomEvent&, TItemData, bool, bool) {
  throw panel::EAbstractError();
}
HRESULT THNPMonitoring::ParseMacroData(comm::TNXCustomEvent&, TItemData, bool, bool) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ChangeAUXStatus(panel::TAUXsStatus, uint32_t, uint32_t, bool) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ChangeDoorStatus(panel::TDoorsStatus, uint32_t, bool) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ChangeAreaStatus(const panel::TPartitionsStatus&, uint32_t, bool) {
  throw panel::EAbstractError();
}
HRESULT THNPMonitoring::HandleAreaSpecialArming(uint16_t, uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleAreaArming(uint16_t, uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleAreaDisarming(uint16_t, uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleAreaSpecialAlarm(uint16_t, uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::StartExitDelay(uint32_t, int32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::StartEntryDelay(uint32_t, int32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::StartFireDelay(uint32_t, int32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ClearAreaZoneBypass(uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::SetSupplyVoltage(panel::TSupplyType, uint8_t, uint8_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseModuleList(const netmsg::TPersistent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseProgrammedModules(const netmsg::TPersistent&) { throw panel::EAbstractError(); }
// Throws before Module is assigned, so the caller's pointer keeps its earlier value. BusAddress is
// signed here, unlike in AddModuleTrouble, which matters when an override compares it with an
// unsigned bound.
void THNPMonitoring::GetModuleStatus(TModuleStatus*&, int32_t, const netmsg::TPersistent*) {
  throw panel::EAbstractError();
}
void THNPMonitoring::ChangeModuleTroubles(TModuleStatus&, const panel::TTroublesModule&, bool) {
  throw panel::EAbstractError();
}
// The trouble code goes before the bus address, in adding and removing alike; both are uint32_t,
// so the compiler cannot catch a swap.
HRESULT THNPMonitoring::AddModuleTrouble(uint32_t, uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::RemoveModuleTrouble(uint32_t, uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleModuleDetected(uint32_t, int32_t, const std::string&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleModuleRemoved(uint32_t) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseRAMStatus(const netmsg::TPersistent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseZoneRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseVirtualInputRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParsePGMRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseDoorRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseAreaRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseModulesRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseSystemOptionsRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseHardwareSettingsRecord(const netmsg::TNXPID0007_Message&) {
  throw panel::EAbstractError();
}
HRESULT THNPMonitoring::ParseFastRefreshRecord(const netmsg::TNXPID0007_Message&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleZoneEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandlePGMEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleAUXEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleEventGroup192(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleProgressNotify(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleInstallerTestNotify(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleControlErrorNotify(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleModuleModeNotify(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
// Takes no event and holds a place in the catalogue's order. Removing its declaration would move
// the virtual entries declared after it.
HRESULT THNPMonitoring::SpareOperationA() { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleDoorEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleAreaEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleModuleEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::SpareOperationB() { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::DispatchEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleIPEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::ParseEventRecords(const netmsg::TNXCustomMessage&) { throw panel::EAbstractError(); }
// Param is left as it was when this throws; an override hands a new parameter to the caller
// through that unique_ptr.
bool THNPMonitoring::CreateEventParam(uint16_t, TItemData, std::unique_ptr<comm::TNXCustomParam>&, uint32_t) {
  throw panel::EAbstractError();
}
bool THNPMonitoring::IsEventDiscarded(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
bool THNPMonitoring::IsDuplicateEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
// Throws like the rest, so a decoder that sends its parse failures here must override it, or a bad
// message turns into an exception instead of a handled result.
void THNPMonitoring::HandleParseError(const netmsg::TPersistent*, HRESULT) { throw panel::EAbstractError(); }
void THNPMonitoring::CopyEventHeader(comm::TNXCustomNotifyMSg&, const comm::TNXCustomEvent&) {
  throw panel::EAbstractError();
}
HRESULT THNPMonitoring::SetModuleWriteProgress(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::SetModuleWriteProgressOK(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::SetModuleWriteProgressFailed(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleAreaControlError(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleZoneControlError(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleDoorControlError(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::HandleRemoteControlNotify(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
// An HRESULT despite the question in its name, unlike the bool IsEventDiscarded. S_OK is 0, so
// using the result directly as a condition would read success as false.
HRESULT THNPMonitoring::IsOtherSessionEvent(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }
HRESULT THNPMonitoring::DispatchNotify(comm::TNXCustomEvent&) { throw panel::EAbstractError(); }

// Clears the flag as well, so a bound reported before this message does not silence the first
// report within it.
THNPMonitoring::TParsing::TParsing(THNPMonitoring& model, uint32_t DataType) : model_(model) {
  model_.ParsingDataType = DataType;
  model_.boundReported_ = false;
}

// Also runs while an exception such as EAbstractError unwinds. It sets 0, not the earlier value,
// so these objects must not be nested: with an outer type of 5 and an inner one of 7, the outer
// message would go on with 0 once the inner object ends.
THNPMonitoring::TParsing::~TParsing() {
  model_.ParsingDataType = 0;
  model_.boundReported_ = false;
}

TModuleStatus* THNPMonitoring::AddModuleStatus(std::unique_ptr<TModuleStatus> Module) {
  // Checked before the add, so the list stops at exactly the bound: with 1023 statuses one more
  // goes in, with 1024 it is refused. A refused status is destroyed with the parameter, so the
  // caller must test for null and keep no earlier pointer to it.
  if (Modules.Count() >= kMaxModuleStatuses) {
    ReportBoundReached("module statuses");
    return nullptr;
  }
  // Taken before the move, which leaves Module empty. The pointer returned does not own the
  // status.
  TModuleStatus* raw = Module.get();
  Modules.Add(std::move(Module));
  return raw;
}

void THNPMonitoring::ReportBoundReached(const char* what) {
  // One flag serves all kinds of list: if a message overruns the module statuses and then another
  // list, only the module statuses are named in the log.
  if (boundReported_) return;
  boundReported_ = true;
  foundation::DebugOutput(ClassName() + ": too many " + what + " for the status model; further ones are dropped");
}

}  // namespace monitoring
