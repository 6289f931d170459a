#!/usr/bin/env python3
"""Reads the pages of a book of the EPUB engine for the tests of decorated
layout, sharing no code with the builder: the items through the package
tests' shared reader of book items (quir_items.py beside XDA_READER.py).

usage: epub_shapes.py XDA_READER.py DECODER BOOK

Prints one line per fact, positions in the page's units:
  PAGE <n>
  TEXT <page> <x> <y> <text>            one text object: its first code's origin, all its codes joined
  CODE <page> <x> <y>                   the origin of each of its codes, after its TEXT line
  IMAGE <page> <x> <y> <width> <height>
  PATH <page> stroke=<r,g,b|-> fill=<r,g,b|-> width=<w> dash=<a,b|-> box=<x0,y0,x1,y1> figures=<ops>
  VLINE <page> <x> <y0> <y1>            each vertical line of a stroked path
where ops are "m" (start or move), "l" (line), "q" and "b" (curves),
"c1" (closed) and "c0" (open end of a figure).
Exits with 1 and "ERROR <message>" on a fault.
"""
import os
import sys
import tempfile


def colour(element):
    """"r,g,b" of a colour element's Value ("[R r g b]" or "[AR a r g b]"), "-" when absent."""
    if element is None:
        return "-"
    words = element.get("Value", "").strip("[]").split()
    if not words:
        return "-"
    values = words[1:]
    if words[0].startswith("A"):
        values = values[1:]
    return ",".join(values)


def figures(path, quir, vertical):
    """The operators and the bounding box of a path; its vertical lines
    (x, y0, y1) are added to vertical."""
    ops, xs, ys = [], [], []
    at = None
    for step in path:
        numbers = quir.numbers(step.text or "") if step.tag != "Close" else []
        xs.extend(numbers[0::2])
        ys.extend(numbers[1::2])
        if step.tag == "Line" and at and len(numbers) == 2 and abs(numbers[0] - at[0]) < 0.01:
            vertical.append((at[0], min(at[1], numbers[1]), max(at[1], numbers[1])))
        if len(numbers) >= 2:
            at = numbers[-2:]
        if step.tag in ("Start", "Current"):
            ops.append("m")
        elif step.tag == "Line":
            ops.append("l")
        elif step.tag == "QuadraticBezier":
            ops.append("q")
        elif step.tag == "CubicBezier":
            ops.append("b")
        elif step.tag == "Close":
            ops.append("c1" if (step.text or "").strip() == "true" else "c0")
    box = "%g,%g,%g,%g" % (min(xs), min(ys), max(xs), max(ys)) if xs else "-"
    return " ".join(ops), box


def main(argv):
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[1])))
    import quir_items as quir
    decoder, book = argv[2], argv[3]
    items = quir.live_items(book)
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir.decode_parts(items, decoder, scratch)
    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    resources = quir.public_resources(texts, document)
    for number, (part, page, local) in enumerate(quir.pages(texts, document, resources), start=1):
        print("PAGE %d" % number)
        for placed in page.iter("PageObject"):
            unit, _ = local[int(placed.get("BaseRef"))]
            bound = quir.numbers(placed.get("Boundary", "0 0 0 0"))
            if unit.tag == "Text":
                x = y = 0.0
                origins, joined = [], ""
                for code in unit.iter("TextCode"):
                    x = float(code.get("X", code.get("x", x)))
                    y = float(code.get("Y", code.get("y", y)))
                    origins.append((bound[0] + x, bound[1] + y))
                    joined += code.text or ""
                if origins:
                    print("TEXT %d %g %g %s" % (number, origins[0][0], origins[0][1], joined))
                for x, y in origins:
                    print("CODE %d %g %g" % (number, x, y))
            elif unit.tag == "Image":
                print("IMAGE %d %g %g %g %g" % (number, bound[0], bound[1], bound[2], bound[3]))
            elif unit.tag == "Path":
                param = placed.get("DrawParam")
                drawing = local[int(param)][0] if param else None
                stroke = unit.get("Stroke", "true") != "false"
                fill = unit.get("Fill", "false") == "true"
                width = drawing.findtext("Width") if drawing is not None else None
                dash = drawing.findtext("Dash") if drawing is not None else None
                vertical = []
                ops, box = figures(unit, quir, vertical)
                print("PATH %d stroke=%s fill=%s width=%s dash=%s box=%s figures=%s" % (
                    number, colour(drawing.find("StrokeColor")) if stroke and drawing is not None else "-",
                    colour(drawing.find("FillColor")) if fill and drawing is not None else "-",
                    width or "-", ",".join("%g" % v for v in quir.numbers(dash)) if dash else "-", box, ops))
                if stroke:
                    for x, y0, y1 in vertical:
                        print("VLINE %d %g %g %g" % (number, x, y0, y1))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Exception as error:  # every fault is a finding of the reader
        print("ERROR %s: %s" % (type(error).__name__, error))
        sys.exit(1)
