#!/usr/bin/env python3
"""Builds the fixtures of the modules that program their own image through map strings,
from the field layouts (not from the program's writer):

  mapped_modules/<Class>.dft      the model's default file (TKDF, panel/tests/data's
                                  default_file), holding a seeded image
  mapped_modules/<Class>.golden   that image after the model's edits, each placed by the
                                  map-string writer below, in the order the model writes its
                                  fields (a later write over the same bytes wins)
  mapped_modules_fuzz/<k>_<Class>.bin
                                  byte k (the class's place in FUZZ_CLASSES, which the fuzz
                                  target shares) and the golden image: the fuzz seeds

    python3 build_mapped_module_fixtures.py

The tests make each edit through the model's setters, update the keypad and compare its
file image with the golden byte for byte. Seeds keep every field the model reads and
writes back as it was (message slots hold printable text, times are valid, bit pairs that
read as one value are written back the same).
"""
import importlib.util
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    'default_files', os.path.join(HERE, '..', '..', '..', 'tests', 'data', 'build_default_file_fixtures.py'))
default_files = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(default_files)

# The class list of the fuzz target (tests/fuzz/mapped_modules_fuzz.cpp): byte 0 of an input
# picks class byte0 % len(FUZZ_CLASSES).
FUZZ_CLASSES = ['TKRN1310', 'TKRN1390', 'TKRN875', 'TKRN882', 'TKRN833_V1_00', 'TKRN833_V1_30',
                'TKRN1350_V1_20', 'TKRN1350_V2_06', 'TKRN1350AC_V1_00', 'TKRN1350AC_V1_20', 'TKRN1350AC_V2_00',
                'TKRN6FRC', 'TKRN6_BXN2P', 'TKRN6_BXN2P_V2_00', 'TKRN6_BXN31', 'TKRN6_BXN32_V4_30',
                'TKRN6_BXN32_V4_50', 'TOLA833', 'TJ833_V2_30', 'TOLA833R_V1_08', 'TJ833R_V1_60', 'TJ924', 'TJ931_V1_60',
                'TKRN6_BXN33', 'TKVUJ49', 'TKVUJ49_V1_40', 'TKVUJ49_V2_20', 'TJ49C', 'TGZ58', 'TGZ41',
                'TOBL4_PGM3_PXD57', 'TOBL4_PGM3_PXD57_V5_1', 'TZQNRCV4', 'TWQRCV4', 'TWQTQX4_120', 'TWQTQX4_500',
                'TJ833LX']

# The map strings the edits go through: byte count, stride, address, mask.
MAPS = {
    'Map_KRN847X_Partitions_Displayed': '001 001 0016 255',
    'Map_KRN847X_Muting': '001 001 0024 004',
    'Map_KRN847X_Beep': '001 001 0024 008',
    'Map_KRN847X_SystemTroubleWarning': '001 001 0025 001',
    'Map_KRN847X_Tamper': '001 001 0026 016',
    'Map_KRN1310_TimeFormat': '001 001 0024 032',
    'Map_KRN1310_ConfidentialModeTimer': '001 001 0027 255',
    'Map_KRN1310_ZoneChime': '001 001 0048 255',
    'Map_KRN1310_BackLightSetting': '001 001 0065 255',
    'Map_KRN1310_ChimeStartTime': '002 001 0060 255',
    'Map_KRN1310_ChimeStopTime': '002 001 0062 255',
    'Map_KRN1390_PGM_Normally_closed': '001 001 0026 001',
    'Map_KRN1390_PGM_Time_Units': '001 001 0026 004',
    'Map_KRN1390_ZoneNumbering': '001 001 0027 255',
    'Map_KRN1390_ConfidentialModeTimer': '001 001 0123 255',
    'Map_KRN1390_ChimeStopTime': '002 001 0141 255',
    'Map_KRN1390_PGM_Delay': '001 001 0124 255',
    'Map_KRN1390_PGM_Activation_Event': '001 001 0125 255',
    'Map_KRN1390_PGM_Deactivation_Feature': '001 001 0130 255',
    'Map_KRN1390_ZoneChime': '001 012 0133 255',
    'Map_KRN1390_ChimeStartTime': '002 001 0139 255',
    'Map_KRN7XX_Partition3_Enabled': '001 001 0016 004',
    'Map_KRN7XX_NoDisplayNormalMode': '001 001 0017 008',
    'Map_KRN7XX_Beep': '001 001 0018 002',
    'Map_KRN7XX_ZoneChime': '001 001 0026 255',
    'Map_KRN7XX_ChimeStopTime': '002 001 0034 255',
    'Map_KRN7XX_BackLightSetting': '001 001 0036 255',
    'Map_KRN7XX_BlockSelection': '001 001 0037 255',
    'Map_KRN833_ZoneChime': '001 001 0016 255',
    'Map_KRN833_ContrastSetting': '001 001 0022 255',
    'Map_KRN833_Partition4_Enabled': '001 001 0024 008',
    'Map_KRN833_ConfidentialMode': '001 001 0025 016',
    'Map_KRN833_ZoneMessages': '016 016 00048 255',
    'Map_KRN833_UserMessages': '016 016 00816 255',
    'Map_KRN833_V1_00_ChimeStartTime': '002 001 0034 255',
    'Map_KRN833_V1_00_Priority': '001 001 0047 255',
    'Map_KRN833_V1_30_AudibleAccessFeedback': '001 001 0027 128',
    'Map_KRN833_V1_30_ConfidentialModeTimer': '001 001 0029 255',
    'Map_KRN833_V1_30_ChimeStopTime': '002 001 0037 255',
    'Map_KRN833_100_ExtraProgrammingMessages_Block1': '016 016 2304 255',
    'Map_KRN833_100_ExtraTroubleMessages_Block4': '016 016 3680 255',
    'Map_KRN833_100_ExtraEventMessages_Block7': '016 016 15024 255',
    'Map_KRN833_100_ExtraEventMessages_Block13': '016 016 16028 255',
    'Map_KRN833_130_ExtraProgrammingMessages_Block1': '016 016 2816 255',
    'Map_KRN833_130_ExtraTroubleMessages_Block1': '016 016 3072 255',
    'Map_KRN833_130_ExtraTroubleMessages_Block2': '016 016 3584 255',
    'Map_KRN833_130_ExtraMiscMessages_Block1': '016 016 2352 255',
    'Map_KRN833_130_ExtraMiscMessages_Block4': '016 016 7168 255',
    'Map_KRN833_130_ExtraEventMessages_Block1': '016 016 13136 255',
    'Map_KRN1350_ZoneChime': '001 001 00016 255',
    'Map_KRN1350_ChimeStartTime': '002 001 00028 255',
    'Map_KRN1350_ChimeStopTime': '002 001 00030 255',
    'Map_KRN1350_ContrastSetting': '001 001 00032 255',
    'Map_KRN1350_BackLightSetting': '001 001 00033 255',
    'Map_KRN1350_Partition2_Enabled': '001 001 00034 002',
    'Map_KRN1350_Partition8_Enabled': '001 001 00034 128',
    'Map_KRN1350_DisplayExitDelay': '001 001 00036 002',
    'Map_KRN1350_DateDisplayOption': '001 001 00036 128',
    'Map_KRN1350_Beep': '001 001 00037 002',
    'Map_KRN1350_ZoneTroubleWarning': '001 001 00038 008',
    'Map_KRN1350_KeypadTamper': '001 001 00039 016',
    'Map_KRN1350_ConfidentialModeTimer': '001 001 00040 255',
    'Map_KRN1350_ScrollingDelay': '001 001 00061 255',
    'Map_KRN1350_ZoneMessages': '016 016 00064 255',
    'Map_KRN1350_UserMessages': '016 016 01600 255',
    'Map_KRN1350_ExtraMessages': '016 016 17584 255',
    'Map_KRN1350_V1_00_AudibleAccessFeedback': '001 001 0038 128',
    'Map_KRN1350_V1_20_TimeFormat': '001 001 0038 064',
    'Map_KRN1350AC_DoorPartition1_Enabled': '001 001 0035 001',
    'Map_KRN1350AC_DoorPartition5_Enabled': '001 001 0035 016',
    'Map_KRN1350AC_DoorLeftOpenAlarm': '001 001 0037 016',
    'Map_KRN1350AC_DoorForcedAlarmFollows': '001 001 0037 128',
    'Map_KRN1350AC_Card_Act_Door_Unlocked': '001 001 0039 001',
    'Map_KRN1350AC_Door_Left_Open': '001 001 0039 002',
    'Map_KRN1350AC_Unlock_On_Rex': '001 001 0039 128',
    'Map_KRN1350AC_DoorUnlockedPeriod': '001 001 0041 255',
    'Map_KRN1350AC_DoorUnlockedPeriodExtension': '001 001 0042 255',
    'Map_KRN1350AC_DoorLeftOpenInterval': '001 001 0043 255',
    'Map_KRN1350AC_DoorLeftOpenPreAlarmTimer': '001 001 0044 255',
    'Map_KRN1350AC_BeepTimerForDoorLeftOpen': '001 001 0045 255',
    'Map_KRN1350AC_BeepTimerForDoorForcedOpen': '001 001 0046 255',
    'Map_KRN1350AC_UnlockedStartTime1': '002 001 0050 255',
    'Map_KRN1350AC_UnlockedStopTime1': '002 001 0052 255',
    'Map_KRN1350AC_UnlockedDays1': '001 001 0054 255',
    'Map_KRN1350AC_UnlockedStartTime2': '002 001 0055 255',
    'Map_KRN1350AC_UnlockedStopTime2': '002 001 0057 255',
    'Map_KRN1350AC_UnlockedDays2': '001 001 0059 255',
    'Map_KRN1350AC_V1_00_ReaderLEDFollowPartStat': '001 001 0025 032',
    'Map_KRN1350AC_V1_00_ReaderBeepFollowPartStat': '001 001 0025 064',
    'Map_KRN1350AC_V1_00_Red_Led_Part_Status': '001 001 0036 032',
    'Map_KRN1350AC_V1_00_Beep_Part_Status': '001 001 0036 064',
    'Map_KRN1350AC_V1_00_Reader_GreenLED_Access_Granted': '001 001 0039 064',
    'Map_KRN1350AC_V1_20_TimeFormat': '001 001 0038 064',
    'Map_KRN1350AC_V2_00_TimeFormat': '001 001 0038 064',
    'Map_KRN1350AC_V2_00_KeypadTamper': '001 001 0039 016',
    'Map_KRN6FRC_Partition2_Enabled': '001 001 0016 002',
    'Map_KRN6FRC_Piezo_Buzzer': '001 001 0017 001',
    'Map_KRN6FRC_ZoneTroubleWarning': '001 001 0017 016',
    'Map_KRN6FRC_ModuleFollows': '001 001 0018 255',
    'Map_OLA_833_ZoneChime': '001 001 0016 255',
    'Map_OLA_833_ChimeStartTime': '002 001 0040 255',
    'Map_OLA_833_ChimeStopTime': '002 001 0042 255',
    'Map_OLA_833_BackLightSetting': '001 001 0045 255',
    'Map_OLA_833_ScrollingDelay': '001 001 0046 255',
    'Map_OLA_833_Partition3_Enabled': '001 001 0047 004',
    'Map_OLA_833_Partition8_Enabled': '001 001 0047 128',
    'Map_OLA_833_DisplayExitDelay': '001 001 0049 002',
    'Map_OLA_833_ConfidentialMode': '001 001 0049 008',
    'Map_OLA_833_TimeFormat': '001 001 0049 064',
    'Map_OLA_833_DateDisplayOption': '001 001 0049 128',
    'Map_OLA_833_Beep': '001 001 0050 002',
    'Map_OLA_833_AccessFeedbackWarning': '001 001 0051 128',
    'Map_OLA_833_PGM_Normally_closed': '001 001 0052 001',
    'Map_OLA_833_PGM_DeactivationMode': '001 001 0052 002',
    'Map_OLA_833_PGM_Time_Units': '001 001 0052 004',
    'Map_OLA_833_PGM_Override': '001 001 0052 008',
    'Map_OLA_833_KeypadTamper': '001 001 0052 016',
    'Map_OLA_833_ConfidentialModeTimer': '001 001 0053 255',
    'Map_OLA_833_PGM_Delay': '001 001 0054 255',
    'Map_OLA_833_PGM_Activation_Event': '001 001 0055 255',
    'Map_OLA_833_PGM_Deactivation_Feature': '001 001 0060 255',
    'Map_OLA_833_BeepingPart2': '001 001 0073 002',
    'Map_OLA_833_MuteControl': '001 001 0077 001',
    'Map_OLA_833_DimIntensity': '001 001 0078 255',
    'Map_OLA_833_ZoneMessages': '016 016 00096 255',
    'Map_OLA_833_AreaMessages': '016 016 03184 255',
    'Map_OLA_833_UserMessages': '016 016 03440 255',
    'Map_OLA_833_DoorMessages': '016 016 19424 255',
    'Map_OLA_833_ExtraMessages': '016 016 24000 255',
    'Map_OLA833_V1_08_LabelsDefaultMessages': '016 016 32384 255',
    'Map_OLA_833R_DoorPartition1_Enabled': '001 001 0048 001',
    'Map_OLA_833R_DoorPartition5_Enabled': '001 001 0048 016',
    'Map_OLA_833R_DoorLeftOpenAlarm': '001 001 0050 016',
    'Map_OLA_833R_DoorForcedAlarmFollows': '001 001 0050 128',
    'Map_OLA_833R_Card_Act_Door_Unlocked': '001 001 0052 001',
    'Map_OLA_833R_Door_Left_Open': '001 001 0052 002',
    'Map_OLA_833R_Unlock_On_Rex': '001 001 0052 128',
    'Map_OLA_833R_DoorUnlockedPeriod': '001 001 0054 255',
    'Map_OLA_833R_DoorUnlockedPeriodExtension': '001 001 0055 255',
    'Map_OLA_833R_DoorLeftOpenInterval': '001 001 0056 255',
    'Map_OLA_833R_DoorLeftOpenPreAlarmTimer': '001 001 0057 255',
    'Map_OLA_833R_BeepTimerForDoorLeftOpen': '001 001 0058 255',
    'Map_OLA_833R_BeepTimerForDoorForcedOpen': '001 001 0059 255',
    'Map_OLA_833R_UnlockedStartTime1': '002 001 0063 255',
    'Map_OLA_833R_UnlockedStopTime1': '002 001 0065 255',
    'Map_OLA_833R_UnlockedDays1': '001 001 0067 255',
    'Map_OLA_833R_UnlockedStartTime2': '002 001 0068 255',
    'Map_OLA_833R_UnlockedStopTime2': '002 001 0070 255',
    'Map_OLA_833R_UnlockedDays2': '001 001 0072 255',
    'Map_J833R__BypassDoorForcedDelay': '001 001 00074 255',
    'Map_OLA833R_V1_08_LabelsDefaultMessages': '016 016 32384 255',
    # The J924 (the J931 rows below).
    'Map_XJ_833_ChimeStartTime': '002 001 0080 255',
    'Map_XJ_833_ChimeStopTime': '002 001 0082 255',
    'Map_XJ_833_ScrollingDelay': '001 001 0086 255',
    'Map_XJ_833_MuteControl': '001 001 0087 001',
    'Map_XJ_833_Partitions_Enabled': '001 001 0112 255',
    'Map_XJ_833_BeepingPartitions': '001 001 0128 255',
    'Map_XJ_833_DisplayCodeEntry': '001 001 0136 001',
    'Map_XJ_833_Chime': '001 001 0137 008',
    'Map_XJ_833_TimeFormat': '001 001 0138 064',
    'Map_XJ_833_PGM_Normallyclosed': '001 001 0139 001',
    'Map_XJ_833_PGM_Time_Units': '001 001 0139 004',
    'Map_XJ_833_KeypadTamper': '001 001 0139 016',
    'Map_XJ_833_ConfidentialModeTimer': '001 001 00140 255',
    'Map_XJ_833_PGM_Delay': '001 001 00141 255',
    'Map_XJ_833_PGM_Activation_Event': '001 001 00142 255',
    'Map_XJ_833_MainMessage': '032 001 00256 255',
    'Map_XJ_833_ExtraMessages': '032 032 53344 255',
    'Map_XJ_833_MainMessage_J931': '016 001 00096 255',
    'Map_XJ_833_ChimeStartTime_J931': '002 001 00040 255',
    'Map_XJ_833_ChimeStopTime_J931': '002 001 00042 255',
    'Map_XJ_833_Partitions_Enabled_J931': '001 001 00047 255',
    'Map_XJ_833_BeepingPartitions_J931': '001 001 00073 255',
    'Map_XJ_833_DisplayCodeEntry_J931': '001 001 00049 001',
    'Map_XJ_833_Muting_J931': '001 001 00050 001',
    'Map_XJ_833_Chime_J931': '001 001 00050 008',
    'Map_XJ_833_TimeFormat_J931': '001 001 00051 064',
    'Map_XJ_833_MuteControl_J931': '001 001 00050 001',
    'Map_XJ_833_PGM_Time_Units_J931': '001 001 00052 004',
    'Map_XJ_833_KeypadTamper_J931': '001 001 00052 016',
    'Map_XJ_833_ConfidentialModeTimer_J931': '001 001 00053 255',
    'Map_XJ_833_PGM_Delay_J931': '001 001 00054 255',
    'Map_XJ_833_PGM_Activation_Event_J931': '001 001 00055 255',
    'Map_J931_KeySensitivity': '001 001 00074 255',
    'Map_J931_KeyBackLight': '001 001 00080 255',
    'Map_J931_ScrollingDelay': '001 001 0046 255',
    # The KVU-J49 line and the J49C.
    'Map_KVU_J49_ZoneChime': '001 001 00016 255',
    'Map_KVU_J49_ChimeSchedule1StartTime': '002 001 00028 255',
    'Map_KVU_J49_ChimeSchedule1StopTime': '002 001 00030 255',
    'Map_KVU_J49_ChimeSchedule1Days': '001 001 00032 255',
    'Map_KVU_J49_ChimeSchedule2StartTime': '002 001 00033 255',
    'Map_KVU_J49_ChimeSchedule2StopTime': '002 001 00035 255',
    'Map_KVU_J49_ChimeSchedule2Days': '001 001 00037 255',
    'Map_KVU_J49_ChimeAlwaysActivated': '001 001 00038 001',
    'Map_KVU_J49_ChimeFollowSchedule': '001 001 00038 002',
    'Map_KVU_J49_ChimeOnOpening': '001 001 00038 004',
    'Map_KVU_J49_ChimeOnClosing': '001 001 00038 008',
    'Map_KVU_J49_Volume': '001 001 00039 255',
    'Map_KVU_J49_BackLightSetting': '001 001 00040 255',
    'Map_KVU_J49_ContrastSetting': '001 001 00041 255',
    'Map_KVU_J49_LanguageNo': '001 001 00105 255',
    'Map_KVU_J49_Partition1_Enabled': '001 001 00200 001',
    'Map_KVU_J49_Partition2_Enabled': '001 001 00200 002',
    'Map_KVU_J49_Partition3_Enabled': '001 001 00200 004',
    'Map_KVU_J49_Partition4_Enabled': '001 001 00200 008',
    'Map_KVU_J49_Partition5_Enabled': '001 001 00200 016',
    'Map_KVU_J49_Partition6_Enabled': '001 001 00200 032',
    'Map_KVU_J49_Partition7_Enabled': '001 001 00200 064',
    'Map_KVU_J49_Partition8_Enabled': '001 001 00200 128',
    'Map_KVU_J49_DisplayCodeEntry': '001 001 00201 001',
    'Map_KVU_J49_DisplayExitDelay': '001 001 00201 002',
    'Map_KVU_J49_DisplayEntryDelay': '001 001 00201 004',
    'Map_KVU_J49_ConfidentialMode': '001 001 00201 008',
    'Map_KVU_J49_PressBtnForNormalMode': '001 001 00201 016',
    'Map_KVU_J49_BeepOnExitDelay': '001 001 00201 032',
    'Map_KVU_J49_FutureUse1': '001 001 00201 064',
    'Map_KVU_J49_KeypadTamper': '001 001 00201 128',
    'Map_KVU_J49_SystemTroubleWarning': '001 001 00202 001',
    'Map_KVU_J49_CommunicatorTroubleWarning': '001 001 00202 002',
    'Map_KVU_J49_ModulesTroubleWarning': '001 001 00202 004',
    'Map_KVU_J49_ZoneTroubleWarning': '001 001 00202 008',
    'Map_KVU_J49_V2_20_TimeFormat': '001 001 0202 064',
    'Map_KVU_J49_V2_20_DateDisplayOption': '001 001 0202 128',
    'Map_KVU_J49_ConfidentialModeTimer': '001 001 00203 255',
    'Map_KVU_J49_LanguagesNamesAddress': '016 001 12096 255',
    'Map_KVU_J49_NbrLanguages': '001 001 32766 255',
    'Map_KVU_J49_UserMessages': '016 016 00256 255',
    'Map_KVU_J49_ZoneMessages': '016 016 16256 255',
    'Map_KVU_J49_ExtraMessages': '016 016 17792 255',
    'Map_KVU_J49_V1_30_NeedCodeToViewPlans': '001 001 0049 001',
    'Map_KVU_J49_V1_30_AutoDimBackLight': '001 001 0049 002',
    'Map_KVU_J49_V1_30_AutoSwitchGrid': '001 001 0049 004',
    'Map_KVU_J49_V1_40_AlarmClock1_Enable': '001 001 0042 001',
    'Map_KVU_J49_V1_40_AlarmClock2_Enable': '001 001 0042 002',
    'Map_KVU_J49_V1_40_AlarmsClock_Active': '001 001 0042 004',
    'Map_KVU_J49_V1_40_AlarmClock1Time': '002 001 0043 255',
    'Map_KVU_J49_V1_40_AlarmClock2Time': '002 001 0045 255',
    'Map_KVU_J49_V1_40_AlarmClock2Days': '001 001 0047 255',
    'Map_KVU_J49_V1_40_AlarmClockSong': '001 001 0048 255',
    'Map_KVU_J49_V1_40_TemperatureUnit': '001 001 0049 008',
    'Map_KVU_J49_V1_40_OutsideTemp': '001 001 0049 016',
    'Map_KVU_J49_V1_40_InsideTemp': '001 001 0049 032',
    'Map_KVU_J49_V1_40_AreaStatusScreen': '001 001 0049 064',
    'Map_KVU_J49_V1_40_ChimeSong': '001 001 0051 255',
    'Map_KVU_J49_V1_40_ExitDelaySong': '001 001 0052 255',
    'Map_KVU_J49_V1_40_EntryDelaySong': '001 001 0053 255',
    'Map_KVU_J49_V1_40_AlarmSong': '001 001 0054 255',
    'Map_KVU_J49_V1_40_FireAlarmSong': '001 001 0055 255',
    'Map_KVU_J49_V1_40_EventEnabled1': '001 001 0056 001',
    'Map_KVU_J49_V1_40_EventEnabled2': '001 001 0056 002',
    'Map_KVU_J49_V1_40_EventEnabled3': '001 001 0056 004',
    'Map_KVU_J49_V1_40_EventEnabled4': '001 001 0056 008',
    'Map_KVU_J49_V1_40_EventEnabled5': '001 001 0056 016',
    'Map_KVU_J49_V1_40_EventEnabled6': '001 001 0056 032',
    'Map_KVU_J49_V1_40_EventEnabled7': '001 001 0056 064',
    'Map_KVU_J49_V1_40_EventEnabled8': '001 001 0056 128',
    'Map_KVU_J49_V1_40_EventSong': '001 001 0057 255',
    'Map_KVU_J49_V1_40_EventImage': '001 001 0065 255',
    'Map_KVU_J49_V1_40_EventDate': '004 004 0073 255',
    'Map_KVU_J49_V1_40_InputType': '001 001 0201 064',
    'Map_KVU_J49_V1_40_CalibrateOutside': '001 001 0204 255',
    'Map_KVU_J49_V1_40_CalibrateInside': '001 001 0205 255',
    'Map_KVU_J49_V2_20_ChimeSchedule1StartTime': '002 001 0040 255',
    'Map_KVU_J49_V2_20_ChimeSchedule1StopTime': '002 001 0042 255',
    'Map_KVU_J49_V2_20_ChimeSchedule1Days': '001 001 0044 255',
    'Map_KVU_J49_V2_20_ChimeSchedule2StartTime': '002 001 0045 255',
    'Map_KVU_J49_V2_20_ChimeSchedule2StopTime': '002 001 0047 255',
    'Map_KVU_J49_V2_20_ChimeSchedule2Days': '001 001 0049 255',
    'Map_KVU_J49_V2_20_ChimeAlwaysActivated': '001 001 0050 001',
    'Map_KVU_J49_V2_20_ChimeFollowSchedule': '001 001 0050 002',
    'Map_KVU_J49_V2_20_ChimeOnOpening': '001 001 0050 004',
    'Map_KVU_J49_V2_20_ChimeOnClosing': '001 001 0050 008',
    'Map_KVU_J49_V2_20_Volume': '001 001 0051 255',
    'Map_KVU_J49_V2_20_BackLightSetting': '001 001 0052 255',
    'Map_KVU_J49_V2_20_ContrastSetting': '001 001 0053 255',
    'Map_KVU_J49_V2_20_AlarmClock1_Enable': '001 001 0054 001',
    'Map_KVU_J49_V2_20_AlarmClock2_Enable': '001 001 0054 002',
    'Map_KVU_J49_V2_20_AlarmsClock_Active': '001 001 0054 004',
    'Map_KVU_J49_V2_20_AlarmClock1Time': '002 001 0055 255',
    'Map_KVU_J49_V2_20_AlarmClock2Time': '002 001 0057 255',
    'Map_KVU_J49_V2_20_AlarmClock2Days': '001 001 0059 255',
    'Map_KVU_J49_V2_20_AlarmClockSong': '001 001 0060 255',
    'Map_KVU_J49_V2_20_NeedCodeToViewPlans': '001 001 0061 001',
    'Map_KVU_J49_V2_20_AutoSwitchGrid': '001 001 0061 004',
    'Map_KVU_J49_V2_20_TemperatureUnit': '001 001 0061 008',
    'Map_KVU_J49_V2_20_OutsideTemp': '001 001 0061 016',
    'Map_KVU_J49_V2_20_InsideTemp': '001 001 0061 032',
    'Map_KVU_J49_V2_20_AreaStatusScreen': '001 001 0061 064',
    'Map_KVU_J49_V2_20_ChimeSong': '001 001 0063 255',
    'Map_KVU_J49_V2_20_ExitDelaySong': '001 001 0064 255',
    'Map_KVU_J49_V2_20_EntryDelaySong': '001 001 0065 255',
    'Map_KVU_J49_V2_20_AlarmSong': '001 001 0066 255',
    'Map_KVU_J49_V2_20_FireAlarmSong': '001 001 0067 255',
    'Map_KVU_J49_V2_20_EventEnabled1': '001 001 0068 001',
    'Map_KVU_J49_V2_20_EventEnabled2': '001 001 0068 002',
    'Map_KVU_J49_V2_20_EventEnabled3': '001 001 0068 004',
    'Map_KVU_J49_V2_20_EventEnabled4': '001 001 0068 008',
    'Map_KVU_J49_V2_20_EventEnabled5': '001 001 0068 016',
    'Map_KVU_J49_V2_20_EventEnabled6': '001 001 0068 032',
    'Map_KVU_J49_V2_20_EventEnabled7': '001 001 0068 064',
    'Map_KVU_J49_V2_20_EventEnabled8': '001 001 0068 128',
    'Map_KVU_J49_V2_20_EventSong': '001 001 0069 255',
    'Map_KVU_J49_V2_20_EventImage': '001 001 0077 255',
    'Map_KVU_J49_V2_20_EventDate': '004 004 0085 255',
    'Map_KVU_J49_V2_20_LanguageNo': '001 001 0117 255',
    'Map_KVU_J49_V2_20_DimIntensity': '001 001 0118 255',
    'Map_KVU_J49_V2_20_DimDelay': '001 001 0119 255',
    'Map_KVU_J49_V2_20_InputTempToFollow2': '001 001 0144 255',
    'Map_KVU_J49_V2_20_Partitions_Enabled': '001 001 0200 255',
    'Map_KVU_J49_V2_20_InternalTempFromKeypad': '001 001 0206 001',
    'Map_KVU_J49_V2_20_ExternalTempFromKeypad': '001 001 0206 002',
    'Map_KVU_J49_V2_20_SendDataOnBus': '001 001 0206 008',
    'Map_KVU_J49_V2_20_InTemperatureReaderSN': '004 001 0207 255',
    'Map_KVU_J49_V2_20_InsideTempReaderInput': '001 001 0211 255',
    'Map_KVU_J49_V2_20_OutTemperatureReaderSN': '004 001 0212 255',
    'Map_KVU_J49_V2_20_OutsideTempReaderInput': '001 001 0216 255',
    'Map_KVU_J49_V2_20_Partitions_EnabledEx': '001 001 0217 255',
    'Map_KVU_J49_V2_20_UserMessages': '016 016 00256 255',
    'Map_KVU_J49_V2_20_ZoneMessages': '016 016 16256 255',
    'Map_KVU_J49_V2_20_GlobalLabel': '016 016 17792 255',
    'Map_KVU_J49_V2_20_AreaMessages': '016 016 17808 255',
    'Map_KVU_J49_V2_20_AllDoorLabel': '016 016 17936 255',
    'Map_KVU_J49_V2_20_AccessLevelMessages': '016 016 17952 255',
    'Map_KVU_J49_V2_20_AlwaysLabel': '016 016 18192 255',
    'Map_KVU_J49_V2_20_ScheduleMessages': '016 016 18208 255',
    'Map_KVU_J49_V2_20_DoorMessages': '016 016 18448 255',
    'Map_KVU_J49_V2_20_KeyMessages': '016 016 18960 255',
    'Map_KVU_J49_V2_20_KeyswitchMessages': '016 016 19472 255',
    'Map_KVU_J49_V2_20_ToneLabel': '016 016 19984 255',
    'Map_KVU_J49_V2_20_ToneMessages': '016 016 20000 255',
    'Map_KVU_J49_V2_20_SpecialEventLabelMessages': '016 016 20240 255',
    'Map_KVU_J49_V2_20_SpecialEventMessages': '016 016 20368 255',
    'Map_KVU_J49_V2_20_ImageMessages': '016 016 20752 255',
    'Map_KVU_J49_V2_20_ZoneMessagesEX': '016 016 20880 255',
    'Map_KVU_J49_V3_00_ZoneChimeEx': '001 001 0128 255',
    'Map_KVU_J49_V3_00_Partitions_Enabled': '001 001 0200 255',
    'Map_KVU_J49_V3_00_Partitions_EnabledEx': '001 001 0217 255',
    'Map_KVU_J49_V3_00_UserMessages': '016 016 000256 255',
    'Map_KVU_J49_V3_00_ZoneMessages': '032 032 065536 255',
    'Map_KVU_J49_V3_00_GlobalLabel': '032 032 077824 255',
    'Map_KVU_J49_V3_00_AreaMessages': '032 032 077856 255',
    'Map_KVU_J49_V3_00_AllDoorLabel': '016 016 078880 255',
    'Map_KVU_J49_V3_00_AccessLevelMessages': '016 016 078896 255',
    'Map_KVU_J49_V3_00_AlwaysLabel': '016 016 082992 255',
    'Map_KVU_J49_V3_00_ScheduleMessages': '016 016 083008 255',
    'Map_KVU_J49_V3_00_DoorMessages': '016 016 087104 255',
    'Map_KVU_J49_V3_00_KeyMessages': '016 016 088128 255',
    'Map_KVU_J49_V3_00_KeyswitchMessages': '016 016 088152 255',
    'Map_KVU_J49_V3_00_ToneMessages': '016 016 090176 255',
    'Map_KVU_J49_V3_00_SpecialEventLabelMessages': '016 016 090432 255',
    'Map_KVU_J49_V3_00_SpecialEventMessages': '016 016 090560 255',
    'Map_KVU_J49_V3_00_ImageMessages': '016 016 090944 255',
    'Map_KVU_J49_V3_00_ModuleLocationMessages': '016 016 091072 255',
    'Map_KVU_J49_V3_00_ModuleMessages': '016 016 107456 255',
    'Map_J49C_BackgroundColor': '001 001 0152 255',
    'Map_J49C_ForegroundColor': '001 001 0153 255',
    'Map_J49C_FontColor': '001 001 0154 255',
    'Map_J49C_HighlightColor': '001 001 0155 255',
    'Map_J49C_ScreensaverDelay': '001 001 0156 255',
    'Map_J49C_PictureViewDelay': '001 001 0157 255',
    'Map_J49C_DimStartTime': '002 001 0158 255',
    'Map_J49C_DimEndTime': '002 001 0160 255',
    'Map_J49C_UseScheduleAutoDim': '001 001 0162 001',
    'Map_J49C_UseUserLogo': '001 001 0162 002',
}


def place(image, key, index, values):
    """Writes item index (from 1) of the field: byte i at (index - 1) * stride + address + i
    takes the bits of values[i] that the mask selects; bytes past the image are not written."""
    count, stride, address, mask = (int(t) for t in MAPS[key].split(' '))
    assert len(values) == count, key
    for i in range(count):
        at = (index - 1) * stride + address + i
        if at >= len(image):
            return
        image[at] = (image[at] & ~mask & 0xFF) | (values[i] & mask)


def flag(value):
    return [0xFF if value else 0]


def text(s):
    return list(s.ljust(16).encode('ascii'))


def text32(s):
    return list(s.ljust(32).encode('ascii'))


def seeded(size, seed, overrides, printable_from=None):
    rng = random.Random(seed)
    image = bytearray(rng.randrange(256) for _ in range(size))
    if printable_from is not None:
        # Message slots: letters, digits and blanks, which the default character map keeps.
        alphabet = b'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 '
        for at in range(printable_from, size):
            image[at] = alphabet[rng.randrange(len(alphabet))]
    for at, value in overrides.items():
        image[at] = value
    return image


# The KRN1350 line: what every model edits, in the order TKRN1350 writes (partitions 2 on
# and 8 off, zone chimes 9 on and 96 off, the chime times, options in bytes 36 to 39, the
# timer raised to 5, whole bytes, zone 1, user 999 and extra message 532), and the
# seed bytes that make each edit a change (valid times where times are read back).
KRN1350_SEED = {17: 0x00, 27: 0x80, 28: 8, 29: 0, 30: 17, 31: 45, 34: 0x81, 36: 0x00, 37: 0x00, 38: 0x00,
                39: 0x00, 40: 20}
KRN1350_EDITS = [
    ('Map_KRN1350_Partition2_Enabled', 1, flag(True)),
    ('Map_KRN1350_Partition8_Enabled', 1, flag(False)),
    ('Map_KRN1350_ZoneChime', 2, ('bit', 0, True)),
    ('Map_KRN1350_ZoneChime', 12, ('bit', 7, False)),
    ('Map_KRN1350_Beep', 1, flag(True)),
    ('Map_KRN1350_ChimeStartTime', 1, [7, 30]),
    ('Map_KRN1350_ChimeStopTime', 1, [22, 5]),
    ('Map_KRN1350_ConfidentialModeTimer', 1, [5]),
    ('Map_KRN1350_DateDisplayOption', 1, flag(True)),
    ('Map_KRN1350_DisplayExitDelay', 1, flag(True)),
    ('Map_KRN1350_KeypadTamper', 1, flag(True)),
    ('Map_KRN1350_ZoneTroubleWarning', 1, flag(True)),
    ('Map_KRN1350_BackLightSetting', 1, [200]),
    ('Map_KRN1350_ContrastSetting', 1, [40]),
    ('Map_KRN1350_ScrollingDelay', 1, [9]),
    ('Map_KRN1350_ZoneMessages', 1, text('FRONT DOOR')),
    ('Map_KRN1350_UserMessages', 999, text('LAST USER')),
    ('Map_KRN1350_ExtraMessages', 532, text('EXTRA 532')),
]
# The KRN1350AC's door, written after the KRN1350 part: door partitions 1 and 5, five door
# options in bytes 37 and 39, both unlock schedules with their days, the six timers (the
# unlocked period set to 0, which its setter stores as 1).
KRN1350AC_SEED = {**KRN1350_SEED, 35: 0x00, 39: 0x01, 41: 7, 50: 9, 51: 0, 52: 18, 53: 0, 54: 0x00,
                  55: 1, 56: 2, 57: 3, 58: 4, 59: 0x00}
KRN1350AC_EDITS = KRN1350_EDITS + [
    ('Map_KRN1350AC_DoorPartition1_Enabled', 1, flag(True)),
    ('Map_KRN1350AC_DoorPartition5_Enabled', 1, flag(True)),
    ('Map_KRN1350AC_DoorForcedAlarmFollows', 1, flag(True)),
    ('Map_KRN1350AC_DoorLeftOpenAlarm', 1, flag(True)),
    ('Map_KRN1350AC_Card_Act_Door_Unlocked', 1, flag(False)),
    ('Map_KRN1350AC_Door_Left_Open', 1, flag(True)),
    ('Map_KRN1350AC_Unlock_On_Rex', 1, flag(True)),
    ('Map_KRN1350AC_UnlockedStartTime1', 1, [8, 0]),
    ('Map_KRN1350AC_UnlockedStopTime1', 1, [17, 30]),
    ('Map_KRN1350AC_UnlockedDays1', 1, [0x3E]),
    ('Map_KRN1350AC_UnlockedStartTime2', 1, [22, 15]),
    ('Map_KRN1350AC_UnlockedStopTime2', 1, [23, 45]),
    ('Map_KRN1350AC_UnlockedDays2', 1, [0x41]),
    ('Map_KRN1350AC_BeepTimerForDoorForcedOpen', 1, [60]),
    ('Map_KRN1350AC_BeepTimerForDoorLeftOpen', 1, [50]),
    ('Map_KRN1350AC_DoorLeftOpenInterval', 1, [40]),
    ('Map_KRN1350AC_DoorLeftOpenPreAlarmTimer', 1, [30]),
    ('Map_KRN1350AC_DoorUnlockedPeriod', 1, [1]),
    ('Map_KRN1350AC_DoorUnlockedPeriodExtension', 1, [20]),
]

# The OLA833 line, in the order TBaseOLA833 writes: partition 3 off and 8 on, beeping
# partition 2, zone chimes 9 and 192, options of bytes 49 to 52 and 77, the chime times,
# whole bytes (the timer raised to 5), a zone, user, area, door and extra message, then the
# security message over zone message 1. Seed bytes make each edit a change and keep the
# read-back fields valid (times, the J833's input zone configuration 16).
OLA833_SEED = {17: 0x00, 39: 0x00, 40: 9, 41: 0, 42: 20, 43: 0, 47: 0x0F, 49: 0x20, 50: 0x00, 51: 0x00,
               52: 0x00, 73: 0x00, 77: 0x00, 92: 16}
OLA833_EDITS = [
    ('Map_OLA_833_Partition3_Enabled', 1, flag(False)),
    ('Map_OLA_833_Partition8_Enabled', 1, flag(True)),
    ('Map_OLA_833_BeepingPart2', 1, flag(True)),
    ('Map_OLA_833_ZoneChime', 2, ('bit', 0, True)),
    ('Map_OLA_833_ZoneChime', 24, ('bit', 7, True)),
    ('Map_OLA_833_AccessFeedbackWarning', 1, flag(True)),
    ('Map_OLA_833_BackLightSetting', 1, [200]),
    ('Map_OLA_833_Beep', 1, flag(True)),
    ('Map_OLA_833_ChimeStartTime', 1, [7, 30]),
    ('Map_OLA_833_ChimeStopTime', 1, [22, 5]),
    ('Map_OLA_833_ConfidentialMode', 1, flag(True)),
    ('Map_OLA_833_DimIntensity', 1, [77]),
    ('Map_OLA_833_DisplayExitDelay', 1, flag(True)),
    ('Map_OLA_833_ScrollingDelay', 1, [9]),
    ('Map_OLA_833_DateDisplayOption', 1, flag(True)),
    ('Map_OLA_833_MuteControl', 1, flag(True)),
    ('Map_OLA_833_KeypadTamper', 1, flag(True)),
    ('Map_OLA_833_TimeFormat', 1, flag(True)),
    ('Map_OLA_833_ConfidentialModeTimer', 1, [5]),
    ('Map_OLA_833_ZoneMessages', 2, text('FRONT DOOR')),
    ('Map_OLA_833_UserMessages', 999, text('LAST USER')),
    ('Map_OLA_833_AreaMessages', 8, text('AREA 8')),
    ('Map_OLA_833_DoorMessages', 32, text('BACK DOOR')),
    ('Map_OLA_833_ExtraMessages', 396, text('EXTRA 396')),
    ('Map_OLA_833_ZoneMessages', 1, text('ALARM CO')),
]
# The on-board output, written after the keypad's fields.
OLA833_PGM_EDITS = [
    ('Map_OLA_833_PGM_Activation_Event', 1, [5]),
    ('Map_OLA_833_PGM_Deactivation_Feature', 1, [0x12]),
    ('Map_OLA_833_PGM_Delay', 1, [30]),
    ('Map_OLA_833_PGM_Time_Units', 1, flag(True)),
    ('Map_OLA_833_PGM_DeactivationMode', 1, flag(True)),
    ('Map_OLA_833_PGM_Override', 1, flag(True)),
    ('Map_OLA_833_PGM_Normally_closed', 1, flag(True)),
]
# The OLA833R's door, after the keypad's fields: door partitions 1 and 5, five door options
# in bytes 50 and 52 (beside Beep and KeypadTamper), both unlock schedules with their days,
# the six timers (the unlocked period set to 0, which its setter stores as 1); then the
# label message of firmware 1.08.
OLA833R_SEED = {**OLA833_SEED, 48: 0x00, 52: 0x01, 54: 7, 55: 1, 56: 2, 57: 3, 58: 4, 59: 5, 63: 9, 64: 0,
                65: 18, 66: 0, 67: 0x00, 68: 1, 69: 2, 70: 3, 71: 4, 72: 0x00, 74: 9, 92: 7}
OLA833R_EDITS = OLA833_EDITS + [
    ('Map_OLA_833R_DoorPartition1_Enabled', 1, flag(True)),
    ('Map_OLA_833R_DoorPartition5_Enabled', 1, flag(True)),
    ('Map_OLA_833R_DoorLeftOpenAlarm', 1, flag(True)),
    ('Map_OLA_833R_DoorForcedAlarmFollows', 1, flag(True)),
    ('Map_OLA_833R_Card_Act_Door_Unlocked', 1, flag(False)),
    ('Map_OLA_833R_Door_Left_Open', 1, flag(True)),
    ('Map_OLA_833R_Unlock_On_Rex', 1, flag(True)),
    ('Map_OLA_833R_UnlockedStartTime1', 1, [8, 0]),
    ('Map_OLA_833R_UnlockedStopTime1', 1, [17, 30]),
    ('Map_OLA_833R_UnlockedDays1', 1, [0x3E]),
    ('Map_OLA_833R_UnlockedStartTime2', 1, [22, 15]),
    ('Map_OLA_833R_UnlockedStopTime2', 1, [23, 45]),
    ('Map_OLA_833R_UnlockedDays2', 1, [0x41]),
    ('Map_OLA_833R_BeepTimerForDoorForcedOpen', 1, [60]),
    ('Map_OLA_833R_BeepTimerForDoorLeftOpen', 1, [50]),
    ('Map_OLA_833R_DoorLeftOpenInterval', 1, [40]),
    ('Map_OLA_833R_DoorLeftOpenPreAlarmTimer', 1, [30]),
    ('Map_OLA_833R_DoorUnlockedPeriod', 1, [1]),
    ('Map_OLA_833R_DoorUnlockedPeriodExtension', 1, [20]),
    ('Map_OLA833R_V1_08_LabelsDefaultMessages', 5, text('LABEL 5')),
]

# Per model: image size, seed overrides, and the edits in write order. A bit edit ('bit',
# b, value) sets or clears bit b of the byte as it stands, as the zone-chime writers do.
MODELS = {
    'TKRN1310': (96, {24: 0x00, 25: 0x00, 26: 0x10, 48: 0x01, 49: 0x00, 60: 8, 61: 0, 62: 17, 63: 45}, [
        ('Map_KRN847X_Partitions_Displayed', 6, [2]),
        ('Map_KRN847X_SystemTroubleWarning', 1, flag(True)),
        ('Map_KRN847X_Tamper', 1, flag(False)),
        ('Map_KRN847X_Muting', 1, flag(True)),
        ('Map_KRN1310_TimeFormat', 1, flag(True)),
        ('Map_KRN1310_ConfidentialModeTimer', 1, [5]),
        ('Map_KRN1310_BackLightSetting', 1, [200]),
        ('Map_KRN1310_ChimeStartTime', 1, [7, 30]),
        ('Map_KRN1310_ChimeStopTime', 1, [22, 5]),
        ('Map_KRN1310_ZoneChime', 1, ('bit', 0, False)),
        ('Map_KRN1310_ZoneChime', 2, ('bit', 1, True)),
    ]),
    'TKRN1390': (144, {24: 0x00, 26: 0x00, 133: 0x00, 139: 9, 140: 0, 141: 20, 142: 0}, [
        ('Map_KRN847X_Partitions_Displayed', 8, [4]),
        ('Map_KRN847X_Beep', 1, flag(True)),
        ('Map_KRN1390_ConfidentialModeTimer', 1, [12]),
        ('Map_KRN1390_ChimeStartTime', 1, [6, 15]),
        ('Map_KRN1390_ChimeStopTime', 1, [18, 45]),
        ('Map_KRN1390_ZoneChime', 1, ('bit', 2, True)),
        ('Map_KRN1390_ZoneNumbering', 1, [200]),
        ('Map_KRN1390_ZoneNumbering', 96, [77]),
        ('Map_KRN1390_PGM_Activation_Event', 1, [5]),
        ('Map_KRN1390_PGM_Deactivation_Feature', 1, [0x12]),
        ('Map_KRN1390_PGM_Delay', 1, [30]),
        ('Map_KRN1390_PGM_Time_Units', 1, flag(True)),
        ('Map_KRN1390_PGM_Normally_closed', 1, flag(True)),
    ]),
    'TKRN875': (48, {16: 0x00, 17: 0x00, 18: 0xFF, 26: 0xFF, 27: 0x00, 32: 4, 33: 40, 34: 5, 35: 50}, [
        ('Map_KRN7XX_Partition3_Enabled', 1, flag(True)),
        ('Map_KRN7XX_ZoneChime', 1, ('bit', 1, False)),
        ('Map_KRN7XX_ZoneChime', 2, ('bit', 1, True)),
        ('Map_KRN7XX_BackLightSetting', 1, [200]),
        ('Map_KRN7XX_ChimeStopTime', 1, [23, 59]),
        ('Map_KRN7XX_Beep', 1, flag(False)),
        ('Map_KRN7XX_NoDisplayNormalMode', 1, flag(True)),
    ]),
    'TKRN882': (48, {16: 0x00, 17: 0x00, 18: 0xFF, 26: 0xFF, 28: 0x00, 32: 4, 33: 40, 34: 5, 35: 50, 37: 0}, [
        ('Map_KRN7XX_Partition3_Enabled', 1, flag(True)),
        ('Map_KRN7XX_ZoneChime', 1, ('bit', 1, False)),
        ('Map_KRN7XX_ZoneChime', 3, ('bit', 3, True)),
        ('Map_KRN7XX_BackLightSetting', 1, [200]),
        ('Map_KRN7XX_ChimeStopTime', 1, [23, 59]),
        ('Map_KRN7XX_Beep', 1, flag(False)),
        ('Map_KRN7XX_NoDisplayNormalMode', 1, flag(True)),
        ('Map_KRN7XX_BlockSelection', 1, [1]),
    ]),
    'TKRN833_V1_00': (16384, {21: 0x00, 25: 0x00, 34: 10, 35: 11, 36: 12, 37: 13, 38: 14, 47: 0x21}, [
        ('Map_KRN833_ZoneChime', 6, ('bit', 7, True)),
        ('Map_KRN833_ConfidentialMode', 1, flag(True)),
        ('Map_KRN833_ContrastSetting', 1, [77]),
        ('Map_KRN833_ZoneMessages', 1, text('FRONT DOOR')),
        ('Map_KRN833_UserMessages', 1, text('MASTER')),
        ('Map_KRN833_UserMessages', 95, text('JOHN SMITH')),
        # Programming block 1 covers users 94 to 96: message 1 is user 95's slot.
        ('Map_KRN833_100_ExtraProgrammingMessages_Block1', 2, text('PROG ONE')),
        ('Map_KRN833_100_ExtraTroubleMessages_Block4', 2, text('AC FAIL')),
        ('Map_KRN833_100_ExtraEventMessages_Block7', 1, text('ARMED')),
        ('Map_KRN833_100_ExtraEventMessages_Block13', 1, text('LAST EVENT')),
        ('Map_KRN833_V1_00_Priority', 1, [0x25]),
        ('Map_KRN833_V1_00_ChimeStartTime', 1, [6, 7]),
    ]),
    'TKRN833_V1_30': (16384, {24: 0x0F, 27: 0x00, 34: 10, 35: 11, 36: 12, 37: 13, 38: 14}, [
        ('Map_KRN833_Partition4_Enabled', 1, flag(False)),
        ('Map_KRN833_UserMessages', 96, text('USER 96')),
        ('Map_KRN833_130_ExtraProgrammingMessages_Block1', 19, text('PROG 18')),
        # Trouble block 1 lies in programming block 1: message 2 is programming message 18.
        ('Map_KRN833_130_ExtraTroubleMessages_Block1', 3, text('TROUBLE 2')),
        ('Map_KRN833_130_ExtraTroubleMessages_Block2', 7, text('LOW BATTERY')),
        ('Map_KRN833_130_ExtraMiscMessages_Block1', 1, text('MISC 0')),
        ('Map_KRN833_130_ExtraMiscMessages_Block4', 6, text('MISC 130')),
        ('Map_KRN833_130_ExtraEventMessages_Block1', 194, text('EVENT 193')),
        ('Map_KRN833_V1_30_AudibleAccessFeedback', 1, flag(True)),
        ('Map_KRN833_V1_30_ChimeStopTime', 1, [21, 30]),
        ('Map_KRN833_V1_30_ConfidentialModeTimer', 1, [5]),
    ]),
    # Byte 38 carries both options of the first firmware.
    'TKRN1350_V1_20': (32768, KRN1350_SEED, KRN1350_EDITS + [
        ('Map_KRN1350_V1_00_AudibleAccessFeedback', 1, flag(True)),
        ('Map_KRN1350_V1_20_TimeFormat', 1, flag(True)),
    ]),
    'TKRN1350_V2_06': (32768, KRN1350_SEED, KRN1350_EDITS + [
        ('Map_KRN1350_V1_20_TimeFormat', 1, flag(True)),
    ]),
    # Bits 5 and 6 of byte 25 are zones 78 and 79 and the reader's two follow options: the
    # zones written on, then the options off, which come later.
    'TKRN1350AC_V1_00': (32768, {**KRN1350AC_SEED, 25: 0x60}, [
        ('Map_KRN1350_ZoneChime', 10, ('bit', 5, True)),
        ('Map_KRN1350_ZoneChime', 10, ('bit', 6, True)),
        ('Map_KRN1350AC_V1_00_ReaderLEDFollowPartStat', 1, flag(False)),
        ('Map_KRN1350AC_V1_00_ReaderBeepFollowPartStat', 1, flag(False)),
    ]),
    'TKRN1350AC_V1_20': (32768, KRN1350AC_SEED, KRN1350AC_EDITS + [
        ('Map_KRN1350AC_V1_00_Beep_Part_Status', 1, flag(True)),
        ('Map_KRN1350AC_V1_00_Red_Led_Part_Status', 1, flag(True)),
        ('Map_KRN1350AC_V1_00_Reader_GreenLED_Access_Granted', 1, flag(True)),
        ('Map_KRN1350AC_V1_20_TimeFormat', 1, flag(True)),
    ]),
    # Its own KeypadTamper is written after the inherited one, on the same bit.
    'TKRN1350AC_V2_00': (32768, KRN1350AC_SEED, KRN1350AC_EDITS + [
        ('Map_KRN1350AC_V2_00_TimeFormat', 1, flag(True)),
        ('Map_KRN1350AC_V2_00_KeypadTamper', 1, flag(False)),
    ]),
    # Bits 5 to 7 of byte 17 are no option's and stay.
    'TKRN6FRC': (32, {16: 0x05, 17: 0xF0, 18: 0}, [
        ('Map_KRN6FRC_Partition2_Enabled', 1, flag(True)),
        ('Map_KRN6FRC_Piezo_Buzzer', 1, flag(True)),
        ('Map_KRN6FRC_ZoneTroubleWarning', 1, flag(False)),
        ('Map_KRN6FRC_ModuleFollows', 1, [5]),
    ]),
    'TOLA833': (32768, OLA833_SEED, OLA833_EDITS + OLA833_PGM_EDITS),
    'TJ833_V2_30': (32768, OLA833_SEED, OLA833_EDITS + OLA833_PGM_EDITS + [
        ('Map_OLA833_V1_08_LabelsDefaultMessages', 5, text('LABEL 5')),
    ]),
    'TOLA833R_V1_08': (32768, OLA833R_SEED, OLA833R_EDITS),
    # The bypass delay has no lower bound; the input zone configuration 7 is kept.
    'TJ833R_V1_60': (32768, OLA833R_SEED, OLA833R_EDITS + [
        ('Map_J833R__BypassDoorForcedDelay', 1, [0]),
    ]),
    # 32 partitions (3 off, 32 on), beeping partition 17, zone chimes 9 and 384, the chime
    # times, options of bytes 87 and 136 to 139, the scrolling delay 2 (stored plus 3), the
    # timer raised to 5, the main message and extra message 14 (32 bytes each), the
    # security message (the J931's main message, 16 bytes at 96), then the output.
    'TJ924': (131070, {17: 0x00, 63: 0x00, 80: 9, 81: 0, 82: 20, 83: 0, 86: 10, 87: 0x00, 112: 0x0F,
                       115: 0x00, 130: 0x00, 136: 0x00, 137: 0x00, 138: 0x00, 139: 0x00, 140: 20}, [
        ('Map_XJ_833_Partitions_Enabled', 1, ('bit', 2, False)),
        ('Map_XJ_833_Partitions_Enabled', 4, ('bit', 7, True)),
        ('Map_XJ_833_BeepingPartitions', 3, ('bit', 0, True)),
        ('Map_OLA_833_ZoneChime', 2, ('bit', 0, True)),
        ('Map_OLA_833_ZoneChime', 48, ('bit', 7, True)),
        ('Map_XJ_833_Chime', 1, flag(True)),
        ('Map_XJ_833_ChimeStartTime', 1, [6, 15]),
        ('Map_XJ_833_ChimeStopTime', 1, [18, 45]),
        ('Map_XJ_833_DisplayCodeEntry', 1, flag(True)),
        ('Map_XJ_833_ScrollingDelay', 1, [5]),
        ('Map_XJ_833_MuteControl', 1, flag(True)),
        ('Map_XJ_833_KeypadTamper', 1, flag(True)),
        ('Map_XJ_833_TimeFormat', 1, flag(True)),
        ('Map_XJ_833_ConfidentialModeTimer', 1, [5]),
        ('Map_XJ_833_MainMessage', 1, text32('MAIN MESSAGE OF THE J924 KEYPAD')),
        ('Map_XJ_833_ExtraMessages', 14, text32('EXTRA MESSAGE FOURTEEN')),
        ('Map_XJ_833_MainMessage_J931', 1, text('SECURITY')),
        ('Map_XJ_833_PGM_Delay', 1, [30]),
        ('Map_XJ_833_PGM_Activation_Event', 1, [5]),
        ('Map_XJ_833_PGM_Time_Units', 1, flag(True)),
        ('Map_XJ_833_PGM_Normallyclosed', 1, flag(True)),
    ]),
    # The J931 keys; Muting on and MuteControl off on their shared bit: MuteControl is
    # written last. The scrolling delay 3 is byte 2; key sensitivity high, key backlight.
    # Bytes 112 to 319 (the zone labels under the extra-message row) keep the default image.
    'TJ931_V1_60': (131070, {17: 0x00, 39: 0x00, 40: 9, 41: 0, 42: 20, 43: 0, 46: 8, 47: 0x0F, 49: 0x00,
                             50: 0x00, 51: 0x00, 52: 0x00, 53: 20, 73: 0x00, 74: 1, 80: 9, 92: 7}, [
        ('Map_XJ_833_Partitions_Enabled_J931', 1, ('bit', 2, False)),
        ('Map_XJ_833_BeepingPartitions_J931', 1, ('bit', 1, True)),
        ('Map_OLA_833_ZoneChime', 2, ('bit', 0, True)),
        ('Map_OLA_833_ZoneChime', 24, ('bit', 7, True)),
        ('Map_XJ_833_Chime_J931', 1, flag(True)),
        ('Map_XJ_833_ChimeStartTime_J931', 1, [7, 30]),
        ('Map_XJ_833_ChimeStopTime_J931', 1, [22, 5]),
        ('Map_XJ_833_DisplayCodeEntry_J931', 1, flag(True)),
        ('Map_XJ_833_Muting_J931', 1, flag(True)),
        ('Map_J931_ScrollingDelay', 1, [2]),
        ('Map_XJ_833_MuteControl_J931', 1, flag(False)),
        ('Map_XJ_833_KeypadTamper_J931', 1, flag(True)),
        ('Map_XJ_833_TimeFormat_J931', 1, flag(True)),
        ('Map_XJ_833_ConfidentialModeTimer_J931', 1, [5]),
        ('Map_XJ_833_MainMessage_J931', 1, text('J931 SECURITY')),
        ('Map_XJ_833_PGM_Delay_J931', 1, [30]),
        ('Map_XJ_833_PGM_Activation_Event_J931', 1, [5]),
        ('Map_XJ_833_PGM_Time_Units_J931', 1, flag(True)),
        ('Map_J931_KeySensitivity', 1, [2]),
        ('Map_J931_KeyBackLight', 1, [200]),
    ]),
}

# The KVU-J49 line. The first layout: partition 8 on, zone chimes 9 on and 96 off, options
# of bytes 201 and 202 (FutureUse1's bit 6 of byte 201 is kept), both chime schedules, the
# timer raised to 5, the volume, language 2 (stored as 6), a zone, user and extra label.
# Seeds keep the times valid.
KVUJ49_SEED = {17: 0x00, 27: 0x80, 28: 8, 29: 0, 30: 17, 31: 45, 33: 9, 34: 15, 35: 20, 36: 0, 39: 0, 105: 4,
               200: 0x00, 201: 0x40, 202: 0x00, 203: 20, 32766: 3}
KVUJ49_EDITS = [
    ('Map_KVU_J49_Partition8_Enabled', 1, flag(True)),
    ('Map_KVU_J49_ZoneChime', 2, ('bit', 0, True)),
    ('Map_KVU_J49_ZoneChime', 12, ('bit', 7, False)),
    ('Map_KVU_J49_DisplayExitDelay', 1, flag(True)),
    ('Map_KVU_J49_KeypadTamper', 1, flag(True)),
    ('Map_KVU_J49_Volume', 1, [9]),
    ('Map_KVU_J49_ZoneTroubleWarning', 1, flag(True)),
    ('Map_KVU_J49_ConfidentialModeTimer', 1, [5]),
    ('Map_KVU_J49_V2_20_TimeFormat', 1, flag(True)),
    ('Map_KVU_J49_V2_20_DateDisplayOption', 1, flag(True)),
    ('Map_KVU_J49_LanguageNo', 1, [6]),
    ('Map_KVU_J49_ChimeSchedule1StartTime', 1, [7, 30]),
    ('Map_KVU_J49_ChimeSchedule1StopTime', 1, [22, 5]),
    ('Map_KVU_J49_ChimeSchedule1Days', 1, [0x3E]),
    ('Map_KVU_J49_ChimeSchedule2StartTime', 1, [6, 15]),
    ('Map_KVU_J49_ChimeSchedule2StopTime', 1, [18, 45]),
    ('Map_KVU_J49_ChimeSchedule2Days', 1, [0x41]),
    ('Map_KVU_J49_ZoneMessages', 1, text('FRONT DOOR')),
    ('Map_KVU_J49_UserMessages', 999, text('LAST USER')),
    ('Map_KVU_J49_ExtraMessages', 194, text('EXTRA 194')),
]
# Firmware 1.40 on the same layout: the input used as a zone (bit 6 of byte 201), the
# need-code option, alarm clock 1 at 7:30, alarm clock 2 on Monday and Friday, event 3
# on with its song and 25 December 2024. Seeds: valid times and dates, day bytes without
# bit 7.
KVUJ49_V1_40_SEED = {**KVUJ49_SEED, 201: 0x00, 42: 0x00, 43: 6, 44: 0, 45: 21, 46: 10, 47: 0x05, 49: 0x00, 56: 0x00,
                     **{73 + 4 * n + i: v for n in range(8) for i, v in enumerate([20, 10 + n, n + 1, n + 2])}}
KVUJ49_V1_40_EDITS = KVUJ49_EDITS + [
    ('Map_KVU_J49_V1_30_NeedCodeToViewPlans', 1, flag(True)),
    ('Map_KVU_J49_V1_40_InputType', 1, flag(True)),
    ('Map_KVU_J49_V1_40_AlarmClock1_Enable', 1, flag(True)),
    ('Map_KVU_J49_V1_40_AlarmClock1Time', 1, [7, 30]),
    ('Map_KVU_J49_V1_40_AlarmClock2Days', 1, [0x22]),
    ('Map_KVU_J49_V1_40_EventEnabled3', 1, flag(True)),
    ('Map_KVU_J49_V1_40_EventSong', 3, [7]),
    ('Map_KVU_J49_V1_40_EventDate', 3, [20, 24, 12, 25]),
]
# The V2_20 layout (also the V3_00's and the J49C's settings): partition 8, zone chimes 9,
# 96 and 192, the options of bytes 201 and 202 (this firmware's own time format and date
# order, written last), both chime schedules, the volume, alarm clock 1 at 23:59 in BCD,
# event 3's date, the two reader serials, dimming 20 (stored 15), reader input 13 (stored
# 12), the timer, language 2.
KVUJ49_V2_20_SEED = {17: 0x00, 27: 0x80, 39: 0x00, 40: 8, 41: 0, 42: 17, 43: 45, 45: 9, 46: 15, 47: 20, 48: 0,
                     51: 0, 55: 0x06, 56: 0x00, 57: 0x21, 58: 0x10, 59: 0x05, 117: 4, 118: 3, 200: 0x00,
                     201: 0x40, 202: 0x00, 203: 20,
                     **{85 + 4 * n + i: v for n in range(8) for i, v in enumerate([20, 10 + n, n + 1, n + 2])}}
KVUJ49_V2_20_EDITS = [
    ('Map_KVU_J49_V2_20_Partitions_Enabled', 1, ('bit', 7, True)),
    ('Map_KVU_J49_ZoneChime', 2, ('bit', 0, True)),
    ('Map_KVU_J49_ZoneChime', 12, ('bit', 7, False)),
    ('Map_KVU_J49_ZoneChime', 24, ('bit', 7, True)),
    ('Map_KVU_J49_DisplayExitDelay', 1, flag(True)),
    ('Map_KVU_J49_KeypadTamper', 1, flag(True)),
    ('Map_KVU_J49_V2_20_Volume', 1, [9]),
    ('Map_KVU_J49_ZoneTroubleWarning', 1, flag(True)),
    ('Map_KVU_J49_ConfidentialModeTimer', 1, [5]),
    ('Map_KVU_J49_V2_20_LanguageNo', 1, [6]),
    ('Map_KVU_J49_V2_20_ChimeSchedule1StartTime', 1, [7, 30]),
    ('Map_KVU_J49_V2_20_ChimeSchedule1StopTime', 1, [22, 5]),
    ('Map_KVU_J49_V2_20_ChimeSchedule1Days', 1, [0x3E]),
    ('Map_KVU_J49_V2_20_ChimeSchedule2StartTime', 1, [6, 15]),
    ('Map_KVU_J49_V2_20_ChimeSchedule2StopTime', 1, [18, 45]),
    ('Map_KVU_J49_V2_20_ChimeSchedule2Days', 1, [0x41]),
    ('Map_KVU_J49_V2_20_AlarmClock1Time', 1, [0x23, 0x59]),
    ('Map_KVU_J49_V2_20_EventDate', 3, [20, 24, 12, 25]),
    ('Map_KVU_J49_V2_20_TimeFormat', 1, flag(True)),
    ('Map_KVU_J49_V2_20_DateDisplayOption', 1, flag(True)),
    ('Map_KVU_J49_V2_20_DimIntensity', 1, [15]),
    ('Map_KVU_J49_V2_20_InTemperatureReaderSN', 1, [0x00, 0xA1, 0xB2, 0xC3]),
    ('Map_KVU_J49_V2_20_OutTemperatureReaderSN', 1, [0x12, 0, 0, 0]),
    ('Map_KVU_J49_V2_20_InsideTempReaderInput', 1, [12]),
]
# The J49C's own fields: background 200 (stored 23), font colour 5, screensaver 30, picture
# view 0 (stored 10), the dim schedule, the user's logo on and the schedule dimming off.
J49C_SEED = {**KVUJ49_V2_20_SEED, 152: 0, 154: 0, 156: 0, 157: 20, 158: 1, 159: 0, 160: 2, 161: 0, 162: 0x01}
J49C_EDITS = [
    ('Map_J49C_FontColor', 1, [5]),
    ('Map_J49C_BackgroundColor', 1, [23]),
    ('Map_J49C_ScreensaverDelay', 1, [30]),
    ('Map_J49C_PictureViewDelay', 1, [10]),
    ('Map_J49C_DimStartTime', 1, [22, 0]),
    ('Map_J49C_DimEndTime', 1, [6, 30]),
    ('Map_J49C_UseScheduleAutoDim', 1, flag(False)),
    ('Map_J49C_UseUserLogo', 1, flag(True)),
]
# Panel 173: 32 partitions and 384 zones; 32-character zone and area labels. The keyswitch
# label set is not stored: the key labels under its row stay as they were.
MODELS_KVUJ49 = {
    'TKVUJ49': (32768, KVUJ49_SEED, KVUJ49_EDITS),
    'TKVUJ49_V1_40': (32768, KVUJ49_V1_40_SEED, KVUJ49_V1_40_EDITS),
    'TKVUJ49_V2_20': (32768, KVUJ49_V2_20_SEED, KVUJ49_V2_20_EDITS + [
        ('Map_KVU_J49_V2_20_ZoneMessagesEX', 1, text('ZONE 97')),
        ('Map_KVU_J49_V2_20_UserMessages', 999, text('LAST USER')),
        ('Map_KVU_J49_V2_20_AreaMessages', 8, text('AREA 8')),
        ('Map_KVU_J49_V2_20_KeyswitchMessages', 32, text('KEYSWITCH 32')),
        ('Map_KVU_J49_V2_20_ToneLabel', 1, text('TONE LABEL')),
    ]),
    'TJ49C_173': (91072, {**J49C_SEED, 219: 0x00, 151: 0x00}, KVUJ49_V2_20_EDITS + [
        ('Map_KVU_J49_V2_20_Partitions_EnabledEx', 3, ('bit', 7, True)),
        ('Map_KVU_J49_V3_00_ZoneChimeEx', 24, ('bit', 7, True)),
        ('Map_KVU_J49_V3_00_ZoneMessages', 2, text32('ZONE TWO OF THE J49C KEYPAD')),
        ('Map_KVU_J49_V3_00_UserMessages', 999, text('LAST USER')),
        ('Map_KVU_J49_V3_00_AreaMessages', 8, text32('AREA EIGHT OF THE SOLVANTA PANEL')),
    ] + J49C_EDITS),
    # Panel 41250: 4 partitions and 48 zones.
    'TJ49C_41250': (91072, {**J49C_SEED, 21: 0x00}, [
        edit for edit in KVUJ49_V2_20_EDITS if edit[0] != 'Map_KVU_J49_V2_20_Partitions_Enabled'
        and not (edit[0] == 'Map_KVU_J49_ZoneChime' and edit[1] > 6)] + [
        ('Map_KVU_J49_V2_20_Partitions_Enabled', 1, ('bit', 3, True)),
        ('Map_KVU_J49_ZoneChime', 6, ('bit', 7, True)),
        ('Map_KVU_J49_V3_00_ZoneMessages', 48, text32('LAST ZONE')),
        ('Map_KVU_J49_V3_00_UserMessages', 1, text('MASTER')),
        ('Map_KVU_J49_V3_00_AreaMessages', 4, text32('AREA 4')),
    ] + J49C_EDITS),
}
MODELS.update(MODELS_KVUJ49)


# Where each LCD line's message slots begin: the seed holds printable text from there on.
MESSAGES_FROM = {'TKVUJ49': 256, 'TJ49C': 256, 'TKRN833': 48, 'TKRN1350': 64, 'TOLA833': 96, 'TJ833': 96, 'TJ924': 96, 'TJ931': 96}


def write_model_fixtures(name, image, golden, with_image, with_default_file):
    """One model's files: its seeded image and/or default file, its golden and its fuzz seed."""
    out = os.path.join(HERE, 'mapped_modules')
    fuzz = os.path.join(HERE, 'mapped_modules_fuzz')
    os.makedirs(out, exist_ok=True)
    os.makedirs(fuzz, exist_ok=True)
    if with_image:
        with open(os.path.join(out, name + '.image'), 'wb') as f:
            f.write(bytes(image))
    if with_default_file:
        with open(os.path.join(out, name + '.dft'), 'wb') as f:
            f.write(default_files.default_file(b'', bytes(image)))
    with open(os.path.join(out, name + '.golden'), 'wb') as f:
        f.write(bytes(golden))
    k = FUZZ_CLASSES.index(name)
    with open(os.path.join(fuzz, '%d_%s.bin' % (k, name)), 'wb') as f:
        f.write(bytes([k]) + bytes(golden))


def golden_of(image, edits):
    image = bytearray(image)
    for key, index, values in edits:
        if isinstance(values, tuple):
            _, bit, on = values
            count, stride, address, _ = (int(t) for t in MAPS[key].split(' '))
            at = (index - 1) * stride + address
            if at >= len(image):
                continue
            current = image[at]
            values = [current | (1 << bit) if on else current & ~(1 << bit) & 0xFF]
        place(image, key, index, values)
    return image


def main():
    out = os.path.join(HERE, 'mapped_modules')
    fuzz = os.path.join(HERE, 'mapped_modules_fuzz')
    os.makedirs(out, exist_ok=True)
    os.makedirs(fuzz, exist_ok=True)
    for seed, (name, (size, overrides, edits)) in enumerate(MODELS.items()):
        printable = next((at for prefix, at in MESSAGES_FROM.items() if name.startswith(prefix)), None)
        image = seeded(size, seed + 1, overrides, printable)
        golden = golden_of(image, edits)
        with open(os.path.join(out, name + '.dft'), 'wb') as f:
            f.write(default_files.default_file(b'', bytes(image)))
        with open(os.path.join(out, name + '.golden'), 'wb') as f:
            f.write(bytes(golden))
        if name == 'TJ49C_41250':
            continue
        k = FUZZ_CLASSES.index(name.split('_1')[0] if name.startswith('TJ49C') else name)
        with open(os.path.join(fuzz, '%d_%s.bin' % (k, name)), 'wb') as f:
            f.write(bytes([k]) + bytes(golden))


if __name__ == '__main__':
    main()
