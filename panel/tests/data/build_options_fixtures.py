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

Selector bytes from 0xF0 on pick a fixed object instead of a position:
  0xF0 TOlaWirelessSiren   its own stream (signature, object part): used, SirenLabel
                           "Entr\u00e9e", SirenLocation "Hall 2", not changed
  0xF1 TKRNPanelTiming     TestReportTimeOfDay 0.75 (18:00), ArmedReportDelay 7, the rest default
  0xF2 TOLAPanelTiming     TestReportTimeOfDay 0.5, RepeatPagerReportCodeTransmission 3

The LP896 objects (selector: the class's position among the streamed option classes):
  TLP896PanelSetting       every property set (the lists are not streamed), not changed
  TLP896SMSPhone           number 5557001, active, reporting alarms and troubles
                           (EventCallDirection 5), description "Night guard", not changed
"""
import os

vaNull, vaList, vaInt8, vaInt16, vaInt32 = 0, 1, 2, 3, 4
vaString, vaIdent, vaFalse, vaTrue, vaSet = 6, 7, 8, 9, 11
vaExtended, vaUTF8String = 5, 20
SIREN_STREAM, KRN_PANEL_TIMING, OLA_PANEL_TIMING = 0xF0, 0xF1, 0xF2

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


def extended(v):
    """A float as the 80-bit extended value: 64-bit mantissa with its leading 1, then the
    sign and the biased exponent, both little-endian."""
    import math
    if v == 0:
        return bytes([vaExtended]) + bytes(10)
    m, e = math.frexp(abs(v))
    mantissa = int(m * (1 << 64))
    top = (16383 + e - 1) | (0x8000 if v < 0 else 0)
    return bytes([vaExtended]) + mantissa.to_bytes(8, 'little') + top.to_bytes(2, 'little')


def utf8string(s):
    b = s.encode('utf-8')
    return bytes([vaUTF8String]) + len(b).to_bytes(4, 'little') + b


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


def krn_timing(time_of_day, armed_delay):
    return [('ClockCompensation', integer(0)), ('AccessCardCodeEntryToleranceWindow', integer(0)),
            ('AutoTestReport', integer(0)), ('TestReportTimeOfDay', extended(time_of_day)),
            ('ArmedReportDelay', integer(armed_delay)), ('DisarmedReportDelay', integer(60)),
            ('RingCounter', integer(8)), ('AnswerMachineOverride', integer(32)), ('TLMFailTimer', integer(32)),
            ('DelayAlarmTransmission', integer(20)), ('MaxDialingAttempts', integer(0)),
            ('DelayBetweenDialingAttempts', integer(8)), ('PagerDelayBeforeDataTransmit', integer(60)),
            ('DelayPowerFailureReport', integer(30)), ('DelayPowerFailureRestoreReport', integer(30))]


fixtures.update({
    'TOlaWirelessSiren_stream.bin': (SIREN_STREAM, b'TPF0' + obj('TOlaWirelessSiren', [
        ('Active', boolean(True)), ('Used', boolean(True)), ('Changed', boolean(False)), ('LabelObject', None),
        ('ReadOnly', boolean(False)), ('Visible', boolean(True)), ('RecordIndex', integer(0)),
        ('SirenLabel', utf8string('Entr\u00e9e')), ('SirenLocation', string('Hall 2'))])),
    'TKRNPanelTiming.bin': (KRN_PANEL_TIMING, obj('TKRNPanelTiming', krn_timing(0.75, 7))),
    'TOLAPanelTiming.bin': (OLA_PANEL_TIMING, obj('TOLAPanelTiming', krn_timing(0.5, 5) + [
        ('RepeatPagerReportCodeTransmission', integer(3))])),
})

# Positions of the LP896 classes among the streamed option classes.
LP896_PANEL_SETTING, LP896_SMS_PHONE = 29, 32

fixtures.update({
    'TLP896PanelSetting.bin': (LP896_PANEL_SETTING, obj('TLP896PanelSetting', [
        ('IPPassword', string('7391')), ('HLCPollingTime', integer(300)), ('DHCPEnabled', boolean(True)),
        ('IPAddress', string('192.168.1.10')), ('SubnetMask', string('255.255.255.0')),
        ('Gateway', string('192.168.1.1')), ('DNSAddress', string('8.8.8.8')),
        ('SoftwarePort', integer(10000)), ('HTTPPort', integer(80)), ('HTTPSEnabled', boolean(True)),
        ('OtherLanguageEnabled', boolean(True)), ('IPWebPageLanguage', string('Deutsch')),
        ('HTTPSPort', integer(443)), ('IPAndGPRSModuleNetworkFailureTime', integer(30)),
        ('SerialComBaudRateBetweenLP896andPC', integer(57600)), ('LandlineMonitoringEnable', boolean(True)),
        ('TroubleReportingEnable', boolean(True)), ('LocalEventAccountNumber', string('1234')),
        ('LocalEventsSequenceToUseWhenReporting', integer(2)), ('DialerDialToneFrequency1', integer(350)),
        ('DialerDialToneFrequency2', integer(440)), ('DialerHandshakeOffHookDuration', integer(1000)),
        ('DialerHandshakeTone1Frequency', integer(1400)), ('DialerHandshakeTone1Duration', integer(100)),
        ('DialerHandshakePauseDuration', integer(250)), ('DialerHandshakeTone2Frequency', integer(2300)),
        ('DialerHandshakeTone2Duration', integer(120)), ('DialerKissoffToneFrequency', integer(1401)),
        ('DialerKissoffToneDuration', integer(750)), ('DialerSensitivityAttenuation', boolean(True)),
        ('PrePaidNotificationSMSPhoneTrigger1', string('5550101')),
        ('PrePaidNotificationSMSPhoneTrigger2', string('5550102')), ('GPRSModulePassword', string('gprs9')),
        ('GPRSSoftwarePort', integer(10001)), ('GPRSModuleResetCIDCode', integer(305)),
        ('GPRSDNSAddress', string('10.0.0.53')), ('GPRSIPAddressStatus', string('10.0.0.7')),
        ('EthernetIPAddressStatus', string('192.168.1.11')), ('EthernetSubnetMaskStatus', string('255.255.0.0')),
        ('EthernetGatewayStatus', string('192.168.1.254')), ('EthernetDNSAddressStatus', string('8.8.4.4')),
        ('SMSLanguage', integer(7)), ('RT6_RT3_Enabled', boolean(True)), ('RT6_Enabled', boolean(True)),
        ('RT3_Enabled', boolean(True)), ('RT6_RT3_ReportPanelTestEnabled', boolean(True))])),
    # Active travels once, at the item root's place, as the phone's bit 7 (clear: active).
    'TLP896SMSPhone_active.bin': (LP896_SMS_PHONE, obj('TLP896SMSPhone', [('Active', boolean(True))] + custom_item()[1:] + [
        ('PhoneNumber', string('5557001')), ('EventCallDirection', integer(5)),
        ('Description', string('Night guard')), ('ReportAlarm', boolean(True)),
        ('ReportArmingDisarming', boolean(False)), ('ReportTrouble', boolean(True)),
        ('ReportTroubleRestore', boolean(False))])),
})

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'options_streams_fuzz')
os.makedirs(here, exist_ok=True)
for name, (selector, part) in fixtures.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(bytes([selector]) + part)
