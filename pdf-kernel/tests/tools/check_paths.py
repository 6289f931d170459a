#!/usr/bin/env python3
"""Checks the painted paths of a data run (pdfprobe paths), and the records of
a graphic run (pdfprobe graphics, on the fixtures without turned rectangles,
whose records are bounding boxes), against the
fill_path and stroke_path elements of mutool trace on path-only fixtures:
every point (mutool's transform applied; the kernel's device space runs y
up from the top of the page, so its y is mutool's negated) within 0.001,
the fill rule, colours, line width (scaled by the mean of the
matrix's axes), cap and join. The clip of each painted path is compared
with the clip_path elements open in mutool's trace at that paint, on the
fixtures and the first pages of the smoke set; a drawing run on the
recording device (pdfprobe draw) gives fills, strokes, clips, layers and
the clips each restore ends in mutool's order of fill_path, stroke_path,
clip_path, begin_group, end_group and pop_clip.

usage: check_paths.py PDFPROBE"""
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
import shading_fixtures  # noqa: E402
from check_pdfprobe import fail, probe, report, run, smoke_pages  # noqa: E402

TOLERANCE = 0.001

# name: (page content, media box, resources)
FIXTURES = {
    "lines": (b"1 0 0 RG 2 w 10 10 m 50 50 l 90 10 l S", "0 0 200 100", b""),
    "curves": (b"0 0 1 rg 10 10 m 20 40 60 40 70 10 c 80 30 90 5 v 95 60 120 70 y h f", "0 0 200 100", b""),
    "rects_evenodd": (b"0.5 g 10 10 50 20 re 20 15 10 5 re f* 0 1 0 RG 3 w 1 J 2 j 100 10 40 40 re S",
                      "0 0 200 100", b""),
    "fill_and_stroke": (b"1 0 0 rg 0 0 1 RG 4 w 20 20 m 80 20 l 50 70 l b 120 20 30 30 re B*", "0 0 200 100", b""),
    "transformed": (b"q 2 0 0 3 10 5 cm 1 1 1 RG 0 0 m 10 10 l S Q q 0 1 -1 0 150 10 cm 0 0 20 10 re f Q",
                    "0 0 200 100", b""),
    "offset_box": (b"0.2 0.4 0.6 rg 60 60 10 10 re f", "50 50 250 150", b""),
    "saved_states": (b"q 3 w 1 0 0 RG Q 10 10 m 40 40 l S q 0 0 1 rg 5 5 5 5 re f Q 30 30 10 10 re f",
                     "0 0 200 100", b""),
    "clipped": (b"0 0 100 50 re W n 1 0 0 rg 10 10 150 80 re f", "0 0 200 100", b""),
    "nested_clips": (b"q 0 0 100 50 re W n q 10 10 m 90 10 l 50 45 l h W* n 1 0 0 rg 10 10 150 80 re f Q "
                     b"0 0 1 RG 5 5 m 95 45 l S Q 0 g 150 0 10 10 re f", "0 0 200 100", b""),
    "turned_clip": (b"q 0.8 0.6 -0.6 0.8 100 10 cm 0 0 60 30 re W n 0 0 m 30 40 50 -10 60 30 c h W n "
                    b"0 0 1 rg -50 -50 200 200 re f Q q 1 0 0 1 10 0 cm 20 60 m 60 60 l 40 90 l W n "
                    b"0 g 0 0 200 100 re f Q",
                    "10 0 210 100", b""),
}


# Tiling-pattern fills, checked on the raster only: name: (page content,
# media box, pattern stream dictionary entries, cell content). pdftoppm
# places tile rows one pixel off and softens the edges of tiles drawn under a
# scaled matrix, so the cells are columns and the page matrix is the base;
# it also softens the right edge of each shape in a tile by one pixel
# column, which the wider allowance covers.
PATTERN_FIXTURES = {
    "tiling_fill": (b"/Pattern cs /P0 scn 20 10 160 80 re f", "0 0 200 100",
                    b"/BBox [0 0 10 10] /XStep 10 /YStep 10",
                    b"1 0 0 rg 0 0 3 10 re f 0 0 1 rg 5 0 3 10 re f"),
    "tiling_scaled": (b"/Pattern cs /P0 scn 20 10 160 80 re f", "0 0 200 100",
                      b"/BBox [0 0 8 8] /XStep 8 /YStep 8 /Matrix [2 0 0 2 3 2]",
                      b"0 0.5 0 rg 0 0 4 8 re f"),
    "tiling_spaced": (b"/Pattern cs /P0 scn 20 10 160 80 re f", "0 0 200 100",
                      b"/BBox [2 0 6 10] /XStep 12 /YStep 10", b"0 0 1 rg 0 0 9 10 re f"),
}


# Turned rectangles: a graphic run records their bounding box.
GRAPHIC_SKIP = {"transformed", "turned_clip"}


def fixture(content, box):
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [" + box.encode() + b"] /Contents 4 0 R /Resources << >> >>",
        4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    }
    return pdf_fixtures.write(objs)


def pattern_fixture(content, box, entries, cell):
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [" + box.encode() + b"] /Contents 4 0 R"
           b" /Resources << /Pattern << /P0 5 0 R >> >> >>",
        4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        5: b"<< /PatternType 1 /PaintType 1 /TilingType 1 " + entries + b" /Resources << >> /Length %d >>\nstream\n"
           % len(cell) + cell + b"\nendstream",
    }
    return pdf_fixtures.write(objs)


def trace_segments(element, point):
    segments = []
    for s in element:
        if s.tag == "moveto":
            segments.append(("m", [point(s.get("x"), s.get("y"))]))
        elif s.tag == "lineto":
            segments.append(("l", [point(s.get("x"), s.get("y"))]))
        elif s.tag == "curveto":
            segments.append(("c", [point(s.get(f"x{i}"), s.get(f"y{i}")) for i in (1, 2, 3)]))
        elif s.tag == "closepath":
            segments.append(("h", []))
    return segments


def mutool_paths(path):
    """(role, rule, colour, width, cap, join, segments) of each painted path."""
    r = run(["mutool", "trace", path])
    if r.returncode != 0:
        raise RuntimeError(r.stderr.decode(errors="replace"))
    out = []
    for element in ET.fromstring(r.stdout).iter():
        if element.tag not in ("fill_path", "stroke_path"):
            continue
        a, b, c, d, e, f = (float(v) for v in element.get("transform").split())

        def point(x, y):
            x, y = float(x), float(y)
            return (a * x + c * y + e, -(b * x + d * y + f))
        segments = trace_segments(element, point)
        colour = [float(v) for v in element.get("color").split()]
        if len(colour) == 1:
            colour = colour * 3
        packed = sum(int(v * 255) << (8 * i) for i, v in enumerate(colour))
        if element.tag == "fill_path":
            out.append(("fill", element.get("winding") == "nonzero", packed, None, None, None, segments, 1))
        else:
            # Line widths scale by the mean of the matrix's two axes, as the kernel measures them.
            scale = (((a + c) ** 2 + (b + d) ** 2) / 2) ** 0.5
            cap = int(element.get("linecap").split(",")[0])
            out.append(("stroke", None, packed, float(element.get("linewidth")) * scale, cap,
                        int(element.get("linejoin")), segments, scale))
    return out


def probe_paths(tool, path):
    """The same records from pdfprobe paths, a path both filled and stroked giving two."""
    out = []
    entry = None
    for line in probe(tool, "paths", path, "1").decode().splitlines():
        words = line.split()
        if words[0] == "path":
            fields = dict(w.split("=", 1) for w in words[1:])
            entry = {"fields": fields, "segments": []}
            out.append(entry)
            continue
        if words[0] == "clip":
            continue
        op, values = words[0], [float(v) for v in words[1:]]
        pts = list(zip(values[0::2], values[1::2]))
        segs = entry["segments"]
        current = None
        for kind, p in reversed(segs):
            if p:
                current = p[-1]
                break
        if op == "m":
            segs.append(("m", pts))
        elif op == "l":
            segs.append(("l", pts))
        elif op == "c":
            segs.append(("c", pts))
        elif op == "v":
            segs.append(("c", [current] + pts))
        elif op == "y":
            segs.append(("c", [pts[0], pts[1], pts[1]]))
        elif op == "re":
            x, y, w, h = values
            segs += [("m", [(x, y)]), ("l", [(x + w, y)]), ("l", [(x + w, y + h)]), ("l", [(x, y + h)]), ("h", [])]
        elif op == "h":
            segs.append(("h", []))
    records = []
    for entry in out:
        f = entry["fields"]
        paint = int(f["paint"])
        if paint in (3, 4):
            records.append(("fill", f["rule"] == "nonzero", int(f["fill"], 16), None, None, None, entry["segments"]))
        if paint in (2, 4):
            records.append(("stroke", None, int(f["stroke"], 16), float(f["width"]), int(f["cap"]), int(f["join"]),
                            entry["segments"]))
    return records


def probe_graphics(tool, path):
    """The graphic run's records as painted paths: the segments since the last paint."""
    records, segments, last_paint = [], [], False
    for line in probe(tool, "graphics", path, "1").decode().splitlines():
        words = line.split()
        op = words[0]
        if op in ("shading", "pattern"):
            continue
        if op in ("fill", "eofill", "stroke"):
            fields = dict(w.split("=", 1) for w in words[1:])
            colour = int(fields["colour"], 16)
            if op == "stroke":
                records.append(("stroke", None, colour, float(fields["width"]), int(fields["cap"]),
                                int(fields["join"]), segments))
            else:
                records.append(("fill", op == "fill", colour, None, None, None, segments))
            last_paint = True
            continue
        if last_paint:
            segments, last_paint = [], False
        values = [float(v) for v in words[1:]]
        pts = list(zip(values[0::2], values[1::2]))
        current = next((p[-1] for k, p in reversed(segments) if p), None)
        if op == "m" or op == "l":
            segments.append((op, pts))
        elif op == "c":
            segments.append(("c", pts))
        elif op == "v":
            segments.append(("c", [current] + pts))
        elif op == "y":
            segments.append(("c", [pts[0], pts[1], pts[1]]))
        elif op == "re":
            x, y, w, h = values
            segments += [("m", [(x, y)]), ("l", [(x + w, y)]), ("l", [(x + w, y + h)]), ("l", [(x, y + h)]),
                         ("h", [])]
        elif op == "h":
            segments.append(("h", []))
        elif op == "n":
            segments = []
    return records


def close(p, q):
    return abs(p[0] - q[0]) <= TOLERANCE and abs(p[1] - q[1]) <= TOLERANCE


def compare(name, ours, theirs):
    if len(ours) != len(theirs):
        fail(f"{name}: {len(ours)} painted paths, mutool {len(theirs)}")
        return
    for i, (o, t) in enumerate(zip(ours, theirs)):
        if o[:3] != t[:3] and not (o[0] == t[0] and o[1] == t[1] and abs(o[2] - t[2]) <= 0x010101):
            fail(f"{name} #{i}: {o[:3]} against {t[:3]}")
        if o[0] == "stroke" and (abs(o[3] - t[3]) > TOLERANCE or o[4:6] != t[4:6]):
            fail(f"{name} #{i}: width, cap, join {o[3:6]} against {t[3:6]}")
        so = [(k, p) for k, p in o[6]]
        st = [(k, p) for k, p in t[6]]
        if len(so) != len(st) or any(a[0] != b[0] or len(a[1]) != len(b[1]) or
                                     not all(close(p, q) for p, q in zip(a[1], b[1])) for a, b in zip(so, st)):
            fail(f"{name} #{i}: segments {so} against {st}")


def without_closing_lines(segments):
    """Drops a line back to the figure's start just before its close."""
    out, start = [], None
    for kind, pts in segments:
        if kind == "m":
            start = pts[0]
        if kind == "h" and out and out[-1][0] == "l" and start and close(out[-1][1][0], start):
            out.pop()
        out.append((kind, pts))
    return out


def mutool_calls(path):
    """The fills, strokes and clips of mutool trace in order, points in device pixels (y down)."""
    out = []
    for element in ET.fromstring(run(["mutool", "trace", path]).stdout).iter():
        if element.tag not in ("fill_path", "stroke_path", "clip_path"):
            continue
        a, b, c, d, e, f = (float(v) for v in element.get("transform").split())

        def point(x, y):
            x, y = float(x), float(y)
            return (a * x + c * y + e, b * x + d * y + f)
        if element.tag == "stroke_path":
            kind = "stroke"
        else:
            even_odd = element.get("winding") not in ("nonzero", None)
            kind = ("fill" if element.tag == "fill_path" else "clip") + ("_eo" if even_odd else "_nz")
        out.append((kind, without_closing_lines(trace_segments(element, point))))
    return out


def probe_calls(tool, path):
    """The same from pdfprobe draw (saves, restores and blend modes left out)."""
    out = []
    for line in probe(tool, "draw", path, "1").decode().splitlines():
        words = line.split()
        if words[0] not in ("fill_nz", "fill_eo", "stroke", "clip_nz", "clip_eo"):
            continue
        segments, i = [], 1
        while i < len(words) and words[i] not in ("m", "l", "c", "h", "re"):
            i += 1
        while i < len(words):
            op = words[i]
            n = {"m": 2, "l": 2, "c": 6, "h": 0, "re": 4}[op]
            values = [float(v) for v in words[i + 1:i + 1 + n]]
            pts = list(zip(values[0::2], values[1::2]))
            if op == "re":
                x, y, w, h = values
                segments += [("m", [(x, y)]), ("l", [(x + w, y)]), ("l", [(x + w, y + h)]), ("l", [(x, y + h)]),
                             ("h", [])]
            else:
                segments.append((op, pts))
            i += 1 + n
        out.append((words[0], without_closing_lines(segments)))
    return out


def compare_calls(name, ours, theirs):
    kinds = ([k for k, _ in ours], [k for k, _ in theirs])
    if kinds[0] != kinds[1]:
        fail(f"{name} (draw): calls {kinds[0]} against {kinds[1]}")
        return
    for i, ((_, so), (_, st)) in enumerate(zip(ours, theirs)):
        near = lambda p, q: abs(p[0] - q[0]) <= 0.01 and abs(p[1] - q[1]) <= 0.01  # noqa: E731
        if len(so) != len(st) or any(a[0] != b[0] or len(a[1]) != len(b[1]) or
                                     not all(near(p, q) for p, q in zip(a[1], b[1])) for a, b in zip(so, st)):
            fail(f"{name} (draw) #{i}: segments {so} against {st}")


# Mean difference per channel allowed against pdftoppm -r 72: antialiased
# edges differ, and pdftoppm moves stroke edges onto whole pixels.
RASTER_MEAN = 2.0
PATTERN_RASTER_MEAN = 4.0


def read_ppm(path):
    data = open(path, "rb").read()
    magic, size, _, pixels = data.split(b"\n", 3)
    width, height = (int(v) for v in size.split())
    return width, height, pixels


def raster_mean(name, tool, path, folder, reference=None):
    """The mean difference per channel between page 1 of path on the raster
    device and pdftoppm -r 72 of reference (path itself by default); None
    after a failure on the sizes."""
    ours = os.path.join(folder, name + ".ppm")
    probe(tool, "raster", path, "1", ours)
    stem = os.path.join(folder, name + "_ref")
    run(["pdftoppm", "-r", "72", "-singlefile", reference or path, stem])
    a, b = read_ppm(ours), read_ppm(stem + ".ppm")
    if a[:2] != b[:2]:
        fail(f"{name} (raster): size {a[:2]} against {b[:2]}")
        return None
    return sum(abs(x - y) for x, y in zip(a[2], b[2])) / max(1, len(a[2]))


def compare_raster(name, tool, path, folder, allowed=RASTER_MEAN):
    mean = raster_mean(name, tool, path, folder)
    if mean is not None and mean > allowed:
        fail(f"{name} (raster): mean difference {mean:.3f} from pdftoppm")


def compare_pattern_records(name, tool, path, height):
    """The pattern records of a graphic run against mutool's tiles (upright
    patterns): cell size from the tile's view, the steps, the scales and
    the translation (mutool's transform holds the page's flip)."""
    tiles = {}
    for tile in ET.fromstring(run(["mutool", "trace", path]).stdout).iter("tile"):
        view = [float(v) for v in tile.get("view").split()]
        a, b, c, d, e, f = (float(v) for v in tile.get("transform").split())
        tiles[tile.get("id")] = [view[2] - view[0], view[3] - view[1], float(tile.get("xstep")),
                                 float(tile.get("ystep")), a, 0, 0, -d, e, height - f]
    records = []
    for line in probe(tool, "graphics", path, "1").decode().splitlines():
        words = line.split()
        if words[0] == "pattern":
            fields = dict(w.split("=", 1) for w in words[2:])
            records.append([float(v) for v in fields["cell"].split(",")] +
                           [float(v) for v in fields["matrix"].split(",")])
    theirs = list(tiles.values())
    if len(records) != len(theirs) or any(abs(x - y) > TOLERANCE for o, t in zip(records, theirs)
                                          for x, y in zip(o, t)):
        fail(f"{name} (pattern records): {records} against mutool's tiles {theirs}")


def mutool_clips(path, page):
    """For each fill_path and stroke_path of mutool's trace, the path clips
    open at that paint, each (rule, segments) in the kernel's space; None
    when a clip of another kind (text, an image mask, a stroke) is open."""
    page_element = ET.fromstring(run(["mutool", "trace", path, str(page)]).stdout).find("page")
    out, stack = [], []
    for element in page_element:
        tag = element.tag
        if tag == "pop_clip":
            if stack:
                stack.pop()
        elif tag.startswith("clip_"):
            if tag != "clip_path":
                stack.append(None)
                continue
            a, b, c, d, e, f = (float(v) for v in element.get("transform").split())

            def point(x, y):
                x, y = float(x), float(y)
                return (a * x + c * y + e, -(b * x + d * y + f))
            even_odd = element.get("winding") not in ("nonzero", None)
            stack.append(("evenodd" if even_odd else "nonzero", without_closing_lines(trace_segments(element, point))))
        elif tag == "fill_path":
            out.append(None if None in stack else list(stack))
        elif tag == "stroke_path":
            out.append(None if None in stack else list(stack))
    return out


def probe_clips(tool, path, page):
    """The clip of each painted path of pdfprobe paths as its clips in order,
    a path both filled and stroked giving two."""
    out, clips, current, paint = [], None, [], None

    def finish():
        if clips is not None:
            out.extend([list(clips)] * (2 if paint == 4 else 1))
    for line in probe(tool, "paths", path, str(page)).decode().splitlines():
        words = line.split()
        if words[0] == "path":
            finish()
            paint = int(dict(w.split("=", 1) for w in words[1:])["paint"])
            clips, current = [], []
            continue
        if words[0] != "clip":
            continue
        op, values = words[1], [float(v) for v in words[2:]]
        if op in ("nonzero", "evenodd"):
            clips.append((op, without_closing_lines(current)))
            current = []
        elif op == "re":
            x, y, w, h = values
            current += [("m", [(x, y)]), ("l", [(x + w, y)]), ("l", [(x + w, y + h)]), ("l", [(x, y + h)]),
                        ("h", [])]
        else:
            pts = list(zip(values[0::2], values[1::2]))
            if op == "v":
                last = next((p[-1] for k, p in reversed(current) if p), None)
                current.append(("c", [last] + pts))
            elif op == "y":
                current.append(("c", [pts[0], pts[1], pts[1]]))
            else:
                current.append((op, pts))
    finish()
    return out


def compare_clips(label, ours, theirs):
    if len(ours) != len(theirs):
        fail(f"{label} (clips): {len(ours)} painted paths, mutool {len(theirs)}")
        return 0
    compared = 0
    for i, (o, t) in enumerate(zip(ours, theirs)):
        if t is None:
            continue
        compared += 1
        if len(o) != len(t):
            fail(f"{label} (clips) #{i}: {len(o)} clips, mutool {len(t)}")
            continue
        for (rule_o, so), (rule_t, st) in zip(o, t):
            if rule_o != rule_t or len(so) != len(st) or any(
                    a[0] != b[0] or len(a[1]) != len(b[1]) or not all(close(p, q) for p, q in zip(a[1], b[1]))
                    for a, b in zip(so, st)):
                fail(f"{label} (clips) #{i}: {rule_o} {so} against {rule_t} {st}")
                break
    return compared


def mutool_events(path, page=1):
    """Paints, clips, layers and clip ends of mutool's trace in order. Of its
    groups, those with an opacity or a blend mode are layers on the device
    (the page's own group and plain transparency groups are not)."""
    out = []

    def walk(parent):
        for element in parent:
            tag = element.tag
            if tag == "group":
                if float(element.get("alpha", "1")) != 1 or element.get("blendmode", "Normal") != "Normal":
                    out.append("begin_layer")
                walk(element)
            elif tag in ("fill_path", "clip_path"):
                even_odd = element.get("winding") not in ("nonzero", None)
                out.append(("fill" if tag == "fill_path" else "clip") + ("_eo" if even_odd else "_nz"))
            elif tag == "stroke_path":
                out.append("stroke")
            elif tag == "pop_clip":
                out.append("pop_clip")
    walk(ET.fromstring(run(["mutool", "trace", path, str(page)]).stdout).find("page"))
    return out


def probe_events(tool, path, page=1):
    """The same from pdfprobe draw: a restore ends the clips made since its save."""
    out, stack = [], []
    for line in probe(tool, "draw", path, str(page)).decode().splitlines():
        word = line.split()[0]
        if word in ("fill_nz", "fill_eo", "stroke", "begin_layer"):
            out.append(word)
        elif word in ("clip_nz", "clip_eo"):
            out.append(word)
            stack.append("clip")
        elif word == "save":
            stack.append("save")
        elif word == "restore":
            while stack:
                top = stack.pop()
                if top == "save":
                    break
                out.append("pop_clip")
    out += ["pop_clip"] * stack.count("clip")
    return out


def compare_events(label, ours, theirs):
    if ours != theirs:
        fail(f"{label} (draw order): {ours} against mutool {theirs}")


def check_smoke(tool):
    """Clips of painted paths and the drawing order on the first pages of the smoke set."""
    compared = 0
    for source, page, label in smoke_pages():
        compared += compare_clips(label, probe_clips(tool, source, page), mutool_clips(source, page))
        compare_events(label, probe_events(tool, source, page), mutool_events(source, page))
    return compared


def main():
    tool = sys.argv[1]
    if not shutil.which("mutool"):
        fail("mutool is needed")
        return report()
    with tempfile.TemporaryDirectory() as folder:
        for name, (content, box, _) in FIXTURES.items():
            path = os.path.join(folder, name + ".pdf")
            with open(path, "wb") as out:
                out.write(fixture(content, box))
            theirs = mutool_paths(path)
            compare(name, probe_paths(tool, path), theirs)
            compare_calls(name, probe_calls(tool, path), mutool_calls(path))
            compare_clips(name, probe_clips(tool, path, 1), mutool_clips(path, 1))
            compare_events(name, probe_events(tool, path), mutool_events(path))
            compare_raster(name, tool, path, folder)
            if name not in GRAPHIC_SKIP:
                # Graphic runs keep line widths as the content gives them.
                untransformed = [t[:3] + ((t[3] / t[7]) if t[0] == "stroke" else None,) + t[4:7] for t in theirs]
                compare(name + " (graphics)", probe_graphics(tool, path), untransformed)
        for name, (content, box, entries, cell) in PATTERN_FIXTURES.items():
            path = os.path.join(folder, name + ".pdf")
            with open(path, "wb") as out:
                out.write(pattern_fixture(content, box, entries, cell))
            compare_raster(name, tool, path, folder, PATTERN_RASTER_MEAN)
            compare_pattern_records(name, tool, path, float(box.split()[3]))
        # sh of the graphic run: one shading record per fill_shade (types
        # 2 to 4; function-based shadings and shading patterns are not recorded).
        for name, data in shading_fixtures.shading_cases().items():
            if name == "function_based" or "pattern" in name:
                continue
            path = os.path.join(folder, name + ".pdf")
            with open(path, "wb") as out:
                out.write(data)
            theirs = len(list(ET.fromstring(run(["mutool", "trace", path]).stdout).iter("fill_shade")))
            ours = [line for line in probe(tool, "graphics", path, "1").decode().splitlines()
                    if line.startswith("shading ")]
            if len(ours) != theirs:
                fail(f"{name} (graphics): {len(ours)} shading records, mutool {theirs}")
        # Forms (their BBox clips) and transparency groups (layers); soft
        # masks are a clip in mutool's trace and a layer on the device.
        for name, data in shading_fixtures.form_cases().items():
            if "soft_mask" in name:
                continue
            path = os.path.join(folder, name + ".pdf")
            with open(path, "wb") as out:
                out.write(data)
            compare_events(name, probe_events(tool, path), mutool_events(path))
        check_smoke(tool)
    return report()


if __name__ == "__main__":
    sys.exit(main())
