// The communication manager between a fake site manager and simulated panels over TCP:
// site links and their decoders, the relay to the site manager's window and thread with the
// right site, closing links in the middle of a disconnection, request links, and the stop.
#include "comm/manager/tests/manager_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/helpers.h"
#include "halvion_network/hn_manager.h"
#include "netmsg/channel_messages.h"
#include "netmsg/pid0001_messages.h"
#include "netmsg/pid0003_messages.h"

namespace comm::communication_manager_test {

using namespace manager_test_support;
using foundation::E_FAIL;
using peers::PanelReply;
using peers::PanelSim;
namespace sc = em::step;

class CommunicationManager : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(hn_set_bind_address("127.0.0.1"), HN_OK); }
  void TearDown() override { hn_set_bind_address(nullptr); }

  // Connects the site's link to the simulated panel and logs in, as the site manager does:
  // each step code reaches its window with the site.
  void ConnectAndLogIn(TCommunicationManager& manager, FakeSiteManager& owner, SiteUnderTest& s, PanelSim& sim) {
    uint16_t port = 0;
    std::string error;
    ASSERT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
    netmsg::TNXMemoryStream sequence = LoginSequence(port);
    ASSERT_EQ(manager.Connect(s.site.get(), sequence, 1), 0);
    ASSERT_TRUE(WaitStep(owner, s, sc::kIdentifyDone));
    ASSERT_EQ(manager.ContinueConnectionLogin(s.site.get()), 0);
    ASSERT_TRUE(WaitStep(owner, s, sc::kLoginDone));
    EXPECT_EQ(manager.GetConnectionStatus(s.site.get()), 2);
  }
  static bool WaitStep(FakeSiteManager& owner, SiteUnderTest& s, int32_t code) {
    return owner.WaitWindow([&](const platform::ThreadMessage& m) {
      return m.message == em::kLinkStep && m.wParam == s.Id() && m.lParam == code;
    });
  }
  // Waits until the manager has freed every link it closed.
  static bool WaitClosingFreed(TCommunicationManager& manager) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (manager.ClosingCount() != 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_F(CommunicationManager, TwoSitesReachTheSiteManagersWindowAndThreadEachWithItsOwnSite) {
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  PanelSim simA, simB;
  SiteUnderTest a("TWQ1550Panel", 45397, 45397, "A"), b("TWQ1550Panel", 45412, 45412, "B");
  for (SiteUnderTest* s : {&a, &b}) {
    ASSERT_EQ(manager->CreateComLink(s->site.get()), 0);
    s->site->SetComLinkCreated(true);
    EXPECT_TRUE(s->site->MonitoringCreated());
  }
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(*manager, owner, a, simA));
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(*manager, owner, b, simB));

  // Live reports: each panel's decoder (the stand-in of the WQ1550 class) takes them, and the
  // status change reaches the site manager's thread with that panel's site.
  for (auto [s, sim, count] : {std::tuple{&a, &simA, 2}, std::tuple{&b, &simB, 3}}) {
    netmsg::TNXPID0003_RegisterLiveMessage registration;
    netmsg::TNXMemoryStream stream = StreamOf(registration);
    ASSERT_EQ(manager->WriteData(s->site.get(), stream, 12, false, 0, true, nullptr, false, false), 0);
    ASSERT_TRUE(sim->WaitForFrames("TNXPID0003_RegisterLiveMessage", 1, std::chrono::seconds(60)));
    for (int i = 0; i < 100 && !sim->SendLiveReports(static_cast<size_t>(count)); ++i) std::this_thread::yield();
  }
  for (const auto& [site, expected] : {std::pair{&a, 2}, std::pair{&b, 3}}) {
    SiteUnderTest* const s = site;  // a plain variable: lambdas take it
    const int count = expected;
    intptr_t total = 0;
    size_t from = 0;
    while (total < count) {
      const long at = owner.thread().WaitForMatch(from, [&](const platform::ThreadMessage& m) {
        return m.message == em::kLinkNewLiveEvents && m.wParam == s->Id();
      });
      ASSERT_GE(at, 0);
      total += owner.thread().Received()[static_cast<size_t>(at)].lParam;
      from = static_cast<size_t>(at) + 1;
    }
    EXPECT_EQ(total, count);
    netmsg::TNXMemoryStream events;
    uint32_t left = 0;
    EXPECT_EQ(manager->GetLiveEvents(s->site.get(), events, 0, left), 0);
  }
  // Step codes go to the window only, status changes to the thread only, and every site
  // relayed is one of the two.
  for (const auto& m : owner.WindowReceived()) {
    EXPECT_NE(m.message, em::kLinkNewLiveEvents);
    EXPECT_TRUE(m.wParam == a.Id() || m.wParam == b.Id()) << std::hex << m.message;
  }
  for (const auto& m : owner.thread().Received()) {
    EXPECT_NE(m.message, em::kLinkStep);
    if (m.message == em::kLinkNewLiveEvents) {
      EXPECT_TRUE(m.wParam == a.Id() || m.wParam == b.Id());
    }
  }
  EXPECT_EQ(manager->DestroyComLink(a.site.get()), 0);
  EXPECT_EQ(manager->DestroyComLink(b.site.get()), 0);
  EXPECT_EQ(manager->DestroyComLink(b.site.get()), E_FAIL);
}

// CreateComLink's product rule and its decoder choice, case by case.
struct LinkCase {
  const char* PanelClass;
  uint32_t PanelProduct, InfoProduct;
  HRESULT Result;
  bool Decoder;  // a status decoder was made (the link answers its status lists)
};

TEST_F(CommunicationManager, CreateComLinkTakesTheListedProductsAndChoosesTheDecoderByPanelClass) {
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  const LinkCase cases[] = {
      {"TOtherPanel", 999, 0, 0, false},         // not identified yet: any panel, no decoder
      {"TWQ1550Panel", 45397, 45397, 0, true},   // listed, decoder by class
      {"TWQ1550Panel", 12345, 12345, E_FAIL, false},  // outside the list: no link
      {"TSolvanta", 173, 173, 0, false},         // its decoder class is not registered: logged
      {"TOtherPanel", 42014, 42014, 0, false},   // no decoder for that class
  };
  for (const LinkCase& c : cases) {
    SiteUnderTest s(c.PanelClass, c.PanelProduct, c.InfoProduct, "case");
    EXPECT_EQ(manager->CreateComLink(s.site.get()), c.Result) << c.PanelClass << " " << c.PanelProduct;
    netmsg::TNXMemoryStream list;
    EXPECT_EQ(manager->GetAuxList(s.site.get(), list) == 0, c.Decoder) << c.PanelClass;
    EXPECT_EQ(s.site->MonitoringCreated(), c.InfoProduct != 0 && c.Result == 0) << c.PanelClass;
    EXPECT_EQ(manager->DestroyComLink(s.site.get()), c.Result == 0 ? 0 : E_FAIL);
  }
}

TEST_F(CommunicationManager, ASecondCreateComLinkFailsButMakesTheMissingDecoder) {
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  SiteUnderTest s("TWQ1550Panel", 45397, 0, "late");
  ASSERT_EQ(manager->CreateComLink(s.site.get()), 0);
  s.site->SetComLinkCreated(true);
  EXPECT_FALSE(s.site->MonitoringCreated());
  EXPECT_EQ(manager->SwitchMonitoringProtocol(s.site.get()), E_FAIL);

  s.info.ProductID = 45397;  // identified since
  s.info.FCOMProtocolVersion = 3;
  EXPECT_EQ(manager->CreateComLink(s.site.get()), E_FAIL);
  EXPECT_TRUE(s.site->MonitoringCreated());
  netmsg::TNXMemoryStream list;
  EXPECT_EQ(manager->GetIPList(s.site.get(), list), 0);
  EXPECT_EQ(manager->SwitchMonitoringProtocol(s.site.get()), 0);
  EXPECT_EQ(manager->SetBufferedEventCount(s.site.get(), 5), 0);
  EXPECT_EQ(manager->DestroyComLink(s.site.get()), 0);
  EXPECT_EQ(manager->SetBufferedEventCount(s.site.get(), 5), E_FAIL);
}

// A link closed while it disconnects is neither freed under the disconnection nor left
// behind: the manager frees it once its thread has ended.
class DestroyDuringDisconnection : public CommunicationManager, public ::testing::WithParamInterface<bool> {};

TEST_P(DestroyDuringDisconnection, FreesNothingInUse) {
  const bool afterLogoutSent = GetParam();
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  PanelSim sim;
  SiteUnderTest s("TOtherPanel", 0, 0, "closing");
  ASSERT_EQ(manager->CreateComLink(s.site.get()), 0);
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(*manager, owner, s, sim));
  // The first logout goes unanswered; the library sends it again a second later and the
  // panel answers that one.
  PanelReply late;
  late.silences = 1;
  sim.Script("TNXPID0001_LogoutMessage", late);

  netmsg::TNXBatchMessage batch;
  auto logout = std::make_unique<netmsg::TNXPID0001_LogoutMessage>();
  logout->RetryTimeout = 1000;
  logout->RetryCountMax = 2;
  batch.InMsgList.Add(std::move(logout));
  batch.InMsgList.Add(std::make_unique<netmsg::TNXChannel_DisconnectMessage>());
  netmsg::TNXMemoryStream stream = StreamOf(batch);
  ASSERT_EQ(manager->Disconnect(s.site.get(), stream, 2, 0), 0);
  if (afterLogoutSent) {
    ASSERT_TRUE(sim.WaitForFrames("TNXPID0001_LogoutMessage", 1, std::chrono::seconds(60)));
  }
  EXPECT_EQ(manager->DestroyComLink(s.site.get()), 0);
  // Still disconnecting: kept, not freed under its own thread.
  if (afterLogoutSent) {
    EXPECT_EQ(manager->ClosingCount(), 1);
  }
  // Gone from the list at once; calls for the site find no link.
  EXPECT_EQ(manager->GetConnectionStatus(s.site.get()), 0);
  EXPECT_EQ(manager->CancelAllMessages(s.site.get()), E_FAIL);
  // The disconnection ends (its channel step reaches the window, with no site: the link left
  // the list), then the link is freed.
  ASSERT_TRUE(owner.WaitWindow([](const platform::ThreadMessage& m) {
    return m.message == em::kLinkStep && m.wParam == 0 && m.lParam == sc::kChannelDisconnectDone;
  }));
  EXPECT_TRUE(WaitClosingFreed(*manager));
}

INSTANTIATE_TEST_SUITE_P(RightAfterDisconnectOrWhileTheLogoutWaits, DestroyDuringDisconnection,
                         ::testing::Bool());

TEST_F(CommunicationManager, StoppingWithConnectedAndStuckLinksEndsWithinTheBound) {
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  manager->SetCloseWait(std::chrono::milliseconds(200));
  PanelSim simA, simB;
  SiteUnderTest a("TOtherPanel", 0, 0, "A"), b("TOtherPanel", 0, 0, "B");
  ASSERT_EQ(manager->CreateComLink(a.site.get()), 0);
  ASSERT_EQ(manager->CreateComLink(b.site.get()), 0);
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(*manager, owner, a, simA));
  ASSERT_NO_FATAL_FAILURE(ConnectAndLogIn(*manager, owner, b, simB));
  uint32_t requestLink = 0;
  ASSERT_EQ(manager->CreateComLinkEx(a.site.get(), requestLink), 0);

  // B's panel never answers its logout: B stays in its disconnection (a silent network).
  PanelReply silent;
  silent.silences = 100;
  simB.Script("TNXPID0001_LogoutMessage", silent);
  netmsg::TNXBatchMessage batch;
  auto logout = std::make_unique<netmsg::TNXPID0001_LogoutMessage>();
  logout->RetryTimeout = 600000;
  logout->RetryCountMax = 1;
  batch.InMsgList.Add(std::move(logout));
  batch.InMsgList.Add(std::make_unique<netmsg::TNXChannel_DisconnectMessage>());
  netmsg::TNXMemoryStream stream = StreamOf(batch);
  ASSERT_EQ(manager->Disconnect(b.site.get(), stream, 2, 0), 0);
  ASSERT_TRUE(simB.WaitForFrames("TNXPID0001_LogoutMessage", 1, std::chrono::seconds(60)));
  EXPECT_EQ(manager->GetConnectionStatus(b.site.get()), 3);

  // Without the bound this would wait for B forever.
  manager->Close();
  EXPECT_TRUE(manager->ClosedEvent.IsSet());
  EXPECT_EQ(manager->GetConnectionStatus(a.site.get()), 0);
  EXPECT_EQ(manager->PopResult(a.site.get(), requestLink, stream), E_FAIL);
  manager.reset();
}

// Where each notification goes. A notification from a thread that is no site link is
// relayed with a null site; the request-link form carries the posting thread's id.
struct RouteCase {
  uint32_t Msg;
  TRelayRoute Route;
};

TEST_F(CommunicationManager, RelaysEachNotificationByItsRoute) {
  const RouteCase cases[] = {
      {0xA002, TRelayRoute::rrOwnerWindow}, {0xA017, TRelayRoute::rrOwnerWindow},
      {0xA018, TRelayRoute::rrOwnerWindow}, {0xA301, TRelayRoute::rrOwnerWindow},
      {0xA307, TRelayRoute::rrOwnerWindow}, {0xA343, TRelayRoute::rrOwnerWindow},
      {0xA003, TRelayRoute::rrOwnerThread}, {0xA007, TRelayRoute::rrOwnerThread},
      {0xA009, TRelayRoute::rrOwnerThread}, {0xA016, TRelayRoute::rrOwnerThread},
      {0xA019, TRelayRoute::rrOwnerThread}, {0xA01B, TRelayRoute::rrOwnerThread},
      {0xA027, TRelayRoute::rrOwnerThread}, {0xA106, TRelayRoute::rrOwnerThread},
      {0xA107, TRelayRoute::rrOwnerThread}, {0xA200, TRelayRoute::rrOwnerThread},
      {0xA300, TRelayRoute::rrOwnerThread}, {0xA308, TRelayRoute::rrOwnerThread},
      {0xA324, TRelayRoute::rrOwnerThread}, {0xA326, TRelayRoute::rrOwnerThread},
      {0xA331, TRelayRoute::rrOwnerThread}, {0xA338, TRelayRoute::rrOwnerThread},
      {0xA342, TRelayRoute::rrOwnerThread}, {0xA345, TRelayRoute::rrOwnerThread},
      {0xA349, TRelayRoute::rrOwnerThread}, {0xA34B, TRelayRoute::rrOwnerThread},
      {0xA346, TRelayRoute::rrRequestLink}, {0xA347, TRelayRoute::rrRequestLink},
      {0xA008, TRelayRoute::rrDropped},     {0xA01A, TRelayRoute::rrDropped},
      {0xA325, TRelayRoute::rrDropped},     {0xA32A, TRelayRoute::rrDropped},
      {0xA32F, TRelayRoute::rrDropped},     {0xA33A, TRelayRoute::rrDropped},
      {0xA33F, TRelayRoute::rrDropped},     {0xA344, TRelayRoute::rrDropped},
      {0xA348, TRelayRoute::rrDropped},
  };
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  const uint32_t poster = 4242;  // no link has this thread id
  for (const RouteCase& c : cases) {
    ASSERT_TRUE(platform::PostThreadMessage(manager->ThreadID(), c.Msg, poster, 7));
  }
  // The manager relays in order: once both markers are through, so is the table.
  ASSERT_TRUE(platform::PostThreadMessage(manager->ThreadID(), 0xA300, poster, 999));
  ASSERT_TRUE(platform::PostThreadMessage(manager->ThreadID(), 0xA002, poster, 999));
  ASSERT_TRUE(owner.WaitThread([](const platform::ThreadMessage& m) { return m.lParam == 999; }));
  ASSERT_TRUE(owner.WaitWindow([](const platform::ThreadMessage& m) { return m.lParam == 999; }));

  const auto window = owner.WindowReceived();
  const auto thread = owner.thread().Received();
  for (const RouteCase& c : cases) {
    const auto count = [&](const std::vector<platform::ThreadMessage>& list, intptr_t lParam) {
      return std::count_if(list.begin(), list.end(), [&](const platform::ThreadMessage& m) {
        return m.message == c.Msg && m.wParam == 0 && m.lParam == lParam;
      });
    };
    SCOPED_TRACE(testing::Message() << std::hex << c.Msg);
    EXPECT_EQ(count(window, 7), c.Route == TRelayRoute::rrOwnerWindow ? 1 : 0);
    EXPECT_EQ(count(thread, 7), c.Route == TRelayRoute::rrOwnerThread ? 1 : 0);
    EXPECT_EQ(count(thread, poster), c.Route == TRelayRoute::rrRequestLink ? 1 : 0);
  }
}

TEST_F(CommunicationManager, WithoutAnOwnerThreadRelayedThreadNotificationsAreDropped) {
  FakeSiteManager owner;
  TCommunicationManager manager;
  manager.SetOwnerHandle(owner.window());
  manager.Start();
  ASSERT_TRUE(platform::PostThreadMessage(manager.ThreadID(), 0xA015, 1, 5));
  ASSERT_TRUE(platform::PostThreadMessage(manager.ThreadID(), 0xA002, 1, 999));
  ASSERT_TRUE(owner.WaitWindow([](const platform::ThreadMessage& m) { return m.lParam == 999; }));
  EXPECT_TRUE(owner.thread().Received().empty());
}

// A request link pushes the simulated panel's connection steps one at a time, then two
// requests at once: every completion is announced to the site manager's thread once, with
// the site and the request link's thread id, and PopResult gives the answers in order.
TEST_F(CommunicationManager, ARequestLinkAnnouncesEachAnswerOnceWithItsSiteAndThreadId) {
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  PanelSim sim;
  uint16_t port = 0;
  std::string error;
  ASSERT_TRUE(sim.ListenTcp(&port, "127.0.0.1", &error)) << error;
  SiteUnderTest s("TOtherPanel", 0, 0, "request");
  uint32_t link = 0;
  ASSERT_EQ(manager->CreateComLinkEx(s.site.get(), link), 0);
  ASSERT_NE(link, 0u);

  const auto isResult = [&](const platform::ThreadMessage& m) {
    return m.message == em::kRequestResult && m.wParam == s.Id() && m.lParam == static_cast<intptr_t>(link);
  };
  size_t announced = 0;
  const auto waitResults = [&](size_t total) {
    size_t from = 0, seen = 0;
    while (seen < total) {
      const long at = owner.thread().WaitForMatch(from, isResult);
      if (at < 0) return false;
      ++seen;
      from = static_cast<size_t>(at) + 1;
    }
    return true;
  };
  std::vector<std::unique_ptr<netmsg::TNXCustomMessage>> steps = peers::TcpLoginSteps(port);
  std::vector<uint32_t> numbers;
  for (size_t i = 0; i < steps.size(); ++i) {
    numbers.push_back(steps[i]->MsgNumber);
    netmsg::TNXMemoryStream request = StreamOf(*steps[i]);
    ASSERT_EQ(manager->PushRequest(s.site.get(), link, request, nullptr), 0);
    if (i + 2 < steps.size()) {
      // One at a time until the last two, which go together.
      ASSERT_TRUE(waitResults(++announced));
      netmsg::TNXMemoryStream answer;
      ASSERT_EQ(manager->PopResult(s.site.get(), link, answer), 0);
      std::unique_ptr<netmsg::TNXCustomMessage> reply;
      ASSERT_EQ(netmsg::StreamToMessage(reply, &answer), 0);
      EXPECT_EQ(reply->MsgNumber, numbers[i]);
    }
  }
  announced += 2;
  ASSERT_TRUE(waitResults(announced));
  for (size_t i = steps.size() - 2; i < steps.size(); ++i) {
    netmsg::TNXMemoryStream answer;
    ASSERT_EQ(manager->PopResult(s.site.get(), link, answer), 0);
    std::unique_ptr<netmsg::TNXCustomMessage> reply;
    ASSERT_EQ(netmsg::StreamToMessage(reply, &answer), 0);
    EXPECT_EQ(reply->MsgNumber, numbers[i]);
    EXPECT_GE(reply->ResultCode, 0) << reply->ClassName();
  }
  netmsg::TNXMemoryStream none;
  EXPECT_EQ(manager->PopResult(s.site.get(), link, none), E_FAIL);
  EXPECT_TRUE(sim.LoggedIn());
  // Exactly one notice per result.
  const auto all = owner.thread().Received();
  EXPECT_EQ(static_cast<size_t>(std::count_if(all.begin(), all.end(), isResult)), announced);

  EXPECT_EQ(manager->DestroyComLinkEx(s.site.get(), link), 0);
  EXPECT_EQ(manager->DestroyComLinkEx(s.site.get(), link), E_FAIL);
  EXPECT_EQ(manager->PopResult(s.site.get(), link, none), E_FAIL);
  EXPECT_TRUE(WaitClosingFreed(*manager));
}

// A request link with a registered window reports the progress of a request pushed with a
// progress item: wParam 3 in the low byte and the item's tag in the high word.
TEST_F(CommunicationManager, ARequestLinkReportsTheProgressOfARequestToItsWindow) {
  FakeSiteManager owner;
  auto manager = StartedManager(owner);
  SiteUnderTest s("TOtherPanel", 0, 0, "progress");
  uint32_t link = 0;
  ASSERT_EQ(manager->CreateComLinkEx(s.site.get(), link), 0);
  ASSERT_EQ(manager->RegisterWindowEx(s.site.get(), link, 0, 1), E_FAIL);
  ASSERT_EQ(manager->RegisterWindowEx(s.site.get(), link, owner.window(), 1), 0);

  netmsg::TNXConfigPanelMessage config;
  config.HeartBeatTimeout = 0;
  TComProgItem item;
  item.MsgNumber = config.MsgNumber;
  item.Tag = 0x0321;
  netmsg::TNXMemoryStream progress;
  item.SaveToStream(progress);
  netmsg::TNXMemoryStream request = StreamOf(config);
  ASSERT_EQ(manager->PushRequest(s.site.get(), link, request, &progress), 0);
  const uintptr_t wParam = 3u | (0x0321u << 16);
  ASSERT_TRUE(owner.WaitWindow([&](const platform::ThreadMessage& m) {
    return m.message == em::kWindowJobDone && m.wParam == wParam && m.lParam == 0;
  }));
  netmsg::TNXMemoryStream list;
  ASSERT_EQ(manager->GetProgressEx(s.site.get(), link, 0, list, 0), 0);
  TComProgList back;
  back.LoadFromStream(list);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.First()->Status, TComProgItemStatus::cpisDone);
  EXPECT_EQ(manager->DestroyComLinkEx(s.site.get(), link), 0);
}

}  // namespace comm::communication_manager_test
