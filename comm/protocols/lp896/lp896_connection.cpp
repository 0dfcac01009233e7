// The LP896 protocol object and its site manager: the connection batches, the
// identification, the dispatch of completed jobs, the heartbeat and the keep-alive, the
// disconnection and the automatic operations.
#include "comm/events/job_id.h"
#include "comm/jobs/com_progress.h"
#include "comm/manager/communication_manager.h"
#include "comm/parsers/eeprom_image_parsers.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/lp896/lp896_protocol.h"
#include "comm/site_routines/pid0004_routines.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"
#include "panel/families/lp896/lp896_panel.h"

namespace comm {

namespace ldt = lp896_data_type;
using namespace netmsg;
using CT = TConnectionType;
using Seq = TSMConnectionSequence;

namespace {

// The link reports this connection status while it disconnects: nothing may be sent.
constexpr int kLinkDisconnecting = 3;

// The kind of batch that BuildConnection makes. Several sequences can share one: csConnectAndLogin
// and csConnectLoginAndStartMonitoring both lead to ConnectAndLogin.
enum class TLP896Builder { ConnectOnly, CallerAddress, ConnectAndLogin, Login, Incoming };

}  // namespace

// Builds the 37 bytes that NXKeepConnectionAlive sends: 0x72 at both ends and 35 zero bytes
// between them.
std::vector<uint8_t> LP896KeepAliveFrame() {
  std::vector<uint8_t> frame(37, 0);
  frame.front() = 0x72;
  frame.back() = 0x72;
  return frame;
}

// ---------------------------------------------------------------------------------------
// Object and site manager

TLP896CommProtocolV1::TLP896CommProtocolV1(TSite* Owner) : fOwner(Owner) {}

TLP896CommProtocolV1::~TLP896CommProtocolV1() = default;

// Null when there is no site, so callers test the result before they use it.
TPanelInfo* TLP896CommProtocolV1::Info() const { return fOwner ? fOwner->PanelInfo() : nullptr; }

TAccount* TLP896CommProtocolV1::Account() const { return fOwner ? fOwner->Account() : nullptr; }

// Gives a message its retry settings from the panel information. A caller that needs other values
// sets them after this call, as the connection batches do with RetryTimeout and RetryCountMax.
void TLP896CommProtocolV1::Std(TNXCustomMessage* Msg, TPanelInfo* PanelInfo) const {
  SetMessageRetryParams(Msg, PanelInfo, 0, 0, 0);
}

// The old reference is dropped first, so passing null detaches the panel. The character map is
// updated only when the site has panel information to take the character set and language from.
void TLP896CommProtocolV1::SetPanel(panel::THalvion_Panel* Panel) {
  fPanelRef = nullptr;
  if (!Panel) return;
  fPanelRef = Panel;
  if (TPanelInfo* info = Info()) Panel->UpdateCharsetMap(info->LCDCharSet, static_cast<uint8_t>(info->LanguageID()));
}

// Relies on the base helper, which copies the panel's own list and asks the site manager's store
// when that list is empty.
HRESULT TLP896CommProtocolV1::GetAllRecordTypes(TPanelInfo* PanelInfo, panel::TRecordTypeGroupList* RTGList) {
  return CopyRecordTypeGroupList(fPanelRef, PanelInfo, RTGList);
}

TLP896SiteManager::TLP896SiteManager(TSite* Owner) : fOwner(Owner) {
  fCOMProtocol = std::make_unique<TLP896CommProtocolV1>(Owner);
}

// The block counters hang on one record, number 0 of the kLP896RecordType list. If the list or
// that record cannot be had, nothing is created.
void TLP896SiteManager::CreateAllBlockCounters(TPanelInfo*, panel::TRecordTypeGroupList* RTGList) {
  if (!RTGList) return;
  bool isNew = false;
  panel::TRecordTypeList* image = RTGList->GetRecordTypeList(kLP896RecordType, isNew);
  if (!image) return;
  panel::TDataStreamList* record = image->GetDataStreamList(0, isNew);
  if (record) TNXLP896ClassRecordTypeParser().CreateAllBlockCounters(record);
}

// Answers null for a panel of another model and for a null panel, since the cast gives null in
// both cases. The manager returned already has its panel set.
std::unique_ptr<TBaseSiteManager> CreateLP896SiteManager(TSite* Site, panel::THalvion_Panel* Panel) {
  if (!dynamic_cast<panel::TLP896Panel*>(Panel)) return nullptr;
  auto manager = std::make_unique<TLP896SiteManager>(Site);
  manager->SetPanel(Panel);
  return manager;
}

// ---------------------------------------------------------------------------------------
// Connection batches

namespace {

// The module link's three messages from the stored parameters, which remember the login
// mode: connect (or the GPRS communicator's connect), keep-alive, acquire.
template <typename T>
void AddModuleLink(TNXBatchMessage& Batch, TNXQP903_ConnectMessage& Stored, bool Installer,
                   const std::function<void(TNXCustomMessage&)>& Each) {
  auto connect = IPModuleConnect<T>(Stored, Installer);
  auto keepAlive = std::make_unique<TNXQP903_KeepAliveMessage>();
  auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
  // Runs before the messages are moved into the batch, because the three pointers are null
  // afterwards. An empty function leaves the messages with the settings they were built with.
  if (Each) {
    Each(*connect);
    Each(*keepAlive);
    Each(*acquire);
  }
  Batch.InMsgList.Add(std::move(connect));
  Batch.InMsgList.Add(std::move(keepAlive));
  Batch.InMsgList.Add(std::move(acquire));
}

// OverQP903 is true for the connections that run through the IP or GPRS module and false for the
// serial line.
void AddStack(TNXBatchMessage& Batch, bool OverQP903) {
  auto stack = std::make_unique<TNXConfigSelectStackMessage>();
  stack->StackType = TNXConfigSelectStackTypes::csConfigSelectStack_Quillor_Variable;
  stack->StackOverQP903 = OverQP903;
  Batch.InMsgList.Add(std::move(stack));
}

void AddSocket(TNXBatchMessage& Batch, const TPanelInfo& Info) {
  auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
  socket->Assign(Info.ConnectSocketParams());
  Batch.InMsgList.Add(std::move(socket));
}

// The communicator's serial line always runs at 57600 baud.
void AddSerial(TNXBatchMessage& Batch, TPanelInfo& Info, bool Delay) {
  // This is a reference to the stored parameters, so a speed of 0 is replaced there for good. A
  // stored speed such as 9600 stays as it is, yet the message still goes out with 57600.
  TNXChannel_ConnectSerialMessage& stored = Info.ConnectSerialParams();
  if (stored.BaudRate == 0) stored.BaudRate = 57600;
  auto serial = std::make_unique<TNXChannel_ConnectSerialMessage>();
  serial->Assign(stored);
  serial->SerialPort = stored.SerialPort;
  serial->BaudRate = 57600;
  if (Delay) serial->InterCommandDelay = 1;
  Batch.InMsgList.Add(std::move(serial));
}

// Source follows the way in: 1 for the serial line, 2 for a module link, and 0 for a login over an
// already open private GPRS connection.
void AddLoginParams(TNXBatchMessage& Batch, int32_t Source, const std::string& Password1,
                    const std::string& Password2, bool Installer) {
  auto params = MakeLoginParams(Source, Password1, Password2, Installer);
  Batch.InMsgList.Add(std::move(params));
}

// Unlike the name query of a ctDNS connection, this one is filled from the socket parameters and
// marked with Task 1.
void AddCallerQuery(TNXBatchMessage& Batch, const TPanelInfo& Info) {
  auto dns = std::make_unique<TNXQueryDNSMessage>();
  dns->Assign(Info.ConnectSocketParams());
  dns->Task = 1;
  Batch.InMsgList.Add(std::move(dns));
}

}  // namespace

HRESULT TLP896CommProtocolV1::NXConnectionParamsValidated(TPanelInfo* PanelInfo, uint32_t JobID,
                                                          foundation::TMemoryStream* MS, const std::string& Password1,
                                                          const std::string& Password2, bool Installer,
                                                          TSMConnectionSequence ConnectionSequence) {
  // The stream is written only after the whole connection has been built, so on E_FAIL it is left
  // untouched.
  if (!PanelInfo || !MS) return E_FAIL;
  std::unique_ptr<progress::THNPConnection> c =
      BuildConnection(PanelInfo, JobID, Password1, Password2, Installer, ConnectionSequence);
  if (!c) return E_FAIL;
  c->SaveToStream(*MS);
  return 0;
}

std::unique_ptr<progress::THNPConnection> TLP896CommProtocolV1::BuildConnection(
    TPanelInfo* PanelInfo, uint32_t JobID, const std::string& Password1, const std::string& Password2,
    bool Installer, TSMConnectionSequence ConnectionSequence) {
  // The main batch is built in a fixed order: panel configuration, stack choice, channel, module
  // link, login parameters, then identification and login. The sequence decides which of these
  // parts appear and the connection type decides their form. A sequence with no builder gives
  // null; a connection type with no link messages still gives an object.
  if (!PanelInfo) return nullptr;
  TLP896Builder builder;
  switch (ConnectionSequence) {
    case Seq::csConnectOnly: builder = TLP896Builder::ConnectOnly; break;
    case Seq::csConnectAndLogin:
    case Seq::csConnectLoginAndStartMonitoring: builder = TLP896Builder::ConnectAndLogin; break;
    case Seq::csLoginAndStartMonitoring: builder = TLP896Builder::Login; break;
    case Seq::csIncomingConnection: builder = TLP896Builder::Incoming; break;
    case Seq::csGetCallerIPAddress: builder = TLP896Builder::CallerAddress; break;
    default: return nullptr;
  }
  auto c = std::make_unique<progress::THNPConnection>();
  // Set before any message takes its retry settings from PanelInfo. An encrypted module link gets
  // 3000, a plain one 2000, and the value stays in the panel information after the connection is
  // built.
  PanelInfo->RetryTimeout = PanelInfo->ConnectQP903Params().Encrypted ? 3000 : 2000;
  TNXBatchMessage& batch = c->Batch;
  auto config = std::make_unique<TNXConfigPanelMessage>();
  config->QueueLowRatio = 6;
  config->HeartBeatTimeout = 8000;
  batch.InMsgList.Add(std::move(config));

  const CT type = PanelInfo->SelectedConnectionType;
  // Three ways to set up the module link's messages: the usual retry settings, those settings with
  // the timeout then raised to 10000, or the timeout alone. The order inside retry10000 matters,
  // as Std would otherwise have the last word.
  auto retry = [&](TNXCustomMessage& m) { Std(&m, PanelInfo); };
  auto retry10000 = [&](TNXCustomMessage& m) {
    Std(&m, PanelInfo);
    m.RetryTimeout = 10000;
  };
  auto only10000 = [](TNXCustomMessage& m) { m.RetryTimeout = 10000; };
  // Stays false for batches that only open the channel or ask for an address; these end before the
  // identification.
  bool loginPart = false;
  switch (builder) {
    // Opens the channel and nothing more. For a type not named here, such as ctModem, the batch
    // keeps just the configuration message.
    case TLP896Builder::ConnectOnly:
      if (type == CT::ctSerial) AddSerial(batch, *PanelInfo, true);
      else if (type == CT::ctIPSocket || type == CT::ctDNS || type == CT::ctGPRSStatic) AddSocket(batch, *PanelInfo);
      break;
    case TLP896Builder::CallerAddress:
      if (type == CT::ctSerial) {
        AddSerial(batch, *PanelInfo, false);
      } else if (type == CT::ctIPSocket || type == CT::ctDNS || type == CT::ctGPRSStatic) {
        AddSocket(batch, *PanelInfo);
      } else if (type == CT::ctGPRSPrivate) {
        // A private GPRS connection has no socket to open at this point, so the stack is chosen
        // and the caller's address is queried instead.
        AddStack(batch, true);
        AddCallerQuery(batch, *PanelInfo);
      }
      break;
    case TLP896Builder::ConnectAndLogin:
      loginPart = true;
      switch (type) {
        case CT::ctSerial:
          AddStack(batch, false);
          AddSerial(batch, *PanelInfo, true);
          AddLoginParams(batch, 1, Password1, Password2, Installer);
          break;
        case CT::ctIPSocket:
          AddStack(batch, true);
          AddSocket(batch, *PanelInfo);
          AddModuleLink<TNXQP903_ConnectMessage>(batch, PanelInfo->ConnectQP903Params(), Installer, {});
          AddLoginParams(batch, 2, Password1, Password2, Installer);
          break;
        case CT::ctDNS: {
          AddStack(batch, true);
          // The name query stands ahead of the socket connect so that the address is looked up
          // first.
          auto dns = std::make_unique<TNXQueryDNSMessage>();
          dns->Assign(PanelInfo->ConnectDNSParams());
          batch.InMsgList.Add(std::move(dns));
          AddSocket(batch, *PanelInfo);
          AddModuleLink<TNXQP903_ConnectMessage>(batch, PanelInfo->ConnectQP903Params(), Installer, {});
          AddLoginParams(batch, 2, Password1, Password2, Installer);
          break;
        }
        case CT::ctGPRSStatic: {
          AddStack(batch, true);
          auto gprs = std::make_unique<TNXChannel_ConnectGPRSSocketMessage>();
          gprs->Assign(PanelInfo->ConnectGPRSParams());
          Std(gprs.get(), PanelInfo);
          batch.InMsgList.Add(std::move(gprs));
          // The GPRS communicator has its own connect message here. The login on an open channel
          // further down uses the same stored parameters but sends the ordinary module connect.
          AddModuleLink<TNXMDX_ConnectMessage>(batch, PanelInfo->ConnectMDXParams(), Installer, retry);
          AddLoginParams(batch, 2, Password1, Password2, Installer);
          break;
        }
        case CT::ctGPRSPrivate:
          // The private GPRS connection only learns the caller's address here; no
          // identification or login follows.
          AddCallerQuery(batch, *PanelInfo);
          loginPart = false;
          break;
        default:
          break;
      }
      break;
    // The channel is already open in this case, so no socket, serial or GPRS connect is added; the
    // module link and the login are set up over what is there.
    case TLP896Builder::Login:
      loginPart = true;
      switch (type) {
        case CT::ctSerial:
          AddStack(batch, false);
          AddLoginParams(batch, 1, Password1, Password2, Installer);
          break;
        case CT::ctIPSocket:
        case CT::ctDNS:
          AddStack(batch, true);
          AddModuleLink<TNXQP903_ConnectMessage>(batch, PanelInfo->ConnectQP903Params(), Installer, {});
          AddLoginParams(batch, 2, Password1, Password2, Installer);
          break;
        case CT::ctGPRSStatic:
          AddStack(batch, true);
          AddModuleLink<TNXQP903_ConnectMessage>(batch, PanelInfo->ConnectMDXParams(), Installer, retry10000);
          AddLoginParams(batch, 2, Password1, Password2, Installer);
          break;
        case CT::ctGPRSPrivate:
          AddStack(batch, true);
          AddModuleLink<TNXQP903_ConnectMessage>(batch, PanelInfo->ConnectMDXParams(), Installer, only10000);
          AddLoginParams(batch, 0, Password1, Password2, Installer);
          break;
        default:
          break;
      }
      break;
    case TLP896Builder::Incoming:
      // Only a private GPRS connection is continued when the panel calls in. For another type
      // loginPart stays false and the batch holds just the configuration message.
      if (type == CT::ctGPRSPrivate) {
        AddStack(batch, true);
        AddModuleLink<TNXQP903_ConnectMessage>(batch, PanelInfo->ConnectMDXParams(), Installer, only10000);
        AddLoginParams(batch, 2, Password1, Password2, Installer);
        loginPart = true;
      }
      break;
  }
  // Without a login part the block counter and module batches stay empty too, since they are
  // filled at the very end.
  if (!loginPart) return c;

  auto identify = std::make_unique<TNXPID0004_PanelIdentifyMessage>();
  Std(identify.get(), PanelInfo);
  // An incoming connection keeps the usual retry settings. For the others, csConnectAndLogin over
  // ctIPSocket gives a timeout of 1000, a retry count of 2 and no growth between tries; over
  // ctGPRSStatic the timeout is 30000 instead. A login on an open channel changes the timeout
  // alone.
  if (builder != TLP896Builder::Incoming) {
    identify->RetryTimeout = type == CT::ctGPRSStatic ? 30000 : 1000;
    if (builder == TLP896Builder::ConnectAndLogin) {
      identify->RetryCountMax = 2;
      identify->RetryIncremental = false;
    }
  }
  // The identification must come before the login: its reply is checked in
  // NXHandleSuccessfullPanelIdentification, which lets the login go on or disconnects.
  batch.InMsgList.Add(std::move(identify));
  auto initiate = std::make_unique<TNXPID0004_InitiateConnectionMessage>();
  Std(initiate.get(), PanelInfo);
  batch.InMsgList.Add(std::move(initiate));
  // The login message is made from Password1 alone; Password2 travels in the login parameters
  // added earlier.
  std::unique_ptr<TNXPID0004_LoginMessage> login = MakeLoginMessage(Password1, Installer);
  login->ModemResponse = PanelInfo->ConnectModemParams().ModemResponse;
  Std(login.get(), PanelInfo);
  batch.InMsgList.Add(std::move(login));
  uint32_t job = JobID;
  // The first reads after the login go into batches of their own beside the main one. The block
  // counter read carries the connection's job id, while the module status read starts from job 0.
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, job, &c->BlockCounterBatch, false, false);
  uint32_t moduleJob = 0;
  NXPanelReadModuleStatusList(PanelInfo, moduleJob, &c->ModuleBatch, false);
  return c;
}

// ---------------------------------------------------------------------------------------
// Identification and login

int32_t TLP896CommProtocolV1::NXHandleSuccessfullPanelIdentification(TNXCustomMessage* Msg, uint32_t,
                                                                      int32_t& Status) {
  // Answers 1 when the message is not an identification, the site has no panel information or
  // AcceptIdentification refuses the descriptor. In these cases the login is not continued from
  // here.
  auto* identify = dynamic_cast<TNXPID0004_PanelIdentifyMessage*>(Msg);
  TPanelInfo* info = Info();
  if (!identify || !info) return 1;
  const TNXPID0004_PanelDescriptor& d = identify->PanelDescriptor;
  std::string serial;
  // On success the product and serial number just reported are in TemporaryInfo, and serial holds
  // the text form that is stored below.
  if (!AcceptIdentification(*this, *info, d, serial, Status)) return 1;
  TTemporaryInfo& t = info->TemporaryInfo;
  panel::THalvion_Panel* panelObject = info->LinkedPanel();
  if (!panelObject) return 0;

  IEngineSiteManager& sm = GetSiteManager();
  // Another product gives 11 and the detection event is not raised. For the right product the
  // event receives canConnect, and a listener that clears it stops the connection as well.
  const int32_t answer = t.ProductID == kLP896ProductID ? 0 : 11;
  bool canConnect = answer == 0;
  if (canConnect)
    sm.RaisePanelDetected(panelObject->PanelSerialNo(), t.SerialNo, panelObject->ProductID(), t.ProductID, canConnect,
                          d.FirmVersion, d.FirmRevision);
  if (!canConnect) {
    // The login has not taken place yet, so only the channel is closed and no logout is sent.
    NXDisconnect(info, TSMDisconnectionSequence::csDisconnectOnly);
    Status = 0;
    return answer;
  }
  // Stored only once the panel is accepted, so a refused panel does not overwrite the product and
  // serial number already known.
  info->ProductID = t.ProductID;
  info->SerialNo = serial;
  TakeReportedVersions(*info, d);
  ApplyIdentifiedPanel(sm, Account(), *info, *panelObject);
  TCommunicationManager* manager = GetCommunicationManager();
  // The name is built after SerialNo is updated: a site called "Shop" with serial number 1234
  // becomes "Shop [1234]". Continuing the login comes last, when the panel information is
  // complete.
  manager->SetConnectionName(fOwner, info->Name + " [" + info->SerialNo + "]");
  manager->ContinueConnectionLogin(fOwner);
  return 0;
}

// Nothing is left to do at this point, so both arguments are ignored and the answer is 1.
int32_t TLP896CommProtocolV1::NXHandleLoginSuccessfull(uint32_t, TNXCustomMessage*) { return 1; }

// ---------------------------------------------------------------------------------------
// Dispatch

bool TLP896CommProtocolV1::NXHandleBatchMessageReceived(TMessage& Msg) {
  // Every path answers true, including those for a missing panel information, an unreadable
  // message or one that is not a batch; these leave before any state changes.
  TPanelInfo* info = Info();
  if (!info) return true;
  TCompletedMessage completed;
  if (!ReadCompletedMessage(fOwner, static_cast<uint32_t>(Msg.LParam), completed)) return true;
  auto* batch = dynamic_cast<TNXBatchMessage*>(completed.Message.get());
  if (!batch || !IsBatchMessage(batch)) return true;
  const uint32_t jobID = completed.JobID;
  IEngineSiteManager& sm = GetSiteManager();
  bool readWrite = false;
  TNXCustomMessageList& out = batch->OutMsgList;
  // A heartbeat is recognised by its GUID before the data type is looked at, so its replies never
  // reach the switch below.
  if (batch->GUID() == info->FHeartBeatMsgGuid) {
    for (int i = 0; i < out.Count(); ++i) {
      auto* counters = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(out.GetItems(i));
      // The cast skips the other replies in the batch, and a negative ResultCode marks a failed
      // one whose counters must not be used.
      if (counters && counters->ResultCode >= 0) NXProcess_BlockCounter(jobID, counters, ldt::kBlockCounter);
    }
    ApplyHeartBeatReads(jobID, *batch);
    // Each heartbeat reply is followed by a fresh request for the module status, with no batch to
    // add it to. Its reply comes back as kModuleStatusList.
    uint32_t moduleJob = 0;
    NXPanelReadModuleStatusList(info, moduleJob, nullptr, false);
  } else {
    switch (completed.DataType) {
      case ldt::kRead:
        ProcessReadReply(jobID, *batch, true, true);
        readWrite = true;
        break;
      case ldt::kWrite:
        ProcessWriteReply(jobID, *batch);
        readWrite = true;
        break;
      case ldt::kBlockCounter:
        for (int i = 0; i < out.Count(); ++i) {
          auto* counters = dynamic_cast<TNXPID0004_GetAllBlockCounters*>(out.GetItems(i));
          if (!counters || counters->ResultCode < 0) continue;
          NXProcess_BlockCounter(jobID, counters, ldt::kBlockCounter);
          // Cleared only by a good reply, whereas QueryingBlockCounter below is cleared even if
          // every reply failed, so that a failure does not leave the query marked as running.
          info->QueryingSubBlockCounter = false;
        }
        info->QueryingBlockCounter = false;
        break;
      case ldt::kAutomaticEnd:
        // This is the reply to the empty marker batch that NXPrepareAutomaticOperations queues
        // behind its reads or writes. Depending on the panel information, the end of the work
        // closes the connection or is reported to the site manager.
        if (info->AutoMaticJobeCloseConnection)
          NXDisconnect(info, TSMDisconnectionSequence::csLogoutAndDisconnect);
        else
          sm.NXHandleAutomaticOperationJobFinished(fOwner, 0, 0, 0, 0);
        break;
      case ldt::kEventUploadFinished:
        // The events come first and the programming second: the task remembered in
        // AutomaticOpProgTask is started now, with et_None so that the events are not fetched
        // again.
        NXPrepareAutomaticOperations(info, TScheduleEventType::et_None, info->AutomaticOpProgTask);
        break;
      case ldt::kModuleStatusList:
        // Goes through the same reading as kRead but leaves readWrite false, so the regular status
        // polling does not raise the completion event.
        ProcessReadReply(jobID, *batch, false, false);
        break;
      case ldt::kFirstSyncEvent:
        for (int i = 0; i < out.Count(); ++i) {
          auto* status = dynamic_cast<TNXPID0004_MonitoringMessage*>(out.GetItems(i));
          // The first reply tells what the panel has buffered; the reads of the events themselves
          // are planned from it.
          if (status && status->ResultCode >= 0) PlanBufferedEventReads(status, info);
        }
        break;
      default:
        break;
    }
  }
  // Comes after the switch so that the last batch of the job is already stored when the counters
  // are compared and the panel is filled.
  if (completed.EndOfJob) {
    if (info->ChangedBlockCounterJobID == jobID) NXIsPanelBlockCountersAreDifferent(info);
    FillPanelAfterRead(sm, *info, fPanelRef, jobID);
  }
  // Raised after the panel has been filled, so listeners find the new data in it.
  if (readWrite) sm.RaiseReadWriteDataCompleted();
  return true;
}

// ---------------------------------------------------------------------------------------
// Heartbeat, keep-alive, completion

void TLP896CommProtocolV1::BuildHeartBeatBatch(TPanelInfo* PanelInfo, TNXBatchMessage& Batch) {
  // The batch gathers the monitoring status, the block counters and two small address ranges in
  // one round. The replies are handled in the heartbeat branch of NXHandleBatchMessageReceived.
  Batch.Priority = 1;
  auto status = std::make_unique<TNXPID0004_MonitoringMessage>();
  Std(status.get(), PanelInfo);
  status->Priority = 1;
  status->BlockNo = 1;
  Batch.InMsgList.Add(std::move(status));
  uint32_t job = 0;
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, job, &Batch, false, false);
  // The Ethernet status addresses and the GPRS address status: read, never written.
  for (const auto& [start, size] : {std::pair<uint32_t, uint8_t>{433, 16}, {848, 4}}) {
    // With start and size as listed, the two reads cover bytes 433 to 448 and 848 to 851.
    auto read = std::make_unique<TNXPID0004_ReadCPProgrammingMessage>();
    Std(read.get(), PanelInfo);
    read->EEProm64KChunk = 0;
    read->BlockStart = start;
    read->BlockSize = size;
    read->IgnoreFixedResultLength = true;
    Batch.InMsgList.Add(std::move(read));
  }
}

HRESULT TLP896CommProtocolV1::NXHeartBeatMessage(TPanelInfo* PanelInfo, TNXCustomMessage* NXMsg) {
  // A null message is what the two connection handlers below pass to start the heartbeat once the
  // connection is complete. The callback supplies the contents of the batch.
  if (!PanelInfo) return E_FAIL;
  return SendHeartBeat(
      fOwner, *PanelInfo, NXMsg, [&](TNXBatchMessage& Batch) { BuildHeartBeatBatch(PanelInfo, Batch); }, 0);
}

HRESULT TLP896CommProtocolV1::NXKeepConnectionAlive(TPanelInfo* PanelInfo) {
  if (!PanelInfo) return E_FAIL;
  // The frame goes out under the kRead data type. The answer is 0 whenever there is panel
  // information.
  SendKeepAliveFrame(fOwner, PanelInfo, LP896KeepAliveFrame(), ldt::kRead);
  return 0;
}

int32_t TLP896CommProtocolV1::NXHandleBusModulesReceived(uint32_t) {
  TPanelInfo* info = Info();
  if (!info) return 1;
  // The connection counts as completed only if the module status list could be loaded. Without a
  // site's panel information or the list the answer is 1 and no heartbeat starts; otherwise it is
  // 2.
  if (LoadSiteModuleStatusList(fOwner) < 0) return 1;
  info->QueryingBlockCounter = false;
  info->ConnectionCompleted = true;
  NXHeartBeatMessage(info, nullptr);
  return 2;
}

void TLP896CommProtocolV1::NXUpdateModuleListUploadFinished(monitoring::TModuleStatusList* ModuleStatusList) {
  TPanelInfo* info = Info();
  if (!info) return;
  NXUpdateModuleTroubleStatus(Account(), ModuleStatusList);
  // Both fields are set before the events below are raised, so that listeners already find the
  // connection completed. The status 2 stored here is the one announced for the account.
  info->ConnectionCompleted = true;
  info->ConnectionStatus = 2;
  IEngineSiteManager& sm = GetSiteManager();
  sm.RaiseConnectionCompleted(info);
  sm.DoAccountStatusChanged(&sm, Account(), 2, false);
  NXHeartBeatMessage(info, nullptr);
}

// ---------------------------------------------------------------------------------------
// Disconnection and automatic operations

void TLP896CommProtocolV1::BuildDisconnectionBatch(TPanelInfo* PanelInfo, TSMDisconnectionSequence Sequence,
                                                   TNXBatchMessage& Batch) const {
  using DS = TSMDisconnectionSequence;
  // For csLogoutAndDisconnect over ctIPSocket the batch becomes cancel, terminate, release,
  // disconnect. Over ctSerial there is no release, and over ctModem just cancel and disconnect
  // remain.
  Batch.InMsgList.Add(std::make_unique<TNXCancelAllMessage>());
  const CT type = PanelInfo->SelectedConnectionType;
  if (Sequence == DS::csLogoutOnly || Sequence == DS::csLogoutAndDisconnect || Sequence == DS::csLogoutForCallBack) {
    const bool overModule =
        type == CT::ctIPSocket || type == CT::ctDNS || type == CT::ctGPRSStatic || type == CT::ctGPRSPrivate;
    if (type == CT::ctSerial || overModule) {
      auto terminate = std::make_unique<TNXPID0004_TerminateConnectionMessage>();
      Std(terminate.get(), PanelInfo);
      if (type == CT::ctSerial) terminate->RetryCountMax = 1;
      Batch.InMsgList.Add(std::move(terminate));
      // The release follows the terminate message, which still has to travel through the module.
      if (overModule) Batch.InMsgList.Add(std::make_unique<TNXQP903_ReleaseMessage>());
    }
  }
  // csLogoutOnly and csLogoutForCallBack log out but leave the channel open.
  if (Sequence == DS::csDisconnectOnly || Sequence == DS::csLogoutAndDisconnect)
    Batch.InMsgList.Add(std::make_unique<TNXChannel_DisconnectMessage>());
}

HRESULT TLP896CommProtocolV1::NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) {
  if (!PanelInfo) return E_FAIL;
  TCommunicationManager* manager = GetCommunicationManager();
  // A disconnection already under way is not started twice; E_FAIL is returned before a job id is
  // taken.
  if (manager->GetConnectionStatus(fOwner) == kLinkDisconnecting) return E_FAIL;
  const uint32_t job = NewJobID();
  TNXBatchMessage batch;
  BuildDisconnectionBatch(PanelInfo, DisconnectionSequence, batch);
  return SiteSendDisconnection(fOwner, *PanelInfo, batch, job, ldt::kDisconnect);
}

HRESULT TLP896CommProtocolV1::NXPrepareAutomaticOperations(TPanelInfo* PanelInfo, TScheduleEventType EventType,
                                                           TScheduleProgrammingType ProgrammingType) {
  using E = TScheduleEventType;
  using P = TScheduleProgrammingType;
  if (!PanelInfo) return E_FAIL;
  // Both tasks are remembered because the work spans several replies: when the event upload ends,
  // the programming task is read back from here.
  PanelInfo->AutomaticOpEventTask = EventType;
  PanelInfo->AutomaticOpProgTask = ProgrammingType;
  uint32_t job = PanelInfo->FAutomaticOpJobID;
  // With nothing left to do and the close flag set, the connection is closed at once. Without the
  // flag the code goes on below, where the marker alone is queued and its reply reports the end.
  if (EventType == E::et_None && ProgrammingType == P::pt_None && PanelInfo->AutoMaticJobeCloseConnection) {
    NXDisconnect(PanelInfo, TSMDisconnectionSequence::csLogoutAndDisconnect);
    return 0;
  }
  if (EventType == E::et_None) {
    PanelInfo->CurrentAutomaticTask = TCurrentAutomaticTask::caoProg;
    HRESULT result = E_FAIL;
    panel::TSRecordTypeList list;
    // The prepare call fills the list that the transfer then works through; if it fails, no
    // transfer starts and the result stays E_FAIL.
    if (ProgrammingType == P::pt_PanelToPc || ProgrammingType == P::pt_PanelAndModuleToPc) {
      if (NXPanelPrepareReadData(PanelInfo, &list, true) >= 0)
        result = NXPanelReadAllData(PanelInfo, job, &list, true, false, false);
    } else if (ProgrammingType == P::pt_PcToPanel || ProgrammingType == P::pt_PcToPanel_WithoutUserCodes ||
               ProgrammingType == P::pt_PcToPanelAndModules) {
      if (NXPanelPrepareWriteData(PanelInfo, &list, true, true) >= 0)
        result = NXPanelWriteAllData(PanelInfo, job, true, &list, true, true, false, false, true);
    }
    // An empty batch queued after the transfer, whose kAutomaticEnd reply signals the end. It is
    // sent even if the transfer could not start, so the automatic operation still comes to a
    // close.
    TNXBatchMessage marker;
    uint32_t markerJob = NewJobID();
    SiteWriteMessage(fOwner, &marker, markerJob, true, ldt::kAutomaticEnd, true, nullptr, false, false);
    return result;
  }
  // The number of past events to ask for: 0 for new ones only, 100 for the last hundred, and 256
  // both for all events and for the last 256.
  int32_t count = 0;
  switch (EventType) {
    case E::et_NewEventsOnly: count = 0; break;
    case E::et_AllEvents: count = 256; break;
    case E::et_Last100Events: count = 100; break;
    case E::et_Last256Events: count = 256; break;
    default:
      // An event type not listed reads nothing and answers 0, though the current task is still
      // marked as the event part.
      PanelInfo->CurrentAutomaticTask = TCurrentAutomaticTask::caoEvent;
      return 0;
  }
  // Only the first step is sent here. Its kFirstSyncEvent reply plans the actual reads, and the
  // programming part waits for kEventUploadFinished.
  const HRESULT result = NXGetFirstSyncEvent(PanelInfo, job, 0, count, 0);
  PanelInfo->CurrentAutomaticTask = TCurrentAutomaticTask::caoEvent;
  return result;
}

}  // namespace comm
