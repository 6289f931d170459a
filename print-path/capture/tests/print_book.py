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
    LAYERS <page> <count>
    TEXTOBJECTS <page> <count>
    PATHS <page> <count>  DRAWPARAMS <page> <count>
    REF <page> <kind> <boundary>        (each graphic reference)
    PLAIN <page> <text of the page>     (all text codes, in order)
A page's resource file named from the package's root ("/Doc_1/Ins_1/...",
as a page laid under another brings its own) is read from there; every
layer of a page is listed, in drawing order.
Exits with 1 and "FAULT <text>" on a broken rule (among them a resource file
a page names that the book lacks, and an object whose reference resolves to
nothing)."""
import argparse
import re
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
    parser.add_argument("--compare", help="the PDF the book was printed from")
    parser.add_argument("--cover", help="writes the cover item named by the book information to this file")
    parser.add_argument("book")
    args = parser.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items
    try:
        items = quir_items.live_items(args.book)
        with tempfile.TemporaryDirectory() as scratch:
            parts = quir_items.decode_parts(items, args.decoder, scratch, xml_only=not args.cover)
    except Exception as error:  # the readers' faults
        print("FAULT %s" % error)
        return 1
    if args.cover:
        return write_cover(parts, args.cover)
    if args.dump:
        for name in sorted(parts):
            print("== %s" % name)
            print(parts[name].decode("utf-8", "replace"))
        return 0
    if args.compare:
        try:
            return compare(parts, args.compare)
        except (KeyError, ValueError, ElementTree.ParseError) as error:
            print("FAULT %s" % error)
            return 1
    try:
        report(parts)
    except (KeyError, ValueError, ElementTree.ParseError) as error:
        print("FAULT %s" % error)
        return 1
    return 0


def write_cover(parts, out):
    """COVER NAME SIZE for the cover item of the book information, its bytes
    into out; NOCOVER when the information names none."""
    main = ElementTree.fromstring(parts["/__main.xml"].lstrip(b"\xef\xbb\xbf"))
    names = [element.text for element in main.iter() if local(element.tag) == "Cover" and element.text]
    if not names:
        print("NOCOVER")
        return 0
    wanted = "/" + names[0].lstrip("/")
    if wanted not in parts:
        print("FAULT cover item %s is missing" % wanted)
        return 1
    with open(out, "wb") as stream:
        stream.write(parts[wanted])
    print("COVER %s %d" % (names[0], len(parts[wanted])))
    return 0


def book_pages(parts):
    """[(width, height, text)] of every page, text codes in page order."""
    document = parse(parts, "/Doc_1/Document.xml")
    public = resources(parts, "/Doc_1", "PublicRes.xml")
    out = []
    for page in [p for p in document.iter() if local(p.tag) == "Page"]:
        location = "/Doc_1/" + page.get("BaseLoc")
        folder = location.rsplit("/", 1)[0]
        content = parse(parts, location)
        own = page_resources(parts, folder, content)
        box = [e for e in content.iter() if local(e.tag) == "PhysicalBox"][0].text.split()
        text = []
        for obj in content.iter():
            if local(obj.tag) == "PageObject":
                unit = unit_of(obj, own, public)
                if unit is not None and local(unit.tag) == "Text":
                    # A backslash in a text code escapes the unit after it.
                    text.extend(re.sub(r"\\(.)", r"\1", c.text or "") for c in unit if local(c.tag) == "TextCode")
        out.append((float(box[2]), float(box[3]), "".join(text)))
    return out


def compare(parts, pdf):
    """Page count, page sizes and each page's text against poppler's tools:
    PAGES <book> <pdf>, SIZE <n> ok|bad, TEXT <n> <share of pdftotext's
    characters found in order>; exit 0 always (the test judges)."""
    import difflib
    import re
    import subprocess
    pages = book_pages(parts)
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "100000", pdf], capture_output=True, text=True).stdout
    count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    print("PAGES %d %d" % (len(pages), count))
    sizes = {int(m.group(1)): (float(m.group(2)), float(m.group(3)))
             for m in re.finditer(r"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+)", info, re.M)}
    rotations = {int(m.group(1)): int(m.group(2)) for m in re.finditer(r"^Page\s+(\d+) rot:\s+(\d+)", info, re.M)}
    for n, (width, height, text) in enumerate(pages, 1):
        w, h = sizes.get(n, (0, 0))
        if rotations.get(n, 0) % 180 == 90:
            w, h = h, w
        good = abs(width - w * 254 / 72) <= 1 and abs(height - h * 254 / 72) <= 1
        print("SIZE %d %s %s %s %.1f %.1f" % (n, "ok" if good else "bad", width, height, w * 254 / 72, h * 254 / 72))
        expected = subprocess.run(["pdftotext", "-raw", "-f", str(n), "-l", str(n), "-enc", "UTF-8", pdf, "-"],
                                  capture_output=True, text=True).stdout
        want = "".join(expected.split())
        got = "".join(text.split())
        if not want:
            print("TEXT %d 1.0000" % n)
            continue
        matcher = difflib.SequenceMatcher(None, want, got, autojunk=False)
        found = sum(block.size for block in matcher.get_matching_blocks())
        print("TEXT %d %.4f" % (n, found / len(want)))
    return 0


def parse(parts, name):
    return ElementTree.fromstring(parts[name])


def resource_part(folder, res_name):
    """The part a resource file name means: from the package's root when it
    begins with '/', else beside the file naming it."""
    return res_name if res_name.startswith("/") else folder + "/" + res_name


def page_resources(parts, folder, content):
    """ID -> element of every resource file the page names; a named file the
    book lacks is a fault."""
    own = {}
    for res in content.iter():
        if local(res.tag) == "PageRes":
            name = resource_part(folder, res.text.strip())
            if name not in parts:
                raise KeyError("page resources %s are not in the book" % name)
            own.update(resources(parts, folder, res.text.strip()))
    return own


def unit_of(obj, own, public):
    """The resource a page object refers to (the page's first), or None."""
    unit = own.get(obj.get("BaseRef"))
    return unit if unit is not None else public.get(obj.get("BaseRef"))


def resources(parts, folder, res_name):
    """ID -> element of a resource part (every group)."""
    found = {}
    name = resource_part(folder, res_name)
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
        own = page_resources(parts, folder, content)
        box = [e for e in content.iter() if local(e.tag) == "PhysicalBox"][0].text.split()
        print("PAGE %d %s %s" % (number, box[2], box[3]))
        print("LAYERS %d %d" % (number, sum(1 for e in content.iter() if local(e.tag) == "Layer")))
        plain = []
        for block in content.iter():
            if local(block.tag) != "PageBlock":
                continue
            for obj in block:
                if local(obj.tag) != "PageObject":
                    continue
                unit = unit_of(obj, own, public)
                if unit is None:
                    raise KeyError("page %d object %s refers to %s, which no resource holds"
                                   % (number, obj.get("ID"), obj.get("BaseRef")))
                kind = local(unit.tag)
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
