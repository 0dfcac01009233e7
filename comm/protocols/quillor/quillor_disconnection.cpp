// The disconnection of a Quillor site (cancel what is queued, log out of the panel in the
// way the connection type needs, close the channel) and the automatic operations of batch
// and scheduled tasks: an event upload, then a programming read or write, then a marker job
// whose end closes the connection or tells the site manager that the task is over.
#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0004_messages.h"

namespace comm {

namespace qdt = quillor_data_type;
using namespace netmsg;

namespace {

// The link's summary status while it disconnects.
constexpr int kLinkStatusDisconnecting = 3;
// The OLA panel that never takes a terminate message over a modem.
constexpr uint32_t kOlaQDProductID = 41325;
constexpr uint32_t kModemCommandTimeout = 8000;

// A modem command of the logout: one try, its own time-out.
template <class Command>
void AddModemLogoutCommand(TNXBatchMessage& Batch, const char* Text) {
  auto command = std::make_unique<Command>();
  command->ConfigurationString = Text;
  command->RetryCountMax = 1;
  command->RetryIncremental = false;
  command->RetryTimeout = kModemCommandTimeout;
  Batch.InMsgList.Add(std::move(command));
}

// The number of events an automatic operation uploads (0: the new ones).
int32_t AutomaticEventCount(TScheduleEventType EventType) {
  switch (EventType) {
    case TScheduleEventType::et_AllEvents:
    case TScheduleEventType::et_Last256Events:
      return 256;
    case TScheduleEventType::et_Last100Events:
      return 100;
    default:
      return 0;
  }
}

}  // namespace

void TQuillorCOMProtocol::BuildDisconnectionBatch(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence,
                                                  TNXBatchMessage& Batch) const {
  using Seq = TSMDisconnectionSequence;
  using CT = TConnectionType;
  // The IP module of a 37-byte panel waits for its web-page request to be answered first.
  // The answer goes as the sequence's own first step: queued on its own it would be dropped,
  // as the link empties its pass-through queue once it is disconnecting.
  if (!IsVariable() && PanelInfo->SelectedConnectionType == CT::ctIPSocket)
    Batch.InMsgList.Add(MakeWebPageAnswer(nullptr, 0));
  Batch.InMsgList.Add(std::make_unique<TNXCancelAllMessage>());
  if (DisconnectionSequence != Seq::csDisconnectOnly) {
    switch (PanelInfo->SelectedConnectionType) {
      case CT::ctSerial: {
        auto terminate = std::make_unique<TNXPID0004_TerminateConnectionMessage>();
        Std(terminate.get(), PanelInfo);
        terminate->RetryCountMax = 1;
        Batch.InMsgList.Add(std::move(terminate));
        break;
      }
      case CT::ctModem: {
        // A panel that calls back, the OLA QD and the OLA panels below 2.80 are left without
        // the terminate message: the modem's hang-up ends their session.
        const bool terminate = DisconnectionSequence != Seq::csLogoutForCallBack &&
                               (!IsVariable() || (FirmwareAtLeast(PanelInfo, "2.80.000") &&
                                                  PanelInfo->ProductID != kOlaQDProductID));
        if (terminate) {
          auto message = std::make_unique<TNXPID0004_TerminateConnectionMessage>();
          Std(message.get(), PanelInfo);
          message->FlowOptions.Exclude(TNXMessageFlowOption::moExpectPush);
          message->FlowOptions.Exclude(TNXMessageFlowOption::moExpectAck);
          message->RetryCountMax = 1;
          message->RetryIncremental = false;
          message->RetryTimeout = IsVariable() ? 2000 : 5000;
          Batch.InMsgList.Add(std::move(message));
        }
        AddModemLogoutCommand<TNXChannel_ModemSetCommandModeMessage>(Batch, "+++");
        AddModemLogoutCommand<TNXChannel_ModemHangupMessage>(Batch, "ATH");
        break;
      }
      case CT::ctIPSocket:
      case CT::ctDNS:
      case CT::ctGPRSStatic:
      case CT::ctGPRSPrivate: {
        auto terminate = std::make_unique<TNXPID0004_TerminateConnectionMessage>();
        Std(terminate.get(), PanelInfo);
        Batch.InMsgList.Add(std::move(terminate));
        auto release = std::make_unique<TNXQP903_ReleaseMessage>();
        Std(release.get(), PanelInfo);
        Batch.InMsgList.Add(std::move(release));
        break;
      }
      default:
        break;
    }
  }
  if (DisconnectionSequence == Seq::csDisconnectOnly || DisconnectionSequence == Seq::csLogoutAndDisconnect) {
    auto channel = std::make_unique<TNXChannel_DisconnectMessage>();
    Std(channel.get(), PanelInfo);
    Batch.InMsgList.Add(std::move(channel));
  }
}

HRESULT TQuillorCOMProtocol::NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) {
  if (!PanelInfo || !fOwner || !fOwner->ComLinkCreated()) return E_FAIL;
  if (GetCommunicationManager()->GetConnectionStatus(fOwner) == kLinkStatusDisconnecting) return E_FAIL;
  const uint32_t jobID = NewJobID();
  TNXBatchMessage batch;
  BuildDisconnectionBatch(PanelInfo, DisconnectionSequence, batch);
  return SiteSendDisconnection(fOwner, *PanelInfo, batch, jobID, qdt::kDisconnect);
}

HRESULT TQuillorCOMProtocol::NXPrepareAutomaticOperations(TPanelInfo* PanelInfo, TScheduleEventType EventType,
                                                         TScheduleProgrammingType ProgrammingType) {
  using E = TScheduleEventType;
  using P = TScheduleProgrammingType;
  if (!PanelInfo) return E_FAIL;
  HRESULT result = E_FAIL;
  uint32_t jobID = PanelInfo->FAutomaticOpJobID;
  PanelInfo->AutomaticOpEventTask = EventType;
  PanelInfo->AutomaticOpProgTask = ProgrammingType;
  if (EventType == E::et_None && ProgrammingType == P::pt_None && PanelInfo->AutoMaticJobeCloseConnection) {
    NXDisconnect(PanelInfo, TSMDisconnectionSequence::csLogoutAndDisconnect);
    return E_FAIL;
  }
  panel::TSRecordTypeListGroup pages;
  panel::TSRecordTypeList* page = pages.Add();
  if (EventType != E::et_None) {
    // The programming part follows once the upload has ended (its end job calls this again
    // without events).
    NXGetFirstSyncEvent(PanelInfo, jobID, 0, AutomaticEventCount(EventType), 0);
    PanelInfo->CurrentAutomaticTask = TCurrentAutomaticTask::caoEvent;
    return E_FAIL;
  }
  PanelInfo->CurrentAutomaticTask = TCurrentAutomaticTask::caoProg;
  switch (ProgrammingType) {
    case P::pt_PanelToPc:
    case P::pt_PanelAndModuleToPc:
      if (NXPanelPrepareReadData(PanelInfo, page, true) >= 0)
        result = NXPanelReadAllData(PanelInfo, jobID, page, true, false, false);
      break;
    case P::pt_PcToPanel:
    case P::pt_PcToPanel_WithoutUserCodes:
    case P::pt_PcToPanelAndModules:
      if (NXPanelPrepareWriteData(PanelInfo, page, true, true) >= 0)
        result = NXPanelWriteAllData(PanelInfo, jobID, true, page, true, true, false, false, true);
      break;
    default:
      break;
  }
  // Queued behind the programming jobs, the marker ends after them, also when nothing could
  // be prepared: the task always ends.
  TNXBatchMessage marker;
  uint32_t markerJob = NewJobID();
  SiteWriteMessage(fOwner, &marker, markerJob, true, qdt::kAutomaticEnd, true, nullptr, false, false);
  return result;
}

}  // namespace comm
