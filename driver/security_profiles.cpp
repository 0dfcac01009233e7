/*
 * Finds a profile by scanning the list in order, passing over null entries, without locking.
 */
#include "driver/security_profiles.h"

TNXIPRProfile* TSecurityProfileList::GetTNXIPRProfile(uint32_t ProfileID) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    TNXIPRProfile* profile = GetItem(i);
    if (profile != nullptr && profile->fProfileID == ProfileID) return profile;
  }
  return nullptr;
}
