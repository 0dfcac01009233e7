// The fields of the Ventrima images that both panel classes read and write through one body:
// each names its VU map, its OLA map (with the OLA map of zones 97 to 192 where the field has
// one) and the record view an OLA write of it is mirrored into. A field without a VU map is
// OLA only; the VU class reads and writes nothing through it.
#pragma once

#include <cstdint>

namespace panel {

struct TVentrimaField {
  const char* VUMap;
  const char* OLAMap;
  // Zones 97 to 192 of the OLA image: item zone - 96 of this map; nullptr for one map.
  const char* OLAExMap;
  // The mirror of an OLA write: record type (0 for none) and group; the record is the item.
  uint32_t RecordType;
  uint32_t Group;
};

namespace ventrima_fields {

// Zones: record type 30 (labels 31), record = zone number.
inline constexpr TVentrimaField kZoneSerialNo{"Map_Ventrima_Zone_SerialNo", "Map_KRN_OLA_Zone_SerialNo",
                                              "Map_KRN_OLA_Zone_SerialNoEx", 30, 0};
inline constexpr TVentrimaField kZoneInputNo{"Map_Ventrima_Zone_InputNo", "Map_KRN_OLA_Zone_InputNo",
                                             "Map_KRN_OLA_Zone_InputNoEx", 30, 1};
inline constexpr TVentrimaField kZoneDefinition{"Map_Ventrima_Zone_Definitions", "Map_KRN_OLA_Zone_Definitions",
                                                "Map_KRN_OLA_Zone_DefinitionsEx", 30, 2};
inline constexpr TVentrimaField kZoneAssignment{"Map_Ventrima_Zone_Assignments", "Map_KRN_OLA_Zone_Assignments",
                                                "Map_KRN_OLA_Zone_AssignmentsEx", 30, 3};
inline constexpr TVentrimaField kZoneOptions{"Map_Ventrima_Zone_Options", "Map_KRN_OLA_Zone_Options",
                                             "Map_KRN_OLA_Zone_OptionsEx", 30, 4};
inline constexpr TVentrimaField kZoneAlarmType{"Map_Ventrima_Zone_Options_AlarmType", "Map_KRN_OLA_ZoneOption_AlarmType",
                                               "Map_KRN_OLA_Zone_Options_AlarmTypeEx", 30, 5};
inline constexpr TVentrimaField kZoneLabel{"Map_Ventrima_Zone_Labels", "Map_KRN_OLA_Zone_Labels",
                                           "Map_KRN_OLA_Zone_LabelsEx", 31, 0};
inline constexpr TVentrimaField kZoneAlarmCode{"Map_Ventrima_ReportingCodes_AlarmCodes",
                                               "Map_KRN_OLA_ZoneCodes_AlarmCodes",
                                               "Map_KRN_OLA_ZoneCodes_AlarmCodesEx", 30, 6};
inline constexpr TVentrimaField kZoneAlarmRestoreCode{"Map_Ventrima_ReportingCodes_AlarmRestoreCodes",
                                                      "Map_KRN_OLA_ZoneCodes_AlarmRestoreCodes",
                                                      "Map_KRN_OLA_ZoneCodes_AlarmRestoreCodesEx", 30, 7};
inline constexpr TVentrimaField kZoneTamperCode{"Map_Ventrima_ReportingCodes_TamperTroubleCodes",
                                                "Map_KRN_OLA_ZoneCodes_TamperTroubleCodes",
                                                "Map_KRN_OLA_ZoneCodes_TamperTroubleCodesEx", 30, 8};
inline constexpr TVentrimaField kZoneTamperRestoreCode{"Map_Ventrima_ReportingCodes_TamperTroubleRestoreCodes",
                                                       "Map_KRN_OLA_ZoneCodes_TamperTroubleRestoreCodes",
                                                       "Map_KRN_OLA_ZoneCodes_TamperTroubleRestoreCodesEx", 30, 9};
// The OLA zone-bits byte of every zone (one map for all 192), groups 10 to 15.
inline constexpr TVentrimaField kZoneTamper{nullptr, "Map_KRN_OLA_Zone_Tamper", nullptr, 30, 10};
inline constexpr TVentrimaField kZoneTamperSupervision{nullptr, "Map_KRN_OLA_Zone_TamperSupervision", nullptr, 30, 11};
inline constexpr TVentrimaField kZoneAntimask{nullptr, "Map_KRN_OLA_Zone_Antimask", nullptr, 30, 12};
inline constexpr TVentrimaField kZoneAntimaskSupervision{nullptr, "Map_KRN_OLA_Zone_AntimaskSupervision", nullptr, 30,
                                                         13};
inline constexpr TVentrimaField kZoneBuzzerAlarmWhenDisarm{nullptr, "Map_KRN_OLA_Zone_BuzzerAlarmWhenDisarm", nullptr,
                                                           30, 14};
inline constexpr TVentrimaField kZoneBuzzerAlarmReported{nullptr, "Map_KRN_OLA_Zone_BuzzerAlarmReported", nullptr, 30,
                                                         15};

// Key switches (OLA only): record type 32, record = key switch number.
inline constexpr TVentrimaField kKeySwitchSerialNo{nullptr, "Map_KRN_OLA_Keyswitch_SerialNo", nullptr, 32, 0};
inline constexpr TVentrimaField kKeySwitchInputNo{nullptr, "Map_KRN_OLA_Keyswitch_InputNo", nullptr, 32, 1};
inline constexpr TVentrimaField kKeySwitchDefinition{nullptr, "Map_KRN_OLA_Keyswitch_Definitions", nullptr, 32, 2};
inline constexpr TVentrimaField kKeySwitchAssignment{nullptr, "Map_KRN_OLA_Keyswitch_Assignments", nullptr, 32, 3};
inline constexpr TVentrimaField kKeySwitchOptions{nullptr, "Map_KRN_OLA_Keyswitch_Options", nullptr, 32, 4};

// Report codes.
inline constexpr TVentrimaField kKeySwitchArmingCode{"Map_Ventrima_ReportingCodes_ArmingKeySw",
                                                     "Map_KRN_OLA_Arm_Keys_Report", nullptr, 32, 5};
inline constexpr TVentrimaField kKeySwitchDisarmingCode{"Map_Ventrima_ReportingCodes_DisarmingKeySw",
                                                        "Map_KRN_OLA_DisArm_Keys_Report", nullptr, 32, 6};
inline constexpr TVentrimaField kUserArmingCode{"Map_Ventrima_ReportingCodes_ArmingCodes",
                                                "Map_KRN_OLA_UsersArmingCodes", nullptr, 38, 0};
inline constexpr TVentrimaField kUserDisarmingCode{"Map_Ventrima_ReportingCodes_DisarmingCodes",
                                                   "Map_KRN_OLA_UsersDisarmingCodes", nullptr, 38, 1};
inline constexpr TVentrimaField kSpecialSystemCode{"Map_Ventrima_SpecialReportCodes", "Map_KRN_OLA_SpecialReportCodes",
                                                   nullptr, 53, 0};
inline constexpr TVentrimaField kSpecialArmingCode{"Map_Ventrima_SpecialArmingReportCodes",
                                                   "Map_KRN_OLA_SpecialArmingReportCodes", nullptr, 54, 0};
inline constexpr TVentrimaField kSpecialDisarmingCode{"Map_Ventrima_SpecialDisarmingReportCodes",
                                                      "Map_KRN_OLA_SpecialDisarmingReportCodes", nullptr, 55, 0};
inline constexpr TVentrimaField kSpecialAlarmCode{"Map_Ventrima_SpecialAlarmReportCodes",
                                                  "Map_KRN_OLA_SpecialAlarmReportCodes", nullptr, 56, 0};
inline constexpr TVentrimaField kTroubleCode{"Map_Ventrima_TroubleReportCodes", "Map_KRN_OLA_TroubleReportCodes", nullptr,
                                             57, 0};
inline constexpr TVentrimaField kTroubleRestoreCode{"Map_Ventrima_TroubleRestoreReportCodes",
                                                    "Map_KRN_OLA_TroubleRestoreReportCodes", nullptr, 58, 0};
// Addressed by the items' Position, with the number of codes of their block.
inline constexpr TVentrimaField kQDTroubleCode{nullptr, "Map_KRN_OLAQD_TroubleReportCodes", nullptr, 57, 1};
inline constexpr TVentrimaField kQDTroubleRestoreCode{nullptr, "Map_KRN_OLAQD_TroubleRestoreReportCodes", nullptr, 58,
                                                      1};
inline constexpr uint32_t kQDTroubleBlock = 120;
inline constexpr TVentrimaField kCommunicationCode{nullptr, "Map_KRN_OLA_889_45_V150_QP903MDX_Report", nullptr, 67, 0};
inline constexpr uint32_t kCommunicationBlock = 16;
inline constexpr TVentrimaField kIPCode{nullptr, "Map_KRN_OLA_889_45_V150_QP903_Report", nullptr, 68, 0};
inline constexpr uint32_t kIPBlock = 12;

// Hardware inputs: speeds of every input, and the OLA wiring and resistor bytes of inputs 1-8.
inline constexpr TVentrimaField kInputSpeed{"Map_Ventrima_Input_Speeds", "Map_KRN_OLA_Input_Speeds", nullptr, 34, 0};
inline constexpr TVentrimaField kInputWiring{nullptr, "Map_KRN_OLA_889_V260_EOL_ATZ_PER_ZONES", nullptr, 35, 2};
inline constexpr TVentrimaField kInputResistor{nullptr, "Map_KRN_OLA_ResistorPatternInputs", nullptr, 35, 3};

// Doors (record types 39 and 40, record = door number) and access levels (42, record = level).
inline constexpr TVentrimaField kDoorSerialNo{"Map_Ventrima_Door_SerialNo", "Map_KRN_OLA_Door_SerialNo", nullptr, 39, 0};
inline constexpr TVentrimaField kDoorMode{"Map_Ventrima_AccessDoorMode", "Map_KRN_OLA_AccessDoorMode", nullptr, 39, 1};
inline constexpr TVentrimaField kDoorLabel{"Map_Ventrima_AccessDoor_Labels", "Map_KRN_OLA_AccessDoor_Labels", nullptr,
                                           40, 0};
inline constexpr TVentrimaField kAccessLevel{"Map_Ventrima_AccessLevels", "Map_KRN_OLA_AccessLevels", nullptr, 42, 0};

// Access schedules and their backup links (record type 41, record = schedule number), and
// the holiday bitmap of each month (43, record = month).
inline constexpr TVentrimaField kAccessSchedule{"Map_Ventrima_AccessSchedules", "Map_KRN_OLA_AccessSchedules", nullptr,
                                                41, 0};
inline constexpr TVentrimaField kScheduleLink{"Map_VentrimaScheduleLink", "Map_KRN_OLA_ScheduleLink", nullptr, 41, 1};
inline constexpr TVentrimaField kAccessHolidays{"Map_Ventrima_AccessHolidays", "Map_KRN_OLA_AccessHolidays", nullptr,
                                                43, 0};

// The 10-byte user record (record type 37, record = user number) and the first block of user
// labels (59; the OLA panels keep users above 256 in a second block, see ola_users.cpp).
inline constexpr TVentrimaField kUserCode{"Map_Ventrima_UsersCodes", "Map_KRN_OLA_UsersCodes", nullptr, 37, 0};
inline constexpr TVentrimaField kUserOptions{"Map_Ventrima_UsersOptions", "Map_KRN_OLA_UsersOptions", nullptr, 37, 1};
inline constexpr TVentrimaField kUserAssignment{"Map_Ventrima_UsersAssignment", "Map_KRN_OLA_UsersAssignment", nullptr,
                                                37, 2};
inline constexpr TVentrimaField kUserAccessLevel{"Map_Ventrima_UsersAccessLevel", "Map_KRN_OLA_UsersAccessLevel",
                                                 nullptr, 37, 3};
inline constexpr TVentrimaField kUserAccessSchedule{"Map_Ventrima_UsersAccessSchedule",
                                                    "Map_KRN_OLA_UsersAccessSchedule", nullptr, 37, 4};
inline constexpr TVentrimaField kUserCardOptions{"Map_Ventrima_UsersCardsOptions", "Map_KRN_OLA_CardsOptions", nullptr,
                                                 37, 5};
inline constexpr TVentrimaField kUserCardFamily{"Map_Ventrima_UsersCardSerialNo1", "Map_KRN_OLA_CardSerialNo1", nullptr,
                                                37, 6};
inline constexpr TVentrimaField kUserCardNumber{"Map_Ventrima_UsersCardSerialNo2", "Map_KRN_OLA_CardSerialNo2", nullptr,
                                                37, 7};
inline constexpr TVentrimaField kUserLabel{"Map_Ventrima_Users_Labels", "Map_KRN_OLA_UsersCodes_Labels", nullptr, 59, 0};

}  // namespace ventrima_fields
}  // namespace panel
