"""Writes a TrueType font whose "A" reaches 1,000 ems past its em and whose "B"
is an ordinary square: python3 far_glyph_font.py OUT.ttf"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def square(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


builder = FontBuilder(16, isTTF=True)
builder.setupGlyphOrder([".notdef", "A", "B"])
builder.setupCharacterMap({ord("A"): "A", ord("B"): "B"})
builder.setupGlyf({".notdef": TTGlyphPen(None).glyph(),
                   "A": square(-16000, -16000, 16000, 16000),
                   "B": square(2, 0, 14, 12)})
builder.setupHorizontalMetrics({".notdef": (16, 0), "A": (16, 0), "B": (16, 2)})
builder.setupHorizontalHeader(ascent=14, descent=-2)
builder.setupNameTable({"familyName": "Far", "styleName": "Regular"})
builder.setupOS2()
builder.setupPost()
builder.save(sys.argv[1])
