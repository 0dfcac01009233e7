// The main window's event lists end to end: the data module with the real driver
// (libHVNET.so) on its settings file and SQLite database in a temporary installation, the
// data module's main thread on Qt's loop, a simulated panel IP module reporting over UDP
// and the simulated automation software ACKing over TCP on 127.0.0.1, a simulated video
// device serving a video-verification event's files, and the CSV event log. Everything the
// lists show comes through the data module's notifications.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>

#include "common/records/text_routines.h"
#include "forms/event_lists/event_lists.h"
#include "forms/event_lists/restore_events_form.h"
#include "forms/main/events_form.h"
#include "forms/main/qt_main_thread.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "receiver/eventlog/event_logger.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"
#include "tools/peers/ip_module_video.h"
#include "tools/peers/video_device_sim.h"
#include "driver/testing/video_support.h"

namespace event_lists_e2e_test {

using namespace std::chrono_literals;
using controls::TVirtualNode;
using forms::TEventTree;
using receiver::THVXReceiverEvent;
namespace fs = std::filesystem;

constexpr char kPassword[] = "r7x2q9";
constexpr uint8_t kTrailer = 0x14;
constexpr uint32_t kWaitMs = 20000;

// A small real JPEG picture.
std::string JpegBytes(QColor Colour) {
  QImage image(80, 60, QImage::Format_RGB32);
  image.fill(Colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes.toStdString();
}

// An SIA report as a module sends it: account length and command, the account, its parity,
// event length and command, two modifier bytes, partition, code and zone, parity.
std::vector<uint8_t> SiaRawEvent(const std::string& Account, char Partition, const std::string& Code,
                                 const std::string& Zone) {
  std::vector<uint8_t> raw = {static_cast<uint8_t>(Account.size()), '#'};
  raw.insert(raw.end(), Account.begin(), Account.end());
  for (uint8_t b : {uint8_t(0), uint8_t(8), uint8_t('N'), uint8_t('r'), uint8_t('i')}) raw.push_back(b);
  raw.push_back(static_cast<uint8_t>(Partition));
  raw.insert(raw.end(), Code.begin(), Code.end());
  raw.insert(raw.end(), Zone.begin(), Zone.end());
  raw.push_back(0);
  raw.resize(32, 0);
  return raw;
}

class EventListsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("event_lists_e2e");
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    setenv("HVNET_ACCOUNT_KEY_FILE", (root_ / "account.key").c_str(), 1);
    wanPort_ = ip_module_peers::FreeLoopbackPort(SOCK_DGRAM);
    outputPort_ = ip_module_peers::FreeLoopbackPort(SOCK_STREAM);
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
  }
  void TearDown() override {
    automation_.reset();
    window_.reset();
    dm_.reset();
    main_.reset();
    receiver::FreeEventLogger();
    db_.CloseAllTables();
    unsetenv("HVNET_ACCOUNT_KEY_FILE");
    fs::remove_all(root_);
  }

  void Start(int32_t BufferEventsMaxCount) {
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(
        wanPort_, kPassword, [&](receiver::THVXReceiverSettings& s) {
          // Surgard MLR2-DG carries Contact ID and SIA.
          receiver_settings_file::SetAutomationOutput(s, outputPort_, tdpSurGardMLR2DG, kTrailer);
          s.MonitoringAccountNo = "9876";
          s.BufferEventsMaxCount = BufferEventsMaxCount;
          s.VideoDownloadLocation = (root_ / "Video").string();
          s.EventToFileEnabled = true;
          s.EventToFileFolder = (root_ / "Events").string();
          s.ManualEventBackupDir = (root_ / "Backups").string();
          ASSERT_TRUE(s.SetBackupFilePassword("b4ckup"));
          s.AutoShowSettings = false;
        }));
    fs::create_directories(root_ / "Backups");
    main_ = std::make_unique<forms::TQtMainThread>();
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(*main_, receiver::HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    dm_->SetAdminDefaults("admin", "7731");
    ip_module_peers::LoadFromDatabase(*dm_, db_);
    receiver::ConnectBackupManager(*dm_);
    // The CSV log as the program starts it: from the settings, the account looked up by id.
    dm_->Slots.StartEventLogger = [](receiver::TDMHalvionReceiver& DM) {
      receiver::GetEventLogger().InitFromSettings(*DM.HVXReceiverSettings());
      receiver::GetEventLogger().SetAccountLookup([&DM](int32_t Id) -> std::optional<receiver::TEventLogAccount> {
        std::lock_guard lock(receiver::ReceiverListsLock);
        const receiver::THVXReceiverAccount* a = DM.GetAccount(Id);
        return a ? std::optional(receiver::TEventLogAccount{a->LogToFile(), a->AccountNoText()}) : std::nullopt;
      });
    };
    dm_->Slots.FreeEventLogger = [] { receiver::FreeEventLogger(); };
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->IsAdminDefaultPassword();  // the administrator's row
    dm_->FillOperatorList();
    dm_->SetCurrentOperatorID(0);
    window_ = std::make_unique<forms::TfrmEvents>(*dm_, std::vector<std::string>{});
    window_->show();
    lists_ = window_->FEventLists;
    // The status cell of each account event as it is first listed.
    window_->OnNewEventListed = [this](forms::TfrmEvents&, THVXReceiverEvent* Event) {
      if (Event->EventType != receiver::etAccountEvent) return;
      firstStatus_[Event] = lists_->VSTEvents->Text(lists_->VSTEvents->GetFirst(), forms::ecStatus).toStdString();
    };
  }

  bool PumpUntil(const std::function<bool()>& Done, uint32_t Ms = kWaitMs) { return main_->ProcessUntil(Done, Ms); }
  void Pump(uint32_t Ms) { main_->ProcessUntil([] { return false; }, Ms); }
  template <class F>
  auto WhilePumping(F f) {
    return ip_module_peers::WhilePumping(*main_, std::move(f));
  }
  void ConnectAutomation() {
    automation_ = std::make_unique<peers::AutomationSim>(peers::AutomationSimOptions{kTrailer});
    ASSERT_TRUE(ip_module_peers::ConnectAutomation(*main_, *automation_, outputPort_))
        << "the output port does not listen";
  }
  std::unique_ptr<peers::IpModuleSim> RegisteredModule() {
    peers::IpModuleSimOptions options;
    options.password = kPassword;
    options.profileId = 1;
    auto module = std::make_unique<peers::IpModuleSim>(options);
    EXPECT_TRUE(ip_module_peers::RegisterModule(*main_, *module, wanPort_));
    bool linked = false;
    std::string error;
    for (int i = 0; i < 5 && !linked; ++i) {
      const auto reply = WhilePumping([&] { return module->Link(700ms, &error); });
      linked = reply && reply->subCommand == 1;
    }
    EXPECT_TRUE(linked) << error;
    return module;
  }
  // The account event of that sequence once its row is on top of the events list.
  THVXReceiverEvent* Report(peers::IpModuleSim& Module, uint16_t Sequence, uint16_t Format,
                            const std::vector<uint8_t>& Raw) {
    std::string error;
    const auto reply = WhilePumping([&] { return peers::ReportEvent(Module, Sequence, Format, Raw, 5s, &error); });
    EXPECT_TRUE(reply && reply->subCommand == 1) << error;
    THVXReceiverEvent* top = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
      top = TEventTree::EventOf(lists_->VSTEvents->GetFirst());
      return top && top->EventSequence == Sequence;
    }));
    return top;
  }
  std::string Cell(TEventTree* Tree, THVXReceiverEvent* Event, int Column) {
    TVirtualNode* node = Tree->FindEventObject(Event);
    return node ? Tree->Text(node, Column).toStdString() : std::string("(no row)");
  }
  THVXReceiverEvent* InternalRow(uint16_t Trouble) {
    for (TVirtualNode* n = lists_->VSTAccountEvents->GetFirst(); n; n = lists_->VSTAccountEvents->GetNext(n))
      if (THVXReceiverEvent* e = TEventTree::EventOf(n); e && e->TroubleID == Trouble) return e;
    return nullptr;
  }
  std::string FilesText(const fs::path& Folder) {
    std::string text;
    if (!fs::exists(Folder)) return text;
    for (const auto& f : fs::recursive_directory_iterator(Folder))
      if (f.is_regular_file()) {
        std::ifstream in(f.path());
        std::stringstream s;
        s << in.rdbuf();
        text += s.str();
      }
    return text;
  }

  // The window as it is drawn now, for a person to look at.
  void SaveScreenshot(const std::string& Name) {
    Pump(300);
    fs::create_directories(HRVS_SCREENSHOT_DIR);
    EXPECT_TRUE(window_->grab().save(QString::fromStdString(std::string(HRVS_SCREENSHOT_DIR) + "/" + Name + ".png")));
  }

  fs::path root_;
  uint16_t wanPort_ = 0, outputPort_ = 0;
  receiver::TReceiverDatabase db_;
  std::unique_ptr<forms::TQtMainThread> main_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  std::unique_ptr<forms::TfrmEvents> window_;
  std::unique_ptr<peers::AutomationSim> automation_;
  forms::TEventLists* lists_ = nullptr;
  std::map<THVXReceiverEvent*, std::string> firstStatus_;
};

TEST_F(EventListsEndToEnd, ReportsLoginAndTheBufferMaximumReachTheListsAndTheCSVLog) {
  Start(3);
  // The automation software answers each message after a moment, so that the status before
  // its ACK can be seen.
  ConnectAutomation();
  automation_->SetDefaultAnswer(peers::AutomationAnswer::LateAck(300ms));
  // The reports wait until the receiver has the automation link (its event 4).
  ASSERT_TRUE(PumpUntil([&] { return InternalRow(4) != nullptr; }));
  auto module = RegisteredModule();
  receiver::THVXReceiverAccount* account = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    std::lock_guard lock(receiver::ReceiverListsLock);
    account = dm_->HVXReceiverAccountList()->Count() > 0 ? dm_->HVXReceiverAccountList()->GetItem(0) : nullptr;
    return account != nullptr;
  }));
  account->SetLogToFile(true);
  ASSERT_EQ(dm_->SaveAccountToDB(account), 0);

  // The operator's login, as the login window inserts it.
  dm_->Driver().InsertInternalEvent(4105, 0, nullptr);
  THVXReceiverEvent* login = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (login = InternalRow(4105)) != nullptr; }));
  EXPECT_EQ(Cell(lists_->VSTAccountEvents, login, forms::icActivityType), "Operator");
  EXPECT_EQ(Cell(lists_->VSTAccountEvents, login, forms::icActivityLog), "Login");
  EXPECT_EQ(Cell(lists_->VSTAccountEvents, login, forms::icAdditionalInfo), "admin");

  // A Contact ID report: on top with its number and texts, reported, then acknowledged.
  THVXReceiverEvent* cid = Report(*module, 1, 0, peers::ContactIdRawEvent("357918113001016"));
  ASSERT_NE(cid, nullptr);
  EXPECT_EQ(Cell(lists_->VSTEvents, cid, forms::ecID), std::to_string(cid->EventVisualId));
  EXPECT_EQ(Cell(lists_->VSTEvents, cid, forms::ecAccountNo), "3579");
  EXPECT_EQ(Cell(lists_->VSTEvents, cid, forms::ecProtocolID), "ADEMCO CID");
  EXPECT_EQ(Cell(lists_->VSTEvents, cid, forms::ecEventCode), "1 130");
  std::string description;
  receiver::EventCodeText("1", "130", false, description, 0);
  EXPECT_EQ(Cell(lists_->VSTEvents, cid, forms::ecDescription), description);
  // Listed once its row is committed, with the status it has by then: on a busy machine the
  // automation's acknowledgement may share the insert's commit.
  EXPECT_THAT(firstStatus_[cid], ::testing::AnyOf("Received, to be reported", "Reported, waiting for ACK",
                                                  "Reported acknowledged"));
  EXPECT_TRUE(PumpUntil([&] { return Cell(lists_->VSTEvents, cid, forms::ecStatus) == "Reported acknowledged"; }))
      << Cell(lists_->VSTEvents, cid, forms::ecStatus);

  // An SIA report likewise.
  THVXReceiverEvent* sia = Report(*module, 2, 1, SiaRawEvent("1234", '1', "BA", "003"));
  ASSERT_NE(sia, nullptr);
  EXPECT_EQ(Cell(lists_->VSTEvents, sia, forms::ecProtocolID), "SIA");
  EXPECT_EQ(Cell(lists_->VSTEvents, sia, forms::ecEventCode), "BA");
  EXPECT_EQ(Cell(lists_->VSTEvents, sia, forms::ecZoneUser), "003");
  // Listed once its row is committed, with the status it has by then.
  EXPECT_THAT(firstStatus_[sia], ::testing::AnyOf("Received, to be reported", "Reported, waiting for ACK",
                                                  "Reported acknowledged"));
  EXPECT_TRUE(PumpUntil([&] { return Cell(lists_->VSTEvents, sia, forms::ecStatus) == "Reported acknowledged"; }))
      << Cell(lists_->VSTEvents, sia, forms::ecStatus);

  // The buffer holds 3: each further event takes the oldest row with it, the count stays.
  for (uint16_t sequence = 3; sequence <= 4; ++sequence) {
    Report(*module, sequence, 0, peers::ContactIdRawEvent("357918113101016"));
    EXPECT_EQ(lists_->VSTEvents->RootNodeCount() + lists_->VSTAccountEvents->RootNodeCount(), 3);
    EXPECT_EQ(window_->stbEventCount->text().toStdString().rfind("3 / 3", 0), 0u)
        << window_->stbEventCount->text().toStdString();
  }
  // The Contact ID report was the oldest of the three: its row has gone.
  for (TVirtualNode* n = lists_->VSTEvents->GetFirst(); n; n = lists_->VSTEvents->GetNext(n))
    EXPECT_NE(TEventTree::EventOf(n)->EventSequence, 1);

  // The account logs to file: the CID event's row is in its CSV log.
  ASSERT_TRUE(receiver::GetEventLogger().WaitUntilWritten(5000));
  const std::string csv = FilesText(root_ / "Events");
  EXPECT_NE(csv.find(",1 130,01,016,\"Burglary\",00:1B:9D:10:20:30,"), std::string::npos) << csv;
}

TEST_F(EventListsEndToEnd, AVideoReportShowsItsPanelAndThumbnailsAndARestoredArchiveOpensATab) {
  peers::VideoDeviceSim device;
  ASSERT_TRUE(device.Listening()) << device.Error();
  device.AddFile("clip.mp4", video_test::Content("clip", 60000));
  device.AddFile("snap1.jpg", JpegBytes(Qt::red));
  device.AddFile("snap2.jpg", JpegBytes(Qt::green));
  const std::string description = video_test::Description(
      device.Port(), "/recording/download", 5, 1709820290,
      {{"360pMP4", "clip.mp4", 60000, ""},
       {"JPG", "snap1.jpg", static_cast<int32_t>(JpegBytes(Qt::red).size()), ""},
       {"JPG", "snap2.jpg", static_cast<int32_t>(JpegBytes(Qt::green).size()), ""}});
  // The snapshots come first, then the clip halts half-way: the download is in progress when
  // the operator selects the event.
  device.Script("/recording/download", {peers::VideoDeviceAnswer::Normal(), peers::VideoDeviceAnswer::Normal(),
                                        peers::VideoDeviceAnswer::PauseAfter(30000, 3s)});
  Start(50);
  auto module = RegisteredModule();
  std::string error;
  const auto reply = WhilePumping([&] { return peers::ReportVideoEvent(*module, 21, description, 10s, &error); });
  ASSERT_TRUE(reply && reply->subCommand == 1) << error;
  THVXReceiverEvent* video = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    video = TEventTree::EventOf(lists_->VSTEvents->GetFirst());
    return video && video->IsOQ50PEvent && video->DownloadStatus == receiver::dst_downloadinprogress &&
           video->DownloadProgress > 0 && video->DownloadProgress < 100;
  }));
  // The operator selects it: the panel shows with the progress so far, then the snapshots.
  const int progressSoFar = video->DownloadProgress;
  lists_->VSTEvents->SetFocusedNode(lists_->VSTEvents->FindEventObject(video));
  forms::TVideoVerificationPanel* panel = lists_->pnlEventVideoDetails;
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->CurrentEvent(), video);
  EXPECT_TRUE(panel->progressVideoFiles->isVisibleTo(panel));
  EXPECT_EQ(panel->progressVideoFiles->value(), progressSoFar);
  ASSERT_TRUE(PumpUntil([&] { return video->DownloadStatus == receiver::dst_downloadcompleted; }));
  EXPECT_FALSE(panel->progressVideoFiles->isVisibleTo(panel));
  ASSERT_TRUE(PumpUntil([&] { return panel->ThumbnailCount() == 2; }));
  QImage first, second;
  ASSERT_TRUE(PumpUntil([&] {
    const QPixmap shown = panel->imgVideoPreview->pixmap();
    if (!shown.isNull() && first.isNull()) first = shown.toImage();
    if (!shown.isNull() && !first.isNull() && shown.toImage() != first) second = shown.toImage();
    return !second.isNull();
  }));

  SaveScreenshot("event-lists-events-tab");

  // An events backup restored through the data module opens its tab; closing the tab
  // releases the job.
  ASSERT_EQ(dm_->BackupAccounts(false, true), 0);
  fs::path archive;
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& f : fs::directory_iterator(root_ / "Backups"))
      if (f.path().filename().string().find("Events") != std::string::npos) archive = f.path();
    return !archive.empty() && dm_->BackupMgrThread()->JobList().Count() == 0;
  }));
  dm_->InitEventsRestore(archive.string());
  ASSERT_TRUE(PumpUntil([&] { return window_->PageControl->count() == 3; }));
  QWidget* sheet = window_->PageControl->widget(2);
  EXPECT_EQ(window_->PageControl->tabText(2).toStdString().rfind("Restored: ", 0), 0u);
  EXPECT_EQ(window_->PageControl->currentIndex(), 2);
  EXPECT_TRUE(window_->PageControl->tabsClosable());
  for (int tab : {0, 1}) {
    QWidget* close = window_->PageControl->tabBar()->tabButton(tab, QTabBar::RightSide);
    EXPECT_TRUE(!close || !close->isVisibleTo(window_.get())) << tab;
  }
  auto* restored = sheet->findChild<forms::TfrmRestoreEvents*>();
  ASSERT_NE(restored, nullptr);
  const int32_t jobId = restored->JobId();
  ASSERT_NE(dm_->BackupMgrThread()->JobList().GetJob(jobId), nullptr);
  EXPECT_GT(restored->VSTRestoredEvents->RootNodeCount(), 0);
  EXPECT_NE(restored->lblEventsFileName->text().toStdString().find("Events"), std::string::npos);
  SaveScreenshot("event-lists-restored-tab");
  window_->PageControl->tabCloseRequested(2);
  EXPECT_EQ(window_->PageControl->count(), 2);
  EXPECT_EQ(dm_->BackupMgrThread()->JobList().GetJob(jobId), nullptr);
  // The events and accounts tabs cannot be closed.
  window_->PageControl->tabCloseRequested(0);
  EXPECT_EQ(window_->PageControl->count(), 2);
}

}  // namespace event_lists_e2e_test
