// The editing interfaces of stories, sections, paragraphs, fragments,
// pieces, markers, ruby groups, reference lists and piece styles: a structure read, edited through them, written (xmllint
// and the binary coder take it) and read again holds the edits; bad indexes
// and arguments give codes and change nothing.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "model/QuirStructure.h"
#include "model/QuirWriters.h"
#include "serializers/RoundTrip.h"
#include "serializers/StructureWriter.h"

namespace {

constexpr int32_t k12 = 0x102, kM = 8;

// One story, one section and one paragraph with style 3. Its page-4 fragment holds a piece with
// two references (8 9, then 10) and a marker; its page-5 fragment holds a piece that lists block
// 11 instead. The indexes, page numbers and sizes in the tests below all count from this layout.
const char kSource[] =
    R"(<StructureRoot><Styles>StyleTable.xml</Styles><Story Name="s"><Section Name="a"><Paragraph StyleID="3">)"
    R"(<Fragment PageID="4"><Piece><ReferenceObjList><ReferenceObj StyleID="2" RefIDList="8 9"/>)"
    R"(<ReferenceObj RefIDList="10"/></ReferenceObjList></Piece><Marker Type="Tab" Value="2"/></Fragment>)"
    R"(<Fragment PageID="5"><Piece><ReferenceBlockList>11</ReferenceBlockList></Piece></Fragment></Paragraph>)"
    R"(</Section></Story></StructureRoot>)";

// Asks an object for another of its interfaces by number. The static_cast checks nothing, so the
// number must belong to T: 128 goes with the paragraph writer, 116 with the fragment writer, and
// so on. A wrong pair would compile and then be used as the wrong type.
template <typename T>
T* Face(IQuirObject& object, int32_t id)
{
    return static_cast<T*>(object.CastTo(id));
}

// Follows index 0 at each level without checks, so the structure needs a story, section and
// paragraph there. It finds whatever is first at the time of the call, which changes once sections
// are moved.
CQuirParagraph& FirstParagraph(CQuirStructureRoot& root) { return *root.Story[0]->Section[0]->Paragraph[0]; }

// Writes the whole root for version 0x102. The code is checked with EXPECT because a gtest ASSERT
// cannot be used in a function that returns a value; the text comes back even after a failure.
std::string Write(CQuirStructureRoot& root)
{
    int32_t code = -1;
    std::string written = roundtrip::WriteXml(
        [&](IXmlWriter* writer) { return WriteStructureRootElement(writer, root, k12); }, &code);
    EXPECT_EQ(code, 0);
    return written;
}

// Edits one paragraph in several steps, each of which shifts the indexes used by the next, then
// compares the structure read back from the written text.
TEST(StructureEditingTest, EditsAreWrittenAndReadBack)
{
    PartRead read = ReadPartText(k12, kM, kSource);
    ASSERT_EQ(read.result, 0);
    CQuirStructureRoot& root = *read.part.As<CQuirStructureRoot>();
    CQuirParagraph& paragraph = FirstParagraph(root);
    auto* editor = Face<IQuirParagraphWriter>(paragraph, 128);
    ASSERT_NE(editor, nullptr);
    editor->SetParagraphName(u"renamed");
    editor->SetStyleID(9);
    EXPECT_EQ(editor->MoveFragment(1, 0), 0);  // page 5 first now

    // After the move above, index 1 is the page-4 fragment, the one with the piece and the marker.
    auto* fragment = Face<IQuirParagraphFragmentWriter>(*paragraph.Fragment[1], 116);
    ASSERT_NE(fragment, nullptr);
    fragment->SetFragmentName(u"f4");
    IQuirMarker* marker = fragment->InsertMarker(INT_MAX);  // clamped: appended
    ASSERT_NE(marker, nullptr);
    auto* markerEditor = Face<IQuirMarkerWriter>(*marker, 123);
    ASSERT_NE(markerEditor, nullptr);
    markerEditor->SetMarkerType(3);
    markerEditor->SetMarkerValue(1);
    // Inserting at 0 pushes the others along: the items are now ruby group, piece, old marker, new
    // marker. That is why the piece is taken from index 1 below and the new marker from index 3
    // after rereading.
    IQuirRubyGroup* group = fragment->InsertRubyGroup(0);
    ASSERT_NE(group, nullptr);
    auto* groupEditor = Face<IQuirRubyGroupWriter>(*group, 140);
    ASSERT_NE(groupEditor, nullptr);
    IQuirReferenceObjListWriter *guide = nullptr, *base = nullptr;
    // One ruby brings two reference lists, handed out through the pointers: the guide text first,
    // then its base. Each is filled separately so that a mix-up of the two would show after
    // rereading.
    ASSERT_EQ(groupEditor->AppendRuby(&guide, &base), 0);
    ASSERT_TRUE(guide && base);
    const int32_t guideIds[] = {20}, baseIds[] = {21, 22};
    EXPECT_EQ(guide->InsertReference(0, 0, guideIds, 1), 0);
    EXPECT_EQ(base->InsertReference(5, 1, baseIds, 2), 0);

    auto& piece = static_cast<CQuirPiece&>(*paragraph.Fragment[1]->Items[1]);
    auto* list = Face<IQuirReferenceObjListWriter>(*piece.ReferenceObjList, 135);
    ASSERT_NE(list, nullptr);
    // The swap turns (8 9, 10) into (10, 8 9), so removing index 1 leaves the reference to 10.
    EXPECT_EQ(list->SwapReferences(0, 1), 0);
    EXPECT_EQ(list->RemoveReference(1), 0);  // the one of 8 9

    // A piece moved from the page-5 fragment to another on page 5 only.
    auto* pageFive = Face<IQuirParagraphFragmentWriter>(*paragraph.Fragment[0], 116);
    // The target is on page 4 and the source on page 5, so the move is refused with 1 and the
    // piece stays where it was.
    EXPECT_EQ(fragment->MoveChildFrom(0, pageFive, 0), 1);
    IQuirParagraphFragmentWriter* added = editor->InsertFragment(2);
    ASSERT_NE(added, nullptr);
    // The page has to be set before the move, since the move compares the pages of both fragments.
    added->SetPageID(5);
    EXPECT_EQ(added->MoveChildFrom(0, pageFive, 0), 0);
    EXPECT_TRUE(paragraph.Fragment[0]->Items.empty());
    // The emptied page-5 fragment goes. What remains is page 4 at index 0 and the added page-5
    // fragment at index 1, which now owns the moved piece.
    EXPECT_EQ(editor->RemoveFragment(0), 0);

    const std::string written = Write(root);
    EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
    EXPECT_TRUE(roundtrip::SchemaCodes(k12, kM, written)) << written;
    PartRead again = ReadPartText(k12, kM, written);
    ASSERT_EQ(again.result, 0) << written;
    CQuirParagraph& reread = FirstParagraph(*again.part.As<CQuirStructureRoot>());
    EXPECT_EQ(std::u16string(reread.GetName()), u"renamed");
    EXPECT_EQ(reread.StyleID, 9);
    ASSERT_EQ(reread.Fragment.size(), 2u);
    const CQuirParagraphFragment& first = *reread.Fragment[0];
    EXPECT_EQ(first.PageID, 4);
    EXPECT_EQ(std::u16string(first.GetName()), u"f4");
    // The piece and marker from the source plus the inserted ruby group and marker.
    ASSERT_EQ(first.Items.size(), 4u);
    const auto& ruby = static_cast<const CQuirRubyGroup&>(*first.Items[0]);
    ASSERT_EQ(ruby.Ruby.size(), 1u);
    EXPECT_EQ(ruby.Ruby[0]->GuideText.ReferenceObj[0]->RefIDList, std::vector<int32_t>{20});
    EXPECT_EQ(ruby.Ruby[0]->Base.ReferenceObj[0]->RefIDList, (std::vector<int32_t>{21, 22}));
    const auto& rereadPiece = static_cast<const CQuirPiece&>(*first.Items[1]);
    ASSERT_EQ(rereadPiece.ReferenceObjList->ReferenceObj.size(), 1u);
    EXPECT_EQ(rereadPiece.ReferenceObjList->ReferenceObj[0]->RefIDList, std::vector<int32_t>{10});
    const auto& newLine = static_cast<const CQuirMarker&>(*first.Items[3]);
    EXPECT_EQ(newLine.Type, 3);
    EXPECT_EQ(newLine.Value, 1);
    EXPECT_EQ(reread.Fragment[1]->PageID, 5);
    // The piece that was moved out of the removed fragment.
    ASSERT_EQ(reread.Fragment[1]->Items.size(), 1u);
}

// Two codes are told apart: 5 for an index or argument out of range, and 1 for a source that is
// null or the object itself. Inserting is more lenient than removing or moving, as it clamps its
// index.
TEST(StructureEditingTest, BadIndexesAndArgumentsGiveCodes)
{
    PartRead read = ReadPartText(k12, kM, kSource);
    ASSERT_EQ(read.result, 0);
    CQuirParagraph& paragraph = FirstParagraph(*read.part.As<CQuirStructureRoot>());
    auto* editor = Face<IQuirParagraphWriter>(paragraph, 128);
    auto* fragment = Face<IQuirParagraphFragmentWriter>(*paragraph.Fragment[0], 116);
    auto& piece = static_cast<CQuirPiece&>(*paragraph.Fragment[0]->Items[0]);
    auto* list = Face<IQuirReferenceObjListWriter>(*piece.ReferenceObjList, 135);
    ASSERT_TRUE(editor && fragment && list);
    const int32_t ids[] = {1};
    // The calls are stored as lambdas that capture the editors by reference and run in the loop
    // below, so the objects must outlive the table. As each call is expected to be refused, no
    // case depends on the one before it.
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    const Case cases[] = {
        {"remove fragment past the end", [&] { return editor->RemoveFragment(2); }, 5},
        {"remove fragment below 0", [&] { return editor->RemoveFragment(INT_MIN); }, 5},
        {"move fragment past the end", [&] { return editor->MoveFragment(0, 7); }, 5},
        {"move fragment from null", [&] { return editor->MoveFragmentFrom(0, nullptr, 0); }, 1},
        {"move fragment from itself", [&] { return editor->MoveFragmentFrom(0, editor, 0); }, 1},
        {"remove child past the end", [&] { return fragment->RemoveChild(2); }, 5},
        {"move child below 0", [&] { return fragment->MoveChild(-1, 0); }, 5},
        {"move child from null", [&] { return fragment->MoveChildFrom(0, nullptr, 0); }, 1},
        {"insert reference without IDs", [&] { return list->InsertReference(0, 0, nullptr, 1); }, 5},
        {"insert reference of count 0", [&] { return list->InsertReference(0, 0, ids, 0); }, 5},
        {"insert reference of count below 0", [&] { return list->InsertReference(0, 0, ids, -4); }, 5},
        {"remove reference past the end", [&] { return list->RemoveReference(2); }, 5},
        {"swap a reference with itself", [&] { return list->SwapReferences(1, 1); }, 5},
        {"swap past the end", [&] { return list->SwapReferences(0, 2); }, 5},
        {"swap below 0", [&] { return list->SwapReferences(-1, 0); }, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
    // The counts from the source text, unchanged after all the refused calls.
    EXPECT_EQ(paragraph.Fragment.size(), 2u);
    EXPECT_EQ(paragraph.Fragment[0]->Items.size(), 2u);
    EXPECT_EQ(piece.ReferenceObjList->ReferenceObj.size(), 2u);

    IQuirRubyGroup* group = fragment->InsertRubyGroup(-3);  // clamped: first
    ASSERT_NE(group, nullptr);
    // Kind 2 at the front is the new ruby group, so -3 was clamped to 0 and not refused.
    EXPECT_EQ(paragraph.Fragment[0]->Items.front()->GetChildKind(), 2);
    auto* groupEditor = Face<IQuirRubyGroupWriter>(*group, 140);
    // An empty group has nothing at index 0 to remove. Inserting a ruby works without the out
    // pointers, and with one ruby in the group 1 is already past the end as a move target.
    EXPECT_EQ(groupEditor->RemoveRuby(0), 5);
    EXPECT_EQ(groupEditor->InsertRuby(0, nullptr, nullptr), 0);
    EXPECT_EQ(groupEditor->MoveRuby(0, 1), 5);
    EXPECT_EQ(groupEditor->RemoveRuby(0), 0);
    EXPECT_EQ(list->ClearReferences(), 0);
    // Clearing a list that is already empty still succeeds.
    EXPECT_EQ(list->ClearReferences(), 0);
    EXPECT_TRUE(piece.ReferenceObjList->ReferenceObj.empty());
}

// Stories and sections take new children and children moved from other
// stories and sections; a piece made through a fragment is filled through
// its own editing interface. All of it is written and read back.
TEST(StructureEditingTest, StoriesSectionsAndPiecesAreBuiltAndMoved)
{
    PartRead read = ReadPartText(k12, kM, kSource);
    ASSERT_EQ(read.result, 0);
    CQuirStructureRoot& root = *read.part.As<CQuirStructureRoot>();
    CQuirStory& story = *root.Story[0];
    auto* storyEditor = Face<IQuirStoryWriter>(story, 144);
    ASSERT_NE(storyEditor, nullptr);
    storyEditor->SetStoryName(u"renamed");
    // The story now holds the source's section a at index 0 and this one at index 1.
    IQuirSectionWriter* added = storyEditor->InsertSection(INT_MAX);  // appended
    ASSERT_NE(added, nullptr);
    added->SetName(u"b");
    added->SetType(9);
    // The section is empty, so index 3 is clamped and the paragraph becomes its first.
    IQuirParagraphWriter* paragraph = added->InsertParagraph(3);
    ASSERT_NE(paragraph, nullptr);
    paragraph->SetParagraphName(u"new");
    IQuirParagraphFragmentWriter* fragment = paragraph->InsertFragment(0);
    ASSERT_NE(fragment, nullptr);
    fragment->SetPageID(6);
    IQuirPiece* piece = fragment->InsertPiece(0);
    ASSERT_NE(piece, nullptr);
    auto* pieceEditor = Face<IQuirPieceWriter>(*piece, 131);
    ASSERT_NE(pieceEditor, nullptr);
    // Asking the editing interface for the reading interface must lead back to the same object, so
    // the two can be exchanged in either direction.
    EXPECT_EQ(Face<IQuirPiece>(*pieceEditor, 56), piece);
    pieceEditor->SetName(u"p");
    pieceEditor->SetType(5);
    pieceEditor->SetStyleID(3);
    pieceEditor->SetAlign(2);
    pieceEditor->SetVisible(0);
    pieceEditor->SetAlternativeText(u"alt");
    // The optional values travel with flags of their own. The checks after rereading look at each
    // flag together with its value, LineCount 3 and FitLine 1, because a value without its flag
    // would not count as set.
    const QuirPieceAdvAttr advanced{0, 900, 1, 3, 1, 1};
    EXPECT_EQ(pieceEditor->SetAdvAttr(&advanced), 0);
    IQuirReferenceObjListWriter* list = pieceEditor->GetOrCreateReferenceObjList();
    ASSERT_NE(list, nullptr);
    const int32_t blocks[] = {12, 13};
    // Appending blocks discards the reference object list made just above, so the list pointer
    // must not be used after this call.
    ASSERT_EQ(pieceEditor->AppendReferenceBlocks(blocks, 2), 0);  // the list goes
    EXPECT_EQ(piece->GetReferenceObjList(), nullptr);

    // The first section's paragraph moves into a subsection of the new one,
    // which then goes before it; the emptied section is removed.
    IQuirSectionWriter* sub = added->InsertSubSection(0);  // after the paragraph
    ASSERT_NE(sub, nullptr);
    sub->SetName(u"c");
    auto* first = Face<IQuirSectionWriter>(*story.Section[0], 142);
    ASSERT_NE(first, nullptr);
    // Child 0 of section a is its paragraph with style 3. It keeps that style, by which it is
    // recognised after rereading.
    EXPECT_EQ(sub->MoveChildFromSection(0, first, 0), 0);
    EXPECT_EQ(story.Section[0]->GetChildCount(), 0);
    // The order goes from (a, b) to (b, a), so index 1 in the next call is the emptied section a.
    // The pointer to its editor is of no use after that.
    EXPECT_EQ(storyEditor->MoveSection(1, 0), 0);
    EXPECT_EQ(storyEditor->RemoveSection(1), 0);
    // The edits were made on sections, paragraphs and a piece, yet the mark is found on the story
    // that holds them.
    EXPECT_TRUE(story.GetWriterAdapter()->IsModified());

    const std::string written = Write(root);
    EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
    EXPECT_TRUE(roundtrip::SchemaCodes(k12, kM, written)) << written;
    PartRead again = ReadPartText(k12, kM, written);
    ASSERT_EQ(again.result, 0) << written;
    const CQuirStory& reread = *again.part.As<CQuirStructureRoot>()->Story[0];
    EXPECT_EQ(std::u16string(reread.GetName()), u"renamed");
    ASSERT_EQ(reread.Section.size(), 1u);
    const CQuirSection& section = *reread.Section[0];
    EXPECT_EQ(std::u16string(section.GetName()), u"b");
    EXPECT_EQ(section.Type, 9);
    // Section b keeps its own new paragraph and has the subsection beside it; the paragraph moved
    // from section a sits one level down.
    ASSERT_EQ(section.Paragraph.size(), 1u);
    ASSERT_EQ(section.SubSection.size(), 1u);
    ASSERT_EQ(section.SubSection[0]->Paragraph.size(), 1u);
    EXPECT_EQ(section.SubSection[0]->Paragraph[0]->StyleID, 3);  // the moved one
    const CQuirParagraph& made = *section.Paragraph[0];
    EXPECT_EQ(std::u16string(made.GetName()), u"new");
    ASSERT_EQ(made.Fragment.size(), 1u);
    EXPECT_EQ(made.Fragment[0]->PageID, 6);
    ASSERT_EQ(made.Fragment[0]->Items.size(), 1u);
    const auto& rereadPiece = static_cast<const CQuirPiece&>(*made.Fragment[0]->Items[0]);
    EXPECT_EQ(std::u16string(rereadPiece.GetName()), u"p");
    EXPECT_EQ(rereadPiece.Type, 5);
    EXPECT_EQ(rereadPiece.StyleID, 3);
    EXPECT_EQ(rereadPiece.Align, 2);
    EXPECT_EQ(rereadPiece.Visible, 0);
    EXPECT_EQ(std::u16string(rereadPiece.GetAlternativeText()), u"alt");
    // Starts zeroed, so the nonzero values checked below must come from GetAdvAttr.
    QuirPieceAdvAttr back{};
    ASSERT_EQ(rereadPiece.GetAdvAttr(&back), 0);
    EXPECT_EQ(back.Wrapping, 0);
    EXPECT_EQ(back.Ascent, 900);
    EXPECT_TRUE(back.hasLineCount && back.LineCount == 3);
    EXPECT_TRUE(back.hasFitLine && back.FitLine == 1);
    ASSERT_NE(rereadPiece.ReferenceBlockList, nullptr);
    EXPECT_EQ(*rereadPiece.ReferenceBlockList, (std::vector<int32_t>{12, 13}));
}

// First runs moves and piece edits that must be refused without a trace, then one valid move
// between stories, to see that later edits are reported to the new story.
TEST(StructureEditingTest, RefusedMovesAndPieceEditsChangeNothing)
{
    PartRead read = ReadPartText(k12, kM, kSource);
    ASSERT_EQ(read.result, 0);
    CQuirStructureRoot& root = *read.part.As<CQuirStructureRoot>();
    CQuirStory& story = *root.Story[0];
    auto* storyEditor = Face<IQuirStoryWriter>(story, 144);
    auto* outer = Face<IQuirSectionWriter>(*story.Section[0], 142);
    ASSERT_TRUE(storyEditor && outer);
    // A section counts its paragraphs and subsections in one index range, paragraphs first. The
    // outer section's children are now the paragraph at 0 and this subsection at 1; index 2 is
    // past the end.
    IQuirSectionWriter* inner = outer->InsertSubSection(INT_MAX);
    ASSERT_NE(inner, nullptr);
    auto& piece = static_cast<CQuirPiece&>(*FirstParagraph(root).Fragment[0]->Items[0]);
    auto* pieceEditor = Face<IQuirPieceWriter>(piece, 131);
    ASSERT_NE(pieceEditor, nullptr);
    const int32_t ids[] = {1};
    // Besides bad indexes, the table covers moves that would break the tree. Child 1 of the outer
    // section is the inner one, so moving it into itself would make a loop, and so would moving
    // the story's section 0, the outer one, below its own subsection. A paragraph may neither pass
    // into the range of the subsections nor become a child of a story.
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        int32_t expected;
    };
    const Case cases[] = {
        {"section from a null source", [&] { return outer->MoveChildFromSection(0, nullptr, 0); }, 1},
        {"section from itself", [&] { return outer->MoveChildFromSection(0, outer, 0); }, 1},
        {"child past the source's end", [&] { return inner->MoveChildFromSection(0, outer, 2); }, 5},
        {"a section into itself", [&] { return inner->MoveChildFromSection(0, outer, 1); }, 5},
        {"a section below itself", [&] { return inner->MoveSectionFromStory(0, storyEditor, 0); }, 5},
        {"a paragraph among the subsections", [&] { return outer->MoveChild(0, 1); }, 5},
        {"a subsection onto itself", [&] { return outer->MoveChild(1, 1); }, 5},
        {"a child below 0", [&] { return outer->MoveChild(-1, 0); }, 5},
        {"a paragraph into a story", [&] { return storyEditor->MoveSectionFromSection(0, outer, 0); }, 5},
        {"a story's section past the end", [&] { return storyEditor->MoveSectionFromSection(0, outer, 2); }, 5},
        {"a story from itself", [&] { return storyEditor->MoveSectionFromStory(0, storyEditor, 0); }, 1},
        {"a section onto itself", [&] { return storyEditor->MoveSection(0, 0); }, 5},
        {"advanced attributes without a record", [&] { return pieceEditor->SetAdvAttr(nullptr); }, 5},
        {"blocks without IDs", [&] { return pieceEditor->AppendReferenceBlocks(nullptr, 1); }, 5},
        {"blocks of count 0", [&] { return pieceEditor->AppendReferenceBlocks(ids, 0); }, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
    ASSERT_EQ(story.Section.size(), 1u);
    // Still the paragraph and the subsection, with nothing moved into the latter.
    EXPECT_EQ(story.Section[0]->GetChildCount(), 2);
    EXPECT_EQ(story.Section[0]->SubSection[0]->GetChildCount(), 0);
    ASSERT_NE(piece.ReferenceObjList, nullptr);
    EXPECT_EQ(piece.ReferenceBlockList, nullptr);

    // A section of another story moves below this one's; edits through a
    // reference list made by the piece reach the story.
    root.Story.push_back(std::make_unique<CQuirStory>());
    // The new story is empty and has no editor yet. storyEditor still belongs to the first story,
    // which stays valid because the vector holds pointers to the stories.
    auto* other = Face<IQuirStoryWriter>(*root.Story[1], 144);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->MoveSectionFromStory(0, storyEditor, 0), 0);
    EXPECT_TRUE(story.Section.empty());
    ASSERT_EQ(root.Story[1]->Section.size(), 1u);
    // Moving a section must also change its parent, or marks and lookups that climb from it would
    // end at the old story.
    EXPECT_EQ(root.Story[1]->Section[0]->GetParent(), root.Story[1].get());
    // Removes the list read from the source, so that the next call has to create a new one while
    // the piece already lies in the second story.
    pieceEditor->RemoveReferenceObjList();
    IQuirReferenceObjListWriter* list = pieceEditor->GetOrCreateReferenceObjList();
    ASSERT_NE(list, nullptr);
    // The move itself may have marked the story. Clearing the mark first means that the one
    // checked below can come from nothing but the Append.
    root.Story[1]->GetWriterAdapter()->ClearModified();
    EXPECT_EQ(list->Append(0, ids, 1), 0);
    EXPECT_TRUE(root.Story[1]->GetWriterAdapter()->IsModified());
}

// A piece style's setter interface names and types the style and its
// working copy.
TEST(StructureEditingTest, PieceStyleSettersReachTheWorkingCopy)
{
    CQuirPieceStyle style;
    style.ID = 4;
    auto* setter = Face<IQuirPieceStyleWriter>(style, 132);
    ASSERT_NE(setter, nullptr);
    // The explicit cast compares against the address of the interface within the style, since a
    // base class need not start where the whole object does.
    EXPECT_EQ(Face<IQuirPieceStyle>(*setter, 57), static_cast<IQuirPieceStyle*>(&style));
    // The copy is taken before the setters run, so the checks show that they update an existing
    // copy along with the style and do not rely on a later one.
    CQuirPieceStyle* copy = style.GetWorkingCopy();
    ASSERT_NE(copy, nullptr);
    setter->SetName(u"body");
    setter->SetType(3);
    EXPECT_EQ(std::u16string(style.GetName()), u"body");
    EXPECT_EQ(style.Type, 3);
    EXPECT_EQ(std::u16string(copy->GetName()), u"body");
    EXPECT_EQ(copy->Type, 3);
    // An empty name is stored as no name: both the style and its copy answer null afterwards, not
    // an empty string.
    setter->SetName(u"");
    EXPECT_EQ(style.GetName(), nullptr);
    EXPECT_EQ(copy->GetName(), nullptr);
}

}  // namespace
