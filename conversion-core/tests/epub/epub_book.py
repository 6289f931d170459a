#!/usr/bin/env python3
"""Reads a book of the EPUB engine for its tests, sharing no code with the
builder: what text_book.py (beside the text engine's tests) prints, then the
document information, images and links, read through the package tests'
reader of book items (quir_items.py beside XDA_READER.py).

usage: epub_book.py TEXT_BOOK.py XDA_READER.py FAMILY_BOOK_ITEMS.py DECODER BOOK

Prints text_book.py's lines, then:
  INFO <field> <text>            Title, Author, Subject
  COVER <sha256>                 the document information's cover image
  IMAGE <page> <stored format> <identified format> <sha256>
  LINK <page> goto <page> | uri <uri>
  XML <parts> <failures>         every XML part through xmllint
Exits with 1 and "ERROR <message>" on a fault.
"""
import hashlib
import importlib.util
import os
import subprocess
import sys
import tempfile


def load(name, path):
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def identify(data):
    done = subprocess.run(["identify", "-format", "%m\n", "-"], input=data, capture_output=True)
    return done.stdout.decode().split("\n")[0].strip() or "?"


def main(argv):
    text_book = load("text_book", argv[1])
    status = text_book.main(argv[1:])
    if status:
        return status
    sys.stdout.flush()
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[2])))
    import quir_items as quir
    decoder, book = argv[4], argv[5]
    items = quir.live_items(book)
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir.decode_parts(items, decoder, scratch)
        xml_parts = {name: data for name, data in texts.items() if name.endswith(".xml")}
        failures = 0
        for name, data in xml_parts.items():
            path = os.path.join(scratch, "part.xml")
            with open(path, "wb") as f:
                f.write(data)
            if subprocess.run(["xmllint", "--noout", path], capture_output=True).returncode:
                failures += 1
        print("XML %d %d" % (len(xml_parts), failures))
    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    main_part = quir.xml_part(texts, "/__main.xml")
    for info in main_part.iter("DocInfo"):
        for field in ("Title", "Author", "Subject"):
            value = info.findtext(field)
            if value:
                print("INFO %s %s" % (field, value))
        cover = info.findtext("Cover")
        if cover:
            found = [data for name, data in texts.items() if name.rsplit("/", 1)[-1] == cover]
            if not found:
                raise quir.Fault("cover %s missing" % cover)
            print("COVER %s" % hashlib.sha256(found[0]).hexdigest())
    resources = quir.public_resources(texts, document)
    for number, (part, page, local) in enumerate(quir.pages(texts, document, resources), start=1):
        for placed in page.iter("PageObject"):
            unit, base = local[int(placed.get("BaseRef"))]
            if unit.tag == "Image":
                name = unit.find("Data/ImageFile").text
                data = texts.get(base + "/" + name)
                if data is None:
                    raise quir.Fault("image file %s missing" % name)
                print("IMAGE %d %s %s %s" % (number, name.rsplit(".", 1)[-1].lower(), identify(data),
                                             hashlib.sha256(data).hexdigest()))
            for goto in unit.iter("Goto"):
                dest = goto.find("Dest")
                print("LINK %d goto %s" % (number, dest.get("PageNum", dest.get("PageID", "?"))))
            for uri in unit.iter("URI"):
                print("LINK %d uri %s" % (number, uri.get("URI", uri.text or "")))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Exception as error:  # every fault is a finding of the reader
        print("ERROR %s: %s" % (type(error).__name__, error))
        sys.exit(1)
