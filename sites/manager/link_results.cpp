// The handlers of what a site's link finished: results fetched from the link, notifications,
// progress items, debugging messages, network-service replies and RAM-status completions,
// the status-relay reports of new and deleted modules, write progress and area delays, the
// panel clock's tick, and the services the module classes ask of the site manager.
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "comm/events/job_id.h"
#include "comm/events/notify_messages.h"
#include "foundation/application_environment.h"
#include "foundation/file_replace.h"
#include "netmsg/debug_messages.h"
#include "netmsg/ip_module_messages.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0004_control_messages.h"
#include "netmsg/pid0004_messages.h"
#include "netmsg/pid0008_messages.h"
#include "netmsg/pid000c_messages.h"
#include "netmsg/pid000d_messages.h"
#include "netmsg/service_messages.h"
#include "panel/modules/ip/ip_module_list.h"
#include "panel/modules/module_site_services.h"
#include "sites/manager/site_manager.h"

namespace sites {

using foundation::E_FAIL;
using foundation::HRESULT;

namespace {

void ResultsLog(const std::string& Line) { foundation::DebugOutput("TSiteManager: " + Line); }

// The completed message MsgNumber of the site's link, its job id with it; null when missing.
std::unique_ptr<netmsg::TNXCustomMessage> ResultsFetch(comm::TSite* Site, intptr_t MsgNumber, uint32_t* JobID = nullptr) {
  // Returns null when the read fails, and then leaves *JobID as the caller set it. The end flag
  // and data type are read because the call needs them and are then discarded. Callers pass the
  // result straight to dynamic_cast, which turns null into null, so one test covers both a failed
  // read and a message of another type.
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
  uint32_t job = 0, dataType = 0;
  bool end = false;
  if (comm::SiteReadData(Site, static_cast<uint32_t>(MsgNumber), nullptr, msg, job, end, dataType, true) < 0)
    return nullptr;
  if (JobID) *JobID = job;
  return msg;
}

comm::TMessage ResultsMessage(const TSMMessage& Msg) { return comm::TMessage{Msg.message, Msg.wParam, Msg.lParam, 0}; }

// As a signed 32-bit number this code is negative, so it passes the same "code < 0" test as other
// failures and has to be picked out afterwards by ResultsTokenError.
constexpr HRESULT kTokenInUse = static_cast<HRESULT>(0x82000A03u);
constexpr uint32_t kWQ1550Products[] = {45397, 45412, 45413};

// False for a null panel. Only panels with a listed product number get their failed area and zone
// commands turned into control-error events by NXHandleCommandResult.
bool ResultsIsWQ1550(const comm::TPanelInfo* Info) {
  return Info && std::find(std::begin(kWQ1550Products), std::end(kWQ1550Products), Info->ProductID) !=
                     std::end(kWQ1550Products);
}

// The control action an area command's sub-command reports.
int32_t ResultsAreaAction(uint8_t SubCommand) {
  // 1 to 4 keep their number and 5 becomes 6, so 5 is never returned. 16 to 23 shift down to 7 to
  // 14: 16 - 9 = 7 and 23 - 9 = 14. Everything else gives 0.
  switch (SubCommand) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 6;
    default: break;
  }
  if (SubCommand >= 16 && SubCommand <= 23) return SubCommand - 9;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Events, notifications and network-service replies

void TSiteManager::HandleLiveEvents(comm::TSite* Site, const TSMMessage& Msg) {
  comm::TPanelInfo* info = Site->PanelInfo();
  // With the panel's HandleLiveEvents flag off, the handler returns before it asks the link for
  // the events, so nothing is fetched or raised.
  if (info == nullptr || !info->HandleLiveEvents) return;
  foundation::TMemoryStream ms;
  uint32_t total = 0;
  if (FCommunicationManager.GetLiveEvents(Site, ms, static_cast<uint32_t>(Msg.lParam), total) < 0 || ms.Size() == 0)
    return;
  // The stream is handed on from its first byte, wherever filling it left the position.
  ms.SetPosition(0);
  bool stored = false;
  RaiseNewEvents(Site->Account(), ms, false, stored);
}

void TSiteManager::HandleBufferedEventsReady(comm::TSite* Site, const TSMMessage& Msg) {
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site)) {
    // The protocol works on a local copy, so the queued message stays as it was.
    comm::TMessage message = ResultsMessage(Msg);
    protocol->NXHandleBufferedEvents(message);
  }
}

void TSiteManager::HandlePacketRetry(comm::TSite* Site, const TSMMessage&) {
  RaiseEvent(OnPacketRetry, this, Site->PanelInfo());
}

// Fetches the stored notification by the number in lParam, decodes it, then lets
// DispatchNotification choose among the callbacks built here. A missing panel, a failed or empty
// fetch, or undecodable data ends the handler before any callback is built.
void TSiteManager::HandleNotification(comm::TSite* Site, const TSMMessage& Msg) {
  comm::TPanelInfo* info = Site->PanelInfo();
  if (info == nullptr) return;
  foundation::TMemoryStream ms;
  if (FCommunicationManager.GetNotifyEvent(Site, ms, static_cast<uint32_t>(Msg.lParam)) < 0 || ms.Size() == 0) return;
  std::unique_ptr<comm::TNXCustomNotifyMSg> notification;
  // Decoding errors stop here: they are logged and the notification is dropped, so a malformed one
  // does not throw out of the handler.
  try {
    ms.SetPosition(0);
    notification = comm::ReadNotification(ms);
  } catch (const std::exception& e) {
    ResultsLog(std::string("a notification could not be read: ") + e.what());
    return;
  }
  if (!notification) return;
  // Needs a site with an account, since ItemNo is read without a null test. The panel has been
  // tested above.
  comm::TNotifyContext context;
  context.Sender = this;
  context.PanelInfo = info;
  context.Account = static_cast<uint32_t>(Site->Account()->ItemNo);
  context.SessionID = info->SessionID;
  context.EnableRetrieveMissingEvents = info->EnableRetrieveMissingEvents;
  // Runs when the dispatcher asks, not while the context is being built. The receiver number is
  // narrowed to one byte for the query, and the set goes back as its raw bits.
  context.GetIPRRegistrationErrors = [this, Site](int32_t IPRNo) {
    panel::TIPRRegErrorsSet errors;
    FCommunicationManager.GetIPRRegistrationErrors(Site, static_cast<uint8_t>(IPRNo), errors);
    return errors.Bits;
  };
  comm::TCOMProtocol* protocol = ProtocolOf(Site);
  comm::TNotifyHandlers handlers;
  // Assigned whether or not there is a protocol, so the null test is inside the callback. This and
  // the callbacks below capture plain pointers to the manager, panel or protocol, so they must not
  // be kept longer than those objects live.
  handlers.NXProcess_BlockCounter = [protocol](comm::TNXBlockCounterNotifyMsg& M, comm::TNotifyDataType Type) {
    if (protocol) protocol->NXProcess_BlockCounter(&M, static_cast<panel::TDataType>(Type));
  };
  // From here on a callback is filled in only when the matching event has a listener; otherwise
  // the slot keeps its default. The two void pointers the dispatcher passes are ignored, because
  // the captured manager and panel take their place.
  if (OnLocateModule)
    handlers.OnLocateModule = [this, info](void*, void*, const std::string& SerialNo, bool Locate) {
      RaiseEvent(OnLocateModule, this, info, SerialNo, Locate);
    };
  if (OnRemoteControlSignal)
    handlers.OnRemoteControlSignal = [this, info](void*, void*, const std::string& SerialNo, int32_t UserNo) {
      RaiseEvent(OnRemoteControlSignal, this, info, SerialNo, UserNo);
    };
  // This event and the next identify the site by account number, not by panel. The number was made
  // unsigned for the context and is turned back to signed here.
  if (OnDeleteMissingEvents)
    handlers.OnDeleteMissingEvents = [this](void*, uint32_t Account, int32_t Low, int32_t High, int32_t Bank) {
      RaiseEvent(OnDeleteMissingEvents, this, static_cast<int32_t>(Account), Low, High, Bank);
    };
  if (OnRetrieveMissingEvents)
    handlers.OnRetrieveMissingEvents = [this](void*, uint32_t Account, int32_t Last, int32_t FromPanel, int32_t Bank) {
      RaiseEvent(OnRetrieveMissingEvents, this, static_cast<int32_t>(Account), Last, FromPanel, Bank);
    };
  if (OnZoneControlError)
    handlers.OnZoneControlError = [this, info](void*, void*, uint32_t No, int32_t Action, int32_t Error) {
      RaiseEvent(OnZoneControlError, this, info, No, Action, Error);
    };
  if (OnDoorControlError)
    handlers.OnDoorControlError = [this, info](void*, void*, uint32_t No, int32_t Action, int32_t Error) {
      RaiseEvent(OnDoorControlError, this, info, No, Action, Error);
    };
  if (OnPartitionControlError)
    handlers.OnPartitionControlError = [this, info](void*, void*, uint32_t No, int32_t Action, int32_t Error) {
      RaiseEvent(OnPartitionControlError, this, info, No, Action, Error);
    };
  // The receiver number and status are converted to the event's types, and the 16 error bits are
  // unpacked into a set, the reverse of the Bits value returned by GetIPRRegistrationErrors above.
  if (OnUpdateIPReceiverStatus)
    handlers.OnUpdateIPReceiverStatus = [this, info](void*, void*, int32_t IPRNo, uint8_t Status, uint16_t Errors) {
      RaiseEvent(OnUpdateIPReceiverStatus, this, info, static_cast<uint32_t>(IPRNo), static_cast<int32_t>(Status),
                 panel::TIPRRegErrorsSet::FromBits(Errors));
    };
  comm::DispatchNotification(*notification, context, handlers);
}

// Reads a reply from the manager-wide receive queue, where the index comes from wParam. Decoding
// exceptions become E_FAIL, so callers need to test only for a negative result.
HRESULT TSiteManager::PopReceivedMessage(int32_t Index, std::unique_ptr<netmsg::TNXCustomMessage>& Msg) {
  foundation::TMemoryStream ms;
  if (FCommunicationManager.GetFromRxQueue(Index, &ms) < 0) return E_FAIL;
  try {
    ms.SetPosition(0);
    return netmsg::StreamToMessage(Msg, &ms);
  } catch (const std::exception&) {
    return E_FAIL;
  }
}

void TSiteManager::HandleLocateIPModuleResult(comm::TSite*, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> reply;
  // The reply is taken before the listener is tested, so the queue is read even when nobody is
  // listening.
  if (PopReceivedMessage(static_cast<int32_t>(Msg.wParam), reply) < 0 || !OnLocateIPModule) return;
  auto* broadcast = dynamic_cast<netmsg::TNXBroadcastMessage*>(reply.get());
  if (broadcast == nullptr) return;
  // The module list is parsed and written out again, so the listener gets the format of
  // TIPModuleList::SaveToStream and not the text of the reply. The stream is a local rewound to
  // its start, so the listener has to read it during the call.
  panel::TIPModuleList modules;
  modules.Parse(broadcast->ModuleList, true);
  foundation::TMemoryStream ms;
  modules.SaveToStream(ms);
  ms.SetPosition(0);
  RaiseEvent(OnLocateIPModule, this, ms);
}

void TSiteManager::HandleQueryDNSResult(comm::TSite*, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> reply;
  if (PopReceivedMessage(static_cast<int32_t>(Msg.wParam), reply) < 0) return;
  // A reply of another type fails the cast and is dropped without an event. The listener gets a
  // reference into the local reply, valid only while the event runs. The next two handlers follow
  // the same pattern.
  if (auto* m = dynamic_cast<netmsg::TNXQueryDNSMessage*>(reply.get())) RaiseEvent(OnQueryDNS, this, *m);
}

void TSiteManager::HandleIPConfigResult(comm::TSite*, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> reply;
  if (PopReceivedMessage(static_cast<int32_t>(Msg.wParam), reply) < 0) return;
  if (auto* m = dynamic_cast<netmsg::TNXIPConfigMessage*>(reply.get())) RaiseEvent(OnQueryIPConfig, this, *m);
}

void TSiteManager::HandleLocaraRegisterResult(comm::TSite*, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> reply;
  if (PopReceivedMessage(static_cast<int32_t>(Msg.wParam), reply) < 0) return;
  if (auto* m = dynamic_cast<netmsg::TNXLocaraRegisterMessage*>(reply.get())) RaiseEvent(OnLocaraRegister, this, *m);
}

namespace {
// Unlike PopReceivedMessage, this reads the queue of one site, with the index from lParam. Fetch
// failures, decoding failures and exceptions all come back as null, which the callers'
// dynamic_cast passes through.
std::unique_ptr<netmsg::TNXCustomMessage> ResultsUnrequested(comm::TCommunicationManager& CM, comm::TSite* Site,
                                                             intptr_t Index) {
  netmsg::TNXMemoryStream ms;
  if (CM.GetItemFromReceivedMsgQueue(Site, static_cast<uint32_t>(Index), &ms) < 0) return nullptr;
  std::unique_ptr<netmsg::TNXCustomMessage> msg;
  try {
    ms.SetPosition(0);
    if (netmsg::StreamToMessage(msg, &ms) < 0) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return msg;
}
}  // namespace

void TSiteManager::HandleWebPageConnect(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsUnrequested(FCommunicationManager, Site, Msg.lParam);
  auto* m = dynamic_cast<netmsg::TNXQP903_WebPageConnectMessage*>(msg.get());
  // Both the cast and the protocol must succeed. The message still belongs to msg, so the protocol
  // gets a pointer that ends with this handler.
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site); m && protocol) protocol->NXHandleIPModuleWebPageConnect(m, 1);
}

void TSiteManager::HandleWebPageDisconnect(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsUnrequested(FCommunicationManager, Site, Msg.lParam);
  auto* m = dynamic_cast<netmsg::TNXQP903_WebPageDisconnectMessage*>(msg.get());
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site); m && protocol) protocol->NXHandleIPModuleWebPageDisconnect(m);
}

// ---------------------------------------------------------------------------------------
// Results fetched and dropped, debugging messages

void TSiteManager::HandleReadMessageResult(comm::TSite* Site, const TSMMessage& Msg) { ResultsFetch(Site, Msg.lParam); }

void TSiteManager::HandleWriteMessageResult(comm::TSite* Site, const TSMMessage& Msg) {
  // The returned message is destroyed at the end of the statement. Neither its result code nor a
  // failed fetch is reported.
  ResultsFetch(Site, Msg.lParam);
}

void TSiteManager::HandleDeleteProgrammingResult(comm::TSite* Site, const TSMMessage& Msg) {
  ResultsFetch(Site, Msg.lParam);
}

void TSiteManager::HandleDebugSocket(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsFetch(Site, Msg.lParam);
  // The event carries a reference to a message owned by this handler, so a listener that needs it
  // later has to copy what it wants.
  if (auto* m = dynamic_cast<netmsg::TNXDebugSocketMessage*>(msg.get())) RaiseEvent(OnDebugSocket, this, *m);
}

void TSiteManager::HandleDebugChannel(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsFetch(Site, Msg.lParam);
  if (auto* m = dynamic_cast<netmsg::TNXDebugChannelMessage*>(msg.get())) RaiseEvent(OnDebugChannel, this, *m);
}

// ---------------------------------------------------------------------------------------
// RAM status

void TSiteManager::HandleRAMStatus(comm::TSite* Site, const TSMMessage&) {
  // One completion for every kind of status: the separate events go out one after another and the
  // finished event comes last, so its listeners run after the parts have been announced.
  comm::TPanelInfo* info = Site->PanelInfo();
  RaiseEvent(OnRAMStatus, this, info);
  RaiseEvent(OnZoneRAMStatus, this, info);
  RaiseEvent(OnDoorRAMStatus, this, info);
  RaiseEvent(OnAreaRAMStatus, this, info);
  RaiseEvent(OnPGMRAMStatus, this, info);
  RaiseEvent(OnAUXRAMStatus, this, info);
  RaiseEvent(OnGlobalSystemRAMStatus, this, info);
  RaiseEvent(OnVirtualInputRAMStatus, this, info);
  // Module status has to be loaded into the site's list before it is announced. If that fails, the
  // module event is skipped but the finished event below is still raised.
  if (comm::LoadSiteModuleStatusList(Site) >= 0) RaiseEvent(OnModuleRAMStatus, this, info);
  RaiseEvent(OnRAMStatusQueryFinished, this, info);
}

namespace {
// The end of a RAM-status query: with lParam 1 the last part has come.
void ResultsRAMDone(TSiteManager& SM, comm::TSite* Site, const TSMMessage& Msg) {
  // Other values of lParam raise nothing, so a query answered in several parts is reported as
  // finished once, with the part that carries 1.
  if (Msg.lParam == 1) RaiseEvent(SM.OnRAMStatusQueryFinished, &SM, Site->PanelInfo());
}
}  // namespace

// Each expansion defines one handler that raises its own event first and then tests for the end of
// the query. A zone completion with lParam 1 raises OnZoneRAMStatus and then
// OnRAMStatusQueryFinished; with lParam 0 it raises the first alone.
#define SITES_SM_RAM_HANDLER(Handler, Event)                             \
  void TSiteManager::Handler(comm::TSite* Site, const TSMMessage& Msg) { \
    RaiseEvent(Event, this, Site->PanelInfo());                          \
    ResultsRAMDone(*this, Site, Msg);                                    \
  }
SITES_SM_RAM_HANDLER(HandleZoneRAMStatus, OnZoneRAMStatus)
SITES_SM_RAM_HANDLER(HandleDoorRAMStatus, OnDoorRAMStatus)
SITES_SM_RAM_HANDLER(HandleAreaRAMStatus, OnAreaRAMStatus)
SITES_SM_RAM_HANDLER(HandleVirtualInputRAMStatus, OnVirtualInputRAMStatus)
SITES_SM_RAM_HANDLER(HandlePGMRAMStatus, OnPGMRAMStatus)
SITES_SM_RAM_HANDLER(HandleAUXRAMStatus, OnAUXRAMStatus)
SITES_SM_RAM_HANDLER(HandleGlobalSystemRAMStatus, OnGlobalSystemRAMStatus)
#undef SITES_SM_RAM_HANDLER

void TSiteManager::HandleModuleRAMStatus(comm::TSite* Site, const TSMMessage& Msg) {
  // Written out instead of using the macro because the module list must be loaded first. The end
  // test below runs even when that load fails, so waiting listeners still learn that the query is
  // over.
  if (comm::LoadSiteModuleStatusList(Site) >= 0) RaiseEvent(OnModuleRAMStatus, this, Site->PanelInfo());
  ResultsRAMDone(*this, Site, Msg);
}

void TSiteManager::HandleRAMStatusDone(comm::TSite* Site, const TSMMessage& Msg) { ResultsRAMDone(*this, Site, Msg); }

// ---------------------------------------------------------------------------------------
// Raw panel reads

std::string TSiteManager::PanelLogsFolder() {
  // The strings are simply joined, so FolderDocGUID has to end in a separator. The result ends in
  // one too, which lets the caller append a file name directly.
  return foundation::ApplicationEnvironment.FolderDocGUID + "Panel Logs/";
}

// Makes an account name usable as one file name component: control characters and separators go,
// runs of dots shrink to one, the length is capped at 100 bytes, and an empty result gets a fixed
// name. For example, "A/B..C" loses its slash to become "AB..C" and then one dot to become "AB.C".
std::string TSiteManager::SafeLogFileStem(const std::string& AccountName) {
  std::string out;
  for (char c : AccountName) {
    // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
    // and the test below 32 would remove them.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '/' || c == '\\') continue;
    out.push_back(c);
  }
  // No ".." is left, and no name that is all dots.
  for (size_t at = out.find(".."); at != std::string::npos; at = out.find(".."))
    out.erase(at, 1);
  // The limit counts bytes, not characters. After the cut, trailing continuation bytes are removed
  // and then their lead byte, so a complete multi-byte character at the very end goes too: with
  // 0xC3 0xA9 as bytes 99 and 100, the stem ends up 98 bytes long.
  if (out.size() > 100) {
    out.resize(100);
    // Not cut inside a UTF-8 sequence.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  }
  // Catches names that consisted only of removed characters, and dot runs: "..." is reduced to
  // ".." and then to ".", which would name the folder itself.
  if (out.empty() || out == ".") out = "account";
  return out;
}

void TSiteManager::HandleRawReadResult(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsFetch(Site, Msg.lParam);
  auto* read = dynamic_cast<netmsg::TNXPID0009_ReadMessage*>(msg.get());
  // A module's memory is not kept.
  if (read == nullptr || read->BusAdd != 0) return;
  namespace fs = std::filesystem;
  // The dump holds the panel's user and installer codes: it is the installation's own
  // document folder, closed to others, and each file is written whole with mode 0600.
  const std::string folder = PanelLogsFolder();
  // With an error code, create_directories reports failure without throwing, and an existing
  // folder is no error. The chmod runs each time, so a folder that already existed with wider
  // access is narrowed before the dump is written. Failure throws to the handler's caller and
  // leaves no file.
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || ::chmod(folder.c_str(), 0700) != 0)
    throw std::runtime_error("the folder \"" + folder + "\" could not be made private");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The finished stamp takes 22 characters and a terminator, which fits the 32 bytes. It is local
  // time with a resolution of one second, so two reads for the same account name within one second
  // get the same file name.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, " [%Y-%m-%d %H.%M.%S]", &local);
  const std::string file = folder + SafeLogFileStem(Site->Account()->Name) + stamp + ".bin";
  std::vector<uint8_t> bytes;
  read->GetData(bytes);
  // The view is built with an explicit length, so zero bytes in the memory image do not end it
  // early.
  if (!foundation::ReplaceFileContents(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       0600))
    throw std::runtime_error("the raw read could not be written to \"" + file + "\"");
}

// ---------------------------------------------------------------------------------------
// Diagnostics, token, command results

void TSiteManager::HandleDiagnosticRegisterResult(comm::TSite* Site, const TSMMessage& Msg) {
  // The flag follows the result both ways: a refused registration also clears it. A reply of
  // another type leaves it alone.
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsFetch(Site, Msg.lParam);
  if (auto* m = dynamic_cast<netmsg::TNXPID000C_RegisterMessage*>(msg.get()); m && Site->PanelInfo())
    Site->PanelInfo()->DiagRegDumpEnabled = m->ResultCode >= 0;
}

void TSiteManager::HandleDiagnosticUnregisterResult(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsFetch(Site, Msg.lParam);
  // Unlike registration, a failed reply changes nothing here: the flag stays on until an
  // unregistration succeeds.
  if (auto* m = dynamic_cast<netmsg::TNXPID000C_UnRegisterMessage*>(msg.get());
      m && m->ResultCode >= 0 && Site->PanelInfo())
    Site->PanelInfo()->DiagRegDumpEnabled = false;
}

namespace {
// Meant for codes already known to be negative; a successful code would come back as an acquire
// error. Used for failures of both acquiring and releasing.
comm::TSessionTokenStatus ResultsTokenError(HRESULT Code) {
  return Code == kTokenInUse ? comm::TSessionTokenStatus::stTokenInUse
                             : comm::TSessionTokenStatus::stTokenAcquiredError;
}
}  // namespace

void TSiteManager::HandleTokenAcquiring(comm::TSite* Site, const TSMMessage&) {
  if (comm::TPanelInfo* info = Site->PanelInfo()) {
    // The state is stored before the event is raised, here and in the other token handlers, so a
    // listener that reads the panel sees the new state.
    info->SessionTokenStatus = comm::TSessionTokenStatus::stTokenWaitingToBeAcquired;
    RaiseEvent(OnSessionTokenStatusChanged, this, info);
  }
}

void TSiteManager::HandleTokenAcquired(comm::TSite* Site, const TSMMessage& Msg) {
  if (comm::TPanelInfo* info = Site->PanelInfo()) {
    // Narrowing to 32 bits first brings the sign back. In a 64-bit lParam, 0x82000A03 may arrive
    // as a positive number; after the two casts it is negative, and ResultsTokenError maps it to
    // stTokenInUse.
    const auto code = static_cast<HRESULT>(static_cast<uint32_t>(Msg.lParam));
    info->SessionTokenStatus = code < 0 ? ResultsTokenError(code) : comm::TSessionTokenStatus::stTokenAcquired;
    RaiseEvent(OnSessionTokenStatusChanged, this, info);
  }
}

void TSiteManager::HandleTokenReleasing(comm::TSite* Site, const TSMMessage& Msg) {
  if (comm::TPanelInfo* info = Site->PanelInfo()) {
    const auto code = static_cast<HRESULT>(static_cast<uint32_t>(Msg.lParam));
    // Success here is an intermediate state: the token counts as released only when
    // HandleTokenReleased runs. A failure is shown with the same two error states as a failed
    // acquire.
    info->SessionTokenStatus =
        code < 0 ? ResultsTokenError(code) : comm::TSessionTokenStatus::stTokenWaitingForReleasedConfirmation;
    RaiseEvent(OnSessionTokenStatusChanged, this, info);
  }
}

void TSiteManager::HandleTokenReleased(comm::TSite* Site, const TSMMessage&) {
  if (comm::TPanelInfo* info = Site->PanelInfo()) {
    info->SessionTokenStatus = comm::TSessionTokenStatus::stTokenReleased;
    RaiseEvent(OnSessionTokenStatusChanged, this, info);
  }
}

void TSiteManager::HandleCommandResult(comm::TSite* Site, const TSMMessage& Msg) {
  uint32_t job = 0;
  // The job id is kept because two kinds of result, panel time and door control, are passed to the
  // protocol together with it.
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsFetch(Site, Msg.lParam, &job);
  if (msg) NXHandleCommandResult(Site, msg, job);
}

// Chooses the action by the concrete type of the finished command, and ignores types not listed.
// The message stays with the caller. A missing site, panel or message ends it at once.
void TSiteManager::NXHandleCommandResult(comm::TSite* Site, const std::unique_ptr<netmsg::TNXCustomMessage>& msg,
                                         uint32_t job) {
  comm::TPanelInfo* info = Site ? Site->PanelInfo() : nullptr;
  if (!msg || info == nullptr) return;
  const bool failed = msg->ResultCode < 0;
  comm::TCOMProtocol* protocol = ProtocolOf(Site);
  if (auto* area = dynamic_cast<netmsg::TNXPID0008_AreaMessage*>(msg.get())) {
    // Only failures on the listed products raise an event, and the error number is always 0. A
    // successful area command is silent here.
    if (failed && ResultsIsWQ1550(info))
      RaiseEvent(OnPartitionControlError, this, info, static_cast<uint32_t>(area->StartIndex),
                 ResultsAreaAction(area->SubCommand), 0);
  } else if (auto* zone = dynamic_cast<netmsg::TNXPID0008_ZoneMessage*>(msg.get())) {
    if (failed && ResultsIsWQ1550(info)) {
      // A failed sub-command 1 is reported as action 16 with error 128. A failure of any other
      // zone sub-command is reported with 0 for both.
      const bool bypass = zone->SubCommand == 1;
      RaiseEvent(OnZoneControlError, this, info, static_cast<uint32_t>(zone->StartIndex), bypass ? 16 : 0,
                 bypass ? 128 : 0);
    }
  } else if (auto* module = dynamic_cast<netmsg::TNXPID0008_ModuleMessage*>(msg.get())) {
    if (failed) return;
    // The serial is taken from characters 8 to 15 of the field, so "AAAAAAAA12345678" gives
    // "12345678". The length test keeps substr from throwing on a field shorter than 8; such a
    // field gives an empty serial.
    const std::string serial = TrimControls(module->SerialNo.size() > 8 ? module->SerialNo.substr(8, 8) : "");
    // Sub-command 0 aimed at the panel's own serial is a system reset, not a module command, so it
    // returns before the module flags are touched. Both serials go through TrimControls so that
    // they are compared in the same form.
    if (module->SubCommand == 0 && serial == TrimControls(info->SerialNo)) {
      RaiseEvent(OnSystemResetStatus, this, module->ResultCode);
      return;
    }
    // The two lists are searched separately, so a module found in just one of them still has its
    // flags cleared there. Other sub-commands leave both lists as they are.
    if (module->SubCommand == 0 || module->SubCommand == 1) {
      if (monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(serial)) {
        status->Programmed = false;
        status->ProgrammingChanged = false;
      }
      if (panel::TModuleInfo* mi = info->ModuleInfoList.GetModuleInfo(serial)) mi->Changed = 0;
    }
  } else if (dynamic_cast<netmsg::TNXPID0008_RebootPanelMessage*>(msg.get())) {
    // The code is copied before disconnecting, so the event below does not read the message
    // afterwards. The link is dropped only when the reboot was accepted, while the event is raised
    // either way.
    const HRESULT code = msg->ResultCode;
    if (!failed) NXDisconnect(info, comm::TSMDisconnectionSequence::csDisconnectOnly);
    RaiseEvent(OnSystemRebootStatus, this, code);
  } else if (dynamic_cast<netmsg::TNXPID0008_ForceReceiverRegisterMessage*>(msg.get())) {
    RaiseEvent(OnForceReceiverRegisterStatus, this, msg->ResultCode);
  } else if (dynamic_cast<netmsg::TNXPID0004_SetPanelTimeMessage*>(msg.get())) {
    // Passed on for failures as well as successes, so the protocol has to look at the result code
    // itself. The door-control branch does the same.
    if (protocol) protocol->NXProcess_UpdatePanelDateTime(job, msg.get());
  } else if (auto* door = dynamic_cast<netmsg::TNXPID0004_VENTRIMADoorControlMessage*>(msg.get())) {
    if (protocol) protocol->HandlePID0004DoorControlMessage(job, door);
  }
}

void TSiteManager::HandleModuleProgrammingFailed(comm::TSite* Site, const TSMMessage& Msg) {
  comm::TPanelInfo* info = Site->PanelInfo();
  const int32_t address = info ? static_cast<int32_t>(Msg.lParam) : 0;
  // The reload comes before the lookup so that the event carries current data and the pointer is
  // taken from the refreshed list. Without a panel the reload is still made, with address 0, but
  // no event follows.
  if (ReloadModuleStatus(Site, address) < 0 || info == nullptr) return;
  monitoring::TModuleStatus* status = info->ModuleStatusList.GetModule(address);
  if (status == nullptr) return;
  // 0xA321 means that starting the programming failed. Any other message routed to this handler is
  // reported as a failure to finish it.
  const monitoring::TModuleProgrammmingStatus what = Msg.message == 0xA321
                                                         ? monitoring::TModuleProgrammmingStatus::mpsBeginStartFailed
                                                         : monitoring::TModuleProgrammmingStatus::mpsEndFinishFailed;
  RaiseEvent(OnModuleProgrammingStatusChanged, this, info, *status, what);
}

// ---------------------------------------------------------------------------------------
// Uploads, progress items, jobs, monitoring start, firmware upgrade

void TSiteManager::HandleBufferUploadDone(comm::TSite* Site, const TSMMessage& Msg) {
  comm::TPanelInfo* info = Site->PanelInfo();
  if (info == nullptr) return;
  // The order matters: the ids are loaded into the panel first, because the next call passes the
  // panel's ids to the link. Swapped, the link would be given the values from before the load.
  LoadLastEventIDs(info);
  FCommunicationManager.SetMonitoringLastEventID(Site, info->LastEventIDs());
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site)) {
    comm::TMessage message = ResultsMessage(Msg);
    protocol->NXHandleBufferEventUploadFinished(message);
  }
}

void TSiteManager::HandleProcessProgress(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> item;
  const auto number = static_cast<uint32_t>(Msg.lParam);
  // A failed fetch leaves the item where it is, since the removal at the end is not reached.
  if (FCommunicationManager.GetProcessProgressItem(Site, number, item) < 0) return;
  if (auto* progress = dynamic_cast<netmsg::TNXBatchProcessProgress*>(item.get())) {
    if (comm::TCOMProtocol* protocol = ProtocolOf(Site)) {
      // Tag 0 is handled as a record read under a newly made job id; 23 and 26 go to the module
      // read handler. Other tags are not processed, but the item is still removed below.
      if (progress->Tag == 0)
        protocol->NXHandleRecordReadMessage(progress, comm::NewJobID());
      else if (progress->Tag == 23 || progress->Tag == 26)
        protocol->NXProcess_ModuleReadAllPhysicalMessageOnProgression(progress);
    }
  }
  // Done after the handling, so an exception from the protocol leaves the item in the queue. It is
  // removed even when there is no protocol or the item has another type.
  FCommunicationManager.RemoveProgressItem(Site, number);
}

void TSiteManager::HandleWriteBlockCountersAcknowledged(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> item;
  const auto number = static_cast<uint32_t>(Msg.lParam);
  if (FCommunicationManager.GetProcessProgressItem(Site, number, item) < 0) return;
  comm::TCOMProtocol* protocol = ProtocolOf(Site);
  if (protocol == nullptr) return;
  // In contrast to HandleProcessProgress, the item is removed only when the protocol accepts it;
  // on a negative result or without a protocol it stays. An item that is not a batch message
  // reaches the protocol as null.
  if (protocol->NXHandleWriteWithBlockCountersAcknowledged(Site->PanelInfo(),
                                                           dynamic_cast<netmsg::TNXBatchMessage*>(item.get())) >= 0)
    FCommunicationManager.RemoveProgressItem(Site, number);
}

void TSiteManager::HandleJobDone(comm::TSite*, const TSMMessage& Msg) {
  // Here lParam is the job id itself, not the number of a message to fetch.
  RaiseEvent(OnJobDone, this, static_cast<uint32_t>(Msg.lParam));
}

void TSiteManager::HandleStartMonitoring(comm::TSite* Site, const TSMMessage&) {
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site)) protocol->NXMonitoringStart(Site->PanelInfo(), true, false, true, true);
}

void TSiteManager::HandleCancelFirmwareUpgradeResult(comm::TSite* Site, const TSMMessage& Msg) {
  std::unique_ptr<netmsg::TNXCustomMessage> msg = ResultsFetch(Site, Msg.lParam);
  if (auto* m = dynamic_cast<netmsg::TNXPID0004_CancelFirmwareUpgradeMessage*>(msg.get()))
    RaiseEvent(OnCancelFirmwareUpgrade, this, Site->Account(), m->ResultCode);
}

// ---------------------------------------------------------------------------------------
// Window messages

void TSiteManager::HandleTxRxActivity(const TSMMessage& Msg) {
  // The site arrives as a raw address in wParam and may have been closed while the message waited,
  // so SiteOpen has to approve the pointer before it is dereferenced. Nothing is reported during
  // shutdown or while the panel's product number is still 0.
  if (Exiting()) return;
  auto* site = reinterpret_cast<comm::TSite*>(Msg.wParam);
  if (!SiteOpen(site)) return;
  comm::TPanelInfo* info = site->PanelInfo();
  if (info == nullptr || info->ProductID == 0) return;
  const auto count = static_cast<int32_t>(Msg.lParam);
  // 0xA017 is transmit activity; any other message sent here counts as receive activity.
  if (Msg.message == 0xA017)
    RaiseEvent(OnTxStatusChanged, this, info, count);
  else
    RaiseEvent(OnRxStatusChanged, this, info, count);
}

void TSiteManager::HandleHeartBeatMessage(const TSMMessage& Msg) {
  auto* site = reinterpret_cast<comm::TSite*>(Msg.wParam);
  // The same check as in HandleTxRxActivity: the address must be confirmed as an open site before
  // ProtocolOf or PanelInfo uses it.
  if (!SiteOpen(site)) return;
  if (comm::TCOMProtocol* protocol = ProtocolOf(site)) protocol->NXHeartBeatMessage(site->PanelInfo(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Status-relay reports

void TSiteManager::NXUpdateNewModuleDetected(comm::TSite* Site, monitoring::TModuleStatus& ModuleStatus) {
  if (Site) RaiseEvent(OnNewModuleDetected, this, Site->PanelInfo(), ModuleStatus);
}

void TSiteManager::NXUpdateModuleDeleted(comm::TSite* Site, monitoring::TModuleStatus& ModuleStatus) {
  // The caller's status object is changed first, even when Site is null: the deletion mark
  // replaces its whole status set and its troubles are cleared. The protocol is told before the
  // event is raised, and both see the cleared state.
  panel::TModulesStatus toDelete;
  toDelete.Include(panel::TModule_Status::msToDelete);
  ModuleStatus.SetStatus(toDelete);
  ModuleStatus.SetTroublesModule(panel::TTroublesModule{});
  if (Site == nullptr) return;
  if (comm::TCOMProtocol* protocol = ProtocolOf(Site)) protocol->NXUpdateModuleTroubleStatus(Site->Account(), &ModuleStatus);
  RaiseEvent(OnModuleDeleted, this, Site->PanelInfo(), ModuleStatus);
}

void TSiteManager::NXUpdatePanelProgressChanged(comm::TSite* Site, monitoring::TPanelWriteProgressionStatus& Status) {
  // Raised even without a site, with a null panel, so listeners have to accept null. The area
  // delay reports below do the same, while the new, deleted and changed module reports need a
  // site.
  RaiseEvent(OnPanelProgressChanged, this, Site ? Site->PanelInfo() : nullptr, Status);
}

void TSiteManager::NXUpdateModuleProgressChanged(comm::TSite* Site, monitoring::TModuleStatus* ModuleStatus) {
  if (Site && ModuleStatus) RaiseEvent(OnModuleProgressChanged, this, Site->PanelInfo(), *ModuleStatus);
}

void TSiteManager::NXUpdateAreaFireDelayChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status,
                                                int32_t Delay) {
  RaiseEvent(OnAreaFireDelayChanged, this, Site ? Site->PanelInfo() : nullptr, AreaNo, Status, Delay);
}

void TSiteManager::NXUpdateAreaExitDelayChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status,
                                                int32_t Delay) {
  RaiseEvent(OnAreaExitDelayChanged, this, Site ? Site->PanelInfo() : nullptr, AreaNo, Status, Delay);
}

void TSiteManager::NXUpdateAreaEntryDelayChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status,
                                                 int32_t Delay) {
  RaiseEvent(OnAreaEntryDelayChanged, this, Site ? Site->PanelInfo() : nullptr, AreaNo, Status, Delay);
}

void TSiteManager::NXUpdateAreaDelayDisarmChanged(comm::TSite* Site, uint32_t AreaNo, panel::TDelayStatus Status,
                                                  int32_t DelayDisarm, int32_t RemainingTimeBeforeDisarm) {
  RaiseEvent(OnAreaDelayDisarmChanged, this, Site ? Site->PanelInfo() : nullptr, AreaNo, Status, DelayDisarm,
             RemainingTimeBeforeDisarm);
}

// ---------------------------------------------------------------------------------------
// Panel clock

void TSiteManager::TickPanelTime() {
  // Date-times are counted in days, so one second is 1/86400 of a day.
  constexpr platform::DateTime kOneSecond = 1.0 / 86400.0;
  for (int i = 0; i < FSites->Count(); ++i) {
    comm::TPanelInfo* info = FSites->GetItems(i)->PanelInfo();
    if (info == nullptr) continue;
    // The clock runs only while the connection status is 2; otherwise the event repeats the
    // unchanged time. Each call adds exactly one second whatever time has really passed, so the
    // rate is right only when this is called once a second.
    if (info->ConnectionStatus == 2) info->CurrentDateTime += kOneSecond;
    RaiseEvent(OnPanelDateTimeChanged, this, info, info->CurrentDateTime);
  }
}

// ---------------------------------------------------------------------------------------
// What the module classes ask of the site manager

namespace {

// Lets the module classes reach the site manager through the panel-side interface, without
// depending on TSiteManager itself. It keeps no state of its own: calls are forwarded and result
// codes returned unchanged.
class TSiteManagerModuleServices final : public panel::IModuleSiteServices {
 public:
  explicit TSiteManagerModuleServices(TSiteManager& SM) : FSM(SM) {}
  panel::THalvion_Panel* SelectedPanel() override { return FSM.GetSelectedPanel(); }
  // Gives 0 both when no account is selected and when the selected account has no panel.
  int32_t SelectedPanelItemNo() override {
    comm::TAccount* account = FSM.SelectedAccount();
    return account && account->PanelInfo() ? account->PanelInfo()->ItemNo : 0;
  }
  HRESULT NXModuleReadDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t& JobID,
                             bool DoGetNextJobIDNumber) override {
    return FSM.NXModuleReadDataEx(PanelItemNo, SerialNo, JobID, DoGetNextJobIDNumber);
  }
  HRESULT NXModuleWriteDataEx(int32_t PanelItemNo, const std::string& SerialNo, uint32_t& JobID) override {
    return FSM.NXModuleWriteDataEx(PanelItemNo, SerialNo, JobID);
  }
  HRESULT NXPanelReadDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override {
    // The interface hides the panel type behind void*, and the cast back is unchecked: the pointer
    // must have been made from a comm::TPanelInfo*, or the behaviour is undefined. The same holds
    // for the other group reads and writes below.
    return FSM.NXPanelReadDataGroup(static_cast<comm::TPanelInfo*>(PanelInfo), JobID, GroupAddressID);
  }
  HRESULT NXPanelReadDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                               uint32_t GroupItemID) override {
    return FSM.NXPanelReadDataGroup(static_cast<comm::TPanelInfo*>(PanelInfo), JobID, GroupAddressID, GroupItemID);
  }
  HRESULT NXPanelWriteDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID) override {
    return FSM.NXPanelWriteDataGroup(static_cast<comm::TPanelInfo*>(PanelInfo), JobID, GroupAddressID);
  }
  HRESULT NXPanelWriteDataGroup(void* PanelInfo, uint32_t& JobID, uint32_t GroupAddressID,
                                uint32_t GroupItemID) override {
    return FSM.NXPanelWriteDataGroup(static_cast<comm::TPanelInfo*>(PanelInfo), JobID, GroupAddressID, GroupItemID);
  }
  HRESULT ReadLocatingServiceHost(std::string& Host) override { return FSM.GetLocatingServiceAddress(Host); }
  // Clears the manager's one shared event, whoever set it. Locate replies that come later are
  // still taken from the queue but are then dropped by HandleLocateIPModuleResult.
  void ClearOnLocateIPModule() override { FSM.OnLocateIPModule = nullptr; }

 private:
  // A reference, not ownership: the manager must outlive this object.
  TSiteManager& FSM;
};

}  // namespace

// The caller owns the returned object and must destroy it, or at least stop using it, before SM
// goes away.
std::unique_ptr<panel::IModuleSiteServices> MakeModuleSiteServices(TSiteManager& SM) {
  return std::make_unique<TSiteManagerModuleServices>(SM);
}

}  // namespace sites
