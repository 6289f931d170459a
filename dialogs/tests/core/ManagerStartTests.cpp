/*
 * Checks what the manager starts with for each of its three exports: the template it opens, the
 * listing it shows and the font lists it passes on. The rules are plain functions of the export,
 * name, flag and kind, so tables of cases cover them without a window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHost.h"
#include "ManagerStart.h"
#include "dravoui/DravoUITypes.h"

using namespace dravoui;

TEST(ManagerStart, EveryRowOfTheExportTable)
{
    UseNumberedStrings();
    const std::vector<std::u16string> listed = {u"QUIR", u"MY SET", u"Mixed Case"};
    struct Case {
        ManagerExport which;
        int quirFlag, kind;
        const char16_t* name;
        bool made;
        std::u16string opened;
        int flag, openedKind;
    };
    // A listed name is opened as it stands. Otherwise a default is taken: S(5) without the flag,
    // S(57) for TplEx with it, and S(57), S(328) or S(333) for QuirEx with kinds 1, 2 and 3. Kinds
    // 0 and 4 have no default there, so no manager is made. A flag of 5 comes back as 1.
    const std::vector<Case> cases = {
        {ManagerExport::Tpl, 0, 0, u"MY SET", true, u"MY SET", 0, 0},
        {ManagerExport::Tpl, 0, 0, u"My Set", true, S(5), 0, 0},  // exact comparison
        {ManagerExport::Tpl, 1, 3, u"none", true, S(5), 0, 0},    // the older export ignores both
        {ManagerExport::TplEx, 0, 0, u"MY SET", true, u"MY SET", 0, 0},
        {ManagerExport::TplEx, 0, 0, u"none", true, S(5), 0, 0},
        {ManagerExport::TplEx, 1, 0, u"QUIR", true, u"QUIR", 1, 0},
        {ManagerExport::TplEx, 5, 2, u"none", true, S(57), 1, 0},
        {ManagerExport::QuirEx, 0, 2, u"MY SET", true, u"MY SET", 0, 0},
        {ManagerExport::QuirEx, 0, 2, u"none", true, S(5), 0, 0},
        {ManagerExport::QuirEx, 1, 2, u"Mixed Case", true, u"Mixed Case", 1, 2},
        {ManagerExport::QuirEx, 1, 7, u"QUIR", true, u"QUIR", 1, 7},  // found: any kind
        {ManagerExport::QuirEx, 1, 1, u"none", true, S(57), 1, 1},
        {ManagerExport::QuirEx, 1, 2, u"none", true, S(328), 1, 2},
        {ManagerExport::QuirEx, 1, 3, u"none", true, S(333), 1, 3},
        {ManagerExport::QuirEx, 1, 0, u"none", false, u"", 0, 0},
        {ManagerExport::QuirEx, 1, 4, u"none", false, u"", 0, 0},
        {ManagerExport::TplEx, 1, 0, nullptr, false, u"", 0, 0},  // a null name makes no manager
    };
    for (const Case& c : cases) {
        auto start = InitialTemplate(c.which, c.name, c.quirFlag, c.kind, listed);
        // Stops the test on a mismatch, so the rows that go on have a value to read exactly when
        // one was expected.
        ASSERT_EQ(start.has_value(), c.made) << static_cast<int>(c.which) << " " << c.quirFlag << " " << c.kind;
        if (!start)
            continue;
        EXPECT_EQ(start->name, c.opened);
        EXPECT_EQ(start->quirFlag, c.flag);
        EXPECT_EQ(start->quirKind, c.openedKind);
    }
}

TEST(ManagerStart, ListingsAndFontLists)
{
    struct Case { ManagerExport which; int quirFlag, kind; bool quir; int listedKind; };
    // The kind counts only for QuirEx with the flag set. TplEx with the flag lists QUIR templates
    // under kind 0, and Tpl ignores both values.
    for (Case c : {Case{ManagerExport::Tpl, 1, 3, false, 0}, Case{ManagerExport::TplEx, 0, 3, false, 0},
                   Case{ManagerExport::TplEx, 1, 3, true, 0}, Case{ManagerExport::QuirEx, 1, 3, true, 3},
                   Case{ManagerExport::QuirEx, 0, 3, false, 0}}) {
        ManagerListing l = ListingFor(c.which, c.quirFlag, c.kind);
        EXPECT_EQ(l.quir, c.quir);
        EXPECT_EQ(l.kind, c.listedKind);
    }
    // The checks compare addresses, so the caller's own objects have to be handed on, not copies.
    // Tpl passes the first list only, even when given both.
    FontNamePair a{"A", "a", nullptr}, b{"B", "b", nullptr};
    EXPECT_EQ(FontListsFor(ManagerExport::Tpl, &a, &b).first, &a);
    EXPECT_EQ(FontListsFor(ManagerExport::Tpl, &a, &b).second, nullptr);
    EXPECT_EQ(FontListsFor(ManagerExport::TplEx, &a, nullptr).first, nullptr) << "list 1 alone is not handed on";
    EXPECT_EQ(FontListsFor(ManagerExport::QuirEx, &a, &b).second, &b);
}
