/*
 * Runs three pure rule functions over tables of cases: one checks an edited template label, one
 * plans the files of a rename, one checks the name chosen for an export. The rules reach the
 * outside world through callbacks for built-in names, taken names and existing files, so plain
 * lambdas replace the folder and the dialog. The flag at the head of a row picks the template
 * kind, which changes the rules for the slash and the file extension. A row states the complete
 * expected result, so a change of message counts as a failure just as a change of outcome does.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FakeHost.h"
#include "NewProfileDialog.h"
#include "RenameRules.h"
#include "base/WideText.h"

using namespace dravoui;

// A label goes in as the user left it and comes out as End, Reopen or Accept, with a message
// number and, on Accept, the cleaned name. A row with a message of 0 expects silence: a label of
// three spaces is reopened without any box.
TEST(RenameRules, EditedLabels)
{
    // Built-in names are matched here with exact case, unlike the taken names below.
    auto builtIn = [](const std::u16string& n) { return n == u"QUIR"; };
    // The kind's names, compared ignoring case as the folder scan does.
    auto taken = [](const std::u16string& n) { return CompareNoCase(n.c_str(), u"OTHER") == 0; };
    // An edited value of nullopt means the edit gave no text at all, which differs from blank
    // text: the first ends the rename, the second reopens it. The name stays empty unless the
    // outcome is Accept.
    struct Case {
        bool quir;
        std::u16string old;
        std::optional<std::u16string> edited;
        RenameCheck::Outcome outcome;
        int message;
        std::u16string name;
    };
    // Accepted names come back in upper case, trimmed and with full-width forms folded: an
    // ideographic space followed by a full-width "(a)" gives "(A)". For the first kind a slash
    // passes after four characters, as in ABCD/E, while AB/CD and the two slashes of ABCD/E/F are
    // malformed. The other kind forbids the slash outright. A quote on both ends is malformed, but
    // a single leading one is accepted.
    const Case cases[] = {
        {true, u"abc", std::nullopt, RenameCheck::End, 0, u""},
        {true, u"QUIR", u"New", RenameCheck::End, kStrRenameBuiltIn, u""},
        {true, u"abc", u"   ", RenameCheck::Reopen, 0, u""},
        {true, u"abc", u"a:b", RenameCheck::Reopen, kStrProfileForbiddenQuir, u""},
        {false, u"abc", u"ABCD/E", RenameCheck::Reopen, kStrProfileForbiddenTpl, u""},
        {true, u"abc", u"'x'", RenameCheck::Reopen, kStrProfileMalformed, u""},
        {true, u"abc", u"'x", RenameCheck::Accept, 0, u"'X"},
        {true, u"abc", u"ABCD/E", RenameCheck::Accept, 0, u"ABCD/E"},
        {true, u"abc", u"AB/CD", RenameCheck::Reopen, kStrProfileMalformed, u""},
        {true, u"abc", u"ABCD/E/F", RenameCheck::Reopen, kStrProfileMalformed, u""},
        {true, u"abc", u"Abc", RenameCheck::End, 0, u""},  // equal ignoring case
        {true, u"abc", std::u16string(33, u'x'), RenameCheck::Reopen, kStrProfileTooLong, u""},
        {true, u"abc", u"Other", RenameCheck::Reopen, kStrProfileTaken, u""},
        {true, u"abc", u"My Set", RenameCheck::Accept, 0, u"MY SET"},
        {true, u"abc", u"\u3000\uff08a\uff09", RenameCheck::Accept, 0, u"(A)"},
    };
    for (const Case& c : cases) {
        RenameCheck r = CheckTemplateRename(c.quir, c.old, c.edited, builtIn, taken);
        // A UTF-16 string cannot be streamed into a failure message directly, so PrintToString
        // converts it; value_or supplies a text for the row without an edit.
        EXPECT_EQ(r.outcome, c.outcome) << testing::PrintToString(c.edited.value_or(u"<none>"));
        EXPECT_EQ(r.message, c.message) << testing::PrintToString(c.edited.value_or(u"<none>"));
        EXPECT_EQ(r.name, c.name);
    }
}

// The file name is the template name without its slash, so two different names can lead to one
// file. The plan must tell that harmless case from a new name that would overwrite another
// template.
TEST(RenameRules, FilesOfARename)
{
    // NEW.tplx is there to be collided with: N/EW loses its slash, lands on that file and is
    // refused. ABCDX.tplx exists too, but renaming ABCD/X to ABCDX is allowed because the file
    // found is the template's own.
    std::set<std::u16string> files = {u"ABCDX.tplx", u"NEW.tplx", u"OLD.tpl"};
    auto exists = [&files](const std::u16string& f) { return files.count(f) > 0; };
    struct Case {
        bool quir;
        std::u16string old, renamed, oldFile, newFile;
        bool refused, deleteOld;
    };
    // The old file is to be deleted when the rename moves to a different free file, as from
    // ABCDX.tplx to BRAND.tplx. It must be kept when both names give one file, or the template
    // just saved would be lost. The last row treats old.tpl and OLD.tpl as one file, so a change
    // of case does not delete it either.
    const Case cases[] = {
        {true, u"ABCD/X", u"ABCDX", u"ABCDX.tplx", u"ABCDX.tplx", false, false},  // one file: kept
        {true, u"ABCD/X", u"BRAND", u"ABCDX.tplx", u"BRAND.tplx", false, true},
        {true, u"ABCD/X", u"N/EW", u"ABCDX.tplx", u"NEW.tplx", true, false},     // another template's file
        {false, u"OLD", u"OTHER", u"OLD.tpl", u"OTHER.tpl", false, true},
        {false, u"old", u"OLD", u"old.tpl", u"OLD.tpl", false, false},
    };
    for (const Case& c : cases) {
        RenameFiles plan = PlanRenameFiles(c.quir, c.old, c.renamed, exists);
        EXPECT_EQ(plan.oldFile, c.oldFile);
        EXPECT_EQ(plan.newFile, c.newFile);
        EXPECT_EQ(plan.refused, c.refused) << testing::PrintToString(c.renamed);
        EXPECT_EQ(plan.deleteOld, c.deleteOld) << testing::PrintToString(c.renamed);
    }
}

TEST(RenameRules, ExportNames)
{
    auto taken = [](const std::u16string& n) { return CompareNoCase(n.c_str(), u"MY SET") == 0; };
    struct Case {
        bool quir;
        std::u16string chosen, proposed;
        RenameCheck::Outcome outcome;
        int message;
        std::u16string name;
    };
    // A proposed file name has lost the slash of its template name. If the user keeps the
    // proposal, compared ignoring case, the slash is put back: QUIRA(1) becomes QUIR/A(1). If the
    // user types something else, such as QUIRA(3) against a proposal of QUIRA(1), the text is
    // taken literally.
    const Case cases[] = {
        {true, u"New.tplx", u"QUIR(1)", RenameCheck::Accept, 0, u"NEW"},
        {true, u".tplx", u"QUIR(1)", RenameCheck::Reopen, kStrExportNoName, u""},
        {true, u"NoExtension", u"QUIR(1)", RenameCheck::Accept, 0, u"NOEXTENSION"},
        {true, u"a.tplx.tplx", u"x", RenameCheck::Accept, 0, u"A"},  // cut at the first
        {true, u"QUIRA(1).tplx", u"QUIRA(1)", RenameCheck::Accept, 0, u"QUIR/A(1)"},
        {true, u"QUIRM(2).tplx", u"quirm(2)", RenameCheck::Accept, 0, u"QUIR/M(2)"},
        {true, u"QUIRA(3).tplx", u"QUIRA(1)", RenameCheck::Accept, 0, u"QUIRA(3)"},
        {true, u"'q'.tplx", u"x", RenameCheck::Reopen, kStrProfileMalformed, u""},
        {true, u"AB/C.tplx", u"x", RenameCheck::Reopen, kStrProfileMalformed, u""},
        {false, u"AB/C.tpl", u"x", RenameCheck::Accept, 0, u"AB/C"},  // no slash rule for the older kind
        {true, std::u16string(33, u'n') + u".tplx", u"x", RenameCheck::Reopen, kStrProfileTooLong, u""},
        {true, u"my set.tplx", u"x", RenameCheck::Reopen, kStrProfileTaken, u""},
        {false, u"\u3000.tpl", u"x", RenameCheck::Reopen, kStrExportNoName, u""},
    };
    for (const Case& c : cases) {
        RenameCheck r = CheckExportName(c.quir, c.chosen, c.proposed, taken);
        EXPECT_EQ(r.outcome, c.outcome) << testing::PrintToString(c.chosen);
        EXPECT_EQ(r.message, c.message) << testing::PrintToString(c.chosen);
        EXPECT_EQ(r.name, c.name) << testing::PrintToString(c.chosen);
    }
}
