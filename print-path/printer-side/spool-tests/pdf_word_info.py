#!/usr/bin/env python3
"""The Word structure a Word source of a PDF would have: its outline and its
link annotations, read with qpdf --json, as docinfo-tool record lines
(RECORDS) and as the lines word_book.py should print for the printed book.

usage: pdf_word_info.py PDF RECORDS
Writes RECORDS (docinfo-tool write) and prints:
    OUTLINE <depth> <page> XYZ <title>
    LINK <page> GOTO <target page>
    LINK <page> URI <address>
Positions are points from the page's top-left corner, as Word gives them."""
import json
import subprocess
import sys


def main():
    pdf, records_path = sys.argv[1], sys.argv[2]
    data = json.loads(subprocess.run(["qpdf", "--json=2", pdf], capture_output=True, check=True).stdout)
    objects = data["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            entry = objects.get("obj:" + ref, {})
            return entry.get("value", entry.get("stream", {}).get("dict"))
        return ref

    page_numbers = {page["object"]: page["pageposfrom1"] for page in data["pages"]}

    def inherited(page_ref, key):
        node = value(page_ref)
        while node is not None:
            if key in node:
                return value(node[key])
            node = value(node.get("/Parent"))
        return None

    heights = {}
    for ref in page_numbers:
        box = [float(value(v)) for v in inherited(ref, "/MediaBox")]
        heights[ref] = (box[1], box[3])

    names = {}
    root = value(data["qpdf"][1]["trailer"]["value"]["/Root"])

    def walk_names(node):
        node = value(node)
        pairs = node.get("/Names", [])
        for k in range(0, len(pairs) - 1, 2):
            names[pairs[k]] = value(pairs[k + 1])
        for kid in node.get("/Kids", []):
            walk_names(kid)

    if "/Names" in root and "/Dests" in value(root["/Names"]):
        walk_names(value(root["/Names"])["/Dests"])
    if "/Dests" in root:
        for name, dest in value(root["/Dests"]).items():
            names["/" + name.lstrip("/")] = value(dest)

    def resolve(dest):
        dest = value(dest)
        if isinstance(dest, str):
            dest = names.get(dest, names.get("u:" + dest[2:] if dest.startswith("u:") else dest))
        if isinstance(dest, dict):
            dest = value(dest.get("/D"))
        if not isinstance(dest, list) or not dest or dest[0] not in page_numbers:
            return None
        page = dest[0]
        low, high = heights[page]
        x = float(dest[2]) if len(dest) > 2 and dest[1] == "/XYZ" and dest[2] is not None else 0.0
        y = high - float(dest[3]) if len(dest) > 3 and dest[1] == "/XYZ" and dest[3] is not None else 0.0
        return page_numbers[page], x, y

    lines, expected = [], []
    counter = [0]

    def outline(items, parent, depth):
        for item in items:
            counter[0] += 1
            number = counter[0]
            found = resolve(item["dest"]) if item.get("dest") is not None else None
            page, x, y = found if found else (0, 0.0, 0.0)
            title = item["title"].replace("\t", " ").strip()
            lines.append("outline\t%d\t%d\t%d\t%.3f\t%.3f\t%s" % (number, parent, page, x, y, title))
            expected.append("OUTLINE %d %s %s %s" % (depth, page if page else "-", "XYZ" if page else "-",
                                                   title if title else " "))
            outline(item.get("kids", []), number, depth + 1)

    outline(data["outlines"], 0, 1)

    for page in data["pages"]:
        owner = page["pageposfrom1"]
        low, high = heights[page["object"]]
        for ref in value(value(page["object"]).get("/Annots", [])) or []:
            annot = value(ref)
            if annot.get("/Subtype") != "/Link":
                continue
            x1, y1, x2, y2 = [float(v) for v in annot["/Rect"]]
            box = "%d\t%d\t%d\t%d" % (int(min(x1, x2)), int(high - max(y1, y2)), int(max(x1, x2)), int(high - min(y1, y2)))
            action = value(annot.get("/A")) or {}
            if action.get("/S") == "/URI":
                uri = value(action["/URI"])
                uri = uri[2:] if uri.startswith("u:") else uri
                lines.append("address\t%d\t%s\t%s" % (owner, box, uri))
                expected.append("LINK %d URI %s" % (owner, uri))
                continue
            target = resolve(annot.get("/Dest") if "/Dest" in annot else action.get("/D")) \
                if "/Dest" in annot or action.get("/S") == "/GoTo" else None
            if target:
                lines.append("goto\t%d\t%s\t%d\t%.3f\t%.3f" % (owner, box, target[0], target[1], target[2]))
                expected.append("LINK %d GOTO %d" % (owner, target[0]))
    with open(records_path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    print("\n".join(expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
