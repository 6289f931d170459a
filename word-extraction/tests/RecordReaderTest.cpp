// The outline, link and structure readers over hand-written Word-structure XML.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocInfoTestSupport.h"
#include "docinfo/DocInfoProbe.h"
#include "platform/CodePage.h"

using docinfotest::Folder;
using docinfotest::IdlePages;
using docinfotest::InfoXml;
using docinfotest::Wide;

namespace {

// Every document of a test is written to the same info.xml, so a test has to finish reading one
// before it builds the next; a path returned earlier then names the newer content.
class Readers : public ::testing::Test {
protected:
    std::u16string Xml(const std::string& body)
    {
        const std::string path = folder.Path("info.xml");
        docinfotest::WriteText(path, InfoXml(body));
        return Wide(path);
    }

    Folder folder;
};

// The search is limited to the 256 units of the field. If no terminator is found, find returns
// npos and substr takes all 256 units, so a full field is still read without running past it.
std::string Utf16Title(const QuirOutlineRecord& r)
{
    std::u16string_view view(r.title, 256);
    return docinfotest::Utf8(std::u16string(view.substr(0, view.find(u'\0'))));
}

}  // namespace

TEST_F(Readers, OutlineEntriesNumberedInPreOrderWithParents)
{
    // A (children B, C), D; and a chain of three levels.
    const auto xml = Xml(R"(<Outlines Level="0" Num="4">)"
                         R"(<Outline Level="1" Title="A" PageNum="1" Param1="1.5" Param2="2"><Outline Level="2" Title="B" PageNum="2"/>)"
                         R"(<Outline Level="2" Title="C" PageNum="3"/></Outline><Outline Level="1" Title="D" PageNum="4"/></Outlines>)");
    // The readers are called twice: with a null array they only report the count, then the caller
    // allocates that many records and passes the same count back with the array.
    int32_t count = 0;
    ASSERT_EQ(1, GetWordOutlineForQUIR(xml.c_str(), &count, nullptr));
    ASSERT_EQ(4, count);
    std::vector<QuirOutlineRecord> quir(4);
    ASSERT_EQ(1, GetWordOutlineForQUIR(xml.c_str(), &count, quir.data()));
    EXPECT_EQ(4, count);
    std::vector<__tagCATALOGNODE> zid(4);
    ASSERT_EQ(1, GetWordOutlineForZID(xml.c_str(), &count, zid.data()));
    // Numbers follow document order and start at 1, so parent 0 means top level: B and C both name
    // A as 1, and D goes back to 0. The children column is a flag and not a total, which is why A
    // expects 1 with two children.
    const struct {
        uint16_t id, parent;
        uint8_t children;
        int32_t page;
        const char* title;
    } expected[] = {{1, 0, 1, 1, "A"}, {2, 1, 0, 2, "B"}, {3, 1, 0, 3, "C"}, {4, 0, 0, 4, "D"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].id, quir[i].id);
        EXPECT_EQ(expected[i].parent, quir[i].parentId);
        EXPECT_EQ(expected[i].children, quir[i].hasChildren);
        EXPECT_EQ(expected[i].page, quir[i].page);
        EXPECT_EQ(1, quir[i].destKind);
        EXPECT_EQ(expected[i].title, Utf16Title(quir[i]));
        EXPECT_EQ(expected[i].id, zid[i].number);
        EXPECT_EQ(expected[i].parent, zid[i].parent);
        EXPECT_EQ(expected[i].children, zid[i].hasChildren);
        EXPECT_EQ(expected[i].page, zid[i].page);
        EXPECT_STREQ(expected[i].title, zid[i].title);
    }
    EXPECT_EQ(1.5, quir[0].param1);
    EXPECT_EQ(2.0, zid[0].dest[1]);
    // A's element has no Param3, and the missing attribute reads as 0.
    EXPECT_EQ(0.0, zid[0].dest[2]);

    const auto chain = Xml(R"(<Outlines Level="0" Num="3"><Outline Level="1" Title="a"><Outline Level="2" Title="b">)"
                           R"(<Outline Level="3" Title="c"/></Outline></Outline></Outlines>)");
    std::vector<__tagCATALOGNODE> nodes(3);
    // The array size is already known here, so the count is set by hand and the query call is left
    // out.
    count = 3;
    ASSERT_EQ(1, GetWordOutlineForZID(chain.c_str(), &count, nodes.data()));
    EXPECT_EQ((std::vector<int>{nodes[0].number, nodes[1].number, nodes[2].number}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((std::vector<int>{nodes[0].parent, nodes[1].parent, nodes[2].parent}), (std::vector<int>{0, 1, 2}));
    // Only the innermost entry has no children. Each level's parent is the entry just before it,
    // so this chain catches a reader that attaches every nested entry to the first one.
    EXPECT_EQ((std::vector<int>{nodes[0].hasChildren, nodes[1].hasChildren, nodes[2].hasChildren}),
              (std::vector<int>{1, 1, 0}));
}

TEST_F(Readers, CountThenArrayAgreesWithNumAndNeverWritesBeyondTheCount)
{
    // Num 3, two elements: the third record stays as the caller left it.
    const auto fewer = Xml(R"(<Outlines Level="0" Num="3"><Outline Title="x"/><Outline Title="y"/></Outlines>)");
    int32_t count = 0;
    ASSERT_EQ(1, GetWordOutlineForZID(fewer.c_str(), &count, nullptr));
    ASSERT_EQ(3, count);
    std::vector<__tagCATALOGNODE> nodes(3);
    // The fill pattern makes unwritten memory recognisable. The cast to void* keeps the compiler
    // from warning about memset on a class type.
    std::memset(static_cast<void*>(nodes.data()), 0xAB, sizeof(__tagCATALOGNODE) * 3);
    ASSERT_EQ(1, GetWordOutlineForZID(fewer.c_str(), &count, nodes.data()));
    EXPECT_EQ(2, nodes[1].number);
    // The number field is two bytes wide, so an untouched one reads as the fill byte twice.
    EXPECT_EQ(0xABAB, nodes[2].number);

    // Num 1, three elements (and three links): one record each, the next untouched.
    const auto more = Xml(R"(<Outlines Level="0" Num="1"><Outline Title="x"><Outline Title="y"/></Outline><Outline/></Outlines>)"
                          R"(<GotoPageLinks Num="1"><GotoPageLink OwnerPage="1"/><GotoPageLink OwnerPage="2"/></GotoPageLinks>)"
                          R"(<AddressLinks Num="1"><AddressLink Address="a"/><AddressLink Address="b"/></AddressLinks>)");
    // Num decides the count, not the elements found: this document holds three outline elements
    // but reports 1.
    ASSERT_EQ(1, GetWordOutlineForQUIR(more.c_str(), &count, nullptr));
    ASSERT_EQ(1, count);
    // One record more than the count is allocated, so a write past the count lands in owned memory
    // and shows as a changed fill pattern.
    std::vector<QuirOutlineRecord> quir(2);
    std::memset(static_cast<void*>(quir.data()), 0xCD, sizeof(QuirOutlineRecord) * 2);
    ASSERT_EQ(1, GetWordOutlineForQUIR(more.c_str(), &count, quir.data()));
    EXPECT_EQ(1, quir[0].id);
    // The flag describes the XML and not the array: x is marked as having children even though y
    // gets no record of its own.
    EXPECT_EQ(1, quir[0].hasChildren);
    EXPECT_EQ(0xCDCD, quir[1].id);
    std::vector<__tagGOTOPAGELINK> go(2);
    std::memset(static_cast<void*>(go.data()), 0xEE, sizeof(__tagGOTOPAGELINK) * 2);
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(more.c_str(), &count, nullptr));
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(more.c_str(), &count, go.data()));
    EXPECT_EQ(1, go[0].head.ownerPage);
    EXPECT_EQ(0xEE, go[1].head.kind);
    std::vector<__tagADDRESSLINK> address(2);
    std::memset(static_cast<void*>(address.data()), 0xEE, sizeof(__tagADDRESSLINK) * 2);
    // There is no separate count query for the address links; the count is still 1 from the page
    // link calls, which is also the Num of this list.
    ASSERT_EQ(1, GetWordAddressLinkForZID(more.c_str(), &count, address.data()));
    EXPECT_STREQ("a", address[0].address);
    EXPECT_EQ(0xEE, address[1].head.kind);
}

TEST_F(Readers, IdlePagesRenumberOutlineAndLinkPages)
{
    const auto xml = Xml(R"(<Outlines Level="0" Num="3"><Outline PageNum="6"/><Outline PageNum="5"/><Outline PageNum="2"/></Outlines>)"
                         R"(<GotoPageLinks Num="1"><GotoPageLink OwnerPage="6" DestPage="1"/></GotoPageLinks>)"
                         R"(<AddressLinks Num="1"><AddressLink OwnerPage="7"/></AddressLinks>)");
    // A page number drops by the number of idle pages strictly below it. With idle pages 2 and 5,
    // page 6 becomes 4, page 5 becomes 4 because only page 2 lies below it, and page 2 stays 2.
    // The address link on page 7 becomes 5. The link target is page 1, which has nothing below it,
    // so it stays 1 in each row.
    struct Case {
        std::vector<int32_t> idle;
        std::vector<int32_t> pages;
        int32_t owner, dest, addressOwner;
    } cases[] = {
        {{2, 5}, {4, 4, 2}, 4, 1, 5},
        {{1}, {5, 4, 1}, 5, 1, 6},
        {{}, {6, 5, 2}, 6, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.idle));
        // The idle pages reach the readers through this object and not as an argument, so it has
        // to stay in scope across all four reader calls of the case.
        IdlePages idle(c.idle);
        int32_t count = 3;
        std::vector<QuirOutlineRecord> quir(3);
        std::vector<__tagCATALOGNODE> zid(3);
        ASSERT_EQ(1, GetWordOutlineForQUIR(xml.c_str(), &count, quir.data()));
        ASSERT_EQ(1, GetWordOutlineForZID(xml.c_str(), &count, zid.data()));
        EXPECT_EQ(c.pages, (std::vector<int32_t>{quir[0].page, quir[1].page, quir[2].page}));
        EXPECT_EQ(c.pages, (std::vector<int32_t>{zid[0].page, zid[1].page, zid[2].page}));
        count = 1;
        __tagGOTOPAGELINK go{};
        __tagADDRESSLINK address{};
        ASSERT_EQ(1, GetWordGotoPageLinkForZID(xml.c_str(), &count, &go));
        ASSERT_EQ(1, GetWordAddressLinkForZID(xml.c_str(), &count, &address));
        EXPECT_EQ(c.owner, go.head.ownerPage);
        EXPECT_EQ(c.dest, go.destPage);
        EXPECT_EQ(c.addressOwner, address.head.ownerPage);
    }
}

TEST_F(Readers, LinkRecordsTruncateBoxesAndKeepReservedBytes)
{
    const auto xml = Xml(R"(<GotoPageLinks Num="1"><GotoPageLink OwnerPage="3" SrcTop="20.7" SrcBottom="40" SrcLeft="12.9" )"
                         R"(SrcRight="-3.5" DispType="1" DestPage="9" Param1="72.5" Param2="100" Param3="0"/></GotoPageLinks>)"
                         R"(<AddressLinks Num="1"><AddressLink OwnerPage="2" SrcTop="1" SrcBottom="2" SrcLeft="-0.9" )"
                         R"(SrcRight="1e12" Address="http://example.org/&#x4E2D;"/></AddressLinks>)");
    int32_t count = 1;
    __tagGOTOPAGELINK go;
    // Every byte is set beforehand, so the checks below can tell fields the reader writes from
    // those it leaves alone.
    std::memset(&go, 0x5A, sizeof go);
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(xml.c_str(), &count, &go));
    // No attribute supplies this field, and the reader leaves the caller's bytes in place, as it
    // does for mediaName below.
    EXPECT_EQ(0x5A5A, go.head.version);
    EXPECT_EQ(1, go.head.kind);
    EXPECT_EQ(3, go.head.ownerPage);
    // This field and value11 have no attribute either, but unlike the version they are written,
    // with the fixed values 0 and 255.
    EXPECT_EQ(0.0f, go.head.value7);
    EXPECT_EQ(255u, go.head.value11);
    // Box edges are cut toward zero and not rounded or floored: 12.9 gives 12, 20.7 gives 20, and
    // -3.5 gives -3 where flooring would give -4.
    EXPECT_EQ(12, go.head.left);
    EXPECT_EQ(20, go.head.top);
    EXPECT_EQ(-3, go.head.right);
    EXPECT_EQ(40, go.head.bottom);
    EXPECT_EQ(uint8_t(0x5A), uint8_t(go.head.mediaName[0]));
    EXPECT_EQ(9, go.destPage);
    EXPECT_EQ(1, go.flag);
    EXPECT_EQ(72.5, go.dest[0]);
    EXPECT_EQ(100.0, go.dest[1]);
    EXPECT_EQ(0.0, go.dest[2]);
    // Only three parameters are stored. The bytes just after them are looked at one at a time,
    // since the fill pattern has no meaning as a double.
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(&go.dest[3]);
    EXPECT_EQ(0x5A, tail[0]);

    __tagADDRESSLINK address;
    std::memset(&address, 0x5A, sizeof address);
    ASSERT_EQ(1, GetWordAddressLinkForZID(xml.c_str(), &count, &address));
    // The kind tells the two link types apart: 2 for an address link, 1 for a page link.
    EXPECT_EQ(2, address.head.kind);
    // Cutting -0.9 toward zero gives 0, not -1.
    EXPECT_EQ(0, address.head.left);
    // 1e12 does not fit an int32_t, and converting it directly would be undefined behaviour in
    // C++, so the reader has to clamp to the largest value.
    EXPECT_EQ(INT32_MAX, address.head.right);
    // The character reference U+4E2D comes out as the two GBK bytes D6 D0, so the address is
    // neither UTF-8 nor still escaped.
    EXPECT_STREQ("http://example.org/\xD6\xD0", address.address);  // GBK
}

TEST_F(Readers, TitlesAndAddressesFitTheirFields)
{
    // 256 characters are the boundary case: they fill the title field of the ZID record exactly,
    // while the QUIR record gives up its last unit to the terminator and keeps 255.
    const std::string title256(256, 'T');
    const std::string title300(300, 'u');
    // 600 Chinese characters: 1200 GBK bytes, cut at a character boundary.
    std::string chinese;
    for (int i = 0; i < 600; ++i)
        chinese += "\xE4\xB8\xAD";
    const auto xml = Xml(R"(<Outlines Level="0" Num="3"><Outline Title=")" + title256 + R"("/><Outline Title=")" +
                         title300 + R"("/><Outline Title=" "/></Outlines><AddressLinks Num="1"><AddressLink Address=")" +
                         chinese + R"("/></AddressLinks>)");
    int32_t count = 3;
    std::vector<__tagCATALOGNODE> zid(3);
    std::memset(static_cast<void*>(zid.data()), 0x11, sizeof(__tagCATALOGNODE) * 3);
    ASSERT_EQ(1, GetWordOutlineForZID(xml.c_str(), &count, zid.data()));
    // The title is compared with memcmp because a full field has no terminator; a string
    // comparison would run on into whatever follows it.
    EXPECT_EQ(0, std::memcmp(zid[0].title, title256.data(), 256));  // no terminator
    // The fill would read as 0x1111 here, so 0 shows that the parent of a top-level entry is
    // really written.
    EXPECT_EQ(0, zid[0].parent);
    std::vector<QuirOutlineRecord> quir(3);
    ASSERT_EQ(1, GetWordOutlineForQUIR(xml.c_str(), &count, quir.data()));
    EXPECT_EQ(std::string(255, 'T'), Utf16Title(quir[0]));
    EXPECT_EQ(std::string(255, 'u'), Utf16Title(quir[1]));
    // A title of one space survives, so the reader neither trims titles nor drops attributes that
    // hold only white space.
    EXPECT_EQ(" ", Utf16Title(quir[2]));

    count = 1;
    __tagADDRESSLINK address{};
    ASSERT_EQ(1, GetWordAddressLinkForZID(xml.c_str(), &count, &address));
    // The length is bounded by the field size, so the check stays inside the field even if the
    // terminator were missing.
    const size_t length = strnlen(address.address, sizeof address.address);
    // 1022 bytes are 511 whole characters of two bytes each. An odd length would mean that the
    // last character was cut in half.
    EXPECT_EQ(1022u, length);
    EXPECT_EQ('\xD6', address.address[0]);
}

TEST_F(Readers, FilePathAndName)
{
    const auto xml = Xml("<FilePath>/home/u/docs</FilePath><FileName>report.doc</FileName>");
    // The reader hands back pointers instead of filling buffers; the test frees nothing and
    // compares the strings before it calls the reader again.
    const char16_t* path = nullptr;
    const char16_t* name = nullptr;
    ASSERT_EQ(1, GetWordFilePathAndName(xml.c_str(), &path, &name));
    EXPECT_EQ(u"/home/u/docs", std::u16string(path));
    EXPECT_EQ(u"report.doc", std::u16string(name));
    const auto none = Xml("");
    // A document without the two elements is still a success and yields an empty string, not null.
    // Building a std::u16string from null would be undefined.
    ASSERT_EQ(1, GetWordFilePathAndName(none.c_str(), &path, &name));
    EXPECT_EQ(u"", std::u16string(path));
    // A file that does not exist is a failure and returns 0, unlike missing elements.
    EXPECT_EQ(0, GetWordFilePathAndName(u"/nonexistent/x.xml", &path, &name));
}

TEST_F(Readers, StructureByPage)
{
    // Items on pages 2 and 5; PageInfo and Page elements run over pages 1 to 5.
    std::string body = R"(<StructureInfo ParagraphCount="3" PageCount="2">)";
    // Each page's top is ten times its number, so the area that comes back identifies the page it
    // was read from. The paragraph counts add up to the 3 in the header, and PageCount is 2
    // because only pages 2 and 5 hold items.
    for (int page = 1; page <= 5; ++page) {
        const int paragraphs = page == 2 ? 1 : page == 5 ? 2 : 0;
        body += "<PageInfo OwnerPage=\"" + std::to_string(page) + "\" SrcTop=\"" + std::to_string(page * 10) +
                "\" SrcLeft=\"1.5\" SrcRight=\"500\" SrcBottom=\"700.25\" ParagraphCount=\"" +
                std::to_string(paragraphs) + "\"/>";
    }
    body += R"(<Page OwnerPage="1"/><Page OwnerPage="2"><Paragraph SrcTop="10" SrcBottom="20" SrcLeft="30" SrcRight="40" )"
            R"(IsTitle="1" Type="7" Align="4" Indent="2.5" IsPreviors="1" IsNext="0" IsListNum="1"/></Page>)"
            R"(<Page OwnerPage="3"/><Page OwnerPage="4"/><Page OwnerPage="5">)"
            R"(<Paragraph Type="2" Align="3"/><Paragraph Type="0" Align="0" IsNext="1"/></Page></StructureInfo>)";
    const auto xml = Xml(body);
    IdlePages idle({1});  // not applied by the per-page reader

    // A top of -1 marks pages without a PageInfo element. Pages 0 and 6 lie outside the document,
    // yet the call returns 1 with a count of 0.
    struct Case {
        int32_t page, count;
        double top;
    } cases[] = {{2, 1, 20}, {3, 0, 30}, {5, 2, 50}, {6, 0, -1}, {0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The starting value is one no page has, so an expected 0 must have been written by the
        // reader.
        int32_t count = 99;
        PageInfoRecord area;
        std::memset(&area, 0x77, sizeof area);
        ASSERT_EQ(1, GetWordStructInfoByPageNum(xml.c_str(), c.page, &count, nullptr, &area));
        EXPECT_EQ(c.count, count);
        // The reader fills in the box of the area but not its page, so the caller's bytes remain
        // there.
        EXPECT_EQ(0x77777777, area.page);
        if (c.top >= 0) {
            EXPECT_EQ(c.top, area.top);
            EXPECT_EQ(1.5, area.left);
            EXPECT_EQ(700.25, area.bottom);
        }
    }

    // Page 3's count comes from its PageInfo; its Page holds nothing.
    ParagraphInfoRecord record;
    std::memset(&record, 0x33, sizeof record);
    int32_t count = 1;
    PageInfoRecord area{};
    ASSERT_EQ(1, GetWordStructInfoByPageNum(xml.c_str(), 3, &count, &record, &area));
    // An empty page leaves the caller's record as it was, even though the call returns 1.
    EXPECT_EQ(0x33333333, record.page);

    ASSERT_EQ(1, GetWordStructInfoByPageNum(xml.c_str(), 2, &count, &record, &area));
    // The page is the one asked for. Were the idle page 1 applied here, it would read 1.
    EXPECT_EQ(2, record.page);
    EXPECT_EQ(1, record.isTitle);
    // The XML spells this attribute IsPreviors, and the reader has to look it up under that
    // spelling.
    EXPECT_EQ(1, record.isPrevious);
    EXPECT_EQ(0, record.isNext);
    EXPECT_EQ(1, record.isListNum);
    EXPECT_EQ(30.0, record.left);
    EXPECT_EQ(10.0, record.top);
    EXPECT_EQ(40.0, record.right);
    EXPECT_EQ(20.0, record.bottom);
    // The document says Type 7 and Align 4, and both come back as 0, while Type 2 and Align 3 on
    // page 5 come through unchanged.
    EXPECT_EQ(0, record.type);
    EXPECT_EQ(0, record.align);
    EXPECT_EQ(2.5, record.indent);

    // There is one record more than page 5 has paragraphs, so the last one shows whether the
    // reader stops at two.
    std::vector<ParagraphInfoRecord> five(3);
    std::memset(static_cast<void*>(five.data()), 0x44, sizeof(ParagraphInfoRecord) * 3);
    count = 2;
    ASSERT_EQ(1, GetWordStructInfoByPageNum(xml.c_str(), 5, &count, five.data(), &area));
    EXPECT_EQ(2, five[0].type);
    EXPECT_EQ(3, five[0].align);
    EXPECT_EQ(0, five[1].type);
    EXPECT_EQ(1, five[1].isNext);
    EXPECT_EQ(0x44444444, five[2].page);

    // Counts and whole arrays: Page elements carry no box, no Paragraph is a
    // direct child.
    int32_t paragraphs = 0, pages = 0;
    // With both arrays null only the two counts are returned. They equal the header's attributes,
    // 3 and 2, and not the five Page elements.
    ASSERT_EQ(1, GetWordStructInfo(xml.c_str(), &paragraphs, &pages, nullptr, nullptr));
    EXPECT_EQ(3, paragraphs);
    EXPECT_EQ(2, pages);
    std::vector<ParagraphInfoRecord> all(3);
    // Two records match PageCount. They are filled from the first two Page elements, pages 1 and
    // 2, and not from pages 2 and 5, which hold the items; page 5 would be renumbered to 4.
    std::vector<PageInfoRecord> pageRecords(2);
    std::memset(static_cast<void*>(all.data()), 0x22, sizeof(ParagraphInfoRecord) * 3);
    ASSERT_EQ(1, GetWordStructInfo(xml.c_str(), &paragraphs, &pages, all.data(), pageRecords.data()));
    EXPECT_EQ(0x22222222, all[0].page);
    EXPECT_EQ(1, pageRecords[0].page);  // no idle page below page 1
    EXPECT_EQ(1, pageRecords[1].page);  // page 2 less the idle page 1
    // The PageInfo of page 2 has a top of 20, so 0 shows that this reader takes its boxes from
    // elsewhere.
    EXPECT_EQ(0.0, pageRecords[1].top);
}
