// The WQ1550 panel's GPRS call-back and its receiver registration. The call-back asks the
// maker's call-back server, over a request link of its own, to have the panel call the
// program back; the steps follow each other through the completions of that link (tags 58,
// 59, 60). A registration writes one receiver record and makes the panel register with that
// receiver, then reads the registration status back.
#include <memory>

#include "comm/events/job_id.h"
#include "comm/manager/communication_manager.h"
#include "comm/parsers/wq1550_record_type_parser.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/protocols/record_based/record_based_protocol.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/service_messages.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/record_types.h"

namespace comm {

using namespace netmsg;

namespace {

// Each step's closing request carries one of these tags, and NXHandleMsgCompleted picks the next
// step by comparing the completed message's Tag with them. A new step needs a tag of its own here
// and a branch there.
constexpr int32_t kCallBackConnectedTag = 58;
constexpr int32_t kCallBackRequestSentTag = 59;
constexpr int32_t kCallBackDisconnectedTag = 60;
constexpr uint32_t kReceiverRecordType = 20;
// Handed to SiteWriteMessage beside the job ID; neither value is put into the message itself.
constexpr uint32_t kRegistrationWriteType = 1;
constexpr uint32_t kForceRegisterType = 0;

}  // namespace

// The request link's thread ID lives as the first entry of the owner's ThreadIDList. 0 stands for
// "no call-back under way", and the later steps refuse to run on it.
uint32_t TRecordBasedCOMProtocol::CallBackLink() const {
  if (!fOwner) return 0;
  foundation::TIntegerList& ids = fOwner->ThreadIDList();
  return ids.Count() > 0 ? static_cast<uint32_t>(ids[0]) : 0;
}

// Builds the request link and starts the chain. The return value tells only whether the connect
// request was queued; the connection's outcome arrives later in NXHandleMsgCompleted.
HRESULT TRecordBasedCOMProtocol::NXAutomaticGPRSCallback_ConnectToServer(TPanelInfo* PanelInfo) {
  if (!IsWQ() || !PanelInfo || !fOwner) return E_FAIL;
  foundation::TIntegerList& ids = fOwner->ThreadIDList();
  // Emptied before the link is created, so that the new thread becomes entry 0, the one
  // CallBackLink reads. If the creation fails, the list stays empty and no later step finds a
  // link.
  ids.Clear();
  uint32_t thread = 0;
  const HRESULT made = GetCommunicationManager()->CreateComLinkEx(fOwner, thread);
  if (made < 0) return made;
  ids.Add(static_cast<int32_t>(thread));
  // The link settings, the stack choice and the debug switches are pushed ahead of the connect
  // request, and none of them gets a step tag here.
  TNXConfigPanelMessage config;
  config.QueueLowRatio = 10;
  config.HeartBeatTimeout = 8000;
  SitePushRequest(fOwner, thread, &config, false);
  TNXConfigSelectStackMessage stack;
  stack.StackOverQP903 = false;
  stack.StackType = TNXConfigSelectStackTypes::csConfigSelectStack_HalvionNetwork;
  SitePushRequest(fOwner, thread, &stack, false);
  TNXDebugChannelMessage debug;
  debug.PostTransmit = true;
  debug.PostReceive = true;
  SitePushRequest(fOwner, thread, &debug, false);
  TNXChannel_ConnectSocketMessage connect;
  connect.UDP = false;
  connect.Address = PanelInfo->ConnectGPRSParams().Address;
  connect.Port = PanelInfo->ConnectGPRSParams().Port;
  connect.Tag = kCallBackConnectedTag;
  return SitePushRequest(fOwner, thread, &connect, false);
}

// Runs once the connect request has completed. CallBackAddress and CallBackPort are what the panel
// is told to call, while Address and Port in the connect step are those of the server.
HRESULT TRecordBasedCOMProtocol::NXAutomaticGPRSCallback_SendConnectionRequest(TPanelInfo* PanelInfo) {
  const uint32_t thread = CallBackLink();
  if (thread == 0 || !PanelInfo) return E_FAIL;
  TNXPID0000_IPCallBackRequestMessage request;
  request.IPAddress = PanelInfo->ConnectGPRSParams().CallBackAddress;
  request.IPPort = PanelInfo->ConnectGPRSParams().CallBackPort;
  request.Tag = kCallBackRequestSentTag;
  return SitePushRequest(fOwner, thread, &request, false);
}

HRESULT TRecordBasedCOMProtocol::NXAutomaticGPRSCallback_DisconnectFromServer(TPanelInfo*) {
  const uint32_t thread = CallBackLink();
  if (thread == 0) return E_FAIL;
  // Cancels what is still queued on the link before asking for the disconnect. Only the disconnect
  // is tagged, so its completion is what leads to the link being destroyed.
  TNXCancelAllMessage cancel;
  SitePushRequest(fOwner, thread, &cancel, false);
  TNXChannel_DisconnectMessage disconnect;
  disconnect.Tag = kCallBackDisconnectedTag;
  return SitePushRequest(fOwner, thread, &disconnect, false);
}

HRESULT TRecordBasedCOMProtocol::NXProcess_GPRSCallback_DisconnectFromServer(TNXCustomMessage*) {
  const uint32_t thread = CallBackLink();
  if (thread == 0) return E_FAIL;
  // The thread ID was read before the list is cleared, because the list is its only store. Once
  // cleared, CallBackLink gives 0 and NXHandleMsgCompleted turns away anything that still arrives
  // from this link.
  const HRESULT result = GetCommunicationManager()->DestroyComLinkEx(fOwner, thread);
  fOwner->ThreadIDList().Clear();
  return result;
}

bool TRecordBasedCOMProtocol::NXHandleMsgCompleted(TMessage& Msg) {
  // Only the call-back's own request link drives the call-back.
  if (!fOwner || CallBackLink() == 0 || static_cast<uint32_t>(Msg.LParam) != CallBackLink()) return false;
  // The result is popped before its tag is looked at, so completions of the untagged setup
  // messages are taken off the link too and then reported as not handled.
  std::unique_ptr<TNXCustomMessage> message;
  if (SitePopResult(fOwner, static_cast<uint32_t>(Msg.LParam), message) < 0 || !message) return false;
  const int32_t tag = message->Tag;
  if (tag != kCallBackConnectedTag && tag != kCallBackRequestSentTag && tag != kCallBackDisconnectedTag) return false;
  // A step the server refused (no connection, no answer) ends the call-back there: the
  // request is never sent to a server the link could not reach. The request link stays
  // until the site is freed.
  if (message->ResultCode < 0 && tag != kCallBackDisconnectedTag) return false;
  TPanelInfo* info = Info();
  // True goes back only when the completion belonged to a step and the action that follows it
  // succeeded.
  HRESULT result = E_FAIL;
  if (tag == kCallBackConnectedTag) {
    result = NXAutomaticGPRSCallback_SendConnectionRequest(info);
  } else if (tag == kCallBackRequestSentTag) {
    result = NXAutomaticGPRSCallback_DisconnectFromServer(info);
  } else {
    // Also reached when the disconnect itself failed, since the link has to be destroyed either
    // way.
    result = NXProcess_GPRSCallback_DisconnectFromServer(message.get());
  }
  return result >= 0;
}

// ---------------------------------------------------------------------------------------
// Receiver registration

HRESULT TRecordBasedCOMProtocol::NXIPRRegisterCommand(TPanelInfo* PanelInfo, int32_t IPReceiverNo, int32_t) {
  // IP receivers use their own number as the record number, so receiver 1 is record 1. The third
  // argument is ignored.
  return RegisterReceiver(PanelInfo, IPReceiverNo, false);
}

HRESULT TRecordBasedCOMProtocol::NXSMSRegisterCommand(TPanelInfo* PanelInfo, int32_t SMSReceiverNo) {
  // SMS receivers are stored after the first two records: SMS receiver 1 is record 3.
  return RegisterReceiver(PanelInfo, SMSReceiverNo + 2, true);
}

// Queues the record write first, then the register command, then the status read, so that the
// panel is asked to register with the values just written. Any failure up to the queuing of the
// write returns before an event is raised.
HRESULT TRecordBasedCOMProtocol::RegisterReceiver(TPanelInfo* PanelInfo, int32_t RecordNo, bool SMS) {
  panel::TWQ1550Panel* wq = WQPanel();
  if (!PanelInfo || !wq || !wq->IsPanelCompatibilityGreaterOrEqual(1, 3)) return E_FAIL;
  uint32_t job = NewJobID();
  TNXBatchMessage batch;
  Retry(&batch, PanelInfo);
  panel::TDataStreamManager* dsm = wq->DSMan();
  // A missing stream manager, a record number outside the range or an empty stream does not fail
  // here; it leaves the batch empty, which the count check below turns into E_FAIL.
  if (dsm && RecordNo >= 1 && RecordNo <= panel::GetWQ1550HighestItemNo(kReceiverRecordType)) {
    if (panel::TDataStreamList* dsl = dsm->GetRecordDSL(kReceiverRecordType, static_cast<uint32_t>(RecordNo))) {
      TNXWQ1550RecordTypeParserV1 parser(
          [wq](uint16_t Major, uint16_t Minor) { return wq->IsPanelCompatibilityGreaterOrEqual(Major, Minor); });
      // Only groups 1 and 2 of the receiver record are written.
      foundation::TIntegerList groups;
      groups.Add(1);
      groups.Add(2);
      panel::TDSMemoryStream ms;
      if (parser.WriteGroupIDAndDataToStream(static_cast<int32_t>(kReceiverRecordType), dsl, &groups, &ms, false,
                                             true) &&
          ms.Size() > 0) {
        auto write = std::make_unique<TNXPID0007_WriteMessage>();
        write->RecordType = static_cast<uint16_t>(kReceiverRecordType);
        write->RecordNoStart = static_cast<uint16_t>(RecordNo);
        Retry(write.get(), PanelInfo);
        write->Data.Clear();
        write->Data.Write(ms.Memory(), ms.Size());
        // Writing leaves the position at the end of the data, so it is set back to the start for
        // whoever reads the stream next.
        write->Data.SetPosition(0);
        batch.InMsgList.Add(std::move(write));
      }
    }
  }
  if (batch.InMsgList.Count() == 0) return E_FAIL;
  progress::TComTransferInfoList transfer;
  AddComTransferInfo(&transfer, PanelInfo);
  const HRESULT queued =
      SiteWriteMessage(fOwner, &batch, job, true, kRegistrationWriteType, true, &transfer, false, false);
  if (queued < 0) return queued;
  IEngineSiteManager& sm = GetSiteManager();
  if (SMS)
    sm.RaiseSMSRegistrationRequestSent(PanelInfo);
  else
    sm.RaiseIPRRegistrationRequestSent(PanelInfo);
  // The record number is passed on, not the caller's receiver number: SMS receiver 1 is registered
  // as receiver 3.
  const HRESULT forced = ForceReceiverRegister(RecordNo);
  // The status is read only if the register command was queued, and the outcome of that read does
  // not change the returned result.
  if (forced >= 0) ReadIPRegistrationRAMStatus(PanelInfo);
  return forced;
}

// Works on the protocol's own Info(), not on a panel passed in. The receiver number is narrowed to
// one byte in the message, and numbers below 1 are refused.
HRESULT TRecordBasedCOMProtocol::ForceReceiverRegister(int32_t ReceiverNo) {
  TPanelInfo* info = Info();
  if (ReceiverNo < 1 || !info) return E_FAIL;
  TNXPID0008_ForceReceiverRegisterMessage force;
  Retry(&force, info);
  force.Priority = GetSiteManager().CommandPriority();
  force.ReceiverID = static_cast<uint8_t>(ReceiverNo);
  uint32_t job = NewJobID();
  return SiteWriteMessage(fOwner, &force, job, false, kForceRegisterType, true, nullptr, true, false);
}

}  // namespace comm
