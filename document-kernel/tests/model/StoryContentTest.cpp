// Piece styles (records with defaults, setters mirrored into the working
// copy, copies), pieces' references and attributes, reference list entries.
#include <gtest/gtest.h>

#include <memory>

#include "model/QuirStructure.h"

namespace {

// Getters that fill a record return 0 on success and 1 when the record is absent or the index is
// out of range. Getters that return a plain value fall back to a default instead.
TEST(StoryContentTest, RecordsAnswerOrFailWithoutThem)
{
    CQuirPieceStyle style;
    QuirStyleTextRecord text{};
    QuirStyleFontRecord font{};
    double margins[4] = {};
    EXPECT_EQ(style.GetText(&text), 1);
    EXPECT_EQ(style.GetFont(0, &font), 1);
    EXPECT_EQ(style.GetMargin(margins), 1);
    // Opaque black is the answer while there is no text record.
    EXPECT_EQ(style.GetColorARGB(), 0xff000000u);
    EXPECT_EQ(style.GetIndent(), 2.0);
    EXPECT_EQ(style.GetLineGap(), 1.0);
    EXPECT_EQ(style.GetParaSpacing(), 0.0);
    // Creates the text, background and margin records and a single font, so index 0 is valid and 1
    // is not.
    style.InitDefaults();
    ASSERT_EQ(style.GetFontCount(), 1);
    ASSERT_EQ(style.GetFont(0, &font), 0);
    EXPECT_EQ(font.Name, nullptr);
    EXPECT_EQ(font.Size, 10.0);
    EXPECT_EQ(style.GetFont(1, &font), 1);
    EXPECT_EQ(style.GetFont(-1, &font), 1);
    ASSERT_EQ(style.GetText(&text), 0);
    EXPECT_EQ(text.Alpha, 255);
    EXPECT_EQ(text.Indent, 2.0);
    ASSERT_NE(style.Background, nullptr);
    EXPECT_EQ(style.Background->BgColor.GetPacked(), 0xffffffffu);
    ASSERT_EQ(style.GetMargin(margins), 0);

    const QuirStyleTextRecord set{128, 10, 20, 30, 3, 0.5, 1.5, 4.0};
    ASSERT_EQ(style.SetText(set), 0);
    ASSERT_EQ(style.GetText(&text), 0);
    EXPECT_EQ(text.Alpha, 128);
    EXPECT_EQ(text.Blue, 30);
    EXPECT_EQ(text.Align, 3);
    // The bytes are alpha, red, green, blue: 128, 10, 20, 30 become 80, 0a, 14, 1e.
    EXPECT_EQ(style.GetColorARGB(), 0x800a141eu);
    const QuirStyleFontRecord serif{u"Serif", 12, u"GB2312", 1, 0};
    // SetFont replaces an existing entry and never extends the list, so index 3 is refused while
    // there is one font. AddFont appends, here at index 1.
    EXPECT_EQ(style.SetFont(3, serif), 1);
    ASSERT_EQ(style.SetFont(0, serif), 0);
    ASSERT_EQ(style.AddFont(serif), 0);
    ASSERT_EQ(style.GetFont(1, &font), 0);
    EXPECT_EQ(std::u16string(font.Name), u"Serif");
    EXPECT_EQ(std::u16string(font.Encoding), u"GB2312");
    EXPECT_EQ(font.Italic, 1);
    const double set4[4] = {1, 2, 3, 4};
    ASSERT_EQ(style.SetMargin(set4), 0);
    ASSERT_EQ(style.GetMargin(margins), 0);
    EXPECT_EQ(margins[3], 4);
}

// The copy is created on first request with the style's present values. Later setters on the style
// write to both objects, while setters on the copy stay with the copy.
TEST(StoryContentTest, AWorkingCopyFollowsTheStyleButNotTheOtherWay)
{
    CQuirPieceStyle style;
    style.ID = 32;
    style.SetName(u"Body");
    style.Type = 12;
    CQuirPieceStyle* copy = style.GetWorkingCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(style.GetWorkingCopy(), copy);
    EXPECT_TRUE(copy->IsWorkingCopy);
    // A working copy has no working copy of its own, so copies do not chain.
    EXPECT_EQ(copy->GetWorkingCopy(), nullptr);
    EXPECT_EQ(copy->ID, 32);
    EXPECT_EQ(std::u16string(copy->GetName()), u"Body");
    EXPECT_EQ(copy->Type, 12);

    const double margins[4] = {5, 6, 7, 8};
    style.SetMargin(margins);
    style.SetName(u"Text");
    style.SetType(3);
    // The copy had no margin record; the mirrored setter had to create one.
    ASSERT_NE(copy->Margin, nullptr);
    EXPECT_EQ(copy->Margin->Bottom, 8);
    EXPECT_EQ(std::u16string(copy->GetName()), u"Text");
    EXPECT_EQ(copy->Type, 3);

    // From here the two differ: the copy has type 7 and one font, the style keeps type 3 and none.
    copy->SetType(7);
    copy->AddFont(QuirStyleFontRecord{u"Mono", 9, nullptr, 0, 1});
    EXPECT_EQ(style.Type, 3);
    EXPECT_EQ(style.GetFontCount(), 0);
    EXPECT_EQ(copy->GetFontCount(), 1);
    // Null removes the name rather than storing an empty one, and this is mirrored as well.
    style.SetName(nullptr);
    EXPECT_EQ(style.GetName(), nullptr);
    EXPECT_EQ(copy->GetName(), nullptr);
    // The style lets go of the copy here, so the pointer held above must not be used any more.
    style.DiscardWorkingCopy();
    EXPECT_EQ(style.WorkingCopy, nullptr);
}

// A piece refers either to blocks or to objects. Creating one kind of reference discards the
// other, in both directions.
TEST(PiecesTest, BlocksAndReferenceListsExcludeEachOther)
{
    CQuirPiece piece;
    const int32_t ids[] = {4, 9};
    // A null array or a count of zero is refused with 5 and leaves the piece unchanged.
    EXPECT_EQ(piece.AppendReferenceBlocks(nullptr, 2), 5);
    EXPECT_EQ(piece.AppendReferenceBlocks(ids, 0), 5);
    ASSERT_EQ(piece.AppendReferenceBlocks(ids, 2), 0);
    EXPECT_EQ(piece.GetReferenceBlockCount(), 2);
    EXPECT_EQ(piece.GetReferenceBlock(1), 9);
    // An index past the end gives 0, not an error code.
    EXPECT_EQ(piece.GetReferenceBlock(2), 0);
    EXPECT_EQ(piece.GetReferenceObjList(), nullptr);
    // Unlike the plain getter, this creates the list if needed, and the two block references are
    // dropped with it.
    CQuirReferenceObjList* list = piece.GetOrCreateReferenceObjList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(piece.GetReferenceBlockCount(), 0);
    EXPECT_EQ(piece.GetOrCreateReferenceObjList(), list);
    list->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());
    list->ReferenceObj.back()->StyleID = 3;
    list->ReferenceObj.back()->RefIDList = {12, 13};
    list->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());

    QuirReferenceEntry entry{};
    EXPECT_EQ(list->GetEntry(2, &entry), 5);
    EXPECT_EQ(list->GetEntry(-1, &entry), 5);
    ASSERT_EQ(list->GetEntry(0, &entry), 0);
    EXPECT_EQ(entry.StyleID, 3);
    ASSERT_EQ(entry.Count, 2);
    EXPECT_EQ(entry.IDs[1], 13);
    // The entry's identifiers have to be released before the same record is filled again, or the
    // first array would be lost.
    list->FreeEntry(&entry);
    EXPECT_EQ(entry.IDs, nullptr);
    // An object without references is still a valid entry: the call succeeds with a null array and
    // a count of 0.
    ASSERT_EQ(list->GetEntry(1, &entry), 0);
    EXPECT_EQ(entry.IDs, nullptr);
    EXPECT_EQ(entry.Count, 0);

    std::unique_ptr<CQuirPiece> clone = piece.ClonePiece();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->ReferenceObjList, nullptr);
    // The clone owns a list of its own, so it survives the next step, in which the original loses
    // its list.
    EXPECT_NE(clone->ReferenceObjList.get(), list);
    EXPECT_TRUE(clone->ReferenceObjList->ContainsID(12));

    // Adding a block drops the object list, so the pointer in list is dead after this call.
    ASSERT_EQ(piece.AppendReferenceBlocks(ids, 1), 0);
    EXPECT_EQ(piece.GetReferenceObjList(), nullptr);
}

TEST(PiecesTest, AdvancedAttributes)
{
    CQuirPiece piece;
    QuirPieceAdvAttr record{};
    EXPECT_EQ(piece.GetAdvAttr(&record), 1);
    EXPECT_EQ(piece.GetWrapping(), 1);
    EXPECT_EQ(piece.GetAscent(), 1000);
    // Setting even the default value creates the attribute record, after which GetAdvAttr
    // succeeds.
    piece.SetWrapping(1);
    ASSERT_NE(piece.AdvAttr, nullptr);
    piece.SetAscent(800);
    piece.AdvAttr->CombineLines = std::make_unique<CQuirCombineLines>();
    ASSERT_EQ(piece.GetAdvAttr(&record), 0);
    EXPECT_EQ(record.Ascent, 800);
    // The flag follows the presence of CombineLines, and 2 is the count a new one starts with.
    // FitLine was not created, so its flag stays 0.
    EXPECT_EQ(record.hasLineCount, 1);
    EXPECT_EQ(record.LineCount, 2);
    EXPECT_EQ(record.hasFitLine, 0);
    std::unique_ptr<CQuirPiece> clone = piece.ClonePiece();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->AdvAttr, nullptr);
    EXPECT_NE(clone->AdvAttr->CombineLines, nullptr);
    EXPECT_EQ(clone->GetAscent(), 800);
}

}  // namespace
