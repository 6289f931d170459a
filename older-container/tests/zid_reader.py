#!/usr/bin/env python3
"""An independent reader of ZID files, written from the container's format.

    zid_reader.py FILE         prints one line per fact (see dump())

It knows nothing of the library: it parses the header, the index (put in
order by offset when it is not, dropping items at offset 0), checks that
the items lie inside the file, after the index, ascending and without
overlap, and reads the catalogue, links, media, FFN media, cover, book
information and page segments of the first item of each type.
"""
import struct
import sys
import zlib

FFN_KEY_TABLE = bytes([0x6B, 0x0E, 0xD9, 0x34, 0xA2, 0x5F, 0x17, 0xC8,
                       0x91, 0x3D, 0x7A, 0xE4, 0x28, 0xB6, 0x43, 0xFD])
FFN_KEY = bytes(b ^ 0x5A for b in FFN_KEY_TABLE)


class Short(Exception):
    pass


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    out = bytearray(len(data))
    i = j = 0
    for n, b in enumerate(data):
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out[n] = b ^ s[(s[i] + s[j]) & 255]
    return bytes(out)


def ffn_decipher(data):
    return b"".join(rc4(FFN_KEY, data[k:k + 2048]) for k in range(0, len(data), 2048))


class Cursor:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise Short()
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))

    def left(self):
        return len(self.data) - self.at


def text_hex(field):
    return field.split(b"\0", 1)[0].hex() or "-"


def version_of(header):
    if header[11:14] == b"\0\0\0":
        return header[14], header[15]
    text = header[:16].split(b"\0", 1)[0].decode("gbk", "replace")[-4:]

    def dec(t):
        digits = ""
        for c in t:
            if not c.isdigit() or not c.isascii():
                break
            digits += c
        return int(digits) & 0xFF if digits else 0
    return (dec(text[:1]) if text else 0), dec(text[-2:] if len(text) >= 2 else text)


def head_line(h):
    version, kind, owner, v7, v11, l, t, r, b = struct.unpack("<HBifI4i", h[:31])
    return "%d %d %d %s %d %d %d %d %d %s" % (version, kind, owner, h[7:11].hex(), v11, l, t, r, b, text_hex(h[31:287]))


def links_lines(data):
    c = Cursor(data)
    version, g, a, s, m = c.unpack("H4i")
    if min(g, a, s, m) < 0:
        raise Short()
    lists = {1: [], 2: [], 3: [], 4: []}
    tails = {1: 37, 2: 1024, 3: 4, 4: 8}
    for _ in range(g + a + s + m):
        head = c.take(287)
        kind = head[2]
        if kind in tails:
            lists[kind].append(head + c.take(tails[kind]))
    fifth, sixth = [], []
    if version >= 3:
        c.unpack("H")
        (f,) = c.unpack("i")
        fifth = [c.take(291) for _ in range(f)] if f >= 0 else None
        if fifth is None:
            raise Short()
    if version >= 4:
        (x,) = c.unpack("i")
        if x < 0:
            raise Short()
        sixth = [c.take(295) for _ in range(x)]
    out = ["links %d %d %d %d %d %d" % (len(lists[1]), len(lists[2]), len(lists[3]), len(lists[4]),
                                          len(fifth), len(sixth))]
    for r in lists[1]:
        dest, flag = struct.unpack("<iB", r[287:292])
        out.append("goto %s %d %d %s" % (head_line(r), dest, flag, r[292:324].hex()))
    for r in lists[2]:
        out.append("address %s %s" % (head_line(r), text_hex(r[287:1311])))
    for r in lists[3]:
        out.append("sound %s %d" % (head_line(r), struct.unpack("<I", r[287:291])[0]))
    for r in lists[4]:
        out.append("movie %s %d %d" % (head_line(r), *struct.unpack("<II", r[287:295])))
    for r in fifth:
        out.append("fifth %s %d" % (head_line(r), struct.unpack("<I", r[287:291])[0]))
    for r in sixth:
        out.append("ffnlink %s %d %d" % (head_line(r), *struct.unpack("<II", r[287:295])))
    return out


def catalog_lines(data, major, file_length):
    c = Cursor(data)
    out = []
    if major >= 3:
        c.unpack("H")
        (n,) = c.unpack("i")
        if n < 0:
            raise Short()
        for _ in range(n):
            node = c.take(298)
            number, = struct.unpack("<H", node[:2])
            parent, children, page, kind = struct.unpack("<HBiB", node[258:266])
            out.append("catalog %d %d %d %d %d %s %s" % (number, parent, children, page, kind, node[266:298].hex(),
                                                         text_hex(node[2:258])))
        return out if n else []
    version, n = c.unpack("Hi")
    if n < 0:
        raise Short()
    nodes = []
    if version == 1:
        if len(data) <= n * 81 + 6:
            for _ in range(n):
                old = c.take(81)
                number, = struct.unpack("<H", old[:2])
                parent, children, page, e1, e2 = struct.unpack("<HBiII", old[66:81])
                nodes.append((number, parent, children, page, e1, e2, old[2:66]))
            version = None
        else:
            c.take(n * 81)
            version, n = c.unpack("Hi")
            if n < 0:
                raise Short()
    if version == 2:
        for _ in range(n):
            node = c.take(273)
            number, = struct.unpack("<H", node[:2])
            parent, children, page, e1, e2 = struct.unpack("<HBiII", node[258:273])
            nodes.append((number, parent, children, page, e1, e2, node[2:258]))
    if len(nodes) > file_length // 273:
        raise Short()
    return ["catalog2x %d %d %d %d %d %d %s" % (*n_[:6], text_hex(n_[6])) for n_ in nodes]


def media_lines(data):
    c = Cursor(data)
    _, count = c.unpack("HI")
    if count > (len(data) - 6) // 288:
        raise Short()
    out = []
    for _ in range(count):
        head = c.take(268)
        version, mtype, ident = struct.unpack("<HBI", head[:7])
        (length,) = struct.unpack("<I", head[264:268])
        body = c.take(length)
        tail = c.take(20)
        out.append("media %d %d %d %d %s %08x %s" % (ident, mtype, version, length, text_hex(head[7:263]),
                                                    zlib.crc32(body), tail.hex()))
    return out


def ffn_lines(data):
    c = Cursor(data)
    _, t = c.unpack("HI")
    if t < 6:
        raise Short()
    c.at = t
    _, count = c.unpack("II")
    if count > c.left() // 12:
        raise Short()
    out = []
    for _ in range(count):
        ident, offset, length = c.unpack("III")
        if offset + length > len(data):
            raise Short()
        plain = ffn_decipher(data[offset:offset + length])
        out.append("ffn %d %d %d %08x" % (ident, offset, length, zlib.crc32(plain)))
    return out


def dump(path):
    with open(path, "rb") as f:
        raw = f.read()
    lines = []
    if len(raw) < 22 or raw[:11] != b"Korrind ZID":
        return ["version - 0 0"]
    major, minor = version_of(raw[:22])
    lines.append("version Korrind ZID %d %d" % (major, minor))
    count, = struct.unpack("<H", raw[20:22])
    if len(raw) < 22 + 17 * count:
        return lines + ["index short"]
    items = [struct.unpack("<B8sII", raw[22 + 17 * k:39 + 17 * k]) for k in range(count)]
    if any(items[k][2] < items[k - 1][2] for k in range(1, len(items))):
        items = [i for i in sorted(items, key=lambda i: i[2]) if i[2] != 0]
    index_end = 22 + 17 * count
    end = 0
    placed = False
    for t, ident, offset, length in items:
        if offset == 0:
            if length != 0 or placed:
                return lines + ["unsound"]
            continue
        if offset < index_end or offset + length > len(raw) or offset < end:
            return lines + ["unsound"]
        end = offset + length
        placed = True
    for t, ident, offset, length in items:
        lines.append("item %d %s %d %d" % (t, ident.hex(), offset, length))
    first = {}
    for t, ident, offset, length in items:
        first.setdefault(t, raw[offset:offset + length])
    readers = [
        (8, lambda d: catalog_lines(d, major, len(raw))),
        (14, lambda d: links_lines(d) if d else []),
        (15, media_lines),
        (19, ffn_lines),
    ]
    for t, reader in readers:
        if t in first:
            try:
                lines += reader(first[t])
            except (Short, struct.error):
                lines.append("bad %d" % t)
    for t, name in ((2, "cover"), (7, "bookinfo")):
        if t in first:
            lines.append("%s %d %08x" % (name, len(first[t]), zlib.crc32(first[t])))
    if 9 in first:
        try:
            c = Cursor(first[9])
            version, n = c.unpack("Hi")
            if version != 1 or n < 0:
                raise Short()
            records = c.take(53 * n)
            lines.append("pageseg %d %08x" % (n, zlib.crc32(records)))
        except (Short, struct.error):
            lines.append("bad 9")
    return lines


if __name__ == "__main__":
    print("\n".join(dump(sys.argv[1])))
