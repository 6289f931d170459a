#!/usr/bin/env python3
"""Lists the items of a book for comparing two books item by item, with the
package tests' shared reader (quir_items.py beside XDA_READER).

usage: book_items.py --reader XDA_READER BOOK
Prints one line per live item, in the order of the package:
    ITEM <name> <encodings> <size> <sha256 of the content, encodings undone>
The document identifier, new in every book, is left out: of the names (the
cover's item carries it) and of the digest of /__main.xml. Exits with 1 and "FAULT <text>" when the book cannot be read."""
import argparse
import hashlib
import os
import re
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("book")
    args = parser.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items as quir
    try:
        items = quir.live_items(args.book)
        identifier = None
        if "/__main.xml" in items:
            found = re.search(rb"<DocID>([0-9A-Fa-f]+)</DocID>", quir.undo_outer("/__main.xml", items["/__main.xml"])[0])
            identifier = found.group(1) if found else None
        lines = []
        for name in items:
            content, _ = quir.undo_outer(name, items[name])
            shown = name
            if identifier:
                shown = name.replace(identifier.decode(), "<DocID>")
                if name == "/__main.xml":
                    content = content.replace(identifier, b"")
            kinds = ",".join(str(k) for k in items[name][0])
            lines.append("ITEM %s %s %d %s" % (shown, kinds, len(content), hashlib.sha256(content).hexdigest()))
        for line in lines:
            print(line)
    except (quir.Fault, quir.Violation) as error:
        print("FAULT %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
