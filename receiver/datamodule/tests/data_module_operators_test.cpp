// The data module's operators on a real database file: the administrator from the
// installer's keys of "Data.cfg", rights against panel security levels, blocking and the
// application lock with their e-mails to the simulated SMTP server, saving the list in one
// transaction, and a central station's login proof checked by the driver against a loaded
// password.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/exports/hvnet_exports.h"
#include "foundation/application_environment.h"
#include "platform/main_loop.h"
#include "platform/thread_messages.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/main_thread.h"
#include "receiver/datamodule/quiet_driver.h"
#include "receiver/datamodule/send_email_manager.h"
#include "receiver/datamodule/testing/fake_monitoring.h"
#include "receiver/datamodule/testing/test_installation.h"
#include "tools/peers/cms_client.h"
#include "tools/peers/smtp_server_sim.h"

namespace data_module_operators_test {

using receiver::TDMHalvionReceiver;
using receiver::THVXReceiverAccount;
using receiver::THVXReceiverOperator;
namespace fs = std::filesystem;

// The literal does not fit a signed 32-bit integer, so the cast makes it negative (-2147467259).
// The tests compare with this exact code and not merely with "not zero".
constexpr int32_t kOperatorFail = static_cast<int32_t>(0x80004005u);  // E_FAIL

// Internal events the module inserted: (event id, operator id).
std::vector<std::pair<int32_t, int32_t>> gInternalEvents;

// A quiet driver that notes the internal events.
receiver::THVNETDriverApi OperatorsDriver() {
  // The lambda captures nothing and writes to the namespace-level list instead. That list outlives
  // a test, so SetUp empties it, and a test that counts events clears it again after its own
  // preparation.
  receiver::THVNETDriverApi d = quiet_driver::QuietDriver();
  d.InsertInternalEvent = [](int32_t EventId, int32_t OperatorID, const uint8_t*) {
    gInternalEvents.emplace_back(EventId, OperatorID);
  };
  return d;
}

using fake_monitoring::FakeMonitoring;

// Works on a copy of the text. The cast to unsigned char is needed because toupper is undefined
// for the negative values a plain char can hold.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Every test gets its own installation folder, mail server, database and module. SetUp does not
// open the database or create the module: the test body calls Start first, and then AddOperators
// if it needs people in the list. A fatal assertion inside these helpers leaves the helper, not
// the test body.
class DataModuleOperators : public ::testing::Test {
 protected:
  void SetUp() override {
    gInternalEvents.clear();
    root_ = test_installation::MakeTestInstallation("dm_operators");
    ASSERT_TRUE(server_.Listening()) << server_.Error();
  }
  // The order matters: the module holds a pointer to the database, so it goes first, then the
  // tables are closed, and the folder with their files is removed last.
  void TearDown() override {
    dm_.reset();
    db_.CloseAllTables();
    fs::remove_all(root_);
  }

  // The receiver started with e-mail to the simulated server (or without e-mail), its
  // database open and the administrator's defaults given.
  void Start(bool email = true, const std::string& adminName = "admin", const std::string& adminPassword = "7731") {
    // The settings reach the module through the ini file; this object is not handed to it. They
    // must therefore be written before DataModuleCreate runs.
    receiver::THVXReceiverSettings settings;
    settings.IniFileName = receiver::ReceiverSettingsFileName();
    ASSERT_EQ(settings.ReadFromIniFile(""), 0);
    settings.SMTPEnabled = email;
    settings.SMTPJHost = "127.0.0.1";
    settings.SMTPPort = server_.Port();
    settings.SMTPUseSSL = false;
    settings.SMTPEmailAddress = "receiver@example.com";
    ASSERT_EQ(settings.WriteToInifile(""), 0);
    // Both folder names are passed with a trailing slash, which the path's string() does not add.
    db_.OpenAllTables((root_ / "Data").string() + "/", (root_ / "DefData").string() + "/");
    dm_ = std::make_unique<TDMHalvionReceiver>(main_, OperatorsDriver());
    receiver::ConnectEmailManager(*dm_);
    ASSERT_EQ(dm_->DataModuleCreate(), 0);
    dm_->SetReceiverDatabase(&db_);
    dm_->SetAdminDefaults(adminName, adminPassword);
    // The lambda reads now_ at each call, so a test moves the module's time just by adding to
    // now_. One unit is a day: 1.0 / 24 is an hour and 1.0 / 86400 a second.
    dm_->OperatorClock = [this] { return now_; };
  }

  // The administrator (made by the first call) with an address, and operators 1 to 3.
  void AddOperators() {
    // This call is more than a check: until it runs there is no administrator in the list, and
    // GetAdminOperator on the next line would have nothing to return.
    ASSERT_TRUE(dm_->IsAdminDefaultPassword());
    dm_->GetAdminOperator()->SetEmailAddress("admin@example.com");
    const struct {
      const char* name;
      receiver::TOperatorGroup group;
    } people[] = {{"carol", receiver::ogHigh}, {"dave", receiver::ogMedium}, {"erin", receiver::ogLow}};
    // The ids follow from the order of this table, since each new operator takes the next free
    // one: carol 1, dave 2, erin 3. The passwords are the name with a 1 added, as in "carol1", and
    // later tests rely on both.
    for (const auto& p : people) {
      THVXReceiverOperator* op = dm_->AddOperator();
      ASSERT_NE(op, nullptr);
      op->SetUserName(p.name);
      op->SetPassword(std::string(p.name) + "1");
      op->SetGroup(p.group);
      op->SetEmailAddress(std::string(p.name) + "@example.com");
    }
    ASSERT_EQ(dm_->SaveOperatorsToDB(), 0);
    if (!dm_->HVXReceiverSettings()->SMTPEnabled) return;
    // Saving three new operators sends three mails. Waiting for them, and then for the running
    // sends to end, gives the caller a settled message count to use as its starting index.
    ASSERT_TRUE(server_.WaitForMessages(3, std::chrono::seconds(20)));
    ASSERT_TRUE(main_.ProcessUntil([&] { return dm_->SendEmailManager()->RunCount() == 0; }, 20000));
  }

  // The messages the server accepted from index `from` on, by recipient.
  std::vector<peers::SmtpMessage> MessagesFrom(size_t from, size_t count) {
    // A fatal assertion cannot be used in a function that returns a value, so a timeout is
    // recorded and the function goes on. If fewer than `from` messages came, std::min yields an
    // empty result instead of an iterator past the end. More than `count` may be returned, so
    // callers check the size.
    EXPECT_TRUE(server_.WaitForMessages(from + count, std::chrono::seconds(20)));
    std::vector<peers::SmtpMessage> all = server_.Messages();
    return std::vector<peers::SmtpMessage>(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                                           all.end());
  }

  fs::path root_;
  // STARTTLS is not offered, to match SMTPUseSSL being off in Start. The port comes from this
  // object, so it must be listening before the settings are written.
  peers::SmtpServerSim server_{[] {
    peers::SmtpServerOptions options;
    options.offer_starttls = false;
    return options;
  }()};
  // Members are built in the order declared and destroyed in reverse: main_ keeps to this loop and
  // the module takes main_, so the loop comes first and the module after both.
  platform::MainLoop loop_;
  receiver::TLoopMainThread main_{loop_};
  receiver::TReceiverDatabase db_;
  std::unique_ptr<TDMHalvionReceiver> dm_;
  platform::DateTime now_ = 46000.5;
};

// Whoever knows an operator's name and address may ask for a recovery mail: a few an hour go
// out, and the operator's password stays valid until the mailed one is used.
TEST_F(DataModuleOperators, RecoveryMailsAreLimitedAndTheOldPasswordStaysUntilTheMailedOneIsUsed) {
  Start(false);
  AddOperators();
  const int32_t carol = dm_->GetOperator(std::string("carol"))->OperatorID;
  const int32_t dave = dm_->GetOperator(std::string("dave"))->OperatorID;
  // The clock moves a minute after each request, so the mails are dated at minutes 0, 1, 2 and so
  // on, which lets them leave the one-hour window one at a time.
  for (int i = 0; i < TDMHalvionReceiver::kRecoveryMailsPerHour; ++i) {
    EXPECT_TRUE(dm_->RecoveryMailAllowed(carol)) << i;
    now_ += 1.0 / 24 / 60;  // a minute
  }
  EXPECT_FALSE(dm_->RecoveryMailAllowed(carol));
  EXPECT_TRUE(dm_->RecoveryMailAllowed(dave)) << "counted per operator";
  // With a limit of three, the clock stands at minute 3 and moves by 57.5 to 60.5. The mail of
  // minute 0 has left the window while those of minutes 1 and 2 still count, so exactly one more
  // is allowed. The refused request at minute 3 must not have been counted, or this one would fail
  // too. A changed limit needs a new step here.
  now_ += 1.0 / 24 - 2.5 / 24 / 60;  // half a minute past an hour after the first
  EXPECT_TRUE(dm_->RecoveryMailAllowed(carol));
  EXPECT_FALSE(dm_->RecoveryMailAllowed(carol));

  dm_->SetRecoveryPassword(carol, "Mailed1234");
  // The old password has to be tried before the mailed one, because the first successful login
  // with the mailed one replaces it.
  EXPECT_TRUE(dm_->CheckLoginPassword("carol", "carol1").Valid);
  EXPECT_FALSE(dm_->CheckLoginPassword("dave", "Mailed1234").Valid) << "only the operator it was mailed for";
  const receiver::TLoginCheck mailed = dm_->CheckLoginPassword("carol", "Mailed1234");
  EXPECT_TRUE(mailed.Valid);
  EXPECT_TRUE(mailed.MustChangePassword);
  EXPECT_FALSE(dm_->CheckLoginPassword("carol", "carol1").Valid) << "replaced once the mailed one was used";
  EXPECT_TRUE(dm_->CheckLoginPassword("carol", "Mailed1234").Valid);
  // Logging in again with the mailed password does not end the obligation to change it: the
  // operator still counts as having a default password.
  EXPECT_TRUE(dm_->OperatorHasDefaultPassword(carol));
}

TEST_F(DataModuleOperators, TheFirstStartMakesTheAdministratorFromDataCfg) {
  // The installer's keys, written into an existing "Data.cfg", which becomes 0600.
  const std::string docs = foundation::ApplicationEnvironment.FolderDocuments;
  ASSERT_TRUE(foundation::CreateDataCfgIfMissing(docs));
  ASSERT_TRUE(foundation::WriteAdminDefaultsIfMissing(docs, "admin", "7731"));
  // The mask keeps the nine owner, group and other bits, so the comparison demands that group and
  // others have no access at all.
  EXPECT_EQ(fs::status(docs + foundation::kDataFileName).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::string name, password;
  ASSERT_TRUE(foundation::ReadAdminDefaults(docs, name, password));
  EXPECT_EQ(name, "admin");

  Start(false, name, password);
  // Asked before the first IsAdminDefaultPassword, while the list has no administrator yet.
  // Swapping these two lines would change the answer.
  EXPECT_FALSE(dm_->IsAdminUserName("admin"));
  EXPECT_TRUE(dm_->IsAdminDefaultPassword());
  ASSERT_NE(dm_->GetAdminOperator(), nullptr) << "the list is loaded again";
  EXPECT_EQ(dm_->GetAdminOperator()->UserName(), "admin");
  EXPECT_EQ(dm_->GetAdminOperator()->Group(), receiver::ogAdmin);
  EXPECT_TRUE(dm_->IsAdminUserName(" admin "));
  EXPECT_FALSE(dm_->IsAdminUserName("Admin")) << "exact letter case";
  EXPECT_TRUE(dm_->IsAdminDefaultPassword());
  EXPECT_EQ(db_.Connection().QueryText("SELECT count(*) FROM users"), "1") << "made once";

  // The raw row never holds the password's bytes.
  {
    // The stored column is read directly, past the operator object that would give back the
    // readable password. The inner block ends the open statement before the save below writes to
    // the same table.
    receiver::TSQLiteStatement row = db_.Connection().Prepare("SELECT user_password FROM users");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(std::string(row.Blob(0)).find("7731"), std::string::npos);
  }

  dm_->GetAdminOperator()->SetPassword("n3wpass");
  ASSERT_EQ(dm_->SaveOperatorToDB(dm_->GetAdminOperator()), 0);
  EXPECT_FALSE(dm_->IsAdminDefaultPassword());
  EXPECT_EQ(dm_->GetAdminOperator()->Password(), "n3wpass") << "loaded back";
}

TEST_F(DataModuleOperators, WithoutTheInstallerKeysNoAdministratorIsMade) {
  Start(false, "", "");
  // False has two meanings: the administrator has changed the password, or, as here, there is no
  // administrator. A caller has to look at GetAdminOperator to tell them apart.
  EXPECT_FALSE(dm_->IsAdminDefaultPassword());
  EXPECT_EQ(db_.Connection().QueryText("SELECT count(*) FROM users"), "0");
  EXPECT_EQ(dm_->GetAdminOperator(), nullptr);
  EXPECT_EQ(dm_->GetOperatorGroup(0), receiver::ogAdmin) << "id 0 is the administrator's even without a row";
  // The lock's key and status are columns of the administrator's row, so without that row locking
  // fails and the application stays unlocked.
  EXPECT_EQ(dm_->LockApp(1), kOperatorFail);
  EXPECT_EQ(dm_->UnlockApp("anything"), kOperatorFail);
  EXPECT_FALSE(dm_->AppIsLock());
}

TEST_F(DataModuleOperators, GroupsReachPanelSecurityLevelsOnlyWithPanelControl) {
  Start(false);
  AddOperators();  // carol 1 high, dave 2 medium, erin 3 low
  THVXReceiverOperator* guest = dm_->AddOperator();
  ASSERT_NE(guest, nullptr);
  EXPECT_EQ(guest->OperatorID, 4);
  // A new operator starts as a guest, the group that reaches no panel level in the table below,
  // until a group is set.
  EXPECT_EQ(guest->Group(), receiver::ogGuest);

  THVXReceiverAccount account;
  account.SetAccountID(77);
  FakeMonitoring window;
  window.Connected = true;
  struct Case {
    int32_t operatorID;
    receiver::TPanelSecurityGroup level;
    bool panelControl;
    bool allowed;
  };
  using receiver::pgHighSecurity;
  using receiver::pgLowSecurity;
  using receiver::pgMediumSecurity;
  // A group reaches its own level and those below it: dave, medium, gets medium and low but not
  // high. The guest and the unknown id 99 are refused even the low level. In the last two rows
  // panel control is off, which refuses the administrator as well.
  const Case cases[] = {
      {0, pgHighSecurity, true, true},    {1, pgHighSecurity, true, true},   {2, pgHighSecurity, true, false},
      {2, pgMediumSecurity, true, true},  {2, pgLowSecurity, true, true},    {3, pgMediumSecurity, true, false},
      {3, pgLowSecurity, true, true},     {4, pgLowSecurity, true, false},   {99, pgLowSecurity, true, false},
      {0, pgLowSecurity, false, false},   {1, pgLowSecurity, false, false},
  };
  for (const Case& c : cases) {
    account.SetPanelSecurityLevel(c.level);
    account.SetPanelControlEnabled(c.panelControl);
    for (bool registered : {false, true}) {
      window.Shown = &account;
      if (registered) dm_->MonitoringWindows.Register(&window);
      // Starts as true so that a call that leaves it untouched is noticed. It must come back false
      // both for a refused operator and when no registered window shows the account.
      bool connected = true;
      EXPECT_EQ(dm_->OperatorCanMonitorAccount(c.operatorID, &account, connected), c.allowed)
          << "operator " << c.operatorID << " level " << int(c.level);
      EXPECT_EQ(connected, c.allowed && registered) << "operator " << c.operatorID;
      // Runs in the unregistered pass too, where it has nothing to remove. Without it the next
      // case would start with the window still registered.
      dm_->MonitoringWindows.Unregister(&window);
    }
  }
  bool connected = true;
  EXPECT_FALSE(dm_->OperatorCanMonitorAccount(0, nullptr, connected));
  EXPECT_FALSE(connected);
  dm_->SetCurrentOperatorID(2);
  account.SetPanelControlEnabled(true);
  account.SetPanelSecurityLevel(pgMediumSecurity);
  EXPECT_TRUE(dm_->CurrentOperatorCanConnectAccount(&account, connected));
  EXPECT_EQ(dm_->GetCurrentOperatorUserName(), "dave");
  EXPECT_EQ(dm_->GetCurrentOperatorGroup(), receiver::ogMedium);
  EXPECT_EQ(dm_->GetOperatorGroup(99), receiver::ogGuest);

  // Another window's account is not this one's.
  THVXReceiverAccount other;
  other.SetAccountID(78);
  window.Shown = &other;
  dm_->MonitoringWindows.Register(&window);
  EXPECT_FALSE(dm_->GetAccountConnectedStatus(&account));
  EXPECT_TRUE(dm_->GetAccountConnectedStatus(&other));
  // The module lives on until TearDown, while the window is a local of this test, so it has to be
  // unregistered before it goes out of scope.
  dm_->MonitoringWindows.Unregister(&window);
}

TEST_F(DataModuleOperators, NextIdsAndUniqueNamesThroughTheList) {
  Start(false);
  AddOperators();
  // A freed id is taken again before a new one; names are unique ignoring case.
  ASSERT_EQ(dm_->DeleteOperator(2), 0);
  EXPECT_EQ(db_.Connection().QueryText("SELECT count(*) FROM users WHERE operator_id = 2"), "0");
  // The result is 0 whether or not an operator was removed, so it says nothing about a deletion
  // having taken place.
  EXPECT_EQ(dm_->DeleteOperator(2), 0) << "not in the list: nothing to do";
  EXPECT_EQ(dm_->DeleteOperator(0), 0) << "the administrator stays";
  EXPECT_NE(dm_->GetAdminOperator(), nullptr);
  THVXReceiverOperator* next = dm_->AddOperator();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->OperatorID, 2);
  // An empty result means the name is taken; a free name is returned as given. "dave" is free
  // again because operator 2 was deleted above.
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->ValidateUniqueName("CAROL"), "");
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->ValidateUniqueName("dave"), "dave");
  next->SetUserName("frank");
  next->SetPassword("fr4nk");
  // The list fills up to its maximum.
  int added = 0;
  // AddOperator returns null once the list is full, which ends the loop. The bound of 1000 stops
  // the test if that null does not come.
  while (dm_->AddOperator() != nullptr) {
    ++added;
    ASSERT_LT(added, 1000);
  }
  EXPECT_EQ(dm_->HVXReceiverOperatorList()->Count(), receiver::kMaxOperators);
  // The lookup ignores surrounding spaces. It also returns the same pointer as before the list was
  // filled, so adding operators has not moved the existing ones.
  EXPECT_EQ(dm_->GetOperator(std::string(" frank ")), next);
}

TEST_F(DataModuleOperators, OverlongFieldsRefuseTheWholeSave) {
  Start(false);
  AddOperators();
  // This change is valid by itself. It is made together with the overlong password to show that
  // one bad operator keeps the others from being written.
  dm_->GetOperator(1)->SetFullName("changed");
  dm_->GetOperator(2)->SetPassword("elevenchars");
  EXPECT_EQ(dm_->SaveOperatorsToDB(), kOperatorFail);
  EXPECT_EQ(dm_->SaveOperatorToDB(dm_->GetOperator(2)), kOperatorFail);
  // The password is made acceptable first, so the next refusal can come from the 17-character name
  // alone.
  dm_->GetOperator(2)->SetPassword("ok");
  dm_->GetOperator(2)->SetUserName("a-name-of-17-char");
  EXPECT_EQ(dm_->SaveOperatorToDB(dm_->GetOperator(2)), kOperatorFail);
  // Reading the list back discards the edits in memory; without it the checks below would see the
  // changed values rather than what the database holds.
  dm_->FillOperatorList();
  EXPECT_EQ(dm_->GetOperator(1)->FullName(), "") << "nothing was written";
  EXPECT_EQ(dm_->GetOperator(2)->Password(), "dave1");
}

TEST_F(DataModuleOperators, ARolledBackSaveMailsNobodyAndTellsNothing) {
  Start(true);
  AddOperators();
  const size_t before = server_.Messages().size();
  gInternalEvents.clear();
  // The file refuses a new row for operator 5 (as a full disk or a damaged page would).
  db_.Connection().Execute(
      "CREATE TRIGGER refuse_five BEFORE INSERT ON users WHEN NEW.operator_id = 5 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // Three changes go into one save: a blocked operator 1, a new operator 4 and a new operator 5.
  // Just the last is refused by the trigger, so the other two show whether the transaction is
  // undone as a whole.
  dm_->GetOperator(1)->SetEnabled(false);
  THVXReceiverOperator* four = dm_->AddOperator();
  four->SetUserName("gina");
  four->SetPassword("g1na");
  four->SetEmailAddress("gina@example.com");
  THVXReceiverOperator* five = dm_->AddOperator();
  five->SetUserName("hank");
  five->SetPassword("h4nk");
  five->SetEmailAddress("hank@example.com");
  // A refusal by the database arrives as an exception, unlike an overlong field, which gives a
  // failure code.
  EXPECT_THROW(dm_->SaveOperatorsToDB(), receiver::ESQLiteError);
  EXPECT_EQ(dm_->SendEmailManager()->QueuedCount(), 0u);
  EXPECT_EQ(dm_->SendEmailManager()->RunCount(), 0u);
  EXPECT_TRUE(gInternalEvents.empty());
  EXPECT_EQ(db_.Connection().QueryText("SELECT count(*) FROM users WHERE operator_id = 4"), "0");
  EXPECT_EQ(db_.Connection().QueryText("SELECT user_enabled FROM users WHERE operator_id = 1"), "1");

  // Committed, the new operators are mailed and the change is an internal event.
  db_.Connection().Execute("DROP TRIGGER refuse_five");
  // The edits are not repeated: the failed save left them pending in the list, so the same call
  // now writes them.
  ASSERT_EQ(dm_->SaveOperatorsToDB(), 0);
  const std::vector<peers::SmtpMessage> mails = MessagesFrom(before, 2);
  ASSERT_EQ(mails.size(), 2u);
  std::vector<std::string> to;
  for (const auto& m : mails) {
    to.insert(to.end(), m.rcpt.begin(), m.rcpt.end());
    EXPECT_NE(m.content.find("Subject: Account created successfully"), std::string::npos);
  }
  // Sorted because the order in which the two mails arrive is not part of what is tested.
  std::sort(to.begin(), to.end());
  EXPECT_EQ(to, (std::vector<std::string>{"<gina@example.com>", "<hank@example.com>"}));
  // One event, for blocking operator 1. The two added operators cause mails but no event.
  EXPECT_EQ(gInternalEvents, (std::vector<std::pair<int32_t, int32_t>>{{4116, 1}}));
}

TEST_F(DataModuleOperators, TheLockKeyGoesByMailUnlocksInAnyCaseAndTheLockLapses) {
  Start(true);
  AddOperators();
  const size_t before = server_.Messages().size();
  EXPECT_FALSE(dm_->AppIsLock());
  ASSERT_EQ(dm_->LockApp(1), 0);
  EXPECT_TRUE(dm_->AppIsLock());
  const std::vector<peers::SmtpMessage> mails = MessagesFrom(before, 1);
  ASSERT_EQ(mails.size(), 1u);
  // The key goes to the administrator, although it was operator 1 who locked the application.
  EXPECT_EQ(mails[0].rcpt, std::vector<std::string>{"<admin@example.com>"});
  EXPECT_NE(mails[0].content.find("Subject: HRVS-7 has been locked"), std::string::npos);
  const size_t at = mails[0].content.find("Key: ");
  ASSERT_NE(at, std::string::npos);
  // The 5 skips "Key: ". The 36 is the length of a GUID without braces: 32 hexadecimal digits and
  // four hyphens.
  const std::string key = mails[0].content.substr(at + 5, 36);
  EXPECT_EQ(key, Upper(key));
  EXPECT_EQ(dm_->FormatKey("{" + Lower(key) + "}"), key);

  // The lock is in the file: another module on the same file sees it.
  EXPECT_EQ(dm_->UnlockApp("{" + key + "}"), kOperatorFail) << "braces are refused";
  EXPECT_EQ(dm_->UnlockApp(key.substr(1)), kOperatorFail);
  EXPECT_TRUE(dm_->AppIsLock());
  EXPECT_EQ(dm_->UnlockApp(Lower(key)), 0);
  EXPECT_FALSE(dm_->AppIsLock());
  EXPECT_EQ(db_.Connection().QueryText("SELECT user_lockkey FROM users WHERE operator_id = 0"),
            "{00000000-0000-0000-0000-000000000000}");

  // A lock lapses by itself 900 s after it was set, key kept.
  ASSERT_EQ(dm_->LockApp(2), 0);
  // The two steps put the clock at 899 s and then 901 s after the lock, one second on either side
  // of the limit. The exact moment of 900 s is left out, where rounding of the day fraction could
  // decide.
  now_ += 899.0 / 86400;
  EXPECT_TRUE(dm_->AppIsLock());
  now_ += 2.0 / 86400;
  EXPECT_FALSE(dm_->AppIsLock());
  EXPECT_EQ(db_.Connection().QueryText("SELECT user_lockstatus FROM users WHERE operator_id = 0"), "2");
}

TEST_F(DataModuleOperators, WithMailOffTheLockStillLapses) {
  Start(false);
  AddOperators();
  // Locking succeeds although no mail can carry the key. Nobody receives it then, so the lapse is
  // what opens the application again.
  ASSERT_EQ(dm_->LockApp(1), 0);
  EXPECT_TRUE(dm_->AppIsLock());
  now_ += 901.0 / 86400;
  EXPECT_FALSE(dm_->AppIsLock());
}

TEST_F(DataModuleOperators, DisableOperatorMailsTheAdministratorAndTheOperator) {
  Start(true);
  AddOperators();
  const size_t before = server_.Messages().size();
  gInternalEvents.clear();
  EXPECT_FALSE(dm_->DisableOperator(0, true)) << "the administrator cannot be blocked";
  EXPECT_FALSE(dm_->DisableOperator(42, true));
  ASSERT_TRUE(dm_->DisableOperator(2, true));
  EXPECT_FALSE(dm_->GetOperator(2)->Enabled());
  // Blocking twice gives false, and the checks below expect a single event and two mails, so
  // neither the repeat nor the two refused ids above added any.
  EXPECT_FALSE(dm_->DisableOperator(2, true)) << "already blocked";
  EXPECT_EQ(gInternalEvents, (std::vector<std::pair<int32_t, int32_t>>{{4116, 2}}));
  std::vector<peers::SmtpMessage> mails = MessagesFrom(before, 2);
  ASSERT_EQ(mails.size(), 2u);
  // Recipient lists compare as text, which puts admin before dave whichever mail came first.
  std::sort(mails.begin(), mails.end(), [](const auto& a, const auto& b) { return a.rcpt < b.rcpt; });
  EXPECT_EQ(mails[0].rcpt, std::vector<std::string>{"<admin@example.com>"});
  EXPECT_NE(mails[0].content.find("Operator [dave] is blocked."), std::string::npos);
  EXPECT_EQ(mails[1].rcpt, std::vector<std::string>{"<dave@example.com>"});
  EXPECT_NE(mails[1].content.find("Your account [dave] has been blocked."), std::string::npos);
  EXPECT_NE(mails[1].content.find("Subject: Operator has been blocked"), std::string::npos);

  // An operator missing from the list is named by its row.
  ASSERT_TRUE(server_.WaitForMessages(before + 2, std::chrono::seconds(20)));
  ASSERT_TRUE(main_.ProcessUntil([&] { return dm_->SendEmailManager()->RunCount() == 0; }, 20000));
  // Takes erin out of the list in memory but leaves her row, so the name in the mails has to come
  // from the database.
  ASSERT_GE(dm_->HVXReceiverOperatorList()->DeleteItem(3), 0);
  ASSERT_TRUE(dm_->DisableOperator(3, true));
  const std::vector<peers::SmtpMessage> more = MessagesFrom(before + 2, 2);
  ASSERT_EQ(more.size(), 2u);
  for (const auto& m : more) EXPECT_NE(m.content.find("[erin]"), std::string::npos);
}

TEST_F(DataModuleOperators, SecretAnswersAndTheCentralStationLoginProof) {
  Start(false);
  AddOperators();
  THVXReceiverOperator* carol = dm_->GetOperator(1);
  carol->SetSecretQuestion(4);
  carol->SetSecretAnswer("Rex The Dog");
  ASSERT_EQ(dm_->SaveOperatorToDB(carol), 0);
  // A leftover value shows that the call writes the password itself: the real one on success, and
  // an empty one when the question or the answer is wrong.
  std::string password = "stale";
  // Spaces around the name and the letter case of the answer do not matter, but the question
  // number must be the stored one.
  EXPECT_TRUE(dm_->IsValidSecretAnswer(" carol ", 4, password, "rex the dog"));
  EXPECT_EQ(password, "carol1");
  EXPECT_FALSE(dm_->IsValidSecretAnswer("carol", 3, password, "rex the dog"));
  EXPECT_EQ(password, "");
  EXPECT_FALSE(dm_->IsValidSecretAnswer("carol", 4, password, "rex"));
  EXPECT_FALSE(dm_->IsValidSecretAnswer("nobody", 4, password, "rex the dog"));
  // Marks the password as a default one without replacing it: "carol1" still passes the login
  // proof further down.
  EXPECT_TRUE(dm_->SetUserDefaultPassword(1));
  EXPECT_FALSE(dm_->SetUserDefaultPassword(42));

  // The central station proves the password it was given; the driver checks the proof
  // against the password the receiver loaded.
  dm_->FillOperatorList();
  const std::string loaded = dm_->GetOperator("carol")->Password();
  // The driver is given this thread's id, so the thread's message queue is made before the driver
  // is initialised.
  platform::EnsureMessageQueue();
  ::InitHVNETDriverEx(platform::CurrentThreadId(), 0, 0);
  const auto check = [](const std::string& proven, const std::string& stored) {
    const std::vector<uint8_t> proof = peers::CmsClient::LoginProof(proven);
    // The record points to this array, and the array to the bytes of the proof. All three are
    // locals that stay alive until the driver call returns.
    const TCMSByteArray data{static_cast<uint32_t>(proof.size()), proof.data()};
    TCMSLoginRequestRecord request{};
    request.encrypted = 1;
    request.encryptionType = 5;
    request.dataLength = static_cast<uint16_t>(proof.size());
    request.data = &data;
    // The stored password is passed as a four-byte length, lowest byte first, followed by its
    // characters: "carol1" becomes 6, 0, 0, 0 and six letters, ten bytes in all. Filling just the
    // first byte is enough for lengths up to 255.
    std::vector<uint8_t> sized(4, 0);
    sized[0] = static_cast<uint8_t>(stored.size());
    sized.insert(sized.end(), stored.begin(), stored.end());
    return ::CMSIsPasswordLoginRequestValid(static_cast<int32_t>(sized.size()), sized.data(), &request);
  };
  EXPECT_EQ(check("carol1", loaded), 0);
  EXPECT_NE(check("carol2", loaded), 0);

  // Without the installation key no password and no answer matches.
  fs::remove(dm_->HVXReceiverSettings()->KeyFileName());
  // The list in memory still holds the password read while the key existed, so it must be loaded
  // again for the missing key to have an effect.
  dm_->FillOperatorList();
  const std::string unreadable = dm_->GetOperator("carol")->Password();
  EXPECT_NE(check("carol1", unreadable), 0);
  // A password that cannot be read must not behave like an empty one, or a proof made from an
  // empty password would be accepted.
  EXPECT_NE(check("", unreadable), 0);
  EXPECT_FALSE(dm_->IsValidSecretAnswer("carol", 4, password, "rex the dog"));
  ::FreeHVNETDriver();
}

}  // namespace data_module_operators_test
