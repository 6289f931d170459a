// Pieces, markers, ruby groups and reference object lists: what each writes
// and the checks of their values per version.
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/LayerObjects.h"
#include "objects/StructureContentObjects.h"
#include "objects/StructureStyleObjects.h"
#include "objects/ScriptObject.h"

namespace {

// The text in what also becomes the test name. For a nonzero code expected is null and is not
// read; otherwise it is a fragment that must occur in the output.
struct PieceCase {
    const char* what;
    std::function<void(CQOBPiece&)> build;
    int32_t version;
    int32_t code;
    const char* expected;
};

// Names must stay distinct after their punctuation is replaced by underscores, because GoogleTest
// rejects duplicates. Several values depend on the version: type 6 passes in 1.2 but gives 4268 in
// 1.1, and type 18 does the reverse.
const PieceCase kPieceCases[] = {
    {"plain piece without blocks", [](CQOBPiece&) {}, QOB_VERSION_10, 0,
     "<Piece><ReferenceBlockList>[]</ReferenceBlockList></Piece>"},
    {"page blocks, style, name, visible, align",
     [](CQOBPiece& p) {
         // These blocks and the style below are destroyed when the lambda returns, before the
         // piece is written. The expected IDs 21, 22 and 9 therefore rely on the piece having
         // taken them by then.
         CQOBPageBlock first(nullptr, 21);
         CQOBPageBlock second(nullptr, 22);
         p.AddPageBlock(&first);
         p.AddPageBlock(&second);
         // A null block is skipped and leaves no entry, so the list stays [21 22].
         p.AddPageBlock(nullptr);
         CQOBPieceStyle style(nullptr, 9);
         p.SetStyle(&style);
         p.SetName(u"p1");
         p.SetVisible(0);
         p.SetAlign(2);
     },
     QOB_VERSION_11, 0,
     "<Piece Name=\"p1\" StyleID=\"9\" Visible=\"false\" Align=\"Center\"><ReferenceBlockList>[21 22]"
     "</ReferenceBlockList></Piece>"},
    {"type Heading in 1.2", [](CQOBPiece& p) { p.SetType(6); }, QOB_VERSION_12, 0, "<Piece Type=\"Heading\">"},
    {"type Heading in 1.1", [](CQOBPiece& p) { p.SetType(6); }, QOB_VERSION_11, 4268, nullptr},
    {"type Ruby in 1.1", [](CQOBPiece& p) { p.SetType(18); }, QOB_VERSION_11, 0, "<Piece Type=\"Ruby\">"},
    {"type Ruby in 1.2", [](CQOBPiece& p) { p.SetType(18); }, QOB_VERSION_12, 4268, nullptr},
    {"type 0", [](CQOBPiece& p) { p.SetType(0); }, QOB_VERSION_12, 4268, nullptr},
    {"align 3", [](CQOBPiece& p) { p.SetAlign(3); }, QOB_VERSION_12, 4269, nullptr},
    {"alternative object and text in 1.2",
     [](CQOBPiece& p) {
         // This object too is gone before the write, so the piece must already hold the ID 40.
         CQOBScript other;
         other.SetID(40);
         p.SetAlternative(&other);
         p.SetAlternativeText(u"a figure");
     },
     QOB_VERSION_12, 0, "<Piece Alternative=\"40\" AlternativeText=\"a figure\">"},
    {"alternative text in 1.1", [](CQOBPiece& p) { p.SetAlternativeText(u"a figure"); }, QOB_VERSION_11, 4264,
     nullptr},
    {"wrapping follow in 1.0", [](CQOBPiece& p) { p.SetWrapping(2); }, QOB_VERSION_10, 0,
     "<Piece><AdvAttr Wrapping=\"Follow\"/><ReferenceBlockList>[]</ReferenceBlockList></Piece>"},
    {"wrapping none writes an empty AdvAttr", [](CQOBPiece& p) { p.SetWrapping(1); }, QOB_VERSION_11, 0,
     "<Piece><AdvAttr/>"},
    {"wrapping 3", [](CQOBPiece& p) { p.SetWrapping(3); }, QOB_VERSION_11, 4266, nullptr},
    {"full advanced attributes in 1.2",
     [](CQOBPiece& p) {
         PieceAdvAttr attr;
         // Wrapping 0 is written as Around and 2 as Follow, 1 writes no attribute, and 3 is
         // refused with 4266.
         attr.wrapping = 0;
         attr.ascent = 800;
         attr.combineLines = true;
         // Three is accepted here, while the case with four combined lines gives 4267.
         attr.lineCount = 3;
         attr.horizontalInVertical = true;
         attr.fitLine = true;
         p.SetAdvAttr(&attr);
     },
     QOB_VERSION_12, 0,
     "<AdvAttr Wrapping=\"Around\" Ascent=\"800\"><CombineLines LineCount=\"3\"/>"
     "<HorizontalInVertical FitLine=\"true\"/></AdvAttr>"},
    {"ascent in 1.1",
     [](CQOBPiece& p) {
         PieceAdvAttr attr;
         // Ascent needs version 1.2. In 1.1 it gives 4264, the same code as alternative text and
         // reference objects.
         attr.ascent = 900;
         p.SetAdvAttr(&attr);
     },
     QOB_VERSION_11, 4264, nullptr},
    {"four combined lines",
     [](CQOBPiece& p) {
         PieceAdvAttr attr;
         attr.combineLines = true;
         attr.lineCount = 4;
         p.SetAdvAttr(&attr);
     },
     QOB_VERSION_12, 4267, nullptr},
    {"reference objects drop the blocks",
     [](CQOBPiece& p) {
         CQOBPageBlock block(nullptr, 21);
         // Added first to show that the block list disappears once the piece has a reference
         // object list.
         p.AddPageBlock(&block);
         const int32_t ids[] = {3, 4};
         ReferenceObjRecord record{6, ids, 2};
         // The first call to GetReferenceObjList is what switches the piece over: in the 1.1 case
         // that follows, asking for the list without filling it is enough for 4264.
         p.GetReferenceObjList()->AddReferenceObj(&record);
         p.GetReferenceObjList()->AddReferenceObj(nullptr);
     },
     QOB_VERSION_12, 0,
     "<Piece><ReferenceObjList><ReferenceObj StyleID=\"6\" RefIDList=\"[3 4]\"/></ReferenceObjList></Piece>"},
    {"reference objects in 1.1", [](CQOBPiece& p) { p.GetReferenceObjList(); }, QOB_VERSION_11, 4264, nullptr},
};

class PieceCases : public testing::TestWithParam<PieceCase>
{
};

TEST_P(PieceCases, WriteTheirElementOrCode)
{
    const PieceCase& c = GetParam();
    // Each case gets a fresh piece, so settings cannot leak from one case to the next.
    CQOBPiece piece;
    c.build(piece);
    int32_t code = -1;
    std::string xml =
        WriteInElement(u"Piece", [&](IXmlWriter* w) { return WritePiece(w, &piece, c.version); }, &code);
    EXPECT_EQ(code, c.code) << c.what;
    if (c.code == 0) {
        // Searches for a fragment because some expectations, such as the opening tag with
        // Type="Heading", stop before the end of the element.
        EXPECT_NE(xml.find(c.expected), std::string::npos) << c.what << "\n" << xml;
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, PieceCases, testing::ValuesIn(kPieceCases),
                         [](const testing::TestParamInfo<PieceCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "type 0" becomes "type_0". The cast matters because
                             // isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* c = info.param.what; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(Marker, TypesAndValues)
{
    struct Case {
        int32_t type;
        int32_t value;
        int32_t code;
        const char* expected;
    };
    // A space takes a count such as 3, but 2 is too much for a new line and gives 4276. Types 0
    // and 6 lie just outside the valid range and give 4275, even with a value of 1.
    const Case cases[] = {
        {QOB_MARKER_SPACE, 3, 0, "<Marker Type=\"Space\" Value=\"3\"/>"},
        {QOB_MARKER_TAB, 0, 0, "<Marker Type=\"Tab\" Value=\"0\"/>"},
        {QOB_MARKER_NEW_PAGE, 1, 0, "<Marker Type=\"NewPage\" Value=\"1\"/>"},
        {QOB_MARKER_NEW_PARAGRAPH, 0, 0, "<Marker Type=\"NewParagraph\" Value=\"0\"/>"},
        {QOB_MARKER_NEW_LINE, -1, 4276, nullptr},
        {QOB_MARKER_NEW_LINE, 2, 4276, nullptr},
        {QOB_MARKER_SPACE, -1, 4276, nullptr},
        {0, 1, 4275, nullptr},
        {6, 1, 4275, nullptr},
    };
    for (const Case& c : cases) {
        CQOBMarker marker;
        marker.SetType(c.type);
        // A value of -1 means that SetValue is not called, so those cases check that a marker
        // without a value is refused.
        if (c.value != -1)
            marker.SetValue(c.value);
        int32_t code = -1;
        std::string xml =
            WriteInElement(u"Marker", [&](IXmlWriter* w) { return WriteMarker(w, &marker, QOB_VERSION_11); }, &code);
        EXPECT_EQ(code, c.code) << c.type << " " << c.value;
        if (c.code == 0) {
            EXPECT_EQ(xml, c.expected);
        }
    }
}

TEST(RubyGroup, RubiesWithGuideTextAndBase)
{
    CQOBRubyGroup group;
    int32_t code = -1;
    // Captures the group and code by reference, so each call writes the group as the steps before
    // it left it.
    auto write = [&](int32_t version) {
        return WriteInElement(u"RubyGroup", [&](IXmlWriter* w) { return WriteRubyGroup(w, &group, version); },
                              &code);
    };
    // A group without any ruby is refused with 4279.
    write(QOB_VERSION_12);
    EXPECT_EQ(code, 4279);
    IQOBReferenceObjList* guide = nullptr;
    IQOBReferenceObjList* base = nullptr;
    // Hands back two lists that stay part of the group: records added to them afterwards show up
    // in its output as GuideText and Base.
    group.AddRuby(&guide, &base);
    ASSERT_NE(guide, nullptr);
    ASSERT_NE(base, nullptr);
    const int32_t guideIds[] = {7};
    const int32_t baseIds[] = {8, 9};
    ReferenceObjRecord guideRecord{1, guideIds, 1};
    ReferenceObjRecord baseRecord{2, baseIds, 2};
    guide->AddReferenceObj(&guideRecord);
    base->AddReferenceObj(&baseRecord);
    group.SetAlign(3);
    group.SetPosition(1);
    EXPECT_EQ(write(QOB_VERSION_12),
              "<RubyGroup Align=\"DistributeLetter\" Position=\"After\"><Ruby><GuideText><ReferenceObj StyleID=\"1\" "
              "RefIDList=\"[7]\"/></GuideText><Base><ReferenceObj StyleID=\"2\" RefIDList=\"[8 9]\"/></Base></Ruby>"
              "</RubyGroup>");
    EXPECT_EQ(code, 0);
    // The group that was just written in 1.2 is refused in 1.1 with the general code 1.
    write(QOB_VERSION_11);
    EXPECT_EQ(code, 1);
    group.SetAlign(5);
    write(QOB_VERSION_12);
    EXPECT_EQ(code, 4277);
    // Align goes back to a valid value first, since 5 would still give 4277 and hide the position
    // error 4278.
    group.SetAlign(0);
    group.SetPosition(2);
    write(QOB_VERSION_12);
    EXPECT_EQ(code, 4278);
}

TEST(ReferenceObjList, IdsAreCopied)
{
    CQOBReferenceObjList list;
    int32_t ids[] = {1, 2};
    ReferenceObjRecord record{0, ids, 2};
    list.AddReferenceObj(&record);
    // Changing the caller's array after the add must not reach the list, which still writes [1 2].
    ids[0] = 99;
    // The count says 3 but the pointer is null. The entry is kept with its style and an empty ID
    // list, so the count must not be trusted without the pointer.
    ReferenceObjRecord empty{5, nullptr, 3};
    list.AddReferenceObj(&empty);
    int32_t code = -1;
    EXPECT_EQ(WriteInElement(u"L", [&](IXmlWriter* w) { return WriteReferenceObjList(w, &list, QOB_VERSION_12); },
                             &code),
              "<L><ReferenceObj StyleID=\"0\" RefIDList=\"[1 2]\"/><ReferenceObj StyleID=\"5\" RefIDList=\"[]\"/></L>");
    // Without a writer the function returns 5 instead of using the pointer.
    EXPECT_EQ(WriteReferenceObjList(nullptr, &list, QOB_VERSION_12), 5);
}

}  // namespace
