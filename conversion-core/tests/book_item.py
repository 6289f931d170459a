#!/usr/bin/env python3
"""Prints the decoded content of one item of a package file.

Usage: book_item.py READER_FOLDER PACKAGE ITEM
The package is parsed with the functions of the package tests' independent
reader (xda_reader.py in READER_FOLDER); this script only picks the item's
records: the last full record and the appends after it, unless deleted.
"""
import sys


def main(argv):
    sys.path.insert(0, argv[1])
    import xda_reader as xda
    with open(argv[2], "rb") as f:
        data = f.read()
    version, count, width, offset = xda.read_header(data)
    records = []
    for _ in range(count):
        bit_stream, offset, entry = xda.read_entry(data, offset, width, version)
        for kind, name, data_offset in entry:
            if name != argv[3]:
                continue
            content = None if kind == 4 else xda.read_data_record(data, bit_stream, data_offset, width)
            records.append((kind, content))
    start = None
    for i in range(len(records) - 1, -1, -1):
        if records[i][0] == 4:
            break
        if records[i][0] in (1, 3):
            start = i
            break
    if start is None or records[-1][0] == 4:
        print("MISSING %s" % argv[3])
        return 2
    content = b"".join(xda.decode(k, s, None, False) for _, (k, s) in records[start:])
    sys.stdout.buffer.write(content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
