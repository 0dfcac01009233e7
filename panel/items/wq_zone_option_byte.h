// The option byte of the WQ zones, as the WQ/RT panels and the WQ1550 panel store it: bit 0
// AutoShutdown, bit 1 Bypass, bit 2 WQRFSupervision, bits 3 and 4 the alarm type (neither
// steady, bit 4 alone pulsed, bit 3 alone silent, both report only), bit 5 Duozone, bit 6
// DelayBeforeTransmission, bit 7 Force.
#pragma once

#include <cstdint>

namespace panel {

class TWQZoneOptions;
class TZoneOptions;

uint8_t WQZoneOptionsByte(const TWQZoneOptions& Options);
// Every property from the byte, through the setters.
void SetWQZoneOptionsFromByte(TWQZoneOptions& Options, uint8_t Byte);
// The same byte with TZoneOptions::RFSupervision in bit 2 (the Y43 zones' own options).
uint8_t ZoneOptionsByte(const TZoneOptions& Options);
void SetZoneOptionsFromByte(TZoneOptions& Options, uint8_t Byte);

}  // namespace panel
