// The receiver's handlers of the central station's requests that it answers itself: login,
// logout and the operator, settings, profile and account requests (the driver's thread
// messages 1324, 1325 and 1338 to 1341). They run on the main thread, where the data module's
// slot CMSRequest hands them the driver's messages. The panel requests go on to
// TCMSPanelRequests (cms_panel_requests.h); the video requests are left to the units that
// answer them.
//
// The session: the driver holds the central station's session for one operator; the data
// module records that operator when a login reply that is not negative went out and clears
// it at every logout (also the driver's own, 0x82002A10) and when the driver's configuration
// leaves no central-station input. Every receiver request must come from that operator
// (else 0x82002A02), who is looked up afresh: present, enabled and of group ADMIN (else
// 0x82002A06). A login on a default password is refused (0x82002A05): only the windows can
// make the operator choose a new one.
//
// Failed logins: the login proof has no challenge, so a recorded login can be replayed and a
// password can be guessed as fast as the link carries requests. After kFailedLoginLimit failed
// proofs for one user name within kFailedLoginWindowMs, that name's logins are refused
// (0x82002A06) for kLoginLockMs, with one log line.
//
// Any exception while a request is read or answered is caught here: the reply is 0x82002A00
// with an empty document, and one log line names the request (never its payload).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/clock.h"
#include "receiver/cms/cms_host_records.h"
#include "receiver/cms/requests/cms_panel_requests.h"
#include "receiver/cms/requests/cms_receiver_builders.h"
#include "receiver/datamodule/sm_thread.h"

namespace receiver {

class TDMHalvionReceiver;

// The driver's exports the handlers call (the linked ones in the program; tests may put
// stand-ins there).
struct TCMSRequestCalls {
  TCMSGetFn<TCMSLoginRequestRecord> GetLogin = nullptr;
  TCMSGetFn<TCMSLogoutRequestRecord> GetLogout = nullptr;
  TCMSGetFn<TCMSReceiverOperatorRequestRecord> GetOperator = nullptr;
  TCMSGetFn<TCMSReceiverSettingsRequestRecord> GetSettings = nullptr;
  TCMSGetFn<TCMSReceiverProfileRequestRecord> GetProfile = nullptr;
  TCMSGetFn<TCMSReceiverAccountRequestRecord> GetAccount = nullptr;
  TCMSSendFn<TCMSLoginRequestReplyRecord> SendLogin = nullptr;
  TCMSSendFn<TCMSLogoutRequestReplyRecord> SendLogout = nullptr;
  TCMSSendFn<TCMSReceiverOperatorRequestReplyRecord> SendOperator = nullptr;
  TCMSSendFn<TCMSReceiverSettingsRequestReplyRecord> SendSettings = nullptr;
  TCMSSendFn<TCMSReceiverProfileRequestReplyRecord> SendProfile = nullptr;
  TCMSSendFn<TCMSReceiverAccountRequestReplyRecord> SendAccount = nullptr;
  int32_t (*IsPasswordLoginRequestValid)(int32_t PasswordLength, const uint8_t* Password,
                                         const TCMSLoginRequestRecord* LoginRequest) = nullptr;
  TCMSPanelRequestCalls Panel;
};

// The exports of the linked libHVNET.so.
const TCMSRequestCalls& LinkedCMSRequestCalls();

class TCMSRequestHandlers {
 public:
  explicit TCMSRequestHandlers(TDMHalvionReceiver& DM, const TCMSRequestCalls& Calls = LinkedCMSRequestCalls());

  // One driver message; true when it was one of the requests handled here.
  bool Handle(const TDMMessage& Msg);

  static constexpr uint32_t kSessionTimeoutMs = 60000;
  static constexpr int kFailedLoginLimit = 5;
  static constexpr uint64_t kFailedLoginWindowMs = 10 * 60 * 1000;
  static constexpr uint64_t kLoginLockMs = 5 * 60 * 1000;
  // The clock of the failed-login count (monotonic milliseconds); a test sets another.
  std::function<uint64_t()> Clock = platform::MonotonicMilliseconds;

 private:
  struct TFailedLogins {
    std::deque<uint64_t> Failures;  // within the window
    uint64_t LockedUntil = 0;
  };

  void Login(uint32_t MsgNumber);
  void Logout(uint32_t MsgNumber);
  int32_t CheckLogin(const TCMSLoginRequest& Request, int32_t& OperatorID, std::string& Password);
  bool LoginLocked(const std::string& Name);
  void LoginFailed(const std::string& Name, int32_t OperatorID);
  // 0 when the request's operator holds the session, is present, enabled and of group ADMIN.
  int32_t CheckReceiverRights(int32_t OperatorID) const;
  template <class Request, class Reply>
  void Receiver(uint32_t MsgNumber, const char* Kind, const char* Root,
                TCMSGetFn<decltype(Request::Fields)> Get, TCMSSendFn<Reply> Send,
                TCMSBuilder (*BuilderOf)(uint8_t SubCommand));

  TDMHalvionReceiver& FDM;
  TCMSRequestCalls FCalls;
  std::map<std::string, TFailedLogins> FFailedLogins;  // by trimmed user name of a known operator
  TCMSPanelRequests FPanel;
};

// Hands the data module's central-station requests (Slots.CMSRequest) to handlers of its own,
// which live as long as the slot.
void ConnectCMSRequests(TDMHalvionReceiver& DM);

}  // namespace receiver
