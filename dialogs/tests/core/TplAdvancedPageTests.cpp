/*
 * Tests the advanced options page of a template by passing a record in, acting on fake controls
 * and reading a record back. SetData must come before Init, which fills the controls; GetData then
 * collects them into a new record. Some values have no visible control and must survive that trip
 * unchanged. Edits are checked as they happen: a bad one shows a box and restores the last good
 * value, and a change is announced through the notify callback, which the tests count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeHost.h"
#include "TplAdvancedPage.h"
#include "settings/FontSizeTable.h"

using namespace dravoui;

namespace {

// Opens the page, saves it into a blank record and collects the notices it posts.
struct TplAdvanced : ::testing::Test {
    void SetUp() override
    {
        UseNumberedStrings();
        // These lists have to exist before Init, because the record selects entries by index. The
        // font sizes are left out on purpose: the page fills them from its own table.
        host.controls[kIdTFontCode].items = {u"SSJ", u"SSF", u"KTJ", u"KTF"};
        host.controls[kIdTBlankPage].items = {u"keep", u"delete"};
        host.controls[kIdTConversion].items = {u"a", u"b"};
        page.SetNotify([this](int m) { posted.push_back(m); });
    }
    void Open(const TplAdvancedOptions& r)
    {
        page.SetData(r);
        page.Init(host);
    }
    TplAdvancedOptions Saved()
    {
        // Starting from a blank record shows that the values come from the page and not from the
        // record that was loaded.
        TplAdvancedOptions out;
        page.GetData(host, &out);
        return out;
    }
    FakeHost host;
    CDlgAdvance page;
    std::vector<int> posted;
};

// Sample values chosen to be recognisable after a round trip; the refusal tests expect 4, 300,
// size index 20 and this header to come back.
TplAdvancedOptions Record()
{
    TplAdvancedOptions r;
    r.FILTER = 1;
    r.FontCodeIndex = 2;
    r.FontSizeIndex = 20;
    r.TABSIZE = 4;
    r.DefaultPicResolution = 300;
    r.DJVURECOMPRESS = 1;
    r.ZXZSB = 92.5f;
    r.DeleteBlankPage = 1;
    CopyText(r.HEADER, u"页眉");
    return r;
}

}  // namespace

TEST_F(TplAdvanced, RoundTripKeepsTheHiddenValues)
{
    TplAdvancedOptions r = Record();
    r.AutoJust = 1;  // without OCRTiff it is saved as 0
    Open(r);
    EXPECT_EQ(host.controls[kIdTFontSize].items.size(), FontSizeTable.size());
    // The keep option is neither shown nor ticked although DJVURECOMPRESS was loaded as 1, and the
    // 1 must still be saved below.
    EXPECT_FALSE(host.controls[kIdTDjvuKeep].checked);
    EXPECT_FALSE(host.controls[kIdTDjvuKeep].shown);
    EXPECT_TRUE(host.controls[kIdTZxzsb925].checked);
    TplAdvancedOptions out = Saved();
    EXPECT_EQ(out.FILTER, 1);
    EXPECT_EQ(out.FontCodeIndex, 2);
    EXPECT_EQ(out.FontSizeIndex, 20);
    // A size picked from the list is carried by its index, so the free value stays 0.
    EXPECT_EQ(out.FontSizeValue, 0.0f);
    EXPECT_EQ(out.TABSIZE, 4);
    EXPECT_EQ(out.DefaultPicResolution, 300);
    EXPECT_EQ(out.DJVURECOMPRESS, 1);
    EXPECT_EQ(out.ZXZSB, 92.5f);
    EXPECT_EQ(out.AutoJust, 0);
    EXPECT_EQ(out.DeleteBlankPage, 1);
    EXPECT_EQ(FieldText(out.HEADER), u"页眉");
    EXPECT_FALSE(page.IsModified());
}

// Tab sizes from 0 to 16 pass, so 17 and -1 are refused; a resolution starts at 1; a font size may
// have a fraction, but 0.5 is too small. The check runs when the control loses the focus.
TEST_F(TplAdvanced, TabSizeAndResolutionChecks)
{
    struct Case { int id; const char16_t* text; bool refused; const char16_t* restored; };
    for (Case c : {Case{kIdTTabSize, u"16", false, u""}, Case{kIdTTabSize, u"0", false, u""},
                   Case{kIdTTabSize, u"17", true, u"4"}, Case{kIdTTabSize, u"-1", true, u"4"},
                   Case{kIdTPicResolution, u"1", false, u""}, Case{kIdTPicResolution, u"0", true, u"300"},
                   Case{kIdTFontSize, u"10.5", false, u""}, Case{kIdTFontSize, u"0.5", true, u""}}) {
        Open(Record());
        host.boxes.clear();
        host.controls[c.id].text = c.text;
        page.FocusLost(host, c.id);
        EXPECT_EQ(host.boxes.size(), c.refused ? 1u : 0u) << c.id;
        if (c.refused && c.id != kIdTFontSize) {
            EXPECT_EQ(host.controls[c.id].text, c.restored);
        }
        // A refused font size comes back as the list selection 20, not as text, so it is checked
        // apart from the others.
        if (c.refused && c.id == kIdTFontSize) {
            EXPECT_EQ(host.controls[c.id].selection, 20);
        }
    }
    // The first nine characters only make the resolution.
    host.controls[kIdTPicResolution].text = u"1234567890";
    // Nine digits reach at most 999999999, which fits a 32-bit int; ten could overflow it.
    EXPECT_EQ(Saved().DefaultPicResolution, 123456789);
}

// The header is limited to 255 bytes in the ANSI code page, not to a number of characters. 127
// Chinese characters take 254 bytes and fit, 128 take 256 and do not, while 255 plain letters
// still fit. The emoji is short enough but has no form in that code page.
TEST_F(TplAdvanced, HeaderFitsTheAnsiPage)
{
    struct Case { std::u16string text; bool refused; };
    for (const Case& c : {Case{std::u16string(127, u'页'), false}, Case{std::u16string(128, u'页'), true},
                          Case{std::u16string(255, u'a'), false}, Case{std::u16string(256, u'a'), true},
                          Case{u"\U0001F600", true}}) {
        Open(Record());
        host.boxes.clear();
        posted.clear();
        host.controls[kIdTHeader].text = c.text;
        page.TextChanged(host, kIdTHeader);
        EXPECT_EQ(host.boxes.size(), c.refused ? 1u : 0u) << c.text.size();
        EXPECT_EQ(host.controls[kIdTHeader].text, c.refused ? u"页眉" : c.text);
        // One notice is expected per edit, even when the text was refused and put back.
        EXPECT_EQ(posted.size(), 1u);
    }
}

TEST_F(TplAdvanced, OcrAndRadioRules)
{
    TplAdvancedOptions r = Record();
    r.OCRTiff = 1;
    r.AutoJust = 1;
    Open(r);
    EXPECT_TRUE(host.controls[kIdTAutoJust].checked);
    // Nothing is set by hand here: Enter flips the box itself, from on to off, and clears and
    // disables the dependent AutoJust box.
    page.EnterOnCheckBox(host, kIdTOcrTiff);
    EXPECT_FALSE(host.controls[kIdTAutoJust].checked);
    EXPECT_FALSE(host.controls[kIdTAutoJust].enabled);
    EXPECT_EQ(Saved().AutoJust, 0);
    EXPECT_EQ(posted.size(), 1u);

    // The loaded value is 92.5: choosing 98 is a change, 92.5 again is not.
    host.controls[kIdTZxzsb98].checked = true;
    host.controls[kIdTZxzsb925].checked = false;
    page.Clicked(host, kIdTZxzsb98);
    EXPECT_EQ(posted.size(), 2u);
    // 98 is still the ticked one at this point, so the page itself must move the mark between the
    // two radio buttons.
    page.Clicked(host, kIdTZxzsb925);
    EXPECT_TRUE(host.controls[kIdTZxzsb925].checked);
    EXPECT_FALSE(host.controls[kIdTZxzsb98].checked);
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_EQ(Saved().ZXZSB, 92.5f);

    // The notice resets the recompress value, which Record loaded as 1.
    page.ResolutionNotice(host);
    EXPECT_EQ(Saved().DJVURECOMPRESS, 0);
}
