#!/usr/bin/env python3
"""Assembles the WQ/RT/Y panel fixtures: an 8192-byte programming image whose values are
placed through this script's own copy of the family's map rows (byte count, stride, address
and mask pairs), wrapped as the data stream manager's default file (a "TKDF" file holding an
image with record type 4096, record 0, group 0), and the golden image the tests expect after
their edits. Independent of the program: the stored layouts come from panel/tests/data's
writers.

    python3 build_wqrt_fixtures.py      # rewrites wqrt/*.dft, wqrt/*.bin and wqrt_image_fuzz/*.bin

What the image holds (the tests expect exactly this):
  hardware set-up 0x80 (FB35 supported)
  zone 1 "Front Door", serial bytes 45 123 (reads "123045"), definition 5, area 2, options 0x98
  zone 2 "Kitchen", serial bytes 123 45 (reads "045123"), definition 0x25, area 3, options 0x45
  zone 3 "Garage" then ten bytes 255; input 1 speed 100
  template 2: 7 8 9 10
  area 1 "Home", exit 45, bell 4, no movement 12, auto-arm 23:59, options 0x05
  area 2 "Shop", auto-arm 24:00 (not a time), options 0x1A
  PGM 1 "Siren" then eleven bytes 255, events 4 5 1 / 6 7 2, delay 30, options 0x09,
        serial bytes 12 34 (reads "034012")
  default remote buttons 12 4B 00 00; remote 1 serial bytes 123 45 (reversed panel: "045123"),
  buttons 12 34 00 00; remote 2 buttons 11 10 50 00; remote 3 buttons 00 05 00 00;
  remote 4 buttons 12 34 00 00; KLQ4 options byte 0x10 (remote 2's one-touch output)
  master code 12 34 00

The edits (wqrt_after_edits.bin): zone 1 "Back Door", both areas, options 0x9A; area 1
options 0x07; PGM 1 activation group 9, serial "056078" (reversed: 78 56); remote 2 button F
panic 1 (buttons 11 10 58 00) and its one-touch disarm (KLQ4 byte 0x30); user 3 code "1203"
(12 A3 00).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL_DATA = os.path.join(HERE, '..', '..', '..', '..', 'tests', 'data')
sys.path.insert(0, PANEL_DATA)

import build_datastream_fixtures as ds  # noqa: E402
import build_default_file_fixtures as dft  # noqa: E402

IMAGE_SIZE = 8192
PRODUCT = b'44627'

# The rows of the family's map this script writes: name -> (bytes, stride, [(address, mask)]).
MAP = {
    'HardwareSetup': (1, 1, [(3, 255)]),
    'ZoneLabel': (16, 16, [(16, 255)]),
    'PGMLabel': (16, 16, [(528, 255)]),
    'PartitionLabel': (16, 16, [(784, 255)]),
    'UserLabel': (16, 16, [(816, 255)]),
    'ZoneDefinition': (1, 3, [(1840, 255)]),
    'ZoneAssignment': (1, 3, [(1841, 255)]),
    'ZoneOptions': (1, 3, [(1842, 255)]),
    'ZoneInputSpeed': (1, 1, [(1936, 255)]),
    'PGMActivationEvent': (3, 6, [(1952, 255)]),
    'PGMDeActivationEvent': (3, 6, [(1955, 255)]),
    'RemoteFunctionsDefault': (4, 4, [(2048, 255)]),
    'RemoteFunctions': (4, 4, [(2052, 255)]),
    'PGMOptions': (1, 1, [(2180, 255)]),
    'PartitionOptions': (1, 1, [(2207, 255)]),
    'PGMDelay': (1, 1, [(2240, 255)]),
    'ExitDelay': (1, 1, [(2278, 255)]),
    'BellCutOff': (1, 1, [(2280, 255)]),
    'NoMovement': (1, 1, [(2282, 255)]),
    'PartitionAutoArmTime': (2, 2, [(2324, 255)]),
    'MasterCode': (3, 3, [(2984, 255)]),
    'UserCode': (3, 3, [(2987, 255)]),
    'ZoneSerialNumber': (2, 2, [(3240, 255)]),
    'PGMSerialNumber': (2, 2, [(3304, 255)]),
    'RemoteControlSerialNumber': (2, 2, [(3336, 255)]),
    'v235_KLQ4Options': (1, 1, [(3856, 255)]),
    'V450_Zone_Definition_Template_Disarmed': (1, 4, [(3634, 255)]),
    'V450_Zone_Definition_Template_StayArmed': (1, 4, [(3635, 255)]),
    'V450_Zone_Definition_Template_SleepArmed': (1, 4, [(3636, 255)]),
    'V450_Zone_Definition_Template_FullArmed': (1, 4, [(3637, 255)]),
}


def put(image, name, index, values):
    """Item index (from 1) of the field: each byte merged through its mask."""
    count, stride, pairs = MAP[name]
    assert len(values) == count, name
    for i, v in enumerate(values):
        address, mask = pairs[i] if i < len(pairs) else (pairs[0][0] + i, pairs[0][1])
        at = address + (index - 1) * stride
        image[at] = (image[at] & ~mask & 0xFF) | (v & mask)


def label(text, tail=b''):
    raw = text.encode('ascii') + tail
    return list(raw + b' ' * (16 - len(raw)))


def fixture_image():
    image = bytearray(IMAGE_SIZE)
    put(image, 'HardwareSetup', 1, [0x80])
    put(image, 'ZoneLabel', 1, label('Front Door'))
    put(image, 'ZoneSerialNumber', 1, [45, 123])
    put(image, 'ZoneDefinition', 1, [5])
    put(image, 'ZoneAssignment', 1, [2])
    put(image, 'ZoneOptions', 1, [0x98])
    put(image, 'ZoneLabel', 2, label('Kitchen'))
    put(image, 'ZoneSerialNumber', 2, [123, 45])
    put(image, 'ZoneDefinition', 2, [0x25])
    put(image, 'ZoneAssignment', 2, [3])
    put(image, 'ZoneOptions', 2, [0x45])
    put(image, 'ZoneLabel', 3, label('Garage', b'\xff' * 10))
    put(image, 'ZoneInputSpeed', 1, [100])
    for name, value in (('Disarmed', 7), ('StayArmed', 8), ('SleepArmed', 9), ('FullArmed', 10)):
        put(image, 'V450_Zone_Definition_Template_' + name, 2, [value])
    put(image, 'PartitionLabel', 1, label('Home'))
    put(image, 'ExitDelay', 1, [45])
    put(image, 'BellCutOff', 1, [4])
    put(image, 'NoMovement', 1, [12])
    put(image, 'PartitionAutoArmTime', 1, [23, 59])
    put(image, 'PartitionOptions', 1, [0x05])
    put(image, 'PartitionLabel', 2, label('Shop'))
    put(image, 'PartitionAutoArmTime', 2, [24, 0])
    put(image, 'PartitionOptions', 2, [0x1A])
    put(image, 'PGMLabel', 1, label('Siren', b'\xff' * 11))
    put(image, 'PGMActivationEvent', 1, [4, 5, 1])
    put(image, 'PGMDeActivationEvent', 1, [6, 7, 2])
    put(image, 'PGMDelay', 1, [30])
    put(image, 'PGMOptions', 1, [0x09])
    put(image, 'PGMSerialNumber', 1, [12, 34])
    put(image, 'RemoteFunctionsDefault', 1, [0x12, 0x4B, 0x00, 0x00])
    put(image, 'RemoteControlSerialNumber', 1, [123, 45])
    put(image, 'RemoteFunctions', 1, [0x12, 0x34, 0x00, 0x00])
    put(image, 'RemoteFunctions', 2, [0x11, 0x10, 0x50, 0x00])
    put(image, 'RemoteFunctions', 3, [0x00, 0x05, 0x00, 0x00])
    put(image, 'RemoteFunctions', 4, [0x12, 0x34, 0x00, 0x00])
    put(image, 'v235_KLQ4Options', 1, [0x10])
    put(image, 'MasterCode', 1, [0x12, 0x34, 0x00])
    return image


def edited_image(image):
    image = bytearray(image)
    put(image, 'ZoneLabel', 1, label('Back Door'))
    put(image, 'ZoneAssignment', 1, [3])
    put(image, 'ZoneOptions', 1, [0x9A])
    put(image, 'PartitionOptions', 1, [0x07])
    put(image, 'PGMActivationEvent', 1, [9, 5, 1])
    put(image, 'PGMSerialNumber', 1, [78, 56])
    put(image, 'RemoteFunctions', 2, [0x11, 0x10, 0x58, 0x00])
    put(image, 'v235_KLQ4Options', 1, [0x30])
    put(image, 'UserCode', 3, [0x12, 0xA3, 0x00])
    return image


def default_file(image):
    """The default image: record type 4096, record 0, group 0 with the file and device bytes."""
    return dft.default_file(PRODUCT, ds.one_record_image(4096, image))


def main():
    folder = os.path.join(HERE, 'wqrt')
    os.makedirs(folder, exist_ok=True)
    image = fixture_image()
    files = {
        'wqrt_defaults.dft': default_file(image),
        'wqrt_after_edits.bin': bytes(edited_image(image)),
    }
    for name, content in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(content)
    # The raw images seed the image fuzz target.
    seeds = os.path.join(HERE, 'wqrt_image_fuzz')
    os.makedirs(seeds, exist_ok=True)
    for name, content in (('fixture.bin', bytes(image)), ('after_edits.bin', files['wqrt_after_edits.bin'])):
        with open(os.path.join(seeds, name), 'wb') as f:
            f.write(content)


if __name__ == '__main__':
    main()
