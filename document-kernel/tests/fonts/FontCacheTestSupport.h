/*
 * Gives the font tests readings that do not pass through the cache under test. ReadReference runs
 * a Python script and parses its output, and RenderWithFreeType draws a glyph with a FreeType
 * library opened for that one call. ImagePixels packs a cache image into the same gapless row
 * order as ReferenceImage::pixels, so the two vectors compare directly. RecordingSink takes the
 * place of a drawing target and keeps the walked points with their bounds. The header uses
 * ::testing without including gtest itself, so a test includes gtest first.
 */
#pragma once
// What the font cache tests share: the process's font manager, paths of the
// installed test fonts, FreeType's own renders and fontTools' readings.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fonts/FontCache.h"
#include "fonts/FontManager.h"

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
inline const char* kUming = "/usr/share/fonts/truetype/arphic/uming.ttc";

// The font manager of the whole test program, made once.
class FontManagerEnvironment : public ::testing::Environment {
public:
    // The folder named here is not expected to exist; creation must still answer 0.
    void SetUp() override { ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0); }
    void TearDown() override { DestroyZemFontManager(); }
};

// One character as fontTools reads it (font_reference.py).
struct ReferenceChar {
    int glyph = 0;
    double advance = 0;
    int vertical = -1;
};

// The path goes to the shell unquoted, so it must hold no spaces or shell characters. On failure
// the map is empty or lacks codes, which a caller's at() turns into an exception.
inline std::map<uint32_t, ReferenceChar> ReadReference(const char* font, int face, double size,
                                                       const std::vector<uint32_t>& codes)
{
    std::string command = std::string("/usr/bin/python3 ") + DRAVO_TEST_DATA "/font_reference.py " + font + " " +
                          std::to_string(face) + " " + std::to_string(size);
    for (uint32_t code : codes)
        command += " " + std::to_string(code);
    std::map<uint32_t, ReferenceChar> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        unsigned code = 0;
        ReferenceChar ref;
        // A line counts only when all four fields parse, so other script output is skipped.
        if (std::sscanf(line, "CHAR %u %d %lf %d", &code, &ref.glyph, &ref.advance, &ref.vertical) == 4)
            out[code] = ref;
    }
    pclose(pipe);
    return out;
}

// FreeType's own unhinted coverage render of a character.
struct ReferenceImage {
    int width = 0, rows = 0, left = 0, top = 0;
    std::vector<uint8_t> pixels;  // rows x width
    bool ok = false;
};

// With byGlyph set, code is a glyph index and the face's character map is not consulted. Any
// failure leaves ok false, and both handles are still released, the face before its library.
inline ReferenceImage RenderWithFreeType(const char* path, int face, uint32_t code, unsigned pixels,
                                         FT_Int32 extraFlags = 0, bool byGlyph = false)
{
    ReferenceImage out;
    FT_Library library = nullptr;
    FT_Face ftFace = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return out;
    if (FT_New_Face(library, path, face, &ftFace) == 0 && FT_Set_Pixel_Sizes(ftFace, pixels, pixels) == 0) {
        // Without hinting or embedded bitmaps, the pixels come from the scaled outline alone.
        const FT_Int32 flags = FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | extraFlags;
        const FT_Error loaded = byGlyph ? FT_Load_Glyph(ftFace, code, flags) : FT_Load_Char(ftFace, code, flags);
        if (loaded == 0 && FT_Render_Glyph(ftFace->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = ftFace->glyph->bitmap;
            out.width = int(bitmap.width);
            out.rows = int(bitmap.rows);
            out.left = ftFace->glyph->bitmap_left;
            out.top = ftFace->glyph->bitmap_top;
            // Rows start pitch bytes apart, not width: with width 5 and pitch 8, row 1 starts at
            // byte 8 but lands at pixels[5].
            for (int y = 0; y < out.rows; ++y)
                for (int x = 0; x < out.width; ++x)
                    out.pixels.push_back(bitmap.buffer[y * bitmap.pitch + x]);
            out.ok = true;
        }
    }
    if (ftFace)
        FT_Done_Face(ftFace);
    FT_Done_FreeType(library);
    return out;
}

inline std::vector<uint8_t> ImagePixels(const ZemGlyphImage& image)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.width; ++x)
            pixels.push_back(image.buffer[y * image.pitch + x]);
    return pixels;
}

// Records what an outline walk hands the sink.
class RecordingSink : public IZemPathSink {
public:
    struct Step {
        char verb;
        double x, y;
    };
    // Bypasses Add, since the placeholder 0,0 would pull the bounds to the origin.
    void CloseFigure() override { steps.push_back({'Z', 0, 0}); }
    void MoveTo(double x, double y) override { Add('M', x, y); }
    void LineTo(double x, double y) override { Add('L', x, y); }
    // Control points are dropped, so the bounds cover end points only and a curve may bulge beyond
    // them.
    void QuadraticTo(double, double, double x, double y) override { Add('Q', x, y); }
    void CubicTo(double, double, double, double, double x, double y) override { Add('C', x, y); }

    std::vector<Step> steps;
    // Inverted start values let the first point set both ends; with no points, minX stays above
    // maxX.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;

private:
    void Add(char verb, double x, double y)
    {
        steps.push_back({verb, x, y});
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};
