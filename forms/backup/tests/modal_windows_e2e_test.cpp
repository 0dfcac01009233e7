// The windows that wait for the operator after a driver message (the account import's
// question and its closing box, a restore's failure box, the restore conflicts window) hold
// up no alarm: the data module with the real driver (libHVNET.so) on its settings file and
// SQLite database in a temporary installation, its main thread on Qt's loop as in the
// program with windows, the main window's backup menu and message boxes, two simulated
// panel IP modules on 127.0.0.1 and the simulated automation software ACKing over TCP.
// While each window is open, an alarm reported by a module is stored and forwarded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/exports/hvnet_exports.h"
#include "forms/accounts/accounts_form.h"
#include "forms/backup/backup_commands.h"
#include "forms/backup/backup_hooks.h"
#include "forms/backup/restore_conflicts_form.h"
#include "forms/backup/tests/backup_fixture.h"
#include "forms/import_overwrite_form.h"
#include "forms/main/events_form.h"
#include "forms/main/qt_main_thread.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"

namespace modal_windows_e2e_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kPassword[] = "r7x2q9";
constexpr uint8_t kTrailer = 0x14;
constexpr uint32_t kWaitMs = 20000;
// How long an alarm may take to be stored and forwarded while a window is open.
constexpr auto kAlarmRoad = 2s;

// What became of the alarm reported while a window was open.
struct TAlarmWhileOpen {
  bool WindowSeen = false;
  bool Stored = false;     // listed with its row written, within kAlarmRoad
  bool Forwarded = false;  // at the automation software, within kAlarmRoad
  bool StillOpen = false;  // the window was still open afterwards
};

class ModalWindowsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("modal_windows_e2e");
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    setenv("HVNET_ACCOUNT_KEY_FILE", (root_ / "account.key").c_str(), 1);
    wanPort_ = ip_module_peers::FreeLoopbackPort(SOCK_DGRAM);
    outputPort_ = ip_module_peers::FreeLoopbackPort(SOCK_STREAM);
    for (const char* f : {"auto accounts", "manual accounts", "driver backup"}) fs::create_directories(root_ / f);
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(
        wanPort_, kPassword, [&](receiver::THVXReceiverSettings& s) {
          receiver_settings_file::SetAutomationOutput(s, outputPort_, tdpADEMCO685, kTrailer);
          // Each registration makes an automatic accounts backup.
          s.AccountBackupDir = (root_ / "auto accounts").string();
          s.ManualAccountBackupDir = (root_ / "manual accounts").string();
          s.ManualAccountBackupPrefix = "M_";
          ASSERT_TRUE(s.SetBackupFilePassword("b4ckup"));
        }));
    // As the program with windows has them: the main thread on Qt's loop, the program's
    // message box, the main window with its backup menu.
    foundation::InstallAppMessageHook();
    main_ = std::make_unique<forms::TQtMainThread>();
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(*main_, receiver::HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    ip_module_peers::LoadFromDatabase(*dm_, db_);
    receiver::ConnectBackupManager(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetCurrentOperatorID(0);
    window_ = std::make_unique<forms::TfrmEvents>(*dm_, std::vector<std::string>{});
    forms::ConnectBackupCommands(*window_, *dm_);
    forms::BackupHooks().PickFile = [this](QWidget*, const QString&, const QString&, const QString&) {
      return picked_;
    };

    automation_ = std::make_unique<peers::AutomationSim>(peers::AutomationSimOptions{kTrailer});
    ASSERT_TRUE(ip_module_peers::ConnectAutomation(*main_, *automation_, outputPort_))
        << "the output port does not listen";
    // 0x41 and 0x42 share their account number: an import asks about one of them.
    for (const uint8_t mac : {0x41, 0x42}) {
      peers::IpModuleSimOptions options;
      options.password = kPassword;
      options.mac[5] = mac;
      options.accountNo = {0x11, 0x34, 0x56, 0x78};
      modules_.push_back(std::make_unique<peers::IpModuleSim>(options));
      ASSERT_TRUE(ip_module_peers::RegisterModule(*main_, *modules_.back(), wanPort_));
    }
    ASSERT_TRUE(PumpUntil([&] { return dm_->HVXReceiverAccountList()->Count() == 2; }));
  }
  void TearDown() override {
    forms::ResetBackupHooks();
    foundation::SetAppMessageHook({});
    automation_.reset();
    window_.reset();
    dm_.reset();
    main_.reset();
    modules_.clear();
    db_.CloseAllTables();
    unsetenv("HVNET_ACCOUNT_KEY_FILE");
    fs::remove_all(root_);
  }

  bool PumpUntil(const std::function<bool()>& Done, uint32_t Ms = kWaitMs) {
    // The automation software's messages wake nothing here: look every 10 ms as well.
    QTimer look;
    look.start(10);
    return main_->ProcessUntil(Done, Ms);
  }
  receiver::THVXReceiverAccount* ByMac(uint8_t MacLast) {
    std::lock_guard lock(receiver::ReceiverListsLock);
    return backup_fixture::AccountByMac(*dm_, MacLast);
  }
  bool Forwarded(const std::string& Zone) const {
    for (const std::vector<uint8_t>& m : automation_->Messages())
      if (std::string(m.begin(), m.end()).find("3579 18 E130 01 C" + Zone) != std::string::npos) return true;
    return false;
  }
  bool Stored(uint16_t Sequence) {
    std::lock_guard lock(receiver::ReceiverListsLock);
    receiver::THVXReceiverEventList& list = *dm_->HVXReceiverEventList();
    for (int i = 0; i < list.Count(); ++i) {
      const receiver::THVXReceiverEvent& e = *list.Item(i);
      if (e.EventType != receiver::etAccountEvent || e.EventSequence != Sequence || e.EventId <= 0) continue;
      return db_.Connection().QueryText("SELECT count(*) FROM events WHERE event_id = " +
                                        std::to_string(e.EventId)) == "1";
    }
    return false;
  }

  // The first module reports a burglary (zone = the sequence number), ACKed to it; then the
  // main thread runs until the alarm is stored and forwarded, kAlarmRoad at most from the
  // report.
  void ReportAlarm(uint16_t Sequence, TAlarmWhileOpen& Result) {
    char zone[4];
    std::snprintf(zone, sizeof zone, "%03u", static_cast<unsigned>(Sequence % 1000));
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto reply = ip_module_peers::WhilePumping(*main_, [&] {
      return peers::ReportEvent(*modules_[0], Sequence, 0, peers::ContactIdRawEvent(std::string("35791811300") + "1" + zone),
                                5s, &error);
    });
    EXPECT_TRUE(reply && reply->subCommand == 1) << error;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + kAlarmRoad -
                                                                             std::chrono::steady_clock::now());
    PumpUntil([&] { return Stored(Sequence) && Forwarded(zone); },
              static_cast<uint32_t>(std::max<int64_t>(left.count(), 0)));
    Result.Stored = Stored(Sequence);
    Result.Forwarded = Forwarded(zone);
  }

  // Open brings the window up; once it is the active modal window the alarm is reported
  // inside the window's own loop, as the program runs while it waits for the operator; then
  // Close answers the window.
  TAlarmWhileOpen AlarmWhileOpen(const std::function<void()>& Open, const std::function<bool(QWidget*)>& IsTheWindow,
                                 const std::function<void(QWidget*)>& Close, uint16_t Sequence) {
    TAlarmWhileOpen result;
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (result.WindowSeen || modal == nullptr || !IsTheWindow(modal)) return;
      result.WindowSeen = true;
      watch.stop();
      ReportAlarm(Sequence, result);
      result.StillOpen = QApplication::activeModalWidget() == modal;
      Close(modal);
      closed = true;
    });
    watch.start(10);
    Open();
    EXPECT_TRUE(PumpUntil([&] { return closed; }));
    return result;
  }

  fs::path root_;
  uint16_t wanPort_ = 0, outputPort_ = 0;
  receiver::TReceiverDatabase db_;
  std::unique_ptr<forms::TQtMainThread> main_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  std::unique_ptr<forms::TfrmEvents> window_;
  std::unique_ptr<peers::AutomationSim> automation_;
  std::vector<std::unique_ptr<peers::IpModuleSim>> modules_;
  QString picked_;
};

template <class W>
std::function<bool(QWidget*)> Is() {
  return [](QWidget* w) { return qobject_cast<W*>(w) != nullptr; };
}

void ClickOk(QWidget* Box) {
  const QList<QPushButton*> buttons = Box->findChildren<QPushButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  buttons.front()->click();
}

TEST_F(ModalWindowsEndToEnd, AnAlarmIsStoredAndForwardedWhileAWindowWaitsForTheOperator) {
  // A restore of a file that is no archive fails.
  const fs::path notAnArchive = root_ / "not an archive.zip";
  std::ofstream(notAnArchive) << "no zip here";
  // An accounts archive of the two accounts; 0x41 then takes another number, so that its
  // archived copy has its MAC address with another number.
  ASSERT_EQ(dm_->BackupAccounts(true, false), 0);
  ASSERT_TRUE(PumpUntil([&] {
    return dm_->BackupMgrThread()->JobList().Count() == 0 && !fs::is_empty(root_ / "manual accounts");
  }));
  const std::string accountsArchive = fs::directory_iterator(root_ / "manual accounts")->path().string();
  // The driver's account file of both accounts; 0x42 then leaves for good, so that its import
  // is asked about (its number is 0x41's).
  ::ConfigureHVNETBackupSettings(QString::fromStdString((root_ / "driver backup").string()).toStdU16String().c_str());
  ASSERT_GE(::BackupAccounts(), 0);
  ASSERT_FALSE(fs::is_empty(root_ / "driver backup"));
  picked_ = QString::fromStdString(fs::directory_iterator(root_ / "driver backup")->path().string());

  std::vector<std::string> conflicts;
  const struct {
    const char* window;
    std::function<void()> open;
    std::function<bool(QWidget*)> isTheWindow;
    std::function<void(QWidget*)> close;
  } cases[] = {
      {"the restore failure box", [&] { dm_->InitEventsRestore(notAnArchive.string()); },
       Is<foundation::THalvionMessageForm>(), ClickOk},
      {"the restore conflicts window",
       [&] {
         const char number[4] = {0x55, 0x34, 0x56, 0x78};
         foundation::TMemoryStream stream(std::string(number, 4));
         ByMac(0x41)->SetAccountNo(&stream);
         dm_->InitAccountsRestore(accountsArchive);
       },
       Is<forms::TfrmAccountRestoreConflicts>(),
       [&](QWidget* w) {
         auto* window = qobject_cast<forms::TfrmAccountRestoreConflicts*>(w);
         conflicts.push_back(std::to_string(window->VSTDuplicateAccountNo->topLevelItemCount()) + "/" +
                             std::to_string(window->VSTDuplicateMACAddress->topLevelItemCount()));
         window->btnClose->click();
       }},
      {"the import question",
       [&] {
         receiver::THVXReceiverAccount* b = ByMac(0x42);
         ASSERT_NE(b, nullptr);
         window_->FfrmAccounts->DeleteVstAccount(b);
         foundation::TMemoryStream mac(b->AccountMACAddress().View());
         dm_->PurgeAccountFromRecycleBin(&mac, tartIP);
         forms::ImportAccountsClick(*window_);
       },
       Is<forms::TfrmImportOverwriteAccount>(),
       [](QWidget* w) {
         auto* question = qobject_cast<forms::TfrmImportOverwriteAccount*>(w);
         question->cbxApplyToAll->setChecked(true);
         question->btnKeep->click();
       }},
      // It follows the answer to the question.
      {"the import's closing box", [] {}, Is<foundation::THalvionMessageForm>(), ClickOk},
  };
  uint16_t sequence = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    const TAlarmWhileOpen alarm = AlarmWhileOpen(c.open, c.isTheWindow, c.close, ++sequence);
    ASSERT_TRUE(alarm.WindowSeen);
    EXPECT_TRUE(alarm.Stored);
    EXPECT_TRUE(alarm.Forwarded);
    EXPECT_TRUE(alarm.StillOpen);
  }
  // The windows' answers took effect afterwards: the conflicts were shown, the import kept
  // 0x42 out.
  EXPECT_EQ(conflicts, std::vector<std::string>{"0/1"});
  EXPECT_EQ(ByMac(0x42), nullptr);
  EXPECT_EQ(dm_->HVXReceiverAccountList()->Count(), 1);
}

}  // namespace modal_windows_e2e_test
