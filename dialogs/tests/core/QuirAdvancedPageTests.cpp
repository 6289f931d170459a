/*
 * Covers CDlgQUIRAdvance and the free functions that judge its typed texts. A page is built with a
 * language number and a font callback, takes a record through SetData and fills the FakeHost in
 * Init; edits then go through TextChanged, FocusLost or EnterOnCheckBox, and GetData writes a
 * record. Text that fails a rule brings up a message box and is replaced by the loaded value.
 * Fields that cannot be read are left as they were in the caller's record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeHost.h"
#include "QuirAdvancedPage.h"
#include "dravoui/DravoUITypes.h"
#include "settings/FontSizeTable.h"

using namespace dravoui;

namespace {

std::vector<std::u16string> PinnedFonts()
{
    return {u"TimesNewRomanPSMT", u"Arial", u"宋体", u"黑体", u"Times New Roman"};
}

struct QuirAdvanced : ::testing::Test {
    void SetUp() override
    {
        UseNumberedStrings();
        host.controls[kIdAParaDistance].items = {u"0", u"1", u"2", u"3", u"4"};
    }
    void Open(CDlgQUIRAdvance& page, const QuirAdvancedOptions& r)
    {
        page.SetNotify([this](int m) { posted.push_back(m); });
        page.SetData(r);
        page.Init(host);
    }
    // Returns the selected entry, or the typed text when the selection is -1. The at() call makes
    // an index past the list throw instead of reading outside it.
    std::u16string Selected(int id)
    {
        auto& c = host.controls[id];
        return c.selection >= 0 ? c.items.at(static_cast<std::size_t>(c.selection)) : c.text;
    }
    FakeHost host;
    std::vector<int> posted;
};

// A record whose fonts are both in PinnedFonts, so a test sees fallbacks only when it changes the
// fonts or the list.
QuirAdvancedOptions Record()
{
    QuirAdvancedOptions r;
    CopyText(r.FONTNAME, u"宋体");
    CopyText(r.ENGLISHFONTNAME, u"Arial");
    r.FontSizeIndex = 9;
    r.IndentCharSize = 2;
    r.ParaDistance = 3;
    r.LineValue = 0.5f;
    return r;
}

}  // namespace

TEST(QuirAdvancedRules, FontSizeTexts)
{
    UseNumberedStrings();
    struct Case { const char16_t* text; bool ok; };
    // Numeric sizes go up to 200 in halves with at most one decimal: 100.5 passes, while 10.3,
    // 200.5 and 0.5 fail. Size names match in either case, and empty text passes.
    for (Case c : {Case{u"10.5", true}, Case{u"100.5", true}, Case{u"200", true}, Case{u"", true},
                   Case{u"S63", true}, Case{u"s136", true}, Case{u"0.5", false}, Case{u".5", false},
                   Case{u"1.25", false}, Case{u"10.55", false}, Case{u"1000.5", false}, Case{u"12a", false},
                   Case{u"201", false}, Case{u"200.5", false}, Case{u"10.3", false}})
        EXPECT_EQ(FontSizeTextPasses(c.text), c.ok) << testing::PrintToString(std::u16string(c.text));
    // An indent also moves in halves, but it may be negative here and may carry a unit after the
    // number.
    for (Case c : {Case{u"", true}, Case{u"2.5", true}, Case{u"-1", true}, Case{u"1.25", false}, Case{u"1.3", false},
                   Case{u"2 S92", true}, Case{u"1-", false}, Case{u"1..", false}})
        EXPECT_EQ(IndentTextPasses(c.text), c.ok) << testing::PrintToString(std::u16string(c.text));
    // Line spacing is looser than the other two: a second decimal is fine, so 2.25 with its unit
    // passes.
    for (Case c : {Case{u"S20140", true}, Case{u"s20144", true}, Case{u"2.5", true}, Case{u"2.25 S97", true},
                   Case{u"x", false}, Case{u"1.2.3", false}})
        EXPECT_EQ(LineSpacingTextPasses(c.text), c.ok) << testing::PrintToString(std::u16string(c.text));
    // Digits alone are not enough, as a text of 300 characters is refused for its length.
    EXPECT_FALSE(IndentTextPasses(std::u16string(300, u'1')));
    EXPECT_EQ(FontSizeEntries(0).size(), FontSizeTable.size());
    EXPECT_EQ(FontSizeEntries(1).size(), 21u);
    EXPECT_EQ(FontSizeEntries(0)[10], u"S131");
    EXPECT_EQ(FontSizeEntries(0)[23], u"10.5");
}

TEST_F(QuirAdvanced, FontSizesPerLanguage)
{
    // English: a named size read as typed 42 shows 42.0 and is restored as 42.
    CDlgQUIRAdvance english(1, PinnedFonts);
    QuirAdvancedOptions r = Record();
    r.FontSizeIndex = kFontSizeCustom;
    r.FontSizeValue = 42;
    Open(english, r);
    EXPECT_EQ(host.controls[kIdAFontSize].items.size(), 21u);
    EXPECT_EQ(host.controls[kIdAFontSize].selection, -1);
    EXPECT_EQ(host.controls[kIdAFontSize].text, u"42.0");
    host.controls[kIdAFontSize].text = u"12a";
    // The page restores the loaded size 42 and takes the focus back, so the user stays on the
    // field that was refused.
    english.FocusLost(host, kIdAFontSize);
    EXPECT_EQ(host.boxes, std::vector<std::u16string>{S(kStrInvalidInput)});
    EXPECT_EQ(host.controls[kIdAFontSize].text, u"42");
    EXPECT_EQ(host.focus, kIdAFontSize);

    // Chinese: the index is the entry of the 37-entry list.
    CDlgQUIRAdvance chinese(0, PinnedFonts);
    // FontSizeValue is still 42 in this record, but it is not used because the index now names a
    // list entry.
    r.FontSizeIndex = 10;
    Open(chinese, r);
    EXPECT_EQ(Selected(kIdAFontSize), u"S131");
    QuirAdvancedOptions out;
    // With no entry selected the text decides, and an empty one is stored as custom size 0.
    host.controls[kIdAFontSize].selection = -1;
    host.controls[kIdAFontSize].text = u"";
    chinese.GetData(host, &out);
    EXPECT_EQ(out.FontSizeIndex, kFontSizeCustom);
    EXPECT_EQ(out.FontSizeValue, 0.0f);
}

TEST_F(QuirAdvanced, FontsFallBack)
{
    struct Case { const char16_t* chinese; const char16_t* western; std::vector<std::u16string> fonts;
                  const char16_t* shownChinese; const char16_t* shownWestern; };
    // The rows go from a full font list to an empty one. With only Arial installed the Chinese
    // font becomes 黑体, which that list lacks, and the western one becomes Arial. With nothing
    // installed both become 黑体. In the last row the names match in any case and show the spelling
    // of the installed list.
    for (const Case& c : {Case{u"未安装", u"NoSuch", PinnedFonts(), u"宋体", u"Times New Roman"},
                          Case{u"未安装", u"NoSuch", {u"Arial"}, u"黑体", u"Arial"},
                          Case{u"x", u"y", {}, u"黑体", u"黑体"}, Case{u"ARIAL", u"arial", PinnedFonts(), u"Arial", u"Arial"}}) {
        // Capturing by reference is enough, as the page is gone before the loop moves on to the
        // next case.
        CDlgQUIRAdvance page(0, [&] { return c.fonts; });
        QuirAdvancedOptions r = Record();
        CopyText(r.FONTNAME, c.chinese);
        CopyText(r.ENGLISHFONTNAME, c.western);
        Open(page, r);
        EXPECT_EQ(Selected(kIdAFontName), c.shownChinese);
        EXPECT_EQ(Selected(kIdAEnglishFont), c.shownWestern);
    }
    // The fallback font is stored under its Chinese name whatever the language.
    CDlgQUIRAdvance english(1, PinnedFonts);
    QuirAdvancedOptions r = Record();
    CopyText(r.FONTNAME, u"黑体");
    Open(english, r);
    EXPECT_EQ(Selected(kIdAFontName), kFallbackFontLatin);
    QuirAdvancedOptions out;
    // The Latin name is for display only; GetData has to turn it back, or the record would depend
    // on the language of the page that saved it.
    english.GetData(host, &out);
    EXPECT_EQ(FieldText(out.FONTNAME), u"黑体");
    EXPECT_EQ(english.FontNames().size(), 5u) << "the Chinese fallback name gives way to the Latin one";
}

TEST_F(QuirAdvanced, CallerFontsReplaceTheInstalledOnes)
{
    // Declared from the tail up so that each node can point to the next one; the walk is none, a,
    // b, c. The first node has a null name and is skipped, but its link is still followed. Lucida
    // Sans is then replaced by the shorter Lucida, which Lucida Sans Bold does not displace.
    FontNamePair c{"Lucida", "Lucida Sans Bold", nullptr};
    FontNamePair b{"Lucida", "Lucida", &c};
    FontNamePair a{"Lucida", "Lucida Sans", &b};
    FontNamePair none{nullptr, "x", &a};
    CDlgQUIRAdvance page(0, PinnedFonts);
    // Must come before Open, because Init builds the font list. The result holds none of the
    // pinned fonts, only Lucida and the fallback 黑体.
    page.LoadCallerFonts(&none);
    // A shorter value without Bold/Italic gives way, then holds against a longer one.
    EXPECT_EQ(page.CallerFonts().at(u"Lucida"), u"Lucida");
    Open(page, Record());
    EXPECT_EQ(page.FontNames(), (std::vector<std::u16string>{u"Lucida", u"黑体"}));
}

TEST_F(QuirAdvanced, LineSpacingAndIndent)
{
    CDlgQUIRAdvance page(0, PinnedFonts);
    QuirAdvancedOptions r = Record();
    // The field shows the stored value plus one: 0.75 appears as 1.75, rounded to 1.8, and a typed
    // 2.5 is saved as 1.5.
    r.LineValue = 0.75f;
    Open(page, r);
    EXPECT_EQ(host.controls[kIdALineSpacing].selection, -1);
    EXPECT_EQ(host.controls[kIdALineSpacing].text, u"1.8") << "format 96 falls back to %.1f";
    EXPECT_TRUE(posted.empty());

    host.controls[kIdALineSpacing].text = u"2.5";
    page.TextChanged(host, kIdALineSpacing);
    EXPECT_TRUE(host.boxes.empty());
    QuirAdvancedOptions out = r;
    page.GetData(host, &out);
    EXPECT_EQ(out.LineValue, 1.5f);

    host.controls[kIdALineSpacing].text = u"0.5";
    page.TextChanged(host, kIdALineSpacing);
    EXPECT_EQ(host.boxes, std::vector<std::u16string>{S(kStrLineRange)});
    // Back to 1.8 and not 2.5, since neither the accepted edit nor GetData changed the loaded
    // record.
    EXPECT_EQ(host.controls[kIdALineSpacing].text, u"1.8");

    host.boxes.clear();
    host.controls[kIdAIndent].text = u"11";
    page.TextChanged(host, kIdAIndent);
    EXPECT_EQ(host.boxes, std::vector<std::u16string>{S(kStrIndentRange)});
    EXPECT_EQ(host.controls[kIdAIndent].text, u"2.0");

    // A bad indent at save time keeps indent, paragraphs and spacing.
    host.boxes.clear();
    host.controls[kIdAIndent].text = u"1.25";
    host.controls[kIdAParaDistance].selection = 1;
    // Refills out, which still holds the 1.5 saved earlier; otherwise the checks below could not
    // tell kept fields from old ones.
    out = r;
    page.GetData(host, &out);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(out.IndentCharSize, 2.0f);
    // The valid selection 1 is dropped as well, because the bad indent stops the fields that
    // follow it.
    EXPECT_EQ(out.ParaDistance, 3);
    EXPECT_EQ(out.LineValue, 0.75f);
}

TEST_F(QuirAdvanced, AutoJustFollowsTheOcrSwitches)
{
    CDlgQUIRAdvance page(0, PinnedFonts);
    QuirAdvancedOptions r = Record();
    // No OCR switch is on in this record, so the loaded 1 cannot stand: the box is disabled and 0
    // is saved.
    r.AutoJust = 1;
    Open(page, r);
    EXPECT_FALSE(host.controls[kIdAAutoJust].enabled);
    EXPECT_FALSE(host.controls[kIdAOcrTiff].shown);
    QuirAdvancedOptions out;
    page.GetData(host, &out);
    EXPECT_EQ(out.AutoJust, 0);

    r.OCRDJVU = 1;
    Open(page, r);
    EXPECT_TRUE(host.controls[kIdAAutoJust].checked);
    // Enter switches the only active OCR option off, which clears and disables AutoJust in the
    // same step.
    page.EnterOnCheckBox(host, kIdAOcrDjvu);
    EXPECT_FALSE(host.controls[kIdAAutoJust].checked);
    EXPECT_FALSE(host.controls[kIdAAutoJust].enabled);
    // A single message covers the toggle and its effect on AutoJust, and neither Open posted one.
    EXPECT_EQ(posted, std::vector<int>{kMsgValueChanged});
}
