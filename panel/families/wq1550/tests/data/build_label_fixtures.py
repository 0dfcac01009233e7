#!/usr/bin/env python3
"""Writes the seed corpus of the label fuzz target (tests/fuzz/wq1550_labels_fuzz.cpp) from the
label layouts: first byte the mode (bits 0-1 product, bit 2 Chinese, bit 3 default-label file),
then GB2312 pairs, code-page bytes, or a default-label file with counted UTF-16 texts."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wq1550_labels_fuzz")
os.makedirs(here, exist_ok=True)


def counted_hex(text):
    raw = struct.pack("<I", len(text)) + text.encode("utf-16-le")
    return raw.hex().upper()


seeds = {
    "gb2312_label": bytes([4 | 2]) + bytes([0xD6, 0xD0, 0xCE, 0xC4]) + b" " * 12,
    "latin_label": bytes([1]) + b"Zona 05\xe9" + b" " * 8,
    "mapped_label": bytes([0]) + b"\xc1B\x00\xffA" + b" " * 11,
    "default_labels": bytes([8 | 1]) + (
        "[Spanish]\r\nLanguage ID=2\r\nCode Page=1252\r\nZone=%s\r\nUser=%s\r\nSystem Master=%s\r\n"
        % (counted_hex("Zona"), counted_hex("Usuario"), counted_hex("Maestro"))).encode("ascii"),
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
