#!/usr/bin/env python3
"""Checks the decode filters through pdfprobe's stream command: LZW
(EarlyChange 0 and 1), RunLength, ASCII85 and ASCIIHex against the data and
qpdf's decoding; DCT (baseline, progressive, CMYK, Adobe-inverted CMYK) within
2 per sample of qpdf --decode-level=all; JPX and J2K exactly as opj_decompress
(8-bit, 16, 12, signed and 4-bit samples) or as coded (4:2:0 subsampling);
JBIG2 (a generic region with JBIG2Globals) exactly as jbig2dec; CCITTFax
exactly as the picture and pdfimages; DjVu exactly as ddjvu.

usage: check_filters.py PDFPROBE"""
import base64
import json
import os
import shutil
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pdf_fixtures  # noqa: E402
from check_pdfprobe import fail, report, run  # noqa: E402




def lzw(data, early):
    out, bits, count, width = bytearray(), 0, 0, 9

    def put(code):
        nonlocal bits, count
        bits = (bits << width) | code
        count += width
        while count >= 8:
            out.append((bits >> (count - 8)) & 0xFF)
            count -= 8
        bits &= (1 << count) - 1

    table, nxt, w = {}, 258, None
    put(256)
    for c in data:
        if w is None:
            w = c
            continue
        if (w, c) in table:
            w = table[(w, c)]
            continue
        put(w)
        table[(w, c)] = nxt
        nxt += 1
        if nxt + early > (1 << width) and width < 12:
            width += 1
        if nxt == 4096 - early:
            put(256)
            table, nxt, width = {}, 258, 9
        w = c
    if w is not None:
        put(w)
    put(257)
    if count:
        out.append((bits << (8 - count)) & 0xFF)
    return bytes(out)


def run_length(data):
    out = bytearray()
    i = 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 2:
            out += bytes([257 - (j - i), data[i]])
            i = j
            continue
        j = i
        while j < len(data) and j - i < 128 and not (j + 1 < len(data) and data[j] == data[j + 1]):
            j += 1
        j = max(j, i + 1)
        out += bytes([j - i - 1]) + data[i:j]
        i = j
    return bytes(out + b"\x80")


def image_data():
    """A 61 x 37 RGB picture with gradients and edges."""
    pixels = bytearray()
    for y in range(37):
        for x in range(61):
            pixels += bytes([(x * 4) & 255, (y * 7) & 255, 255 if (x // 8 + y // 8) % 2 else 30])
    return 61, 37, bytes(pixels)


def ppm(path, width, height, pixels, channels=3):
    kind = b"P6" if channels == 3 else b"P5"
    open(path, "wb").write(kind + b"\n%d %d\n255\n" % (width, height) + pixels)


def read_pnm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < (3 if data[:2] == b"P4" else 4):
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    return fields, data[pos + 1:]


def stream_object(dict_text, data):
    return b"<< %s /Length %d >>\nstream\n" % (dict_text, len(data)) + data + b"\nendstream"


def probe_streams(tool, work, name, streams):
    """Writes a file with the streams as objects 20.. (the page draws each as
    an image) and answers pdfprobe's decoding of each."""
    extra = {20 + i: stream_object(d, data) for i, (d, data) in enumerate(streams)}
    objs = pdf_fixtures.objects_of(pages=1, extra=extra)
    names = b" ".join(b"/I%d %d 0 R" % (i, 20 + i) for i in range(len(streams)))
    objs[3] = objs[3].replace(b"/Resources << ", b"/Resources << /XObject << %s >> " % names)
    draw = b" ".join(b"q 10 0 0 10 0 %d cm /I%d Do Q" % (20 * i, i) for i in range(len(streams)))
    objs[4] = stream_object(b"", draw)
    path = os.path.join(work, name + ".pdf")
    open(path, "wb").write(pdf_fixtures.write(objs))
    out = []
    for i in range(len(streams)):
        r = run([tool, "stream", path, str(20 + i)])
        out.append(r.stdout if r.returncode == 0 else None)
    return path, out


def check_text_filters(tool, work):
    text = b"".join(b"%d %s\n" % (i * 7919 % 1013, b"abc" * (i % 5)) for i in range(9000))
    text += b"\0" * 300 + bytes(range(256)) * 3
    hexed = base64.b16encode(text).lower()
    hexed = b"\n".join(hexed[i:i + 70] for i in range(0, len(hexed), 70)) + b">"
    cases = [
        ("lzw early 1", b"/Filter /LZWDecode", lzw(text, 1)),
        ("lzw early 0", b"/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", lzw(text, 0)),
        ("run length", b"/Filter /RunLengthDecode", run_length(text)),
        ("ascii85", b"/Filter /ASCII85Decode", base64.a85encode(text, wrapcol=72) + b"~>"),
        ("asciihex", b"/Filter /ASCIIHexDecode", hexed),
        ("asciihex over lzw", b"/Filter [/AHx /LZW]", base64.b16encode(lzw(text, 1)) + b">"),
    ]
    path, decoded = probe_streams(tool, work, "text-filters", [(d, data) for _, d, data in cases])
    for i, (label, _, _) in enumerate(cases):
        theirs = run(["qpdf", f"--show-object={20 + i}", "--filtered-stream-data", path]).stdout
        if decoded[i] != text or theirs != text:
            fail(f"{label}: {len(decoded[i] or b'')} bytes, qpdf {len(theirs)}, expected {len(text)}")


def close_enough(ours, theirs, tolerance):
    return ours is not None and len(ours) == len(theirs) and all(
        abs(a - b) <= tolerance for a, b in zip(ours, theirs))


def check_dct(tool, work):
    width, height, pixels = image_data()
    source = os.path.join(work, "picture.ppm")
    ppm(source, width, height, pixels)
    jpegs = []
    if shutil.which("cjpeg"):
        for label, options in (("baseline", []), ("progressive", ["-progressive"]), ("gray", ["-grayscale"])):
            out = os.path.join(work, label + ".jpg")
            run(["cjpeg", *options, "-outfile", out, source])
            jpegs.append((label, out, 1 if label == "gray" else 3))
    else:
        fail("cjpeg is needed (libjpeg-turbo-progs)")
    for label, colorspace in (("cmyk", "CMYK"),):
        out = os.path.join(work, label + ".jpg")
        run(["convert", source, "-colorspace", colorspace, out])
        jpegs.append((label, out, 4))
    streams = []
    for label, path, channels in jpegs:
        space = {1: b"/DeviceGray", 3: b"/DeviceRGB", 4: b"/DeviceCMYK"}[channels]
        dict_text = (b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 /ColorSpace %s "
                     b"/Filter /DCTDecode" % (width, height, space))
        streams.append((dict_text, open(path, "rb").read()))
    path, decoded = probe_streams(tool, work, "dct", streams)
    for i, (label, _, channels) in enumerate(jpegs):
        theirs = run(["qpdf", "--decode-level=all", f"--show-object={20 + i}", "--filtered-stream-data", path]).stdout
        if len(theirs) != width * height * channels:
            fail(f"dct {label}: qpdf gave {len(theirs)} bytes")
        elif not close_enough(decoded[i], theirs, 2):
            fail(f"dct {label}: samples differ from qpdf's")


def check_jpx(tool, work):
    if not shutil.which("opj_compress"):
        fail("opj_compress is needed (libopenjp2-tools)")
        return
    width, height, pixels = image_data()
    gray = bytes(pixels[i] for i in range(0, len(pixels), 3))
    cases = []
    for label, channels, data in (("rgb", 3, pixels), ("gray", 1, gray)):
        source = os.path.join(work, f"jpx-{label}." + ("ppm" if channels == 3 else "pgm"))
        ppm(source, width, height, data, channels)
        for ext in ("jp2", "j2k"):
            out = os.path.join(work, f"jpx-{label}.{ext}")
            run(["opj_compress", "-i", source, "-o", out])
            back = os.path.join(work, f"jpx-{label}-{ext}." + ("ppm" if channels == 3 else "pgm"))
            run(["opj_decompress", "-i", out, "-o", back])
            cases.append((f"{label} {ext}", out, read_pnm(back)[1], (width, height)))
    cases += jpx_sample_kinds(work, width, height, pixels)
    streams = [(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JPXDecode" % size,
                open(p, "rb").read()) for _, p, _, size in cases]
    _, decoded = probe_streams(tool, work, "jpx", streams)
    for i, (label, _, want, _) in enumerate(cases):
        if decoded[i] != want:
            fail(f"jpx {label}: {len(decoded[i] or b'')} bytes differ from opj_decompress ({len(want)})")


def jpx_sample_kinds(work, width, height, pixels):
    """Codestreams of raw samples that are not 8-bit unsigned, with the 8-bit
    samples expected from opj_decompress's output: 16 and 12 bits (the top 8),
    signed 8 bits (moved up by 128), 4 bits (v x 255 / 15); and 4:2:0
    subsampled components, repeated, against the samples coded."""
    gray = bytes(pixels[i] for i in range(0, len(pixels), 3))
    wide = b"".join(struct.pack(">H", (v * 257 + i * 13) & 0xFFFF) for i, v in enumerate(gray))
    kinds = [
        ("16 bits", "16,u", wide, lambda v: [x >> 8 for x in v]),
        ("12 bits signed", "12,s", bytes(b & 0x0F if i % 2 == 0 else b for i, b in enumerate(wide)),
         lambda v: [x >> 4 for x in v]),
        ("8 bits signed", "8,s", gray, lambda v: v),
        ("4 bits", "4,u", bytes(b >> 4 for b in gray), lambda v: [x * 255 // 15 for x in v]),
    ]
    cases = []
    for label, form, data, convert in kinds:
        source = os.path.join(work, "jpx-%s.raw" % label.replace(" ", "-"))
        open(source, "wb").write(data)
        out = source[:-4] + ".j2k"
        run(["opj_compress", "-i", source, "-o", out, "-F", "%d,%d,1,%s" % (width, height, form)])
        back = source[:-4] + "-back.pgm"
        run(["opj_decompress", "-i", out, "-o", back])
        fields, body = read_pnm(back)
        values = list(body) if int(fields[3]) < 256 else [a << 8 | b for a, b in zip(body[::2], body[1::2])]
        cases.append((label, out, bytes(convert(values)), (width, height)))
    # 4:2:0 on even sizes (opj_compress reads odd ones short), coded losslessly:
    # the samples written are the samples expected.
    width, height = width - width % 2, height - height % 2
    cw, ch = width // 2, height // 2
    luma = bytes(pixels[3 * (y * width + x)] for y in range(height) for x in range(width))
    blue = bytes((x * 8 + y * 3) & 255 for y in range(ch) for x in range(cw))
    red = blue[::-1]
    source = os.path.join(work, "jpx-420.raw")
    open(source, "wb").write(luma + blue + red)
    out = source[:-4] + ".j2k"
    run(["opj_compress", "-i", source, "-o", out, "-F", "%d,%d,3,8,u@1x1:2x2:2x2" % (width, height)])
    want = bytearray()
    for y in range(height):
        for x in range(width):
            want += bytes([luma[y * width + x], blue[y // 2 * cw + x // 2], red[y // 2 * cw + x // 2]])
    cases.append(("4:2:0", out, bytes(want), (width, height)))
    return cases


def jbig2_segment(number, kind, data, page=1):
    return struct.pack(">IBBBI", number, kind, 0, page, len(data)) + data


def jbig2_fixture(work):
    """A page of one generic region coded with MMR (the G4 strip of a TIFF that
    ImageMagick writes), and a globals stream that holds an extension segment:
    (globals, page, the packed rows of the picture)."""
    width, height = 67, 41
    rows = []
    for y in range(height):
        rows.append(bytes(1 if (x - 30) ** 2 + (y - 20) ** 2 < 300 or x == y else 0 for x in range(width)))
    pbm_path = os.path.join(work, "shape.pbm")
    packed = pack_rows(rows, width)
    open(pbm_path, "wb").write(b"P4\n%d %d\n" % (width, height) + packed)
    tiff = os.path.join(work, "shape.tif")
    run(["convert", pbm_path, "-compress", "Group4", tiff])
    mmr, _ = tiff_strip(tiff)
    page_info = struct.pack(">IIIIBH", width, height, 0, 0, 0, 0)
    region = struct.pack(">IIIIB", width, height, 0, 0, 0) + bytes([1]) + mmr
    page = jbig2_segment(1, 48, page_info) + jbig2_segment(2, 38, region) + jbig2_segment(3, 49, b"")
    globals_data = jbig2_segment(0, 62, struct.pack(">I", 0x20000000) + b"fixture", page=0)
    return globals_data, page, width, height, bytes(packed)


def check_jbig2(tool, work):
    if not shutil.which("jbig2dec"):
        fail("jbig2dec is needed")
        return
    globals_data, page, width, height, packed = jbig2_fixture(work)
    globals_path, page_path = os.path.join(work, "globals.jb2"), os.path.join(work, "page.jb2")
    open(globals_path, "wb").write(globals_data)
    open(page_path, "wb").write(page)
    out = os.path.join(work, "jbig2dec.pbm")
    r = run(["jbig2dec", "-e", "-t", "pbm", "-o", out, globals_path, page_path])
    if r.returncode != 0 or not os.path.exists(out):
        fail(f"jbig2dec could not decode the fixture: {r.stderr.decode()[:200]}")
        return
    want = bytes(255 - b for b in read_pnm(out)[1])
    extra = {30: stream_object(b"", globals_data)}
    streams = [(b"/Type /XObject /Subtype /Image /Width %d /Height %d /Filter /JBIG2Decode "
                b"/DecodeParms << /JBIG2Globals 30 0 R >>" % (width, height), page)]
    objs = pdf_fixtures.objects_of(pages=1, extra=extra)
    objs[20] = stream_object(streams[0][0], streams[0][1])
    path = os.path.join(work, "jbig2.pdf")
    open(path, "wb").write(pdf_fixtures.write(objs))
    ours = run([tool, "stream", path, "20"]).stdout
    if ours != want:
        fail(f"jbig2: {len(ours)} bytes differ from jbig2dec's ({len(want)})")
    if want != bytes(255 - b for b in packed):
        fail("jbig2: jbig2dec's page is not the picture that was coded")


def bilevel_picture(width, height):
    """Rows of 0/1 pixels (1 black): circles, diagonals, stripes and a solid band."""
    rows = []
    for y in range(height):
        rows.append(bytes(1 if ((x - 70) ** 2 + (y - 40) ** 2 < 900 and (x - 70) ** 2 + (y - 40) ** 2 > 400)
                          or x == y or (x + 2 * y) % 37 < 3 or (y > 60 and 20 < x < 200 and y % 9 < 4)
                          or x > width - 3 else 0 for x in range(width)))
    return rows


def pack_rows(rows, width):
    packed = bytearray()
    for row in rows:
        for x in range(0, width, 8):
            byte = 0
            for k in range(8):
                byte = byte << 1 | (row[x + k] if x + k < width else 0)
            packed.append(byte)
    return bytes(packed)


def tiff_strip(path):
    """The one strip of a TIFF and its tags."""
    data = open(path, "rb").read()
    e = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(e + "I", data[4:8])[0]
    count = struct.unpack(e + "H", data[ifd:ifd + 2])[0]
    tags = {}
    for k in range(count):
        tag, kind, n, value = struct.unpack(e + "HHII", data[ifd + 2 + 12 * k:ifd + 14 + 12 * k])
        if kind == 3 and n == 1:
            value = struct.unpack(e + "H", data[ifd + 10 + 12 * k:ifd + 12 + 12 * k])[0]
        tags[tag] = value
    return data[tags[273]:tags[273] + tags[279]], tags


def check_ccitt(tool, work):
    """G3 1-D, G3 1-D with byte-aligned EOLs, G3 2-D and G4 strips from
    tiffcp, decoded exactly to the picture and to pdfimages' bitmap."""
    if not shutil.which("tiffcp") or not shutil.which("pdfimages"):
        fail("tiffcp and pdfimages are needed")
        return
    width, height = 237, 103
    rows = bilevel_picture(width, height)
    packed = pack_rows(rows, width)
    pbm = os.path.join(work, "fax.pbm")
    open(pbm, "wb").write(b"P4\n%d %d\n" % (width, height) + packed)
    plain = os.path.join(work, "fax.tif")
    run(["convert", pbm, "-compress", "none", plain])
    cases = [("g3", "g3:1d", 0, False), ("g3 aligned", "g3:1d:fill", 0, True), ("g3 2d", "g3:2d", 1, False),
             ("g4", "g4", -1, False)]
    streams = []
    for label, codec, k, aligned in cases:
        out = os.path.join(work, label.replace(" ", "-") + ".tif")
        run(["tiffcp", "-c", codec, "-r", str(height), plain, out])
        strip, tags = tiff_strip(out)
        black_is_1 = tags.get(262, 0) == 1
        streams.append((b"/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 "
                        b"/ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K %d /Columns %d "
                        b"/Rows %d /EndOfLine %s /EncodedByteAlign %s /BlackIs1 %s >>" % (
                            width, height, k, width, height, b"true" if k >= 0 else b"false",
                            b"true" if aligned else b"false", b"true" if black_is_1 else b"false"), strip))
    path, decoded = probe_streams(tool, work, "ccitt", streams)
    images = os.path.join(work, "ccitt-image")
    run(["pdfimages", path, images])
    want = bytes(255 - b for b in packed)  # 0 for black
    row = (width + 7) // 8
    mask = (0xFF << (8 - width % 8)) & 0xFF if width % 8 else 0xFF

    def pixels(data):
        return [bytes(data[r * row:(r + 1) * row - 1]) + bytes([data[(r + 1) * row - 1] & mask])
                for r in range(len(data) // row)]

    pbms = sorted(f for f in os.listdir(work) if f.startswith("ccitt-image"))
    for i, (label, _, _, _) in enumerate(cases):
        ours = decoded[i]
        if ours is None or len(ours) != len(want) or pixels(ours) != pixels(want):
            fail(f"ccitt {label}: {len(ours or b'')} bytes differ from the picture ({len(want)})")
        if i < len(pbms):
            theirs = bytes(255 - b for b in read_pnm(os.path.join(work, pbms[i]))[1])
            if ours is None or pixels(theirs) != pixels(ours):
                fail(f"ccitt {label}: differs from pdfimages")
        else:
            fail(f"ccitt {label}: pdfimages wrote no image")


def check_djvu(tool, work):
    """A colour page from c44 and a bitonal page from cjb2, decoded exactly as ddjvu renders them."""
    if not shutil.which("c44") or not shutil.which("cjb2") or not shutil.which("ddjvu"):
        fail("c44, cjb2 and ddjvu are needed (djvulibre-bin)")
        return
    width, height, pixels = image_data()
    source = os.path.join(work, "djvu-source.ppm")
    ppm(source, width, height, pixels)
    color = os.path.join(work, "color.djvu")
    run(["c44", source, color])
    rows = bilevel_picture(90, 40)
    pbm = os.path.join(work, "djvu-source.pbm")
    packed = pack_rows(rows, 90)
    open(pbm, "wb").write(b"P4\n90 40\n" + packed)
    bitonal = os.path.join(work, "bitonal.djvu")
    run(["cjb2", pbm, bitonal])
    cases = [("color", color, "ppm", b"/Components 3 /BitsPerComponent 8", False),
             ("gray", color, "pgm", b"/Components 1 /BitsPerComponent 8", False),
             ("bitonal", bitonal, "pbm", b"/Components 1 /BitsPerComponent 1", True)]
    streams = []
    wants = []
    for label, path, kind, params, invert in cases:
        out = os.path.join(work, f"djvu-{label}.{kind}")
        run(["ddjvu", f"-format={kind}", path, out])
        want = read_pnm(out)[1]
        wants.append(bytes(255 - b for b in want) if invert else want)
        streams.append((b"/Filter /DjVuDecode /DecodeParms << %s >>" % params, open(path, "rb").read()))
    _, decoded = probe_streams(tool, work, "djvu", streams)
    for i, (label, _, _, _, _) in enumerate(cases):
        if decoded[i] != wants[i]:
            fail(f"djvu {label}: {len(decoded[i] or b'')} bytes differ from ddjvu ({len(wants[i])})")
    if wants[2] != bytes(255 - b for b in packed):
        fail("djvu bitonal: ddjvu's page is not the picture that was coded")


def check_wrapped_ccitt(tool, work):
    """G3 and G4 TIFFs wrapped by tiff2pdf and img2pdf: the image decodes as pdfimages extracts it."""
    width, height = 237, 103
    packed = pack_rows(bilevel_picture(width, height), width)
    pbm = os.path.join(work, "wrap.pbm")
    open(pbm, "wb").write(b"P4\n%d %d\n" % (width, height) + packed)
    plain = os.path.join(work, "wrap.tif")
    run(["convert", pbm, "-compress", "none", plain])
    row = (width + 7) // 8
    mask = (0xFF << (8 - width % 8)) & 0xFF

    def pixels(data):
        return [bytes(data[r * row:(r + 1) * row - 1]) + bytes([data[(r + 1) * row - 1] & mask])
                for r in range(len(data) // row)]

    for codec in ("g3:1d", "g3:2d", "g4"):
        tiff = os.path.join(work, "wrap-" + codec.replace(":", "") + ".tif")
        run(["tiffcp", "-c", codec, "-r", str(height), plain, tiff])
        for wrapper in ("tiff2pdf", "img2pdf"):
            if not shutil.which(wrapper):
                continue
            pdf = os.path.join(work, f"wrap-{wrapper}-{codec.replace(':', '')}.pdf")
            run([wrapper, "-o", pdf, tiff])
            if not os.path.exists(pdf):
                continue  # img2pdf takes Group 4 only
            data = json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", pdf]).stdout)["qpdf"][1]
            number = next((k.split(":")[1].split()[0] for k, v in data.items()
                           if "stream" in v and v["stream"]["dict"].get("/Subtype") == "/Image"), None)
            prefix = os.path.join(work, f"wrapped-{wrapper}-{codec.replace(':', '')}")
            run(["pdfimages", pdf, prefix])
            extracted = [f for f in os.listdir(work) if f.startswith(os.path.basename(prefix))]
            if number is None or not extracted:
                fail(f"{wrapper} {codec}: no image to compare")
                continue
            theirs = read_pnm(os.path.join(work, sorted(extracted)[0]))[1]
            ours = run([tool, "stream", pdf, number]).stdout
            if pixels(ours) != pixels(bytes(255 - b for b in theirs)):
                fail(f"{wrapper} {codec}: differs from pdfimages")


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        check_text_filters(tool, work)
        check_dct(tool, work)
        check_jpx(tool, work)
        check_jbig2(tool, work)
        check_ccitt(tool, work)
        check_wrapped_ccitt(tool, work)
        check_djvu(tool, work)
    return report()


if __name__ == "__main__":
    sys.exit(main())
