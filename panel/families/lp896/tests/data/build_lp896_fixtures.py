#!/usr/bin/env python3
"""Assembles the LP896 communicator fixtures: an 8192-byte programming image whose values
are placed through this script's own copy of the communicator's map rows (byte count,
stride, address, mask), wrapped as the data stream manager's default file (a "TKDF" file of
product 41845 holding record type 4608, record 0, group 0), and the golden image the tests
expect after their edits. Independent of the program: the stored layouts come from
panel/tests/data's writers.

    python3 build_lp896_fixtures.py      # rewrites lp896/* and lp896_image_fuzz/*

What the image holds (the tests expect exactly this):
  mapping byte [32] 0x5A; installer code 12 A4 00 ("1204"); panel ID 00 42; PC password 12 34;
  baud 115200 low byte first (00 C2 01 00)
  sequence 1 "+15551234", channel 2, primary 1 x3, backup1 2 x4, backup2 3 x5; sequence 2 "5559876"
  IP reporting bits 01, GPRS reporting bits 02; landline on; trouble off; local account 12 A4,
  local sequence 1; dialer sensitivity on; dial tone 1 350, kiss-off duration 1000
  receiver 1: WAN1 192.168.1.10:3061 "rx1.example.com" (option 01), WAN2 10.0.0.2:3062
    "rx2.example.com" (option 04), password "12045", profile 3, account A123, replace 05
  receiver 2: WAN1 203.0.113.5:5000, password empty, profile 1, account 5678
  Ethernet options 9A (HTTPS, other language; bits 3 and 4 outside the mask), static
    192.168.1.50 / 255.255.255.0 / 192.168.1.1 / 8.8.8.8, status 192.168.1.77 / 255.255.0.0 /
    192.168.1.254 / 1.1.1.1, ports 10001, 80, 443, polling 300, failure time 5, SMS language 2
  SMS phone 1 "5551234" 0F (area FF), phone 2 "0*#" 81 (area FF), the others empty 80 (area FF)
  SIM 1 "internet" / "web" / "secret", PIN 00 00 12 34, PUK 12 34 56 78, saver on;
    SIM 2 "apn2.example", PIN 11 11 22 22, PUK 99 99 88 88
  GPRS password "gprs-pass", status 10.64.0.9, port 5000 (13 88), DNS 8.8.4.4, CID code 1234
  pre-paid trigger 1 "5550100"; reportable code bytes 80 01 (no code in the panel's list)
  web page language "Fran\u00e7ais" then FF (not UTF-8) then zeros
  module 1 01 02 41 75 0A 1B 2C 3D 04 .. 0B, module 2 03 04 42 76 DE AD BE EF 01 .. 08,
  IP MAC 00-1A-2B-3C-4D-5E, GPRS MAC 0A-0B-0C-0D-0E-0F; RT6/RT3 options 0A

The edits (lp896_after_edits.bin), through the settings setter: polling 600, DHCP on,
static IP byte 4 60, gateway byte 3 2, GPRS DNS byte 4 8, ports 10002 and 8080, HTTPS off,
HTTPS port 8443, failure time 9, baud 57600, GPRS port 5001, GPRS password "newpass", CID
code 4321, SIM 1 APN "iot.example" and PIN "4321", SIM 2 saver on, sequence 1 "+1 (555) 12"
channel 3, sequence 2 backup2 attempts 9, SMS language 4, SMS phone 1 "5559999" 03, trigger 2 "123", dial tone 1 440, landline off, trouble on, local account
"5607", local sequence 2, RT3 on. Through the receiver setter: receiver 1 WAN1 port 3070,
password "555", WAN2 by name; receiver 2 WAN1 name "backup.example.net", WAN2 first octet
172, account "123", IP reporting on.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL_DATA = os.path.join(HERE, '..', '..', '..', '..', 'tests', 'data')
sys.path.insert(0, PANEL_DATA)

import build_datastream_fixtures as ds  # noqa: E402
import build_default_file_fixtures as dft  # noqa: E402

IMAGE_SIZE = 8192
PRODUCT = b'41845'

# The rows this script writes: name -> (bytes, stride, address, mask).
MAP = {
    'Mapping': (1, 1, 32, 255),
    'End_User_Password': (3, 1, 50, 255),
    'Panel_ID': (2, 1, 53, 255),
    'PC_Password': (2, 1, 55, 255),
    'Baud': (4, 1, 57, 255),
    'SeqPhone': (32, 32, 64, 255),
    'SeqChannel': (1, 1, 128, 255),
    'SeqSerialPrimary': (1, 1, 130, 255),
    'SeqPrimaryAttempts': (1, 1, 132, 255),
    'SeqSerialBackup1': (1, 1, 134, 255),
    'SeqBackup1Attempts': (1, 1, 136, 255),
    'SeqSerialBackup2': (1, 1, 138, 255),
    'SeqBackup2Attempts': (1, 1, 140, 255),
    'IPEnabled': (1, 1, 142, 255),
    'GPRSEnabled': (1, 1, 143, 255),
    'Landline': (1, 1, 144, 255),
    'Trouble': (1, 1, 145, 255),
    'LocalAccount': (2, 1, 146, 255),
    'LocalSequence': (1, 1, 148, 255),
    'Sensitivity': (1, 1, 160, 255),
    'DialTone1': (2, 1, 161, 255),
    'KissoffDuration': (2, 1, 179, 255),
    'Wan1IP': (4, 4, 192, 255),
    'Wan1Port': (2, 2, 200, 255),
    'Password': (16, 16, 204, 255),
    'Wan2IP': (4, 4, 236, 255),
    'Wan2Port': (2, 2, 244, 255),
    'Wan1DNS': (32, 32, 248, 255),
    'Wan2DNS': (32, 32, 312, 255),
    'Wan1Option': (1, 1, 376, 255),
    'Wan2Option': (1, 1, 378, 255),
    'Profile': (1, 1, 380, 255),
    'Account': (4, 4, 382, 255),
    'EthernetOptions': (1, 1, 416, 131),
    'StaticIP': (4, 16, 417, 255),
    'StaticMask': (4, 16, 421, 255),
    'StaticGateway': (4, 16, 425, 255),
    'StaticDNS': (4, 16, 429, 255),
    'StatusIP': (4, 16, 433, 255),
    'StatusMask': (4, 16, 437, 255),
    'StatusGateway': (4, 16, 441, 255),
    'StatusDNS': (4, 16, 445, 255),
    'SoftwarePort': (2, 1, 449, 255),
    'HTTPPort': (2, 1, 451, 255),
    'HTTPSPort': (2, 1, 453, 255),
    'Polling': (2, 1, 455, 255),
    'FailureTime': (1, 1, 464, 255),
    'SMSLanguage': (1, 1, 465, 255),
    'SMSPhone': (16, 18, 496, 255),
    'SMSDirection': (1, 18, 512, 255),
    'SMSArea': (1, 18, 513, 255),
    'APN': (32, 32, 640, 255),
    'APNUser': (32, 32, 704, 255),
    'APNPassword': (32, 32, 768, 255),
    'GPRSPassword': (16, 1, 832, 255),
    'GPRSStatus': (4, 1, 848, 255),
    'GPRSPort': (2, 1, 852, 255),
    'GPRSDNS': (4, 1, 854, 255),
    'SIMOptions': (1, 1, 890, 255),
    'CIDCode': (2, 2, 892, 255),
    'PIN': (4, 4, 895, 255),
    'PUK': (4, 4, 903, 255),
    'Trigger1': (16, 1, 913, 255),
    'Trigger2': (16, 1, 929, 255),
    'ReportableCode': (2, 2, 960, 255),
    'WebLanguage': (32, 1, 1120, 255),
    'ModuleInfo': (16, 16, 1152, 255),
    'IPMac': (6, 6, 1184, 255),
    'GPRSMac': (6, 6, 1190, 255),
    'Replace': (1, 1, 1196, 255),
    'RTOptions': (1, 1, 1198, 255),
}


def put(image, name, index, values):
    """Item index (from 1) of the field, each byte merged through the field's mask."""
    count, stride, address, mask = MAP[name]
    assert len(values) == count, name
    for i, v in enumerate(values):
        at = address + (index - 1) * stride + i
        image[at] = (image[at] & ~mask & 0xFF) | (v & mask)


def low(v, n=2):
    return [(v >> (8 * i)) & 0xFF for i in range(n)]


def high(v):
    return [(v >> 8) & 0xFF, v & 0xFF]


def fixed(text, n):
    raw = text.encode('ascii')
    return list(raw + bytes(n - len(raw)))


DIGIT_CODES = {' ': 0, '0': 10, '*': 11, '#': 12, 'T': 13, 'W': 14, 'P': 15}


def nibbles(phone):
    """Sixteen bytes of digit codes, two a byte, the first in the high half."""
    codes = [DIGIT_CODES.get(c, int(c) if c.isdigit() else 0) for c in phone.ljust(32)]
    return [codes[2 * i] * 16 + codes[2 * i + 1] for i in range(16)]


def chars(phone):
    kept = [ord(c) if c in '0123456789#*+PTW' else 0 for c in phone.ljust(32)]
    return kept[:32]


def coded(digits, n):
    """Digit codes: "0" as A, a missing digit 0, two a byte."""
    codes = ''.join('A' if c == '0' else c for c in digits).ljust(2 * n, '0')
    return [int(codes[2 * i:2 * i + 2], 16) for i in range(n)]


def fixture_image():
    image = bytearray(IMAGE_SIZE)
    put(image, 'Mapping', 1, [0x5A])
    put(image, 'End_User_Password', 1, coded('1204', 3))
    put(image, 'Panel_ID', 1, [0x00, 0x42])
    put(image, 'PC_Password', 1, [0x12, 0x34])
    put(image, 'Baud', 1, low(115200, 4))
    put(image, 'SeqPhone', 1, chars('+15551234'))
    for name, value in (('SeqChannel', 2), ('SeqSerialPrimary', 1), ('SeqPrimaryAttempts', 3),
                        ('SeqSerialBackup1', 2), ('SeqBackup1Attempts', 4), ('SeqSerialBackup2', 3),
                        ('SeqBackup2Attempts', 5)):
        put(image, name, 1, [value])
    put(image, 'SeqPhone', 2, chars('5559876'))
    put(image, 'IPEnabled', 1, [0x01])
    put(image, 'GPRSEnabled', 1, [0x02])
    put(image, 'Landline', 1, [0x01])
    put(image, 'LocalAccount', 1, [0x12, 0xA4])
    put(image, 'LocalSequence', 1, [1])
    put(image, 'Sensitivity', 1, [0x01])
    put(image, 'DialTone1', 1, low(350))
    put(image, 'KissoffDuration', 1, low(1000))
    # Receiver 1.
    put(image, 'Wan1IP', 1, [192, 168, 1, 10])
    put(image, 'Wan1Port', 1, high(3061))
    put(image, 'Wan2IP', 1, [10, 0, 0, 2])
    put(image, 'Wan2Port', 1, high(3062))
    put(image, 'Wan1DNS', 1, fixed('rx1.example.com', 32))
    put(image, 'Wan2DNS', 1, fixed('rx2.example.com', 32))
    put(image, 'Wan1Option', 1, [0x01])
    put(image, 'Wan2Option', 1, [0x04])
    put(image, 'Password', 1, coded('12045', 16))
    put(image, 'Profile', 1, [3])
    put(image, 'Account', 1, [0x23, 0xA1, 0, 0])
    put(image, 'Replace', 1, [0x05])
    # Receiver 2.
    put(image, 'Wan1IP', 2, [203, 0, 113, 5])
    put(image, 'Wan1Port', 2, high(5000))
    put(image, 'Profile', 2, [1])
    put(image, 'Account', 2, [0x78, 0x56, 0, 0])
    # Ethernet and polling.
    image[416] = 0x9A
    put(image, 'StaticIP', 1, [192, 168, 1, 50])
    put(image, 'StaticMask', 1, [255, 255, 255, 0])
    put(image, 'StaticGateway', 1, [192, 168, 1, 1])
    put(image, 'StaticDNS', 1, [8, 8, 8, 8])
    put(image, 'StatusIP', 1, [192, 168, 1, 77])
    put(image, 'StatusMask', 1, [255, 255, 0, 0])
    put(image, 'StatusGateway', 1, [192, 168, 1, 254])
    put(image, 'StatusDNS', 1, [1, 1, 1, 1])
    put(image, 'SoftwarePort', 1, low(10001))
    put(image, 'HTTPPort', 1, low(80))
    put(image, 'HTTPSPort', 1, low(443))
    put(image, 'Polling', 1, low(300))
    put(image, 'FailureTime', 1, [5])
    put(image, 'SMSLanguage', 1, [2])
    # SMS phones.
    put(image, 'SMSPhone', 1, nibbles('5551234'))
    put(image, 'SMSDirection', 1, [0x0F])
    put(image, 'SMSArea', 1, [0xFF])
    put(image, 'SMSPhone', 2, nibbles('0*#'))
    put(image, 'SMSDirection', 2, [0x81])
    put(image, 'SMSArea', 2, [0xFF])
    for n in range(3, 9):
        put(image, 'SMSDirection', n, [0x80])
        put(image, 'SMSArea', n, [0xFF])
    # SIM cards and GPRS.
    put(image, 'APN', 1, fixed('internet', 32))
    put(image, 'APNUser', 1, fixed('web', 32))
    put(image, 'APNPassword', 1, fixed('secret', 32))
    put(image, 'PIN', 1, [0x00, 0x00, 0x12, 0x34])
    put(image, 'PUK', 1, [0x12, 0x34, 0x56, 0x78])
    put(image, 'SIMOptions', 1, [0x01])
    put(image, 'APN', 2, fixed('apn2.example', 32))
    put(image, 'PIN', 2, [0x11, 0x11, 0x22, 0x22])
    put(image, 'PUK', 2, [0x99, 0x99, 0x88, 0x88])
    put(image, 'GPRSPassword', 1, fixed('gprs-pass', 16))
    put(image, 'GPRSStatus', 1, [10, 64, 0, 9])
    put(image, 'GPRSPort', 1, high(5000))
    put(image, 'GPRSDNS', 1, [8, 8, 4, 4])
    put(image, 'CIDCode', 1, low(1234))
    put(image, 'Trigger1', 1, nibbles('5550100'))
    put(image, 'ReportableCode', 1, [0x80, 0x01])
    put(image, 'WebLanguage', 1, list('Fran\u00e7ais'.encode('utf-8') + b'\xff' + bytes(22)))
    put(image, 'ModuleInfo', 1, [1, 2, 0x41, 0x75, 0x0A, 0x1B, 0x2C, 0x3D, 4, 5, 6, 7, 8, 9, 10, 11])
    put(image, 'ModuleInfo', 2, [3, 4, 0x42, 0x76, 0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8])
    put(image, 'IPMac', 1, [0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E])
    put(image, 'GPRSMac', 1, [0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F])
    put(image, 'RTOptions', 1, [0x0A])
    return image


def edited_image(image):
    image = bytearray(image)
    put(image, 'Polling', 1, low(600))
    image[416] = 0x9B  # DHCP on
    image[416] = 0x99  # HTTPS off; bits 3 and 4 kept
    put(image, 'StaticIP', 1, [192, 168, 1, 60])
    put(image, 'StaticGateway', 1, [192, 168, 2, 1])
    put(image, 'GPRSDNS', 1, [8, 8, 4, 8])
    put(image, 'SoftwarePort', 1, low(10002))
    put(image, 'HTTPPort', 1, low(8080))
    put(image, 'HTTPSPort', 1, low(8443))
    put(image, 'FailureTime', 1, [9])
    put(image, 'Baud', 1, low(57600, 4))
    put(image, 'GPRSPort', 1, high(5001))
    put(image, 'GPRSPassword', 1, fixed('newpass', 16))
    put(image, 'CIDCode', 1, low(4321))
    put(image, 'APN', 1, fixed('iot.example', 32))
    put(image, 'PIN', 1, [0x00, 0x00, 0x43, 0x21])
    put(image, 'SIMOptions', 2, [0x01])
    put(image, 'SeqPhone', 1, chars('+1 (555) 12'))
    put(image, 'SeqChannel', 1, [3])
    put(image, 'SeqBackup2Attempts', 2, [9])
    put(image, 'SMSLanguage', 1, [4])
    put(image, 'SMSPhone', 1, nibbles('5559999'))
    put(image, 'SMSDirection', 1, [0x03])
    put(image, 'Trigger2', 1, nibbles('123'))
    put(image, 'DialTone1', 1, low(440))
    put(image, 'Landline', 1, [0x00])
    put(image, 'Trouble', 1, [0x01])
    put(image, 'LocalAccount', 1, coded('5607', 2))
    put(image, 'LocalSequence', 1, [2])
    put(image, 'RTOptions', 1, [0x0E])
    # Receivers.
    put(image, 'Wan1Port', 1, high(3070))
    put(image, 'Password', 1, coded('555', 16))
    put(image, 'Wan2Option', 1, [0x01])
    put(image, 'Wan1DNS', 2, fixed('backup.example.net', 32))
    put(image, 'Wan2IP', 2, [172, 0, 0, 0])
    put(image, 'Account', 2, [0x23, 0xA1, 0, 0])
    put(image, 'IPEnabled', 1, [0x03])
    return image


def default_file(image):
    """The default image: record type 4608, record 0, group 0 with the file and device bytes."""
    return dft.default_file(PRODUCT, ds.one_record_image(4608, image))


def main():
    folder = os.path.join(HERE, 'lp896')
    os.makedirs(folder, exist_ok=True)
    image = fixture_image()
    edited = bytes(edited_image(image))
    files = {
        'lp896_image.bin': bytes(image),
        'lp896_defaults.dft': default_file(image),
        'lp896_after_edits.bin': edited,
    }
    for name, content in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(content)
    # The raw images seed the image fuzz target.
    seeds = os.path.join(HERE, 'lp896_image_fuzz')
    os.makedirs(seeds, exist_ok=True)
    for name, content in (('fixture.bin', bytes(image)), ('after_edits.bin', edited)):
        with open(os.path.join(seeds, name), 'wb') as f:
            f.write(content)


if __name__ == '__main__':
    main()
