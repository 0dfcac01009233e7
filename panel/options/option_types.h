// Enumerations and sets of the panel system options. Each is held in one byte (the sets in
// two), and a setter stores any byte unchanged, also one outside the value names: the model
// keeps the byte the panel holds, and windows show such a value as its number.
#pragma once

#include "netmsg/published_properties.h"

#include <cstdint>

namespace panel {

// The enumerators have no explicit values, so the position is the stored byte: ucl4Digits is 0,
// ucl6Digits 1, uclFlexible 2. Inserting or reordering a value, here or in an enum below, would
// change the meaning of bytes already stored; a new value can go only at the end.
enum TUserCodeLength : uint8_t { ucl4Digits, ucl6Digits, uclFlexible };
// The enumerators are unscoped and share namespace panel, so the prefix letter is what keeps
// wDisable apart from rDisable, tDisable and sDisable. Those four enums list their choices in the
// same order, 0 to 3, but as separate types they do not convert into one another without a cast.
enum TWTransOptions : uint8_t {
  wDisable,
  wDisarmedTroubleOnlyArmedTroubleOnly,
  wDisarmedtroubleOnlyArmedFollowZoneAlarmType,
  wDisarmedAudibleAlarmArmedFollowZoneAlarmType,
};
enum TZoneModuleTamperRecognOptions : uint8_t {
  rDisable,
  rDisarmedTroubleOnlyArmedTroubleOnly,
  rDisarmedtroubleOnlyArmedFollowZoneAlarmType,
  rDisarmedAudibleAlarmArmedFollowZoneAlarmType,
};
// Value 1 is the audible alarm when armed and 2 the trouble, the reverse of TMonitoringOptions,
// where 1 is trouble only. A byte of one must not be read as the other.
enum TTLMOptions : uint8_t {
  dDisabled,
  dArmedGenAudibleAlarm,
  dArmedGenTrouble,
  dTLMsilentAlarmBecomesAudibleAlarm,
};
// No value stands for off: a zero byte reads as hTransmitTestRepcodeEverytime.
enum THourlyTestTransmissionOptions : uint8_t {
  hTransmitTestRepcodeEverytime,
  hDisarmedOrArmedTransmitTestRepCodeEverytime,
  hControlPanelTransmitTestRepCodeEverytime,
  hTransmitTestEveryMinWhenArmedOrDisarmed,
};

// The names fill 0 to 15, all that four bits can hold. The rfFutureUse entries keep places 8 to
// 15, so a byte in that range still has a name; from 16 up it has none.
enum TReportingFormatType : uint8_t {
  rfADEMCO_SLOW, rfSILENT_KNIGHT_FAST, rfSESCOA, rfADEMCO_EXPRESS, rfCID_PAGER_FORMAT,
  rfADEMCO_CONTACT_ID, rfSIA_FSK_Level2, rfPAGER, rfFutureUse8, rfFutureUse9, rfFutureUse10,
  rfFutureUse11, rfFutureUse12, rfFutureUse13, rfFutureUse14, rfFutureUse15,
};
// 255 (kNoPhoneType) is "no type", outside the names.
enum TPhoneType : uint8_t { ptPC, ptSMS, ptBDMQ, ptCSTN };
// The cast is well defined because the enum has a fixed underlying type, uint8_t, which holds any
// value from 0 to 255. Code that indexes by phone type must test for this value first, since the
// names end at 3.
inline constexpr TPhoneType kNoPhoneType = static_cast<TPhoneType>(255);

enum TIPLineMonitoringOptions : uint8_t {
  loDisabled,
  loWhenDisarmTroubleOnlyWhenArmAudibleAlarm,
  loWhenDisarmTroubleOnlyWhenArmTroubleOnly,
  loSilentAlarmBecomesAudibleAlarm,
};
enum TUseLandlineDialerReporting : uint8_t { lrAsbackupToIPReporting, lrInAdditionToIPReporting };
enum TEnableIPReporting : uint8_t { erDisabled, erEnabled };

// Twelve errors, 0 to 11, are more than the eight bits of one byte can flag, so the set below is
// built on uint16_t. At one bit an error, sixteen is the limit; more would need a wider type and
// so a different stored size.
enum TIPRRegErrors : uint8_t {
  errIPRecNoIPModule, errIPRecEthernetUnplugged, errIPRecDHCPError, errIPRecNoIPAddress,
  errIPRecNoIPPort, errIPRecNoIPAccount, errIPRecNoAccessPointName, errIPRecCannotConnect,
  errIPRecInvalidProfile, errIPRecInvalidFormat, errIPRecAccountInUse, errIPRecFull,
};
using TIPRRegErrorsSet = netmsg::TNXSet<TIPRRegErrors, uint16_t>;

// The WQ/RT, Solvanta and WQ1550 option groups.
enum TKLQ6Version : uint8_t { trv2_0, trv2_01AndHigher };
enum TMGTLMOptions : uint8_t {
  mgTLMDisable,
  mgDisarmedTroubleOnlyArmedAudibleAlarm,
  mgDisarmedTroubleOnlyArmedTroubleOnly,
  mgSilentAlarmBecomeAudibleAlarm,
};
enum TAutoTestReportTransmission : uint8_t { atEveryDaysOnHour, atHour, atHoursOnMinute, atHourOrHoursOnMinute };
enum TTamperRecognition : uint8_t {
  tDisable,
  tDisarmedTroubleOnlyArmedTroubleOnly,
  tDisarmedtroubleOnlyArmedFollowZoneAlarmType,
  tDisarmedAudibleAlarmArmedFollowZoneAlarmType,
};
enum TSupervisionOptions : uint8_t {
  sDisable,
  sDisarmedTroubleOnlyArmedTroubleOnly,
  sDisarmedTroubleOnlyArmedFollowZoneAlarmType,
  sDisarmedAudibleAlarmArmedFollowZoneAlarmType,
};
// The reaction grows with the number: 0 none, 1 trouble, 2 alarm when armed, 3 alarm in either
// state.
enum TSolvanta_TLMOptions : uint8_t { tlmDisabled, tlmTroubleOnly, tlmAlarmWhenArmed, tlmAlarmAlways };
enum TWQ1550OnBoard : uint8_t { obPGM, obZone };
enum TNormalState : uint8_t { nsNormallyOpen, nsNormallyClose };
enum TMonitoringOptions : uint8_t {
  moDisabled,
  moTroubleOnly,
  moDisarmedTroubleOnlyArmedAudibleAlarm,
  moSilentAlarmsBecomeAudible,
};

// ---- WQ1550 reporting objects and the LP896 communicator ----
enum TGSMBand : uint8_t { gb850MHz_1900MHz, gb900MHz_1800MHz };
// pfVoice is 1 and pfSMS is 2, so pfVoice_SMS, 3, equals the two combined bit by bit (1 | 2). The
// same holds for aaArea1, aaArea2 and aaBoth in the next enum.
enum TWQ1550PersonalReportingFormat : uint8_t { pfDisabled, pfVoice, pfSMS, pfVoice_SMS };
enum TWQ1550AreaAssignement : uint8_t { aaDisabled, aaArea1, aaArea2, aaBoth };
enum TWQ1550CentralStationReportingFormat : uint8_t {
  cfAdemcoSlow,
  cfSilentKnight,
  cfSescoa,
  cfAdemcoExpress,
  cfContactID,
  crFutureUse5,
  cfFutureUse6,
  cfFutureUse7,
  cfFutureUse8,
  cfFutureUse9,
  cfFutureUse10,
  cfFutureUse11,
  cfFutureUse12,
  cfFutureUse13,
  cfFutureUse14,
  cfFutureUse15,
};
// ---- end WQ1550 / LP896 ----

}  // namespace panel

// The value names, as the object stream carries them.
namespace netmsg {
// The macro gets just the type and the strings, so a string belongs to a value by its position:
// "ucl6Digits", the second, names 1. Each list must keep the order and count of its enum. Changing
// a string changes the stream's form even when the number stays the same.
NX_ENUM_NAMES(panel::TUserCodeLength, "ucl4Digits", "ucl6Digits", "uclFlexible");
NX_ENUM_NAMES(panel::TWTransOptions, "wDisable", "wDisarmedTroubleOnlyArmedTroubleOnly",
              "wDisarmedtroubleOnlyArmedFollowZoneAlarmType", "wDisarmedAudibleAlarmArmedFollowZoneAlarmType");
NX_ENUM_NAMES(panel::TZoneModuleTamperRecognOptions, "rDisable", "rDisarmedTroubleOnlyArmedTroubleOnly",
              "rDisarmedtroubleOnlyArmedFollowZoneAlarmType", "rDisarmedAudibleAlarmArmedFollowZoneAlarmType");
NX_ENUM_NAMES(panel::TTLMOptions, "dDisabled", "dArmedGenAudibleAlarm", "dArmedGenTrouble",
              "dTLMsilentAlarmBecomesAudibleAlarm");
NX_ENUM_NAMES(panel::THourlyTestTransmissionOptions, "hTransmitTestRepcodeEverytime",
              "hDisarmedOrArmedTransmitTestRepCodeEverytime", "hControlPanelTransmitTestRepCodeEverytime",
              "hTransmitTestEveryMinWhenArmedOrDisarmed");
NX_ENUM_NAMES(panel::TReportingFormatType, "rfADEMCO_SLOW", "rfSILENT_KNIGHT_FAST", "rfSESCOA",
              "rfADEMCO_EXPRESS", "rfCID_PAGER_FORMAT", "rfADEMCO_CONTACT_ID", "rfSIA_FSK_Level2", "rfPAGER",
              "rfFutureUse8", "rfFutureUse9", "rfFutureUse10", "rfFutureUse11", "rfFutureUse12", "rfFutureUse13",
              "rfFutureUse14", "rfFutureUse15");
// The list stops at ptCSTN, 3, so kNoPhoneType, 255, has no name to look up.
NX_ENUM_NAMES(panel::TPhoneType, "ptPC", "ptSMS", "ptBDMQ", "ptCSTN");
NX_ENUM_NAMES(panel::TIPLineMonitoringOptions, "loDisabled", "loWhenDisarmTroubleOnlyWhenArmAudibleAlarm",
              "loWhenDisarmTroubleOnlyWhenArmTroubleOnly", "loSilentAlarmBecomesAudibleAlarm");
NX_ENUM_NAMES(panel::TUseLandlineDialerReporting, "lrAsbackupToIPReporting", "lrInAdditionToIPReporting");
NX_ENUM_NAMES(panel::TEnableIPReporting, "erDisabled", "erEnabled");
NX_ENUM_NAMES(panel::TIPRRegErrors, "errIPRecNoIPModule", "errIPRecEthernetUnplugged", "errIPRecDHCPError",
              "errIPRecNoIPAddress", "errIPRecNoIPPort", "errIPRecNoIPAccount", "errIPRecNoAccessPointName",
              "errIPRecCannotConnect", "errIPRecInvalidProfile", "errIPRecInvalidFormat", "errIPRecAccountInUse",
              "errIPRecFull");
NX_ENUM_NAMES(panel::TKLQ6Version, "trv2_0", "trv2_01AndHigher");
NX_ENUM_NAMES(panel::TMGTLMOptions, "mgTLMDisable", "mgDisarmedTroubleOnlyArmedAudibleAlarm",
              "mgDisarmedTroubleOnlyArmedTroubleOnly", "mgSilentAlarmBecomeAudibleAlarm");
NX_ENUM_NAMES(panel::TAutoTestReportTransmission, "atEveryDaysOnHour", "atHour", "atHoursOnMinute",
              "atHourOrHoursOnMinute");
NX_ENUM_NAMES(panel::TTamperRecognition, "tDisable", "tDisarmedTroubleOnlyArmedTroubleOnly",
              "tDisarmedtroubleOnlyArmedFollowZoneAlarmType", "tDisarmedAudibleAlarmArmedFollowZoneAlarmType");
NX_ENUM_NAMES(panel::TSupervisionOptions, "sDisable", "sDisarmedTroubleOnlyArmedTroubleOnly",
              "sDisarmedTroubleOnlyArmedFollowZoneAlarmType", "sDisarmedAudibleAlarmArmedFollowZoneAlarmType");
NX_ENUM_NAMES(panel::TSolvanta_TLMOptions, "tlmDisabled", "tlmTroubleOnly", "tlmAlarmWhenArmed", "tlmAlarmAlways");
NX_ENUM_NAMES(panel::TWQ1550OnBoard, "obPGM", "obZone");
NX_ENUM_NAMES(panel::TNormalState, "nsNormallyOpen", "nsNormallyClose");
NX_ENUM_NAMES(panel::TMonitoringOptions, "moDisabled", "moTroubleOnly", "moDisarmedTroubleOnlyArmedAudibleAlarm",
              "moSilentAlarmsBecomeAudible");
// WQ1550 reporting objects and the LP896 communicator.
NX_ENUM_NAMES(panel::TGSMBand, "gb850MHz_1900MHz", "gb900MHz_1800MHz");
NX_ENUM_NAMES(panel::TWQ1550PersonalReportingFormat, "pfDisabled", "pfVoice", "pfSMS", "pfVoice_SMS");
NX_ENUM_NAMES(panel::TWQ1550AreaAssignement, "aaDisabled", "aaArea1", "aaArea2", "aaBoth");
NX_ENUM_NAMES(panel::TWQ1550CentralStationReportingFormat, "cfAdemcoSlow", "cfSilentKnight", "cfSescoa",
              "cfAdemcoExpress", "cfContactID", "crFutureUse5", "cfFutureUse6", "cfFutureUse7", "cfFutureUse8",
              "cfFutureUse9", "cfFutureUse10", "cfFutureUse11", "cfFutureUse12", "cfFutureUse13", "cfFutureUse14",
              "cfFutureUse15");
}  // namespace netmsg

// The WQ/RT panels' communication setting.
namespace panel {
// The numbers differ from TReportingFormatType, because this enum has no CID_PAGER_FORMAT: Contact
// ID is 4 and SIA FSK 5 here, against 5 and 6 there. The byte 5 thus means SIA FSK in one and
// Contact ID in the other, so convert by meaning and not by number.
enum TMGReportingFormatType : uint8_t {
  fmADEMCO_SLOW, fmSILENT_KNIGHT_FAST, fmSESCOA, fmADEMCO_EXPRESS, fmADEMCO_CONTACT_ID, fmSIA_FSK_Level2,
  fmFutureUse6, fmFutureUse7, fmFutureUse8, fmFutureUse9, fmFutureUse10, fmFutureUse11, fmFutureUse12,
  fmFutureUse13, fmFutureUse14, fmFutureUse15,
};
}  // namespace panel
