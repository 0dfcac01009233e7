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

The same images, each behind the byte that picks its module (0 DVACS, 1 MD-VB53,
2 KRN6-VB42, 3 NOD3D, 4 the C-Bus region), seed tests/fuzz/extra_modules_fuzz.cpp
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


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, image in (("dvacs.bin", dvacs()), ("vb53.bin", vb53()), ("vb42.bin", vb42()), ("nod3d.bin", nod3d()),
                        ("obl4pqn4_cbus.bin", obl4pqn4_cbus())):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(image)
    os.makedirs(FUZZ, exist_ok=True)
    for pick, (name, image) in enumerate((("dvacs", dvacs()), ("vb53", vb53()), ("vb42", vb42()), ("nod3d", nod3d()),
                                          ("obl4pqn4_cbus", obl4pqn4_cbus()))):
        with open(os.path.join(FUZZ, name + ".seed"), "wb") as f:
            f.write(bytes([pick]) + image)


if __name__ == "__main__":
    main()
