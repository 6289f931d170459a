"""Writers of small PDF fixtures: a sound file, its damaged variants and
streams with predictors. Each writer returns the bytes of one file."""
import subprocess
import zlib


def content(page):
    text = f"BT /F1 12 Tf 72 712 Td (Page {page}) Tj ET".encode()
    return text


def objects_of(pages=2, extra=None):
    """The bodies of a small document: catalog 1, pages 2, pages 3.. with their
    content streams, a font."""
    objs = {}
    font = 3 + 2 * pages
    kids = " ".join(f"{3 + 2 * i} 0 R" for i in range(pages))
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objs[2] = f"<< /Type /Pages /Kids [{kids}] /Count {pages} /MediaBox [0 0 612 792] >>".encode()
    for i in range(pages):
        page, stream = 3 + 2 * i, 4 + 2 * i
        objs[page] = (f"<< /Type /Page /Parent 2 0 R /Contents {stream} 0 R "
                      f"/Resources << /Font << /F1 {font} 0 R >> >> >>").encode()
        data = content(i + 1)
        objs[stream] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    objs[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    if extra:
        objs.update(extra)
    return objs


def write(objs, junk=b"", row_end=b" \n", size=None, trailer_extra=b"", tail=b"",
          with_xref=True, order=None):
    out = bytearray(junk + b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    base = len(junk)
    offsets = {}
    for num in order or sorted(objs):
        offsets[num] = len(out) - base
        out += b"%d 0 obj\n" % num + objs[num] + b"\nendobj\n"
    count = max(objs) + 1
    xref_at = len(out) - base
    if with_xref:
        out += b"xref\n0 %d\n" % count
        out += b"0000000000 65535 f" + row_end
        for num in range(1, count):
            if num in offsets:
                out += b"%010d 00000 n" % offsets[num] + row_end
            else:
                out += b"0000000000 00000 f" + row_end
    out += b"trailer\n<< /Size %d /Root 1 0 R %s>>\n" % (size or count, trailer_extra)
    if with_xref:
        out += b"startxref\n%d\n" % xref_at
    out += b"%%EOF\n" + tail
    return bytes(out)


def sound():
    return write(objects_of())


def damaged():
    """(name, bytes) of every damaged variant."""
    objs = objects_of()
    cases = []
    cases.append(("junk_before_header", write(objs, junk=b"JUNK" * 50 + b"\n")))
    cases.append(("startxref_far_from_end", write(objs, tail=b"%" + b"x" * 3000 + b"\n")))
    cases.append(("rows_not_20_bytes", write(objs, row_end=b"\n")))
    short = dict(objs)
    data = content(1)
    short[4] = b"<< /Length %d >>\nstream\n" % (len(data) - 5) + data + b"\nendstream"
    cases.append(("short_length", write(short)))
    long_ = dict(objs)
    long_[4] = b"<< /Length %d >>\nstream\n" % (len(data) + 40) + data + b"\nendstream"
    cases.append(("long_length", write(long_)))
    negative = dict(objs)
    negative[4] = b"<< /Length -10 >>\nstream\n" + data + b"\nendstream"
    cases.append(("negative_length", write(negative)))
    cases.append(("no_xref_table", write(objs, with_xref=False)))
    loop = write(objs)
    # A Prev that points back at the same section.
    at = loop.rindex(b"startxref\n") + len(b"startxref\n")
    xref_at = int(loop[at:loop.index(b"\n", at)])
    cases.append(("prev_loop", loop.replace(b"/Root 1 0 R ", b"/Root 1 0 R /Prev %d " % xref_at)))
    refloop = objects_of(extra={9: b"10 0 R", 10: b"9 0 R"})
    refloop[1] = b"<< /Type /Catalog /Pages 2 0 R /Loop 9 0 R >>"
    refloop[2] = b"<< /Type /Pages /Kids [3 0 R 5 0 R 2 0 R] /Count 2 /MediaBox [0 0 612 792] >>"
    cases.append(("reference_loop", write(refloop)))
    dup = write(objs, with_xref=False)
    dup = dup.replace(b"trailer", b"7 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>\nendobj\ntrailer")
    cases.append(("duplicate_objects", dup))
    cases.append(("huge_size", write(objs, size=2147483647)))
    huge = dict(objs)
    huge[8] = b"<< /Big 1 >>"
    huge_bytes = write(huge).replace(b"8 0 obj", b"2000000000 0 obj")
    cases.append(("huge_object_number", huge_bytes))
    cases.append(("truncated", sound()[:300]))
    cases.append(("not_pdf", b"This is plain text, not a PDF.\n" * 20))
    return cases


def png_predict(rows, bpp, kinds):
    """PNG-filters rows (lists of bytes) with the row types in kinds."""
    out = bytearray()
    prev = bytes(len(rows[0]))
    for row, kind in zip(rows, kinds):
        enc = bytearray()
        for i, x in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = a
            elif kind == 2:
                pred = b
            elif kind == 3:
                pred = (a + b) // 2
            else:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            enc.append((x - pred) & 255)
        out += bytes([kind]) + enc
        prev = row
    return bytes(out)


def tiff_predict(rows, colors, bits):
    out = bytearray()
    for row in rows:
        if bits == 8:
            enc = bytearray(row)
            for i in range(len(row) - 1, colors - 1, -1):
                enc[i] = (row[i] - row[i - colors]) & 255
        else:  # 16 bits, big-endian samples
            vals = [(row[i] << 8) | row[i + 1] for i in range(0, len(row), 2)]
            diff = vals[:colors] + [(vals[i] - vals[i - colors]) & 0xFFFF for i in range(colors, len(vals))]
            enc = bytearray()
            for v in diff:
                enc += bytes([v >> 8, v & 255])
        out += enc
    return bytes(out)


def predictor_file():
    """A file whose objects 10.. are Flate streams with predictors; returns
    (bytes, {object number: expected decoded bytes})."""
    objs = objects_of()
    expected = {}
    columns, colors = 5, 3
    rows = [bytes((r * 37 + i * 11 + (i * i) % 7) & 255 for i in range(columns * colors)) for r in range(6)]
    num = 10
    for predictor in (10, 11, 12, 13, 14, 15):
        kinds = [predictor - 10] * 6 if predictor < 15 else [0, 1, 2, 3, 4, 2]
        data = zlib.compress(png_predict(rows, colors, kinds))
        parms = b"<< /Predictor %d /Columns %d /Colors %d /BitsPerComponent 8 >>" % (predictor, columns, colors)
        objs[num] = (b"<< /Length %d /Filter /FlateDecode /DecodeParms %s >>\nstream\n" % (len(data), parms)
                     + data + b"\nendstream")
        expected[num] = b"".join(rows)
        num += 1
    for bits in (8, 16):
        width = columns * colors * bits // 8
        tiff_rows = [bytes((r * 53 + i * 29 + (i * i) % 5) & 255 for i in range(width)) for r in range(4)]
        data = zlib.compress(tiff_predict(tiff_rows, colors, bits))
        parms = b"<< /Predictor 2 /Columns %d /Colors %d /BitsPerComponent %d >>" % (columns, colors, bits)
        objs[num] = (b"<< /Length %d /Filter /FlateDecode /DecodeParms %s >>\nstream\n" % (len(data), parms)
                     + data + b"\nendstream")
        expected[num] = b"".join(tiff_rows)
        num += 1
    return write(objs), expected


def hybrid():
    """A hybrid file: a classic table for the plain objects and, through
    XRefStm, a cross-reference stream for objects 6 and 7 in object stream 5."""
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    plain = {
        1: b"<< /Type /Catalog /Pages 2 0 R /Extra 6 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Info 7 0 R >>",
    }
    data = content(1)
    plain[4] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    for num in sorted(plain):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + plain[num] + b"\nendobj\n"
    body = b"(six) << /Seven 7 >>"
    head = b"6 0 7 6 "
    packed = zlib.compress(head + body)
    offsets[5] = len(out)
    out += (b"5 0 obj\n<< /Type /ObjStm /N 2 /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
            % (len(head), len(packed)) + packed + b"\nendstream\nendobj\n")
    rows = b"".join(bytes([2, 0, 5, i]) for i in (0, 1))
    rows_packed = zlib.compress(rows)
    offsets[8] = len(out)
    out += (b"8 0 obj\n<< /Type /XRef /Size 9 /Index [6 2] /W [1 2 1] /Filter /FlateDecode /Length %d >>\n"
            b"stream\n" % len(rows_packed) + rows_packed + b"\nendstream\nendobj\n")
    xref_at = len(out)
    out += b"xref\n0 6\n0000000000 65535 f \n"
    for num in range(1, 6):
        out += b"%010d 00000 n \n" % offsets[num]
    out += b"8 1\n%010d 00000 n \n" % offsets[8]
    out += b"trailer\n<< /Size 9 /Root 1 0 R /XRefStm %d >>\nstartxref\n%d\n%%%%EOF\n" % (offsets[8], xref_at)
    return bytes(out)


XMP = b"""<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmlns:pdf="http://ns.adobe.com/pdf/1.3/">
<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Title from XMP</rdf:li></rdf:Alt></dc:title>
<dc:creator><rdf:Seq><rdf:li>XMP Author</rdf:li></rdf:Seq></dc:creator>
<dc:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Bag></dc:subject>
<pdf:Keywords>xmp keywords</pdf:Keywords>
<pdf:Producer>XMP Producer</pdf:Producer>
<xmp:CreatorTool>XMP Tool</xmp:CreatorTool>
<xmp:CreateDate>2021-03-04T05:06:07+08:00</xmp:CreateDate>
<xmp:ModifyDate>2022-11-12T13:14:15Z</xmp:ModifyDate>
</rdf:Description></rdf:RDF></x:xmpmeta>
<?xpacket end="w"?>"""


def document_with_strings(info=None, xmp=XMP):
    """A document with text strings in several objects, a Flate content
    stream, an Info dictionary and an XMP metadata stream: the base of the
    encrypted fixtures and of the document information checks."""
    objs = objects_of(pages=2)
    deflated = zlib.compress(b"BT /F1 24 Tf 72 700 Td (Deflated \\(page\\) text) Tj ET")
    objs[6] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(deflated) + deflated + b"\nendstream"
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R /Metadata 10 0 R /PageLabels << /Nums [0 << /P (pre-) >>] >> >>"
    objs[3] = objs[3][:-2] + b"/Annots [<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] /Contents (Note \\(1\\)) >>] >>"
    objs[8] = (info if info is not None else
               b"<< /Title (Caf\x8f sign) /Author <FEFF004100750074006800200442043504410442> "
               b"/Subject (Plain subject) /CreationDate (D:20200102030405+01'00') >>")
    objs[9] = b"<< /Kind (a string in an array) /Array [(one) <74776F> 3] >>"
    if xmp is not None:
        objs[10] = b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(xmp) + xmp + b"\nendstream"
    return write(objs, trailer_extra=b"/Info 8 0 R /ID [<00112233445566778899aabbccddeeff> "
                                     b"<00112233445566778899aabbccddeeff>] ")


def bodies_of(data):
    """The bodies of the objects of a file that write() made, by number."""
    import re
    bodies = {}
    for m in re.finditer(rb"(?m)^(\d+) 0 obj\n(.*?)\nendobj\n", data, re.S):
        bodies[int(m.group(1))] = m.group(2)
    return bodies


CAIRO_TEXT = r'''
import sys, cairo
surface = cairo.PDFSurface(sys.argv[1], float(sys.argv[3]), float(sys.argv[4]))
ctx = cairo.Context(surface)
ctx.select_font_face("WenQuanYi Zen Hei")
ctx.set_font_size(20)
ctx.move_to(20, 50)
ctx.show_text(sys.argv[2])
surface.finish()
'''


def cairo_text(path, text, width=300, height=200):
    """Writes one line of text at size 20 in an embedded subset of WenQuanYi
    Zen Hei with cairo; answers cairo's error, or None."""
    done = subprocess.run(["/usr/bin/python3", "-c", CAIRO_TEXT, path, text, str(width), str(height)],
                          capture_output=True, text=True)
    return done.stderr.strip() if done.returncode != 0 else None
