// The settings dialog with the real data module and settings file in a temporary folder, a
// recording stand-in of the driver's exports and the simulated SMTP server.
#include "forms/settings/settings_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "forms/change_password_form.h"
#include "forms/logic/tests/login_fixture.h"
#include "forms/settings/settings_list_pages.h"
#include "forms/settings/settings_rules.h"
#include "forms/settings/signal_meter.h"
#include "foundation/application_environment.h"
#include "foundation/file_replace.h"
#include "foundation/widgets/halvion_dialogs.h"

namespace settings_form_test {

// What the driver was asked, in order ("init", "event 4115", "sms profile", ...).
struct TDriverLog {
  // Three of the recorded exports add an entry here: init, internal event and security profile.
  // WAN, output and CMS configuration and signal requests leave none, so an exact comparison of
  // this list says nothing about them.
  std::vector<std::string> Calls;
  std::vector<TSecurityProfileEx> Profiles;
  // The last configuration passed in, each call overwriting the one before. A test can tell what
  // the driver ended up with, but not how often it was configured.
  TWAN_Parameters Wan{};
  TOutputDevice_Parameters Output{}, Cms{};
  int SignalRequests = 0;
  size_t Count(const std::string& Call) const { return size_t(std::count(Calls.begin(), Calls.end(), Call)); }
};
// The recording lambdas capture nothing, so they reach the log through this one static object. It
// outlives each test, which is why SetUp has to empty it.
TDriverLog& Driver() {
  static TDriverLog log;
  return log;
}

// Starts from the quiet driver and replaces just the exports the tests look at; the rest stay as
// QuietDriver() made them.
receiver::THVNETDriverApi RecordingDriver() {
  receiver::THVNETDriverApi d = quiet_driver::QuietDriver();
  // The generic parameter pack takes whatever arguments the export has, since only the fact and
  // the order of the call are recorded.
  d.InitHVNETDriverEx = [](auto...) { Driver().Calls.push_back("init"); };
  d.InsertInternalEvent = [](int32_t Id, int32_t, const uint8_t*) {
    Driver().Calls.push_back("event " + std::to_string(Id));
  };
  d.ConfigureSecurityProfileEx = [](const TSecurityProfileEx* p) {
    Driver().Calls.push_back("profile " + std::to_string(p->ProfileID));
    // Copied by value, so a test can read the profile after the call, whatever became of the
    // caller's own structure.
    Driver().Profiles.push_back(*p);
  };
  d.ConfigureWAN = [](const TWAN_Parameters* p) { Driver().Wan = *p; };
  d.ConfigureOutputDevice = [](const TOutputDevice_Parameters* p) { Driver().Output = *p; };
  d.ConfigureCMSDevice = [](const TOutputDevice_Parameters* p) { Driver().Cms = *p; };
  // The comma expression counts the request and then returns 0. Readings do not come from here; a
  // test delivers them itself through SettingsSignalStrength.
  d.GetGPRSSignalStrength = []() -> int32_t { return ++Driver().SignalRequests, 0; };
  return d;
}

// Closes every modal window as it appears and keeps the message boxes' texts.
class ModalAnswers {
 public:
  // Texts in the order the boxes appeared. Tests compare the size as well, so an unexpected extra
  // box fails them.
  std::vector<std::string> Boxes;
  int Answer = 1;  // the result a message box gets
  int Credentials = 0;
  // Must be set before a test opens the modem dialog and must end it, because nothing else here
  // closes that window.
  std::function<void(forms::TfrmModemAdvanced&)> OnModem;

  // A modal dialog blocks the test in its own event loop, so the answer has to come from inside
  // that loop. The timer keeps firing there and deals with the active modal window. The object
  // must therefore exist before the call that opens the window.
  ModalAnswers() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // The window answered last is skipped on later ticks. last_ is a QPointer and turns null
      // when that window is destroyed, so a new dialog created at the same address is still
      // answered.
      if (!modal || !modal->isVisible() || modal == last_) return;
      last_ = modal;
      if (auto* box = qobject_cast<foundation::THalvionMessageForm*>(modal)) {
        Boxes.push_back(box->Message->text().toStdString());
        // Ends the box's event loop with Answer as its result, and the blocked code in the form
        // then continues. The text has to be read before this, while the box surely still exists.
        box->done(Answer);
      } else if (auto* modem = qobject_cast<forms::TfrmModemAdvanced*>(modal)) {
        if (OnModem) OnModem(*modem);
      } else if (auto* credentials = qobject_cast<forms::TfrmChangePassword*>(modal)) {
        ++Credentials;
        // Credentials are refused every time, so a caller that asks for them gets a cancelled
        // dialog.
        credentials->reject();
      }
    });
    timer_.start();
  }

 private:
  // The connection captures this and ends when the timer is destroyed with the object, so no tick
  // can reach a ModalAnswers that is gone.
  QTimer timer_;
  QPointer<QWidget> last_;
};

class SettingsDialog : public login_fixture::LoginDatabase {
 protected:
  // The order matters: the base fixture first, then the fake address list, then a module built
  // over the recording driver, and the log emptied at the end.
  void SetUp() override {
    LoginDatabase::SetUp();
    // With exactly one local address, opening the dialog takes it as the listening address. A test
    // that needs another situation sets its own list.
    forms::SetLocalIPAddressesForTesting([] { return std::vector<std::string>{"127.0.0.1"}; });
    // The module again, over the recording driver.
    dm_.reset();
    // The reset above destroys the base fixture's module first. Assignment alone would construct
    // the second module while the first was still alive.
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(main_, RecordingDriver());
    receiver::ConnectEmailManager(*dm_);
    // A fatal failure here leaves SetUp, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    dm_->SetAdminDefaults("admin", "7731");
    // As operator 0 the dialog offers all nine pages; an added operator such as the one in the
    // entry test gets seven.
    dm_->SetCurrentOperatorID(0);
    // Counts and still writes for real, so tests can check both the number of writes and the file.
    // The count goes up before the write, so a failed attempt is counted too. The lambda captures
    // the fixture, hence its removal in TearDown.
    receiver::THVXReceiverSettings::SetFileWriterForTesting([this](const std::string& Name, std::string_view Bytes) {
      ++writes_;
      return foundation::ReplaceFileContents(Name, Bytes, 0600);
    });
    // Emptied last, so that driver calls made while the module was being created do not show up in
    // a test's list.
    Driver() = {};
  }
  void TearDown() override {
    // The writer, the address list and the list hooks are set through global functions and may
    // hold references to this fixture or to a test's locals. They are taken out before the base
    // fixture is torn down.
    receiver::THVXReceiverSettings::SetFileWriterForTesting({});
    forms::SetLocalIPAddressesForTesting({});
    forms::SetSettingsListHooks({});
    LoginDatabase::TearDown();
  }
  // The reference belongs to the current module and is invalid once dm_ is replaced.
  receiver::THVXReceiverSettings& Settings() { return *dm_->HVXReceiverSettings(); }
  // The dialog has no parent, so the returned pointer is its sole owner. Settings that a test
  // wants to see in the controls must be changed before this call.
  std::unique_ptr<forms::TfrmSettings> Open(int page = forms::spInput) {
    auto dialog = std::make_unique<forms::TfrmSettings>(nullptr, *dm_);
    dialog->Init(page);
    return dialog;
  }
  // The settings as a fresh read of the file finds them.
  std::unique_ptr<receiver::THVXReceiverSettings> FromFile() {
    auto read = std::make_unique<receiver::THVXReceiverSettings>();
    read->IniFileName = Settings().IniFileName;
    // A function that returns a value cannot use ASSERT, so a failed read is reported and the
    // caller's checks go on with whatever was read.
    EXPECT_EQ(read->ReadFromIniFile(""), 0);
    return read;
  }
  // Attempts to write the settings file since SetUp, or since a test set it back to 0.
  int writes_ = 0;
};

TEST_F(SettingsDialog, ChangeCheckComparesEachControlWithItsStoredValue) {
  receiver::THVXReceiverSettings& s = Settings();
  // 102400 bytes show as 102400 / 1024 = 100 KB, so the case that sets 100 is no change and the
  // one that sets 101 is.
  s.EventToFileMaxSize = 102400;
  // Equal to the value that text which is not a number falls back to, so "abc" counts as unchanged
  // while 45 does not.
  s.SMSEventRetryTimeout = 20;
  // Must differ from 0: an unselected output port reads as port 0 and has to differ from the
  // stored one to count as a change.
  s.OutputCOMPort = 3;
  s.Loglevel = 1;
  // Shown as "0A". Lower-casing it gives "0a", the same value 10 and yet a change, because for
  // this field the text is what counts.
  s.OutputHeaderID = 0x0A;
  ASSERT_TRUE(s.SetSMTPPassword("mail-secret"));
  using F = forms::TfrmSettings;
  struct Case {
    const char* what;
    std::function<void(F&)> edit;
    bool changed;
  } cases[] = {
      {"nothing", [](F&) {}, false},
      {"site name", [](F& d) { d.edtSiteName->setText("Other site"); }, true},
      {"WAN port", [](F& d) { d.edtInputIPPort->setText("10002"); }, true},
      {"event log KB as stored", [](F& d) { d.spnMaxFileEventLogSize->setValue(100); }, false},
      {"event log KB", [](F& d) { d.spnMaxFileEventLogSize->setValue(101); }, true},
      {"SMS delay not a number reads 20", [](F& d) { d.edtSMSEventRetryTimeout->setText("abc"); }, false},
      {"SMS delay", [](F& d) { d.edtSMSEventRetryTimeout->setText("45"); }, true},
      {"baud rate unselected", [](F& d) { d.cbxOutputBaudRate->setCurrentIndex(-1); }, false},
      {"baud rate", [](F& d) { d.cbxOutputBaudRate->setCurrentIndex(0); }, true},
      {"output port unselected is port 0", [](F& d) { d.cbxOutputComPort->setCurrentIndex(-1); }, true},
      {"log level unselected", [](F& d) { d.cbxLogLevel->setCurrentIndex(-1); }, false},
      {"log level", [](F& d) { d.cbxLogLevel->setCurrentIndex(2); }, true},
      {"polling unselected", [](F& d) { d.cbxModemMonitoringFrequency->setCurrentIndex(-1); }, false},
      {"SMTP password as shown", [](F& d) { d.edtSMTPPassword->setText("mail-secret"); }, false},
      {"SMTP password", [](F& d) { d.edtSMTPPassword->setText("other"); }, true},
      {"SIM PIN", [](F& d) { d.edtSIMPIN->setText("1234"); }, true},
      {"panel IP password", [](F& d) { d.edtPanelIPPassword2->setText("pw2"); }, true},
      {"header as the same value", [](F& d) { d.edtHeader->setText(d.edtHeader->text().toLower()); }, true},
      {"output type", [](F& d) { d.SelectOutputType(totIP); }, true},
      {"remote input", [](F& d) { d.cbxEnableInput->setChecked(true); }, true},
      {"proxy port while disabled", [](F& d) { d.edtProxyServerPort->setText("8081"); }, true},
      {"modem string", [](F& d) { d.FGPRSModemString = "ATZ"; }, true},
      {"meter", [](F& d) { d.meterSignalStrength->ShowReading(60); }, false},
  };
  // Each case gets a fresh dialog and none is confirmed, so edits do not add up and the stored
  // values stay as set above.
  for (const Case& c : cases) {
    auto dialog = Open();
    c.edit(*dialog);
    EXPECT_EQ(dialog->SettingsChanged(), c.changed) << c.what;
  }
  // The list pages count through their hook.
  forms::TSettingsListHooks hooks;
  // No control is edited here, so the hook alone makes the dialog report a change.
  hooks.ListsChanged = [](forms::TfrmSettings&) { return true; };
  forms::SetSettingsListHooks(hooks);
  EXPECT_TRUE(Open()->SettingsChanged());
}

TEST_F(SettingsDialog, OkWritesOnceReconfiguresTheDriverAndThenInsertsOne4115) {
  receiver::THVXReceiverSettings& s = Settings();
  // The stored form is kept for comparison at the end: confirming must not store an unedited
  // password anew.
  const auto storedReceiverPassword = s.StoredIPRPassword();
  ModalAnswers answers;
  auto dialog = Open();
  dialog->edtInputIPPort->setText("10555");
  dialog->rbIPOutput->click();
  dialog->edtOutputIPPort->setText("10700");
  dialog->cbxOutputFormat->setCurrentIndex(0);
  dialog->ApplyProtocolDefaults();
  dialog->cbxEnableInput->setChecked(true);
  dialog->cbxCMSInputIP->setChecked(true);
  dialog->edtCMSInputIPPort->setText("15100");
  dialog->edtSMSEventRetryTimeout->setText("45");
  dialog->edtSMTPPassword->setText("new-mail-secret");
  dialog->cbxLogLevel->setCurrentIndex(-1);
  dialog->spnMaxFileEventLogSize->setValue(100);
  // Taken before OK, since the unselected combo box must leave this value in place.
  const uint8_t levelBefore = s.Loglevel;

  ASSERT_TRUE(dialog->OKClick());
  EXPECT_TRUE(answers.Boxes.empty());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(writes_, 1);
  struct stat info {};
  ASSERT_EQ(::stat(s.IniFileName.c_str(), &info), 0);
  // st_mode also holds the file type, so the mask keeps just the permission bits: read and write
  // for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The SMS profile first, then one driver update, then one 4115.
  EXPECT_EQ(Driver().Calls, (std::vector<std::string>{"profile 255", "init", "event 4115"}));
  ASSERT_EQ(Driver().Profiles.size(), 1u);
  // Unary plus turns the field into a plain integer, so gtest prints a number rather than a
  // character if the field is one byte wide.
  EXPECT_EQ(+Driver().Profiles[0].EventTimeOut, 45);
  EXPECT_EQ(+Driver().Wan.WANPort, 10555);
  EXPECT_EQ(+Driver().Output.OutputType, totIP);
  EXPECT_EQ(+Driver().Output.IPParams.IPPort, 10700);
  EXPECT_EQ(+Driver().Output.AutomationParams.ProtocolID, tdpADEMCO685);
  EXPECT_EQ(+Driver().Output.AutomationParams.OutputHeaderID, 0x0A);
  EXPECT_EQ(+Driver().Cms.OutputType, totIP);
  EXPECT_EQ(+Driver().Cms.IPParams.IPPort, 15100);

  // The pointer must stay alive as long as the reference below is used.
  const auto fileSettings = FromFile();
  const receiver::THVXReceiverSettings& file = *fileSettings;
  EXPECT_EQ(file.IPPort, 10555);
  EXPECT_EQ(file.OutputType, totIP);
  EXPECT_EQ(file.OutputReceiverID(), 1);
  EXPECT_EQ(file.OutputGroupLineNo, 35);
  EXPECT_EQ(file.CMSInputType, totIP);
  EXPECT_EQ(file.SMSEventRetryTimeout, 45);
  // Read back correctly here, while the search of the raw text further down must not find it;
  // together they show that the file holds the password in another form.
  EXPECT_EQ(file.SMTPPassword(), "new-mail-secret");
  EXPECT_EQ(file.Loglevel, levelBefore);  // an unselected level keeps the stored one
  // 100 KB from the spin box times 1024.
  EXPECT_EQ(file.EventToFileMaxSize, 102400);
  // The file and the running program differ on purpose: off in the file, but on in memory as long
  // as no output port is set, as checked below.
  EXPECT_FALSE(file.AutoShowSettings);
  EXPECT_EQ(file.SrvListeningAddress, "127.0.0.1");
  // The receiver password was not edited: its stored form is untouched.
  EXPECT_EQ(s.StoredIPRPassword(), storedReceiverPassword);
  EXPECT_EQ(file.StoredIPRPassword(), storedReceiverPassword);
  // No output port: the banner comes back at the next opening of this run.
  EXPECT_TRUE(s.AutoShowSettings);
  // The file never holds a secret in clear.
  std::ifstream in(s.IniFileName);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.find("new-mail-secret"), std::string::npos);

  // Opened again and confirmed without a change: nothing at all.
  Driver() = {};
  // Cleared along with the driver log, so the checks below count just the second opening.
  writes_ = 0;
  auto again = Open();
  EXPECT_FALSE(again->SettingsChanged());
  // OK still succeeds without a change; it merely skips the write and the driver.
  ASSERT_TRUE(again->OKClick());
  EXPECT_EQ(writes_, 0);
  EXPECT_TRUE(Driver().Calls.empty());
}

TEST_F(SettingsDialog, BadNumbersAreRefusedByNameBeforeAnythingIsApplied) {
  using F = forms::TfrmSettings;
  struct Case {
    const char* field;
    std::function<QLineEdit*(F&)> edit;
    const char* text;
    int page;
    // A part of the expected message, searched for with find, so it need not be the whole label.
    const char* named;
  } cases[] = {
      {"WAN port", [](F& d) { return d.edtInputIPPort; }, "70000", forms::spInput, "IP Port (WAN)"},
      {"SMS delay 300", [](F& d) { return d.edtSMSEventRetryTimeout; }, "300", forms::spInput, "Event retry delay"},
      {"SMS delay 4", [](F& d) { return d.edtSMSEventRetryTimeout; }, "4", forms::spInput, "Event retry delay"},
      {"CMS port empty", [](F& d) { return d.edtCMSInputIPPort; }, "", forms::spInput, "IP Port (Automation"},
      {"output port", [](F& d) { return d.edtOutputIPPort; }, "0", forms::spOutput, "IP Port (Output)"},
      {"test message", [](F& d) { return d.edtTestMsgSec; }, "215", forms::spOutput, "Test Message"},
      {"partition", [](F& d) { return d.edtPartitionNo; }, "256", forms::spOutput, "Partition #"},
      {"SMTP port", [](F& d) { return d.edtSMTPPort; }, "65536", forms::spEmailAccount, "Port (SMTP)"},
      {"FTP port", [](F& d) { return d.edtFTPServerPort; }, "1 2", forms::spVideo, "FTP Server Port"},
  };
  // Both values are edited validly in each case before the bad field goes in. If they survive,
  // validation ran before anything was taken over.
  const std::string siteBefore = Settings().SiteName;
  const int32_t smsBefore = Settings().SMSEventRetryTimeout;
  for (const Case& c : cases) {
    // New for each case, so that exactly one box can be demanded every time.
    ModalAnswers answers;
    auto dialog = Open();
    dialog->edtSiteName->setText("Changed before the bad field");
    dialog->edtSMSEventRetryTimeout->setText("45");
    // Comes after the valid delay of 45, so the two SMS delay cases replace it with 300 and 4.
    c.edit(*dialog)->setText(c.text);
    EXPECT_FALSE(dialog->OKClick()) << c.field;
    ASSERT_EQ(answers.Boxes.size(), 1u) << c.field;
    EXPECT_NE(answers.Boxes[0].find(c.named), std::string::npos) << c.field << ": " << answers.Boxes[0];
    // The dialog opens on the input page, so for a field elsewhere, such as the FTP port on the
    // video page, the refusal must also have switched pages.
    EXPECT_EQ(dialog->ActivePage(), c.page) << c.field;
    EXPECT_EQ(Settings().SiteName, siteBefore) << c.field;
    EXPECT_EQ(Settings().SMSEventRetryTimeout, smsBefore) << c.field;
  }
  // Checked once after the loop, which covers every case because the counter is not reset in
  // between.
  EXPECT_EQ(writes_, 0);
  EXPECT_TRUE(Driver().Calls.empty());
}

TEST_F(SettingsDialog, FieldsConvertAsTheyAreTakenBack) {
  using F = forms::TfrmSettings;
  using S = receiver::THVXReceiverSettings;
  struct Case {
    const char* what;
    std::function<void(F&)> edit;
    // Run twice, on the settings in memory and on a fresh read of the file. For example, header
    // "FF" must be 255 in both, "1,200" must be 1200, and receiver IDs 120 and -5 must both end as
    // 0.
    std::function<bool(const S&)> stored;
  } cases[] = {
      {"receiver id 120", [](F& d) { d.edtReceiverID->setText("120"); }, [](const S& s) { return s.OutputReceiverID() == 0; }},
      {"receiver id -5", [](F& d) { d.edtReceiverID->setText("-5"); }, [](const S& s) { return s.OutputReceiverID() == 0; }},
      {"receiver id 7", [](F& d) { d.edtReceiverID->setText("7"); }, [](const S& s) { return s.OutputReceiverID() == 7; }},
      {"header a", [](F& d) { d.edtHeader->setText("a"); }, [](const S& s) { return s.OutputHeaderID == 10; }},
      {"header FF", [](F& d) { d.edtHeader->setText("FF"); }, [](const S& s) { return s.OutputHeaderID == 255; }},
      {"header G1", [](F& d) { d.edtHeader->setText("G1"); }, [](const S& s) { return s.OutputHeaderID == 1; }},
      {"trailer 123", [](F& d) { d.edtTrailer->setText("123"); }, [](const S& s) { return s.OutputTrailerID == 6; }},
      {"baud rate none", [](F& d) { d.cbxOutputBaudRate->setCurrentIndex(-1); }, [](const S& s) { return s.OutputBaudRate == 57600; }},
      {"polling none", [](F& d) { d.cbxModemMonitoringFrequency->setCurrentIndex(-1); }, [](const S& s) { return s.GPRSMonitoringFrequency == 30; }},
      {"buffered none", [](F& d) { d.cbxBufferedEvent->setCurrentIndex(-1); }, [](const S& s) { return s.BufferEventsMaxCount == 50000; }},
      {"event log KB at its limit",
       [](F& d) { d.spnMaxFileEventLogSize->setValue(d.spnMaxFileEventLogSize->maximum()); },
       [](const S& s) { return s.EventToFileMaxSize == forms::kEventLogMaxKB * 1024 && s.EventToFileMaxSize > 0; }},
      {"wait for ACK with separators", [](F& d) { d.edtWaitForACK->setText("1,200"); }, [](const S& s) { return s.WaitForACK == 1200; }},
      {"output port kept while serial", [](F& d) { d.SelectOutputType(totSerial); }, [](const S& s) { return s.OutputIPPort == 10000; }},
  };
  for (const Case& c : cases) {
    ModalAnswers answers;
    auto dialog = Open();
    // Guarantees a change in every case. Some edits may not count as one, an unselected baud rate
    // for instance, and OK would then skip applying and writing.
    dialog->edtSiteName->setText(QString("Site ") + c.what);
    c.edit(*dialog);
    // Each confirmed case leaves its values in the settings, so the next dialog opens on top of
    // them.
    ASSERT_TRUE(dialog->OKClick()) << c.what;
    EXPECT_TRUE(c.stored(Settings())) << c.what;
    EXPECT_TRUE(c.stored(*FromFile())) << c.what;
  }
}

TEST_F(SettingsDialog, ProtocolDefaultsAndOutputKinds) {
  auto dialog = Open(forms::spOutput);
  struct Defaults {
    const char *id, *line, *header, *trailer, *ack, *test;
    // Whether the two fields may be edited: protocol 0 locks the header and protocol 2 locks the
    // trailer.
    bool headerOn, trailerOn;
  } expected[] = {{"01", "35", "0A", "0D", "02", "30", false, true},
                  {"99", "34", "00", "14", "04", "30", true, true},
                  {"99", "14", "00", "14", "04", "30", true, false}};
  // One dialog serves all three rounds, so the step from 0 to 1 must unlock the header again and
  // the step from 1 to 2 must lock the trailer.
  for (int i = 0; i < 3; ++i) {
    dialog->cbxOutputFormat->setCurrentIndex(i);
    dialog->ApplyProtocolDefaults();
    const Defaults& e = expected[i];
    EXPECT_EQ(dialog->edtReceiverID->text(), e.id) << i;
    EXPECT_EQ(dialog->edtGroupLineNo->text(), e.line) << i;
    EXPECT_EQ(dialog->edtHeader->text(), e.header) << i;
    EXPECT_EQ(dialog->edtTrailer->text(), e.trailer) << i;
    EXPECT_EQ(dialog->edtWaitForACK->text(), e.ack) << i;
    EXPECT_EQ(dialog->edtTestMsgSec->text(), e.test) << i;
    EXPECT_EQ(dialog->edtHeader->isEnabled(), e.headerOn) << i;
    EXPECT_EQ(dialog->edtTrailer->isEnabled(), e.trailerOn) << i;
  }
  struct Kind {
    TOutputType stored;
    // An unknown type checks neither button and leaves both groups of fields usable; a known type
    // enables its own group and disables the other.
    bool serialChecked, ipChecked, serialOn, ipOn;
  } kinds[] = {{totUnknown, false, false, true, true}, {totSerial, true, false, true, false}, {totIP, false, true, false, true}};
  for (const Kind& k : kinds) {
    // Set before Open, because the dialog takes its state from the settings when it is
    // initialised.
    Settings().OutputType = k.stored;
    auto d = Open(forms::spOutput);
    EXPECT_EQ(d->rbSerialOutput->isChecked(), k.serialChecked) << int(k.stored);
    EXPECT_EQ(d->rbIPOutput->isChecked(), k.ipChecked) << int(k.stored);
    EXPECT_EQ(d->cbxOutputComPort->isEnabled(), k.serialOn) << int(k.stored);
    EXPECT_EQ(d->edtOutputIPPort->isEnabled(), k.ipOn) << int(k.stored);
  }
}

TEST_F(SettingsDialog, SecretsAreMaskedAndTheListeningAddressIsStoredAtOnce) {
  // Not among the local addresses, so it can be seen being replaced when the dialog opens.
  Settings().SrvListeningAddress = "192.0.2.1";
  {
    auto dialog = Open();
    for (QLineEdit* secret : {dialog->edtIPRPass, dialog->edtSIMPIN, dialog->edtSMTPPassword,
                              dialog->edtPanelIPPassword, dialog->edtPanelIPPassword2})
      EXPECT_EQ(secret->echoMode(), QLineEdit::Password) << secret->objectName().toStdString();
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
  }
  // One local address: taken at once, kept after Cancel (in memory only).
  EXPECT_EQ(Settings().SrvListeningAddress, "127.0.0.1");
  EXPECT_EQ(writes_, 0);
  // Two addresses, none of them stored: IP reporting cannot be confirmed.
  forms::SetLocalIPAddressesForTesting([] { return std::vector<std::string>{"127.0.0.2", "127.0.0.3"}; });
  // Set again, because the first opening has already replaced it.
  Settings().SrvListeningAddress = "192.0.2.1";
  // With IP reporting on, a listening address is required, and that is what makes OK fail below.
  Settings().WANEnabled = true;
  ModalAnswers answers;
  auto dialog = Open();
  // With two candidates and no match for the stored address, the dialog does not choose by itself.
  EXPECT_EQ(dialog->cbxIPSrvAddr->currentIndex(), -1);
  EXPECT_FALSE(dialog->OKClick());
  ASSERT_EQ(answers.Boxes.size(), 1u);
  EXPECT_EQ(answers.Boxes[0], "You must choice an IP Address for the WAN Server");
}

TEST_F(SettingsDialog, CloseAsksAndNoKeepsEverything) {
  ModalAnswers answers;
  // Handed to the question box as its result, in place of the default 1.
  answers.Answer = foundation::mrNo;
  auto dialog = Open();
  // Shown first, since the visibility check below would also hold for a dialog that never
  // appeared.
  dialog->show();
  dialog->edtSiteName->setText("Unsaved");
  // Returns after the question has been answered by the timer, so the result can be checked
  // directly.
  dialog->close();
  ASSERT_EQ(answers.Boxes.size(), 1u);
  EXPECT_EQ(answers.Boxes[0], "Save changes?");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_NE(Settings().SiteName, "Unsaved");
  EXPECT_TRUE(Driver().Calls.empty());
}

TEST_F(SettingsDialog, TestEmailUsesThePageValuesAtOnce) {
  ModalAnswers answers;
  auto dialog = Open(forms::spEmailAccount);
  dialog->cbxSMTPActive->setChecked(true);
  dialog->edtSMTPHost->setText("127.0.0.1");
  dialog->edtSMTPPort->setText(QString::number(server_.Port()));
  dialog->cbxSMTPUseSSL->setChecked(false);
  dialog->edtSMTPUserName->setText("");
  dialog->edtSMTPEmailAddress->setText("station@example.com");
  // A port that is no port is refused before anything is taken over.
  dialog->edtSMTPPort->setText("70000");
  dialog->btnTestEmail->click();
  ASSERT_EQ(answers.Boxes.size(), 1u);
  EXPECT_NE(answers.Boxes[0].find("Port (SMTP)"), std::string::npos);
  EXPECT_NE(Settings().SMTPEmailAddress, "station@example.com");
  // Drops the refusal, so that the later count covers just the box of the real sending.
  answers.Boxes.clear();
  dialog->edtSMTPPort->setText(QString::number(server_.Port()));
  QTest::mouseClick(dialog->btnTestEmail, Qt::LeftButton);
  // The click returns while the mail is still on its way; the disabled button marks that time and
  // keeps a second sending from being started.
  EXPECT_FALSE(dialog->btnTestEmail->isEnabled());
  // Runs the main loop until the button is usable again or the limit is reached. The result box
  // must have been shown and answered by then.
  EXPECT_TRUE(main_.ProcessUntil([&] { return dialog->btnTestEmail->isEnabled(); }, 20000));
  const auto mails = Messages(1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].rcpt[0].find("station@example.com"), std::string::npos);
  ASSERT_EQ(answers.Boxes.size(), 1u);
  EXPECT_EQ(answers.Boxes[0], "Thank you, an email was sent to station@example.com");
  // Committed in memory at once, never written.
  EXPECT_EQ(Settings().SMTPEmailAddress, "station@example.com");
  EXPECT_EQ(writes_, 0);
}

TEST_F(SettingsDialog, EntryRefusesOrOffersCredentialsToOtherOperators) {
  AddOperators({"bob"});
  ModalAnswers answers;
  dm_->SetCurrentOperatorID(dm_->GetOperator("bob")->OperatorID);
  // The settings button offers other credentials instead of a plain refusal. ModalAnswers rejects
  // that dialog, so the whole call ends as rejected.
  EXPECT_EQ(forms::ExecuteReceiverSettings(nullptr, *dm_, forms::TSettingsCaller::SettingsButton), QDialog::Rejected);
  EXPECT_EQ(answers.Credentials, 1);
  forms::ExecuteReceiverSettings(nullptr, *dm_, forms::TSettingsCaller::SettingsMenu, forms::spOther);
  forms::ExecuteReceiverSettings(nullptr, *dm_, forms::TSettingsCaller::CustomLogo);
  // The exact list also shows that the settings button produced no box, and that the menu and the
  // logo have different texts.
  EXPECT_EQ(answers.Boxes, (std::vector<std::string>{"Only administrators can access the settings menu",
                                                     "You do not have enough rights to access this menu"}));
  EXPECT_EQ(forms::ActiveSettingsDialog(), nullptr);
  // A non-administrator's dialog (made directly) lists seven pages and still shows page 7.
  auto dialog = Open(forms::spAccounts);
  EXPECT_EQ(dialog->SelectorPages().size(), 7u);
  EXPECT_EQ(dialog->ActivePage(), forms::spAccounts);
  // The page shown is not among the seven listed, so no row can be selected for it.
  EXPECT_EQ(dialog->VstSelector->currentRow(), -1);
}

TEST_F(SettingsDialog, TheMeterFollowsReadingsAndRefreshAsksOnlyWithSavedSMS) {
  auto dialog = Open();
  // Init is enough to make the dialog the active one; it has not been shown.
  EXPECT_EQ(forms::ActiveSettingsDialog(), dialog.get());
  // The strength is passed as a positive number: 60 stands for -60dBm and puts the meter at 53.
  forms::SettingsSignalStrength(60);
  EXPECT_EQ(dialog->meterSignalStrength->value(), 53);
  EXPECT_EQ(dialog->meterSignalStrength->toolTip(), "-60dBm");
  // Zero means that no reading is available, so the meter drops to 0 and the tooltip says so.
  forms::SettingsSignalStrength(0);
  EXPECT_EQ(dialog->meterSignalStrength->value(), 0);
  EXPECT_EQ(dialog->meterSignalStrength->toolTip(), "Cannot determine signal strength");
  // Stored as off while the check box is on, to show that the button goes by the saved setting and
  // not by the control.
  Settings().GPRSEnabled = false;
  dialog->cbxGPRSEnabled->setChecked(true);
  QTest::mouseClick(dialog->btnRefreshSignalStrength, Qt::LeftButton);
  EXPECT_EQ(Driver().SignalRequests, 0);
  Settings().GPRSEnabled = true;
  QTest::mouseClick(dialog->btnRefreshSignalStrength, Qt::LeftButton);
  EXPECT_EQ(Driver().SignalRequests, 1);
  dialog.reset();
  EXPECT_EQ(forms::ActiveSettingsDialog(), nullptr);
  // Must not touch the dialog destroyed just above.
  forms::SettingsSignalStrength(60);  // no dialog: nothing
}

TEST_F(SettingsDialog, ListPagesApplyThroughTheirHooksInOrder) {
  // The hooks keep a reference to this vector. The dialog is declared later and so is destroyed
  // earlier, which means it cannot call them after the vector is gone.
  std::vector<std::string> steps;
  forms::TSettingsListHooks hooks;
  hooks.EndEdits = [&](forms::TfrmSettings&) { steps.push_back("end edits"); };
  hooks.ValidateOperators = [&](forms::TfrmSettings&) {
    steps.push_back("operators");
    return true;
  };
  // No control is edited, so this is what makes OK go through the apply steps. It adds no entry
  // because it is a question, not a step.
  hooks.ListsChanged = [](forms::TfrmSettings&) { return true; };
  hooks.ApplyMonitoringAccount = [&](forms::TfrmSettings&) { steps.push_back("account no"); };
  hooks.ApplyReceiverEvents = [&](forms::TfrmSettings&) { steps.push_back("events"); };
  hooks.ApplyLists = [&](forms::TfrmSettings&) {
    steps.push_back("lists");
    // Simulates a failed save of the lists, the last of the recorded steps.
    return false;
  };
  forms::SetSettingsListHooks(hooks);
  ModalAnswers answers;
  auto dialog = Open();
  EXPECT_FALSE(dialog->OKClick());
  EXPECT_EQ(steps, (std::vector<std::string>{"end edits", "operators", "account no", "events", "lists"}));
  // The failed step is named; the file and the driver wait; 4115 is still inserted.
  ASSERT_EQ(answers.Boxes.size(), 1u);
  EXPECT_NE(answers.Boxes[0].find("could not be saved to the database"), std::string::npos);
  EXPECT_EQ(writes_, 0);
  // Neither "profile" nor "init" appears, so the driver was not reconfigured after the failure.
  EXPECT_EQ(Driver().Calls, std::vector<std::string>{"event 4115"});
  // The result is still 0, so the dialog was not accepted.
  EXPECT_EQ(dialog->result(), 0);
}

TEST_F(SettingsDialog, PortConflictAndTheModemDialog) {
  ModalAnswers answers;
  auto dialog = Open();
  dialog->cbxOutputComPort->setCurrentIndex(2);
  dialog->cbxEnableInput->setChecked(true);
  // The same index as the output port, which makes the conflict.
  dialog->cbxInputCOMPort->setCurrentIndex(2);
  // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
  // hand. It returns after the message box has been answered.
  emit dialog->cbxInputCOMPort->activated(2);
  ASSERT_EQ(answers.Boxes.size(), 1u);
  EXPECT_NE(answers.Boxes[0].find("already assigned to output COM port."), std::string::npos);
  // The refused choice is cleared instead of going back to an earlier port.
  EXPECT_EQ(dialog->cbxInputCOMPort->currentIndex(), -1);

  // Reset then Cancel changes nothing; Reset then Ok takes the nine default lines.
  const std::string before = dialog->FGPRSModemString;
  // Runs inside the modem dialog's event loop; its last click closes the dialog, and the click on
  // btnModemAdvanced can then return.
  answers.OnModem = [](forms::TfrmModemAdvanced& d) {
    d.btnResetModemString->click();
    d.btnCancel->click();
  };
  dialog->btnModemAdvanced->click();
  EXPECT_EQ(dialog->FGPRSModemString, before);
  answers.OnModem = [](forms::TfrmModemAdvanced& d) {
    d.btnResetModemString->click();
    d.btnOK->click();
  };
  dialog->btnModemAdvanced->click();
  EXPECT_EQ(dialog->FGPRSModemString, receiver::THVXReceiverSettings::GetDefaultModemConfigString());
  // The modem string has no control on this dialog, yet it counts as a change.
  EXPECT_TRUE(dialog->SettingsChanged());
}

TEST_F(SettingsDialog, TheLogoIsCopiedAtOnceAndCancelLeavesTheSettingAlone) {
  // Sends the copy into the test's temporary folder. The slash is added by hand because
  // path::string() gives none here.
  foundation::ApplicationEnvironment.FolderDocGUID = (root_ / "data").string() + "/";
  const std::filesystem::path chosen = root_ / "logo.png";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // dialog copies it.
  std::ofstream(chosen) << "picture";
  const std::string before = Settings().CustomLogoFileName;
  auto dialog = Open(forms::spOther);
  // Takes the place of the file chooser, which would otherwise wait for a user.
  dialog->PickLogo = [&](QWidget*) { return QString::fromStdString(chosen.string()); };
  ASSERT_TRUE(dialog->btnCustomLogo->isEnabled());
  dialog->btnCustomLogo->click();
  const std::filesystem::path copy = root_ / "data" / "Images" / "logo.png";
  EXPECT_TRUE(std::filesystem::exists(copy));
  // The field shows the path of the copy and not that of the chosen file.
  EXPECT_EQ(dialog->edtCustomLogo->text().toStdString(), copy.string());
  QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
  EXPECT_TRUE(std::filesystem::exists(copy));
  // Cancel keeps the setting but does not remove the copied picture.
  EXPECT_EQ(Settings().CustomLogoFileName, before);
}

// Each page drawn whole; with HRVS_SETTINGS_SHOTS naming a folder, saved there as
// settings_page_<n>.png (the screenshots under Xvfb, forms/tests/e2e/xvfb_screens.sh, run this).
TEST_F(SettingsDialog, EveryPageDraws) {
  // Null when the variable is not set; the pages are then drawn and checked but not saved.
  const char* folder = std::getenv("HRVS_SETTINGS_SHOTS");
  forms::SetSettingsListHooks(forms::SettingsListPagesHooks());  // the list pages filled too
  auto dialog = Open();
  dialog->show();
  const std::vector<int> pages = dialog->SelectorPages();
  ASSERT_EQ(pages.size(), 9u);
  for (size_t row = 0; row < pages.size(); ++row) {
    const int page = pages[row];
    // Rows and page numbers are different things: the row picks an entry in the selector, and
    // pages[row] tells which page must appear.
    dialog->VstSelector->setCurrentRow(int(row));
    EXPECT_EQ(dialog->ActivePage(), page);
    // Lets pending layout and paint events run, so that the picture shows the new page.
    QApplication::processEvents();
    const QImage shot = dialog->grab().toImage();
    EXPECT_FALSE(shot.isNull()) << page;
    // Named after the page number rather than the row.
    if (folder != nullptr) shot.save(QString("%1/settings_page_%2.png").arg(folder).arg(page));
  }
}

}  // namespace settings_form_test
