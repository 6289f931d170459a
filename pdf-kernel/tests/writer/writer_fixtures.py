"""Fixtures of the writer checks, made with pikepdf: documents whose pages
share resources, inherit boxes and resources, carry rotations, links to
other pages, form fields and named destinations, and a watermark page."""
import pikepdf
from pikepdf import Array, Dictionary, Name, NameTree, String


def _content(pdf, text):
    return pdf.make_stream(text.encode())


def text_page(pdf, label, font, extra=b""):
    data = (b"0.9 0.9 1 rg 40 40 200 120 re f 0 g BT /F1 24 Tf 60 700 Td (" + label.encode() +
            b") Tj ET " + extra)
    return pdf.make_stream(data)


def document(path, pages=5, names=0, fields=True, prefix="Page", size=(612, 792), utf16=False, plain=False):
    """pages pages of text; the font and a form are shared by every page;
    the tree's root carries MediaBox and Resources the pages inherit; page 2
    has Rotate 90, page 3 a CropBox (unless plain); page 1 links to the last page; names
    named destinations (in a name tree); fields text fields (one per page)."""
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    form = pdf.make_stream(b"0 0 1 RG 4 w 0 0 50 50 re S", Type=Name.XObject, Subtype=Name.Form,
                           BBox=Array([0, 0, 50, 50]))
    resources = pdf.make_indirect(Dictionary(Font=Dictionary(F1=font), XObject=Dictionary(Fm1=form)))
    pdf.Root.Pages.MediaBox = Array([0, 0, size[0], size[1]])
    pdf.Root.Pages.Resources = resources
    field_refs = []
    for i in range(pages):
        label = f"{prefix} {i + 1}"
        contents = text_page(pdf, label, font, b" q 1 0 0 1 300 300 cm /Fm1 Do Q")
        page = pdf.make_indirect(Dictionary(Type=Name.Page, Contents=contents, Parent=pdf.Root.Pages))
        pdf.Root.Pages.Kids.append(page)
        if i == 1 and not plain:
            page.Rotate = 90
        if i == 2 and not plain:
            page.CropBox = Array([20, 20, size[0] - 20, size[1] - 20])
        if fields:
            widget = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx,
                                                  T=String(f"field{i + 1}"), V=String(label),
                                                  Rect=Array([100, 100, 300, 130]), P=page))
            page.Annots = Array([widget])
            field_refs.append(widget)
    pdf.Root.Pages.Count = pages
    kids = pdf.Root.Pages.Kids
    if pages > 1:
        link = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([0, 0, 50, 50]),
                                            Dest=Array([kids[pages - 1], Name.Fit])))
        annots = kids[0].get("/Annots", Array([]))
        annots.append(link)
        kids[0].Annots = annots
    if fields:
        pdf.Root.AcroForm = Dictionary(Fields=Array(field_refs))
    if names:
        tree = NameTree.new(pdf)
        for n in range(names):
            tree[f"{prefix}-{n:05d}"] = pdf.make_indirect(Array([kids[n % pages], Name.Fit]))
        if utf16:
            # Written as UTF-16: FE FF 4E 2D, then 00 41 or 00 42.
            tree["\u4e2dA"] = pdf.make_indirect(Array([kids[0], Name.Fit]))
            tree["\u4e2dB"] = pdf.make_indirect(Array([kids[pages - 1], Name.Fit]))
        pdf.Root.Names = Dictionary(Dests=tree.obj)
    pdf.save(path)


def watermark(path, size=(612, 792)):
    """One page: a grey diagonal text and an image-like form, resources of
    names the documents above do not use."""
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/Times-Bold")))
    form = pdf.make_stream(b"1 0 0 rg 0 0 80 80 re f", Type=Name.XObject, Subtype=Name.Form,
                           BBox=Array([0, 0, 80, 80]), VemraWaterMark=True)
    gs = Dictionary(Type=Name.ExtGState, ca=0.5, CA=0.5)
    data = (b"/GW1 gs 0.5 g BT /W1 60 Tf 1 0 0 1 150 400 Tm (WATERMARK) Tj ET 1 0 0 1 400 600 cm /Wm1 Do "
            b"1 0 0 1 10 10 cm")
    page = pdf.make_indirect(Dictionary(
        Type=Name.Page, MediaBox=Array([0, 0, size[0], size[1]]), Contents=pdf.make_stream(data),
        Resources=Dictionary(Font=Dictionary(W1=font), XObject=Dictionary(Wm1=form), ExtGState=Dictionary(GW1=gs))))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)
