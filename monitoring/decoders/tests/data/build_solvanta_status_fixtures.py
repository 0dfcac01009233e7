#!/usr/bin/env python3
"""Writes the Solvanta status fixtures byte by byte from the record layouts.

A status record's payload is a run of items: a 16-bit id (low byte first), a length byte
and that many data bytes. Payloads of the RAM-status records (ram_*.bin), module records
with item 0 of each identity length (module_identity_<n>.bin), a module-programming list of
8-byte entries whose last four bytes are a serial number (module_list.bin), registered
module records at fixed offsets (registered_module_42.bin, registered_module_cut20.bin),
and 7-byte output and macro refresh blocks (output_block.bin, macro_block.bin, and a cut
one, block_cut6.bin).

The seed corpus of tests/fuzz/solvanta_status_fuzz.cpp goes to solvanta_status_fuzz/: a
first byte that picks the path, then records framed as
  RAM status (0) and module-list batch (5): type byte, number (u16), length (u16), payload
  registered modules (2): number (u16), length (u16), payload
  module list (1): the list's bytes
  output (3) and macro (4) refresh: output or macro number, length byte, block.
Run from this folder: python3 build_solvanta_status_fixtures.py
"""
import os
import struct


def item(item_id, data):
    data = bytes(data)
    return struct.pack("<HB", item_id, len(data)) + data


def write(path, data):
    with open(path, "wb") as f:
        f.write(bytes(data))


# ---- RAM-status records (type, number, payload) in batch order ----

RAM = [
    # Zone 3: area 5; item 13 = 0x05 (flags 0, 2: members 2, 15 set; 1, 11 clear);
    # item 17 of one byte = 0xFF (members 8, 9, 10, 7, 6, 4, 3, 12 set; flag 8 reads clear).
    ("ram_zone3.bin", 0, 3, item(2, [5]) + item(13, [0x05]) + item(17, [0xFF])),
    # Zone 4, items of two bytes: area 7; item 13 = 0x0A (members 1, 11 set);
    # item 17 = 0x81 0x01 (flags 0, 7, 8: members 8, 12, 16 set).
    ("ram_zone4.bin", 0, 4, item(2, [7, 9]) + item(13, [0x0A, 0xFF]) + item(17, [0x81, 0x01])),
    ("ram_virtual_input2.bin", 1, 2, item(11, [0x01])),
    ("ram_pgm3.bin", 2, 3, item(5, [0x01])),
    # A record type the decoder does not use.
    ("ram_type3.bin", 3, 1, item(5, [0xFF])),
    # Door 2: an item id doors do not use, then item 33: byte 0 = 0x81 (not locked, access
    # granted), byte 1 = 0x03 (contact tampered, REX short).
    ("ram_door2.bin", 5, 2, item(7, [0xFF, 0xFF]) + item(33, [0x81, 0x03])),
    # Area 1: flags 0 (armed), 8 (ready), 30 (in panic alarm).
    ("ram_area1.bin", 10, 1, item(5, [0x01, 0x01, 0x00, 0x40])),
    # System options: item 13 of 17 bytes: byte 0 bit 0 (system trouble), byte 1 bits
    # 0, 6, 7 (AC fail, RAM check error, battery trouble), byte 5 bits 0, 5 (TLM, PC),
    # module flags 0, 8, 17 (bytes 9, 10, 11), byte 13 all six bus bits; item 14: AUX 1 on.
    ("ram_system.bin", 14, 0,
     item(13, [0x01, 0xC1, 0, 0, 0, 0x21, 0, 0, 0, 0x01, 0x01, 0x02, 0, 0xF3, 0, 0, 0]) + item(14, [0x01])),
    # Supplies: AC 11.00 V, DC 16.20 V, battery 10.79 V, AUX 12.34 V.
    ("ram_hardware.bin", 15, 0, item(5, [11, 0, 16, 20, 10, 79, 12, 34])),
    # Module at bus address 7: identity of 15 bytes, label, location, state (module
    # trouble flag 0, assigned and present, new, voltage level 2), AUX 1 and 3 on,
    # module id 0x0102.
    ("ram_module7.bin", 21, 7,
     item(0, [0x1A, 0x2B, 0x3C, 0x4D, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11])
     + item(1, b"Keypad Hall\x00rest") + item(2, b"Entrance")
     + item(3, [0x01, 0x00, 0x00, 0x00, 0x51, 0x00, 0x00]) + item(4, [0x05]) + item(5, [0x02, 0x01])),
    ("ram_fast_refresh.bin", 24, 0, item(1, [1, 2, 3])),
    # Zone 5 whose only item is cut inside its data: nothing changes.
    ("ram_zone5_cut.bin", 0, 5, item(13, [0x05, 0x00])[:-1]),
]

IDENTITY = bytes([0x0A, 0x0B, 0x0C, 0x0D, 21, 22, 31, 32, 33, 41, 42, 43, 51, 52, 53])


def registered_record(serial, versions, state, programmed, module_id):
    record = bytearray()
    record += item(0, b"")[:3] + bytes(serial) + bytes(versions)  # offsets 0, 3, 7
    record += item(3, b"")[:3] + bytes(state)                     # offsets 18, 21
    record += item(1, b"")[:3] + b"\x00"                           # offsets 28, 31
    record += item(8, b"")[:3] + bytes([programmed, 0])            # offsets 32, 35, 36
    record += item(5, b"")[:3] + struct.pack("<H", module_id)      # offsets 37, 40
    assert len(record) == 42
    return bytes(record)


def block(day, hour, minute, second, dimming, controlled_by, flags, timer):
    return bytes([
        day | ((hour & 0x07) << 5),
        (hour >> 3) | (minute << 2),
        second | ((dimming & 0x03) << 6),
        (dimming >> 2) | (controlled_by << 3),
        flags,
    ]) + struct.pack("<h", timer)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, _, _, payload in RAM:
        write(os.path.join(here, name), payload)
    for n in (4, 6, 9, 11, 12, 15):
        write(os.path.join(here, "module_identity_%d.bin" % n), item(0, IDENTITY[:n]))
    serials = [[0x21, 0x00, 0x12, 0x34], [0x1A, 0x2B, 0x3C, 0x4D], [0xC0, 0xFF, 0xEE, 0x01]]
    module_list = b"".join(bytes([0xF0, 0, 0, k]) + bytes(s) for k, s in enumerate(serials))
    write(os.path.join(here, "module_list.bin"), module_list)
    whole = registered_record([0x31, 0x00, 0x00, 0x07], range(1, 12),
                              [0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00], 1, 0x0203)
    write(os.path.join(here, "registered_module_42.bin"), whole)
    write(os.path.join(here, "registered_module_cut20.bin"), whole[:20])
    # Day 17, 13:45:30, dimming 21, controlled by 9, flags: auto mode, enable, status,
    # off delay, manual in macro; timer -2.
    output = block(17, 13, 45, 30, 21, 9, 0x01 | 0x02 | 0x10 | 0x20 | 0x80, -2)
    write(os.path.join(here, "output_block.bin"), output)
    # Day 3, 04:05:06, dimming 31, controlled by 31, flags: full override, manual; timer 300.
    macro = block(3, 4, 5, 6, 31, 31, 0x04 | 0x08, 300)
    write(os.path.join(here, "macro_block.bin"), macro)
    write(os.path.join(here, "block_cut6.bin"), output[:6])

    seeds = os.path.join(here, "solvanta_status_fuzz")
    os.makedirs(seeds, exist_ok=True)
    batch = b"".join(bytes([t]) + struct.pack("<HH", n, len(p)) + p for _, t, n, p in RAM)
    write(os.path.join(seeds, "ram_batch"), b"\x00" + batch)
    write(os.path.join(seeds, "module_list"), b"\x01" + module_list)
    registered = b"".join(struct.pack("<HH", n, len(p)) + p
                          for n, p in ((5, whole), (6, whole[:20]), (600, whole)))
    write(os.path.join(seeds, "registered_modules"), b"\x02" + registered)
    write(os.path.join(seeds, "output_refresh"), b"\x03" + bytes([1, 7]) + output + bytes([2, 6]) + output[:6])
    write(os.path.join(seeds, "macro_refresh"), b"\x04" + bytes([9, 7]) + macro)
    modules = [p for _, t, _, p in RAM if t == 21]
    write(os.path.join(seeds, "module_list_batch"),
          b"\x05" + b"".join(bytes([21]) + struct.pack("<HH", 9, len(p)) + p for p in modules))


if __name__ == "__main__":
    main()
