#!/usr/bin/env python3
"""Checks the glyph layout of text runs against mutool and pdftoppm:
- pdfprobe chars: every glyph's origin against mutool trace's glyph
  positions (within 0.5 pt; the kernel's device y runs up from the top of the
  page, so its y is mutool's negated), and for horizontal glyphs against the
  character quads of mutool draw -F stext: the origin on the quad's start
  and the middle of the glyph's box inside the quad;
- pdfprobe runs: the text and font of every glyph against the spans of
  mutool trace's fill_text elements;
- pdfprobe raster against pdftoppm -r 72: pixel by pixel on the fixtures with
  embedded fonts, and by the ink of 8 x 8 pixel blocks on the smoke set, whose
  10-point glyphs pdftoppm places on whole pixels.
Fixtures: text written by cairo (TrueType, Type 1/CFF and CJK faces), pages
written by hand that use the positioning and spacing operators, vertical CJK
text, and page 1 of each file of the smoke set (Type 1 fonts).

usage: check_text.py PDFPROBE"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_paths import compare_raster, read_ppm  # noqa: E402
from check_pdfprobe import SMOKE, SMOKE_DIR, fail, probe, report, run  # noqa: E402

TOLERANCE = 0.5

CAIRO_SCRIPT = r'''
import math, sys, cairo
path, face, text, size = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
surface = cairo.PDFSurface(path, 300, 200)
ctx = cairo.Context(surface)
ctx.select_font_face(face)
ctx.set_font_size(size)
ctx.move_to(20, 50)
ctx.show_text(text)
ctx.set_source_rgb(0.8, 0.1, 0.1)
ctx.set_font_size(size * 0.7)
ctx.move_to(30, 150)
ctx.show_text(text)
ctx.save()
ctx.translate(150, 100)
ctx.rotate(-math.pi / 8)
ctx.scale(1.4, 0.8)
ctx.set_source_rgb(0, 0, 0.6)
ctx.move_to(0, 0)
ctx.show_text(text)
ctx.restore()
surface.finish()
'''

# name: (face, text, size)
CAIRO_FIXTURES = {
    "truetype": ("DejaVu Sans", "Glyph layout: AVAWAY fi 123", 16),
    "serif": ("Nimbus Roman", "Quoted \u201ctext\u201d, caf\u00e9 and more", 15),
    "cjk": ("WenQuanYi Zen Hei", "\u4f60\u597d\uff0c\u4e16\u754c ABC", 18),
}

# Pages with the standard fonts and the text operators: name: content.
OPERATOR_FIXTURES = {
    "spacing": b"BT /F1 12 Tf 20 150 Td (Plain text) Tj 2 Tc (spaced) Tj 0 Tc 5 Tw (word spaced out) Tj ET",
    "lines": b"BT /F2 10 Tf 14 TL 20 170 Td (first) Tj T* (second) Tj (third) ' 3 1 (fourth) \" "
             b"0 -20 TD (fifth) Tj T* (sixth) Tj ET",
    "arrays": b"BT /F1 11 Tf 20 100 Td [(A) 120 (V) -500 (W) 80 (ay)] TJ [(x)] TJ [-300 (y) 200 200 (z)] TJ ET",
    "matrices": b"q 1.5 0 0 1.5 10 10 cm BT /F1 9 Tf 0.9 0.3 -0.3 0.9 20 30 Tm (turned by Tm) Tj ET Q "
                b"BT /F2 12 Tf 3 Ts 20 60 Td (risen) Tj -3 Ts 60 Tz (narrow) Tj ET",
    "states": b"BT /F1 12 Tf 20 150 Td q 2 0 0 2 0 0 cm Q (kept) Tj ET 0 0 1 rg BT /F2 14 Tf 20 120 Td "
              b"(blue) Tj ET BT 20 90 Td /F1 8 Tf 50 Tz (carried) Tj ET BT 20 70 Td /F1 8 Tf (scale) Tj ET",
}


def cairo_fixture(work, name, face, text, size):
    path = os.path.join(work, name + ".pdf")
    done = subprocess.run(["/usr/bin/python3", "-c", CAIRO_SCRIPT, path, face, text, str(size)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"cairo fixture {name}: {done.stderr.strip()}")
        return None
    return path


def one_page(work, name, content, fonts, extra):
    """A 300 x 200 page showing content with the fonts (a dictionary body) and further objects from 5 on."""
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
           b" /Resources << /Font << " + fonts + b" >> >> >>",
        4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    }
    objs.update(extra)
    path = os.path.join(work, name + ".pdf")
    with open(path, "wb") as f:
        f.write(pdf_fixtures.write(objs))
    return path


def operator_fixture(work, name, content):
    return one_page(work, name, content, b"/F1 5 0 R /F2 6 0 R", {
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        6: b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
    })


def probe_chars(tool, path):
    """(unicode, x, y, box, vertical) per glyph, y turned to mutool's."""
    chars = []
    for line in probe(tool, "chars", path, "1").decode().splitlines():
        m = re.match(r"char U\+([0-9A-F]+) origin (\S+) (\S+) box (\S+) (\S+) (\S+) (\S+) vertical=(\d)", line)
        if m:
            x0, y1, x1, y0 = (float(v) for v in m.group(4, 5, 6, 7))
            chars.append((int(m.group(1), 16), float(m.group(2)), -float(m.group(3)), (x0, -y1, x1, -y0),
                          m.group(8) == "1"))
    return chars


def probe_runs(tool, path, chars):
    """(unicode, base font) per glyph (chars: probe_chars of the file), in run order, and the runs' text."""
    glyph_fonts, texts = [], []
    lines = probe(tool, "runs", path, "1").decode().splitlines()
    fonts = []
    for line in lines:
        m = re.match(r"run font=.* base=(\S*) .* glyphs=(\d+)", line)
        if m:
            fonts += [m.group(1)] * int(m.group(2))
        elif line.startswith("  text "):
            texts.append(line[7:])
    for (code, *_), font in zip(chars, fonts):
        glyph_fonts.append((code, font))
    return glyph_fonts, texts


def trace_glyphs(path):
    """(unicode, x, y, font) of every fill_text glyph of mutool trace."""
    out = run(["mutool", "trace", path, "1"]).stdout.decode("utf-8", "replace")
    glyphs, last = [], None
    for fill in ET.fromstring(out).iter():
        if fill.tag not in ("fill_text", "stroke_text", "clip_text", "clip_stroke_text", "ignore_text"):
            continue
        a, b, c, d, e, f = (float(v) for v in fill.get("transform").split())
        for span in fill.iter("span"):
            for g in span.iter("g"):
                text = g.get("unicode", "")
                code = ord(text) if len(text) == 1 else -1
                x, y = float(g.get("x")), float(g.get("y"))
                # A glyph of several characters (a ligature) comes once per
                # character, at the same place.
                if g.get("glyph") is None and last == (x, y):
                    continue
                last = (x, y)
                glyphs.append((code, a * x + c * y + e, b * x + d * y + f, span.get("font")))
    return glyphs


def stext_chars(path):
    """(unicode, origin x, origin y, quad x range, line direction) of mutool's structured text."""
    out = run(["mutool", "draw", "-F", "stext", "-o", "-", path, "1"]).stdout.decode("utf-8", "replace")
    chars = []
    for line in ET.fromstring(out).iter("line"):
        horizontal = line.get("wmode") == "0" and line.get("dir") == "1 0"
        for c in line.iter("char"):
            quad = [float(v) for v in c.get("quad").split()]
            text = c.get("c", "")
            chars.append((ord(text) if len(text) == 1 else -1, float(c.get("x")), float(c.get("y")),
                          (min(quad[0::2]), max(quad[0::2])), horizontal))
    return chars


def near(a, b):
    return abs(a - b) <= TOLERANCE


def check_chars(name, ours, trace):
    if len(ours) != len(trace):
        fail(f"{name}: {len(ours)} glyphs, mutool trace {len(trace)}")
        return
    for i, ((code, x, y, _, _), (tcode, tx, ty, _)) in enumerate(zip(ours, trace)):
        if not (near(x, tx) and near(y, ty)):
            fail(f"{name} glyph {i} U+{code:04X}: origin ({x:.3f}, {y:.3f}), mutool ({tx:.3f}, {ty:.3f})")
            return


def check_quads(name, ours, stext):
    """Horizontal glyphs of mutool's lines, matched by position in content order."""
    pending = list(ours)
    for code, sx, sy, (qx0, qx1), horizontal in stext:
        # Spaces, and the later characters of a ligature (no width), have no glyph of their own.
        if not horizontal or code in (-1, 32) or qx1 - qx0 <= 0.001:
            continue
        match = next((c for c in pending if near(c[1], sx) and near(c[2], sy)), None)
        if match is None:
            fail(f"{name}: no glyph at mutool's character U+{code:04X} ({sx:.3f}, {sy:.3f})")
            return
        pending.remove(match)
        box = match[3]
        middle = (box[0] + box[2]) / 2
        if box[0] != box[2] and qx1 - qx0 > TOLERANCE and not (qx0 - TOLERANCE <= middle <= qx1 + TOLERANCE):
            fail(f"{name}: glyph U+{code:04X} box {box} outside mutool's quad {qx0:.3f}..{qx1:.3f}")
            return


def check_runs(name, glyph_fonts, trace):
    if len(glyph_fonts) != len(trace):
        fail(f"{name} (runs): {len(glyph_fonts)} glyphs, mutool trace {len(trace)}")
        return
    for i, ((code, font), (tcode, _, _, tfont)) in enumerate(zip(glyph_fonts, trace)):
        if font != tfont:
            fail(f"{name} (runs) glyph {i}: font {font}, mutool {tfont}")
            return
        if tcode > 0 and code > 0 and code != tcode:
            fail(f"{name} (runs) glyph {i}: U+{code:04X}, mutool U+{tcode:04X}")
            return


# Mean difference of the 8 x 8 blocks' mean grey allowed on the smoke set.
BLOCK_MEAN = 3.0


def block_means(width, height, pixels):
    """Mean green level of each whole 8 x 8 block, row by row."""
    green = pixels[1::3]
    columns = width // 8
    means = []
    for by in range(height // 8):
        sums = [0] * columns
        for y in range(by * 8, by * 8 + 8):
            row = green[y * width:y * width + columns * 8]
            for bx in range(columns):
                sums[bx] += sum(row[bx * 8:bx * 8 + 8])
        means += [v / 64 for v in sums]
    return means


def compare_blocks(name, tool, path, folder):
    ours = os.path.join(folder, name + ".ppm")
    probe(tool, "raster", path, "1", ours)
    stem = os.path.join(folder, name + "_ref")
    run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", path, stem])
    a, b = read_ppm(ours), read_ppm(stem + ".ppm")
    if a[:2] != b[:2]:
        fail(f"{name} (raster): size {a[:2]} against {b[:2]}")
        return
    ma, mb = block_means(*a), block_means(*b)
    mean = sum(abs(x - y) for x, y in zip(ma, mb)) / max(1, len(ma))
    if mean > BLOCK_MEAN:
        fail(f"{name} (raster): blocks differ by {mean:.3f} on average from pdftoppm")


def vertical_fixture(work):
    """Vertical CJK text through a predefined CMap, without a program."""
    text = "\u4e2d\u6587\u7ad6\u6392".encode("utf-16-be").hex().encode()
    stream = b"BT /F1 24 Tf 100 180 Td <" + text + b"> Tj 2 Tc 60 -20 Td <" + text + b"> Tj ET"
    return one_page(work, "vertical", stream, b"/F1 5 0 R", {
        5: b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-V"
           b" /DescendantFonts [6 0 R] >>",
        6: b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo"
           b" << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor 7 0 R /DW 1000 >>",
        7: b"<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [0 -200 1000 900]"
           b" /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
    })


def check_file(tool, name, path):
    ours = probe_chars(tool, path)
    trace = trace_glyphs(path)
    check_chars(name, ours, trace)
    check_quads(name, ours, stext_chars(path))
    glyph_fonts, _ = probe_runs(tool, path, ours)
    check_runs(name, glyph_fonts, trace)


def main():
    tool = sys.argv[1]
    for needed in ("mutool", "pdftoppm"):
        if not shutil.which(needed):
            fail(f"{needed} is needed")
            return report()
    with tempfile.TemporaryDirectory() as work:
        for name, (face, text, size) in CAIRO_FIXTURES.items():
            path = cairo_fixture(work, name, face, text, size)
            if path is None:
                continue
            check_file(tool, name, path)
            compare_raster(name, tool, path, work)
        for name, content in OPERATOR_FIXTURES.items():
            check_file(tool, name, operator_fixture(work, name, content))
        check_file(tool, "vertical", vertical_fixture(work))
        for name in SMOKE:
            path = os.path.join(SMOKE_DIR, name)
            if not os.path.exists(path):
                fail(f"{path} missing")
                continue
            check_file(tool, os.path.basename(name), path)
            compare_blocks(os.path.basename(name), tool, path, work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
