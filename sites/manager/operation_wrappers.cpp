// The panel operations windows and other subsystems call: each finds the open site of the
// panel (a module's through its owning account) and forwards to the site's protocol,
// returning its result unchanged (E_FAIL, or false, without a site). A few do their own
// work: the module write preparation and presence check, the live status lists read through
// the communication manager and the door-status transfers, and the network services.
#include "comm/site_routines/site_routines.h"
#include "netmsg/persistent_stream.h"
#include "netmsg/service_messages.h"
#include "sites/manager/site_manager.h"

namespace sites {

using foundation::E_FAIL;
using foundation::HRESULT;

// Walks from a module to its site: the module's Owner is tested at run time for being a TAccount,
// and that account's panel is looked up. A null module or an owner of another type gives nullptr,
// which WrapperOnModuleSite turns into E_FAIL, so module methods can pass their argument straight
// in without a check of their own.
comm::TSite* TSiteManager::SiteOfModuleInfo(const panel::TModuleInfo* ModuleInfo) const {
  auto* account = ModuleInfo ? dynamic_cast<comm::TAccount*>(ModuleInfo->Owner) : nullptr;
  return account ? SiteOfPanelInfo(account->PanelInfo()) : nullptr;
}

// ---------------------------------------------------------------------------------------
// Forwarders that add nothing of their own

HRESULT TSiteManager::NXValidateWriteAllData(comm::TPanelInfo* PanelInfo, TRTL* RTL) {
  // The list is checked before the site is looked up, so a missing list fails the same way whether
  // or not the panel has an open site.
  if (RTL == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXValidateWriteAllData(PanelInfo, RTL); });
}

// OnlyChanges and IncludeModules are handed on untouched; what ends up in RTL is decided by the
// protocol, and this method only insists that the list exists.
HRESULT TSiteManager::NXPanelPrepareWriteData(comm::TPanelInfo* PanelInfo, TRTL* RTL, bool OnlyChanges, bool IncludeModules) {
  if (RTL == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelPrepareWriteData(PanelInfo, RTL, OnlyChanges, IncludeModules); });
}

HRESULT TSiteManager::NXPanelPrepareReadDataFromChangedBlockCounter(comm::TPanelInfo* PanelInfo, TRTL* RTL, bool IncludeModules) {
  if (RTL == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelPrepareReadDataFromChangedBlockCounter(PanelInfo, RTL, IncludeModules); });
}

HRESULT TSiteManager::NXPanelPrepareReadData(comm::TPanelInfo* PanelInfo, TRTL* RTL) {
  if (RTL == nullptr) return E_FAIL;
  // The third protocol argument is fixed to true here. Callers have no parameter for it, so a
  // caller that needs false cannot get it through this method.
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelPrepareReadData(PanelInfo, RTL, true); });
}

// JobID is a reference all the way into the protocol, so the caller's own variable is what the
// protocol reads and may change. Without a site it keeps the value it came in with.
HRESULT TSiteManager::NXPanelWriteData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo, bool OnlyChanges, bool DoGetNextJobIDNumber) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteData(PanelInfo, JobID, RecordType, RecNo, OnlyChanges, DoGetNextJobIDNumber); });
}

// This overload takes lists of records and groups in place of a single record number. Null lists
// are handed on as they are, so the protocol decides what they mean.
HRESULT TSiteManager::NXPanelWriteData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, TIntList* RecNoList, TIntList* GroupIDList, bool OnlyChanges, bool DoGetNextJobIDNumber) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteData(PanelInfo, JobID, RecordType, RecNoList, GroupIDList, OnlyChanges, DoGetNextJobIDNumber); });
}

HRESULT TSiteManager::NXPanelWriteDataEx(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, TIntList* RecNoList, bool DoGetNextJobIDNumber, netmsg::TNXBatchMessage* BatchMsg, bool LastMsg) {
  // A null record list is refused here, unlike in the NXPanelWriteData overload with lists, which
  // passes it on. BatchMsg is not checked and may reach the protocol as null.
  if (RecNoList == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteDataEx(PanelInfo, JobID, RecordType, RecNoList, DoGetNextJobIDNumber, BatchMsg, LastMsg); });
}

// Nine arguments, most of them adjacent flags, are forwarded by position. Swapping two bools would
// still compile, so compare the order with the protocol's declaration when changing either side.
HRESULT TSiteManager::NXPanelWriteAllData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, bool OnlyChanges, TRTL* RTL, bool DoGetNextJobIDNumber, bool WriteToModule, bool ForcePanelWrite, bool SyncModule, bool MooreData) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteAllData(PanelInfo, JobID, OnlyChanges, RTL, DoGetNextJobIDNumber, WriteToModule, ForcePanelWrite, SyncModule, MooreData); });
}

HRESULT TSiteManager::NXPanelRecoverProgramming(comm::TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelRecoverProgramming(PanelInfo, JobID, DoGetNextJobIDNumber); });
}

HRESULT TSiteManager::NXPanelWriteAllProgramming(comm::TPanelInfo* PanelInfo, uint32_t& JobID, bool DoGetNextJobIDNumber, bool WriteToModule) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteAllProgramming(PanelInfo, JobID, DoGetNextJobIDNumber, WriteToModule); });
}

HRESULT TSiteManager::NXPanelReadData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, uint32_t RecNo, TIntList* GroupIDList, bool DoGetNextJobIDNumber) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadData(PanelInfo, JobID, RecordType, RecNo, GroupIDList, DoGetNextJobIDNumber); });
}

// It differs from the overload above only in taking a list of record numbers; an argument of type
// TIntList* or an integer picks the overload at compile time.
HRESULT TSiteManager::NXPanelReadData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t RecordType, TIntList* RecNoList, TIntList* GroupIDList, bool DoGetNextJobIDNumber) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadData(PanelInfo, JobID, RecordType, RecNoList, GroupIDList, DoGetNextJobIDNumber); });
}

// Three overloads share this name: one passes only the group address, the next adds a single item
// ID, the last a list of item IDs. Each calls the protocol overload of the same shape, so a
// literal 0 as fourth argument is best avoided, since it could stand for either an ID or a null
// list.
HRESULT TSiteManager::NXPanelReadDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadDataGroup(PanelInfo, JobID, GroupAddressID); });
}

HRESULT TSiteManager::NXPanelReadDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID, uint32_t GroupItemID) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadDataGroup(PanelInfo, JobID, GroupAddressID, GroupItemID); });
}

HRESULT TSiteManager::NXPanelReadDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID, TIntList* GroupItemIDList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadDataGroup(PanelInfo, JobID, GroupAddressID, GroupItemIDList); });
}

// The write side mirrors the three read overloads argument for argument, so a change to one family
// usually has to be made in the other as well.
HRESULT TSiteManager::NXPanelWriteDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteDataGroup(PanelInfo, JobID, GroupAddressID); });
}

HRESULT TSiteManager::NXPanelWriteDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID, uint32_t GroupItemID) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteDataGroup(PanelInfo, JobID, GroupAddressID, GroupItemID); });
}

HRESULT TSiteManager::NXPanelWriteDataGroup(comm::TPanelInfo* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID, TIntList* GroupItemIDList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelWriteDataGroup(PanelInfo, JobID, GroupAddressID, GroupItemIDList); });
}

HRESULT TSiteManager::NXPanelReadAllData(comm::TPanelInfo* PanelInfo, uint32_t& JobID, TRTL* RTL, bool DoGetNextJobIDNumber, bool MooreData, bool OverwriteProgramming) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadAllData(PanelInfo, JobID, RTL, DoGetNextJobIDNumber, MooreData, OverwriteProgramming); });
}

HRESULT TSiteManager::NXPanelReadModuleList(comm::TPanelInfo* PanelInfo, uint32_t& JobID) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadModuleList(PanelInfo, JobID); });
}

HRESULT TSiteManager::NXPanelReadChangeBlockCounter(comm::TPanelInfo* PanelInfo, uint32_t& JobID, TIntList* GroupIDList, bool WritingOperation, bool LastMsg, bool PassThrough, uint32_t DataType) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadChangeBlockCounter(PanelInfo, JobID, GroupIDList, WritingOperation, LastMsg, PassThrough, DataType); });
}

HRESULT TSiteManager::NXPanelReadModuleStatusList(comm::TPanelInfo* PanelInfo, uint32_t& JobID, netmsg::TNXBatchMessage* BatchMsg, bool LoadAll) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelReadModuleStatusList(PanelInfo, JobID, BatchMsg, LoadAll); });
}

// This overload addresses modules by an ID list on a given panel. The other NXModuleCommand,
// further down, takes one module and finds the panel through the module's owner.
HRESULT TSiteManager::NXModuleCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXModuleCommand(PanelInfo, Command, IDList); });
}

HRESULT TSiteManager::NXModuleProgrammingGetList(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXModuleProgrammingGetList(PanelInfo); });
}

HRESULT TSiteManager::NXQueryFamilyModulesVersionRevision(comm::TPanelInfo* PanelInfo, uint8_t FamilyID) {
  if (PanelInfo == nullptr) return E_FAIL;
  // The panel serves only to find the site here; the protocol call itself receives just the family
  // ID.
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXQueryFamilyModulesVersionRevision(FamilyID); });
}

// The last flag is unnamed and is not forwarded, so true and false lead to the same protocol call.
HRESULT TSiteManager::NXPanelCommand(comm::TPanelInfo* PanelInfo, int32_t Command, bool) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPanelCommand(PanelInfo, Command); });
}

HRESULT TSiteManager::NXAreaCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXAreaCommand(PanelInfo, Command, IDList); });
}

HRESULT TSiteManager::NXZoneCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXZoneCommand(PanelInfo, Command, IDList); });
}

HRESULT TSiteManager::NXDoorCommand(comm::TPanelInfo* PanelInfo, int32_t Command, TIntList* IDList, const comm::TSystemTime& DTDelta) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXDoorCommand(PanelInfo, Command, IDList, DTDelta); });
}

HRESULT TSiteManager::NXAuxCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command, TIntList* IDList, const comm::TSystemTime& DTDelta) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXAuxCommand(PanelInfo, SerialNo, Command, IDList, DTDelta); });
}

HRESULT TSiteManager::NXPGMCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command, TIntList* IDList, const comm::TSystemTime& DTDelta, uint8_t DimValue, uint16_t LinkCode) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXPGMCommand(PanelInfo, SerialNo, Command, IDList, DTDelta, DimValue, LinkCode); });
}

HRESULT TSiteManager::NXOutputCommand(comm::TPanelInfo* PanelInfo, comm::TRiloActionCommandList* RiloActionCommandList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXOutputCommand(PanelInfo, RiloActionCommandList); });
}

HRESULT TSiteManager::NXMacroCommand(comm::TPanelInfo* PanelInfo, comm::TRiloActionCommandList* RiloActionCommandList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXMacroCommand(PanelInfo, RiloActionCommandList); });
}

HRESULT TSiteManager::NXMacroSpecialModeCommand(comm::TPanelInfo* PanelInfo, comm::TMacroSpecialActionList* MacroSpecialActionList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXMacroSpecialModeCommand(PanelInfo, MacroSpecialActionList); });
}

// TransferInfoList is a reference to a pointer, so the protocol can make the caller's pointer
// point elsewhere. Without a site the pointer keeps its old value, so callers should initialise it
// and check the result before using it.
HRESULT TSiteManager::NXCreateUniqueMacroID(comm::TPanelInfo* PanelInfo, uint32_t JobID, int32_t MacroUIDCount, comm::progress::TComTransferInfoList*& TransferInfoList) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXCreateUniqueMacroID(PanelInfo, JobID, MacroUIDCount, TransferInfoList); });
}

HRESULT TSiteManager::NXRestartPanelCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXRestartPanelCommand(PanelInfo); });
}

HRESULT TSiteManager::NXCancelReportingCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXCancelReportingCommand(PanelInfo); });
}

HRESULT TSiteManager::NXRebootPanelCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXRebootPanelCommand(PanelInfo); });
}

// The string argument is accepted but not forwarded; the protocol is given only the panel.
HRESULT TSiteManager::NXBeepPulseCommand(comm::TPanelInfo* PanelInfo, const std::string&) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXBeepPulseCommand(PanelInfo); });
}

// Of the two strings only Msg reaches the protocol. The unnamed one before Command has no effect
// on the call.
HRESULT TSiteManager::NXLCDMessageCommand(comm::TPanelInfo* PanelInfo, const std::string&, int32_t Command, const std::string& Msg) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXLCDMessageCommand(PanelInfo, Command, Msg); });
}

HRESULT TSiteManager::NXLocateCommand(comm::TPanelInfo* PanelInfo, const std::string& SerialNo, int32_t Command) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXLocateCommand(PanelInfo, SerialNo, Command); });
}

HRESULT TSiteManager::NXBroadcastLabelsCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXBroadcastLabelsCommand(PanelInfo); });
}

HRESULT TSiteManager::NXSyncPanelMemoryCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXSyncPanelMemoryCommand(PanelInfo); });
}

HRESULT TSiteManager::NXSetPanelDateTime(comm::TPanelInfo* PanelInfo, platform::DateTime DT) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXSetPanelDateTime(PanelInfo, DT); });
}

HRESULT TSiteManager::NXResetCameraCommand(comm::TPanelInfo* PanelInfo, uint32_t BusAddress) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXResetCameraCommand(PanelInfo, BusAddress); });
}

HRESULT TSiteManager::NXRequestToStartFirmwareUpgrade(comm::TPanelInfo* PanelInfo, uint8_t ProductID, const std::string& URL) {
  if (PanelInfo == nullptr) return E_FAIL;
  // The URL is cut to its first 255 characters: one of 300 characters loses its last 45, while one
  // of 80 goes through whole. Starting at position 0 means substr cannot throw out_of_range, even
  // for an empty string.
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXRequestToStartFirmwareUpgrade(PanelInfo, ProductID, URL.substr(0, 255)); });
}

HRESULT TSiteManager::NXCancelFirmwareUpgrade(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXCancelFirmwareUpgrade(PanelInfo); });
}

HRESULT TSiteManager::NXRequestFirmwareUpgradeStatus(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXRequestFirmwareUpgradeStatus(PanelInfo); });
}

HRESULT TSiteManager::NXRequestFirmwareInstallerAuthorization(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr) return E_FAIL;
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXRequestFirmwareInstallerAuthorization(PanelInfo); });
}

HRESULT TSiteManager::NXForceAnswerCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXForceAnswerCommand(PanelInfo); });
}

HRESULT TSiteManager::NXForceHangupCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXForceHangupCommand(PanelInfo); });
}

HRESULT TSiteManager::NXRawReadDebugCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXRawReadDebugCommand(PanelInfo); });
}

HRESULT TSiteManager::NXTestDTMFUniqueCommand(comm::TPanelInfo* PanelInfo, int32_t FrequencyID) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXTestDTMFUniqueCommand(PanelInfo, FrequencyID); });
}

HRESULT TSiteManager::NXTestDTMFHiLoCommand(comm::TPanelInfo* PanelInfo, int32_t LoFrequencyID, int32_t HiFrequencyID) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXTestDTMFHiLoCommand(PanelInfo, LoFrequencyID, HiFrequencyID); });
}

HRESULT TSiteManager::NXInstallerTestCommand(comm::TPanelInfo* PanelInfo, int32_t Command) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXInstallerTestCommand(PanelInfo, Command); });
}

HRESULT TSiteManager::NXScanModuleCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXScanModuleCommand(PanelInfo); });
}

HRESULT TSiteManager::NXTestReportCodeCommand(comm::TPanelInfo* PanelInfo) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXTestReportCodeCommand(PanelInfo); });
}

HRESULT TSiteManager::NXDiagnosticUnregisterDump(comm::TPanelInfo* PanelInfo, uint8_t Category) {
  return OnSiteProtocol(PanelInfo, [&](comm::TCOMProtocol& p) { return p.NXDiagnosticUnregisterDump(PanelInfo, Category); });
}

// ---------------------------------------------------------------------------------------
// Forwarders with a difference

HRESULT TSiteManager::NXPanelResetAllToDefaultData(comm::TPanelInfo*, uint32_t&, uint32_t, TIntList*, TIntList*) {
  // Refuses every call with E_FAIL without looking up a site, and leaves the caller's job ID as it
  // was.
  return E_FAIL;
}

// Answers from the panel's own stored job ID without calling the protocol: a nonzero ID means
// loading, so an ID of 17 gives true and 0 gives false. The site test stands first in the && so
// that PanelInfo is read only after a site was found for it.
bool TSiteManager::NXPanelChangeBlockCounterLoading(comm::TPanelInfo* PanelInfo) {
  return SiteOfPanelInfo(PanelInfo) != nullptr && PanelInfo->ChangedBlockCounterJobID != 0;
}

// Goes to the protocol directly rather than through OnSiteProtocol, because the answer is a bool:
// E_FAIL is nonzero and would convert to true. A false result therefore covers both equal counters
// and a panel that has no protocol to ask.
bool TSiteManager::NXIsPanelBlockCountersAreDifferent(comm::TPanelInfo* PanelInfo) {
  comm::TCOMProtocol* protocol = ProtocolOf(SiteOfPanelInfo(PanelInfo));
  return protocol && protocol->NXIsPanelBlockCountersAreDifferent(PanelInfo);
}

// Forwards in both connection states. With a connection status of 0 it first sets a flag on the
// site's own panel info, and that flag stays set even if the protocol call then fails. Callers see
// only the protocol's result, not whether the flag was set.
HRESULT TSiteManager::NXDiagnosticRegisterDump(comm::TPanelInfo* PanelInfo, uint8_t Category, uint8_t DetailLevel) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  comm::TCOMProtocol* protocol = ProtocolOf(site);
  if (protocol == nullptr) return E_FAIL;
  // Not connected yet: the dump is registered once the link is up.
  if (FCommunicationManager.GetConnectionStatus(site) == 0) site->PanelInfo()->DiagRegDumpEnabled = true;
  // This runs after the flag is set, so code reached from the protocol call already finds
  // DiagRegDumpEnabled in its new state.
  return protocol->NXDiagnosticRegisterDump(PanelInfo, Category, DetailLevel);
}

// ---------------------------------------------------------------------------------------
// Modules

namespace {
// Runs a call on the protocol of a site that the module methods have already resolved. The
// callable is invoked at once and not stored, which is why the lambdas passed in can capture their
// method's parameters and locals by reference.
template <class Call>
HRESULT WrapperOnModuleSite(comm::TSite* Site, Call&& DoCall) {
  // Three links must all exist: the site, its base site manager and that manager's protocol. Each
  // is tested before the next is followed, so any gap ends in E_FAIL instead of a null
  // dereference.
  comm::TCOMProtocol* protocol = Site && Site->BaseSiteManager() ? Site->BaseSiteManager()->COMProtocol() : nullptr;
  return protocol ? DoCall(*protocol) : E_FAIL;
}
}  // namespace

// No null check is needed for ModuleInfo: a null module has no site, so the lambda is not run and
// the protocol does not see it.
HRESULT TSiteManager::NXModuleReadAllPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                  bool DoGetNextJobIDNumber) {
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo), [&](comm::TCOMProtocol& p) {
    return p.NXModuleReadAllPhysicalData(ModuleInfo, JobID, DoGetNextJobIDNumber);
  });
}

HRESULT TSiteManager::NXModuleReadPhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                               bool DoGetNextJobIDNumber) {
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo), [&](comm::TCOMProtocol& p) {
    return p.NXModuleReadPhysicalData(ModuleInfo, JobID, DoGetNextJobIDNumber);
  });
}

// LastMsg and EEPROMOnly are the caller's choice here, whereas NXModuleReadDataEx fixes both to
// true.
HRESULT TSiteManager::NXModuleReadData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool DoGetNextJobIDNumber,
                                       bool LastMsg, bool EEPROMOnly) {
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo), [&](comm::TCOMProtocol& p) {
    return p.NXModuleReadData(ModuleInfo, JobID, DoGetNextJobIDNumber, LastMsg, EEPROMOnly);
  });
}

namespace {
// The site of panel PanelItemNo and its module SerialNo; false when either is missing.
bool WrapperModuleOfItem(comm::TSites& Sites, int32_t PanelItemNo, const std::string& SerialNo, comm::TSite*& Site,
                         panel::TModuleInfo*& Module) {
  // Site is assigned before the module is searched for, so a false return can still leave it
  // non-null when the panel was found but the serial number was not. Callers must go by the return
  // value, not by Site.
  Site = Sites.FindSiteFromPanelItemNo(PanelItemNo);
  Module = Site && Site->PanelInfo() ? Site->PanelInfo()->ModuleInfoList.GetModuleInfo(SerialNo) : nullptr;
  return Module != nullptr;
}
}  // namespace

// For callers that hold only a panel item number and a serial number rather than a module object.
// An unknown panel or module gives E_FAIL before any protocol call.
HRESULT TSiteManager::NXModuleReadDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t& JobID,
                                         bool DoGetNextJobIDNumber) {
  comm::TSite* site = nullptr;
  panel::TModuleInfo* module = nullptr;
  if (!WrapperModuleOfItem(*FSites, PanelItemNo, SerialNo, site, module)) return E_FAIL;
  // The site is already known from the lookup, so the way through the module's owning account is
  // skipped. The two trailing true values are LastMsg and EEPROMOnly.
  return WrapperOnModuleSite(
      site, [&](comm::TCOMProtocol& p) { return p.NXModuleReadData(module, JobID, DoGetNextJobIDNumber, true, true); });
}

HRESULT TSiteManager::NXGetModuleOffLineBufferEvent(panel::TModuleInfo* ModuleInfo, uint32_t& JobID,
                                                    bool DoGetNextJobIDNumber, bool LastMsg) {
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo), [&](comm::TCOMProtocol& p) {
    return p.NXGetModuleOffLineBufferEvent(ModuleInfo, JobID, DoGetNextJobIDNumber, LastMsg);
  });
}

HRESULT TSiteManager::NXModuleWritePhysicalData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                                                bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule) {
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo), [&](comm::TCOMProtocol& p) {
    return p.NXModuleWritePhysicalData(ModuleInfo, JobID, OnlyChanges, DoGetNextJobIDNumber, LastMsg, WriteToModule);
  });
}

HRESULT TSiteManager::NXModuleWriteData(panel::TModuleInfo* ModuleInfo, uint32_t& JobID, bool OnlyChanges,
                                        bool DoGetNextJobIDNumber, bool LastMsg, bool WriteToModule, bool SyncModule,
                                        bool, bool EEPROMOnly) {
  // The method's eighth parameter is unnamed; the protocol receives a fixed true in that position,
  // whatever the caller passed.
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo), [&](comm::TCOMProtocol& p) {
    return p.NXModuleWriteData(ModuleInfo, JobID, OnlyChanges, DoGetNextJobIDNumber, LastMsg, WriteToModule,
                               SyncModule, true, EEPROMOnly);
  });
}

HRESULT TSiteManager::NXModuleWriteDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t& JobID) {
  comm::TSite* site = nullptr;
  panel::TModuleInfo* module = nullptr;
  if (!WrapperModuleOfItem(*FSites, PanelItemNo, SerialNo, site, module)) return E_FAIL;
  return WrapperOnModuleSite(site, [&](comm::TCOMProtocol& p) {
    // In order the flags are OnlyChanges, DoGetNextJobIDNumber, LastMsg and WriteToModule, all
    // true, then SyncModule false, the fixed true that NXModuleWriteData also sends, and
    // EEPROMOnly true. A caller that needs other settings has to use NXModuleWriteData with the
    // module object.
    return p.NXModuleWriteData(module, JobID, true, true, true, true, false, true, true);
  });
}

HRESULT TSiteManager::NXModuleCommand(panel::TModuleInfo* ModuleInfo, int32_t Command, bool LastMsg,
                                      netmsg::TNXBatchMessage* BatchMsg) {
  // A null module would end in E_FAIL through SiteOfModuleInfo anyway; this check only returns
  // earlier.
  if (ModuleInfo == nullptr) return E_FAIL;
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo), [&](comm::TCOMProtocol& p) {
    return p.NXModuleCommand(ModuleInfo, Command, LastMsg, BatchMsg);
  });
}

HRESULT TSiteManager::NXModuleDeleteProgramming(panel::TModuleInfo* ModuleInfo) {
  if (ModuleInfo == nullptr) return E_FAIL;
  return WrapperOnModuleSite(SiteOfModuleInfo(ModuleInfo),
                             [&](comm::TCOMProtocol& p) { return p.NXModuleDeleteProgramming(ModuleInfo); });
}

// More than a test: when the status qualifies, it resets the module's data to defaults. It returns
// true only if that reset succeeded and left the module marked as changed, which tells
// NXModulePrepareWriteData that there is something to write.
bool TSiteManager::ResetUnprogrammedModule(panel::TModuleInfo* ModuleInfo, monitoring::TModuleStatus* ModuleStatus) {
  if (ModuleInfo == nullptr || ModuleStatus == nullptr) return false;
  // All three conditions must hold: the file status has been uploaded, the module is not
  // programmed, and its programming is flagged as changed. A module that is already programmed
  // leaves here, before its data could be reset.
  if (!ModuleStatus->FileStatusUploaded || ModuleStatus->Programmed || !ModuleStatus->ProgrammingChanged) return false;
  // Changed is read after the reset, because the && evaluates left to right. A reset that succeeds
  // with Changed at 0 still counts as nothing to write.
  return ResetDeviceDataToDefault(ModuleInfo) >= 0 && ModuleInfo->Changed > 0;
}

// Compares the module's programming through DBModuleProgrammingChanged, using the module object
// already linked to ModuleInfo or, if there is none, one fetched from the database for the length
// of this call. A module that cannot be loaded counts as unchanged.
bool TSiteManager::IsModuleProgrammingChanged(panel::TModuleInfo* ModuleInfo) {
  if (ModuleInfo == nullptr) return false;
  auto* owner = dynamic_cast<comm::TAccount*>(ModuleInfo->Owner);
  panel::TPanelModule* module = ModuleInfo->LinkedModule();
  // Remembers who supplied the module object before the pointer is overwritten by the load; the
  // cleanup below depends on it.
  const bool loaded = module == nullptr;
  if (loaded) module = DBGetPanelModule(owner, ModuleInfo);
  if (module == nullptr) return false;
  // The outcome is kept in a local because the comparison needs the module object, which may be
  // disposed of on the next line. A failed comparison gives false, the same as no change.
  const bool changed = DBModuleProgrammingChanged(owner, ModuleInfo, module, false) >= 0 && ModuleInfo->Changed > 0;
  // Only an object fetched here is disposed of. A linked one still belongs to ModuleInfo, and
  // disposing of it would leave that link dangling.
  if (loaded) DisposeModule(owner, module);
  return changed;
}

// Appends a write entry to RTL for each module that is present, in state msOK and has something to
// write. The result starts as E_FAIL and turns to 0 with the first entry: of three modules with
// one not msOK, one unchanged and one changed, one entry is added and 0 returned. If none
// qualifies, E_FAIL means nothing to write.
int32_t TSiteManager::NXModulePrepareWriteData(comm::TPanelInfo* PanelInfo, TRTL* RTL, bool) {
  if (PanelInfo == nullptr || RTL == nullptr) return E_FAIL;
  HRESULT result = E_FAIL;
  for (int i = 0; i < PanelInfo->ModuleInfoList.Count(); ++i) {
    panel::TModuleInfo* info = PanelInfo->ModuleInfoList.GetItems(i);
    // The lookup uses at most the first 255 characters of the serial number. A module without a
    // status entry is skipped by the next line.
    monitoring::TModuleStatus* status = PanelInfo->ModuleStatusList.GetModule(info->SerialNo.substr(0, 255));
    if (status == nullptr || !status->Status().Contains(panel::TModule_Status::msOK)) continue;
    // The order matters: an unprogrammed module is reset first, and if that reports a change the
    // database comparison is skipped. Otherwise the comparison decides, and the module is passed
    // over only when both say no.
    if (!ResetUnprogrammedModule(info, status) && !IsModuleProgrammingChanged(info)) continue;
    RTL->Add(comm::MakeModuleWriteEntry(*info, 251658242));
    result = 0;
  }
  return result;
}

// The single-module form takes no list: it checks the same msOK state and the same programming
// comparison, then raises OnDataDifferent for the panel. It does not reset unprogrammed modules,
// so one that the list form would add after a reset can give E_FAIL here.
HRESULT TSiteManager::NXModulePrepareWriteData(comm::TPanelInfo* PanelInfo, panel::TModuleInfo* ModuleInfo) {
  if (PanelInfo == nullptr || ModuleInfo == nullptr) return E_FAIL;
  monitoring::TModuleStatus* status = PanelInfo->ModuleStatusList.GetModule(ModuleInfo->SerialNo);
  if (status == nullptr || !status->Status().Contains(panel::TModule_Status::msOK)) return E_FAIL;
  if (!IsModuleProgrammingChanged(ModuleInfo)) return E_FAIL;
  // Raised only after every check has passed, so handlers can take it that this module is present,
  // in state msOK and changed.
  RaiseEvent(OnDataDifferent, this, PanelInfo);
  return 0;
}

// A module counts as present when the status list holds an entry with its serial number that is
// not marked msNotAssigned. A null module or list gives false.
bool TSiteManager::NXModuleExistsOnSystem(const panel::TModuleInfo* ModuleInfo,
                                          const monitoring::TModuleStatusList* MSL) {
  if (ModuleInfo == nullptr || MSL == nullptr) return false;
  for (int i = 0; i < MSL->Count(); ++i) {
    const monitoring::TModuleStatus* status = MSL->Items(i);
    // Both conditions are tested on the same entry. A matching serial number that is not assigned
    // does not end the search, so a later entry with the same number can still give true.
    if (status->SerialNo == ModuleInfo->SerialNo && !status->Status().Contains(panel::TModule_Status::msNotAssigned))
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Live status lists

namespace {
// Reads a list with Getter and, on success only, clears Target (unless Append) and loads it.
template <class Target, class Getter>
HRESULT WrapperReadList(comm::TSite* Site, Target* Into, Getter&& Get, bool Clear) {
  // Null site and null target are caught here once for all methods generated below, so the getters
  // are called only with a site.
  if (Site == nullptr || Into == nullptr) return E_FAIL;
  foundation::TMemoryStream ms;
  const HRESULT result = Get(Site, ms);
  // Returning before the target is touched keeps the caller's previous contents after a failed
  // read, and the getter's own error code is passed up unchanged.
  if (result < 0) return result;
  try {
    // The requires test is settled at compile time, so target types that have no Clear method can
    // still use this template; for them the Clear argument has no effect.
    if constexpr (requires(Target& T) { T.Clear(); }) {
      if (Clear) Into->Clear();
    }
    // The getter has just written to the stream, so loading must start again from the beginning.
    // If loading throws, the target may already have been cleared or partly filled, so callers
    // should not use its contents after E_FAIL.
    ms.SetPosition(0);
    Into->LoadFromStream(ms);
  } catch (const std::exception&) {
    return E_FAIL;
  }
  // This is the getter's result, not a fixed 0, so callers should test for a negative value rather
  // than compare with 0.
  return result;
}
}  // namespace

// Generates one method per use from the operation name, the status type, the communication manager
// getter and the clear flag. The lambda captures this because the getter is called on a member. A
// new status list needs one more line below plus its declaration in the class.
#define SITES_SM_STATUS_LIST(Operation, Type, Getter, Clear)                                                      \
  HRESULT TSiteManager::Operation(comm::TPanelInfo* PanelInfo, monitoring::Type* Target) {                      \
    return WrapperReadList(                                                                                     \
        SiteOfPanelInfo(PanelInfo), Target,                                                                     \
        [this](comm::TSite* S, foundation::TMemoryStream& MS) { return FCommunicationManager.Getter(S, MS); }, \
        Clear);                                                                                                 \
  }
// The two system status types pass false and are loaded over what the target already holds. The
// list types that follow pass true, so entries from an earlier read do not stay behind next to the
// new ones.
SITES_SM_STATUS_LIST(NXGetGlobalSystemStatusTroubles, TMGlobalSystemStatus, GetGlobalSystemStatusTroubles, false)
SITES_SM_STATUS_LIST(NXGetGlobalSystemPanelStatusTroubles, TMMonitoringPanelStatus, GetGlobalSystemPanelStatusTroubles,
                     false)
SITES_SM_STATUS_LIST(NXGetPartitionStatusList, TAreaStatusList, GetAreaList, true)
SITES_SM_STATUS_LIST(NXGetZoneStatusList, TZoneStatusList, GetZoneList, true)
SITES_SM_STATUS_LIST(NXGetOutputStatusList, TOutputStatusList, GetOutputList, true)
SITES_SM_STATUS_LIST(NXGetMacroStatusList, TMacroStatusList, GetMacroList, true)
SITES_SM_STATUS_LIST(NXGetDoorStatusList, TDoorStatusList, GetDoorList, true)
SITES_SM_STATUS_LIST(NXGetPGMStatusList, TPGMStatusList, GetPGMList, true)
SITES_SM_STATUS_LIST(NXGetAuxStatusList, TAUXStatusList, GetAuxList, true)
SITES_SM_STATUS_LIST(NXGetIPStatusList, TIPStatusList, GetIPList, true)
SITES_SM_STATUS_LIST(NXGetVirtualInputStatusList, TVirtualInputStatusList, GetVirtualInputList, true)
SITES_SM_STATUS_LIST(NXGetSupplyStatusList, TSupplyStatusList, GetSupplyList, true)
#undef SITES_SM_STATUS_LIST

HRESULT TSiteManager::NXGetDoorStatus(comm::TPanelInfo* PanelInfo, monitoring::TMDoorStatus* DoorStatus,
                                      int32_t DoorNo) {
  // Reads one door as a streamed object instead of a list. DoorStatus is written only in the last
  // step, so after any E_FAIL it still holds what the caller put there.
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  if (site == nullptr || DoorStatus == nullptr) return E_FAIL;
  netmsg::TNXMemoryStream ms;
  // Any negative code is reduced to E_FAIL here, whereas WrapperReadList returns the getter's own
  // code.
  if (FCommunicationManager.GetDoorStatus(site, ms, DoorNo) < 0) return E_FAIL;
  // The unique_ptr owns the object rebuilt from the stream, so each early return below releases
  // it.
  std::unique_ptr<netmsg::TPSPersistent> object;
  try {
    ms.SetPosition(0);
    if (netmsg::StreamToPersistent(object, &ms) < 0) return E_FAIL;
  } catch (const std::exception&) {
    return E_FAIL;
  }
  // The stream decides which type is created, so it has to be checked. An object of another type,
  // or none at all, gives a null pointer and E_FAIL.
  auto* door = dynamic_cast<monitoring::TMDoorStatus*>(object.get());
  if (door == nullptr) return E_FAIL;
  // The data is copied because the streamed object is destroyed when the method returns.
  DoorStatus->Assign(*door);
  return 0;
}

// The reverse of NXGetDoorStatus: the caller's object is written to a stream and handed to the
// communication manager, whose result is returned unchanged.
HRESULT TSiteManager::NXSetDoorStatus(comm::TPanelInfo* PanelInfo, monitoring::TMDoorStatus* DoorStatus) {
  comm::TSite* site = SiteOfPanelInfo(PanelInfo);
  if (site == nullptr || DoorStatus == nullptr) return E_FAIL;
  netmsg::TNXMemoryStream ms;
  if (netmsg::PersistentToStream(DoorStatus, &ms) < 0) return E_FAIL;
  // Writing leaves the position behind the data, so without this rewind a reader that starts at
  // the current position would find nothing.
  ms.SetPosition(0);
  // The door number comes from the status object itself, so DoorNo must be set before the call;
  // NXGetDoorStatus takes it as a separate parameter instead.
  return FCommunicationManager.SetDoorStatus(site, ms, static_cast<int32_t>(DoorStatus->DoorNo));
}

// Copies the list already stored on the panel info, with no site lookup and no communication. It
// therefore works without an open site, and the data is only as recent as the last update of that
// stored list.
HRESULT TSiteManager::NXGetModuleStatusList(comm::TPanelInfo* PanelInfo, monitoring::TModuleStatusList* MSL) {
  if (PanelInfo == nullptr || MSL == nullptr) return E_FAIL;
  MSL->Assign(PanelInfo->ModuleStatusList);
  return 0;
}

HRESULT TSiteManager::NXGetModuleStatus(comm::TPanelInfo* PanelInfo, monitoring::TModuleStatus* ModuleStatus,
                                        int32_t BusAddress) {
  if (PanelInfo == nullptr || ModuleStatus == nullptr) return E_FAIL;
  // Looks up by bus address in the stored list, where the write preparation looks up by serial
  // number; the argument type picks the overload. An unknown address gives E_FAIL and leaves the
  // caller's object untouched.
  monitoring::TModuleStatus* stored = PanelInfo->ModuleStatusList.GetModule(BusAddress);
  if (stored == nullptr) return E_FAIL;
  ModuleStatus->Assign(*stored);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Network services

HRESULT TSiteManager::NXSetIPConfig(netmsg::TNXIPConfigMessage& NxMsg) {
  // The network services need no panel or site; they go straight to the communication manager and
  // return its result. The message is passed by non-const reference, so the callee can write an
  // answer into the caller's object.
  return FCommunicationManager.ConfigureIPModule(NxMsg);
}

HRESULT TSiteManager::NXLocaraRegister(netmsg::TNXLocaraRegisterMessage& NxMsg) {
  return FCommunicationManager.LocaraRegister(NxMsg);
}

// The last parameter is unnamed, and the communication manager is given 0 in its place whatever
// the caller passes.
HRESULT TSiteManager::NXLocateIPModule(int32_t TimeOut, const std::string& Address, int32_t) {
  return FCommunicationManager.LocateIPModule(TimeOut, Address, 0);
}

HRESULT TSiteManager::NXGetPublicAddressFromDNS() {
  netmsg::TNXQueryDNSMessage query;
  // Task is what sets this query apart from NXQueryDNS, which leaves it at its default and fills
  // in UserName instead.
  query.Task = 1;
  foundation::TMemoryStream ms;
  if (netmsg::MessageToStream(&query, &ms) < 0) return E_FAIL;
  // The message was just written to this stream, so it is rewound for QueryDNS to read from the
  // start.
  ms.SetPosition(0);
  return FCommunicationManager.QueryDNS(ms);
}

// Sends the same kind of message with a user name. The return value tells only how the request
// went; a message that cannot be streamed gives E_FAIL before anything is sent.
HRESULT TSiteManager::NXQueryDNS(const std::string& UserName) {
  netmsg::TNXQueryDNSMessage query;
  query.UserName = UserName;
  foundation::TMemoryStream ms;
  if (netmsg::MessageToStream(&query, &ms) < 0) return E_FAIL;
  ms.SetPosition(0);
  return FCommunicationManager.QueryDNS(ms);
}

}  // namespace sites
