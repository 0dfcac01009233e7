/*
 * Answers the central station's login, logout and receiver requests that arrive as driver
 * messages. Handle picks the method by message number; the request is read through a driver call,
 * checked, answered and sent back through the matching reply call. Login and Logout set and clear
 * the session operator in the data module, and the receiver requests are refused unless they come
 * from that operator. Those four requests share the Receiver template and differ in their record
 * types, driver calls and builders. Other messages pass to the panel handlers.
 */
#include "receiver/cms/requests/cms_request_handlers.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "common/records/cms_data.h"
#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "foundation/helpers.h"
#include "receiver/cms/cms_names.h"
#include "receiver/cms/cms_xml.h"
#include "receiver/cms/requests/cms_live_streaming.h"
#include "receiver/cms/requests/cms_receiver_words.h"
#include "receiver/cms/requests/cms_video_files.h"
#include "receiver/cms/video/video_proxy.h"
#include "receiver/datamodule/data_module.h"

namespace receiver {

namespace {

constexpr int32_t kEventCMSLogin = 4119;
constexpr int32_t kEventCMSLogout = 4120;

void LogCMS(const std::string& Line) { foundation::DebugOutput("CMS: " + Line); }

std::string TrimmedText(const std::string& Text) { return std::string(foundation::TrimBlanks(Text)); }

}  // namespace

// The table is filled once, at the first call, and the reference stays good until the program
// ends. Each handler object keeps its own copy.
const TCMSRequestCalls& LinkedCMSRequestCalls() {
  static const TCMSRequestCalls calls = [] {
    TCMSRequestCalls c;
    c.GetLogin = ::CMSGetLoginRequest;
    c.GetLogout = ::CMSGetLogoutRequest;
    c.GetOperator = ::CMSGetReceiverOperatorRequest;
    c.GetSettings = ::CMSGetReceiverSettingsRequest;
    c.GetProfile = ::CMSGetReceiverProfileRequest;
    c.GetAccount = ::CMSGetReceiverAccountRequest;
    c.SendLogin = ::CMSSendLoginRequestReply;
    c.SendLogout = ::CMSSendLogoutRequestReply;
    c.SendOperator = ::CMSSendReceiverOperatorRequestReply;
    c.SendSettings = ::CMSSendReceiverSettingsRequestReply;
    c.SendProfile = ::CMSSendReceiverProfileRequestReply;
    c.SendAccount = ::CMSSendReceiverAccountRequestReply;
    c.IsPasswordLoginRequestValid = ::CMSIsPasswordLoginRequestValid;
    c.Panel = LinkedCMSPanelRequestCalls();
    return c;
  }();
  return calls;
}

void CMSInsertInternalEvent(TCMSBuilderContext& Context, int32_t EventID) {
  // The driver's entry is optional; without it the event is dropped silently.
  if (Context.DM.Driver().InsertInternalEvent)
    Context.DM.Driver().InsertInternalEvent(EventID, Context.OperatorID, nullptr);
}

// Code and text are written together, so a code without a text of its own still gets "unknown
// error".
void CMSItemFailed(TCMSElement Item, int32_t ErrorCode) {
  TCMSxml::WriteInteger(Item, cms_key::kResultCode, ErrorCode);
  TCMSxml::WriteString(Item, cms_key::kError, CMSIErrorCodeDesc(ErrorCode));
}

TCMSRequestHandlers::TCMSRequestHandlers(TDMHalvionReceiver& DM, const TCMSRequestCalls& Calls)
    : FDM(DM), FCalls(Calls), FPanel(DM, Calls.Panel) {
  InitCMSXml();
}

bool TCMSRequestHandlers::Handle(const TDMMessage& Msg) {
  const auto number = static_cast<uint32_t>(Msg.wParam);
  // Nothing raised here may reach the host thread's hand-over.
  try {
    switch (Msg.message) {
      case WM_CMSLoginRequest: Login(number); return true;
      case WM_CMSLogoutRequest: Logout(number); return true;
      case WM_CMSReceiverOperatorRequest:
        Receiver<TCMSReceiverOperatorRequest>(number, "operator", cms_root::kReceiverOperator, FCalls.GetOperator,
                                              FCalls.SendOperator, CMSOperatorBuilder);
        return true;
      case WM_CMSReceiverSettingsRequest:
        Receiver<TCMSReceiverSettingsRequest>(number, "settings", cms_root::kReceiverSettings, FCalls.GetSettings,
                                              FCalls.SendSettings, CMSSettingsBuilder);
        return true;
      case WM_CMSReceiverProfileRequest:
        Receiver<TCMSReceiverProfileRequest>(number, "profile", cms_root::kReceiverProfile, FCalls.GetProfile,
                                             FCalls.SendProfile, CMSProfileBuilder);
        return true;
      case WM_CMSReceiverAccountRequest:
        Receiver<TCMSReceiverAccountRequest>(number, "account", cms_root::kReceiverAccount, FCalls.GetAccount,
                                             FCalls.SendAccount, CMSAccountBuilder);
        return true;
      // The panel handlers decide whether the message is known; their result is passed on as it
      // is.
      default: return FPanel.Handle(Msg.message, number);
    }
  } catch (const std::exception& e) {
    LogCMS("request " + std::to_string(Msg.message) + " not handled: " + e.what());
  } catch (...) {
    LogCMS("request " + std::to_string(Msg.message) + " not handled");
  }
  // A request that raised an exception still counts as handled, so it is not taken for an unknown
  // message.
  return true;
}

// ---- Login and logout ----------------------------------------------------------------------

void TCMSRequestHandlers::Login(uint32_t MsgNumber) {
  TCMSLoginRequest request;
  // A request that cannot be read gets no reply, as there is no operator to address it to.
  if (ReadCMSRequest(FCalls.GetLogin, MsgNumber, request) != 0) return;
  TCMSLoginRequestReplyRecord reply{};
  reply.sessionTimeout = kSessionTimeoutMs;
  // Stays -1 in the reply when the user name is unknown. CheckLogin sets it once the operator is
  // found, even if it then refuses the login.
  int32_t operatorID = -1;
  std::string password;
  try {
    reply.resultCode = CheckLogin(request, operatorID, password);
  } catch (const std::exception&) {
    LogCMS("login not checked: the operator could not be read");
    reply.resultCode = cms_result::kFailure;
  }
  // The password goes with a login that succeeded only.
  if (reply.resultCode < 0) password.clear();
  reply.operatorID = operatorID;
  const int32_t sent = SendCMSReply(FCalls.SendLogin, reply, password);
  if (sent != 0) return;  // the driver opened no session (nor closed one)
  if (reply.resultCode < 0) {
    // A refusal that went out also clears an operator recorded by an earlier login.
    FDM.SetCMSSessionOperatorID(-1);
    return;
  }
  // Recorded only after the reply was sent and before the login event is raised, so a listener
  // already finds the new session operator.
  FDM.SetCMSSessionOperatorID(operatorID);
  if (FDM.Events.OnCMSLogin) FDM.Events.OnCMSLogin(FDM, operatorID);
  TCMSBuilderContext context{FDM, operatorID};
  CMSInsertInternalEvent(context, kEventCMSLogin);
}

// The order of the checks decides which code is reported: name, lock, password proof, enabled,
// default password. A disabled operator is thus reported only after a valid proof. Password is
// filled in the last step alone.
int32_t TCMSRequestHandlers::CheckLogin(const TCMSLoginRequest& Request, int32_t& OperatorID, std::string& Password) {
  const THVXReceiverOperator* op = FDM.GetOperator(Request.OperatorName);
  if (op == nullptr) return cms_result::kInvalidOperatorName;
  OperatorID = op->OperatorID;
  const std::string name = TrimmedText(op->UserName());
  // Tested before the proof, so while the lock runs even the right password is refused and no
  // further failure is counted.
  if (LoginLocked(name)) return cms_result::kInvalidOperatorRights;
  std::vector<uint8_t> framed;
  // The left side fills framed before the right side reads it. A stored password that cannot be
  // framed counts as a failed proof.
  const bool proved = StrToCMSData(op->Password(), framed) == 0 &&
                      FCalls.IsPasswordLoginRequestValid(static_cast<int32_t>(framed.size()), framed.data(),
                                                         Request.Record()) == 0;
  if (!proved) {
    LoginFailed(name, op->OperatorID);
    return cms_result::kInvalidOperatorPassword;
  }
  // A valid proof wipes the earlier failures, even when one of the two checks below still refuses
  // the login.
  FFailedLogins.erase(name);
  if (!op->Enabled()) return cms_result::kOperatorDisabled;
  if (FDM.OperatorHasDefaultPassword(op->OperatorID)) return cms_result::kInvalidOperatorPassword;
  Password = op->Password();
  return cms_result::kDone;
}

bool TCMSRequestHandlers::LoginLocked(const std::string& Name) {
  // find creates no entry for a name without failures. An entry that was never locked has
  // LockedUntil 0, and no clock value is below that.
  const auto found = FFailedLogins.find(Name);
  return found != FFailedLogins.end() && Clock() < found->second.LockedUntil;
}

void TCMSRequestHandlers::LoginFailed(const std::string& Name, int32_t OperatorID) {
  const uint64_t now = Clock();
  // Creates the entry at the first failure. CheckLogin returns earlier for unknown names, so the
  // map holds names of known operators only.
  TFailedLogins& failed = FFailedLogins[Name];
  while (!failed.Failures.empty() && now - failed.Failures.front() >= kFailedLoginWindowMs) failed.Failures.pop_front();
  // Times are added in clock order, so the oldest is in front and the clean-up above can stop at
  // the first one within the window. With failures at minutes 0, 1, 2 and 3, a fifth at minute 4
  // locks the name until minute 9; at minute 10 the first would have dropped out and only four
  // would count.
  failed.Failures.push_back(now);
  if (static_cast<int>(failed.Failures.size()) < kFailedLoginLimit) return;
  // Emptied so that after the lock it takes five new failures, not just one, to lock the name
  // again.
  failed.Failures.clear();
  failed.LockedUntil = now + kLoginLockMs;
  LogCMS("logins of operator " + std::to_string(OperatorID) + " refused for " + std::to_string(kLoginLockMs / 60000) +
         " minutes after " + std::to_string(kFailedLoginLimit) + " failed logins");
}

void TCMSRequestHandlers::Logout(uint32_t MsgNumber) {
  TCMSLogoutRequestRecord request{};
  if (!FCalls.GetLogout || FCalls.GetLogout(MsgNumber, &request) != 0) return;
  TCMSLogoutRequestReplyRecord reply{};
  reply.operatorID = request.operatorID;
  // A session the driver ended itself (0x82002A10) keeps its code.
  reply.resultCode = request.resultCode < 0 ? request.resultCode : cms_result::kDone;
  // Cleared before the reply goes out, so the session ends here whether or not the driver takes
  // the reply.
  FDM.SetCMSSessionOperatorID(-1);
  if (FCalls.SendLogout) FCalls.SendLogout(&reply);
  if (FDM.Events.OnCMSLogout) FDM.Events.OnCMSLogout(FDM, request.operatorID);
  // The operator comes from the request, because the session operator is already cleared.
  TCMSBuilderContext context{FDM, request.operatorID};
  CMSInsertInternalEvent(context, kEventCMSLogout);
}

// ---- Receiver requests ---------------------------------------------------------------------

int32_t TCMSRequestHandlers::CheckReceiverRights(int32_t OperatorID) const {
  const int32_t session = FDM.CMSSessionOperatorID();
  // -1 stands for no session. Without the first test, a request carrying operator -1 would match
  // it.
  if (session < 0 || OperatorID != session) return cms_result::kInvalidSession;
  const THVXReceiverOperator* op = FDM.GetOperator(OperatorID);
  // Read from the operator list at each request, so an operator disabled or moved out of ogAdmin
  // during the session is refused from the next request on.
  if (op == nullptr || !op->Enabled() || op->Group() != ogAdmin) return cms_result::kInvalidOperatorRights;
  return 0;
}

// One path for the four receiver requests: read, check the rights, find the builder for the
// sub-command, run it, reply. BuilderOf gives null for a sub-command it does not support.
template <class Request, class Reply>
void TCMSRequestHandlers::Receiver(uint32_t MsgNumber, const char* Kind, const char* Root,
                                   TCMSGetFn<decltype(Request::Fields)> Get, TCMSSendFn<Reply> Send,
                                   TCMSBuilder (*BuilderOf)(uint8_t SubCommand)) {
  Request request;
  if (ReadCMSRequest(Get, MsgNumber, request) != 0) return;
  Reply reply{};
  // Copied before anything can fail, so a refusal also names its operator and sub-command.
  reply.operatorID = request.Fields.operatorID;
  reply.subCommand = request.Fields.subCommand;
  // Lives until the end of the method, because what the builder leaves in SettingsFollowUpEvent is
  // read after the reply.
  TCMSBuilderContext context{FDM, request.Fields.operatorID};
  std::string answer;
  try {
    // Made before the rights check, so a refused request is still answered with a document that
    // has the right root.
    TCMSxml out(Root);
    reply.resultCode = CheckReceiverRights(request.Fields.operatorID);
    if (reply.resultCode == 0) {
      const TCMSBuilder builder = BuilderOf(request.Fields.subCommand);
      if (builder == nullptr) {
        reply.resultCode = cms_result::kNotSupported;
      } else {
        TCMSxml in(Root);
        // The payload is parsed only once rights and sub-command are accepted; an exception from
        // here on becomes kFailure below.
        in.SetText(request.Text);
        const int32_t result = builder(context, in, out);
        // Zero and positive builder results all become kDone; a negative one is passed on
        // unchanged.
        reply.resultCode = result >= 0 ? cms_result::kDone : result;
      }
    }
    // Taken after a negative result too, so whatever the builder wrote goes with the code.
    answer = out.GetText();
  } catch (const std::exception&) {
    LogCMS(std::string("receiver ") + Kind + " request (sub-command " + std::to_string(request.Fields.subCommand) +
           ") failed: the request could not be read or answered");
    reply.resultCode = cms_result::kFailure;
    // A new document, so nothing half-written by the builder is sent.
    answer = TCMSxml(Root).GetText();
  }
  SendCMSReply(Send, reply, answer);
  // The driver is reconfigured (its central-station channel made again) only now.
  if (context.SettingsFollowUpEvent != 0) {
    // The reply has gone out by now, so an error here can only be logged.
    try {
      CMSSettingsFollowUp(context);
    } catch (const std::exception& e) {
      LogCMS(std::string("the changed settings could not be applied: ") + e.what());
    }
  }
}

void ConnectCMSRequests(TDMHalvionReceiver& DM) {
  auto handlers = std::make_shared<TCMSRequestHandlers>(DM);
  // This assignment replaces the whole slot, so it must come before ConnectCMSVideoFiles, which
  // wraps what it finds there. The lambda's shared pointer keeps the handlers alive.
  DM.Slots.CMSRequest = [handlers](TDMHalvionReceiver&, const TDMMessage& Msg) { handlers->Handle(Msg); };
  // The video-files request, with the video FTP service, ahead of the handlers above.
  ConnectCMSVideoFiles(DM);
  // The live-video proxy: (re)started by the driver configuration, stopped before the lists go.
  // The live-streaming request names it in its replies; its fetches end before it stops.
  ConnectCMSLiveStreaming(DM, ConnectVideoProxy(DM));
}

}  // namespace receiver
