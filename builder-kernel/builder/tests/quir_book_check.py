#!/usr/bin/env python3
"""Checks the books the example program saves, with readers that share no
code with the builder.

usage: quir_book_check.py --example PROGRAM --decoder QOB_SXC_DECODE
                          --reader XDA_READER.py [--pages N] [--out FOLDER]

Runs the example into a fresh folder, then reads every book it reports with
the package container's independent reader (its functions, imported):
header, entry chain, check values and the encodings of every item. Every
XML part is decoded (binary XML through the project's decoder, with the
schema stored in the book) and judged by `xmllint --noout`. The main part
must name the book's version and subset, the document part must list every
page, and every listed page part must exist. Both ways of saving must give
the same items. Exits with 1 and a message on the first fault."""
import argparse
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

VERSION_WORDS = {"1.0": "1.0", "1.1": "1.1", "1.2": "1.2"}
SUBSET_WORDS = {"A": "QUIR_A", "M": "QUIR_M", "Full": "QUIR_Full"}
SCHEMA_ITEM = "/__ECSEnv/01/Schema.bsg"


class Fault(Exception):
    pass


def load_reader(path):
    spec = importlib.util.spec_from_file_location("xda_reader", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def read_items(reader, path):
    """Item path -> (kinds, stored bytes) of the live items, through the reader's functions."""
    with open(path, "rb") as f:
        data = f.read()
    version, count, width, offset = reader.read_header(data)
    history = {}
    seen = set()
    for index in range(count):
        if offset <= 0 or offset in seen:
            raise Fault("%s: entry chain broken before entry %d" % (path, index))
        seen.add(offset)
        bit_stream, offset, records = reader.read_entry(data, offset, width, version)
        for kind, name, data_offset in records:
            content = None if kind == 4 else reader.read_data_record(data, bit_stream, data_offset, width)
            history.setdefault(name, []).append((kind, content))
    if offset != 0:
        raise Fault("%s: last entry links on" % path)
    items = {}
    for name, records in history.items():
        if records[-1][0] == 4:
            continue
        start = max(i for i, (kind, _) in enumerate(records) if kind in (1, 3))
        parts = records[start:]
        kinds = parts[0][1][0]
        if any(k != kinds for _, (k, _) in parts):
            raise Fault("%s: %s changes its encodings between records" % (path, name))
        items[name] = (kinds, [stored for _, (_, stored) in parts])
    return items


def decode_parts(reader, parts, decoder, schema_path, scratch):
    """Name -> XML text of the parts: outer layers undone by the reader,
    binary XML by the project's decoder (one run for all of them)."""
    texts = {}
    pairs = []
    for index, (name, (kinds, stored_parts)) in enumerate(sorted(parts.items())):
        if 1 not in kinds:
            texts[name] = b"".join(reader.decode(kinds, s, None, False) for s in stored_parts)
            continue
        if kinds[0] != 1:
            raise Fault("%s: binary XML must be the innermost encoding, got %r" % (name, kinds))
        source = os.path.join(scratch, "part%d.sxc" % index)
        target = os.path.join(scratch, "part%d.xml" % index)
        with open(source, "wb") as f:
            f.write(b"".join(reader.decode(kinds[1:], s, None, False) for s in stored_parts))
        pairs.append((name, source, target))
    if pairs:
        command = [decoder, schema_path]
        for _, source, target in pairs:
            command += [source, target]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            raise Fault("decoder: " + result.stderr.strip())
        for name, _, target in pairs:
            with open(target, "rb") as f:
                texts[name] = f.read()
    return texts


def xmllint(texts, scratch, book):
    """Every text must be well-formed XML; one xmllint run for the lot."""
    paths = {}
    for index, (name, text) in enumerate(sorted(texts.items())):
        path = os.path.join(scratch, "lint%d.xml" % index)
        with open(path, "wb") as f:
            f.write(text)
        paths[path] = name
    result = subprocess.run(["xmllint", "--noout"] + list(paths), capture_output=True, text=True)
    if result.returncode != 0:
        raise Fault("xmllint rejects parts of %s: %s" % (book, result.stderr.strip()[:2000]))


def check_book(reader, decoder, path, subset, version, pages, scratch):
    items = read_items(reader, path)
    schema_path = os.path.join(scratch, "schema.bsg")
    if SCHEMA_ITEM in items:
        kinds, stored = items[SCHEMA_ITEM]
        with open(schema_path, "wb") as f:
            f.write(b"".join(reader.decode(kinds, s, None, False) for s in stored))
    parts = {}
    for name, (kinds, stored) in items.items():
        if not name.endswith(".xml"):
            continue
        if 1 in kinds and SCHEMA_ITEM not in items:
            raise Fault("%s: %s is binary XML but the book holds no schema" % (path, name))
        if subset == "A" and 1 in kinds:
            raise Fault("%s: %s is binary XML in subset A" % (path, name))
        parts[name] = (kinds, stored)
    raw = decode_parts(reader, parts, decoder, schema_path, scratch)
    xmllint(raw, scratch, path)
    texts = {name: text.decode("utf-8-sig") for name, text in raw.items()}

    main = texts.get("/__main.xml")
    if main is None:
        raise Fault("%s: no /__main.xml" % path)
    head = re.search(r"<__main ([^>]*)>", main)
    if not head:
        raise Fault("%s: no __main root" % path)
    attributes = dict(re.findall(r'(\w+)="([^"]*)"', head.group(1)))
    expected = {"Version": VERSION_WORDS[version], "PhysicalModel": "XDA", "SubsetType": SUBSET_WORDS[subset]}
    if attributes != expected:
        raise Fault("%s: __main attributes %r, expected %r" % (path, attributes, expected))
    roots = re.findall(r"<DocRoot>([^<]*)</DocRoot>", main)
    if roots != ["Doc_1/Document.xml"]:
        raise Fault("%s: document roots %r" % (path, roots))
    document = texts.get("/Doc_1/Document.xml")
    if document is None:
        raise Fault("%s: no document part" % path)
    count = re.search(r'<PageSet Count="(\d+)"', document)
    if not count or int(count.group(1)) != pages:
        raise Fault("%s: page count %s, expected %d" % (path, count and count.group(1), pages))
    locations = re.findall(r'<Page ID="\d+" BaseLoc="([^"]*)"', document)
    if len(locations) != pages:
        raise Fault("%s: %d pages listed" % (path, len(locations)))
    for location in locations:
        if "/Doc_1/" + location not in texts:
            raise Fault("%s: page part %s missing" % (path, location))
    return sorted(items)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--pages", type=int, default=200)
    parser.add_argument("--out")
    args = parser.parse_args(argv[1:])
    if shutil.which("xmllint") is None:
        print("xmllint is not installed: skipped")
        return 0
    reader = load_reader(args.reader)
    out = args.out or tempfile.mkdtemp(prefix="qob_book_")
    os.makedirs(out, exist_ok=True)
    run = subprocess.run([args.example, out, str(args.pages)], capture_output=True, text=True)
    if run.returncode != 0:
        raise Fault("the example failed: %s" % run.stderr)
    saved = [line.split() for line in run.stdout.splitlines() if line.startswith("SAVED ")]
    if len(saved) != 18:
        raise Fault("expected 18 books, the example reported %d" % len(saved))
    listings = {}
    with tempfile.TemporaryDirectory() as scratch:
        for _, subset, version, mode, code, path in saved:
            expected_code = 1 if (subset, version) == ("M", "1.0") else 0
            if int(code) != expected_code:
                raise Fault("%s %s %s: code %s, expected %d" % (subset, version, mode, code, expected_code))
            if expected_code != 0:
                if os.path.exists(path):
                    raise Fault("%s exists after a refused save" % path)
                continue
            listings[(subset, version, mode)] = check_book(reader, args.decoder, path, subset, version,
                                                          args.pages, scratch)
            print("OK %s %s %s %d items" % (subset, version, mode, len(listings[(subset, version, mode)])))
    # Data items are named after object IDs, which the two ways of saving
    # hand out in a different order (a save makes image clusters and their
    # colour spaces when it writes a page): compare the names without them.
    def shapes(items):
        return sorted(re.sub(r"_\d+(?=[_.])", "_#", name) for name in items)

    for (subset, version, mode), items in listings.items():
        if mode == "pages" and shapes(items) != shapes(listings[(subset, version, "save")]):
            raise Fault("%s %s: the two ways of saving give different items" % (subset, version))
    if not args.out:
        shutil.rmtree(out)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Fault as fault:
        print("FAULT %s" % fault)
        sys.exit(1)
