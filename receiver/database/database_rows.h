// Rows written from the receiver's objects: the built-in profiles of a new file, and the
// accounts and events that tests and benchmarks put in. Every value is bound; a fixed-bytes
// column gets exactly its size (zero-padded or cut), an empty optional stream gets NULL.
#pragma once

#include <cstdint>

#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_accounts.h"
#include "receiver/records/receiver_event_objects.h"
#include "receiver/records/receiver_profiles.h"

namespace receiver {

// Each returns the row's ItemId.
int64_t InsertProfileRow(TSQLiteConnection& Db, const THVXReceiverProfile& Profile);
int64_t InsertAccountRow(TSQLiteConnection& Db, const THVXReceiverAccount& Account);
int64_t InsertEventRow(TSQLiteConnection& Db, const THVXReceiverEvent& Event);

}  // namespace receiver
