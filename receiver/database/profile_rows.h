// TProfileTable: the security profiles in table profiles. A row is found by its ProfileId.
#pragma once

#include <cstdint>
#include <vector>

#include "receiver/database/sqlite_connection.h"
#include "receiver/records/receiver_profiles.h"

namespace receiver {

class TProfileTable {
 public:
  explicit TProfileTable(TSQLiteConnection& Db) : FDb(Db) {}

  // Every profile of the list, edited in its row or inserted (an emptied table counts from
  // 1 again), in one transaction: the rows' ItemIds in list order. A failure rolls back and
  // passes on.
  std::vector<int64_t> SaveProfiles(const THVXReceiverProfileList& Profiles);
  // Deletes the profile's row; false when it has none. A failure passes on.
  bool DeleteProfile(int32_t ProfileID);

 private:
  // The first row of a profile id; 0 when none.
  int64_t FindRow(int32_t ProfileID);
  TSQLiteConnection& FDb;
};

}  // namespace receiver
