#!/usr/bin/env python3
"""Writes the EPUB books of the EPUB engine's tests (python3 zipfile; the
images through ImageMagick's convert).

usage: make_epub.py FOLDER [library | pandoc | long COUNT [padded]]

FOLDER/styled.epub   CSS, a nested NCX, PNG, JPEG and GIF images, an internal
                     link, SVG shapes, full metadata
FOLDER/chinese.epub  a Chinese book with ruby and full-width punctuation
FOLDER/nospine.epub  a package whose spine is empty
FOLDER/broken.epub   a spine of pages that are all broken: bad XML, and a page
                     missing from the archive
FOLDER/bomb.epub     a PNG that declares 60000 x 60000 pixels
FOLDER/obfuscated.epub  a book font that no font reader opens
FOLDER/logo.epub     four chapters that open with the same logo (PNG and GIF), the
                     third with a picture of its own, the fourth's logo linked

With "library": FOLDER/library.epub, written by python3-ebooklib with a cover
page and full metadata (exit status 2 without ebooklib). With "pandoc":
FOLDER/pandoc_en.epub and FOLDER/pandoc_zh.epub, EPUB 3 books written by
pandoc (exit status 2 without pandoc). With "long COUNT": FOLDER/long.epub,
the text chapters of the styled and Chinese books repeated COUNT times, one
spine item and outline entry each (long books). With "padded" also
FOLDER/long_padded.epub: the same book whose first chapter carries in its head a comment of
3 MB, so that its spine declares the size of a long book (the EPUB kernel then
streams it) while its pages stay those of long.epub.
"""
import os
import struct
import subprocess
import sys
import zipfile
import zlib

CONTAINER = """<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>"""

OPF = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
    <dc:title>{title}</dc:title>
    <dc:creator opf:role="aut">{author}</dc:creator>
    <dc:subject>{subject}</dc:subject>
    <dc:language>{language}</dc:language>
    <dc:identifier id="id">urn:test:{name}</dc:identifier>
  </metadata>
  <manifest>
    <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
{items}
  </manifest>
  <spine toc="ncx">
{spine}
  </spine>
</package>"""

NCX = """<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head/><docTitle><text>{title}</text></docTitle>
  <navMap>{points}</navMap>
</ncx>"""

XHTML = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:svg="http://www.w3.org/2000/svg">
<head><title>{title}</title><link rel="stylesheet" type="text/css" href="style.css"/></head>
<body>{body}</body>
</html>"""

CSS = """body { font-family: serif; }
h1 { text-align: center; font-size: 1.6em; }
p { text-indent: 2em; margin: 0.3em 0; line-height: 1.4; }
p.note { font-style: italic; text-align: right; }
"""

WORDS = ("river stone lantern quiet morning harbour letter window garden travel "
         "evening bridge candle meadow orchard whisper distant silver thread autumn").split()


def paragraph(seed, count):
    return " ".join(WORDS[(seed * 7 + k * 3) % len(WORDS)] for k in range(count)).capitalize() + "."


def nav_point(number, ident, title, href, children=""):
    return ('<navPoint id="%s" playOrder="%d"><navLabel><text>%s</text></navLabel>'
            '<content src="%s"/>%s</navPoint>' % (ident, number, title, href, children))


def image(folder, name, drawing):
    path = os.path.join(folder, name)
    subprocess.run(["convert", "-size", "48x32"] + drawing + [path], check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def write(path, files, items, spine, meta, ncx_points):
    manifest = "\n".join('    <item id="%s" href="%s" media-type="%s"/>' % item for item in items)
    refs = "\n".join('    <itemref idref="%s"/>' % ident for ident in spine)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        book.writestr("META-INF/container.xml", CONTAINER)
        book.writestr("OEBPS/content.opf", OPF.format(items=manifest, spine=refs, **meta))
        book.writestr("OEBPS/toc.ncx", NCX.format(title=meta["title"], points=ncx_points))
        for name, data in files.items():
            book.writestr("OEBPS/" + name, data)


def styled(folder):
    png = image(folder, "a.png", ["gradient:red-blue"])
    jpeg = image(folder, "b.jpg", ["gradient:green-yellow"])
    gif = image(folder, "c.gif", ["xc:orange"])
    files = {"style.css": CSS, "a.png": png, "b.jpg": jpeg, "c.gif": gif}
    chapters = []
    for n in range(1, 4):
        body = ['<h1 id="top">Chapter %d</h1>' % n]
        for p in range(14):
            body.append("<p>%s</p>" % paragraph(n * 31 + p, 40))
            if p == 6:
                body.append('<h2 id="part%d">Part %d.1</h2>' % (n, n))
        if n == 1:
            body.insert(2, '<p><a href="c3.xhtml#top">To the last chapter</a> and '
                           '<a href="http://example.org/">away</a>.</p>')
            body.insert(3, '<p><img src="a.png" alt="png"/> <img src="b.jpg" alt="jpeg"/> '
                           '<img src="c.gif" alt="gif"/></p>')
            body.insert(4, '<p class="note">A note set apart.</p>')
        if n == 2:
            body.insert(2, '<div><svg:svg width="60" height="40"><svg:rect x="2" y="2" width="30" height="20" '
                           'fill="blue"/><svg:circle cx="45" cy="20" r="10" fill="red"/></svg:svg></div>')
        files["c%d.xhtml" % n] = XHTML.format(title="Chapter %d" % n, body="\n".join(body))
        chapters.append("c%d.xhtml" % n)
    items = [("css", "style.css", "text/css"), ("png", "a.png", "image/png"), ("jpg", "b.jpg", "image/jpeg"),
             ("gif", "c.gif", "image/gif")]
    items += [("c%d" % n, "c%d.xhtml" % n, "application/xhtml+xml") for n in range(1, 4)]
    points = ""
    order = 1
    for n in range(1, 4):
        child = nav_point(order + 1, "p%d.1" % n, "Section %d.1" % n, "c%d.xhtml#part%d" % (n, n))
        points += nav_point(order, "p%d" % n, "Chapter %d" % n, "c%d.xhtml" % n, child)
        order += 2
    meta = dict(title="The Styled Book", author="Ada Writer", subject="Testing", language="en", name="styled")
    write(os.path.join(folder, "styled.epub"), files, items, ["c1", "c2", "c3"], meta, points)


def logo(folder):
    files = {"style.css": CSS, "logo.png": image(folder, "logo.png", ["gradient:red-blue"]),
             "mark.gif": image(folder, "mark.gif", ["xc:orange"]),
             "own.jpg": image(folder, "own.jpg", ["gradient:green-yellow"])}
    chapters = []
    for n in range(1, 5):
        top = '<p><img src="logo.png" alt="logo"/> <img src="mark.gif" alt="mark"/></p>'
        if n == 4:
            top = '<p><a href="c1.xhtml"><img src="logo.png" alt="logo"/></a> <img src="mark.gif" alt="mark"/></p>'
        body = ['<h1 id="top">Chapter %d</h1>' % n, top]
        if n == 3:
            body.append('<p><img src="own.jpg" alt="own"/></p>')
        body += ["<p>%s</p>" % paragraph(n * 7 + p, 12) for p in range(2)]
        files["c%d.xhtml" % n] = XHTML.format(title="Chapter %d" % n, body="\n".join(body))
        chapters.append("c%d" % n)
    items = [("css", "style.css", "text/css"), ("logo", "logo.png", "image/png"), ("mark", "mark.gif", "image/gif"),
             ("own", "own.jpg", "image/jpeg")]
    items += [("c%d" % n, "c%d.xhtml" % n, "application/xhtml+xml") for n in range(1, 5)]
    points = "".join(nav_point(n, "p%d" % n, "Chapter %d" % n, "c%d.xhtml" % n) for n in range(1, 5))
    meta = dict(title="The Logo Book", author="Ada Writer", subject="Testing", language="en", name="logo")
    write(os.path.join(folder, "logo.epub"), files, items, chapters, meta, points)


def chinese(folder):
    text = "他走进了院子，看见一棵老树静静地立在那里。她笑着说：“明天我们一起去城里看看吧！”"
    body = ["<h1>第一章 风起</h1>"]
    for k in range(12):
        body.append("<p>%s<ruby>汉<rt>hàn</rt></ruby><ruby>字<rt>zì</rt></ruby>（%d）。</p>" % (text * 2, k))
    files = {"style.css": CSS, "c1.xhtml": XHTML.format(title="第一章", body="\n".join(body))}
    items = [("css", "style.css", "text/css"), ("c1", "c1.xhtml", "application/xhtml+xml")]
    meta = dict(title="中文书", author="作者", subject="小说", language="zh-CN", name="chinese")
    write(os.path.join(folder, "chinese.epub"), files, items, ["c1"], meta,
          nav_point(1, "p1", "第一章 风起", "c1.xhtml"))


def bad_books(folder):
    meta = dict(title="Broken", author="Nobody", subject="Faults", language="en", name="broken")
    page = XHTML.format(title="Only", body="<p>%s</p>" % paragraph(3, 30))
    write(os.path.join(folder, "nospine.epub"), {"c1.xhtml": page}, [("c1", "c1.xhtml", "application/xhtml+xml")],
          [], meta, "")
    broken = '<?xml version="1.0"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><body><p>cut <b>short</p'
    write(os.path.join(folder, "broken.epub"), {"c1.xhtml": broken, "c2.xhtml": "\x00\x01 not markup <<<"},
          [("c%d" % n, "c%d.xhtml" % n, "application/xhtml+xml") for n in (1, 2, 3)], ["c1", "c2", "c3"], meta, "")
    # A valid PNG header that declares 60000 x 60000 pixels over a few bytes.
    header = struct.pack(">IIBBBBB", 60000, 60000, 8, 2, 0, 0, 0)
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    bomb = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0" * 64)) + chunk(
        b"IEND", b"")
    body = '<p>%s</p><p><img src="bomb.png" alt="bomb"/></p><p>%s</p>' % (paragraph(1, 20), paragraph(2, 20))
    write(os.path.join(folder, "bomb.epub"), {"c1.xhtml": XHTML.format(title="Bomb", body=body), "bomb.png": bomb,
                                              "style.css": CSS},
          [("c1", "c1.xhtml", "application/xhtml+xml"), ("bomb", "bomb.png", "image/png"),
           ("css", "style.css", "text/css")], ["c1"], meta, nav_point(1, "p1", "Bomb", "c1.xhtml"))
    # A book font whose bytes are scrambled as a font obfuscation leaves them.
    css = CSS + '@font-face { font-family: "Hidden"; src: url(hidden.ttf); }\np { font-family: "Hidden"; }\n'
    scrambled = bytes((b ^ 0x5A) for b in b"\x00\x01\x00\x00" + bytes(range(256)) * 8)
    body = "<p>%s</p><p>%s</p>" % (paragraph(4, 30), paragraph(5, 30))
    write(os.path.join(folder, "obfuscated.epub"),
          {"c1.xhtml": XHTML.format(title="Font", body=body), "style.css": css, "hidden.ttf": scrambled},
          [("c1", "c1.xhtml", "application/xhtml+xml"), ("css", "style.css", "text/css"),
           ("font", "hidden.ttf", "application/x-font-ttf")], ["c1"], meta, nav_point(1, "p1", "Font", "c1.xhtml"))


def library(folder):
    try:
        from ebooklib import epub
    except ImportError:
        return 2
    book = epub.EpubBook()
    book.set_identifier("urn:test:library")
    book.set_title("The Library Book")
    book.set_language("en")
    book.add_author("Grace Author")
    book.add_metadata("DC", "subject", "Catalogues")
    book.add_metadata("DC", "description", "A book made by ebooklib for the engine's tests")
    book.add_metadata("DC", "publisher", "Test Press")
    book.add_metadata("DC", "date", "2024-05-01")
    book.add_metadata("DC", "rights", "Public domain")
    book.set_cover("cover.jpg", image(folder, "cover.jpg", ["gradient:navy-white"]))
    chapters = []
    for n in range(1, 4):
        chapter = epub.EpubHtml(title="Chapter %d" % n, file_name="chap_%d.xhtml" % n, lang="en")
        chapter.content = "<h1>Chapter %d</h1>%s" % (n, "".join(
            "<p>%s</p>" % paragraph(n * 17 + p, 35) for p in range(10)))
        book.add_item(chapter)
        chapters.append(chapter)
    book.toc = tuple(chapters)
    book.add_item(epub.EpubNcx())
    book.add_item(epub.EpubNav())
    book.spine = ["cover"] + chapters
    epub.write_epub(os.path.join(folder, "library.epub"), book, {})
    return 0


PANDOC_EN = """---
title: The Pandoc Book
author: Ivy Writer
subject: Conversion
lang: en
---

# Opening

The first paragraph with *emphasis*, **strong words** and `code`.[^note]

[^note]: A footnote at the end of the book.

## Nested section

{text}

### Deeper still

| Name  | Value |
|-------|-------|
| one   | 1     |
| two   | 2     |

# Closing

![A picture](picture.png)

{text}
"""

PANDOC_ZH = """---
title: 潘多克之书
author: 作者甲
subject: 测试
lang: zh-CN
---

# 第一章

{text}

# 第二章

{text}
"""


def pandoc(folder):
    picture = image(folder, "picture.png", ["gradient:red-blue"])
    with open(os.path.join(folder, "picture.png"), "wb") as f:
        f.write(picture)
    latin = "\n\n".join(paragraph(p, 45) for p in range(8))
    chinese = "\n\n".join("他走进了院子，看见一棵老树静静地立在那里。“明天见！”" * 4 for _ in range(8))
    for name, markdown in (("pandoc_en", PANDOC_EN.format(text=latin)), ("pandoc_zh", PANDOC_ZH.format(text=chinese))):
        with open(os.path.join(folder, name + ".md"), "w", encoding="utf-8") as f:
            f.write(markdown)
        try:
            subprocess.run(["pandoc", "--to", "epub3", "--toc", "-o", name + ".epub", name + ".md"], cwd=folder,
                           check=True)
        except FileNotFoundError:
            return 2
    return 0


def long_book(folder, count, padded=False):
    chinese_text = "他走进了院子，看见一棵老树静静地立在那里。她笑着说：“明天我们一起去城里看看吧！”"
    files = {"style.css": CSS}
    items = [("css", "style.css", "text/css")]
    spine = []
    points = ""
    for r in range(1, count + 1):
        for n in range(1, 4):
            body = ['<h1 id="top">Chapter %d.%d</h1>' % (r, n)]
            for p in range(14):
                body.append("<p>%s</p>" % paragraph(n * 31 + p, 40))
                if p == 6:
                    body.append('<h2>Part %d.%d.1</h2><p class="note">A note set apart.</p>' % (r, n))
            name = "r%dc%d" % (r, n)
            files[name + ".xhtml"] = XHTML.format(title="Chapter %d.%d" % (r, n), body="\n".join(body))
            items.append((name, name + ".xhtml", "application/xhtml+xml"))
            spine.append(name)
            points += nav_point(len(spine), "n" + name, "Chapter %d.%d" % (r, n), name + ".xhtml")
        body = ["<h1>第%d章 风起</h1>" % r] + ["<p>%s（%d）。</p>" % (chinese_text * 2, k) for k in range(6)]
        name = "r%dzh" % r
        files[name + ".xhtml"] = XHTML.format(title="第%d章" % r, body="\n".join(body))
        items.append((name, name + ".xhtml", "application/xhtml+xml"))
        spine.append(name)
        points += nav_point(len(spine), "n" + name, "第%d章 风起" % r, name + ".xhtml")
    meta = dict(title="The Long Book", author="Ada Writer", subject="Testing", language="en", name="long")
    write(os.path.join(folder, "long.epub"), files, items, spine, meta, points)
    if padded:
        first = spine[0] + ".xhtml"
        files[first] = files[first].replace("</head>", "<!--" + "long " * 600000 + "--></head>", 1)
        write(os.path.join(folder, "long_padded.epub"), files, items, spine, meta, points)
    return 0


def main(argv):
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    if len(argv) > 3 and argv[2] == "long":
        return long_book(folder, int(argv[3]), len(argv) > 4 and argv[4] == "padded")
    if len(argv) > 2:
        return library(folder) if argv[2] == "library" else pandoc(folder)
    styled(folder)
    logo(folder)
    chinese(folder)
    bad_books(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
