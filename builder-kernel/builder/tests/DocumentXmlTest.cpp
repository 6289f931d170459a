// Document.xml: default unit, counters, page boxes, reading modes, the pages
// list and the page-by-page save of a document.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"

namespace {

// Each test works on a new file with a single document, whose parts therefore lie under "Doc_1".
class DocumentXml : public KernelTest
{
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        m_doc = NewFile()->AddDocument();
        ASSERT_NE(m_doc, nullptr);
    }
    // The book goes to the same path each time. A text that must be compared with a later save has
    // to be read before that save.
    int32_t Save(int32_t subset, int32_t version)
    {
        return m_file->Save(WidePath("book.quir").c_str(), subset, version, nullptr);
    }
    std::string DocumentPart() { return ReadBookItem(Path("book.quir"), "/Doc_1/Document.xml"); }

    IQOBDoc* m_doc = nullptr;
};

struct UnitCase {
    double unit;
    // A refused unit fails the whole save, so this is the result of Save and not of
    // SetDefaultUnit.
    int32_t code;
    const char* element;  // null: no "DefaultUnit"
};

class DefaultUnit : public DocumentXml, public testing::WithParamInterface<UnitCase>
{
};

TEST_P(DefaultUnit, IsWrittenOnlyWhenItDiffers)
{
    m_doc->SetDefaultUnit(GetParam().unit);
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_12), GetParam().code);
    if (GetParam().code != 0)
        return;
    std::string xml = DocumentPart();
    if (GetParam().element == nullptr)
        EXPECT_EQ(xml.find("DefaultUnit"), std::string::npos) << xml;
    else
        EXPECT_NE(xml.find(GetParam().element), std::string::npos) << xml;
}

// 0.1 is the value that needs no element, and 0.10005 is close enough to count as the same. A
// third is cut to five decimals. Zero and negative units are refused.
INSTANTIATE_TEST_SUITE_P(Units, DefaultUnit,
                         testing::Values(UnitCase{0.1, 0, nullptr}, UnitCase{0.10005, 0, nullptr},
                                         UnitCase{0.25, 0, "<DefaultUnit>0.25</DefaultUnit>"},
                                         UnitCase{10, 0, "<DefaultUnit>10</DefaultUnit>"},
                                         UnitCase{1.0 / 3.0, 0, "<DefaultUnit>0.33333</DefaultUnit>"},
                                         UnitCase{-1, 4311, nullptr}, UnitCase{0, 4311, nullptr}));

TEST_F(DocumentXml, DocumentWithoutPagesOrObjects)
{
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_11), 0);
    std::string xml = DocumentPart();
    EXPECT_NE(xml.find("<MaxUnitID>0</MaxUnitID>"), std::string::npos) << xml;
    // The list of pages is written even when it is empty, with a count of 0.
    EXPECT_NE(xml.find("<Pages><PageSet Count=\"0\"/></Pages>"), std::string::npos) << xml;
}

TEST_F(DocumentXml, PagesAreListedWithTheirIdsAndFolders)
{
    m_doc->AddPage();
    m_doc->AddPage();
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_11), 0);
    std::string xml = DocumentPart();
    // Pages draw their identifiers from the document's counter, so two pages take 1 and 2 and the
    // highest identifier is 2.
    EXPECT_NE(xml.find("<MaxUnitID>2</MaxUnitID>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<PageSet Count=\"2\"><Page ID=\"1\" BaseLoc=\"Page_1/Content.xml\"/>"
                       "<Page ID=\"2\" BaseLoc=\"Page_2/Content.xml\"/></PageSet>"),
              std::string::npos)
        << xml;
}

TEST_F(DocumentXml, BleedBoxOnlyWhenItSaysSomething)
{
    QOBPageBox box{0, 0, 210, 297};
    m_doc->SetPageBox(QOB_BOX_PHYSICAL, box);
    m_doc->SetPageBox(QOB_BOX_APPLICATION, box);
    m_doc->SetPageBox(QOB_BOX_CONTENT, QOBPageBox{10, 10, 190, 277});
    // This bleed box differs from the physical box by 0.00005 in one value, which counts as equal.
    // The expected text closes the page area right after the content box.
    m_doc->SetPageBox(QOB_BOX_BLEED, QOBPageBox{0, 0, 210.00005, 297});
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_12), 0);
    std::string xml = DocumentPart();
    EXPECT_NE(xml.find("<PageArea><PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>0 0 210 297</ApplicationBox>"
                       "<ContentBox>10 10 190 277</ContentBox></PageArea>"),
              std::string::npos)
        << xml;

    // Three units are added on each side: the origin moves to -3, and the size grows to 210 + 6 =
    // 216 and 297 + 6 = 303.
    m_doc->SetPageBox(QOB_BOX_BLEED, QOBPageBox{-3, -3, 216, 303});
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_12), 0);
    EXPECT_NE(DocumentPart().find("<BleedBox>-3 -3 216 303</BleedBox></PageArea>"), std::string::npos);
}

TEST_F(DocumentXml, ReadingModesNeedVersionTwelveAndAreLeftOutOfA)
{
    m_doc->SetDefaultReadingMode(1);
    m_doc->AddReadingMode(ReadingModeEntry{2, 0});
    // The version is checked before the subset has its say: 1.1 is refused although subset A would
    // not write the modes anyway.
    EXPECT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_11), 4312);
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_12), 0);
    EXPECT_EQ(DocumentPart().find("ReadingMode"), std::string::npos);

    m_doc->AddReadingMode(ReadingModeEntry{3, 0});
    EXPECT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_11), 4312);
}

TEST_F(DocumentXml, ProgressiveFlushWritesAndFreesPagesInSteps)
{
    for (int i = 0; i < 5; ++i)
        m_doc->AddPage();
    // -1 means that no progressive save is running. From BeginSave on the count starts at 0.
    EXPECT_EQ(m_doc->GetWrittenPageCount(), -1);
    EXPECT_EQ(m_doc->FlushPages(2), 1);  // not during a progressive save

    ASSERT_EQ(m_file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    EXPECT_EQ(m_doc->GetWrittenPageCount(), 0);
    // The argument is how many more pages to write, not a page number; -1 writes those that
    // remain.
    ASSERT_EQ(m_doc->FlushPages(2), 0);
    EXPECT_EQ(m_doc->GetWrittenPageCount(), 2);
    ASSERT_EQ(m_doc->FlushPages(-1), 0);
    EXPECT_EQ(m_doc->GetWrittenPageCount(), 5);
    ASSERT_EQ(m_doc->FlushPages(-1), 0);  // nothing left
    // Pages may still be added after the others have been flushed. This one is never flushed by
    // hand, so EndSave has to write it.
    IQOBPage* late = m_doc->AddPage();
    ASSERT_NE(late, nullptr);
    ASSERT_EQ(m_file->EndSave(), 0);
    EXPECT_EQ(m_doc->GetWrittenPageCount(), -1);

    std::string xml = DocumentPart();
    EXPECT_NE(xml.find("<PageSet Count=\"6\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Page ID=\"6\" BaseLoc=\"Page_6/Content.xml\"/>"), std::string::npos) << xml;
    // The sixth folder belongs to the late page; the first five were written by the flushes.
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(BookHasItem(Path("book.quir"), "/Doc_1/Page_" + std::to_string(i) + "/Content.xml")) << i;
}

TEST_F(DocumentXml, ProgressiveAndOneShotSavesWriteTheSameDocumentPart)
{
    for (int i = 0; i < 3; ++i)
        m_doc->AddPage();
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_12), 0);
    // Kept as a string now, because the progressive save below writes to the same path.
    std::string oneShot = DocumentPart();
    ASSERT_EQ(m_file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    // Without a single FlushPages, EndSave writes the pages itself.
    ASSERT_EQ(m_file->EndSave(), 0);
    EXPECT_EQ(DocumentPart(), oneShot);
}

TEST_F(DocumentXml, SubsetMNeedsAStructureRoot)
{
    m_doc->AddPage();
    EXPECT_EQ(Save(QOB_SUBSET_M, QOB_VERSION_12), 8);
    // The failed save must not leave a partial book behind.
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

TEST_F(DocumentXml, PublicResourcesAreLeftOutWhenEmpty)
{
    // Asking for the public resources gives an object even when nothing was added. That alone must
    // produce neither a reference in the document part nor an item in the book.
    ASSERT_NE(m_doc->GetPublicRes(), nullptr);
    ASSERT_EQ(Save(QOB_SUBSET_A, QOB_VERSION_12), 0);
    EXPECT_EQ(DocumentPart().find("PublicRes"), std::string::npos);
    EXPECT_FALSE(BookHasItem(Path("book.quir"), "/Doc_1/PublicRes.xml"));
}

}  // namespace
