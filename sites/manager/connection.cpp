// Connecting panels: the ordinary connection through the site's protocol, the detection
// batch of a panel of unknown model and the panel object its reply makes, the modem
// operations, the links of a site, disconnection and the model conversion of an account.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <utility>

#include "comm/events/job_id.h"
#include "foundation/language_manager.h"
#include "foundation/version_info.h"
#include "netmsg/channel_messages.h"
#include "netmsg/debug_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/memory_stream.h"
#include "netmsg/pid0000_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/service_messages.h"
#include "panel/auto_detect_panel.h"
#include "panel/families/solvanta/solvanta_panel.h"
#include "panel/families/wq1550/wq1550_panel.h"
#include "panel/panel_factory.h"
#include "panel/eeprom_map.h"
#include "platform/text_utf16.h"
#include "sites/manager/site_manager.h"
#include "sites/manager/wait_windows.h"

namespace sites {

using foundation::E_FAIL;
using foundation::HRESULT;
using CT = comm::TConnectionType;
using Seq = comm::TSMConnectionSequence;

namespace {

// Numbers of translatable texts; the calls below pass them to TranslateConst together with the
// English wording.
constexpr int kTextPleaseWaitConn = 464;
constexpr int kTextDisconnectionInProcess = 471;
constexpr int kTextAccount = 181;

// Writes two uppercase hex digits per byte in the given order, so the bytes 0x0A 0x1B become
// "0A1B" and an empty span gives an empty string. The decoders use it for serial numbers.
std::string HexOf(std::span<const uint8_t> Bytes) {
  std::string out;
  char buf[3];
  for (uint8_t b : Bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

// A null panel answers false, so callers can pass LinkedPanel() on without testing it first.
bool IsSolvanta(const panel::THalvion_Panel* Panel) {
  return Panel && dynamic_cast<const panel::TSolvanta*>(Panel) != nullptr;
}

// The batch list takes ownership of the new message; the returned pointer is borrowed, for filling
// in the fields while the batch still holds it. Messages stand in the list in the order of the
// calls, so the order of AddMessage calls in a builder matters.
template <class T>
T* AddMessage(netmsg::TNXBatchMessage& Batch) {
  auto made = std::make_unique<T>();
  T* raw = made.get();
  Batch.InMsgList.Add(std::move(made));
  return raw;
}

// The detection builders put this message first, ahead of the channel and login messages.
// OverQP903 tells whether the stack runs over the IP module's layer.
void AddStack(netmsg::TNXBatchMessage& Batch, bool OverQP903, netmsg::TNXConfigSelectStackTypes Type,
              uint32_t Channel) {
  auto* stack = AddMessage<netmsg::TNXConfigSelectStackMessage>(Batch);
  stack->StackOverQP903 = OverQP903;
  stack->StackType = Type;
  stack->ChannelType = Channel;
}

// Takes what a detection reply tells into the panel information (the name from the
// program's panel list) and makes the panel of the detected product (null when no class).
panel::TPanelPtr<panel::THalvion_Panel> TakeDetectedPanel(comm::TPanelInfo& Info, const TDetectedPanel& Detected,
                                                         panel::TPanelList& Panels) {
  // Info is filled before the panel is made, so it already names the detected product when null
  // comes back. From then on ConnectPanel no longer sees ProductID 0 and does not choose detection
  // for this panel.
  Info.ProductID = Detected.ProductID;
  Info.Name = platform::Utf16ToUtf8(Panels.GetPanelNameFromProducID(Detected.ProductID));
  Info.SerialNo = Detected.SerialNo;
  Info.Version = Detected.Version;
  Info.Revision = Detected.Revision;
  Info.Build = Detected.Build;
  return panel::CreatePanel(static_cast<int32_t>(Detected.ProductID), nullptr, nullptr,
                            static_cast<uint8_t>(Detected.Version), static_cast<uint8_t>(Detected.Revision), true);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Reading identification replies

uint32_t ProductOfFamilyCode(uint8_t FamilyCode) {
  // Zero stands for an unknown family code, and both decoders below treat it as a failed
  // detection. A new family needs its code here before either of them can recognise it.
  switch (FamilyCode) {
    case 5: return 41251;
    case 7: return 41325;
    case 21: return 42014;
    case 22: return 42015;
    case 23: return 42016;
    case 26: return 44627;
    case 27: return 44628;
    case 64: return 42276;
    case 65: return 42278;
    default: return 0;
  }
}

// The length picks one of three layouts: 37 bytes with a first byte below 16, a short form of 16
// to 37 bytes, and a serialized module descriptor from 38 bytes on. Result becomes 0 only after a
// product has been accepted; each early return leaves it as constructed, and callers test it for a
// negative value before using the other fields.
TDetectedPanel DecodeDetectReply(std::span<const uint8_t> Reply) {
  TDetectedPanel out;
  const size_t n = Reply.size();
  // A 37-byte reply whose first byte is 16 or more is not rejected: it fails this test, is still
  // shorter than 38, and is read as the short form.
  if (n == 37 && Reply[0] < 16) {
    out.ProductID = ProductOfFamilyCode(Reply[4]);
    if (out.ProductID == 0) return out;
    out.SerialNo = HexOf(Reply.subspan(17, 4));
    out.Version = Reply[5];
    out.Revision = Reply[6];
    out.Build = 0;
  } else if (n < 38) {
    // The short form reads up to byte 15.
    if (n < 16) return out;
    // The product number is big-endian in bytes 6 and 7: 0xA1 0x23 gives 161 * 256 + 35 = 41251.
    uint32_t word = (uint32_t{Reply[6]} << 8) | Reply[7];
    // Variant numbers are folded onto the product that handles them, for example 42064 to 42014.
    // This has to come before the lookup in kKnown, because the variants are not in that list and
    // would be refused.
    switch (word) {
      case 42064: word = 42014; break;
      case 42065: word = 42015; break;
      case 42066: word = 42016; break;
      case 42318: word = 42276; break;
      case 42319:
      case 42371: word = 42278; break;
      default: break;
    }
    static constexpr uint32_t kKnown[] = {173,   41251, 41306, 41325, 41845, 42014, 42015, 42016,
                                          42276, 42278, 44347, 44627, 44628, 45397, 45412, 45413};
    // 41306 and 44347 must stay in the list although they are replaced further down: the
    // replacement happens after this test. A 45397, 45412 or 45413 accepted here carries no
    // descriptor, so HandleAutoDetectReply goes on with an ordinary login for it.
    if (std::find(std::begin(kKnown), std::end(kKnown), word) == std::end(kKnown)) return out;
    out.ProductID = word;
    out.SerialNo = HexOf(Reply.subspan(12, 4));
    out.Version = Reply[9];
    out.Revision = Reply[10];
    out.Build = Reply[11];
  } else {
    // The first byte is skipped and the rest is read as a descriptor. An exception from the reader
    // counts as an unrecognised reply instead of reaching the caller, and nothing has been written
    // to the result by then.
    auto descriptor = std::make_shared<netmsg::TNXPID0000_ModuleDescriptor>();
    try {
      foundation::TMemoryStream ms;
      ms.Write(Reply.data() + 1, static_cast<int64_t>(n - 1));
      ms.SetPosition(0);
      descriptor->LoadFromStream(ms);
    } catch (...) {
      return out;
    }
    // Family and product bytes combine into one number: family 177 and product 85 give 177 * 256 +
    // 85 = 45397. Three products are accepted in this form, whatever else the descriptor reads as.
    const uint32_t product = uint32_t{descriptor->FamilyID} * 256 + descriptor->ProductID;
    if (product != 45397 && product != 45412 && product != 45413) return out;
    out.ProductID = product;
    // The first eight characters are dropped and up to sixteen of the rest kept. The length test
    // matters because substr throws when the start lies beyond the end, and this statement is
    // outside the try block above.
    out.SerialNo = descriptor->SerialNo.size() > 8 ? descriptor->SerialNo.substr(8, 16) : std::string();
    out.Version = descriptor->FirmVersion;
    out.Revision = descriptor->FirmRevision;
    out.Build = descriptor->FirmBuild;
    // A non-null Descriptor marks the long form for HandleAutoDetectReply, which then feeds it to
    // the protocol as an identification.
    out.Descriptor = std::move(descriptor);
  }
  // Two accepted numbers share the panel of another product. Replacing them here, after all three
  // layouts, means that the rest of the program sees 41251 and 173 from a detection.
  if (out.ProductID == 41306) out.ProductID = 41251;
  if (out.ProductID == 44347) out.ProductID = 173;
  out.Result = 0;
  return out;
}

// Uses the same family table and the same byte positions for family, version and revision as the
// 37-byte reply, but takes the build from byte 7, where that form reports 0. An unknown family
// returns with ProductID 0 and without setting Result to 0.
TDetectedPanel DecodeModemDetectReply(std::span<const uint8_t> Reply) {
  TDetectedPanel out;
  // The frame is read at bytes 4-7 and 17-20: a shorter one names nothing.
  if (Reply.size() < 21) return out;
  const uint8_t family = Reply[4];
  out.ProductID = ProductOfFamilyCode(family);
  if (out.ProductID == 0) return out;
  // Bytes 17 to 20 are taken as a serial number for families 5 and 7 alone; other families keep
  // this placeholder of eight zeros.
  out.SerialNo = "00000000";
  if (family == 5 || family == 7) out.SerialNo = HexOf(Reply.subspan(17, 4));
  out.Version = Reply[5];
  out.Revision = Reply[6];
  out.Build = Reply[7];
  out.Result = 0;
  return out;
}

// ---------------------------------------------------------------------------------------
// One-shot timers

TOneShotTimers::TOneShotTimers(TPost Post) : FPost(std::move(Post)), FThread([this] { Run(); }) {}

// Waits that have not come due are dropped without firing. The join means this must not run on the
// timer thread itself, and after it no further task is posted.
TOneShotTimers::~TOneShotTimers() {
  {
    // The lock is released at the end of this block, before the join: Run needs it to come out of
    // its wait and see FStop, so joining while holding it would hang.
    std::lock_guard guard(FLock);
    FStop = true;
    FWaits.clear();
  }
  FWake.notify_all();
  FThread.join();
}

// Can be called from any thread, and the returned ticket is the handle for Cancel. The thread is
// woken on every call because the new wait may be due before the one it is sleeping on.
uint64_t TOneShotTimers::Schedule(uint32_t DelayMs, std::function<void()> Fire) {
  std::lock_guard guard(FLock);
  const uint64_t ticket = FNext++;
  FWaits[ticket] = {std::chrono::steady_clock::now() + std::chrono::milliseconds(DelayMs), std::move(Fire)};
  FWake.notify_all();
  return ticket;
}

// An unknown or already fired ticket is ignored. A task that has been handed to FPost can no
// longer be taken back here, which is why the task built in StartAMOWait checks again whether it
// is still wanted.
void TOneShotTimers::Cancel(uint64_t Ticket) {
  std::lock_guard guard(FLock);
  FWaits.erase(Ticket);
}

// Body of the timer thread. After each wake it starts over and looks for the earliest due entry
// again, so spurious wakes, new waits and removed ones need no special handling. When several are
// due, they are posted one per pass, earliest first.
void TOneShotTimers::Run() {
  std::unique_lock guard(FLock);
  while (!FStop) {
    if (FWaits.empty()) {
      FWake.wait(guard);
      continue;
    }
    auto first = std::min_element(FWaits.begin(), FWaits.end(),
                                  [](const auto& a, const auto& b) { return a.second.Due < b.second.Due; });
    if (std::chrono::steady_clock::now() < first->second.Due) {
      FWake.wait_until(guard, first->second.Due);
      continue;
    }
    // The entry is removed before its task is posted, so a wait fires at most once. FPost runs
    // with FLock held: it should just hand the task over, as the function given in StartAMOWait
    // does, and must not call Schedule or Cancel itself.
    std::function<void()> fire = std::move(first->second.Fire);
    FWaits.erase(first);
    FPost(std::move(fire));
  }
}

// ---------------------------------------------------------------------------------------
// The answering-machine override's waits

void TSiteManager::StartAMOWait(comm::TSite* Site, uint32_t DelayMs, uint32_t JobID,
                                std::function<void(comm::TSite*)> Then) {
  if (Site == nullptr) return;
  // A site has at most one wait, so a new one replaces any that is still running.
  StopAMOWait(Site);
  // The wait ends on the main thread: the site and its connection job are looked up again.
  auto fire = [this, Site, JobID, Then = std::move(Then)] {
    auto found = FAMOWaits.find(Site);
    // No entry means the wait was stopped after its task had been queued; another JobID means it
    // was replaced by a wait for a later connection. In both cases this task is out of date and
    // leaves the map alone.
    if (found == FAMOWaits.end() || found->second.JobID != JobID) return;
    FAMOWaits.erase(found);
    // SiteOpen comes before any use of Site, because the pointer was captured when the wait began
    // and the site may have gone since. If the wait was for job 7 and a newer connection has set
    // ConnectJobID to 8, Then is not called.
    if (Exiting() || !SiteOpen(Site) || Site->PanelInfo() == nullptr || Site->PanelInfo()->ConnectJobID != JobID) return;
    Then(Site);
  };
  uint64_t ticket = 0;
  if (AMOScheduler) {
    ticket = AMOScheduler(DelayMs, std::move(fire));
  } else {
    if (!FAMOTimers) {
      // The task holds a plain pointer to this manager and may still sit in the main thread's
      // queue when the manager is destroyed. FAlive is therefore tested on the main thread just
      // before the task runs, not when the timer fires.
      std::weak_ptr<TSiteManager*> alive = FAlive;
      receiver::TMainThread& mainThread = FMainThread;
      FAMOTimers = std::make_unique<TOneShotTimers>([alive, &mainThread](std::function<void()> Task) {
        mainThread.Post([alive, Task = std::move(Task)] {
          if (alive.lock()) Task();
        });
      });
    }
    ticket = FAMOTimers->Schedule(DelayMs, std::move(fire));
  }
  // The entry is recorded after scheduling because it needs the ticket. An AMOScheduler must
  // therefore not run the task inside its own call: the task would find no entry and do nothing.
  FAMOWaits[Site] = {ticket, JobID};
}

// The map entry is erased as well as the timer cancelled, so a task that is already queued finds
// no entry and ends quietly. A site without a wait is fine, and callers need not check first.
void TSiteManager::StopAMOWait(comm::TSite* Site) {
  auto found = FAMOWaits.find(Site);
  if (found == FAMOWaits.end()) return;
  const uint64_t ticket = found->second.Ticket;
  FAMOWaits.erase(found);
  if (AMOScheduler) {
    if (AMOCancel) AMOCancel(ticket);
  } else if (FAMOTimers) {
    FAMOTimers->Cancel(ticket);
  }
}

// ---------------------------------------------------------------------------------------
// Connecting

void TSiteManager::LoadLastEventIDs(comm::TPanelInfo* PanelInfo) {
  // Without a handler the stored event numbers stay as they are. With one, each bank starts from
  // its stored number, so a handler that does not know a bank leaves it unchanged.
  if (!OnGetHighestEventIDPerBank) return;
  comm::TAccount* account = PanelInfo->OwnerAccount();
  for (int bank = 0; bank < PanelInfo->LastEventIDs().Count(); ++bank) {
    int32_t id = PanelInfo->LastEventIDs()[bank];
    OnGetHighestEventIDPerBank(this, account, bank, id);
    PanelInfo->LastEventIDs().SetItem(bank, id);
  }
}

// Entry point for a connection the user asks for: it checks the request, clears what the last
// connection left in the panel information, waits out a disconnection still in progress and leaves
// the choice of procedure to ConnectPanel. Pass JobID 0 to have a job number made.
HRESULT TSiteManager::NXConnect(comm::TPanelInfo* PanelInfo, uint32_t& JobID, const std::string& Password1,
                                const std::string& Password2, bool Installer, Seq ConnectionSequence) {
  // Stored before any check, so even a refused call changes it. HandleAutoDetectReply reads it
  // later, when it logs in to the panel it has just identified and the original arguments are
  // gone.
  InstallerMode = Installer;
  if (PanelInfo == nullptr) return E_FAIL;
  panel::THalvion_Panel* panel = PanelInfo->LinkedPanel();
  comm::TSite* site = FSites->FindPanel(panel);
  if (panel == nullptr || site == nullptr) return E_FAIL;
  // A modem connection needs something to dial: a number that is blank once trimmed is refused,
  // unless a dialing condition is set.
  if (PanelInfo->SelectedConnectionType == CT::ctModem &&
      TrimControls(PanelInfo->ConnectModemParams().PanelPhoneNumber).empty() &&
      PanelInfo->ConnectModemParams().DialingCondition == 0)
    return E_FAIL;
  // From here on the site's own panel information is used. Of the caller's modem settings, the
  // phone number is the one copied over below.
  comm::TPanelInfo* info = site->PanelInfo();
  info->SystemConnectionOption = comm::TSystemConnectionOption::co_StandardConnection;
  info->EmptyPanelDetected = false;
  info->BlockCounterChanged = false;
  info->QueryingBlockCounter = false;
  info->QueryingSubBlockCounter = false;
  info->LoadingModuleList = false;
  info->ConnectionCompleted = false;
  info->WaitForCall = false;
  info->ConnectModemParams().PanelPhoneNumber = PanelInfo->ConnectModemParams().PanelPhoneNumber;
  // Status 3 is a disconnection still under way. It is waited for and the old link destroyed
  // before ConnectPanel creates a new one; otherwise ConnectPanel would find a non-zero status and
  // refuse an ordinary connection.
  if (LinkStatus(site) == 3) NXWaitingToCompleteDisconnection(info, DisconnectSilentMode);
  return ConnectPanel(info, JobID, ConnectionSequence, Installer, Password1, Password2);
}

// Picks one of four routes, and the order of the tests matters: waiting for a call comes first,
// even for an unknown model; ProductID 0 goes to detection; product 173 without a known protocol
// version asks for that version; the rest connect through the site's protocol.
HRESULT TSiteManager::ConnectPanel(comm::TPanelInfo* PanelInfo, uint32_t& JobID, Seq ConnectionSequence,
                                   bool Installer, const std::string& Password1, const std::string& Password2) {
  if (PanelInfo == nullptr) return E_FAIL;
  panel::THalvion_Panel* panel = PanelInfo->LinkedPanel();
  comm::TSite* site = FSites->FindPanel(panel);
  if (panel == nullptr || site == nullptr) return E_FAIL;
  if (ConnectionSequence == Seq::csWaitForCall) {
    if (JobID == 0) JobID = comm::NewJobID();
    return NXWaitForModemIncomingCall(site, JobID, Installer);
  }
  LoadLastEventIDs(PanelInfo);
  if (PanelInfo->ProductID == 0) {
    if (JobID == 0) JobID = comm::NewJobID();
    return NXPanelAutoDetect(site, JobID, Installer, ConnectionSequence);
  }
  // The record-based panel of product 173 speaks one of two protocol versions: until the
  // IP module has told which, its connection finds out first.
  if (PanelInfo->ProductID == 173 && PanelInfo->FCOMProtocolVersion == 0) {
    JobID = comm::NewJobID();
    return NXPanelDetectCOMProtocol(site, JobID, Password1, Password2);
  }
  NXCreateComLink(site);
  FCommunicationManager.SwitchMonitoringProtocol(site);
  // A link that is already in use is refused, except for the two sequences that carry on over an
  // open link. HandleAutoDetectReply relies on this when it logs in over the link that detection
  // opened.
  if (FCommunicationManager.GetConnectionStatus(site) != 0 && ConnectionSequence != Seq::csLoginAndStartMonitoring &&
      ConnectionSequence != Seq::csIncomingConnection)
    return E_FAIL;
  if (JobID == 0) JobID = comm::NewJobID();
  comm::TCOMProtocol* protocol = ProtocolOf(site);
  if (protocol == nullptr) return E_FAIL;
  foundation::TMemoryStream ms;
  // The protocol checks the parameters and writes the connection request into the stream. The
  // stream must then be rewound, since Connect would otherwise start reading at its end.
  HRESULT result =
      protocol->NXConnectionParamsValidated(PanelInfo, JobID, &ms, Password1, Password2, Installer, ConnectionSequence);
  if (result >= 0) {
    ms.SetPosition(0);
    result = FCommunicationManager.Connect(site, ms, JobID);
  }
  if (result >= 0) {
    // The job number is recorded after a successful start, so a refused attempt leaves the number
    // of the earlier connection in place. The answering-machine wait compares against this field
    // to see whether its connection is still the current one.
    PanelInfo->ConnectJobID = JobID;
    NXDebugChannelMessage(PanelInfo, true, true);
    PanelInfo->MonitoringAutoStart = ConnectionSequence == Seq::csConnectLoginAndStartMonitoring;
  }
  return result;
}

// Follows the ordinary route of ConnectPanel, with three differences: the passwords come from the
// account, any status other than 0 is refused, and MonitoringAutoStart is left untouched.
HRESULT TSiteManager::NXWaitForModemIncomingCall(comm::TSite* Site, uint32_t& JobID, bool Installer) {
  if (!SiteOpen(Site)) return E_FAIL;
  comm::TPanelInfo* info = Site->PanelInfo();
  NXCreateComLink(Site);
  FCommunicationManager.SwitchMonitoringProtocol(Site);
  if (FCommunicationManager.GetConnectionStatus(Site) != 0) return E_FAIL;
  if (JobID == 0) JobID = comm::NewJobID();
  comm::TCOMProtocol* protocol = ProtocolOf(Site);
  if (protocol == nullptr) return E_FAIL;
  comm::TAccount* account = Site->Account();
  foundation::TMemoryStream ms;
  HRESULT result = protocol->NXConnectionParamsValidated(info, JobID, &ms, account->Password1, account->Password2,
                                                         Installer, Seq::csWaitForCall);
  if (result >= 0) {
    ms.SetPosition(0);
    result = FCommunicationManager.Connect(Site, ms, JobID);
  }
  if (result >= 0) {
    info->ConnectJobID = JobID;
    NXDebugChannelMessage(info, true, true);
  }
  return result;
}

// Builds the detection batch for a panel whose model is not known. Each connection type adds the
// stack choice first, then what opens its channel and what logs in or asks for the panel. The
// reply comes back later through HandleAutoDetectReply or, for a modem,
// HandleModemAutoDetectReply.
HRESULT TSiteManager::NXPanelAutoDetect(comm::TSite* Site, uint32_t& JobID, bool Installer,
                                        Seq ConnectionSequence) {
  if (!SiteOpen(Site) || Site->PanelInfo() == nullptr) return E_FAIL;
  comm::TPanelInfo* info = Site->PanelInfo();
  comm::TAccount* account = Site->Account();
  NXCreateComLink(Site);
  const int status = FCommunicationManager.GetConnectionStatus(Site);
  // Unlike the ordinary connection, detection may also start while the status is 1.
  if (status != 0 && status != 1) return E_FAIL;
  if (JobID == 0) JobID = comm::NewJobID();
  // Here the job number is set before the batch starts, not after its success as in ConnectPanel.
  info->ConnectJobID = JobID;
  comm::progress::THNPConnection c;
  c.JobID = JobID;
  info->RetryTimeout = info->ConnectQP903Params().Encrypted ? 3000 : 2000;
  netmsg::TNXBatchMessage& batch = c.Batch;
  using ST = netmsg::TNXConfigSelectStackTypes;
  // The IP module's connect: its parameters, the installer flag, no user name, enciphered.
  auto addModuleConnect = [&](bool Encrypted) {
    auto* connect = AddMessage<netmsg::TNXQP903_ConnectMessage>(batch);
    // The installer flag goes into a copy, so the stored module parameters keep their own value.
    // The fields set after Assign take precedence over what it copied.
    netmsg::TNXQP903_ConnectMessage params;
    params.Assign(info->ConnectQP903Params());
    params.InstallerMode = Installer;
    connect->Assign(params);
    connect->UserName.clear();
    connect->Password = info->ConnectQP903Params().Password;
    connect->Encrypted = Encrypted;
    connect->EncryptionType = 1;
  };
  switch (info->SelectedConnectionType) {
    case CT::ctSerial: {
      AddStack(batch, false, ST::csConfigSelectStack_Detect, 0);
      // A baud rate of 0 means none has been chosen yet. GetNextBaudRate is called for its effect
      // on the stored parameters and has to come before they are copied into the message.
      if (info->ConnectSerialParams().BaudRate == 0) info->ConnectSerialParams().GetNextBaudRate();
      auto* serial = AddMessage<netmsg::TNXChannel_ConnectSerialMessage>(batch);
      serial->Assign(info->ConnectSerialParams());
      serial->SerialPort = info->ConnectSerialParams().SerialPort;
      serial->BaudRate = info->ConnectSerialParams().BaudRate;
      auto* detect = AddMessage<netmsg::TNXDetectHalvionDevice>(batch);
      detect->RetryCountMax = 0;
      detect->RetryIncremental = false;
      detect->RetryTimeout = 2000;
      break;
    }
    case CT::ctIPSocket:
    case CT::ctDNS: {
      AddStack(batch, true, ST::csConfigSelectStack_Detect, 2);
      // The name query precedes the socket connect, so the address can be known by the time the
      // socket is opened.
      if (info->SelectedConnectionType == CT::ctDNS)
        AddMessage<netmsg::TNXQueryDNSMessage>(batch)->Assign(info->ConnectDNSParams());
      AddMessage<netmsg::TNXChannel_ConnectSocketMessage>(batch)->Assign(info->ConnectSocketParams());
      // The module's password crosses the network: enciphered on both channel types.
      addModuleConnect(true);
      break;
    }
    case CT::ctModem: {
      const netmsg::TNXChannel_ModemConnectMessage& modem = info->ConnectModemParams();
      // The order is stack, login data, opening the modem, its configuration commands, speaker
      // settings and finally the dialing, which needs a modem that is already set up.
      AddStack(batch, false, ST::csConfigSelectStack_DetectModem, 1);
      auto* initiate = AddMessage<netmsg::TNXPID0004_InitiateAutoDetectModemConnectionMessage>(batch);
      initiate->LoginMode = netmsg::TNXLoginMode::lmInstaller;
      initiate->SourceID = 4;
      initiate->PanelId = account->Password1;
      initiate->PCPassword = account->Password2;
      auto* connect = AddMessage<netmsg::TNXChannel_ModemConnectMessage>(batch);
      connect->Assign(modem);
      connect->SerialPort = modem.SerialPort;
      connect->BaudRate = modem.BaudRate;
      connect->ATCharacterDelay = modem.ATCharacterDelay;
      auto configure = [&](const std::string& Text) {
        auto* m = AddMessage<netmsg::TNXChannel_ModemConfigureMessage>(batch);
        m->ConfigurationString = Text;
        m->RetryTimeout = 5000;
      };
      // Splits the text at CR or LF and sends each non-empty line as an AT command. For
      // "S7=60\r\nX3" the first cut is at 5 and gives "ATS7=60"; the empty piece between CR and LF
      // is skipped; the rest gives "ATX3" and ends the loop. A trailing line break is harmless:
      // substr at the very end yields an empty line. An empty text never enters the loop.
      std::string lines = modem.ConfigurationStrings;
      size_t at = 0;
      while (at <= lines.size() && !lines.empty()) {
        size_t end = lines.find_first_of("\r\n", at);
        std::string line = lines.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty()) configure("AT" + line);
        if (end == std::string::npos) break;
        at = end + 1;
      }
      // Speaker mode and loudness are sent after the user's own lines, so they win over an M or L
      // command given there. Option 1 becomes "ATM1".
      configure("ATM" + std::to_string(modem.ModemSpeakerOptions));
      configure("ATL" + std::to_string(modem.ModemSpeakerVolume));
      // The override counts as enabled only with a positive delay; with a delay of 0 the panel is
      // dialed in the ordinary way, with dialing step 0.
      c.AMOEnabled = modem.AnsweringMachineOverride && modem.AMODelay > 0;
      auto* dial = AddMessage<netmsg::TNXChannel_ModemDialMessage>(batch);
      dial->PanelPhoneNumber = modem.PanelPhoneNumber;
      dial->ModemDialingStep = c.AMOEnabled ? 1 : 0;
      dial->ModemReverseCommand = modem.ReverseMode;
      dial->ModemDialingMethod = modem.DialingMethod;
      dial->RetryTimeout = 255000;
      dial->RetryCountMax = 1;
      break;
    }
    case CT::ctGPRSStatic: {
      AddStack(batch, true, ST::csConfigSelectStack_Detect, 2);
      AddMessage<netmsg::TNXChannel_ConnectGPRSSocketMessage>(batch)->Assign(info->ConnectGPRSParams());
      auto* connect = AddMessage<netmsg::TNXMDX_ConnectMessage>(batch);
      // In the GPRS branches the installer flag is written into the stored parameters themselves,
      // before they are copied, so it remains there after this call.
      info->ConnectMDXParams().InstallerMode = Installer;
      connect->Assign(info->ConnectMDXParams());
      comm::SetMessageRetryParams(connect, info, 0, 0, 0);
      connect->UserName.clear();
      connect->Password = info->ConnectMDXParams().Password;
      connect->Encrypted = true;
      connect->EncryptionType = 1;
      break;
    }
    case CT::ctGPRSPrivate:
    case CT::ctAutomaticGPRSCallBack: {
      AddStack(batch, true, ST::csConfigSelectStack_Detect, 0);
      // For an incoming connection no channel message is added: the batch goes straight to the
      // login, using the IP module's message filled from the MDX parameters. Otherwise the batch
      // carries just a query for the address and port of the socket parameters, and no login.
      if (ConnectionSequence == Seq::csIncomingConnection) {
        auto* connect = AddMessage<netmsg::TNXQP903_ConnectMessage>(batch);
        info->ConnectMDXParams().InstallerMode = Installer;
        connect->Assign(info->ConnectMDXParams());
        connect->UserName.clear();
        connect->Password = info->ConnectMDXParams().Password;
        connect->Encrypted = true;
        connect->EncryptionType = 1;
        connect->RetryTimeout = 10000;
      } else {
        auto* query = AddMessage<netmsg::TNXQueryDNSMessage>(batch);
        query->IPAddress = info->ConnectSocketParams().Address;
        query->IPPort = info->ConnectSocketParams().Port;
        query->Task = 1;
      }
      break;
    }
    case CT::ctNone:
      break;
  }
  HRESULT result = StartConnectionBatch(Site, c, JobID);
  if (result >= 0) info->ConnectJobID = JobID;
  return result < 0 ? E_FAIL : result;
}

// Stamps the job number on the connection and hands over its serialized form. The communication
// manager gets just the stream, so callers can build the connection as a local variable.
HRESULT TSiteManager::StartConnectionBatch(comm::TSite* Site, comm::progress::THNPConnection& Connection, uint32_t JobID) {
  Connection.JobID = JobID;
  foundation::TMemoryStream ms;
  Connection.SaveToStream(ms);
  ms.SetPosition(0);
  return FCommunicationManager.Connect(Site, ms, JobID);
}

// Finds out which protocol version a panel of product 173 speaks; ConnectPanel comes here while
// FCOMProtocolVersion is 0. It needs an IP or DNS connection and an unused link, and fails
// otherwise. The batch holds no stack choice, just the socket and a login with the caller's two
// passwords as user name and password.
HRESULT TSiteManager::NXPanelDetectCOMProtocol(comm::TSite* Site, uint32_t& JobID, const std::string& Password1,
                                               const std::string& Password2) {
  if (!SiteOpen(Site) || Site->PanelInfo() == nullptr) return E_FAIL;
  comm::TPanelInfo* info = Site->PanelInfo();
  NXCreateComLink(Site);
  if (FCommunicationManager.GetConnectionStatus(Site) != 0) return E_FAIL;
  const CT type = info->SelectedConnectionType;
  if (type != CT::ctIPSocket && type != CT::ctDNS) return E_FAIL;
  if (JobID == 0) JobID = comm::NewJobID();
  info->ConnectJobID = JobID;
  info->RetryTimeout = info->ConnectQP903Params().Encrypted ? 3000 : 2000;
  comm::progress::THNPConnection c;
  if (type == CT::ctDNS) AddMessage<netmsg::TNXQueryDNSMessage>(c.Batch)->Assign(info->ConnectDNSParams());
  auto* socket = AddMessage<netmsg::TNXChannel_ConnectSocketMessage>(c.Batch);
  socket->Assign(info->ConnectSocketParams());
  // Set after Assign, so UDP is used whatever the stored socket parameters say.
  socket->UDP = true;
  auto* connect = AddMessage<netmsg::TNXQP903_ConnectMessage>(c.Batch);
  connect->Assign(info->ConnectQP903Params());
  connect->UserName = Password1;
  connect->Password = Password2;
  HRESULT result = StartConnectionBatch(Site, c, JobID);
  return result < 0 ? E_FAIL : result;
}

// Repeats the detection over UDP. With BypassIPLayer the stack runs without the IP module's layer,
// and the login to that module is left out too, as there is nothing to log in to; a Solvanta panel
// also has its protocol switched before the link is made. Without it, the account's two passwords
// serve as user name and password.
HRESULT TSiteManager::NXContinueAutoDetectSwitchToUDP(comm::TPanelInfo* PanelInfo, uint32_t& JobID,
                                                      bool BypassIPLayer) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return E_FAIL;
  if (IsSolvanta(PanelInfo->LinkedPanel()) && BypassIPLayer) NXSwitchCOMProtocol(site);
  NXCreateComLink(site);
  if (FCommunicationManager.GetConnectionStatus(site) != 0) return E_FAIL;
  if (JobID == 0) JobID = comm::NewJobID();
  PanelInfo->ConnectJobID = JobID;
  const CT type = PanelInfo->SelectedConnectionType;
  comm::progress::THNPConnection c;
  if (type == CT::ctIPSocket || type == CT::ctDNS) {
    AddStack(c.Batch, !BypassIPLayer, netmsg::TNXConfigSelectStackTypes::csConfigSelectStack_Detect, 2);
    if (type == CT::ctDNS) AddMessage<netmsg::TNXQueryDNSMessage>(c.Batch)->Assign(PanelInfo->ConnectDNSParams());
    auto* socket = AddMessage<netmsg::TNXChannel_ConnectSocketMessage>(c.Batch);
    socket->Assign(PanelInfo->ConnectSocketParams());
    socket->UDP = true;
    if (!BypassIPLayer) {
      auto* connect = AddMessage<netmsg::TNXQP903_ConnectMessage>(c.Batch);
      connect->Assign(PanelInfo->ConnectQP903Params());
      if (comm::TAccount* account = site->Account()) {
        connect->UserName = account->Password1;
        connect->Password = account->Password2;
      }
    }
  }
  StartConnectionBatch(site, c, JobID);
  return 0;
}

HRESULT TSiteManager::NXContinueContinueConnectionBypassIPLayer(comm::TPanelInfo* PanelInfo, uint32_t& JobID) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return E_FAIL;
  if (IsSolvanta(PanelInfo->LinkedPanel())) NXSwitchCOMProtocol(site);
  comm::TAccount* account = site->Account();
  // csLoginAndStartMonitoring is one of the two sequences ConnectPanel accepts on a link whose
  // status is not 0, which makes it possible to go on over the existing connection.
  ConnectPanel(PanelInfo, JobID, Seq::csLoginAndStartMonitoring, PanelInfo->ConnectQP903Params().InstallerMode,
               account ? account->Password1 : std::string(), account ? account->Password2 : std::string());
  return E_FAIL;
}

HRESULT TSiteManager::NXContinueAutoDetectOverCallBack(comm::TPanelInfo* PanelInfo, uint32_t&) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site) FCommunicationManager.ContinueAutoDetectOverIP(site);
  return E_FAIL;
}

HRESULT TSiteManager::NXSwitchCOMProtocol(comm::TSite* Site) {
  if (!SiteOpen(Site) || Site->BaseSiteManager() == nullptr) return E_FAIL;
  return Site->BaseSiteManager()->SwitchCOMProtocol();
}

// Needs status 1, where the connecting methods above want 0 or at least allow it. It clears the
// same progress flags as NXConnect, because the call that comes in starts a connection of its own.
// The listening port is the call-back port of the GPRS parameters.
HRESULT TSiteManager::NXStartListeningOnSocket(comm::TPanelInfo* PanelInfo, uint32_t& JobID) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr || FCommunicationManager.GetConnectionStatus(site) != 1) return E_FAIL;
  if (JobID == 0) JobID = comm::NewJobID();
  PanelInfo->SystemConnectionOption = comm::TSystemConnectionOption::co_StandardConnection;
  PanelInfo->EmptyPanelDetected = PanelInfo->BlockCounterChanged = PanelInfo->QueryingBlockCounter = false;
  PanelInfo->QueryingSubBlockCounter = PanelInfo->LoadingModuleList = PanelInfo->ConnectionCompleted = false;
  PanelInfo->WaitForCall = false;
  PanelInfo->ConnectJobID = JobID;
  comm::progress::THNPConnection c;
  const CT type = PanelInfo->SelectedConnectionType;
  if (type == CT::ctGPRSStatic || type == CT::ctGPRSPrivate || type == CT::ctAutomaticGPRSCallBack)
    AddMessage<netmsg::TNXChannel_ListenSocketMessage>(c.Batch)->Port = PanelInfo->ConnectGPRSParams().CallBackPort;
  StartConnectionBatch(site, c, JobID);
  return 0;
}

HRESULT TSiteManager::NXAutomaticGPRSCallback_ConnectToServer(comm::TPanelInfo* PanelInfo) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr || PanelInfo->SelectedConnectionType != CT::ctAutomaticGPRSCallBack) return E_FAIL;
  comm::TCOMProtocol* protocol = ProtocolOf(site);
  return protocol ? protocol->NXAutomaticGPRSCallback_ConnectToServer(PanelInfo) : E_FAIL;
}

// Turns a connection that already exists into one that answers a call: the dial message carries
// the modem's answer command ATA in place of a phone number. Nothing is sent here; the batch is
// left in MS, rewound, for the caller to pass on.
HRESULT TSiteManager::NXHandleDialATAModem(comm::progress::THNPConnection* HNPConnection, uint32_t JobID,
                                           foundation::TMemoryStream& MS, comm::TPanelInfo* PanelInfo) {
  if (HNPConnection == nullptr || PanelInfo == nullptr) return E_FAIL;
  HNPConnection->Batch.InMsgList.Clear();
  HNPConnection->Batch.OutMsgList.Clear();
  auto* dial = AddMessage<netmsg::TNXChannel_ModemDialMessage>(HNPConnection->Batch);
  dial->PanelPhoneNumber = "ATA";
  dial->ModemReverseCommand = PanelInfo->ConnectModemParams().ReverseMode;
  dial->ModemDialingMethod = PanelInfo->ConnectModemParams().DialingMethod;
  dial->RetryTimeout = 255000;
  dial->RetryCountMax = 1;
  HNPConnection->JobID = JobID;
  MS.Clear();
  HNPConnection->SaveToStream(MS);
  MS.SetPosition(0);
  return 0;
}

// Empties both lists first, so that neither messages already run nor their replies travel along
// with the hang-up. ATH is the modem's hang-up command. The caller sends the batch.
void TSiteManager::BuildModemHangupBatch(comm::progress::THNPConnection& Connection) {
  Connection.Batch.InMsgList.Clear();
  Connection.Batch.OutMsgList.Clear();
  auto* hangup = AddMessage<netmsg::TNXChannel_ModemHangupMessage>(Connection.Batch);
  hangup->ConfigurationString = "ATH";
  hangup->RetryCountMax = 1;
  hangup->RetryIncremental = false;
  hangup->RetryTimeout = 8000;
}

// Dials the panel's number again without opening or configuring the modem a second time. PanelInfo
// must not be null. As in BuildModemHangupBatch, the old messages are cleared and the sending is
// left to the caller.
void TSiteManager::BuildModemRedialBatch(comm::progress::THNPConnection& Connection, comm::TPanelInfo* PanelInfo) {
  Connection.Batch.InMsgList.Clear();
  Connection.Batch.OutMsgList.Clear();
  auto* dial = AddMessage<netmsg::TNXChannel_ModemDialMessage>(Connection.Batch);
  dial->PanelPhoneNumber = PanelInfo->ConnectModemParams().PanelPhoneNumber;
  dial->ModemReverseCommand = PanelInfo->ConnectModemParams().ReverseMode;
  dial->ModemDialingMethod = PanelInfo->ConnectModemParams().DialingMethod;
  dial->RetryTimeout = 255000;
  dial->RetryCountMax = 1;
}

HRESULT TSiteManager::NXInitModemConnectionToGetAMODelay(const netmsg::TNXChannel_ModemConnectMessage& Params) {
  return FCommunicationManager.InitModemConnection(Params, true, true);
}
HRESULT TSiteManager::NXInitModemConnection(const netmsg::TNXChannel_ModemConnectMessage& Params) {
  return FCommunicationManager.InitModemConnection(Params, false, true);
}
HRESULT TSiteManager::NXHangUpAfterGetAMODelay(const netmsg::TNXChannel_ModemConnectMessage&) {
  return FCommunicationManager.HangUpAfterGetAMODelay();
}
// Hanging up after a plain dial uses the same operation as after measuring the delay; the
// parameters are not looked at.
HRESULT TSiteManager::NXHangUpAfterDial(const netmsg::TNXChannel_ModemConnectMessage&) {
  return FCommunicationManager.HangUpAfterGetAMODelay();
}
HRESULT TSiteManager::NXSimpleModemDisconnect(const netmsg::TNXChannel_ModemConnectMessage&) {
  return FCommunicationManager.SimpleModemDisconnect();
}
HRESULT TSiteManager::NXSetModemInCommandMode(const netmsg::TNXChannel_ModemConnectMessage&) {
  return FCommunicationManager.SetModemInCommandMode();
}
HRESULT TSiteManager::NXClearAllModemCmds(const netmsg::TNXChannel_ModemConnectMessage&) {
  return FCommunicationManager.ClearAllModemCmds();
}

// ---------------------------------------------------------------------------------------
// Links

HRESULT TSiteManager::NXCreateComLink(comm::TSite* Site) {
  // Callers in this unit go on to check the connection status or the protocol instead of this
  // result. The site is marked as having a link only on success, while the list of discarded
  // events is loaded in either case.
  if (!SiteOpen(Site)) return E_FAIL;
  const HRESULT result = FCommunicationManager.CreateComLink(Site);
  if (result >= 0) Site->SetComLinkCreated(true);
  DBLoadPanelEventDiscardedList(Site->PanelInfo(), nullptr);
  return result;
}

// The order matters: the answering-machine wait is stopped so that it cannot act on a vanished
// link, listeners are told while the link still exists, and the site's flags and status are reset
// once it is gone. Listeners to the account status thus see the final state.
void TSiteManager::NXDestroyComLink(panel::THalvion_Panel* Panel) {
  comm::TSite* site = FSites ? FSites->FindPanel(Panel) : nullptr;
  if (site == nullptr) return;
  StopAMOWait(site);
  DoOnBeforeDestroyComLink(this, site);
  FCommunicationManager.DestroyComLink(site);
  site->SetComLinkCreated(false);
  site->SetMonitoringCreated(false);
  if (comm::TPanelInfo* info = site->PanelInfo()) {
    info->ConnectionStatus = 0;
    DoAccountStatusChanged(this, site->Account(), 0, false);
  }
}

HRESULT TSiteManager::DestroyComLinkEx(comm::TPanelInfo* PanelInfo) {
  if (PanelInfo == nullptr) return E_FAIL;
  if (panel::THalvion_Panel* panel = PanelInfo->LinkedPanel()) {
    if (comm::TSite* site = FSites->FindPanel(panel)) FCommunicationManager.ResetConnectionStatus(site);
    NXDestroyComLink(panel);
  }
  // Repeated here because NXDestroyComLink does nothing for a panel without a site, or is not
  // called at all when no panel is linked. The status must read 0 in those cases too.
  PanelInfo->ConnectionStatus = 0;
  return E_FAIL;
}

HRESULT TSiteManager::NXCreateComLinkEx(comm::TSite* Site, uint32_t& RemoteThreadID) {
  if (!SiteOpen(Site)) return E_FAIL;
  const HRESULT result = FCommunicationManager.CreateComLinkEx(Site, RemoteThreadID);
  // The list remembers the extra links by thread number, so that NXDestroyComLinkEx can find and
  // end them later.
  if (result >= 0) Site->ThreadIDList().Add(static_cast<int32_t>(RemoteThreadID));
  return result;
}

// Ends one request link, or with RemoteThreadID 0 all of them except the first in the list.
HRESULT TSiteManager::NXDestroyComLinkEx(comm::TSite* Site, uint32_t RemoteThreadID) {
  if (!SiteOpen(Site)) return E_FAIL;
  foundation::TIntegerList& ids = Site->ThreadIDList();
  if (RemoteThreadID == 0) {
    // Every request link but the first.
    for (int i = ids.Count() - 1; i >= 1; --i) {
      FCommunicationManager.DestroyComLinkEx(Site, static_cast<uint32_t>(ids[i]));
      ids.Delete(i);
    }
    return 0;
  }
  const HRESULT result = FCommunicationManager.DestroyComLinkEx(Site, RemoteThreadID);
  // The number leaves the list even if ending the link failed, so it is not tried again. A number
  // that was never listed is simply not removed.
  const int at = ids.IndexOf(static_cast<int32_t>(RemoteThreadID));
  if (at >= 0) ids.Delete(at);
  return result;
}

// The caller owns the batch. A Solvanta panel with protocol version 2 gets the execute message,
// which is used through the same batch type, so callers can fill both alike. Null means the panel
// has no site.
std::unique_ptr<netmsg::TNXBatchMessage> TSiteManager::NXCreateBatch(comm::TPanelInfo* PanelInfo) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return nullptr;
  if (IsSolvanta(PanelInfo->LinkedPanel()) && PanelInfo->FCOMProtocolVersion == 2)
    return std::make_unique<netmsg::TNXPID0012_ExecuteMessage>();
  return std::make_unique<netmsg::TNXBatchMessage>();
}

// ---------------------------------------------------------------------------------------
// Disconnecting

HRESULT TSiteManager::NXDisconnect(comm::TPanelInfo* PanelInfo, comm::TSMDisconnectionSequence DisconnectionSequence) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  comm::TCOMProtocol* protocol = ProtocolOf(site);
  if (protocol == nullptr) return E_FAIL;
  // A pending answering-machine wait must not carry on with a connection that is being ended.
  StopAMOWait(site);
  return protocol->NXDisconnect(PanelInfo, DisconnectionSequence) >= 0 ? 0 : E_FAIL;
}

HRESULT TSiteManager::NXDisconnectEx(comm::TPanelInfo* PanelInfo) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  comm::TCOMProtocol* protocol = ProtocolOf(site);
  if (protocol == nullptr) return E_FAIL;
  return protocol->NXDisconnectEx(PanelInfo) >= 0 ? 0 : E_FAIL;
}

// Waits until the link reports status 0 or the time limit has passed, then destroys the link in
// both cases. The limit is in seconds: DisconnectTimeOut in general, 3 for serial, and 0 for an IP
// socket, which therefore gets a single look at the status and no waiting.
HRESULT TSiteManager::NXWaitingToCompleteDisconnection(comm::TPanelInfo* PanelInfo, bool Silent) {
  if (PanelInfo == nullptr) return E_FAIL;
  comm::TSite* site = FSites->FindPanel(PanelInfo->LinkedPanel());
  int32_t limit = DisconnectTimeOut;
  if (PanelInfo->SelectedConnectionType == CT::ctSerial) limit = 3;
  if (PanelInfo->SelectedConnectionType == CT::ctIPSocket) limit = 0;
  IWaitWindows* windows = Silent ? nullptr : WaitWindows();
  if (windows)
    windows->ShowDisconnectWindow(foundation::TranslateConst(kTextPleaseWaitConn, "Please Wait..."),
                                  foundation::TranslateConst(kTextDisconnectionInProcess, "Disconnection in process"));
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    // Whole seconds, rounded down: with a limit of 3, an elapsed 2.9 seconds still counts as 2 and
    // the wait goes on.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  };
  // At least one look at the status; between looks the main thread goes on serving.
  for (;;) {
    if (LinkStatus(site) == 0 || elapsed() >= limit) break;
    // Messages are handled during this wait, so other code can run and change sites or accounts
    // before it returns. Callers that go through several sites must allow for that.
    FMainThread.ProcessUntil(
        [&] { return LinkStatus(site) == 0 || elapsed() >= limit; }, 100);
  }
  if (windows) windows->CloseDisconnectWindow();
  DestroyComLinkEx(PanelInfo);
  return 0;
}

HRESULT TSiteManager::NXDisconnectAllAccounts(bool bShowWaitWindow) {
  IWaitWindows* windows = bShowWaitWindow ? WaitWindows() : nullptr;
  const std::string inProcess =
      foundation::TranslateConst(kTextDisconnectionInProcess, "Disconnection in process");
  if (windows) windows->ShowDisconnectWindow(foundation::TranslateConst(kTextPleaseWaitConn, "Please Wait..."), inProcess);
  // The list may change while a disconnection is waited for: walk a copy, each site looked
  // up again.
  std::vector<comm::TSite*> sites;
  for (int i = 0; i < FSites->Count(); ++i) sites.push_back(FSites->GetItems(i));
  for (comm::TSite* site : sites) {
    // The copied pointer may belong to a site that was closed while an earlier one was being
    // waited for, so it is checked before anything is read from it.
    if (!SiteOpen(site) || site->PanelInfo() == nullptr) continue;
    const int status = LinkStatus(site);
    if (status == 0) continue;
    if (windows && site->Account())
      windows->SetDisconnectWindowText(inProcess + "\r" + foundation::TranslateConst(kTextAccount, "Account") + ": " +
                                       site->Account()->Name);
    comm::TPanelInfo* info = site->PanelInfo();
    // Status 1 and 2 are asked to disconnect; status 3 is already doing so and is just waited for.
    // The site is checked again in between, as the disconnection may have closed it. The wait is
    // silent because this method shows one window for all accounts.
    if (status == 1 || status == 2) NXDisconnect(info, comm::TSMDisconnectionSequence::csLogoutAndDisconnect);
    if (status >= 1 && status <= 3 && SiteOpen(site)) NXWaitingToCompleteDisconnection(info, true);
  }
  if (windows) windows->CloseDisconnectWindow();
  return 0;
}

HRESULT TSiteManager::NXCancelAllMessages(comm::TPanelInfo* PanelInfo) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return E_FAIL;
  const int detail = FCommunicationManager.GetConnectionStatusDetail(site);
  // With these two status details, cancelling becomes a full disconnection, and the block counters
  // are not restored here. Otherwise the messages are cancelled first and the counters restored
  // afterwards.
  if (detail == 10 || detail == 3) return NXDisconnect(PanelInfo, comm::TSMDisconnectionSequence::csLogoutAndDisconnect);
  const HRESULT result = FCommunicationManager.CancelAllMessages(site);
  NXRestoreBlockCounters(PanelInfo);
  return result;
}

HRESULT TSiteManager::NXCancelAllMessagesAndReleaseToken(comm::TPanelInfo* PanelInfo) {
  const HRESULT result = NXCancelAllMessages(PanelInfo);
  // The site is looked up again after the cancelling, which may have ended in a disconnection. The
  // token is released whatever the result of the cancelling was.
  if (comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr) {
    FCommunicationManager.ReleaseToken(site);
    ValidatePanelProgramming(this, PanelInfo);
  }
  return result;
}

HRESULT TSiteManager::NXCancelMessages(comm::TPanelInfo* PanelInfo, uint32_t JobID) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return E_FAIL;
  return FCommunicationManager.CancelMessages(site, JobID);
}

HRESULT TSiteManager::NXRestoreBlockCounters(comm::TPanelInfo* PanelInfo) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (comm::TCOMProtocol* protocol = ProtocolOf(site)) protocol->NXRestoreBlockCounters(PanelInfo);
  return E_FAIL;
}

int32_t TSiteManager::NXConnectionStatus(comm::TPanelInfo* PanelInfo) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  // A panel without a site reports 0, the same as a disconnected one.
  return site ? FCommunicationManager.GetConnectionStatus(site) : 0;
}

int32_t TSiteManager::NXEndOfJob(comm::TPanelInfo* PanelInfo, uint32_t JobID) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return -1;
  return FCommunicationManager.EndOfJob(site, JobID);
}

// Switches the reporting of sent and received channel data. ConnectPanel and
// NXWaitForModemIncomingCall turn both on after a successful start. The message gets a job number
// of its own, so it is not confused with the connection's job.
HRESULT TSiteManager::NXDebugChannelMessage(comm::TPanelInfo* PanelInfo, bool PostTransmit, bool PostReceive) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return E_FAIL;
  netmsg::TNXDebugChannelMessage msg;
  msg.PostTransmit = PostTransmit;
  msg.PostReceive = PostReceive;
  netmsg::TNXMemoryStream ms;
  if (netmsg::MessageToStream(&msg, &ms) != 0) return E_FAIL;
  ms.SetPosition(0);
  return FCommunicationManager.Channel(site, ms, comm::NewJobID());
}

HRESULT TSiteManager::NXDebugSocketMessage(comm::TPanelInfo* PanelInfo, bool Enable) {
  comm::TSite* site = PanelInfo ? FSites->FindPanel(PanelInfo->LinkedPanel()) : nullptr;
  if (site == nullptr) return E_FAIL;
  netmsg::TNXDebugSocketMessage msg;
  msg.Enable = Enable;
  std::string host = foundation::GetLocalComputerName();
  // The address sent is this computer's name, cut to 255 characters.
  if (host.size() > 255) host.resize(255);
  msg.Address = host;
  msg.Port = 22000;
  netmsg::TNXMemoryStream ms;
  if (netmsg::MessageToStream(&msg, &ms) != 0) return E_FAIL;
  ms.SetPosition(0);
  return FCommunicationManager.EnableLogSocket(site, ms, comm::NewJobID());
}

// ---------------------------------------------------------------------------------------
// Panel objects made from an identification

void TSiteManager::ReplaceSitePanel(comm::TAccount* Account, panel::TPanelPtr<panel::THalvion_Panel> Made) {
  // Made must not be null. Callers have to look their site up again by account afterwards, because
  // opening the account's panel may have replaced the site object they hold.
  comm::TPanelInfo* info = Account->PanelInfo();
  panel::THalvion_Panel* old = info->LinkedPanel();
  // The new panel takes over the identifier stored for the account, so it continues the old one
  // instead of appearing as a different panel.
  Made->SetPanelGUID(info->Guid);
  // LinkedObject is a plain pointer, so ownership leaves the smart pointer here; that is why the
  // old panel has to be deleted by hand at the end.
  info->LinkedObject = Made.release();
  // The new panel takes the site over (a new protocol site manager) before the old one goes,
  // so that nothing of the site refers to a freed panel at any time.
  OpenAccountPanel(Account);
  if (old != nullptr && old != info->LinkedPanel()) panel::TPanelDeleter{}(old);
}

// Turns the reply of an unknown panel into a panel object of the detected product, saves it and
// carries on with the connection. A reply with a descriptor is treated as a finished
// identification; the others lead to a login under the same job.
HRESULT TSiteManager::HandleAutoDetectReply(comm::TSite* Site, netmsg::TNXStreamMessage* Msg, uint32_t JobID) {
  if (!SiteOpen(Site) || Msg == nullptr) return kNoSupportedPanel;
  comm::TAccount* account = Site->Account();
  comm::TPanelInfo* info = Site->PanelInfo();
  std::vector<uint8_t> bytes;
  Msg->GetData(bytes);
  // The raw reply is kept as initialization data, even if it cannot be decoded afterwards. An
  // empty reply clears the data of an earlier detection.
  if (bytes.empty()) {
    info->SetInitializationData(nullptr);
  } else {
    foundation::TMemoryStream ms;
    ms.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    ms.SetPosition(0);
    info->SetInitializationData(&ms);
  }
  const TDetectedPanel detected = DecodeDetectReply(bytes);
  if (detected.Result < 0) return kNoSupportedPanel;
  panel::TPanelPtr<panel::THalvion_Panel> made = TakeDetectedPanel(*info, detected, *FPanelList);
  // No panel class for the product: the site keeps its detection panel (freeing it would
  // leave the site's protocol on a freed object).
  if (!made) return kNoSupportedPanel;
  // Has to be set before the panel is moved into ReplaceSitePanel, since made is empty afterwards.
  if (auto* wq = dynamic_cast<panel::TWQ1550Panel*>(made.get());
      wq && (detected.ProductID == 45397 || detected.ProductID == 45412 || detected.ProductID == 45413))
    wq->AutoDetected = true;
  ReplaceSitePanel(account, std::move(made));
  // Found anew by account: the Site argument may be out of date once the panel has been replaced.
  comm::TSite* site = FSites->FindAccount(account);
  if (site == nullptr || site->Panel() == nullptr) return kNoSupportedPanel;
  DBSavePanel(account, info, site->Panel(), false, false);
  // The descriptor already holds what an identify request would bring, so it is passed to the
  // protocol as if the panel had answered one. No login is started here on this path.
  if (detected.Descriptor) {
    netmsg::TNXPID0000_IdentifyMessage identify;
    identify.Descriptor.Assign(*detected.Descriptor);
    int32_t status = info->ConnectionStatus;
    if (comm::TCOMProtocol* protocol = ProtocolOf(site))
      protocol->NXHandleSuccessfullPanelIdentification(&identify, JobID, status);
    return 0;
  }
  RefreshAccountSelection(account);
  RaiseEvent(ConnectionEvents.OnPanelAutoDetectCompleted, this, account);
  // The protocol must be switched before ConnectPanel, which asks the site for its protocol and
  // lets it write the login.
  if (info->FCOMProtocolVersion == 2) NXSwitchCOMProtocol(site);
  // ConnectPanel takes the job number by reference and may replace it, hence the copy. A number
  // other than 0 is normally kept, so the login continues under the job of the detection.
  uint32_t job = JobID;
  ConnectPanel(info, job, Seq::csLoginAndStartMonitoring, InstallerMode, account->Password1, account->Password2);
  return 0;
}

// The modem counterpart of HandleAutoDetectReply. It does not keep the raw reply and does not log
// in: it ends with a link for the new panel, and a reply without a usable product leaves the
// site's panel in place.
HRESULT TSiteManager::HandleModemAutoDetectReply(comm::TSite* Site, netmsg::TNXStreamMessage* Msg) {
  if (!SiteOpen(Site) || Msg == nullptr) return E_FAIL;
  comm::TAccount* account = Site->Account();
  comm::TPanelInfo* info = Site->PanelInfo();
  std::vector<uint8_t> bytes;
  Msg->GetData(bytes);
  const TDetectedPanel detected = DecodeModemDetectReply(bytes);
  if (detected.Result < 0) return E_FAIL;
  panel::TPanelPtr<panel::THalvion_Panel> made = TakeDetectedPanel(*info, detected, *FPanelList);
  if (!made) return E_FAIL;
  ReplaceSitePanel(account, std::move(made));
  comm::TSite* site = FSites->FindAccount(account);
  if (site == nullptr || site->Panel() == nullptr) return E_FAIL;
  DBSavePanel(account, info, site->Panel(), false, false);
  RaiseEvent(ConnectionEvents.OnPanelAutoDetectCompleted, this, account);
  NXCreateComLink(site);
  return 0;
}

// Compares what the panel reports with the stored version. A different product number is not
// handled here, and neither is a product missing from the switch.
void TSiteManager::CheckIdentifiedPanelVersion(comm::TSite* Site, uint32_t ProductID, uint16_t Version,
                                               uint16_t Revision) {
  if (!SiteOpen(Site)) return;
  comm::TPanelInfo* info = Site->PanelInfo();
  if (info->ProductID != ProductID) return;
  bool recreate = false;
  switch (ProductID) {
    case 41251:
    case 41325:
      // For these two products any difference counts. For the group below, the revision counts
      // only within the same version: with 2.10 stored, a reported 2.11 recreates the panel and a
      // reported 3.10 does not, whereas here both would.
      recreate = info->Version != Version || info->Revision != Revision;
      break;
    case 42014:
    case 42015:
    case 42016:
    case 42276:
    case 42278:
    case 44627:
    case 44628:
      recreate = info->Version == Version && info->Revision != Revision;
      break;
    default:
      break;
  }
  if (recreate) RecreatePanelForVersion(Site);
}

HRESULT TSiteManager::RecreatePanelForVersion(comm::TSite* Site) {
  comm::TAccount* account = Site->Account();
  comm::TPanelInfo* info = Site->PanelInfo();
  panel::TPanelPtr<panel::THalvion_Panel> made =
      panel::CreatePanel(static_cast<int32_t>(info->ProductID), nullptr, nullptr, static_cast<uint8_t>(info->Version),
                         static_cast<uint8_t>(info->Revision), true);
  if (!made) return E_FAIL;
  // The EEPROM contents are copied out before ReplaceSitePanel, which deletes the old panel along
  // with its storage. Loading them into the new object afterwards keeps the account's programming.
  panel::TDSMemoryStream image;
  if (panel::THalvion_Panel* old = info->LinkedPanel(); old && old->EEpromManager())
    image.CopyContent(old->EEpromManager()->EEpromFile());
  ReplaceSitePanel(account, std::move(made));
  comm::TSite* site = FSites->FindAccount(account);
  if (site == nullptr || site->Panel() == nullptr) return E_FAIL;
  // An empty image means there was no old panel or it had no EEPROM manager; the new panel then
  // keeps its initial contents. The stream must be rewound before loading, and FillThePanel runs
  // once the image is in.
  if (image.Size() > 0) {
    image.SetPosition(0);
    site->Panel()->LoadEEpromImages(&image, nullptr);
    site->Panel()->FillThePanel();
  }
  DBSavePanel(account, info, site->Panel(), false, false);
  // The input limits can differ between versions of one product, so they are taken from the
  // matching entry of the panel list. Without an entry the old limits remain. They are stored by
  // the DBSavePanelInfo call that follows.
  if (panel::TPanelInfos* entry = FPanelList->GetPanelInfosFromProducID(info->ProductID, info->Version, info->Revision)) {
    info->MinInputCount = entry->MinInputCount;
    info->MaxInputCount = entry->MaxInputCount;
  }
  DBSavePanelInfo(account, info);
  RaiseEvent(ConnectionEvents.OnPanelAutoDetectCompleted, this, account);
  return 0;
}

// Gives an account another panel model. A connected account, status 1 or 2, gets a new panel
// object in place of the old; for others the current panel is just dropped. Account is set as soon
// as the account is found, even if the conversion fails later.
HRESULT TSiteManager::ConvertPanel(int32_t AccountID, comm::TAccount*& Account, uint32_t PanelID, uint16_t Version) {
  comm::TAccount* account = GetAccount(AccountID, false);
  if (account == nullptr) return E_FAIL;
  Account = account;
  comm::TPanelInfo* info = account->PanelInfo();
  if (info->ConnectionStatus != 1 && info->ConnectionStatus != 2) {
    // A disconnected account's panel goes with its site, as DeletePanelFromSite does: no
    // site is left on a freed panel.
    if (comm::TSite* site = FSites->FindAccount(account)) {
      StopAMOWait(site);
      FSites->Remove(site);
    } else if (panel::THalvion_Panel* old = info->LinkedPanel()) {
      // Cleared before the deletion, so that the panel information does not point at a freed panel
      // while the destructor runs.
      info->LinkedObject = nullptr;
      panel::TPanelDeleter{}(old);
    }
    info->LinkedObject = nullptr;
    return 0;
  }
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanel(
      static_cast<int32_t>(PanelID), nullptr, nullptr, static_cast<uint8_t>(Version), static_cast<uint8_t>(info->Revision), true);
  // Nothing has been changed yet at this point, so a product without a panel class leaves the
  // account with its present panel and data.
  if (!made) return E_FAIL;
  ReplaceSitePanel(account, std::move(made));
  info->ProductID = PanelID;
  info->Name = platform::Utf16ToUtf8(FPanelList->GetPanelNameFromProducID(PanelID));
  char serial[16];
  // Makes a placeholder serial number from the low 16 bits of the product number: 42014 is 0xA41E
  // and gives "A41E0000". Eight characters and the terminator fit the buffer for any PanelID
  // because of the mask.
  std::snprintf(serial, sizeof serial, "%04X0000", PanelID & 0xFFFF);
  info->SerialNo = serial;
  info->Version = Version;
  info->Revision = 0;
  info->Build = 0;
  if (panel::THalvion_Panel* panel = info->LinkedPanel()) DBSavePanel(account, info, panel, false, false);
  return 0;
}

}  // namespace sites
