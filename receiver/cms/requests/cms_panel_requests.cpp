/*
 * Carries out the central station's requests on a panel through the monitoring window and answers
 * each with a result code. Handle picks a method by message; it reads the record, echoes the
 * identifiers, checks the session and runs the command inside Guarded, so a failure still produces
 * a reply. Most commands go through CMSCheckMonitoringAccess, which hands out the window only
 * after the account, the operator's rights and the connection have passed. Where the panel answers
 * later, the first reply says accepted and the final one comes through the senders that the
 * constructor registers, each filtered by DeferredReplyAllowed.
 */
#include "receiver/cms/requests/cms_panel_requests.h"

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

// Also the number of bits in the uint32_t area set, so it cannot be raised without a wider type.
constexpr int32_t kHighestArea = 32;

void LogPanelRequest(const std::string& Line) { foundation::DebugOutput("CMS: " + Line); }

// The result of a command the window carried out: its own failure, else done.
int32_t WindowResult(int32_t Result) { return Result < 0 ? Result : cms_result::kDone; }

// Runs a command; anything it raises (a request text that is not a document, a value that is
// not a number) becomes a failure of that request, with one log line that names its kind.
int32_t Guarded(const char* Kind, const std::function<int32_t()>& Command) {
  // The exception ends here and becomes kFailure, so the calling method goes on to its send step
  // and the central station still gets an answer. The log line gives the kind of request but not
  // the exception's text.
  try {
    return Command();
  } catch (const std::exception&) {
    LogPanelRequest(std::string(Kind) + " request failed: the request could not be read or answered");
  } catch (...) {
    LogPanelRequest(std::string(Kind) + " request failed");
  }
  return cms_result::kFailure;
}

// The areas of a bit map as the window's area set (bit n is area n+1); areas above 32 do not
// count.
uint32_t AreaSet(const std::vector<int32_t>& Items) {
  uint32_t areas = 0;
  // Items 1, 3 and 33 give bits 0 and 2, the value 5; 33 is dropped. The range test also keeps the
  // shift between 0 and 31, where it is defined, and a repeated item changes nothing.
  for (int32_t item : Items)
    if (item >= 1 && item <= kHighestArea) areas |= 1u << (item - 1);
  return areas;
}

using TItemOperation = std::function<int32_t(IMonitoringWindow& Window, int32_t OperatorID,
                                             const std::vector<int32_t>& Items)>;

// Chooses the window call for a command byte without running it. An unknown byte gives an empty
// function, which ItemCommand reports as not supported after its access check.
TItemOperation ZoneOperation(uint8_t Command) {
  switch (Command) {
    case 1: return [](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) { return w.BypassZones(op, i); };
    case 2:
      return [](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) { return w.ClearBypassZones(op, i); };
    default: return nullptr;
  }
}

TItemOperation PGMOperation(uint8_t Command) {
  // 1 and 2 override the output's status, 3 and 4 do not.
  const bool override = Command == 1 || Command == 2;
  switch (Command) {
    case 1:
    case 3:
      return [override](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) {
        return w.TurnOnPGM(op, i, override);
      };
    case 2:
    case 4:
      return [override](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) {
        return w.TurnOffPGM(op, i, override);
      };
    default: return nullptr;
  }
}

// Works as ZoneOperation does. There is no case 4, so that command falls to the default and ends
// as not supported.
TItemOperation DoorOperation(uint8_t Command) {
  switch (Command) {
    case 1: return [](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) { return w.LockDoor(op, i); };
    case 2:
      return [](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) { return w.UnlockDoorSteady(op, i); };
    case 3:  // the door's preset time
      return [](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) { return w.UnlockDoorTimed(op, i); };
    case 5: return [](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) { return w.DisableDoor(op, i); };
    case 6: return [](IMonitoringWindow& w, int32_t op, const std::vector<int32_t>& i) { return w.EnableDoor(op, i); };
    default: return nullptr;
  }
}

using TPanelQuery = int32_t (IMonitoringWindow::*)(int32_t, uint32_t, bool&, TCMSxml&);

// All the queries share one signature, so a record type maps to a plain member pointer and
// CMSReadPanelInfoCommand needs a single call for them. A new record type needs a case here and a
// window method of the same form; null stands for an unsupported type.
TPanelQuery PanelQuery(uint32_t RecordType) {
  switch (RecordType) {
    case cmsPanelDefinition: return &IMonitoringWindow::GetPanelDefinition;
    case cmsPanelLabels: return &IMonitoringWindow::GetPanelLabel;
    case cmsPanelStatus: return &IMonitoringWindow::GetPanelDateTime;
    case cmsAreaStatus: return &IMonitoringWindow::GetAreaStatus;
    case cmsZoneStatus: return &IMonitoringWindow::GetZoneStatus;
    case cmsPanelTroubles: return &IMonitoringWindow::GetPanelTroubles;
    case cmsDoorStatus: return &IMonitoringWindow::GetDoorStatus;
    case cmsPGMStatus: return &IMonitoringWindow::GetPGMStatus;
    case cmsUserLabel: return &IMonitoringWindow::GetPanelUserLabel;
    default: return nullptr;
  }
}

using TPanelUserOperation = int32_t (IMonitoringWindow::*)(int32_t, uint32_t, bool&, TCMSxml&, const TCMSxml&);

// The counterpart of PanelQuery for panel users. These methods take two documents, the answer to
// fill and the request to read, and null again stands for an unsupported sub-command.
TPanelUserOperation PanelUserOperation(uint8_t SubCommand) {
  switch (SubCommand) {
    case cmsItemAdd: return &IMonitoringWindow::AddPanelUser;
    case cmsItemRead: return &IMonitoringWindow::GetPanelUser;
    case cmsItemModify: return &IMonitoringWindow::ModifyPanelUser;
    case cmsItemDelete: return &IMonitoringWindow::DeletePanelUser;
    default: return nullptr;
  }
}

}  // namespace

// Binds each entry to the driver's export of the same request, Get entries for reading and Send
// entries for replying. The table is returned by value, so a caller may replace single entries in
// its own copy.
TCMSPanelRequestCalls LinkedCMSPanelRequestCalls() {
  TCMSPanelRequestCalls c;
  c.GetConnect = ::CMSGetConnectRequest;
  c.GetDisconnect = ::CMSGetDisconnectRequest;
  c.GetArea = ::CMSGetAreaCommandRequest;
  c.GetZone = ::CMSGetZoneCommandRequest;
  c.GetPGM = ::CMSGetPGMCommandRequest;
  c.GetDoor = ::CMSGetDoorCommandRequest;
  c.GetReadPanelInfo = ::CMSGetReadPanelInfoRequest;
  c.GetWritePanelInfo = ::CMSGetWritePanelInfoRequest;
  c.GetPanelUser = ::CMSGetPanelUserRequest;
  c.SendConnect = ::CMSSendConnectRequestReply;
  c.SendDisconnect = ::CMSSendDisconnectRequestReply;
  c.SendArea = ::CMSSendAreaCommandRequestReply;
  c.SendZone = ::CMSSendZoneCommandRequestReply;
  c.SendPGM = ::CMSSendPGMCommandRequestReply;
  c.SendDoor = ::CMSSendDoorCommandRequestReply;
  c.SendReadPanelInfo = ::CMSSendReadPanelInfoRequestReply;
  c.SendWritePanelInfo = ::CMSSendWritePanelInfoRequestReply;
  c.SendPanelUser = ::CMSSendPanelUserRequestReply;
  return c;
}

TCMSPanelRequests::TCMSPanelRequests(TDMHalvionReceiver& DM, const TCMSPanelRequestCalls& Calls)
    : FDM(DM), FCalls(Calls) {
  // The window side sends its late answers through these three functions. They capture this
  // object, so it must stay at its address until the destructor has cleared them. A second object
  // on the same module would take them over.
  TCMSPanelReplySenders& replies = FDM.MonitoringWindows.Replies;
  replies.CMSPanelConnectReply = [this](int32_t op, uint32_t no, const TCMSxml* data, int32_t code) {
    CMSPanelConnectReply(op, no, data, code);
  };
  replies.CMSReadPanelRecordTypeReply = [this](int32_t op, uint32_t no, uint32_t type, const TCMSxml* data) {
    CMSReadPanelRecordTypeReply(op, no, type, data);
  };
  replies.CMSSendPanelUserCommandReply = [this](int32_t op, uint32_t no, uint8_t sub, const TCMSxml* data,
                                                int32_t code) { CMSSendPanelUserCommandReply(op, no, sub, data, code); };
}

// Replaces the whole set with empty functions, so that no late answer can reach a destroyed
// object. It does not matter which object had registered them.
TCMSPanelRequests::~TCMSPanelRequests() { FDM.MonitoringWindows.Replies = TCMSPanelReplySenders{}; }

// Returns true for a message of this group even when its record could not be read and no reply was
// sent; false leaves the message to other handlers.
bool TCMSPanelRequests::Handle(uint32_t Message, uint32_t MsgNumber) {
  switch (Message) {
    case WM_CMSConnectRequest: Connect(MsgNumber); return true;
    case WM_CMSDisconnectRequest: Disconnect(MsgNumber); return true;
    case WM_CMSAreaCommandRequest: Area(MsgNumber); return true;
    case WM_CMSZoneCommandRequest: Zone(MsgNumber); return true;
    case WM_CMSPGMCommandRequest: PGM(MsgNumber); return true;
    case WM_CMSDoorCommandRequest: Door(MsgNumber); return true;
    case WM_CMSReadPanelInfoRequest: ReadPanelInfo(MsgNumber); return true;
    case WM_CMSWritePanelInfoRequest: WritePanelInfo(MsgNumber); return true;
    case WM_CMSPanelUserRequest: PanelUser(MsgNumber); return true;
    default: return false;
  }
}

// ---- Checks ----------------------------------------------------------------------------------

int32_t TCMSPanelRequests::CheckSession(int32_t OperatorID) const {
  // A negative session number means no operator is logged on, and it fails even when the request
  // carries the same negative number. Zero is the pass value that the request methods test for.
  const int32_t session = FDM.CMSSessionOperatorID();
  return session >= 0 && OperatorID == session ? 0 : cms_result::kInvalidSession;
}

// Needs a known, enabled operator who has the right to the account. Both callers hold
// ReceiverListsLock here, because the account pointer comes from the guarded lists. The connected
// flag is an output the call requires and is not used.
bool TCMSPanelRequests::MayMonitor(int32_t OperatorID, const THVXReceiverAccount* Account) const {
  const THVXReceiverOperator* op = FDM.GetOperator(OperatorID);
  bool connected = false;
  return op != nullptr && op->Enabled() && FDM.OperatorCanMonitorAccount(OperatorID, Account, connected);
}

// Sets Window only when every check has passed and leaves it null otherwise. Callers therefore
// test the window and, when it is null, return the code as it stands. The order decides which code
// is reported: no window, then unknown account, missing rights, and last a panel that is not
// connected.
int32_t TCMSPanelRequests::CMSCheckMonitoringAccess(int32_t OperatorID, uint32_t AccountNo,
                                                    IMonitoringWindow*& Window) const {
  Window = nullptr;
  IMonitoringWindow* window = FDM.MonitoringWindows.MonitoringInterface(false);
  if (window == nullptr) return cms_result::kNotConnected;
  {
    // The account is looked up and judged under one lock, so it cannot leave the lists between the
    // two steps. The pointer is not used after the block.
    std::lock_guard lock(ReceiverListsLock);
    const THVXReceiverAccount* account = window->GetPanelAccount(AccountNo);
    if (account == nullptr) return cms_result::kInvalidAccountNo;
    if (!MayMonitor(OperatorID, account)) return cms_result::kInvalidOperatorRights;
  }
  if (!window->GetAccountConnectedStatus()) return cms_result::kNotConnected;
  Window = window;
  return cms_result::kDone;
}

bool TCMSPanelRequests::DeferredReplyAllowed(int32_t OperatorID, const char* Kind) const {
  // The data module's settings exist from its start to its stop.
  if (FDM.HVXReceiverSettings() == nullptr) {
    LogPanelRequest(std::string("late ") + Kind + " reply dropped: the receiver is stopping");
    return false;
  }
  if (CheckSession(OperatorID) != 0) {
    LogPanelRequest(std::string("late ") + Kind + " reply for operator " + std::to_string(OperatorID) +
                    " dropped: that operator's session has ended");
    return false;
  }
  return true;
}

// ---- Connect and disconnect -----------------------------------------------------------------

int32_t TCMSPanelRequests::CMSConnectCommand(int32_t OperatorID, uint32_t AccountNo, TCMSxml& Data) {
  THVXReceiverAccount* account = nullptr;
  {
    // This command cannot use CMSCheckMonitoringAccess, which demands a connected panel. It
    // repeats the account and rights checks itself, against the module's account list instead of
    // the window's.
    std::lock_guard lock(ReceiverListsLock);
    account = FDM.GetPanelAccount(static_cast<int32_t>(AccountNo));
    if (account == nullptr) return cms_result::kInvalidAccountNo;
    if (!MayMonitor(OperatorID, account)) return cms_result::kInvalidOperatorRights;
  }
  IMonitoringWindow* window = FDM.MonitoringWindows.MonitoringInterface(true);
  if (window == nullptr) return cms_result::kNotConnected;
  // Tested before Init, so a request that arrives during an existing connection leaves that
  // connection's window untouched.
  if (window->GetAccountConnectedStatus()) return cms_result::kAlreadyConnected;
  // The window gets its account before the connection is started on it.
  window->Init(account);
  const int32_t result = window->ConnectAccount(OperatorID, AccountNo, Data.GetText());
  // Any result that is not negative means only that connecting has begun. The outcome follows
  // through CMSPanelConnectReply, so the first reply says accepted and not done.
  return result < 0 ? result : cms_result::kAccepted;
}

void TCMSPanelRequests::Connect(uint32_t MsgNumber) {
  TCMSConnectRequestRecord request{};
  if (!FCalls.GetConnect || FCalls.GetConnect(MsgNumber, &request) != 0) return;
  TCMSConnectRequestReplyRecord reply{};
  reply.operatorID = request.operatorID;
  reply.accountNo = request.accountNo;
  TCMSxml data(cms_root::kPanelInfo);
  // The session check comes first in every request method; when it fails, the command is not run
  // and its code goes straight into the reply.
  reply.resultCode = CheckSession(request.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode = Guarded("connect", [&] { return CMSConnectCommand(request.operatorID, request.accountNo, data); });
  // The first reply carries an empty panel document whatever the result; panel data can come only
  // with the later reply.
  SendCMSReply(FCalls.SendConnect, reply, TCMSxml(cms_root::kPanelInfo).GetText());
}

void TCMSPanelRequests::CMSPanelConnectReply(int32_t OperatorID, uint32_t AccountNo, const TCMSxml* Data,
                                             int32_t ResultCode) {
  if (!DeferredReplyAllowed(OperatorID, "connect")) return;
  TCMSConnectRequestReplyRecord reply{};
  reply.resultCode = ResultCode;
  reply.operatorID = OperatorID;
  reply.accountNo = AccountNo;
  // Without a document the reply goes out with an empty byte block, not with an empty document as
  // in the first reply.
  if (Data != nullptr)
    SendCMSReply(FCalls.SendConnect, reply, Data->GetText());
  else
    SendCMSReply(FCalls.SendConnect, reply, std::vector<uint8_t>{});
}

void TCMSPanelRequests::Disconnect(uint32_t MsgNumber) {
  TCMSDisconnectRequestRecord request{};
  if (!FCalls.GetDisconnect || FCalls.GetDisconnect(MsgNumber, &request) != 0) return;
  TCMSDisconnectRequestReplyRecord reply{};
  reply.operatorID = request.operatorID;
  reply.accountNo = request.accountNo;
  reply.resultCode = CheckSession(request.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode = Guarded("disconnect", [&] {
      IMonitoringWindow* window = nullptr;
      const int32_t access = CMSCheckMonitoringAccess(request.operatorID, request.accountNo, window);
      if (window == nullptr) return access;
      // Unlike the other commands, a negative window result is not passed on; the central station
      // sees the general failure code.
      return window->DisconnectAccount(request.operatorID) < 0 ? cms_result::kFailure : cms_result::kDone;
    });
  // This reply has no data part, so it goes directly to the driver's function, which is checked
  // for null here.
  if (FCalls.SendDisconnect) FCalls.SendDisconnect(&reply);
}

// ---- Area, zone, output and door commands ----------------------------------------------------

void TCMSPanelRequests::Area(uint32_t MsgNumber) {
  TCMSAreaRequest request;
  // Fills the fixed fields, the raw bit map and the item numbers taken from it. When that fails,
  // there is nothing to echo and no reply is sent.
  if (ReadCMSRequest(FCalls.GetArea, MsgNumber, request) != 0) return;
  const TCMSAreaCommandRequestRecord& f = request.Fields;
  TCMSAreaCommandRequestReplyRecord reply{};
  reply.operatorID = f.operatorID;
  reply.accountNo = f.accountNo;
  reply.areaCommand = f.areaCommand;
  reply.resultCode = CheckSession(f.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode = Guarded("area command", [&] {
      IMonitoringWindow* w = nullptr;
      const int32_t access = CMSCheckMonitoringAccess(f.operatorID, f.accountNo, w);
      if (w == nullptr) return access;
      // The window takes areas as one 32-bit set, while zones, outputs and doors go to it as lists
      // of item numbers.
      const uint32_t areas = AreaSet(request.Items);
      const int32_t op = f.operatorID;
      switch (f.areaCommand) {
        case 1: return WindowResult(w->ArmAreas(op, areas));
        case 2: return WindowResult(w->ForceArmArea(op, areas));
        case 3: return WindowResult(w->InstantArmArea(op, areas));
        case 4: return WindowResult(w->StayArmArea(op, areas));
        case 5: return WindowResult(w->SleepArmArea(op, areas));
        case 6: return WindowResult(w->DisarmArea(op, areas));
        // Reached only after the access check, so an unknown command on a panel that is not
        // connected is reported as not connected.
        default: return cms_result::kNotSupported;
      }
    });
  // The bit map goes back as it was received, including areas above 32 that the command did not
  // count.
  SendCMSReply(FCalls.SendArea, reply, request.Map);
}

namespace {

// The access check, then the command's window operation over the bit map's items.
template <class Request>
int32_t ItemCommand(const TCMSPanelRequests& Requests, const Request& R, const TItemOperation& Operation) {
  // Shared by zones, outputs and doors; Request can be any type with Items and with operatorID and
  // accountNo in Fields. Access is checked before the operation, so an empty operation gives
  // kNotSupported only to an operator who may use the connected panel.
  IMonitoringWindow* window = nullptr;
  const int32_t access = Requests.CMSCheckMonitoringAccess(R.Fields.operatorID, R.Fields.accountNo, window);
  if (window == nullptr) return access;
  if (!Operation) return cms_result::kNotSupported;
  // The operation's own failure is kept and any other result becomes kDone, so a window method
  // that returns 1, for example, still counts as done.
  return WindowResult(Operation(*window, R.Fields.operatorID, R.Items));
}

}  // namespace

void TCMSPanelRequests::Zone(uint32_t MsgNumber) {
  TCMSZoneRequest request;
  if (ReadCMSRequest(FCalls.GetZone, MsgNumber, request) != 0) return;
  TCMSZoneCommandRequestReplyRecord reply{};
  reply.operatorID = request.Fields.operatorID;
  reply.accountNo = request.Fields.accountNo;
  reply.zoneCommand = request.Fields.zoneCommand;
  reply.resultCode = CheckSession(request.Fields.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode =
        Guarded("zone command", [&] { return ItemCommand(*this, request, ZoneOperation(request.Fields.zoneCommand)); });
  SendCMSReply(FCalls.SendZone, reply, request.Map);
}

void TCMSPanelRequests::PGM(uint32_t MsgNumber) {
  TCMSPGMRequest request;
  if (ReadCMSRequest(FCalls.GetPGM, MsgNumber, request) != 0) return;
  TCMSPGMCommandRequestReplyRecord reply{};
  reply.operatorID = request.Fields.operatorID;
  reply.accountNo = request.Fields.accountNo;
  reply.deviceID = request.Fields.deviceID;  // echoed, not used
  reply.PGMCommand = request.Fields.PGMCommand;
  reply.resultCode = CheckSession(request.Fields.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode =
        Guarded("output command", [&] { return ItemCommand(*this, request, PGMOperation(request.Fields.PGMCommand)); });
  SendCMSReply(FCalls.SendPGM, reply, request.Map);
}

void TCMSPanelRequests::Door(uint32_t MsgNumber) {
  TCMSDoorRequest request;
  if (ReadCMSRequest(FCalls.GetDoor, MsgNumber, request) != 0) return;
  TCMSDoorCommandRequestReplyRecord reply{};
  reply.operatorID = request.Fields.operatorID;
  reply.accountNo = request.Fields.accountNo;
  // Echoed and not used: a timed unlock uses the door's preset time.
  reply.deviceID = request.Fields.deviceID;
  reply.doorTimer = request.Fields.doorTimer;
  reply.doorCommand = request.Fields.doorCommand;
  reply.resultCode = CheckSession(request.Fields.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode =
        Guarded("door command", [&] { return ItemCommand(*this, request, DoorOperation(request.Fields.doorCommand)); });
  SendCMSReply(FCalls.SendDoor, reply, request.Map);
}

// ---- Panel information -----------------------------------------------------------------------

int32_t TCMSPanelRequests::CMSReadPanelInfoCommand(int32_t OperatorID, uint32_t AccountNo, TCMSxml& Data,
                                                   uint32_t RecordType) {
  IMonitoringWindow* window = nullptr;
  const int32_t access = CMSCheckMonitoringAccess(OperatorID, AccountNo, window);
  if (window == nullptr) return access;
  const TPanelQuery query = PanelQuery(RecordType);
  if (query == nullptr) return cms_result::kNotSupported;
  // Tells the two good outcomes apart. When the query sets it, Data already holds the answer and
  // the result is kDone; when it stays false, the panel has been asked and the answer comes later
  // through CMSReadPanelRecordTypeReply.
  bool processed = false;
  const int32_t result = (window->*query)(OperatorID, AccountNo, processed, Data);
  if (result < 0) return result;
  if (processed) return cms_result::kDone;
  // Empties the caller's document in place, as it is passed by reference and cannot be assigned.
  // Whatever the query had already written is dropped, so the accepted reply carries no partial
  // data.
  Data.SetText(TCMSxml(cms_root::kPanelInfo).GetText());  // the answer follows
  return cms_result::kAccepted;
}

void TCMSPanelRequests::ReadPanelInfo(uint32_t MsgNumber) {
  TCMSReadPanelInfoCommandRequestRecord request{};
  if (!FCalls.GetReadPanelInfo || FCalls.GetReadPanelInfo(MsgNumber, &request) != 0) return;
  TCMSReadPanelInfoCommandRequestReplyRecord reply{};
  reply.operatorID = request.operatorID;
  reply.accountNo = request.accountNo;
  reply.recordType = request.recordType;
  TCMSxml data(cms_root::kPanelInfo);
  std::string answer;
  reply.resultCode = CheckSession(request.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode = Guarded("read panel info", [&] {
      const int32_t result = CMSReadPanelInfoCommand(request.operatorID, request.accountNo, data, request.recordType);
      // Taken only after the command has returned. If it raises, the text stays empty and a
      // half-filled document is not sent.
      answer = data.GetText();
      return result;
    });
  // Covers a failed session check and a raised exception: the reply always has a well-formed
  // document with the panel root, even when there is nothing to report.
  if (answer.empty()) answer = TCMSxml(cms_root::kPanelInfo).GetText();
  SendCMSReply(FCalls.SendReadPanelInfo, reply, answer);
}

void TCMSPanelRequests::CMSReadPanelRecordTypeReply(int32_t OperatorID, uint32_t AccountNo, uint32_t RecordType,
                                                    const TCMSxml* Data) {
  // Without a document nothing is sent and nothing is logged. This sender takes no result code, so
  // a late answer can be reported only as done.
  if (Data == nullptr || !DeferredReplyAllowed(OperatorID, "panel information")) return;
  TCMSReadPanelInfoCommandRequestReplyRecord reply{};
  reply.resultCode = cms_result::kDone;
  reply.operatorID = OperatorID;
  reply.accountNo = AccountNo;
  reply.recordType = RecordType;
  SendCMSReply(FCalls.SendReadPanelInfo, reply, Data->GetText());
}

int32_t TCMSPanelRequests::CMSWritePanelInfoCommand(int32_t OperatorID, uint32_t AccountNo, const std::string& Text,
                                                    uint32_t RecordType) {
  IMonitoringWindow* window = nullptr;
  const int32_t access = CMSCheckMonitoringAccess(OperatorID, AccountNo, window);
  if (window == nullptr) return access;
  TCMSxml document(cms_root::kPanelInfo);
  // A text that cannot be parsed raises here, and Guarded turns it into kFailure before the panel
  // has been touched.
  document.SetText(Text);
  // No date-time given stands for now.
  platform::DateTime value = platform::Now();
  // The conversion runs only when the attribute is present. A missing one keeps the current time,
  // while an empty or malformed one is judged by the conversion and can end the command.
  if (document.AttributeExists(cms_section::kPanelStatus, cms_key::kDateTime) &&
      !TryCMSStrToDateTime(document.ReadString(cms_section::kPanelStatus, cms_key::kDateTime, ""), value))
    return cms_result::kInvalidDateTimeFormat;
  // The record type is checked after the date-time, so a request of another type that holds a
  // malformed date-time gets the format error and not kNotSupported.
  if (RecordType != cmsPanelStatus) return cms_result::kNotSupported;
  return WindowResult(window->SetPanelDateTime(OperatorID, AccountNo, value));
}

void TCMSPanelRequests::WritePanelInfo(uint32_t MsgNumber) {
  TCMSWritePanelInfoRequest request;
  // Text is the form the command parses, and Data is what the reply sends back.
  if (ReadCMSRequest(FCalls.GetWritePanelInfo, MsgNumber, request) != 0) return;
  const TCMSWritePanelInfoCommandRequestRecord& f = request.Fields;
  TCMSWritePanelInfoCommandRequestReplyRecord reply{};
  reply.operatorID = f.operatorID;
  reply.accountNo = f.accountNo;
  reply.recordType = f.recordType;
  reply.resultCode = CheckSession(f.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode = Guarded("write panel info", [&] {
      return CMSWritePanelInfoCommand(f.operatorID, f.accountNo, request.Text, f.recordType);
    });
  // The request's data goes back as it came.
  SendCMSReply(FCalls.SendWritePanelInfo, reply, request.Data);
}

// ---- Panel users -----------------------------------------------------------------------------

int32_t TCMSPanelRequests::CMSPanelUserCommand(int32_t OperatorID, uint32_t AccountNo, TCMSxml& Answer,
                                               const std::string& Text, uint8_t SubCommand) {
  IMonitoringWindow* window = nullptr;
  const int32_t access = CMSCheckMonitoringAccess(OperatorID, AccountNo, window);
  if (window == nullptr) return access;
  TCMSxml request(cms_root::kPanelUser);
  // Parsed before the sub-command is looked at, so an unreadable text gives kFailure even when the
  // sub-command is unknown too.
  request.SetText(Text);
  const TPanelUserOperation operation = PanelUserOperation(SubCommand);
  if (operation == nullptr) return cms_result::kNotSupported;
  bool processed = false;
  // Answer is filled by the window and request is only read, so the operator's own input does not
  // find its way into the reply by itself.
  const int32_t result = (window->*operation)(OperatorID, AccountNo, processed, Answer, request);
  if (result < 0) return result;
  if (processed) return cms_result::kDone;
  // Works as in CMSReadPanelInfoCommand: the answer is reset to an empty document, and the real
  // one follows through CMSSendPanelUserCommandReply.
  Answer.SetText(TCMSxml(cms_root::kPanelUser).GetText());  // the answer follows
  return cms_result::kAccepted;
}

void TCMSPanelRequests::PanelUser(uint32_t MsgNumber) {
  TCMSPanelUserRequest request;
  if (ReadCMSRequest(FCalls.GetPanelUser, MsgNumber, request) != 0) return;
  const TCMSPanelUserRequestRecord& f = request.Fields;
  TCMSPanelUserRequestReplyRecord reply{};
  reply.operatorID = f.operatorID;
  reply.accountNo = f.accountNo;
  reply.subCommand = f.subCommand;
  TCMSxml answer(cms_root::kPanelUser);
  std::string text;
  reply.resultCode = CheckSession(f.operatorID);
  if (reply.resultCode == 0)
    reply.resultCode = Guarded("panel user", [&] {
      const int32_t result = CMSPanelUserCommand(f.operatorID, f.accountNo, answer, request.Text, f.subCommand);
      // Read after the command for the same reason as in ReadPanelInfo; a refusal by the window
      // still sends what the answer holds at that point.
      text = answer.GetText();
      return result;
    });
  if (text.empty()) text = TCMSxml(cms_root::kPanelUser).GetText();
  SendCMSReply(FCalls.SendPanelUser, reply, text);
}

void TCMSPanelRequests::CMSSendPanelUserCommandReply(int32_t OperatorID, uint32_t AccountNo, uint8_t SubCommand,
                                                     const TCMSxml* Data, int32_t ResultCode) {
  // The session may have changed since the request was accepted, so it is checked again now and
  // not taken from the first reply.
  if (!DeferredReplyAllowed(OperatorID, "panel user")) return;
  TCMSPanelUserRequestReplyRecord reply{};
  reply.resultCode = ResultCode;
  reply.operatorID = OperatorID;
  reply.accountNo = AccountNo;
  reply.subCommand = SubCommand;
  // Unlike CMSReadPanelRecordTypeReply, a missing document does not stop the reply: the result
  // code is still worth sending, and the data is then an empty text.
  SendCMSReply(FCalls.SendPanelUser, reply, Data != nullptr ? Data->GetText() : std::string());
}

}  // namespace receiver
