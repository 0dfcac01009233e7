// TAccountTable: the receiver's accounts in table accounts. Each write is one transaction.
// A row is found by its ItemId once the account has one (account ids are handed out by the
// driver and may come back), else by account_ID.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_accounts.h"

namespace receiver {

class TAccountTable {
 public:
  explicit TAccountTable(TSQLiteConnection& Db) : FDb(Db) {}
  TSQLiteConnection& Connection() const { return FDb; }

  // Edits the account's row or inserts one (an emptied table counts from 1 again); the
  // account takes the row's ItemId and is no longer changed. The deletion date is cleared
  // unless the account is in the recycle bin. A failure rolls back and passes on.
  void SaveAccount(THVXReceiverAccount& Account);
  // SaveAccount for each, all in one transaction: every row is written or none (a failure
  // rolls back, leaves the accounts' item ids and changed flags as they were and passes on).
  void SaveAccounts(const std::vector<THVXReceiverAccount*>& Accounts);
  // account_ID of the account's row := NewID; false when it has no row.
  bool UpdateAccountID(const THVXReceiverAccount& Account, int32_t NewID);
  // The status fields of the account's row; an account without a row gets its whole row.
  void UpdateAccountStatus(THVXReceiverAccount& Account);
  // account_status and account_deletiondate from the account; false when it has no row.
  bool WriteRecycleState(const THVXReceiverAccount& Account);
  // In one transaction: the account's row, the panel's PanelRecord rows and its panel-event
  // table (when DropPanelTable is true). A failure rolls back and passes on.
  void PurgeAccount(const THVXReceiverAccount& Account, bool DropPanelTable);
  // Rows whose ItemId is above ItemId.
  int32_t GetHigherAccountCount(int32_t ItemId);
  // The last ItemId the table handed out (0 when none).
  int64_t LastAssignedItemID();
  // user_lastaccountItemID of the operator's users row; 0 without a row.
  int32_t GetLastAccountItemID(int32_t OperatorID);
  // On the operator's users row: the last ItemId handed out and the time of this look.
  void UpdateAccountAccess(int32_t OperatorID, platform::DateTime Now);

 private:
  // The account's row: by ItemId when it has one, else by account_ID; 0 when none.
  int64_t FindRow(const THVXReceiverAccount& Account);
  TSQLiteConnection& FDb;
};

}  // namespace receiver
