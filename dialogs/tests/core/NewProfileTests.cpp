/*
 * Drives CAddNewProfile through a FakeHost whose controls, message boxes and focus are plain data
 * the tests set and read. The dialog gets its existing names from a callback. Init uses them to
 * fill the base list, and OnOK asks again before it judges the typed name. The expected order is
 * therefore setters, Init, edits to the host's controls, OnOK, and then the getters once OnOK has
 * returned true.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHost.h"
#include "NewProfileDialog.h"
#include "settings_env/MessageBox.h"

using namespace dravoui;

namespace {

struct Profile : ::testing::Test {
    void SetUp() override { UseNumberedStrings(); }
    // A dialog of the kind over a scripted list of the kind's names.
    CAddNewProfile Make(bool quir, std::vector<std::u16string> names = {u"QUIR", u"MY SET"})
    {
        // The lambda owns a copy of the names but writes to the fixture through this, so a dialog
        // made here must not outlive the test.
        return CAddNewProfile(quir, quir ? 1 : 0, [this, names](bool warn) {
            warnings.push_back(warn);
            return names;
        });
    }
    FakeHost host;
    std::vector<bool> warnings;
};

}  // namespace

TEST_F(Profile, InitFillsTheBaseListAndSelectsTheLastMatch)
{
    // Both QUIR and quir match the template Quir when case is ignored; the later one wins, hence
    // selection 1 and not 0.
    CAddNewProfile dialog = Make(true, {u"QUIR", u"quir", u"Other"});
    dialog.SetBaseTemplate(u"Quir");
    dialog.SetBaseTemplate(nullptr);  // changes nothing
    dialog.SetProposedName(u"QUIR(1)");
    dialog.SetLockBaseTemplate(1);
    dialog.Init(host);
    EXPECT_EQ(host.controls[kIdProfileBase].items, (std::vector<std::u16string>{u"QUIR", u"quir", u"Other"}));
    EXPECT_EQ(host.controls[kIdProfileBase].selection, 1);
    EXPECT_FALSE(host.controls[kIdProfileBase].enabled);
    EXPECT_EQ(host.controls[kIdProfileName].text, u"QUIR(1)");
    EXPECT_EQ(warnings, std::vector<bool>{true}) << "duplicates are warned of for a QUIR kind";
}

TEST_F(Profile, NameRules)
{
    struct Case {
        bool quir;
        std::u16string typed;
        int refusal;  // 0: accepted
        std::u16string name;
    };
    // Length is not a plain count of characters: 32 letters pass and 33 fail, yet 64 of 模 pass and
    // 66 fail. A slash is forbidden for the other kind, while a QUIR name may hold one after five
    // characters, so ABCDE/X passes and AB/CDE is malformed. Ideographic spaces are trimmed like
    // ordinary ones, and full-width brackets come out as ASCII.
    const std::vector<Case> cases = {
        {true, u"  new set  ", 0, u"NEW SET"},
        {true, u" \t ", kStrProfileEmpty, u""},
        {true, u"\u3000", kStrProfileEmpty, u""},
        {false, u"abcd/x", kStrProfileForbiddenTpl, u""},
        {true, u"ab*c", kStrProfileForbiddenQuir, u""},
        {true, u"ABCDE/X", 0, u"ABCDE/X"},
        {true, u"AB/CDE", kStrProfileMalformed, u""},
        {true, u"ABCDE/X/Y", kStrProfileMalformed, u""},
        {true, u"'quoted'", kStrProfileMalformed, u""},
        {true, u"'", kStrProfileMalformed, u""},
        {true, u"\uff08x\uff09", 0, u"(X)"},
        {true, u"\u3000\u3000name", 0, u"NAME"},
        {true, std::u16string(33, u'a'), kStrProfileTooLong, u""},
        {true, std::u16string(32, u'a'), 0, std::u16string(32, u'A')},
        {true, std::u16string(64, u'模'), 0, std::u16string(64, u'模')},
        {true, std::u16string(66, u'模'), kStrProfileTooLong, u""},
        {true, u"my set", kStrProfileTaken, u""},
        {false, u"my set", 0, u"MY SET"},  // the other kind's names do not count
    };
    for (const Case& c : cases) {
        // A new host for each case keeps boxes and captions from adding up, since the checks below
        // expect exactly one of each after a refusal.
        FakeHost h;
        CAddNewProfile dialog = Make(c.quir, c.quir ? std::vector<std::u16string>{u"QUIR", u"MY SET"}
                                                    : std::vector<std::u16string>{u"Standard"});
        dialog.Init(h);
        h.controls[kIdProfileName].text = c.typed;
        // Clears the focus left after Init, so the later check proves that OnOK itself moved it to
        // the name field.
        h.focus = 0;
        bool ok = dialog.OnOK(h);
        EXPECT_EQ(ok, c.refusal == 0) << testing::PrintToString(c.typed);
        if (ok) {
            EXPECT_EQ(dialog.Name(), c.name) << testing::PrintToString(c.typed);
            EXPECT_TRUE(h.boxes.empty());
        } else {
            EXPECT_EQ(h.boxes, std::vector<std::u16string>{S(c.refusal)}) << testing::PrintToString(c.typed);
            EXPECT_EQ(h.captions, std::vector<std::u16string>{GetTPMMessageBoxTitle()});
            EXPECT_EQ(h.focus, kIdProfileName);
            EXPECT_EQ(h.controls[kIdProfileName].text, c.typed) << "the typed text stays";
        }
    }
}

TEST_F(Profile, NamesAreListedAfreshAndCopiedOutBounded)
{
    std::vector<std::u16string> names = {u"A"};
    // Captures names by reference, unlike Make, so the entry pushed after Init reaches the listing
    // done by OnOK. The typed b becomes B and is then refused as taken.
    CAddNewProfile dialog(true, 0, [&names](bool) { return names; });
    dialog.Init(host);
    host.controls[kIdProfileName].text = u"b";
    names.push_back(u"B");  // made meanwhile
    EXPECT_FALSE(dialog.OnOK(host));
    host.controls[kIdProfileName].text = u"c";
    host.controls[kIdProfileBase].selection = 0;
    ASSERT_TRUE(dialog.OnOK(host));
    char16_t name[260], base[260];
    dialog.GetNewName(name);
    dialog.GetBaseTemplateName(base);
    // A null destination must be tolerated and leave the earlier copies as they were.
    dialog.GetNewName(nullptr);
    EXPECT_EQ(std::u16string(name), u"C");
    EXPECT_EQ(std::u16string(base), u"A");
}
