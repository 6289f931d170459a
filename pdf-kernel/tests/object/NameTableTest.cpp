/*
 * Checks how texts become name atoms. A built-in text yields one constant atom shared by every
 * table, while another text gets an atom of the table that interned it. Atoms are character
 * pointers, so EXPECT_EQ on them compares addresses and tests identity, not spelling. Find looks a
 * text up without adding it, Intern adds it when needed, and GetInternedCount shows that built-in
 * names take no room in a table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hul/PdfNames.h"

namespace {

// Ties one reference on a new table to a scope, so the table is released even when an ASSERT
// leaves the test early.
struct TableHolder {
    TableHolder() : table(new CPdfNameTable()) { table->AddRef(); }
    ~TableHolder() { table->Release(); }
    CPdfNameTable* table;
};

TEST(PdfBuiltinNames, AreSortedByBytesWithoutDuplicates)
{
    auto names = PdfBuiltinNames();
    ASSERT_EQ(names.size(), 354u);
    // Strictly less, so a repeated name fails here as well as a misplaced one.
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1], names[i]), 0) << names[i - 1] << " " << names[i];
    EXPECT_STREQ(names.front(), "A");
    EXPECT_STREQ(names.back(), "muLaw");
}

TEST(PdfBuiltinNames, EveryOneIsFoundAsItsOwnAtomAndNoNeighbourIs)
{
    // The built-in atoms are found through their constant table, colliding
    // hashes included; texts a byte longer or shorter are not built in
    // unless the list has them too.
    TableHolder holder;
    const auto names = PdfBuiltinNames();
    // Comparing a std::string with an atom compares characters, so this search does not depend on
    // the lookup under test.
    const auto builtIn = [&](const std::string& text) {
        return std::any_of(names.begin(), names.end(), [&](PdfNameAtom atom) { return text == atom; });
    };
    for (PdfNameAtom atom : names) {
        ASSERT_EQ(PdfFindBuiltinName(atom), atom) << atom;
        ASSERT_EQ(holder.table->Find(atom), atom) << atom;
        // The copy has another address than the atom, so Intern must match by content to return
        // the constant one.
        ASSERT_EQ(holder.table->Intern(std::string(atom).c_str()), atom) << atom;
        for (const std::string& near : {std::string(atom) + "x", std::string(atom).substr(1)}) {
            if (!builtIn(near)) {
                EXPECT_EQ(PdfFindBuiltinName(near.c_str()), nullptr) << near;
            }
        }
    }
    // Interning the whole built-in list has added nothing to the table.
    EXPECT_EQ(holder.table->GetInternedCount(), 0u);
    EXPECT_EQ(PdfFindBuiltinName(nullptr), nullptr);
}

TEST(PdfBuiltinNames, CaseVariantsAreDistinctAtoms)
{
    TableHolder holder;
    EXPECT_EQ(holder.table->Intern("WMode"), PdfNames::WMode);
    EXPECT_EQ(holder.table->Intern("Wmode"), PdfNames::Wmode);
    EXPECT_NE(PdfNames::SMask, PdfNames::Smask);
    EXPECT_EQ(holder.table->Find("Paragragh"), PdfNames::Paragragh);
    // A miss in Find is PdfEmptyName, where PdfFindBuiltinName answers nullptr.
    EXPECT_EQ(holder.table->Find("Paragraph"), PdfEmptyName);
    EXPECT_EQ(holder.table->Find("Typ"), PdfEmptyName);
    EXPECT_EQ(holder.table->Find("type"), PdfEmptyName);
}

TEST(CPdfNameTable, InternsOneAtomPerTable)
{
    TableHolder first;
    TableHolder second;
    EXPECT_EQ(first.table->Intern("Type"), PdfNames::Type);
    EXPECT_EQ(second.table->Intern("Type"), PdfNames::Type);
    EXPECT_EQ(first.table->GetInternedCount(), 0u);

    EXPECT_EQ(first.table->Find("MediaBox"), PdfEmptyName);
    PdfNameAtom a = first.table->Intern("MediaBox");
    EXPECT_EQ(first.table->Intern("MediaBox"), a);
    EXPECT_EQ(first.table->Find("MediaBox"), a);
    // The same text has another address in another table, so atoms of different tables cannot be
    // compared by pointer.
    EXPECT_NE(second.table->Intern("MediaBox"), a);
}

TEST(CPdfNameTable, RecentNamesAnswerAsTheTable)
{
    // More names than the recent slots, built-in and not, some longer than
    // the recent ones kept, asked in turn: each text keeps one atom.
    TableHolder holder;
    std::vector<std::string> texts = {"Type", "Font", "MediaBox", std::string(40, 'x'), std::string(33, 'x')};
    for (int i = 0; i < 600; ++i)
        texts.push_back("N" + std::to_string(i));
    std::vector<PdfNameAtom> atoms;
    for (const std::string& text : texts)
        atoms.push_back(holder.table->Intern(text.data(), text.size()));
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < texts.size(); ++i) {
            ASSERT_EQ(holder.table->Intern(texts[i].data(), texts[i].size()), atoms[i]) << texts[i];
            EXPECT_EQ(std::string(atoms[i]), texts[i]);
        }
    }
    EXPECT_EQ(atoms[0], PdfNames::Type);
    // Type and Font are built in and not counted: 605 texts leave 603 interned.
    EXPECT_EQ(holder.table->GetInternedCount(), texts.size() - 2);
    // A name with a NUL inside is the name up to it.
    EXPECT_EQ(holder.table->Intern("N7\0tail", 7), atoms[5 + 7]);
}

TEST(CPdfNameTable, NullAndEmptyTexts)
{
    TableHolder holder;
    EXPECT_EQ(holder.table->Intern(nullptr), PdfEmptyName);
    // An empty text gets an atom of its own, unlike a null one.
    PdfNameAtom empty = holder.table->Intern("");
    EXPECT_NE(empty, PdfEmptyName);
    EXPECT_EQ(holder.table->Intern(""), empty);
}

}  // namespace
