// The data module's received events on a real database file with a stand-in of the driver's
// exports: the full list trimmed with the new row in one transaction, an event whose row
// cannot be written still listed and announced, account events matched by MAC address,
// internal events against their accounts and definitions, and status changes by GUID.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/exports/hvnet_exports.h"
#include "foundation/application_environment.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/database_writer.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "receiver/records/receiver_operators.h"

namespace data_module_events_test {

using receiver::TDMHalvionReceiver;
using receiver::THVXReceiverAccount;
using receiver::THVXReceiverEvent;
namespace fs = std::filesystem;

// What the driver holds, by its event id; status changes by event id.
std::map<int32_t, TReportingEventWithStatus> gQueued;
struct TStatusChange {
  TGUID Guid;
  uint8_t Status;
  double Reported;
};
std::map<int32_t, TStatusChange> gStatusChanges;
// Download managers by id with their event's GUID; the managers freed.
std::map<int32_t, TGUID> gManagers;
std::vector<int32_t> gRemovedManagers;

constexpr uint8_t kMac[6] = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x07};

TReportingEventWithStatus AccountRecord(int32_t id, uint8_t macLast = 0x07) {
  TReportingEventWithStatus r{};
  r.ReportingEvent.EventID = id;
  std::memcpy(r.ReportingEvent.MACAddress, kMac, 6);
  r.ReportingEvent.MACAddress[5] = macLast;
  r.ReportingEvent.RawEvent[0] = static_cast<uint8_t>(id);
  r.ReportingStatus = tesQueued;
  const platform::Guid guid = platform::CreateGuid();
  std::memcpy(&r.InternalEvent.EventGUID, &guid, sizeof guid);
  return r;
}

TReportingEventWithStatus InternalRecord(int32_t id, int32_t trouble, int32_t accountId, int32_t operatorId = -1) {
  TReportingEventWithStatus r = AccountRecord(id);
  r.InternalEvent.ReceiverInternalEvent = 1;
  r.InternalEvent.TroubleID = trouble;
  r.InternalEvent.AccountID = accountId;
  r.InternalEvent.OperatorID = operatorId;
  return r;
}

receiver::THVNETDriverApi EventsDriver() {
  receiver::THVNETDriverApi d = quiet_driver::QuietDriver();
  d.GetEventWaitForStatus = [](TReportingEventWithStatus* e) {
    const auto found = gQueued.find(e->ReportingEvent.EventID);
    if (found == gQueued.end()) return -1;
    *e = found->second;
    return 0;
  };
  d.UpdateEventStatusEx = [](int32_t id, TGUID* guid, uint8_t* status, double* reported) {
    const auto found = gStatusChanges.find(id);
    if (found == gStatusChanges.end()) return -1;
    *guid = found->second.Guid;
    *status = found->second.Status;
    *reported = found->second.Reported;
    return 0;
  };
  d.GetFileManagerEventGUID = [](int32_t id, TGUID* guid) {
    const auto found = gManagers.find(id);
    if (found == gManagers.end()) return -1;
    *guid = found->second;
    return 0;
  };
  d.RemoveFileManager = [](int32_t id) {
    gRemovedManagers.push_back(id);
    return 0;
  };
  return d;
}

int64_t Count(receiver::TSQLiteConnection& db, const std::string& sql) {
  const auto text = db.QueryText(sql);
  return text && !text->empty() ? std::stoll(*text) : -1;
}

class DataModuleEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    gQueued.clear();
    gStatusChanges.clear();
    gManagers.clear();
    gRemovedManagers.clear();
    root_ = test_installation::MakeTestInstallation("dm_events");
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, EventsDriver());
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    dm_->Events.OnNewEvent = [this](TDMHalvionReceiver&, THVXReceiverEvent* e) { announced_.push_back(e->EventId); };
    dm_->Events.OnMaxEventCount = [this](TDMHalvionReceiver&, int32_t id) {
      dropped_.push_back(id);
      // Raised after the commit: the oldest row is already gone.
      droppedRowLeft_ = Count(c(), "SELECT count(*) FROM events WHERE event_id = " + std::to_string(id));
    };
  }
  void TearDown() override {
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }
  receiver::TSQLiteConnection& c() { return db_.Connection(); }
  void Store(const TReportingEventWithStatus& record) {
    Queue(record);
    ASSERT_TRUE(dm_->WaitForStoredEvents());
  }
  // Hands the event over without waiting for its row.
  void Queue(const TReportingEventWithStatus& record) {
    gQueued[record.ReportingEvent.EventID] = record;
    std::lock_guard lock(receiver::ReceiverListsLock);
    dm_->StoreNewEvent(record.ReportingEvent.EventID, tartIP);
  }
  std::vector<int32_t> ListedIds() const {
    std::vector<int32_t> ids;
    const receiver::THVXReceiverEventList& list = *dm_->HVXReceiverEventList();
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Item(i)->EventId);
    return ids;
  }
  THVXReceiverAccount* AddAccount(int32_t id, uint8_t macLast) {
    auto account = std::make_unique<THVXReceiverAccount>();
    account->SetAccountID(id);
    std::string mac(reinterpret_cast<const char*>(kMac), 6);
    mac[5] = static_cast<char>(macLast);
    foundation::TMemoryStream macStream(mac);
    account->SetAccountMACAddress(&macStream);
    foundation::TMemoryStream number(std::string("\x12\x34\x56\x78", 4));
    account->SetAccountNo(&number);
    account->SetAccountRegistrationType(tartIP);
    THVXReceiverAccount* raw = account.get();
    dm_->HVXReceiverAccountList()->Add(std::move(account));
    return raw;
  }

  fs::path root_;
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  std::vector<int32_t> announced_, dropped_;
  int64_t droppedRowLeft_ = -1;
};

TEST_F(DataModuleEvents, AFullListDropsItsOldestEventAfterTheNewRowIsCommitted) {
  dm_->HVXReceiverSettings()->BufferEventsMaxCount = 3;
  for (int32_t id = 101; id <= 103; ++id) Store(AccountRecord(id));
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(dropped_.empty());

  Store(AccountRecord(104));
  EXPECT_EQ(dropped_, (std::vector<int32_t>{1}));
  EXPECT_EQ(droppedRowLeft_, 0);
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(Count(c(), "SELECT group_concat(event_id, '') FROM (SELECT event_id FROM events ORDER BY ItemId)"), 234);
  EXPECT_EQ(announced_, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(DataModuleEvents, AnEventWhoseRowCannotBeWrittenIsStillListedAndAnnouncedAndTheListKeepsItsMaximum) {
  dm_->HVXReceiverSettings()->BufferEventsMaxCount = 3;
  for (int32_t id = 101; id <= 103; ++id) Store(AccountRecord(id));

  c().Execute("CREATE TRIGGER refuse BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // While no row can be written, each new event is shown without a row and the oldest goes
  // as it would with a row: the list never grows past its maximum.
  for (int32_t id = 104; id <= 107; ++id) Store(AccountRecord(id));
  EXPECT_EQ(dropped_, (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(announced_, (std::vector<int32_t>{1, 2, 3, 0, 0, 0, 0}));
  // The rows of the events that left the list went with them.
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM events"), 0);

  c().Execute("DROP TRIGGER refuse");
  Store(AccountRecord(108));
  ASSERT_EQ(ListedIds().size(), 3u);
  EXPECT_GT(ListedIds().back(), 0);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM events"), 1);
}

// Events handed over while earlier ones are being written share one transaction; each is
// listed and announced only once its row is committed (visible to another connection),
// in arrival order, the full list trimmed by the events still queued as well.
TEST_F(DataModuleEvents, EventsQueuedTogetherAreCommittedInOneGroupAndAnnouncedAfterTheCommitInOrder) {
  dm_->HVXReceiverSettings()->BufferEventsMaxCount = 3;
  for (int32_t id = 101; id <= 103; ++id) Store(AccountRecord(id));
  std::vector<int64_t> rowsAtAnnouncement;
  dm_->Events.OnNewEvent = [&](TDMHalvionReceiver&, THVXReceiverEvent* e) {
    announced_.push_back(e->EventId);
    rowsAtAnnouncement.push_back(Count(c(), "SELECT count(*) FROM events WHERE event_id = " + std::to_string(e->EventId)));
  };
  receiver::TDatabaseWriter* writer = dm_->EventWriter();
  ASSERT_NE(writer, nullptr);
  const uint64_t groups = writer->Groups();
  {
    // The main connection holds the write lock: the writer waits and the queue fills.
    receiver::TSQLiteTransaction hold(c());
    for (int32_t id = 104; id <= 108; ++id) Queue(AccountRecord(id));
    EXPECT_EQ(dm_->QueuedEvents(), 5);
    hold.Commit();
  }
  // Nothing is announced before its commit: the outcomes come as main-thread tasks.
  EXPECT_EQ(announced_, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_TRUE(dm_->WaitForStoredEvents());
  EXPECT_LE(writer->Groups() - groups, 2u);  // the first may have been taken before the rest came
  EXPECT_EQ(announced_, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // The rows of 4 and 5 went in the same group, with 7 and 8; the others were there.
  ASSERT_EQ(rowsAtAnnouncement.size(), 5u);
  EXPECT_EQ(std::vector<int64_t>(rowsAtAnnouncement.begin() + 2, rowsAtAnnouncement.end()),
            (std::vector<int64_t>{1, 1, 1}));
  EXPECT_EQ(dropped_, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(droppedRowLeft_, 0);
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{6, 7, 8}));
  EXPECT_EQ(Count(c(), "SELECT group_concat(event_id, '') FROM (SELECT event_id FROM events ORDER BY ItemId)"), 678);
  EXPECT_EQ(dm_->QueuedEvents(), 0);
}

// One event of a group whose row cannot be written loses its row alone: the others of
// the group are stored, and the oldest row it was to take out still goes.
TEST_F(DataModuleEvents, AFailedRowInAGroupIsListedUnstoredAndTheOthersAreStored) {
  dm_->HVXReceiverSettings()->BufferEventsMaxCount = 4;
  for (int32_t id = 101; id <= 104; ++id) Store(AccountRecord(id));
  c().Execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON events WHEN hex(NEW.event_raw_data) LIKE '6A%' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  {
    receiver::TSQLiteTransaction hold(c());
    for (int32_t id = 105; id <= 107; ++id) Queue(AccountRecord(id));  // 106 = 0x6A is refused
    hold.Commit();
  }
  ASSERT_TRUE(dm_->WaitForStoredEvents());
  EXPECT_EQ(announced_, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 6}));
  EXPECT_EQ(dropped_, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(ListedIds(), (std::vector<int32_t>{4, 5, 0, 6}));
  EXPECT_EQ(Count(c(), "SELECT group_concat(event_id, '') FROM (SELECT event_id FROM events ORDER BY ItemId)"), 456);
}

// A status change (and a video download's state) that comes while the event's row is still
// queued follows it: the event is listed with it, announced as changed after it is
// announced as new, and its row has the status.
TEST_F(DataModuleEvents, AStatusChangeOfAQueuedEventFollowsItIntoTheListAndItsRow) {
  const TReportingEventWithStatus record = AccountRecord(101);
  std::vector<std::string> order;
  dm_->Events.OnNewEvent = [&](TDMHalvionReceiver&, THVXReceiverEvent* e) {
    order.push_back("new " + std::to_string(static_cast<int>(e->EventStatus)));
  };
  dm_->Events.OnEventStatusChanged = [&](TDMHalvionReceiver&, THVXReceiverEvent* e) {
    order.push_back("changed " + std::to_string(static_cast<int>(e->EventStatus)));
  };
  gStatusChanges[101] = {record.InternalEvent.EventGUID, tesACKed, 46010.5};
  gManagers[7] = record.InternalEvent.EventGUID;  // its video is downloading meanwhile
  Queue(record);
  dm_->HandleEventStatusChange(101);
  receiver::TDMMessage progress{};
  progress.message = WM_VideoDownloadProgress;
  progress.wParam = 7;
  progress.lParam = 40;
  dm_->DispatchDriverMessage(progress);
  ASSERT_TRUE(dm_->WaitForStoredEvents());
  const std::string acked = std::to_string(static_cast<int>(tesACKed));
  EXPECT_EQ(order, (std::vector<std::string>{"new " + acked, "changed " + acked}));
  ASSERT_EQ(ListedIds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(dm_->HVXReceiverEventList()->Item(0)->DownloadStatus, receiver::dst_downloadinprogress);
  EXPECT_EQ(dm_->HVXReceiverEventList()->Item(0)->DownloadProgress, 40);
  EXPECT_EQ(Count(c(), "SELECT event_status FROM events WHERE event_id = 1"), static_cast<int64_t>(tesACKed));
  EXPECT_EQ(c().QueryText("SELECT event_reported_datetime FROM events WHERE event_id = 1"), "46010.5");
}

// The stop comes while events are queued and not committed: the stop commits every one of
// them, each is announced once, and a restart lists each once.
TEST_F(DataModuleEvents, TheStopCommitsEveryQueuedEventAndARestartListsEachOnce) {
  dm_->HVXReceiverSettings()->BufferEventsMaxCount = 1000;
  {
    receiver::TSQLiteTransaction hold(c());
    for (int32_t id = 101; id <= 300; ++id) Queue(AccountRecord(id));
    hold.Commit();
  }
  EXPECT_EQ(dm_->QueuedEvents(), 200);
  dm_->DataModuleDestroy();
  ASSERT_EQ(announced_.size(), 200u);
  for (size_t i = 0; i < announced_.size(); ++i) EXPECT_EQ(announced_[i], static_cast<int32_t>(i + 1));
  EXPECT_EQ(Count(c(), "SELECT count(DISTINCT event_GUID) FROM events"), 200);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM events"), 200);

  receiver::THVXReceiverEventList restarted;
  db_.CloseAllTables();
  db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
  EXPECT_EQ(db_.LoadEventsFromDB(restarted, 1000).Loaded, 200);
  for (int i = 0; i < restarted.Count(); ++i) EXPECT_EQ(restarted.Item(i)->EventId, i + 1);
}

TEST_F(DataModuleEvents, AnAccountEventTakesItsAccountByMACAddress) {
  THVXReceiverAccount* account = AddAccount(12, 0x07);
  Store(AccountRecord(101, 0x07));
  Store(AccountRecord(102, 0x09));  // no account has this MAC
  const receiver::THVXReceiverEventList& list = *dm_->HVXReceiverEventList();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(0)->EventAccountId, 12);
  EXPECT_EQ(list.Item(0)->ReceivedFrom, "00:1B:2C:3D:4E:07");
  EXPECT_EQ(account->AccountStatus, receiver::tasActive);
  EXPECT_EQ(list.Item(1)->EventAccountId, 0);
  EXPECT_EQ(Count(c(), "SELECT event_account_id FROM events WHERE event_id = 1"), 12);
  EXPECT_EQ(c().QueryText("SELECT event_receivedfrom FROM events WHERE event_id = 1"), "00:1B:2C:3D:4E:07");
}

TEST_F(DataModuleEvents, InternalEventsAgainstTheirAccountsAndDefinitions) {
  THVXReceiverAccount* account = AddAccount(12, 0x07);
  account->AccountStatus = receiver::tasActive;
  dm_->HVXReceiverSettings()->MonitoringAccountNo = "9999";
  int reinsertions = 0;
  dm_->Slots.ReinsertCMSDownEvents = [&](TDMHalvionReceiver&) { ++reinsertions; };
  auto op = std::make_unique<receiver::THVXReceiverOperator>();
  op->OperatorID = 5;
  op->SetUserName("carol");
  dm_->HVXReceiverOperatorList()->Add(std::move(op));
  const struct {
    int32_t trouble, accountId, operatorId;
    bool listed;
    const char* accountNo;
    receiver::TAccountStatus status;
    const char* operatorName;
  } cases[] = {
      {3, 0, -1, true, "9999", receiver::tasActive, ""},      // the automation software is lost
      {4, 0, -1, true, "9999", receiver::tasActive, ""},      // ... and back: the driver sends what waited
      {4, 0, -1, true, "9999", receiver::tasActive, ""},
      {4097, 12, -1, true, "1234", receiver::tasActive, ""},  // account registered: its number
      {6, 12, -1, true, "1234", receiver::tasNotResponding, ""},
      {17, 99, -1, true, "9999", receiver::tasNotResponding, ""},  // unknown account: nothing changes
      {4101, 0, 5, true, "9999", receiver::tasNotResponding, "carol"},  // an operator's backup
      {4101, 0, 77, true, "9999", receiver::tasNotResponding, ""},      // an operator gone since
      {999, 12, -1, false, "", receiver::tasNotResponding, ""},         // no definition: dropped
  };
  int32_t driverId = 100;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.trouble);
    const int before = dm_->HVXReceiverEventList()->Count();
    Store(InternalRecord(++driverId, k.trouble, k.accountId, k.operatorId));
    const receiver::THVXReceiverEventList& list = *dm_->HVXReceiverEventList();
    ASSERT_EQ(list.Count(), before + (k.listed ? 1 : 0));
    EXPECT_EQ(account->AccountStatus, k.status);
    if (!k.listed) continue;
    const THVXReceiverEvent& e = *list.Item(list.Count() - 1);
    EXPECT_EQ(e.EventRecord.EventAccountNo, k.accountNo);
    EXPECT_EQ(e.ReceivedFrom, "HRVS-7");
    EXPECT_EQ(e.OperatorName, k.operatorName);
    EXPECT_GT(e.EventId, 0);
  }
  EXPECT_EQ(reinsertions, 0);  // only the start inserts events again
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM events"), 8);
  EXPECT_EQ(c().QueryText("SELECT event_operator_name FROM events WHERE event_id = 7"), "carol");
}

TEST_F(DataModuleEvents, AStatusChangeFindsItsEventByGUIDAndWritesItsRow) {
  const TReportingEventWithStatus first = AccountRecord(101), second = AccountRecord(102);
  Store(first);
  Store(second);
  gStatusChanges[102] = {second.InternalEvent.EventGUID, tesACKed, 46010.5};
  gStatusChanges[103] = {AccountRecord(0).InternalEvent.EventGUID, tesACKed, 46010.5};  // not listed
  int changed = 0;
  dm_->Events.OnEventStatusChanged = [&](TDMHalvionReceiver&, THVXReceiverEvent*) { ++changed; };
  dm_->HandleEventStatusChange(102);
  dm_->HandleEventStatusChange(103);
  ASSERT_TRUE(dm_->WaitForStoredEvents());
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(dm_->HVXReceiverEventList()->Item(1)->EventStatus, tesACKed);
  EXPECT_EQ(Count(c(), "SELECT event_status FROM events WHERE event_id = 2"), static_cast<int64_t>(tesACKed));
  EXPECT_EQ(Count(c(), "SELECT event_status FROM events WHERE event_id = 1"), static_cast<int64_t>(tesQueued));
  EXPECT_EQ(c().QueryText("SELECT event_reported_datetime FROM events WHERE event_id = 2"), "46010.5");
}

TEST_F(DataModuleEvents, VideoDownloadMessagesSetTheEventsDownloadState) {
  const TReportingEventWithStatus video = AccountRecord(101);
  Store(video);
  gManagers[7] = video.InternalEvent.EventGUID;
  gManagers[8] = AccountRecord(0).InternalEvent.EventGUID;  // its event is no longer listed
  int changed = 0;
  dm_->Events.OnEventStatusChanged = [&](TDMHalvionReceiver&, THVXReceiverEvent*) { ++changed; };
  const THVXReceiverEvent& e = *dm_->HVXReceiverEventList()->Item(0);
  const struct {
    uint32_t message;
    int32_t manager;
    intptr_t lParam;
    receiver::TDownloadStatusType status;
    int32_t progress, error, changes;
    std::vector<int32_t> removed;
  } cases[] = {
      {WM_VideoDownloadProgress, 7, 40, receiver::dst_downloadinprogress, 40, 0, 1, {}},
      {WM_VideoDownloadFailed, 7, 12, receiver::dst_downloadcompleted, 40, 12, 2, {}},
      {WM_VideoDownloadDone, 7, 0, receiver::dst_downloadcompleted, 100, 0, 3, {}},
      {WM_VideoDownloadDone, 7, -1, receiver::dst_downloadcompleted, 100, 0, 4, {7}},
      {WM_VideoDownloadDone, 8, -1, receiver::dst_downloadcompleted, 100, 0, 4, {7, 8}},  // unknown event
      {WM_VideoDownloadDone, 9, -1, receiver::dst_downloadcompleted, 100, 0, 4, {7, 8}},  // unknown manager
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    receiver::TDMMessage msg{};
    msg.message = k.message;
    msg.wParam = static_cast<uintptr_t>(k.manager);
    msg.lParam = k.lParam;
    dm_->DispatchDriverMessage(msg);
    EXPECT_EQ(e.DownloadStatus, k.status);
    EXPECT_EQ(e.DownloadProgress, k.progress);
    EXPECT_EQ(e.DownloadError, k.error);
    EXPECT_EQ(changed, k.changes);
    EXPECT_EQ(gRemovedManagers, k.removed);
  }
}

TEST_F(DataModuleEvents, TheAccountHintOfAnEvent) {
  THVXReceiverAccount* account = AddAccount(12, 0x07);
  foundation::TMemoryStream panel(std::string("PC1864\0\0\0\0\0\0\0\0\0\0", 16));
  account->SetAccountPanelInfo(&panel);
  std::string text;
  dm_->GetAccountInfo(0, text);
  EXPECT_EQ(text, "Internal event");
  dm_->GetAccountInfo(99, text);
  EXPECT_EQ(text, "Account not found");
  account->SetAccountLabel("  ");
  dm_->GetAccountInfo(12, text);
  EXPECT_NE(text.find("Account #: 1234\rAccount ID: 12\rAccount Label: N/A\rPanel Type: PC1864"), std::string::npos)
      << text;
}

}  // namespace data_module_events_test
