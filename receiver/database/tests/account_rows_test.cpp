// Table accounts through TAccountTable on a real file: rows found by ItemId once known,
// the recycle bin's deletion date, a status write that brings back a missing row, the purge
// in one transaction, and the operator's count of new accounts.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/guid.h"
#include "receiver/database/account_rows.h"
#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/database/tests/database_test_folder.h"

namespace account_rows_test {

using namespace receiver;
namespace fs = std::filesystem;

// Writes accounts through the table object and checks the outcome with plain SQL on the same
// connection, so that a wrong read in the table code cannot hide a wrong write. The builder makes
// a filled account in memory, the first save gives it an ItemID, and the later saves, purges and
// counts work from that number. Count turns a one-value query into a number and gives -1 when
// there is no text, which keeps a missing value apart from a count of zero. The expected counts
// rely on the accounts table being empty when a test starts.
int64_t Count(TSQLiteConnection& db, const std::string& sql) {
  const auto text = db.QueryText(sql);
  return text && !text->empty() ? std::stoll(*text) : -1;
}

// The id also becomes the last byte of the MAC address and fills the 32 key bytes, so accounts
// with different small ids differ there too. The account number is the same four bytes for every
// account.
std::unique_ptr<THVXReceiverAccount> Account(int32_t id, TAccountStatus status) {
  auto account = std::make_unique<THVXReceiverAccount>();
  account->SetAccountID(id);
  // The braced list makes a string of six bytes, the leading zero included; a plain literal would
  // end at that zero.
  const std::string mac = {0x00, 0x1B, 0x2C, 0x3D, 0x4E, static_cast<char>(id)};
  foundation::TMemoryStream macStream(mac);
  account->SetAccountMACAddress(&macStream);
  foundation::TMemoryStream number(std::string("\x12\x34\x56\x78", 4));
  account->SetAccountNo(&number);
  foundation::TMemoryStream key(std::string(32, static_cast<char>(id)));
  account->SetAccountKey(&key);
  account->SetAccountRegistrationType(tartIP);
  account->AccountProfile = 1;
  account->AccountStatus = status;
  account->AccountGUID = platform::CreateGuid();
  if (status == tasDeleted) account->AccountDeletionDate = 46001.25;
  return account;
}

class AccountRows : public database_test::TOpenDatabaseTest {
 protected:
  AccountRows() : TOpenDatabaseTest("account_rows") {}
  double DeletionDate(int32_t itemId) {
    TSQLiteStatement s = c().Prepare("SELECT account_deletiondate FROM accounts WHERE ItemId = ?1");
    s.Bind(1, static_cast<int64_t>(itemId));
    // -1 stands for a missing row, so it cannot be mistaken for the 0 of a cleared date.
    return s.Step() ? s.Real(0) : -1;
  }

  // Constructed before SetUp opens the database, so it is handed a connection that gets its file
  // later. The base class owns db_, which therefore outlives this object.
  TAccountTable table_{db_.Connection()};
};

TEST_F(AccountRows, ARowIsFoundByItsItemIdOnceTheAccountHasOne) {
  auto a = Account(6, tasActive);
  table_.SaveAccount(*a);
  ASSERT_GT(a->ItemID, 0);
  EXPECT_FALSE(a->Changed());
  // The account's id changes (the driver handed it another): the same row is rewritten.
  a->SetAccountID(9);
  table_.SaveAccount(*a);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM accounts"), 1);
  EXPECT_EQ(Count(c(), "SELECT account_ID FROM accounts"), 9);
  EXPECT_TRUE(table_.UpdateAccountID(*a, 12));
  EXPECT_EQ(Count(c(), "SELECT account_ID FROM accounts"), 12);
  // Two rows never share an account id.
  auto other = Account(12, tasActive);
  // This insert bypasses SaveAccount. The stored row has held id 12 since the update above, so a
  // second row with 12 raises an error and the count stays at 1.
  EXPECT_THROW(InsertAccountRow(c(), *other), ESQLiteError);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM accounts"), 1);
}

TEST_F(AccountRows, ASaveClearsTheDeletionDateOnlyOutsideTheRecycleBin) {
  const struct {
    TAccountStatus status;
    bool kept;
  } cases[] = {{tasDeleted, true}, {tasActive, false}, {tasUnknown, false}};
  int32_t id = 1;
  for (const auto& k : cases) {
    auto a = Account(id++, k.status);
    // The builder dates just the deleted account. Without this line the other two cases would
    // start with no date, and finding 0 in their rows would prove nothing.
    a->AccountDeletionDate = 46001.25;
    table_.SaveAccount(*a);
    table_.SaveAccount(*a);  // a second save edits the row
    EXPECT_EQ(DeletionDate(a->ItemID), k.kept ? 46001.25 : 0.0) << k.status;
  }
}

TEST_F(AccountRows, AStatusWriteBringsBackAMissingRowAndOtherwiseWritesOnlyTheStatusFields) {
  auto a = Account(3, tasActive);
  a->SetAccountLabel("first");
  table_.UpdateAccountStatus(*a);  // never written before
  ASSERT_GT(a->ItemID, 0);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM accounts WHERE account_ID = 3"), 1);
  // The new label is set in memory beside the status and polling time. The row must still say
  // "first" afterwards, which shows that the status write leaves other columns alone.
  a->SetAccountLabel("second");
  a->AccountStatus = tasNotResponding;
  a->AccountLastPollingTime = 46002.5;
  table_.UpdateAccountStatus(*a);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM accounts"), 1);
  EXPECT_EQ(Count(c(), "SELECT account_status FROM accounts"), tasNotResponding);
  EXPECT_EQ(c().QueryText("SELECT account_lastpollingtime FROM accounts"), "46002.5");
  EXPECT_EQ(c().QueryText("SELECT account_label FROM accounts"), "first");
}

TEST_F(AccountRows, APurgeRemovesRowPanelRecordsAndPanelTableTogetherOrNothing) {
  auto a = Account(4, tasDeleted);
  auto kept = Account(5, tasActive);
  table_.SaveAccount(*a);
  table_.SaveAccount(*kept);
  CreatePanelEventTable(c(), a->AccountGUID);
  // Panel records point to their account through its ItemID, not its account id. Two go to the
  // purged account and one to the kept one, hence 3 before the purge and 1 after it.
  const std::string records = "INSERT INTO PanelRecord (FK_PanelItemNo, RecordType, RecordNo) VALUES ";
  c().Execute(records + "(" + std::to_string(a->ItemID) + ", 1, 1), (" + std::to_string(a->ItemID) + ", 1, 2), (" +
              std::to_string(kept->ItemID) + ", 1, 1)");
  const std::string panelTable = PanelEventTableName(a->AccountGUID);

  // A failure part-way (the panel records cannot go) leaves everything as it was.
  c().Execute("CREATE TRIGGER refuse BEFORE DELETE ON PanelRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // RAISE(ABORT) undoes just the statement that hit the trigger. The account row and the panel
  // table are still there because the purge's own transaction is rolled back.
  EXPECT_THROW(table_.PurgeAccount(*a, true), ESQLiteError);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM accounts"), 2);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM PanelRecord"), 3);
  EXPECT_TRUE(c().TableExists(panelTable));

  c().Execute("DROP TRIGGER refuse");
  table_.PurgeAccount(*a, true);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM accounts"), 1);
  EXPECT_EQ(Count(c(), "SELECT account_ID FROM accounts"), 5);
  EXPECT_EQ(Count(c(), "SELECT count(*) FROM PanelRecord"), 1);
  EXPECT_FALSE(c().TableExists(panelTable));
}

TEST_F(AccountRows, NewAccountsAreCountedFromTheLastAssignedItemId) {
  auto a = Account(1, tasActive), b = Account(2, tasActive), d = Account(3, tasActive);
  table_.SaveAccount(*a);
  table_.SaveAccount(*b);
  table_.SaveAccount(*d);
  EXPECT_EQ(table_.GetHigherAccountCount(a->ItemID), 2);
  EXPECT_EQ(table_.GetHigherAccountCount(d->ItemID), 0);
  // The last one handed out, also after its row is gone.
  table_.PurgeAccount(*d, false);
  // The highest row left is now b's, so this number cannot come from the rows that remain.
  EXPECT_EQ(table_.LastAssignedItemID(), d->ItemID);
  c().Execute("INSERT INTO users (operator_id, user_name, user_password) VALUES (7, 'x', 'y')");
  EXPECT_EQ(table_.GetLastAccountItemID(7), 0);
  // The call passes no item id: the table stores the last assigned one itself, which is d's even
  // though its row was purged. Before this call operator 7 reads 0, as does operator 8, who has no
  // row.
  table_.UpdateAccountAccess(7, 46003.0);
  EXPECT_EQ(table_.GetLastAccountItemID(7), d->ItemID);
  EXPECT_EQ(table_.GetLastAccountItemID(8), 0);
}

}  // namespace account_rows_test
