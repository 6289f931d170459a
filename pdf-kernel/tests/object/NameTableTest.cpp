#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hul/PdfNames.h"

namespace {

struct TableHolder {
    TableHolder() : table(new CPdfNameTable()) { table->AddRef(); }
    ~TableHolder() { table->Release(); }
    CPdfNameTable* table;
};

TEST(PdfBuiltinNames, AreSortedByBytesWithoutDuplicates)
{
    auto names = PdfBuiltinNames();
    ASSERT_EQ(names.size(), 354u);
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1], names[i]), 0) << names[i - 1] << " " << names[i];
    EXPECT_STREQ(names.front(), "A");
    EXPECT_STREQ(names.back(), "muLaw");
}

TEST(PdfBuiltinNames, CaseVariantsAreDistinctAtoms)
{
    TableHolder holder;
    EXPECT_EQ(holder.table->Intern("WMode"), PdfNames::WMode);
    EXPECT_EQ(holder.table->Intern("Wmode"), PdfNames::Wmode);
    EXPECT_NE(PdfNames::SMask, PdfNames::Smask);
    EXPECT_EQ(holder.table->Find("Paragragh"), PdfNames::Paragragh);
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
    EXPECT_NE(second.table->Intern("MediaBox"), a);
}

TEST(CPdfNameTable, NullAndEmptyTexts)
{
    TableHolder holder;
    EXPECT_EQ(holder.table->Intern(nullptr), PdfEmptyName);
    PdfNameAtom empty = holder.table->Intern("");
    EXPECT_NE(empty, PdfEmptyName);
    EXPECT_EQ(holder.table->Intern(""), empty);
}

}  // namespace
