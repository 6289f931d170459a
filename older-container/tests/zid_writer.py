#!/usr/bin/env python3
"""Writes ZID test files from a JSON description, following the container's
format: the 22-byte header, the index of 17-byte items, and the items' data.

    zid_writer.py DESC.json OUT.zid

DESC:
  major, minor       version bytes (default 3, 0)
  text               16 ASCII bytes taking the place of bytes 0-15 (old version text)
  layout             "40" (1700-byte index area, data from 1722) or "2x" (data after the index)
  first              offset of the first data byte (default by layout)
  index_order        positions of the items in the index (default: as listed)
  count, index_size  header values in place of the true ones
  truncate           cut the file to this length
  trailer            hex bytes after the last item
  items              list of {type, id (16 hex digits), offset, content}

content (one key): hex, fill {n, byte}, catalog, links, media, ffn, store,
bookinfo, pageseg; see the builders below.
"""
import json
import struct
import subprocess
import sys
import tempfile
import os

FFN_KEY_TABLE = bytes([0x6B, 0x0E, 0xD9, 0x34, 0xA2, 0x5F, 0x17, 0xC8,
                       0x91, 0x3D, 0x7A, 0xE4, 0x28, 0xB6, 0x43, 0xFD])
FFN_KEY = bytes(b ^ 0x5A for b in FFN_KEY_TABLE)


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


def ffn_cipher(data):
    return b"".join(rc4(FFN_KEY, data[k:k + 2048]) for k in range(0, len(data), 2048))


def text_field(text, size):
    raw = text.encode("gbk") if isinstance(text, str) else bytes.fromhex(text["hex"])
    assert len(raw) < size or (len(raw) == size and size == 0)
    return raw + bytes(size - len(raw))


def archive_string(text, wide=False):
    """A String field: byte length, 0xFF + word, 0xFFFE mark for UTF-16."""
    if wide:
        raw = text.encode("utf-16-le")
        n = len(raw) // 2
        return b"\xff" + struct.pack("<H", 0xFFFE) + length_code(n) + raw
    raw = text.encode("gbk")
    return length_code(len(raw)) + raw


def length_code(n):
    if n < 0xFF:
        return bytes([n])
    if n < 0xFFFE:
        return b"\xff" + struct.pack("<H", n)
    return b"\xff" + struct.pack("<H", 0xFFFF) + struct.pack("<I", n)


def catalog(desc):
    version = desc.get("version", 3)
    nodes = desc.get("nodes", [])
    out = struct.pack("<Hi", version, desc.get("count", len(nodes)))
    for n in nodes:
        if version == 3:
            out += struct.pack("<H", n["number"]) + text_field(n.get("title", ""), 256)
            out += struct.pack("<HBiB", n.get("parent", 0), n.get("children", 0), n.get("page", 0), n.get("kind", 0))
            out += struct.pack("<4d", *(n.get("dest", [0, 0, 0, 0])))
        elif version == 2:
            out += struct.pack("<H", n["number"]) + text_field(n.get("title", ""), 256)
            out += struct.pack("<HBiII", n.get("parent", 0), n.get("children", 0), n.get("page", 0),
                               n.get("extra1", 0), n.get("extra2", 0))
        else:
            out += struct.pack("<H", n["number"]) + text_field(n.get("title", ""), 64)
            out += struct.pack("<HBiII", n.get("parent", 0), n.get("children", 0), n.get("page", 0),
                               n.get("extra1", 0), n.get("extra2", 0))
    if "second" in desc:
        out += catalog(desc["second"])
    return out + bytes.fromhex(desc.get("extra", ""))


def link_head(r, kind):
    return (struct.pack("<HBifI", r.get("version", 0), kind, r.get("owner", 1), 0.0, 255) +
            struct.pack("<4i", *r.get("area", [10, 20, 30, 40])) + text_field(r.get("name", ""), 256))


def link_record(r):
    kind = r["kind"]
    head = link_head(r, kind)
    if kind == 1:
        return head + struct.pack("<iB4d", r.get("dest", 1), r.get("flag", 1), *r.get("values", [1.5, 2.5, 0, 0]))
    if kind == 2:
        return head + text_field(r.get("address", ""), 1024)
    if kind == 3:
        return head + struct.pack("<I", r.get("media", 0))
    if kind == 4:
        return head + struct.pack("<II", r.get("media", 0), r.get("extra", 0))
    return head  # another kind: the head alone


def links(desc):
    records = desc.get("records", [])
    version = desc.get("version", 4)
    counts = desc.get("counts")
    if counts is None:
        counts = [sum(1 for r in records if r["kind"] == k) for k in (1, 2, 3, 4)]
        others = sum(1 for r in records if r["kind"] not in (1, 2, 3, 4))
        counts[0] += others  # records of other kinds still count towards the total
    out = struct.pack("<H4i", version, *counts)
    out += b"".join(link_record(r) for r in records)
    if version >= 3:
        fifth = desc.get("fifth", [])
        out += struct.pack("<Hi", 1, len(fifth))
        out += b"".join(link_head(r, r.get("kind", 3)) + struct.pack("<I", r.get("media", 0)) for r in fifth)
    if version >= 4:
        sixth = desc.get("sixth", [])
        out += struct.pack("<i", len(sixth))
        out += b"".join(link_head(r, r.get("kind", 5)) + struct.pack("<II", r.get("v1", 0), r.get("v2", 0))
                        for r in sixth)
    return out


def media(desc):
    out = struct.pack("<HI", 1, len(desc))
    for m in desc:
        data = bytes.fromhex(m.get("data", ""))
        out += struct.pack("<HBI", 1, m.get("type", 1), m["id"]) + text_field(m.get("name", ""), 256)
        out += struct.pack("<BI", 0, len(data)) + data + struct.pack("<5I", *m.get("tail", [0] * 5))
    return out


def ffn(desc):
    data = b""
    table = b""
    for e in desc:
        raw = bytes.fromhex(e.get("data", ""))
        table += struct.pack("<III", e["id"], 6 + len(data), len(raw))
        data += ffn_cipher(raw)
    t = 6 + len(data)
    return struct.pack("<HI", 1, t) + data + struct.pack("<II", 8 + 12 * len(desc), len(desc)) + table


def lzw_encode(data):
    """Ghostscript's /LZWEncode filter over the bytes."""
    with tempfile.TemporaryDirectory() as folder:
        src = os.path.join(folder, "in")
        dst = os.path.join(folder, "out")
        with open(src, "wb") as f:
            f.write(data)
        program = ("/o (%s) (w) file /LZWEncode filter def /i (%s) (r) file def /buf 65536 string def "
                   "{ i buf readstring exch o exch writestring not {exit} if } loop o closefile quit") % (dst, src)
        subprocess.run(["gs", "-q", "-dNOSAFER", "-dNODISPLAY", "-dBATCH", "-c", program], check=True)
        with open(dst, "rb") as f:
            return f.read()


def store(desc):
    """The old link-and-media store of 2.x files."""
    version = desc.get("version", 2)
    records = desc.get("links", [])
    out = struct.pack("<Hi", version, desc.get("count", len(records)))
    for r in records:
        kind = r["kind"]
        if kind not in (1, 2, 3, 4):
            body = bytes.fromhex(r.get("body", ""))
            out += struct.pack("<I", kind) + (struct.pack("<I", len(body)) if version >= 2 else b"") + body
            continue
        rv = r.get("version", 2)
        body = struct.pack("<HIIfI", rv, 0, r.get("owner", 1), 0.0, 255)
        body += struct.pack("<4i", *r.get("area", [1, 2, 3, 4])) + archive_string("unused")
        if kind == 1:
            body += struct.pack("<Hi", 0, r.get("dest", 1)) + (struct.pack("<I", 0) if rv >= 2 else b"")
        elif kind == 2:
            body += archive_string(r.get("name", ""), r.get("wide", False))
        elif kind == 3:
            body += archive_string(r.get("name", ""), r.get("wide", False))
            body += struct.pack("<I", r.get("extra", 0)) if rv >= 2 else b""
        else:
            body += archive_string(r.get("address", ""), r.get("wide", False))
            body += struct.pack("<I", 0) if rv >= 2 else b""
        out += struct.pack("<I", kind) + (struct.pack("<I", len(body)) if version >= 2 else b"") + body
    if "media" in desc:
        items = desc["media"]
        out += struct.pack("<HI", 0, desc.get("media_count", len(items)))
        for m in items:
            raw = bytes.fromhex(m.get("data", ""))
            coded = lzw_encode(raw) if m.get("lzw", True) else raw
            out += struct.pack("<III", m.get("type", 2), 0, 0) + archive_string(m.get("name", ""))
            out += struct.pack("<I", len(coded)) + coded
    return out + bytes.fromhex(desc.get("cut_tail", ""))


def bookinfo(desc):
    out = text_field(desc.get("title", ""), 256) + text_field(desc.get("author", ""), 256)
    out += text_field(desc.get("publisher", ""), 256) + struct.pack("<i", desc.get("pages", 0))
    out += text_field(desc.get("number", ""), 256) + text_field(desc.get("format", ""), 256)
    return out + text_field(desc.get("web", ""), 256)


def pageseg(desc):
    records = [bytes.fromhex(h) for h in desc.get("records", [])]
    return struct.pack("<Hi", desc.get("version", 1), desc.get("count", len(records))) + b"".join(
        r + bytes(53 - len(r)) for r in records)


BUILDERS = {"catalog": catalog, "links": links, "media": media, "ffn": ffn, "store": store,
            "bookinfo": bookinfo, "pageseg": pageseg}


def content(c):
    if "hex" in c:
        return bytes.fromhex(c["hex"])
    if "fill" in c:
        return bytes([c["fill"].get("byte", 0)]) * c["fill"]["n"]
    (key, value), = c.items()
    return BUILDERS[key](value)


def build(desc):
    items = desc.get("items", [])
    layout = desc.get("layout", "40")
    count = len(items)
    first = desc.get("first", 1722 if layout == "40" else 22 + 17 * count)
    data = bytearray()
    entries = []
    at = first
    for item in items:
        body = content(item.get("content", {"hex": ""}))
        offset = item.get("offset", at)
        if offset != 0:
            assert offset >= at, "items are laid out in the listed order"
            data += bytes(offset - at)
            at = offset
        entry_offset = item.get("index_offset", offset)
        entries.append((item["type"], bytes.fromhex(item.get("id", "00" * 8)), entry_offset,
                        item.get("length", len(body))))
        if offset != 0:
            data += body
            at += len(body)
    order = desc.get("index_order", list(range(count)))
    index = b"".join(struct.pack("<B8sII", *entries[k]) for k in order)
    index_size = desc.get("index_size", 1700 if layout == "40" else 17 * count)
    header = b"Korrind ZID" + bytes(3) + bytes([desc.get("major", 3), desc.get("minor", 0)])
    if "text" in desc:
        header = desc["text"].encode("ascii")[:16].ljust(16, b"\0")
    header += struct.pack("<IH", index_size, desc.get("count", len(order)))
    prefix = header + index
    assert len(prefix) <= first
    out = prefix + bytes(first - len(prefix)) + bytes(data) + bytes.fromhex(desc.get("trailer", ""))
    if "truncate" in desc:
        out = out[:desc["truncate"]]
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        desc = json.load(f)
    with open(sys.argv[2], "wb") as f:
        f.write(build(desc))


if __name__ == "__main__":
    main()
