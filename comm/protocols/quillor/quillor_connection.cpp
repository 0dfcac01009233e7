// The connection batches of the Quillor protocols: one builder per connection sequence, each
// message in the order the link sends it.
#include "comm/jobs/com_progress.h"
#include "comm/protocols/quillor/quillor_protocol.h"
#include "comm/site_routines/pid0004_routines.h"
#include "comm/site_routines/site_routines.h"
#include "netmsg/channel_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/service_messages.h"

namespace comm {

using namespace netmsg;
using CT = TConnectionType;
using Seq = TSMConnectionSequence;

namespace {

// How the identification of a login tail takes its retries.
constexpr int kIdentifyConnectAndLogin = 0;
// The identification waits 1 s for either panel class, or 30 s over ctGPRSStatic; the other retry
// fields stay as Std left them.
constexpr int kIdentifyLoginAndMonitoring = 1;
// The identification goes out exactly as Std prepared it.
constexpr int kIdentifyStandard = 2;
// Neither the identification nor the initiate message is queued, so the tail begins with the login
// itself.
constexpr int kNoIdentify = -1;

// Retry 3000/3/10000: a time-out of 3 s, three tries not growing, 10 s for the push.
void Retry3000(TNXCustomMessage& Msg) {
  Msg.RetryTimeout = 3000;
  Msg.RetryCountMax = 3;
  Msg.RetryIncremental = false;
  Msg.WaitPushTimeout = 10000;
}

// ctGPRSPrivate is not among these: BuildCallerIPAddress has a branch of its own for it, and
// BuildConnectOnly adds no channel message for it.
bool OverIP(CT Type) { return Type == CT::ctIPSocket || Type == CT::ctDNS || Type == CT::ctGPRSStatic; }

}  // namespace

// Builds the connection and writes it into MS. The stream is touched only after the build has
// succeeded, so E_FAIL leaves it as the caller passed it. The connection object lives only for
// this call, and the stream is not rewound here after the write.
HRESULT TQuillorCOMProtocol::NXConnectionParamsValidated(TPanelInfo* PanelInfo, uint32_t JobID,
                                                         foundation::TMemoryStream* MS, const std::string& Password1,
                                                         const std::string& Password2, bool Installer,
                                                         TSMConnectionSequence ConnectionSequence) {
  if (!PanelInfo || !MS) return E_FAIL;
  std::unique_ptr<progress::THNPConnection> c =
      BuildConnection(PanelInfo, JobID, Password1, Password2, Installer, ConnectionSequence);
  if (!c) return E_FAIL;
  c->SaveToStream(*MS);
  return 0;
}

// Picks the builder for the sequence and returns the filled connection, or nullptr when there is
// no panel or no builder for the sequence. The result is not the only output: RetryTimeout is
// changed in PanelInfo, and the builders may also change the stored baud rate and WaitForCall
// there.
std::unique_ptr<progress::THNPConnection> TQuillorCOMProtocol::BuildConnection(
    TPanelInfo* PanelInfo, uint32_t JobID, const std::string& Password1, const std::string& Password2,
    bool Installer, TSMConnectionSequence ConnectionSequence) {
  if (!PanelInfo) return nullptr;
  auto c = std::make_unique<progress::THNPConnection>();
  const bool encrypted = PanelInfo->ConnectQP903Params().Encrypted;
  const bool loginAndMonitoring = ConnectionSequence == Seq::csLoginAndStartMonitoring;
  // These two sequences leave before PanelInfo is written to, so asking for them does not disturb
  // the account's retry time-out.
  switch (ConnectionSequence) {
    case Seq::csLoginOnly:
    case Seq::csGetSupportedPIDList:
      return nullptr;
    default:
      break;
  }
  // Encryption outranks the sequence: an encrypted link gets 3000 ms even for
  // csLoginAndStartMonitoring, and only a plain one takes its base from the class traits. The
  // value is set before a builder runs because the builders work from this same PanelInfo, and it
  // stays there after the call.
  PanelInfo->RetryTimeout =
      encrypted ? 3000 : (loginAndMonitoring ? fTraits.RetryBaseLoginAndMonitoring : fTraits.RetryBase);
  switch (ConnectionSequence) {
    case Seq::csConnectOnly:
      BuildConnectOnly(*c, PanelInfo);
      break;
    // Both sequences get the same batch; the builder is not told which of the two was asked for.
    case Seq::csConnectAndLogin:
    case Seq::csConnectLoginAndStartMonitoring:
      BuildConnectAndLogin(*c, PanelInfo, JobID, Password1, Password2, Installer);
      break;
    case Seq::csLoginAndStartMonitoring:
      BuildLoginAndMonitoring(*c, PanelInfo, JobID, Password1, Password2, Installer);
      break;
    case Seq::csIncomingConnection:
      BuildIncomingConnection(*c, PanelInfo, JobID, Password1, Password2, Installer);
      break;
    case Seq::csGetCallerIPAddress:
      BuildCallerIPAddress(*c, PanelInfo);
      break;
    case Seq::csWaitForCall:
      if (!BuildWaitForCall(*c, PanelInfo, Password1, Password2, Installer)) return nullptr;
      break;
    default:
      return nullptr;
  }
  return c;
}

// ---- Recipes

void TQuillorCOMProtocol::AddConfigPanel(TNXBatchMessage& Batch, TPanelInfo* PanelInfo, bool Always8000) const {
  auto config = std::make_unique<TNXConfigPanelMessage>();
  config->QueueLowRatio = fTraits.QueueLowRatio;
  // The 45 s heartbeat needs all three: a ctIPSocket connection, UsePanelKeepAlive set, and a
  // caller that does not insist on 8 s. Any other combination gives 8000 ms.
  const bool keepAlive = PanelInfo->SelectedConnectionType == CT::ctIPSocket && PanelInfo->UsePanelKeepAlive;
  config->HeartBeatTimeout = (!Always8000 && keepAlive) ? 45000 : 8000;
  Batch.InMsgList.Add(std::move(config));
}

void TQuillorCOMProtocol::AddStack(TNXBatchMessage& Batch, bool OverQP903, bool Modem) const {
  auto stack = std::make_unique<TNXConfigSelectStackMessage>();
  stack->StackType = fTraits.Stack;
  stack->StackOverQP903 = OverQP903;
  // Without a modem the channel type keeps the message's own default.
  if (Modem) stack->ChannelType = 1;
  Batch.InMsgList.Add(std::move(stack));
}

// Source follows the connection type: the builders pass 1 for serial, 2 for the socket, DNS and
// GPRS links and 4 for the modem, with 0 only for ctGPRSPrivate in BuildLoginAndMonitoring.
// Standard decides whether Std is applied to the message; otherwise it keeps the retry values
// MakeLoginParams gave it.
void TQuillorCOMProtocol::AddLoginParams(TNXBatchMessage& Batch, TPanelInfo* PanelInfo, int32_t Source,
                                         const std::string& Password1, const std::string& Password2, bool Installer,
                                         bool Standard, bool WithInitializationData) const {
  auto params = MakeLoginParams(Source, Password1, Password2, Installer);
  if (Standard) Std(params.get(), PanelInfo);
  if (WithInitializationData) {
    const std::vector<uint8_t>& data = PanelInfo->InitializationData().Bytes();
    // Cleared first so that the account's data replaces whatever the message already carried. With
    // no stored data the message goes out with an empty stream.
    params->Data.Clear();
    if (!data.empty()) params->Data.Write(data.data(), static_cast<int64_t>(data.size()));
    // Back to the start, so that a reader of the stream begins at the first byte and not behind
    // the last one written.
    params->Data.SetPosition(0);
  }
  Batch.InMsgList.Add(std::move(params));
}

// Adds nothing when the account has the panel keep-alive switched off, so callers need not test
// the flag. The frame the message carries depends on the panel class.
void TQuillorCOMProtocol::AddPanelKeepAlive(TNXBatchMessage& Batch, TPanelInfo* PanelInfo) const {
  if (!PanelInfo->UsePanelKeepAlive) return;
  auto keepAlive = std::make_unique<TNXQP903_PanelKeepAliveMessage>();
  Std(keepAlive.get(), PanelInfo);
  keepAlive->Enable = true;
  keepAlive->Delay = 5;
  const std::vector<uint8_t> frame = QuillorPanelKeepAliveFrame(fTraits.Class);
  keepAlive->Data.Write(frame.data(), static_cast<int64_t>(frame.size()));
  keepAlive->Data.SetPosition(0);
  Batch.InMsgList.Add(std::move(keepAlive));
}

void TQuillorCOMProtocol::AddLogin(TNXBatchMessage& Batch, TPanelInfo* PanelInfo, const std::string& Password1,
                                   bool Installer) const {
  std::unique_ptr<TNXPID0004_LoginMessage> login = MakeLoginMessage(Password1, Installer);
  // Read for every connection type, not just the modem. The change of 10 to 25 is made on this
  // local copy, so the account keeps its own value.
  uint8_t response = PanelInfo->ConnectModemParams().ModemResponse;
  // The 37-byte panels take the modem's response 10 as 25.
  if (!IsVariable() && response == 10) response = 25;
  login->ModemResponse = response;
  Std(login.get(), PanelInfo);
  Batch.InMsgList.Add(std::move(login));
}

// Copies the account's serial settings into a new message and then settles the rate by panel
// class. For the variable class this also writes to the account; for the 37-byte class the account
// is left alone.
void TQuillorCOMProtocol::AddSerial(TNXBatchMessage& Batch, TPanelInfo* PanelInfo, bool Always57600,
                                    bool Delay) const {
  TNXChannel_ConnectSerialMessage& stored = PanelInfo->ConnectSerialParams();
  auto serial = std::make_unique<TNXChannel_ConnectSerialMessage>();
  serial->Assign(stored);
  serial->SerialPort = stored.SerialPort;
  // Example: with 19200 stored, BuildConnectOnly and BuildCallerIPAddress pass Always57600 as
  // false and connect at 19200, while BuildConnectAndLogin passes true and replaces it with 57600
  // in both the message and the account. A stored 0 becomes 57600 in either case.
  if (IsVariable()) {
    // The rate is kept in the account, so the next connection asks for it again.
    if (Always57600 || stored.BaudRate == 0) stored.BaudRate = 57600;
    serial->BaudRate = stored.BaudRate;
    if (Delay) serial->InterCommandDelay = 1;
  } else {
    // The 37-byte class has one fixed rate, so Always57600, Delay and the stored rate have no
    // effect here.
    serial->BaudRate = 9600;
  }
  Batch.InMsgList.Add(std::move(serial));
}

void TQuillorCOMProtocol::AddModemConnect(TNXBatchMessage& Batch, TPanelInfo* PanelInfo) const {
  const TNXChannel_ModemConnectMessage& stored = PanelInfo->ConnectModemParams();
  auto modem = std::make_unique<TNXChannel_ModemConnectMessage>();
  modem->Assign(stored);
  modem->SerialPort = stored.SerialPort;
  modem->BaudRate = stored.BaudRate;
  modem->ATCharacterDelay = stored.ATCharacterDelay;
  // This delay goes by panel class and replaces the account's own value.
  modem->InterCommandDelay = IsVariable() ? 1 : 0;
  Batch.InMsgList.Add(std::move(modem));
}

// Turns the account's configuration text into one modem command per line, each a message with the
// standard retries, and then adds the speaker mode and volume. Those two come last, so they
// prevail over an M or L setting in the account's own lines.
void TQuillorCOMProtocol::AddModemConfiguration(TNXBatchMessage& Batch, TPanelInfo* PanelInfo) const {
  const TNXChannel_ModemConnectMessage& stored = PanelInfo->ConnectModemParams();
  auto configure = [&](const std::string& Text) {
    auto line = std::make_unique<TNXChannel_ModemConfigureMessage>();
    line->ConfigurationString = Text;
    Std(line.get(), PanelInfo);
    Batch.InMsgList.Add(std::move(line));
  };
  const std::string& lines = stored.ConfigurationStrings;
  size_t start = 0;
  // Splits at CR or LF and skips empty pieces, so CRLF does not yield a bare AT. For "S0=0\r\nX3"
  // the first piece ends at 4 and gives ATS0=0; the search from 5 stops at once on the LF and adds
  // nothing; the last piece runs from 6 to the end, 8, and gives ATX3. Start is then 9 and the
  // loop ends.
  while (start < lines.size()) {
    size_t end = lines.find_first_of("\r\n", start);
    if (end == std::string::npos) end = lines.size();
    if (end > start) configure("AT" + lines.substr(start, end - start));
    start = end + 1;
  }
  configure("ATM" + std::to_string(stored.ModemSpeakerOptions));
  configure("ATL" + std::to_string(stored.ModemSpeakerVolume));
}

// The part shared by the sequences that log in at once. It fills three batches of the connection:
// identification, initiation and login go into Batch after the channel messages, the block counter
// read into BlockCounterBatch, and the module status read into ModuleBatch. The channel messages
// must already be in Batch when this is called.
void TQuillorCOMProtocol::AddLoginTail(progress::THNPConnection& C, TPanelInfo* PanelInfo, uint32_t JobID,
                                       const std::string& Password1, bool Installer, int IdentifyMode,
                                       bool AlwaysModules) {
  TNXBatchMessage& batch = C.Batch;
  const bool gprsStatic = PanelInfo->SelectedConnectionType == CT::ctGPRSStatic;
  if (IdentifyMode != kNoIdentify) {
    auto identify = std::make_unique<TNXPID0004_PanelIdentifyMessage>();
    Std(identify.get(), PanelInfo);
    // The overrides come after Std, so they are what the message keeps. In this mode the variable
    // class gets a short fixed retry of 1 s, or 30 s over ctGPRSStatic, while the 37-byte class
    // departs from Std only over ctGPRSStatic.
    if (IdentifyMode == kIdentifyConnectAndLogin) {
      if (IsVariable()) {
        identify->RetryCountMax = 2;
        identify->RetryIncremental = false;
        identify->RetryTimeout = gprsStatic ? 30000 : 1000;
      } else if (gprsStatic) {
        identify->RetryTimeout = 30000;
      }
    } else if (IdentifyMode == kIdentifyLoginAndMonitoring) {
      identify->RetryTimeout = gprsStatic ? 30000 : 1000;
    }
    batch.InMsgList.Add(std::move(identify));
    auto initiate = std::make_unique<TNXPID0004_InitiateConnectionMessage>();
    Std(initiate.get(), PanelInfo);
    batch.InMsgList.Add(std::move(initiate));
  }
  AddLogin(batch, PanelInfo, Password1, Installer);
  NXPanelReadGlobalChangeBlockCounter(PanelInfo, JobID, &C.BlockCounterBatch, false, false);
  // A new login starts with the module list version counted as not yet acquired, whatever an
  // earlier connection had read.
  if (IsVariable()) FModuleListVersionAcquired = false;
  // AlwaysModules overrides the account's wish for minimal reading; BuildIncomingConnection is the
  // one builder that passes true.
  if (AlwaysModules || !PanelInfo->ReadMinimunPanelProgramming)
    NXPanelReadModuleStatusList(PanelInfo, JobID, &C.ModuleBatch, false);
}

// ---- Builders

void TQuillorCOMProtocol::BuildConnectAndLogin(progress::THNPConnection& C, TPanelInfo* PanelInfo, uint32_t JobID,
                                               const std::string& Password1, const std::string& Password2,
                                               bool Installer) {
  // Each case queues its messages in the order the link needs them: stack, channel, IP module
  // where there is one, then login parameters. Serial, socket, DNS and static GPRS go on to the
  // login tail; the modem and ctGPRSPrivate return early, because no panel can be logged in to
  // yet.
  TNXBatchMessage& batch = C.Batch;
  AddConfigPanel(batch, PanelInfo, false);
  const bool v = IsVariable();
  switch (PanelInfo->SelectedConnectionType) {
    case CT::ctSerial:
      AddStack(batch, false, false);
      // The first true makes a variable-class panel log in at 57600 whatever rate was stored, and
      // the second asks for the delay between commands.
      AddSerial(batch, PanelInfo, true, true);
      AddLoginParams(batch, PanelInfo, 1, Password1, Password2, Installer, false, false);
      break;
    case CT::ctIPSocket: {
      AddStack(batch, true, false);
      auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
      socket->Assign(PanelInfo->ConnectSocketParams());
      batch.InMsgList.Add(std::move(socket));
      auto module = IPModuleConnect<TNXQP903_ConnectMessage>(PanelInfo->ConnectQP903Params(), Installer);
      if (!v) Std(module.get(), PanelInfo);
      // Must follow Std, so that the 3 s retries also stand for the 37-byte class.
      Retry3000(*module);
      batch.InMsgList.Add(std::move(module));
      auto keepAlive = std::make_unique<TNXQP903_KeepAliveMessage>();
      if (!v) Std(keepAlive.get(), PanelInfo);
      batch.InMsgList.Add(std::move(keepAlive));
      auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
      // Here the classes differ: the variable class takes the 3 s retries, the 37-byte class stays
      // with Std.
      if (v)
        Retry3000(*acquire);
      else
        Std(acquire.get(), PanelInfo);
      batch.InMsgList.Add(std::move(acquire));
      AddPanelKeepAlive(batch, PanelInfo);
      AddLoginParams(batch, PanelInfo, 2, Password1, Password2, Installer, !v, false);
      break;
    }
    case CT::ctDNS: {
      AddStack(batch, true, false);
      // The name query stands ahead of the socket message because the batch is sent in list order.
      auto dns = std::make_unique<TNXQueryDNSMessage>();
      dns->Assign(PanelInfo->ConnectDNSParams());
      batch.InMsgList.Add(std::move(dns));
      auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
      socket->Assign(PanelInfo->ConnectSocketParams());
      batch.InMsgList.Add(std::move(socket));
      auto module = IPModuleConnect<TNXQP903_ConnectMessage>(PanelInfo->ConnectQP903Params(), Installer);
      Retry3000(*module);
      batch.InMsgList.Add(std::move(module));
      auto keepAlive = std::make_unique<TNXQP903_KeepAliveMessage>();
      // In this case the keep-alive takes the 3 s retries too, for both panel classes.
      Retry3000(*keepAlive);
      batch.InMsgList.Add(std::move(keepAlive));
      auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
      Retry3000(*acquire);
      batch.InMsgList.Add(std::move(acquire));
      AddLoginParams(batch, PanelInfo, 2, Password1, Password2, Installer, false, false);
      break;
    }
    case CT::ctModem: {
      AddStack(batch, false, true);
      AddModemConnect(batch, PanelInfo);
      AddLoginParams(batch, PanelInfo, 4, Password1, Password2, Installer, false, false);
      const TNXChannel_ModemConnectMessage& stored = PanelInfo->ConnectModemParams();
      // Both conditions count: an override that is switched on with a delay of 0 leaves AMOEnabled
      // false, and the dialing step below is then not set.
      C.AMOEnabled = stored.AnsweringMachineOverride && stored.AMODelay > 0;
      // The AT lines have to go before the dial: once the call is up, the modem passes what it
      // receives on to the other end instead of obeying it.
      AddModemConfiguration(batch, PanelInfo);
      auto dial = std::make_unique<TNXChannel_ModemDialMessage>();
      // With condition 1 the modem is only told to go off-hook (ATH1); the panel's number is not
      // used and the reverse mode is forced to 0.
      if (stored.DialingCondition == 1) {
        dial->PanelPhoneNumber = "ATH1";
        dial->ModemReverseCommand = 0;
      } else {
        dial->PanelPhoneNumber = stored.PanelPhoneNumber;
        dial->ModemReverseCommand = stored.ReverseMode;
      }
      if (C.AMOEnabled) dial->ModemDialingStep = 1;
      dial->ModemDialingMethod = stored.DialingMethod;
      // 255 s leaves room for the dialing, the ringing and the carrier negotiation within one
      // attempt.
      dial->RetryTimeout = 255000;
      dial->RetryCount = 1;
      batch.InMsgList.Add(std::move(dial));
      // Leaving here also skips AddLoginTail, so this batch asks for neither the block counter nor
      // the module status list.
      return;  // the login follows once the call is up
    }
    case CT::ctGPRSStatic: {
      AddStack(batch, true, false);
      auto gprs = std::make_unique<TNXChannel_ConnectGPRSSocketMessage>();
      gprs->Assign(PanelInfo->ConnectGPRSParams());
      batch.InMsgList.Add(std::move(gprs));
      auto module = IPModuleConnect<TNXMDX_ConnectMessage>(PanelInfo->ConnectMDXParams(), Installer);
      Std(module.get(), PanelInfo);
      batch.InMsgList.Add(std::move(module));
      auto keepAlive = std::make_unique<TNXQP903_KeepAliveMessage>();
      Std(keepAlive.get(), PanelInfo);
      batch.InMsgList.Add(std::move(keepAlive));
      auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
      Std(acquire.get(), PanelInfo);
      batch.InMsgList.Add(std::move(acquire));
      AddLoginParams(batch, PanelInfo, 2, Password1, Password2, Installer, false, false);
      break;
    }
    case CT::ctGPRSPrivate: {
      // The batch ends with this query: no stack, no login parameters and no tail. It is filled
      // from the socket parameters, not from ConnectDNSParams as in the ctDNS case. The login for
      // this type is built by BuildIncomingConnection or BuildLoginAndMonitoring.
      auto dns = std::make_unique<TNXQueryDNSMessage>();
      dns->Assign(PanelInfo->ConnectSocketParams());
      dns->Task = 1;
      batch.InMsgList.Add(std::move(dns));
      return;
    }
    default:
      break;
  }
  AddLoginTail(C, PanelInfo, JobID, Password1, Installer, kIdentifyConnectAndLogin, false);
}

void TQuillorCOMProtocol::BuildLoginAndMonitoring(progress::THNPConnection& C, TPanelInfo* PanelInfo,
                                                  uint32_t JobID, const std::string& Password1,
                                                  const std::string& Password2, bool Installer) {
  // Takes the channel as already open: unlike BuildConnectAndLogin, no case here queues a serial,
  // socket, DNS or dial message. Over IP and GPRS the IP module is still connected and acquired
  // before the login.
  TNXBatchMessage& batch = C.Batch;
  AddConfigPanel(batch, PanelInfo, false);
  int identify = kIdentifyLoginAndMonitoring;
  const CT type = PanelInfo->SelectedConnectionType;
  switch (type) {
    case CT::ctSerial:
      AddStack(batch, false, false);
      AddLoginParams(batch, PanelInfo, 1, Password1, Password2, Installer, false, false);
      break;
    case CT::ctIPSocket:
    case CT::ctDNS: {
      AddStack(batch, true, false);
      auto module = IPModuleConnect<TNXQP903_ConnectMessage>(PanelInfo->ConnectQP903Params(), Installer);
      Retry3000(*module);
      batch.InMsgList.Add(std::move(module));
      batch.InMsgList.Add(std::make_unique<TNXQP903_KeepAliveMessage>());
      auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
      Retry3000(*acquire);
      batch.InMsgList.Add(std::move(acquire));
      AddPanelKeepAlive(batch, PanelInfo);
      AddLoginParams(batch, PanelInfo, 2, Password1, Password2, Installer, false, false);
      break;
    }
    case CT::ctModem:
      AddStack(batch, false, true);
      // The last argument puts the account's InitializationData into the login parameters. This is
      // also the one case that drops the identification and initiate messages from the tail.
      AddLoginParams(batch, PanelInfo, 4, Password1, Password2, Installer, false, true);
      identify = kNoIdentify;
      break;
    case CT::ctGPRSStatic:
    case CT::ctGPRSPrivate: {
      // The two GPRS types share their messages and the 10 s time-out. ctGPRSStatic also gets the
      // Std values and source 2; ctGPRSPrivate keeps the messages' own defaults and source 0.
      const bool standard = type == CT::ctGPRSStatic;
      AddStack(batch, true, false);
      auto module = IPModuleConnect<TNXQP903_ConnectMessage>(PanelInfo->ConnectMDXParams(), Installer);
      auto keepAlive = std::make_unique<TNXQP903_KeepAliveMessage>();
      auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
      // The loop borrows plain pointers while the unique_ptrs still own the messages, so it has to
      // stay above the moves into the batch. Inside it, Std comes before the time-out so that the
      // 10 s remains.
      for (TNXCustomMessage* m : {static_cast<TNXCustomMessage*>(module.get()),
                                  static_cast<TNXCustomMessage*>(keepAlive.get()),
                                  static_cast<TNXCustomMessage*>(acquire.get())}) {
        if (standard) Std(m, PanelInfo);
        m->RetryTimeout = 10000;
      }
      batch.InMsgList.Add(std::move(module));
      batch.InMsgList.Add(std::move(keepAlive));
      batch.InMsgList.Add(std::move(acquire));
      AddLoginParams(batch, PanelInfo, standard ? 2 : 0, Password1, Password2, Installer, false, false);
      break;
    }
    default:
      break;
  }
  AddLoginTail(C, PanelInfo, JobID, Password1, Installer, identify, false);
}

// Opens the channel and nothing more: no stack, no IP module messages and no login, so the
// heartbeat is the fixed 8 s as well.
void TQuillorCOMProtocol::BuildConnectOnly(progress::THNPConnection& C, TPanelInfo* PanelInfo) {
  TNXBatchMessage& batch = C.Batch;
  AddConfigPanel(batch, PanelInfo, true);
  const CT type = PanelInfo->SelectedConnectionType;
  if (type == CT::ctSerial) {
    // False keeps the stored rate of a variable-class panel unless it is 0.
    AddSerial(batch, PanelInfo, false, true);
  } else if (OverIP(type)) {
    // ctDNS and ctGPRSStatic also open a plain socket from the socket parameters here, with no
    // name query and no GPRS message before it.
    auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
    socket->Assign(PanelInfo->ConnectSocketParams());
    batch.InMsgList.Add(std::move(socket));
  } else if (type == CT::ctModem) {
    AddModemConnect(batch, PanelInfo);
  }
}

bool TQuillorCOMProtocol::BuildWaitForCall(progress::THNPConnection& C, TPanelInfo* PanelInfo,
                                           const std::string& Password1, const std::string& Password2,
                                           bool Installer) {
  TNXBatchMessage& batch = C.Batch;
  AddConfigPanel(batch, PanelInfo, true);
  if (PanelInfo->SelectedConnectionType == CT::ctModem) {
    AddStack(batch, false, true);
    AddModemConnect(batch, PanelInfo);
    AddLoginParams(batch, PanelInfo, 4, Password1, Password2, Installer, false, false);
    // As with dialing, the AT lines go out first, while the modem still takes commands; the wait
    // for the call must be the last message.
    AddModemConfiguration(batch, PanelInfo);
    auto wait = std::make_unique<TNXChannel_ModemWaitForCallMessage>();
    // The flow options are set back to their defaults here; the other two builders that wait for a
    // call leave them as the message creates them.
    wait->FlowOptions = TNXMessageFlowOptions{};
    wait->NbRingsToAnswer = 1;
    batch.InMsgList.Add(std::move(wait));
  }
  if (batch.InMsgList.Count() == 0) return false;
  // Kept in PanelInfo, so it outlasts this batch; no builder here sets it back.
  PanelInfo->WaitForCall = true;
  batch.Tag = 4097;
  return true;
}

void TQuillorCOMProtocol::BuildIncomingConnection(progress::THNPConnection& C, TPanelInfo* PanelInfo,
                                                  uint32_t JobID, const std::string& Password1,
                                                  const std::string& Password2, bool Installer) {
  // The modem only waits for the ring here, with no login in the batch. ctGPRSPrivate gets the
  // whole path: stack, IP module, login parameters and login tail.
  TNXBatchMessage& batch = C.Batch;
  AddConfigPanel(batch, PanelInfo, true);
  const CT type = PanelInfo->SelectedConnectionType;
  if (type == CT::ctModem) {
    auto wait = std::make_unique<TNXChannel_ModemWaitForCallMessage>();
    wait->NbRingsToAnswer = 1;
    batch.InMsgList.Add(std::move(wait));
  } else if (type == CT::ctGPRSPrivate) {
    AddStack(batch, true, false);
    auto module = IPModuleConnect<TNXQP903_ConnectMessage>(PanelInfo->ConnectMDXParams(), Installer);
    // Std is not applied to these three messages; apart from the 10 s time-out they keep their own
    // retry defaults.
    module->RetryTimeout = 10000;
    batch.InMsgList.Add(std::move(module));
    auto keepAlive = std::make_unique<TNXQP903_KeepAliveMessage>();
    keepAlive->RetryTimeout = 10000;
    batch.InMsgList.Add(std::move(keepAlive));
    auto acquire = std::make_unique<TNXQP903_AcquireMessage>();
    acquire->RetryTimeout = 10000;
    batch.InMsgList.Add(std::move(acquire));
    AddLoginParams(batch, PanelInfo, 2, Password1, Password2, Installer, false, false);
    // True asks for the module status list even when the account is set to read minimal
    // programming.
    AddLoginTail(C, PanelInfo, JobID, Password1, Installer, kIdentifyStandard, true);
  }
}

// Gets as far as an open channel, a ringing modem or, for ctGPRSPrivate, a DNS query; no login
// parameters or login are queued for any type.
void TQuillorCOMProtocol::BuildCallerIPAddress(progress::THNPConnection& C, TPanelInfo* PanelInfo) {
  TNXBatchMessage& batch = C.Batch;
  AddConfigPanel(batch, PanelInfo, true);
  const CT type = PanelInfo->SelectedConnectionType;
  if (type == CT::ctSerial) {
    // Uses the stored rate, as BuildConnectOnly does, but without asking for the delay between
    // commands.
    AddSerial(batch, PanelInfo, false, false);
  } else if (OverIP(type)) {
    auto socket = std::make_unique<TNXChannel_ConnectSocketMessage>();
    socket->Assign(PanelInfo->ConnectSocketParams());
    batch.InMsgList.Add(std::move(socket));
  } else if (type == CT::ctModem) {
    auto wait = std::make_unique<TNXChannel_ModemWaitForCallMessage>();
    wait->NbRingsToAnswer = 1;
    batch.InMsgList.Add(std::move(wait));
  } else if (type == CT::ctGPRSPrivate) {
    // Here the stack is chosen ahead of the query, whereas BuildConnectAndLogin sends the same
    // query for this type without a stack message.
    AddStack(batch, true, false);
    auto dns = std::make_unique<TNXQueryDNSMessage>();
    dns->Assign(PanelInfo->ConnectSocketParams());
    dns->Task = 1;
    batch.InMsgList.Add(std::move(dns));
  }
}

}  // namespace comm
