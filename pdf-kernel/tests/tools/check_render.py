#!/usr/bin/env python3
"""Draws pages through the processing document (pdfprobe render, 72 dpi, PNG)
and compares them with pdftoppm -r 72 -png: the mean difference per channel
stays under the allowance of the fixture's class. Where mutool draw -r 72
agrees with pdftoppm within that allowance, the page is held to mutool's
drawing as well. Fixtures: paths, text, images with every mask kind, every
colour-space family, pages turned by Rotate, shadings, forms with groups, soft masks and blend modes,
tiling patterns, Type 3 fonts, and the first pages of the smoke set.

With --gdi BITS [--top-down] the pages are drawn through the GDI device on a
memory DC of a DIB section of that many bits (24 or 32) instead, and each is
also held to the raster device's drawing of the same page within the class's
allowance.

usage: check_render.py PDFPROBE [-v] [--gdi BITS [--top-down]]"""
import os
import shutil
import sys
import tempfile

import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_colors  # noqa: E402
import check_images  # noqa: E402
import check_paths  # noqa: E402
import check_text  # noqa: E402
import pdf_fixtures  # noqa: E402
import shading_fixtures  # noqa: E402
import type3_fixtures  # noqa: E402
from check_filters import stream_object  # noqa: E402
from check_pdfprobe import SMOKE, SMOKE_DIR, fail, report, run  # noqa: E402

# Allowed mean difference per channel, by class: antialiased edges (paths,
# forms, groups, colours); pdftoppm's smooth shadings against strips and
# rings; tiling cells pdftoppm places a pixel off; glyphs of two rasterisers
# (text and whole documents). Images take check_images' allowances (reduced
# JPEGs: pdftoppm's averaging leans half a sample to the top left).
ALLOWED = {"paths": 2.0, "colours": 2.0, "forms": 2.0, "type3": 2.0, "shadings": 3.0, "tiling": 4.0,
           "text": 4.0, "smoke": 4.0}
ALLOWED.update({"image_" + name: mean for name, mean in check_images.RASTER_MEAN.items()})
# Pages of hinted Type 1 text, where pdftoppm and mutool themselves differ by
# more than the class allows, are held to a quarter above that difference.
DISAGREEMENT_FACTOR = 1.25
SMOKE_PAGES = 2

VERBOSE = "-v" in sys.argv
GDI_BITS = sys.argv[sys.argv.index("--gdi") + 1] if "--gdi" in sys.argv else None
TOP_DOWN = "--top-down" in sys.argv
# The GDI device fills shading strips aliased, each with its one-pixel
# outline in the strip's colour, as GDI fills do.
if GDI_BITS:
    ALLOWED["shadings"] = 3.5


def load(path):
    return numpy.asarray(Image.open(path).convert("RGB"), dtype=numpy.int16)


def mean_difference(a, b):
    if a.shape != b.shape:
        return None
    return float(numpy.abs(a - b).mean())


def drawn(tool, folder, label, path, page, gdi=None):
    out = os.path.join(folder, f"{label}-{page}{'-gdi' if gdi else ''}.png")
    extra = ["--gdi", "--bits", gdi] + (["--top-down"] if TOP_DOWN else []) if gdi else []
    r = run([tool, "render", path, str(page), "-r", "72", "-o", out] + extra)
    if r.returncode != 0 or not os.path.exists(out):
        fail(f"{label} page {page}: pdfprobe render failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
        return None
    return load(out)


def pdftoppm(folder, label, path, page):
    stem = os.path.join(folder, f"{label}-{page}-poppler")
    # The visible box, as the kernel draws pages.
    run(["pdftoppm", "-r", "72", "-png", "-cropbox", "-f", str(page), "-l", str(page), "-singlefile", path, stem])
    return load(stem + ".png") if os.path.exists(stem + ".png") else None


def mutool(folder, label, path, page):
    out = os.path.join(folder, f"{label}-{page}-mupdf.png")
    run(["mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out, path, str(page)])
    return load(out) if os.path.exists(out) else None


def compare(tool, folder, label, path, kind, page=1):
    allowed = ALLOWED[kind]
    ours = drawn(tool, folder, label, path, page, GDI_BITS)
    if GDI_BITS and ours is not None:
        raster = drawn(tool, folder, label, path, page)
        versus_raster = mean_difference(ours, raster) if raster is not None else None
        if versus_raster is None or versus_raster > allowed:
            fail(f"{label} page {page}: the GDI device differs from the raster device by {versus_raster} "
                 f"(allowed {allowed})")
    reference = pdftoppm(folder, label, path, page)
    if ours is None or reference is None:
        if reference is None:
            fail(f"{label} page {page}: pdftoppm drew nothing")
        return
    mean = mean_difference(ours, reference)
    if mean is None:
        fail(f"{label} page {page}: size {ours.shape[1]}x{ours.shape[0]} against pdftoppm's "
             f"{reference.shape[1]}x{reference.shape[0]}")
        return
    other = mutool(folder, label, path, page)
    agree = mean_difference(other, reference) if other is not None else None
    if kind == "smoke" and agree is not None:
        allowed = max(allowed, DISAGREEMENT_FACTOR * agree)
    versus_mupdf = mean_difference(ours, other) if agree is not None and agree <= allowed else None
    if VERBOSE:
        extra = f", mutool {versus_mupdf:.3f}" if versus_mupdf is not None else ""
        print(f"{label} page {page} ({kind}): pdftoppm {mean:.3f}{extra}")
    if mean > allowed:
        fail(f"{label} page {page}: mean difference {mean:.3f} from pdftoppm (allowed {allowed})")
    if versus_mupdf is not None and versus_mupdf > allowed:
        fail(f"{label} page {page}: mean difference {versus_mupdf:.3f} from mutool draw (allowed {allowed})")


def write(folder, name, data):
    path = os.path.join(folder, name + ".pdf")
    with open(path, "wb") as out:
        out.write(data)
    return path


# The families check_colors draws, with DeviceCMYK and Lab.
SPACES = check_colors.SPACES + [
    ("cmyk", b"/DeviceCMYK", [0.1, 0.5, 0.2, 0.1]),
    ("lab", b"[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]", [50, 20, -30]),
]


def colour_page(folder):
    """One filled square in each colour-space family."""
    objs = pdf_fixtures.objects_of(pages=1)
    names = b" ".join(b"/CS%d %d 0 R" % (i, 40 + i) for i in range(len(SPACES)))
    objs[3] = objs[3].replace(b"/Resources << ", b"/Resources << /ColorSpace << %s >> " % names)
    content = b""
    for i, (_, _, components) in enumerate(SPACES):
        values = b" ".join(b"%g" % c for c in components)
        content += b"/CS%d cs %s scn %d %d 40 40 re f\n" % (i, values, 20 + 60 * (i % 9), 700 - 60 * (i // 9))
    objs[4] = stream_object(b"", content)
    objs[30] = stream_object(b"/N 3", open(check_colors.SRGB, "rb").read())
    objs[31] = b"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.2 0.4 0.6] /N 1 >>"
    objs[32] = stream_object(b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", b"{ 2 copy add 2 div }")
    for i, (_, value, _) in enumerate(SPACES):
        objs[40 + i] = value
    return write(folder, "colours", pdf_fixtures.write(objs))


def rotated_page(folder, rotation):
    """A page with a CropBox off the origin, turned by Rotate."""
    content = b"1 0 0 rg 20 10 50 30 re f 0 0 1 RG 3 w 100 20 m 180 90 l S 0 g 150 60 10 10 re f"
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [10 5 190 95] /Rotate %d "
               b"/Contents 4 0 R >>" % rotation,
            4: stream_object(b"", content)}
    return write(folder, f"rotate_{rotation}", pdf_fixtures.write(objs))


def page_count(path):
    r = run(["pdfinfo", path])
    for line in r.stdout.decode(errors="replace").splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 1


def main():
    tool = sys.argv[1]
    for needed in ("pdftoppm", "mutool", "pdfinfo"):
        if not shutil.which(needed):
            fail(f"{needed} is needed")
            return report()
    with tempfile.TemporaryDirectory() as folder:
        for name, (content, box, _) in check_paths.FIXTURES.items():
            compare(tool, folder, "path_" + name, write(folder, "path_" + name, check_paths.fixture(content, box)),
                    "paths")
        for name, (face, text, size) in check_text.CAIRO_FIXTURES.items():
            path = check_text.cairo_fixture(folder, "text_" + name, face, text, size)
            if path is not None:
                compare(tool, folder, "text_" + name, path, "text")
        for name, content in check_text.OPERATOR_FIXTURES.items():
            compare(tool, folder, "text_" + name, check_text.operator_fixture(folder, "text_" + name, content), "text")
        compare(tool, folder, "colours", colour_page(folder), "colours")
        for rotation in (0, 90, 180, 270):
            compare(tool, folder, f"rotate_{rotation}", rotated_page(folder, rotation), "paths")
        for name, build in check_images.BUILDERS.items():
            path = os.path.join(folder, "image_" + name + ".pdf")
            build(path)
            for page in range(1, page_count(path) + 1):
                compare(tool, folder, "image_" + name, path, "image_" + name, page)
        for name, data in shading_fixtures.shading_cases().items():
            compare(tool, folder, name, write(folder, name, data), "shadings")
        for name, data in shading_fixtures.form_cases().items():
            compare(tool, folder, name, write(folder, name, data), "forms")
        for name, data in shading_fixtures.tiling_cases().items():
            compare(tool, folder, name, write(folder, name, data), "tiling")
        for name, data in type3_fixtures.raster_cases().items():
            compare(tool, folder, name, write(folder, name, data), "type3")
        for name in SMOKE:
            path = os.path.join(SMOKE_DIR, name)
            if not os.path.exists(path):
                fail(f"smoke file {path} missing (texlive-latex-base-doc)")
                continue
            for page in range(1, min(SMOKE_PAGES, page_count(path)) + 1):
                compare(tool, folder, os.path.basename(name), path, "smoke", page)
    return report()


if __name__ == "__main__":
    sys.exit(main())
