#!/usr/bin/env python3
"""structure_book.py READER [ITEMS] DECODER BOOK: checks a book's reflow structure
against its pages, sharing no code with the builder: the book is read with the
package's independent reader (quir_items beside READER), binary XML decoded by
DECODER.

Every fragment names a page of the document ("Document.xml"), every piece's
blocks lie on its fragment's page ("Page_N/Content.xml"), no block is named
twice, names run 段落1, 段落2, ... and 块1, 块2, ... as the builder gives them
(paragraph numbers per section when a section restarts them). Prints
"PAGES n PARAGRAPHS n FRAGMENTS n PIECES n BLOCKS n PAGES_WITH_PIECES n" and
"OK", or the faults found (exit status 1)."""
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[1])))
import quir_items  # noqa: E402


def main():
    decoder, book = sys.argv[-2], sys.argv[-1]
    items = quir_items.live_items(book)
    with tempfile.TemporaryDirectory() as scratch:
        texts = quir_items.decode_parts(items, decoder, scratch, xml_only=True)
    faults = []
    document = ElementTree.fromstring(texts["/Doc_1/Document.xml"])
    page_of_folder = {}
    for page in document.iter("Page"):
        location = page.get("BaseLoc")
        if location:
            page_of_folder[location.split("/")[0]] = int(page.get("ID"))
    blocks_of_page = {}
    for name, text in texts.items():
        match = re.match(r"/Doc_1/(Page_\d+)/Content.xml$", name)
        if not match:
            continue
        page_id = page_of_folder.get(match.group(1))
        if page_id is None:
            faults.append("%s is no page of Document.xml" % name)
            continue
        content = ElementTree.fromstring(text)
        blocks_of_page[page_id] = {int(b.get("ID")) for b in content.iter("PageBlock")}
    if "/Doc_1/StructureRoot.xml" not in texts:
        print("no StructureRoot.xml")
        return 1
    root = ElementTree.fromstring(texts["/Doc_1/StructureRoot.xml"])
    counts = dict(PARAGRAPHS=0, FRAGMENTS=0, PIECES=0, BLOCKS=0)
    named = set()
    pages_with_pieces = set()
    for section in root.iter("Section"):
        expected_paragraph = None
        for paragraph in section.iter("Paragraph"):
            counts["PARAGRAPHS"] += 1
            number = re.match(r"段落(\d+)$", paragraph.get("Name", ""))
            if not number:
                faults.append("paragraph named %r" % paragraph.get("Name"))
            else:
                value = int(number.group(1))
                if expected_paragraph is not None and value not in (expected_paragraph, 1):
                    faults.append("paragraph %d after %d" % (value, expected_paragraph - 1))
                expected_paragraph = value + 1
            for fragment in paragraph.iter("Fragment"):
                counts["FRAGMENTS"] += 1
                page_id = int(fragment.get("PageID", "0"))
                if page_id not in blocks_of_page:
                    faults.append("fragment %s names page %d" % (fragment.get("Name"), page_id))
                    continue
                for piece in fragment.iter("Piece"):
                    counts["PIECES"] += 1
                    pages_with_pieces.add(page_id)
                    listing = piece.findtext("ReferenceBlockList", "")
                    for block in (int(v) for v in re.findall(r"-?\d+", listing)):
                        counts["BLOCKS"] += 1
                        if block in named:
                            faults.append("block %d named twice" % block)
                        named.add(block)
                        if block not in blocks_of_page[page_id]:
                            faults.append("block %d is not on page %d" % (block, page_id))
    print("PAGES %d %s PAGES_WITH_PIECES %d" % (len(blocks_of_page),
                                                 " ".join("%s %d" % kv for kv in counts.items()),
                                                 len(pages_with_pieces)))
    for fault in faults[:20]:
        print("FAULT", fault)
    if faults:
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main())
