#!/usr/bin/env python3
"""Assembles the status-model fixtures byte by byte from the persistent stream layouts.

Golden streams for tests/status_streams_test.cpp and the seed corpus of
tests/fuzz/status_streams_fuzz.cpp, where each golden is a seed twice: after the byte that
rebuilds it by its class name, and in its own form after the byte that picks its class.
Single objects are in the form of a pull: the signature, the class name, then the object's
own layout (class name, property list, and for the mirrored kinds the class name
again with the bit mirrors: a length, then one Boolean per bit). The output list is in the
list form, the same for a pull and for its own save: signature, list class name, item count,
then per item its class name and layout.
Run from this folder: python3 build_status_fixtures.py
"""
import os
import struct

SIGNATURE = b"TPF0"


def text(t):  # vaString (ASCII)
    b = t.encode("ascii")
    return bytes([0x06, len(b)]) + b


def name(n):  # property name: length and characters, no tag
    b = n.encode("ascii")
    return bytes([len(b)]) + b


def integer(v):
    if -128 <= v <= 127:
        return bytes([0x02]) + struct.pack("<b", v)
    if -32768 <= v <= 32767:
        return bytes([0x03]) + struct.pack("<h", v)
    return bytes([0x04]) + struct.pack("<i", v)


def int64(v):  # left out when zero; the integer encoding when it fits 32 bits
    if -(1 << 31) <= v < (1 << 31):
        return integer(v)
    return b"\x13" + struct.pack("<q", v)


def boolean(v):
    return bytes([0x09 if v else 0x08])


def ident(v):
    return b"\x07" + name(v)


def props(cls, pairs):  # class name, vaList, property records, vaNull
    return text(cls) + b"\x01" + b"".join(name(n) + v for n, v in pairs) + b"\x00"


def mirror(length, bits):
    return integer(length) + b"".join(boolean(i in bits) for i in range(length))


def pulled(cls, layout):  # what a pull writes: signature, class name, the layout
    return SIGNATURE + text(cls) + layout


def own(layout):  # what an object's own SaveToStream writes: signature, the layout
    return SIGNATURE + layout


def zone():
    cls = "TMZoneStatus"
    return pulled(cls, props(cls, [("ZoneNo", integer(4)), ("RamStatus", boolean(True)),
                                   ("SignalStrength", integer(7))])
                  + text(cls) + mirror(255, {1, 3}))  # zsOpened, zsInAlarm


def door():
    cls = "TMDoorStatus"
    return pulled(cls, props(cls, [("DoorNo", integer(2)), ("ContactStatus", ident("dcsOpen")),
                                   ("REXStatus", ident("dcsClose")), ("UnlockTimer", integer(300))])
                  + text(cls) + mirror(255, {2, 7}))  # dsDoorOpen, dsLocked


def area_armed():
    cls = "TMAreaStatus"
    return pulled(cls, props(cls, [("PartitionNo", integer(1)), ("ExitDelay", integer(30)),
                                   ("ExitDelayStatus", ident("eds_Begin")), ("EntryDelay", integer(0)),
                                   ("EntryDelayStatus", ident("eds_Begin")), ("FireDelay", integer(0)),
                                   ("FireDelayStatus", ident("eds_Begin")), ("DelayDisarmStatus", ident("eds_End")),
                                   ("DelayDisarm", integer(0)), ("RemainingTimeBeforeDisarm", integer(0))])
                  + text(cls) + mirror(64, {2}))  # ptArmed only


def output(index, relay, record):
    cls = "TMOutputStatus"
    body = props(cls, [("Index", integer(index)), ("ModuleID", integer(3)), ("RelayNo", integer(relay)),
                       ("Day", integer(12)), ("Hour", integer(8)), ("Minute", integer(30)), ("Second", integer(5)),
                       ("TimeDiff", integer(0)), ("DimmingValue", integer(10)), ("Enable", boolean(True)),
                       ("FullOverride", boolean(False)), ("Manual", boolean(False)),
                       ("ManualInMacro", boolean(True)), ("Status", boolean(True)),
                       ("DelayTimer", integer(0x0102)), ("ControlledBy", integer(3)), ("OffDelay", boolean(False))])
    return text(cls) + body + text(cls) + integer(len(record)) + record


def output_list():  # a list's own form is its pulled form: after its class name, the count and the items
    rec1 = bytes([1, 0, 0, 0, 0, 0x43, 0x51, 0x02, 0x01, 0x00])
    rec2 = bytes([2, 0, 0, 0, 0, 0x43, 0x51, 0, 0, 0, 0, 0x02, 0x01, 0x00])
    return pulled("TOutputStatusList", integer(2) + output(0, 1, rec1) + output(1, 2, rec2))


def module():
    cls = "TModuleStatus"
    pairs = [("ProtocolVersion", integer(1)), ("ProtocolRevision", integer(2)), ("ProductID", integer(0x40)),
             ("ModuleID", integer(9)), ("ModelID", integer(5)), ("BusAddress", integer(3)),
             ("SerialNo", text("A1B2C3D4")), ("HardwareVersion", integer(1)), ("HardwareRevision", integer(0)),
             ("ModuleVersion", integer(4)), ("ModuleRevision", integer(10)), ("ModuleBuild", integer(200)),
             ("BootVersion", integer(1)), ("BootRevision", integer(1)), ("BootBuild", integer(0)),
             ("Processor2Version", integer(0)), ("Processor2Revision", integer(0)),
             ("Processor2SubRevision", integer(0)), ("ModuleVoltageStatus", integer(-1)),
             # ModuleVoltage 0.0 is left out
             ("ModuleName", text("IP150")), ("ModuleLabel", text("Front")), ("ModuleLocation", text("Hall")),
             ("Programmed", boolean(True)), ("ProgrammingChanged", boolean(False)),
             ("FileStatusUploaded", boolean(False)), ("PanelIsSendingDataToModule", boolean(False)),
             ("BytesSent", integer(0)), ("TobalBytesToSend", integer(1000)), ("ProgressionFailed", boolean(False)),
             ("VersionAcquired", boolean(True)), ("NeedToRecreatePanelModule", boolean(False)),
             ("FirmwareUpdateProgress", integer(0)), ("FirmwareFamilyID", integer(7)),
             ("FirmwareProductID", integer(8)), ("MacAddress", text("00-00-00-00-00-00"))]
    # troubles {trblModuleACFail}; status {msOK, msIPConnected}
    return pulled(cls, props(cls, pairs) + text(cls) + mirror(33, {5}) + mirror(65, {1, 19}))


def progression():
    cls = "TPanelWriteProgressionStatus"
    return pulled(cls, props(cls, [("BytesSent", integer(512)), ("TobalBytesToSend", integer(4096))]) + text(cls))


def global_troubles():
    cls = "TMGlobalSystemStatus"
    # Group, System, Dialer, Module, Bus {trblMissingModule}, GSM, IP full (grown to 7)
    return pulled(cls, props(cls, []) + text(cls) + mirror(11, set()) + mirror(18, {0}) + mirror(11, set())
                  + mirror(33, set()) + mirror(9, {1}) + mirror(8, set()) + mirror(7, set(range(7))))


def panel_status():
    cls = "TMMonitoringPanelStatus"
    return pulled(cls, props(cls, []) + text(cls) + mirror(71, {15, 70}))  # psRFJam, psInputVoltageTrouble


def panel_event_status():
    cls = "TMMonitoringPanelEventStatus"
    return pulled(cls, props(cls, [("EventPointer", int64(1234)), ("EventBufferCycleCounter", int64(1 << 33))]))


# The fuzz target's first byte picks the class, in this order (the same table is in the fuzz
# target); any other value rebuilds a pulled object by the class name it holds.
SELECTORS = [
    "TMZoneStatus", "TMVirtualInputStatus", "TMPGMStatus", "TMOutputStatus", "TMMacroStatus", "TMAUXStatus",
    "TMIPStatus", "TMIPReceiverStatus", "TMDoorStatus", "TMAreaStatus", "TMSupplyStatus", "TMRFDeviceStatus",
    "TMDoorbellStatus", "TMKeypadStatus", "TMRepeaterStatus", "TMSirenStatus", "TModuleStatus",
    "TZoneStatusList", "TVirtualInputStatusList", "TPGMStatusList", "TOutputStatusList", "TMacroStatusList",
    "TAUXStatusList", "TIPStatusList", "TIPReceiverList", "TDoorStatusList", "TAreaStatusList",
    "TSupplyStatusList", "TRFDeviceList", "TDoorbellStatusList", "TKeypadStatusList", "TRepeaterStatusList",
    "TSirenStatusList", "TModuleStatusList",
    "TPanelWriteProgressionStatus", "TMGlobalSystemStatus", "TMMonitoringPanelStatus",
    "TMMonitoringPanelEventStatus",
]
BY_NAME = 255

FIXTURES = [
    ("zone_item", zone()),
    ("door_item", door()),
    ("area_item_armed", area_armed()),
    ("output_list", output_list()),
    ("module_status", module()),
    ("write_progression", progression()),
    ("global_troubles", global_troubles()),
    ("panel_status", panel_status()),
    ("panel_event_status", panel_event_status()),
]


def class_of(data):  # the class name after the signature of a pulled stream
    return data[6:6 + data[5]].decode("ascii")


def own_form(data):  # a list is written the same both ways; an object's own form has no leading class name
    cls = class_of(data)
    return data if cls.endswith("List") else own(data[6 + len(cls):])


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    seeds = os.path.join(here, "status_streams_fuzz")
    for stem, data in FIXTURES:
        with open(os.path.join(here, stem + ".bin"), "wb") as f:
            f.write(data)
        with open(os.path.join(seeds, stem), "wb") as f:
            f.write(bytes([BY_NAME]) + data)
        with open(os.path.join(seeds, stem + "_own"), "wb") as f:
            f.write(bytes([SELECTORS.index(class_of(data))]) + own_form(data))
