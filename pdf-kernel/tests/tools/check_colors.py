#!/usr/bin/env python3
"""Checks the colour-space conversions against the colours mutool draws: a
page fills one square per colour space (device spaces, CalGray, CalRGB,
ICCBased with an sRGB profile, Indexed, Separation and DeviceN with type-2
and type-4 tint transforms); the pixel at each square's centre must agree
within 1/255 with pdfprobe's RGB of the same components.

Lab, DeviceCMYK and Pattern: mutool converts Lab and CMYK by formulas of its
own, so a second page is traced instead (`mutool trace`): each fill's colour
space and components as mutool reads them go to pdfprobe, whose RGB must agree
within 1/255 with the components converted apart from the kernel: Lab by the
CIE formulas with the space's white point and a square-root transfer; DeviceCMYK
through the CMYK table by its stepped interpolation (cmyk_interpolation.py) and,
at the table's nodes, as lcms2 (transicc) converts the profile the table was
made from; with the table off (--no-cms) between the sixteen corner colours; an
uncoloured pattern's fill as its underlying space's colour, which the tile's
own fill reports.

usage: check_colors.py PDFPROBE"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_filters import read_pnm, stream_object  # noqa: E402
from check_pdfprobe import fail, report, run  # noqa: E402
from cmyk_interpolation import read_table, rule  # noqa: E402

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


CMYK_PROFILE = "/usr/share/color/icc/ghostscript/default_cmyk.icc"
D65 = (0.9505, 1.0, 1.089)
D50 = (0.9642, 1.0, 0.8249)
# Spaces of the traced page: (object, value).
TRACED_SPACES = {
    60: b"[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>]",
    61: b"[/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-128 127 -128 127] >>]",
    62: b"/DeviceCMYK",
    63: b"[/Pattern /DeviceRGB]",
    64: b"[/Pattern /DeviceCMYK]",
}
WHITE = {60: D65, 61: D50}
# Fills of the traced page: (label, space object, operators setting the colour).
# The node colour's bytes are 16, 32, 48, 64 (component x 255 truncated).
TRACED_FILLS = [
    ("lab d65", 60, b"/S60 cs 50 20 -30 scn"),
    ("lab d65 bright", 60, b"/S60 cs 80 -40 60 scn"),
    ("lab d50", 61, b"/S61 cs 30 60 -70 scn"),
    ("lab white", 60, b"/S60 cs 100 0 0 scn"),
    ("cmyk k", 62, b"0.1 0.2 0.3 0.4 k"),
    ("cmyk scn", 62, b"/S62 cs 0.7 0.1 0.5 0 scn"),
    ("cmyk node", 62, b"0.0647059 0.127451 0.190196 0.252941 k"),
    ("cmyk black", 62, b"0 0 0 1 k"),
    ("pattern rgb", 63, b"/S63 cs 0.2 0.6 0.9 /T scn"),
    ("pattern cmyk", 64, b"/S64 cs 0.3 0.5 0.1 0.2 /T scn"),
]
# Sixteen corner colours (c m y k bits, highest first) of the conversion without the table.
CORNERS = [
    (1, 1, 1), (0.1373, 0.1216, 0.1255), (1, 0.9490, 0), (0.1098, 0.1020, 0),
    (0.9255, 0, 0.5490), (0.1412, 0, 0), (0.9294, 0.1098, 0.1412), (0.1333, 0, 0),
    (0, 0.6784, 0.9373), (0, 0.0588, 0.1412), (0, 0.6510, 0.3137), (0, 0.0745, 0),
    (0.1804, 0.1922, 0.5725), (0, 0, 0.0078), (0.2118, 0.2119, 0.2235), (0, 0, 0),
]


def lab_rgb(lab, white):
    """CIE Lab to XYZ under the white point, XYZ to linear RGB (each row scaled
    so that the white point gives 1), then a square root."""
    matrix = [(3.240449, -1.537136, -0.498531), (-0.969265, 1.876011, 0.041556),
              (0.055643, -0.204026, 1.057229)]

    def f(u):
        return u ** 3 if u >= 6 / 29 else (u - 4 / 29) * 108 / 841

    big_l, a, b = lab
    t = (big_l + 16) / 116
    xyz = (white[0] * f(t + a / 500), white[1] * f(t), white[2] * f(t - b / 200))
    out = []
    for row in matrix:
        scale = 1 / sum(m * w for m, w in zip(row, white))
        out.append(min(1.0, max(0.0, scale * sum(m * v for m, v in zip(row, xyz)))) ** 0.5)
    return out


def corner_rgb(cmyk):
    out = [0.0, 0.0, 0.0]
    for corner, colour in enumerate(CORNERS):
        weight = 1.0
        for i, v in enumerate(cmyk):
            weight *= v if (corner >> (3 - i)) & 1 else 1 - v
        out = [o + weight * c for o, c in zip(out, colour)]
    return [min(1.0, max(0.0, o)) for o in out]


def transicc_rgb(cmyk):
    r = subprocess.run(["transicc", "-i", CMYK_PROFILE, "-o", "*sRGB", "-n"],
                       input=" ".join("%g" % (v * 100) for v in cmyk) + "\n",
                       capture_output=True, text=True)
    numbers = [line.split() for line in r.stdout.splitlines() if re.match(r"^[0-9]", line)]
    return [float(v) for v in numbers[-1][:3]] if numbers else None


def traced_fills(path):
    """(colour space, components) of every fill mutool traces, in order."""
    trace = run(["mutool", "trace", path, "2"]).stdout.decode()
    return [(m.group(1), [float(v) for v in m.group(2).split()])
            for m in re.finditer(r'<fill_path [^>]*colorspace="([^"]*)" color="([^"]*)"', trace)]


def check_traced(tool, work, objs):
    """The second page: Lab, DeviceCMYK and Pattern fills against mutool trace."""
    path = os.path.join(work, "traced.pdf")
    spaces = b" ".join(b"/S%d %d 0 R" % (n, n) for n in TRACED_SPACES)
    objs[50] = (b"<< /Type /Page /Parent 2 0 R /Contents 51 0 R /Resources << /ColorSpace << %s >> "
                b"/Pattern << /T 65 0 R >> >> >>" % spaces)
    objs[2] = objs[2].replace(b"/Kids [3 0 R] /Count 1", b"/Kids [3 0 R 50 0 R] /Count 2")
    content = b"".join(b"%s %d 600 40 40 re f\n" % (ops, 20 + 50 * i) for i, (_, _, ops) in enumerate(TRACED_FILLS))
    objs[51] = stream_object(b"", content)
    objs.update(TRACED_SPACES)
    objs[65] = stream_object(b"/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] "
                             b"/XStep 10 /YStep 10 /Resources << >>", b"0 0 10 10 re f")
    open(path, "wb").write(pdf_fixtures.write(objs))
    fills = traced_fills(path)
    if len(fills) != len(TRACED_FILLS):
        fail(f"mutool traces {len(fills)} fills on the second page, not {len(TRACED_FILLS)}")
        return
    table = read_table(os.path.join("Resource", "cmyk2rgb.dat"))
    for (label, space, _), (traced_space, components) in zip(TRACED_FILLS, fills):
        args = [tool, "colour", path, str(space)] + ["%.9g" % c for c in components]
        wants = []
        if traced_space == "Lab":
            wants.append(("", [255 * v for v in lab_rgb(components, WHITE[space])]))
        elif traced_space == "DeviceCMYK":
            stepped = rule(table, [int(min(1.0, max(0.0, c)) * 255) for c in components])
            wants.append(("", stepped))
            wants.append(("--no-cms", [255 * v for v in corner_rgb(components)]))
            if all(int(c * 255) % 16 == 0 for c in components) and shutil.which("transicc"):
                wants.append(("", transicc_rgb([int(c * 255) / 255 for c in components])))
        elif traced_space == "DeviceRGB":
            wants.append(("", [255 * c for c in components]))
        else:
            fail(f"{label}: mutool traces the colour space {traced_space}")
            continue
        for option, want in wants:
            r = run(args + ([option] if option else []))
            ours = [int(v) for v in r.stdout.split()] if r.returncode == 0 else None
            if want is None or ours is None or any(abs(a - b) > 1 for a, b in zip(ours, want)):
                fail(f"{label} {option}: pdfprobe {ours}, from the traced {traced_space} {components}: {want}")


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
        check_traced(tool, work, objs)
    return report()


if __name__ == "__main__":
    sys.exit(main())
