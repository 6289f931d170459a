#!/usr/bin/env python3
"""Draws fixtures with shadings, shading patterns, forms (transparency
groups, blend modes, soft masks) and external graphics states, uncoloured tiling patterns and pattern strokes on the raster
device (pdfprobe raster, 72 dpi) and compares them with pdftoppm -r 72: the
mean difference per channel stays within the allowance of the fixture's
class. Shading types 5 to 7 draw nothing: such a page equals pdftoppm's
page without the shading. Every fixture passes qpdf --check first.

usage: check_shadings.py PDFPROBE [-v]"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import shading_fixtures  # noqa: E402
from check_pdfprobe import fail, report, run  # noqa: E402
from check_paths import raster_mean  # noqa: E402

# Strips and rings of one colour each against pdftoppm's smooth fills (each
# strip's colour is the mean of its ends), and the 256-step grid of the
# function-based shading: up to a few levels per channel.
SHADING_MEAN = 3.0
# Forms, groups and alpha: antialiased edges only.
FORM_MEAN = 2.0
# Tiling patterns: pdftoppm softens one pixel column of each shape in a tile.
TILING_MEAN = 4.0

VERBOSE = "-v" in sys.argv


def check(tool, folder, name, data, allowed, reference_data=None):
    pdf = os.path.join(folder, name + ".pdf")
    with open(pdf, "wb") as out:
        out.write(data)
    reference = pdf
    if reference_data is not None:
        reference = os.path.join(folder, name + "_without.pdf")
        with open(reference, "wb") as out:
            out.write(reference_data)
    for path in {pdf, reference}:
        r = run(["qpdf", "--check", path])
        if r.returncode != 0:
            fail(f"{name}: qpdf --check: {r.stdout.decode(errors='replace')}")
            return
    mean = raster_mean(name, tool, pdf, folder, reference)
    if VERBOSE and mean is not None:
        print(f"{name}: mean difference {mean:.3f}")
    if mean is not None and mean > allowed:
        fail(f"{name}: mean difference {mean:.3f} from pdftoppm (allowed {allowed})")


def main():
    tool = sys.argv[1]
    if not shutil.which("pdftoppm") or not shutil.which("qpdf"):
        fail("pdftoppm and qpdf are needed")
        return report()
    with tempfile.TemporaryDirectory() as folder:
        for name, data in shading_fixtures.shading_cases().items():
            check(tool, folder, name, data, SHADING_MEAN)
        for name, (data, without) in shading_fixtures.unsupported_cases().items():
            check(tool, folder, name, data, FORM_MEAN, without)
        for name, data in shading_fixtures.form_cases().items():
            check(tool, folder, name, data, FORM_MEAN)
        for name, data in shading_fixtures.tiling_cases().items():
            check(tool, folder, name, data, TILING_MEAN)
    return report()


if __name__ == "__main__":
    sys.exit(main())
