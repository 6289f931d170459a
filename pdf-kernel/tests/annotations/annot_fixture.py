"""A two-page fixture carrying all 21 annotation Subtypes, made with pikepdf.

Page 1: Text (with its Popup, which names it as Parent, and a reply by IRT),
Link (Border, QuadPoints, a drawn appearance with BBox [10 10 110 60]),
FreeText (BS dashed), Highlight, Underline, Squiggly, StrikeOut (QuadPoints),
Caret, Stamp (an appearance with a rotated Matrix), Ink (InkList, BS),
Line, Square (an appearance state dictionary with AS), Circle, Polygon,
PolyLine (Vertices) and a hidden Square. Page 2: FileAttachment with an
embedded file, Sound, Movie, Screen, Watermark with FixedPrint.
"""
import pikepdf
from pikepdf import Array, Dictionary, Name, String

EMBEDDED = b"embedded file data\n" * 40


def _form(pdf, bbox, content, matrix=None):
    stream = pikepdf.Stream(pdf, content)
    stream.Type = Name.XObject
    stream.Subtype = Name.Form
    stream.BBox = Array(bbox)
    if matrix:
        stream.Matrix = Array(matrix)
    return pdf.make_indirect(stream)


def _annot(pdf, subtype, rect, **entries):
    d = Dictionary(Type=Name.Annot, Subtype=Name("/" + subtype), Rect=Array(rect))
    for key, value in entries.items():
        d[Name("/" + key)] = value
    return pdf.make_indirect(d)


def make_fixture(path):
    pdf = pikepdf.new()
    for _ in range(2):
        pdf.add_blank_page(page_size=(612, 792))
    page1, page2 = pdf.pages[0], pdf.pages[1]
    page1.obj.Contents = pdf.make_stream(b"0.9 g 0 0 612 792 re f\n")

    note = _annot(pdf, "Text", [20, 700, 40, 720], Contents=String("note"), T=String("Ann"),
                  C=Array([1, 1, 0]), NM=String("note-1"), Name=Name.Comment, Open=True,
                  M=String("D:20240101120000Z"), CreationDate=String("D:20231231120000Z"))
    popup = _annot(pdf, "Popup", [50, 640, 200, 720], Parent=note, Open=False)
    note.Popup = popup
    reply = _annot(pdf, "Text", [20, 660, 40, 680], Contents=String("re: note"), IRT=note,
                   RT=Name.R, T=String("Bob"), State=String("Accepted"), StateModel=String("Review"))
    link_ap = _form(pdf, [10, 10, 110, 60], b"0 0 1 rg 10 10 100 50 re f\n")
    link = _annot(pdf, "Link", [300, 600, 400, 650], Border=Array([0, 0, 2]),
                  QuadPoints=Array([300, 600, 400, 600, 400, 650, 300, 650]), H=Name.O,
                  A=Dictionary(S=Name.URI, URI=String("https://example.org/")),
                  AP=Dictionary(N=link_ap))
    free_ap = _form(pdf, [0, 0, 150, 40], b"1 0.8 0.8 rg 0 0 150 40 re f 0 g 2 w 1 1 148 38 re S\n")
    free = _annot(pdf, "FreeText", [300, 500, 450, 540], Contents=String("free text"),
                  DA=String("0 g /Helv 12 Tf"), Q=1, BS=Dictionary(W=2, S=Name.D, D=Array([3, 2])),
                  AP=Dictionary(N=free_ap))
    quads = Array([100, 560, 200, 560, 100, 540, 200, 540])
    markups = [_annot(pdf, s, [100, 540, 200, 560], QuadPoints=quads, C=Array([0, 1, 0]))
               for s in ("Highlight", "Underline", "Squiggly", "StrikeOut")]
    caret = _annot(pdf, "Caret", [220, 540, 240, 560], Sy=Name.P, RD=Array([1, 1, 1, 1]))
    stamp_ap = _form(pdf, [0, 0, 100, 40], b"0.8 0 0 rg 0 0 100 40 re f\n", [0, 1, -1, 0, 0, 0])
    stamp = _annot(pdf, "Stamp", [450, 300, 490, 400], Name=Name.Approved, AP=Dictionary(N=stamp_ap))
    ink_ap = _form(pdf, [50, 300, 150, 400], b"0 0 1 RG 3 w 60 310 m 140 390 l S 60 390 m 140 310 l S\n")
    ink = _annot(pdf, "Ink", [50, 300, 150, 400],
                 InkList=Array([Array([60, 310, 140, 390]), Array([60, 390, 140, 310])]),
                 BS=Dictionary(W=3), C=Array([0, 0, 1]), AP=Dictionary(N=ink_ap))
    line = _annot(pdf, "Line", [200, 300, 300, 400], L=Array([210, 310, 290, 390]),
                  LE=Array([Name.OpenArrow, Name.Circle]), IC=Array([1, 0, 0]))
    on = _form(pdf, [0, 0, 80, 50], b"0 0.6 0 rg 0 0 80 50 re f\n")
    off = _form(pdf, [0, 0, 80, 50], b"1 0 0 rg 0 0 80 50 re f\n")
    square = _annot(pdf, "Square", [320, 300, 400, 350], AS=Name.On,
                    AP=Dictionary(N=Dictionary(On=on, Off=off)), IC=Array([0, 1, 1]),
                    BE=Dictionary(S=Name.C, I=1))
    circle = _annot(pdf, "Circle", [320, 200, 400, 280], C=Array([1, 0, 1]))
    polygon = _annot(pdf, "Polygon", [50, 100, 150, 200], Vertices=Array([60, 110, 140, 110, 100, 190]))
    polyline = _annot(pdf, "PolyLine", [200, 100, 300, 200], Vertices=Array([210, 110, 290, 190]),
                      LE=Array([Name("/None"), Name.Slash]))
    hidden = _annot(pdf, "Square", [450, 100, 550, 200], F=2, Contents=String("hidden"))
    page1.obj.Annots = Array([note, popup, reply, link, free] + markups +
                             [caret, stamp, ink, line, square, circle, polygon, polyline, hidden])

    embedded = pikepdf.Stream(pdf, EMBEDDED)
    embedded.Type = Name.EmbeddedFile
    embedded.Subtype = Name("/text#2Fplain")
    embedded.Params = Dictionary(Size=len(EMBEDDED), CheckSum=String("0123456789abcdef"))
    embedded = pdf.make_indirect(embedded)
    attachment = _annot(pdf, "FileAttachment", [20, 700, 40, 720], Name=Name.Paperclip,
                        FS=Dictionary(Type=Name.Filespec, F=String("notes.txt"), UF=String("notes.txt"),
                                      EF=Dictionary(F=embedded)), Contents=String("attached"))
    sound_data = pikepdf.Stream(pdf, b"\x00\x01" * 100)
    sound_data.R = 8000
    sound_data.C = 2
    sound_data.B = 16
    sound_data.E = Name.Signed
    sound = _annot(pdf, "Sound", [60, 700, 80, 720], Sound=pdf.make_indirect(sound_data), Name=Name.Mic)
    movie = _annot(pdf, "Movie", [100, 600, 300, 700], T=String("clip"),
                   Movie=Dictionary(F=String("clip.mov"), Aspect=Array([320, 240]), Rotate=90))
    screen = _annot(pdf, "Screen", [100, 400, 300, 500], T=String("screen"))
    watermark = _annot(pdf, "Watermark", [100, 100, 300, 200],
                       FixedPrint=Dictionary(Type=Name.FixedPrint, Matrix=Array([1, 0, 0, 1, 72, -72]),
                                             H=0.25, V=0.5))
    page2.obj.Annots = Array([attachment, sound, movie, screen, watermark])
    pdf.save(path)
    return path


def make_render_fixture(path):
    """One page whose annotations all carry appearances: a Link (BBox
    [10 10 110 60]), a Stamp (rotated Matrix), a FreeText, a Square with
    appearance states (AS /On), an Ink, and a hidden Square that draws nothing."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(400, 400))
    page = pdf.pages[0]
    page.obj.Contents = pdf.make_stream(b"0.9 0.9 0.8 rg 0 0 400 400 re f\n")
    link_ap = _form(pdf, [10, 10, 110, 60], b"0 0 1 rg 10 10 100 50 re f\n")
    stamp_ap = _form(pdf, [0, 0, 100, 40], b"0.8 0 0 rg 0 0 100 40 re f 1 1 0 rg 10 10 30 20 re f\n",
                     [0, 1, -1, 0, 0, 0])
    free_ap = _form(pdf, [0, 0, 150, 40], b"1 0.8 0.8 rg 0 0 150 40 re f 0 g 2 w 1 1 148 38 re S\n")
    on = _form(pdf, [0, 0, 80, 50], b"0 0.6 0 rg 0 0 80 50 re f\n")
    off = _form(pdf, [0, 0, 80, 50], b"1 0 0 rg 0 0 80 50 re f\n")
    ink_ap = _form(pdf, [50, 50, 150, 150], b"0 0 1 RG 4 w 60 60 m 140 140 l S 60 140 m 140 60 l S\n")
    page.obj.Annots = Array([
        _annot(pdf, "Link", [20, 300, 120, 350], Border=Array([0, 0, 0]), AP=Dictionary(N=link_ap)),
        _annot(pdf, "Stamp", [300, 250, 340, 350], AP=Dictionary(N=stamp_ap)),
        _annot(pdf, "FreeText", [150, 200, 300, 240], DA=String("0 g /Helv 12 Tf"), AP=Dictionary(N=free_ap)),
        _annot(pdf, "Square", [200, 50, 280, 100], AS=Name.On, AP=Dictionary(N=Dictionary(On=on, Off=off))),
        _annot(pdf, "Ink", [50, 50, 150, 150], InkList=Array([Array([60, 60, 140, 140])]), AP=Dictionary(N=ink_ap)),
        _annot(pdf, "Square", [300, 20, 380, 80], F=2, AP=Dictionary(N=off)),
    ])
    pdf.save(path)
    return path
