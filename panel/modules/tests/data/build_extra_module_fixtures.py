#!/usr/bin/env python3
"""Writes the extension-module image fixtures byte by byte from the modules' image layouts.

Each image is placed by its own row table below (offset, stride and mask of every setting),
not by the program's writers. The tests of tests/extra_modules_test.cpp fill a module from
each image and compare the settings with the values written here.

Files (in extra_modules/):
  dvacs.bin           KRN6-DVACS, 1024 bytes
  vb53.bin            MD-VB53, 256 bytes, four outputs of 15 bytes from 32
  vb42.bin            KRN6-VB42, 256 bytes, one output (offset 22 is not mapped)
  nod3d.bin           NOD3D, 2047 bytes
  obl4pqn4_cbus.bin   OBL4PQN4 image bytes 24870 to 25299: application numbers, C-Bus
                      entries (30 x 8 from 24880), report options and entry messages
                      (25130 to 25132), virtual inputs (16 x 7 from 25180)
  obl4pqn4_v100.bin   OBL4-PQN4 firmware 1.00, 32768 bytes: options, zone flags, triggers,
                      the on-board output, tamper, C-Bus applications, Latin labels
  obl4pqn4_v110.bin   OBL4-PQN4 firmware 1.10, 32768 bytes: the same options and labels, a
                      label in Hebrew letters (display order), the 1.10 applications, the
                      affected partition and the report options; no on-board output
  lqn3_v100.bin       KRN-LQN3 firmware 1.00, 256 bytes
  lqn3_v110.bin       KRN-LQN3 firmware 1.10, 256 bytes, with mute schedules
  lqn3_erased_code.bin  lqn3_v110.bin with the access code erased (FF FF FF)

The same images, each behind the byte that picks its module (0 DVACS, 1 MD-VB53,
2 KRN6-VB42, 3 NOD3D, 4 the C-Bus region, 5 OBL4-PQN4 1.00, 6 OBL4-PQN4 1.10,
7 KRN-LQN3 1.00, 8 KRN-LQN3 1.10), seed tests/fuzz/extra_modules_fuzz.cpp
(extra_modules_fuzz/).

Run from this folder: python3 build_extra_module_fixtures.py
"""
import os

OUT = "extra_modules"
FUZZ = "extra_modules_fuzz"


def put(image, offset, value, mask=0xFF):
    image[offset] = (image[offset] & ~mask & 0xFF) | (value & mask)


def dvacs():
    img = bytearray(1024)
    put(img, 16, 0xA5)            # partitions 1, 3, 6, 8
    put(img, 17, 0x42)            # IDCode
    put(img, 18, 3)               # crCallBoth
    # bit 0 tamper, 1 alarm restore, 2 tamper restore, 3 arm/disarm, 4 special,
    # 5 trouble restore; bits 6 and 7 are not the module's
    put(img, 19, 0b11010101)
    return img


# Output rows of the power supplies: field -> (offset of item 1, stride, mask)
VB53_PGM = {
    "act_event": (32, 15, 255), "act_feature": (33, 15, 255), "act_start": (34, 15, 255), "act_end": (35, 15, 255),
    "deact_event": (36, 15, 255), "deact_feature": (37, 15, 255), "deact_start": (38, 15, 255),
    "deact_end": (39, 15, 255), "delay": (40, 15, 255), "flags": (41, 15, 255),
}
VB42_PGM = {
    "act_event": (19, 1, 255), "act_feature": (20, 15, 255), "act_start": (21, 1, 255), "act_end": (23, 1, 255),
    "deact_event": (24, 1, 255), "deact_feature": (25, 1, 255), "deact_start": (26, 1, 255),
    "deact_end": (27, 1, 255), "delay": (18, 1, 255),
}
TIMED, MINUTES, NORMALLY_CLOSED = 4, 8, 16

VB53_OUTPUTS = [
    # act (event, feature, start, end), deact (...), delay, flag byte
    ((10, 2, 3, 4), (11, 5, 6, 7), 20, TIMED | MINUTES | NORMALLY_CLOSED | 0x81),
    ((0, 0, 0, 0), (12, 0, 0, 1), 0, 0),
    ((13, 200, 250, 255), (0, 0, 0, 0), 70, MINUTES),
    ((14, 1, 1, 1), (15, 1, 1, 1), 99, TIMED | NORMALLY_CLOSED),
]


def put_output(img, rows, item, act, deact, delay):
    names = ["act_event", "act_feature", "act_start", "act_end", "deact_event", "deact_feature", "deact_start",
             "deact_end"]
    for name, value in zip(names, list(act) + list(deact)):
        offset, stride, mask = rows[name]
        put(img, offset + (item - 1) * stride, value, mask)
    offset, stride, mask = rows["delay"]
    put(img, offset + (item - 1) * stride, delay, mask)


def vb53():
    img = bytearray(256)
    put(img, 16, 0xF2)            # bit 1: 850 mA; the other bits are not the module's
    put(img, 17, 30)              # AC failure delay
    put(img, 18, 45)              # AC restore delay
    for k, (act, deact, delay, flags) in enumerate(VB53_OUTPUTS, start=1):
        put_output(img, VB53_PGM, k, act, deact, delay)
        offset, stride, _ = VB53_PGM["flags"]
        put(img, offset + (k - 1) * stride, flags)
    return img


def vb42():
    img = bytearray(256)
    # bit 0 tamper input, 1 850 mA, 3 minutes; 2 (timed) and 4 (normally closed) clear;
    # bits 5 to 7 are not the module's
    put(img, 16, 0b11101011)
    put(img, 17, 25)              # AC failure delay
    put_output(img, VB42_PGM, 1, (21, 3, 4, 9), (22, 5, 6, 7), 60)
    put(img, 22, 0xEE)            # not mapped
    return img


def nod3d():
    img = bytearray(2047)
    put(img, 32, 0xF1)            # bit 0: pseudo-panel mode
    return img


REGION = 24870

CBUS_ENTRIES = {
    # entry: (first byte, PGM, on group, on ramp, on level, off group, off ramp, off level)
    1: (11, 5, 0x10, 3, 200, 0x11, 16, 0),
    2: (22, 30, 1, 15, 255, 2, 9, 128),
    30: (0xFF, 1, 2, 3, 4, 5, 6, 7),
}
VIRTUAL_INPUTS = {
    # input: (first byte, timer, open group, open command, close group, close command, ramp)
    1: (0xFF, 45, 7, 2, 8, 1, 99),
    2: (0x04, 0, 0, 3, 0, 0, 0),
    16: (0x09, 1, 2, 1, 3, 2, 4),
}
REPORT_OPTIONS = {25130: 0x81, 25131: 0x5A, 25132: 0x24}


def obl4pqn4_cbus():
    img = bytearray(25300 - REGION)
    for k, values in CBUS_ENTRIES.items():
        base = 24880 + 8 * (k - 1) - REGION
        img[base:base + 8] = bytes(values)
    for k, values in VIRTUAL_INPUTS.items():
        base = 25180 + 7 * (k - 1) - REGION
        img[base:base + 7] = bytes(values)
    for address, value in REPORT_OPTIONS.items():
        img[address - REGION] = value
    return img


# ---- Printers ----------------------------------------------------------------------------------

# Label fields: (offset of label 1, width, count). The device keeps blanks in unused labels.
LABELS = {
    "area": (80, 14, 9), "zone": (206, 16, 96), "user": (1742, 16, 999), "door": (17742, 16, 32),
    "phone": (18254, 16, 4), "remote": (18318, 16, 8), "ksw": (18446, 16, 32), "key": (18958, 16, 8),
    "extra": (19222, 24, 213), "zone2": (29385, 16, 96),
}
# Latin labels: ASCII letters are their own LCD codes in the default character table.
LATIN_LABELS = [
    ("zone", 1, b"Front door"), ("zone", 96, b"Garage"), ("zone2", 1, b"Shed"), ("zone2", 96, b"Attic"),
    ("user", 1, b"Installer"), ("user", 999, b"Last user"), ("area", 9, b"Warehouse B"),
    ("door", 32, b"Back gate"), ("phone", 4, b"Office"), ("remote", 8, b"Fob 8"), ("ksw", 32, b"Keyswitch"),
    ("key", 8, b"Key eight"), ("extra", 213, b"Twenty-four chars exact!"),
]
# Zone 2 holds the Hebrew letters gimel, bet, alef (code page 1255 bytes 226, 225, 224) in
# display order, i.e. the label alef bet gimel; their LCD codes in the default table.
HEBREW_ZONE2 = bytes([155, 157, 156])

PRINTER_TRIGGERS = {
    # trigger (0 Misc ... 7 AllEvents): group, feature, range start, range end
    0: (10, 1, 2, 3), 1: (0, 0, 0, 0), 2: (200, 255, 1, 96), 7: (7, 0, 0, 0),
}


def put_label(img, kind, number, text):
    offset, width, _ = LABELS[kind]
    at = offset + width * (number - 1)
    img[at:at + width] = text.ljust(width, b" ")


def printer(version):
    img = bytearray(32768)
    for offset, width, count in LABELS.values():
        img[offset:offset + width * count] = b" " * (width * count)
    put(img, 16, 0xA5)                          # partitions 1, 3, 6, 8
    for zone in (1, 8, 9, 96):                  # zone n: bit (n-1) mod 8 of 17 + (n-1) div 8
        img[17 + (zone - 1) // 8] |= 1 << ((zone - 1) % 8)
    put(img, 29, 0xD5)                          # misc, alarm, trouble, access; bit 7 not ours
    put(img, 30, 0xD7)                          # parallel, offline, fault; bits 1, 6, 7 not ours
    # serial port, 19200 baud (2 in bits 1-2), home automation on, C-Bus protocol (1 in bits
    # 4-5); bit 6 not ours
    put(img, 31, 0x01 | 2 << 1 | 0x08 | 1 << 4 | 0x40)
    # output timed, minutes, tamper (bit 4); bit 7 not ours
    put(img, 32, 0x01 | 0x04 | 0x10 | 0x80)
    put(img, 33, 30)                            # output delay
    img[34:42] = bytes([5, 2, 5, 9, 0, 0, 0, 0])  # output activation; deactivation off
    for k, values in PRINTER_TRIGGERS.items():
        img[42 + 4 * k:46 + 4 * k] = bytes(values)
    for kind, number, text in LATIN_LABELS:
        put_label(img, kind, number, text)
    # Virtual outputs (10 bytes from 24570): first byte bits 0-1 deactivation, 2 minutes,
    # 3 resend; delay; activation and deactivation events.
    img[24570:24580] = bytes([0x80 | 2 | 4, 15, 3, 4, 5, 6, 0, 0, 0, 0])
    img[24860:24870] = bytes([1 | 8, 1, 0, 0, 0, 0, 8, 9, 10, 11])
    # C-Bus entry 1 and virtual input 1 (layouts as in obl4pqn4_cbus.bin)
    img[24880:24888] = bytes([11, 5, 0x10, 3, 200, 0x11, 9, 0])
    img[25180:25187] = bytes([0x13, 45, 7, 2, 8, 1, 99])
    if version == 0x100:
        img[24870] = 0x38                       # CBUSApp1
        img[24871] = 0x30                       # CBUSApp2
    else:
        put_label(img, "zone", 2, HEBREW_ZONE2)
        img[24870] = 0x38                       # lighting
        img[24871] = 0xAC                       # air conditioning
        img[24873] = 0xD0                       # security
        img[25129] = 3                          # affected partition
        for address, value in REPORT_OPTIONS.items():
            img[address] = value
    return img


# ---- Listen-in ---------------------------------------------------------------------------------

# Byte 34: bit 0 system label, bits 1 to 7 the personal labels (1.10: bit 1 alarm, bit 2 fire
# alarm). The 1.00 image leaves bits 1 and 2 clear; the 1.10 image sets them with 5 and 7.
LQN3_V100_LABELS = 0b01011001
LQN3_V110_LABELS = 0b10100111


def lqn3(label_flags):
    img = bytearray(256)
    img[16:20] = bytes([0x0F, 0x00, 0x81, 0xFF])  # partition assignment of substations 1-4
    img[20:24] = bytes([0xA5, 0xFF, 0x05, 0xE1])  # general options 1, 2; connection options 1, 2
    img[24:28] = bytes([0xF2, 0x0F, 0x00, 0x07])  # may page; bits 4-7 not used
    img[28] = 0x1B                                # panic: fire, medical, police, disabled
    img[29:32] = bytes([0x09, 0x30, 0x81])        # panic feedback; audio messages 1, 2
    img[32] = 0x11                                # partition audio labels 1, 5 (1.10)
    img[33] = 0x80                                # partition user label 8 (1.10)
    img[34] = label_flags
    img[35:39] = bytes([0x01, 0x80, 0x00, 0x3C])  # play status of substations 1-4
    img[39:52] = bytes(range(10, 140, 10))        # thirteen timers: 10, 20, ..., 130
    img[52:55] = bytes([0x1A, 0x5A, 0x93])        # access code 105093 (digit 0 as A)
    # Mute schedules, 10 bytes per substation from 64: A start, stop, days; B start, stop, days
    img[64:74] = bytes([8, 30, 22, 15, 0x3E, 12, 0, 13, 0, 0x81])
    img[74:84] = bytes([25, 61, 23, 59, 0x7F, 0, 0, 0, 0, 0])
    return img


def lqn3_erased_code():
    img = lqn3(LQN3_V110_LABELS)
    img[52:55] = b"\xff\xff\xff"
    return img


def all_images():
    return [("dvacs", dvacs()), ("vb53", vb53()), ("vb42", vb42()), ("nod3d", nod3d()),
            ("obl4pqn4_cbus", obl4pqn4_cbus()), ("obl4pqn4_v100", printer(0x100)),
            ("obl4pqn4_v110", printer(0x110)), ("lqn3_v100", lqn3(LQN3_V100_LABELS)), ("lqn3_v110", lqn3(LQN3_V110_LABELS))]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, image in all_images() + [("lqn3_erased_code", lqn3_erased_code())]:
        with open(os.path.join(OUT, name + ".bin"), "wb") as f:
            f.write(image)
    os.makedirs(FUZZ, exist_ok=True)
    for pick, (name, image) in enumerate(all_images()):
        with open(os.path.join(FUZZ, name + ".seed"), "wb") as f:
            f.write(bytes([pick]) + image)


if __name__ == "__main__":
    main()
