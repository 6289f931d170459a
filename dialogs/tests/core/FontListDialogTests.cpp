/*
 * Checks the add-font dialog and the substitute-font dialog against a fake host. The second edits
 * choices of its own and writes them to the caller's map only in OnOK, so the tests compare the
 * map before and after that call.
 */
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "FontListDialogs.h"

using namespace dravoui;

TEST(AddFont, OnlyAnEmptyNameIsRefused)
{
    UseNumberedStrings();
    FakeHost host;
    CDlgAddFont dialog;
    EXPECT_FALSE(dialog.OnOK(host));
    EXPECT_EQ(host.boxes, std::vector<std::u16string>{S(kStrEmptyFontName)});
    host.controls[kIdAddFontName].text = u"  ";
    EXPECT_TRUE(dialog.OnOK(host));
    EXPECT_EQ(dialog.m_strName, u"  ") << "handed back as typed";
}

TEST(SubstituteFontList, ChoicesReachTheMapOnlyOnOk)
{
    FakeHost host;
    // The map sorts its keys, so the dialog's rows are Hei, Kai, Song. Hei's face "Gone" is not
    // among the faces.
    std::map<std::u16string, std::u16string> map = {{u"Song", u"Noto Serif"}, {u"Hei", u"Gone"}, {u"Kai", u"x"}};
    const auto before = map;
    std::vector<std::u16string> faces = {u"Noto Sans", u"Noto Serif CJK", u"Noto Serif"};
    {
        CDlgSubstituteFontList dialog(&map, faces);
        dialog.Init(host);
        ASSERT_EQ(host.controls[kIdSubstituteFonts].items.size(), 3u);
        EXPECT_EQ(host.controls[kIdSubstituteFonts].items[0], u"Hei");
        EXPECT_EQ(host.controls[kIdSubstituteFaces].selection, -1) << "a face no longer installed";

        // The first face in list order that begins with the font's face.
        host.controls[kIdSubstituteFonts].selections = {2};
        dialog.OnFontSelChange(host);
        // Row 2 is Song with "Noto Serif". "Noto Serif CJK" at index 1 begins with that text and
        // comes before the exact name at index 2, so it wins.
        EXPECT_EQ(host.controls[kIdSubstituteFaces].selection, 1);

        // Two fonts, one face: both get it; without OK the map is unchanged.
        host.controls[kIdSubstituteFonts].selections = {0, 1};
        host.controls[kIdSubstituteFaces].selection = 0;
        dialog.OnFaceSelChange(host);
        EXPECT_EQ(map, before);
        dialog.OnOK();
    }
    EXPECT_EQ(map.at(u"Hei"), u"Noto Sans");
    EXPECT_EQ(map.at(u"Kai"), u"Noto Sans");
    EXPECT_EQ(map.at(u"Song"), u"Noto Serif");

    // An empty map still gets the faces listed, selects no font and stays empty after OK.
    std::map<std::u16string, std::u16string> empty;
    CDlgSubstituteFontList none(&empty, faces);
    FakeHost other;
    none.Init(other);
    EXPECT_EQ(other.controls[kIdSubstituteFaces].items.size(), 3u);
    EXPECT_EQ(other.controls[kIdSubstituteFonts].selection, -1);
    none.OnOK();
    EXPECT_TRUE(empty.empty());
}
