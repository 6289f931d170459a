#!/usr/bin/env python3
"""Independent reading of an EPUB package with zipfile and lxml.

Prints what `epubdump --package` prints for a well-formed book (manifest,
spine, metadata, guide, cover candidates, NCX tree, outline, state codes), so
a test can compare the two line by line.
"""
import posixpath
import re
import sys
import zipfile

from lxml import etree

OPF_NS = "http://www.idpf.org/2007/opf"
DC_NS = "http://purl.org/dc/elements/1.1/"
NCX_NS = "http://www.daisy.org/z3986/2005/ncx/"
METADATA_KINDS = {
    "title": 1, "language": 2, "subject": 3, "creator": 4, "publisher": 6, "identifier": 7,
    "description": 10, "coverage": 11, "source": 12, "date": 13, "rights": 14, "contributor": 15,
    "type": 16, "format": 17, "relation": 18, "builder": 19, "builder_version": 20,
}
META_NAMES = ["title", "language", "subject", "creator", "author", "publisher", "identifier", "kind8",
              "kind9", "description", "coverage", "source", "date", "rights", "contributor", "type",
              "format", "relation", "builder", "builder_version"]
COVER_NAMES = ["guide-image", "guide", "meta", "page-by-id", "image-by-id"]


def esc(text):
    if text is None:
        return "-"
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def local(element):
    return etree.QName(element).localname


def resolve(base, href):
    """A path inside the package, or the href unchanged for links that leave it."""
    if "://" in href[1:] or href.startswith("mailto:") or href.startswith("#"):
        return href
    if href.startswith("/"):
        return href
    folder = posixpath.dirname(base)
    return posixpath.normpath(posixpath.join(folder, href)) if folder else posixpath.normpath(href)


def element_text(element):
    return (element.text or "") + "".join(child.tail or "" for child in element)


def play_order(text):
    if text is None:
        return 0
    match = re.match(r"\s*([+-]?)(0[xX][0-9a-fA-F]+|0[0-7]*|[1-9][0-9]*)", text)
    if not match:
        return 0
    value = int(match.group(2), 0) if not re.fullmatch(r"0[0-7]+", match.group(2)) else int(match.group(2), 8)
    return 0 if match.group(1) == "-" or value > 0x7FFFFFFF else value


class Book:
    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.manifest = {}   # href -> record
        self.by_id = {}
        self.spine = []
        self.metadata = {}
        self.guide = []
        self.covers = [None] * 5
        self.ncx = None
        self.nav = []

    def read(self, name):
        return etree.fromstring(self.zip.read(name))

    def load(self):
        container = self.read("META-INF/container.xml")
        rootfiles = [r.get("full-path") for rf in container if local(rf) == "rootfiles"
                     for r in rf if local(r) == "rootfile" and r.get("full-path")][:]
        opf_path = rootfiles[0]
        self.read_opf(opf_path, self.read(opf_path))
        if self.ncx:
            self.read_ncx(self.ncx, self.read(self.ncx))

    def link(self, href):
        target_path, _, fragment = href.partition("#")
        target = self.manifest.get(target_path)
        return {"href": href, "target": target["href"] if target else None, "fragment": fragment or None}

    def read_opf(self, opf_path, package):
        cover_id = None
        for section in package:
            name = local(section)
            if name == "metadata":
                for element in section.iter():
                    if element is section or not isinstance(element.tag, str) or element.getparent() is not section:
                        continue
                    if element.prefix is not None and element.nsmap.get(element.prefix, "").lower() == DC_NS:
                        kind = METADATA_KINDS.get(local(element))
                        if not kind:
                            continue
                        role = element.get("role")
                        if kind == 4 and role is not None and (role == "aut" or role.endswith(":aut")):
                            kind = 5
                        text = element_text(element)
                        if text:
                            self.metadata.setdefault(kind, []).append(text)
                    elif local(element) == "meta" and element.prefix is None:
                        if element.get("name") == "cover" and element.get("content") is not None:
                            cover_id = element.get("content")
            elif name == "manifest":
                for item in section:
                    if not isinstance(item.tag, str) or local(item) != "item" or not item.get("href"):
                        continue
                    href = resolve(opf_path, item.get("href"))
                    record = self.manifest.setdefault(href, {"href": href, "kind": 0, "spine": 0, "ids": []})
                    media = item.get("media-type")
                    if media:
                        record["kind"] = {"text/css": 2, "application/xhtml+xml": 8}.get(
                            media, 6 if media.startswith("image/") else 0)
                    item_id = item.get("id")
                    if item_id:
                        if item_id in ("coverpage", "cover-page") and not self.covers[3]:
                            self.covers[3] = record
                        elif item_id in ("coverimage", "cover-image", "cover") and not self.covers[4]:
                            self.covers[4] = record
                        record["ids"].append(item_id)
                        self.by_id.setdefault(item_id, record)
            elif name == "spine":
                toc = section.get("toc")
                if toc and toc in self.by_id:
                    self.by_id[toc]["kind"] = 3
                    self.ncx = self.by_id[toc]["href"]
                for itemref in section:
                    if not isinstance(itemref.tag, str) or local(itemref) != "itemref":
                        continue
                    record = self.by_id.get(itemref.get("idref") or "")
                    if record is None:
                        continue
                    record["kind"] = 4
                    record["spine"] = len(self.spine) + 1
                    self.spine.append(record)
            elif name in ("guide", "tour"):
                for reference in section:
                    if not isinstance(reference.tag, str) or local(reference) != ("reference" if name == "guide" else "site"):
                        continue
                    entry = {"title": reference.get("title"),
                             "kind": {"cover": 2, "text": 1, "other.ms-coverimage-standard": 3}.get(reference.get("type"), 0),
                             "link": self.link(resolve(opf_path, reference.get("href"))) if reference.get("href") is not None
                             else {"href": "", "target": None, "fragment": None}}
                    target = self.manifest.get(entry["link"]["target"] or "")
                    if entry["kind"] == 2 and target and target["spine"] > 0 and not self.covers[1]:
                        self.covers[1] = target
                    if entry["kind"] == 3 and target and not self.covers[0]:
                        self.covers[0] = target
                    self.guide.append(entry)
        if cover_id and cover_id in self.by_id and not self.covers[2]:
            self.covers[2] = self.by_id[cover_id]

    def read_ncx(self, ncx_path, ncx):
        nav_map = next((child for child in ncx if isinstance(child.tag, str) and local(child) == "navMap"), None)
        sequence = [0]

        def points(parent):
            records = []
            for point in parent:
                if not isinstance(point.tag, str) or local(point) != "navPoint":
                    continue
                sequence[0] += 1
                record = {"order": play_order(point.get("playOrder")), "seq": sequence[0], "label": "",
                          "link": {"href": "", "target": None, "fragment": None}}
                for child in point:
                    if not isinstance(child.tag, str):
                        continue
                    if local(child) == "navLabel":
                        record["label"] += "".join(element_text(t) for t in child
                                                   if isinstance(t.tag, str) and local(t) == "text")
                    elif local(child) == "content" and child.get("src"):
                        record["link"] = self.link(resolve(ncx_path, child.get("src")))
                record["children"] = points(point)
                records.append(record)
            return records

        if nav_map is not None:
            self.nav = points(nav_map)

    def spine_of(self, href):
        record = self.manifest.get(href or "")
        return record["spine"] if record else 0

    def dump(self):
        out = ["state load 0 2", "manifest %d" % len(self.manifest)]
        for href in sorted(self.manifest, key=lambda h: h.encode("utf-16-be")):
            record = self.manifest[href]
            out.append("item href=%s kind=%d spine=%d ids=%s" % (esc(href), record["kind"], record["spine"],
                                                                  ",".join(map(esc, record["ids"])) or "-"))
        out.append("spine %d" % len(self.spine))
        out += ["entry %d %s" % (i + 1, esc(r["href"])) for i, r in enumerate(self.spine)]
        out.append("metadata 20")
        for kind in range(1, 21):
            texts = self.metadata.get(kind)
            out.append("meta %d %s=%s" % (kind, META_NAMES[kind - 1], esc("; ".join(texts)) if texts else "-"))
        out.append("guide %d" % len(self.guide))
        for entry in self.guide:
            out.append("ref kind=%d title=%s%s" % (entry["kind"], esc(entry["title"] or None), self.link_text(entry["link"])))
        out += ["cover %s=%s" % (COVER_NAMES[i], esc(c["href"]) if c else "-") for i, c in enumerate(self.covers)]
        out.append("ncx %s" % esc(self.ncx))

        def nav(records, depth):
            for r in records:
                out.append("nav %d label=%s%s order=%d seq=%d" % (depth, esc(r["label"]), self.link_text(r["link"]),
                                                                 r["order"], r["seq"]))
                nav(r["children"], depth + 1)
        nav(self.nav, 0)
        out.append("state open 0 4")

        def outline(records, depth):
            for r in records:
                out.append("outline %d title=%s spine=%d fragment=%s" % (depth, esc(r["label"]),
                                                                         self.spine_of(r["link"]["target"]),
                                                                         esc(r["link"]["fragment"])))
                outline(r["children"], depth + 1)
        if self.nav:
            outline(self.nav, 0)
        else:
            for entry in self.guide:
                out.append("outline 0 title=%s spine=%d fragment=%s" % (esc(entry["title"] or ""),
                                                                        self.spine_of(entry["link"]["target"]),
                                                                        esc(entry["link"]["fragment"])))
        out.append("state paginate 0 6")
        return "\n".join(out) + "\n"

    @staticmethod
    def link_text(link):
        return " href=%s target=%s fragment=%s" % (esc(link["href"]) if link["href"] else "-",
                                                   esc(link["target"]), esc(link["fragment"]))


if __name__ == "__main__":
    # One book prints its reading; several print each after a line "== PATH".
    for path in sys.argv[1:]:
        if len(sys.argv) > 2:
            sys.stdout.write("== %s\n" % path)
        book = Book(path)
        book.load()
        sys.stdout.write(book.dump())
