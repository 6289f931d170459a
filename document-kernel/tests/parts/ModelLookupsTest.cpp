// The model's lookups into an opened book: destination pages of actions, a
// control's value bound to the form data and resources named by actions and
// control backgrounds.
#include <gtest/gtest.h>

#include <memory>

#include "model/QuirActions.h"
#include "model/QuirControls.h"
#include "model/QuirGraphics.h"
#include "model/QuirRecords.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/Resources.h"
#include "TestBooks.h"

namespace {

// Pages 1-3 carry IDs 21, 22 and 23; the public resources hold an image,
// a script and an audio unit.
BookItems LookupBook()
{
    // The page set's Count of 99 does not match its three Page elements. The expected results
    // follow the elements, so page 9 lies outside the table.
    return {{u"/__main.xml",
             R"(<__main Version="1.2" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
             R"(<DocBody><DocRoot>Doc_0/Document.xml</DocRoot><DocInfo><DocID>d0</DocID></DocInfo></DocBody></__main>)"},
            {u"/Doc_0/Document.xml",
             R"(<Document><CommonData><DefaultUnit>0.35278</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
             R"(<PageArea><PhysicalBox>0 0 200 300</PhysicalBox><ApplicationBox>1 2 199 298</ApplicationBox>)"
             R"(<ContentBox>10 10 190 290</ContentBox><BleedBox>0 0 200 300</BleedBox></PageArea>)"
             R"(<PublicRes>Res/PublicRes.xml</PublicRes></CommonData>)"
             R"(<Pages><PageSet Count="99" Template="[5 7]"><Page ID="21" BaseLoc="Page_1/Content.xml"/>)"
             R"(<Page ID="22" BaseLoc="Page_2/Content.xml"/><Page ID="23" BaseLoc="Page_3/Content.xml"/></PageSet></Pages>)"
             R"(</Document>)"},
            {u"/Doc_0/Res/PublicRes.xml",
             R"(<Res BaseLoc="Media"><Images><Image ID="30" Width="2" Height="1"><Data><ImageFile>two.bmp</ImageFile></Data></Image></Images>)"
             R"(<Scripts><Script ID="40" LanguageType="JavaScript"><Code>x = 1</Code></Script></Scripts>)"
             R"(<Media><Audio ID="50" Type="WAV" IconType="Speaker"><File>a.wav</File></Audio></Media></Res>)"}};
}

// Opens the book anew for each test and keeps the document and its file context, which is how the
// model objects under test reach the book.
class ModelLookupsTest : public TestBookFolder {
protected:
    void SetUp() override
    {
        TestBookFolder::SetUp();
        ASSERT_EQ(m_file.Open(MakeBook(LookupBook()).c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(m_file.GetDocument(&document, 0, nullptr), 0);
        m_document = static_cast<CQuirDocument*>(document);
        m_context = m_document->GetFileContext();
        ASSERT_NE(m_context, nullptr);
        // The model objects are given only the context, so it has to lead back to the document
        // whose page table they need.
        ASSERT_EQ(m_context->GetDocument(), m_document);
    }
    void TearDown() override
    {
        // The file is closed before the base class tears down its folder, the reverse of the order
        // in SetUp.
        m_file.Close();
        TestBookFolder::TearDown();
    }

    CQuirFile m_file{u"/nonexistent", nullptr};
    CQuirDocument* m_document = nullptr;
    CQuirFileContext* m_context = nullptr;
};

TEST_F(ModelLookupsTest, DestinationsTranslatePageNumbersAndIDs)
{
    struct Case {
        int32_t pageNum, pageID, wantID, wantNum;
    };
    // A stored value is answered as it is; the other comes from the page
    // table, 0 outside it.
    const Case cases[] = {{2, 0, 22, 2}, {0, 23, 23, 3}, {3, 0, 23, 3}, {9, 0, 0, 9}, {0, 77, 77, 0}, {0, 0, 0, 0}};
    // {2, 0} finds ID 22 and {0, 23} finds page 3. {9, 0} keeps its number 9 but gets ID 0, and
    // {0, 77} keeps its ID 77 but gets number 0, so an unknown value is passed on and not cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pageNum << "/" << c.pageID);
        CQuirGotoAction go;
        go.SetFileContext(m_context);
        go.Dest.PageNum = c.pageNum;
        go.Dest.PageID = c.pageID;
        EXPECT_EQ(go.GetPageID(), c.wantID);
        EXPECT_EQ(go.GetPageNum(), c.wantNum);
    }
    // Without a file context nothing is looked up.
    CQuirGotoAction loose;
    loose.Dest.PageNum = 2;
    EXPECT_EQ(loose.GetPageID(), 0);
}

TEST_F(ModelLookupsTest, ControlValuesGoThroughTheFormData)
{
    CQuirCheckBox box;
    box.SetFileContext(m_context);
    box.Binding = u"agree";
    CWideString value;
    // A binding alone is not enough: the call reports failure with a nonzero result until the
    // context has form data.
    EXPECT_NE(box.GetBoundValue(value), 0);  // no form data yet

    CQuirKind29 data;
    ASSERT_EQ(data.SetValue(u"agree", u"yes"), 0);
    // The context is handed the address of a local object, so it is set back to null at the end of
    // the test, before `data` goes away.
    m_context->SetFormData(&data);
    ASSERT_EQ(box.GetBoundValue(value), 0);
    EXPECT_EQ(value, CWideString(u"yes"));
    EXPECT_EQ(box.SetBoundValue(u"no"), 0);
    // Read from the form data itself and not through the box, which proves that SetBoundValue
    // wrote to the shared data.
    ASSERT_EQ(data.GetValue(u"agree", value), 0);
    EXPECT_EQ(value, CWideString(u"no"));

    CQuirCheckBox unbound;
    unbound.SetFileContext(m_context);
    // Form data is present here, so the failure comes from the empty binding alone.
    EXPECT_NE(unbound.GetBoundValue(value), 0);
    m_context->SetFormData(nullptr);
}

TEST_F(ModelLookupsTest, ActionsAndBackgroundsResolveDocumentResources)
{
    // The page container below is built with this one as its parent and no resources of its own,
    // so what resolves through it comes from the document.
    CQuirResourceContainer* document = m_document->GetResourceContainer();
    ASSERT_NE(document, nullptr);
    // A page's container asks the document's.
    CQuirResourceContainer page(nullptr, u"/Doc_0/Page_1/", document);

    CQuirSoundAction sound;
    sound.Sound = 50;
    EXPECT_EQ(sound.ResolveResources(&page), 0);
    ASSERT_NE(sound.GetSound(), nullptr);
    // Both sides are cast to IQuirAudio before they are compared, so that the two pointers refer
    // to the same base of the object; the action must hold the document's own audio unit and no
    // copy.
    EXPECT_EQ(static_cast<IQuirAudio*>(sound.GetSound()), static_cast<IQuirAudio*>(dynamic_cast<CQuirAudio*>(
                                                              LookupResource(document, QUIR_RES_AUDIO, 50))));

    CQuirRunScriptAction script;
    script.Script = 40;
    EXPECT_EQ(script.ResolveResources(&page), 0);
    EXPECT_NE(script.GetScript(), nullptr);

    // Unknown IDs and IDs of another kind do not resolve.
    CQuirSoundAction wrongKind;
    // ID 40 exists but is the script, so finding the ID is not enough; GetSound stays null after
    // the failure.
    wrongKind.Sound = 40;
    EXPECT_NE(wrongKind.ResolveResources(&page), 0);
    EXPECT_EQ(wrongKind.GetSound(), nullptr);
    CQuirRunScriptAction missing;
    missing.Script = 99;
    EXPECT_NE(missing.ResolveResources(&page), 0);
    EXPECT_EQ(missing.GetScript(), nullptr);

    CQuirCheckBox box;
    box.Background = std::make_unique<CQuirBackground>();
    box.Background->Image = 30;
    EXPECT_EQ(box.ResolveFormAppearance(&page), 0);
    // The same box is resolved a second time with an ID that does not exist, so an earlier success
    // must not hide the failure.
    box.Background->Image = 31;
    EXPECT_NE(box.ResolveFormAppearance(&page), 0);
}

}  // namespace
