#!/usr/bin/env python3
"""Checks the links and outline of a book of the PDF engine against its PDF
source: the book is read through the package tests' reader (quir_items.py
beside XDA_READER.py), the source by the PDF kernel's reference readers
(check_links.py: qpdf --json with named destinations resolved by pikepdf,
and pikepdf's open_outline) and pdfinfo -box.

usage: pdf_links.py XDA_READER.py DECODER BOOK PDF FIRST LAST SUBSET

SUBSET is the book's (2: QUIR_A, which holds no URI). Per output page the
click actions must be, in order, the source page's Link annotations whose
target is a page of the range (a Goto to its output page) or, outside
QUIR_A, a URI (copied as text), each over the annotation's rectangle; the
outline must hold every item with its nesting and title, a Goto to the
output page of targets in the range and no action otherwise.

Prints LINKS <page> <count>, OUTLINE <items> <with a target>, FAIL <what>.
"""
import os
import re
import subprocess
import sys
import tempfile

POINT = 3.5277777777777777
TOLERANCE = 0.05  # tenths of a millimetre
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "pdf-kernel", "tests", "tools"))
import check_links  # noqa: E402
import pikepdf  # noqa: E402


def frames(pdf, first, last):
    """Page -> function mapping a user-space point into book coordinates."""
    info = subprocess.run(["pdfinfo", "-box", "-f", str(first), "-l", str(last), pdf], capture_output=True,
                          text=True).stdout
    with pikepdf.open(pdf) as document:
        units = [float(page.obj.get("/UserUnit", 1)) for page in document.pages]
    result = {}
    for number in range(first, last + 1):
        crop = re.search(r"Page\s+%d CropBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)" % number, info)
        rotation = re.search(r"Page\s+%d rot:\s+(\d+)" % number, info)
        x0, y0, x1, y1 = (float(v) for v in crop.groups())
        x0, x1, y0, y1 = min(x0, x1), max(x0, x1), min(y0, y1), max(y0, y1)
        turn = int(rotation.group(1)) % 360 if rotation else 0
        scale = units[number - 1] * POINT

        def to_book(x, y, x0=x0, y0=y0, x1=x1, y1=y1, turn=turn, scale=scale):
            shown = {0: (x - x0, y1 - y), 90: (y - y0, x - x0), 180: (x1 - x, y - y0), 270: (y1 - y, x1 - x)}[turn]
            return shown[0] * scale, shown[1] * scale
        result[number] = to_book
    return result


def bounds(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def numbers(text):
    return [float(v) for v in re.findall(r"-?[0-9.]+(?:[eE][-+]?[0-9]+)?", text or "")]


def area_points(area):
    """The points of an area path: Start, then each segment's points."""
    points = numbers(area.get("Start"))
    for segment in area:
        points += numbers(segment.text) + numbers(" ".join(v for k, v in sorted(segment.attrib.items())))
    return list(zip(points[0::2], points[1::2]))


def book_links(texts, quir, document):
    """Output page -> [(bounds, "goto N" | "uri U")] of the page's click actions."""
    resources = quir.public_resources(texts, document)
    result = {}
    for number, (part, page, local) in enumerate(quir.pages(texts, document, resources), start=1):
        found = result.setdefault(number, [])
        for actions in page.findall("Actions"):
            for action in actions.findall("Action"):
                if action.get("Event") != "LMD":
                    raise quir.Fault("page %d: event %s" % (number, action.get("Event")))
                points = [p for area in action.iter("Area") for p in area_points(area)]
                goto, uri = action.find("Goto"), action.find("URI")
                if goto is not None:
                    target = "goto " + goto.find("Dest").get("PageNum", "?")
                elif uri is not None:
                    target = "uri " + uri.get("URI", "")
                else:
                    target = "other"
                found.append((bounds(points) if points else None, target))
    return result


def book_outline(document):
    """(depth, page or 0, title) of every outline entry, depth first."""
    items = []

    def walk(element, depth):
        for entry in element.findall("OutlineElem"):
            dest = entry.find("Actions/Action/Goto/Dest")
            items.append((depth, int(dest.get("PageNum", "0")) if dest is not None else 0, entry.get("Title", "")))
            walk(entry, depth + 1)
    for root in document.iter("Outlines"):
        walk(root, 0)
    return items


def main(argv):
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[1])))
    import quir_items as quir
    decoder, book, pdf = argv[2], argv[3], argv[4]
    first, last, subset = int(argv[5]), int(argv[6]), int(argv[7])
    items = quir.live_items(book)
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir.decode_parts(items, decoder, scratch, xml_only=True)
    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    failures = []

    def output_of(page):
        return page - first + 1 if first <= page <= last else 0

    with pikepdf.open(pdf) as source:
        theirs = check_links.qpdf_links(pdf, source)
        outline = check_links.pikepdf_outline(source)
    to_book = frames(pdf, first, last)
    ours = book_links(texts, quir, document)
    for number in range(first, last + 1):
        expected = []
        for rect, target in theirs.get(number, []):
            if target.startswith("page "):
                page = output_of(int(target[5:]))
                if not page:
                    continue
                target = "goto %d" % page
            elif not target.startswith("uri ") or subset == 2 or target == "uri ":
                continue
            corners = [to_book[number](x, y) for x in (rect[0], rect[2]) for y in (rect[1], rect[3])]
            expected.append((bounds(corners), target))
        got = ours.get(output_of(number), [])
        print("LINKS %d %d" % (output_of(number), len(got)))
        if len(got) != len(expected):
            failures.append("page %d: %d links, expected %d" % (output_of(number), len(got), len(expected)))
            continue
        for (box, target), (want_box, want) in zip(got, expected):
            if target != want or box is None or any(abs(a - b) > TOLERANCE for a, b in zip(box, want_box)):
                failures.append("page %d: %s %s != %s %s" % (output_of(number), box, target, want_box, want))
    entries = book_outline(document)
    wanted = [(depth, output_of(page) if page else 0, title.strip()) for depth, _, page, title in outline]
    got = [(depth, page, title.strip()) for depth, page, title in entries]
    print("OUTLINE %d %d" % (len(got), sum(1 for _, page, _ in got if page)))
    if got != wanted:
        mismatch = next((i for i, (a, b) in enumerate(zip(got, wanted)) if a != b), min(len(got), len(wanted)))
        failures.append("outline item %d: %s != %s (%d items, expected %d)" % (
            mismatch, got[mismatch] if mismatch < len(got) else None,
            wanted[mismatch] if mismatch < len(wanted) else None, len(got), len(wanted)))
    for failure in failures:
        print("FAIL %s" % failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
