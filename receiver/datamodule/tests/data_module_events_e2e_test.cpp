// Received events end to end: the data module with the real driver (libHVNET.so), a real
// database file, the simulated panel IP module reporting over UDP on 127.0.0.1, the
// simulated automation software ACKing over TCP and the simulated video device serving a
// video-verification event's files. What reaches the list, the rows of table events and
// the accounts is read back; nothing is handed to the module by hand.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/records/text_routines.h"
#include "driver/exports/host_messages.h"
#include "platform/guid.h"
#include "platform/main_loop.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"
#include "tools/peers/ip_module_video.h"
#include "tools/peers/video_device_sim.h"
// The description a panel sends and the file helpers of the driver's video tests.
#include "driver/testing/video_support.h"

namespace data_module_events_e2e_test {

using namespace std::chrono_literals;
using receiver::TDMHalvionReceiver;
using receiver::THVXReceiverAccount;
using receiver::THVXReceiverEvent;
namespace fs = std::filesystem;

constexpr char kPassword[] = "r7x2q9";
constexpr uint8_t kTrailer = 0x14;
constexpr char kDownloadPath[] = "/recording/download";
constexpr uint32_t kWaitMs = 20000;

using ip_module_peers::FreeLoopbackPort;

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

// How a listed event shows in the expectations: "s<sequence>" for a panel's event,
// "i<trouble id>" for a receiver event.
std::string Label(const THVXReceiverEvent& e) {
  return (e.EventType == receiver::etInternalEvent ? "i" + std::to_string(e.TroubleID)
                                                   : "s" + std::to_string(e.EventSequence));
}

class DataModuleEventsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("dm_events_e2e");
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    // The driver's installation key (which enciphers the stored account keys) lies here too.
    setenv("HVNET_ACCOUNT_KEY_FILE", (root_ / "account.key").c_str(), 1);
    wanPort_ = FreeLoopbackPort(SOCK_DGRAM);
    outputPort_ = FreeLoopbackPort(SOCK_STREAM);
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
  }
  void TearDown() override {
    automation_.reset();
    StopReceiver();
    db_.CloseAllTables();
    unsetenv("HVNET_ACCOUNT_KEY_FILE");
    fs::remove_all(root_);
  }

  // The settings of the start: the WAN listener and the automation output (Ademco 685,
  // ACK/NAK, no link tests) on 127.0.0.1, the list's size and the video folder.
  void WriteSettings(int32_t bufferEventsMaxCount) {
    receiver_settings_file::WriteLoopbackReceiver(wanPort_, kPassword, [&](receiver::THVXReceiverSettings& s) {
      receiver_settings_file::SetAutomationOutput(s, outputPort_, tdpADEMCO685, kTrailer);
      s.MonitoringAccountNo = "9876";
      s.BufferEventsMaxCount = bufferEventsMaxCount;
      s.VideoDownloadLocation = (root_ / "Video").string();
    });
  }

  void StopReceiver() {
    dm_.reset();
    main_.reset();
    loop_.reset();
  }

  // The receiver's start as the program makes it: profiles, accounts and the newest events
  // from the database; each start on a main loop of its own.
  void StartReceiver() {
    StopReceiver();
    announced_.clear();
    dropped_.clear();
    loop_ = std::make_unique<platform::MainLoop>();
    main_ = std::make_unique<receiver::TLoopMainThread>(*loop_);
    dm_ = std::make_unique<TDMHalvionReceiver>(*main_, receiver::HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    receiver::TReceiverDatabase* db = &db_;
    dm_->Slots.LoadOperatorsAndProfiles = [db](TDMHalvionReceiver& DM) {
      std::lock_guard lock(receiver::ReceiverListsLock);
      db->LoadProfilesFromDB(*DM.HVXReceiverProfileList(),
                             [&DM](const receiver::THVXReceiverProfile& P) { DM.SendProfileToDriver(P); });
    };
    dm_->Slots.LoadAccountsAndEvents = [db](TDMHalvionReceiver& DM) {
      std::lock_guard lock(receiver::ReceiverListsLock);
      db->LoadAccountsFromDB(*DM.HVXReceiverAccountList(), *DM.HVXReceiverProfileList(),
                             [&DM](const THVXReceiverAccount& A) {
                               receiver::RegisterAccountInDriver(A, DM.Driver().InsertAccount,
                                                                 DM.Driver().InsertSMSAccount);
                             });
      db->LoadEventsFromDB(*DM.HVXReceiverEventList(), DM.HVXReceiverSettings()->BufferEventsMaxCount);
    };
    dm_->Slots.ReinsertCMSDownEvents = [this](TDMHalvionReceiver&) { ++reinsertions_; };
    dm_->Events.OnNewEvent = [this](TDMHalvionReceiver&, THVXReceiverEvent* e) {
      announced_.push_back(e->EventId);
      // Raised after the commit: the row is there as it was first written.
      firstRow_[e->EventId] = Row("event_status || ' ' || event_reported_datetime", e->EventId);
    };
    dm_->Events.OnMaxEventCount = [this](TDMHalvionReceiver&, int32_t id) { dropped_.push_back(id); };
    dm_->Events.OnEventStatusChanged = [this](TDMHalvionReceiver&, THVXReceiverEvent*) { ++statusChanges_; };
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
  }

  void Pump(uint32_t ms) { main_->ProcessUntil([] { return false; }, ms); }
  bool PumpUntil(const std::function<bool()>& done) { return main_->ProcessUntil(done, kWaitMs); }
  // Runs a blocking exchange of a peer while the main thread takes the driver's messages.
  template <class F>
  auto WhilePumping(F f) {
    return ip_module_peers::WhilePumping(*main_, std::move(f));
  }

  // The automation software connects to the output port once the driver listens there.
  void ConnectAutomation() {
    automation_ = std::make_unique<peers::AutomationSim>(peers::AutomationSimOptions{kTrailer});
    ASSERT_TRUE(ip_module_peers::ConnectAutomation(*main_, *automation_, outputPort_))
        << "the output port does not listen";
  }

  // A module that registered, is listed and has linked (it took its profile first).
  std::unique_ptr<peers::IpModuleSim> RegisteredModule(uint8_t macLast = 0x30) {
    peers::IpModuleSimOptions options;
    options.password = kPassword;
    options.profileId = 1;
    options.mac[5] = macLast;
    auto module = std::make_unique<peers::IpModuleSim>(options);
    std::string error;
    EXPECT_TRUE(module->Open("127.0.0.1", wanPort_, &error)) << error;
    bool registered = false;
    for (int i = 0; i < 40 && !registered; ++i) {
      Pump(200);
      registered = WhilePumping([&] { return module->Register(500ms, &error); });
    }
    EXPECT_TRUE(registered) << error;
    EXPECT_TRUE(PumpUntil([&] { return AccountOf(*module) != nullptr; }));
    bool linked = false;
    for (int i = 0; i < 5 && !linked; ++i) {
      const auto reply = WhilePumping([&] { return module->Link(700ms, &error); });
      linked = reply && reply->subCommand == 1;
    }
    EXPECT_TRUE(linked) << error;
    return module;
  }
  THVXReceiverAccount* AccountOf(const peers::IpModuleSim& module) const {
    std::lock_guard lock(receiver::ReceiverListsLock);
    receiver::TMACAddress mac{};
    receiver::ByteArrayToMACAddress(module.Options().mac, mac);
    return dm_->HVXReceiverAccountList()->GetAccount(mac, tartIP);
  }

  // A Contact ID report, ACKed to the module; then the event is listed.
  THVXReceiverEvent* Report(peers::IpModuleSim& module, uint16_t sequence, const std::vector<uint8_t>& raw) {
    std::string error;
    const auto reply = WhilePumping([&] { return peers::ReportEvent(module, sequence, 0, raw, 5s, &error); });
    EXPECT_TRUE(reply && reply->subCommand == 1) << error;
    THVXReceiverEvent* found = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return (found = Listed("s" + std::to_string(sequence))) != nullptr; }))
        << "sequence " << sequence;
    return found;
  }

  // The last listed event of that label.
  THVXReceiverEvent* Listed(const std::string& label) const {
    const receiver::THVXReceiverEventList& list = *dm_->HVXReceiverEventList();
    for (int i = list.Count() - 1; i >= 0; --i)
      if (Label(*list.Item(i)) == label) return list.Item(i);
    return nullptr;
  }
  std::vector<std::string> ListedLabels() const {
    std::vector<std::string> labels;
    const receiver::THVXReceiverEventList& list = *dm_->HVXReceiverEventList();
    for (int i = 0; i < list.Count(); ++i) labels.push_back(Label(*list.Item(i)));
    return labels;
  }
  std::vector<int32_t> ListedIds() const {
    std::vector<int32_t> ids;
    const receiver::THVXReceiverEventList& list = *dm_->HVXReceiverEventList();
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Item(i)->EventId);
    return ids;
  }
  // The stored event ids in row order.
  std::vector<int32_t> RowIds() {
    std::vector<int32_t> ids;
    receiver::TSQLiteStatement s = db_.Connection().Prepare("SELECT event_id FROM events ORDER BY ItemId");
    while (s.Step()) ids.push_back(static_cast<int32_t>(s.Int(0)));
    return ids;
  }
  std::string Row(const std::string& expression, int32_t eventId) {
    return db_.Connection()
        .QueryText("SELECT " + expression + " FROM events WHERE event_id = " + std::to_string(eventId))
        .value_or("(no row)");
  }

  fs::path root_;
  uint16_t wanPort_ = 0, outputPort_ = 0;
  receiver::TReceiverDatabase db_;
  std::unique_ptr<platform::MainLoop> loop_;
  std::unique_ptr<receiver::TLoopMainThread> main_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  std::unique_ptr<peers::AutomationSim> automation_;
  std::vector<int32_t> announced_, dropped_;
  std::map<int32_t, std::string> firstRow_;  // status and report time of a row when announced
  int reinsertions_ = 0, statusChanges_ = 0;
};

TEST_F(DataModuleEventsEndToEnd, AReportIsStoredWithItsAccountItsStatusFollowsTheACKAndARestartListsIt) {
  WriteSettings(50000);
  StartReceiver();
  ConnectAutomation();
  auto module = RegisteredModule();
  THVXReceiverAccount* account = AccountOf(*module);
  ASSERT_NE(account, nullptr);
  const int32_t accountId = account->AccountID();

  // Account 3579, new event 130 (burglary), group 01, zone 016.
  const std::vector<uint8_t> raw = peers::ContactIdRawEvent("357918113001016");
  THVXReceiverEvent* e = Report(*module, 7, raw);
  ASSERT_NE(e, nullptr);
  const int32_t id = e->EventId;
  ASSERT_GT(id, 0);
  EXPECT_EQ(e->EventAccountId, accountId);
  EXPECT_EQ(e->ReceivedFrom, "00:1B:9D:10:20:30");
  EXPECT_EQ(account->AccountStatus, receiver::tasActive);
  const struct {
    const char* expression;
    std::string value;
  } columns[] = {
      {"event_account_id", std::to_string(accountId)},
      {"event_receivedfrom", "00:1B:9D:10:20:30"},
      {"event_eventtype", std::to_string(receiver::etAccountEvent)},
      {"event_eventsequence", "7"},
      {"event_format_id", "0"},
      {"length(event_raw_data)", "32"},
      {"hex(substr(event_raw_data, 1, 8))", Hex(raw)},
      {"event_GUID", platform::GuidToString(e->EventGUID)},
      {"event_datetime > 0", "1"},
      {"event_trouble_id", "0"},
      {"event_eventaccountno", "3579"},  // the Contact ID event's own account
  };
  for (const auto& c : columns) EXPECT_EQ(Row(c.expression, id), c.value) << c.expression;

  // The automation software has the message and ACKs it: status and report time change
  // in the list and in the row.
  ASSERT_TRUE(PumpUntil([&] { return e->EventStatus == tesACKed; }));
  ASSERT_TRUE(dm_->WaitForStoredEvents());  // the row follows through the writer
  bool delivered = false;
  for (const std::vector<uint8_t>& m : automation_->Messages())
    delivered |= std::string(m.begin(), m.end()).find("3579 18 E130 01 C016") != std::string::npos;
  EXPECT_TRUE(delivered);
  EXPECT_GT(statusChanges_, 0);
  EXPECT_EQ(Row("event_status", id), std::to_string(tesACKed));
  EXPECT_GT(e->EventReportDateTime, 0);
  // Compared as numbers: SQLite's own printf may round the ninth decimal the other way.
  EXPECT_NEAR(std::stod(Row("printf('%.12f', event_reported_datetime)", id)), e->EventReportDateTime, 1e-9);
  // The row as it was when the event was announced: its ACK may have shared the insert's
  // group commit; otherwise the row changed since.
  if (!firstRow_[id].starts_with(std::to_string(tesACKed) + " ")) {
    EXPECT_NE(Row("event_status || ' ' || event_reported_datetime", id), firstRow_[id]);
  }

  // After a restart the event is listed again as it was stored, and the module's account
  // with it.
  const platform::Guid guid = e->EventGUID;
  automation_.reset();
  module.reset();
  StartReceiver();
  const THVXReceiverEvent* again = dm_->HVXReceiverEventList()->GetItemByGUID(guid);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->EventId, id);
  EXPECT_EQ(again->EventAccountId, accountId);
  EXPECT_EQ(again->EventStatus, tesACKed);
  EXPECT_EQ(again->EventSequence, 7);
  EXPECT_EQ(again->ReceivedFrom, "00:1B:9D:10:20:30");
  EXPECT_NE(dm_->GetAccount(accountId), nullptr);
}

TEST_F(DataModuleEventsEndToEnd, AFullListLosesItsOldestFirstAlsoWhileRowsCannotBeWritten) {
  WriteSettings(3);
  StartReceiver();
  auto module = RegisteredModule();
  // The receiver's own events of the start and the registration come first: the steps count
  // on a list that only the reports change.
  for (size_t seen = announced_.size() + 1; seen != announced_.size();) {
    seen = announced_.size();
    Pump(1000);
  }
  const struct {
    uint16_t sequence;
    bool refused;  // the row cannot be written
    std::vector<std::string> listed;
  } steps[] = {
      {1, false, {"s1"}},
      {2, false, {"s1", "s2"}},
      {3, false, {"s1", "s2", "s3"}},
      {4, false, {"s2", "s3", "s4"}},
      // While rows cannot be written, new events are shown unstored and the list keeps its
      // maximum: the oldest goes, and so does its row.
      {5, true, {"s3", "s4", "s5"}},
      {6, true, {"s4", "s5", "s6"}},
      {7, false, {"s5", "s6", "s7"}},
      {8, false, {"s6", "s7", "s8"}},  // one oldest goes per insert
  };
  for (const auto& k : steps) {
    SCOPED_TRACE(k.sequence);
    const std::vector<int32_t> before = ListedIds();
    const size_t droppedBefore = dropped_.size();
    if (k.refused)
      db_.Connection().Execute("CREATE TRIGGER refuse BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    THVXReceiverEvent* e = Report(*module, k.sequence, peers::ContactIdRawEvent("357918113001016"));
    if (k.refused) db_.Connection().Execute("DROP TRIGGER refuse");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(announced_.back(), e->EventId);
    EXPECT_EQ(e->EventId == 0, k.refused);
    std::vector<std::string> labels = ListedLabels();
    labels.erase(labels.begin(), labels.end() - std::min(labels.size(), k.listed.size()));
    EXPECT_EQ(labels, k.listed);
    // A full list gave its oldest event, whose row went in the same transaction; the rows
    // are the stored events of the list.
    const bool full = static_cast<int>(before.size()) >= 3;
    EXPECT_LE(ListedIds().size(), 3u);
    if (full) {
      ASSERT_EQ(dropped_.size(), droppedBefore + 1);
      EXPECT_EQ(dropped_.back(), before.front());
    } else {
      EXPECT_EQ(dropped_.size(), droppedBefore);
    }
    std::vector<int32_t> stored;
    for (int32_t id : ListedIds())
      if (id != 0) stored.push_back(id);
    EXPECT_EQ(RowIds(), stored);
  }
}

TEST_F(DataModuleEventsEndToEnd, ReceiverEventsAgainstTheAccountAndTheAutomationLink) {
  WriteSettings(50000);
  StartReceiver();
  auto module = RegisteredModule();
  THVXReceiverAccount* account = AccountOf(*module);
  ASSERT_NE(account, nullptr);
  const std::string accountId = std::to_string(account->AccountID());
  const auto insertForModule = [&](int32_t trouble) {
    dm_->Driver().InsertInternalEvent(trouble, -1, module->Options().mac.data());
  };
  const struct {
    const char* what;
    std::function<void()> act;
    int trouble;
    const char* accountNo;
    std::string accountIdRow;
    receiver::TAccountStatus status;
    int reinsertions;
  } cases[] = {
      // The output device waited for the automation software since the start (3); it comes.
      // What waited for the automation software is sent by the driver's own queue when the
      // link is back: nothing is inserted again while the program runs.
      {"automation software connects", [&] { ConnectAutomation(); }, 4, "9876", "0", receiver::tasActive, 0},
      // The driver's supervision found the module silent.
      {"module lost", [&] { insertForModule(6); }, 6, "1234", accountId, receiver::tasNotResponding, 0},
      {"automation software drops", [&] { automation_->Close(); }, 3, "9876", "0", receiver::tasNotResponding, 0},
      {"automation software back", [&] { ConnectAutomation(); }, 4, "9876", "0", receiver::tasNotResponding, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t lastId = announced_.empty() ? 0 : *std::max_element(announced_.begin(), announced_.end());
    const std::string label = "i" + std::to_string(k.trouble);
    k.act();
    // The event of this step is the last of its kind once it is listed.
    THVXReceiverEvent* e = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      e = Listed(label);
      return e && e->EventId > lastId;
    }));
    Pump(200);  // nothing more comes of it
    EXPECT_EQ(e->EventRecord.EventAccountNo, k.accountNo);
    EXPECT_EQ(e->ReceivedFrom, "HRVS-7");
    EXPECT_EQ(Row("event_trouble_id", e->EventId), std::to_string(k.trouble));
    EXPECT_EQ(Row("event_account_id", e->EventId), k.accountIdRow);
    EXPECT_EQ(Row("event_eventaccountno", e->EventId), k.accountNo);
    EXPECT_EQ(account->AccountStatus, k.status);
    EXPECT_EQ(reinsertions_, k.reinsertions);
  }
}

TEST_F(DataModuleEventsEndToEnd, AVideoVerificationReportIsDownloadedAndItsEventEndsCompleted) {
  peers::VideoDeviceSim device;
  ASSERT_TRUE(device.Listening()) << device.Error();
  const std::string clip = video_test::Content("clip", 120000);
  device.AddFile("clip.mp4", clip);
  device.AddFile("snap.jpg", video_test::Content("snap", 4000));
  const std::string description =
      video_test::Description(device.Port(), kDownloadPath, 5, 1709820290,
                              {{"360pMP4", "clip.mp4", 120000, ""}, {"JPG", "snap.jpg", 4000, ""}});
  WriteSettings(50000);
  StartReceiver();
  auto module = RegisteredModule();
  const int changesBefore = statusChanges_;
  std::string error;
  const auto reply = WhilePumping([&] { return peers::ReportVideoEvent(*module, 21, description, 10s, &error); });
  ASSERT_TRUE(reply && reply->subCommand == 1) << error;

  THVXReceiverEvent* e = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    e = Listed("s21");
    return e && e->IsOQ50PEvent && e->DownloadStatus == receiver::dst_downloadcompleted &&
           device.RequestsTo(kDownloadPath).size() == 2;
  }));
  // Both files done (1180 with each index, then -1): the state stays completed, unfailed.
  Pump(500);
  EXPECT_EQ(e->DownloadStatus, receiver::dst_downloadcompleted);
  EXPECT_EQ(e->DownloadError, 0);
  EXPECT_EQ(e->DownloadProgress, 100);
  // Changes that came while the event's row was queued arrive with its listing, announced once.
  EXPECT_GE(statusChanges_ - changesBefore, 1);
  EXPECT_GT(e->EventId, 0);
  EXPECT_EQ(Row("event_isoq50pevent", e->EventId), "1");
  EXPECT_EQ(Row("event_account_id", e->EventId), std::to_string(AccountOf(*module)->AccountID()));
  const std::set<std::string> files = video_test::FilesBelow((root_ / "Video").string());
  EXPECT_EQ(files.size(), 2u);
  for (const std::string& f : files) {
    if (f.ends_with(".MP4")) {
      EXPECT_EQ(video_test::ReadFile((root_ / "Video" / f).string()), clip);
    }
  }
}

}  // namespace data_module_events_e2e_test
