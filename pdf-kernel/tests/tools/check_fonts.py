#!/usr/bin/env python3
"""Checks pdfprobe fonts against pdffonts: every font of the smoke set and of
CJK fixtures written by cairo with the same base name, type, embedded, subset
and ToUnicode flags and object number.

usage: check_fonts.py PDFPROBE"""
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_pdfprobe import SMOKE, SMOKE_DIR, fail, report, run  # noqa: E402


def normal_type(name):
    name = name.replace(" (OT)", "")
    return name[:-1] if name.endswith("0C") or name.endswith("1C") else name


def pdffonts_rows(path):
    lines = subprocess.run(["pdffonts", path], capture_output=True, text=True, check=True).stdout.splitlines()
    dashes = lines[1].split(" ")
    rows = set()
    for line in lines[2:]:
        fields, at = [], 0
        for dash in dashes:
            fields.append(line[at:at + len(dash)].strip())
            at += len(dash) + 1
        name, kind, _, emb, sub, uni, obj = fields[:7]
        number, generation = line[at - len(dashes[-1]) - 1:].split()[-2:]
        rows.add((name, normal_type(kind), emb, sub, uni, f"{number} {generation}"))
    return rows


def probe_rows(tool, path):
    r = run([tool, "fonts", path])
    if r.returncode != 0:
        fail(f"pdfprobe fonts {path}: status {r.returncode}")
        return set()
    rows = set()
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        _, _, name, kind, emb, sub, uni, obj = line.split("\t")
        rows.add((name, kind, emb, sub, uni, obj))
    return rows


TRACE_GLYPH = re.compile(r'<g unicode="([^"]*)" glyph="([^"]*)" x="[^"]*" y="[^"]*" adv="([^"]*)"')


def check_glyphs(tool, path, page):
    """pdfprobe glyphs against the glyphs mutool trace shows: Unicode where
    mutool has one, advances within 0.001 of the size."""
    trace = subprocess.run(["mutool", "trace", path, str(page)], capture_output=True).stdout.decode("utf-8", "replace")
    want = [(html.unescape(u), float(a)) for u, g, a in TRACE_GLYPH.findall(trace)]
    r = run([tool, "glyphs", path, str(page)])
    got = []
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split("\t")
        text = "".join(chr(int(v, 16)) for v in fields[1].split())
        got.append((text, float(fields[3])))
    label = f"{os.path.basename(path)} page {page}"
    # mutool shows the first Unicode value of a ligature.
    flat = [(text[:1], adv) for text, adv in got]
    if len(flat) != len(want):
        fail(f"{label}: {len(flat)} glyphs, mutool {len(want)}")
        return
    for i, ((text, adv), (wtext, wadv)) in enumerate(zip(flat, want)):
        if wtext != "\ufffd" and text != wtext:
            fail(f"{label} glyph {i}: {text!r}, mutool {wtext!r}")
            return
        if abs(adv - wadv) > 0.001 + 1e-9:
            fail(f"{label} glyph {i}: advance {adv}, mutool {wadv}")
            return


def cjk_fixtures(work):
    """Horizontal and vertical text in an embedded CJK subset, written by cairo."""
    path = os.path.join(work, "cjk.pdf")
    error = pdf_fixtures.cairo_text(path, "你好，世界 ABC")
    if error is not None:
        fail(f"cairo fixture: {error}")
        return []
    return [path]


def predefined_cmap_fixtures(work):
    """Fonts without a program that name predefined GB1 CMaps."""
    paths = []
    for name, encoding, text in (("gbk", b"GBK-EUC-H", "你好世界".encode("gbk")),
                                 ("ucs2", b"UniGB-UCS2-H", "中文字体".encode("utf-16-be"))):
        hexed = text.hex().encode()
        stream = b"BT /F1 24 Tf 50 100 Td <" + hexed + b"> Tj ET"
        objs = {
            1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
               b" /Resources << /Font << /F1 5 0 R >> >> >>",
            4: b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
            5: b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /" + encoding +
               b" /DescendantFonts [6 0 R] >>",
            6: b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo"
               b" << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor 7 0 R /DW 1000 >>",
            7: b"<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [0 -200 1000 900]"
               b" /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>",
        }
        path = os.path.join(work, name + ".pdf")
        with open(path, "wb") as f:
            f.write(pdf_fixtures.write(objs))
        paths.append(path)
    return paths


def check_text(tool, path):
    """The decoded text of page 1 equals pdftotext's, spaces aside."""
    want = subprocess.run(["pdftotext", "-q", path, "-"], capture_output=True).stdout.decode("utf-8", "replace")
    r = run([tool, "glyphs", path, "1"])
    got = "".join(chr(int(v, 16)) for line in r.stdout.decode().splitlines() for v in line.split("\t")[1].split())
    want, got = "".join(want.split()), "".join(got.split())
    if want != got:
        fail(f"{os.path.basename(path)}: text {got!r}, pdftotext {want!r}")


def main():
    tool = sys.argv[1]
    if not shutil.which("pdffonts"):
        fail("pdffonts is needed (poppler-utils)")
        return report()
    with tempfile.TemporaryDirectory() as work:
        cjk = cjk_fixtures(work)
        predefined = predefined_cmap_fixtures(work)
        for path in cjk + predefined:
            check_text(tool, path)
        paths = [os.path.join(SMOKE_DIR, name) for name in SMOKE] + cjk + predefined
        for path in paths:
            if not os.path.exists(path):
                fail(f"{path} missing")
                continue
            want, got = pdffonts_rows(path), probe_rows(tool, path)
            if want != got:
                fail(f"{os.path.basename(path)}: pdffonts has {sorted(want - got)}, pdfprobe {sorted(got - want)}")
            check_glyphs(tool, path, 1)
    return report()


if __name__ == "__main__":
    sys.exit(main())
