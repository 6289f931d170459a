#include "SxcFixture.h"

#include <cstdlib>
#include <random>

namespace {

std::vector<uint8_t> Bytes(const ByteList& list) {
  std::vector<uint8_t> out;
  list.ForEachChunk([&](const uint8_t* data, size_t n) { out.insert(out.end(), data, data + n); });
  return out;
}

std::unique_ptr<BinarySchema> Parse(const BsgBuilder& b) {
  auto bytes = b.Bytes();
  return ParseBinarySchema(bytes.data(), bytes.size());
}

TEST(SxcRecordTest, PresenceBitsOfOptionalAttributesThenChildren) {
  BsgBuilder b;
  int e = b.Element("e", BsgBuilder::kNone);
  int a1 = b.Attribute("a1", BsgBuilder::kText, false), a2 = b.Attribute("a2", BsgBuilder::kText, false);
  int a3 = b.Attribute("a3", BsgBuilder::kText, false), req = b.Attribute("r", BsgBuilder::kText, true);
  b.Attr(e, a1).Attr(e, req).Attr(e, a2).Attr(e, a3).Child(e, b.Element("c", BsgBuilder::kText, 0, 1)).Root(e);
  auto schema = Parse(b);
  ASSERT_TRUE(schema);
  const auto& n = schema->nodes;
  SxcRecordPool pool;
  SxcRecord* record = pool.Take(n[0].get());
  pool.AppendChild(record, n[size_t(a3)].get());
  pool.AppendChild(record, n[size_t(req)].get());
  pool.AppendChild(record, n[size_t(a1)].get());
  ByteList out;
  ASSERT_TRUE(EncodeRecord(pool, record, out));
  EXPECT_EQ(Bytes(out), std::vector<uint8_t>{0xA0});

  SxcRecord* missing = pool.Take(n[0].get());
  pool.AppendChild(missing, n[size_t(a1)].get());
  ByteList none;
  EXPECT_FALSE(EncodeRecord(pool, missing, none)) << "required attribute absent";
}

TEST(SxcRecordTest, RunLengthsOnlyForCountedRepeats) {
  struct Case {
    int min, max, occurs;
    std::vector<uint8_t> coded;  // empty: refused
  };
  const Case cases[] = {
      {0, -1, 2, {0x80, 0x02}},  // presence bit, run length, two empty records
      {3, 3, 3, {}},             // fixed count: records only (none of them has bytes)
      {1, 5, 4, {0x04}},
      {0, 1, 1, {0x80}},
      {3, 3, 2, {0xFF}},         // fixed count not met
      {1, 1, 0, {0xFF}},         // required child missing
      {2, -1, 1, {0xFF}},        // below the minimum
  };
  for (const Case& c : cases) {
    BsgBuilder b;
    int e = b.Element("e", BsgBuilder::kNone);
    int child = b.Element("c", BsgBuilder::kNone, c.min, c.max);
    b.Child(e, child).Root(e);
    auto schema = Parse(b);
    ASSERT_TRUE(schema);
    SxcRecordPool pool;
    SxcRecord* record = pool.Take(schema->nodes[0].get());
    for (int i = 0; i < c.occurs; ++i)
      CloseRecord(pool, pool.AppendChild(record, schema->nodes[1].get()));
    ByteList out;
    bool ok = EncodeRecord(pool, record, out);
    if (c.coded == std::vector<uint8_t>{0xFF}) {
      EXPECT_FALSE(ok) << c.min << ".." << c.max << " x" << c.occurs;
    } else {
      EXPECT_TRUE(ok) << c.min << ".." << c.max << " x" << c.occurs;
      EXPECT_EQ(Bytes(out), c.coded) << c.min << ".." << c.max << " x" << c.occurs;
    }
  }
}

TEST(SxcRecordTest, ChoiceCodesThePositionOfItsOneAlternative) {
  BsgBuilder b;
  int e = b.Element("e", BsgBuilder::kNone);
  int choice = b.Group(BsgBuilder::kChoice, 1, 1);
  int p = b.Element("p", BsgBuilder::kNone), q = b.Element("q", BsgBuilder::kNone, 0, -1);
  b.Child(e, choice).Child(choice, p).Child(choice, q).Root(e);
  auto schema = Parse(b);
  ASSERT_TRUE(schema);
  const auto& n = schema->nodes;
  SxcRecordPool pool;
  SxcRecord* record = pool.Take(n[1].get());
  ByteList empty;
  ASSERT_TRUE(EncodeRecord(pool, record, empty));
  EXPECT_EQ(Bytes(empty), std::vector<uint8_t>{0x00});
  pool.AppendChild(record, n[size_t(q)].get());
  pool.AppendChild(record, n[size_t(q)].get());
  ByteList two;
  ASSERT_TRUE(EncodeRecord(pool, record, two));
  EXPECT_EQ(Bytes(two), (std::vector<uint8_t>{0x02, 0x02}));
  pool.AppendChild(record, n[size_t(p)].get());
  ByteList mixed;
  EXPECT_FALSE(EncodeRecord(pool, record, mixed)) << "two alternatives in one choice";
}

TEST(SxcValueTest, AppendsTypedValues) {
  struct Case {
    int type;
    const char* text;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {SCHEMA_VALUE_BOOL, "TrUe", {1}},
      {SCHEMA_VALUE_BOOL, "1", {1}},
      {SCHEMA_VALUE_BOOL, "yes", {0}},
      {SCHEMA_VALUE_INT, "-2", {0xFE, 0xFF, 0xFF, 0xFF}},
      {SCHEMA_VALUE_INT, "  12px", {12, 0, 0, 0}},
      {SCHEMA_VALUE_INT, "px", {0, 0, 0, 0}},
      {SCHEMA_VALUE_REAL, "1.5", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {SCHEMA_VALUE_TEXT, "ab", {'a', 'b', 0}},
      {99, "ignored", {}},
  };
  for (const Case& c : cases) {
    ByteList out;
    AppendSxcValue(out, c.type, c.text, true);
    EXPECT_EQ(Bytes(out), c.bytes) << c.text;
  }
}

// Spilling tables move their values to a file past the spill size and give
// them back in order, interleaved as they were appended; tables that stay
// small, and tables that do not spill, keep theirs in memory.
TEST(SxcValueTest, SpillingTablesGiveBackTheirValuesInOrder) {
  BsgBuilder b;
  int e = b.Element("e", BsgBuilder::kNone);
  int text = b.Attribute("t", BsgBuilder::kText, false), number = b.Attribute("n", BsgBuilder::kInt, false);
  int small = b.Attribute("s", BsgBuilder::kText, false);
  b.Attr(e, text).Attr(e, number).Attr(e, small).Root(e);
  auto schema = Parse(b);
  ASSERT_TRUE(schema);
  const SchemaNode* nodes[3] = {schema->nodes[size_t(text)].get(), schema->nodes[size_t(number)].get(),
                                schema->nodes[size_t(small)].get()};
  for (const bool spilling : {true, false}) {
    SCOPED_TRACE(spilling);
    SxcValueTables tables;
    tables.SetSpilling(spilling);
    std::vector<uint8_t> expected[3];
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
      const std::string value = "value " + std::to_string(random() % 100000) + std::string(random() % 40, 'x');
      const int which = i % 50 == 0 ? 2 : static_cast<int>(random() % 2);
      ByteList& out = tables.Get(nodes[which]).values;
      const size_t before = out.Size();
      AppendSxcValue(out, nodes[which]->valueType, which == 2 ? "s" : value, true);
      ByteList piece;
      AppendSxcValue(piece, nodes[which]->valueType, which == 2 ? "s" : value, true);
      const std::vector<uint8_t> bytes = Bytes(piece);
      expected[which].insert(expected[which].end(), bytes.begin(), bytes.end());
      EXPECT_EQ(out.Size(), before + bytes.size());
    }
    for (int which = 0; which < 3; ++which) {
      const SxcValueTables::Table& table = tables.Get(nodes[which]);
      std::vector<uint8_t> back;
      EXPECT_TRUE(tables.ForEachValueChunk(table, [&](const uint8_t* data, size_t n) {
        back.insert(back.end(), data, data + n);
        return true;
      }));
      EXPECT_EQ(table.Size(), expected[which].size()) << which;
      EXPECT_EQ(back, expected[which]) << which;
      const bool large = expected[which].size() > SxcValueTables::kSpillSize;
      EXPECT_EQ(!table.spilled.empty(), spilling && large) << which;
      EXPECT_LE(table.values.Size(), spilling ? SxcValueTables::kSpillSize + 64 : expected[which].size()) << which;
    }
  }
}

// The container is read back by an independent reader (python3) that checks
// the header, the section directory and every zlib block.
class SxcLayoutTest : public SxcTest {
protected:
  std::string Layout(const std::string& name, const std::string& schemaFile = "schema.bsg") {
    std::string out;
    std::string command = std::string("python3 '") + DRAVO_TEST_DATA + "/sxc_layout.py' '" + (folder / (name + ".sxc")).string() +
                          "' '" + (folder / schemaFile).string() + "'";
    EXPECT_EQ(RunCommand(command, &out), 0) << command;
    return out;
  }
};

TEST_F(SxcLayoutTest, HeaderSectionsAndTablesCheckOut) {
  if (!HaveTool("python3"))
    GTEST_SKIP() << "python3 not installed";
  SchemaRef schema = Load(BookSchema());
  ASSERT_TRUE(Encode(schema, "<doc id=\"9\" flag=\"true\"><y>1.5</y><item n=\"3\"/><fixed/><fixed/></doc>", "small"));
  std::string layout = Layout("small");
  // Root position 1 ("doc" after "alt"); doc's presence bits 001 0011 (title,
  // scale, flag; head, choice, all group, item); the all group's count of
  // optional children (0) and the position of y (2); item's run length 1.
  EXPECT_NE(layout.find("\"body\": \"0126000201\""), std::string::npos) << layout;
  EXPECT_NE(layout.find("\"flags\": 3"), std::string::npos) << layout;
  EXPECT_NE(layout.find("\"version\": 1"), std::string::npos) << layout;
  EXPECT_NE(layout.find("\"large\": 0"), std::string::npos) << layout;
  // Groups in the order real (y), boolean and integer (id, flag, n).
  EXPECT_NE(layout.find("\"groups\": [1, 3]"), std::string::npos) << layout;
  EXPECT_NE(layout.find("\"000000000000f83f\""), std::string::npos) << layout;
  EXPECT_NE(layout.find("\"09000000\""), std::string::npos) << layout;
}

TEST_F(SxcLayoutTest, TablesAboveTheLimitGetABlockOfTheirOwn) {
  if (!HaveTool("python3"))
    GTEST_SKIP() << "python3 not installed";
  SchemaRef schema = Load(BookSchema());
  for (int size : {16383, 16384}) {
    // A text table holds the text and its terminating zero.
    std::string xml = "<doc id=\"1\" title=\"" + std::string(size_t(size - 1), 't') + "\"><y>1</y><fixed/><fixed/></doc>";
    std::string name = std::string("t").append(std::to_string(size));
    ASSERT_TRUE(Encode(schema, xml, name));
    std::string layout = Layout(name);
    if (size == 16383) {
      EXPECT_NE(layout.find("\"large\": 0"), std::string::npos) << size;
      EXPECT_NE(layout.find("\"groups\": [1, 1, 1]"), std::string::npos) << size;
    } else {
      EXPECT_NE(layout.find("\"large\": 1"), std::string::npos) << size;
      EXPECT_NE(layout.find("\"groups\": [1, 1]"), std::string::npos) << size;
    }
    std::string decoded;
    ASSERT_TRUE(Decode(schema, name, &decoded));
    EXPECT_NE(decoded.find(std::string(size_t(size - 1), 't')), std::string::npos);
  }
}

// A table of half a megabyte or more is deflated in blocks side by side,
// each ended with a full flush: the independent reader inflates the blocks
// joined as one stream ending exactly at its length, the decoder gives the
// document back, and the bytes do not depend on the threads (DRAVO_THREADS=1
// codes every block on the caller).
TEST_F(SxcLayoutTest, LongTablesDeflatedInBlocksAreOneStream) {
  if (!HaveTool("python3"))
    GTEST_SKIP() << "python3 not installed";
  SchemaRef schema = Load(BookSchema());
  std::mt19937 random(7);
  // Just below the size, at it, and past two rounds of eight blocks.
  for (size_t size : {size_t(512) * 1024 - 1, size_t(512) * 1024, size_t(5) * 1024 * 1024 + 12345}) {
    std::string text(size - 1, 'a');  // the table also holds the terminating zero
    for (char& c : text)
      c = static_cast<char>('a' + random() % 7);
    const std::string xml = "<doc id=\"1\" title=\"" + text + "\"><y>1</y><fixed/><fixed/></doc>";
    const std::string name = "long" + std::to_string(size);
    ASSERT_TRUE(Encode(schema, xml, name));
    const std::string coded = ReadFile(folder / (name + ".sxc"));
    ASSERT_EQ(setenv("DRAVO_THREADS", "1", 1), 0);
    const bool alone = Encode(schema, xml, name + "-alone");
    unsetenv("DRAVO_THREADS");
    ASSERT_TRUE(alone);
    EXPECT_EQ(ReadFile(folder / (name + "-alone.sxc")), coded) << size;

    // The full flushes' empty stored blocks: one after each block but the last.
    size_t flushes = 0;
    for (size_t at = coded.find(std::string("\0\0\xff\xff", 4)); at != std::string::npos;
         at = coded.find(std::string("\0\0\xff\xff", 4), at + 4))
      ++flushes;
    if (size < 512 * 1024)
      EXPECT_EQ(flushes, 0u) << size;
    else
      EXPECT_GE(flushes, size / (256 * 1024) - 1) << size;

    const std::string layout = Layout(name);
    EXPECT_NE(layout.find("\"large\": 1"), std::string::npos) << size;
    std::string hex;
    hex.reserve(2 * size);
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char c : text + std::string(1, '\0')) {
      hex += kDigits[c >> 4];
      hex += kDigits[c & 15];
    }
    EXPECT_NE(layout.find("\"" + hex + "\""), std::string::npos) << size;
    std::string decoded;
    ASSERT_TRUE(Decode(schema, name, &decoded));
    EXPECT_EQ(decoded, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><doc id=\"1\" title=\"" + text +
                           "\"><y>1</y><fixed></fixed><fixed></fixed></doc>") << size;
  }
}

TEST_F(SxcLayoutTest, SingleRootWithoutStructureHasNoBody) {
  if (!HaveTool("python3"))
    GTEST_SKIP() << "python3 not installed";
  BsgBuilder b;
  b.Root(b.Element("note", BsgBuilder::kText));
  SchemaRef schema = Load(b, "note.bsg");
  ASSERT_TRUE(Encode(schema, "<note>hi</note>", "note"));
  std::string layout = Layout("note", "note.bsg");
  EXPECT_NE(layout.find("\"flags\": 1"), std::string::npos) << layout;
  EXPECT_EQ(layout.find("\"body\""), std::string::npos) << layout;
  std::string xml;
  ASSERT_TRUE(Decode(schema, "note", &xml));
  EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><note>hi</note>");
}

// Damaged files: every truncation and random byte changes decode to false or
// to some output, never to a crash (the sanitizers watch).
TEST_F(SxcTest, DamagedFilesNeverCrashTheDecoder) {
  SchemaRef schema = Load(BookSchema());
  ASSERT_TRUE(Encode(schema,
                     "<doc id=\"7\" title=\"t\"><head>h</head><p>a<b>b</b>c</p><x>1</x><y>2</y>"
                     "<item n=\"1\"/><fixed/><fixed/></doc>",
                     "src"));
  const std::string good = ReadFile(folder / "src.sxc");
  std::mt19937 random(1234);
  auto decodeBytes = [&](const std::string& bytes) {
    WriteFile(folder / "bad.sxc", bytes);
    std::string xml;
    testing::internal::CaptureStdout();
    Decode(schema, "bad", &xml);
    testing::internal::GetCapturedStdout();
  };
  for (size_t cut = 0; cut < good.size(); ++cut)
    decodeBytes(good.substr(0, cut));
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    for (int i = 0; i < 3; ++i)
      bytes[random() % bytes.size()] = char(random());
    decodeBytes(bytes);
  }
  std::string xml;
  WriteFile(folder / "bad.sxc", good.substr(0, 30));
  EXPECT_FALSE(Decode(schema, "bad", &xml));
}

// A hostile schema whose fixed counts multiply cannot make the decoder write
// without end: the decoding stops with a failure.
TEST_F(SxcTest, DecodingIsBounded) {
  BsgBuilder b;
  int root = b.Element("r", BsgBuilder::kNone);
  int mid = b.Element("m", BsgBuilder::kNone, 100000, 100000);
  int leaf = b.Element("l", BsgBuilder::kNone, 100000, 100000);
  int self = b.Element("s", BsgBuilder::kNone, 1, 1);
  b.Child(root, mid).Child(mid, leaf).Child(root, self).Child(self, self).Root(root);
  SchemaRef schema = Load(b, "hostile.bsg");
  ASSERT_TRUE(schema.schema);
  std::string file = "??SXC";
  file += std::string("\x01\x00\x00\x00", 4) + std::string(reinterpret_cast<const char*>(schema.id), 16) + '\0' + '\0';
  WriteFile(folder / "h.sxc", file);
  std::string xml;
  EXPECT_FALSE(Decode(schema, "h", &xml));
  EXPECT_LT(xml.size(), size_t(64) << 20);
}

}  // namespace

namespace {

std::vector<uint8_t> Form(const SxcRecordPool& pool, const SxcRecord* record) {
  std::vector<uint8_t> out;
  pool.ForEachPiece(record, [&](const uint8_t* data, size_t n) { out.insert(out.end(), data, data + n); });
  return out;
}

}  // namespace

// The pool keeps coded bytes in chunks of 16 KB: runs of every length, led
// by single bytes that leave the chunk part filled, read back whole and in
// order, as do forms of closed records linked across a chunk's end.
TEST(SxcRecordTest, BytesAppendedAcrossTheStoresChunksReadBackInOrder) {
  for (size_t lead : {size_t(0), size_t(1), size_t(16383)}) {
    for (size_t length : {size_t(1), size_t(2), size_t(100), size_t(16383), size_t(16384), size_t(16385),
                          size_t(40000)}) {
      SCOPED_TRACE("lead " + std::to_string(lead) + " length " + std::to_string(length));
      SxcRecordPool pool;
      SxcRecord* child = pool.Take(nullptr);
      std::vector<uint8_t> expected;
      for (size_t i = 0; i < lead; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i * 7 + 1);
        pool.AppendBytes(child, &byte, 1);
        expected.push_back(byte);
      }
      std::vector<uint8_t> run(length);
      for (size_t i = 0; i < length; ++i)
        run[i] = static_cast<uint8_t>(i * 31 + lead);
      pool.AppendBytes(child, run.data(), run.size());
      expected.insert(expected.end(), run.begin(), run.end());
      EXPECT_EQ(child->codedSize, expected.size());
      EXPECT_EQ(Form(pool, child), expected);
      // A parent's own byte, then the child's form linked after it.
      SxcRecord* parent = pool.Take(nullptr);
      const uint8_t head = 0xA5;
      pool.AppendBytes(parent, &head, 1);
      pool.AppendForm(parent, child);
      expected.insert(expected.begin(), head);
      EXPECT_EQ(parent->codedSize, expected.size());
      EXPECT_EQ(Form(pool, parent), expected);
    }
  }
}

// A closed record's own bytes (a leading choice number, presence bits of
// every width, a count of one or two bytes) come out in order around its
// children's forms, however many stand between two children: the same bytes
// as the record coded into a list, after the lead.
TEST(SxcRecordTest, ClosedFormsOfEveryWidthMatchTheCodedList) {
  struct Shape {
    int attributes;
    uint32_t lead;
    int children;
  };
  std::vector<Shape> shapes;
  for (int attributes : {1, 8, 64, 65, 238, 246, 247, 255, 256, 257, 264, 300})
    for (uint32_t lead : {0u, 1u, 127u, 128u, 300000u})
      for (int children : {3, 130})
        shapes.push_back({attributes, lead, children});
  for (const Shape& shape : shapes) {
    const int attributes = shape.attributes, children = shape.children;
    const uint32_t lead = shape.lead;
    SCOPED_TRACE("attributes " + std::to_string(attributes) + " lead " + std::to_string(lead) + " children " +
                 std::to_string(children));
    BsgBuilder b;
    int e = b.Element("e", BsgBuilder::kNone);
    for (int i = 0; i < attributes; ++i)
      b.Attr(e, b.Attribute("a" + std::to_string(i), BsgBuilder::kInt, false));
    int c = b.Element("c", BsgBuilder::kNone, 0, -1);
    b.Attr(c, b.Attribute("q", BsgBuilder::kInt, false));
    int d = b.Element("d", BsgBuilder::kText, 0, 1);
    b.Child(e, c).Child(e, d).Root(e);
    auto schema = Parse(b);
    ASSERT_TRUE(schema);
    const SchemaNode* node = schema->roots[0];
    SxcRecordPool pool;
    // Every third attribute present, a run of children with bits of their
    // own (the second with its attribute), and one that codes nothing.
    auto tree = [&] {
      SxcRecord* record = pool.Take(node);
      for (int i = 0; i < attributes; i += 3) {
        if (attributes > 64)
          pool.AppendChild(record, node->attributes[size_t(i)])->position = i;
        else
          record->attributeBits |= uint64_t(1) << i;
      }
      for (int i = 0; i < children; ++i) {
        SxcRecord* child = pool.AppendChild(record, node->children[0]);
        child->position = 0;
        child->attributeBits = i == 1 ? 1 : 0;
        EXPECT_TRUE(CloseRecord(pool, child));
      }
      SxcRecord* text = pool.AppendChild(record, node->children[1]);
      text->position = 1;
      EXPECT_TRUE(CloseRecord(pool, text));
      return record;
    };
    SxcRecord* listed = tree();
    ByteList list;
    if (lead != 0) {
      ASSERT_TRUE(list.AppendCoded(lead));
    }
    ASSERT_TRUE(EncodeRecord(pool, listed, list));
    SxcRecord* closed = tree();
    ASSERT_TRUE(CloseRecord(pool, closed, lead));
    EXPECT_EQ(Form(pool, closed), Bytes(list));
    EXPECT_EQ(closed->codedSize, list.Size());
  }
}

// A record's gathered bytes, appended where the byte store's chunk has room
// for the whole gathering and where it has not: at every offset up to the
// chunk's end and for every count, the form holds those bytes alone (none of
// the gathering past them), with its size, and bytes appended after them
// follow them in order.
TEST(SxcRecordTest, GatheredBytesAtEveryPlaceBeforeAChunksEndReadBackAlone) {
  constexpr size_t kChunk = size_t(1) << 14;
  for (size_t room = 1; room <= SxcRecordPool::kGathered + 8; ++room) {
    for (size_t count = 1; count <= SxcRecordPool::kGathered; ++count) {
      SCOPED_TRACE("room " + std::to_string(room) + " count " + std::to_string(count));
      SxcRecordPool pool;
      SxcRecord* filler = pool.Take(nullptr);
      std::vector<uint8_t> fill(kChunk - room, 0x11);
      pool.AppendBytes(filler, fill.data(), fill.size());
      SxcRecord* record = pool.Take(nullptr);
      uint8_t gathered[SxcRecordPool::kGathered];
      std::vector<uint8_t> expected;
      for (size_t i = 0; i < SxcRecordPool::kGathered; ++i) {
        gathered[i] = i < count ? static_cast<uint8_t>(0x80 + i) : 0xEE;
        if (i < count)
          expected.push_back(gathered[i]);
      }
      pool.AppendGathered(record, gathered, count);
      EXPECT_EQ(record->codedSize, count);
      EXPECT_EQ(Form(pool, record), expected);
      // What follows in the store comes after them, in its place.
      const uint8_t after[3] = {0x21, 0x22, 0x23};
      pool.AppendBytes(record, after, sizeof after);
      expected.insert(expected.end(), after, after + sizeof after);
      EXPECT_EQ(record->codedSize, expected.size());
      EXPECT_EQ(Form(pool, record), expected);
      EXPECT_EQ(Form(pool, filler), fill);
    }
  }
}

// Closed in place, an element that codes nothing of its own (text alone)
// and elements with attributes or children, with and without the lead of a
// folded choice: the presence bits written out by hand, the same bytes as
// the record coded into a list after the lead, and an element missing a
// required attribute or child refused.
TEST(SxcRecordTest, ClosedElementsWithAndWithoutContentMatchTheCodedList) {
  BsgBuilder b;
  int root = b.Element("r", BsgBuilder::kNone);
  int text = b.Element("t", BsgBuilder::kText, 0, 1);
  int optional = b.Element("o", BsgBuilder::kText, 0, 1);
  b.Attr(optional, b.Attribute("x", BsgBuilder::kInt, false));
  int required = b.Element("q", BsgBuilder::kNone, 0, 1);
  b.Attr(required, b.Attribute("y", BsgBuilder::kInt, true));
  int parent = b.Element("p", BsgBuilder::kNone, 0, 1);
  int inner = b.Element("i", BsgBuilder::kText, 0, 1);
  b.Child(parent, inner);
  // Nine optional attributes and two optional children: bits across a byte.
  int wider = b.Element("w", BsgBuilder::kNone, 0, 1);
  for (int i = 0; i < 9; ++i)
    b.Attr(wider, b.Attribute("a" + std::to_string(i), BsgBuilder::kInt, false));
  b.Child(wider, b.Element("u", BsgBuilder::kText, 0, 1)).Child(wider, b.Element("v", BsgBuilder::kText, 0, -1));
  int must = b.Element("m", BsgBuilder::kNone, 0, 1);
  b.Child(must, b.Element("k", BsgBuilder::kText));
  b.Child(root, text).Child(root, optional).Child(root, required).Child(root, parent).Child(root, wider);
  b.Child(root, must).Root(root);
  auto schema = Parse(b);
  ASSERT_TRUE(schema);
  const SchemaNode* node = schema->roots[0];
  struct Case {
    const char* what;
    size_t child;
    uint64_t bits;
    bool inner;
    bool accepted;
    std::vector<uint8_t> form;  // after the lead
  };
  const Case cases[] = {
      {"text alone", 0, 0, false, true, {}},
      {"optional attribute absent", 1, 0, false, true, {0x00}},
      {"optional attribute present", 1, 1, false, true, {0x80}},
      {"required attribute present", 2, 1, false, true, {}},
      {"required attribute missing", 2, 0, false, false, {}},
      {"child absent", 3, 0, false, true, {0x00}},
      {"child present", 3, 0, true, true, {0x80}},
      {"nine attributes absent, children absent", 4, 0, false, true, {0x00, 0x00}},
      {"nine attributes present, children absent", 4, 0x1FF, false, true, {0xFF, 0x80}},
      {"the first and the ninth attribute", 4, 0x101, false, true, {0x80, 0x80}},
      {"eight attributes", 4, 0xFF, false, true, {0xFF, 0x00}},
      {"a required child missing", 5, 0, false, false, {}},
  };
  for (const Case& c : cases) {
    for (uint32_t lead : {0u, 1u, 127u, 128u, 300000u}) {
      SCOPED_TRACE(std::string(c.what) + " lead " + std::to_string(lead));
      SxcRecordPool pool;
      const SchemaNode* element = node->children[c.child];
      auto make = [&] {
        SxcRecord* record = pool.Take(element);
        record->attributeBits = c.bits;
        if (c.inner) {
          SxcRecord* child = pool.AppendChild(record, element->children[0]);
          child->position = 0;
          EXPECT_TRUE(CloseRecord(pool, child));
        }
        return record;
      };
      ByteList list;
      if (lead != 0) {
        ASSERT_TRUE(list.AppendCoded(lead));
      }
      std::vector<uint8_t> expected = Bytes(list);
      expected.insert(expected.end(), c.form.begin(), c.form.end());
      const bool listed = EncodeRecord(pool, make(), list);
      EXPECT_EQ(listed, c.accepted);
      SxcRecord* closed = make();
      EXPECT_EQ(CloseRecord(pool, closed, lead), c.accepted);
      EXPECT_TRUE(closed->coded);
      if (!c.accepted)
        continue;
      EXPECT_EQ(Bytes(list), expected);
      EXPECT_EQ(Form(pool, closed), expected);
      EXPECT_EQ(closed->codedSize, expected.size());
      EXPECT_EQ(closed->firstChild, nullptr);
    }
  }
}

// Each open all group keeps its own marks of the children met: one inside an
// element of another, met before and after the inner one's children, and a
// group in each of a run of elements (its marks fresh in each).
TEST_F(SxcTest, AllGroupsInsideAllGroupsKeepTheirOwnMarks) {
  BsgBuilder b;
  int root = b.Element("r", BsgBuilder::kNone);
  int outer = b.Group(BsgBuilder::kAll);
  int a = b.Element("a", BsgBuilder::kNone, 0, 1);
  int holder = b.Element("h", BsgBuilder::kNone, 0, 1);
  int e = b.Element("e", BsgBuilder::kNone);
  int inner = b.Group(BsgBuilder::kAll);
  b.Child(inner, b.Element("c", BsgBuilder::kNone, 0, 1)).Child(inner, b.Element("d", BsgBuilder::kNone));
  b.Child(holder, inner);
  int each = b.Element("k", BsgBuilder::kNone, 0, -1);
  int own = b.Group(BsgBuilder::kAll);
  b.Child(own, b.Element("c", BsgBuilder::kNone, 0, 1)).Child(own, b.Element("d", BsgBuilder::kNone));
  b.Child(each, own);
  b.Child(outer, a).Child(outer, holder).Child(outer, e).Child(root, outer).Child(root, each).Root(root);
  const SchemaRef schema = Load(b);
  ASSERT_NE(schema.schema, nullptr);
  const struct {
    const char* xml;
    bool accepted;
  } cases[] = {
      {"<r><a/><h><c/><d/></h><e/></r>", true},
      {"<r><e/><h><d/><c/></h><a/></r>", true},
      {"<r><h><d/></h><e/><a/></r>", true},
      {"<r><e/><k><d/></k><k><c/><d/></k><k><d/><c/></k></r>", true},
      {"<r><a/><h><c/><d/></h><a/><e/></r>", false},  // the outer a twice, around the inner group
      {"<r><e/><h><c/><d/></h><e/></r>", false},
      {"<r><a/><h><c/><c/><d/></h><e/></r>", false},
      {"<r><a/><h><c/><d/></h></r>", false},  // the outer e missing
      {"<r><a/><h><c/></h><e/></r>", false},  // the inner d missing
      {"<r><e/><k><d/><d/></k></r>", false},
      {"<r><e/><k><d/></k><k><c/></k></r>", false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.xml);
    EXPECT_EQ(Encode(schema, t.xml, "all"), t.accepted);
    if (t.accepted) {
      std::string decoded;
      EXPECT_TRUE(Decode(schema, "all", &decoded));
    }
  }
}

// Text handed over with its end tag joins what the element had pending: the
// tables hold what Characters for each piece and then the end tag give, for
// text before it and for a typed value before it, in a text and a number
// element.
TEST_F(SxcTest, TextHandedOverWithItsEndTagJoinsTheTextPendingBeforeIt) {
  BsgBuilder b;
  int root = b.Element("r", BsgBuilder::kNone);
  b.Child(root, b.Element("t", BsgBuilder::kText, 0, -1)).Child(root, b.Element("n", BsgBuilder::kInt, 0, -1));
  b.Root(root);
  const SchemaRef schema = Load(b);
  ASSERT_NE(schema.schema, nullptr);
  struct Piece {
    const char* element;
    bool typed;  // a typed 4 pending first, else the text "ab"
    const char* last;
  };
  const Piece pieces[] = {{"t", false, "c"}, {"t", true, "c"}, {"n", false, "7"}, {"n", true, "2"}};
  for (const Piece& piece : pieces) {
    SCOPED_TRACE(std::string(piece.element) + (piece.typed ? " typed" : " text") + " then " + piece.last);
    std::vector<std::vector<uint8_t>> tables;
    for (bool together : {false, true}) {
      SxcRecordPool pool;
      SxcValueTables values;
      CSxcSchemaHandler handler(schema, pool, pool.Take(nullptr), values);
      handler.StartDocument();
      handler.StartElementWith("r", -1, nullptr, 0, 3);
      handler.StartElementWith(piece.element, -1, nullptr, 0, 3);
      if (piece.typed)
        handler.TypedCharacters(SxcTypedValue::OfInteger(4), 3);
      else
        handler.Characters("ab", 2);
      if (together) {
        handler.EndElementWithText(piece.element, -1, piece.last, 1);
      } else {
        handler.Characters(piece.last, 1);
        handler.EndElementWith(piece.element, -1);
      }
      handler.EndElementWith("r", -1);
      EXPECT_TRUE(handler.Succeeded());
      std::vector<uint8_t> all;
      for (const auto& [index, table] : values.Tables()) {
        const std::vector<uint8_t> bytes = Bytes(table.values);
        all.insert(all.end(), bytes.begin(), bytes.end());
      }
      tables.push_back(all);
    }
    EXPECT_EQ(tables[1], tables[0]);
  }
}
