#!/usr/bin/env python3
"""Writes the test books of the EPUB kernel into a folder.

usage: make_books.py FOLDER
Books meant to be valid EPUB 2 are named valid_*.epub; the others carry the
quirks the package readers must cope with.
"""
import io
import os
import subprocess
import sys
import warnings
import zipfile

CONTAINER = """<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
"""

XHTML = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.1//EN" "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd">
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>{title}</title>
<link rel="stylesheet" type="text/css" href="../style.css"/></head>
<body><h1 id="top">{title}</h1><p id="sec3">Text of {title}.</p></body></html>
"""

CSS = "p { text-indent: 2em; }\n"

# A 1x1 PNG.
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415408d763f8cfc0000003010100c9fe92ef0000000049454e44ae426082")

VALID_OPF = """<?xml version="1.0" encoding="{encoding}"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="bookid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
    <dc:title>{title}</dc:title>
    <dc:language>zh</dc:language>
    <dc:identifier id="bookid">urn:uuid:0c4fd1a4-2a5f-4b5b-9c53-8e3a5c0d1e01</dc:identifier>
    <dc:creator opf:role="aut">Author A</dc:creator>
    <dc:creator>Author B</dc:creator>
    <dc:publisher>Press &amp; Co</dc:publisher>
    <dc:description>Line one
line two</dc:description>
    <meta name="cover" content="cover-img"/>
  </metadata>
  <manifest>
    <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
    <item id="css" href="style.css" media-type="text/css"/>
    <item id="cover-img" href="images/cover.png" media-type="image/png"/>
    <item id="coverpage" href="text/cover.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch1" href="text/ch1.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>
  </manifest>
  <spine toc="ncx">
    <itemref idref="coverpage"/>
    <itemref idref="ch1"/>
    <itemref idref="ch2"/>
  </spine>
  <guide>
    <reference type="cover" title="Cover" href="text/cover.xhtml"/>
    <reference type="text" title="Start" href="text/ch1.xhtml#top"/>
  </guide>
</package>
"""

VALID_NCX = """<?xml version="1.0" encoding="{encoding}"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:uid" content="urn:uuid:0c4fd1a4-2a5f-4b5b-9c53-8e3a5c0d1e01"/>
    <meta name="dtb:depth" content="3"/><meta name="dtb:totalPageCount" content="0"/>
    <meta name="dtb:maxPageNumber" content="0"/></head>
  <docTitle><text>{title}</text></docTitle>
  <navMap>
    <navPoint id="n1" playOrder="1"><navLabel><text>{chapter} 1</text></navLabel><content src="text/ch1.xhtml"/>
      <navPoint id="n2" playOrder="2"><navLabel><text>Part &amp; more</text></navLabel><content src="text/ch1.xhtml#sec3"/>
        <navPoint id="n3" playOrder="3"><navLabel><text>Deep</text></navLabel><content src="text/ch1.xhtml#top"/></navPoint>
      </navPoint>
    </navPoint>
    <navPoint id="n4" playOrder="4"><navLabel><text>{chapter} 2</text></navLabel><content src="text/ch2.xhtml"/></navPoint>
  </navMap>
</ncx>
"""

QUIRK_OPF = """<?xml version="1.0" encoding="UTF-8"?>
<opf:package xmlns:opf="http://www.idpf.org/2007/opf" version="2.0">
  <opf:metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
    <dc:title>Quirks</dc:title>
    <dc:creator role="aut">Writer</dc:creator>
    <dc:subject>One</dc:subject><dc:subject></dc:subject><dc:subject>Two</dc:subject>
    <dc:date>2020<!-- c -->-01</dc:date>
    <title>Not Dublin Core</title>
  </opf:metadata>
  <opf:manifest>
    <opf:item id="a" href="text/ch1.xhtml" media-type="application/xhtml+xml"/>
    <opf:item id="b" href="./text/ch1.xhtml" media-type="application/xhtml+xml"/>
    <opf:item id="Cover" href="img/c1.png" media-type="image/png"/>
    <opf:item id="COVER" href="img/c2.png" media-type="image/png"/>
    <opf:item id="cover" href="img/c3.png" media-type="image/jpeg"/>
    <opf:item id="html" href="text/old.html" media-type="text/html"/>
    <opf:item id="toc" href="nav/toc.ncx" media-type="application/x-dtbncx+xml"/>
    <opf:item id="nohref" media-type="text/css"/>
    <opf:item id="ch2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>
  </opf:manifest>
  <opf:spine toc="toc">
    <opf:itemref idref="a"/>
    <opf:itemref idref="missing"/>
    <opf:itemref idref="ch2"/>
    <opf:itemref idref="b"/>
  </opf:spine>
  <opf:guide>
    <opf:reference type="other.ms-coverimage-standard" title="Image" href="img/c3.png"/>
    <opf:reference type="cover" title="Not in spine" href="img/c1.png"/>
    <opf:reference type="toc" title="External" href="http://example.com/x.html"/>
  </opf:guide>
</opf:package>
"""

QUIRK_NCX = """<?xml version="1.0" encoding="UTF-8"?>
<n:ncx xmlns:n="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <n:navMap>
    <n:navPoint id="p1" playOrder="0x1A"><n:navLabel><n:text>Hex &amp; order</n:text></n:navLabel>
      <n:content src="../text/ch1.xhtml#sec3"/></n:navPoint>
    <n:navPoint id="p2" playOrder="-3"><n:navLabel><n:text>Negative</n:text></n:navLabel>
      <n:content src="../outside.xhtml"/></n:navPoint>
    <n:navPoint id="p3" playOrder="010"><n:navLabel><n:text>Octal</n:text></n:navLabel>
      <n:content src="../text/ch2.xhtml"/></n:navPoint>
  </n:navMap>
  <n:pageList><n:navPoint id="x"><n:navLabel><n:text>not read</n:text></n:navLabel></n:navPoint></n:pageList>
</n:ncx>
"""

NO_NCX_OPF = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" xmlns:dc="http://purl.org/dc/elements/1.1/" version="2.0">
  <metadata><dc:title>No NCX</dc:title></metadata>
  <manifest><item id="c" href="c.xhtml" media-type="application/xhtml+xml"/></manifest>
  <spine><itemref idref="c"/></spine>
  <guide><reference type="text" title="Begin" href="c.xhtml#start"/><reference type="toc" title="Missing" href="gone.xhtml"/></guide>
</package>
"""


def write_book(path, files, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        for name, data in files.items():
            book.writestr(name, data, compress_type=compression)


def valid_files(encoding="UTF-8", title="Valid Book", chapter="Chapter", codec="utf-8"):
    return {
        "META-INF/container.xml": CONTAINER,
        "OEBPS/content.opf": VALID_OPF.format(encoding=encoding, title=title).encode(codec),
        "OEBPS/toc.ncx": VALID_NCX.format(encoding=encoding, title=title, chapter=chapter).encode(codec),
        "OEBPS/style.css": CSS,
        "OEBPS/images/cover.png": PNG,
        "OEBPS/text/cover.xhtml": XHTML.format(title="Cover"),
        "OEBPS/text/ch1.xhtml": XHTML.format(title="One"),
        "OEBPS/text/ch2.xhtml": XHTML.format(title="Two"),
    }


def iconv(text, charset):
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", charset], input=text.encode("utf-8"),
                          check=True, capture_output=True).stdout


def chinese_books(folder):
    # The same book in UTF-8 and in three Chinese code pages (made with iconv);
    # the GB18030 title holds a four-byte character.
    title = "\u4e2d\u6587\u4e66 \U00020000" 
    for charset, name, text in (("GBK", "gbk", "\u4e2d\u6587\u4e66"), ("GB18030", "gb18030", title),
                                ("BIG5", "big5", "\u4e2d\u6587\u66f8")):
        files = valid_files(title=text, chapter="\u7ae0")
        write_book(os.path.join(folder, "utf8_%s.epub" % name), files)
        for item, template in (("OEBPS/content.opf", VALID_OPF), ("OEBPS/toc.ncx", VALID_NCX)):
            utf8 = template.format(encoding=charset, title=text, chapter="\u7ae0")
            files[item] = iconv(utf8, charset)
        write_book(os.path.join(folder, "%s.epub" % name), files)
    files = valid_files()
    files["OEBPS/content.opf"] = VALID_OPF.format(encoding="koi8-r", title="Koi").encode("utf-8")
    write_book(os.path.join(folder, "koi8r.epub"), files)


class Unseekable(io.RawIOBase):
    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        return self.target.write(data)


def crafted_archives(folder):
    # Items with data descriptors: written through a stream that cannot seek.
    with open(os.path.join(folder, "descriptors.zip"), "wb") as out:
        with zipfile.ZipFile(Unseekable(out), "w") as archive:
            archive.writestr("stored.txt", b"plain bytes" * 20, compress_type=zipfile.ZIP_STORED)
            # The compressed data of this item holds a descriptor signature.
            archive.writestr("deflated.bin", b"PK\x07\x08" + bytes(range(256)) * 8, compress_type=zipfile.ZIP_DEFLATED)
            archive.writestr("last.txt", b"end", compress_type=zipfile.ZIP_DEFLATED)
    with zipfile.ZipFile(os.path.join(folder, "bzip2.zip"), "w") as archive:
        archive.writestr("a.txt", b"first", compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr("b.bz2", b"bzip2 data" * 10, compress_type=zipfile.ZIP_BZIP2)
        archive.writestr("c.txt", b"third", compress_type=zipfile.ZIP_STORED)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with zipfile.ZipFile(os.path.join(folder, "duplicates.zip"), "w") as archive:
            archive.writestr("OEBPS/content.opf", b"earlier")
            archive.writestr("OEBPS/content.opf", b"later one")
    # An archive that starts with its central directory.
    plain = io.BytesIO()
    with zipfile.ZipFile(plain, "w") as archive:
        archive.writestr("x.txt", b"x")
    data = plain.getvalue()
    start = data.find(b"PK\x01\x02")
    with open(os.path.join(folder, "central_first.zip"), "wb") as out:
        out.write(data[start:])
    # A stored item whose header sizes differ, and a name that is not UTF-8.
    plain = io.BytesIO()
    with zipfile.ZipFile(plain, "w") as archive:
        archive.writestr(zipfile.ZipInfo("sizes.txt"), b"0123456789", compress_type=zipfile.ZIP_STORED)
        archive.writestr(zipfile.ZipInfo("N.txt"), b"name", compress_type=zipfile.ZIP_STORED)
    data = bytearray(plain.getvalue())
    data[18:22] = (99).to_bytes(4, "little")  # compressed size of the first local header
    at = data.find(b"N.txt")
    data[at] = 0xFF
    with open(os.path.join(folder, "oddities.zip"), "wb") as out:
        out.write(bytes(data))
    # Zip bombs: a header that declares more than the kernel reads, and one
    # whose data inflates far beyond its declared size.
    plain = io.BytesIO()
    with zipfile.ZipFile(plain, "w") as archive:
        archive.writestr("huge.bin", bytes(1 << 20), compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr("liar.bin", bytes(1 << 20), compress_type=zipfile.ZIP_DEFLATED)
    data = bytearray(plain.getvalue())
    data[22:26] = (300 << 20).to_bytes(4, "little")
    second = data.find(b"PK\x03\x04", 30)
    data[second + 22:second + 26] = (1000).to_bytes(4, "little")
    with open(os.path.join(folder, "bombs.zip"), "wb") as out:
        out.write(bytes(data))


def reader_books(folder):
    """Packages that each show one rule of the container, OPF and NCX readers."""
    base = valid_files()
    two_roots = dict(base)
    two_roots["META-INF/container.xml"] = """<?xml version="1.0"?>
<container xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>
<rootfile media-type="application/oebps-package+xml"/><rootfile full-path=""/>
<rootfile full-path="OEBPS/content.opf"/><rootfile full-path="second.opf"/></rootfiles>
<rootfiles><rootfile full-path="third.opf"/></rootfiles></container>"""
    write_book(os.path.join(folder, "two_roots.epub"), two_roots)
    prefixed = dict(base)
    prefixed["META-INF/container.xml"] = """<?xml version="1.0"?>
<c:container xmlns:c="urn:oasis:names:tc:opendocument:xmlns:container"><c:rootfiles>
<c:rootfile full-path="OEBPS/content.opf"/></c:rootfiles></c:container>"""
    write_book(os.path.join(folder, "prefixed_root.epub"), prefixed)
    no_spine = dict(base)
    no_spine["OEBPS/content.opf"] = VALID_OPF.format(encoding="UTF-8", title="No spine").split("<spine")[0] + "</package>"
    write_book(os.path.join(folder, "no_spine.epub"), no_spine)
    dc_default = dict(base)
    dc_default["OEBPS/content.opf"] = NO_NCX_OPF.replace('xmlns:dc="http://purl.org/dc/elements/1.1/"', "").replace(
        "<metadata><dc:title>", '<metadata><title xmlns="http://purl.org/dc/elements/1.1/">').replace("</dc:title>", "</title>")
    write_book(os.path.join(folder, "dc_default.epub"), dc_default)
    missing_ncx = dict(base)
    del missing_ncx["OEBPS/toc.ncx"]
    write_book(os.path.join(folder, "missing_ncx.epub"), missing_ncx)
    no_nav_map = dict(base)
    no_nav_map["OEBPS/toc.ncx"] = '<?xml version="1.0"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/"><head/></ncx>'
    write_book(os.path.join(folder, "no_navmap.epub"), no_nav_map)


DECORATED_XHTML = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Decorated</title><style>
.box {{ border: 2px solid black; margin: 0 }}
.dbl {{ border: 6px double #ff0000 }}
.clear {{ background-color: transparent }}
.shade {{ background-color: #00ff00 }}
.tall {{ border: 1px dashed blue }}
ol.lz {{ list-style-type: decimal-leading-zero }}
ol.ur {{ list-style-type: upper-roman; list-style-position: inside }}
</style></head><body>
<ol>{numbered}</ol>
<ol class="lz"><li>alpha</li><li>beta</li><li>gamma</li></ol>
<ol class="ur">{roman}</ol>
<ul><li>outer<ul><li>inner</li></ul></li></ul>
<p class="box">first box</p><p class="box">second box</p>
<p class="dbl">double</p>
<p class="clear">clear</p><p class="shade">shade</p>
<p>plain <span style="text-decoration: underline line-through">under</span> <span style="background-color: #ff00ff; border: 1px solid green">inline</span></p>
<hr style="border: 1px dotted #804000"/>
<div class="tall">{tall}</div>
</body></html>
"""


def decorated_book(folder):
    """One page of lists, borders and backgrounds: markers, shared keys,
    double and dashed borders, a dotted rule and a box over several pages."""
    page = DECORATED_XHTML.format(
        numbered="".join("<li>item %d</li>" % n for n in range(1, 101)),
        roman="".join("<li>r%d</li>" % n for n in range(1, 13)),
        tall="".join("<p>line %d of the tall box</p>" % n for n in range(1, 120)))
    write_book(os.path.join(folder, "decorated.epub"),
               {"META-INF/container.xml": CONTAINER.replace("OEBPS/content.opf", "content.opf"),
                "content.opf": NO_NCX_OPF, "c.xhtml": page})


TABLES_XHTML = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Tables</title><style>
table {{ border-spacing: 0 }}
td {{ border: 1px solid black; padding: 2px }}
td.mid {{ background-color: #ffff00 }}
</style></head><body>
<table><caption>hidden caption</caption><tr><td>short</td><td>{long36}</td></tr></table>
<table><tr><td style="width: 30%">thirty</td><td style="width: 30%">thirty</td><td>rest</td></tr></table>
<table><tr><td>{tall}</td><td class="mid">centred</td></tr></table>
<table><tr><td rowspan="2">spans two rows</td><td colspan="2">two columns</td></tr>
<tr><td>b1</td><td>b2<table><tr><td>nested cell</td></tr></table></td></tr></table>
<table><tr><td>{overflow}</td><td>beside</td></tr><tr><td>after the long row</td><td>end</td></tr></table>
</body></html>
"""


def tables_book(folder):
    """Tables: content and percent widths, a tall row beside a centred cell,
    spans, a nested table, a caption and a row that runs over a page."""
    page = TABLES_XHTML.format(long36="x" * 36, tall="<br/>".join("tall %d" % n for n in range(6)),
                               overflow=" ".join("word%d" % n for n in range(700)))
    write_book(os.path.join(folder, "tables.epub"),
               {"META-INF/container.xml": CONTAINER.replace("OEBPS/content.opf", "content.opf"),
                "content.opf": NO_NCX_OPF, "c.xhtml": page})


FLOATS_XHTML = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Floats</title><style>
img {{ width: 100px; height: 60px }}
div.f {{ float: left; width: 100px; margin-right: 4px }}
div.r {{ float: right; width: 100px }}
</style></head><body>
<div class="f"><img src="p.png" alt="gap"/></div><p>gap {text}</p>
<div style="float: left; width: 100%">as a block</div><p>after the full float</p>
<div style="float: right">auto width text</div><p>below the auto float</p>
<div style="float: left; width: 10px"><img src="p.png" alt="narrow" style="width: 10px; height: 60px"/></div><p>narrow {text}</p>
<div class="r"><img src="p.png" alt="first right"/></div><div class="r"><img src="p.png" alt="second right"/></div><p>two right {text}</p>
<div class="f"><img src="p.png" alt="left"/></div><p>left then</p><div class="r"><img src="p.png" alt="right"/></div><p>right {text}</p>
<p><img src="p.png" alt="floated image" style="float: right"/>image {text}</p>
<p><span style="float: left; border: 1px solid #ff0000">phrase</span>floated {text}</p>
</body></html>
"""


def floats_book(folder):
    """Floated blocks: the least gap, full and auto widths, a narrow float,
    two right floats side by side, a left float and then a right one; a
    floated image and a floated phrase with a border."""
    page = FLOATS_XHTML.format(text=" ".join(["words beside the float"] * 12))
    write_book(os.path.join(folder, "floats.epub"),
               {"META-INF/container.xml": CONTAINER.replace("OEBPS/content.opf", "content.opf"),
                "content.opf": NO_NCX_OPF.replace('</manifest>', '<item id="p" href="p.png" media-type="image/png"/></manifest>'),
                "c.xhtml": page, "p.png": PNG})


DECORATED_MARKDOWN = """---
title: Decorated
lang: en
---

# Lists

1. first item
2. second item
    - inner one
    - inner two
3. third item

- a bullet
    1. a nested number
    2. another

# Tables

| Short | Long column | Third |
|-------|-------------|------:|
| a | {long36} | 1 |
| b | a few words in a cell that wrap over more than one line of the page | 22 |
| c | {overflow} | 333 |

# Floats

![floated](p.png){{style="float: right; width: 100px; height: 60px"}} {text}

::: {{style="float: left; width: 100px; margin-right: 4px"}}
![](p.png){{style="width: 100px; height: 60px"}}
:::

{text}
"""

DECORATED_CSS = "td, th { border: 1px solid #000000; padding: 2px }\n"


def pandoc_decorated_books(folder):
    """The lists, tables and floats of the books above as Markdown, made into
    EPUB 2 and EPUB 3 by pandoc (when installed), cells with borders."""
    try:
        subprocess.run(["pandoc", "--version"], capture_output=True, check=True)
    except (OSError, subprocess.CalledProcessError):
        return
    work = os.path.join(folder, "pandoc_decorated")
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "book.md"), "w", encoding="utf-8") as f:
        f.write(DECORATED_MARKDOWN.format(long36="x" * 36, overflow=" ".join("word%d" % n for n in range(300)),
                                          text=" ".join(["words beside the float"] * 12)))
    with open(os.path.join(work, "book.css"), "w", encoding="utf-8") as f:
        f.write(DECORATED_CSS)
    with open(os.path.join(work, "p.png"), "wb") as f:
        f.write(PNG)
    for version in ("epub2", "epub3"):
        subprocess.run(["pandoc", "-t", version, "--css", "book.css", "-o",
                        os.path.join(folder, "pandoc_decorated_%s.epub" % version), "book.md"],
                       cwd=work, capture_output=True)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_book(os.path.join(folder, "valid_book.epub"), valid_files())
    files = valid_files()
    files["OEBPS/content.opf"] = QUIRK_OPF
    files["OEBPS/nav/toc.ncx"] = QUIRK_NCX
    files["OEBPS/data." + "x" * 40] = b"long extension"
    write_book(os.path.join(folder, "quirks.epub"), files)
    write_book(os.path.join(folder, "no_ncx.epub"), {"META-INF/container.xml": CONTAINER.replace("OEBPS/content.opf", "content.opf"),
                                                     "content.opf": NO_NCX_OPF, "c.xhtml": XHTML.format(title="C")})
    write_book(os.path.join(folder, "stored.epub"), valid_files(), compression=zipfile.ZIP_STORED)
    chinese_books(folder)
    crafted_archives(folder)
    reader_books(folder)
    decorated_book(folder)
    tables_book(folder)
    floats_book(folder)
    pandoc_decorated_books(folder)


if __name__ == "__main__":
    main(sys.argv[1])
