#!/usr/bin/env python3
"""Golden images of the Ventrima layouts, assembled byte by byte from the field layouts below
(name, bytes per item, stride, address of item 1, mask).

For every field in layout order, item 1 and then item 3 are written into a zero image, each
write with its own values: byte j of write k (k counting every write from 0) is
(k * 37 + j * 11 + 5) mod 256. Each byte lands at (item - 1) * stride + address + j and takes
the value's bits under the mask, keeping the others; bytes at or past the end of the image
are not written.

Writes vu_items13.bin (32472 bytes) and ola_items13.bin (131072 bytes) next to this script
under ventrima/.

The programming images (vu_programming.bin, ola_programming.bin) hold chosen zones, key
switches, hardware inputs and report codes placed by the field layouts written out below;
their *_edited.bin versions hold the same image after the edits the panel tests make through
the list setters (see PROGRAMMING and EDITS). The user images (vu_users.bin, ola_users.bin) hold
chosen user records and labels, with their edited versions (see USER_RECORDS and USER_EDITS).
The access images (vu_access.bin, ola_access.bin)
hold chosen doors, access levels, access schedules and holidays, with their edited versions
(see ACCESS and ACCESS_EDITS); the access part of vu_access.bin seeds the access-image fuzz
target (access_image_fuzz/), the user records of vu_users.bin the user-image fuzz target
(user_image_fuzz/). The system images (vu_system.bin, ola_system.bin) hold chosen option
bytes, installer code, setting, timing, accounts, central numbers and, on the OLA image, call
directions, hidden sections and the voice-dialer, GSM and IP-reporting blocks, with the images
after the tests' edits (*_system_edited.bin, ola_modules_edited.bin; see VU_SYSTEM, OLA_SYSTEM
and their EDITS); the system part of vu_system.bin seeds system_image_fuzz/. The partition images
(vu_partitions.bin, ola_partitions.bin) hold two chosen partitions with their schedules, with
the images after the tests' list edits (*_partitions_edited.bin) and after the OLA 3.00
compliance defaults (ola_partitions_fb35.bin; see VU_PARTITIONS, OLA_PARTITIONS, EDITS and OLA_FB35); the
partition blocks of vu_partitions.bin seed partition_image_fuzz/.

The PGM, remote and siren images (vu_pgms.bin, ola_pgms.bin for the OLA889 2.80 panel,
olahd_pgms.bin for the OLA HD 4.50 panel) hold chosen PGM records, user remotes, button
patterns, KLQ4 templates and sirens (see PGMS, REMOTES, SIRENS), with the images after the
tests' list edits (*_pgms_edited.bin; see PGM_EDITS, REMOTE_EDITS and SIREN_EDITS); they seed
ventrima_image_fuzz/ behind the byte that picks the panel class.

The whole images (vu_whole.bin, ola_whole.bin, olahd_whole.bin) hold every group above at once,
with the values the panel model cannot hold made ones it can and every label slot a text (see
WHOLE and its fixes), and their *_whole_edited.bin versions one edit a group (whole_edits with
the PGM, remote and siren edits); they seed ventrima_image_fuzz/ too."""
import os

VU_FIELDS = [
    ('Map_Ventrima_Input_Speeds', 1, 1, 3022, 255),
    ('Map_Ventrima_Tolerance_Window', 1, 1, 15064, 255),
    ('Map_Ventrima_AutoTestReport', 1, 1, 15065, 255),
    ('Map_Ventrima_TestReportTimeOfDay', 2, 1, 15066, 255),
    ('Map_Ventrima_ArmedReportDelay', 1, 1, 15068, 255),
    ('Map_Ventrima_DisarmedReportDelay', 1, 1, 15069, 255),
    ('Map_Ventrima_Clock_Compensation', 1, 1, 15071, 255),
    ('Map_Ventrima_RingCounter', 1, 1, 15072, 255),
    ('Map_Ventrima_AnswerMachineOverride', 1, 1, 15073, 255),
    ('Map_Ventrima_TLMFailTimer', 1, 1, 15074, 255),
    ('Map_Ventrima_DelayBetweenDialing', 1, 1, 15075, 255),
    ('Map_Ventrima_DelayAlarmTransmission', 1, 1, 15076, 255),
    ('Map_Ventrima_MaximumDialing', 1, 1, 15077, 255),
    ('Map_Ventrima_PagerDelay', 1, 1, 15078, 255),
    ('Map_Ventrima_PowerFailureDelay', 1, 1, 15079, 255),
    ('Map_Ventrima_RepAccNum1', 2, 1, 15081, 255),
    ('Map_Ventrima_RepAccNum2', 2, 1, 15083, 255),
    ('Map_Ventrima_RepAccNum3', 2, 1, 15085, 255),
    ('Map_Ventrima_RepAccNum4', 2, 1, 15087, 255),
    ('Map_Ventrima_RepAccNum5', 2, 1, 15089, 255),
    ('Map_Ventrima_RepAccNum6', 2, 1, 15091, 255),
    ('Map_Ventrima_RepAccNum7', 2, 1, 15093, 255),
    ('Map_Ventrima_RepAccNum8', 2, 1, 15095, 255),
    ('Map_Ventrima_ReportingFormat1', 1, 1, 15097, 240),
    ('Map_Ventrima_ReportingFormat2', 1, 1, 15097, 15),
    ('Map_Ventrima_ReportingFormat3', 1, 1, 15098, 240),
    ('Map_Ventrima_ReportingFormat4', 1, 1, 15098, 15),
    ('Map_Ventrima_CentralTel1', 16, 0, 15099, 255),
    ('Map_Ventrima_CentralTel2', 16, 0, 15115, 255),
    ('Map_Ventrima_CentralTel3', 16, 0, 15131, 255),
    ('Map_Ventrima_CentralTel4', 16, 0, 15147, 255),
    ('Map_Ventrima_PCPhoneNumber', 16, 0, 15017, 255),
    ('Map_Ventrima_PanelID', 2, 1, 15033, 255),
    ('Map_Ventrima_PCPassword', 2, 1, 15035, 255),
    ('Map_Ventrima_PanelPartition', 1, 1, 15045, 255),
    ('Map_Ventrima_TroubleShutdown', 1, 1, 15046, 255),
    ('Map_Ventrima_Zone_SerialNo', 4, 5, 16, 255),
    ('Map_Ventrima_Zone_InputNo', 1, 5, 20, 255),
    ('Map_Ventrima_Zone_Definitions', 1, 2, 496, 240),
    ('Map_Ventrima_Zone_Assignments', 1, 2, 496, 15),
    ('Map_Ventrima_Zone_Options', 1, 2, 497, 207),
    ('Map_Ventrima_Zone_Options_AlarmType', 1, 2, 497, 48),
    ('Map_Ventrima_Zone_Labels', 16, 16, 1072, 255),
    ('Map_Ventrima_ReportingCodes_AlarmCodes', 1, 4, 688, 255),
    ('Map_Ventrima_ReportingCodes_AlarmRestoreCodes', 1, 4, 689, 255),
    ('Map_Ventrima_ReportingCodes_TamperTroubleCodes', 1, 4, 690, 255),
    ('Map_Ventrima_ReportingCodes_TamperTroubleRestoreCodes', 1, 4, 691, 255),
    ('Map_Ventrima_Keyswitch_Definitions', 1, 2, 2864, 240),
    ('Map_Ventrima_Keyswitch_Assignments', 1, 2, 2864, 15),
    ('Map_Ventrima_Keyswitch_Options', 1, 2, 2865, 31),
    ('Map_Ventrima_Keyswitch_Options_ArmingType', 1, 2, 2865, 224),
    ('Map_Ventrima_Keyswitch_SerialNo', 4, 5, 2704, 255),
    ('Map_Ventrima_Keyswitch_InputNo', 1, 5, 2708, 255),
    ('Map_Ventrima_ReportingCodes_ArmingKeySw', 1, 1, 2928, 255),
    ('Map_Ventrima_ReportingCodes_DisarmingKeySw', 1, 1, 2960, 255),
    ('Map_Ventrima_InstallerCode', 3, 0, 3046, 255),
    ('Map_Ventrima_InstallerCodeLock', 1, 0, 3049, 255),
    ('Map_Ventrima_UsersCodes', 3, 10, 3056, 255),
    ('Map_Ventrima_UsersOptions', 1, 10, 3059, 255),
    ('Map_Ventrima_UsersAssignment', 1, 10, 3060, 255),
    ('Map_Ventrima_UsersCardsOptions', 1, 10, 3062, 255),
    ('Map_Ventrima_UsersAccessLevel', 1, 10, 3061, 240),
    ('Map_Ventrima_UsersAccessSchedule', 1, 10, 3061, 15),
    ('Map_Ventrima_UsersCardSerialNo1', 1, 10, 3063, 255),
    ('Map_Ventrima_UsersCardSerialNo2', 2, 10, 3064, 255),
    ('Map_Ventrima_Users_Labels', 16, 16, 15810, 255),
    ('Map_Ventrima_Door_SerialNo', 4, 4, 13244, 255),
    ('Map_Ventrima_Keypad_SerialNo', 4, 4, 14376, 255),
    ('Map_Ventrima_AccessLevels', 4, 4, 14268, 255),
    ('Map_Ventrima_AccessHolidays', 4, 4, 14328, 255),
    ('Map_Ventrima_AccessSchedules', 10, 10, 13916, 255),
    ('Map_Ventrima_AccessDoorMode', 1, 1, 13372, 255),
    ('Map_Ventrima_AccessDoor_Labels', 16, 16, 13404, 255),
    ('Map_VentrimaScheduleLink', 1, 1, 14236, 255),
    ('Map_Ventrima_ReportingCodes_ArmingCodes', 1, 1, 13046, 255),
    ('Map_Ventrima_ReportingCodes_DisarmingCodes', 1, 1, 13145, 255),
    ('Map_Ventrima_SpecialReportCodes', 1, 1, 15678, 255),
    ('Map_Ventrima_SpecialArmingReportCodes', 1, 1, 15688, 255),
    ('Map_Ventrima_SpecialDisarmingReportCodes', 1, 1, 15698, 255),
    ('Map_Ventrima_SpecialAlarmReportCodes', 1, 1, 15708, 255),
    ('Map_Ventrima_TroubleReportCodes', 1, 1, 15718, 255),
    ('Map_Ventrima_TroubleRestoreReportCodes', 1, 1, 15748, 255),
    ('Map_Ventrima_Partition_Labels', 16, 64, 15166, 255),
    ('Map_Ventrima_Partition_AutoArmOnTime', 2, 64, 15182, 255),
    ('Map_Ventrima_Partition_AutoArmSchedule', 10, 64, 15184, 255),
    ('Map_Ventrima_Partition_AutoDisarmSchedule', 10, 64, 15194, 255),
    ('Map_Ventrima_Partition_ScheduleTolerance', 1, 64, 15204, 255),
    ('Map_Ventrima_Partition_InvalidCodeBeforeLockout', 1, 64, 15205, 255),
    ('Map_Ventrima_Partition_KeypadLockoutDuration', 1, 64, 15206, 255),
    ('Map_Ventrima_Partition_NoMouvement', 1, 64, 15207, 255),
    ('Map_Ventrima_Partition_ExitDelay', 1, 64, 15208, 255),
    ('Map_Ventrima_Partition_RecentClosingDelay', 1, 64, 15209, 255),
    ('Map_Ventrima_Partition_DuoZoneDelay', 1, 64, 15210, 255),
    ('Map_Ventrima_Partition_EntryDelay1', 1, 64, 15211, 255),
    ('Map_Ventrima_Partition_EntryDelay2', 1, 64, 15212, 255),
    ('Map_Ventrima_Partition_BellCutOffTime', 1, 64, 15213, 255),
    ('Map_Ventrima_Partition_AutoZoneShutdown', 1, 64, 15214, 255),
    ('Map_Ventrima_Partition_MaxZoneBypassable', 1, 64, 15215, 255),
    ('Map_Ventrima_Partition_RecycleDelay', 1, 64, 15216, 255),
    ('Map_Ventrima_Partition_NumberOfRecycle', 1, 64, 15217, 255),
    ('Map_Ventrima_Partition_PoliceCodeDelay', 1, 64, 15218, 255),
    ('Map_Ventrima_Partition_Closing_Deliquency', 1, 64, 15219, 255),
    ('Map_Ventrima_Partitions_Options', 1, 64, 15221, 255),
    ('Map_Ventrima_Partitions_ArmDisarmOptions', 1, 64, 15222, 255),
    ('Map_Ventrima_Partitions_PanicAlarmOptions', 1, 64, 15223, 255),
    ('Map_Ventrima_Partitions_BellSquawkOptions', 1, 64, 15224, 255),
    ('Map_Ventrima_Partitions_OneTouchOptions', 1, 64, 15225, 255),
    ('Map_Ventrima_Partitions_ArmDisarmEventCall', 1, 64, 15227, 255),
    ('Map_Ventrima_Partitions_AlarmRestoreEventCall', 1, 64, 15228, 255),
    ('Map_Ventrima_Partitions_TamperRestoreEventCall', 1, 64, 15229, 255),
    ('Map_Ventrima_System_Options1', 1, 1, 15055, 255),
    ('Map_Ventrima_Option_Partition1', 1, 1, 15056, 255),
    ('Map_Ventrima_Option_Partition2', 1, 1, 15057, 255),
    ('Map_Ventrima_System_Options2', 1, 1, 15058, 255),
    ('Map_Ventrima_System_Options3', 1, 1, 15059, 255),
    ('Map_Ventrima_Restrict_Options', 1, 1, 15060, 255),
    ('Map_Ventrima_Dialer_Options1', 1, 1, 15061, 255),
    ('Map_Ventrima_Dialer_Options2', 1, 1, 15062, 255),
    ('Map_Ventrima_Access_Options', 1, 1, 15063, 255),
    ('Map_Ventrima_PGM1Activation_Event', 1, 10, 2992, 255),
    ('Map_Ventrima_PGM1Activation_Offset', 1, 10, 2993, 255),
    ('Map_Ventrima_PGM1Activation_Start', 1, 10, 2994, 255),
    ('Map_Ventrima_PGM1Activation_End', 1, 10, 2995, 255),
    ('Map_Ventrima_PGM1DeActivation_Event', 1, 10, 2996, 255),
    ('Map_Ventrima_PGM1DeActivation_Offset', 1, 10, 2997, 255),
    ('Map_Ventrima_PGM1DeActivation_Start', 1, 10, 2998, 255),
    ('Map_Ventrima_PGM1DeActivation_End', 1, 10, 2999, 255),
    ('Map_Ventrima_PGM1Activation_Delay', 1, 10, 3000, 255),
    ('Map_Ventrima_PGM1_Options', 1, 10, 3001, 255),
]

OLA_FIELDS = [
    ('Map_KRN_OLA_Zone_SerialNo', 4, 5, 16, 255),
    ('Map_KRN_OLA_Zone_InputNo', 1, 5, 20, 255),
    ('Map_KRN_OLA_Zone_Definitions', 1, 2, 496, 240),
    ('Map_KRN_OLA_Zone_Assignments', 1, 2, 496, 15),
    ('Map_KRN_OLA_Zone_Options', 1, 2, 497, 207),
    ('Map_KRN_OLA_ZoneOption_AlarmType', 1, 2, 497, 48),
    ('Map_KRN_OLA_ZoneCodes_AlarmCodes', 1, 4, 688, 255),
    ('Map_KRN_OLA_ZoneCodes_AlarmRestoreCodes', 1, 4, 689, 255),
    ('Map_KRN_OLA_ZoneCodes_TamperTroubleCodes', 1, 4, 690, 255),
    ('Map_KRN_OLA_ZoneCodes_TamperTroubleRestoreCodes', 1, 4, 691, 255),
    ('Map_KRN_OLA_Zone_Labels', 16, 16, 1072, 255),
    ('Map_KRN_OLA_Keyswitch_SerialNo', 4, 5, 2704, 255),
    ('Map_KRN_OLA_Keyswitch_InputNo', 1, 5, 2708, 255),
    ('Map_KRN_OLA_Keyswitch_Definitions', 1, 2, 2864, 240),
    ('Map_KRN_OLA_Keyswitch_Assignments', 1, 2, 2864, 15),
    ('Map_KRN_OLA_Keyswitch_Options', 1, 2, 2865, 255),
    ('Map_KRN_OLA_Arm_Keys_Report', 1, 1, 2928, 255),
    ('Map_KRN_OLA_Disarm_Keys_Report', 1, 1, 2960, 255),
    ('Map_KRN_OLA_PGMActivation_Event', 1, 10, 2992, 255),
    ('Map_KRN_OLA_PGMActivation_Offset', 1, 10, 2993, 255),
    ('Map_KRN_OLA_PGMActivation_Start', 1, 10, 2994, 255),
    ('Map_KRN_OLA_PGMActivation_End', 1, 10, 2995, 255),
    ('Map_KRN_OLA_PGMDeActivation_Event', 1, 10, 2996, 255),
    ('Map_KRN_OLA_PGMDeActivation_Offset', 1, 10, 2997, 255),
    ('Map_KRN_OLA_PGMDeActivation_Start', 1, 10, 2998, 255),
    ('Map_KRN_OLA_PGMDeActivation_End', 1, 10, 2999, 255),
    ('Map_KRN_OLA_PGMActivation_Delay', 1, 10, 3000, 255),
    ('Map_KRN_OLA_PGM_Options', 1, 10, 3001, 255),
    ('Map_KRN_OLA_PGMActivation_EventEx', 1, 10, 24103, 255),
    ('Map_KRN_OLA_PGMActivation_OffsetEx', 1, 10, 24104, 255),
    ('Map_KRN_OLA_PGMActivation_StartEx', 1, 10, 24105, 255),
    ('Map_KRN_OLA_PGMActivation_EndEx', 1, 10, 24106, 255),
    ('Map_KRN_OLA_PGMDeActivation_EventEx', 1, 10, 24107, 255),
    ('Map_KRN_OLA_PGMDeActivation_OffsetEx', 1, 10, 24108, 255),
    ('Map_KRN_OLA_PGMDeActivation_StartEx', 1, 10, 24109, 255),
    ('Map_KRN_OLA_PGMDeActivation_EndEx', 1, 10, 24110, 255),
    ('Map_KRN_OLA_PGMActivation_DelayEx', 1, 10, 24111, 255),
    ('Map_KRN_OLA_PGM_OptionsEx', 1, 10, 24112, 255),
    ('Map_KRN_OLA_Input_Speeds', 1, 1, 3022, 255),
    ('Map_KRN_OLA_ZoneDoublingATZ', 1, 1, 3045, 255),
    ('Map_KRN_OLA_889_V260_EOL_ATZ_PER_ZONES', 1, 1, 3038, 255),
    ('Map_KRN_OLA_ResistorPatternInputs', 1, 1, 28792, 255),
    ('Map_KRN_OLA_Zone_Tamper', 1, 1, 28102, 1),
    ('Map_KRN_OLA_Zone_TamperSupervision', 1, 1, 28102, 6),
    ('Map_KRN_OLA_Zone_Antimask', 1, 1, 28102, 8),
    ('Map_KRN_OLA_Zone_AntimaskSupervision', 1, 1, 28102, 48),
    ('Map_KRN_OLA_Zone_BuzzerAlarmWhenDisarm', 1, 1, 28102, 64),
    ('Map_KRN_OLA_Zone_BuzzerAlarmReported', 1, 1, 28102, 128),
    ('Map_KRN_OLA_InstallerCode', 3, 10, 3046, 255),
    ('Map_KRN_OLA_InstallerLock', 1, 0, 3049, 255),
    ('Map_KRN_OLA_UsersCodes', 3, 10, 3056, 255),
    ('Map_KRN_OLA_UsersOptions', 1, 10, 3059, 255),
    ('Map_KRN_OLA_UsersAssignment', 1, 10, 3060, 255),
    ('Map_KRN_OLA_UsersAccessLevel', 1, 10, 3061, 240),
    ('Map_KRN_OLA_UsersAccessSchedule', 1, 10, 3061, 15),
    ('Map_KRN_OLA_CardsOptions', 1, 10, 3062, 255),
    ('Map_KRN_OLA_CardSerialNo1', 1, 10, 3063, 255),
    ('Map_KRN_OLA_CardSerialNo2', 2, 10, 3064, 255),
    ('Map_KRN_OLA_UsersArmingCodes', 1, 1, 13046, 255),
    ('Map_KRN_OLA_UsersDisarmingCodes', 1, 1, 13145, 255),
    ('Map_KRN_OLA_Door_SerialNo', 4, 4, 13244, 255),
    ('Map_KRN_OLA_AccessDoorMode', 1, 1, 13372, 255),
    ('Map_KRN_OLA_AccessDoor_Labels', 16, 16, 13404, 255),
    ('Map_KRN_OLA_AccessSchedules', 10, 10, 13916, 255),
    ('Map_KRN_OLA_ScheduleLink', 1, 1, 14236, 255),
    ('Map_KRN_OLA_AccessLevels', 4, 4, 14268, 255),
    ('Map_KRN_OLA_AccessHolidays', 4, 4, 14328, 255),
    ('Map_KRN_OLA_Keypad_SerialNo', 4, 4, 14376, 255),
    ('Map_KRN_OLA_PC_Phone_Number', 16, 1, 14760, 255),
    ('Map_KRN_OLA_Panel_ID', 2, 2, 14776, 255),
    ('Map_KRN_OLA_PC_Password', 2, 2, 14778, 255),
    ('Map_KRN_OLA_Kelvix_Password', 2, 2, 14780, 255),
    ('Map_KRN_OLA_Panel_Partition', 1, 1, 14788, 255),
    ('Map_KRN_OLA_Trouble_Shutdown', 1, 1, 14789, 255),
    ('Map_KRN_OLA_DaylightCountry_Select', 1, 1, 14790, 255),
    ('Map_KRN_OLA_Daylight_Custom_Data', 10, 1, 14791, 255),
    ('Map_KRN_OLA_System_Options1', 1, 1, 14807, 255),
    ('Map_KRN_OLA_Partitions_Enabled', 1, 1, 14808, 255),
    ('Map_KRN_OLA_Partitions_Bells', 1, 1, 14809, 255),
    ('Map_KRN_OLA_System_Options2', 1, 1, 14810, 255),
    ('Map_KRN_OLA_System_Options3', 1, 1, 14811, 255),
    ('Map_KRN_OLA_Restrict_Options', 1, 1, 14812, 255),
    ('Map_KRN_OLA_Dialer_Options1', 1, 1, 14813, 255),
    ('Map_KRN_OLA_Dialer_Options2', 1, 1, 14814, 255),
    ('Map_KRN_OLA_Access_Options', 1, 1, 14815, 255),
    ('Map_KRN_OLA_Panel_Extra_Options', 1, 1, 14806, 255),
    ('Map_KRN_OLA_Access_Reporting_Options', 1, 1, 28550, 255),
    ('Map_KRN_OLA_PanicShutdown', 1, 1, 14801, 255),
    ('Map_KRN_OLA_Panel_Extra_Options2', 1, 1, 14805, 255),
    ('Map_KRN_OLA_TransformerSize', 1, 1, 28551, 255),
    ('Map_KRN_OLA_MultipleAction', 1, 1, 14810, 1),
    ('Map_KRN_OLA_UserCodeLength1', 1, 1, 14810, 2),
    ('Map_KRN_OLA_UserCodeLength2', 1, 1, 14810, 4),
    ('Map_KRN_OLA_PowerSaveMode', 1, 1, 14810, 8),
    ('Map_KRN_OLA_BypassNotDisplayedArmed', 1, 1, 14810, 16),
    ('Map_KRN_OLA_Tolerance_Delay', 1, 1, 14816, 255),
    ('Map_KRN_OLA_AutoTestDay', 1, 1, 14817, 255),
    ('Map_KRN_OLA_AutoTestTime', 2, 2, 14818, 255),
    ('Map_KRN_OLA_Arm_ReportDelay', 1, 1, 14820, 255),
    ('Map_KRN_OLA_Disarm_ReportDelay', 1, 1, 14821, 255),
    ('Map_KRN_OLA_Clock_Compensation', 1, 1, 14823, 255),
    ('Map_KRN_OLA_Rings', 1, 1, 14824, 255),
    ('Map_KRN_OLA_Answering_OverrideDelay', 1, 1, 14825, 255),
    ('Map_KRN_OLA_TLMDelay', 1, 1, 14826, 255),
    ('Map_KRN_OLA_Delay_Attempts', 1, 1, 14827, 255),
    ('Map_KRN_OLA_Delay_Transmit', 1, 1, 14828, 255),
    ('Map_KRN_OLA_Max_DialAttempts', 1, 1, 14829, 255),
    ('Map_KRN_OLA_Pager_FormatDelay', 1, 1, 14830, 255),
    ('Map_KRN_OLA_PowerFailure_Delay', 1, 1, 14831, 255),
    ('Map_KRN_OLA_Repeat_PagerReportCode', 1, 1, 14832, 255),
    ('Map_KRN_OLA_PowerFailure_RestoreDelay', 1, 1, 14833, 255),
    ('Map_KRN_OLA_ReportingAccount1', 2, 4, 14834, 255),
    ('Map_KRN_OLA_ReportingAccount2', 2, 4, 14838, 255),
    ('Map_KRN_OLA_ReportingAccount3', 2, 4, 14842, 255),
    ('Map_KRN_OLA_ReportingAccount4', 2, 4, 14846, 255),
    ('Map_KRN_OLA_ReportingAccount5', 2, 4, 14850, 255),
    ('Map_KRN_OLA_ReportingAccount6', 2, 4, 14854, 255),
    ('Map_KRN_OLA_ReportingAccount7', 2, 4, 14858, 255),
    ('Map_KRN_OLA_ReportingAccount8', 2, 4, 14862, 255),
    ('Map_KRN_OLA_Reporting_Format1', 1, 1, 14866, 240),
    ('Map_KRN_OLA_Reporting_Format2', 1, 1, 14866, 15),
    ('Map_KRN_OLA_Reporting_Format3', 1, 1, 14867, 240),
    ('Map_KRN_OLA_Reporting_Format4', 1, 1, 14867, 15),
    ('Map_KRN_OLA_Central_Phone_Number1', 16, 0, 14868, 255),
    ('Map_KRN_OLA_Central_Phone_Number2', 16, 0, 14884, 255),
    ('Map_KRN_OLA_Central_Phone_Number3', 16, 0, 14900, 255),
    ('Map_KRN_OLA_Central_Phone_Number4', 16, 0, 14916, 255),
    ('Map_KRN_OLA_Panel_CallDirection1', 1, 0, 14932, 255),
    ('Map_KRN_OLA_Panel_CallDirection2', 1, 0, 14933, 255),
    ('Map_KRN_OLA_Partition_Labels', 16, 107, 14955, 255),
    ('Map_KRN_OLA_Partition_AutoArmOnTime', 2, 107, 14971, 255),
    ('Map_KRN_OLA_Partition_AutoArmSchedule', 10, 107, 14973, 255),
    ('Map_KRN_OLA_Partition_AutoDisarmSchedule', 10, 107, 14983, 255),
    ('Map_KRN_OLA_Partition_ScheduleTolerance', 1, 107, 14993, 255),
    ('Map_KRN_OLA_Partition_InvalidCodeBeforeLockout', 1, 107, 14994, 255),
    ('Map_KRN_OLA_Partition_KeypadLockoutDuration', 1, 107, 14995, 255),
    ('Map_KRN_OLA_Partition_NoMovement', 1, 107, 14996, 255),
    ('Map_KRN_OLA_Partition_ExitDelay', 1, 107, 14997, 255),
    ('Map_KRN_OLA_Partition_RecentClosingDelay', 1, 107, 14998, 255),
    ('Map_KRN_OLA_Partition_DuoZoneDelay', 1, 107, 14999, 255),
    ('Map_KRN_OLA_Partition_EntryDelay1', 1, 107, 15000, 255),
    ('Map_KRN_OLA_Partition_EntryDelay2', 1, 107, 15001, 255),
    ('Map_KRN_OLA_Partition_BellCutOffTime', 1, 107, 15002, 255),
    ('Map_KRN_OLA_Partition_AutoZoneShutdown', 1, 107, 15003, 255),
    ('Map_KRN_OLA_Partition_MaxZoneBypassable', 1, 107, 15004, 255),
    ('Map_KRN_OLA_Partition_RecycleDelay', 1, 107, 15005, 255),
    ('Map_KRN_OLA_Partition_NumberOfRecycle', 1, 107, 15006, 255),
    ('Map_KRN_OLA_Partition_PoliceCodeDelay', 1, 107, 15007, 255),
    ('Map_KRN_OLA_Partition_ClosingDeliquency', 1, 107, 15008, 255),
    ('Map_KRN_OLA_Partition_PostPoneAutoArm', 1, 107, 15009, 255),
    ('Map_KRN_OLA_Partitions_Options', 1, 107, 15010, 255),
    ('Map_KRN_OLA_Partitions_ArmDisarmOptions', 1, 107, 15011, 255),
    ('Map_KRN_OLA_Partitions_PanicOptions', 1, 107, 15012, 255),
    ('Map_KRN_OLA_Partitions_BellSquakOptions', 1, 107, 15013, 255),
    ('Map_KRN_OLA_Partitions_DirectTouchOptions', 1, 107, 15014, 255),
    ('Map_KRN_OLA_Partitions_SpecialOptions', 1, 107, 15015, 255),
    ('Map_KRN_OLA_Partition_ArmDisarm_ReportEventCallDirection', 1, 107, 15016, 255),
    ('Map_KRN_OLA_Partition_Alarms_ReportEventCallDirection', 1, 107, 15017, 255),
    ('Map_KRN_OLA_Partition_Tamper_ReportEventCallDirection', 1, 107, 15018, 255),
    ('Map_KRN_OLA_Partition_AutoArm_ExitDelay', 1, 107, 15019, 255),
    ('Map_KRN_OLA_Partition_DisarmDelay', 1, 107, 15030, 255),
    ('Map_KRN_OLA_NoMovement_Schedule', 10, 107, 15020, 255),
    ('Map_KRN_OLA_SpecialReportCodes', 1, 1, 15811, 255),
    ('Map_KRN_OLA_ColdStart', 1, 1, 15811, 255),
    ('Map_KRN_OLA_WarmStart', 1, 1, 15812, 255),
    ('Map_KRN_OLA_TestReport', 1, 1, 15813, 255),
    ('Map_KRN_OLA_FutureUse', 1, 1, 15814, 255),
    ('Map_KRN_OLA_Quillor_In', 1, 1, 15815, 255),
    ('Map_KRN_OLA_Quillor_Out', 1, 1, 15816, 255),
    ('Map_KRN_OLA_Installer_In', 1, 1, 15817, 255),
    ('Map_KRN_OLA_Installer_Out', 1, 1, 15818, 255),
    ('Map_KRN_OLA_SpecialArmingReportCodes', 1, 1, 15821, 255),
    ('Map_KRN_OLA_AutoArm_Report', 1, 1, 15821, 255),
    ('Map_KRN_OLA_QuillorArm_Report', 1, 1, 15822, 255),
    ('Map_KRN_OLA_LateToClose_Report', 1, 1, 15823, 255),
    ('Map_KRN_OLA_NoMovement_Report', 1, 1, 15824, 255),
    ('Map_KRN_OLA_PartialArm_Report', 1, 1, 15825, 255),
    ('Map_KRN_OLA_QuickArm_Report', 1, 1, 15826, 255),
    ('Map_KRN_OLA_EarlyToClose', 1, 1, 15827, 255),
    ('Map_KRN_OLA_LateToClose', 1, 1, 15828, 255),
    ('Map_KRN_OLA_VoiceModuleArm', 1, 1, 15829, 255),
    ('Map_KRN_OLA_Closing_Deliquency', 1, 1, 15830, 255),
    ('Map_KRN_OLA_SpecialDisarmingReportCodes', 1, 1, 15831, 255),
    ('Map_KRN_OLA_Cancel_AutoArm_Report', 1, 1, 15831, 255),
    ('Map_KRN_OLA_QuickDisarm_Report', 1, 1, 15832, 255),
    ('Map_KRN_OLA_QuillorDisarm_Report', 1, 1, 15833, 255),
    ('Map_KRN_OLA_QuillorDisarm_AfterAlarm', 1, 1, 15834, 255),
    ('Map_KRN_OLA_Cancel_Alarm', 1, 1, 15835, 255),
    ('Map_KRN_OLA_EarlyToOpen', 1, 1, 15837, 255),
    ('Map_KRN_OLA_LateToOpen', 1, 1, 15838, 255),
    ('Map_KRN_OLA_VoiceModuleDisarm', 1, 1, 15839, 255),
    ('Map_KRN_OLA_SpecialAlarmReportCodes', 1, 1, 15841, 255),
    ('Map_KRN_OLA_EmergencyPanic_Report', 1, 1, 15841, 255),
    ('Map_KRN_OLA_AuxiliaryPanic_Report', 1, 1, 15842, 255),
    ('Map_KRN_OLA_FirePanic_Report', 1, 1, 15843, 255),
    ('Map_KRN_OLA_RecentClosing_Report', 1, 1, 15844, 255),
    ('Map_KRN_OLA_PoliceCode', 1, 1, 15845, 255),
    ('Map_KRN_OLA_ZoneShutdown', 1, 1, 15846, 255),
    ('Map_KRN_OLA_Duress', 1, 1, 15847, 255),
    ('Map_KRN_OLA_KeypadLockOut_Report', 1, 1, 15848, 255),
    ('Map_KRN_OLA_VoiceLockOut_Report', 1, 1, 15849, 255),
    ('Map_KRN_OLA_TroubleReportCodes', 1, 1, 15851, 255),
    ('Map_KRN_OLAQD_TroubleReportCodes', 1, 1, 28552, 255),
    ('Map_KRN_OLA_TLM1_Failure', 1, 1, 15851, 255),
    ('Map_KRN_OLA_AC_Failure', 1, 1, 15852, 255),
    ('Map_KRN_OLA_Battery_Failure', 1, 1, 15853, 255),
    ('Map_KRN_OLA_Auxiliary_Failure', 1, 1, 15854, 255),
    ('Map_KRN_OLA_Bell_Output', 1, 1, 15855, 255),
    ('Map_KRN_OLA_TimerLoss', 1, 1, 15856, 255),
    ('Map_KRN_OLA_FireLoop_Trouble', 1, 1, 15857, 255),
    ('Map_KRN_OLA_BusFault', 1, 1, 15861, 255),
    ('Map_KRN_OLA_ModuleTamper', 1, 1, 15862, 255),
    ('Map_KRN_OLA_ROMCheck_Error', 1, 1, 15863, 255),
    ('Map_KRN_OLA_ModuleTLM', 1, 1, 15864, 255),
    ('Map_KRN_OLA_ModuleFTC', 1, 1, 15865, 255),
    ('Map_KRN_OLA_Printer_Fault', 1, 1, 15866, 255),
    ('Map_KRN_OLA_ModuleAC_Failure', 1, 1, 15867, 255),
    ('Map_KRN_OLA_ModuleBattery_Failure', 1, 1, 15868, 255),
    ('Map_KRN_OLA_ModuleAUX_Failure', 1, 1, 15869, 255),
    ('Map_KRN_OLA_Wireless_LowBat', 1, 1, 15871, 255),
    ('Map_KRN_OLA_Wireless_Supervision', 1, 1, 15872, 255),
    ('Map_KRN_OLA_PhoneNo1', 1, 1, 15876, 255),
    ('Map_KRN_OLA_PhoneNo2', 1, 1, 15877, 255),
    ('Map_KRN_OLA_PhoneNo3', 1, 1, 15878, 255),
    ('Map_KRN_OLA_PhoneNo4', 1, 1, 15879, 255),
    ('Map_KRN_OLA_TroubleRestoreReportCodes', 1, 1, 15881, 255),
    ('Map_KRN_OLAQD_TroubleRestoreReportCodes', 1, 1, 28672, 255),
    ('Map_KRN_OLA_TLM1_Restore', 1, 1, 15881, 255),
    ('Map_KRN_OLA_AC_Failure_Restore', 1, 1, 15882, 255),
    ('Map_KRN_OLA_Battery_Failure_Restore', 1, 1, 15883, 255),
    ('Map_KRN_OLA_Auxiliary_Failure_Restore', 1, 1, 15884, 255),
    ('Map_KRN_OLA_Bell_Output_Restore', 1, 1, 15885, 255),
    ('Map_KRN_OLA_TimerLoss_Restore', 1, 1, 15886, 255),
    ('Map_KRN_OLA_FireLoop_Trouble_Restore', 1, 1, 15887, 255),
    ('Map_KRN_OLA_BusFault_Restore', 1, 1, 15891, 255),
    ('Map_KRN_OLA_ModuleTamper_Restore', 1, 1, 15892, 255),
    ('Map_KRN_OLA_ROMCheck_Error_Restore', 1, 1, 15893, 255),
    ('Map_KRN_OLA_ModuleTLM_Restore', 1, 1, 15894, 255),
    ('Map_KRN_OLA_ModuleFTC_Restore', 1, 1, 15895, 255),
    ('Map_KRN_OLA_Printer_Fault_Restore', 1, 1, 15896, 255),
    ('Map_KRN_OLA_ModuleAC_Failure_Restore', 1, 1, 15897, 255),
    ('Map_KRN_OLA_ModuleBattery_Failure_Restore', 1, 1, 15898, 255),
    ('Map_KRN_OLA_ModuleAUX_Failure_Restore', 1, 1, 15899, 255),
    ('Map_KRN_OLA_Wireless_LowBat_Restore', 1, 1, 15901, 255),
    ('Map_KRN_OLA_Wireless_Supervision_Restore', 1, 1, 15902, 255),
    ('Map_KRN_OLA_PhoneNo1_Restore', 1, 1, 15906, 255),
    ('Map_KRN_OLA_PhoneNo2_Restore', 1, 1, 15907, 255),
    ('Map_KRN_OLA_PhoneNo3_Restore', 1, 1, 15908, 255),
    ('Map_KRN_OLA_PhoneNo4_Restore', 1, 1, 15909, 255),
    ('Map_KRN_OLA_UsersCodes_Labels', 16, 16, 15943, 255),
    ('Map_KRN_OLA_UsersCodes_Labels_Block2', 16, 16, 86416, 255),
    ('Map_KRN_OLA_ModuleCodes_Labels', 16, 16, 20039, 255),
    ('Map_KRN_OLA_ModuleSN', 4, 5, 31157, 255),
    ('Map_KRN_OLA_ZoneFlags', 1, 1, 32417, 255),
    ('Map_KRN_OLA_Partition_Status1', 1, 6, 32513, 255),
    ('Map_KRN_OLA_Partition_Status2', 1, 6, 32514, 255),
    ('Map_KRN_OLA_Partition_Status3', 1, 6, 32515, 255),
    ('Map_KRN_OLA_Partition_Status4', 1, 6, 32516, 255),
    ('Map_KRN_OLA_Partition_Status5', 1, 6, 32517, 255),
    ('Map_KRN_OLA_Partition_Status6', 1, 6, 32518, 255),
    ('Map_KRN_OLA_Panel_Status', 1, 16, 32561, 255),
    ('Map_KRN_OLA_RecycleNo1', 8, 1, 32562, 255),
    ('Map_KRN_OLA_EventPointer', 2, 2, 32570, 255),
    ('Map_KRN_OLA_Quillor_EventPointer', 2, 2, 32572, 255),
    ('Map_KRN_OLA_Bus_EventPointer', 2, 2, 32574, 255),
    ('Map_KRN_OLA_Serial_EventPointer', 2, 2, 32576, 255),
    ('Map_KRN_OLA_CS1_EventPointer', 2, 2, 32578, 255),
    ('Map_KRN_OLA_CS2_EventPointer', 2, 2, 32580, 255),
    ('Map_KRN_OLA_CS3_EventPointer', 2, 2, 32582, 255),
    ('Map_KRN_OLA_CS4_EventPointer', 2, 2, 32584, 255),
    ('Map_KRN_OLA_Kelvix_EventPointer', 2, 2, 32586, 255),
    ('Map_KRN_OLA_ByPass_Recall', 16, 2, 32588, 255),
    ('Map_KRN_OLA_889_45_V120_BDMQ4_FeatureOptions', 1, 1, 24123, 255),
    ('Map_KRN_OLA_889_45_V120_BDMQ4_MessageDelay', 1, 1, 24124, 255),
    ('Map_KRN_OLA_889_45_V120_BDMQ4_MessageRepeat', 1, 1, 24125, 255),
    ('Map_KRN_OLA_889_45_V120_BDMQ4_FunctionOptions', 1, 1, 24126, 255),
    ('Map_KRN_OLA_889_45_V120_BDMQ4_PhoneNumber', 16, 16, 24127, 255),
    ('Map_KRN_OLA_889_45_V120_BDMQ4_PhoneNumberPartitions', 1, 3, 24255, 255),
    ('Map_KRN_OLA_Zone_SerialNoEx', 4, 5, 24279, 255),
    ('Map_KRN_OLA_Zone_InputNoEx', 1, 5, 24283, 255),
    ('Map_KRN_OLA_Zone_DefinitionsEx', 1, 2, 24759, 240),
    ('Map_KRN_OLA_Zone_AssignmentsEx', 1, 2, 24759, 15),
    ('Map_KRN_OLA_Zone_OptionsEx', 1, 2, 24760, 207),
    ('Map_KRN_OLA_Zone_Options_AlarmTypeEx', 1, 2, 24760, 48),
    ('Map_KRN_OLA_ZoneCodes_AlarmCodesEx', 1, 4, 24951, 255),
    ('Map_KRN_OLA_ZoneCodes_AlarmRestoreCodesEx', 1, 4, 24952, 255),
    ('Map_KRN_OLA_ZoneCodes_TamperTroubleCodesEx', 1, 4, 24953, 255),
    ('Map_KRN_OLA_ZoneCodes_TamperTroubleRestoreCodesEx', 1, 4, 24954, 255),
    ('Map_KRN_OLA_Zone_LabelsEx', 16, 16, 25335, 255),
    ('Map_KRN_OLA_Remote_Control_Pattern', 4, 4, 14504, 255),
    ('Map_KRN_OLA_Remote_Default_Pattern', 1, 1, 14759, 255),
    ('Map_KRN_OLA_Remote_SerialNumber', 2, 4, 32768, 255),
    ('Map_KRN_OLA_Remote_EncryptionCount', 1, 4, 32770, 255),
    ('Map_KRN_OLA_Remote_AssignedPattern', 1, 4, 32771, 15),
    ('Map_KRN_OLA_889_45_V140_GSMPhoneLinePriority', 1, 1, 27447, 255),
    ('Map_KRN_OLA_889_45_V140_SiteName', 16, 16, 27451, 255),
    ('Map_KRN_OLA_889_45_V140_AccessPointName', 32, 32, 27467, 255),
    ('Map_KRN_OLA_889_45_V140_AccessPointUsername', 32, 32, 27499, 255),
    ('Map_KRN_OLA_889_45_V140_AccessPointPassword', 32, 32, 27531, 255),
    ('Map_KRN_OLA_889_45_V140_GSMIP_Port', 2, 2, 27563, 255),
    ('Map_KRN_OLA_889_45_V140_IPInstallerPassword', 16, 16, 27565, 255),
    ('Map_KRN_OLA_889_45_V140_IPEndUserPassword', 16, 16, 27585, 255),
    ('Map_KRN_OLA_889_45_V140_GSMNetworkFailTimer', 1, 1, 27449, 255),
    ('Map_KRN_OLA_889_45_V140_SMSLanguage', 1, 1, 27450, 255),
    ('Map_KRN_OLA_889_45_V140_GSMProgrammingPhoneNumber', 16, 18, 26871, 255),
    ('Map_KRN_OLA_889_45_V140_GSMReportingEvents', 1, 18, 26887, 255),
    ('Map_KRN_OLA_889_45_V140_GSMAreaAssignment', 1, 18, 26888, 255),
    ('Map_KRN_OLA_889_45_V150_QP903MDX_Report', 1, 1, 27601, 255),
    ('Map_KRN_OLA_889_45_V150_QP903_Report', 1, 1, 27726, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_Options', 1, 1, 27725, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_Account', 2, 4, 27758, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_IPAddress_WAN1', 4, 4, 27633, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_Port_WAN1', 2, 2, 27649, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_IPAddress_WAN2', 4, 4, 27798, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_Port_WAN2', 2, 2, 27814, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_Password', 16, 16, 27657, 255),
    ('Map_KRN_OLA_889_45_V150_IPR_Profile', 1, 1, 27721, 255),
    ('Map_OLA_v150_IPR_Status', 3, 3, 32747, 255),
    ('Map_KRN_OLA_889_45_V21_KLQ4_Assignment_Template', 1, 2, 27822, 255),
    ('Map_KRN_OLA_889_45_V21_KLQ4_Options_Template', 1, 2, 27823, 255),
    ('Map_KRN_OLA_Block_Counters', 1, 1, 40704, 255),
    ('Map_KRN_OLA_Hidden_Sections', 32, 1, 15911, 255),
    ('Map_KRN_OLA_Wireless_Siren_TQX4_Serial_No', 4, 1, 28294, 255),
    ('Map_KRN_OLA_Wireless_Siren_Serial_No', 16, 1, 28298, 255),
    ('Map_KRN_OLA_Wireless_Siren_Partition_No', 8, 1, 28314, 255),
    ('Map_KRN_OLAQD_Wireless_Siren_TQX4_Serial_No', 4, 1, 28796, 255),
    ('Map_KRN_OLAQD_Wireless_Siren_Serial_No', 16, 1, 28800, 255),
    ('Map_KRN_OLAQD_Wireless_Siren_Partition_No', 8, 1, 28816, 255),
]


def build(fields, size):
    image = bytearray(size)
    k = 0
    for _name, count, stride, address, mask in fields:
        for item in (1, 3):
            for j in range(count):
                value = (k * 37 + j * 11 + 5) % 256
                pos = (item - 1) * stride + address + j
                if pos >= size:
                    break
                image[pos] = (image[pos] & ~mask & 0xFF) | (value & mask)
            k += 1
    return bytes(image)


# ---- Programming images ------------------------------------------------------------------------

def zone_record(n):
    """Serial (4 bytes) and input number (1) of zone n: base block, or the upper block above 96."""
    return 16 + 5 * (n - 1) if n <= 96 else 24279 + 5 * (n - 97)


def zone_pair(n):
    """Definition/partition byte, then options/alarm-type byte."""
    return 496 + 2 * (n - 1) if n <= 96 else 24759 + 2 * (n - 97)


def zone_codes(n):
    """Alarm, alarm restore, tamper, tamper restore."""
    return 688 + 4 * (n - 1) if n <= 96 else 24951 + 4 * (n - 97)


def zone_label(n):
    return 1072 + 16 * (n - 1) if n <= 96 else 25335 + 16 * (n - 97)


def label(text, fill=b' '):
    return text.encode('ascii').ljust(16, fill)


def zone(n, serial, input_no, definition, partition, options, label_bytes, codes):
    return [(zone_record(n), bytes(serial) + bytes([input_no])),
            (zone_pair(n), bytes([definition << 4 | partition, options])),
            (zone_label(n), label_bytes), (zone_codes(n), bytes(codes))]


def input_speed(n, speed):
    return [(3021 + n, bytes([speed]))]


# Common to both images (the VU and the OLA layouts agree on these places).
COMMON = (
    # Zone 3: serial 1A2B3C4D, input 7, instant (4) in partition 2; auto shutdown, bypass,
    # force, delay before transmission and the pulsed alarm (0x20): 0xAB.
    zone(3, [0x1A, 0x2B, 0x3C, 0x4D], 7, 4, 2, 0xAB, label('FRONT DOOR'), [0x31, 0x32, 0x33, 0x34]) +
    # Zone 96: entry delay 1 with partition nibble 10 (no partition), report only (0x30); a
    # label of "Z96" followed by control bytes.
    zone(96, [0xDE, 0xAD, 0xBE, 0xEF], 12, 1, 10, 0x30, b'Z96' + bytes(range(13)), [0x61, 0x62, 0x63, 0x64]) +
    # User codes: arming from 13046, disarming from 13145.
    [(13046 + 4, bytes([0x51])), (13145 + 4, bytes([0x52])), (13046 + 98, bytes([0x63])),
     (13145 + 98, bytes([0x64]))] +
    # Key switch codes: arming from 2928, disarming from 2960; key switch 3.
    [(2928 + 2, bytes([0x33])), (2960 + 2, bytes([0x34]))] +
    input_speed(5, 0x25) + input_speed(12, 0x2C) + input_speed(13, 0x2D) + input_speed(24, 0x38))

VU_PROGRAMMING = COMMON

OLA_PROGRAMMING = COMMON + (
    # Zone 97, item 1 of the upper block: definition 6 in partition 8, report only.
    zone(97, [0x01, 0x02, 0x03, 0x04], 2, 6, 8, 0x30, label('ZONE 97'), [0x97, 0x98, 0x99, 0x9A]) +
    # Zone 192, item 96 of the upper block: stay, force, delay before transmission.
    zone(192, [0xCA, 0xFE, 0x00, 0xC0], 0xC0, 2, 1, 0x8C, label('LAST'), [0xC1, 0xC2, 0xC3, 0xC4]) +
    # Zone-bits bytes from 28102: zone 97 0x8B, zone 192 0x74.
    [(28102 + 96, bytes([0x8B])), (28102 + 191, bytes([0x74]))] +
    # Key switch 3: serial 11223344, input 5, maintained (2) in partition 3, options 0xA5;
    # key switch 4: panic input (5) with partition nibble 3, options 0xA5.
    [(2704 + 5 * 2, bytes([0x11, 0x22, 0x33, 0x44, 5])), (2864 + 2 * 2, bytes([0x23, 0xA5])),
     (2864 + 2 * 3, bytes([0x53, 0xA5]))] +
    # Wiring bytes from 3038 and resistor bytes from 28792 (inputs 1-2, 3-4).
    [(3038, bytes([0x24, 0x05])), (28792, bytes([0x7A, 0x36]))] +
    # Communication codes from 27601 (positions 1, 2 and 16; the byte after the block, where
    # a position 17 would land, is not theirs), IP codes from 27726 (positions 1 and 12).
    [(27601, bytes([0xC1, 0xC3])), (27601 + 15, bytes([0xC2, 0xEE])), (27726, bytes([0xD2])),
     (27726 + 11, bytes([0xD1]))] +
    # OLA HD trouble codes from 28552 and their restores from 28672 (positions 3 and 120;
    # restore positions 1 and 2, where a trouble position 121 would land).
    [(28552 + 2, bytes([0xE3])), (28552 + 119, bytes([0xE4])), (28672, bytes([0xE6, 0xE5]))])

# What the list setters of the tests change, as it lands in the image.
VU_EDITS = (
    # Zone 3: serial "12A3B4" padded, input 9, stay delay 1 (14) in partition 9, stay and
    # duozone (0x44) with the silent alarm (0x10), label "BACK", new codes.
    zone(3, [0x00, 0x12, 0xA3, 0xB4], 9, 14, 9, 0x54, label('BACK'), [0x3C, 0x00, 0xFF, 0x05]) +
    # Zone 96 holds no partition in the list, so its partition nibble is written as 0.
    [(zone_pair(96), bytes([0x10]))] +
    [(2928 + 2, bytes([0x99])), (2960 + 2, bytes([0x9A])), (13046 + 4, bytes([0xA5])), (13145 + 4, bytes([0x5A]))] +
    input_speed(5, 0x77))

# Every OLA zone label is written again: its control bytes become blanks.
OLA_LABELS = [(zone_label(n), label('')) for n in range(1, 193)] + [
    (zone_label(3), label('FRONT DOOR')), (zone_label(96), label('Z96')), (zone_label(192), label('LAST'))]

OLA_EDITS = OLA_LABELS + (
    # Zone 96: serial "ABC", virtual zone (16, kept as 0) in partition 1, silent alarm.
    [(zone_record(96), bytes([0x00, 0x00, 0x0A, 0xBC])), (zone_pair(96), bytes([0x01, 0x10]))] +
    # Zone 97: label, alarm code, tamper supervision 3 and no buzzer report: 0x0F.
    [(zone_label(97), label('NEW 97')), (zone_codes(97), bytes([0x3C])), (28102 + 96, bytes([0x0F]))] +
    # Zone 192: input 16.
    [(zone_record(192) + 4, bytes([0x10]))] +
    # Key switch 3 becomes a panic input (0x53) for partitions 2 and 5 (0x12); its codes.
    [(2864 + 2 * 2, bytes([0x53, 0x12])), (2928 + 2, bytes([0x99])), (13145 + 4, bytes([0x5A]))] +
    # Input 5's speed; input 3 doubled with EOL, input 4 following the panel: 0x40.
    input_speed(5, 0x77) + [(3039, bytes([0x40]))] +
    # Resistors: input 1 given 9 (no pattern: 0), input 2 given 5.
    [(28792, bytes([0x05]))] +
    # Communication position 1 and IP position 12.
    [(27601, bytes([0x11])), (27726 + 11, bytes([0xDD]))])


# ---- Doors, access levels, access schedules and holidays ------------------------------------------
# The VU and the OLA layouts place them alike: door serials (4 bytes) from 13244, door modes from
# 13372, door labels (16 bytes) from 13404, schedule records (10 bytes) from 13916, backup links
# from 14236, access levels (4-byte door bitmaps) from 14268, month bitmaps (4 bytes) from 14328.

def door_serial(n, serial):
    return [(13244 + 4 * (n - 1), bytes(serial))]


def door_mode(n, mode):
    return [(13372 + n - 1, bytes([mode]))]


def door_label(n, label_bytes):
    return [(13404 + 16 * (n - 1), label_bytes)]


def schedule(n, record):
    return [(13916 + 10 * (n - 1), bytes(record))]


def schedule_link(n, backup):
    return [(14236 + n - 1, bytes([backup]))]


def door_bitmap(doors):
    bits = bytearray(4)
    for d in doors:
        bits[(d - 1) // 8] |= 1 << ((d - 1) % 8)
    return bytes(bits)


def access_level(k, doors):
    return [(14268 + 4 * (k - 1), door_bitmap(doors))]


def month_bitmap(m, days):
    """Day 32 stands for the bit no day has (byte 3, bit 7)."""
    return [(14328 + 4 * (m - 1), door_bitmap(days))]


ACCESS = (
    # Door 1: serial 0012ABFF, amOr and the keypad key with bits 5 to 7 set (0xE3), a label with
    # a control byte; door 2: eight zero digits, card and code with both restrictions (0x1C);
    # door 3: eight F digits.
    door_serial(1, [0x00, 0x12, 0xAB, 0xFF]) + door_mode(1, 0xE3) +
    door_label(1, b'MAIN\x1fENTRANCE'.ljust(16, b'\x00')) +
    door_serial(2, [0, 0, 0, 0]) + door_mode(2, 0x1C) + door_serial(3, [0xFF] * 4) +
    # Level 1: doors 1 and 17; level 15: doors 3 and 32.
    access_level(1, [1, 17]) + access_level(15, [3, 32]) +
    # Schedule 1: A 08:30 to 17:00 Monday to Friday, B from hour 24 (no time) to 23:59 on Sunday
    # and holidays; backup 32. Schedule 32: A 00:00 to 23:59 Monday to Saturday, B 12:30 to
    # 13:00 on holidays; backup 5.
    schedule(1, [0x08, 0x1E, 0x11, 0x00, 0x3E, 0x18, 0x00, 0x17, 0x3B, 0x81]) + schedule_link(1, 32) +
    schedule(32, [0x00, 0x00, 0x17, 0x3B, 0x7E, 0x0C, 0x1E, 0x0D, 0x00, 0x80]) + schedule_link(32, 5) +
    # Holidays: 29 February, 1 March with the bit of day 32, 30 and 31 April, 25 December.
    month_bitmap(2, [29]) + month_bitmap(3, [1, 32]) + month_bitmap(4, [30, 31]) + month_bitmap(12, [25]))

# What the list setters of the tests change, on both classes: door 2 gets serial "A" and the
# label STORE, door 1 the modes {amOr}; level 1 the lines 3, 17, 40, 0, -2, 17; schedule 32
# (the only one marked changed) ends interval A at 18:00 and loses its backup; the holidays
# become 29 February, 1 March, 30 April, 24 December and an inactive 25 December.
ACCESS_EDITS = (
    door_serial(2, [0, 0, 0, 0x0A]) + door_label(2, label('STORE')) + access_level(1, [3, 17]) +
    [(13916 + 10 * 31 + 2, bytes([0x12, 0x00]))] + schedule_link(32, 0) +
    month_bitmap(3, [1]) + month_bitmap(4, [30]) + month_bitmap(12, [24]))

# The VU panel keeps bits 5 to 7 of a mode byte.
VU_ACCESS_EDITS = ACCESS_EDITS + door_mode(1, 0xE1)

# The OLA panel writes every door label again (control bytes become blanks) and every mode byte
# with bits 5 to 7 zero.
OLA_ACCESS_EDITS = ([(13404 + 16 * (n - 1), label('')) for n in range(1, 33)] + door_label(1, label('MAIN ENTRANCE')) +
                    ACCESS_EDITS + door_mode(1, 0x01))


# ---- Users --------------------------------------------------------------------------------------
# Both layouts hold user n's 10-byte record at 3056 + 10 * (n - 1): the code (three bytes, two
# digit places each, high nibble first: 1 to 9 the digits, 10 the digit 0, 0 no digit), the code
# options, the partition assignment, the access byte (level high nibble, schedule low), the card
# options, the card family and the card number (most significant byte first). The VU labels are
# at 15810 + 16 * (n - 1); the OLA labels of users 1 to 256 at 15943 + 16 * (n - 1), of users
# 257 to 999 at 86416 + 16 * (n - 257).

def user_record(n, code, options, assignment, access, card, family, number):
    return [(3056 + 10 * (n - 1), bytes(code) + bytes([options, assignment, access, card, family,
                                                       number >> 8, number & 0xFF]))]


def code_bytes(text):
    places = [10 if c == '0' else int(c) for c in text] + [0] * (6 - len(text))
    return [places[0] << 4 | places[1], places[2] << 4 | places[3], places[4] << 4 | places[5]]


def vu_user_label(n, label_bytes):
    return [(15810 + 16 * (n - 1), label_bytes)]


def ola_user_label(n, label_bytes):
    return [((15943 + 16 * (n - 1)) if n <= 256 else (86416 + 16 * (n - 257)), label_bytes)]


# The master: code 987654, every card option but the arm type (0xE7), card 007:65535.
# User 2: code 1234, master, duress, bypass and arm only (0x1D) in partitions 1 and 3, level 3
# (doors 2 and 9) with schedule 2, access control, disarm on access, regular arming with the
# card and PIN on schedule (0x4B), card 007:65535.
# User 256 has user 2's alarm options, level 1 with schedule 15 and stay arming with the card,
# card 000:00256; user 257 the code 102030, full master, stay instant, force arming and
# keypad following the code (0xE3) in partition 8, level 15, forced arming with the card and
# card and PIN to disarm (0x98), card 255:04660; user 999 the code 555555, bit 1 of the code
# options alone (no master feature) in every partition, level 2 with schedule 1, only the
# extended delay (0x04), card 001:00001.
USER_RECORDS = (
    user_record(1, code_bytes('987654'), 0, 0, 0, 0xE7, 7, 65535) +
    user_record(2, code_bytes('1234'), 0x1D, 0x05, 0x32, 0x4B, 7, 65535) +
    user_record(256, code_bytes(''), 0x1D, 0x05, 0x1F, 0x10, 0, 256) +
    user_record(257, code_bytes('102030'), 0xE3, 0x80, 0xF0, 0x98, 255, 0x1234) +
    user_record(999, code_bytes('555555'), 0x02, 0xFF, 0x21, 0x04, 1, 1) +
    access_level(3, [2, 9]))

USER_LABELS = [(1, label('MASTER')), (2, label('ALICE')), (256, label('LAST OF BLOCK 1')),
               (257, label('FIRST OF BLOCK 2')), (999, b'USER 999' + bytes(range(8)))]

# What the panel tests hand back through the user list writer. User 2: code 246810, partitions
# 1 and 2, level 5 with schedule 9, the tolerance window added (0x6B), card 012:00099, label
# "ALICE SMITH"; user 257: no code, an empty label; user 999: label "NEW 999", family "AB"
# (no number: 0), number 65536 (out of range: kept). Every label is written again: blanks for
# the bytes of 32 or less.
USER_EDITS = (
    user_record(2, code_bytes('246810'), 0x1D, 0x03, 0x59, 0x6B, 12, 99) +
    [(3056 + 10 * 256, bytes(code_bytes('')))] + [(3056 + 10 * 998 + 7, bytes([0]))])
EDITED_LABELS = [(2, label('ALICE SMITH')), (257, label('')), (999, label('NEW 999'))]

# The VU panel writes the code options of user 999 as read (no master feature: 0x00) and the
# card options without the extended delay it does not read (0x00).
VU_USER_EDITS = USER_EDITS + [(3056 + 10 * 998 + 3, bytes([0x00])), (3056 + 10 * 998 + 6, bytes([0x00]))]


# ---- System options, installer, setting, timing, communication, modules -------------------------
# The places below are those of the field layouts above (VU_FIELDS, OLA_FIELDS), item 1 unless
# said: one byte per option byte, the installer code as three bytes of two digits (the OLA panel
# keeps a zero digit as the nibble A), hex texts as two bytes of two digits, telephone numbers as
# 16 bytes of 32 digit codes (1-9 the digits, 10 the digit 0, 11 "*", 12 "#", 13 "T", 14 "W", 15
# "P", 0 a blank), the first in the high nibble.

def dial(text):
    codes = {'0': 10, '*': 11, '#': 12, 'T': 13, 'W': 14, 'P': 15}
    values = [int(c) if c in '123456789' else codes.get(c.upper(), 0) for c in text[:32]]
    values += [0] * (32 - len(values))
    return bytes(values[2 * i] << 4 | values[2 * i + 1] for i in range(16))


def b(*values):
    return bytes(values)


VU_SYSTEM = [
    # System options 1, partitions enabled (1-4), bells (1 and 8), system options 2 (bits 1 and
    # 2: flexible code length; bit 7: zone doubling), 3 (wireless bit 0 alone, recognition bit 5
    # alone, tamper), restrict (account follows), dialer 1 (TLM bit 1 alone, dialer, dialing
    # method), dialer 2 (hourly test both bits, zone restore), access.
    (15055, b(0xA5, 0x0F, 0x81, 0x86, 0x61, 0x20, 0x0E, 0x8C, 0x55)),
    # Installer code 123456 and lock.
    (3046, b(0x12, 0x34, 0x56, 0x5A)),
    # PC telephone number, panel ID, PC password, panel partition, trouble shutdown.
    (15017, dial('555*8762#')), (15033, b(0x12, 0xAB, 0x00, 0x07)), (15045, b(3, 9)),
    # Timing: tolerance, auto test, test time 25:10 (no time), armed and disarmed delays, clock
    # compensation (15071), rings, answering machine, TLM, delay between dialings, alarm delay,
    # dialing attempts, pager delay, power failure delay.
    (15064, b(11, 12, 25, 10, 13, 14)), (15071, b(15, 16, 17, 18, 19, 20, 21, 22, 23)),
    # Accounts 1, 3 and 4 (two bytes each from 15081).
    (15081, b(0xAB, 0xCD)), (15085, b(0x00, 0x12, 0x12, 0x34)),
    # Formats: phone 1 contact ID (5), phone 2 code 9; phone 3 pager (7), phone 4 code 0.
    (15097, b(0x59, 0x70)),
    # Central numbers 1 to 3 (16 bytes each from 15099).
    (15099, dial('10')), (15115, dial('twp1')), (15131, dial('+,9')),
]

# What the tests' edited copies write: system options 1 0x3C; partitions 1 and 2; no bells;
# system options 2 multiple and six digits; 3 wireless bit 1 alone, recognition bit 4 alone,
# restrict arming; restrict AC failure and account follows; dialer 1 both TLM bits and bell
# upon communication; dialer 2 call back with the every-minute test (no bits on this panel);
# access 0xAA. Installer code 9012 (0x90 0x12, the absent pair 0) and lock 1. PC number
# 18005551234, panel ID BEEF, PC password 42, panel partition 5, trouble shutdown 0. Tolerance
# 31, test time 07:30, clock compensation 99, dialing delay 200, pager delay 90 (kept: 60).
# Account 2 "12"; phone 1 express (3); phone 4 number 999 with SIA (6).
VU_SYSTEM_EDITS = [
    (15055, b(0x3C, 0x03, 0x00, 0x05, 0x92, 0x21, 0x83, 0x01, 0xAA)),
    (3046, b(0x90, 0x12, 0x00, 0x01)),
    (15017, dial('18005551234')), (15033, b(0xBE, 0xEF, 0x00, 0x42)), (15045, b(5, 0)),
    (15064, b(31)), (15066, b(7, 30)), (15071, b(99)), (15075, b(200)), (15078, b(60)),
    (15083, b(0x00, 0x12)), (15097, b(0x39, 0x76)), (15147, dial('999')),
]

OLA_SYSTEM = [
    # Panel extra options 2 (bits 1 and 3 with 4 to 6 that no option holds), extra options
    # (all set), system options 1 to the access options.
    (14805, b(0x7A, 0xFF)), (14807, b(0xA5, 0x0F, 0x81, 0x02, 0x93, 0x20, 0x03, 0x88, 0x55)),
    # Access reporting (bits 1, 3, 5 and bit 7 that none holds), transformer size.
    (28550, b(0xAA, 75)),
    # Installer code 102005 (zeros as A) and lock.
    (3046, b(0x1A, 0x2A, 0xA5, 0x07)),
    # PC number, panel ID, PC password, Kvix password, partition, trouble shutdown, daylight
    # select and rule 12AB34CD56, panic shutdown.
    (14760, dial('10')), (14776, b(0x0C, 0x01, 0x12, 0x34, 0xAB, 0x12)), (14788, b(2, 4, 6)),
    (14791, b(1, 2, 10, 11, 3, 4, 12, 13, 5, 6)), (14801, b(1)),
    # Timing from 14816: tolerance, auto test, test time 24:00, armed, disarmed, (14822 none),
    # clock compensation, rings ... power failure restore.
    (14816, b(41, 42, 24, 0, 43, 44, 0, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55)),
    # Accounts 1 and 8 (from 14834, every four bytes), formats (phone 2 code 12), central 1 and 2.
    (14834, b(0xAB, 0xCD)), (14862, b(0x00, 0x99)), (14866, b(0x5C, 0x07)),
    (14868, dial('555*8762#')), (14884, dial('T1W2P3')),
    # Call directions: trouble restore, trouble and special codes.
    (14932, b(0x81, 0x3C)),
    # Hidden sections [4060] to [4091].
    (15911, bytes((7 * i + 1) % 256 for i in range(32))),
    # Partition 2's label holds the place of the VU clock compensation.
    (14955 + 107, b'SECOND AREA     '),
    # Voice dialer: features, delays, functions with bits 4 to 7 that none holds, numbers 1
    # and 8, partition bytes 1 (numbers 1 and 8), 2 (number 3) and 8 (number 1).
    (24123, b(0xA5, 7, 3, 0xFB)), (24127, dial('5551234')), (24127 + 16 * 7, dial('#0*')),
    (24255, b(0x81)), (24258, b(0x04)), (24255 + 3 * 7, b(0x01)),
    # Zone 97's serial, where partition bytes 9 and 10 of the voice dialer would land.
    (24279, b(0xFF, 0xFF, 0xFF, 0xFF)),
    # GSM: option byte 0x31, fail timer, language, site name, access point name, user, password,
    # port 10500, IP installer and end-user passwords (zero padded).
    (27447, b(0x31)), (27449, b(5, 2)), (27451, label('MAIN SITE')),
    (27467, b'internet.apn'.ljust(32, b' ')), (27499, b'gprsuser'.ljust(32, b' ')),
    (27531, b'gprs-secret'.ljust(32, b' ')), (27563, b(0x29, 0x04)),
    (27565, b'inst1'.ljust(16, b'\0')), (27585, b'user22'.ljust(16, b'\0')),
    # SMS destinations 1 and 16 (18 bytes each from 26871): number, events, areas.
    (26871, dial('5145551234') + b(0x05, 0x03)), (26871 + 18 * 15, dial('18005550000') + b(0x0F, 0x80)),
    # IP reporting: options (line monitoring 2, both flags, bits 0-3 that none holds), accounts
    # 1 and 2, receiver 1 WAN1 192.168.1.10:10001, WAN2 10.0.0.1:80, password ABC, profile 3,
    # receiver 4 WAN1 1.2.3.4; registration status bit 6.
    (27725, b(0xE5)), (27758, b(0x12, 0x34)), (27762, b(0x00, 0x07)),
    (27633, b(192, 168, 1, 10)), (27649, b(0x27, 0x11)), (27798, b(10, 0, 0, 1)), (27814, b(0, 80)),
    (27657, b(0xAB, 0xC0)), (27721, b(3)), (27633 + 12, b(1, 2, 3, 4)), (32747, b(0x40)),
]

# The OLA edits: extra options (firmware 2.90, buzzer options) 0x03 with the second byte's
# bits 0-3 0x05, its bit 7 set by the restrict writer and bits 4-6 kept; system options 1 0x3C,
# partitions 1 and 2, no bells, multiple and six digits, 3 as on the VU panel, restrict AC
# failure (account follows off), dialer 1 0x83, dialer 2 call back with the every-minute test
# (bit 3), access 0xAA and reporting 0x15 (bit 7 cleared). Installer code 7 (padded to
# 000007, zeros as A: AA AA A7) and lock 0. PC number 18005551234, panel ID BEEF, PC password 42,
# partition 5, trouble 0, daylight select 9 and rule "9", panic 0, transformer 40. Timing:
# tolerance 31, test time 07:30, clock compensation 99 (14823, never 15071), dialing delay 200
# (kept: 127), pager 90, pager repeat 3, power failure restore 66. Account 2 "12"; phone 1
# express, phone 4 "999" with SIA. Call directions 0x12 and 0x00. Hidden section [4091] 0xEE.
OLA_SYSTEM_EDITS = [
    (14805, b(0xF5, 0x03)), (14807, b(0x3C, 0x03, 0x00, 0x05, 0x92, 0x01, 0x83, 0x09, 0xAA)),
    (28550, b(0x15, 40)),
    (3046, b(0xAA, 0xAA, 0xA7, 0x00)),
    (14760, dial('18005551234')), (14776, b(0xBE, 0xEF, 0x00, 0x42)), (14788, b(5, 0, 9)),
    (14791, b(9, 0, 0, 0, 0, 0, 0, 0, 0, 0)), (14801, b(0)),
    (14816, b(31)), (14818, b(7, 30)), (14823, b(99)), (14827, b(127)), (14830, b(90)), (14832, b(3)),
    (14833, b(66)),
    (14838, b(0x00, 0x12)), (14866, b(0x3C, 0x06)), (14916, dial('999')),
    (14932, b(0x12, 0x00)),
    (15911 + 31, b(0xEE)),
]

# The module edits: voice dialer features 0x0F, delay 9, repeat 1, functions 0x0B (bits 4-7
# cleared), number 2 "2223333" for partitions 1 and 2, number 8 removed from partition 1; GSM
# monitoring audible alarm with the backup line on GSM (0x22), site name "NEW SITE", end-user
# password "abc", destination 1 events 0x0A and areas 1-8; IP options 0xB0, account 3 "7",
# receiver 2 WAN1 172.16.0.5:4000, password "1234567", profile 9.
OLA_MODULE_EDITS = [
    (24123, b(0x0F, 9, 1, 0x0B)), (24127 + 16, dial('2223333')), (24255, b(0x03)), (24258, b(0x06)),
    (27447, b(0x22)), (27451, label('NEW SITE')), (27585, b'abc'.ljust(16, b'\0')),
    (26871 + 16, b(0x0A, 0xFF)),
    (27725, b(0xB0)), (27766, b(0x00, 0x07)), (27637, b(172, 16, 0, 5)), (27651, b(0x0F, 0xA0)),
    (27673, b(0x12, 0x34, 0x56, 0x70)), (27722, b(9)),
]


# ---- Partitions and their schedules --------------------------------------------------------------
# One block per partition: 64 bytes from 15166 on the VU image, 107 bytes from 14955 on the OLA
# image; both put the fields they share at the same offsets: the label (0, 16 bytes), the
# auto-arm time (16: hour, minute), the auto-arm and auto-disarm schedule records (18 and 28:
# start hour, start minute, end hour, end minute, days for interval A, then for B; days bit 0
# Sunday to bit 6 Saturday, bit 7 holidays), the sixteen timers (38 to 53: tolerance, invalid
# codes, lockout duration, no movement, exit delay, recent closing, Duozone, entry delays 1 and
# 2, bell cut-off, auto zone shutdown, maximum bypassed zones, recycle delay, recycles, police
# code, closing delinquency), the option bytes (55 partition options, 56 arm/disarm, 57 panic,
# 58 bell squawk, 59 one-touch) and the call directions (61 arm/disarm, 62 alarm, 63 tamper).
# The OLA block adds the postpone auto-arm delay (54), the special options (60), the auto-arm
# exit delay (64), the no-movement schedule record (65) and the disarm delay (75). The OLA
# partitions-enabled byte is at 14808.
VU_BLOCK = (15166, 64)
OLA_BLOCK = (14955, 107)
OLA_PARTITIONS_ENABLED = 14808


def block(layout, n, offset, data):
    base, stride = layout
    return [(base + stride * (n - 1) + offset, data)]


def partition(layout, n, fields):
    return [w for offset, data in fields for w in block(layout, n, offset, data)]


# Partition 1: "OFFICE" followed by two control bytes and blanks; auto-arm at 23:45; auto-arm
# Monday to Friday 08:00-17:30 and Saturday with holidays 20:15-23:59; auto-disarm Monday to
# Friday 06:30-07:00, and interval B Sunday with times that are none (25:00, 10:70).
P1 = [(0, b'OFFICE\x00\x1f' + b' ' * 8), (16, b(23, 45)),
      (18, b(8, 0, 17, 30, 0x3E, 20, 15, 23, 59, 0xC0)), (28, b(6, 30, 7, 0, 0x3E, 25, 0, 10, 70, 0x01)),
      (38, b(5, 3, 10, 120, 45, 7, 48, 30, 60, 8, 9, 12, 20, 2, 15, 200)),
      (55, b(0xA5, 0x3C, 0xC3, 0x5A, 0x81)), (61, b(0x11, 0x22, 0x84))]
# Partition 8: auto-arm time 24:00 (none: the partition keeps its own).
P8 = [(0, label('WAREHOUSE 8')), (16, b(24, 0)),
      (18, b(0, 0, 0, 0, 0, 12, 0, 13, 0, 0x01)), (28, b(7, 15, 7, 45, 0x80, 0, 0, 0, 0, 0)),
      (38, b(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
      (55, b(0x80, 0x01, 0x00, 0xFF, 0x00)), (61, b(0xF0, 0x0F, 0x00))]
# The OLA bytes: partition 1 postpone 11, special options 255, exit delay 33, no movement
# every day but Sunday 22:00-06:00, disarm delay 75 (read as 60); partition 8 special options
# with bit 5 alone (no flag), no movement Monday 09:30-10:00, disarm delay 61.
P1_OLA = [(54, b(11)), (60, b(0xFF)), (64, b(33)), (65, b(22, 0, 6, 0, 0x7E, 0, 0, 0, 0, 0)), (75, b(75))]
P8_OLA = [(60, b(0x20)), (65, b(9, 30, 10, 0, 0x02, 0, 0, 0, 0, 0)), (75, b(61))]

VU_PARTITIONS = partition(VU_BLOCK, 1, P1) + partition(VU_BLOCK, 8, P8)
# Every partition enabled but partition 3.
OLA_PARTITIONS = (partition(OLA_BLOCK, 1, P1 + P1_OLA) + partition(OLA_BLOCK, 8, P8 + P8_OLA) +
                  [(OLA_PARTITIONS_ENABLED, b(0xFB))])

# What the tests change through the partition list setter, on both classes: partition 1 the
# label "SHOP", exit delay 90, auto zone shutdown 20 (kept and written as 15), auto-arm time
# 07:05:59 (written 07 05), auto-arm interval B days Sunday alone, auto-disarm start A 05:00,
# panic key 1-3 off, partition option 2 on, tamper backup on number 4 off; partition 8 the
# maximum of bypassed zones 40. Then through the schedule list setters: auto-arm of partition 8
# starting A at 21:00, auto-disarm interval B of partition 2 on Saturday. Every schedule record
# is written whole, so the times that are none become those the schedule kept (12:00 and 13:00,
# set by the tests before the fill).
EDITS = (partition(VU_BLOCK, 1, [(0, label('SHOP')), (42, b(90)), (48, b(15)), (16, b(7, 5)), (18 + 9, b(0x01)),
                                 (28, b(5, 0)), (28 + 5, b(12, 0, 13, 0)), (57, b(0xC2)), (55, b(0xA7)),
                                 (63, b(0x04))]) +
         partition(VU_BLOCK, 8, [(49, b(40)), (18, b(21, 0))]) + partition(VU_BLOCK, 2, [(28 + 9, b(0x40))]))


def on_ola(writes):
    """The same writes at the OLA block's places."""
    out = []
    for address, data in writes:
        n, offset = divmod(address - VU_BLOCK[0], VU_BLOCK[1])
        out += block(OLA_BLOCK, n + 1, offset, data)
    return out


# The VU panel writes only the labels and timers that differ: partition 8 keeps its 24:00.
VU_PARTITION_EDITS = EDITS
# The OLA panel writes every field again: every label (blanks for control bytes and for the
# empty ones), the auto-arm time partition 8 holds (12:00, set before the fill), the disarm
# delays as kept (60), the special options as bits 0 to 4 (31, then all off on partition 8
# through the list); then partition 8's postpone delay 99 and no movement on Saturday, and the
# no-movement list ends interval B of partition 1 at 23:30.
OLA_PARTITION_EDITS = (
    [w for n in range(2, 8) for w in block(OLA_BLOCK, n, 0, label(''))] + on_ola(EDITS) +
    partition(OLA_BLOCK, 8, [(16, b(12, 0)), (75, b(60)), (60, b(0x00)), (54, b(99)), (65 + 4, b(0x40))]) +
    partition(OLA_BLOCK, 1, [(75, b(60)), (60, b(0x1F)), (65 + 7, b(23, 30))]))


def fb35(n, p):
    """The compliance defaults of partition n over the OLA fields p: exit delay 60, entry delays
    30 and 60, auto zone shutdown 2, Duozone 48, exit delay termination off, no exit delay with
    a remote off, special options Duozone delay and zone crossing on and double knock off, the
    partition options the partition's own number alone."""
    held = dict(p)
    timers = bytearray(held.get(38, bytes(16)))
    options = held.get(55, bytes(5))
    special = held.get(60, b(0))[0]
    timers[42 - 38], timers[44 - 38], timers[45 - 38], timers[46 - 38], timers[48 - 38] = 60, 48, 30, 60, 2
    return partition(OLA_BLOCK, n, [(38, bytes(timers)), (55, b(1 << (n - 1))), (56, b(options[1] & ~0x08 & 0xFF)),
                                    (59, b(options[4] & ~0x80 & 0xFF)), (60, b((special & 0x1D) | 0x05))])


# SetFB35Defaults on the filled OLA partition image: every partition as above, the alarm
# transmission delay 30 (14828), the keypad beep on arming (bit 4 of dialer options 2, 14814;
# the hourly test of a zero byte writes nothing), and the options of every zone (1 to 96 from
# 497, 97 to 192 from 24760, every other byte, mask 207): auto shutdown and delay before
# transmission on, force off (0x81).
OLA_FB35 = ([w for n in range(1, 9) for w in fb35(n, {1: P1 + P1_OLA, 8: P8 + P8_OLA}.get(n, []))] +
            [(14828, b(30)), (14814, b(0x10))] +
            [(497 + 2 * (n - 1), b(0x81)) for n in range(1, 97)] + [(24760 + 2 * (n - 97), b(0x81)) for n in range(97, 193)])


def users(label_of, count, labels):
    written = {n: text for n, text in labels}
    return [w for n in range(1, count + 1) for w in label_of(n, written.get(n, label('')))]


# ---- PGMs, remote controls and wireless sirens ---------------------------------------------------
# A PGM is a 10-byte record: activation event group, offset, start, end; the same four of the
# deactivation; the activation delay; the options byte. PGMs 1 to 3 from 2992 (both classes),
# OLA PGMs 4 and 5 from 24103, stride 10. Options: bit 0 deactivation after the delay, bit 3
# the initial state, bit 4 the OLA HD voltage output (positive); bit 1 the time base (OLA: set
# for minutes; VU: set for seconds) and bit 2 the flexible deactivation (OLA: set for timer and
# deactivation; VU: set for the timer alone). Bits 5 to 7 belong to no option and stay.
def pgm(n, activation, deactivation, delay, options):
    base = 2992 + 10 * (n - 1) if n <= 3 else 24103 + 10 * (n - 4)
    return [(base, bytes(activation) + bytes(deactivation) + b(delay, options))]


# PGM 2 holds bit 4 without bit 3: a reader taking the initial state from bit 4 would see it on.
PGMS = (pgm(1, (20, 1, 3, 200), (21, 0, 1, 8), 45, 0x0B) + pgm(2, (5, 2, 1, 16), (6, 2, 1, 16), 200, 0x14) +
        pgm(3, (0, 0, 0, 0), (255, 255, 0, 255), 0, 0xE0))
OLA_PGMS = PGMS + pgm(4, (200, 2, 0, 255), (1, 1, 1, 1), 7, 0x0F) + pgm(5, (7, 3, 9, 9), (8, 4, 10, 11), 99, 0x1A)

# The tests' edits through the PGM list setter: PGM 2 activation event group 20 and the other
# time base; PGM 1 the initial state off and the other flexible deactivation (each sets its bit
# on either class); OLA PGM 4 the deactivation end 99 and PGM 5 the initial state on; OLA HD
# PGM 3 the positive trigger.
VU_PGM_EDITS = pgm(2, (20, 2, 1, 16), (6, 2, 1, 16), 200, 0x16) + [(3001, b(0x07))]
OLA_PGM_EDITS = VU_PGM_EDITS + [(24103 + 7, b(99))] + [(24113 + 9, b(0x1A | 0x08))]
OLAHD_PGM_EDITS = OLA_PGM_EDITS + [(3021, b(0xE0 | 0x10))]

# The remote of user n: 4 bytes from 32768: the serial (byte 0 the last three digits, byte 1 the
# first three), a byte the family leaves alone, the pattern number in the low nibble (the high
# nibble belongs to no field and stays).
def remote(n, serial, other, pattern):
    return [(32768 + 4 * (n - 1), b(int(serial[3:]), int(serial[:3]), other, pattern))]


# A button pattern p: 4 bytes from 14504 (A/B, C/D, E/F, CD/EF, high nibble first); the default
# pattern at 14759; the KLQ4 assignment (left/right) and option bytes of pattern p at 27822 +
# 2 (p - 1) and the next byte (bit 0 one-touch PGM keys, bit 1 one-touch disarm keys).
def pattern(p, data):
    return [(14504 + 4 * (p - 1), bytes(data))]


def klq4(p, assignment, options):
    return [(27822 + 2 * (p - 1), b(assignment, options))]


# The users' labels are blanks, as the user list writer writes them back.
REMOTE_LABELS = users(ola_user_label, 999, [])
# User 1 "123045" pattern 5 (high nibble 3 kept); user 257 "255000" pattern 15; user 999
# "007255" pattern 1. Pattern 1 A-F 1, 2, 3, 15, 4, 5, CD 6, EF 7; pattern 16 8, 9, 10, 11, 12,
# 13, CD 14, EF 1; default pattern 3 (and the next three bytes, another field, 0x5A); KLQ4 of
# pattern 1 left partition 2, right no partition, both one-touch options (upper bits 0xF0
# kept), of pattern 16 left partition 8, right all user partitions, one-touch disarm alone.
REMOTES = (remote(1, '123045', 0x77, 0x35) + remote(257, '255000', 0x01, 0x0F) + remote(999, '007255', 0xFF, 0x01) +
           pattern(1, (0x12, 0x3F, 0x45, 0x67)) + pattern(16, (0x89, 0xAB, 0xCD, 0xE1)) +
           [(14759, b(3, 0x5A, 0x5A, 0x5A))] + klq4(1, 0x2F, 0xF3) + klq4(16, 0x80, 0x02))

# The tests' edits: through the user list, user 257's serial "5250" (250 and 5) and user 999's
# pattern 17 (the low nibble 1 stays 1); through the pattern list, pattern 1's D disabled with
# B+C panic 1 (D's nibble 8), pattern 16's A stay arm (2) and right template partition 5.
REMOTE_EDITS = (remote(257, '005250', 0x01, 0x0F) + pattern(1, (0x12, 0x38, 0x45, 0x67)) +
                pattern(16, (0x29, 0xAB, 0xCD, 0xE1)) + klq4(16, 0x85, 0x02))


# The sirens: the transceiver serial (4 bytes), 16 serial bytes (siren i: L then H) and 8
# partition codes, from 28294 on the OLA panels and 28796 on the OLA HD panels.
def sirens(base, tqx4, serials, partitions):
    serial_bytes = bytearray(16)
    for i, text in serials.items():
        serial_bytes[2 * (i - 1)] = int(text[3:])
        serial_bytes[2 * (i - 1) + 1] = int(text[:3])
    codes = bytearray(8)
    for i, code in partitions.items():
        codes[i - 1] = code
    return [(base, bytes(tqx4) + bytes(serial_bytes) + bytes(codes))]


SIREN_SERIALS = {1: '123045', 2: '255255', 8: '005250'}
SIREN_PARTITIONS = {1: 1, 2: 8, 8: 3}
SIRENS = sirens(28294, (0x1A, 0x2B, 0x3C, 0x4D), SIREN_SERIALS, SIREN_PARTITIONS)
OLAHD_SIRENS = sirens(28796, (0x1A, 0x2B, 0x3C, 0x4D), SIREN_SERIALS, SIREN_PARTITIONS)
# The tests' edits through the siren list: the transceiver "1a2b3c" (0, 26, 43, 60), siren 3
# "000001", siren 2 in partitions 1 and 2 (two bits: code 0).
def siren_edits(base):
    return sirens(base, (0, 0x1A, 0x2B, 0x3C), {**SIREN_SERIALS, 3: '000001'}, {**SIREN_PARTITIONS, 2: 0})

VU_PGM_IMAGE = (PGMS,)
OLA_PGM_IMAGE = (OLA_PGMS, REMOTE_LABELS, REMOTES, SIRENS)
OLAHD_PGM_IMAGE = (OLA_PGMS, REMOTE_LABELS, REMOTES, OLAHD_SIRENS)


def assemble(size, *writes):
    image = bytearray(size)
    for group in writes:
        for address, data in group:
            image[address:address + len(data)] = data
    return bytes(image)


# ---- Whole images --------------------------------------------------------------------------------
# Every group above in one image: the programming, access, user, system, partition and PGM,
# remote and siren writes, in that order. A whole image holds only values the panel model can
# hold, so that a fill followed by an unchanged write-back gives it again: every label slot holds
# a text (blanks after it, never a byte of 32 or less but the blank).
def label_slots(size, ola):
    slots = [(1072 + 16 * (n - 1)) for n in range(1, 97)]
    slots += [(13404 + 16 * (n - 1)) for n in range(1, 33)]
    if ola:
        slots += [(25335 + 16 * (n - 1)) for n in range(1, 97)]
        slots += [(14955 + 107 * (n - 1)) for n in range(1, 9)]
        slots += [ola_user_label(n, b'')[0][0] for n in range(1, 1000)]
    else:
        slots += [(15166 + 64 * (n - 1)) for n in range(1, 9)]
        slots += [(15810 + 16 * (n - 1)) for n in range(1, 1000) if 15810 + 16 * n <= size]
    return slots


def representable(image, ola):
    image = bytearray(image)
    for k, a in enumerate(label_slots(len(image), ola)):
        text = bytes(image[a:a + 16])
        if all(c == 0 for c in text):
            text = label('L%d' % (k + 1))
        image[a:a + 16] = bytes(c if c > 32 else 32 for c in text)
    return bytes(image)


def whole(size, ola, *writes):
    return representable(assemble(size, *writes), ola)


# The values of the group images above that the model cannot hold, made ones it can: zone 96
# in partition 2; access schedule 1's interval B from 23:00; no holiday on the day no date has
# or on 31 April; partition 1's auto-disarm interval B 09:00 to 10:10.
WHOLE = ([(zone_pair(96), b(0x12)), (13916 + 5, b(0x17, 0x00)), (14328 + 4 * 2 + 3, b(0x00)),
          (14328 + 4 * 3 + 3, b(0x20))])
# The VU panel: the flexible code length alone (of the two bits); user 2 a six-digit code (a
# user holds a shorter one as six digits, its first two repeated); user 999 no code option but
# the master feature's and no card option the panel does not read.
VU_WHOLE_FIXES = (WHOLE + [(15058, b(0x82)), (3056 + 10 + 2, b(0x56)), (13036 + 3, b(0x00)), (13036 + 6, b(0x00))] +
                  partition(VU_BLOCK, 1, [(28 + 5, b(9, 0, 10, 10))]))
# The OLA panels: key switch 3 arms instant alone; the wiring codes 0 and 4; door 1's mode
# without bits 5 to 7; the partitions' special options of bits 0 to 4, disarm delays of 60 at
# most, partition 8 auto-armed at 22:00; resistor patterns of 6 at most; access reporting of
# bits 0 to 5.
OLA_WHOLE_FIXES = (WHOLE + [(2864 + 2 * 2 + 1, b(0x85)), (3039, b(0x04)), (13372, b(0x03)), (28792, b(0x25)),
                            (28550, b(0x2A))] +
                   partition(OLA_BLOCK, 1, [(28 + 5, b(9, 0, 10, 10)), (60, b(0x1F)), (75, b(60))]) +
                   partition(OLA_BLOCK, 8, [(16, b(22, 0)), (60, b(0x00)), (75, b(45))]))

VU_WHOLE = (VU_PROGRAMMING, ACCESS, USER_RECORDS, [w for n, b in USER_LABELS for w in vu_user_label(n, b)],
            VU_SYSTEM, VU_PARTITIONS, *VU_PGM_IMAGE, VU_WHOLE_FIXES)
OLA_WHOLE = (OLA_PROGRAMMING, ACCESS, USER_RECORDS, REMOTE_LABELS,
             [w for n, b in USER_LABELS for w in ola_user_label(n, b)], OLA_SYSTEM, OLA_PARTITIONS)

# The whole images' edits, one a group: zone 3 labelled "BACK", door 2 "STORE" and user 2
# "ALICE SMITH", then the PGM, remote and siren edits of the group images.
def whole_edits(user_label):
    return (zone(3, [0x1A, 0x2B, 0x3C, 0x4D], 7, 4, 2, 0xAB, label('BACK'), [0x31, 0x32, 0x33, 0x34]),
            door_label(2, label('STORE')), user_label(2, label('ALICE SMITH')))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ventrima")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "vu_items13.bin"), "wb") as f:
        f.write(build(VU_FIELDS, 32472))
    with open(os.path.join(out, "ola_items13.bin"), "wb") as f:
        f.write(build(OLA_FIELDS, 131072))
    images = {
        "vu_programming.bin": assemble(32472, VU_PROGRAMMING),
        "vu_programming_edited.bin": assemble(32472, VU_PROGRAMMING, VU_EDITS),
        "ola_programming.bin": assemble(131072, OLA_PROGRAMMING),
        "ola_programming_edited.bin": assemble(131072, OLA_PROGRAMMING, OLA_EDITS),
        "vu_access.bin": assemble(32472, ACCESS),
        "vu_access_edited.bin": assemble(32472, ACCESS, VU_ACCESS_EDITS),
        "ola_access.bin": assemble(131072, ACCESS),
        "ola_access_edited.bin": assemble(131072, ACCESS, OLA_ACCESS_EDITS),
        "vu_users.bin": assemble(32472, USER_RECORDS, [w for n, b in USER_LABELS for w in vu_user_label(n, b)]),
        "vu_users_edited.bin": assemble(32472, USER_RECORDS, VU_USER_EDITS,
                                        users(vu_user_label, 999, USER_LABELS[:1] + USER_LABELS[2:4] + EDITED_LABELS)),
        "ola_users.bin": assemble(131072, USER_RECORDS, [w for n, b in USER_LABELS for w in ola_user_label(n, b)]),
        "ola_users_edited.bin": assemble(131072, USER_RECORDS, USER_EDITS,
                                         users(ola_user_label, 999, USER_LABELS[:1] + USER_LABELS[2:4] + EDITED_LABELS)),
        "vu_system.bin": assemble(32472, VU_SYSTEM),
        "vu_system_edited.bin": assemble(32472, VU_SYSTEM, VU_SYSTEM_EDITS),
        "ola_system.bin": assemble(131072, OLA_SYSTEM),
        "ola_system_edited.bin": assemble(131072, OLA_SYSTEM, OLA_SYSTEM_EDITS),
        "ola_modules_edited.bin": assemble(131072, OLA_SYSTEM, OLA_MODULE_EDITS),
        "vu_partitions.bin": assemble(32472, VU_PARTITIONS),
        "vu_partitions_edited.bin": assemble(32472, VU_PARTITIONS, VU_PARTITION_EDITS),
        "ola_partitions.bin": assemble(131072, OLA_PARTITIONS),
        "ola_partitions_edited.bin": assemble(131072, OLA_PARTITIONS, OLA_PARTITION_EDITS),
        "ola_partitions_fb35.bin": assemble(131072, OLA_PARTITIONS, OLA_FB35),
        "vu_pgms.bin": assemble(32472, *VU_PGM_IMAGE),
        "vu_pgms_edited.bin": assemble(32472, *VU_PGM_IMAGE, VU_PGM_EDITS),
        "ola_pgms.bin": assemble(131072, *OLA_PGM_IMAGE),
        "ola_pgms_edited.bin": assemble(131072, *OLA_PGM_IMAGE, OLA_PGM_EDITS, REMOTE_EDITS, siren_edits(28294)),
        "olahd_pgms.bin": assemble(131072, *OLAHD_PGM_IMAGE),
        "olahd_pgms_edited.bin": assemble(131072, *OLAHD_PGM_IMAGE, OLAHD_PGM_EDITS, REMOTE_EDITS,
                                          siren_edits(28796)),
        "vu_whole.bin": whole(32472, False, *VU_WHOLE),
        "ola_whole.bin": whole(131072, True, *OLA_WHOLE, *OLA_PGM_IMAGE, OLA_WHOLE_FIXES),
        "olahd_whole.bin": whole(131072, True, *OLA_WHOLE, *OLAHD_PGM_IMAGE, OLA_WHOLE_FIXES),
        "vu_whole_edited.bin": whole(32472, False, *VU_WHOLE, *whole_edits(vu_user_label), VU_PGM_EDITS),
        "ola_whole_edited.bin": whole(131072, True, *OLA_WHOLE, *OLA_PGM_IMAGE, OLA_WHOLE_FIXES,
                                      *whole_edits(ola_user_label), OLA_PGM_EDITS, REMOTE_EDITS, siren_edits(28294)),
        "olahd_whole_edited.bin": whole(131072, True, *OLA_WHOLE, *OLAHD_PGM_IMAGE, OLA_WHOLE_FIXES,
                                        *whole_edits(ola_user_label), OLAHD_PGM_EDITS, REMOTE_EDITS,
                                        siren_edits(28796)),
    }
    for name, image in images.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(image)
    # The seed of the access-image fuzz target: the access part of the VU access image.
    seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "access_image_fuzz")
    os.makedirs(seeds, exist_ok=True)
    with open(os.path.join(seeds, "golden_access.bin"), "wb") as f:
        f.write(images["vu_access.bin"][13244:14376])
    # The seed of the user-image fuzz target: the user records of the VU user image.
    seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "user_image_fuzz")
    os.makedirs(seeds, exist_ok=True)
    with open(os.path.join(seeds, "golden_users.bin"), "wb") as f:
        f.write(images["vu_users.bin"][3056:3056 + 10 * 999])
    # The seed of the partition-image fuzz target: the partition blocks of the VU partition image.
    seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "partition_image_fuzz")
    os.makedirs(seeds, exist_ok=True)
    with open(os.path.join(seeds, "golden_partitions.bin"), "wb") as f:
        f.write(images["vu_partitions.bin"][15166:15166 + 8 * 64])
    # The seed of the system-image fuzz target: the system part of the VU system image.
    seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "system_image_fuzz")
    os.makedirs(seeds, exist_ok=True)
    with open(os.path.join(seeds, "golden_system.bin"), "wb") as f:
        f.write(images["vu_system.bin"][15017:15163])

    # The seeds of the image fuzz target: the byte that picks the class (0 the VU image, 1 the
    # OLA889 2.80 and 2 the OLA HD 4.50 panel), then the image.
    seeds = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ventrima_image_fuzz")
    os.makedirs(seeds, exist_ok=True)
    for k, name in enumerate(("vu_pgms.bin", "ola_pgms.bin", "olahd_pgms.bin")):
        with open(os.path.join(seeds, "golden_" + name), "wb") as f:
            f.write(bytes([k]) + images[name])
    # The whole images behind the target's own picks: 0 the VU panel, 2 the OLA889 2.80 and 4
    # the OLA HD 4.50 panel.
    for k, name in ((0, "vu_whole.bin"), (2, "ola_whole.bin"), (4, "olahd_whole.bin")):
        with open(os.path.join(seeds, "golden_" + name), "wb") as f:
            f.write(bytes([k]) + images[name])


if __name__ == "__main__":
    main()
