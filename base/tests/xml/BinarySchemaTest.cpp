/*
 * Checks the reader of binary schema files and the cache in front of it. BsgBuilder makes the
 * bytes; ParseBinarySchema turns them into a node table with sorted roots and a sorted name list,
 * and LoadBinarySchema does this by path, keyed by the identifier in the file. The indexes
 * returned by the builder are also positions in schema->nodes, which is how the tests find a node
 * again. Damaged input must give no schema at all and leave nothing in the cache.
 */
#include <base/BinarySchema.h>

#include <gtest/gtest.h>

#include "BsgBuilder.h"
#include "TestFiles.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// A null node turns into text, so a missing root fails the comparison instead of crashing the
// test.
std::u16string Name(const SchemaNode* node) {
  return node ? node->name : u"(null)";
}

TEST(BinarySchemaTest, ReadsNodesListsAndSortedRoots) {
  BsgBuilder b;
  // Nodes are numbered in the order they are added: root2 is 0, root1 is 1, x is 2, y is 3, seq is
  // 4 and c is 5. Node c is a child of both seq and root1, so a node may have several parents.
  int root2 = b.Element("b", BsgBuilder::kNone);
  int root1 = b.Element("a", BsgBuilder::kText, 1, 1, true);
  int x = b.Attribute("x", BsgBuilder::kInt, true);
  int y = b.Attribute("y", BsgBuilder::kReal, false);
  int seq = b.Group(BsgBuilder::kSequence, 0, -1);
  int c = b.Element("c", BsgBuilder::kBool, 0, 3);
  b.Attr(root2, x).Attr(root2, y).Child(root2, seq).Child(seq, c).Child(root1, c).Root(root2).Root(root1);
  auto bytes = b.Bytes();
  auto schema = ParseBinarySchema(bytes.data(), bytes.size());
  ASSERT_TRUE(schema);
  ASSERT_EQ(schema->nodes.size(), 6u);
  ASSERT_EQ(schema->roots.size(), 2u);
  EXPECT_EQ(Name(schema->roots[0]), u"a");
  EXPECT_EQ(Name(schema->roots[1]), u"b");
  // The file lists "b" first, but roots are sorted by name, so node 0 ends up at position 1.
  EXPECT_EQ(schema->RootPosition(schema->nodes[0].get()), 1);
  const SchemaNode& bNode = *schema->nodes[0];
  EXPECT_EQ(bNode.attributes.size(), 2u);
  // Only y is optional, as x is required. The sequence has a minimum of 0 and so counts as an
  // optional child.
  EXPECT_EQ(bNode.optionalAttributes, 1);
  EXPECT_EQ(bNode.optionalChildren, 1);
  const SchemaNode& group = *schema->nodes[4];
  EXPECT_FALSE(group.hasName);
  EXPECT_EQ(group.kind, SCHEMA_SEQUENCE);
  // The file stores no value type for a group; text is what the reader fills in.
  EXPECT_EQ(group.valueType, SCHEMA_VALUE_TEXT);
  EXPECT_TRUE(group.HasCodedCount());
  EXPECT_EQ(schema->nodes[5]->maxOccurs, 3);
  EXPECT_TRUE(schema->nodes[5]->HasCodedCount());
  // Occurrence limits are not stored for attributes either: the reader derives a minimum of 1 from
  // the required flag of x, and a maximum of 1 for y.
  EXPECT_EQ(schema->nodes[2]->minOccurs, 1);
  EXPECT_EQ(schema->nodes[3]->maxOccurs, 1);
  EXPECT_TRUE(schema->nodes[1]->textContent);
  EXPECT_EQ(schema->FindRootUtf8("b"), &bNode);
  EXPECT_EQ(schema->FindRoot(u"zz"), nullptr);
}

// Each distinct name once, sorted, with the place every node of that name
// refers to; a name that no zero-terminated name can match is not listed.
TEST(BinarySchemaTest, NamesAreListedOncePerTextWithTheNodesPlaces) {
  BsgBuilder b;
  int root = b.Element("doc", BsgBuilder::kNone);
  int first = b.Element("a", BsgBuilder::kText);
  int second = b.Element("a", BsgBuilder::kInt, 0, 1);
  int idOfDoc = b.Attribute("id", BsgBuilder::kInt, true);
  int idOfA = b.Attribute("id", BsgBuilder::kText, false);
  // The explicit length 3 keeps the zero inside the name; without it the string would end after
  // "z".
  int zero = b.Element(std::string("z\0x", 3), BsgBuilder::kText, 0, 1);
  // The builder widens each byte to one UTF-16 unit, so E9 is read back as U+00E9.
  int latin = b.Element("\xE9t\xE9", BsgBuilder::kText, 0, 1);
  int group = b.Group(BsgBuilder::kSequence);
  b.Attr(root, idOfDoc).Attr(first, idOfA).Child(root, first).Child(root, group).Child(group, second);
  b.Child(root, zero).Child(root, latin).Root(root);
  auto bytes = b.Bytes();
  auto schema = ParseBinarySchema(bytes.data(), bytes.size());
  ASSERT_TRUE(schema);
  std::vector<std::u16string> names;
  for (size_t i = 0; i < schema->names.size(); ++i) {
    names.push_back(schema->names[i].name);
    // The id equals the position in the sorted list, so a node's nameId can be used directly as an
    // index into names.
    EXPECT_EQ(schema->names[i].id, static_cast<int32_t>(i));
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"doc", u"id", u"\u00E9t\u00E9"}));
  auto node = [&](int index) { return schema->nodes[static_cast<size_t>(index)].get(); };
  EXPECT_EQ(node(first)->nameId, 0);
  EXPECT_EQ(node(second)->nameId, 0);
  EXPECT_EQ(node(root)->nameId, 1);
  EXPECT_EQ(node(idOfDoc)->nameId, 2);
  EXPECT_EQ(node(idOfA)->nameId, 2);
  EXPECT_EQ(node(latin)->nameId, 3);
  // -1 marks a node without a listed name, here the one with the embedded zero, and the group
  // after it.
  EXPECT_EQ(node(zero)->nameId, -1);
  EXPECT_EQ(node(group)->nameId, -1);
  ASSERT_NE(schema->FindName(u"\u00E9t\u00E9"), nullptr);
  EXPECT_EQ(schema->FindName(u"\u00E9t\u00E9")->nameUtf8, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(schema->FindName(u"id"), &schema->names[2]);
  // Near misses: a prefix, an extension, a different case, and "z", which is what the name with
  // the zero would look like if it were cut short.
  for (const char16_t* absent : {u"", u"i", u"idx", u"A", u"z", u"zz", u"\u00E9"})
    EXPECT_EQ(schema->FindName(absent), nullptr);
}

TEST(BinarySchemaTest, ListIndexOutsideTheNodesIsIgnored) {
  BsgBuilder b;
  int e = b.Element("e", BsgBuilder::kNone);
  int a = b.Attribute("a", BsgBuilder::kText, false);
  // There are two nodes, so 0 and 1 are valid; 2 is the first index past the end. Such entries are
  // dropped from attribute and child lists and the schema still loads, whereas a bad root index
  // refuses the file.
  b.Attr(e, a).Attr(e, 2).Attr(e, -5).Child(e, 99).Root(e);
  auto bytes = b.Bytes();
  auto schema = ParseBinarySchema(bytes.data(), bytes.size());
  ASSERT_TRUE(schema);
  EXPECT_EQ(schema->nodes[0]->attributes.size(), 1u);
  EXPECT_TRUE(schema->nodes[0]->children.empty());
}

// Counts and indexes come from outside: anything that does not fit the file
// or the node table is refused rather than trusted.
TEST(BinarySchemaTest, RefusesDamagedFiles) {
  BsgBuilder b;
  int e = b.Element("e", BsgBuilder::kNone);
  int f = b.Element("f", BsgBuilder::kInt, 0, -1);
  b.Child(e, f).Root(e);
  const auto good = b.Bytes();
  ASSERT_TRUE(ParseBinarySchema(good.data(), good.size()));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The body starts at byte 38, after 22 header and 16 identifier bytes. Cutting at 41 therefore
  // splits the node count, and the last two cuts damage or remove the final root index.
  for (size_t cut : {size_t(0), size_t(20), size_t(41), good.size() - 1, good.size() - 4})
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
  // Overwrites four bytes of the valid file in little-endian order and leaves the rest intact, so
  // each case has one fault.
  auto patched = [&](size_t at, int32_t value) {
    auto bytes = good;
    for (int i = 0; i < 4; ++i)
      bytes[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    return bytes;
  };
  cases.push_back({"node count past the file", patched(38, 1000000)});
  cases.push_back({"negative node count", patched(38, -1)});
  // The first node's kind is at byte 42 and its name length at 43. Doubled into bytes, 0x40000000
  // no longer fits a signed 32-bit integer, so the check must not multiply in that type.
  cases.push_back({"name length past the file", patched(43, 0x40000000)});
  // With a single root, the last four bytes of the file are its index.
  cases.push_back({"root index out of range", patched(good.size() - 4, 7)});
  cases.push_back({"negative root index", patched(good.size() - 4, -1)});
  auto badKind = good;
  badKind[42] = 9;
  cases.push_back({"unknown kind", badKind});
  for (const Case& c : cases)
    EXPECT_FALSE(ParseBinarySchema(c.bytes.data(), c.bytes.size())) << c.what;

  BsgBuilder wrongList;
  int g = wrongList.Element("g", BsgBuilder::kNone);
  int h = wrongList.Element("h", BsgBuilder::kNone);
  wrongList.Attr(g, h).Root(g);
  auto bytes = wrongList.Bytes();
  EXPECT_FALSE(ParseBinarySchema(bytes.data(), bytes.size())) << "element in an attribute list";

  BsgBuilder repeatedAll;
  int r = repeatedAll.Element("r", BsgBuilder::kNone);
  // The same group kind with a maximum of -1 instead of 1 is what gets the file refused.
  int all = repeatedAll.Group(BsgBuilder::kAll, 0, -1);
  repeatedAll.Child(r, all).Root(r);
  bytes = repeatedAll.Bytes();
  EXPECT_FALSE(ParseBinarySchema(bytes.data(), bytes.size())) << "repeated all group";

  BsgBuilder groupRoot;
  groupRoot.Root(groupRoot.Group(BsgBuilder::kChoice));
  bytes = groupRoot.Bytes();
  EXPECT_FALSE(ParseBinarySchema(bytes.data(), bytes.size())) << "group as root";
}

TEST(BinarySchemaTest, LoadsByPathAndCachesByIdentifier) {
  ScratchFolder folder;
  BsgBuilder b;
  b.Root(b.Element("only", BsgBuilder::kText));
  auto path = b.Write(folder / "s.bsg");
  SchemaRef first, second;
  ASSERT_TRUE(LoadBinarySchema(U16(path).c_str(), first));
  ASSERT_TRUE(first.schema);
  EXPECT_EQ(FindCachedSchema(first.id), first.schema);

  // Same identifier, different (even broken) rest: the cached schema is used.
  auto bytes = b.Bytes();
  // Keeps the header and identifier and drops the body. Loading can succeed only if the identifier
  // is looked up before the body is parsed.
  bytes.resize(38);
  WriteFile(folder / "t.bsg", std::string(bytes.begin(), bytes.end()));
  ASSERT_TRUE(LoadBinarySchema(U16(folder / "t.bsg").c_str(), second));
  EXPECT_EQ(second.schema, first.schema);

  SchemaRef none;
  EXPECT_FALSE(LoadBinarySchema(U16(folder / "missing.bsg").c_str(), none));
  EXPECT_FALSE(LoadBinarySchema(nullptr, none));
  // Too short to contain an identifier, so there is nothing to look up.
  WriteFile(folder / "short.bsg", "tiny");
  EXPECT_FALSE(LoadBinarySchema(U16(folder / "short.bsg").c_str(), none));
}

TEST(BinarySchemaTest, RefusedFileIsNotCached) {
  ScratchFolder folder;
  BsgBuilder b;
  b.Root(b.Element("refused", BsgBuilder::kText));
  auto bytes = b.Bytes();
  auto bad = bytes;
  bad.resize(bad.size() - 2);
  WriteFile(folder / "bad.bsg", std::string(bad.begin(), bad.end()));
  SchemaRef ref;
  EXPECT_FALSE(LoadBinarySchema(U16(folder / "bad.bsg").c_str(), ref));
  // The identifier starts after the 22 header bytes. It is the same in the bad and the good file,
  // so an entry left by the refused load would be found here.
  EXPECT_EQ(FindCachedSchema(bytes.data() + 22), nullptr);
  WriteFile(folder / "good.bsg", std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(LoadBinarySchema(U16(folder / "good.bsg").c_str(), ref));
}

TEST(BinarySchemaTest, TwoThreadsLoadTheSameSchemaOnce) {
  ScratchFolder folder;
  BsgBuilder b;
  int root = b.Element("threads", BsgBuilder::kNone);
  // The 200 children make parsing take longer, so the two loads are more likely to overlap.
  for (int i = 0; i < 200; ++i)
    b.Child(root, b.Element(std::string("c").append(std::to_string(i)), BsgBuilder::kText, 0, 1));
  b.Root(root);
  auto path = U16(b.Write(folder / "threads.bsg"));
  // Each thread writes only its own element, and the results are read after both joins, so the
  // test itself needs no lock.
  SchemaRef refs[2];
  bool ok[2] = {};
  std::thread t0([&] { ok[0] = LoadBinarySchema(path.c_str(), refs[0]); });
  std::thread t1([&] { ok[1] = LoadBinarySchema(path.c_str(), refs[1]); });
  t0.join();
  t1.join();
  EXPECT_TRUE(ok[0] && ok[1]);
  // Equal pointers mean both callers got one shared object, even if both had started parsing.
  EXPECT_EQ(refs[0].schema, refs[1].schema);
}

}  // namespace
