#!/usr/bin/env python3
"""Independent reading of a job script for the tests.

Checks the file form (the exact UTF-8 declaration, then the document on one
line) and prints every element in document order as
    /Root/Group/Element[attr=value]=text
Exits 1 with a message when the file breaks the form or is not well-formed.
"""
import sys
import xml.etree.ElementTree as ET

DECLARATION = b'<?xml version="1.0" encoding="UTF-8"?>'


def walk(element, path, out):
    here = path + "/" + element.tag
    attributes = "".join("[%s=%s]" % item for item in sorted(element.attrib.items()))
    text = element.text or ""
    out.append(here + attributes + ("=" + text if len(element) == 0 else ""))
    for child in element:
        walk(child, here, out)


def main(path):
    data = open(path, "rb").read()
    if not data.startswith(DECLARATION):
        sys.exit("no declaration at the start")
    if b"\n" in data or b"\r" in data:
        sys.exit("not one line")
    root = ET.fromstring(data)
    out = []
    walk(root, "", out)
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
