#!/usr/bin/env python3
"""Assembles the seed corpus of the record-items fuzz target from the group layouts of
record types 27 (IP receivers), 29 (account profiles), 30 (reporting event group
profiles), 10 (areas' call directions), 26 (call-direction profiles), 31 (reporting
channels) and 32 (reporting paths).

    python3 build_record_items_fixtures.py      # rewrites record_items_fuzz/*.bin

Input form (see tests/fuzz/record_items_fuzz.cpp): byte 0 the element count per profile,
then entries of selector (bits 0-2: 27, 29, 30, 10, 26, 31, 32; bit 3: the default image),
record, group, length and the group's bytes.
"""
import os

TYPE_BITS = {27: 0, 29: 1, 30: 2, 10: 3, 26: 4, 31: 5, 32: 6}


def entry(rtype, record, group, data, defaults=False):
    assert len(data) < 64
    selector = TYPE_BITS[rtype] | (8 if defaults else 0)
    return bytes([selector, record, group, len(data)]) + bytes(data)


def label(text):
    return text.encode('latin-1').ljust(32, b' ')


def receiver(record, defaults=False):
    groups = {
        0: [192, 168, 1, record], 1: [0x27, 0x11], 2: [10, 0, 0, record], 3: [0x00, 0x50],
        4: [1], 5: [5], 6: [0x83, 0x00], 7: [0x12, 0x34, 0xAB] + [0] * 13, 8: [0xFD],
        11: label('Receiver %d' % record), 13: [0x00, 0x01, 0x23, 0x45],
    }
    return b''.join(entry(27, record, g, d, defaults) for g, d in groups.items())


def account_profile(record, defaults=False):
    out = entry(29, record, 0, [0xFD], defaults)
    out += b''.join(entry(29, record, g, [0x00, 0x00, 0x12, g], defaults) for g in range(1, 65))
    out += entry(29, record, 65, [0xF0], defaults) + entry(29, record, 66, label('Office %d' % record), defaults)
    return out + entry(29, record, 67, [4], defaults)


def event_profile(record, defaults=False):
    out = entry(30, record, 0, [0xFC], defaults)
    out += b''.join(entry(30, record, g, [g & 0x07], defaults) for g in range(1, 65))
    return out + entry(30, record, 65, [0x01], defaults) + entry(30, record, 66, label('Events %d' % record), defaults)


def area(record, defaults=False):
    groups = {0: [0xFD], 3: [0, 2, 255], 6: label('Area %d' % record)}
    return b''.join(entry(10, record, g, d, defaults) for g, d in groups.items())


def direction_profile(record, defaults=False):
    groups = {
        0: [0x05, 0x01, 0, 0x80, 11, 2, 1, 27, 1, 2, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5],
        1: [0x02, 0, 0, 0, 31, 1, 2, 0, 0, 0] + [0] * 6, 2: [0x01] + [0] * 15,
        3: label('Profile %d' % record), 4: [0xFD if record % 2 else 0xFC],
    }
    return b''.join(entry(26, record, g, d, defaults) for g, d in groups.items())


def channel(record, defaults=False):
    target = [27, record] if record % 2 == 0 else [11, record]
    groups = {0: [0xFD], 1: [2 if record % 2 == 0 else 1, 2 if record % 2 == 0 else 1, 1], 2: [record],
              3: target, 4: label('Channel %d' % record)}
    return b''.join(entry(31, record, g, d, defaults) for g, d in groups.items())


def path(record, defaults=False):
    groups = {0: [0xFD], 1: [record], 2: [1, 2, 0, 0]}
    return b''.join(entry(32, record, g, d, defaults) for g, d in groups.items())


def reporting(count):
    out = bytes([count]) + receiver(2) + receiver(4)
    for n in (1, 2):
        out += area(n) + direction_profile(n) + channel(n) + path(n)
    return out + area(3, True) + direction_profile(3, True) + channel(3, True) + path(3, True)


def panel(count):
    out = bytes([count])
    for n in (1, 2, 3):
        out += receiver(n) + receiver(n, True)
    for n in (1, 2):
        out += account_profile(n) + account_profile(n, True) + event_profile(n) + event_profile(n, True)
    return out


FIXTURES = {
    # The panel's counts: 33 account numbers and area entries per profile.
    'panel_33.bin': panel(33),
    # More elements than the records have groups for.
    'panel_70.bin': panel(70),
    # Defaults only: every group read falls back to the default image.
    'defaults_only.bin': bytes([33]) + receiver(4, True) + account_profile(3, True) + event_profile(3, True),
    # Groups shorter and longer than their tables, a label without padding and a zero byte,
    # groups that do not exist, records 0 and past the lists.
    'odd_groups.bin': bytes([5])
    + entry(27, 1, 0, [7]) + entry(27, 1, 7, [0xFF] * 40) + entry(27, 1, 11, list(b'No pad\x00xyz'))
    + entry(27, 1, 9, [1, 2, 3]) + entry(27, 200, 1, [0xFF, 0xFF]) + entry(29, 0, 66, list(b'Zero'))
    + entry(29, 1, 1, [0xAB]) + entry(29, 1, 65, []) + entry(30, 16, 3, [0xFF] * 3)
    + entry(30, 1, 0, [0xFF], True) + entry(27, 2, 6, [0x9F, 0x00], True),
    'empty.bin': bytes([0]),
    # Areas, call-direction profiles, channels and paths: four dialer channels (one map
    # byte), sixteen (two), more than the map holds.
    'reporting_4.bin': reporting(4),
    'reporting_16.bin': reporting(16),
    'reporting_70.bin': reporting(70),
    # Short and long groups of the reporting records, targets of another type.
    'reporting_odd.bin': bytes([12])
    + entry(10, 1, 3, [7]) + entry(26, 1, 0, [0xFF] * 3) + entry(26, 2, 1, [0xFF] * 40)
    + entry(31, 1, 1, [3]) + entry(31, 2, 3, [12, 9]) + entry(31, 0, 1, [2, 2, 2])
    + entry(32, 1, 2, [5]) + entry(32, 9, 2, [1, 2, 3, 4, 5]) + entry(10, 2, 6, list(b'Lobby\x00x')),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'record_items_fuzz')
    os.makedirs(folder, exist_ok=True)
    for name, data in FIXTURES.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
