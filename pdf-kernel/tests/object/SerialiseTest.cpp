/*
 * Checks the exact bytes the serialiser writes for PDF values, then lets qpdf read the same values
 * back. WriteCases is the table both checks share: one test compares each text alone, the other
 * puts all the values into one array of a built document and compares qpdf's JSON in the same
 * order. Written carries the text checks and also holds WriteTo to the byte count it returns. The
 * remaining tests cover the frame around indirect values, renumbering during a write, inline reals
 * and stream compression.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstring>
#include <functional>

#include "PdfTestSupport.h"
#include "hul/PdfBodies.h"

namespace {

// Knows object 12 and nothing else. For other numbers it returns false and leaves the outputs
// untouched.
struct RenumberTo3 : IPdfRenumberMap {
    bool Lookup(int32_t number, int32_t generation, int32_t* newNumber, int32_t* newGeneration) override {
        if (number != 12)
            return false;
        *newNumber = 3;
        *newGeneration = 0;
        return true;
    }
    // When true, a write uses the new number in the text but leaves the handle's own number; when
    // false, the written reference takes the new number itself.
    bool KeepNumbers() override { return keep; }
    bool keep = true;
};

// The count is checked with EXPECT, so a wrong one is reported and the text still reaches the
// caller's comparison.
std::string Written(const CHULObjectHandle& value, IPdfRenumberMap* map = nullptr)
{
    CHULMemoryFileOP out;
    const int64_t count = value.WriteTo(&out, map);
    EXPECT_EQ(count, static_cast<int64_t>(out.Data().size()));
    return out.Text();
}

CHULObjectHandle Integer(int32_t v)
{
    CHULObjectHandle h;
    h.InitInteger(v);
    return h;
}

CHULObjectHandle Name(PdfNameAtom atom)
{
    CHULObjectHandle h;
    h.InitName(atom);
    return h;
}

// The length is passed explicitly, so the bytes need no terminator. The hex flag picks the written
// form, <0AFF> rather than a literal in parentheses.
CHULObjectHandle String(const std::string& bytes, bool hex = false)
{
    CHULObjectHandle h;
    h.InitString(nullptr, false, -1, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
    h.SetStringHex(hex);
    return h;
}

// At namespace scope this text outlives the test bodies, so the pointer that Name passes to
// InitName stays valid.
const std::string kLongName(200, 'n');

// Values and the text the serialiser writes for them.
struct WriteCase {
    const char* label;
    // Builds a fresh value on each call, so the tests that use the table do not share bodies.
    std::function<CHULObjectHandle()> make;
    std::string text;
    std::string json;  // as qpdf reads it (JSON v2)
};

std::vector<WriteCase> WriteCases()
{
    // Numbers, names and arrays end in a space that parts them from the next token; strings and
    // the empty dictionary need none. In names a space becomes #20 and a hash #23. Byte 0x80 is
    // written as octal \200, but stays raw after the FE FF mark. Reals never take an exponent:
    // 1e-7 is written 0.0000001, and the 1e-07 beside it is how Python prints the number.
    return {
        {"integer", [] { return Integer(12); }, "12 ", "12"},
        {"real", [] { return CHULObjectHandle(1.25); }, "1.25 ", "1.25"},
        {"real 100", [] { return CHULObjectHandle(100.0); }, "100 ", "100"},
        {"small real", [] { return CHULObjectHandle(-0.0001); }, "-0.0001 ", "-0.0001"},
        {"tiny real", [] { return CHULObjectHandle(1e-7); }, "0.0000001 ", "1e-07"},
        {"third", [] { return CHULObjectHandle(1.0 / 3); }, "0.3333333333333333 ", "0.3333333333333333"},
        {"name with space", [] { return Name("A B"); }, "/A#20B ", R"("/A B")"},
        {"name with hash", [] { return Name("a#b"); }, "/a#23b ", R"("/a#b")"},
        {"long name", [] { return Name(kLongName.c_str()); }, "/" + kLongName + " ", "\"/" + kLongName + "\""},
        {"literal string", [] { return String(std::string("a(b)\\\n", 6)); }, "(a\\(b\\)\\\\\\n)", R"("u:a(b)\\\n")"},
        {"octal byte", [] { return String("\x80"); }, "(\\200)", R"("b:80")"},
        {"utf-16 text", [] { return String("\xFE\xFF\x80"); }, "(\xFE\xFF\x80)", R"("u:")"},
        {"hex string", [] { return String("\x0A\xFF", true); }, "<0AFF>", R"("b:0aff")"},
        {"empty dictionary",
         [] {
             CHULObjectHandle d;
             d.InitDictionary(nullptr, false, -1, 0);
             return d;
         },
         "<<>>", "{}"},
        {"array with reference",
         [] {
             CHULObjectHandle a;
             a.InitArray(nullptr, false, -1, 0);
             CHULObjectHandle r;
             // Object 5 is defined in the document that ValuesReadBackThroughQpdf builds, so the
             // reference has a target there.
             r.InitRef(5, 0);
             a.ArrayAdd(r);
             a.ArrayAdd(Integer(1));
             return a;
         },
         "[ 5 0 R 1 ] ", R"(["5 0 R", 1])"},
    };
}

TEST(Serialiser, WritesEachValue)
{
    for (const auto& c : WriteCases())
        EXPECT_EQ(Written(c.make()), c.text) << c.label;
}

TEST(Serialiser, IndirectIntegerAndRenumbering)
{
    CHULObjectHandle indirect;
    CHULObjectHandle::MakeIndirect(&indirect, Integer(12), 12, 0);
    EXPECT_EQ(Written(indirect), "12 0 obj\r12\rendobj\r");
    RenumberTo3 map;
    // Object number and value are both 12, so this text shows that renumbering changes the frame
    // and not the integer inside it.
    EXPECT_EQ(Written(indirect, &map), "3 0 obj\r12\rendobj\r");

    CHULObjectHandle ref;
    ref.InitRef(12, 0);
    EXPECT_EQ(Written(ref, &map), "3 0 R ");
    EXPECT_EQ(ref.GetRefObjNum(), 12);
    map.keep = false;
    EXPECT_EQ(Written(ref, &map), "3 0 R ");
    // With keep off, the write has changed the reference itself, not just its text.
    EXPECT_EQ(ref.GetRefObjNum(), 3);
}

// Reals are kept in the value itself; one made indirect gets a body of its
// own, which the object's frame is written around, as an integer's.
TEST(Serialiser, IndirectRealsGetABodyOfTheirOwn)
{
    const CHULObjectHandle real(1.25);
    EXPECT_TRUE(real.IsDirect());
    // An inline real has no body, and so no place for an object number: it answers -1.
    EXPECT_EQ(real.GetBody(), nullptr);
    EXPECT_EQ(real.GetObjNum(), -1);
    CHULObjectHandle indirect;
    CHULObjectHandle::MakeIndirect(&indirect, real, 12, 0);
    EXPECT_TRUE(indirect.IsShared());
    EXPECT_EQ(indirect.GetType(), PDFOBJ_REAL);
    EXPECT_EQ(indirect.GetReal(), 1.25);
    EXPECT_EQ(indirect.GetObjNum(), 12);
    EXPECT_EQ(Written(indirect), "12 0 obj\r1.25 endobj\r");
    RenumberTo3 map;
    EXPECT_EQ(Written(indirect, &map), "3 0 obj\r1.25 endobj\r");
    EXPECT_EQ(Written(real), "1.25 ");
    EXPECT_EQ(real.GetObjNum(), -1);  // the inline value is left as it was
}

// Inline reals copy as values: the same bits are the same value, another
// zero or another rounding is not.
TEST(CHULObjectHandleReals, InlineRealsAreTheSameByTheirBits)
{
    struct Case {
        double a, b;
        bool same;
    };
    const double nan = std::nan("");
    // Doubling 0.05 is exact and gives the bits of 0.1, while 0.1 + 0.2 rounds to the neighbour of
    // 0.3. The last pair compares 1e308 with infinity, as the product overflows. A NaN equals
    // itself here, which a comparison of doubles would deny.
    const Case cases[] = {{1.5, 1.5, true}, {0.0, -0.0, false}, {0.1, 0.05 * 2, true},
                          {0.3, 0.1 + 0.2, false}, {nan, nan, true}, {1e308, 1e308 * 10, false}};
    for (const Case& c : cases) {
        CHULObjectHandle a(c.a), b(c.b);
        const CHULObjectHandle copy = a;
        EXPECT_TRUE(copy.IsSame(a));
        EXPECT_EQ(a.IsSame(b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(copy.GetTag(), PDFOBJ_REAL);
    }
    CHULObjectHandle integer;
    integer.InitInteger(1);
    EXPECT_FALSE(CHULObjectHandle(1.0).IsSame(integer));
    EXPECT_EQ(integer.GetReal(), 0.0);  // a real's accessor answers 0 for other kinds
    EXPECT_EQ(CHULObjectHandle(2.5).GetNumber(), 2.5);
    CHULObjectHandle reused(3.5);
    // Initialising a handle again must replace the kind as well as the value, or the old 3.5 would
    // still answer as a real.
    reused.InitInteger(4);
    EXPECT_EQ(reused.GetType(), PDFOBJ_INTEGER);
    EXPECT_EQ(reused.GetReal(), 0.0);
}

TEST(Serialiser, IndirectMembersAreWrittenAsReferences)
{
    CHULObjectHandle dict;
    dict.InitDictionary(nullptr, false, -1, 0);
    CHULObjectHandle member;
    // The flag and the number 9 make this member indirect, so the dictionary writes 9 0 R in place
    // of its contents.
    member.InitDictionary(nullptr, true, 9, 0);
    dict.DictSet(PdfNames::Font, member);
    EXPECT_EQ(Written(dict), "<</Font 9 0 R\r>>\r");
}

TEST(Serialiser, MemoryStreamIsCompressedOnce)
{
    CHULObjectHandle dict;
    dict.InitDictionary(nullptr, false, -1, 0);
    dict.DictSet(PdfNames::Filter, Name(PdfNames::FlateDecode));
    auto* memory = new CPDFMemoryStream();
    const std::string data(1000, 'x');
    memory->Init(nullptr, data.data(), static_cast<int64_t>(data.size()), dict);
    CHULObjectHandle stream;
    stream.InitStream(nullptr, false, -1, 0, memory);
    const std::string first = Written(stream);
    const std::string second = Written(stream);
    // The second write must reuse the compressed data. Compressing it again would change both the
    // bytes and the Length.
    EXPECT_EQ(first, second);
    // Read after writing: a Length under 100 for 1000 equal bytes shows that the plain data was
    // compressed.
    const int32_t length = stream.GetStreamDict().DictGet(PdfNames::Length).GetInteger();
    EXPECT_GT(length, 0);
    EXPECT_LT(length, 100);
    EXPECT_NE(first.find("stream\n"), std::string::npos);
}

// qpdf reads back every value the serialiser writes as the same value.
TEST(Serialiser, ValuesReadBackThroughQpdf)
{
    CHULObjectHandle values;
    values.InitArray(nullptr, false, -1, 0);
    const auto cases = WriteCases();
    for (const auto& c : cases)
        values.ArrayAdd(c.make());
    const std::string pdf = BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R /Values 3 0 R >>"},
                                      {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                      {3, Written(values)},
                                      {5, "(five)"}},
                                     "/Root 1 0 R");
    // The process number keeps test runs going on at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("pdf-serialiser-" + std::to_string(getpid()) + ".pdf");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // qpdf opens it.
    std::ofstream(path, std::ios::binary) << pdf;
    int status = 0;
    // The script prints each array element as JSON on a line of its own. Newlines inside strings
    // come out escaped, so lines and cases match one to one.
    const std::string lines = RunCommand(
        "qpdf --json=2 --json-key=qpdf '" + path.string() +
            "' | python3 -c 'import json,sys\n"
            "for v in json.load(sys.stdin)[\"qpdf\"][1][\"obj:3 0 R\"][\"value\"]: print(json.dumps(v))'",
        &status);
    // Removed before the assertions, which may leave the test early.
    std::filesystem::remove(path);
    ASSERT_EQ(status, 0);
    std::vector<std::string> read;
    size_t from = 0;
    for (size_t at; (at = lines.find('\n', from)) != std::string::npos; from = at + 1)
        read.push_back(lines.substr(from, at - from));
    ASSERT_EQ(read.size(), cases.size()) << lines;
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(read[i], cases[i].json) << cases[i].label;
}

}  // namespace
