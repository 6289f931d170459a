"""Images of pdfprobe against poppler's tools: the images each page draws
against pdfimages -list, decoded pixels against pdfimages -png (exact for
lossless filters, within 2 per sample for DCT and JPX), JPEG data kept encoded
against pdfimages -j byte for byte, masks against the mask images pdfimages
writes, and pages drawn on the raster device against pdftoppm -r 72 (a
pattern-filled stencil against mutool draw)."""
import os
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import image_fixtures  # noqa: E402
from check_pdfprobe import fail, probe, report, run  # noqa: E402

# Mean difference per channel allowed against pdftoppm -r 72. Enlarged
# images agree but for edge pixels; the JPEGs are drawn reduced, where
# pdftoppm's averaging leans half a sample towards the top left (the
# kernel's reduction is within 1 of an exact box filter).
RASTER_MEAN = {"lossless": 2.0, "masks": 3.0, "inline": 2.0, "jpeg": 6.0, "jpeg_gray": 6.0, "jpx": 2.0, "cairo": 3.0,
               "pattern_stencil": 2.0}
# DCT and JPX decoders may round differently.
LOSSY_TOLERANCE = 2


def listed(path):
    """pdfimages -list rows: (page, type, width, height, object, colour, bits, encoding)."""
    rows = []
    out = run(["pdfimages", "-list", path]).stdout.decode().splitlines()[2:]
    for line in out:
        words = line.split()
        rows.append((int(words[0]), words[2], int(words[3]), int(words[4]), words[10], words[5], int(words[7]),
                     words[8]))
    return rows


def probed(tool, path):
    rows = []
    for line in probe(tool, "images", path).decode().splitlines():
        words = line.split()
        fields = dict(zip(words[0::2], words[1::2]))
        rows.append(fields)
    return rows


def pixels(path, mode):
    with Image.open(path) as img:
        return img.convert(mode).tobytes(), img.size


def compare_pixels(name, ours, theirs, mode, tolerance):
    a, size_a = pixels(ours, mode)
    b, size_b = pixels(theirs, mode)
    if size_a != size_b:
        fail(f"{name}: size {size_a} against {size_b}")
        return
    worst = max((abs(x - y) for x, y in zip(a, b)), default=0)
    if worst > tolerance:
        fail(f"{name}: samples differ by up to {worst}")


def check_file(tool, name, path, folder):
    theirs = listed(path)
    ours = probed(tool, path)
    drawn = [row for row in theirs if row[1] in ("image", "stencil")]
    if len(drawn) != len(ours):
        fail(f"{name}: {len(ours)} images against {len(drawn)}")
        return
    # pdfimages numbers every image and mask it writes in order.
    numbered = {}
    for index, row in enumerate(theirs):
        numbered.setdefault(row[0], []).append((index, row))
    prefix = os.path.join(folder, name)
    run(["pdfimages", "-png", path, prefix])
    per_page = {}
    for fields, row in zip(ours, drawn):
        page = int(fields["page"])
        number = per_page[page] = per_page.get(page, 0) + 1
        label = f"{name} page {page} image {number}"
        if (int(fields["width"]), int(fields["height"])) != (row[2], row[3]):
            fail(f"{label}: size {fields['width']}x{fields['height']} against {row[2]}x{row[3]}")
        if row[4] != "[inline]" and int(fields["object"]) != int(row[4]):
            fail(f"{label}: object {fields['object']} against {row[4]}")
        index = theirs.index(row)
        out = os.path.join(folder, f"{name}-{page}-{number}.ppm")
        probe(tool, "image", path, str(page), str(number), out)
        reference = f"{prefix}-{index:03d}.png"
        if row[6] == 16:
            # PIL reads 16-bit RGB PNGs with overflowing samples: the PNM output
            # keeps the high bytes.
            run(["pdfimages", "-f", str(page), "-l", str(page), path, prefix + "-pnm"])
            reference = f"{prefix}-pnm-{index - theirs.index(numbered[page][0][1]):03d}.ppm"
        if row[1] == "stencil":
            # pdfimages writes the stencil's samples: black where the sample is 0.
            compare_stencil(label, tool, path, page, number, out, reference, fields)
            continue
        dct = fields["encoded"] == "1"
        compare_pixels(label, out, reference, "RGB", LOSSY_TOLERANCE if row[7] in ("jpeg", "jpx") else 0)
        following = theirs[index + 1] if index + 1 < len(theirs) else None
        if following and following[1] in ("smask", "mask") and following[4] == row[4]:
            mask_out = os.path.join(folder, f"{name}-{page}-{number}-mask.pgm")
            probe(tool, "image", path, str(page), str(number), mask_out, "--mask")
            compare_mask(label + " mask", mask_out, f"{prefix}-{index + 1:03d}.png", following[1])
        if dct and row[5] == "rgb":
            jpeg_out = os.path.join(folder, f"{name}-{page}-{number}.jpg")
            probe(tool, "image", path, str(page), str(number), jpeg_out, "--dct")
            run(["pdfimages", "-j", "-f", str(page), "-l", str(page), path, prefix + "-j"])
            with open(jpeg_out, "rb") as a, open(f"{prefix}-j-{number - 1:03d}.jpg", "rb") as b:
                if a.read() != b.read():
                    fail(f"{label}: JPEG bytes kept differ from pdfimages -j")


def compare_stencil(label, tool, path, page, number, ours, reference, fields):
    # Ours: painted samples black (palette entry 0 without Decode [1 0]).
    a, size_a = pixels(ours, "L")
    b, size_b = pixels(reference, "L")
    if size_a != size_b:
        fail(f"{label}: size {size_a} against {size_b}")
        return
    if a != b and bytes(255 - x for x in a) != b:
        fail(f"{label}: stencil samples differ")


def compare_mask(label, ours, reference, kind):
    a, size_a = pixels(ours, "L")
    b, size_b = pixels(reference, "L")
    if size_a != size_b:
        fail(f"{label}: size {size_a} against {size_b}")
        return
    if kind == "mask":
        # An explicit mask: ours white where masked out, pdfimages its samples.
        if a != b and bytes(255 - x for x in a) != b:
            fail(f"{label}: mask samples differ")
        return
    worst = max((abs(x - y) for x, y in zip(a, b)), default=0)
    if worst > 0:
        fail(f"{label}: soft mask differs by up to {worst}")


def compare_raster(tool, name, path, folder, pages, mutool=False):
    for page in range(1, pages + 1):
        ours = os.path.join(folder, f"{name}-raster-{page}.ppm")
        probe(tool, "raster", path, str(page), ours)
        stem = os.path.join(folder, f"{name}-ref-{page}")
        if mutool:
            run(["mutool", "draw", "-q", "-r", "72", "-o", stem + ".ppm", path, str(page)])
        else:
            run(["pdftoppm", "-r", "72", "-f", str(page), "-l", str(page), "-singlefile", path, stem])
        a, size_a = pixels(ours, "RGB")
        b, size_b = pixels(stem + ".ppm", "RGB")
        if size_a != size_b:
            fail(f"{name} page {page} (raster): size {size_a} against {size_b}")
            continue
        mean = sum(abs(x - y) for x, y in zip(a, b)) / max(1, len(a))
        if mean > RASTER_MEAN[name]:
            fail(f"{name} page {page} (raster): mean difference {mean:.3f} from pdftoppm")


# The image fixtures by name: each writes its file at the path given.
BUILDERS = {
    "lossless": image_fixtures.lossless,
    "masks": image_fixtures.masks,
    "inline": image_fixtures.inline,
    "jpeg": lambda p: image_fixtures.jpeg(p, "RGB"),
    "jpeg_gray": lambda p: image_fixtures.jpeg(p, "L"),
    "jpx": image_fixtures.jpx,
    "cairo": image_fixtures.cairo_alpha,
}


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        for name, build in BUILDERS.items():
            path = os.path.join(folder, name + ".pdf")
            build(path)
            check_file(tool, name, path, folder)
            pages = len(set(row[0] for row in listed(path)))
            compare_raster(tool, name, path, folder, pages)
        # pdftoppm paints the cell's empty area of a pattern-filled stencil
        # black; mutool leaves it unpainted, as the pattern has it.
        path = os.path.join(folder, "pattern_stencil.pdf")
        image_fixtures.pattern_stencil(path)
        compare_raster(tool, "pattern_stencil", path, folder, 1, mutool=True)
    return report()


if __name__ == "__main__":
    sys.exit(main())
