#!/usr/bin/env python3
"""Builds the fixtures of the touch keypads and the PGM expanders from their field layouts
(not from the program's writer), beside the keypads' in the same folders and forms:

  mapped_modules/<Class>.dft      the touch keypads' default file, holding a seeded image
  mapped_modules/<Class>.image    the expanders' seeded image (they have no default file)
  mapped_modules/<Class>.golden   that image after the model's edits, each placed by the
                                  keypads' map-string writer (build_mapped_module_fixtures.py)
  mapped_modules_fuzz/<k>_<Class>.bin
                                  the fuzz seeds (k: the class's place in FUZZ_CLASSES)

    python3 build_touch_expander_fixtures.py

The tests make each edit through the setters, update the module and compare its file image
with the golden byte for byte. Seeds keep every field the models read and write back as it
was (times valid, the end-of-line byte one of the three codes, chime days without bit 7).
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('mapped', os.path.join(HERE, 'build_mapped_module_fixtures.py'))
mapped = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mapped)

FLAG = mapped.flag

# The map strings the edits go through: byte count, stride, address, mask.
MAPS = {
    'Map_GZ3_PartitionsEnabled': '001 001 0176 255',
    'Map_GZ3_DisplayCodeEntry': '001 001 0180 001',
    'Map_GZ3_DisplayExitDelay': '001 001 0180 002',
    'Map_GZ3_ConfidentialMode': '001 001 0180 008',
    'Map_GZ3_ExitConfidentialModeType': '001 001 0180 016',
    'Map_GZ3_DisplayType': '001 001 0180 064',
    'Map_GZ3_KeypadTamper': '001 001 0180 128',
    'Map_GZ3_SystemAndClockLoss': '001 001 0181 001',
    'Map_GZ3_ZoneTroubleWarning': '001 001 0181 008',
    'Map_GZ3_EOL': '001 001 0183 255',
    'Map_GZ3_TemperatureReaderSerialNo': '004 001 0198 255',
    'Map_GZ3_TimeFormat': '001 001 0147 001',
    'Map_GZ3_DateFormat': '001 001 0147 254',
    'Map_GZ3_Volume': '001 001 0144 255',
    'Map_GZ3_NeedCodeToViewPlan': '001 001 0148 001',
    'Map_GZ3_DisplayDate': '001 001 0148 008',
    'Map_GZ3_TemperatureFormat': '001 001 0148 016',
    'Map_GZ3_EnableValidCode': '001 001 0148 128',
    'Map_GZ3_DimDelay': '002 001 0153 255',
    'Map_GZ3_ControlDevicesPermission': '001 001 0064 015',
    'Map_GZ3_ZoneChimingPermission': '001 001 0064 240',
    'Map_GZ3_ThemesPermission': '001 001 0066 240',
    'Map_GZ3_FloorPlanPermission': '001 001 0067 240',
    'Map_GZ3_ChimmingZones': '001 001 0080 255',
    'Map_GZ3_Chime1StartTime': '002 001 0128 255',
    'Map_GZ3_Chime1StopTime': '002 001 0130 255',
    'Map_GZ3_Chime1Days': '001 001 0132 255',
    'Map_GZ3_Chime2StartTime': '002 001 0133 255',
    'Map_GZ3_Chime2StopTime': '002 001 0135 255',
    'Map_GZ3_Chime2Days': '001 001 0137 255',
    'Map_GZ3_ChimeOptionEnablePeriod2': '001 001 0138 004',
    # The expanders: output n at occurrence n.
    'Map_OBLPGM3_PGM_Delay': '001 016 0040 255',
    'Map_OBLPGM3_PGM_DeactivationMode': '001 016 0041 001',
    'Map_OBLPGM3_PGM_Time_Units': '001 016 0041 002',
    'Map_OBLPGM3_PGM_Timed': '001 016 0041 004',
    'Map_OBLPGM3_PGM_Normallyclosed': '001 016 0041 008',
    'Map_OBLPGM3_PGM_ReloadTimer': '001 016 0041 016',
    'Map_OBLPGM3_PGM_FollowTimerOrSchedule': '001 016 0041 032',
    'Map_OBLPGM3_PGM_OutputType': '001 016 0042 255',
    'Map_OBLPGM3_PGM_Schedule_Period_A_Start': '002 016 0384 255',
    'Map_OBLPGM3_PGM_Schedule_Period_A_End': '002 016 0386 255',
    'Map_OBLPGM3_PGM_Schedule_Period_A_Day': '001 016 0388 255',
    'Map_OBLPGM3_PGM_Schedule_Period_B_Start': '002 016 0389 255',
    'Map_OBLPGM3_PGM_Schedule_Period_B_End': '002 016 0391 255',
    'Map_OBLPGM3_PGM_Schedule_Period_B_Day': '001 016 0393 255',
    'Map_OBLPGM3_PGM_ActivationEventOrAnd1And2': '001 001 0448 001',
    'Map_OBLPGM3_PGM_DeactivationEventOrAnd1And2': '001 001 0448 016',
    'Map_OBLPGM3_PGM_DeactivationEventOrAnd2And3': '001 001 0448 032',
}
EVENT_FIELDS = ['Activation_Event', 'Activation_Feature', 'Activation_Start', 'Activation_End',
                'Deactivation_Event', 'Deactivation_Feature', 'Deactivation_Start', 'Deactivation_End']
for k, field in enumerate(EVENT_FIELDS):
    MAPS['Map_OBLPGM3_PGM_' + field] = '001 016 %04d 255' % (32 + k)
    for pair in (2, 3, 4):
        MAPS['Map_OBLPGM3_PGM_%s%d' % (field, pair)] = '001 032 %04d 255' % (256 + 8 * (pair - 2) + k)


def minutes(hour, minute):
    m = hour * 60 + minute
    return [m & 0xFF, m >> 8]


# The touch keypad: valid chime times and days without bit 7, an end-of-line code.
GZ_SEED = {128: 0x2C, 129: 0x01, 130: 0xE8, 131: 0x03, 132: 0x3E, 133: 0x3C, 134: 0, 135: 0x78, 136: 0,
           137: 0x41, 183: 16}
# Partition 1 on and 8 off; options of bytes 180, 181 and 148; EOL on; AM/PM with the
# year-month-day date; four permission nibbles; chime zones 1 and 192; both schedules (the
# holiday given to schedule 1 is dropped); dim delay 1000; the reader serial "1A".
GZ_EDITS = [
    ('Map_GZ3_PartitionsEnabled', 1, ('bit', 0, True)),
    ('Map_GZ3_PartitionsEnabled', 1, ('bit', 7, False)),
    ('Map_GZ3_DisplayCodeEntry', 1, FLAG(True)),
    ('Map_GZ3_DisplayExitDelay', 1, FLAG(False)),
    ('Map_GZ3_KeypadTamper', 1, FLAG(False)),
    ('Map_GZ3_DisplayType', 1, FLAG(True)),
    ('Map_GZ3_ConfidentialMode', 1, FLAG(True)),
    ('Map_GZ3_ExitConfidentialModeType', 1, FLAG(True)),
    ('Map_GZ3_SystemAndClockLoss', 1, FLAG(True)),
    ('Map_GZ3_ZoneTroubleWarning', 1, FLAG(False)),
    ('Map_GZ3_TemperatureReaderSerialNo', 1, [0x00, 0x1A, 0x00, 0x00]),
    ('Map_GZ3_TimeFormat', 1, [1]),
    ('Map_GZ3_DateFormat', 1, [2 << 1]),
    ('Map_GZ3_EOL', 1, [32]),
    ('Map_GZ3_ChimmingZones', 1, ('bit', 0, True)),
    ('Map_GZ3_ChimmingZones', 24, ('bit', 7, True)),
    ('Map_GZ3_NeedCodeToViewPlan', 1, FLAG(True)),
    ('Map_GZ3_DisplayDate', 1, FLAG(False)),
    ('Map_GZ3_EnableValidCode', 1, FLAG(True)),
    ('Map_GZ3_TemperatureFormat', 1, FLAG(True)),
    ('Map_GZ3_ChimeOptionEnablePeriod2', 1, FLAG(True)),
    ('Map_GZ3_Chime1StartTime', 1, minutes(7, 30)),
    ('Map_GZ3_Chime1StopTime', 1, minutes(22, 5)),
    ('Map_GZ3_Chime1Days', 1, [0x41]),
    ('Map_GZ3_Chime2StartTime', 1, minutes(6, 15)),
    ('Map_GZ3_Chime2StopTime', 1, minutes(18, 45)),
    ('Map_GZ3_Chime2Days', 1, [0x7F]),
    ('Map_GZ3_DimDelay', 1, [0xE8, 0x03]),
    ('Map_GZ3_Volume', 1, [9]),
    ('Map_GZ3_ControlDevicesPermission', 1, [2]),
    ('Map_GZ3_ZoneChimingPermission', 1, [1 << 4]),
    ('Map_GZ3_ThemesPermission', 1, [0]),
    ('Map_GZ3_FloorPlanPermission', 1, [2 << 4]),
]


def event_values(n, pair):
    """Output n's event pair: activation event, feature, start, end, then the deactivation's."""
    return [10 * pair + n, 0x10 + n, 0x20 + pair, 0x30 + n, 0x40 + pair, 0x50 + n, 0x60 + pair, 0x70 + n]


def expander_edits(pairs):
    edits = []
    for n in (1, 2, 3, 4):
        for pair in range(1, pairs + 1):
            values = event_values(n, pair)
            if n == 2 and pair == 1:
                # Output 2's first deactivation event is disabled: written as zeros.
                values = values[:4] + [0, 0, 0, 0]
            for k, field in enumerate(EVENT_FIELDS):
                key = 'Map_OBLPGM3_PGM_' + field + ('' if pair == 1 else str(pair))
                edits.append((key, n, [values[k]]))
        edits += [
            ('Map_OBLPGM3_PGM_Delay', n, [30 + n]),
            ('Map_OBLPGM3_PGM_Time_Units', n, FLAG(n % 2 == 1)),
            ('Map_OBLPGM3_PGM_Timed', n, FLAG(True)),
            ('Map_OBLPGM3_PGM_Normallyclosed', n, FLAG(False)),
            ('Map_OBLPGM3_PGM_DeactivationMode', n, FLAG(True)),
            ('Map_OBLPGM3_PGM_ReloadTimer', n, FLAG(n == 4)),
            ('Map_OBLPGM3_PGM_OutputType', n, [n]),
        ]
    return edits


# Outputs 1 and 3 get both periods (A: 07:30 to 18:05 on weekdays; B: 21:00 to 23:59 on Sunday
# and the holiday); output 3 follows its schedule and links activation 1 with 2 and
# deactivation 2 with 3 by AND, deactivation 1 with 2 by OR.
V5_1_EDITS = expander_edits(4) + [
    edit for n in (1, 3) for edit in [
        ('Map_OBLPGM3_PGM_Schedule_Period_A_Start', n, [7, 30]),
        ('Map_OBLPGM3_PGM_Schedule_Period_A_End', n, [18, 5]),
        ('Map_OBLPGM3_PGM_Schedule_Period_A_Day', n, [0x3E]),
        ('Map_OBLPGM3_PGM_Schedule_Period_B_Start', n, [21, 0]),
        ('Map_OBLPGM3_PGM_Schedule_Period_B_End', n, [23, 59]),
        ('Map_OBLPGM3_PGM_Schedule_Period_B_Day', n, [0x81]),
    ]] + [
    ('Map_OBLPGM3_PGM_FollowTimerOrSchedule', 3, FLAG(True)),
    ('Map_OBLPGM3_PGM_ActivationEventOrAnd1And2', 3, FLAG(True)),
    ('Map_OBLPGM3_PGM_DeactivationEventOrAnd1And2', 3, FLAG(False)),
    ('Map_OBLPGM3_PGM_DeactivationEventOrAnd2And3', 3, FLAG(True)),
]
# Valid schedule times for every output (hour, minute pairs at +0, +2, +5, +7 of its block).
V5_1_SEED = {384 + 16 * (n - 1) + at + i: value for n in (1, 2, 3, 4) for at in (0, 2, 5, 7)
             for i, value in enumerate([n + at, 5 * at])}

MODELS = {
    'TGZ58': (32768, GZ_SEED, GZ_EDITS),
    'TGZ41': (32768, GZ_SEED, GZ_EDITS),
    'TOBL4_PGM3_PXD57': (256, {}, expander_edits(1)),
    'TOBL4_PGM3_PXD57_V5_1': (464, V5_1_SEED, V5_1_EDITS),
}
# The expanders have no default file.
IMAGE_ONLY = {'TOBL4_PGM3_PXD57', 'TOBL4_PGM3_PXD57_V5_1'}


def main():
    mapped.MAPS.update(MAPS)
    for seed, (name, (size, overrides, edits)) in enumerate(MODELS.items()):
        image = mapped.seeded(size, 2000 + seed, overrides)
        golden = mapped.golden_of(image, edits)
        mapped.write_model_fixtures(name, image, golden, name in IMAGE_ONLY, name not in IMAGE_ONLY)

if __name__ == '__main__':
    main()
