#!/usr/bin/env python3
"""Writes the Solvanta event-message fixtures byte by byte from the record layouts.

Version 1 (event_v1_*.bin): the bank byte, then records: length (u16, counting itself),
group, event id (u32), second, minute, hour, day, month, year - 2000, area, report time
(u16), seven reported-to bytes, special options, then parameters of total length P (P, type,
P - 2 data bytes).

Version 2 (event_v2_*.bin): records 0xA6, body length L, body (0xF0, seconds since 1970
(u32), group, sub-group, parameters: type then as many bytes as the length table below
gives), then trailer tags 0xA0 bank, 0xA1 id base (u32), 0xA2 id offset, 0xA3 time offset
(u32), 0xA4 (bank, id u32)... 0xA5.

The seed corpus of tests/fuzz/solvanta_decoder_fuzz.cpp goes to solvanta_decoder_fuzz/: a
first byte that picks the path (0 v1 live, 1 v1 buffered, 2 v2 live, 3 v2 buffered range
read with LowerID, UpperID and Count (u32 each) in the next 12 bytes, 4 a RAM record whose
type and number (u16) come first, 5 a module list, 6 a registered-module record whose bus
address (u16) comes first, 7 a v2 buffered read without a range), then the payload.
Run from this folder: python3 build_solvanta_event_fixtures.py
"""
import os
import struct

# Version-2 data bytes per parameter type; None ends the parameter list.
V2_LENGTHS = {}
for t in (5, 9, 10, 13, 14, 19, 23, 32, 33, 51, 52, 54, 55, 60, 61, 63, 64, 65, 66, 68, 71,
          74, 75, 76, 77, 79, 81, 83, 163, 167):
    V2_LENGTHS[t] = 1
for t in (1, 3, 12, 20, 27, 28, 29, 30, 31, 34, 38, 39, 53, 56, 70, 80, 84, 87, 156):
    V2_LENGTHS[t] = 2
for t in (67, 85):
    V2_LENGTHS[t] = 3
for t in (7, 8, 11, 16, 17, 18, 22, 26, 36, 57, 58, 69, 73, 82, 86):
    V2_LENGTHS[t] = 4
V2_LENGTHS.update({78: 5, 72: 6, 240: 6, 244: 6, 37: 8, 248: 9, 90: 10, 92: 12, 91: 14, 59: 16, 89: 16})

TIME_2026 = 1796000000  # seconds since 1970


def le16(v):
    return struct.pack("<H", v)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def v1_param(ptype, data):
    data = bytes(data)
    return bytes([len(data) + 2, ptype]) + data


def v1_record(group, event_id, params=b"", area=0, date=(30, 45, 13, 17, 6, 26), report_time=0x0102,
              reported=(1, 2, 3, 4, 5, 6, 7), options=0x55, length=None):
    body = bytes([group]) + le32(event_id) + bytes(date) + bytes([area]) + le16(report_time) + \
        bytes(reported) + bytes([options]) + bytes(params)
    total = len(body) + 2 if length is None else length
    return le16(total) + body


def v2_param(ptype, data=b""):
    data = bytes(data)
    assert V2_LENGTHS.get(ptype) == len(data), ptype
    return bytes([ptype]) + data


def v2_record(group, sub, params=b"", trailer=b"", seconds=TIME_2026, length=None):
    body = bytes([0xF0]) + le32(seconds) + bytes([group, sub]) + bytes(params)
    return bytes([0xA6, len(body) if length is None else length]) + body + bytes(trailer)


def trailer(bank=None, base=None, offset=None, time_offset=None, latest=None):
    out = b""
    if bank is not None:
        out += bytes([0xA0, bank])
    if base is not None:
        out += bytes([0xA1]) + le32(base)
    if offset is not None:
        out += bytes([0xA2, offset])
    if time_offset is not None:
        out += bytes([0xA3]) + le32(time_offset)
    if latest is not None:
        out += bytes([0xA4]) + b"".join(bytes([b]) + le32(i) for b, i in latest) + bytes([0xA5])
    return out


def write(path, data):
    with open(path, "wb") as f:
        f.write(bytes(data))


def v1_messages():
    out = {}
    # Live, bank 1: zone 5 opened; zone 6 in alarm in area 3; area 2 armed automatic (sub-group
    # parameter 0 = 0); door 4 unlocked for 30 s (sub-group 8, parameter 24); PGM 2 on bus 0
    # at level 1 (parameters 27, 32, 33, 51, 52); module trouble 16 on bus 7 (parameter 27);
    # IP receiver 2 reporting link up; a record of every parameter kind (group 200, no
    # effect); a record with no valid date; then a record of length 23 that ends the message.
    kinds = (v1_param(2, b"Hall") + v1_param(73, [1, 2, 3, 4]) + v1_param(7, [0x12, 0xAB, 0x00, 0xFF]) +
             v1_param(11, [0x00, 0x07, 0x01, 0x02]) + v1_param(37, [5, 4, 3, 2, 1, 26]) +
             v1_param(89, [0xAA, 0x55]) + v1_param(167, [9, 8]) + v1_param(36, [1, 2, 3, 4, 5, 6]))
    out["event_v1_live.bin"] = bytes([1]) + b"".join([
        v1_record(1, 100, v1_param(1, [5, 0])),
        v1_record(24, 101, v1_param(1, [6, 0]), area=3),
        v1_record(12, 102, v1_param(0, [0]), area=2),
        v1_record(85, 103, v1_param(0, [8]) + v1_param(5, [4]) + v1_param(24, [30, 0])),
        v1_record(96, 104, v1_param(27, [0, 0]) + v1_param(32, [2]) + v1_param(33, [1]) +
                  v1_param(51, [3]) + v1_param(52, [1])),
        v1_record(38, 105, v1_param(0, [16]) + v1_param(27, [7, 0])),
        v1_record(113, 106, v1_param(0, [1]) + v1_param(74, [2])),
        v1_record(200, 107, kinds),
        v1_record(201, 108, b"", date=(0, 0, 0, 31, 2, 26)),
        v1_record(1, 109, v1_param(1, [8, 0]), length=23),
        v1_record(1, 110, v1_param(1, [9, 0])),
    ])
    # A record whose third parameter has length 2: the two before it stay.
    out["event_v1_param_len2.bin"] = bytes([0]) + v1_record(
        202, 120, v1_param(1, [3, 0]) + v1_param(3, [7]) + bytes([2, 5]) + v1_param(5, [1]))
    # Buffered, bank 2: zone 9 opened (group 1, on the test's discard list), then zone 10.
    out["event_v1_buffered.bin"] = bytes([2]) + v1_record(1, 130, v1_param(1, [9, 0])) + \
        v1_record(1, 131, v1_param(1, [10, 0]))
    # Group 193 with 40 macro blocks of module 3 (UIDs 1 to 40).
    blocks = b"".join(v1_param(92, [uid, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0]) for uid in range(1, 41))
    out["event_v1_many_blocks.bin"] = bytes([0]) + v1_record(193, 140, v1_param(80, [3, 0]) + blocks)
    return out


def v2_messages():
    out = {}
    # Live: zone 12 opened (bank 1, id 5000 + 1, time offset 3600); area 4 armed stay (group
    # 12 sub-group 4, parameter 77); door 6 open; PGM 3 of module id 0x0203 (parameters 80, 32,
    # 33, 51, 52, 53); AUX 2 of that module off; group 193 with two output blocks (relays 1
    # and 2); group 221 sub-group 1 with byte 0 = 0x01; a remote control (group 60 sub-group
    # 0, serial 0A0B, user 12); an event of another session (parameter 56 = 77); an
    # event whose trailer lacks every tag (the earlier values carry over).
    blocks = (v2_param(90, [1, 0x31, 0xB6, 0x1E, 0x0B, 0x12, 0x00, 0, 0, 0]) +
              v2_param(90, [2, 0x03, 0x14, 0x06, 0x08, 0x2C, 0x01, 0, 0, 0]))
    bitmap = bytes([0x01] + [0] * 15)
    out["event_v2_live.bin"] = b"".join([
        v2_record(1, 0, v2_param(1, [12, 0]), trailer(bank=1, base=5000, offset=1, time_offset=3600)),
        v2_record(12, 4, v2_param(77, [4]), trailer(offset=2)),
        v2_record(90, 0, v2_param(5, [6]), trailer(offset=3)),
        v2_record(96, 0, v2_param(80, [3, 2]) + v2_param(32, [3]) + v2_param(33, [1]) + v2_param(51, [4]) +
                  v2_param(52, [2]) + v2_param(53, [9, 0]), trailer(offset=4)),
        v2_record(97, 0, v2_param(80, [3, 2]) + v2_param(32, [2]) + v2_param(33, [0]), trailer(offset=5)),
        v2_record(193, 0, v2_param(80, [3, 2]) + blocks, trailer(offset=6)),
        v2_record(221, 1, v2_param(89, bitmap), trailer(offset=7)),
        v2_record(60, 0, v2_param(12, [0x0A, 0x0B]) + v2_param(3, [12, 0]), trailer(offset=8)),
        v2_record(1, 0, v2_param(1, [13, 0]) + v2_param(56, [77, 0]), trailer(offset=9)),
        v2_record(2, 0, v2_param(1, [14, 0])),
    ])
    # Buffered read of bank 3: two events, ids 700 and 701.
    out["event_v2_buffered.bin"] = (v2_record(1, 0, v2_param(1, [20, 0]), trailer(bank=3, base=700, offset=0)) +
                                    v2_record(0, 0, v2_param(1, [20, 0]), trailer(offset=1)))
    # Ten live records whose 0xA4 lists rise for bank 2 (ids 101 to 110), with a bank-4
    # entry each and a bank byte of 9 that carries no id.
    out["event_v2_rising_ids.bin"] = b"".join(
        v2_record(200, 0, b"", trailer(bank=0, offset=0, latest=[(2, 100 + k), (4, 1000 + k)]) + bytes([0xA4, 9, 0xA5]))
        for k in range(1, 11))
    # Malformed: a record without its body marker, a parameter cut by the end of a body
    # that claims more bytes than follow, a trailer tag cut short.
    out["event_v2_malformed.bin"] = (bytes([0xA6, 9, 0x11, 0x22]) +
                                     v2_record(1, 0, v2_param(1, [21, 0]), trailer(bank=1, base=50, offset=1)) +
                                     bytes([0x00, 0xA6, 40, 0xF0]) + le32(TIME_2026) + bytes([1, 0, 1, 22]) +
                                     bytes([0xA1, 1, 2]))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    v1 = v1_messages()
    v2 = v2_messages()
    for name, data in list(v1.items()) + list(v2.items()):
        write(os.path.join(here, name), data)

    seeds = os.path.join(here, "solvanta_decoder_fuzz")
    os.makedirs(seeds, exist_ok=True)
    write(os.path.join(seeds, "v1_live"), b"\x00" + v1["event_v1_live.bin"])
    write(os.path.join(seeds, "v1_buffered"), b"\x01" + v1["event_v1_buffered.bin"])
    write(os.path.join(seeds, "v1_blocks"), b"\x00" + v1["event_v1_many_blocks.bin"])
    write(os.path.join(seeds, "v2_live"), b"\x02" + v2["event_v2_live.bin"])
    write(os.path.join(seeds, "v2_rising"), b"\x02" + v2["event_v2_rising_ids.bin"])
    write(os.path.join(seeds, "v2_malformed"), b"\x07" + v2["event_v2_malformed.bin"])
    write(os.path.join(seeds, "v2_range"), b"\x03" + le32(10) + le32(19) + le32(7) + v2["event_v2_buffered.bin"])
    write(os.path.join(seeds, "v2_range_whole"), b"\x03" + le32(0) + le32(0xFFFFFFFF) + le32(0))
    zone = struct.pack("<HB", 13, 1) + bytes([0x05]) + struct.pack("<HB", 17, 2) + bytes([0xFF, 0x01])
    write(os.path.join(seeds, "ram_zone"), b"\x04" + bytes([0]) + le16(3) + zone)
    write(os.path.join(seeds, "module_list"), b"\x05" + bytes(range(24)))
    write(os.path.join(seeds, "registered"), b"\x06" + le16(5) + bytes(range(42)))


if __name__ == "__main__":
    main()
