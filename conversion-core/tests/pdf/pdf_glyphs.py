#!/usr/bin/env python3
"""Checks the glyph ids a PDF book's texts carry against the fonts embedded
in the book (fontTools) and pairs each with its source glyph in the PDF's
own font program (pikepdf), for the test to draw both with FreeType.

usage: pdf_glyphs.py TEXT_BOOK.py XDA_READER.py FAMILY_BOOK_ITEMS.py DECODER BOOK PDF SCRATCH

The book is read as text_book.py reads it; the CGTransform elements before a
TextCode give the glyph id of each of its character groups. Embedded
programs and the PDF's programs are written into SCRATCH. Prints:
  IDS <font id> <name> <ids> <embedded 0|1> <bare>   distinct (glyph id, characters) pairs
        the font's texts carry, and their characters (not white space) without an id
  GLYPH <book program> <id> <text hex> <source program>:<glyph>[,...]
        one line per (font, id, characters); <glyph> is "index=N" or
        "name=NAME": the source font's glyphs for those characters
  MATCH <name> <with a source glyph> <without>
  FAIL <what>   and exit status 1: an id the embedded program lacks, ids
                without an embedded program, a transform outside its code
"""
import io
import os
import re
import sys
import tempfile


def without_tag(name):
    return name[7:] if re.match(r"^[A-Z]{6}\+", name) else name


def parse_to_unicode(data):
    """Code -> text of a ToUnicode CMap (bfchar and bfrange entries)."""
    text = data.decode("latin-1")
    result = {}

    def utf16(hexes):
        raw = bytes.fromhex(hexes)
        return raw.decode("utf-16-be", "replace")
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for code, target in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]*)>", block):
            result[int(code, 16)] = utf16(target)
    for block in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for low, high, rest in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(\[[^\]]*\]|<[0-9A-Fa-f]*>)", block):
            low, high = int(low, 16), int(high, 16)
            if rest.startswith("["):
                for k, target in enumerate(re.findall(r"<([0-9A-Fa-f]*)>", rest)):
                    result[low + k] = utf16(target)
            else:
                raw = bytearray(bytes.fromhex(rest[1:-1]))
                for code in range(low, min(high, low + 0xFFFF) + 1):
                    result[code] = raw.decode("utf-16-be", "replace")
                    if raw:
                        raw[-1] = (raw[-1] + 1) & 0xFF
    return result


def builtin_names(program, kind):
    """Code -> glyph name of a Type 1 or CFF program's own encoding; None when it is StandardEncoding."""
    if kind == "/FontFile":
        clear = program[:program.find(b"eexec")].decode("latin-1")
        if "StandardEncoding def" in clear:
            return None
        return {int(code): name for code, name in re.findall(r"dup\s+(\d+)\s*/(\S+)\s+put", clear)}
    from fontTools.cffLib import CFFFontSet
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(program), None)
    encoding = getattr(cff.topDictIndex[0], "Encoding", "StandardEncoding")
    if isinstance(encoding, str):
        return None
    return {code: name for code, name in enumerate(encoding) if name and name != ".notdef"}


def simple_names(font, builtin):
    """Code -> glyph name of a simple font: its /Encoding's base encoding (else
    the program's own, else StandardEncoding) and Differences."""
    from fontTools import agl
    from fontTools.encodings.StandardEncoding import StandardEncoding
    import pikepdf
    encoding = font.get("/Encoding")
    base = encoding if isinstance(encoding, pikepdf.Name) else (
        encoding.get("/BaseEncoding") if encoding is not None else None)
    names = {}
    if base is None and builtin is not None:
        names = dict(builtin)
    elif base == "/WinAnsiEncoding":
        for code in range(32, 256):
            character = bytes([code]).decode("cp1252", "ignore")
            if character and ord(character) in agl.UV2AGL:
                names[code] = agl.UV2AGL[ord(character)]
    elif base == "/MacRomanEncoding":
        for code in range(32, 256):
            character = bytes([code]).decode("mac_roman")
            if ord(character) in agl.UV2AGL:
                names[code] = agl.UV2AGL[ord(character)]
    elif base is not None or str(font.get("/Subtype")) == "/Type1":
        names = {code: name for code, name in enumerate(StandardEncoding) if name != ".notdef"}
    if isinstance(encoding, pikepdf.Dictionary) and "/Differences" in encoding:
        code = 0
        for item in encoding.Differences:
            if isinstance(item, pikepdf.Name):
                names[code] = str(item)[1:]
                code += 1
            else:
                code = int(item)
    return names


def font_dicts(pdf):
    """Every font dictionary the pages and their forms use, once."""
    import pikepdf
    found, seen = [], set()

    def walk(resources, depth):
        if resources is None or depth > 8:
            return
        for _, font in (resources.get("/Font") or {}).items():
            if font.objgen not in seen:
                seen.add(font.objgen)
                found.append(font)
        for _, xobject in (resources.get("/XObject") or {}).items():
            if isinstance(xobject, pikepdf.Stream) and xobject.get("/Subtype") == "/Form" and \
                    xobject.objgen not in seen:
                seen.add(xobject.objgen)
                walk(xobject.get("/Resources"), depth + 1)
    for page in pdf.pages:
        walk(page.obj.get("/Resources"), 0)
    return found


def source_fonts(pdf_path, scratch):
    """Book font name -> [(program path, {characters: [glyph]})]."""
    from fontTools import agl
    from fontTools.ttLib import TTFont
    import pikepdf
    result = {}
    with pikepdf.open(pdf_path) as pdf:
        for number, font in enumerate(font_dicts(pdf)):
            if "/BaseFont" not in font:
                continue
            composite = font.get("/Subtype") == "/Type0"
            target = font.DescendantFonts[0] if composite else font
            descriptor = target.get("/FontDescriptor")
            if descriptor is None:
                continue
            kind = next((key for key in ("/FontFile", "/FontFile2", "/FontFile3") if key in descriptor), None)
            program_type = descriptor[kind].get("/Subtype") if kind == "/FontFile3" else None
            if kind is None or (not composite and program_type not in (None, "/Type1C", "/OpenType")):
                continue
            data = descriptor[kind].read_bytes()
            path = os.path.join(scratch, "source-%d.bin" % number)
            with open(path, "wb") as f:
                f.write(data)
            unicode_map = parse_to_unicode(font.ToUnicode.read_bytes()) if "/ToUnicode" in font else {}
            glyphs = {}
            if composite:
                if font.get("/Encoding") != "/Identity-H":
                    continue
                gids = None
                mapping = target.get("/CIDToGIDMap")
                if isinstance(mapping, pikepdf.Stream):
                    raw = mapping.read_bytes()
                    gids = [raw[2 * k] << 8 | raw[2 * k + 1] for k in range(len(raw) // 2)]
                for code, text in unicode_map.items():
                    gid = code if gids is None else (gids[code] if code < len(gids) else 0)
                    glyphs.setdefault(text, []).append("index=%d" % gid)
            else:
                true_type = "/FontFile2" in descriptor
                cmap = None
                if true_type:
                    try:
                        face = TTFont(path)
                        cmap, order = face.getBestCmap() or {}, face.getGlyphOrder()
                    except Exception:
                        continue
                builtin = None if true_type or program_type == "/OpenType" else builtin_names(data, kind)
                for code, name in simple_names(font, builtin).items():
                    text = unicode_map.get(code) or agl.toUnicode(name)
                    if not text:
                        continue
                    if true_type:
                        value = agl.toUnicode(name)
                        if len(value) == 1 and ord(value) in cmap:
                            glyphs.setdefault(text, []).append("index=%d" % order.index(cmap[ord(value)]))
                    else:
                        glyphs.setdefault(text, []).append("name=" + name)
            result.setdefault(without_tag(str(font.BaseFont)[1:]), []).append((path, glyphs))
    return result


def main(argv):
    import struct
    from fontTools.ttLib import TTFont
    for script in (argv[1], argv[2], argv[3], __file__):
        sys.path.insert(0, os.path.dirname(os.path.abspath(script)))
    import family_book_items as family
    import quir_items as quir
    import text_book
    from pdf_book import unescape
    decoder, book, pdf, scratch = argv[4], argv[5], argv[6], argv[7]
    items = quir.live_items(book)
    with tempfile.TemporaryDirectory() as parts:
        texts = quir.decode_parts(items, decoder, parts)
    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    resources = quir.public_resources(texts, document)
    clusters = {}
    for ident, (element, base) in resources.items():
        if element.tag == "EmbeddedFontCluster":
            clusters[ident] = text_book.cluster_maps(quir.plain(items[base + "/" + element.get("BaseLoc")]), family,
                                                     struct)
    fonts = {}  # id -> (name, program path or None, glyph count)
    for ident, (element, _) in resources.items():
        if element.tag != "Font":
            continue
        ex = element.find("EmbeddedFont/FontFileEx")
        path, count = None, 0
        if ex is not None:
            program, _ = clusters[int(ex.get("BaseRef"))][int(ex.get("Index"))]
            path = os.path.join(scratch, "book-%d.ttf" % ident)
            with open(path, "wb") as f:
                f.write(program)
            count = TTFont(io.BytesIO(program))["maxp"].numGlyphs
        fonts[ident] = (element.get("FontName"), path, count)

    failures = []
    ids = {}  # font id -> {(id, characters)}
    bare = {}  # font id -> characters without an id
    for _, (_, page, local) in enumerate(quir.pages(texts, document, resources), start=1):
        for placed in page.iter("PageObject"):
            unit, _ = local[int(placed.get("BaseRef"))]
            if unit.tag != "Text":
                continue
            font = int(unit.get("Font"))
            pending = []
            for child in unit:
                if child.tag == "CGTransform":
                    pending.append(child)
                    continue
                if child.tag != "TextCode":
                    continue
                units = unescape(child.text or "").encode("utf-16-le")
                covered = [False] * (len(units) // 2)
                for transform in pending:
                    position, count = int(transform.get("CodePosition")), int(transform.get("CodeCount", "1"))
                    glyphs = [int(v) for v in quir.numbers(transform.findtext("Glyphs") or "")]
                    if position < 0 or count < 1 or 2 * (position + count) > len(units) or len(glyphs) != 1:
                        failures.append("transform %d+%d of %r" % (position, count, units.decode("utf-16-le")))
                        continue
                    characters = units[2 * position:2 * (position + count)].decode("utf-16-le")
                    ids.setdefault(font, set()).add((glyphs[0], characters))
                    covered[position:position + count] = [True] * count
                for k, done in enumerate(covered):
                    unit = units[2 * k:2 * k + 2].decode("utf-16-le", "ignore")
                    if not done and unit.strip():
                        bare[font] = bare.get(font, 0) + 1
                pending = []

    sources = source_fonts(pdf, scratch)
    for font, (name, path, count) in sorted(fonts.items()):
        used = ids.get(font, set())
        print("IDS %d %s %d %d %d" % (font, name, len(used), 1 if path else 0, bare.get(font, 0)))
        if used and not path:
            failures.append("font %d carries ids without a program" % font)
            continue
        matched = unmatched = 0
        for glyph, characters in sorted(used):
            if glyph >= count:
                failures.append("font %d has no glyph %d" % (font, glyph))
                continue
            candidates = ["%s:%s" % (source, selector) for source, mapping in sources.get(name, [])
                          for selector in mapping.get(characters, [])]
            if not candidates:
                unmatched += 1
                continue
            matched += 1
            print("GLYPH %s %d %s %s" % (path, glyph, characters.encode("utf-8").hex(), ",".join(candidates)))
        if used:
            print("MATCH %s %d %d" % (name, matched, unmatched))
    for failure in failures:
        print("FAIL %s" % failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
