#!/usr/bin/env python3
"""Assembles the option-object stream fixtures byte by byte from the object-part layout
(class name, vaList, property records, vaNull), independently of the program's writer.
Each file is one byte (the class's position among the option classes that publish
properties) followed by the object part; the files double as the seed corpus of the
option-streams fuzz target.

    python3 build_options_fixtures.py      # rewrites options_streams_fuzz/*.bin

The objects (panel defaults: PanelID 4321, PCPassword 8765, KvixTCP_IPPassword 2468):
  TKRNSystemOptions3       Wireless holding the byte 7 (no value name), the rest default
  TOLAPanelSetting         new, DaylightSavingTimeScheduleData "EU"
  TCommPhoneNumber         No 12, number 5551, phone type 255 (no type), not changed
  TPanel_IPReceiver        No 3, IPAddressWan1 192.168.1.44, RegistrationError
                           errIPRecNoIPPort and errIPRecFull, not changed
"""
import os

vaNull, vaList, vaInt8, vaInt16, vaInt32 = 0, 1, 2, 3, 4
vaString, vaIdent, vaFalse, vaTrue, vaSet = 6, 7, 8, 9, 11

# Positions among the streamed option classes.
KRN_SYSTEM_OPTIONS3, COMM_PHONE_NUMBER, PANEL_IP_RECEIVER, OLA_PANEL_SETTING = 5, 11, 14, 19


def short(s):
    b = s.encode('ascii')
    return bytes([len(b)]) + b


def string(s):
    return bytes([vaString]) + short(s)


def integer(v):
    if -128 <= v <= 127:
        return bytes([vaInt8]) + v.to_bytes(1, 'little', signed=True)
    if -32768 <= v <= 32767:
        return bytes([vaInt16]) + v.to_bytes(2, 'little', signed=True)
    return bytes([vaInt32]) + v.to_bytes(4, 'little', signed=True)


def ident(name):
    return bytes([vaIdent]) + short(name)


def boolean(v):
    return bytes([vaTrue if v else vaFalse])


def members(*names):
    return bytes([vaSet]) + b''.join(short(n) for n in names) + b'\x00'


def obj(cls, props):
    out = string(cls) + bytes([vaList])
    for name, value in props:
        if value is None:  # empty texts are left out
            continue
        out += short(name) + value
    return out + bytes([vaNull])


def custom_item(label=None):
    """The published properties of an item: Active, Used, Changed, LabelObject, ..."""
    return [('Active', boolean(False)), ('Used', boolean(False)), ('Changed', boolean(False)),
            ('LabelObject', label), ('ReadOnly', boolean(False)), ('Visible', boolean(True)),
            ('RecordIndex', integer(0))]


fixtures = {
    'TKRNSystemOptions3_wireless7.bin': (KRN_SYSTEM_OPTIONS3, obj('TKRNSystemOptions3', [
        ('Wireless', integer(7)), ('Supervision', boolean(False)), ('RestrictWireless', boolean(False)),
        ('Recognition', ident('rDisable')), ('Tamper', boolean(False)), ('RestrictArming', boolean(False))])),
    'TOLAPanelSetting.bin': (OLA_PANEL_SETTING, obj('TOLAPanelSetting', [
        ('PanelID', string('4321')), ('PCPassword', string('8765')),
        ('PanelPartition', integer(0)), ('TroubleShutdown', integer(0)),
        ('KvixTCP_IPPassword', string('2468')), ('DaylightSavingTimeScheduleSelect', integer(0)),
        ('DaylightSavingTimeScheduleData', string('EU')), ('PanicShutdown', integer(0)),
        ('TransformerSize', integer(40))])),
    'TCommPhoneNumber_type255.bin': (COMM_PHONE_NUMBER, obj('TCommPhoneNumber', custom_item() + [
        ('Comm_ReportingFormat', ident('rfADEMCO_CONTACT_ID')), ('Comm_PhoneNumber', string('5551')),
        ('Comm_PhoneNumberLength', integer(4)), ('Comm_PhoneNumberLabel', string('Phone Number 012')),
        ('Comm_PhoneType', integer(255)), ('CommPhoneNumberID', integer(12))])),
    'TPanel_IPReceiver_regerror.bin': (PANEL_IP_RECEIVER, obj('TPanel_IPReceiver', custom_item() + [
        ('IPReceiverLabel', string('IP Reporting 003')), ('IPDomainNameWan1', None),
        ('IPAddressWan1', string('192.168.1.44')), ('IPPortWan1', integer(0)), ('IPDomainNameWan2', None),
        ('IPAddressWan2', string('000.000.000.000')), ('IPPortWan2', integer(0)), ('Password', None),
        ('Profile', integer(0)), ('RegistrationError', members('errIPRecNoIPPort', 'errIPRecFull')),
        ('AccountNumber', None), ('GPRSReceiverEnabled', boolean(False)), ('IPReceiverEnabled', boolean(False)),
        ('UseDomainNameWan1', boolean(False)), ('UseDomainNameWan2', boolean(False)),
        ('ReplaceIPAccountNumber', boolean(False))])),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'options_streams_fuzz')
os.makedirs(here, exist_ok=True)
for name, (selector, part) in fixtures.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(bytes([selector]) + part)
