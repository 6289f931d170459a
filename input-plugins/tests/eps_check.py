#!/usr/bin/env python3
"""Independent checks of what RasterInput writes.

eps_check.py stream EPS JPEG [--bbox "A B C D"] [--dpi D]
    the ASCII85 payload decodes to the JPEG's bytes from its SOI on, no encoded
    line is longer than 64 characters, the box is the one given, and
    Ghostscript's rendering matches djpeg's pixels (PSNR >= 40 dB).
eps_check.py buffered PS JPEG
    Ghostscript renders the page (the interpreter opens the JPEG by its path)
    and the drawn image matches djpeg's pixels.
Prints "ok" and exits 0, or prints the first fault and exits 1.
"""
import base64
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


def fail(text):
    print(text)
    sys.exit(1)


def reference(jpeg, folder):
    """djpeg's pixels of the JPEG from its SOI on; a CMYK file (which djpeg
    cannot write as a picture) is decoded by PIL, Adobe inversion undone."""
    raw = open(jpeg, "rb").read()
    source = os.path.join(folder, "from-soi.jpg")
    open(source, "wb").write(raw[raw.find(b"\xff\xd8"):])
    if Image.open(source).mode == "CMYK":
        return np.asarray(Image.open(source), dtype=np.float64)
    out = os.path.join(folder, "ref.pnm")
    subprocess.run(["djpeg", "-outfile", out, source], check=True)
    img = Image.open(out)
    return np.asarray(img.convert("RGB" if img.mode != "L" else "L"), dtype=np.float64)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def render(ps, folder, extra, gray, cmyk=False):
    out = os.path.join(folder, "page.tif" if cmyk else "page.png")
    device = "tiff32nc" if cmyk else "pnggray" if gray else "png16m"
    subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=" + device,
                    "-dGraphicsAlphaBits=1", "-dTextAlphaBits=1", "-o", out] + extra + [ps],
                   check=True, stdout=subprocess.DEVNULL)
    img = Image.open(out)
    return np.asarray(img if cmyk else img.convert("L" if gray else "RGB"), dtype=np.float64)


def check_stream(eps, jpeg, args):
    data = open(eps, "rb").read()
    raw = open(jpeg, "rb").read()
    soi = raw.find(b"\xff\xd8")
    marker = b"} exec\n"
    at = data.find(marker)
    if at < 0:
        fail("no image procedure")
    body = data[at + len(marker):]
    end = body.find(b"~>")
    if end < 0 or not body[end:].startswith(b"~>\n%%EOF\n"):
        fail("payload does not end with ~> and %%EOF")
    encoded = body[:end]
    for line in encoded.split(b"\n"):
        if len(line) > 64:
            fail("encoded line of %d characters" % len(line))
    decoded = base64.a85decode(encoded.replace(b"\n", b""))
    if decoded != raw[soi:]:
        fail("payload differs from the file's bytes from SOI (%d vs %d bytes)" % (len(decoded), len(raw) - soi))
    head = data[:at].decode("latin-1")
    box = [l for l in head.split("\n") if l.startswith("%%BoundingBox: ")]
    if "--bbox" in args:
        want = args[args.index("--bbox") + 1]
        if not box or box[0][len("%%BoundingBox: "):] != want:
            fail("bounding box %r, wanted %r" % (box, want))
    dpi = args[args.index("--dpi") + 1] if "--dpi" in args else "72"
    with tempfile.TemporaryDirectory() as folder:
        ref = reference(jpeg, folder)
        cmyk = ref.ndim == 3 and ref.shape[2] == 4
        got = render(eps, folder, ["-dEPSCrop", "-r" + dpi], ref.ndim == 2, cmyk)
        if got.shape[:2] != ref.shape[:2]:
            fail("rendered %s, image %s" % (got.shape, ref.shape))
        value = psnr(got, ref)
        if value < 40:
            fail("PSNR %.1f dB" % value)
    print("ok")


def check_buffered(ps, jpeg):
    with tempfile.TemporaryDirectory() as folder:
        ref = reference(jpeg, folder)
        gray = ref.ndim == 2
        cmyk = ref.ndim == 3 and ref.shape[2] == 4
        h, w = ref.shape[:2]
        size = "-g%dx792" % (w + 40)
        got = render(ps, folder, ["-r72", size, "--permit-file-read=" + jpeg], gray, cmyk)
        best = 0
        # The image's corner lies at (9.84, 158.6) points from the page's top left.
        for dy in (158, 159, 160):
            for dx in (9, 10, 11):
                area = got[dy + 2:dy + h - 2, dx + 2:dx + w - 2]
                if area.shape[:2] != (h - 4, w - 4):
                    continue
                best = max(best, psnr(area, ref[2:h - 2, 2:w - 2]))
        if best < 40:
            fail("PSNR %.1f dB" % best)
    print("ok")


def main():
    mode, ps, jpeg = sys.argv[1:4]
    if mode == "stream":
        check_stream(ps, jpeg, sys.argv[4:])
    else:
        check_buffered(ps, jpeg)


main()
