/*
 * Reads and writes the rows of the accounts table, plus the PanelRecord rows, panel event tables
 * and users columns that go with them. The writes that target an account's row begin a
 * transaction, look the row up through FindRow inside it, and then update, insert or delete. Full
 * rows go through WriteAccountRow, while the narrower updates name their own columns. The last
 * assigned ItemId is the link to the users table: UpdateAccountAccess stores it for an operator,
 * and a later count of higher ItemIds tells how many accounts came after it.
 */
#include "receiver/database/account_rows.h"

#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"

namespace receiver {

namespace {

// The bin keeps its deletion date; every other save clears it.
platform::DateTime StoredDeletionDate(const THVXReceiverAccount& account) {
  return account.AccountStatus == tasDeleted ? account.AccountDeletionDate : 0.0;
}

}  // namespace

// An ItemID that matches no row does not end the search: the lookup goes on by account_ID. Where
// several rows share an account_ID, the lowest ItemId wins, so repeated calls settle on the same
// row.
int64_t TAccountTable::FindRow(const THVXReceiverAccount& Account) {
  if (Account.ItemID > 0) {
    TSQLiteStatement s = FDb.Prepare("SELECT ItemId FROM accounts WHERE ItemId = ?1");
    s.Bind(1, static_cast<int64_t>(Account.ItemID));
    if (s.Step()) return s.Int(0);
  }
  TSQLiteStatement s = FDb.Prepare("SELECT ItemId FROM accounts WHERE account_ID = ?1 ORDER BY ItemId LIMIT 1");
  s.Bind(1, static_cast<int64_t>(Account.AccountID()));
  return s.Step() ? s.Int(0) : 0;
}

void TAccountTable::SaveAccount(THVXReceiverAccount& Account) { SaveAccounts({&Account}); }

// The pointers must not be null. Because each lookup runs after the previous write on the same
// connection, a second entry without an ItemID but with the same account_ID finds the row just
// inserted and updates it instead of adding another.
void TAccountTable::SaveAccounts(const std::vector<THVXReceiverAccount*>& Accounts) {
  std::vector<int64_t> itemIds;
  itemIds.reserve(Accounts.size());
  TSQLiteTransaction transaction(FDb);
  for (THVXReceiverAccount* account : Accounts) {
    const int64_t row = FindRow(*account);
    // The counter has to be reset before the insert, since the insert is what draws the next
    // ItemId.
    if (row == 0) ResetAutoIncrementWhenEmpty(FDb, ReceiverTable("accounts"));
    itemIds.push_back(WriteAccountRow(FDb, *account, row, StoredDeletionDate(*account)));
  }
  transaction.Commit();
  // Item ids wait in a separate list until the commit has succeeded; assigning them inside the
  // loop above would leave accounts pointing at rows that a rollback removed.
  for (size_t i = 0; i < Accounts.size(); ++i) {
    Accounts[i]->ItemID = static_cast<int32_t>(itemIds[i]);
    Accounts[i]->SetChanged(false);
  }
}

bool TAccountTable::UpdateAccountID(const THVXReceiverAccount& Account, int32_t NewID) {
  TSQLiteTransaction transaction(FDb);
  const int64_t row = FindRow(Account);
  if (row == 0) return false;
  TSQLiteStatement s = FDb.Prepare("UPDATE accounts SET account_ID = ?1 WHERE ItemId = ?2");
  s.Bind(1, static_cast<int64_t>(NewID)).Bind(2, row);
  s.Run();
  transaction.Commit();
  return true;
}

void TAccountTable::UpdateAccountStatus(THVXReceiverAccount& Account) {
  TSQLiteTransaction transaction(FDb);
  const int64_t row = FindRow(Account);
  if (row == 0) {
    // A row that could not be written at registration is written now.
    ResetAutoIncrementWhenEmpty(FDb, ReceiverTable("accounts"));
    Account.ItemID = static_cast<int32_t>(WriteAccountRow(FDb, Account, 0, StoredDeletionDate(Account)));
  } else {
    // Only an account registered by IP has its polling address written here; for other types the
    // stored address stays untouched. Both statements keep the row at ?12, so one Bind serves
    // either, and the shorter text simply has no ?11.
    const bool ip = Account.AccountRegistrationType() == tartIP;
    TSQLiteStatement s = FDb.Prepare(
        ip ? "UPDATE accounts SET account_profile = ?1, account_module = ?2, account_panel = ?3, "
             "account_status = ?4, account_lastpollingtime = ?5, account_lastPhoneNo = ?6, "
             "account_panelversion = ?7, account_moduleversion = ?8, account_lastsequenceno = ?9, "
             "account_lasteventno = ?10, account_lastpollingIPaddress = ?11 WHERE ItemId = ?12"
           : "UPDATE accounts SET account_profile = ?1, account_module = ?2, account_panel = ?3, "
             "account_status = ?4, account_lastpollingtime = ?5, account_lastPhoneNo = ?6, "
             "account_panelversion = ?7, account_moduleversion = ?8, account_lastsequenceno = ?9, "
             "account_lasteventno = ?10 WHERE ItemId = ?12");
    s.Bind(1, static_cast<int64_t>(Account.AccountProfile));
    // An empty stream is bound as NULL, so a status update with no module or panel info erases
    // what the row held before.
    BindFixed(s, 2, Account.AccountModuleInfo(), 16, false);
    BindFixed(s, 3, Account.AccountPanelInfo(), 16, false);
    s.Bind(4, static_cast<int64_t>(Account.AccountStatus))
        .Bind(5, Account.AccountLastPollingTime > 0 ? Account.AccountLastPollingTime : 0.0)
        .BindText(6, Account.AccountLastPhoneNumber())
        .BindText(7, Account.AccountPanelVersion)
        .BindText(8, Account.AccountModuleVersion)
        .Bind(9, static_cast<int64_t>(Account.AccountLastSequenceNo))
        .Bind(10, static_cast<int64_t>(Account.AccountLastEventNo));
    if (ip) BindFixed(s, 11, Account.AccountLastIPAddress(), 6, false);
    s.Bind(12, row);
    s.Run();
  }
  transaction.Commit();
  Account.SetChanged(false);
}

// The deletion date is written exactly as the account carries it, without the clearing that
// StoredDeletionDate does on a save. A caller that takes an account out of the bin must zero the
// date itself if the row is to lose it.
bool TAccountTable::WriteRecycleState(const THVXReceiverAccount& Account) {
  TSQLiteTransaction transaction(FDb);
  const int64_t row = FindRow(Account);
  if (row == 0) return false;
  TSQLiteStatement s =
      FDb.Prepare("UPDATE accounts SET account_status = ?1, account_deletiondate = ?2 WHERE ItemId = ?3");
  s.Bind(1, static_cast<int64_t>(Account.AccountStatus)).Bind(2, Account.AccountDeletionDate).Bind(3, row);
  s.Run();
  transaction.Commit();
  return true;
}

void TAccountTable::PurgeAccount(const THVXReceiverAccount& Account, bool DropPanelTable) {
  TSQLiteTransaction transaction(FDb);
  const int64_t row = FindRow(Account);
  if (row != 0) {
    TSQLiteStatement s = FDb.Prepare("DELETE FROM accounts WHERE ItemId = ?1");
    s.Bind(1, row);
    s.Run();
  }
  // These rows are tied to the ItemID held by the account, not to the row found above, so they are
  // removed even when the accounts row is already gone.
  TSQLiteStatement records = FDb.Prepare("DELETE FROM PanelRecord WHERE FK_PanelItemNo = ?1");
  records.Bind(1, static_cast<int64_t>(Account.ItemID));
  records.Run();
  // A null GUID names no panel table, so there is nothing to drop. SQLite can roll back a DROP
  // TABLE, which lets it share the transaction with the deletes. The name is quoted into the text
  // because a table name cannot be a bound parameter.
  if (DropPanelTable && !platform::IsNullGuid(Account.AccountGUID))
    FDb.Execute("DROP TABLE IF EXISTS " + QuoteIdentifier(PanelEventTableName(Account.AccountGUID)));
  transaction.Commit();
}

// With ItemIds 3, 5 and 9 in the table, an argument of 4 gives 2. Rows whose account_ID is NULL
// are not counted.
int32_t TAccountTable::GetHigherAccountCount(int32_t ItemId) {
  TSQLiteStatement s = FDb.Prepare("SELECT count(account_ID) FROM accounts WHERE ItemId > ?1");
  s.Bind(1, static_cast<int64_t>(ItemId));
  return s.Step() ? static_cast<int32_t>(s.Int(0)) : 0;
}

int64_t TAccountTable::LastAssignedItemID() {
  // SQLite creates sqlite_sequence only with the first AUTOINCREMENT table, and preparing a query
  // on a missing table fails.
  if (!FDb.TableExists("sqlite_sequence")) return 0;
  TSQLiteStatement s = FDb.Prepare("SELECT seq FROM sqlite_sequence WHERE name = 'accounts'");
  return s.Step() ? s.Int(0) : 0;
}

int32_t TAccountTable::GetLastAccountItemID(int32_t OperatorID) {
  TSQLiteStatement s = FDb.Prepare("SELECT user_lastaccountItemID FROM users WHERE operator_id = ?1 LIMIT 1");
  s.Bind(1, static_cast<int64_t>(OperatorID));
  return s.Step() && !s.IsNull(0) ? static_cast<int32_t>(s.Int(0)) : 0;
}

void TAccountTable::UpdateAccountAccess(int32_t OperatorID, platform::DateTime Now) {
  TSQLiteTransaction transaction(FDb);
  TSQLiteStatement s = FDb.Prepare(
      "UPDATE users SET user_lastaccountItemID = ?1, user_lastaccountaccess = ?2 WHERE operator_id = ?3");
  // If 40 is stored here and accounts 41 and 42 are added later, GetHigherAccountCount(40) gives
  // 2. An unknown operator matches no row and nothing is stored.
  s.Bind(1, LastAssignedItemID()).Bind(2, Now).Bind(3, static_cast<int64_t>(OperatorID));
  s.Run();
  transaction.Commit();
}

}  // namespace receiver
