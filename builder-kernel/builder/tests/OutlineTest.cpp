// Outlines: leaf counts, the expanded state, the text colour of version 1.0,
// actions of entries, the required title and a root without entries.
#include <gtest/gtest.h>

#include "GraphicsTestSupport.h"
#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/OutlineObjects.h"

namespace {

// Builds outline trees through the object interfaces, writes them as XML for a chosen version and
// compares the exact text and return code. Most tests call the outline writer directly through
// WriteRoot, which puts the result in an Outlines element and hands back the code. The OutlineBook
// tests go through a whole save instead and read Document.xml back from the book. Codes start at
// -1, so a 0 can only come from the write itself.
std::string WriteRoot(CQOBOutlineRoot& root, int32_t version, int32_t* code)
{
    return WriteInElement(u"Outlines",
                          [&](IXmlWriter* w) { return WriteOutlineRoot(w, &root, QOB_SUBSET_FULL, version); }, code);
}

TEST(Outline, CountsAreLeavesBelowEntriesWithChildren)
{
    CQOBOutlineRoot root;
    IQOBOutline* top = root.AddOutlineItem();
    top->SetTitle(u"Top");
    IQOBOutline* first = top->AddOutlineItem();
    first->SetTitle(u"First");
    for (const char16_t* title : {u"a", u"b", u"c"})
        first->AddOutlineItem()->SetTitle(title);
    top->AddOutlineItem()->SetTitle(u"Second");
    int32_t code = -1;
    // Top counts a, b, c and Second, which makes 4; First has children and so is not counted
    // itself. Entries without children get no Count attribute at all.
    std::string xml = WriteRoot(root, QOB_VERSION_12, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(xml,
              "<Outlines><OutlineElem Title=\"Top\" Count=\"4\"><OutlineElem Title=\"First\" Count=\"3\">"
              "<OutlineElem Title=\"a\"/><OutlineElem Title=\"b\"/><OutlineElem Title=\"c\"/></OutlineElem>"
              "<OutlineElem Title=\"Second\"/></OutlineElem></Outlines>");

    // Entries added after a write are counted by the next one.
    first->AddOutlineItem()->SetTitle(u"d");
    // One more leaf raises both ancestors, First from 3 to 4 and Top from 4 to 5, so a count kept
    // from the first write would fail here.
    xml = WriteRoot(root, QOB_VERSION_12, &code);
    EXPECT_NE(xml.find("<OutlineElem Title=\"Top\" Count=\"5\"><OutlineElem Title=\"First\" Count=\"4\">"),
              std::string::npos)
        << xml;
}

TEST(Outline, ExpandedAndTitleText)
{
    struct Case {
        uint8_t expanded;
        const char* attribute;
    };
    // The state has three values, not two: 1 yields no attribute, while 0 and 2 are written out as
    // false and true.
    for (const Case& c : {Case{1, "<none>"}, Case{0, "false"}, Case{2, "true"}}) {
        CQOBOutlineRoot root;
        IQOBOutline* entry = root.AddOutlineItem();
        entry->SetTitle(u"A & B");
        entry->SetExpanded(c.expanded);
        int32_t code = -1;
        std::string xml = WriteRoot(root, QOB_VERSION_11, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(AttributeOf(xml, "OutlineElem", "Expanded"), c.attribute) << int(c.expanded);
        EXPECT_EQ(AttributeOf(xml, "OutlineElem", "Title"), "A &amp; B");
    }
}

TEST(Outline, TextColourOnlyInVersion10)
{
    CQOBOutlineRoot root;
    IQOBOutline* plain = root.AddOutlineItem();
    plain->SetTitle(u"plain");
    IQOBOutline* red = root.AddOutlineItem();
    red->SetTitle(u"red");
    const int32_t rgb[] = {255, 0, 0};
    red->SetTextColorRGB(rgb);
    IQOBOutline* cmyk = root.AddOutlineItem();
    cmyk->SetTitle(u"cmyk");
    const double values[] = {0.1, 0.2, 0.3, 0.4};
    cmyk->SetTextColorCMYK(values);
    int32_t code = -1;
    std::string xml = WriteRoot(root, QOB_VERSION_10, &code);
    ASSERT_EQ(code, 0);
    // In version 1.0 an entry whose colour was never set still gets a TextColor, black.
    EXPECT_NE(xml.find("<OutlineElem Title=\"plain\"><TextColor Value=\"[R 0 0 0]\"/></OutlineElem>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<TextColor Value=\"[R 255 0 0]\"/>"), std::string::npos) << xml;
    // Only the start of the CMYK value is matched, which leaves the formatting of its four numbers
    // open.
    EXPECT_NE(xml.find("<TextColor Value=\"[C "), std::string::npos) << xml;
    // The same tree is written again, so the colours vanish because of the version alone.
    for (int32_t version : {QOB_VERSION_11, QOB_VERSION_12}) {
        xml = WriteRoot(root, version, &code);
        EXPECT_EQ(xml.find("TextColor"), std::string::npos) << xml;
    }
}

TEST(Outline, ActionsOfAnEntry)
{
    CQOBOutlineRoot root;
    IQOBOutline* entry = root.AddOutlineItem();
    entry->SetTitle(u"go");
    // The flag leaves no trace in the XML expected below.
    entry->SetFlag(7);
    IQOBActionList* actions = entry->GetActions();
    // The first call creates the list and later calls return the same one, so merely asking for it
    // is enough to make the next write fail.
    ASSERT_EQ(actions, entry->GetActions());
    int32_t code = -1;
    WriteRoot(root, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 1) << "an action list without action";
    IQOBAction* action = actions->AddAction();
    action->SetEvent(QOB_EVENT_LEFT_DOWN);
    IQOBActionGoto* go = action->AddGotoAction();
    go->SetDestType(QOB_DEST_FIT);
    // The type is set before the page number, yet PageNum is expected first: attribute order is
    // the writer's, not that of the setters.
    go->SetDestPageNum(4);
    std::string xml = WriteRoot(root, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml, "<Outlines><OutlineElem Title=\"go\"><Actions><Action Event=\"LMD\"><Goto><Dest PageNum=\"4\" "
                   "Type=\"Fit\"/></Goto></Action></Actions></OutlineElem></Outlines>");
}

TEST(Outline, MissingTitlesAndEntries)
{
    CQOBOutlineRoot root;
    int32_t code = -1;
    WriteRoot(root, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4335);
    IQOBOutline* top = root.AddOutlineItem();
    top->SetTitle(u"top");
    // The entry between top and deep stays untitled.
    IQOBOutline* deep = top->AddOutlineItem()->AddOutlineItem();
    // Called only for its side effect of attaching an empty action list.
    top->GetActions();
    deep->SetTitle(u"deep");
    WriteRoot(root, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 1) << "the empty action list of the top entry comes before its untitled child";
    // The missing writer is reported as 5 although this tree alone would give 1, so it is checked
    // before the tree.
    EXPECT_EQ(WriteOutlineRoot(nullptr, &root, QOB_SUBSET_FULL, QOB_VERSION_12), 5);
}

TEST(Outline, UntitledEntryDeepInTheTree)
{
    CQOBOutlineRoot root;
    IQOBOutline* top = root.AddOutlineItem();
    top->SetTitle(u"top");
    // The same tree as in the test before but without the action list, so the write gets as far as
    // the untitled middle entry.
    top->AddOutlineItem()->AddOutlineItem()->SetTitle(u"deep");
    int32_t code = -1;
    WriteRoot(root, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4336);
}

class OutlineBook : public BookTest
{
};

TEST_F(OutlineBook, OutlinesFollowThePagesInEverySubset)
{
    IQOBOutline* entry = m_doc->GetOutlines()->AddOutlineItem();
    entry->SetTitle(u"Chapter 1");
    entry->AddOutlineItem()->SetTitle(u"1.1");
    for (int32_t subset : {QOB_SUBSET_A, QOB_SUBSET_M, QOB_SUBSET_FULL}) {
        ASSERT_EQ(SaveBook(subset, QOB_VERSION_11), 0) << subset;
        std::string document = Collapsed(ReadBookItem(BookPath(), "/Doc_1/Document.xml"));
        size_t outlines = document.find("<Outlines><OutlineElem Title=\"Chapter 1\" Count=\"1\">"
                                        "<OutlineElem Title=\"1.1\"/></OutlineElem></Outlines>");
        EXPECT_NE(outlines, std::string::npos) << document;
        // This needs the check above it: a missing outline gives npos, the largest value, and
        // would pass the comparison.
        EXPECT_LT(document.find("</Pages>"), outlines);
    }
}

TEST_F(OutlineBook, EmptyRootWritesNothing)
{
    // Asking for the outlines creates a root without entries. Written directly such a root gives
    // 4335, but a save has to skip it and succeed.
    m_doc->GetOutlines();
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(ReadBookItem(BookPath(), "/Doc_1/Document.xml").find("Outlines"), std::string::npos);
}

}  // namespace
