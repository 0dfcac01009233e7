// The data module's security profiles: table profiles and the driver.
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "receiver/database/profile_rows.h"
#include "receiver/database/receiver_database.h"
#include "receiver/datamodule/data_module.h"
#include "receiver/datamodule/receiver_lists_lock.h"

namespace receiver {

namespace {

constexpr HRESULT kProfilesFailed = static_cast<HRESULT>(0x80004005u);  // E_FAIL

}  // namespace

// Stores the whole list first, then sends only changed profiles to the driver. If storing throws,
// the driver hears nothing and the changed marks stay for the next save.
HRESULT TDMHalvionReceiver::SaveProfilesToDB() {
  if (!FHVXReceiverProfileList) return kProfilesFailed;
  if (!FReceiverDatabase || !FReceiverDatabase->IsOpen()) throw std::runtime_error("the receiver database is not open");
  std::lock_guard lock(ReceiverListsLock);
  THVXReceiverProfileList& list = *FHVXReceiverProfileList;
  const std::vector<int64_t> rows = TProfileTable(FReceiverDatabase->Connection()).SaveProfiles(list);
  // Stored: the driver gets what changed.
  for (int i = 0; i < list.Count(); ++i) {
    THVXReceiverProfile& profile = *list.GetItem(i);
    // The rows run parallel to the list, so rows[2] belongs to the third profile. The lock, held
    // since before the save, keeps the two in step.
    profile.ItemID = static_cast<int32_t>(rows[static_cast<size_t>(i)]);
    if (profile.Changed()) SendProfileToDriver(profile);
    profile.SetChanged(false);
  }
  return 0;
}

// Merges edited copies into the list by profile ID, then saves. Unknown IDs are added and null
// entries skipped; profiles absent from Edited stay as they are, so this never deletes.
HRESULT TDMHalvionReceiver::ApplyEditedProfiles(const std::vector<const THVXReceiverProfile*>& Edited) {
  if (!FHVXReceiverProfileList) return kProfilesFailed;
  if (Edited.empty()) return 0;
  {
    // The block ends the lock before SaveProfilesToDB takes it again itself.
    std::lock_guard lock(ReceiverListsLock);
    for (const THVXReceiverProfile* copy : Edited) {
      if (!copy) continue;
      if (THVXReceiverProfile* own = GetSecurityProfile(copy->ProfileID())) {
        // The list's own count survives the edit, since the copy's may be out of date: copied at 3
        // and now 4, it stays 4.
        const int32_t accounts = own->AccountsCount;
        own->Assign(*copy);
        own->AccountsCount = accounts;
        own->SetChanged(true);
      } else {
        auto added = std::make_unique<THVXReceiverProfile>();
        added->Assign(*copy);
        added->AccountsCount = 0;
        added->SetChanged(true);
        FHVXReceiverProfileList->Add(std::move(added));
      }
    }
  }
  return SaveProfilesToDB();
}

void TDMHalvionReceiver::CopyLists(THVXReceiverProfileList& Profiles, THVXReceiverOperatorList& Operators,
                                   THVXReceiverAccountList& Accounts) {
  // One lock covers all three copies, so they show the same moment.
  std::lock_guard lock(ReceiverListsLock);
  Profiles.CopyFrom(FHVXReceiverProfileList.get());
  Operators.CopyFrom(FHVXReceiverOperatorList.get());
  Accounts.CopyFrom(FHVXReceiverAccountList.get());
}

// Extends the list only; the row and the driver wait for SaveProfilesToDB. Null means that no
// profile ID is free.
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

// Takes no lock itself; ApplyEditedProfiles calls it with the lock held. The list keeps ownership
// of the result.
THVXReceiverProfile* TDMHalvionReceiver::GetSecurityProfile(int32_t ProfileID) const {
  const THVXReceiverProfileList& list = *FHVXReceiverProfileList;
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->ProfileID() == ProfileID) return list.GetItem(i);
  return nullptr;
}

// A profile that must stay also returns 0, so success does not prove a deletion. Exceptions become
// a failure code.
HRESULT TDMHalvionReceiver::DeleteSecurityProfile(int32_t ProfileID) {
  try {
    std::lock_guard lock(ReceiverListsLock);
    // Built-in profiles and those in use stay.
    if (FHVXReceiverProfileList->DeletableIndex(ProfileID) < 0) return 0;
    if (!FReceiverDatabase || !FReceiverDatabase->IsOpen()) throw std::runtime_error("the receiver database is not open");
    // The row first: a row that cannot be deleted leaves the profile listed, as it is stored.
    TProfileTable(FReceiverDatabase->Connection()).DeleteProfile(ProfileID);
    FHVXReceiverProfileList->DeleteItem(ProfileID);
    // The driver forgets it only once its row is gone.
    if (FDriver.DeleteSecurityProfileEx) FDriver.DeleteSecurityProfileEx(ProfileID);
    return 0;
  } catch (const std::exception&) {
    return kProfilesFailed;
  }
}

}  // namespace receiver
