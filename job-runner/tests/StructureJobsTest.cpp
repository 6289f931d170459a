// Merge and Unbind jobs of subset M books keep the reflow structure in step
// with the pages: an independent check of the saved XML
// (structure_refs_check.py) finds every fragment on a page of the book that
// holds every block and object its pieces name, every style in the style
// table and nothing left empty, and the fragments are those of the source
// pages.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "RunnerTestSupport.h"

namespace {

std::vector<int32_t> IdList(const std::string& text)
{
    std::vector<int32_t> ids;
    std::istringstream items(text == "-" ? "" : text);
    for (std::string id; std::getline(items, id, ',');)
        ids.push_back(std::stoi(id));
    return ids;
}

// What structure_refs_check.py reports of a book.
struct StructureFacts {
    std::vector<int32_t> pages;      // page IDs in order
    std::vector<int32_t> fragments;  // fragment page IDs, stories in order
    std::string bad;
    int status = -1;
};

StructureFacts CheckStructure(const std::string& book)
{
    const ProcessResult run =
        RunProgram({"/usr/bin/python3", std::string(DRAVO_SOURCE_DIR) + "/document-kernel/tests/tools/structure_refs_check.py",
                    "--reader", std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py",
                    "--decoder", std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode", book});
    StructureFacts facts;
    facts.status = run.status;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string tag, list;
        int32_t number = 0;
        fields >> tag >> number >> list;
        if (tag == "PAGES") {
            facts.pages = IdList(list);
        } else if (tag == "STORY") {
            const std::vector<int32_t> ids = IdList(list);
            facts.fragments.insert(facts.fragments.end(), ids.begin(), ids.end());
        } else if (tag == "BAD") {
            facts.bad += line + "\n";
        }
    }
    if (run.status != 0)
        facts.bad += run.err;
    return facts;
}

// The fragments on the pages first .. last (1-based) of `facts`, as page numbers.
std::vector<int32_t> FragmentPageNumbers(const StructureFacts& facts, int32_t first, int32_t last)
{
    std::vector<int32_t> numbers;
    for (int32_t id : facts.fragments) {
        const auto at = std::find(facts.pages.begin(), facts.pages.end(), id);
        const int32_t number = int32_t(at - facts.pages.begin()) + 1;
        if (at != facts.pages.end() && number >= first && number <= last)
            numbers.push_back(number);
    }
    return numbers;
}

// The outline of a book as quir_book.py reads it with xmllint: each entry's
// Goto page number (0 without one) and title, in document order.
std::vector<std::pair<int32_t, std::string>> OutlineOf(const std::string& book)
{
    const ProcessResult run = RunProgram({"/usr/bin/python3", TestScript("quir_book.py"), "--outline",
                                          std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py",
                                          std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode", book});
    std::vector<std::pair<int32_t, std::string>> entries;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string tag, title;
        int32_t page = -1;
        if (fields >> tag >> page && tag == "OUTLINE" && std::getline(fields >> std::ws, title))
            entries.emplace_back(page, title);
    }
    if (run.status != 0)
        entries.emplace_back(-1, run.out + run.err);
    return entries;
}

// The outline expected of a book made of the pages first .. of `source`:
// Gotos into pages before `first` dropped, the others moved down.
std::vector<std::pair<int32_t, std::string>> OutlineFrom(std::vector<std::pair<int32_t, std::string>> source,
                                                         int32_t first)
{
    for (auto& [page, title] : source)
        page = page < first ? 0 : page - first + 1;
    return source;
}

class StructureJobs : public IsolatedEnv
{
protected:
    void SetUp() override
    {
        if (!FileExists(Runner()) || !FileExists(std::string(DRAVO_BIN_DIR) + "/qob_book_example"))
            GTEST_SKIP() << "JobRunner or the package builder's example is not built";
        if (!HaveTool("python3"))
            GTEST_SKIP() << "python3 is not installed";
        // The example's subset M 1.2 book of four pages.
        std::filesystem::create_directories(scratch / "example");
        const ProcessResult made =
            RunProgram({std::string(DRAVO_BIN_DIR) + "/qob_book_example", scratch / "example", "4"});
        std::istringstream lines(made.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string tag, subset, version, mode, path;
            int code = -1;
            if (fields >> tag >> subset >> version >> mode >> code >> path && tag == "SAVED" && subset == "M" &&
                version == "1.2" && code == 0)
                book = path;
        }
        ASSERT_FALSE(book.empty()) << made.out << made.err;
    }

    static std::string Runner() { return std::string(DRAVO_BIN_DIR) + "/JobRunner"; }

    ProcessResult RunJob(const std::string& kind, const std::string& items)
    {
        const std::string path = scratch / "job.xml";
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + kind + "><ZIDItem>" + items +
                            "</ZIDItem><WorkDir>" + (scratch / "work") + "</WorkDir><JobID>20070</JobID></" + kind +
                            ">");
        std::filesystem::create_directories(scratch / "work");
        return RunProgram({Runner(), "-j", path});
    }

    std::string book;
    ScopedEnv leaks{"LSAN_OPTIONS", "suppressions=" + TestScript("lsan.supp")};
};

std::string Range(int32_t first, int32_t last)
{
    return "<PageNumberStart>" + std::to_string(first) + "</PageNumberStart><PageNumberEnd>" + std::to_string(last) +
           "</PageNumberEnd>";
}

}  // namespace

TEST_F(StructureJobs, MergeCarriesTheStructureOfEveryRange)
{
    const StructureFacts source = CheckStructure(book);
    ASSERT_EQ(source.bad, "");
    ASSERT_EQ(source.pages.size(), 4u);
    ASSERT_FALSE(source.fragments.empty());
    const std::string other = scratch / "other.quir";
    std::filesystem::copy_file(book, other);
    const std::string target = scratch / "merged.quir";
    // Pages: book 2-4, other 1-2, book 3.
    const std::vector<std::tuple<std::string, int32_t, int32_t>> ranges{{book, 2, -1}, {other, 1, 2}, {book, 3, 3}};
    std::string items = "<ZIDFile Type=\"true\">" + target + "</ZIDFile>";
    for (const auto& [path, first, last] : ranges)
        items += "<PSFile>" + path + "</PSFile>" + Range(first, last);
    const ProcessResult run = RunJob("Merge", items);
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    const StructureFacts merged = CheckStructure(target);
    EXPECT_EQ(merged.bad, "");
    ASSERT_EQ(merged.pages.size(), 6u);
    // Each range brings the fragments of its source pages, in order.
    const std::pair<int32_t, int32_t> sourcePages[] = {{2, 4}, {1, 2}, {3, 3}};
    int32_t at = 1;
    for (const auto& [first, last] : sourcePages) {
        std::vector<int32_t> expected;
        for (int32_t number : FragmentPageNumbers(source, first, last))
            expected.push_back(number - first + at);
        EXPECT_EQ(FragmentPageNumbers(merged, at, at + last - first), expected) << "pages from " << at;
        at += last - first + 1;
    }
    EXPECT_FALSE(merged.fragments.empty());
    EXPECT_EQ(merged.fragments.size(), FragmentPageNumbers(merged, 1, 6).size()) << "no fragment off the pages";
    // The first book's outline follows its pages: the Goto into its page 1,
    // left out of the range, goes; entries keep their children.
    const auto outline = OutlineOf(book);
    ASSERT_FALSE(outline.empty());
    EXPECT_NE(outline[0].first, 0) << "the example's outline links a page";
    EXPECT_EQ(OutlineOf(target), OutlineFrom(outline, 2));
}

TEST_F(StructureJobs, UnbindPrunesTheStructureOfEachPart)
{
    const StructureFacts source = CheckStructure(book);
    ASSERT_EQ(source.bad, "");
    ASSERT_EQ(source.pages.size(), 4u);
    const std::vector<std::tuple<std::string, int32_t, int32_t>> parts{
        {scratch / "a.quir", 1, 1}, {scratch / "b.quir", 2, 3}, {scratch / "c.quir", 4, -1}};
    std::string items;
    for (const auto& [target, first, last] : parts) {
        items += "<ZIDFile Type=\"true\">" + target + "</ZIDFile>" + Range(first, last);
        if (items.find("<PSFile>") == std::string::npos)
            items += "<PSFile>" + book + "</PSFile>";
    }
    const ProcessResult run = RunJob("Unbind", items);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    for (const auto& [target, first, last] : parts) {
        SCOPED_TRACE(target);
        const int32_t end = last < 0 ? 4 : last;
        const StructureFacts part = CheckStructure(target);
        EXPECT_EQ(part.bad, "") << "emptied paragraphs, sections and stories go";
        ASSERT_EQ(part.pages.size(), size_t(end - first + 1));
        std::vector<int32_t> expected;
        for (int32_t number : FragmentPageNumbers(source, first, end))
            expected.push_back(number - first + 1);
        EXPECT_EQ(FragmentPageNumbers(part, 1, end - first + 1), expected);
        EXPECT_EQ(part.fragments.size(), expected.size());
        EXPECT_EQ(OutlineOf(target), OutlineFrom(OutlineOf(book), first)) << "the outline follows the pages";
    }
}
