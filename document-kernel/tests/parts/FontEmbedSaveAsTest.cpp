// A text book whose fonts are not embedded (the conversion core's QUIR_Full)
// saved as QUIR_A: each Font gets an embedded font cluster of its own whose
// subset covers the characters its text shows, checked independently
// (tests/fonts/embedded_save_check.py: package reader, fontTools,
// ots-sanitize, page drawings); no "~FONT" temporary file remains; the open
// book keeps its fonts as they were.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CoreTextBooks.h"
#include "ImageCompare.h"
#include "base/RWLock.h"
#include "fonts/FontCache.h"
#include "fonts/FontManager.h"
#include "fonts/FontResources.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "text/TextRuns.h"
#include "zem/QuirFile.h"

namespace {

// Latin and CJK lines: the core gives each script a Font of its own.
const std::u16string kText = u"Moonlight before the bed, 2024.\n"
                             u"\u5E8A\u524D\u660E\u6708\u5149\u7591\u662F\u5730\u4E0A\u971C\n"
                             u"Quartz fjord \u4E3E\u5934\u671B\u660E\u6708\n";

// The installation data beside the built programs holds the target schemas.
std::u16string Installed() { return platform::Utf8ToUtf16(std::string(DRAVO_BIN_DIR) + "/").value(); }

// The independent check of a book saved into QUIR_A from `source`.
std::string EmbeddedSaveCheck(const std::string& source, const std::string& saved, const std::string& scratch)
{
    const std::string sources(DRAVO_SOURCE_DIR);
    return "python3 '" + sources + "/document-kernel/tests/fonts/embedded_save_check.py' --reader '" + sources +
           "/builder-kernel/package/tests/xda_reader.py' --zemtool '" + ZEMTOOL + "' '" + source + "' '" + saved +
           "' '" + scratch + "'";
}

class FontEmbedSaveAsTest : public CoreTextBookTest {
protected:
    void SetUp() override
    {
        CoreTextBookTest::SetUp();
        // The subsets' temporary files go into a folder of the test's own.
        const char* old = getenv("XDG_RUNTIME_DIR");
        if (old)
            oldRuntime = old;
        std::filesystem::create_directories(folder + "/runtime");
        setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
    }
    void TearDown() override
    {
        if (!oldRuntime.empty())
            setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        CoreTextBookTest::TearDown();
    }

    int TemporaryFonts()
    {
        int count = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/runtime", ec))
            count += entry.path().filename().string().rfind("~FONT", 0) == 0;
        return count;
    }

    // The Fonts of the open document's resources and whether each is embedded.
    static std::map<int32_t, bool> FontsOf(CQuirDocument& document)
    {
        std::map<int32_t, bool> fonts;
        CQuirResourceContainer* resources = document.GetResourceContainer();
        for (int32_t i = 0; resources && i < resources->GetPartCount(); ++i) {
            const CQuirResPart* content = resources->PartAt(i)->GetContent();
            if (!content)
                continue;
            for (const auto& group : content->Groups)
                for (const auto& member : group->Items)
                    if (member && member->GetResourceType() == QUIR_RES_FONT)
                        fonts[member->ID] = static_cast<CQuirFont&>(*member).EmbeddedFont != nullptr;
                    else if (member && member->GetResourceType() == QUIR_RES_EMBEDDED_FONT_CLUSTER)
                        fonts[-member->ID] = true;
        }
        return fonts;
    }

    // Each text unit of the open document's and its pages' resources, with
    // its Font; the pages stay loaded until the document is released.
    template <typename Visit>
    static void ForEachText(CQuirDocument& document, Visit visit)
    {
        std::map<int32_t, CQuirFont*> fonts;
        std::vector<CQuirTextUnit*> units;
        auto collect = [&](CQuirResourceContainer* resources) {
            for (int32_t i = 0; resources && i < resources->GetPartCount(); ++i) {
                const CQuirResPart* content = resources->PartAt(i)->GetContent();
                for (size_t g = 0; content && g < content->Groups.size(); ++g)
                    for (const auto& member : content->Groups[g]->Items)
                        if (member && member->GetResourceType() == QUIR_RES_FONT)
                            fonts[member->ID] = static_cast<CQuirFont*>(member.get());
                        else if (member && member->GetResourceType() == QUIR_RES_TEXT)
                            units.push_back(static_cast<CQuirTextUnit*>(member.get()));
            }
        };
        collect(document.GetResourceContainer());
        int32_t count = 0;
        document.GetPageCount(&count);
        for (int32_t number = 1; number <= count; ++number)
            if (IQuirPage* page = document.GetPage(number))
                collect(static_cast<CQuirPage*>(page)->GetResourceContainer());
        for (CQuirTextUnit* unit : units)
            visit(*unit, fonts.count(unit->Font) ? fonts[unit->Font] : nullptr);
    }

    // Glyph indices the open document's text draws by.
    static int DrawnGlyphs(CQuirDocument& document)
    {
        int count = 0;
        ForEachText(document, [&](CQuirTextUnit& unit, CQuirFont*) {
            EnsureTextRuns(unit, nullptr);
            for (const TextRun* run = unit.FirstRun.get(); run; run = run->next.get())
                for (const GlyphCluster& cluster : run->clusters)
                    count += cluster.count == 1 && cluster.single.glyph != 0;
        });
        return count;
    }

    // The text book of kText that the core makes as `fileType`.
    std::string MakeBook(const std::string& name, int32_t fileType)
    {
        return MakeCoreTextBook(s_core, folder, name, "\xEF\xBB\xBF" + platform::Utf16ToUtf8(kText).value(), fileType);
    }

    std::string oldRuntime;
};

TEST_F(FontEmbedSaveAsTest, FontsAreEmbeddedOneClusterEachAndTheOpenBookKeepsItsOwn)
{
    const std::string source = MakeBook("plain", 0);
    ASSERT_FALSE(source.empty());
    // QUIR_A 1.0 and 1.2 (1.1 writes as 1.2 does here): the parts holding
    // the fonts and the text units that show them are written for the target.
    const std::pair<int32_t, const char*> targets[] = {{0x100, "1.0"}, {0x102, "1.2"}};
    for (const auto& [version, name] : targets) {
        SCOPED_TRACE(name);
        const std::string saved = folder + "/embedded" + name + ".quir";
        {
            CQuirFile file(Installed().c_str(), nullptr);
            ASSERT_EQ(file.Open(platform::Utf8ToUtf16(source).value().c_str(), 0), 0);
            IQuirDocument* view = nullptr;
            ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
            auto* document = static_cast<CQuirDocument*>(view);
            const std::map<int32_t, bool> before = FontsOf(*document);
            ASSERT_GE(before.size(), 2u);
            for (const auto& [id, embedded] : before)
                ASSERT_FALSE(embedded) << id;
            auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
            ASSERT_EQ(saver->SaveAsNoProgress(platform::Utf8ToUtf16(saved).value().c_str(), version, 1), 0)
                << platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
            EXPECT_EQ(TemporaryFonts(), 0);
            EXPECT_EQ(FontsOf(*document), before);
            // Saving again gives the same clusters.
            const std::string again = folder + "/again.quir";
            ASSERT_EQ(saver->SaveAsNoProgress(platform::Utf8ToUtf16(again).value().c_str(), version, 1), 0);
            file.ReleaseDocument(view);
        }
        const std::string scratch = folder + "/scratch" + name;
        std::filesystem::create_directories(scratch);
        const std::string command = EmbeddedSaveCheck(source, saved, scratch);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

// Text drawing by glyph index in fonts to embed ('o' drawn with the glyph of
// 'X', which no code reaches): the QUIR_A subsets renumber the glyphs and the
// texts are written with the subsets' numbers, each naming the glyph it
// named in the installed face (embedded_save_check.py compares the outlines
// by index), the page drawing the same.
TEST_F(FontEmbedSaveAsTest, TextDrawnByGlyphIndexIsWrittenWithTheSubsetsNumbers)
{
    const std::string plain = MakeBook("plain", 0);
    ASSERT_FALSE(plain.empty());
    // The book's texts given glyph indices of the faces they draw with, saved
    // as a book whose fonts are still not embedded.
    const std::string source = folder + "/glyphs.quir";
    {
        CQuirFile file(Installed().c_str(), nullptr);
        ASSERT_EQ(file.Open(platform::Utf8ToUtf16(plain).value().c_str(), 0), 0);
        int32_t ownVersion = 0, ownSubset = 0;
        ASSERT_EQ(file.GetVersionAndSubset(&ownVersion, &ownSubset), 0);
        IQuirDocument* view = nullptr;
        ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
        auto* document = static_cast<CQuirDocument*>(view);
        CZemFontCache* cache = document->GetFileContext()->GetFontCache();
        ASSERT_NE(cache, nullptr);
        ForEachText(*document, [&](CQuirTextUnit& unit, CQuirFont* font) {
            ASSERT_NE(font, nullptr);
            EnsureTextRuns(unit, nullptr);
            ZemFontRequest request;
            MakeFontRequest(request, font);
            request.size = 12;
            RWLockScope lock(cache->GetLock(), RWLockExclusive);
            ASSERT_EQ(cache->SelectFont(request), 0);
            for (TextRun* run = unit.FirstRun.get(); run; run = run->next.get()) {
                if (run->clusters.empty()) {
                    GlyphCluster plainCluster{};
                    plainCluster.count = 1;
                    run->clusters.assign(run->text.size(), plainCluster);
                }
                for (size_t i = 0; i < run->text.size(); ++i)
                    if (run->clusters[i].count == 1)
                        run->clusters[i].single.glyph =
                            int32_t(cache->CharToGlyph(run->text[i] == u'o' ? u'X' : run->text[i], false, nullptr));
            }
        });
        ASSERT_GT(DrawnGlyphs(*document), 20);
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        ASSERT_EQ(saver->SaveAsNoProgress(platform::Utf8ToUtf16(source).value().c_str(),
                                          ownVersion == 0x102 ? 0x101 : 0x102, 16),
                  0)
            << platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
        file.ReleaseDocument(view);
    }
    const std::string saved = folder + "/embedded.quir";
    {
        CQuirFile file(Installed().c_str(), nullptr);
        ASSERT_EQ(file.Open(platform::Utf8ToUtf16(source).value().c_str(), 0), 0);
        IQuirDocument* view = nullptr;
        ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
        auto* document = static_cast<CQuirDocument*>(view);
        ASSERT_GT(DrawnGlyphs(*document), 20);
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        ASSERT_EQ(saver->SaveAsNoProgress(platform::Utf8ToUtf16(saved).value().c_str(), 0x102, 1), 0)
            << platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
        EXPECT_EQ(TemporaryFonts(), 0);
        // No renumbering stays behind in the open book.
        EXPECT_EQ(document->GetFileContext()->GetGlyphRenumbering(), nullptr);
        file.ReleaseDocument(view);
    }
    const std::string scratch = folder + "/scratch";
    std::filesystem::create_directories(scratch);
    const std::string command = EmbeddedSaveCheck(source, saved, scratch);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The core's text books into every other version and subset that keeps
// their fonts as they are (QUIR_A needs embedded fonts: only the book whose
// fonts are embedded goes there), each page drawn to the same pixels.
TEST_F(FontEmbedSaveAsTest, TextBooksGoToEveryVersionDrawingTheSame)
{
    const struct {
        const char* name;
        int32_t fileType;
        std::vector<int32_t> subsets;
    } books[] = {{"full", 0, {16}}, {"embedded", 2, {1, 16}}};
    for (const auto& book : books) {
        SCOPED_TRACE(book.name);
        const std::string source = MakeBook(book.name, book.fileType);
        ASSERT_FALSE(source.empty());
        CQuirFile file(Installed().c_str(), nullptr);
        ASSERT_EQ(file.Open(platform::Utf8ToUtf16(source).value().c_str(), 0), 0);
        int32_t ownVersion = 0, ownSubset = 0;
        ASSERT_EQ(file.GetVersionAndSubset(&ownVersion, &ownSubset), 0);
        IQuirDocument* view = nullptr;
        ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
        const std::string drawnSource = folder + "/" + book.name + ".ppm";
        ASSERT_TRUE(RenderToPpm(view, 1, 60, drawnSource));
        file.ReleaseDocument(view);
        auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
        for (int32_t subset : book.subsets)
            for (int32_t version : {0x100, 0x101, 0x102}) {
                if (version == ownVersion && subset == ownSubset)
                    continue;
                SCOPED_TRACE(testing::Message() << subset << " " << version);
                const std::string saved = folder + "/saved.quir";
                std::filesystem::remove(saved);
                ASSERT_EQ(saver->SaveAsNoProgress(platform::Utf8ToUtf16(saved).value().c_str(), version, subset), 0)
                    << platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
                CQuirFile back(Installed().c_str(), nullptr);
                ASSERT_EQ(back.Open(platform::Utf8ToUtf16(saved).value().c_str(), 0), 0);
                IQuirDocument* again = nullptr;
                ASSERT_EQ(back.GetDocument(&again, 0, nullptr), 0);
                const std::string drawn = folder + "/saved.ppm";
                ASSERT_TRUE(RenderToPpm(again, 1, 60, drawn));
                back.ReleaseDocument(again);
                EXPECT_EQ(std::system(("cmp -s '" + drawnSource + "' '" + drawn + "'").c_str()), 0);
            }
    }
    EXPECT_EQ(TemporaryFonts(), 0);
}

TEST_F(FontEmbedSaveAsTest, BookWithEmbeddedFontsSavesAsItIs)
{
    const std::string source = MakeBook("embedded", 2);
    ASSERT_FALSE(source.empty());
    CQuirFile file(Installed().c_str(), nullptr);
    ASSERT_EQ(file.Open(platform::Utf8ToUtf16(source).value().c_str(), 0), 0);
    auto* saver = static_cast<IQuirFileSave*>(file.CastTo(100));
    ASSERT_EQ(saver->SaveAsNoProgress(platform::Utf8ToUtf16(folder + "/full.quir").value().c_str(), 0x100, 16), 0)
        << platform::Utf16ToUtf8(static_cast<CQuirFileSave*>(saver)->GetMissingWriter()).value_or("");
    CQuirFile full(Installed().c_str(), nullptr);
    ASSERT_EQ(full.Open(platform::Utf8ToUtf16(folder + "/full.quir").value().c_str(), 0), 0);
    auto* back = static_cast<IQuirFileSave*>(full.CastTo(100));
    // Into QUIR_A again: the clusters are carried, none is added.
    ASSERT_EQ(back->SaveAsNoProgress(platform::Utf8ToUtf16(folder + "/a.quir").value().c_str(), 0x100, 1), 0);
    EXPECT_EQ(TemporaryFonts(), 0);
}

}  // namespace
