/*
 * Checks how CDlgQUIRNormal turns a NormalOptions record into control states and back again, with
 * FakeHost standing in for the window. SetData, the file type and UpdateControls load the page;
 * clicks and selection changes then run its rules, and GetData writes the result. The file type
 * decides which versions are listed, and together with the version it decides which groups are
 * shown. Two callbacks record posted messages and layout changes. Page and host live for a whole
 * test, so reopening with another record also checks that nothing stale is left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeHost.h"
#include "NormalPage.h"

using namespace dravoui;

namespace {

struct Normal : ::testing::Test {
    void SetUp() override
    {
        UseNumberedStrings();
        // The list starts with two versions; the page itself adds QUIR 1.0 on top for file type 2
        // and takes it away again for the others.
        host.controls[kIdNVersion].items = {u"QUIR 1.1", u"QUIR 1.2"};
        // Three entries each make 0 to 2 the valid stored indexes for these lists.
        for (int id : {kIdNReadPhone, kIdNReadPad, kIdNReadPc, kIdNBlankPage, kIdNConversion})
            host.controls[id].items = {u"a", u"b", u"c"};
        page.SetNotify([this](int m) { posted.push_back(m); });
        page.SetLayoutHandler([this](NormalLayout l) { layouts.push_back(l); });
    }
    // The record and file type must both be in place before UpdateControls, because the version
    // list and the visible groups depend on them.
    void Open(const NormalOptions& r, int fileType)
    {
        page.SetData(r);
        page.m_nFileType = fileType;
        page.UpdateControls(host);
    }
    NormalOptions Saved()
    {
        NormalOptions out;
        EXPECT_EQ(page.GetData(host, &out), 1);
        return out;
    }
    // Flips the box before telling the page, as an automatic check box does, so Clicked sees the
    // new state.
    void Click(int id)
    {
        host.controls[id].checked = !host.controls[id].checked;
        page.Clicked(host, id);
    }
    void SelectVersion(int position)
    {
        host.controls[kIdNVersion].selection = position;
        page.SelectionChanged(host, kIdNVersion);
    }
    bool Checked(int id) { return host.controls[id].checked; }
    FakeHost host;
    CDlgQUIRNormal page;
    std::vector<int> posted;
    std::vector<NormalLayout> layouts;
};

}  // namespace

TEST_F(Normal, VersionsPerFileType)
{
    // The saved version is not the list position for types 1 and 3: position 0 is QUIR 1.1 and
    // saves 1, position 1 saves 2. With type 2 the extra 1.0 entry makes position and version
    // equal, and -1 stays -1 instead of becoming the highest. The closing type 1 case repeats an
    // earlier one to prove that the 1.0 entry is gone after type 2, so the order of cases matters.
    struct Case { int fileType; int version; int entries; int shown; int saved; };
    for (Case c : {Case{1, 0, 2, 0, 1}, Case{1, -1, 2, 1, 2}, Case{1, 2, 2, 1, 2}, Case{1, 1, 2, 0, 1},
                   // A version beyond the list shows and saves the highest.
                   Case{1, 7, 2, 1, 2}, Case{3, 3, 2, 1, 2},
                   Case{2, 0, 3, 0, 0}, Case{2, 2, 3, 2, 2}, Case{2, -1, 3, -1, -1}, Case{1, 1, 2, 0, 1}}) {
        NormalOptions r;
        r.QUIRVersion = c.version;
        Open(r, c.fileType);
        SCOPED_TRACE(testing::Message() << c.fileType << "/" << c.version);
        ASSERT_EQ(static_cast<int>(host.controls[kIdNVersion].items.size()), c.entries);
        EXPECT_EQ(host.controls[kIdNVersion].items[0], c.entries == 3 ? u"QUIR 1.0" : u"QUIR 1.1");
        EXPECT_EQ(host.controls[kIdNVersion].selection, c.shown);
        EXPECT_EQ(Saved().QUIRVersion, c.saved);
    }
}

TEST_F(Normal, QuirMKeepsItsSourceOptionsOn)
{
    NormalOptions r;
    // These two are loaded as 0 to show that saving with file type 3 forces them to 1 whatever the
    // record held.
    r.TXTSac = 0;
    r.EPUBSac = 0;
    Open(r, 3);
    for (int id : {kIdNPdfSac, kIdNPdfTypePage, kIdNWordSac, kIdNPdfPara}) {
        EXPECT_TRUE(Checked(id)) << id;
        EXPECT_FALSE(host.controls[id].enabled) << id;
    }
    NormalOptions out = Saved();
    EXPECT_EQ(out.PDFSac, 1);
    EXPECT_EQ(out.PDFTypePage, 1);
    EXPECT_EQ(out.WORDSac, 1);
    EXPECT_EQ(out.PDFPara, 1);
    EXPECT_EQ(out.TXTSac, 1);
    EXPECT_EQ(out.EPUBSac, 1);
}

TEST_F(Normal, QuirAHidesThePdfGroupAndStoresItsFlagsOff)
{
    NormalOptions r;
    r.QUIRVersion = 0;
    r.PDFSac = 1;
    r.WORDSac = 1;
    r.PDFTable = 1;
    Open(r, 2);
    EXPECT_FALSE(host.controls[kIdNPdfSac].shown);
    EXPECT_FALSE(host.controls[kIdNReadPad].shown);
    EXPECT_EQ(page.Layout(), NormalLayout::QuirA);
    NormalOptions out = Saved();
    // The flags are 0 or 1, so a zero sum means that each of the five is off.
    EXPECT_EQ(out.PDFSac + out.WORDSac + out.PDFTable + out.PDFPara + out.PDFTypePage, 0);
    // A version change brings the loaded values back.
    SelectVersion(1);
    // Position 1 is QUIR 1.1 here, as type 2 has 1.0 at position 0. The zeros saved before did not
    // overwrite the loaded record, which is why its flags can return.
    out = Saved();
    EXPECT_EQ(out.PDFSac, 1);
    EXPECT_EQ(out.WORDSac, 1);
    EXPECT_EQ(out.PDFTable, 1);
    EXPECT_EQ(out.PDFPara, 1) << "PDFTable needs PDFPara";
    EXPECT_TRUE(page.IsModified());

    // Switching kinds removes and restores the 1.0 entry.
    Open(r, 1);
    EXPECT_EQ(host.controls[kIdNVersion].items.size(), 2u);
    Open(r, 2);
    EXPECT_EQ(host.controls[kIdNVersion].items.size(), 3u);
}

// The clicks build on one another, so their order matters. Switching PdfPara off takes PdfTable
// with it, but the master switch stays on while PdfTypePage is still checked. Switching the master
// back on restores PdfPara and PdfTypePage, not PdfTable.
TEST_F(Normal, PdfSwitchAndSubOptions)
{
    NormalOptions r;
    r.PDFSac = 1;
    Open(r, 1);
    EXPECT_TRUE(Checked(kIdNPdfPara));
    EXPECT_TRUE(Checked(kIdNPdfTypePage));

    Click(kIdNPdfTable);
    EXPECT_TRUE(Checked(kIdNPdfPara));
    Click(kIdNPdfPara);  // off: its dependants go too
    EXPECT_FALSE(Checked(kIdNPdfTable));
    EXPECT_TRUE(Checked(kIdNPdfSac));
    Click(kIdNPdfTypePage);  // the last one: the master switch goes off
    EXPECT_FALSE(Checked(kIdNPdfSac));
    EXPECT_FALSE(host.controls[kIdNPdfPara].enabled);
    Click(kIdNPdfSac);
    EXPECT_TRUE(Checked(kIdNPdfPara));
    EXPECT_TRUE(Checked(kIdNPdfTypePage));
    EXPECT_FALSE(Checked(kIdNPdfTable));
    EXPECT_TRUE(host.controls[kIdNPdfVertical].enabled);
    // Four clicks give four messages; boxes changed as a consequence post none of their own.
    EXPECT_EQ(posted.size(), 4u);

    // Enter on a focused box toggles it and runs its rule.
    page.EnterOnCheckBox(host, kIdNPdfVertical);
    // EnterOnCheckBox flips the box itself, so the test must not do so first as Click does.
    EXPECT_TRUE(Checked(kIdNPdfVertical));
    EXPECT_EQ(posted.size(), 5u);

    NormalOptions off;
    Open(off, 1);
    EXPECT_FALSE(Checked(kIdNPdfSac));
    EXPECT_FALSE(host.controls[kIdNPdfPara].enabled);
}

TEST_F(Normal, ReadingModesOnlyAtVersion12)
{
    NormalOptions r;
    r.QUIRVersion = 2;
    r.ReadModePhone = 2;
    Open(r, 1);
    EXPECT_TRUE(host.controls[kIdNReadPhone].shown);
    EXPECT_EQ(page.Layout(), NormalLayout::Full);
    EXPECT_FALSE(host.controls[kIdNConversion].shown);
    SelectVersion(0);
    EXPECT_FALSE(host.controls[kIdNReadPhone].shown);
    EXPECT_EQ(page.Layout(), NormalLayout::WithoutReadModes);
    SelectVersion(1);
    EXPECT_TRUE(host.controls[kIdNReadPhone].shown);
    EXPECT_EQ(layouts.back(), NormalLayout::Full);
    // The phone mode survives being hidden at version 1.1 and shown again at 1.2.
    EXPECT_EQ(Saved().ReadModePhone, 2);

    // A stored index outside a list is saved as no selection.
    r.DeleteBlankPage = 9;
    // Index 9 lies beyond the three entries set up by the fixture.
    Open(r, 1);
    EXPECT_EQ(Saved().DeleteBlankPage, -1);
}
