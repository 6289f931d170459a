#!/usr/bin/python3
"""Pango peer of bench_complex_layout: lays out every paragraph of a UTF-8
text file at the given width (pixels) in the given font and size, word and
character wrapping, and prints "<characters> <seconds>" for the layout work.

usage: complex_layout_pango.py text.txt width size family
"""
import sys
import time

import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
from gi.repository import Pango, PangoCairo  # noqa: E402


def main():
    path, width, size, family = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    with open(path, encoding="utf-8") as f:
        paragraphs = [p for p in f.read().split("\n") if p]
    context = PangoCairo.FontMap.get_default().create_context()
    description = Pango.FontDescription.from_string(family)
    description.set_absolute_size(size * Pango.SCALE)
    layout = Pango.Layout.new(context)
    layout.set_font_description(description)
    layout.set_width(int(width * Pango.SCALE))
    layout.set_wrap(Pango.WrapMode.WORD_CHAR)
    characters = 0
    start = time.perf_counter()
    for p in paragraphs:
        layout.set_text(p, -1)
        layout.get_line_count()  # forces the layout
        characters += len(p)
    seconds = time.perf_counter() - start
    print(characters, seconds)


if __name__ == "__main__":
    main()
