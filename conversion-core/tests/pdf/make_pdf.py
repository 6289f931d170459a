#!/usr/bin/env python3
"""Writes the PDF engine's fixtures into FOLDER, byte by byte (no PDF library
makes them), plus enciphered copies through pikepdf and damaged variants.

usage: make_pdf.py FOLDER

  pages.pdf      4 pages: text with paths; /Rotate 90 with a clip; /UserUnit 2 with a
                 CropBox; a form drawn twice; axial and radial shadings
  jpeg.pdf       a grey and an RGB JPEG image (passed through), a JPEG with
                 a soft mask, Flate RGB with a colour key, indexed, CMYK JPEG, 1-bit grey, a stencil mask
  masks.pdf      explicit /Mask streams, colour keys and inline images (one a page)
  strokes.pdf    two pages of strokes with miter limits other than the default; its table
                 lists object 0 and an unused object in use at offset 0
  long.pdf       45 pages of one line each (progress), short.pdf 12 pages;
                 long_damaged.pdf: long.pdf whose page 20 has a content stream that does not inflate
  owner.pdf      pages.pdf enciphered with an owner password only
  user.pdf       pages.pdf enciphered with a user password
  empty.pdf      a page tree without pages
  truncated.pdf  the first half of pages.pdf; xref.pdf: its cross-reference
                 table and trailer overwritten
  text.pdf, zip.pdf, epub.pdf: other files renamed; book.zid
  type3_*.pdf    the PDF kernel's Type 3 fixtures (type3_fixtures.py); type3_text.pdf
                 reads "XYZ" through its ToUnicode map
  cjk_cmap.pdf   Chinese text in GBK bytes of a font without a program on the predefined
                 GBK-EUC-H CMap, a line in UniGB-UCS2-H
  cjk_identity.pdf  Chinese text on Identity-H with an embedded TrueType subset (written
                 by cairo with the installed WenQuanYi Zen Hei, when there is one)
  programs.pdf   embedded Type 1, CFF, CID-keyed CFF and TrueType programs over two pages (a
                 form on the second), and a Type 0 font whose program is noise
  damaged.pdf    two fonts over an OpenType CFF program with a glyph far past its box, the
                 first showing it only on page 2, the second at its first use;
                 damaged_late.pdf: the same with a third page of sound glyphs
  outline_loop.pdf  an outline whose Next chain returns to its first item and whose
                 child lists itself as its own First
  links.pdf      the PDF kernel's link fixture: every action kind, named
                 destinations, a nested outline (check_links.py)
  shared.pdf     10 pages sharing image objects: a soft-masked RGB image on every page
                 (twice on page 2), a stencil blue on pages 1 and 3 and red on page 2, a grey
                 image on page 5 only, an RGB image on pages 1 and 10 (flushed in between)
  kept_jpeg.pdf  9 pages of text, JPEG images passed through (no picture waits for its
                 coding): one drawn on pages 2 and 4, one on pages 1 and 9 (flushed in between),
                 one on page 8 only
  ahead.pdf      14 pages whose pictures start on the pool before their page comes: a
                 soft-masked picture of its own on every page, one more on pages 3 and 12,
                 a stencil in a colour of the page's (the same on pages 5 to 7)
  parsed.pdf     9 pages whose first draws, before its text, a soft-masked picture, a plain
                 one, a stencil and one with an explicit mask, started while the page is
                 parsed; page 3 draws the plain one again, page 8 (after a flush) all but
                 the stencil, page 9 the soft-masked one
"""
import io
import os
import subprocess
import sys
import zipfile
import zlib

from PIL import Image


def build(objects, root=1):
    """A PDF of the given object bodies (bytes), numbered from 1."""
    out = io.BytesIO()
    out.write(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
    start = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    for offset in offsets:
        out.write(b"%010d 00000 n \n" % offset)
    out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, start))
    return out.getvalue()


def stream(dictionary, data, compress=True):
    if compress:
        data = zlib.compress(data)
        dictionary += b" /Filter /FlateDecode"
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def document(pages, extra):
    """pages: (page dictionary entries, content bytes); extra: further objects
    (numbered after the catalog, page tree and font, from 4)."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    objects += extra
    kids = []
    for entries, content in pages:
        objects.append(stream(b"", content))
        content_number = len(objects)
        objects.append(b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> "
                       b"/XObject << " + b"".join(b"/X%d %d 0 R " % (k, k) for k in range(4, 4 + len(extra))) +
                       b">> /Shading << /S1 << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [72 0 272 0] "
                       b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true true] >> "
                       b"/S2 << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [400 400 0 400 400 100] "
                       b"/Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> >> >> >> /Contents %d 0 R " % content_number + entries + b" >>")
        kids.append(len(objects))
    objects[1] = (b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) +
                  b"] /Count %d >>" % len(kids))
    return build(objects)


def text_line(x, y, size, text):
    return b"BT /F1 %d Tf %d %d Td (%s) Tj ET\n" % (size, x, y, text)


def pages_pdf():
    form = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 3 0 R >> >>",
                  text_line(0, 10, 12, b"Form text drawn twice") + b"0 0 200 40 re S\n")
    first = (text_line(72, 720, 24, b"Pages of the PDF engine") + text_line(72, 690, 12, b"Plain text on page one.") +
             b"0.8 0.1 0.1 rg 72 500 200 100 re f\n"
             b"0 0 1 RG 3 w [6 3] 0 d 72 450 m 300 450 l S\n"
             b"0 0.5 0 rg 0 0 0 RG 1 w 100 300 m 150 400 250 400 300 300 c h B\n"
             b"q 1 0 0 1 72 200 cm /X4 Do Q q 1 0 0 1 300 100 cm /X4 Do Q\n")
    second = (text_line(72, 500, 14, b"A rotated page.") + b"0 0 0 rg 72 400 100 50 re f\n"
              b"q 72 100 100 50 re W n 0 0 1 rg 50 80 200 100 re f " + text_line(60, 120, 12, b"Clipped text") + b"Q\n")
    third = text_line(50, 300, 10, b"User unit two with a crop box.")
    fourth = (text_line(72, 700, 12, b"Invisible text follows.") + b"BT 3 Tr /F1 12 Tf 72 650 Td (Hidden words) Tj ET\n"
              b"q 72 300 200 100 re W n /S1 sh Q q 300 300 200 200 re W n /S2 sh Q\n")
    return document([(b"/MediaBox [0 0 612 792]", first), (b"/MediaBox [0 0 612 792] /Rotate 90", second),
                     (b"/MediaBox [0 0 400 400] /CropBox [10 20 310 220] /UserUnit 2", third),
                     (b"/MediaBox [0 0 595 842]", fourth)], [form])


def jpeg(mode, size, colour):
    data = io.BytesIO()
    Image.new(mode, size, colour).save(data, "JPEG", quality=90)
    return data.getvalue()


def jpeg_pdf(folder):
    grey = jpeg("L", (40, 30), 128)
    rgb = jpeg("RGB", (64, 48), (200, 40, 10))
    mask = stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceGray "
                  b"/BitsPerComponent 8", bytes(range(64)) * 48)
    images = [stream(b"/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceGray "
                     b"/BitsPerComponent 8 /Filter /DCTDecode", grey, compress=False),
              stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /Filter /DCTDecode", rgb, compress=False),
              stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /SMask 7 0 R /Filter /DCTDecode", rgb, compress=False),
              mask]
    # Decoded kinds: Flate RGB with a colour key, indexed, CMYK JPEG, 1-bit grey, a stencil mask.
    rgb_pixels = b"".join(bytes((x * 8 % 256, y * 8 % 256, 90)) for y in range(16) for x in range(24))
    cmyk = io.BytesIO()
    Image.new("CMYK", (20, 10), (10, 200, 30, 0)).save(cmyk, "JPEG", quality=90)
    images += [stream(b"/Type /XObject /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceRGB "
                      b"/BitsPerComponent 8 /Mask [0 40 0 40 0 255]", rgb_pixels),
               stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace [/Indexed /DeviceRGB 3 "
                      b"<ff000000ff000000ffffff00>] /BitsPerComponent 8",
                      bytes((x + y) % 4 for y in range(16) for x in range(16))),
               stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true", bytes([0xF0, 0x0F]) * 16),
               stream(b"/Type /XObject /Subtype /Image /Width 20 /Height 10 /ColorSpace /DeviceCMYK "
                      b"/BitsPerComponent 8 /Filter /DCTDecode", cmyk.getvalue(), compress=False),
               stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 1", bytes([0xAA, 0x55]) * 8),
               stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true /Decode [1 0]",
                      bytes([0xFF, 0x00]) * 16)]
    content = (b"q 200 0 0 150 72 500 cm /X4 Do Q q 0 -128 96 0 300 600 cm /X5 Do Q "
               b"q 128 0 0 96 72 200 cm /X6 Do Q q 96 0 0 64 300 400 cm /X8 Do Q q 64 0 0 64 420 400 cm /X9 Do Q "
               b"q 80 0 0 40 300 300 cm /X11 Do Q q 64 0 0 32 420 300 cm /X12 Do Q "
               b"0 0.6 0 rg q 32 0 0 32 500 300 cm /X13 Do Q\n" + text_line(72, 100, 12, b"Eight images."))
    with open(os.path.join(folder, "grey.jpg"), "wb") as f:
        f.write(grey)
    with open(os.path.join(folder, "rgb.jpg"), "wb") as f:
        f.write(rgb)
    return document([(b"/MediaBox [0 0 612 792]", content)], images)


def inline_image(dictionary, data):
    """An inline image at the current matrix; data avoid whitespace-delimited "EI"."""
    return b"BI " + dictionary + b" ID " + data + b"\nEI\n"


def masks_pdf():
    """Explicit /Mask streams (same size; smaller with Decode [1 0]), colour
    keys (RGB, indexed, 4-bit grey) and inline images (RGB, 4-bit grey, a
    stencil), one inline image a page."""
    rgb = b"".join(bytes((x * 10 % 256, y * 10 % 256, 120)) for y in range(24) for x in range(32))
    mask = b"".join(bytes([0xF0 if y < 12 else 0x3C]) * 4 for y in range(24))
    small_mask = b"".join(bytes([0xA5 if y % 3 else 0xFF, 0x0F]) for y in range(12))
    grey4 = bytes(((x % 16) << 4 | ((x + y) % 16)) for y in range(8) for x in range(8))
    images = [stream(b"/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /Mask 5 0 R", rgb),
              stream(b"/Type /XObject /Subtype /Image /Width 32 /Height 24 /ImageMask true /BitsPerComponent 1", mask),
              stream(b"/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /Mask 7 0 R", rgb),
              stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 12 /ImageMask true /BitsPerComponent 1 /Decode [1 0]",
                     small_mask),
              stream(b"/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /Mask [0 100 0 255 100 130]", rgb),
              stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace [/Indexed /DeviceRGB 3 "
                     b"<ff000000ff000000ffffff00>] /BitsPerComponent 8 /Mask [1 2]",
                     bytes((x + y) % 4 for y in range(16) for x in range(16))),
              stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceGray "
                     b"/BitsPerComponent 4 /Mask [3 9]", grey4)]
    explicit = b"q 128 0 0 96 72 500 cm /X4 Do Q q 128 0 0 96 300 500 cm /X6 Do Q\n"
    keyed = b"q 128 0 0 96 72 500 cm /X8 Do Q q 64 0 0 64 300 500 cm /X9 Do Q q 128 0 0 64 72 300 cm /X10 Do Q\n"
    inline_rgb = inline_image(b"/W 8 /H 4 /CS /RGB /BPC 8",
                              b"".join(bytes((40 + 20 * x, 60 + 30 * y, 90)) for y in range(4) for x in range(8)))
    inline_grey = inline_image(b"/W 8 /H 6 /CS /G /BPC 4", bytes((x * 2 << 4 | (x * 2 + y) % 16)
                                                                for y in range(6) for x in range(4)))
    inline_stencil = inline_image(b"/W 16 /H 8 /IM true", bytes([0xC3, 0x3C]) * 8)
    pages = [explicit, keyed, b"q 160 0 0 80 72 500 cm " + inline_rgb + b"Q\n",
             b"q 120 0 0 90 72 500 cm " + inline_grey + b"Q\n",
             b"0.2 0.4 0.8 rg q 128 0 0 64 72 500 cm " + inline_stencil + b"Q\n"]
    return document([(b"/MediaBox [0 0 612 792]", content + text_line(72, 100, 12, b"Masked images."))
                     for content in pages], images)


def shared_pdf():
    """Image objects drawn by several pages (see the usage)."""
    rgb = b"".join(bytes((x * 4 % 256, y * 5 % 256, 90)) for y in range(48) for x in range(64))
    alpha = b"".join(bytes([255 if (x // 8 + y // 8) % 2 else 96]) for y in range(48) for x in range(64))
    grey = bytes((x * 8 + y) % 256 for y in range(20) for x in range(30))
    other = b"".join(bytes((200, x * 10 % 256, y * 10 % 256)) for y in range(16) for x in range(24))
    images = [stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /SMask 5 0 R", rgb),
              stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceGray "
                     b"/BitsPerComponent 8", alpha),
              stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true", bytes([0xF0, 0x0F]) * 16),
              stream(b"/Type /XObject /Subtype /Image /Width 30 /Height 20 /ColorSpace /DeviceGray "
                     b"/BitsPerComponent 8", grey),
              stream(b"/Type /XObject /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8", other)]
    background = b"q 256 0 0 192 72 500 cm /X4 Do Q\n"
    stencil = b"q %s rg 64 0 0 64 360 500 cm /X6 Do Q\n"
    pages = []
    for number in range(1, 11):
        content = background
        if number == 2:
            content += b"q 128 0 0 96 72 300 cm /X4 Do Q\n" + stencil % b"1 0 0"
        if number in (1, 3):
            content += stencil % b"0 0 1"
        if number == 5:
            content += b"q 120 0 0 80 72 300 cm /X7 Do Q\n"
        if number in (1, 10):
            content += b"q 96 0 0 64 300 300 cm /X8 Do Q\n"
        pages.append((b"/MediaBox [0 0 612 792]", content + text_line(72, 100, 12, b"Page %d." % number)))
    return document(pages, images)


def kept_jpeg_pdf():
    """JPEG images passed through and drawn by several pages (see the usage)."""
    images = [stream(b"/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /Filter /DCTDecode", jpeg("RGB", (32, 24), colour), compress=False)
              for colour in ((200, 40, 10), (10, 160, 40), (30, 30, 220))]
    pages = []
    for number in range(1, 10):
        content = b""
        if number in (2, 4):
            content += b"q 128 0 0 96 72 500 cm /X4 Do Q\n"
        if number in (1, 9):
            content += b"q 96 0 0 72 300 500 cm /X5 Do Q\n"
        if number == 8:
            content += b"q 64 0 0 48 300 300 cm /X6 Do Q\n"
        pages.append((b"/MediaBox [0 0 612 792]", content + text_line(72, 100, 12, b"Page %d of text." % number)))
    return document(pages, images)


def ahead_pdf():
    """Pictures of the next pages (see the usage)."""
    images = []
    for number in range(16):
        rgb = b"".join(bytes(((x * (number + 5)) % 256, (y * 3 + number * 17) % 256, (x + y * number) % 256))
                       for y in range(30) for x in range(40))
        alpha = bytes(((x * 6 + y * number) % 256) for y in range(30) for x in range(40))
        images.append(stream(b"/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceRGB "
                             b"/BitsPerComponent 8 /SMask %d 0 R" % (5 + 2 * number), rgb))
        images.append(stream(b"/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceGray "
                             b"/BitsPerComponent 8", alpha))
    images.append(stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true", bytes([0xC3, 0x3C]) * 16))
    stencil = len(images) + 3
    pages = []
    for page in range(14):
        content = b"q 160 0 0 120 72 500 cm /X%d Do Q\n" % (4 + 2 * page)
        if page in (2, 11):
            content += b"q 80 0 0 60 300 500 cm /X%d Do Q\n" % (4 + 2 * 15)
        colour = (0, 0, 1) if page < 4 else (1, 0, 0) if page < 7 else (page / 14.0, 0.5, 0)
        content += b"q %.3f %.3f %.3f rg 64 0 0 64 360 300 cm /X%d Do Q\n" % (colour + (stencil,))
        pages.append((b"/MediaBox [0 0 612 792]", content + text_line(72, 100, 12, b"Page %d." % (page + 1))))
    return document(pages, images)


def parsed_pdf():
    """Pictures started while their page is parsed (see the usage)."""
    rgb = b"".join(bytes(((x * 7) % 256, (y * 9) % 256, (x * y) % 256)) for y in range(48) for x in range(64))
    alpha = bytes(((x * 4 + y * 3) % 256) for y in range(48) for x in range(64))
    plain = b"".join(bytes((200, (x * 11) % 256, (y * 13) % 256)) for y in range(30) for x in range(40))
    framed = b"".join(bytes(((x * 5) % 256, 90, (y * 12) % 256)) for y in range(20) for x in range(48))
    images = [stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /SMask 5 0 R", rgb),
              stream(b"/Type /XObject /Subtype /Image /Width 64 /Height 48 /ColorSpace /DeviceGray "
                     b"/BitsPerComponent 8", alpha),
              stream(b"/Type /XObject /Subtype /Image /Width 40 /Height 30 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8", plain),
              stream(b"/Type /XObject /Subtype /Image /Width 16 /Height 16 /ImageMask true", bytes([0x81, 0x7E]) * 16),
              stream(b"/Type /XObject /Subtype /Image /Width 48 /Height 20 /ColorSpace /DeviceRGB "
                     b"/BitsPerComponent 8 /Mask 9 0 R", framed),
              stream(b"/Type /XObject /Subtype /Image /Width 48 /Height 20 /ImageMask true /BitsPerComponent 1",
                     b"".join(bytes([0xF0 if y < 10 else 0x3C]) * 6 for y in range(20)))]
    soft = b"q 256 0 0 192 72 500 cm /X4 Do Q\n"
    plain_draw = b"q 160 0 0 120 340 500 cm /X6 Do Q\n"
    stencil = b"q 0 0 1 rg 64 0 0 64 72 400 cm /X7 Do Q\n"
    explicit = b"q 192 0 0 80 200 380 cm /X8 Do Q\n"
    text = b"".join(text_line(72, 340 - 14 * k, 12, b"Line %d of the page." % k) for k in range(20))
    pages = []
    for number in range(1, 10):
        content = b""
        if number == 1:
            content = soft + plain_draw + stencil + explicit
        elif number == 3:
            content = plain_draw
        elif number == 8:
            content = soft + plain_draw + explicit
        elif number == 9:
            content = soft
        pages.append((b"/MediaBox [0 0 612 792]", content + text + text_line(72, 40, 12, b"Page %d." % number)))
    return document(pages, images)


def pictures_pdf():
    """Twelve pages drawing three pictures of their own each, and on page 6
    an image whose colour space names nothing, which cannot be decoded; page 8
    shows one more picture, soft-masked, only placed where nothing can be drawn
    (a matrix of 1e12), which the book leaves out."""
    images = []
    for number in range(36):
        pixels = b"".join(bytes(((x * (number + 3)) % 256, (y * 7 + number * 11) % 256, (x * y + number) % 256))
                          for y in range(40) for x in range(56))
        images.append(stream(b"/Type /XObject /Subtype /Image /Width 56 /Height 40 /ColorSpace /DeviceRGB "
                             b"/BitsPerComponent 8", pixels))
    images.append(stream(b"/Type /XObject /Subtype /Image /Width 56 /Height 40 /ColorSpace /NoSuchSpace "
                         b"/BitsPerComponent 8", bytes(56 * 40 * 3)))
    images.append(stream(b"/Type /XObject /Subtype /Image /Width 56 /Height 40 /ColorSpace /DeviceRGB "
                         b"/BitsPerComponent 8 /SMask 42 0 R", bytes(range(256)) * 26 + bytes(56 * 40 * 3 - 256 * 26)))
    images.append(stream(b"/Type /XObject /Subtype /Image /Width 56 /Height 40 /ColorSpace /DeviceGray "
                         b"/BitsPerComponent 8", bytes(range(56)) * 40))
    pages = []
    for page in range(12):
        content = b"".join(b"q 112 0 0 80 %d 500 cm /X%d Do Q\n" % (72 + 150 * k, 4 + 3 * page + k) for k in range(3))
        if page == 5:
            content += b"q 112 0 0 80 72 300 cm /X40 Do Q\n"
        if page == 7:
            content += b"q 1000000000000 0 0 1000000000000 0 0 cm /X41 Do Q\n"
        pages.append((b"/MediaBox [0 0 612 792]", content + text_line(72, 100, 12, b"Page %d." % (page + 1))))
    return document(pages, images)


def strokes_pdf():
    """Strokes with miter limits (4 M, 1.5 M and the default), joins and caps, as a
    slide writer draws them; like that writer's, its table lists object 0 in use
    at offset 0, and one more number after the last object."""
    first = (text_line(72, 700, 24, b"Strokes with miter limits") +
             b"q 4 M 0.5 w 1 j 0 0 1 RG 72 600 m 300 650 l 500 600 l S Q\n"
             b"q 2 J 2 j 5 w 72 500 m 300 520 l 500 500 l S Q\n"
             b"q 1.5 M 3 w 0 J 0 j 0.2 0.6 0.2 rg 72 300 m 150 450 l 220 300 l h B Q\n" +
             text_line(72, 200, 12, b"Below the strokes."))
    second = b"4 M 1 w 72 100 200 100 re S\n" + text_line(72, 300, 12, b"A page stroked at 4 M.")
    data = document([(b"/MediaBox [0 0 1024 768]", first), (b"/MediaBox [0 0 1024 768]", second)], [])
    rows = data.rfind(b"\nxref\n") + 1
    size = int(data[rows:].split(b"\n")[1].split()[1])
    table = data[rows:].replace(b"0000000000 65535 f ", b"0000000000 00000 n ", 1)
    table = table.replace(b"xref\n0 %d\n" % size, b"xref\n0 %d\n" % (size + 1), 1)
    table = table.replace(b"trailer\n<< /Size %d " % size, b"0000000000 00000 n \ntrailer\n<< /Size %d " % (size + 1), 1)
    return data[:rows] + table


def lines_pdf(count):
    return document([(b"/MediaBox [0 0 300 200]", text_line(20, 100, 12, b"Line of page %d" % (k + 1)))
                     for k in range(count)], [])


def lines_damaged_pdf(count, damaged):
    """lines_pdf(count) whose page `damaged` has a content stream that does not inflate."""
    data = lines_pdf(count)
    packed = zlib.compress(text_line(20, 100, 12, b"Line of page %d" % damaged))
    assert data.count(packed) == 1
    return data.replace(packed, b"\xff" * len(packed))


CJK_LINES = ["中文排版测试，你好世界", "没有字体程序的宋体", "第三行：汉字和标点。"]


def cjk_cmap_pdf():
    """A Type 0 font naming a standard Chinese face, no program, on predefined CMaps."""
    def font(encoding):
        return (b"<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /" + encoding +
                b" /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
                b"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> "
                b"/FontDescriptor << /Type /FontDescriptor /FontName /STSong-Light /Flags 6 "
                b"/FontBBox [-25 -254 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 "
                b"/StemV 93 >> /DW 1000 >>] >>")

    def hexes(data):
        return b"<" + data.hex().encode() + b">"
    content = b""
    for k, line in enumerate(CJK_LINES[:2]):
        content += b"BT /C1 20 Tf 40 %d Td %s Tj ET\n" % (320 - 40 * k, hexes(line.encode("gbk")))
    content += b"BT /C2 20 Tf 40 240 Td %s Tj ET\n" % hexes(CJK_LINES[2].encode("utf-16-be"))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
               font(b"GBK-EUC-H"), font(b"UniGB-UCS2-H"), None, stream(b"", content)]
    objects[4] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /C1 3 0 R "
                  b"/C2 4 0 R >> >> /Contents 6 0 R >>")
    return build(objects)


def cjk_identity_pdf(path):
    """Written by cairo, which embeds the face's TrueType subset as a CID font on Identity-H."""
    import cairo
    surface = cairo.PDFSurface(path, 400, 300)
    context = cairo.Context(surface)
    context.select_font_face("WenQuanYi Zen Hei")
    context.set_font_size(18)
    for k, line in enumerate(CJK_LINES):
        context.move_to(30, 60 + 40 * k)
        context.show_text(line)
    surface.finish()


FONT_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fonts", "data")
CID_TEXT = "AaBb[]Cc"  # the characters of CID_GLYPHS, through the ToUnicode map
CID_GLYPHS = [27, 28, 34, 35, 40, 41, 42, 43]
REFUSED_TEXT = "refused, still refused"


def to_unicode(pairs, width=2):
    """A ToUnicode CMap of codes of width bytes: (code, text) pairs."""
    code = "<%%0%dX>" % (2 * width)
    body = "".join((code + " <%s>\n") % (c, text.encode("utf-16-be").hex().upper()) for c, text in pairs)
    return ("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n%s %s\n"
            "endcodespacerange\n%d beginbfchar\n%sendbfchar\nendcmap\n"
            "CMapName currentdict /CMap defineresource pop\nend\nend\n"
            % (code % 0, code % (256 ** width - 1), len(pairs), body)).encode()


def damaged_pdf(folder, pages=2):
    """Two fonts over one OpenType CFF program (font_program_check.py's
    far.otf) whose glyph "damaged" lies far past its box: "Limit" shows the
    sound glyph first (A) and the damaged one (B) on page 2; "LimitToo"
    shows the damaged one first. A third page shows A again in both."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fonts"))
    import font_program_check
    font_program_check.make(folder)
    with open(os.path.join(folder, "far.otf"), "rb") as f:
        program = f.read()
    for made in ("far.otf", "many-points.otf"):
        os.remove(os.path.join(folder, made))
    kids = b" ".join(b"%d 0 R" % (8 + 2 * k) for k in range(pages))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages,
               stream(b"/Subtype /OpenType", program), stream(b"", to_unicode([(65, "A"), (66, "B")], 1))]
    for name in (b"Limit", b"LimitToo"):
        objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /" + name + b" /FirstChar 65 /LastChar 66 "
                       b"/Widths [600 600] /Encoding << /Type /Encoding /Differences [65 /sound /damaged] >> "
                       b"/ToUnicode 4 0 R /FontDescriptor << /Type /FontDescriptor /FontName /" + name +
                       b" /Flags 4 /FontBBox [0 0 600 700] /ItalicAngle 0 /Ascent 800 /Descent -200 "
                       b"/CapHeight 700 /StemV 80 /FontFile3 3 0 R >> >>")
    resources = b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >>"
    objects.append(stream(b"", b"BT /F1 24 Tf 40 300 Td (AA) Tj ET\nBT /F2 24 Tf 40 250 Td (BA) Tj ET\n"))
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] " + resources + b" /Contents 7 0 R >>")
    objects.append(stream(b"", b"BT /F1 24 Tf 40 300 Td (BAB) Tj ET\n"))
    objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] " + resources + b" /Contents 9 0 R >>")
    if pages > 2:
        objects.append(stream(b"", b"BT /F1 24 Tf 40 300 Td (A) Tj ET\nBT /F2 24 Tf 40 250 Td (A) Tj ET\n"))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] " + resources + b" /Contents 11 0 R >>")
    return build(objects)


class FontObjects:
    """The objects of a PDF of embedded fonts (the catalog first, the page
    tree's place next) and the fonts the font fixtures share."""

    def __init__(self):
        self.objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None]

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def descriptor(self, name, flags, entry, program):
        return self.add(b"<< /Type /FontDescriptor /FontName /" + name + b" /Flags %d /FontBBox [-200 -300 1200 1000] "
                        b"/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /" % flags + entry +
                        b" %d 0 R >>" % program)

    def type1_program(self):
        """The CMSS9 subset's Type 1 program (FontFile)."""
        with open(os.path.join(FONT_DATA, "cmss9-subset.fontfile"), "rb") as f:
            type1 = f.read()
        clear = type1.find(b"eexec") + 6
        return self.add(stream(b"/Length1 %d /Length2 %d /Length3 0" % (clear, len(type1) - clear), type1))

    def type1_font(self, name, width, program):
        """A simple font of sixteen glyphs a-p over the CMSS9 program."""
        return self.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /" + name + b" /FirstChar 97 /LastChar 112 "
                        b"/Widths [" + b"%d " % width * 16 + b"] /Encoding << /Type /Encoding /Differences "
                        b"[97 /a 99 /c 101 /e 103 /g 107 /k 112 /p] >> /FontDescriptor %d 0 R >>"
                        % self.descriptor(name, 4, b"FontFile", program))

    def cff_font(self):
        """A bare CFF program (FontFile3 /Type1C) of a simple font."""
        from fontTools.ttLib import TTFont
        cff = TTFont("/usr/share/fonts/opentype/urw-base35/C059-Italic.otf").getTableData("CFF ")
        program = self.add(stream(b"/Subtype /Type1C", cff))
        return self.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /C059-Italic /FirstChar 32 /LastChar 126 /Widths [" +
                        b"560 " * 95 + b"] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                        % self.descriptor(b"C059-Italic", 96, b"FontFile3", program))

    def truetype_font(self):
        """A TrueType program (FontFile2) of a simple font."""
        with open("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "rb") as f:
            data = f.read()
        program = self.add(stream(b"/Length1 %d" % len(data), data))
        return self.add(b"<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126 "
                        b"/Widths [" + b"600 " * 95 + b"] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                        % self.descriptor(b"LiberationSans", 32, b"FontFile2", program))

    def document(self, kids):
        """The PDF of these pages."""
        self.objects[1] = (b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) +
                           b"] /Count %d >>" % len(kids))
        return build(self.objects)


def programs_pdf():
    """Fonts with embedded programs over two pages, page 2 adding glyphs and a
    form: a Type 1 program (FontFile), a bare CFF program (FontFile3 /Type1C),
    a CID-keyed CFF program on Identity-H, a TrueType program (FontFile2)
    of a simple font, and a Type 0 font whose TrueType program is noise."""
    import random
    pdf = FontObjects()
    add, descriptor = pdf.add, pdf.descriptor
    fonts = {b"T1": pdf.type1_font(b"QWERTY+CMSS9", 520, pdf.type1_program())}
    fonts[b"C1"] = pdf.cff_font()
    with open(os.path.join(FONT_DATA, "lmroman10-subset.cidcff"), "rb") as f:
        program = add(stream(b"/Subtype /CIDFontType0C", f.read()))
    unicode_map = add(stream(b"", to_unicode(list(zip(CID_GLYPHS, CID_TEXT)))))
    fonts[b"K1"] = add(b"<< /Type /Font /Subtype /Type0 /BaseFont /OBVFGO+LMRoman10-Regular /Encoding /Identity-H "
                       b"/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /OBVFGO+LMRoman10-Regular "
                       b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
                       b"/FontDescriptor %d 0 R >>] /ToUnicode %d 0 R >>"
                       % (descriptor(b"OBVFGO+LMRoman10-Regular", 4, b"FontFile3", program), unicode_map))
    fonts[b"L1"] = pdf.truetype_font()
    noise = random.Random(20)
    program = add(stream(b"/Length1 3000", b"\x00\x01\x00\x00" + bytes(noise.randrange(256) for _ in range(2996))))
    letters = sorted(set(REFUSED_TEXT))
    unicode_map = add(stream(b"", to_unicode([(k + 1, c) for k, c in enumerate(letters)])))
    fonts[b"R1"] = add(b"<< /Type /Font /Subtype /Type0 /BaseFont /Refused /Encoding /Identity-H "
                       b"/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Refused "
                       b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 "
                       b"/CIDToGIDMap /Identity /FontDescriptor %d 0 R >>] /ToUnicode %d 0 R >>"
                       % (descriptor(b"Refused", 4, b"FontFile2", program), unicode_map))
    resources = b"/Font << " + b"".join(b"/%s %d 0 R " % item for item in fonts.items()) + b">>"

    def cids(glyphs):
        return b"<" + b"".join(b"%04X" % g for g in glyphs) + b">"

    def refused(text):
        return b"<" + b"".join(b"%04X" % (letters.index(c) + 1) for c in text) + b">"

    def show(font, y, string):
        return b"BT /%s 24 Tf 40 %d Td %s Tj ET\n" % (font, y, string)
    form = add(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 40] /Resources << " + resources + b" >>",
                      show(b"L1", 10, b"(Form 9)")))
    contents = [show(b"T1", 560, b"(package)") + show(b"C1", 520, b"(Quiz & fjord)") +
                show(b"K1", 480, cids(CID_GLYPHS[:5])) + show(b"L1", 440, b"(Liberation Sans)") +
                show(b"R1", 400, refused(REFUSED_TEXT[:7])),
                b"q 1 0 0 1 40 560 cm /X1 Do Q\n" + show(b"T1", 520, b"(cage peak)") +
                show(b"C1", 480, b"(Hello Quiz)") + show(b"K1", 440, cids(CID_GLYPHS[3:])) +
                show(b"L1", 400, b"(Quick 8 & zebra)") + show(b"R1", 360, refused(REFUSED_TEXT[9:]))]
    kids = []
    for content in contents:
        number = add(stream(b"", content))
        kids.append(add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 600] /Resources << " + resources +
                        b" /XObject << /X1 %d 0 R >> >> /Contents %d 0 R >>" % (form, number)))
    return pdf.document(kids)


def first_fonts_pdf():
    """Five pages sharing one resource dictionary of three programs (Type 1,
    TrueType, bare CFF), each font first shown on a later page: T1 on page 1;
    page 2 selects L1 for an empty string only; L1 shows on page 3, C1 there
    inside a form; page 4 shows C1 and T1 again; page 5 shows T1 and, inside
    a form, S1, a font of the form's own resources alone (over T1's program)."""
    pdf = FontObjects()
    add = pdf.add
    type1_program = pdf.type1_program()
    fonts = {b"T1": pdf.type1_font(b"QWERTY+CMSS9", 520, type1_program)}
    fonts[b"L1"] = pdf.truetype_font()
    fonts[b"C1"] = pdf.cff_font()
    resources = b"/Font << " + b"".join(b"/%s %d 0 R " % item for item in fonts.items()) + b">>"

    def show(font, y, string):
        return b"BT /%s 24 Tf 40 %d Td (%s) Tj ET\n" % (font, y, string)
    form = add(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 40] /Resources << " + resources + b" >>",
                      show(b"C1", 10, b"Quiz")))
    # A font of a form's own resources alone, over the Type 1 program.
    own = pdf.type1_font(b"ZXCVBN+CMSS9", 500, type1_program)
    alone = add(stream(b"/Type /XObject /Subtype /Form /BBox [0 0 300 40] /Resources << /Font << /S1 %d 0 R >> >>"
                       % own, show(b"S1", 10, b"peace")))
    contents = [show(b"T1", 560, b"cage"),
                show(b"L1", 560, b"") + show(b"T1", 520, b"peak"),
                show(b"L1", 560, b"Liberation") + b"q 1 0 0 1 40 400 cm /X1 Do Q\n",
                show(b"C1", 560, b"Hello") + show(b"T1", 520, b"page"),
                show(b"T1", 560, b"cap") + b"q 1 0 0 1 40 400 cm /X2 Do Q\n"]
    kids = []
    shared = add(b"<< " + resources + b" /XObject << /X1 %d 0 R /X2 %d 0 R >> >>" % (form, alone))
    for content in contents:
        number = add(stream(b"", content))
        kids.append(add(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 600] /Resources %d 0 R "
                        b"/Contents %d 0 R >>" % (shared, number)))
    return pdf.document(kids)


def outline_loop_pdf():
    """Items 5 -> 6 -> 5 by Next; 6's First is 7, whose First is 7 again."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageMode /UseOutlines >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
               b"<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 3 >>",
               b"<< /Title (One) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>",
               b"<< /Title (Two) /Parent 4 0 R /Next 5 0 R /Prev 5 0 R /First 7 0 R /Last 7 0 R /Count 1 "
               b"/Dest [3 0 R /XYZ 10 190 0] >>",
               b"<< /Title (Deep) /Parent 6 0 R /First 7 0 R /Last 7 0 R /Count 1 /Dest [3 0 R /FitH 100] >>"]
    return build(objects)


def main(folder):
    os.makedirs(folder, exist_ok=True)

    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    pages = pages_pdf()
    write("pages.pdf", pages)
    write("pages.tmp", pages)
    write("jpeg.pdf", jpeg_pdf(folder))
    write("masks.pdf", masks_pdf())
    write("long.pdf", lines_pdf(45))
    write("short.pdf", lines_pdf(12))
    write("long_damaged.pdf", lines_damaged_pdf(45, 20))
    write("strokes.pdf", strokes_pdf())
    write("shared.pdf", shared_pdf())
    write("pictures.pdf", pictures_pdf())
    write("ahead.pdf", ahead_pdf())
    write("parsed.pdf", parsed_pdf())
    write("kept_jpeg.pdf", kept_jpeg_pdf())
    write("empty.pdf", build([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [] /Count 0 >>"]))
    write("truncated.pdf", pages[:len(pages) // 2])
    start = pages.rfind(b"xref\n")
    write("xref.pdf", pages[:start] + b"x" * (len(pages) - start))
    write("text.pdf", b"Only some text, no PDF at all.\n" * 20)
    zipped = io.BytesIO()
    with zipfile.ZipFile(zipped, "w") as archive:
        archive.writestr("a.txt", "text")
    write("zip.pdf", zipped.getvalue())
    epub = io.BytesIO()
    with zipfile.ZipFile(epub, "w") as archive:
        archive.writestr("mimetype", "application/epub+zip")
        archive.writestr("META-INF/container.xml", "<container/>")
    write("epub.pdf", epub.getvalue())
    write("book.zid", pages)

    import pikepdf
    source = os.path.join(folder, "pages.pdf")
    with pikepdf.open(source) as pdf:
        pdf.save(os.path.join(folder, "owner.pdf"), encryption=pikepdf.Encryption(owner="owner", user="", R=4))
    with pikepdf.open(source) as pdf:
        pdf.save(os.path.join(folder, "user.pdf"), encryption=pikepdf.Encryption(owner="owner", user="user", R=4))
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "pdf-kernel", "tests",
                                    "tools"))
    import check_links
    import type3_fixtures
    check_links.fixture_links(os.path.join(folder, "links.pdf"))
    for name, data in type3_fixtures.raster_cases().items():
        write(name + ".pdf", data)
    write("type3_text.pdf", type3_fixtures.text_case())
    write("cjk_cmap.pdf", cjk_cmap_pdf())
    write("outline_loop.pdf", outline_loop_pdf())
    write("programs.pdf", programs_pdf())
    write("first_fonts.pdf", first_fonts_pdf())
    write("damaged.pdf", damaged_pdf(folder))
    write("damaged_late.pdf", damaged_pdf(folder, 3))
    if subprocess.run(["fc-list", "WenQuanYi Zen Hei"], capture_output=True, text=True).stdout.strip():
        cjk_identity_pdf(os.path.join(folder, "cjk_identity.pdf"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
