#!/usr/bin/env python3
"""Reads a book the print path wrote, with code that shares nothing with the
builder: items come from the package tests' shared reader (quir_items.py
beside XDA_READER, over the independent reader xda_reader.py), binary XML
parts are decoded by the project's decoder with the schema in the book.

usage: print_book.py --reader XDA_READER --decoder QOB_SXC_DECODE [--dump] BOOK
Prints:
    PAGES <n>
    PAGE <n> <width> <height>           (the page's physical box)
    TEXT <page> <codes joined by '|'>   (one line per text object, page order)
    TEXTOBJECTS <page> <count>
    PATHS <page> <count>  DRAWPARAMS <page> <count>
    REF <page> <kind> <boundary>        (each graphic reference)
    PLAIN <page> <text of the page>     (all text codes, in order)
Exits with 1 and "FAULT <text>" on a broken rule."""
import argparse
import os
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def local(tag):
    return tag.rsplit("}", 1)[-1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--dump", action="store_true")
    parser.add_argument("book")
    args = parser.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items
    try:
        items = quir_items.live_items(args.book)
        with tempfile.TemporaryDirectory() as scratch:
            parts = quir_items.decode_parts(items, args.decoder, scratch, xml_only=True)
    except Exception as error:  # the readers' faults
        print("FAULT %s" % error)
        return 1
    if args.dump:
        for name in sorted(parts):
            print("== %s" % name)
            print(parts[name].decode("utf-8", "replace"))
        return 0
    try:
        report(parts)
    except (KeyError, ValueError, ElementTree.ParseError) as error:
        print("FAULT %s" % error)
        return 1
    return 0


def parse(parts, name):
    return ElementTree.fromstring(parts[name])


def resources(parts, folder, res_name):
    """ID -> element of a resource part (every group)."""
    found = {}
    name = folder + "/" + res_name
    if name not in parts:
        return found
    for group in parse(parts, name):
        for element in group:
            found[element.get("ID")] = element
    return found


def report(parts):
    document = parse(parts, "/Doc_1/Document.xml")
    public = resources(parts, "/Doc_1", "PublicRes.xml")
    pages = [p for p in document.iter() if local(p.tag) == "Page"]
    print("PAGES %d" % len(pages))
    for number, page in enumerate(pages, 1):
        location = "/Doc_1/" + page.get("BaseLoc")
        folder = location.rsplit("/", 1)[0]
        content = parse(parts, location)
        own = {}
        for res in content.iter():
            if local(res.tag) == "PageRes":
                own.update(resources(parts, folder, res.text.strip()))
        box = [e for e in content.iter() if local(e.tag) == "PhysicalBox"][0].text.split()
        print("PAGE %d %s %s" % (number, box[2], box[3]))
        plain = []
        for block in content.iter():
            if local(block.tag) != "PageBlock":
                continue
            for obj in block:
                if local(obj.tag) != "PageObject":
                    continue
                unit = own.get(obj.get("BaseRef")) or public.get(obj.get("BaseRef"))
                kind = local(unit.tag) if unit is not None else "MISSING"
                attributes = " ".join("%s=%s" % (k, obj.get(k)) for k in sorted(obj.keys()) if k != "ID")
                print("OBJ %d %s %s" % (number, kind, attributes))
                if kind == "Text":
                    codes = [c.text or "" for c in unit if local(c.tag) == "TextCode"]
                    plain.extend(codes)
                    print("TEXT %d %d %s" % (number, len(codes), "|".join(codes)))
                    for code in unit:
                        if local(code.tag) == "TextCode":
                            print("CODE %d %s" % (number, " ".join("%s=%s" % (k, code.get(k)) for k in sorted(code.keys()))))
                    print("TEXTATTR %d %s" % (number, " ".join("%s=%s" % (k, unit.get(k)) for k in sorted(unit.keys()) if k != "ID")))
                elif kind == "Path":
                    print("PATHATTR %d %s" % (number, " ".join("%s=%s" % (k, unit.get(k)) for k in sorted(unit.keys()) if k != "ID")))
        print("PLAIN %d %s" % (number, "".join(plain)))
    for element in list(own.values()) + list(public.values()):
        if local(element.tag) == "DrawParam":
            print("DRAWPARAM %s %s" % (element.get("ID"), ElementTree.tostring(element, encoding="unicode")))


if __name__ == "__main__":
    sys.exit(main())
