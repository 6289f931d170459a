#!/usr/bin/env python3
"""The red-head job's fixtures and checks.

usage: red_head.py pdf OUT.pdf [TEXT]
           an A4 page whose upper third is one red band (a red-head PDF),
           with TEXT in black at the foot of the page when given
       red_head.py band PAGE.png
           prints "RED <n> DARK <m>": the red and the dark pixels in the
           upper third of a rendered page (text drawn over the band is dark)"""
import sys


def pdf(out, text=None):
    content = b"1 0 0 rg 0 562 595 280 re f\n"
    resources = b"<< >>"
    if text:
        escaped = text.encode("latin-1").replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
        content += b"BT /F1 14 Tf 0 0 0 rg 72 60 Td (" + escaped + b") Tj ET\n"
        resources = b"<< /Font << /F1 5 0 R >> >>"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources " + resources + b" >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
    ]
    if text:
        objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    data = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        data += b"%010d 00000 n \n" % offset
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(out, "wb") as f:
        f.write(bytes(data))


def band(png):
    import fitz
    pix = fitz.Pixmap(png)
    red = dark = 0
    for y in range(pix.height // 3):
        for x in range(pix.width):
            r, g, b = pix.pixel(x, y)[:3]
            if r > 200 and g < 80 and b < 80:
                red += 1
            elif r < 120 and g < 120 and b < 120:
                dark += 1
    print("RED %d DARK %d" % (red, dark))


def main():
    if len(sys.argv) in (3, 4) and sys.argv[1] == "pdf":
        pdf(sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None)
    elif len(sys.argv) == 3 and sys.argv[1] == "band":
        band(sys.argv[2])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
