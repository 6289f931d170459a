// The structure written as it grows during a progressive save: the same
// StructureRoot.xml as a book saved at once, its errors where they were, and
// no file left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "document/Document.h"
#include "objects/StructureObjects.h"
#include "qob/QOBDoc.h"
#include "qob/QOBFile.h"
#include "qob/QOBPage.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Structure.h"
#include "qob/objects/StructureContent.h"
#include "qob/objects/StructureStyle.h"

namespace {

// The tests that compare the two ways of saving build both books from one shape and change only
// flushAsItGrows, so a difference in the result can only come from the way of saving.
struct SpillBookShape {
    int32_t pages = 40;
    int32_t paragraphsPerPage = 9;
    bool flushAsItGrows = false;
    bool fragmentWithoutPage = false;  // one paragraph on page 7 lacks its page
};

// Each book starts from NewFile, and m_doc points at the document made last, so Spilling still
// answers for that book once its save is over.
class StructureSpill : public KernelTest
{
protected:
    // A book of `shape.pages` pages whose structure names every page's block:
    // two stories, sections every five pages (each with a sub-section every
    // other page), paragraphs with a style, fragments with pieces and
    // markers. Saved at once, or page by page with the structure added as
    // the pages are made. The save's code.
    int32_t BuildAndSave(const SpillBookShape& shape, const std::string& book)
    {
        // The codes -1 and -2 mark a failed set-up, so they can't be taken for the 0 or 4261 that
        // the tests expect from the save itself.
        IQOBDoc* doc = NewFile()->AddDocument();
        if (doc == nullptr)
            return -1;
        m_doc = doc;
        const std::u16string path = WidePath(book);
        // The progressive save is opened before the first page or story exists, so the whole
        // structure is added while the save is running.
        if (shape.flushAsItGrows && m_file->BeginSave(path.c_str(), QOB_SUBSET_M, QOB_VERSION_12, nullptr) != 0)
            return -2;
        IQOBStructureRoot* root = doc->GetStructureRoot();
        IQOBPieceStyle* style = root->GetStyleTable()->AddPieceStyle();
        style->SetName(u"body");
        IQOBStory* stories[2] = {root->AddStory(), nullptr};
        stories[0]->SetName(u"Main");
        IQOBSection* section = nullptr;
        IQOBSection* sub = nullptr;
        int32_t paragraphNumber = 0;
        for (int32_t p = 1; p <= shape.pages; ++p) {
            IQOBPage* page = doc->AddPage();
            IQOBLayer* layer = page->GetContent()->AddLayer();
            // The second story starts halfway: page 21 of 40, page 61 of 121. A book of one page
            // gives 1 / 2 + 1 = 1, so its first story stays empty. Clearing the section forces a
            // new one in the new story; in a book of two pages, page 2 would otherwise go on
            // filling the section of the first story.
            if (p == shape.pages / 2 + 1) {
                stories[1] = root->AddStory();
                stories[1]->SetName(u"Second");
                section = nullptr;
            }
            IQOBStory* story = stories[1] ? stories[1] : stories[0];
            // Sections start on pages 1, 6, 11 and so on, besides the start of the second story.
            // The sub-section is dropped with its old parent, or later paragraphs would land in
            // the section before.
            if (section == nullptr || p % 5 == 1) {
                section = story->AddSection();
                section->SetName(u"Section");
                section->SetType(p % 10 == 1 ? QOB_SECTION_PREFACE : 0);
                sub = nullptr;
            }
            // A sub-section stays current on the odd page after it unless a new section begins
            // there: the one of page 2 also takes paragraphs of page 3, while page 11 starts a
            // section and has none.
            if (p % 2 == 0) {
                sub = section->AddSubSection();
                sub->SetName(u"Sub");
            }
            for (int32_t i = 0; i < shape.paragraphsPerPage; ++i) {
                // With nine paragraphs, numbers 0, 3 and 6 go to the sub-section and the others to
                // its parent. The two grow in turns, so a sub-section still gains children after
                // its parent has received later ones.
                IQOBSection* owner = sub != nullptr && i % 3 == 0 ? sub : section;
                IQOBParagraph* paragraph = owner->AddParagraph();
                // The counter runs on across pages, and its last digit ends the name: the first
                // paragraph gets 1, the tenth gets 0.
                paragraph->SetName((u"段落" + std::u16string(1, u'0' + (++paragraphNumber % 10))).c_str());
                if (i % 4 == 0)
                    paragraph->SetStyle(style);
                // Paragraphs have one, two or three fragments in turn, which makes 18 fragments on
                // a page of nine paragraphs.
                for (int32_t f = 0; f < 1 + i % 3; ++f) {
                    IQOBFragment* fragment = paragraph->AddFragment();
                    fragment->SetName(u"片段");
                    // Paragraph 4 has 1 + 4 % 3 = 2 fragments, and both go without a page. Page 7
                    // lies between the flushes after pages 6 and 9, so the error sits in the
                    // middle of the growing structure.
                    if (!(shape.fragmentWithoutPage && p == 7 && i == 4))
                        fragment->SetPage(page);
                    IQOBPiece* piece = fragment->AddPiece();
                    piece->SetStyle(style);
                    piece->AddPageBlock(layer->AddPageBlock());
                    // The second fragment also names a block by its ID, so both ways of referring
                    // to a block are in the compared output.
                    if (f == 1)
                        piece->AddPageBlockID(layer->AddPageBlock()->GetID());
                    IQOBMarker* marker = fragment->AddMarker();
                    marker->SetType(QOB_MARKER_NEW_LINE);
                    marker->SetValue(i % 2);
                }
            }
            // A flush follows every third page. Its error ends the build at once without EndSave,
            // so the code handed back may come from a flush or from the end of the save.
            if (shape.flushAsItGrows && p % 3 == 0) {
                const int32_t code = doc->FlushPages(-1);
                if (code != 0)
                    return code;
            }
        }
        if (shape.flushAsItGrows)
            return m_file->EndSave();
        return m_file->Save(path.c_str(), QOB_SUBSET_M, QOB_VERSION_12, nullptr);
    }

    bool Spilling() const
    {
        auto* root = static_cast<CQOBStructureRoot*>(m_doc->GetStructureRoot());
        return root->Spill().IsOn();
    }

    // The entries of the file's work folder, recursively.
    size_t WorkEntries() const
    {
        std::error_code ec;
        size_t count = 0;
        // With the error_code overloads a missing work folder counts as 0 entries and doesn't
        // throw.
        for (auto it = std::filesystem::recursive_directory_iterator(Path("work"), ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            ++count;
        return count;
    }

    IQOBDoc* m_doc = nullptr;
};

TEST_F(StructureSpill, SameStructurePartAsASaveAtOnce)
{
    // Books of 1 and 2 pages end before the first flush at page 3. With 40 and 121 pages the last
    // flush comes after 39 and 120, so one page is left for EndSave.
    for (const int32_t pages : {1, 2, 40, 121}) {
        SCOPED_TRACE(pages);
        SpillBookShape shape;
        shape.pages = pages;
        ASSERT_EQ(BuildAndSave(shape, "once.quir"), 0);
        EXPECT_FALSE(Spilling());
        shape.flushAsItGrows = true;
        ASSERT_EQ(BuildAndSave(shape, "grown.quir"), 0);
        EXPECT_TRUE(Spilling());
        const std::string once = ReadBookItem(Path("once.quir"), "/Doc_1/StructureRoot.xml");
        const std::string grown = ReadBookItem(Path("grown.quir"), "/Doc_1/StructureRoot.xml");
        EXPECT_EQ(grown, once);
        // Equality alone would also hold for two empty parts, so the paragraphs are counted too:
        // 40 pages of 9 give 360.
        EXPECT_EQ(CountOf(grown, "<Paragraph"), static_cast<size_t>(pages * shape.paragraphsPerPage));
        EXPECT_EQ(ReadBookItem(Path("grown.quir"), "/Doc_1/StyleTable.xml"),
                  ReadBookItem(Path("once.quir"), "/Doc_1/StyleTable.xml"));
    }
}

TEST_F(StructureSpill, ErrorOfAWrittenParagraphFailsTheSave)
{
    SpillBookShape shape;
    shape.fragmentWithoutPage = true;
    EXPECT_EQ(BuildAndSave(shape, "once.quir"), 4261);
    shape.flushAsItGrows = true;
    EXPECT_EQ(BuildAndSave(shape, "grown.quir"), 4261);
    // Confirms that the same code came from a save that was spilling, not from one that had fallen
    // back to keeping the structure whole.
    EXPECT_TRUE(Spilling());
    EXPECT_FALSE(FileExists(Path("grown.quir")));
}

TEST_F(StructureSpill, LeavesNoFileInTheWorkFolder)
{
    IQOBDoc* doc = NewFile()->AddDocument();
    m_doc = doc;
    ASSERT_EQ(m_file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_M, QOB_VERSION_12, nullptr), 0);
    IQOBPage* page = doc->AddPage();
    IQOBPageBlock* block = page->GetContent()->AddLayer()->AddPageBlock();
    IQOBStory* story = doc->GetStructureRoot()->AddStory();
    story->SetName(u"Main");
    IQOBSection* section = story->AddSection();
    section->SetName(u"s");
    // Taken after BeginSave, so entries the save itself puts in the folder belong to the baseline
    // and only those of the spill would show as a difference.
    const size_t before = WorkEntries();
    // All the paragraphs go into one section that stays open, and FlushPages isn't called, so the
    // spilling seen below doesn't depend on a flush.
    for (int32_t i = 0; i < 3000; ++i) {
        IQOBFragment* fragment = section->AddParagraph()->AddFragment();
        fragment->SetPageID(page->GetID());
        fragment->AddPiece()->AddPageBlockID(block->GetID());
    }
    ASSERT_TRUE(Spilling());
    EXPECT_EQ(WorkEntries(), before);
    ASSERT_EQ(m_file->EndSave(), 0);
    // The count shows that paragraphs already spilled reach the finished part, with none lost or
    // doubled.
    EXPECT_EQ(CountOf(ReadBookItem(Path("book.quir"), "/Doc_1/StructureRoot.xml"), "<Paragraph"), 3000u);
}

TEST_F(StructureSpill, NotForSavesWithoutTheStructurePart)
{
    // Subset A rules the part out at version 1.2, and version 1.0 rules it out even for the full
    // subset, so each pair tests one condition alone.
    for (auto [subset, version] : {std::pair{QOB_SUBSET_A, QOB_VERSION_12}, std::pair{QOB_SUBSET_FULL, QOB_VERSION_10}}) {
        IQOBDoc* doc = NewFile()->AddDocument();
        m_doc = doc;
        ASSERT_EQ(m_file->BeginSave(WidePath("book.quir").c_str(), subset, version, nullptr), 0);
        doc->AddPage();
        EXPECT_FALSE(Spilling()) << subset << " " << version;
    }
}

}  // namespace
