/*
 * Runs small documents through the SAX reader and compares the calls its handler receives,
 * recorded as strings: S and E for the start and end of an element, A for an attribute, C for
 * text. The handler is set before parsing, and begin and end frame a parse that got as far as
 * reading its input. Further tests cover chunk boundaries, error codes and a reader without a
 * handler.
 */
#include "storage/XmlSaxReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SaxRecorder.h"
#include "base/EosMemoryStream.h"

using ::testing::ElementsAre;

namespace {

// Returns a copy of the recorded events, so they outlive the reader made here. The result code is
// stored only when the caller passes a place for it.
std::vector<std::string> Read(const std::string& xml, SaxRecorder& recorder, int32_t* code = nullptr)
{
    std::unique_ptr<IXmlSaxReader> reader(CreateSaxReader());
    reader->SetHandler(&recorder);
    int32_t result = reader->ParseMemory(xml.data(), static_cast<int64_t>(xml.size()));
    if (code)
        *code = result;
    return recorder.events;
}

TEST(XmlSaxReader, EventsInDocumentOrder)
{
    SaxRecorder recorder;
    int32_t code = -1;
    auto events = Read("<r x=\"1\" y=\"&lt;2\"><c>text</c>tail</r>", recorder, &code);
    EXPECT_EQ(code, SAX_OK);
    EXPECT_THAT(events, ElementsAre("begin", "S r", "A x=1", "A y=<2", "S c", "C text", "E c", "C tail", "E r", "end"));
}

TEST(XmlSaxReader, SkippedElementHidesItsWholeSubtree)
{
    SaxRecorder recorder;
    recorder.skip = {u"a"};
    // The start of a is still reported, because the handler's answer to it causes the skip. Its
    // attribute, child, text and end are not, and c after it arrives as usual.
    auto events = Read("<r><a k=\"v\"><b/>text</a><c/></r>", recorder);
    EXPECT_THAT(events, ElementsAre("begin", "S r", "S a", "S c", "E c", "E r", "end"));
}

TEST(XmlSaxReader, WhiteSpaceAndEmptyElements)
{
    SaxRecorder recorder;
    auto events = Read("<r><a>  </a><b></b></r>", recorder);
    EXPECT_THAT(events, ElementsAre("begin", "S r", "S a", "C   ", "E a", "S b", "E b", "E r", "end"));
}

TEST(XmlSaxReader, TextAcrossChunksArrivesWhole)
{
    std::string text(CXmlSaxReader::kChunkSize + 1000, 'x');
    // With the three bytes of the opening tag in front, the line break is byte kChunkSize - 2 of
    // the document and the character starts at kChunkSize - 1, so one of its bytes ends the first
    // chunk and two begin the second.
    text[CXmlSaxReader::kChunkSize - 5] = '\n';
    // A character of three bytes across the chunk boundary.
    text.replace(CXmlSaxReader::kChunkSize - 4, 3, "\xE4\xB8\xAD");
    SaxRecorder recorder;
    auto events = Read("<r>" + text + "</r>", recorder);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2], "C " + text);
}

TEST(XmlSaxReader, StreamOfExactlyOneChunk)
{
    // The tags take 3 + 4 = 7 bytes, so the document fills the chunk exactly and no short read
    // marks its end.
    std::string xml = "<r>" + std::string(CXmlSaxReader::kChunkSize - 7, 'y') + "</r>";
    ASSERT_EQ(xml.size(), size_t(CXmlSaxReader::kChunkSize));
    SaxRecorder recorder;
    int32_t code = -1;
    auto events = Read(xml, recorder, &code);
    EXPECT_EQ(code, SAX_OK);
    EXPECT_EQ(events.size(), 5u);
}

TEST(XmlSaxReader, ArgumentAndParseErrors)
{
    CXmlSaxReader reader;
    SaxRecorder recorder;
    reader.SetHandler(&recorder);
    EXPECT_EQ(reader.ParseMemory("<r/>", 0), SAX_E_INVALID_ARG);
    EXPECT_EQ(reader.ParseMemory(nullptr, 4), SAX_E_INVALID_ARG);
    EXPECT_EQ(reader.ParseStream(nullptr), SAX_E_INVALID_ARG);
    EXPECT_EQ(reader.ParseByteSource(nullptr), SAX_E_NOT_SUPPORTED);
    std::string broken = "<r><a></r>";
    EXPECT_EQ(reader.ParseMemory(broken.data(), int64_t(broken.size())), SAX_E_PARSE);
    // The handler sees the end of the document also after an error.
    EXPECT_EQ(recorder.events.back(), "end");
}

TEST(XmlSaxReader, StreamReadFailurePassesItsCode)
{
    char buffer[8] = "<r/>";
    CEosMemoryStream closed(buffer, sizeof buffer, 4);
    CXmlSaxReader reader;
    SaxRecorder recorder;
    reader.SetHandler(&recorder);
    // The stream was never opened, so the first read fails. Unlike a parse error, this leaves the
    // document without an end event.
    EXPECT_EQ(reader.ParseStream(&closed), EOS_E_NOT_OPEN);
    EXPECT_THAT(recorder.events, ElementsAre("begin"));
}

TEST(XmlSaxReader, ParseTextMeasuresBytesNotCharacters)
{
    CXmlSaxReader reader;
    SaxRecorder recorder;
    reader.SetHandler(&recorder);
    // The document has 16 UTF-16 units but takes 24 bytes in UTF-8, as its four ideographs need
    // three bytes each. Passing on the character count would cut off the closing tag.
    EXPECT_EQ(reader.ParseText(u"<r t=\"\u4E2D\u6587\">\u6587\u5B57</r>"), SAX_OK);
    EXPECT_THAT(recorder.events,
                ElementsAre("begin", "S r", "A t=\u4E2D\u6587", "C \u6587\u5B57", "E r", "end"));
}

TEST(XmlSaxReader, NoHandlerIsQuiet)
{
    CXmlSaxReader reader;
    std::string xml = "<r a=\"1\">x</r>";
    EXPECT_EQ(reader.ParseMemory(xml.data(), int64_t(xml.size())), SAX_OK);
}

}  // namespace
