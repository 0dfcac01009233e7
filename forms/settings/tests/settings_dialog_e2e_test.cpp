// The settings dialog end to end: the data module with the real driver (libHVNET.so), its
// settings file and database in a temporary installation, and the simulated peers on
// 127.0.0.1 (panel IP module, automation software, central-station client, GSM modem on a
// pseudo-terminal, SMTP server). An administrator changes the links in the dialog and
// presses OK; what the peers then see is checked.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <future>

#include "forms/form_bases.h"
#include "forms/logic/password_check.h"
#include "forms/send_email_form.h"
#include "forms/settings/settings_list_pages.h"
#include "forms/settings/settings_form.h"
#include "forms/settings/settings_rules.h"
#include "forms/settings/signal_meter.h"
#include "foundation/application_environment.h"
#include "foundation/file_replace.h"
#include "foundation/widgets/halvion_dialogs.h"
#include "platform/main_loop.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/receiver_lists_lock.h"
#include "receiver/datamodule/testing/ip_module_peers.h"
#include "receiver/datamodule/testing/receiver_settings_file.h"
#include "tools/peers/automation_sim.h"
#include "tools/peers/cms_client.h"
#include "tools/peers/gsm_modem_sim.h"
#include "tools/peers/ip_module_reports.h"
#include "tools/peers/ip_module_sim.h"
#include "tools/peers/smtp_server_sim.h"

namespace settings_dialog_e2e_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kPassword[] = "482913";
constexpr uint32_t kWaitMs = 20000;
constexpr int kModemPort = 9;

using ip_module_peers::FreeLoopbackPort;

// Closes each message box as it appears and keeps its text.
class BoxCloser {
 public:
  std::vector<std::string> Boxes;
  BoxCloser() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<foundation::THalvionMessageForm*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || box == last_) return;
      last_ = box;
      Boxes.push_back(box->Message->text().toStdString());
      box->done(1);
    });
    timer_.start();
  }

 private:
  QTimer timer_;
  QPointer<QWidget> last_;
};

class SettingsDialogEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // An installation of this test's own: its Ini, DefData and data folders.
    root_ = fs::temp_directory_path() / ("hrvs_settings_e2e_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Ini");
    fs::create_directories(root_ / "DefData");
    setenv("HRVS_DATA_DIR", (root_ / "share").c_str(), 1);
    foundation::ApplicationEnvironment.FolderDocGUIDIni = (root_ / "Ini").string() + "/";
    foundation::ApplicationEnvironment.FolderDocuments = (root_ / "docs").string() + "/";
    setenv("HN_BIND_ADDRESS", "127.0.0.1", 1);
    forms::SetLocalIPAddressesForTesting([] { return std::vector<std::string>{"127.0.0.1"}; });
    ASSERT_TRUE(smtp_.Listening()) << smtp_.Error();
    std::string error;
    ASSERT_TRUE(modem_.Open(&error)) << error;
    setenv(("HN_SERIAL_PORT_" + std::to_string(kModemPort)).c_str(), modem_.SlavePath().c_str(), 1);
    oldWanPort_ = FreeLoopbackPort(SOCK_DGRAM);
    wanPort_ = FreeLoopbackPort(SOCK_DGRAM);
    outputPort_ = FreeLoopbackPort(SOCK_STREAM);
    cmsPort_ = FreeLoopbackPort(SOCK_STREAM);
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    // The first start: IP reporting on another port, no output, no central station, no
    // e-mail; the modem on its pseudo-terminal; account registrations reported.
    ASSERT_NO_FATAL_FAILURE(receiver_settings_file::WriteLoopbackReceiver(
        oldWanPort_, kPassword, [&](receiver::THVXReceiverSettings& s) {
          s.OutputType = totSerial;
          s.OutputCOMPort = 0;
          s.GPRSEnabled = true;
          s.GPRSCOMPort = kModemPort;
          s.CMSInputEnabled = false;
          for (int i = 0; i < s.ReceiverEventList().Count(); ++i)
            if (receiver::TReceiverEvent* e = s.ReceiverEventList().GetItem(i); e && e->ID == 4097)
              e->SetReported(true);
          s.VideoDownloadLocation = (root_ / "Video").string();
        }));
    receiver::THVXReceiverSettings::SetFileWriterForTesting([this](const std::string& Name, std::string_view Bytes) {
      ++writes_;
      return foundation::ReplaceFileContents(Name, Bytes, 0600);
    });
    StartReceiver();
  }
  void TearDown() override {
    receiver::THVXReceiverSettings::SetFileWriterForTesting({});
    forms::SetLocalIPAddressesForTesting({});
    dm_.reset();
    main_.reset();
    loop_.reset();
    db_.CloseAllTables();
    unsetenv(("HN_SERIAL_PORT_" + std::to_string(kModemPort)).c_str());
    fs::remove_all(root_);
  }

  void StartReceiver() {
    loop_ = std::make_unique<platform::MainLoop>();
    main_ = std::make_unique<receiver::TLoopMainThread>(*loop_);
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(*main_, receiver::HVNETDriver());
    dm_->SetReceiverDatabase(&db_);
    receiver::TReceiverDatabase* db = &db_;
    dm_->Slots.LoadOperatorsAndProfiles = [db](receiver::TDMHalvionReceiver& DM) {
      std::lock_guard lock(receiver::ReceiverListsLock);
      db->LoadProfilesFromDB(*DM.HVXReceiverProfileList(),
                             [&DM](const receiver::THVXReceiverProfile& P) { DM.SendProfileToDriver(P); });
    };
    dm_->Events.OnNewEvent = [this](receiver::TDMHalvionReceiver&, receiver::THVXReceiverEvent* e) {
      if (e->EventType == receiver::etInternalEvent) internal_.push_back(e->TroubleID);
    };
    // What the main window does with a reading.
    dm_->Events.OnGPRSSignalStrengthUpdate = [](receiver::TDMHalvionReceiver&, int32_t Value) {
      forms::SettingsSignalStrength(Value);
    };
    receiver::ConnectEmailManager(*dm_, forms::MakeSendEmailWindow(nullptr));
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetCurrentOperatorID(0);
  }

  void Pump(uint32_t ms) { main_->ProcessUntil([] { return false; }, ms); }
  bool PumpUntil(const std::function<bool()>& done) { return main_->ProcessUntil(done, kWaitMs); }
  template <class F>
  auto WhilePumping(F f) {
    return ip_module_peers::WhilePumping(*main_, std::move(f));
  }
  size_t Internal(int32_t id) const { return size_t(std::count(internal_.begin(), internal_.end(), id)); }

  fs::path root_;
  peers::SmtpServerSim smtp_{[] {
    peers::SmtpServerOptions options;
    options.offer_starttls = false;
    return options;
  }()};
  peers::GsmModemSim modem_;
  uint16_t oldWanPort_ = 0, wanPort_ = 0, outputPort_ = 0, cmsPort_ = 0;
  receiver::TReceiverDatabase db_;
  std::unique_ptr<platform::MainLoop> loop_;
  std::unique_ptr<receiver::TLoopMainThread> main_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  std::vector<int32_t> internal_;
  int writes_ = 0;
};

TEST_F(SettingsDialogEndToEnd, OkReconfiguresEveryLinkTheAdministratorChanged) {
  BoxCloser boxes;
  auto dialog = std::make_unique<forms::TfrmSettings>(nullptr, *dm_);
  dialog->Init(forms::spInput);
  dialog->edtInputIPPort->setText(QString::number(wanPort_));
  dialog->rbIPOutput->click();
  dialog->edtOutputIPPort->setText(QString::number(outputPort_));
  dialog->cbxOutputFormat->setCurrentIndex(0);  // ADEMCO685
  dialog->ApplyProtocolDefaults();
  dialog->cbTestMessage->setChecked(true);
  dialog->edtTestMsgSec->setText("1");
  dialog->cbxEnableInput->setChecked(true);
  dialog->cbxCMSInputIP->setChecked(true);
  dialog->edtCMSInputIPPort->setText(QString::number(cmsPort_));
  EXPECT_EQ(dialog->cbxModemCOMPort->currentText().toStdString(),
            modem_.SlavePath() + " (COM" + std::to_string(kModemPort) + ")");
  dialog->cbxSMTPActive->setChecked(true);
  dialog->edtSMTPHost->setText("127.0.0.1");
  dialog->edtSMTPPort->setText(QString::number(smtp_.Port()));
  dialog->cbxSMTPUseSSL->setChecked(false);
  dialog->edtSMTPEmailAddress->setText("station@example.com");

  // Test Email reaches the server while the "Send Email" window shows.
  bool windowShown = false;
  QTest::mouseClick(dialog->btnTestEmail, Qt::LeftButton);
  EXPECT_TRUE(PumpUntil([&] {
    if (forms::FindFormOfClass<forms::TfrmSendEmail>() != nullptr) windowShown = true;
    return smtp_.Messages().size() == 1 && dialog->btnTestEmail->isEnabled();
  }));
  EXPECT_TRUE(windowShown);
  EXPECT_EQ(boxes.Boxes, std::vector<std::string>{"Thank you, an email was sent to station@example.com"});
  EXPECT_EQ(writes_, 0);

  ASSERT_TRUE(dialog->OKClick());
  EXPECT_EQ(writes_, 1);
  struct stat info {};
  ASSERT_EQ(::stat(dm_->HVXReceiverSettings()->IniFileName.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Exactly one 4115 comes back through the driver as an internal event.
  EXPECT_TRUE(PumpUntil([&] { return Internal(4115) == 1; }));

  // The automation software connects to the new output port.
  auto link = std::make_unique<peers::AutomationSim>(peers::AutomationSimOptions{0x0D});
  bool connected = false;
  for (int i = 0; i < 200 && !connected; ++i) {
    connected = link->ConnectTcp("127.0.0.1", outputPort_);
    if (!connected) Pump(50);
  }
  ASSERT_TRUE(connected);
  // A connection made while the receiver restarts its output listener may be closed: the
  // automation software connects again, as a real one does (what waited is sent then).
  const auto keepLinked = [&] {
    if (link->Connected()) return;
    link = std::make_unique<peers::AutomationSim>(peers::AutomationSimOptions{0x0D});
    link->ConnectTcp("127.0.0.1", outputPort_);
  };

  // The panel IP module registers on the new port.
  peers::IpModuleSimOptions options;
  options.password = kPassword;
  options.profileId = 1;
  peers::IpModuleSim module(options);
  std::string error;
  ASSERT_TRUE(module.Open("127.0.0.1", wanPort_, &error)) << error;
  bool registered = false;
  for (int i = 0; i < 40 && !registered; ++i) {
    Pump(200);
    registered = WhilePumping([&] { return module.Register(500ms, &error); });
  }
  EXPECT_TRUE(registered) << error;
  // Its registration is reported to the automation software in ADEMCO 685 with the
  // format's defaults: header 0A, receiver 1, line 35 (Z), Contact ID marker 18, trailer 0D.
  EXPECT_TRUE(PumpUntil([&] {
    keepLinked();
    return !link->Messages().empty();
  }));
  if (!link->Messages().empty()) {
    const std::vector<uint8_t> message = link->Messages()[0];
    const std::string text(message.begin(), message.end());
    EXPECT_EQ(message.back(), 0x0D) << text;
    EXPECT_EQ(message.front(), 0x0A) << text;
    EXPECT_EQ(text.find("1Z "), 1u) << text;
    EXPECT_NE(text.find(" 18 "), std::string::npos) << text;
  }

  // The central station's client connects to the remote input.
  peers::CmsClient cms;
  bool cmsConnected = false;
  for (int i = 0; i < 200 && !cmsConnected; ++i) {
    cmsConnected = cms.ConnectTcp("127.0.0.1", cmsPort_);
    if (!cmsConnected) Pump(50);
  }
  EXPECT_TRUE(cmsConnected);

  // The meter of a dialog opened again follows the modem's +CSQ answers.
  modem_.SetDefaultSignal(peers::SignalAnswer::Value(20));  // -73 dBm
  auto again = std::make_unique<forms::TfrmSettings>(nullptr, *dm_);
  again->Init(forms::spInput);
  EXPECT_FALSE(again->SettingsChanged());
  for (int i = 0; i < 100 && again->meterSignalStrength->value() != 113 - 73; ++i) {
    QTest::mouseClick(again->btnRefreshSignalStrength, Qt::LeftButton);
    Pump(200);
  }
  EXPECT_EQ(again->meterSignalStrength->value(), 113 - 73);

  EXPECT_EQ(again->meterSignalStrength->toolTip(), "-73dBm");

  // Still one 4115, and OK without a change adds none.
  ASSERT_TRUE(again->OKClick());
  Pump(300);
  EXPECT_EQ(Internal(4115), 1u);
  EXPECT_EQ(writes_, 1);

  // Port 70000 refuses OK and changes nothing.
  auto third = std::make_unique<forms::TfrmSettings>(nullptr, *dm_);
  third->Init(forms::spInput);
  third->edtInputIPPort->setText("70000");
  EXPECT_FALSE(third->OKClick());
  EXPECT_NE(boxes.Boxes.back().find("IP Port (WAN)"), std::string::npos);
  EXPECT_EQ(dm_->HVXReceiverSettings()->IPPort, wanPort_);
  EXPECT_EQ(writes_, 1);
}

// The list pages end to end: an operator login made reportable, a custom security profile,
// a new operator and a deleted one, through OK to the database, the driver and the peers.
TEST_F(SettingsDialogEndToEnd, ListPagesReachTheDatabaseTheDriverAndThePeers) {
  BoxCloser boxes;
  forms::SetSettingsListHooks(forms::SettingsListPagesHooks());
  dm_->SetAdminDefaults("admin", "7731");
  dm_->IsAdminDefaultPassword();  // the administrator's row, operator 0
  receiver::THVXReceiverOperator* erin = dm_->AddOperator();
  erin->SetUserName("erin");
  erin->SetPassword("erin77");
  ASSERT_EQ(dm_->SaveOperatorsToDB(), 0);
  const int32_t erinID = erin->OperatorID;

  // E-mail works already (OK stores the operators before the e-mail settings).
  receiver::THVXReceiverSettings& s = *dm_->HVXReceiverSettings();
  s.SMTPEnabled = true;
  s.SMTPJHost = "127.0.0.1";
  s.SMTPPort = smtp_.Port();
  s.SMTPUseSSL = false;
  s.SMTPEmailAddress = "station@example.com";

  auto dialog = std::make_unique<forms::TfrmSettings>(nullptr, *dm_);
  dialog->Init(forms::spEvents);
  forms::TSettingsLists& lists = forms::TSettingsListPages::Of(*dialog).Lists;
  lists.Confirm = [](const std::string&) { return true; };  // Yes to "Delete operator?"
  dialog->rbIPOutput->click();
  dialog->edtOutputIPPort->setText(QString::number(outputPort_));
  dialog->cbxOutputFormat->setCurrentIndex(0);  // ADEMCO685
  dialog->ApplyProtocolDefaults();
  dialog->edtInputIPPort->setText(QString::number(wanPort_));
  // Operator login reportable as "3a".
  receiver::TReceiverEvent* login = lists.ReceiverEvents.GetReceiverEvent(4105);
  ASSERT_NE(login, nullptr);
  lists.SetEventReported(*login, true);
  lists.SetEventCode(*login, "3a");
  // A custom profile: polling 60 s, supervision 100 s, raised to 120 s with the warning.
  receiver::THVXReceiverProfile* custom = lists.AddProfile();
  ASSERT_NE(custom, nullptr);
  ASSERT_EQ(custom->ProfileID(), 5);
  lists.CommitProfileText(*custom, 2, "60");
  lists.CommitProfileText(*custom, 5, "100");
  EXPECT_EQ(custom->SupervisionTimeOut(), 120u);
  EXPECT_TRUE(lists.SupervisionWarning);
  // A new operator; erin deleted at once.
  receiver::THVXReceiverOperator* dave = lists.AddOperator();
  ASSERT_NE(dave, nullptr);
  lists.CommitOperatorLoginName(*dave, "dave");
  dave->SetPassword("dave42");
  dave->SetEmailAddress("dave@example.com");
  lists.CommitOperatorLevel(*dave, receiver::ogMedium, {});
  ASSERT_TRUE(lists.DeleteOperator(erinID)) << erinID << (boxes.Boxes.empty() ? "" : boxes.Boxes.back());
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->GetOperator(erinID), nullptr);

  ASSERT_TRUE(dialog->OKClick()) << (boxes.Boxes.empty() ? "" : boxes.Boxes.back());
  EXPECT_EQ(dm_->HVXReceiverSettings()->ReceiverEventList().GetReceiverEvent(4105)->ReportCID(), "03A");
  // The profile row as the next start reads it.
  receiver::THVXReceiverProfileList stored;
  db_.LoadProfilesFromDB(stored, [](const receiver::THVXReceiverProfile&) {});
  bool found = false;
  for (int i = 0; i < stored.Count(); ++i)
    if (stored.GetItem(i)->ProfileID() == 5) {
      found = true;
      EXPECT_EQ(stored.GetItem(i)->PollingInterval(), 60u);
      EXPECT_EQ(stored.GetItem(i)->SupervisionTimeOut(), 120u);
    }
  EXPECT_TRUE(found);
  // The operators' table: dave is there and mailed, erin is gone.
  dm_->FillOperatorList();
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->GetOperator(erinID), nullptr);
  ASSERT_NE(dm_->GetOperator(std::string("dave")), nullptr);
  EXPECT_TRUE(PumpUntil([&] {
    for (const peers::SmtpMessage& m : smtp_.Messages())
      for (const std::string& to : m.rcpt)
        if (to.find("dave@example.com") != std::string::npos) return true;
    return false;
  }));

  // The automation software connects to the output; the events wait until the driver has
  // taken the connection (an event sent before would wait for the link's next return).
  // OK starts the new output twice (once as configured, once as the old device's
  // disconnection is handled), and the second start closes a connection taken after the
  // first: the automation software then connects again, as a real one does, and the events
  // still queued in the receiver go out on the new link.
  bool outputUp = false;
  dm_->Events.OnOutputDeviceConnect = [&](receiver::TDMHalvionReceiver&, const receiver::TDMMessage&) {
    outputUp = true;
  };
  peers::AutomationSim automation(peers::AutomationSimOptions{0x0D});
  // A connection made between the two starts is closed by the second before the driver
  // reports it: the automation software connects again, as a real one does.
  const auto connectAutomation = [&] {
    for (int attempt = 0; attempt < 5; ++attempt) {
      automation.Close();  // the messages received so far stay
      outputUp = false;
      bool connected = false;
      for (int i = 0; i < 200 && !connected; ++i) {
        connected = automation.ConnectTcp("127.0.0.1", outputPort_);
        if (!connected) Pump(50);
      }
      if (!connected) return false;
      if (PumpUntil([&] { return outputUp || !automation.Connected(); }) && outputUp) return true;
    }
    return false;
  };
  ASSERT_TRUE(connectAutomation());
  // A module on profile 5 is told the polling time in seconds.
  peers::IpModuleSimOptions options;
  options.password = kPassword;
  options.profileId = 5;
  peers::IpModuleSim module(options);
  std::string error;
  ASSERT_TRUE(module.Open("127.0.0.1", wanPort_, &error)) << error;
  bool registered = false;
  for (int i = 0; i < 40 && !registered; ++i) {
    Pump(200);
    registered = WhilePumping([&] { return module.Register(500ms, &error); });
  }
  ASSERT_TRUE(registered) << error;
  const auto update = WhilePumping([&] { return peers::RequestUpdate(module, 2000ms, &error); });
  ASSERT_TRUE(update.has_value()) << error;
  const auto information = peers::ReadUpdateInformation(*update);
  ASSERT_TRUE(information.has_value());
  EXPECT_EQ(information->linkTime, 60u);

  // dave logs in; his login reaches the automation software with code 03A (Contact ID's
  // digit A is 0, which ADEMCO 685 prints as "0": E030 under the monitoring account 0000).
  // The login window's check (a new operator then chooses a password of his own first).
  const forms::TPasswordCheck check = forms::PasswordIsValid(*dm_, "dave", "dave42");
  EXPECT_TRUE(check.Valid);
  EXPECT_TRUE(check.MustChangePassword);
  ASSERT_EQ(dm_->CurrentOperatorID(), dave->OperatorID);
  const size_t before = automation.Messages().size();
  dm_->Driver().InsertInternalEvent(4105, dm_->CurrentOperatorID(), nullptr);  // as the main window does
  const auto loginReported = [&] {
    const auto messages = automation.Messages();
    for (size_t i = before; i < messages.size(); ++i)
      if (std::string(messages[i].begin(), messages[i].end()).find(" 0000 18 E030 ") != std::string::npos) return true;
    return false;
  };
  bool reported = false;
  for (int link = 0; link < 3 && !reported; ++link) {
    reported = PumpUntil([&] { return loginReported() || !automation.Connected(); }) && loginReported();
    if (!reported && !automation.Connected()) {
      ASSERT_TRUE(connectAutomation());
    }
  }
  EXPECT_TRUE(reported);
  forms::SetSettingsListHooks({});
}

}  // namespace settings_dialog_e2e_test
