#!/usr/bin/env python3
"""Reads the embedded font cluster ("!EFC") of a book the print path wrote,
from its layout, and checks each font program with fontTools.

usage: print_fonts.py --reader XDA_READER BOOK [--source FONT [--index N]
                      [--glyph-keys K,K] [--vertical]]
Prints:
    ENTRIES <n>                          (directory entries of all clusters)
    ENTRY <n> GLYPHS <glyphs> PAIRS <pairs> KEYS <k,k,...>
    SAME <n> <same> <comparable>         (with --source: pairs whose new glyph
                                          has the source glyph's outline and
                                          advance, of the pairs whose key the
                                          source has; keys are character codes
                                          but for --glyph-keys, and with
                                          --vertical a code takes its 'vert'
                                          form of script 'hani')
Exits with 1 and "FAULT <text>" on a broken rule."""
import argparse
import io
import os
import struct
import sys

from fontTools.ttLib import TTFont


class Fault(Exception):
    pass


def need(condition, message):
    if not condition:
        raise Fault(message)


def u32(data, offset):
    need(0 <= offset and offset + 4 <= len(data), "field beyond the end at %d" % offset)
    return struct.unpack_from("<I", data, offset)[0]


def entries_of(stream):
    """[(font bytes, [(key, value)])] of one "!EFC" stream."""
    need(u32(stream, 4) == 1, "font cluster version")
    directory = u32(stream, 10)
    count = u32(stream, directory)
    need(directory + 4 + 12 * count == len(stream), "directory does not end the stream")
    out = []
    for index in range(count):
        table, font, length = struct.unpack_from("<III", stream, directory + 4 + 12 * index)
        need(font + length <= directory, "font block beyond the blocks")
        pairs, kind, width = u32(stream, table), stream[table + 4], stream[table + 5]
        need(kind == 0 and width == 4, "map table form %d %d" % (kind, width))
        at = table + 6
        mapping = []
        for _ in range(pairs):
            key, value = struct.unpack_from("<iI", stream, at)
            mapping.append((key, value))
            at += 8
        need(at <= directory, "map table beyond the tables")
        out.append((stream[font:font + length], mapping))
    return out


def vertical_forms(font):
    order = font.getGlyphOrder()
    if "GSUB" not in font:
        return {}
    gsub = font["GSUB"].table
    lookups = set()
    for record in gsub.ScriptList.ScriptRecord:
        if record.ScriptTag != "hani":
            continue
        for index in record.Script.DefaultLangSys.FeatureIndex:
            feature = gsub.FeatureList.FeatureRecord[index]
            if feature.FeatureTag == "vert":
                lookups.update(feature.Feature.LookupListIndex)
    forms = {}
    for index in sorted(lookups):
        for sub in gsub.LookupList.Lookup[index].SubTable:
            forms.update(sub.mapping)
    return forms


def outline(font, name):
    glyf = font["glyf"]
    glyph = glyf[name]
    if glyph.numberOfContours == 0:
        return ((), (), font["hmtx"][name][0])
    coordinates, ends, flags = glyph.getCoordinates(glyf)
    return (tuple(coordinates), tuple(ends), font["hmtx"][name][0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--source")
    parser.add_argument("--index", type=int, default=0)
    parser.add_argument("--glyph-keys", default="")
    parser.add_argument("--vertical", action="store_true")
    parser.add_argument("book")
    args = parser.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items
    glyph_keys = {int(k) for k in args.glyph_keys.split(",") if k}
    try:
        items = quir_items.live_items(args.book)
        entries = []
        for name in sorted(items):
            content, binary = quir_items.undo_outer(name, items[name])
            if not binary and content[:4] == b"!EFC":
                entries += entries_of(content)
        print("ENTRIES %d" % len(entries))
        source = TTFont(args.source, fontNumber=args.index) if args.source else None
        forms = vertical_forms(source) if source and args.vertical else {}
        for n, (data, mapping) in enumerate(entries, 1):
            font = TTFont(io.BytesIO(data))
            glyphs = font["maxp"].numGlyphs
            print("ENTRY %d GLYPHS %d PAIRS %d KEYS %s" % (n, glyphs, len(mapping), ",".join(str(k) for k, _ in mapping)))
            need(all(3 <= v < glyphs for _, v in mapping), "a new glyph id outside the subset")
            if not source:
                continue
            order, new_order = source.getGlyphOrder(), font.getGlyphOrder()
            cmap = source.getBestCmap()
            same = comparable = 0
            for key, value in mapping:
                if key in glyph_keys:
                    wanted = order[key] if key < len(order) else None
                else:
                    wanted = cmap.get(key)
                    wanted = forms.get(wanted, wanted)
                if wanted is None:
                    continue
                comparable += 1
                if outline(source, wanted) == outline(font, new_order[value]):
                    same += 1
            print("SAME %d %d %d" % (n, same, comparable))
    except (Fault, quir_items.Fault if hasattr(quir_items, "Fault") else Fault, KeyError, struct.error) as error:
        print("FAULT %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
