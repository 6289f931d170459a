#!/usr/bin/env python3
"""Reads the layers of a book the print path wrote and the watermark record,
with the package tests' shared reader of book items.

usage: print_watermark.py --reader XDA_READER --decoder QOB_SXC_DECODE BOOK
Prints:
    LAYER <page> <index> <tag of each placed resource, or "-" for none>
    PLACED <page> <tag> CTM <a b c d e f> BOUNDARY <x y w h>   (Text and Image references)
    RECORD <tag> <AppName> <AppVersion> <Type>=<Data>          (custom objects)
Exits with 1 and "FAULT <text>" on a broken rule."""
import argparse
import os
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def local(tag):
    return tag.rsplit("}", 1)[-1]


def resources(root, into):
    for group in root:
        for element in group:
            if element.get("ID"):
                into[int(element.get("ID"))] = element


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("book")
    args = parser.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items
    try:
        items = quir_items.live_items(args.book)
        with tempfile.TemporaryDirectory() as scratch:
            texts = quir_items.decode_parts(items, args.decoder, scratch, xml_only=True)
        parts = {name: ElementTree.fromstring(text.decode("utf-8-sig")) for name, text in texts.items()}
        public = {}
        if "/Doc_1/PublicRes.xml" in parts:
            resources(parts["/Doc_1/PublicRes.xml"], public)
        lines = []
        for element in public.values():
            for custom in element.findall("CustomObject"):
                props = " ".join("%s=%s" % (p.get("Type"), p.get("Data")) for p in custom.findall("Property"))
                lines.append("RECORD %s %s %s %s" % (element.tag, custom.get("AppName").replace(" ", "_"),
                                                     custom.get("AppVersion"), props))
        for number, page in enumerate(parts["/Doc_1/Document.xml"].iter("Page"), 1):
            folder = "/Doc_1/" + os.path.dirname(page.get("BaseLoc")) + "/"
            known = dict(public)
            for name, root in parts.items():
                if name.startswith(folder + "PageRes_"):
                    resources(root, known)
            content = parts[folder + "Content.xml"]
            for index, layer in enumerate(content.iter("Layer")):
                tags = []
                for placed in layer.iter("PageObject"):
                    unit = known.get(int(placed.get("BaseRef")))
                    tag = unit.tag if unit is not None else "?"
                    tags.append(tag)
                    if tag in ("Text", "Image"):
                        lines.append("PLACED %d %s CTM %s BOUNDARY %s" % (
                            number, tag, placed.get("CTM", "[1 0 0 1 0 0]").strip("[]"),
                            placed.get("Boundary", "").strip("[]")))
                lines.append("LAYER %d %d %s" % (number, index, " ".join(tags) or "-"))
        print("\n".join(lines))
    except Exception as error:  # the readers' faults
        print("FAULT %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
