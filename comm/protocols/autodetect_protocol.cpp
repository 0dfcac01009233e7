/*
 * Builds and sends the disconnection of a site whose panel is still unidentified, using no
 * panel-specific message. NXDisconnect puts a cancel message, the logout that suits the connection
 * type and the channel disconnect into one batch, writes that to a stream and hands it to the
 * communication manager. Only after the manager accepts the batch is the job id stored and the
 * link destroyed, so a refused request leaves the panel information as it was. The site manager's
 * constructor creates the protocol and gives both the same site.
 */
#include "comm/protocols/autodetect_protocol.h"

#include "comm/manager/communication_manager.h"
#include "comm/protocol/site_manager_interface.h"
#include "comm/site_routines/site_routines.h"
#include "comm/sites/sites.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/memory_stream.h"
#include "netmsg/message_lists.h"
#include "netmsg/service_messages.h"
#include "panel/panel_base.h"

namespace comm {

namespace {

// The link's connection state while it disconnects.
constexpr int kLinkDisconnecting = 3;
// The data type of a disconnection job.
constexpr uint32_t kDisconnectDataType = 5;

// Limits a modem command to a retry count of 1 with a timeout of 8000, and takes ownership of it
// by moving it into the batch.
void AddModemCommand(netmsg::TNXBatchMessage& Batch, std::unique_ptr<netmsg::TNXCustomMessage> Command) {
  Command->RetryCountMax = 1;
  Command->RetryTimeout = 8000;
  Batch.InMsgList.Add(std::move(Command));
}

}  // namespace

HRESULT TAutodetectCOMProtocol::NXDisconnect(TPanelInfo* PanelInfo, TSMDisconnectionSequence DisconnectionSequence) {
  using Seq = TSMDisconnectionSequence;
  if (!PanelInfo) return E_FAIL;
  TCommunicationManager* manager = GetCommunicationManager();
  if (manager->GetConnectionStatus(fOwner) == kLinkDisconnecting) return E_FAIL;
  const uint32_t jobId = NewJobID();

  netmsg::TNXBatchMessage batch;
  batch.InMsgList.Add(std::make_unique<netmsg::TNXCancelAllMessage>());
  if (DisconnectionSequence == Seq::csLogoutOnly || DisconnectionSequence == Seq::csLogoutAndDisconnect) {
    switch (PanelInfo->SelectedConnectionType) {
      case TConnectionType::ctIPSocket:
      case TConnectionType::ctDNS:
      case TConnectionType::ctGPRSStatic:
      case TConnectionType::ctGPRSPrivate: {
        auto release = std::make_unique<netmsg::TNXQP903_ReleaseMessage>();
        SetMessageRetryParams(release.get(), PanelInfo, 0, 0, 0);
        batch.InMsgList.Add(std::move(release));
        break;
      }
      case TConnectionType::ctModem: {
        // The order matters: a modem in data mode passes "ATH" on to the far end as data, so "+++"
        // must first bring it into command mode.
        auto escape = std::make_unique<netmsg::TNXChannel_ModemSetCommandModeMessage>();
        escape->ConfigurationString = "+++";
        AddModemCommand(batch, std::move(escape));
        auto hangup = std::make_unique<netmsg::TNXChannel_ModemHangupMessage>();
        hangup->ConfigurationString = "ATH";
        AddModemCommand(batch, std::move(hangup));
        break;
      }
      default:  // ctNone, ctSerial, ctAutomaticGPRSCallBack
        break;
    }
  }
  // csDisconnectOnly skips the logout above, csLogoutOnly skips the disconnect, and
  // csLogoutAndDisconnect has both. For another sequence, such as csLogoutForCallBack, the batch
  // holds just the cancel message.
  const bool disconnects =
      DisconnectionSequence == Seq::csDisconnectOnly || DisconnectionSequence == Seq::csLogoutAndDisconnect;
  if (disconnects) batch.InMsgList.Add(std::make_unique<netmsg::TNXChannel_DisconnectMessage>());

  netmsg::TNXMemoryStream stream;
  if (netmsg::MessageToStream(&batch, &stream) < 0) return E_FAIL;
  // Writing leaves the position at the end of the stream, so it is rewound for the manager to read
  // from the start.
  stream.SetPosition(0);
  const HRESULT result = manager->Disconnect(fOwner, stream, jobId, kDisconnectDataType);
  if (result >= 0) {
    TPanelInfo* ownerInfo = fOwner ? fOwner->PanelInfo() : nullptr;
    if (ownerInfo) {
      ownerInfo->DisconnectJobID = jobId;
      if (disconnects) {
        // The cast gives null when the linked object is not a panel, and that null is passed on as
        // it is.
        GetSiteManager().NXDestroyComLink(dynamic_cast<panel::THalvion_Panel*>(ownerInfo->LinkedObject));
      }
    }
  }
  return result;
}

TAutoDetectSiteManager::TAutoDetectSiteManager(TSite* Owner) : FOwner(Owner) {
  fCOMProtocol = std::make_unique<TAutodetectCOMProtocol>(Owner);
}

}  // namespace comm
