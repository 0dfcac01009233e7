#!/usr/bin/env python3
"""Assembles the WQ/RT/Y panel fixtures: an 8192-byte programming image whose values are
placed through this script's own copy of the family's map rows (byte count, stride, address
and mask pairs), wrapped as the data stream manager's default file (a "TKDF" file holding an
image with record type 4096, record 0, group 0), and the golden image the tests expect after
their edits. Independent of the program: the stored layouts come from panel/tests/data's
writers.

    python3 build_wqrt_fixtures.py      # rewrites wqrt/*, wqrt_image_fuzz/* and wqrt_streams_fuzz/*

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
  options: code options 0x21 (4-digit codes), zone options 1 0x2C, dialer options 0x21, event
  options 0x11 0x22 0x84, CP-01 options 0xC1, EN 50131 options 0xC3, daylight option 1;
  call-waiting code "*70" (B7 A0 00 00)
  reporting: format 0x45, accounts 12 34 and 0A BC, central station 1 "5551234"
  identity: panel ID 12 AB, PC password 00 05, PC number "5550"; daylight start 3 10 1 2 0,
  stop 11 3 1 2 0, region 18; installer code 12 34 12, maintenance code 56 78 56
  timings: entry delay 1 30, test report at 13:45, TLM fail 16, auto trouble shutdown 7
  report codes: zone 1 alarm 0x31, zone 3 tamper 0x44, user 1 arming 0x51, special system
  record 1 0x61 and record 6 (the "878" item in place 2) 0x62, communication Ex 0x77
  IP reporting: options 0xB0, accounts 12 34 and 0A BC; receiver 1 WAN2 10.1.2.3, WAN1 port
  3061, password "1A2B", profile 2, status 0x40; receiver 2 WAN1 10.0.0.5
  GSM: line priority 0xA5, fail timer 10, language 3, 30 minutes on the SIM, site "Main St",
  access point "internet" / "gprs" / "secret", port 8080, IP passwords "inst" and "user1",
  destination 1 "5551234", events 0x05, areas 0x01

The IP and GSM edits (wqrt_after_ip_gsm.bin): see ip_gsm_image. The custom WQ/RT panel
(custom_defaults.dft, custom_after_edits.bin): see custom_image and custom_edited_image; its
camera settings lists (wqrt/cameras*.bin, first byte 1 in the stream fuzz seeds): CAMERA_LISTS. The bus-module lists
(wqrt/bus_modules*.bin, and with a first byte 0 the seeds of tests/fuzz/wqrt_streams_fuzz.cpp):
see BUS_MODULE_LISTS. The whole-image round trip of every model (custom_canonical.bin,
y43_canonical.bin, and after its edits custom_canonical_edited.bin, y43_canonical_edited.bin):
see canonical_image and round_trip_edited_image.

The edits (wqrt_after_edits.bin): zone 1 "Back Door", both areas, options 0x9A; area 1
options 0x07; PGM 1 activation group 9, serial "056078" (reversed: 78 56); remote 2 button F
panic 1 (buttons 11 10 58 00) and its one-touch disarm (KLQ4 byte 0x30); user 3 code "1203"
(12 A3 00).

The settings edits (wqrt_after_settings.bin, from the fixture): account 1 "12" (00 12), format 2
1 (0x41), central station 2 "55P12" (55 E1 20); panel ID "5A" (5A 00), start minute 75 after
hour 2 (hour 3, minute 0), stop week day 9 (7), region 150 (99); installer "1034" (1A 34 1A),
lock 2; zone options 1 tamper recognition 1 (0x28), dialer TLM 2 alone (0x02), CP-01 exit delay
restart (0xC3; FB35 supported), EN 50131 options unchanged (not supported); entry delay 1 45,
test report at 06:30; user 4 code "102030" (1A 2A 3A); zone 3 tamper 0x45; user 2 arming 0x52;
the "878" system item 0x63; the "884" communication item 0x78.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PANEL_DATA = os.path.join(HERE, '..', '..', '..', '..', 'tests', 'data')
sys.path.insert(0, PANEL_DATA)

import build_datastream_fixtures as ds  # noqa: E402
import build_default_file_fixtures as dft  # noqa: E402
import build_item_stream_fixtures as items  # noqa: E402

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
    'CodeOptions': (1, 1, [(2197, 255)]),
    'ZoneOptions1': (1, 1, [(2201, 255)]),
    'CP_01_Options': (1, 1, [(2203, 255)]),
    'EN50131Options': (1, 1, [(2204, 255)]),
    'DayLightOptions': (1, 1, [(2205, 255)]),
    'DialerOptions1': (1, 1, [(2213, 255)]),
    'EventOptions1': (1, 1, [(2215, 255)]),
    'EventOptions2': (1, 1, [(2216, 255)]),
    'EventOptions3': (1, 1, [(2217, 255)]),
    'DisableCallWaiting': (4, 1, [(2375, 255)]),
    'ReportingFormat': (1, 1, [(2366, 255)]),
    'ReportingAccPart1': (2, 2, [(2367, 255)]),
    'ReportingAccPart2': (2, 2, [(2369, 255)]),
    'CentralPhone1': (16, 16, [(2384, 255)]),
    'CentralPhone2': (16, 16, [(2400, 255)]),
    'PanelID': (2, 2, [(2560, 255)]),
    'PCPswd': (2, 2, [(2562, 255)]),
    'PCPhoneNo': (16, 16, [(2576, 255)]),
    'StartDaylightSaving': (5, 5, [(2346, 255)]),
    'StopDaylightSaving': (5, 5, [(2351, 255)]),
    'DayLightCountryCode': (1, 1, [(2277, 255)]),
    'InstallerCodeLock': (1, 1, [(2976, 255)]),
    'InstallerCode': (3, 3, [(2978, 255)]),
    'MaintenanceCode': (3, 3, [(2981, 255)]),
    'EntryDelay1': (1, 1, [(2256, 255)]),
    'AutoTestReportTime': (2, 2, [(2336, 255)]),
    'TLMFail': (1, 1, [(2294, 255)]),
    'AutoTroubleShutdownCounter': (1, 1, [(2268, 255)]),
    'ZoneAlarmCode': (1, 4, [(2624, 255)]),
    'ZoneTamperCode': (1, 4, [(2626, 255)]),
    'UserArmingCode': (1, 2, [(2752, 255)]),
    'SpecialReportingCode': (1, 1, [(2940, 255)]),
    'SpecialCommunicationCodeEx': (1, 1, [(2380, 255)]),
    'UserCode': (3, 3, [(2987, 255)]),
    'ZoneSerialNumber': (2, 2, [(3240, 255)]),
    'PGMSerialNumber': (2, 2, [(3304, 255)]),
    'RemoteControlSerialNumber': (2, 2, [(3336, 255)]),
    'v235_KLQ4Options': (1, 1, [(3856, 255)]),
    'V450_Zone_Definition_Template_Disarmed': (1, 4, [(3634, 255)]),
    'V450_Zone_Definition_Template_StayArmed': (1, 4, [(3635, 255)]),
    'V450_Zone_Definition_Template_SleepArmed': (1, 4, [(3636, 255)]),
    'V450_Zone_Definition_Template_FullArmed': (1, 4, [(3637, 255)]),
    'V420_IPR_Options': (1, 1, [(2219, 255)]),
    'V420_IPR_Accounts': (2, 2, [(2544, 255)]),
    'V420_IPR_IPAddress_WAN1': (4, 4, [(3504, 255)]),
    'V420_IPR_Port_WAN1': (2, 2, [(3488, 255)]),
    'V420_IPR_IPAddress_WAN2': (4, 4, [(3516, 255)]),
    'V420_IPR_Port_WAN2': (2, 2, [(3494, 255)]),
    'V420_IPR_Password': (16, 16, [(4240, 255)]),
    'V420_IPR_Profile': (1, 1, [(2356, 255)]),
    'V420_IPR_Status': (2, 2, [(2564, 255)]),
    'v260_GSMPhoneLinePriority': (1, 1, [(2218, 255)]),
    'v260_GSMNetworkFailTimer': (1, 1, [(2342, 255)]),
    'v260_SMSLanguage': (1, 1, [(2343, 255)]),
    'v260_MinutesonSIMUntilTrouble': (1, 1, [(2344, 255)]),
    'v260_SMSSiteName': (16, 16, [(1728, 255)]),
    'v260_AccessPointName': (32, 32, [(7840, 255)]),
    'v260_AccessPointUsername': (32, 32, [(7872, 255)]),
    'v260_AccessPointPassword': (32, 32, [(7904, 255)]),
    'v260_AccessPointPort': (2, 2, [(3486, 255)]),
    'v260_IPInstallerPassword': (16, 16, [(7936, 255)]),
    'v260_IPEndUserPassword': (16, 16, [(7952, 255)]),
    'v260_SMSPhoneNo': (16, 18, [(8000, 255)]),
    'v260_SMSReportedEvents': (1, 18, [(8016, 255)]),
    'v260_SMSAssignedPartitions': (1, 18, [(8017, 3)]),
    'DialerOptions2': (1, 1, [(2214, 255)]),
    'v120_BusModuleSerialNo': (4, 6, [(3937, 255)]),
    'v120_BusModuleID': (1, 6, [(3942, 255)]),
    'BusModuleLabel': (16, 16, [(1328, 255)]),
    'v120_BusModuleKeypadHoldQZones': (4, 4, [(4027, 255)]),
    'WKLabel': (16, 16, [(1600, 255)]),
    'WRLabel': (16, 16, [(1568, 255)]),
    'WSLabel': (16, 16, [(1744, 255)]),
    'v120_RFKeypadSerialNumber': (2, 2, [(3404, 255)]),
    'v120_RFRepeaterSerialNumber': (2, 2, [(3400, 255)]),
    'WSirenSeialNo': (2, 2, [(3420, 255)]),
    'v120_RFKeypadOptions': (1, 1, [(3468, 255)]),
    'v120_ExtendedModuleOptions': (1, 1, [(3469, 255)]),
    'v120_VJ2HoldQZones': (4, 4, [(3432, 255)]),
    'v210_WK5HoldQZones': (4, 4, [(3470, 255)]),
    'v120_RepeaterRFKeypadMess': (1, 10, [(3448, 255)]),
    'v120_RepeaterRFZoneMess': (4, 10, [(3449, 255)]),
    'v120_RepeaterRFPGMMess': (2, 10, [(3453, 255)]),
    'v120_RFSignalStrengthWK': (1, 1, [(3610, 255)]),
    'v120_RFSignalStrengthWR': (1, 1, [(3608, 255)]),
    'RFSignalStrengthWS': (1, 1, [(3618, 255)]),
    'V450_PGM_Voltage_Output': (1, 1, [(2206, 255)]),
    'Camera_Display_Indication': (1, 3, [(2816, 1)]),
    'Camera_Sensity_Level': (1, 3, [(2817, 255)]),
    'Camera_Security_Level': (1, 3, [(2818, 255)]),
}


def put(image, name, index, values):
    """Item index (from 1) of the field: each byte merged through its mask."""
    count, stride, pairs = MAP[name]
    assert len(values) == count, name
    for i, v in enumerate(values):
        address, mask = pairs[i] if i < len(pairs) else (pairs[0][0] + i, pairs[0][1])
        at = address + (index - 1) * stride
        image[at] = (image[at] & ~mask & 0xFF) | (v & mask)


# Dialing digits: two a byte, first in the high nibble; blank 0, "0" 10, "*" 11, "#" 12,
# "T" 13, "P" 14; the rest of the field 0.
DIGITS = {' ': 0, '0': 10, '*': 11, '#': 12, 'T': 13, 'P': 14}
DIGITS.update({str(d): d for d in range(1, 10)})


def dialing(text, size=16):
    out = [0] * size
    for i, c in enumerate(text):
        out[i // 2] += DIGITS[c] * (16 if i % 2 == 0 else 1)
    return out


def label(text, tail=b'', size=16):
    raw = text.encode('ascii') + tail
    return list(raw + b' ' * (size - len(raw)))


def hex_password(digits):
    """IP receiver password: hex digits two a byte, high nibble first, the rest zeros."""
    digits = digits + '0' * (32 - len(digits))
    return [int(digits[2 * k:2 * k + 2], 16) for k in range(16)]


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
    put(image, 'CodeOptions', 1, [0x21])
    put(image, 'ZoneOptions1', 1, [0x2C])
    put(image, 'DialerOptions1', 1, [0x21])
    put(image, 'EventOptions1', 1, [0x11])
    put(image, 'EventOptions2', 1, [0x22])
    put(image, 'EventOptions3', 1, [0x84])
    put(image, 'CP_01_Options', 1, [0xC1])
    put(image, 'EN50131Options', 1, [0xC3])
    put(image, 'DayLightOptions', 1, [0x01])
    put(image, 'DisableCallWaiting', 1, dialing('*70', 4))
    put(image, 'ReportingFormat', 1, [0x45])
    put(image, 'ReportingAccPart1', 1, [0x12, 0x34])
    put(image, 'ReportingAccPart2', 1, [0x0A, 0xBC])
    put(image, 'CentralPhone1', 1, dialing('5551234'))
    put(image, 'PanelID', 1, [0x12, 0xAB])
    put(image, 'PCPswd', 1, [0x00, 0x05])
    put(image, 'PCPhoneNo', 1, dialing('5550'))
    put(image, 'StartDaylightSaving', 1, [3, 10, 1, 2, 0])
    put(image, 'StopDaylightSaving', 1, [11, 3, 1, 2, 0])
    put(image, 'DayLightCountryCode', 1, [18])
    put(image, 'InstallerCode', 1, [0x12, 0x34, 0x12])
    put(image, 'MaintenanceCode', 1, [0x56, 0x78, 0x56])
    put(image, 'EntryDelay1', 1, [30])
    put(image, 'AutoTestReportTime', 1, [13, 45])
    put(image, 'TLMFail', 1, [16])
    put(image, 'AutoTroubleShutdownCounter', 1, [7])
    put(image, 'ZoneAlarmCode', 1, [0x31])
    put(image, 'ZoneTamperCode', 3, [0x44])
    put(image, 'UserArmingCode', 1, [0x51])
    put(image, 'SpecialReportingCode', 1, [0x61])
    put(image, 'SpecialReportingCode', 6, [0x62])
    put(image, 'SpecialCommunicationCodeEx', 1, [0x77])
    # IP reporting: silent alarm becomes audible, as backup, enabled; receiver 1: WAN2
    # 10.1.2.3, WAN1 port 3061, password "1A2B", profile 2, status bit 6; receiver 2: WAN1
    # 10.0.0.5; accounts "1234" and "0ABC".
    put(image, 'V420_IPR_Options', 1, [0xB0])
    put(image, 'V420_IPR_Accounts', 1, [0x12, 0x34])
    put(image, 'V420_IPR_Accounts', 2, [0x0A, 0xBC])
    put(image, 'V420_IPR_IPAddress_WAN2', 1, [10, 1, 2, 3])
    put(image, 'V420_IPR_Port_WAN1', 1, [0x0B, 0xF5])
    put(image, 'V420_IPR_IPAddress_WAN1', 2, [10, 0, 0, 5])
    put(image, 'V420_IPR_Password', 1, hex_password('1A2B'))
    put(image, 'V420_IPR_Profile', 1, [2])
    put(image, 'V420_IPR_Status', 1, [0x40, 0x00])
    # GSM: primary and voice module on GSM, troubles only, RF interference (0xA5); fail
    # timer 10, language 3, 30 minutes; site "Main St", access point "internet" "gprs"
    # "secret" port 8080; IP passwords "inst" and "user1"; destination 1 "5551234" with
    # alarms and troubles, area 1.
    put(image, 'v260_GSMPhoneLinePriority', 1, [0xA5])
    put(image, 'v260_GSMNetworkFailTimer', 1, [10])
    put(image, 'v260_SMSLanguage', 1, [3])
    put(image, 'v260_MinutesonSIMUntilTrouble', 1, [30])
    put(image, 'v260_SMSSiteName', 1, label('Main St'))
    put(image, 'v260_AccessPointName', 1, label('internet', size=32))
    put(image, 'v260_AccessPointUsername', 1, label('gprs', size=32))
    put(image, 'v260_AccessPointPassword', 1, label('secret', size=32))
    put(image, 'v260_AccessPointPort', 1, [0x1F, 0x90])
    put(image, 'v260_IPInstallerPassword', 1, label('inst'))
    put(image, 'v260_IPEndUserPassword', 1, label('user1'))
    put(image, 'v260_SMSPhoneNo', 1, dialing('5551234'))
    put(image, 'v260_SMSReportedEvents', 1, [0x05])
    put(image, 'v260_SMSAssignedPartitions', 1, [0x01])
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


def settings_image(image):
    image = bytearray(image)
    put(image, 'ReportingAccPart1', 1, [0x00, 0x12])
    put(image, 'ReportingFormat', 1, [0x41])
    put(image, 'CentralPhone2', 1, dialing('55P12'))
    put(image, 'PanelID', 1, [0x5A, 0x00])
    put(image, 'StartDaylightSaving', 1, [3, 10, 1, 3, 0])
    put(image, 'StopDaylightSaving', 1, [11, 3, 7, 2, 0])
    put(image, 'DayLightCountryCode', 1, [99])
    put(image, 'InstallerCode', 1, [0x1A, 0x34, 0x1A])
    put(image, 'InstallerCodeLock', 1, [2])
    put(image, 'ZoneOptions1', 1, [0x28])
    put(image, 'DialerOptions1', 1, [0x02])
    put(image, 'CP_01_Options', 1, [0xC3])
    put(image, 'EntryDelay1', 1, [45])
    put(image, 'AutoTestReportTime', 1, [6, 30])
    put(image, 'UserCode', 4, [0x1A, 0x2A, 0x3A])
    put(image, 'ZoneTamperCode', 3, [0x45])
    put(image, 'UserArmingCode', 2, [0x52])
    put(image, 'SpecialReportingCode', 6, [0x63])
    put(image, 'SpecialCommunicationCodeEx', 1, [0x78])
    return image


def ip_gsm_image(image):
    """After the IP and GSM writers: receiver 1 password "ABCDEF", profile 5; receiver 2 WAN2
    octet 1 172; account 2 "7"; options audible alarm, in addition, enabled; GSM silent
    alarm (0xB5), fail timer 20, site "Depot", access point "web.apn", installer password
    "pw 1", destination 1 troubles only and both areas, destination 2 "*12#"."""
    image = bytearray(image)
    put(image, 'V420_IPR_Password', 1, hex_password('ABCDEF'))
    put(image, 'V420_IPR_Profile', 1, [5])
    put(image, 'V420_IPR_IPAddress_WAN2', 2, [172, 0, 0, 0])
    put(image, 'V420_IPR_Accounts', 2, [0x00, 0x07])
    put(image, 'V420_IPR_Options', 1, [0xE0])
    put(image, 'v260_GSMPhoneLinePriority', 1, [0xB5])
    put(image, 'v260_GSMNetworkFailTimer', 1, [20])
    put(image, 'v260_SMSSiteName', 1, label('Depot'))
    put(image, 'v260_AccessPointName', 1, label('web.apn', size=32))
    put(image, 'v260_IPInstallerPassword', 1, label('pw 1'))
    put(image, 'v260_SMSPhoneNo', 2, dialing('*12#'))
    put(image, 'v260_SMSReportedEvents', 1, [0x04])
    put(image, 'v260_SMSAssignedPartitions', 1, [0x03])
    return image


# ---- Bus-module record lists (the stored list layout; first byte 0 in the fuzz seeds) ----
# The filer signature, the list's class name, a list start, per record its class name and
# its property block twice (class name, list start, the published properties, empty texts
# left out, list end), a list end.

SIGNATURE = b'TPF0'
LIST_BEGIN = b'\x01'
LIST_END = b'\x00'
NULL_GUID = '{00000000-0000-0000-0000-000000000000}'


text, ident, name, integer = items.text, items.ident, items.name, items.integer


def bus_module(serial, label_text, lcd, guid, yv5, keypad_zone, kind, bus_id, paths, class_name='TWQRT_YBusModule'):
    pairs = [('SerialNo', text(serial) if serial else None), ('ModuleLabel', text(label_text) if label_text else None),
             ('LCDModuleLabel', text(lcd) if lcd else None), ('StrModuleGuid', text(guid)), ('YV5ID', integer(yv5)),
             ('KeypadZone', integer(keypad_zone)), ('ModuleType', ident(kind)), ('BusID', integer(bus_id)),
             ('NbrHoldQ', integer(4))] + [('HoldQPath%d' % (k + 1), integer(p)) for k, p in enumerate(paths)]
    block = text(class_name) + LIST_BEGIN + b''.join(name(n) + v for n, v in pairs if v is not None) + LIST_END
    return text(class_name) + block * 2


def bus_module_list(items, list_class='TWQRT_YBusModuleList'):
    return SIGNATURE + text(list_class) + LIST_BEGIN + b''.join(items) + LIST_END


KEYPAD_GUID = '{12345678-9ABC-DEF0-1234-56789ABCDEF0}'
KEYPAD = bus_module('00A1B2C3', 'Hall keypad', 'HALL KEYPAD', KEYPAD_GUID, -1, 5, 'mt_WQ_RT_Keypad', 3, (1, 2, 0, 0))
EXPANDER = bus_module('00FFEE01', '', '', NULL_GUID, 2, 0, 'mt_WQ_RT_YV5', 7, (0, 0, 0, 0))
BUS_MODULE_LISTS = {
    # A keypad and a zone expander, as the list saves them.
    'bus_modules.bin': bus_module_list([KEYPAD, EXPANDER]),
    # A registered class that is no bus-module record ends the load after the keypad.
    'bus_modules_foreign.bin': bus_module_list([KEYPAD, text('TWQWirelessSiren'), EXPANDER]),
    # Another list's class name: nothing is loaded.
    'bus_modules_wrong_list.bin': bus_module_list([KEYPAD], 'TDoorGroupList'),
}


# ---- The Y43 panel: its bus table and the round trip of its zone, option and module writers ----

# Bus slot, serial bytes, ID byte, label; the keypad's HoldQ zones.
Y43_BUS = [
    (1, [0x11, 0xA0, 0xB0, 0xC0], 12, 'Hall'),     # keypad serving zone 12
    (2, [0x3F, 0x00, 0x00, 0x01], 1, 'Exp one'),   # expander 1
    (3, [0x3F, 0x00, 0x00, 0x02], 2, ''),          # expander 2
    (4, [0x94, 0x00, 0x00, 0x01], 0, ''),          # PGM4
    (5, [0x3B, 0x00, 0x00, 0x01], 0, ''),          # TQX4
]
Y43_KEYPAD_HOLDQ = [3, 0, 7, 9]


def y43_image():
    """A Y43 image: the bus table above, zone 2 "Desk" (definition 1, options 0x01), zone 20
    definition 5 with options 0x87, dialer report options 0x11."""
    image = bytearray(IMAGE_SIZE)
    for slot, serial, ident_byte, text_label in Y43_BUS:
        put(image, 'v120_BusModuleSerialNo', slot, serial)
        put(image, 'v120_BusModuleID', slot, [ident_byte])
        if text_label:
            put(image, 'BusModuleLabel', slot, label(text_label))
    put(image, 'v120_BusModuleKeypadHoldQZones', 1, Y43_KEYPAD_HOLDQ)
    put(image, 'ZoneLabel', 2, label('Desk'))
    put(image, 'ZoneDefinition', 2, [1])
    put(image, 'ZoneOptions', 2, [0x01])
    put(image, 'ZoneDefinition', 20, [5])
    put(image, 'ZoneOptions', 20, [0x87])
    put(image, 'DialerOptions2', 1, [0x11])
    return image


def y43_edited_image(image):
    """After the round trip: zone 2 "Lobby", both areas, options bypass and pulsed (0x12);
    zone 20 definition 25 with key-switch options disarm and stay (0x28: the other bits
    cleared); dialer report options disarming, restore, at the hour, Contact ID override,
    keypad squawk (0x9B); the keypad's HoldQ zones 4 5 0 9 and its label "Front hall"."""
    image = bytearray(image)
    put(image, 'ZoneLabel', 2, label('Lobby'))
    put(image, 'ZoneAssignment', 2, [3])
    put(image, 'ZoneOptions', 2, [0x12])
    put(image, 'ZoneDefinition', 20, [25])
    put(image, 'ZoneOptions', 20, [0x28])
    put(image, 'DialerOptions2', 1, [0x9B])
    put(image, 'v120_BusModuleKeypadHoldQZones', 1, [4, 5, 0, 9])
    put(image, 'BusModuleLabel', 1, label('Front hall'))
    return image


# ---- The custom WQ/RT panel: wireless devices, cameras, zones and outputs ----

def custom_image():
    """A custom panel's image: keypad 1 "Hall" with byte 255 and serial "012034" (34 12),
    keypad 2 "Desk" "000007"; supervision of keypads 1, 2 and 8 (0x83 at 3468); HoldQ zones of
    keypad 4 (1 2 3 4 at 3444) and keypad 6 (5 6 7 8 at 3474); keypad 1 signal 40. Repeater 1
    "Rep one" (255 a blank) "001002", flags keypads 0x05, zones 01 80 00 FF, outputs 03 10;
    repeater 2 keypad flags 0xA0, signal 33. Siren 1 "Yard" (255 a blank) "000200", siren 4
    signal 21. Extended module options 0x25: repeater 1, sirens 1 and 4. Cameras: 1 FE 03 02,
    2 01 05 01, 3's display byte FE. Zone 1 definition 25 options 0x18 (disarm zone, arm
    only); zone 2 definition 5, area 2, options 0x12, speed 60; zone 3 serial 45 123 (a
    transmitter, "123045"); zone 4 definition 34 (template 2: 7 8 9 10). Voltage outputs
    0x05 (outputs 1 and 3), output 1 RF serial 12 34 ("034012"); dialer report options 0x11."""
    image = bytearray(IMAGE_SIZE)
    put(image, 'WKLabel', 1, label('Hall', b'\xff'))
    put(image, 'v120_RFKeypadSerialNumber', 1, [34, 12])
    put(image, 'WKLabel', 2, label('Desk'))
    put(image, 'v120_RFKeypadSerialNumber', 2, [7, 0])
    put(image, 'v120_RFKeypadOptions', 1, [0x83])
    put(image, 'v120_VJ2HoldQZones', 4, [1, 2, 3, 4])
    put(image, 'v210_WK5HoldQZones', 2, [5, 6, 7, 8])
    put(image, 'v120_RFSignalStrengthWK', 1, [40])
    put(image, 'WRLabel', 1, label('Rep one', b'\xff'))
    put(image, 'v120_RFRepeaterSerialNumber', 1, [2, 1])
    put(image, 'v120_RepeaterRFKeypadMess', 1, [0x05])
    put(image, 'v120_RepeaterRFZoneMess', 1, [0x01, 0x80, 0x00, 0xFF])
    put(image, 'v120_RepeaterRFPGMMess', 1, [0x03, 0x10])
    put(image, 'v120_RepeaterRFKeypadMess', 2, [0xA0])
    put(image, 'v120_RFSignalStrengthWR', 2, [33])
    put(image, 'WSLabel', 1, label('Yard', b'\xff'))
    put(image, 'WSirenSeialNo', 1, [200, 0])
    put(image, 'RFSignalStrengthWS', 4, [21])
    put(image, 'v120_ExtendedModuleOptions', 1, [0x25])
    image[2816:2823] = bytes([0xFE, 3, 2, 1, 5, 1, 0xFE])
    put(image, 'ZoneDefinition', 1, [25])
    put(image, 'ZoneOptions', 1, [0x18])
    put(image, 'ZoneDefinition', 2, [5])
    put(image, 'ZoneAssignment', 2, [2])
    put(image, 'ZoneOptions', 2, [0x12])
    put(image, 'ZoneInputSpeed', 2, [60])
    put(image, 'ZoneSerialNumber', 3, [45, 123])
    put(image, 'ZoneDefinition', 4, [34])
    for name, value in (('Disarmed', 7), ('StayArmed', 8), ('SleepArmed', 9), ('FullArmed', 10)):
        put(image, 'V450_Zone_Definition_Template_' + name, 2, [value])
    put(image, 'V450_PGM_Voltage_Output', 1, [0x05])
    put(image, 'PGMSerialNumber', 1, [12, 34])
    put(image, 'DialerOptions2', 1, [0x11])
    return image


def custom_edited_image(image):
    """After the custom panel's writers: keypad 2 supervision off and keypad 3 on (0x85 at
    3468, 3469 untouched by them), keypad 3 "Office" "000150", keypad 4 HoldQ 9 10 11 12 (at
    3444), keypad 6 HoldQ 13 14 0 0 (at 3474); repeater 2 "Rep two" with zone flag 17 (byte
    01 at 3461), repeater 1 untouched; siren 1 supervision off, siren 2 on, siren 3 "Porch"
    "001001"; live display on: 3469 0xA9; camera 2 display 0 (bit 0 of 2819), camera 3
    display 1, levels 4 and 3 (2822 keeps its other bits: 0xFF); zone 1 key-switch options
    stay alone (0x20), zone 2 area both, options bypass and silent (0x0A); output 1 voltage
    off and output 5 on (0x14 at 2206); dialer report options 0x9B."""
    image = bytearray(image)
    put(image, 'v120_RFKeypadOptions', 1, [0x85])
    put(image, 'WKLabel', 3, label('Office'))
    put(image, 'v120_RFKeypadSerialNumber', 3, [150, 0])
    put(image, 'v120_VJ2HoldQZones', 4, [9, 10, 11, 12])
    put(image, 'v210_WK5HoldQZones', 2, [13, 14, 0, 0])
    put(image, 'WRLabel', 2, label('Rep two'))
    put(image, 'v120_RepeaterRFZoneMess', 2, [0x00, 0x00, 0x01, 0x00])
    put(image, 'WSLabel', 3, label('Porch'))
    put(image, 'WSirenSeialNo', 3, [1, 1])
    put(image, 'v120_ExtendedModuleOptions', 1, [0xA9])
    put(image, 'Camera_Display_Indication', 2, [0])
    put(image, 'Camera_Display_Indication', 3, [1])
    put(image, 'Camera_Sensity_Level', 3, [4])
    put(image, 'Camera_Security_Level', 3, [3])
    put(image, 'ZoneOptions', 1, [0x20])
    put(image, 'ZoneAssignment', 2, [3])
    put(image, 'ZoneOptions', 2, [0x0A])
    put(image, 'V450_PGM_Voltage_Output', 1, [0x14])
    put(image, 'DialerOptions2', 1, [0x9B])
    return image


# Camera settings lists (the stored list layout; first byte 1 in the stream fuzz seeds).
def camera_settings(number, display, sensity, security, class_name='TCameraSettings'):
    pairs = [('CameraNo', integer(number)), ('DisplayIndication', integer(display)),
             ('SensityLevel', integer(sensity)), ('SecurityLevel', integer(security))]
    return text(class_name) + text(class_name) + LIST_BEGIN + b''.join(name(n) + v for n, v in pairs) + LIST_END


CAMERA_LISTS = {
    'cameras.bin': bus_module_list([camera_settings(1, 1, 3, 2), camera_settings(2, 0, 5, 1)],
                                   'TCameraSettingsList'),
    # A registered class that is no camera setting ends the load after the first.
    'cameras_foreign.bin': bus_module_list([camera_settings(1, 1, 3, 2), text('TWQWirelessSiren'),
                                            camera_settings(2, 0, 5, 1)], 'TCameraSettingsList'),
}


def canonical_image(image):
    """The image as the writers give it back from what they read: a remote control's button
    set left unprogrammed (its first two bytes zero; the default set at 2048, remote r at
    2048 + 4r) reads as the factory buttons (A regular arming 1, B output group 8 = 11,
    C output group 9 = 12, BC disabled 0), which are written back."""
    image = bytearray(image)
    for r in range(33):
        at = 2048 + 4 * r
        if image[at] == 0 and image[at + 1] == 0:
            image[at], image[at + 1] = 0x1B, 0xC0
    return image


def round_trip_edited_image(image):
    """The edits of the whole-image round trip, the same for every model, over its canonical
    image: zone 2 "Lobby", both areas, bypassed with a silent alarm (its other option bits
    kept); area 1 auto-arming on no movement; PGM 1 activated by event group 9, delay 30;
    remote 2 button F panic 1 (low nibble of its third button byte) and its one-touch disarm
    (an even remote: bit 5 of the KLQ4 byte); user 3 code "1203" (12 A3 00); dialer report
    options restore, test report at the hour and keypad squawk (bits 1, 3 and 7; bit 2
    cleared, the others kept)."""
    image = bytearray(image)
    put(image, 'ZoneLabel', 2, label('Lobby'))
    put(image, 'ZoneAssignment', 2, [3])
    options_at = MAP['ZoneOptions'][2][0][0] + MAP['ZoneOptions'][1]
    put(image, 'ZoneOptions', 2, [(image[options_at] & ~0x18 & 0xFF) | 0x02 | 0x08])
    area_at = MAP['PartitionOptions'][2][0][0]
    put(image, 'PartitionOptions', 1, [image[area_at] | 0x02])
    event_at = MAP['PGMActivationEvent'][2][0][0]
    put(image, 'PGMActivationEvent', 1, [9] + list(image[event_at + 1:event_at + 3]))
    put(image, 'PGMDelay', 1, [30])
    buttons_at = MAP['RemoteFunctions'][2][0][0] + MAP['RemoteFunctions'][1]
    buttons = list(image[buttons_at:buttons_at + 4])
    buttons[2] = (buttons[2] & 0xF0) | 8
    put(image, 'RemoteFunctions', 2, buttons)
    klq4_at = MAP['v235_KLQ4Options'][2][0][0]
    put(image, 'v235_KLQ4Options', 1, [image[klq4_at] | 0x20])
    put(image, 'UserCode', 3, [0x12, 0xA3, 0x00])
    dialer_at = MAP['DialerOptions2'][2][0][0]
    put(image, 'DialerOptions2', 1, [(image[dialer_at] & ~0x0C & 0xFF) | 0x02 | 0x08 | 0x80])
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
        'wqrt_after_settings.bin': bytes(settings_image(image)),
        'wqrt_after_ip_gsm.bin': bytes(ip_gsm_image(image)),
    }
    y43 = y43_image()
    files['y43_defaults.dft'] = default_file(y43)
    files['y43_after_edits.bin'] = bytes(y43_edited_image(y43))
    custom = custom_image()
    files['custom_defaults.dft'] = default_file(custom)
    files['custom_after_edits.bin'] = bytes(custom_edited_image(custom))
    # The whole-image round trip of every model: the images the writers give back unchanged.
    files['custom_canonical.bin'] = bytes(canonical_image(custom))
    files['y43_canonical.bin'] = bytes(canonical_image(y43))
    files['custom_canonical_edited.bin'] = bytes(round_trip_edited_image(files['custom_canonical.bin']))
    files['y43_canonical_edited.bin'] = bytes(round_trip_edited_image(files['y43_canonical.bin']))
    files.update(BUS_MODULE_LISTS)
    files.update(CAMERA_LISTS)
    for name, content in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(content)
    # The raw images seed the image fuzz target.
    seeds = os.path.join(HERE, 'wqrt_image_fuzz')
    os.makedirs(seeds, exist_ok=True)
    # The first byte chooses the panel class: 0 TY43Panel, 1 TRT1590Panel_V5_10, 2 the custom
    # panel's test model, 3-7 one class of each custom-panel model (WQ1430, WQ1470, RT1630,
    # RT1670, RT1710), 8 TRT44Panel_V5_10, any other the family's test panel.
    for name, content in (('fixture.bin', bytes(image)), ('after_edits.bin', files['wqrt_after_edits.bin']),
                          ('after_settings.bin', files['wqrt_after_settings.bin'])):
        with open(os.path.join(seeds, name), 'wb') as f:
            f.write(b'\xff' + content)
    for selector, name, content in ((0, 'y43.bin', y43), (1, 'rt1590_v510.bin', y43), (0, 'y43_fixture.bin', image),
                                    (2, 'custom.bin', custom),
                                    (2, 'custom_after_edits.bin', files['custom_after_edits.bin']),
                                    (3, 'wq1430.bin', custom), (4, 'wq1470.bin', custom), (5, 'rt1630.bin', custom),
                                    (6, 'rt1670.bin', custom), (7, 'rt1710.bin', custom), (8, 'rt44.bin', y43)):
        with open(os.path.join(seeds, name), 'wb') as f:
            f.write(bytes([selector]) + bytes(content))
    # The stream fuzz target: a selector byte (0: a bus-module list), then the stream.
    streams = os.path.join(HERE, 'wqrt_streams_fuzz')
    os.makedirs(streams, exist_ok=True)
    for name, content in BUS_MODULE_LISTS.items():
        with open(os.path.join(streams, name), 'wb') as f:
            f.write(b'\x00' + content)
    with open(os.path.join(streams, 'bus_modules_cut.bin'), 'wb') as f:
        f.write(b'\x00' + BUS_MODULE_LISTS['bus_modules.bin'][:-30])
    # 1: a camera settings list.
    for name, content in CAMERA_LISTS.items():
        with open(os.path.join(streams, name), 'wb') as f:
            f.write(b'\x01' + content)


if __name__ == '__main__':
    main()
