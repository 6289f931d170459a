#!/usr/bin/python3
"""Independent check of an embedded face subset, through fontTools.

embed_check.py SOURCE FACE SUBSET [c:CODE:GLYPH | g:SOURCEGLYPH:GLYPH]...
embed_check.py --cmap SUBSET OUT [CODE:GLYPH]...

The first form: each pair says which subset glyph must carry the outline of a character code
(through the source's character map) or of a source glyph index. Prints one
"mismatch ..." line per pair whose outlines differ, then "checked N".
The second writes the subset, its tables untouched, with a character map of
the given pairs added (embedded subsets carry theirs beside the font), so
that the sanitizer, which requires one, can read it.
"""
import sys

from fontTools.ttLib import TTFont


def outline(font, name):
    glyf = font['glyf']
    glyph = glyf[name]
    if glyph.numberOfContours == 0:
        return ((), ())
    coords, ends, flags = glyph.getCoordinates(glyf)
    return (tuple(coords), tuple(ends))


def main(argv):
    source = TTFont(argv[1], fontNumber=int(argv[2]))
    subset = TTFont(argv[3])
    source_order = source.getGlyphOrder()
    subset_order = subset.getGlyphOrder()
    cmap = source.getBestCmap()
    checked = 0
    for pair in argv[4:]:
        kind, key, target = pair.split(':')
        key, target = int(key), int(target)
        name = cmap.get(key) if kind == 'c' else source_order[key]
        if name is None or target >= len(subset_order):
            print('mismatch', pair, 'missing')
            continue
        if outline(source, name) != outline(subset, subset_order[target]):
            print('mismatch', pair)
        checked += 1
    print('checked', checked)


def add_cmap(argv):
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
    font = TTFont(argv[2], lazy=True)
    order = font.getGlyphOrder()
    mapping = {}
    for pair in argv[4:]:
        code, glyph = (int(v) for v in pair.split(':'))
        mapping[code] = order[glyph]
    sub = cmap_format_4(4)
    sub.platformID, sub.platEncID, sub.language, sub.cmap = 3, 1, 0, mapping
    table = newTable('cmap')
    table.tableVersion = 0
    table.tables = [sub]
    font['cmap'] = table
    font.save(argv[3])


if __name__ == '__main__':
    if sys.argv[1] == '--cmap':
        add_cmap(sys.argv)
    else:
        main(sys.argv)
