#!/usr/bin/env python3
"""Writes a small TrueType font whose 'vert' feature turns U+FF08 into its
vertical form and U+FF09 into its own glyph (a substitution that changes nothing).

Usage: make_vert_font.py <out.ttf>
"""
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def box():
    pen = TTGlyphPen(None)
    pen.moveTo((100, 0))
    pen.lineTo((100, 700))
    pen.lineTo((400, 700))
    pen.lineTo((400, 0))
    pen.closePath()
    return pen.glyph()


def main(out):
    names = [".notdef", "parenleft.full", "parenright.full", "parenleft.vert", "ideo"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0xFF08: "parenleft.full", 0xFF09: "parenright.full", 0x4E2D: "ideo"})
    fb.setupGlyf({n: box() for n in names})
    fb.setupHorizontalMetrics({n: (1000, 100) for n in names})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": "Vert Test", "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    fb.setupPost()
    addOpenTypeFeaturesFromString(
        fb.font,
        "feature vert { sub parenleft.full by parenleft.vert; sub parenright.full by parenright.full; } vert;")
    fb.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
