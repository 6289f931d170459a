#!/usr/bin/env python3
"""Checks the libraries JobRunner and the conversion core load on first use:
none of a list's libraries is among its binary's NEEDED entries (readelf -d),
so every function called there is in the list; each listed name is a
function its library exports (nm -D); a one-page PDF converts without
mapping any of them, nor the document kernel and its script engine; a TIFF
of two pages with a tag libtiff does not know converts through the stubs
(libtiff mapped on first use) with none of libtiff's own lines on the
console; a DjVu page (c44) converts through them too.

usage: check_lazy_libraries.py JOBRUNNER LIST QUIRCORE.so LIST"""
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
from lazy_libraries import check_list, read_list, text_page_pdf  # noqa: E402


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


def convert(jobrunner, source, book, folder):
    """(return code, console text, names of the shared objects mapped)."""
    env = dict(os.environ, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(folder, "loader"))
    r = subprocess.run([jobrunner, "-c", "-i", source, "-o", book], capture_output=True, env=env, timeout=300)
    mapped = set()
    for name in os.listdir(folder):
        if name.startswith("loader."):
            path = os.path.join(folder, name)
            with open(path, errors="replace") as f:
                mapped |= {os.path.basename(p) for p in re.findall(r"file=(\S+?)\s+\[", f.read())}
            os.remove(path)
    console = (r.stdout + r.stderr).decode("utf-8", "replace")
    return r.returncode, console, mapped


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    jobrunner, runner_list, core, core_list = sys.argv[1:]
    failures = []
    runner_libraries = read_list(runner_list)
    core_libraries = read_list(core_list)
    check_list(jobrunner, runner_libraries, failures)
    core_needed = check_list(core, core_libraries, failures)
    # What the runner loads on first use but the core links is mapped anyway.
    lazy = (set(runner_libraries) - core_needed) | set(core_libraries)
    with tempfile.TemporaryDirectory() as folder:
        # A private registry whose progress port nothing listens on.
        registry = os.path.join(folder, "registry.ini")
        with open(registry, "w") as f:
            f.write("[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = 1\n")
        os.environ["DRAVO_REGISTRY"] = registry
        # The runs' own runtime, settings and temporary folders, removed with this one.
        for name in ("XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "TMPDIR"):
            os.environ[name] = os.path.join(folder, name.lower())
            os.mkdir(os.environ[name], 0o700)

        source = os.path.join(folder, "one.pdf")
        text_page_pdf(source, 300, 200, b"BT /F1 24 Tf 20 100 Td (One page) Tj ET")
        book = os.path.join(folder, "one.quir")
        code, console, mapped = convert(jobrunner, source, book, folder)
        if code != 0 or not os.path.exists(book):
            failures.append("the one-page PDF did not convert (%d): %s" % (code, console[-400:]))
        for soname in sorted(lazy | {"libZEMKernel.so", "libmozjs-102.so.0"}):
            if soname in mapped:
                failures.append("the one-page PDF mapped %s" % soname)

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
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
