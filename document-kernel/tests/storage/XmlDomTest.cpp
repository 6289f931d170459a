/*
 * Exercises an XML document tree from bytes to nodes and back to bytes. The fixture initializes
 * the library before each test, wraps parsed documents in an owning pointer and turns a document
 * back into a string, so edits are checked by comparing saved text. Lookup and edit calls answer 0
 * on success and another number on failure, while a refused buffer gives a null document.
 */
#include "storage/XmlDom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class XmlDom : public ::testing::Test {
protected:
    void SetUp() override { InitXmlDom(); }

    static std::unique_ptr<CXmlDomDocument> Parse(const std::string& text)
    {
        return std::unique_ptr<CXmlDomDocument>(
            CXmlDomDocument::CreateFromBuffer(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size())));
    }
    // SaveToBuffer hands over an array that must be released with delete[]. A failure returns a
    // marker that equals none of the expected texts, so it shows up in the comparison.
    static std::string Saved(const CXmlDomDocument& document)
    {
        uint8_t* bytes = nullptr;
        int64_t length = 0;
        if (!CXmlDomDocument::SaveToBuffer(document, &bytes, &length))
            return "<failed>";
        std::string out(reinterpret_cast<char*>(bytes), size_t(length));
        delete[] bytes;
        return out;
    }
};

TEST_F(XmlDom, RefusedBuffers)
{
    EXPECT_EQ(Parse("<?a>"), nullptr);
    // A little-endian UTF-16 mark followed by a zero unit before the first tag.
    const uint8_t bom[] = {0xFF, 0xFE, 0, 0, '<', 0};
    EXPECT_EQ(CXmlDomDocument::CreateFromBuffer(bom, sizeof bom), nullptr);
    EXPECT_EQ(Parse("<a><b></a>"), nullptr);
    EXPECT_EQ(Parse(std::string(1000, 'x')), nullptr);
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    EXPECT_EQ(Parse(deep), nullptr);
    // The 65 attributes have distinct names, a0 to a64, so the refusal comes from their number and
    // not from a duplicate.
    std::string wide = "<a";
    for (int i = 0; i < 65; ++i)
        wide += " a" + std::to_string(i) + "=\"1\"";
    EXPECT_EQ(Parse(wide + "/>"), nullptr);
    EXPECT_EQ(Parse("<a>\xF4"), nullptr);  // a truncated UTF-8 sequence at the end
}

TEST_F(XmlDom, Utf16WithoutMarkAndWhiteSpace)
{
    std::u16string text = u"<?xml version=\"1.0\"?><Data><Item>  x  </Item><Blank>   </Blank></Data>";
    std::string bytes;
    // Low byte first and no byte order mark, so the parser has to recognize UTF-16 from the bytes
    // themselves.
    for (char16_t c : text) {
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    auto document = Parse(bytes);
    ASSERT_NE(document, nullptr);
    CWideString value;
    EXPECT_EQ(CXmlDomDocument::GetElementText(*document, CWideString(u"/Data/Item"), value), 0);
    EXPECT_TRUE(value == u"  x  ");
    CXmlDomHandle blank;
    ASSERT_EQ(CXmlDomDocument::FindElement(*document, CWideString(u"/Data/Blank"), &blank, true), 0);
    // Text of nothing but spaces counts as no text and answers 1, while the spaces around x above
    // are kept.
    EXPECT_EQ(CXmlDomHandle::GetText(blank, value), 1);
}

TEST_F(XmlDom, SetElementTextBuildsThePath)
{
    CXmlDomDocument document;
    // Indexes start at 1, so asking for the third Item in an empty document also creates two empty
    // ones before it.
    EXPECT_EQ(CXmlDomDocument::SetElementText(document, CWideString(u"/Data/Item[3]"), CWideString(u"three")), 0);
    EXPECT_EQ(Saved(document), "<Data><Item /><Item /><Item>three</Item></Data>");
    // The root is already Data and a document has only one root, so a path starting elsewhere
    // cannot be built.
    EXPECT_EQ(CXmlDomDocument::SetElementText(document, CWideString(u"/Other/Item"), CWideString(u"x")), 1);
    CWideString value;
    // The index on the root step makes no difference: Data[2] still finds the only root.
    EXPECT_EQ(CXmlDomDocument::GetElementText(document, CWideString(u"/Data[2]/Item[3]"), value), 0);
    EXPECT_TRUE(value == u"three");
    CXmlDomHandle handle;
    for (const char16_t* bad : {u"/Data/Item[0]", u"/Data/Item[x]", u"Data/Item", u"/Data/", u"/Data//Item",
                                u"/Data/[1]", u"/Data/Item]"})
        EXPECT_EQ(CXmlDomDocument::FindElement(document, CWideString(bad), &handle, true), 1);
}

TEST_F(XmlDom, TextAndAttributesAreCleaned)
{
    auto document = Parse("<r><a><b/></a></r>");
    ASSERT_NE(document, nullptr);
    CXmlDomHandle a;
    ASSERT_EQ(CXmlDomDocument::FindElement(*document, CWideString(u"/r/a"), &a, true), 0);
    // SetText replaces the child element b. The control character becomes one space and the
    // surrogate pair two, one for each UTF-16 unit.
    EXPECT_EQ(CXmlDomHandle::SetText(a, CWideString(u"x\u0001y\xD83D\xDE00")), 0);
    EXPECT_EQ(CXmlDomHandle::SetAttribute(a, u"k", u"1\u0002&<"), 0);
    EXPECT_EQ(Saved(*document), "<r><a k=\"1 &amp;&lt;\">x y  </a></r>");
    EXPECT_EQ(CXmlDomHandle::CountAttributes(a), 1);
    CWideString name;
    EXPECT_EQ(CXmlDomHandle::GetAttributeName(a, 0, name), 0);
    EXPECT_TRUE(name == u"k");
    EXPECT_EQ(CXmlDomHandle::GetAttributeName(a, 1, name), 1);
    CXmlDomHandle empty;
    EXPECT_EQ(CXmlDomHandle::CountAttributes(empty), -1);
    EXPECT_EQ(CXmlDomHandle::GetText(empty, name), 4);
}

TEST_F(XmlDom, SavedOnOneLine)
{
    auto document = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <a x=\"1\">t</a>\n  <b/>\n</r>\n");
    ASSERT_NE(document, nullptr);
    // White space between elements is not kept, and empty elements are written in the short form
    // with a space before the slash.
    EXPECT_EQ(Saved(*document), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><r><a x=\"1\">t</a><b /></r>");
}

}  // namespace
