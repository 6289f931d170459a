/*
 * Encodes XML documents into SXC files, decodes them again and compares the outcome with the
 * source, its normalised form or an exact diagnostic. A typical test loads a schema, passes a
 * document through the fixture's Encode and Decode under a name of its own, and compares whole
 * strings. Those names keep the files in the test's folder apart, and two tests count these files
 * to show that a failed encoding leaves nothing behind. Refused documents are checked for the
 * message and the missing output. Later tests build schemas with BsgBuilder to reach widths and
 * lengths that the book schema doesn't.
 */
#include "SxcFixture.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <thread>

namespace {

// Holds what is easily lost on the way: escaped characters in an attribute, UTF-8 characters of
// three and four bytes, text mixed with elements, an empty paragraph, y before x, and the smallest
// 32-bit integer.
const char kBook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<doc id=\"7\" title=\"A &amp; B &lt;&quot;q&quot;&gt; \xE4\xB8\xAD\" scale=\"2.5\" flag=\"true\">"
    "<head>Title \xF0\x9F\x93\x96 text</head>"
    "<p>one <b>bold</b> two<b>x</b></p><img src=\"a.png\"/><p>three</p><p></p>"
    "<y>1.5</y><x>-5</x>"
    "<item n=\"1\"/><item n=\"2\"/><item n=\"-2147483648\"/>"
    "<fixed/><fixed/></doc>";

TEST_F(SxcTest, RoundTripEqualsTheSourceInCanonicalForm) {
  if (!HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint not installed";
  SchemaRef schema = Load(BookSchema());
  ASSERT_TRUE(Encode(schema, kBook, "book"));
  std::string xml;
  ASSERT_TRUE(Decode(schema, "book", &xml));
  // The canonical form drops the XML declaration, so it is checked here; rfind from position 0
  // means "starts with".
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc", 0), 0u) << xml;
  // The canonical form makes <fixed/> and <fixed></fixed> equal. Without it the decoder's way of
  // writing empty elements would count as a difference.
  EXPECT_EQ(Canonical(folder / "book.out.xml"), Canonical(folder / "book.xml"));
}

TEST_F(SxcTest, SecondRootIsCodedByItsSortedPosition) {
  SchemaRef schema = Load(BookSchema());
  ASSERT_TRUE(Encode(schema, "<alt>just text</alt>", "alt"));
  std::string xml;
  ASSERT_TRUE(Decode(schema, "alt", &xml));
  EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><alt>just text</alt>");
}

// The coder keeps values in typed tables: numbers and booleans come back in
// their normal form.
TEST_F(SxcTest, ValuesComeBackNormalised) {
  struct Case {
    const char* attributes;
    const char* expected;
  };
  // An integer ends at the first character that is no digit, so "+42abc" gives 42. Reals are
  // rounded to six decimals: 0.1234567 gives 0.123457, and -0.0000001 gives 0 but keeps its sign.
  // "TRUE" and "1" are true, "yes" is false. Attributes come back in the schema's order, which
  // moves scale before flag in the fourth case. An empty title stays an attribute.
  const Case cases[] = {
      {"id=\"+42abc\" scale=\"0.1234567\"", "id=\"42\" scale=\"0.123457\""},
      {"id=\"1\" flag=\"TRUE\"", "id=\"1\" flag=\"true\""},
      {"id=\"1\" flag=\"yes\"", "id=\"1\" flag=\"false\""},
      {"id=\"1\" flag=\"1\" scale=\"100\"", "id=\"1\" scale=\"100\" flag=\"true\""},
      {"id=\"1\" scale=\"-0.0000001\"", "id=\"1\" scale=\"-0\""},
      {"id=\"1\" title=\"\"", "id=\"1\" title=\"\""},
  };
  SchemaRef schema = Load(BookSchema());
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "norm" + std::to_string(n++);
    ASSERT_TRUE(Encode(schema, std::string("<doc ") + c.attributes + "><y>0.5</y><fixed/><fixed/></doc>", name))
        << c.attributes;
    std::string xml;
    ASSERT_TRUE(Decode(schema, name, &xml));
    // The closing bracket is part of the search, so an attribute too many after the expected ones
    // fails as well.
    EXPECT_NE(xml.find(std::string("<doc ") + c.expected + ">"), std::string::npos) << xml;
  }
}

// What the check accepts without complaint.
TEST_F(SxcTest, AcceptedDocuments) {
  struct Case {
    const char* what;
    const char* xml;
    const char* decoded;  // the decoded document element, or null to skip
  };
  // The decoder writes an empty element as a pair of tags, which is why the expected text never
  // has <fixed/>. The order of x and y is that of the document, not that of the schema.
  const Case cases[] = {
      {"all group in either order", "<doc id=\"1\"><x>3</x><y>2</y><fixed/><fixed/></doc>",
       "<doc id=\"1\"><x>3</x><y>2</y><fixed></fixed><fixed></fixed></doc>"},
      {"undeclared attribute ignored", "<doc id=\"1\" extra=\"z\"><y>2</y><fixed/><fixed/></doc>",
       "<doc id=\"1\"><y>2</y><fixed></fixed><fixed></fixed></doc>"},
      {"text between children of an element-only node dropped",
       "<doc id=\"1\">\n  junk<y>2</y>\n<fixed/> <fixed/>\n</doc>",
       "<doc id=\"1\"><y>2</y><fixed></fixed><fixed></fixed></doc>"},
      {"comments and processing instructions ignored",
       "<!--c--><?pi x?><doc id=\"1\"><!--c--><y>2<?pi?></y><fixed/><?pi?><fixed/></doc><!--end-->",
       "<doc id=\"1\"><y>2</y><fixed></fixed><fixed></fixed></doc>"},
      {"text of a simple element kept with its blanks", "<doc id=\"1\"><head>  a\tb  </head><y>2</y><fixed/><fixed/></doc>",
       "<doc id=\"1\"><head>  a\tb  </head><y>2</y><fixed></fixed><fixed></fixed></doc>"},
  };
  SchemaRef schema = Load(BookSchema());
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "ok" + std::to_string(n++), printed, xml;
    EXPECT_TRUE(Encode(schema, c.xml, name, &printed)) << c.what;
    // Dropped text and undeclared attributes must pass in silence; a warning on stdout would fail
    // the case.
    EXPECT_EQ(printed, "") << c.what;
    ASSERT_TRUE(Decode(schema, name, &xml)) << c.what;
    EXPECT_EQ(xml, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + c.decoded) << c.what;
  }
}

// A document that breaks the schema is refused with one diagnostic and no file.
TEST_F(SxcTest, RejectedDocuments) {
  struct Case {
    const char* what;
    const char* xml;
    const char* message;
  };
  // A message names the place where the coder noticed the fault, which is often later than the
  // fault itself. An empty or missing id is reported at the start of y, the first child, and an
  // item placed too early shows up as unexpected characters in the head after it. Each message
  // starts with a line break.
  const Case cases[] = {
      {"root not in the schema", "<zzz/>", "\ninvalidate node found in endElement: zzz"},
      {"root not in the schema, then a child", "<zzz><q/></zzz>", "\ninvalidate node found in startElement: q"},
      {"element out of order", "<doc id=\"1\"><item n=\"1\"/><head>h</head><y>1</y><fixed/><fixed/></doc>",
       "\ninvalidate characters found: h"},
      {"unknown child", "<doc id=\"1\"><nope/><y>1</y><fixed/><fixed/></doc>",
       "\ninvalidate node found in endElement: nope"},
      {"empty integer attribute", "<doc id=\"\"><y>1</y><fixed/><fixed/></doc>",
       "\ninvalidate node found in startElement: y"},
      {"missing required attribute, undeclared one given", "<doc other=\"1\"><y>1</y><fixed/><fixed/></doc>",
       "\ninvalidate node found in startElement: y"},
      {"all group child twice", "<doc id=\"1\"><x>1</x><x>2</x><y>1</y><fixed/><fixed/></doc>",
       "\nerror syntax of ALL: doc"},
      {"required child of the all group missing", "<doc id=\"1\"><x>1</x><fixed/><fixed/></doc>",
       "\ninvalidate node found in startElement: fixed"},
      {"fixed count not met", "<doc id=\"1\"><y>1</y><fixed/></doc>", "\ninvalidate node found in endElement: doc"},
      {"fixed count exceeded", "<doc id=\"1\"><y>1</y><fixed/><fixed/><fixed/></doc>",
       "\ninvalidate node found in endElement: doc"},
      {"number element without a value", "<doc id=\"1\"><y/><fixed/><fixed/></doc>",
       "\ninvalidate node found in endElement: y"},
      {"required attribute of a child missing", "<doc id=\"1\"><img/><y>1</y><fixed/><fixed/></doc>",
       "\ninvalidate node found in endElement: img"},
  };
  SchemaRef schema = Load(BookSchema());
  int n = 0;
  for (const Case& c : cases) {
    std::string name = "bad" + std::to_string(n++), printed;
    EXPECT_FALSE(Encode(schema, c.xml, name, &printed)) << c.what;
    // Comparing the whole output also proves that no second diagnostic follows the first.
    EXPECT_EQ(printed, c.message) << c.what;
    EXPECT_FALSE(std::filesystem::exists(folder / (name + ".sxc"))) << c.what;
  }
  // For text that isn't well-formed only the refusal and the missing file are checked; printed is
  // there to take the output.
  std::string printed;
  EXPECT_FALSE(Encode(schema, "<doc id=\"1\"><y>1</y><fixed/>", "malformed", &printed));
  EXPECT_FALSE(std::filesystem::exists(folder / "malformed.sxc"));
  // An absent source and a null source path both return false.
  EXPECT_FALSE(SxcEncodeFile(U16(folder / "absent.xml").c_str(), schema, U16(folder / "absent.sxc").c_str()));
  EXPECT_FALSE(SxcEncodeFile(nullptr, schema, U16(folder / "x.sxc").c_str()));
}

TEST_F(SxcTest, RejectedDocumentLeavesAnOlderFileUntouched) {
  SchemaRef schema = Load(BookSchema());
  WriteFile(folder / "keep.sxc", "old content");
  EXPECT_FALSE(Encode(schema, "<zzz/>", "keep"));
  EXPECT_EQ(ReadFile(folder / "keep.sxc"), "old content");
  // The schema, keep.xml and keep.sxc. A fourth entry would be a leftover of the refused encoding.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

TEST_F(SxcTest, OtherSchemaIdentifierFailsBeforeTheDocumentStarts) {
  SchemaRef schema = Load(BookSchema());
  ASSERT_TRUE(Encode(schema, kBook, "book"));
  BsgBuilder other;
  // Its root is also called doc, so the name alone can't tell the two schemas apart.
  other.Root(other.Element("doc", BsgBuilder::kNone));
  SchemaRef otherSchema = Load(other, "other.bsg");
  std::string xml;
  EXPECT_FALSE(Decode(otherSchema, "book", &xml));
  // Not even the XML declaration may have been written by then.
  EXPECT_EQ(xml, "");
}

// A full disk while the file is written fails the encoding and leaves no file.
TEST_F(SxcTest, FailedWriteFailsTheEncoding) {
  SchemaRef schema = Load(BookSchema());
  std::string big = "<doc id=\"1\" title=\"";
  // The numbers run 0, 7919, 15838 and so on and never repeat, so the title is long and has no
  // short pattern.
  for (int i = 0; i < 20000; ++i)
    big += std::to_string(i * 7919 % 100003) + ",";
  big += "\"><y>1</y><fixed/><fixed/></doc>";
  // Written before the limit goes down, since the limit holds for every file the process writes
  // and this one is far above 4096 bytes.
  WriteFile(folder / "big.xml", big);
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Going past the size limit raises SIGXFSZ, which ends the process by default. Once it is
  // ignored, the write call fails instead, and that failure is what the encoder has to handle.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
  // limit, but couldn't restore a lowered hard limit.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  bool ok = SxcEncodeFile(U16(folder / "big.xml").c_str(), schema, U16(folder / "big.sxc").c_str());
  // Limit and signal are restored before the first check, so a failure report isn't cut short by
  // them.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2) << "only the schema and the source";
  // The same call without the limit succeeds, so the failure above came from the limit and not
  // from the document.
  EXPECT_TRUE(SxcEncodeFile(U16(folder / "big.xml").c_str(), schema, U16(folder / "big.sxc").c_str()));
}

// An element of more attributes and child kinds than a record codes on the
// stack, and records reused after holding many children, come back whole.
TEST_F(SxcTest, WideElementsAndReusedRecordsComeBack) {
  using B = BsgBuilder;
  B b;
  const int wide = b.Element("wide", B::kNone);
  for (int i = 0; i < 40; ++i)
    b.Attr(wide, b.Attribute("a" + std::to_string(i), B::kInt, false));
  // The arguments 0 and -1 let a child be absent or repeated without an upper bound.
  for (int i = 0; i < 12; ++i)
    b.Child(wide, b.Element("c" + std::to_string(i), B::kText, 0, -1));
  const int group = b.Element("g", B::kNone, 0, -1);
  const int item = b.Element("i", B::kNone, 0, -1);
  b.Attr(item, b.Attribute("n", B::kInt, true));
  // g is added after c0 to c11, so the document below has to put its groups last.
  b.Child(wide, group).Child(group, item).Root(wide);
  SchemaRef schema = Load(b);

  std::string xml = "<wide";
  // Leaves out a1, a5, a9 and so on up to a37: 30 of the 40 attributes are given, with gaps
  // between them.
  for (int i = 0; i < 40; ++i)
    if (i % 4 != 1)
      xml += " a" + std::to_string(i) + "=\"" + std::to_string(i * 1000) + "\"";
  xml += ">";
  // Each kind appears once, except c3, which comes three times with 0, 500 and 1000 extra
  // characters.
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < (i == 3 ? 3 : 1); ++k)
      xml += "<c" + std::to_string(i) + ">text " + std::to_string(i) + std::string(k * 500, 'x') + "</c" +
             std::to_string(i) + ">";
  // Large groups are followed by small ones, so a reused record that kept earlier children would
  // show them in the group of 2, 0 or 1.
  for (int count : {600, 2, 300, 0, 1}) {
    xml += "<g>";
    for (int n = 0; n < count; ++n)
      xml += "<i n=\"" + std::to_string(n) + "\"></i>";
    xml += "</g>";
  }
  xml += "</wide>";
  ASSERT_TRUE(Encode(schema, xml, "wide"));
  std::string decoded;
  ASSERT_TRUE(Decode(schema, "wide", &decoded));
  // The source is already written in the decoder's form, with tag pairs and attributes in the
  // schema's order, so the texts can be compared directly.
  EXPECT_EQ(decoded, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml);
}

// Two documents saved on two threads at once, against one cached schema.
TEST_F(SxcTest, TwoThreadsEncodeAndDecodeAtOnce) {
  SchemaRef schema = Load(BookSchema());
  // Runs on both threads, so it reports through a flag of its own instead of assertions. The
  // threads share the schema but no file, because every path is built from name. A failed round
  // ends the loop and leaves the flag false.
  auto work = [&](const std::string& name, int count, bool* ok) {
    std::string xml = "<doc id=\"" + std::to_string(count) + "\"><y>1</y>";
    std::string expected = xml;
    for (int i = 0; i < count; ++i) {
      xml += "<item n=\"" + std::to_string(i) + "\"/>";
      expected += "<item n=\"" + std::to_string(i) + "\"></item>";
    }
    xml += "<fixed/><fixed/></doc>";
    expected += "<fixed></fixed><fixed></fixed></doc>";
    WriteFile(folder / (name + ".xml"), xml);
    for (int round = 0; round < 20 && *ok; ++round) {
      *ok = SxcEncodeFile(U16(folder / (name + ".xml")).c_str(), schema, U16(folder / (name + ".sxc")).c_str());
      CFileStream out(false, U16(folder / (name + ".out")).c_str());
      CXmlPlainWriter writer(&out);
      *ok = *ok && SxcDecodeFile(&writer, U16(folder / (name + ".sxc")).c_str(), schema);
      // The stream is still open when the file is read back, so buffered output has to be written
      // out first.
      out.Flush();
      *ok = *ok && ReadFile(folder / (name + ".out")) == "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + expected;
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread a(work, "first", 3000, &ok1), b(work, "second", 200, &ok2);
  // Both threads use locals of this test by reference, and the flags may be read only after the
  // threads have ended.
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

}  // namespace

namespace {

// An element "e" of `width` text attributes a0, a1, ..., every fifth one
// required, and a repeated child "c".
BsgBuilder WideElementSchema(int width) {
  BsgBuilder b;
  int e = b.Element("e", BsgBuilder::kNone);
  for (int i = 0; i < width; ++i)
    b.Attr(e, b.Attribute("a" + std::to_string(i), BsgBuilder::kText, i % 5 == 0));
  b.Child(e, b.Element("c", BsgBuilder::kText, 0, -1)).Root(e);
  return b;
}

}  // namespace

// The usual element marks the attributes present in its own record, an
// element of more than 64 keeps a record per attribute: at either width the
// attributes given come back, in the schema's order whatever order they were
// written in, and a required one missing refuses the document.
TEST_F(SxcTest, AttributesPresentComeBackAtEveryWidth) {
  struct Case {
    int width;
    int step;  // every step-th optional attribute given
    bool reversed;
  };
  // 63, 64 and 65 surround the width at which the way of recording presence changes. Step 1 gives
  // every attribute, larger steps leave gaps.
  const Case cases[] = {{1, 1, false}, {7, 1, false},  {7, 2, true},  {63, 3, false}, {64, 1, false},
                        {64, 7, true}, {65, 1, false}, {65, 4, true}, {70, 2, false}, {130, 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " step " + std::to_string(c.step));
    const SchemaRef schema = Load(WideElementSchema(c.width), "wide" + std::to_string(c.width) + ".bsg");
    std::vector<std::string> given;  // name="value", in the schema's order
    // The counter moves only on optional attributes, because a required one ends the condition
    // early. Width 7 with step 2 gives a0 and a5 as required, and a1, a3 and a6 out of a1, a2, a3,
    // a4 and a6.
    for (int i = 0, optional = 0; i < c.width; ++i)
      if (i % 5 == 0 || optional++ % c.step == 0)
        given.push_back("a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"");
    std::string expected = "<e";
    for (const std::string& a : given)
      expected += " " + a;
    expected += "><c>t</c></e>";
    // Reversed only after expected was built, so expected keeps the schema's order.
    if (c.reversed)
      std::reverse(given.begin(), given.end());
    std::string attributes;
    for (const std::string& a : given)
      attributes += " " + a;
    const std::string name = "wide" + std::to_string(c.width) + "_" + std::to_string(c.step);
    ASSERT_TRUE(Encode(schema, "<e" + attributes + "><c>t</c></e>", name));
    std::string xml;
    ASSERT_TRUE(Decode(schema, name, &xml));
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + expected);
    // The last required attribute left out.
    const int lastRequired = (c.width - 1) / 5 * 5;
    std::string without;
    // The "=" ends the name, so leaving out a5 would not take a50 with it.
    for (const std::string& a : given)
      if (a.rfind("a" + std::to_string(lastRequired) + "=", 0) != 0)
        without += " " + a;
    EXPECT_FALSE(Encode(schema, "<e" + without + "><c>t</c></e>", name + "_missing"));
  }
}

// Records come from blocks that grow: elements in numbers around each
// block's end come back whole and in order.
TEST_F(SxcTest, ElementsAroundTheRecordBlocksEndsComeBackInOrder) {
  const SchemaRef schema = Load(BookSchema());
  // Most counts come in threes, one below, at and one above a boundary, because a slip at a
  // block's end may show at only one of them.
  for (int count : {31, 32, 33, 95, 96, 97, 223, 224, 225, 991, 992, 993, 2015, 2016, 2017, 3041, 5000}) {
    SCOPED_TRACE(count);
    std::string items, decodedItems;
    for (int i = 0; i < count; ++i) {
      // The running number makes a lost, doubled or swapped element visible in the comparison.
      items += "<item n=\"" + std::to_string(i) + "\"/>";
      decodedItems += "<item n=\"" + std::to_string(i) + "\"></item>";
    }
    const std::string name = "items" + std::to_string(count);
    ASSERT_TRUE(Encode(schema, "<doc id=\"1\"><y>0.5</y>" + items + "<fixed/><fixed/></doc>", name));
    std::string xml;
    ASSERT_TRUE(Decode(schema, name, &xml));
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc id=\"1\"><y>0.5</y>" + decodedItems +
                       "<fixed></fixed><fixed></fixed></doc>");
  }
}

// Coded bytes come from a store of 16 KB chunks: a part whose bytes run
// past one or more chunks' ends (a presence byte per element, the pieces of
// neighbours joined) comes back whole and in order.
TEST_F(SxcTest, CodedBytesAcrossTheStoresChunksComeBackInOrder) {
  BsgBuilder b;
  int r = b.Element("r", BsgBuilder::kNone);
  int e = b.Element("e", BsgBuilder::kNone, 0, -1);
  b.Attr(e, b.Attribute("o", BsgBuilder::kText, false)).Attr(e, b.Attribute("q", BsgBuilder::kText, false));
  b.Child(r, e).Root(r);
  const SchemaRef schema = Load(b, "chunks.bsg");
  // 16 KB are 16384 bytes, so at one presence byte per element the first three counts stay below,
  // fill and pass one chunk. 32767 and 32769 lie on either side of two chunks, and 50000 goes
  // beyond three, which end at 49152.
  for (int count : {16383, 16384, 16385, 32767, 32769, 50000}) {
    SCOPED_TRACE(count);
    // The cycle has three steps: element 0 has no attribute, element 1 has o="1", element 2 has
    // q="q", and element 3 has none again.
    std::string elements, decoded;
    for (int i = 0; i < count; ++i) {
      // Each element's presence byte differs with i, so a byte out of place shows.
      const std::string attributes = i % 3 == 0 ? "" : i % 3 == 1 ? " o=\"" + std::to_string(i) + "\"" : " q=\"q\"";
      elements += "<e" + attributes + "/>";
      decoded += "<e" + attributes + "></e>";
    }
    const std::string name = "chunks" + std::to_string(count);
    ASSERT_TRUE(Encode(schema, "<r>" + elements + "</r>", name));
    std::string xml;
    ASSERT_TRUE(Decode(schema, name, &xml));
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + decoded + "</r>");
  }
}
