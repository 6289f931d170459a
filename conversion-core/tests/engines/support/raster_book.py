#!/usr/bin/env python3
"""Reads a saved book for the raster engine tests, sharing no code with the
builder: the package with the package tests' independent reader (its
functions, imported), binary XML parts with the project's decoder and the
schema stored in the book.

usage: raster_book.py XDA_READER.py QOB_SXC_DECODE BOOK [--dump | --item NAME | --save DIR]

Prints one line per fact (see EngineTestSupport.cpp); with --dump, every
decoded part instead; with --save, each placed image's data is also written
to DIR (named on its IMAGE line). Exits with 1 and "ERROR <message>" on a fault.
"""
import hashlib
import importlib.util
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SCHEMA_ITEM = "/__ECSEnv/01/Schema.bsg"


class Fault(Exception):
    pass


def load_reader(path):
    spec = importlib.util.spec_from_file_location("xda_reader", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_items(reader, path):
    """Item path -> (kinds, [stored]) of the live items."""
    with open(path, "rb") as f:
        data = f.read()
    version, count, width, offset = reader.read_header(data)
    history = {}
    for _ in range(count):
        bit_stream, offset, records = reader.read_entry(data, offset, width, version)
        for kind, name, data_offset in records:
            content = None if kind == 4 else reader.read_data_record(data, bit_stream, data_offset, width)
            history.setdefault(name, []).append((kind, content))
    items = {}
    for name, records in history.items():
        if records[-1][0] == 4:
            continue
        start = max(i for i, (kind, _) in enumerate(records) if kind in (1, 3))
        parts = records[start:]
        items[name] = (parts[0][1][0], [stored for _, (_, stored) in parts])
    return items


def decode_items(reader, items, decoder, scratch):
    """Name -> bytes of every item, binary XML turned into XML text."""
    schema = os.path.join(scratch, "schema.bsg")
    if SCHEMA_ITEM in items:
        kinds, stored = items[SCHEMA_ITEM]
        with open(schema, "wb") as f:
            f.write(b"".join(reader.decode(kinds, s, None, False) for s in stored))
    texts = {}
    pairs = []
    for index, (name, (kinds, stored)) in enumerate(sorted(items.items())):
        if 1 not in kinds:
            texts[name] = b"".join(reader.decode(kinds, s, None, False) for s in stored)
            continue
        if kinds[0] != 1:
            raise Fault("%s: binary XML is not the innermost encoding" % name)
        source = os.path.join(scratch, "part%d.sxc" % index)
        target = os.path.join(scratch, "part%d.xml" % index)
        with open(source, "wb") as f:
            f.write(b"".join(reader.decode(kinds[1:], s, None, False) for s in stored))
        pairs.append((name, source, target))
    if pairs:
        command = [decoder, schema]
        for _, source, target in pairs:
            command += [source, target]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            raise Fault("decoder: " + result.stderr.strip())
        for name, _, target in pairs:
            with open(target, "rb") as f:
                texts[name] = f.read()
    return texts


SUBSETS = {"QUIR_A": "A", "QUIR_M": "M", "QUIR_Full": "Full"}


def xml(texts, name):
    if name not in texts:
        raise Fault("missing part %s" % name)
    return ET.fromstring(texts[name].decode("utf-8-sig"))


def folder_of(name):
    return name.rsplit("/", 1)[0]


def numbers(text):
    return [float(v) for v in text.replace("[", " ").replace("]", " ").split()]


def joined(values):
    return ",".join("%g" % v for v in values)


def read_resources(texts, part, resources):
    """Every element with an ID in a resource part, with the folder its files lie in."""
    root = xml(texts, part)
    base = folder_of(part)
    if root.get("BaseLoc"):
        base += "/" + root.get("BaseLoc")
    for element in root.iter():
        if element.get("ID") is not None and element.tag != "Res":
            resources[int(element.get("ID"))] = (element, base)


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
    reader = load_reader(argv[1])
    decoder = argv[2]
    book = argv[3]
    with tempfile.TemporaryDirectory() as scratch:
        texts = decode_items(reader, read_items(reader, book), decoder, scratch)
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
    main_part = xml(texts, "/__main.xml")
    print("BOOK subset=%s version=%s" % (SUBSETS.get(main_part.get("SubsetType"), "?"), main_part.get("Version")))
    roots = [r.text for r in main_part.iter("DocRoot")]
    if roots != ["Doc_1/Document.xml"]:
        raise Fault("document roots %r" % roots)
    document = xml(texts, "/Doc_1/Document.xml")
    resources = {}
    for public in document.iter("PublicRes"):
        read_resources(texts, "/Doc_1/" + public.text, resources)
    pages = [p.get("BaseLoc") for p in document.iter("Page")]
    count = document.find(".//PageSet")
    if count is None and pages:
        raise Fault("pages without a page set")
    if count is not None and int(count.get("Count")) != len(pages):
        raise Fault("page set count %s for %d pages" % (count.get("Count"), len(pages)))
    for location in pages:
        part = "/Doc_1/" + location
        page = xml(texts, part)
        local = dict(resources)
        for res in page.iter("PageRes"):
            read_resources(texts, folder_of(part) + "/" + res.text, local)
        box = numbers(page.find("Area/PhysicalBox").text)
        print("PAGE width=%g height=%g" % (box[2], box[3]))
        for placed in page.iter("PageObject"):
            ref = int(placed.get("BaseRef"))
            if ref not in local:
                raise Fault("%s: object %d not among the resources" % (part, ref))
            unit, base = local[ref]
            ctm = joined(numbers(placed.get("CTM", "1 0 0 1 0 0")))
            boundary = joined(numbers(placed.get("Boundary"))) if placed.get("Boundary") else "none"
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
    try:
        sys.exit(main(sys.argv))
    except Fault as error:
        print("ERROR %s" % error)
        sys.exit(1)
