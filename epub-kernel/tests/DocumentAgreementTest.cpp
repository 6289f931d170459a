// The text of every spine item's runs (epubdump --pieces) against the body
// text that python3-lxml reads (document_reference.py, whose docstring lists
// the intended differences), white space removed on both sides.
#include "EpubTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

using ItemTexts = std::map<std::string, std::string>;  // href -> text without white space

// Escapes are undone before white space is dropped, so an escaped line feed vanishes just like a
// real space. A single backslash at the very end has nothing to escape and is kept.
std::string Squeezed(const std::string& escaped)
{
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '\\' && i + 1 < escaped.size()) {
            const char next = escaped[++i];
            c = next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        }
        // Without the cast the bytes of multi-byte UTF-8 characters would be negative where char
        // is signed, and would be dropped as white space.
        if (static_cast<unsigned char>(c) > 0x20)
            out += c;
    }
    return out;
}

// "item N HREF ..." then "text ..." or "skip"; skipped items are left out.
ItemTexts ReadItems(const std::string& output)
{
    ItemTexts items;
    std::istringstream lines(output);
    std::string line, href;
    while (std::getline(lines, line)) {
        if (line.rfind("item ", 0) == 0) {
            std::istringstream words(line);
            std::string word, number;
            words >> word >> number >> href;
        } else if (line.rfind("text ", 0) == 0 && !href.empty()) {
            // The text belongs to the last item line read, so the order of lines matters; a text
            // line before the first item is ignored.
            items[href] = Squeezed(line.substr(5));
        } else if (line == "skip") {
            // The item stays in the map under this marker. ExpectSameText passes over it in the
            // reference, but a kernel skip where the reference has text counts as a difference.
            items[href] = "(skip)";
        }
    }
    return items;
}

// The ASSERT checks return from this helper only, so a caller's loop goes on to the next book; the
// trace names the book in each failure.
void ExpectSameText(const std::string& book)
{
    SCOPED_TRACE(book);
    const std::string dump =
        RunCommand(Quote(std::string(DRAVO_BIN_DIR) + "/epubdump") + " --pieces " + Quote(book));
    // The dump must begin with a successful load and open; otherwise its first 200 bytes are shown
    // in place of a long list of differences.
    ASSERT_EQ(dump.rfind("state load 0 open 0\n", 0), 0u) << dump.substr(0, 200);
    const ItemTexts kernel = ReadItems(dump);
    const ItemTexts reference = ReadItems(RunCommand(
        Python() + " " + Quote(std::string(DRAVO_TEST_DATA) + "/document_reference.py") + " " + Quote(book) + " 2>&1"));
    ASSERT_FALSE(reference.empty());
    int compared = 0;
    for (const auto& [href, text] : reference) {
        if (text == "(skip)")
            continue;
        const auto found = kernel.find(href);
        ASSERT_NE(found, kernel.end()) << href;
        if (found->second != text) {
            std::size_t at = 0;
            while (at < text.size() && at < found->second.size() && text[at] == found->second[at])
                ++at;
            // Starts up to 60 bytes before the difference without wrapping below zero: at 100
            // gives 40, at 30 gives 0. As it never exceeds at, it lies within both strings and
            // substr cannot throw.
            const std::size_t from = at > 60 ? at - 60 : 0;
            ADD_FAILURE() << href << " differs at " << at << "\nkernel:    " << found->second.substr(from, 140)
                          << "\nreference: " << text.substr(from, 140);
        }
        ++compared;
    }
    // A book whose items were all skipped would otherwise pass without any comparison.
    EXPECT_GT(compared, 0);
}

class DocumentAgreementTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveLxmlAndBooks())
            GTEST_SKIP() << "python3-lxml is needed";
    }
};

}  // namespace

TEST_F(DocumentAgreementTest, HandWrittenBooks)
{
    for (const char* name : {"valid_book", "quirks", "stored", "gbk", "big5", "gb18030", "utf8_gbk"})
        ExpectSameText(Book(std::string(name) + ".epub"));
}

TEST_F(DocumentAgreementTest, PandocAndEbooklibBooks)
{
    const std::vector<std::string> pandoc = PandocBooks();
    for (const std::string& book : pandoc)
        ExpectSameText(book);
    const std::string ebooklib = EbooklibBook();
    if (!ebooklib.empty())
        ExpectSameText(ebooklib);
    // Reached after the comparisons, so one installed tool is enough for the test to count.
    if (pandoc.empty() && ebooklib.empty())
        GTEST_SKIP() << "neither pandoc nor python3-ebooklib is installed";
}

TEST_F(DocumentAgreementTest, DebianBooks)
{
    const std::vector<std::string> books = DebianBooks();
    if (books.empty())
        GTEST_SKIP() << "live-manual-epub and ubuntu-packaging-guide-epub are not installed";
    for (const std::string& book : books)
        ExpectSameText(book);
}
