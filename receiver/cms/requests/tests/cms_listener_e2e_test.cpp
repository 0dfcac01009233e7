// The central station's port of a whole receiver, as the settings file sets it: open only when
// the central-station input is switched on, on the receiver's own address only; open without a
// gap between sessions, so a client that connects as another leaves is served; and never
// opened again once the receiver's stop has begun. 127.0.0.2 is this host's too (all of 127/8).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "driver/exports/host_messages.h"
#include "driver/testing/driver_support.h"
#include "foundation/application_environment.h"
#include "netmsg/pid002a_messages.h"
#include "platform/main_loop.h"
#include "receiver/cms/requests/cms_request_handlers.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/cms_client.h"

namespace cms_listener_e2e_test {

using namespace std::chrono_literals;
using namespace receiver;
namespace fs = std::filesystem;


// Whether anything of this process listens on the TCP `port` (the central station's) or is
// bound to the UDP `wan` port.
bool AnyListening(uint16_t port, uint16_t wan) {
  return hvnet_test::ListeningAddress("tcp", port) || hvnet_test::ListeningAddress("udp", wan);
}

// The driver's channel calls the receiver made, in order (the real driver does the work).
// A stop returns once the channels it stops have closed, so that their disconnect answers
// wait for the receiver (as on a loaded machine) rather than come after it has finished.
std::mutex gCallsLock;
std::vector<std::string> gCalls;
uint16_t gCmsPort = 0, gWanPort = 0;
void Note(const char* call) {
  std::lock_guard lock(gCallsLock);
  gCalls.emplace_back(call);
}
THVNETDriverApi gReal;
THVNETDriverApi RecordingDriver() {
  gReal = HVNETDriver();
  THVNETDriverApi d = gReal;
  d.StopHVNET = [] {
    Note("StopHVNET");
    gReal.StopHVNET();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (AnyListening(gCmsPort, gWanPort) && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
  };
  d.StartWAN = [] { Note("StartWAN"); gReal.StartWAN(); };
  d.StartCMS = [] { Note("StartCMS"); gReal.StartCMS(); };
  d.StartOutput = [] { Note("StartOutput"); gReal.StartOutput(); };
  d.StartSMSModem = [] { Note("StartSMSModem"); gReal.StartSMSModem(); };
  return d;
}

class CMSListener : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("cms_listener");
    foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "inst").string() + "/";
    foundation::ApplicationEnvironment.FolderUserHalvion = (root_ / "user").string() + "/";
    fs::create_directories(root_ / "inst");
    fs::create_directories(root_ / "user");
    // Listeners that name no address of their own would listen on every address.
    unsetenv("HN_BIND_ADDRESS");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    std::lock_guard lock(gCallsLock);
    gCalls.clear();
  }
  void TearDown() override {
    client_.Close();
    dm_.reset();
    main_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  // A receiver whose central-station input is switched on or off and whose own address is
  // `address`; returns once its WAN listens (its channels have been started).
  void StartReceiver(bool cmsEnabled, const char* address) {
    // The free port numbers are only free when picked: another test's socket may take one
    // before the receiver binds it. Only a bind the receiver reports failed is tried again,
    // on new numbers; a start that never reports stays a failure.
    for (int attempt = 1;; ++attempt) {
      bool portTaken = false;
      ASSERT_NO_FATAL_FAILURE(StartReceiverOnce(cmsEnabled, address, portTaken));
      if (!portTaken) return;
      ASSERT_LT(attempt, 3) << "the receiver's ports were taken at every try";
    }
  }

  void StartReceiverOnce(bool cmsEnabled, const char* address, bool& portTaken) {
    wanPort_ = ip_module_peers::FreeUdpPort();
    cmsPort_ = hvnet_test::FreeTcpPort();
    gCmsPort = cmsPort_;
    gWanPort = wanPort_;
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(
        wanPort_, "r7x2q9", [&](THVXReceiverSettings& s) {
          s.SrvListeningAddress = address;
          s.CMSInputEnabled = cmsEnabled;
          s.CMSInputType = totIP;
          s.CMSInputIPPort = cmsPort_;
        }));
    // A stopped module's loop takes no more hand-overs: each start gets its own.
    dm_.reset();
    main_.reset();
    loop_ = std::make_unique<platform::MainLoop>();
    main_ = std::make_unique<TLoopMainThread>(*loop_);
    dm_ = std::make_unique<TDMHalvionReceiver>(*main_, RecordingDriver());
    dm_->SetReceiverDatabase(&db_);
    ip_module_peers::LoadFromDatabase(*dm_, db_);
    bool wanListening = false, cmsListening = false;
    dm_->Events.OnSocketOpen = [&](TDMHalvionReceiver&, const TDMMessage& Msg) {
      wanListening = wanListening || Msg.lParam == 0;
      portTaken = portTaken || Msg.lParam != 0;
    };
    dm_->Events.OnOutputDeviceSocketListen = [&](TDMHalvionReceiver&, const TDMMessage& Msg) {
      if (Msg.wParam != cmsPort_) return;
      cmsListening = cmsListening || Msg.lParam == 0;
      portTaken = portTaken || Msg.lParam != 0;
    };
    ConnectCMSRequests(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    // Switched on, the central station's listener is up; off, the start it was asked for
    // (after the WAN's, which is configured later) has been refused by then.
    ASSERT_TRUE(main_->ProcessUntil(
        [&] { return portTaken || (wanListening && (cmsListening || !cmsEnabled) && Called("StartCMS")); },
        20000))
        << "WAN listening " << wanListening << ", central station's listener " << cmsListening;
    dm_->Events.OnSocketOpen = nullptr;
    dm_->Events.OnOutputDeviceSocketListen = nullptr;
    if (portTaken) return;

    THVXReceiverOperator* ops = dm_->AddOperator();
    ops->SetUserName("ops");
    ops->SetPassword("s3cret");
    ops->SetGroup(ogAdmin);
    ASSERT_EQ(dm_->SaveOperatorsToDB(), 0);
    ASSERT_EQ(dm_->SaveOperatorToDB(ops), 0);
  }

  static bool Called(const char* call) {
    std::lock_guard lock(gCallsLock);
    for (const auto& c : gCalls)
      if (c == call) return true;
    return false;
  }

  // One connection and login on `address`, with no second try: the login reply's code; none
  // when the connection was refused or closed unanswered.
  std::optional<int32_t> LoginOnce(const char* address) {
    client_.Close();
    if (!client_.ConnectTcp(address, cmsPort_)) return std::nullopt;
    netmsg::TNXPID002A_LoginRequestMessage login;
    login.OperatorLoginName = "ops";
    login.SetData(peers::CmsClient::LoginProof("s3cret"));
    auto reply = ip_module_peers::WhilePumping(*main_, [&] {
      client_.Send(login);
      return client_.ReceiveNext<netmsg::TNXPID002A_LoginRequestReplyMessage>(5s);
    });
    if (!reply) return std::nullopt;
    return reply->ResultCode;
  }
  bool LoggedIn(const char* address) {
    const std::optional<int32_t> code = LoginOnce(address);
    return code && *code >= 0;
  }

  fs::path root_;
  TReceiverDatabase db_;
  std::unique_ptr<platform::MainLoop> loop_;
  std::unique_ptr<TLoopMainThread> main_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  peers::CmsClient client_;
  uint16_t wanPort_ = 0;
  uint16_t cmsPort_ = 0;
};

TEST_F(CMSListener, ListensOnlyWhenSwitchedOnAndOnlyOnTheReceiversAddress) {
  struct Case {
    const char* what;
    bool enabled;
    const char* address;
    std::optional<std::string> listening;
  };
  const Case cases[] = {
      {"switched off", false, "127.0.0.1", std::nullopt},
      {"on 127.0.0.2", true, "127.0.0.2", "127.0.0.2"},
      {"on 127.0.0.1", true, "127.0.0.1", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    client_.Close();
    dm_.reset();
    ASSERT_NO_FATAL_FAILURE(StartReceiver(c.enabled, c.address));
    EXPECT_EQ(hvnet_test::ListeningAddress("tcp", cmsPort_), c.listening);
    // Whatever else the host's addresses are, a login gets through only where it listens.
    EXPECT_EQ(LoggedIn(c.address), c.enabled);
    if (c.enabled) {
      const char* other = std::string(c.address) == "127.0.0.1" ? "127.0.0.2" : "127.0.0.1";
      EXPECT_FALSE(client_.ConnectTcp(other, cmsPort_)) << other;
    }
  }
}

// Each client logs in and leaves; the next connects at once. With the listener
// closed and opened again between sessions, some of them would be refused or cut off.
TEST_F(CMSListener, AClientConnectingAsTheLastOneLeavesIsServed) {
  ASSERT_NO_FATAL_FAILURE(StartReceiver(true, "127.0.0.1"));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(LoggedIn("127.0.0.1"));
  }
  client_.Close();
  // Nothing asked for the central station's channel to be made again.
  std::lock_guard lock(gCallsLock);
  EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "StartCMS"), 1);
}

// The stop cancels every channel; their disconnect answers, which restart a channel in
// service, open nothing while the receiver stops.
TEST_F(CMSListener, NothingIsStartedOnceTheStopHasBegun) {
  ASSERT_NO_FATAL_FAILURE(StartReceiver(true, "127.0.0.1"));
  dm_.reset();
  std::lock_guard lock(gCallsLock);
  const auto lastStop = std::find(gCalls.rbegin(), gCalls.rend(), "StopHVNET");
  ASSERT_NE(lastStop, gCalls.rend());
  EXPECT_EQ(std::vector<std::string>(gCalls.rbegin(), lastStop), std::vector<std::string>{});
}

}  // namespace cms_listener_e2e_test
