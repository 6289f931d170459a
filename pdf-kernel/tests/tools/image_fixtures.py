"""Image fixtures: one page per image, drawn at a placement of its own, built
with pikepdf (raw image streams, masks, inline images), img2pdf (JPEG kept as
it is) and pycairo (an image with alpha, written with a soft mask)."""
import io
import random
import zlib

import img2pdf
import pikepdf
from PIL import Image


def samples(width, height, components, bits, seed):
    """Packed rows of random samples (deterministic)."""
    rng = random.Random(seed)
    row_bytes = (width * components * bits + 7) // 8
    out = bytearray()
    for _ in range(height):
        out += bytes(rng.randrange(256) for _ in range(row_bytes))
    return bytes(out)


def smooth_rgb(width, height):
    img = Image.new("RGB", (width, height))
    img.putdata([((x * 255) // max(1, width - 1), (y * 255) // max(1, height - 1), ((x + y) * 255) // max(1, width + height - 2))
                 for y in range(height) for x in range(width)])
    return img


def page_with(pdf, resources, content, size=(200, 200)):
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, size[0], size[1]],
                                           Resources=resources,
                                           Contents=pdf.make_stream(content)))
    pdf.pages.append(page)


def image_stream(pdf, data, width, height, colour, bits, compress=True, **keys):
    stream = pdf.make_stream(zlib.compress(data) if compress else data)
    stream.Type = pikepdf.Name.XObject
    stream.Subtype = pikepdf.Name.Image
    stream.Width = width
    stream.Height = height
    if colour is not None:
        stream.ColorSpace = colour
    if bits is not None:
        stream.BitsPerComponent = bits
    if compress:
        stream.Filter = pikepdf.Name.FlateDecode
    for key, value in keys.items():
        stream[pikepdf.Name("/" + key)] = value
    return stream


def draw(name="Im0", matrix="150 0 0 150 25 25"):
    return f"q {matrix} cm /{name} Do Q".encode()


def lossless(path):
    """One page per raw image kind; the decoded pixels are compared exactly."""
    pdf = pikepdf.new()
    gray = pikepdf.Name.DeviceGray
    rgb = pikepdf.Name.DeviceRGB
    cases = [
        (samples(37, 23, 1, 8, 1), 37, 23, gray, 8, {}),
        (samples(41, 19, 3, 8, 2), 41, 19, rgb, 8, {}),
        (samples(50, 30, 1, 1, 3), 50, 30, gray, 1, {}),
        (samples(33, 17, 1, 2, 4), 33, 17, gray, 2, {}),
        (samples(29, 21, 1, 4, 5), 29, 21, gray, 4, {}),
        (samples(31, 13, 1, 16, 6), 31, 13, gray, 16, {}),
        (samples(17, 11, 3, 16, 7), 17, 11, rgb, 16, {}),
        (samples(27, 15, 1, 8, 8), 27, 15, gray, 8, {"Decode": [1, 0]}),
        (samples(24, 16, 3, 8, 9), 24, 16, rgb, 8, {"Decode": [1, 0, 0, 1, 1, 0]}),
    ]
    palette = bytes(random.Random(10).randrange(256) for _ in range(3 * 256))
    cases.append((bytes(b % 10 for b in samples(26, 14, 1, 8, 11)), 26, 14,
                  [pikepdf.Name.Indexed, rgb, 9, palette[:30]], 8, {}))
    cases.append((samples(26, 14, 1, 4, 12), 26, 14, [pikepdf.Name.Indexed, rgb, 15, palette[:48]], 4, {}))
    cases.append((samples(20, 20, 1, 8, 13), 20, 20, [pikepdf.Name.Indexed, rgb, 255, palette], 8, {}))
    for data, width, height, colour, bits, keys in cases:
        image = image_stream(pdf, data, width, height, colour, bits, **keys)
        page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image)), draw())
    pdf.save(path)


def masks(path):
    """Stencil, explicit, colour-key and soft masks, and a truncated image."""
    pdf = pikepdf.new()
    gray, rgb = pikepdf.Name.DeviceGray, pikepdf.Name.DeviceRGB
    # Stencils: plain and inverted, filled red.
    for decode in ([0, 1], [1, 0]):
        stencil = image_stream(pdf, samples(40, 40, 1, 1, 20), 40, 40, None, 1, ImageMask=True, Decode=decode)
        page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=stencil)), b"1 0 0 rg " + draw())
    # Explicit mask stream of its own size.
    mask = image_stream(pdf, samples(16, 16, 1, 1, 21), 16, 16, None, 1, ImageMask=True)
    image = image_stream(pdf, bytes(smooth_rgb(32, 32).tobytes()), 32, 32, rgb, 8, Mask=mask)
    page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=image)), draw())
    # Colour key on an indexed image and on an RGB one.
    palette = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    indexed = image_stream(pdf, bytes(b % 4 for b in samples(30, 30, 1, 8, 22)), 30, 30,
                           [pikepdf.Name.Indexed, rgb, 3, palette], 8, Mask=[1, 1])
    page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=indexed)), draw())
    keyed = image_stream(pdf, bytes(smooth_rgb(32, 32).tobytes()), 32, 32, rgb, 8, Mask=[0, 128, 0, 128, 0, 255])
    page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=keyed)), draw())
    # Soft mask: a horizontal ramp.
    ramp = bytes((x * 255) // 31 for _ in range(32) for x in range(32))
    smask = image_stream(pdf, ramp, 32, 32, gray, 8)
    soft = image_stream(pdf, bytes(smooth_rgb(32, 32).tobytes()), 32, 32, rgb, 8, SMask=smask)
    page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=soft)), b"0 0 1 rg 0 0 200 200 re f " + draw())
    # A truncated image: 10 of 30 rows.
    short = image_stream(pdf, samples(30, 10, 3, 8, 23), 30, 30, rgb, 8)
    page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=short)), draw())
    pdf.save(path)


def inline(path):
    """Inline images, one a page (pdfimages loses its place in the content
    after a first one): abbreviations, raw, stencil and ASCIIHex data."""
    pdf = pikepdf.new()
    raw = samples(8, 6, 3, 8, 30)
    page_with(pdf, pikepdf.Dictionary(),
              b"q 100 0 0 80 20 20 cm BI /W 8 /H 6 /BPC 8 /CS /RGB ID " + raw + b"\nEI Q")
    page_with(pdf, pikepdf.Dictionary(), b"q 50 0 0 50 130 30 cm 0 0 1 rg BI /IM true /D [1 0] /W 8 /H 8 ID " +
              samples(8, 8, 1, 1, 32) + b" EI Q")
    gray = samples(5, 4, 1, 8, 31)
    page_with(pdf, pikepdf.Dictionary(), b"q 60 0 0 40 130 130 cm BI /W 5 /H 4 /BPC 8 /CS /G /F /AHx ID\n" +
              gray.hex().encode() + b">\nEI Q")
    pdf.save(path)


def jpeg(path, mode):
    """A JPEG embedded unchanged by img2pdf."""
    img = smooth_rgb(64, 48)
    if mode == "L":
        img = img.convert("L")
    buffer = io.BytesIO()
    img.save(buffer, format="JPEG", quality=90)
    with open(path, "wb") as out:
        out.write(img2pdf.convert(buffer.getvalue()))


def cairo_alpha(path):
    """An ARGB image painted by cairo, which writes it with a soft mask."""
    import cairo
    surface = cairo.PDFSurface(path, 120, 120)
    ctx = cairo.Context(surface)
    image = cairo.ImageSurface(cairo.FORMAT_ARGB32, 16, 16)
    ictx = cairo.Context(image)
    for y in range(16):
        for x in range(16):
            ictx.set_source_rgba(x / 15, y / 15, 0.5, ((x + y) % 16) / 15)
            ictx.rectangle(x, y, 1, 1)
            ictx.fill()
    ctx.set_source_rgb(0.2, 0.6, 0.2)
    ctx.paint()
    ctx.scale(6, 6)
    ctx.set_source_surface(image, 2, 2)
    ctx.get_source().set_filter(cairo.FILTER_NEAREST)
    ctx.paint()
    surface.finish()


def pattern_stencil(path):
    """A stencil filled with a tiling pattern of small squares."""
    pdf = pikepdf.new()
    cell = pdf.make_stream(b"0 0 1 rg 0 0 5 5 re f")
    cell.Type = pikepdf.Name.Pattern
    cell.PatternType = 1
    cell.PaintType = 1
    cell.TilingType = 1
    cell.BBox = [0, 0, 10, 10]
    cell.XStep = 10
    cell.YStep = 10
    cell.Resources = pikepdf.Dictionary()
    stencil = image_stream(pdf, samples(16, 16, 1, 1, 40), 16, 16, None, 1, ImageMask=True)
    page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=stencil), Pattern=pikepdf.Dictionary(P0=cell)),
              b"/Pattern cs /P0 scn " + draw())
    pdf.save(path)


def jpx(path):
    """JPEG 2000 images (lossless): RGB with its colour space and bits left to
    the data's header, and gray with them stated."""
    pdf = pikepdf.new()
    for mode, keys in (("RGB", {}), ("L", {"ColorSpace": pikepdf.Name.DeviceGray, "BitsPerComponent": 8})):
        img = smooth_rgb(24, 18)
        if mode == "L":
            img = img.convert("L")
        buffer = io.BytesIO()
        img.save(buffer, format="JPEG2000", irreversible=False)
        stream = pdf.make_stream(buffer.getvalue())
        stream.Type = pikepdf.Name.XObject
        stream.Subtype = pikepdf.Name.Image
        stream.Width = 24
        stream.Height = 18
        stream.Filter = pikepdf.Name.JPXDecode
        for key, value in keys.items():
            stream[pikepdf.Name("/" + key)] = value
        page_with(pdf, pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=stream)), draw())
    pdf.save(path)
