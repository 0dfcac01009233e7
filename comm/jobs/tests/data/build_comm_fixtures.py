#!/usr/bin/env python3
"""Assembles the communication streams' fixtures byte by byte from their layouts.

The files are golden streams for the tests of comm/events and comm/jobs and the seed
corpus of tests/fuzz/comm_streams_fuzz.cpp:
- a site's discard list (the signature, the entry count, per entry its class name, its
  object part and its item-number list);
- block-counter notifications with and without raw bytes (the signature, the class name,
  the object part, the raw bytes' count and the bytes);
- a job's progress record with two record types and a raw-data batch (the signature, the
  object part, the record-type list, the raw-data batch list; each list its own class
  name, its count and per item the class name and data, records followed by their owned
  transfer-info and entry lists);
- a connection sequence filling only its block-counter batch (the signature, the base
  message part, the class name, the job id, the twelve batches in stream order with the
  block-counter batch eleventh, the answering-machine flag);
- a transfer-info list.
The value encodings are those of the event-list fixtures, reused from their builder.
Run from this folder: python3 build_comm_fixtures.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # leave the other folder as it is
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "events", "tests", "data"))
from build_event_list_fixtures import (SIGNATURE, boolean, counted, extended, integer,  # noqa: E402
                                       name, obj, text, uint32, utf8_text)


def ident(v):  # an enumeration by its value name
    return b"\x07" + name(v)


def int64(v):  # a 64-bit property: the integer encoding when it fits 32 bits
    if -(1 << 31) <= v < (1 << 31):
        return integer(v)
    return b"\x13" + struct.pack("<q", v)


def flag_set(*members):
    return b"\x0b" + b"".join(name(m) for m in members) + b"\x00"


# --- discard list -----------------------------------------------------------------------

def item_no(no):
    return text("TSItemNo") + obj("TSItemNo", [("No", integer(no))])


def event_type(etype, items):
    return (text("TSEventType") + obj("TSEventType", [("EventType", integer(etype))]) +
            integer(len(items)) + b"".join(item_no(n) for n in items))


def discard_list(*entries):
    return SIGNATURE + integer(len(entries)) + b"".join(entries)


# --- notifications ----------------------------------------------------------------------

def block_counter(unique_id, event_id, group, subgroup, date_time, gid, session, released, raw):
    props = [("UniqueId", uint32(unique_id)), ("EventID", uint32(event_id)),
             ("GroupID", integer(group)), ("SubGroupID", integer(subgroup))]
    if date_time != 0:
        props.append(("DateTime", extended(date_time)))
    props += [("GID", integer(gid)), ("SessionID", integer(session)), ("Released", boolean(released))]
    cls = "TNXBlockCounterNotifyMsg"
    return SIGNATURE + text(cls) + obj(cls, props) + counted(raw)


# --- progress record --------------------------------------------------------------------

def plist(cls, items):
    return text(cls) + integer(len(items)) + b"".join(items)


def transfer_info(name_, label, location, serial, product, bus, version, revision, build, item_id):
    props = []
    for key, value in (("Name", name_), ("LabelName", label), ("Location", location)):
        if value:
            props.append((key, utf8_text(value) if any(ord(c) > 127 for c in value) else text(value)))
    if serial:
        props.append(("SerialNo", text(serial)))
    props += [("ProductID", uint32(product)), ("BusAddress", integer(bus)), ("Version", integer(version)),
              ("Revision", integer(revision)), ("Build", integer(build)), ("ItemID", integer(item_id))]
    return text("TComTransferInfo") + obj("TComTransferInfo", props)


def record_no(op, status, rec_no, msg_number, rec_type, result):
    return text("TComRecordNo") + obj("TComRecordNo", [
        ("Operation", ident(op)), ("Status", ident(status)), ("RecordNo", integer(rec_no)),
        ("MsgNumber", uint32(msg_number)), ("RecordType", integer(rec_type)), ("MsgResult", integer(result))])


def record_type(rtype, total, step, op, status, failed, infos, entries):
    return (text("TComRecordType") + obj("TComRecordType", [
        ("RecordType", integer(rtype)), ("TotalStep", integer(total)), ("StepNo", integer(step)),
        ("Operation", ident(op)), ("Status", ident(status)), ("PacketFailed", uint32(failed))]) +
        plist("TComTransferInfoList", infos) + plist("TComRecordNoList", entries))


def raw_data(op, status, item_no_, msg_number, bus, serial, result):
    props = [("Operation", ident(op)), ("Status", ident(status)), ("ItemNo", integer(item_no_)),
             ("MsgNumber", uint32(msg_number)), ("BusAddress", integer(bus))]
    if serial:
        props.append(("SerialNo", text(serial)))
    props.append(("MsgResult", integer(result)))
    return text("TComRawData") + obj("TComRawData", props)


def raw_batch(bus, total, step, op, status, failed, serial, infos, items):
    props = [("BusAddress", integer(bus)), ("TotalStep", integer(total)), ("StepNo", integer(step)),
             ("Operation", ident(op)), ("Status", ident(status)), ("PacketFailed", uint32(failed))]
    if serial:
        props.append(("SerialNo", text(serial)))
    return (text("TComRawDataBatch") + obj("TComRawDataBatch", props) +
            plist("TComTransferInfoList", infos) + plist("TComRawDataList", items))


MODULE_INFO = transfer_info("Zone expander", "Küche", "Hall", "05A1B2C3", 41216, 3, 2, 10, 7, 12)

PROGRESS = SIGNATURE + obj("TComProgress", [
    ("GlobalTotalStep", integer(5)), ("GlobalStepNo", integer(2)), ("JobDone", boolean(False)),
    ("JobID", uint32(77)), ("MaxPacketFailedPerBatch", uint32(3)), ("CurrentMsgNumber", uint32(0x80000002)),
    ("CurrentMsgClassName", text("TNXPID0007_WriteMessage")), ("CurrentMsgStatus", ident("rmsDone")),
    ("CurrentMSgOperation", ident("rmoWrite")), ("CurrentMSgResult", integer(0)),
    ("CurrentDataType", ident("rmdRecordType")), ("CurrentNotificationNeeded", boolean(True)),
    ("CurrentRecordType", integer(5)), ("CurrentRecordTypeStatus", ident("rmsProgress")),
    ("CurrentRecordNo", integer(1)), ("CurrentRecordTypeStepNo", integer(2)),
    ("CurrentRecordTypeTotalStep", integer(3)), ("CurrentItemNo", integer(-1)),
    ("CurrentBusAddress", integer(-1)),  # CurrentSerialNo is empty: left out
    ("CurrentBusAddressStatus", ident("rmsPending")), ("CurrentBusAddressStepNo", integer(0)),
    ("CurrentBusAddressTotalStep", integer(0)), ("WindowHandle", int64(0x100000001)),
    ("DoAcquireToken", boolean(True)), ("DoGetMacroUId", boolean(False))]) + plist("TComJobList", [
        record_type(5, 3, 2, "rmoWrite", "rmsProgress", 0, [], [
            record_no("rmoWrite", "rmsDone", 0, 0x80000001, 5, 0),
            record_no("rmoWrite", "rmsDone", 1, 0x80000002, 5, 0),
            record_no("rmoWrite", "rmsPending", 2, 0x80000003, 5, 0)]),
        record_type(9, 0, 0, "rmoRead", "rmsPending", 0, [MODULE_INFO], [
            record_no("rmoRead", "rmsPending", 0, 0x80000004, 9, 0)]),
    ]) + plist("TComRawDataBatchList", [
        raw_batch(3, 2, 1, "rmoRead", "rmsProgress", 1, "05A1B2C3", [MODULE_INFO], [
            raw_data("rmoRead", "rmsFailed", 0, 0x80000005, 3, "05A1B2C3", -2113929183),
            raw_data("rmoRead", "rmsPending", 1, 0x80000006, 3, "05A1B2C3", 0)]),
    ])

TRANSFER_INFO = SIGNATURE + plist("TComTransferInfoList", [
    MODULE_INFO, transfer_info("", "", "", "", 0, 0, 0, 0, 0, 0)])


# --- connection sequence ----------------------------------------------------------------

def base_props(tag, number, guid, priority, result, start, retry_timeout, incremental, retry_max, retry_count,
               flow, wait_timeout, wait_attempts, destination):
    props = [("Tag", integer(tag)), ("MsgNumber", uint32(number))]
    if guid:
        props.append(("GUIDStr", text(guid)))
    props += [("Priority", integer(priority)), ("ResultCode", integer(result))]
    if start != 0:
        props.append(("StartTime", extended(start)))
    props += [("RetryTimeout", uint32(retry_timeout)), ("RetryIncremental", boolean(incremental)),
              ("RetryCountMax", uint32(retry_max)), ("RetryCount", uint32(retry_count)),
              ("FlowOptions", flow), ("WaitPushTimeout", uint32(wait_timeout)),
              ("WaitPushAttempts", uint32(wait_attempts)), ("ProcessOptions", integer(0)),
              ("DelayBetweenReadAndWrite", integer(0)), ("AddModuleDelayBeforeWrite", integer(0)),
              ("SequenceNumber", uint32(0)), ("TaskNumber", uint32(0)),
              ("WaitTimeOnBusyBeforeSendingNextPacket", uint32(0)), ("IPPacketDestination", integer(destination)),
              ("RetryCustom", boolean(False))]
    return props


def guid(n):
    return "{%08X-0000-4000-8000-%012X}" % (n, n)


def plain_message(number):
    cls = "TNXCustomMessage"
    return text(cls) + obj(cls, base_props(0, number, guid(number), 2, 0, 46000.5, 1000, True, 3, 0,
                                           flag_set("moExpectPush", "moExpectAck"), 10000, 100, 4))


def batch(number, inner=(), processed=()):
    cls = "TNXBatchMessage"
    props = base_props(0, number, guid(number), 2, 0, 46000.5, 1000, True, 3, 0,
                       flag_set("moExpectPush", "moExpectAck", "moPostWMProgress"), 10000, 100, 4)
    props.append(("AllowFailedItems", boolean(False)))
    return (obj(cls, props) + text(cls) + integer(len(inner)) + b"".join(inner) +
            integer(len(processed)) + b"".join(processed))


def connection(job_id, batches, amo):
    cls = "THNPConnection"
    return (SIGNATURE + obj(cls, base_props(0, 0, "{00000000-0000-0000-0000-000000000000}", 0, 0, 0, 0, False,
                                            0, 0, flag_set(), 0, 0, 0)) +
            text(cls) + integer(job_id) + b"".join(batches) + (b"\x09" if amo else b"\x08"))


# Stream order: Batch, ModuleBatch, AreaBatch, ZoneBatch, VirtualInputBatch, PGMBatch,
# DoorBatch, SystemOptionsBatch, HardwareSettingsBatch, FastRefreshBatch,
# BlockCounterBatch, AutoDetectBatch.
CONNECTION = connection(42, [batch(100 + k) for k in range(10)] +
                        [batch(110, inner=[plain_message(200), plain_message(201)]), batch(111)], True)

FIXTURES = {
    "discard_two_types.bin": discard_list(event_type(0, [5, 7]), event_type(1, [5])),
    "block_counter_raw.bin": block_counter(0x1234, 0x80000010, 4, 2, 46000.25, 22, 7, True,
                                           bytes([0x01, 0x02, 0xFE, 0xFF])),
    "block_counter_empty.bin": block_counter(0x1235, 0, 0, 0, 0.0, 0, 0, False, b""),
    "progress_two_types.bin": PROGRESS,
    "connection_block_counter.bin": CONNECTION,
    "transfer_info_list.bin": TRANSFER_INFO,
    # An item-number entry where an event type belongs: the load stops there, the first stays.
    "discard_foreign_entry.bin": discard_list(event_type(0, [5]), item_no(9)),
    # A transfer-info list holding a raw-data record, and one holding a class nobody made.
    "transfer_info_foreign.bin": SIGNATURE + plist("TComTransferInfoList", [
        MODULE_INFO, raw_data("rmoRead", "rmsPending", 0, 1, 3, "", 0)]),
    "transfer_info_unknown.bin": SIGNATURE + plist("TComTransferInfoList", [
        MODULE_INFO, text("TComAlienInfo") + obj("TComAlienInfo", [("ItemID", integer(1))]),
        MODULE_INFO]),
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "comm_streams_fuzz")
    os.makedirs(folder, exist_ok=True)
    for file_name, data in FIXTURES.items():
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)
