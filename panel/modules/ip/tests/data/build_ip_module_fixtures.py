#!/usr/bin/env python3
"""Assembles the IP module list fixtures byte by byte from the stored layout, and the seed
replies of the discovery parser.

A stored IP module list is the filer signature "TPF0", the item count as an integer value,
then per item its class name as a string value followed by the item's object record: the
class name again, a list start, the 24 stored properties in order (empty texts are left out,
Booleans always written) and a list end.

The files are the golden stream of tests/ip_module_list_test.cpp and the seed corpus of
tests/fuzz/ip_module_list_fuzz.cpp; the replies seed tests/fuzz/discovery_reply_fuzz.cpp.

Run from this folder: python3 build_ip_module_fixtures.py
"""
import os
import struct

SIGNATURE = b"TPF0"
LIST_BEGIN = b"\x01"
LIST_END = b"\x00"

PROPERTIES = ["MacString", "NetMaskString", "DHCPString", "TypeString", "IPString", "SiteNameString",
              "SiteIDString", "VersionString", "IPPortString", "WebPortString", "LanguageString",
              "SerialNoString", "HTTPSPortString", "Zonelabel", "DiscoverOnLAN", "UseHTTPSString",
              "LAN_IPString", "LAN_HTTPPortString", "LAN_HTTPSPortString", "WAN_IPString",
              "WAN_HTTPPortString", "WAN_HTTPSPortString", "RegisteredToHLC", "NetworkInterfaceIpAddress"]
BOOLEANS = {"DiscoverOnLAN", "RegisteredToHLC"}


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


def module(values, class_name="TIPModule"):
    out = text(class_name) + text(class_name) + LIST_BEGIN
    for p in PROPERTIES:
        v = values.get(p, False if p in BOOLEANS else "")
        if p in BOOLEANS:
            out += name(p) + boolean(v)
        elif v:
            out += name(p) + text(v)
    return out + LIST_END


# Every stored property set: the value of a property is its own number, as text.
FULL = {p: ("P%02d" % (i + 1)) for i, p in enumerate(PROPERTIES)}
FULL["DiscoverOnLAN"] = True
FULL["RegisteredToHLC"] = True

TWO_MODULES = SIGNATURE + integer(2) + module(FULL) + module({})

REPLIES = {
    "one_module.txt": "halvionip!mac=00-1A-2B-3C-4D-5E&ip=192.168.1.50&netmask=255.255.255.0&dhcp=1&type=CV48"
                      "&sitename=Home&ver=1.2.3&portne=5000&portweb=80&https=1&porthttps=443&sn= ab12cd "
                      "&Zonelabel=Door&lang=EN",
    "two_modules.txt": "halvionip!mac=AA&ip=10.0.0.1&sitename=A&halvionip&mac=BB&ip=10.0.0.2&sitename=B",
    "empty_values.txt": "halvionip=mac=CC&ip=&sitename=&sn=x",
    "key_without_value.txt": "halvionip&mac=DD&ip=10.0.0.4&sn",
    "second_line.txt": "halvionip!mac=EE&ip=10.0.0.5\r\nhalvionip!mac=FF&ip=10.0.0.6",
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    lists = os.path.join(here, "ip_module_list_fuzz")
    os.makedirs(lists, exist_ok=True)
    with open(os.path.join(lists, "two_modules.bin"), "wb") as f:
        f.write(TWO_MODULES)
    replies = os.path.join(here, "discovery_reply_fuzz")
    os.makedirs(replies, exist_ok=True)
    for file_name, reply in REPLIES.items():
        with open(os.path.join(replies, file_name), "wb") as f:
            f.write(reply.encode("ascii"))


if __name__ == "__main__":
    main()
