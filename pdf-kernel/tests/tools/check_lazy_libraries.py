#!/usr/bin/env python3
"""Checks the shared kernel's libraries loaded on first use: none of the
libraries of the list is among the kernel's NEEDED entries (readelf -d), so
every function the kernel calls there is in the list; each listed name is a
function its library exports (nm -D); and a host runs through the stubs: a
page of text and a rule printed by hul_pdf to a spool file (FreeType,
fontconfig, cairo, pixman on first use) renders with Ghostscript, a page of
one Group 4 image mask printed with pass-through (its coded bytes go to the
driver as they are, nothing is drawn, every clip a rectangle) never opens
cairo, pixman, FreeType, fontconfig, libjpeg or expat, a page of one JPEG image prints through
libjpeg loaded on first use, and a process that calls none of them (an
unknown command) never opens them.

usage: check_lazy_libraries.py KERNEL.so LIST HUL_PDF"""
import io
import os
import re
import subprocess
import sys
import tempfile

import pikepdf
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "cmake"))
from lazy_libraries import check_list, read_list, text_page_pdf  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_print import fax_stream, group4  # noqa: E402


def opened_libraries(command, env):
    """The shared objects a run maps (the dynamic loader's file notes)."""
    env = dict(env, LD_DEBUG="files")
    r = subprocess.run(command, capture_output=True, text=True, env=env, timeout=300)
    return set(re.findall(r"file=(\S+?)\s+\[", r.stderr)), r


def fax_page_pdf(path):
    """One page: a 400 x 300 Group 4 image mask over the whole page."""
    pdf = pikepdf.new()
    mask = fax_stream(pdf, group4(400, 300, 5), 400, 300, {"K": -1, "Columns": 400, "Rows": 300, "BlackIs1": True})
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 96, 72],
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(M=mask)),
        Contents=pdf.make_stream(b"0 g q 96 0 0 72 0 0 cm /M Do Q"))))
    pdf.save(path)


def jpeg_page_pdf(path):
    """One page: a 120 x 80 DCT image over the whole page."""
    image = Image.new("RGB", (120, 80), (200, 30, 40))
    for y in range(0, 80, 3):
        for x in range(120):
            image.putpixel((x, y), (x * 2, 255 - x * 2, y * 3))
    data = io.BytesIO()
    image.save(data, "JPEG", quality=85)
    pdf = pikepdf.new()
    picture = pdf.make_stream(data.getvalue())
    picture.Type = pikepdf.Name.XObject
    picture.Subtype = pikepdf.Name.Image
    picture.Width, picture.Height, picture.BitsPerComponent = 120, 80, 8
    picture.ColorSpace = pikepdf.Name.DeviceRGB
    picture.Filter = pikepdf.Name.DCTDecode
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 120, 80],
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(I=picture)),
        Contents=pdf.make_stream(b"q 120 0 0 80 0 0 cm /I Do Q"))))
    pdf.save(path)


def render(spool, png, failures):
    g = subprocess.run(["gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=pnggray", "-r100",
                        "-sOutputFile=" + png, spool], capture_output=True, text=True, timeout=120)
    if g.returncode != 0 or "Error" in g.stdout + g.stderr:
        failures.append("Ghostscript: %s" % (g.stdout + g.stderr)[:400])


def print_page(hul_pdf, source, spool, options, what, failures):
    """Prints page 1 of SOURCE into SPOOL; the libraries it opened, or None when it failed."""
    opened, r = opened_libraries([hul_pdf, "print", source, "--spool", spool, "--pages", "1-1"] + options,
                                 os.environ)
    if r.returncode != 0 or not os.path.exists(spool):
        failures.append("hul_pdf print of %s failed: %s" % (what, r.stderr[-400:]))
        return None
    return opened


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    kernel, list_path, hul_pdf = sys.argv[1:]
    failures = []
    libraries = read_list(list_path)
    check_list(kernel, libraries, failures)
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "text.pdf")
        text_page_pdf(source, 200, 100, b"BT /F1 24 Tf 10 50 Td (Loaded) Tj ET 4 w 10 20 m 190 20 l S")
        spool = os.path.join(folder, "text.ps")
        opened = print_page(hul_pdf, source, spool, ["--dpi", "100"], "the text page", failures)
        if opened is not None:
            for soname in ("libfreetype.so.6", "libcairo.so.2"):
                if not any(os.path.basename(p) == soname for p in opened):
                    failures.append("printing text never loaded %s" % soname)
            render(spool, os.path.join(folder, "text.png"), failures)
        source = os.path.join(folder, "fax.pdf")
        fax_page_pdf(source)
        spool = os.path.join(folder, "fax.ps")
        opened = print_page(hul_pdf, source, spool, ["--dpi", "300", "--stencil", "1"], "the fax page", failures)
        if opened is not None:
            with open(spool, "rb") as f:
                # The header of a mask passed on names the data's EndOfLine.
                if f.read().count(b"/EndOfLine") != 1:
                    failures.append("the fax page's mask did not go to the driver as its coded bytes")
            for soname in ("libcairo.so.2", "libpixman-1.so.0", "libfreetype.so.6", "libfontconfig.so.1",
                           "libjpeg.so.62", "libexpat.so.1"):
                if any(os.path.basename(p) == soname for p in opened):
                    failures.append("printing a fax mask passed on as it is loaded %s" % soname)
            render(spool, os.path.join(folder, "fax.png"), failures)
        source = os.path.join(folder, "jpeg.pdf")
        jpeg_page_pdf(source)
        spool = os.path.join(folder, "jpeg.ps")
        opened = print_page(hul_pdf, source, spool, ["--dpi", "100"], "the JPEG page", failures)
        if opened is not None:
            if not any(os.path.basename(p) == "libjpeg.so.62" for p in opened):
                failures.append("printing a JPEG image never loaded libjpeg.so.62")
            png = os.path.join(folder, "jpeg.png")
            render(spool, png, failures)
            # The image's red ground, drawn from the decoded samples.
            if os.path.exists(png) and Image.open(png).convert("L").getpixel((60, 40)) > 200:
                failures.append("the JPEG page printed blank")
        opened, r = opened_libraries([hul_pdf, "no-such-command"], os.environ)
        loaded = sorted(s for s in libraries if any(os.path.basename(p) == s for p in opened))
        if loaded:
            failures.append("a run that calls none of them loaded %s" % loaded)
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
