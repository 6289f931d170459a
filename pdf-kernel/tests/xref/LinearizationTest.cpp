// The linearization page table of the hint stream and its bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PdfTestSupport.h"

namespace {

// A file whose first object declares it linearized with N pages and a hint
// stream of the given bytes; L is patched to the file's length.
std::string LinearizedFile(int64_t pages, const std::string& hints)
{
    const std::string hintBody = "<< /S 0 /Length " + std::to_string(hints.size()) + " >>\nstream\n" + hints +
                                 "\nendstream";
    std::string file = BuildPdf({{1, "<< /Linearized 1 /L 0000000000 /H [HHHHHHHHHH 10] /O 3 /E 0 /N " +
                                          std::to_string(pages) + " /T 0 >>"},
                                 {2, "<< /Type /Catalog /Pages 4 0 R >>"},
                                 {3, "<< /Type /Page /Parent 4 0 R >>"},
                                 {4, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                 {5, hintBody}},
                                "/Root 2 0 R");
    char number[16];
    std::snprintf(number, sizeof(number), "%010zu", file.size());
    file.replace(file.find("0000000000 /H"), 10, number);
    std::snprintf(number, sizeof(number), "%010zu", file.find("5 0 obj"));
    file.replace(file.find("HHHHHHHHHH"), 10, number);
    return file;
}

}  // namespace

TEST(Linearization, PageTableOnlyWhenItFitsTheFile)
{
    // The 36 header bytes (least objects a page 1, object-count bits 8), then
    // one 8-bit difference per page: 0 for the first, 4 for the second.
    std::string hints(36, '\0');
    hints[3] = 1;
    hints[9] = 8;
    hints += std::string("\x00\x04\x00", 3);
    const struct {
        int64_t pages;
        int32_t table;
    } cases[] = {{3, 3}, {1, 1}, {0, 0}, {-5, 0}, {100000000, 0}, {2147483647, 0}};
    for (const auto& c : cases) {
        MemoryDoc m(LinearizedFile(c.pages, hints));
        ASSERT_TRUE(m.opened) << c.pages;
        EXPECT_TRUE(m.doc.GetXRef()->IsLinearized()) << c.pages;
        EXPECT_EQ(c.table, m.doc.GetXRef()->GetLinearizedPageCount()) << c.pages;
    }
    MemoryDoc three(LinearizedFile(3, hints));
    EXPECT_EQ(3, three.doc.GetXRef()->GetLinearizedPageObject(0));
    EXPECT_EQ(1, three.doc.GetXRef()->GetLinearizedPageObject(1));
    EXPECT_EQ(6, three.doc.GetXRef()->GetLinearizedPageObject(2));  // 1 + least 1 + difference 4
    EXPECT_EQ(-1, three.doc.GetXRef()->GetLinearizedPageObject(3));
}
