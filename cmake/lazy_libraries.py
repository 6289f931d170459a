"""What the checks of libraries loaded on first use share: the lists that
dravo_lazy_libraries reads ("[soname]" lines, each followed by the functions
called in that library), the functions a library exports, the check of one
binary against its list, and one-page PDFs of text to convert or print."""
import os
import re
import subprocess

import pikepdf


def read_list(path):
    """{soname: [function, ...]} in the list's order."""
    libraries = {}
    current = None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = re.match(r"^\[(.+)\]$", line)
            if m:
                current = m.group(1)
                libraries[current] = []
            else:
                libraries[current].append(line)
    return libraries


def exported_functions(soname, beside=None):
    """The functions of a system library, or of one of ours in the folder `beside`."""
    path = os.path.join("/lib/x86_64-linux-gnu", soname)
    if beside and os.path.exists(os.path.join(beside, soname)):
        path = os.path.join(beside, soname)
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    names = set()
    for row in out.splitlines():
        parts = row.split()
        if len(parts) == 3 and parts[1] in ("T", "i", "W"):
            names.add(parts[2].split("@")[0])
    return names


def check_list(binary, libraries, failures):
    """None of the list's libraries among the binary's NEEDED entries (so
    every function called there is listed), and each listed name a function
    of its library; returns the binary's NEEDED entries."""
    dynamic = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic))
    for soname, functions in libraries.items():
        if soname in needed:
            failures.append("%s links %s at start (a function it is called for is missing from the list)"
                            % (os.path.basename(binary), soname))
        exported = exported_functions(soname, os.path.dirname(os.path.abspath(binary)))
        for name in functions:
            if name not in exported:
                failures.append("%s: %s is not a function of it" % (soname, name))
    return needed


def text_page_pdf(path, width, height, contents):
    """A one-page PDF with Helvetica as /F1 and the given content stream."""
    pdf = pikepdf.new()
    font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, width, height],
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
        Contents=pdf.make_stream(contents))))
    pdf.save(path)


def embedded_font_page_pdf(path, font_path, width, height, contents):
    """A one-page PDF with the TrueType program at font_path embedded as /F1
    (WinAnsi codes 32-126) and the given content stream: no font of the
    system is looked up to draw it."""
    pdf = pikepdf.new()
    with open(font_path, "rb") as f:
        program = f.read()
    descriptor = pikepdf.Dictionary(
        Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/Embedded"), Flags=32,
        FontBBox=[-1021, -463, 1793, 1232], ItalicAngle=0, Ascent=928, Descent=-236, CapHeight=729, StemV=80,
        FontFile2=pdf.make_stream(program))
    font = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.TrueType, BaseFont=pikepdf.Name("/Embedded"), FirstChar=32,
        LastChar=126, Widths=[600] * 95, Encoding=pikepdf.Name.WinAnsiEncoding, FontDescriptor=descriptor)
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, width, height],
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
        Contents=pdf.make_stream(contents))))
    pdf.save(path)
