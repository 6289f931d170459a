// The XML node library as the Word structure library uses it: number forms,
// the n-th child, characters XML cannot hold, loading and saving.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/CodePage.h"
#include "xmldom/XmlDomDocument.h"
#include "xmldom/XmlText.h"

namespace {

std::string Utf8(const CWideString& text)
{
    return xmldom::ToUtf8(text);
}

// Owns a fresh temporary folder with a path for one file in it, and removes both when it goes out
// of scope. The file itself is not created here.
class TempFile {
public:
    TempFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and holds the real folder name afterwards.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/xmldom-XXXXXX";
        folder = mkdtemp(pattern.data()) ? pattern : "/nonexistent";
        path = folder + "/t.xml";
    }
    ~TempFile()
    {
        // With an error code remove_all reports failure without a filesystem exception, which must
        // not escape a destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    CWideString Wide() const { return xmldom::FromUtf8(path.c_str()); }
    std::string Read() const
    {
        // Binary mode keeps line ends as they were saved, which the newline count in the save test
        // relies on. A file that cannot be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string folder, path;
};

}  // namespace

// Covers both branches of FormatNumber: 1e30 lies beyond 2^64 thousandths and takes the fixed
// notation. 10.0004 becomes 10000 thousandths after rounding and so prints without a fraction.
TEST(XmlNode, FormatNumberTable)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{1.5, "1.5"},   {2.0, "2"},        {-0.25, "-0.25"}, {10.0004, "10"}, {72.5, "72.5"},
                 {100.0, "100"}, {0.0, "0"},        {0.0005, "0.001"}, {-3.1415, "-3.142"}, {123456.78901, "123456.789"},
                 {1e30, "1000000000000000019884624838656"}, {-1e30, "-1000000000000000019884624838656"}};
    for (const auto& c : cases) {
        CWideString out;
        xmldom::FormatNumber(out, c.value);
        EXPECT_EQ(c.text, Utf8(out)) << c.value;
    }
}

TEST(XmlNode, FindsTheNthChildOfAName)
{
    xmldom::CXmlDomDocument document;
    const xmldom::CXMLDOMNode root = xmldom::CreateXmlDocument(document, u"R");
    ASSERT_FALSE(root.IsEmpty());
    // A document that already has a root refuses a second one and hands back an empty node.
    EXPECT_TRUE(xmldom::CreateXmlDocument(document, u"Again").IsEmpty());
    root.CreateChild(u"A").SetAttributeInt(u"n", 1);
    // The B between the two A elements shows that FindChild counts only children of the given
    // name, starting at 1.
    root.CreateChild(u"B");
    root.CreateChild(u"A").SetAttributeInt(u"n", 2);
    xmldom::CXMLDOMNode found;
    ASSERT_EQ(xmldom::kXmlOk, root.FindChild(2, u"A", &found));
    CWideString value;
    ASSERT_EQ(xmldom::kXmlOk, found.GetAttribute(u"n", value));
    EXPECT_EQ("2", Utf8(value));
    // The result codes differ by cause: too high an index is not found, a zero index or empty name
    // is a bad argument, and a default-constructed node is no node.
    EXPECT_EQ(xmldom::kXmlNotFound, root.FindChild(3, u"A", &found));
    EXPECT_EQ(xmldom::kXmlBadArgument, root.FindChild(0, u"A", &found));
    EXPECT_EQ(xmldom::kXmlBadArgument, root.FindChild(1, u"", &found));
    EXPECT_EQ(xmldom::kXmlNoNode, xmldom::CXMLDOMNode().FindChild(1, u"A", &found));
    EXPECT_TRUE(root.HasChildElement());
    EXPECT_FALSE(found.HasChildElement());
    xmldom::CXMLDOMNode first;
    ASSERT_EQ(xmldom::kXmlOk, root.GetFirstChild(&first));
    EXPECT_TRUE(first.HasName(u"A"));
}

// Saves a document in an inner scope, so it is gone before the file is read, then checks the raw
// bytes and the reloaded text.
TEST(XmlNode, SavesOneLineAndLoadsItBack)
{
    TempFile file;
    {
        xmldom::CXmlDomDocument document;
        const xmldom::CXMLDOMNode root = xmldom::CreateXmlDocument(document, u"WordInfo");
        const xmldom::CXMLDOMNode child = root.CreateChild(u"FilePath");
        // Mixes a backslash, non-ASCII characters, a double space and a line break, all of which
        // have to survive the round trip.
        CWideString text(u"C:\\\u6587\u6863  two\nlines");
        child.SetText(text);
        // U+0007 and a surrogate pair: one space per unit.
        root.CreateChild(u"E").SetAttribute(u"v", u"a\u0007b\U0001F600c");
        root.CreateChild(u"E").SetAttributeDouble(u"d", -2.5);
        ASSERT_TRUE(xmldom::SaveXmlFile(document, file.Wide()));
    }
    const std::string bytes = file.Read();
    // Position 0 means the file starts with the declaration, with no byte order mark before it.
    EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><FilePath>"));
    // 41 is the length of the expected tail, 16 + 14 + 11 characters for the two E elements and
    // the closing tag; it must change along with them.
    EXPECT_EQ(R"(<E v="a b  c" /><E d="-2.5" /></WordInfo>)", bytes.substr(bytes.size() - 41));
    EXPECT_EQ(0u, std::count(bytes.begin(), bytes.end(), '\n'));  // the text's own line break is escaped
    auto loaded = xmldom::LoadXmlFile(file.Wide());
    ASSERT_NE(nullptr, loaded);
    xmldom::CXMLDOMNode root, path;
    ASSERT_EQ(xmldom::kXmlOk, xmldom::GetRootNode(&root, *loaded));
    ASSERT_EQ(xmldom::kXmlOk, root.FindChild(1, u"FilePath", &path));
    CWideString text;
    ASSERT_EQ(xmldom::kXmlOk, path.GetText(text));
    EXPECT_EQ(u"C:\\\u6587\u6863  two\nlines", std::u16string(text.GetText()));
}

TEST(XmlNode, BuffersThatHoldNoDocument)
{
    // A zero unit directly after the byte order mark: the element behind it must not be picked up.
    const uint8_t bomZero[] = {0xFF, 0xFE, 0, 0, '<', 0, 'a', 0, '/', 0, '>', 0};
    EXPECT_EQ(nullptr, xmldom::CXmlDomDocument::CreateFromBuffer(bomZero, sizeof bomZero));
    // Four bytes are expected to give no document, although they spell a complete element.
    const uint8_t four[] = {'<', 'a', '/', '>'};
    EXPECT_EQ(nullptr, xmldom::CXmlDomDocument::CreateFromBuffer(four, sizeof four));
    // UTF-16 little-endian without a byte order mark still has to load.
    const uint8_t utf16[] = {'<', 0, '?', 0, 'x', 0, 'm', 0, 'l', 0, ' ', 0, 'v', 0, 'e', 0, 'r', 0, 's', 0, 'i', 0,
                             'o', 0, 'n', 0, '=', 0, '"', 0, '1', 0, '.', 0, '0', 0, '"', 0, '?', 0, '>', 0, '<', 0,
                             'a', 0, '/', 0, '>', 0};
    EXPECT_NE(nullptr, xmldom::CXmlDomDocument::CreateFromBuffer(utf16, sizeof utf16));
    // An empty path and a path that cannot be opened both give null.
    EXPECT_EQ(nullptr, xmldom::LoadXmlFile(CWideString()));
    EXPECT_EQ(nullptr, xmldom::LoadXmlFile(CWideString(u"/nonexistent/x.xml")));
}
