// The data module's security profiles: table profiles and the driver.
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "receiver/database/database_rows.h"
#include "receiver/database/database_schema.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

constexpr HRESULT kProfilesFailed = static_cast<HRESULT>(0x80004005u);  // E_FAIL

const TTableDef& ProfilesTable() {
  for (const TTableDef& table : ReceiverTables())
    if (std::string_view(table.Name) == "profiles") return table;
  throw std::logic_error("no profiles table");
}

// The first row of a profile id; 0 when none.
int64_t ProfileRow(TSQLiteConnection& db, int32_t profileId) {
  TSQLiteStatement s = db.Prepare("SELECT ItemId FROM profiles WHERE ProfileId = ?1 ORDER BY ItemId LIMIT 1");
  s.Bind(1, static_cast<int64_t>(profileId));
  return s.Step() ? s.Int(0) : 0;
}

}  // namespace

HRESULT TDMHalvionReceiver::SaveProfilesToDB() {
  if (!FHVXReceiverProfileList) return kProfilesFailed;
  if (!FReceiverDatabase || !FReceiverDatabase->IsOpen()) throw std::runtime_error("the receiver database is not open");
  std::lock_guard lock(ReceiverListsLock);
  THVXReceiverProfileList& list = *FHVXReceiverProfileList;
  TSQLiteConnection& db = FReceiverDatabase->Connection();
  std::vector<int64_t> rows;
  {
    TSQLiteTransaction transaction(db);
    for (int i = 0; i < list.Count(); ++i) {
      const THVXReceiverProfile& profile = *list.GetItem(i);
      const int64_t row = ProfileRow(db, profile.ProfileID());
      if (row == 0) ResetAutoIncrementWhenEmpty(db, ProfilesTable());
      rows.push_back(WriteProfileRow(db, profile, row));
    }
    transaction.Commit();
  }
  // Stored: the driver gets what changed.
  for (int i = 0; i < list.Count(); ++i) {
    THVXReceiverProfile& profile = *list.GetItem(i);
    profile.ItemID = static_cast<int32_t>(rows[static_cast<size_t>(i)]);
    if (profile.Changed()) SendProfileToDriver(profile);
    profile.SetChanged(false);
  }
  return 0;
}

THVXReceiverProfile* TDMHalvionReceiver::AddSecurityProfile() {
  std::lock_guard lock(ReceiverListsLock);
  const int id = FHVXReceiverProfileList->GetNextAvailableProfileID();
  if (id < 0) return nullptr;
  auto profile = std::make_unique<THVXReceiverProfile>();
  profile->SetProfileID(static_cast<uint8_t>(id));
  THVXReceiverProfile* added = profile.get();
  FHVXReceiverProfileList->Add(std::move(profile));
  return added;
}

THVXReceiverProfile* TDMHalvionReceiver::GetSecurityProfile(int32_t ProfileID) const {
  const THVXReceiverProfileList& list = *FHVXReceiverProfileList;
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->ProfileID() == ProfileID) return list.GetItem(i);
  return nullptr;
}

HRESULT TDMHalvionReceiver::DeleteSecurityProfile(int32_t ProfileID) {
  try {
    std::lock_guard lock(ReceiverListsLock);
    // Built-in profiles and those in use stay.
    if (FHVXReceiverProfileList->DeleteItem(ProfileID) < 0) return 0;
    if (!FReceiverDatabase || !FReceiverDatabase->IsOpen()) throw std::runtime_error("the receiver database is not open");
    TSQLiteConnection& db = FReceiverDatabase->Connection();
    TSQLiteStatement s = db.Prepare("DELETE FROM profiles WHERE ItemId = ?1");
    s.Bind(1, ProfileRow(db, ProfileID));
    s.Run();
    // The driver forgets it only once its row is gone.
    if (FDriver.DeleteSecurityProfileEx) FDriver.DeleteSecurityProfileEx(ProfileID);
    return 0;
  } catch (const std::exception&) {
    return kProfilesFailed;
  }
}

}  // namespace receiver
