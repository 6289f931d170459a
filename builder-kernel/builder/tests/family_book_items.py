#!/usr/bin/env python3
"""Reads the graphic content of a saved book with code that shares nothing
with the builder, for the object-family tests.

usage: family_book_items.py --reader XDA_READER.py --decoder QOB_SXC_DECODE
                            BOOK OUT_FOLDER [BOOK OUT_FOLDER ...]

Items come from the package tests' shared reader of book items (quir_items.py
beside XDA_READER.py, over the package's independent reader); binary XML parts
are decoded by the project's decoder with the schema stored in the book. The
script follows every reference of the resource parts (page objects to
resources, texts to fonts, fonts to their program or font cluster, images
to their file or image cluster, clustered images to colour spaces), parses
the "!EFC" and "!IFC" clusters and BMP files from their formats, writes the
programs and pictures into OUT_FOLDER and prints, after a line "BOOK <path>"
for each book:
    FONT <id> FILE|CLUSTER <path>
    IMAGE <name> BMP <bits> <width> <height> <palette path> <pixels path>
    IMAGE <name> FILE <extension> <path>
    IMAGE <name> CLUSTER <width> <height> <pixels path>
    COUNT <element> <number>
With --cluster ITEM it only dumps the items of the "!IFC" stream stored
under ITEM: ITEM <identifier> <width> <height> <pixels path>.
Exits with 1 and "FAULT <book>: <text>" on the first broken rule."""
import argparse
import os
import struct
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib


class Fault(Exception):
    pass


def need(condition, message):
    if not condition:
        raise Fault(message)


def xml_parts(quir, decoder, items, scratch):
    """Name -> parsed root of every XML part."""
    texts = quir.decode_parts(items, decoder, scratch, xml_only=True)
    return {name: ElementTree.fromstring(text.decode("utf-8-sig")) for name, text in texts.items()}


def u32(data, offset):
    need(0 <= offset and offset + 4 <= len(data), "field beyond the end at %d" % offset)
    return struct.unpack_from("<I", data, offset)[0]


def efc_fonts(stream):
    """Directory entries (from 1) -> (font bytes, map table entry count)."""
    need(stream[:4] == b"!EFC", "font cluster without !EFC")
    need(u32(stream, 4) == 1, "font cluster version")
    need(stream[8] in (0, 1) and stream[9] in (0, 1), "font cluster option bytes")
    directory = u32(stream, 10)
    count = u32(stream, directory)
    entries = {}
    for index in range(count):
        table, font, length = struct.unpack_from("<III", stream, directory + 4 + 12 * index)
        need(font + length <= directory, "font block beyond the blocks")
        need(table + 6 <= directory, "map table beyond the tables")
        pairs, width = u32(stream, table), stream[table + 5]
        need(width in (2, 4), "map table value width %d" % width)
        need(table + 6 + pairs * (4 + width) <= directory, "map table entries beyond the tables")
        entries[index + 1] = (stream[font:font + length], pairs)
    return entries


def ifc_items(stream):
    """Identifier -> (width, height, pixel bytes) of an "!IFC" stream."""
    need(stream[:4] == b"!IFC", "image cluster without !IFC")
    layout, mode, compressor = u32(stream, 4), stream[8], stream[9]
    need(layout in (1, 2) and mode in (0, 1, 2) and compressor in (0, 1), "image cluster header")
    table = u32(stream, len(stream) - 4)
    groups, per_group = u32(stream, table), struct.unpack_from("<H", stream, table + 4)[0]
    entry_size = 6 if layout == 1 else 12
    items = {}
    for g in range(groups):
        entry = table + 7 + entry_size * g
        place = u32(stream, entry)
        count = struct.unpack_from("<H", stream, entry + entry_size - 2)[0]
        start = u32(stream, place)
        group = stream[start:place]
        if mode == 1:
            group = zlib.decompress(group)
        for r in range(count):
            offset, size, width, height = struct.unpack_from("<IHHH", stream, place + 4 + 10 * r)
            data = group[offset:offset + size]
            need(len(data) == size, "image cluster item beyond its group")
            if mode == 2 and compressor == 1:
                data = zlib.decompress(data)
            items[g * per_group + r + 1] = (width, height, data)
    return items


def bmp_parts(data):
    """(bit count, width, height, palette bytes, pixel bytes) of a BMP file."""
    need(data[:2] == b"BM" and u32(data, 2) == len(data), "BMP header")
    offset = u32(data, 10)
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    colours = u32(data, 46)
    need(size == 40 and compression == 0 and bits in (1, 4, 8, 16, 24, 32), "BMP information header")
    entries = colours or (1 << bits if bits <= 8 else 0)
    need(offset == 54 + 4 * entries, "BMP pixel offset")
    row = (bits * width + 31) // 32 * 4
    need(len(data) == offset + row * abs(height), "BMP pixel bytes")
    return bits, width, height, data[54:offset], data[offset:]


class Book:
    def __init__(self, quir, items, parts, out):
        self.quir, self.items, self.parts, self.out = quir, items, parts, out
        self.lines = []
        self.counts = {}

    def data(self, folder, name):
        path = folder + "Res/" + name
        need(path in self.items, "data item %s missing" % path)
        return self.quir.plain(self.items[path])

    def write(self, name, data):
        path = os.path.join(self.out, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def resources(self, root):
        """ID -> element of every resource in a "Res" root."""
        found = {}
        for group in root:
            for element in group:
                found[int(element.get("ID"))] = element
        return found

    def check(self):
        public_name = "/Doc_1/PublicRes.xml"
        public = self.resources(self.parts[public_name]) if public_name in self.parts else {}
        self.check_container("/Doc_1/", public, {})
        pages = {}
        for name, root in sorted(self.parts.items()):
            if name.startswith("/Doc_1/Page_") and os.path.basename(name).startswith("PageRes_"):
                pages.setdefault(os.path.dirname(name) + "/", []).append(root)
        for folder, roots in sorted(pages.items()):
            own = {}
            for root in roots:
                own.update(self.resources(root))
            self.check_container(folder, own, public)
            content = self.parts.get(folder + "Content.xml")
            need(content is not None, "%sContent.xml missing" % folder)
            for placed in content.iter("PageObject"):
                ref = int(placed.get("BaseRef"))
                need(ref in own or ref in public, "%s: page object names unknown resource %d" % (folder, ref))
        for element, number in sorted(self.counts.items()):
            self.lines.append("COUNT %s %d" % (element, number))

    def check_container(self, folder, own, public):
        known = dict(public)
        known.update(own)
        clusters = {}
        for ident, element in own.items():
            self.counts[element.tag] = self.counts.get(element.tag, 0) + 1
            if element.tag == "EmbeddedFontCluster":
                clusters[ident] = efc_fonts(self.data(folder, element.get("BaseLoc")))
        for ident, element in sorted(own.items()):
            if element.tag == "Font":
                self.check_font(folder, ident, element, clusters)
            elif element.tag == "Text":
                font = int(element.get("Font"))
                need(font in known and known[font].tag == "Font", "text %d names unknown font %d" % (ident, font))
                self.counts["TextCode"] = self.counts.get("TextCode", 0) + len(element.findall("TextCode"))
            elif element.tag == "Image":
                self.check_image(folder, ident, element, known)

    def check_font(self, folder, ident, element, clusters):
        embedded = element.find("EmbeddedFont")
        if embedded is None:
            return
        need(embedded.find("Base").get("FontName"), "font %d: Base without FontName" % ident)
        file_name = embedded.findtext("FontFile")
        if file_name is not None:
            path = self.write("font_%d.%s" % (ident, file_name.rsplit(".", 1)[1]), self.data(folder, file_name))
            self.lines.append("FONT %d FILE %s" % (ident, path))
            return
        ex = embedded.find("FontFileEx")
        need(ex is not None, "font %d without program" % ident)
        cluster, index = int(ex.get("BaseRef")), int(ex.get("Index"))
        need(cluster in clusters and index in clusters[cluster], "font %d: no entry %d in cluster %d" %
             (ident, index, cluster))
        program, pairs = clusters[cluster][index]
        need(pairs > 0, "font %d: empty map table" % ident)
        self.lines.append("FONT %d CLUSTER %s" % (ident, self.write("font_%d.ttf" % ident, program)))

    def check_image(self, folder, ident, element, known):
        name = element.get("Name") or str(ident)
        data = element.find("Data")
        need(data is not None, "image %d without Data" % ident)
        file_name = data.findtext("ImageFile")
        if file_name is not None:
            content = self.data(folder, file_name)
            extension = file_name.rsplit(".", 1)[1]
            if extension == "bmp":
                bits, width, height, palette, pixels = bmp_parts(content)
                self.lines.append("IMAGE %s BMP %d %d %d %s %s" % (
                    name, bits, width, height, self.write(name + ".pal", palette), self.write(name + ".bits", pixels)))
            else:
                self.lines.append("IMAGE %s FILE %s %s" % (name, extension, self.write(name + "." + extension, content)))
            return
        ex = data.find("ImageFileEx")
        need(ex is not None, "image %d without picture" % ident)
        cluster, index, space = int(ex.get("BaseRef")), int(ex.get("Index")), int(ex.get("ColorSpace"))
        need(cluster in known and known[cluster].tag == "ImageFileCluster", "image %d: unknown cluster" % ident)
        need(space in known and known[space].tag == "ColorSpace", "image %d: unknown colour space" % ident)
        entries = ifc_items(self.data(folder, known[cluster].get("BaseLoc")))
        need(index in entries, "image %d: no item %d in cluster %d" % (ident, index, cluster))
        width, height, pixels = entries[index]
        self.lines.append("IMAGE %s CLUSTER %d %d %s" % (name, width, height, self.write(name + ".raw", pixels)))


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--cluster", help="only dump the image cluster stored under this item path")
    parser.add_argument("books", nargs="+", help="BOOK OUT_FOLDER pairs")
    args = parser.parse_args(argv[1:])
    need(len(args.books) % 2 == 0, "books and output folders must come in pairs")
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))  # quir_items.py lies beside the reader
    import quir_items as quir
    for book_path, out in zip(args.books[0::2], args.books[1::2]):
        os.makedirs(out, exist_ok=True)
        try:
            items = quir.live_items(book_path)
            if args.cluster:
                need(args.cluster in items, "item %s missing" % args.cluster)
                stream = quir.plain(items[args.cluster])
                for ident, (width, height, pixels) in sorted(ifc_items(stream).items()):
                    path = os.path.join(out, "item%d.raw" % ident)
                    with open(path, "wb") as f:
                        f.write(pixels)
                    print("ITEM %d %d %d %s" % (ident, width, height, path))
                continue
            with tempfile.TemporaryDirectory() as scratch:
                parts = xml_parts(quir, args.decoder, items, scratch)
            book = Book(quir, items, parts, out)
            book.check()
        except (Fault, quir.Fault, quir.Violation, ElementTree.ParseError, zlib.error, struct.error, KeyError,
                ValueError) as error:
            raise Fault("%s: %s" % (book_path, error))
        print("BOOK %s" % book_path)
        print("\n".join(book.lines))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Fault as fault:
        print("FAULT %s" % fault)
        sys.exit(1)
