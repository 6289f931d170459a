#!/usr/bin/env python3
"""Reads a book the job runner made, sharing no code with the writer: its
items through the package tests' shared reader of book items (quir_items.py
beside XDA_READER.py: the package through the independent reader, binary XML
parts through the project's decoder with the schema stored in the book),
every XML part judged by xmllint when it is installed.

usage: quir_book.py [--cover] [--outline] XDA_READER.py QOB_SXC_DECODE BOOK

Prints, one line each:
  MAIN <version> <subset>
  PAGES <count>                     every listed page part exists
  IMAGE <width>x<height> <bytes>    each image resource and the size of its file
  COVER <bytes>                     with --cover: the size of the cover item
  OUTLINE <page> <title>            with --outline, instead of the pages: each
                                    outline entry in document order, the page number
                                    of its Goto (0 without one; a page ID as its
                                    place in the page sets), by `xmllint --xpath`
Exits with 1 and "ERROR <message>" on a fault.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


class Fault(Exception):
    pass


def locate(folder, name):
    """A part named relative to `folder`, or by its absolute name."""
    return name if name.startswith("/") else folder + "/" + name


def xpath(scratch, text, expression):
    """What `xmllint --xpath` prints for an expression over an XML text."""
    path = os.path.join(scratch, "xpath.xml")
    with open(path, "wb") as out:
        out.write(text if isinstance(text, bytes) else text.encode("utf-8"))
    result = subprocess.run(["xmllint", "--xpath", expression, path], capture_output=True)
    return result.stdout.decode("utf-8").strip()


def describe_outline(text, scratch):
    count = int(float(xpath(scratch, text, "count(//OutlineElem)") or "0"))
    for index in range(1, count + 1):
        entry = "(//OutlineElem)[%d]" % index
        dest = "%s/Actions/Action/Goto/Dest" % entry
        page = xpath(scratch, text, "string(%s/@PageNum)" % dest)
        if not page and xpath(scratch, text, "string(%s/@PageID)" % dest):
            # From 1.2 a Goto may name its page by ID: its place in the page sets.
            page = xpath(scratch, text, "count(//Pages//Page[@ID=%s/@PageID]/preceding::Page) + 1" % dest)
        title = xpath(scratch, text, "string(%s/@Title)" % entry)
        print("OUTLINE %s %s" % (page or "0", title))


def describe(quir, contents, cover, outline=None):
    main = quir.xml_part(contents, "/__main.xml")
    print("MAIN %s %s" % (main.get("Version"), main.get("SubsetType")))
    if cover:
        name = main.findtext("DocBody/DocInfo/Cover")
        if not name or locate("", name) not in contents:
            raise Fault("no cover item")
        print("COVER %d" % len(contents[locate("", name)]))
    root = main.findtext("DocBody/DocRoot")
    if not root:
        raise Fault("no document root")
    document_name = locate("", root)
    document = quir.xml_part(contents, document_name)
    if outline is not None:
        describe_outline(contents[document_name], outline)
        return
    page_set = document.find("Pages/PageSet")
    pages = page_set.findall("Page") if page_set is not None else []
    if page_set is None or int(page_set.get("Count", "-1")) != len(pages):
        raise Fault("the page set does not count its pages")
    for page in pages:
        page_name = locate(quir.folder_of(document_name), page.get("BaseLoc"))
        content = quir.xml_part(contents, page_name)
        for res in content.findall("PageRes"):
            res_name = locate(quir.folder_of(page_name), res.text)
            resources = quir.xml_part(contents, res_name)
            base = quir.folder_of(res_name) + ("/" + resources.get("BaseLoc") if resources.get("BaseLoc") else "")
            for image in resources.iter("Image"):
                file_name = image.findtext("Data/ImageFile")
                item = base + "/" + (file_name or "")
                if item not in contents:
                    raise Fault("image file %s missing" % item)
                print("IMAGE %sx%s %d" % (image.get("Width"), image.get("Height"), len(contents[item])))
    print("PAGES %d" % len(pages))


def main(argv):
    cover = "--cover" in argv[1:3]
    outline = "--outline" in argv[1:3]
    argv = [arg for i, arg in enumerate(argv) if i == 0 or i > 2 or arg not in ("--cover", "--outline")]
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    sys.path.insert(0, os.path.dirname(os.path.abspath(argv[1])))  # quir_items.py lies beside the reader
    import quir_items as quir
    try:
        with tempfile.TemporaryDirectory() as scratch:
            contents = quir.decode_parts(quir.live_items(argv[3]), argv[2], scratch)
            if shutil.which("xmllint") is not None:
                quir.xmllint({name: text for name, text in contents.items() if name.endswith(".xml")}, scratch)
            describe(quir, contents, cover, scratch if outline else None)
    except (Fault, quir.Fault, quir.Violation, ET.ParseError) as fault:
        print("ERROR %s" % fault)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
