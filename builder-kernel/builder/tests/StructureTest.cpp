// The reflow structure: stories, sections and their types per version,
// paragraphs, fragments and their children, and StructureRoot.xml in saved
// books.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/LayerObjects.h"
#include "objects/StructureStyleObjects.h"
#include "objects/StructureObjects.h"
#include "qob/objects/Layer.h"
#include "qob/objects/StructureContent.h"

namespace {

// Writes the section's attributes and children inside a Section element; code receives the result
// of WriteSection.
std::string WriteOneSection(CQOBSection& section, int32_t version, int32_t* code)
{
    return WriteInElement(u"Section", [&](IXmlWriter* w) { return WriteSection(w, &section, version); }, code);
}

TEST(Section, TypesPerVersion)
{
    struct Case {
        int32_t type;
        int32_t version;
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0, QOB_VERSION_12, 0, "<none>"},
        {1, QOB_VERSION_11, 0, "Heading"},
        {4, QOB_VERSION_10, 0, "Reference"},
        {1, QOB_VERSION_12, 4256, nullptr},
        {5, QOB_VERSION_12, 0, "Acknowledgements"},
        {20, QOB_VERSION_12, 0, "TitlePage"},
        {20, QOB_VERSION_11, 4256, nullptr},
        {21, QOB_VERSION_12, 4256, nullptr},
        {-1, QOB_VERSION_12, 4256, nullptr},
    };
    for (const Case& c : cases) {
        CQOBSection section;
        // A section without a name fails with 4255, which would hide the code for the type.
        section.SetName(u"s");
        section.SetType(c.type);
        int32_t code = -1;
        std::string xml = WriteOneSection(section, c.version, &code);
        EXPECT_EQ(code, c.code) << c.type << " in " << c.version;
        if (c.code == 0) {
            EXPECT_EQ(AttributeOf(xml, "Section", "Type"), c.name);
        }
    }
}

TEST(Section, ChildrenInTheOrderAdded)
{
    CQOBSection section;
    section.SetName(u"Chapter");
    // The sub-section stands between two paragraphs on purpose. Were paragraphs and sub-sections
    // kept in separate lists, "last" would be written before "1.1" or the sub-section before
    // "first".
    section.AddParagraph()->SetName(u"first");
    IQOBSection* sub = section.AddSubSection();
    sub->SetName(u"1.1");
    sub->AddParagraph();
    section.AddParagraph()->SetName(u"last");
    int32_t code = -1;
    EXPECT_EQ(WriteOneSection(section, QOB_VERSION_11, &code),
              "<Section Name=\"Chapter\"><Paragraph Name=\"first\"/><SubSection Name=\"1.1\"><Paragraph/></SubSection>"
              "<Paragraph Name=\"last\"/></Section>");
    EXPECT_EQ(code, 0);
}

TEST(Section, NamesAreRequired)
{
    CQOBSection section;
    int32_t code = -1;
    WriteOneSection(section, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4255);
    section.SetName(u"s");
    // The outer section now has its name, so the second 4255 comes from the nameless sub-section:
    // the check reaches down into the children.
    section.AddSubSection();
    WriteOneSection(section, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4255);

    CQOBStory story;
    // A story has a code of its own for a missing name, 4250, so the caller can tell the two
    // levels apart.
    WriteInElement(u"Story", [&](IXmlWriter* w) { return WriteStory(w, &story, QOB_VERSION_12); }, &code);
    EXPECT_EQ(code, 4250);
}

TEST(Paragraph, StyleOnlyInVersion12)
{
    CQOBParagraph paragraph;
    CQOBPieceStyle style(nullptr, 15);
    paragraph.SetStyle(&style);
    int32_t code = -1;
    // Each call overwrites code, so an expectation on it speaks for the latest write only.
    auto write = [&](int32_t version) {
        return WriteInElement(u"Paragraph", [&](IXmlWriter* w) { return WriteParagraph(w, &paragraph, version); },
                              &code);
    };
    EXPECT_EQ(write(QOB_VERSION_12), "<Paragraph StyleID=\"15\"/>");
    // The same paragraph passed in 1.2 and now fails with 4021. Removing the style makes it valid
    // again, which shows that the style alone was refused.
    write(QOB_VERSION_11);
    EXPECT_EQ(code, 4021);
    paragraph.SetStyle(nullptr);
    EXPECT_EQ(write(QOB_VERSION_11), "<Paragraph/>");
}

// BookTest supplies the document with its page m_page, and SaveBook checks the structure as part
// of a real save.
class StructureBook : public BookTest
{
};

TEST_F(StructureBook, FragmentWithoutPageFails)
{
    IQOBStory* story = m_doc->GetStructureRoot()->AddStory();
    story->SetName(u"Main");
    IQOBSection* section = story->AddSection();
    section->SetName(u"Body");
    // Story and section have their names, so the fragment without a page is the only thing left to
    // refuse, with 4261.
    section->AddParagraph()->AddFragment();
    EXPECT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_12), 4261);
}

TEST_F(StructureBook, RubyGroupNeedsVersion12)
{
    IQOBStory* story = m_doc->GetStructureRoot()->AddStory();
    story->SetName(u"Main");
    IQOBSection* section = story->AddSection();
    section->SetName(u"Body");
    IQOBFragment* fragment = section->AddParagraph()->AddFragment();
    fragment->SetPage(m_page);
    IQOBReferenceObjList* guide = nullptr;
    IQOBReferenceObjList* base = nullptr;
    // AddRuby returns its two lists through the pointers. They are left empty, since the group's
    // presence alone decides the outcome.
    fragment->AddRubyGroup()->AddRuby(&guide, &base);
    // The failed save must not spoil the document: the same one is saved in 1.2 right after,
    // without any change.
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_11), 4262);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
}

TEST_F(StructureBook, WholeTreeInStructureRoot)
{
    IQOBStructureRoot* root = m_doc->GetStructureRoot();
    IQOBPieceStyle* style = root->GetStyleTable()->AddPieceStyle();
    // The block belongs to the page; the structure only refers to it, and the saved piece names it
    // by its ID in ReferenceBlockList.
    IQOBPageBlock* block = m_page->GetContent()->AddLayer()->AddPageBlock();
    IQOBStory* story = root->AddStory();
    story->SetName(u"Main");
    IQOBSection* section = story->AddSection();
    section->SetName(u"Chapter 1");
    // Heading exists in 1.1 but not in 1.2, which is why this tree is saved as 1.1. For the same
    // reason the style goes on the piece and not on the paragraph, where 1.1 would fail with 4021.
    section->SetType(QOB_SECTION_HEADING);
    IQOBParagraph* paragraph = section->AddParagraph();
    paragraph->SetName(u"p");
    IQOBFragment* fragment = paragraph->AddFragment();
    fragment->SetName(u"f");
    fragment->SetPage(m_page);
    IQOBPiece* piece = fragment->AddPiece();
    piece->SetStyle(style);
    piece->AddPageBlock(block);
    IQOBMarker* marker = fragment->AddMarker();
    marker->SetType(QOB_MARKER_NEW_PARAGRAPH);
    marker->SetValue(1);
    ASSERT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_11), 0);

    // The IDs of style and block depend on the order in which the document made its objects, so
    // they are read from the objects and not written into the expected text.
    const int32_t styleId = static_cast<CQOBPieceStyle*>(style)->GetID();
    std::string document = ReadBookItem(BookPath(), "/Doc_1/Document.xml");
    // The structure part must also be linked from the document's own part, or a reader would have
    // no way to find it.
    EXPECT_NE(document.find("<StructureRoot>StructureRoot.xml</StructureRoot>"), std::string::npos) << document;
    std::string structure = Collapsed(ReadBookItem(BookPath(), "/Doc_1/StructureRoot.xml"));
    std::string expected = "<StructureRoot><Styles>StyleTable.xml</Styles><Story Name=\"Main\"><Section "
                           "Name=\"Chapter 1\" Type=\"Heading\"><Paragraph Name=\"p\"><Fragment Name=\"f\" PageID=\"1\">"
                           "<Piece StyleID=\"" + std::to_string(styleId) + "\"><ReferenceBlockList>[" +
                           std::to_string(static_cast<CQOBPageBlock*>(block)->GetID()) +
                           "]</ReferenceBlockList></Piece><Marker Type=\"NewParagraph\" Value=\"1\"/></Fragment>"
                           "</Paragraph></Section></Story></StructureRoot>";
    EXPECT_NE(structure.find(expected), std::string::npos) << structure;
    EXPECT_TRUE(BookHasItem(BookPath(), "/Doc_1/StyleTable.xml"));
}

TEST_F(StructureBook, VersionAndSubsetWithoutStructurePart)
{
    IQOBStory* story = m_doc->GetStructureRoot()->AddStory();
    story->SetName(u"Main");
    // The story stays in the document, but neither save may contain the part. Leaving it out isn't
    // an error, so both saves return 0.
    for (auto [subset, version] : {std::pair{QOB_SUBSET_FULL, QOB_VERSION_10}, std::pair{QOB_SUBSET_A, QOB_VERSION_12}}) {
        ASSERT_EQ(SaveBook(subset, version), 0);
        EXPECT_FALSE(BookHasItem(BookPath(), "/Doc_1/StructureRoot.xml")) << subset << " " << version;
    }
}

}  // namespace
