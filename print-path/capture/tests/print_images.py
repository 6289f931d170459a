#!/usr/bin/env python3
"""Reads the images of a book the print path wrote and the references that
place them, with the object-family tests' reader of pictures (which parses
BMP files and "!IFC" clusters from their formats).

usage: print_images.py --reader XDA_READER --decoder QOB_SXC_DECODE BOOK OUT
Prints:
    IMAGE <where>_<id> FILE <extension> <path>      (where: public or page<n>)
    IMAGE <where>_<id> BMP <bits> <width> <height> <palette> <pixels>
    IMAGE <where>_<id> CLUSTER <width> <height> <pixels>
    SIZE <where>_<id> <pixel width> <pixel height> <unit width> <unit height>
    REF <page> <where>_<id> <a b c d e f> CLIP <0|1>
Exits with 1 and "FAULT <text>" on a broken rule."""
import argparse
import os
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("book")
    parser.add_argument("out")
    args = parser.parse_args()
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(args.reader))))
    sys.path.insert(0, os.path.join(source, "builder", "tests"))
    import quir_items as quir
    import family_book_items as family
    os.makedirs(args.out, exist_ok=True)
    try:
        items = quir.live_items(args.book)
        with tempfile.TemporaryDirectory() as scratch:
            parts = family.xml_parts(quir, args.decoder, items, scratch)
        book = family.Book(quir, items, parts, args.out)
        document = parts["/Doc_1/Document.xml"]
        public = book.resources(parts["/Doc_1/PublicRes.xml"]) if "/Doc_1/PublicRes.xml" in parts else {}
        lines = []

        def images(folder, where, own, known):
            for ident, element in sorted(own.items()):
                if element.tag != "Image":
                    continue
                element.set("Name", "%s_%d" % (where, ident))
                book.check_image(folder, ident, element, known)
                lines.append("SIZE %s_%d %s %s %s %s" % (where, ident, element.get("Width"), element.get("Height"),
                                                          element.get("UnitWidth", "1"), element.get("UnitHeight", "1")))

        images("/Doc_1/", "public", public, public)
        for number, page in enumerate(document.iter("Page"), 1):
            folder = "/Doc_1/" + os.path.dirname(page.get("BaseLoc")) + "/"
            content = parts[folder + "Content.xml"]
            own = {}
            for name, root in parts.items():
                if name.startswith(folder + "PageRes_"):
                    own.update(book.resources(root))
            known = dict(public)
            known.update(own)
            images(folder, "page%d" % number, own, known)
            for placed in content.iter("PageObject"):
                ref = int(placed.get("BaseRef"))
                family.need(ref in known, "page %d: unknown resource %d" % (number, ref))
                if known[ref].tag != "Image":
                    continue
                where = "page%d" % number if ref in own else "public"
                ctm = placed.get("CTM", "1 0 0 1 0 0").strip("[]")
                clip = 1 if placed.find("Clips") is not None else 0
                lines.append("REF %d %s_%d %s CLIP %d" % (number, where, ref, ctm, clip))
        print("\n".join(book.lines + lines))
    except Exception as error:  # the readers' faults
        print("FAULT %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
