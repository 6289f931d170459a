#!/usr/bin/env python3
"""Makes ZIP and RAR (format 4, stored entries) archives for the archive
engine tests, with entry names taken as they are given, so that hostile
names can be written too.

usage: make_archive.py OUT.zip|OUT.rar ENTRY...

ENTRY is one of
  NAME=FILE          a file entry named NAME with the bytes of FILE
  NAME=              an empty file entry
  NAME/              a directory entry (ZIP only)
  @NAME=FILE         an enciphered entry (only its flag: the data stays plain)
  ->NAME=TARGET      a symbolic link to TARGET (ZIP only)
The kind of archive follows OUT's extension.
"""
import struct
import sys
import zipfile
import zlib

RAR_MARKER = b"Rar!\x1a\x07\x00"
DOS_TIME = 0x50210000  # 2020-01-01 00:00


def parse(entry):
    kind = "file"
    if entry.startswith("@"):
        kind, entry = "enciphered", entry[1:]
    elif entry.startswith("->"):
        kind, entry = "link", entry[2:]
    if "=" not in entry:
        return ("folder", entry, b"")
    name, source = entry.split("=", 1)
    if kind == "link":
        return (kind, name, source.encode())
    data = b""
    if source:
        with open(source, "rb") as f:
            data = f.read()
    return (kind, name, data)


def set_zip_enciphered(path, names):
    """Sets the enciphered flag (bit 0) of the named entries in their local
    and central headers (the writer clears it)."""
    with zipfile.ZipFile(path) as archive:
        offsets = [info.header_offset for info in archive.infolist() if info.filename in names]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    for offset in offsets:
        data[offset + 6] |= 1
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        name_size, extra_size, comment_size = struct.unpack_from("<HHH", data, at + 28)
        if data[at + 46:at + 46 + name_size].decode("utf-8") in names:
            data[at + 8] |= 1
        at = data.find(b"PK\x01\x02", at + 46 + name_size + extra_size + comment_size)
    with open(path, "wb") as f:
        f.write(data)


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for kind, name, data in entries:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            if kind == "folder":
                info.external_attr = (0o40755 << 16) | 0x10
            elif kind == "link":
                info.create_system = 3
                info.external_attr = 0o120777 << 16
                info.compress_type = zipfile.ZIP_STORED
            elif kind == "enciphered":
                info.compress_type = zipfile.ZIP_STORED
            archive.writestr(info, data)
    set_zip_enciphered(path, {name for kind, name, _ in entries if kind == "enciphered"})


def rar_block(head_type, flags, body):
    size = 7 + len(body)
    header = struct.pack("<BHH", head_type, flags, size) + body
    return struct.pack("<H", zlib.crc32(header) & 0xFFFF) + header


def write_rar(path, entries):
    out = bytearray(RAR_MARKER)
    out += rar_block(0x73, 0, struct.pack("<HI", 0, 0))
    for kind, name, data in entries:
        if kind not in ("file", "enciphered"):
            raise SystemExit("RAR entries are files only")
        flags = 0x8000  # long block: data follows
        if kind == "enciphered":
            flags |= 0x0004
        encoded = name.encode("utf-8")
        body = struct.pack("<IIBIIBBHI", len(data), len(data), 2, zlib.crc32(data), DOS_TIME, 20, 0x30,
                           len(encoded), 0x20) + encoded
        out += rar_block(0x74, flags, body) + data
    out += rar_block(0x7B, 0x4000, b"")
    with open(path, "wb") as f:
        f.write(out)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    entries = [parse(e) for e in argv[2:]]
    if argv[1].lower().endswith(".rar"):
        write_rar(argv[1], entries)
    else:
        write_zip(argv[1], entries)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
