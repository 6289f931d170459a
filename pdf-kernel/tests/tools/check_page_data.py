#!/usr/bin/env python3
"""Compares the data objects of pages (pdfprobe data FILE P) with what
outside tools see on the same page: counts and boxes of painted paths,
glyphs, images and shadings with mutool trace, fonts with pdffonts and
images with pdfimages -list, the pixels of image records with pdfimages
-png and the substitutes of fonts not embedded with pdffonts -subst. Fixtures: paths and text sharing state
records, clipping text, a form drawn twice, shading types 2, 3 and 4 (a
type 5 one is not recorded), images with every mask kind and inline
images, and the first pages of the smoke set.

usage: check_page_data.py PDFPROBE [-v]"""
import glob
import json
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import image_fixtures  # noqa: E402
import pdf_fixtures  # noqa: E402
import shading_fixtures  # noqa: E402
import type3_fixtures  # noqa: E402
from check_pdfprobe import fail, report, run, smoke_pages  # noqa: E402

VERBOSE = "-v" in sys.argv
TOLERANCE = 0.02
# Glyph origins: mutool keeps single-precision positions.
GLYPH_TOLERANCE = 0.15
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
SQUARE = b"0 0 1 rg 0 0 30 30 re f 1 0 0 RG 0 0 m 30 30 l S"


def own_fixtures():
    """name: bytes of the data collector's own cases."""
    sf = shading_fixtures
    cases = {}
    # Two fills share a state record, w gives the stroke a new one; text in
    # another colour; clipping text inside q ... Q; a form drawn twice.
    cases["shared_states"] = sf.page(
        b"1 0 0 rg 10 10 50 50 re f 20 60 40 30 re f 2 w [3 2 1 4] 0 d 0 0 1 RG 10 95 m 190 95 l S "
        b"BT /F1 12 Tf 0 1 0 rg 70 20 Td (Hello) Tj ET 0 0 0 rg 60 60 20 20 re f "
        b"q BT 7 Tr /F1 20 Tf 100 60 Td (Clip) Tj ET 0 0 1 rg 90 50 100 40 re f Q 0.5 g 150 5 20 20 re f",
        b"/Font << /F1 5 0 R >>", {5: FONT})
    cases["form_twice"] = sf.page(
        b"q 1 0 0 1 20 20 cm /Fm Do Q q 0.5 0 0 1.5 120 10 cm /Fm Do Q",
        b"/XObject << /Fm 5 0 R >>", {5: sf.form(SQUARE)})
    cases["form_nested"] = sf.page(
        b"q 1 0 0 1 10 10 cm /Outer Do Q", b"/XObject << /Outer 5 0 R >>",
        {5: sf.form(b"/Inner Do q 1 0 0 1 40 0 cm /Inner Do Q", b"/BBox [0 0 100 40] /Resources << /XObject << /Inner 6 0 R >> >>"),
         6: sf.form(SQUARE)})
    cases["form_self"] = sf.page(b"/Fm Do", b"/XObject << /Fm 5 0 R >>",
                                 {5: sf.form(b"0 0 10 10 re f /Fm Do", b"/BBox [0 0 40 40] /Resources << /XObject << /Fm 5 0 R >> >>")})
    cases["annot_appearances"] = annot_appearances()
    # Tiling patterns: areas filled and stroked, cells in pattern space, a
    # pattern drawn inside a form, an uncoloured cell.
    cell = b"1 0 0 rg 0 0 3 10 re f 0 0 1 RG 1 w 0 0 m 10 10 l S"
    pattern = sf.stream(b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 12 /YStep 10"
                        b" /Matrix [1 0 0 1 5 5] /Resources << >>", cell)
    scaled = sf.stream(b"/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8"
                       b" /Matrix [0 2 -2 0 3 4] /Resources << >>", b"0 0.5 0 rg 1 1 4 6 re f")
    uncoloured = sf.stream(b"/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 6 6] /XStep 6 /YStep 6"
                           b" /Resources << >>", b"0 0 3 3 re f 3 3 m 6 6 l S")
    cases["pattern_cells"] = sf.page(
        b"/Pattern cs /P0 scn 20 10 60 40 re f 100 10 30 30 re f 0 g 150 10 20 20 re f "
        b"/Pattern CS /P0 SCN 4 w 20 80 m 180 80 l S",
        b"/Pattern << /P0 5 0 R >>", {5: pattern})
    cases["pattern_placements"] = sf.page(
        b"q 1 0 0 1 10 10 cm /Pattern cs /P1 scn 0 0 50 30 re f Q /Fm Do "
        b"/Pattern cs /P2 scn 140 10 40 40 re f /CS0 cs 0.2 0.6 0.2 /P2 scn 140 60 20 20 re f",
        b"/Pattern << /P1 5 0 R /P2 7 0 R >> /XObject << /Fm 6 0 R >> /ColorSpace << /CS0 [/Pattern /DeviceRGB] >>",
        {5: scaled, 6: sf.form(b"/Pattern cs /P1 scn 0 0 30 20 re f",
                               b"/BBox [0 0 100 100] /Matrix [1 0 0 1 70 20] /Resources << /Pattern << /P1 5 0 R >> >>"),
         7: uncoloured})
    for name in ("axial_extended", "axial_turned", "radial_extended", "radial_offset", "mesh_free_form"):
        cases[name] = sf.shading_cases()[name]
    return cases


def annot_appearances():
    """A page whose annotations draw: a stamp with a moved BBox and a turned
    Matrix, a check box's state, a hidden square (not drawn). mutool keeps
    links apart from annotations and does not draw them: the tests of
    tests/document draw a link's appearance."""
    sf = shading_fixtures
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [5 0 R 7 0 R 8 0 R] >>",
        4: sf.stream(b"", b"0 0 1 rg 10 10 20 20 re f"),
        5: b"<< /Type /Annot /Subtype /Stamp /Rect [100 10 160 90] /AP << /N 9 0 R >> >>",
        7: b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /V /On /P 3 0 R /Rect [170 10 190 30] /AS /On /AP << /N << /On 11 0 R /Off 9 0 R >> >> >>",
        8: b"<< /Type /Annot /Subtype /Square /F 2 /Rect [0 0 50 50] /AP << /N 10 0 R >> >>",
        9: sf.stream(b"/BBox [10 10 50 30] /Matrix [0 1 -1 0 0 0]", b"1 0 0 rg 10 10 40 20 re f 0 0 1 RG 10 10 m 50 30 l S"),
        10: sf.stream(b"/BBox [0 0 80 20]", b"0 1 0 RG 2 w 1 1 78 18 re S"),
        11: sf.stream(b"/BBox [0 0 1 1] /Resources << /XObject << /Fm 12 0 R >> >>", b"/Fm Do"),
        12: sf.form(b"0.5 g 0 0 1 1 re f", b"/BBox [0 0 1 1]"),
    }
    return pdf_fixtures.write(objs)


def mutool_trace(path, page):
    r = run(["mutool", "trace", path, str(page)])
    return ET.fromstring(r.stdout.decode("utf-8", "replace"))


def matrix(element):
    values = element.get("transform", "1 0 0 1 0 0").split()
    return [float(v) for v in values]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def box_of(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def path_box(element, raw=False):
    m = [1, 0, 0, 1, 0, 0] if raw else matrix(element)
    points = []
    for segment in element:
        values = [float(segment.get(k)) for k in ("x", "y", "x1", "y1", "x2", "y2", "x3", "y3") if segment.get(k)]
        for i in range(0, len(values) - 1, 2):
            points.append(apply(m, values[i], values[i + 1]))
    return box_of(points) if points else None


def theirs_of(root):
    """Counts and boxes of a mutool trace page, in mutool's space (y down).
    A tiling-pattern paint is a clip (the area) followed by a tile whose
    paths are the cell's, in pattern space."""
    out = {"fill": [], "stroke": [], "glyphs": [], "images": [], "shades": 0,
           "pattern_fill": [], "pattern_stroke": [], "cells": []}
    in_tiles = set()
    for tile in root.iter("tile"):
        for element in tile.iter():
            if element is not tile:
                in_tiles.add(id(element))
    for parent in root.iter():
        children = list(parent)
        for i, element in enumerate(children):
            if element.tag in ("clip_path", "clip_stroke_path") and i + 1 < len(children) \
                    and children[i + 1].tag == "tile" and id(element) not in in_tiles:
                box = path_box(element)
                if box is not None:
                    out["pattern_fill" if element.tag == "clip_path" else "pattern_stroke"].append(box)
    for element in root.iter():
        tag = element.tag
        if tag == "tile" and id(element) not in in_tiles:
            for cell in element:
                if cell.tag in ("fill_path", "stroke_path"):
                    out["cells"].append(path_box(cell, raw=True))
            continue
        if id(element) in in_tiles:
            continue
        if tag in ("fill_path", "stroke_path"):
            box = path_box(element)
            if box is not None:
                out["fill" if tag == "fill_path" else "stroke"].append(box)
        elif tag in ("fill_text", "stroke_text", "clip_text", "ignore_text", "clip_stroke_text"):
            m = matrix(element)
            # A ligature's further characters come without a glyph of their own.
            for glyph in (g for g in element.iter("g") if g.get("glyph") is not None):
                out["glyphs"].append(apply(m, float(glyph.get("x")), float(glyph.get("y"))))
        elif tag in ("fill_image", "fill_image_mask"):
            m = matrix(element)
            out["images"].append(box_of([apply(m, x, y) for x in (0, 1) for y in (0, 1)]))
        elif tag == "fill_shade":
            out["shades"] += 1
    return out


def flip(box):
    return (box[0], -box[3], box[2], -box[1])


def multiply(a, b):
    """a then b, PDF matrices."""
    return [a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]]


def invert(m):
    det = m[0] * m[3] - m[1] * m[2]
    return [m[3] / det, -m[1] / det, -m[2] / det, m[0] / det,
            (m[2] * m[5] - m[3] * m[4]) / det, (m[1] * m[4] - m[0] * m[5]) / det]


def moved(box, m):
    return box_of([apply(m, x, y) for x in (box[0], box[2]) for y in (box[1], box[3])])


def ours_of(objects, out=None, m=None, groups=None, patterns=None):
    """The same from our records. A form drawn again shares the records of
    its first drawing: they are moved by the change of the CTM."""
    if out is None:
        out = {"fill": [], "stroke": [], "glyphs": [], "images": [], "shades": 0, "kinds": [],
               "pattern_fill": [], "pattern_stroke": [], "cells": []}
        m, groups, patterns = [1, 0, 0, 1, 0, 0], {}, {}
    for record in objects:
        kind = record["kind"]
        out["kinds"].append(kind)
        if kind == 2:
            # A paint with a tiling pattern: its area, and the cell's paths once per placement.
            for role, paints, key in (("fill", (3, 4), "fillPattern"), ("stroke", (2, 4), "strokePattern")):
                if record["paint"] not in paints:
                    continue
                pattern = record.get(key)
                if pattern is None:
                    out[role].append(flip(moved(record["box"], m)))
                    continue
                out["pattern_" + role].append(flip(moved(record["box"], m)))
                cell = patterns.setdefault(pattern["pattern"], pattern.get("objects", []))
                out["cells"] += [tuple(r["box"]) for r in cell if r["kind"] == 2]
        elif kind == 0:
            out["glyphs"] += [(x, -y) for x, y in (apply(m, *o) for o in record["origins"])]
        elif kind == 1:
            out["images"].append(flip(moved(record["box"], m)))
        elif kind in (4, 5, 6):
            out["shades"] += 1
        elif kind == 8:
            drawn = multiply(record["ctm"], m)
            first = groups.setdefault(record["group"], drawn)
            ours_of(record["objects"], out, multiply(invert(first), drawn), groups, patterns)
    return out


def close(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def same_boxes(label, what, ours, theirs, tolerance=TOLERANCE):
    # Sorted by rounded y first: values that differ by a rounding keep their order.
    def key(v):
        return (round(v[1]), v[0]) + tuple(v[2:])
    ours, theirs = sorted(ours, key=key), sorted(theirs, key=key)
    if len(ours) != len(theirs):
        fail(f"{label}: {len(ours)} {what}, mutool {len(theirs)}")
    elif not all(close(a, b, tolerance) for a, b in zip(ours, theirs)):
        fail(f"{label}: {what} {ours} against mutool {theirs}")


def pdffonts_numbers(path, page):
    r = run(["pdffonts", "-f", str(page), "-l", str(page), path])
    numbers = set()
    for line in r.stdout.decode("utf-8", "replace").splitlines()[2:]:
        fields = line.split()
        if len(fields) >= 2 and fields[-2].isdigit():
            numbers.add(int(fields[-2]))
    return numbers


def font_sizes(path):
    """object number: the size values a font record should carry, read with
    pikepdf: a composite font's DW and DW2 (defaults 1000 and [880 -1000]),
    a simple font's 1000, 0, 0."""
    import pikepdf
    found = {}
    with pikepdf.open(path) as pdf:
        for obj in pdf.objects:
            if not isinstance(obj, pikepdf.Dictionary) or obj.get("/Type") != "/Font" or not obj.is_indirect:
                continue
            values = [1000, 0, 0]
            if obj.get("/Subtype") == "/Type0" and "/DescendantFonts" in obj:
                cid = obj.DescendantFonts[0]
                dw2 = cid.get("/DW2")
                dw2 = [float(v) for v in dw2] if isinstance(dw2, pikepdf.Array) and len(dw2) == 2 else [880, -1000]
                values = [int(float(cid.get("/DW", 1000))), int(dw2[0]), int(dw2[1])]
            found[obj.objgen[0]] = values
    return found


def check_font_sizes(label, path, fonts):
    expected = font_sizes(path)
    for font in fonts:
        want = expected.get(font["object"])
        if want is not None and font.get("sizes") != want:
            fail(f"{label}: font {font['object']} ({font['name']}) sizes {font.get('sizes')}, pikepdf {want}")


def pdfimages_rows(path, page):
    r = run(["pdfimages", "-list", "-f", str(page), "-l", str(page), path])
    rows = []
    for line in r.stdout.decode("utf-8", "replace").splitlines()[2:]:
        fields = line.split()
        if len(fields) >= 12 and fields[2] in ("image", "stencil"):
            number = int(fields[10]) if fields[10].isdigit() else 0  # "[inline]"
            rows.append({"width": int(fields[3]), "height": int(fields[4]), "object": number})
    return rows


def check_page(tool, path, page, label, skipped_shades=0):
    r = run([tool, "data", path, str(page), "--json"])
    if r.returncode not in (0, 1):
        fail(f"{label}: pdfprobe data ended with {r.returncode}")
        return None
    data = json.loads(r.stdout.decode("utf-8"))
    ours = ours_of(data["objects"])
    theirs = theirs_of(mutool_trace(path, page))
    same_boxes(label, "filled paths", ours["fill"], theirs["fill"])
    same_boxes(label, "stroked paths", ours["stroke"], theirs["stroke"])
    same_boxes(label, "glyph origins", ours["glyphs"], theirs["glyphs"], GLYPH_TOLERANCE)
    same_boxes(label, "images", ours["images"], theirs["images"])
    same_boxes(label, "pattern-filled areas", ours["pattern_fill"], theirs["pattern_fill"])
    same_boxes(label, "pattern-stroked areas", ours["pattern_stroke"], theirs["pattern_stroke"])
    same_boxes(label, "pattern cell paths", ours["cells"], theirs["cells"])
    if ours["shades"] + skipped_shades != theirs["shades"]:
        fail(f"{label}: {ours['shades']} shadings (+{skipped_shades} not recorded), mutool {theirs['shades']}")
    fonts = {f["object"] for f in data["fonts"]}
    if fonts != pdffonts_numbers(path, page):
        fail(f"{label}: fonts {sorted(fonts)}, pdffonts {sorted(pdffonts_numbers(path, page))}")
    check_font_sizes(label, path, data["fonts"])
    rows = pdfimages_rows(path, page)
    if len(rows) != len(ours["images"]):
        fail(f"{label}: {len(ours['images'])} images drawn, pdfimages {len(rows)}")
    listed = {row["object"]: (row["width"], row["height"]) for row in rows if row["object"] > 0}
    mapped = {i["object"]: (i["width"], i["height"]) for i in data["images"]}
    if listed != mapped:
        fail(f"{label}: image map {mapped}, pdfimages {listed}")
    if VERBOSE:
        print(label, {k: len(v) if isinstance(v, list) else v for k, v in ours.items()})
    return data


def qpdf_checked(label, path):
    """The fixture passes qpdf --check (3: warnings only)."""
    if run(["qpdf", "--check", path]).returncode not in (0, 3):
        fail(f"{label}: qpdf --check refuses the fixture")


def check_cases(tool, work):
    for name, data in own_fixtures().items():
        path = os.path.join(work, name + ".pdf")
        with open(path, "wb") as out:
            out.write(data)
        qpdf_checked(name, path)
        result = check_page(tool, path, 1, name)
        if result is None:
            continue
        records = result["objects"]
        if name == "shared_states":
            states = [r["state"] for r in records]
            if states[0] != states[1] or states[2] == states[1]:
                fail(f"{name}: state records {states}")
            if records[2]["dash"] != [3.0, 2.0, 1.0] or records[0]["dash"] != [-1.0, -1.0, -1.0]:
                fail(f"{name}: dash {records[2]['dash']}")
            text = records[3]
            if text["colour"] != [0, 255, 0] or records[4]["fill"] != [0, 0, 0]:
                fail(f"{name}: text colour {text['colour']}, next fill {records[4]['fill']}")
            clipped = [r for r in records if r.get("clip", {}).get("kind") == 2]
            if len(clipped) != 1 or records[-1].get("clip") is not None:
                fail(f"{name}: clipping text reaches {len(clipped)} records; after Q {records[-1].get('clip')}")
        if name == "form_twice":
            forms = [r for r in records if r["kind"] == 8]
            if len(forms) != 2 or forms[0]["shared"] or not forms[1]["shared"]:
                fail(f"{name}: form records {[(f['kind'], f['shared']) for f in forms]}")
    # A type-5 shading is not recorded: mutool shows it, the square alone stays.
    for name, (data, _) in shading_fixtures.unsupported_cases().items():
        if name != "mesh_type_5":
            continue
        path = os.path.join(work, name + ".pdf")
        with open(path, "wb") as out:
            out.write(data)
        check_page(tool, path, 1, name, skipped_shades=1)


# Extents of the Type 3 fixtures' glyphs in glyph space (1000 units an em).
TYPE3_EXTENTS = {97: (100, 100, 700, 700), 98: (0, 0, 700, 700), 99: (0, 0, 700, 700)}


def check_type3(tool, work):
    """Type 3 glyphs become glyph groups (kind 9): one per shown glyph, placed
    at mutool's glyph origins with the procedure's extent, and one
    collection per code shared by its repeats. (mutool traces d0 glyphs as
    the paths they fill, so paths are not compared here.)"""
    for name in ("type3_repeated", "type3_matrix_step", "type3_tj_adjustment"):
        path = os.path.join(work, name + ".pdf")
        with open(path, "wb") as out:
            out.write(type3_fixtures.raster_cases()[name])
        qpdf_checked(name, path)
        r = run([tool, "data", path, "1", "--json"])
        if r.returncode != 0:
            fail(f"{name}: pdfprobe data ended with {r.returncode}")
            continue
        data = json.loads(r.stdout.decode("utf-8"))
        groups = [r for r in data["objects"] if r["kind"] == 9]
        origins = theirs_of(mutool_trace(path, 1))["glyphs"]
        if len(groups) != len(origins):
            fail(f"{name}: {len(groups)} glyph groups, mutool {len(origins)} glyphs")
            continue
        size = 40 / 1000
        expected = []
        for group, (x, y) in zip(groups, origins):
            x0, y0, x1, y1 = TYPE3_EXTENTS[group["code"]]
            expected.append((x + x0 * size, y - y1 * size, x + x1 * size, y - y0 * size))
        same_boxes(name, "glyph group boxes", [flip(g["box"]) for g in groups], expected)
        by_code = {}
        for group in groups:
            by_code.setdefault(group["code"], []).append(json.dumps(group["objects"]))
        if any(len(set(v)) != 1 for v in by_code.values()):
            fail(f"{name}: repeats of a code collect different records")
def dib_samples(bitmap):
    """The rows of a record's bitmap (bottom row first, palette or BGR) as
    RGB samples, top row first."""
    width, height, bits = bitmap["width"], bitmap["height"], bitmap["bitCount"]
    raw = numpy.frombuffer(bytes.fromhex(bitmap["hex"]), dtype=numpy.uint8)
    stride = ((bits * width + 31) // 32) * 4
    if len(raw) != stride * abs(height) or bitmap["size"] != len(raw):
        return None
    rows = raw.reshape(abs(height), stride)
    if bits == 24:
        out = rows[:, :width * 3].reshape(abs(height), width, 3)[:, :, ::-1]
    else:
        if bits < 8:
            unpacked = numpy.unpackbits(rows, axis=1)[:, :width * bits].reshape(abs(height), width, bits)
            index = (unpacked * (1 << numpy.arange(bits - 1, -1, -1))).sum(axis=2)
        else:
            index = rows[:, :width]
        palette = numpy.array([[int(entry[i:i + 2], 16) for i in (0, 2, 4)] for entry in bitmap["palette"]]
                              + [[0, 0, 0]] * 256, dtype=numpy.uint8)
        out = palette[index]
    return (out[::-1] if height > 0 else out).astype(numpy.int16)


def reference_samples(path):
    with Image.open(path) as img:
        return numpy.asarray(img.convert("RGB"), dtype=numpy.int16)


def same_samples(label, ours, theirs, complement=False, tolerance=0):
    """Exact (within tolerance); 1-bit stencils and masks may hold the
    complement: pdfimages writes their samples, the records what is painted."""
    if ours is None:
        fail(f"{label}: record bits do not fill its rows")
        return
    if ours.shape != theirs.shape:
        fail(f"{label}: {ours.shape} samples against {theirs.shape}")
        return
    worst = int(numpy.abs(ours - theirs).max())
    if complement:
        worst = min(worst, int(numpy.abs(ours - (255 - theirs)).max()))
    if worst > tolerance:
        fail(f"{label}: samples differ from pdfimages -png by up to {worst}")


def check_pixels(tool, work, path, page, label):
    """Image records' pixels and masks against pdfimages -png of the page."""
    data = json.loads(run([tool, "data", path, str(page), "--json"]).stdout)
    lines = run(["pdfimages", "-list", "-f", str(page), "-l", str(page), path]).stdout.decode().splitlines()[2:]
    rows = [line.split() for line in lines]
    prefix = os.path.join(work, "px")
    for old in glob.glob(prefix + "-*"):
        os.remove(old)
    run(["pdfimages", "-png", "-f", str(page), "-l", str(page), path, prefix])
    run(["pdfimages", "-f", str(page), "-l", str(page), path, prefix + "-pnm"])

    def reference(index):
        # PIL reads 16-bit RGB PNGs with overflowing samples: the PNM keeps the high bytes.
        if int(rows[index][7]) == 16:
            return reference_samples(glob.glob(f"{prefix}-pnm-{index:03d}.*")[0])
        return reference_samples(f"{prefix}-{index:03d}.png")

    drawn = [i for i, row in enumerate(rows) if row[2] in ("image", "stencil")]
    by_object = {int(rows[i][10]): i for i in drawn if rows[i][10] != "[inline]"}
    inline = [i for i in drawn if rows[i][10] == "[inline]"]
    for image in data["images"]:
        if "pixels" not in image or image["object"] not in by_object:
            fail(f"{label}: image {image['object']} without pixels or not listed")
            continue
        index = by_object[image["object"]]
        lossy = rows[index][8] in ("jpeg", "jpx")
        same_samples(f"{label} image {image['object']}", dib_samples(image["pixels"]), reference(index),
                     rows[index][2] == "stencil", 2 if lossy else 0)
    records = [r for r in data["objects"] if r["kind"] == 1]
    for record in records:
        index = by_object.get(record["image"]) if record["image"] > 0 else (inline.pop(0) if inline else None)
        if index is None:
            continue
        if record["image"] <= 0:
            if "pixels" not in record:
                fail(f"{label}: inline image record without pixels")
                continue
            same_samples(f"{label} inline image", dib_samples(record["pixels"]), reference(index),
                         rows[index][2] == "stencil")
        following = rows[index + 1] if index + 1 < len(rows) else None
        if following and following[2] in ("mask", "smask") and following[10] == rows[index][10]:
            if "maskPixels" not in record:
                fail(f"{label}: image {record['image']} record without its {following[2]}")
                continue
            same_samples(f"{label} image {record['image']} {following[2]}", dib_samples(record["maskPixels"]),
                         reference(index + 1), following[2] == "mask")


def pdffonts_substitutes(path, page):
    """object number: substitute font file of pdffonts -subst."""
    out = run(["pdffonts", "-subst", "-f", str(page), "-l", str(page), path]).stdout.decode()
    found = {}
    for line in out.splitlines()[2:]:
        match = re.match(r"^(.*?)\s+(\d+)\s+(\d+)\s+(.*?)\s+(/\S.*)$", line)
        if match:
            found[int(match.group(2))] = match.group(5)
    return found


def check_substitutes(tool, path, page, label, unknown=()):
    """Faces standing in for fonts not embedded equal pdffonts -subst's; fonts
    of unknown names take the default face, which pdffonts chooses otherwise."""
    data = json.loads(run([tool, "data", path, str(page), "--json"]).stdout)
    theirs = pdffonts_substitutes(path, page)
    for font in data["fonts"]:
        if font["name"] in unknown:
            if font.get("substituted") != 1 or not font.get("substituteFile"):
                fail(f"{label}: font {font['name']} is not given the default face: {font}")
            continue
        if font["embedded"] or font["object"] not in theirs:
            continue
        if os.path.realpath(font.get("substituteFile", "")) != os.path.realpath(theirs[font["object"]]):
            fail(f"{label}: font {font['object']} ({font['name']}) stands in as {font.get('substituteFile')!r}, "
                 f"pdffonts -subst {theirs[font['object']]!r}")


def check_images(tool, work):
    for name, writer in (("masks", image_fixtures.masks), ("inline", image_fixtures.inline),
                         ("lossless", image_fixtures.lossless), ("jpeg", lambda p: image_fixtures.jpeg(p, "RGB"))):
        path = os.path.join(work, name + ".pdf")
        writer(path)
        pages = int(run(["qpdf", "--show-npages", path]).stdout)
        for page in range(1, pages + 1):
            if name in ("masks", "inline"):
                check_page(tool, path, page, f"{name} page {page}")
            check_pixels(tool, work, path, page, f"{name} page {page}")
    # The same image drawn three times: three records, one image record.
    import pikepdf
    pdf = pikepdf.new()
    image = image_fixtures.image_stream(pdf, image_fixtures.samples(10, 10, 3, 8, 40), 10, 10,
                                        pikepdf.Name.DeviceRGB, 8)
    image_fixtures.page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image)),
                             image_fixtures.draw(matrix="20 0 0 20 10 10") + image_fixtures.draw(matrix="30 0 0 30 50 50")
                             + image_fixtures.draw(matrix="40 0 0 20 100 100"))
    path = os.path.join(work, "image_thrice.pdf")
    pdf.save(path)
    data = check_page(tool, path, 1, "image drawn three times")
    if data is not None and len(data["images"]) != 1:
        fail(f"image drawn three times: {len(data['images'])} image records")


def check_fonts(tool, work):
    """Standard fonts not embedded, by name and with a style suffix."""
    fonts = [b"Helvetica", b"Times-Bold", b"Courier-Oblique", b"Arial,Bold", b"Symbol", b"Qzxwvk-Regular"]
    content = b"".join(b"BT /F%d 12 Tf 10 %d Td (Abc) Tj ET " % (i, 10 + 18 * i) for i in range(len(fonts)))
    resources = b"/Font << " + b" ".join(b"/F%d %d 0 R" % (i, 10 + i) for i in range(len(fonts))) + b" >>"
    extra = {10 + i: b"<< /Type /Font /Subtype /Type1 /BaseFont /" + name + b" >>" for i, name in enumerate(fonts)}
    path = os.path.join(work, "fonts.pdf")
    with open(path, "wb") as out:
        out.write(shading_fixtures.page(content, resources, extra))
    check_substitutes(tool, path, 1, "standard fonts", unknown=("Qzxwvk-Regular",))
    # Composite fonts: vertical with its own DW and DW2, horizontal with the defaults.
    content = b"BT /F0 20 Tf 40 150 Td <4e2d6587> Tj ET BT /F1 20 Tf 100 100 Td <4e2d6587> Tj ET"
    resources = b"/Font << /F0 10 0 R /F1 12 0 R >>"
    cid = (b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo"
           b" << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor 14 0 R")
    extra = {10: b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-V"
                 b" /DescendantFonts [11 0 R] >>",
             11: cid + b" /DW 500 /DW2 [900 -1100] >>",
             12: b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H"
                 b" /DescendantFonts [13 0 R] >>",
             13: cid + b" >>",
             14: b"<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [0 -200 1000 900]"
                 b" /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>"}
    path = os.path.join(work, "composite_fonts.pdf")
    with open(path, "wb") as out:
        out.write(shading_fixtures.page(content, resources, extra))
    data = json.loads(run([tool, "data", path, "1", "--json"]).stdout)
    if sorted(f["object"] for f in data["fonts"]) != [10, 12]:
        fail(f"composite fonts: font records {data['fonts']}")
    check_font_sizes("composite fonts", path, data["fonts"])
    if {f["object"]: f["sizes"] for f in data["fonts"]} != {10: [500, 900, -1100], 12: [1000, 880, -1000]}:
        fail(f"composite fonts: sizes {data['fonts']}")


def check_smoke(tool):
    for source, page, label in smoke_pages():
        check_page(tool, source, page, label)
        check_substitutes(tool, source, page, label)


def main():
    tool = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        check_cases(tool, work)
        check_type3(tool, work)
        check_images(tool, work)
        check_fonts(tool, work)
        check_smoke(tool)
    return report()


if __name__ == "__main__":
    sys.exit(main())
