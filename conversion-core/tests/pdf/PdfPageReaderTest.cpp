// The page reader's thread reads with each page what drawing needs of the
// kernel besides the records: here, what the first use of a font reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../CoreTestSupport.h"
#include "engines/pdf/PdfPageReader.h"
#include "hul/FileOP.h"
#include "hul/HULDoc.h"
#include "hul/HULKernel.h"

namespace {

constexpr const char* kManyFonts = "/usr/share/doc/texlive-doc/latex/amsmath/amsldoc.pdf";
constexpr int32_t kPages = 8;

// The kernel started and one document opened; both go with the object.
class OpenedPdf
{
public:
    explicit OpenedPdf(const std::string& path)
    {
        if (HUL_Initialize(nullptr, nullptr) != 0 || HUL_CreateDoc(&m_document) != 0 || !m_document)
            return;
        const std::u16string wide(path.begin(), path.end());
        m_file = std::make_unique<CHULStdioFileOP>(wide.c_str());
        IHULDoc* opener = m_document;
        m_opened = m_file->IsOpen() && opener->OpenDoc(m_file.get(), 0, 1);
    }
    ~OpenedPdf()
    {
        if (m_document)
            HUL_DestroyDoc(&m_document);
        m_file.reset();
        HUL_Destroy();
    }
    CDLDoc* Document() const { return m_opened ? m_document : nullptr; }

private:
    CDLDoc* m_document = nullptr;
    std::unique_ptr<CHULStdioFileOP> m_file;
    bool m_opened = false;
};

bool SameGlyphs(const std::vector<HUL_DATA_FONT_GLYPH>& a, const std::vector<HUL_DATA_FONT_GLYPH>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.unicode == y.unicode && x.glyphId == y.glyphId && x.name == y.name;
    });
}

struct FirstFontsRead {
    size_t entries = 0;      // firstFonts entries over the range
    size_t withProgram = 0;  // of them, with a program
    size_t largest = 0;      // the largest program read
};

// Reads the range with a reader of that budget and checks every page's
// firstFonts against what the kernel gives for the font while the page is
// held: its registry entry cut to the glyphs registered up to the page, and
// a face of the program exactly when a usable program was registered.
FirstFontsRead CheckFirstFonts(CDLDoc* document, size_t budget)
{
    FirstFontsRead seen;
    std::map<int32_t, int32_t> firstPage;  // font -> the page of its entry
    CPdfPageReader reader(document, 1, kPages, budget);
    PdfPageData data;
    while (reader.Next(data)) {
        SCOPED_TRACE("page " + std::to_string(data.number));
        size_t bytes = 0;
        for (const auto& [font, first] : data.firstFonts) {
            SCOPED_TRACE("font " + std::to_string(font));
            EXPECT_TRUE(firstPage.emplace(font, data.number).second) << "a second entry on page "
                                                                      << firstPage[font];
            const auto registered = data.registered.find(font);
            const bool used = registered != data.registered.end();
            EXPECT_TRUE(used) << "an entry for a font the page does not use";
            if (!used)
                continue;
            EXPECT_GT(registered->second, 0u);
            HULEmbedFont now;
            std::shared_ptr<const IHULFontFace> face;
            bool found = false;
            {
                std::lock_guard kernel(reader.KernelLock());
                found = HUL_GetEmbedFont(document, font, kPdfMaxProgramBytes, &now) != 0;
                HUL_ShareFontFace(document, font, &face);
            }
            if (now.glyphs.size() > registered->second)
                now.glyphs.resize(registered->second);
            EXPECT_EQ(first.found, found);
            EXPECT_EQ(first.registry.programKind, now.programKind);
            EXPECT_TRUE(first.registry.program == now.program);
            EXPECT_TRUE(SameGlyphs(first.registry.glyphs, now.glyphs));
            const bool usable = found && now.programKind != 0 && !now.glyphs.empty();
            EXPECT_EQ(first.face != nullptr, usable && face != nullptr);
            bytes += first.registry.program.size();
            ++seen.entries;
            if (!first.registry.program.empty())
                ++seen.withProgram;
            seen.largest = std::max(seen.largest, first.registry.program.size());
        }
        EXPECT_EQ(data.firstFontBytes, bytes);
        EXPECT_LE(bytes, budget) << "the page holds more programs than the reader may keep";
        reader.Release(data.page);
        data = PdfPageData{};
    }
    return seen;
}

// Fonts whose programs the reader read with their first page hold what the
// kernel gives the first use that reads it itself; within the reader's
// budget of program bytes: none past it, and with no budget no program at
// all (those first uses read the kernel, as without the reader's entries).
TEST(PdfPageReaderTest, FirstFontsHoldWhatTheKernelGivesTheirFirstUseWithinTheBudget)
{
    if (!FileExists(kManyFonts))
        GTEST_SKIP() << "no " << kManyFonts;
    OpenedPdf pdf(kManyFonts);
    ASSERT_NE(pdf.Document(), nullptr);
    const FirstFontsRead all = CheckFirstFonts(pdf.Document(), CPdfPageReader::kFirstFontBytes);
    EXPECT_GE(all.withProgram, 3u) << "the fonts' first pages carry their programs";
    ASSERT_GT(all.largest, 0u);
    const FirstFontsRead none = CheckFirstFonts(pdf.Document(), 0);
    EXPECT_EQ(none.withProgram, 0u);
    const FirstFontsRead short_ = CheckFirstFonts(pdf.Document(), all.largest - 1);
    EXPECT_LT(short_.withProgram, all.withProgram) << "the largest program was kept past the budget";
}

}  // namespace
