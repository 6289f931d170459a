#!/usr/bin/env python3
"""Independent reader of the SXC container: checks the header, the section
directory and the zlib blocks of a file, and prints a JSON summary.

usage: sxc_layout.py FILE.sxc SCHEMA.bsg
Exit status 0 when the layout is consistent, 1 (with a message) otherwise."""
import json
import struct
import sys
import zlib


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def inflate_exact(data):
    d = zlib.decompressobj()
    out = d.decompress(data)
    if not d.eof or d.unused_data:
        fail("zlib block does not end exactly at its length")
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    schema = open(sys.argv[2], "rb").read()
    if len(data) < 27 or data[:5] != b"??SXC":
        fail("bad magic")
    version, = struct.unpack_from("<i", data, 5)
    ident = data[9:25]
    reserved, flags = data[25], data[26]
    if ident != schema[22:38]:
        fail("schema identifier differs from the .bsg file's")
    pos = 27
    summary = {"version": version, "reserved": reserved, "flags": flags}
    sections = []
    if flags & 8 or flags & 4:
        fail("reserved sections written")
    if flags & 2:
        start, length = struct.unpack_from("<ii", data, pos)
        pos += 8
        sections.append(("body", start, length))
    if flags & 1:
        ds, dl, ts, tl = struct.unpack_from("<iiii", data, pos)
        pos += 16
        sections.append(("tabledata", ds, dl))
        sections.append(("directory", ts, tl))
    for name, start, length in sections:
        if start != pos:
            fail("section %s starts at %d, expected %d" % (name, start, pos))
        pos = start + length
    if pos != len(data):
        fail("file is %d bytes, sections end at %d" % (len(data), pos))
    spans = {name: data[start:start + length] for name, start, length in sections}
    if "body" in spans:
        summary["body"] = inflate_exact(spans["body"]).hex()
    if "directory" in spans:
        raw = spans["directory"]
        if raw[:2] != b"\x00\x01":
            fail("directory does not start with 00 01")
        directory = inflate_exact(raw[2:])
        large, groups = struct.unpack_from("<ii", directory, 0)
        at = 8
        table_data = spans["tabledata"]
        used = 0
        tables = {}
        for _ in range(large):
            index, clen = struct.unpack_from("<ii", directory, at)
            at += 8
            tables[index] = inflate_exact(table_data[used:used + clen])
            used += clen
        group_sizes = []
        for _ in range(groups):
            count, clen = struct.unpack_from("<ii", directory, at)
            at += 8
            block = inflate_exact(table_data[used:used + clen])
            used += clen
            cut = 0
            for _ in range(count):
                index, size = struct.unpack_from("<ii", directory, at)
                at += 8
                tables[index] = block[cut:cut + size]
                cut += size
            if cut != len(block):
                fail("group sizes do not add up to the block")
            group_sizes.append(count)
        if at != len(directory):
            fail("directory has trailing bytes")
        if used != len(table_data):
            fail("table data is not exactly the blocks")
        summary["large"] = large
        summary["groups"] = group_sizes
        summary["tables"] = {str(k): v.hex() for k, v in sorted(tables.items())}
    print(json.dumps(summary, sort_keys=True))


main()
