// Security profiles: how often an account polls and when it counts as lost (polling
// interval, polling retries and their time-out, supervision time, event time-out and
// retries). Five are built in (ids 0 to 4); custom ones take ids 5 to 31. The driver gets
// them as TSecurityProfileEx records, with every time in seconds.
#pragma once

#include <cstdint>
#include <string>

#include "common/records/receiver_types.h"
#include "driver/exports/nrx840_defs.h"
#include "receiver/records/receiver_objects.h"

namespace receiver {

enum TSecurityProfileType : uint8_t { spDefault = 0, spSMS = 1, spCustom = 2 };

constexpr int kMaxProfiles = 32;
constexpr uint8_t kLastBuiltInProfile = 4;
// The driver keeps the event time-out in one byte.
constexpr uint32_t kMaxEventTimeOutSeconds = 255;

class THVXReceiverProfile : public THVXReceiverObject {
  NX_CLASS(THVXReceiverProfile, THVXReceiverObject)
 public:
  int32_t ItemID = 0;
  TSecurityProfileType ProfileType = spCustom;
  int32_t AccountsCount = 0;  // accounts that use the profile
  bool Highlighted = false;   // the supervision time was raised by AdjustSupervisionValue

  // Setters mark the profile changed when the value differs.
  uint8_t ProfileID() const { return FProfileID; }
  void SetProfileID(uint8_t Value);
  const std::string& ProfileName() const { return FProfileName; }
  void SetProfileName(const std::string& Value);
  uint32_t PollingInterval() const { return FPollingInterval; }
  void SetPollingInterval(uint32_t Value);
  uint8_t PollingRetries() const { return FPollingRetries; }
  void SetPollingRetries(uint8_t Value);
  TTimeUnit PollingTimeUnit() const { return FPollingTimeUnit; }
  void SetPollingTimeUnit(TTimeUnit Value);
  uint32_t PollingRetryTimeOut() const { return FPollingRetryTimeOut; }
  void SetPollingRetryTimeOut(uint32_t Value);
  TTimeUnit PollingRetryTimeUnit() const { return FPollingRetryTimeUnit; }
  void SetPollingRetryTimeUnit(TTimeUnit Value);
  uint32_t SupervisionTimeOut() const { return FSupervisionTimeOut; }
  void SetSupervisionTimeOut(uint32_t Value);
  TTimeUnit SupervisionTimeUnit() const { return FSupervisionTimeUnit; }
  void SetSupervisionTimeUnit(TTimeUnit Value);
  uint8_t EventTimeOut() const { return FEventTimeOut; }
  void SetEventTimeOut(uint8_t Value);
  uint8_t EventRetries() const { return FEventRetries; }
  void SetEventRetries(uint8_t Value);
  TTimeUnit EventTimeoutUnit() const { return FEventTimeoutUnit; }
  void SetEventTimeoutUnit(TTimeUnit Value);
  bool Changed() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }

  // AccountsCount, id, type, name, values, units and Changed (not ItemID or Highlighted).
  void Assign(const netmsg::TPersistent& Source) override;

  // Seconds of a value in its unit (a day is 86,400 s), in 64 bits.
  static int64_t ConvertTimeUnitToSeconds(int64_t Value, TTimeUnit Unit);
  // Seconds as a count of the unit, rounded down.
  static int64_t ConvertSecondsToTimeUnit(int64_t Seconds, TTimeUnit Unit);

  // The built-in row of ids 0 to 4, the custom defaults for any other; Changed set.
  void ResetToDefault();
  // The driver's record, every time in seconds (zero-filled first); 0, or E_FAIL on an
  // exception. An event time-out above 255 s goes as 255, a time above 32 bits as the
  // largest 32-bit count.
  HRESULT SaveAsStructure(TSecurityProfileEx& Record) const;

  // 0 when valid, else E_FAIL. Values are counts of the profile's unit for each.
  HRESULT ValidatePollingTime(int64_t Value) const;          // 20 to 86400 s
  HRESULT ValidatePollingRetryTimeOut(int64_t Value) const;  // 20 to 86400 s
  HRESULT ValidateEventTimeOut(int64_t Value) const;         // 5 to 255 s
  static HRESULT ValidateRetryValue(int64_t Value);          // 1 to 255
  // Not negative, at least the minimum supervision time in the supervision unit, and no
  // more seconds than 32 bits hold.
  HRESULT ValidateSupervisionTimeOut(int64_t Value) const;
  // Raises a supervision time below the minimum to it (no change mark), sets Highlighted
  // and returns E_FAIL; otherwise clears Highlighted and returns 0.
  HRESULT AdjustSupervisionValue();
  // Polling interval plus retries times the retry time-out, at least 80 s, in seconds.
  int64_t MinimumSupervisionSeconds() const;

 private:
  uint8_t FProfileID = 0;
  std::string FProfileName = "Custom";
  uint32_t FPollingInterval = 0;
  uint8_t FPollingRetries = 0;
  TTimeUnit FPollingTimeUnit = tuSecond;
  uint32_t FPollingRetryTimeOut = 0;
  TTimeUnit FPollingRetryTimeUnit = tuSecond;
  uint32_t FSupervisionTimeOut = 0;
  TTimeUnit FSupervisionTimeUnit = tuSecond;
  uint8_t FEventTimeOut = 0;
  uint8_t FEventRetries = 0;
  TTimeUnit FEventTimeoutUnit = tuSecond;
  bool FChanged = false;
};

class THVXReceiverProfileList : public THVXReceiverObjectList<THVXReceiverProfile> {
 public:
  // -1 for ids 0 to 4, for a list of 4 profiles or fewer and for an unknown id; -2 when
  // accounts still use it; else deletes it and returns its former index.
  int DeleteItem(int32_t ProfileID);
  // What DeleteItem would answer, without deleting.
  int DeletableIndex(int32_t ProfileID) const;
  // -1 for a full list; else sorts the list by id and returns the smallest free id.
  int GetNextAvailableProfileID();
  // Operation 0 adds an account to the first profile with that id, 1 removes one.
  void UpdateProfileAccountsCount(int32_t ProfileID, int32_t Operation);
};

}  // namespace receiver
