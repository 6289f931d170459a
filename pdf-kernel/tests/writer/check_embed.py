#!/usr/bin/python3
"""hul_pdf embed-fonts and recode judged by qpdf, pdffonts, pdftotext,
pdftoppm, pdfimages, fontTools, djvudump and ddjvu on pikepdf fixtures."""
import io, os, shutil, subprocess, sys, tempfile, zlib
import numpy as np
import pikepdf
from pikepdf import Array, Dictionary, Name, Pdf
from PIL import Image
from fontTools.ttLib import TTFont

HUL = sys.argv[1]
PROBE = sys.argv[2] if len(sys.argv) > 2 else None
WORK = tempfile.mkdtemp()
FAILS = []


def check(cond, what):
    if not cond:
        FAILS.append(what)
        print("FAIL:", what)


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=kw.get("text", True))


def font_fixture(path):
    pdf = Pdf.new()

    def simple(base):
        return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/" + base),
            Encoding=Name.WinAnsiEncoding, FirstChar=32, LastChar=255, Widths=Array([600] * 224),
            FontDescriptor=pdf.make_indirect(Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + base),
                Flags=32, FontBBox=Array([-600, -300, 1500, 1000]), ItalicAngle=0, Ascent=900, Descent=-200,
                CapHeight=700, StemV=80))))
    cid = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name("/SimSun"),
        CIDSystemInfo=Dictionary(Registry=pikepdf.String("Adobe"), Ordering=pikepdf.String("GB1"), Supplement=2),
        DW=1000, FontDescriptor=pdf.make_indirect(Dictionary(Type=Name.FontDescriptor, FontName=Name("/SimSun"),
            Flags=6, FontBBox=Array([0, -141, 1000, 859]), ItalicAngle=0, Ascent=859, Descent=-141,
            CapHeight=700, StemV=80))))
    t0 = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/SimSun"),
        Encoding=Name("/GBK-EUC-H"), DescendantFonts=Array([cid])))
    t0v = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/SimSun"),
        Encoding=Name("/GBK-EUC-V"), DescendantFonts=Array([cid])))
    fonts = Dictionary(F1=simple("Arial"), F2=simple("TimesNewRoman"), F3=simple("CourierNew"), F4=t0, F5=t0v)
    gb = "中文文本测试".encode("gbk")
    content = (b"BT /F1 14 Tf 72 720 Td (Caf\xe9 na\xefve r\xe9sum\xe9) Tj ET\n"
               b"BT /F2 14 Tf 72 690 Td [(Times) -200 (Roman \xe0\xe7)] TJ ET\n"
               b"BT /F3 12 Tf 14 TL 72 660 Td (Courier line) Tj (second line) ' 2 1 (third line) \" ET\n"
               b"q [1.5 0.5] 0.25 d 0 0 1 RG 72 600 m 300 600 l S Q\n"
               b"BT /F4 16 Tf 72 560 Td <" + gb.hex().encode() + b"> Tj ET\n"
               b"BT /F1 12 Tf 6 Tw 72 520 Td (word spaced text) Tj [(and) -300 ( more words )] TJ ET\n"
               b"BT /F5 16 Tf 500 700 Td <" + gb.hex().encode() + b"> Tj ET\n")
    page = pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 612, 792]),
        Resources=Dictionary(Font=fonts), Contents=pdf.make_stream(content)))
    pdf.pages.append(pikepdf.Page(page))
    # Every kind of operator and operand around the rewritten text.
    every = (b"q /GS#20one gs [3.5 1.25] 0.5 d 2.5 w 1 0 0 RG 50 700 m 500 700 l S Q\n"
             b"/Span << /ActualText (x) /Flag true /None null /Num 0.5 >> BDC\n"
             b"BT /F1 0.5 Tf 40 0 0 40 60 640 Tm (Half) Tj ET EMC\n"
             b"/Tag#23X BMC BT /F2 18 Tf 60 600 Td 20 TL (one) ' 3 0.5 (two) \" ET EMC\n"
             b"q 100 0 0 50 60 420 cm BI /W 4 /H 2 /CS /RGB /BPC 8 ID \xff\x00\x00\x00\xff\x00\x00\x00\xff"
             b"\xff\xff\x00\x00\xff\xff\xff\x00\xff\x10\x20\x30\x40\x50\x60 EI Q\n"
             b"BT /F3 14 Tf 60 380 Td (end \\(paren\\)) Tj ET\n")
    gs = Dictionary({"/GS one": Dictionary(Type=Name.ExtGState, LW=3)})
    page3 = pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 612, 792]),
        Resources=Dictionary(Font=fonts, ExtGState=gs), Contents=pdf.make_stream(every)))
    pdf.pages.append(pikepdf.Page(page3))
    # A page with no font to embed keeps its content bytes.
    plain = b"0 0 1 rg 72 72 200 200 re f\n"
    page2 = pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 612, 792]),
        Resources=Dictionary(), Contents=pdf.make_stream(plain)))
    pdf.pages.append(pikepdf.Page(page2))
    pdf.save(path)
    return plain


def gray(path, page):
    out = os.path.join(WORK, "r")
    run("pdftoppm", "-r", "60", "-gray", "-f", str(page), "-l", str(page), path, out)
    files = sorted(f for f in os.listdir(WORK) if f.startswith("r-"))
    img = np.asarray(Image.open(os.path.join(WORK, files[-1])), float)
    for f in files:
        os.remove(os.path.join(WORK, f))
    return img


def test_embed():
    src = os.path.join(WORK, "fonts.pdf")
    out = os.path.join(WORK, "fonts-out.pdf")
    tmp = os.path.join(WORK, "tmp")
    os.mkdir(tmp)
    plain = font_fixture(src)
    r = run(HUL, "embed-fonts", src, out, "--temp=" + tmp)
    check(r.returncode == 0, "embed-fonts runs: " + r.stderr)
    check(os.listdir(tmp) == [], "temporary folder empty: %s" % os.listdir(tmp))
    check(run("qpdf", "--check", out).returncode == 0, "qpdf --check of embed-fonts")
    rows = run("pdffonts", out).stdout.splitlines()[2:]
    embedded = [r for r in rows if "CID TrueType" in r and "Identity-H" in r and " yes yes yes " in r]
    check(len(embedded) == 4, "four substitutes embedded: %s" % rows)
    vertical = [r for r in rows if "CID TrueType" in r and "Identity-V" in r and " yes yes yes " in r]
    check(len(vertical) == 1, "the vertical font's substitute is vertical: %s" % rows)
    check(run("pdftotext", out, "-").stdout == run("pdftotext", src, "-").stdout, "pdftotext gives the source's text")
    with pikepdf.open(out) as pdf:
        fonts = pdf.pages[0].Resources.Font
        for key in ("/F1-RZ-0", "/F4-RZ-0"):
            check(key in fonts, key + " in the page's fonts")
            if key not in fonts:
                continue
            data = fonts[key].DescendantFonts[0].FontDescriptor.FontFile2.read_bytes()
            font = TTFont(io.BytesIO(data))
            check(font["maxp"].numGlyphs >= 6, key + " subset holds the glyphs used")
        check(pdf.pages[2].Contents.read_bytes() == plain, "a page without fonts keeps its content")
    for page in (1, 2):
        diff = np.abs(gray(src, page) - gray(out, page)).mean()
        print("page %d differs by %.3f" % (page, diff))
        check(diff < 3.0, "page %d renders as the source (%.2f)" % (page, diff))


def test_cairo():
    """cairo's PDFs with their font programs taken out: the substitutes draw
    as the programs did."""
    import cairo
    full = os.path.join(WORK, "cairo-full.pdf")
    src = os.path.join(WORK, "cairo.pdf")
    out = os.path.join(WORK, "cairo-out.pdf")
    surface = cairo.PDFSurface(full, 300, 200)
    ctx = cairo.Context(surface)
    ctx.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(18)
    ctx.move_to(20, 50)
    ctx.show_text("Hello Wörld, ça va?")
    ctx.select_font_face("Liberation Serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.move_to(20, 100)
    ctx.show_text("Serif bold text")
    surface.finish()
    with pikepdf.open(full) as pdf:
        for obj in pdf.objects:
            if isinstance(obj, pikepdf.Dictionary) and obj.get("/Type") == "/FontDescriptor":
                for key in ("/FontFile", "/FontFile2", "/FontFile3"):
                    if key in obj:
                        del obj[key]
        pdf.save(src)
    r = run(HUL, "embed-fonts", src, out)
    check(r.returncode == 0, "embed-fonts of the cairo file: " + r.stderr)
    check(run("qpdf", "--check", out).returncode == 0, "qpdf --check of the cairo file")
    rows = run("pdffonts", out).stdout.splitlines()[2:]
    names = sorted(r.split()[0].split("+")[-1] for r in rows if " yes yes yes " in r)
    check(names == ["LiberationSans", "LiberationSerif-Bold"], "substitutes of the same faces: %s" % names)
    check(run("pdftotext", out, "-").stdout == run("pdftotext", full, "-").stdout, "cairo text kept")
    diff = np.abs(gray(full, 1) - gray(out, 1)).mean()
    check(diff < 1.0, "cairo page drawn as with its own programs (%.2f)" % diff)
    # The programs as mutool takes them out open with fontTools and hold the glyphs used.
    folder = os.path.join(WORK, "extract")
    os.mkdir(folder)
    subprocess.run(["mutool", "extract", "-a", out], cwd=folder, capture_output=True)
    fonts = [f for f in os.listdir(folder) if f.endswith(".ttf")]
    check(len(fonts) == 2, "mutool extracts two programs: %s" % os.listdir(folder))
    for name in fonts:
        font = TTFont(os.path.join(folder, name))
        check(font["maxp"].numGlyphs >= 3 + len(set("Serif bold text")), name + " holds the glyphs used")
        check("glyf" in font, name + " is a TrueType program")


def image_fixture(path):
    pdf = Pdf.new()
    w, h = 64, 48
    rgb = b"".join(bytes([x * 4 % 256, y * 5 % 256, (x * 2 + y) % 256]) for y in range(h) for x in range(w))
    img = pdf.make_stream(zlib.compress(rgb), Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                          ColorSpace=Name.DeviceRGB, BitsPerComponent=8, Filter=Name.FlateDecode)
    gimg = pdf.make_stream(bytes((x * 4) % 256 for y in range(h) for x in range(w)), Type=Name.XObject,
                           Subtype=Name.Image, Width=w, Height=h, ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    for i in range(2):
        xo = Dictionary(Im0=img)
        if i == 1:
            xo["/ImageWithALongName"] = gimg
        c = b"q 200 0 0 150 50 500 cm /Im0 Do Q" + (b" q 200 0 0 150 300 500 cm /ImageWithALongName Do Q" if i else b"")
        page = pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 612, 792]),
                                            Resources=Dictionary(XObject=xo), Contents=pdf.make_stream(c)))
        pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)


def masked_fixture(path):
    """Images with SMask, Mask, Decode [1 0], a 1-bit image and a stencil."""
    pdf = Pdf.new()
    w, h = 48, 32
    rgb = b"".join(bytes([x * 5 % 256, 255 - y * 7 % 256, 90]) for y in range(h) for x in range(w))
    alpha = bytes(255 if (x // 8 + y // 8) % 2 else 60 for y in range(h) for x in range(w))
    smask = pdf.make_stream(alpha, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                            ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    rows = (w + 7) // 8
    stencil_bits = b"".join(bytes([0xF0 if y < h // 2 else 0x0F] * rows) for y in range(h))
    mask = pdf.make_stream(stencil_bits, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                           ImageMask=True, BitsPerComponent=1)
    xo = Dictionary(
        Soft=pdf.make_stream(rgb, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                             ColorSpace=Name.DeviceRGB, BitsPerComponent=8, SMask=smask),
        Masked=pdf.make_stream(rgb, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                               ColorSpace=Name.DeviceRGB, BitsPerComponent=8, Mask=mask),
        Inverted=pdf.make_stream(bytes(x * 5 % 256 for y in range(h) for x in range(w)), Type=Name.XObject,
                                 Subtype=Name.Image, Width=w, Height=h, ColorSpace=Name.DeviceGray,
                                 BitsPerComponent=8, Decode=Array([1, 0])),
        Bits=pdf.make_stream(stencil_bits, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                             ColorSpace=Name.DeviceGray, BitsPerComponent=1),
        BitsInverted=pdf.make_stream(stencil_bits, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                                     ColorSpace=Name.DeviceGray, BitsPerComponent=1, Decode=Array([1, 0])),
        Stencil=pdf.make_stream(stencil_bits, Type=Name.XObject, Subtype=Name.Image, Width=w, Height=h,
                                ImageMask=True, BitsPerComponent=1))
    c = (b"0.2 0.4 0.9 rg 0 0 612 792 re f 1 0 0 rg "
         b"q 150 0 0 100 40 600 cm /Soft Do Q q 150 0 0 100 220 600 cm /Masked Do Q "
         b"q 150 0 0 100 400 600 cm /Inverted Do Q q 150 0 0 100 40 450 cm /Bits Do Q "
         b"q 150 0 0 100 220 450 cm /BitsInverted Do Q q 150 0 0 100 400 450 cm /Stencil Do Q")
    page = pdf.make_indirect(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 612, 792]),
                                        Resources=Dictionary(XObject=xo), Contents=pdf.make_stream(c)))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path)


def probe_render(path):
    png = os.path.join(WORK, "probe.png")
    r = run(PROBE, "render", path, "1", "-r", "36", "-o", png)
    if r.returncode != 0:
        return None
    img = np.asarray(Image.open(png).convert("RGB"), float)
    os.remove(png)
    return img


def test_recode_masks():
    if PROBE is None:
        return
    src = os.path.join(WORK, "masked.pdf")
    out = os.path.join(WORK, "masked-out.pdf")
    masked_fixture(src)
    r = run(HUL, "recode", src, out, "--color", "12", "--gray", "12", "--bilevel", "15")
    check(r.returncode == 0, "recode of masked images runs: " + r.stderr)
    a, b = probe_render(src), probe_render(out)
    check(a is not None and b is not None and a.shape == b.shape, "pdfprobe renders both")
    if a is not None and b is not None and a.shape == b.shape:
        # Each image's cell on its own: a lost mask or polarity shows there.
        for name, (x0, y0) in {"Soft": (40, 600), "Masked": (220, 600), "Inverted": (400, 600),
                               "Bits": (40, 450), "BitsInverted": (220, 450), "Stencil": (400, 450)}.items():
            top = int((792 - y0 - 100) / 2)
            left = int(x0 / 2)
            cell = (slice(top + 2, top + 48), slice(left + 2, left + 73))
            diff = np.abs(a[cell] - b[cell]).mean()
            print("%s differs by %.2f" % (name, diff))
            check(diff < 12.0, "%s drawn as in the source (%.2f)" % (name, diff))


def test_recode():
    src = os.path.join(WORK, "img.pdf")
    out = os.path.join(WORK, "img-out.pdf")
    image_fixture(src)
    r = run(HUL, "recode", src, out, "--color", "12", "--gray", "13", "--bilevel", "15")
    check(r.returncode == 0, "recode runs: " + r.stderr)
    check(run("qpdf", "--check", out).returncode in (0, 3), "qpdf --check of recode")
    lists = [run("pdfimages", "-list", p).stdout.splitlines()[2:] for p in (src, out)]
    check(len(lists[0]) == len(lists[1]) == 3, "same images per page")
    ids = [row.split()[10] for row in lists[1]]
    check(ids[0] == ids[1], "the shared image is written once")
    with pikepdf.open(out) as pdf:
        streams = [o for o in pdf.objects if isinstance(o, pikepdf.Stream) and o.get("/Filter") == Name("/DjVuDecode")]
        check(len(streams) == 2, "two DjVu streams (%d)" % len(streams))
        for n, s in enumerate(streams):
            raw = os.path.join(WORK, "s%d.djvu" % n)
            with open(raw, "wb") as f:
                f.write(s.read_raw_bytes())
            check(run("djvudump", raw).returncode == 0, "djvudump reads the stream")
            ppm = raw + ".pnm"
            check(run("ddjvu", "-format=pnm", raw, ppm).returncode == 0 and os.path.getsize(ppm) > 0,
                  "ddjvu decodes the stream")
    r = run(HUL, "recode", src, out, "--color", "x")
    check(r.returncode == 2, "a wrong option is refused")


try:
    test_embed()
    test_cairo()
    test_recode()
    test_recode_masks()
finally:
    shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if FAILS else 0)
