/*
 * Holds the rules of security profiles: default values, unit conversion, range checks, the driver
 * record and the id bookkeeping of the profile list. Each time is stored as a count plus a
 * separate unit, and the checks and SaveAsStructure turn the pair into seconds through
 * ConvertTimeUnitToSeconds. The supervision time depends on the polling fields through
 * MinimumSupervisionSeconds, so it has to be checked again after any of them changes. The list
 * methods rely on the built-in profiles standing at the front in id order.
 */
#include "receiver/records/receiver_profiles.h"

#include <cstring>
#include <limits>

namespace receiver {

NX_DEFINE_CLASS(THVXReceiverProfile)

namespace {

// One row of default values; each time is a count with its own unit, as in the profile itself.
struct BuiltInProfile {
  const char* name;
  uint32_t polling;
  TTimeUnit pollingUnit;
  uint32_t supervision;
  TTimeUnit supervisionUnit;
};

// ResetToDefault indexes this table by profile id, so the row order is the id order and there must
// be a row for each id up to kLastBuiltInProfile.
constexpr BuiltInProfile kBuiltIn[] = {
    {"No supervision", 6, tuHour, 0, tuSecond},
    {"Low security", 20, tuMinute, 2, tuHour},
    {"Medium Security", 10, tuMinute, 40, tuMinute},
    {"High Security", 2, tuMinute, 10, tuMinute},
    {"Maximum security", 25, tuSecond, 90, tuSecond},
};

constexpr int64_t kMaxSeconds32 = std::numeric_limits<uint32_t>::max();

// Saturates instead of wrapping: 50,000 days are 4,320,000,000 s, above the 32-bit limit of
// 4,294,967,295, and give that limit rather than a small remainder.
uint32_t Seconds32(uint32_t value, TTimeUnit unit) {
  const int64_t seconds = THVXReceiverProfile::ConvertTimeUnitToSeconds(value, unit);
  return static_cast<uint32_t>(seconds > kMaxSeconds32 ? kMaxSeconds32 : seconds);
}

// The value is a count of the unit, while low and high are seconds, both inclusive. With limits of
// 20 and 86400, 1 day passes and 2 days (172,800 s) fail.
HRESULT SecondsInRange(int64_t value, TTimeUnit unit, int64_t low, int64_t high) {
  if (value < 0) return netmsg::E_FAIL;
  const int64_t seconds = THVXReceiverProfile::ConvertTimeUnitToSeconds(value, unit);
  return seconds >= low && seconds <= high ? netmsg::S_OK : netmsg::E_FAIL;
}

}  // namespace

void THVXReceiverProfile::SetProfileID(uint8_t Value) { SetMarked(FProfileID, Value, FChanged); }
void THVXReceiverProfile::SetProfileName(const std::string& Value) { SetMarked(FProfileName, Value, FChanged); }
void THVXReceiverProfile::SetPollingInterval(uint32_t Value) { SetMarked(FPollingInterval, Value, FChanged); }
void THVXReceiverProfile::SetPollingRetries(uint8_t Value) { SetMarked(FPollingRetries, Value, FChanged); }
// Changing a unit leaves its count alone: an interval of 20 goes from 1,200 s to 20 s when minutes
// become seconds. The other unit setters work the same way.
void THVXReceiverProfile::SetPollingTimeUnit(TTimeUnit Value) { SetMarked(FPollingTimeUnit, Value, FChanged); }
void THVXReceiverProfile::SetPollingRetryTimeOut(uint32_t Value) {
  SetMarked(FPollingRetryTimeOut, Value, FChanged);
}
void THVXReceiverProfile::SetPollingRetryTimeUnit(TTimeUnit Value) {
  SetMarked(FPollingRetryTimeUnit, Value, FChanged);
}
void THVXReceiverProfile::SetSupervisionTimeOut(uint32_t Value) {
  SetMarked(FSupervisionTimeOut, Value, FChanged);
}
void THVXReceiverProfile::SetSupervisionTimeUnit(TTimeUnit Value) {
  SetMarked(FSupervisionTimeUnit, Value, FChanged);
}
void THVXReceiverProfile::SetEventTimeOut(uint8_t Value) { SetMarked(FEventTimeOut, Value, FChanged); }
void THVXReceiverProfile::SetEventRetries(uint8_t Value) { SetMarked(FEventRetries, Value, FChanged); }
void THVXReceiverProfile::SetEventTimeoutUnit(TTimeUnit Value) { SetMarked(FEventTimeoutUnit, Value, FChanged); }

void THVXReceiverProfile::Assign(const netmsg::TPersistent& Source) {
  // Another class or the object itself leaves the profile as it is. The fields are then copied
  // directly, not through the setters, so that FChanged ends up as the source's mark.
  if (!Source.Is<THVXReceiverProfile>() || &Source == this) return;
  const auto& s = static_cast<const THVXReceiverProfile&>(Source);
  AccountsCount = s.AccountsCount;
  FProfileID = s.FProfileID;
  ProfileType = s.ProfileType;
  FProfileName = s.FProfileName;
  FPollingInterval = s.FPollingInterval;
  FPollingRetries = s.FPollingRetries;
  FPollingTimeUnit = s.FPollingTimeUnit;
  FPollingRetryTimeOut = s.FPollingRetryTimeOut;
  FPollingRetryTimeUnit = s.FPollingRetryTimeUnit;
  FSupervisionTimeOut = s.FSupervisionTimeOut;
  FSupervisionTimeUnit = s.FSupervisionTimeUnit;
  FEventTimeOut = s.FEventTimeOut;
  FEventRetries = s.FEventRetries;
  FEventTimeoutUnit = s.FEventTimeoutUnit;
  FChanged = s.FChanged;
}

int64_t THVXReceiverProfile::ConvertTimeUnitToSeconds(int64_t Value, TTimeUnit Unit) {
  switch (Unit) {
    case tuSecond: return Value;
    case tuMinute: return Value * 60;
    case tuHour: return Value * 3600;
    case tuDay: return Value * 86400;
  }
  // Reached only with a unit outside the four cases. The 0 seconds it gives fail the interval and
  // time-out checks made through SecondsInRange, whose lower limits are all above 0.
  return 0;
}

int64_t THVXReceiverProfile::ConvertSecondsToTimeUnit(int64_t Seconds, TTimeUnit Unit) {
  switch (Unit) {
    case tuSecond: return Seconds;
    // Integer division drops the remainder: 90 s are 1 minute, so converting back gives 60 s.
    case tuMinute: return Seconds / 60;
    case tuHour: return Seconds / 3600;
    case tuDay: return Seconds / 86400;
  }
  return 0;
}

void THVXReceiverProfile::ResetToDefault() {
  // The id picks the defaults, so it must be set before the call. The id, ItemID, AccountsCount
  // and Highlighted are kept.
  if (FProfileID <= kLastBuiltInProfile) {
    const BuiltInProfile& row = kBuiltIn[FProfileID];
    FProfileName = row.name;
    ProfileType = spDefault;
    FPollingInterval = row.polling;
    FPollingTimeUnit = row.pollingUnit;
    FSupervisionTimeOut = row.supervision;
    FSupervisionTimeUnit = row.supervisionUnit;
  } else {
    FProfileName = "Custom";
    ProfileType = spCustom;
    FPollingInterval = 25;
    FPollingTimeUnit = tuSecond;
    FSupervisionTimeOut = 80;
    FSupervisionTimeUnit = tuSecond;
  }
  // The retry and event values are shared by built-in and custom profiles.
  FPollingRetries = 3;
  FPollingRetryTimeOut = 20;
  FPollingRetryTimeUnit = tuSecond;
  FEventTimeOut = 20;
  FEventTimeoutUnit = tuSecond;
  FEventRetries = 3;
  // Marked even when the profile already held these values, since the fields are written without
  // SetMarked.
  FChanged = true;
}

HRESULT THVXReceiverProfile::SaveAsStructure(TSecurityProfileEx& Record) const {
  try {
    // Clears padding too, so the record's bytes depend on the profile alone.
    std::memset(&Record, 0, sizeof Record);
    Record.ProfileID = FProfileID;
    Record.PollingInterval = Seconds32(FPollingInterval, FPollingTimeUnit);
    Record.PollingRetries = FPollingRetries;
    Record.PollingRetryTimeout = Seconds32(FPollingRetryTimeOut, FPollingRetryTimeUnit);
    Record.SupervisionTimeOut = Seconds32(FSupervisionTimeOut, FSupervisionTimeUnit);
    // One byte: a longer time-out goes as the longest the driver can wait, not its low bits.
    const int64_t eventSeconds = ConvertTimeUnitToSeconds(FEventTimeOut, FEventTimeoutUnit);
    // 5 minutes are 300 s and go as 255; a plain cast to one byte would give 44.
    Record.EventTimeOut = static_cast<uint8_t>(
        eventSeconds > static_cast<int64_t>(kMaxEventTimeOutSeconds) ? kMaxEventTimeOutSeconds : eventSeconds);
    Record.EventRetries = FEventRetries;
  } catch (...) {
    return netmsg::E_FAIL;
  }
  return netmsg::S_OK;
}

HRESULT THVXReceiverProfile::ValidatePollingTime(int64_t Value) const {
  return SecondsInRange(Value, FPollingTimeUnit, 20, 86400);
}

HRESULT THVXReceiverProfile::ValidatePollingRetryTimeOut(int64_t Value) const {
  return SecondsInRange(Value, FPollingRetryTimeUnit, 20, 86400);
}

HRESULT THVXReceiverProfile::ValidateEventTimeOut(int64_t Value) const {
  // In minutes, 4 (240 s) is the largest count that passes; 5 (300 s) is refused, where
  // SaveAsStructure would shorten it to 255 s.
  return SecondsInRange(Value, FEventTimeoutUnit, 5, kMaxEventTimeOutSeconds);
}

HRESULT THVXReceiverProfile::ValidateRetryValue(int64_t Value) {
  return Value >= 1 && Value <= 255 ? netmsg::S_OK : netmsg::E_FAIL;
}

int64_t THVXReceiverProfile::MinimumSupervisionSeconds() const {
  // The time a poll and all its retries can take. An interval of 10 minutes with 3 retries of 20 s
  // gives 600 + 60 = 660 s; 10 s with 1 retry of 20 s gives 30 s and is raised to 80. The 64-bit
  // sum cannot overflow, even with the largest counts in days.
  const int64_t seconds = ConvertTimeUnitToSeconds(FPollingInterval, FPollingTimeUnit) +
                          int64_t{FPollingRetries} *
                              ConvertTimeUnitToSeconds(FPollingRetryTimeOut, FPollingRetryTimeUnit);
  return seconds < 80 ? 80 : seconds;
}

HRESULT THVXReceiverProfile::ValidateSupervisionTimeOut(int64_t Value) const {
  if (Value < 0) return netmsg::E_FAIL;
  // Keeps the time within what SaveAsStructure can pass on unshortened: 49,710 days fit in 32 bits
  // of seconds, 49,711 do not.
  if (ConvertTimeUnitToSeconds(Value, FSupervisionTimeUnit) > kMaxSeconds32) return netmsg::E_FAIL;
  // The comparison is made in whole supervision units: a minimum of 660 s is 11 when the unit is
  // minutes.
  const int64_t minimum = ConvertSecondsToTimeUnit(MinimumSupervisionSeconds(), FSupervisionTimeUnit);
  return Value >= minimum ? netmsg::S_OK : netmsg::E_FAIL;
}

HRESULT THVXReceiverProfile::AdjustSupervisionValue() {
  try {
    const int64_t minimum = ConvertSecondsToTimeUnit(MinimumSupervisionSeconds(), FSupervisionTimeUnit);
    if (int64_t{FSupervisionTimeOut} < minimum) {
      // With a minimum of 660 s and a unit of minutes, a time-out of 5 becomes 11. The unit stays,
      // and FChanged is not set because the field is written directly.
      FSupervisionTimeOut = static_cast<uint32_t>(minimum > kMaxSeconds32 ? kMaxSeconds32 : minimum);
      Highlighted = true;
      // E_FAIL here reports that the value was raised, not that the call failed. A second call
      // with the same settings finds the minimum met, clears Highlighted and returns S_OK.
      return netmsg::E_FAIL;
    }
    Highlighted = false;
    return netmsg::S_OK;
  } catch (...) {
    return netmsg::E_FAIL;
  }
}

// ---- THVXReceiverProfileList ----------------------------------------------------------------

int THVXReceiverProfileList::DeletableIndex(int32_t ProfileID) const {
  if (ProfileID <= kLastBuiltInProfile || Count() <= 4) return -1;
  // The search skips the first four positions, so a custom profile is found only when the list has
  // the built-in ones in front, as sorting by id leaves it.
  for (int i = 4; i < Count(); ++i) {
    if (GetItem(i)->ProfileID() != ProfileID) continue;
    // A profile that accounts still use is refused with its own code, so a caller can tell it from
    // an unknown id.
    if (GetItem(i)->AccountsCount != 0) return -2;
    return i;
  }
  return -1;
}

int THVXReceiverProfileList::DeleteItem(int32_t ProfileID) {
  const int index = DeletableIndex(ProfileID);
  // Both refusal codes are negative, so only a real index reaches Delete. The removed profile is
  // freed, and pointers to it end there.
  if (index >= 0) Delete(index);
  return index;
}

int THVXReceiverProfileList::GetNextAvailableProfileID() {
  if (Count() >= kMaxProfiles) return -1;
  // Sorting moves positions, so indexes taken before the call no longer hold, though pointers to
  // the profiles do.
  SortItems([](const THVXReceiverProfile& a, const THVXReceiverProfile& b) {
    return a.ProfileID() < b.ProfileID();
  });
  int previous = kLastBuiltInProfile;
  for (int i = 4; i < Count(); ++i) {
    const int id = GetItem(i)->ProfileID();
    // With unique ids from 0 and no earlier gap, position and id agree, so the index is the free
    // id: ids 0 to 4, 5, 7 stop at position 6 and give 6.
    if (id > previous + 1) return i;
    previous = id;
  }
  return Count();
}

void THVXReceiverProfileList::UpdateProfileAccountsCount(int32_t ProfileID, int32_t Operation) {
  if (Operation != 0 && Operation != 1) return;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->ProfileID() == ProfileID) {
      // This count is what DeletableIndex tests, so an add without its matching remove keeps the
      // profile from being deleted. The profile is not marked changed.
      GetItem(i)->AccountsCount += Operation == 0 ? 1 : -1;
      return;
    }
}

}  // namespace receiver
