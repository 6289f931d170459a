#!/usr/bin/env python3
"""Independent body text of every spine item of EPUB books, read with zipfile and lxml.

Prints, per book, "item N HREF" and "text TEXT" for each spine item, TEXT being
the text nodes under the body with every character up to U+0020 and every soft
hyphen removed: the same text the page parser's runs hold, whatever the white
space. Intended differences from the page parser, as the test applies them:
- the head never gives text; a body without a head element before it gives none;
- script and style text inside the body belongs to the runs, as here;
- an object with a data attribute moves its fallback text behind the image, so
  such an item is printed as "skip" and not compared;
- an item that lxml cannot parse as XML is printed as "skip".
"""
import posixpath
import sys
import zipfile

from lxml import etree

OPF_NS = "http://www.idpf.org/2007/opf"


def local(element):
    if not isinstance(element.tag, str):
        return ""
    return etree.QName(element).localname.lower()


def squeeze(text):
    return "".join(c for c in text if ord(c) > 0x20 and c != "\u00ad")


def item_text(data):
    try:
        root = etree.fromstring(data, etree.XMLParser(resolve_entities=False, huge_tree=True))
    except etree.XMLSyntaxError:
        return None
    head_seen = False
    for element in root.iter():
        name = local(element)
        if name == "head":
            head_seen = True
        elif name in ("body", "frameset"):
            if not head_seen or name == "frameset":
                return ""
            for child in element.iter():
                if local(child) == "object" and child.get("data"):
                    return None
            return squeeze("".join(element.xpath(".//text()")))
    return ""


def book_items(path):
    with zipfile.ZipFile(path) as archive:
        container = etree.fromstring(archive.read("META-INF/container.xml"))
        opf_path = container.xpath("//*[local-name()='rootfile']/@full-path")[0]
        opf = etree.fromstring(archive.read(opf_path))
        folder = posixpath.dirname(opf_path)
        manifest = {}
        for item in opf.iter("{%s}item" % OPF_NS):
            href = posixpath.normpath(posixpath.join(folder, item.get("href", "")))
            manifest[item.get("id")] = href
        for n, ref in enumerate(opf.iter("{%s}itemref" % OPF_NS), 1):
            href = manifest.get(ref.get("idref"))
            if href is None:
                continue
            try:
                text = item_text(archive.read(href))
            except KeyError:
                text = ""
            yield n, href, text


def main(paths):
    for path in paths:
        if len(paths) > 1:
            print("== " + path)
        for n, href, text in book_items(path):
            print("item %d %s" % (n, href))
            # Backslashes escaped as epubdump escapes them.
            print("skip" if text is None else "text " + text.replace("\\", "\\\\"))


if __name__ == "__main__":
    main(sys.argv[1:])
