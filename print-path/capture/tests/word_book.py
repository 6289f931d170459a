#!/usr/bin/env python3
"""Reads the outline and the link areas of a book the print path wrote, with
code that shares nothing with the builder (quir_items.py beside XDA_READER,
over the independent reader xda_reader.py).

usage: word_book.py --reader XDA_READER --decoder QOB_SXC_DECODE BOOK
Prints:
    PAGES <n>
    OUTLINE <depth> <page or -> <dest type or -> <title>   (document order)
    LINK <page> GOTO <target page> <dest type> <path data> <stroke colour>
    LINK <page> URI <address> <path data> <stroke colour>
Exits with 1 and "FAULT <text>" on a broken rule."""
import argparse
import os
import sys
import tempfile
import xml.etree.ElementTree as ElementTree


def local(tag):
    return tag.rsplit("}", 1)[-1]


def children(element, name):
    return [c for c in element if local(c.tag) == name]


def action_of(element):
    """(kind, first value, dest type) of an element's first action, or None."""
    for actions in children(element, "Actions"):
        for action in children(actions, "Action"):
            if action.get("Event") != "LMD":
                raise ValueError("action event %s" % action.get("Event"))
            for kind in action:
                if local(kind.tag) == "Goto":
                    dest = children(kind, "Dest")[0]
                    return ("GOTO", dest.get("PageNum", "-"), dest.get("Type", "-"))
                if local(kind.tag) == "URI":
                    return ("URI", kind.get("URI"), "-")
    return None


def outline(element, depth):
    for item in children(element, "OutlineElem"):
        found = action_of(item)
        page, kind = (found[1], found[2]) if found else ("-", "-")
        print("OUTLINE %d %s %s %s" % (depth, page, kind, item.get("Title")))
        outline(item, depth + 1)


def resources(parts, folder, res_name):
    found = {}
    name = folder + "/" + res_name
    for group in ElementTree.fromstring(parts.get(name, b"<Res/>")):
        for element in group:
            found[element.get("ID")] = element
    return found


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
            parts = quir_items.decode_parts(items, args.decoder, scratch, xml_only=True)
        document = ElementTree.fromstring(parts["/Doc_1/Document.xml"])
        pages = [p for p in document.iter() if local(p.tag) == "Page"]
        print("PAGES %d" % len(pages))
        for outlines in [e for e in document.iter() if local(e.tag) == "Outlines"]:
            outline(outlines, 1)
        for number, page in enumerate(pages, 1):
            location = "/Doc_1/" + page.get("BaseLoc")
            folder = location.rsplit("/", 1)[0]
            content = ElementTree.fromstring(parts[location])
            own = {}
            for res in content.iter():
                if local(res.tag) == "PageRes":
                    own.update(resources(parts, folder, res.text.strip()))
            for obj in content.iter():
                if local(obj.tag) != "PageObject":
                    continue
                unit = own.get(obj.get("BaseRef"))
                if unit is None or local(unit.tag) != "Path":
                    continue
                found = action_of(unit)
                if not found:
                    continue
                param = own.get(obj.get("DrawParam"))
                stroke = [c.get("Value") for c in (param if param is not None else []) if local(c.tag) == "StrokeColor"]
                data = "".join(c.text or "" for c in unit if local(c.tag) == "AbbreviatedData").strip()
                if found[0] == "GOTO":
                    print("LINK %d GOTO %s %s %s %s" % (number, found[1], found[2], data.replace(" ", "_"),
                                                       (stroke or ["-"])[0].replace(" ", "_")))
                else:
                    print("LINK %d URI %s %s %s" % (number, found[1], data.replace(" ", "_"),
                                                   (stroke or ["-"])[0].replace(" ", "_")))
    except Exception as error:  # the readers' faults and broken rules
        print("FAULT %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
