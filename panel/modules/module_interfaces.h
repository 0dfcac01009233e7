// What the panel families read and set on module holders whose classes live in several
// places: the hold-Q keypads of the WQ/RT panels (the bus keypads here, the touch keypads in
// keypads/) and the camera modules with a motion detector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace panel {

// A WQ/RT keypad with hold-Q zone slots: the panel sets them from its bus-module record and
// reads them back. Slots count from 1; a slot outside the keypad's reads 0 and a write there
// changes nothing.
class IWQRTHoldQKeypad {
 public:
  virtual ~IWQRTHoldQKeypad() = default;
  virtual int32_t ZoneAssigned() const = 0;
  virtual void SetZoneAssigned(int32_t Value) = 0;
  virtual int32_t NbrHoldQ() const = 0;
  virtual uint8_t GetHoldQZones(int64_t HoldQNo) const = 0;
  virtual void SetHoldQZones(int64_t HoldQNo, uint8_t Value) = 0;
};

// A camera module's motion-detector side as the panel families see it: its bus address,
// the PIR options and, for the models that have one, the zone assigned to it.
class ICameraPIRModule {
 public:
  virtual ~ICameraPIRModule() = default;
  virtual const std::string& BusAddr() const = 0;
  virtual void SetBusAddr(const std::string& Value) = 0;
  virtual bool PIRLedON() const = 0;
  virtual void SetPIRLedON(bool Value) = 0;
  virtual uint8_t PIRSensitivity() const = 0;
  virtual void SetPIRSensitivity(uint8_t Value) = 0;
  virtual uint8_t PIRSecurityLevel() const = 0;
  virtual void SetPIRSecurityLevel(uint8_t Value) = 0;
  // Nothing for a model without an assigned zone.
  virtual std::optional<int32_t> AssignedZone() const = 0;
  virtual void SetAssignedZone(int32_t Value) = 0;
};

}  // namespace panel
