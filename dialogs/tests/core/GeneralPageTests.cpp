/*
 * Drives the two general option pages through a fake host and checks what they show, refuse,
 * report and store. A test gives a page its record with SetData and then calls Init, which fills
 * the host's controls; it changes a control and calls the matching handler by hand, then looks at
 * the texts, message boxes, posted notifications and modified flag. GetData carries the controls
 * back into a record. Both pages share one host and one list of notifications, and reopening a
 * page reuses the same object, so tests clear what an earlier step left wherever it would blur a
 * check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeHost.h"
#include "GeneralPages.h"

using namespace dravoui;

namespace {

TemplateGeneralOptions QuirRecord()
{
    TemplateGeneralOptions r;
    r.PageSizeWidth = 210;
    r.PageSizeHeight = 297;
    // The stored index is one above the list position, so 6 selects position 5, the 210 x 297
    // entry. Index 0 means that no entry was stored.
    r.PageSizeIndex = 6;
    r.PageMarginTop = 10;
    r.PageMarginBottom = 12;
    r.PageMarginLeft = 8;
    r.PageMarginRight = 9;
    r.DeviceResolution = 600;
    r.TextCompression = 1;
    r.TextCompressionMethod = 1;
    r.QUIRFileType = 3;
    return r;
}

TplGeneralOptions TplRecord()
{
    TplGeneralOptions r;
    r.PageSizeWidth = 148;
    r.PageSizeHeight = 210;
    r.PageSizeIndex = 4;
    r.PageMarginTop = 5;
    r.PageMarginBottom = 5;
    r.PageMarginLeft = 5;
    r.PageMarginRight = 5;
    r.DeviceResolution = 300;
    r.TextCompressionMethod = 0;
    return r;
}

struct General : ::testing::Test {
    void SetUp() override
    {
        UseNumberedStrings();
        // The lists need their entries before Init selects in them; the item texts play no part in
        // the checks.
        for (int i = 0; i < kPageSizeEntries; ++i)
            host.controls[kIdPageSize].items.push_back(u"size");
        for (int i = 0; i < 3; ++i)
            host.controls[kIdCompression].items.push_back(u"method");
        quir.SetNotify([this](int m) { posted.push_back(m); });
        tpl.SetNotify([this](int m) { posted.push_back(m); });
    }
    void OpenQuir(const TemplateGeneralOptions& r)
    {
        // SetData must come first, because Init fills the controls from the record it was given.
        quir.SetData(r);
        quir.Init(host);
    }
    void OpenTpl(const TplGeneralOptions& r)
    {
        tpl.SetData(r);
        tpl.Init(host);
    }
    void Type(GeneralPageRules& page, int id, const std::u16string& text)
    {
        // Assigning the text alone runs no page code, so the handler is called explicitly, as a
        // keystroke would cause it to be.
        host.controls[id].text = text;
        page.TextChanged(host, id);
    }
    FakeHost host;
    CDlgQUIRGeneral quir;
    CDlgGeneral tpl;
    std::vector<int> posted;
};

}  // namespace

TEST_F(General, FillingShowsTheRecordAndCountsAsNoChange)
{
    OpenQuir(QuirRecord());
    EXPECT_EQ(host.controls[kIdPageSize].selection, 5);
    EXPECT_EQ(host.controls[kIdCompression].selection, 1);
    EXPECT_EQ(host.controls[kIdResolution].text, u"600");
    EXPECT_EQ(host.controls[kIdPageWidth].text, u"210.00");
    EXPECT_EQ(host.controls[kIdMarginBottom].text, u"12.00");
    EXPECT_FALSE(host.controls[kIdPageWidth].enabled);
    EXPECT_FALSE(quir.IsModified());
    EXPECT_TRUE(posted.empty());

    TemplateGeneralOptions out{};
    // A value unlike the record's 3 shows that GetData really writes the file type, for which this
    // test sets no control.
    out.QUIRFileType = 1;
    ASSERT_EQ(quir.GetData(host, &out), 1);
    TemplateGeneralOptions in = QuirRecord();
    EXPECT_EQ(out.QUIRFileType, 3);
    EXPECT_EQ(out.PageSizeIndex, in.PageSizeIndex);
    EXPECT_EQ(out.PageSizeWidth, in.PageSizeWidth);
    EXPECT_EQ(out.PageMarginTop, in.PageMarginTop);
    EXPECT_EQ(out.PageMarginRight, in.PageMarginRight);
    EXPECT_EQ(out.DeviceResolution, 600);
    EXPECT_EQ(out.TextCompression, 1);
    EXPECT_EQ(out.PageSizeUnitIndex, 0);
}

TEST_F(General, IndexZeroSelectsTheKindsDefaultEntry)
{
    TemplateGeneralOptions q = QuirRecord();
    q.PageSizeIndex = 0;
    q.PageSizeWidth = 100;
    q.PageSizeHeight = 150;
    OpenQuir(q);
    // The list falls back to position 5, but the edits keep the record's 100 x 150 and not that
    // entry's 210 x 297. They stay disabled until the custom entry at position 0 is chosen.
    EXPECT_EQ(host.controls[kIdPageSize].selection, 5);
    EXPECT_FALSE(host.controls[kIdPageWidth].enabled);
    EXPECT_FALSE(host.controls[kIdPageHeight].enabled);
    EXPECT_EQ(host.controls[kIdPageWidth].text, u"100.00");

    // The custom entry shows the size loaded from the template.
    host.controls[kIdPageSize].selection = 0;
    quir.SelectionChanged(host, kIdPageSize);
    EXPECT_EQ(host.controls[kIdPageWidth].text, u"100.00");
    EXPECT_EQ(host.controls[kIdPageHeight].text, u"150.00");
    EXPECT_TRUE(host.controls[kIdPageWidth].enabled);
    EXPECT_EQ(posted, std::vector<int>{kMsgValueChanged});

    TplGeneralOptions t = TplRecord();
    t.PageSizeIndex = 0;
    OpenTpl(t);
    // The older page falls back to position 3, so the default depends on the page.
    EXPECT_EQ(host.controls[kIdPageSize].selection, 3);
}

TEST_F(General, PageSizeEntriesSetTheSize)
{
    struct Case { int position; const char16_t* width; const char16_t* height; };
    for (Case c : {Case{1, u"215.00", u"355.00"}, Case{3, u"148.00", u"210.00"}, Case{5, u"210.00", u"297.00"},
                   Case{10, u"594.00", u"840.00"}}) {
        OpenQuir(QuirRecord());
        host.controls[kIdPageSize].selection = c.position;
        quir.SelectionChanged(host, kIdPageSize);
        EXPECT_EQ(host.controls[kIdPageWidth].text, c.width) << c.position;
        EXPECT_EQ(host.controls[kIdPageHeight].text, c.height) << c.position;
        EXPECT_FALSE(host.controls[kIdPageWidth].enabled);
        // Entry 5 is the one shown: choosing it again is no change.
        EXPECT_EQ(quir.IsModified(), c.position != 5) << c.position;
        // The flag is cleared by hand so that a change in one case cannot show up in the next; the
        // case for position 5 expects it to be false.
        quir.ResetModified();
    }
    // An index beyond the entries selects none and stores 0.
    TemplateGeneralOptions q = QuirRecord();
    q.PageSizeIndex = 40;
    OpenQuir(q);
    EXPECT_EQ(host.controls[kIdPageSize].selection, -1);
    TemplateGeneralOptions out;
    ASSERT_EQ(quir.GetData(host, &out), 1);
    // The same step of one applies on the way back: position -1, no selection, is stored as index
    // 0.
    EXPECT_EQ(out.PageSizeIndex, 0);
}

TEST_F(General, Button148x210)
{
    OpenQuir(QuirRecord());
    quir.Clicked(host, kIdSize148x210);
    EXPECT_EQ(host.controls[kIdPageSize].selection, 3);
    EXPECT_EQ(host.controls[kIdPageWidth].text, u"148.00");
    EXPECT_TRUE(quir.IsModified());
    // A template without a stored size counts it as no change.
    TemplateGeneralOptions q = QuirRecord();
    q.PageSizeIndex = 0;
    // The first click set the flag on this same page object, so it has to be cleared before the
    // second click can be judged.
    quir.ResetModified();
    OpenQuir(q);
    quir.Clicked(host, kIdSize148x210);
    EXPECT_FALSE(quir.IsModified());
}

TEST_F(General, ResolutionLimitsOnLeavingTheEdit)
{
    struct Case { const char16_t* text; bool refused; };
    // Both limits, 72 and 72000, are accepted. The last text is too large for an int and must
    // still be refused, not wrap round into the valid range. A refusal shows one box, puts back
    // 600 and returns the focus to the edit.
    for (Case c : {Case{u"71", true}, Case{u"72", false}, Case{u"72000", false}, Case{u"72001", true},
                   Case{u"-5", true}, Case{u"99999999999", true}}) {
        OpenQuir(QuirRecord());
        host.boxes.clear();
        host.controls[kIdResolution].text = c.text;
        quir.FocusLost(host, kIdResolution);
        EXPECT_EQ(host.boxes.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(host.boxes[0], S(kStrInvalidInput));
            EXPECT_EQ(host.controls[kIdResolution].text, u"600");
            EXPECT_EQ(host.focus, kIdResolution);
        }
    }
}

TEST_F(General, ResolutionTypingPostsBothNotifications)
{
    OpenQuir(QuirRecord());
    // Retyping the stored value posts nothing: the list checked below holds only the two messages
    // caused by 601, with the resolution message first.
    host.controls[kIdResolution].text = u"600";
    quir.TextChanged(host, kIdResolution);
    EXPECT_FALSE(quir.IsModified());
    host.controls[kIdResolution].text = u"601";
    quir.TextUpdated(host, kIdResolution);
    quir.TextChanged(host, kIdResolution);
    EXPECT_EQ(posted, (std::vector<int>{kMsgResolutionUpdated, kMsgValueChanged}));
    EXPECT_TRUE(quir.IsModified());
}

TEST_F(General, MarginLimits)
{
    struct Case { const char16_t* text; int box; };
    // The limits themselves are refused: 558.7 is out and 558.69 is in, with either sign. A
    // refused text is replaced by the last good value, formatted as "10.00", while an accepted one
    // stays as typed.
    for (Case c : {Case{u"558.7", kStrMarginRange}, Case{u"-558.7", kStrMarginRange}, Case{u"558.69", 0},
                   Case{u"-558.69", 0}, Case{u"0", 0}}) {
        TemplateGeneralOptions q = QuirRecord();
        // A tall page keeps the other margin rule out of the way: 558.69 plus the bottom margin of
        // 12 is 570.69, which would not fit into a height of 297.
        q.PageSizeHeight = 2000;
        OpenQuir(q);
        host.boxes.clear();
        posted.clear();
        Type(quir, kIdMarginTop, c.text);
        if (c.box) {
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0], S(c.box));
            EXPECT_EQ(host.controls[kIdMarginTop].text, u"10.00");
        } else {
            EXPECT_TRUE(host.boxes.empty());
            EXPECT_EQ(host.controls[kIdMarginTop].text, c.text);
        }
        // The change is reported either way.
        EXPECT_EQ(posted, std::vector<int>{kMsgValueChanged});
    }
}

TEST_F(General, MarginsMustLeaveSomePage)
{
    // Height 297: the margins of one axis must sum to less than it.
    struct Case { int id; const char16_t* text; bool refused; };
    // Top 285 plus bottom 12 is exactly 297 and is refused, while 284.9 gives 296.9 and passes.
    // Across the width of 210, left 201 plus right 9 is refused, and right 200 plus left 8 passes.
    // A negative margin only lowers the sum, so -300 is accepted here.
    for (Case c : {Case{kIdMarginTop, u"285", true}, Case{kIdMarginTop, u"284.9", false},
                   Case{kIdMarginBottom, u"300", true}, Case{kIdMarginLeft, u"201", true},
                   Case{kIdMarginRight, u"200", false}, Case{kIdMarginTop, u"-300", false}}) {
        OpenQuir(QuirRecord());
        host.boxes.clear();
        Type(quir, c.id, c.text);
        if (c.refused) {
            ASSERT_EQ(host.boxes.size(), 1u) << c.id;
            EXPECT_EQ(host.boxes[0], S(kStrMarginsLeaveNoPage));
            EXPECT_NE(host.controls[c.id].text, c.text);
        } else {
            EXPECT_TRUE(host.boxes.empty()) << c.id;
        }
    }
}

TEST_F(General, WidthNotAboveZeroIsRefusedWhileTyping)
{
    // Empty text and text without a number are refused in the same way as zero.
    for (const char16_t* text : {u"0", u"-1", u"", u"abc"}) {
        OpenQuir(QuirRecord());
        host.boxes.clear();
        Type(quir, kIdPageWidth, text);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0], S(kStrSizeNotPositive));
        EXPECT_EQ(host.controls[kIdPageWidth].text, u"210.00");
    }
    Type(quir, kIdPageHeight, u"0.5");
    // The one box is left from the last round of the loop, so 0.5 added none. The check made while
    // typing a size looks at its sign, not at whether the margins of 10 and 12 still fit.
    EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(General, NoCompressionEntry)
{
    OpenQuir(QuirRecord());
    host.controls[kIdCompression].selection = kNoCompressionEntry;
    quir.SelectionChanged(host, kIdCompression);
    EXPECT_TRUE(quir.IsModified());
    TemplateGeneralOptions out;
    ASSERT_EQ(quir.GetData(host, &out), 1);
    EXPECT_EQ(out.TextCompression, 0);
    // The entry turns compression off, yet its list position is still stored as the method.
    EXPECT_EQ(out.TextCompressionMethod, 2);
}

TEST_F(General, MarginNumberCheck)
{
    struct Case { const char16_t* text; bool quirOk; bool tplOk; };
    // The pages differ in two ways: the QUIR page accepts an empty margin, and each accepts a
    // different text after the number. Both allow trailing blanks and a leading minus, and both
    // refuse a plus sign, a second point or a minus inside the number.
    for (Case c : {Case{u"", true, false}, Case{u"12.5", true, true}, Case{u"1.2.3", false, false},
                   Case{u"1-2", false, false}, Case{u"-.5", true, true}, Case{u"12.5 S34", true, false},
                   Case{u"12.5 毫米", false, true}, Case{u"12.5   ", true, true}, Case{u"x1", false, false},
                   Case{u"+1", false, false}}) {
        OpenQuir(QuirRecord());
        host.controls[kIdMarginTop].text = c.text;
        EXPECT_EQ(quir.CheckMarginText(host, kIdMarginTop), c.quirOk);
        OpenTpl(TplRecord());
        // Opening the older page has just overwritten this shared control, so the text is set
        // again.
        host.controls[kIdMarginTop].text = c.text;
        EXPECT_EQ(tpl.CheckMarginText(host, kIdMarginTop), c.tplOk);
    }
}

TEST_F(General, GetDataStopsAtTheFirstBadMargin)
{
    OpenQuir(QuirRecord());
    host.controls[kIdMarginTop].text = u"";
    host.controls[kIdMarginLeft].text = u"7";
    host.controls[kIdMarginRight].text = u"1..2";
    host.boxes.clear();
    TemplateGeneralOptions out;
    // 77 and 66 are markers that show which margins GetData reached. Bottom and left are stored
    // before the bad right margin stops it, and top comes after, so 66 survives. A result of 0
    // therefore leaves the record partly filled.
    out.PageMarginRight = 77;
    out.PageMarginTop = 66;
    EXPECT_EQ(quir.GetData(host, &out), 0);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.focus, kIdMarginRight);
    EXPECT_EQ(out.PageMarginBottom, 12.0f);
    EXPECT_EQ(out.PageMarginLeft, 7.0f);
    EXPECT_EQ(out.PageMarginRight, 77.0f);
    EXPECT_EQ(out.PageMarginTop, 66.0f);

    // An empty QUIR margin stores 0; the older page refuses it.
    host.controls[kIdMarginRight].text = u"2";
    ASSERT_EQ(quir.GetData(host, &out), 1);
    EXPECT_EQ(out.PageMarginTop, 0.0f);
    OpenTpl(TplRecord());
    host.controls[kIdMarginTop].text = u"";
    TplGeneralOptions t;
    EXPECT_EQ(tpl.GetData(host, &t), 0);
}

TEST_F(General, OlderPageListsAndEnterOnCheckBox)
{
    OpenTpl(TplRecord());
    tpl.SelectionChanged(host, kIdTplList2);
    EXPECT_TRUE(tpl.IsModified());
    // The second list marks the page as modified without telling the owner; only the change in the
    // first list posts a message.
    EXPECT_TRUE(posted.empty());
    tpl.SelectionChanged(host, kIdTplList1);
    EXPECT_EQ(posted, std::vector<int>{kMsgValueChanged});
}

TEST(FormatFloat, OnlyOneFloatConversionIsUsed)
{
    // 2.25 is exact in binary and lies halfway, so it rounds to the even digit and gives 2.2.
    EXPECT_EQ(FormatFloat(u"%.1f", 2.25), u"2.2");
    EXPECT_EQ(FormatFloat(u"%g mm", 2.5), u"2.5 mm");
    // "%%" prints a percent sign and takes no argument, so it does not count as a second
    // conversion.
    EXPECT_EQ(FormatFloat(u"%%%.0f", 3), u"%3");
    // A printf-style call with "%s", "%n" or a second conversion would read an argument that is
    // missing or of the wrong type. Such formats, those with no float conversion and the very wide
    // "%999f" all fall back to two decimals.
    for (const char16_t* bad : {u"%s", u"%n", u"%.1f%.1f", u"", u"%999f", u"%", u"%d"})
        EXPECT_EQ(FormatFloat(bad, 1.5), u"1.50");
    EXPECT_EQ(TextToInt(u" 42abc"), 42);
    // Out-of-range text stops at the smallest int. It is written as a subtraction because
    // 2147483648 does not fit into an int before the minus is applied.
    EXPECT_EQ(TextToInt(u"-99999999999"), -2147483647 - 1);
}
