#!/usr/bin/env python3
"""Writes reporting_records.txt: the bytes the Solvanta phone-number, reporting-account and
system-options records must hold, built here from their record layouts (record types 11, 12
and 14), one case a line: a name and the group's bytes in hexadecimal.

Record type 11 group 0: up to 32 phone digits, two a byte, the first in the high half; the
digit code is "0" or a blank 0, "1".."9" 1..9, "*" 11, "#" 12, "T" 13, "W" 14, "P" 15.
Record type 12 group 0 (and the IP accounts' records 33 to 64): character pairs 1-2, 3-4, 5-6,
7-8 of the account number as hexadecimal bytes, a missing pair 0.
Record type 14 group 0: one byte per option group (bit 0 the least significant); group 8 the
panel ID and PC password as four bytes each; group 9 the event calls (value less 1, 255 kept);
group 17 two little-endian 32-bit floats."""
import os

from record_layout import hex_pairs
import struct

PHONE_CODES = {" ": 0, "0": 0, "*": 11, "#": 12, "T": 13, "W": 14, "P": 15}
PHONE_CODES.update({str(d): d for d in range(1, 10)})


def phone_digits(text):
    data = [0] * 16
    for i, ch in enumerate(text):
        code = PHONE_CODES[ch.upper()]
        data[i // 2] |= code << 4 if i % 2 == 0 else code
    return data


cases = {}
cases["phone.5551T#"] = phone_digits("5551T#")
cases["phone.W"] = phone_digits("W")
cases["phone.5550"] = phone_digits("5550")
cases["phone.32digits"] = phone_digits("0123456789*#TWP0" * 2)
cases["account.12AB"] = hex_pairs("12AB")
cases["account.1234"] = hex_pairs("1234")
cases["account.5"] = [0x05, 0, 0, 0]

# Group 0 of record type 14: each option alone, by group and bit.
OPTION_BITS = {
    "hardware": ["BatteryChargeCurrent", "ACFailNotDisplayed", "PowerSavingMode", "IPTroubleNotDisplayed", None,
                 "NoBellCutOff", "BellLimitProcess", "CombusSpeed"],
    "zone1": ["PGM1Is2WireSmoke", None, "ATZ", "SerialParallelATZ"],
    "zone2": [None, None, "TamperOnBypassedZone", None, None, None, "SupervisionOnBypassedZone"],
    "arminhibit": ["ArmInhibitAC", "ArmInhibitBattery", "ArmInhibitBell", "ArmInhibitAuxiliary", "ArmInhibitTLM",
                   "ArmInhibitModules", "ArmInhibitZoneTamper", "ArmInhibitZoneSupervision"],
    "user": ["MultipleAction", None, None, "Shabbath", "HideBypassStatus", "TroubleLatchDisplay"],
    "access": ["AccessEnabled", "LogREX", "LogDLORestore", "LogDFORestore", "AlarmOnDLO", "AlarmOnDFO",
               "AccessArmingNoExit", "UserAccessClockLoss"],
    "phoneline1": [None, None, "ToneDialing", "PulseRatio", "BusyToneDetection", "SwitchToPulse", "AlternateDialing",
                   "DialToneDelay"],
    "reporting1": ["ReportingEnabled", None, "DayMatchingTestReport", "ArmDisarmTestReport", "FTCAlarm",
                   "ReportingKeypadSounder", "ReportZoneRestore", "PreventReportInMaintenance"],
    "pcmodem": ["CallBack", "AutoEventBuffer", "ZoneStatusOnUSB"],
    "event": ["SaveLabel", "SavePGM", "SaveAux"],
}
for group, bits in OPTION_BITS.items():
    for bit, name in enumerate(bits):
        if name:
            cases["option.%s.%s" % (group, name)] = [1 << bit]

# The two-bit fields: the TLM option as a number; the recognition pairs, where bit 0 alone is
# "follow zone alarm type" and bit 1 alone "trouble only"; the code length.
for value, name in enumerate(["tlmDisabled", "tlmTroubleOnly", "tlmAlarmWhenArmed", "tlmAlarmAlways"]):
    cases["option.phoneline1." + name] = [value]
PAIRS = {"Disable": 0, "DisarmedtroubleOnlyArmedFollowZoneAlarmType": 1, "DisarmedTroubleOnlyArmedTroubleOnly": 2,
         "DisarmedAudibleAlarmArmedFollowZoneAlarmType": 3}
for name, code in PAIRS.items():
    cases["option.zone2.tamper." + name] = [code]
    cases["option.zone2.supervision." + name] = [code << 4]
cases["option.user.ucl4Digits"] = [0]
cases["option.user.ucl6Digits"] = [1 << 2]
cases["option.user.uclFlexible"] = [1 << 1]

# Group 8: panel ID, then PC password.
cases["setting.5A2B.1234"] = hex_pairs("5A2B") + hex_pairs("1234")
cases["setting.5A20.0"] = hex_pairs("5A20") + [0, 0, 0, 0]
# Group 9: event calls 1, 0 and 255 with bytes 2-4 carried through (0x11 0x22 0x33).
for value in (1, 0, 255, 17):
    stored = 255 if value == 255 else (value - 1) & 0xFF
    cases["eventcall.%d" % value] = [stored, stored, 0x11, 0x22, 0x33]
# Group 17: latitude 45.5, longitude -73.25.
cases["position.45.5.-73.25"] = list(struct.pack("<ff", 45.5, -73.25))
# Group 12: a label of 33 characters keeps its first 32.
cases["label.long"] = list(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345")
cases["label.Lobby"] = list(b"Lobby" + b" " * 27)

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "reporting_records.txt"), "w") as f:
    for name, data in cases.items():
        f.write("%s %s\n" % (name, " ".join("%02X" % b for b in data)))


# The seed corpus of the reporting-record fuzz target (tests/fuzz/solvanta_reporting_records_fuzz.cpp):
# entries of a type byte (11, 12 or 14 by its value modulo 3), record number, group id, length
# and the bytes.
def entry(type_byte, record, group, data):
    return bytes([type_byte, record, group, len(data)]) + bytes(data)


PHONE, ACCOUNT, OPTIONS = 0, 1, 2
seeds = {
    # A used dialer number with its digits, format, label and length; a voice number whose
    # length runs past its digits; a digit code of 10.
    "phones": entry(PHONE, 1, 0, phone_digits("5551T#")) + entry(PHONE, 1, 1, [5])
    + entry(PHONE, 1, 2, list(b"Office") + [32] * 26) + entry(PHONE, 1, 3, [3]) + entry(PHONE, 1, 4, [6])
    + entry(PHONE, 7, 0, [0xAA] * 16) + entry(PHONE, 7, 4, [40]) + entry(PHONE, 69, 3, [0xFF]),
    # A telephone account and IP accounts 1 and 9 (records 33 and 41), active without used.
    "accounts": entry(ACCOUNT, 2, 0, hex_pairs("1234")) + entry(ACCOUNT, 2, 2, [1])
    + entry(ACCOUNT, 33, 0, hex_pairs("12AB")) + entry(ACCOUNT, 33, 1, list(b"Main") + [0] * 28)
    + entry(ACCOUNT, 33, 2, [2]) + entry(ACCOUNT, 41, 2, [3]),
    # Every option byte set, an impossible test-report time, the ID and password, the event
    # calls, a label and a position; a short group.
    "options": entry(OPTIONS, 1, 0, [0xFF] * 13) + entry(OPTIONS, 1, 3, [1, 24, 60])
    + entry(OPTIONS, 1, 8, hex_pairs("5A20") + hex_pairs("1234")) + entry(OPTIONS, 1, 9, [0, 255, 1, 2, 3])
    + entry(OPTIONS, 1, 12, list(b"Lobby") + [32] * 27) + entry(OPTIONS, 1, 17, list(struct.pack("<ff", 1, 2)))
    + entry(OPTIONS, 1, 5, [1]),
}
seed_dir = os.path.join(here, "solvanta_reporting_records_fuzz")
os.makedirs(seed_dir, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(seed_dir, name), "wb") as f:
        f.write(data)
