#!/usr/bin/python3
"""Independent checks of converted fonts, and programs the converter must refuse.

font_program_check.py FONT CODE...   reads FONT with fontTools: glyph i of the
    codes is glyph 3 + i, every table decompiles, each glyph's bounding box
    is that of its points, and the character map sends each code (its first
    use) to its glyph. Exit status 1 with a message on a mismatch.
font_program_check.py --make FOLDER  writes far.otf and many-points.otf:
    OpenType CFF fonts with a sound glyph "sound" and a glyph "damaged",
    whose points lie far past the font's box, or whose curves need more than
    65535 quadratic points; and cid.otf, the CID-keyed CFF program of
    data/lmroman10-subset.cidcff in an OpenType file, whose glyph ids are
    not its CIDs.
"""
import os
import sys

from fontTools.ttLib import TTFont


def check(path, codes):
    font = TTFont(path)
    for tag in font.keys():
        if tag != "GlyphOrder":
            font[tag]  # decompiles the table
    order = font.getGlyphOrder()
    if len(order) != 3 + len(codes) or font["maxp"].numGlyphs != len(order):
        return "glyph count %d for %d codes" % (len(order), len(codes))
    glyf = font["glyf"]
    for name in order:
        glyph = glyf[name]
        if glyph.numberOfContours > 0:
            box = (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)
            glyph.recalcBounds(glyf)
            if box != (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax):
                return "box of %s" % name
            if font["hmtx"][name][1] != glyph.xMin:
                return "side bearing of %s" % name
    cmap = font.getBestCmap() or {}
    seen = set()
    for i, code in enumerate(codes):
        if code in seen or code > 0xFFFF:
            continue
        seen.add(code)
        if cmap.get(code) != order[3 + i]:
            return "code %d maps to %s, not %s" % (code, cmap.get(code), order[3 + i])
    return None


def make(folder):
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    def square(pen):
        pen.moveTo((100, 0))
        pen.lineTo((500, 0))
        pen.lineTo((500, 600))
        pen.lineTo((100, 600))
        pen.closePath()

    def far(pen):
        pen.moveTo((100, 0))
        pen.curveTo((200, 0), (300, 9000), (400, 0))
        pen.closePath()

    # With 16 units per em the tolerance is 0.016 units: each of these
    # curves needs about 150 quadratic points.
    def many_points(pen):
        pen.moveTo((0, 0))
        for _ in range(300):
            pen.curveTo((15000, -15000), (-15000, 15000), (0, 0))
            pen.curveTo((-15000, 15000), (15000, -15000), (0, 0))
        pen.closePath()

    fonts = (("far.otf", 1000, [0, 0, 600, 700], far),
             ("many-points.otf", 16, [-16000, -16000, 16000, 16000], many_points))
    for file_name, em, box, damaged in fonts:
        builder = FontBuilder(em, isTTF=False)
        names = [".notdef", "sound", "damaged"]
        builder.setupGlyphOrder(names)
        builder.setupCharacterMap({65: "sound", 66: "damaged"})
        strings = {}
        for name, draw in ((".notdef", square), ("sound", square), ("damaged", damaged)):
            pen = T2CharStringPen(600, None)
            draw(pen)
            strings[name] = pen.getCharString()
        builder.setupCFF("LimitTest", {"FullName": "Limit Test"}, strings, {})
        builder.setupHorizontalMetrics({name: (600, 100) for name in names})
        builder.setupHorizontalHeader(ascent=800, descent=-200)
        builder.setupNameTable({"familyName": "Limit Test", "styleName": "Regular"})
        builder.setupOS2()
        builder.setupPost()
        builder.font.recalcBBoxes = False
        builder.font["CFF "].cff.topDictIndex[0].FontBBox = box
        head = builder.font["head"]
        head.xMin, head.yMin, head.xMax, head.yMax = box
        builder.save(folder + "/" + file_name)


def make_cid(folder):
    from fontTools.cffLib import CFFFontSet
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.basePen import NullPen
    from fontTools.ttLib import newTable

    import io

    with open(os.path.join(os.path.dirname(__file__), "data", "lmroman10-subset.cidcff"), "rb") as source:
        data = source.read()
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(data), None)
    top = cff.topDictIndex[0]
    order = list(top.charset)
    metrics = {}
    for name in order:
        charString = top.CharStrings[name]
        charString.draw(NullPen())
        metrics[name] = (int(charString.width), 0)
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({})
    table = newTable("CFF ")
    table.cff = cff
    builder.font["CFF "] = table
    builder.font.sfntVersion = "OTTO"
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "CID Test", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    builder.save(os.path.join(folder, "cid.otf"))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--make":
        make(sys.argv[2])
        make_cid(sys.argv[2])
        return 0
    error = check(sys.argv[1], [int(code) for code in sys.argv[2:]])
    if error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
