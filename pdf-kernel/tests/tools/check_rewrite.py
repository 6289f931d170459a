#!/usr/bin/env python3
"""Checks page contents re-emitted in the rewrite mode (pdfprobe rewrite), on
fixtures (CJK text among them) and on the smoke set: each page's new content is put back into the
page with pikepdf; the file passes qpdf --check, every page parses with
pikepdf.parse_content_stream to the same operators as the original (a Tj
becomes a TJ; empty show-text operators may go), and pdftoppm -r 72 renders
every page like the original.

usage: check_rewrite.py PDFPROBE"""
import os
import subprocess
import sys
import tempfile

import numpy
import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_fonts import cjk_fixtures, predefined_cmap_fixtures  # noqa: E402
from check_pdfprobe import SMOKE, SMOKE_DIR, fail, probe, report, run  # noqa: E402

# A rendered page may differ from the original's only where anti-aliasing
# does: at most this share of pixels, by any amount.
DIFFERING_SHARE = 0.001

GRAY_8x2 = bytes([0, 255, 0x45, 0x49, 10, 0x45, 0x49, 128, 64, 32, 0x20, 0x45, 0x49, 0x0A, 200, 100])

FONTS = (b"/Font << /F1 10 0 R /F2 11 0 R >> "
         b"/Properties << /MC0 << /Title (x) /Open true /Parent null >> >> "
         b"/ExtGState << /A#20B << /CA 0.5 /ca 0.5 >> >>")

# name: page content
FIXTURES = {
    "text": b"BT /F1 10.5 Tf 20 60 Td (Size 10.5 \\(a\\) \\\\ \\351t\\351) Tj 0 -14 Td "
            b"[(Kern) -120 (ed) 250.5 (text)] TJ 1.5 Tc 2 Tw (spaced words) ' ET",
    "fonts_switched": b"BT /F1 12 Tf 20 70 Td (one) Tj /F2 7.25 Tf (two) Tj /F1 9 Tf 0 -20 Td "
                      b"[(three)] TJ [-500] TJ (four) Tj 1 2 (five) \" ET",
    "missing_font": b"BT /F1 12 Tf 20 70 Td (kept) Tj /F9 12 Tf (lost font) Tj ET",
    "empty_text": b"BT /F1 12 Tf 20 70 Td () Tj [] TJ (after) Tj ET",
    "graphics": b"q 0.2 0.4 0.6 rg 1 0 0 RG 2.5 w [3.5 1.5] 0.75 d 10 10 80 40 re B Q "
                b"q /A#20B gs 0 0 1 rg 100 10 40 40 re f Q "
                b"/OC /MC0 BDC 0.5 g 150 10 30 30 re f EMC "
                b"/Span << /ActualText (a) /Lang (en) >> BDC EMC",
    "inline_images": b"q 40 0 0 20 10 10 cm BI /W 8 /H 2 /BPC 8 /CS /G ID "
                     + GRAY_8x2 + b"\nEI Q "
                     b"q 40 0 0 20 60 10 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID "
                     b"ff0000 00ff00 0000ff ffff00>\nEI Q "
                     b"q 1 0 0 rg 40 0 0 20 110 10 cm BI /IM true /W 8 /H 2 /D [1 0] ID \xa5\x5a\nEI Q "
                     b"q 40 0 0 20 160 10 cm BI /W 2 /H 1 /BPC 8 /CS /G /F /Fl ID "
                     + __import__("zlib").compress(b"\x00\xff") + b"\nEI Q",
}


def fixture_pdf(content):
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << " + FONTS + b" >> >>",
        4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        10: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        11: b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    }
    return pdf_fixtures.write(objs)


def operators(page):
    """The operator names of a page's content, Tj as TJ, empty show-text gone."""
    names = []
    for operands, op in pikepdf.parse_content_stream(page):
        name = str(op)
        if name in ("Tj", "TJ"):
            strings = operands[0] if name == "TJ" else [operands[0]]
            if len(operands) == 1 and not any(len(bytes(s)) if isinstance(s, pikepdf.String) else True
                                              for s in strings):
                continue
            name = "TJ"
        names.append(name)
    return names


def read_ppm(path):
    data = open(path, "rb").read()
    magic, size, _, pixels = data.split(b"\n", 3)
    width, height = (int(v) for v in size.split())
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(height, width, 3)


def render(path, stem):
    run(["pdftoppm", "-r", "72", path, stem])
    folder, base = os.path.split(stem)
    pages = sorted((f for f in os.listdir(folder) if f.startswith(base + "-") and f.endswith(".ppm")),
                   key=lambda f: int(f[len(base) + 1:-4]))
    return [os.path.join(folder, f) for f in pages]


def check_file(tool, path, label, work):
    prefix = os.path.join(work, "content")
    probe(tool, "rewrite", path, "0", prefix)
    rewritten = os.path.join(work, "rewritten.pdf")
    with pikepdf.open(path) as pdf:
        for i, page in enumerate(pdf.pages):
            page.obj.Contents = pdf.make_stream(open(f"{prefix}.{i + 1}", "rb").read())
        pdf.save(rewritten)
    before = run(["qpdf", "--check", path]).returncode
    after = run(["qpdf", "--check", rewritten])
    if after.returncode != 0 and after.returncode != before:
        fail(f"{label}: qpdf --check {after.returncode}: {after.stdout.decode(errors='replace')[-300:]}")
    with pikepdf.open(path) as original, pikepdf.open(rewritten) as new:
        for i, (a, b) in enumerate(zip(original.pages, new.pages)):
            try:
                ours = operators(b)
            except pikepdf.PdfError as error:
                fail(f"{label} page {i + 1}: does not parse: {error}")
                continue
            theirs = operators(a)
            if ours != theirs:
                at = next((k for k, (x, y) in enumerate(zip(ours, theirs)) if x != y), min(len(ours), len(theirs)))
                fail(f"{label} page {i + 1}: operators differ at {at}: {ours[at:at + 5]} against {theirs[at:at + 5]}")
    pages_a = render(path, os.path.join(work, "a"))
    pages_b = render(rewritten, os.path.join(work, "b"))
    if len(pages_a) != len(pages_b) or not pages_a:
        fail(f"{label}: {len(pages_b)} pages rendered against {len(pages_a)}")
    for i, (a, b) in enumerate(zip(pages_a, pages_b)):
        x, y = read_ppm(a), read_ppm(b)
        if x.shape != y.shape:
            fail(f"{label} page {i + 1}: size {y.shape} against {x.shape}")
            continue
        share = numpy.count_nonzero(numpy.any(x != y, axis=2)) / (x.shape[0] * x.shape[1])
        if share > DIFFERING_SHARE:
            fail(f"{label} page {i + 1}: {share:.4%} of pixels differ")
    for f in os.listdir(work):
        os.remove(os.path.join(work, f))


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as top:
        work = os.path.join(top, "work")
        os.mkdir(work)
        for name, content in FIXTURES.items():
            path = os.path.join(top, name + ".pdf")
            with open(path, "wb") as f:
                f.write(fixture_pdf(content))
            check_file(tool, path, name, work)
        # CJK text: an embedded TrueType subset, and GBK and UCS-2 codes of
        # fonts without a program.
        for path in cjk_fixtures(top) + predefined_cmap_fixtures(top):
            check_file(tool, path, os.path.basename(path), work)
        for name in SMOKE:
            source = os.path.join(SMOKE_DIR, name)
            if not os.path.exists(source):
                fail(f"smoke file {source} missing (texlive-latex-base-doc)")
                continue
            check_file(tool, source, name, work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
