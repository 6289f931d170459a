/*
 * Drives two image option pages through a fake host, without a real window. Each fixture fills the
 * lists as a dialog template would, hands the page a record and lets it fill the controls. The
 * tests then act as the user by changing a control and calling the matching page handler. Results
 * are read from the controls and message boxes of the host, from the record that GetData writes
 * and from the notifications collected in posted.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeHost.h"
#include "ImagePages.h"

using namespace dravoui;

namespace {

struct QuirImage : ::testing::Test {
    void SetUp() override
    {
        UseNumberedStrings();
        // The dialog template supplies two entries for the colour and grey
        // type lists and three for the mono list.
        for (int id : {kIdQColorType, kIdQGrayType})
            host.controls[id].items = {S(kStrNoCompression), u"jpeg"};
        // The entry without compression comes last here but first in the two lists above, so its
        // index differs from list to list.
        host.controls[kIdQMonoType].items = {u"g4", u"jbig", S(kStrNoCompression)};
        // The callback keeps a pointer to the fixture, which stays valid because page is a member
        // of the same fixture.
        page.SetNotify([this](int m) { posted.push_back(m); });
    }
    void Open(const QuirImageOptions& r, int fileType)
    {
        // The record and the file type go in first, since UpdateControls is given neither and has
        // to take them from the page.
        page.SetData(r);
        page.SetFileType(fileType);
        page.UpdateControls(host);
    }
    FakeHost host;
    CDlgQUIRImg page;
    std::vector<int> posted;
};

// The three resolutions differ from each other, and so do the three types, so a value read from or
// written to the wrong field shows up in a test.
QuirImageOptions QuirRecord()
{
    QuirImageOptions r;
    r.ColorImageResolution = 300;
    r.GrayImageResolution = 200;
    r.MonoImageResolution = 600;
    r.ColorImageType = 3;
    r.GrayImageType = 4;
    r.MonoImageType = 1;
    r.NoReCompressLossyImage = 1;
    return r;
}

}  // namespace

TEST_F(QuirImage, TypeListsFollowTheFileType)
{
    // Switching between kinds never grows or empties the lists.
    for (int round = 0; round < 3; ++round) {
        Open(QuirRecord(), 2);
        EXPECT_EQ(host.controls[kIdQColorType].items.size(), 2u);
        EXPECT_EQ(host.controls[kIdQColorType].selection, 0);
        EXPECT_EQ(host.controls[kIdQGrayType].selection, 1);
        EXPECT_TRUE(host.controls[kIdQUnchanged].enabled);
        Open(QuirRecord(), 1);
        // Type 3 was at index 0 with file type 2. Now three entries stand before it, so the same
        // record selects index 3. The size is asserted because the next lines index into the list.
        ASSERT_EQ(host.controls[kIdQColorType].items.size(), 5u);
        EXPECT_EQ(host.controls[kIdQColorType].items[0], S(kStrImageType3));
        EXPECT_EQ(host.controls[kIdQColorType].items[2], S(kStrImageType1));
        EXPECT_EQ(host.controls[kIdQColorType].selection, 3);
        EXPECT_FALSE(host.controls[kIdQUnchanged].enabled);
    }
    // The first template entry stores type 3 in both kinds.
    for (int fileType : {2, 3}) {
        Open(QuirRecord(), fileType);
        QuirImageOptions out;
        page.GetData(host, &out);
        EXPECT_EQ(out.ColorImageType, 3) << fileType;
        EXPECT_EQ(out.GrayImageType, 4) << fileType;
        // QuirRecord sets no compression, so these values come from the selected entries: colour
        // stands on the no compression string and gives 0, grey stands on jpeg and gives 1.
        EXPECT_EQ(out.ColorImageCompression, 0) << "entry of string 37";
        EXPECT_EQ(out.GrayImageCompression, 1);
        EXPECT_EQ(out.MonoImageType, 1);
        EXPECT_EQ(out.MonoImageCompression, 1);
        EXPECT_EQ(out.NoReCompressLossyImage, 1);
        EXPECT_EQ(out.ColorImageResolution, 300);
    }
}

TEST_F(QuirImage, ATypeWithoutAnEntryIsKept)
{
    QuirImageOptions r = QuirRecord();
    r.ColorImageType = 1;  // no entry on a QUIR_A template
    Open(r, 2);
    // With nothing selected there is no entry to derive a type from, so GetData gives back the 1
    // that came in with the record.
    EXPECT_EQ(host.controls[kIdQColorType].selection, -1);
    QuirImageOptions out;
    page.GetData(host, &out);
    EXPECT_EQ(out.ColorImageType, 1);
}

TEST_F(QuirImage, ResolutionRange)
{
    struct Case { const char16_t* text; bool refused; };
    // Both ends belong to the range: 72 and 1200 pass, 71 and 1201 are refused, and so is an empty
    // text. A refusal shows one box and puts back 200, the grey resolution of QuirRecord.
    for (Case c : {Case{u"72", false}, Case{u"1200", false}, Case{u"1201", true}, Case{u"71", true},
                   Case{u"", true}}) {
        Open(QuirRecord(), 1);
        // The host lives through all rounds, so a box from the previous case would otherwise be
        // counted in this one.
        host.boxes.clear();
        host.controls[kIdQGrayResolution].text = c.text;
        page.FocusLost(host, kIdQGrayResolution);
        EXPECT_EQ(host.boxes.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(host.controls[kIdQGrayResolution].text, u"200");
        }
    }
}

TEST_F(QuirImage, ChangesAreReported)
{
    Open(QuirRecord(), 1);
    // These two events carry what the record already holds, 300 and the index of type 3, so they
    // must not mark the page as modified.
    host.controls[kIdQColorResolution].text = u"300";
    page.TextChanged(host, kIdQColorResolution);
    host.controls[kIdQColorType].selection = 3;
    page.SelectionChanged(host, kIdQColorType);
    EXPECT_FALSE(page.IsModified());
    host.controls[kIdQMonoType].selection = 2;
    page.SelectionChanged(host, kIdQMonoType);
    EXPECT_TRUE(page.IsModified());
    page.ResetModified();
    // Enter toggles the box, which QuirRecord had set, so it ends up cleared. The reset just
    // before makes the next IsModified check depend on this step alone.
    page.EnterOnCheckBox(host, kIdQNoRecompress);
    EXPECT_FALSE(host.controls[kIdQNoRecompress].checked);
    EXPECT_TRUE(page.IsModified());
    // Four events give two messages: the two that changed nothing add none.
    EXPECT_EQ(posted, (std::vector<int>{kMsgValueChanged, kMsgValueChanged}));
}

namespace {

struct TplImage : ::testing::Test {
    void SetUp() override
    {
        UseNumberedStrings();
        for (int id : {kIdColorMethod, kIdGrayMethod, kIdMonoMethod}) {
            for (int i = 0; i < 10; ++i)
                host.controls[id].items.push_back(u"m" + std::u16string(1, char16_t(u'0' + i)));
            // Index and method number agree in these lists, so method 2 in a record selects the
            // entry without compression.
            host.controls[id].items[2] = S(kStrNoCompression);
        }
        page.SetNotify([this](int m) { posted.push_back(m); });
    }
    void Open(const TplImageOptions& r)
    {
        // Init fills the controls from the record, so the record has to be set before it.
        page.SetData(r);
        page.Init(host);
    }
    FakeHost host;
    CDlgImg page;
    std::vector<int> posted;
};

TplImageOptions TplRecord()
{
    TplImageOptions r;
    r.ColorImageResolution = 300;
    r.ColorImageCompressionMathod = 8;
    r.ColorImageCompression = 1;
    r.DjVuColorPara0 = 27;
    r.DjVuColorPara1 = 32;
    r.DjVuColorPara2 = 36;
    r.GrayImageResolution = 150;
    r.GrayImageCompressionMathod = 2;
    r.MonoImageResolution = 600;
    r.MonoImageCompressionMathod = 5;
    r.MonoImageCompression = 1;
    r.DjVuMonoPara = 30;
    r.IndexImage = 1;
    r.NoReCompressLossyImage = 1;
    CopyText(r.CoverScanPath, u"/scans/a;/scans/b");
    return r;
}

}  // namespace

TEST_F(TplImage, QualitiesFromTheTemplateAndBack)
{
    Open(TplRecord());
    // The parameters 27, 32 and 36 are quality 12 plus 15, 20 and 24. The mono quality below is
    // 100 minus the stored 30, which gives 70.
    EXPECT_EQ(host.controls[kIdColorQuality].text, u"12");
    EXPECT_TRUE(host.controls[kIdColorQuality].shown);
    EXPECT_FALSE(host.controls[kIdGrayQuality].shown);
    EXPECT_EQ(host.controls[kIdMonoQuality].text, u"70");
    EXPECT_FALSE(host.controls[kIdImagePath].shown);
    EXPECT_FALSE(host.controls[kIdIndexImage].shown) << "colour method 8";
    EXPECT_EQ(host.controls[kIdCoverPath].text, u"/scans/a;/scans/b");

    TplImageOptions out;
    page.GetData(host, &out);
    EXPECT_EQ(out.DjVuColorPara0, 27);
    EXPECT_EQ(out.DjVuColorPara1, 32);
    EXPECT_EQ(out.DjVuColorPara2, 36);
    EXPECT_EQ(out.DjVuMonoPara, 30);
    // TplRecord uses grey method 2 and sets no grey parameters, yet they are written from the
    // default: 10 + 20 = 30.
    EXPECT_EQ(out.DjVuGrayPara1, 30);  // default quality 10
    EXPECT_EQ(out.GrayImageCompression, 0);  // the entry of string 37
    // The check box is hidden for colour method 8, but the 1 from the record is still written
    // back.
    EXPECT_EQ(out.IndexImage, 1);
    EXPECT_EQ(out.NoReCompressLossyImage, 1);
    EXPECT_EQ(FieldText(out.CoverScanPath), u"/scans/a;/scans/b");
    EXPECT_FALSE(page.IsModified());

    // Another mono method stores 100 - 99; method 6 stores no compression.
    TplImageOptions r = TplRecord();
    // The record still holds a mono parameter of 30. Method 6 does not keep it, unlike method 5
    // above.
    r.MonoImageCompressionMathod = 6;
    Open(r);
    page.GetData(host, &out);
    EXPECT_EQ(out.DjVuMonoPara, 1);
    EXPECT_EQ(out.MonoImageCompression, 0);
}

TEST_F(TplImage, MethodChoiceShowsGroupsAndIndexImage)
{
    TplImageOptions r = TplRecord();
    r.ColorImageCompressionMathod = 3;
    r.IndexImage = 0;
    Open(r);
    // Method 1 leaves the index image box checked although the record holds 0. Method 2 then hides
    // and clears it, so 0 is what gets stored.
    host.controls[kIdColorMethod].selection = 1;
    page.SelectionChanged(host, kIdColorMethod);
    EXPECT_TRUE(host.controls[kIdIndexImage].shown);
    EXPECT_TRUE(host.controls[kIdIndexImage].checked);
    host.controls[kIdColorMethod].selection = 2;
    page.SelectionChanged(host, kIdColorMethod);
    EXPECT_FALSE(host.controls[kIdIndexImage].shown);
    EXPECT_FALSE(host.controls[kIdIndexImage].checked);
    TplImageOptions out;
    page.GetData(host, &out);
    EXPECT_EQ(out.IndexImage, 0);

    // Choosing DjVu shows the group with the default quality.
    host.controls[kIdGrayMethod].selection = 8;
    page.SelectionChanged(host, kIdGrayMethod);
    EXPECT_TRUE(host.controls[kIdGrayQuality].shown);
    EXPECT_EQ(host.controls[kIdGrayQuality].text, u"10");
    host.controls[kIdGrayQuality].text = u"24";
    page.GetData(host, &out);
    // The offsets are the same as for colour: 24 + 15 = 39 and 24 + 24 = 48.
    EXPECT_EQ(out.DjVuGrayPara0, 39);
    EXPECT_EQ(out.DjVuGrayPara2, 48);
    // A quality far out of range never overflows the stored parameters.
    host.controls[kIdGrayQuality].text = u"99999999999";
    // FocusLost has not run, so the edit still holds the oversized text when GetData reads it. The
    // stored 44 is 24 + 20, and 24 is the highest quality the edit accepts.
    page.GetData(host, &out);
    EXPECT_EQ(out.DjVuGrayPara1, 44);
    // One message for each of the three method choices; writing an edit's text directly and
    // calling GetData post nothing.
    EXPECT_EQ(posted.size(), 3u);
}

TEST_F(TplImage, RangesOnLeavingTheEdits)
{
    struct Case { int id; const char16_t* text; bool refused; const char16_t* restored; };
    // The cases sit on the limits: colour quality accepts 24 but not 25 or 0, while mono quality
    // does accept 0 and refuses 101. The last column is the value from TplRecord that a refusal
    // puts back.
    for (Case c : {Case{kIdColorResolution, u"600", false, u""}, Case{kIdColorResolution, u"601", true, u"300"},
                   Case{kIdMonoResolution, u"71", true, u"600"}, Case{kIdColorQuality, u"24", false, u""},
                   Case{kIdColorQuality, u"25", true, u"12"}, Case{kIdColorQuality, u"0", true, u"12"},
                   Case{kIdMonoQuality, u"0", false, u""}, Case{kIdMonoQuality, u"101", true, u"70"}}) {
        Open(TplRecord());
        host.boxes.clear();
        host.controls[c.id].text = c.text;
        page.FocusLost(host, c.id);
        EXPECT_EQ(host.boxes.size(), c.refused ? 1u : 0u) << c.id;
        if (c.refused) {
            EXPECT_EQ(host.controls[c.id].text, c.restored);
            // After a refusal the focus is returned to the edit, so the user can correct the value
            // there.
            EXPECT_EQ(host.focus, c.id);
        }
    }
}

TEST_F(TplImage, ScanPathsAreCutAtAFolder)
{
    Open(TplRecord());
    std::u16string text;
    // Each folder takes 14 characters with its semicolon, so the loop stops at 22 folders, or 308
    // characters. Cutting back to a whole folder loses fewer than 15 characters, which is the
    // margin checked below.
    while (text.size() < 300)
        text += u"/scan/folder" + std::u16string(1, char16_t(u'a' + text.size() % 26)) + u";";
    host.controls[kIdCoverPath].text = text;
    page.TextChanged(host, kIdCoverPath);
    const std::u16string& cut = host.controls[kIdCoverPath].text;
    EXPECT_LE(cut.size(), kScanPathKeep);
    EXPECT_GT(cut.size(), kScanPathKeep - 15);
    EXPECT_EQ(cut.back(), u';');
    EXPECT_EQ(text.compare(0, cut.size(), cut), 0);
    EXPECT_TRUE(page.IsModified());
    // The only semicolon comes after 300 characters, beyond the limit, so no whole folder fits and
    // nothing is kept.
    EXPECT_EQ(CutPathList(std::u16string(300, u'x') + u";", kScanPathKeep), u"");

    // Browsing adds a folder while the list fits, else takes the folder alone.
    host.controls[kIdCoverPath].text = u"/a";
    page.FolderChosen(host, kIdCoverBrowse, u"/b");
    EXPECT_EQ(host.controls[kIdCoverPath].text, u"/a;/b");
    // 250 characters, a semicolon and the 9 of the new folder would make 260, which is too long,
    // so the new folder replaces the list.
    host.controls[kIdCoverPath].text = std::u16string(250, u'y');
    page.FolderChosen(host, kIdCoverBrowse, u"/folder/c");
    EXPECT_EQ(host.controls[kIdCoverPath].text, u"/folder/c");
    // A folder of 256 characters does not fit even alone, so the edit keeps its previous text.
    page.FolderChosen(host, kIdCoverBrowse, std::u16string(256, u'z'));
    EXPECT_EQ(host.controls[kIdCoverPath].text, u"/folder/c");
}
