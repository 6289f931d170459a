#!/usr/bin/env python3
"""Reads a book of the text engine for its tests, sharing no code with the
builder: its items through the package tests' shared reader of book items
(quir_items.py beside XDA_READER.py: the package through the independent
reader, binary XML through the project's decoder with the schema stored in
the book), font clusters by their layout (FAMILY_BOOK_ITEMS.py), font
programs with fontTools.

usage: text_book.py XDA_READER.py FAMILY_BOOK_ITEMS.py DECODER BOOK [--dump]

Prints one line per fact:
  PAGE <n> box=<l,t,w,h> content=<l,t,w,h>
  TEXT <page> font=<font id> size=<size>
  CODE <page> <x> <y> <text>
  RULE <page>
  OUTLINE <page> <left> <top> <title>
  FONT <id> name=<name> embedded=<0|1> glyphs=<n> codes=<n> missing=<chars used but not mapped>
Exits with 1 and "ERROR <message>" on a fault.
"""
import importlib.util
import io
import os
import sys
import tempfile


def load(name, path):
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def cluster_maps(stream, family, struct):
    """Entry (from 1) -> (program, {code: glyph})."""
    fonts = family.efc_fonts(stream)
    directory = family.u32(stream, 10)
    result = {}
    for index in fonts:
        table = struct.unpack_from("<III", stream, directory + 4 + 12 * (index - 1))[0]
        pairs, width = family.u32(stream, table), stream[table + 5]
        mapping = {}
        offset = table + 6
        for _ in range(pairs):
            key = struct.unpack_from("<I", stream, offset)[0]
            value = struct.unpack_from("<H" if width == 2 else "<I", stream, offset + 4)[0]
            mapping[key] = value
            offset += 4 + width
        result[index] = (fonts[index][0], mapping)
    return result


def parse_widths(text):
    """Code -> width of a W array: "first last width" and "first [w1 w2 ...]" entries."""
    tokens = text.replace("[", " [ ").replace("]", " ] ").split()
    if not tokens:
        return {}
    if tokens[0] != "[" or tokens[-1] != "]":
        raise RuntimeError("widths text %r" % text)
    tokens = tokens[1:-1]
    widths = {}
    i = 0
    while i < len(tokens):
        first = int(tokens[i])
        if tokens[i + 1] == "[":
            end = tokens.index("]", i + 2)
            for k, value in enumerate(tokens[i + 2:end]):
                widths[first + k] = int(value)
            i = end + 1
        else:
            last, value = int(tokens[i + 1]), int(tokens[i + 2])
            if last < first:
                raise RuntimeError("widths range %d %d" % (first, last))
            for code in range(first, last + 1):
                widths[code] = value
            i += 3
    return widths


def main(argv):
    import struct
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[1])))
    import quir_items as quir
    family = load("family_book_items", argv[2])
    decoder, book = argv[3], argv[4]
    items = quir.live_items(book)
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir.decode_parts(items, decoder, scratch)
    if "--dump" in argv:
        for name in sorted(texts):
            data = texts[name]
            if name.endswith(".xml"):
                print("=== %s\n%s" % (name, data.decode("utf-8-sig", "replace")))
            else:
                print("=== %s %d bytes" % (name, len(data)))
        return 0

    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    resources = quir.public_resources(texts, document)
    used = {}  # font id -> set of characters
    for number, (part, page, local) in enumerate(quir.pages(texts, document, resources), start=1):
        area = page.find("Area")
        box = area.findtext("PhysicalBox") if area is not None else None
        content = area.findtext("ContentBox") if area is not None else None
        print("PAGE %d box=%s content=%s" % (number, ",".join("%g" % v for v in quir.numbers(box or "")),
                                               ",".join("%g" % v for v in quir.numbers(content or ""))))
        for placed in page.iter("PageObject"):
            unit, _ = local[int(placed.get("BaseRef"))]
            if unit.tag == "Text":
                font = int(unit.get("Font"))
                print("TEXT %d font=%d size=%s" % (number, font, unit.get("Size")))
                x = y = "0"
                for code in unit.iter("TextCode"):
                    x, y = code.get("X", code.get("x", x)), code.get("Y", code.get("y", y))
                    print("CODE %d %s %s %s" % (number, x, y, code.text or ""))
                    used.setdefault(font, set()).update(code.text or "")
            elif unit.tag == "Path":
                print("RULE %d" % number)
    for outline in document.iter("OutlineElem"):
        goto = outline.find(".//Goto")
        dest = goto.find("Dest") if goto is not None else None
        where = dest.attrib if dest is not None else {}
        print("OUTLINE %s %s %s %s" % (where.get("PageID", where.get("PageNum", "?")), where.get("Left", "?"),
                                       where.get("Top", "?"), outline.get("Title", "")))
    clusters = {}
    for ident, (element, base) in resources.items():
        if element.tag == "EmbeddedFontCluster":
            item = base + "/" + element.get("BaseLoc")
            clusters[ident] = cluster_maps(quir.plain(items[item]), family, struct)
    from fontTools.ttLib import TTFont
    for ident, (element, _) in sorted(resources.items()):
        if element.tag != "Font":
            continue
        embedded = element.find("EmbeddedFont")
        ex = embedded.find("FontFileEx") if embedded is not None else None
        glyphs = codes = 0
        missing = ""
        if ex is not None:
            program, mapping = clusters[int(ex.get("BaseRef"))][int(ex.get("Index"))]
            font = TTFont(io.BytesIO(program))
            glyphs = font["maxp"].numGlyphs
            family = font["name"].getDebugName(1) if "name" in font else None
            if family:
                print("PROGRAM %d %s" % (ident, family))
            codes = len(mapping)
            if any(g >= glyphs for g in mapping.values()):
                raise RuntimeError("font %d maps beyond its glyphs" % ident)
            missing = "".join(sorted(c for c in used.get(ident, ()) if ord(c) not in mapping and not c.isspace()))
            # A character is covered only when its glyph has an outline.
            order = font.getGlyphOrder()
            if "glyf" in font:
                table = font["glyf"]
                # A face without the character gives its stand-in box, the
                # same outline for every such character.
                shapes = {}
                for code, glyph in mapping.items():
                    data = table[order[glyph]].compile(table)
                    shapes[data] = shapes.get(data, 0) + 1

                def drawn(code):
                    glyph = table[order[mapping[code]]]
                    return glyph.numberOfContours != 0 and shapes[glyph.compile(table)] == 1
                missing += "".join(sorted(c for c in used.get(ident, ()) if ord(c) in mapping and not c.isspace()
                                          and not drawn(ord(c))))
            elif "CFF " in font:
                missing += "".join(sorted(c for c in used.get(ident, ()) if ord(c) in mapping and not c.isspace()
                                          and mapping[ord(c)] == 0))
        widths = parse_widths(element.findtext("WidthTable/Widths") or "")
        unwidthed = "".join(sorted(c for c in used.get(ident, ()) if ord(c) < 128 and not c.isspace()
                                   and ord(c) not in widths)) if widths else ""
        print("FONT %d name=%s embedded=%d glyphs=%d codes=%d widths=%d unwidthed=%s missing=%s" % (
            ident, element.get("FontName"), 1 if ex is not None else 0, glyphs, codes, len(widths), unwidthed,
            missing))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Exception as error:  # every fault is a finding of the reader
        print("ERROR %s: %s" % (type(error).__name__, error))
        sys.exit(1)
