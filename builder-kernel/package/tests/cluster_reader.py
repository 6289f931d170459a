#!/usr/bin/env python3
"""Independent reader of the cluster streams "!EFC" (embedded fonts) and "!IFC"
(image files), written from their layouts.

Usage: cluster_reader.py FILE
EFC prints "FONT <n> <length> <sha256>" and "MAP <n> <key kind> <width> <key>=<value>,..."
per directory record; IFC prints "MODE <compression>" and
"IMAGE <identifier> <width> <height> <sha256>" per image. Exits with 1 and a
message when the stream breaks its layout.
"""
import hashlib
import struct
import sys
import zlib


class Violation(Exception):
    pass


def need(condition, message):
    if not condition:
        raise Violation(message)


def field(data, offset, fmt):
    size = struct.calcsize(fmt)
    need(0 <= offset and offset + size <= len(data), "field beyond the end at %d" % offset)
    return struct.unpack_from(fmt, data, offset)[0]


def read_efc(data):
    need(field(data, 4, "<i") == 1, "version is not 1")
    need(data[8] in (0, 1) and data[9] in (0, 1), "option bytes")
    directory = field(data, 10, "<i")
    count = field(data, directory, "<i")
    need(directory + 4 + 12 * count == len(data), "directory does not end the stream")
    for n in range(count):
        table, font, length = struct.unpack_from("<iii", data, directory + 4 + 12 * n)
        need(font + length <= directory, "font block beyond the data")
        print("FONT %d %d %s" % (n, length, hashlib.sha256(data[font:font + length]).hexdigest()))
        pairs = field(data, table, "<i")
        kind = data[table + 4]
        width = data[table + 5]
        need(kind in (0, 1) and width in (2, 4), "map table form")
        at = table + 6
        values = []
        for _ in range(pairs):
            key = field(data, at, "<i")
            value = field(data, at + 4, "<h" if width == 2 else "<i")
            values.append("%d=%d" % (key, value))
            at += 4 + width
        print("MAP %d %d %d %s" % (n, kind, width, ",".join(values)))


def read_ifc(data):
    layout = field(data, 4, "<i")
    mode = data[8]
    compressor = data[9]
    need(layout in (1, 2), "layout kind %d" % layout)
    need(mode in (0, 1, 2) and compressor in (0, 1), "compression bytes")
    table = field(data, len(data) - 4, "<i")
    groups = field(data, table, "<i")
    per_group = field(data, table + 4, "<H")
    at = table + 7
    print("MODE %d" % mode)
    for g in range(groups):
        place = field(data, at, "<i")
        if layout == 2:
            length, count = field(data, at + 4, "<i"), field(data, at + 10, "<H")
            at += 12
        else:
            count = field(data, at + 4, "<H")
            at += 6
        start = field(data, place, "<i")
        need(start < place, "group data after its offset field")
        if layout == 2:
            need(place - start == length, "group data length")
        block = data[start:place]
        if mode == 1:
            block = zlib.decompress(block)
        for i in range(count):
            offset, stored, width, height = struct.unpack_from("<iHHH", data, place + 4 + 10 * i)
            item = block[offset:offset + stored]
            need(len(item) == stored, "item beyond its group data")
            if mode == 2:
                item = zlib.decompress(item)
            identifier = g * per_group + i + 1
            print("IMAGE %d %d %d %s" % (identifier, width, height, hashlib.sha256(item).hexdigest()))


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] == b"!EFC":
        read_efc(data)
    elif data[:4] == b"!IFC":
        read_ifc(data)
    else:
        raise Violation("unknown magic")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1]))
    except (Violation, zlib.error) as error:
        print("VIOLATION %s" % error)
        sys.exit(1)
