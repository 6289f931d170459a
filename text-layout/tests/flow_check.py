#!/usr/bin/python3
"""Greedy line breaks of plain Latin paragraphs from the font's hmtx advances.

Reads a JSON file: {"font", "size", "cases": [{"width", "paragraph",
"lines"}]}. Words are separated by single spaces; a line takes words while
its width without the trailing space stays within the width. A line of the
layout must equal the greedy line; paragraphs where a line ends within 0.01
of the width are left out as undecidable. Prints one line per mismatch, then
"checked <paragraphs> <skipped>".
"""
import json
import sys

from fontTools.ttLib import TTFont


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    font = TTFont(data["font"], fontNumber=0, lazy=True)
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    order = font.getGlyphOrder()
    scale = data["size"] / font["head"].unitsPerEm

    def width(text):
        return sum(hmtx[cmap.get(ord(ch), order[0])][0] for ch in text) * scale

    checked = skipped = 0
    for case in data["cases"]:
        limit = case["width"]
        lines, line, close = [], "", False
        for word in case["paragraph"].split(" "):
            candidate = word if not line else line + " " + word
            w = width(candidate)
            close = close or abs(w - limit) < 0.01
            if not line or w <= limit:
                line = candidate
            else:
                lines.append(line)
                line = word
        lines.append(line)
        if close:
            skipped += 1
            continue
        checked += 1
        if lines != case["lines"]:
            print("mismatch", limit, json.dumps(lines), json.dumps(case["lines"]))
    print("checked", checked, skipped)


if __name__ == "__main__":
    main()
