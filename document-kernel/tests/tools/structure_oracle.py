"""What the structure part of a QUIR book holds, read from its XML alone,
for the reflow structure tests:
    PAGE <page ID>
    BLOCK <page ID> <block ID> <text>      every page block
    OBJECT <page ID> <object ID> <text>    every page object
    PARAGRAPH <n> <text>                   paragraphs in story order
    FRAGMENT <n> <page ID>                 the fragments of paragraph n
    MEMBERS <page ID> <object IDs>         per piece on the page, in story
                                           order: the page objects with a
                                           unit beneath what it references
                                           (IDs comma-separated, "-" none)
Texts are hex of UTF-8: text units give the text of their text codes (kerning
values left out), pictures and media U+FFFC, other units nothing. A
paragraph's text is its children's in order: pieces their references' text,
markers their space, tab or break, ruby groups base then guide text.
"""
import sys

from book_xml import BookXml

PICTURES = ("Image", "Video", "Audio", "Table", "Composite", "CompositeGraphicUnit")


def unit_text(element):
    if element is None:
        return ""
    if element.tag == "Text":
        parts = []
        for code in element.iter("TextCode"):
            parts.append(code.text or "")
            for child in code:
                parts.append(child.tail or "")
        return "".join(parts)
    return "\ufffc" if element.tag in PICTURES else ""


def hexed(text):
    return text.encode("utf-8").hex() or "-"


def main(argv):
    book = BookXml(argv)
    quir_items = book.quir_items
    objects, blocks = {}, {}
    # (page ID, ID) -> the IDs of the page objects with a unit beneath it.
    members = {}
    for page_id, page, local in book.pages():
        print("PAGE", page_id)
        for obj in page.iter("PageObject"):
            found = local.get(int(obj.get("BaseRef", "0")))
            objects[(page_id, int(obj.get("ID")))] = unit_text(found[0] if found else None)
        for obj in page.iter("PageObject"):
            found = local.get(int(obj.get("BaseRef", "0")))
            members.setdefault((page_id, int(obj.get("ID"))), [int(obj.get("ID"))] if found else [])
        for block in page.iter("PageBlock"):
            beneath = [int(o.get("ID")) for o in block.iter("PageObject")
                       if local.get(int(o.get("BaseRef", "0")))]
            members.setdefault((page_id, int(block.get("ID"))), beneath)
            text = "".join(objects[(page_id, int(o.get("ID")))] for o in block.iter("PageObject"))
            blocks[(page_id, int(block.get("ID")))] = text
    for (page_id, object_id), text in sorted(objects.items()):
        print("OBJECT", page_id, object_id, hexed(text))
    for (page_id, block_id), text in sorted(blocks.items()):
        print("BLOCK", page_id, block_id, hexed(text))

    _, root = book.structure_root()
    if root is None:
        return 0

    def references(page_id, holder):
        return "".join(objects.get((page_id, int(i)), "")
                       for ref in holder.iter("ReferenceObj")
                       for i in quir_items.numbers(ref.get("RefIDList", "")))

    def paragraphs(node):
        # A section's paragraphs first, then its subsections.
        for child in node:
            if child.tag == "Paragraph":
                yield child
        for child in node:
            if child.tag in ("Section", "SubSection"):
                yield from paragraphs(child)

    index = 0
    for story in root.iter("Story"):
        for paragraph in paragraphs(story):
            text = []
            for fragment in paragraph.iter("Fragment"):
                page_id = int(fragment.get("PageID"))
                print("FRAGMENT", index, page_id)
                for child in fragment:
                    if child.tag == "Piece":
                        ids = []
                        if child.find("ReferenceObjList") is not None:
                            for ref in child.find("ReferenceObjList").iter("ReferenceObj"):
                                ids += quir_items.numbers(ref.get("RefIDList", ""))
                        else:
                            for block_ids in child.iter("ReferenceBlockList"):
                                ids += quir_items.numbers(block_ids.text)
                        beneath = [m for i in ids if int(i) > 0 for m in members.get((page_id, int(i)), [])]
                        print("MEMBERS", page_id, ",".join(map(str, beneath)) or "-")
                    if child.tag == "Piece" and child.get("Visible") != "false":
                        ref_list = child.find("ReferenceObjList")
                        if ref_list is not None:
                            text.append(references(page_id, ref_list))
                        else:
                            for ids in child.iter("ReferenceBlockList"):
                                text += [blocks.get((page_id, int(b)), "") for b in quir_items.numbers(ids.text)]
                    elif child.tag == "Marker":
                        kind, value = child.get("Type"), int(child.get("Value", "0"))
                        text.append({"Space": " " * max(value, 0), "Tab": "\t" if value > 0 else "",
                                     "NewLine": "\n", "NewParagraph": "\n"}.get(kind, ""))
                    elif child.tag == "RubyGroup":
                        for ruby in child.iter("Ruby"):
                            base = references(page_id, ruby.find("Base"))
                            if base:
                                text.append(base + references(page_id, ruby.find("GuideText")))
            print("PARAGRAPH", index, hexed("".join(text)))
            index += 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
