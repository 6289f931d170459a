#!/usr/bin/env python3
"""Reads a book the job runner made, sharing no code with the writer: the
package through the package tests' independent reader (its functions,
imported), binary XML parts through the project's decoder with the schema
stored in the book, every XML part judged by xmllint when it is installed.

usage: quir_book.py XDA_READER.py QOB_SXC_DECODE BOOK

Prints, one line each:
  MAIN <version> <subset>
  PAGES <count>                     every listed page part exists
  IMAGE <width>x<height> <bytes>    each image resource and the size of its file
Exits with 1 and "ERROR <message>" on a fault.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SCHEMA_ITEM = "/__ECSEnv/01/Schema.bsg"
BINARY_XML = 1


class Fault(Exception):
    pass


def load_reader(path):
    found = importlib.util.spec_from_file_location("xda_reader", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def live_items(reader, path):
    """Item name -> (encodings, stored records) of the items not deleted."""
    with open(path, "rb") as f:
        data = f.read()
    version, count, width, offset = reader.read_header(data)
    history = {}
    for _ in range(count):
        bit_stream, offset, records = reader.read_entry(data, offset, width, version)
        for kind, name, data_offset in records:
            content = None if kind == 4 else reader.read_data_record(data, bit_stream, data_offset, width)
            history.setdefault(name, []).append((kind, content))
    if offset != 0:
        raise Fault("the last entry links on")
    items = {}
    for name, records in history.items():
        if records[-1][0] == 4:
            continue
        start = max(i for i, (kind, _) in enumerate(records) if kind in (1, 3))
        parts = records[start:]
        items[name] = (parts[0][1][0], [stored for _, (_, stored) in parts])
    return items


def decode(reader, items, decoder, scratch):
    """Item name -> bytes, binary XML turned back into XML text."""
    schema = os.path.join(scratch, "schema.bsg")
    if SCHEMA_ITEM in items:
        kinds, stored = items[SCHEMA_ITEM]
        with open(schema, "wb") as f:
            f.write(b"".join(reader.decode(kinds, s, None, False) for s in stored))
    contents = {}
    pairs = []
    for index, (name, (kinds, stored)) in enumerate(sorted(items.items())):
        if BINARY_XML not in kinds:
            contents[name] = b"".join(reader.decode(kinds, s, None, False) for s in stored)
            continue
        if kinds[0] != BINARY_XML:
            raise Fault("%s: binary XML is not the innermost encoding" % name)
        if SCHEMA_ITEM not in items:
            raise Fault("%s is binary XML but the book holds no schema" % name)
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
                contents[name] = f.read()
    return contents


def lint(contents, scratch):
    if shutil.which("xmllint") is None:
        return
    paths = []
    for index, name in enumerate(sorted(n for n in contents if n.endswith(".xml"))):
        path = os.path.join(scratch, "lint%d.xml" % index)
        with open(path, "wb") as f:
            f.write(contents[name])
        paths.append(path)
    result = subprocess.run(["xmllint", "--noout"] + paths, capture_output=True, text=True)
    if result.returncode != 0:
        raise Fault("xmllint: " + result.stderr.strip()[:1000])


def part(contents, name):
    if name not in contents:
        raise Fault("missing part %s" % name)
    return ET.fromstring(contents[name].decode("utf-8-sig"))


def folder_of(name):
    return name.rsplit("/", 1)[0]


def describe(contents):
    main = part(contents, "/__main.xml")
    print("MAIN %s %s" % (main.get("Version"), main.get("SubsetType")))
    root = main.findtext("DocBody/DocRoot")
    if not root:
        raise Fault("no document root")
    document_name = "/" + root
    document = part(contents, document_name)
    page_set = document.find("Pages/PageSet")
    pages = page_set.findall("Page") if page_set is not None else []
    if page_set is None or int(page_set.get("Count", "-1")) != len(pages):
        raise Fault("the page set does not count its pages")
    for page in pages:
        page_name = folder_of(document_name) + "/" + page.get("BaseLoc")
        content = part(contents, page_name)
        for res in content.findall("PageRes"):
            res_name = folder_of(page_name) + "/" + res.text
            resources = part(contents, res_name)
            base = folder_of(res_name) + ("/" + resources.get("BaseLoc") if resources.get("BaseLoc") else "")
            for image in resources.iter("Image"):
                file_name = image.findtext("Data/ImageFile")
                item = base + "/" + (file_name or "")
                if item not in contents:
                    raise Fault("image file %s missing" % item)
                print("IMAGE %sx%s %d" % (image.get("Width"), image.get("Height"), len(contents[item])))
    print("PAGES %d" % len(pages))


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    reader = load_reader(argv[1])
    try:
        with tempfile.TemporaryDirectory() as scratch:
            contents = decode(reader, live_items(reader, argv[3]), argv[2], scratch)
            lint(contents, scratch)
            describe(contents)
    except (Fault, reader.Violation, ET.ParseError) as fault:
        print("ERROR %s" % fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
