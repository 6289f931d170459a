#!/usr/bin/env python3
"""Prints the decoded content of one item of a package file.

Usage: book_item.py READER_FOLDER PACKAGE ITEM
The package is read by the package tests' shared reader of book items
(quir_items.py in READER_FOLDER, over the independent reader xda_reader.py
beside it): the item's last full record and the appends after it, unless
deleted.
"""
import sys


def main(argv):
    sys.path.insert(0, argv[1])
    import quir_items
    items = quir_items.live_items(argv[2])
    if argv[3] not in items:
        print("MISSING %s" % argv[3])
        return 2
    sys.stdout.buffer.write(quir_items.plain(items[argv[3]]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
