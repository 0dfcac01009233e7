/*
 * Saves a list of security profiles to table profiles and deletes single ones. Both paths look up
 * the row by ProfileId through FindRow and then work on its ItemId.
 */
#include "receiver/database/profile_rows.h"

#include <stdexcept>
#include <string_view>

#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"

namespace receiver {

// 0 can mean "no row" because the table's ItemIds count from 1.
int64_t TProfileTable::FindRow(int32_t ProfileID) {
  TSQLiteStatement s = FDb.Prepare("SELECT ItemId FROM profiles WHERE ProfileId = ?1 ORDER BY ItemId LIMIT 1");
  s.Bind(1, static_cast<int64_t>(ProfileID));
  return s.Step() ? s.Int(0) : 0;
}

std::vector<int64_t> TProfileTable::SaveProfiles(const THVXReceiverProfileList& Profiles) {
  std::vector<int64_t> rows;
  TSQLiteTransaction transaction(FDb);
  for (int i = 0; i < Profiles.Count(); ++i) {
    const THVXReceiverProfile& profile = *Profiles.GetItem(i);
    const int64_t row = FindRow(profile.ProfileID());
    // Before an insert alone; an edited row keeps its ItemId. The lookup runs inside the
    // transaction, so it sees the rows written earlier in this loop.
    if (row == 0) ResetAutoIncrementWhenEmpty(FDb, ReceiverTable("profiles"));
    rows.push_back(WriteProfileRow(FDb, profile, row));
  }
  transaction.Commit();
  return rows;
}

bool TProfileTable::DeleteProfile(int32_t ProfileID) {
  const int64_t row = FindRow(ProfileID);
  if (row == 0) return false;
  TSQLiteStatement s = FDb.Prepare("DELETE FROM profiles WHERE ItemId = ?1");
  s.Bind(1, row);
  s.Run();
  return true;
}

}  // namespace receiver
