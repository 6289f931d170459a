"""Fixtures of PdfFaithfulTest, written into the folder given:
bold_family.pdf   headings in a bold subset, body text in a regular subset of
                  one family (Nimbus Roman, both programs cut by fontTools and
                  embedded as bare CFF under their own subset tags);
text_paths.pdf    text objects holding rules, colours and states between their
                  strings, as DVI drivers write them."""
import io
import os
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


def bold_family_pdf(path):
    pdf = pikepdf.new()
    regular = embedded_font(pdf, "AAAAAB", "NimbusRoman-Regular", "".join(BODY))
    bold = embedded_font(pdf, "AAAAAC", "NimbusRoman-Bold", "".join(HEADINGS))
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


def main(folder):
    os.makedirs(folder, exist_ok=True)
    bold_family_pdf(os.path.join(folder, "bold_family.pdf"))
    text_paths_pdf(os.path.join(folder, "text_paths.pdf"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
