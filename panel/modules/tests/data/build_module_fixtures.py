#!/usr/bin/env python3
"""Assembles the wireless-module list fixtures byte by byte from the stored list layout.

The files are golden streams for tests/wq_modules_test.cpp and the seed corpus of
tests/fuzz/module_holders_fuzz.cpp, which loads any bytes as a wireless module list.

A stored list is the filer signature "TPF0", the list's class name, a list start, then per
item its class name and its object records, and a list end. An object record is the class
name, a list start, the published properties in order (the module's, then each class
level's; empty texts are left out) and a list end. A wireless module, repeater or siren
writes its record twice, a keypad three times.

Run from this folder: python3 build_module_fixtures.py
"""
import os
import struct

SIGNATURE = b"TPF0"
LIST_BEGIN = b"\x01"
LIST_END = b"\x00"
ZERO_GUID = "{00000000-0000-0000-0000-000000000000}"


def text(t):  # vaString
    b = t.encode("ascii")
    return bytes([0x06, len(b)]) + b


def name(n):  # property name: length and characters, no tag
    b = n.encode("ascii")
    return bytes([len(b)]) + b


def integer(v):
    if -128 <= v <= 127:
        return bytes([0x02]) + struct.pack("<b", v)
    if -32768 <= v <= 32767:
        return bytes([0x03]) + struct.pack("<h", v)
    return bytes([0x04]) + struct.pack("<i", v)


def boolean(v):
    return bytes([0x09 if v else 0x08])


def props(pairs):
    return b"".join(name(n) + v for n, v in pairs if v is not None)


def label_value(label):
    return text(label) if label else None


def module_part(label):
    # BusAddr, Description, Location, FamilyType, ModuleName and SerialNo are empty.
    return [("ModuleNo", integer(0)), ("ModuleLabel", label_value(label)), ("Version", integer(0)),
            ("Revision", integer(0)), ("Build", integer(0)), ("ModuleInputCount", integer(0))]


def wireless_part(module_id, used, signal, offline, guid):
    return [("WQModuleID", integer(module_id)), ("Used", boolean(used)),
            ("WirelessSignalStrength", integer(signal)), ("IsOfflineModule", boolean(offline)),
            ("ModuleStrGUID", text(guid))]


def record(class_name, pairs):
    return text(class_name) + LIST_BEGIN + props(pairs) + LIST_END


def item(class_name, pairs, times):
    return text(class_name) + record(class_name, pairs) * times


def keypad(module_id, label, supervision, signal, guid):
    pairs = (module_part(label) + wireless_part(module_id, guid != ZERO_GUID, signal, False, guid)
             + [("NbrHoldQ", integer(4)), ("KeypadLabel", label_value(label)), ("Supervision", boolean(supervision))])
    return item("TWQWirelessKeypad", pairs, 3)


def repeater(module_id, label, supervision, counts=(32, 8, 16), class_name="TWQWirelessRepeater"):
    zones, keypads, pgms = counts
    pairs = (module_part(label) + wireless_part(module_id, False, 0, False, ZERO_GUID)
             + [("NbrZones", integer(zones)), ("NbrKeypad", integer(keypads)), ("NbrPGM", integer(pgms)),
                ("RepeaterLabel", label_value(label)), ("RepeaterSupervision", boolean(supervision))])
    return item(class_name, pairs, 2)


def siren(module_id, label, supervision, offline):
    pairs = (module_part(label) + wireless_part(module_id, False, 0, offline, ZERO_GUID)
             + [("SirenLabel", label_value(label)), ("SirenSupervision", boolean(supervision))])
    return item("TWQWirelessSiren", pairs, 2)


def wq_module(module_id):
    # A plain WQ module: one record, no wireless part.
    pairs = module_part("") + [("WQModuleID", integer(module_id)), ("Used", boolean(False))]
    return item("TWQModule", pairs, 1)


def wireless_list(items, list_class="TWQWirelessModuleList"):
    return SIGNATURE + text(list_class) + LIST_BEGIN + b"".join(items) + LIST_END


KEYPAD_GUID = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}"

FIXTURES = {
    # A keypad (hold-Q zones are not published: the panel's own records carry them), a
    # repeater and a siren, as the list saves them.
    "wireless_list.bin": wireless_list([
        keypad(1, "Hall", True, 7, KEYPAD_GUID),
        repeater(2, "Garage", True),
        siren(3, "Yard", False, True),
    ]),
    # A WQ1550 repeater with its own counts.
    "wq1550_repeater.bin": wireless_list([repeater(1, "", True, (64, 4, 8), "TWQ1550WirelessRepeater")]),
    # Flag counts far beyond any repeater (the largest count reads back as 4294967295): the
    # counts load without the flags being made.
    "repeater_huge_counts.bin": wireless_list([repeater(1, "", True, (-1, 0x7FFFFFFF, 100000))]),
    # A registered class that is no wireless module stops the load after the keypad.
    "wireless_list_foreign.bin": wireless_list([
        keypad(1, "Hall", True, 7, KEYPAD_GUID),
        wq_module(2),
        siren(3, "Yard", False, True),
    ]),
    # A name nothing registers stops the load likewise.
    "wireless_list_unregistered.bin": wireless_list([keypad(1, "", False, 0, ZERO_GUID), text("TNoSuchModule")]),
    # Another list's class name: the list stays empty.
    "wireless_list_wrong_list.bin": wireless_list([siren(1, "Yard", True, False)], "TDoorGroupList"),
}
FIXTURES["wireless_list_cut.bin"] = FIXTURES["wireless_list.bin"][:-40]


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "module_holders_fuzz")
    os.makedirs(folder, exist_ok=True)
    for file_name, data in FIXTURES.items():
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
