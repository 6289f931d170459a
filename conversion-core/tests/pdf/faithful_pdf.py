"""Fixtures of PdfFaithfulTest, written into the folder given:
bold_family.pdf   headings in a bold subset, body text in a regular subset of
                  one family (Nimbus Roman, both programs cut by fontTools and
                  embedded as bare CFF under their own subset tags);
system_bold.pdf   the same page in the standard Times fonts, none embedded;
text_paths.pdf    text objects holding rules, colours and states between their
                  strings, as DVI drivers write them;
repair_*.pdf      a file of object streams and a cross-reference stream
                  (pikepdf), damaged: startxref off its stream, the stream's
                  rows corrupted, its /Index naming rows it lacks, the file cut
                  after the last object; and an AES-256 (R6) file of qpdf
                  with an empty user password whose /P is written unsigned;
inline_images.pdf one 8 x 8 inline image shown 1,000 times;
self_form.pdf,    a form whose resources name itself, a chain of three,
self_chain.pdf,   and thirty forms each drawing the next twice (2^29
form_fanout.pdf   squares)."""
import os
import re
import subprocess
import sys

import pikepdf
from fontTools import subset
from fontTools.ttLib import TTFont

URW = "/usr/share/fonts/opentype/urw-base35/"


def cff_subset(path, text):
    """The CFF table of the face cut to the characters of text, and the
    advance of each character (1000 units an em)."""
    font = TTFont(path)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    cutter = subset.Subsetter(options)
    cutter.populate(text=text)
    cutter.subset(font)
    cmap = font.getBestCmap()
    metrics = font["hmtx"].metrics
    widths = {c: metrics[cmap[ord(c)]][0] for c in set(text)}
    return font.getTableData("CFF "), widths


def embedded_font(pdf, tag, face, text):
    """A simple font (WinAnsi) over the subset of the face for text."""
    data, widths = cff_subset(URW + face + ".otf", text)
    name = pikepdf.Name("/" + tag + "+" + face)
    first, last = 32, 126
    program = pdf.make_stream(data, Subtype=pikepdf.Name.Type1C)
    descriptor = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.FontDescriptor, FontName=name, Flags=34 | (0x40000 if "Bold" in face else 0),
        FontBBox=[-200, -300, 1200, 1000], ItalicAngle=0, Ascent=900, Descent=-250, CapHeight=700,
        StemV=140 if "Bold" in face else 80, FontWeight=700 if "Bold" in face else 400, FontFile3=program))
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=name, FirstChar=first, LastChar=last,
        Widths=[widths.get(chr(c), 0) for c in range(first, last + 1)], Encoding=pikepdf.Name.WinAnsiEncoding,
        FontDescriptor=descriptor))


HEADINGS = ["Bold Headings Matter", "Second Section Title"]
BODY = ["The body text is set in the regular weight of the family,",
        "and every heading above it in the bold weight of the same",
        "family, each from its own embedded subset program."]


def headings_page(pdf, path, regular, bold):
    """The headings in the bold font over paragraphs in the regular one."""
    content = []
    y = 540
    for heading in HEADINGS:
        content.append("BT /B 22 Tf 50 %d Td (%s) Tj ET" % (y, heading))
        y -= 34
        for line in BODY:
            content.append("BT /R 12 Tf 50 %d Td (%s) Tj ET" % (y, line))
            y -= 18
        y -= 20
    page = pdf.add_blank_page(page_size=(450, 600))
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(R=regular, B=bold))
    page.Contents = pdf.make_stream("\n".join(content).encode())
    pdf.save(path)


def bold_family_pdf(path):
    pdf = pikepdf.new()
    regular = embedded_font(pdf, "AAAAAB", "NimbusRoman-Regular", "".join(BODY))
    bold = embedded_font(pdf, "AAAAAC", "NimbusRoman-Bold", "".join(HEADINGS))
    headings_page(pdf, path, regular, bold)


def system_bold_pdf(path):
    pdf = pikepdf.new()

    def standard(name):
        return pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name("/" + name),
            Encoding=pikepdf.Name.WinAnsiEncoding))
    headings_page(pdf, path, standard("Times-Roman"), standard("Times-Bold"))


def text_paths_pdf(path):
    text = "Rules drawn inside text objects keep every word"
    pdf = pikepdf.new()
    regular = embedded_font(pdf, "AAAAAD", "NimbusRoman-Regular", text + "0123456789")
    # Each string after a path is placed by Tm, as the drivers place them
    # (readers differ on where a path leaves the text position).
    content = ("BT /R 14 Tf 1 0 0 1 40 340 Tm (Rules drawn ) Tj 0 0 1 rg 40 334 120 1.5 re f "
               "1 0 0 1 118 340 Tm (inside ) Tj 1 0 0 RG 2 w 40 326 m 200 326 l S 0 g "
               "1 0 0 1 160 340 Tm (text objects) Tj ET\n"
               "BT /R 14 Tf 1 0 0 1 40 300 Tm (keep ) Tj 40 294 60 1 re 1 0 0 1 72 300 Tm (every ) Tj f "
               "q 0.5 g Q 1 0 0 1 110 300 Tm (word) Tj ET\n"
               "BT /R 14 Tf 40 260 Td (0123) Tj /GS0 gs 0.5 0.5 0.5 RG (45) Tj unknown (6789) Tj ET\n")
    page = pdf.add_blank_page(page_size=(400, 400))
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(R=regular))
    page.Contents = pdf.make_stream(content.encode())
    pdf.save(path)


def stream_file(path):
    pdf = pikepdf.new()
    font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                                BaseFont=pikepdf.Name.Helvetica,
                                                Encoding=pikepdf.Name.WinAnsiEncoding))
    for number in range(1, 4):
        page = pdf.add_blank_page(page_size=(300, 300))
        page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
        page.Contents = pdf.make_stream(b"BT /F1 20 Tf 30 200 Td (Page %d of the stream file) Tj ET" % number)
    pdf.save(path, object_stream_mode=pikepdf.ObjectStreamMode.generate)
    return open(path, "rb").read()


def unsigned_permissions(data):
    """/P written as the unsigned value of its bits; the table's offsets moved with it."""
    found = re.search(rb"/P (-\d+)", data)
    written = b"/P %d" % (int(found.group(1)) & 0xFFFFFFFF)
    delta, at = len(written) - len(found.group(0)), found.start()
    data = data[:at] + written + data[found.end():]
    table = data.rindex(b"\nxref\n") + 1

    def moved(row):
        offset = int(row.group(1))
        return b"%010d %s n" % (offset + delta if offset > at else offset, row.group(2))
    tail = re.sub(rb"(\d{10}) (\d{5}) n", moved, data[table:])
    tail = re.sub(rb"startxref\s+(\d+)", lambda m: b"startxref\n%d" % (int(m.group(1)) + delta), tail)
    return data[:table] + tail


def repair_pdfs(folder):
    sound = stream_file(os.path.join(folder, "repair_sound.pdf"))
    tail = sound.rindex(b"startxref")
    start = int(sound[tail + 9:].split()[0])
    write = lambda name, data: open(os.path.join(folder, name), "wb").write(data)
    write("repair_startxref.pdf", sound[:tail] + b"startxref\n%d\n%%%%EOF\n" % (start + 7))
    rows = start + sound[start:].index(b"stream") + 7
    write("repair_rows.pdf", sound[:rows] + bytes(b ^ 0x5A for b in sound[rows:rows + 20]) + sound[rows + 20:])
    # /Index of a section of two rows where the stream holds all: rows past it are lost.
    header = sound[start:rows]
    size = int(re.search(rb"/Size (\d+)", header).group(1))
    indexed = header.replace(b"/Type /XRef", b"/Index [0 2] /Type /XRef", 1)
    write("repair_index.pdf", sound[:start] + indexed + sound[rows:])
    assert size > 2
    write("repair_cut.pdf", sound[:start])
    encrypted = os.path.join(folder, "repair_r6_signed.pdf")
    subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--", "--object-streams=disable",
                    os.path.join(folder, "repair_sound.pdf"), encrypted], check=True)
    write("repair_r6.pdf", unsigned_permissions(open(encrypted, "rb").read()))


def inline_images_pdf(path):
    pixels = bytes((x * 32 + y * 16) % 256 for y in range(8) for x in range(8))
    shown = b"".join(b"q 8 0 0 8 %d %d cm BI /W 8 /H 8 /CS /G /BPC 8 ID " % (i % 40 * 10, i // 40 * 10) + pixels +
                     b" EI Q\n" for i in range(1000))
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(400, 260))
    page.Contents = pdf.make_stream(shown)
    pdf.save(path)


def forms_pdf(path, count, content, next_of):
    """count forms; form i draws content (naming /X) with /X its next_of(i)."""
    pdf = pikepdf.new()
    forms = [pdf.make_stream(b"") for _ in range(count)]
    for i, form in enumerate(forms):
        form.Type, form.Subtype, form.BBox = pikepdf.Name.XObject, pikepdf.Name.Form, [0, 0, 100, 100]
        following = next_of(i)
        if following is None:
            form.write(b"0 0 1 rg 0 0 100 100 re f")
        else:
            form.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=forms[following]))
            form.write(content)
    page = pdf.add_blank_page(page_size=(200, 200))
    page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(X=forms[0]))
    page.Contents = pdf.make_stream(b"/X Do")
    pdf.save(path)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    bold_family_pdf(os.path.join(folder, "bold_family.pdf"))
    system_bold_pdf(os.path.join(folder, "system_bold.pdf"))
    text_paths_pdf(os.path.join(folder, "text_paths.pdf"))
    repair_pdfs(folder)
    inline_images_pdf(os.path.join(folder, "inline_images.pdf"))
    twice = b"0 0 1 rg 10 10 20 20 re f q 0.5 0 0 0.5 0 0 cm /X Do Q q 0.5 0 0 0.5 50 50 cm /X Do Q"
    forms_pdf(os.path.join(folder, "self_form.pdf"), 1, twice, lambda i: 0)
    forms_pdf(os.path.join(folder, "self_chain.pdf"), 3, twice, lambda i: (i + 1) % 3)
    forms_pdf(os.path.join(folder, "form_fanout.pdf"), 30, twice, lambda i: i + 1 if i + 1 < 30 else None)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
