/*
 * Checks an XML writer by driving it with calls and comparing the exact bytes it leaves in a
 * stream. Most tests build an Output, start a document with options, make their calls and then
 * take Text(), which has to come last because it destroys the writer. Output owns both the stream
 * and the writer. The cases cover call order, number rounding, text escaping, attribute sorting,
 * the byte-exact canonical form and error codes, where 0 means success. The last test hands whole
 * documents in both encodings to xmllint and looks for the values in its canonical output.
 */
#include <base/XmlWriter.h>

#include <base/EosStream.h>
#include <base/GeoRect.h>
#include <base/WideString.h>

#include <gtest/gtest.h>

#include "FixedRealText.h"

#include "TestFiles.h"

#include <functional>
#include <memory>

namespace {

// A writer over a growing memory stream; Text() ends the writer and returns
// every byte it wrote.
class Output {
public:
  Output() {
    EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &m_stream), EOS_OK);
    m_writer.reset(CreateXmlTextWriter(m_stream));
  }
  ~Output() {
    // The writer works on m_stream, so it has to go before the stream is deleted. After Text() it
    // is already null and this does nothing.
    m_writer.reset();
    delete m_stream;
  }
  IXmlWriter& operator*() { return *m_writer; }
  IXmlWriter* operator->() { return m_writer.get(); }
  std::string Text() {
    // Ending the writer comes before the stream is reopened for reading. From here on the * and ->
    // operators have no writer to give, so a test can't write after calling Text().
    m_writer.reset();
    EXPECT_EQ(m_stream->Open(EOS_MODE_READ), EOS_OK);
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    EXPECT_EQ(ReadEosStreamAll(m_stream, &bytes, &size), EOS_OK);
    // The size is passed explicitly because UTF-16 output holds zero bytes, which would cut a
    // string built from the pointer alone.
    std::string text(reinterpret_cast<char*>(bytes), size_t(size));
    delete[] bytes;
    return text;
  }

private:
  // Outlives the writer: Text() reads it after the writer has gone, and the destructor deletes it.
  IEosStream* m_stream = nullptr;
  std::unique_ptr<IXmlWriter> m_writer;
};

// Options that leave out everything before the first call's output, so an expected string holds
// only what the test wrote.
XmlWriterOptions Fragment() {
  XmlWriterOptions options;
  options.omitByteOrderMark = true;
  options.omitDeclaration = true;
  return options;
}

// Spells text as UTF-16 bytes, low byte first and without a byte order mark: u"<" becomes 3C 00.
std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  return bytes;
}

struct Sequence {
  const char* what;
  std::function<void(IXmlWriter&)> calls;
  const char* expected;
  // Copied to noEmptyElementForm; true makes an element without content come out as <a></a>
  // instead of <a/>.
  bool noEmptyForm;
};

// What turns <a/> into <a></a> is a content call, not the amount of content: even a WriteText of
// length 0 closes the start tag. A value call goes into the attribute while one is open, between
// BeginAttribute and EndAttribute.
const Sequence kSequences[] = {
    {"empty element", [](IXmlWriter& w) { w.StartElement(u"a"); w.EndElement(u"a"); }, "<a/>", false},
    {"empty element without the short form", [](IXmlWriter& w) { w.StartElement(u"a"); w.EndElement(u"a"); },
     "<a></a>", true},
    {"attribute", [](IXmlWriter& w) {
       w.StartElement(u"a"); w.BeginAttribute(u"x"); w.WriteInt(1); w.EndAttribute(); w.EndElement(u"a");
     }, "<a x=\"1\"/>", false},
    {"empty text is content", [](IXmlWriter& w) { w.StartElement(u"a"); w.WriteText(u"", 0, 0); w.EndElement(u"a"); },
     "<a></a>", false},
    {"child", [](IXmlWriter& w) {
       w.StartElement(u"a"); w.StartElement(u"b"); w.EndElement(u"b"); w.EndElement(u"a");
     }, "<a><b/></a>", false},
    {"raw bytes as content", [](IXmlWriter& w) { w.StartElement(u"a"); w.WriteRaw("<r/>", -1); w.EndElement(u"a"); },
     "<a><r/></a>", false},
    {"escaping", [](IXmlWriter& w) { w.StartElement(u"a"); w.WriteText(u"a<b", -1, 0); w.EndElement(u"a"); },
     "<a>a&lt;b</a>", false},
    {"values", [](IXmlWriter& w) {
       w.StartElement(u"v");
       w.BeginAttribute(u"c"); w.WriteColorARGB(255, 1, 2, 3); w.EndAttribute();
       w.BeginAttribute(u"r"); w.WriteColorRGB(4, 5, 6); w.EndAttribute();
       // A packed colour loses its top byte here: 0x80102030 gives 0x10, 0x20, 0x30, written as 16
       // 32 48.
       w.BeginAttribute(u"p"); w.WriteColorRGB(uint32_t(0x80102030)); w.EndAttribute();
       // The rectangle is built from two corners but written as origin and size: 30 - 10 = 20 wide
       // and 60 - 20 = 40 high, so "10 20 20 40".
       w.BeginAttribute(u"b"); w.WriteRect(CGeoRect(10.0, 20.0, 30.0, 60.0)); w.EndAttribute();
       const float m[6] = {1, 0, 0, 1, 0.5f, -2};
       w.BeginAttribute(u"m"); w.WriteMatrix(m); w.EndAttribute();
       w.BeginAttribute(u"pt"); w.WritePoint(1.25, -3); w.EndAttribute();
       w.BeginAttribute(u"l"); w.WriteLong(-7); w.EndAttribute();
       w.BeginAttribute(u"t"); w.WriteBool(true); w.EndAttribute();
       w.EndElement(u"v");
     }, "<v c=\"[AR 255 1 2 3]\" r=\"[R 4 5 6]\" p=\"[R 16 32 48]\" b=\"10 20 20 40\" m=\"[1 0 0 1 0.5 -2]\" "
        "pt=\"1.25 -3\" l=\"-7\" t=\"true\"/>", false},
};

TEST(XmlWriterTest, CallSequences) {
  for (const Sequence& s : kSequences) {
    // A new stream and writer for each row, so no open element or option carries over to the next.
    Output out;
    XmlWriterOptions options = Fragment();
    options.noEmptyElementForm = s.noEmptyForm;
    ASSERT_EQ(out->StartDocument(&options), 0) << s.what;
    s.calls(*out);
    EXPECT_EQ(out->EndDocument(), 0);
    EXPECT_EQ(out.Text(), s.expected) << s.what;
  }
}

TEST(XmlWriterTest, RealsByDecimals) {
  struct Case {
    int decimals;
    double value;
    const char* text;
  };
  // Trailing zeros are dropped, so 3.0 reads "3", while the sign survives rounding to zero:
  // -0.0004 reads "-0". Counts outside the usual range still give a fixed result: 13 writes
  // 1.23456 with two decimals and -1 writes 2/3 with three. 0.0625 is exact in binary, hence a
  // true tie that goes to 0.062, but 2.675 is stored slightly below its decimal form and gives
  // 2.67.
  const Case cases[] = {{3, 2.5, "2.5"},   {3, 3.0, "3"},   {3, 0.0004, "0"},      {3, -0.0004, "-0"},
                        {3, 1234.5678, "1234.568"}, {0, 100.0, "100"}, {13, 1.23456, "1.23"}, {10, 0.1, "0.1"},
                        {-1, 2.0 / 3, "0.667"},
                        // Ties of the exact binary value go to the even digit; what lies below stays below.
                        {3, 0.0625, "0.062"}, {3, -0.1875, "-0.188"}, {0, 0.5, "0"}, {0, 1.5, "2"}, {2, 2.675, "2.67"},
                        {3, 999.9996, "1000"}, {3, -1e-320, "-0"}, {3, 123456789012.0625, "123456789012.062"},
                        {3, 1e15, "1000000000000000"}, {3, -2.5e20, "-250000000000000000000"}, {4, 0.00005, "0.0001"}};
  for (const Case& c : cases) {
    Output out;
    XmlWriterOptions options = Fragment();
    options.decimals = c.decimals;
    out->StartDocument(&options);
    out->WriteDouble(c.value);
    EXPECT_EQ(out.Text(), c.text) << c.value << " with " << c.decimals;
  }
}

// Reals near every kind of rounding case read as std::to_chars gives them.
TEST(XmlWriterTest, RealsMatchFixedConversion) {
  for (int decimals : {0, 1, 2, 3, 5}) {
    for (int64_t k = -40000; k <= 40000; k += 7) {
      // The three values stress different cases. Multiples of 1/1024 are exact in binary and so
      // reach true ties: k = 2560 is 2.5, a tie at 0 decimals. Multiples of 1/2000 mostly lie just
      // beside a decimal half, as k = 5 does with 0.0025 at 3 decimals. The product has a long
      // fraction.
      for (double value : {static_cast<double>(k) / 2000.0, static_cast<double>(k) / 1024.0, k * 0.0123456789}) {
        const std::string expected = FixedRealText(value, decimals);
        Output out;
        XmlWriterOptions options = Fragment();
        options.decimals = decimals;
        out->StartDocument(&options);
        out->WriteDouble(value);
        // ASSERT stops at the first mismatch; the loops make over 170,000 comparisons, and one
        // broken rounding rule could fail a great many of them.
        ASSERT_EQ(out.Text(), expected) << value << " with " << decimals;
      }
    }
  }
}

TEST(XmlWriterTest, TextEscapesByMode) {
  struct Case {
    std::u16string text;
    int mode;
    std::string expected;
  };
  // Mode 0 replaces characters that XML can't hold with a blank, one per UTF-16 unit, so a
  // surrogate pair gives two; tab, newline and carriage return stay. Mode 1 writes such units, and
  // newline too, as a backslash and four hex digits, and doubles a backslash so that the two can't
  // be confused. A zero unit ends the text even when the given length goes past it, as the last
  // row shows.
  const Case cases[] = {
      {u"&<>'\"", 0, "&amp;&lt;&gt;&apos;&quot;"},
      {u"a\nb\\c", 1, "a\\000Ab\\\\c"},
      {u"a\nb\\c\r", 0, "a\nb\\c\r"},
      {u"x\u0001y\tz", 0, "x y\tz"},
      {u"x\u0001y", 1, "x\\0001y"},
      {u"\U0001F4D6", 0, "  "},
      {u"\U0001F4D6", 1, "\\D83D\\DCD6"},
      {u"\uFFFE\u4E2D", 1, "\\FFFE\xE4\xB8\xAD"},
      {std::u16string(u"ab\0cd", 5), 0, "ab"},
  };
  for (const Case& c : cases) {
    Output out;
    XmlWriterOptions options = Fragment();
    out->StartDocument(&options);
    EXPECT_EQ(out->WriteText(c.text.data(), int32_t(c.text.size()), c.mode), 0);
    EXPECT_EQ(out.Text(), c.expected) << c.mode;
  }
}

TEST(XmlWriterTest, AnsiTextIsEscapedAndConverted) {
  Output out;
  XmlWriterOptions options = Fragment();
  out->StartDocument(&options);
  // D6 D0 is the GBK code of U+4E2D, which comes out as the UTF-8 bytes E4 B8 AD. The length -1
  // means up to the terminating zero.
  out->WriteAnsiText("\xD6\xD0<&>", -1);
  EXPECT_EQ(out.Text(), "\xE4\xB8\xAD&lt;&amp;&gt;");
}

TEST(XmlWriterTest, DefaultDocumentHasByteOrderMarkAndDeclaration) {
  Output out;
  // Null options stand for the defaults: UTF-8 with the mark EF BB BF and a declaration, and no
  // line break before the root element.
  ASSERT_EQ(out->StartDocument(nullptr), 0);
  out->StartElement(u"r");
  out->EndElement(u"r");
  EXPECT_EQ(out.Text(), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><r/>");
}

TEST(XmlWriterTest, SortedAttributesAreStable) {
  Output out;
  XmlWriterOptions options = Fragment();
  options.sortAttributes = true;
  out->StartDocument(&options);
  out->StartElement(u"e");
  // The name "a" comes twice to show that equal names keep their call order, 2 before 4, and that
  // neither is dropped.
  for (auto [name, value] : {std::pair{u"z", 1}, {u"a", 2}, {u"m", 3}, {u"a", 4}}) {
    out->BeginAttribute(name);
    out->WriteInt(value);
    out->EndAttribute();
  }
  out->StartElement(u"c");
  out->EndElement(u"c");
  out->EndElement(u"e");
  EXPECT_EQ(out.Text(), "<e a=\"2\" a=\"4\" m=\"3\" z=\"1\"><c/></e>");
}

// The canonical form of the rights object feeds digests: every byte is fixed.
TEST(XmlWriterTest, CanonicalForm) {
  Output out;
  XmlWriterOptions options;
  options.encoding = 1;
  // Without the blank, the element name runs straight into the first attribute, so "a" and b="2"
  // give <ab="2". The result serves as input to a digest, not to an XML parser.
  options.omitByteOrderMark = options.omitDeclaration = options.noBlankBeforeAttributes = true;
  options.rawText = options.sortAttributes = options.noEmptyElementForm = true;
  out->StartDocument(&options);
  out->StartElement(u"a");
  out->BeginAttribute(u"z");
  out->WriteInt(1);
  out->EndAttribute();
  out->BeginAttribute(u"b");
  out->WriteInt(2);
  out->EndAttribute();
  out->EndElement(u"a");
  EXPECT_EQ(out.Text(), Utf16(u"<ab=\"2\"z=\"1\"></a>"));
}

TEST(XmlWriterTest, CopiedStreamIsContent) {
  IEosStream* source = nullptr;
  ASSERT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_WRITE, &source), EOS_OK);
  source->Write("<f>x</f>", 8);
  source->Close();
  Output out;
  XmlWriterOptions options = Fragment();
  out->StartDocument(&options);
  out->StartElement(u"a");
  EXPECT_EQ(out->WriteStream(source), 0);
  // The source was closed before the call and is closed again after it, but it still belongs to
  // the caller, who deletes it below.
  EXPECT_FALSE(source->IsOpen());
  // A null stream is refused with 5 and adds nothing; the element can still be ended normally.
  EXPECT_EQ(out->WriteStream(nullptr), 5);
  out->EndElement(u"a");
  EXPECT_EQ(out.Text(), "<a><f>x</f></a>");
  delete source;
}

TEST(XmlWriterTest, UnusableOrUnstartedWriter) {
  ScratchFolder folder;
  auto path = U16(folder / "missing" / "out.xml");
  // params holds a bare pointer into path, so path has to stay alive while params is in use.
  EosFileStreamParams params{path.c_str(), 0};
  IEosStream* file = nullptr;
  ASSERT_EQ(CreateEosStream(EOS_KIND_FILE, &params, EOS_MODE_CLOSE, &file), EOS_OK);
  std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(file));
  ASSERT_TRUE(writer);
  // Creating the stream in closed mode succeeds although its folder doesn't exist. The failure
  // shows only when the document starts, and later calls then answer 1 as on an unstarted writer.
  EXPECT_EQ(writer->StartDocument(nullptr), 1);
  EXPECT_EQ(writer->StartElement(u"a"), 1);
  writer.reset();
  delete file;
  EXPECT_EQ(CreateXmlTextWriter(nullptr), nullptr);

  Output out;
  EXPECT_EQ(out->StartElement(u"a"), 1) << "not started";
  EXPECT_EQ(out->EndDocument(), 1);
  XmlWriterOptions bad;
  bad.encoding = 2;
  // An unknown encoding has its own code, 3, and leaves the writer unstarted, so the WriteInt
  // after it returns 1.
  EXPECT_EQ(out->StartDocument(&bad), 3);
  EXPECT_EQ(out->WriteInt(1), 1);
  out->StartDocument(nullptr);
  EXPECT_EQ(out->StartElement(u""), 1);
  EXPECT_EQ(out->StartElement(nullptr), 1);
  EXPECT_EQ(out->BeginAttribute(u""), 1);
}

// Every typed value, written as a whole part in both encodings, is
// well-formed XML to an outside parser.
TEST(XmlWriterTest, WholePartsAreWellFormed) {
  if (!HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint not installed";
  ScratchFolder folder;
  for (int encoding : {0, 1}) {
    Output out;
    XmlWriterOptions options;
    options.encoding = encoding;
    ASSERT_EQ(out->StartDocument(&options), 0);
    out->StartElement(u"Page");
    out->BeginAttribute(u"Rect");
    out->WriteRect(CGeoRect(0.5, 1.0, 210.25, 297.0));
    out->EndAttribute();
    const float m[6] = {0.70710677f, 0.70710677f, -0.70710677f, 0.70710677f, 10, 20};
    out->BeginAttribute(u"CTM");
    out->WriteMatrix(m);
    out->EndAttribute();
    out->BeginAttribute(u"Title");
    out->WriteString(CWideString(u"\"Q\" & <A> 'b' \u4E2D\u6587"));
    out->EndAttribute();
    out->StartElement(u"TextCode");
    out->BeginAttribute(u"X");
    out->WriteDouble(-12.3456);
    out->EndAttribute();
    // Mode 1 matters here: U+0007 is not allowed in XML 1.0, so it has to become the plain
    // characters \0007 for the part to parse.
    out->WriteText(u"line1\nline2\\ \u0007 \U0001F4D6 <&>", -1, 1);
    out->EndElement(u"TextCode");
    for (auto* name : {u"Color", u"Fill", u"Point", u"Flag", u"Count", u"Ansi"}) {
      out->StartElement(name);
      // Makes the comparisons below compare text; two char16_t pointers would compare addresses.
      std::u16string n = name;
      if (n == u"Color") out->WriteColorARGB(128, 255, 0, 10);
      if (n == u"Fill") out->WriteColorRGB(1, 2, 3);
      if (n == u"Point") out->WritePoint(1.5, -2.25);
      if (n == u"Flag") out->WriteBool(false);
      if (n == u"Count") out->WriteLong(2147483647);
      if (n == u"Ansi") out->WriteAnsiText("\xB1\xB1\xBE\xA9 & <x>", -1);
      out->EndElement(name);
    }
    out->StartElement(u"Empty");
    out->EndElement(u"Empty");
    out->StartElement(u"Text");
    out->WriteText(u"plain\u0001control", -1, 0);
    out->EndElement(u"Text");
    out->EndElement(u"Page");
    out->EndDocument();
    std::string text = out.Text();
    auto path = folder / ("part" + std::to_string(encoding) + ".xml");
    WriteFile(path, text);
    std::string log;
    EXPECT_EQ(RunCommand("xmllint --noout '" + path.string() + "' 2>&1", &log), 0) << log;
    std::string canonical;
    // Canonical XML is UTF-8 whatever the input encoding, so the same searches serve both passes.
    // It also fixes the escaping: in an attribute value, > and ' stand as they are.
    EXPECT_EQ(RunCommand("xmllint --c14n '" + path.string() + "'", &canonical), 0);
    EXPECT_NE(canonical.find("Title=\"&quot;Q&quot; &amp; &lt;A> 'b' \xE4\xB8\xAD\xE6\x96\x87\""), std::string::npos)
        << canonical;
    EXPECT_NE(canonical.find("line1\\000Aline2\\\\ \\0007 \\D83D\\DCD6 &lt;&amp;&gt;"), std::string::npos) << canonical;
    EXPECT_NE(canonical.find("<Ansi>\xE5\x8C\x97\xE4\xBA\xAC &amp; &lt;x&gt;</Ansi>"), std::string::npos) << canonical;
    // 0.70710677 appears as 0.707 because the options leave the number of decimals at its default,
    // which gives three.
    EXPECT_NE(canonical.find("CTM=\"[0.707 0.707 -0.707 0.707 10 20]\""), std::string::npos) << canonical;
    if (encoding == 1) {
      // The mark FF FE is followed by "<" as 3C 00. The length 4 keeps that final zero in the
      // expected string.
      EXPECT_EQ(text.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    }
  }
}

}  // namespace
