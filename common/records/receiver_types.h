// Enumerations and small values of the receiver's records whose texts the common routines
// give (text_routines.h). The reporting status of an event is the driver's TEventStatus
// byte; the routines take it as that byte, since the driver's headers sit above this folder.
#pragma once

#include <cstdint>

namespace receiver {

// State of a receiver account.
enum TAccountStatus : uint8_t {
  tasUnknown = 0,
  tasActive = 1,
  tasNotResponding = 2,
  tasSMSRegistration = 3,
  tasDeleted = 4,  // in the recycle bin
  tasUpdating = 5,
  tasProfileError = 6,
};

// Unit of a profile's time values (each value is a count in its own unit).
enum TTimeUnit : uint8_t {
  tuSecond = 0,
  tuMinute = 1,
  tuHour = 2,
  tuDay = 3,
};

// Rights group of an operator.
enum TOperatorGroup : uint8_t {
  ogGuest = 0,
  ogHigh = 1,
  ogAdmin = 2,
  ogMedium = 3,
  ogLow = 4,
};

// A MAC address as three 16-bit words holding the six bytes in order, each word's first
// byte in its low half.
struct TMACAddress {
  uint16_t MAC_ADDRESS_1 = 0;
  uint16_t MAC_ADDRESS_2 = 0;
  uint16_t MAC_ADDRESS_3 = 0;
  bool operator==(const TMACAddress&) const = default;
};

}  // namespace receiver
