// Books the conversion core makes from UTF-8 and GBK texts: every Font they
// embed loads from its embedded font cluster into the document's font cache,
// maps the characters of the text, and draws them as the installed face the
// subset came from draws them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "CoreTextBooks.h"
#include "ImageCompare.h"
#include "render/RenderDevice.h"
#include "base/FloatMatrix.h"
#include "base/RWLock.h"
#include "fonts/FontCache.h"
#include "fonts/FontManager.h"
#include "fonts/FontResources.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/Resources.h"
#include "platform/BmpFile.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirIds.h"
#include "zem/QuirPage.h"
#include "zem/QuirTypes.h"

namespace {

// Mixes Chinese, full-width punctuation, Latin letters and digits, so that the books need glyphs
// of several kinds. A changed text has to keep U+6708, which ExpectTextBitmaps looks up by its
// code.
const std::u16string kSample =
    u"\u7B2C\u4E00\u7AE0 \u6625\u5929\n"
    u"\u5E8A\u524D\u660E\u6708\u5149\uFF0C\u7591\u662F\u5730\u4E0A\u971C\u3002"
    u"Moonlight before the bed, 2024.\n"
    u"\u4E3E\u5934\u671B\u660E\u6708\uFF0C\u4F4E\u5934\u601D\u6545\u4E61\u3002\n";

// The checks hang on ExpectFontsDraw. It opens a finished book, compares each font's glyphs with
// the installed face, and then hands the fonts to ExpectTextBitmaps and ExpectStandAloneFontFile.
// The book maker `s_core` and the output folder come from the base class.
class EmbeddedFontBookTest : public CoreTextBookTest {
protected:
    // A book of subset A: every font embedded.
    std::string MakeBook(const std::string& name, const std::string& bytes)
    {
        return MakeCoreTextBook(s_core, folder, name, bytes, 2);
    }

    // Reads the family name out of the embedded font program itself with FreeType. Any failure
    // gives an empty string, which the caller asserts against.
    static std::u16string SubsetFamily(const CQuirFont* font)
    {
        // Declared ahead of the FreeType face because FT_New_Memory_Face does not copy the bytes:
        // `face` has to outlive `ftFace`.
        ZemEmbeddedFace face;
        std::u16string family;
        FT_Library library = nullptr;
        FT_Face ftFace = nullptr;
        // The library is initialised only after the face has loaded, so this early return leaves
        // nothing to free.
        if (LoadEmbeddedFace(font, face) != 0 || FT_Init_FreeType(&library) != 0)
            return family;
        if (FT_New_Memory_Face(library, face.data, FT_Long(face.size), 0, &ftFace) == 0) {
            // FreeType may leave family_name null, and a name that does not convert becomes the
            // empty string as well.
            if (ftFace->family_name)
                family = platform::Utf8ToUtf16(ftFace->family_name).value_or(u"");
            FT_Done_Face(ftFace);
        }
        FT_Done_FreeType(library);
        return family;
    }

    // A character drawn black on white into the font's text bitmap: rows
    // bottom-up, padded to four bytes, each byte 255 - coverage; its codes
    // are the cluster entry's.
    static void ExpectTextBitmaps(CZemFontCache& cache, CQuirFont* font)
    {
        // A fatal assertion ends only this helper; the caller carries on with its next check.
        ASSERT_NE(font, nullptr);
        int32_t count = 0;
        // A null buffer asks for the number of codes only; the second call fills the buffer.
        ASSERT_EQ(font->GetCodeMap(nullptr, count), 0);
        ASSERT_GT(count, 0);
        // Four slots more than needed, preset to -1. The second call must write the true count
        // back: with 40 codes it is asked for 44 and has to answer 40.
        std::vector<int32_t> codes(size_t(count) + 4, -1);
        int32_t asked = count + 4;
        ASSERT_EQ(font->GetCodeMap(codes.data(), asked), 0);
        EXPECT_EQ(asked, count);
        const uint32_t code = 0x6708;  // in every sample
        ASSERT_NE(std::find(codes.begin(), codes.end(), int32_t(code)), codes.end());
        GdiBitmapInfoHeader* header = nullptr;
        uint8_t* pixels = nullptr;
        // A size of 0 is refused with 5.
        EXPECT_EQ(font->RenderTextBitmap(code, 0, 0xFF000000u, 0xFFFFFFFFu, true, &header, &pixels), 5);
        for (double size : {9.0, 24.0}) {
            ASSERT_EQ(font->RenderTextBitmapOnWhite(code, size, 0xFF000000u, true, &header, &pixels), 0);
            ZemFontRequest request;
            MakeFontRequest(request, font);
            request.size = size;
            ZemGlyphImage image;
            {
                // The exclusive lock spans selecting and rendering, because the selected font is
                // state of the shared cache. The braces end it before the pixels are compared and
                // before the next size calls into the font again.
                RWLockScope lock(cache.GetLock(), RWLockExclusive);
                ASSERT_EQ(cache.SelectFont(request), 0);
                ASSERT_EQ(cache.RenderChar(request, code, CFloatMatrix(), true, false, 0, &image, nullptr, nullptr), 0);
            }
            EXPECT_EQ(header->size, 40u);
            EXPECT_EQ(header->bitCount, 24);
            ASSERT_EQ(header->width, image.width);
            ASSERT_EQ(header->height, image.rows);
            // Rows of three bytes a pixel are rounded up to a multiple of four: a width of 5 gives
            // 15 bytes, (15 + 3) & ~3 = 16, while a width of 4 stays at 12.
            const int stride = (image.width * 3 + 3) & ~3;
            int wrong = 0;
            for (int y = 0; y < image.rows; ++y)
                for (int x = 0; x < image.width; ++x) {
                    // The bitmap is bottom-up and the glyph image top-down, so the rows are read
                    // in opposite order: with 10 rows, bitmap row 0 is compared with image row 9.
                    const uint8_t c = image.buffer[(image.rows - 1 - y) * image.pitch + x];
                    // Black on white is grey, so the three channels hold the same value: a
                    // coverage of 64 must give 191 in each. Mismatches are counted, so a bad glyph
                    // reports one failure and not one for each pixel.
                    for (int k = 0; k < 3; ++k)
                        wrong += pixels[y * stride + 3 * x + k] != 255 - c;
                }
            EXPECT_EQ(wrong, 0) << size;
            ReleaseGlyphImage(image);
            CQuirFont::FreeTextBitmap(header, pixels);
        }
    }

    // The outline of a glyph: its points and tags.
    static std::vector<long> GlyphOutline(FT_Face face, FT_UInt glyph)
    {
        std::vector<long> outline;
        // Unscaled and unhinted loading gives the points in font design units, so no pixel size
        // has to be set on the face. A glyph that does not load gives an empty vector.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return outline;
        const FT_Outline& o = face->glyph->outline;
        // Bit 0 of a tag tells a point on the curve from a control point; the other tag bits are
        // left out of the comparison.
        for (int i = 0; i < o.n_points; ++i)
            outline.insert(outline.end(), {o.points[i].x, o.points[i].y, long(o.tags[i] & 1)});
        // The advance goes last, so glyphs without any points, such as a space, are still compared
        // by their width.
        outline.push_back(face->glyph->metrics.horiAdvance);
        return outline;
    }

    // A cluster font's file handed out stand-alone: a "ttf" whose character
    // map takes each code of the entry to the outline the entry draws for it;
    // given back to the font, it becomes the font's own file item.
    static void ExpectStandAloneFontFile(CQuirFileContext* context, CQuirFont* font)
    {
        ASSERT_NE(font, nullptr);
        ZemEmbeddedFace face;
        ASSERT_EQ(LoadEmbeddedFace(font, face), 0);
        // The code map is what pairs a character with a glyph number in the entry; the comparison
        // below walks it.
        ASSERT_TRUE(face.hasCodeMap);
        QuirItemData file{};
        ASSERT_EQ(font->GetFontFileData(file), 0);
        EXPECT_EQ(std::u16string(file.format), u"ttf");
        ASSERT_GT(file.size, 0);
        FT_Library library = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        // Two views of one font: `entryFace` is addressed by the glyph numbers of the code map,
        // `fileFace` by character codes through its own character map.
        FT_Face entryFace = nullptr, fileFace = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, face.data, FT_Long(face.size), 0, &entryFace), 0);
        ASSERT_EQ(FT_New_Memory_Face(library, file.data, file.size, 0, &fileFace), 0);
        // Fails when the file has no Unicode character map, which a font used outside the book
        // needs.
        ASSERT_EQ(FT_Select_Charmap(fileFace, FT_ENCODING_UNICODE), 0);
        // Outlines are compared and not glyph numbers, so the stand-alone file is free to number
        // its glyphs differently.
        for (const auto& [code, glyph] : face.codeMap) {
            const FT_UInt mapped = FT_Get_Char_Index(fileFace, FT_ULong(code));
            // Glyph 0 is the missing glyph, so a code mapped to it counts as unmapped.
            ASSERT_NE(mapped, 0u) << code;
            EXPECT_EQ(GlyphOutline(fileFace, mapped), GlyphOutline(entryFace, FT_UInt(glyph))) << code;
        }
        // Both faces read from buffers they do not own, so they are closed while `face` and `file`
        // still hold their bytes, and before the library they belong to.
        FT_Done_Face(fileFace);
        FT_Done_Face(entryFace);
        FT_Done_FreeType(library);

        QuirItemData none{};
        // An item without data and a call without a file context are both refused with 5, before
        // the valid call changes the font.
        EXPECT_EQ(font->SetFontFileData(none, context), 5);
        EXPECT_EQ(font->SetFontFileData(file, nullptr), 5);
        ASSERT_EQ(font->SetFontFileData(file, context), 0);
        EXPECT_TRUE(font->EmbeddedFont->Modified);
        // The item is named after the font's ID: a font with ID 7 must end in a path containing
        // "/Res/Font_7.ttf".
        const std::u16string path = font->EmbeddedFont->FontFile.GetText();
        EXPECT_NE(path.find(u"/Res/Font_" + platform::Utf8ToUtf16(std::to_string(font->ID)).value() + u".ttf"),
                  std::u16string::npos);
        // The font must now hand out exactly the bytes it was given, not a file built anew from
        // the cluster entry.
        QuirItemData again{};
        ASSERT_EQ(font->GetFontFileData(again), 0);
        ASSERT_EQ(again.size, file.size);
        EXPECT_EQ(0, std::memcmp(again.data, file.data, size_t(file.size)));
        CQuirFont::FreeFontFileData(again);
        // The caller still owns `file` after SetFontFileData and frees it here; freeing also
        // resets the pointer and the size.
        CQuirFont::FreeFontFileData(file);
        EXPECT_EQ(file.data, nullptr);
        EXPECT_EQ(file.size, 0);
    }

    // Opens the book and checks every Font of its document's resources.
    void ExpectFontsDraw(const std::string& book)
    {
        // The folder given here does not exist, so the book has to open and draw without
        // installation data.
        CQuirFile file(u"/nonexistent", nullptr);
        const std::u16string path = platform::Utf8ToUtf16(book).value();
        ASSERT_EQ(file.Open(path.c_str(), 0), 0);
        IQuirDocument* view = nullptr;
        ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
        auto* document = static_cast<CQuirDocument*>(view);
        CQuirFileContext* context = document->GetFileContext();
        CZemFontCache* cache = context->GetFontCache();
        ASSERT_NE(cache, nullptr);
        CQuirResourceContainer* resources = document->GetResourceContainer();
        ASSERT_NE(resources, nullptr);
        ZemFontRequest* requests = nullptr;
        int32_t count = 0;
        ASSERT_EQ(resources->GetFontRequests(&requests, &count), 0);
        // GetFontRequests hands over an array that the caller must delete; the owner frees it even
        // when an assertion returns early.
        std::unique_ptr<ZemFontRequest[]> owned(requests);
        ASSERT_GT(count, 0);
        std::set<char16_t> wanted;
        // Space and line breaks are left out because they leave no ink to compare. The set also
        // drops repeated characters.
        for (char16_t c : kSample)
            if (c > u' ')
                wanted.insert(c);
        // Gathers the characters over all fonts of the book, since a single font need not hold the
        // whole text.
        std::set<char16_t> drawn;
        for (int32_t i = 0; i < count; ++i) {
            auto* font =
                static_cast<CQuirFont*>(LookupResource(resources, QUIR_RES_FONT, requests[i].fontId));
            ASSERT_NE(font, nullptr);
            ASSERT_TRUE(font->EmbeddedFont);
            ASSERT_NE(font->EmbeddedFont->FontFileEx.Cluster, nullptr);
            ZemFontRequest request;
            MakeFontRequest(request, font);
            request.size = 32;
            // Held for the rest of this turn, because the calls below depend on which font is
            // selected in the cache. It is released at the end of the turn, before
            // ExpectTextBitmaps takes the lock itself.
            RWLockScope lock(cache->GetLock(), RWLockExclusive);
            ASSERT_EQ(cache->SelectFont(request), 0);
            EXPECT_FALSE(cache->IsMissingFont(font->ID));
            ASSERT_EQ(cache->GetCurrentFontId(), font->ID);
            // The installed face the subset was made from, by the subset's family name.
            int32_t style = 0, systemId = 0;
            const std::u16string family = SubsetFamily(font);
            ASSERT_FALSE(family.empty());
            ASSERT_EQ(cache->FindSystemFont(family.c_str(), style, systemId), 0);
            ASSERT_FALSE(cache->IsMissingFont(systemId)) << platform::Utf16ToUtf8(family).value();
            // Same size as the embedded font's request, so that the two renderings can be compared
            // pixel by pixel.
            ZemFontRequest system;
            system.fontId = systemId;
            system.size = 32;
            for (char16_t c : wanted) {
                // Selected anew for each character, so that CharToGlyph asks the embedded font
                // even though the previous turn rendered with the system font.
                ASSERT_TRUE(cache->SelectFontById(font->ID));
                // This font does not hold the character. Another font of the book has to, or the
                // comparison of `drawn` with `wanted` after the loop fails.
                if (cache->CharToGlyph(c, false, nullptr) == 0)
                    continue;
                ZemGlyphImage image, expected;
                ASSERT_EQ(cache->RenderChar(request, c, CFloatMatrix(), true, false, 0, &image, nullptr, nullptr), 0);
                ASSERT_EQ(cache->RenderChar(system, c, CFloatMatrix(), true, false, 0, &expected, nullptr, nullptr),
                          0);
                EXPECT_GT(image.width, 0) << int(c);
                EXPECT_EQ(image.width, expected.width) << int(c);
                EXPECT_EQ(image.rows, expected.rows) << int(c);
                // Rows are compared only when the sizes agree, which keeps memcmp inside both
                // buffers; a difference in size has been reported already.
                if (image.width == expected.width && image.rows == expected.rows) {
                    // Goes row by row over `width` bytes, because the two images may have
                    // different pitches and the padding carries no meaning.
                    for (int y = 0; y < image.rows; ++y)
                        EXPECT_EQ(0, std::memcmp(image.buffer + y * image.pitch, expected.buffer + y * expected.pitch,
                                                 size_t(image.width)))
                            << int(c);
                }
                ReleaseGlyphImage(image);
                ReleaseGlyphImage(expected);
                drawn.insert(c);
            }
        }
        // `drawn` receives only members of `wanted`, so a difference means that no embedded font
        // has some character of the text.
        EXPECT_EQ(drawn, wanted);
        // Only the first font is checked this way, so that font has to hold U+6708.
        ExpectTextBitmaps(*cache, static_cast<CQuirFont*>(LookupResource(resources, QUIR_RES_FONT,
                                                                             requests[0].fontId)));
        // Comes last because it gives each font a new file and marks it as modified; the drawing
        // checks above have to see the cluster entries.
        for (int32_t i = 0; i < count; ++i)
            ExpectStandAloneFontFile(context, static_cast<CQuirFont*>(LookupResource(resources, QUIR_RES_FONT,
                                                                                     requests[i].fontId)));
        file.Close();
    }

};

TEST_F(EmbeddedFontBookTest, Utf8TextBooksDrawWithTheirEmbeddedFonts)
{
    // The three leading bytes are the UTF-8 byte order mark, which identifies the encoding of the
    // text.
    const std::string book = MakeBook("utf8", "\xEF\xBB\xBF" + platform::Utf16ToUtf8(kSample).value());
    ASSERT_FALSE(book.empty());
    ExpectFontsDraw(book);
}

TEST_F(EmbeddedFontBookTest, GbkTextBooksDrawWithTheirEmbeddedFonts)
{
    // No byte order mark here: the converter gets the bare bytes of the ANSI conversion.
    const std::string book = MakeBook("gbk", platform::Utf16ToAnsi(kSample).value());
    ASSERT_FALSE(book.empty());
    ExpectFontsDraw(book);
}

// Page 1 drawn over its own physical box at 36 dpi (the pixels; empty when
// it fails).
std::vector<uint32_t> DrawnFirstPage(IQuirDocument* document)
{
    std::vector<uint32_t> pixels;
    IQuirPage* page = document->GetPage(1);
    QuirRect box{};
    // The page object is released on each way out, but only if there is one.
    if (!page || page->GetBox(0, &box) != 0) {
        if (page)
            document->ReleasePageObject(page);
        return pixels;
    }
    document->ReleasePageObject(page);
    // The unit is divided by 25.4 to turn millimetres into inches, then multiplied by 36 dots an
    // inch. With a unit of 0.1, a box 1000 wide gives 0.1 / 25.4 * 36 * 1000 = 141.7, rounded to
    // 142 pixels.
    const double scale = document->GetUnit() / 25.4 * 36;
    const int w = static_cast<int>(std::lround((box.right - box.left) * scale));
    const int h = static_cast<int>(std::lround((box.bottom - box.top) * scale));
    if (w <= 0 || h <= 0)
        return pixels;
    // Starts as opaque white, so whatever differs from white afterwards was drawn; the ink count
    // of the test below depends on it.
    pixels.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
    RenderTarget target;
    target.width = w;
    target.height = h;
    target.pixelFormat = ZEM_PIXELS_OPAQUE;
    target.dpi = 36;
    target.pixels = pixels.data();
    // The record points to `target`, which points into `pixels`, so the vector must not be resized
    // before RenderPage returns.
    QuirRenderRecord record{1, ZEM_DEVICE_RASTER, &target, box, 1.0, 1.0, 0.0, RF_ANTIALIAS, 1.0, 0};
    // A failed rendering returns an empty vector and not a blank page, so the caller can tell the
    // two apart.
    if (document->RenderPage(&record, nullptr) != 0)
        pixels.clear();
    document->ReleasePage(1);
    return pixels;
}

// New bytes given to a Font (its cluster entry made a stand-alone file) are
// stored by the editing save at the font's file item, and the reopened book
// reads and draws them.
TEST_F(EmbeddedFontBookTest, NewFontFileBytesAreStoredAndDrawAfterReopening)
{
    const std::string book = MakeBook("newfile", "\xEF\xBB\xBF" + platform::Utf16ToUtf8(kSample).value());
    ASSERT_FALSE(book.empty());
    const std::u16string path = platform::Utf8ToUtf16(book).value();
    const std::string expected = folder + "/font.ttf";
    std::vector<uint32_t> drawnBefore;
    std::u16string fontFile;
    int32_t fontId = 0;
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(path.c_str(), 0), 0);
        IQuirDocument* view = nullptr;
        ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
        auto* document = static_cast<CQuirDocument*>(view);
        // Drawn before the font is touched, so this is the picture made from the cluster entry.
        drawnBefore = DrawnFirstPage(view);
        CQuirResourceContainer* resources = document->GetResourceContainer();
        ZemFontRequest* requests = nullptr;
        int32_t count = 0;
        ASSERT_EQ(resources->GetFontRequests(&requests, &count), 0);
        std::unique_ptr<ZemFontRequest[]> owned(requests);
        ASSERT_GT(count, 0);
        fontId = requests[0].fontId;
        auto* font = static_cast<CQuirFont*>(LookupResource(resources, QUIR_RES_FONT, fontId));
        ASSERT_NE(font, nullptr);
        QuirItemData data{};
        ASSERT_EQ(font->GetFontFileData(data), 0);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the Python check reads it.
        std::ofstream(expected, std::ios::binary).write(reinterpret_cast<const char*>(data.data), data.size);
        ASSERT_EQ(font->SetFontFileData(data, document->GetFileContext()), 0);
        CQuirFont::FreeFontFileData(data);
        // Copied as a string because the font belongs to the document, which is gone after this
        // block.
        fontFile = font->EmbeddedFont->FontFile.GetText();
        auto* edit = static_cast<IQuirDocumentEdit*>(view->CastTo(108));
        ASSERT_EQ(edit->Save(0), 0);
        // The save clears the mark that SetFontFileData has set.
        EXPECT_FALSE(font->EmbeddedFont->Modified);
        file.Close();
    }
    // The stored item is the bytes given, a font fontTools reads with a
    // character map.
    const std::string check =
        "/usr/bin/python3 -c 'import sys, io; sys.path.insert(0, sys.argv[1]); import quir_items as q; "
        "from fontTools.ttLib import TTFont; "
        "data = q.plain(q.live_items(sys.argv[2])[sys.argv[3]]); "
        "assert data == open(sys.argv[4], \"rb\").read(), \"bytes differ\"; "
        "assert TTFont(io.BytesIO(data)).getBestCmap(), \"no cmap\"' '" +
        std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests' '" + book + "' '" +
        platform::Utf16ToUtf8(fontFile).value_or("") + "' '" + expected + "' 2>&1";
    // The script's arguments are, in order, the folder of its helper module, the book, the item
    // path and the expected file. A failed assert makes Python exit with a status other than 0.
    // The script stands in single quotes for the shell, so it uses only double quotes inside.
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    // A new file object, so the font below comes from the stored book and not from the edited
    // model.
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(path.c_str(), 0), 0);
    IQuirDocument* view = nullptr;
    ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
    auto* document = static_cast<CQuirDocument*>(view);
    auto* font = static_cast<CQuirFont*>(LookupResource(document->GetResourceContainer(), QUIR_RES_FONT, fontId));
    ASSERT_TRUE(font && font->EmbeddedFont);
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    ASSERT_EQ(font->ReadFontFile(bytes), 0);
    std::ifstream in(expected, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string wanted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes->size(), wanted.size());
    EXPECT_EQ(0, std::memcmp(bytes->data(), wanted.data(), wanted.size()));
    const std::vector<uint32_t> drawnAfter = DrawnFirstPage(view);
    // Guards the ink comparison below: two empty or blank pictures would have equal ink and pass
    // it. The first one must therefore have a real size and something drawn on it.
    ASSERT_GT(drawnBefore.size(), 1000u);
    EXPECT_NE(std::count(drawnBefore.begin(), drawnBefore.end(), 0xFFFFFFFFu), std::ptrdiff_t(drawnBefore.size()));
    // The text draws with the font's own file now: as much ink as with its
    // cluster entry, within a tenth.
    auto ink = [](const std::vector<uint32_t>& pixels) {
        // The top byte is masked off, so only colour counts; partly covered edge pixels count as
        // ink too.
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFFu) != 0xFFFFFFu; });
    };
    // With 2000 ink pixels before, 1800 to 2200 are accepted after. An exact match is not asked
    // for, because the glyphs now come from another font file.
    EXPECT_NEAR(double(ink(drawnAfter)), double(ink(drawnBefore)), 0.1 * double(ink(drawnBefore)))
        << ink(drawnAfter) << " " << ink(drawnBefore);
    // Asked after the drawing, when the font has been used: it must have loaded from its stored
    // file and not be marked as missing.
    CZemFontCache* cache = document->GetFileContext()->GetFontCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(cache->IsMissingFont(fontId));
    file.Close();
}

}  // namespace
