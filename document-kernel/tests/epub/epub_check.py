"""Packs the XHTML fragments and style sheet of an EPUB export into an EPUB 3
container and checks it:
  - every fragment, wrapped in an XHTML document, passes xmllint --noout;
  - epubcheck reports nothing beyond the attributes the writer itself
    writes (dynsrc, start, loop) and pictures without alt;
  - every stored picture is a baseline JPEG of quality 80 (identify -verbose,
    and the frame marker in the file);
  - the text of the fragments in order equals the paragraphs of the book's
    structure, then the texts of its page objects by page and object ID, as
    structure_oracle.py reads them from the XML.
Usage: epub_check.py --folder F --oracle ORACLE --reader R --decoder D BOOK
The folder holds NNN.frag (UTF-8 fragments in story order), style.css and
media/. Prints what fails and exits 1; exits 0 when all passes.
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import zipfile

# What epubcheck may report: the writer's own attributes and pictures without alt.
ALLOWED = re.compile(r'"(dynsrc|start|loop)"|attribute "(dynsrc|start|loop)"|element "img" missing required attribute "alt"|missing required attribute "alt"')

DOCUMENT = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xml:lang="en" lang="en">
<head><title>{title}</title><link rel="stylesheet" type="text/css" href="style.css"/></head>
<body>
{body}</body>
</html>
"""

NAV = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE html>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" xml:lang="en" lang="en">
<head><title>Contents</title></head>
<body><nav epub:type="toc" id="toc"><ol>
{entries}</ol></nav></body>
</html>
"""

CONTAINER = """<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles><rootfile full-path="OEBPS/package.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>
"""

PACKAGE = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="uid" xml:lang="en">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:identifier id="uid">urn:uuid:8f7a6b2c-1d3e-4f50-9a8b-7c6d5e4f3a21</dc:identifier>
<dc:title>Export</dc:title><dc:language>en</dc:language>
<meta property="dcterms:modified">2026-01-01T00:00:00Z</meta>
</metadata>
<manifest>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="css" href="style.css" media-type="text/css"/>
{items}</manifest>
<spine>
{spine}</spine>
</package>
"""

MEDIA_TYPES = {".jpg": "image/jpeg", ".jpeg": "image/jpeg", ".png": "image/png", ".mp3": "audio/mpeg",
               ".mp4": "video/mp4"}


def fragment_text(fragment):
    text = re.sub(r"<br/>", "\n", fragment)
    text = re.sub(r"<img [^>]*>", "\ufffc", text)
    text = re.sub(r"<[^>]*>", "", text)
    return html.unescape(text).replace("\u00a0", " ")


def oracle_text(args):
    out = subprocess.run([sys.executable, args.oracle, "--reader", args.reader, "--decoder", args.decoder, args.book],
                         capture_output=True, text=True, check=True).stdout
    paragraphs, objects = {}, {}
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[0] == "PARAGRAPH":
            paragraphs[int(fields[1])] = "" if fields[2] == "-" else bytes.fromhex(fields[2]).decode("utf-8")
        elif fields and fields[0] == "OBJECT":
            text = "" if fields[3] == "-" else bytes.fromhex(fields[3]).decode("utf-8")
            objects[(int(fields[1]), int(fields[2]))] = text
    return "".join(paragraphs[i] for i in sorted(paragraphs)) + "".join(objects[k] for k in sorted(objects))


def epubcheck_command(tmpdir):
    """Debian's epubcheck is a jar behind a link: run it through java."""
    path = os.path.realpath(shutil.which("epubcheck") or "/usr/share/java/epubcheck.jar")
    # No performance data files, temporary files only in the test's folder.
    options = ["-XX:-UsePerfData", "-Djava.io.tmpdir=" + tmpdir]
    return ["java"] + options + ["-jar", path] if path.endswith(".jar") else [path]


def is_baseline_jpeg(data):
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        if marker in (0xC0, 0xC2, 0xC1):
            return marker == 0xC0
        at += 2 + int.from_bytes(data[at + 2:at + 4], "big")
    return False


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--oracle", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--decoder", required=True)
    parser.add_argument("book")
    args = parser.parse_args(argv)
    failures = []
    folder = args.folder
    fragments = sorted(name for name in os.listdir(folder) if name.endswith(".frag"))
    media_folder = os.path.join(folder, "media")
    media = sorted(os.listdir(media_folder)) if os.path.isdir(media_folder) else []

    bodies = []
    for name in fragments:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            bodies.append(f.read())
    for name, body in zip(fragments, bodies):
        document = os.path.join(folder, name[:-5] + ".xhtml")
        with open(document, "w", encoding="utf-8") as f:
            f.write(DOCUMENT.format(title=name[:-5], body=body))
        lint = subprocess.run(["xmllint", "--noout", document], capture_output=True, text=True)
        if lint.returncode != 0:
            failures.append("xmllint %s: %s" % (name, lint.stderr.strip()))

    for name in media:
        path = os.path.join(media_folder, name)
        if not name.endswith(".jpg"):
            continue
        with open(path, "rb") as f:
            data = f.read()
        if not is_baseline_jpeg(data):
            failures.append("%s is not a baseline JPEG" % name)
        verbose = subprocess.run(["identify", "-verbose", path], capture_output=True, text=True).stdout
        if not re.search(r"^\s*Quality: 80$", verbose, re.M):
            failures.append("%s: identify reports no quality 80" % name)
        if not re.search(r"^\s*Interlace: None$", verbose, re.M):
            failures.append("%s: identify reports an interlaced JPEG" % name)

    epub = os.path.join(folder, "export.epub")
    with zipfile.ZipFile(epub, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        book.writestr("META-INF/container.xml", CONTAINER, compress_type=zipfile.ZIP_DEFLATED)
        items, spine, entries = [], [], []
        for index, name in enumerate(fragments):
            chapter = name[:-5] + ".xhtml"
            book.write(os.path.join(folder, chapter), "OEBPS/" + chapter, compress_type=zipfile.ZIP_DEFLATED)
            items.append('<item id="c%d" href="%s" media-type="application/xhtml+xml"/>\n' % (index, chapter))
            spine.append('<itemref idref="c%d"/>\n' % index)
            entries.append('<li><a href="%s">Part %d</a></li>\n' % (chapter, index + 1))
        for index, name in enumerate(media):
            book.write(os.path.join(media_folder, name), "OEBPS/media/" + name, compress_type=zipfile.ZIP_DEFLATED)
            kind = MEDIA_TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream")
            items.append('<item id="m%d" href="media/%s" media-type="%s"/>\n' % (index, name, kind))
        book.write(os.path.join(folder, "style.css"), "OEBPS/style.css", compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/nav.xhtml", NAV.format(entries="".join(entries)), compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/package.opf", PACKAGE.format(items="".join(items), spine="".join(spine)),
                      compress_type=zipfile.ZIP_DEFLATED)
    check = subprocess.run(epubcheck_command(folder) + [epub], capture_output=True, text=True)
    reported = [line for line in (check.stdout + check.stderr).splitlines()
                if re.match(r"^(FATAL|ERROR|WARNING)", line)]
    for line in reported:
        if not ALLOWED.search(line):
            failures.append("epubcheck: " + line)

    exported = fragment_text("".join(bodies)).replace("\n", "")
    expected = oracle_text(args).replace("\n", "")
    if exported != expected:
        at = next((i for i, (a, b) in enumerate(zip(exported, expected)) if a != b), min(len(exported), len(expected)))
        failures.append("text differs at %d: exported %r, book %r" % (at, exported[at:at + 40], expected[at:at + 40]))

    for failure in failures:
        print(failure)
    print("fragments %d media %d epubcheck lines %d" % (len(fragments), len(media), len(reported)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
