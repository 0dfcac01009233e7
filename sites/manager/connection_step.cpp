// The connection-step handler: each step a site's link reports while it runs a connection
// batch becomes an entry of the communication-status report, a new link status of the
// account and, for some steps, the next move of the connection.
#include <utility>

#include "comm/link/engine_messages.h"
#include "foundation/language_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/service_messages.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "sites/manager/site_manager.h"

namespace sites {

using foundation::E_FAIL;
using foundation::HRESULT;
using CT = comm::TConnectionType;
using Seq = comm::TSMConnectionSequence;

namespace {

// Walks the batch's OutMsgList from the front and returns the first message of type T, or of a
// type derived from it, since the match is a dynamic_cast. The pointer comes out of C's own list
// and the caller doesn't own it. Null means the batch holds no such message, so callers test it
// before use.
template <class T>
T* FirstAnswered(comm::progress::THNPConnection& C) {
  netmsg::TNXCustomMessageList& out = C.Batch.OutMsgList;
  for (int i = 0; i < out.Count(); ++i)
    if (auto* m = dynamic_cast<T*>(out.GetItems(i))) return m;
  return nullptr;
}

// Otherwise is returned when the batch holds no message of type T. Most callers pass 0, so a
// failed step can be reported with status 1 and result code 0; the status, not the code, marks the
// failure there.
template <class T>
HRESULT ResultOf(comm::progress::THNPConnection& C, HRESULT Otherwise) {
  T* m = FirstAnswered<T>(C);
  return m ? m->ResultCode : Otherwise;
}

// A site with no panel yet gives false, because a dynamic_cast of a null pointer is null. Site
// itself must not be null.
bool IsSolvantaPanel(const comm::TSite* Site) {
  return dynamic_cast<const panel::TSolvanta*>(Site->Panel()) != nullptr;
}

// One group of a message's steps: done, started, failed and retried, with the link status
// each gives (-1: unchanged) and whether the failure clears the connect job.
struct TStepGroup {
  // The group covers the four steps First to First + 3. A step's offset from First indexes Status
  // and Link, so both arrays must keep the order done, started, failed, retried.
  int32_t First;
  // The operation id that goes into the report for all four steps of the group.
  int32_t Operation;
  int32_t Status[4];
  int32_t Link[4];
  // Applies to the failed step alone: a job id of 0 means that no such job is running.
  bool FailClearsConnect;
  bool FailClearsDisconnect;
};

}  // namespace

// Fetches the state of the site's running batch as a stream and loads it into Connection. On false
// the Connection may be only partly filled and must not be used; the step handler then drops the
// step without a report.
bool TSiteManager::ReadConnectionState(comm::TSite* Site, comm::progress::THNPConnection& Connection, int32_t& OutCount,
                                       int32_t& InCount) {
  try {
    netmsg::TNXMemoryStream ms;
    // The manager names its counts (in, out) the other way round.
    if (FCommunicationManager.GetConnectionMessagesResult(Site, ms, InCount, OutCount) < 0) return false;
    // The manager has just filled the stream, so it is rewound for the load to start at the first
    // byte.
    ms.SetPosition(0);
    Connection.LoadFromStream(ms);
    return true;
  } catch (...) {
    // An exception from the manager or from loading the stream counts as an unreadable state, so
    // it does not leave the message handler.
    return false;
  }
}

// Raises the same report twice, first for the panel and then for the account that owns it.
// PanelInfo is read again for the second event, so it must outlive the handlers of the first.
void TSiteManager::NXComStatusChanged(comm::TPanelInfo* PanelInfo, const std::vector<int32_t>& Operations,
                                      int32_t IDStatus, int32_t ProgressValue, int32_t ProgressMax, int32_t ResultCode,
                                      uint32_t JobID) {
  RaiseEvent(ConnectionEvents.OnComStatusChanged, this, PanelInfo, Operations, IDStatus, ProgressValue, ProgressMax,
             ResultCode, JobID);
  RaiseEvent(ConnectionEvents.OnAccountComStatusChanged, this, PanelInfo->OwnerAccount(), Operations, IDStatus,
             ProgressValue, ProgressMax, ResultCode, JobID);
}

// Works in three stages: it reads the batch's state, turns the step into operation ids, a status,
// a result code and a link status, and then reports them at the end. Steps that follow the common
// four-way pattern are taken from a table, the others from the switch. A return inside the switch
// skips the whole report, which is needed wherever the site may have closed.
void TSiteManager::HandleConnectionStep(const TSMMessage& Msg) {
  if (Exiting()) return;
  auto* site = reinterpret_cast<comm::TSite*>(Msg.wParam);
  // The site arrives as a bare pointer in the message and may have closed while the message
  // waited. SiteOpen therefore has to come before anything is read through the pointer.
  if (!SiteOpen(site) || site->PanelInfo() == nullptr) return;
  const auto step = static_cast<int32_t>(Msg.lParam);
  comm::TPanelInfo* info = site->PanelInfo();
  comm::TAccount* account = site->Account();

  comm::progress::THNPConnection c;
  int32_t outCount = 0, inCount = 0;
  if (!ReadConnectionState(site, c, outCount, inCount)) return;
  const uint32_t job = c.JobID;

  std::vector<int32_t> ops;
  // Status 0 means done, so a case that sets no status reports its operation as completed.
  int32_t idStatus = 0;
  HRESULT result = 0;
  // The link status starts from the current one, so a step that doesn't touch it reports no
  // change. For the running disconnect job the manager is asked instead of the panel info. The
  // test for 0 keeps a batch without a job from matching a cleared DisconnectJobID.
  int32_t link = (job != 0 && job == info->DisconnectJobID) ? FCommunicationManager.GetConnectionStatus(site)
                                                              : info->ConnectionStatus;
  // Null when the site has no base manager, so each use below tests it first.
  comm::TCOMProtocol* protocol = site->BaseSiteManager() ? site->BaseSiteManager()->COMProtocol() : nullptr;
  // A snapshot from before the step is handled. Identification may change the panel info's
  // product, but the tests on this value still see the old one.
  const uint32_t product = info->ProductID;
  const netmsg::TNXChannel_ModemConnectMessage& modem = info->ConnectModemParams();
  // The override needs both the flag of the running batch and a positive delay. A redial batch
  // carries the flag as false and so takes the ordinary path.
  const bool amo = c.AMOEnabled && modem.AMODelay > 0;

  // The override's hang-up after its delay and, once hung up, the redial 10 s later: each
  // wait is the site's own one-shot timer; the batch goes out when it ends.
  auto hangUpAfterDelay = [this, site, job] {
    // The wait is given the job id, and its callback works on the site handed to it, not on the
    // pointer captured here.
    StartAMOWait(site, static_cast<uint32_t>(site->PanelInfo()->ConnectModemParams().AMODelay), job,
                 [this, job](comm::TSite* s) {
                   comm::progress::THNPConnection hangup;
                   // The flag travels with the hang-up batch: step 2008 reads it back to tell this
                   // hang-up, which must be followed by a redial, from an ordinary one.
                   hangup.AMOEnabled = true;
                   BuildModemHangupBatch(hangup);
                   StartConnectionBatch(s, hangup, job);
                 });
  };

  // Each row stands for four consecutive steps, and the ranges must not overlap because the first
  // match wins. For example, step 14 falls in the row starting at 12 with offset 2: operation 264,
  // status 1, link 0, and the connect job is cleared. Step 36 is offset 0 of its row: operation
  // 259, status 0, and the link goes to 0 because the disconnection is done.
  static constexpr TStepGroup kGroups[] = {
      {0, 257, {0, 3, 1, 5}, {1, 1, 0, 1}, true, false},
      {4, 258, {0, 3, 1, 5}, {1, 1, 0, 1}, true, false},
      {12, 264, {0, 3, 1, 5}, {1, 1, 0, 1}, true, false},
      {16, 262, {0, 3, 1, 5}, {1, 1, 0, 1}, true, false},
      {28, 277, {0, 3, 1, 5}, {-1, -1, -1, -1}, false, false},
      {32, 267, {0, 3, 1, 5}, {-1, -1, -1, -1}, false, true},
      {36, 259, {0, 3, 1, 5}, {0, -1, -1, -1}, false, true},
      {40, 261, {0, 3, 1, 5}, {-1, -1, -1, -1}, false, true},
      {48, 278, {0, 3, 1, 5}, {-1, -1, -1, -1}, false, false},
  };
  bool handled = false;
  for (const TStepGroup& g : kGroups) {
    if (step < g.First || step > g.First + 3) continue;
    const int k = step - g.First;
    // Steps 0 and 8 have effects of their own below.
    if (step == 0) break;
    // Step 0 has left the loop before this point with handled still false, which is what sends it
    // to the switch.
    handled = true;
    ops.push_back(g.Operation);
    idStatus = g.Status[k];
    // A -1 leaves the starting link status as it is.
    if (g.Link[k] >= 0) link = g.Link[k];
    // Only the failed step, at offset 2, ends a job and takes a result code. The code is looked up
    // in the message type that belongs to the group; the other three offsets keep result 0.
    if (k == 2) {
      if (g.FailClearsConnect) info->ConnectJobID = 0;
      if (g.FailClearsDisconnect) info->DisconnectJobID = 0;
      switch (g.First) {
        case 0: result = ResultOf<netmsg::TNXQueryDNSMessage>(c, 0); break;
        case 4: result = ResultOf<netmsg::TNXChannel_ConnectSocketMessage>(c, 0); break;
        case 12: result = ResultOf<netmsg::TNXChannel_ModemConnectMessage>(c, 0); break;
        case 16: result = ResultOf<netmsg::TNXChannel_ConnectSerialMessage>(c, 0); break;
        case 28: result = ResultOf<netmsg::TNXCancelAllMessage>(c, 0); break;
        case 32: result = ResultOf<netmsg::TNXPID0001_LogoutMessage>(c, 0); break;
        case 36: result = ResultOf<netmsg::TNXChannel_DisconnectMessage>(c, 0); break;
        case 40: result = ResultOf<netmsg::TNXQP903_DisconnectMessage>(c, 0); break;
        case 48: result = ResultOf<netmsg::TNXPID0003_RegisterLiveMessage>(c, 0); break;
        default: break;
      }
    }
    break;
  }

  if (!handled) {
    switch (step) {
      case 0: {
        ops.push_back(257);
        link = 1;
        if (auto* dns = FirstAnswered<netmsg::TNXQueryDNSMessage>(c)) {
          result = dns->ResultCode;
          // Task selects where the resolved address goes: 0 stores address and port for the
          // connection, 1 stores just the address as the GPRS call-back address. Any other value
          // stores nothing.
          if (dns->Task == 0) {
            info->ConnectDNSParams().IPAddress = dns->IPAddress;
            info->ConnectDNSParams().IPPort = dns->IPPort;
          } else if (dns->Task == 1) {
            info->ConnectGPRSParams().CallBackAddress = dns->IPAddress;
          }
        }
        break;
      }
      case 8:
        ops.push_back(260);
        link = 1;
        // With no product known yet, auto-detection goes on over IP. Product 173 has its protocol
        // version set to 1 and the monitoring protocol switched before ConnectPanel, so that the
        // login runs under the new protocol. Other products just get the report.
        if (product == 0) {
          FCommunicationManager.ContinueAutoDetectOverIP(site);
        } else if (product == 173) {
          info->FCOMProtocolVersion = 1;
          FCommunicationManager.SwitchMonitoringProtocol(site);
          uint32_t j = job;
          ConnectPanel(info, j, Seq::csLoginAndStartMonitoring, true, account->Password1, account->Password2);
        }
        break;
      case 9:
      case 11:
        ops.push_back(260);
        idStatus = step == 9 ? 3 : 5;
        link = 1;
        break;
      case 10: {
        ops.push_back(260);
        idStatus = 1;
        link = 0;
        bool decided = false;
        netmsg::TNXCustomMessageList& out = c.Batch.OutMsgList;
        // Searches from the newest message back. A keep-alive only lends its result for the time
        // being; the latest connect message overrides it and ends the search. If there are
        // keep-alives but no connect message, decided stays false and the step counts as a plain
        // failure.
        for (int i = out.Count() - 1; i >= 0 && !decided; --i) {
          netmsg::TNXCustomMessage* m = out.GetItems(i);
          if (dynamic_cast<netmsg::TNXQP903_PanelKeepAliveMessage*>(m)) {
            result = m->ResultCode;
          } else if (dynamic_cast<netmsg::TNXQP903_ConnectMessage*>(m)) {
            result = m->ResultCode;
            decided = true;
          }
        }
        // Here the failed step isn't the end of the connection: it is reported as done and
        // ConnectJobID is kept. The result code stays set on purpose, because the report stage
        // destroys the communication link when it sees kUseConnectEx, even with link at 1.
        if (decided && result == kUseConnectEx && (product == 0 || product == 173)) {
          idStatus = 0;
          link = 1;
        } else if (decided && result == kIPModuleUnsupportedRequest) {
          // The request isn't supported by the IP module, so product 173 falls back to protocol
          // version 2, while an unknown product continues its detection. Either way the job goes
          // on and is reported as done.
          if (product == 173) {
            info->FCOMProtocolVersion = 2;
            FCommunicationManager.SwitchMonitoringProtocol(site);
          } else if (product == 0) {
            FCommunicationManager.ContinueAutoDetectOverIP(site);
          }
          ops.push_back(260);
          idStatus = 0;
          link = 1;
        } else {
          // Any other outcome is final: the status stays 1, the link 0, and the connect job ends.
          info->ConnectJobID = 0;
        }
        break;
      }
      case 20: {
        ops.push_back(269);
        link = 1;
        // The batch holds one of two identification messages, and the protocol handles both
        // through overloads that yield the status and are also given the link.
        if (auto* identify = FirstAnswered<netmsg::TNXPID0000_IdentifyMessage>(c)) {
          if (protocol) idStatus = protocol->NXHandleSuccessfullPanelIdentification(identify, job, link);
        } else if (auto* panelIdentify = FirstAnswered<netmsg::TNXPID0004_PanelIdentifyMessage>(c)) {
          // The old product, version and revision are copied before the protocol handles the
          // reply, since that may overwrite them in the panel info. CheckIdentifiedPanelVersion
          // needs the values from before.
          const uint32_t oldProduct = info->ProductID;
          const uint16_t oldVersion = static_cast<uint16_t>(info->Version);
          const uint16_t oldRevision = static_cast<uint16_t>(info->Revision);
          if (protocol) idStatus = protocol->NXHandleSuccessfullPanelIdentification(panelIdentify, job, link);
          if (link == 1) CheckIdentifiedPanelVersion(site, oldProduct, oldVersion, oldRevision);
          // The version check may end with the site closed. The panel info must not be touched
          // after that, so the step ends without a report.
          if (!SiteOpen(site)) return;
        }
        break;
      }
      case 21:
      case 23:
        ops.push_back(269);
        idStatus = step == 21 ? 3 : 5;
        link = 1;
        break;
      case 22: {
        // Without an identification message in the batch the failure still needs a negative code,
        // or the tests below would let it pass.
        result = E_FAIL;
        auto* identify = FirstAnswered<netmsg::TNXPID0004_PanelIdentifyMessage>(c);
        if (identify) result = identify->ResultCode;
        if (result < 0 && info->SelectedConnectionType == CT::ctSerial &&
            (product == 41250 || product == 41251 || product == 41325)) {
          int32_t& rate = info->ConnectSerialParams().BaudRate;
          // The rate is a reference into the panel info, so the search carries on from one failed
          // step to the next. Starting from 0 it tries 57600, then 38400, then returns to 0, which
          // means nothing is left. Starting from any rate other than 0 and 57600 it gives up at
          // once.
          rate = rate == 0 ? 57600 : (rate == 57600 ? 38400 : 0);
          if (rate == 0) {
            idStatus = 1;
            result = E_FAIL;
          } else {
            // Identification is tried again at the new rate, so the step reports progress with
            // result 0. No operation id is added, which keeps the automatic task's progress
            // untouched.
            FCommunicationManager.ContinueConnectionPanelIdentificationAndSwitchBaudRate(site, rate);
            idStatus = 3;
            result = 0;
          }
        }
        // Reached with a negative result by a link or product that has no rates to try, or when
        // the rates have run out.
        if (result < 0) {
          ops.push_back(269);
          idStatus = 1;
          info->ConnectJobID = 0;
        }
        break;
      }
      case 24: {
        ops.push_back(266);
        link = 1;
        if (auto* login = FirstAnswered<netmsg::TNXPID0001_LoginMessage>(c)) {
          // The session id is stored before the protocol is told of the login.
          info->SessionID = login->SessionID;
          result = login->ResultCode;
          if (protocol) protocol->NXHandleLoginSuccessfull(job, login);
        }
        break;
      }
      case 25:
      case 27:
        ops.push_back(266);
        idStatus = step == 25 ? 3 : 5;
        link = 1;
        break;
      case 26:
        ops.push_back(266);
        idStatus = 1;
        info->ConnectJobID = 0;
        result = ResultOf<netmsg::TNXPID0001_LoginMessage>(c, 0);
        break;
      case 44:
        ops.push_back(268);
        // For product 173 under protocol version 1 the connection is complete at this step: link
        // status 2, no block counter pending, and a first heartbeat to the protocol. Other
        // combinations only get the report.
        if (product == 173 && info->FCOMProtocolVersion == 1) {
          link = 2;
          info->QueryingBlockCounter = false;
          info->ConnectionCompleted = true;
          if (protocol) protocol->NXHeartBeatMessage(info, nullptr);
        }
        break;
      case 45:
      case 46:
      case 47:
        ops.push_back(268);
        idStatus = step == 45 ? 3 : (step == 46 ? 1 : 5);
        if (step == 46) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 52:
        ops.push_back(280);
        // Keeps the status at 2 for a connection that was already complete, instead of dropping it
        // back to 1.
        link = info->ConnectionCompleted ? 2 : 1;
        if (product == 45397 || product == 45412 || product == 45413)
          FCommunicationManager.ContinueConnectionLoadModules(site, true);
        break;
      case 53:
      case 54:
      case 55:
        ops.push_back(280);
        idStatus = step == 53 ? 3 : (step == 54 ? 1 : 5);
        if (step == 54) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 56:
        // Under protocol version 2 a Solvanta panel takes no part in this step: nothing is
        // reported and no block counter is requested.
        if (IsSolvantaPanel(site) && info->FCOMProtocolVersion == 2) return;
        ops.push_back(283);
        // Marks the query as pending before it is sent; step 44 clears the mark when the
        // connection completes there.
        info->QueryingBlockCounter = true;
        FCommunicationManager.ContinueConnectionLoadBlockCounter(site);
        break;
      case 57:
      case 59:
        ops.push_back(283);
        idStatus = step == 57 ? 3 : 5;
        break;
      case 58: {
        ops.push_back(283);
        idStatus = 1;
        info->ConnectJobID = 0;
        result = E_FAIL;
        if (IsSolvantaPanel(site) && info->FCOMProtocolVersion == 2) {
          netmsg::TNXCustomMessageList& out = c.Batch.OutMsgList;
          // Adds one 280 for each read message in the batch. With two reads the operations are
          // 283, 280, 280; the automatic task still sees 283, because it takes the first.
          for (int i = 0; i < out.Count(); ++i)
            if (dynamic_cast<netmsg::TNXPID0007_ReadMessage*>(out.GetItems(i))) ops.push_back(280);
        }
        break;
      }
      case 60:
      case 61:
      case 62:
        ops.push_back(298);
        idStatus = step == 60 ? 0 : (step == 61 ? 3 : 5);
        link = 1;
        break;
      case 63:
        ops.push_back(298);
        idStatus = 1;
        link = 0;
        info->ConnectJobID = 0;
        result = ResultOf<netmsg::TNXChannel_ListenSocketMessage>(c, 0);
        break;
      case 65: {
        ops.push_back(299);
        link = 1;
        netmsg::TNXCustomMessageList& out = c.Batch.OutMsgList;
        // Goes through the whole batch, not just to the first identification. With several, the
        // status and link left by the last one are reported.
        for (int i = 0; i < out.Count(); ++i)
          if (auto* identify = dynamic_cast<netmsg::TNXPID0000_IdentifyMessage*>(out.GetItems(i)))
            if (protocol) idStatus = protocol->NXHandleSuccessfullPanelIdentification(identify, job, link);
        break;
      }
      case 66:
        ops.push_back(305);
        idStatus = 1;
        link = 0;
        break;
      case 1000:
        ops.push_back(279);
        idStatus = 1;
        info->DisconnectJobID = 0;
        info->ConnectJobID = 0;
        break;
      case 1001:
        ops.push_back(301);
        idStatus = 10;
        link = 0;
        // Both job ids are cleared before NXDisconnect runs, so the lost connection's jobs no
        // longer count as running while it works.
        info->DisconnectJobID = 0;
        info->ConnectJobID = 0;
        result = E_FAIL;
        NXDisconnect(info, comm::TSMDisconnectionSequence::csLogoutAndDisconnect);
        // The disconnection may have closed the site, after which neither site nor info may be
        // used.
        if (!SiteOpen(site)) return;
        break;
      case 1002:
        ops.push_back(282);
        idStatus = 1;
        link = 0;
        info->DisconnectJobID = 0;
        info->ConnectJobID = 0;
        result = E_FAIL;
        break;
      case 1100:
      case 1101:
      case 1102:
        ops.push_back(284);
        idStatus = step == 1100 ? 3 : (step == 1101 ? 0 : 1);
        // A failure at step 1102 leaves the link status as it was, unlike step 1105 below, which
        // sets it to 0.
        if (step != 1102) link = 1;
        if (step == 1102) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 1103:
      case 1104:
      case 1105:
        ops.push_back(285);
        idStatus = step == 1103 ? 3 : (step == 1104 ? 0 : 1);
        link = step == 1105 ? 0 : 1;
        if (step == 1105) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 1106:
      case 1109:
        ops.push_back(286);
        idStatus = step == 1106 ? 3 : 5;
        if (step == 1106) link = 1;
        break;
      case 1107: {
        ops.push_back(286);
        link = 1;
        auto* initiate = FirstAnswered<netmsg::TNXPID0004_InitiateConnectionMessage>(c);
        if (info->SelectedConnectionType == CT::ctModem) {
          bool known = product != 0;
          // Over a modem the reply to the initiation also serves as identification. An unknown
          // product is detected from it; a known one merely has its panel info updated from the
          // same bytes.
          if (!known) {
            if (initiate && HandleModemAutoDetectReply(site, initiate) >= 0) {
              known = true;
            } else {
              idStatus = 1;
              info->ConnectJobID = 0;
              result = kNoSupportedPanel;
            }
            if (!SiteOpen(site)) return;
            // Detection may have given the site another panel, and with it another protocol, so
            // the pointer taken at the start is fetched again for the login.
            protocol = site->BaseSiteManager() ? site->BaseSiteManager()->COMProtocol() : nullptr;
          } else if (initiate && protocol) {
            std::vector<uint8_t> bytes;
            initiate->GetData(bytes);
            foundation::TMemoryStream reply;
            // An empty reply is passed on as an empty stream; the test avoids writing from the
            // data pointer of an empty vector.
            if (!bytes.empty()) reply.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
            reply.SetPosition(0);
            protocol->NXUpdatePanelInfoOnModemConnection(&reply);
          }
          if (known && protocol) {
            foundation::TMemoryStream ms;
            // The protocol writes the login batch into the stream, which is rewound and sent under
            // the same job, so the later steps still belong to this connection. A negative result
            // sends nothing.
            if (protocol->NXPanelLogin(&c, job, info, &ms) >= 0) {
              ms.SetPosition(0);
              FCommunicationManager.Connect(site, ms, job);
            }
          }
        } else {
          // On other link types the protocol handles the reply itself, and the manager then
          // continues with the login.
          if (protocol && initiate) protocol->NXProcess_InitiateConnectionMessage(job, initiate);
          FCommunicationManager.ContinueConnectionLogin(site);
        }
        break;
      }
      case 1108:
        ops.push_back(286);
        idStatus = 1;
        link = 0;
        info->ConnectJobID = 0;
        result = ResultOf<netmsg::TNXPID0004_InitiateConnectionMessage>(c, E_FAIL);
        break;
      case 1110:
        ops.push_back(287);
        idStatus = 3;
        link = 1;
        break;
      case 1111: {
        ops.push_back(287);
        link = 1;
        // Held as the common base type because the login is either the installer's or the end
        // user's. The installer's is looked for first.
        netmsg::TNXCustomMessage* login = FirstAnswered<netmsg::TNXPID0004_InstallerLoginMessage>(c);
        if (!login) login = FirstAnswered<netmsg::TNXPID0004_EndUserLoginMessage>(c);
        if (login) {
          result = login->ResultCode;
          // Only this exact code counts as accepted; another non-negative code does not. The
          // protocol then decides the link status.
          if (result == kLoginAccepted && protocol) link = protocol->NXHandleLoginSuccessfull(job, login);
        }
        // Status 2 means the protocol regards the connection as complete. Any other value means
        // the block counter still has to be loaded.
        if (link != 2) {
          info->QueryingBlockCounter = true;
          FCommunicationManager.ContinueConnectionLoadBlockCounter(site);
        }
        break;
      }
      case 1112: {
        ops.push_back(287);
        idStatus = 1;
        link = 0;
        info->ConnectJobID = 0;
        netmsg::TNXCustomMessage* login = FirstAnswered<netmsg::TNXPID0004_InstallerLoginMessage>(c);
        if (!login) login = FirstAnswered<netmsg::TNXPID0004_EndUserLoginMessage>(c);
        // A failed login without a login message in the batch is reported as E_FAIL, so the
        // failure always carries a code other than 0.
        result = login ? login->ResultCode : E_FAIL;
        break;
      }
      case 1113:
        ops.push_back(288);
        // The protocol decides whether the received modules complete the connection, and its
        // answer becomes the link status. Steps 1117 and 1132 work the same way.
        if (protocol) link = protocol->NXHandleBusModulesReceived(job);
        break;
      case 1114:
      case 1115:
      case 1116:
        ops.push_back(288);
        idStatus = step == 1114 ? 3 : (step == 1115 ? 1 : 5);
        if (step == 1115) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 1117:
        ops.push_back(289);
        if (protocol) link = protocol->NXHandleBusModulesVersionRevisionReceived(job);
        break;
      case 1118:
      case 1119:
      case 1120:
        ops.push_back(289);
        idStatus = step == 1118 ? 3 : (step == 1119 ? 1 : 5);
        if (step == 1119) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 1121:
      case 1122:
      case 1123:
      case 1124:
        ops.push_back(304);
        idStatus = step == 1121 ? 3 : (step == 1122 ? 0 : (step == 1123 ? 1 : 5));
        // Ending a connection is part of a disconnect job, so its failure clears DisconnectJobID
        // and leaves ConnectJobID alone.
        if (step == 1123) {
          info->DisconnectJobID = 0;
          result = ResultOf<netmsg::TNXPID0004_TerminateConnectionMessage>(c, 0);
        }
        break;
      case 1125:
      case 1126:
      case 1127:
        ops.push_back(294);
        idStatus = step == 1125 ? 3 : (step == 1126 ? 0 : 1);
        link = step == 1127 ? 0 : 1;
        if (step == 1127) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 1128:
      case 1129:
      case 1130:
      case 1131:
        ops.push_back(302);
        idStatus = step == 1128 ? 3 : (step == 1129 ? 0 : (step == 1130 ? 1 : 5));
        if (step == 1130) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 1132:
        ops.push_back(316);
        if (protocol) link = protocol->NXHandleBusModulesRecordReceived(job);
        break;
      case 1133:
      case 1134:
      case 1135:
        ops.push_back(316);
        idStatus = step == 1133 ? 3 : (step == 1134 ? 1 : 5);
        if (step == 1134) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 2000:
      case 2001:
      case 2003:
        ops.push_back(292);
        idStatus = step == 2000 ? 0 : (step == 2001 ? 3 : 5);
        link = 1;
        break;
      case 2002:
        ops.push_back(292);
        idStatus = 1;
        link = 0;
        info->ConnectJobID = 0;
        result = ResultOf<netmsg::TNXChannel_ModemConnectMessage>(c, 0);
        break;
      case 2004: {
        ops.push_back(293);
        link = 1;
        // With no dial message the result is 0, which is neither ringing nor answered: the step is
        // reported as done and nothing more is started.
        result = ResultOf<netmsg::TNXChannel_ModemDialMessage>(c, 0);
        if (result == kDialRinging) {
          idStatus = 3;
        } else if (result == kDialAnsweredByDevice) {
          // With the override on, an answer by the device isn't used for the connection; the call
          // is hung up after the delay and dialled again. Otherwise the next batch is built and
          // sent under the same job, unless ReverseMode is set.
          if (amo) {
            hangUpAfterDelay();
          } else if (modem.ReverseMode == 0) {
            foundation::TMemoryStream ms;
            if (NXHandleDialATAModem(&c, job, ms, info) >= 0) FCommunicationManager.Connect(site, ms, job);
          }
        }
        break;
      }
      case 2005:
        ops.push_back(293);
        idStatus = 3;
        link = 1;
        info->ConnectModemParams().ModemAlreadyConfigured = true;
        break;
      case 2006:
        ops.push_back(293);
        // With the override on, a failed first call is still good enough: the hang-up and redial
        // go ahead, so the step is reported as done with the link at 1. Without it the failure
        // ends the connect job.
        if (amo) {
          hangUpAfterDelay();
          idStatus = 0;
          link = 1;
          result = 0;
        } else {
          idStatus = 1;
          link = 0;
          info->ConnectJobID = 0;
          result = ResultOf<netmsg::TNXChannel_ModemDialMessage>(c, 0);
        }
        break;
      case 2007:
        ops.push_back(293);
        idStatus = 5;
        link = 1;
        break;
      case 2008:
        // The same modem steps are reported as operation 303 when they belong to the override and
        // as 297 when they are an ordinary hang-up.
        ops.push_back(c.AMOEnabled ? 303 : 297);
        if (c.AMOEnabled) {
          // The redial 10 s after the hang-up, once, under the same job.
          StartAMOWait(site, 10000, job, [this, job](comm::TSite* s) {
            comm::progress::THNPConnection redial;
            // Turns the override off for the second call. If it stayed on, the answer to the
            // redial would start another hang-up wait, and the cycle would repeat.
            redial.AMOEnabled = false;
            BuildModemRedialBatch(redial, s->PanelInfo());
            StartConnectionBatch(s, redial, job);
          });
        }
        break;
      case 2009:
      case 2010:
      case 2011:
        ops.push_back(c.AMOEnabled ? 303 : 297);
        idStatus = step == 2009 ? 3 : (step == 2010 ? 0 : 5);
        if (step == 2010) {
          link = 1;
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 2012:
      case 2013:
      case 2014:
        ops.push_back(296);
        idStatus = step == 2012 ? 0 : (step == 2013 ? 3 : 1);
        if (step == 2014) {
          info->ConnectJobID = 0;
          result = E_FAIL;
        }
        break;
      case 2016:
        ops.push_back(307);
        link = 1;
        // An incoming call is taken up only if the panel was to call back or the site is waiting
        // for a call. Otherwise the step is merely reported.
        if (modem.CallBack || info->WaitForCall) {
          foundation::TMemoryStream ms;
          if (NXHandleDialATAModem(&c, job, ms, info) >= 0) {
            RaiseEvent(ConnectionEvents.OnUpdateConnectionJobId, this, info, job);
            // The job id is announced and stored before the batch goes out, so the panel info
            // already names this job when its steps arrive.
            info->ConnectJobID = job;
            FCommunicationManager.Connect(site, ms, job);
          }
        }
        break;
      case 2017:
        ops.push_back(306);
        link = 1;
        break;
      case 3000: {
        ops.push_back(295);
        link = 1;
        if (auto* detect = FirstAnswered<netmsg::TNXDetectHalvionDevice>(c)) {
          // Taken from the link before the reply is handled, so the protocol version is already in
          // the panel info at that time.
          info->FCOMProtocolVersion = static_cast<uint8_t>(FCommunicationManager.GetProtocolVersionFromBypassIPLayer(site));
          result = HandleAutoDetectReply(site, detect, job);
          // The reply may have replaced the site's panel (or, with no family, the site).
          if (!SiteOpen(site)) return;
          // From here on the report must describe the panel the site has now, not the one it had
          // when the step came in.
          info = site->PanelInfo();
          if (result < 0) {
            idStatus = 1;
            info->ConnectJobID = 0;
          }
          // Handling the reply may already have moved the connection further. The higher value
          // wins: a stored status of 2 is not pushed back to 1 by this step.
          if (info->ConnectionStatus > link) link = info->ConnectionStatus;
        }
        break;
      }
      case 3001:
      case 3002:
        ops.push_back(295);
        idStatus = step == 3001 ? 3 : 1;
        link = step == 3001 ? 1 : 0;
        break;
      case 3003: {
        ops.push_back(295);
        idStatus = 5;
        link = 1;
        if (info->SelectedConnectionType == CT::ctSerial) {
          const HRESULT next = info->ConnectSerialParams().GetNextBaudRate();
          // A negative code, or a rate below 1, means there is no further rate to try, and the
          // step turns from retried into failed. Link types other than serial stay at retried.
          if (next < 0 || info->ConnectSerialParams().BaudRate < 1)
            idStatus = 1;
          else
            FCommunicationManager.ContinueConnectionSwitchBaudRate(site, info->ConnectSerialParams().BaudRate);
        }
        break;
      }
      case 3004:
      case 3005:
        ops.push_back(300);
        idStatus = step == 3004 ? 3 : 5;
        link = 1;
        break;
      case 3006: {
        if (protocol) {
          auto* list = FirstAnswered<netmsg::TNXPID0000_PIDListMessage>(c);
          // A missing list is passed on as null, so the protocol is told in either case.
          protocol->NXUpdateSupportedPIDList(list ? &list->PIDList : nullptr, false);
        }
        uint32_t j = job;
        // The login starts under the same job with the account's two passwords. The step returns
        // without a report of its own.
        ConnectPanel(info, j, Seq::csLoginAndStartMonitoring, true, account->Password1, account->Password2);
        return;
      }
      case 3007: {
        ops.push_back(300);
        idStatus = 1;
        info->ConnectJobID = 0;
        auto* list = FirstAnswered<netmsg::TNXPID0000_PIDListMessage>(c);
        result = list ? list->ResultCode : 0;
        // The protocol is told of the failure only if a list message came back with a negative
        // code; a batch without one gives result 0 and leaves the list as it was.
        if (result < 0 && list && protocol) protocol->NXUpdateSupportedPIDList(nullptr, true);
        break;
      }
      default:
        // A step of no known kind: reported empty, and the link is given up.
        link = 0;
        break;
    }
  }

  // The report.
  if ((site->ComLinkCreated() && link == 0) || result == kUseConnectEx) {
    // The communication link is taken down when an existing one has fallen to status 0, or when
    // the panel asks for the other form of connect. Exceptions are swallowed here so that a
    // failing teardown doesn't hold back the status change and the report below.
    try {
      NXDestroyComLink(site->Panel());
      // An automatic operation learns here that its job is over, with the final link status and
      // the counts.
      if (info->FAutomaticMode != comm::amNone)
        NXHandleAutomaticOperationJobFinished(site, link, outCount, inCount, result);
    } catch (...) {
    }
    // Finishing an automatic job may close the site, and everything below reads its panel info.
    if (!SiteOpen(site)) return;
  }
  // The account's status event is raised only on a real change. The new value is stored first, so
  // a listener that reads the panel info sees the same status it is given.
  if (link != info->ConnectionStatus) {
    info->ConnectionStatus = link;
    DoAccountStatusChanged(this, account, link, false);
  }
  // The out count is reported as the progress value and the in count as its maximum.
  NXComStatusChanged(info, ops, idStatus, outCount, inCount, result, job);
  // Only batch and schedule modes keep a task progress, and it takes a single operation, the
  // first. The test for empty matters because front() on an empty vector is undefined; a baud rate
  // retry in step 22 arrives here with none.
  if ((info->FAutomaticMode == comm::amBatch || info->FAutomaticMode == comm::amSchedule) && !ops.empty())
    UpdateAutomaticTaskProgress(account, ops.front(), idStatus, outCount, inCount, result);
}

// ---------------------------------------------------------------------------------------
// Completed jobs and modem progress

void TSiteManager::HandleBatchCompleted(comm::TSite* Site, const TSMMessage& Msg) {
  // Does nothing for a null site or one without a protocol, as there is nobody to read the
  // message.
  comm::TCOMProtocol* protocol = Site && Site->BaseSiteManager() ? Site->BaseSiteManager()->COMProtocol() : nullptr;
  if (protocol == nullptr) return;
  comm::TMessage message;
  message.Msg = Msg.message;
  message.WParam = Msg.wParam;
  message.LParam = Msg.lParam;
  protocol->NXHandleBatchMessageReceived(message);
  // The protocol may have closed the site while it handled the message, so the site is checked
  // again before the heartbeat is raised.
  if (SiteOpen(Site) && Site->PanelInfo()) RaiseEvent(OnHeartBeat, this, Site->PanelInfo());
}

namespace {

// The text a modem message shows in the progress: what it configured, dialled or sent.
std::string ModemText(netmsg::TNXCustomMessage& M, bool Dialling) {
  if (auto* configure = dynamic_cast<netmsg::TNXChannel_ModemConfigureMessage*>(&M)) return configure->ConfigurationString;
  // The translated prefix is added only while the call is being made: number 555 gives "Dialing -
  // 555" in progress (in the untranslated text) and "555" once processed.
  if (auto* dial = dynamic_cast<netmsg::TNXChannel_ModemDialMessage*>(&M))
    return Dialling ? foundation::TranslateConst(1819, "Dialing") + " - " + dial->PanelPhoneNumber
                    : dial->PanelPhoneNumber;
  if (auto* command = dynamic_cast<netmsg::TNXChannel_ModemSetCommandModeMessage*>(&M))
    return command->ConfigurationString;
  // Any other message type has no text to show.
  return {};
}

}  // namespace

void TSiteManager::NXHandleModemConnectionBatch(comm::TSite*, const TSMMessage& Msg) {
  // Without a listener the handler leaves at once and doesn't ask the queue for the message.
  if (!ConnectionEvents.OnGetModemConnectProgress) return;
  foundation::TMemoryStream ms;
  if (FCommunicationManager.GetFromRxQueue(static_cast<int32_t>(Msg.wParam), &ms) < 0) return;
  std::unique_ptr<netmsg::TNXCustomMessage> m;
  ms.SetPosition(0);
  // The decoded message belongs to m and is freed on return, so its text is handed over as a
  // string. A stream that gives no message raises no event.
  if (netmsg::StreamToMessage(m, &ms) < 0 || !m) return;
  ConnectionEvents.OnGetModemConnectProgress(this, static_cast<int32_t>(Msg.lParam), m->ResultCode, ModemText(*m, false));
}

// The counterpart for messages still being processed: it reads the progress queue instead of the
// receive queue and asks for the dialling form of the text.
void TSiteManager::NXHandleModemConnectionBatchMsgInProcess(comm::TSite*, const TSMMessage& Msg) {
  if (!ConnectionEvents.OnGetModemConnectProgress) return;
  foundation::TMemoryStream ms;
  if (FCommunicationManager.GetMsgModemConnectionProgressFromQueue(static_cast<int32_t>(Msg.wParam), &ms) < 0) return;
  std::unique_ptr<netmsg::TNXCustomMessage> m;
  ms.SetPosition(0);
  if (netmsg::StreamToMessage(m, &ms) < 0 || !m) return;
  const bool known = dynamic_cast<netmsg::TNXChannel_ModemConfigureMessage*>(m.get()) ||
                     dynamic_cast<netmsg::TNXChannel_ModemDialMessage*>(m.get()) ||
                     dynamic_cast<netmsg::TNXChannel_ModemSetCommandModeMessage*>(m.get());
  // While in progress, only the three types that have a text are reported. The handler for
  // processed messages is wider and reports others too, with an empty text.
  if (!known) return;
  ConnectionEvents.OnGetModemConnectProgress(this, static_cast<int32_t>(Msg.lParam), m->ResultCode, ModemText(*m, true));
}

}  // namespace sites
