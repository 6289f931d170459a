#!/usr/bin/env python3
"""Prints fixture pages with hul_pdf print (the processing document on a
printer DC through the GDI device) and checks the PostScript jobs: Ghostscript
renders each (gs -dSAFER, pnggray, 300 dpi) without a PostScript error, and
the page matches pdftoppm -r 300 -mono of the source within a tolerance (the
share of pixels whose black-or-white differs); text pages are held to the
kernel's own raster drawing of the page (pdfprobe render, beside hul_pdf), so
that the printer path is judged, not the font engine. Fixtures: text, vector art,
image masks (one narrower than its samples' rows would suggest), image masks
of Group 4 fax data (passed on to the driver as they are when pass-through is
on, a damaged one drawn from its bitmap, data going on past the rows drawn
passed on without what follows them) and a 1-bit scan across a letter
page. Every stencil method runs with and without
pass-through, banded and subsampled, to a spool file; with --queue jobs go to
a raw queue of the private print server (lpadmin) whose device is a backend
of this test's own in the server's ServerBin, which writes each job it gets
into a file: each job must be completed (lpstat), and the file the queue wrote
is checked as the spool files are.

usage: check_print.py HUL_PDF [--queue]"""
import os
import random
import subprocess
import sys
import tempfile
import time
import io
import zlib

import numpy
import pikepdf
from PIL import Image, TiffImagePlugin

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_text  # noqa: E402

# The standard fonts, spacing and states (drawn as glyph masks).
OPERATOR_TEXT = (b"BT /F1 24 Tf 20 150 Td (Plain text) Tj 2 Tc (spaced) Tj 0 Tc ET "
                 b"0 0 1 rg BT /F2 28 Tf 20 90 Td (Blue serif) Tj ET")

DPI = 300
# Share of pixels allowed to differ (edges of two rasterisers, glyphs of two
# font engines), by fixture.
# pdftoppm -mono dithers the edge pixels of a scaled scan.
KERNEL_REFERENCE = ("text", "truetype")
ALLOWED = {"text": 0.02, "truetype": 0.02, "vector": 0.01, "masks": 0.01, "faxmasks": 0.01, "scan": 0.025}
# Fax masks whose data goes to the driver as it is (their header names EndOfLine).
FAX_PASSED = 6


def stream(pdf, data, width, height, **keys):
    s = pdf.make_stream(zlib.compress(data))
    s.Type = pikepdf.Name.XObject
    s.Subtype = pikepdf.Name.Image
    s.Width = width
    s.Height = height
    s.Filter = pikepdf.Name.FlateDecode
    for key, value in keys.items():
        s[pikepdf.Name("/" + key)] = value
    return s


def page(pdf, content, resources=None, size=(300, 200)):
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, size[0], size[1]],
        Resources=resources or pikepdf.Dictionary(), Contents=pdf.make_stream(content))))


def bits(width, height, seed, blocks=4):
    """1-bit rows of random blocks (blocks x blocks samples), packed."""
    rng = random.Random(seed)
    row_bytes = (width + 7) // 8
    out = bytearray()
    cells = [[rng.random() < 0.5 for _ in range(width // blocks + 1)] for _ in range(height // blocks + 1)]
    for y in range(height):
        row = bytearray(row_bytes)
        for x in range(width):
            if cells[y // blocks][x // blocks]:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def group4(width, height, seed, blocks=8):
    """The Group 4 data of bits(...) in one strip, as libtiff codes it."""
    image = Image.frombytes("1", (width, height), bits(width, height, seed, blocks))
    out = io.BytesIO()
    saved = TiffImagePlugin.STRIP_SIZE
    TiffImagePlugin.STRIP_SIZE = 1 << 30
    try:
        image.save(out, format="TIFF", compression="group4")
    finally:
        TiffImagePlugin.STRIP_SIZE = saved
    tiff = Image.open(io.BytesIO(out.getvalue()))
    offsets, counts = tiff.tag_v2[273], tiff.tag_v2[279]
    assert len(offsets) == 1
    return out.getvalue()[offsets[0]:offsets[0] + counts[0]]


def fax_stream(pdf, data, width, height, params, array=False, **keys):
    s = pdf.make_stream(data)
    s.Type = pikepdf.Name.XObject
    s.Subtype = pikepdf.Name.Image
    s.Width = width
    s.Height = height
    s.ImageMask = True
    s.Filter = pikepdf.Array([pikepdf.Name.CCITTFaxDecode]) if array else pikepdf.Name.CCITTFaxDecode
    parms = pikepdf.Dictionary(**params)
    s.DecodeParms = pikepdf.Array([parms]) if array else parms
    for key, value in keys.items():
        s[pikepdf.Name("/" + key)] = value
    return s


def fixtures(folder):
    made = {}
    pdf = pikepdf.new()
    page(pdf, b"0 0 0 rg 20 20 100 60 re f 4 w 0 0 0 RG 150 20 m 280 180 l S "
              b"0 0 0 rg 200 100 m 200 155 245 190 280 150 c 250 120 l h f")
    made["vector"] = pdf
    pdf = pikepdf.new()
    mask = stream(pdf, bits(60, 40, 7), 60, 40, ImageMask=True, BitsPerComponent=1)
    inverted = stream(pdf, bits(30, 30, 8), 30, 30, ImageMask=True, BitsPerComponent=1, Decode=[1, 0])
    page(pdf, b"0 0 0 rg q 180 0 0 120 10 40 cm /M0 Do Q q 90 0 0 90 200 60 cm /M1 Do Q",
         pikepdf.Dictionary(XObject=pikepdf.Dictionary(M0=mask, M1=inverted)))
    made["masks"] = pdf
    pdf = pikepdf.new()
    # At its pixel size, BlackIs1; scaled, through a one-filter array, Decode
    # [1 0]; without BlackIs1; damaged (cut short): its bitmap, the rows its
    # data does not reach left unpainted.
    whole = fax_stream(pdf, group4(600, 400, 11), 600, 400, {"K": -1, "Columns": 600, "Rows": 400, "BlackIs1": True})
    scaled = fax_stream(pdf, group4(200, 150, 12), 200, 150, {"K": -1, "Columns": 200, "BlackIs1": True}, array=True,
                        Decode=[1, 0])
    plain = fax_stream(pdf, group4(120, 90, 13), 120, 90, {"K": -1, "Columns": 120})
    cut = group4(160, 160, 14)
    damaged = fax_stream(pdf, cut[:len(cut) // 3], 160, 160, {"K": -1, "Columns": 160, "BlackIs1": True})
    # Its last bytes overwritten: every row decodes (the last one damaged),
    # so it goes on as it is and the printer's reading of it must not fail.
    last = group4(96, 64, 15)
    spoilt = fax_stream(pdf, last[:-2] + b"\x00\x00", 96, 64, {"K": -1, "Columns": 96, "Rows": 64, "BlackIs1": True})
    # Data going on past the image's rows: junk after the rows and their
    # end-of-block code, and the rows of a taller image than the one drawn.
    # Only the rows' own bytes go on: what follows them would be read as
    # the page's PostScript once the printer's decoder has the rows.
    junk = random.Random(16).randbytes(40000)
    trailing = fax_stream(pdf, group4(96, 64, 16) + junk, 96, 64,
                          {"K": -1, "Columns": 96, "Rows": 64, "BlackIs1": True})
    taller = fax_stream(pdf, group4(80, 1200, 17), 80, 60, {"K": -1, "Columns": 80, "BlackIs1": True})
    page(pdf, b"0 0 0 rg q 144 0 0 96 10 300 cm /F0 Do Q q 250 0 0 190 300 200 cm /F1 Do Q "
              b"q 100 0 0 75 20 40 cm /F2 Do Q q 120 0 0 120 200 20 cm /F3 Do Q q 48 0 0 32 540 30 cm /F4 Do Q "
              b"q 96 0 0 64 20 140 cm /F5 Do Q q 80 0 0 60 130 150 cm /F6 Do Q",
         pikepdf.Dictionary(XObject=pikepdf.Dictionary(F0=whole, F1=scaled, F2=plain, F3=damaged, F4=spoilt,
                                                       F5=trailing, F6=taller)),
         size=(612, 420))
    made["faxmasks"] = pdf
    pdf = pikepdf.new()
    scan = stream(pdf, bits(1700, 2200, 9, blocks=16), 1700, 2200, ColorSpace=pikepdf.Name.DeviceGray,
                  BitsPerComponent=1)
    page(pdf, b"q 612 0 0 792 0 0 cm /S0 Do Q", pikepdf.Dictionary(XObject=pikepdf.Dictionary(S0=scan)),
         size=(612, 792))
    made["scan"] = pdf
    paths = {
        "text": check_text.operator_fixture(folder, "text", OPERATOR_TEXT),
        "truetype": check_text.cairo_fixture(folder, "truetype", "DejaVu Sans", "Printed AVAWAY fi 123", 22),
    }
    for name, pdf in made.items():
        paths[name] = os.path.join(folder, name + ".pdf")
        pdf.save(paths[name])
    return paths


def ink(png_path):
    return numpy.asarray(Image.open(png_path).convert("L")) < 128


def reference(pdf_path, folder, name, tool):
    base = os.path.join(folder, "ref_" + name)
    if name in KERNEL_REFERENCE:
        probe = os.path.join(os.path.dirname(os.path.abspath(tool)), "pdfprobe")
        subprocess.run([probe, "render", pdf_path, "1", "-r", str(DPI), "-o", base + ".png"], check=True,
                       capture_output=True, timeout=300)
        return ink(base + ".png")
    subprocess.run(["pdftoppm", "-r", str(DPI), "-mono", "-png", "-singlefile", pdf_path, base], check=True,
                   capture_output=True, timeout=300)
    return ink(base + ".png")


def render_ps(ps_path, folder, label):
    out = os.path.join(folder, label + ".png")
    r = subprocess.run(["gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=pnggray", "-r%d" % DPI,
                        "-sOutputFile=" + out, ps_path], capture_output=True, text=True, timeout=300)
    text = r.stdout + r.stderr
    if r.returncode != 0 or "Error" in text:
        return None, text
    return ink(out), ""


def compare(label, ours, ref, allowed, failures):
    if ours is None:
        return
    h, w = min(ours.shape[0], ref.shape[0]), min(ours.shape[1], ref.shape[1])
    if abs(ours.shape[0] - ref.shape[0]) > 1 or abs(ours.shape[1] - ref.shape[1]) > 1:
        failures.append("%s: size %s against %s" % (label, ours.shape, ref.shape))
        return
    share = float(numpy.mean(ours[:h, :w] != ref[:h, :w]))
    if share > allowed:
        failures.append("%s: %.4f of the pixels differ (allowed %.4f)" % (label, share, allowed))


VARIANTS = [("s%d%s" % (s, "" if p else "n"), ["--stencil", str(s)] + ([] if p else ["--no-passthrough"]))
            for s in (0, 1, 2) for p in (True, False)]
VARIANTS += [("band", ["--stencil", "2", "--band"]), ("sub", ["--stencil", "1", "--band", "--subsample"]),
             ("subn", ["--stencil", "2", "--band", "--subsample", "--no-passthrough"])]


def server_socket():
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    base = os.path.join(runtime, "Dravo") if runtime else os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                                                         "Dravo-%d" % os.getuid())
    return os.path.join(base, "PrintServer", "cups.sock")


# The test's own backend: the job (its file argument, else standard input)
# copied to the path its device URI names, through a file beside it. Without
# arguments it answers the device discovery line.
CAPTURE_BACKEND = """#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct dravocapture "Unknown" "Dravo test capture"'
  exit 0
fi
out=${DEVICE_URI#dravocapture:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$out.part" && mv "$out.part" "$out"
"""


def install_capture_backend():
    """The backend in the private server's ServerBin; its path."""
    backend = os.path.join(os.path.dirname(server_socket()), "bin", "backend", "dravocapture")
    with open(backend + ".new", "w") as f:
        f.write(CAPTURE_BACKEND)
    # As the suite's own backend: mode 0700, so that the server runs it as its owner.
    os.chmod(backend + ".new", 0o700)
    os.replace(backend + ".new", backend)
    return backend


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    tool = sys.argv[1]
    use_queue = "--queue" in sys.argv[2:]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        pdfs = fixtures(folder)
        refs = {name: reference(path, folder, name, tool) for name, path in pdfs.items()}
        queue = None
        backend = None
        captured = os.path.join(folder, "queue-output.ps")
        if use_queue:
            queue = "dravo_print_check_%d" % os.getpid()
            backend = install_capture_backend()
            r = subprocess.run(["lpadmin", "-h", server_socket(), "-p", queue, "-E", "-v", "dravocapture:" + captured],
                               capture_output=True, text=True, timeout=60)
            if r.returncode != 0:
                print("lpadmin failed: " + r.stderr)
                os.unlink(backend)
                return 1
        try:
            for name, path in pdfs.items():
                variants = VARIANTS if not use_queue else [v for v in VARIANTS if v[0] in ("s1", "s0n", "sub")]
                for label, options in variants:
                    tag = "%s_%s" % (name, label)
                    if use_queue:
                        r = subprocess.run([tool, "print", path, "--queue", queue, "--pages", "1-1", "--dpi", str(DPI)]
                                           + options, capture_output=True, text=True, timeout=600)
                        if r.returncode != 0:
                            failures.append("%s: hul_pdf print failed: %s" % (tag, r.stderr))
                            continue
                        # The job's end: the file device wrote the whole job.
                        deadline = time.time() + 120
                        done = False
                        while time.time() < deadline and not done:
                            jobs = subprocess.run(["lpstat", "-h", server_socket(), "-o", queue],
                                                  capture_output=True, text=True, timeout=60).stdout
                            done = not jobs.strip()
                            if not done:
                                time.sleep(0.2)
                        completed = subprocess.run(["lpstat", "-h", server_socket(), "-W", "completed", "-o", queue],
                                                   capture_output=True, text=True, timeout=60).stdout
                        if not done or not completed.strip():
                            failures.append("%s: the job did not complete" % tag)
                            continue
                        # What the queue's device got is the job as hul_pdf made it.
                        if not os.path.exists(captured):
                            failures.append("%s: the queue wrote no file" % tag)
                            continue
                        ps = os.path.join(folder, tag + ".ps")
                        os.replace(captured, ps)
                    else:
                        ps = os.path.join(folder, tag + ".ps")
                        r = subprocess.run([tool, "print", path, "--spool", ps, "--pages", "1-1", "--dpi", str(DPI)]
                                           + options, capture_output=True, text=True, timeout=600)
                        if r.returncode != 0 or not os.path.exists(ps):
                            failures.append("%s: hul_pdf print failed: %s" % (tag, r.stderr))
                            continue
                    with open(ps, "rb") as f:
                        text = f.read()
                    if name == "masks" and label in ("s1", "sub") and b"imagemask" not in text:
                        failures.append("%s: no image mask went through the driver" % tag)
                    if name == "masks" and label in ("s1n", "s2", "s0") and b"imagemask" in text:
                        failures.append("%s: an image mask went through without pass-through" % tag)
                    passed = text.count(b"/EndOfLine")
                    wanted = FAX_PASSED if name == "faxmasks" and label in ("s1", "sub") else 0
                    if passed != wanted:
                        failures.append("%s: %d fax masks went on as they were, not %d" % (tag, passed, wanted))
                    ours, errors = render_ps(ps, folder, tag)
                    if ours is None:
                        failures.append("%s: Ghostscript: %s" % (tag, errors[:400]))
                        continue
                    compare(tag, ours, refs[name], ALLOWED[name], failures)
                    os.unlink(ps)
        finally:
            if queue:
                subprocess.run(["lpadmin", "-h", server_socket(), "-x", queue], capture_output=True, timeout=60)
            if backend:
                os.unlink(backend)
        # Nothing but the fixtures and renderings is left beside the spool files.
        stray = [f for f in os.listdir(folder) if f.startswith(".") and ".ps." in f]
        if stray:
            failures.append("job files left: %s" % stray)
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
