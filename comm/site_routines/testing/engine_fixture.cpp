/*
 * Runs one communication manager for the whole test program, started and closed by a gtest global
 * environment. Messages sent to the registered window target are appended to one mutex-guarded
 * log. A test takes a mark, triggers work and then waits for a matching entry from that mark on,
 * so a message that arrives before the wait begins is still found. SiteUnderTest assembles an
 * account, panel and site, and ConnectAndLogIn takes that site through link creation,
 * identification and login, in that order.
 */
#include "comm/site_routines/testing/engine_fixture.h"

#include <algorithm>
#include <mutex>

#include "comm/events/event_list.h"
#include "comm/jobs/com_progress.h"
#include "comm/link/engine_messages.h"
#include "comm/manager/com_prog.h"
#include "comm/window_target/window_target.h"
#include "monitoring/model/monitoring.h"
#include "monitoring/model/testing/test_decoder.h"
#include "netmsg/message_units.h"
#include "panel/panel_factory.h"
#include "tools/peers/panel_sim.h"

namespace comm::engine_fixture {

namespace {

// Stand-ins under the families' names: the manager picks a site's status decoder by them.
class TWQ1550Panel : public panel::THalvion_Panel {
  NX_CLASS(TWQ1550Panel, panel::THalvion_Panel)
};
class TOtherPanel : public panel::THalvion_Panel {
  NX_CLASS(TOtherPanel, panel::THalvion_Panel)
};
class THNPMonitoringWQ1550Class : public monitoring::THNPMonitoringTest {
  NX_CLASS(THNPMonitoringWQ1550Class, monitoring::THNPMonitoringTest)
};

// The window messages the manager relays, recorded.
struct WindowRecord {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<platform::ThreadMessage> received;
};

// The log only grows during the run, so an index taken as a mark keeps pointing at the same
// message in later tests.
WindowRecord& Window() {
  static WindowRecord record;
  return record;
}

TWindowHandle gWindow = 0;
std::unique_ptr<RecordingSiteManager> gSiteManager;

}  // namespace

NX_DEFINE_CLASS(TWQ1550Panel)
NX_DEFINE_CLASS(TOtherPanel)
NX_DEFINE_CLASS(THNPMonitoringWQ1550Class)

RecordingSiteManager::RecordingSiteManager() = default;
RecordingSiteManager::~RecordingSiteManager() = default;

// The thread is a function-local static, so it is created on first use and outlives gSiteManager,
// which StopEngine frees.
platform::test_support::OwnerThread& RecordingSiteManager::thread() {
  static platform::test_support::OwnerThread owner;
  return owner;
}

size_t RecordingSiteManager::WindowMark() {
  WindowRecord& w = Window();
  std::lock_guard guard(w.lock);
  return w.received.size();
}

std::vector<platform::ThreadMessage> RecordingSiteManager::WindowMessages(size_t from) {
  WindowRecord& w = Window();
  std::lock_guard guard(w.lock);
  // A mark beyond the end would form an invalid iterator below. With 5 messages logged, from = 3
  // gives entries 3 and 4, and from = 5 gives an empty list.
  if (from >= w.received.size()) return {};
  return {w.received.begin() + static_cast<std::ptrdiff_t>(from), w.received.end()};
}

bool RecordingSiteManager::WaitWindow(size_t from,
                                      const std::function<bool(const platform::ThreadMessage&)>& match) {
  WindowRecord& w = Window();
  std::unique_lock lock(w.lock);
  // The predicate is tested before the first sleep and runs with the lock held. So match must not
  // call WindowMark or WindowMessages, which take the same non-recursive mutex. The size test
  // comes first to keep begin() + from within the log.
  const bool seen = w.arrived.wait_for(lock, std::chrono::seconds(60), [&] {
    return w.received.size() > from && std::any_of(w.received.begin() + static_cast<std::ptrdiff_t>(from),
                                                   w.received.end(), match);
  });
  EXPECT_TRUE(seen) << "the awaited window message did not come";
  return seen;
}

// Unlike WaitWindow, this consumes: with cursor 4 and the first match at index 6, the cursor
// becomes 7, and entries 4 and 5 are passed over for good. On a timeout both cursor and out stay
// unchanged.
bool RecordingSiteManager::NextWindow(size_t& cursor,
                                      const std::function<bool(const platform::ThreadMessage&)>& match,
                                      platform::ThreadMessage& out) {
  WindowRecord& w = Window();
  std::unique_lock lock(w.lock);
  size_t found = 0;
  const bool seen = w.arrived.wait_for(lock, std::chrono::seconds(60), [&] {
    for (size_t i = cursor; i < w.received.size(); ++i) {
      if (match(w.received[i])) {
        found = i;
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(seen) << "the awaited window message did not come";
  if (!seen) return false;
  out = w.received[found];
  cursor = found + 1;
  return true;
}

// The call is counted even if no site holds the panel. A null Panel closes nothing, although a
// site without a panel would compare equal to it. Clearing the created flag keeps the
// SiteUnderTest destructor from destroying the link a second time.
void RecordingSiteManager::NXDestroyComLink(panel::THalvion_Panel* Panel) {
  ++destroyed;
  for (TSite* site : sites_) {
    if (site->Panel() == Panel && Panel) {
      GetCommunicationManager()->DestroyComLink(site);
      site->SetComLinkCreated(false);
    }
  }
}

// Valid only between StartEngine and StopEngine, because the pointer is null outside them.
RecordingSiteManager& SiteManager() { return *gSiteManager; }

void StartEngine() {
  netmsg::RegisterNetmsgUnits();
  RegisterCommEventClasses();
  progress::RegisterComProgressClasses();
  monitoring::RegisterMonitoringClasses();
  monitoring::RegisterTestDecoder();
  RegisterComProgClasses();
  RegisterSiteClasses();
  for (const netmsg::TClassInfo* info : {&TWQ1550Panel::StaticClassInfo(), &TOtherPanel::StaticClassInfo(),
                                         &THNPMonitoringWQ1550Class::StaticClassInfo()}) {
    netmsg::RegisterClass(*info);
  }
  gSiteManager = std::make_unique<RecordingSiteManager>();
  RegisterSiteManager(gSiteManager.get());
  gWindow = RegisterWindowTarget([](uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
    WindowRecord& w = Window();
    {
      // The inner scope releases the lock before the notification, so a woken waiter can take it
      // at once.
      std::lock_guard guard(w.lock);
      w.received.push_back({Msg, WParam, LParam});
    }
    w.arrived.notify_all();
    return true;
  });
  TCommunicationManager* manager = GetCommunicationManager();
  manager->SetLibraryPath("./");
  // The two destinations are set before Start. Link steps are awaited at this window, while the
  // protocol driver reads job results from the owner thread set next.
  manager->SetOwnerHandle(gWindow);
  manager->SetOwnerThreadID(gSiteManager->thread().id());
  manager->Start();
}

// The manager closes first, while its window and site manager still exist. The registration is
// cleared before the object is freed, so no dangling pointer stays registered.
void StopEngine() {
  GetCommunicationManager()->Close();
  UnregisterWindowTarget(gWindow);
  RegisterSiteManager(nullptr);
  gSiteManager.reset();
}

SiteUnderTest::SiteUnderTest(const std::string& panelClass, uint32_t product, const std::string& name) {
  info.ProductID = product;
  info.Name = name;
  info.SerialNo = "SN-" + name;
  panel::TPanelPtr<panel::THalvion_Panel> made = panel::CreatePanelOfClass(panelClass);
  EXPECT_TRUE(made) << panelClass;
  if (made) {
    made->SetProductID(product);
    info.LinkedObject = made.release();  // the site owns it from here
  }
  site = std::make_unique<TSite>();
  // The site gets its panel only through the account, so info.LinkedObject has to be filled before
  // the calls to Panel() below.
  site->SetAccount(&account);
  site->SetBaseSiteManager(std::make_unique<TBaseSiteManager>());
  site->BaseSiteManager()->SetPanel(site->Panel());
  SiteManager().AddSite(site.get());
}

SiteUnderTest::~SiteUnderTest() {
  // Removed from the list first, so that NXDestroyComLink can no longer reach a site that is going
  // away.
  SiteManager().RemoveSite(site.get());
  if (site && site->ComLinkCreated()) GetCommunicationManager()->DestroyComLink(site.get());
}

bool WaitStep(SiteUnderTest& s, int32_t code, size_t from) {
  return SiteManager().WaitWindow(from, [&](const platform::ThreadMessage& m) {
    return m.message == engine_messages::kLinkStep && m.wParam == s.Id() && m.lParam == code;
  });
}

void ConnectAndLogIn(SiteUnderTest& s, uint16_t port) {
  TCommunicationManager* manager = GetCommunicationManager();
  // Marked before the link exists, so that a step reported quickly is not missed. Both waits below
  // can share the mark, since each looks for its own step code.
  const size_t from = SiteManager().WindowMark();
  ASSERT_EQ(manager->CreateComLink(s.site.get()), 0);
  // Set as soon as the link exists: if a later assertion returns early, the site's destructor
  // still closes the link.
  s.site->SetComLinkCreated(true);
  progress::THNPConnection sequence;
  for (auto& step : peers::TcpLoginSteps(port)) sequence.Batch.InMsgList.Add(std::move(step));
  netmsg::TNXMemoryStream stream;
  sequence.SaveToStream(stream);
  ASSERT_EQ(manager->Connect(s.site.get(), stream, 1), 0);
  ASSERT_TRUE(WaitStep(s, engine_messages::step::kIdentifyDone, from));
  ASSERT_EQ(manager->ContinueConnectionLogin(s.site.get()), 0);
  ASSERT_TRUE(WaitStep(s, engine_messages::step::kLoginDone, from));
}

namespace {

// A test program that links this fixture runs the engine for its whole run.
class Engine : public ::testing::Environment {
 public:
  void SetUp() override { StartEngine(); }
  void TearDown() override { StopEngine(); }
};

// gtest owns the environment.
const ::testing::Environment* const gEngine = ::testing::AddGlobalTestEnvironment(new Engine);

}  // namespace

}  // namespace comm::engine_fixture
