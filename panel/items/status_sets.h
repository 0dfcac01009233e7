// The live-status sets that area, zone, output and door objects hold: the area status (65
// members in 9 bytes), the zone status (256 members), the output status (16 bits) and the
// door status (23 members in 32 bits). The status model keeps a connected panel's live
// status in objects of its own and uses these same types; here they are only stored,
// compared and copied.
#pragma once

#include "netmsg/published_properties.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace panel {

// A set of up to Bits members held as a bit field of whole bytes (bit n of byte n / 8 is
// member n); members outside the range are never present.
template <class E, size_t Bits>
struct TBitFieldSet {
  static constexpr size_t kBytes = (Bits + 7) / 8;
  std::array<uint8_t, kBytes> Bytes{};

  constexpr TBitFieldSet() = default;
  constexpr TBitFieldSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  constexpr bool Contains(E m) const {
    const size_t n = static_cast<size_t>(m);
    return n < Bits && ((Bytes[n / 8] >> (n % 8)) & 1u);
  }
  constexpr void Include(E m) {
    const size_t n = static_cast<size_t>(m);
    if (n < Bits) Bytes[n / 8] = static_cast<uint8_t>(Bytes[n / 8] | (1u << (n % 8)));
  }
  constexpr void Exclude(E m) {
    const size_t n = static_cast<size_t>(m);
    if (n < Bits) Bytes[n / 8] = static_cast<uint8_t>(Bytes[n / 8] & ~(1u << (n % 8)));
  }
  constexpr bool Empty() const {
    for (uint8_t b : Bytes)
      if (b) return false;
    return true;
  }
  friend constexpr bool operator==(const TBitFieldSet&, const TBitFieldSet&) = default;
};

enum class TPartitionStatus : uint8_t {
  ptNone, ptReady, ptArmed, ptArmedAway, ptArmedStay, ptArmedInstant, ptArmedStayToFull, ptArmedByVoice,
  ptArmedWithRemote, ptArmedWithQuillor, ptArmedAutomatic, ptArmedAutoStay, ptInAutoArm, ptArmedSleep,
  ptPulseAlarm, ptAlarmInMemory, ptForceArm, ptSilentAlarm, ptAudibleAlarm, pt24HrBuzzer, ptFireAlarm,
  ptInAlarm, ptInPanicAlarm, ptInPanicMedicalAlarm, ptInPanicFireAlarm, ptRecentlyClosedAlarm,
  ptPoliceCodeAlarm, ptInExitDelay, ptInEntryDelay, ptInFireDelay, ptInLockOut, ptInDuoZoneDelay,
  ptPoliceCodeDelay, ptInTrouble, ptInProgramming, ptInHoldQ, ptWaitWindow, ptStrobe, ptBurglaryAlarm,
  ptZoneInMemory, ptZoneBypassed, ptLockout, ptZoneTampered, ptZoneLowBattery, ptZoneFireLoop,
  ptZoneSupervision, ptCancelAlarmReportingOnDisarming, ptFollowBecomeDelayWhenBypassed, ptTimeFormat,
  ptGlobalMemory, ptGlobalBypass, ptZoneExitDelay, ptExitEnd, ptEntryDelayEnd, ptDuozoneEnd, ptBellDelay,
  ptBellEnd, ptTXDelay, ptTXDelayEnd, ptNoExitDelay, ptRemotePath, ptPreAlarmDelay, ptBellActivated,
  ptArmRequestOnRemoteLowBattery, ptInDelayDisarm,
};
inline constexpr size_t kPartitionStatusCount = static_cast<size_t>(TPartitionStatus::ptInDelayDisarm) + 1;
static_assert(kPartitionStatusCount == 65);
using TPartitionsStatus = TBitFieldSet<TPartitionStatus, kPartitionStatusCount>;
static_assert(TPartitionsStatus::kBytes == 9);

// A zone's status members are numbered 0 to 255; 0 to 12 have names of their own, the
// decoders set further ones.
enum class TZoneStatus : uint8_t {
  zsEnabled, zsOpened, zsTampered, zsInAlarm, zsInEntryDelay, zsInExitDelay, zsDuozoneDelay, zsBypassed,
  zsSupervisionTrouble, zsTransmissionDelay, zsShutdown, zsInFireDelay, zsAlarmInMemory,
};
using TZonesStatus = TBitFieldSet<TZoneStatus, 256>;
static_assert(TZonesStatus::kBytes == 32);

enum class TPGMStatus : uint8_t {
  pgOpen, pgTamper, pgRFSupervisionTrouble, pgPowerFailure, pgLowBattery, pgInternalSupervisionTrouble,
  pgOverride, pgClose, pgBellOnEvent, pgBellFireAlarm, pgPulseModeSlow, pgPulseModeFast, pgTimeActivated,
  pgTestMode, pgProgrammed, pgFire2Wire,
};
using TPGMsStatus = netmsg::TNXSet<TPGMStatus, uint16_t>;

enum class TDoorStatus : uint8_t {
  dsDisabled, dsAccessDenied, dsDoorOpen, dsRequestForExit, dsLeftOpenAlarm, dsForceAlarm, dsAccessGranted,
  dsLocked, dsTampered, dsOnSchedule, dsOnSoftwareOverride, dsOnHardwareOverride, dsOnFireAlarmOverride,
  dsOnShabbatOverride, dsOnPCOverride, dsOnEvent, dsOnSafeModeOverride, dsLeftOpenPreAlarm, dsDoorArmed,
  dsUnlockDelayEngaged, dsUnlockByPCPresetTime, dsUnlockByPCCustomTime, dsUnlockByPCSteady,
};
using TDoorsStatus = netmsg::TNXSet<TDoorStatus, uint32_t>;

}  // namespace panel

namespace netmsg {
NX_ENUM_NAMES(panel::TPGMStatus, "pgOpen", "pgTamper", "pgRFSupervisionTrouble", "pgPowerFailure", "pgLowBattery",
              "pgInternalSupervisionTrouble", "pgOverride", "pgClose", "pgBellOnEvent", "pgBellFireAlarm",
              "pgPulseModeSlow", "pgPulseModeFast", "pgTimeActivated", "pgTestMode", "pgProgrammed",
              "pgFire2Wire");
}  // namespace netmsg
