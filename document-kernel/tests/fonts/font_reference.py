#!/usr/bin/python3
"""What fontTools reads of a face, for the font cache tests.

font_reference.py FILE FACE_INDEX SIZE CODE... prints one line per code:
  CHAR <code> <glyph id> <advance at SIZE> <vertical glyph id or -1>
with the advance scaled as hmtx width * SIZE / unitsPerEm and the vertical
glyph the single substitution of every 'vert' feature of GSUB."""
import sys

from fontTools.ttLib import TTFont


def vertical_map(font):
    mapping = {}
    if "GSUB" not in font:
        return mapping
    table = font["GSUB"].table
    if not table.FeatureList or not table.LookupList:
        return mapping
    for record in table.FeatureList.FeatureRecord:
        if record.FeatureTag != "vert":
            continue
        for index in record.Feature.LookupListIndex:
            lookup = table.LookupList.Lookup[index]
            if lookup.LookupType != 1:
                continue
            for sub in lookup.SubTable:
                for source, target in sub.mapping.items():
                    mapping.setdefault(source, target)
    return mapping


def main(argv):
    path, face, size = argv[1], int(argv[2]), float(argv[3])
    font = TTFont(path, fontNumber=face) if path.lower().endswith(".ttc") else TTFont(path)
    em = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    vert = vertical_map(font)
    for text in argv[4:]:
        code = int(text, 0)
        name = cmap.get(code)
        if name is None:
            print("CHAR %d 0 0 -1" % code)
            continue
        substitute = vert.get(name)
        print("CHAR %d %d %.6f %d" % (code, font.getGlyphID(name), hmtx[name][0] * size / em,
                                      font.getGlyphID(substitute) if substitute else -1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
