#!/usr/bin/env python3
"""Builds the fixtures of the access modules (door controllers) from their field layouts
(not from the program's writer), beside the keypads' in the same folders and forms:

  mapped_modules/<Class>.image    the seeded image the module starts from
  mapped_modules/<Class>.dft      the same image as the model's default file, for the models
                                  that have one
  mapped_modules/<Class>.golden   that image after the model's edits, each placed by the
                                  keypads' map-string writer (build_mapped_module_fixtures.py)
  mapped_modules_fuzz/<k>_<Class>.bin
                                  the fuzz seeds (k: the class's place in FUZZ_CLASSES)

    python3 build_access_module_fixtures.py

The tests make each edit through the controller's setters, update it and compare its file
image with the golden byte for byte. Seeds keep every field the controllers read and write
back as it was (schedule times are valid).
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('mapped', os.path.join(HERE, 'build_mapped_module_fixtures.py'))
mapped = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mapped)

# The map strings the edits go through: byte count, stride, address, mask.
MAPS = {
    'Map_KRN_ACM_Partition_Assignment2': '001 001 0016 002',
    'Map_KRN_ACM_Partition_Assignment3': '001 001 0016 004',
    'Map_KRN_ACM_TamperInput': '001 001 0017 001',
    'Map_KRN_ACM_BatteryChargingCurrent': '001 001 0017 002',
    'Map_KRN_ACM_DoorWillRelock': '001 001 0017 032',
    'Map_KRN_ACM_UnlockOnRequestForExit': '001 001 0017 128',
    'Map_KRN_ACM_DoorLeftOpenPreAlarm': '001 001 0018 002',
    'Map_KRN_ACM_DoorForcedAlarmSilentAudible': '001 001 0018 032',
    'Map_KRN_ACM_ReaderAccessFeedback': '001 001 0018 128',
    'Map_KRN_ACM_PGM_Timed': '001 001 0019 001',
    'Map_KRN_ACM_PGM_Normally_closed': '001 001 0019 002',
    'Map_KRN_ACM_PGM_PGMBaseTime': '001 001 0019 004',
    'Map_KRN6BXN2P_CardPINOption': '001 001 0019 016',
    'Map_KRN6BXN31_CardPINOption': '001 001 0019 024',
    'Map_KRN_ACM_LocateFeedbackOnReader': '001 001 0019 032',
    'Map_KRN_ACM_UnlockDoorOnFireAlarm': '001 001 0019 064',
    'Map_KRN_ACM_Timers': '007 001 0020 255',
    'Map_KRN_ACM_PGM_Delay': '001 001 0027 255',
    'Map_KRN_ACM_Schedule1': '010 001 0028 255',
    'Map_KRN_ACM_PGM_Events': '008 001 0038 255',
    'Map_KRN6BXN2P_V2_00_SafeModeEnabled': '001 001 0046 001',
    'Map_KRN6BXN2P_V2_00_SafeModeFeedback': '001 001 0046 004',
    'Map_KRN6BXN2P_V2_00_FutureUse3': '001 001 0046 008',
    'Map_KRN6BXN31_SafeModeDoor': '001 001 0046 008',
    'Map_KRN6BXN31_SafeModeCards': '001 001 0046 016',
    'Map_KRN6BXN2P_V2_00_FutureUse6': '001 001 0046 064',
    'Map_KRN6BXN2P_V2_00_FutureUse7': '001 001 0046 128',
    'Map_KRN6BXN2P_V2_00_SafeModeDoorUnlockedPeriod': '001 001 0047 255',
    'Map_KRN6BXN2P_V2_00_CardAccess': '003 004 0048 255',
    'Map_KRN6BXN31_Bytes48To51': '004 001 0048 255',
    'Map_KRN6BXN32_Delays52And53': '002 001 0052 255',
    'Map_KRN6BXN32_FlexiblePGMDeactivation': '001 001 0054 001',
    'Map_KRN6BXN32_ReloadTimer': '001 001 0054 002',
    'Map_KRN6BXN32_V4.21_CardAndPinRequiredToDisarm': '001 001 0054 016',
    'Map_KRN6BXN32_PGMOutputType': '001 004 0055 255',
    'Map_KRN6BXN32_BypassDoorForcedDelay': '001 001 0056 255',
    'Map_KRN6BXN31_CardAccess': '003 004 0064 255',
    'Map_KRN_BXN32_V4_21_Schedule': '010 010 0080 255',
    'Map_KRN6BXN32_V4.50_Byte14080': '001 001 14080 255',
    'Map_KRN6BXN32_V4.50_Bytes14081To14090': '010 001 14081 255',
    'Map_KRN6BXN32_V4.50_ArmingAreaAssignment2': '001 001 14091 002',
    'Map_KRN6BXN32_V4.50_ArmingAreaAssignment8': '001 001 14091 128',
    'Map_KRN6BXN32_V4.50_DoorForceAlarmDelayAfterValidEntry': '001 001 14092 255',
    # The BXN33: the first door's block; the second door's lies 256 bytes on (D2).
    'Map_KRN6BXN33_Partition_Assignment2': '001 001 0016 002',
    'Map_KRN6BXN33_Partition_Assignment3': '001 001 0016 004',
    'Map_KRN6BXN33_D2_Partition_Assignment3': '001 001 0272 004',
    'Map_KRN6BXN33_Byte17': '001 001 0017 254',
    'Map_KRN6BXN33_DoorLeftOpenPreAlarm': '001 001 0018 002',
    'Map_KRN6BXN33_ReaderAccessFeedback': '001 001 0018 128',
    'Map_KRN6BXN33_CardPINOption': '001 001 0019 024',
    'Map_KRN6BXN33_UnlockDoorOnFireAlarm': '001 001 0019 064',
    'Map_KRN6BXN33_Timers': '007 001 0020 255',
    'Map_KRN6BXN33_Schedule1A': '004 001 0028 255',
    'Map_KRN6BXN33_UnlockedDays1': '001 001 0033 255',
    'Map_KRN6BXN33_Schedule1B': '004 001 0034 255',
    'Map_KRN6BXN33_SafeModeEnabled': '001 001 0046 001',
    'Map_KRN6BXN33_SafeModeDoor': '001 001 0046 008',
    'Map_KRN6BXN33_Bytes47To53': '007 001 0047 255',
    'Map_KRN6BXN33_D2_UnlockOnShabat': '001 001 0312 001',
    'Map_KRN6BXN33_Bytes57To59': '003 001 0057 255',
    'Map_KRN6BXN33_SafeModeCardAccess': '003 004 0064 255',
    'Map_KRN6BXN33_D2_SafeModeCardAccess': '003 004 0320 255',
    'Map_KRN6BXN33_SafeModeCodeAccess': '003 004 0096 255',
    'Map_KRN6BXN33_D2_SafeModeCodeAccess': '003 004 0352 255',
    'Map_KRN6BXN33_PGM_Bytes128To136': '009 001 0128 255',
    'Map_KRN6BXN33_Byte137': '001 001 0137 031',
    'Map_KRN6BXN33_Byte147': '001 001 0147 255',
    'Map_KRN6BXN33_D2_EnergySavingOnLocks': '001 001 0403 001',
    'Map_KRN6BXN33_Voltages': '003 001 0148 255',
    'Map_KRN6BXN33_D2_ActivationVoltage': '001 001 0404 255',
}

FLAG = mapped.flag

# What every KRN6 controller edits: partitions 2 on and 3 off, the seven timers, the output's
# events (feature and range as their low byte), delay and the bits of byte 19, schedule 1
# with its days, options in bytes 17 and 18, the reader feedback and fire unlock. Seeds:
# partitions 1 and 3, option byte 18 all set, byte 19 with bit 3 set (the four-way card-PIN
# option's low bit), schedule 1 valid.
ACM_SEED = {16: 0x05, 17: 0x00, 18: 0xFF, 19: 0x08, 28: 8, 29: 0, 30: 17, 31: 45, 32: 0x3E, 33: 20, 34: 0,
            35: 22, 36: 30, 37: 0x41}
ACM_EDITS = [
    ('Map_KRN_ACM_Partition_Assignment2', 1, FLAG(True)),
    ('Map_KRN_ACM_Partition_Assignment3', 1, FLAG(False)),
    ('Map_KRN_ACM_Timers', 1, [11, 12, 13, 14, 15, 16, 17]),
    ('Map_KRN_ACM_PGM_Events', 1, [5, 0x34, 0x2C, 7, 6, 9, 1, 255]),
    ('Map_KRN_ACM_PGM_Delay', 1, [30]),
    ('Map_KRN_ACM_PGM_PGMBaseTime', 1, FLAG(True)),
    ('Map_KRN_ACM_PGM_Timed', 1, FLAG(True)),
    ('Map_KRN_ACM_PGM_Normally_closed', 1, FLAG(True)),
    ('Map_KRN_ACM_Schedule1', 1, [7, 30, 18, 5, 0xC1, 21, 0, 23, 59, 0x80]),
    ('Map_KRN_ACM_TamperInput', 1, FLAG(True)),
    ('Map_KRN_ACM_BatteryChargingCurrent', 1, FLAG(True)),
    ('Map_KRN_ACM_DoorWillRelock', 1, FLAG(True)),
    ('Map_KRN_ACM_UnlockOnRequestForExit', 1, FLAG(True)),
    ('Map_KRN_ACM_DoorLeftOpenPreAlarm', 1, FLAG(False)),
    ('Map_KRN_ACM_DoorForcedAlarmSilentAudible', 1, FLAG(False)),
    ('Map_KRN_ACM_ReaderAccessFeedback', 1, FLAG(False)),
    ('Map_KRN_ACM_LocateFeedbackOnReader', 1, FLAG(True)),
    ('Map_KRN_ACM_UnlockDoorOnFireAlarm', 1, FLAG(True)),
]
# The safe mode: enabled, audible, its unlocked period; the cards: card 1 "007" "04660",
# card 2 "255" "66000" (only its low 16 bits fit), card 4 "012" with a number that is no
# number (written as 0); card 3 stays.
SAFE_SEED = {46: 0x00, 47: 0}
SAFE_EDITS = [
    ('Map_KRN6BXN2P_V2_00_SafeModeEnabled', 1, FLAG(True)),
    ('Map_KRN6BXN2P_V2_00_SafeModeFeedback', 1, FLAG(True)),
    ('Map_KRN6BXN2P_V2_00_SafeModeDoorUnlockedPeriod', 1, [9]),
]


def card_edits(key):
    return [(key, 1, [7, 0x12, 0x34]), (key, 2, [255, 0x01, 0xD0]), (key, 4, [12, 0, 0])]


# The BXN31 line: the four-way card-PIN option (card and PIN: bit 4 only), the safe-mode door
# and cards, spare flag 6, bytes 48 to 51.
BXN31_EDITS = ACM_EDITS + [('Map_KRN6BXN31_CardPINOption', 1, [0x10])] + SAFE_EDITS + card_edits(
    'Map_KRN6BXN31_CardAccess') + [
    ('Map_KRN6BXN31_SafeModeDoor', 1, FLAG(True)),
    ('Map_KRN6BXN31_SafeModeCards', 1, FLAG(True)),
    ('Map_KRN6BXN31_Bytes48To51', 1, [21, 22, 23, 24]),
    ('Map_KRN6BXN2P_V2_00_FutureUse6', 1, FLAG(True)),
]
# Schedules 2 to 4 of firmware 4.21 in bytes 80 to 109, valid.
V4_21_SEED = {80 + at: value for at, value in enumerate([1, 2, 3, 4, 0x11, 5, 6, 7, 8, 0x22] * 3)}

MODELS = {
    'TKRN6_BXN2P': (64, ACM_SEED, ACM_EDITS + [('Map_KRN6BXN2P_CardPINOption', 1, FLAG(True))]),
    'TKRN6_BXN2P_V2_00': (64, {**ACM_SEED, **SAFE_SEED}, ACM_EDITS + [
        ('Map_KRN6BXN2P_CardPINOption', 1, FLAG(True))] + SAFE_EDITS + card_edits(
        'Map_KRN6BXN2P_V2_00_CardAccess') + [
        ('Map_KRN6BXN2P_V2_00_FutureUse3', 1, FLAG(True)),
        ('Map_KRN6BXN2P_V2_00_FutureUse7', 1, FLAG(True)),
    ]),
    'TKRN6_BXN31': (96, {**ACM_SEED, **SAFE_SEED}, BXN31_EDITS),
    # The output options of byte 54 (flexible deactivation, reload, card and PIN to disarm),
    # the output type, three delays, and schedule 4.
    'TKRN6_BXN32_V4_30': (112, {**ACM_SEED, **SAFE_SEED, **V4_21_SEED, 54: 0x00}, BXN31_EDITS + [
        ('Map_KRN6BXN32_FlexiblePGMDeactivation', 1, FLAG(True)),
        ('Map_KRN6BXN32_ReloadTimer', 1, FLAG(True)),
        ('Map_KRN6BXN32_PGMOutputType', 1, [3]),
        ('Map_KRN6BXN32_Delays52And53', 1, [31, 32]),
        ('Map_KRN6BXN32_BypassDoorForcedDelay', 1, [33]),
        ('Map_KRN_BXN32_V4_21_Schedule', 3, [6, 15, 6, 45, 0x01, 0, 0, 12, 0, 0x7E]),
        ('Map_KRN6BXN32_V4.21_CardAndPinRequiredToDisarm', 1, FLAG(True)),
    ]),
    # Byte 14080: tamper, 850 mA, card and PIN always (bits 3 and 4), forced-open alarm and the
    # card's schedule on, AC and fire unlock off; bytes 14081 to 14090 (an output activation
    # above 5 among them), partitions 2 on and 8 off, byte 14092.
    'TKRN6_BXN32_V4_50': (14096, {14080: 0x34, 14091: 0x81}, [
        ('Map_KRN6BXN32_V4.50_Byte14080', 1, [0xDB]),
        ('Map_KRN6BXN32_V4.50_Bytes14081To14090', 1, [7, 8, 9, 10, 11, 1, 2, 3, 4, 9]),
        ('Map_KRN6BXN32_V4.50_ArmingAreaAssignment2', 1, FLAG(True)),
        ('Map_KRN6BXN32_V4.50_ArmingAreaAssignment8', 1, FLAG(False)),
        ('Map_KRN6BXN32_V4.50_DoorForceAlarmDelayAfterValidEntry', 1, [44]),
    ]),
    # The BXN33, both door blocks (407 bytes): door 1 partitions 2 on and 3 off, byte 17 (not
    # bit 0, the tamper place of the older layouts), byte 18, the card-PIN option (card and
    # PIN) and fire unlock of byte 19, the timers, both schedule intervals (the second
    # interval's days are not stored: byte 37 keeps the stop minute), safe mode, bytes 47 to
    # 53 and 57 to 59, cards 1 and 8, codes 1 and 8, the output, the energy-saving options
    # and voltages; door 2 partition 3 on, the Shabbat flag of 312, card 2, code 2, its
    # energy saving off and its activation voltage.
    'TKRN6_BXN33': (407, {16: 0x05, 17: 0x01, 18: 0xFF, 19: 0xA8, 28: 8, 29: 0, 30: 17, 31: 45, 33: 0x3E,
                          34: 20, 35: 0, 36: 22, 37: 30, 137: 0x00, 147: 0x04, 272: 0x00, 284: 6, 285: 5,
                          286: 4, 287: 3, 290: 2, 291: 1, 292: 0, 293: 59, 312: 0xF0, 403: 0x01}, [
        ('Map_KRN6BXN33_Partition_Assignment2', 1, FLAG(True)),
        ('Map_KRN6BXN33_Partition_Assignment3', 1, FLAG(False)),
        ('Map_KRN6BXN33_D2_Partition_Assignment3', 1, FLAG(True)),
        ('Map_KRN6BXN33_Byte17', 1, [0xA2]),
        ('Map_KRN6BXN33_DoorLeftOpenPreAlarm', 1, FLAG(False)),
        ('Map_KRN6BXN33_ReaderAccessFeedback', 1, FLAG(False)),
        ('Map_KRN6BXN33_CardPINOption', 1, [0x10]),
        ('Map_KRN6BXN33_UnlockDoorOnFireAlarm', 1, FLAG(True)),
        ('Map_KRN6BXN33_Timers', 1, [11, 12, 13, 14, 15, 16, 17]),
        ('Map_KRN6BXN33_Schedule1A', 1, [7, 30, 18, 5]),
        ('Map_KRN6BXN33_UnlockedDays1', 1, [0xC1]),
        ('Map_KRN6BXN33_Schedule1B', 1, [21, 0, 23, 59]),
        ('Map_KRN6BXN33_SafeModeEnabled', 1, FLAG(True)),
        ('Map_KRN6BXN33_SafeModeDoor', 1, FLAG(True)),
        ('Map_KRN6BXN33_Bytes47To53', 1, [21, 22, 23, 24, 25, 26, 27]),
        ('Map_KRN6BXN33_D2_UnlockOnShabat', 1, FLAG(True)),
        ('Map_KRN6BXN33_Bytes57To59', 1, [5, 3, 4]),
        ('Map_KRN6BXN33_SafeModeCardAccess', 1, [12, 0x01, 0x2C]),
        ('Map_KRN6BXN33_SafeModeCardAccess', 8, [255, 0xFF, 0xFF]),
        ('Map_KRN6BXN33_D2_SafeModeCardAccess', 2, [7, 0x12, 0x34]),
        ('Map_KRN6BXN33_SafeModeCodeAccess', 1, [0x0A, 0x0B, 0x0C]),
        ('Map_KRN6BXN33_SafeModeCodeAccess', 8, [0x12, 0x34, 0x56]),
        ('Map_KRN6BXN33_D2_SafeModeCodeAccess', 2, [0x0A, 0x0B, 0x0C]),
        ('Map_KRN6BXN33_PGM_Bytes128To136', 1, [5, 0x34, 0x2C, 7, 6, 9, 1, 255, 30]),
        ('Map_KRN6BXN33_Byte137', 1, [0x1F]),
        ('Map_KRN6BXN33_Byte147', 1, [0x0D]),
        ('Map_KRN6BXN33_Voltages', 1, [120, 60, 9]),
        ('Map_KRN6BXN33_D2_EnergySavingOnLocks', 1, FLAG(False)),
        ('Map_KRN6BXN33_D2_ActivationVoltage', 1, [200]),
    ]),
}

# The models with a default file of their own.
DEFAULT_FILES = {'TKRN6_BXN2P', 'TKRN6_BXN31', 'TKRN6_BXN32_V4_30'}


def main():
    mapped.MAPS.update(MAPS)
    for seed, (name, (size, overrides, edits)) in enumerate(MODELS.items()):
        image = mapped.seeded(size, 1000 + seed, overrides)
        golden = mapped.golden_of(image, edits)
        mapped.write_model_fixtures(name, image, golden, True, name in DEFAULT_FILES)


if __name__ == '__main__':
    main()
