#!/usr/bin/env python3
"""long_books_epub.py OUT.epub CHAPTERS [TEXT]: an EPUB 2 book of CHAPTERS
chapters for the long-book benchmark, each chapter the paragraphs of TEXT
(default: the GPL-3 licence text Debian installs) under a heading, with a
styled first paragraph, an emphasised phrase and a short list, as the engine's
test books have them; the chapters repeat, so the book's length grows with
CHAPTERS alone."""
import html
import sys
import zipfile

CSS = """body { font-family: serif; }
h1 { text-align: center; font-size: 1.6em; margin: 1em 0; }
p { text-indent: 2em; margin: 0.2em 0; line-height: 1.3; }
p.first { text-indent: 0; font-style: italic; }
li { margin-left: 1em; }
"""


def paragraphs(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    blocks = [" ".join(block.split()) for block in text.split("\n\n")]
    return [b for b in blocks if b]


def chapter(number, blocks):
    body = ["<h1>Chapter %d</h1>" % number]
    for i, block in enumerate(blocks):
        words = html.escape(block).split(" ")
        if len(words) > 8:
            words[3] = "<em>" + words[3]
            words[5] = words[5] + "</em>"
        cls = ' class="first"' if i == 0 else ""
        body.append("<p%s>%s</p>" % (cls, " ".join(words)))
        if i % 40 == 20:
            body.append("<ul><li>one point</li><li>another point</li></ul>")
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Chapter %d</title>'
            '<link rel="stylesheet" type="text/css" href="style.css"/></head><body>%s</body></html>\n'
            % (number, "\n".join(body)))


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    blocks = paragraphs(sys.argv[3] if len(sys.argv) > 3 else "/usr/share/common-licenses/GPL-3")
    with zipfile.ZipFile(out, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        book.writestr("META-INF/container.xml",
                      '<?xml version="1.0"?><container version="1.0" '
                      'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                      '<rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                      '</rootfiles></container>', compress_type=zipfile.ZIP_DEFLATED)
        manifest, spine, points = [], [], []
        for n in range(1, count + 1):
            name = "chapter%d.xhtml" % n
            book.writestr("OEBPS/" + name, chapter(n, blocks), compress_type=zipfile.ZIP_DEFLATED)
            manifest.append('<item id="c%d" href="%s" media-type="application/xhtml+xml"/>' % (n, name))
            spine.append('<itemref idref="c%d"/>' % n)
            points.append('<navPoint id="n%d" playOrder="%d"><navLabel><text>Chapter %d</text></navLabel>'
                          '<content src="%s"/></navPoint>' % (n, n, n, name))
        book.writestr("OEBPS/style.css", CSS, compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/content.opf",
                      '<?xml version="1.0" encoding="utf-8"?><package xmlns="http://www.idpf.org/2007/opf" '
                      'version="2.0" unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
                      '<dc:title>Long book</dc:title><dc:identifier id="id">long-book-%d</dc:identifier>'
                      '<dc:language>en</dc:language></metadata><manifest>'
                      '<item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>'
                      '<item id="css" href="style.css" media-type="text/css"/>%s</manifest>'
                      '<spine toc="ncx">%s</spine></package>' % (count, "".join(manifest), "".join(spine)),
                      compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/toc.ncx",
                      '<?xml version="1.0" encoding="utf-8"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" '
                      'version="2005-1"><head><meta name="dtb:uid" content="long-book-%d"/></head>'
                      '<docTitle><text>Long book</text></docTitle><navMap>%s</navMap></ncx>'
                      % (count, "".join(points)), compress_type=zipfile.ZIP_DEFLATED)


if __name__ == "__main__":
    main()
