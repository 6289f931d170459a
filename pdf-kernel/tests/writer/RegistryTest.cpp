/*
 * Checks the parts that turn a set of objects into a PDF file: the writer with its cross-reference
 * table, the map from old to new numbers, the collector that walks references, and the name trees.
 * The writer gathers output in a buffer and notes where objects begin, and the table is built from
 * those notes. RecordingOutput shows how the bytes arrive and can run full. Expected tables are
 * spelled out byte by byte, while name trees are opened as a document again and walked from the
 * root down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "writer/DocumentStructure.h"
#include "writer/ObjectRegistry.h"

namespace {

// An output that keeps the size of every write and fails past a limit.
class RecordingOutput : public CHULMemoryFileOP {
public:
    // A negative limit means none.
    explicit RecordingOutput(int64_t limit = -1) : m_limit(limit) {}
    int64_t Write(const void* bytes, int64_t count) override
    {
        // The size is noted before the limit is looked at, so cut and refused writes are in the
        // list too.
        writes.push_back(count);
        if (m_limit >= 0 && GetSize() + count > m_limit) {
            // A write that crosses the limit is cut: with a limit of 30 and an empty output, 50
            // bytes leave the first 30. Once the limit is reached, writes answer 0.
            const int64_t room = m_limit - GetSize();
            return room > 0 ? CHULMemoryFileOP::Write(bytes, room) : 0;
        }
        return CHULMemoryFileOP::Write(bytes, count);
    }
    std::vector<int64_t> writes;

private:
    int64_t m_limit;
};

// A writer whose objects (number, offset) are recorded without text.
void Record(CPdfObjectWriter* writer, int32_t number, int64_t offset)
{
    // RecordOffset takes the place where the output stands, so the seek has to come first.
    writer->Output()->Seek(offset, 0);
    writer->RecordOffset(number, 0);
}

TEST(CPdfObjectWriter, TableOfWrittenAndFreeNumbers)
{
    RecordingOutput out;
    // The padding gives the seeks real places to go to and makes the table start at 1000, the
    // value expected after startxref.
    std::string pad(1000, ' ');
    out.Write(pad.data(), pad.size());
    CPdfObjectWriter writer(&out);
    const int64_t offsets[] = {15, 120, 480, 900};
    for (int32_t i = 0; i < 4; ++i)
        Record(&writer, writer.Allocate(), offsets[i]);
    EXPECT_EQ(writer.GetNextNumber(), 5);
    writer.Output()->Seek(0, 2);
    ASSERT_TRUE(writer.WriteTrailer(1));
    const std::string text = out.Text().substr(1000);
    // The table also covers the next unused number, 5, as a free entry, hence six entries and Size
    // 6. Free entries form a chain: entry 0 names 5, and 5 names 0, where the chain ends. An entry
    // is 20 bytes long.
    EXPECT_EQ(text,
              "xref\r0 6\r"
              "0000000005 65535 f \r"
              "0000000015 00000 n \r"
              "0000000120 00000 n \r"
              "0000000480 00000 n \r"
              "0000000900 00000 n \r"
              "0000000000 00000 f \r"
              "trailer\r<<\r/Size 6\r/Root 1 0 R\r>>\rstartxref\r1000\r%%EOF");
}

TEST(CPdfObjectWriter, FreeNumbersNameTheOneBefore)
{
    RecordingOutput out;
    CPdfObjectWriter writer(&out);
    // Of 0 to 8, the numbers 3, 6 and 8 have no object. Entry 0 names the highest, and each free
    // number names the free one below it: 0 to 8, 8 to 6, 6 to 3, 3 to 0.
    writer.SetNextNumber(8);
    for (int32_t n : {1, 2, 4, 5, 7})
        Record(&writer, n, 100 * n);
    writer.WriteXRef();
    const std::string text = out.Text();
    const size_t table = text.find("xref\r0 9\r");
    ASSERT_NE(table, std::string::npos);
    // The heading "xref\r0 9\r" takes 9 bytes and each entry 20, so entry n begins at 9 + 20 * n.
    auto line = [&](int n) { return text.substr(table + 9 + 20 * n, 20); };
    EXPECT_EQ(line(0), "0000000008 65535 f \r");
    EXPECT_EQ(line(3), "0000000000 00000 f \r");
    EXPECT_EQ(line(6), "0000000003 00000 f \r");
    EXPECT_EQ(line(8), "0000000006 00000 f \r");
    EXPECT_EQ(line(7), "0000000700 00000 n \r");
}

TEST(CPdfObjectWriter, OffsetsAndRepeatedNumbers)
{
    RecordingOutput out;
    CPdfObjectWriter writer(&out);
    writer.SetNextNumber(3);
    // Inserted directly, as an offset of about 12 GB cannot well be reached by writing.
    PdfObjectEntry far;
    far.objNum = 1;
    far.offset = 12345678901LL;
    far.state = 1;
    writer.InsertEntry(far);
    Record(&writer, 2, 10);
    Record(&writer, 2, 20);  // the later offset holds
    EXPECT_EQ(writer.GetEntries().size(), 2u);
    EXPECT_TRUE(writer.IsWritten(2));
    EXPECT_FALSE(writer.IsWritten(3));
    writer.WriteXRef();
    const std::string text = out.Text();
    // The field is ten digits wide at least, not at most: the eleven digits of this offset are
    // written in full.
    EXPECT_NE(text.find("12345678901 00000 n \r"), std::string::npos);
    EXPECT_NE(text.find("0000000020 00000 n \r"), std::string::npos);
    EXPECT_EQ(text.find("0000000010 00000 n \r"), std::string::npos);
}

TEST(CPdfObjectWriter, SmallWritesAreCollected)
{
    RecordingOutput out;
    {
        CPdfObjectWriter writer(&out);
        writer.WriteHeader();
        for (int i = 0; i < 1000; ++i)
            writer.Put("12 0 R ");
        // Tell counts the bytes still in the buffer: 10 for the header and 1000 times 7.
        EXPECT_EQ(writer.Output()->Tell(), 7010);
    }
    EXPECT_EQ(out.GetSize(), 7010);
    // The buffer goes out when the writer is destroyed, as one write for the 1001 small ones.
    EXPECT_EQ(out.writes.size(), 1u);
}

TEST(CPdfObjectWriter, TableOf2000ObjectsGoesOutInThreeWrites)
{
    RecordingOutput out;
    CPdfObjectWriter writer(&out);
    writer.SetNextNumber(2000);
    // Only the writes of the table itself are to be counted.
    out.writes.clear();
    writer.WriteXRef();
    // 2001 entries of 20 bytes and a heading of 12 make 40032 bytes. The buffer goes out when an
    // entry fills it, so writes end on whole entries: 12 + 819 * 20 = 16392, 820 * 20 = 16400, and
    // the last 362 entries make 7240. WriteXRef sends that rest itself, without waiting for the
    // destructor.
    EXPECT_EQ(out.writes, (std::vector<int64_t>{16392, 16400, 7240}));
}

TEST(CPdfObjectWriter, AShortWriteStopsTheWriter)
{
    RecordingOutput out(30);
    CPdfObjectWriter writer(&out);
    EXPECT_TRUE(writer.WriteHeader());
    writer.Put(std::string(40, 'x'));
    // The header and the forty bytes already exceed the limit of 30. The result of the Put before
    // is not checked, since its bytes may still be in the buffer; the trailer has to report the
    // failure.
    EXPECT_FALSE(writer.WriteTrailer(1));
    EXPECT_TRUE(writer.Failed());
    const size_t writes = out.writes.size();
    // 20000 bytes are more than the buffer gathered in the table test above, so a working writer
    // would have passed them on.
    EXPECT_FALSE(writer.Put(std::string(20000, 'y')));
    writer.Output()->Seek(0, 2);
    EXPECT_EQ(out.writes.size(), writes);  // nothing more reaches the output
    CPdfObjectWriter none(nullptr);
    EXPECT_FALSE(none.WriteHeader());
}

TEST(CPdfNumberMap, FirstMappingStaysAndReverseLookupIsExact)
{
    // Arguments are old number and generation, then new number and generation. The new numbers 3,
    // 7 and 1 are out of order on purpose: a reverse search that relied on their rising with the
    // old ones would miss some.
    CPdfNumberMap map;
    // New numbers that do not rise with the old ones.
    map.Add(10, 0, 3, 0);
    map.Add(5, 0, 7, 0);
    map.Add(20, 0, 1, 0);
    map.Add(10, 2, 9, 0);  // an old number once, whatever its generation
    int32_t n = 0, g = 0;
    ASSERT_TRUE(map.Lookup(10, 5, &n, &g));
    EXPECT_EQ(n, 3);
    for (auto [fresh, old] : {std::pair{3, 10}, {7, 5}, {1, 20}}) {
        ASSERT_TRUE(map.ReverseLookup(fresh, 0, &n, &g)) << fresh;
        EXPECT_EQ(n, old);
    }
    // 9 belonged to the second mapping of 10, which was dropped, so it must not be found from the
    // other side either.
    EXPECT_FALSE(map.ReverseLookup(9, 0, &n, &g));
    map.Remove(5, 0);
    EXPECT_FALSE(map.Lookup(5, 0, &n, &g));
    EXPECT_FALSE(map.ReverseLookup(7, 0, &n, &g));
    // A miss names one free number of the writer, taken on the first miss.
    CPdfObjectWriter writer(nullptr);
    writer.SetNextNumber(40);
    // The slot starts at 0, meaning no number is taken yet. The miss on 77 takes 40 from the
    // writer, the miss on 78 gets 40 again, and the writer's next number rises by just one.
    int32_t slot = 0;
    map.SetMissSource(&writer, &slot);
    ASSERT_TRUE(map.Lookup(77, 0, &n, &g));
    EXPECT_EQ(n, 40);
    ASSERT_TRUE(map.Lookup(78, 0, &n, &g));
    EXPECT_EQ(n, 40);
    EXPECT_EQ(writer.GetNextNumber(), 41);
}

std::string SharedResourceFile()
{
    // Both pages use resources 5, and the link annotation on page 3 refers to page 4 twice. This
    // gives the collector shared objects and a way from one page to another.
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Annots [8 0 R] >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 9 0 R >>"},
                     {5, "<< /Font << /F1 6 0 R >> >>"},
                     {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Custom /Widths 7 0 R >>"},
                     {7, "[500 500]"},
                     {8, "<< /Type /Annot /Subtype /Link /P 4 0 R /Dest [4 0 R /Fit] >>"},
                     {9, "<< /Length 0 >>\nstream\n\nendstream"}},
                    "/Root 1 0 R");
}

TEST(CPdfObjectCollector, CollectsEachObjectOnceAndStopsAtPages)
{
    MemoryDoc file(SharedResourceFile());
    ASSERT_TRUE(file.opened);
    CPdfObjectCollector collector(file.doc.GetXRef());
    // Object 2 is the page tree that every page names as its Parent. Shutting it out keeps a walk
    // from climbing to the tree.
    collector.Exclude(2, 7);
    EXPECT_FALSE(collector.Add(2, 0));  // excluded whatever the generation
    collector.Visit(file.doc.GetXRef()->Fetch(3, 0));
    std::vector<int32_t> numbers;
    for (size_t i = 0; i < collector.GetCount(); ++i) {
        int32_t n = 0, g = 0;
        ASSERT_TRUE(collector.GetEntry(i, &n, &g));
        numbers.push_back(n);
    }
    // Each object once, the page first; page 4 is reached through the link:
    // collected, not walked (its contents 9 stay out).
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), 3);
    // Beyond the page being first, the order of collection is left open, so the numbers are sorted
    // before comparing.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(collector.Add(5, 0));
    CHULObjectHandle value;
    EXPECT_TRUE(collector.GetObject(4, &value));
    EXPECT_TRUE(value.IsIndirect());
    EXPECT_FALSE(collector.GetObject(99, &value));
}

TEST(CPdfDocumentStructure, NameEntriesCompareWholeBytes)
{
    PdfNameBucket bucket;
    // The literals are split so that A, B and C are not read as further hex digits of \x00. The
    // length 6 is given because the names contain zero bytes, where a C string would end.
    const std::string utf16a("\xfe\xff\x00" "A\x00" "B", 6);
    const std::string utf16b("\xfe\xff\x00" "A\x00" "C", 6);
    EXPECT_TRUE(CPdfDocumentStructure::InsertNameEntry(&bucket, {"beta", 1}));
    EXPECT_TRUE(CPdfDocumentStructure::InsertNameEntry(&bucket, {"alpha", 2}));
    EXPECT_TRUE(CPdfDocumentStructure::InsertNameEntry(&bucket, {"alp", 3}));
    EXPECT_TRUE(CPdfDocumentStructure::InsertNameEntry(&bucket, {utf16b, 4}));
    EXPECT_TRUE(CPdfDocumentStructure::InsertNameEntry(&bucket, {utf16a, 5}));
    EXPECT_FALSE(CPdfDocumentStructure::InsertNameEntry(&bucket, {"alpha", 6}));  // the first keeps it
    std::vector<std::string> names;
    for (const auto& e : bucket.entries)
        names.push_back(e.name);
    // Bytes compare as unsigned values, which puts names starting with 0xFE after the letters, and
    // a prefix comes before the longer name. The two UTF-16 names differ in their last byte only,
    // behind the zeros.
    EXPECT_EQ(names, (std::vector<std::string>{"alp", "alpha", "beta", utf16a, utf16b}));
    EXPECT_EQ(bucket.entries[1].number, 2);
}

// Writes a bucket of n names and reads the tree back: (leaves, kids of the root).
struct TreeShape {
    int32_t rootKids = 0;
    // Counts the nodes right under the root when these have Kids themselves; it stays 0 when the
    // root stands directly over leaves.
    int32_t firstLevel = 0;
    int32_t leaves = 0;
    std::string rootLimits;
};

TreeShape WriteTree(size_t n)
{
    RecordingOutput out;
    CPdfObjectWriter writer(&out);
    CPdfDocumentStructure structure(&writer);
    PdfNameBucket* bucket = structure.FindOrCreateBucket("Dests");
    for (size_t i = 0; i < n; ++i) {
        char name[32];
        // Five digits with leading zeros make byte order the same as numeric order, so the
        // expected limits follow from n.
        std::snprintf(name, sizeof(name), "n%05zu", i);
        CPdfDocumentStructure::InsertNameEntry(bucket, {name, 1});
    }
    writer.WriteHeader();
    int32_t root = 0;
    EXPECT_TRUE(structure.WriteNameTree(*bucket, &root));
    // The tree's root is named as the root of the file, which saves building a catalog. If the
    // file does not open, the shape stays all zero and the expectations of the caller fail.
    writer.WriteTrailer(root);
    MemoryDoc file(out.Text());
    TreeShape shape;
    if (!file.opened)
        return shape;
    CHULObjectHandle node = file.doc.GetXRef()->Fetch(root, 0);
    CHULObjectHandle kids = node.DictGetResolvedByName("Kids");
    shape.rootKids = kids.ArrayGetCount();
    CHULObjectHandle limits = node.DictGetResolvedByName("Limits");
    shape.rootLimits = limits.ArrayGetAt(0).GetStringBytes() + "-" + limits.ArrayGetAt(1).GetStringBytes();
    // Walk down: count the nodes one level under the root and the leaves.
    std::vector<CHULObjectHandle> level{node};
    // Goes down level by level. A node with Names is a leaf and ends its branch; the loop ends
    // when a level has no children left.
    while (!level.empty()) {
        std::vector<CHULObjectHandle> next;
        for (const auto& v : level) {
            if (!v.DictGetResolvedByName("Names").IsNull()) {
                ++shape.leaves;
                continue;
            }
            CHULObjectHandle k = v.DictGetResolvedByName("Kids");
            for (int32_t i = 0; i < k.ArrayGetCount(); ++i)
                next.push_back(k.ArrayGetAt(i));
        }
        if (!next.empty() && !next[0].DictGetResolvedByName("Kids").IsNull() && level.size() == 1 &&
            level[0].IsSame(node))
            shape.firstLevel = static_cast<int32_t>(next.size());
        level = std::move(next);
    }
    return shape;
}

TEST(CPdfDocumentStructure, NameTreesOf16NamesALeafAnd16KidsANode)
{
    // One name more than a leaf holds: 16 and 1, with the root over both leaves and limits from
    // the first name to the last.
    TreeShape seventeen = WriteTree(17);
    EXPECT_EQ(seventeen.leaves, 2);
    EXPECT_EQ(seventeen.rootKids, 2);
    EXPECT_EQ(seventeen.rootLimits, "n00000-n00016");
    TreeShape one = WriteTree(1);
    EXPECT_EQ(one.leaves, 1);
    EXPECT_EQ(one.rootKids, 1);  // the root is a node even over one leaf
    // 257 leaves: 17 first-level nodes, two above them, the root.
    TreeShape many = WriteTree(256 * 16 + 1);
    EXPECT_EQ(many.leaves, 257);
    EXPECT_EQ(many.rootKids, 2);
    // The last of 4097 names has the index 4096.
    EXPECT_EQ(many.rootLimits, "n00000-n04096");
}

}  // namespace
