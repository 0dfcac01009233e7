#!/usr/bin/env python3
"""Assembles the item-stream fixtures byte by byte from the persistent stream layout.

The files are golden streams for tests/items_streams_test.cpp and the seed corpus of
tests/fuzz/item_streams_fuzz.cpp. The first byte of every file picks the loader (0: access
schedule list, 1: output-number list, 2: item-identifier list, 3: an access card's object
part); the rest is the stream. Run from this folder: python3 build_item_stream_fixtures.py
"""
import struct

SIGNATURE = b"TPF0"


def text(t):  # vaString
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


def boolean(v):
    return bytes([0x09 if v else 0x08])


def extended(fraction_of_half):
    """0.5 and 0.75 as 80-bit extended values (exponent 0x3FFE)."""
    mantissa = {0.5: 0x8000000000000000, 0.75: 0xC000000000000000}[fraction_of_half]
    return bytes([0x05]) + struct.pack("<Q", mantissa) + struct.pack("<H", 0x3FFE)


def set_value(*members):
    return bytes([0x0B]) + b"".join(name(m) for m in members) + name("")


def custom_part(recordIndex=0, changed=False, used=False, active=False, label=None):
    out = name("Active") + boolean(active) + name("Used") + boolean(used) + name("Changed") + boolean(changed)
    if label:
        out += name("LabelObject") + text(label)
    return out + name("ReadOnly") + boolean(False) + name("Visible") + boolean(True) + name("RecordIndex") + integer(recordIndex)


def access_schedule(scheduleId, label, backup, primary, days=(), with_times=True):
    body = custom_part(used=True, active=True) + name("ScheduleID") + integer(scheduleId) + name("ScheduleLabel") + text(label)
    if with_times:
        body += name("ScheduleIntervalA.Schedule_StartTime") + extended(0.5)
        body += name("ScheduleIntervalA.Schedule_EndTime") + extended(0.75)
    body += name("ScheduleIntervalA.DaysSchedules") + set_value(*days)
    body += name("ScheduleIntervalB.DaysSchedules") + set_value()
    body += name("BackupSchedule") + integer(backup) + name("IsPrimary") + boolean(primary)
    return text("TPanelAccessSchedule") + bytes([0x01]) + body + bytes([0x00])


def access_schedule_list(entries):
    return SIGNATURE + text("TAccessScheduleList") + bytes([0x01]) + b"".join(entries) + bytes([0x00])


def counted_list(list_class, items):
    return SIGNATURE + text(list_class) + integer(len(items)) + b"".join(items)


def rilo(n):
    return text("TRiloOutputNo") + text("TRiloOutputNo") + bytes([0x01]) + name("OutputNo") + integer(n) + bytes([0x00])


def uid(item_type, item_uid):
    return (text("THalvionItemUID") + text("THalvionItemUID") + bytes([0x01]) + name("ItemType") + integer(item_type)
            + name("ItemUID") + integer(item_uid) + bytes([0x00]))


def card_block(family, serial):
    return (text("TAccessCardObj") + bytes([0x01]) + custom_part(recordIndex=4) + name("SerialNoFamily") + text(family)
            + name("SerialNo") + text(serial) + bytes([0x00]))


FIXTURES = {
    # Two schedules as the writer writes them: window A 12:00-18:00 on Monday and Friday.
    "access_schedules.bin": bytes([0]) + access_schedule_list([
        text("TPanelAccessSchedule") + access_schedule(1, "Access Schedule1", 0, True, ("_dayMonday", "_dayFriday")),
        text("TPanelAccessSchedule") + access_schedule(2, "Night", 19, False, ("_dayHoliday",)),
    ]),
    # Numbers 7 and 3 in the stream are read as the smallest free ones; an unregistered
    # name and a registered class of another kind, each without a block, are passed over.
    "access_schedules_skipped.bin": bytes([0]) + access_schedule_list([
        text("TNoSuchSchedule"),
        text("TPanelAccessSchedule") + access_schedule(7, "Seven", 0, True, (), with_times=False),
        text("TRiloOutputNo"),
        text("TPanelAccessSchedule") + access_schedule(3, "Three", 0, False, (), with_times=False),
    ]),
    "output_numbers.bin": bytes([1]) + counted_list("TRiloOutputNoList", [rilo(12), rilo(3), rilo(700)]),
    # Count 3: an unregistered name and an identifier's class in an output-number list are
    # passed over (each counts as an item read), then one output number.
    "output_numbers_skipped.bin": bytes([1]) + SIGNATURE + text("TRiloOutputNoList") + integer(3)
    + text("TNoSuchOutput") + text("THalvionItemUID") + rilo(5),
    # A count far beyond the bytes: the items there are read, then the stream ends.
    "output_numbers_huge_count.bin": bytes([1]) + SIGNATURE + text("TRiloOutputNoList") + integer(0x7FFFFFFF) + rilo(9),
    "item_uids.bin": bytes([2]) + counted_list("THalvionItemUIDList", [uid(1, 100), uid(4, -2)]),
    "access_card.bin": bytes([3]) + card_block("009", "00058") * 2,
}

if __name__ == "__main__":
    for file_name, data in FIXTURES.items():
        with open("item_streams_fuzz/" + file_name, "wb") as f:
            f.write(data)
