#!/usr/bin/env python3
"""Independent reader of "@XDA" package files, written from the file format.

Usage: xda_reader.py PACKAGE [--key HEX] [--iv-header]
Verifies the header, the entry chain, every entry's MD5 check value and every
data record's XOR check byte, resolves each item's content from its records
(a full record and the appends after it; a deletion ends the item), undoes the
encodings (kind 2 with zlib, kind 128 with `openssl enc -aes-128-ctr`) and
prints one line per live item:
    ITEM <size> <sha256> <path>
followed by "ENTRIES <count>" and "WIDTH <w>". Exits with 1 and a message on
the first violation.
"""
import hashlib
import struct
import subprocess
import sys
import zlib


class Violation(Exception):
    pass


def need(condition, message):
    if not condition:
        raise Violation(message)


def little(data, offset, size):
    need(offset >= 0 and offset + size <= len(data), "field beyond the end of the file at %d" % offset)
    return int.from_bytes(data[offset:offset + size], "little")


def read_header(data):
    need(len(data) >= 22, "file shorter than a header")
    need(data[0:4] == b"@XDA", "bad magic")
    version = data[14] * 256 + data[15]
    need(version in (0x100, 0x101), "bad version %#x" % version)
    count = struct.unpack_from("<i", data, 16)[0]
    need(count >= 0, "negative entry count")
    need(data[20] == 0, "non-zero header flags")
    width = data[21] or 4
    need(width in (2, 4, 8), "bad offset width %d" % width)
    first = little(data, 22, width)
    need(first == 0 or first >= 22 + width, "first entry inside the header")
    return version, count, width, first


def parse_names(plain):
    need(len(plain) >= 4, "name table shorter than its count")
    count = struct.unpack_from("<i", plain, 0)[0]
    need(count >= 0 and count * 16 < len(plain), "name table count %d does not fit" % count)
    names = {}
    at = 4
    for _ in range(count):
        need(at + 16 < len(plain), "name key beyond the table")
        key = bytes(plain[at:at + 16])
        at += 16
        end = plain.find(b"\0", at)
        need(end >= 0, "name without terminator")
        name = plain[at:end].replace(b"\\", b"/").decode("utf-8")
        need(len(plain[at:end]) >= 2, "name too short")
        names[key] = name
        at = end + 1
    return names


def read_entry(data, offset, width, version):
    need(data[offset:offset + 4] == b"C.En", "entry magic missing at %d" % offset)
    length = little(data, offset + 4, 4)
    need(offset + length <= len(data), "entry beyond the end of the file")
    bit_stream = little(data, offset + 8, width)
    next_entry = little(data, offset + 8 + width, width)
    flags = data[offset + 8 + 2 * width]
    need(flags & ~3 == 0, "entry flags %#x" % flags)
    check = data[offset + 9 + 2 * width:offset + 25 + 2 * width]
    name_length = little(data, offset + 25 + 2 * width, 4)
    start = offset + 29 + 2 * width
    end = offset + length
    need(name_length < length and start + name_length <= end, "name table length out of range")
    stored = data[start:end]
    need(hashlib.md5(stored).digest() == check, "MD5 check value of the entry at %d does not match" % offset)
    names = stored[:name_length]
    items = stored[name_length:]
    if flags & 1:
        names = zlib.decompress(names)
    if flags & 2:
        items = zlib.decompress(items)
    keys = parse_names(names)
    records = []
    size = width + 17
    at = 0
    end_seen = False
    while len(items) - at >= size:
        kind = items[at] & 0x0F
        mark = (items[at] >> 4) & 1
        need(items[at] & 0xE0 == 0, "type byte bits 5-7 set")
        data_offset = int.from_bytes(items[at + 1:at + 1 + width], "little")
        key = bytes(items[at + 1 + width:at + size])
        at += size
        if kind == 15:
            end_seen = True
            break
        need(kind in (1, 2, 3, 4), "record kind %d" % kind)
        need(key in keys, "record key not in the name table")
        need(mark == 0 or version == 0x101, "mark in a version 1.0 container")
        records.append((kind, keys[key], data_offset))
    need(end_seen, "item list without end record")
    return bit_stream, next_entry, records


def read_data_record(data, bit_stream, offset, width):
    place = bit_stream + offset
    need(data[bit_stream:bit_stream + 4] == b"C.BS", "bit stream magic missing at %d" % bit_stream)
    check = data[place]
    length = little(data, place + 1, width)
    at = place + 1 + width
    kinds = []
    while True:
        need(at < len(data), "ECS kinds beyond the end")
        kind = data[at]
        at += 1
        if kind == 0xFF:
            break
        need(kind in (1, 2, 128), "ECS kind %d" % kind)
        kinds.append(kind)
        need(len(kinds) <= 7, "more than seven ECS kinds")
    need(at + length <= len(data), "stored data beyond the end of the file")
    stored = data[at:at + length]
    xor = 0
    for byte in stored:
        xor ^= byte
    need(xor == check, "XOR check byte does not match at %d" % place)
    return kinds, stored


def decrypt(stored, key_hex, iv_header):
    iv = b"\0" * 16
    if iv_header:
        iv, stored = stored[:16], stored[16:]
    if not stored:
        return b""
    result = subprocess.run(
        ["openssl", "enc", "-d", "-aes-128-ctr", "-nopad", "-nosalt", "-K", key_hex, "-iv", iv.hex()],
        input=stored, capture_output=True, check=True)
    return result.stdout


def decode(kinds, stored, key_hex, iv_header):
    plain = stored
    for kind in reversed(kinds):
        if not plain:
            break  # an encoder that received nothing writes nothing
        if kind == 2:
            plain = zlib.decompress(plain)
        elif kind == 128:
            need(key_hex is not None, "cipher item without a key")
            plain = decrypt(plain, key_hex, iv_header)
        else:
            raise Violation("kind %d cannot be decoded here" % kind)
    return plain


def main(argv):
    path = argv[1]
    key_hex = None
    iv_header = False
    args = argv[2:]
    while args:
        if args[0] == "--key":
            key_hex = args[1]
            args = args[2:]
        elif args[0] == "--iv-header":
            iv_header = True
            args = args[1:]
        else:
            raise SystemExit("unknown argument " + args[0])
    with open(path, "rb") as f:
        data = f.read()
    version, count, width, offset = read_header(data)
    history = {}
    order = []
    seen = set()
    for index in range(count):
        need(offset > 0 and offset not in seen, "entry chain broken before entry %d" % index)
        seen.add(offset)
        bit_stream, offset, records = read_entry(data, offset, width, version)
        for kind, name, data_offset in records:
            if name not in history:
                history[name] = []
                order.append(name)
            content = None
            if kind != 4:
                need(data_offset > 0, "record with data at offset 0")
                content = read_data_record(data, bit_stream, data_offset, width)
            history[name].append((kind, content))
    need(offset == 0, "last entry links on to %d" % offset)
    for name in sorted(history):
        records = history[name]
        start = None
        for i in range(len(records) - 1, -1, -1):
            kind = records[i][0]
            if kind == 4:
                break
            if kind in (1, 3):
                start = i
                break
        if start is None or records[-1][0] == 4:
            continue
        content = b"".join(decode(k, s, key_hex, iv_header) for _, (k, s) in records[start:])
        print("ITEM %d %s %s" % (len(content), hashlib.sha256(content).hexdigest(), name))
    print("ENTRIES %d" % count)
    print("WIDTH %d" % width)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (Violation, zlib.error, subprocess.CalledProcessError, UnicodeDecodeError) as error:
        print("VIOLATION %s" % error)
        sys.exit(1)
