#!/usr/bin/env python3
"""Draws pages of Type 3 text on the raster device (pdfprobe raster, 72 dpi)
against pdftoppm -r 72 and reads their text through the font's ToUnicode
map with pdfprobe text. Every fixture passes qpdf --check first.

usage: check_type3.py PDFPROBE [-v]"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import type3_fixtures  # noqa: E402
from check_pdfprobe import fail, report, run  # noqa: E402
from check_shadings import check  # noqa: E402

# Filled shapes: antialiased edges only.
TYPE3_MEAN = 2.0

def write_checked(folder, name, data):
    path = os.path.join(folder, name + ".pdf")
    with open(path, "wb") as out:
        out.write(data)
    r = run(["qpdf", "--check", path])
    if r.returncode != 0:
        fail(f"{name}: qpdf --check: {r.stdout.decode(errors='replace')}")
        return None
    return path


def main():
    tool = sys.argv[1]
    if not shutil.which("pdftoppm") or not shutil.which("qpdf"):
        fail("pdftoppm and qpdf are needed")
        return report()
    with tempfile.TemporaryDirectory() as folder:
        for name, data in type3_fixtures.raster_cases().items():
            check(tool, folder, name, data, TYPE3_MEAN)
        path = write_checked(folder, "type3_text", type3_fixtures.text_case())
        if path is not None:
            r = run([tool, "text", path, "1"])
            got = "".join(r.stdout.decode("utf-8", "replace").split())
            if r.returncode != 0 or got != "XYZ":
                fail(f"type3_text: pdfprobe text gave {got!r} (status {r.returncode}), not 'XYZ'")
    return report()


if __name__ == "__main__":
    sys.exit(main())
