// WriteInfoXml and the outline tree writer: the file's exact bytes, its
// acceptance by xmllint, and the readers giving the records back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocInfoTestSupport.h"
#include "WordInfoCore.h"
#include "docinfo/DocInfoProbe.h"

using docinfotest::Folder;
using docinfotest::ReadText;
using docinfotest::Wide;

namespace {

// The title is bytes in the ANSI code page, not UTF-8. Zeroing the record first matters twice:
// strncpy stops one byte short of the field, so a long title still ends in zero, and the
// round-trip test compares whole records with memcmp.
__tagCATALOGNODE Node(uint16_t number, uint16_t parent, int32_t page, const char* title, double x = 0, double y = 0)
{
    __tagCATALOGNODE node{};
    node.number = number;
    node.parent = parent;
    node.page = page;
    node.destKind = 1;
    node.dest[0] = x;
    node.dest[1] = y;
    std::strncpy(node.title, title, sizeof node.title - 1);
    return node;
}

// The box is passed as left, top, right, bottom, while the XML lists top, bottom, left, right. The
// target position is the same in each link, 72.5 and 100.
__tagGOTOPAGELINK Goto(int32_t owner, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dest)
{
    __tagGOTOPAGELINK link{};
    link.head.kind = 1;
    link.head.ownerPage = owner;
    link.head.left = left;
    link.head.top = top;
    link.head.right = right;
    link.head.bottom = bottom;
    link.destPage = dest;
    link.flag = 1;
    link.dest[0] = 72.5;
    link.dest[1] = 100.0;
    return link;
}

// The writer takes the address as UTF-16 units, copied here as bytes into the field; the reader
// later returns the same field as ANSI text. The address must be shorter than the field, and the
// zeroed record supplies its end.
__tagADDRESSLINK Address(int32_t owner, const std::u16string& address)
{
    __tagADDRESSLINK link{};
    link.head.kind = 2;
    link.head.ownerPage = owner;
    link.head.left = 1;
    link.head.top = 2;
    link.head.right = 3;
    link.head.bottom = 4;
    std::memcpy(link.address, address.data(), address.size() * 2);
    return link;
}

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Uses EXPECT, so a rejected file is reported with xmllint's message and the calling test
// continues.
void ExpectXmllintAccepts(const std::string& path)
{
    int status = -1;
    const std::string out = docinfotest::Run("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(0, status) << out;
}

}  // namespace

TEST(InfoXmlWriter, FileBytesAreGolden)
{
    Folder folder;
    const std::string path = folder.Path("w.xml");
    // Parents 0, 1, 1 nest; a node that is its own parent is left out.
    const std::vector<__tagCATALOGNODE> nodes = {Node(1, 0, 3, "Top", 1.5, 2), Node(2, 1, 4, "A&B"),
                                                 Node(3, 1, 5, ""), Node(4, 4, 6, "self")};
    // Left 10, top 20, right 30, bottom 40 should appear as SrcTop="20" SrcBottom="40"
    // SrcLeft="10" SrcRight="30".
    const std::vector<__tagGOTOPAGELINK> go = {Goto(2, 10, 20, 30, 40, 7)};
    const std::vector<__tagADDRESSLINK> address = {Address(3, u"http://x/?a=1&b=\"2\"")};
    ASSERT_EQ(1, WriteInfoXml(Wide(path).c_str(), 4, nodes.data(), 1, go.data(), 1, address.data()));
    const std::string text = ReadText(path);
    // Num is the number of nodes passed in, 4, although only three are written. The address stands
    // in single quotes and its own double quotes are still escaped. The attribute order is part of
    // the comparison, and here Num comes before Level.
    EXPECT_EQ(std::string(kDeclaration) +
                  R"(<WordInfo><Outlines Num="4" Level="0">)"
                  R"(<Outline Level="1" Title="Top" PageNum="3" PageMode="1" Param1="1.5" Param2="2" Param3="0">)"
                  R"(<Outline Level="2" Title="A&amp;B" PageNum="4" PageMode="1" Param1="0" Param2="0" Param3="0" />)"
                  R"(<Outline Level="2" Title="" PageNum="5" PageMode="1" Param1="0" Param2="0" Param3="0" />)"
                  R"(</Outline></Outlines>)"
                  R"(<GotoPageLinks Num="1"><GotoPageLink OwnerPage="2" SrcTop="20" SrcBottom="40" SrcLeft="10" )"
                  R"(SrcRight="30" DispType="1" DestPage="7" Param1="72.5" Param2="100" Param3="0" /></GotoPageLinks>)"
                  R"(<AddressLinks Num="1"><AddressLink OwnerPage="3" SrcTop="2" SrcBottom="4" SrcLeft="1" SrcRight="3" )"
                  R"(Address='http://x/?a=1&amp;b=&quot;2&quot;' /></AddressLinks></WordInfo>)",
              text);
    EXPECT_EQ(std::string::npos, text.find('\n'));
    ExpectXmllintAccepts(path);
}

TEST(InfoXmlWriter, NothingToWriteAndOnlyAddressLinks)
{
    Folder folder;
    const std::string path = folder.Path("a.xml");
    // A null path, an empty path and a call with no records are each refused with 0. The outline
    // count of 0 and the negative link count in the third call both count as nothing to write.
    EXPECT_EQ(0, WriteInfoXml(nullptr, 1, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(0, WriteInfoXml(u"", 1, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(0, WriteInfoXml(Wide(path).c_str(), 0, nullptr, -1, nullptr, 0, nullptr));
    const std::vector<__tagADDRESSLINK> address = {Address(1, u"mailto:a@b")};
    ASSERT_EQ(1, WriteInfoXml(Wide(path).c_str(), 0, nullptr, 0, nullptr, 1, address.data()));
    const std::string text = ReadText(path);
    // One address link is enough for a file, and the two empty lists are still written with Num 0.
    EXPECT_NE(std::string::npos, text.find(R"(<Outlines Num="0" Level="0" /><GotoPageLinks Num="0" /><AddressLinks Num="1">)"));
}

TEST(InfoXmlWriter, ReadersGiveTheRecordsBack)
{
    Folder folder;
    const std::string path = folder.Path("r.xml");
    // The first title is GBK for U+4E2D U+6587. It has to pass through the XML's UTF-8 and come
    // back as the same four bytes.
    const std::vector<__tagCATALOGNODE> nodes = {Node(1, 0, 3, "\xD6\xD0\xCE\xC4", 10.25, 20), Node(2, 1, 4, "b"),
                                                 Node(3, 0, 9, "c", -1.5, 0)};
    const std::vector<__tagGOTOPAGELINK> go = {Goto(2, 10, 20, 30, 40, 7), Goto(5, -1, 0, 1, 2, 1)};
    const std::vector<__tagADDRESSLINK> address = {Address(3, u"http://example.org/\u4E2D")};
    ASSERT_EQ(1, WriteInfoXml(Wide(path).c_str(), 3, nodes.data(), 2, go.data(), 1, address.data()));

    int32_t count = 0;
    // The readers are called twice: with a null buffer they only report the count, and the caller
    // then passes an array of that size.
    ASSERT_EQ(1, GetWordOutlineForZID(Wide(path).c_str(), &count, nullptr));
    ASSERT_EQ(3, count);
    std::vector<__tagCATALOGNODE> back(3);
    ASSERT_EQ(1, GetWordOutlineForZID(Wide(path).c_str(), &count, back.data()));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        __tagCATALOGNODE expected = nodes[i];
        // The writer was given no children mark. The reader derives it from the nesting, and only
        // node 1 has a child, node 2. All other bytes must come back as they were, including the
        // unused end of the title.
        expected.hasChildren = i == 0 ? 1 : 0;
        EXPECT_EQ(0, std::memcmp(&expected, &back[i], sizeof expected));
    }
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(Wide(path).c_str(), &count, nullptr));
    ASSERT_EQ(2, count);
    std::vector<__tagGOTOPAGELINK> goBack(2);
    ASSERT_EQ(1, GetWordGotoPageLinkForZID(Wide(path).c_str(), &count, goBack.data()));
    for (int i = 0; i < 2; ++i) {
        __tagGOTOPAGELINK expected = go[i];
        // The reader sets this field to 255 whatever was written, so the expected record is
        // adjusted before the comparison. The second link also shows that a negative left edge
        // survives.
        expected.head.value11 = 255;
        EXPECT_EQ(0, std::memcmp(&expected, &goBack[i], sizeof expected)) << i;
    }
    ASSERT_EQ(1, GetWordAddressLinkForZID(Wide(path).c_str(), &count, nullptr));
    ASSERT_EQ(1, count);
    __tagADDRESSLINK addressBack{};
    ASSERT_EQ(1, GetWordAddressLinkForZID(Wide(path).c_str(), &count, &addressBack));
    EXPECT_EQ(3, addressBack.head.ownerPage);
    // U+4E2D went in as one UTF-16 unit and comes back as the two GBK bytes D6 D0.
    EXPECT_STREQ("http://example.org/\xD6\xD0", addressBack.address);  // the ANSI form
}

TEST(InfoXmlWriter, LargeCataloguesAndCycles)
{
    Folder folder;
    const std::string path = folder.Path("big.xml");
    // 20,000 nodes, each the child of the one before: written in linear time
    // without recursion; a cycle (5 <-> 6) and a node numbered like an earlier
    // one are written at most once.
    std::vector<__tagCATALOGNODE> nodes;
    // Node i has parent i - 1 and page i, so node 1 hangs at the top and a page number in the text
    // identifies its node.
    for (uint16_t i = 1; i <= 20000; ++i)
        nodes.push_back(Node(i, uint16_t(i - 1), i, "n"));
    // Index 4 is node 5, whose child 6 now becomes its parent as well. That cuts both, and
    // everything below them, off from the top.
    nodes[4].parent = 6;
    nodes.push_back(Node(3, 2, 1, "again"));
    ASSERT_EQ(1, WriteInfoXml(Wide(path).c_str(), int32_t(nodes.size()), nodes.data(), 0, nullptr, 0, nullptr));
    const std::string text = ReadText(path);
    // The repeated number 3 has parent 2, so the node lands at level 3, beside the first node 3.
    EXPECT_NE(std::string::npos, text.find("<Outline Level=\"3\" Title=\"again\""));
    // The closing quote keeps pages such as 50 from matching. Node 4 is the last one of the chain
    // that can still be reached from the top.
    EXPECT_EQ(std::string::npos, text.find("PageNum=\"5\""));  // 5 and its descendants hang in a cycle
    EXPECT_NE(std::string::npos, text.find("PageNum=\"4\""));

    // An unbroken chain is cut where the readers' nesting bound would refuse the file.
    nodes.pop_back();
    // Gives node 5 its old parent back, so that the 20,000 nodes form one chain again.
    nodes[4].parent = 4;
    ASSERT_EQ(1, WriteInfoXml(Wide(path).c_str(), int32_t(nodes.size()), nodes.data(), 0, nullptr, 0, nullptr));
    int32_t count = 0;
    ASSERT_EQ(1, GetWordOutlineForZID(Wide(path).c_str(), &count, nullptr));
    // The count follows Num, the number of nodes handed to the writer, not the number of elements
    // that are in the file.
    EXPECT_EQ(20000, count);
    std::vector<__tagCATALOGNODE> back(20000);
    ASSERT_EQ(1, GetWordOutlineForZID(Wide(path).c_str(), &count, back.data()));
    // Index 253 holds node 254, the deepest one written, and it has no children although node 255
    // names it as parent. With WordInfo and Outlines around them, the 254 nested entries make 256
    // levels of elements.
    EXPECT_EQ(254, back[253].number);
    EXPECT_EQ(0, back[253].hasChildren);
    EXPECT_EQ(0, back[254].number);  // not in the file
}

TEST(OutlineTreeWriter, NestsByLevel)
{
    // An entry goes under the nearest earlier one with a lower level. In 1, 3, 2 the 2 is not
    // deeper than the 3, so both hang under the 1. A list starting with 2 gets no filler above it.
    // Levels are capped at 9, so in 1, 12, 9 the last two are siblings.
    struct Case {
        std::vector<int32_t> levels;
        const char* outlines;
    } cases[] = {
        {{1, 2, 2, 1}, R"(<o L="1"><o L="2" /><o L="2" /></o><o L="1" />)"},
        {{2, 1}, R"(<o L="2" /><o L="1" />)"},
        {{1, 3, 2}, R"(<o L="1"><o L="3" /><o L="2" /></o>)"},
        {{1, 12, 9}, R"(<o L="1"><o L="9" /><o L="9" /></o>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.levels));
        xmldom::CXmlDomDocument document;
        const xmldom::CXMLDOMNode root = xmldom::CreateXmlDocument(document, u"WordInfo");
        std::vector<docinfo::OutlineEntry> entries;
        for (int32_t level : c.levels)
            entries.push_back({level, 1, CWideString(), 0, 0});
        ASSERT_TRUE(docinfo::WriteOutlineTree(root, entries, true));
        std::string text = document.Print();
        // The rest of the attributes are removed and the tags shortened, so the expected strings
        // show just the nesting. Each loop ends because no replacement contains the text searched
        // for, and "<Outlines" is left alone because of its s.
        const std::string fixed = R"( Title=" " PageNum="1" PageMode="1" Param1="0" Param2="0" Param3="0")";
        for (size_t at; (at = text.find(fixed)) != std::string::npos;)
            text.erase(at, fixed.size());
        for (size_t at; (at = text.find("<Outline Level=")) != std::string::npos;)
            text.replace(at, 15, "<o L=");
        for (size_t at; (at = text.find("</Outline>")) != std::string::npos;)
            text.replace(at, 10, "</o>");
        EXPECT_EQ(std::string(kDeclaration) + "<WordInfo><Outlines Level=\"0\" Num=\"" +
                      std::to_string(c.levels.size()) + "\">" + c.outlines + "</Outlines></WordInfo>",
                  text);
    }
}

TEST(OutlineTreeWriter, EmptyTitleIsOneSpaceAndNumFollowsKeepOutline)
{
    Folder folder;
    xmldom::CXmlDomDocument document;
    const xmldom::CXMLDOMNode root = xmldom::CreateXmlDocument(document, u"WordInfo");
    // With the last argument false, Num is 0 although the entry itself is still written.
    ASSERT_TRUE(docinfo::WriteOutlineTree(root, {{1, 2, CWideString(), 1.25f, 3.5f}}, false));
    const std::string path = folder.Path("t.xml");
    ASSERT_TRUE(xmldom::SaveXmlFile(document, CWideString(Wide(path).c_str())));
    const std::string text = ReadText(path);
    EXPECT_NE(std::string::npos, text.find(R"(<Outlines Level="0" Num="0"><Outline Level="1" Title=" " PageNum="2" PageMode="1" Param1="1.25" Param2="3.5" Param3="0" />)"));
    ExpectXmllintAccepts(path);
    int32_t count = 1;
    // The reader returns the entry in spite of Num being 0, with the title as a single space
    // followed by the end. 1.25 is exact in both float and double, so comparing for equality is
    // sound.
    QuirOutlineRecord record{};
    ASSERT_EQ(1, GetWordOutlineForQUIR(Wide(path).c_str(), &count, &record));
    EXPECT_EQ(u' ', record.title[0]);
    EXPECT_EQ(0, record.title[1]);
    EXPECT_EQ(1.25, record.param1);
}
