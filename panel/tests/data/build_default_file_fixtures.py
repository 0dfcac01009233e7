#!/usr/bin/env python3
"""Assembles the default-file fixtures byte by byte from the file layout (magic, the
wrapper's object header, the class name again, the raw data block), independently of the
program's writer. The files double as the seed corpus of the default-file fuzz target.

    python3 build_default_file_fixtures.py      # rewrites default_file_fuzz/*.dft

What they hold (the tests expect exactly this):
  product_42014.dft  ProductID "42014", DataSize 8192 (vaInt16), data byte i = i % 251
  empty_data.dft     ProductID "42014", DataSize 0 (vaInt8), no data
  no_product.dft     no ProductID property, DataSize 16 (vaInt8), data 00 01 .. 0F
"""
import os
import struct

vaNull, vaList, vaInt8, vaInt16, vaInt32, vaString = 0, 1, 2, 3, 4, 6
CLASS = b'TDefaultFileWrapper'


def text(s):
    return bytes([vaString, len(s)]) + s


def integer(v):
    if -128 <= v <= 127:
        return bytes([vaInt8]) + struct.pack('<b', v)
    if -32768 <= v <= 32767:
        return bytes([vaInt16]) + struct.pack('<h', v)
    return bytes([vaInt32]) + struct.pack('<i', v)


def prop(name, value):
    return bytes([len(name)]) + name + value


def default_file(product, data):
    out = b'TKDF' + text(CLASS) + bytes([vaList])
    if product:
        out += prop(b'ProductID', text(product))
    out += prop(b'DataSize', integer(len(data))) + bytes([vaNull])
    return out + text(CLASS) + data


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'default_file_fuzz')
    os.makedirs(folder, exist_ok=True)
    files = {
        'product_42014.dft': default_file(b'42014', bytes(i % 251 for i in range(8192))),
        'empty_data.dft': default_file(b'42014', b''),
        'no_product.dft': default_file(b'', bytes(range(16))),
    }
    for name, content in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(content)


if __name__ == '__main__':
    main()
