#!/usr/bin/env python3
"""Checks a book of the PDF engine against its PDF source with outside tools:
the book is read by epub_book.py (text_book.py's lines and the image
items), the source by pdfinfo, pdftotext -raw, pdfimages and pikepdf.

usage: pdf_book.py EPUB_BOOK.py TEXT_BOOK.py XDA_READER.py FAMILY_BOOK_ITEMS.py DECODER BOOK PDF FIRST LAST

Prints the reader's lines, then:
  SIZE <page> ok | SIZE <page> <book w,h> != <expected w,h>
  SIMILARITY <page> <ratio>      book text against pdftotext -raw, white space removed
  JPEG <page> <count> <passed>   "jpg" items and how many are byte for byte a pdfimages -j file
  IMAGES <page> <book> <pdfimages -list>   image items against images and stencils drawn
  MITER <page> <limits>          the MiterLimit of each draw parameter the page's objects use ("-": none)
  PNG <page> <count> <passed>    "png" items and how many decode to the pixels pdfimages -png gives, with
                                 the alpha of their masks (colour keys computed from the samples with pikepdf)
  FAIL <what>                    and exit status 1 (also for a font whose program lacks characters used)
"""
import difflib
import io
import glob
import hashlib
import os
import re
import subprocess
import sys
import tempfile

POINT = 3.5277777777777777


def visible(text):
    return re.sub(r"\s+", "", text)


def unescape(text):
    """Text codes keep controls as "\\XXXX" and a backslash as two."""
    return re.sub(r"\\\\|\\([0-9A-Fa-f]{4})", lambda m: "\\" if m.group(0) == "\\\\" else chr(int(m.group(1), 16)),
                  text)


def page_items(argv):
    """Page -> the bytes of its "png" image items, read as epub_book.py reads them;
    page -> the MiterLimit of each draw parameter its objects use, in order ("-": none)."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[3])))
    import quir_items as quir
    items = quir.live_items(argv[6])
    found, miters = {}, {}
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir.decode_parts(items, argv[5], scratch)
    document = quir.xml_part(texts, "/Doc_1/Document.xml")
    resources = quir.public_resources(texts, document)
    for number, (part, page, local) in enumerate(quir.pages(texts, document, resources), start=1):
        miters[number] = []
        for placed in page.iter("PageObject"):
            unit, base = local[int(placed.get("BaseRef"))]
            if unit.tag == "Image":
                name = unit.find("Data/ImageFile").text
                if name.lower().endswith(".png"):
                    found.setdefault(number, []).append(texts[base + "/" + name])
            if placed.get("DrawParam") is not None:
                param = local[int(placed.get("DrawParam"))][0]
                miters[number].append(param.findtext("MiterLimit") or "-")
    return found, miters


def components(space):
    """Colour components of a colour space value (pikepdf)."""
    import pikepdf
    if isinstance(space, pikepdf.Array):
        family = str(space[0])
        if family == "/Indexed":
            return 1
        if family == "/ICCBased":
            return int(space[1].get("/N", 3))
        if family == "/DeviceN":
            return len(space[1])
        return {"/CalRGB": 3, "/Lab": 3}.get(family, 1)
    return {"/DeviceRGB": 3, "/RGB": 3, "/CalRGB": 3, "/DeviceCMYK": 4, "/CMYK": 4, "/Lab": 3}.get(str(space), 1)


def colour_key_alpha(image):
    """The alpha an image XObject's colour-key /Mask array gives each pixel,
    from its raw samples (before Decode): 0 where every component is in range."""
    from PIL import Image
    keys = [int(v) for v in image.Mask]
    width, height, bpc = int(image.Width), int(image.Height), int(image.BitsPerComponent)
    n = components(image.get("/ColorSpace"))
    data = image.read_bytes()
    stride = (width * n * bpc + 7) // 8
    alpha = bytearray()
    for y in range(height):
        row = data[y * stride:(y + 1) * stride].ljust(stride, b"\0")
        for x in range(width):
            keyed = True
            for c in range(n):
                k = x * n + c
                if bpc == 16:
                    value = row[2 * k] << 8 | row[2 * k + 1]
                elif bpc == 8:
                    value = row[k]
                else:
                    bit = k * bpc
                    value = (row[bit // 8] >> (8 - bpc - bit % 8)) & ((1 << bpc) - 1)
                keyed = keyed and keys[2 * c] <= value <= keys[2 * c + 1]
            alpha.append(0 if keyed else 255)
    return Image.frombytes("L", (width, height), bytes(alpha))


def pdfimages_png(pdf, number, scratch):
    """(RGB image, alpha or None) of each image pdfimages -png extracts from
    the page: soft masks as they are, explicit masks with their Decode
    applied (pdfimages writes them without it), colour keys computed from the
    samples; (None, stencil) for stencils."""
    import pikepdf
    from PIL import Image, ImageChops
    listing = subprocess.run(["pdfimages", "-list", "-f", str(number), "-l", str(number), pdf], capture_output=True,
                             text=True).stdout.splitlines()[2:]
    subprocess.run(["pdfimages", "-png", "-f", str(number), "-l", str(number), pdf, scratch + "/p"], check=True)
    files = sorted(glob.glob(scratch + "/p-*.png"))
    result = []
    with pikepdf.open(pdf) as document:
        for row, path in zip(listing, files):
            fields = row.split()
            kind = fields[2]
            image = document.get_object(int(fields[10]), 0) if fields[10].isdigit() else None
            if kind == "smask" and result:
                result[-1] = (result[-1][0], Image.open(path).convert("L"))
            elif kind == "mask" and result:
                alpha = Image.open(path).convert("L")
                decode = image.Mask.get("/Decode") if image is not None else None
                if decode is not None and float(decode[0]) == 1:
                    alpha = ImageChops.invert(alpha)
                result[-1] = (result[-1][0], alpha)
            elif kind == "stencil":
                result.append((None, Image.open(path).convert("L")))
            elif kind == "image":
                keyed = image is not None and isinstance(image.get("/Mask"), pikepdf.Array)
                result.append((Image.open(path).convert("RGB"), colour_key_alpha(image) if keyed else None))
    return result


def same_pixels(item, source):
    """Whether a book's PNG holds the source's RGB pixels and its alpha (opaque without a mask)."""
    from PIL import Image, ImageChops
    image = Image.open(io.BytesIO(item)).convert("RGBA")
    rgb, mask = source
    if rgb is None:
        # A stencil: alpha where it paints (either polarity of the extracted bits).
        alpha = image.getchannel("A")
        return alpha.size == mask.size and min(ImageChops.difference(alpha, mask).getextrema()[1],
                                               ImageChops.difference(alpha, ImageChops.invert(mask)).getextrema()[1]) <= 3
    if image.size != rgb.size:
        return False
    if max(high for low, high in ImageChops.difference(image.convert("RGB"), rgb).getextrema()) > 3:
        return False
    alpha = image.getchannel("A")
    if mask is None:
        return alpha.getextrema() == (255, 255)
    if mask.size != alpha.size:
        mask = mask.resize(alpha.size, Image.NEAREST)
    return ImageChops.difference(alpha, mask).getextrema()[1] <= 3


def main(argv):
    reader = subprocess.run([sys.executable] + argv[1:7], capture_output=True, text=True)
    print(reader.stdout, end="")
    if reader.returncode:
        print("FAIL reader %s" % reader.stderr.strip())
        return 1
    pdf, first, last = argv[7], int(argv[8]), int(argv[9])
    failures = []
    boxes, texts, images = {}, {}, {}
    for line in reader.stdout.splitlines():
        words = line.split(" ")
        if words[0] == "PAGE":
            box = [float(v) for v in words[2][4:].split(",")]
            boxes[int(words[1])] = (box[2], box[3])
        elif words[0] == "CODE":
            texts.setdefault(int(words[1]), []).append(unescape(" ".join(words[4:])))
        elif words[0] == "FONT" and not line.endswith("missing="):
            # An embedded program (read by fontTools) maps every character its texts use.
            failures.append("font %s lacks characters" % words[1])
        elif words[0] == "IMAGE":
            images.setdefault(int(words[1]), []).append((words[2], words[4]))

    pngs_by_page, miters = page_items(argv)
    import pikepdf
    with pikepdf.open(pdf) as document:
        units = [float(page.obj.get("/UserUnit", 1)) for page in document.pages]
    info = subprocess.run(["pdfinfo", "-box", "-f", str(first), "-l", str(last), pdf], capture_output=True,
                          text=True).stdout
    if len(boxes) != last - first + 1:
        failures.append("pages %d, expected %d" % (len(boxes), last - first + 1))
    for number in range(first, last + 1):
        output = number - first + 1
        crop = re.search(r"Page\s+%d CropBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)" % number, info)
        rotation = re.search(r"Page\s+%d rot:\s+(\d+)" % number, info)
        x0, y0, x1, y1 = (float(v) for v in crop.groups())
        width, height = abs(x1 - x0), abs(y1 - y0)
        if rotation and int(rotation.group(1)) % 180 == 90:
            width, height = height, width
        unit = units[number - 1]
        expected = (width * unit * POINT, height * unit * POINT)
        got = boxes.get(output, (0, 0))
        if abs(got[0] - expected[0]) > 1 or abs(got[1] - expected[1]) > 1:
            failures.append("size of page %d" % output)
            print("SIZE %d %.1f,%.1f != %.1f,%.1f" % (output, got[0], got[1], expected[0], expected[1]))
        else:
            print("SIZE %d ok" % output)
        source = subprocess.run(["pdftotext", "-raw", "-f", str(number), "-l", str(number), pdf, "-"],
                                capture_output=True, text=True).stdout
        book_text = visible("".join(texts.get(output, [])))
        ratio = difflib.SequenceMatcher(None, book_text, visible(source), autojunk=False).ratio() \
            if book_text or visible(source) else 1.0
        print("SIMILARITY %d %.4f" % (output, ratio))
        if ratio < 0.98:
            failures.append("text of page %d" % output)
        with tempfile.TemporaryDirectory() as scratch:
            subprocess.run(["pdfimages", "-j", "-f", str(number), "-l", str(number), pdf, scratch + "/i"],
                           check=True)
            extracted = set()
            for path in glob.glob(scratch + "/*.jpg"):
                with open(path, "rb") as f:
                    extracted.add(hashlib.sha256(f.read()).hexdigest())
        jpegs = [digest for kind, digest in images.get(output, []) if kind == "jpg"]
        passed = sum(1 for digest in jpegs if digest in extracted)
        print("JPEG %d %d %d" % (output, len(jpegs), passed))
        if passed != len(jpegs):
            failures.append("jpg items of page %d" % output)
        listing = subprocess.run(["pdfimages", "-list", "-f", str(number), "-l", str(number), pdf],
                                 capture_output=True, text=True).stdout.splitlines()[2:]
        # Each drawing of an image or stencil is one image item.
        drawn = sum(1 for row in listing if row.split()[2] in ("image", "stencil"))
        print("IMAGES %d %d %d" % (output, len(images.get(output, [])), drawn))
        if len(images.get(output, [])) != drawn:
            failures.append("image count of page %d" % output)
        pngs = pngs_by_page.get(output, [])
        with tempfile.TemporaryDirectory() as scratch:
            sources = pdfimages_png(pdf, number, scratch) if pngs else []
            # Each source serves one item.
            passed = 0
            for item in pngs:
                match = next((k for k, source in enumerate(sources) if same_pixels(item, source)), None)
                if match is not None:
                    passed += 1
                    del sources[match]
        print("PNG %d %d %d" % (output, len(pngs), passed))
        if passed != len(pngs):
            failures.append("png items of page %d" % output)
        print("MITER %d %s" % (output, " ".join(miters.get(output, []))))
    for failure in failures:
        print("FAIL %s" % failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
