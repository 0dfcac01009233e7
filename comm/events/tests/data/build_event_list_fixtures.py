#!/usr/bin/env python3
"""Assembles the event-list fixtures byte by byte from the persistent stream layout.

The files are golden streams for tests/event_list_test.cpp and the seed corpus of
tests/fuzz/event_list_fuzz.cpp. Each is a whole event-list stream: the signature, the
event count, then per event its class name and its object part (class name, property
records, end), the seven reporting bytes, the parameter list (count, then per parameter
its class name and object part, raw parameters followed by their byte count and bytes)
and the event's raw bytes (count and bytes).
Run from this folder: python3 build_event_list_fixtures.py
"""
import os
import struct

SIGNATURE = b"TPF0"


def text(t):  # vaString (ASCII)
    b = t.encode("ascii")
    return bytes([0x06, len(b)]) + b


def utf8_text(t):  # a text with characters beyond ASCII: vaUTF8String
    b = t.encode("utf-8")
    return bytes([0x14]) + struct.pack("<I", len(b)) + b


def name(n):  # property name: length and characters, no tag
    b = n.encode("ascii")
    return bytes([len(b)]) + b


def integer(v):
    if -128 <= v <= 127:
        return bytes([0x02]) + struct.pack("<b", v)
    if -32768 <= v <= 32767:
        return bytes([0x03]) + struct.pack("<h", v)
    return bytes([0x04]) + struct.pack("<i", v)


def uint32(v):  # 32-bit unsigned properties travel as the signed value
    return integer(struct.unpack("<i", struct.pack("<I", v))[0])


def boolean(v):
    return bytes([0x09 if v else 0x08])


def extended(v):  # vaExtended: the 80-bit float of a double
    bits = struct.unpack("<Q", struct.pack("<d", v))[0]
    sign = bits >> 63
    exp = ((bits >> 52) & 0x7FF) - 1023 + 16383
    mant = (1 << 63) | ((bits & ((1 << 52) - 1)) << 11)
    return bytes([0x05]) + struct.pack("<QH", mant, (sign << 15) | exp)


def obj(cls, props):  # object part: class name, vaList, property records, vaNull
    return text(cls) + b"\x01" + b"".join(name(n) + v for n, v in props) + b"\x00"


def counted(data):
    return integer(len(data)) + data


def param(cls, param_type, own=(), raw=None):
    body = obj(cls, [("ParamType", integer(param_type))] + list(own))
    if raw is not None:
        body += counted(raw)
    return text(cls) + body


def event(cls="TNXCustomEvent", event_id=0, group=0, subgroup=0, date_time=0.0, offset=0,
          area=0, report_time=0, buffered=False, bank=0, special=0, locate=False, crc=0,
          empty=False, duplicated=False, buffered_id=0, buffered_pointer=0, record_type=255,
          sequence=0, module_buffered=False, reported_to=(0,) * 7, params=(), raw=b""):
    props = [("EventID", uint32(event_id)), ("GroupID", integer(group)),
             ("SubGroupID", integer(subgroup))]
    if date_time != 0:  # a zero float is left out
        props.append(("DateTime", extended(date_time)))
    props += [("TimeOffset", integer(offset)), ("AreaNo", integer(area)),
              ("ReportTime", integer(report_time)), ("Buffered", boolean(buffered)),
              ("Bank", integer(bank)), ("SpecialOptions", integer(special)),
              ("LocateAndEdit", boolean(locate)), ("CRC", uint32(crc)),
              ("Empty", boolean(empty)), ("Duplicated", boolean(duplicated)),
              ("BufferedEventID", uint32(buffered_id)),
              ("BufferedEventPointer", uint32(buffered_pointer)),
              ("RecordType", integer(record_type)), ("SequenceId", integer(sequence)),
              ("ModuleBuffered", boolean(module_buffered))]
    body = obj("TNXCustomEvent", props)
    body += b"".join(integer(b) for b in reported_to)
    body += integer(len(params)) + b"".join(params)
    body += counted(raw)
    return text(cls) + body


def event_list(*events):
    return SIGNATURE + integer(len(events)) + b"".join(events)


# The events of the golden lists; event_list_test.cpp builds the same objects.
FULL_EVENT = event(
    event_id=0x80000123, group=1, subgroup=7, date_time=46000.5, offset=-3600, area=2,
    report_time=300, buffered=True, bank=3, special=5, locate=True, crc=0xDEADBEEF,
    duplicated=True, buffered_id=70000, buffered_pointer=1234, record_type=9, sequence=4,
    module_buffered=True, reported_to=(1, 2, 3, 4, 5, 6, 200),
    params=[
        param("TNXParamNumber", 1, [("Number", uint32(12))]),
        param("TNXParamNumber", 1, [("Number", uint32(13))]),
        param("TNXParamString", 81, [("Text", utf8_text("Küche Tür")), ("LanguageID", integer(7))]),
        param("TNXParamSerialNo", 12, [("SerialNo", text("05A1B2C3"))]),
        param("TNXParamCardSerialNo", 11, [("CardSerialNo", text("00FF10AA"))]),
        param("TNXParamDateTime", 90, [("DateTime", extended(45292.25))]),
        param("TNXParamRawData", 95, raw=bytes([0x00, 0x01, 0xFE, 0xFF])),
        param("TNXParamBlockCounter", 96, [("GID", integer(22))], raw=bytes([0x10, 0x20])),
    ],
    raw=bytes(range(0x20, 0x30)))
PLAIN_EVENT = event(event_id=5, group=2, date_time=46000.75, params=[
    param("TNXParamNumber", 3, [("Number", uint32(1))])], raw=b"\x01\x02")

FIXTURES = {
    "empty_list.bin": event_list(),
    "default_event.bin": event_list(event()),
    "two_events.bin": event_list(FULL_EVENT, PLAIN_EVENT),
    # A parameter list holding an event class: the load stops there, the first event stays.
    "foreign_param.bin": event_list(
        PLAIN_EVENT, event(event_id=6, params=[text("TNXCustomEvent") + b"\x00"])),
    # An event class nobody registered.
    "unknown_event.bin": event_list(PLAIN_EVENT, event(cls="TNXAlienEvent")),
}

if __name__ == "__main__":
    folder = "event_list_fuzz"
    os.makedirs(folder, exist_ok=True)
    for file_name, data in FIXTURES.items():
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)
