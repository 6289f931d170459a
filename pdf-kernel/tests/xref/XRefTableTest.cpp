/*
 * Opens small PDFs, sound or deliberately damaged, and checks what the parser and the
 * cross-reference table make of them. BuildPdf gives files with a plain table; XRefStreamFile and
 * ObjectStreamsFile give files whose table is itself a compressed stream and whose objects may sit
 * inside object streams. Damage is done by editing the text between building and opening. Results
 * are read through Fetch, WasRepaired and GetEntry, the last of which shows the cache without
 * filling it. In the cache tests the order of Fetch and TrimCache calls matters, since an object
 * has to outlast one trim before it can go.
 */
#include <gtest/gtest.h>

#include <memory>

#include "PdfTestSupport.h"
#include "hul/PdfBodies.h"

namespace {

// The least a file needs to open here: a catalog and an empty page tree. The tests use the numbers
// from 3 on.
const std::pair<int, std::string> kCatalog{1, "<< /Type /Catalog /Pages 2 0 R >>"};
const std::pair<int, std::string> kPages{2, "<< /Type /Pages /Kids [] /Count 0 >>"};

std::string StreamData(CILXRefTable* xref, int32_t number)
{
    CHULObjectHandle value = xref->Fetch(number, 0);
    CPdfStreamRef data(value.GetStream(), false);
    if (!data)
        return "<none>";
    data->Rewind();
    std::string out;
    for (int c; (c = data->GetChar()) >= 0;)
        out += static_cast<char>(c);
    return out;
}

// The body is the whole text of object 3, the data the bytes its stream must give whatever its
// Length says.
struct LengthCase {
    const char* label;
    std::string body;
    std::string data;
};

TEST(CPDFParser, StreamLengthsAreCheckedAgainstTheEndMarker)
{
    // A Length is believed only if an end marker follows it. Length 3 stops inside "hello", so the
    // marker is searched for and the line end before it dropped. Length 40 lands inside the
    // padding, which covers bytes 23 to 55, and the search goes forward from there; the real
    // endstream at byte 6 is already behind it.
    const LengthCase cases[] = {
        {"exact", "<< /Length 5 >>\nstream\nhello\nendstream", "hello"},
        {"two short", "<< /Length 3 >>\nstream\nhello\r\nendstream", "hello"},
        {"far too long", "<< /Length 40 >>\nstream\nhello\nendstream\nendobj\n% padding padding padding padding",
         // The first marker behind the declared end is the "obj" of the next "endobj".
         "hello\nendstream\nendobj\n% padding padding padding padding\nend"},
        {"negative", "<< /Length -10 >>\nstream\nhello\nendstream", "hello"},
        {"missing", "<< >>\nstream\r\nhello\nendstream", "hello"},
        {"indirect", "<< /Length 4 0 R >>\nstream\nhello\nendstream", "hello"},
        {"cr alone", "<< /Length 5 >>\nstream\rhello\nendstream", "hello"},
    };
    for (const auto& c : cases) {
        // Object 4 holds the 5 that the "indirect" case refers to; the other cases ignore it.
        MemoryDoc file(BuildPdf({kCatalog, kPages, {3, c.body}, {4, "5"}}, "/Root 1 0 R"));
        ASSERT_TRUE(file.opened) << c.label;
        EXPECT_EQ(StreamData(file.doc.GetXRef(), 3), c.data) << c.label;
    }
}

TEST(CPDFParser, LengthPastTheEndIsCut)
{
    // Found by the scan: a stream at the very end whose Length runs past it.
    std::string pdf = BuildPdf({kCatalog, kPages}, "/Root 1 0 R");
    // The first "xref" is the table's own keyword, as startxref comes after the trailer. Without
    // the table, objects can be found only by scanning the file.
    pdf.erase(pdf.find("xref"), pdf.find("trailer") - pdf.find("xref"));
    // Neither endstream nor endobj follows, so the three bytes up to the end of the file are all
    // the stream can have.
    pdf += "3 0 obj\n<< /Length 99999 >>\nstream\nabc";
    MemoryDoc file(pdf);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(StreamData(file.doc.GetXRef(), 3), "abc");
}

TEST(CILXRefTable, WrongGenerationAndFreeEntriesGiveNull)
{
    MemoryDoc file(BuildPdf({kCatalog, kPages, {4, "(four)"}}, "/Root 1 0 R"));
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    EXPECT_EQ(xref->Fetch(4, 0).GetStringBytes(), "four");
    // A lookup needs the generation to match too: object 4 exists as 0 but not as 1. The others
    // are a gap in the numbering, a number past the table and a negative one.
    EXPECT_TRUE(xref->Fetch(4, 1).IsNull());
    EXPECT_TRUE(xref->Fetch(3, 0).IsNull());
    EXPECT_TRUE(xref->Fetch(99, 0).IsNull());
    EXPECT_TRUE(xref->Fetch(-1, 0).IsNull());
    // Checked last on purpose: none of the failed lookups may have set off a repair.
    EXPECT_FALSE(xref->WasRepaired());
}

// An offset that leads to another object: the object comes from the scan.
TEST(CILXRefTable, OffsetOfAnotherObjectIsCheckedByNumber)
{
    std::string pdf = BuildPdf({kCatalog, kPages, {3, "(three)"}, {4, "(four)"}}, "/Root 1 0 R");
    const size_t three = pdf.find("3 0 obj");
    const size_t four = pdf.find("4 0 obj");
    char row[32];
    // Table rows have a fixed width, so exchanging one for another moves nothing in the file. The
    // row for object 4 is copied first because the buffer is used again for object 3.
    std::snprintf(row, sizeof(row), "%010zu 00000 n", four);
    const std::string wrong = row;
    std::snprintf(row, sizeof(row), "%010zu 00000 n", three);
    pdf.replace(pdf.find(row), wrong.size(), wrong);
    MemoryDoc file(pdf);
    ASSERT_TRUE(file.opened);
    // The offset leads to "4 0 obj". Returning what stands there would give "four", so the number
    // at the offset has to be compared with the one asked for.
    EXPECT_EQ(file.doc.GetXRef()->Fetch(3, 0).GetStringBytes(), "three");
    EXPECT_EQ(file.doc.GetXRef()->Fetch(4, 0).GetStringBytes(), "four");
}

// The repaired flag is compared only for files that open; for the others its value means nothing.
struct DamageCase {
    const char* label;
    std::string pdf;
    bool opens;
    bool repaired;
};

// The undamaged starting text. Its highest object is 3, hence the /Size 4 that one of the cases
// replaces.
std::string Sound()
{
    return BuildPdf({kCatalog, kPages, {3, "(three)"}}, "/Root 1 0 R");
}

TEST(CILXRefTable, DamagedTablesAreRepairedOrRefused)
{
    std::string noTable = Sound();
    noTable.erase(noTable.find("xref"), noTable.find("trailer") - noTable.find("xref"));
    std::string hugeSize = Sound();
    // The trailer stands behind the table, so the longer number changes no offset. The size is the
    // largest 32-bit value, which must not lead to a table of that length.
    hugeSize.replace(hugeSize.find("/Size 4"), 7, "/Size 2147483647");
    std::string noRoot = Sound();
    noRoot.replace(noRoot.find("/Root 1 0 R"), 11, "/Info 3 0 R");
    std::string startxrefZero = Sound();
    // The 10 is the length of "startxref" and its line end. The three characters behind it become
    // a 0 and two line ends, so the file keeps its length.
    startxrefZero.replace(startxrefZero.rfind("startxref\n") + 10, 3, "0\n\n");
    std::string hugeNumber = Sound();
    hugeNumber.insert(hugeNumber.find("xref"), "2000000000 0 obj\n(big)\nendobj\n");
    hugeNumber.replace(hugeNumber.find("trailer"), 7, "trailer\n");
    // The header is looked for near the start only: 1100 spaces push it beyond the first 1024
    // bytes and the file is refused.
    std::string headerLate = std::string(1100, ' ') + Sound();
    const DamageCase cases[] = {
        {"sound", Sound(), true, false},
        {"junk before the header", std::string(300, '#') + "\n" + Sound(), true, false},
        {"no table", noTable, true, true},
        {"size beyond the cap", hugeSize, true, true},
        {"trailer without root (the catalog found by the scan)", noRoot, true, true},
        {"startxref 0", startxrefZero, true, true},
        {"header after 1024 bytes", headerLate, false, false},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        MemoryDoc file(c.pdf);
        EXPECT_EQ(file.opened, c.opens) << c.label;
        if (file.opened) {
            EXPECT_EQ(file.doc.GetXRef()->WasRepaired(), c.repaired) << c.label;
            EXPECT_EQ(file.doc.GetXRef()->Fetch(3, 0).GetStringBytes(), "three") << c.label;
            // However large the declared Size is, the table stays within the cap; the one more is
            // for entry 0.
            EXPECT_LE(file.doc.GetXRef()->GetSize(), CILXRefTable::kMaxObjects + 1) << c.label;
        }
    }
}

// A forged number near the cap costs one entry, not a table up to it.
TEST(CILXRefTable, FarNumbersAreHeldApart)
{
    std::string pdf = Sound();
    pdf.erase(pdf.find("xref"), pdf.find("trailer") - pdf.find("xref"));
    pdf.insert(pdf.find("trailer"), "8000000 0 obj\n(far)\nendobj\n");
    MemoryDoc file(pdf);
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    // The size is the highest number plus one, while the entries really held stay below 16.
    EXPECT_EQ(xref->GetSize(), 8000001);
    EXPECT_LT(xref->GetHeldEntryCount(), 16u);
    EXPECT_EQ(xref->Fetch(8000000, 0).GetStringBytes(), "far");
    EXPECT_EQ(xref->Fetch(3, 0).GetStringBytes(), "three");
    int32_t visited = 0;
    xref->ForEachObject([&visited](int32_t, int32_t, const CHULObjectHandle&) { ++visited; });
    // The visit covers the objects that exist, 1, 2, 3 and 8000000, without going through the
    // numbers between them.
    EXPECT_EQ(visited, 4);
}

TEST(CILXRefTable, RepairKeepsTheLastDefinition)
{
    std::string pdf = Sound();
    pdf.erase(pdf.find("xref"), pdf.find("trailer") - pdf.find("xref"));
    // The second definition stands behind the first, as it would after an appended update, so the
    // scan has to let the later one win.
    pdf.insert(pdf.find("trailer"), "3 0 obj\n(again)\nendobj\n");
    MemoryDoc file(pdf);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.doc.GetXRef()->Fetch(3, 0).GetStringBytes(), "again");
}

TEST(CILXRefTable, PrevLoopEnds)
{
    std::string pdf = Sound();
    const size_t at = pdf.rfind("startxref\n") + 10;
    // The digits between "startxref" and the next line end are the offset of the table. Used as
    // Prev they make the table its own predecessor; it has to be read once, and the loop does not
    // count as damage.
    const std::string offset = pdf.substr(at, pdf.find('\n', at) - at);
    pdf.replace(pdf.find("/Root 1 0 R"), 11, "/Root 1 0 R /Prev " + offset);
    MemoryDoc file(pdf);
    ASSERT_TRUE(file.opened);
    EXPECT_FALSE(file.doc.GetXRef()->WasRepaired());
}

// A file whose table is a cross-reference stream over an object stream.
std::string XRefStreamFile(const std::string& objstmBody, int32_t count, const std::string& extraRow = "")
{
    // Offsets are noted just before each object is written, because the table rows need them.
    // Objects 1 and 2 are plain, 3 is the object stream, 4 and 5 are its members, and the table
    // takes the last number.
    std::string out = "%PDF-1.5\n";
    const size_t catalog = out.size();
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const size_t pages = out.size();
    out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const std::string packed = Deflate(objstmBody);
    const size_t objstm = out.size();
    out += "3 0 obj\n<< /Type /ObjStm /N " + std::to_string(count) + " /First 8 /Filter /FlateDecode /Length " +
           std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
    // Four bytes, matching /W [1 2 1]: the type, a two-byte field with the high byte first, and
    // one byte. Offsets therefore have to stay below 65536.
    auto row = [](int type, uint32_t field2, int field3) {
        return std::string{static_cast<char>(type), static_cast<char>(field2 >> 8), static_cast<char>(field2 & 255),
                           static_cast<char>(field3)};
    };
    std::string rows = row(0, 0, 0) + row(1, static_cast<uint32_t>(catalog), 0) + row(1, static_cast<uint32_t>(pages), 0) +
                       row(1, static_cast<uint32_t>(objstm), 0) + row(2, 3, 0) + row(2, 3, 1) + extraRow;
    // Counts the rows so far plus the table's own, which is added only once its offset is known.
    // Six rows give 24 / 4 + 1 = 7, so the table is object 6; with one extra row it is object 7.
    const int32_t size = static_cast<int32_t>(rows.size() / 4) + 1;
    const size_t xref = out.size();
    rows += row(1, static_cast<uint32_t>(xref), 0);
    const std::string packedRows = Deflate(rows);
    out += std::to_string(size - 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
           " /W [1 2 1] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(packedRows.size()) +
           " >>\nstream\n" + packedRows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

TEST(CILXRefTable, ObjectStreamsAndOddRows)
{
    // The extra row becomes object 6. Its type is none of the known 0, 1 and 2, so the object
    // reads as null and the rest of the table stays valid.
    const std::string extra = std::string{3, 0, 0, 0};  // row type 3
    // The header puts object 5 at offset 4, which is inside "(four)"; the value really begins at
    // 7. Reading the members in order still finds it.
    MemoryDoc file(XRefStreamFile("4 0 5 4 (four) (five)", 2, extra));
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    EXPECT_TRUE(xref->HasXRefStreams());
    EXPECT_FALSE(xref->WasRepaired());
    EXPECT_EQ(xref->Fetch(4, 0).GetStringBytes(), "four");
    EXPECT_EQ(xref->Fetch(5, 0).GetStringBytes(), "five");
    // The entry keeps the place within the stream, counted from 0, so the second member has index
    // 1.
    EXPECT_EQ(xref->GetEntry(5)->index, 1);
    EXPECT_TRUE(xref->Fetch(6, 0).IsNull());
}

TEST(CILXRefTable, ObjectStreamWithFewerObjects)
{
    // N promises two members but the data ends after one. The first must still be read; the second
    // is null.
    MemoryDoc file(XRefStreamFile("4 0 5 4 (four)", 2));
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.doc.GetXRef()->Fetch(4, 0).GetStringBytes(), "four");
    EXPECT_TRUE(file.doc.GetXRef()->Fetch(5, 0).IsNull());
}

}  // namespace

namespace {

// The body of an object stream: its header and objects, each object behind
// its separator (offsets as the header gives them).
struct PackedStream {
    // The header and the data in one string; first is the length of the header, the point from
    // which the offsets count. Tests change the fields afterwards to make them disagree.
    std::string body;
    int32_t count = 0;
    int32_t first = 0;
};

// The separator is added before the offset is taken, so the offset points at the value itself. For
// 4 with "(four)" and then a space with "(five)", the header is "4 0 5 7 ", first is 8 and the
// data is "(four) (five)".
PackedStream Pack(int32_t firstNumber, const std::vector<std::pair<std::string, std::string>>& objects)
{
    std::string header;
    std::string data;
    for (size_t k = 0; k < objects.size(); ++k) {
        data += objects[k].first;
        header += std::to_string(firstNumber + static_cast<int32_t>(k)) + " " + std::to_string(data.size()) + " ";
        data += objects[k].second;
    }
    return {header + data, static_cast<int32_t>(objects.size()), static_cast<int32_t>(header.size())};
}

// Objects 1 and 2 (catalog, pages), the object streams from 3, their members
// from 3 + the stream count: rows (stream, index) in number order.
std::string ObjectStreamsFile(const std::vector<PackedStream>& streams, const std::vector<std::pair<int, int>>& rows)
{
    // With one stream and two rows the numbers are 1 and 2 for catalog and pages, 3 for the
    // stream, 4 and 5 for its members and 6 for the table.
    std::string out = "%PDF-1.5\n";
    std::vector<size_t> offsets;
    offsets.push_back(out.size());
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets.push_back(out.size());
    out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    for (size_t k = 0; k < streams.size(); ++k) {
        const std::string packed = Deflate(streams[k].body);
        offsets.push_back(out.size());
        out += std::to_string(3 + k) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(streams[k].count) + " /First " +
               std::to_string(streams[k].first) + " /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
               " >>\nstream\n" + packed + "\nendstream\nendobj\n";
    }
    // Six bytes for /W [1 4 1]. The middle field has four bytes with the highest first and holds
    // an offset or, for a member, the number of its stream.
    auto row = [](int type, uint32_t field2, int field3) {
        return std::string{static_cast<char>(type),          static_cast<char>(field2 >> 24),
                           static_cast<char>(field2 >> 16), static_cast<char>(field2 >> 8),
                           static_cast<char>(field2 & 255), static_cast<char>(field3)};
    };
    std::string table = row(0, 0, 0);
    for (size_t offset : offsets)
        table += row(1, static_cast<uint32_t>(offset), 0);
    // Streams are counted from 0 here and begin at object 3, hence the 3 + stream. The index is
    // passed on as given, so a test can name a wrong place.
    for (const auto& [stream, index] : rows)
        table += row(2, static_cast<uint32_t>(3 + stream), index);
    const size_t xref = out.size();
    const size_t size = table.size() / 6 + 1;
    table += row(1, static_cast<uint32_t>(xref), 0);
    const std::string packedRows = Deflate(table);
    out += std::to_string(size - 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
           " /W [1 4 1] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(packedRows.size()) +
           " >>\nstream\n" + packedRows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

struct MemberCase {
    const char* label;
    PackedStream stream;
    std::vector<std::pair<int, int>> rows;  // for objects 4 and 5
    // A null pointer for four means that the object must be null; for five it means the dictionary
    // with /A 1 in place of a string.
    const char* four;
    const char* five;
};

// Members are parsed where the header's offsets put them; offsets that do
// not hold (not rising, inside a value, a First within the header) read the
// members one after another.
TEST(CILXRefTable, ObjectStreamMembersAtTheirOffsets)
{
    PackedStream commented = Pack(4, {{"", "(four)"}, {" ", "(five)"}});
    // The note goes between the two pairs of the header. It has 7 bytes, so first grows from 8 to
    // 15 and the offsets still hold.
    commented.body.insert(4, "% note\n");
    commented.first += 7;
    PackedStream insideHeader = Pack(4, {{"", "(four)"}, {" ", "(five)"}});
    // The header is 8 bytes long, so a first of 4 would make the data begin at the pair for object
    // 5.
    insideHeader.first = 4;
    PackedStream falling = Pack(4, {{"", "(four)"}, {" ", "(five)"}});
    // Exchanges the offsets 0 and 7 at the same length. Taken literally, object 4 would read as
    // "five"; an order that falls makes the reader ignore the offsets.
    falling.body.replace(0, 8, "4 7 5 0 ");
    const MemberCase cases[] = {
        {"plain", Pack(4, {{"", "(four)"}, {"\n", "<< /A 1 >>"}}), {{0, 0}, {0, 1}}, "four", nullptr},
        {"junk between members", Pack(4, {{"", "(four)"}, {" junk ", "(five)"}}), {{0, 0}, {0, 1}}, "four", "five"},
        {"white space before a member", Pack(4, {{" ", "(four)"}, {"  ", "(five)"}}), {{0, 0}, {0, 1}}, "four", "five"},
        {"a comment in the header", commented, {{0, 0}, {0, 1}}, "four", "five"},
        {"rows whose index names the other member", Pack(4, {{"", "(four)"}, {" ", "(five)"}}), {{0, 1}, {0, 0}},
         "four", "five"},
        {"a First inside the header", insideHeader, {{0, 0}, {0, 1}}, "four", "five"},
        {"falling offsets", falling, {{0, 0}, {0, 1}}, "four", "five"},
        {"a member that is null", Pack(4, {{"", "null"}, {" ", "(five)"}}), {{0, 0}, {0, 1}}, nullptr, "five"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryDoc file(ObjectStreamsFile({c.stream}, c.rows));
        ASSERT_TRUE(file.opened);
        CILXRefTable* xref = file.doc.GetXRef();
        // Asked for in reverse order: each is found without the other.
        CHULObjectHandle five = xref->Fetch(5, 0);
        CHULObjectHandle four = xref->Fetch(4, 0);
        if (c.five)
            EXPECT_EQ(five.GetStringBytes(), c.five);
        else
            EXPECT_EQ(five.DictGet(PdfNames::A).GetInteger(), 1);
        if (c.four)
            EXPECT_EQ(four.GetStringBytes(), c.four);
        else
            EXPECT_TRUE(four.IsNull());
    }
}

// The first occurrence of a number the row's index does not name; the
// named one where the index names it.
TEST(CILXRefTable, ObjectStreamMembersOfOneNumber)
{
    PackedStream same = Pack(4, {{"", "(first)"}, {" ", "(second)"}});
    // Renames the second member from 5 to 4. The offset 8 is right: "(first)" takes 7 bytes and
    // the separator one.
    same.body.replace(0, 8, "4 0 4 8 ");
    const std::pair<int, const char*> cases[] = {{0, "first"}, {1, "second"}, {7, "first"}};
    for (const auto& [index, expected] : cases) {
        MemoryDoc file(ObjectStreamsFile({same}, {{0, index}}));
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(file.doc.GetXRef()->Fetch(4, 0).GetStringBytes(), expected) << index;
    }
}

// Two streams of 17 MB decoded: reading one lets the other's bytes go, and
// its members are decoded again when asked for.
TEST(CILXRefTable, ObjectStreamBytesLetGoAreDecodedAgain)
{
    // 17 << 20 is 17825792 spaces, which compress to very little, so the file stays small while
    // each stream is large once decoded. The pad stands between two members, so the second can be
    // read only with the whole stream decoded.
    const std::string pad(17 << 20, ' ');
    MemoryDoc file(ObjectStreamsFile({Pack(5, {{"", "(a5)"}, {pad, "(a6)"}}), Pack(7, {{"", "(b7)"}, {pad, "(b8)"}})},
                                     {{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    EXPECT_EQ(xref->Fetch(5, 0).GetStringBytes(), "a5");
    // Reading moves to the second stream here and back to the first on the next line, which forces
    // the first to be decoded twice.
    EXPECT_EQ(xref->Fetch(7, 0).GetStringBytes(), "b7");
    EXPECT_EQ(xref->Fetch(6, 0).GetStringBytes(), "a6");
    EXPECT_EQ(xref->Fetch(8, 0).GetStringBytes(), "b8");
}

}  // namespace

namespace {

// Objects 3 to 6 of a plain file.
std::string TrimFile()
{
    // Object 3 is nested so that a test can hold just an inner value. Object 5 refers to itself
    // and to 4, which shows whether references keep anything in the cache.
    return BuildPdf({kCatalog, kPages, {3, "<< /Kind /Three /Items [1 (two) << /Deep 3.5 >>] >>"}, {4, "(four)"},
                     {5, "[5 0 R 4 0 R]"}, {6, "<< /Length 3 >>\nstream\nabc\nendstream"}},
                    "/Root 1 0 R");
}

TEST(CILXRefTable, TrimLetsGoOfObjectsNobodyHoldsAndParsesThemAgain)
{
    MemoryDoc file(TrimFile());
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    // The handles are dropped at once, so only the cache holds these objects.
    xref->Fetch(3, 0);
    xref->Fetch(4, 0);
    xref->Fetch(5, 0);
    // Below the count of new objects nothing is looked at.
    EXPECT_EQ(xref->TrimCache(1000), 0);
    // Fresh objects get one round; then those asked for again stay one more.
    EXPECT_EQ(xref->TrimCache(0), 0);
    // Marks object 5 as used since the last trim, which is what saves it from the next one.
    xref->Fetch(5, 0);
    // At least 3 and 4 go. The count is not exact because objects read while opening may leave as
    // well.
    EXPECT_GE(xref->TrimCache(0), 2);
    // The entry is looked at directly, since Fetch would parse the object again and hide that it
    // was gone.
    EXPECT_TRUE(xref->GetEntry(3)->cached.IsNone());
    EXPECT_TRUE(xref->GetEntry(4)->cached.IsNone());
    // Object 5 stays and names object 4, which has left: a reference does not hold its target.
    EXPECT_FALSE(xref->GetEntry(5)->cached.IsNone());
    // Parsed again, they read as before.
    CHULObjectHandle three = xref->Fetch(3, 0);
    EXPECT_EQ(three.DictGetByName("Items").ArrayGetAt(1).GetStringBytes(), "two");
    EXPECT_EQ(three.DictGetByName("Items").ArrayGetAt(2).DictGetByName("Deep").GetNumber(), 3.5);
    EXPECT_EQ(xref->Fetch(4, 0).GetStringBytes(), "four");
}

// An object stays while anybody holds it or any value inside it, so that a
// holder never sees it read again as another body.
TEST(CILXRefTable, TrimKeepsWhatIsHeldWhollyOrInPart)
{
    MemoryDoc file(TrimFile());
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    const CHULObjectHandle whole = xref->Fetch(4, 0);
    // The handles on object 3 and its array are temporaries that end with this statement. Only the
    // innermost dictionary is held, and that has to keep all of object 3.
    const CHULObjectHandle part = xref->Fetch(3, 0).DictGetByName("Items").ArrayGetAt(2);
    xref->Fetch(5, 0);
    // Two trims are needed, as the first one spares fresh objects. Object 5, which nobody holds,
    // shows below that the second really let things go.
    xref->TrimCache(0);
    xref->TrimCache(0);
    // Compares identity, not content: a body parsed again would read the same but would not be the
    // one held.
    EXPECT_TRUE(xref->Fetch(4, 0).IsSame(whole));
    EXPECT_TRUE(xref->Fetch(3, 0).DictGetByName("Items").ArrayGetAt(2).IsSame(part));
    EXPECT_TRUE(xref->GetEntry(5)->cached.IsNone());
}

// Held at one trim, an object goes at a later one once its holder let go.
TEST(CILXRefTable, TrimLetsGoOfObjectsOnceTheirHoldersDid)
{
    MemoryDoc file(TrimFile());
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    // Kept behind a pointer so that the hold can be ended at a chosen point within the test.
    auto held = std::make_unique<CHULObjectHandle>(xref->Fetch(4, 0));
    xref->TrimCache(0);
    xref->TrimCache(0);
    EXPECT_FALSE(xref->GetEntry(4)->cached.IsNone());
    held.reset();
    int32_t trims = 0;
    // The bound of 8 ends the loop even if the object never leaves. It may take more than one trim
    // after the holder is gone, but no more than 5.
    while (!xref->GetEntry(4)->cached.IsNone() && trims < 8) {
        xref->TrimCache(0);
        ++trims;
    }
    EXPECT_TRUE(xref->GetEntry(4)->cached.IsNone());
    EXPECT_LE(trims, 5);
    EXPECT_EQ(xref->Fetch(4, 0).GetStringBytes(), "four");
}

// Objects parsed inside a transient scope are parsed once there and let go
// when it ends; those cached before stay, and so do members of a stream read
// whole.
TEST(CILXRefTable, TransientScopeKeepsObjectsUntilItEnds)
{
    MemoryDoc file(ObjectStreamsFile({Pack(4, {{"", "(four)"}, {" ", "[1 2]"}})}, {{0, 0}, {0, 1}}));
    ASSERT_TRUE(file.opened);
    CILXRefTable* xref = file.doc.GetXRef();
    // Cached before any scope begins, so the end of the scopes must not touch it.
    const CHULObjectHandle kept = xref->Fetch(1, 0);
    {
        CILXRefTable::TransientScope outer(xref);
        const CHULObjectHandle four = xref->Fetch(4, 0);
        {
            CILXRefTable::TransientScope inner(xref);
            EXPECT_EQ(xref->Fetch(5, 0).ArrayGetAt(1).GetInteger(), 2);
        }
        EXPECT_TRUE(xref->Fetch(4, 0).IsSame(four));
        // Object 5 was parsed in the inner scope, but the end of a nested scope lets nothing go;
        // that happens when the outermost one ends.
        EXPECT_FALSE(xref->GetEntry(5)->cached.IsNone());
        EXPECT_TRUE(xref->Fetch(1, 0).IsSame(kept));
    }
    // The handle on object 4 was declared after the outer scope and so is destroyed before it;
    // nobody holds the object when the scope ends.
    EXPECT_TRUE(xref->GetEntry(4)->cached.IsNone());
    EXPECT_TRUE(xref->GetEntry(5)->cached.IsNone());
    EXPECT_TRUE(xref->Fetch(1, 0).IsSame(kept));
    EXPECT_EQ(xref->Fetch(4, 0).GetStringBytes(), "four");
    // Outside a scope, a fetched object stays in the cache as usual.
    EXPECT_FALSE(xref->GetEntry(4)->cached.IsNone());

    PackedStream falling = Pack(4, {{"", "(four)"}, {" ", "(five)"}});
    falling.body.replace(0, 8, "4 7 5 0 ");
    MemoryDoc whole(ObjectStreamsFile({falling}, {{0, 0}, {0, 1}}));
    ASSERT_TRUE(whole.opened);
    {
        CILXRefTable::TransientScope transient(whole.doc.GetXRef());
        // With falling offsets, asking for 5 reads the whole stream in order and so parses 4 as
        // well. Object 4 has to be readable after the scope too.
        EXPECT_EQ(whole.doc.GetXRef()->Fetch(5, 0).GetStringBytes(), "five");
    }
    EXPECT_EQ(whole.doc.GetXRef()->Fetch(4, 0).GetStringBytes(), "four");
}

// Members of an object stream are found again through its header; those of a
// stream read whole, in order, have no other way back and stay.
TEST(CILXRefTable, TrimOfObjectStreamMembers)
{
    {
        MemoryDoc file(ObjectStreamsFile({Pack(4, {{"", "(four)"}, {" ", "[1 2]"}})}, {{0, 0}, {0, 1}}));
        ASSERT_TRUE(file.opened);
        CILXRefTable* xref = file.doc.GetXRef();
        xref->Fetch(4, 0);
        xref->Fetch(5, 0);
        xref->TrimCache(0);
        xref->TrimCache(0);
        EXPECT_TRUE(xref->GetEntry(4)->cached.IsNone());
        // The offsets of this stream hold, so a member that was let go can be parsed again at its
        // place.
        EXPECT_EQ(xref->Fetch(4, 0).GetStringBytes(), "four");
        EXPECT_EQ(xref->Fetch(5, 0).ArrayGetAt(1).GetInteger(), 2);
    }
    {
        // Falling offsets: the members are read one after another, whole.
        PackedStream falling = Pack(4, {{"", "(four)"}, {" ", "(five)"}});
        falling.body.replace(0, 8, "4 7 5 0 ");
        MemoryDoc file(ObjectStreamsFile({falling}, {{0, 0}, {0, 1}}));
        ASSERT_TRUE(file.opened);
        CILXRefTable* xref = file.doc.GetXRef();
        EXPECT_EQ(xref->Fetch(5, 0).GetStringBytes(), "five");
        xref->TrimCache(0);
        xref->TrimCache(0);
        // Only object 5 was asked for, yet 4 is cached, since reading the stream in order fills in
        // its members together. Two trims leave it there.
        EXPECT_FALSE(xref->GetEntry(4)->cached.IsNone());
        EXPECT_EQ(xref->Fetch(4, 0).GetStringBytes(), "four");
        EXPECT_EQ(xref->Fetch(5, 0).GetStringBytes(), "five");
    }
}

}  // namespace
