// The receiver database on real files: a new file and its schema, files that must stop the
// start (left byte-identical), the upgrade of the oldest tables from a checked-in fixture,
// and the loaders with damaged rows among good ones.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/app_message.h"
#include "foundation/language_manager.h"
#include "platform/guid.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/database/tests/database_test_folder.h"

namespace receiver_database_test {

using namespace receiver;
namespace fs = std::filesystem;

// A path that cannot be opened gives an empty string, not an error, so a log that does not exist
// compares equal to itself before and after a refused start.
std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs SQL on a file with SQLite itself, outside the code under test.
void RunSql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases SQLite's buffer, and the handle is closed
  // before the result is asserted: a failed ASSERT returns at once and would leave the file open.
  // It ends only this function, not the test that called it.
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(result, SQLITE_OK) << message;
}

// Gives -1 when the query yields no value or an empty text, so a count of 0 stays distinct from a
// query that found nothing.
int64_t QueryInt(TSQLiteConnection& db, const std::string& sql) {
  const auto text = db.QueryText(sql);
  return text && !text->empty() ? std::stoll(*text) : -1;
}

// The mask drops the file-type bits and leaves the nine permission bits, so the result compares
// directly with 0600 or 0700. The status starts zeroed, so a path that does not exist gives 0.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

// Built from the iterator range, so zero bytes are kept. The sample MAC begins with 0x00, and a C
// string would end right there.
std::string Bytes(std::initializer_list<uint8_t> values) { return std::string(values.begin(), values.end()); }

// The id is worked into the last byte of the MAC and of the account number, and into the key,
// label, port and sequence number, so a loaded account can be traced to its row. Id 1 gives port
// 10001 and sequence number 101. Ids must stay below 256, because a single byte carries them in
// the MAC and the number.
std::unique_ptr<THVXReceiverAccount> SampleAccount(int32_t id, TAccountRegistrationType type, TAccountStatus status) {
  auto account = std::make_unique<THVXReceiverAccount>();
  account->SetAccountID(id);
  foundation::TMemoryStream mac(Bytes({0x00, 0x1B, 0x9D, 0x10, 0x20, static_cast<uint8_t>(id)}));
  account->SetAccountMACAddress(&mac);
  foundation::TMemoryStream number(Bytes({0x12, 0x34, 0x56, static_cast<uint8_t>(id)}));
  account->SetAccountNo(&number);
  std::string key(32, '\0');
  // Gives a 32-byte key that differs per account: id 1 starts at 7 and ends at 38, id 2 starts at
  // 14.
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(id * 7 + i);
  foundation::TMemoryStream keyStream(key);
  account->SetAccountKey(&keyStream);
  foundation::TMemoryStream serial(Bytes({1, 2, 3, 4}));
  account->SetAccountPanelSerialNo(&serial);
  account->AccountProfile = 1;
  account->SetAccountRegistrationType(type);
  account->AccountStatus = status;
  account->AccountGUID = platform::CreateGuid();
  account->SetAccountLabel("Account " + std::to_string(id));
  account->SetPanelIPPort(static_cast<uint16_t>(10000 + id));
  account->AccountLastSequenceNo = static_cast<uint16_t>(100 + id);
  if (status == tasDeleted) account->AccountDeletionDate = 45100.5;
  return account;
}

// Gives each test its own folder tree and collects the messages the program would show, so a test
// can check for exactly one message or none. The database is not opened in SetUp, because several
// tests must first put a file in place.
class ReceiverDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = database_test::MakeTestFolder("database");
    dataFolder_ = (root_ / "Data").string() + "/";
    defDataFolder_ = (root_ / "DefData").string() + "/";
    file_ = root_ / "Data" / kDatabaseFileName;
    // The hook answers with mrOk at once, so no test waits for a person. It captures this fixture
    // and must be taken out before the fixture is gone, which TearDown does.
    foundation::SetAppMessageHook([this](const std::string& Msg, const std::string&, foundation::TMsgDlgType,
                                         const std::vector<foundation::TMsgDlgBtn>&,
                                         const std::vector<std::string>&) {
      messages_.push_back(Msg);
      return foundation::mrOk;
    });
  }
  void TearDown() override {
    foundation::SetAppMessageHook({});
    fs::remove_all(root_);
  }

  void Open(TReceiverDatabase& db) { db.OpenAllTables(dataFolder_, defDataFolder_); }

  // A file with the schema and the given accounts, closed again.
  void MakeFileWithAccounts(const std::vector<const THVXReceiverAccount*>& accounts) {
    TReceiverDatabase db;
    Open(db);
    // Rows go straight into the table without passing through the account list or the driver, so
    // they hold what the test set. The database object ends with this function, which lets RunSql
    // and a second open work on the file afterwards.
    for (const THVXReceiverAccount* account : accounts) InsertAccountRow(db.Connection(), *account);
  }

  fs::path root_, file_;
  std::string dataFolder_, defDataFolder_;
  std::vector<std::string> messages_;
};

TEST_F(ReceiverDatabaseTest, AFirstStartCreatesTheFileWithItsSchemaAndOpensItAgain) {
  // Leaves the install file in DefData; a successful first open has to remove it, as checked
  // below.
  std::ofstream(root_ / "DefData" / kInstallFileName) << "installed";
  {
    TReceiverDatabase db;
    Open(db);
    EXPECT_EQ(ModeOf(root_ / "Data"), 0700u);
    EXPECT_EQ(ModeOf(file_), 0600u);
    TSQLiteConnection& c = db.Connection();
    // WAL mode is stored in the file itself, while synchronous belongs to the connection, so both
    // are asked on the connection the database object opened.
    EXPECT_EQ(c.QueryText("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QueryInt(c, "PRAGMA synchronous"), 2);  // FULL
    EXPECT_EQ(StoredSchemaVersion(c), kDatabaseSchemaVersion);
    EXPECT_TRUE(SchemaIsCurrent(c));
    for (const char* index : {"idx_events_event_id", "idx_accounts_account_ID", "idx_users_operator_id",
                              "idx_users_user_name", "idx_profiles_ProfileId", "idx_PanelRecord_record"})
      EXPECT_EQ(QueryInt(c, std::string("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '") +
                                index + "'"),
                1)
          << index;
    EXPECT_FALSE(fs::exists(root_ / "DefData" / kInstallFileName));
    // The fixed-bytes columns take only their size.
    EXPECT_THROW(c.Execute("INSERT INTO accounts (account_ID, account_no, account_macaddress, account_profile, "
                           "account_key) VALUES (1, X'0102', X'001B9D102030', 0, zeroblob(32))"),
                 ESQLiteError);
    // Checked while the database is still open, because SQLite normally deletes the log when the
    // last connection closes. The log holds row contents too, so it needs the same narrow mode as
    // the file.
    EXPECT_EQ(ModeOf(fs::path(file_.string() + "-wal")), 0600u);
  }

  // The restart opens the same file: the built-in profiles are there once, each sent on.
  TReceiverDatabase db;
  Open(db);
  THVXReceiverProfileList profiles;
  std::vector<int> sent;
  const TDatabaseLoadResult loaded =
      db.LoadProfilesFromDB(profiles, [&](const THVXReceiverProfile& p) { sent.push_back(p.ProfileID()); });
  EXPECT_EQ(loaded.Loaded, 5);
  // A second start that inserted the built-in profiles again would show here as repeated ids, and
  // in the count as more than 5.
  EXPECT_EQ(sent, (std::vector<int>{0, 1, 2, 3, 4}));
  for (int i = 0; i < profiles.Count(); ++i) {
    // The expected values come from ResetToDefault for the same id, not from literals, so a
    // changed default needs no edit here. Index i can stand for profile i because the order 0 to 4
    // was checked above.
    THVXReceiverProfile expected;
    expected.SetProfileID(static_cast<uint8_t>(i));
    expected.ResetToDefault();
    const THVXReceiverProfile& p = *profiles.GetItem(i);
    EXPECT_EQ(p.ProfileType, spDefault);
    EXPECT_EQ(p.ProfileName(), expected.ProfileName());
    EXPECT_EQ(p.PollingInterval(), expected.PollingInterval());
    EXPECT_EQ(p.SupervisionTimeOut(), expected.SupervisionTimeOut());
    EXPECT_EQ(p.SupervisionTimeUnit(), expected.SupervisionTimeUnit());
    // Loading goes through the setters' fields but must not leave a profile marked as changed.
    EXPECT_FALSE(p.Changed());
  }
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(db.CloseAllTables());
  EXPECT_FALSE(db.IsOpen());
}

// Each makes the file; the start must stop with text 163 and leave it as it was.
struct BadFileCase {
  const char* name;
  // Called with the path of a file that does not exist yet, in a folder that does.
  void (*make)(const fs::path& file);
};

void MakeNotADatabase(const fs::path& file) {
  // sqlite3_open accepts such a file without complaint; the missing SQLite header is noticed when
  // the first page is read.
  std::ofstream(file, std::ios::binary) << std::string(8192, 'x');
}

// The 2 must stay above kDatabaseSchemaVersion. Once the program itself reaches version 2, this
// file and the one below need a higher number to count as newer.
void MakeNewerVersion(const fs::path& file) {
  RunSql(file, "CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (2);");
}

// A newer program's file with its write-ahead log still beside it.
void MakeNewerVersionWithItsLog(const fs::path& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Without this setting, closing the last connection would copy the log into the main file and
  // delete it. With it, the table and its version row stay in the log, so the version can be
  // learned only by taking the log into account.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; CREATE TABLE schema_version (version INTEGER NOT NULL); "
                         "INSERT INTO schema_version VALUES (2);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(fs::exists(file.string() + "-wal"));
}

void MakeDamagedPages(const fs::path& file) {
  std::string rows = "CREATE TABLE accounts (ItemId INTEGER PRIMARY KEY, data BLOB); CREATE INDEX i ON accounts (data);";
  // 200 rows of 100 random bytes, held once in the table and once in the index, come to about 40
  // KB, well over the four 4096-byte pages the damage needs.
  for (int i = 0; i < 200; ++i) rows += "INSERT INTO accounts (data) VALUES (randomblob(100));";
  RunSql(file, rows);
  // Page 3 onwards (an index and table page) overwritten with noise.
  std::string bytes = ReadFileBytes(file);
  ASSERT_GT(bytes.size(), 4 * 4096u);
  // Overwrites bytes 8192 to 16383, which are pages 3 and 4, and leaves page 1 with the header and
  // schema intact, so the file still looks like a database. Both pages begin at a multiple of 256,
  // so their first byte becomes 0, which is no valid b-tree page type.
  for (size_t i = 2 * 4096; i < 4 * 4096; ++i) bytes[i] = static_cast<char>(i * 31);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(ReceiverDatabaseTest, AFileThatIsNotASoundDatabaseOfAKnownVersionStopsTheStartUntouched) {
  const BadFileCase cases[] = {
      {"not a database", MakeNotADatabase},
      {"newer version", MakeNewerVersion},
      {"newer version with its log", MakeNewerVersionWithItsLog},
      {"damaged pages", MakeDamagedPages},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole folder goes, not just the file, so a log left by one case cannot sit beside the
    // next case's file.
    fs::remove_all(root_ / "Data");
    fs::create_directories(root_ / "Data");
    c.make(file_);
    ::chmod(file_.c_str(), 0644);
    const fs::path log = file_.string() + "-wal";
    // The state is recorded after the mode is set and before the open, so any later difference
    // comes from the refused start.
    const std::string before = ReadFileBytes(file_);
    const bool hadLog = fs::exists(log);
    const std::string logBefore = ReadFileBytes(log);
    messages_.clear();
    TReceiverDatabase db;
    EXPECT_THROW(Open(db), EDatabaseOpenError);
    EXPECT_FALSE(db.IsOpen());
    // Comparing the whole vector also proves that the message was shown exactly once.
    EXPECT_EQ(messages_, std::vector<std::string>{foundation::TranslateConst(kTextDatabaseProblem, kDatabaseProblemText)});
    EXPECT_EQ(ReadFileBytes(file_), before);
    // A successful open leaves 0600, so a start that tightened the mode before refusing the file
    // would be caught here.
    EXPECT_EQ(ModeOf(file_), 0644u);
    // Holds both ways: no log may appear beside a file that had none, and the newer version's log
    // may not be merged and deleted, as an ordinary SQLite open and close would do.
    EXPECT_EQ(fs::exists(log), hadLog);
    EXPECT_EQ(ReadFileBytes(log), logBefore);
  }
}

TEST_F(ReceiverDatabaseTest, TheOldestTablesGetEveryLaterColumnWithItsDefault) {
  const char* dataDir = std::getenv("HRVS_TEST_DATA");
  // Stops the test here when HRVS_TEST_DATA is not set, since building a path from a null pointer
  // is undefined.
  ASSERT_NE(dataDir, nullptr);
  fs::create_directories(root_ / "Data");
  RunSql(file_, ReadFileBytes(fs::path(dataDir) / "oldest_tables.sql"));

  TReceiverDatabase db;
  Open(db);
  TSQLiteConnection& c = db.Connection();
  EXPECT_TRUE(SchemaIsCurrent(c));
  EXPECT_EQ(QueryInt(c, "SELECT count(*) FROM sqlite_master WHERE name = 'idx_account_id'"), 0);
  EXPECT_EQ(QueryInt(c, "SELECT count(*) FROM profiles"), 5);
  // This and the next three checks read the defaults that the added columns gave to rows already
  // in the old tables.
  EXPECT_EQ(QueryInt(c, "SELECT account_panelipport FROM accounts WHERE ItemId = 1"), 10000);
  EXPECT_EQ(QueryInt(c, "SELECT account_lastsequenceno FROM accounts WHERE ItemId = 1"), 65535);
  EXPECT_EQ(QueryInt(c, "SELECT user_secretquestionID FROM users"), -1);
  EXPECT_EQ(QueryInt(c, "SELECT user_enabled FROM users"), 1);
  // A GUID in text form is 38 characters: 32 hex digits, 4 hyphens and 2 braces. DISTINCT shows
  // that each of the three events got its own and not one shared default.
  EXPECT_EQ(QueryInt(c, "SELECT count(DISTINCT event_GUID) FROM events WHERE length(event_GUID) = 38"), 3);

  // The upgraded rows load: the recycled account is listed and not sent to the driver.
  THVXReceiverProfileList profiles;
  // Profiles are loaded before accounts because LoadAccountsFromDB takes the profile list and
  // counts its accounts there.
  db.LoadProfilesFromDB(profiles, {});
  THVXReceiverAccountList accounts;
  std::vector<int32_t> registered;
  const TDatabaseLoadResult loaded = db.LoadAccountsFromDB(
      accounts, profiles, [&](const THVXReceiverAccount& a) { registered.push_back(a.AccountID()); });
  EXPECT_EQ(loaded.Loaded, 2);
  EXPECT_EQ(registered, std::vector<int32_t>{1});
  ASSERT_EQ(accounts.Count(), 2);
  EXPECT_EQ(accounts.GetItem(0)->AccountModuleInfo().Bytes().substr(0, 9), "IP module");
  EXPECT_EQ(accounts.GetItem(1)->AccountStatus, tasDeleted);
  THVXReceiverEventList events;
  EXPECT_EQ(db.LoadEventsFromDB(events, 50000).Loaded, 3);

  // Opened again, nothing is left to add.
  db.CloseAllTables();
  // The lambda closes its database before the third open. An upgrade that filled GUIDs again on a
  // later start would make the two lists differ.
  const std::string guids = [&] {
    TReceiverDatabase again;
    Open(again);
    return *again.Connection().QueryText("SELECT group_concat(event_GUID) FROM events");
  }();
  TReceiverDatabase third;
  Open(third);
  EXPECT_EQ(*third.Connection().QueryText("SELECT group_concat(event_GUID) FROM events"), guids);
}

TEST_F(ReceiverDatabaseTest, AccountsLoadIntoTheListAndTheDriverPastRowsThatCannotBeRead) {
  auto ip = SampleAccount(1, tartIP, tasActive);
  auto sms = SampleAccount(2, tartSMS, tasActive);
  auto recycled = SampleAccount(3, tartIP, tasDeleted);
  auto damagedMAC = SampleAccount(4, tartIP, tasActive);
  auto damagedGUID = SampleAccount(5, tartIP, tasActive);
  auto noGUID = SampleAccount(6, tartIP, tasActive);
  // A null GUID stands for an account that was stored without one; loading has to supply it.
  noGUID->AccountGUID = platform::Guid{};
  auto last = SampleAccount(7, tartIP, tasNotResponding);
  MakeFileWithAccounts({ip.get(), sms.get(), recycled.get(), damagedMAC.get(), damagedGUID.get(), noGUID.get(),
                        last.get()});
  // Rows written by another tool: a MAC of five bytes, a panel GUID that is no GUID.
  RunSql(file_,
         "PRAGMA ignore_check_constraints = ON;"
         "UPDATE accounts SET account_macaddress = X'0102030405' WHERE account_ID = 4;"
         "UPDATE accounts SET account_panelGUID = 'not a GUID' WHERE account_ID = 5;");
  // Read through an open of the database, so whatever opening changes is already included and the
  // comparison at the end covers the loading. Row 4 contributes its five-byte MAC 0102030405, row
  // 5 the text that is no GUID.
  const std::string damagedRows = [&] {
    TReceiverDatabase peek;
    Open(peek);
    return *peek.Connection().QueryText(
        "SELECT group_concat(hex(account_macaddress) || account_panelGUID) FROM accounts WHERE account_ID IN (4, 5)");
  }();

  TReceiverDatabase db;
  Open(db);
  THVXReceiverProfileList profiles;
  db.LoadProfilesFromDB(profiles, {});
  THVXReceiverAccountList accounts;
  std::vector<int32_t> ipInserted, smsInserted;
  const TDatabaseLoadResult loaded =
      db.LoadAccountsFromDB(accounts, profiles, [&](const THVXReceiverAccount& account) {
        RegisterAccountInDriver(
            account,
            [&](const TRegisteredAccountEx* r) {
              ipInserted.push_back(r->RegisteredAccount.AccountID);
              return 0;
            },
            [&](const TRegisteredAccountEx* r) {
              smsInserted.push_back(r->RegisteredAccount.AccountID);
              return 0;
            });
      });

  // Seven rows were stored: two are damaged and skipped, five load. Of those five, the recycled
  // account 3 is listed but not registered, which leaves 1, 6 and 7 for IP and 2 for SMS.
  EXPECT_EQ(loaded.Loaded, 5);
  EXPECT_EQ(loaded.Skipped, 2);
  // The accounts after the damaged rows still reach the driver.
  EXPECT_EQ(ipInserted, (std::vector<int32_t>{1, 6, 7}));
  EXPECT_EQ(smsInserted, std::vector<int32_t>{2});
  ASSERT_EQ(accounts.Count(), 5);
  std::vector<int32_t> listed;
  for (int i = 0; i < accounts.Count(); ++i) listed.push_back(accounts.GetItem(i)->AccountID());
  EXPECT_EQ(listed, (std::vector<int32_t>{1, 2, 3, 6, 7}));
  // The sample accounts use profile 1, and the recycled one counts towards it as well.
  EXPECT_EQ(profiles.GetItem(1)->AccountsCount, 5);

  const THVXReceiverAccount& a = *accounts.GetAccount(1);
  // Stored as active but loaded as unknown, since a state from before the restart says nothing
  // about the panel now. Account 7, stored as not responding, is treated alike; deleted is kept.
  EXPECT_EQ(a.AccountStatus, tasUnknown);
  EXPECT_EQ(a.AccountKey().Bytes(), ip->AccountKey().Bytes());
  EXPECT_EQ(a.AccountMACAddress().Bytes(), ip->AccountMACAddress().Bytes());
  EXPECT_EQ(a.AccountNo().Bytes(), ip->AccountNo().Bytes());
  EXPECT_EQ(a.AccountPanelSerialNo().Bytes().substr(0, 4), ip->AccountPanelSerialNo().Bytes());
  EXPECT_EQ(a.AccountGUID, ip->AccountGUID);
  EXPECT_EQ(a.AccountLabel(), "Account 1");
  EXPECT_EQ(a.PanelIPPort(), 10001);
  EXPECT_EQ(a.AccountLastSequenceNo, 101);
  EXPECT_FALSE(a.Changed());
  EXPECT_EQ(accounts.GetAccount(7)->AccountStatus, tasUnknown);
  EXPECT_EQ(accounts.GetAccount(3)->AccountStatus, tasDeleted);
  // An exact comparison works because 45100.5 has an exact binary form and SQLite stores a REAL as
  // an 8-byte double.
  EXPECT_EQ(accounts.GetAccount(3)->AccountDeletionDate, 45100.5);

  // The account without a panel GUID got one, also in its row; the damaged rows are as they were.
  const platform::Guid given = accounts.GetAccount(6)->AccountGUID;
  EXPECT_FALSE(platform::IsNullGuid(given));
  // The new GUID must be in the row too, or the next start would hand out a different one.
  EXPECT_EQ(db.Connection().QueryText("SELECT account_panelGUID FROM accounts WHERE account_ID = 6"),
            platform::GuidToString(given));
  EXPECT_EQ(*db.Connection().QueryText("SELECT group_concat(hex(account_macaddress) || account_panelGUID) FROM "
                                       "accounts WHERE account_ID IN (4, 5)"),
            damagedRows);
}

// Panel IP passwords lie enciphered in the file; clear ones an older build wrote are
// enciphered when the file is opened, and nothing of them is left in its bytes.
TEST_F(ReceiverDatabaseTest, PanelIPPasswordsAreEncipheredAtRestAndOlderClearOnesAtOpening) {
  auto sealed = SampleAccount(1, tartIP, tasActive);
  sealed->SetPanelIPPassword("pan3l-pw");
  auto older = SampleAccount(2, tartIP, tasActive);
  auto none = SampleAccount(3, tartIP, tasActive);
  MakeFileWithAccounts({sealed.get(), older.get(), none.get()});
  EXPECT_EQ(ReadFileBytes(file_).find("pan3l-pw"), std::string::npos);
  RunSql(file_, "UPDATE accounts SET account_panelippassword = 'older-pw' WHERE account_ID = 2;");
  // Proves that the byte search does find a clear password in this file, which gives the later
  // searches for it their meaning.
  ASSERT_NE(ReadFileBytes(file_).find("older-pw"), std::string::npos);
  {
    TReceiverDatabase db;
    Open(db);
    // Account 3 has no password and is expected as a blob too. With the same type wanted for each
    // row, the order in which group_concat joins them does not matter.
    EXPECT_EQ(db.Connection().QueryText("SELECT group_concat(typeof(account_panelippassword), ',') FROM accounts "
                                        "ORDER BY account_ID"),
              "blob,blob,blob");
    THVXReceiverProfileList profiles;
    db.LoadProfilesFromDB(profiles, {});
    THVXReceiverAccountList accounts;
    db.LoadAccountsFromDB(accounts, profiles, {});
    ASSERT_EQ(accounts.Count(), 3);
    EXPECT_EQ(accounts.GetAccount(1)->PanelIPPassword(), "pan3l-pw");
    EXPECT_EQ(accounts.GetAccount(2)->PanelIPPassword(), "older-pw");
    EXPECT_EQ(accounts.GetAccount(3)->PanelIPPassword(), "");
  }
  // Read after the block has closed the database, so the log has been merged and the main file
  // holds the final pages.
  const std::string bytes = ReadFileBytes(file_);
  EXPECT_EQ(bytes.find("pan3l-pw"), std::string::npos);
  EXPECT_EQ(bytes.find("older-pw"), std::string::npos);
  // Without the installation key the passwords are lost, never shown in another form.
  fs::remove(root_ / "Data" / "HVXReceiverSettings.key");
  TReceiverDatabase db;
  Open(db);
  THVXReceiverProfileList profiles;
  db.LoadProfilesFromDB(profiles, {});
  THVXReceiverAccountList accounts;
  db.LoadAccountsFromDB(accounts, profiles, {});
  // Losing the key costs the passwords but not the accounts: the three still load.
  ASSERT_EQ(accounts.Count(), 3);
  EXPECT_EQ(accounts.GetAccount(1)->PanelIPPassword(), "");
}

TEST_F(ReceiverDatabaseTest, TheNewestEventsLoadOldestFirstUpToTheBufferedMaximum) {
  {
    TReceiverDatabase db;
    Open(db);
    // Writes events 101 to 110 in rising order. Only the last is waiting with tesCMSDown and only
    // the ninth carries the receiver's own name, so a limit of 3 takes in both special cases and
    // one ordinary event, 108.
    for (int i = 1; i <= 10; ++i) {
      THVXReceiverEvent event;
      event.EventId = 100 + i;
      event.EventAccountId = 1;
      event.EventDateTime = 45000 + i;
      event.EventStatus = i == 10 ? tesCMSDown : tesACKed;
      foundation::TMemoryStream raw(Bytes({0x24, 0x68, 0x18, 0x11, 0x31, 0x01, 0x01, 0x56}));
      event.SetEventRawData(&raw);
      // Rows of older versions carry no type: the receiver's own name marks its own events.
      event.EventType = etUnknown;
      event.ReceivedFrom = i == 9 ? "HRVS-7" : "WAN 1";
      InsertEventRow(db.Connection(), event);
    }
  }
  TReceiverDatabase db;
  Open(db);
  int reinsertions = 0;
  // Adds up the sizes of the lists handed over. The expected 3 is the full loaded list, although
  // just one of its events is tesCMSDown.
  db.ReinsertCMSDownEvents = [&](THVXReceiverEventList& events) { reinsertions += events.Count(); };
  THVXReceiverEventList events;
  EXPECT_EQ(db.LoadEventsFromDB(events, 3).Loaded, 3);
  ASSERT_EQ(events.Count(), 3);
  EXPECT_EQ(events.Item(0)->EventId, 108);
  EXPECT_EQ(events.Item(2)->EventId, 110);
  EXPECT_EQ(events.Item(2)->EventStatus, tesCMSDown);
  EXPECT_EQ(events.Item(0)->EventType, etAccountEvent);
  EXPECT_EQ(events.Item(1)->EventType, etInternalEvent);
  EXPECT_EQ(reinsertions, 3);

  // Parses the same raw bytes separately, so equal code and zone show that loading also parsed the
  // event and did not merely copy its bytes.
  THVXReceiverEvent expected;
  foundation::TMemoryStream raw(Bytes({0x24, 0x68, 0x18, 0x11, 0x31, 0x01, 0x01, 0x56}));
  expected.SetEventRawData(&raw);
  expected.ParseEvent();
  EXPECT_EQ(events.Item(0)->EventRecord.EventCode, expected.EventRecord.EventCode);
  EXPECT_EQ(events.Item(0)->EventRecord.ZoneUser, expected.EventRecord.ZoneUser);
  // Eight bytes were set, but the raw data comes back at the column's fixed size of 32.
  EXPECT_EQ(events.Item(0)->EventRawData().Size(), 32);

  // A limit below 1 loads nothing (SQLite would read a negative one as none at all).
  for (int32_t limit : {0, -1}) {
    EXPECT_EQ(db.LoadEventsFromDB(events, limit).Loaded, 0);
    // The list still held three events from the load above, so a refused limit must also empty it.
    EXPECT_EQ(events.Count(), 0);
  }
  EXPECT_EQ(db.LoadEventsFromDB(events, 50000).Loaded, 10);
}

TEST_F(ReceiverDatabaseTest, PanelEventTablesAreNamedByTheirGUIDAndGetMissingColumns) {
  TReceiverDatabase db;
  Open(db);
  TSQLiteConnection& c = db.Connection();
  const platform::Guid panel = platform::CreateGuid();
  const std::string name = PanelEventTableName(panel);
  EXPECT_EQ(name, "PanelEvents_" + platform::GuidToString(panel));
  // An older table of the panel with its first columns only.
  c.Execute("CREATE TABLE " + QuoteIdentifier(name) + " (EventID INTEGER PRIMARY KEY AUTOINCREMENT, EventName TEXT)");
  UpgradePanelEventTable(c, panel);
  for (const TColumnDef& column : PanelEventTableDef().Columns) EXPECT_TRUE(c.HasColumn(name, column.Name));
  // The table already exists here, so the call has to accept that and still bring the six indexes.
  CreatePanelEventTable(c, panel);
  EXPECT_EQ(QueryInt(c, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + name + "'"), 6);

  // An emptied table counts from 1 again.
  c.Execute("INSERT INTO events (event_id, event_account_id, event_format_id, event_datetime, event_raw_data, "
            "event_status) VALUES (1, 1, 0, 1, zeroblob(32), 0)");
  c.Execute("DELETE FROM events");
  // Entry 2 of ReceiverTables has to be the events table, the one just emptied; a changed order
  // there breaks this test.
  ResetAutoIncrementWhenEmpty(c, ReceiverTables()[2]);
  c.Execute("INSERT INTO events (event_id, event_account_id, event_format_id, event_datetime, event_raw_data, "
            "event_status) VALUES (1, 1, 0, 1, zeroblob(32), 0)");
  // SQLite remembers the highest AUTOINCREMENT value in sqlite_sequence even after a DELETE, so
  // without the reset this row would get 2.
  EXPECT_EQ(QueryInt(c, "SELECT ItemId FROM events"), 1);
}

}  // namespace receiver_database_test
