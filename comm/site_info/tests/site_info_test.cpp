// The site tree's data: locks, languages, buffered-event bookkeeping, module look-ups and the
// copies of accounts and panel descriptions.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/site_info/site_info.h"
#include "foundation/errors.h"

namespace site_info_test {

using namespace comm;

// Global environment whose SetUp runs once, before the first test, so each test finds the site
// info classes already registered.
class SiteInfoEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterSiteInfoClasses(); }
};
// The initialiser of this constant does the hooking-up during static initialisation, ahead of the
// test run. GoogleTest takes ownership of the environment, so it must not be deleted here.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SiteInfoEnvironment);

// What ExtractGuidFromLockInfo gives back when the text names no holder.
const std::string kNullGuidText = "{00000000-0000-0000-0000-000000000000}";
const std::string kThisWorkstation = "{11111111-2222-3333-4444-555555555555}";
const std::string kOtherWorkstation = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

// Sets this workstation's lock text for one test.
struct WorkstationLock {
  // The lock text is process-wide state. The destructor sets it to empty rather than to its former
  // value, so two of these must not be nested: the end of the inner one would clear the outer
  // one's text as well.
  explicit WorkstationLock(const std::string& text) { SetWorkstationLockText(text, "operator"); }
  ~WorkstationLock() { SetWorkstationLockText("", ""); }
};

// Reads the whole stream whatever its position and then puts the position back. That is why the
// const_cast is acceptable: the caller sees the stream as it was, and a second call gives the same
// bytes.
std::string Bytes(const foundation::TStream& stream) {
  auto& s = const_cast<foundation::TStream&>(stream);
  const int64_t position = s.Position();
  s.SetPosition(0);
  std::string bytes = s.ReadRest();
  s.SetPosition(position);
  return bytes;
}

// The GUID is taken from inside the square brackets and keeps its braces; the name in front of the
// bracket is optional. Text that breaks off or has no brace after the bracket gives the null GUID
// instead of an error.
TEST(SiteInfo, LockTextsNameTheirHolder) {
  const struct {
    std::string text;
    std::string guid;
  } cases[] = {
      {"John " + std::string("[") + kOtherWorkstation + "]", kOtherWorkstation},
      {"[" + kThisWorkstation + "]", kThisWorkstation},
      {"John", kNullGuidText},
      {"John [x{abc}]", kNullGuidText},  // a bracket followed by something else than a brace
      {"John [{", kNullGuidText},        // the text ends right after the bracket and the brace
      {"", kNullGuidText},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractGuidFromLockInfo(c.text), c.guid) << c.text;
}

// LockStatus() is a derived reading, AccountLockStatus() the stored number. With this workstation
// as holder a stored 1 reads 0, while the stored 1 stays in place. With another holder the stored
// number reads as it is, so 1 gives 1 and 0 gives 0.
TEST(SiteInfo, AnAccountLockedHereOrByNobodyNamedReadsUnlocked) {
  WorkstationLock here("Me [" + kThisWorkstation + "]");
  const struct {
    std::string lockinfo;
    int32_t lockStatus, reads;
    bool local;
  } cases[] = {
      {"Other [" + kOtherWorkstation + "]", 1, 1, false},
      {"Me [" + kThisWorkstation + "]", 1, 0, true},
      {"", 1, 0, true},  // no holder named: counts as this workstation's
      {"Other [" + kOtherWorkstation + "]", 0, 0, false},
  };
  for (const auto& c : cases) {
    TAccount account;
    account.Lockinfo = c.lockinfo;
    account.SetLockStatus(c.lockStatus);
    EXPECT_EQ(account.LockStatus(), c.reads) << c.lockinfo;
    EXPECT_EQ(account.AccountLockStatus(), c.lockStatus);
    EXPECT_EQ(account.LocalAccountLock(), c.local) << c.lockinfo;
  }
}

// Assign takes what source.LockStatus() reads, not the number stored. A source locked by this
// workstation stores 1 but reads 0, so the copy stores 0; one locked elsewhere hands on its 1.
// Lockinfo is copied unchanged in both cases.
TEST(SiteInfo, AnAccountCopyTakesTheLockStatusAsTheSourceReadsIt) {
  WorkstationLock here("Me [" + kThisWorkstation + "]");
  const struct {
    std::string holder;
    int32_t copied;
  } cases[] = {{"Me [" + kThisWorkstation + "]", 0}, {"Other [" + kOtherWorkstation + "]", 1}};
  for (const auto& c : cases) {
    TAccount source;
    source.ItemNo = 12;
    source.Name = "Shop";
    source.Password1 = "1234";
    source.Lockinfo = c.holder;
    source.SetLockStatus(1);
    source.PanelInfo()->LabelName = "Front";
    source.BatchOperation().SetActive(true);
    TGroup group;
    TAccount copy;
    // Set before Assign, with the source left without this group, so that an Assign which
    // overwrote Owner would show below. The group is declared before the copy and so outlives it.
    copy.Owner = &group;
    copy.Assign(source);
    EXPECT_EQ(copy.AccountLockStatus(), c.copied) << c.holder;
    EXPECT_EQ(copy.ItemNo, 12);
    EXPECT_EQ(copy.Password1, "1234");
    EXPECT_EQ(copy.Lockinfo, c.holder);
    EXPECT_TRUE(copy.BatchOperation().Active());
    EXPECT_EQ(copy.Owner, &group);  // the copy stays in its own group
    EXPECT_EQ(copy.PanelInfo()->LabelName, "Front");
    // The copy has a panel description of its own that points back to the copy. Sharing the
    // source's description would make one of these two checks fail.
    EXPECT_EQ(copy.PanelInfo()->OwnerAccount(), &copy);
    EXPECT_EQ(source.PanelInfo()->OwnerAccount(), &source);
  }
}

// LanguageID() returns the whole number that was set, but the character set follows from its low
// byte: 0x114 has the low byte 0x14, which is 20, and so gives 204 like 20 itself. A negative id
// gives 0 even when its low byte matches a language: -236 is 0xFFFFFF14, also ending in 0x14.
TEST(SiteInfo, ALanguageSetsTheKeypadCharacterSet) {
  const struct {
    int32_t id;
    uint8_t charset;
  } cases[] = {{5, 238},  {9, 238},   {10, 238}, {12, 238}, {17, 238}, {18, 238}, {22, 238}, {30, 238},
               {8, 162},  {13, 161},  {14, 177}, {15, 204}, {16, 204}, {20, 204}, {29, 204}, {19, 134},
               {23, 186}, {25, 186},  {28, 186}, {32, 178}, {33, 178}, {34, 178}, {0, 0},    {1, 0},
               {31, 0},   {-1, 0},    {0x114, 204} /* the low byte counts */,           {-236, 0}};
  for (const auto& c : cases) {
    TPanelInfo info;
    info.SetLanguageID(c.id);
    EXPECT_EQ(info.LanguageID(), c.id);
    EXPECT_EQ(info.LCDCharSet, c.charset) << c.id;
  }
}

TEST(SiteInfo, ANewPanelDescriptionStartsWithItsDefaults) {
  TPanelInfo info;
  // Fatal on failure, because the checks below index into the list.
  ASSERT_EQ(info.NetworkParamList().Count(), 3);
  EXPECT_EQ(info.NetworkParamList().IndexOf(TNetworkParamType::nptCustom), 2);
  EXPECT_EQ(info.NetworkParamList().Items(1)->ParamLabel, "WAN");
  EXPECT_EQ(info.NetworkParamList().Items(1)->RetryCount, 6);
  EXPECT_EQ(info.NetworkParamList().Items(1)->WaitPushTimeOut, 15);
  // No entry is selected at first, so code that asks for the selected one has to be ready for
  // null.
  EXPECT_EQ(info.NetworkParamList().Selected(), nullptr);
  EXPECT_EQ(info.ConnectSocketParams().Port, 10000);
  EXPECT_EQ(info.ConnectionOptions, 15);
  EXPECT_EQ(info.RetryTimeout, 1000u);
  EXPECT_EQ(info.LastEventIDs().Values(), std::vector<int32_t>(8, 0));
  EXPECT_TRUE(info.EnableRetrieveMissingEvents && info.HandleLiveEvents && info.AutoMaticJobeCloseConnection &&
              info.PollRAMStatusOnHeartBeat);
  // A list made on its own has no LAN entry, and looking for a missing type gives null rather than
  // an exception.
  TNetworkParamList empty;
  EXPECT_EQ(empty.GetItemFromType(TNetworkParamType::nptLAN), nullptr);
}

// The messages take the account's TimeStamp as their StartTime instead of reading the clock
// themselves, so the times match exactly. Each also needs a GUID that is not null.
TEST(SiteInfo, AnAccountsPanelMessagesTakeItsTimeOfCreation) {
  TAccount account;
  const TPanelInfo& info = *account.PanelInfo();
  EXPECT_EQ(info.CurrentDateTime, account.TimeStamp);
  for (const netmsg::TNXCustomMessage* message :
       {static_cast<const netmsg::TNXCustomMessage*>(&info.ConnectSerialParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&info.MemKeyConnectSerialParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&info.ConnectModemParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&info.ConnectSocketParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&info.ConnectQP903Params()),
        static_cast<const netmsg::TNXCustomMessage*>(&info.ConnectDNSParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&info.ConnectGPRSParams()),
        static_cast<const netmsg::TNXCustomMessage*>(&info.ConnectMDXParams())}) {
    EXPECT_EQ(message->StartTime, account.TimeStamp);
    EXPECT_NE(message->GUID(), platform::Guid());
  }
  // The two serial parameter messages are separate objects with separate identities, not one
  // message reached under two names.
  EXPECT_NE(info.ConnectSerialParams().GUID(), info.MemKeyConnectSerialParams().GUID());
}

// What an account makes on first use: first asked for long after the account was made, and
// by several threads at once, it is made once, and its messages still name the account's time.
TEST(SiteInfo, AnAccountsPartsFirstUsedLateAndOnManyThreadsAreMadeOnceWithItsTime) {
  TAccount account, other;
  // Puts a clear gap between making the account and first using its parts. A part that took the
  // time of its own making would then differ from TimeStamp in the checks below.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Fetched before the threads start, so they compete for the parts inside the description and the
  // account, not for the description itself.
  const TPanelInfo& info = *account.PanelInfo();
  constexpr int kThreads = 4;
  // Each thread writes only to the slot of its own number, so the vectors need no lock. They are
  // read after the joins.
  std::vector<const void*> messages(kThreads), lists(kThreads), tasks(kThreads), batches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      messages[t] = &info.ConnectSocketParams();
      lists[t] = &info.LastEventIDs();
      tasks[t] = &account.SchedulingTask();
      batches[t] = &account.BatchOperation();
    });
  for (std::thread& thread : threads) thread.join();
  // Equal addresses show that all threads got the same object. If two threads had each made a
  // part, their slots could differ.
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(messages[t], messages[0]);
    EXPECT_EQ(lists[t], lists[0]);
    EXPECT_EQ(tasks[t], tasks[0]);
    EXPECT_EQ(batches[t], batches[0]);
  }
  EXPECT_EQ(info.ConnectSocketParams().StartTime, account.TimeStamp);
  // This part is first asked for here, after the threads have ended, and still carries the
  // account's time.
  EXPECT_EQ(info.CompatibilityInfo().StartTime, account.TimeStamp);
  EXPECT_EQ(info.ConnectSocketParams().Port, 10000);
  EXPECT_EQ(info.NetworkParamList().Count(), 3);
  // Parts of different accounts have different GUIDs, so making them late does not hand out one
  // common default object.
  EXPECT_NE(info.ConnectSocketParams().GUID(), other.PanelInfo()->ConnectSocketParams().GUID());
  EXPECT_NE(account.SchedulingTask().ScheduleGuid(), other.SchedulingTask().ScheduleGuid());
}

// Panel descriptions of many accounts, freed in a scattered order while some are still held
// elsewhere (as a queued delivery holds one), and made again into the freed room.
TEST(SiteInfo, PanelDescriptionsOutliveTheirAccountsAndTheirRoomIsReused) {
  // Enough accounts to make the freeing and reusing of room matter.
  constexpr int kAccounts = 3000;
  std::vector<std::unique_ptr<TAccount>> accounts;
  for (int i = 0; i < kAccounts; ++i) {
    accounts.push_back(std::make_unique<TAccount>());
    accounts.back()->PanelInfo()->ItemNo = i;
    accounts.back()->PanelInfo()->Name = "panel " + std::to_string(i);
  }
  std::vector<std::shared_ptr<TPanelInfo>> held;
  // Holds every seventh description: indexes 0, 7, 14 and so on up to 2996. Entry h therefore
  // belongs to account h * 7, which the later checks rely on.
  for (int i = 0; i < kAccounts; i += 7) held.push_back(accounts[static_cast<size_t>(i)]->SharedPanelInfo());
  // Frees accounts 0, 3, 6 and so on first, then 1, 4, 7, then 2, 5, 8. The room comes free in
  // scattered pieces, and after the third pass no account is left.
  for (int pass = 0; pass < 3; ++pass)
    for (int i = pass; i < kAccounts; i += 3) accounts[static_cast<size_t>(i)].reset();
  for (size_t h = 0; h < held.size(); ++h) {
    // The account clears the back pointer when it goes, so a description that outlives it does not
    // point to freed memory.
    EXPECT_EQ(held[h]->Owner, nullptr);
    EXPECT_EQ(held[h]->ItemNo, static_cast<int32_t>(h * 7));
    EXPECT_EQ(held[h]->Name, "panel " + std::to_string(h * 7));
  }
  for (int i = 0; i < kAccounts; ++i) {
    accounts[static_cast<size_t>(i)] = std::make_unique<TAccount>();
    // Negative numbers tell the new descriptions from the held ones, whose numbers are zero or
    // above. A new description placed over a held one would show in the last loop.
    accounts[static_cast<size_t>(i)]->PanelInfo()->ItemNo = -i;
  }
  for (int i = 0; i < kAccounts; ++i) {
    const TAccount& account = *accounts[static_cast<size_t>(i)];
    ASSERT_EQ(account.PanelInfo()->OwnerAccount(), &account);
    ASSERT_EQ(account.PanelInfo()->ItemNo, -i);
    ASSERT_EQ(account.PanelInfo()->ConnectSocketParams().Port, 10000);
  }
  // Making the new accounts must not have touched the descriptions held since before.
  for (size_t h = 0; h < held.size(); ++h) EXPECT_EQ(held[h]->ItemNo, static_cast<int32_t>(h * 7));
}

// Assign copies the stored data and leaves out what belongs to one place or one run: the owner and
// SessionID. The parts below are filled with values other than their defaults, so that a forgotten
// one shows.
TEST(SiteInfo, APanelDescriptionCopyHasNoOwnerAndTheStoredDataOnce) {
  TAccount account;
  TPanelInfo& source = *account.PanelInfo();
  source.SerialNo = "00A1B2C3";
  source.SetLanguageID(20);
  source.SessionID = 77;
  source.ConnectGPRSParams().CallBackAddress = "10.9.8.7";
  source.ConnectMDXParams().UserName = "mdx";
  source.CompatibilityInfo().PanelCompatibilityID = 0x4321;
  source.AccessCardList = {"C1", "C2"};
  auto module = std::make_unique<panel::TModuleInfo>();
  module->SerialNo = "12345678";
  source.ModuleInfoList.Add(std::move(module));
  foundation::TMemoryStream profile(std::string("profile"));
  source.SetProfileData(&profile);
  foundation::TMemoryStream init(std::string("\x01\x02\x03", 3));
  source.SetInitializationData(&init);

  TPanelInfo copy;
  copy.Assign(source);
  copy.Assign(source);  // twice: each stream holds the source's bytes once
  EXPECT_EQ(copy.Owner, nullptr);
  EXPECT_EQ(copy.SerialNo, "00A1B2C3");
  // Follows from language 20 set on the source.
  EXPECT_EQ(copy.LCDCharSet, 204);
  EXPECT_EQ(copy.SessionID, 0u);  // run-time field
  EXPECT_EQ(Bytes(copy.ProfileData()), "profile");
  EXPECT_EQ(Bytes(copy.InitializationData()), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(copy.ConnectGPRSParams().CallBackAddress, "10.9.8.7");
  EXPECT_EQ(copy.ConnectMDXParams().UserName, "mdx");
  EXPECT_EQ(copy.CompatibilityInfo().PanelCompatibilityID, 0x4321);
  // One module after two calls: Assign replaces the list's contents and does not add to them.
  ASSERT_EQ(copy.ModuleInfoList.Count(), 1);
  EXPECT_EQ(copy.ModuleInfoList.GetItems(0)->SerialNo, "12345678");
  EXPECT_EQ(copy.ModuleSupportedList.Count(), 0);

  // What the copy stores is what the source stores.
  foundation::TMemoryStream fromSource, fromCopy;
  // Comparing the saved bytes also covers stored parameters that have no check of their own above.
  source.SaveConnectParamsToStream(fromSource);
  copy.SaveConnectParamsToStream(fromCopy);
  EXPECT_EQ(fromSource.Bytes(), fromCopy.Bytes());

  // Onto itself: nothing changes.
  source.Assign(source);
  // An Assign that emptied the target before reading the source would lose the data here. The
  // owner stays too, although a copy into another object gets none.
  EXPECT_EQ(Bytes(source.ProfileData()), "profile");
  EXPECT_EQ(source.OwnerAccount(), &account);
  EXPECT_EQ(source.ModuleInfoList.Count(), 1);
}

// The flag turns true once count + 1 reaches the total: of 10 events, 9 are enough and 8 are not.
// With a total of 0 any of the counts tried is enough.
TEST(SiteInfo, TheEventCountTellsWhenEveryBufferedEventArrived) {
  const struct {
    uint32_t total, count;
    bool all;
  } cases[] = {{10, 9, true}, {10, 8, false}, {10, 11, true}, {10, 10, true}, {0, 1, true}, {0, 5, true}};
  for (const auto& c : cases) {
    TBufferEventProgress progress;
    // The total goes in first, because SetEventCount works out the flag from it at the moment of
    // the call.
    progress.TotalEvent = c.total;
    progress.SetEventCount(c.count);
    EXPECT_EQ(progress.AllBufferedEventsReceived, c.all) << c.total << " " << c.count;
  }
  TBufferEventProgress progress;
  progress.TotalEvent = 10;
  progress.SetEventCount(8);
  // Set by hand against what 8 of 10 would give. If SetEventCount worked the flag out again for an
  // unchanged count, it would fall back to false.
  progress.AllBufferedEventsReceived = true;
  progress.SetEventCount(8);  // the same count changes nothing
  EXPECT_TRUE(progress.AllBufferedEventsReceived);
  // With 8 events counted, 4 ignored ones leave some that are new; 10 ignored ones leave none.
  progress.SetIgnoredCount(4);
  EXPECT_TRUE(progress.NewEventsReceived);
  progress.SetIgnoredCount(10);
  EXPECT_FALSE(progress.NewEventsReceived);

  // ResetValues clears the event total, the count and the job list but keeps the security event
  // total, so the 3 set here must survive.
  progress.TotalSecurityEvent = 3;
  progress.NXBufferEventJobIDList.Add(5);
  progress.ResetValues();
  EXPECT_EQ(progress.TotalEvent, 0u);
  EXPECT_EQ(progress.EventCount(), 0u);
  EXPECT_EQ(progress.NXBufferEventJobIDList.Count(), 0);
  EXPECT_TRUE(progress.AllBufferedEventsReceived);
  EXPECT_EQ(progress.TotalSecurityEvent, 3u);
  EXPECT_FALSE(progress.NewEventsReceived);
}

// Ranges include both ends: 1 to 10, 20 to 29 and 40 to 40 hold 10 + 10 + 1 = 21 events.
// AssignItems copies by position over the shorter length and neither adds nor removes items, so
// from a list of one only item 0 changes, to 100 to 149 with 50 events.
TEST(SiteInfo, RangesAssignOverTheItemsBothListsHold) {
  TBufferedEventObjectRangeList own, shorter;
  own.AddRange(1, 10, 0);
  own.AddRange(20, 29, 1);
  own.AddRange(40, 40, 2);
  shorter.AddRange(100, 149, 4);
  EXPECT_EQ(own.EventCount(), 21);
  own.AssignItems(shorter);
  EXPECT_EQ(own.GetItem(0)->EventLowID, 100);
  EXPECT_EQ(own.GetItem(0)->EventBank, 4);
  EXPECT_EQ(own.GetItem(1)->EventLowID, 20);
  EXPECT_EQ(own.EventCount(), 50 + 10 + 1);
  // The other way round the target is the shorter one: it keeps its single item, and the source's
  // other two are passed over.
  shorter.AssignItems(own);
  EXPECT_EQ(shorter.Count(), 1);
}

TEST(SiteInfo, ModuleLookUpsAndTheNextLabelNumber) {
  TAccount account;
  TModuleInfoList& list = account.PanelInfo()->ModuleInfoList;
  // Set before the modules are added; a module read back from the list then names this account as
  // its owner.
  list.Owner = &account;
  const struct {
    uint32_t product, moduleID;
    std::string label;
  } modules[] = {{0x1234, 7, "Keypad 1"}, {0x1234, 8, "Keypad 3"}, {0x1234, 9, "Keypad 2"},
                 {0x1234, 10, "KeypadX"}, {0x5555, 11, "Siren 9"}};
  for (const auto& m : modules) {
    auto info = std::make_unique<panel::TModuleInfo>();
    info->ProductID = m.product;
    info->ModuleID = m.moduleID;
    info->LabelName = m.label;
    list.Add(std::move(info));
  }
  EXPECT_EQ(list.GetItems(0)->Owner, &account);
  EXPECT_EQ(list.GetModuleByID(8), list.GetItems(1));
  // An id of -1 means no module, so the look-up gives null even though this module now holds the
  // same bits.
  list.GetItems(4)->ModuleID = static_cast<uint32_t>(-1);
  EXPECT_EQ(list.GetModuleByID(-1), nullptr);
  // 1 meets the running value (now 2), 3 is above it (now 3), 2 is below it; "KeypadX" ends
  // in a letter.
  EXPECT_EQ(list.GetNextNumber(0x1234), 3);
  // The running value starts at 1, and 9 lies above it, so it becomes 9. Modules of other products
  // do not count.
  EXPECT_EQ(list.GetNextNumber(0x5555), 9);
  // No module has this product, so the starting value 1 comes back.
  EXPECT_EQ(list.GetNextNumber(-1), 1);
}

TEST(SiteInfo, GroupsAreFoundByGuidText) {
  TGroups groups;
  auto group = std::make_unique<TGroup>();
  group->GUID = *platform::StringToGuid(kOtherWorkstation);
  // Add takes over the group, so its address is kept beforehand for the comparison.
  TGroup* raw = group.get();
  groups.Add(std::move(group));
  EXPECT_EQ(groups.GetGroup(kOtherWorkstation), raw);
  EXPECT_EQ(groups.GetGroup(kThisWorkstation), nullptr);
  // Text that is no GUID throws, while a well-formed GUID nobody has gives null. Callers have to
  // deal with both.
  EXPECT_THROW(groups.GetGroup("not a guid"), foundation::EConvertError);
}

// The default is process-wide and is read when a TModuleExtraParams is made. The last line sets it
// back to empty, so that parameters made in other tests do not start with this password.
TEST(SiteInfo, AModulesPasswordComesFromTheInstallation) {
  EXPECT_EQ(panel::TModuleExtraParams().ModulePassword, "");
  panel::SetDefaultModulePassword("site-secret");
  EXPECT_EQ(panel::TModuleExtraParams().ModulePassword, "site-secret");
  panel::SetDefaultModulePassword("");
}

TEST(SiteInfo, ModuleParametersTravelAndABrokenTailKeepsWhatWasRead) {
  panel::TModuleExtraParams params;
  params.IPAddress = "192.168.1.20";
  params.WebPort = 8080;
  params.ModulePassword = "pw";
  foundation::TMemoryStream stream;
  params.SaveToStream(stream);
  panel::TModuleExtraParams back;
  back.LoadFromStream(stream);
  EXPECT_EQ(back.IPAddress, "192.168.1.20");
  EXPECT_EQ(back.WebPort, 8080);
  EXPECT_EQ(back.ModulePassword, "pw");

  std::string cut = stream.Bytes();
  cut.resize(cut.size() - 6);  // inside the password
  foundation::TMemoryStream broken(cut);
  panel::TModuleExtraParams partial;
  // The loader keeps a read error to itself and leaves the fields read so far in place. The port
  // comes before the password in the stream, so the cut does not reach it.
  EXPECT_NO_THROW(partial.LoadFromStream(broken));
  EXPECT_EQ(partial.WebPort, 8080);
}

TEST(SiteInfo, AScheduledTaskMarksItsChangesAndCopiesItsFields) {
  TAccountSchedulingTask task;
  EXPECT_EQ(task.MaxRery(), 3);
  EXPECT_EQ(task.NbRetry(), 0);
  // A new task is already inactive, so this changes nothing and must not mark the task as changed.
  // Only a different value does.
  task.SetActive(false);
  EXPECT_FALSE(task.Changed());
  task.SetEventType(TScheduleEventType::et_AllEvents);
  EXPECT_TRUE(task.Changed());
  TAccountSchedulingTask copy;
  copy.Assign(task);
  // The copy takes the source's GUID in place of its own, so both stand for the same schedule.
  EXPECT_EQ(copy.ScheduleGuid(), task.ScheduleGuid());
  EXPECT_EQ(copy.EventType(), TScheduleEventType::et_AllEvents);

  TAccountBatch batch;
  batch.BatchHistory().Add(std::make_unique<TItemBatchHistory>());
  batch.SetProgrammingType(TScheduleProgrammingType::pt_PcToPanel);
  TAccountBatch batchCopy;
  batchCopy.Assign(batch);
  EXPECT_EQ(batchCopy.ProgrammingType(), TScheduleProgrammingType::pt_PcToPanel);
  // A batch copy takes the settings but not the history, which stays with the source.
  EXPECT_EQ(batchCopy.BatchHistory().Count(), 0);
}

}  // namespace site_info_test
