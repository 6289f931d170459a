#!/usr/bin/env python3
"""Checks the colour-space conversions against the colours mutool draws: a
page fills one square per colour space (device spaces, CalGray, CalRGB,
ICCBased with an sRGB profile, Indexed, Separation and DeviceN with type-2
and type-4 tint transforms); the pixel at each square's centre must agree
within 1/255 with pdfprobe's RGB of the same components.

usage: check_colors.py PDFPROBE"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_filters import read_pnm, stream_object  # noqa: E402
from check_pdfprobe import fail, report, run  # noqa: E402

SRGB = "/usr/share/color/icc/ghostscript/srgb.icc"
# name: (colour space value, components); within 1/255 of the drawn colour,
# within 2/255 for the type-2 tint transform, which mutool approximates by a
# sampled table of its own (the exact value here is 0.6, 0.7, 0.8).
TOLERANCE = {"separation": 2}
SPACES = [
    ("gray", b"/DeviceGray", [0.3]),
    ("rgb", b"/DeviceRGB", [0.2, 0.6, 0.9]),
    ("calgray", b"[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", [0.45]),
    ("calrgb", b"[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]", [0.7, 0.1, 0.35]),
    ("iccbased", b"[/ICCBased 30 0 R]", [0.25, 0.5, 0.75]),
    ("indexed", b"[/Indexed /DeviceRGB 2 <FF000000FF003366CC>]", [2]),
    ("separation", b"[/Separation /Spot /DeviceRGB 31 0 R]", [0.5]),
    ("devicen", b"[/DeviceN [/A /B] /DeviceRGB 32 0 R]", [0.2, 0.8]),
]


def main():
    tool = sys.argv[1]
    if not shutil.which("mutool") or not os.path.exists(SRGB):
        fail("mutool and Ghostscript's sRGB profile are needed")
        return report()
    with tempfile.TemporaryDirectory() as work:
        objs = pdf_fixtures.objects_of(pages=1)
        names = b" ".join(b"/CS%d %d 0 R" % (i, 40 + i) for i in range(len(SPACES)))
        objs[3] = objs[3].replace(b"/Resources << ", b"/Resources << /ColorSpace << %s >> " % names)
        content = b""
        for i, (_, _, components) in enumerate(SPACES):
            values = b" ".join(b"%g" % c for c in components)
            content += b"/CS%d cs %s scn %d 700 40 40 re f\n" % (i, values, 20 + 60 * i)
        objs[4] = stream_object(b"", content)
        profile = open(SRGB, "rb").read()
        objs[30] = stream_object(b"/N 3", profile)
        objs[31] = b"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.2 0.4 0.6] /N 1 >>"
        objs[32] = stream_object(b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", b"{ 2 copy add 2 div }")
        for i, (_, value, _) in enumerate(SPACES):
            objs[40 + i] = value
        path = os.path.join(work, "colours.pdf")
        open(path, "wb").write(pdf_fixtures.write(objs))
        image = os.path.join(work, "page.ppm")
        run(["mutool", "draw", "-r", "72", "-c", "rgb", "-o", image, path, "1"])
        fields, pixels = read_pnm(image)
        width = int(fields[1])
        for i, (label, _, components) in enumerate(SPACES):
            x, y = 40 + 60 * i, 792 - 720
            drawn = list(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])
            r = run([tool, "colour", path, str(40 + i)] + [str(c) for c in components])
            ours = [int(v) for v in r.stdout.split()] if r.returncode == 0 else None
            if ours is None or any(abs(a - b) > TOLERANCE.get(label, 1) for a, b in zip(ours, drawn)):
                fail(f"{label}: pdfprobe {ours}, mutool draws {drawn}")
    return report()


if __name__ == "__main__":
    sys.exit(main())
