// A font's program: loading, the glyph of each code, and glyph rendering.
#include <algorithm>
#include <cmath>
#include <new>

#include "fonts/FontProgram.h"
#include "fonts/GlyphImages.h"
#include "hul/PdfFont.h"

namespace {

// TrueType cmaps: (3,1) Windows Unicode, (3,0) Windows symbol, (1,0) Mac Roman.
constexpr int kWindows = 3, kMac = 1;

// The first cmap present, in the order (3,0), (1,0), (3,1), decides alone. A (3,0) cmap that lacks
// the code gives 0 even when the font also has a Mac one.
uint32_t SymbolicTrueTypeGlyph(const CPdfFontProgram& program, uint8_t code)
{
    if (program.HasCmap(kWindows, 0)) {
        // Symbol cmaps may hold the codes in a private-use page. Code 0x41 is tried as 0x41,
        // 0xF041, 0xF141 and 0xF241, and the first nonzero glyph wins.
        for (uint32_t page : {0u, 0xF000u, 0xF100u, 0xF200u})
            if (uint32_t glyph = program.CmapGlyph(kWindows, 0, page + code))
                return glyph;
        return 0;
    }
    if (program.HasCmap(kMac, 0))
        return program.CmapGlyph(kMac, 0, code);
    if (program.HasCmap(kWindows, 1))
        return program.CmapGlyph(kWindows, 1, code);
    return 0;
}

// Goes from the name to a character and through a cmap, then falls back to the program's own glyph
// names. 0 means not found, so LoadGlyphIds can go on to the code itself.
uint32_t NamedTrueTypeGlyph(const CPdfFontProgram& program, const std::string& name)
{
    if (name.empty())
        return 0;
    if (program.HasCmap(kWindows, 1)) {
        char32_t unicode[kPdfMaxUnicodePerCode];
        // A cmap takes one character, so a name that stands for several skips this lookup and is
        // left to the glyph names below.
        if (GetGlyphNameTables()->UnicodeOf(name, unicode) == 1)
            if (uint32_t glyph = program.CmapGlyph(kWindows, 1, unicode[0]))
                return glyph;
    } else if (program.HasCmap(kMac, 0)) {
        // The Mac cmap is asked only when there is no (3,1) one. A name outside Mac Roman has no
        // code there and comes back negative.
        int mac = GetGlyphNameTables()->CodeOf(PDFENC_MACROMAN, name);
        if (mac >= 0)
            if (uint32_t glyph = program.CmapGlyph(kMac, 0, static_cast<uint32_t>(mac)))
                return glyph;
    }
    return program.GlyphOfName(name.c_str());
}

// The glyph rendered by the program; false when nothing shows.
bool RenderProgramGlyph(const CPdfFontProgram* program, int32_t glyphId, const double matrix[6], bool mono,
                        PdfRasterGlyph* raster)
{
    // Render succeeds for a blank glyph such as a space, with a bitmap of no size. The size test
    // turns that into false, so callers make no empty image.
    return program && glyphId >= 0 && program->Render(static_cast<uint32_t>(glyphId), matrix, mono, raster) &&
           raster->width > 0 && raster->height > 0;
}

}  // namespace

void CPDFFont::LoadProgram()
{
    if (m_fontFile.GetType() != PDFOBJ_STREAM)
        return;
    // Fonts drawing from one stream share its program.
    CPdfFontProgramStore* store = !m_keepData && m_fontFile.IsIndirect() ? m_programStore : nullptr;
    // With m_keepData set the store is null on purpose: a shared program returns here, before
    // m_programData would be filled.
    if (store)
        if ((m_program = store->Find(m_fontFile)))
            return;
    // Read straight into the program's bytes, sized by the lengths a Type 1
    // or TrueType program's dictionary gives (a hint: the bytes decide).
    const CHULObjectHandle dict = m_fontFile.GetStreamDict();
    size_t hint = 0;
    for (const char* key : {"Length1", "Length2", "Length3"}) {
        const CHULObjectHandle length = dict.DictGetResolvedByName(key);
        if (length.GetType() == PDFOBJ_INTEGER && length.GetInteger() > 0)
            hint += static_cast<size_t>(length.GetInteger());
    }
    std::vector<uint8_t> bytes = PdfReadStreamBytes(m_fontFile, kPdfFontProgramReadLimit, hint);
    if (bytes.empty())
        return;
    // This copy has to come before Open, which takes the bytes over.
    if (m_keepData)
        m_programData = bytes;
    m_program = CPdfFontProgram::Open(std::move(bytes));
    // A program that failed to open is not kept, so the next font over the same stream tries
    // again.
    if (store && m_program)
        store->Keep(m_fontFile, m_program);
}

// Fills the table behind GetGlyphId for one-byte codes. -1 stays when there is no program; 0 means
// the program has no glyph for that code.
void CPDFFont::LoadGlyphIds()
{
    m_glyphIds.fill(-1);
    if (!m_program)
        return;
    const CPdfFontProgram& program = *m_program;
    const bool trueType = program.Format() == PdfProgramFormat::TrueType;
    // A symbolic font with an Encoding entry still goes by names first; without one its codes go
    // straight to the cmap.
    const bool symbolic = (m_flags & PDFFONTFLAG_SYMBOLIC) && !m_dict.DictHasKey(PdfNames::Encoding);
    const bool anyCmap = program.HasCmap(kWindows, 1) || program.HasCmap(kWindows, 0) || program.HasCmap(kMac, 0);
    for (int code = 0; code < 256; ++code) {
        const std::string& name = m_glyphNames[static_cast<size_t>(code)];
        uint32_t glyph = 0;
        if (trueType) {
            if (!symbolic)
                glyph = NamedTrueTypeGlyph(program, name);
            if (glyph == 0)
                glyph = SymbolicTrueTypeGlyph(program, static_cast<uint8_t>(code));
            // With none of the three cmaps the code itself is the glyph index: code 65 takes glyph
            // 65 if the font has more than 65 glyphs.
            if (glyph == 0 && !anyCmap && code < program.GlyphCount())
                glyph = static_cast<uint32_t>(code);
        } else {
            // Type 1 and CFF programs are looked up by the encoding's name first, and only then by
            // the encoding built into the program.
            glyph = program.GlyphOfName(name.c_str());
            if (glyph == 0)
                glyph = program.BuiltinGlyph(static_cast<uint8_t>(code));
        }
        m_glyphIds[static_cast<size_t>(code)] = static_cast<int32_t>(glyph);
        // Codes the encoding leaves unnamed take the program's own glyph name.
        if (name.empty() && glyph != 0) {
            // NameOfGlyph gives an empty string when the program has no names, which leaves the
            // code unnamed as before.
            std::string own = program.NameOfGlyph(glyph);
            if (own != ".notdef")
                m_glyphNames[static_cast<size_t>(code)] = own;
        }
    }
}

int32_t CPDFFont::GetGlyphId(uint8_t code) const
{
    // A font with a CMap has codes that are not single bytes, so the table does not apply to it.
    return m_cmap ? -1 : m_glyphIds[code];
}

CHULObjectHandle CPDFFont::GetFontFileRef() const
{
    CHULObjectHandle ref;
    if (m_fontFileObjNum >= 0)
        ref.InitRef(m_fontFileObjNum, m_fontFileGenNum);
    return ref;
}

bool CPDFFont::GetGlyphPath(int32_t glyphId, const double matrix[6], IZemRenderPath* path) const
{
    return m_program && glyphId >= 0 && m_program->Outline(static_cast<uint32_t>(glyphId), matrix, path);
}

PdfGlyphImage* CPDFFont::RenderGlyph(int32_t glyphId, const double matrix[6]) const
{
    PdfRasterGlyph raster;
    if (!RenderProgramGlyph(m_program.get(), glyphId, matrix, false, &raster))
        return nullptr;
    auto* image = new (std::nothrow) PdfGlyphImage;
    if (!image)
        return nullptr;
    image->left = raster.left;
    image->top = raster.top;
    image->coverage = std::move(raster.rows);
    // The mask points into the image's own coverage bytes. It is set after the move and stays
    // valid only while that vector is not resized.
    image->mask = {0, raster.width, raster.height, raster.pitch, image->coverage.data()};
    return image;
}

PdfGlyphBitmap* CPDFFont::RenderGlyphBitmap(int32_t glyphId, const double matrix[6]) const
{
    PdfRasterGlyph raster;
    if (!RenderProgramGlyph(m_program.get(), glyphId, matrix, true, &raster))
        return nullptr;
    auto* bitmap = new (std::nothrow) PdfGlyphBitmap;
    if (!bitmap)
        return nullptr;
    // Rows of a device-independent bitmap are padded to 32 bits. A width of 33 pixels needs 5
    // bytes of data and takes 8 in the bitmap.
    const size_t rowBytes = (static_cast<size_t>(raster.width) + 31) / 32 * 4;
    const size_t used = (static_cast<size_t>(raster.width) + 7) / 8;
    bitmap->bits.assign(rowBytes * static_cast<size_t>(raster.height), 0);
    // The source pitch and the padded row length may differ, so rows are copied one at a time; the
    // padding keeps the zeros from assign.
    for (int32_t row = 0; row < raster.height; ++row)
        std::copy_n(raster.rows.data() + size_t(row) * size_t(raster.pitch), used,
                    bitmap->bits.data() + size_t(row) * rowBytes);
    GdiBitmapInfoHeader& h = bitmap->header;
    h.size = sizeof(GdiBitmapInfoHeader);
    h.width = raster.width;
    // A negative height marks the bitmap as top-down, which is the row order of the raster copied
    // above.
    h.height = -raster.height;
    h.planes = 1;
    h.bitCount = 1;
    h.sizeImage = static_cast<uint32_t>(bitmap->bits.size());
    h.colorsUsed = 2;
    bitmap->left = raster.left;
    bitmap->top = raster.top;
    return bitmap;
}

// Works out the box of a code on first use and remembers it: state 0 is not asked yet, 1 has a
// box, 2 has none. A failure is therefore not computed again.
bool CPDFFont::MakeCodeBox(uint8_t code, double box[4]) const
{
    if (!m_decoded || m_type == PDFFONT_TYPE3)
        return false;
    if (!m_codeBoxes)
        m_codeBoxes = std::make_unique<std::array<CodeBox, 256>>();
    CodeBox& kept = (*m_codeBoxes)[code];
    if (kept.state == 0) {
        std::fill_n(kept.box, 4, 1.0);
        kept.state = PdfGetGlyphBox(this, (*m_decoded)[code], nullptr, kept.box) ? 1 : 2;
    }
    if (kept.state != 1)
        return false;
    std::copy_n(kept.box, 4, box);
    return true;
}

// Gives left, bottom, right, top, with the metrics fallback divided by 1000 to get em fractions.
// The box is written only on success.
bool PdfGetGlyphBox(const CPDFFont* font, const PdfDecodedChar& glyph, CPdfFontEmbedRegistry* registry,
                    double box[4])
{
    (void)registry;
    if (!font || !box)
        return false;
    double found[4];
    if (font->GetType() == PDFFONT_TYPE3) {
        found[0] = 0;
        found[2] = glyph.advance;
        font->GetType3Extents(&found[1], &found[3]);
    } else if (const CPdfFontProgram* program = font->GetProgram();
               program && glyph.glyphId > 0 && program->Box(static_cast<uint32_t>(glyph.glyphId), found)) {
    } else {
        // Without a program box, and also for glyph 0, the box runs from the origin to the
        // advance, and from descent to ascent.
        found[0] = 0;
        found[2] = glyph.advance;
        found[1] = font->GetDescent() / 1000;
        found[3] = font->GetAscent() / 1000;
    }
    for (double v : found)
        if (!std::isfinite(v))
            return false;
    // Only a box that is a single point is refused. A zero advance with descent -0.2 and ascent
    // 0.8 still passes as a vertical line.
    if (found[0] == found[2] && found[1] == found[3])
        return false;
    for (int i = 0; i < 4; ++i)
        box[i] = found[i];
    return true;
}
