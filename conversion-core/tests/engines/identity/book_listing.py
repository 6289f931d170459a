#!/usr/bin/env python3
"""Lists the items of a book for the byte identity tests, sharing no code
with the builder: the package through the package tests' shared reader of
book items (quir_items.py beside XDA_READER.py, over the independent
reader), binary XML through the project's decoder.

usage: book_listing.py XDA_READER.py QOB_SXC_DECODE BOOK [--stored-order] [--decoded]

Prints one line per live item, sorted by name (with --stored-order: in the
order the package stores them):
    ITEM <size> <sha256> <name>
with the item's bytes as stored (every encoding undone but binary XML;
with --decoded binary XML too, as its XML text: books whose binary XML
was deflated otherwise list the same).
The items that carry the identifiers and dates made fresh on each run are
decoded instead, those values blanked, and listed as
    XML <size> <sha256> <name>
Exits with 1 and "ERROR <message>" on a fault.
"""
import hashlib
import importlib.util
import os
import re
import sys
import tempfile

# Items holding the document's fresh identifier and its creation date.
FRESH = ("__main.xml",)
FRESH_VALUES = re.compile(rb"<(DocID|CreationDate|ModDate)>[^<]*</\1>")


def main(argv):
    options = argv[4:]
    if len(argv) < 4 or any(o not in ("--stored-order", "--decoded") for o in options) or \
            len(set(options)) != len(options):
        print(__doc__)
        return 2
    in_order = "--stored-order" in options
    decoded = "--decoded" in options
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[1])))
    import quir_items
    try:
        items = quir_items.live_items(argv[3])
        with tempfile.TemporaryDirectory() as scratch:
            fresh = {name: items[name] for name in items if name.lstrip("/").split("/")[-1] in FRESH}
            texts = quir_items.decode_parts(items if decoded else
                                            {**fresh, **({quir_items.SCHEMA_ITEM: items[quir_items.SCHEMA_ITEM]}
                                                         if quir_items.SCHEMA_ITEM in items else {})},
                                            argv[2], scratch)
        for name in (list(items) if in_order else sorted(items)):
            if name in fresh:
                text = FRESH_VALUES.sub(rb"<\1>-</\1>", texts[name])
                print("XML %d %s %s" % (len(text), hashlib.sha256(text).hexdigest(), name))
                continue
            content = texts[name] if decoded else quir_items.undo_outer(name, items[name])[0]
            print("ITEM %d %s %s" % (len(content), hashlib.sha256(content).hexdigest(), name))
    except (quir_items.Fault, quir_items.Violation) as fault:
        print("ERROR %s" % fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
