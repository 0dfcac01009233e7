// Security profiles: the timings (poll interval, retries, delays, supervision time) that
// panels of a profile take when they register or update. The list is filled by the
// profile configuration of the host; registration, updates and account insertion read it.
#pragma once

#include <cstdint>

#include "foundation/thread_object_list.h"

class TNXIPRProfile {
 public:
  virtual ~TNXIPRProfile() = default;

  int32_t fItemIndex = 0;  // number of profiles in the list plus one when it was added
  uint32_t fProfileID = 0;
  uint32_t fPollingTime = 0;   // link interval, seconds
  uint32_t fPollingDelay = 0;  // delay between link retries, seconds
  uint8_t fPollingRetries = 0;
  uint32_t fSupervisionTime = 0;  // seconds; 0: not supervised
  uint8_t fEventTime = 0;         // delay between event report retries, seconds
  uint8_t fEventRetries = 0;
};

// Owning list of profiles; guarded by the driver lock for anything beyond one call.
class TSecurityProfileList : public foundation::TThreadObjectList<TNXIPRProfile> {
 public:
  // The first profile with that id, or null.
  TNXIPRProfile* GetTNXIPRProfile(uint32_t ProfileID);
};
