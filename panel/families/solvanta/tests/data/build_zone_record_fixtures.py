#!/usr/bin/env python3
"""Writes the seed corpora of the zone-record fuzz target (tests/fuzz/solvanta_zone_records_fuzz.cpp)
from the record layouts of record types 0 (zones) and 1 (virtual inputs), and of the user-record
fuzz target (tests/fuzz/solvanta_user_records_fuzz.cpp) from those of record types 3 (users) and 4
(user groups), and of the door-record fuzz target (tests/fuzz/solvanta_door_records_fuzz.cpp) from
record type 5 (doors), and of the access-record fuzz target
(tests/fuzz/solvanta_access_records_fuzz.cpp) from record types 6 to 8, and of the output-record
fuzz target (tests/fuzz/solvanta_output_records_fuzz.cpp) from record types 2 (PGMs), 17 (report
codes) and 34 (macros): entries of record type, record number, group id (for zones and virtual inputs 255
for the module-GUID group 65537), length and the bytes."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "solvanta_zone_records_fuzz")
os.makedirs(here, exist_ok=True)


def entry(record_type, record, group, data):
    return bytes([record_type, record, group, len(data)]) + bytes(data)


seeds = {
    # A used zone on a module (serial, input, definition, area, options, label, codes, GUID),
    # a zone on serial FFFFFFFF, an area above 32, an input speed.
    "zones": entry(0, 5, 16, [0x03]) + entry(0, 5, 0, [0xA1, 0xB2, 0xC3, 0xD4, 0x07]) + entry(0, 5, 1, [4])
    + entry(0, 5, 2, [3]) + entry(0, 5, 3, [0x30, 0xC0]) + entry(0, 5, 12, list(b"Front door") + [0] * 22)
    + entry(0, 5, 6, [0x11, 0x12]) + entry(0, 5, 11, [0x21, 0x22]) + entry(0, 5, 255, list(range(16)))
    + entry(0, 9, 16, [0x01]) + entry(0, 9, 0, [0xFF] * 4 + [3]) + entry(0, 10, 2, [33])
    + entry(0, 3, 4, [0x2A]) + entry(0, 7, 5, [9, 9, 9]),
    # Virtual inputs: types, statuses, options, areas, codes and a label; a short group.
    "virtual_inputs": entry(1, 2, 12, [0x01]) + entry(1, 2, 0, [0x12, 0x34, 0x56, 0x78, 0x09])
    + entry(1, 2, 1, [0x06]) + entry(1, 2, 11, [0x06]) + entry(1, 2, 2, [0x44, 0x01])
    + entry(1, 2, 3, [0x01, 0x00, 0x00, 0x80]) + entry(1, 2, 4, [0x31, 0x32])
    + entry(1, 2, 10, list(b"Shutter") + [32] * 25) + entry(1, 64, 3, [0xFF]),
}

for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)

# Record type bit: 0 for users (3), 1 for user groups (4).
users_here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "solvanta_user_records_fuzz")
os.makedirs(users_here, exist_ok=True)
user_seeds = {
    # A used user: code, group 7, patterns, report codes, card selection, card A, remote B,
    # login pair, label, flags, access level, options, PC profile, names; an unused user.
    "users": entry(0, 5, 10, [0x03]) + entry(0, 5, 0, [0x1A, 0x2A, 0x3A]) + entry(0, 5, 1, [7])
    + entry(0, 5, 2, [1, 2]) + entry(0, 5, 3, [0x31, 0x32]) + entry(0, 5, 4, [0x30])
    + entry(0, 5, 5, [0, 12, 0xFF, 0xFF]) + entry(0, 5, 6, [0, 0, 5, 7])
    + entry(0, 5, 7, list(b"login") + [0] * 27) + entry(0, 5, 8, list(b"secret") + [0] * 26)
    + entry(0, 5, 9, list(b"Front desk") + [32] * 22) + entry(0, 5, 11, [3]) + entry(0, 5, 12, [0x03])
    + entry(0, 5, 13, [2]) + entry(0, 5, 14, list(b"Ann") + [32] * 13) + entry(0, 5, 15, list(b"Lee") + [32] * 13)
    + entry(0, 6, 10, [0x00]) + entry(0, 1, 0, [0xBB, 0xCC, 0xDD]),
    # User groups: options, access options, tolerance, code-entry schedule, areas, label, flags;
    # the master group with schedule 6; a blank label.
    "user_groups": entry(1, 7, 6, [0x03]) + entry(1, 7, 0, [0x0D, 1, 2, 3]) + entry(1, 7, 1, [0x18, 4, 5, 6])
    + entry(1, 7, 2, [9]) + entry(1, 7, 3, [4]) + entry(1, 7, 4, [0x01, 0, 0, 0x80])
    + entry(1, 7, 5, list(b"Guards") + [32] * 26) + entry(1, 1, 3, [5]) + entry(1, 9, 5, [32] * 32),
}

for name, data in user_seeds.items():
    with open(os.path.join(users_here, name), "wb") as f:
        f.write(data)

# Door records (record type 5; the first byte of an entry is not used, groups 253 to 255 are
# the program-side groups 65537 to 65539): a used active door with every kind of group, a
# door read active but not used, and groups of the wrong length.
doors_here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "solvanta_door_records_fuzz")
os.makedirs(doors_here, exist_ok=True)
guid = list(b"{11223344-5566-7788-99AA-BBCCDDEEFF01}")
door_seeds = {
    "doors": entry(5, 3, 34, [0x03]) + entry(5, 3, 0, [0x0A, 0x1B, 0x2C, 0x3D, 0x02])
    + entry(5, 3, 1, [0x08, 0x0C, 0x81, 0x86, 0x02]) + entry(5, 3, 2, [0x01, 0x2C, 0x00, 0xFF])
    + entry(5, 3, 3, [0x01, 0x00, 0x00, 0x80]) + entry(5, 3, 4, [0xFF]) + entry(5, 3, 12, [0xA5])
    + entry(5, 3, 18, [0xC5]) + entry(5, 3, 20, [0x12, 0xAB, 0x00, 0x00]) + entry(5, 3, 24, [7, 2, 3])
    + entry(5, 3, 32, list(b"Front door") + [0] * 22) + entry(5, 3, 36, [0x03])
    + entry(5, 3, 253, guid) + entry(5, 3, 254, list(b"Hall") + [32] * 28) + entry(5, 3, 255, [2])
    + entry(5, 9, 34, [0x02]) + entry(5, 64, 253, list(b"{not a guid}")) + entry(5, 0, 34, [0xFF]),
}
for name, data in door_seeds.items():
    with open(os.path.join(doors_here, name), "wb") as f:
        f.write(data)

# Schedule, holiday-group and access-level records (the type byte modulo 3: 0 access levels (6),
# 1 schedules (7), 2 holiday groups (8)): a used schedule with intervals A and B, label and
# flags, one with a start hour of 24; a holiday group with its months and label; a level with
# doors 2 and 5 on schedules 3 and 7, its flags and label; groups of the wrong length.
access_here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "solvanta_access_records_fuzz")
os.makedirs(access_here, exist_ok=True)
level_schedules = [255] * 16
level_schedules[1] = 3
level_schedules[4] = 7
access_seeds = {
    "schedules": entry(1, 5, 0, [0x08, 0x1E, 0x11, 0x00, 0x7E, 0x03]) + entry(1, 5, 1, [0x0D, 0x2D, 0x0E, 0, 0x41, 0])
    + entry(1, 5, 4, list(b"Office") + [32] * 26) + entry(1, 5, 5, [0x03]) + entry(1, 9, 0, [24, 0, 60, 99, 0xFF, 0xFF])
    + entry(1, 254, 5, [0xFF]) + entry(1, 0, 0, [1, 2, 3]),
    "holidays": entry(2, 3, 1, [0x01, 0x00, 0x00, 0x80]) + entry(2, 3, 11, [0x00, 0x04, 0x00, 0x00])
    + entry(2, 3, 12, list(b"Summer") + [32] * 26) + entry(2, 8, 0, [0xFF] * 4) + entry(2, 9, 0, [0xFF]),
    "access_levels": entry(0, 1, 0, [0x12] + [0] * 31) + entry(0, 1, 1, level_schedules) + entry(0, 1, 2, [255] * 16)
    + entry(0, 1, 17, [0x03]) + entry(0, 1, 18, list(b"Lobby") + [32] * 27) + entry(0, 62, 0, [0xFF] * 32)
    + entry(0, 62, 16, [1] * 16) + entry(0, 5, 0, [0x01]),
}
for name, data in access_seeds.items():
    with open(os.path.join(access_here, name), "wb") as f:
        f.write(data)

# PGM, report-code and macro records (the type byte modulo 3: 0 PGMs (2), 1 report codes (17),
# 2 macros (34)): a PGM on event group 65 with feature 7 (byte 1 also the range start's low
# byte), a deactivation on group 2 from 300 to 400, options 0x35, timer and pulse delay, label
# and used flag; a PGM on group 64 and one numbered 6; report-code groups of one and of two
# groups and the unused groups 5 and 7; macros with UIDs 1000 and 4465 and a 31-character
# label; groups of the wrong length.
outputs_here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "solvanta_output_records_fuzz")
os.makedirs(outputs_here, exist_ok=True)
output_seeds = {
    "pgms": entry(0, 2, 0, [0x41, 0x07, 0x00, 0x0A, 0x00]) + entry(0, 2, 1, [0x02, 0x2C, 0x01, 0x90, 0x01])
    + entry(0, 2, 2, [0x35]) + entry(0, 2, 3, [15, 200]) + entry(0, 2, 4, list(b"Gate") + [32] * 28)
    + entry(0, 2, 6, [0xFF]) + entry(0, 4, 0, [0x40, 0xFF, 0xFF, 0xFF, 0xFF]) + entry(0, 6, 0, [0x42, 1, 2, 3, 4])
    + entry(0, 1, 2, [0xFF, 0xFF]) + entry(0, 3, 5, [1, 2]),
    "report_codes": entry(1, 1, 0, list(range(16))) + entry(1, 1, 4, [0x44] * 16) + entry(1, 1, 5, [0x55] * 16)
    + entry(1, 1, 6, [0x66] * 16) + entry(1, 1, 7, [0x77] * 16) + entry(1, 1, 8, [0x88] * 16)
    + entry(1, 1, 9, [0x99] * 16) + entry(1, 1, 15, [0xFF] * 16) + entry(1, 1, 12, [0xC1] * 3)
    + entry(1, 2, 0, [0x01] * 16),
    "macros": entry(2, 1, 0, [0x03, 0xE8]) + entry(2, 1, 1, list(b"Lights off") + [0] * 22)
    + entry(2, 2, 0, [0x11, 0x71]) + entry(2, 2, 1, list(b"x" * 32)) + entry(2, 64, 0, [0xFF])
    + entry(2, 65, 0, [0x00, 0x01]) + entry(2, 0, 1, list(b"none")),
}
for name, data in output_seeds.items():
    with open(os.path.join(outputs_here, name), "wb") as f:
        f.write(data)
