// Page parts, template pages and page sections. Parts of subset Full come
// back through the SXC decoder, which writes every element with an end tag.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"

namespace {

// Each test starts with one document holding one page, and every save goes to the same path. Read
// parts back only after a Save that returned 0, as a refused save gives no new part to check.
class Pages : public KernelTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that NewFile runs on a prepared fixture.
        KernelTest::SetUp();
        m_doc = NewFile()->AddDocument();
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_doc and
        // m_page without null checks.
        ASSERT_NE(m_doc, nullptr);
        m_page = m_doc->AddPage();
        ASSERT_NE(m_page, nullptr);
    }
    // Returns the kernel's code unchanged: 0 for success, otherwise the number a test compares
    // exactly. A rule broken by a setter call shows up here, not at the setter.
    int32_t Save(int32_t version, int32_t subset = QOB_SUBSET_A)
    {
        return m_file->Save(WidePath("book.quir").c_str(), subset, version, nullptr);
    }
    std::string Item(const std::string& item) { return ReadBookItem(Path("book.quir"), item); }
    std::string PagePart() { return Item("/Doc_1/Page_1/Content.xml"); }
    std::string DocumentPart() { return Item("/Doc_1/Document.xml"); }

    IQOBDoc* m_doc = nullptr;
    IQOBPage* m_page = nullptr;
};

// The three flags choose which boxes are set before saving; code is what Save must then return.
struct BoxCase {
    bool physical;
    bool application;
    bool content;
    int32_t version;
    int32_t code;
};

class PageBoxes : public Pages, public testing::WithParamInterface<BoxCase>
{
};

// Versions 10 and 11 take physical, application and content together or not at all. Version 12
// lets content be absent, but still wants the other two as a pair.
TEST_P(PageBoxes, AllOrNoneExceptContentInVersionTwelve)
{
    const BoxCase& c = GetParam();
    if (c.physical)
        m_page->SetPageBox(QOB_BOX_PHYSICAL, QOBPageBox{0, 0, 100, 200});
    if (c.application)
        m_page->SetPageBox(QOB_BOX_APPLICATION, QOBPageBox{0, 0, 100, 200});
    if (c.content)
        m_page->SetPageBox(QOB_BOX_CONTENT, QOBPageBox{5, 5, 90, 190});
    // A mismatch ends the test here, so the page part is not read after an unexpected failure.
    ASSERT_EQ(Save(c.version), c.code);
    if (c.code != 0)
        return;
    // Every case with code 0 sets both the physical and application box, so this check needs no
    // condition. Any new successful case must do the same.
    std::string page = PagePart();
    EXPECT_NE(page.find("<Area><PhysicalBox>0 0 100 200</PhysicalBox><ApplicationBox>0 0 100 200</ApplicationBox>"),
              std::string::npos)
        << page;
    // Works in both directions: the content box must appear if it was set and must be missing if
    // it was not.
    EXPECT_EQ(page.find("<ContentBox>") != std::string::npos, c.content);
}

INSTANTIATE_TEST_SUITE_P(Boxes, PageBoxes,
                         testing::Values(BoxCase{true, true, false, QOB_VERSION_12, 0},
                                         BoxCase{true, true, false, QOB_VERSION_11, 4315},
                                         BoxCase{true, true, false, QOB_VERSION_10, 4315},
                                         BoxCase{true, true, true, QOB_VERSION_10, 0},
                                         BoxCase{true, false, true, QOB_VERSION_12, 4315},
                                         BoxCase{false, true, false, QOB_VERSION_12, 4315}));

TEST_F(Pages, NoBoxesNoAreaAndABleedBoxAloneIsIgnored)
{
    m_page->SetPageBox(QOB_BOX_BLEED, QOBPageBox{0, 0, 1, 1});
    // 7 is not a known box type; the call must leave no trace, neither an error at save nor an
    // Area element.
    m_page->SetPageBox(7, QOBPageBox{0, 0, 1, 1});
    ASSERT_EQ(Save(QOB_VERSION_10), 0);
    EXPECT_EQ(PagePart().find("Area"), std::string::npos);

    // The bleed box from above is still stored. It was left out only for want of the required
    // boxes, and appears last in the Area once they exist.
    m_page->SetPageBox(QOB_BOX_PHYSICAL, QOBPageBox{0, 0, 10, 10});
    m_page->SetPageBox(QOB_BOX_APPLICATION, QOBPageBox{0, 0, 10, 10});
    ASSERT_EQ(Save(QOB_VERSION_12), 0);
    EXPECT_NE(PagePart().find("<BleedBox>0 0 1 1</BleedBox></Area>"), std::string::npos) << PagePart();
}

// Version 10 accepts no template on a page, version 11 one, and version 12 several, which are
// written as a bracketed list.
TEST_F(Pages, TemplatesByVersion)
{
    IQOBTemplatePage* first = m_doc->AddTemplatePage();   // ID 2
    IQOBTemplatePage* second = m_doc->AddTemplatePage();  // ID 3
    ASSERT_NE(first->CreatePage(), nullptr);
    ASSERT_NE(second->CreatePage(), nullptr);
    // A template page holds a single page, so a second request gives null.
    EXPECT_EQ(first->CreatePage(), nullptr);

    // The repeated and the null template must both be dropped: version 11 refuses two templates,
    // yet the save below succeeds and writes just 2.
    m_page->AddTemplate(first);
    m_page->AddTemplate(first);
    m_page->AddTemplate(nullptr);
    EXPECT_EQ(Save(QOB_VERSION_10), 4316);
    ASSERT_EQ(Save(QOB_VERSION_11), 0);
    EXPECT_NE(PagePart().find("<Page Template=\"2\""), std::string::npos) << PagePart();

    m_page->AddTemplate(second);
    EXPECT_EQ(Save(QOB_VERSION_11), 4316);
    ASSERT_EQ(Save(QOB_VERSION_12), 0);
    EXPECT_NE(PagePart().find("<Page Template=\"[2 3]\""), std::string::npos) << PagePart();

    // SetTemplate replaces the whole list of 2 and 3 instead of adding to it, which is why version
    // 11 accepts the page again.
    m_page->SetTemplate(second);
    ASSERT_EQ(Save(QOB_VERSION_11), 0);
    EXPECT_NE(PagePart().find("<Page Template=\"3\""), std::string::npos);
}

TEST_F(Pages, TemplatePagePartAndItsElement)
{
    IQOBTemplatePage* templatePage = m_doc->AddTemplatePage();  // ID 2
    templatePage->SetName(u"Background");
    IQOBPage* page = templatePage->CreatePage();
    page->SetPageBox(QOB_BOX_PHYSICAL, QOBPageBox{0, 0, 50, 60});
    page->SetPageBox(QOB_BOX_APPLICATION, QOBPageBox{0, 0, 50, 60});
    page->AddPageRes();
    ASSERT_EQ(Save(QOB_VERSION_12), 0);
    // The closing slash straight after BaseLoc also proves that no ZOrderType is written until one
    // is set. The 2 in the folder and file name matches the ID, though this is the first template.
    EXPECT_NE(DocumentPart().find("<TemplatePage ID=\"2\" Name=\"Background\" "
                                  "BaseLoc=\"Template_2/TemplatePage_2.xml\"/>"),
              std::string::npos)
        << DocumentPart();
    std::string part = Item("/Doc_1/Template_2/TemplatePage_2.xml");
    EXPECT_NE(part.find("<Page><Area><PhysicalBox>0 0 50 60</PhysicalBox>"), std::string::npos) << part;
    EXPECT_NE(part.find("<PageRes>PageRes_1.xml</PageRes>"), std::string::npos);
    // PageRes names a file relative to the template's own folder, and its numbering starts at 1
    // there.
    EXPECT_TRUE(BookHasItem(Path("book.quir"), "/Doc_1/Template_2/PageRes_1.xml"));

    templatePage->SetZOrderType(0);
    ASSERT_EQ(Save(QOB_VERSION_12), 0);
    EXPECT_NE(DocumentPart().find("ZOrderType=\"Foreground\""), std::string::npos);
    // The setter takes the out-of-range value without complaint; the error comes at the next save.
    templatePage->SetZOrderType(2);
    EXPECT_EQ(Save(QOB_VERSION_12), 4342);
}

// An empty template blocks the save even though no page refers to it.
TEST_F(Pages, TemplateWithoutPage)
{
    m_doc->AddTemplatePage();
    EXPECT_EQ(Save(QOB_VERSION_11), 4341);
}

TEST_F(Pages, PageResourcesAreTheirOwnParts)
{
    m_page->AddPageRes();
    m_page->AddPageRes();
    ASSERT_EQ(Save(QOB_VERSION_11), 0);
    // Resources keep the order they were added in, and Page directly followed by PageRes shows
    // that no Area was written.
    EXPECT_NE(PagePart().find("<Page><PageRes>PageRes_1.xml</PageRes><PageRes>PageRes_2.xml</PageRes></Page>"),
              std::string::npos)
        << PagePart();
    EXPECT_NE(Item("/Doc_1/Page_1/PageRes_2.xml").find("<Res BaseLoc=\"Res\"/>"), std::string::npos);
}

// The section values are title, first and last page in sequence, starting number, number style,
// prefix and suffix. The field expected is looked at only when code is 0.
struct SectionCase {
    PageSectionInfo section;
    int32_t subset;
    int32_t version;
    int32_t code;
    const char* expected;  // what the page sections hold; null: nothing written
};

class PageSections : public Pages, public testing::WithParamInterface<SectionCase>
{
};

TEST_P(PageSections, CheckedByVersionAndSubset)
{
    const SectionCase& c = GetParam();
    m_doc->CreatePageSections()->AddPageSection(c.section);
    ASSERT_EQ(Save(c.version, c.subset), c.code);
    if (c.code != 0)
        return;
    std::string xml = DocumentPart();
    if (c.expected == nullptr)
        EXPECT_EQ(xml.find("PageSection"), std::string::npos) << xml;
    else
        EXPECT_NE(xml.find(c.expected), std::string::npos) << xml;
}

// Allowed styles depend on the version: 1 passes in version 11 but gives 4327 in version 12, while
// 4 and 5 pass in version 12. Style 0 writes no NumberStyle. An empty title or a zero start gives
// 4326, and version 10 refuses sections with 4314. The last row has an empty title yet saves,
// because subset A leaves sections out.
INSTANTIATE_TEST_SUITE_P(
    Sections, PageSections,
    testing::Values(
        SectionCase{{u"Intro", 1, 3, 1, 0, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_11, 0,
                    "<Pages><PageSections><PageSection Title=\"Intro\" PageSeqBegin=\"1\" PageSeqEnd=\"3\"></PageSection>"
                    "</PageSections><PageSet"},
        SectionCase{{u"Body", 4, 9, 7, 5, u"p-", u"-s"}, QOB_SUBSET_FULL, QOB_VERSION_12, 0,
                    "<PageSection Title=\"Body\" PageSeqBegin=\"4\" PageSeqEnd=\"9\" PageNumBegin=\"7\" "
                    "NumberStyle=\"UppercaseRomanNumeral\" Prefix=\"p-\" Suffix=\"-s\">"},
        SectionCase{{u"x", 1, 1, 1, 1, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_11, 0,
                    "NumberStyle=\"SimpleChineseNumeral\""},
        SectionCase{{u"x", 1, 1, 1, 4, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_12, 0,
                    "NumberStyle=\"LowercaseChineseNumeral\""},
        SectionCase{{u"x", 1, 1, 1, 3, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_11, 4327, nullptr},
        SectionCase{{u"x", 1, 1, 1, 1, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_12, 4327, nullptr},
        SectionCase{{u"x", 1, 1, 1, 9, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_12, 4327, nullptr},
        SectionCase{{u"", 1, 1, 1, 0, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_12, 4326, nullptr},
        SectionCase{{u"x", 0, 1, 1, 0, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_12, 4326, nullptr},
        SectionCase{{u"x", 1, 1, 0, 0, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_12, 4326, nullptr},
        SectionCase{{u"x", 1, 1, 1, 0, nullptr, nullptr}, QOB_SUBSET_FULL, QOB_VERSION_10, 4314, nullptr},
        SectionCase{{u"", 1, 1, 1, 0, nullptr, nullptr}, QOB_SUBSET_A, QOB_VERSION_12, 0, nullptr}));

TEST_F(Pages, PageSectionsWithoutSection)
{
    m_doc->CreatePageSections();
    // A sections object without any section is an error only where sections are written, so the
    // same document saves in subset A.
    EXPECT_EQ(Save(QOB_VERSION_12, QOB_SUBSET_FULL), 4325);
    EXPECT_EQ(Save(QOB_VERSION_12, QOB_SUBSET_A), 0);
}

TEST_F(Pages, RemovedPageIsNotSaved)
{
    IQOBPage* second = m_doc->AddPage();
    m_doc->RemovePage(m_page);
    // Removing the same page again must not take the second page with it; the count below stays 1.
    m_doc->RemovePage(m_page);
    ASSERT_EQ(Save(QOB_VERSION_11), 0);
    // The remaining page keeps its ID 2, but its folder is numbered by position among the saved
    // pages, hence Page_1.
    EXPECT_NE(DocumentPart().find("<PageSet Count=\"1\"><Page ID=\"2\" BaseLoc=\"Page_1/Content.xml\"/>"),
              std::string::npos)
        << DocumentPart();
    (void)second;
}

}  // namespace
