#!/usr/bin/env python3
"""Writes a small test image: make_image.py png|tiff <path> [width height [tiff pages]]."""
import struct
import sys
import zlib


def pixels(width, height):
    return [b"".join(bytes(((x * 80) % 256, (y * 120) % 256, ((x + y) * 50) % 256)) for x in range(width))
            for y in range(height)]


def png(path, width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in pixels(width, height))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
    with open(path, "wb") as out:
        out.write(data)


def tiff(path, width, height, pages=1):
    """Uncompressed RGB pages, each an IFD followed by its samples, chained."""
    image = b"".join(pixels(width, height))
    entries = [
        (256, 3, 1, width), (257, 3, 1, height), (258, 3, 3, 0), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, 1, 0), (277, 3, 1, 3), (278, 3, 1, height), (279, 4, 1, len(image)),
    ]
    ifd_size = 2 + 12 * len(entries) + 4
    page_size = ifd_size + 6 + len(image)
    data = b"II*\x00" + struct.pack("<I", 8)
    for page in range(pages):
        ifd_offset = 8 + page * page_size
        bits_offset = ifd_offset + ifd_size
        image_offset = bits_offset + 6
        ifd = struct.pack("<H", len(entries))
        for tag, kind, count, value in entries:
            if tag == 258:
                value = bits_offset
            if tag == 273:
                value = image_offset
            if kind == 3 and count == 1:
                ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
            else:
                ifd += struct.pack("<HHII", tag, kind, count, value)
        ifd += struct.pack("<I", ifd_offset + page_size if page + 1 < pages else 0)
        data += ifd + struct.pack("<HHH", 8, 8, 8) + image
    with open(path, "wb") as out:
        out.write(data)


def main():
    kind, path = sys.argv[1], sys.argv[2]
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    height = int(sys.argv[4]) if len(sys.argv) > 4 else 2
    if kind == "png":
        png(path, width, height)
    else:
        tiff(path, width, height, int(sys.argv[5]) if len(sys.argv) > 5 else 1)


if __name__ == "__main__":
    main()
