// The central station's channel end to end: libHVNET.so loaded as a host loads it, a host
// thread that takes each request with its CMSGet... export and answers it with its
// CMSSend... export as the receiver program does, the network library's real CMS channel,
// and a central-station client (tools/peers) speaking framed message streams over TCP.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/exports/hvnet_exports.h"
#include "driver/testing/driver_support.h"
#include "driver/testing/hvnet_library.h"
#include "netmsg/pid002a_messages.h"
#include "platform/thread_messages.h"
#include "tools/peers/cms_client.h"

namespace cms_e2e_test {

using namespace std::chrono_literals;
using namespace netmsg;
using Bytes = std::vector<uint8_t>;

constexpr auto kLimit = 20s;
constexpr int32_t kOperator = 7;
constexpr int32_t kWrongPassword = static_cast<int32_t>(0x82002A05u);

using hvnet_test::Exports;

Bytes SizedText(const std::string& text) {
  const auto n = static_cast<uint32_t>(text.size());
  Bytes b = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
             static_cast<uint8_t>(n >> 24)};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// The host program's thread: it starts the CMS device when it is configured, and takes and
// answers every request the driver announces. The answer to each request echoes its
// fields; the data of every reply is "ok", and a login succeeds with the operator's
// password "secret" and the session time-out the test sets.
class HostThread : public hvnet_test::HostThread {
 public:
  HostThread() : hvnet_test::HostThread(kLimit) {}
  ~HostThread() override { Stop(); }
  void SetSessionTimeout(uint32_t ms) { sessionTimeout_ = ms; }

  // Every request message seen (numbers of the thread messages), in order.
  std::vector<uint32_t> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::optional<TCMSLogoutRequestRecord> LastLogout() {
    std::lock_guard lock(mutex_);
    return lastLogout_;
  }
  // The result of the host's last CMSSendLogoutRequestReply; waits for it (kLimit at most).
  std::optional<int32_t> WaitForLogoutSent() {
    WaitUntil([this] { return logoutSent_.has_value(); });
    std::lock_guard lock(mutex_);
    return logoutSent_;
  }

 protected:
  void React(const platform::ThreadMessage& msg) override {
    {
      // Noted before the answer goes out, so a test that has the answer sees the request.
      std::lock_guard lock(mutex_);
      if (msg.message >= WM_CMSLoginRequest && msg.message <= WM_CMSReceiverAccountRequest)
        requests_.push_back(msg.message);
    }
    Answer(msg);
  }

 private:
  void Answer(const platform::ThreadMessage& msg) {
    const auto& api = Exports();
    const auto n = static_cast<uint32_t>(msg.wParam);
    const TCMSByteArray ok{2, reinterpret_cast<const uint8_t*>("ok")};
    switch (msg.message) {
      case WM_CMSDeviceConfigured:
        if (msg.lParam == 1) api.StartCMS();
        break;
      case WM_CMSDisconnected:  // the channel stopped: the program starts it again
        api.StartCMS();
        break;
      case WM_CMSLoginRequest: {
        TCMSLoginRequestRecord r{};
        if (api.CMSGetLoginRequest(n, &r) != 0) break;
        const Bytes password = SizedText("secret");
        const bool valid = api.CMSIsPasswordLoginRequestValid(static_cast<int32_t>(password.size()),
                                                              password.data(), &r) == 0;
        const TCMSByteArray array{static_cast<uint32_t>(password.size()), password.data()};
        TCMSLoginRequestReplyRecord reply{valid ? 0x02002A00 : kWrongPassword, sessionTimeout_.load(),
                                          valid ? kOperator : -1, array.Length, &array};
        api.CMSSendLoginRequestReply(&reply);
        break;
      }
      case WM_CMSLogoutRequest: {
        TCMSLogoutRequestRecord r{};
        if (api.CMSGetLogoutRequest(n, &r) != 0) break;
        {
          std::lock_guard lock(mutex_);
          lastLogout_ = r;
        }
        TCMSLogoutRequestReplyRecord reply{r.resultCode, r.operatorID};
        const int32_t sent = api.CMSSendLogoutRequestReply(&reply);
        std::lock_guard lock(mutex_);
        logoutSent_ = sent;
        break;
      }
      case WM_CMSConnectRequest: {
        TCMSConnectRequestRecord r{};
        if (api.CMSGetConnectRequest(n, &r) != 0) break;
        TCMSConnectRequestReplyRecord reply{0, r.operatorID, r.accountNo, ok.Length, &ok};
        api.CMSSendConnectRequestReply(&reply);
        break;
      }
      case WM_CMSDisconnectRequest: {
        TCMSDisconnectRequestRecord r{};
        if (api.CMSGetDisconnectRequest(n, &r) != 0) break;
        TCMSDisconnectRequestReplyRecord reply{0, r.operatorID, r.accountNo};
        api.CMSSendDisconnectRequestReply(&reply);
        break;
      }
      case WM_CMSAreaCommandRequest: {
        TCMSAreaCommandRequestRecord r{};
        if (api.CMSGetAreaCommandRequest(n, &r) != 0) break;
        // The area map comes back as the reply's array.
        TCMSAreaCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, r.areaCommand,
                                                r.areaArrayLength, r.areaArray};
        api.CMSSendAreaCommandRequestReply(&reply);
        break;
      }
      case WM_CMSZoneCommandRequest: {
        TCMSZoneCommandRequestRecord r{};
        if (api.CMSGetZoneCommandRequest(n, &r) != 0) break;
        TCMSZoneCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, r.zoneCommand, 2, &ok};
        api.CMSSendZoneCommandRequestReply(&reply);
        break;
      }
      case WM_CMSPGMCommandRequest: {
        TCMSPGMCommandRequestRecord r{};
        if (api.CMSGetPGMCommandRequest(n, &r) != 0) break;
        TCMSPGMCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, r.deviceID, r.PGMCommand, 2, &ok};
        api.CMSSendPGMCommandRequestReply(&reply);
        break;
      }
      case WM_CMSDoorCommandRequest: {
        TCMSDoorCommandRequestRecord r{};
        if (api.CMSGetDoorCommandRequest(n, &r) != 0) break;
        TCMSDoorCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, 0, r.doorCommand, r.doorTimer, 2, &ok};
        api.CMSSendDoorCommandRequestReply(&reply);
        break;
      }
      case WM_CMSLiveStreamingCommandRequest: {
        TCMSLiveStreamingCommandRequestRecord r{};
        if (api.CMSGetLiveStreamingCommandRequest(n, &r) != 0) break;
        TCMSLiveStreamingCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, 0, r.zoneNo, r.datetime, ok.Length, &ok};
        api.CMSSendLiveStreamingCommandRequestReply(&reply);
        break;
      }
      case WM_CMSVideoFilesCommandRequest: {
        TCMSVideoFilesCommandRequestRecord r{};
        if (api.CMSGetVideoFilesCommandRequest(n, &r) != 0) break;
        TCMSVideoFilesCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, 0, r.zoneNo, r.datetime, ok.Length, &ok};
        api.CMSSendVideoFilesCommandRequestReply(&reply);
        break;
      }
      case WM_CMSReadPanelInfoRequest: {
        TCMSReadPanelInfoCommandRequestRecord r{};
        if (api.CMSGetReadPanelInfoRequest(n, &r) != 0) break;
        TCMSReadPanelInfoCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, r.recordType, ok.Length, &ok};
        api.CMSSendReadPanelInfoRequestReply(&reply);
        break;
      }
      case WM_CMSWritePanelInfoRequest: {
        TCMSWritePanelInfoCommandRequestRecord r{};
        if (api.CMSGetWritePanelInfoRequest(n, &r) != 0) break;
        TCMSWritePanelInfoCommandRequestReplyRecord reply{0, r.operatorID, r.accountNo, r.recordType, r.dataLength, r.data};
        api.CMSSendWritePanelInfoRequestReply(&reply);
        break;
      }
      case WM_CMSPanelUserRequest: {
        TCMSPanelUserRequestRecord r{};
        if (api.CMSGetPanelUserRequest(n, &r) != 0) break;
        TCMSPanelUserRequestReplyRecord reply{0, r.operatorID, r.accountNo, r.subCommand, ok.Length, &ok};
        api.CMSSendPanelUserRequestReply(&reply);
        break;
      }
#define HOST_RECEIVER(Message, Name)                                  \
  case Message: {                                                     \
    TCMS##Name##RequestRecord r{};                                    \
    if (api.CMSGet##Name##Request(n, &r) != 0) break;                 \
    TCMS##Name##RequestReplyRecord reply{};                           \
    reply.operatorID = r.operatorID;                                  \
    reply.subCommand = r.subCommand;                                  \
    reply.dataLength = ok.Length;                                     \
    reply.data = &ok;                                                 \
    api.CMSSend##Name##RequestReply(&reply);                          \
    break;                                                            \
  }
        HOST_RECEIVER(WM_CMSReceiverOperatorRequest, ReceiverOperator)
        HOST_RECEIVER(WM_CMSReceiverSettingsRequest, ReceiverSettings)
        HOST_RECEIVER(WM_CMSReceiverProfileRequest, ReceiverProfile)
        HOST_RECEIVER(WM_CMSReceiverAccountRequest, ReceiverAccount)
#undef HOST_RECEIVER
      default:
        break;
    }
  }

  std::vector<uint32_t> requests_;
  std::optional<TCMSLogoutRequestRecord> lastLogout_;
  std::optional<int32_t> logoutSent_;
  std::atomic<uint32_t> sessionTimeout_{60000};
};

class CMSEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Exports().Loaded()) << Exports().Error();
    Exports().InitHVNETDriverEx(host_.Id(), 0, 0);
  }
  void TearDown() override { Exports().FreeHVNETDriver(); }

  // The CMS device over IP on a port of the library's choice.
  static TOutputDevice_Parameters CMSDeviceParameters() {
    TOutputDevice_Parameters p{};
    p.Enabled = 1;
    p.OutputType = totIP;
    p.IPParams.UDP = 0;
    p.IPParams.IPPort = 0;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(p.IPParams.IPAddress, loopback, 4);
    return p;
  }

  // Configures and starts the CMS device; returns its port.
  uint16_t StartCMSDevice() {
    const TOutputDevice_Parameters p = CMSDeviceParameters();
    Exports().ConfigureCMSDevice(&p);
    const auto configured = host_.WaitFor(WM_CMSDeviceConfigured);
    EXPECT_TRUE(configured && configured->lParam == 1);
    const auto listening = host_.WaitFor(WM_OutputListening);  // the CMS device's listen answer
    EXPECT_TRUE(listening && listening->lParam == 0);
    return listening ? static_cast<uint16_t>(listening->wParam) : 0;
  }

  std::unique_ptr<TNXPID002A_LoginRequestReplyMessage> LogIn(const std::string& password) {
    TNXPID002A_LoginRequestMessage login;
    login.OperatorLoginName = "operator";
    login.SetData(peers::CmsClient::LoginProof(password));
    EXPECT_TRUE(client_.Send(login));
    return client_.ReceiveAs<TNXPID002A_LoginRequestReplyMessage>(kLimit);
  }

  HostThread host_;
  peers::CmsClient client_;
};

template <class T>
std::unique_ptr<T> Req(int32_t op = kOperator) {
  auto r = std::make_unique<T>();
  r->OperatorID = op;
  r->AccountNo = 4321;
  r->SubCommand = 2;
  r->SetData({0x01, 0x80});
  return r;
}

TEST_F(CMSEndToEnd, TheCentralStationLogsInAndEveryRequestIsAnsweredByTheHost) {
  const uint16_t port = StartCMSDevice();
  ASSERT_NE(port, 0);
  std::string error;
  ASSERT_TRUE(client_.ConnectTcp("127.0.0.1", port, &error)) << error;

  // Before any login: refused by the driver, never seen by the host.
  ASSERT_TRUE(client_.Send(*Req<TNXPID002A_ConnectRequestMessage>()));
  auto refused = client_.ReceiveAs<TNXPID002A_ConnectRequestReplyMessage>(kLimit);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->ResultCode, E_PID002A_INVALID_SESSION);

  // A wrong password: the host refuses, and no password comes back.
  auto wrong = LogIn("guess");
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->ResultCode, kWrongPassword);
  EXPECT_EQ(wrong->OperatorPassword, "");

  auto welcome = LogIn("secret");
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->ResultCode, 0x02002A00);
  EXPECT_EQ(welcome->OperatorID, static_cast<uint32_t>(kOperator));
  EXPECT_EQ(welcome->OperatorPassword, "secret");
  EXPECT_EQ(welcome->SessionTimeout, 60000u);

  // Every other kind, each answered by the host through its exports.
  struct Kind {
    std::unique_ptr<TNXCustomMessage> request;
    const char* replyClass;
    Bytes replyData;
  };
  std::vector<Kind> kinds;
  auto logout = std::make_unique<TNXPID002A_LogoutRequestMessage>();
  logout->OperatorID = kOperator;
  kinds.push_back({std::move(logout), "TNXPID002A_LogoutRequestReplyMessage", {}});
  kinds.push_back({Req<TNXPID002A_ConnectRequestMessage>(), "TNXPID002A_ConnectRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_DisconnectRequestMessage>(), "TNXPID002A_DisconnectRequestReplyMessage", {}});
  kinds.push_back({Req<TNXPID002A_AreaCommandRequestMessage>(), "TNXPID002A_AreaCommandRequestReplyMessage", {0x01, 0x80}});
  kinds.push_back({Req<TNXPID002A_ZoneCommandRequestMessage>(), "TNXPID002A_ZoneCommandRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_PGMCommandRequestMessage>(), "TNXPID002A_PGMCommandRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_DoorCommandRequestMessage>(), "TNXPID002A_DoorCommandRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_LiveStreamingCommandRequestMessage>(), "TNXPID002A_LiveStreamingCommandRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_VideoFilesCommandRequestMessage>(), "TNXPID002A_VideoFilesCommandRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_ReadPanelInfoCommandRequestMessage>(), "TNXPID002A_ReadPanelInfoCommandRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_WritePanelInfoCommandRequestMessage>(), "TNXPID002A_WritePanelInfoCommandRequestReplyMessage", {0x01, 0x80}});
  kinds.push_back({Req<TNXPID002A_PanelUserRequestMessage>(), "TNXPID002A_PanelUserRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_ReceiverOperatorRequestMessage>(), "TNXPID002A_ReceiverOperatorRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_ReceiverSettingsRequestMessage>(), "TNXPID002A_ReceiverSettingsRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_ReceiverProfileRequestMessage>(), "TNXPID002A_ReceiverProfileRequestReplyMessage", {'o', 'k'}});
  kinds.push_back({Req<TNXPID002A_ReceiverAccountRequestMessage>(), "TNXPID002A_ReceiverAccountRequestReplyMessage", {'o', 'k'}});
  for (Kind& k : kinds) {
    SCOPED_TRACE(k.replyClass);
    ASSERT_TRUE(client_.Send(*k.request));
    auto reply = client_.Receive(kLimit);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->ClassName(), k.replyClass);
    EXPECT_EQ(reply->ResultCode, 0);
    EXPECT_EQ(static_cast<TNXStreamMessage&>(*reply).Data.Bytes(), k.replyData);
    if (auto* base = dynamic_cast<TNXPID002A_BaseMessage*>(reply.get())) {
      EXPECT_EQ(base->OperatorID, kOperator);
      // The receiver replies name no account.
      if (std::string(k.replyClass).find("Receiver") == std::string::npos) {
        EXPECT_EQ(base->AccountNo, 4321u);
      }
    }
  }
  const std::vector<uint32_t> seen = host_.Requests();
  EXPECT_EQ(seen.size(), 2u + kinds.size());  // two logins and every kind, nothing refused
  EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_CMSConnectRequest), 1);

  // Another operator's request is refused without the host.
  ASSERT_TRUE(client_.Send(*Req<TNXPID002A_ZoneCommandRequestMessage>(8)));
  auto other = client_.ReceiveAs<TNXPID002A_ZoneCommandRequestReplyMessage>(kLimit);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->ResultCode, E_PID002A_INVALID_SESSION);

  // A new login with a short session: left idle, the driver logs it out and tells the host,
  // whose logout reply reaches the central station; the next request is refused.
  host_.SetSessionTimeout(100);
  auto shortSession = LogIn("secret");
  ASSERT_NE(shortSession, nullptr);
  EXPECT_EQ(shortSession->SessionTimeout, 100u);
  auto loggedOut = client_.ReceiveAs<TNXPID002A_LogoutRequestReplyMessage>(kLimit);
  ASSERT_NE(loggedOut, nullptr);
  EXPECT_EQ(loggedOut->ResultCode, E_PID002A_SESSION_TIMEOUT);
  EXPECT_EQ(loggedOut->OperatorID, static_cast<uint32_t>(kOperator));
  ASSERT_TRUE(host_.LastLogout());
  EXPECT_EQ(host_.LastLogout()->resultCode, E_PID002A_SESSION_TIMEOUT);
  ASSERT_TRUE(client_.Send(*Req<TNXPID002A_DisconnectRequestMessage>()));
  auto late = client_.ReceiveAs<TNXPID002A_DisconnectRequestReplyMessage>(kLimit);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->ResultCode, E_PID002A_INVALID_SESSION);
}

TEST_F(CMSEndToEnd, ANewConnectionEndsTheSession) {
  const uint16_t port = StartCMSDevice();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(client_.ConnectTcp("127.0.0.1", port));
  auto welcome = LogIn("secret");
  ASSERT_NE(welcome, nullptr);
  ASSERT_EQ(welcome->ResultCode, 0x02002A00);

  // Another client takes the channel over: the driver logs the session out for the host,
  // whose logout reply is not the newcomer's to read, and the newcomer cannot use the
  // operator's session.
  peers::CmsClient intruder;
  ASSERT_TRUE(intruder.ConnectTcp("127.0.0.1", port));
  EXPECT_TRUE(client_.WaitForClosed(kLimit));
  ASSERT_TRUE(host_.WaitFor(WM_CMSLogoutRequest));
  ASSERT_TRUE(host_.LastLogout());
  EXPECT_EQ(host_.LastLogout()->resultCode, E_PID002A_SESSION_TIMEOUT);
  EXPECT_EQ(host_.LastLogout()->operatorID, kOperator);
  EXPECT_EQ(host_.WaitForLogoutSent(), HVNET_E_FAIL);
  ASSERT_TRUE(intruder.Send(*Req<TNXPID002A_ConnectRequestMessage>()));
  auto answer = intruder.Receive(kLimit);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ClassName(), "TNXPID002A_ConnectRequestReplyMessage");
  EXPECT_EQ(answer->ResultCode, E_PID002A_INVALID_SESSION);
}

TEST_F(CMSEndToEnd, RecreatingTheChannelEndsTheSessionAtOnce) {
  const uint16_t port = StartCMSDevice();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(client_.ConnectTcp("127.0.0.1", port));
  auto welcome = LogIn("secret");
  ASSERT_NE(welcome, nullptr);
  ASSERT_EQ(welcome->ResultCode, 0x02002A00);

  // The program takes new settings: it stops the driver's channels and configures the CMS
  // device again; the channel's disconnect answer makes it start the device anew.
  Exports().StopHVNET();
  const TOutputDevice_Parameters p = CMSDeviceParameters();
  Exports().ConfigureCMSDevice(&p);
  EXPECT_TRUE(client_.WaitForClosed(kLimit));
  const auto listening = host_.WaitFor(WM_OutputListening);
  ASSERT_TRUE(listening && listening->lParam == 0);

  // The session ended with its connection, before anyone connects again: the host hears
  // of it as of a session the driver ended, and its logout reply goes nowhere.
  ASSERT_TRUE(host_.WaitUntilReceived([](const std::vector<platform::ThreadMessage>& seen) {
    return std::any_of(seen.begin(), seen.end(), [](const platform::ThreadMessage& m) {
      return m.message == WM_CMSLogoutRequest;
    });
  }));
  ASSERT_TRUE(host_.LastLogout());
  EXPECT_EQ(host_.LastLogout()->resultCode, E_PID002A_SESSION_TIMEOUT);
  EXPECT_EQ(host_.LastLogout()->operatorID, kOperator);
  EXPECT_EQ(host_.WaitForLogoutSent(), HVNET_E_FAIL);

  // The next client gets nothing of the old session: its first message is the answer to
  // its own request, refused for want of a session.
  peers::CmsClient next;
  ASSERT_TRUE(next.ConnectTcp("127.0.0.1", static_cast<uint16_t>(listening->wParam)));
  ASSERT_TRUE(next.Send(*Req<TNXPID002A_ConnectRequestMessage>()));
  auto answer = next.Receive(kLimit);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->ClassName(), "TNXPID002A_ConnectRequestReplyMessage");
  EXPECT_EQ(answer->ResultCode, E_PID002A_INVALID_SESSION);
  // Only the one logout reached the host.
  const std::vector<platform::ThreadMessage> seen = host_.Received();
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const platform::ThreadMessage& m) {
              return m.message == WM_CMSLogoutRequest;
            }),
            1);
}

}  // namespace cms_e2e_test
