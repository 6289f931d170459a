/*
 * Drives the XML parser over in-memory documents and compares what its handlers receive. Parse
 * wraps the bytes in a stream and returns the parser's code, while RecordingParser keeps elements
 * and attributes as an ordered event list and gathers character data separately. The cases cover
 * encodings, control characters, early stops, broken or empty input, and the name helpers that
 * depend on case folding.
 */
#include "EpubTestSupport.h"

#include "kernel/KernelCodes.h"
#include "xml/EKXMLParser.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace epubtest;

namespace {

// Records what the handlers receive; stops after `stopAfter` elements when set.
class RecordingParser : public CEKXMLParser {
public:
    // Writes "<name" and then one "@name=value" event for each attribute, so order is checked
    // along with content. The attribute array alternates names and values and ends with a null
    // name.
    int StartElement(const char16_t* name, const char16_t** attributes) override
    {
        events.push_back(u"<" + std::u16string(name));
        for (const char16_t** a = attributes; a && a[0]; a += 2)
            events.push_back(u"@" + std::u16string(a[0]) + u"=" + a[1]);
        // The count is at least 1 here, so a stopAfter of 0 never matches and the parse runs to
        // its end.
        if (++elements == stopAfter)
            RequestStop();
        return 0;
    }
    int EndElement(const char16_t* name) override
    {
        events.push_back(u">" + std::u16string(name));
        return 0;
    }
    // Appends, because one run of text may arrive in several calls; the text of different elements
    // therefore runs together. The parameter hides the member, which is why this-> is needed.
    int CharacterData(const char16_t* text, int length) override
    {
        this->text.append(text, static_cast<std::size_t>(length));
        return 0;
    }
    // Lets one class serve both modes: the name helpers fold case once ignoreCase is set.
    bool IgnoreCase() override { return ignoreCase; }

    std::vector<std::u16string> events;
    std::u16string text;
    int elements = 0;
    int stopAfter = 0;
    bool ignoreCase = false;
};

// The bytes travel as a std::string, so the zero bytes of a UTF-16 document are kept.
int32_t Parse(RecordingParser& parser, const std::string& bytes)
{
    std::unique_ptr<IEosStream> stream = MemoryStream(bytes);
    return parser.ParseStream(stream.get());
}

// Code pages other than 936 and 950 are encoded as GB18030. The text goes in as an argument of
// printf's %s, so a percent sign in it would not act as a format. The machine running the tests
// needs iconv.
std::string Encoded(const std::u16string& text, unsigned codePage)
{
    // The test's own encoder: iconv through the command-line tool.
    const char* charset = codePage == 936 ? "GBK" : codePage == 950 ? "BIG5" : "GB18030";
    const std::string utf8 = platform::Utf16ToUtf8(text).value();
    int status = 0;
    std::string out = RunCommand("printf '%s' " + Quote(utf8) + " | iconv -f UTF-8 -t " + charset, &status);
    EXPECT_EQ(status, 0);
    return out;
}

TEST(XMLParserTest, DocumentOfExactlyOneBlock)
{
    std::string doc = "<r>";
    // 3 bytes of opening tag, 1017 of x and 4 of closing tag make 1024, which is why 1024 - 7
    // characters of text are expected.
    doc += std::string(1024 - doc.size() - 4, 'x');
    doc += "</r>";
    ASSERT_EQ(doc.size(), 1024u);
    RecordingParser parser;
    EXPECT_EQ(Parse(parser, doc), EK_OK);
    EXPECT_EQ(parser.text.size(), 1024u - 7);
    EXPECT_EQ(parser.events.back(), u">r");
}

TEST(XMLParserTest, ChineseEncodingsDecodeInTheSecondPass)
{
    const std::u16string title = u"\u4E2D\u6587 \u4E01";
    const struct {
        const char* declared;
        unsigned codePage;
        std::u16string text;
    } cases[] = {
        {"GBK", 936, title},
        {"gb2312", 936, title},
        {"Big5", 950, u"\u4E2D\u6587"},
        // A four-byte GB18030 character survives: the document is not read as GBK.
        {"GB18030", 54936, title + u"\U00020000"},
    };
    for (const auto& c : cases) {
        // The same text stands in an attribute and in the content, so decoding is checked on both
        // paths. The declaration in front is plain ASCII, which reads the same in these encodings.
        const std::u16string body = u"<t a=\"" + c.text + u"\">" + c.text + u"</t>";
        const std::string doc = "<?xml version=\"1.0\" encoding=\"" + std::string(c.declared) + "\"?>" +
                                Encoded(body, c.codePage);
        RecordingParser parser;
        EXPECT_EQ(Parse(parser, doc), EK_OK) << c.declared;
        EXPECT_EQ(parser.text, c.text) << c.declared;
        // Start tag, one attribute and end tag. The assertion guards the index below.
        ASSERT_EQ(parser.events.size(), 3u) << c.declared;
        EXPECT_EQ(parser.events[1], u"@a=" + c.text) << c.declared;
    }
}

TEST(XMLParserTest, UnknownEncodingFails)
{
    RecordingParser parser;
    EXPECT_EQ(Parse(parser, "<?xml version=\"1.0\" encoding=\"koi8-r\"?><t>x</t>"), EK_E_XML_SYNTAX);
}

TEST(XMLParserTest, ControlCharactersBecomeSpaces)
{
    RecordingParser parser;
    // The literal is split so that the hex escapes end: "\x0Cb" would be read as the single escape
    // CB. Form feed and 0x01 become blanks, while the tab stays.
    EXPECT_EQ(Parse(parser, "<t>a\x0C" "b\x01" "c\td</t>"), EK_OK);
    EXPECT_EQ(parser.text, u"a b c\td");
}

// Control characters are replaced per UTF-16 unit: U+4E01 (bytes 01 4E) keeps its 0x01 byte.
TEST(XMLParserTest, UTF16DocumentsKeepTheirCharacters)
{
    const std::u16string doc = u"\uFEFF<t>\u4E01\u000C\u4E20</t>";
    for (bool bigEndian : {false, true}) {
        std::string bytes;
        for (char16_t unit : doc) {
            // The leading U+FEFF is written in the same order as the rest, giving FF FE for little
            // endian and FE FF for big endian, and so marks the byte order for the parser.
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        RecordingParser parser;
        EXPECT_EQ(Parse(parser, bytes), EK_OK) << bigEndian;
        EXPECT_EQ(parser.text, u"\u4E01 \u4E20") << bigEndian;
    }
}

// Input that ends inside open elements is accepted. No end events are made up for c and r, so the
// list stops at "<c".
TEST(XMLParserTest, UnclosedDocumentKeepsWhatWasRead)
{
    RecordingParser parser;
    EXPECT_EQ(Parse(parser, "<r><a>one</a><b>two</b><c>thr"), EK_OK);
    const std::vector<std::u16string> expected = {u"<r", u"<a", u">a", u"<b", u">b", u"<c"};
    EXPECT_EQ(parser.events, expected);
}

// A requested stop counts as success. The third element is the second e, after r and the first e,
// and the parse ends at its start tag: the text holds "0" but not the "1" that follows.
TEST(XMLParserTest, RequestStopEndsTheParse)
{
    std::string doc = "<r>";
    for (int i = 0; i < 500; ++i)
        doc += "<e>" + std::to_string(i) + "</e>";
    doc += "</r>";
    RecordingParser parser;
    parser.stopAfter = 3;
    EXPECT_EQ(Parse(parser, doc), EK_OK);
    EXPECT_EQ(parser.elements, 3);
    EXPECT_EQ(parser.text, u"0");
}

// An empty stream is a valid parse without events, whereas a null stream is an argument error and
// crossed tags are a syntax error.
TEST(XMLParserTest, EmptyAndMissingStreams)
{
    RecordingParser parser;
    EXPECT_EQ(Parse(parser, ""), EK_OK);
    EXPECT_TRUE(parser.events.empty());
    EXPECT_EQ(parser.ParseStream(nullptr), EK_E_ARGUMENT);
    EXPECT_EQ(Parse(parser, "<a><b></a>"), EK_E_XML_SYNTAX);
    // The parser serves a next document after a failure.
    RecordingParser reused;
    EXPECT_EQ(Parse(reused, "<a><b></a>"), EK_E_XML_SYNTAX);
    EXPECT_EQ(Parse(reused, "<ok/>"), EK_OK);
}

// A name matches as a whole or after a colon, so n:ncx ends with ncx but myncx does not.
TEST(XMLParserTest, NameOperations)
{
    RecordingParser exact;
    EXPECT_TRUE(exact.NameEndsWith(u"ncx", u"ncx"));
    EXPECT_TRUE(exact.NameEndsWith(u"n:ncx", u"ncx"));
    EXPECT_FALSE(exact.NameEndsWith(u"myncx", u"ncx"));
    EXPECT_FALSE(exact.NameEndsWith(u"nc", u"ncx"));
    EXPECT_FALSE(exact.NameEndsWith(nullptr, u"ncx"));
    EXPECT_FALSE(exact.NameEndsWith(u"n:NCX", u"ncx"));
    EXPECT_FALSE(exact.NameIs(u"Body", u"body"));

    const char16_t* rest = nullptr;
    EXPECT_TRUE(exact.StripPrefix(u"dc", u"dc:title", &rest));
    EXPECT_EQ(std::u16string(rest), u"title");
    // On failure the rest is set to the whole name, so a caller can go on with it either way.
    EXPECT_FALSE(exact.StripPrefix(u"dc", u"dcx:title", &rest));
    EXPECT_EQ(std::u16string(rest), u"dcx:title");
    EXPECT_FALSE(exact.StripPrefix(u"dc", u"dc", &rest));

    const char16_t* attributes[] = {u"id", u"a", u"ID", u"b", nullptr};
    EXPECT_EQ(std::u16string(exact.FindAttribute(attributes, u"ID")), u"b");
    EXPECT_EQ(exact.FindAttribute(attributes, u"name"), nullptr);

    RecordingParser folding;
    folding.ignoreCase = true;
    EXPECT_TRUE(folding.NameIs(u"Body", u"body"));
    EXPECT_TRUE(folding.NameEndsWith(u"n:NCX", u"ncx"));
    // With folding both id and ID match, and the first in the array wins, giving a; the exact
    // search for ID above gave b.
    EXPECT_EQ(std::u16string(folding.FindAttribute(attributes, u"id")), u"a");
}

}  // namespace
