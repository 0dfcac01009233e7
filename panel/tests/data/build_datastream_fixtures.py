#!/usr/bin/env python3
"""Assembles the stored programming-image fixtures byte by byte from the stored layouts
(filer values, record-type bodies, both record encodings), independently of the program's
writer. The files double as the seed corpus of the data-stream fuzz target.

    python3 build_datastream_fixtures.py      # rewrites datastream_fuzz/*.bin

The tree they hold (the tests expect exactly this):
  record type 29, Different:
    record 1, GUID {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}, Different, all five item kinds saved
      group 7: EEPROM (different; temp empty, file 01 02 03 04, device 01 02 03 05),
               address range 0x100..0x1FF, bits 0x0F, block counters 1 and 2, message 300, label -1
      group 8: extra AA BB CC; text "A", "Z\u00f6ne 2"; picture "png", name "Logo", 8 bytes
    record 3, GUID {11111111-2222-3333-4444-555555555555}
      group 1: EEPROM (temp 00, file FF, device FF)
      group 2: no items
  record type 4352:
    record 0, null GUID
      group 0: EEPROM (file 00 01 .. 0F)
"""
import os
import struct

# Filer value tags.
vaNull, vaList, vaInt8, vaInt16, vaInt32 = 0, 1, 2, 3, 4
vaString, vaFalse, vaTrue, vaBinary, vaSet = 6, 8, 9, 10, 11
vaLString, vaWString, vaUTF8String = 12, 18, 20


def le32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def le64(v):
    return struct.pack('<q', v)


def text(s):
    """A text value: UTF-8 unless that is not shorter than twice the characters."""
    utf16 = s.encode('utf-16-le')
    chars = len(utf16) // 2
    utf8 = s.encode('utf-8')
    if len(utf8) >= 2 * chars:
        return bytes([vaWString]) + le32(chars) + utf16
    if any(b >= 0x80 for b in utf8):
        return bytes([vaUTF8String]) + le32(len(utf8)) + utf8
    if len(utf8) > 255:
        return bytes([vaLString]) + le32(len(utf8)) + utf8
    return bytes([vaString, len(utf8)]) + utf8


def integer(v):
    """The smallest of vaInt8, vaInt16, vaInt32 (unsigned 32-bit as its signed reading)."""
    if v > 0x7FFFFFFF:
        v -= 1 << 32
    if -128 <= v <= 127:
        return bytes([vaInt8]) + struct.pack('<b', v)
    if -32768 <= v <= 32767:
        return bytes([vaInt16]) + struct.pack('<h', v)
    return bytes([vaInt32]) + struct.pack('<i', v)


def boolean(v):
    return bytes([vaTrue if v else vaFalse])


def set_value(members):
    out = bytes([vaSet])
    for m in members:
        out += bytes([len(m)]) + m.encode()
    return out + b'\x00'


def binary(data):
    return bytes([vaBinary]) + le32(len(data)) + data


def prop(name, value):
    """A property: the name as a length byte and bytes (no tag), then its value."""
    return bytes([len(name)]) + name.encode() + value


def header(cls, *props):
    """An object header: class name, vaList, properties, vaNull."""
    return text(cls) + bytes([vaList]) + b''.join(props) + bytes([vaNull])


def utf16(s):
    return s.encode('utf-16-le')


GUID_A = '{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}'
GUID_B = '{11111111-2222-3333-4444-555555555555}'
GUID_NULL = '{00000000-0000-0000-0000-000000000000}'
ALL_KINDS = ['idtEeprom', 'idtExtra', 'idtPicture', 'idtText', 'idtAddressRange']
PNG = bytes([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A])
TEXT_LINES = ['A', 'Z\u00f6ne 2']
FILE16 = bytes(range(16))

# ---------------------------------------------------------------------------------------
# Version 1: the property-list encoding. Each item: its header twice, then for the EEPROM,
# extra and picture items the class name once more and the raw tail.


def v1_item(cls, props, tail=None):
    out = text(cls) + header(cls, *props) + header(cls, *props)
    if tail is not None:
        out += text(cls) + tail
    return out


def v1_eeprom(temp, file, device, different, version=0):
    props = []
    if version:
        props.append(prop('Version', integer(version)))
    for name, image in (('TempFileDataSize', temp), ('FileDataSize', file), ('DeviceDataSize', device)):
        if image:
            props.append(prop(name, integer(len(image))))
    if different:
        props.append(prop('EepromAreDifferent', boolean(True)))
    return v1_item('TEepromData', props, temp + file + device)


def v1_address_range(start, end, bits, lo, hi, msg, label):
    props = [prop('RangeStart', integer(start)), prop('RangeEnd', integer(end)),
             prop('BitsUsed', integer(bits)), prop('LoBlockCounterId', integer(lo)),
             prop('HiBlockCounterId', integer(hi)), prop('MsgID', integer(msg)),
             prop('LabelType', integer(label))]
    return v1_item('TAddressRange', props)


def v1_extra(data):
    return v1_item('TExtraData', [prop('DataSize', integer(len(data)))], data)


def v1_text(lines):
    strings = bytes([vaList]) + b''.join(text(l) for l in lines) + bytes([vaNull])
    return v1_item('TTextData', [prop('Revision', integer(2)), prop('TextList.Strings', strings)])


def v1_picture(ext, name, saved):
    data = bytes([len(ext)]) + ext.encode() + saved  # the picture's own "Data"
    props = [prop('PictureExt', text(ext)), prop('PictureSize', integer(len(saved))),
             prop('Picture.Data', binary(data)), prop('Name', text(name))]
    tail = bytes([len(ext)]) + ext.encode() + integer(len(saved)) + saved
    return v1_item('TPictureData', props, tail)


def v1_group(group_id, items, stream_type=0):
    props = []
    if items:
        props.append(prop('ObjectCount', integer(len(items))))
    props.append(prop('GroupID', integer(group_id)))
    if stream_type:
        props.append(prop('StreamType', integer(stream_type)))
    return text('TDataStream') + header('TDataStream', *props) + text('TDataStream') + b''.join(items)


def v1_record(props, groups):
    return (header('TDataStreamList', *props) + text('TDataStreamList') + bytes([vaList]) +
            b''.join(groups) + bytes([vaNull]))


def v1_record_a():
    return v1_record(
        [prop('Different', boolean(True)), prop('GuidStr', text(GUID_A)),
         prop('ItemTypeToSave', set_value(ALL_KINDS)), prop('RecordNo', integer(1))],
        [v1_group(7, [v1_eeprom(b'', b'\x01\x02\x03\x04', b'\x01\x02\x03\x05', True, version=3),
                      v1_address_range(0x100, 0x1FF, 0x0F, 1, 2, 300, -1)]),
         v1_group(8, [v1_extra(b'\xAA\xBB\xCC'), v1_text(TEXT_LINES), v1_picture('png', 'Logo', PNG)])])


def v1_record_b():
    return v1_record(
        [prop('GuidStr', text(GUID_B)), prop('RecordNo', integer(3))],
        [v1_group(1, [v1_eeprom(b'\x00', b'\xFF', b'\xFF', False)]), v1_group(2, [])])


def v1_record_c():
    return v1_record([prop('GuidStr', text(GUID_NULL)), prop('RecordNo', integer(0))],
                     [v1_group(0, [v1_eeprom(b'', FILE16, b'', False)])])


def record_type_body(props, records):
    """Header, the class name, vaList, each record after its class name, vaNull."""
    out = header('TRecordTypeList', *props) + text('TRecordTypeList') + bytes([vaList])
    for r in records:
        out += text('TDataStreamList') + r
    return out + bytes([vaNull])


def image(bodies):
    out = b'TPF0' + header('TRecordTypeGroupList') + text('TRecordTypeGroupList') + bytes([vaList])
    for b in bodies:
        out += text('TRecordTypeList') + b
    return out + bytes([vaNull])


# Record 3 is stored before record 1: a reader sorts them in.
RT29_V1 = record_type_body([prop('RecordType', integer(29)), prop('Different', boolean(True))],
                           [v1_record_b(), v1_record_a()])
RT4352_V1 = record_type_body([prop('RecordType', integer(4352))], [v1_record_c()])

# ---------------------------------------------------------------------------------------
# Version 2: the binary encoding. L (8 bytes), group count, RecordNo, Different, the GUID
# text with its length, then per group its id, item count and items (kind first).


def b_eeprom(temp, file, device, different):
    return (le32(0) + bytes([1 if different else 0]) + le32(len(temp)) + temp + le32(len(file)) + file +
            le32(len(device)) + device)


def b_address_range(start, end, bits, lo, hi, msg, label):
    return le32(4) + le32(start) + le32(end) + bytes([bits]) + le32(lo) + le32(hi) + le32(msg) + le32(label)


def b_extra(data):
    return le32(1) + le32(len(data)) + data


def b_text(lines):
    t = ''.join(l + '\r\n' for l in lines)
    return le32(3) + le32(len(utf16(t)) // 2) + utf16(t)


def b_picture(ext, name, saved):
    # n characters of extension, written as the first n bytes of its UTF-16 text.
    return (le32(2) + le32(len(saved)) + le32(len(ext)) + utf16(ext)[:len(ext)] + le32(len(name)) +
            utf16(name) + saved)


def b_record(record_no, different, guid, groups):
    body = le32(len(groups)) + le32(record_no) + bytes([1 if different else 0]) + le32(len(guid)) + guid.encode()
    for group_id, items in groups:
        body += le32(group_id) + le32(len(items)) + b''.join(items)
    return le64(len(body)) + body


def one_record_image(record_type, data):
    """An image of one record type whose record 0 holds data as the file and device bytes of
    group 0: the stored form of a panel that keeps its whole programming as one record."""
    record = b_record(0, False, GUID_NULL, [(0, [b_eeprom(b'', bytes(data), bytes(data), False)])])
    body = record_type_body([prop('RecordType', integer(record_type)), prop('Version', integer(2))], [record])
    return image([body])


B_RECORD_A = b_record(1, True, GUID_A, [
    (7, [b_eeprom(b'', b'\x01\x02\x03\x04', b'\x01\x02\x03\x05', True),
         b_address_range(0x100, 0x1FF, 0x0F, 1, 2, 300, -1)]),
    (8, [b_extra(b'\xAA\xBB\xCC'), b_text(TEXT_LINES), b_picture('png', 'Logo', PNG)])])
B_RECORD_B = b_record(3, False, GUID_B, [(1, [b_eeprom(b'\x00', b'\xFF', b'\xFF', False)]), (2, [])])
B_RECORD_C = b_record(0, False, GUID_NULL, [(0, [b_eeprom(b'', FILE16, b'', False)])])

RT29_V2 = record_type_body([prop('RecordType', integer(29)), prop('Different', boolean(True)),
                            prop('Version', integer(2))], [B_RECORD_A, B_RECORD_B])
RT4352_V2 = record_type_body([prop('RecordType', integer(4352)), prop('Version', integer(2))], [B_RECORD_C])

# A standalone record of the older encoding: group header with StreamType, ResetToDefault,
# and ItemTypeToSave stored at its default ([idtEeprom] as 11, 9, "idtEeprom", 0).
V1_RECORD_D = v1_record(
    [prop('GuidStr', text(GUID_B)), prop('ItemTypeToSave', set_value(['idtEeprom'])),
     prop('RecordNo', integer(-5)), prop('ResetToDefault', boolean(True))],
    [v1_group(300, [v1_eeprom(b'\x10', b'\x20\x21', b'', False)], stream_type=5)])

FIXTURES = {
    'image_v2.bin': image([RT29_V2, RT4352_V2]),
    'image_v1.bin': image([RT29_V1, RT4352_V1]),
    'record_type_v1.bin': b'TPF0' + RT29_V1,
    'record_v2.bin': bytes([vaInt8, 2]) + B_RECORD_B,
    'record_v1.bin': V1_RECORD_D,
}

if __name__ == '__main__':
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'datastream_fuzz')
    os.makedirs(folder, exist_ok=True)
    for name, data in FIXTURES.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
