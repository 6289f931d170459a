#!/usr/bin/python3
"""Independent checks of complex layouts written by the real-font tests.

Reads a JSON file: {"lines": [{"text", "width", "size", "wide", "other"}],
"hyphens": [{"dic", "word", "at"}]}. A line's width must equal the sum of the
advances that the fonts' hmtx tables give at the size (wide characters from
the "wide" font, the others from "other"), to 0.01; every hyphenation point
must be one that pyphen finds with the same dictionary. Prints one line per
mismatch, then "checked <lines> <hyphens>".
"""
import json
import sys

import pyphen
from fontTools.ttLib import TTFont

fonts = {}


def advances(path):
    if path not in fonts:
        font = TTFont(path, fontNumber=0, lazy=True)
        cmap = font.getBestCmap()
        hmtx = font["hmtx"]
        order = font.getGlyphOrder()
        upem = font["head"].unitsPerEm
        fonts[path] = (cmap, hmtx, order, upem)
    return fonts[path]


def width(line):
    total = 0.0
    for ch in line["text"]:
        if ch in "\t\n\r":
            continue
        path = line["wide"] if line["flags"].get(ch, False) else line["other"]
        cmap, hmtx, order, upem = advances(path)
        name = cmap.get(ord(ch), order[0])
        total += hmtx[name][0] * line["size"] / upem
    return total


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    lines = data.get("lines", [])
    for line in lines:
        line["flags"] = {ch: w for ch, w in zip(line["text"], line["wideFlags"])}
        expected = width(line)
        if abs(expected - line["width"]) > 0.01:
            print("width-mismatch", json.dumps(line["text"]), line["width"], expected)
    dictionaries = {}
    hyphens = data.get("hyphens", [])
    for h in hyphens:
        dic = dictionaries.setdefault(h["dic"], pyphen.Pyphen(filename=h["dic"], left=2, right=2))
        word = h["word"]
        if h["at"] not in dic.positions(word):
            print("hyphen-mismatch", word, h["at"], dic.positions(word))
    print("checked", len(lines), len(hyphens))


if __name__ == "__main__":
    main()
