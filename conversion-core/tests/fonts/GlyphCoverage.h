/*
 * Rasterises single glyphs and compares the results pixel by pixel. RenderGlyph copies the bitmap
 * out of FreeType's glyph slot, which the next load overwrites, so a coverage can outlive its
 * face. CoverageDifference reads two coverages through At in coordinates relative to the glyph
 * origin, with y upwards.
 */
#pragma once
// Glyphs drawn by FreeType for the font tests: a face over bytes it keeps,
// a glyph's coverage at 100 px/em without hinting, and the pixels where two
// coverages differ.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

class GlyphFace
{
public:
    explicit GlyphFace(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        // If either call fails, m_face is null, so check get() before using the face.
        if (FT_Init_FreeType(&m_library) == 0 &&
            FT_New_Memory_Face(m_library, m_bytes.data(), FT_Long(m_bytes.size()), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~GlyphFace()
    {
        // The face goes first, because FT_Done_FreeType also frees the faces of its library.
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;
    FT_Face operator->() const { return m_face; }
    FT_Face get() const { return m_face; }

private:
    // FreeType reads these bytes in place, so they must not change while the face is open.
    std::vector<uint8_t> m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

struct GlyphCoverage {
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> gray;  // rows x width, 0 .. 255
    int At(int x, int y) const
    {
        // Rows run downwards from top: with top 70, y = 69 is row 0 and y = 0 is row 69. Outside
        // the bitmap coverage is 0.
        int col = x - left, row = top - 1 - y;
        return col >= 0 && col < width && row >= 0 && row < rows ? gray[size_t(row * width + col)] : 0;
    }
};

inline GlyphCoverage RenderGlyph(FT_Face face, FT_UInt index)
{
    GlyphCoverage out;
    FT_Set_Pixel_Sizes(face, 0, 100);
    // A failed load gives the same empty coverage as a blank glyph.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0)
        return out;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.width = int(bitmap.width);
    out.rows = int(bitmap.rows);
    out.gray.resize(size_t(out.width) * size_t(out.rows));
    // Source rows are pitch bytes apart, which can exceed the width; the copy is packed.
    for (int row = 0; row < out.rows; ++row)
        for (int col = 0; col < out.width; ++col)
            out.gray[size_t(row * out.width + col)] = bitmap.buffer[row * bitmap.pitch + col];
    return out;
}

// Pixels whose coverage differs by more than a quarter, and pixels at
// least half covered in a.
inline std::pair<int, int> CoverageDifference(const GlyphCoverage& a, const GlyphCoverage& b)
{
    // The box encloses both bitmaps, so ink found in only one still counts.
    int x0 = std::min(a.left, b.left), x1 = std::max(a.left + a.width, b.left + b.width);
    int y0 = std::min(a.top - a.rows, b.top - b.rows), y1 = std::max(a.top, b.top);
    int differing = 0, covered = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            differing += std::abs(a.At(x, y) - b.At(x, y)) > 64;
            covered += a.At(x, y) >= 128;
        }
    return {differing, covered};
}
