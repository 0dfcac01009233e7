#!/usr/bin/env python3
"""Writes the seed corpus of the whole-panel fuzz target (tests/fuzz/wq1550_panel_fuzz.cpp) from
the record layouts, with the values of the whole-panel round trip: one settings byte (bit 0 the
old receiver layout, bits 1-2 the product, bit 3 the Chinese language), then entries of
selector (record type - 1, plus 32 for the default image alone or 64 for both images), record
number, group id, length and the bytes."""
import os

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wq1550_panel_fuzz")
os.makedirs(here, exist_ok=True)

CURRENT, DEFAULT, BOTH = 0, 32, 64


def entry(record_type, record, group, data, image=CURRENT):
    return bytes([(record_type - 1) | image, record, group, len(data)]) + bytes(data)


def zeros(data, length):
    return list(data) + [0] * (length - len(data))


def label(text, length=32):
    return list(text.encode("ascii")) + [32] * (length - len(text))


# Telephone digits two a byte, high nibble first: "123*#", "5551234", "+15145550000".
PHONE_123 = zeros([0x12, 0x3B, 0xC0], 16)
PHONE_555 = zeros([0x55, 0x51, 0x23, 0x40], 16)
PHONE_PLUS = zeros([0xE1, 0x51, 0x45, 0x55, 0xAA, 0xAA], 16)

site = (entry(18, 1, 0, PHONE_123) + entry(18, 1, 1, PHONE_555) + entry(22, 1, 2, label("Main Office"))
        + entry(21, 1, 0, label("internet")) + entry(21, 1, 1, label("user")) + entry(21, 1, 2, label("s3cret"))
        + entry(21, 1, 3, PHONE_PLUS) + entry(21, 1, 4, [10, 0, 0, 7]) + entry(21, 1, 5, [0x34, 0x12])
        + entry(21, 1, 6, [1, 0x55], DEFAULT) + entry(21, 1, 7, label("Carrier")) + entry(21, 1, 12, zeros([0x61, 0x10], 16))
        + entry(22, 1, 14, [0x07, 0], BOTH))
# Personal reporting entry 1: phone, zone 9, user 3, selection A Arming, B all, SMS, both areas.
personal = entry(17, 1, 0, PHONE_555 + [0, 1, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0x10, 0x1B, 0x02, 0x03])
# Receivers: numbers and formats, accounts 00A1 and 1234, GPRS profile, IP receiver 1 in the
# new layout (password 1230, ports 4660 and 80, addresses 192.168.1.10 and 10.0.0.2), its
# domain names, registration status, SMS receiver 1 (number and password 4321).
domain = zeros(list(b"alarm.example.com"), 32) + zeros(list(b"backup.example.com"), 32) + [0] * 16
receivers = (entry(15, 1, 0, zeros([0x12, 0xBA, 0xC0], 16)) + entry(15, 2, 0, PHONE_555) + entry(15, 1, 1, [2])
             + entry(15, 2, 1, [4]) + entry(26, 1, 3, [0xA1, 0x00]) + entry(26, 2, 3, [0x34, 0x12])
             + entry(22, 1, 13, [5, 0])
             + entry(20, 1, 2, zeros([0x12, 0x3A], 16) + [0x34, 0x12, 80, 0, 10, 1, 168, 192, 2, 0, 0, 10])
             + entry(20, 1, 1, domain) + entry(20, 1, 4, [0x20, 0]) + entry(20, 3, 1, [0] * 64 + PHONE_PLUS)
             + entry(20, 3, 2, zeros([0x43, 0x21], 16)) + entry(20, 4, 4, [0xC0, 0]))
old_layout = entry(20, 1, 0, zeros(zeros([0x12, 0x3A], 16) + [0x34, 0x12, 80, 0, 10, 1, 168, 192], 84))
# Special codes: troubles 1-16, restores, system, keypad supervision and keypad codes, zone
# trouble codes in the default image, a remote code.
codes = (entry(19, 1, 0, list(range(1, 9))) + entry(19, 1, 1, [9, 0x3A, 11, 12, 13, 14, 15, 16])
         + entry(19, 1, 7, list(range(0x71, 0x79))) + entry(10, 1, 0, [0x0F]) + entry(10, 1, 2, [0x0F, 0xB2, 0xB3, 0xB4])
         + entry(2, 1, 1, [0xC5, 0xC6, 0xC7, 0xC8], DEFAULT) + entry(8, 1, 0, [0x44]))
# Items of the earlier record types: a zone, a user with remote and code, a PGM label, a
# siren serial, timings and an area delay.
items = (entry(1, 3, 0, [0x12, 0x07, 35, 1, 0x18, 0]) + entry(1, 3, 1, label("Door", 16))
         + entry(7, 3, 1, label("Anna", 16)) + entry(7, 3, 4, [0x9A, 0x8A, 0x7A, 0x46])
         + entry(7, 4, 0, [200, 12, 0x12, 0x3D, 0x40, 0xCF, 0x01, 0]) + entry(5, 1, 1, label("Gate", 16))
         + entry(13, 4, 0, [100, 200, 0, 0, 0, 0]) + entry(23, 1, 2, [30, 50, 0, 0, 0, 0, 0, 0, 0, 0], BOTH)
         + entry(26, 1, 1, [40, 0, 0, 0, 0]))

seeds = {
    "round_trip_new_layout": bytes([0x00]) + site + personal + receivers + codes + items,
    "round_trip_old_layout": bytes([0x03]) + site + personal + old_layout + receivers + codes,
    "chinese_labels": bytes([0x0A]) + site + entry(22, 1, 2, [0xD6, 0xD0, 0xCE, 0xC4] + [0] * 28),
    "short_and_outside_groups": bytes([0x04]) + entry(17, 9, 0, [1]) + entry(21, 3, 13, [1, 2])
    + entry(20, 5, 6, [0xFF]) + entry(19, 1, 8, [1]) + entry(17, 1, 0, [0xFF] * 5),
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
