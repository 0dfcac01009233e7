// The site manager against the real communication manager: relayed thread messages handed to
// the main thread one per pass, the thread-message and window tables, the ticks, the boxes,
// the events' raise helper and the orderly stop.
#include "sites/manager/site_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "comm/link/engine_messages.h"
#include "foundation/app_message.h"
#include "foundation/helpers.h"
#include "platform/main_loop.h"

namespace sites::site_manager_test {

namespace em = comm::engine_messages;

// An upper bound in milliseconds for each wait in these tests. A wait returns as soon as its
// condition holds, so the length matters just when something fails to arrive.
constexpr uint32_t kGuardMs = 60000;
// The thread's times are relative, negative and counted in 100 ns units: 36'000'000'000 /
// 10'000'000 = 3600 seconds, and the -10'000 used further down is one millisecond.
constexpr int64_t kNever = -36'000'000'000;  // an hour: a tick that does not come in a test

// The test's main thread: the platform's loop, telling when a hand-over waits and when one
// has run.
class TTestMainThread : public receiver::TMainThread {
 public:
  // Keeps working on the caller's loop, so the loop must outlive this object; the fixture declares
  // Loop before MainThread for that reason.
  explicit TTestMainThread(platform::MainLoop& loop) : FInner(loop) {}
  void Post(std::function<void()> task) override { FInner.Post(std::move(task)); }
  bool Synchronize(std::function<void()> task) override {
    // Set before the call that blocks. A test that waits for this event stands on the main thread
    // with its loop not running, so the hand-over cannot be served yet; an event set after the
    // inner call would never reach that test.
    HandOverWaiting.Set();
    // A guard object rather than code after the call: its destructor runs once the return value
    // has been computed, and also when the inner call throws, so a hand-over is counted however it
    // ends.
    struct TDone {
      TTestMainThread& Owner;
      ~TDone() {
        // Counted first, woken second. The wake makes the loop look at its condition again; in the
        // other order it could read the old count and sleep on with nothing left to wake it.
        ++Owner.HandOversDone;
        Owner.FInner.Wake();
      }
    } done{*this};
    return FInner.Synchronize(std::move(task));
  }
  void RefuseHandOvers() override { FInner.RefuseHandOvers(); }
  bool ProcessUntil(const std::function<bool()>& done, uint32_t timeoutMs) override {
    return FInner.ProcessUntil(done, timeoutMs);
  }
  void Wake() override { FInner.Wake(); }
  void SetTimerHandler(receiver::TModuleTimer t, std::function<void()> h) override {
    FInner.SetTimerHandler(t, std::move(h));
  }
  void SetTimer(receiver::TModuleTimer t, uint64_t ms, bool on) override { FInner.SetTimer(t, ms, on); }
  bool TimerEnabled(receiver::TModuleTimer t) const override { return FInner.TimerEnabled(t); }

  // A test that wants to catch a particular hand-over resets the event first, because any earlier
  // hand-over has already set it.
  platform::Event HandOverWaiting{true, false};
  // Atomic because the thread that calls Synchronize increments it while the main thread reads it
  // in its wait conditions.
  std::atomic<int> HandOversDone{0};

 private:
  receiver::TLoopMainThread FInner;
};

// One handler call as it was seen. The message is held by value, so a test can look at it after
// the dispatch has returned; Site is null for the window handlers, which are given none.
struct TCall {
  std::string Handler;
  comm::TSite* Site;
  TSMMessage Msg;
  bool OnMainThread;
};

// Records every handler of both tables (then runs the site manager's own) and the ticks.
class TRecordingSiteManager : public TSiteManager {
 public:
  using TSiteManager::TSiteManager;

  std::vector<TCall> Calls;  // main thread only
  int PanelTicks = 0;
  int ScheduleRuns = 0;
  std::vector<std::pair<std::string, comm::TSMDisconnectionSequence>> Operations;

  // Good for one call: the recording handler swaps it back to false as it reads it, so the message
  // after the failing one runs normally.
  bool ThrowOnNextCall = false;

// Builds one override per handler name, with #H giving the text the tests compare. The call is
// recorded before the throw, so a failing handler still shows in Calls. The thread handlers go on
// to the base class afterwards; the window handlers' macro further down records and stops there.
#define RECORD_THREAD_HANDLER(H)                                                          \
  void H(comm::TSite* Site, const TSMMessage& Msg) override {                             \
    Calls.push_back({#H, Site, Msg, std::this_thread::get_id() == FMainId});              \
    if (std::exchange(ThrowOnNextCall, false)) throw std::runtime_error("handler failed"); \
    TSiteManager::H(Site, Msg);                                                           \
  }
  // The handler list comes from the site manager's own macro, so a handler added to that table is
  // recorded here without a change to this class.
  SITES_SM_THREAD_HANDLERS(RECORD_THREAD_HANDLER)
#undef RECORD_THREAD_HANDLER
#define RECORD_WINDOW_HANDLER(H)                                                          \
  void H(const TSMMessage& Msg) override {                                                \
    Calls.push_back({#H, nullptr, Msg, std::this_thread::get_id() == FMainId});           \
  }
  SITES_SM_WINDOW_HANDLERS(RECORD_WINDOW_HANDLER)
#undef RECORD_WINDOW_HANDLER

  void TickPanelTime() override { ++PanelTicks; }
  // Counts and does not call the base class, so no schedule is really run; the tests check when
  // the site manager decides to run them.
  void RunDueSchedules() override { ++ScheduleRuns; }
  // The two operations a library error can start are replaced by a record and a success code, so
  // no link to a panel is needed. A cancel has no sequence, hence the empty value beside its name.
  foundation::HRESULT NXCancelAllMessages(comm::TPanelInfo*) override {
    Operations.push_back({"NXCancelAllMessages", {}});
    return 0;
  }
  foundation::HRESULT NXDisconnect(comm::TPanelInfo*, comm::TSMDisconnectionSequence Sequence) override {
    Operations.push_back({"NXDisconnect", Sequence});
    return 0;
  }

 private:
  // The thread that constructs the manager counts as the main thread. The fixture constructs it on
  // the test's own thread, the one that also runs the loop.
  const std::thread::id FMainId = std::this_thread::get_id();
};

struct TBox {
  std::string Msg, Caption;
  foundation::TMsgDlgType Type;
  bool SemaphoreFree;  // the hand-over semaphore could be taken while the box showed
};

// Holds a site manager on a real communication manager and a real loop. A test calls Make first,
// then posts messages and lets Process run the loop until it sees the effect. Nothing reaches the
// main thread between those calls unless the test dispatches it itself.
class SiteManager : public ::testing::Test {
 protected:
  void SetUp() override {
    comm::RegisterSiteClasses();
    // Stands in for the operator's message box: it notes the box and answers OK at once, so no
    // test waits for a click. It captures the fixture, which is why TearDown has to remove it.
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string& Caption,
                                         foundation::TMsgDlgType Type, const std::vector<foundation::TMsgDlgBtn>&,
                                         const std::vector<std::string>&) {
      // Within a hand-over the semaphore would stay taken until the box closed.
      const bool free = foundation::CommonSemaphore.Acquire(kGuardMs);
      // Given back at once: the hook needs to know whether the semaphore was free and must not
      // hold up the next hand-over itself.
      if (free) foundation::CommonSemaphore.Release();
      std::lock_guard guard(FBoxLock);
      Boxes.push_back({Msg, Caption, Type, free});
      return foundation::mrOk;
    });
  }
  void TearDown() override {
    // The site manager goes first, while the loop, the communication manager and the accounts it
    // uses still exist and while a box shown during the stop still lands in the hook.
    SM.reset();
    foundation::SetAppMessageHook({});
  }

  // Separate from SetUp so that a test can choose its ticks: the first time drives the panel tick,
  // the second the schedule tick. With both at an hour, the hand-overs a test counts come from its
  // own messages alone.
  void Make(TSMThreadTimes Times = {kNever, kNever}) {
    TSiteManagerParams params;
    params.MainThread = &MainThread;
    params.CommunicationManager = &Manager;
    params.LibraryPath = "./";
    params.Times = Times;
    SM = std::make_unique<TRecordingSiteManager>(params);
  }
  // An open site with an account of that number.
  comm::TSite* AddSite(int32_t ItemNo) {
    // The site is given a bare pointer to the account, so the fixture keeps the account in
    // Accounts while the site itself moves into the manager's list. The returned pointer is taken
    // before that move and is valid as long as the site stays in the list.
    auto account = std::make_unique<comm::TAccount>();
    account->ItemNo = ItemNo;
    auto site = std::make_unique<comm::TSite>();
    site->SetAccount(account.get());
    comm::TSite* raw = site.get();
    Accounts.push_back(std::move(account));
    SM->Sites().Add(std::move(site));
    return raw;
  }
  // Runs the loop on the test's thread, so hand-overs and posted tasks execute inside this call.
  // The condition is evaluated on that thread too and may read Calls without a lock.
  bool Process(const std::function<bool()>& done) { return MainThread.ProcessUntil(done, kGuardMs); }
  size_t BoxCount() {
    std::lock_guard guard(FBoxLock);
    return Boxes.size();
  }

  // The order of these members matters: they are destroyed from the last to the first, so the loop
  // outlives the main thread built on it, and the accounts outlive the site manager.
  platform::MainLoop Loop;
  TTestMainThread MainThread{Loop};
  comm::TCommunicationManager Manager;
  std::vector<std::unique_ptr<comm::TAccount>> Accounts;  // outlive the sites
  std::unique_ptr<TRecordingSiteManager> SM;
  std::vector<TBox> Boxes;

 private:
  std::mutex FBoxLock;
};

// ---- The thread.

TEST_F(SiteManager, RelayedMessagesAreHandedOverOnePerPassInOrderAndAClosedSitesMessageIsDropped) {
  Make();
  // Constructing the manager is enough to make it the one the engine finds.
  EXPECT_EQ(&comm::GetSiteManager(), SM.get());
  comm::TSite* site = AddSite(7);
  uint32_t requestLink = 0;
  ASSERT_EQ(Manager.CreateComLinkEx(site, requestLink), 0);

  // Two results of the site's request link, relayed back to back with the site (and the
  // request link's thread id in lParam).
  ASSERT_TRUE(platform::PostThreadMessage(Manager.ThreadID(), em::kRequestResult, requestLink, 11));
  // Both go to the communication manager's thread, not to the site manager's, to cover the whole
  // path: link message, relay to the site manager's thread, hand-over, handler. The values 11 and
  // 12 are not what the handler gets in lParam, as the loop below checks.
  ASSERT_TRUE(platform::PostThreadMessage(Manager.ThreadID(), em::kRequestUnrequested, requestLink, 12));
  // Waits for the hand-overs and not for the calls: two calls made within a single hand-over would
  // leave the count at 1 and fail here.
  ASSERT_TRUE(Process([&] { return MainThread.HandOversDone.load() == 2; }));
  ASSERT_EQ(SM->Calls.size(), 2u);
  EXPECT_EQ(SM->Calls[0].Handler, "NXHandleMsgCompleted");
  EXPECT_EQ(SM->Calls[1].Handler, "NXHandleMsgUnrequested");
  for (const TCall& call : SM->Calls) {
    EXPECT_EQ(call.Site, site);
    EXPECT_EQ(call.Msg.lParam, static_cast<intptr_t>(requestLink));
    EXPECT_TRUE(call.OnMainThread);
  }
  EXPECT_EQ(MainThread.HandOversDone.load(), 2);  // one message per pass

  // A result waits for its hand-over while its site closes: no handler sees it.
  MainThread.HandOverWaiting.Reset();
  ASSERT_TRUE(platform::PostThreadMessage(Manager.ThreadID(), em::kRequestResult, requestLink, 13));
  // The loop does not run during this wait, so the message stays pending and the site can be taken
  // out before its hand-over is served.
  ASSERT_TRUE(MainThread.HandOverWaiting.Wait(kGuardMs));
  // Extract hands the site over to the test instead of destroying it, so the pointer in the
  // pending message still points to a live object. What stops the handler is that the site is no
  // longer in the list.
  std::unique_ptr<comm::TSite> closed = SM->Sites().Extract(site);
  // The third hand-over does take place, yet the calls stay at two: the site is looked up on the
  // main thread at the time of the hand-over, not when the message was posted.
  ASSERT_TRUE(Process([&] { return MainThread.HandOversDone.load() == 3; }));
  EXPECT_EQ(SM->Calls.size(), 2u);
  // The link still refers to the site, so it is destroyed before the local owner of the site goes
  // out of scope.
  EXPECT_EQ(Manager.DestroyComLinkEx(closed.get(), requestLink), 0);
}

TEST_F(SiteManager, AHandlerThatFailsIsLoggedAndTheNextMessageIsStillHandedOver) {
  Make();
  SM->ThrowOnNextCall = true;
  // Posted straight to the site manager's thread and with 0 for the site, because a finished job
  // belongs to no site; the two values 1 and 2 tell the messages apart.
  ASSERT_TRUE(platform::PostThreadMessage(SM->ThreadID(), em::kLinkModuleJobDone, 0, 1));
  ASSERT_TRUE(platform::PostThreadMessage(SM->ThreadID(), em::kLinkModuleJobDone, 0, 2));
  ASSERT_TRUE(Process([&] { return MainThread.HandOversDone.load() == 2; }));
  // The failing call is among the two, since it is recorded before it throws.
  ASSERT_EQ(SM->Calls.size(), 2u);
  EXPECT_EQ(SM->Calls[1].Handler, "HandleJobDone");
  EXPECT_EQ(SM->Calls[1].Msg.lParam, 2);
}

TEST_F(SiteManager, TheScheduleTickRunsTheDueSchedulesOnlyWhileAnOperatorIsLoggedIn) {
  Make({kNever, -10'000});  // the schedule tick every millisecond
  // A negative operator id means nobody is logged in, which is how a new site manager starts.
  ASSERT_LT(SM->Operator().OperatorID, 0);
  // Three hand-overs show that the ticks do arrive; without them a count of zero schedule runs
  // would prove nothing.
  ASSERT_TRUE(Process([&] { return MainThread.HandOversDone.load() >= 3; }));
  EXPECT_EQ(SM->ScheduleRuns, 0);

  TOperator loggedIn;
  loggedIn.OperatorID = 4;
  SM->SetOperator(loggedIn);
  // Two runs are asked for because a timer that fires once and is not armed again would still give
  // the first.
  ASSERT_TRUE(Process([&] { return SM->ScheduleRuns >= 2; }));  // and it re-armed itself
  EXPECT_EQ(SM->PanelTicks, 0);

  SM->SetExiting(true);
  const int runs = SM->ScheduleRuns;
  // A hand-over that has already run may be counted just after this read. Waiting for three more
  // makes sure that at least some of them began after the manager was told it is exiting.
  const int passes = MainThread.HandOversDone.load();
  ASSERT_TRUE(Process([&] { return MainThread.HandOversDone.load() >= passes + 3; }));
  EXPECT_EQ(SM->ScheduleRuns, runs);
}

TEST_F(SiteManager, ThePanelTimeTickRunsEveryPassOfItsTimer) {
  // The two times are swapped against the schedule test: the panel tick every millisecond, the
  // schedule tick out of reach.
  Make({-10'000, kNever});
  ASSERT_TRUE(Process([&] { return SM->PanelTicks >= 3; }));
  EXPECT_EQ(SM->ScheduleRuns, 0);
}

// ---- The thread-message table.

enum class TSiteArg { Present, Closed, None };
// One message and what should come of it. Present is a site in the manager's list, Closed a real
// site that is not in it, None a null pointer.
struct TDispatchCase {
  uint32_t Msg;
  intptr_t LParam;
  TSiteArg Site;
  const char* Handler;  // empty: no handler runs
};

// Calls the dispatcher directly, so neither thread nor loop takes part. The message 0xA003 shows
// the rule in three rows: the open site gets its handler, the closed and the missing one get none.
// Messages such as 0xA101, 0xA200 or 0xA340 have no site and reach their handler with null.
TEST_F(SiteManager, EachThreadMessageReachesItsHandlerOnlyWhileItsSiteIsOpen) {
  const TDispatchCase cases[] = {
      {0xA003, 5, TSiteArg::Present, "HandleStatusChanged"},
      {0xA003, 5, TSiteArg::Closed, ""},
      {0xA003, 5, TSiteArg::None, ""},
      {0xA004, 2, TSiteArg::Present, ""},  // virtual inputs: ignored
      {0xA005, 1, TSiteArg::Present, "HandleStatusChanged"},
      {0xA006, 1, TSiteArg::Present, ""},
      {0xA00B, 3, TSiteArg::Present, "HandleStatusChanged"},
      {0xA00F, 1, TSiteArg::Present, "HandleStatusChanged"},
      {0xA010, 4, TSiteArg::Present, "HandleModuleStatusChanged"},
      {0xA011, 4, TSiteArg::Present, "HandleModuleProgress"},
      {0xA012, 4, TSiteArg::Present, "HandleNewModuleDetected"},
      {0xA013, 4, TSiteArg::Closed, ""},
      {0xA014, 0, TSiteArg::Present, "HandleModuleListUploadFinished"},
      {0xA015, 3, TSiteArg::Present, "HandleLiveEvents"},
      {0xA016, 0, TSiteArg::Present, "HandleBufferedEventsReady"},
      {0xA019, 9, TSiteArg::Present, "HandlePacketRetry"},
      {0xA01B, 1, TSiteArg::Present, "HandleNotification"},
      {0xA01D, 7, TSiteArg::Present, "HandleStatusChanged"},
      {0xA01E, 0, TSiteArg::Present, "HandleConnectionCompleted"},
      {0xA01F, 6, TSiteArg::Present, "HandleIgnoredEvents"},
      {0xA021, 4, TSiteArg::Present, "HandleModuleProgrammingReset"},
      {0xA022, 1, TSiteArg::Present, "HandleStatusChanged"},
      {0xA023, 1, TSiteArg::Present, ""},  // extended outputs: ignored
      {0xA027, 0, TSiteArg::Present, "HandleStatusChanged"},
      {0xA101, 0, TSiteArg::None, "HandleLocateIPModuleResult"},
      {0xA104, 0, TSiteArg::None, "HandleLocaraRegisterResult"},
      {0xA107, 2, TSiteArg::Present, "HandleWebPageDisconnect"},
      {0xA200, 2, TSiteArg::None, "HandleLibraryCallFailed"},
      {0xA300, 8, TSiteArg::Present, "HandleBatchCompleted"},
      {0xA30D, 0, TSiteArg::Present, "HandleZoneRAMStatus"},
      {0xA316, 0, TSiteArg::Present, "HandleRAMStatusDone"},
      {0xA31C, 0, TSiteArg::Present, "HandleTokenReleasing"},
      {0xA324, 4, TSiteArg::Present, "HandleModuleProgrammingFailed"},
      {0xA325, 4, TSiteArg::Present, ""},
      {0xA339, 0, TSiteArg::Present, "HandleWriteBlockCountersAcknowledged"},
      {0xA340, 77, TSiteArg::None, "HandleJobDone"},
      {0xA341, 1, TSiteArg::Closed, ""},
      {0xA344, 3, TSiteArg::None, "NXHandleModemConnectionBatch"},
      {0xA345, 0, TSiteArg::Present, "HandleStatusChanged"},
      {0xA346, 5, TSiteArg::Closed, ""},
      {0xA348, 7, TSiteArg::None, "NXHandleModemConnectionBatchMsgInProcess"},
      {0xA349, 1, TSiteArg::Present, ""},  // the firmware-upgrade start's answer: ignored
      {0xA34A, 1, TSiteArg::Present, "HandleCancelFirmwareUpgradeResult"},
      {0xA34B, 2, TSiteArg::Present, "HandleStatusChanged"},
  };
  Make();
  comm::TSite* open = AddSite(1);
  // A live object whose address the manager does not know, so the row tests the search in the list
  // and not just a check for null.
  comm::TSite closed;  // never in Sites
  for (const TDispatchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Msg << " site " << static_cast<int>(c.Site));
    SM->Calls.clear();
    comm::TSite* site = c.Site == TSiteArg::Present ? open : c.Site == TSiteArg::Closed ? &closed : nullptr;
    // The site travels as a pointer in the message's second field, the same form in which the
    // relayed messages carry it.
    SM->DispatchMessage({c.Msg, reinterpret_cast<uintptr_t>(site), c.LParam});
    // An empty name means that no call may be recorded; the row ends here because the checks below
    // expect exactly one.
    if (*c.Handler == 0) {
      EXPECT_TRUE(SM->Calls.empty());
      continue;
    }
    ASSERT_EQ(SM->Calls.size(), 1u);
    EXPECT_EQ(SM->Calls[0].Handler, c.Handler);
    EXPECT_EQ(SM->Calls[0].Msg.lParam, c.LParam);
    EXPECT_EQ(SM->Calls[0].Site, c.Site == TSiteArg::Present ? open : nullptr);
  }
  // While the program closes nothing is dispatched.
  SM->Calls.clear();
  SM->SetExiting(true);
  // One message with an open site and one that needs no site. Both reach a handler in the table
  // above, so the exiting flag alone keeps them back here.
  SM->DispatchMessage({0xA003, reinterpret_cast<uintptr_t>(open), 1});
  SM->DispatchMessage({0xA340, 0, 1});
  EXPECT_TRUE(SM->Calls.empty());
}

// ---- The hidden window.

TEST_F(SiteManager, TheHiddenWindowTakesTheRelayedWindowMessagesOnTheMainThread) {
  struct TWindowCase {
    uint32_t Msg;
    const char* Handler;
  };
  const TWindowCase cases[] = {
      {0xA002, "HandleConnectionStep"}, {0xA017, "HandleTxRxActivity"}, {0xA018, "HandleTxRxActivity"},
      {0xA301, "HandleJobProgress"},    {0xA307, "HandleJobProgress"},  {0xA343, "HandleJobProgress"},
      {0xA337, "HandleHeartBeatMessage"}, {0xA308, ""},
  };
  Make();
  for (const TWindowCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Msg);
    SM->Calls.clear();
    // The window as the engine posts to it; the marker after it tells when it has been taken.
    ASSERT_TRUE(comm::PostWindowMessage(SM->WindowHandle(), c.Msg, 0, 3));
    // Window messages are taken in the order they were posted, so once the marker is recorded the
    // case's message has been dealt with. Without it the row for 0xA308, which reaches no handler,
    // would have nothing to wait for.
    ASSERT_TRUE(comm::PostWindowMessage(SM->WindowHandle(), 0xA337, 0, 999));
    ASSERT_TRUE(Process([&] { return !SM->Calls.empty() && SM->Calls.back().Msg.lParam == 999; }));
    // Takes the marker off again and leaves the case's own call. In the row that uses the marker's
    // message itself, the values 3 and 999 keep the two apart.
    SM->Calls.pop_back();
    if (*c.Handler == 0) {
      EXPECT_TRUE(SM->Calls.empty());
      continue;
    }
    ASSERT_EQ(SM->Calls.size(), 1u);
    EXPECT_EQ(SM->Calls[0].Handler, c.Handler);
    EXPECT_TRUE(SM->Calls[0].OnMainThread);
  }
  // Through the communication manager: a link's step reaches the window.
  SM->Calls.clear();
  // The step goes in at the communication manager and comes out at the window with its lParam
  // unchanged. The number 4242 belongs to no link created here.
  ASSERT_TRUE(platform::PostThreadMessage(Manager.ThreadID(), em::kLinkStep, 4242, em::step::kSocketPushed));
  ASSERT_TRUE(Process([&] { return !SM->Calls.empty(); }));
  EXPECT_EQ(SM->Calls[0].Handler, "HandleConnectionStep");
  EXPECT_EQ(SM->Calls[0].Msg.lParam, em::step::kSocketPushed);
}

// ---- The boxes.

TEST_F(SiteManager, ALibraryCallFailureShowsItsBoxAfterTheHandOver) {
  Make();
  // A request link's failure comes without a site; an unknown call shows nothing.
  ASSERT_TRUE(platform::PostThreadMessage(Manager.ThreadID(), em::kLinkLibraryCallFailed, 4242, 8));
  // The unknown call, 8, is posted before this one. Should it show a box, that box would come
  // first and the text check on Boxes[0] would fail.
  ASSERT_TRUE(platform::PostThreadMessage(Manager.ThreadID(), em::kLinkLibraryCallFailed, 4242, em::kCallPush));
  ASSERT_TRUE(Process([&] { return BoxCount() == 1; }));
  EXPECT_EQ(Boxes[0].Caption, "Halvion Communicator");
  EXPECT_EQ(Boxes[0].Msg, "\"HalvionNetwork.dll\"\rCommand Failed: hn_manager_push");
  EXPECT_EQ(Boxes[0].Type, foundation::TMsgDlgType::mtError);
  // The operator's box holds no hand-over back (the driver's events go on being stored).
  EXPECT_TRUE(Boxes[0].SemaphoreFree);
}

// Each row dispatches one result code and checks three separate effects: the operation started,
// the box and the notification. The code 0x82000807 cancels and shows a box, 0x06000001
// disconnects and notifies, 0x06000002 does nothing at all.
TEST_F(SiteManager, ARequestLinkResultCancelsOrDisconnectsAndTells) {
  struct TResultCase {
    uint32_t Code;
    const char* Operation;
    bool Box;
    bool Notification;
  };
  const TResultCase cases[] = {
      {0x82000807u, "NXCancelAllMessages", true, false},
      {0x06000001u, "NXDisconnect", false, true},
      {0x06000002u, "", false, false},
  };
  Make();
  comm::TSite* site = AddSite(3);
  std::vector<std::pair<TSiteManager*, int32_t>> notified;
  SM->OnHNPNotification = [&](TSiteManager* Sender, int32_t MessageCenter) {
    notified.emplace_back(Sender, MessageCenter);
  };
  for (const TResultCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Code);
    SM->Operations.clear();
    notified.clear();
    Boxes.clear();
    // The dispatch runs on this thread, so the operation and the notification are already recorded
    // when it returns; the box is still waiting in the queue.
    SM->DispatchMessage({em::kLinkLibraryError, reinterpret_cast<uintptr_t>(site), static_cast<intptr_t>(c.Code)});
    // The box comes through the main thread's queue; the marker task after it says when.
    bool marker = false;
    // Posted after the dispatch, so it runs behind a box queued by it. This also makes the rows
    // that expect no box reliable, since an unexpected one would have shown by then.
    MainThread.Post([&] { marker = true; });
    ASSERT_TRUE(Process([&] { return marker; }));
    if (*c.Operation == 0) {
      EXPECT_TRUE(SM->Operations.empty());
    } else {
      ASSERT_EQ(SM->Operations.size(), 1u);
      EXPECT_EQ(SM->Operations[0].first, c.Operation);
      // The row that notifies is also the one that disconnects, so its recorded operation carries
      // a sequence to check; the cancel has none.
      if (c.Notification) {
        EXPECT_EQ(SM->Operations[0].second, comm::TSMDisconnectionSequence::csLogoutAndDisconnect);
      }
    }
    ASSERT_EQ(Boxes.size(), c.Box ? 1u : 0u);
    if (c.Box) {
      EXPECT_EQ(Boxes[0].Msg, "Command not supported.");
      EXPECT_EQ(Boxes[0].Caption, "Halvion Communicator");
    }
    ASSERT_EQ(notified.size(), c.Notification ? 1u : 0u);
    if (c.Notification) {
      EXPECT_EQ(notified[0].first, SM.get());
      EXPECT_EQ(notified[0].second, 0x06000001);
    }
  }
}

// The rows build on each other and must keep their order. The priority starts at 3, so setting 3
// shows nothing; 2 and 1 each show a box, and 3 then shows one because the value was 1. The first
// rows of the other switches pin their starting values in the same way.
TEST_F(SiteManager, ASwitchAnnouncesOnlyAChangedValueInADebugBox) {
  struct TSwitchCase {
    std::function<void(TSiteManager&)> Set;
    // Null and an empty text are different results: priority 1 does show a box, but with no text
    // in it.
    const char* Text;  // null: no box
  };
  const TSwitchCase cases[] = {
      {[](TSiteManager& s) { s.SetMSG_PRIORTY(3); }, nullptr},
      {[](TSiteManager& s) { s.SetMSG_PRIORTY(2); }, "Command Priority is set to Normal [K_MSG_QUEUE_NORMAL]"},
      {[](TSiteManager& s) { s.SetMSG_PRIORTY(1); }, ""},
      {[](TSiteManager& s) { s.SetMSG_PRIORTY(3); }, "Command Priority is set to High   [K_MSG_QUEUE_URGENT]"},
      {[](TSiteManager& s) { s.SetModuleProgrammingUsePID000D(true); }, nullptr},
      {[](TSiteManager& s) { s.SetModuleProgrammingUsePID000D(false); },
       "Reading/Writing Module Programming\rMODULE PROGRAMMING is not stored into Control Panel"},
      {[](TSiteManager& s) { s.SetModuleProgrammingUsePID000D(true); },
       "Reading/Writing Module Programming\rMODULE PROGRAMMING is stored into Control Panel"},
      {[](TSiteManager& s) { s.SetSimulateRecoverProgramming(false); }, nullptr},
      {[](TSiteManager& s) { s.SetSimulateRecoverProgramming(true); }, "Recover Programming Simulation is activated"},
      {[](TSiteManager& s) { s.SetSimulateRecoverProgramming(false); },
       "Recover Programming Simulation is deactivated"},
      {[](TSiteManager& s) { s.SetNoLabelTransfer(true); }, "Label transfer to/from control panel is Disabled"},
      {[](TSiteManager& s) { s.SetNoLabelTransfer(false); }, "Label transfer to/from control panel is Enabled"},
      {[](TSiteManager& s) { s.SetLoadBufferedEvent(true); },
       "Loading Buffered Event when loading all panel programming is Enabled"},
      {[](TSiteManager& s) { s.SetLoadBufferedEvent(true); }, nullptr},
      {[](TSiteManager& s) { s.SetLoadBufferedEvent(false); },
       "Loading Buffered Event when loading all panel programming is Disabled"},
  };
  Make();
  int row = 0;
  for (const TSwitchCase& c : cases) {
    SCOPED_TRACE(row++);
    Boxes.clear();
    c.Set(*SM);
    // Checked right after the setter, without running the loop: this box is shown by the setter
    // itself and does not pass through the queue.
    ASSERT_EQ(Boxes.size(), c.Text ? 1u : 0u);
    if (c.Text) {
      EXPECT_EQ(Boxes[0].Msg, c.Text);
      EXPECT_EQ(Boxes[0].Caption, "DEBUG");
    }
  }
  // The last priority row set 3, and the rows after it for the other switches must not have
  // changed it.
  EXPECT_EQ(SM->MSG_PRIORTY(), 3);
}

// ---- The events.

TEST_F(SiteManager, AnEventIsRaisedOnlyWhenAssignedWithItsResultsFalseFirstAndByReference) {
  Make();
  comm::TAccount account;
  // Unassigned: nothing raised, the Boolean result reads as a refusal.
  bool aResult = true;
  // The result starts as true, so reading false afterwards shows that the helper writes it even
  // when no handler is assigned.
  EXPECT_FALSE(RaiseEvent(SM->OnSaveAccount, SM.get(), &account, aResult));
  EXPECT_FALSE(aResult);

  // Assigned: the handler sees its Boolean result false and the raiser its answers.
  bool seenBefore = true;
  SM->OnSaveAccount = [&](TSiteManager* Sender, comm::TAccount* Account, bool& Result) {
    EXPECT_EQ(Sender, SM.get());
    EXPECT_EQ(Account, &account);
    seenBefore = Result;
    Result = true;
  };
  // Set to true once more, so that the false the handler sees must come from the helper and not
  // from the call before.
  aResult = true;
  EXPECT_TRUE(RaiseEvent(SM->OnSaveAccount, SM.get(), &account, aResult));
  EXPECT_FALSE(seenBefore);
  EXPECT_TRUE(aResult);

  // A result in the middle of the arguments, and a number result the raiser initialises.
  SM->OnPanelDetected = [](TSiteManager*, const std::string& FileSerialNo, const std::string&, uint16_t, uint16_t,
                           bool& CanConnect, uint16_t, uint16_t) { CanConnect = FileSerialNo == "A1"; };
  bool canConnect = true;
  // The helper has to find the Boolean among the other arguments. The handler compares the serial
  // number "A1" with "A1" and its true comes back through the reference.
  RaiseEvent(SM->OnPanelDetected, SM.get(), std::string("A1"), std::string("A1"), uint16_t{1}, uint16_t{1}, canConnect,
             uint16_t{2}, uint16_t{0});
  EXPECT_TRUE(canConnect);
  SM->OnGetHighestEventID = [](TSiteManager*, comm::TAccount*, int32_t& EventID, bool TableOnly) {
    EventID += TableOnly ? 1 : 100;
  };
  // Numbers are left alone, unlike Booleans: the handler adds 1 to the 41 it is given and the
  // result is 42. A number cleared first would come back as 1.
  int32_t eventID = 41;
  RaiseEvent(SM->OnGetHighestEventID, SM.get(), &account, eventID, true);
  EXPECT_EQ(eventID, 42);

  // The data module's events go through the same helper.
  receiver::TAccountGroup group;
  // This event names the data module's interface as its sender, hence the cast. The result was
  // left true by the calls above, so false is written here again.
  EXPECT_FALSE(RaiseEvent(SM->DataModuleEvents.OnNewGroup, static_cast<receiver::ISiteManager*>(SM.get()), group,
                          aResult));
  EXPECT_FALSE(aResult);
}

// ---- What the protocols call through the engine's interface.

// A protocol's call reaches the published event of its name with its arguments, and what the
// handler answers comes back; unassigned, a getter answers false (the protocol keeps its own
// fallback) and the Boolean result reads as a refusal.
TEST_F(SiteManager, TheEngineCallsOfTheEventUploadsRaiseThePublishedEvents) {
  Make();
  // The calls below go through the engine's interface, the way a protocol makes them, and not
  // through the class that implements it.
  comm::IEngineSiteManager& engine = comm::GetSiteManager();
  ASSERT_EQ(&engine, static_cast<comm::IEngineSiteManager*>(SM.get()));
  comm::TAccount account;
  comm::TPanelInfo info;
  foundation::TMemoryStream events;
  events.WriteBuffer("EVTS", 4);

  bool taken = true;
  engine.RaiseNewEvents(&account, events, true, taken);
  EXPECT_FALSE(taken);
  // Values that no handler will touch: after the refused calls they must still be 5 and 9, so a
  // caller can go on with what it had.
  int32_t highest = 5;
  uint32_t rangeCount = 9;
  EXPECT_FALSE(engine.GetHighestEventID(&account, highest, true));
  EXPECT_FALSE(engine.GetHighestBufferedEventID(&account, highest, true));
  EXPECT_FALSE(engine.GetLastEvents(&account, 10, events));
  EXPECT_FALSE(engine.GetLastBufferedEvents(&account, 10, events));
  EXPECT_FALSE(engine.GetBufferedEventsRangeList(&account));
  EXPECT_FALSE(engine.AddBufferedEventsRange(&account, 1, 2, 0, 0));
  EXPECT_FALSE(engine.GetBufferedEventRangeCount(&account, rangeCount));
  EXPECT_FALSE(engine.RaiseDeleteBufferedEventsRange(&account));
  EXPECT_EQ(highest, 5);
  EXPECT_EQ(rangeCount, 9u);

  // The events handed to the store: the stream as given, the flag, the store's answer back.
  std::string seen;
  bool seenBuffered = false;
  SM->DataModuleEvents.OnNewEvents = [&](receiver::ISiteManager* Sender, comm::TAccount* Account,
                                         foundation::TStream& MS, bool BufferEvents, bool& aResult) {
    EXPECT_EQ(Sender, static_cast<receiver::ISiteManager*>(SM.get()));
    EXPECT_EQ(Account, &account);
    // The stream is handed over as it stands, which is after the four bytes written to it, so the
    // handler goes back to the start before reading.
    MS.SetPosition(0);
    seen = MS.ReadRest();
    seenBuffered = BufferEvents;
    aResult = true;
  };
  engine.RaiseNewEvents(&account, events, true, taken);
  EXPECT_EQ(seen, "EVTS");
  EXPECT_TRUE(seenBuffered);
  EXPECT_TRUE(taken);

  // The getters: their answers come back through the references and the stream.
  SM->OnGetHighestEventID = [&](TSiteManager*, comm::TAccount* Account, int32_t& EventID, bool TableOnly) {
    // The handlers answer 700 and 800 for true and 1 for false, so a lost or inverted flag shows
    // in the result.
    EXPECT_EQ(Account, &account);
    EventID = TableOnly ? 700 : 1;
  };
  SM->OnGetHighestBufferedEventID = [](TSiteManager*, comm::TAccount*, int32_t& EventID, bool TableOnly) {
    EventID = TableOnly ? 800 : 1;
  };
  // The event takes the stream before the count, while the engine's call takes the count first; 37
  // and 512 check that each count arrives in its place.
  SM->OnGetLastEvents = [](TSiteManager*, comm::TAccount*, foundation::TStream& MS, int32_t EventCount) {
    MS.WriteBuffer("L", 1);
    EXPECT_EQ(EventCount, 37);
  };
  SM->OnGetLastBufferedEvents = [](TSiteManager*, comm::TAccount*, foundation::TStream& MS, int32_t EventCount) {
    MS.WriteBuffer("B", 1);
    EXPECT_EQ(EventCount, 512);
  };
  std::vector<std::vector<int32_t>> ranges;
  SM->OnAddBufferedEventsRange = [&](TSiteManager*, comm::TAccount*, int32_t LowRange, int32_t HighRange,
                                     int32_t EvtBank, int32_t Delta) {
    ranges.push_back({LowRange, HighRange, EvtBank, Delta});
  };
  // The answer depends on the ranges added so far: one range gives 1 * 10 = 10. The range must
  // therefore be added before the count is asked for.
  SM->OnGetBufferedEventRangeCount = [&](TSiteManager*, comm::TAccount*, uint32_t& EventCount) {
    EventCount = static_cast<uint32_t>(ranges.size()) * 10;
  };
  int rangeLists = 0, rangeDeletes = 0;
  SM->OnGetBufferedEventsRangeList = [&](TSiteManager*, comm::TAccount*) { ++rangeLists; };
  SM->OnDeleteBufferedEventsRange = [&](TSiteManager*, comm::TAccount*) { ++rangeDeletes; };
  EXPECT_TRUE(engine.GetHighestEventID(&account, highest, true));
  EXPECT_EQ(highest, 700);
  EXPECT_TRUE(engine.GetHighestBufferedEventID(&account, highest, true));
  EXPECT_EQ(highest, 800);
  foundation::TMemoryStream last, lastBuffered;
  EXPECT_TRUE(engine.GetLastEvents(&account, 37, last));
  EXPECT_TRUE(engine.GetLastBufferedEvents(&account, 512, lastBuffered));
  // One byte in each stream: each getter has written to the stream passed to it and to no other.
  EXPECT_EQ(last.Size(), 1);
  EXPECT_EQ(lastBuffered.Size(), 1);
  EXPECT_TRUE(engine.AddBufferedEventsRange(&account, 601, 612, 0, 3));
  EXPECT_EQ(ranges, (std::vector<std::vector<int32_t>>{{601, 612, 0, 3}}));
  EXPECT_TRUE(engine.GetBufferedEventRangeCount(&account, rangeCount));
  EXPECT_EQ(rangeCount, 10u);
  EXPECT_TRUE(engine.GetBufferedEventsRangeList(&account));
  EXPECT_TRUE(engine.RaiseDeleteBufferedEventsRange(&account));
  EXPECT_EQ(rangeLists, 1);
  EXPECT_EQ(rangeDeletes, 1);

  // What the upload reports, each to its event once.
  std::vector<std::string> heard;
  std::vector<int32_t> numbers;
  SM->OnSetTotalBufferedEvents = [&](TSiteManager*, int32_t Total) { numbers.push_back(Total); };
  // Negated so that both reports can share one list and still be told apart: a total of 150 and a
  // count of 4 give 150 and -4.
  SM->OnSetBufferedEventsCount = [&](TSiteManager*, int32_t Count) { numbers.push_back(-Count); };
  // Makes a handler that notes a name. The name is captured by value because the parameter is gone
  // when the event comes; the list and the panel are locals of the test and are captured by
  // reference.
  auto hear = [&](const std::string& Name) {
    return [&heard, &info, Name](TSiteManager*, comm::TPanelInfo* PanelInfo) {
      EXPECT_EQ(PanelInfo, &info);
      heard.push_back(Name);
    };
  };
  SM->OnNewBufferedEvents = hear("new");
  SM->OnBufferEventProgressChanged = hear("progress");
  SM->OnBufferEventUploadFinished = hear("finished");
  SM->OnRAMStatusQueryFinished = hear("ram");
  SM->OnAcknowledgeNoNewBufferedEvents = [&](TSiteManager*) { heard.push_back("none new"); };
  engine.RaiseSetTotalBufferedEvents(&info, 150);
  engine.RaiseSetBufferedEventsCount(&info, 4);
  engine.RaiseNewBufferedEvents(&info);
  engine.RaiseBufferEventProgressChanged(&info);
  engine.RaiseBufferEventUploadFinished(&info);
  engine.RaiseRAMStatusQueryFinished(&info);
  engine.RaiseAcknowledgeNoNewBufferedEvents();
  EXPECT_EQ(numbers, (std::vector<int32_t>{150, -4}));
  EXPECT_EQ(heard, (std::vector<std::string>{"new", "progress", "finished", "ram", "none new"}));

  // A request-link job's step: the tag in the high word, 3 in the low one; the firmware
  // upgrade's answers with their account.
  std::vector<std::vector<int64_t>> steps;
  // Stored as 64-bit numbers so that unsigned ids and the negative failure code fit in one list
  // without changing value.
  SM->OnComStatusProgressEx = [&](TSiteManager*, uint32_t JobID, uint32_t Tag, foundation::HRESULT Result,
                                  uint32_t Data) { steps.push_back({JobID, Tag, Result, Data}); };
  SM->OnRequestToStartFirmwareUpgrade = [&](TSiteManager*, comm::TAccount* Account, uint8_t RequestResult,
                                            foundation::HRESULT Result) {
    EXPECT_EQ(Account, &account);
    steps.push_back({RequestResult, Result});
  };
  SM->OnFirmwareUpgradeAuthorization = [&](TSiteManager*, comm::TAccount* Account, uint16_t Timer) {
    EXPECT_EQ(Account, &account);
    steps.push_back({Timer});
  };
  // The tag 50 reaches the handler as (50 << 16) | 3 = 3276803, while job, result and data pass
  // through as given.
  EXPECT_EQ(engine.NXNotifyEx(77, 50, foundation::E_FAIL, 51), 0);
  // 129 fits an unsigned byte but would turn negative in a signed one; the 300 of the next call
  // needs more than a byte.
  engine.RaiseRequestToStartFirmwareUpgrade(&account, 129, 0);
  engine.RaiseFirmwareUpgradeAuthorization(&account, 300);
  EXPECT_EQ(steps, (std::vector<std::vector<int64_t>>{
                       {77, (50 << 16) | 3, foundation::E_FAIL, 51}, {129, 0}, {300}}));

  // A panel no open site holds has no link to cancel on.
  EXPECT_LT(engine.NXCancelMessages(&info, 12), 0);
}

// ---- The stop.

TEST_F(SiteManager, AStopWhileAMessageWaitsForItsHandOverServesItAndEndsEverything) {
  Make();
  comm::TSite* site = AddSite(2);
  uint32_t requestLink = 0;
  ASSERT_EQ(Manager.CreateComLinkEx(site, requestLink), 0);
  ASSERT_TRUE(platform::PostThreadMessage(Manager.ThreadID(), em::kRequestResult, requestLink, 1));
  // From here on the site manager's thread is blocked in its hand-over, and the loop is not run
  // again before the stop.
  ASSERT_TRUE(MainThread.HandOverWaiting.Wait(kGuardMs));

  // The main thread is in the stop, not in its loop: the stop serves the waiting hand-over
  // (which does nothing while exiting), joins the thread, then frees the sites.
  TRecordingSiteManager* sm = SM.get();
  EXPECT_TRUE(sm->Calls.empty());
  // The stop has to serve the hand-over itself. If it joined the thread first, the thread would
  // wait for the main thread and the main thread for the thread, and neither would go on.
  SM.reset();
  // The one hand-over has returned to its thread, which is what let the thread end.
  EXPECT_EQ(MainThread.HandOversDone.load(), 1);
  // The links went with the communication manager, before their sites.
  EXPECT_TRUE(Manager.ClosedEvent.IsSet());
  // The stopped manager is no longer the one the engine finds.
  EXPECT_NE(&comm::GetSiteManager(), static_cast<comm::IEngineSiteManager*>(sm));
}

}  // namespace sites::site_manager_test
