// Rows written from the receiver's objects: the built-in profiles of a new file, and the
// accounts and events that tests and benchmarks put in. Every value is bound; a fixed-bytes
// column gets exactly its size (zero-padded or cut), an empty optional stream gets NULL.
#pragma once

#include <cstdint>

#include "receiver/database/operator_secrets.h"
#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_profiles.h"

namespace receiver {

// Exactly `size` bytes of the stream from its start (zero-padded or cut); NULL for an empty
// stream that is not required.
void BindFixed(TSQLiteStatement& statement, int index, const foundation::TMemoryStream& stream, size_t size,
               bool required);

// Each returns the row's ItemId.
int64_t InsertProfileRow(TSQLiteConnection& Db, const THVXReceiverProfile& Profile);
// Writes every column of the profile: inserts a row (ItemId 0) or rewrites row ItemId. The
// row's ItemId.
int64_t WriteProfileRow(TSQLiteConnection& Db, const THVXReceiverProfile& Profile, int64_t ItemId);
int64_t InsertAccountRow(TSQLiteConnection& Db, const THVXReceiverAccount& Account);
// Writes every column of the account: inserts a row (ItemId 0) or rewrites row ItemId, with
// the given deletion date. The row's ItemId.
int64_t WriteAccountRow(TSQLiteConnection& Db, const THVXReceiverAccount& Account, int64_t ItemId,
                        platform::DateTime DeletionDate);
int64_t InsertEventRow(TSQLiteConnection& Db, const THVXReceiverEvent& Event);
// The same with EventId in column event_id instead of the event's own, and the row's ItemId
// when one above 0 is given.
int64_t InsertEventRow(TSQLiteConnection& Db, const THVXReceiverEvent& Event, int64_t EventId, int64_t ItemId = 0);

// account_panelippassword at rest: sealed like the operators' passwords (operator_secrets.h)
// with the database's installation key (TSQLiteConnection::SecretsKeyFile), the same for
// every row (an account's id may change under its row). An empty password stays empty text.
inline constexpr const char* kPanelIPPasswordColumn = "account_panelippassword";
// The stored form of Plain; throws when the key file cannot be used (nothing is stored in clear).
std::string SealPanelIPPassword(const TSQLiteConnection& Db, const std::string& Plain);
// The password of the row's column. A clear value (an older file) is taken as it is and
// Clear set; a value that cannot be opened (key file missing or damaged) gives an empty
// password and Opened false.
std::string OpenPanelIPPassword(const TSQLiteConnection& Db, const TSQLiteStatement& Row, int Column, bool& Clear,
                                bool& Opened);
// The same with a cipher of the caller's (one that keeps its derived key, for every row).
std::string OpenPanelIPPassword(const TOperatorSecretCipher& Cipher, const TSQLiteStatement& Row, int Column,
                                bool& Clear, bool& Opened);
// Seals the clear panel IP passwords an older file holds, in one transaction; the number of
// rows sealed. Throws (and rolls back) when one cannot be sealed.
int SealClearPanelIPPasswords(TSQLiteConnection& Db);

}  // namespace receiver
