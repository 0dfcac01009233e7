// The site routines that need no link: message timing per connection type, product and
// network parameter set; item mask runs; transfer information; the module-group catalogue;
// the forwarders to the site manager; and the save-thread list.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "comm/protocol/site_manager_interface.h"
#include "comm/site_routines/site_routines.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid0007_messages.h"
#include "netmsg/service_messages.h"

namespace comm::site_routines_test {

// ---- SetMessageRetryParams

struct NetSet {
  // Picks the entry of the panel's NetworkParamList that the test fills in and then makes the
  // current one.
  TNetworkParamType type;
  // The set counts in seconds and the message in milliseconds, so 8 here stands behind an expected
  // 8000.
  int32_t retryTimeOutSeconds, retryCount;
  bool incremental;
  int32_t waitPushSeconds;
};

// The message fields expected after the call. Both timeouts are in milliseconds.
struct Timing {
  int32_t delay;
  uint32_t retryTimeout, retryCountMax;
  bool incremental;
  uint32_t waitPush;
};

// One row of the timing table. maxFrame and givenDelay are handed to the routine as arguments,
// while the connection type, product and baud rate are placed in the panel information. An empty
// `set` leaves the panel's network parameters as constructed.
struct RetryCase {
  const char* what;
  TConnectionType type;
  uint32_t product;
  int32_t baudRate, maxFrame, givenDelay;
  std::optional<NetSet> set;
  Timing expected;
};

// The largest signed 32-bit value, at which both timeouts stop. A set of 3000000 seconds would be
// 3000000000 ms, more than 2147483647, so the row expects kCap.
constexpr uint32_t kCap = 0x7FFFFFFF;
// What a message holds before the routine runs; a field the routine leaves keeps it.
constexpr Timing kBefore{-1, 1111, 77, true, 2222};
using CT = TConnectionType;
using NT = TNetworkParamType;

// In the rows marked direct, a LAN set of 8 s gives 6000, two seconds less, while 1 s and 0 s both
// give 1000, the lower limit. A custom set, a DNS connection or product 45397 keeps the full 8000.
// A frame size lengthens the timeout: 64 turns the custom 8000 into 16000. A given delay replaces
// the default, as 7 does for the usual 20 under GPRS. The last two rows have no usable set and
// take only the panel's own 2500, leaving the other retry fields as they were.
const RetryCase kRetryCases[] = {
    {"GPRS call-back", CT::ctAutomaticGPRSCallBack, 45397, 0, 0, 0, {}, {20, 15000, 4, false, 60000}},
    {"GPRS static, delay given", CT::ctGPRSStatic, 42276, 0, 0, 7, {}, {7, 15000, 4, false, 60000}},
    {"modem 41325 at 300 baud", CT::ctModem, 41325, 300, 0, 0, {}, {75, 8000, 3, false, 10000}},
    {"modem 41325 faster", CT::ctModem, 41325, 9600, 0, 0, {}, {75, 4000, 3, false, 10000}},
    {"modem WQ/RT", CT::ctModem, 42276, 0, 0, 0, {}, {100, 8000, 10, false, 10000}},
    {"modem access panel", CT::ctModem, 41251, 0, 0, 0, {}, {100, 8000, 3, false, 10000}},
    {"modem WQ1550", CT::ctModem, 45412, 0, 0, 0, {}, {0, 8000, 2, true, 10000}},
    {"modem frames, set", CT::ctModem, 173, 0, 100, 0, NetSet{NT::nptLAN, 8, 5, true, 9}, {100, 11000, 5, false, 8000}},
    {"modem frames, no set", CT::ctModem, 173, 0, 100, 0, {}, {100, 11000, 3, false, 8000}},
    {"modem frames beyond the cap", CT::ctModem, 173, 0, 30000000, 0, {}, {100, kCap, 3, false, kCap}},
    {"IP LAN direct", CT::ctIPSocket, 42276, 0, 0, 0, NetSet{NT::nptLAN, 8, 3, true, 10}, {10, 6000, 3, true, 10000}},
    {"IP WAN direct, 1 s", CT::ctIPSocket, 41845, 0, 0, 0, NetSet{NT::nptWAN, 1, 2, false, 10}, {10, 1000, 2, false, 10000}},
    {"serial LAN direct, 0 s", CT::ctSerial, 44628, 0, 0, 0, NetSet{NT::nptLAN, 0, 2, false, 10}, {20, 1000, 2, false, 10000}},
    {"IP custom direct", CT::ctIPSocket, 42276, 0, 0, 0, NetSet{NT::nptCustom, 8, 3, true, 10}, {10, 8000, 3, true, 10000}},
    {"IP custom, frames", CT::ctIPSocket, 42276, 0, 64, 0, NetSet{NT::nptCustom, 8, 3, true, 10}, {10, 16000, 3, true, 10000}},
    {"IP LAN, other product", CT::ctIPSocket, 45397, 0, 0, 0, NetSet{NT::nptLAN, 8, 3, true, 10}, {0, 8000, 3, true, 10000}},
    {"DNS LAN direct", CT::ctDNS, 42276, 0, 0, 0, NetSet{NT::nptLAN, 8, 3, true, 10}, {0, 8000, 3, true, 10000}},
    {"IP beyond the cap", CT::ctIPSocket, 45397, 0, 1, 0, NetSet{NT::nptCustom, 3000000, 3, true, 3000000}, {0, kCap, 3, true, kCap}},
    {"serial, no set", CT::ctSerial, 42276, 0, 0, 0, {}, {20, 2500, kBefore.retryCountMax, kBefore.incremental, kBefore.waitPush}},
    {"none, delay given", CT::ctNone, 42276, 0, 0, 33, {}, {33, 2500, kBefore.retryCountMax, kBefore.incremental, kBefore.waitPush}},
};

TEST(SetMessageRetryParams, ByConnectionTypeProductAndParameterSet) {
  for (const RetryCase& c : kRetryCases) {
    SCOPED_TRACE(c.what);
    TPanelInfo info;
    info.SelectedConnectionType = c.type;
    info.ProductID = c.product;
    info.ConnectModemParams().BaudRate = c.baudRate;
    // The panel's own timeout, which differs from the 1111 in kBefore, so a fallback to the panel
    // can be told from a field that was not touched.
    info.RetryTimeout = 2500;
    if (c.set) {
      // The set is looked up by its type because its position in the list is not fixed here. The
      // assertion guards the use of the index in Items and as NetworkParamIndex.
      const int at = info.NetworkParamList().IndexOf(c.set->type);
      ASSERT_GE(at, 0);
      TNetworkParams* set = info.NetworkParamList().Items(at);
      set->RetryTimeOut = c.set->retryTimeOutSeconds;
      set->RetryCount = c.set->retryCount;
      set->IncrementalRetry = c.set->incremental;
      set->WaitPushTimeOut = c.set->waitPushSeconds;
      info.NetworkParamList().NetworkParamIndex = at;
    }
    netmsg::TNXPID0007_ReadMessage msg;
    // Every field is given a recognisable value first, so the rows that expect kBefore prove that
    // the routine left the field alone.
    msg.DelayBetweenReadAndWrite = kBefore.delay;
    msg.RetryTimeout = kBefore.retryTimeout;
    msg.RetryCountMax = kBefore.retryCountMax;
    msg.RetryIncremental = kBefore.incremental;
    msg.WaitPushTimeout = kBefore.waitPush;
    // Must be overwritten: each row expects 100 attempts, whatever the connection type.
    msg.WaitPushAttempts = 5;
    SetMessageRetryParams(&msg, &info, c.maxFrame, c.givenDelay, 12);
    EXPECT_EQ(msg.DelayBetweenReadAndWrite, c.expected.delay);
    EXPECT_EQ(msg.RetryTimeout, c.expected.retryTimeout);
    EXPECT_EQ(msg.RetryCountMax, c.expected.retryCountMax);
    EXPECT_EQ(msg.RetryIncremental, c.expected.incremental);
    EXPECT_EQ(msg.WaitPushTimeout, c.expected.waitPush);
    EXPECT_EQ(msg.AddModuleDelayBeforeWrite, 12);
    EXPECT_EQ(msg.WaitPushAttempts, 100u);
  }
}

// Index 9 selects no parameter set, so the routine must not read one and takes the panel's 4321
// instead, as it does for a connection without a set.
TEST(SetMessageRetryParams, AnOutOfRangeSetIndexFallsBackToThePanelsTimeout) {
  TPanelInfo info;
  info.SelectedConnectionType = CT::ctIPSocket;
  info.RetryTimeout = 4321;
  info.NetworkParamList().NetworkParamIndex = 9;
  netmsg::TNXCancelAllMessage msg;
  SetMessageRetryParams(&msg, &info, 0, 0, 0);
  EXPECT_EQ(msg.RetryTimeout, 4321u);
}

// ---- BuildItemMaskRanges

struct MaskCase {
  // Positions counted from 1, in no particular order and possibly repeated.
  std::vector<int32_t> items;
  // The highest position that counts. Items below 1 or above this are dropped, so 0 and 65 with a
  // total of 64 give no run.
  int32_t total;
  std::vector<uint16_t> starts;
  std::vector<uint32_t> masks;
};

// Positions fall into fixed blocks of 32: 1 to 32, 33 to 64 and so on. Each block with items gives
// one run that starts at its lowest item, and bit n stands for start + n. For 34, 64 and 65 the
// first run starts at 34 with bits 0 and 30. 65 opens a new run although it is only 31 places
// after 34, because it lies in the next block. The repeated 32 in the unsorted case sets bit 31
// just once.
TEST(BuildItemMaskRanges, RunsOfThirtyTwoPositions) {
  const MaskCase cases[] = {
      {{40, 80}, 96, {40, 80}, {1, 1}},
      {{1, 2, 33}, 64, {1, 33}, {3, 1}},
      {{0, 65}, 64, {}, {}},
      {{}, 64, {}, {}},
      {{5}, 0, {}, {}},
      {{32, 31, 32, 1}, 32, {1}, {0x80000001u | (1u << 30)}},
      {{34, 64, 65}, 70, {34, 65}, {1u | (1u << 30), 1}},
  };
  for (const MaskCase& c : cases) {
    foundation::TIntegerList items;
    for (int32_t i : c.items) items.Add(i);
    // The 7 and 9 already present must survive, since the routine appends to both vectors. Its
    // return value counts only the runs it added.
    std::vector<uint16_t> starts{7};
    std::vector<uint32_t> masks{9};
    EXPECT_EQ(BuildItemMaskRanges(&items, c.total, starts, masks), static_cast<int>(c.starts.size()));
    std::vector<uint16_t> wantStarts{7};
    std::vector<uint32_t> wantMasks{9};
    wantStarts.insert(wantStarts.end(), c.starts.begin(), c.starts.end());
    wantMasks.insert(wantMasks.end(), c.masks.begin(), c.masks.end());
    EXPECT_EQ(starts, wantStarts) << c.total;
    EXPECT_EQ(masks, wantMasks) << c.total;
  }
  std::vector<uint16_t> starts;
  std::vector<uint32_t> masks;
  EXPECT_EQ(BuildItemMaskRanges(nullptr, 10, starts, masks), 0);
}

// ---- Transfer information and progress

TEST(AddComTransferInfo, ALabelStartingWithTheWordModuleGivesWayToTheName) {
  progress::TComTransferInfoList list;
  // The first two labels show that the prefix is compared without regard to case and that longer
  // words such as MODULES match too. "Mod" is shorter than the prefix and is kept.
  const std::pair<const char*, const char*> labels[] = {
      {"module 3", "Keypad K641"}, {"MODULES", "Keypad K641"}, {"Hall keypad", "Hall keypad"}, {"Mod", "Mod"}};
  for (const auto& [label, expected] : labels) {
    panel::TObjectInfo info;
    info.Name = "Keypad K641";
    info.LabelName = label;
    info.SerialNo = "0501A2B3";
    info.BusAddress = 4;
    info.Version = 2;
    AddComTransferInfo(&list, &info);
    EXPECT_EQ(list.GetItems(list.Count() - 1)->LabelName, expected) << label;
  }
  EXPECT_EQ(list.GetItems(0)->SerialNo, "0501A2B3");
  EXPECT_EQ(list.GetItems(0)->BusAddress, 4);
  // A null list together with null information must be accepted without effect.
  AddComTransferInfo(nullptr, nullptr);
  // The top bit of the item id is dropped: 0xC5 is 1100 0101 in binary and 0x45 is 0100 0101. The
  // routine hands back the entry it was given, which allows the chained access.
  EXPECT_EQ(SetTransferInfoItemID(list.GetItems(0), 0xC5)->ItemID, 0x45);
}

TEST(FillComProgItem, ABatchGetsAChildPerInnerMessage) {
  netmsg::TNXBatchMessage batch;
  batch.Tag = 26;
  batch.InMsgList.Add(std::make_unique<netmsg::TNXPID0007_ReadMessage>());
  batch.InMsgList.Add(std::make_unique<netmsg::TNXCancelAllMessage>());
  TComProgList list;
  AddComProgItem(&list, &batch);
  // A null message adds no entry, so the count below stays at 1.
  AddComProgItem(&list, nullptr);
  ASSERT_EQ(list.Count(), 1);
  TComProgItem* item = list.GetItems(0);
  EXPECT_EQ(item->MsgNumber, batch.MsgNumber);
  EXPECT_EQ(item->Tag, 26);
  // The inner messages become children of the batch's item in the same order, each with its own
  // message number, and do not appear in the outer list.
  ASSERT_EQ(item->List().Count(), 2);
  EXPECT_EQ(item->List().GetItems(1)->MsgNumber, batch.InMsgList.GetItems(1)->MsgNumber);
}

// ---- The module-group catalogue

panel::TModuleInfos Module(const char16_t* name, uint16_t product, uint16_t version, uint16_t revision,
                           uint16_t build) {
  panel::TModuleInfos infos;
  infos.name = name;
  infos.ProductID = product;
  infos.Version = version;
  infos.Revision = revision;
  infos.Build = build;
  // The model and description are the same for every module built here; the tests vary only the
  // name, product and version numbers.
  infos.ModelID = 3;
  infos.Description = u"A keypad";
  return infos;
}

TEST(ModuleGroups, TenGroupsAndModulesWithTheirVersions) {
  panel::TGroupItemsInfoList groups;
  InitModuleGroupsInfo(groups);
  ASSERT_EQ(groups.Count(), 10);
  EXPECT_EQ(groups.GetItem(0)->Description, "Keypad modules");
  EXPECT_EQ(groups.GetItem(6)->Description, "Rilo modules");
  EXPECT_EQ(groups.GetItem(9)->Description, "Wireless Keypads");
  // A group's id equals its position, which is what lets the code below address groups by index.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(groups.GetItem(i)->GroupID, i);

  panel::TGroupItemsInfo& keypads = *groups.GetItem(0);
  // The last argument becomes the item's MaxItemsSelection, checked as 8 below.
  AddModuleInfoToGroup(Module(u"K641", 0x0501, 1, 5, 7), keypads, 8);
  // Same name and same product: no new item is made, and the version 2.10.123 is added to the
  // existing one.
  AddModuleInfoToGroup(Module(u"K641", 0x0501, 2, 10, 123), keypads, 8);
  AddModuleInfoToGroup(Module(u"K656", 0x0501, 1, 0, 0), keypads, 8);  // same product, other name
  ASSERT_EQ(keypads.ItemInfoList().Count(), 2);
  const panel::TItemInfo* k641 = keypads.ItemInfoList().GetItem(0);
  EXPECT_EQ(k641->Id, "0501");
  EXPECT_EQ(k641->ItemType, panel::TItemType::itModuleInfo);
  EXPECT_EQ(k641->MaxItemsSelection, 8u);
  EXPECT_EQ(k641->ModelID, 3u);
  EXPECT_EQ(k641->DescriptionDefault, "A keypad");
  EXPECT_EQ(k641->GroupId, 0);
  ASSERT_EQ(k641->Versions().Count(), 2);
  // Revision is padded to two digits and build to three, while version is not padded: 1, 5, 7
  // becomes "1", "05", "007". The 10 and 123 of the second entry already fill their width.
  EXPECT_EQ(k641->Versions().GetItem(0)->Version, "1");
  EXPECT_EQ(k641->Versions().GetItem(0)->Revision, "05");
  EXPECT_EQ(k641->Versions().GetItem(0)->Build, "007");
  EXPECT_EQ(k641->Versions().GetItem(1)->Revision, "10");
  EXPECT_EQ(k641->Versions().GetItem(1)->Build, "123");

  // The product id becomes four upper-case hexadecimal digits, and an entry in this group gets its
  // own item type instead of itModuleInfo.
  AddModuleInfoToGroup(Module(u"Rilo switch", 0xA5C2, 1, 0, 0), *groups.GetItem(6), 4);
  EXPECT_EQ(groups.GetItem(6)->ItemInfoList().GetItem(0)->Id, "A5C2");
  EXPECT_EQ(groups.GetItem(6)->ItemInfoList().GetItem(0)->ItemType, panel::TItemType::itRiloModuleInfo);
}

// ---- Forwarders to the site manager

class ExitingSiteManager : public IEngineSiteManager {
 public:
  // Lets a test switch the state that the forwarders query through Exiting().
  bool exiting = false;
  bool Exiting() const override { return exiting; }
};

TEST(Forwarders, TroublesReachTheSiteManagerUnlessItIsExiting) {
  ExitingSiteManager siteManager;
  RegisterSiteManager(&siteManager);
  int added = 0, removed = 0;
  // Unassigned: nothing happens.
  AddTroubleToEventForm(nullptr, 1, 2, TEventRec{});
  siteManager.OnAddTroubleToEventForm = [&](IEngineSiteManager* sender, TAccount*, int32_t id, int32_t item,
                                            const TEventRec& rec) {
    EXPECT_EQ(sender, &siteManager);
    EXPECT_EQ(id, 7);
    EXPECT_EQ(item, 3);
    EXPECT_EQ(rec.Name, "Tamper");
    ++added;
  };
  siteManager.OnRemoveTroubleFromEventForm = [&](IEngineSiteManager*, TAccount*, int32_t, int32_t) { ++removed; };
  TEventRec rec;
  rec.Name = "Tamper";
  AddTroubleToEventForm(nullptr, 7, 3, rec);
  RemoveTroubleFromEventForm(nullptr, 7, 3);
  // Both handlers are still assigned, so the counts staying at 1 show that the exiting state alone
  // stops the calls.
  siteManager.exiting = true;
  AddTroubleToEventForm(nullptr, 7, 3, rec);
  RemoveTroubleFromEventForm(nullptr, 7, 3);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(removed, 1);

  // The site manager is still exiting at this point, yet the block counter notice gets through.
  // Unlike the trouble forwarders, this one does not hold back.
  int blockCounters = 0;
  siteManager.OnPanelBlockCounterChanged = [&](IEngineSiteManager*, TPanelInfo*) { ++blockCounters; };
  NotifyPanelBlockCounterChanged(nullptr);
  EXPECT_EQ(blockCounters, 1);
  // The registered pointer refers to a local object, so it is withdrawn before that object is
  // destroyed.
  RegisterSiteManager(nullptr);
}

TEST(Forwarders, ModulesSupportedByThePanelAreFalseWhenNotAskedOrUnassigned) {
  ExitingSiteManager siteManager;
  RegisterSiteManager(&siteManager);
  TPanelInfo info;
  panel::TModuleDefaultList list;
  // One entry is put in beforehand to make the clearing visible.
  list.Add(std::make_unique<panel::TModuleInfos>());
  EXPECT_FALSE(GetModulesSupportedByPanel(&info, nullptr));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(GetModulesSupportedByPanel(&info, &list));
  EXPECT_EQ(list.Count(), 0);  // cleared all the same
  // The handler fills the caller's list and receives the site manager's own default list as the
  // catalogue. The count of 1 after the call is the entry added here.
  siteManager.OnGetModulesSupportedByPanel = [&](IEngineSiteManager*, panel::TPanelInfos*, bool& result,
                                                 panel::TModuleDefaultList& target, panel::TModuleDefaultList& catalogue) {
    EXPECT_EQ(&catalogue, &siteManager.ModuleDefaultList());
    target.Add(std::make_unique<panel::TModuleInfos>());
    result = true;
  };
  EXPECT_TRUE(GetModulesSupportedByPanel(&info, &list));
  EXPECT_EQ(list.Count(), 1);
  RegisterSiteManager(nullptr);
}

// ---- The save-thread list

// The main thread's queue of tasks, as the program's loop runs them.
class MainLoop {
 public:
  panel::TDSMSaveThread::TMainThreadExecutor Executor() {
    // Save threads call this from their own context, so it only queues the task under the lock. It
    // captures `this`, which means the loop must outlive every thread that holds the executor; the
    // tests declare it first.
    return [this](std::function<void()> task) {
      std::lock_guard guard(lock_);
      tasks_.push_back(std::move(task));
      cv_.notify_all();
    };
  }
  // Runs what is queued; waits a little for a task when none is.
  void RunQueued() {
    // The queue is swapped out under the lock and run after the lock is released. A task that
    // posts another one would otherwise deadlock on the non-recursive mutex.
    std::deque<std::function<void()>> now;
    {
      std::unique_lock lock(lock_);
      // The 20 ms limit makes the call return even when no task comes, so a caller that loops can
      // check its own end condition again.
      cv_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !tasks_.empty(); });
      now.swap(tasks_);
    }
    for (auto& task : now) task();
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
};

TEST(TSMThreadList, WaitingOnTheMainThreadLetsEverySaveFinishOnItsOwn) {
  MainLoop loop;
  TSMThreadList list;
  // Sized before the threads start, so each handler can write to its own element without the
  // vector moving.
  std::vector<int> saved(3, 0);
  int ended = 0;
  for (int t = 0; t < 3; ++t) {
    auto thread = std::make_unique<panel::TDSMSaveThread>(20, nullptr, loop.Executor());
    // `t` is captured by value because the loop variable is gone by the time the thread calls the
    // handler.
    thread->OnSaveRecordType = [&saved, t](void*, int32_t, bool& ok) {
      ++saved[static_cast<size_t>(t)];
      ok = true;
    };
    thread->OnTerminate = [&ended](void*) { ++ended; };
    // Add takes ownership and returns the thread as stored, which is then started from inside the
    // list.
    list.Add(std::move(thread))->Start();
  }
  EXPECT_FALSE(list.WaitingToTerminate());
  // Save threads hand work to the main thread, which is the one waiting here. The callback keeps
  // that queue running during the wait; without it, tasks the threads depend on would never be
  // run.
  list.WaitForAllThreadsToTerminate([&] { loop.RunQueued(); });
  // The flag stays set after the wait has finished and the list is empty.
  EXPECT_TRUE(list.WaitingToTerminate());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(saved, (std::vector<int>{20, 20, 20}));  // no save cut short
  EXPECT_EQ(ended, 3);                               // the thread's own handler ran first
}

TEST(TSMThreadList, WaitingOnAnotherThreadEndsWhenTheMainThreadHasTakenTheLastNotice) {
  MainLoop loop;
  TSMThreadList list;
  int saved = 0;
  auto thread = std::make_unique<panel::TDSMSaveThread>(5, nullptr, loop.Executor());
  thread->OnSaveRecordType = [&saved](void*, int32_t, bool& ok) {
    ++saved;
    ok = true;
  };
  list.Add(std::move(thread))->Start();
  // Atomic because the waiting thread writes it while the main thread polls it.
  std::atomic<bool> waited{false};
  // This thread waits without a callback, so the main thread's polling loop below has to run the
  // queued tasks, including the last notice, before the wait can return.
  std::thread waiter([&] {
    list.WaitForAllThreadsToTerminate();
    waited = true;
  });
  while (!waited) loop.RunQueued();
  // Joined before `saved` and the list are inspected, so no other thread is using the list any
  // more.
  waiter.join();
  EXPECT_EQ(saved, 5);
  EXPECT_EQ(list.Count(), 0);
  list.WaitForAllThreadsToTerminate();  // an empty list: at once
}

}  // namespace comm::site_routines_test
