// Truncated, hostile and deeply nested files: false or zero counts, no crash,
// nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocInfoTestSupport.h"
#include "docinfo/DocInfoProbe.h"

using docinfotest::Folder;
using docinfotest::Wide;

namespace {

// Runs each outline, link and structure reader on one file. With loads set they must succeed and
// report zero; otherwise they must return 0. The counts start at 7, a value no case produces, so
// an untouched count can be told from a stored zero.
void ExpectNothingRead(const std::u16string& xml, bool loads)
{
    const uint8_t expected = loads ? 1 : 0;
    int32_t count = 7;
    EXPECT_EQ(expected, GetWordOutlineForQUIR(xml.c_str(), &count, nullptr));
    // A file that fails to load leaves the caller's count as it was, while a loaded one without
    // outlines stores 0 over the 7.
    EXPECT_EQ(loads ? 0 : 7, count);
    EXPECT_EQ(expected, GetWordOutlineForZID(xml.c_str(), &count, nullptr));
    EXPECT_EQ(expected, GetWordGotoPageLinkForZID(xml.c_str(), &count, nullptr));
    EXPECT_EQ(expected, GetWordAddressLinkForZID(xml.c_str(), &count, nullptr));
    int32_t paragraphs = 7, pages = 7;
    EXPECT_EQ(expected, GetWordStructInfo(xml.c_str(), &paragraphs, &pages, nullptr, nullptr));
    PageInfoRecord area{};
    EXPECT_EQ(expected, GetWordStructInfoByPageNum(xml.c_str(), 1, &count, nullptr, &area));
    EXPECT_EQ(loads ? 0 : 7, count);
    // An array call with a capacity writes nothing.
    QuirOutlineRecord record;
    // The fill makes a write visible: two untouched bytes of 0x3C read back as the id 0x3C3C. The
    // count is set to 1 first so that the reader has room for a record and could write one.
    std::memset(&record, 0x3C, sizeof record);
    count = 1;
    GetWordOutlineForQUIR(xml.c_str(), &count, &record);
    EXPECT_EQ(0x3C3C, record.id);
}

}  // namespace

TEST(BadInput, UnreadableFilesGiveNothing)
{
    Folder folder;
    // Strings that contain zero bytes are built with an explicit length (12 and 6), as a plain
    // literal would end at its first zero.
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"empty", "", false},
        {"four bytes", "<a/>", false},
        {"truncated", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><Outlines Num=\"3\"><Outline Title=\"a", false},
        {"bom and zero", std::string("\xFF\xFE\0\0<\0a\0/\0>\0", 12), false},
        {"binary", std::string("\x00\x01\x02\x03\x04\x05", 6), false},
        {"not WordInfo children", "<WordInfo><Other Num=\"5\"/></WordInfo>", true},
        {"deep", std::string(100000, '<'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same path. Their sizes all differ, so a parse kept from an
        // earlier case cannot be taken for the new file.
        const std::string path = folder.Path("bad.xml");
        docinfotest::WriteText(path, c.bytes);
        ExpectNothingRead(Wide(path), c.loads);
    }
    ExpectNothingRead(u"/nonexistent/file.xml", false);
    ExpectNothingRead(u"", false);
    int32_t count = 0;
    EXPECT_EQ(0, GetWordOutlineForQUIR(nullptr, &count, nullptr));
    EXPECT_EQ(0, GetWordOutlineForZID(u"/x", nullptr, nullptr));
}

// Each Outline sits inside the one before, so the nesting is as deep as the count. Depth 200 has
// to load, because a refusal is accepted only above 256; depth 5000 may be refused, but if it
// loads the walk must return every entry.
TEST(BadInput, DeepNestingIsRefusedOrWalkedWithoutRecursion)
{
    Folder folder;
    for (int depth : {200, 5000}) {
        SCOPED_TRACE(depth);
        std::string body = "<Outlines Level=\"0\" Num=\"" + std::to_string(depth) + "\">";
        for (int i = 0; i < depth; ++i)
            body += "<Outline Title=\"t\">";
        for (int i = 0; i < depth; ++i)
            body += "</Outline>";
        body += "</Outlines>";
        const std::string path = folder.Path("deep.xml");
        docinfotest::WriteText(path, docinfotest::InfoXml(body));
        int32_t count = 0;
        const uint8_t loaded = GetWordOutlineForZID(Wide(path).c_str(), &count, nullptr);
        if (!loaded) {
            EXPECT_GT(depth, 256);  // beyond the parser's nesting bound
            continue;
        }
        ASSERT_EQ(depth, count);
        std::vector<__tagCATALOGNODE> nodes(static_cast<size_t>(count));
        ASSERT_EQ(1, GetWordOutlineForZID(Wide(path).c_str(), &count, nodes.data()));
        // Entries are numbered from 1 in document order. At depth 200 the last entry is number 200
        // and its parent is number 199; the QUIR records below carry that same number as their id.
        EXPECT_EQ(depth - 1, nodes.back().parent);
        std::vector<QuirOutlineRecord> records(static_cast<size_t>(count));
        ASSERT_EQ(1, GetWordOutlineForQUIR(Wide(path).c_str(), &count, records.data()));
        EXPECT_EQ(depth, records.back().id);
    }
}

TEST(BadInput, HostileNumbersStayInRange)
{
    Folder folder;
    const std::string path = folder.Path("n.xml");
    docinfotest::WriteText(path, docinfotest::InfoXml(
                                     R"(<GotoPageLinks Num="-5"><GotoPageLink SrcLeft="nan" SrcTop="-1e300" SrcRight="inf" )"
                                     R"(SrcBottom="99999999999" OwnerPage="99999999999" DestPage="-2147483648"/></GotoPageLinks>)"));
    int32_t count = 0;
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(Wide(path).c_str(), &count, nullptr));
    // The count comes from the Num attribute as written, not from the number of child elements.
    EXPECT_EQ(-5, count);
    __tagGOTOPAGELINK link{};
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(Wide(path).c_str(), &count, &link));
    EXPECT_EQ(0, link.head.kind);  // a negative capacity writes nothing
    count = 1;
    // The idle page -5 is above the destination INT32_MIN, so no idle page is strictly below it
    // and nothing is subtracted. Subtracting even 1 there would overflow.
    const int32_t idle[] = {-5};
    GetIdlePageArray(idle, 1);
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(Wide(path).c_str(), &count, &link));
    ClearIdlePageArray();
    // The values are truncated and held inside int32: nan gives 0, -1e300 the minimum, and both
    // inf and 99999999999 the maximum.
    EXPECT_EQ(0, link.head.left);
    EXPECT_EQ(INT32_MIN, link.head.top);
    EXPECT_EQ(INT32_MAX, link.head.right);
    EXPECT_EQ(INT32_MAX, link.head.bottom);
    EXPECT_EQ(INT32_MIN, link.destPage);  // no idle page lies below it
}
