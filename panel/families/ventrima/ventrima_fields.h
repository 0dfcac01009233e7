// The fields of the Ventrima images that both panel classes read and write through one body:
// each names its VU map, its OLA map (with the OLA map of zones 97 to 192 where the field has
// one) and the record view an OLA write of it is mirrored into. A field without a VU map is
// OLA only; the VU class reads and writes nothing through it.
#pragma once

#include <cstdint>

namespace panel {

// One row of the table below. It is an aggregate filled by position: VU map, OLA map, OLA map of
// the upper zones, record type, group. Swapping two names or the two numbers still compiles, so
// check the order when adding a row. The names point to string literals, which live as long as the
// program, so a copy of a field stays valid.
struct TVentrimaField {
  // Null for an OLA-only field, so it has to be tested before it is used as a map name.
  const char* VUMap;
  // Set in every row of this table. In the Ex rows of the PGMs it is the name of the upper block,
  // and OLAExMap stays null there.
  const char* OLAMap;
  // Zones 97 to 192 of the OLA image: item zone - 96 of this map; nullptr for one map.
  const char* OLAExMap;
  // The mirror of an OLA write: record type (0 for none) and group; the record is the item.
  uint32_t RecordType;
  // Tells apart the fields that share a record type: in type 30, groups 0 to 15 are sixteen fields
  // of the same zone. Two fields with equal type and group land in the same place unless their
  // records differ. It has no meaning when RecordType is 0.
  uint32_t Group;
};

namespace ventrima_fields {

// Zones: record type 30 (labels 31), record = zone number.
inline constexpr TVentrimaField kZoneSerialNo{"Map_Ventrima_Zone_SerialNo", "Map_KRN_OLA_Zone_SerialNo",
                                              "Map_KRN_OLA_Zone_SerialNoEx", 30, 0};
// The two OLA maps divide the zones after 96: zone 96 is item 96 of the first map, zone 97 is item
// 1 and zone 192 item 96 of the Ex map. The mirror keeps the full zone number, so zone 100 lies in
// Ex item 4 but belongs to record 100.
inline constexpr TVentrimaField kZoneInputNo{"Map_Ventrima_Zone_InputNo", "Map_KRN_OLA_Zone_InputNo",
                                             "Map_KRN_OLA_Zone_InputNoEx", 30, 1};
inline constexpr TVentrimaField kZoneDefinition{"Map_Ventrima_Zone_Definitions", "Map_KRN_OLA_Zone_Definitions",
                                                "Map_KRN_OLA_Zone_DefinitionsEx", 30, 2};
inline constexpr TVentrimaField kZoneAssignment{"Map_Ventrima_Zone_Assignments", "Map_KRN_OLA_Zone_Assignments",
                                                "Map_KRN_OLA_Zone_AssignmentsEx", 30, 3};
inline constexpr TVentrimaField kZoneOptions{"Map_Ventrima_Zone_Options", "Map_KRN_OLA_Zone_Options",
                                             "Map_KRN_OLA_Zone_OptionsEx", 30, 4};
// The alarm type has maps and a group apart from kZoneOptions, so storing a zone's options does
// not store its alarm type; a change to both needs two writes.
inline constexpr TVentrimaField kZoneAlarmType{"Map_Ventrima_Zone_Options_AlarmType", "Map_KRN_OLA_ZoneOption_AlarmType",
                                               "Map_KRN_OLA_Zone_Options_AlarmTypeEx", 30, 5};
// Labels are mirrored under a record type of their own, here 31 beside 30. Doors (39 and 40),
// users (37 and 59) and partitions (51 and 52) follow the same pattern, so the group starts again
// at 0.
inline constexpr TVentrimaField kZoneLabel{"Map_Ventrima_Zone_Labels", "Map_KRN_OLA_Zone_Labels",
                                           "Map_KRN_OLA_Zone_LabelsEx", 31, 0};
// The report codes return to record type 30 and take up its groups where kZoneAlarmType left off:
// 6 and 7 for alarm and restore, 8 and 9 for tamper and its restore.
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
// With a single map for all zones there is no step at 96: zone 100 is item 100 here, while in the
// fields above it is item 4 of the Ex map. Subtracting 96 here would reach the bits of another
// zone.
inline constexpr TVentrimaField kZoneTamperSupervision{nullptr, "Map_KRN_OLA_Zone_TamperSupervision", nullptr, 30, 11};
inline constexpr TVentrimaField kZoneAntimask{nullptr, "Map_KRN_OLA_Zone_Antimask", nullptr, 30, 12};
inline constexpr TVentrimaField kZoneAntimaskSupervision{nullptr, "Map_KRN_OLA_Zone_AntimaskSupervision", nullptr, 30,
                                                         13};
// The two buzzer fields, this one and the next, finish record type 30 at groups 14 and 15. All six
// of these zone bits have a null VU map, so they have no counterpart on the VU image.
inline constexpr TVentrimaField kZoneBuzzerAlarmWhenDisarm{nullptr, "Map_KRN_OLA_Zone_BuzzerAlarmWhenDisarm", nullptr,
                                                           30, 14};
inline constexpr TVentrimaField kZoneBuzzerAlarmReported{nullptr, "Map_KRN_OLA_Zone_BuzzerAlarmReported", nullptr, 30,
                                                         15};

// Key switches (OLA only): record type 32, record = key switch number.
inline constexpr TVentrimaField kKeySwitchSerialNo{nullptr, "Map_KRN_OLA_Keyswitch_SerialNo", nullptr, 32, 0};
// The key switch number is both the item in the map and the record of the mirror, with no second
// block as the zones have. Groups 0 to 4 are the settings; 5 and 6 are the two report codes
// further down.
inline constexpr TVentrimaField kKeySwitchInputNo{nullptr, "Map_KRN_OLA_Keyswitch_InputNo", nullptr, 32, 1};
inline constexpr TVentrimaField kKeySwitchDefinition{nullptr, "Map_KRN_OLA_Keyswitch_Definitions", nullptr, 32, 2};
inline constexpr TVentrimaField kKeySwitchAssignment{nullptr, "Map_KRN_OLA_Keyswitch_Assignments", nullptr, 32, 3};
inline constexpr TVentrimaField kKeySwitchOptions{nullptr, "Map_KRN_OLA_Keyswitch_Options", nullptr, 32, 4};

// Report codes.
inline constexpr TVentrimaField kKeySwitchArmingCode{"Map_Ventrima_ReportingCodes_ArmingKeySw",
                                                     "Map_KRN_OLA_Arm_Keys_Report", nullptr, 32, 5};
// Unlike the key switch settings above, the two report codes have VU maps as well. The VU class
// therefore handles the codes of a key switch but not its serial number, input, definition,
// assignment or options.
inline constexpr TVentrimaField kKeySwitchDisarmingCode{"Map_Ventrima_ReportingCodes_DisarmingKeySw",
                                                        "Map_KRN_OLA_DisArm_Keys_Report", nullptr, 32, 6};
inline constexpr TVentrimaField kUserArmingCode{"Map_Ventrima_ReportingCodes_ArmingCodes",
                                                "Map_KRN_OLA_UsersArmingCodes", nullptr, 38, 0};
// User report codes have a record type of their own, 38, apart from the user record under 37. Both
// use the user number as record, so the type is what keeps group 0 here from falling on the user
// code.
inline constexpr TVentrimaField kUserDisarmingCode{"Map_Ventrima_ReportingCodes_DisarmingCodes",
                                                   "Map_KRN_OLA_UsersDisarmingCodes", nullptr, 38, 1};
inline constexpr TVentrimaField kSpecialSystemCode{"Map_Ventrima_SpecialReportCodes", "Map_KRN_OLA_SpecialReportCodes",
                                                   nullptr, 53, 0};
// From here to the trouble restore codes each list has its own record type, 53 to 58, and uses
// group 0; the item number alone selects the code within a list.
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
// Group 1 keeps these codes apart from the ordinary ones of the same type: item 5 of
// kTroubleRestoreCode belongs to type 58, group 0, record 5, and Position 5 here to group 1,
// record 5.
inline constexpr TVentrimaField kQDTroubleRestoreCode{nullptr, "Map_KRN_OLAQD_TroubleRestoreReportCodes", nullptr, 58,
                                                      1};
inline constexpr uint32_t kQDTroubleBlock = 120;
// The block sizes differ from field to field, 120, 16 and 12, and each constant belongs with the
// fields just above it. Using 120 with this field would reach far past its 16 codes.
inline constexpr TVentrimaField kCommunicationCode{nullptr, "Map_KRN_OLA_889_45_V150_QP903MDX_Report", nullptr, 67, 0};
inline constexpr uint32_t kCommunicationBlock = 16;
// Has its own record type, 68, rather than another group of 67, so both this field and
// kCommunicationCode can use group 0.
inline constexpr TVentrimaField kIPCode{nullptr, "Map_KRN_OLA_889_45_V150_QP903_Report", nullptr, 68, 0};
inline constexpr uint32_t kIPBlock = 12;

// Hardware inputs: speeds of every input, and the OLA wiring and resistor bytes of inputs 1-8.
inline constexpr TVentrimaField kInputSpeed{"Map_Ventrima_Input_Speeds", "Map_KRN_OLA_Input_Speeds", nullptr, 34, 0};
// Speeds are under record type 34, wiring and resistors under 35, where this table starts at group
// 2. No field here names groups 0 and 1 of that type, which does not mean that they are free for a
// new field.
inline constexpr TVentrimaField kInputWiring{nullptr, "Map_KRN_OLA_889_V260_EOL_ATZ_PER_ZONES", nullptr, 35, 2};
inline constexpr TVentrimaField kInputResistor{nullptr, "Map_KRN_OLA_ResistorPatternInputs", nullptr, 35, 3};

// Doors (record types 39 and 40, record = door number) and access levels (42, record = level).
inline constexpr TVentrimaField kDoorSerialNo{"Map_Ventrima_Door_SerialNo", "Map_KRN_OLA_Door_SerialNo", nullptr, 39, 0};
// Shares record type 39 with the serial number, so one door record holds both: door 2 has its
// serial in group 0 and its mode in group 1 of record 2.
inline constexpr TVentrimaField kDoorMode{"Map_Ventrima_AccessDoorMode", "Map_KRN_OLA_AccessDoorMode", nullptr, 39, 1};
inline constexpr TVentrimaField kDoorLabel{"Map_Ventrima_AccessDoor_Labels", "Map_KRN_OLA_AccessDoor_Labels", nullptr,
                                           40, 0};
// The record is the access level, not a user or a door. A user refers to a level through
// kUserAccessLevel, which is a separate field of the user record.
inline constexpr TVentrimaField kAccessLevel{"Map_Ventrima_AccessLevels", "Map_KRN_OLA_AccessLevels", nullptr, 42, 0};

// Access schedules and their backup links (record type 41, record = schedule number), and
// the holiday bitmap of each month (43, record = month).
inline constexpr TVentrimaField kAccessSchedule{"Map_Ventrima_AccessSchedules", "Map_KRN_OLA_AccessSchedules", nullptr,
                                                41, 0};
// The VU name has no underscore after Ventrima, unlike its neighbours. Map names are plain strings
// and the compiler checks none of them, so keep the spelling as it stands.
inline constexpr TVentrimaField kScheduleLink{"Map_VentrimaScheduleLink", "Map_KRN_OLA_ScheduleLink", nullptr, 41, 1};
// One item per month rather than per day: the days are bits inside the item, so changing one
// holiday means reading the month, altering its bit and writing the whole month back.
inline constexpr TVentrimaField kAccessHolidays{"Map_Ventrima_AccessHolidays", "Map_KRN_OLA_AccessHolidays", nullptr,
                                                43, 0};

// The 10-byte user record (record type 37, record = user number) and the first block of user
// labels (59; the OLA panels keep users above 256 in a second block, see ola_users.cpp).
inline constexpr TVentrimaField kUserCode{"Map_Ventrima_UsersCodes", "Map_KRN_OLA_UsersCodes", nullptr, 37, 0};
// The groups of the user record number its fields, not its bytes: ten bytes are covered by the
// eight groups 0 to 7. This differs from the PGM records below, where the group is the byte.
inline constexpr TVentrimaField kUserOptions{"Map_Ventrima_UsersOptions", "Map_KRN_OLA_UsersOptions", nullptr, 37, 1};
inline constexpr TVentrimaField kUserAssignment{"Map_Ventrima_UsersAssignment", "Map_KRN_OLA_UsersAssignment", nullptr,
                                                37, 2};
// Level and schedule are two fields, groups 3 and 4, so a change of a user's access rights may
// need both to be written.
inline constexpr TVentrimaField kUserAccessLevel{"Map_Ventrima_UsersAccessLevel", "Map_KRN_OLA_UsersAccessLevel",
                                                 nullptr, 37, 3};
inline constexpr TVentrimaField kUserAccessSchedule{"Map_Ventrima_UsersAccessSchedule",
                                                    "Map_KRN_OLA_UsersAccessSchedule", nullptr, 37, 4};
inline constexpr TVentrimaField kUserCardOptions{"Map_Ventrima_UsersCardsOptions", "Map_KRN_OLA_CardsOptions", nullptr,
                                                 37, 5};
// The card is stored in two parts, this one and kUserCardNumber, mirrored as groups 6 and 7.
// Neither part identifies a card alone, so replace both together.
inline constexpr TVentrimaField kUserCardFamily{"Map_Ventrima_UsersCardSerialNo1", "Map_KRN_OLA_CardSerialNo1", nullptr,
                                                37, 6};
inline constexpr TVentrimaField kUserCardNumber{"Map_Ventrima_UsersCardSerialNo2", "Map_KRN_OLA_CardSerialNo2", nullptr,
                                                37, 7};
// Covers the first block of users only. For the OLA panels, a user number above 256 must not be
// used as an item here.
inline constexpr TVentrimaField kUserLabel{"Map_Ventrima_Users_Labels", "Map_KRN_OLA_UsersCodes_Labels", nullptr, 59, 0};

// Option bytes (record type 47, record 1 on the OLA panels; groups by byte).
inline constexpr TVentrimaField kSystemOptions1{"Map_Ventrima_System_Options1", "Map_KRN_OLA_System_Options1", nullptr,
                                                47, 4};
// The map names of the two images do not resemble each other, Option_Partition1 against
// Partitions_Enabled. The byte has the form PartitionsEnabledByte builds, bit n - 1 for partition
// n: partitions 1 and 3 give 0x05.
inline constexpr TVentrimaField kPartitionsEnabled{"Map_Ventrima_Option_Partition1", "Map_KRN_OLA_Partitions_Enabled",
                                                   nullptr, 47, 5};
// One bit per partition again, in the form of PartitionBellsByte. It is a separate byte with its
// own group, so switching a partition off in kPartitionsEnabled leaves its bell bit as it was.
inline constexpr TVentrimaField kPartitionBells{"Map_Ventrima_Option_Partition2", "Map_KRN_OLA_Partitions_Bells", nullptr,
                                                47, 6};
// The user code length lies in bits 1 and 2 of this byte, next to unrelated switches. Build the
// whole byte with SystemOptions2Byte rather than altering single bits, so that both length bits
// stay in step.
inline constexpr TVentrimaField kSystemOptions2{"Map_Ventrima_System_Options2", "Map_KRN_OLA_System_Options2", nullptr,
                                                47, 7};
inline constexpr TVentrimaField kSystemOptions3{"Map_Ventrima_System_Options3", "Map_KRN_OLA_System_Options3", nullptr,
                                                47, 8};
inline constexpr TVentrimaField kRestrictOptions{"Map_Ventrima_Restrict_Options", "Map_KRN_OLA_Restrict_Options", nullptr,
                                                 47, 9};
inline constexpr TVentrimaField kDialerOptions1{"Map_Ventrima_Dialer_Options1", "Map_KRN_OLA_Dialer_Options1", nullptr,
                                                47, 10};
// One field for both images, but bits 2 and 3 are not read alike: 0x08 means a test every minute
// on the OLA panels and no value on the VU panel. The caller has to pass the matching
// EveryMinuteBits to the codec.
inline constexpr TVentrimaField kDialerOptions2{"Map_Ventrima_Dialer_Options2", "Map_KRN_OLA_Dialer_Options2", nullptr,
                                                47, 11};
inline constexpr TVentrimaField kAccessOptions{"Map_Ventrima_Access_Options", "Map_KRN_OLA_Access_Options", nullptr, 47,
                                               12};
// The option bytes go from group 12 to 15. Group 13 belongs to kPartitionNoMovementSchedule,
// listed with the partitions, and group 14 is not named in this table.
inline constexpr TVentrimaField kPanelExtraOptions{nullptr, "Map_KRN_OLA_Panel_Extra_Options", nullptr, 47, 15};
// The second byte of the access options, fed from the same option group as kAccessOptions. As the
// VU map is null, the reporting choices have no place on the VU image.
inline constexpr TVentrimaField kAccessReporting{nullptr, "Map_KRN_OLA_Access_Reporting_Options", nullptr, 47, 16};
// Only bits 0 to 3 come from the option group. Read the byte first and hand it to
// PanelExtraOptions2Byte, so that the upper four bits survive the write.
inline constexpr TVentrimaField kPanelExtraOptions2{nullptr, "Map_KRN_OLA_Panel_Extra_Options2", nullptr, 47, 18};

// The installer code and lock (36), and the hidden sections (not mirrored).
inline constexpr TVentrimaField kInstallerCode{"Map_Ventrima_InstallerCode", "Map_KRN_OLA_InstallerCode", nullptr, 36,
                                               0};
// The lock is its own field, group 1 beside the code in group 0, so changing the code does not
// touch the lock and the reverse.
inline constexpr TVentrimaField kInstallerLock{"Map_Ventrima_InstallerCodeLock", "Map_KRN_OLA_InstallerLock", nullptr,
                                               36, 1};
// Record type 0 means that a write stays in the image and has no mirror. kKvixPassword and
// kIPRStatus are the other fields with type 0, and their group of 0 is only a filler.
inline constexpr TVentrimaField kHiddenSections{nullptr, "Map_KRN_OLA_Hidden_Sections", nullptr, 0, 0};

// Panel setting (46 and 47) and timing (48).
inline constexpr TVentrimaField kPCPhoneNumber{"Map_Ventrima_PCPhoneNumber", "Map_KRN_OLA_PC_Phone_Number", nullptr, 46,
                                               0};
// Stored as a two-byte hexadecimal text through HexTextBytes, so a short ID is padded on the left:
// "7B" becomes the bytes 0x00 and 0x7B and reads back as "007B".
inline constexpr TVentrimaField kPanelID{"Map_Ventrima_PanelID", "Map_KRN_OLA_Panel_ID", nullptr, 46, 1};
inline constexpr TVentrimaField kPCPassword{"Map_Ventrima_PCPassword", "Map_KRN_OLA_PC_Password", nullptr, 46, 2};
// Neither a VU map nor a record type: the value exists on the OLA image only and its writes are
// not mirrored, unlike those of kPCPassword just above.
inline constexpr TVentrimaField kKvixPassword{nullptr, "Map_KRN_OLA_Kelvix_Password", nullptr, 0, 0};
// Moves from record type 46 to 47, the type of the option bytes. The single settings take groups 0
// to 3, 17 and 19 there, in between the option bytes, so look through both lists before giving out
// a new group.
inline constexpr TVentrimaField kPanelPartition{"Map_Ventrima_PanelPartition", "Map_KRN_OLA_Panel_Partition", nullptr,
                                                47, 0};
inline constexpr TVentrimaField kTroubleShutdown{"Map_Ventrima_TroubleShutdown", "Map_KRN_OLA_Trouble_Shutdown", nullptr,
                                                 47, 1};
inline constexpr TVentrimaField kDaylightSelect{nullptr, "Map_KRN_OLA_DaylightCountry_Select", nullptr, 47, 2};
// The custom rule, ten bytes with one hexadecimal digit each as DaylightBytes builds them. The
// choice of a country is a separate field, kDaylightSelect, mirrored as group 2.
inline constexpr TVentrimaField kDaylightData{nullptr, "Map_KRN_OLA_Daylight_Custom_Data", nullptr, 47, 3};
inline constexpr TVentrimaField kPanicShutdown{nullptr, "Map_KRN_OLA_PanicShutdown", nullptr, 47, 17};
// Group 19 is the highest this table uses in record type 47; group 18 is kPanelExtraOptions2.
inline constexpr TVentrimaField kTransformerSize{nullptr, "Map_KRN_OLA_TransformerSize", nullptr, 47, 19};
inline constexpr TVentrimaField kToleranceWindow{"Map_Ventrima_Tolerance_Window", "Map_KRN_OLA_Tolerance_Delay", nullptr,
                                                 48, 0};
inline constexpr TVentrimaField kAutoTestReport{"Map_Ventrima_AutoTestReport", "Map_KRN_OLA_AutoTestDay", nullptr, 48, 1};
// A time of day takes two bytes, the hour and then the minute: 6:30 is stored as 6 and 30. The
// number of days between the tests is a separate field, group 1.
inline constexpr TVentrimaField kTestReportTime{"Map_Ventrima_TestReportTimeOfDay", "Map_KRN_OLA_AutoTestTime", nullptr,
                                                48, 2};
inline constexpr TVentrimaField kArmedReportDelay{"Map_Ventrima_ArmedReportDelay", "Map_KRN_OLA_Arm_ReportDelay",
                                                  nullptr, 48, 3};
// Armed and disarmed reporting have separate delays, groups 3 and 4, and no shared value. Setting
// one leaves the other as it was.
inline constexpr TVentrimaField kDisarmedReportDelay{"Map_Ventrima_DisarmedReportDelay", "Map_KRN_OLA_Disarm_ReportDelay",
                                                     nullptr, 48, 4};
// Each class through its own map: on the OLA image the VU address is a partition label's.
inline constexpr TVentrimaField kClockCompensation{"Map_Ventrima_Clock_Compensation", "Map_KRN_OLA_Clock_Compensation",
                                                   nullptr, 48, 5};
inline constexpr TVentrimaField kRingCounter{"Map_Ventrima_RingCounter", "Map_KRN_OLA_Rings", nullptr, 48, 6};
inline constexpr TVentrimaField kAnswerMachineOverride{"Map_Ventrima_AnswerMachineOverride",
                                                       "Map_KRN_OLA_Answering_OverrideDelay", nullptr, 48, 7};
inline constexpr TVentrimaField kTLMFailTimer{"Map_Ventrima_TLMFailTimer", "Map_KRN_OLA_TLMDelay", nullptr, 48, 8};
inline constexpr TVentrimaField kDelayBetweenDialing{"Map_Ventrima_DelayBetweenDialing", "Map_KRN_OLA_Delay_Attempts",
                                                     nullptr, 48, 9};
inline constexpr TVentrimaField kDelayAlarmTransmission{"Map_Ventrima_DelayAlarmTransmission",
                                                        "Map_KRN_OLA_Delay_Transmit", nullptr, 48, 10};
// The number of attempts and the pause between them, kDelayBetweenDialing, are two fields, groups
// 11 and 9, with the alarm transmission delay at group 10 between them.
inline constexpr TVentrimaField kMaxDialingAttempts{"Map_Ventrima_MaximumDialing", "Map_KRN_OLA_Max_DialAttempts", nullptr,
                                                    48, 11};
inline constexpr TVentrimaField kPagerDelay{"Map_Ventrima_PagerDelay", "Map_KRN_OLA_Pager_FormatDelay", nullptr, 48, 12};
inline constexpr TVentrimaField kPowerFailureDelay{"Map_Ventrima_PowerFailureDelay", "Map_KRN_OLA_PowerFailure_Delay",
                                                   nullptr, 48, 13};
// From here the timing fields are OLA only, so the VU class has groups 0 to 13 of record type 48
// and nothing for 14 and 15.
inline constexpr TVentrimaField kRepeatPagerCode{nullptr, "Map_KRN_OLA_Repeat_PagerReportCode", nullptr, 48, 14};
// The restore has its own delay, apart from kPowerFailureDelay at group 13. The VU image holds
// only the delay of the failure itself.
inline constexpr TVentrimaField kPowerFailureRestoreDelay{nullptr, "Map_KRN_OLA_PowerFailure_RestoreDelay", nullptr, 48,
                                                          15};
// The call directions of the OLA troubles (50, 1, 8 and 9).
inline constexpr TVentrimaField kTroubleRestoreCallDirection{nullptr, "Map_KRN_OLA_Panel_CallDirection1", nullptr, 50, 8};
// Groups 8 and 9 are the only ones of record type 50 in this table; lower numbers should not be
// taken as free.
inline constexpr TVentrimaField kTroubleSpecialCallDirection{nullptr, "Map_KRN_OLA_Panel_CallDirection2", nullptr, 50, 9};

// The voice dialer block (61; telephone numbers and partition bytes 62, record = item).
inline constexpr TVentrimaField kBDMQ4Features{nullptr, "Map_KRN_OLA_889_45_V120_BDMQ4_FeatureOptions", nullptr, 61, 0};
// The settings of the voice dialer exist once for the panel and use record type 61, groups 0 to 3.
// The lists by item below use type 62, so that their item numbers can serve as records.
inline constexpr TVentrimaField kBDMQ4MessageDelay{nullptr, "Map_KRN_OLA_889_45_V120_BDMQ4_MessageDelay", nullptr, 61, 1};
inline constexpr TVentrimaField kBDMQ4MessageRepeat{nullptr, "Map_KRN_OLA_889_45_V120_BDMQ4_MessageRepeat", nullptr, 61,
                                                    2};
inline constexpr TVentrimaField kBDMQ4Functions{nullptr, "Map_KRN_OLA_889_45_V120_BDMQ4_FunctionOptions", nullptr, 61, 3};
inline constexpr TVentrimaField kBDMQ4PhoneNumber{nullptr, "Map_KRN_OLA_889_45_V120_BDMQ4_PhoneNumber", nullptr, 62, 0};
// Shares record type 62 with the telephone numbers: record 3, group 0 is telephone number 3, and
// record 3, group 1 is partition byte 3.
inline constexpr TVentrimaField kBDMQ4Partitions{nullptr, "Map_KRN_OLA_889_45_V120_BDMQ4_PhoneNumberPartitions", nullptr,
                                                 62, 1};
// The telephone numbers and partition bytes the voice dialer block has.
inline constexpr uint32_t kBDMQ4PhoneNumbers = 8;
// Kept apart from kBDMQ4PhoneNumbers although both are 8, because they bound two different fields.
// A loop over one field should use the constant of that field.
inline constexpr uint32_t kBDMQ4PartitionBytes = 8;

// The GSM block (63; SMS destinations: record = destination).
inline constexpr TVentrimaField kGSMLinePriority{nullptr, "Map_KRN_OLA_889_45_V140_GSMPhoneLinePriority", nullptr, 63, 0};
// Every field of the GSM block has a null VU map, so on the VU class reading or writing any of
// them does nothing.
inline constexpr TVentrimaField kGSMSiteName{nullptr, "Map_KRN_OLA_889_45_V140_SiteName", nullptr, 63, 1};
// Access point name, user and password are three fields, groups 2 to 4. Each can be written alone,
// so a complete change of access point takes three writes.
inline constexpr TVentrimaField kGSMAccessPointName{nullptr, "Map_KRN_OLA_889_45_V140_AccessPointName", nullptr, 63, 2};
inline constexpr TVentrimaField kGSMAccessPointUser{nullptr, "Map_KRN_OLA_889_45_V140_AccessPointUsername", nullptr, 63,
                                                    3};
inline constexpr TVentrimaField kGSMAccessPointPassword{nullptr, "Map_KRN_OLA_889_45_V140_AccessPointPassword", nullptr,
                                                        63, 4};
inline constexpr TVentrimaField kGSMIPPort{nullptr, "Map_KRN_OLA_889_45_V140_GSMIP_Port", nullptr, 63, 5};
// Installer and end user have separate passwords, groups 6 and 7, both apart from the access point
// password in group 4.
inline constexpr TVentrimaField kGSMIPInstallerPassword{nullptr, "Map_KRN_OLA_889_45_V140_IPInstallerPassword", nullptr,
                                                        63, 6};
inline constexpr TVentrimaField kGSMIPEndUserPassword{nullptr, "Map_KRN_OLA_889_45_V140_IPEndUserPassword", nullptr, 63,
                                                      7};
inline constexpr TVentrimaField kGSMFailTimer{nullptr, "Map_KRN_OLA_889_45_V140_GSMNetworkFailTimer", nullptr, 63, 8};
inline constexpr TVentrimaField kGSMLanguage{nullptr, "Map_KRN_OLA_889_45_V140_SMSLanguage", nullptr, 63, 9};
inline constexpr TVentrimaField kGSMPhoneNumber{nullptr, "Map_KRN_OLA_889_45_V140_GSMProgrammingPhoneNumber", nullptr, 63,
                                                10};
// Groups 10, 11 and 12 of record type 63 are the number, the events and the areas. Clearing a
// telephone number therefore leaves the events and areas stored beside it.
inline constexpr TVentrimaField kGSMReportingEvents{nullptr, "Map_KRN_OLA_889_45_V140_GSMReportingEvents", nullptr, 63,
                                                    11};
inline constexpr TVentrimaField kGSMAreaAssignment{nullptr, "Map_KRN_OLA_889_45_V140_GSMAreaAssignment", nullptr, 63, 12};

// IP reporting: options and accounts (64), receivers (65, record = receiver).
inline constexpr TVentrimaField kIPROptions{nullptr, "Map_KRN_OLA_889_45_V150_IPR_Options", nullptr, 64, 0};
inline constexpr TVentrimaField kIPRAccount{nullptr, "Map_KRN_OLA_889_45_V150_IPR_Account", nullptr, 64, 1};
// Each receiver has two address and port pairs, WAN1 in groups 0 and 1, WAN2 in groups 2 and 3.
// The WAN2 port of receiver 2 is mirrored as type 65, record 2, group 3.
inline constexpr TVentrimaField kIPRAddressWan1{nullptr, "Map_KRN_OLA_889_45_V150_IPR_IPAddress_WAN1", nullptr, 65, 0};
inline constexpr TVentrimaField kIPRPortWan1{nullptr, "Map_KRN_OLA_889_45_V150_IPR_Port_WAN1", nullptr, 65, 1};
inline constexpr TVentrimaField kIPRAddressWan2{nullptr, "Map_KRN_OLA_889_45_V150_IPR_IPAddress_WAN2", nullptr, 65, 2};
inline constexpr TVentrimaField kIPRPortWan2{nullptr, "Map_KRN_OLA_889_45_V150_IPR_Port_WAN2", nullptr, 65, 3};
// Password and profile exist once for a receiver, not once for each WAN address, so both
// connections of a receiver share them.
inline constexpr TVentrimaField kIPRPassword{nullptr, "Map_KRN_OLA_889_45_V150_IPR_Password", nullptr, 65, 4};
inline constexpr TVentrimaField kIPRProfile{nullptr, "Map_KRN_OLA_889_45_V150_IPR_Profile", nullptr, 65, 5};
// Not mirrored, having record type 0. Its map name also departs from its neighbours, without KRN
// and with a small v; it has to stay as spelled.
inline constexpr TVentrimaField kIPRStatus{nullptr, "Map_OLA_v150_IPR_Status", nullptr, 0, 0};

// Partitions: one block per partition (64 bytes on the VU image, 107 on the OLA image), item n
// in partition n's block. The OLA label is mirrored under record type 52, the no-movement
// schedule under record type 47 (group 13), every other field under record type 51.
inline constexpr TVentrimaField kPartitionLabel{"Map_Ventrima_Partition_Labels", "Map_KRN_OLA_Partition_Labels", nullptr,
                                                52, 0};
// The same item number lands at different distances in the two images because the blocks differ in
// size: partition 3 lies two blocks after partition 1, which is 128 bytes on the VU image and 214
// on the OLA image.
inline constexpr TVentrimaField kPartitionAutoArmTime{"Map_Ventrima_Partition_AutoArmOnTime",
                                                      "Map_KRN_OLA_Partition_AutoArmOnTime", nullptr, 51, 0};
inline constexpr TVentrimaField kPartitionAutoArmSchedule{"Map_Ventrima_Partition_AutoArmSchedule",
                                                          "Map_KRN_OLA_Partition_AutoArmSchedule", nullptr, 51, 1};
// Arming and disarming have separate schedules, groups 1 and 2, and the time for automatic arming
// is a third field, group 0. The tolerance in group 3 is one value for the partition.
inline constexpr TVentrimaField kPartitionAutoDisarmSchedule{"Map_Ventrima_Partition_AutoDisarmSchedule",
                                                             "Map_KRN_OLA_Partition_AutoDisarmSchedule", nullptr, 51, 2};
inline constexpr TVentrimaField kPartitionScheduleTolerance{"Map_Ventrima_Partition_ScheduleTolerance",
                                                            "Map_KRN_OLA_Partition_ScheduleTolerance", nullptr, 51, 3};
inline constexpr TVentrimaField kPartitionInvalidCodes{"Map_Ventrima_Partition_InvalidCodeBeforeLockout",
                                                       "Map_KRN_OLA_Partition_InvalidCodeBeforeLockout", nullptr, 51, 4};
// The lockout rests on two fields: the number of invalid codes in group 4 and this duration in
// group 5. Changing one without the other alters only half of the rule.
inline constexpr TVentrimaField kPartitionLockoutDuration{"Map_Ventrima_Partition_KeypadLockoutDuration",
                                                          "Map_KRN_OLA_Partition_KeypadLockoutDuration", nullptr, 51, 5};
// The two maps spell the word differently, Mouvement on the VU image and Movement on the OLA
// image. Both are names as they stand, not to be brought into line.
inline constexpr TVentrimaField kPartitionNoMovement{"Map_Ventrima_Partition_NoMouvement",
                                                     "Map_KRN_OLA_Partition_NoMovement", nullptr, 51, 6};
inline constexpr TVentrimaField kPartitionExitDelay{"Map_Ventrima_Partition_ExitDelay", "Map_KRN_OLA_Partition_ExitDelay",
                                                    nullptr, 51, 7};
inline constexpr TVentrimaField kPartitionRecentClosing{"Map_Ventrima_Partition_RecentClosingDelay",
                                                        "Map_KRN_OLA_Partition_RecentClosingDelay", nullptr, 51, 8};
inline constexpr TVentrimaField kPartitionDuozoneDelay{"Map_Ventrima_Partition_DuoZoneDelay",
                                                       "Map_KRN_OLA_Partition_DuoZoneDelay", nullptr, 51, 9};
inline constexpr TVentrimaField kPartitionEntryDelay1{"Map_Ventrima_Partition_EntryDelay1",
                                                      "Map_KRN_OLA_Partition_EntryDelay1", nullptr, 51, 10};
// The second entry delay follows the first, groups 10 and 11, and has its own maps. The partition
// holds both.
inline constexpr TVentrimaField kPartitionEntryDelay2{"Map_Ventrima_Partition_EntryDelay2",
                                                      "Map_KRN_OLA_Partition_EntryDelay2", nullptr, 51, 11};
inline constexpr TVentrimaField kPartitionBellCutOff{"Map_Ventrima_Partition_BellCutOffTime",
                                                     "Map_KRN_OLA_Partition_BellCutOffTime", nullptr, 51, 12};
inline constexpr TVentrimaField kPartitionAutoZoneShutdown{"Map_Ventrima_Partition_AutoZoneShutdown",
                                                           "Map_KRN_OLA_Partition_AutoZoneShutdown", nullptr, 51, 13};
inline constexpr TVentrimaField kPartitionMaxBypassable{"Map_Ventrima_Partition_MaxZoneBypassable",
                                                        "Map_KRN_OLA_Partition_MaxZoneBypassable", nullptr, 51, 14};
inline constexpr TVentrimaField kPartitionRecycleDelay{"Map_Ventrima_Partition_RecycleDelay",
                                                       "Map_KRN_OLA_Partition_RecycleDelay", nullptr, 51, 15};
// Belongs with kPartitionRecycleDelay: group 15 is the pause and group 16 the number of repeats.
inline constexpr TVentrimaField kPartitionRecycles{"Map_Ventrima_Partition_NumberOfRecycle",
                                                   "Map_KRN_OLA_Partition_NumberOfRecycle", nullptr, 51, 16};
inline constexpr TVentrimaField kPartitionPoliceCode{"Map_Ventrima_Partition_PoliceCodeDelay",
                                                     "Map_KRN_OLA_Partition_PoliceCodeDelay", nullptr, 51, 17};
inline constexpr TVentrimaField kPartitionClosingDelinquency{"Map_Ventrima_Partition_Closing_Deliquency",
                                                             "Map_KRN_OLA_Partition_ClosingDeliquency", nullptr, 51, 18};
// OLA only, yet it takes group 19 in the middle of fields that both images have. The groups are
// numbered for the mirror, so a gap on the VU side does not shift the ones that follow.
inline constexpr TVentrimaField kPartitionPostponeAutoArm{nullptr, "Map_KRN_OLA_Partition_PostPoneAutoArm", nullptr, 51,
                                                          19};
// The option fields take groups 20 to 25, with one map for each kind. On the VU image there are
// five of them, as kPartitionSpecialOptions has no VU map.
inline constexpr TVentrimaField kPartitionOptions{"Map_Ventrima_Partitions_Options", "Map_KRN_OLA_Partitions_Options",
                                                  nullptr, 51, 20};
inline constexpr TVentrimaField kPartitionArmDisarmOptions{"Map_Ventrima_Partitions_ArmDisarmOptions",
                                                           "Map_KRN_OLA_Partitions_ArmDisarmOptions", nullptr, 51, 21};
inline constexpr TVentrimaField kPartitionPanicOptions{"Map_Ventrima_Partitions_PanicAlarmOptions",
                                                       "Map_KRN_OLA_Partitions_PanicOptions", nullptr, 51, 22};
inline constexpr TVentrimaField kPartitionBellSquawkOptions{"Map_Ventrima_Partitions_BellSquawkOptions",
                                                            "Map_KRN_OLA_Partitions_BellSquakOptions", nullptr, 51, 23};
// OneTouch on the VU side and DirectTouch on the OLA side name the same field; search for both
// words when tracing these options.
inline constexpr TVentrimaField kPartitionOneTouchOptions{"Map_Ventrima_Partitions_OneTouchOptions",
                                                          "Map_KRN_OLA_Partitions_DirectTouchOptions", nullptr, 51, 24};
inline constexpr TVentrimaField kPartitionSpecialOptions{nullptr, "Map_KRN_OLA_Partitions_SpecialOptions", nullptr, 51,
                                                         25};
// Arm and disarm, alarm, and tamper events each have their own call directions, groups 26 to 28.
// Eight bits say which of four telephone numbers to call and which to use as backup, so one byte
// holds a complete choice.
inline constexpr TVentrimaField kPartitionArmDisarmCall{"Map_Ventrima_Partitions_ArmDisarmEventCall",
                                                        "Map_KRN_OLA_Partition_ArmDisarm_ReportEventCallDirection",
                                                        nullptr, 51, 26};
inline constexpr TVentrimaField kPartitionAlarmCall{"Map_Ventrima_Partitions_AlarmRestoreEventCall",
                                                    "Map_KRN_OLA_Partition_Alarms_ReportEventCallDirection", nullptr,
                                                    51, 27};
inline constexpr TVentrimaField kPartitionTamperCall{"Map_Ventrima_Partitions_TamperRestoreEventCall",
                                                     "Map_KRN_OLA_Partition_Tamper_ReportEventCallDirection", nullptr,
                                                     51, 28};
inline constexpr TVentrimaField kPartitionAutoArmExitDelay{nullptr, "Map_KRN_OLA_Partition_AutoArm_ExitDelay", nullptr,
                                                           51, 29};
// Takes group 13 of record type 47, in the gap between kAccessOptions at 12 and kPanelExtraOptions
// at 15. Giving it type 51 like its neighbours would put it on group 13 there, which is
// kPartitionAutoZoneShutdown.
inline constexpr TVentrimaField kPartitionNoMovementSchedule{nullptr, "Map_KRN_OLA_NoMovement_Schedule", nullptr, 47, 13};
// Back to record type 51 at group 30, directly after group 29 of kPartitionAutoArmExitDelay, since
// the schedule in between used no group of that type.
inline constexpr TVentrimaField kPartitionDisarmDelay{nullptr, "Map_KRN_OLA_Partition_DisarmDelay", nullptr, 51, 30};

// PGMs (record type 33, record = PGM number, group = the byte of the 10-byte record). The OLA
// panels keep PGMs 4 and 5 in an upper block: item n - 3 of the Ex field, mirrored as record n.
#define HRVS_PGM_FIELD(Name, Vu, Ola, Group)                                                                   \
  inline constexpr TVentrimaField kPGM##Name{"Map_Ventrima_PGM1" Vu, "Map_KRN_OLA_PGM" Ola, nullptr, 33, Group}; \
  inline constexpr TVentrimaField kPGM##Name##Ex{nullptr, "Map_KRN_OLA_PGM" Ola "Ex", nullptr, 33, Group};
// Each use makes two fields, here kPGMActivationEvent and kPGMActivationEventEx, with the same
// group. Neighbouring literals are joined by the compiler, giving
// "Map_Ventrima_PGM1Activation_Event", "Map_KRN_OLA_PGMActivation_Event" and the latter with "Ex"
// at its end. PGM 5 is item 5 - 3 = 2 of the Ex field but keeps record 5, so the two blocks do not
// meet in the mirror. The Options line brings its own underscore, because the joined prefixes end
// without one.
HRVS_PGM_FIELD(ActivationEvent, "Activation_Event", "Activation_Event", 0)
HRVS_PGM_FIELD(ActivationOffset, "Activation_Offset", "Activation_Offset", 1)
HRVS_PGM_FIELD(ActivationStart, "Activation_Start", "Activation_Start", 2)
HRVS_PGM_FIELD(ActivationEnd, "Activation_End", "Activation_End", 3)
HRVS_PGM_FIELD(DeactivationEvent, "DeActivation_Event", "DeActivation_Event", 4)
HRVS_PGM_FIELD(DeactivationOffset, "DeActivation_Offset", "DeActivation_Offset", 5)
HRVS_PGM_FIELD(DeactivationStart, "DeActivation_Start", "DeActivation_Start", 6)
HRVS_PGM_FIELD(DeactivationEnd, "DeActivation_End", "DeActivation_End", 7)
HRVS_PGM_FIELD(Delay, "Activation_Delay", "Activation_Delay", 8)
HRVS_PGM_FIELD(Options, "_Options", "_Options", 9)
#undef HRVS_PGM_FIELD
// PGMs 1 to 3 sit in the first block of the OLA image.
inline constexpr uint32_t kOLABasePGMs = 3;

// Remote controls of the OLA users (record type 37, record = user number), the 16 button
// patterns and the default pattern (45), the KLQ4 templates of each pattern (66).
inline constexpr TVentrimaField kRemoteSerialNo{nullptr, "Map_KRN_OLA_Remote_SerialNumber", nullptr, 37, 8};
// Continues the user record type 37 at group 10, after the serial number at 8. Group 9 is not
// named in this table.
inline constexpr TVentrimaField kRemoteAssignedPattern{nullptr, "Map_KRN_OLA_Remote_AssignedPattern", nullptr, 37, 10};
// Uses the same record type and group as kRemoteDefaultPattern, so only the record number
// separates a numbered pattern from the default. The item of the default field must not be passed
// on as its record.
inline constexpr TVentrimaField kRemotePattern{nullptr, "Map_KRN_OLA_Remote_Control_Pattern", nullptr, 45, 0};
// The default pattern is item 1 of its field and record 16 of the pattern records.
inline constexpr TVentrimaField kRemoteDefaultPattern{nullptr, "Map_KRN_OLA_Remote_Default_Pattern", nullptr, 45, 0};
inline constexpr TVentrimaField kKLQ4AssignmentTemplate{nullptr, "Map_KRN_OLA_889_45_V21_KLQ4_Assignment_Template",
                                                        nullptr, 66, 0};
// Each pattern has two KLQ4 templates, assignment in group 0 and options in group 1 of record type
// 66; the button pattern itself is under type 45.
inline constexpr TVentrimaField kKLQ4OptionsTemplate{nullptr, "Map_KRN_OLA_889_45_V21_KLQ4_Options_Template", nullptr,
                                                     66, 1};

// Wireless sirens (record type 69, record 1): the transceiver serial, the 16 siren serial
// bytes and the 8 partition codes, each item 1 of its field; the OLA HD panels keep them in
// blocks of their own, mirrored as groups 3 to 5.
inline constexpr TVentrimaField kSirenTQX4SerialNo{nullptr, "Map_KRN_OLA_Wireless_Siren_TQX4_Serial_No", nullptr, 69, 0};
// A siren serial takes two bytes, the High and Low of TSixDigitSerial, so these 16 bytes hold
// eight serials, matching the eight partition codes of kSirenPartitions. All of them form a single
// item, so changing one siren means writing the whole run of bytes.
inline constexpr TVentrimaField kSirenSerialNos{nullptr, "Map_KRN_OLA_Wireless_Siren_Serial_No", nullptr, 69, 1};
inline constexpr TVentrimaField kSirenPartitions{nullptr, "Map_KRN_OLA_Wireless_Siren_Partition_No", nullptr, 69, 2};
// The OLA HD fields repeat the three above in the same order with the group raised by 3:
// transceiver 0 and 3, serials 1 and 4, partitions 2 and 5. As all six use record 1, a group of
// the wrong set would overwrite the other set's mirror.
inline constexpr TVentrimaField kQDSirenTQX4SerialNo{nullptr, "Map_KRN_OLAQD_Wireless_Siren_TQX4_Serial_No", nullptr, 69,
                                                     3};
inline constexpr TVentrimaField kQDSirenSerialNos{nullptr, "Map_KRN_OLAQD_Wireless_Siren_Serial_No", nullptr, 69, 4};
inline constexpr TVentrimaField kQDSirenPartitions{nullptr, "Map_KRN_OLAQD_Wireless_Siren_Partition_No", nullptr, 69,
                                                   5};

}  // namespace ventrima_fields
}  // namespace panel
