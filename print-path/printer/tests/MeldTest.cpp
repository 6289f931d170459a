// MeldDocFile over a scripted Word: the page map, the periodic saves, the
// page size and a merge that fails half way.
#include <gtest/gtest.h>

#include <fstream>

#include "PrinterTestSupport.h"
#include "printquir/PrintQUIR.h"
#include "settings_env/ProfileFile.h"

namespace printer_test {
namespace {

using platform::automation::kDispException;

// What the scripted Word knows and does. The fixture and the handler share one object, so a test
// can change it after the host is made and read the insertions afterwards.
struct WordState {
    // The keys are UTF-8 paths. A path nobody registered counts as 0 pages, since the handler
    // looks it up with operator[].
    std::map<std::string, int32_t> pages;  // by source path
    // Pages of the open document so far; opening a document starts it anew.
    int32_t total = 0;
    std::string failInsertOf;   // InsertFile of this path fails
    bool refusePageSize = false;
    std::vector<std::string> inserted;
};

// The handler keeps its own reference to the state, so the state lives at least as long as the
// host.
std::shared_ptr<ScriptedHost> MakeWord(std::shared_ptr<WordState> state)
{
    auto host = std::make_shared<ScriptedHost>();
    host->handler = [state](ScriptedHost& h, const ScriptedHost::Call& call, std::vector<AutoArg>& args) -> AutoVariant {
        const std::string& o = call.object;
        const int32_t d = call.dispId;
        if (o == "app") {
            if (d == 6)
                return h.Obj("documents");
            if (d == 24)
                return AutoVariant(u"16.0");
            // The selection can be reached from the application and from the window. Both give the
            // same object name, so its calls are counted together.
            if (d == 5)
                return h.Obj("selection");
            return {};
        }
        if (o == "documents") {
            if (d == 12) {
                state->total = state->pages[U8(args[0].value.AsString("Open"))];
                return h.Obj("doc");
            }
            return AutoVariant(int32_t(0));
        }
        if (o == "doc") {
            if (d == 42)
                return h.Obj("window");
            if (d == 16)
                return h.Obj("paragraphs");
            // Writes a real file, so the tests can check on disk whether the merged document was
            // kept or removed.
            if (d == 102)
                std::ofstream(U8(args[0].value.AsString("SaveAs"))) << "merged";
            return {};
        }
        if (o == "window") {
            if (d == 14)
                return h.Obj("view");
            if (d == 4)
                return h.Obj("selection");
            return {};
        }
        if (o == "view")
            return d == 10 ? h.Obj("zoom") : AutoVariant();
        if (o == "selection") {
            if (d == 1101)
                return h.Obj("setup");
            // Starts a new page at the end, which the next inserted source then fills.
            if (d == 122)
                ++state->total;
            if (d == 401)
                return AutoVariant(state->total);
            if (d == 123) {
                const std::string path = U8(args[0].value.AsString("InsertFile"));
                // Thrown before the path is recorded, so inserted lists only the sources that went
                // in.
                if (path == state->failInsertOf)
                    throw AutomationError(kDispException, "InsertFile", "cannot insert");
                state->inserted.push_back(path);
                // One page less, because the source begins on the page that member 122 has already
                // added. From 2 pages, a new page gives 3 and a source of 5 gives 3 + 4 = 7.
                state->total += state->pages[path] - 1;
            }
            if (d == 262)
                return h.Obj("find");
            return {};
        }
        if (o == "setup" && call.kind == InvokeKind::Put && state->refusePageSize) {
            // Narrowed to float, so that the exact comparison with the float constants holds.
            const float value = static_cast<float>(args.back().value.AsDouble("PageWidth"));
            // The sides of A4 in points: 210 mm is 595.2756 and 297 mm is 841.8898. Any other
            // value put into the page setup is refused.
            if (value != 595.2756f && value != 841.8898f)
                throw AutomationError(kDispException, "PageWidth", "refused");
        }
        return {};
    };
    return host;
}

// Fixture that merges through the scripted Word. Sources registers the page counts, Meld makes the
// call, and PageMap reads back the first page noted for a source.
class MeldTest : public ::testing::Test {
protected:
    // Only registers names and page counts; no source file is created. The counts {2, 5} give
    // part1.doc with 2 pages and part2.doc with 5.
    std::vector<std::u16string> Sources(const std::vector<int32_t>& pages, const std::string& folder = "")
    {
        std::vector<std::u16string> paths;
        for (size_t k = 0; k < pages.size(); ++k) {
            const std::string path = m_sandbox.Path(folder + "part" + std::to_string(k + 1) + ".doc");
            m_state->pages[path] = pages[k];
            paths.push_back(U16(path));
        }
        return paths;
    }
    // The list holds pointers into the strings of paths, which outlive the call. The default size,
    // 612 by 792 points, is 8.5 by 11 inches.
    int32_t Meld(const std::vector<std::u16string>& paths, std::u16string& merged, CZulEstimateEngine* estimator = nullptr,
                 float width = 612, float height = 792)
    {
        std::vector<const char16_t*> list;
        for (const std::u16string& path : paths)
            list.push_back(path.c_str());
        // The marker text shows whether MeldDocFile wrote a name at all.
        char16_t buffer[260] = u"untouched";
        HostScope scope(m_host);
        const int32_t result = MeldDocFile(int32_t(list.size()), list.data(), buffer, width, height, estimator);
        merged = buffer;
        return result;
    }
    // The key is the source's file name without folder or extension.
    std::u16string PageMap(const char16_t* key)
    {
        return GetProfileText(printquir::GetDravoTempFolder() + u"PageMap.ini", u"PageMap", key, u"", 32);
    }
    Sandbox m_sandbox;
    FakeClock m_clock;
    // Must be declared before m_host, whose initializer uses it: members are initialized in the
    // order of their declaration.
    std::shared_ptr<WordState> m_state = std::make_shared<WordState>();
    std::shared_ptr<ScriptedHost> m_host = MakeWord(m_state);
};

TEST_F(MeldTest, PageMapTellsWhereEachSourceBegins)
{
    std::u16string merged;
    RecordingEstimator estimator;
    EXPECT_EQ(Meld(Sources({2, 5, 1}), merged, &estimator), 0);
    // Page numbers start at 1. With 2, 5 and 1 pages the second source begins at 1 + 2 = 3 and the
    // third at 3 + 5 = 8.
    EXPECT_EQ(PageMap(u"part1"), u"1");
    EXPECT_EQ(PageMap(u"part2"), u"3");
    EXPECT_EQ(PageMap(u"part3"), u"8");
    EXPECT_EQ(estimator.Joined(), "reset | steps 1,1,1 | begin 1 | end | end | end");
    // The merged document has a name of its own in the private temporary
    // folder, never a file beside the user's sources.
    EXPECT_EQ(merged.rfind(printquir::GetDravoTempFolder() + u"meld-", 0), 0u) << U8(merged);
    EXPECT_TRUE(Exists(U8(merged)));
    EXPECT_FALSE(Exists(m_sandbox.Path("meld.doc")));
    // Line breaks became paragraph marks; closed without saving, Word quit.
    EXPECT_EQ(m_host->Count("find", 30), 1u);
    EXPECT_EQ(m_host->Count("doc", 1105), 1u);
    EXPECT_EQ(m_host->Count("app", 1105), 1u);
    // Each automation object was released; the names of any left over are shown on failure.
    EXPECT_EQ(m_host->live, 0u) << m_host->LiveNames();
    std::remove(U8(merged).c_str());
}

TEST_F(MeldTest, ASingleSourceDeclaresNoSteps)
{
    std::u16string merged;
    RecordingEstimator estimator;
    EXPECT_EQ(Meld(Sources({4}), merged, &estimator), 0);
    EXPECT_EQ(estimator.Joined(), "begin 1 | end");
    EXPECT_EQ(PageMap(u"part1"), u"1");
    // The first source is opened as the base document, so with one source nothing is inserted.
    EXPECT_EQ(m_host->Count("selection", 123), 0u);
    std::remove(U8(merged).c_str());
}

TEST_F(MeldTest, LongListsAreSavedEveryHundredSources)
{
    std::u16string merged;
    EXPECT_EQ(Meld(Sources(std::vector<int32_t>(250, 1)), merged), 0);
    // After the 100th and the 200th insertion, and once at the end.
    EXPECT_EQ(m_host->Count("doc", 108), 3u);
    // One less than the 250 sources, because the first is opened and not inserted.
    EXPECT_EQ(m_state->inserted.size(), 249u);
    // With one page each, the source's number is also its first page.
    EXPECT_EQ(PageMap(u"part250"), u"250");
    std::remove(U8(merged).c_str());
}

TEST_F(MeldTest, ARefusedPageSizeGivesA4)
{
    m_state->refusePageSize = true;
    std::u16string merged;
    // 300 by 400 is refused and the A4 size is accepted. The result code reports the change, yet
    // the merged document is still delivered.
    EXPECT_EQ(Meld(Sources({1, 1}), merged, nullptr, 300, 400), kMeldPageSizeRefused);
    EXPECT_TRUE(Exists(U8(merged)));
    std::remove(U8(merged).c_str());
}

TEST_F(MeldTest, AFailedMergeLeavesNoPartialDocument)
{
    const std::vector<std::u16string> sources = Sources({2, 3, 4});
    // The third source fails after the second has gone in, so there is a half-merged document to
    // get rid of.
    m_state->failInsertOf = U8(sources[2]);
    std::u16string merged;
    EXPECT_EQ(Meld(sources, merged), -1);
    EXPECT_FALSE(merged.empty());
    EXPECT_FALSE(Exists(U8(merged)));
    // Word is closed once on the error path as well, and no object stays held.
    EXPECT_EQ(m_host->Count("app", 1105), 1u);
    EXPECT_EQ(m_host->live, 0u) << m_host->LiveNames();
}

TEST_F(MeldTest, NothingIsMergedForOtherKinds)
{
    std::u16string merged;
    EXPECT_EQ(Meld({}, merged), 0);
    // The first path is no Word document, so nothing is merged, although the second one is.
    EXPECT_EQ(Meld({U16(m_sandbox.Path("book.xls")), U16(m_sandbox.Path("a.doc"))}, merged), 0);
    // Neither call wrote a name, so a result of 0 alone does not mean that there is a merged
    // document.
    EXPECT_EQ(merged, u"untouched");
    m_host->failingProgIds.push_back(u"Word.Application");
    EXPECT_EQ(Meld(Sources({1, 1}), merged), -1);
    // One attempt only.
    EXPECT_EQ(m_host->creations, 1);
}

}  // namespace
}  // namespace printer_test
