// The data module's e-mail calls (through the manager its start step 21 creates) and its
// operator inactivity count-down, ticked through the main thread's timer without waiting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "common/video_client/client_settings.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/send_email_manager.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "receiver/datamodule/tests/ticking_main_thread.h"
#include "tools/peers/smtp_server_sim.h"
#include "tools/peers/video_device_sim.h"

namespace data_module_email_test {

using receiver::TDMHalvionReceiver;
using receiver::TModuleTimer;

// A driver whose exports do nothing and answer 0.
using quiet_driver::QuietDriver;

using ticking_main_thread::TTickingMainThread;

// Each test builds its own module through Start rather than in SetUp, because the settings have to
// be in the installation's ini file before the module starts.
class DataModuleEmail : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = test_installation::MakeTestInstallation("dm_email");
  }
  // The module goes first, while its installation folder still exists. The TLS settings are set
  // through a free function and outlive the fixture, so they are put back to defaults for the next
  // test.
  void TearDown() override {
    dm_.reset();
    receiver::SetOQ50PTlsSettings({});
    std::filesystem::remove_all(root_);
  }

  // Reads the installation's settings, lets the test change them and writes them back, so that
  // DataModuleCreate starts with them. Anything a setting depends on, such as a server's port,
  // must exist before this call.
  void Start(const std::function<void(receiver::THVXReceiverSettings&)>& change) {
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = receiver::ReceiverSettingsFileName();
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    change(settings);
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, QuietDriver());
    // Has to precede DataModuleCreate, which creates the manager during the start.
    receiver::ConnectEmailManager(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
  }

  std::filesystem::path root_;
  // Declaration order matters: main_ is built on loop_ and dm_ on main_, and members are destroyed
  // in reverse.
  platform::MainLoop loop_;
  TTickingMainThread main_{loop_};
  std::unique_ptr<TDMHalvionReceiver> dm_;
};

// The value does not fit a positive int32_t; as a signed number it is -2147467259.
constexpr int32_t kEmailFail = static_cast<int32_t>(0x80004005u);  // E_FAIL

// The manager exists even with SMTP off, but each call is refused at once through its result. The
// counter is read only after the stop, so a late cancel notification would be noticed too.
TEST_F(DataModuleEmail, WithSMTPOffNothingIsQueuedOrSent) {
  Start([](receiver::THVXReceiverSettings& s) { s.SMTPEnabled = false; });
  ASSERT_NE(dm_->SendEmailManager(), nullptr);
  int told = 0;
  const receiver::TEmailNotify note = [&](const receiver::TEmailMessage*) { ++told; };
  EXPECT_EQ(dm_->PushEmail("subject", "body", "ops@example.com"), kEmailFail);
  EXPECT_EQ(dm_->SendEmail(note, note, note), kEmailFail);
  EXPECT_EQ(dm_->TestEmail("bob", "ops@example.com", note, note, note), kEmailFail);
  EXPECT_EQ(dm_->SendEmailManager()->QueuedCount(), 0u);
  EXPECT_EQ(dm_->SendEmailManager()->RunCount(), 0u);
  dm_->DataModuleDestroy();
  EXPECT_EQ(dm_->SendEmailManager(), nullptr) << "the stop frees the manager";
  EXPECT_EQ(told, 0);
}

TEST_F(DataModuleEmail, TestEmailSendsTheTestMessage) {
  const std::filesystem::path folder = root_ / "certs";
  std::filesystem::create_directories(folder);
  std::string certificate, key, error;
  ASSERT_TRUE(peers::MakeTestCertificate(folder.string(), "server", &certificate, &key, &error)) << error;
  // The client is given the same certificate file that the simulated server presents.
  receiver::SetOQ50PTlsSettings({true, certificate});
  peers::SmtpServerOptions options;
  options.certificate_file = certificate;
  options.key_file = key;
  peers::SmtpServerSim server(options);
  ASSERT_TRUE(server.Listening()) << server.Error();
  Start([&](receiver::THVXReceiverSettings& s) {
    s.SMTPEnabled = true;
    s.SMTPJHost = "127.0.0.1";
    s.SMTPPort = server.Port();
    s.SMTPUserName = "user";
    ASSERT_TRUE(s.SetSMTPPassword("secret"));
    s.SMTPEmailAddress = "receiver@example.com";
  });
  std::vector<std::string> seen;
  // The closure copies the pointer `what`, since the parameter is gone once note returns, and
  // builds its text during the callback, so msg is not needed afterwards.
  const auto note = [&](const char* what) {
    return [&seen, what](const receiver::TEmailMessage* msg) { seen.push_back(std::string(what) + ":" + msg->Recipient); };
  };
  ASSERT_EQ(dm_->TestEmail("bob", "bob@example.com", note("success"), note("fail"), note("cancel")), 0);
  // Notifications arrive while the main loop runs, so the test pumps it until the first one or for
  // 20 seconds.
  ASSERT_TRUE(main_.ProcessUntil([&] { return !seen.empty(); }, 20000));
  EXPECT_EQ(seen, std::vector<std::string>{"success:bob@example.com"});
  const std::vector<peers::SmtpMessage> messages = server.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The surrounding line breaks pin a whole header line; in the next check the blank line ends the
  // headers, so the text must open the body.
  EXPECT_NE(messages[0].content.find("\r\nSubject: Test email request successfull\r\n"), std::string::npos);
  EXPECT_NE(messages[0].content.find("\r\n\r\nOperator [bob] email address successfull\r\n"), std::string::npos);
}

// The count starts at 2 x 60 = 120 and drops by one per tick: 119 ticks leave 1, and the next
// reaches 0 and fires. Tick answers false once the timer is off.
TEST_F(DataModuleEmail, SessionTimeOutTwoFiresOnceAfter120Ticks) {
  Start([](receiver::THVXReceiverSettings& s) { s.SessionTimeOut = 2; });
  int fired = 0;
  dm_->Events.OnSessionTimeOut = [&](TDMHalvionReceiver&) { ++fired; };
  EXPECT_EQ(dm_->InactivityTimeOut, 120);
  for (int i = 0; i < 119; ++i) ASSERT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut)) << i;
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut));
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(main_.TimerEnabled(TModuleTimer::SessionTimeOut)) << "the timer stays off";
  EXPECT_FALSE(main_.Tick(TModuleTimer::SessionTimeOut));
  EXPECT_EQ(fired, 1);

  // Operator activity starts the count over.
  dm_->SetInactivityTimeOut(2);
  EXPECT_EQ(dm_->InactivityTimeOut, 120);
  EXPECT_TRUE(main_.TimerEnabled(TModuleTimer::SessionTimeOut));
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut));
  // Restarted with 60 left; without the reset the 60th of the following ticks would already fire.
  dm_->SetInactivityTimeOut(2);
  EXPECT_EQ(dm_->InactivityTimeOut, 120);
  for (int i = 0; i < 119; ++i) ASSERT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut));
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut));
  EXPECT_EQ(fired, 2);

  // Switched off, the tick counts nothing.
  dm_->SetInactivityTimeOut(1);
  dm_->UseInactivityTimeOut = false;
  // The timer still ticks, but 100 ticks, more than the 60 left, do not move the count.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut));
  EXPECT_EQ(dm_->InactivityTimeOut, 60);
}

// The event belongs to the tick that brings the count to exactly 0. Set to 0 directly, the count
// goes on to -1 and, after five ticks, -5, without firing.
TEST_F(DataModuleEmail, ATimeOutOfZeroLeavesTheCountRunningBelowZero) {
  Start([](receiver::THVXReceiverSettings& s) { s.SessionTimeOut = 1; });
  int fired = 0;
  dm_->Events.OnSessionTimeOut = [&](TDMHalvionReceiver&) { ++fired; };
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut));
  dm_->SetInactivityTimeOut(0);
  EXPECT_EQ(dm_->InactivityTimeOut, 0);
  EXPECT_TRUE(main_.TimerEnabled(TModuleTimer::SessionTimeOut));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(main_.Tick(TModuleTimer::SessionTimeOut));
  EXPECT_EQ(dm_->InactivityTimeOut, -5);
  EXPECT_EQ(fired, 0);
}

// Unlike a zero set while running, which keeps the timer enabled, a zero in the settings never
// enables it.
TEST_F(DataModuleEmail, ASessionTimeOutOfZeroAtStartLeavesTheTimerOff) {
  Start([](receiver::THVXReceiverSettings& s) { s.SessionTimeOut = 0; });
  EXPECT_EQ(dm_->InactivityTimeOut, 0);
  EXPECT_FALSE(main_.TimerEnabled(TModuleTimer::SessionTimeOut));
}

}  // namespace data_module_email_test
