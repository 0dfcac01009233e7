// The data module on a temporary database file with e-mail to the simulated SMTP server,
// shared by the tests of the login rules and of the login windows.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/send_email_manager.h"
#include "receiver/datamodule/quiet_driver.h"
#include "tools/peers/smtp_server_sim.h"

namespace login_fixture {

// Gives each test its own folder, settings file, database and mail server, with a data module
// joined to them. SetUp works in order of need: folders, then the server, whose port goes into the
// settings, then the database and the data module. TearDown takes them down from the data module
// back to the folder.
class LoginDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's files.
    root_ = std::filesystem::temp_directory_path() / ("hrvs_forms_login_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Ini");
    std::filesystem::create_directories(root_ / "DefData");
    setenv("HRVS_DATA_DIR", (root_ / "share").c_str(), 1);
    foundation::ApplicationEnvironment.FolderDocGUIDIni = (root_ / "Ini").string() + "/";
    foundation::ApplicationEnvironment.FolderDocuments = (root_ / "docs").string() + "/";
    ASSERT_TRUE(server_.Listening()) << server_.Error();
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = receiver::ReceiverSettingsFileName();
    // The settings are read first and written back after the mail fields are changed, so the other
    // fields keep the values they were read with.
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    settings.SMTPEnabled = true;
    settings.SMTPJHost = "127.0.0.1";
    settings.SMTPPort = server_.Port();
    // This matches server_, which is set up not to offer STARTTLS.
    settings.SMTPUseSSL = false;
    settings.SMTPEmailAddress = "receiver@example.com";
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<receiver::TDMHalvionReceiver>(main_, quiet_driver::QuietDriver());
    receiver::ConnectEmailManager(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    // The data module gets a plain pointer; db_ stays owned by the fixture.
    dm_->SetReceiverDatabase(&db_);
    dm_->SetAdminDefaults("admin", "7731");
    // The clock reads now_ at each call, so a test moves the time by assigning to now_.
    dm_->OperatorClock = [this] { return now_; };
  }
  void TearDown() override {
    // The data module holds a pointer to db_, so it goes before the tables are closed, and the
    // files are deleted after both.
    dm_.reset();
    db_.CloseAllTables();
    std::filesystem::remove_all(root_);
  }

  // The administrator with address admin@example.com, and operators with password
  // name + "1" and address name@example.com.
  void AddOperators(const std::vector<std::string>& names) {
    dm_->IsAdminDefaultPassword();
    dm_->GetAdminOperator()->SetEmailAddress("admin@example.com");
    for (const std::string& name : names) {
      receiver::THVXReceiverOperator* op = dm_->AddOperator();
      op->SetUserName(name);
      op->SetPassword(name + "1");
      op->SetGroup(receiver::ogMedium);
      op->SetEmailAddress(name + "@example.com");
    }
    ASSERT_EQ(dm_->SaveOperatorsToDB(), 0);
  }

  // The messages the server accepted, waiting until there are at least count.
  std::vector<peers::SmtpMessage> Messages(size_t count) {
    // EXPECT is used because the ASSERT macros cannot return from a function with a result. After
    // 20 seconds without enough messages the test is marked failed, and the caller still gets
    // those that arrived, possibly fewer than count.
    EXPECT_TRUE(server_.WaitForMessages(count, std::chrono::seconds(20)));
    return server_.Messages();
  }

  std::filesystem::path root_;
  peers::SmtpServerSim server_{[] {
    peers::SmtpServerOptions options;
    options.offer_starttls = false;
    return options;
  }()};
  platform::MainLoop loop_;
  // Declaration order matters: main_ is built on loop_, and dm_ comes after the members it uses,
  // so it is destroyed before them.
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  std::unique_ptr<receiver::TDMHalvionReceiver> dm_;
  platform::DateTime now_ = 46000.5;
};

}  // namespace login_fixture
