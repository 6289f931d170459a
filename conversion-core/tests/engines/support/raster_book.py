#!/usr/bin/env python3
"""Reads a saved book for the raster engine tests, sharing no code with the
builder: its items through the package tests' shared reader of book items
(quir_items.py beside XDA_READER.py: the package with the independent
reader, binary XML parts with the project's decoder and the schema stored in
the book).

usage: raster_book.py XDA_READER.py QOB_SXC_DECODE BOOK [--dump | --item NAME | --save DIR]

Prints one line per fact (see EngineTestSupport.cpp); with --dump, every
decoded part instead; with --save, each placed image's data is also written
to DIR (named on its IMAGE line). Exits with 1 and "ERROR <message>" on a fault.
"""
import hashlib
import os
import sys
import tempfile


class Fault(Exception):
    pass


SUBSETS = {"QUIR_A": "A", "QUIR_M": "M", "QUIR_Full": "Full"}


def joined(values):
    return ",".join("%g" % v for v in values)


def describe_fonts(texts, resources):
    for ident, (element, base) in sorted(resources.items()):
        if element.tag != "Font":
            continue
        embedded = element.find("EmbeddedFont")
        state = "0"
        if embedded is not None:
            ex = embedded.find("FontFileEx")
            if ex is not None:
                cluster = resources.get(int(ex.get("BaseRef")))
                if cluster is None or cluster[0].tag != "EmbeddedFontCluster":
                    raise Fault("font %d names no cluster" % ident)
                item = cluster[1] + "/" + cluster[0].get("BaseLoc")
                if item not in texts:
                    raise Fault("cluster item %s missing" % item)
                state = "cluster:%s:%s" % (item, ex.get("Index"))
            elif embedded.find("FontFile") is not None:
                state = "file"
        print("FONT %s %s" % (element.get("FontName"), state))


def main(argv):
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[1])))  # quir_items.py lies beside the reader
    import quir_items as quir
    decoder = argv[2]
    book = argv[3]
    try:
        with tempfile.TemporaryDirectory() as scratch:
            texts = quir.decode_parts(quir.live_items(book), decoder, scratch)
        return report(quir, texts, argv)
    except (Fault, quir.Fault, quir.Violation) as error:
        print("ERROR %s" % error)
        return 1


def report(quir, texts, argv):
    if "--dump" in argv:
        for name in sorted(texts):
            data = texts[name]
            if name.endswith(".xml"):
                print("=== %s\n%s" % (name, data.decode("utf-8-sig", "replace")))
            else:
                print("=== %s %d bytes %s" % (name, len(data), hashlib.sha256(data).hexdigest()))
        return 0
    if "--item" in argv:
        sys.stdout.buffer.write(texts[argv[argv.index("--item") + 1]])
        return 0

    save = argv[argv.index("--save") + 1] if "--save" in argv else None
    main_part = quir.xml_part(texts, "/__main.xml")
    print("BOOK subset=%s version=%s" % (SUBSETS.get(main_part.get("SubsetType"), "?"), main_part.get("Version")))
    roots = [r.text for r in main_part.iter("DocRoot")]
    if roots != ["Doc_1/Document.xml"]:
        raise Fault("document roots %r" % roots)
    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    resources = quir.public_resources(texts, document)
    pages = [p.get("BaseLoc") for p in document.iter("Page")]
    count = document.find(".//PageSet")
    if count is None and pages:
        raise Fault("pages without a page set")
    if count is not None and int(count.get("Count")) != len(pages):
        raise Fault("page set count %s for %d pages" % (count.get("Count"), len(pages)))
    for part, page, local in quir.pages(texts, document, resources):
        box = quir.numbers(page.find("Area/PhysicalBox").text)
        print("PAGE width=%g height=%g" % (box[2], box[3]))
        for placed in page.iter("PageObject"):
            ref = int(placed.get("BaseRef"))
            if ref not in local:
                raise Fault("%s: object %d not among the resources" % (part, ref))
            unit, base = local[ref]
            ctm = joined(quir.numbers(placed.get("CTM", "1 0 0 1 0 0")))
            boundary = joined(quir.numbers(placed.get("Boundary"))) if placed.get("Boundary") else "none"
            if unit.tag == "Image":
                name = unit.find("Data/ImageFile").text
                item = base + "/" + name
                if item not in texts:
                    raise Fault("image file %s missing" % item)
                data = texts[item]
                extension = name.rsplit(".", 1)[-1].lower()
                saved = ""
                if save:
                    saved = os.path.join(save, "image%d.%s" % (ref, extension))
                    with open(saved, "wb") as f:
                        f.write(data)
                print("IMAGE id=%d width=%s height=%s format=%s sha256=%s size=%d ctm=%s boundary=%s item=%s file=%s" % (
                    ref, unit.get("Width"), unit.get("Height"), extension,
                    hashlib.sha256(data).hexdigest(), len(data), ctm, boundary, item, saved))
            elif unit.tag == "Text":
                font = local.get(int(unit.get("Font")))
                if font is None or font[0].tag != "Font":
                    raise Fault("text %d names no font" % ref)
                invisible = "1" if unit.get("Invisible") == "true" else "0"
                print("TEXT id=%d invisible=%s size=%s font=%s ctm=%s boundary=%s" % (
                    ref, invisible, unit.get("Size"), font[0].get("FontName"), ctm, boundary))
                x = y = "0"  # a code without x or y keeps the previous code's
                for code in unit.iter("TextCode"):
                    x, y = code.get("x", x), code.get("y", y)
                    print("CODE %s %s %s" % (x, y, code.text or ""))
            else:
                print("OTHER id=%d tag=%s" % (ref, unit.tag))
    describe_fonts(texts, resources)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
