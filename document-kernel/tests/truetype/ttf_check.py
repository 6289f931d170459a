#!/usr/bin/python3
"""Independent reads of fonts for the TrueType tests, through fontTools.

vert FONT FACE        lines "code glyph": each mapped code whose glyph the
                      'vert' feature of script 'hani' substitutes, with the
                      substitute's glyph id
subset SUBSET         "numGlyphs N", then "cmap code glyph" lines
"""
import sys

from fontTools.ttLib import TTFont


def vert(path, face):
    font = TTFont(path, fontNumber=face)
    order = font.getGlyphOrder()
    gsub = font['GSUB'].table
    lookups = set()
    for record in gsub.ScriptList.ScriptRecord:
        if record.ScriptTag != 'hani':
            continue
        langsys = record.Script.DefaultLangSys
        for index in langsys.FeatureIndex:
            feature = gsub.FeatureList.FeatureRecord[index]
            if feature.FeatureTag == 'vert':
                lookups.update(feature.Feature.LookupListIndex)
    mapping = {}
    for index in sorted(lookups):
        for sub in gsub.LookupList.Lookup[index].SubTable:
            mapping.update(sub.mapping)
    for code, name in sorted(font.getBestCmap().items()):
        if name in mapping:
            print(code, order.index(mapping[name]))


def subset(path):
    font = TTFont(path)
    print('numGlyphs', font['maxp'].numGlyphs)
    if 'cmap' in font:
        order = font.getGlyphOrder()
        for code, name in sorted(font.getBestCmap().items()):
            print('cmap', code, order.index(name))


if __name__ == '__main__':
    if sys.argv[1] == 'vert':
        vert(sys.argv[2], int(sys.argv[3]))
    else:
        subset(sys.argv[2])
