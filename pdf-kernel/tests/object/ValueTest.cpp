/*
 * Exercises value handles, the arrays and dictionaries behind them, and the way references
 * resolve. Copies of a handle share one counted body, so several tests compare GetBody or read a
 * value after its source has gone. PdfDictEntries is also tested directly, with single assign
 * calls as the yardstick for assign_all. Lookups that miss, in arrays and dictionaries, and
 * references that loop are expected to give a null value rather than a failure. The tests that
 * intern names must keep their table alive while they use its atoms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/FileOP.h"
#include "hul/PdfBodies.h"
#include "hul/PdfNames.h"

namespace {

TEST(CHULObjectHandle, CopiesShareTheBody)
{
    CHULObjectHandle copy;
    {
        CHULObjectHandle source;
        source.InitString(nullptr, false, -1, 0, "abc", 3);
        copy = source;
        EXPECT_EQ(copy.GetBody(), source.GetBody());
    }
    int32_t length = 0;
    // The source handle is gone by now, so the text is read through the reference the copy holds.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetString(&length))), "abc");
    EXPECT_EQ(length, 3);
    const CHULObjectHandle& self = copy;
    // Self-assignment must not drop the reference before taking it again: the copy is the last
    // owner, and the body would be freed in between.
    copy = self;
    EXPECT_EQ(copy.GetBody()->m_refCount, 1);
}

TEST(CHULObjectHandle, MissesAreNullNotEmpty)
{
    CHULObjectHandle dict;
    dict.InitDictionary(nullptr, false, -1, 0);
    CHULObjectHandle miss = dict.DictGet(PdfNames::Type);
    EXPECT_EQ(miss.GetType(), PDFOBJ_NULL);
    // A miss is a proper null value: valid and not empty, so callers can ask for its type without
    // a check first.
    EXPECT_TRUE(miss.IsValid(0));
    EXPECT_FALSE(miss.IsEmpty(0));

    CHULObjectHandle array;
    array.InitArray(nullptr, false, -1, 0);
    CPdfArrayObject holder(array);
    // An index below zero or past the end answers null too; in an empty array, 0 is already past
    // the end.
    EXPECT_EQ(holder.GetAt(-1).GetType(), PDFOBJ_NULL);
    EXPECT_EQ(holder.GetAt(0).GetType(), PDFOBJ_NULL);
}

TEST(CHULObjectHandle, DictSetReplacesAnEntry)
{
    CHULObjectHandle dict;
    dict.InitDictionary(nullptr, false, -1, 0);
    CHULObjectHandle one;
    one.InitInteger(1);
    CHULObjectHandle two;
    two.InitInteger(2);
    dict.DictSet(PdfNames::Size, one);
    dict.DictSet(PdfNames::Size, two);
    // The second DictSet overwrote the first value instead of adding another entry under the same
    // key.
    EXPECT_EQ(dict.DictGetCount(), 1);
    EXPECT_EQ(dict.DictGet(PdfNames::Size).GetInteger(), 2);
    EXPECT_TRUE(dict.DictRemove(PdfNames::Size));
    // The result tells whether an entry was there to remove, so a second removal answers false.
    EXPECT_FALSE(dict.DictRemove(PdfNames::Size));
}

TEST(PdfDictEntries, AssignAllStoresPairsAsAssignDoes)
{
    using Entry = PdfDictEntries::Entry;
    auto integer = [](int32_t v) {
        CHULObjectHandle value;
        value.InitInteger(v);
        return value;
    };
    // Run on empty entries and on ones that already hold M, since assign_all must also replace
    // what was stored before.
    for (bool filled : {false, true}) {
        PdfDictEntries entries, oneByOne;
        if (filled) {
            entries.assign(PdfNames::M, integer(9));
            oneByOne.assign(PdfNames::M, integer(9));
        }
        // The pair at index 0 is to be skipped. From the rest, the later of two equal keys wins,
        // giving A 5, M 4 and W 3. M replaces the 9 stored beforehand, so the size is 3 in both
        // rounds.
        std::vector<Entry> pairs = {{PdfNames::Type, integer(0)}, {PdfNames::W, integer(1)}, {PdfNames::A, integer(2)},
                                    {PdfNames::W, integer(3)},    {PdfNames::M, integer(4)}, {PdfNames::A, integer(5)}};
        for (const Entry& pair : std::vector<Entry>(pairs.begin() + 1, pairs.end()))
            oneByOne.assign(pair.first, pair.second);
        // The second argument is the index of the first pair to store; the pairs before it stay in
        // the vector.
        entries.assign_all(pairs, 1);
        ASSERT_EQ(pairs.size(), 1u);  // cut back to the first
        ASSERT_EQ(entries.size(), oneByOne.size()) << filled;
        // One loop condition serves both iterators, which is why the sizes are asserted equal
        // first.
        for (auto a = entries.begin(), b = oneByOne.begin(); a != entries.end(); ++a, ++b) {
            EXPECT_EQ(a->first, b->first) << filled;
            EXPECT_EQ(a->second.GetInteger(), b->second.GetInteger()) << a->first;
        }
    }
}

// A dictionary's entries are walked (written, enumerated) in the order of
// their keys' text, whatever the atoms' addresses and the order they were
// stored in, so a document's written form is the same from run to run.
TEST(PdfDictEntries, KeysAreInTheOrderOfTheirText)
{
    using Entry = PdfDictEntries::Entry;
    CPdfNameTable* table = new CPdfNameTable();
    table->AddRef();
    // Interned last to first (the later copies usually at higher addresses),
    // beside built-in atoms, which live in a constant table.
    std::vector<PdfNameAtom> keys;
    // The order is by bytes, not by number or length: Im10 comes before Im9, and A2 before AA.
    for (const char* text : {"Zeta", "Im9", "Im10", "Custom+2", "Custom+1", "B", "AA", "A2", "Gray"})
        keys.push_back(table->Intern(text));
    for (PdfNameAtom builtin : {PdfNames::Type, PdfNames::W, PdfNames::A, PdfNames::M, PdfNames::Size})
        keys.push_back(builtin);
    auto integer = [](int32_t v) {
        CHULObjectHandle value;
        value.InitInteger(v);
        return value;
    };
    // The first two sizes use atoms of the table alone; the full 14 keys mix them with built-in
    // ones.
    for (size_t count : {size_t(2), size_t(8), keys.size()}) {
        const std::vector<PdfNameAtom> some(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
        PdfDictEntries oneByOne, together, backwards;
        std::vector<Entry> pairs;
        for (size_t i = 0; i < some.size(); ++i) {
            oneByOne.assign(some[i], integer(static_cast<int32_t>(i)));
            // Stores the same pairs from last to first. With two keys, Im9 gets 1 and then Zeta
            // gets 0, so each key keeps the value it has in the other containers.
            backwards.assign(some[some.size() - 1 - i], integer(static_cast<int32_t>(some.size() - 1 - i)));
            pairs.emplace_back(some[i], integer(static_cast<int32_t>(i)));
        }
        together.assign_all(pairs, 0);
        for (const PdfDictEntries* entries : {&oneByOne, &together, &backwards}) {
            ASSERT_EQ(entries->size(), count);
            // Compares text through std::string, as comparing the atoms themselves would compare
            // addresses.
            for (auto it = entries->begin(); it + 1 < entries->end(); ++it)
                EXPECT_LT(std::string(it->first), std::string((it + 1)->first)) << count;
            for (size_t i = 0; i < some.size(); ++i) {
                auto found = entries->find(some[i]);
                ASSERT_NE(found, entries->end()) << some[i];
                EXPECT_EQ(found->second.GetInteger(), static_cast<int32_t>(i)) << some[i];
            }
            EXPECT_EQ(entries->find(PdfNames::Length), entries->end()) << count;
        }
    }
    // Released last, because the atoms in keys belong to the table.
    table->Release();
}

TEST(CPdfArrayObject, InsertAndSetAtBounds)
{
    CPdfArrayObject array;
    array.InitNewArray(nullptr, false, -1, 0);
    CHULObjectHandle value;
    value.InitInteger(7);
    EXPECT_TRUE(array.InsertAt(0, value));
    // With one element, index 1 would append but index 2 would leave a gap, and InsertAt refuses
    // gaps.
    EXPECT_FALSE(array.InsertAt(2, value));
    EXPECT_TRUE(array.InsertAt(1, value));
    EXPECT_FALSE(array.SetAt(-1, value));
    // SetAt, unlike InsertAt, grows the array: from two elements to eight, with nulls at 2 to 6.
    EXPECT_TRUE(array.SetAt(7, value));
    EXPECT_EQ(array.GetCount(), 8);
    EXPECT_EQ(array.GetAt(4).GetType(), PDFOBJ_NULL);
    EXPECT_EQ(array.GetAt(7).GetInteger(), 7);
    // Removing past the end changes nothing.
    array.RemoveAt(99);
    EXPECT_EQ(array.GetCount(), 8);
}

TEST(CHULObjectHandle, MakeIndirect)
{
    CHULObjectHandle number;
    number.InitInteger(12);
    EXPECT_EQ(number.GetObjNum(), -1);
    EXPECT_EQ(number.GetGenNum(), 0);
    CHULObjectHandle indirect;
    CHULObjectHandle::MakeIndirect(&indirect, number, 7, 0);
    EXPECT_TRUE(indirect.IsIndirect());
    EXPECT_EQ(indirect.GetObjNum(), 7);
    EXPECT_EQ(indirect.GetInteger(), 12);

    CHULObjectHandle dict;
    dict.InitDictionary(nullptr, false, -1, 0);
    CHULObjectHandle shared;
    CHULObjectHandle::MakeIndirect(&shared, dict, 3, 0);
    // A dictionary already has a body, so MakeIndirect marks that one and the original handle
    // becomes indirect as well. The integer above had none to share.
    EXPECT_TRUE(dict.IsIndirect());
    EXPECT_EQ(shared.GetBody(), dict.GetBody());

    CHULObjectHandle null;
    null.InitNull();
    CHULObjectHandle out;
    CHULObjectHandle::MakeIndirect(&out, null, 4, 0);
    // Null stays a direct null and the number 4 is not kept.
    EXPECT_TRUE(out.IsNull());
    EXPECT_FALSE(out.IsIndirect());
}

TEST(CHULObjectHandle, OperatorsKeepTheirWholeKeyword)
{
    CHULObjectHandle op;
    op.InitOperator("BDC");
    EXPECT_TRUE(op.IsOperator("BDC"));
    EXPECT_EQ(op.GetType(), PDFOBJ_OPERATOR);
    op.InitOperator("endx");
    EXPECT_TRUE(op.IsOperator("endx"));
    // Keywords are compared whole, so a common beginning is not a match.
    EXPECT_FALSE(op.IsOperator("end"));
    EXPECT_EQ(op.GetType(), PDFOBJ_OPERATOR);
    CHULObjectHandle copy = op;
    op.InitOperator("q");
    // Giving op a new keyword must not reach the copy taken before it.
    EXPECT_STREQ(copy.GetOperator(), "endx");
    EXPECT_STREQ(op.GetOperator(), "q");
    CHULMemoryFileOP out;
    copy.WriteTo(&out, nullptr);
    EXPECT_EQ(out.Text(), "endx ");
}

// A reference chain through a document resolves to its end; a loop to null.
TEST(CHULObjectHandle, ResolveFollowsChainsAndStopsLoops)
{
    // A leads through objects 3 and 4 to 42. L leads to 5, which points to 6, which points back to
    // 5.
    MemoryDoc file(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R /A 3 0 R /L 5 0 R >>"},
                             {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                             {3, "4 0 R"},
                             {4, "42"},
                             {5, "6 0 R"},
                             {6, "5 0 R"}},
                            "/Root 1 0 R"));
    ASSERT_TRUE(file.opened);
    CHULObjectHandle catalog = file.doc.GetCatalog();
    EXPECT_EQ(catalog.DictGetResolvedByName("A").GetInteger(), 42);
    // DictGetByName does not follow the reference, so it still shows number 3.
    EXPECT_EQ(catalog.DictGetByName("A").GetRefObjNum(), 3);
    EXPECT_EQ(catalog.DictGetResolvedByName("L").GetType(), PDFOBJ_NULL);
}

TEST(PdfRenameType1BaseFont, RenamesAllButTheStandardFonts)
{
    CPdfNameTable* names = new CPdfNameTable();
    names->AddRef();
    // One handle serves for all three entries, so each DictSet must keep its own value when the
    // handle is initialised again.
    auto font = [&](const char* base) {
        CHULObjectHandle dict;
        dict.InitDictionary(nullptr, false, -1, 0);
        CHULObjectHandle value;
        value.InitName(PdfNames::Font);
        dict.DictSet(PdfNames::Type, value);
        value.InitName(PdfNames::Type1);
        dict.DictSet(PdfNames::Subtype, value);
        value.InitName(names->Intern(base));
        dict.DictSet(PdfNames::BaseFont, value);
        return dict;
    };
    CHULObjectHandle helvetica = font("Helvetica");
    // True means the dictionary was accepted, not that the name changed: Helvetica is a standard
    // font and stays as it is.
    EXPECT_TRUE(PdfRenameType1BaseFont(helvetica, 17, names));
    EXPECT_STREQ(helvetica.DictGet(PdfNames::BaseFont).GetName(), "Helvetica");
    CHULObjectHandle mine = font("MyFont");
    EXPECT_TRUE(PdfRenameType1BaseFont(mine, 17, names));
    // The number passed in follows the old name after a plus sign.
    EXPECT_STREQ(mine.DictGet(PdfNames::BaseFont).GetName(), "MyFont+17");
    CHULObjectHandle integer;
    integer.InitInteger(1);
    EXPECT_FALSE(PdfRenameType1BaseFont(integer, 17, names));
    names->Release();
}

}  // namespace
