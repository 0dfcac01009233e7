#!/usr/bin/env python3
"""Builds the fixtures of the wireless receivers, the transceivers and the J833LX keypad
from their field layouts (not from the program's writer), beside the keypads' in the same
folders and forms:

  mapped_modules/<Class>.image    the seeded image a receiver or transceiver starts from
  mapped_modules/<Class>.dft      the J833LX's seeded image as its default file
  mapped_modules/<Class>.golden   that image after the model's edits, each placed by the
                                  keypads' map-string writer (build_mapped_module_fixtures.py)
  mapped_modules_fuzz/<k>_<Class>.bin
                                  the fuzz seeds (k: the class's place in FUZZ_CLASSES)

    python3 build_wireless_module_fixtures.py

The tests make each edit through the setters, update the module and compare its file image
with the golden byte for byte. Seeds keep every field the modules read and write back as it
was (the receivers' serial bytes hold two decimal digits, the J833LX's messages printable
text and its input zone configuration 16).
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('mapped', os.path.join(HERE, 'build_mapped_module_fixtures.py'))
mapped = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mapped)

flag = mapped.flag
text = mapped.text

MAPS = {
    'Map_ZQNRCV4_LowBattery': '001 001 0016 001',
    'Map_ZQNRCV4_FutureUseBit2': '001 001 0016 004',
    'Map_ZQNRCV4_FutureUseBit3': '001 001 0016 008',
    'Map_ZQNRCV4_PGM2Deactivation': '001 001 0016 064',
    'Map_ZQNRCV4_ZoneSerialNumber': '003 004 0036 255',
    'Map_ZQNRCV4_RemoteAssignedToUser': '001 001 0100 255',
    'Map_ZQNRCV4_RemoteButtonEvents': '004 004 0116 255',
    'Map_WQRCV4_CheckInBaseTime': '001 001 0016 004',
    'Map_WQRCV4_FutureUseBit3': '001 001 0016 008',
    'Map_WQRCV4_IgnoreTransmitterTamper': '001 001 0016 128',
    'Map_WQRCV4_ZoneSerialNumber': '003 004 0036 255',
    'Map_WQRCV4_RemoteAssignedToUser': '001 001 0100 255',
    'Map_WQRCV4_RemoteButtonEvents': '004 004 0116 255',
    'Map_WQTQX4_CheckIn': '001 001 0016 002',
    'Map_WQTQX4_RFJammingSupervision': '001 001 0016 008',
    'Map_WQTQX4_FutureUseBit5': '001 001 0016 032',
    'Map_WQTQX4_ZoneSerialNumber': '002 002 0075 255',
    'Map_WQTQX4_PGMSerialNumber': '002 002 0139 255',
    'Map_WQTQX4_RemoteSerialNumber': '002 002 0191 255',
    'Map_WQTQX4_PGMActivationEvent': '001 010 0359 255',
    'Map_WQTQX4_PGMDeActivationSubEvent': '001 010 0364 255',
    'Map_WQTQX4_PGMDelay': '001 010 0367 255',
    'Map_WQTQX4_PGMIsTimed': '001 010 0368 001',
    'Map_WQTQX4_PGMBaseTime': '001 010 0368 002',
    'Map_WQTQX4_PGMFlexibleDeactivation': '001 010 0368 128',
    'Map_WQTQX4_RemoteAssignedToUser': '001 006 0520 255',
    'Map_WQTQX4_RemoteButtonEvents': '004 006 0521 255',
    'Map_WQTQX4_120_RemoteControlMode': '001 001 0017 001',
    'Map_WQTQX4_120_FutureUseBit7': '001 001 0017 128',
    'Map_WQTQX4_V2_00_PGM1Mode': '001 001 0016 032',
    'Map_WQTQX4_V2_00_PGM2Mode': '001 001 0016 064',
    'Map_OLA_J833LX_HalvionMessage': '016 016 00768 255',
    'Map_OLA_J833LX_ZoneMessages': '016 016 00784 255',
    'Map_OLA_J833LX_AreaMessages': '016 016 03856 255',
    'Map_OLA_J833LX_UserMessages': '016 016 03984 255',
    'Map_OLA_J833LX_DoorMessages': '016 016 19968 255',
    'Map_OLA_J833LX_ExtraMessages': '016 016 20480 255',
    'Map_OLA_J833LX_TimeFormat': '001 001 0051 064',
    'Map_J833LX_WirelessReceiverOptions': '001 001 00080 255',
    'Map_J833LX_RemoteControlOptions': '001 001 00081 255',
    'Map_J833LX_WirelessDeviceSN': '002 002 00082 255',
    'Map_J833LX_PGMSerialNumber': '002 002 00146 255',
    'Map_J833LX_PGMActivationEvent': '001 010 00226 255',
    'Map_J833LX_PGMDeactivationSubEvent': '001 010 00231 255',
    'Map_J833LX_PGMDelay': '001 010 00234 255',
    'Map_J833LX_PGMBaseTime': '001 010 00235 001',
    'Map_J833LX_PGMIsTimed': '001 010 00235 002',
}
mapped.MAPS.update(MAPS)

# The receivers' serial bytes (inputs 1 to 16 at 36 + 4(n - 1), three bytes each) hold two
# decimal digits, so that what is read is written back the same.
RCV4_SEED = {16: 0x08, **{36 + 4 * n + i: (7 * n + 13 * i) % 100 for n in range(16) for i in range(3)}}
# In the order the receivers write: the option byte, the serials (input 3 "030201", input 1
# "001045"), then the remote users and buttons (remote 2: user 7, buttons 0x5A and 0xC3).
ZQNRCV4_EDITS = [
    ('Map_ZQNRCV4_LowBattery', 1, flag(True)),
    ('Map_ZQNRCV4_FutureUseBit2', 1, flag(True)),
    ('Map_ZQNRCV4_FutureUseBit3', 1, flag(False)),
    ('Map_ZQNRCV4_PGM2Deactivation', 1, flag(True)),
    ('Map_ZQNRCV4_ZoneSerialNumber', 1, [45, 10, 0]),
    ('Map_ZQNRCV4_ZoneSerialNumber', 3, [1, 2, 3]),
    ('Map_ZQNRCV4_RemoteAssignedToUser', 2, [7]),
    ('Map_ZQNRCV4_RemoteButtonEvents', 2, [0x5A, 0xC3, 0x12, 0xF0]),
]
WQRCV4_EDITS = [
    ('Map_WQRCV4_CheckInBaseTime', 1, flag(True)),
    ('Map_WQRCV4_FutureUseBit3', 1, flag(False)),
    ('Map_WQRCV4_IgnoreTransmitterTamper', 1, flag(True)),
    ('Map_WQRCV4_ZoneSerialNumber', 1, [45, 10, 0]),
    ('Map_WQRCV4_ZoneSerialNumber', 3, [1, 2, 3]),
    ('Map_WQRCV4_RemoteAssignedToUser', 2, [7]),
    ('Map_WQRCV4_RemoteButtonEvents', 2, [0x5A, 0xC3, 0x12, 0xF0]),
]
# The transceivers: byte 17 first (TWQTQX4_120 and later), then byte 16, the serials of
# input 3 and of output 8 ("001045"), output 8's events, delay and option bits (0x83 over
# a zero seed byte), remote 2's serial, user and buttons.
TQX4_SEED = {16: 0x00, 17: 0x80, 368 + 70: 0x00}
TQX4_OUTPUT8_EDITS = [
    ('Map_WQTQX4_PGMActivationEvent', 8, [5]),
    ('Map_WQTQX4_PGMDeActivationSubEvent', 8, [0x12]),
    ('Map_WQTQX4_PGMDelay', 8, [30]),
    ('Map_WQTQX4_PGMIsTimed', 8, flag(True)),
    ('Map_WQTQX4_PGMBaseTime', 8, flag(True)),
    ('Map_WQTQX4_PGMFlexibleDeactivation', 8, flag(True)),
    ('Map_WQTQX4_PGMSerialNumber', 8, [45, 1]),
]
TQX4_120_EDITS = [
    ('Map_WQTQX4_120_RemoteControlMode', 1, flag(True)),
    ('Map_WQTQX4_120_FutureUseBit7', 1, flag(False)),
    ('Map_WQTQX4_CheckIn', 1, flag(True)),
    ('Map_WQTQX4_RFJammingSupervision', 1, flag(True)),
    ('Map_WQTQX4_FutureUseBit5', 1, flag(True)),
    ('Map_WQTQX4_ZoneSerialNumber', 3, [45, 1]),
] + TQX4_OUTPUT8_EDITS + [
    ('Map_WQTQX4_RemoteSerialNumber', 2, [45, 1]),
    ('Map_WQTQX4_RemoteAssignedToUser', 2, [7]),
    ('Map_WQTQX4_RemoteButtonEvents', 2, [0x5A, 0xC3, 0x12, 0xF0]),
]
# Version 5: the output modes in bits 5 and 6, output 2's empty serial written as zeros; no
# remote controls (their bytes stay).
TQX4_500_EDITS = [
    ('Map_WQTQX4_CheckIn', 1, flag(True)),
    ('Map_WQTQX4_V2_00_PGM1Mode', 1, flag(True)),
    ('Map_WQTQX4_V2_00_PGM2Mode', 1, flag(False)),
    ('Map_WQTQX4_ZoneSerialNumber', 3, [45, 1]),
    ('Map_WQTQX4_PGMSerialNumber', 2, [0, 0]),
] + TQX4_OUTPUT8_EDITS

# The J833LX: the OLA833 line's edits with its own time format and message rows, the
# on-board output (a plain output: events, delay and time units), then wireless output 8
# (record 296 to 305, serial at 160 and 161), input 3's serial "002001", the receiver options
# (all four: 0x8E, written whole) and the remote-control option (written whole). Bytes 53
# and 63 to 70 keep the seed but for the timer the edits place at 53.
J833LX_SEED = {**mapped.OLA833_SEED, 346: 16}
J833LX_EDITS = [edit for edit in mapped.OLA833_EDITS
                if edit[0] not in ('Map_OLA_833_TimeFormat', 'Map_OLA_833_ZoneMessages', 'Map_OLA_833_UserMessages',
                                   'Map_OLA_833_AreaMessages', 'Map_OLA_833_DoorMessages',
                                   'Map_OLA_833_ExtraMessages')]
J833LX_EDITS.insert([e[0] for e in J833LX_EDITS].index('Map_OLA_833_ConfidentialModeTimer'),
                    ('Map_OLA_J833LX_TimeFormat', 1, flag(True)))
J833LX_EDITS += [
    ('Map_OLA_J833LX_ZoneMessages', 2, text('FRONT DOOR')),
    ('Map_OLA_J833LX_UserMessages', 999, text('LAST USER')),
    ('Map_OLA_J833LX_AreaMessages', 8, text('AREA 8')),
    ('Map_OLA_J833LX_DoorMessages', 32, text('BACK DOOR')),
    ('Map_OLA_J833LX_ExtraMessages', 396, text('EXTRA 396')),
    ('Map_OLA_J833LX_HalvionMessage', 1, text('ALARM CO')),
    ('Map_OLA_833_PGM_Activation_Event', 1, [5]),
    ('Map_OLA_833_PGM_Deactivation_Feature', 1, [0x12]),
    ('Map_OLA_833_PGM_Delay', 1, [30]),
    ('Map_OLA_833_PGM_Time_Units', 1, flag(True)),
    ('Map_J833LX_PGMActivationEvent', 8, [7]),
    ('Map_J833LX_PGMDeactivationSubEvent', 8, [0x21]),
    ('Map_J833LX_PGMDelay', 8, [45]),
    ('Map_J833LX_PGMBaseTime', 8, flag(True)),
    ('Map_J833LX_PGMIsTimed', 8, flag(True)),
    ('Map_J833LX_PGMSerialNumber', 8, [45, 1]),
    ('Map_J833LX_WirelessDeviceSN', 3, [1, 2]),
    ('Map_J833LX_WirelessReceiverOptions', 1, [0x8E]),
    ('Map_J833LX_RemoteControlOptions', 1, [0x01]),
]

# Per model: image size, seed overrides, edits in write order, where printable text begins
# (None: nowhere), whether the seed is a default file (else an image).
MODELS = {
    'TZQNRCV4': (256, RCV4_SEED, ZQNRCV4_EDITS, None, False),
    'TWQRCV4': (256, RCV4_SEED, WQRCV4_EDITS, None, False),
    'TWQTQX4_120': (2048, TQX4_SEED, TQX4_120_EDITS, None, False),
    'TWQTQX4_500': (2048, TQX4_SEED, TQX4_500_EDITS, None, False),
    'TJ833LX': (32768, J833LX_SEED, J833LX_EDITS, 768, True),
}


def main():
    for seed, (name, (size, overrides, edits, printable, as_default)) in enumerate(MODELS.items()):
        image = mapped.seeded(size, 1000 + seed, overrides, printable)
        golden = mapped.golden_of(image, edits)
        mapped.write_model_fixtures(name, image, golden, not as_default, as_default)


if __name__ == '__main__':
    main()
