#!/usr/bin/env python3
"""Writes module_records.txt: the bytes the Solvanta keypad, utility-key, module and
reader-on-access-module records must hold, built here from their record layouts (record types
9, 19, 21, 22 and 33), one case a line: a name and the group's bytes in hexadecimal; and the
seed corpus of the module-record fuzz target (tests/fuzz/solvanta_module_records_fuzz.cpp):
entries of a record-type index (0: 9, 1: 19, 2: 21, 3: 22, 4: 33), record number, group id
(255 for the pseudo group 65536), length and the bytes.

Record type 9 group 0 and record type 22 group 0: serial numbers as the character pairs 1-2,
3-4, 5-6, 7-8 of their text, each pair a hexadecimal byte, a missing pair 0. Record type 9
groups 2 and 3: the eight display (beep) options, bit 0 the first. Group 5: area a in bit
(a - 1) % 8 of byte (a - 1) // 8. Labels (record type 9 group 7, 19 group 0, 21 groups 1 and 2,
33 group 1): one character a byte, blank-padded to 32."""
import os

from record_layout import hex_pairs


def label(text, length=32):
    return list(text.encode("latin-1")) + [0x20] * (length - len(text))


def areas(numbers):
    data = [0] * 4
    for a in numbers:
        data[(a - 1) // 8] |= 1 << ((a - 1) % 8)
    return data


DISPLAY = ["DisplayCodeEntry", "DisplayExitDelay", "DisplayEntryDelay", "ConfidentialMode", "ExitConfidentialMode",
           "FutureUse", "HourFormat", "DateFormat"]
BEEP = ["Mute", "BeepOnExit", "ZoneClosureChime", "SystemTroubleTone", "CommErrorTone", "ModuleTroubleTone",
        "ZoneTroubleTone", "FutureUse"]

cases = {}
cases["keypad.serial.1A2B3C4D"] = hex_pairs("1A2B3C4D")
cases["keypad.serial.0a0b"] = hex_pairs("0a0b")
cases["keypad.serial.FFFFFFFF"] = hex_pairs("FFFFFFFF")
for bit, name in enumerate(DISPLAY):
    cases["keypad.display." + name] = [1 << bit]
cases["keypad.display.DisplayCodeEntry+HourFormat"] = [(1 << 0) | (1 << 6)]
for bit, name in enumerate(BEEP):
    cases["keypad.beep." + name] = [1 << bit]
cases["keypad.areas.1.9.32"] = areas([1, 9, 32])
cases["keypad.label.Lobby"] = label("Lobby")
cases["utility.label.Gate"] = label("Gate")
cases["module.label.Attic"] = label("Attic")
cases["module.location.Basement"] = label("Basement")
# Access module 3 on serial 0A1B2C3D with its four readers.
cases["reader.group.acm3"] = hex_pairs("0A1B2C3D") + hex_pairs("11111111") + hex_pairs("2222AAAA") \
    + hex_pairs("33333333") + hex_pairs("4444bbbb")

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "module_records.txt"), "w") as f:
    for name, data in cases.items():
        f.write(name + " " + " ".join("%02X" % b for b in data) + "\n")

TYPE_INDEX = {9: 0, 19: 1, 21: 2, 22: 3, 33: 4}


def entry(record_type, record, group, data):
    return bytes([TYPE_INDEX[record_type], record, 255 if group == 65536 else group, len(data)]) + bytes(data)


seeds = {
    # A used keypad with every group, one without a label, keypad 64.
    "keypads": entry(9, 5, 0, hex_pairs("1A2B3C4D")) + entry(9, 5, 1, [1]) + entry(9, 5, 2, [0x41])
    + entry(9, 5, 3, [0x81]) + entry(9, 5, 4, [3]) + entry(9, 5, 5, areas([1, 32])) + entry(9, 5, 6, [9])
    + entry(9, 5, 7, label("Lobby")) + entry(9, 5, 8, [1]) + entry(9, 64, 8, [0xFF]) + entry(9, 2, 0, [0x12]),
    # Utility keys: a used one with a label, a flag of 2, a short label.
    "utility_keys": entry(19, 3, 0, label("Gate")) + entry(19, 3, 65536, [1]) + entry(19, 4, 65536, [2])
    + entry(19, 255, 0, list(b"X")),
    # Module records with a serial twice, a label and location; a module label record; readers.
    "modules": entry(21, 1, 0, hex_pairs("0A1B2C3D") + [0] * 11) + entry(21, 1, 1, label("Attic"))
    + entry(21, 1, 2, label("Basement")) + entry(21, 2, 0, hex_pairs("0A1B2C3D") + [7] * 11)
    + entry(21, 9, 0, [0xFF]) + entry(33, 4, 1, label("Shed")),
    "readers": entry(22, 3, 0, hex_pairs("0A1B2C3D") + hex_pairs("11111111") + hex_pairs("2222AAAA")
                     + hex_pairs("33333333") + hex_pairs("4444BBBB")) + entry(22, 64, 0, [1, 2, 3]),
}
corpus = os.path.join(here, "solvanta_module_records_fuzz")
os.makedirs(corpus, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(corpus, name), "wb") as f:
        f.write(data)
