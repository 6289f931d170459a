/*
 * Runs short scripts of calls on the plain writer over a file and compares the file byte for byte
 * with the expected text. Each table row holds a label, the calls and the expected content without
 * the XML declaration, which the test puts in front.
 */
#include <base/XmlPlainWriter.h>

#include <base/FileStream.h>

#include <gtest/gtest.h>

#include "TestFiles.h"

#include <functional>

namespace {

struct Case {
  const char* what;
  std::function<void(CXmlPlainWriter&)> calls;
  const char* expected;
};

const Case kCases[] = {
    {"attribute and end tag", [](CXmlPlainWriter& w) {
       w.StartElement(u"a"); w.BeginAttribute(u"x"); w.WriteInt(-12); w.EndAttribute(); w.EndElement(u"a");
     }, "<a x=\"-12\"></a>"},
    {"text", [](CXmlPlainWriter& w) {
       w.StartElement(u"a"); w.WriteText(u"a<b\n\u4E2D&'\"", -1); w.EndElement(u"a");
     }, "<a>a&lt;b\n\xE4\xB8\xAD&amp;&apos;&quot;</a>"},
    {"reals", [](CXmlPlainWriter& w) {
       // Reals are written without an exponent: -0.0000001 is cut to -0 and 1e60 is written out in
       // full.
       w.WriteDouble(0.1); w.WriteAnsiText(" ", 1); w.WriteDouble(100.0); w.WriteAnsiText(" ", 1);
       w.WriteDouble(-0.0000001); w.WriteAnsiText(" ", 1); w.WriteDouble(1e60);
     }, "0.1 100 -0 999999999999999949387135297074018866963645011013410073083904"},
    {"second start closes the open tag", [](CXmlPlainWriter& w) {
       w.StartElement(u"a"); w.StartElement(u"b"); w.WriteBool(true); w.EndElement(u"b"); w.EndElement(u"a");
     }, "<a><b>true</b></a>"},
    {"ansi text", [](CXmlPlainWriter& w) { w.WriteAnsiText("\xD6\xD0<x", -1); }, "\xE4\xB8\xAD&lt;x"},
    {"zero ends the text", [](CXmlPlainWriter& w) { w.WriteText(u"ab\0cd", 5); }, "ab"},
};

TEST(XmlPlainWriterTest, WritesUtf8WithEndTagsAndFiveEntities) {
  ScratchFolder folder;
  for (const Case& c : kCases) {
    // All cases share one path, so the exact comparison also needs each new stream to replace the
    // former content.
    auto path = folder / "out.xml";
    {
      CFileStream stream(false, U16(path).c_str());
      CXmlPlainWriter writer(&stream);
      writer.StartDocument();
      c.calls(writer);
      // The flush and the end of the block, which destroys writer and stream, come before the file
      // is read by its path.
      writer.Flush();
    }
    EXPECT_EQ(ReadFile(path), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + c.expected) << c.what;
  }
  // With no stream the calls only have to return; nothing is compared.
  CXmlPlainWriter none(nullptr);
  none.StartDocument();
  none.StartElement(u"a");
  none.WriteDouble(1);
}

}  // namespace
