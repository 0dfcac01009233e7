// The live-status sets that area, zone, output and door objects hold: the area status (65
// members in 9 bytes), the zone status (256 members), the output status (16 bits) and the
// door status (23 members in 32 bits). The status model keeps a connected panel's live
// status in objects of its own and uses these same types; here they are only stored,
// compared and copied.
#pragma once

#include "netmsg/published_properties.h"
#include "panel/options/option_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace panel {

// A set of up to Bits members held as a bit field of whole bytes (bit n of byte n / 8 is
// member n); members outside the range are never present.
template <class E, size_t Bits>
struct TBitFieldSet {
  using Element = E;
  // Rounds up to whole bytes: 65 members take (65 + 7) / 8 = 9 bytes, 34 take 5 and 256 take
  // exactly 32. A plain Bits / 8 would lose the last members of a count that 8 does not divide.
  static constexpr size_t kBytes = (Bits + 7) / 8;
  std::array<uint8_t, kBytes> Bytes{};

  // Starts as the empty set, because the {} on Bytes zeroes the whole array, spare bits included.
  constexpr TBitFieldSet() = default;
  // Members go through Include, so a value past the range is dropped and a value given twice sets
  // its bit once.
  constexpr TBitFieldSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  // The range test comes first and short-circuits, so a stray ordinal does not index Bytes past
  // its end. For ptInAlarm, ordinal 21, the test reads bit 21 % 8 = 5 of byte 21 / 8 = 2.
  constexpr bool Contains(E m) const {
    const size_t n = static_cast<size_t>(m);
    return n < Bits && ((Bytes[n / 8] >> (n % 8)) & 1u);
  }
  // A member outside the range is silently ignored, which also keeps the spare bits of the last
  // byte at zero; Empty and the comparison depend on that.
  constexpr void Include(E m) {
    const size_t n = static_cast<size_t>(m);
    if (n < Bits) Bytes[n / 8] = static_cast<uint8_t>(Bytes[n / 8] | (1u << (n % 8)));
  }
  // The inverted mask clears one bit and keeps the others: with 0x28 in the byte, excluding the
  // member at bit 3 gives 0x28 & ~0x08 = 0x20. Excluding an absent member changes nothing.
  constexpr void Exclude(E m) {
    const size_t n = static_cast<size_t>(m);
    if (n < Bits) Bytes[n / 8] = static_cast<uint8_t>(Bytes[n / 8] & ~(1u << (n % 8)));
  }
  // Looks at whole bytes and not at members, so a spare bit set by writing Bytes directly would
  // make the set non-empty although Contains finds nothing. Code that fills Bytes itself has to
  // keep the bits from Bits upward at zero.
  constexpr bool Empty() const {
    for (uint8_t b : Bytes)
      if (b) return false;
    return true;
  }
  // Compares the byte arrays, so equal sets are those with the same members, provided the spare
  // bits are zero in both.
  friend constexpr bool operator==(const TBitFieldSet&, const TBitFieldSet&) = default;
};

// A member's position is its bit number, so one inserted in the middle shifts the meaning of the
// bits after it. ptInDelayDisarm has to stay last: a member appended after it would get ordinal
// 65, fall outside the set and be ignored by Include, and neither static_assert would notice.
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
// Ordinals start at 0, so the count is the last ordinal plus one: 64 + 1.
inline constexpr size_t kPartitionStatusCount = static_cast<size_t>(TPartitionStatus::ptInDelayDisarm) + 1;
static_assert(kPartitionStatusCount == 65);
using TPartitionsStatus = TBitFieldSet<TPartitionStatus, kPartitionStatusCount>;
// Member 64 has the ninth byte to itself, at bit 0; the other seven bits there are spare.
static_assert(TPartitionsStatus::kBytes == 9);

// A zone's status members are numbered 0 to 255; 0 to 12 have names of their own, the
// decoders set further ones.
enum class TZoneStatus : uint8_t {
  // The fixed underlying type makes a cast of a number from 0 to 255 a valid TZoneStatus, named or
  // not: static_cast<TZoneStatus>(200) lands in byte 25, bit 0.
  zsEnabled, zsOpened, zsTampered, zsInAlarm, zsInEntryDelay, zsInExitDelay, zsDuozoneDelay, zsBypassed,
  zsSupervisionTrouble, zsTransmissionDelay, zsShutdown, zsInFireDelay, zsAlarmInMemory,
};
using TZonesStatus = TBitFieldSet<TZoneStatus, 256>;
// There is one bit for every value a uint8_t can hold, so no zone status falls outside the range
// and no bit is spare.
static_assert(TZonesStatus::kBytes == 32);

// Sixteen members fill the 16-bit set up to pgFire2Wire at bit 15; a further one needs a wider
// storage type than uint16_t.
enum class TPGMStatus : uint8_t {
  pgOpen, pgTamper, pgRFSupervisionTrouble, pgPowerFailure, pgLowBattery, pgInternalSupervisionTrouble,
  pgOverride, pgClose, pgBellOnEvent, pgBellFireAlarm, pgPulseModeSlow, pgPulseModeFast, pgTimeActivated,
  pgTestMode, pgProgrammed, pgFire2Wire,
};
using TPGMsStatus = netmsg::TNXSet<TPGMStatus, uint16_t>;

// dsUnlockByPCSteady has ordinal 22, beyond what 16 bits hold, hence the 32-bit set, with nine
// bits left over.
enum class TDoorStatus : uint8_t {
  dsDisabled, dsAccessDenied, dsDoorOpen, dsRequestForExit, dsLeftOpenAlarm, dsForceAlarm, dsAccessGranted,
  dsLocked, dsTampered, dsOnSchedule, dsOnSoftwareOverride, dsOnHardwareOverride, dsOnFireAlarmOverride,
  dsOnShabbatOverride, dsOnPCOverride, dsOnEvent, dsOnSafeModeOverride, dsLeftOpenPreAlarm, dsDoorArmed,
  dsUnlockDelayEngaged, dsUnlockByPCPresetTime, dsUnlockByPCCustomTime, dsUnlockByPCSteady,
};
using TDoorsStatus = netmsg::TNXSet<TDoorStatus, uint32_t>;
// Written as a number and not derived from the enum, so it has to be changed by hand together with
// TDoorStatus: the last ordinal, 22, plus one. The literal counts below follow the same rule.
inline constexpr size_t kDoorStatusCount = 23;

// The status vocabulary the live-status items, their change notifications and the decoders
// share. Ordinals are the member numbers that travel in status bit mirrors and streams.

enum class TVirtualInputStatus : uint8_t {
  viOpen,
};
using TVirtualInputsStatus = netmsg::TNXSet<TVirtualInputStatus, uint8_t>;
inline constexpr size_t kVirtualInputStatusCount = 1;

// Eight options use up the 8-bit set, pgmoFlexibleModeOn being bit 7; a ninth needs wider storage
// as well as a new count.
enum class TPGMsOption : uint8_t {
  pgmoTimeBaseSecond, pgmoNormalStateClose, pgmoRFSupervisionOn, pgmoActivationModePulsed,
  pgmoPulseEvery30secIfArmed, pgmoPulseOnEveryAlarm, pgmoPulseOnArea2InAlarm, pgmoFlexibleModeOn,
};
using TPGMsOptions = netmsg::TNXSet<TPGMsOption, uint8_t>;
inline constexpr size_t kPGMsOptionCount = 8;

enum class TAUXStatus : uint8_t {
  axOpen,
};
using TAUXsStatus = netmsg::TNXSet<TAUXStatus, uint8_t>;
inline constexpr size_t kAUXStatusCount = 1;

enum class TIPStatus : uint8_t {
  ipEthernetLink, ipReportingLink, ipReportingReport,
};
using TIPsStatus = netmsg::TNXSet<TIPStatus, uint8_t>;
inline constexpr size_t kIPStatusCount = 3;

// The first thirteen members follow the order of the named TZoneStatus values, from dbEnabled
// beside zsEnabled at 0 to dbWasInAlarm beside zsAlarmInMemory at 12. Eighteen members outgrow 16
// bits.
enum class TDoorbellStatus : uint8_t {
  dbEnabled, dbOpen, dbTamper, dbInAlarm, dbInEntryDelay, dbInExitDelay, dbInDuozoneDelay, dbInBypass,
  dbInSupervisionTrouble, dbInTransmissionDelay, dbShutDown, dbInFireDelay, dbWasInAlarm,
  dbWirelesBatteryLow, dbBypassMemory, dbInWindowMode, dbNackAlarm, dbCancelExitDelay,
};
using TDoorbellsStatus = netmsg::TNXSet<TDoorbellStatus, uint32_t>;
inline constexpr size_t kDoorbellStatusCount = 18;

// Like-named states have other ordinals than in TPGMStatus: krsTamper is 0 where pgTamper is 1,
// krsPowerFailure 1 where pgPowerFailure is 3. A number from one enum therefore cannot be cast to
// the other.
enum class TKeypadRepeaterSirenStatus : uint8_t {
  krsTamper, krsPowerFailure, krsLowBattery, krsSupervisionTrouble, krsInternalSupervisionTrouble,
};
using TKeypadRepeaterSirensStatus = netmsg::TNXSet<TKeypadRepeaterSirenStatus, uint8_t>;
inline constexpr size_t kKeypadRepeaterSirenStatusCount = 5;

// TIPRRegErrors and TIPRRegErrorsSet (an IP receiver's registration errors) are the
// reporting options' own (panel/options/option_types.h).

enum class TTroubleGroup : uint8_t {
  // Twelve groups need more than 8 bits, so the set is stored in 16, with bits 12 to 15 unused.
  trblSystem, trblDialer, trblModule, trblBus, trblZoneTamper, trblZoneLowBattery, trblZoneFault,
  trblTimerLoss, trblFireLoop, trblGSM, trblIP, TrblZoneAntiMask,
};
using TTroublesGroup = netmsg::TNXSet<TTroubleGroup, uint16_t>;
inline constexpr size_t kTroubleGroupCount = 12;

// trblPanelTamper at ordinal 18 takes the set past 16 bits. The trouble enums share the trbl
// prefix but number their members separately, so a raw number means something only together with
// its own enum.
enum class TTroubleSystem : uint8_t {
  trblACFail, trblBatteryFail, trblAuxFail, trblBellCurrentLimit, trblBellDisconnected, trblROMCheckError,
  trblDetectorNeedsCleaning, trblRamCheckError, trblBattTrouble, trblRFSirenBattFail, trblRFSirenACFail,
  trblIPUnregistered, trblIPNoService, trblGSMNoService, trblRFInterference, trblGlobalMemIndicator,
  trblIPModuleSupervision, trblTamper, trblPanelTamper,
};
using TTroublesSystem = netmsg::TNXSet<TTroubleSystem, uint32_t>;
inline constexpr size_t kTroubleSystemCount = 19;

// Central station n has ordinal n, from 1 to 4; the two IP receivers are 8 and 9, the two GPRS
// receivers 10 and 11.
enum class TTroubleDialer : uint8_t {
  trblTLM, trblCentralStation1, trblCentralStation2, trblCentralStation3, trblCentralStation4, trblPC,
  trblPager, trblVoice, trblIPReceiver1, trblIPReceiver2, trblGPRSReceiver1ReportingFail,
  trblGPRSReceiver2ReportingFail,
};
using TTroublesDialer = netmsg::TNXSet<TTroubleDialer, uint16_t>;
inline constexpr size_t kTroubleDialerCount = 12;

enum class TTroubleBus : uint8_t {
  trblMissingKeypad, trblMissingModule, trblSafetyMismatch, trblGlobalBusFailure, trblTooManyModuleOnBus,
  trblBusModuleMisunderstand, trblRFMissingModule, trblRS485Power, trblMissingAccessory,
  trblMissingVoiceModule,
};
using TTroublesBus = netmsg::TNXSet<TTroubleBus, uint16_t>;
inline constexpr size_t kTroubleBusCount = 10;

// Receiver n is ordinal n + 3, so receiver 1 is 4 and receiver 4 is 7. trblGPRSUnregistered at 8
// is the member that makes the set 16 bits wide.
enum class TTroubleGSM : uint8_t {
  trblGSMMissingModule, trblGSMTamper, trblGSMRFJam, trblGSMServiceNotAvailable, trblGPRSFailToCommReceiver1,
  trblGPRSFailToCommReceiver2, trblGPRSFailToCommReceiver3, trblGPRSFailToCommReceiver4,
  trblGPRSUnregistered,
};
using TTroublesGSM = netmsg::TNXSet<TTroubleGSM, uint16_t>;
inline constexpr size_t kTroubleGSMCount = 9;

// Here receiver n is ordinal n + 1, from 2 to 5, not n + 3 as in TTroubleGSM. trblIPUnregistred,
// 6, is a separate value from the differently spelled trblIPUnregistered of TTroubleSystem, 11.
enum class TTroubleIP : uint8_t {
  trblIPMissingModule, trblIPServiceNotAvailable, trblIPFailToCommReceiver1, trblIPFailToCommReceiver2,
  trblIPFailToCommReceiver3, trblIPFailToCommReceiver4, trblIPUnregistred,
};
using TTroublesIP = netmsg::TNXSet<TTroubleIP, uint8_t>;
inline constexpr size_t kTroubleIPCount = 7;

// Module state flags: 66 members, more than a 32-bit set holds.
enum class TModule_Status : uint8_t {
  // msNotAssigned at 0 and msOK at 1 are flags like the others, so an empty set states neither of
  // them.
  msNotAssigned, msOK, msMissing, msRefresh, msScan, msNew, msToDelete, msAccessModule, msDynamicSupport,
  msHomeAutomationSupport, msLocate, msTamper, msSupervisionTrouble, msRFInterference, msNoService,
  msCableUnplugged, msGSMOnline, msDHCPError, msGSMEventBufferFull, msIPConnected, msVoiceConnected, msBusy,
  msGSMNoService, msIPRecRegistered, msIPRecRegistrationInProgress, msIPRecRegistrationError,
  msIPRecUnRegistered, msGPRSFailToComReceiver1, msGPRSFailToComReceiver2, msGPRSFailToComReceiver3,
  msGPRSFailToComReceiver4, msGPRSUnregistred, msIPFailToComReceiver1, msIPFailToComReceiver2,
  msIPFailToComReceiver3, msIPFailToComReceiver4, msIPModuleEnabled, msROMError, msTLMTrouble,
  msFailToComTrouble, msPrinterTrouble, msACTrouble, msBatteryTrouble, msAUXTrouble, msRFJamTrouble,
  msVBusTrouble, msDirectLightTrouble, msSelfTestFailure, msModuleUpgradeIdle, msModuleUpgradeStarting,
  msModuleUpgradeDownloading, msModuleUpgradeChecking, msModuleUpgradeDecrypting,
  msModuleUpgradeDecompressing, msModuleUpgradeUpgrading, msModuleUpgradeFutureUse, msModuleUpgradeError,
  msModuleUpgradeErrorNoFileAvailable, msModuleUpgradeErrorURLInvalid, msModuleUpgradeErrorURLNotAccessible,
  msModuleUpgradeErrorFileCorrupted, msModuleUpgradeSuccessfull, msIPReceiverSupervisionTrouble,
  msIPReceiverUnregisteredTrouble, msLANTrouble, msWANTrouble,
};
// The ninth byte holds msLANTrouble at bit 0 and msWANTrouble at bit 1; its upper six bits stay
// zero.
inline constexpr size_t kModule_StatusCount = 66;
using TModulesStatus = TBitFieldSet<TModule_Status, kModule_StatusCount>;

// trblModuleDirectLight at 32 and trblModuleSelfTestFailure at 33 are the two members a 32-bit
// mask could not hold; they sit alone in the fifth byte of the set.
enum class TTroubleModule : uint8_t {
  trblModuleTamper, trblModuleROMCheckError, trblModuleTLM, trblModuleFailToCommunicate,
  trblModulePrinterFault, trblModuleACFail, trblModuleBatteryFail, trblModuleSupplyOutputFail, trblBusFault,
  trblLocalBusFailure, trblOverHeat, trblPGMOutputFailure, trblBlownFuse, trblModuleRFJam,
  trblModuleVbusFailure, trblAntiMaskFailure, trblX10Failure, trblOverloadFailure, trblTooCold,
  trblModuleRAMCheckError, trblWirelessKeypadACFail, trblWirelessKeypadBattFail, trblWirelessRepeaterACFail,
  trblWirelessRepeaterBattFail, trblLinkLost, trblRec1SupervisionLost, trblRec2SupervisionLost,
  trblRec3SupervisionLost, trblRec4SupervisionLost, trblModuleRFInterference, trblFPGAFailure,
  trblRFSupervisionLoss, trblModuleDirectLight, trblModuleSelfTestFailure,
};
inline constexpr size_t kTroubleModuleCount = 34;
using TTroublesModule = TBitFieldSet<TTroubleModule, kTroubleModuleCount>;

// Panel status flags: 72 members.
enum class TPanel_Status : uint8_t {
  // Ordinals 0 to 71 fill nine bytes without a spare bit, psPanelMissing being bit 7 of the last.
  // One more member would make the set ten bytes long.
  psFailToCommCSTN1, psFailToCommCSTN2, psFailToCommCSTN3, psFailToCommPerso1, psFailToCommPerso2,
  psFailToCommPerso3, psFailToCommPerso4, psFailToCommPerso5, psFailToCommPerso6, psFailToCommPerso7,
  psFailToCommPerso8, psFailToCommVoice, psFailToCommPager, psFailToCommSMS, psFailToCommPC, psRFJam,
  psIPNoService, psGSMNoService, psTLMTrouble, psNoBattConsole, psLowBattConsole, psPowerFailConsole,
  psTamperConsole, psACOverloadConsole, psTimeLost, psModuleTamperTrouble, psModulePowerFail,
  psModuleLowBatt, psModuleSupTrouble, psCSTNChannelGPRS1, psCSTNChannelGPRS2, psCSTNChannelIP1,
  psCSTNChannelIP2, psCSTNChannelLand1, psCSTNChannelLand2, psCSTNChannelGSM1, psCSTNChannelGSM2, psRFTamper,
  psRFPowerFail, psRFLowBatt, psRFSupervisionLoss, psGSMMissingModule, psGSMMissingSimCard1,
  psGSMMissingSimCard2, psGPRSNoService, psIPMissingModule, psInternalLandLineNoService,
  psInternalGPRSNoService, psInternalGSMNoService, psInternalIPNoService, psMDXMissingModule,
  psMDXModuleTamper, psMDXMissingSimCard1, psMDXMissingSimCard2, psMDXSimcardLock1, psMDXSimcardLock2,
  psIPModuleEthernetCableUnplugged, psIPModuleDHCPError, psIPModuleHLCError, psLandLineNoService,
  psIPReceiverPollingError1, psIPReceiverPollingError2, psIPReceiverUnregistred1, psIPReceiverUnregistred2,
  psMDXReceiverPollingError1, psMDXReceiverPollingError2, psMDXReceiverUnregistred1,
  psMDXReceiverUnregistred2, psReportingFailureSequence1, psReportingFailureSequence2, psInputVoltageTrouble,
  psPanelMissing,
};
inline constexpr size_t kPanel_StatusCount = 72;
using TPanelStatus = TBitFieldSet<TPanel_Status, kPanel_StatusCount>;

// Single values.
enum class TDoorContactStatus : uint8_t {
  // One of these holds at a time, and a zero-initialised value reads as dcsShort, not dcsClose.
  dcsShort, dcsClose, dcsOpen, dcsTampered,
};
enum class TDelayStatus : uint8_t {
  eds_Begin, eds_End,
};
enum class TSupplyStatus : uint8_t {
  ssOK, ssWarning, ssCritical,
};
// Shares the ss prefix with TSupplyStatus but says which supply is meant, not how it is: ssOK and
// ssAC are both 0, and the enum classes keep them apart.
enum class TSupplyType : uint8_t {
  ssAC, ssDC, ssBattery, ssAux, ssGSMStatus, ssGSMPowerSupply, ssRFNoiseFloor,
};
enum class TMonitoringRFDevice : uint8_t {
  rfNone, rfzone, rfPGM, rfWK, rfWR, rfWS, rfRAM4,
};
enum class TModuleProgrammmingStatus : uint8_t {
  mpsNone, mpsFileAlreadyOpen, mpsBeginStarting, mpsBeginStarted, mpsBeginStartFailed, mpsEndFinishing,
  mpsEndFinished, mpsEndFinishFailed,
};

}  // namespace panel

namespace netmsg {
// The names stand in ordinal order, pgOpen for 0 up to pgFire2Wire for 15, so a member added or
// moved in the enum needs the same change here.
NX_ENUM_NAMES(panel::TPGMStatus, "pgOpen", "pgTamper", "pgRFSupervisionTrouble", "pgPowerFailure", "pgLowBattery",
              "pgInternalSupervisionTrouble", "pgOverride", "pgClose", "pgBellOnEvent", "pgBellFireAlarm",
              "pgPulseModeSlow", "pgPulseModeFast", "pgTimeActivated", "pgTestMode", "pgProgrammed",
              "pgFire2Wire");
NX_ENUM_NAMES(panel::TVirtualInputStatus,
              "viOpen");
NX_ENUM_NAMES(panel::TPGMsOption,
              "pgmoTimeBaseSecond", "pgmoNormalStateClose", "pgmoRFSupervisionOn",
              "pgmoActivationModePulsed", "pgmoPulseEvery30secIfArmed", "pgmoPulseOnEveryAlarm",
              "pgmoPulseOnArea2InAlarm", "pgmoFlexibleModeOn");
NX_ENUM_NAMES(panel::TAUXStatus,
              "axOpen");
NX_ENUM_NAMES(panel::TIPStatus,
              "ipEthernetLink", "ipReportingLink", "ipReportingReport");
NX_ENUM_NAMES(panel::TDoorContactStatus,
              "dcsShort", "dcsClose", "dcsOpen", "dcsTampered");
NX_ENUM_NAMES(panel::TDelayStatus,
              "eds_Begin", "eds_End");
NX_ENUM_NAMES(panel::TSupplyStatus,
              "ssOK", "ssWarning", "ssCritical");
NX_ENUM_NAMES(panel::TSupplyType,
              "ssAC", "ssDC", "ssBattery", "ssAux", "ssGSMStatus", "ssGSMPowerSupply", "ssRFNoiseFloor");
// The strings repeat the enumerators letter for letter, so rfzone keeps its small z.
NX_ENUM_NAMES(panel::TMonitoringRFDevice,
              "rfNone", "rfzone", "rfPGM", "rfWK", "rfWR", "rfWS", "rfRAM4");
}  // namespace netmsg
