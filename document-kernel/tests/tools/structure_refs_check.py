"""Whether the structure part of a QUIR book refers to what the book holds,
read from its XML alone:
    PAGES <count> <page IDs>
    STYLES <count>                  piece styles of the style table
    STORY <n> <page IDs>            the pages of story n's fragments in order
    BAD <what>                      every reference that misses
A fragment's PageID must name a page of the document; every block and
object ID a piece, reference entry or ruby names must be a page block or
page object of that page; every non-zero StyleID a piece style of the
table; paragraphs, sections and stories must hold something.
"""
import sys

from book_xml import BookXml


def main(argv):
    book = BookXml(argv)
    quir_items = book.quir_items
    page_ids = book.page_ids
    held = {}
    for page_id, page, _ in book.pages():
        held[page_id] = {int(e.get("ID")) for e in page.iter() if e.tag in ("PageBlock", "PageObject")}
    print("PAGES", len(page_ids), ",".join(map(str, page_ids)) or "-")
    if len(set(page_ids)) != len(page_ids):
        print("BAD page IDs repeat")

    root_name, root = book.structure_root()
    if root is None:
        return 0
    styles = set()
    if root.findtext("Styles"):
        table = quir_items.xml_part(book.texts, quir_items.folder_of(root_name) + "/" + root.findtext("Styles"))
        styles = {int(s.get("ID")) for s in table.iter("PieceStyle")}
        print("STYLES", len(styles))
        if len(styles) != len(table.findall("PieceStyle")):
            print("BAD style IDs repeat")

    def check_style(element, where):
        style = int(element.get("StyleID", "0"))
        if style != 0 and style not in styles:
            print("BAD style", style, where)

    for index, story in enumerate(root.iter("Story")):
        if story.find("Section") is None:
            print("BAD empty story", index)
        pages = []
        for section in list(story.iter("Section")) + list(story.iter("SubSection")):
            if section.find("Paragraph") is None and section.find("SubSection") is None:
                print("BAD empty section in story", index)
        for paragraph in story.iter("Paragraph"):
            check_style(paragraph, "paragraph")
            if paragraph.find("Fragment") is None:
                print("BAD empty paragraph in story", index)
            for fragment in paragraph.iter("Fragment"):
                page_id = int(fragment.get("PageID", "0"))
                pages.append(page_id)
                if page_id not in held:
                    print("BAD fragment page", page_id)
                    continue
                ids = []
                for piece in fragment.iter("Piece"):
                    check_style(piece, "piece")
                    for block_ids in piece.iter("ReferenceBlockList"):
                        ids += quir_items.numbers(block_ids.text or "")
                for ref in fragment.iter("ReferenceObj"):
                    check_style(ref, "reference")
                    ids += quir_items.numbers(ref.get("RefIDList", ""))
                for object_id in ids:
                    if int(object_id) not in held[page_id]:
                        print("BAD reference", page_id, int(object_id))
        print("STORY", index, ",".join(map(str, pages)) or "-")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
