#!/usr/bin/env python3
"""Reads the reflow structure of a book the print path wrote, with code that
shares nothing with the builder (quir_items.py beside XDA_READER, over the
independent reader xda_reader.py).

usage: flow_book.py --reader XDA_READER --decoder QOB_SXC_DECODE [--parts FOLDER] BOOK
Prints, in structure order:
    STORY <name> / SECTION <name>
    PARA <name> <fragments>
    FRAG <paragraph> <fragment> <page number> <pieces>
    PIECE <paragraph>/<fragment>/<piece> <type> <align> <style name> <text of its blocks, '|' between objects>
    BLOCK <paragraph>/<fragment>/<piece> <block boundary: x y width height>
    FRAME <width> <height>       (each composite unit of the pages)
    NOSTRUCTURE                  (a book without a structure root)
    STYLE <name>
Exits with 1 and "FAULT <text>" when a part is missing or a reference misses."""
import argparse
import os
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def local(tag):
    return tag.rsplit("}", 1)[-1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("--parts", help="writes the structure and style parts into this folder")
    parser.add_argument("book")
    args = parser.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items
    try:
        items = quir_items.live_items(args.book)
        with tempfile.TemporaryDirectory() as scratch:
            parts = quir_items.decode_parts(items, args.decoder, scratch, xml_only=True)
        report(parts, args.parts)
    except Exception as error:  # the readers' faults and missing references
        print("FAULT %s: %s" % (type(error).__name__, error))
        return 1
    return 0


def report(parts, out_folder):
    document = ElementTree.fromstring(parts["/Doc_1/Document.xml"])
    page_numbers, blocks, units = {}, {}, {}
    for number, page in enumerate([p for p in document.iter() if local(p.tag) == "Page"], 1):
        page_numbers[page.get("ID")] = number
        location = "/Doc_1/" + page.get("BaseLoc")
        folder = location.rsplit("/", 1)[0]
        content = ElementTree.fromstring(parts[location])
        for res in content.iter():
            if local(res.tag) == "PageRes":
                for group in ElementTree.fromstring(parts[folder + "/" + res.text.strip()]):
                    for element in group:
                        units[element.get("ID")] = element
        for block in content.iter():
            if local(block.tag) == "PageBlock":
                blocks[block.get("ID")] = block
    for unit in units.values():
        if local(unit.tag) == "CompositeGraphicUnit":
            print("FRAME %s %s" % (unit.get("Width"), unit.get("Height")))

    def text_of(block):
        out = []
        for obj in block.iter():
            if local(obj.tag) != "PageObject":
                continue
            unit = units[obj.get("BaseRef")]
            if local(unit.tag) == "Text":
                out.append("".join(c.text or "" for c in unit if local(c.tag) == "TextCode"))
            elif local(unit.tag) == "CompositeGraphicUnit":
                out.extend(text_of(inner) for inner in unit.iter() if local(inner.tag) == "PageBlock")
            else:
                out.append("<%s>" % local(unit.tag))
        return "|".join(out)

    roots = [e for e in document.iter() if local(e.tag) == "StructureRoot"]
    if not roots:
        print("NOSTRUCTURE")
        return
    root_name = roots[0].text.strip()
    root = ElementTree.fromstring(parts["/Doc_1/" + root_name])
    styles_name = [e for e in root if local(e.tag) == "Styles"][0].text.strip()
    styles = {s.get("ID"): s.get("Name") for s in ElementTree.fromstring(parts["/Doc_1/" + styles_name])}
    if out_folder:
        for name in (root_name, styles_name):
            with open(os.path.join(out_folder, os.path.basename(name)), "wb") as out:
                out.write(parts["/Doc_1/" + name])
    for story in [e for e in root if local(e.tag) == "Story"]:
        print("STORY %s" % story.get("Name"))
        for section in [e for e in story if local(e.tag) == "Section"]:
            print("SECTION %s" % section.get("Name"))
            for paragraph in [e for e in section if local(e.tag) == "Paragraph"]:
                fragments = [e for e in paragraph if local(e.tag) == "Fragment"]
                print("PARA %s %d" % (paragraph.get("Name"), len(fragments)))
                for fragment in fragments:
                    pieces = [e for e in fragment if local(e.tag) == "Piece"]
                    print("FRAG %s %s %d %d" % (paragraph.get("Name"), fragment.get("Name"),
                                                page_numbers[fragment.get("PageID")], len(pieces)))
                    for piece in pieces:
                        name = "%s/%s/%s" % (paragraph.get("Name"), fragment.get("Name"), piece.get("Name"))
                        ids = []
                        for listing in piece:
                            if local(listing.tag) == "ReferenceBlockList":
                                ids.extend(listing.text.strip("[] ").split())
                        print("PIECE %s %s %s %s %s" % (name, piece.get("Type", "Plain"), piece.get("Align", "-"),
                                                        styles[piece.get("StyleID")],
                                                        "|".join(text_of(blocks[i]) for i in ids)))
                        for i in ids:
                            print("BLOCK %s %s" % (name, blocks[i].get("Boundary", "-")))
    for style in styles.values():
        print("STYLE %s" % style)


if __name__ == "__main__":
    sys.exit(main())
