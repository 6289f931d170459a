"""Writers of one-page fixtures with shadings, shading patterns, forms and
external graphics states. Each case is the page content and the objects
its resources name; page() returns the bytes of the file."""
import struct

import pdf_fixtures

BOX = "0 0 200 100"


def stream(entries, data):
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def page(content, resources=b"", extra=None, box=BOX):
    """The page (object 3) with its content (4); extra objects from 5 on."""
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [" + box.encode() + b"] /Contents 4 0 R /Resources << "
           + resources + b" >> >>",
        4: stream(b"", content),
    }
    objs.update(extra or {})
    return pdf_fixtures.write(objs)


RED_TO_BLUE = b"<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>"
STITCHED = (b"<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
            b"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 0] /N 1 >>"
            b"<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 0.5] /N 1 >>] >>")


def axial(coords, function=RED_TO_BLUE, extend=b"[true true]", more=b""):
    return (b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + coords + b"] /Function " + function
            + b" /Extend " + extend + b" " + more + b" >>")


def radial(coords, extend=b"[true true]"):
    return (b"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [" + coords + b"] /Function " + RED_TO_BLUE
            + b" /Extend " + extend + b" >>")


def with_shading(content, shading_object, as_stream=False):
    return page(content, b"/Shading << /Sh0 5 0 R >>", {5: shading_object})


def mesh_data(vertices):
    """Vertices (flag, x, y, r, g, b) with 8-bit flags, 16-bit coordinates
    over [0 200] and [0 100] and 8-bit colour samples."""
    out = b""
    for flag, x, y, r, g, b in vertices:
        out += struct.pack(">BHHBBB", flag, round(x / 200 * 65535), round(y / 100 * 65535), r, g, b)
    return out


MESH_ENTRIES = (b"/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8"
                b" /BitsPerFlag 8 /Decode [0 200 0 100 0 1 0 1 0 1]")
MESH_VERTICES = [(0, 10, 10, 255, 0, 0), (0, 90, 10, 0, 255, 0), (0, 50, 90, 0, 0, 255),
                 (1, 130, 90, 255, 255, 0), (2, 190, 20, 0, 255, 255)]

# A calculator function of (x, y): red x, green y, blue x * y.
XY_FUNCTION = stream(b"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", b"{ 2 copy mul }")

FORM_SQUARE = b"1 0 0 rg 0 0 40 40 re f 0 0 1 rg 10 10 20 20 re f"


def form(content, entries=b"/BBox [0 0 40 40]"):
    return stream(b"/Type /XObject /Subtype /Form " + entries, content)


def shading_cases():
    """name: (file bytes, reference bytes or None). The reference is what
    pdftoppm draws for the same page when the kernel leaves something out."""
    cases = {}
    cases["axial_extended"] = with_shading(b"/Sh0 sh", axial(b"40 0 160 0"))
    cases["axial_diagonal_clipped"] = with_shading(
        b"q 10 10 180 80 re W n /Sh0 sh Q", axial(b"20 10 180 90", STITCHED, b"[false false]"))
    cases["axial_turned"] = with_shading(b"q 0.8 0.6 -0.6 0.8 100 0 cm /Sh0 sh Q", axial(b"0 0 80 0"))
    cases["axial_bbox"] = with_shading(b"/Sh0 sh", axial(b"0 0 200 0", more=b"/BBox [20 20 180 80]"))
    cases["radial_extended"] = with_shading(b"/Sh0 sh", radial(b"100 50 0 100 50 40"))
    cases["radial_offset"] = with_shading(b"q 20 10 160 80 re W n /Sh0 sh Q",
                                          radial(b"80 50 5 110 50 45", b"[false false]"))
    cases["function_based"] = page(
        b"/Sh0 sh", b"/Shading << /Sh0 5 0 R >>",
        {5: b"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [160 0 0 80 20 10]"
            b" /Function 6 0 R >>", 6: XY_FUNCTION})
    cases["mesh_free_form"] = with_shading(b"/Sh0 sh", stream(MESH_ENTRIES, mesh_data(MESH_VERTICES)))
    # Patterns of shadings fill paths; the pattern's matrix places them.
    cases["shading_pattern"] = page(
        b"/Pattern cs /P0 scn 20 10 70 80 re f q 2 0 0 1 0 0 cm /P0 scn 55 10 40 80 re f Q",
        b"/Pattern << /P0 5 0 R >>",
        {5: b"<< /PatternType 2 /Shading " + axial(b"0 0 200 0") + b" >>"})
    cases["shading_pattern_matrix"] = page(
        b"/Pattern cs /P0 scn 10 10 m 190 10 l 100 90 l f", b"/Pattern << /P0 5 0 R >>",
        {5: b"<< /PatternType 2 /Matrix [1 0 0 1 100 50] /Shading " + radial(b"0 0 0 0 0 60") + b" >>"})
    cases["mesh_pattern"] = page(
        b"/Pattern cs /P0 scn 20 20 m 180 20 l 100 95 l f", b"/Pattern << /P0 5 0 R >>",
        {5: b"<< /PatternType 2 /Matrix [0.5 0 0 0.5 50 25] /Shading 6 0 R >>",
         6: stream(MESH_ENTRIES, mesh_data(MESH_VERTICES))})
    return cases


def unsupported_cases():
    """name: (file with an unsupported shading over a square, the square alone)."""
    square = b"0 1 0 rg 10 10 50 50 re f"
    cases = {}
    for kind in (5, 6, 7):
        entries = (b"/ShadingType %d /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8"
                   b" /BitsPerFlag 8 /VerticesPerRow 2 /Decode [0 200 0 100 0 1 0 1 0 1]" % kind)
        cases[f"mesh_type_{kind}"] = (with_shading(square + b" /Sh0 sh", stream(entries, mesh_data(MESH_VERTICES))),
                                      page(square))
    return cases


def form_cases():
    cases = {}
    xobject = b"/XObject << /Fm0 5 0 R >>"
    cases["form_drawn_twice"] = page(
        b"q 1 0 0 1 20 20 cm /Fm0 Do Q q 0.5 0 0 1.5 120 10 cm /Fm0 Do Q", xobject, {5: form(FORM_SQUARE)})
    cases["form_bbox_clip"] = page(
        b"q 1 0 0 1 30 30 cm /Fm0 Do Q", xobject,
        {5: form(b"0 0.5 0 rg -20 -20 100 100 re f", b"/BBox [0 0 40 30] /Matrix [1 0 0 1 10 0]")})
    cases["form_nested"] = page(
        b"q 1 0 0 1 10 10 cm /Fm0 Do Q", xobject,
        {5: form(b"0 0 1 rg 0 0 60 60 re f q 1 0 0 1 70 0 cm /Fm1 Do Q",
                 b"/BBox [0 0 200 100] /Resources << /XObject << /Fm1 6 0 R >> >>"),
         6: form(b"1 0.5 0 rg 0 0 30 80 re f", b"/BBox [0 0 30 80]")})
    cases["form_alpha_group"] = page(
        b"0 0 1 rg 0 0 100 100 re f /GS0 gs q 1 0 0 1 30 30 cm /Fm0 Do Q",
        xobject + b" /ExtGState << /GS0 << /ca 0.5 >> >>",
        {5: form(b"1 0 0 rg 0 0 40 40 re f 0 1 0 rg 20 0 20 40 re f",
                 b"/BBox [0 0 40 40] /Group << /S /Transparency >>")})
    # The group lies on painted ground: pdftoppm blends with a page that is
    # transparent until then, the raster device with white paper.
    for mode in (b"Multiply", b"Screen", b"Darken"):
        cases["form_blend_" + mode.decode().lower()] = page(
            b"0.2 0.6 1 rg 0 0 120 100 re f 0.9 0.9 0.2 rg 120 0 80 100 re f /GS0 gs q 1 0 0 1 50 30 cm /Fm0 Do Q",
            xobject + b" /ExtGState << /GS0 << /BM /" + mode + b" >> >>",
            {5: form(b"1 0.5 0 rg 0 0 100 40 re f", b"/BBox [0 0 100 40] /Group << /S /Transparency >>")})
    mask_form = form(b"1 1 1 rg 0 0 100 50 re f", b"/BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceRGB >>")
    smask = b"<< /Type /Mask /S /Luminosity /G 6 0 R >>"
    content_form = form(b"1 0 0 rg 0 0 200 100 re f", b"/BBox [0 0 200 100] /Group << /S /Transparency >>")
    cases["form_soft_mask"] = page(
        b"/GS0 gs /Fm0 Do", xobject + b" /ExtGState << /GS0 << /SMask " + smask + b" >> >>",
        {5: content_form, 6: mask_form})
    cases["form_soft_mask_none"] = page(
        b"/GS0 gs /GS1 gs /Fm0 Do",
        xobject + b" /ExtGState << /GS0 << /SMask " + smask + b" >> /GS1 << /SMask /None >> >>",
        {5: content_form, 6: mask_form})
    cases["extgstate_alpha"] = page(
        b"0 0 1 rg 20 20 100 60 re f /GS0 gs 1 0 0 rg 60 10 100 50 re f 0 1 0 RG 8 w 10 90 m 190 90 l S",
        b"/ExtGState << /GS0 << /ca 0.4 /CA 0.5 >> >>")
    return cases


def tiling(paint_type, entries, cell):
    return stream(b"/PatternType 1 /PaintType %d /TilingType 1 " % paint_type + entries + b" /Resources << >>", cell)


def tiling_cases():
    """Uncoloured cells take the colour given with the pattern; pattern strokes
    fill the stroke's outline with the tile. The cells are columns, as in the
    tiling fixtures of the path checks."""
    cases = {}
    uncoloured = tiling(2, b"/BBox [0 0 10 10] /XStep 10 /YStep 10", b"0 0 4 10 re f")
    cases["tiling_uncoloured"] = page(
        b"/P cs 1 0 0 /P0 scn 20 10 70 80 re f 0 0 1 /P0 scn 110 10 70 80 re f",
        b"/ColorSpace << /P [/Pattern /DeviceRGB] >> /Pattern << /P0 5 0 R >>", {5: uncoloured})
    cases["tiling_stroke"] = page(
        b"/Pattern CS /P0 SCN 12 w 20 20 m 180 20 l 180 80 l S", b"/Pattern << /P0 5 0 R >>",
        {5: tiling(1, b"/BBox [0 0 10 10] /XStep 10 /YStep 10", b"1 0 0 rg 0 0 3 10 re f 0 0 1 rg 5 0 3 10 re f")})
    cases["tiling_stroke_dashed"] = page(
        b"/Pattern CS /P0 SCN q 1.5 0 0 1.5 -10 -25 cm 6 w [20 10] 0 d 20 50 m 120 50 l S Q", b"/Pattern << /P0 5 0 R >>",
        {5: tiling(1, b"/BBox [0 0 10 10] /XStep 10 /YStep 10", b"1 0 0 rg 0 0 3 10 re f 0 0 1 rg 5 0 3 10 re f")})
    cases["tiling_uncoloured_stroke"] = page(
        b"/P CS 0 0.5 0 /P0 SCN 10 w 20 50 m 180 50 l S",
        b"/ColorSpace << /P [/Pattern /DeviceRGB] >> /Pattern << /P0 5 0 R >>", {5: uncoloured})
    return cases
