#!/usr/bin/env python3
"""Writes the seed corpus of the record fuzz target (tests/fuzz/wq1550_records_fuzz.cpp) from the
record layouts: entries of record-type selector (0 zone, 1 misc GPRS, 2 panel status, 3 HoldQ
path, 4 installer, 5 area, 6 module lists, 7 door bell, 8 zone definition template, 9 PGM,
10 user, 11 keypad, 12 keypad supervision, 13 repeater, 14 repeater supervision, 15 siren,
16 siren supervision),
record number, group id, length and the bytes."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wq1550_records_fuzz")
os.makedirs(here, exist_ok=True)


def entry(selector, record, group, data):
    return bytes([selector, record, group, len(data)]) + bytes(data)


seeds = {
    # Option groups (group 1, nine bytes), general options D (group 9), byte options.
    "system_options": entry(2, 1, 1, [0x41, 0xA1, 0xAA, 0xBF, 0x3A, 0x49, 0xEB, 0xBD, 0xA6])
    + entry(2, 1, 9, [0x41]) + entry(2, 1, 8, [10, 5, 30, 4, 2]) + entry(2, 1, 6, [3] + [0] * 10),
    # Timings (groups 2 to 4), an hour that does not exist.
    "timings": entry(2, 1, 2, list(range(11, 21))) + entry(2, 1, 3, [21, 22])
    + entry(2, 1, 4, [23, 24, 25, 26, 27, 7, 28, 25, 61]),
    # Area options 0x95, timers, a label; zone areas 0 and 3; HoldQ path; installer; GSM.
    "areas": entry(5, 1, 0, [0x95]) + entry(5, 2, 1, [5, 10, 15, 25, 30]) + entry(5, 1, 2, list(b"Area One"))
    + entry(0, 1, 0, [0, 0, 0, 0, 0, 0]) + entry(0, 2, 0, [0, 0, 0, 3, 0, 0]) + entry(3, 1, 0, [1, 2, 3, 4])
    + entry(4, 1, 0, [7]) + entry(4, 1, 1, [0x12, 0xA4, 0, 0]) + entry(1, 1, 14, [7, 0]),
    # Zones (serial, template definition, report-only options; a keyswitch zone; a report
    # code), a template, a door bell, a PGM and a PGM group cut short.
    "zones_door_bells_pgms": entry(0, 3, 0, [0x12, 0x07, 35, 1, 0x18, 0]) + entry(0, 5, 0, [0, 0, 25, 1, 0x13, 0])
    + entry(0, 3, 2, [0x1F]) + entry(0, 3, 6, [77]) + entry(8, 3, 0, [10, 11, 12, 13])
    + entry(7, 2, 0, [17, 4, 0, 0, 0, 9]) + entry(7, 2, 1, list(b"Front door"))
    + entry(9, 3, 0, [5, 0, 0x03, 0x06, 5, 1, 2, 0, 0, 0, 0, 0, 0, 0x81, 0x80, 0, 0, 1, 7, 2, 7, 8, 3, 2, 15, 40])
    + entry(9, 4, 0, [0, 0, 0x2C]),
    # Users (remote, label, report codes, code and options, login pair), the maintenance code
    # and login pair, a code whose nibbles read long, and a keypad, repeater and siren.
    "users_remotes_wireless": entry(10, 1, 0, [200, 12, 0x12, 0x3D, 0x40, 0xCF, 0x01, 3])
    + entry(10, 1, 1, list(b"Boss")) + entry(10, 1, 2, [0x31]) + entry(10, 1, 3, [0x3A])
    + entry(10, 1, 4, [0x12, 0xA4, 0x56, 0x81]) + entry(10, 1, 5, list(b"ADMIN") + [32] * 11 + list(b"PASS1"))
    + entry(10, 2, 4, [0xBB, 0xBB, 0xBB, 0xFF]) + entry(10, 3, 0, [0, 0, 0, 0x0C, 0, 0, 0, 0])
    + entry(4, 1, 2, [0x44, 0x55, 0x66, 0]) + entry(4, 1, 4, list(b"MAINT"))
    + entry(11, 1, 0, [200, 12, 55, 1, 2, 3]) + entry(11, 1, 1, list(b"Hall")) + entry(12, 1, 0, [0x0C])
    + entry(3, 2, 0, [3, 7, 0, 64]) + entry(13, 2, 0, [45, 123, 0x21, 2, 0, 0, 0, 0, 0, 0, 8, 0x80, 0x5A, 77])
    + entry(14, 1, 0, [2]) + entry(15, 1, 0, [44, 0, 9, 66]) + entry(15, 2, 0, [1]) + entry(16, 1, 0, [3]),
    # Short groups and a module list that is not a stream.
    "short_groups": entry(2, 1, 1, [0xFF]) + entry(3, 1, 0, [9]) + entry(6, 1, 0, [0x54, 0x50, 0x46]),
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
