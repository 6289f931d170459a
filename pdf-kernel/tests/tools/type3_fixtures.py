"""Writers of one-page fixtures that show text in Type 3 fonts. The font
(object 5) names its glyph procedures from object 10 on; the page (3)
shows the text with its content (4)."""
import shading_fixtures

stream = shading_fixtures.stream

# code: (glyph name, width, procedure)
GLYPHS = {
    b"a": (b"sq", 1000, b"1000 0 0 0 800 800 d1 100 100 600 600 re f"),
    b"b": (b"tri", 800, b"800 0 d0 0 0 m 700 0 l 350 700 l f"),
    # two squares, the second after a matrix change
    b"c": (b"pair", 1000, b"1000 0 0 0 1000 1000 d1 0 0 300 300 re f 1 0 0 1 400 400 cm 0 0 300 300 re f"),
    # a form of the showing content's resources
    b"d": (b"form", 1000, b"1000 0 d0 /Fx Do"),
}

TO_UNICODE = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T3U def\n"
              b"1 begincodespacerange <00> <FF> endcodespacerange\n"
              b"4 beginbfchar <61> <0058> <62> <0059> <63> <005A> <64> <0057> endbfchar\n"
              b"endcmap CMapName currentdict /CMap defineresource pop end end")

FORM = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 1000 1000]", b"0 0 1 rg 200 0 500 900 re f")


def font_file(content, font_resources=b"/Resources << >>", matrix=b"0.001 0 0 0.001 0 0", to_unicode=False):
    codes = sorted(GLYPHS)
    procs, extra = b"", {}
    for i, code in enumerate(codes):
        name, _, proc = GLYPHS[code]
        procs += b"/" + name + b" %d 0 R " % (10 + i)
        extra[10 + i] = stream(b"", proc)
    first = codes[0][0]
    widths = b" ".join(b"%d" % GLYPHS[c][1] for c in codes)
    names = b" ".join(b"/" + GLYPHS[c][0] for c in codes)
    font = (b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [" + matrix + b"] /CharProcs << "
            + procs + b">> /Encoding << /Type /Encoding /Differences [%d " % first + names + b"] >> /FirstChar %d"
            % first + b" /LastChar %d /Widths [" % codes[-1][0] + widths + b"] " + font_resources)
    if to_unicode:
        font += b" /ToUnicode 6 0 R"
        extra[6] = stream(b"", TO_UNICODE)
    extra[5] = font + b" >>"
    extra[7] = FORM
    return shading_fixtures.page(content, b"/Font << /T3 5 0 R >> /XObject << /Fx 7 0 R >>", extra)


def show(text, more=b""):
    return b"BT 1 0 0 rg " + more + b" /T3 40 Tf 10 30 Td " + text + b" ET"


def raster_cases():
    """Name: file. Each draws like pdftoppm."""
    return {
        "type3_repeated": font_file(show(b"(abab) Tj")),
        "type3_matrix_step": font_file(show(b"(cc) Tj")),
        "type3_tj_adjustment": font_file(show(b"[(a) -500 (bab)] TJ")),
        "type3_without_resources": font_file(show(b"(dad) Tj"), font_resources=b""),
        "type3_rotated": font_file(b"BT 0 0.6 0 rg /T3 30 Tf 0.8 0.6 -0.6 0.8 60 10 Tm (abc) Tj ET"),
        "type3_font_matrix": font_file(show(b"(ab) Tj"), matrix=b"0.0005 0 0.0002 0.001 0 0"),
        "type3_under_cm": font_file(b"q 1.5 0 0 0.8 5 5 cm " + show(b"(acb) Tj") + b" Q"),
        "type3_missing_code": font_file(show(b"(axb) Tj")),
        "type3_invisible": font_file(show(b"(ab) Tj", b"3 Tr")),
    }


def text_case():
    """A file whose Type 3 text reads "XYZ" through its ToUnicode map."""
    return font_file(show(b"(abc) Tj"), to_unicode=True)
