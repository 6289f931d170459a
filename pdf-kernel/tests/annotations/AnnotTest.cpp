/*
 * Checks how annotations move between PDF dictionaries and their objects. Most tests follow one
 * path: a dictionary literal goes into a small file, the factory reads it into an annotation,
 * WriteDictionary puts the fields back, and the same dictionary is then inspected for entries
 * kept, rewritten or dropped. The annotation and the document share that dictionary, so a write
 * shows without saving. Commit adds the edit state to this path: it decides whether a change
 * record is left in the document and whether the dictionary is rewritten. The last test takes
 * edits through a saved file and has qpdf and pikepdf read it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnnotTestSupport.h"
#include "annotations/Annot.h"

namespace {

// Collects an array as doubles so that one comparison checks length, order and values together; an
// array written with two elements too many fails just as a wrong number does.
std::vector<double> Numbers(const CHULObjectHandle& array)
{
    std::vector<double> out;
    for (int32_t i = 0; i < PdfArrayCount(array); ++i)
        out.push_back(PdfArrayGetAt(array, i).GetNumber());
    return out;
}

// Any value that is not a string gives an empty text, so a missing entry, a name and an empty
// string look alike here. Tests that must tell them apart use PdfDictHasKey.
std::string Bytes(const CHULObjectHandle& value) { return value.GetType() == PDFOBJ_STRING ? value.GetStringBytes() : ""; }

// Annotations read from dictionaries of a small file.
class AnnotFile : public ValueFile {
public:
    // The base is built before the member, so Doc() can already supply the document for the empty
    // array handed to the factory as the annotation's list.
    explicit AnnotFile(const std::vector<std::string>& dicts) : ValueFile(dicts), m_annots(PdfNewArray(Doc(), 0)) {}
    // Each call builds a new annotation over the same dictionary. Fields set on one are not seen
    // by the next until WriteDictionary has put them there.
    std::unique_ptr<CPdfAnnot> Read(size_t index) { return CreateAnnotFromDict(Doc(), Value(index), m_annots); }
    // Reads an annotation and hands it over as T, or gives null if the factory gave none or one of
    // another class.
    template <class T>
    std::unique_ptr<T> ReadAs(size_t index)
    {
        // The cast is tested while this pointer still owns the annotation, so a mismatch destroys
        // it on return. Ownership is released only once the class is known to fit.
        std::unique_ptr<CPdfAnnot> annot = Read(index);
        if (!dynamic_cast<T*>(annot.get()))
            return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(annot.release()));
    }

private:
    // Stays empty in these tests: annotations are read one by one by index, not found through this
    // array.
    CHULObjectHandle m_annots;
};

// Walks the kinds 0 to 21 and checks that each new annotation answers for its own kind's interface
// and no other, and starts with the expected defaults.
TEST(AnnotClasses, KindsMarkupAndInterfaces)
{
    // Indexed by kind, so the order matters. Kind 0 has no interface of its own, hence -1; kinds 5
    // to 8 share 16, 18 and 19 share 25, and 20 and 21 share 26. A new kind needs an entry here
    // and a higher loop bound.
    const int32_t kindIids[22] = {-1, 13, 12, 14, 15, 16, 16, 16, 16, 17, 18, 19, 27, 20, 21, 22, 23, 24, 25, 25, 26, 26};
    for (int32_t kind = 0; kind < 22; ++kind) {
        std::unique_ptr<CPdfAnnot> annot = PdfNewAnnotOfKind(kind);
        ASSERT_NE(annot, nullptr) << kind;
        EXPECT_EQ(annot->GetKind(), kind);
        EXPECT_EQ(annot->IsMarkup(), PdfAnnotKindIsMarkup(kind)) << kind;
        EXPECT_EQ(annot->QueryInterface(PDFANNOT_IID_OBJECT), annot.get());
        EXPECT_NE(annot->QueryInterface(PDFANNOT_IID_ANNOT), nullptr);
        EXPECT_EQ(annot->QueryInterface(PDFANNOT_IID_MARKUP) != nullptr, annot->IsMarkup()) << kind;
        // Covers the whole range of kind interfaces, not just the expected one, so a class that
        // also answers for a neighbour's number fails. For kind 0 nothing equals -1, so all
        // sixteen must be null.
        for (int32_t iid = 12; iid <= 27; ++iid)
            EXPECT_EQ(annot->QueryInterface(iid) != nullptr, iid == kindIids[kind]) << kind << " " << iid;
        // A number outside the kind interfaces gets null from every kind.
        EXPECT_EQ(annot->QueryInterface(39), nullptr);
        EXPECT_EQ(annot->GetEditState(), PDFANNOT_STATE_READ);
        EXPECT_DOUBLE_EQ(annot->GetBorderWidth(), 1.0);
        EXPECT_TRUE(annot->GetExtraFlag());
    }
    // The kinds end at 21, so the first number past them and a negative one give null instead of a
    // fallback annotation.
    EXPECT_EQ(PdfNewAnnotOfKind(22), nullptr);
    EXPECT_EQ(PdfNewAnnotOfKind(-1), nullptr);
    // Underline shares its interface number with three other kinds, so the object has to remember
    // which of them it was made for.
    auto underline = PdfNewAnnotOfKind(PDFANNOT_UNDERLINE);
    EXPECT_EQ(static_cast<CPdfTextMarkupAnnot*>(underline.get())->markupKind, PDFANNOT_UNDERLINE);
}

// The rectangle is held as left, top, right, bottom with top above bottom, so 10, 100, 50, 20
// spans x 10 to 50 and y 20 to 100.
TEST(AnnotClasses, HitTestEdgesAndKinds)
{
    CPdfLinkAnnot link;
    const double rect[4] = {10, 100, 50, 20};
    link.SetRect(rect);
    // The corners (10, 20) and (50, 100) count as hits, while 0.001 beyond an edge misses. The
    // last case lies inside but asks for kind 1, which a link does not match.
    struct Case {
        double x, y;
        int32_t kind;
        bool hit;
    } cases[] = {{10, 20, 3, true},   {50, 100, 3, true},  {30, 60, 3, true}, {9.999, 60, 3, false},
                 {30, 100.001, 3, false}, {30, 60, 1, false}};
    for (const auto& c : cases) {
        const double point[2] = {c.x, c.y};
        // Zeroed for each case, so a value left by an earlier hit cannot pass for this one. A hit
        // copies the rectangle out, giving its top, 100, at index 1; a miss leaves the 0.
        double out[4] = {0, 0, 0, 0};
        EXPECT_EQ(link.HitTest(point, out, c.kind), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(out[1], c.hit ? 100 : 0);
    }
}

// Follows the change codes that Commit records: 1 for modified, 2 for new, 3 for removed, and no
// record for an annotation still in its read state.
TEST(AnnotClasses, CommitLeavesChangeRecordsByState)
{
    ValueFile file({"<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>"});
    CDLDoc* doc = file.Doc();
    // Later counts are compared with this one, so the test does not depend on the list being empty
    // at the start.
    const size_t before = doc->GetChangeList().size();

    auto unchanged = PdfNewAnnotOfKind(PDFANNOT_SQUARE);
    unchanged->SetDocument(doc);
    unchanged->SetDictionary(file.Value(0));
    unchanged->Commit();
    EXPECT_EQ(doc->GetChangeList().size(), before);

    auto added = PdfNewAnnotOfKind(PDFANNOT_STAMP);
    added->SetDocument(doc);
    // A new annotation needs a dictionary of its own before Commit, which fills it and gives it
    // its final object number.
    added->SetDictionary(PdfNewDictionary(doc, false, 0));
    const double rect[4] = {100, 300, 200, 250};
    added->SetRect(rect);
    added->SetEditState(PDFANNOT_STATE_NEW);
    added->Commit();
    ASSERT_EQ(doc->GetChangeList().size(), before + 1);
    const CPdfAnnotEntry& record = *doc->GetChangeList().back();
    EXPECT_EQ(record.change, 2);
    EXPECT_GT(record.dict.GetObjNum(), 0);  // seen through the shared body
    EXPECT_EQ(added->GetDictionary().GetObjNum(), record.dict.GetObjNum());
    EXPECT_EQ(added->GetDictionary().GetGenNum(), 0);
    EXPECT_EQ(NameOf(PdfDictGet(added->GetDictionary(), "Subtype")), "Stamp");
    // Set as left, top, right, bottom, but written in the file's order with the lower corner
    // first: 100, 300, 200, 250 becomes 100, 250, 200, 300.
    EXPECT_EQ(Numbers(PdfDictGet(added->GetDictionary(), "Rect")), (std::vector<double>{100, 250, 200, 300}));
    // Commit does not reset the state; the annotation still counts as new afterwards.
    EXPECT_EQ(added->GetEditState(), PDFANNOT_STATE_NEW);

    // The text is set before the removal on purpose: the annotation now holds something it could
    // write, which shows that the removal skips the dictionary.
    unchanged->SetContents(u"not written");
    unchanged->SetEditState(PDFANNOT_STATE_REMOVED);
    unchanged->Commit();
    EXPECT_EQ(doc->GetChangeList().back()->change, 3);
    EXPECT_FALSE(PdfDictHasKey(file.Value(0), "Contents"));  // a removal rewrites nothing

    // Put back to the read state, the annotation still holds the text set above, so marking it
    // modified makes this commit write it and record change 1.
    unchanged->SetEditState(PDFANNOT_STATE_READ);
    unchanged->MarkModified();
    EXPECT_EQ(unchanged->GetEditState(), PDFANNOT_STATE_MODIFIED);
    unchanged->Commit();
    EXPECT_EQ(doc->GetChangeList().back()->change, 1);
    // The length is given because the text contains zero bytes, which would otherwise end the
    // string: 2 bytes of byte order mark and 11 characters of 2 bytes each make 24.
    EXPECT_EQ(Bytes(PdfDictGet(file.Value(0), "Contents")), std::string("\xFE\xFF\0n\0o\0t\0 \0w\0r\0i\0t\0t\0e\0n", 24));
}

// The factory needs a document, a dictionary and a Subtype that is a name. A name without a class
// of its own still gives an annotation, of the unknown kind.
TEST(AnnotDictionaries, FactoryBySubtype)
{
    AnnotFile file({"<< /Subtype /Widget /Rect [10 20 110 220] /T (field) >>", "<< /Subtype (Text) >>",
                    "<< /Rect [0 0 1 1] >>", "<< /Subtype /StrikeOut /Rect [0 0 1 1] >>",
                    "<< /Subtype /PolyLine >>", "<< /Subtype /Circle >>", "[1 2]"});
    auto widget = file.Read(0);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetKind(), PDFANNOT_UNKNOWN);
    double rect[4];
    widget->GetRect(rect);
    // The file's 10, 20, 110, 220 comes out as left 10, top 220, right 110, bottom 20.
    EXPECT_EQ(std::vector<double>(rect, rect + 4), (std::vector<double>{10, 220, 110, 20}));
    widget->SetContents(u"x");
    widget->WriteDictionary();
    // The unknown kind has no Subtype of its own to write, so the one read must survive; otherwise
    // saving would turn a form field into something else.
    EXPECT_EQ(NameOf(PdfDictGet(file.Value(0), "Subtype")), "Widget");
    EXPECT_EQ(Numbers(PdfDictGet(file.Value(0), "Rect")), (std::vector<double>{10, 20, 110, 220}));
    EXPECT_EQ(Bytes(PdfDictGet(file.Value(0), "T")), "field");  // entries not ours stay
    // Refused here: a Subtype given as a string, a dictionary without Subtype, and further down an
    // array in place of a dictionary.
    EXPECT_EQ(file.Read(1), nullptr);
    EXPECT_EQ(file.Read(2), nullptr);
    EXPECT_EQ(file.Read(3)->GetKind(), PDFANNOT_STRIKEOUT);
    EXPECT_EQ(file.Read(4)->GetKind(), PDFANNOT_POLYLINE);
    EXPECT_EQ(file.Read(5)->GetKind(), PDFANNOT_CIRCLE);
    EXPECT_EQ(file.Read(6), nullptr);
    EXPECT_EQ(CreateAnnotFromDict(nullptr, file.Value(0), file.Value(6)), nullptr);
}

// The width and dashes are kept in Border for the stamp and link, and in BS for the square. The
// default, a solid line of width 1, is expressed by having no entry at all.
TEST(AnnotDictionaries, BorderAndBorderStyle)
{
    AnnotFile file({"<< /Subtype /Stamp /Border [0 0] >>", "<< /Subtype /Stamp /Border [0 0 1.00005] >>",
                    "<< /Subtype /Square /BS << /W 2 /S /D /D [3 2] >> >>", "<< /Subtype /Link /Border [0 0 2 [4 1]] >>"});
    auto thin = file.Read(0);
    // Two numbers are too few to hold a width, so it reads as 0 rather than the default 1. As 0 is
    // not the default, it is written out in full.
    EXPECT_EQ(thin->GetBorderWidth(), 0);
    thin->WriteDictionary();
    EXPECT_EQ(Numbers(PdfDictGet(file.Value(0), "Border")), (std::vector<double>{0, 0, 0}));

    // A width of 1.00005 is close enough to 1 to count as the default, so writing removes the
    // entry instead of keeping it.
    auto plain = file.Read(1);
    plain->WriteDictionary();
    EXPECT_FALSE(PdfDictHasKey(file.Value(1), "Border"));

    auto square = file.Read(2);
    EXPECT_EQ(square->GetBorderWidth(), 2);
    const double* dash = nullptr;
    EXPECT_EQ(square->GetDashArray(&dash), 2u);
    square->WriteDictionary();
    CHULObjectHandle bs = PdfDictGet(file.Value(2), "BS");
    EXPECT_EQ(PdfDictGet(bs, "W").GetNumber(), 2);
    EXPECT_EQ(Numbers(PdfDictGet(bs, "D")), (std::vector<double>{3, 2}));
    EXPECT_EQ(NameOf(PdfDictGet(bs, "S")), "D");
    // Without dashes both D and the style S go, since S said dashed. The width of 2 still differs
    // from the default and keeps BS in place.
    square->SetDashArray(nullptr, 0);
    square->WriteDictionary();
    // Fetched again after the write, so the checks hold whether BS was changed in place or
    // replaced.
    bs = PdfDictGet(file.Value(2), "BS");
    EXPECT_FALSE(PdfDictHasKey(bs, "D"));
    EXPECT_FALSE(PdfDictHasKey(bs, "S"));
    EXPECT_EQ(PdfDictGet(bs, "W").GetNumber(), 2);
    // With the dashes gone and the width at 1 nothing differs from the default, so the whole BS
    // entry is dropped.
    square->SetBorderWidth(1);
    square->WriteDictionary();
    EXPECT_FALSE(PdfDictHasKey(file.Value(2), "BS"));

    auto link = file.Read(3);
    link->WriteDictionary();
    // The dash array is the fourth element of Border, after the two corner radii and the width.
    const CHULObjectHandle border = PdfDictGet(file.Value(3), "Border");
    ASSERT_EQ(PdfArrayCount(border), 4);
    EXPECT_EQ(Numbers(PdfArrayGetAt(border, 3)), (std::vector<double>{4, 1}));
}

TEST(AnnotDictionaries, CommonAndMarkupEntriesRoundTrip)
{
    // The second dictionary holds values that writing drops: full opacity, zero flags and a colour
    // of two components, which is no valid count.
    AnnotFile file({"<< /Subtype /Text /F 4 /C [1 0 0] /NM (n1) /Contents <FEFF4E2D> /M (D:2024) /T (me) "
                    "/CA 0.5 /RT /Group /IT /Note /CreationDate (D:2023) >>",
                    "<< /Subtype /Highlight /CA 1.0 /RT /R /F 0 /C [0 0] >>"});
    auto text = file.ReadAs<CPdfMarkupAnnot>(0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetFlags(), 4);
    // Contents starts with a byte order mark and is read as UTF-16, while NM below has none and is
    // read byte by byte.
    EXPECT_EQ(std::u16string(text->GetContents()), u"\u4e2d");
    EXPECT_EQ(std::u16string(text->GetName()), u"n1");
    EXPECT_EQ(std::u16string(text->GetTitle()), u"me");
    EXPECT_EQ(text->GetOpacity(), 0.5);
    EXPECT_EQ(text->GetReplyType(), 1);
    EXPECT_EQ(std::u16string(text->GetIntent()), u"Note");
    const CHULObjectHandle dict = file.Value(0);
    text->WriteDictionary();
    EXPECT_EQ(PdfDictGet(dict, "F").GetInteger(), 4);
    // Text is written back as UTF-16 even if it was read without a byte order mark: 2 bytes of
    // mark and 2 characters make 6. The literal is split before the 1, because \01 would be read
    // as a single octal escape.
    EXPECT_EQ(Bytes(PdfDictGet(dict, "NM")), std::string("\xFE\xFF\0n\0" "1", 6));
    // Dates go back as the bytes that were read, without the UTF-16 form used for text.
    EXPECT_EQ(Bytes(PdfDictGet(dict, "M")), "D:2024");
    EXPECT_EQ(Bytes(PdfDictGet(dict, "CreationDate")), "D:2023");
    EXPECT_DOUBLE_EQ(PdfDictGet(dict, "CA").GetNumber(), 0.5);
    EXPECT_FALSE(PdfDictHasKey(dict, "RT"));  // Group is written only with an annotation replied to
    EXPECT_FALSE(PdfDictHasKey(dict, "IRT"));
    EXPECT_EQ(NameOf(PdfDictGet(dict, "IT")), "Note");
    EXPECT_EQ(Numbers(PdfDictGet(dict, "C")), (std::vector<double>{1, 0, 0}));

    auto reply = file.ReadAs<CPdfMarkupAnnot>(1);
    // The ties are plain pointers that do not own their target, so text must outlive the writes
    // made through reply.
    reply->SetInReplyTo(text.get());
    reply->SetReplyType(1);
    reply->SetPopup(text.get());
    reply->WriteDictionary();
    const CHULObjectHandle replyDict = file.Value(1);
    EXPECT_FALSE(PdfDictHasKey(replyDict, "CA"));
    EXPECT_FALSE(PdfDictHasKey(replyDict, "F"));
    EXPECT_FALSE(PdfDictHasKey(replyDict, "C"));
    // The RT read was R; the type set to 1 replaces it, and it is written this time because there
    // is an annotation replied to.
    EXPECT_EQ(NameOf(PdfDictGet(replyDict, "RT")), "Group");
    EXPECT_TRUE(PdfDictGet(replyDict, "IRT").IsSame(dict));
    EXPECT_TRUE(PdfDictGet(replyDict, "Popup").IsSame(dict));
    // Clearing a tie has to remove the entry written before, not merely skip writing it, or the
    // old reference would stay in the dictionary.
    reply->SetInReplyTo(nullptr);
    reply->SetPopup(nullptr);
    reply->WriteDictionary();
    EXPECT_FALSE(PdfDictHasKey(replyDict, "IRT"));
    EXPECT_FALSE(PdfDictHasKey(replyDict, "Popup"));
}

// Checks which names and states survive a read and a write. Known values are kept, while defaults
// and unknown names leave no entry.
TEST(AnnotDictionaries, NameTablesAndTextStates)
{
    // A state without a model gets the model it belongs to: Cancelled brings Review. Unmarked and
    // None are their models' defaults, so just StateModel is written for them.
    struct Case {
        const char* dict;
        const char* name;      // Name written, or "" for none
        const char* state;     // State written, or "" for none
        const char* model;     // StateModel written, or "" for none
    } cases[] = {
        {"<< /Subtype /Text /Name /NewParagraph >>", "NewParagraph", "", ""},
        {"<< /Subtype /Text /Name /Note >>", "", "", ""},
        {"<< /Subtype /Text /Name /Bogus >>", "", "", ""},
        {"<< /Subtype /Text /State (Cancelled) >>", "", "Cancelled", "Review"},
        {"<< /Subtype /Text /State (Unmarked) /StateModel (Marked) >>", "", "", "Marked"},
        {"<< /Subtype /Text /State (None) >>", "", "", "Review"},
        {"<< /Subtype /Text /State /Marked /StateModel (Marked) >>", "", "", ""},  // State must be a string
        {"<< /Subtype /Stamp /Name /TopSecret >>", "TopSecret", "", ""},
        {"<< /Subtype /Stamp /Name /Draft >>", "", "", ""},
    };
    std::vector<std::string> dicts;
    for (const auto& c : cases)
        dicts.push_back(c.dict);
    AnnotFile file(dicts);
    // The index serves both lists, so the dictionaries must stay in the order of the cases. An
    // expected empty text stands for a missing entry.
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto annot = file.Read(i);
        annot->WriteDictionary();
        const CHULObjectHandle dict = file.Value(i);
        EXPECT_EQ(NameOf(PdfDictGet(dict, "Name")), cases[i].name) << cases[i].dict;
        EXPECT_EQ(Bytes(PdfDictGet(dict, "State")), cases[i].state) << cases[i].dict;
        EXPECT_EQ(Bytes(PdfDictGet(dict, "StateModel")), cases[i].model) << cases[i].dict;
    }
}

// One dictionary for each group of kinds, checking that the entries peculiar to a kind come back
// with the same numbers after a read and a write.
TEST(AnnotDictionaries, KindEntriesRoundTrip)
{
    AnnotFile file({"<< /Subtype /Square /RD [1 2 3 4] /IC [0 1 0] /BE << /S /C /I 1 >> >>",
                    "<< /Subtype /Caret /RD [1 2 3 4] /Sy /P >>",
                    "<< /Subtype /FreeText /RD [1 2 3 4] /DA (/Helv 12 Tf) /NM (name) /Q 2 /CL [1 2 3 4] >>",
                    "<< /Subtype /Line /L [1 2 3 4] /LE [/OpenArrow /None] >>",
                    "<< /Subtype /Line /L [1 2 3 4] /LE [/None /None] >>",
                    "<< /Subtype /Polygon /Vertices [1 2 3 4 5 6] /IC [0.5] >>",
                    "<< /Subtype /Underline /Rect [0 0 100 100] /QuadPoints [0 10 50 10 0 0 50 0] >>",
                    "<< /Subtype /Link /Rect [0 0 100 100] /H /P /Dest (chapter) /A << /S /URI /URI (http://x) >> >>",
                    "<< /Subtype /Link /Dest null /A << /S /URI /URI (http://x) >> >>"});
    for (size_t i : {0, 1}) {
        file.Read(i)->WriteDictionary();
        EXPECT_EQ(Numbers(PdfDictGet(file.Value(i), "RD")), (std::vector<double>{1, 2, 3, 4})) << i;
    }
    EXPECT_EQ(NameOf(PdfDictGet(file.Value(1), "Sy")), "P");
    const CHULObjectHandle square = file.Value(0);
    EXPECT_EQ(Numbers(PdfDictGet(square, "IC")), (std::vector<double>{0, 1, 0}));
    EXPECT_EQ(PdfDictGet(PdfDictGet(square, "BE"), "I").GetNumber(), 1);

    auto freeText = file.ReadAs<CPdfFreeTextAnnot>(2);
    EXPECT_EQ(freeText->quadding, 2);
    // Four numbers in CL make two points of x and y.
    EXPECT_EQ(freeText->calloutCount, 2u);
    freeText->WriteDictionary();
    const CHULObjectHandle ft = file.Value(2);
    // DA is encoded like other text; 11 is the number of characters in the string, without its
    // terminator.
    EXPECT_EQ(Bytes(PdfDictGet(ft, "DA")), PdfEncodeUtf16Text(u"/Helv 12 Tf", 11));
    EXPECT_EQ(PdfDictGet(ft, "Q").GetInteger(), 2);
    EXPECT_EQ(Numbers(PdfDictGet(ft, "RD")), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(Numbers(PdfDictGet(ft, "CL")), (std::vector<double>{1, 2, 3, 4}));

    // One end differs from None, so both are written, since LE is a pair. With None at both ends,
    // as in the next dictionary, the entry is removed.
    file.Read(3)->WriteDictionary();
    const CHULObjectHandle le = PdfDictGet(file.Value(3), "LE");
    ASSERT_EQ(PdfArrayCount(le), 2);
    EXPECT_EQ(NameOf(PdfArrayGetAt(le, 0)), "OpenArrow");
    EXPECT_EQ(NameOf(PdfArrayGetAt(le, 1)), "None");
    EXPECT_EQ(Numbers(PdfDictGet(file.Value(3), "L")), (std::vector<double>{1, 2, 3, 4}));
    file.Read(4)->WriteDictionary();
    EXPECT_FALSE(PdfDictHasKey(file.Value(4), "LE"));

    auto polygon = file.ReadAs<CPdfPolygonAnnot>(5);
    // Six numbers make three points; the write must turn them back into six.
    EXPECT_EQ(polygon->vertexCount, 3u);
    polygon->WriteDictionary();
    EXPECT_EQ(Numbers(PdfDictGet(file.Value(5), "Vertices")), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(NameOf(PdfDictGet(file.Value(5), "Subtype")), "Polygon");

    auto underline = file.ReadAs<CPdfTextMarkupAnnot>(6);
    // A quad takes four corners, eight numbers, so these eight make exactly one.
    EXPECT_EQ(underline->quadCount, 1u);
    underline->WriteDictionary();
    EXPECT_EQ(NameOf(PdfDictGet(file.Value(6), "Subtype")), "Underline");
    EXPECT_EQ(PdfArrayCount(PdfDictGet(file.Value(6), "QuadPoints")), 8);

    auto destLink = file.ReadAs<CPdfLinkAnnot>(7);
    // Dest wins over A (this file has no page for it to name, so no target).
    EXPECT_TRUE(!destLink->target || destLink->target->GetKind() == PDFTARGET_DESTINATION);
    EXPECT_EQ(destLink->highlightMode, 3);
    // A Dest of null counts as missing, so the action in A supplies the target.
    auto actionLink = file.ReadAs<CPdfLinkAnnot>(8);
    ASSERT_NE(actionLink->target, nullptr);
    EXPECT_NE(actionLink->target->GetKind(), PDFTARGET_DESTINATION);
}

// Entries an editor changed are written even where a kind's own entries
// cannot be: an Ink without strokes, a Watermark without FixedPrint values,
// a Line without end points.
TEST(AnnotDictionaries, EditsKeptWhenKindEntriesAreMissing)
{
    // Each broken entry here leaves its kind with nothing to write. The fourth is usable apart
    // from two numbers too many in Matrix.
    AnnotFile file({"<< /Subtype /Ink /InkList 5 >>", "<< /Subtype /Ink /InkList [[1 2 3 4]] >>",
                    "<< /Subtype /Watermark /FixedPrint << /H 0.00005 /V 0 >> >>",
                    "<< /Subtype /Watermark /FixedPrint << /Matrix [1 0 0 1 5 6 7 8] /H 3 >> >>",
                    "<< /Subtype /Line /L [1 2 (x) 4] >>"});
    auto ink = file.Read(0);
    ink->SetContents(u"c");
    ink->WriteDictionary();
    EXPECT_TRUE(PdfDictHasKey(file.Value(0), "Contents"));
    EXPECT_EQ(PdfDictGet(file.Value(0), "InkList").GetInteger(), 5);  // left as read
    auto inked = file.ReadAs<CPdfInkAnnot>(1);
    ASSERT_EQ(inked->ink.strokes.size(), 1u);
    inked->WriteDictionary();
    EXPECT_EQ(Numbers(PdfArrayGetAt(PdfDictGet(file.Value(1), "InkList"), 0)), (std::vector<double>{1, 2, 3, 4}));

    // H at 0.00005 and V at 0 both count as zero, which leaves no FixedPrint value to write;
    // Contents must be written all the same.
    auto watermark = file.Read(2);
    watermark->SetContents(u"w");
    watermark->WriteDictionary();
    EXPECT_TRUE(PdfDictHasKey(file.Value(2), "Contents"));
    auto fixed = file.ReadAs<CPdfWatermarkAnnot>(3);
    ASSERT_NE(fixed->matrix, nullptr);
    fixed->WriteDictionary();
    const CHULObjectHandle fp = PdfDictGet(file.Value(3), "FixedPrint");
    // A matrix has six numbers, so 7 and 8 are dropped. Type is added on writing, and V, absent
    // when read, stays absent.
    EXPECT_EQ(Numbers(PdfDictGet(fp, "Matrix")), (std::vector<double>{1, 0, 0, 1, 5, 6}));
    EXPECT_EQ(NameOf(PdfDictGet(fp, "Type")), "FixedPrint");
    EXPECT_EQ(PdfDictGet(fp, "H").GetNumber(), 3);
    EXPECT_FALSE(PdfDictHasKey(fp, "V"));

    auto line = file.ReadAs<CPdfLineAnnot>(4);
    // One string among the four numbers of L rejects the whole entry; a partly read line would
    // have a made-up end point.
    EXPECT_EQ(line->points, nullptr);
    line->SetContents(u"l");
    line->WriteDictionary();
    EXPECT_EQ(PdfArrayCount(PdfDictGet(file.Value(4), "L")), 4);  // as read: no points to write
    EXPECT_TRUE(PdfDictHasKey(file.Value(4), "Contents"));
}

TEST(AnnotDictionaries, FilesSoundMovieScreen)
{
    // The last two values are the streams that 9 0 R and 10 0 R refer to, so the value at index 6
    // is object 9. Adding a dictionary before them shifts the numbers and means changing both
    // references.
    AnnotFile file({"<< /Subtype /FileAttachment /Name /Tag /FS << /F (a.txt) /EF << /F 9 0 R >> >> >>",
                    "<< /Subtype /Sound /Name /Mic /Sound 10 0 R >>",
                    "<< /Subtype /Movie /T (clip) /Movie << /F << /F (m.mov) >> /Rotate 90 /Aspect [4 3.5] /Poster true >> >>",
                    "<< /Subtype /Movie /Movie << /Aspect [4 3] >> >>",
                    "<< /Subtype /Screen /A << /R << /C << /D << /F (s.mp4) >> >> >> >> >>",
                    "<< /Subtype /FileAttachment /Name /Tag /Contents (kept) >>",
                    "<< /Length 5 /Params << /Size 5 >> >>\nstream\nhello\nendstream",
                    "<< /Length 1 /R 8000 /C 2 /B 16 /E /muLaw >>\nstream\nx\nendstream"});
    auto attachment = file.ReadAs<CPdfFileAttachmentAnnot>(0);
    EXPECT_EQ(attachment->icon, 3);
    EXPECT_EQ(attachment->file.fileName, u"a.txt");
    EXPECT_TRUE(attachment->file.embedded);
    // The data is loaded through the embedded stream, and the five bytes are its hello.
    EXPECT_EQ(attachment->file.LoadData().size(), 5u);
    auto sound = file.ReadAs<CPdfSoundAnnot>(1);
    EXPECT_EQ(sound->icon, 1);
    // Rate, channels, sample size and encoding come from the dictionary of the sound stream, not
    // from the annotation itself.
    EXPECT_EQ(sound->rate, 8000);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->bitsPerSample, 16);
    EXPECT_EQ(sound->encoding, 2);
    auto movie = file.ReadAs<CPdfMovieAnnot>(2);
    EXPECT_EQ(movie->title, u"clip");
    EXPECT_EQ(movie->file.fileName, u"m.mov");
    EXPECT_EQ(movie->rotation, 90);
    // An aspect must be two whole numbers: 3.5 rejects the pair, while 4 and 3 in the next
    // dictionary are taken.
    EXPECT_FALSE(movie->hasAspect);
    EXPECT_TRUE(movie->poster);
    auto aspect = file.ReadAs<CPdfMovieAnnot>(3);
    EXPECT_TRUE(aspect->hasAspect);
    EXPECT_EQ(aspect->aspect[1], 3);
    // The file name sits four dictionaries below the action's own, along R, C, D and F.
    EXPECT_EQ(file.ReadAs<CPdfScreenAnnot>(4)->mediaFile.fileName, u"s.mp4");
    auto kept = file.Read(5);
    kept->WriteDictionary();  // read-only kinds write no Subtype and no kind entries
    EXPECT_EQ(NameOf(PdfDictGet(file.Value(5), "Name")), "Tag");
    EXPECT_EQ(NameOf(PdfDictGet(file.Value(5), "Subtype")), "FileAttachment");
}

// A page's annotations changed, committed and saved read back in pikepdf and
// pass qpdf's check.
TEST(AnnotDictionaries, SavedEditsReadBackInPikepdf)
{
    // Annots is a direct array in the page and is left alone, so object 4 is the one object this
    // test changes.
    const std::string pdf = BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R] >>"},
         {4, "<< /Type /Annot /Subtype /Square /Rect [10 10 110 60] /C [1 0 0] /Contents (old) >>"},
         {5, "<< /Type /Annot /Subtype /Text /Rect [200 200 220 220] /Name /Key /F 2 >>"}},
        "/Root 1 0 R");
    MemoryDoc source(pdf);
    ASSERT_TRUE(source.opened);
    CDLDoc* doc = &source.doc;
    const CHULObjectHandle annots = PdfDictGet(doc->GetXRef()->Fetch(3, 0), "Annots");
    auto square = CreateAnnotFromDict(doc, PdfArrayGetAt(annots, 0), annots);
    auto note = CreateAnnotFromDict(doc, PdfArrayGetAt(annots, 1), annots);
    ASSERT_TRUE(square && note);
    square->SetContents(u"new \u4e2d");
    const double blue[3] = {0, 0, 1};
    square->SetColor(blue, 3);
    square->SetBorderWidth(3);
    // Commit goes by the edit state, so the edited annotation is marked first; the note below
    // stays in its read state and leaves no record.
    square->MarkModified();
    square->Commit();
    note->Commit();  // unchanged

    const std::string folder = MakeTempFolder("annots");
    ASSERT_FALSE(folder.empty());
    const std::string out = folder + "/out.pdf";
    // Widens each byte of the path to one UTF-16 unit, which requires the temporary folder's path
    // to be ASCII.
    ASSERT_TRUE(doc->SaveToPath(std::u16string(out.begin(), out.end()).c_str()));
    int status = 0;
    // Messages on the error stream are joined to the output so that a failure prints them. qpdf
    // also ends with a nonzero status for mere warnings, so those fail the test too.
    const std::string check = RunCommand("qpdf --check '" + out + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    const std::string read = RunCommand(
        "/usr/bin/python3 -c 'import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "for a in p.pages[0].Annots:\n"
        "  print(a.Subtype, str(a.get(\"/Contents\",\"-\")), [float(x) for x in a.get(\"/C\",[])],"
        " float(a.BS.W) if \"/BS\" in a else \"-\", a.get(\"/F\",0), a.get(\"/Name\",\"-\"))' '" + out + "' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << read;
    // The width set to 3 comes back through BS, and the untouched note keeps its flags and icon
    // name, which shows that saving carried it over as it was.
    EXPECT_EQ(read, "/Square new \u4e2d [0.0, 0.0, 1.0] 3.0 0 -\n/Text - [] - 2 /Key\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
