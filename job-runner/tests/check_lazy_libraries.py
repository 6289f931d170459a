#!/usr/bin/env python3
"""Checks the libraries JobRunner, the conversion core and the EPUB kernel
load on first use: none of a list's libraries is among its binary's NEEDED
entries (readelf -d), so every function called there is in the list; each
listed name is a function its library exports (nm -D); a one-page PDF
with its font embedded converts without mapping any of them, libcrypto
included (the check values of the book's entries are nettle's MD5), nor
the document kernel and its script engine, nor the toolkit's library (help
and refused command lines load it), and neither does one drawn with a
standard font (its substitute is the standard faces' table's, without fontconfig); a ZIP of JPEG scans kept as they are converts without mapping
the image library, and so does a PDF page drawing a soft-masked picture (coded as PNG); a colour
picture a template codes as JPEG is coded through the core's libjpeg stubs; a TIFF
of two pages with a tag libtiff does not know converts through the stubs
(libtiff mapped on first use) with none of libtiff's own lines on the
console; a DjVu page (c44) converts through them too, and a plain text and
an EPUB book convert through the stubs of the text layout and the EPUB
kernel (each mapped on first use). The runner and the libraries it is given
name their own folder alone as their search path ("$ORIGIN"), and the jobs'
loader looks for libraries in no other folder of the tree: a copied bin/
loads its own libraries, and a system library is looked for there once.

usage: check_lazy_libraries.py JOBRUNNER LIST QUIRCORE.so LIST [LIBRARY.so LIST]..."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

import pikepdf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from lazy_libraries import check_list, embedded_font_page_pdf, read_list, text_page_pdf  # noqa: E402


DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def grey_tiff(path, width, height, pages):
    """Uncompressed 8-bit grey pages, each with a private tag (65000)."""
    image = bytes((x * 37 + y * 11) % 256 for y in range(height) for x in range(width))
    entries = [(256, 3, width), (257, 3, height), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 0),
               (277, 3, 1), (278, 3, height), (279, 4, len(image)), (65000, 3, 7)]
    ifd_size = 2 + 12 * len(entries) + 4
    page_size = ifd_size + len(image)
    data = b"II*\x00" + struct.pack("<I", 8)
    for page in range(pages):
        ifd_offset = 8 + page * page_size
        ifd = struct.pack("<H", len(entries))
        for tag, kind, value in entries:
            if tag == 273:
                value = ifd_offset + ifd_size
            if kind == 3:
                ifd += struct.pack("<HHIHH", tag, kind, 1, value, 0)
            else:
                ifd += struct.pack("<HHII", tag, kind, 1, value)
        ifd += struct.pack("<I", ifd_offset + page_size if page + 1 < pages else 0)
        data += ifd + image
    with open(path, "wb") as out:
        out.write(data)


def picture_page_pdf(path, width, height):
    """A one-page PDF drawing one Flate-coded RGB image XObject with a soft mask."""
    pdf = pikepdf.new()
    pixels = bytes(v for y in range(height) for x in range(width) for v in (x * 5 % 256, y * 3 % 256, 128))
    alpha = bytes((x + y) * 2 % 256 for y in range(height) for x in range(width))
    mask = pdf.make_stream(zlib.compress(alpha), Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                           Width=width, Height=height, ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8,
                           Filter=pikepdf.Name.FlateDecode)
    image = pdf.make_stream(zlib.compress(pixels), Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                            Width=width, Height=height, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8,
                            Filter=pikepdf.Name.FlateDecode, SMask=mask)
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, width, height],
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im1=image)),
        Contents=pdf.make_stream(b"q %d 0 0 %d 0 0 cm /Im1 Do Q" % (width, height)))))
    pdf.save(path)


def small_epub(path):
    """One chapter of text: the container, the package document and the page."""
    opf = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">'
           '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Lazy</dc:title>'
           '<dc:identifier id="id">lazy-check</dc:identifier><dc:language>en</dc:language></metadata>'
           '<manifest><item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest>'
           '<spine><itemref idref="c1"/></spine></package>')
    page = ('<?xml version="1.0" encoding="UTF-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
            '<head><title>One</title></head><body><h1>Chapter one</h1><p>' + "Loaded on first use. " * 20 +
            '</p></body></html>')
    container = ('<?xml version="1.0"?>\n<container version="1.0" '
                 'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                 '<rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    with zipfile.ZipFile(path, "w") as book:
        book.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
        book.writestr("META-INF/container.xml", container, compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/content.opf", opf, compress_type=zipfile.ZIP_DEFLATED)
        book.writestr("OEBPS/c1.xhtml", page, compress_type=zipfile.ZIP_DEFLATED)


# The loader's subfolders of each folder of a search path.
LOADER_SUBFOLDER = re.compile(r"/(glibc-hwcaps/[^/]+|tls(/x86_64){0,2}|x86_64(/x86_64)?)$")
SEARCHES = []  # (search path, whose) of every library looked for by the jobs


def convert(jobrunner, source, book, folder, extra=()):
    """(return code, console text, names of the shared objects mapped)."""
    env = dict(os.environ, LD_DEBUG="files,libs", LD_DEBUG_OUTPUT=os.path.join(folder, "loader"))
    r = subprocess.run([jobrunner, "-c", "-i", source, "-o", book] + list(extra), capture_output=True, env=env,
                       timeout=300)
    mapped = set()
    for name in os.listdir(folder):
        if name.startswith("loader."):
            path = os.path.join(folder, name)
            with open(path, errors="replace") as f:
                text = f.read()
            mapped |= {os.path.basename(p) for p in re.findall(r"file=(\S+?)\s+\[", text)}
            SEARCHES.extend(re.findall(r"search path=(\S*)\s+\((.+?)\)", text))
            os.remove(path)
    console = (r.stdout + r.stderr).decode("utf-8", "replace")
    return r.returncode, console, mapped


def check_search_paths(binaries, jobrunner, failures):
    """Each binary's search path is its own folder alone, and every folder
    the jobs' loader searched for the runner's folder's objects (its
    subfolders aside) is the runner's folder."""
    for binary in binaries:
        dynamic = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
        paths = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library (?:runpath|rpath): \[(.*?)\]", dynamic)
        if paths != ["$ORIGIN"]:
            failures.append("%s: search path %s, not its own folder alone" % (os.path.basename(binary), paths))
    own = os.path.realpath(os.path.dirname(jobrunner))
    if not SEARCHES:
        failures.append("the loader reported no search of the runner's folder")
    strays = set()
    for path, whose in SEARCHES:
        # System libraries' own search paths are theirs.
        named = re.search(r"from file (\S+)", whose)
        if named and os.path.dirname(os.path.realpath(named.group(1))) != own:
            continue
        folders = {os.path.realpath(LOADER_SUBFOLDER.sub("", entry)) for entry in path.split(":") if entry}
        if folders != {own}:
            strays.add("libraries were looked for in %s (%s)" % (sorted(folders), whose))
    failures.extend(sorted(strays))


def main():
    if len(sys.argv) < 5 or len(sys.argv) % 2 != 1:
        print(__doc__)
        return 2
    failures = []
    lazy, needed, needed_at_start = set(), set(), set()
    for binary, list_path in zip(sys.argv[1::2], sys.argv[2::2]):
        libraries = read_list(list_path)
        linked = check_list(binary, libraries, failures)
        needed |= linked
        # The runner and the core and builder kernel it links are mapped by every job.
        if os.path.basename(binary) in ("JobRunner", "libQUIRCore.so", "libQOBKernel.so"):
            needed_at_start |= linked
        lazy |= set(libraries)
    jobrunner = sys.argv[1]
    # What one binary loads on first use but another links is mapped anyway.
    lazy -= needed
    # libcrypto, which the EPUB kernel links, is mapped by no PDF job without a cipher or a
    # picture keyed by its bytes (the check values of the book's entries are nettle's MD5).
    unneeded = {"libcrypto.so.3"} - needed_at_start
    with tempfile.TemporaryDirectory() as folder:
        # A private registry whose progress port nothing listens on.
        registry = os.path.join(folder, "registry.ini")
        with open(registry, "w") as f:
            f.write("[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = 1\n")
        os.environ["DRAVO_REGISTRY"] = registry
        # The runs' own runtime, settings and temporary folders, removed with this one.
        # A home of their own too: no fonts or font configuration of the user's.
        for name in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME", "TMPDIR"):
            os.environ[name] = os.path.join(folder, name.lower())
            os.mkdir(os.environ[name], 0o700)

        contents = b"BT /F1 24 Tf 20 100 Td (One page) Tj ET"
        pdfs = (("embedded", lambda path: embedded_font_page_pdf(path, DEJAVU, 300, 200, contents)),
                ("standard", lambda path: text_page_pdf(path, 300, 200, contents)))
        for name, make in pdfs:
            source = os.path.join(folder, name + ".pdf")
            make(source)
            book = os.path.join(folder, name + ".quir")
            code, console, mapped = convert(jobrunner, source, book, folder)
            if code != 0 or not os.path.exists(book):
                failures.append("the one-page PDF (%s font) did not convert (%d): %s" % (name, code, console[-400:]))
            for soname in sorted(lazy | unneeded | {"libZEMKernel.so", "libmozjs-102.so.0"}):
                if soname in mapped:
                    failures.append("the one-page PDF (%s font) mapped %s" % (name, soname))
            # The runner reads a plain command line itself: no toolkit library.
            for soname in sorted(m for m in mapped if m.startswith("libwx_") or m == "libJobRunnerToolkit.so"):
                failures.append("the one-page PDF (%s font) mapped %s" % (name, soname))

        # Help and a refused line go to the toolkit's parser, loaded for them.
        for words, status, first in ((["-h"], 0, "Usage: "), (["-x"], 255, "Unknown option 'x'")):
            r = subprocess.run([jobrunner] + words, capture_output=True, timeout=60)
            err = r.stderr.decode("utf-8", "replace")
            if r.returncode != status or not err.startswith(first) or "--contextmenu=<str>" not in err:
                failures.append("%s answered %d: %s" % (" ".join(words), r.returncode, err[:200]))

        # Scans kept as they are: sized from their markers, the image library never mapped.
        pages = os.path.join(folder, "pages")
        os.mkdir(pages)
        for number, density in enumerate((150, 300)):
            subprocess.run(["convert", "-size", "120x90", "gradient:red-blue", "-units", "PixelsPerInch",
                            "-density", str(density), "jpg:" + os.path.join(pages, "p%d.jpg" % number)], check=True)
        source = os.path.join(folder, "scans.zip")
        subprocess.run(["zip", "-q", "-0", "-j", source] + sorted(os.path.join(pages, n) for n in os.listdir(pages)),
                       check=True)
        template = os.path.join(folder, "PassThrough.tpdx")
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "settings", "data", "ParamTPL",
                               "QUIR.tpdx"), "rb") as f:
            text = re.sub(rb"(?m)^NoReCompressLossyImage=[^\r\n]*", b"NoReCompressLossyImage=TRUE", f.read())
        with open(template, "wb") as f:
            f.write(text)
        book = os.path.join(folder, "scans.quir")
        code, console, mapped = convert(jobrunner, source, book, folder, ["-tp", template])
        if code != 0 or not os.path.exists(book):
            failures.append("the scans did not convert (%d): %s" % (code, console[-400:]))
        for soname in sorted(m for m in mapped if m.startswith("libfreeimage")):
            failures.append("the scans kept as they are mapped %s" % soname)

        # A PDF's pictures go to the PNG writer without the image library.
        source = os.path.join(folder, "picture.pdf")
        picture_page_pdf(source, 120, 90)
        book = os.path.join(folder, "picture.quir")
        code, console, mapped = convert(jobrunner, source, book, folder)
        if code != 0 or not os.path.exists(book):
            failures.append("the PDF picture did not convert (%d): %s" % (code, console[-400:]))
        # Nor libcrypto: the picture is keyed by its object, not by its bytes.
        for soname in sorted(m for m in mapped if m.startswith("libfreeimage") or m in unneeded):
            failures.append("the PDF picture mapped %s" % soname)

        # A colour picture a template codes as JPEG: libjpeg's coder through the core's stubs.
        source = os.path.join(folder, "colour.png")
        subprocess.run(["convert", "-size", "120x90", "plasma:fractal", "-depth", "8", "-define", "png:color-type=2",
                        source], check=True)
        jpeg_template = os.path.join(folder, "Jpeg.tpdx")
        with open(jpeg_template, "wb") as f:
            f.write(re.sub(rb"(?m)^ColorImageType=[^\r\n]*", b"ColorImageType=0", text))
        book = os.path.join(folder, "colour.quir")
        code, console, mapped = convert(jobrunner, source, book, folder, ["-tp", jpeg_template])
        if code != 0 or not os.path.exists(book):
            failures.append("the picture coded as JPEG did not convert (%d): %s" % (code, console[-400:]))
        else:
            with open(book, "rb") as f:
                if b"\xff\xd8\xff" not in f.read():
                    failures.append("the picture coded as JPEG left no JPEG in the book")
        if "libjpeg.so.62" not in mapped:
            failures.append("the picture coded as JPEG never mapped libjpeg")

        source = os.path.join(folder, "pages.tif")
        grey_tiff(source, 64, 48, 2)
        book = os.path.join(folder, "pages.quir")
        code, console, mapped = convert(jobrunner, source, book, folder)
        if code != 0 or not os.path.exists(book):
            failures.append("the TIFF did not convert (%d): %s" % (code, console[-400:]))
        if "libtiff.so.6" not in mapped:
            failures.append("the TIFF conversion never mapped libtiff")
        for line in console.splitlines():
            if re.match(r"^\s*TIFF\w*:", line) or "65000" in line or "Unknown field" in line:
                failures.append("libtiff printed: %s" % line)

        pgm = os.path.join(folder, "page.pgm")
        with open(pgm, "wb") as f:
            f.write(b"P5 96 64 255\n" + bytes((x * 5 + y * 3) % 256 for y in range(64) for x in range(96)))
        source = os.path.join(folder, "page.djvu")
        subprocess.run(["c44", pgm, source], check=True, capture_output=True)
        book = os.path.join(folder, "page.quir")
        code, console, mapped = convert(jobrunner, source, book, folder)
        if code != 0 or not os.path.exists(book):
            failures.append("the DjVu page did not convert (%d): %s" % (code, console[-400:]))

        # Sources whose engines reach libraries of the core's own list.
        source = os.path.join(folder, "text.txt")
        with open(source, "w") as f:
            f.write("A plain text laid out by the text layout library.\n" * 40)
        source_epub = os.path.join(folder, "book.epub")
        small_epub(source_epub)
        for name, source, soname in (("the text", source, "libOstralProcessor.so"),
                                     ("the EPUB book", source_epub, "libJOVKernel.so")):
            book = os.path.join(folder, os.path.basename(source) + ".quir")
            code, console, mapped = convert(jobrunner, source, book, folder)
            if code != 0 or not os.path.exists(book):
                failures.append("%s did not convert (%d): %s" % (name, code, console[-400:]))
            if soname in lazy and soname not in mapped:
                failures.append("%s converted without mapping %s" % (name, soname))
    check_search_paths(sys.argv[1::2], jobrunner, failures)
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
