#!/usr/bin/env python3
"""Assembles the item-stream fixtures byte by byte from the persistent stream layout.

The files are golden streams for tests/items_streams_test.cpp and the seed corpus of
tests/fuzz/item_streams_fuzz.cpp. The first byte of every file picks the loader (0: access
schedule list, 1: output-number list, 2: item-identifier list, 3: an access card's object
part, 0x40: door-group list, 0x41: access-permission list, 0x42: alarm-permission list,
0x43: access-module reader list, 0x44: list of readers on access modules, 0x45: door list,
0x46: users' access-card list, 0x47: users' remote-control list, 0x62: a user's extra data);
the rest is the stream. Run from this folder: python3 build_item_stream_fixtures.py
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


# ---- Door groups, access permissions, alarm permissions (first bytes 0x40, 0x41, 0x42) ----
# Each item is its class name and then its object block once per class level that writes
# one: twice for door groups and permissions, three times for the family alarm profiles.

NULL_GUID = "{00000000-0000-0000-0000-000000000000}"


def ident(v):  # vaIdent
    b = v.encode("ascii")
    return bytes([0x07, len(b)]) + b


def prefixed(prefix, body_parts):
    """Property records of a nested object: each name carries the owner's property name."""
    return b"".join(name(prefix + n) + v for n, v in body_parts)


def custom_records(used=False, active=False, changed=False):
    return [("Active", boolean(active)), ("Used", boolean(used)), ("Changed", boolean(changed)),
            ("ReadOnly", boolean(False)), ("Visible", boolean(True)), ("RecordIndex", integer(0))]


def door_group_records(number, label, doors):
    used = bool(doors)
    out = custom_records(used=used, active=used) + [("DoorGroupID", integer(number))]
    if label:
        out.append(("DoorGroupLabel", text(label)))
    if doors:
        out.append(("DoorList", bytes([0x01]) + b"".join(text(str(d)) for d in doors) + bytes([0x00])))
    return out


def block(class_name, records, times=2):
    one = text(class_name) + bytes([0x01]) + prefixed("", records) + bytes([0x00])
    return one * times


def item_list(list_class, items):
    return SIGNATURE + text(list_class) + bytes([0x01]) + b"".join(items) + bytes([0x00])


def door_group(number, label, doors):
    return text("TPanelDoorGroup") + block("TPanelDoorGroup", door_group_records(number, label, doors))


def access_options(enabled, arm_type):
    return [("Access_Control_Enabled", boolean(enabled)), ("Can_Disarm_On_Access", boolean(False)),
            ("ArmType", ident(arm_type)), ("Tolerence_Window", boolean(False)), ("PIN_On_Schedule", boolean(False)),
            ("Card_And_PIN_Disarm", boolean(False)), ("Extended_Delay", boolean(False))]


def access_schedule_records(number, with_window):
    out = custom_records(used=with_window, active=with_window) + [("ScheduleID", integer(number))]
    if with_window:
        out += [("ScheduleIntervalA.Schedule_StartTime", extended(0.5)),
                ("ScheduleIntervalA.Schedule_EndTime", extended(0.75)),
                ("ScheduleIntervalA.DaysSchedules", set_value("_dayMonday"))]
    else:
        out.append(("ScheduleIntervalA.DaysSchedules", set_value()))
    return out + [("ScheduleIntervalB.DaysSchedules", set_value()), ("BackupSchedule", integer(0)),
                  ("IsPrimary", boolean(True))]


def access_permission(number, label, guid, level, door, options, extended_delay, schedule_id, with_window):
    records = custom_records() + [("AccessPermissionStrGUID", text(guid)), ("AccessPermissionLabel", text(label)),
                                  ("AccessLevel", integer(level))]
    records += [("DoorGroup." + n, v) for n, v in door_group_records(*door)]
    records += [("AccessControlOptions." + n, v) for n, v in options]
    records += [("Extended_Delay", boolean(extended_delay)), ("AccessPermissionID", integer(number)),
                ("AccessScheduleID", integer(schedule_id))]
    records += [("AccessSchedule." + n, v) for n, v in access_schedule_records(schedule_id, with_window)]
    return text("TPanelAccessPermission") + block("TPanelAccessPermission", records)


def alarm_records(number, label, guid, used=False):
    return custom_records(used=used, active=used) + [("AlarmPermissionID", integer(number)),
                                                     ("AlarmPermissionLabel", text(label)),
                                                     ("AlarmPermissionStrGUID", text(guid))]


def krn_code_options(master, bypass):
    return [("KRNCodeOptions." + n, v) for n, v in [
        ("MasterFeature", ident(master)), ("Duress", boolean(False)), ("Arm_Only", boolean(False)),
        ("Force_Arming", boolean(False)), ("Bypass", boolean(bypass)), ("Stay_Instant", boolean(False)),
        ("Keypad_Follows_Code_Assignment", boolean(False))]]


def alarm_profile(class_name, records):
    return text(class_name) + block(class_name, records, times=3)


GUID_1 = "{01234567-89AB-CDEF-0123-456789ABCDEF}"
GUID_2 = "{FEDCBA98-7654-3210-FEDC-BA9876543210}"

DOOR_GROUPS = item_list("TDoorGroupList", [
    door_group(0, "Not used", []), door_group(1, "All Doors", [1, 2]), door_group(2, "Lobby", [5])])
ACCESS_PERMISSIONS = item_list("TAccessPermissionList", [
    access_permission(1, "Access Permission 1", GUID_1, 3, (3, "Lobby", [5]),
                      access_options(True, "atStayArmWithCard"), True, 4, True),
    access_permission(2, "Access Permission 2", NULL_GUID, 0, (0, "", []),
                      access_options(False, "atArmWithCardDisabled"), False, 0, False)])
ALARM_PERMISSIONS = item_list("TAlarmPermissionList", [
    alarm_profile("TKRNAlarmPermission", alarm_records(1, "Security Rights 1", GUID_2)
                  + [("UserPartitions", set_value("upPart1", "upPart3"))] + krn_code_options("uFullMaster", True)),
    alarm_profile("TWQAlarmPermission", alarm_records(2, "Security Rights 2", NULL_GUID)),
    alarm_profile("TSolvanta_AlarmPermission", alarm_records(2, "Security Rights 2", NULL_GUID, used=True))])

FIXTURES.update({
    # Groups 0 to 2 as the writer writes them; loading numbers them 1 to 3.
    "door_groups.bin": bytes([0x40]) + DOOR_GROUPS,
    # A registered class that is not a door group ends the load after the groups before it.
    "door_groups_foreign.bin": bytes([0x40]) + item_list("TDoorGroupList", [
        door_group(0, "Not used", []), text("TPanelAccessPermission") + block("TPanelDoorGroup", [])]),
    # A class name that is not registered, then the blocks the loader cannot read.
    "door_groups_unregistered.bin": bytes([0x40]) + item_list("TDoorGroupList", [
        text("TNoSuchDoorGroup") + block("TNoSuchDoorGroup", [])]),
    # Another list's stream: nothing is loaded.
    "door_groups_wrong_list.bin": bytes([0x40]) + ACCESS_PERMISSIONS,
    # Cut inside the third group.
    "door_groups_cut.bin": bytes([0x40]) + DOOR_GROUPS[:-40],
    "access_permissions.bin": bytes([0x41]) + ACCESS_PERMISSIONS,
    # Cut inside the second permission.
    "access_permissions_cut.bin": bytes([0x41]) + ACCESS_PERMISSIONS[:-30],
    # A permission whose GUID text is not a GUID: the load ends at that property.
    "access_permissions_bad_guid.bin": bytes([0x41]) + item_list("TAccessPermissionList", [
        text("TPanelAccessPermission") + block("TPanelAccessPermission",
                                               [("AccessPermissionStrGUID", text("{not a guid}"))])]),
    "alarm_permissions.bin": bytes([0x42]) + ALARM_PERMISSIONS,
    "alarm_permissions_foreign.bin": bytes([0x42]) + item_list("TAlarmPermissionList", [
        alarm_profile("TWQAlarmPermission", alarm_records(1, "Kept", NULL_GUID)),
        text("TKRNCodeOptions") + block("TKRNCodeOptions", [])]),
    "alarm_permissions_cut.bin": bytes([0x42]) + ALARM_PERMISSIONS[:-7],
})

# ---- Access-module reader lists (first bytes 0x43 TACMReaderList, 0x44 TReaderOnACMList) ----
# Each item is its class name and its object part once; only the properties of the base item
# travel (the serial numbers do not).


def reader_records(used=False, label=None, record_index=0):
    out = [("Active", boolean(used)), ("Used", boolean(used)), ("Changed", boolean(False))]
    if label:
        out.append(("LabelObject", text(label)))
    return out + [("ReadOnly", boolean(False)), ("Visible", boolean(True)), ("RecordIndex", integer(record_index))]


def reader_item(class_name, records):
    return text(class_name) + block(class_name, records, times=1)


ACM_READERS = item_list("TACMReaderList", [reader_item("TPanelReader", reader_records()) for _ in range(4)])
READERS_ON_ACM = item_list("TReaderOnACMList", [
    reader_item("TReaderOnACM", reader_records()),
    reader_item("TReaderOnACM", reader_records(used=True, label="Lobby ACM", record_index=7))])

FIXTURES.update({
    # The four readers of a new entry.
    "acm_readers.bin": bytes([0x43]) + ACM_READERS,
    # Two entries: a new one, and one in use with a label and record index 7.
    "readers_on_acm.bin": bytes([0x44]) + READERS_ON_ACM,
    # A registered class that is not an entry ends the load after the entry before it.
    "readers_on_acm_foreign.bin": bytes([0x44]) + item_list("TReaderOnACMList", [
        reader_item("TReaderOnACM", reader_records()), reader_item("TPanelReader", reader_records())]),
    # Another list's stream: nothing is loaded.
    "readers_on_acm_wrong_list.bin": bytes([0x44]) + ACM_READERS,
    # Cut inside the second entry.
    "readers_on_acm_cut.bin": bytes([0x44]) + READERS_ON_ACM[:-12],
})


# ---- Door lists (first byte 0x45 TDoorList) ----
# Each door is its class name and its object part once: the custom object's properties, then
# DoorNo, DoorLabel, DoorSerialNo, AccessModes, Location and ModuleGUIDStr (texts left out
# when empty). The record-based door's options do not travel.


def door_records(number, label, serial, modes, location, guid, used):
    out = [("Active", boolean(used)), ("Used", boolean(used)), ("Changed", boolean(False)),
           ("ReadOnly", boolean(False)), ("Visible", boolean(True)), ("RecordIndex", integer(0)),
           ("DoorNo", integer(number))]
    if label:
        out.append(("DoorLabel", text(label)))
    out += [("DoorSerialNo", text(serial)), ("AccessModes", set_value(*modes))]
    if location:
        out.append(("Location", text(location)))
    return out + [("ModuleGUIDStr", text(guid))]


FRONT_DOOR = reader_item("TPanelDoor", door_records(1, "Front Door", "0A1B2C3D", ("amOr", "RestrictArming"), "Lobby",
                                                    GUID_1, True))
SOLVANTA_DOOR = reader_item("TSolvanta_PanelDoor", door_records(2, "", "00000000", (), "", NULL_GUID, False))
DOORS = item_list("TDoorList", [FRONT_DOOR, SOLVANTA_DOOR])

FIXTURES.update({
    # A door in use and a record-based door as the writer writes them.
    "door_list.bin": bytes([0x45]) + DOORS,
    # A virtual door list's stream: a door list loads nothing from it.
    "door_list_virtual.bin": bytes([0x45]) + item_list("TVirtualDoorList", [SOLVANTA_DOOR]),
    # A registered class that is not a door ends the load after the door before it.
    "door_list_foreign.bin": bytes([0x45]) + item_list("TDoorList", [
        FRONT_DOOR, reader_item("TPanelDoorGroup", custom_records())]),
    # Cut inside the second door.
    "door_list_cut.bin": bytes([0x45]) + DOORS[:-20],
})


# ---- Users' access cards, remote controls and extra data (first bytes 0x46 TUserAccessCardList,
# 0x47 TUserRemoteControlList, 0x62 TExtraUserData) ----
# A card writes its object block three times (twice as the card base, once its own), a remote
# and the extra data twice. SerialNoFamily and SerialNo keep the card base's places.


def user_card(family, serial, used, record_index=0):
    records = custom_records(used=used, active=used)[:-1] + [("RecordIndex", integer(record_index)),
                                                            ("SerialNoFamily", text(family)),
                                                            ("SerialNo", text(serial))]
    return text("TUserAccessCard") + block("TUserAccessCard", records, times=3)


def user_remote(serial, used):
    return text("TUserRemoteControl") + block("TUserRemoteControl", custom_records(used=used, active=used)
                                              + [("SerialNo", text(serial))], times=2)


def binary(data):  # vaBinary
    return bytes([0x0A]) + struct.pack("<I", len(data)) + data


def extra_user_data(first, last, alarm_guid, access_guid, picture, pc_access):
    # Empty texts are left out.
    records = [(n, text(v)) for n, v in (("UserFirstName", first), ("UserLastName", last)) if v]
    records += [("AlarmPermissionStrGUID", text(alarm_guid)), ("AccessPermissionStrGUID", text(access_guid))]
    records += [("UserPicture." + n, binary(d)) for n, d in picture]
    records.append(("UserPCAccess", boolean(pc_access)))
    return SIGNATURE + block("TExtraUserData", records, times=2)


USER_CARDS = item_list("TUserAccessCardList", [user_card("012", "34567", True, 3), user_card("000", "00000", False)])
USER_REMOTES = item_list("TUserRemoteControlList", [user_remote("4A21C0", True), user_remote("000000", False)])
PICTURE = [("Data", bytes([0x42, 0x4D, 0x00, 0xFF, 0x10, 0x00])), ("Extra", b"")]
EXTRA_USER_DATA = extra_user_data("Ann", "Lee", GUID_1, NULL_GUID, PICTURE, True)

FIXTURES.update({
    "user_cards.bin": bytes([0x46]) + USER_CARDS,
    # A registered class that is not a user card ends the load after the card before it.
    "user_cards_foreign.bin": bytes([0x46]) + item_list("TUserAccessCardList", [
        user_card("012", "34567", True, 3), reader_item("TUserRemoteControl", custom_records())]),
    # Cut inside the second card.
    "user_cards_cut.bin": bytes([0x46]) + USER_CARDS[:-30],
    "user_remotes.bin": bytes([0x47]) + USER_REMOTES,
    "user_remotes_foreign.bin": bytes([0x47]) + item_list("TUserRemoteControlList", [
        user_remote("4A21C0", True), text("TUserAccessCard") + block("TUserAccessCard", custom_records(), times=3)]),
    "user_remotes_cut.bin": bytes([0x47]) + USER_REMOTES[:-25],
    "extra_user_data.bin": bytes([0x62]) + EXTRA_USER_DATA,
    # No picture: no picture records.
    "extra_user_data_plain.bin": bytes([0x62]) + extra_user_data("", "Lee", NULL_GUID, GUID_1, [], False),
    "extra_user_data_cut.bin": bytes([0x62]) + EXTRA_USER_DATA[:-12],
})

if __name__ == "__main__":
    for file_name, data in FIXTURES.items():
        with open("item_streams_fuzz/" + file_name, "wb") as f:
            f.write(data)
