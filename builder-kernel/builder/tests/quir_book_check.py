#!/usr/bin/env python3
"""Checks the books the example program saves, with readers that share no
code with the builder.

usage: quir_book_check.py --example PROGRAM --decoder QOB_SXC_DECODE
                          --reader XDA_READER.py [--pages N] [--out FOLDER]

Runs the example into a fresh folder (or FOLDER, which then keeps the books and
the example's listing of them in saved.txt for other tests), then reads every book it reports with
the package tests' shared reader of book items (quir_items.py beside
XDA_READER.py, over the package container's independent reader): header,
entry chain, check values and the encodings of every item. Every XML part is
decoded (binary XML through the project's decoder, with the schema stored in
the book) and judged by `xmllint --noout`. The main part
must name the book's version and subset, the document part must list every
page, and every listed page part must exist. Both ways of saving must give
the same items. Exits with 1 and a message on the first fault."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

VERSION_WORDS = {"1.0": "1.0", "1.1": "1.1", "1.2": "1.2"}
SUBSET_WORDS = {"A": "QUIR_A", "M": "QUIR_M", "Full": "QUIR_Full"}


class Fault(Exception):
    pass


def check_book(quir, decoder, path, subset, version, pages, scratch):
    try:
        items = quir.live_items(path)
        for name, (kinds, _) in items.items():
            if name.endswith(".xml") and subset == "A" and quir.BINARY_XML in kinds:
                raise quir.Fault("%s is binary XML in subset A" % name)
        raw = quir.decode_parts(items, decoder, scratch, xml_only=True)
        quir.xmllint(raw, scratch)
    except (quir.Fault, quir.Violation) as fault:
        raise Fault("%s: %s" % (path, fault))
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
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))  # quir_items.py lies beside the reader
    import quir_items as quir
    out = args.out or tempfile.mkdtemp(prefix="qob_book_")
    os.makedirs(out, exist_ok=True)
    run = subprocess.run([args.example, out, str(args.pages)], capture_output=True, text=True)
    if run.returncode != 0:
        raise Fault("the example failed: %s" % run.stderr)
    if args.out:
        with open(os.path.join(out, "saved.txt"), "w") as listing:
            listing.write(run.stdout)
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
            listings[(subset, version, mode)] = check_book(quir, args.decoder, path, subset, version,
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
