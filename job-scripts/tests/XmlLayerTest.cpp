// The XML access layer: recognising files, cleaning text, printing.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "base/XmlDepth.h"
#include "xml/XmlDomDocument.h"
#include "xml/XmlText.h"

namespace jobdeck::test {
namespace {

// Writes the low byte first whatever the byte order of the host: U+6587 becomes 87 65. With `mark`
// set, the bytes FF FE come first.
std::string Utf16Le(const std::u16string& text, bool mark)
{
    std::string bytes = mark ? std::string("\xff\xfe", 2) : std::string();
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// Gives null when the bytes are not accepted as a document, which the encoding cases rely on.
std::unique_ptr<CXmlDomDocument> Parse(const std::string& bytes)
{
    return CXmlDomDocument::CreateFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The text of the root's first child element.
std::string FirstChildText(const CXmlDomDocument& document)
{
    // A missing root and a missing child give the same "(none)", which differs from any text
    // expected here.
    CXmlDomHandle root, child;
    CWideString text;
    if (document.GetRootElement(&root) != kXmlOk || root.FirstChildElement(&child) != kXmlOk)
        return "(none)";
    child.GetText(text);
    return U8(text.GetText());
}

struct EncodingCase
{
    const char* name;
    std::string bytes;
    bool parses;
};

// Has to stay above kEncodings, whose initialiser converts it while the program's static objects
// are being set up in order of definition.
const std::u16string kBody = u"<?xml version=\"1.0\"?><Convert><JobID>  5 文 </JobID></Convert>";

// Rows with zero bytes pass an explicit length, since a plain literal would stop at the first
// zero. In the last row the document takes 42 bytes, and the zero, "<" and a stray lead byte make
// 45; it parses because reading ends at the zero. "<a/>" is well formed, yet its four bytes are
// too few to be accepted. FF FE 00 00 is refused although it starts like a UTF-16 mark.
const EncodingCase kEncodings[] = {
    {"Utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><JobID>  5 文 </JobID></Convert>", true},
    {"Utf8WithMark", "\xef\xbb\xbf<Convert><JobID>  5 文 </JobID></Convert>", true},
    {"Utf8WithoutDeclaration", "<Convert><JobID>  5 文 </JobID></Convert>", true},
    {"Utf16WithMark", Utf16Le(kBody, true), true},
    {"Utf16WithoutMark", Utf16Le(kBody, false), true},
    {"Utf16MarkThenTwoZeros", std::string("\xff\xfe\0\0", 4) + Utf16Le(kBody, false), false},
    {"FourBytes", "<a/>", false},
    {"FirstByteZero", std::string("\0<Convert/>", 11), false},
    {"ZeroByteEndsTheText", std::string("<Convert><JobID>  5 文 </JobID></Convert>\0<\xf0", 45), true},
};

class Encodings : public ::testing::TestWithParam<EncodingCase>
{
};

TEST_P(Encodings, AreRecognised)
{
    std::unique_ptr<CXmlDomDocument> document = Parse(GetParam().bytes);
    // An assertion rather than an expectation, so a wrong outcome ends the test here. Rows that
    // must not parse then skip the text check.
    ASSERT_EQ(GetParam().parses, document != nullptr);
    if (document) {  // blanks are kept as they are
        EXPECT_EQ("  5 文 ", FirstChildText(*document));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Encodings, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlLayer, SavedDocumentIsTheDeclarationAndOneLine)
{
    TempFolder work;
    CXmlDomDocument document;
    CXmlDomHandle root = document.CreateWithRoot(u"Convert");
    ASSERT_FALSE(root.IsEmpty());
    // A document takes one root: the second call gives an empty handle, and the saved text below
    // shows that the first root is unharmed.
    EXPECT_TRUE(document.CreateWithRoot(u"Again").IsEmpty());
    CXmlDomHandle id = root.AddChild(u"JobID");
    ASSERT_EQ(kXmlOk, id.SetText(u"5"));
    ASSERT_TRUE(document.Save(CWideString(work.File16("a.job").c_str())));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><JobID>5</JobID></Convert>",
              ReadFile(work.File("a.job")));
}

TEST(XmlLayer, TextOutsideTheXmlRangeBecomesSpaces)
{
    CXmlDomDocument document;
    CXmlDomHandle root = document.CreateWithRoot(u"Convert");
    // The cleaning works on UTF-16 units: U+0001 and U+FFFE become one space each, while U+1F600
    // is a surrogate pair and becomes two. Tab, carriage return and line feed are allowed and
    // stay.
    CWideString text(u"a\u0001b\U0001F600c\uFFFEd\t\r\ne");
    ASSERT_EQ(kXmlOk, root.SetText(text));
    EXPECT_EQ(u"a b  c d\t\r\ne", std::u16string(text.GetText()));  // the caller's string changes too
    ASSERT_EQ(kXmlOk, root.SetAttribute(u"Type", u"x\u0002y"));
    CWideString value;
    ASSERT_EQ(kXmlOk, root.GetAttribute(u"Type", value));
    EXPECT_EQ(u"x y", std::u16string(value.GetText()));

    // What was written reads back the same.
    std::unique_ptr<CXmlDomDocument> again = Parse(document.Print());
    // The carriage return has to survive as well. XML line-end handling turns a raw CR LF into a
    // single LF, so printing and parsing must agree on how to keep it.
    ASSERT_NE(nullptr, again);
    CXmlDomHandle readRoot;
    again->GetRootElement(&readRoot);
    CWideString readText;
    readRoot.GetText(readText);
    EXPECT_EQ(u"a b  c d\t\r\ne", std::u16string(readText.GetText()));
}

TEST(XmlLayer, HandleResultCodes)
{
    // The comment and the loose text sit between elements to show that element steps pass over
    // them, and Server is nested in G to tell a child from a deeper descendant.
    std::unique_ptr<CXmlDomDocument> document =
        Parse("<Convert><!-- c --><JobID>1</JobID>text<JobID>2</JobID><G><Server>x</Server></G></Convert>");
    ASSERT_NE(nullptr, document);
    CXmlDomHandle root, found, empty;
    ASSERT_EQ(kXmlOk, document->GetRootElement(&root));
    EXPECT_EQ(kXmlBadArgument, document->GetRootElement(nullptr));

    ASSERT_EQ(kXmlOk, root.FindChild(u"JobID", &found));
    CWideString text;
    found.GetText(text);
    EXPECT_EQ(u"1", std::u16string(text.GetText()));  // the first of several
    EXPECT_EQ(kXmlNotFound, root.FindChild(u"Server", &found));  // direct children only
    EXPECT_EQ(kXmlBadArgument, root.FindChild(u"", &found));
    EXPECT_EQ(kXmlBadArgument, root.FindChild(u"JobID", nullptr));
    // A handle without a node answers kXmlNoNode, distinct from kXmlNotFound for a real node that
    // lacks what was asked for.
    EXPECT_EQ(kXmlNoNode, empty.FindChild(u"JobID", &found));
    EXPECT_EQ(kXmlNoNode, empty.FirstChildElement(&found));
    EXPECT_EQ(kXmlNoNode, empty.GetName(text));
    EXPECT_TRUE(empty.AddChild(u"X").IsEmpty());
    EXPECT_TRUE(root.AddChild(u"").IsEmpty());

    // The handle is both the start and the result of each step. The attribute checks after the
    // loop use it again, so the failed last step has to leave it on G.
    CXmlDomHandle walk;
    ASSERT_EQ(kXmlOk, root.FirstChildElement(&walk));  // the comment is skipped
    std::u16string names;
    do {
        walk.GetName(text);
        names += text.GetText();
        names += u",";
    } while (walk.NextSiblingElement(&walk) == kXmlOk);
    EXPECT_EQ(u"JobID,JobID,G,", names);
    EXPECT_EQ(kXmlNotFound, walk.GetAttribute(u"Type", text));
    EXPECT_EQ(kXmlBadArgument, walk.GetAttribute(u"", text));
}

TEST(XmlLayer, NestingDepthBound)
{
    // The depth is the largest number of elements open at once. In the first row a, c and d nest
    // to 3, while the self-closing b adds no level. Tags inside quotes, comments, CDATA and
    // processing instructions don't count, elements left open do, and surplus closing tags don't
    // take the count below zero.
    const struct
    {
        std::string text;
        int depth;
    } cases[] = {
        {"<a><b/><c><d></d></c></a>", 3},
        {"<a x='>'><b y=\"<c>\"/></a>", 1},
        {"<a><!-- <b><c> --><![CDATA[<d><e>]]><?pi <f>?></a>", 1},
        {"<a><!DOCTYPE x><b>", 2},
        {"<a><?x a='>'<b>", 2},  // the parser stops at the first '>': counted
        {"</a></a><a>", 1},
        {"no tags", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.depth, XmlNestingDepth(c.text)) << c.text;
}

}  // namespace
}  // namespace jobdeck::test
